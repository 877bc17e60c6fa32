#pragma once

#include "core/base/TDateTime.h"

class TDatabase;
class TEcole;
class TFrmSynchronisationAutomatique;
struct TInstantanePVE;

// The subjects' competences changed since SYNCH_EVAL, in one file. Keeps
// the server time its writing started at for EnvoieEvaluationsEleves of
// the same engine.
bool EnvoieCompetencesMatieres(TFrmSynchronisationAutomatique &moteur);
// The competence results changed since SYNCH_EVAL, in files of 5,000.
bool EnvoieEvaluationsCompetences(TFrmSynchronisationAutomatique &moteur);
// The pupils' evaluations of the year changed since SYNCH_EVAL, in files of
// 5,000. Once every file was taken, SYNCH_EVAL := the time kept by this
// engine's competence step; without one the date stays as it is.
bool EnvoieEvaluationsEleves(TFrmSynchronisationAutomatique &moteur);
// The server time kept by the engine's competence step; null when it has
// not run.
TDateTime HeureExportEvaluations(TFrmSynchronisationAutomatique &moteur);

// The company pathway's indicators and compulsory indicators, from the
// copy taken on the user's thread. Safe on an upload thread: the steps run
// on an engine of `connexion` and touch nothing else.
bool EnvoieIndicateurs(const TInstantanePVE &instantane, TDatabase &connexion);
bool EnvoieEvaluationsOBG(const TInstantanePVE &instantane, TDatabase &connexion);
// The same on the engine given (the manual synchronisation).
bool EnvoieIndicateurs(TFrmSynchronisationAutomatique &moteur, const TInstantanePVE &instantane);
bool EnvoieEvaluationsOBG(TFrmSynchronisationAutomatique &moteur, const TInstantanePVE &instantane);

// The pupils' company-pathway results changed since SYNCH_PVE's day.
bool EnvoieEvaluationsPVE(TFrmSynchronisationAutomatique &moteur);
// The results entered on the platform brought back, then
// EnvoieEvaluationsPVE; SYNCH_PVE := the server time of the start once
// accepted.
bool SynchroniseEvaluationsPVE(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
