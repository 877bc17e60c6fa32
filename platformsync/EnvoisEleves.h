#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TEleve;
class TFichierPlateforme;
class TFrmSynchronisationAutomatique;
class TParent;
class TParentEleve;
struct tEtudeEleve;

// The school's pupils with their platform accounts, the parents' accounts
// and their links, changed photos, year-end results and learning
// adjustments. Passwords stored enciphered are deciphered into the upload
// file of the engine's private folder only, never logged.

// Every pupil of the year, present and exited (compressed upload).
bool EnvoieEleves(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
// `progression` (position, maximum, name) may be empty. Pupils whose
// identifier is too long for a structured payment reference get an empty
// one; their names come back in `sansCommunication`.
QString EcritEleves(TFichierPlateforme &fichier, TEcole &ecole, QStringList *sansCommunication = nullptr,
                    const std::function<void(int, int, const QString &)> &progression = {});

// Every parents' account (compte null), or that one; `suppression` sends it
// as deleted (statut 2). A writer error fails the step: nothing uploaded.
bool EnvoieParents(TFrmSynchronisationAutomatique &moteur, const TParent *compte, bool suppression);
// Every link (no link, no list); the listed PARENT_ELEVE_IDs as removed (no
// link); the link alone (empty list); or the listed links with their own
// status (a link and a list).
bool EnvoieParentsEleves(TFrmSynchronisationAutomatique &moteur, const QStringList &liens, const TParentEleve *lien);
// Platform year, version, then the account, then the links; true only when
// both went.
bool EnvoieParentsEtLiens(TFrmSynchronisationAutomatique &moteur, const QStringList &liens, const TParent *compte,
                          const TParentEleve *lien);
QString EcritParents(TFichierPlateforme &fichier, const TParent *compte, bool suppression);
QString EcritParentsEleves(TFichierPlateforme &fichier, const QStringList &liens, const TParentEleve *lien);

// The photos changed since SYNCH_PHOT, one file and request pair a photo;
// a refused photo stops the step and keeps the date, so that every photo
// goes again next time. An unreadable photo is skipped and logged.
bool EnvoiePhotos(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
// The pupils of the year whose photo changed on or after `depuis` (a null
// date: 15 August of the year), open study row only.
QList<TEleve *> ListeElevesPhotosModifiees(TEcole &ecole, TDateTime depuis);
// A JPEG re-encoded, in base64 lines of 76 characters joined by CR LF.
QByteArray PhotoBase64(const QByteArray &jpeg);
// The photo file of one pupil; raises Exception when the photo cannot be read.
void EcritPhoto(TFichierPlateforme &fichier, TEleve &eleve);

// The year-end results of these pupils (session 0 skipped).
bool EnvoieResultats(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QList<TEleve *> &eleves);
QString EcritResultats(TFichierPlateforme &fichier, TEcole &ecole, const QList<TEleve *> &eleves);
// The MATIEREIDs, joined by ",", of the subjects deferred (AJOURNE) in the
// first period of the pupil's report card; empty when none.
QString GetMatieresAjournees(TEleve &eleve);
// The TYPE_CERTIFICAT codes, joined by ",", of the pupil's certificates of
// the year whose TYPE_RESULTAT is 1.
QString GetCertificats(TEleve &eleve, int anneeScolaire);
// The deliberation has not decided for the pupil yet: the study row carries
// no result code.
bool IsResultatEnAttente(const tEtudeEleve &etude);

// The learning adjustments changed since SYNCH_AMEN; true without asking the
// platform when LMV_AMENAG is off or nothing changed.
bool EnvoieAmenagements(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
QString EcritAmenagements(TFichierPlateforme &fichier, TEcole &ecole, const QList<TEleve *> &eleves);

// The internal code of a learning-adjustments file that cannot be written.
inline constexpr int kCodeErreurAmenagements = 763;
