#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TEcole;
class TFrmSynchronisationAutomatique;

// The two ways the school's data go to the platform in one go: the
// automatic sequence run after the attributions changed, and the manual
// run of the synchronisation window, as a table of steps the window walks.

// (position, maximum, text): the sequence's overall progress.
using TProgressionSequence = std::function<void(int position, int maximum, const QString &texte)>;

// Sites, pupils, teachers, subjects, attributions, report-card models, class
// report cards, grades, the module completion while MODULE_UPD is on, the
// evaluated units; the first refusal ends it. False at once, without a
// request beyond the year's, when the platform is in another year. The
// progress is raised only for an interactive engine.
bool SynchroniseTout(TFrmSynchronisationAutomatique &moteur, TEcole &ecole,
                     const TProgressionSequence &progression);

enum class TModeSynchroManuelle { Complet, Financier, Absences };

// The settings a manual run reads once, at its start.
struct TReglagesSynchroManuelle
{
    int Annee = 0;
    bool SynchRepa = false;              // SYNCH_REPA
    bool SynchRps = false;               // SYNCH_RPS not zero
    bool Frais = false;                  // FLG_FRAIS
    bool Provision = false;              // FLG_PROVIS
    bool BulModule = false;              // BUL_MODULE
    int TypePo = 0;                      // TYPE_PO
    bool Qualif = false;                 // LMV_QUALIF
    bool SynchEval = false;              // SYNCH_EVAL not zero
    bool Conge = false;                  // FLG_CONGE
    bool Stage = false;                  // STAGE_LMV
    bool Indica = false;                 // LMV_INDICA
    bool Garderie = false;               // LMV_GARD
    bool AbsencesDuJour = false;         // FLG_ABS_SY
    bool Sanctions = false;              // FAIT_LMV
    bool Pve = false;                    // PRJ_BULPVE
    bool ModuleUpd = false;              // MODULE_UPD
    bool EpreuvesCertificatives = false; // the school's certification-test switch

    // From the engine's parameters (read again by InitParam).
    static TReglagesSynchroManuelle Lus(TFrmSynchronisationAutomatique &moteur);
    // BUL_MODULE, or a year from 2026 under TYPE_PO 0.
    bool Modulaire() const;
};

// The mode's step count, an estimate the shown percentage is capped for.
int NombreEtapesSynchro(TModeSynchroManuelle mode, const TReglagesSynchroManuelle &reglages);

struct TEtapeSynchro
{
    QString Libelle;
    std::function<bool()> Operation;
    bool Condition = true; // false: skipped, no progress advance
    bool Arrete = true;    // a failure ends the run
};

// What the steps work with. `PointsRecus` is called once the grades came
// back, to show the lines of `Lignes`.
struct TContexteSynchroManuelle
{
    TFrmSynchronisationAutomatique &Moteur;
    TEcole &Ecole;
    QStringList &Lignes;
    bool Recontrole = false;
    std::function<void()> PointsRecus;
};

// Every row of the mode in its order, conditions evaluated.
std::vector<TEtapeSynchro> EtapesSynchro(TModeSynchroManuelle mode, const TReglagesSynchroManuelle &reglages,
                                         TContexteSynchroManuelle &contexte);

// The overall percentage of a run: each step gets 100 / N (truncated);
// within a step its share of the engine's last report.
class TProgressionManuelle
{
public:
    void Demarre(int nombreEtapes);
    void AvantEtape();
    void Termine();
    // Cumulated plus the share of position / maximum (0 when maximum <= 0).
    int Pourcentage(int position, int maximum) const;
    // "n %", "100 %" above 100.
    static QString Texte(int pourcentage);

    int NombreEtapes = 0;
    int PartEtape = 0;
    int ProgressionCumulee = 0;
};

// Walks the rows that run: `avantEtape` shows the label before each, then
// the operation runs; a failure of a stopping row ends the walk. True when
// the last row was passed.
bool DerouleEtapesSynchro(const std::vector<TEtapeSynchro> &etapes, TProgressionManuelle &progression,
                          const std::function<void(const QString &libelle)> &avantEtape);

// The lines of received grades: "Classe|Eleves|...|Statut"; the state image
// of a status (1 -> 0, 2 -> 2, 3 -> 1, other -> -1).
int ImageStatutPoints(const QString &statut);
// The fields of a line, CR and LF turned into spaces.
QStringList ChampsLignePoints(const QString &ligne);
// The lines whose status is 3.
int NombreAnomaliesPoints(const QStringList &lignes);
