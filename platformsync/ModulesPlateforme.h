#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <functional>

class TEcole;
class TFichierPlateforme;
class TFrmSynchronisationAutomatique;
class TQuery;

// An upload sent in files of at most `TailleLot` records, each file taken in
// by the platform before the next one is written. The texts are the step's
// own: `k` is the number of the last record sent, `total` the select's rows.
struct TEnvoiParLots
{
    int Module = 0;
    QString Option;          // also the request's option of startsynchro, upload, setstatut
    QString Fichier;         // e.g. "points_module.xml"
    QString Table;           // <table_name>
    int TailleLot = 5000;
    bool DeplaceApresEnvoi = true; // the sent file kept as Fichier + "-" + k
    QString TitreProgression;      // per record: (k, total, "k/total", title)
    std::function<QString(int k, int total)> TexteEnvoi; // before each file's upload
    std::function<QString(int nombre)> MessageFinal;     // the success row (code 800)
    QString MessageVide;                                 // the same with a count of 0
    QString TexteTermine;                                // the progress after setstatut
    QString TexteTermineVide;                            // the same with a count of 0
};
// Writes the record of the select's current row.
using TEcritureLigne = std::function<void(TFichierPlateforme &fichier, TQuery &ligne)>;

// startsynchro, then the records of `select` (opened here) in files of
// TailleLot, each uploaded and its "upload" request judged, then setstatut
// "ok". A count of 0 sends one empty file. True only when every request
// was accepted: a refusal ends the sending at once and the files accepted
// before it stay imported. An error of the writing raises.
bool EnvoieParLots(TFrmSynchronisationAutomatique &moteur, const TEnvoiParLots &lots, int nombre, TQuery &select,
                   const TEcritureLigne &ecriture);

// The module results entered or changed since SYNCH_MODU (module 29).
bool EnvoieBulletinModulaire(TFrmSynchronisationAutomatique &moteur);
// The trends of period 1 changed since SYNCH_MODU, as module 0.
bool EnvoieTendancesModulaires(TFrmSynchronisationAutomatique &moteur);
// Every line of period 1 of the year, as module 0.
bool EnvoieToutesTendancesModulaires(TFrmSynchronisationAutomatique &moteur);

// The module results entered on the platform brought back, then the trends
// (from 26 May of the year's second calendar year, by the program's clock,
// with MODUL_TEND above 0) and the module results sent; SYNCH_MODU takes
// the server time of the start once everything was accepted.
bool SynchroniseUnitesEvaluees(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
