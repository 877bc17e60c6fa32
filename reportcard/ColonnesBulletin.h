#pragma once

#include "core/base/TDateTime.h"

#include <QColor>
#include <QLatin1String>
#include <QList>
#include <QString>

// The grade grid's columns, titles, refusals and small rules, without any
// widget: the grid asks these for every decision a test can check alone.
namespace ColonnesBulletin {

// Column kinds: every routine finds a column by its kind, never by position.
inline constexpr QLatin1String kSeuil("SEUIL");
inline constexpr QLatin1String kMaxMatiere("MAX_MATIERE");
inline constexpr QLatin1String kCotationMatiere("COTATION_MATIERE");
inline constexpr QLatin1String kCotationComportement("COTATION_COMPORTEMENT");
inline constexpr QLatin1String kAttitudeTravail("ATTITUDE_TRAVAIL");
inline constexpr QLatin1String kEvaluation("EVALUATION");
inline constexpr QLatin1String kRemarques("REMARQUES");
inline constexpr QLatin1String kTotalAn("TOTAL_AN");
inline constexpr QLatin1String kTotalMax("TOTAL_MAX");
inline constexpr QLatin1String kPourcent("POURCENT");
inline constexpr QLatin1String kAjourne("AJOURNE");

enum class Vue { Periodique, Annuel, Precedent };

// A Windows colour number (blue in the high byte, red in the low one).
QColor CouleurWindows(int bgr);

// What the columns of one period depend on.
struct Periode
{
    int typePeriode = 0;       // TYPE_PERIODE
    int typeComportement = 0;  // TYPE_COTE_COMPORT: 0 none, 1 numeric, 2 appreciations, 3 codes
    float coteTotale = 0;      // COTE_TOTAL
    float coteComportement = 0; // COTE_COMPOR
};

struct Colonne
{
    QString kind;
    QString titre;
    int largeur = 35;
    QString ligne1; // the text under the title
    bool aGauche = false;
    bool centre = true;
    bool policeBlanche = false;
};

// The columns of one period, in order (type 5's maximum first, the remarks
// last in the periodic view).
QList<Colonne> ColonnesPeriode(int typeTotal, const Periode &periode, bool periodique);
// The caption of the totals heading: none for calculation type 3.
QString TitreTotaux(int typeTotal);
// The total columns of the annual views (none in the periodic one).
QList<Colonne> ColonnesTotaux(int typeTotal, int modeleId, bool annuel, bool deliberation);
// Closed periods close these columns, and the period's last one whatever it is.
bool ColonneFermable(const QString &kind, bool derniereDeLaPeriode);

// A maximum as the grid shows it: shortest decimal form, decimal comma.
QString TexteMaximum(float valeur);

// Periods of the card by their dates, in order.
struct Dates
{
    TDateTime debut;
    TDateTime fin;
};
// The reference period's index: in the teacher view the index of the
// model's last open period (-1 when none); otherwise -1 when a period holds
// `jour`, else the most recently ended one (-1 when none ended).
int IndexReference(const QList<Dates> &periodes, TDateTime jour, bool vueProfesseur, int indexOuvertModele);
// The indexes of the periods that get columns: every one for a zero date,
// else the teacher view's reference period, or the period holding the date
// (the reference one when none does).
QList<int> PeriodesAffichees(const QList<Dates> &periodes, TDateTime date, bool vueProfesseur, int reference);
// A period column is closed (read-only, greyed) in the previous card's view
// and in the teacher view; under the lock ("&Actif") unless today lies in
// the period.
bool PeriodeFermee(Vue vue, bool vueProfesseur, bool verrouillage, const Dates &periode, TDateTime jour);

// The remarks column's width: from school year 2020 on it grows by the free
// width shared among the periods shown.
int LargeurRemarques(int anneeScolaire, int largeurGrille, int sommeLargeurs, int nbPeriodes);
// What a remark typed in the grid may hold.
int LimiteRemarques(int anneeScolaire);

// The message shown when a setter refuses a value.
struct Refus
{
    QString kind;
    bool seuil = false;         // the class subject has a threshold
    int typePeriode = 0;
    int typeTotal = 0;
    int typeMatiereClasse = 0;
    int typeMatiere = 0;
    int typeComportement = 0;
    float maximum = 0;           // the line's period maximum
    QString aideComportement;    // the period's behaviour-grade help
};
QString MessageRefus(const Refus &refus);

// Calculation type 12, class subject of type 1: graded in EVALUATION, or in
// COTATION_MATIERE when the subject is of type 6; the other one takes no value.
bool ColonneNonUtilisee(int typeTotal, int typeMatiereClasse, int typeMatiere, const QString &kind);
// The educator grade is also shown and typed in COTATION_MATIERE.
bool EducateurEnCotationMatiere(int typeTotal, int modeleId);
bool AUneLigneEducateur(int typeTotal);

// "Ajrn.": none -> adjourned -> deferred -> none; the picture of each.
struct Ajournement
{
    bool ajourne = false;
    bool differe = false;
    bool operator==(const Ajournement &) const = default;
};
Ajournement AjournementSuivant(Ajournement etat);
int ImageAjournement(Ajournement etat);

// The annual total cell: the cumulative grade for calculation type 3 with a
// threshold, else the total with 4 significant digits when the maximum is
// above 0, else empty.
QString TexteTotalAnnuel(int typeTotal, float seuil, const QString &cumul, float total, float maximum);

// The grid's pop-up menu as it opens.
struct EtatMenu
{
    bool verrouillageActif = false; // "&Verrouillage des Périodes" enabled
    bool recopierVisible = false;   // "&Recopier les points du bulletin précédent"
    bool supprimerReportVisible = false; // "Supprimer le report des compétences"
    bool afficherDatesVisible = false;   // "Afficher les dates"
    bool operator==(const EtatMenu &) const = default;
};
// `modeleId` and `typeTotal` of the card shown (0 without one); `reportCompetences`:
// the card carried competences over (TBulletinEleve::HasCote2Type3).
EtatMenu MenuGrille(Vue vue, bool vueProfesseur, bool bulletinAffiche, int modeleId, int typeTotal,
                    bool reportCompetences);

} // namespace ColonnesBulletin
