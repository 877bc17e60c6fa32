// The engine against the fake platform: its requests (address, key,
// encoding), the judge of every reply with the row it logs, the upload and
// download frames, the version check, the stored dates, the year closing and
// the platform check.

#include "platformsync/tests/SynchroFixture.h"

#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platformsync/FichierPlateforme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zlib.h>

#include <thread>

namespace {

using fakeplatform::Reponse;
using fakeplatform::Statut;
using synchrotest::LignesLog;
using synchrotest::Param;
using synchrotest::SynchroFixture;
using synchrotest::ValeurParam;

// Expected machine name for the value parameter and the NomPc column; it asks the same function at
// run time, so the tests pass on whatever computer they run.
QString MoteurPc()
{
    return GetComputerNameStr();
}

QString MoteurVersionSansPoints()
{
    return GetVersionApplication().remove(QLatin1Char('.'));
}

// Empties the whole table, so that a later count of rows covers only what follows. The looped
// tests call it before each case.
void MoteurVideLog()
{
    ExecSql(QStringLiteral("DELETE FROM SYNCHRO_LOG"));
}

// Unpacks a complete gzip stream in a single inflate call, into a buffer of 1 MiB that bounds what
// can come out. The result is cut to the number of bytes zlib reports as written.
QByteArray MoteurGunzip(const QByteArray &octets)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer; with MAX_WBITS
    // alone it would expect a zlib stream and refuse the uploaded file.
    inflateInit2(&z, 16 + MAX_WBITS);
    QByteArray out(1 << 20, Qt::Uninitialized);
    // zlib's input pointer is not const, hence the cast; inflate only reads from it.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(octets.constData()));
    z.avail_in = uInt(octets.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    inflateEnd(&z);
    return out;
}

// The file's bytes inside a multipart body, and its announced name.
std::pair<QByteArray, QByteArray> MoteurContenuEnvoye(const QByteArray &corps)
{
    // Ten is the length of filename=" including its opening quote, so nom points at the first
    // letter of the name and the next quote ends it.
    const int nom = corps.indexOf("filename=\"") + 10;
    const QByteArray fichier = corps.mid(nom, corps.indexOf('"', nom) - nom);
    // The first blank line closes the part's headers and the content starts right after its four
    // bytes. This holds for a body with a single part, which is what the engine sends.
    const int debut = corps.indexOf("\r\n\r\n") + 4;
    // Searched from the end, because a gzip may itself contain these four bytes; the last
    // occurrence is the closing boundary's.
    const int fin = corps.lastIndexOf("\r\n--");
    return {fichier, corps.mid(debut, fin - debut)};
}

TEST(CleAccesPlateforme, FirstLabelOfTheHost)
{
    const struct
    {
        const char *url;
        const char *cle;
    } cas[] = {
        {"ecole-du-centre.lumeval.be", "ecole-du-centre"},
        {"127.0.0.1:8443", "127"},
        {"sans-point", ""},
        {".lumeval.be", ""},
        {"", ""},
    };
    for (const auto &c : cas)
        EXPECT_EQ(TFrmSynchronisationAutomatique::CleAcces(QString::fromLatin1(c.url)),
                  QString::fromLatin1(c.cle))
            << c.url;
}

// The static readers work on raw reply text, without an engine or a platform. Missing attributes
// give neutral values (empty text, zero), whereas malformed dates throw.
TEST(LectureReponsesPlateforme, VersionStatusAndDates)
{
    EXPECT_EQ(TFrmSynchronisationAutomatique::LitVersionMinimale(
                  QStringLiteral("<r status_code = \"607\" record = \"4.2.0.1\" />")),
              QStringLiteral("4.2.0.1"));
    EXPECT_TRUE(TFrmSynchronisationAutomatique::LitVersionMinimale(QStringLiteral("status_code = \"200\""))
                    .isEmpty());
    // With several statuses in one reply the first one decides, here 500. The judge's case "200
    // avant 500" relies on the same rule in the other direction.
    EXPECT_EQ(TFrmSynchronisationAutomatique::CodeStatut(
                  QStringLiteral("x status_code = \"500\" status_code = \"200\"")),
              500);
    EXPECT_EQ(TFrmSynchronisationAutomatique::CodeStatut(QStringLiteral("rien")), 0);
    EXPECT_EQ(TFrmSynchronisationAutomatique::TexteVersDateHeure(QStringLiteral("2024-03-05 09:07:03"))
                  .ToDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)));
    // This variant takes the all-zero date for "no date" and turns it into the value 0.0 instead
    // of throwing.
    EXPECT_EQ(TFrmSynchronisationAutomatique::TexteVersDateHeureNulle(QStringLiteral("0000-00-00 00:00:00"))
                  .Value(),
              0.0);
    EXPECT_EQ(TFrmSynchronisationAutomatique::TexteVersJour(QStringLiteral("2024-02-29")).ToDateTime().date(),
              QDate(2024, 2, 29));
    // Three ways to fail: a month 13 in a well-formed text, a date without its time, and letters
    // in the right layout.
    for (const char *mauvais : {"2024-13-01 00:00:00", "2024-03-05", "abcd-ef-gh ij:kl:mn"})
        EXPECT_THROW(TFrmSynchronisationAutomatique::TexteVersDateHeure(QString::fromLatin1(mauvais)),
                     Exception)
            << mauvais;
    // The day must exist in the calendar: 29 February is read for 2024, a leap year, and refused
    // for 2023.
    EXPECT_THROW(TFrmSynchronisationAutomatique::TexteVersJour(QStringLiteral("2023-02-29")), Exception);
}

TEST(ArchiveFichierSynchro, RenamesWithTheTimeWithoutLeadingZeros)
{
    QTemporaryDir dossier;
    const QString points = dossier.filePath(QStringLiteral("points.xml"));
    // The temporary QFile creates an empty file and closes it at the end of the statement, so no
    // open handle stands in the way of the rename.
    QFile(points).open(QIODevice::WriteOnly);
    const QDateTime quand(QDate(2024, 3, 5), QTime(9, 7, 3));
    const QString archive = TFrmSynchronisationAutomatique::ArchiveFichier(points, quand);
    EXPECT_EQ(QFileInfo(archive).fileName(), QStringLiteral("points-2024-3-5 9h7min3s.xml"));
    EXPECT_FALSE(QFile::exists(points));
    // A second file of the same second stays under its name.
    QFile(points).open(QIODevice::WriteOnly);
    // An empty result means that nothing was renamed: the target name is already taken by the
    // first archive, which must not be overwritten.
    EXPECT_TRUE(TFrmSynchronisationAutomatique::ArchiveFichier(points, quand).isEmpty());
    EXPECT_TRUE(QFile::exists(points));
}

using MoteurSynchro = SynchroFixture;

// The parameters travel in the address even though the method is POST, and the body stays empty.
// Values are percent-encoded from their Latin-1 bytes: é becomes %E9 and not the UTF-8 pair
// %C3%A9, a space becomes %20, and the ampersand and the slash are escaped so that they can't
// split the query.
TEST_F(MoteurSynchro, RequestCarriesKeyActionAndEncodedValuesOverHttps)
{
    int status = 0;
    QString reponse;
    m_moteur->ExecuteRequete(QStringLiteral("startsynchro"), QStringLiteral("élèves & co"),
                             QStringLiteral("PC 1/a"), status, reponse);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(reponse, QString::fromLatin1(Statut(200)));
    const auto journal = m_plateforme->Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].Methode, "POST");
    EXPECT_EQ(journal[0].Cible,
              "/api/private/webexecute.php?accesskey=127&action=startsynchro&opt=%E9l%E8ves%20%26%20co"
              "&value=PC%201%2Fa");
    EXPECT_EQ(journal[0].Entete("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(journal[0].Corps.isEmpty());
    // The other direction: the fake's decoded query gives back the accented text and its ampersand
    // in one piece.
    EXPECT_EQ(journal[0].Query.value(QStringLiteral("opt")), QStringLiteral("élèves & co"));
}

// Sends a request for each scripted reply, then has JugeRequete decide on it under module 3. An
// accepted reply leaves no trace; a refused one gives exactly one row and one displayed message
// with the same text. The HTTP status weighs more than the body: a 503 is refused although its
// body says 200. A code without a text of its own, such as 604, is logged with the whole reply.
TEST_F(MoteurSynchro, JudgeOfRepliesAndStatusesWithTheirRows)
{
    const QByteArray bizarre = "<r status_code = \"604\" />";
    const struct
    {
        const char *cas;
        Reponse reponse;
        bool accepte;
        // Status written in the row, which groups the replies: 2 for an HTTP error, 4 for a
        // synchronisation already running, 7 for maintenance, 8 for the platform's year or
        // version, 3 for the other refusals here.
        int statut; // -1: no row
        QString message;
    } cas[] = {
        {"vide", {200, "  \r\n"}, true, -1, {}},
        {"200", {200, Statut(200)}, true, -1, {}},
        {"202", {200, Statut(202)}, true, -1, {}},
        {"200 avant 500", {200, Statut(200) + Statut(500)}, true, -1, {}},
        {"500",
         {200, Statut(500)},
         false,
         3,
         QStringLiteral("La plateforme a retourné l'erreur : ") + QString::fromLatin1(Statut(500))},
        {"100", {200, Statut(100)}, false, 4, QStringLiteral("Une synchronisation est déjà en cours")},
        {"600", {200, Statut(600)}, false, 3, QStringLiteral("Erreur lors du parametrage de l'api (600)")},
        {"603", {200, Statut(603)}, false, 3, QStringLiteral("Erreur lors du parametrage de l'api (603)")},
        {"605",
         {200, Statut(605)},
         false,
         3,
         QStringLiteral("Erreur lors de la lecture du fichier sur la plateforme")},
        {"606", {200, Statut(606)}, false, 3, QStringLiteral("Erreur lors du parametrage de l'api (606)")},
        {"608", {200, Statut(608)}, false, 7, QStringLiteral("La plateforme est en maintenance")},
        {"610",
         {200, Statut(610)},
         false,
         8,
         QStringLiteral("Le paramètre année scolaire est manquant sur Lumeval")},
        {"611", {200, Statut(611)}, false, 8, QStringLiteral("Version d'Lumeval inconnue")},
        {"604",
         {200, bizarre},
         false,
         3,
         QStringLiteral("La plateforme a retourné l'erreur : ") + QString::fromLatin1(bizarre)},
        {"texte",
         {200, "Fatal error"},
         false,
         3,
         QStringLiteral("La plateforme a retourné l'erreur : Fatal error")},
        {"HTTP 404",
         {404, "absent"},
         false,
         2,
         QStringLiteral("L'erreur 404 s'est produite sur la plateforme")},
        {"HTTP 503",
         {503, Statut(200)},
         false,
         2,
         QStringLiteral("L'erreur 503 s'est produite sur la plateforme")},
    };
    for (const auto &c : cas) {
        // All cases share one database and one engine, so the rows and messages of the case before
        // must go first.
        MoteurVideLog();
        m_refus.clear();
        m_plateforme->Repond(QStringLiteral("startsynchro"), c.reponse);
        int status = 0;
        QString reponse;
        m_moteur->ExecuteRequete(QStringLiteral("startsynchro"), QStringLiteral("professeurs"), MoteurPc(),
                                 status, reponse);
        EXPECT_EQ(m_moteur->JugeRequete(3, status, reponse), c.accepte) << c.cas;
        const auto lignes = LignesLog();
        if (c.statut < 0) {
            EXPECT_TRUE(lignes.empty()) << c.cas;
            EXPECT_TRUE(m_refus.isEmpty()) << c.cas;
            continue;
        }
        // ASSERT and not EXPECT, since the lines below index the first row and can't go on without
        // it.
        ASSERT_EQ(lignes.size(), 1u) << c.cas;
        EXPECT_EQ(lignes[0].Module, 3) << c.cas;
        EXPECT_EQ(lignes[0].Statut, c.statut) << c.cas;
        EXPECT_EQ(lignes[0].Message, c.message) << c.cas;
        EXPECT_EQ(lignes[0].NomUtilisateur, QStringLiteral("Directrice Dupont"));
        EXPECT_EQ(lignes[0].NomPc, MoteurPc());
        EXPECT_EQ(lignes[0].Version, GetVersionApplication());
        EXPECT_EQ(m_refus, QStringList{c.message}) << c.cas;
    }
}

// Two ways of getting no HTTP answer, a closed port and a certificate from an authority the
// program doesn't know, both end as status 0. The judge treats it like any other HTTP failure,
// with row status 2 and the number 0 in the message.
TEST_F(MoteurSynchro, NoAnswerAndAnUnknownAuthorityAreStatusZero)
{
    for (const char *cas : {"port fermé", "autorité inconnue"}) {
        MoteurVideLog();
        if (QByteArray(cas) == "port fermé") {
            PlateformeInjoignable();
        } else {
            // This case needs a platform that does listen, so the fake's address is written again
            // and the engine reloads its parameters. Only the missing authority file then stands
            // between them.
            Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
            m_moteur->RechargeParametres();
            // Without this setting the fake's certificate can't be verified, so the TLS handshake
            // fails before a request is sent.
            QSettings().remove(QStringLiteral("Deploiement/FichierCA"));
        }
        // Starts at a value the engine must replace; starting at 0 would let a call that never
        // sets the status pass.
        int status = -1;
        QString reponse;
        m_moteur->ExecuteRequete(QStringLiteral("upload"), QStringLiteral("eleves"), MoteurPc(), status,
                                 reponse);
        EXPECT_EQ(status, 0) << cas;
        EXPECT_FALSE(m_moteur->TestConnexion()) << cas;
        EXPECT_FALSE(m_moteur->JugeRequete(4, status, reponse)) << cas;
        const auto lignes = LignesLog();
        ASSERT_EQ(lignes.size(), 1u) << cas;
        EXPECT_EQ(lignes[0].Statut, 2);
        EXPECT_EQ(lignes[0].Message, QStringLiteral("L'erreur 0 s'est produite sur la plateforme"));
    }
    // Nothing reached the platform without its authority.
    EXPECT_TRUE(m_plateforme->Journal().empty());
}

// JugeReponse turns the program's own codes, from 700 up, into a row status and a text. The module
// given by the caller goes into the row unchanged, here always 5. For an error the detail follows
// the code's text; for 800, the success, the detail is the entire message.
TEST_F(MoteurSynchro, InternalCodesLogTheirStatusAndMessage)
{
    // Message 705 names the platform's school year as a pair, so the year 2025 set here has to
    // appear as 2025-2026.
    m_plateforme->Annee(2025);
    const struct
    {
        int code;
        QString detail;
        bool accepte;
        int statut;
        QString message;
    } cas[] = {
        {700, {}, false, 1, QStringLiteral("La connexion internet vers la plateforme a échouée")},
        {701, {}, false, 5, QStringLiteral("Le téléchargement du fichier a échoué")},
        {702, {}, false, 5, QStringLiteral("Erreur lors la mémorisation de la date de synchronisation")},
        {704,
         {},
         false,
         6,
         QStringLiteral(
             "Vous êtes actuellement dans une année précédente.\r\nVeuillez afficher l'année scolaire en "
             "cours avant de synchroniser.")},
        {705,
         {},
         false,
         6,
         QStringLiteral(
             "Cette version ne permet que la synchronisation de l'année 2025-2026.\r\nVeuillez sélectionnez "
             "l'année 2025-2026 pour synchroniser")},
        {721, QStringLiteral("disque plein"), false, 5,
         QStringLiteral("Erreur lors de la création du fichier professeur dans Quio. disque plein")},
        {750, QStringLiteral(" 3 cotes"), false, 9,
         QStringLiteral("Anomalies pendant l'intégration des points d'Lumeval vers Quio. 3 cotes")},
        {763, QStringLiteral("x"), false, 5,
         QStringLiteral("Erreur lors de la création du fichier aménagements raisonnables dans Quio. x")},
        {764, QStringLiteral("x"), false, 5,
         QStringLiteral("Erreur lors de la création du fichier frais dans Quio. x")},
        {765, QStringLiteral("x"), false, 5,
         QStringLiteral("Erreur lors de la création du fichier soldes frais dans Quio. x")},
        {766, QStringLiteral("x"), false, 5,
         QStringLiteral("Erreur lors de la création du fichier types de sanctions dans Quio. x")},
        {800, QStringLiteral("12 professeurs synchronisés"), true, 0,
         QStringLiteral("12 professeurs synchronisés")},
    };
    for (const auto &c : cas) {
        MoteurVideLog();
        m_refus.clear();
        // Details end up one space after the text: "disque plein" is passed without a leading
        // space for 721, while the detail for 750 brings its own.
        EXPECT_EQ(m_moteur->JugeReponse(5, c.code, c.detail), c.accepte) << c.code;
        const auto lignes = LignesLog();
        ASSERT_EQ(lignes.size(), 1u) << c.code;
        EXPECT_EQ(lignes[0].Module, 5);
        EXPECT_EQ(lignes[0].Statut, c.statut) << c.code;
        EXPECT_EQ(lignes[0].Message, c.message) << c.code;
        // Successes are logged, never shown.
        EXPECT_EQ(m_refus.size(), c.accepte ? 0 : 1) << c.code;
    }
}

// The second argument of InitParamAnnee switches the display. Set to false, it silences refusals
// and progress but not the log, where the refusal still gets its row.
TEST_F(MoteurSynchro, ANonInteractiveEngineShowsNothing)
{
    m_moteur->InitParamAnnee(2024, false);
    int progressions = 0;
    m_moteur->OnProgression = [&](int, int, const QString &, const QString &) { ++progressions; };
    EXPECT_FALSE(m_moteur->JugeReponse(5, 701));
    m_moteur->Progresse(1, 2, QString(), QStringLiteral("Envoi"));
    EXPECT_EQ(LignesLog().size(), 1u);
    EXPECT_TRUE(m_refus.isEmpty());
    EXPECT_EQ(progressions, 0);
    // The same engine becomes interactive again with a new call, and the same Progresse now
    // reaches the callback.
    m_moteur->InitParamAnnee(2024, true);
    m_moteur->Progresse(1, 2, QString(), QStringLiteral("Envoi"));
    EXPECT_EQ(progressions, 1);
}

// The year is the first part of the record: "2025-2026" gives 2025. A record that is missing or
// gives an implausible year such as 1999 yields 0, the same value as an unreachable platform, so
// callers must take 0 as "unknown". No outcome writes a row.
TEST_F(MoteurSynchro, PlatformYearIsReadFromItsRecord)
{
    const struct
    {
        Reponse reponse;
        int annee;
    } cas[] = {
        {{200, Statut(200, "2024")}, 2024}, {{200, Statut(200, "2025-2026")}, 2025}, {{200, Statut(200)}, 0},
        {{200, Statut(200, "1999")}, 0},    {{500, Statut(200, "2024")}, 2024}, // the reply is not judged
    };
    for (const auto &c : cas) {
        m_plateforme->Repond(QStringLiteral("getanneescolaire"), c.reponse);
        EXPECT_EQ(m_moteur->GetAnneeScolairePlateforme(), c.annee) << c.reponse.Corps.constData();
    }
    EXPECT_TRUE(LignesLog().empty());
    PlateformeInjoignable();
    EXPECT_EQ(m_moteur->GetAnneeScolairePlateforme(), 0);
}

// VerifieVersion goes through four outcomes in a row on the same engine. They are logged under
// module 13, the platform's, and not under that of a synchronisation step.
TEST_F(MoteurSynchro, VersionCheckKeepsTheMinimumAndJudgesUnderPlatform)
{
    m_plateforme->Repond(QStringLiteral("checkversion"), {200, Statut(607, "4.9.0.0")});
    EXPECT_FALSE(m_moteur->VerifieVersion());
    // The minimum taken from the record outlives the call, and the refusal's message ends with it.
    EXPECT_EQ(m_moteur->VersionMinimale(), QStringLiteral("4.9.0.0"));
    auto lignes = LignesLog();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].Module, 13);
    EXPECT_EQ(lignes[0].Message,
              QStringLiteral(
                  "La version d'Quio n'est pas assez récente pour cette synchronisation.\r\nVeuillez vous "
                  "rendre sur le site d'Valdurix et télécharger la version 4.9.0.0"));
    EXPECT_TRUE(m_plateforme->Actions().contains(
        QStringLiteral("checkversion %1 %2").arg(MoteurVersionSansPoints(), MoteurPc())));

    // The same request with status 200 is accepted: the status decides here, not a comparison with
    // the record.
    m_plateforme->Repond(QStringLiteral("checkversion"), {200, Statut(200, "4.0.0.0")});
    EXPECT_TRUE(m_moteur->VerifieVersion());

    // Another year: refused without a row.
    MoteurVideLog();
    m_plateforme->Annee(2023);
    EXPECT_FALSE(m_moteur->VerifieVersion());
    EXPECT_TRUE(LignesLog().empty());

    // Unreachable: 700 under the platform's module.
    PlateformeInjoignable();
    EXPECT_FALSE(m_moteur->VerifieVersion());
    lignes = LignesLog();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].Module, 13);
    // Row status 1 is the one that code 700 gives.
    EXPECT_EQ(lignes[0].Statut, 1);
}

// A test step of the upload frame: two teachers into professeurs.xml.
TEtapeEnvoi MoteurEtapeProfesseurs()
{
    TEtapeEnvoi e;
    e.Module = 3;
    e.Option = QStringLiteral("professeurs");
    e.Fichier = QStringLiteral("professeurs.xml");
    e.Table = QStringLiteral("professeurs");
    // Judged when the writer throws; the exception's text then becomes the detail behind the
    // message of 721.
    e.CodeErreur = 721;
    e.TexteEnvoi = QStringLiteral("Envoi de la liste des professeurs");
    return e;
}

// Writer handed to EnvoieTable. The text it returns becomes the message of the success row, so the
// count is read after the last record is finished.
QString MoteurEcritProfesseurs(TFichierPlateforme &f)
{
    // The names exercise both conversions of the file: the ampersand must become an XML entity and
    // è a single Latin-1 byte.
    for (const char *nom : {"Dupont & fils", "Lefèvre"}) {
        f.DebutEnregistrement();
        f.Texte("nom", QString::fromUtf8(nom));
        f.FinEnregistrement();
    }
    return QStringLiteral("%1 professeurs synchronisés").arg(f.NombreEnregistrements());
}

// The complete successful path of EnvoieTable: version check, startsynchro, writing and sending
// the file, then the upload action and one success row. It checks the exact bytes of the multipart
// body as well as the order of the requests.
TEST_F(MoteurSynchro, UploadFrameSendsTheFileThroughTheRunner)
{
    int requetes = 0;
    // The runner wraps each HTTP request. It must have run the function by the time it returns,
    // since the engine goes on to use the reply; this one counts and runs it on the spot.
    m_moteur->Executeur = [&](const std::function<void()> &r) {
        ++requetes;
        r();
    };
    std::vector<std::tuple<int, int, QString>> progression;
    m_moteur->OnProgression = [&](int p, int m, const QString &, const QString &t) {
        progression.emplace_back(p, m, t);
    };

    ASSERT_TRUE(m_moteur->EnvoieTable(MoteurEtapeProfesseurs(), MoteurEcritProfesseurs));

    const QString pc = MoteurPc();
    const QStringList actions = m_plateforme->Actions();
    ASSERT_GE(actions.size(), 3);
    // Only the last three actions are compared, since the platform's year is asked for before
    // them. Each entry reads as action, option and value separated by spaces.
    EXPECT_EQ(actions.mid(actions.size() - 3),
              (QStringList{QStringLiteral("checkversion %1 %2").arg(MoteurVersionSansPoints(), pc),
                           QStringLiteral("startsynchro professeurs ") + pc,
                           QStringLiteral("upload professeurs ") + pc}));
    // After an accepted upload the engine sends no closing status; setstatut appears only when a
    // started upload fails.
    EXPECT_FALSE(actions.join(QLatin1Char('\n')).contains(QStringLiteral("setstatut")));
    // Equal counts prove that no request bypasses the runner, the file's own transfer included.
    EXPECT_EQ(requetes, int(m_plateforme->Journal().size()));

    const auto envois = m_plateforme->Televersements();
    ASSERT_EQ(envois.size(), 1u);
    const QByteArray type = envois[0].Entete("Content-Type");
    ASSERT_TRUE(type.startsWith("multipart/form-data, boundary=")) << type.constData();
    // Thirty is the length of the prefix checked just above, so what remains is the boundary
    // itself. It differs between uploads and has to be read before the expected head and foot can
    // be built.
    const QByteArray frontiere = type.mid(30);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}_Synapse_boundary$"))
                    .match(QString::fromLatin1(frontiere))
                    .hasMatch());
    const QByteArray tete =
        "--" + frontiere +
        "\r\ncontent-disposition: form-data; name=\"nomfichier\"; filename=\"professeurs.xml\"\r\n"
        "Content-Type: Application/octet-string\r\n\r\n";
    const QByteArray pied = "\r\n--" + frontiere + "--\r\n";
    EXPECT_TRUE(envois[0].Corps.startsWith(tete));
    EXPECT_TRUE(envois[0].Corps.endsWith(pied));
    const QByteArray fichier = MoteurContenuEnvoye(envois[0].Corps).second;
    EXPECT_TRUE(fichier.contains("<data>\r\n<nom>Dupont &amp; fils</nom>\r\n</data>\r\n"));
    // The byte E8 is è in Latin-1; in UTF-8 it would take two bytes and this search would fail.
    EXPECT_TRUE(fichier.contains("<nom>Lef\xE8vre</nom>"));
    EXPECT_TRUE(fichier.endsWith("</data>\r\n</database>\r\n"));

    const auto lignes = LignesLog();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].Module, 3);
    EXPECT_EQ(lignes[0].Statut, 0);
    EXPECT_EQ(lignes[0].Message, QStringLiteral("2 professeurs synchronisés"));
    ASSERT_EQ(progression.size(), 1u);
    EXPECT_EQ(progression[0], std::make_tuple(99, 99, QStringLiteral("Envoi de la liste des professeurs")));
}

// The year test comes first and ends the step on its own: after getanneescolaire neither the
// version check nor startsynchro is sent.
TEST_F(MoteurSynchro, UploadFrameStopsWithoutARowWhenThePlatformIsInAnotherYear)
{
    m_plateforme->Annee(2025);
    EXPECT_FALSE(m_moteur->EnvoieTable(MoteurEtapeProfesseurs(), MoteurEcritProfesseurs));
    // Two spaces, because the option between the action and the computer name is empty.
    EXPECT_EQ(m_plateforme->Actions(), QStringList{QStringLiteral("getanneescolaire  ") + MoteurPc()});
    EXPECT_TRUE(LignesLog().empty());
}

// Once startsynchro is accepted the platform holds an open step, so a later failure must close it
// with "setstatut ... nok". The cases fail in the writer, in the file's transfer and in the upload
// action. When startsynchro itself is refused there is nothing to close, and it stays the last
// action.
TEST_F(MoteurSynchro, UploadFrameFailuresAfterTheStartCloseTheStep)
{
    const QString pc = MoteurPc();
    const struct
    {
        const char *cas;
        std::function<void(fakeplatform::TFaussePlateforme &)> script;
        bool ecritureEchoue;
        int statut;
        QString message;
        QString derniere;
    } cas[] = {
        {"écriture",
         {},
         true,
         5,
         QStringLiteral("Erreur lors de la création du fichier professeur dans Quio. disque plein"),
         QStringLiteral("setstatut professeurs nok")},
        {"envoi HTTP 500",
         [](fakeplatform::TFaussePlateforme &p) {
             p.Chemin("/xml/upload_handler.php", {500, "panne"});
         },
         false, 2, QStringLiteral("L'erreur 500 s'est produite sur la plateforme"),
         QStringLiteral("setstatut professeurs nok")},
        {"import refusé",
         [](fakeplatform::TFaussePlateforme &p) {
             p.Repond(QStringLiteral("upload"), {200, Statut(605)});
         },
         false, 3, QStringLiteral("Erreur lors de la lecture du fichier sur la plateforme"),
         QStringLiteral("setstatut professeurs nok")},
        {"déjà en cours",
         [](fakeplatform::TFaussePlateforme &p) {
             p.Repond(QStringLiteral("startsynchro"), {200, Statut(100)});
         },
         false, 4, QStringLiteral("Une synchronisation est déjà en cours"),
         QStringLiteral("startsynchro professeurs ") + pc},
    };
    for (const auto &c : cas) {
        // Runs the fixture's own cycle by hand, so that each case gets a new platform, journal,
        // log and engine and no scripted reply leaks into the next one.
        TearDown();
        SetUp();
        // The writing case scripts nothing and its std::function is empty; calling it would throw
        // bad_function_call.
        if (c.script)
            c.script(*m_plateforme);
        // Fails before the first record or passes on to the normal writer, so a single lambda
        // serves all cases.
        const TEcritureTable ecriture = [&](TFichierPlateforme &f) -> QString {
            if (c.ecritureEchoue)
                throw Exception(QStringLiteral("disque plein"));
            return MoteurEcritProfesseurs(f);
        };
        EXPECT_FALSE(m_moteur->EnvoieTable(MoteurEtapeProfesseurs(), ecriture)) << c.cas;
        EXPECT_EQ(m_plateforme->Actions().last(), c.derniere) << c.cas;
        const auto lignes = LignesLog();
        ASSERT_EQ(lignes.size(), 1u) << c.cas;
        EXPECT_EQ(lignes[0].Statut, c.statut) << c.cas;
        EXPECT_EQ(lignes[0].Message, c.message) << c.cas;
        // A file that couldn't be written must never leave the computer.
        if (c.ecritureEchoue)
            EXPECT_TRUE(m_plateforme->Televersements().empty());
    }
}

// The same code 700 as in the version check, but logged under the step's module 3 instead of the
// platform's 13.
TEST_F(MoteurSynchro, UploadFrameOnAnUnreachablePlatformLogs700)
{
    PlateformeInjoignable();
    TEtapeEnvoi e = MoteurEtapeProfesseurs();
    // An unreachable platform reads as year 0, and a wrong year ends the step without a row.
    // Skipping that test lets the step get as far as the connection failure that is wanted here.
    e.TestAnnee = false;
    EXPECT_FALSE(m_moteur->EnvoieTable(e, MoteurEcritProfesseurs));
    const auto lignes = LignesLog();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].Module, 3);
    EXPECT_EQ(lignes[0].Statut, 1);
}

// With Compresse set, the announced name gains .gz and the content is a gzip of the XML that would
// otherwise be sent. The table name inside comes from the step, not from the writer.
TEST_F(MoteurSynchro, CompressedUploadSendsTheGzipUnderItsName)
{
    TEtapeEnvoi e = MoteurEtapeProfesseurs();
    e.Option = QStringLiteral("eleves");
    e.Fichier = QStringLiteral("eleves.xml");
    e.Table = QStringLiteral("eleves");
    e.Compresse = true;
    ASSERT_TRUE(m_moteur->EnvoieTable(e, MoteurEcritProfesseurs));
    const auto envois = m_plateforme->Televersements();
    ASSERT_EQ(envois.size(), 1u);
    const auto [nom, octets] = MoteurContenuEnvoye(envois[0].Corps);
    EXPECT_EQ(nom, "eleves.xml.gz");
    const QByteArray clair = MoteurGunzip(octets);
    EXPECT_TRUE(clair.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"));
    EXPECT_TRUE(clair.contains("<table_name>eleves</table_name>"));
    // Only the compressed file remains in the work folder; the plain XML isn't kept beside it.
    EXPECT_EQ(QDir(m_moteur->GetDossierSynchro()).entryList(QDir::Files),
              QStringList{QStringLiteral("eleves.xml.gz")});
}

// ModuleDate selects which date an upload stores, 11 being SYNCH_ABS. A refused upload must leave
// the old date: moving it forward would mark data as sent that the platform never took.
TEST_F(MoteurSynchro, UploadStoresItsDateOnlyOnceAccepted)
{
    TEtapeEnvoi e = MoteurEtapeProfesseurs();
    e.Module = 11;
    e.ModuleDate = 11;
    m_plateforme->Repond(QStringLiteral("upload"), {200, Statut(500)});
    EXPECT_FALSE(m_moteur->EnvoieTable(e, MoteurEcritProfesseurs));
    // The date still stands at the value it had before the refused upload.
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_ABS")), QStringLiteral("2024-09-01 08:00:00"));

    m_plateforme->Repond(QStringLiteral("upload"), {200, Statut(200)});
    ASSERT_TRUE(m_moteur->EnvoieTable(e, MoteurEcritProfesseurs));
    // A missing row gives an empty text, hence an invalid date, which the next assertion catches.
    const QDateTime stocke = QDateTime::fromString(
        ValeurParam(QStringLiteral("SYNCH_ABS")).value_or(QString()), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    ASSERT_TRUE(stocke.isValid());
    // The engine stores the current time, which the test can't know exactly, so two minutes either
    // way are allowed.
    EXPECT_LE(std::abs(stocke.secsTo(QDateTime::currentDateTime())), 120);
    // On the program's own thread the copy in memory follows the database; the next test shows the
    // other case.
    EXPECT_EQ(GlobalParams.SYNCH_ABS.ToDateTime(), stocke);
}

// An engine on a second thread works with a connection opened there, since a Qt database
// connection belongs to the thread that created it. It stores its date in the database but leaves
// GlobalParams alone, which the main thread may be reading.
TEST_F(MoteurSynchro, RunsOnAThreadOfItsOwnWithItsConnection)
{
    // Copied before the thread starts, so the thread never touches the main connection.
    const TConnectionProfile profil = DataModule1->DBItm->Profile();
    const double avant = GlobalParams.SYNCH_ABS.Value();
    bool envoye = false;
    QString erreur;
    std::thread fil([&] {
        // An exception that leaves a thread's function ends the whole process, so its message is
        // carried out and checked after the join.
        try {
            TDatabase db(QStringLiteral("synchro-fil"));
            db.SetProfile(profil);
            db.Open();
            {
                // The inner block destroys the engine before the connection it uses is closed.
                TFrmSynchronisationAutomatique moteur(&db);
                moteur.InitParamAnnee(2024, false);
                TEtapeEnvoi e = MoteurEtapeProfesseurs();
                e.Module = 11;
                e.ModuleDate = 11;
                envoye = moteur.EnvoieTable(e, MoteurEcritProfesseurs);
            }
            db.Close();
        } catch (const Exception &x) {
            erreur = x.Message();
        }
    });
    // The join also orders memory: envoye and erreur are read without a lock because the thread
    // that wrote them has ended.
    fil.join();
    EXPECT_TRUE(erreur.isEmpty()) << erreur.toStdString();
    EXPECT_TRUE(envoye);
    const auto lignes = LignesLog();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].Message, QStringLiteral("2 professeurs synchronisés"));
    EXPECT_NE(ValeurParam(QStringLiteral("SYNCH_ABS")), QStringLiteral("2024-09-01 08:00:00"));
    // The program's own copy is left to its thread.
    EXPECT_EQ(GlobalParams.SYNCH_ABS.Value(), avant);
}

TEtapeReception MoteurEtapePoints()
{
    TEtapeReception e;
    e.Module = 1;
    e.Option = QStringLiteral("points");
    e.Fichier = QStringLiteral("points.xml");
    // Judged when the integration function throws, as 721 is for a writer.
    e.CodeIntegration = 720;
    // Has the file renamed with its time once it has been integrated, instead of staying as
    // points.xml.
    e.Archive = true;
    return e;
}

// RecoitTable asks for the download, fetches the file, hands its path to the integration function
// and closes the step with "setstatut points ok". Unlike an upload, a successful download does
// send that closing status, because only this side knows that the file was integrated.
TEST_F(MoteurSynchro, DownloadFrameReadsArchivesAndClosesTheStep)
{
    m_plateforme->Fichier(
        QStringLiteral("points.xml"),
        "<points record_count=\"2\"><p eleve=\"1\" cote=\"12,5\"/><p eleve=\"2\" cote=\"abs\"/></points>");
    QStringList cotes;
    const auto r = m_moteur->RecoitTable(MoteurEtapePoints(), [&](const QString &chemin) {
        // Marks come through as raw text, so "12,5" keeps its comma and "abs" isn't mistaken for a
        // number.
        LitFichierRecu(chemin, [&](const TEnregistrementRecu &e) { cotes << e.Texte("cote"); });
        return QStringLiteral("%1 points reçus").arg(cotes.size());
    });
    EXPECT_EQ(r, TResultatReception::Recu);
    EXPECT_EQ(cotes, (QStringList{QStringLiteral("12,5"), QStringLiteral("abs")}));
    const QString pc = MoteurPc();
    const QStringList actions = m_plateforme->Actions();
    EXPECT_EQ(actions.mid(actions.size() - 2),
              (QStringList{QStringLiteral("download points ") + pc, QStringLiteral("setstatut points ok")}));
    const QStringList fichiers = QDir(m_moteur->GetDossierSynchro()).entryList(QDir::Files);
    ASSERT_EQ(fichiers.size(), 1);
    // Date parts have one or two digits, since archive names carry no leading zeros; the moment of
    // the run decides which.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^points-\\d{4}-\\d{1,2}-\\d{1,2} \\d{1,2}h\\d{1,2}min\\d{1,2}s\\.xml$"))
                    .match(fichiers[0])
                    .hasMatch())
        << fichiers[0].toStdString();
    const auto lignes = LignesLog();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].Message, QStringLiteral("2 points reçus"));
}

// A record of 0 in the reply to the download action means there is nothing to fetch. The step ends
// as Rien, which is neither a success with data nor a refusal, and the integration function isn't
// called.
TEST_F(MoteurSynchro, DownloadFrameWithNothingToReceiveFetchesNothing)
{
    m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "0")});
    bool integre = false;
    EXPECT_EQ(m_moteur->RecoitTable(MoteurEtapePoints(),
                                    [&](const QString &) {
                                        integre = true;
                                        return QString();
                                    }),
              TResultatReception::Rien);
    EXPECT_FALSE(integre);
    // Received files live under this path, so its absence from the journal proves that no transfer
    // was attempted.
    for (const auto &r : m_plateforme->Journal())
        EXPECT_FALSE(r.Chemin.startsWith("/data/xml/"));
}

// A file that doesn't arrive whole gives 701; one that arrives but can't be read gives the step's
// code 720 with the reader's message as detail. Both write row status 5 and close the step with
// nok.
TEST_F(MoteurSynchro, DownloadFailuresGive701OrTheIntegrationCodeThenNok)
{
    const QByteArray bon = "<points record_count=\"1\"><p eleve=\"1\"/></points>";
    const struct
    {
        const char *cas;
        Reponse fichier;
        bool integrationEchoue;
        QString message;
    } cas[] = {
        {"absent",
         {404, "<html>introuvable</html>"},
         false,
         QStringLiteral("Le téléchargement du fichier a échoué")},
        {"coupé", {200, bon, 0, true}, false, QStringLiteral("Le téléchargement du fichier a échoué")},
        {"illisible",
         {200, "<html>erreur"},
         true,
         QStringLiteral(
             "Erreur lors de l'intégration des points dans Quio. Le fichier « points.xml » n'indique "
             "pas un nombre d'enregistrements valide.")},
    };
    for (const auto &c : cas) {
        TearDown();
        SetUp();
        m_plateforme->Chemin("/data/xml/points.xml", c.fichier);
        EXPECT_EQ(m_moteur->RecoitTable(MoteurEtapePoints(),
                                        [](const QString &chemin) {
                                            // An empty record handler is enough: the unreadable
                                            // file already fails at its record count, before any
                                            // record would be handed over.
                                            LitFichierRecu(chemin, {});
                                            return QString();
                                        }),
                  TResultatReception::Refus)
            << c.cas;
        EXPECT_EQ(m_plateforme->Actions().last(), QStringLiteral("setstatut points nok")) << c.cas;
        const auto lignes = LignesLog();
        ASSERT_EQ(lignes.size(), 1u) << c.cas;
        EXPECT_EQ(lignes[0].Statut, 5) << c.cas;
        EXPECT_TRUE(lignes[0].Message.startsWith(c.message))
            << c.cas << " " << lignes[0].Message.toStdString();
        // A failed download leaves no file; a read one stays for the technician.
        EXPECT_EQ(QFile::exists(QDir(m_moteur->GetDossierSynchro()).filePath(QStringLiteral("points.xml"))),
                  c.integrationEchoue)
            << c.cas;
    }
}

// Each module with a date has its own parameter: 11 SYNCH_ABS, 16 SYNCH_PHOT, 15 SYNCH_COMM, 2
// SYNCH_PTS. Storing updates an existing row and doesn't create one: when it is missing the call
// returns false and logs message 702. A module without a date, such as 5, returns false without a
// row.
TEST_F(MoteurSynchro, StoredDatesByModuleAndTheirMissingRows)
{
    const TDateTime quand = TDateTime::EncodeDateTime(2024, 11, 3, 14, 5, 9);
    // Passing nullopt takes the parameter's row away, which sets up the two failing cases.
    Param(QStringLiteral("SYNCH_COMM"), std::nullopt);
    Param(QStringLiteral("SYNCH_PTS"), std::nullopt);
    const struct
    {
        int module;
        const char *code;
        bool stocke;
        // The failure is logged under the step's module, which is not always the date's: 15 is
        // logged as 14 and 2 as 1.
        int moduleLog; // -1: no row
    } cas[] = {
        {11, "SYNCH_ABS", true, -1}, {16, "SYNCH_PHOT", true, -1}, {15, "SYNCH_COMM", false, 14},
        {2, "SYNCH_PTS", false, 1},  {5, nullptr, false, -1},
    };
    for (const auto &c : cas) {
        MoteurVideLog();
        EXPECT_EQ(m_moteur->MemoriseDateSynchro(c.module, quand), c.stocke) << c.module;
        if (c.code && c.stocke) {
            EXPECT_EQ(ValeurParam(QString::fromLatin1(c.code)), QStringLiteral("2024-11-03 14:05:09"));
            // The engine's own view of the parameter has to follow the database, or it would go on
            // working with the old date.
            EXPECT_EQ(m_moteur->Parametre(QString::fromLatin1(c.code)),
                      QStringLiteral("2024-11-03 14:05:09"));
        }
        if (c.code && !c.stocke)
            EXPECT_EQ(ValeurParam(QString::fromLatin1(c.code)), std::nullopt);
        const auto lignes = LignesLog();
        ASSERT_EQ(lignes.size(), c.moduleLog < 0 ? 0u : 1u) << c.module;
        if (c.moduleLog >= 0) {
            EXPECT_EQ(lignes[0].Module, c.moduleLog);
            EXPECT_EQ(lignes[0].Message,
                      QStringLiteral("Erreur lors la mémorisation de la date de synchronisation"));
        }
    }
    EXPECT_EQ(GlobalParams.SYNCH_PHOT.Value(), quand.Value());
}

// ANNEE is the year being opened, 2025, and goes into the request and the message; the reset dates
// come from the displayed year, 2024. A refusal leaves both dates untouched.
TEST_F(MoteurSynchro, YearClosingResetsTheDatesOnlyOnceAccepted)
{
    Param(QStringLiteral("ANNEE"), QStringLiteral("2025"));
    m_plateforme->Repond(QStringLiteral("cloturescolaire2"), {200, Statut(500)});
    EXPECT_FALSE(m_moteur->ClotureAnneeScolaire());
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_PHOT")), QStringLiteral("2024-09-01 08:00:00"));
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_ABS")), QStringLiteral("2024-09-01 08:00:00"));

    MoteurVideLog();
    // A missing date row doesn't make the closing fail, and the closing doesn't create it either.
    Param(QStringLiteral("SYNCH_PHOT"), std::nullopt);
    m_plateforme->Repond(QStringLiteral("cloturescolaire2"), {200, Statut(200)});
    // Drops the requests of the refused attempt, so the exact list below covers the second one
    // only.
    m_plateforme->EffaceJournal();
    ASSERT_TRUE(m_moteur->ClotureAnneeScolaire());
    const QString pc = MoteurPc();
    const QStringList actions = m_plateforme->Actions();
    // The platform's year isn't asked for: the closing is what moves the platform on to the next
    // year.
    EXPECT_EQ(actions, (QStringList{QStringLiteral("checkversion %1 %2").arg(MoteurVersionSansPoints(), pc),
                                    QStringLiteral("cloturescolaire2 2025 ") + pc}));
    // The displayed year is 2024.
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_ABS")), QStringLiteral("2024-08-15 00:00:00"));
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_PHOT")), std::nullopt);
    const auto lignes = LignesLog();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].Module, 32);
    EXPECT_EQ(lignes[0].Statut, 0);
    EXPECT_EQ(lignes[0].Message, QStringLiteral("Changement d'année scolaire réalisé vers l'année 2025."));
}

// SYNCH_PHOT goes back ten years before the displayed year, 2024 - 10 = 2014, while SYNCH_ABS
// starts at 15 August of the displayed year itself.
TEST_F(MoteurSynchro, YearClosingWritesBothDatesFromTheDisplayedYear)
{
    ASSERT_TRUE(m_moteur->ClotureAnneeScolaire());
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_PHOT")), QStringLiteral("2014-08-15 00:00:00"));
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_ABS")), QStringLiteral("2024-08-15 00:00:00"));
}

// Both refusals happen before the closing request, so the dates keep their values.
TEST_F(MoteurSynchro, YearClosingOnAnUnreachablePlatformOrAnOldVersion)
{
    m_plateforme->Repond(QStringLiteral("checkversion"), {200, Statut(607, "5.0")});
    EXPECT_FALSE(m_moteur->ClotureAnneeScolaire());
    EXPECT_FALSE(m_plateforme->Actions().join(QLatin1Char(' ')).contains(QStringLiteral("cloturescolaire2")));
    PlateformeInjoignable();
    EXPECT_FALSE(m_moteur->ClotureAnneeScolaire());
    const auto lignes = LignesLog();
    // The rows come newest first: row 0 is the unreachable platform, code 700 under the closing's
    // module 32, and row 1 the earlier version refusal under module 13.
    ASSERT_EQ(lignes.size(), 2u);
    EXPECT_EQ(lignes[0].Module, 32);
    EXPECT_EQ(lignes[0].Statut, 1);
    EXPECT_EQ(lignes[1].Module, 13);
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_ABS")), QStringLiteral("2024-09-01 08:00:00"));
}

// VerifiePlateforme answers with a code and fills a message for the caller to show; it neither
// logs nor displays anything itself. The year is compared before the version reply counts: 0 is
// ready, 1 a year problem, 2 a version that is too old, 3 a refusal by the platform, 5 no
// connection. A reply without a known status, such as "bonjour", passes here, although JugeRequete
// would refuse such a text.
TEST_F(MoteurSynchro, PlatformCheckCodesWithoutLogging)
{
    const QString probleme = QStringLiteral("Un problème est survenu. Veuillez réessayer.\r\nSi le problème "
                                            "persiste veuillez contacter le support");
    const QString precedente = QStringLiteral("Lumeval se trouve dans l'année scolaire précédente. Veuillez "
                                              "afficher l'année correspondante dans Quio.");
    const struct
    {
        const char *cas;
        int annee;
        Reponse version;
        int code;
        QString message;
    } cas[] = {
        {"prête", 2024, {200, Statut(200, "4.0.0.0")}, 0, {}},
        {"réponse quelconque", 2024, {200, "bonjour"}, 0, {}},
        {"sans année", 0, {}, 1, probleme},
        {"année précédente", 2023, {}, 1, precedente},
        {"année suivante", 2025, {}, 1, precedente},
        {"trop ancienne",
         2024,
         {200, Statut(607, "4.9.1.0")},
         2,
         QStringLiteral(
             "Votre version d'Quio n'est pas à jour. Veuillez télécharger la dernière version sur le site de "
             "support.\r\nVersion à installer au minimum : 4.9.1.0")},
        {"maintenance", 2024, {200, Statut(608)}, 3, QStringLiteral("La plateforme est en maintenance")},
        {"année manquante",
         2024,
         {200, Statut(610)},
         3,
         QStringLiteral("Le paramètre année scolaire est manquant sur Lumeval")},
        {"inconnue", 2024, {200, Statut(611)}, 3, QStringLiteral("Version d'Lumeval inconnue")},
    };
    for (const auto &c : cas) {
        m_plateforme->Annee(c.annee);
        m_plateforme->Repond(QStringLiteral("checkversion"), c.version);
        // Starts with old text, so a ready platform must actively empty the message.
        QString message = QStringLiteral("ancien");
        EXPECT_EQ(m_moteur->VerifiePlateforme(message), c.code) << c.cas;
        EXPECT_EQ(message, c.message) << c.cas;
    }
    PlateformeInjoignable();
    QString message;
    EXPECT_EQ(m_moteur->VerifiePlateforme(message), 5);
    EXPECT_EQ(message, QStringLiteral("Aucune connexion internet. Veuillez vérifier votre connexion."));
    EXPECT_TRUE(LignesLog().empty());
    EXPECT_TRUE(m_refus.isEmpty());
}

TEST_F(MoteurSynchro, StepsNotYetSentAnswerFalseWithARow)
{
    TSynchronisationPlateforme &interface = *m_moteur;
    EXPECT_FALSE(interface.RecupereNouvellesCotes());
    EXPECT_FALSE(interface.SynchroniseTout({}));
    const auto lignes = LignesLog();
    ASSERT_EQ(lignes.size(), 1u);
    for (const auto &l : lignes)
        EXPECT_EQ(l.Statut, 5);
    // The calls end before any request is made, so the platform sees nothing of them.
    EXPECT_TRUE(m_plateforme->Journal().empty());
}

// The folder is open to its owner alone and is removed with the engine. In debug mode it gets a
// name made from the time and survives the engine, so its files can be looked at afterwards.
TEST_F(MoteurSynchro, WorkFolderIsPrivateAndGoesWithTheEngine)
{
    QString dossier = m_moteur->GetDossierSynchro();
    // Qt reports the owner's rights twice, as Owner and as User; with both sets masked out, any
    // bit left would be a right for the group or for others.
    EXPECT_EQ(QFile::permissions(dossier) &
                  ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::Permissions());
    // Asking again returns the same folder, so all steps of one engine share it.
    EXPECT_EQ(m_moteur->GetDossierSynchro(), dossier);
    m_moteur.reset();
    EXPECT_FALSE(QFileInfo::exists(dossier));

    // Set before the new engine is made, so that its folder is a debug folder from the start.
    GlobalParams.ModeDebug = true;
    m_moteur = NouveauMoteur();
    dossier = m_moteur->GetDossierSynchro();
    // Eight digits, a dash and six digits, as in 20240305-090703, with an optional number at the
    // end.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/\\d{8}-\\d{6}(-\\d+)?$")).match(dossier).hasMatch())
        << dossier.toStdString();
    m_moteur.reset();
    EXPECT_TRUE(QFileInfo(dossier).isDir());
    EXPECT_EQ(QFile::permissions(dossier) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    // Nothing else deletes a debug folder, so the test has to do it.
    QDir(dossier).removeRecursively();
}

} // namespace
