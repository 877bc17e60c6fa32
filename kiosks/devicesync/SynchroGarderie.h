#pragma once

// Childcare scans from the presence tablets (through the drop box) and the
// handheld readers: what is sent to them, what comes back, and how each scan
// becomes a childcare presence with its cost.

#include "childcare/Class_TypeGarderie.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TAccesHandheld;
class TClientFtpScans;
class TEcole;
class TEleve;
struct TConfigFtpScans;
struct TSuiviScan;

// The waiting, processed and set-aside files, each created owner-only on use.
struct TDossiersGarderie
{
    QString traitement;
    QString traites;
    QString quarantaine;
};
// Below GetScannersFolder() + "/Garderies" unless another base is given.
TDossiersGarderie DossiersGarderie(const QString &base = QString());

// Pictures of the result list.
constexpr int kEtatGarderieEnregistree = 0;
constexpr int kEtatGarderieRejetee = 1;
constexpr int kEtatGarderieDejaEnregistree = 2;
constexpr int kEtatGarderieEnAttente = -1;

inline const QString kRemarqueGarderieNonReconnue = QStringLiteral("Garderie non reconnue");

// One listed row: a childcare scan or a scanner meal line (shown, never recorded).
struct TLigneGarderie
{
    QString fichier; // the waiting file's path
    int ligne = 0;
    bool garderie = true;
    TEleve *eleve = nullptr; // null: unknown identifier
    QString identifiant;
    TDateTime date;
    TDateTime heure; // to the minute, as listed and recorded
    int typeRepasId = 0;
    int restaurantId = 0;
    QString libelleRepas;
    int etat = kEtatGarderieEnAttente;
    QString remarque;
    int typeGarderie = 0; // set at validation
    TDateTime heureRetenue;
    Currency cout;
};

struct TListeGarderie
{
    QList<TLigneGarderie> lignes;
    // A code other than 80: nothing listed, nothing to validate.
    bool bloque = false;
    int fichiers = 0; // files found waiting
    // "Fichier …, ligne … : …" of each file set aside; the other files go on.
    QStringList erreurs;
};

// The blocking warning of a code other than 80.
QString MessageCodeGarderieBloquant();

// The kind of a scan and the time it is recorded with: the site's first rate
// row holding it; else on Wednesday the latest end of the Wednesday rows, on
// the other weekdays that of the evening rows, when the scan is later; then
// the earliest morning start when the scan is earlier. Kind 0: none.
struct TGarderieRetenue
{
    int type = 0;
    TDateTime heure;
};
TGarderieRetenue ResoutScanGarderie(const TTarifsGarderie &tarifs, const QString &site, TDateTime date,
                                    TDateTime heure);

// Reads every file waiting in `dossiers.traitement`, in name order. A file
// with a bad line is moved to quarantine (its lines named in `erreurs`).
TListeGarderie ListeScansGarderie(TEcole *ecole, const TDossiersGarderie &dossiers);

// Records the childcare rows still waiting: one money transaction per file,
// the pupil's presences read again inside it, so that a scan validated twice
// (or by another workstation meanwhile) is recorded once. Sets each row's
// picture, remark, kind, time and cost. Database errors raise: that file's
// rows stay waiting, the earlier files are kept.
void ValideScansGarderie(TEcole *ecole, QList<TLigneGarderie> &lignes);

// Moves into `traites`, under "name dd-mm-yyyy hh.nn.ss.ext", each waiting
// file whose every listed row was recorded (or already was); the others
// stay. The names moved.
QStringList ArchiveFichiersGarderie(const TDossiersGarderie &dossiers, const QList<TLigneGarderie> &lignes,
                                    TDateTime quand);

// The FTP checks in their order, the server's message winning: empty when
// the three settings are there.
QString MessageReglagesFtpGarderie(const TConfigFtpScans &config);

// Progress of a send: the site's name, the operation, and the percentage.
using TProgressionGarderie = std::function<void(const QString &site, const QString &operation, int pourcent)>;

// Each site's short pupil file and its changed photos into its folder. The
// photo date of each site moves to the send's start only when its photos all
// went. False with the French reason of the first failure.
bool EnvoieSitesGarderie(TEcole *ecole, TClientFtpScans &ftp, const QStringList &sites,
                         const QString &dossierTravail, const TProgressionGarderie &progression,
                         QString &erreur);

// Each site's two upload folders into `traitement`; the count fetched.
int RecupereSitesGarderie(TClientFtpScans &ftp, const QStringList &sites, const QString &traitement);

// The reader's "Presences.txt" into `traitement` (under a new name when an
// earlier copy still waits). False with the message to show.
bool RecupereLecteurGarderie(TAccesHandheld &lecteur, const QString &traitement, QString &message);
// The reader's file, once what it gave was archived.
void EffaceFichierLecteurGarderie(TAccesHandheld &lecteur);
