#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TBulletinEleve;
class TBulletinEleveMatiere;
class TBulletinEleveMatiereModule;
class TBulletinElevePeriode;
class TEcole;
class TEleve;
class TGrilleEvaluation;
struct TRepportImage;

// The common-core (S1) report card: the units of the evaluation grid per
// subject with the pupil's letters, the period comments and the print data
// of the printing library.

// Levels of a unit (the unit grid's cell states): 0 none, 1 acquired, 2 in
// progress, 3 not acquired, 4 exceeded.
enum TNiveauUnite : int {
    kNiveauAucun = 0,
    kNiveauAcquis = 1,
    kNiveauEnCours = 2,
    kNiveauNonAcquis = 3,
    kNiveauDepasse = 4,
};

// The letter of a unit result to its level, on the scale TRONC_ABCD selects:
// "B" "V" "J" "O" (off) or "A" "B" "C" "D" (on) for exceeded, acquired, in
// progress and not acquired. Case and blanks around are ignored; another
// letter ("NC" included) is 0. Cells and buttons both read this.
int NiveauLettreTroncCommun(const QString &lettre, bool echelleABCD);
// The letter of a level on a scale; empty for 0.
QString LettreNiveauTroncCommun(int niveau, bool echelleABCD);

// Why a pupil's dashboard cannot show a card: the three messages, or empty
// when it can (a first-year common-core pupil with a card).
QString MotifBulletinTroncCommunIndisponible(TEleve *eleve);

// One unit of a subject: the grid unit and the pupil's result of that unit
// number (null when none).
struct TUniteTroncCommun
{
    TGrilleEvaluation *Unite = nullptr;
    TBulletinEleveMatiereModule *Module = nullptr;
};

// One common-core subject line of the card's first period with its units in
// unit-number order (none: the grid has no unit for the subject).
struct TMatiereTroncCommun
{
    TBulletinEleveMatiere *Ligne = nullptr;
    QList<TUniteTroncCommun> Unites;
};

// The type-7 lines of the card's first period, in order, with the units of
// the evaluation grid whose subject code is the subject's official code on
// four digits.
QList<TMatiereTroncCommun> ChargeUnitesTroncCommun(TEcole &ecole, TBulletinEleve &bulletin);

// The two texts of a period the dashboard edits.
enum class TCommentairePeriode { Synthese, VieScolaire };
QString CommentairePeriodeTroncCommun(const TBulletinElevePeriode &periode, TCommentairePeriode champ);
// Stores the text in the card's period of that number and saves the periods
// with their lines. False when the card has no such period (nothing
// stored). The change right and the report cards' right are asked first; a
// refusal or a failed save raises Exception and leaves the period as it
// was.
bool EnregistreCommentairePeriodeTroncCommun(TBulletinEleve &bulletin, int numeroPeriode,
                                             TCommentairePeriode champ, const QString &texte);

// The report name of the print.
extern const QString kNomRapportTroncCommun;

// The printing library's data: one item per first-year common-core pupil of
// the list (the others are skipped), each the pupil's lines joined by line
// breaks; the photos and the signature go to `images`, the data naming them
// by their file name. An empty list shows "Aucune information à imprimer !".
// The cached cards of every pupil but `affiche` are released after use.
void GenereXML(TEcole &ecole, const QList<TEleve *> &eleves, QStringList &lignes,
               QList<TRepportImage> &images, const TEleve *affiche = nullptr);

// The whole print: the items within the XML declaration and the root, sent
// to the printing bridge with the common-core template. False, after
// "Aucune information à imprimer", when no pupil is printed.
bool ImprimeSelectionTroncCommun(TEcole &ecole, const QList<TEleve *> &eleves, const TEleve *affiche,
                                 int mode);
