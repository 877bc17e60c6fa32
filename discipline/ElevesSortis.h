#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TEcole;
class TEleve;
class TEntreeSortie;

// One row of the exits list or of the lunch-time list.
struct TLigneEleveSorti
{
    int eleveId = 0;
    QString nom; // last name in capitals, first name
    QString classe;
    QString heure; // "hh:mm"
    bool reguliere = false;
    QString dateMail;    // exits: short date, empty when never mailed
    QString heureEntree; // lunch time: return "hh:mm", empty when none
};

// Weekday codes of TYPE_SORTIE: 2 Mon, 3 Tue, 6 Wed, 4 Thu, 5 Fri.
bool SortieCouvreJour(const QList<int> &typesSortie, TDateTime jour);
// The pupil holds a permission valid on that day's weekday.
bool HasSortieJour(TEleve *eleve, TDateTime jour);

// The register's exits (ListSorties must not have been called yet: it is
// read here); regular exits are left out when exceptionnelles.
QList<TLigneEleveSorti> LignesSorties(TEcole *ecole, TEntreeSortie &registre, bool exceptionnelles);
QList<TLigneEleveSorti> LignesMidi(TEcole *ecole, TEntreeSortie &registre);

// Column header sorting: a new header sorts descending, the same again
// reverses. Compared as text with the locale, stable so an earlier order
// stays within equal keys.
class TTriSortis
{
public:
    void Clic(QList<TLigneEleveSorti> &lignes, int colonne);
    // The starting order: by class, within a class by name.
    void OrdreInitial(QList<TLigneEleveSorti> &lignes);
    bool Descendant() const { return m_descendant; }

private:
    int m_colonne = -1;
    bool m_descendant = true;
};

// The early-exit letter, one text a line (the first is the title).
QStringList LignesLettreSortie(const QString &prenom, const QString &nomMajuscule, const QString &classe,
                               TDateTime jour, const QString &heure, bool reguliere);
QString SujetLettreSortie(TDateTime jour);

struct TDestinataireSortie
{
    int eleveId = 0;
    QString adresse;
    bool secondResponsable = false;
};

struct TContactSortie
{
    int eleveId = 0;
    QString mail;      // GetMail
    int flgResp2 = 0;  // FLG_RESPONSABLE2_MAIL
    QString mailResp2; // RESPONSABLE2_MAIL
};

// In the given order: the pupil's address, then the second responsible
// person's when flagged and not blank; nobody without a first address.
QList<TDestinataireSortie> DestinatairesSortie(const QList<TContactSortie> &contacts);
