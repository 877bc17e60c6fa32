// The remote meal tablet's files, its meal cycle and log, its settings, and
// its exchanges with the drop box (vsftpd): the site's files taken, the log
// sent and kept until the server holds it.

#include "kiosks/tablets/TabletteDistante.h"

#include "core/Secrets.h"
#include "core/WorkstationSettings.h"
#include "core/base/Exception.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void DistEcrit(const QString &chemin, const QByteArray &octets)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << chemin.toStdString();
    f.write(octets);
}

QByteArray DistLit(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Runs `lecture` for ten seconds at most: a reader that opened a named pipe
// would wait for a writer for ever; one then comes so that the test ends.
void DistSansAttente(const QString &chemin, const std::function<void()> &lecture)
{
    auto fin = std::async(std::launch::async, lecture);
    if (fin.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waits on " << chemin.toStdString();
        const int fd = ::open(QFile::encodeName(chemin).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    fin.get();
}

void DistOteReglages()
{
    auto cle = UserRegistryKey();
    for (const QString &nom : {kRegTabletteImplantation, kRegTabletteRestaurant, kRegDepotServeur,
                               kRegDepotUtilisateur, kRegDepotMotDePasse})
        cle->remove(nom);
    cle->sync();
}

class TabletteDistanteFichiers : public ::testing::Test
{
protected:
    QString Chemin(const QString &nom) const { return dossier.filePath(nom); }
    TRepasTablette Journal(const QByteArray &types = "1;Repas chaud\r\n2;Sandwich\r\n", int restaurant = 4)
    {
        DistEcrit(Chemin(kDistanteTypeRepasTxt), types);
        return TRepasTablette(Chemin(kDistanteJournal), restaurant, Chemin(kDistanteTypeRepasTxt));
    }
    QTemporaryDir dossier;
    const QDate lundi{2025, 2, 3};
};

} // namespace

// Pupils by class in the order the file gives them; a label coming back is
// listed once, at its first place; bad lines are named and the rest kept.
TEST_F(TabletteDistanteFichiers, PupilsAndClassesInFileOrder)
{
    DistEcrit(Chemin(kDistanteElevesTxt), QByteArray("12;DUPONT;Anne;1A\r\n"
                                                     "7;MARTIN;\xC9lodie;2B\r\n"
                                                     "x9;FAUX;Nom;2B\r\n"
                                                     "31;LEROY;Paul;1A\r\n"
                                                     "40;COURT\r\n"
                                                     "\r\n"
                                                     "5;NOEL;Zo\xE9;3C"));
    const TMiniEcole ecole = TMiniEcole::LoadFromFile(Chemin(kDistanteElevesTxt));
    ASSERT_EQ(ecole.Count(), 4);
    EXPECT_EQ(ecole.GetEleve(1).PRENOM, QStringLiteral("Élodie"));
    EXPECT_EQ(ecole.GetEleve(3).PRENOM, QStringLiteral("Zoé")) << "a last line without its end counts";
    QStringList classes;
    EXPECT_EQ(ecole.GetClasses(classes), 3);
    EXPECT_EQ(classes, (QStringList{QStringLiteral("1A"), QStringLiteral("2B"), QStringLiteral("3C")}));
    QList<const MiniEcole::TEleve *> eleves;
    ASSERT_EQ(ecole.GetElevesClasse(QStringLiteral("1A"), eleves), 2);
    EXPECT_EQ(eleves[0]->ELEVE_ID, 12);
    EXPECT_EQ(eleves[1]->ELEVE_ID, 31);
    EXPECT_EQ(ecole.GetElevesClasse(QStringLiteral("1a"), eleves), 0) << "labels compared exactly";
    EXPECT_EQ(
        ecole.Erreurs(),
        (QStringList{QStringLiteral("Fichier « ElevesTablette.txt », ligne 3 : « x9 » n'est pas un "
                                    "identifiant d'élève"),
                     QStringLiteral("Fichier « ElevesTablette.txt », ligne 5 : 2 champ(s) au lieu de 4")}));

    const TMiniEcole vide = TMiniEcole::LoadFromFile(Chemin(QStringLiteral("absent.txt")));
    EXPECT_EQ(vide.Count(), 0);
    EXPECT_TRUE(vide.Erreurs().isEmpty());
}

// A byte-order mark says UTF-8 and goes; CR LF, LF and a lone CR each end a
// line, an empty line still counts for the numbering, a last end adds none.
TEST(TabletteDistanteLignes, ByteOrderMarkAndEveryLineEnd)
{
    const struct
    {
        const char *nom;
        QByteArray octets;
        QStringList lignes;
    } cas[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF, last line without its end", "a\nb", {"a", "b"}},
        {"CR alone", "a\rb\r", {"a", "b"}},
        {"all three", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"empty lines", "a\r\n\r\nb\r\r", {"a", "", "b", ""}},
        {"CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"LF then CR", "a\n\rb", {"a", "", "b"}},
        {"mark, UTF-8",
         "\xEF\xBB\xBF"
         "L\xC3\xA9"
         "a;1\r",
         {QStringLiteral("Léa;1")}},
        {"no mark, Windows-1252", "\xC9lodie\r\n", {QStringLiteral("Élodie")}},
        {"mark alone", "\xEF\xBB\xBF", {}},
        {"nothing", "", {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(LignesTabletteDistante(c.octets), c.lignes);
    }
}

// A file saved by an editor, with its mark and old Mac line ends: both
// pupils, none lost into another's class.
TEST_F(TabletteDistanteFichiers, AMarkedFileWithCarriageReturnsGivesEveryPupil)
{
    DistEcrit(Chemin(kDistanteElevesTxt), "\xEF\xBB\xBF"
                                          "12;DUPONT;Jean;1A\r13;MARTIN;L\xC3\xA9"
                                          "a;1A\r");
    const TMiniEcole ecole = TMiniEcole::LoadFromFile(Chemin(kDistanteElevesTxt));
    EXPECT_TRUE(ecole.Erreurs().isEmpty()) << ecole.Erreurs().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(ecole.Count(), 2);
    EXPECT_EQ(ecole.GetEleve(0).ELEVE_ID, 12);
    EXPECT_EQ(ecole.GetEleve(0).Classe, QStringLiteral("1A"));
    EXPECT_EQ(ecole.GetEleve(1).ELEVE_ID, 13);
    EXPECT_EQ(ecole.GetEleve(1).PRENOM, QStringLiteral("Léa"));
    EXPECT_EQ(ecole.GetEleve(1).Classe, QStringLiteral("1A"));

    const TRepasTablette journal = Journal("1;Repas chaud\r2;Sandwich\r");
    EXPECT_TRUE(journal.Erreurs().isEmpty());
    ASSERT_TRUE(journal.NextTypeRepas(1));
    EXPECT_EQ(journal.NextTypeRepas(1)->LIBELLE, QStringLiteral("Sandwich"));
}

// A named pipe or a folder in a file's place is said and left: opening the
// pipe would wait for a writer and hang the tablet at its start.
TEST_F(TabletteDistanteFichiers, WhatIsNoPlainFileIsRefusedWithoutWaiting)
{
    const auto tube = [](const QString &c) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(c).constData(), 0600), 0);
    };
    const auto dossierVide = [](const QString &c) { ASSERT_TRUE(QDir().mkpath(c)); };
    const struct
    {
        const char *nom;
        QString fichier;
        std::function<void(const QString &)> prepare;
    } cas[] = {
        {"pupils, pipe", kDistanteElevesTxt, tube},
        {"pupils, folder", kDistanteElevesTxt, dossierVide},
        {"meal types, pipe", kDistanteTypeRepasTxt, tube},
        {"log, pipe", kDistanteJournal, tube},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir ici;
        const QString chemin = ici.filePath(c.fichier);
        c.prepare(chemin);
        QStringList erreurs;
        int lus = -1;
        DistSansAttente(chemin, [&] {
            if (c.fichier == kDistanteElevesTxt) {
                const TMiniEcole ecole = TMiniEcole::LoadFromFile(chemin);
                erreurs = ecole.Erreurs();
                lus = ecole.Count();
            } else if (c.fichier == kDistanteTypeRepasTxt) {
                const TRepasTablette journal(ici.filePath(kDistanteJournal), 4, chemin);
                erreurs = journal.Erreurs();
                lus = journal.NextTypeRepas(-1) ? 1 : 0;
            } else {
                const TRepasTablette journal(chemin, 4, QString());
                erreurs = journal.Erreurs();
                lus = int(journal.Lignes().size());
            }
        });
        EXPECT_EQ(lus, 0);
        EXPECT_EQ(erreurs,
                  QStringList{QStringLiteral("Le fichier « %1 » n'est pas un fichier ordinaire : il n'a "
                                             "pas été lu.")
                                  .arg(c.fichier)});
        EXPECT_EQ(
            QDir(ici.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{c.fichier});
    }
}

// What follows a type: the first after none, the next one, none after the
// last or for a type the tablet does not know.
TEST_F(TabletteDistanteFichiers, NextMealType)
{
    const TRepasTablette journal = Journal();
    const struct
    {
        int depuis;
        int attendu; // -1: none
    } cas[] = {{-1, 1}, {1, 2}, {2, -1}, {3, -1}};
    for (const auto &c : cas) {
        const TTypeRepasTablette *t = journal.NextTypeRepas(c.depuis);
        EXPECT_EQ(t ? t->REPAS_TYPE_ID : -1, c.attendu) << "after " << c.depuis;
    }
    EXPECT_EQ(journal.GetTypeRepas(0).Couleur, QColor(0, 185, 0));
    EXPECT_EQ(journal.GetTypeRepas(1).Couleur, QColor(0, 128, 255));
    const TRepasTablette sansTypes(Chemin(kDistanteJournal), 0, Chemin(QStringLiteral("absent.txt")));
    EXPECT_EQ(sansTypes.NextTypeRepas(-1), nullptr);
}

// Three presses: type 1, type 2, then no line for the day; each press
// rewrites the log; pupils 12 and 112 keep their own lines; an earlier day
// is left alone.
TEST_F(TabletteDistanteFichiers, MealCycleOneLinePerPupilAndDay)
{
    DistEcrit(Chemin(kDistanteJournal), "12;20250131;1;4\r\n");
    TRepasTablette journal = Journal();
    EXPECT_EQ(journal.GetMealType(12, lundi), -1) << "an earlier day does not count today";
    EXPECT_EQ(journal.Cycle(112, lundi), 1);
    const struct
    {
        int attendu;
        const char *fichier;
    } presses[] = {
        {1, "12;20250131;1;4\r\n112;20250203;1;4\r\n12;20250203;1;4\r\n"},
        {2, "12;20250131;1;4\r\n112;20250203;1;4\r\n12;20250203;2;4\r\n"},
        {-1, "12;20250131;1;4\r\n112;20250203;1;4\r\n"},
    };
    for (const auto &p : presses) {
        EXPECT_EQ(journal.Cycle(12, lundi), p.attendu);
        EXPECT_EQ(journal.GetMealType(12, lundi), p.attendu);
        EXPECT_EQ(DistLit(Chemin(kDistanteJournal)), QByteArray(p.fichier));
    }
    EXPECT_EQ(journal.GetMealType(112, lundi), 1);
    EXPECT_EQ(TRepasTablette(Chemin(kDistanteJournal), 4, QString()).Lignes(), journal.Lignes());

    // No types: a press records nothing and the log is not even created.
    QFile::remove(Chemin(kDistanteJournal));
    TRepasTablette sansTypes(Chemin(kDistanteJournal), 4, QString());
    EXPECT_EQ(sansTypes.Cycle(12, lundi), -1);
    EXPECT_FALSE(QFile::exists(Chemin(kDistanteJournal)));
}

// A log that cannot be written keeps the lines it had, and says why.
TEST_F(TabletteDistanteFichiers, UnwritableLogKeepsItsLines)
{
    DistEcrit(Chemin(kDistanteTypeRepasTxt), "1;Repas chaud\r\n2;Sandwich\r\n");
    TRepasTablette journal(Chemin(QStringLiteral("absent/RepasEleves.txt")), 4,
                           Chemin(kDistanteTypeRepasTxt));
    EXPECT_EQ(journal.Cycle(12, lundi), -1);
    EXPECT_EQ(journal.GetMealType(12, lundi), -1);
    EXPECT_TRUE(journal.Lignes().isEmpty());
    ASSERT_EQ(journal.Erreurs().size(), 1);
    EXPECT_TRUE(journal.Erreurs()[0].startsWith(
        QStringLiteral("Le fichier « RepasEleves.txt » n'a pas pu être écrit")));
}

TEST(TabletteDistanteNoms, ReturnedLogNameWithoutLeadingZeros)
{
    const struct
    {
        QDateTime quand;
        const char *nom;
    } cas[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5)), "RepasEleves.txt-S-5.3.2024-9h7m5s.txt"},
        {QDateTime(QDate(2025, 1, 1), QTime(10, 0, 0)), "RepasEleves.txt-S-1.1.2025-10h0m0s.txt"},
        {QDateTime(QDate(2025, 2, 3), QTime(14, 5, 9)), "RepasEleves.txt-S-3.2.2025-14h5m9s.txt"},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), "RepasEleves.txt-S-31.12.2025-23h59m59s.txt"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(NomFichierRetour(QStringLiteral("/x/RepasEleves.txt"), QStringLiteral("S"), c.quand),
                  QLatin1String(c.nom));
}

// Nine colours, then round again.
TEST(TabletteDistanteNoms, ClassColoursCyclePastTheTable)
{
    EXPECT_EQ(CouleurClasseDistante(0), QColor(136, 180, 227));
    EXPECT_EQ(CouleurClasseDistante(8), QColor(244, 143, 255));
    EXPECT_EQ(CouleurClasseDistante(9), CouleurClasseDistante(0));
    EXPECT_EQ(CouleurClasseDistante(19), CouleurClasseDistante(1));
}

// The workstation values: restaurant 0 when absent or not a number (said),
// a site that cannot name a folder refused.
TEST(TabletteDistanteReglages, RestaurantAndSiteValues)
{
    DistOteReglages();
    const struct
    {
        const char *site;
        const char *restaurant; // nullptr: absent
        const char *siteLu;
        int restaurantLu;
        const char *avertissement; // contained, empty: none
    } cas[] = {
        {"3011", nullptr, "3011", 0, ""},
        {"3011", "7", "3011", 7, ""},
        {"3011", "abc", "3011", 0,
         "La valeur « abc » de Tablette_RetaurantID n'est pas un numéro de restaurant"},
        {"3011", "-2", "3011", 0, "« -2 »"},
        {"../autre", "1", "", 1, "Le numéro d'implantation « ../autre »"},
        {"", "1", "", 1, ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.site) + " / " + (c.restaurant ? c.restaurant : "absent"));
        WriteRegistryString(kRegTabletteImplantation, QString::fromUtf8(c.site));
        if (c.restaurant)
            WriteRegistryString(kRegTabletteRestaurant, QString::fromUtf8(c.restaurant));
        else {
            auto cle = UserRegistryKey();
            cle->remove(kRegTabletteRestaurant);
            cle->sync();
        }
        const TReglagesTabletteDistante r = LitReglagesTabletteDistante();
        EXPECT_EQ(r.site, QString::fromUtf8(c.siteLu));
        EXPECT_EQ(r.restaurantId, c.restaurantLu);
        if (*c.avertissement)
            EXPECT_TRUE(r.avertissement.contains(QString::fromUtf8(c.avertissement)))
                << r.avertissement.toStdString();
        else
            EXPECT_TRUE(r.avertissement.isEmpty()) << r.avertissement.toStdString();
    }
    DistOteReglages();
}

// The account's password is kept enciphered and read back in clear; the
// first missing value is named.
TEST(TabletteDistanteReglages, AccountPasswordEnciphered)
{
    DistOteReglages();
    QTemporaryDir cles;
    const QString avant = Secrets::SchoolKeyFile();
    Secrets::SetSchoolKeyFile(cles.filePath(QStringLiteral("ecole.key")));
    EXPECT_EQ(ReglageDepotManquant(ConfigDepotTablettes()), QStringLiteral("Aucun serveur FTP n'est défini"));
    ASSERT_TRUE(EcritDepotTablettes(
        {QStringLiteral("depot.example"), QStringLiteral("tablettes"), QStringLiteral("Secret-42"), false}));
    const QString stocke = UserRegistryKey()->value(kRegDepotMotDePasse).toString();
    EXPECT_TRUE(Secrets::IsEncrypted(stocke));
    EXPECT_FALSE(stocke.contains(QStringLiteral("Secret-42")));
    const TConfigFtpScans lu = ConfigDepotTablettes();
    EXPECT_EQ(lu.hote, QStringLiteral("depot.example"));
    EXPECT_EQ(lu.utilisateur, QStringLiteral("tablettes"));
    EXPECT_EQ(lu.motDePasse, QStringLiteral("Secret-42"));
    EXPECT_FALSE(lu.plainAutorise);
    EXPECT_TRUE(ReglageDepotManquant(lu).isEmpty());

    // Another school's key: refused, never read as an empty password.
    Secrets::SetSchoolKeyFile(cles.filePath(QStringLiteral("autre.key")));
    QFile autre(cles.filePath(QStringLiteral("autre.key")));
    ASSERT_TRUE(autre.open(QIODevice::WriteOnly));
    autre.write(QByteArray(32, 'k'));
    autre.close();
    EXPECT_THROW(ConfigDepotTablettes(), Secrets::ESecretError);
    Secrets::SetSchoolKeyFile(avant);
    DistOteReglages();
}

// A send that cannot reach the server: the log keeps its name and lines,
// nothing is filed as sent; the earlier days' lines stay for the next start.
TEST_F(TabletteDistanteFichiers, FailedUploadKeepsTheLog)
{
    TRepasTablette journal = Journal();
    ASSERT_EQ(journal.Cycle(12, lundi.addDays(-1)), 1);
    ASSERT_EQ(journal.Cycle(13, lundi), 1);
    const QByteArray avant = DistLit(Chemin(kDistanteJournal));
    const TConfigFtpScans ferme{QStringLiteral("127.0.0.1:1"), QStringLiteral("u"), QStringLiteral("p"),
                                false};
    const TBilanEnvoiJournal attente =
        EnvoieJournalEnAttente(ferme, QStringLiteral("S"), journal, lundi, QDateTime(lundi, QTime(8, 0)));
    EXPECT_FALSE(attente.envoye);
    EXPECT_TRUE(attente.erreur.startsWith(QStringLiteral("Connexion au serveur FTP impossible")))
        << attente.erreur.toStdString();
    const TBilanEnvoiJournal tout =
        EnvoieJournal(ferme, QStringLiteral("S"), journal, QDateTime(lundi, QTime(12, 0)));
    EXPECT_FALSE(tout.envoye);
    EXPECT_EQ(DistLit(Chemin(kDistanteJournal)), avant);
    EXPECT_EQ(journal.Lignes().size(), 2);
    EXPECT_TRUE(QDir(Chemin(kDistanteEnvoyes)).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden).contains(kDistanteJournal));
    EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no prepared copy left";

    // Missing account values: said, nothing touched.
    const TBilanEnvoiJournal sansCompte =
        EnvoieJournal({}, QStringLiteral("S"), journal, QDateTime(lundi, QTime(12, 0)));
    EXPECT_EQ(sansCompte.erreur, QStringLiteral("Aucun serveur FTP n'est défini"));
    EXPECT_EQ(DistLit(Chemin(kDistanteJournal)), avant);
}

// ---- over vsftpd

namespace {

QString DistCompte()
{
    return QStringLiteral("quiodist") + QString::number(::getpid());
}

class FtpTabletteDistante : public TabletteDistanteFichiers
{
protected:
    static void SetUpTestSuite()
    {
        pki = new mailpeers::MailPki;
        peer = new mailpeers::FtpsPeer(pki->Cert("server"), pki->Key("server"), DistCompte());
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
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively()
                       : QFile::remove(fi.absoluteFilePath());
        config = {QStringLiteral("127.0.0.1:%1").arg(peer->Port()), peer->Account(),
                  QLatin1String(mailpeers::FtpsPeer::kPassword), false};
    }
    void TearDown() override { QSettings().remove(QStringLiteral("Deploiement")); }

    static QString Serveur(const QString &relatif) { return QDir(peer->Home()).filePath(relatif); }
    static void Depose(const QString &relatif, const QByteArray &octets)
    {
        DistEcrit(Serveur(relatif), octets);
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    }

    TConfigFtpScans config;
    static mailpeers::MailPki *pki;
    static mailpeers::FtpsPeer *peer;
};
mailpeers::MailPki *FtpTabletteDistante::pki = nullptr;
mailpeers::FtpsPeer *FtpTabletteDistante::peer = nullptr;

} // namespace

// The start takes every file of its site folder, replaces the copies an
// earlier start left, and empties the folder; the log is never replaced by
// a file of the server.
TEST_F(FtpTabletteDistante, StartTakesTheSiteFiles)
{
    DistEcrit(Chemin(kDistanteElevesTxt), "1;ANCIEN;Eleve;1A\r\n");
    DistEcrit(Chemin(kDistanteJournal), "12;20250203;1;4\r\n");
    Depose(QStringLiteral("3011/ElevesTablette.txt"), "12;DUPONT;Anne;1A\r\n");
    Depose(QStringLiteral("3011/TypeRepas.txt"), "1;Repas chaud\r\n2;Sandwich\r\n");
    Depose(QStringLiteral("3011/12.jpg"), "\xFF\xD8jpeg");
    Depose(QStringLiteral("3011/RepasEleves.txt"), "99;20250203;2;1\r\n");
    Depose(QStringLiteral("4022/ElevesTablette.txt"), "50;AUTRE;Site;9Z\r\n");

    const TBilanChargementDistant bilan =
        TelechargeSiteDistant(config, QStringLiteral("3011"), dossier.path());
    EXPECT_TRUE(bilan.connecte);
    EXPECT_EQ(bilan.recus, 3);
    ASSERT_EQ(bilan.erreurs.size(), 1);
    EXPECT_TRUE(bilan.erreurs[0].contains(QStringLiteral("« RepasEleves.txt »")));
    EXPECT_EQ(DistLit(Chemin(kDistanteElevesTxt)), QByteArray("12;DUPONT;Anne;1A\r\n"));
    EXPECT_EQ(DistLit(Chemin(QStringLiteral("12.jpg"))), QByteArray("\xFF\xD8jpeg"));
    EXPECT_EQ(DistLit(Chemin(kDistanteJournal)), QByteArray("12;20250203;1;4\r\n"));
    EXPECT_EQ(QDir(Serveur(QStringLiteral("3011"))).entryList(QDir::Files),
              QStringList{QStringLiteral("RepasEleves.txt")});
    EXPECT_TRUE(QFile::exists(Serveur(QStringLiteral("4022/ElevesTablette.txt")))) << "another site's folder";
    EXPECT_TRUE(QFile::exists(Chemin(kDistanteListePhotos)));

    // Nothing sent to the site yet: no error, nothing taken.
    const TBilanChargementDistant rien =
        TelechargeSiteDistant(config, QStringLiteral("5033"), dossier.path());
    EXPECT_TRUE(rien.connecte);
    EXPECT_EQ(rien.recus, 0);
    EXPECT_TRUE(rien.erreurs.isEmpty());
}

// The log goes into the root folder under its returned name, is filed as
// sent only then; the earlier days' lines go first, today's stay.
TEST_F(FtpTabletteDistante, LogSentIntoTheRootFolder)
{
    TRepasTablette journal = Journal();
    ASSERT_EQ(journal.Cycle(12, lundi.addDays(-3)), 1);
    ASSERT_EQ(journal.Cycle(13, lundi), 1);
    ASSERT_EQ(journal.Cycle(13, lundi), 2);

    const TBilanEnvoiJournal attente =
        EnvoieJournalEnAttente(config, QStringLiteral("S"), journal, lundi, QDateTime(lundi, QTime(8, 0, 1)));
    ASSERT_TRUE(attente.envoye) << attente.erreur.toStdString();
    EXPECT_EQ(attente.nom, QStringLiteral("RepasEleves.txt-S-3.2.2025-8h0m1s.txt"));
    EXPECT_EQ(DistLit(Serveur(attente.nom)), QByteArray("12;20250131;1;4\r\n"));
    EXPECT_EQ(DistLit(Chemin(kDistanteJournal)), QByteArray("13;20250203;2;4\r\n"));
    EXPECT_EQ(journal.Lignes(), QStringList{QStringLiteral("13;20250203;2;4")});

    const TBilanEnvoiJournal tout =
        EnvoieJournal(config, QStringLiteral("S"), journal, QDateTime(lundi, QTime(14, 5, 9)));
    ASSERT_TRUE(tout.envoye) << tout.erreur.toStdString();
    EXPECT_EQ(DistLit(Serveur(QStringLiteral("RepasEleves.txt-S-3.2.2025-14h5m9s.txt"))),
              QByteArray("13;20250203;2;4\r\n"));
    EXPECT_FALSE(QFile::exists(Chemin(kDistanteJournal)));
    EXPECT_TRUE(journal.Lignes().isEmpty());
    EXPECT_EQ(QDir(Chemin(kDistanteEnvoyes)).entryList(QDir::Files, QDir::Name),
              (QStringList{tout.nom, attente.nom}))
        << "by name: 14h before 8h";

    // An empty log sends nothing.
    const TBilanEnvoiJournal vide =
        EnvoieJournal(config, QStringLiteral("S"), journal, QDateTime(lundi, QTime(15, 0)));
    EXPECT_TRUE(vide.envoye);
    EXPECT_TRUE(vide.nom.isEmpty());
    EXPECT_EQ(QDir(peer->Home()).entryList(QDir::Files).size(), 2);
}

// A wrong password: the log stays as it was.
TEST_F(FtpTabletteDistante, RefusedLoginKeepsTheLog)
{
    TRepasTablette journal = Journal();
    ASSERT_EQ(journal.Cycle(12, lundi), 1);
    config.motDePasse = QStringLiteral("faux");
    const TBilanEnvoiJournal bilan =
        EnvoieJournal(config, QStringLiteral("S"), journal, QDateTime(lundi, QTime(9, 0)));
    EXPECT_FALSE(bilan.envoye);
    EXPECT_TRUE(bilan.erreur.startsWith(QStringLiteral("Connexion au serveur FTP impossible")));
    EXPECT_EQ(DistLit(Chemin(kDistanteJournal)), QByteArray("12;20250203;1;4\r\n"));
    EXPECT_TRUE(QDir(peer->Home()).entryList(QDir::Files).isEmpty());
}
