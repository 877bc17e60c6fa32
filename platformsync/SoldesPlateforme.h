#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <functional>

class TEcole;
class TFichierPlateforme;
class TFrmSynchronisationAutomatique;

// What families see of their children's accounts on the platform: the meal
// balances of pupils and staff, the year's fees with their instalments, the
// balance of every pupil's fee, the childcare presences and the childcare
// balances. Each step writes one file and runs the engine's upload frame
// (no platform-year test, version check on); true when the platform took
// it. `ecole` is the year the engine was given. Balances are read for the
// whole year at once, never one query per pupil or fee.

bool EnvoieSoldesRepas(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
bool EnvoieFrais(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
// The manual window's "élèves liés aux frais".
bool EnvoieSoldesFrais(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
// False without any request while SYNCH_GARD was never set; on success the
// server time read at the start becomes SYNCH_GARD.
bool EnvoieHistoriqueGarderie(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
bool EnvoieSoldesGarderie(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);

// The writers, each returning the success text. `progression` (position,
// maximum, title) is raised after each record. The fee, fee-balance and
// childcare writers raise Exception on a value they cannot read or write:
// the step then logs its code, says "nok" and sends nothing.
using TProgressionEcriture = std::function<void(int position, int maximum, const QString &titre)>;

QString EcritSoldesRepas(TFichierPlateforme &fichier, TEcole &ecole,
                         const TProgressionEcriture &progression = {});
QString EcritFrais(TFichierPlateforme &fichier, TEcole &ecole, const TProgressionEcriture &progression = {});
QString EcritSoldesFrais(TFichierPlateforme &fichier, TEcole &ecole,
                         const TProgressionEcriture &progression = {});
// Presences from `depuis` minus 30 days; deletions from one second after that.
QString EcritHistoriqueGarderie(TFichierPlateforme &fichier, TEcole &ecole, TDateTime depuis,
                                const TProgressionEcriture &progression = {});
QString EcritSoldesGarderie(TFichierPlateforme &fichier, TEcole &ecole,
                            const TProgressionEcriture &progression = {});

// The childcare moment of a presence by its type (0 "indéfini" ... 5 "garderie du midi").
QString LibelleMomentGarderie(int typeMoment);

// The codes the fee steps log a file they cannot write under.
constexpr int kCodeFichierFrais = 764;
constexpr int kCodeFichierSoldesFrais = 765;
