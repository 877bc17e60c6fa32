#pragma once

// The meal and presence tablets' drop box: each site's pupils, photos, meal
// types and balance settings sent; the presence and meal files they put back
// fetched, listed and recorded as presences, absences, late arrivals,
// midday presences and meals.

#include "absences/ClientFtpScans.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class TEcole;
class TEleve;
class TPersonnel;

// 0 meals (SCAN_FTP_*, staff lines), 1 presences (TABL_FTP_*, pupils only).
enum class TRunTablettes { Repas = 0, Presences = 1 };

inline const QString kTablettesTraitement = QStringLiteral("TraitementTablette");
inline const QString kTablettesTraites = QStringLiteral("FichiersTraités");
inline const QString kTablettesQuarantaine = QStringLiteral("Quarantaine");
inline const QString kTablettesEnvoi = QStringLiteral("Envoi");

inline const QString kTablettesAucuneImplantation =
    QStringLiteral("Aucune implantation n'est configurée pour la réservation sur tablette.");
inline const QString kTablettesAucuneDonnee =
    QStringLiteral("Aucune donnée en provenance des tablettes à traiter");
inline const QString kTablettesPlusDeFichiers =
    QStringLiteral("Les fichiers de données ne sont plus présents");
inline const QString kTablettesSansJustificatif =
    QStringLiteral("Aucun justificatif de présence n'a été défini dans le système");

// The run's account, plain FTP only when the school allows it (SCAN_FTP_C).
TConfigFtpScans ConfigFtpTablettes(TRunTablettes run);
// The first missing setting's warning ("Aucun serveur FTP n'est défini", ...);
// empty when the account is complete.
QString ReglageFtpTablettesManquant(const TConfigFtpScans &config);

// What the steps tell their window; every member may be empty.
struct TSuiviTablettes
{
    std::function<void(const QString &statut)> statut;
    std::function<void(const QString &operation, const QString &detail)> operation;
    std::function<void(int pourcent)> progression;
    std::function<void()> traiteMessages;
};

struct TBilanEnvoiTablettes
{
    int sites = 0;       // sites whose files were sent
    QString message;     // the warning shown at the end, empty when none
    QStringList erreurs; // French, one per failed transfer
};

// The send: for each site of the pupils (a site with FLG_RESERV_TABLETTE off
// skipped) Eleves.txt, the photos changed since the site's photo date,
// TypeRepas.txt and ParamsRepas.txt into the site's folder, or all of them
// into "0000" when REPA_FTP is on (one file holding every site's lines).
// Files are prepared in `dossierTablettes`\Envoi and removed after. A site's
// photo date moves only once its photos were all uploaded.
TBilanEnvoiTablettes EnvoieTablettes(TEcole *ecole, TRunTablettes run, const QString &dossierTablettes,
                                     const TSuiviTablettes &suivi = {});

struct TBilanReceptionTablettes
{
    int recus = 0;
    QStringList erreurs; // French: a refused delete, a failed download
};

// The fetch: each site's (or "0000"'s) "UploadPresences" and meal folder
// listed into fichiers_presences.quio / fichiers_repas.quio, every name not
// starting with a digit downloaded into `dossierTablettes`\TraitementTablette
// and deleted on the server only once its copy is there. A file the server
// refuses to delete is not kept: it stays there and comes back next time.
TBilanReceptionTablettes RecupereTablettes(TEcole *ecole, TRunTablettes run, const QString &dossierTablettes,
                                           const TSuiviTablettes &suivi = {});

// State pictures of a row.
enum : int {
    kEtatTabletteEnregistre = 0,
    kEtatTabletteRejete = 1,
    kEtatTabletteDeja = 2,
    kEtatTabletteAttente = -1
};

// One row of the result list.
struct TLigneTablette
{
    bool presence = true;
    QString fichier; // path in the waiting folder
    int ligne = 0;
    TEleve *eleve = nullptr;
    TPersonnel *personnel = nullptr;
    QString implantation; // site code, "Personnel"
    QString nom;
    TDateTime date;
    QString scanning;
    int code = 0;    // presence
    int periode = 0; // presence
    int repasTypeId = 0;
    QStringList supplementsTexte;      // ten, as read
    std::array<int, 10> supplements{}; // the known meal types among them
    int etat = kEtatTabletteAttente;
    QString erreur;
};

struct TListeTablettes
{
    std::vector<TLigneTablette> lignes;
    QStringList fichiers;    // read whole, in listing order
    QStringList erreurs;     // French: file and line of each bad line
    QStringList quarantaine; // files set aside
};

// "Présence 1re heure", "Retard 3e heure", "Absence 2e heure", "Présence Midi",
// "Retard Midi"; empty for any other combination.
QString TexteScanTablette(int code, int periode);

// Every file waiting in TraitementTablette read; a file with a bad line (torn,
// short, undecodable, an unknown pupil, person or meal type) is moved into
// Quarantaine, none of its rows listed; the others go on. A presence whose
// period is a number beyond 0 to 10 is listed and refused at validation.
TListeTablettes ListeFichiersTablettes(TEcole *ecole, const QString &dossierTablettes);

struct TBilanValidationTablettes
{
    int enregistrees = 0;
    int deja = 0;
    int rejetees = 0;     // rows refused whose file waits
    int horsPeriodes = 0; // rows refused for their period alone, their file archived
    QStringList archives; // names in FichiersTraités
    bool fichiersPresents = true;
};

// Records the rows, one transaction a file: a file whose rows were all
// recorded (or were there already) is moved into FichiersTraités under its
// stamped name; a rejected row keeps its file waiting, unless only its
// period is out of range. Validating twice
// records nothing twice. `quand` stamps the archived names.
TBilanValidationTablettes ValideTablettes(TEcole *ecole, TListeTablettes &liste,
                                          const QString &dossierTablettes, const QString &codeUser,
                                          TDateTime quand,
                                          const std::function<void(int ligne)> &apresLigne = {});
