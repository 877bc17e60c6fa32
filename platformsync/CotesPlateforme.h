#pragma once

#include "core/base/TDateTime.h"

#include <QSet>
#include <QString>
#include <QStringList>

class TClasse;
class TEcole;
class TEleve;
class TFichierPlateforme;
class TFrmSynchronisationAutomatique;

// Status of a result line of the grades received.
namespace StatutCoteRecue {
inline const QString Ecrite = QStringLiteral("1");
inline const QString Gardee = QStringLiteral("2"); // the program's line is newer
inline const QString Anomalie = QStringLiteral("3");
} // namespace StatutCoteRecue

// The grade exchange of the year `ecole` holds (the engine's displayed
// year): the grades entered on the platform are taken in, then the lines
// changed here since SYNCH_PTS (or since 15 August) go class by class.
// SYNCH_PTS := the server time read before the upload, once the platform
// closed the exchange. `resultats` gets one "|" line per received record.
bool SynchronisePoints(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, QStringList &resultats,
                       bool depuisDebutAnnee);
// The download and integration alone.
bool RecoitPoints(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, QStringList &resultats);
// Takes in a received grade file (the work folder's points.xml when empty);
// `fait` when it was read to its end. `eleve`: the pupil whose cards the
// caller keeps loaded. Raises Exception for a file that cannot be read; a
// record that cannot be taken in is an anomaly line of its own.
void IntegrePoints(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, bool &fait, const QString &fichier,
                   QStringList &resultats, TEleve *eleve = nullptr);
bool IntegrePointsFichier(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QString &fichier,
                          QStringList &resultats, TEleve *eleve = nullptr);

// The lines changed since `debut` (0: 15 August of the year), class by
// class, one compressed file each; `envoyees` counts the records.
bool EnvoiePoints(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, int &envoyees, TDateTime debut);
// The records of one class: the changed lines of its pupils listed in
// `eleves`, dated between `debut` and `fin` included. Returns their number.
int EcritPointsClasse(TEcole &ecole, TFichierPlateforme &fichier, TClasse &classe, const QSet<int> &eleves,
                      TDateTime fin, TDateTime debut);
// The pupils whose lines changed in [debut + 1 s, fin + 1 min).
QSet<int> ListeElevesCotesModifiees(TEcole &ecole, TDateTime debut, TDateTime fin);

// Before sending, each pupil in his own transaction; a pupil's failure is
// logged and the others go on. Return how many pupils were completed.
int CreeBulletinsManquants(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
int CreeLignesMatieresManquantes(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
int CompleteMatieresBulletins(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);

// The periods' general comments both ways; the newer side wins by its full
// date and time. `resultats` gets every comment written.
bool SynchroniseCommentaires(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, QStringList &resultats);

// A module result for every module of every modular line of period 1 that
// has none. False, with the warning shown, when a pupil's card lacks the
// line.
bool CreeResultatsModules(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, bool annonceFin);

// The name of the result list kept in the work folder, then archived.
inline const QString kFichierResultatsPoints = QStringLiteral("log_fichier_point_web.log");
