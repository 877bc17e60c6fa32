/*
 * Turns card scans from childcare tablets and handheld readers into childcare presences with a
 * cost, and sends pupil lists and photos to the tablets' server folders. Fetched files wait in one
 * folder; ListeScansGarderie reads them into rows, ValideScansGarderie records those rows, and
 * ArchiveFichiersGarderie moves out the files whose rows all went through. The waiting file's
 * path, carried in each row, ties these three steps together, and the row's state tells the later
 * ones what is still to do. The reader's own file is to be erased last, after archiving.
 */
#include "kiosks/devicesync/SynchroGarderie.h"

#include "absences/ClientFtpScans.h"
#include "absences/EchangeScans.h"
#include "absences/HandheldScanner.h"
#include "absences/TerminalScanner.h"
#include "childcare/Class_GarderieEleve.h"
#include "core/TransactionArgent.h"
#include "core/base/DateRoutines.h"
#include "core/base/Folders.h"
#include "kiosks/devicesync/FichiersAppareils.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <map>
#include <memory>

namespace {

// mkpath also succeeds on a folder that is already there, so calling this before each use is
// harmless and sets the owner-only rights again. False means the path could not be made; the
// result of setting the rights is not reported.
bool synchroGarderieCreeDossier(const QString &chemin)
{
    if (!QDir().mkpath(chemin))
        return false;
    QFile::setPermissions(chemin, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// Full paths in name order, without subfolders. Listing and archiving both build their paths here,
// which is what lets a row's file be compared with a waiting file as plain text.
QStringList synchroGarderieFichiersEnAttente(const QString &dossier)
{
    QStringList chemins;
    const QDir d(dossier);
    for (const QString &nom : d.entryList(QDir::Files, QDir::Name))
        chemins << d.filePath(nom);
    return chemins;
}

// The device's code of a line as written, for the blocking rule: the line's
// first field once a real byte-order mark is gone.
int synchroGarderieLigneBloquante(QByteArray octets)
{
    // trimmed() does not remove these three bytes, so a first line starting with them would
    // compare as different from 80 and block a good file.
    if (octets.startsWith("\xEF\xBB\xBF"))
        octets.remove(0, 3);
    // Lines are counted as they stand in the file, blank ones included, and the result is 1 for
    // the first line and 0 when nothing blocks. With "80;a", an empty line, then "81;b", the
    // answer is 3.
    int numero = 0;
    for (QByteArray ligne : octets.split('\n')) {
        ++numero;
        if (ligne.endsWith('\r'))
            ligne.chop(1);
        if (ligne.trimmed().isEmpty())
            continue;
        // The comparison is on text, not on a number: " 80 " passes once trimmed, while "080" or
        // an empty first field blocks. A line without a semicolon is compared whole.
        if (ligne.split(';').value(0).trimmed() != "80")
            return numero;
    }
    return 0;
}

// The flag separates a file that could not be opened from one that is merely empty, since both
// give an empty array.
QByteArray synchroGarderieLit(const QString &chemin, bool &ok)
{
    QFile f(chemin);
    ok = f.open(QIODevice::ReadOnly);
    return ok ? f.readAll() : QByteArray();
}

// The device paths where a reader leaves its file, most usual first.
const QStringList &synchroGarderieCheminsLecteur()
{
    // Built once at the first call. Fetching stops at the first of these paths that can be copied,
    // so their order matters there; erasing goes through them all.
    static const QStringList chemins{kFichierHandheldDocuments, kFichierHandheldCarte,
                                     QStringLiteral("\\Presences.txt")};
    return chemins;
}

} // namespace

TDossiersGarderie DossiersGarderie(const QString &base)
{
    // A given base is used as it is, without adding the "Garderies" level, so the three folders
    // sit directly below it.
    const QDir d(base.isEmpty() ? QDir(GetScannersFolder()).filePath(QStringLiteral("Garderies")) : base);
    return {d.filePath(QStringLiteral("Traitement")), d.filePath(QStringLiteral("FichiersTraités")),
            d.filePath(QStringLiteral("Quarantaine"))};
}

QString MessageCodeGarderieBloquant()
{
    return QStringLiteral("Lors du scanning des cartes, certaines données n'ont pas été attribuées en tant que "
                          "garderies.\r\nAfin de ne pas perdre d'informations, QUIO a bloqué l'injection des "
                          "garderies\r\nVeuillez contacter le support technique d'QUIO afin de corriger les "
                          "informations incorrectes.");
}

// Tries an exact match first, then a scan too late for the day's last row, then one too early for
// the morning. With evening rows ending at 18:00, a Tuesday scan at 18:20 that matches no row is
// kept as an evening scan at 18:00.
TGarderieRetenue ResoutScanGarderie(const TTarifsGarderie &tarifs, const QString &site, TDateTime date,
                                    TDateTime heure)
{
    const int jour = IsoDayOfWeek(date);
    // The result starts with the scan's own time, which stays unchanged unless one of the two
    // corrections below applies.
    TGarderieRetenue r{tarifs.FindKind(jour, site, TDateTime(), heure), heure};
    if (r.type != 0)
        return r;
    // Takes the kind and its latest end together, and only for a scan strictly later than that
    // end. An end equal to the default date is ignored, otherwise any scan would count as later
    // than it.
    const auto ramene = [&](int type) {
        const TDateTime fin = tarifs.GetLatestEnd(type, site);
        if (fin > TDateTime() && r.heure > fin) {
            r.heure = fin;
            r.type = type;
        }
    };
    // Day 3 is Wednesday and has its own kind. Days 6 and 7 get no late correction, but still
    // reach the morning test below.
    if (jour == 3)
        ramene(kGarderieMercredi);
    else if (jour >= 1 && jour <= 5)
        ramene(kGarderieSoir);
    // A morning row counts for this site when it names no site at all or names this one. The
    // earliest start is asked for only when such a row exists.
    bool matin = false;
    for (const TLigneTarifGarderie *l : tarifs.RowsOfKind(kGarderieMatin))
        if (l->CODE_IMPLANTATION.isEmpty() || l->CODE_IMPLANTATION == tarifs.Implantation(site))
            matin = true;
    if (matin) {
        const TDateTime debut = tarifs.GetEarliestStart(kGarderieMatin, site);
        // A scan at 06:40 before a first start of 07:00 is recorded as a morning scan at 07:00. A
        // scan between the rows, neither too late nor too early, leaves here with kind 0.
        if (r.heure < debut) {
            r.heure = debut;
            r.type = kGarderieMatin;
        }
    }
    return r;
}

// Works in two passes over the same list of names: the first looks for a blocking code, the second
// parses and sets files aside. Nothing may be moved in the first pass, because a blocked run must
// leave the waiting folder as it was.
TListeGarderie ListeScansGarderie(TEcole *ecole, const TDossiersGarderie &dossiers)
{
    TListeGarderie liste;
    synchroGarderieCreeDossier(dossiers.traitement);
    const QStringList fichiers = synchroGarderieFichiersEnAttente(dossiers.traitement);
    liste.fichiers = int(fichiers.size());
    // The blocking rule first, over every file: nothing is listed after it.
    QHash<QString, QByteArray> contenus;
    for (const QString &chemin : fichiers) {
        bool ok = false;
        const QByteArray octets = synchroGarderieLit(chemin, ok);
        // Kept for the second pass, so the bytes that were checked are the ones parsed and each
        // file is read from disk once.
        contenus.insert(chemin, octets);
        const QString nom = QFileInfo(chemin).fileName();
        if (ok && GenreFichierScanner(nom) == TGenreFichierAppareil::ScansGarderie &&
            synchroGarderieLigneBloquante(octets) != 0) {
            // The number of waiting files is already set at this point, so a blocked list still
            // tells how many were found.
            liste.bloque = true;
            return liste;
        }
    }
    for (const QString &chemin : fichiers) {
        const QString nom = QFileInfo(chemin).fileName();
        // value() returns a temporary; binding it to a const reference keeps it alive until the
        // end of this turn of the loop.
        const QByteArray &octets = contenus.value(chemin);
        QList<TErreurLigneAppareil> erreurs;
        QList<TLigneGarderie> lignes;
        const TGenreFichierAppareil genre = GenreFichierScanner(nom);
        if (genre == TGenreFichierAppareil::ScansGarderie) {
            const auto lecture = LitScansGarderie(octets, nom);
            erreurs = lecture.erreurs;
            for (const TLigneScanGarderie &s : lecture.lignes) {
                TLigneGarderie l;
                l.fichier = chemin;
                l.ligne = s.ligne;
                l.identifiant = s.identifiant;
                // The identifier may be the pupil's number or the code of a card. The number is
                // tried first, so it wins if the same text fits both; when neither fits, the row
                // is listed without a pupil and validation rejects it.
                l.eleve = ecole->GetEleveByMatricule(s.identifiant);
                if (!l.eleve)
                    l.eleve = ecole->GetEleveByCodeCarte(s.identifiant);
                l.date = DateOnly(s.date);
                l.heure = TimeOfHourMinute(s.heure);
                lignes << l;
            }
        } else if (genre == TGenreFichierAppareil::RepasScanner) {
            const auto lecture = LitRepasScanner(octets, nom);
            erreurs = lecture.erreurs;
            for (const TLigneRepasScanner &s : lecture.lignes) {
                TLigneGarderie l;
                l.fichier = chemin;
                l.ligne = s.ligne;
                // This flag is what makes validation reject the row. It also means that a file of
                // meal lines is never complete for archiving once it has rows.
                l.garderie = false;
                l.identifiant = QString::number(s.eleveId);
                l.eleve = ecole->GetEleveById(s.eleveId);
                l.date = DateOnly(s.date);
                l.typeRepasId = s.typeRepas;
                l.restaurantId = s.restaurantId;
                // An unknown meal type leaves the label empty and is not an error; the row keeps
                // the identifier it was read with.
                if (const TTypeRepas *t = ecole->GetTypesRepas()->FindById(s.typeRepas))
                    l.libelleRepas = t->LIBELLE;
                lignes << l;
            }
        } else {
            erreurs << TErreurLigneAppareil{nom, 0,
                                            QStringLiteral("Fichier %1 : ce n'est pas un fichier de garderie ni de "
                                                           "repas.")
                                                .arg(nom)};
        }
        if (!erreurs.isEmpty()) {
            // Nothing of a file with a bad line is listed: set aside whole.
            for (const TErreurLigneAppareil &e : erreurs)
                liste.erreurs << e.message;
            QString raison;
            // When the move fails, its reason joins the list and the file stays where it is, but
            // its rows are still left out.
            if (!MetFichierEnQuarantaine(chemin, dossiers.quarantaine, raison))
                liste.erreurs << raison;
            continue;
        }
        liste.lignes << lignes;
    }
    return liste;
}

// Handles only rows still waiting, so calling it again after an exception takes up the remaining
// files without touching rows already decided. Rows are updated after their file's commit, never
// before, which is what keeps them waiting when the commit is not reached.
void ValideScansGarderie(TEcole *ecole, QList<TLigneGarderie> &lignes)
{
    // Must come first: the code below uses the pupil pointer without testing it, and relies on no
    // waiting row being without one.
    for (TLigneGarderie &l : lignes)
        if (l.etat == kEtatGarderieEnAttente && (!l.garderie || !l.eleve))
            l.etat = kEtatGarderieRejetee;
    // The distinct files, in the order they first appear in the rows. Files with no waiting row
    // get no transaction.
    QStringList fichiers;
    for (const TLigneGarderie &l : lignes)
        if (l.etat == kEtatGarderieEnAttente && !fichiers.contains(l.fichier))
            fichiers << l.fichier;
    // Taken once before the loop, so all files of one call are judged and priced with the same
    // object.
    const TTarifsGarderie tarifs = ecole->GetGarderies()->GetTypesGarderies()->Tarifs();
    for (const QString &fichier : fichiers) {
        struct Resultat
        {
            // The position in the rows, valid because the list is not resized during the call.
            int index;
            TGarderieRetenue retenue;
            Currency cout;
            bool deja;
        };
        QList<Resultat> resultats;
        QList<TEleve *> touches;
        {
            // The block sets how long the transaction lives: an exception leaves it before Commit,
            // and the code after it runs only for a committed file.
            TTransactionArgent tx;
            // Read inside the lock: what another workstation recorded meanwhile counts.
            std::map<int, std::unique_ptr<TGarderiesEleve>> presences;
            // One set of presences per pupil and per transaction, shared by all the pupil's scans
            // in the file. The map owns them, and is emptied before the transaction object goes.
            for (qsizetype i = 0; i < lignes.size(); ++i) {
                TLigneGarderie &l = lignes[i];
                if (l.fichier != fichier || l.etat != kEtatGarderieEnAttente)
                    continue;
                TEleve *e = l.eleve;
                const QString site = e->GetEtude().CODE_IMPLANTATION.trimmed();
                const TGarderieRetenue r = ResoutScanGarderie(tarifs, site, l.date, l.heure);
                // Kind 0 records nothing and does not stop the file: the other rows go on, and
                // this one is rejected with its remark after the commit.
                if (r.type == 0) {
                    resultats << Resultat{int(i), r, Currency(), false};
                    continue;
                }
                // Priced at the retained time, not the scanned one: a scan at 18:20 brought back
                // to 18:00 is charged as 18:00.
                const Currency cout =
                    tarifs.ComputeCost(e->GetTarifGarderie(), site, l.date, TDateTime(), r.heure, {}, {});
                auto &p = presences[e->ELEVE_ID];
                // Loaded at the pupil's first recognised scan and tracked before anything is added
                // to it. A pupil whose scans are all of kind 0 is neither loaded nor saved.
                if (!p) {
                    p = std::make_unique<TGarderiesEleve>(e->ELEVE_ID, site, tarifs, ecole->AnneeScolaire,
                                                          ecole->GetDateDebutAnnee(), ecole->GetDateFinAnnee());
                    tx.Track(*p);
                    touches << e;
                }
                // The test is on kind and day, not on the time: where the day already holds an
                // evening presence, a further evening scan adds nothing, whatever its hour.
                const bool deja = p->ExistsPresence(r.type, l.date);
                if (!deja) {
                    auto *g = new TGarderieEleve;
                    g->ELEVE_ID = e->ELEVE_ID;
                    g->DATE_RELEVE = l.date;
                    g->TypeGarderie = std::uint8_t(r.type);
                    // A cost below zero is recorded as zero.
                    g->MONTANT = cout < Currency() ? Currency() : cout;
                    g->CODE_IMPLANTATION = site;
                    g->CODE_USER = ecole->CodeUtilisateur;
                    // A morning scan marks an arrival, while evening, Wednesday and midday scans
                    // mark a departure. Any other kind is recorded with neither time.
                    if (r.type == kGarderieMatin)
                        g->HEURE_ENTREE = r.heure;
                    else if (r.type == kGarderieSoir || r.type == kGarderieMercredi || r.type == kGarderieMidi)
                        g->HEURE_SORTIE = r.heure;
                    p->Add(g);
                }
                resultats << Resultat{int(i), r, cout, deja};
            }
            // One refused save gives up the whole file, since the throw comes before Commit. The
            // files already handled by earlier turns of the outer loop stay recorded.
            for (auto &[id, p] : presences)
                if (!p->Save())
                    throw EDistributor(QStringLiteral("Les garderies du fichier %1 n'ont pas été enregistrées : "
                                                      "elles ont été changées sur un autre poste.")
                                           .arg(QFileInfo(fichier).fileName()));
            tx.Commit();
        }
        // The pupils' own childcare data is released only now that the commit has succeeded, so
        // that it does not go on showing the state before this file.
        for (TEleve *e : touches)
            e->ReleaseGarderies();
        for (const Resultat &r : resultats) {
            TLigneGarderie &l = lignes[r.index];
            l.typeGarderie = r.retenue.type;
            l.heureRetenue = r.retenue.heure;
            l.cout = r.cout;
            if (r.retenue.type == 0) {
                l.etat = kEtatGarderieRejetee;
                l.remarque = kRemarqueGarderieNonReconnue;
            } else {
                // Both states count as done for archiving, which lets a file validated twice still
                // leave the waiting folder.
                l.etat = r.deja ? kEtatGarderieDejaEnregistree : kEtatGarderieEnregistree;
            }
        }
    }
}

// One row rejected or still waiting keeps its whole file in place. When that file is listed and
// validated again, its recorded rows come back as already recorded and are not charged twice.
QStringList ArchiveFichiersGarderie(const TDossiersGarderie &dossiers, const QList<TLigneGarderie> &lignes,
                                    TDateTime quand)
{
    QStringList archives;
    synchroGarderieCreeDossier(dossiers.traites);
    for (const QString &chemin : synchroGarderieFichiersEnAttente(dossiers.traitement)) {
        bool complet = true;
        for (const TLigneGarderie &l : lignes)
            if (l.fichier == chemin && l.etat != kEtatGarderieEnregistree && l.etat != kEtatGarderieDejaEnregistree)
                complet = false;
        if (!complet)
            continue;
        const QString nom = QFileInfo(chemin).fileName();
        const QString cible = QDir(dossiers.traites).filePath(NomFichierValide(nom, quand));
        // An existing target is never overwritten: the file stays waiting and its name is left out
        // of the result. The names returned are the original ones, without the date.
        if (!QFile::exists(cible) && QFile::rename(chemin, cible))
            archives << nom;
    }
    return archives;
}

QString MessageReglagesFtpGarderie(const TConfigFtpScans &config)
{
    QString message;
    // The three tests have no else on purpose, as each one overwrites the message before it: with
    // both account and address blank, the address is reported. Spaces alone count as blank.
    if (config.motDePasse.trimmed().isEmpty())
        message = QStringLiteral("Le mot de passe du serveur FTP n'est pas configuré.");
    if (config.utilisateur.trimmed().isEmpty())
        message = QStringLiteral("Le compte utilisateur du serveur FTP n'est pas configuré.");
    if (config.hote.trimmed().isEmpty())
        message = QStringLiteral("L'adresse du serveur FTP n'est pas configurée.");
    return message;
}

// A site that fails does not stop the next ones: the result turns false, and the error keeps the
// first reason met.
bool EnvoieSitesGarderie(TEcole *ecole, TClientFtpScans &ftp, const QStringList &sites,
                         const QString &dossierTravail, const TProgressionGarderie &progression, QString &erreur)
{
    erreur.clear();
    // Also protects the division by the number of sites below.
    if (sites.isEmpty()) {
        erreur = QStringLiteral("Aucune implantation n'a d'élèves : rien n'a été envoyé.");
        return false;
    }
    synchroGarderieCreeDossier(dossierTravail);
    const auto signale = [&](const QString &site, const QString &operation, int pourcent) {
        if (progression)
            progression(site, operation, pourcent);
    };
    // Whole-number division: three sites give steps of 33, so the percentages shown are 33, 66 and
    // 99.
    const int pas = 100 / int(sites.size());
    int pourcent = 0;
    bool toutEnvoye = true;
    const QString fichier = QDir(dossierTravail).filePath(kAppareilsElevesTxt);
    for (const QString &site : sites) {
        signale(site, QStringLiteral("Création de la liste des élèves"), pourcent);
        QString raison;
        // Without its list file the site is skipped entirely, photos and progress step included.
        if (!EcritFichierAppareil(fichier, OctetsAppareil(LignesElevesCourtes(ecole, site)), raison)) {
            if (erreur.isEmpty())
                erreur = raison;
            toutEnvoye = false;
            continue;
        }
        signale(site, QStringLiteral("Envoi de la liste des élèves"), pourcent);
        // A failed upload is noted but the site's photos are still tried. The server's error is
        // read at once, before another transfer can replace it.
        if (!UploadStudentList(ftp, site, fichier)) {
            if (erreur.isEmpty())
                erreur = QStringLiteral("La liste des élèves de l'implantation %1 n'a pas été envoyée : %2")
                             .arg(site, ftp.DerniereErreur());
            toutEnvoye = false;
        }
        // The same local name serves every site, so the file is removed before the next site's
        // list is written.
        QFile::remove(fichier);
        signale(site, QStringLiteral("Mise à jour des photos des élèves"), pourcent);
        // Taken before the send: a photo changed during it goes next time.
        const TDateTime debut = DebutEnvoiPhotosAppareils();
        const TDateTime depuis = DatePhotosAppareils(TFamilleAppareil::Garderie, site);
        QString raisonPhotos;
        if (SendPhotos(ecole, ftp, site, depuis, dossierTravail, TSuiviScan{}, &raisonPhotos)) {
            // On failure the old date stays, so the next send selects the same photos again,
            // including those that did arrive.
            ConfirmeEnvoiPhotosAppareils(TFamilleAppareil::Garderie, site, debut);
        } else {
            if (erreur.isEmpty())
                erreur = QStringLiteral("Les photos de l'implantation %1 n'ont pas toutes été envoyées : %2")
                             .arg(site, raisonPhotos);
            toutEnvoye = false;
        }
        pourcent += pas;
        signale(site, QString(), pourcent);
    }
    return toutEnvoye;
}

// A site that gives nothing simply adds what its downloads return to the count; there is no error
// text here.
int RecupereSitesGarderie(TClientFtpScans &ftp, const QStringList &sites, const QString &traitement)
{
    synchroGarderieCreeDossier(traitement);
    int recus = 0;
    for (const QString &site : sites) {
        recus += DownloadSiteScans(ftp, site, kAppareilsUploadPresencesScanner, traitement);
        recus += DownloadSiteScans(ftp, site, kAppareilsUploadListGarderieScanner, traitement);
    }
    return recus;
}

// Stops at the first device path that can be copied, leaving the message empty. The file is not
// erased from the reader here: that is a separate call, so a failure before archiving loses
// nothing.
bool RecupereLecteurGarderie(TAccesHandheld &lecteur, const QString &traitement, QString &message)
{
    message.clear();
    if (!lecteur.Init()) {
        message = QStringLiteral("Veuillez vérifier si votre lecteur de code à barre est allumé et connecté à "
                                 "votre ordinateur.");
        return false;
    }
    synchroGarderieCreeDossier(traitement);
    const QString local = NomLocalScan(traitement, kAppareilsPresencesTxt);
    for (const QString &chemin : synchroGarderieCheminsLecteur()) {
        try {
            // Failure is told by the exception alone, so reaching the next line means the copy was
            // made.
            lecteur.CopyFileFromCE(local, chemin);
            return true;
        } catch (const ERAPI2Exception &) {
            // Removes whatever a failed copy left behind, which would otherwise be listed as a
            // waiting file.
            QFile::remove(local);
        }
    }
    message = QStringLiteral("Aucune donnée à récupérer");
    return false;
}

void EffaceFichierLecteurGarderie(TAccesHandheld &lecteur)
{
    // The path the file was fetched from is not remembered, so all of them are tried, and a
    // failure on one does not stop the next.
    for (const QString &chemin : synchroGarderieCheminsLecteur()) {
        try {
            lecteur.DeleteFileOnCE(chemin);
        } catch (const ERAPI2Exception &) {
            // Not there: the reader keeps its file in one place only.
        }
    }
}
