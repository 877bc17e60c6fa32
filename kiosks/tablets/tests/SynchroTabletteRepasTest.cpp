// The administration side of the remote meal tablets: each site's files,
// the returned logs read and recorded once, over vsftpd the sends per site,
// the fetch and its verified delete.

#include "kiosks/tablets/SynchroTabletteRepas.h"

#include "core/Droits.h"
#include "core/ParamValues.h"
#include "core/TransactionArgent.h"
#include "kiosks/tablets/TabletteDistante.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/AutrePoste.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Follows remote meal tablets from the administration's side. The first tests place returned logs
// in the local processing folder, list them, record them and check the stored meals, the archived
// files and those left waiting. Listing parses the logs without storing meals, and recording works
// on that list, marking its lines and treating a file as the unit that is archived or kept. The
// later tests add an FTP server shared by the suite: pupils, meal types and changed photos are
// sent to a folder for each site, and logs are fetched and then deleted there. Lines that cannot
// be taken must be named, and running again must not store a meal twice.
void SynchEcrit(const QString &chemin, const QByteArray &octets)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << chemin.toStdString();
    f.write(octets);
}

// An unreadable file gives a marker instead of an empty array, so a missing file never passes for
// an empty one and the failure message shows the difference.
QByteArray SynchLit(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// The demo school with its meal catalogue and both sites open to the tablets.
class SynchroDistanteDb : public RepasAnneeDb
{
protected:
    // This work is in the constructor, so FtpSynchroDistante, whose SetUp does not call the one
    // above it, still gets the loaded year and both pupils. The sites are opened before LoadYear
    // so that the year is loaded with the flag set.
    SynchroDistanteDb()
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE IMPLANTATION SET FLG_RESERV_TABLETTE = 1"));
        q.ExecSQL();
        ecole = LoadYear();
        a = PupilOfClass(*ecole, '1');
        b = PupilOfClass(*ecole, 'P');
    }

    // Without a name this gives the processing folder itself, with one the path of that log inside
    // it.
    QString Traitement(const QString &nom = QString()) const
    {
        const QString d = QDir(dossier.path()).filePath(kDistanteTraitement);
        return nom.isEmpty() ? d : QDir(d).filePath(nom);
    }
    QString Traites() const { return QDir(dossier.path()).filePath(kDistanteTraites); }
    // One log line is pupil;date;type;restaurant. Ligne(a, "20250115;1;3") is the meal of pupil a
    // on 15 January 2025, type 1, taken at restaurant 3.
    static QByteArray Ligne(const TEleve *e, const char *reste)
    {
        return QByteArray::number(e->ELEVE_ID) + ';' + reste + "\r\n";
    }

    std::unique_ptr<TEcole> ecole;
    // Both pupils belong to the year held by ecole, so these pointers are no longer valid once
    // that year is replaced.
    TEleve *a = nullptr;
    TEleve *b = nullptr;
    QTemporaryDir dossier;
};

} // namespace

// A site's lines are its pupils as the school year lists them; the meal
// types are 1 and 2 only; the sites are those open to the tablets.
TEST_F(SynchroDistanteDb, SiteLinesMealTypesAndSites)
{
    ASSERT_TRUE(a && b);
    // A copy, because the pupil it is read from goes away when the year is reloaded further down.
    const QString site = a->GetEtude().CODE_IMPLANTATION;
    const QStringList lignes = LignesElevesDistantes(ecole.get(), site);
    // The three texts are given to a single arg call, which replaces them in one pass, so a
    // percent sign in a name is not taken for a placeholder.
    const QString ligneA = QStringLiteral("%1;%2;%3;%4")
                               .arg(a->ELEVE_ID)
                               .arg(a->GetNomMajuscule(), a->PRENOM, a->Classe->GetLibelle());
    EXPECT_TRUE(lignes.contains(ligneA)) << ligneA.toStdString();
    // The opposite check: starting from the lines, each must lead back to a known pupil of this
    // site, so pupils of another site would be noticed.
    for (const QString &l : lignes) {
        TEleve *e = ecole->GetEleveById(l.section(QLatin1Char(';'), 0, 0).toInt());
        ASSERT_NE(e, nullptr) << l.toStdString();
        EXPECT_EQ(e->GetEtude().CODE_IMPLANTATION, site);
    }

    // The catalogue holds four types; only those numbered 1 and 2 go.
    ASSERT_EQ(repas.id, 1);
    // These numbers come from the fixture, and the literal lines expected below depend on them.
    ASSERT_EQ(sandwich.id, 2);
    ASSERT_GT(crudites.id, 2);
    EXPECT_EQ(LignesTypesRepasDistants(ecole.get()),
              (QStringList{QStringLiteral("1;Repas chaud"), QStringLiteral("2;Sandwich")}));

    QStringList tous;
    ecole->GetListeImplantationsEleves(tous);
    EXPECT_EQ(SitesTablettesDistantes(ecole.get()), tous);
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("UPDATE IMPLANTATION SET FLG_RESERV_TABLETTE = 0 WHERE CODE_IMPLANTATION = :s"));
    q.ParamByName(QStringLiteral("s")).SetAsString(site);
    q.ExecSQL();
    // Cleared before the old year is destroyed, so that no later line uses a pupil that is gone.
    a = b = nullptr;
    ecole = LoadYear();
    EXPECT_FALSE(SitesTablettesDistantes(ecole.get()).contains(site));
}

// Bad lines are named with their file and line and keep their file waiting;
// unknown pupils and types are listed rejected; the rest is recorded once,
// with the tablet's restaurant; a run again records nothing twice.
TEST_F(SynchroDistanteDb, ReturnedLogsRecordedOnce)
{
    ASSERT_TRUE(a && b);
    const QString propre = QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-12h0m0s.txt");
    const QString abime = QStringLiteral("RepasEleves.txt-TILLEULS-15.1.2025-12h1m0s.txt");
    // The first log is well formed throughout, its unknown pupil included. The second has a date
    // of seven digits, a line of three fields, an unknown type 7 and one good line, in that order.
    SynchEcrit(Traitement(propre),
               Ligne(a, "20250115;1;3") + "999999;20250115;1;3\r\n" + Ligne(b, "20250114;2;3"));
    SynchEcrit(Traitement(abime), Ligne(a, "2025011;1;3") + Ligne(b, "20250115;1") +
                                      Ligne(b, "20250115;7;3") + Ligne(b, "20250116;1;3"));

    TListeDistante liste = ListeRepasDistants(ecole.get(), dossier.path());
    EXPECT_EQ(
        liste.erreurs,
        (QStringList{
            QStringLiteral("Fichier « %1 », ligne 1 : « 2025011 » n'est pas une date aaaammjj").arg(abime),
            QStringLiteral("Fichier « %1 », ligne 2 : 3 champ(s) au lieu de 4").arg(abime)}));
    // Malformed lines put the whole file in this list, by its full path, which is what later keeps
    // it from being archived.
    EXPECT_EQ(liste.illisibles, QStringList{Traitement(abime)});
    // Three lines from the first file and two from the second, as the two malformed ones are left
    // out. Index 3 is therefore the line with type 7, and index 4 the good one of the damaged
    // file.
    ASSERT_EQ(liste.lignes.size(), 5u);
    EXPECT_EQ(liste.lignes[1].erreur, QStringLiteral("Élève inconnu : 999999"));
    EXPECT_EQ(liste.lignes[3].erreur, QStringLiteral("Type de repas inconnu : 7"));
    EXPECT_EQ(liste.lignes[0].libelle, QStringLiteral("Repas chaud"));
    EXPECT_EQ(liste.lignes[2].date, Day(2025, 1, 14));

    const int avant = CountRows();
    const TBilanIntegrationDistante bilan =
        IntegreRepasDistants(ecole.get(), liste, dossier.path(), Clock::Now());
    // Pupil a on the 15th, pupil b on the 14th and pupil b on the 16th. The last comes from the
    // damaged file: its good line is recorded even though the file itself stays.
    EXPECT_EQ(bilan.enregistrees, 3);
    EXPECT_EQ(bilan.rejetees, 2);
    EXPECT_EQ(CountRows(), avant + 3);
    const QList<StoredMeal> repasA = Stored(false, a->ELEVE_ID, Day(2025, 1, 15));
    ASSERT_EQ(repasA.size(), 1);
    EXPECT_EQ(repasA[0].typeId, 1);
    // The restaurant is the last field of the line, here 3.
    EXPECT_EQ(repasA[0].borneId, 3);
    ASSERT_EQ(Stored(false, b->ELEVE_ID, Day(2025, 1, 14)).size(), 1);
    EXPECT_EQ(Stored(false, b->ELEVE_ID, Day(2025, 1, 14))[0].typeId, 2);
    // The clean file (an unknown pupil is listed, not blocking) is archived
    // under its stamped name; the damaged one waits.
    EXPECT_EQ(bilan.archives, QStringList{QStringLiteral(
                                  "RepasEleves.txt-CENTRE-15.1.2025-12h0m0s 15-01-2025 10.00.00.txt")});
    EXPECT_EQ(QDir(Traitement()).entryList(QDir::Files), QStringList{abime});

    TListeDistante encore = ListeRepasDistants(ecole.get(), dossier.path());
    EXPECT_EQ(encore.erreurs.size(), 2) << "named again at each run";
    const TBilanIntegrationDistante second =
        IntegreRepasDistants(ecole.get(), encore, dossier.path(), Clock::Now());
    EXPECT_EQ(second.enregistrees, 0);
    // Only the damaged file is left to read, and its one valid line, pupil b on the 16th, is found
    // already stored.
    EXPECT_EQ(second.deja, 1);
    EXPECT_EQ(CountRows(), avant + 3);
    EXPECT_TRUE(QFile::exists(Traitement(abime)));
}

// Without the meal rights nothing is recorded and the file waits.
TEST_F(SynchroDistanteDb, RefusedWithoutTheMealRights)
{
    ASSERT_TRUE(a);
    const QString nom = QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-12h0m0s.txt");
    SynchEcrit(Traitement(nom), Ligne(a, "20250115;1;3"));
    TListeDistante liste = ListeRepasDistants(ecole.get(), dossier.path());
    const int avant = CountRows();
    // The fixture's session is kept and put back right after the call, as CurrentUser is global.
    const TUser session = CurrentUser;
    // Every other right is granted, so that the empty authorisation alone explains the refusal.
    CurrentUser.SessionOuverte = true;
    CurrentUser.DroitModification = true;
    CurrentUser.DroitFinance = true;
    CurrentUser.Autorisation = 0;
    EXPECT_THROW(IntegreRepasDistants(ecole.get(), liste, dossier.path(), Clock::Now()), EDroitRefuse);
    CurrentUser = session;
    EXPECT_EQ(CountRows(), avant);
    EXPECT_TRUE(QFile::exists(Traitement(nom)));
    // The refusal comes before any line is marked, so the same list could be recorded later by a
    // user with the right.
    EXPECT_EQ(liste.lignes[0].etat, kEtatDistantAttente);
}

// Another workstation writing money: refused after the wait, nothing of the
// file written, the file waits; once it committed the same meal, the run
// records nothing twice.
TEST_F(SynchroDistanteDb, AnotherWorkstationFirst)
{
    ASSERT_TRUE(a && b);
    const QString nom = QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-12h0m0s.txt");
    SynchEcrit(Traitement(nom), Ligne(b, "20250115;2;3") + Ligne(a, "20250115;1;3"));
    // The wait is a static setting shared with the other tests, so its former value is kept and
    // put back below.
    const int delai = TTransactionArgent::DelaiAttente();
    TTransactionArgent::SetDelaiAttente(300);
    const int avant = CountRows();
    {
        TAutrePoste autre;
        // The other workstation holds the money lock and has written a meal for pupil a that is
        // not yet committed. Its type 2 and restaurant 9 differ from the log's 1 and 3, which
        // shows later whose row survived.
        autre.TientVerrouArgent([&] { EXPECT_TRUE(ecole->EnregistreRepasScan(a, 2, Day(2025, 1, 15), 9)); });
        TListeDistante liste = ListeRepasDistants(ecole.get(), dossier.path());
        const TBilanIntegrationDistante refus =
            IntegreRepasDistants(ecole.get(), liste, dossier.path(), Clock::Now());
        // Both lines are refused, although pupil b has no meal in conflict: the lock stops the
        // file as a whole.
        EXPECT_EQ(refus.rejetees, 2);
        EXPECT_EQ(liste.lignes[0].erreur,
                  QStringLiteral("Fichier non enregistré : ") + MessageVerrouArgent());
        ASSERT_EQ(refus.erreurs.size(), 1);
        EXPECT_TRUE(refus.erreurs[0].contains(nom));
        EXPECT_TRUE(QFile::exists(Traitement(nom)));
        // Commits the meal and ends the other workstation's hold, so the next run can take the
        // lock.
        autre.Valide();
    }
    TTransactionArgent::SetDelaiAttente(delai);
    // The one extra row is the other workstation's, which proves that the refused file left
    // nothing behind.
    EXPECT_EQ(CountRows(), avant + 1);
    // Read again from the file, so that the lines start as waiting and without the earlier error.
    TListeDistante liste = ListeRepasDistants(ecole.get(), dossier.path());
    const TBilanIntegrationDistante bilan =
        IntegreRepasDistants(ecole.get(), liste, dossier.path(), Clock::Now());
    EXPECT_EQ(liste.lignes[0].etat, kEtatDistantEnregistre);
    // Pupil a already has a meal that day, so the line counts as stored even though its type and
    // restaurant differ. Rows go up by two in all: the other workstation's and pupil b's.
    EXPECT_EQ(liste.lignes[1].etat, kEtatDistantDeja);
    EXPECT_EQ(CountRows(), avant + 2);
    const QList<StoredMeal> repasA = Stored(false, a->ELEVE_ID, Day(2025, 1, 15));
    ASSERT_EQ(repasA.size(), 1);
    EXPECT_EQ(repasA[0].borneId, 9) << "the other workstation's meal stays";
    // A file whose lines are all recorded or already there is finished, and is archived.
    EXPECT_EQ(bilan.archives.size(), 1);
}

// ---- over vsftpd

namespace {

// The process number makes the account name differ between two runs on the same machine.
QString SynchCompte()
{
    return QStringLiteral("quiosyn") + QString::number(::getpid());
}

class FtpSynchroDistante : public SynchroDistanteDb
{
protected:
    // The server is started once for the suite. The certificates come first because the server is
    // built from them, and they are deleted last.
    static void SetUpTestSuite()
    {
        pki = new mailpeers::MailPki;
        peer = new mailpeers::FtpsPeer(pki->Cert("server"), pki->Key("server"), SynchCompte());
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }
    void SetUp() override
    {
        // Skipping here keeps the test body from running, but TearDown is still called.
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        // The server's certificate comes from this same set, so the client is given the matching
        // authority file.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        // The server is shared, so whatever an earlier test left in the home folder would be
        // fetched or counted by the next one.
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively()
                       : QFile::remove(fi.absoluteFilePath());
        // The host carries the port, because the server does not listen on a fixed one.
        config = {QStringLiteral("127.0.0.1:%1").arg(peer->Port()), peer->Account(),
                  QLatin1String(mailpeers::FtpsPeer::kPassword), false};
    }
    void TearDown() override { QSettings().remove(QStringLiteral("Deploiement")); }

    static QString Serveur(const QString &relatif) { return QDir(peer->Home()).filePath(relatif); }
    // Writes straight into the server's folder instead of going through FTP. The files then belong
    // to the user running the tests, so the whole home is handed over to the account the server
    // works under.
    static void Depose(const QString &relatif, const QByteArray &octets)
    {
        SynchEcrit(Serveur(relatif), octets);
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    }
    // The photo as the database holds it, to compare with the bytes that reached the server.
    static QByteArray PhotoStockee(int eleveId)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT PHOTO FROM PHOTO_ELEVE WHERE ELEVE_ID = :i"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(eleveId);
        q.Open();
        return q.Fields(0).AsBytes();
    }

    TConfigFtpScans config;
    static mailpeers::MailPki *pki;
    static mailpeers::FtpsPeer *peer;
};
mailpeers::MailPki *FtpSynchroDistante::pki = nullptr;
mailpeers::FtpsPeer *FtpSynchroDistante::peer = nullptr;

} // namespace

// Each site's folder gets its pupils, its changed photos only and the two
// meal types; the photo date moves once, and a photo goes once.
TEST_F(FtpSynchroDistante, SendsEachSiteItsFiles)
{
    ASSERT_TRUE(a && b);
    const QString siteA = a->GetEtude().CODE_IMPLANTATION;
    const QString siteB = b->GetEtude().CODE_IMPLANTATION;
    // With both pupils at one site, the check that the other folder gets no photo would prove
    // nothing.
    ASSERT_NE(siteA, siteB);
    // The date of the last send decides which photos go: this is 9:00 and the photo is stamped
    // 9:30 below, so it counts as changed.
    GlobalParams.TABL_PHOTO = TDateTime::EncodeDateTime(2025, 1, 15, 9, 0, 0);
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(a->SavePhoto(photo, true));
    // Changed at 9:30 on the server's clock: well before the send starts.
    TQueryInternal date;
    date.SQL().Add(QStringLiteral("UPDATE PHOTO_ELEVE SET DATE_MODIF = :d WHERE ELEVE_ID = :i"));
    date.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime::EncodeDateTime(2025, 1, 15, 9, 30, 0));
    date.ParamByName(QStringLiteral("i")).SetAsInteger(a->ELEVE_ID);
    date.ExecSQL();
    QStringList journal;
    TSuiviDistant suivi;
    suivi.journal = [&](const QString &l) { journal << l; };

    const TBilanEnvoiDistant bilan = EnvoieSitesDistants(ecole.get(), config, dossier.path(), suivi);
    EXPECT_TRUE(bilan.message.isEmpty()) << bilan.message.toStdString();
    EXPECT_EQ(bilan.sites, 2);
    // Compared byte for byte, line endings included. The meal types are the same for both sites,
    // while the pupils differ.
    for (const QString &site : {siteA, siteB}) {
        EXPECT_EQ(SynchLit(Serveur(site + QStringLiteral("/ElevesTablette.txt"))),
                  OctetsTabletteDistante(LignesElevesDistantes(ecole.get(), site)));
        EXPECT_EQ(SynchLit(Serveur(site + QStringLiteral("/TypeRepas.txt"))),
                  QByteArray("1;Repas chaud\r\n2;Sandwich\r\n"));
    }
    const QString image = Serveur(siteA + QStringLiteral("/%1.jpg").arg(a->ELEVE_ID));
    EXPECT_EQ(SynchLit(image), PhotoStockee(a->ELEVE_ID)) << "the bytes as stored";
    // Pupil b's site has no changed photo, so its folder holds no image at all.
    EXPECT_EQ(QDir(Serveur(siteB)).entryList({QStringLiteral("*.jpg")}, QDir::Files), QStringList());
    EXPECT_TRUE(journal.contains(a->GetNomPrenom()));
    // The server's time of the send's start, past the photo's own stamp.
    TQueryInternal modif;
    modif.SQL().Add(QStringLiteral("SELECT DATE_MODIF FROM PHOTO_ELEVE WHERE ELEVE_ID = :i"));
    modif.ParamByName(QStringLiteral("i")).SetAsInteger(a->ELEVE_ID);
    modif.Open();
    // Compared with a second of slack. A date left behind the photo's own stamp would have the
    // photo sent again at each run.
    EXPECT_GE(GlobalParams.TABL_PHOTO.ToDateTime(), modif.Fields(0).AsDateTime().ToDateTime().addSecs(-1));
    TQueryInternal stocke;
    stocke.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'TABL_PHOTO'"));
    stocke.Open();
    // The new date must also be in the PARAM table, in the same text form, or it would be lost
    // with the program's memory.
    EXPECT_EQ(stocke.Fields(0).AsString(), FormatParamDateTime(GlobalParams.TABL_PHOTO));
    EXPECT_TRUE(QDir(QDir(dossier.path()).filePath(kDistanteEnvoi)).isEmpty()) << "nothing left prepared";

    // Removing the image from the server makes a second send visible: if the photo went again, the
    // file would be back.
    QFile::remove(image);
    // The clock moves on five minutes, so the second send starts later than the date stored by the
    // first.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 5, 0));
    ASSERT_TRUE(EnvoieSitesDistants(ecole.get(), config, dossier.path()).message.isEmpty());
    EXPECT_FALSE(QFile::exists(image)) << "sent once";
}

// Returned logs are fetched, deleted on the server once here, and recorded;
// site folders and names led by a digit stay; a log the server will not
// delete is not kept here.
TEST_F(FtpSynchroDistante, FetchDeletesOnlyWhatArrived)
{
    ASSERT_TRUE(a);
    const QString log = QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-12h0m0s.txt");
    // Three files that must be told apart: a returned log, a name starting with a digit, and a
    // file in a site's folder. Only the first is to be fetched and deleted.
    Depose(log, Ligne(a, "20250115;2;6"));
    Depose(QStringLiteral("0123.txt"), "x");
    Depose(QStringLiteral("CENTRE/ElevesTablette.txt"), "1;A;B;C\r\n");
    const QStringList sites = SitesTablettesDistantes(ecole.get());

    const TBilanRecuperationDistante bilan = RecupereRepasDistants(config, sites, dossier.path());
    EXPECT_EQ(bilan.recus, 1);
    EXPECT_TRUE(bilan.erreurs.isEmpty()) << bilan.erreurs.join('\n').toStdString();
    EXPECT_EQ(QDir(Traitement()).entryList(QDir::Files), QStringList{log});
    EXPECT_FALSE(QFile::exists(Serveur(log)));
    EXPECT_TRUE(QFile::exists(Serveur(QStringLiteral("0123.txt"))));
    EXPECT_TRUE(QFile::exists(Serveur(QStringLiteral("CENTRE/ElevesTablette.txt"))));

    TListeDistante liste = ListeRepasDistants(ecole.get(), dossier.path());
    // Goes on from the fetched copy to the stored meal, showing that the log arrived whole.
    ASSERT_EQ(IntegreRepasDistants(ecole.get(), liste, dossier.path(), Clock::Now()).enregistrees, 1);
    // value(0) gives a default entry when the list is empty, so a meal that was not stored fails
    // the comparison instead of reading out of range.
    EXPECT_EQ(Stored(false, a->ELEVE_ID, Day(2025, 1, 15)).value(0).borneId, 6);

    // The root folder closed to the account: the log cannot be deleted.
    const QString bloque = QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-13h0m0s.txt");
    Depose(bloque, Ligne(a, "20250116;1;6"));
    // Deleting a file needs write access to its folder, not to the file. The home goes to root
    // while the log still belongs to the account, and others may read and enter but not write, so
    // the log can be downloaded but not removed.
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("root"), peer->Home()});
    QFile::setPermissions(peer->Home(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::ExeOther);
    const TBilanRecuperationDistante refus = RecupereRepasDistants(config, sites, dossier.path());
    // Handed back before the checks, because a failed ASSERT would leave the test with the folder
    // still closed.
    QProcess::execute(QStringLiteral("chown"), {peer->Account(), peer->Home()});
    EXPECT_EQ(refus.recus, 0);
    ASSERT_EQ(refus.erreurs.size(), 1);
    EXPECT_TRUE(refus.erreurs[0].startsWith(
        QStringLiteral("Le fichier « %1 » n'a pas pu être supprimé").arg(bloque)));
    // The local copy is dropped because the log is still on the server and the next fetch will
    // bring it again.
    EXPECT_FALSE(QFile::exists(Traitement(bloque)));
    EXPECT_TRUE(QFile::exists(Serveur(bloque)));
}

// A missing value of the account: said, nothing sent nor fetched.
TEST_F(FtpSynchroDistante, MissingAccountValues)
{
    // Each case names a field of the account through a member pointer, so the loop can empty that
    // one and leave the other values valid.
    const struct
    {
        QString TConfigFtpScans::*champ;
        const char *message;
    } cas[] = {{&TConfigFtpScans::hote, "Aucun serveur FTP n'est défini"},
               {&TConfigFtpScans::utilisateur, "Aucun utilisateur FTP n'est défini"},
               {&TConfigFtpScans::motDePasse, "Aucun mot de passe FTP n'est défini"}};
    // A log is waiting on the server, so a fetch that went ahead despite the incomplete account
    // would be noticed.
    Depose(QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-12h0m0s.txt"), "1;20250115;1;1\r\n");
    for (const auto &c : cas) {
        TConfigFtpScans incomplet = config;
        incomplet.*c.champ = QString();
        // The send reports through a single message and the fetch through a list of errors, but
        // the text is the same for both.
        EXPECT_EQ(EnvoieSitesDistants(ecole.get(), incomplet, dossier.path()).message,
                  QString::fromUtf8(c.message));
        EXPECT_EQ(RecupereRepasDistants(incomplet, {}, dossier.path()).erreurs,
                  QStringList{QString::fromUtf8(c.message)});
    }
    // The log is still there and alone: nothing was fetched, and no site folder was created by a
    // send.
    EXPECT_EQ(QDir(peer->Home()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-12h0m0s.txt")}));

    // The school's account is the second window's.
    GlobalParams.TABL_FTP_A = QStringLiteral(" tablettes.example ");
    GlobalParams.TABL_FTP_U = QStringLiteral("ecole");
    GlobalParams.TABL_FTP_P = QStringLiteral("pw");
    const TConfigFtpScans ecoleCompte = ConfigDepotSynchro(TCompteDepot::Ecole);
    EXPECT_EQ(ecoleCompte.hote, QStringLiteral("tablettes.example"));
    EXPECT_EQ(ecoleCompte.utilisateur, QStringLiteral("ecole"));
    EXPECT_EQ(ecoleCompte.motDePasse, QStringLiteral("pw"));
}
