// Childcare scans: the kind and time a scan is recorded with, the listing of
// the waiting files, their validation into presences, the archive, and the
// handheld reader.

#include "absences/ClientFtpScans.h"
#include "absences/HandheldScanner.h"
#include "childcare/Class_TypeGarderie.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/devicesync/SynchroGarderie.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Builds a bare time of day with zero seconds, so expected values compare equal to times kept to
// the whole minute.
TDateTime SgH(int h, int m)
{
    return TDateTime::EncodeTime(h, m, 0);
}

// Builds one tariff row. c1 is the first price in cents, the second is set from it, and fields not
// assigned here keep their defaults.
TLigneTarifGarderie SgTarif(int famille, int jour, TDateTime debut, TDateTime fin, int forfait, int scan, int c1)
{
    TLigneTarifGarderie l;
    l.TYPE_FAMILLE = std::uint8_t(famille);
    l.TYPE_JOUR = std::uint8_t(jour);
    l.HEURE_DEBUT_SCAN = debut;
    l.HEURE_FIN_SCAN = fin;
    l.TYPE_FORFAIT = std::uint8_t(forfait);
    l.TYPE_SCAN = std::uint8_t(scan);
    // Raw Currency units are hundredths of a cent, hence the factor 100: 30 cents becomes raw
    // 3000, that is 0.30.
    l.TARIF_1 = Currency::FromRaw(std::int64_t(c1) * 100);
    // Ten cents below TARIF_1, so a cost taken from the wrong column shows up: two morning
    // quarters would give 40 cents instead of 60.
    l.TARIF_2 = Currency::FromRaw(std::int64_t(c1 - 10) * 100);
    return l;
}

// Morning every day 07:00-08:15, evening except Wednesday 15:30-18:30,
// Wednesday 12:00-18:00; every site.
QList<TLigneTarifGarderie> SgTarifsUsuels(bool matin = true)
{
    // Each kind has its own billing step and price (quarter-hour 30, half-hour 60, hour 100
    // cents), so an expected cost also tells which row was used.
    QList<TLigneTarifGarderie> l;
    if (matin)
        l << SgTarif(kGarderieMatin, kJourTousLesJours, SgH(7, 0), SgH(8, 15), kForfaitQuartHeure, kScanArrivee, 30);
    l << SgTarif(kGarderieSoir, kJourSaufMercredi, SgH(15, 30), SgH(18, 30), kForfaitDemiHeure, kScanDepart, 60);
    // Day type 3 is Wednesday alone. The evening row leaves that day out, so the two afternoon
    // rows do not compete for the same scan.
    l << SgTarif(kGarderieMercredi, 3, SgH(12, 0), SgH(18, 0), kForfaitHeure, kScanDepart, 100);
    return l;
}

// Holds the usual rows in memory only, so the scan rules can be checked without a database.
TTarifsGarderie SgTarifsPurs(bool matin = true)
{
    TTarifsGarderie t;
    for (const TLigneTarifGarderie &l : SgTarifsUsuels(matin))
        t.Lignes.push_back(l);
    // Takes no argument and so can only work from what the object already holds: it has to follow
    // the last row added.
    t.DeduitModeImplantation();
    return t;
}

// A scan inside a window keeps its time, and one just outside is pulled back to the nearest edge
// of the window. When no kind applies, the type is 0 and the time comes back unchanged.
TEST(ScanGarderie, KindAndRecordedTime)
{
    // 3 March 2025 is a Monday, and adding whole days to a TDateTime moves the date, so lundi + 5
    // is Saturday the 8th.
    const TDateTime lundi = TDateTime::EncodeDate(2025, 3, 3), mardi = lundi + 1, mercredi = lundi + 2,
                    samedi = lundi + 5;
    struct Cas
    {
        const char *nom;
        // False leaves the morning row out of the tariffs, which is what separates the two early
        // Saturday cases.
        bool matin;
        TDateTime date, heure;
        int type;
        TDateTime retenue;
    };
    // On Tuesday, 18:40 is past the evening end and is recorded as 18:30, while 12:00 lies after
    // 08:15 and before 15:30 and gets no kind. On Saturday, 06:50 becomes 07:00 only through the
    // every-day morning row, and 18:40 stays without a kind.
    const Cas cas[] = {
        {"inside the evening window", true, mardi, SgH(16, 10), kGarderieSoir, SgH(16, 10)},
        {"after the evening windows", true, mardi, SgH(18, 40), kGarderieSoir, SgH(18, 30)},
        {"before the morning windows", true, lundi, SgH(6, 50), kGarderieMatin, SgH(7, 0)},
        {"after the Wednesday windows", true, mercredi, SgH(18, 40), kGarderieMercredi, SgH(18, 0)},
        {"Wednesday evening is not the weekday evening", true, mercredi, SgH(19, 0), kGarderieMercredi,
         SgH(18, 0)},
        {"between the windows", true, mardi, SgH(12, 0), 0, SgH(12, 0)},
        {"Saturday before the morning", true, samedi, SgH(6, 50), kGarderieMatin, SgH(7, 0)},
        {"Saturday evening", true, samedi, SgH(18, 40), 0, SgH(18, 40)},
        {"Saturday without morning rows", false, samedi, SgH(6, 50), 0, SgH(6, 50)},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const TGarderieRetenue r = ResoutScanGarderie(SgTarifsPurs(c.matin), QStringLiteral("IMP1"), c.date, c.heure);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.heure, c.retenue);
    }
}

// Only one message is given at a time, for the first missing setting in the order host, account,
// password. A value made of spaces counts as missing, and a complete configuration gives an empty
// message.
TEST(ScanGarderie, FtpSettingsServerMessageWins)
{
    struct Cas
    {
        QString hote, utilisateur, motDePasse, message;
    };
    const QString serveur = QStringLiteral("L'adresse du serveur FTP n'est pas configurée.");
    const QString compte = QStringLiteral("Le compte utilisateur du serveur FTP n'est pas configuré.");
    const QString mdp = QStringLiteral("Le mot de passe du serveur FTP n'est pas configuré.");
    const Cas cas[] = {
        {"ftp.ecole.be", "garderie", "secret", {}},
        {"", "", "secret", serveur},
        {"ftp.ecole.be", " ", "", compte},
        {"ftp.ecole.be", "garderie", "  ", mdp},
        {"", "", "", serveur},
    };
    for (const Cas &c : cas) {
        TConfigFtpScans config{c.hote, c.utilisateur, c.motDePasse, false};
        EXPECT_EQ(MessageReglagesFtpGarderie(config), c.message) << c.hote.toStdString();
    }
}

// Copying from the reader and erasing it are separate calls, so data leaves the device only when
// the caller asks for it after a successful copy.
TEST(ScanGarderie, HandheldReaderCopyAndItsRefusals)
{
    QTemporaryDir dir;
    // The test never creates this folder; the copy has to work even though it does not exist
    // beforehand.
    const QString traitement = dir.filePath(QStringLiteral("Traitement"));
    QString message;
    TSimulateurHandheld absent;
    absent.connecte = false;
    EXPECT_FALSE(RecupereLecteurGarderie(absent, traitement, message));
    EXPECT_EQ(message, QStringLiteral("Veuillez vérifier si votre lecteur de code à barre est allumé et connecté à "
                                      "votre ordinateur."));
    // A connected reader with no file on it is refused with a different message from an absent
    // one, and leaves no empty file behind.
    TSimulateurHandheld vide;
    EXPECT_FALSE(RecupereLecteurGarderie(vide, traitement, message));
    EXPECT_EQ(message, QStringLiteral("Aucune donnée à récupérer"));
    EXPECT_TRUE(QDir(traitement).entryList(QDir::Files).isEmpty());

    TSimulateurHandheld lecteur;
    // This row ends right after the time, without the closing semicolon that the dropped files
    // carry.
    lecteur.fichiers[kFichierHandheldCarte] = "80;20250304;M1;07:45:30\r\n";
    ASSERT_TRUE(RecupereLecteurGarderie(lecteur, traitement, message));
    // An earlier copy still waiting is kept beside the new one.
    ASSERT_TRUE(RecupereLecteurGarderie(lecteur, traitement, message));
    // In name order the numbered copy comes first, because a space sorts before a dot.
    EXPECT_EQ(QDir(traitement).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("Presences (2).txt"), QStringLiteral("Presences.txt")}));
    EffaceFichierLecteurGarderie(lecteur);
    EXPECT_TRUE(lecteur.fichiers.isEmpty());
}

// Registers the kiosks tables from a constructor, so that a fixture can have it done before
// another base class is built.
struct SgSchemaKiosques
{
    SgSchemaKiosques() { RegisterKiosksSchema(); }
};

// Base classes are built in the order written here, so the schema is registered before the
// RepasAnneeDb constructor runs. Swapping the two bases would register it too late for that
// constructor.
class SynchroGarderieDb : private SgSchemaKiosques, public RepasAnneeDb
{
protected:
    SynchroGarderieDb() : RepasAnneeDb(false)
    {
        TTypesGarderies t;
        for (const TLigneTarifGarderie &l : SgTarifsUsuels()) {
            auto *row = new TTypeGarderie;
            // Copies only the tariff part into the new row; what TTypeGarderie adds of its own
            // keeps its default values.
            static_cast<TLigneTarifGarderie &>(*row) = l;
            t.Add(row);
        }
        // The tariffs are saved before the year is loaded, so they are in the database for
        // everything that follows. The check is an EXPECT because the ASSERT macros cannot be used
        // in a constructor.
        EXPECT_TRUE(t.Save());
        ecole = LoadYear();
        dossiers = DossiersGarderie(dir.path());
        // Depose opens files directly in this folder, and QFile does not create missing folders.
        QDir().mkpath(dossiers.traitement);
        a = PupilOfClass(*ecole, 'P');
        b = PupilOfClass(*ecole, 'M');
    }

    // Writes the bytes untouched, so byte order marks and CR LF reach the reader as given, and
    // replaces a file of the same name. A failed ASSERT leaves only this helper, not the calling
    // test.
    void Depose(const QString &nom, const QByteArray &octets) const
    {
        QFile f(QDir(dossiers.traitement).filePath(nom));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
    }

    // Counts the rows in the database itself, so the answer does not depend on the objects loaded
    // in ecole.
    static int Presences(int eleveId)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) AS N FROM PRESENCES WHERE ELEVE_ID = :i"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(eleveId);
        q.Open();
        return q.FieldByName(QStringLiteral("N")).AsInteger();
    }

    static QStringList Fichiers(const QString &dossier) { return QDir(dossier).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    std::unique_ptr<TEcole> ecole;
    TDossiersGarderie dossiers;
    // Both pupils come from ecole, so a test that replaces ecole has to fetch them again by id.
    // They may be null, hence the assertions at the start of the tests.
    TEleve *a = nullptr;
    TEleve *b = nullptr;
};

// Follows one batch through listing, validation and archiving, then feeds an archived file back
// in. The number prefixes of the file names fix the order of the rows, on which the indexes below
// rely.
TEST_F(SynchroGarderieDb, ScansBecomePresencesOnceAndOnlyCompleteFilesAreArchived)
{
    ASSERT_TRUE(a && b);
    // The costs expected below are TARIF_1 amounts, so the test stops here if either pupil is on
    // another tariff.
    ASSERT_EQ(a->GetTarifGarderie(), 0);
    ASSERT_EQ(b->GetTarifGarderie(), 0);
    {
        TQuery u(DataModule1->DBItm);
        // The badge is written straight to the table, so the year already in memory does not know
        // it until it is loaded again.
        u.SQL().Add(QStringLiteral("UPDATE ELEVES SET CODE_CARTE = 'CARTE77' WHERE ELEVE_ID = :i"));
        u.ParamByName(QStringLiteral("i")).SetAsInteger(b->ELEVE_ID);
        u.ExecSQL();
    }
    // The ids are copied first, because assigning the new year destroys the old one, and with it
    // the pupils a and b pointed to.
    const int idA = a->ELEVE_ID, idB = b->ELEVE_ID;
    ecole = LoadYear();
    a = ecole->GetEleveById(idA);
    b = ecole->GetEleveById(idB);
    const QByteArray ma = a->GetMatricule().toLatin1();
    // Tuesday 4 March 2025: a arrives 07:45:30, b (by badge) leaves after the windows; a twice.
    Depose(QStringLiteral("1_Presences.txt"), "\xEF\xBB\xBF"
                                              "80;20250304;" + ma + ";07:45:30;\r\n80;20250304;CARTE77;18:40:00;\r\n"
                                              "80;20250304;" + ma + ";07:50:00;\r\n");
    // One row names a code that no pupil has, the other is good: a on Wednesday 5 March, after the
    // window. The pair shows that a good row is recorded even when its neighbour is rejected.
    Depose(QStringLiteral("2_ListGarderie.txt"), "80;20250304;INCONNU9;16:00:00;\r\n80;20250305;" + ma +
                                                     ";18:40:00;\r\n");
    // The second row stops after the date. Its complete first row must not be listed either, since
    // the file is set aside as a whole.
    Depose(QStringLiteral("3_Presences.txt"), "80;20250304;" + ma + ";16:00:00\r\n80;20250304\r\n");
    // A meal line starts with a pupil id rather than 80, yet it does not block the batch: it is
    // listed as a row that is not childcare.
    Depose(QStringLiteral("4_Repas.txt"), QByteArray::number(a->ELEVE_ID) + ";20250304;999;1;\r\n");

    TListeGarderie liste = ListeScansGarderie(ecole.get(), dossiers);
    ASSERT_FALSE(liste.bloque);
    // The torn file is counted here although it adds no row.
    EXPECT_EQ(liste.fichiers, 4);
    // The torn file is set aside whole, named with its line; the others go on.
    ASSERT_EQ(liste.erreurs.size(), 1);
    EXPECT_TRUE(liste.erreurs[0].contains(QStringLiteral("3_Presences.txt"))) << liste.erreurs[0].toStdString();
    EXPECT_TRUE(liste.erreurs[0].contains(QLatin1Char('2'))) << liste.erreurs[0].toStdString();
    EXPECT_EQ(Fichiers(dossiers.quarantaine).size(), 1);
    // Three rows from the first file, two from the second and one from the meal file. The ASSERT
    // also protects the fixed indexes used from here on.
    ASSERT_EQ(liste.lignes.size(), 6);
    // The seconds of 07:45:30 are dropped at listing time.
    EXPECT_EQ(liste.lignes[0].heure, SgH(7, 45));
    EXPECT_EQ(liste.lignes[1].eleve, b);
    EXPECT_EQ(liste.lignes[3].eleve, nullptr);
    EXPECT_FALSE(liste.lignes[5].garderie);

    // The outcome is written back into the same rows: state, kind, recorded time and cost. The
    // archive step later decides from those states.
    ValideScansGarderie(ecole.get(), liste.lignes);
    struct Attendu
    {
        // A type of 0 marks a rejected row, for which only the state is compared.
        int etat, type;
        TDateTime heure;
        int centimes;
        QString remarque;
    };
    // Mornings are charged up to the end of the window and afternoons from its start, with a
    // started step counted in full. 07:50 to 08:15 is 25 minutes, so two quarters at 30 cents make
    // 60; 15:30 to 18:30 is six half-hours at 60, so 360; Wednesday is six hours at 100, so 600.
    const Attendu attendus[] = {
        {kEtatGarderieEnregistree, kGarderieMatin, SgH(7, 45), 60, {}},     // two quarters to 08:15
        {kEtatGarderieEnregistree, kGarderieSoir, SgH(18, 30), 360, {}},    // six half-hours from 15:30
        {kEtatGarderieDejaEnregistree, kGarderieMatin, SgH(7, 50), 60, {}}, // same kind, same day
        {kEtatGarderieRejetee, 0, {}, 0, {}},                               // unknown pupil
        {kEtatGarderieEnregistree, kGarderieMercredi, SgH(18, 0), 600, {}}, // six hours from 12:00
        {kEtatGarderieRejetee, 0, {}, 0, {}},                               // a meal line
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TLigneGarderie &l = liste.lignes[i];
        EXPECT_EQ(l.etat, attendus[i].etat);
        if (attendus[i].type != 0) {
            EXPECT_EQ(l.typeGarderie, attendus[i].type);
            EXPECT_EQ(l.heureRetenue, attendus[i].heure);
            EXPECT_EQ(l.cout, Currency::FromRaw(std::int64_t(attendus[i].centimes) * 100));
        }
    }
    // Tuesday morning and Wednesday for a; the second Tuesday morning scan adds no row.
    EXPECT_EQ(Presences(a->ELEVE_ID), 2);
    EXPECT_EQ(Presences(b->ELEVE_ID), 1);
    {
        TQuery q(DataModule1->DBItm);
        // Reads the row back from the table, to show that the clamped time and its cost were
        // stored and not merely set on the line in memory.
        q.SQL().Add(QStringLiteral("SELECT HEURE_SORTIE, MONTANT, CODE_USER FROM PRESENCES WHERE ELEVE_ID = :i"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(b->ELEVE_ID);
        q.Open();
        EXPECT_EQ(TimeOfHourMinute(q.FieldByName(QStringLiteral("HEURE_SORTIE")).AsDateTime()), SgH(18, 30));
        EXPECT_EQ(q.FieldByName(QStringLiteral("MONTANT")).AsCurrency(), Currency::FromRaw(36000));
        EXPECT_EQ(q.FieldByName(QStringLiteral("CODE_USER")).AsString(), QStringLiteral("SECR"));
    }

    // Only the file whose every row went in is archived, under its stamped name.
    const QStringList archives =
        ArchiveFichiersGarderie(dossiers, liste.lignes, TDateTime::EncodeDateTime(2025, 3, 5, 9, 7, 3));
    // A row already recorded counts as done, so the repeated scan does not hold back the first
    // file. The unknown pupil keeps the second file waiting even though its other row went in, and
    // the meal line keeps the fourth.
    EXPECT_EQ(archives, QStringList{QStringLiteral("1_Presences.txt")});
    // The stamp goes before the extension, with dots in the time because Windows does not allow
    // colons in file names.
    EXPECT_EQ(Fichiers(dossiers.traites), QStringList{QStringLiteral("1_Presences 05-03-2025 09.07.03.txt")});
    EXPECT_EQ(Fichiers(dossiers.traitement),
              QStringList({QStringLiteral("2_ListGarderie.txt"), QStringLiteral("4_Repas.txt")}));

    // The same scans brought back (an archive opened again) record nothing more.
    QFile::copy(QDir(dossiers.traites).filePath(Fichiers(dossiers.traites)[0]),
                QDir(dossiers.traitement).filePath(QStringLiteral("1_Presences.txt")));
    // The year is loaded afresh, so the duplicates have to be recognised from what the database
    // holds, not from objects left by the first pass.
    auto ecole2 = LoadYear();
    TListeGarderie encore = ListeScansGarderie(ecole2.get(), dossiers);
    ValideScansGarderie(ecole2.get(), encore.lignes);
    // The second file is still waiting and is listed again too, so only rows from the returned
    // archive are checked here. The counts below cover the Wednesday row it brings back.
    for (const TLigneGarderie &l : encore.lignes)
        if (l.fichier.endsWith(QStringLiteral("1_Presences.txt")))
            EXPECT_EQ(l.etat, kEtatGarderieDejaEnregistree);
    EXPECT_EQ(Presences(a->ELEVE_ID), 2);
    EXPECT_EQ(Presences(b->ELEVE_ID), 1);
}

// A single row with code 81 stops the whole batch, the good file included. Unlike a torn file,
// nothing is set aside: both files stay where they are and no row is handed on for validation.
TEST_F(SynchroGarderieDb, ACodeOtherThan80BlocksEverything)
{
    ASSERT_TRUE(a);
    const QByteArray ma = a->GetMatricule().toLatin1();
    Depose(QStringLiteral("ListGarderie_A.txt"), "80;20250304;" + ma + ";16:00:00;\r\n");
    Depose(QStringLiteral("Presences_B.txt"),
           "80;20250304;" + ma + ";07:45:00;\r\n80;20250304;" + ma + ";08:00:00;\r\n81;20250304;" + ma +
               ";16:00:00;\r\n");
    TListeGarderie liste = ListeScansGarderie(ecole.get(), dossiers);
    EXPECT_TRUE(liste.bloque);
    EXPECT_TRUE(liste.lignes.isEmpty());
    EXPECT_TRUE(Fichiers(dossiers.quarantaine).isEmpty());
    EXPECT_EQ(Fichiers(dossiers.traitement).size(), 2);
    EXPECT_EQ(Presences(a->ELEVE_ID), 0);
}

// Runs the same scan under several accounts. Presences are not removed between rounds, so the
// counts hold only if the refused accounts come before the accepted one, and only one account is
// accepted.
TEST_F(SynchroGarderieDb, RecordingNeedsTheChildcareModuleAndAccount)
{
    ASSERT_TRUE(a);
    const QByteArray ma = a->GetMatricule().toLatin1();
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        if (u.manque == TManqueDroit::AnneePassee)
            continue;
        SCOPED_TRACE(u.nom);
        Depose(QStringLiteral("Presences.txt"), "80;20250304;" + ma + ";07:45:00;\r\n");
        // Listed before the restricted session opens, so the refusal tested is that of the
        // validation alone.
        TListeGarderie liste = ListeScansGarderie(ecole.get(), dossiers);
        ASSERT_EQ(liste.lignes.size(), 1);
        // Refusal is expected of an account that lacks the money right or the module.
        const bool refuse = RefuseAttendu(u.manque, {.argent = true, .module = true});
        // Lives until the end of this round, so the next listing is made outside it.
        SessionDroits session(u.user);
        if (refuse) {
            // The refusal must come before any change: the row is still waiting, no presence
            // exists, and a file with a waiting row is not archived.
            EXPECT_THROW(ValideScansGarderie(ecole.get(), liste.lignes), EDroitRefuse);
            EXPECT_EQ(liste.lignes[0].etat, kEtatGarderieEnAttente);
            EXPECT_EQ(Presences(a->ELEVE_ID), 0);
            EXPECT_TRUE(ArchiveFichiersGarderie(dossiers, liste.lignes, TDateTime::EncodeDateTime(2025, 3, 5, 9, 0, 0))
                            .isEmpty());
        } else {
            ValideScansGarderie(ecole.get(), liste.lignes);
            EXPECT_EQ(liste.lignes[0].etat, kEtatGarderieEnregistree);
            EXPECT_EQ(Presences(a->ELEVE_ID), 1);
        }
        // Neither branch moves the file away, so it is taken out before the next account's round.
        QFile::remove(QDir(dossiers.traitement).filePath(QStringLiteral("Presences.txt")));
    }
}

// The drop box on vsftpd with the test authority, one account a process.
class SynchroGarderieFtp : public SynchroGarderieDb
{
protected:
    // The server is started once and shared by the tests of the suite. The process id in the
    // account name keeps test processes running side by side apart, and the certificates are made
    // first because the server is given them.
    static void SetUpTestSuite()
    {
        pki = new mailpeers::MailPki;
        peer = new mailpeers::FtpsPeer(pki->Cert("server"), pki->Key("server"),
                                       QStringLiteral("quiogard") + QString::number(::getpid()));
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
    }
    void SetUp() override
    {
        // Where the server could not be started, the tests are skipped with its reason instead of
        // failing.
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        // Clients built after this accept the test server's certificate, which this authority
        // signed.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        // The server outlives each test, so files left by an earlier one are cleared from its home
        // folder.
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively() : QFile::remove(fi.absoluteFilePath());
    }
    // Removing the group name drops every key under it, so the test authority does not leak into
    // other tests.
    void TearDown() override { QSettings().remove(QStringLiteral("Deploiement")); }

    static TConfigFtpScans Config()
    {
        return {QStringLiteral("127.0.0.1:%1").arg(peer->Port()), peer->Account(),
                QLatin1String(mailpeers::FtpsPeer::kPassword), false};
    }
    // Places a file straight on the server's disk, creating its folders as needed.
    static void SurServeur(const QString &relatif, const QByteArray &octets)
    {
        const QString chemin = QDir(peer->Home()).filePath(relatif);
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
        f.close();
        // The files and folders were created by the test's own user. The fetch deletes through the
        // server account, which needs write access to the folder as well, so the whole home is
        // handed over.
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    }
    // Gives the path on disk of something on the server, so results are checked without going
    // through the client under test.
    static QString Serveur(const QString &relatif) { return QDir(peer->Home()).filePath(relatif); }

    static mailpeers::MailPki *pki;
    static mailpeers::FtpsPeer *peer;
};
mailpeers::MailPki *SynchroGarderieFtp::pki = nullptr;
mailpeers::FtpsPeer *SynchroGarderieFtp::peer = nullptr;

TEST_F(SynchroGarderieFtp, EachSiteGetsItsShortPupilFileAndThePhotoDateMovesAfterTheUpload)
{
    QStringList sites;
    ecole->GetListeImplantationsEleves(sites);
    ASSERT_FALSE(sites.isEmpty());
    // Read before sending, as the mark that each site's date must pass once its file is up.
    const TDateTime avant = DatePhotosAppareils(TFamilleAppareil::Garderie, sites[0]);
    TClientFtpScans ftp(Config());
    QStringList etapes;
    QList<int> pourcents;
    QString erreur;
    ASSERT_TRUE(EnvoieSitesGarderie(ecole.get(), ftp, sites, dir.filePath(QStringLiteral("Travail")),
                                    [&](const QString &site, const QString &operation, int pourcent) {
                                        // The callback has two uses: with an empty operation it
                                        // reports progress, otherwise it names a step for a site.
                                        if (operation.isEmpty())
                                            pourcents << pourcent;
                                        else
                                            etapes << site + QStringLiteral(":") + operation;
                                    },
                                    erreur))
        << erreur.toStdString();
    for (const QString &site : sites) {
        SCOPED_TRACE(site.toStdString());
        QFile f(Serveur(site + QStringLiteral("/Eleves.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lignes = f.readAll().split('\n');
        // Splitting on the line feed leaves an empty last item, so more than one item means at
        // least one complete row.
        ASSERT_GT(lignes.size(), 1);
        // Short form: ten fields, each followed by ";", CR LF.
        EXPECT_EQ(lignes[0].count(';'), 10);
        EXPECT_TRUE(lignes[0].endsWith(";\r"));
        EXPECT_GT(DatePhotosAppareils(TFamilleAppareil::Garderie, site), avant);
    }
    EXPECT_EQ(pourcents.size(), sites.size());
    // Each site adds a whole-number share, so the last figure may fall short of 100: three sites
    // give 33 each and end at 99.
    EXPECT_EQ(pourcents.last(), (100 / int(sites.size())) * int(sites.size()));
    // The work file is gone once sent.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Travail"))).entryList(QDir::Files).isEmpty());

    // No site: nothing sent, said in French.
    EXPECT_FALSE(EnvoieSitesGarderie(ecole.get(), ftp, {}, dir.filePath(QStringLiteral("Travail")), {}, erreur));
    EXPECT_EQ(erreur, QStringLiteral("Aucune implantation n'a d'élèves : rien n'a été envoyé."));
}

// Checks that a refused connection leaves the server as it was, and that a good one takes the
// files and removes them from the server.
TEST_F(SynchroGarderieFtp, FetchDeletesWhatCameAndRefusedPeersFetchNothing)
{
    SurServeur(QStringLiteral("IMP1/UploadPresencesScanner/Presences 10:22:05.txt"), "80;20250304;X;07:45:00;\r\n");
    SurServeur(QStringLiteral("IMP1/UploadListGarderieScanner/ListGarderie1.txt"), "80;20250304;X;16:45:00;\r\n");
    // This one must be left alone: it is neither fetched nor deleted, though it lies in a folder
    // that is read.
    SurServeur(QStringLiteral("IMP1/UploadListGarderieScanner/2025 brouillon.txt"), "80;20250304;X;16:45:00;\r\n");

    // A peer whose authority is unknown, a wrong password: nothing fetched, nothing deleted.
    QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->Path(QStringLiteral("unknownca.pem")));
    TClientFtpScans inconnu(Config());
    EXPECT_EQ(RecupereSitesGarderie(inconnu, {QStringLiteral("IMP1")}, dossiers.traitement), 0);
    // The right authority is put back first, so the next refusal can come only from the password.
    QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
    TConfigFtpScans faux = Config();
    faux.motDePasse = QStringLiteral("faux");
    TClientFtpScans refuse(faux);
    EXPECT_EQ(RecupereSitesGarderie(refuse, {QStringLiteral("IMP1")}, dossiers.traitement), 0);
    EXPECT_TRUE(Fichiers(dossiers.traitement).isEmpty());
    EXPECT_TRUE(QFile::exists(Serveur(QStringLiteral("IMP1/UploadListGarderieScanner/ListGarderie1.txt"))));

    TClientFtpScans ftp(Config());
    // Nothing was placed for IMP2, and that does not spoil the result: the count is of files
    // fetched over all the sites.
    EXPECT_EQ(RecupereSitesGarderie(ftp, {QStringLiteral("IMP1"), QStringLiteral("IMP2")}, dossiers.traitement), 2);
    // The colons of the server's file name are dropped in the local copy, so 10:22:05 becomes
    // 102205.
    EXPECT_EQ(Fichiers(dossiers.traitement),
              QStringList({QStringLiteral("ListGarderie1.txt"), QStringLiteral("Presences 102205.txt")}));
    EXPECT_FALSE(QFile::exists(Serveur(QStringLiteral("IMP1/UploadPresencesScanner/Presences 10:22:05.txt"))));
    EXPECT_EQ(QDir(Serveur(QStringLiteral("IMP1/UploadListGarderieScanner"))).entryList(QDir::Files),
              QStringList{QStringLiteral("2025 brouillon.txt")});
}

} // namespace
