#pragma once

#include "core/base/TDateTime.h"

#include <QHash>
#include <QImage>
#include <QString>

// The staff time clock without its window: a card scanned becomes an arrival
// or a departure of the member's attendance of the day.
//
// The card and the open attendance are read from the database at each scan,
// not from lists loaded at the start: two clocks of one school then agree on
// who is in, and a member registered after the clock started is known at his
// first scan.
class TControleurPointeuse
{
public:
    enum class TEtat
    {
        Ignore,   // a blank code, or the same card again within the display
        Inconnu,  // no member holds the card
        Arrivee,  // an attendance opened
        Depart,   // the open attendance closed
        Echec,    // the member was found but nothing could be written
    };

    struct TResultat
    {
        TEtat Etat = TEtat::Ignore;
        int PersonnelId = 0;
        QString Nom;
        QString Prenom;
        // The profile panel's line: "Bienvenue !", "À bientôt !",
        // "Carte non reconnue" or the reason of a failed save.
        QString Message;
    };

    // `annee`: the school year the pairs belong to; `parCarte`: the school's
    // RFID_REPAS (the badge's card code, exact) instead of the matricule
    // (blanks ignored).
    TControleurPointeuse(int annee, bool parCarte);

    // Seconds during which a second read of one card counts once (the
    // profile stays that long on screen).
    static constexpr int kSecondesAffichage = 4;

    // At the program's clock (core/base/Clock.h).
    TResultat Scan(const QString &texte);

    // The member's photo; a null image when none.
    static QImage PhotoPersonnel(int personnelId);

    // The member holding the code, 0 when none; a database error counts as
    // none (the clock shows "Carte non reconnue" and goes on).
    int TrouvePersonnel(const QString &texte, QString *nom = nullptr, QString *prenom = nullptr) const;

private:
    int m_annee;
    bool m_parCarte;
    // Last recording of each card, for the double read within the display.
    QHash<QString, TDateTime> m_derniers;
};
