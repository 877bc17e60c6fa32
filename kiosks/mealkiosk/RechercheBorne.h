#pragma once

#include "kiosks/CacheBorne.h"

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// The search pages of the meal kiosk: a pupil found by level, year, class and
// photo, a staff member by staff type and photo. The controller fills this
// state; the window draws it.

// A run-time button of the search pages.
struct TBoutonRecherche
{
    // Year 1 to 7 or 10 for "DASPA"; a class's year as pressed (10 under
    // "DASPA"); a staff type's identifier.
    int Tag = 0;
    QString Caption;
    QString Hint; // a class's key
    bool Down = false;
};

// A photo frame of the pupil or staff page.
struct TPhotoRecherche
{
    std::optional<TEleveCds> Eleve;
    std::optional<TPersonnelCds> Personnel;
    QString Nom;
    QString Prenom;
    QImage Photo;
    bool Selectionne = false; // status "Sélectionné"
};

// A page of a list cut in pages: which one, how many, what "haut" and "bas" do.
struct TPagination
{
    int Page = 1;
    int Pages = 1;
    bool Visible() const { return Pages > 1; }
    bool HautActif() const { return Page > 1; }
    bool BasActif() const { return Page < Pages; }
    static int PagesPour(int count, int perPage)
    {
        return count <= perPage ? 1 : (count + perPage - 1) / perPage;
    }
};

constexpr int kRecherchePhotosParPage = 21;  // three rows of seven
constexpr int kRechercheClassesParPage = 28; // four rows of seven

struct TEtatRecherche
{
    int SearchLevel = 1; // 0 fundamental, 1 secondary
    QList<TBoutonRecherche> Annees;
    // Every class of the pressed year; the page shows ClassPage's share.
    QList<TBoutonRecherche> Classes;
    TPagination ClassPage;
    QString TitreClasse;           // "Classe: " and the class's label
    QList<TPhotoRecherche> Photos; // the page shown
    TPagination StudentPage;
    QList<TBoutonRecherche> TypesPersonnel;
    TPagination StaffPage;
    bool ValiderActif = false;

    // The indexes into Classes of the page shown.
    QList<int> ClassesAffichees() const
    {
        QList<int> indexes;
        const int debut = (ClassPage.Page - 1) * kRechercheClassesParPage;
        for (int i = debut; i < Classes.size() && i < debut + kRechercheClassesParPage; ++i)
            indexes << i;
        return indexes;
    }
};
