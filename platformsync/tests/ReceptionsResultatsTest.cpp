// What teachers and companies enter on the platform comes back: module
// results and trends into the report card, behaviour reports as facts, the
// company pathway party by party, certifying tests; each download's answer
// to an empty platform, a failed fetch and an unreadable file.

#include "platformsync/tests/PresencesFixture.h"

#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "platformsync/AbsencesPlateforme.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "platformsync/ReceptionsResultats.h"

#include <functional>

namespace {

using fakeplatform::Reponse;
using fakeplatform::Statut;
using presencestest::PresencesFixture;
using synchrotest::LignesLog;

// Subject ids that Carte() inserts. The number 4242 used further down is deliberately not among
// them.
constexpr int kRecTestMaths = 9101;
constexpr int kRecTestFrancais = 9102;

// Wraps attribute strings into the XML shape the downloads read, one "r" element each, with
// record_count taken from the list so the two agree. Nothing is escaped here: callers write
// entities such as "&apos;" or "&amp;" themselves.
QByteArray RecTestFichier(const char *racine, const QStringList &enregistrements)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + QByteArray(racine) + " record_count=\"" +
                   QByteArray::number(enregistrements.size()) + "\">\n";
    for (const QString &e : enregistrements)
        x += "<r " + e.toUtf8() + "/>\n";
    return x + "</" + QByteArray(racine) + ">\n";
}

// The rows of a statement, each as "a|b|c".
QStringList RecTestLignes(const QString &sql)
{
    // Asks the database directly rather than the model, so the tests see what was really stored.
    // Rows come in the statement's order, so a test expecting several needs an ORDER BY.
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList champs;
        for (int i = 0; i < q.FieldCount(); ++i) {
            // Absent values become empty fields instead of being skipped, so positions stay fixed:
            // "2|12|2024-10-09 00:00:00||2024-10-10 10:00:00" is a module without remarks.
            const TField &f = q.Fields(i);
            // An empty text may be stored NULL; a missing date reads empty too.
            if (f.IsNull() || (f.DataType() == TFieldType::ftDateTime && f.AsDateTime().IsZero()))
                champs << QString();
            else if (f.DataType() == TFieldType::ftDateTime)
                champs << f.AsDateTime().ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            else
                champs << f.AsString();
        }
        out << champs.join(QLatin1Char('|'));
    }
    return out;
}

// Adds to the attendance fixture a pupil with a report card and helpers that build a platform
// file, run the download and read the stored rows back.
class ReceptionsResultatsTest : public PresencesFixture
{
protected:
    // A general-class pupil with a card of three periods, mathematics and
    // French among its subjects.
    void Carte()
    {
        using namespace BulletinsBuilder;
        // The pupil comes with its class and grid, and both are needed below: the subjects and the
        // card definition are attached to that pair.
        const EleveGrille eg = PremierEleveGeneral(2024);
        m_eleveCarte = eg.eleveId;
        InsereMatiere({kRecTestMaths, QStringLiteral("Mathématiques")});
        InsereMatiere({kRecTestFrancais, QStringLiteral("Français")});
        InsereMatieresClasse(eg.classe, eg.grille, 2024,
                             {{kRecTestMaths, kRecTestMaths, 1, 0, 0, Prof(0)},
                              {kRecTestFrancais, kRecTestFrancais, 2, 0, 0, 0}});
        InsereModele({320, QStringLiteral("Secondaire"), 5, TroisPeriodes(2024)});
        // The subjects and the card model were inserted in the database, so the school must be
        // reopened before FindById(320) and the definitions can use them.
        OuvreEcole();
        TClassesBulletins *definitions = m_ecole->GetClassesBulletins();
        definitions->CreeDepuisModele(eg.classe, eg.grille, m_ecole->GetModelesBulletins()->FindById(320));
        // The definition is saved first, then the pupil's card is created from the class that now
        // has one.
        ASSERT_TRUE(definitions->Save());
        ASSERT_NE(m_ecole->GetEleveById(m_eleveCarte)->CreeBulletin(), nullptr);
        // Reopened once more so that the tests start from what was stored, not from objects left
        // over from the preparation.
        OuvreEcole();
    }
    // Builds one module record. Without a pupil argument it concerns the pupil of Carte(), and
    // without a subject argument mathematics.
    QString Module(int numero, const char *encodage, const char *cote, const char *dateCote,
                   const char *remarques = "", int matiere = kRecTestMaths, int eleve = 0) const
    {
        // The parameters come as entry date, mark, mark date, but the placeholders want the mark
        // date before the mark, so the last arg() call reorders them. That call replaces its four
        // placeholders in one pass, so a percent sign inside a remark is left alone.
        return QStringLiteral("eleve=\"%1\" matiere=\"%2\" module=\"%3\" date_encodage=\"%4\" date_cote=\"%5\" "
                              "cote=\"%6\" remarques=\"%7\" cote_chiffre=\"\" total_eval=\"\"")
            .arg(eleve ? eleve : m_eleveCarte)
            .arg(matiere)
            .arg(numero)
            .arg(QString::fromLatin1(encodage), QString::fromLatin1(dateCote), QString::fromLatin1(cote),
                 QString::fromUtf8(remarques));
    }
    // Serves the records as the platform's file, runs the download and reopens the school, so a
    // following call compares with the stored rows. It returns the download's own answer.
    bool Modules(const QStringList &enregistrements)
    {
        m_plateforme->Fichier(QStringLiteral("points_module.xml"), RecTestFichier("points_module", enregistrements));
        const bool ok = RecoitBulletinModulaire(*m_moteur, *m_ecole);
        OuvreEcole();
        return ok;
    }
    // Fields in order: module number, mark, mark date, remarks, entry date. The entry date decides
    // whether a later record is taken.
    static QStringList ModulesStockes()
    {
        return RecTestLignes(QStringLiteral("SELECT MODULE_NUM, POURCENTAGE, DATE_OBT, REMARQUES, DATE_ENCODAGE FROM "
                                            "BULLETIN_ELEVE_MATIERE_MODUL ORDER BY MODULE_NUM"));
    }

    // Stays 0 until Carte() has run, so Module() needs Carte() first to name a real pupil.
    int m_eleveCarte = 0;
};

TEST_F(ReceptionsResultatsTest, AModuleResultIsTakenOnlyWhenEnteredLater)
{
    Carte();
    // Created, the first record clearing its date as every other.
    ASSERT_TRUE(Modules({Module(1, "2024-10-10 10:00:00", "14", "0000-00-00", "Bon travail, l&apos;élève progresse"),
                         Module(2, "2024-10-10 10:00:00", "12", "2024-10-09"),
                         Module(3, "2024-10-10 10:00:00", "9", "2024-10-09", "", kRecTestMaths, 987654),
                         Module(4, "2024-10-10 10:00:00", "9", "2024-10-09", "", 4242)}));
    // Four records were sent and two rows are stored. The unknown pupil 987654 and the unknown
    // subject 4242 are skipped without making the download fail. The date 0000-00-00 is stored as
    // no date, and the entity in the remark is decoded.
    EXPECT_EQ(ModulesStockes(),
              (QStringList{QStringLiteral("1|14||Bon travail, l'élève progresse|2024-10-10 10:00:00"),
                           QStringLiteral("2|12|2024-10-09 00:00:00||2024-10-10 10:00:00")}));
    // These cases run in order on the same row. The older and equal ones leave the mark 14, so the
    // newer one still starts from the first state. An equal entry date is not enough to replace a
    // result.
    const struct
    {
        const char *cas;
        const char *encodage;
        const char *attendu;
    } cas[] = {
        {"older", "2024-10-09 10:00:00", "1|14||Bon travail, l'élève progresse|2024-10-10 10:00:00"},
        {"equal", "2024-10-10 10:00:00", "1|14||Bon travail, l'élève progresse|2024-10-10 10:00:00"},
        {"newer", "2024-10-11 08:00:00", "1|16|2024-10-11 00:00:00||2024-10-11 08:00:00"},
    };
    for (const auto &c : cas) {
        // The mark sent is 16 in all three cases and only the entry date differs. When the record
        // is taken it is taken whole: its empty remark replaces "Bon travail".
        ASSERT_TRUE(Modules({Module(1, c.encodage, "16", "2024-10-11")})) << c.cas;
        // value(0) gives an empty string if no row was stored, so the comparison fails cleanly
        // instead of reading past the end of the list.
        EXPECT_EQ(ModulesStockes().value(0), QString::fromUtf8(c.attendu)) << c.cas;
    }
    // Nothing more is asked of the platform once the file is in.
    EXPECT_FALSE(m_plateforme->Actions().join(QLatin1Char('\n')).contains(QStringLiteral("setstatut")));
}

// Module number 0 stands for the subject itself: its mark "+" goes to TENDANCE on the subject's
// line of the card and creates no module row.
TEST_F(ReceptionsResultatsTest, ModuleZeroSetsTheSubjectTrendOnly)
{
    Carte();
    ASSERT_TRUE(Modules({Module(0, "2024-10-10 10:00:00", "+", "0000-00-00")}));
    EXPECT_TRUE(ModulesStockes().isEmpty());
    // The filter on null and empty text leaves just the lines with a trend, so a single result
    // also proves that no other period or subject was touched.
    EXPECT_EQ(RecTestLignes(QStringLiteral("SELECT PERIODE_NUM, MATIEREID, TENDANCE FROM BULLETIN_ELEVE_MATIERE "
                                           "WHERE TENDANCE IS NOT NULL AND TENDANCE <> '' ORDER BY PERIODE_NUM")),
              QStringList{QStringLiteral("1|%1|+").arg(kRecTestMaths)});
}

TEST_F(ReceptionsResultatsTest, AReportReceivedTwiceIsOneFactAndABadDateTakesTheInsertion)
{
    // Report 601 has a usable date for the fact. In 602 it is written 08/10/2024, which is not
    // accepted, so the day of date_insert is stored instead: 2024-10-09 08:30:00 becomes
    // 2024-10-09 at midnight.
    const QStringList rapports{
        QStringLiteral("eleve=\"%1\" id=\"601\" professeur=\"%2\" date_fait=\"2024-10-08\" fait_commis=\"Bavardage\"")
            .arg(Eleve(0))
            .arg(Prof(0)),
        QStringLiteral("eleve=\"%1\" id=\"602\" professeur=\"%2\" date_fait=\"08/10/2024\" "
                       "date_insert=\"2024-10-09 08:30:00\" fait_commis=\"Retard répété\"")
            .arg(Eleve(1))
            .arg(Prof(0))};
    m_plateforme->Fichier(QStringLiteral("discipline.xml"), RecTestFichier("discipline", rapports));
    // Filled beforehand to show that the call empties the list it receives instead of adding to
    // it.
    QStringList liste{QStringLiteral("ancien")};
    QStringList suivi;
    // The same file is received twice, with the school reopened in between. The second pass must
    // recognise both reports by their platform id, so two facts remain rather than four.
    for (int fois = 0; fois < 2; ++fois) {
        ASSERT_TRUE(RecoitRapportsDiscipline(*m_moteur, *m_ecole, liste,
                                             [&](const QString &detail, const QString &, int p, int m) {
                                                 // Notes the progress calls as "detail
                                                 // position/maximum"; the second text is ignored.
                                                 suivi << QStringLiteral("%1 %2/%3").arg(detail).arg(p).arg(m);
                                             }));
        EXPECT_TRUE(liste.isEmpty());
        OuvreEcole();
    }
    EXPECT_EQ(RecTestLignes(QStringLiteral("SELECT ELEVE_ID, ID_LMV, DATE_FAIT FROM FAIT_DISCIPLINE ORDER BY ID_LMV")),
              (QStringList{QStringLiteral("%1|601|2024-10-08 00:00:00").arg(Eleve(0)),
                           QStringLiteral("%1|602|2024-10-09 00:00:00").arg(Eleve(1))}));
    EXPECT_EQ(suivi.first(), QStringLiteral("Analyse des rapports reçus 1/100"));
    // One acknowledgement per pass, so the second one is confirmed to the platform even though it
    // brought nothing new.
    EXPECT_EQ(m_plateforme->Actions().filter(QStringLiteral("setstatut discipline ok")).size(), 2);
}

TEST_F(ReceptionsResultatsTest, TheCompanyPathwayTakesEachPartyWhenNewer)
{
    // The arguments go party by party, a result followed by its date, while the record lists the
    // three results before the three dates. The long arg() call does the reordering, so a new
    // parameter has to be added in both places.
    const auto pve = [&](const char *eleve, const char *dateEleve, const char *ecole, const char *dateEcole,
                         const char *entreprise, const char *dateEntreprise) {
        return QStringLiteral("id_eleve=\"%1\" code_classe=\"5P\" annee_scolaire=\"2024\" periode=\"1\" "
                              "id_indicateur=\"31\" resultat_eleve=\"%2\" resultat_ecole=\"%3\" "
                              "resultat_entreprise=\"%4\" date_modif_eleve=\"%5\" date_modif_ecole=\"%6\" "
                              "date_modif_entreprise=\"%7\" id=\"5\"")
            .arg(Eleve(0))
            .arg(QString::fromLatin1(eleve), QString::fromLatin1(ecole), QString::fromLatin1(entreprise),
                 QString::fromLatin1(dateEleve), QString::fromLatin1(dateEcole), QString::fromLatin1(dateEntreprise));
    };
    // Serves a file with a single record, runs the download and reopens the school, so the next
    // call meets the stored evaluation.
    const auto recoit = [&](const QString &enregistrement) {
        m_plateforme->Fichier(QStringLiteral("evaluation_eleve_pve.xml"),
                              RecTestFichier("evaluation_eleve_pve", {enregistrement}));
        const bool ok = RecoitEvaluationsPVE(*m_moteur, *m_ecole);
        OuvreEcole();
        return ok;
    };
    const QString lecture = QStringLiteral(
        "SELECT RESULTAT_ELEVE, DATE_MODIF_ELEVE, RESULTAT_ECOLE, DATE_MODIF_ECOLE, RESULTAT_ENTREPRISE, "
        "DATE_MODIF_ENTREPRISE FROM EVALUATION_PVE_ELEVE");
    // The company has not answered yet: its empty result and zero date are stored as blanks, which
    // is why its first real answer counts as newer below.
    ASSERT_TRUE(recoit(pve("2", "2024-10-01 10:00:00", "2", "2024-10-01 10:00:00", "", "0000-00-00 00:00:00")));
    EXPECT_EQ(RecTestLignes(lecture),
              QStringList{QStringLiteral("2|2024-10-01 10:00:00|2|2024-10-01 10:00:00||")})
        << RecTestLignes(lecture).join(QLatin1Char('\n')).toStdString();
    // The pupil's older, the school's newer, the company's newer than never.
    ASSERT_TRUE(recoit(pve("1", "2024-09-30 10:00:00", "3", "2024-10-05 10:00:00", "1", "2024-10-06 10:00:00")));
    // The dates are compared party by party within one record. The pupil's 30 September is older
    // than 1 October, so the 2 stays; the school's 5 October is newer, so 3 replaces 2; the
    // company's 1 fills the blank. There is still a single row.
    EXPECT_EQ(RecTestLignes(lecture),
              QStringList{QStringLiteral("2|2024-10-01 10:00:00|3|2024-10-05 10:00:00|1|2024-10-06 10:00:00")});
    EXPECT_TRUE(m_plateforme->Actions().contains(QStringLiteral("setstatut evaluation_eleve_pve ok")));
    EXPECT_EQ(LignesLog().front().Message, QStringLiteral("Eval téléchargées"));
}

TEST_F(ReceptionsResultatsTest, CertifyingTestsAreOverwrittenByEveryDownload)
{
    // The remark holds an escaped ampersand and an accent, so the expected "Oral & écrit" checks
    // both the entity and the encoding.
    const auto epreuve = [&](const char *numero, const char *cote, const char *encodage) {
        return QStringLiteral("eleve=\"%1\" matiere=\"%2\" epreuve=\"%3\" cote=\"%4\" remarques=\"Oral &amp; "
                              "écrit\" date_encodage=\"%5\"")
            .arg(Eleve(0))
            .arg(kRecTestMaths)
            .arg(QString::fromLatin1(numero), QString::fromLatin1(cote), QString::fromLatin1(encodage));
    };
    const auto recoit = [&](const QStringList &enregistrements) {
        m_plateforme->Fichier(QStringLiteral("points_epreuve.xml"), RecTestFichier("points_epreuve", enregistrements));
        const bool ok = SynchroniseEpreuvesCertificatives(*m_moteur, *m_ecole);
        OuvreEcole();
        return ok;
    };
    const QString lecture = QStringLiteral("SELECT NUM_EPREUVE, RESULTAT, REMARQUE, DATE_MODIFICATION FROM "
                                           "EPREUVE_CERTIFICATIVE ORDER BY NUM_EPREUVE");
    // The second test number is "x", which is not a number. The record is kept, under the number
    // -1.
    ASSERT_TRUE(recoit({epreuve("1", "V", "2024-10-10 10:00:00"), epreuve("x", "NE", "2024-10-10 10:00:00")}));
    // This entry date is earlier than the stored one, yet NV replaces V: unlike the module
    // results, certifying tests are not compared by date. The file leaves out the other test,
    // whose row remains as it was.
    ASSERT_TRUE(recoit({epreuve("1", "NV", "2024-09-01 08:00:00")}));
    EXPECT_EQ(RecTestLignes(lecture), (QStringList{QStringLiteral("-1|NE|Oral & écrit|2024-10-10 10:00:00"),
                                                   QStringLiteral("1|NV|Oral & écrit|2024-09-01 08:00:00")}));
    EXPECT_EQ(m_plateforme->Actions().filter(QStringLiteral("setstatut points_epreuve ok")).size(), 2);
    EXPECT_EQ(LignesLog().front().Message, QStringLiteral("Epreuves certificatives synchronisées"));
}

// The four downloads answer the same way to an empty platform, a failed
// fetch and a file that cannot be read.
TEST_F(ReceptionsResultatsTest, NothingAFailedFetchAndAnUnreadableFile)
{
    // One row per download. The statuses and messages differ between steps, so they are data here
    // and the three scenarios below are written once.
    const struct
    {
        // Serves as the file name, as the word in the status sent back and as the label when a
        // check fails.
        const char *option;
        // A std::function because the steps do not share one signature: three fit directly, and
        // the discipline one needs a lambda to supply its list.
        std::function<bool(TFrmSynchronisationAutomatique &, TEcole &)> etape;
        const char *statutVide; // the setstatut of an empty platform, "" none
        const char *erreur;     // the start of the integration's error
    } etapes[] = {
        {"points_module", RecoitBulletinModulaire, "", "Erreur lors de l'intégration des points dans Quio. "},
        {"discipline",
         [](TFrmSynchronisationAutomatique &m, TEcole &e) {
             QStringList l;
             return RecoitRapportsDiscipline(m, e, l);
         },
         "setstatut discipline ok", "Erreur lors de l'intégration des rapports de comportements : "},
        {"evaluation_eleve_pve", RecoitEvaluationsPVE, "", "Erreur lors de l'intégration des points dans Quio. "},
        {"points_epreuve", SynchroniseEpreuvesCertificatives, "",
         "Erreur lors de l'intégration des épreuves certificatives dans Quio. "},
    };
    // Runs three scenarios for each download, twelve in all.
    for (const auto &e : etapes) {
        const QString option = QString::fromLatin1(e.option);
        const QByteArray chemin = "/data/xml/" + QByteArray(e.option) + ".xml";
        // Nothing: true, no file asked for.
        TearDown();
        // Each scenario restarts the fixture, because the checks look at the last action and the
        // first log line, which an earlier scenario would disturb. The calls stay paired: the
        // framework's SetUp() is closed by the first TearDown(), and its final TearDown() closes
        // the last SetUp().
        SetUp();
        // The request itself succeeds and announces nothing to fetch, which counts as success and
        // not as an error.
        m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "0")});
        EXPECT_TRUE(e.etape(*m_moteur, *m_ecole)) << e.option;
        // All the status calls are compared, so an unwanted "nok" would show too. Discipline
        // acknowledges even an empty answer; the other three send no status.
        EXPECT_EQ(m_plateforme->Actions().filter(QStringLiteral("setstatut")),
                  *e.statutVide ? QStringList{QString::fromLatin1(e.statutVide)} : QStringList{})
            << e.option;
        // Not fetched: 701 and "nok".
        TearDown();
        SetUp();
        // Only the file's own address answers 404, so the failure comes while fetching the file
        // and not from the request before it.
        m_plateforme->Chemin(chemin, {404, "<html>introuvable</html>"});
        EXPECT_FALSE(e.etape(*m_moteur, *m_ecole)) << e.option;
        EXPECT_EQ(LignesLog().front().Message, QStringLiteral("Le téléchargement du fichier a échoué")) << e.option;
        EXPECT_EQ(m_plateforme->Actions().last(), QStringLiteral("setstatut %1 nok").arg(option)) << e.option;
        // Unreadable: the step's own code, and "nok".
        TearDown();
        SetUp();
        // The fetch succeeds this time, but the content is markup that is never closed, so it is
        // the reading that fails.
        m_plateforme->Chemin(chemin, {200, "<html>erreur"});
        EXPECT_FALSE(e.etape(*m_moteur, *m_ecole)) << e.option;
        // Only the start of the message is compared, which leaves room for details after it.
        EXPECT_TRUE(LignesLog().front().Message.startsWith(QString::fromUtf8(e.erreur)))
            << e.option << " " << LignesLog().front().Message.toStdString();
        EXPECT_EQ(m_plateforme->Actions().last(), QStringLiteral("setstatut %1 nok").arg(option)) << e.option;
    }
}

// A user without the module's right: the file is refused whole, nothing
// written, "nok" sent.
TEST_F(ReceptionsResultatsTest, AUserWithoutTheModuleRightWritesNothing)
{
    Carte();
    const TUser garde = CurrentUser;
    TUser sansModule = UtilisateurTousDroits();
    // Starts from a user with all rights and takes away the authorisation alone, so a refusal
    // below can come from nothing else.
    sansModule.Autorisation = 0;
    CurrentUser = sansModule;
    // Checks the premise: if this user could still write, the refusals expected below would have
    // no meaning.
    ASSERT_FALSE(PeutEcrire({.Module = ModuleDroit::Bulletins}));
    m_plateforme->Fichier(QStringLiteral("points_module.xml"),
                          RecTestFichier("points_module", {Module(1, "2024-10-10 10:00:00", "14", "2024-10-09")}));
    // Called directly and not through Modules(), which would also reopen the school while the
    // restricted user is current.
    const bool modules = RecoitBulletinModulaire(*m_moteur, *m_ecole);
    // A second download, for attendance, shows that the refusal is not peculiar to the report
    // card.
    m_plateforme->Fichier(QStringLiteral("presences.xml"),
                          QStringLiteral("<presences record_count=\"1\"><p eleve=\"%1\" periode=\"2\" statut=\"3\" "
                                         "date=\"2024-10-08\" id_login=\"%2\"/></presences>")
                              .arg(Eleve(0))
                              .arg(Prof(0))
                              .toUtf8());
    QStringList lignes;
    const bool presences = RecoitPresences(*m_moteur, *m_ecole, lignes);
    // The answers are kept in variables so that the real user is back before any check runs, and
    // the readings below are not made as the restricted one.
    CurrentUser = garde;
    EXPECT_FALSE(modules);
    EXPECT_FALSE(presences);
    // The refusal has to come before the first write: both tables are still empty, although each
    // file held a usable record.
    EXPECT_TRUE(ModulesStockes().isEmpty());
    EXPECT_TRUE(RecTestLignes(QStringLiteral("SELECT ELEVE_ID FROM ABSENCES")).isEmpty());
    EXPECT_TRUE(m_plateforme->Actions().contains(QStringLiteral("setstatut presences nok")));
    // The log must give the reason, so that a refusal for lack of rights can be told from a file
    // that could not be read.
    EXPECT_TRUE(LignesLog().front().Message.endsWith(kRefusDroit));
}

} // namespace
