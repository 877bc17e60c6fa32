#pragma once

#include "absences/Class_Absences.h"
#include "core/base/TDateTime.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class TClasse;
class TEcole;
class TEleve;

// What the two absence grids share without their widgets: the recording of a
// click, a key or a heading over the pupils' registers, the checks it runs,
// the dates of the week and the rich-text lines of the side panels. The
// windows only wire controls to these functions.

// The two grids; their differences are read from TVarianteGrille.
enum class TGrilleAbsences { Nouvelle, Ancienne };

struct TVarianteGrille
{
    QString texteAbsent;        // "A" in the newer grid, "O" in the older
    bool flecheEtGomme;         // look-only and erase tools
    bool modelesFondamental;    // models with FLG_FONDAMENTAL, else those without
    bool semaine;               // the week tab
    bool premierJourHistorique; // the year's first day in the history
    int ongletHistorique;       // the history tab's index
    bool numeroZeroOffert;      // existing justifications without number offered
};
const TVarianteGrille &Variante(TGrilleAbsences grille);

// The tool pressed in the tool bar.
struct TOutilSaisie
{
    enum Genre { Fleche, Gomme, Absent, Retard, Modele };
    Genre genre = Fleche;
    TModeleJustificatif *modele = nullptr; // a model tool only

    bool Enregistre() const { return genre == Absent || genre == Retard || (genre == Modele && modele); }
    // The mark the tool records before the dialog: 1 absent, 2 late, a
    // model 0 for an information one, else 1.
    int Type() const;
};

// The models that get a tool button, in collection order.
std::vector<TModeleJustificatif *> ModelesBarreOutils(const TModeleJustificatifs &modeles,
                                                      TGrilleAbsences grille);

// A key of the main window (Windows virtual-key code).
struct TActionTouche
{
    enum Genre { Outil, Periode, Journee, Matin, ApresMidi, Plus, Moins, Effacer };
    Genre genre = Outil;
    int periode = 0; // Periode: 1 to 9
    QChar caractere; // Outil: the caption to toggle
};
TActionTouche ActionTouche(int codeTouche);

// Dates of the grids.
std::array<TDateTime, 5> DatesSemaine(TDateTime date);
// One day (pas ±1) or one week (±7) on, skipping the weekend in the
// direction of the move.
TDateTime DateNavigation(TDateTime date, int pas);
// "lundi 7 oct." style heading of the week grid; "dddd d mmmm yyyy" of the
// dialogs; "dd/mm/yyyy" of the history anchors.
QString EnteteJourSemaine(TDateTime date);
QString DateLongueJour(TDateTime date);
QString DateAncre(TDateTime date);
TDateTime DateDepuisAncre(const QString &ancre);
// "1re", "2e" ... "11e", "12e"...
QString LibellePeriode(int periode);

// MODIF_JOUR: the refusal's text for a date older than the server date
// minus that many days; empty when the date may change.
QString RefusDateVerrouillee(TDateTime date, TDateTime dateServeur, int modifJour);
// The same with the settings and the server's date; shows the warning.
bool IsLockedDate(TDateTime date);

// What a recording asks of the justification dialog, and its answer.
struct TDemandeJustificatif
{
    bool dates = false; // the date panel
    bool liste = false; // existing justifications and a new one
    bool demiJourPreselectionne = false;
    int codeDemiJour = 0; // 0 none, 1 morning, 2 afternoon, 3 day
    bool retardParDefaut = false;
    TDateTime du, au;
    std::vector<TJustificatifAbsence *> existants;
    bool remarques = false;
    bool type = false;  // "Absence" / "Retard"
    bool passe = false; // FLG_PAS_DETAIL: not shown, the set-up is the answer
};
struct TReponseJustificatif
{
    bool ok = false;
    TJustificatifAbsence *existant = nullptr;
    QString remarques;
    int codeDemiJour = 0;
    TDateTime du, au;
    bool absence = true;
};
// The answer of a dialog that is skipped: its set-up.
TReponseJustificatif ReponseParDefaut(const TDemandeJustificatif &demande);
using TDialogueJustificatif = std::function<TReponseJustificatif(const TDemandeJustificatif &)>;

// The newer dialog's Valider: which choice gives which answer; false (with
// "Veuillez sélectionner un choix de période.") when the period must be
// chosen, or when the period ends before it starts (told too). `choix` 0
// none, 1 half-day, 2 day, 3 period.
bool ValideChoixPeriode(const TDemandeJustificatif &demande, int choix, TDateTime date1, TDateTime date2,
                        TReponseJustificatif &reponse);
// The existing justifications a dialog offers and their captions.
std::vector<TJustificatifAbsence *> JustificatifsOfferts(const std::vector<TJustificatifAbsence *> &existants,
                                                         TGrilleAbsences grille);
QString LibelleJustificatif(const TJustificatifAbsence &j);

// Where a recording comes from.
enum class TOrigineSaisie { Jour, Semaine };

struct TContexteSaisie
{
    TEcole *ecole = nullptr;
    QString userCode;
    TGrilleAbsences grille = TGrilleAbsences::Nouvelle;
    TOrigineSaisie origine = TOrigineSaisie::Jour;
    TOutilSaisie outil;
    TDialogueJustificatif dialogue; // none: every dialog is cancelled
    // The time of a late arrival (the per-school variant); none: 0.
    std::function<bool(TDateTime &heure)> heureRetard;
};

enum class TResultatSaisie { Enregistre, Refuse, Annule, Rien, Erreur };

// The recording of one pupil (mode 0 one period, 1 morning, 2 afternoon, 3
// day; range mode when dateFrom < dateTo). `jour` is the displayed date
// (day grid) or the clicked one (week grid), where `periode` carries the
// clicked half-day (1 or 2). Refusals show their message and write nothing:
// among them, after a dialog, a numbered model in a school without its
// justification counter (CPT_ABSENC) and a period without any lesson.
TResultatSaisie RecordAbsence(const TContexteSaisie &ctx, TEleve *eleve, int mode, int periode,
                              TDateTime dateTo, TDateTime dateFrom, TDateTime jour);

// Class-wide input: from the day grid's heading (mode 3, or mode 0 with a
// period) or a half-day heading of the week grid (`demiJour` 1 or 2, pupils
// marked in that half-day skipped). The year bounds, the past year and the
// lock are checked once, the edit right per pupil; the refused ones are
// named in one message at the end.
struct TResultatClasse
{
    TResultatSaisie resultat = TResultatSaisie::Rien;
    std::vector<TEleve *> enregistres;
    std::vector<TEleve *> ignores; // already marked (week)
    std::vector<TEleve *> refuses;
};
QString QuestionClasse(int mode, int periode);
QString QuestionDemiJourClasse(int demiJour);
TResultatClasse RecordForClass(const TContexteSaisie &ctx, const std::vector<TEleve *> &eleves, int mode,
                               int periode, TDateTime jour);
TResultatClasse RecordHalfDayForClass(const TContexteSaisie &ctx, const std::vector<TEleve *> &eleves,
                                      int demiJour, TDateTime jour);

// Erasing one cell: a period of the day grid, or a half-day (1, 2) of the
// week grid.
TResultatSaisie EraseCell(const TContexteSaisie &ctx, TEleve *eleve, int periodeOuDemiJour, TDateTime date);

// A justification changed in the detail dialog, re-applied to the year.
TResultatSaisie UpdateJustificationEleve(const TContexteSaisie &ctx, TEleve *eleve, TJustificatifAbsence *j);
// The detail dialog's "Modifier": false, nothing changed, when the number
// is not a whole number (the message is shown).
bool AppliqueDetailJustificatif(TJustificatifAbsence &j, TModeleJustificatif *modele, const QString &numero,
                                const QString &remarques);

// Cells. A model's COULEUR as a colour.
QColor CouleurModele(int couleur);
QString TexteCellule(const THeureAbsence *heure, TGrilleAbsences grille);
struct TCouleursCellule
{
    QColor texte = Qt::black;
    QColor fond; // invalid: the grid's own
};
TCouleursCellule CouleursCellule(const QString &texte, const THeureAbsence *heure,
                                 const TJustificatifAbsence *j, TGrilleAbsences grille, bool jourGris);
// The week grid's half-day cell (1 morning, 2 afternoon) of a day.
QString TexteDemiJour(const TJourAbsence *jour, int demiJour, int debutApresMidi,
                      TJustificatifAbsence **justificatif = nullptr);
// The ten half-day cells (Monday morning first) of a pupil's week row.
struct TCelluleSemaine
{
    QString texte;
    TJustificatifAbsence *justificatif = nullptr;
};
using TLigneSemaine = std::array<TCelluleSemaine, 10>;
TLigneSemaine LigneSemaine(TAbsences &absences, const std::array<TDateTime, 5> &semaine);
// The rows of a class: the registers that hold nothing yet read the week of
// those pupils only in one statement, then each pupil's row.
std::vector<TLigneSemaine> LignesSemaine(const QList<TEleve *> &eleves,
                                         const std::array<TDateTime, 5> &semaine);
// A pupil already marked (not present) in that half-day, periods 1-5 / 6-9.
bool DemiJourMarque(const TJourAbsence *jour, int demiJour);

// Rich-text lines (Qt's subset of HTML) of the side panels.
QStringList DetailCellule(const THeureAbsence *heure, const std::function<QString(int)> &nomProfesseur);
struct TRecapEleve
{
    int injustifies = 0, absents = 0, retardsInjustifies = 0, retards = 0, excuses = 0, maximum = 0;
    bool sousMaximum = true;
};
TRecapEleve RecapEleve(TEleve *eleve);
QStringList LignesRecap(const TRecapEleve &r);
QString TexteDemiJoursInjustifies(int n);
QString TexteDemiJoursJustifies(int n);

// History: the class of a period and the day's line.
enum class TClassePeriode { Aucune, AJ, AI, AU, PJ, LI, LU, LJ };
TClassePeriode ClassePeriode(const THeureAbsence &h, bool presences);
QString TexteJourHistorique(const TJourAbsence &jour, const TReglesAbsences &regles, bool presences);
// The items of the history list, most recent day first, with month headings.
QStringList HistoriqueAbsences(TAbsences &absences, TDateTime debut, TDateTime fin, bool premierJourInclus,
                               bool presences);
// The side list of a clicked day.
QStringList DetailJour(const TJourAbsence *jour);

// "Mes justificatifs": the period of a choice (0 to 3) ending today, whether
// a choice reloads, and the list view's rows.
void PeriodeMesJustificatifs(int choix, TDateTime aujourdhui, TDateTime debutAnnee, TDateTime &du,
                             TDateTime &au);
bool RechargeMesJustificatifs(int choix, int dernierChoix);
// Rows of (Numéro, Nom de l'élève, Classe, Justificatif, Remarques).
std::vector<QStringList> LignesMesJustificatifs(TEcole &ecole, const QString &userCode, int choix,
                                                TDateTime aujourdhui);

// The school that works by week only and gives each late arrival its time:
// the workstation setting "Deploiement/EcoleHeureRetard" holds its number
// (FASE); empty, the switch is off.
bool EcoleHeureRetard();
// "hh:mm" as a time of day; false for anything else.
bool LitHeureRetard(const QString &texte, TDateTime &heure);

// Which grid the selection calls for.
TGrilleAbsences GrilleSelection(bool prjAbsFo, const TEleve *eleve, const TClasse *classe);
bool EstFondamental(const TClasse *classe);
