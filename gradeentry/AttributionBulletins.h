#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TClasse;
class TClasseBulletin;
class TClassesBulletins;
class TEcole;
class TModeleBulletin;
class TModelesBulletins;

// The operations of the report-card model assignment wizard, each chosen by
// a radio button of its first page.
enum class TRouteAttribution {
    AjoutModele,
    ModificationPeriode,
    SuppressionModele,
    SynchroForm3,
    ModificationAttribution
};

// What the wizard holds while it is open: its own school year (so that the
// main window's cached objects are never touched), the year's models and
// definitions, and what the pages changed in memory.
class TAttributionBulletinsEtat
{
public:
    TAttributionBulletinsEtat();
    ~TAttributionBulletinsEtat();
    TAttributionBulletinsEtat(const TAttributionBulletinsEtat &) = delete;
    TAttributionBulletinsEtat &operator=(const TAttributionBulletinsEtat &) = delete;

    // Builds the own year of `annee` over the main year's sites, grouped by
    // grid, level filter "0".
    void Ouvre(const TEcole *principale, int annee, bool fondamental);
    // The own year read again from the database, without grid grouping.
    void Recharge();
    void Ferme();

    std::unique_ptr<TEcole> Ecole;
    TModelesBulletins *Modeles = nullptr;     // the own year's
    TClassesBulletins *Definitions = nullptr; // the own year's
    bool Fondamental = false;
    // The platform still works in another school year: nothing is exchanged.
    bool PlateformeAutreAnnee = false;

    TModeleBulletin *ModeleChoisi = nullptr;
    // Created on the grids page, to receive their pupils' cards.
    QList<TClasseBulletin *> DefinitionsARemplir;
    // Edited on the period modification page.
    QList<TClasseBulletin *> DefinitionsAEnregistrer;
    // Ticked on the replacement page.
    QList<TClasseBulletin *> DefinitionsARemplacer;

private:
    std::optional<QStringList> m_sites;
    QString m_site;
};

// --- lists of the pages -------------------------------------------------------

// "1G A 1G": class code, a blank, grid code.
QString TexteGrille(const TClasse *classe);
// The classes of the year with a grid code; only those of primary level when
// `fondamental` (the grids and modification lists in primary-school mode).
QList<TClasse *> ClassesAvecGrille(TEcole &ecole, bool fondamental);
// The models offered: not obsolete and, in primary-school mode, primary ones.
QList<TModeleBulletin *> ModelesProposes(const TModelesBulletins &modeles, bool fondamental);
// The label of the model of the class's definition; empty without one.
QString LibelleModeleAttribue(const TAttributionBulletinsEtat &etat, const TClasse *classe);
TClasseBulletin *DefinitionDe(const TAttributionBulletinsEtat &etat, const TClasse *classe);

// The value of a variable of a model's layout in the wizard's preview.
QString ValeurApercu(const QString &variable);

// --- choices of the pages -----------------------------------------------------

// Ticking a model: true when it replaced another chosen model, which
// empties the replacement choices (the window unticks its rows).
bool ChoisitModele(TAttributionBulletinsEtat &etat, TModeleBulletin *modele);
// A ticked row of the grids page in the assignment route: the grid's
// definition, created for the chosen model and attached to the grid when it
// has none (a second tick finds it); null without a chosen model.
TClasseBulletin *CocheGrilleAjout(TAttributionBulletinsEtat &etat, TClasse *classe);
// Back on the start page: the definitions created on the grids page and not
// written yet are withdrawn and detached from their grids, so that none is
// saved without its cards.
void OublieDefinitionsARemplir(TAttributionBulletinsEtat &etat);
// A ticked row of the replacement page; false with the message to show when
// the row must be unticked. A row without definition stays ticked and
// changes nothing.
bool CocheGrilleRemplacement(TAttributionBulletinsEtat &etat, TClasse *classe, QString &message);

// --- the period grids ---------------------------------------------------------

// One row of a period grid as shown: texts of the five columns, which of
// them show "TB" (no value to read back) and which maximum is typed.
struct TLignePeriode
{
    QString Libelle;
    QString Debut;
    QString Fin;
    QString CoteMatiere;
    QString CoteDiscipline;
    bool MatiereTB = false;
    bool DisciplineTB = false;
    bool DisciplineSaisie = false; // TYPE_COTE_COMPORT 1
};

// Moves the chosen model's dates into the school year `annee` and marks it
// changed (the periods page, each time it shows).
void PreparePeriodesModele(TAttributionBulletinsEtat &etat, int annee);
QList<TLignePeriode> LignesPeriodesModele(TModeleBulletin *modele);
QList<TLignePeriode> LignesPeriodesDefinition(TClasseBulletin *definition);

// Every cell is read before anything is copied back: dates, a start not
// after its end, whole non-negative maxima. Empty when all can be taken,
// else the French refusal naming the period.
QString VerifieLignesPeriodes(const QList<TLignePeriode> &lignes);
// The rows copied back into the model's periods (changed ones marked, the
// model marked when one changed); false with the refusal, nothing copied.
bool AppliquePeriodesModele(TAttributionBulletinsEtat &etat, TModeleBulletin *modele,
                            const QList<TLignePeriode> &lignes, QString &refus);
// The same into a definition's periods, listed to be saved.
bool AppliquePeriodesDefinition(TAttributionBulletinsEtat &etat, TClasseBulletin *definition,
                                const QList<TLignePeriode> &lignes, QString &refus);

// --- "Terminer" ---------------------------------------------------------------

// The progress bars of the pages: the first (definitions, classes), the
// second (pupils), the platform's synchronisation.
struct TProgressionAttribution
{
    std::function<void(int position, int maximum)> Premiere;
    std::function<void(int position, int maximum)> Seconde;
    std::function<void(int position, int maximum)> Synchronisation;
    // After each removed definition, before the next (the removal's steps).
    std::function<void(const TClasseBulletin *)> ApresSuppression;
};

// The platform's school year checked when the wizard opens (WEB_VERS 1 or
// WEB_URL set, primary-school mode off): sets PlateformeAutreAnnee on the
// answer 1; returns the answer, -1 when the platform was not asked.
int VerifiePlateformeAttribution(TAttributionBulletinsEtat &etat);

struct TResultatAttribution
{
    // The grade exchange failed: nothing was written.
    bool EchangeEchoue = false;
    // The full synchronisation was run and failed (the local work stays).
    bool SynchronisationEchouee = false;
    bool SynchronisationFaite = false;
    // The "Forme 3" pupils that could not be recomputed.
    QStringList ErreursEleves;
    // The French text to show after the finish; empty when nothing to say.
    QString Message() const;
};

// The routes' work on the database, each its writes in one transaction
// (the "Forme 3" recomputation one transaction a pupil, so that a pupil's
// failure neither stops nor undoes the others). A failure raises
// EDistributor and writes nothing of the route.
void EnregistreAjoutModele(TAttributionBulletinsEtat &etat, const TProgressionAttribution &progression = {});
void EnregistreModificationPeriodes(TAttributionBulletinsEtat &etat);
// Removes the definitions of those classes' grids with every card built on
// them.
void SupprimeAttributions(TAttributionBulletinsEtat &etat, const QList<TClasse *> &classes,
                          const TProgressionAttribution &progression = {});
void EnregistreRemplacements(TAttributionBulletinsEtat &etat);
QStringList ResynchroniseForme3(TAttributionBulletinsEtat &etat,
                                const TProgressionAttribution &progression = {});

// "Terminer": the grade exchange first (its failure writes nothing), the
// route's work, then the year read again and the full synchronisation.
// `cochees` are the ticked rows of the removal route.
TResultatAttribution TermineAttribution(TAttributionBulletinsEtat &etat, TRouteAttribution route,
                                        const QList<TClasse *> &cochees = {},
                                        const TProgressionAttribution &progression = {});
