// The first generation's full synchronisation on the fake platform: the
// parameters run and its tables in order, its share of the percentage, a
// refused upload, a refused import and a file that cannot be written each
// followed by the next step, the caller's year given back; the photos' flag;
// the report-card models step alone through the engine; the report-card
// exchange as the run's last step.

#include "platformsync/tests/EnvoisFixture.h"

#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/BulletinsWeb.h"
#include "platformsync/SynchronisationWeb.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSettings>

namespace {

using fakeplatform::Statut;
using synchrotest::Param;
using synchrotest::ValeurParam;

// A small but valid JPEG: the photo step reads the image, so arbitrary bytes would make it fail.
QByteArray SwtJpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray octets;
    QBuffer b(&octets);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG");
    return octets;
}

// A photo row; flag < 0 stores NULL.
void SwtPhoto(int eleveId, int flag, const QByteArray &octets)
{
    // The flag is written into the SQL text so that NULL can be stored as such: 1 gives "VALUES
    // (:i, :p, 1)" and -1 gives "VALUES (:i, :p, NULL)".
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(
        QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, FLG_SYNCHRONISE) VALUES (:i, :p, %1)")
            .arg(flag < 0 ? QStringLiteral("NULL") : QString::number(flag)));
    q.ParamByName(QStringLiteral("i")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("p")).SetAsBytes(octets);
    q.ExecSQL();
}

// -1 for NULL.
int SwtDrapeau(int eleveId)
{
    // The pupil's row has to exist already, so SwtPhoto comes first. NULL is told apart from 0
    // because the photo step treats them differently.
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT FLG_SYNCHRONISE FROM PHOTO_ELEVE WHERE ELEVE_ID = :i"));
    q.ParamByName(QStringLiteral("i")).SetAsInteger(eleveId);
    q.Open();
    return q.Fields(0).IsNull() ? -1 : q.Fields(0).AsInteger();
}

QByteArray SwtBalise(const QByteArray &fichier, const QByteArray &balise)
{
    // Cuts between the opening tag and its own closing tag: in "<ideleve>12</ideleve>" the value
    // starts at 9 and the closing tag at 11, which gives "12". A missing tag gives an empty
    // result.
    const QByteArray ouvre = "<" + balise + ">";
    const int i = fichier.indexOf(ouvre);
    if (i < 0)
        return {};
    const int debut = i + ouvre.size();
    const QByteArray ferme = "</" + balise + ">";
    return fichier.mid(debut, fichier.indexOf(ferme, debut) - debut);
}

constexpr int kSwtModele = 9301;

// One report of the percentage, kept with the step title and the bar as they stood at that moment,
// so that a test can pick out the reports of a single step.
struct SwtRapport
{
    QString Etape;
    QString Pourcentage;
    int Position = 0, Maximum = 0;
};

class SynchronisationWeb : public envoistest::EnvoisFixture
{
protected:
    void SetUp() override
    {
        EnvoisFixture::SetUp();
        ASSERT_TRUE(m_cles.isValid());
        // Points the key at the temporary folder for the length of the test. TearDown clears the
        // path again, since it is a setting of the whole process.
        Secrets::SetSchoolKeyFile(m_cles.filePath(QStringLiteral("quio-ecole.key")));
        QSettings().setValue(QStringLiteral("Deploiement/AccesImportPlateforme"), QStringLiteral("k"));
        QSettings().setValue(QStringLiteral("Deploiement/UrlApiPlateforme"), m_plateforme->WebUrl());
        // Both addresses accept by default. The tests of refusals replace the answer they need.
        m_plateforme->Chemin("/xml/import_url_handler.php", {200, Statut(200)});
        m_plateforme->Chemin("/api/private/statut-synchro.php", {200, Statut(200)});
        // An empty points file for the report-card exchange to fetch, so that the run can go to
        // its end without any grade to bring in.
        m_plateforme->Fichier(QStringLiteral("points.xml"), "<points record_count=\"0\"></points>");
        Param(QStringLiteral("SYNCH_PTS"), QStringLiteral("2024-09-01 08:00:00"));
        Param(QStringLiteral("SYNCH_COM"), QStringLiteral("0"));
        // The models step has one record for each period, so this model of three periods gives the
        // three records counted in the last test.
        BulletinsBuilder::InsereModele({kSwtModele,
                                        QStringLiteral("Modèle secondaire"),
                                        0,
                                        BulletinsBuilder::TroisPeriodes(2024),
                                        {},
                                        false,
                                        false,
                                        {}});
        // The engine gets its year before the synchronisation object is built on it.
        m_moteur->InitParam(m_ecole.get(), 1);
        m_web = std::make_unique<TSynchronisationWeb>(m_moteur.get());
        // Errors and warnings share one list, so an empty list means neither was raised, and the
        // order between them is kept.
        m_web->OnErreur = [this](const QString &m) { m_erreurs << m; };
        m_web->OnAvertissement = [this](const QString &m) { m_erreurs << m; };
        // Also looks at the object's state in the middle of the run: the year in use and the
        // progress range are no longer the same once Run returns.
        m_web->OnOperation = [this](const QString &titre) {
            m_etapes << titre;
            if (titre == QLatin1String("Synchronisation des professeurs"))
                m_ecolePendant = m_web->Ecole;
            if (titre == QStringLiteral("Connexion à Lumeval..."))
                m_plageConnexion = {m_web->ProgressionCumulee, m_web->BorneEtape};
        };
        m_web->OnDetail = [this](const QString &d) { m_details << d; };
        // Only remembers the bar. The next percentage told is stored together with these values.
        m_web->OnBarre = [this](int position, int maximum) {
            m_position = position;
            m_maximum = maximum;
        };
        m_web->OnPourcentage = [this](const QString &p) {
            m_rapports.push_back(
                {m_etapes.isEmpty() ? QString() : m_etapes.last(), p, m_position, m_maximum});
        };
        m_web->OnTerminee = [this] { ++m_terminees; };
        m_web->OnResultat = [this] { ++m_resultats; };
        // Called once the callbacks are in place, so that whatever it reports is collected too.
        m_web->Initialise(m_ecole.get(), nullptr, true);
    }
    void TearDown() override
    {
        // Built on the raw engine pointer, so it is released before the base class lets the engine
        // go.
        m_web.reset();
        Secrets::SetSchoolKeyFile(QString());
        EnvoisFixture::TearDown();
    }
    // A fresh database and platform, as for a test of its own.
    void Reinitialise()
    {
        // Runs the fixture's own teardown and setup inside one test. The lists and counters are
        // members that SetUp does not empty, hence the clearing in between: without it a case
        // would find the messages of the one before.
        TearDown();
        m_erreurs.clear();
        m_etapes.clear();
        m_details.clear();
        m_rapports.clear();
        m_ecolePendant = nullptr;
        m_terminees = m_resultats = 0;
        SetUp();
    }
    QStringList Tables() const
    {
        QStringList out;
        for (const auto &[nom, octets] : Fichiers())
            out << QString::fromLatin1(SwtBalise(octets, "table_name") + " " +
                                       SwtBalise(octets, "table_action"));
        return out;
    }
    int ElevePresent(int rang) const
    {
        // Goes through the pupils in the builder's order and counts only those still present, as
        // n++ is reached for them alone. Returns 0 when there are not that many, which a caller
        // can test because real numbers are above it.
        int n = 0;
        for (int id : m_ecoleFixture.studentIds)
            if (TEleve *e = m_ecole->GetEleveById(id); e && !e->FlgSortie && n++ == rang)
                return id;
        return 0;
    }

    QTemporaryDir m_cles;
    std::unique_ptr<TSynchronisationWeb> m_web;
    QStringList m_erreurs, m_etapes, m_details;
    std::vector<SwtRapport> m_rapports;
    int m_position = 0, m_maximum = 0;
    // The year the run read for itself. It is only compared, never followed, as it need not exist
    // any more after the run.
    TEcole *m_ecolePendant = nullptr;
    // Stays at -1, -1 as long as the connection title has not been shown.
    std::pair<int, int> m_plageConnexion{-1, -1};
    int m_terminees = 0, m_resultats = 0;
};

// Six full tables from the parameter steps, then the command file of the report-card exchange,
// which is why the last one says "upload" and not "fullsync".
const QStringList kSwtTablesParametres = {QStringLiteral("professeurs fullsync"),
                                          QStringLiteral("matieres fullsync"),
                                          QStringLiteral("eleves fullsync"),
                                          QStringLiteral("modele_bulletin fullsync"),
                                          QStringLiteral("bulletin_classe fullsync"),
                                          QStringLiteral("attribution fullsync"),
                                          QStringLiteral("points upload")};

TEST_F(SynchronisationWeb, TheParametersRunSendsEveryTableThenTheReportCardsOnAYearOfItsOwn)
{
    EXPECT_EQ(m_web->UrlUpload,
              QStringLiteral("https://") + m_plateforme->WebUrl() + "/xml/upload_handler.php");
    EXPECT_EQ(m_web->UrlImport,
              QStringLiteral("https://") + m_plateforme->WebUrl() + "/xml/import_url_handler.php");
    EXPECT_EQ(m_web->UrlApi, QStringLiteral("https://") + m_plateforme->WebUrl());

    EXPECT_TRUE(m_web->Run(TSynchronisationWeb::RunParametres)) << m_erreurs.join(u'\n').toStdString();
    EXPECT_TRUE(m_erreurs.isEmpty()) << m_erreurs.join(u'\n').toStdString();
    EXPECT_EQ(Tables(), kSwtTablesParametres);
    const auto fichiers = Fichiers();
    // Fixes the count before the positions below are used: 0 teachers, 2 pupils, 3 models, 5
    // attributions, in the order of the table list.
    ASSERT_EQ(fichiers.size(), 7u);
    // The two large tables travel compressed.
    EXPECT_EQ(fichiers[2].first, QByteArray("fichier.xml.gz"));
    EXPECT_EQ(fichiers[5].first, QByteArray("fichier.xml.gz"));
    EXPECT_EQ(fichiers[0].first, QByteArray("fichier.xml"));
    const auto [code, dit] = envoistest::Xmllint("web_modele_bulletin.xsd", fichiers[3].second);
    EXPECT_EQ(code, 0) << dit.toStdString();
    // One import request a table.
    int imports = 0;
    for (const auto &r : m_plateforme->Journal())
        imports += r.Chemin == "/xml/import_url_handler.php";
    // The six full tables make six requests. The bound is open upwards because the command file
    // may add its own.
    EXPECT_GE(imports, 6);

    const QStringList titres = {QStringLiteral("Synchronisation des professeurs"),
                                QStringLiteral("Synchronisation des matières"),
                                QStringLiteral("Synchronisation des élèves"),
                                QStringLiteral("Préparation de la table des photos"),
                                QStringLiteral("Synchronisation des modèles de bulletins"),
                                QStringLiteral("Transfert des modèles de bulletins aux grilles"),
                                QStringLiteral("Synchronisation des attributions"),
                                QStringLiteral("Connexion à Lumeval...")};
    // Each title is searched from where the previous one was found, so other titles may lie
    // between them but the order must hold. A missing title gives -1 and fails, and max() keeps
    // the position for the next search: 0, 2, -1 leaves it at 2.
    int depuis = 0;
    for (const QString &t : titres) {
        const int i = int(m_etapes.indexOf(t, depuis));
        EXPECT_GE(i, depuis) << t.toStdString();
        depuis = std::max(i, depuis);
    }
    EXPECT_EQ(m_etapes.last(), QStringLiteral("Opération de synchronisation terminée"));

    // The run works on a year it read itself, and hands the caller's back.
    ASSERT_NE(m_ecolePendant, nullptr);
    // A different address shows that the steps did not work on the caller's year.
    EXPECT_NE(m_ecolePendant, m_ecole.get());
    EXPECT_EQ(m_web->Ecole, m_ecole.get());
    EXPECT_EQ(m_web->EcoleAppelant, m_ecole.get());
    EXPECT_EQ(m_web->ProgressionCumulee, 100);

    // The report cards start their ranges again from 0.
    EXPECT_EQ(m_plageConnexion, std::make_pair(0, 25));
    EXPECT_EQ(m_terminees, 1);
    EXPECT_GE(m_resultats, 1);
    // A completed run moves this date on from the value SetUp stored, so the next exchange starts
    // from a later point.
    EXPECT_NE(ValeurParam(QStringLiteral("SYNCH_PTS")).value_or(QString()),
              QStringLiteral("2024-09-01 08:00:00"));
}

TEST_F(SynchronisationWeb, AStepShowsItsShareOfTheOverallPercentage)
{
    ASSERT_TRUE(m_web->Run(TSynchronisationWeb::RunParametres)) << m_erreurs.join(u'\n').toStdString();
    // The subjects step owns the range from 13 to 25, so its first report must show the start and
    // its last one the end.
    std::vector<SwtRapport> matieres;
    for (const SwtRapport &r : m_rapports)
        if (r.Etape.contains(QStringLiteral("matières")))
            matieres.push_back(r);
    ASSERT_GE(matieres.size(), 2u);
    EXPECT_EQ(matieres.front().Pourcentage, QStringLiteral("13 %"));
    EXPECT_EQ(matieres.back().Pourcentage, QStringLiteral("25 %"));
    bool milieu = false;
    // Multiplies instead of dividing, so that only an exact half is taken. Halfway through, 13 +
    // (25 - 13) / 2 gives 19. The flag makes sure such a report really came.
    for (const SwtRapport &r : matieres)
        if (r.Maximum > 0 && r.Position * 2 == r.Maximum) {
            EXPECT_EQ(r.Pourcentage, QStringLiteral("19 %"));
            milieu = true;
        }
    EXPECT_TRUE(milieu);

    struct Cas
    {
        int cumulee, borne, position, maximum, attendu;
    };
    // The share of the range already done is added to its start: {13, 25, 2, 3} gives 13 + 12 * 2
    // / 3 = 21. A bound below the start counts downwards, so {88, 10, 1, 2} gives 88 - 39 = 49.
    // The result stops at 100: {90, 120, 1, 1} would reach 120.
    for (const Cas &c : std::vector<Cas>{{13, 25, 1, 2, 19},
                                         {13, 25, 2, 3, 21}, // truncated, not rounded
                                         {0, 13, 10, 10, 13},
                                         {38, 50, 4, 0, 38}, // no maximum: the range's start
                                         {38, 50, 4, -2, 38},
                                         {88, 10, 1, 2, 49}, // the report cards' first range after 88
                                         {90, 120, 1, 1, 100}})
        EXPECT_EQ(TSynchronisationWeb::Pourcentage(c.cumulee, c.borne, c.position, c.maximum), c.attendu)
            << c.cumulee << " " << c.position << "/" << c.maximum;
}

TEST_F(SynchronisationWeb, AFailedStepIsToldAndTheNextOneRunsAllTheSame)
{
    // One message for each step that writes a file, in running order. The matching case creates a
    // folder at the path of the file, so that opening it for writing fails each time.
    const QStringList creation = {
        QStringLiteral("Une erreur s'est produite durant la création de la liste des professeurs"),
        QStringLiteral("Une erreur s'est produite durant la création de la liste des matières"),
        QStringLiteral("Une erreur s'est produite durant la création de la liste des élèves"),
        QStringLiteral("Une erreur s'est produite durant la création des modèles de bulletins"),
        QStringLiteral("Une erreur s'est produite durant l'attribution des modèles de bulletins aux grilles"),
        QStringLiteral("Une erreur s'est produite durant la création de la liste des attributions")};
    const QByteArray refus = Statut(403);
    // The code shown is that of the HTTP answer, 200, because the import refuses in its body,
    // which follows on the next line.
    const auto traitement = [&](const char *quoi) -> QString {
        return QStringLiteral(
                   "Une erreur s'est produite durant le traitement des %1 sur le web (Code Erreur : 200)")
                   .arg(QString::fromUtf8(quoi)) +
               "\n" + QString::fromLatin1(refus);
    };
    struct Cas
    {
        const char *nom;
        std::function<void()> prepare;
        QStringList attendues; // the first messages, in order
        // A refused upload still counts, since the platform records what it received. Only the
        // case that cannot write its file stays at 0.
        int tablesEnvoyees;    // table files the upload handler got
        int bulletinsFaits;    // the report cards still ran to their end
    };
    const std::vector<Cas> cas = {
        {"upload refused",
         [&] {
             // The same answer meets each of the six steps, hence six equal messages. The command
             // file of the report cards is refused too, so they do not reach their end.
             m_plateforme->Chemin("/xml/upload_handler.php", {500, "refus"});
         },
         QStringList(6, MessageTransfertWeb(500)), 6, 0},
        {"import refused",
         [&] {
             // The uploads pass and only the imports are refused. The models and their assignment
             // to the grids share one wording, so it is expected twice in a row.
             m_plateforme->Chemin("/xml/import_url_handler.php", {200, refus});
         },
         {traitement("professeurs"), traitement("matières"), traitement("élèves"),
          traitement("modèles de bulletins"), traitement("modèles de bulletins"), traitement("attributions")},
         // The command file's import answer is not examined: the report cards go on.
         6,
         1},
        {"file not written", [&] { QDir().mkpath(m_web->CheminFichier()); }, creation, 0, 0},
    };
    for (const Cas &c : cas) {
        Reinitialise();
        // Comes after Reinitialise, because it acts on the new platform and the new
        // synchronisation object. The lambdas reach them through the fixture, so they find the
        // current ones.
        c.prepare();
        EXPECT_FALSE(m_web->Run(TSynchronisationWeb::RunParametres)) << c.nom;
        // A copy, from which the system messages are taken out. The loop runs backwards so that a
        // removal does not shift the entries still to be looked at.
        QStringList messages = m_erreurs;
        // A file that cannot be written tells the system's error first.
        for (qsizetype i = messages.size() - 1; i >= 0; --i)
            if (messages[i].startsWith(QStringLiteral("L'erreur suivante s'est produite :\n")))
                messages.removeAt(i);
        // Only the first messages are compared: the report-card exchange may add its own after
        // those of the steps.
        ASSERT_GE(messages.size(), c.attendues.size()) << c.nom << messages.join(u'\n').toStdString();
        EXPECT_EQ(messages.mid(0, c.attendues.size()), c.attendues)
            << c.nom << messages.join(u'\n').toStdString();
        // Leaves out the command file, which ends in "upload" and may or may not have been sent.
        int tables = 0;
        for (const QString &t : Tables())
            tables += t.endsWith(QStringLiteral("fullsync"));
        EXPECT_EQ(tables, c.tablesEnvoyees) << c.nom;
        // The caller's year has to come back after a failure as well as after a success.
        EXPECT_EQ(m_web->Ecole, m_ecole.get()) << c.nom;
        EXPECT_EQ(m_terminees, c.bulletinsFaits) << c.nom;
    }
}

TEST_F(SynchronisationWeb, AnUnreadablePhotoEndsItsStepAndTheModelsGoAllTheSame)
{
    const int id = ElevePresent(0);
    // Flag 1 marks the photo as waiting to be sent, so the step does open it and fails on its
    // content.
    SwtPhoto(id, 1, "pas une image");
    EXPECT_FALSE(m_web->Run(TSynchronisationWeb::RunParametres));
    TEleve *eleve = m_ecole->GetEleveById(id);
    ASSERT_NE(eleve, nullptr);
    EXPECT_TRUE(
        m_erreurs.contains(QStringLiteral("Une erreur s'est produite durant la création de la photo de "
                                          "l'élève ") +
                           eleve->GetNomPrenom() + " " + QString::number(id)))
        << m_erreurs.join(u'\n').toStdString();
    // Exactly the list of a normal run: no "eleves update" was sent for the photo, and no later
    // table is missing.
    EXPECT_EQ(Tables(), kSwtTablesParametres);
    // The photo was not imported, so it remains to be sent by a later run.
    EXPECT_EQ(SwtDrapeau(id), 1);
}

TEST_F(SynchronisationWeb, APhotoStaysToSendUntilThePlatformImportedIt)
{
    // One pupil for each stored state: NULL for never handled, 0 for already sent, 1 for changed
    // since. The check on the third is enough, as a rank that is not reached gives 0.
    const int neuve = ElevePresent(0), envoyee = ElevePresent(1), changee = ElevePresent(2);
    ASSERT_GT(changee, 0);
    SwtPhoto(neuve, -1, SwtJpeg());
    SwtPhoto(envoyee, 0, SwtJpeg());
    SwtPhoto(changee, 1, SwtJpeg());
    // A departed pupil is used when the school has one. Otherwise this stays 0, and the checks
    // that depend on it adapt.
    int sortie = 0;
    for (int id : m_ecoleFixture.leftIds)
        if (TEleve *e = m_ecole->GetEleveById(id); e && e->FlgSortie)
            sortie = id;
    if (sortie)
        SwtPhoto(sortie, 1, SwtJpeg());

    // Refused: the first photo's import stops the step, nothing is cleared.
    const QByteArray refus = Statut(500);
    m_plateforme->Chemin("/xml/import_url_handler.php", {200, refus});
    // The step is called by itself, outside Run, so it works on the caller's year and no other
    // table mixes with the photos.
    EXPECT_FALSE(m_web->EtapePhotos());
    EXPECT_EQ(m_erreurs,
              QStringList{
                  QStringLiteral("Une erreur s'est produite durant le traitement des élèves sur le web (Code "
                                 "Erreur : 200)\n") +
                  QString::fromLatin1(refus)});
    // Two photos were waiting, but a single file was sent: the step stops at the first refusal.
    EXPECT_EQ(Tables(), QStringList{QStringLiteral("eleves update")});
    // Stored as NULL and now 1: the step first marks unhandled photos as waiting, and that mark
    // stays although the import failed.
    EXPECT_EQ(SwtDrapeau(neuve), 1);
    EXPECT_EQ(SwtDrapeau(changee), 1);
    EXPECT_EQ(SwtDrapeau(envoyee), 0);

    // Imported: each sent photo is cleared, a left pupil's is not sent.
    m_erreurs.clear();
    m_details.clear();
    // The file of the refused attempt must not be counted among those of the second one.
    m_plateforme->EffaceJournal();
    m_plateforme->Chemin("/xml/import_url_handler.php", {200, Statut(200)});
    EXPECT_TRUE(m_web->EtapePhotos()) << m_erreurs.join(u'\n').toStdString();
    EXPECT_TRUE(m_erreurs.isEmpty());
    QList<int> envoyes;
    for (const auto &[nom, octets] : Fichiers())
        envoyes << SwtBalise(octets, "ideleve").toInt();
    // Which of the two goes first does not matter here, so both lists are sorted before they are
    // compared.
    std::sort(envoyes.begin(), envoyes.end());
    QList<int> attendus{neuve, changee};
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(envoyes, attendus);
    EXPECT_EQ(SwtDrapeau(neuve), 0);
    EXPECT_EQ(SwtDrapeau(changee), 0);
    EXPECT_EQ(SwtDrapeau(envoyee), 0);
    if (sortie)
        EXPECT_EQ(SwtDrapeau(sortie), 1);
    EXPECT_EQ(m_details.size(), 2);
    EXPECT_EQ(m_position, 2);
    // The maximum includes the departed pupil's waiting photo, although it is never sent. The bar
    // then ends at 2 of 3, not at its full length.
    EXPECT_EQ(m_maximum, sortie ? 3 : 2);
}

TEST_F(SynchronisationWeb, TheLockingWizardSendsTheModelsThroughTheEngine)
{
    struct Cas
    {
        const char *nom;
        // When true, InitParam is skipped and the engine keeps only the year 2024 that
        // NouveauMoteur gave it, so it has to find the school by itself.
        bool sansAnnee;
        int upload;
        bool attendu;
    };
    for (const Cas &c : std::vector<Cas>{{"year given", false, 200, true},
                                         {"displayed year", true, 200, true},
                                         {"upload refused", false, 503, false}}) {
        m_plateforme->EffaceJournal();
        m_plateforme->Chemin("/xml/upload_handler.php", {c.upload, {}});
        // The engines made in this loop all report to the same list, so it is emptied for each
        // case.
        m_refus.clear();
        auto moteur = NouveauMoteur();
        if (!c.sansAnnee)
            moteur->InitParam(m_ecole.get(), 1);
        EXPECT_EQ(moteur->SyncBulletinModels(), c.attendu) << c.nom;
        if (c.attendu) {
            EXPECT_TRUE(m_refus.isEmpty()) << c.nom << m_refus.join(u'\n').toStdString();
            ASSERT_EQ(Fichiers().size(), 1u) << c.nom;
            EXPECT_EQ(Tables(), QStringList{QStringLiteral("modele_bulletin fullsync")}) << c.nom;
            // One record a period of the model.
            EXPECT_EQ(envoistest::Enregistrements(Fichiers()[0].second).size(), 3) << c.nom;
        } else {
            // A failed transfer reaches the user through the engine's OnRefus, once, with the same
            // text the full run uses.
            EXPECT_EQ(m_refus, QStringList{MessageTransfertWeb(503)}) << c.nom;
        }
        // Nothing else goes: the models step alone.
        int imports = 0;
        for (const auto &r : m_plateforme->Journal())
            imports += r.Chemin == "/xml/import_url_handler.php";
        // One table means one import. After the refused upload there is none, as nothing arrived
        // to be imported.
        EXPECT_EQ(imports, c.attendu ? 1 : 0) << c.nom;
    }
}

} // namespace
