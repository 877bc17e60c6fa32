#pragma once

// The competence panel of first-degree pupils: the subjects of the card with
// the competences of their class subject, the marks "A", "CA", "NA" of each
// period of the card, the year results and their totals; the marks set by
// the teacher, each saved at once.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TBulletinEleve;
class TBulletinEleveMatiere;
class TCompetence;
class TEcole;
class TMatiere;

namespace PanneauPIA {

// Level n (1 to 3) is caption n - 1.
const QStringList &Captions();
// 1 to 3 for a caption, 0 for anything else.
int Niveau(const QString &evaluation);
// Right-aligned on three characters ("  7", " 12", "105").
QString Total(int n);

// Which year results are shown (a button down shows them).
struct TFiltres
{
    bool Acquis = true;
    bool EnCours = true;
    bool NonAcquis = true;
    bool Tous() const { return Acquis && EnCours && NonAcquis; }
};

struct TNoeudCompetence
{
    TCompetence *Competence = nullptr;
    QString Texte;    // NUMERO + " " + LIBELLE2
    QString Resultat; // the year result
    QColor Fond;      // a heading's background; invalid otherwise
    // Per period of the card, the level shown in each of its three cells:
    // n when the evaluation is caption n, else 0.
    QList<int> Marques;
};

struct TNoeudMatiere
{
    TBulletinEleveMatiere *Ligne = nullptr; // the first period's line
    QString Libelle;
    int Acquis = 0;
    int EnCours = 0;
    int NonAcquis = 0;
    QList<TNoeudCompetence> Competences;
};

// The card's class subjects look their competences up in the school's list.
void LieCompetences(TBulletinEleve *bulletin, TEcole *ecole);

// The number of period blocks: every period the card has.
int NombrePeriodes(TBulletinEleve *bulletin);
QStringList LibellesPeriodes(TBulletinEleve *bulletin);

// The year results "A", "CA" and "NA" of the competences the card evaluates
// for the line's class subject, over all its periods.
void CompteResultats(TBulletinEleveMatiere *ligne, int &acquis, int &enCours, int &nonAcquis);

// The tree: the first period's lines whose class subject has competences (in
// the teacher view, `matiereProfesseur`'s line only); a heading left without
// any competence of its subject under it is dropped while a filter hides
// something.
QList<TNoeudMatiere> Arbre(TBulletinEleve *bulletin, const TFiltres &filtres,
                           const TMatiere *matiereProfesseur);
// The node of one subject, as Arbre builds it (its totals and marks redrawn
// after a change).
TNoeudMatiere NoeudMatiere(TBulletinEleve *bulletin, TBulletinEleveMatiere *ligne, const TFiltres &filtres);
QList<int> Marques(TBulletinEleve *bulletin, TBulletinEleveMatiere *ligne, const TCompetence *competence);
QString Resultat(TBulletinEleveMatiere *ligne, const TCompetence *competence);

// The detail panel.
struct TDetail
{
    QString Titre;
    QString Memo;
    bool StatutVisible = false;
    QString Statut;
    QColor CouleurStatut;
};
TDetail Detail(TBulletinEleveMatiere *ligne, TCompetence *competence);

enum class TAction { Clic, Espace, Effacer };

enum class TIssue {
    Posee,       // stored
    Refusee,     // the rights check said no (it told the user)
    Inchangee,   // the cell already shows that level, or nothing to do
    DejaAcquise, // the year result is "A"
    SansLigne,   // the subject has no line in that period
};

// "Cette compétence est déjà acquise !"
const QString &MessageDejaAcquise();

// A mark set on `competence` of `ligne`'s subject through the tree's column
// `colonne` (1 + 3 * period index + level - 1). `droit` is the rights check,
// asked before anything else; the line's competences are saved at once.
TIssue PoseMarque(TBulletinEleve *bulletin, TBulletinEleveMatiere *ligne, TCompetence *competence,
                  int colonne, TAction action, const std::function<bool()> &droit);

} // namespace PanneauPIA
