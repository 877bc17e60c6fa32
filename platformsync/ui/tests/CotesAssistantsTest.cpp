// The two wizards that exchange grades before they save, run with the real
// engine against the fake platform: the subject attribution wizard's
// "Terminer" and the report-card model assignment's end.

#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/AttributionBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "organisation/AttributionEtat.h"
#include "organisation/ui/Frm_Attribution.h"
#include "platform/ui/WizardPages.h"
#include "platformsync/tests/SynchroFixture.h"

#include <QPushButton>
#include <QTemporaryDir>

namespace {

using fakeplatform::Statut;
using synchrotest::Param;
using synchrotest::ValeurParam;

// Its constructor runs with the fixture's, which places the registrations before SetUp() builds
// the school.
struct AssistantsCotesSchema
{
    AssistantsCotesSchema()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
    }
};

// Gives both wizards a school whose grids have subjects, and a platform with one grade to hand
// out. The tests then judge the exchange by the platform's action log and by the database.
class AssistantsCotes : public synchrotest::SynchroFixture, private AssistantsCotesSchema
{
protected:
    void SetUp() override
    {
        // Must come first: the steps below already use m_plateforme and the database.
        SynchroFixture::SetUp();
        Secrets::SetSchoolKeyFile(m_cles.filePath(QStringLiteral("ecole.key")));
        m_ecoleFixture = BuildSchoolFixture();
        // The year comes from the school fixture, and the parameters, the platform and the subject
        // rows all follow it.
        const int annee = m_ecoleFixture.year;
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        Param(QStringLiteral("ANNEE"), QString::number(annee));
        // The engine reads the parameters again into the program's: stored.
        Param(QStringLiteral("WEB_VERS"), QStringLiteral("1"));
        // A known starting point, so that a test can tell whether the exchange moved it.
        Param(QStringLiteral("SYNCH_PTS"), QStringLiteral("%1-09-01 08:00:00").arg(annee));
        m_plateforme->Annee(annee);
        GlobalParams.ANNEE = annee;
        GlobalParams.WEB_VERS = 1;
        GlobalParams.WEB_URL = m_plateforme->WebUrl();
        // Two class subjects in every grid of the year.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT DISTINCT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = :a "
                                   "ORDER BY CLASSE_CODE, GRILLE_CODE"));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(annee);
        // Incremented before use: the first class and grid pair gets 700001 and 700002, the next
        // one 700003 and 700004.
        int id = 700000;
        // Position 0 gets the first teacher and position 1 none. PROFID is passed as text so that
        // a bare NULL can be written into the statement.
        for (q.Open(); !q.Eof(); q.Next())
            for (int pos = 0; pos < 2; ++pos)
                ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                                       "ANNEESCOLAIRE, MATIEREID, NB_HEURE_MATIERE, TYPE_MATIERE, POS, PROFID) VALUES "
                                       "(%1, '%2', '%3', %4, %5, 2, '0', %6, %7)")
                            .arg(++id)
                            .arg(q.Fields(0).AsString(), q.Fields(1).AsString())
                            .arg(annee)
                            .arg(m_ecoleFixture.subjectIds.at(pos))
                            .arg(pos)
                            .arg(pos == 0 ? QString::number(m_ecoleFixture.teacherIds.first()) : QStringLiteral("NULL")));
        // The program's own engine, as the application installs it.
        InstallSynchronisationPlateforme([] { return std::make_unique<TFrmSynchronisationAutomatique>(); });
        // One grade entered on the platform for a pupil the school no longer
        // has: taken as an anomaly, the exchange still closed.
        m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "1")});
        // Pupil 999999 is the one the first test looks for in BULLETIN_ELEVE_MATIERE_REJET.
        m_plateforme->Fichier(QStringLiteral("points.xml"),
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<points record_count=\"1\">\n<point "
                              "eleve=\"999999\" periode=\"1\" matiere=\"1\" cote=\"12\" comport=\"\" rem=\"\" "
                              "d_cote=\"2024-11-12 08:00:00\" cote_max=\"\" cmt_cdc=\"\"/>\n</points>\n");
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt,
                                           false);
    }
    void TearDown() override
    {
        // The form was given a raw pointer to m_ecole, so it is destroyed before the school.
        m_form.reset();
        m_ecole.reset();
        // An empty function replaces the factory, so the engine installed here does not stay for
        // later tests.
        InstallSynchronisationPlateforme({});
        GlobalParams.WEB_VERS = 0;
        GlobalParams.WEB_URL.clear();
        Secrets::SetSchoolKeyFile(QString());
        SynchroFixture::TearDown();
    }
    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }
    // Asks for both ends of the exchange, the download and the closing status, but not for their
    // order. It reads all that the log holds, so a test making several passes clears the log
    // between them.
    bool EchangeFait() const
    {
        const QStringList actions = m_plateforme->Actions();
        return !actions.filter(QRegularExpression(QStringLiteral("^download points "))).isEmpty() &&
               actions.contains(QStringLiteral("setstatut points ok"));
    }

    QTemporaryDir m_cles;
    SchoolFixtureResult m_ecoleFixture;
    std::unique_ptr<TEcole> m_ecole;
    std::unique_ptr<TFrmAttribution> m_form;
};

TEST_F(AssistantsCotes, AttributionWizardExchangesGradesBeforeItSaves)
{
    m_form = std::make_unique<TFrmAttribution>();
    m_form->InitForSchool(m_ecole.get(), false);
    m_form->AnneeScolaire = m_ecoleFixture.year;
    m_form->FormShow();
    TAttributionEtat &etat = m_form->Etat();
    // Makes the choice directly in the wizard's state. SetUp() gave each grid of the year two
    // class subjects, so item 0 exists.
    etat.MatieresChoisies << etat.MatieresClasse(etat.Grilles.first())->GetItem(0);
    // The assertion also ends the loop: a page that refuses to advance fails the test instead of
    // repeating forever.
    while (m_form->wmWizard1->CurrentPage() != m_form->wmEndWizardPage1)
        ASSERT_TRUE(m_form->wmWizard1->Next());
    m_form->wmWizard1->btnTerminer->click();
    EXPECT_TRUE(m_form->Termine());

    EXPECT_TRUE(EchangeFait()) << m_plateforme->Actions().join(QLatin1Char('\n')).toStdString();
    // A row here shows that the downloaded file was read and its grade rejected, which the action
    // log alone would not prove.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_REJET WHERE ELEVE_ID = 999999")), 1);
    EXPECT_NE(ValeurParam(QStringLiteral("SYNCH_PTS")), QStringLiteral("%1-09-01 08:00:00").arg(m_ecoleFixture.year));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM LOG_TECHNIQUE WHERE MESSAGE = 'Erreur lors de la synchro "
                                    "point avant enregistrement attribution'")),
              0);
}

TEST_F(AssistantsCotes, ModelAssignmentExchangesGradesFirstAndStopsWhenRefused)
{
    // The accepted pass has to come first, because the refusing reply set in the second pass is
    // not taken back.
    for (const bool accepte : {true, false}) {
        SCOPED_TRACE(accepte);
        // Without this the second pass would still see the first one's actions, and EchangeFait()
        // would be true after a refusal.
        m_plateforme->EffaceJournal();
        if (!accepte)
            m_plateforme->Repond(QStringLiteral("download"), {200, Statut(605)});
        TAttributionBulletinsEtat etat;
        etat.Ouvre(m_ecole.get(), m_ecoleFixture.year, false);
        const TResultatAttribution r = TermineAttribution(etat, TRouteAttribution::ModificationAttribution, {}, {});
        EXPECT_EQ(r.EchangeEchoue, !accepte) << m_plateforme->Actions().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(EchangeFait(), accepte) << m_plateforme->Actions().join(QLatin1Char('\n')).toStdString();
        if (accepte) {
            // The grades first, before the full synchronisation that follows.
            const QStringList actions = m_plateforme->Actions();
            // Matching a list against an expression needs the whole entry to match, hence the
            // trailing ".*". The result is -1 when nothing matches, and the comparison below then
            // fails as well.
            const qsizetype premierEnvoi =
                actions.indexOf(QRegularExpression(QStringLiteral("startsynchro .*")));
            EXPECT_LT(actions.indexOf(QStringLiteral("setstatut points ok")), premierEnvoi);
        }
        // After a refusal no grades may leave for the platform.
        if (!accepte)
            EXPECT_FALSE(m_plateforme->Actions().join(QLatin1Char('\n')).contains(QStringLiteral("upload points")));
    }
}

} // namespace
