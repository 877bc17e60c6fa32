#pragma once

// The phone scan app's exchanges: the pupils and their photos sent by cable
// or through the drop box, the presence lists fetched back and turned into
// register entries, the photos taken with the phone fetched for the photos
// window. Everything works in folders under GetScannersFolder().

#include "core/base/TDateTime.h"
#include "kiosks/devicesync/FichiersAppareils.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TClientFtpScans;
class TEcole;
class TIntegrationScans;
class TTelephoneScanner;
struct TConfigFtpScans;
struct TSuiviScan;

// The state pictures of the result lists.
enum : int { kScanTelephoneTraite = 0, kScanTelephoneAnomalie = 1 };

// What the phone app sends: 1 presences, 2 photos.
enum class TGenreSynchroScanner { Presences = 1, Photos = 2 };

// The local folders of the exchange, created owner-only on first use.
struct TDossiersScanner
{
    QString racine;
    QString Absences() const;    // presence lists waiting to be processed
    QString Photos() const;      // photos from the phone waiting for the photos window
    QString Traites() const;     // processed lists and photo batches
    QString Quarantaine() const; // lists that could not be read
    QString Envoi() const;       // Eleves.txt, ParamsScan.ini and photos being sent
    bool Cree(QString &erreur) const;
};
// Under GetScannersFolder() + "/Telephone".
TDossiersScanner DossiersScannerTelephone();

// One row of the result lists.
struct TResultatScanTelephone
{
    QString fichier;
    int ligne = 0;
    TDateTime date;
    int code = 0;
    QString type;  // "Type"
    QString heure; // "Heure"
    QString matricule;
    QString nom;
    QString classe;
    QString implantation;
    QString erreur;
    int etat = kScanTelephoneTraite;
};

// One presence list as processed.
struct TTraitementListeScan
{
    QString fichier; // its name
    QList<TResultatScanTelephone> lignes;
    QList<TErreurLigneAppareil> erreurs; // unreadable lines: the file is set aside
    QString erreurBase;                  // the writes failed: nothing of the file kept
    bool archive = false;                // moved to the processed files
    bool quarantaine = false;
};

// "Présence Midi", "Présence", "Retard injustifié" ... ; empty for an unknown code.
QString LibelleCodeScanTelephone(int code);

// The rules of the phone's codes over one school year: midday presences,
// presences by period, late arrivals, absences, dismissals.
class TIntegrationTelephone
{
public:
    TIntegrationTelephone(TEcole *ecole, const QString &codeUser);
    ~TIntegrationTelephone();
    TIntegrationTelephone(const TIntegrationTelephone &) = delete;
    TIntegrationTelephone &operator=(const TIntegrationTelephone &) = delete;

    // One scan recorded (or refused, its error in the row); database errors raise.
    TResultatScanTelephone TraiteLigne(const TLignePresenceTelephone &ligne);
    // One list: read, its rows in one transaction; archived into `dossiers.Traites()`
    // only when every row was recorded, set aside when a line cannot be read.
    TTraitementListeScan TraiteFichier(const QString &chemin, const TDossiersScanner &dossiers);
    // Every list waiting in the absences folder, in name order.
    QList<TTraitementListeScan> TraiteDossier(const TDossiersScanner &dossiers,
                                              const std::function<void(const QString &)> &etape = {});

private:
    TEcole *m_ecole;
    std::unique_ptr<TIntegrationScans> m_integration;
};

// ---- by cable
// Eleves.txt in the phone form and the photos changed since the phone's own
// date (its ParamsScan.ini, else Params.ini; never sent: every photo), then
// that date moved to the server's time taken before the send, only when every
// photo reached the phone. False when the phone is missing (warned) or a
// file could not be written or copied; `erreur` then says why.
bool EnvoieScannerCable(TEcole *ecole, TTelephoneScanner &telephone, const TDossiersScanner &dossiers,
                        const TSuiviScan &suivi, QString &erreur);
// Kind 1: the phone's ListPresences.txt copied into the absences folder,
// deleted on the phone once the copy is there. Kind 2: the phone's new
// photos copied into the photos folder; the phone keeps them. 2 when no
// phone is connected, 0 otherwise.
int RecoitScannerCable(TTelephoneScanner &telephone, TGenreSynchroScanner genre,
                       const TDossiersScanner &dossiers);

// ---- by Wi-Fi (the SCAN_FTP_* account)
// The folders of the exchange: "0000" for a single site or with SCAN_0000,
// else the sites of the pupils.
QStringList DossiersWifiScanner(TEcole *ecole);
// The French warning of a missing setting, empty when the account is complete.
QString ReglageFtpScannerManquant(const TConfigFtpScans &config);
// Each folder's Eleves.txt and the photos changed since that folder's date;
// a folder's date moves only when every photo of it was sent. False with
// the reason of the first failure (the other folders are still tried).
bool EnvoieScannerWifi(TEcole *ecole, TClientFtpScans &ftp, const TDossiersScanner &dossiers,
                       const TSuiviScan &suivi, QString &erreur);
// Every file of each folder's "UploadPresencesScanner" (kind 1) or
// "NewImages" (kind 2) fetched, each deleted on the server only once its
// copy is complete; the count fetched, -1 when the server cannot be reached.
int RecoitScannerWifi(TEcole *ecole, TClientFtpScans &ftp, TGenreSynchroScanner genre,
                      const TDossiersScanner &dossiers, QString &erreur);

// ---- the photos window
// The photos folder (with its trailing separator) when it holds a file, else empty.
QString DossierPhotosTelephone(const TDossiersScanner &dossiers);
// Every file of the photos folder moved into Traites()/"PhotoScanner<time>".
bool ArchivePhotosTelephone(const TDossiersScanner &dossiers, TDateTime quand);
