#pragma once

// The files exchanged with the meal and presence tablets, the handheld
// readers and the phone scan app: Windows-1252, CR LF, ";" after every field.
// Writers give bytes (pure, or over the landed TEcole lists); readers take
// bytes and give rows plus one error per bad line, never stopping at it.

#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TEcole;
class TEleve;
class TTypeRepas;
class TPersonnel;
class TPersonnelsTypes;
struct TSuiviScan;

// ---- names of the exchange
inline const QString kAppareilsElevesTxt = QStringLiteral("Eleves.txt");
inline const QString kAppareilsTypeRepasTxt = QStringLiteral("TypeRepas.txt");
inline const QString kAppareilsParamsRepasTxt = QStringLiteral("ParamsRepas.txt");
inline const QString kAppareilsParamsScanIni = QStringLiteral("ParamsScan.ini");
inline const QString kAppareilsListPresences = QStringLiteral("ListPresences.txt");
inline const QString kAppareilsPresencesTxt = QStringLiteral("Presences.txt");
inline const QString kAppareilsListeFichiersPresences = QStringLiteral("fichiers_presences.quio");
inline const QString kAppareilsListeFichiersRepas = QStringLiteral("fichiers_repas.quio");
inline const QString kAppareilsListeFichiers = QStringLiteral("fichiers.quio");
inline const QString kAppareilsDossierUnique = QStringLiteral("0000");
inline const QString kAppareilsDossierImages = QStringLiteral("Images");
inline const QString kAppareilsDossierNewImages = QStringLiteral("NewImages");
inline const QString kAppareilsUploadPresences = QStringLiteral("UploadPresences");
inline const QString kAppareilsUploadRepas = QStringLiteral("UploadRepas");
inline const QString kAppareilsUploadListRepasScanner = QStringLiteral("UploadListRepasScanner");
inline const QString kAppareilsUploadPresencesScanner = QStringLiteral("UploadPresencesScanner");
inline const QString kAppareilsUploadListGarderieScanner = QStringLiteral("UploadListGarderieScanner");
inline const QString kAppareilsStampPersonnel = QStringLiteral("20240101000000");

// ---- encoding and atomic writing
// One record: every field cleaned (";", CR, LF become blanks) and followed by ";".
QString LigneAppareil(const QStringList &champs);
// The lines as Windows-1252 bytes, each ended by CR LF; a character the code
// page lacks becomes "?".
QByteArray OctetsAppareil(const QStringList &lignes);
// Written through a temporary file renamed at the end: a reader never sees
// half a file. False with the French reason.
bool EcritFichierAppareil(const QString &chemin, const QByteArray &octets, QString &erreur);

// ---- pupil and staff lines
// Tablet form, 27 fields, sorted (TEcole::GetLignesTabletteCompletes);
// `premier`, when given, receives the pupil of the first line (null when none).
QStringList LignesElevesTablette(TEcole *ecole, const QString &site, TEleve **premier = nullptr);
// Short form, 10 fields, class order (TEcole::GetLignesTablette).
QStringList LignesElevesCourtes(TEcole *ecole, const QString &site);
// Phone form as the attendance scanning writes it (LignesElevesTxt): every
// present pupil, then the staff lines.
QStringList LignesElevesTelephone(TEcole *ecole, const TSuiviScan &suivi);
// Phone form of the phone app window: the pupils only, those of the site's
// classes unless `site` is empty or "0000"; field 27 "2", "1", "3" for exit
// types 0, 1, 2, absent otherwise.
QStringList LignesElevesScanApp(TEcole *ecole, const QString &site);
// Phone form of the meal kiosk: field 12 TEL_SMS, 27 exit type + 1; staff after.
QStringList LignesElevesBorneRepas(TEcole *ecole);
// The staff line (ten fields); empty for an archived member or a blank matricule.
QString LignePersonnelAppareil(const TPersonnel &p, const TPersonnelsTypes *types, double solde);
// Every staff member's line, with the cached meal balances.
QStringList LignesPersonnelAppareils(TEcole *ecole);

// ---- meal types and balance settings
// Five lines per non-obsolete type: secondaire/TARIF_3/3, maternel/TARIF_1/1,
// primaire/TARIF_2/2, alone/TARIF_4/4, alone/TARIF_6/6; then the kind 1, 2 or 3.
QStringList LignesTypeRepasTablette(const QList<TTypeRepas *> &types);
// Three lines per non-obsolete type; TARIF_3, _1, _2 with FLG_TARIF, else MONTANT.
QStringList LignesTypeRepasTelephone(const QList<TTypeRepas *> &types, bool flgTarif);
// "GestionSolde" then "SeuilNegatifRepas"; a threshold of 0 or more gives 0 and 0.
QStringList LignesParamsRepas(double seuil);
// The threshold of a site: REPA_LIMIF when the first pupil of its tablet
// file is in a maternel or primaire class, else REPA_LIMIT (also without pupil).
double SeuilParamsRepas(const TEleve *premier);
double SeuilParamsRepasSite(TEcole *ecole, const QString &site);

// ---- reading what the devices send back
struct TErreurLigneAppareil
{
    QString fichier; // the file's name, not its path
    int ligne = 0;   // 1-based; 0 for the file as a whole
    QString message; // French, names the file and the line
};

struct TLignePresenceTablette
{
    int ligne = 0;
    int code = 0; // 0 presence, 20 late, 50 absence, -1 ignored, others listed
    TDateTime date;
    QString identifiant;
    int periode = 0; // 0 midday, 1 to 10 a course period (others only in horsPlage)
};

struct TLigneRepasTablette
{
    int ligne = 0;
    int typeRepas = 0; // -1: ignored line
    TDateTime date;
    QString personne;       // matricule, else card code, else staff matricule
    QList<int> supplements; // the non-empty ones among fields 5 to 14, in order
};

struct TLigneScanGarderie
{
    int ligne = 0;
    int code = 0; // always 80 in a valid file
    TDateTime date;
    QString identifiant; // matricule, else card code
    TDateTime heure;     // time of day only
};

struct TLigneRepasScanner
{
    int ligne = 0;
    int eleveId = 0;
    TDateTime date;
    int typeRepas = 0;
    int restaurantId = 0;
};

struct TLignePresenceTelephone
{
    int ligne = 0;
    int code = 0; // a code that is not a number counts as 0
    TDateTime date;
    QString identifiant;
    TDateTime heure; // hh:nn or hh:nn:ss
};

template <typename T> struct TLectureAppareil
{
    QList<T> lignes;
    QList<TErreurLigneAppareil> erreurs;
    QList<int> ignorees; // phone lines without exactly four fields, left out as the app expects
    // Lines read whole whose value lies outside the format's range (a tablet
    // period beyond 0 to 10); each is also an error of its line, so a caller
    // may refuse that line alone rather than its file.
    QList<T> horsPlage;
    bool vide = false; // nothing but blanks: skipped, not an error
    bool Valide() const { return erreurs.isEmpty(); }
};

// Each reader: a real byte-order mark dropped (nothing else), each line
// checked alone; a line that cannot be read gives an error and no row.
// An undecodable byte, a bad date, time or number, or a short line is an error.
TLectureAppareil<TLignePresenceTablette> LitPresencesTablette(const QByteArray &octets,
                                                              const QString &fichier);
TLectureAppareil<TLigneRepasTablette> LitRepasTablette(const QByteArray &octets, const QString &fichier);
// A code other than 80 is an error of its line (the window blocks on it).
TLectureAppareil<TLigneScanGarderie> LitScansGarderie(const QByteArray &octets, const QString &fichier);
TLectureAppareil<TLigneRepasScanner> LitRepasScanner(const QByteArray &octets, const QString &fichier);
// Fields split dropping empty ones; a line without exactly four is ignored (no error).
TLectureAppareil<TLignePresenceTelephone> LitPresencesTelephone(const QByteArray &octets,
                                                                const QString &fichier);
// The whole file read then LitXxx; an unreadable file gives one error of line 0.
TLectureAppareil<TLignePresenceTablette> LitFichierPresencesTablette(const QString &chemin);
TLectureAppareil<TLigneRepasTablette> LitFichierRepasTablette(const QString &chemin);
TLectureAppareil<TLigneScanGarderie> LitFichierScansGarderie(const QString &chemin);
TLectureAppareil<TLigneRepasScanner> LitFichierRepasScanner(const QString &chemin);
TLectureAppareil<TLignePresenceTelephone> LitFichierPresencesTelephone(const QString &chemin);

// Which reader a fetched name goes to.
enum class TGenreFichierAppareil { Inconnu, PresencesTablette, RepasTablette, ScansGarderie, RepasScanner };
// In the tablet window's folders: "Presences" (case-sensitive) or "Repas".
TGenreFichierAppareil GenreFichierTablette(const QString &nom);
// In the scanner folders: "Presences" or "ListGarderie" is childcare; "Repas" otherwise a meal log.
TGenreFichierAppareil GenreFichierScanner(const QString &nom);

// ---- name listings and local names
// The lines of a listing as written from TClientFtpScans::Liste.
QByteArray OctetsListeNoms(const QStringList &noms);
QStringList LitListeNoms(const QByteArray &octets);
// The names to fetch in listing order; `sauteChiffres` skips those starting with a digit.
QStringList NomsAFetcher(const QStringList &noms, bool sauteChiffres);
// A remote name with every ":" removed.
QString NomLocalFichierDistant(const QString &nomDistant);
// "name dd-mm-yyyy hh.nn.ss.ext" for a validated file.
QString NomFichierValide(const QString &nom, TDateTime quand);
// "ListPresences-yyyymmdd-hhnnss.txt" for the phone's copied list.
QString NomCopieListPresences(TDateTime quand);
// "PhotoScanner" + "yyyy-mm-dd hh-nn-ss" for a processed photo batch.
QString NomDossierPhotosTraitees(TDateTime quand);
// The file moved into `dossierQuarantaine` (created owner-only) under a
// unique name; false with the French reason.
bool MetFichierEnQuarantaine(const QString &fichier, const QString &dossierQuarantaine, QString &erreur,
                             QString *nouveauChemin = nullptr);

// ---- the photo date, per device family and site
enum class TFamilleAppareil { Tablettes = 1, Garderie = 2, Telephone = 3 };
// Up to when the devices of that family and site hold the photos; a pair
// never sent starts from TABL_PHOTO.
TDateTime DatePhotosAppareils(TFamilleAppareil famille, const QString &site);
// The server's time, taken before a send: the date the send moves to.
TDateTime DebutEnvoiPhotosAppareils();
// After a confirmed upload only: the pair's date becomes `debut`. Never moves back.
void ConfirmeEnvoiPhotosAppareils(TFamilleAppareil famille, const QString &site, TDateTime debut);
