/*
 * Exchanges meal data with tablets at remote sites through an FTP server, using a local working
 * folder. Sending puts a pupil list, the changed photos and the meal types into one server folder
 * per site. The way back has three stages to be run in order with the same `dossier`: download the
 * returned logs into the kDistanteTraitement folder, parse them into a TListeDistante, then record
 * the waiting lines and move finished files to kDistanteTraites. The files in the first of these
 * folders carry the work between runs: a log that stays there is listed again next time. Errors
 * are mostly gathered in the returned results, so one bad file or site does not stop the others.
 */
#include "kiosks/tablets/SynchroTabletteRepas.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/ParamValues.h"
#include "core/TBaseClasse.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/Folders.h"
#include "kiosks/tablets/TabletteDistante.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

// Both callbacks are optional and independent: messages are processed even when nobody listens to
// the status text.
void SynchroDistStatut(const TSuiviDistant &s, const QString &texte)
{
    if (s.statut)
        s.statut(texte);
    if (s.traiteMessages)
        s.traiteMessages();
}

void SynchroDistJournal(const TSuiviDistant &s, const QString &ligne)
{
    if (s.journal)
        s.journal(ligne);
}

// Creates missing parent folders too. The permissions are set again on each call, so a folder that
// already existed with wider rights is narrowed as well.
void SynchroDistPrive(const QString &dossier)
{
    QDir().mkpath(dossier);
    QFile::setPermissions(dossier, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The device files split on ";" and line ends: a value holding one would
// shift the fields that follow.
QString SynchroDistChamp(const QString &valeur)
{
    // Replaces one character by one blank, so "Repas;chaud" becomes "Repas chaud" and the number
    // of fields in the line stays right.
    QString v = valeur;
    for (QChar &c : v)
        if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return v;
}

// Stricter than toInt alone, which accepts blanks around the number: "12" passes, " 12" and "" do
// not. A value too large for an int fails as well. A minus sign is accepted, so the range is left
// to the lookups that follow. Use `valeur` only when the result is true.
bool SynchroDistEntier(const QString &texte, int &valeur)
{
    if (texte.isEmpty() || texte.trimmed() != texte)
        return false;
    bool ok = false;
    valeur = texte.toInt(&ok);
    return ok;
}

// Into the site's folder, made when missing.
bool SynchroDistEntre(TClientFtpScans &ftp, const QString &site)
{
    return ftp.ChangeDossier(site) || (ftp.CreeDossier(site) && ftp.ChangeDossier(site));
}

// The photo bytes as the database keeps them, one prepared statement.
class TSynchroDistPhotos
{
public:
    TSynchroDistPhotos()
    {
        m_q.SetRequestLive(false);
        m_q.SQL().Add(QStringLiteral("SELECT PHOTO FROM PHOTO_ELEVE WHERE ELEVE_ID = :nEleveId"));
    }
    QByteArray Octets(int eleveId)
    {
        // The result set still open belongs to the previous pupil; it is closed before the
        // parameter changes, so that Open runs the query for the new one.
        m_q.Close();
        m_q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
        m_q.Open();
        // A pupil without a photo row and one whose PHOTO is null both give an empty array, which
        // the sending takes as nothing to send.
        return m_q.IsEmpty() || m_q.Fields(0).IsNull() ? QByteArray() : m_q.Fields(0).AsBytes();
    }

private:
    TQueryInternal m_q;
};

bool SynchroDistEcritOctets(const QString &chemin, const QByteArray &octets)
{
    // QSaveFile writes to a temporary file and puts it in place at commit. After a short write or
    // a failed commit, the result is false and a file already at `chemin` keeps its content.
    QSaveFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size() && f.commit();
}

// "nom dd-mm-yyyy hh.nn.ss.ext", unique in its folder.
QString SynchroDistArchive(const QString &dossier, const QString &nom, TDateTime quand)
{
    // For example "log.a.txt" on 7 October 2024 at 08:05:09 gives "log.a 07-10-2024 08.05.09.txt",
    // and " (2)" goes before the extension if that name is taken. Dots separate the time because
    // Windows forbids colons in file names.
    const QFileInfo fi(nom);
    const QString stamp = quand.ToDateTime().toString(QStringLiteral("dd-MM-yyyy HH.mm.ss"));
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    QString cible = QDir(dossier).filePath(fi.completeBaseName() + QLatin1Char(' ') + stamp + ext);
    for (int n = 2; QFileInfo::exists(cible); ++n)
        cible = QDir(dossier).filePath(fi.completeBaseName() + QLatin1Char(' ') + stamp +
                                       QStringLiteral(" (%1)").arg(n) + ext);
    return cible;
}

} // namespace

QString DossierSynchroDistante()
{
    const QString dossier = QDir(GetTabletsFolder()).filePath(QStringLiteral("Distantes"));
    SynchroDistPrive(dossier);
    return dossier;
}

// The Tablettes account has its own settings; another account takes the TABL_FTP values. Only the
// host is trimmed here, since a blank may be part of a user name or password. The permission for
// plain FTP is set after the branches, so it replaces whatever ConfigDepotTablettes put there.
TConfigFtpScans ConfigDepotSynchro(TCompteDepot compte)
{
    TConfigFtpScans c;
    if (compte == TCompteDepot::Tablettes) {
        c = ConfigDepotTablettes();
    } else {
        c.hote = GlobalParams.TABL_FTP_A.trimmed();
        c.utilisateur = GlobalParams.TABL_FTP_U;
        c.motDePasse = GlobalParams.TABL_FTP_P;
    }
    c.plainAutorise = FtpClairAutorise();
    return c;
}

// Keeps the order of the school's list and drops duplicates. The code becomes a folder name on the
// server, so one that NomDistantSur refuses is left out even if the site is flagged for tablets.
// Without loaded sites the list is empty.
QStringList SitesTablettesDistantes(TEcole *ecole)
{
    QStringList codes;
    ecole->GetListeImplantationsEleves(codes);
    QStringList sites;
    for (const QString &code : codes) {
        const TImplantation *site = ecole->Implantations ? ecole->Implantations->FindByCode(code) : nullptr;
        if (site && site->FLG_RESERV_TABLETTE && NomDistantSur(code) && !sites.contains(code))
            sites << code;
    }
    return sites;
}

QStringList LignesElevesDistantes(TEcole *ecole, const QString &site)
{
    TEleveLines lignes;
    ecole->GetElevesImplantation(site, lignes);
    QStringList texte;
    texte.reserve(lignes.size());
    for (const auto &l : lignes)
        texte << l.first;
    return texte;
}

// One "id;label" line per type, restricted to ids 1 and 2. The label is free text, hence the
// cleaning of separators. A school without meal types gives an empty list, and the sending still
// writes a file from it.
QStringList LignesTypesRepasDistants(TEcole *ecole)
{
    QStringList lignes;
    if (TTypesRepas *types = ecole->GetTypesRepas())
        for (int i = 0; i < types->Count(); ++i) {
            const TTypeRepas *t = types->GetItem(i);
            if (t && (t->Id == 1 || t->Id == 2))
                lignes << QString::number(t->Id) + QLatin1Char(';') + SynchroDistChamp(t->LIBELLE);
        }
    return lignes;
}

// Tracks two separate outcomes. `ok` concerns the two text files of one site and decides whether
// that site is counted; `toutesPhotos` concerns the photos of the whole run and decides whether
// the photo stamp moves forward. Missing settings or an empty site list return early with a
// message, before the server is contacted.
TBilanEnvoiDistant EnvoieSitesDistants(TEcole *ecole, const TConfigFtpScans &config, const QString &dossier,
                                       const TSuiviDistant &suivi)
{
    TBilanEnvoiDistant bilan;
    const QString manque = ReglageDepotManquant(config);
    if (!manque.isEmpty()) {
        bilan.message = manque;
        return bilan;
    }
    const QStringList sites = SitesTablettesDistantes(ecole);
    if (sites.isEmpty()) {
        bilan.message = kDistanteAucuneImplantation;
        return bilan;
    }
    const QString envoi = QDir(dossier).filePath(kDistanteEnvoi);
    SynchroDistPrive(envoi);

    // Taken before anything is sent, on the server's clock that stamps the
    // photos: a photo changed during the send goes next time.
    QDateTime maintenant = DataModule1->GetServerDateTime().ToDateTime();
    // The milliseconds are cut, not rounded: 10:15:30.750 becomes 10:15:30. The stamp therefore
    // cannot lie after the moment it was read.
    maintenant.setTime(
        QTime(maintenant.time().hour(), maintenant.time().minute(), maintenant.time().second()));
    const TDateTime debut = TDateTime::FromDateTime(maintenant);
    // Selected once for the run against the stamp of the last complete sending; the loop below
    // then picks out the pupils of its own site.
    QList<TEleve *> modifies;
    ecole->GetElevesPhotoModifiee(modifies, GlobalParams.TABL_PHOTO);
    const QStringList types = LignesTypesRepasDistants(ecole);
    TSynchroDistPhotos photos;
    bool toutesPhotos = true;

    TClientFtpScans ftp(config);
    for (const QString &site : sites) {
        SynchroDistStatut(suivi, QStringLiteral("Envoi des nouvelles informations vers les tablettes ... (") +
                                     site + QLatin1Char(')'));
        QStringList fichiers; // prepared, removed at the end of the site
        // Returns the path of the written file, or an empty string after noting the error. That
        // empty string is what later marks the file as not sendable. Files written here are also
        // listed for the clean-up at the end of the site.
        const auto prepare = [&](const QString &nom, const QStringList &lignes) {
            const QString chemin = QDir(envoi).filePath(nom);
            QString erreur;
            if (!EcritFichierTabletteDistante(chemin, lignes, erreur)) {
                bilan.erreurs << erreur;
                return QString();
            }
            fichiers << chemin;
            return chemin;
        };
        const QString eleves = prepare(kDistanteElevesTxt, LignesElevesDistantes(ecole, site));

        SynchroDistJournal(suivi, QStringLiteral("----- Photo -----"));
        QStringList photosSite;
        for (TEleve *e : modifies) {
            if (!e || !e->Classe || e->Classe->CodeImplantation != site)
                continue;
            const QByteArray octets = photos.Octets(e->ELEVE_ID);
            // Nothing to send is not a failure: `toutesPhotos` stays as it is, otherwise one pupil
            // without a photo would hold the stamp back at every run.
            if (octets.isEmpty())
                continue;
            const QString chemin =
                QDir(envoi).filePath(QString::number(e->ELEVE_ID) + QStringLiteral(".jpg"));
            // The site can still succeed, as `ok` is not touched, but the stamp must stay where it
            // is so that this photo is selected again.
            if (!SynchroDistEcritOctets(chemin, octets)) {
                bilan.erreurs
                    << QStringLiteral("La photo de %1 n'a pas pu être préparée.").arg(e->GetNomPrenom());
                toutesPhotos = false;
                continue;
            }
            fichiers << chemin;
            photosSite << chemin;
            SynchroDistJournal(suivi, e->GetNomPrenom());
        }
        const QString typesTxt = prepare(kDistanteTypeRepasTxt, types);

        SynchroDistJournal(suivi, QStringLiteral("----- Envoi -----"));
        // If one text file could not be prepared, the site is already lost for the count, yet the
        // other file and the photos are still sent.
        bool ok = !eleves.isEmpty() && !typesTxt.isEmpty();
        // Ends the session of the previous site. Each site logs in anew, so the change of folder
        // below starts from the login folder and not from inside the previous site's folder.
        ftp.Quitte();
        if (!ftp.Connecte()) {
            bilan.erreurs << QStringLiteral("Connexion au serveur FTP impossible : ") + ftp.DerniereErreur();
            ok = false;
            // An unreachable site holds the stamp back only if it had photos waiting. With none
            // prepared for it, no photo was missed.
            toutesPhotos = toutesPhotos && photosSite.isEmpty();
        } else if (!SynchroDistEntre(ftp, site)) {
            bilan.erreurs << QStringLiteral("Le dossier %1 n'a pas pu être ouvert sur le serveur : %2")
                                 .arg(site, ftp.DerniereErreur());
            ok = false;
            toutesPhotos = toutesPhotos && photosSite.isEmpty();
        } else {
            const auto envoie = [&](const QString &chemin) {
                // The failed preparation has already reported its error, so no second one is
                // added.
                if (chemin.isEmpty())
                    return false;
                const QString nom = QFileInfo(chemin).fileName();
                if (ftp.Envoie(chemin, nom))
                    return true;
                bilan.erreurs
                    << QStringLiteral("%1 (%2) n'a pas été envoyé : %3").arg(nom, site, ftp.DerniereErreur());
                return false;
            };
            // The call stands to the left of && on purpose: written as `ok && envoie(...)`, a
            // first failure would short-circuit and the remaining files would not be tried. The
            // same holds for the photos and the meal types below.
            ok = envoie(eleves) && ok;
            for (const QString &p : photosSite)
                toutesPhotos = envoie(p) && toutesPhotos;
            ok = envoie(typesTxt) && ok;
        }
        ftp.Quitte();
        SynchroDistJournal(suivi, QStringLiteral("----- Fin -----"));
        SynchroDistJournal(suivi, QStringLiteral("---- FIN REPAS-----"));
        // Removed whether or not the sending worked; the next run prepares them again from the
        // database.
        for (const QString &f : fichiers)
            QFile::remove(f);
        // Photos have no part in this count: a site whose two text files arrived is counted even
        // if a photo failed.
        if (ok)
            ++bilan.sites;
    }
    // Once for the run, and only when every site has its photos: otherwise
    // the photos that did not go are sent again next time.
    if (toutesPhotos) {
        // A stamp of what a user was allowed to send: the row alone, the
        // other settings in memory left as they are.
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"));
        q.ParamByName(QStringLiteral("sValeur")).SetAsString(FormatParamDateTime(debut));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(QStringLiteral("TABL_PHOTO"));
        q.ExecSQL();
        // Set after the UPDATE has returned, so an exception there leaves the earlier stamp in
        // memory, in step with the table.
        GlobalParams.TABL_PHOTO = debut;
        bilan.photosEnvoyees = true;
    }
    SynchroDistJournal(suivi, QStringLiteral("---- FIN -----"));
    if (!bilan.erreurs.isEmpty())
        bilan.message = QStringLiteral("L'envoi vers les tablettes n'a pas abouti :\r\n") +
                        bilan.erreurs.join(QStringLiteral("\r\n"));
    return bilan;
}

// Each log passes through the same steps: download under a partial name, rename, delete from the
// server, count. A failure at one step reports the file and goes on to the next. Missing settings,
// a failed connection or a failed listing end the run at once, with the reason in `erreurs`.
TBilanRecuperationDistante RecupereRepasDistants(const TConfigFtpScans &config, const QStringList &sites,
                                                 const QString &dossier)
{
    TBilanRecuperationDistante bilan;
    const QString manque = ReglageDepotManquant(config);
    if (!manque.isEmpty()) {
        bilan.erreurs << manque;
        return bilan;
    }
    const QString traitement = QDir(dossier).filePath(kDistanteTraitement);
    SynchroDistPrive(traitement);
    TClientFtpScans ftp(config);
    if (!ftp.Connecte()) {
        bilan.erreurs << QStringLiteral("Connexion au serveur FTP impossible : ") + ftp.DerniereErreur();
        return bilan;
    }
    QStringList noms;
    if (!ftp.Liste(noms)) {
        bilan.erreurs << QStringLiteral("Le dossier des tablettes n'a pas pu être listé : ") +
                             ftp.DerniereErreur();
        ftp.Quitte();
        return bilan;
    }
    // Keeps the raw server listing on disk, replacing the previous one. The retrieval does not
    // depend on it and goes on if it cannot be written.
    QSaveFile liste(QDir(dossier).filePath(kDistanteListeRepas));
    if (liste.open(QIODevice::WriteOnly)) {
        liste.write(noms.join(QLatin1Char('\n')).toUtf8());
        liste.commit();
    }
    QSet<QString> dossiersSites;
    // Upper case on both sides makes the comparison with the server's names ignore case.
    for (const QString &s : sites)
        dossiersSites.insert(s.toUpper());
    for (const QString &nom : noms) {
        // A site's folder: named by its code, which the school's digits or
        // our own site codes give. Returned logs are ".txt" files.
        if (nom.isEmpty() || nom.front().isDigit() || dossiersSites.contains(nom.toUpper()) ||
            !nom.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
            continue;
        // The name becomes part of a local path, so it is checked before use. A leading dot is
        // kept for the partial files below; on Unix such a file would also be hidden from the
        // listing that ListeRepasDistants makes.
        if (!NomDistantSur(nom) || nom.startsWith(QLatin1Char('.'))) {
            bilan.erreurs << QStringLiteral(
                                 "Le fichier « %1 » du serveur a été laissé : son nom ne convient pas.")
                                 .arg(nom);
            continue;
        }
        // A log of the same name may still be waiting from an earlier run and must not be
        // overwritten: "log.txt" then arrives as "log (2).txt".
        QString cible = QDir(traitement).filePath(nom);
        for (int n = 2; QFileInfo::exists(cible); ++n)
            cible = QDir(traitement)
                        .filePath(QFileInfo(nom).completeBaseName() + QStringLiteral(" (%1).txt").arg(n));
        const QString partiel =
            QDir(traitement).filePath(QStringLiteral(".") + nom + QStringLiteral(".part"));
        // Clears what an interrupted run may have left under the same partial name.
        QFile::remove(partiel);
        // The rename comes last, so a file bearing its final name has been downloaded in full. The
        // existence test covers a download reported as successful that left no file.
        if (!ftp.Telecharge(nom, partiel) || !QFileInfo::exists(partiel) || !QFile::rename(partiel, cible)) {
            QFile::remove(partiel);
            bilan.erreurs << QStringLiteral("Le fichier « %1 » n'a pas pu être téléchargé : %2")
                                 .arg(nom, ftp.DerniereErreur());
            continue;
        }
        // Kept only once gone from the server: otherwise it would come back.
        if (!ftp.Supprime(nom)) {
            QFile::remove(cible);
            bilan.erreurs << QStringLiteral(
                                 "Le fichier « %1 » n'a pas pu être supprimé du serveur (%2) : il y "
                                 "reste et sera repris à la prochaine récupération.")
                                 .arg(nom, ftp.DerniereErreur());
            continue;
        }
        ++bilan.recus;
    }
    ftp.Quitte();
    return bilan;
}

// Reads the waiting logs without recording anything. A line has the form "pupil;yyyymmdd;meal
// type;restaurant", for example "123;20241007;1;4"; fields past the fourth are ignored. A
// malformed line gives an error and marks its file in `illisibles`. A well-formed line naming an
// unknown pupil or type enters the list as rejected and does not mark the file.
TListeDistante ListeRepasDistants(TEcole *ecole, const QString &dossier)
{
    TListeDistante liste;
    const QString traitement = QDir(dossier).filePath(kDistanteTraitement);
    const QStringList fichiers = QDir(traitement).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    TTypesRepas *types = ecole->GetTypesRepas();
    for (const QString &nom : fichiers) {
        const QString chemin = QDir(traitement).filePath(nom);
        QFile f(chemin);
        if (!f.open(QIODevice::ReadOnly)) {
            liste.erreurs << QStringLiteral("Le fichier « %1 » ne peut pas être lu.").arg(nom);
            // The path goes into `illisibles` but not into `fichiers`, so the integration leaves
            // this file alone.
            liste.illisibles << chemin;
            continue;
        }
        const QStringList lignes = LignesTabletteDistante(f.readAll());
        // Added before the lines are parsed: a file with some damaged lines still has its good
        // ones recorded, while the entry in `illisibles` keeps it from being archived.
        liste.fichiers << chemin;
        for (int i = 0; i < lignes.size(); ++i) {
            if (lignes[i].trimmed().isEmpty())
                continue;
            // Line numbers shown to the user start at 1 and count blank lines. The path is added
            // once, however many lines of the file are damaged.
            const auto erreur = [&](const QString &texte) {
                liste.erreurs << ErreurLigneDistante(nom, i + 1, texte);
                if (!liste.illisibles.contains(chemin))
                    liste.illisibles << chemin;
            };
            const QStringList champs = lignes[i].split(QLatin1Char(';'));
            // The split keeps empty fields, so "123;;1;4" has its four fields and fails on the
            // date instead.
            if (champs.size() < 4) {
                erreur(QStringLiteral("%1 champ(s) au lieu de 4").arg(champs.size()));
                continue;
            }
            TLigneDistante r;
            r.fichier = chemin;
            r.ligne = i + 1;
            if (!SynchroDistEntier(champs[0], r.eleveId)) {
                erreur(QStringLiteral("« %1 » n'est pas un identifiant d'élève").arg(champs[0]));
                continue;
            }
            // The length is tested first so that just the full eight-digit form is read. An
            // impossible day such as "20240230" gives an invalid date and is reported below.
            const QDate jour =
                champs[1].size() == 8 ? QDate::fromString(champs[1], QStringLiteral("yyyyMMdd")) : QDate();
            if (!jour.isValid()) {
                erreur(QStringLiteral("« %1 » n'est pas une date aaaammjj").arg(champs[1]));
                continue;
            }
            if (!SynchroDistEntier(champs[2], r.repasTypeId)) {
                erreur(QStringLiteral("« %1 » n'est pas un type de repas").arg(champs[2]));
                continue;
            }
            if (!SynchroDistEntier(champs[3], r.restaurantId)) {
                erreur(QStringLiteral("« %1 » n'est pas un numéro de restaurant").arg(champs[3]));
                continue;
            }
            r.date = TDateTime::FromDate(jour);
            // The pointer stays in the list and is used again by IntegreRepasDistants, so the
            // pupil must still be loaded at that point.
            r.eleve = ecole->GetEleveById(r.eleveId);
            const TTypeRepas *type = types ? types->FindById(r.repasTypeId) : nullptr;
            r.libelle = type ? type->LIBELLE : QString();
            // The pupil is tested before the meal type: when both are unknown, the line reports
            // the pupil alone.
            if (!r.eleve) {
                r.nom = QStringLiteral("Élève inconnu (%1)").arg(r.eleveId);
                r.etat = kEtatDistantRejete;
                r.erreur = QStringLiteral("Élève inconnu : %1").arg(r.eleveId);
            } else {
                r.implantation = r.eleve->GetEtude().CODE_IMPLANTATION;
                r.nom = r.eleve->GetNomPrenom();
                if (!type) {
                    r.etat = kEtatDistantRejete;
                    r.erreur = QStringLiteral("Type de repas inconnu : %1").arg(r.repasTypeId);
                }
            }
            liste.lignes.push_back(std::move(r));
        }
    }
    return liste;
}

// Works file by file, with one transaction for each, so a failure affects the lines of that file
// and the others go on. The states and errors are written back into `liste`, which the caller can
// then show. The right to change meals is required first, before a folder or a record is touched.
TBilanIntegrationDistante IntegreRepasDistants(TEcole *ecole, TListeDistante &liste, const QString &dossier,
                                               TDateTime quand)
{
    TBilanIntegrationDistante bilan;
    ExigeDroit({.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas});
    const QString traites = QDir(dossier).filePath(kDistanteTraites);
    SynchroDistPrive(traites);
    for (const QString &fichier : liste.fichiers) {
        if (!QFileInfo::exists(fichier))
            continue; // integrated by an earlier run of the window
        // These pointers lead into `liste.lignes`, which must not grow or be reordered while they
        // are in use. Lines rejected at the listing, or already handled by an earlier call, are
        // not in the waiting state and are left out.
        std::vector<TLigneDistante *> rangs;
        for (TLigneDistante &r : liste.lignes)
            if (r.fichier == fichier && r.etat == kEtatDistantAttente)
                rangs.push_back(&r);
        bool echec = false;
        // The transaction is declared inside the try block, so it is destroyed before the catch
        // block runs and is no longer open while the failure is noted.
        try {
            // The pupil's meals of the day are read again under the money
            // lock: of two workstations, the second finds the first's.
            TTransactionArgent transaction;
            // A false result from EnregistreRepasScan is not an error: the line is shown as
            // already present and the loop continues.
            for (TLigneDistante *r : rangs)
                r->etat = ecole->EnregistreRepasScan(r->eleve, r->repasTypeId, r->date, r->restaurantId)
                              ? kEtatDistantEnregistre
                              : kEtatDistantDeja;
            transaction.Commit();
        } catch (const std::exception &e) {
            const QString texte = QString::fromUtf8(e.what());
            for (TLigneDistante *r : rangs) {
                // Overwrites the states set before the exception too. If the third of five lines
                // fails, the first two were marked as recorded or already present, but nothing of
                // this file was committed.
                r->etat = kEtatDistantRejete;
                r->erreur = QStringLiteral("Fichier non enregistré : ") + texte;
            }
            bilan.erreurs << QStringLiteral(
                                 "Le fichier « %1 » n'a pas été enregistré : %2 Il reste en attente.")
                                 .arg(QFileInfo(fichier).fileName(), texte);
            echec = true;
        }
        // The file stays in the waiting folder, where the next listing finds it again. Its good
        // lines may already be recorded by then, and EnregistreRepasScan decides that anew for
        // each.
        if (echec || liste.illisibles.contains(fichier))
            continue;
        const QString cible = SynchroDistArchive(traites, QFileInfo(fichier).fileName(), quand);
        // A file whose lines were all well formed is archived even if some were rejected for an
        // unknown pupil or type. The name is reported only once the move has succeeded.
        if (QFile::rename(fichier, cible))
            bilan.archives << QFileInfo(cible).fileName();
    }
    // Counted over the whole list, so lines rejected at the listing are included, as are those
    // settled by an earlier call with the same list. A line still waiting adds to none of the
    // three totals.
    for (const TLigneDistante &r : liste.lignes) {
        bilan.enregistrees += r.etat == kEtatDistantEnregistre;
        bilan.deja += r.etat == kEtatDistantDeja;
        bilan.rejetees += r.etat == kEtatDistantRejete;
    }
    return bilan;
}
