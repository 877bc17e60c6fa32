#pragma once

// The day's meals exchanged with the phone scan app: today's reservations,
// pupils, staff and meal types out; the reservations it handed out and the
// meals it sold back. Used by the meal kiosk's three phone buttons and by
// the window "Synchronisation des informations".

#include "core/base/TDateTime.h"
#include "kiosks/devicesync/FichiersAppareils.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class TEcole;
class TRepasEleve;
class TTelephoneScanner;
struct TSuiviScan;

inline const QString kEchangeReceptionRepas = QStringLiteral("ReceptionRepas.txt");
inline const QString kEchangeRepasPris = QStringLiteral("RepasPris.txt");
inline const QString kEchangeListRepas = QStringLiteral("ListRepas.txt");
inline const QString kEchangeLogScan = QStringLiteral("LogScan.csv");
inline const QString kEchangeDossierFichiersPhone = QStringLiteral("FichiersKestraScan");
inline const QString kEchangeTraitementBorne = QStringLiteral("TraitementTablette");
inline const QString kEchangeTraitementFenetre = QStringLiteral("Traitement");
inline const QString kEchangeFichiersTraites = QStringLiteral("FichiersTraités");
inline const QString kEchangeQuarantaine = QStringLiteral("Quarantaine");
inline const QString kEchangePhotoEleve = QStringLiteral("PhotoEleve");

// Who runs the exchange: the kiosk and the window differ by their receiving
// folder, field 27 of the pupil lines and the direct purchases.
enum class TPosteEchangeRepas { Borne, Fenetre };

// The working folder: "EchangeRepas" of the scanners' folder, owner-only.
QString DossierEchangeRepas();

// ---- the files, as pure functions
// One "ReceptionRepas.txt" line (27 fields); `matricule` is the person's.
QString LigneReceptionRepas(const TRepasEleve &repas, const QString &matricule);
// The kiosk's pupil lines with field 27 as the window writes it: "2", "1",
// "3" for the exit types 0, 1, 2, no field for another; staff lines as they are.
QStringList LignesElevesFenetreDepuisBorne(const QStringList &lignesBorne);

struct TLigneRepasPris
{
    int ligne = 0;
    int repasEleveId = 0;
    bool donne = false; // field 2 is "1"
    TDateTime quand;    // date and time handed out
};

struct TLigneAchatDirect
{
    int ligne = 0;
    int typeRepas = 0; // -1: nothing to record
    TDateTime date;
    QString acheteur;       // matricule, else card code, else staff matricule
    QString heure;          // "hh:mm:ss" when field 4 holds a time "HHMMSS", else empty
    QList<int> supplements; // the all-digit fields 5 to 13, in order
    bool reservation = false;
};

// Each line alone; a real byte-order mark is dropped (the file is then
// UTF-8), nothing else. A torn or short line, a bad number, date or time
// gives an error naming the file and the line, and no row.
TLectureAppareil<TLigneRepasPris> LitRepasPris(const QByteArray &octets, const QString &fichier);
TLectureAppareil<TLigneAchatDirect> LitListRepas(const QByteArray &octets, const QString &fichier);

// ---- the files over the school year
// Today's (server date) reservations not yet taken, in the day's order.
QByteArray OctetsReceptionRepas(TEcole *ecole);
QByteArray OctetsTypeRepasTelephone(TEcole *ecole);
QByteArray OctetsElevesEchangeRepas(TEcole *ecole, TPosteEchangeRepas poste);
// The three files written atomically into `dossier`; one French line per
// file that could not be written (the others are written).
QStringList EcritFichiersEchangeRepas(TEcole *ecole, TPosteEchangeRepas poste, const QString &dossier);

// ---- the exchange log "LogScan.csv" of `dossier`
// The header line first when the file is new; false with the French reason.
bool AjouteLogScan(const QString &dossier, const QString &texte, QString &erreur);

// ---- the phone by cable
struct TEnvoiEchangeRepas
{
    bool connecte = false;
    bool envoye = false;
    QStringList erreurs; // French, to show; the steps went on
};
TEnvoiEchangeRepas EnvoieVersTelephone(TEcole *ecole, TTelephoneScanner &telephone, TPosteEchangeRepas poste,
                                       const QString &dossier, const TSuiviScan &suivi);

// One row of the result lists; image 0 recorded, 1 rejected, 2 already recorded.
struct TLigneResultatEchange
{
    int image = 0;
    QStringList colonnes;
    QString erreur;
};

struct TReceptionEchangeRepas
{
    bool connecte = false;
    bool repasPris = false; // "RepasPris.txt" came and was integrated
    bool listRepas = false; // the same for "ListRepas.txt" (window)
    QList<TLigneResultatEchange> validations;
    QList<TLigneResultatEchange> achats;
    QStringList erreurs; // French, to show
};

// Integrations of one local file; each file's rows in one transaction,
// archived into "FichiersTraités" only when every row was recorded, a file
// with a bad line set aside in "Quarantaine". False when the file stays or
// was set aside (the reasons in `erreurs`).
bool IntegreRepasPris(TEcole *ecole, const QString &fichier, const QString &dossier,
                      QList<TLigneResultatEchange> &lignes, QStringList &erreurs, const TSuiviScan &suivi);
bool IntegreAchatsDirects(TEcole *ecole, const QString &fichier, const QString &dossier,
                          QList<TLigneResultatEchange> &lignes, QStringList &erreurs,
                          const TSuiviScan &suivi);

TReceptionEchangeRepas RecoitDuTelephone(TEcole *ecole, TTelephoneScanner &telephone,
                                         TPosteEchangeRepas poste, const QString &dossier,
                                         const TSuiviScan &suivi);

// Every pupil's photo (exited ones too) to "ImagesKestraScan"; the old one
// deleted there first. False when the phone is not there.
bool EnvoiePhotosTelephone(TEcole *ecole, TTelephoneScanner &telephone, const QString &dossier,
                           const TSuiviScan &suivi);

// ---- the scanners' FTP server (REPA_FTP)
// The kiosk's upload of one file into `dossierDistant` of the SCAN_FTP_*
// account, the folder made when missing. False with the French reason
// ("Aucun serveur FTP n'est défini", ...) when nothing was sent.
bool UploadFileToFtp(const QString &dossierDistant, const QString &dossierLocal, const QString &nomFichier,
                     QString &erreur);
// The three files into "0000", then the photos changed since the phone's
// photo date into "0000/Images"; that date moves only after every photo
// went. The French reasons of what failed.
QStringList EnvoieParFtp(TEcole *ecole, const QString &dossier, const TSuiviScan &suivi);

// "Reçevoir du scan" by FTP runs the tablets' reception and validation of
// the meals; the tablet window provides it (messages: show its boxes).
using TReceptionTablettesRepas = std::function<bool(TEcole *ecole, bool messages)>;
void SetReceptionTablettesRepas(TReceptionTablettesRepas reception);
const TReceptionTablettesRepas &ReceptionTablettesRepas();

// One exchange with the phone at a time in this program.
class TEchangeRepasEnCours
{
public:
    TEchangeRepasEnCours();
    ~TEchangeRepasEnCours();
    TEchangeRepasEnCours(const TEchangeRepasEnCours &) = delete;
    TEchangeRepasEnCours &operator=(const TEchangeRepasEnCours &) = delete;
    // False when another exchange was running: this one must not start.
    bool Obtenu() const { return m_obtenu; }

private:
    bool m_obtenu = false;
};
inline const QString kEchangeRepasDejaEnCours =
    QStringLiteral("Une synchronisation avec le scanner est déjà en cours : attendez qu'elle se termine.");
