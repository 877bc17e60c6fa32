/*
 * Synchronises the attendance phones with the school data, by cable or through the FTP server:
 * pupil lists and changed photos go out, attendance lists and new photos come back. Received lists
 * wait in the Absences folder until TIntegrationTelephone turns their lines into absences, late
 * arrivals and departures, one transaction per list. A list is archived when every line was
 * applied, quarantined when it cannot be read whole, and otherwise left waiting. Both sends note
 * the start time before selecting photos and store it only once all of them have gone, so an
 * interrupted send is repeated. TDossiersScanner gives the working folders, and most entry points
 * create them first.
 */
#include "kiosks/devicesync/SynchroScanner.h"

#include "absences/Class_Absences.h"
#include "absences/Class_EntreeSortie.h"
#include "absences/ClientFtpScans.h"
#include "absences/EchangeScans.h"
#include "absences/IntegrationScans.h"
#include "absences/TerminalScanner.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "students/PhotosEleves.h"
#include "students/TelephoneScanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>

namespace {

const QString kSynScanMessageSansPhone =
    QStringLiteral("Veuillez vérifier si votre scanner est allumé et connecté à votre ordinateur.");

// Reports the step, then lets the caller handle its pending messages so the window can show it.
// Either callback may be empty.
void SynScanEtape(const TSuiviScan &suivi, int etape, int total, const QString &action,
                  const QString &detail = QString())
{
    if (suivi.progression)
        suivi.progression(etape, total, action, detail);
    if (suivi.traiteMessages)
        suivi.traiteMessages();
}

// Joined by hand with a slash, because these are paths on the phone and not on this computer.
QString SynScanSurTelephone(const QString &dossier, const QString &nom)
{
    return dossier + QLatin1Char('/') + nom;
}

// A name free in `dossier`: the same, else the same dated.
QString SynScanCible(const QString &dossier, const QString &nom)
{
    QString cible = QDir(dossier).filePath(nom);
    // The dated name is not tested again. If it is taken too, QFile::rename refuses to overwrite
    // and the caller sees the move fail.
    if (QFileInfo::exists(cible))
        cible = QDir(dossier).filePath(NomFichierValide(nom, Clock::Now()));
    return cible;
}

// Creates the folder only after a first attempt to enter it fails. On success the session stays
// inside it, so a following call works relative to that folder.
bool SynScanEntre(TClientFtpScans &ftp, const QString &dossier)
{
    return ftp.ChangeDossier(dossier) || (ftp.CreeDossier(dossier) && ftp.ChangeDossier(dossier));
}

// The photo as the devices take it, one file a pupil named by its identifier.
bool SynScanPrepare(TEleve *eleve, const QString &dossier, QString &fichier)
{
    // The pupil's identifier becomes a file name here and on the device, so a name that
    // NomDistantSur refuses is turned down before anything is written.
    const QString nom = eleve->GetMatricule() + QStringLiteral(".jpg");
    if (!NomDistantSur(nom))
        return false;
    QImage photo;
    if (!eleve->GetPhoto(photo))
        return false;
    fichier = QDir(dossier).filePath(nom);
    QString erreur;
    // The detailed error is dropped; callers only learn that the photo is not ready. The path they
    // passed in is meaningful only when the result is true.
    return EcritFichierAppareil(fichier, EncodePhotoJpeg(photo), erreur);
}

// Every changed photo into "0000/Images", the pupils of every site.
bool SynScanPhotosDossierUnique(TEcole *ecole, TClientFtpScans &ftp, TDateTime depuis,
                                const QString &dossierEnvoi, QString &raison)
{
    QList<TEleve *> eleves;
    // With no changed photo the answer is true without connecting, and the caller then moves the
    // photo date forward as after a full send.
    ecole->GetElevesPhotoModifiee(eleves, depuis);
    if (eleves.isEmpty())
        return true;
    // The order matters: the second folder is entered from inside the first. The error is read
    // before Quitte, while it is still that of the failed step.
    if (!ftp.Connecte() || !SynScanEntre(ftp, kAppareilsDossierUnique) ||
        !SynScanEntre(ftp, kAppareilsDossierImages)) {
        raison = ftp.DerniereErreur();
        ftp.Quitte();
        return false;
    }
    // One failure is enough to make the result false, but the remaining photos are still sent.
    // Only the first reason is kept.
    bool toutes = true;
    for (TEleve *e : eleves) {
        QString fichier;
        if (!SynScanPrepare(e, dossierEnvoi, fichier)) {
            toutes = false;
            if (raison.isEmpty())
                raison = QStringLiteral("la photo de ") + e->GetNomPrenom() +
                         QStringLiteral(" n'a pas pu être préparée");
            continue;
        }
        if (!ftp.Envoie(fichier, QFileInfo(fichier).fileName())) {
            toutes = false;
            if (raison.isEmpty())
                raison = ftp.DerniereErreur();
        }
        // Removed whether or not it was sent, as the next send prepares the photo again from the
        // pupil's record.
        QFile::remove(fichier);
    }
    ftp.Quitte();
    return toutes;
}

} // namespace

QString TDossiersScanner::Absences() const
{
    return QDir(racine).filePath(QStringLiteral("Traitement/Absences"));
}

QString TDossiersScanner::Photos() const
{
    return QDir(racine).filePath(QStringLiteral("Traitement/PhotoScanner"));
}

QString TDossiersScanner::Traites() const
{
    return QDir(racine).filePath(QStringLiteral("FichiersTraités"));
}

QString TDossiersScanner::Quarantaine() const
{
    return QDir(racine).filePath(QStringLiteral("Quarantaine"));
}

QString TDossiersScanner::Envoi() const
{
    return QDir(racine).filePath(QStringLiteral("Envoi"));
}

// Can be called before every exchange, since existing folders are accepted and get their rights
// set again. Stops at the first folder that fails, with its path in the error.
bool TDossiersScanner::Cree(QString &erreur) const
{
    for (const QString &d : {racine, Absences(), Photos(), Traites(), Quarantaine(), Envoi()}) {
        if (!QDir().mkpath(d)) {
            erreur = QStringLiteral("Le dossier ") + QDir::toNativeSeparators(d) +
                     QStringLiteral(" n'a pas pu être créé.");
            return false;
        }
        // Lists and photos of pupils: the owner only.
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return true;
}

TDossiersScanner DossiersScannerTelephone()
{
    return TDossiersScanner{QDir(GetScannersFolder()).filePath(QStringLiteral("Telephone"))};
}

// Also serves as the list of accepted codes: TraiteLigne refuses a code whose label is empty. 611
// gives a label, 612 does not, so a new code needs both a label here and a branch there.
QString LibelleCodeScanTelephone(int code)
{
    if (code == 0)
        return QStringLiteral("Présence Midi");
    if (code >= 1 && code <= 11)
        return QStringLiteral("Présence");
    if (code == 20)
        return QStringLiteral("Retard injustifié");
    if (code == 21)
        return QStringLiteral("Retard justifié");
    if (code == 50)
        return QStringLiteral("Absences injustifiée");
    if (code == 60 || (code >= 601 && code <= 611))
        return QStringLiteral("Licenciement");
    return QString();
}

TIntegrationTelephone::TIntegrationTelephone(TEcole *ecole, const QString &codeUser)
    : m_ecole(ecole), m_integration(std::make_unique<TIntegrationScans>(ecole, codeUser))
{
}

TIntegrationTelephone::~TIntegrationTelephone() = default;

// Fills the result even for a refused line, so the list can show what was read, and lets only
// lines without error reach the absences. It opens no transaction itself: TraiteFichier calls it
// inside one.
TResultatScanTelephone TIntegrationTelephone::TraiteLigne(const TLignePresenceTelephone &ligne)
{
    TResultatScanTelephone r;
    r.ligne = ligne.ligne;
    r.date = ligne.date;
    r.code = ligne.code;
    r.matricule = ligne.identifiant;
    r.heure = FormatTimeShort(ligne.heure);
    const int code = ligne.code;
    const TDateTime date = DateOnly(ligne.date);
    const TDateTime heure = ligne.heure;
    const int jour = IsoDayOfWeek(date);
    // Saturday and Sunday are refused even when they fall inside the school year.
    const bool dateValide = IsDateInSchoolYear(m_ecole->AnneeScolaire, date) && jour != 6 && jour != 7;
    // The error holds one message and later tests replace earlier ones: a line with a bad date, an
    // unknown pupil and an unknown code shows only the last.
    if (!dateValide)
        r.erreur = QStringLiteral("Date incorecte");
    TEleve *eleve = m_ecole->GetEleveByMatricule(ligne.identifiant);
    if (eleve) {
        r.nom = eleve->GetNomPrenom();
        // A pupil may have no class; the class and site then stay empty, which is not an error.
        if (eleve->Classe) {
            r.classe = eleve->Classe->GetLibelle();
            r.implantation = eleve->Classe->CodeImplantation;
        }
    } else {
        r.erreur = QStringLiteral("Eleve inconnu");
    }
    r.type = LibelleCodeScanTelephone(code);
    if (r.type.isEmpty()) {
        r.erreur = QStringLiteral("Code de présence incorrect");
        // The bare number is shown in place of a label, so the user can see which code was read.
        r.type = QString::number(code);
    }
    // A refused row writes nothing: its list stays to be processed again.
    const bool applique = eleve && r.erreur.isEmpty();
    TPeriodeCours &periodes = m_integration->PeriodesCours();
    const int totPeriodes = GlobalParams.TOTPERIODE;
    // Period 0 means that the time falls in no period. Being in a period is not enough either: one
    // beyond the configured number of periods in the day is refused as well.
    const int p = periodes.GetPeriodeCourante(heure);
    const bool pValide = p != 0 && p <= totPeriodes;
    const QString horsJournee = QStringLiteral("L'heure se situe en dehors de la journée");

    if (code >= 1 && code <= 11) {
        // For these codes the code is itself the period, so it replaces the scan time in the
        // result: code 3 shows "3". With 8 periods configured, code 9 is an error whatever the
        // scan time.
        r.heure = QString::number(code);
        if (code > totPeriodes)
            r.erreur = QStringLiteral("La période se situe en dehors de la journée");
        else if (applique) {
            TAbsences *absences = eleve->GetAbsences();
            const TJourAbsence *day = absences->GetDay(date);
            const THeureAbsence *h = day ? day->GetItem(code) : nullptr;
            // A period already present with a justification, or without school, needs no writing.
            // Such a line ends without error, so it does not keep its list from being archived.
            const bool dejaJustifiee = h && h->Type == kPresent && h->Justificatif;
            if (!dejaJustifiee && !absences->IsNoSchoolDay(0, code, date)) {
                // Checked before recording because a presence needs a default justification; the
                // line becomes an anomaly and its list stays waiting until one is defined.
                if (!m_ecole->GetModeleJustificatifs()->GetDefault())
                    r.erreur =
                        QStringLiteral("Aucun justificatif de présence n'a été défini dans le système");
                else
                    m_integration->AddPresencePeriode(code, eleve, date);
            }
        }
    } else if (code == 20 || code == 21) {
        // Codes 20 and 21 differ only in the flag passed to AddRetard. A justified late arrival
        // without a default justification comes back as a return value and makes the line an
        // anomaly.
        if (!pValide)
            r.erreur = horsJournee;
        else if (applique &&
                 m_integration->AddRetard(eleve, code == 21, heure, date) == kRetardSansJustificatif)
            r.erreur = QStringLiteral("Pas de justificatif par défaut défini pour un retard justifié");
    } else if (code == 50) {
        if (!pValide)
            r.erreur = horsJournee;
        else {
            // The period found is shown instead of the time, also for a line refused for another
            // reason.
            r.heure = QString::number(p);
            if (applique) {
                // The setting chooses the extent: the half day around the scan time, or its period
                // alone.
                if (GlobalParams.SCANALLPER)
                    m_integration->AddAbsenceDemiJour(eleve, date, heure);
                else
                    m_integration->AddAbsencePeriode(eleve, date, heure);
            }
        }
    } else if (code == 60) {
        // No period test here: the departure is taken at the scanned time as it is. The exit time
        // is noted first, then the departure itself.
        if (applique) {
            m_integration->EntreeSortie().SetHeureSortie(eleve->ELEVE_ID, date, heure);
            m_integration->AddSortie(eleve, heure, date);
        }
    } else if (code >= 601 && code <= 611) {
        // The last two digits give the period: 605 gives 5, and the time used is the start of
        // period 5, not the time of the scan.
        const int n = code - 600;
        // The pupil leaves when the next period starts.
        const TDateTime sortie = periodes.GetHeureDebut(n);
        r.heure = FormatTimeShort(sortie);
        if (applique) {
            m_integration->EntreeSortie().SetHeureSortie(eleve->ELEVE_ID, date, sortie);
            m_integration->AddSortiePeriode(n, eleve, sortie, date);
        }
    } else if (code == 0 && applique) {
        // The midday code depends only on the date, so the scan time is not checked.
        m_integration->AjouteAbsenceMidi(eleve, date);
    }
    // The state follows from the error text alone, so a branch that refuses a line must set that
    // text, or the line counts as done and its list may be archived.
    r.etat = r.erreur.isEmpty() ? kScanTelephoneTraite : kScanTelephoneAnomalie;
    return r;
}

// Has three outcomes: an unreadable list goes to quarantine, a database error leaves the list
// waiting with no rows reported, and a commit is followed by archiving if no line is an anomaly.
TTraitementListeScan TIntegrationTelephone::TraiteFichier(const QString &chemin,
                                                          const TDossiersScanner &dossiers)
{
    TTraitementListeScan t;
    t.fichier = QFileInfo(chemin).fileName();
    const TLectureAppareil<TLignePresenceTelephone> lecture = LitFichierPresencesTelephone(chemin);
    if (!lecture.Valide()) {
        // Nothing of a list that cannot be read whole is recorded.
        t.erreurs = lecture.erreurs;
        QString erreur;
        // If the move fails, its reason is added to the reading errors and the list stays in the
        // waiting folder.
        t.quarantaine = MetFichierEnQuarantaine(chemin, dossiers.Quarantaine(), erreur);
        if (!t.quarantaine)
            t.erreurs.append({t.fichier, 0, erreur});
        return t;
    }
    // Registers already in memory are dropped before the transaction, so the lines are not judged
    // on what was held from earlier work.
    m_ecole->ReleaseAbsencesEleves();
    try {
        // Left without Commit when an exception is thrown. A line refused by TraiteLigne does not
        // throw, so the good lines of a list with anomalies are still committed.
        TSaveTransaction transaction;
        for (const TLignePresenceTelephone &l : lecture.lignes) {
            TResultatScanTelephone r = TraiteLigne(l);
            r.fichier = t.fichier;
            t.lignes.append(r);
        }
        transaction.Commit();
    } catch (const Exception &e) {
        // The rows gathered so far describe writes that did not last, so they must not be shown as
        // processed.
        t.lignes.clear();
        t.erreurBase = e.Message();
        // The registers held may carry what was rolled back.
        m_ecole->ReleaseAbsencesEleves();
        return t;
    }
    bool toutes = true;
    for (const TResultatScanTelephone &r : t.lignes)
        toutes = toutes && r.etat == kScanTelephoneTraite;
    // One anomaly keeps the whole list waiting, and all its lines are then taken again at the next
    // run. A readable list with no lines counts as complete and is archived.
    if (toutes)
        t.archive = QFile::rename(chemin, SynScanCible(dossiers.Traites(), t.fichier));
    return t;
}

// Each list has its own transaction and result, so a list that fails does not hold back the next
// ones.
QList<TTraitementListeScan>
TIntegrationTelephone::TraiteDossier(const TDossiersScanner &dossiers,
                                     const std::function<void(const QString &)> &etape)
{
    QList<TTraitementListeScan> resultats;
    // Taken in full before the loop, because processing moves files out of this folder.
    const QFileInfoList fichiers =
        QDir(dossiers.Absences()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &f : fichiers) {
        if (etape)
            etape(f.fileName());
        resultats.append(TraiteFichier(f.absoluteFilePath(), dossiers));
    }
    return resultats;
}

// The photo date on the phone is written last. Any return before that leaves the old date in
// place, and the next send then picks the same photos again.
bool EnvoieScannerCable(TEcole *ecole, TTelephoneScanner &telephone, const TDossiersScanner &dossiers,
                        const TSuiviScan &suivi, QString &erreur)
{
    constexpr int kEtapes = 6;
    if (!dossiers.Cree(erreur))
        return false;
    SynScanEtape(suivi, 0, kEtapes, QStringLiteral("Vérification de la connexion"));
    if (!telephone.Disponible() || !telephone.EstConnecte()) {
        // The message is both shown and returned, so a caller that displays the error would show
        // it twice.
        ShowWarning(kSynScanMessageSansPhone);
        erreur = kSynScanMessageSansPhone;
        return false;
    }
    SynScanEtape(suivi, 1, kEtapes, QStringLiteral("Création de la liste d'élève"));
    const QString eleves = QDir(dossiers.Envoi()).filePath(kAppareilsElevesTxt);
    // The empty site asks for one list without choosing a site, unlike the Wi-Fi send, which may
    // write one per site.
    if (!EcritFichierAppareil(eleves, OctetsAppareil(LignesElevesScanApp(ecole, QString())), erreur))
        return false;
    SynScanEtape(suivi, 2, kEtapes, QStringLiteral("Transfert des données vers scanner"));
    const QString elevesTelephone = SynScanSurTelephone(kDossierTelephoneScan, kAppareilsElevesTxt);
    // The old list goes first because the copy is checked only by the file's presence afterwards;
    // with the old one still there, a failed copy would look like a success.
    if (telephone.FichierExiste(elevesTelephone))
        telephone.Supprime(elevesTelephone);
    telephone.CopieVersTelephone(eleves, kDossierTelephoneScan);
    if (!telephone.FichierExiste(elevesTelephone)) {
        erreur = QStringLiteral("La liste des élèves n'a pas pu être copiée sur le scanner.");
        return false;
    }

    SynScanEtape(suivi, 3, kEtapes, QStringLiteral("Recherche des photos modifiées"));
    // Taken before the photos are read: a photo changed during the send goes next time.
    const TDateTime debut = DebutEnvoiPhotosAppareils();
    const QString dossierParams = QLatin1String(kDossierParamsTelephone);
    const QString params = QDir(dossiers.Envoi()).filePath(kAppareilsParamsScanIni);
    // Without this, a phone that has no settings file would be given the date left here by an
    // earlier send, and would miss older photos.
    QFile::remove(params);
    const QString paramsTelephone = SynScanSurTelephone(dossierParams, kAppareilsParamsScanIni);
    // Falls back to Params.ini when the phone does not have the usual file. The date is written
    // back under the usual name in both cases.
    telephone.CopieVersPC(telephone.FichierExiste(paramsTelephone)
                              ? paramsTelephone
                              : SynScanSurTelephone(dossierParams, QStringLiteral("Params.ini")),
                          params);
    // A phone without its date gets every photo.
    const TDateTime depuis = LitDatePhotos(params);
    QList<TEleve *> modifies;
    ecole->GetElevesPhotoModifiee(modifies, depuis);

    bool toutes = true;
    const QString dossierImages = QLatin1String(kDossierImagesTelephone);
    for (qsizetype i = 0; i < modifies.size(); ++i) {
        TEleve *e = modifies[i];
        SynScanEtape(suivi, 4, kEtapes, QStringLiteral("Transfert des photos vers scanner"),
                     e->GetNomPrenom());
        QString fichier;
        // A photo that cannot be prepared does not stop the others, but it keeps the date from
        // moving forward.
        if (!SynScanPrepare(e, dossiers.Envoi(), fichier)) {
            toutes = false;
            continue;
        }
        const QString surTelephone = SynScanSurTelephone(dossierImages, QFileInfo(fichier).fileName());
        // Same reason as for the list: after this, finding the file proves that the new copy
        // arrived.
        telephone.Supprime(surTelephone);
        telephone.CopieVersTelephone(fichier, dossierImages);
        toutes = telephone.FichierExiste(surTelephone) && toutes;
        QFile::remove(fichier);
    }
    SynScanEtape(suivi, 5, kEtapes, QStringLiteral("Mise à jour de la date des photos"));
    if (!toutes) {
        // The phone keeps its date: the missing photos go with the next send.
        erreur = QStringLiteral("Certaines photos n'ont pas pu être copiées sur le scanner.");
        return false;
    }
    // Stores the time noted before the photos were selected, not the present time, which would
    // skip a photo changed during the copy.
    if (!EcritDatePhotos(params, debut)) {
        erreur = QStringLiteral("Le fichier ParamsScan.ini n'a pas pu être écrit.");
        return false;
    }
    // Deleted before the copy for the same check by presence. If the copy then fails, the phone is
    // left without this file.
    telephone.Supprime(paramsTelephone);
    telephone.CopieVersTelephone(params, dossierParams);
    if (!telephone.FichierExiste(paramsTelephone)) {
        erreur = QStringLiteral("Le fichier ParamsScan.ini n'a pas pu être copié sur le scanner.");
        return false;
    }
    return true;
}

// Returns 0 when done, 1 when the folders could not be made, with the message already shown, and 2
// when the phone is not available, with no message. Finding no list on the phone is also 0.
int RecoitScannerCable(TTelephoneScanner &telephone, TGenreSynchroScanner genre,
                       const TDossiersScanner &dossiers)
{
    QString erreur;
    if (!dossiers.Cree(erreur)) {
        ShowError(erreur);
        return 1;
    }
    if (!telephone.Disponible() || !telephone.EstConnecte())
        return 2;
    if (genre == TGenreSynchroScanner::Photos) {
        telephone.CopieNouvellesImages(dossiers.Photos());
        return 0;
    }
    const QString surTelephone = SynScanSurTelephone(kDossierTelephoneScan, kAppareilsListPresences);
    if (!telephone.FichierExiste(surTelephone))
        return 0;
    // The name is built from the current time, so a new list does not take the place of one still
    // waiting to be processed.
    const QString local = QDir(dossiers.Absences()).filePath(NomCopieListPresences(Clock::Now()));
    telephone.CopieVersPC(surTelephone, local);
    // The phone's list goes only once its copy is here.
    if (QFileInfo(local).isFile())
        telephone.Supprime(surTelephone);
    return 0;
}

// The result is never empty: the single shared folder is used for a school with one site, when the
// setting asks for it, and when no pupil has a site code.
QStringList DossiersWifiScanner(TEcole *ecole)
{
    if (!ecole->IsMultiImplantation() || GlobalParams.SCAN_0000)
        return {kAppareilsDossierUnique};
    QStringList sites;
    ecole->GetListeImplantationsEleves(sites);
    // Pupils without a site would give an empty folder name, so that entry is dropped.
    sites.removeAll(QString());
    sites.removeDuplicates();
    if (sites.isEmpty())
        return {kAppareilsDossierUnique};
    return sites;
}

// Returns the first setting that is missing, in the order address, account, password, and an empty
// text when all three are filled in. Spaces alone count as missing.
QString ReglageFtpScannerManquant(const TConfigFtpScans &config)
{
    if (config.hote.trimmed().isEmpty())
        return QStringLiteral("L'adresse du serveur FTP n'est pas configurée.");
    if (config.utilisateur.trimmed().isEmpty())
        return QStringLiteral("Le compte utilisateur du serveur FTP n'est pas configuré.");
    if (config.motDePasse.trimmed().isEmpty())
        return QStringLiteral("Le mot de passe du serveur FTP n'est pas configuré.");
    return QString();
}

// Sends all the lists before any photo, so a long or failing photo transfer does not hold back the
// lists. A failure in one folder lets the others go on, with the first reason returned.
bool EnvoieScannerWifi(TEcole *ecole, TClientFtpScans &ftp, const TDossiersScanner &dossiers,
                       const TSuiviScan &suivi, QString &erreur)
{
    if (!dossiers.Cree(erreur))
        return false;
    const QStringList dossiersDistants = DossiersWifiScanner(ecole);
    // Two steps for each folder plus two: three folders give a total of 8, and the steps reported
    // run from 0 to 6.
    const int etapes = int(dossiersDistants.size()) * 2 + 2;
    int etape = 0;
    SynScanEtape(suivi, etape++, etapes, QStringLiteral("Vérification de la connexion"));
    if (!ftp.Connecte()) {
        erreur = QStringLiteral("Connexion au serveur échouée : ") + ftp.DerniereErreur();
        return false;
    }
    // This connection only tested the server, so that a wrong setting is reported once and not
    // again for each folder.
    ftp.Quitte();
    const auto echec = [&erreur](const QString &texte) {
        if (erreur.isEmpty())
            erreur = texte;
    };
    bool ok = true;
    for (const QString &dossier : dossiersDistants) {
        SynScanEtape(suivi, etape++, etapes, QStringLiteral("Transfert de l'implantation ") + dossier);
        // The shared folder is not a site, so its name is turned into the empty site, as in the
        // cable send.
        const QString site = dossier == kAppareilsDossierUnique ? QString() : dossier;
        const QString eleves = QDir(dossiers.Envoi()).filePath(kAppareilsElevesTxt);
        QString raison;
        // Skips only this folder's list; its photos are still tried in the second loop.
        if (!EcritFichierAppareil(eleves, OctetsAppareil(LignesElevesScanApp(ecole, site)), raison)) {
            echec(raison);
            ok = false;
            continue;
        }
        if (!UploadStudentList(ftp, dossier, eleves)) {
            echec(QStringLiteral("La liste des élèves de ") + dossier +
                  QStringLiteral(" n'a pas été envoyée : ") + ftp.DerniereErreur());
            ok = false;
        }
        QFile::remove(eleves);
    }
    for (const QString &dossier : dossiersDistants) {
        SynScanEtape(suivi, etape++, etapes, QStringLiteral("Transfert des photos implantation ") + dossier);
        // Each folder has its own date, so a failure in one does not cause the photos of the
        // others to be sent again.
        const TDateTime depuis = DatePhotosAppareils(TFamilleAppareil::Telephone, dossier);
        const TDateTime debut = DebutEnvoiPhotosAppareils();
        QString raison;
        // The shared folder mixes the pupils of all sites, so it has its own function, while
        // SendPhotos is given a single site.
        const bool photos = dossier == kAppareilsDossierUnique
                                ? SynScanPhotosDossierUnique(ecole, ftp, depuis, dossiers.Envoi(), raison)
                                : SendPhotos(ecole, ftp, dossier, depuis, dossiers.Envoi(), suivi, &raison);
        if (photos) {
            ConfirmeEnvoiPhotosAppareils(TFamilleAppareil::Telephone, dossier, debut);
        } else {
            echec(QStringLiteral("Les photos de ") + dossier +
                  QStringLiteral(" n'ont pas toutes été envoyées : ") + raison);
            ok = false;
        }
    }
    ftp.Quitte();
    return ok;
}

// Returns the number of files received, or -1 with the error when the folders or a connection
// fail. Files fetched before such a failure stay in the local folder, though the count is lost.
int RecoitScannerWifi(TEcole *ecole, TClientFtpScans &ftp, TGenreSynchroScanner genre,
                      const TDossiersScanner &dossiers, QString &erreur)
{
    if (!dossiers.Cree(erreur))
        return -1;
    const bool photos = genre == TGenreSynchroScanner::Photos;
    const QString local = photos ? dossiers.Photos() : dossiers.Absences();
    const QString distant = photos ? kAppareilsDossierNewImages : kAppareilsUploadPresencesScanner;
    const QString listing = QDir(dossiers.Envoi()).filePath(kAppareilsListeFichiers);
    int recus = 0;
    for (const QString &dossier : DossiersWifiScanner(ecole)) {
        // Reconnecting brings the session back to its starting folder; otherwise the next folder
        // would be looked for inside the one just read.
        ftp.Quitte();
        if (!ftp.Connecte()) {
            erreur = QStringLiteral("Connexion au serveur échouée : ") + ftp.DerniereErreur();
            return -1;
        }
        QStringList noms;
        // A folder that is missing or cannot be listed is passed over and is not an error.
        if (!ftp.ChangeDossier(dossier) || !ftp.ChangeDossier(distant) || !ftp.Liste(noms))
            continue;
        QString raison;
        EcritFichierAppareil(listing, OctetsListeNoms(noms), raison);
        QFile lu(listing);
        // The names go through the listing file and its reader before being filtered. If that file
        // cannot be opened, the names from the server are used directly.
        const QStringList listes = lu.open(QIODevice::ReadOnly) ? LitListeNoms(lu.readAll()) : noms;
        lu.close();
        QFile::remove(listing);
        for (const QString &nom : NomsAFetcher(listes, false)) {
            const QString fichier = NomLocalScan(local, nom);
            // No local name could be given, so the file is neither downloaded nor deleted and
            // stays on the server.
            if (fichier.isEmpty())
                continue;
            // Deleted on the server only once the whole file is here.
            if (ftp.Telecharge(nom, fichier) && QFileInfo(fichier).isFile()) {
                ftp.Supprime(nom);
                ++recus;
            } else {
                // Removes a partial download, which would otherwise be taken for a waiting list or
                // photo. The server's copy remains for the next attempt.
                QFile::remove(fichier);
            }
        }
    }
    ftp.Quitte();
    return recus;
}

// An empty text means there is nothing to import, whether the folder is missing or holds no file.
// Otherwise the path ends with a slash, ready for a file name to be added.
QString DossierPhotosTelephone(const TDossiersScanner &dossiers)
{
    const QDir dossier(dossiers.Photos());
    if (!dossier.exists() || dossier.entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty())
        return QString();
    return dossier.absolutePath() + QLatin1Char('/');
}

bool ArchivePhotosTelephone(const TDossiersScanner &dossiers, TDateTime quand)
{
    const QDir source(dossiers.Photos());
    const QString cible = QDir(dossiers.Traites()).filePath(NomDossierPhotosTraitees(quand));
    // The date in the folder's name keeps batches apart. If the folder cannot be made, no photo
    // has been moved yet.
    if (!QDir().mkpath(cible))
        return false;
    bool ok = true;
    for (const QString &nom : source.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString vers = QDir(cible).filePath(nom);
        // QFile::rename does not overwrite, so an older photo of the same name is removed first.
        QFile::remove(vers);
        // The move stands before the "&& ok" so that it is still made after an earlier failure;
        // the other way round, one failed photo would leave all the following ones behind.
        ok = QFile::rename(source.filePath(nom), vers) && ok;
    }
    return ok;
}
