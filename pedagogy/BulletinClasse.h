#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class TBulletinEleveMatiere;
class TClasse;
class TEcole;
class TEleve;
class TMatiere;

// The class report-card grid: one row per pupil, one column per subject, the
// category, failure and percentage columns and the three summary rows. The
// marks and percentages are the report cards' own; only the summary rows are
// computed here.
namespace BulletinClasse {

// The periods offered, from the first pupil of the class whose card can be
// read. `Index` is the entry chosen (-1 when there is none).
struct TListePeriodes
{
    QStringList Libelles;
    QList<float> Maxima; // COTE_TOTAL of each period
    int Index = -1;
    bool Trouvee = false; // a card could be read
};

// The entry whose end date is the earliest not before today; when every
// period has ended, the one that ended last; -1 without any.
int IndexPeriodeDuJour(const QList<TDateTime> &fins, TDateTime aujourdhui);

// The remembered label when an entry has it (else the first entry);
// otherwise the period of today.
TListePeriodes ListePeriodesClasse(TClasse *classe, const QString &libelleMemorise, TDateTime aujourdhui);

enum class TTypeColonne { Eleve, Matiere, CoursGeneraux, CoursTechnique, CoursPratique, Echecs, Total };

struct TColonne
{
    TTypeColonne Type = TTypeColonne::Matiere;
    TMatiere *Matiere = nullptr; // subject columns
    QString Prefixe;             // the column's tag
    QString Titre;
    int Largeur = 35;
};

struct TCellule
{
    QString Texte;
    TBulletinEleveMatiere *Ligne = nullptr; // mark cells
    bool Echec = false;                     // drawn bold red (bold for a failure count)
};

struct TRangee
{
    TEleve *Eleve = nullptr; // none for the summary rows
    QString Nom;
    QVector<TCellule> Cellules; // one per column, the name column included
};

enum class TResume { Moyenne, Minimum, Maximum };

struct TGrilleClasse
{
    QList<TColonne> Colonnes;
    QList<TRangee> Rangees; // the pupils, then the three summary rows
    int NbEleves = 0;       // pupil rows
    bool Annuel = false;
    bool AvecCategories = false;
    QString Maximum; // N of the summary captions
};

// The category of a class subject's TYPE_MATIERE (0, 1, 2): its column type.
TTypeColonne TypeColonneCategorie(int typeMatiere);

// Category columns come with a model of TYPE_TOTAL 2, or 6 for model 33.
bool ModeleACategories(int typeTotal, int modeleId);

// The period maximum as the captions show it ("20", "12,5").
QString TexteMaximum(float maximum);
// Half of it, "1" when there is no maximum.
QString TexteSeuilEchec(float maximum);

// A summary cell: counted cells are not blank, not one of the school's
// not-evaluated codes, not "O", "N", "NC", "CM" nor a letter mark (period
// view); in the annual view only blanks, "NC" and "CM" are left out.
bool CelluleComptee(const QString &texte, bool annuel, TEcole *ecole);

// The three summary texts of a column's counted values: the average as a
// whole number, the minimum and maximum with up to two decimals; empty when
// nothing counted.
QString FormatResume(TResume resume, const QList<double> &valeurs);

// The grid of a class for the period at `indexPeriode` (the annual view takes
// its columns from that period too, and its cells from the first). Pupils who
// left are rows when `avecSortis`, never columns.
TGrilleClasse ConstruitGrille(TClasse *classe, int indexPeriode, float maximumPeriode, bool annuel,
                              bool avecSortis);

// The summary rows' cells of each subject column, over the pupil rows.
void CalculeResumes(TGrilleClasse &grille, TEcole *ecole);

// The printed remarks of a pupil: a line break, then "subject : remark" for
// each line of the period whose subject has a column and whose remark is
// not blank.
QString RemarquesEleve(TEleve *eleve, int indexPeriode, const TGrilleClasse &grille);

// The print's variables.
struct TVariablesImpression
{
    QString LibellePeriode;
    QString TotCote;
    QString SeuilEchec;
};
TVariablesImpression VariablesImpression(bool annuel, const QString &libellePeriode, float maximumPeriode,
                                         bool periodeChoisie);

} // namespace BulletinClasse
