#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TAttributionEtat;
class TMatiere;

// The tabs of the subjects page: general courses, then the specific
// philosophical and language courses (one subject per option code).
enum TOngletMatieres : int {
    kOngletCoursGeneraux = 0,
    kOngletCoursPhilosophiques = 1,
    kOngletCoursLangues = 2,
};

// Whether the subject is listed on the tab in the wizard's mode. A specific
// philosophical or language course serves both levels, so the mode does not
// hide it; a girls/boys course with an option code is on no tab.
bool MatiereSurOnglet(const TMatiere &matiere, int onglet, bool fondamental);

// The colour of a category's subjects ("#RRGGBB"), empty for the default.
QString CouleurCategorieMatiere(int categorie);
// The colour the subject's name is drawn in: progressive evaluation first.
QString CouleurMatiere(const TMatiere &matiere);
extern const QString kCouleurEvalProgressive;

// Refusal text of a second subject with the same name at the same level.
extern const QString kMatiereNomIdentique;
// Refusal of deleting a subject that a grid uses.
extern const QString kMatiereAttribuee;

// One subject of an import file, with its line (from 1) for the messages.
struct TLigneImportMatiere
{
    int ligne = 0;
    QString libelle;
    bool operator==(const TLigneImportMatiere &) const = default;
};
// The non-blank lines of the file's bytes (UTF-8, else Windows-1252),
// trimmed.
QList<TLigneImportMatiere> LignesImportMatieres(const QByteArray &contenu);

// The primary school's subjects, in creation order, with their place in the
// grids of each grade.
struct TPlaceMatiereInitiale
{
    QString classeCode;
    int pos = 0;
    int maxPeriode = 0;
};
struct TMatiereInitiale
{
    QString libelle;
    int categorie = 0;
    QList<TPlaceMatiereInitiale> places;
};
const QList<TMatiereInitiale> &MatieresInitialesFondamental();

// Creates the table's subjects at the fundamental level, each through
// `ajoute` (which raises EMatiereExist on a name already there: everything
// before it stays), and adds their class subjects to the state's grids whose
// class code is the grade. Returns how many subjects were created.
int InitialiseMatieresFondamental(TAttributionEtat &etat,
                                  const std::function<TMatiere *(TMatiere *)> &ajoute);

// Whether a grid keeps the subject: as a course (not a sub-course) of a grid
// loaded in memory, or by a stored class subject.
bool MatiereAttribuee(TAttributionEtat &etat, const TMatiere *matiere);
// Takes the subject out of the list and drops the sub-courses of the loaded
// grids that used it. The caller has asked MatiereAttribuee. A never-saved
// subject comes back to the caller, since dropped sub-courses still point
// to it.
std::unique_ptr<TMatiere> SupprimeMatiere(TAttributionEtat &etat, TMatiere *matiere);
