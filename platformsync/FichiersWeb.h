#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>

class TClasse;
class TEcole;
class TEleve;
class TFichierPlateforme;
class TFrmSynchronisationAutomatique;
class TModelesBulletins;

// The first-generation exchange with the platform: one table a file in the
// frame TFichierPlateforme writes, uploaded then imported by the platform's
// two handlers. The full synchronisation window and the older six-step
// dialog write the same tables with different element lists; each list is
// kept as the platform's reader of that generation expects it.

// (detail, position, maximum). Every writer reports once per element of its
// walk, then once more with no text at the maximum.
using TProgressionWeb = std::function<void(const QString &detail, int position, int maximum)>;

// The pupils' record: the full window's 16 elements, the older dialog's 9.
enum class TFormeElevesWeb { Complete, Ancienne };

// Each writer returns the number of records written. They raise Exception on
// a value they cannot read or write; the caller then sends nothing.

// Teachers not obsolete. One without a login (trimmed) first gets one,
// stored at once (Lumeval right), and that stored code is the one sent; a
// stored password is deciphered into the file only. Detail: "NOM PRENOM" trimmed, maximum:
// the teachers not obsolete.
int EcritProfesseursWeb(TFichierPlateforme &f, TEcole &ecole, const TProgressionWeb &p = {});
// Every subject of the year. Detail: the label; maximum: subjects - 1.
int EcritMatieresWeb(TFichierPlateforme &f, TEcole &ecole, const TProgressionWeb &p = {});
// Every present pupil, class by class. Detail: GetNomPrenom; maximum: the
// year's pupils.
int EcritElevesWeb(TFichierPlateforme &f, TEcole &ecole, TFormeElevesWeb forme,
                   const TProgressionWeb &p = {});
// The photo file of one pupil (table "eleves", action "update" is the
// caller's TFichierPlateforme): the JPEG re-encoded in memory, base64 lines
// of 76; an empty picture without photo. No temporary picture file is made.
// Raises Exception when the stored photo is not a readable JPEG.
void EcritPhotoWeb(TFichierPlateforme &f, TEleve &eleve);
// One record a period of every model not obsolete. Pass the year's models,
// or models read afresh after a period was opened or closed. Detail: the
// model's label, once a period record; maximum: the models.
int EcritModelesBulletinsWeb(TFichierPlateforme &f, TModelesBulletins &modeles,
                             const TProgressionWeb &p = {});
// One record a period of the class report card of every grid that has one.
// Detail: "CLASSE GRILLE"; maximum: grids - 1.
int EcritBulletinsClassesWeb(TFichierPlateforme &f, TEcole &ecole, const TProgressionWeb &p = {});
// The effective teachers' pupils by subject (idmatiere: the parent subject,
// idsousmatiere: the sub-subject or empty). `compteurAncien` >= 0: the older
// dialog's rule, records only while that counter is below the number of
// effective teachers (the file is then the frame alone). Detail: the
// teacher's "NOM PRENOM"; maximum: the effective teachers.
int EcritAttributionsWeb(TFichierPlateforme &f, TEcole &ecole, const TProgressionWeb &p = {},
                         int compteurAncien = -1);

// The report-card exchange: the lines of the pupils of `classe` listed in
// `eleves` whose DATE_MODIF lies in [debut, fin], every period; `id` runs from
// 0, `date_cote` is the line's DATE_MODIF. A present pupil without a card
// gets one; a pupil whose card cannot be had is skipped. Cards are released
// after each pupil, except those of `conserve`.
int EcritPointsModifiesWeb(TFichierPlateforme &f, TClasse &classe, const QSet<int> &eleves, TDateTime debut,
                           TDateTime fin, TEleve *conserve = nullptr);
// The older dialog: every line of every period of the class's pupils who
// have a card (no card: skipped, none created); `id` "0", `date_cote` =
// `maintenant`. Cards released after each pupil.
int EcritPointsClasseAncienWeb(TFichierPlateforme &f, TClasse &classe, TDateTime maintenant);

// ---------------------------------------------------------------- transport
// Through the engine: HTTPS to WEB_URL, its runner (a window repaints while
// waiting), its owner-only work folder for every file. The three calls
// change the platform: without the Lumeval right they raise EDroitRefuse
// before any request.

// The private API base: deployment setting Deploiement/UrlApiPlateforme,
// always HTTPS ("https://" put in front, a typed "http://" replaced);
// empty until set.
QString UrlApiWeb();
// What to show when a call needs UrlApiWeb() and it is empty.
QString MessageUrlApiWebManquante();
// The school's key on the platform: WEB_URL before its first ".".
QString CleEcoleWeb(TFrmSynchronisationAutomatique &moteur);

// Multipart upload of `chemin` (field "nomfichier"); true only on HTTP 200,
// `status` the HTTP code (0: nothing left the workstation).
bool EnvoieFichierWeb(TFrmSynchronisationAutomatique &moteur, const QString &chemin, int &status);
// Asks the platform to import the file just uploaded, with the deployment's
// access and pass values (Deploiement/AccesImportPlateforme, and
// Deploiement/PasseImportPlateforme stored enciphered). True when the reply
// holds status_code = "200"; `reponse` the reply's text, `status` the HTTP
// code.
bool ImporteFichierWeb(TFrmSynchronisationAutomatique &moteur, QString &reponse, int &status);
// POSTs " " to UrlApiWeb() + `script` + "?accesskey=<school key>" then each
// "&name=value" of `parametres` (escaped). True when the HTTP status is 200
// and the trimmed reply holds status_code = "200". Without UrlApiWeb(): no
// request, false, `reponse` = MessageUrlApiWebManquante().
bool AppelApiWeb(TFrmSynchronisationAutomatique &moteur, const QString &script,
                 const QList<QPair<QString, QString>> &parametres, QString &reponse);
