#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

class TBulletinEleveMatiere;
class TBulletinElevePeriode;
class TMatiere;
class TProfesseur;

// The teachers' grade grid without its widget: which columns a rebuild makes,
// what their second row reads, the refusal texts and the average row. The
// window asks these for every decision a test can check alone.
namespace PlanColonnes {

// Column prefixes: a column is found by its prefix, never by its position.
inline constexpr QLatin1String kSeuil("SEUIL");
inline constexpr QLatin1String kCotationMatiere("COTATION_MATIERE");
inline constexpr QLatin1String kCotationComportement("COTATION_COMPORTEMENT");
inline constexpr QLatin1String kAttitudeTravail("ATTITUDE_TRAVAIL");
inline constexpr QLatin1String kEvaluation("EVALUATION");
inline constexpr QLatin1String kRemarques("REMARQUES");
inline constexpr QLatin1String kCommentaire("COMMENTAIRE");
inline constexpr QLatin1String kTotalAn("TOTAL_AN");
inline constexpr QLatin1String kTotalMax("TOTAL_MAX");
inline constexpr QLatin1String kPourcent("%");

// Filling stops at the first pupil whose card lacks the subject.
QString MessageMatiereManquante();
// Generation 2 after a save that left the line changed.
QString MessageNonSauvegardee();
// Generation 1, the pupil's grid has no report-card definition.
QString MessageSansModele(const QString &grilleCode);
// A remark cut to what its column holds.
QString MessageRemarqueCoupee(int limite);

// Colours (Windows 0x00BBGGRR values as stored).
inline constexpr int kCouleurTitre = 16764108;
inline constexpr int kCouleurTotaux = 16448250;
inline constexpr int kCouleurMoyenne = 16771818;
inline constexpr int kCouleurEleves = 16751001;
inline constexpr int kCouleurSurlignage = 13434879;
inline constexpr int kCouleurMasquee = 15724527;
inline constexpr int kCouleurEchecAnnuel = 200;

enum class Onglet { PeriodeActive = 0, ApercuAnnuel = 1 };

// What a period's columns depend on (the first pupil's card period).
struct Periode
{
    QString libelle;
    float coteTotale = 0;          // GetCoteTotale
    int typeComportement = 0;      // GetTypeCoteComportement
    float coteComportementMax = 0; // GetCoteComportementMax
    int typePeriode = 0;           // GetTypePeriode
};

struct Entree
{
    int generation = 1;
    int typeTotal = 0;
    // The first pupil's line of the subject in the first period has a
    // threshold (false when it could not be told).
    bool seuil = false;
    // TYPE_MATIERE of the subject's class subject; 0 when none.
    int typeMatiereClasse = 0;
    bool depuis2020 = false;
    bool commentBul = false;
    QList<Periode> periodes;
    int indexOuvert = -1;
    // For the generation-1 remarks width from 2020 on.
    int largeurGrille = 0;
    int largeurPanneauInfo = 0;
};

enum class Alignement { Centre, Gauche };

struct Colonne
{
    QString prefixe;
    QString titre;
    int largeur = 35;
    QString ligne1;
    int bande = -1;           // index in Plan::bandes; -1 none
    int periodeLigne1 = -1;   // the card period held by the row-1 cell
    int periodeCellules = -1; // the card period whose lines the pupil cells hold
    bool lectureSeule = false;
    Alignement alignement = Alignement::Centre;
    int maxCaracteres = 0; // 0: no limit
    bool bouton = false;   // a drop-down button in each cell
    int couleurTitre = kCouleurTitre;
    int couleurFond = -1; // -1: the grid's
    bool texteGris = false;
    bool gras = false;
    bool ellipse = false;
};

struct Bande
{
    QString libelle;
    int couleur = kCouleurTitre;
};

struct Plan
{
    bool aucunePeriode = false;  // "Période Active" without an open period: no grid
    bool seuilCumulatif = false; // "C.S." mode
    bool edition = false;
    bool ligneMoyenne = false;
    QList<Bande> bandes;
    QList<Colonne> colonnes; // after the pupils' column
};

inline constexpr int kLargeurEleves = 155;
inline constexpr int kHauteurTitres = 55;

Plan PlanGrille(const Entree &entree, Onglet onglet);

// A number as the grid's messages and maxima show it: no trailing zeros,
// decimal comma.
QString TexteNombre(double valeur);
// The annual total: three significant digits shown with two decimals.
QString TexteTotal(double valeur);
// A typed grade with its decimal point turned into the decimal comma.
QString NormaliseCote(const QString &texte);

// What a refusal message depends on.
struct Refus
{
    QString prefixe;
    int generation = 1;
    int typeTotal = 0;
    int typeMatiereClasse = 0;
    int typePeriodeModele = 0; // TModeleBulletin::GetTypePeriode of the period number
    bool seuil = false;        // the line has a threshold
    int valeurSeuil = 0;
    double totalAnnuel = 0;
    QString coteStockee;
    double maximumPeriode = 0; // the period's GetCoteTotale
    double maximumLigne = 0;   // the line's GetCoteMaxPeriode
    QString aideComportement;
};
QString MessageRefus(const Refus &refus);

// The "Moyenne" cell of a column: the mean of the cells that read as numbers,
// without decimals; empty when none does.
QString MoyenneColonne(const QStringList &cellules);
// The average-row cell is shown failed: below half of the column's row-1
// value, the last column below 50.
bool MoyenneEnEchec(const QString &moyenne, const QString &ligne1, bool derniereColonne);

// The pupil's line of a subject entry in a period: the line of the entry's own
// sub-subject when it points to one, else of the entry itself; failing that,
// the line of the class subject the teacher teaches for that subject.
TBulletinEleveMatiere *LigneDeMatiere(TBulletinElevePeriode *periode, const TMatiere *entree,
                                      const TProfesseur *professeur);

} // namespace PlanColonnes
