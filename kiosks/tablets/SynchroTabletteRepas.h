#pragma once

// The administration side of the remote meal tablets: each site's pupils,
// changed photos and meal types put into its folder of the drop box, the
// meal logs the tablets returned fetched, listed and recorded as meals.

#include "absences/ClientFtpScans.h"
#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TEcole;
class TEleve;

// Below DossierSynchroDistante(): files being sent, logs waiting, logs done.
inline const QString kDistanteEnvoi = QStringLiteral("Envoi");
inline const QString kDistanteTraitement = QStringLiteral("TraitementRepas");
inline const QString kDistanteTraites = QStringLiteral("RepasTraités");
inline const QString kDistanteListeRepas = QStringLiteral("fichiers_repas.quio");

inline const QString kDistanteAucuneDonnee =
    QStringLiteral("Aucune donnée en provenance des tablettes à traiter");
inline const QString kDistanteAucuneImplantation =
    QStringLiteral("Aucune implantation n'est configurée pour la réservation sur tablette.");

// GetTabletsFolder() + "/Distantes", owner-only: apart from the newer
// tablets' work folders of the same workstation.
QString DossierSynchroDistante();

// Which account a window uses: the first the remote tablets' own (the
// workstation values the tablets read), the second the school's tablet
// account (TABL_FTP_*). Plain FTP only when the school allows it.
enum class TCompteDepot { Tablettes, Ecole };
TConfigFtpScans ConfigDepotSynchro(TCompteDepot compte);

// The sites served, in the order of the pupils' sites: those open to tablet
// reservation (the school's site setting).
QStringList SitesTablettesDistantes(TEcole *ecole);

// What the steps tell their window; every member may be empty.
struct TSuiviDistant
{
    std::function<void(const QString &statut)> statut;
    std::function<void(const QString &ligne)> journal; // the hidden progress log
    std::function<void()> traiteMessages;
};

// "ELEVE_ID;NOM;PRENOM;classe" of the site, and "id;libellé" of types 1 and
// 2 only, in the collection's order.
QStringList LignesElevesDistantes(TEcole *ecole, const QString &site);
QStringList LignesTypesRepasDistants(TEcole *ecole);

struct TBilanEnvoiDistant
{
    int sites = 0; // sites whose every file went
    bool photosEnvoyees = false;
    QString message;     // shown at the end, empty when none
    QStringList erreurs; // French, one per failed transfer
};

// For each site: ElevesTablette.txt, the photos changed since TABL_PHOTO
// (pupils of the site's classes, the bytes as stored), TypeRepas.txt. The
// photo date moves to the time taken before the send, once, and only when
// every photo of every site went.
TBilanEnvoiDistant EnvoieSitesDistants(TEcole *ecole, const TConfigFtpScans &config, const QString &dossier,
                                       const TSuiviDistant &suivi = {});

struct TBilanRecuperationDistante
{
    int recus = 0;
    QStringList erreurs; // French
};

// Every returned log of the root folder (not a site folder: a name starting
// with a digit or naming a served site) downloaded into TraitementRepas and
// deleted on the server only once its copy is complete.
TBilanRecuperationDistante RecupereRepasDistants(const TConfigFtpScans &config, const QStringList &sites,
                                                 const QString &dossier);

enum : int {
    kEtatDistantEnregistre = 0,
    kEtatDistantRejete = 1,
    kEtatDistantDeja = 2,
    kEtatDistantAttente = -1
};

// One line of a returned log.
struct TLigneDistante
{
    QString fichier; // path in TraitementRepas
    int ligne = 0;
    int eleveId = 0;
    TEleve *eleve = nullptr;
    QString implantation;
    QString nom;
    TDateTime date;
    int repasTypeId = 0;
    QString libelle;
    int restaurantId = 0;
    int etat = kEtatDistantAttente;
    QString erreur;
};

struct TListeDistante
{
    std::vector<TLigneDistante> lignes; // unknown pupils and types included, rejected
    QStringList fichiers;               // read, in name order
    QStringList erreurs;                // "Fichier « x », ligne n : …"
    QStringList illisibles;             // files holding a line that cannot be read
};

// Every log waiting in TraitementRepas read. A line that cannot be read
// (short, not a number, not a date) is named and left out; the file's other
// lines are listed. An unknown pupil or meal type is listed rejected.
TListeDistante ListeRepasDistants(TEcole *ecole, const QString &dossier);

struct TBilanIntegrationDistante
{
    int enregistrees = 0;
    int deja = 0;
    int rejetees = 0;
    QStringList archives; // names in RepasTraités
    QStringList erreurs;  // French
};

// Records the listed meals, one money transaction a file, the meal of a
// pupil who already has one that day not written again. A file is moved to
// RepasTraités ("nom dd-mm-yyyy hh.nn.ss.ext") once recorded, unless it holds
// a line that cannot be read or its transaction failed: it then waits for
// the next run. Needs the meal rows' rights, checked before anything.
TBilanIntegrationDistante IntegreRepasDistants(TEcole *ecole, TListeDistante &liste, const QString &dossier,
                                               TDateTime quand);
