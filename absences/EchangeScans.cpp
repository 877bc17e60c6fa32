/*
 * Builds the pupil and staff list the scanners read, carries it to a phone by cable or to an FTP
 * server, and brings the scan files back to the caller's reader. Outgoing data goes from
 * LignesElevesTxt through EcritElevesTxt to one of the senders; incoming files get a local name
 * from NomLocalScan, may be cleaned, then reach the TChargeScans callback, whose append flag is
 * false until a first file has been read. Cable, drop-box and shared-folder downloads leave their
 * source in place; ValideScans cleans it up later, after the integration succeeded. The site
 * exchange differs: it deletes each fetched file at once and leaves the local copies in
 * "Traitement" for ProcessTraitementFolder.
 */
#include "absences/EchangeScans.h"

#include "absences/ClientFtpScans.h"
#include "absences/HandheldScanner.h"
#include "absences/RepasScans.h"
#include "absences/ScanFichier.h"
#include "absences/TerminalScanner.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Sorties.h"
#include "students/TelephoneScanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSaveFile>

namespace {

// Steps are given on one scale of 10 that the functions here share, so a sender calling another
// keeps a single progress bar. Without a callback the answer is true, meaning carry on.
bool EtapeEchange(const TSuiviScan &suivi, int step, const QString &caption, const QString &detail = {})
{
    if (suivi.progression)
        return suivi.progression(step, 10, caption, detail);
    return true;
}

// Each field is closed by ";", the last one included: {"12", "A;B"} gives "12;A B;". An empty
// value still writes its separator, which keeps the later fields in place.
QString LigneChampsEchange(const QStringList &champs)
{
    QString ligne;
    for (const QString &c : champs)
        ligne += ChampElevesTxt(c) + QLatin1Char(';');
    return ligne;
}

// Types 0 and 1 are written as "1" and "2"; from 2 on the field holds the text of the pupil's exit
// labels instead of a number.
QString SortieEleveTxt(TEleve &e)
{
    const int type = e.GetTypeSortieAuto();
    if (type < 2)
        return QString::number(type + 1);
    return e.GetSorties()->GetLibellesSortie();
}

// This numbering is not the one of SortieEleveTxt: type 0 gives "2" here but "1" there, and type 1
// gives "1" here but "2" there. A type outside 0 to 2 gives the empty text, on which the caller
// leaves the field out.
QString CodeSortieEleveTxt(TEleve &e)
{
    switch (e.GetTypeSortieAuto()) {
    case 0:
        return QStringLiteral("2");
    case 1:
        return QStringLiteral("1");
    case 2:
        return QStringLiteral("3");
    }
    return {};
}

// Sorted by name, so the reading order, and with it the file that starts the review list, does not
// depend on the file system. Subfolders are not entered, and a missing folder gives an empty list.
QStringList FichiersDuDossierScans(const QString &dossier)
{
    QStringList fichiers;
    for (const QFileInfo &fi : QDir(dossier).entryInfoList(QDir::Files, QDir::Name))
        fichiers << fi.absoluteFilePath();
    return fichiers;
}

// A fetched file as the reader wants it, then read; a file without any
// scan is left out.
bool ChargeFichierScan(const QString &fichier, bool nettoie, bool append, const TChargeScans &charge)
{
    // When the cleaning fails the reader is not called, so the review list stays as it was and the
    // caller's append flag does not advance.
    if (nettoie && !NettoieFichierScan(fichier))
        return false;
    return charge(fichier, append);
}

} // namespace

// Replaces one character by one blank, so the length is kept: a value holding "\r\n" gets two
// blanks. Without it an address with a line break would split its record in two.
QString ChampElevesTxt(const QString &valeur)
{
    QString v = valeur;
    for (QChar &c : v)
        if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return v;
}

QStringList LignesElevesTxt(TEcole *ecole, const TSuiviScan &suivi)
{
    QStringList lignes;
    // The meal service may be absent: balances are then written as 0, the pupils' tariff category
    // as 1, and no pupil has a photo stamp of his own.
    TRepasScans *repas = RepasScans();
    TEleveLines avecPhoto;
    if (repas)
        repas->ElevesAvecPhoto(ecole, avecPhoto);
    // The service lists stamp and pupil pairs; turned round here, the stamp is found by pupil
    // inside the class loop without searching the list each time.
    QHash<TEleve *, QString> photos;
    for (const auto &[stamp, e] : avecPhoto)
        photos.insert(e, stamp);
    // A pupil without a listed photo gets the first day of the school year as his stamp, so the
    // field is filled for everyone.
    const QString sansPhoto = FormatTimestampCompact(DateOnly(ecole->GetDateDebutAnnee()));
    EtapeEchange(suivi, 1, QStringLiteral("Chargement des élèves"));
    for (int c = 0; c < ecole->NbClasses(); ++c) {
        TClasse *classe = ecole->GetClasse(c);
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            if (e->FlgSortie)
                continue;
            EtapeEchange(suivi, 1, QStringLiteral("Chargement des élèves"), e->GetNomPrenom());
            const tAdresseEleve a = e->GetAdresse();
            const bool majeur = e->IsMajeur();
            // The fields are known by position only: 26 here, then an optional 27th. Inserting or
            // removing one shifts all that follow, so a new field belongs at the end. For a pupil
            // of age, fields 23 and 24 carry his own first name and name instead of the
            // responsable's.
            QStringList champs{e->GetMatricule(),
                               RemoveAccents(e->GetNomMajuscule()),
                               RemoveAccents(e->PRENOM),
                               QString::number(classe->Niveau),
                               classe->GetLibelle(),
                               photos.value(e, sansPhoto),
                               e->CODE_CARTE,
                               FloatToStr(repas ? repas->SoldeRepas(e).ToDouble() : 0.0),
                               QString::number(repas ? repas->CategorieTarif(e) : 1),
                               e->HasOrganisme() ? QStringLiteral("1") : QStringLiteral("0"),
                               SortieEleveTxt(*e),
                               a.TEL_SMS,
                               e->GetTelSmsResponsable2(),
                               a.CODE_POSTAL,
                               a.LOCALITE,
                               a.ADRESSE,
                               a.NUMERO,
                               e->FlgInterne ? QStringLiteral("I") : QStringLiteral("E"),
                               a.RESPONSABLE2_CODE_POSTAL,
                               a.RESPONSABLE2_LOCALITE,
                               a.RESPONSABLE2_ADRESSE,
                               a.RESPONSABLE2_NUMERO,
                               majeur ? e->PRENOM : a.PRENOM_RESP,
                               majeur ? e->NOM : a.NOM_RESP,
                               a.RESPONSABLE2_PRENOM,
                               a.RESPONSABLE2_NOM};
            const QString code = CodeSortieEleveTxt(*e);
            // Being last, this field can be missing without moving another: the line then has 26
            // fields instead of 27.
            if (!code.isEmpty())
                champs << code;
            lignes << LigneChampsEchange(champs);
        }
    }
    EtapeEchange(suivi, 2, QStringLiteral("Chargement du personnel"));
    TPersonnels *personnels = ecole->GetPersonnels();
    TPersonnelsTypes *types = ecole->GetPersonnelsTypes();
    for (int i = 0; i < personnels->Count(); ++i) {
        TPersonnel *p = personnels->GetItem(i);
        // A blank matricule would give a record with nothing to identify its owner, since the
        // matricule is the first field.
        if (p->Archiver || p->Matricule.trimmed().isEmpty())
            continue;
        EtapeEchange(suivi, 2, QStringLiteral("Chargement du personnel"), p->Nom + QLatin1Char(' ') + p->Prenom);
        const TPersonnelType *type = types->FindById(p->TypePersonnel);
        // A staff line has ten fields, laid out like the first ten of a pupil: "Personnel" stands
        // where the level is, the type's label where the class is, and a fixed stamp where the
        // photo's is. The last is "1" when the person is invoiced or has free meals. An unknown
        // type leaves its label empty.
        lignes << LigneChampsEchange({p->Matricule, RemoveAccents(p->Nom), RemoveAccents(p->Prenom),
                                      QStringLiteral("Personnel"), type ? type->LIBELLE : QString(),
                                      QStringLiteral("20240101000000"), p->CodeCarte,
                                      FloatToStr(repas ? repas->SoldeRepasPersonnel(p).ToDouble() : 0.0),
                                      p->TypeTarif == 2 ? QStringLiteral("6") : QStringLiteral("4"),
                                      p->Facturer || p->RepasGratuit ? QStringLiteral("1") : QStringLiteral("0")});
    }
    return lignes;
}

bool EcritElevesTxt(TEcole *ecole, const QString &fichier, const TSuiviScan &suivi, QString &erreur)
{
    QStringList lignes;
    // The lines are complete before the file is opened, so an exception while reading the school
    // leaves an earlier list untouched.
    try {
        lignes = LignesElevesTxt(ecole, suivi);
    } catch (const Exception &e) {
        erreur = e.Message();
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit; a return before that
    // leaves the previous file as it was.
    QSaveFile f(fichier);
    if (!f.open(QIODevice::WriteOnly)) {
        erreur = f.errorString();
        return false;
    }
    // The phones read their files as Windows-1252, as every device does.
    for (const QString &l : lignes) {
        QByteArray octets;
        octets.reserve(l.size() + 2);
        for (const QChar c : l) {
            // One byte a character: what Windows-1252 cannot hold has a negative code and becomes
            // "?", so a rare letter does not stop the export.
            const int code = Cp1252Code(c);
            octets += code < 0 ? '?' : static_cast<char>(code);
        }
        f.write(octets + "\r\n");
    }
    // The writes above are not tested one by one because QSaveFile remembers a failed write and
    // then refuses the commit.
    if (!f.commit()) {
        erreur = f.errorString();
        return false;
    }
    return true;
}

// The phone is checked before the list is built, so an absent device costs no loading of the
// school. The result comes from looking for the file on the phone at the end, not from the copy
// call.
bool SendStudentListCable(TEcole *ecole, TTelephoneScanner &telephone, const QString &dossierLocal,
                          const TSuiviScan &suivi)
{
    if (!telephone.Disponible())
        return false;
    EtapeEchange(suivi, 0, QStringLiteral("Vérification du scanner"));
    if (!telephone.EstConnecte()) {
        ShowWarning(QStringLiteral("Veuillez vérifier si votre scanner est allumé et connecté à votre ordinateur."));
        return false;
    }
    const QString local = QDir(dossierLocal).filePath(kFichierElevesTxt);
    QString erreur;
    if (!EcritElevesTxt(ecole, local, suivi, erreur)) {
        // A list that could not be written is never sent: the phone keeps its own.
        ShowWarning(QStringLiteral("Une erreur s'est produite pendant l'ouverture du fichier csv.\r\nLe code d'erreur "
                                   "est :") +
                    erreur);
        return false;
    }
    const QString surTelephone = kDossierTelephoneScan + QLatin1Char('/') + kFichierElevesTxt;
    EtapeEchange(suivi, 3, QStringLiteral("Supression de l'ancien fichier"));
    // The old list goes first; once it is gone, finding the name again below shows that the new
    // copy arrived.
    if (telephone.FichierExiste(surTelephone))
        telephone.Supprime(surTelephone);
    EtapeEchange(suivi, 4, QStringLiteral("Copie du fichier vers le scan"));
    telephone.CopieVersTelephone(local, kDossierTelephoneScan);
    return telephone.FichierExiste(surTelephone);
}

bool DownloadPhoneCable(TTelephoneScanner &telephone, const QString &fichierLocal, const TChargeScans &charge,
                        const TSuiviScan &suivi)
{
    EtapeEchange(suivi, 5, QStringLiteral("Traitement des données du scanner"));
    if (suivi.statut)
        suivi.statut(QStringLiteral("Vérification de la présence du scanner..."));
    if (!telephone.Disponible())
        return false;
    if (!telephone.EstConnecte()) {
        ShowWarning(QStringLiteral("Veuillez vérifier si votre lecteur de code à barre est allumé et connecté à votre "
                                   "ordinateur."));
        return false;
    }
    if (suivi.statut)
        suivi.statut(QStringLiteral("Téléchargement des données..."));
    EtapeEchange(suivi, 6, QStringLiteral("Recherche des fichiers"));
    QString source;
    // The order is a preference: the loop stops at the first name found, so one file is read per
    // download even when the phone holds both.
    for (const QString &nom : {QStringLiteral("Presences.txt"), QStringLiteral("ListPresences.txt")}) {
        if (telephone.FichierExiste(kDossierTelephoneScan + QLatin1Char('/') + nom)) {
            source = kDossierTelephoneScan + QLatin1Char('/') + nom;
            break;
        }
    }
    if (source.isEmpty()) {
        ShowInfo(QStringLiteral("Aucune donnée à récupérer"));
        return false;
    }
    EtapeEchange(suivi, 7, QStringLiteral("Copie du fichier"));
    // Without this, a copy left by an earlier download would pass the existence test below and be
    // read as new data.
    QFile::remove(fichierLocal);
    telephone.CopieVersPC(source, fichierLocal);
    if (!QFile::exists(fichierLocal))
        return false;
    EtapeEchange(suivi, 8, QStringLiteral("Affichage des données"));
    // The file is cleaned before reading, and append is false: a cable download starts a new
    // review list.
    return ChargeFichierScan(fichierLocal, true, false, charge);
}

// The download leaves the phone's files alone; ValideScans calls this after a completed
// integration.
void DeletePhoneFiles(TTelephoneScanner &telephone)
{
    if (!telephone.Disponible())
        return;
    for (const QString &nom : {QStringLiteral("Presences.txt"), QStringLiteral("ListPresences.txt")})
        telephone.Supprime(kDossierTelephoneScan + QLatin1Char('/') + nom);
}

bool VerifieReglagesFtp()
{
    // The first missing setting ends the check, so the user sees one warning at a time. The server
    // is tested without its surrounding blanks, the other two as they are.
    if (GlobalParams.SCAN_FTP_A.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Aucun serveur FTP n'est défini"));
        return false;
    }
    if (GlobalParams.SCAN_FTP_U.isEmpty()) {
        ShowWarning(QStringLiteral("Aucun utilisateur FTP n'est défini"));
        return false;
    }
    if (GlobalParams.SCAN_FTP_P.isEmpty()) {
        ShowWarning(QStringLiteral("Aucun mot de passe FTP n'est défini"));
        return false;
    }
    return true;
}

bool UploadStudentList(TClientFtpScans &ftp, const QString &site, const QString &fichierLocal)
{
    if (!ftp.Connecte())
        return false;
    // The folder is entered if it exists, otherwise created and then entered. The second attempt
    // to enter is needed because creating a folder does not make it the current one.
    if (!ftp.ChangeDossier(site) && !(ftp.CreeDossier(site) && ftp.ChangeDossier(site))) {
        ftp.Quitte();
        return false;
    }
    const bool ok = ftp.Envoie(fichierLocal, kFichierElevesTxt);
    // Whoever connects closes: after a successful connection, both ways out quit the session, so
    // the next function can open its own.
    ftp.Quitte();
    return ok;
}

// Reduces the remote name to its last path part, then looks for a free name in the folder. With
// both kinds of slash cut, "../x/sc:an.txt" becomes "scan.txt". The name is tested but not
// reserved, so the file must be created before the next call or two files could get the same one.
QString NomLocalScan(const QString &dossier, const QString &nomDistant)
{
    QString nom = nomDistant;
    nom.remove(QLatin1Char(':'));
    nom = nom.mid(nom.lastIndexOf(QLatin1Char('/')) + 1);
    nom = nom.mid(nom.lastIndexOf(QLatin1Char('\\')) + 1);
    QString propre;
    for (QChar c : nom)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            propre += c;
    // Leading dots go too, so ".." is reduced to nothing and refused below, and ".scan.txt"
    // becomes "scan.txt".
    while (propre.startsWith(QLatin1Char('.')))
        propre.remove(0, 1);
    if (propre.trimmed().isEmpty())
        return {};
    const QDir d(dossier);
    const QFileInfo info(propre);
    // Base and extension are split at the last dot so that the number goes before the extension:
    // if "a.b.txt" exists the next name is "a.b (2).txt", then "a.b (3).txt".
    const QString base = info.completeBaseName().isEmpty() ? propre : info.completeBaseName();
    const QString ext = info.completeBaseName().isEmpty() || info.suffix().isEmpty()
                            ? QString()
                            : QStringLiteral(".") + info.suffix();
    QString chemin = d.filePath(propre);
    for (int n = 2; QFile::exists(chemin); ++n)
        chemin = d.filePath(base + QStringLiteral(" (%1)").arg(n) + ext);
    return chemin;
}

int DownloadSiteScans(TClientFtpScans &ftp, const QString &site, const QString &sousDossier,
                      const QString &dossierTraitement)
{
    // Ends a session that may still be open: the folder changes below are relative and have to
    // start from the login folder.
    ftp.Quitte();
    QDir().mkpath(dossierTraitement);
    if (!ftp.Connecte())
        return 0;
    QStringList noms;
    // The order matters, each step working in the folder the one before entered; the first failure
    // skips the rest and counts as nothing fetched.
    if (!ftp.ChangeDossier(site) || !ftp.ChangeDossier(sousDossier) || !ftp.Liste(noms)) {
        ftp.Quitte();
        return 0;
    }
    int recus = 0;
    for (const QString &nom : noms) {
        if (nom.isEmpty() || nom.at(0).isDigit())
            continue;
        const QString local = NomLocalScan(dossierTraitement, nom);
        // No usable local name means no download and no deletion: the file remains on the server.
        if (local.isEmpty())
            continue;
        // A file that failed stays on the server for the next time.
        if (ftp.Telecharge(nom, local)) {
            ++recus;
            ftp.Supprime(nom);
        }
    }
    ftp.Quitte();
    return recus;
}

bool SendPhotos(TEcole *ecole, TClientFtpScans &ftp, const QString &site, TDateTime depuis,
                const QString &dossierTemp, const TSuiviScan &suivi, QString *raison)
{
    // Keeps the first reason only. The caller passes the same text for every site, so a later
    // failure does not hide the one that came first.
    const auto echec = [raison](const QString &texte) {
        if (raison && raison->isEmpty())
            *raison = texte;
    };
    QList<TEleve *> modifies;
    ecole->GetElevesPhotoModifiee(modifies, depuis);
    QList<TEleve *> eleves;
    // The school's changed photos are asked for as a whole, then narrowed to the pupils of this
    // site, whose folder is the one entered below.
    for (TEleve *e : modifies)
        if (e->GetEtude().CODE_IMPLANTATION == site)
            eleves << e;
    EtapeEchange(suivi, 6, QStringLiteral("Enregistrement des photos sur l'ordinateur"));
    QStringList fichiers;
    bool toutes = true;
    QList<TEleve *> envoyes;
    for (TEleve *e : eleves) {
        EtapeEchange(suivi, 6, QStringLiteral("Enregistrement des photos sur l'ordinateur"), e->GetNomPrenom());
        QImage photo;
        const QString fichier = QDir(dossierTemp).filePath(e->GetMatricule() + QStringLiteral(".jpg"));
        // The order of the tests counts: the remote name is checked before the photo is loaded,
        // and nothing is written to disk for a name that is refused.
        if (!NomDistantSur(e->GetMatricule() + QStringLiteral(".jpg")) || !e->GetPhoto(photo) ||
            !photo.save(fichier, "JPG")) {
            echec(QStringLiteral("la photo de ") + e->GetNomPrenom() + QStringLiteral(" n'a pas pu être préparée"));
            // One bad photo does not hold back the others, but the result becomes false, which
            // keeps the caller from advancing the timestamp.
            toutes = false;
            continue;
        }
        // The two lists grow together, so index i gives a file and its pupil in the sending loop;
        // a pupil skipped above is in neither.
        fichiers << fichier;
        envoyes << e;
    }
    EtapeEchange(suivi, 7, QStringLiteral("Envoi des photos sur le serveur"));
    // With nothing prepared no connection is opened, and a site without changed photos returns
    // true.
    if (!envoyes.isEmpty()) {
        bool connecte = ftp.Connecte() && ftp.ChangeDossier(site) &&
                        (ftp.ChangeDossier(QStringLiteral("Images")) ||
                         (ftp.CreeDossier(QStringLiteral("Images")) && ftp.ChangeDossier(QStringLiteral("Images"))));
        if (!connecte) {
            echec(ftp.DerniereErreur());
            toutes = false;
        }
        // A failed connection skips the loop; a failed upload is noted and the next photo is still
        // tried.
        for (int i = 0; connecte && i < envoyes.size(); ++i) {
            EtapeEchange(suivi, 7, QStringLiteral("Envoi des photos sur le serveur"), envoyes[i]->GetNomPrenom());
            if (!ftp.Envoie(fichiers[i], QFileInfo(fichiers[i]).fileName())) {
                echec(ftp.DerniereErreur());
                toutes = false;
            }
        }
        ftp.Quitte();
    }
    for (const QString &f : fichiers)
        QFile::remove(f);
    return toutes;
}

bool SendStudentListDistance(TEcole *ecole, const QString &dossierAppData, const QString &dossierTemp,
                             const TSuiviScan &suivi)
{
    if (!VerifieReglagesFtp())
        return false;
    // One list for the whole school is written once, and the same file is sent to each site.
    const QString local = QDir(dossierAppData).filePath(kFichierElevesTxt);
    QString erreur;
    if (!EcritElevesTxt(ecole, local, suivi, erreur)) {
        ShowWarning(QStringLiteral("Une erreur s'est produite pendant l'ouverture du fichier csv.\r\nLe code d'erreur "
                                   "est :") +
                    erreur);
        return false;
    }
    QStringList sites;
    ecole->GetListeImplantationsEleves(sites);
    // Read once before the loop, so every site is compared with the same date, and moved only
    // after the last one.
    const TDateTime depuis = GlobalParams.TABL_PHOTO;
    bool photos = true;
    QString raisonPhotos;
    QStringList echecs;
    for (const QString &site : sites) {
        TClientFtpScans ftp(ConfigFtpScans());
        EtapeEchange(suivi, 3, QStringLiteral("Envoi des informations sur le serveur"));
        // A failed list is noted and the site's scans and photos are still handled, as are the
        // following sites.
        if (!UploadStudentList(ftp, site, local))
            echecs << site + QStringLiteral(" : ") + ftp.DerniereErreur();
        EtapeEchange(suivi, 4, QStringLiteral("Récupération des fichiers sur le serveur"));
        DownloadSiteScans(ftp, site, kDossierUploadScans, QDir(dossierAppData).filePath(QStringLiteral("Traitement")));
        EtapeEchange(suivi, 5, QStringLiteral("Traitement des photos"));
        if (!SendPhotos(ecole, ftp, site, depuis, dossierTemp, suivi, &raisonPhotos))
            photos = false;
    }
    // A photo that was not sent is sent again next time.
    if (photos && DataModule1)
        DataModule1->TouchPhotoTimestamp();
    // The failed sites come one a line, as "site : error", followed by a line for the photos when
    // some were not sent. Only the first photo reason is shown.
    if (!echecs.isEmpty() || !photos) {
        ShowWarning(QStringLiteral("L'échange avec le serveur FTP n'a pas abouti :\r\n") +
                    (echecs + (photos ? QStringList{}
                                      : QStringList{QStringLiteral("photos non envoyées : ") + raisonPhotos}))
                        .join(QStringLiteral("\r\n")));
        return false;
    }
    return true;
}

bool ProcessTraitementFolder(const QString &dossierAppData, const TChargeScans &charge, const TSuiviScan &suivi)
{
    EtapeEchange(suivi, 5, QStringLiteral("Traitement des données téléchargées"));
    const QString traitement = QDir(dossierAppData).filePath(QStringLiteral("Traitement"));
    const QString traites = QDir(dossierAppData).filePath(QStringLiteral("FichiersTraités"));
    QDir().mkpath(traites);
    const QStringList fichiers = FichiersDuDossierScans(traitement);
    if (fichiers.isEmpty()) {
        ShowInfo(QStringLiteral("Aucune donnée en provenance des scanners à traiter"));
        return false;
    }
    // Stays true until a file has really been read, so skipped files do not count. With an empty
    // first file and two good ones, the second is read with append false, the third with append
    // true, and the result is true.
    bool premier = true;
    for (const QString &f : fichiers) {
        QFile lu(f);
        if (!lu.open(QIODevice::ReadOnly))
            continue;
        const bool vide = lu.readAll().trimmed().isEmpty();
        // Closed before the cleaning and the move, as Windows does not let an open file be
        // renamed.
        lu.close();
        // An empty or unread file stays in "Traitement" and is looked at again on the next run.
        if (vide || !ChargeFichierScan(f, true, !premier, charge))
            continue;
        premier = false;
        // A file of the same name treated earlier is kept, the new one receiving a number.
        const QString cible = NomLocalScan(traites, QFileInfo(f).fileName());
        QFile::rename(f, cible);
    }
    EtapeEchange(suivi, 10, QStringLiteral("Traitement des données téléchargées"));
    return !premier;
}

// The first listed file fetched into the temporary folder, the connection
// closed; its local path, or empty with the warning shown.
static QString RecupereFichierFtp(TClientFtpScans &ftp, const QString &nom, const QString &dossierTemp,
                                  QString *fichierLocal)
{
    const QString local = NomLocalScan(dossierTemp, nom);
    const bool recu = !local.isEmpty() && ftp.Telecharge(nom, local);
    // The session ends here on success and on failure, so callers must not quit again or go on
    // using it.
    ftp.Quitte();
    if (!recu) {
        ShowWarning(QStringLiteral("Le fichier distant n'a pas pu être transféré : ") + ftp.DerniereErreur());
        return {};
    }
    // Set on success only; after a failure the caller's variable keeps its former value.
    if (fichierLocal)
        *fichierLocal = local;
    return local;
}

QString DownloadFtpDropBox(TClientFtpScans &ftp, const QString &dossierUpload, const QString &dossierTemp,
                           const TChargeScans &charge, QString *fichierLocal)
{
    if (!ftp.Connecte())
        return {};
    QStringList noms;
    if (!ftp.ChangeDossier(kDossierDepotDistant) || !ftp.ChangeDossier(dossierUpload) || !ftp.Liste(noms)) {
        ftp.Quitte();
        return {};
    }
    if (noms.isEmpty()) {
        ShowInfo(QStringLiteral("Aucun fichier distant à transférer"));
        ftp.Quitte();
        return {};
    }
    // One file per call, the first of the listing; the others wait for a later download.
    const QString nom = noms.first();
    const QString local = RecupereFichierFtp(ftp, nom, dossierTemp, fichierLocal);
    if (local.isEmpty())
        return {};
    // The remote name is returned whatever the reading gave: it tells what was fetched, and the
    // server's copy stays until DeleteFtpDropBoxFile.
    ChargeFichierScan(local, true, false, charge);
    return nom;
}

bool DeleteFtpDropBoxFile(TClientFtpScans &ftp, const QString &nomDistant, const QString &dossierUpload)
{
    if (nomDistant.isEmpty() || !ftp.Connecte())
        return false;
    // A new connection has to enter the same folders again. If either cannot be entered the chain
    // stops, so a file of that name in another folder is not deleted.
    const bool ok = ftp.ChangeDossier(kDossierDepotDistant) && ftp.ChangeDossier(dossierUpload) &&
                    ftp.Supprime(nomDistant);
    ftp.Quitte();
    return ok;
}

QString DownloadFtpRoot(TClientFtpScans &ftp, const QString &dossierTemp, const TChargeScans &charge,
                        QString *fichierLocal)
{
    if (!ftp.Connecte())
        return {};
    QStringList noms;
    // A failed listing and an empty one are treated alike here, unlike the drop box, where a
    // failed listing returns without a message.
    if (!ftp.Liste(noms) || noms.isEmpty()) {
        ShowInfo(QStringLiteral("Aucun fichier distant à transférer"));
        ftp.Quitte();
        return {};
    }
    const QString nom = noms.first();
    const QString local = RecupereFichierFtp(ftp, nom, dossierTemp, fichierLocal);
    if (local.isEmpty())
        return {};
    // Read as fetched, without the cleaning that the drop-box files go through.
    charge(local, false);
    return nom;
}

bool DeleteFtpRootFile(TClientFtpScans &ftp, const QString &nomDistant)
{
    if (nomDistant.isEmpty() || !ftp.Connecte())
        return false;
    const bool ok = ftp.Supprime(nomDistant);
    ftp.Quitte();
    return ok;
}

bool DownloadSharedFolder(const QString &updir, bool nettoie, const TChargeScans &charge)
{
    const QString dossier = QDir(updir).filePath(kDossierDepotDistant + QLatin1Char('/') + kDossierUploadScans);
    const QStringList fichiers = FichiersDuDossierScans(dossier);
    if (fichiers.isEmpty()) {
        ShowInfo(QStringLiteral("Aucun fichier distant à transférer"));
        return false;
    }
    // As in ProcessTraitementFolder, a file that fails to read leaves the flag alone, so the next
    // good one still starts the list. The files themselves stay in the shared folder.
    bool premier = true;
    for (const QString &f : fichiers)
        if (ChargeFichierScan(f, nettoie, !premier, charge))
            premier = false;
    return !premier;
}

bool DownloadUpdirFolder(const QString &updir, const TChargeScans &charge)
{
    // Takes the files lying directly in `updir`, not those of the drop-box subfolder, and hands
    // them to the reader uncleaned.
    const QStringList fichiers = FichiersDuDossierScans(updir);
    if (fichiers.isEmpty()) {
        ShowInfo(QStringLiteral("Aucun fichier distant à transférer"));
        return false;
    }
    bool premier = true;
    for (const QString &f : fichiers)
        if (charge(f, !premier))
            premier = false;
    return !premier;
}

void MoveSharedFolderToScanners(const QString &updir, const QString &dossierScanners)
{
    QDir().mkpath(dossierScanners);
    const QString dossier = QDir(updir).filePath(kDossierDepotDistant + QLatin1Char('/') + kDossierUploadScans);
    // NomLocalScan is asked again for each file, after the previous move, so it sees the names
    // already taken.
    for (const QString &f : FichiersDuDossierScans(dossier))
        QFile::rename(f, NomLocalScan(dossierScanners, QFileInfo(f).fileName()));
}

bool ValideScans(TContexteValidation &c)
{
    // An unknown scan type or a missing integration callback ends here, before anything is
    // integrated or deleted.
    if (c.typeScan > 2 || !c.integre)
        return false;
    const bool integre = c.integre();
    // Type 0 has no source to clean, so the integration's result is the whole answer.
    if (c.typeScan == 0)
        return integre;
    // Sources are cleaned only once their scans are in the registers.
    if (!integre)
        return false;
    if (c.typeScan == 1 && !c.sourceDistante && c.handheld) {
        DeleteWindowsCEFile(*c.handheld, c.scanDir);
        c.handheld->UnInit();
    }
    if (c.typeScan == 2 && !c.sourceDistante && !c.distance && c.telephone)
        DeletePhoneFiles(*c.telephone);
    // The shared folder comes before the FTP root: when its path is set, the root file is not
    // touched.
    if (c.utilisateurDistant && c.sourceDistante) {
        if (!c.scanUpdir.isEmpty())
            MoveSharedFolderToScanners(c.scanUpdir, c.dossierScanners);
        else if (c.depuisRacineFtp && c.ftp)
            if (TClientFtpScans *ftp = c.ftp())
                DeleteFtpRootFile(*ftp, c.nomRacineFtp);
    }
    // The name is forgotten only once the server has deleted the file; otherwise it stays set, and
    // a later validation can try again.
    if ((c.varianteDepotEcole || (c.utilisateurDistant && c.scanFtpT == 1)) && !c.nomDistantDepot.isEmpty() && c.ftp)
        if (TClientFtpScans *ftp = c.ftp())
            if (DeleteFtpDropBoxFile(*ftp, c.nomDistantDepot, c.dossierUpload))
                c.nomDistantDepot.clear();
    // Runs after the phone's clean-up. Its result is not used: the scans are already in the
    // registers, so a failed clean-up or list does not turn the validation into a failure.
    if (c.typeScan == 2 && !c.sourceDistante && !c.newScan && c.renvoieListe)
        c.renvoieListe();
    return true;
}
