#pragma once

// The individual learning plan of one pupil: the tree of his subjects and
// their PIA competences with a code per period, the mapping of the tree's
// columns to periods in both layouts, and the history of his competences to
// work on with their commitments.

#include <QList>
#include <QString>
#include <QStringList>

class TBulletinEleve;
class TBulletinEleveMatiere;
class TCompetencePIA;
class TEcole;
class TEngagementsEleve;
class TEvaluationsCompetencesPIA;
class TMatiere;

namespace PIA {

// The layout and the number of periods a year shows.
struct TMiseEnPage
{
    bool Nouvelle = true; // one column per period ("NA" or nothing)
    int Periodes = 3;
    // Code columns after column 0: 3 per period in the old layout, 1 in the new.
    int NombreColonnes() const { return Nouvelle ? Periodes : 3 * Periodes; }
    int LargeurPeriode() const { return Nouvelle ? 70 : 78; }
};
// From AN_NEWPIA and PERIOD_PIA (3 when not positive).
TMiseEnPage MiseEnPage(int annee);

// "A", "CA", "NA": the three codes of the old layout, in column order.
const QStringList &Codes();

// What a column of the tree sets: the period (0 for none) and the code.
struct TColonnePIA
{
    int Periode = 0;
    QString Code;
};
// Old layout: columns 1 to 18 only (periods 1 to 6) and within the year's
// periods; new layout: column k is period k.
TColonnePIA Colonne(const TMiseEnPage &m, int colonne);
// The column captions after column 0.
QStringList Entetes(const TMiseEnPage &m);

// The image indexes ("0" to "3") of one period's cells for a code.
QStringList Cellules(const TMiseEnPage &m, const QString &code);

// Status filters (a button down shows the competences of that latest code).
struct TFiltresPIA
{
    bool Acquis = true;
    bool EnCours = true;
    bool NonAcquis = true;
    bool Tous() const { return Acquis && EnCours && NonAcquis; }
};

// The teacher-mode rule: the line's subject is the teacher's, or both are of
// type 2 with the same sub-type, or both of type 1.
bool MatiereListee(const TMatiere *professeur, const TMatiere *ligne);

struct TLignePIA
{
    TBulletinEleveMatiere *Ligne = nullptr; // the first period's line
    TCompetencePIA *Competence = nullptr;   // null on a subject row
    QString Texte;
    QStringList Cellules; // competence rows: NombreColonnes() image indexes
    bool Titre() const;
};

// The subject (not the class subject) a card line's codes are stored under.
int MatiereId(const TBulletinEleveMatiere *ligne);

// The card's competences are resolved against the school's PIA catalogue.
void LieCatalogue(TBulletinEleve *bulletin, TEcole *ecole);

// The tree's rows, subject rows followed by their competence rows. A
// `professeur` subject applies the teacher-mode rule.
QList<TLignePIA> Arbre(TBulletinEleve *bulletin, TEvaluationsCompetencesPIA *evaluations,
                       const TMiseEnPage &m, const TFiltresPIA &filtres, const TMatiere *professeur);

// The history list's items, every outside text escaped.
QStringList Historique(TBulletinEleve *bulletin, TEvaluationsCompetencesPIA *evaluations,
                       TEngagementsEleve *engagements, int periodes);

} // namespace PIA
