// Module results and trends sent in files of 5,000 records, each taken by
// the platform before the next one; the window since SYNCH_MODU; the steps'
// conditions; the evaluated-units sequence with its trends date and its
// stored date.

#include "platformsync/tests/CotesPlateformeFixture.h"

#include "core/GlobalRecords.h"
#include "core/ParamValues.h"
#include "model/school/QUIOCLASSE.h"
#include "platformsync/ModulesPlateforme.h"

#include <QSettings>

namespace {

using fakeplatform::Reponse;
using fakeplatform::Statut;
using notesplateforme::NotesElement;
using notesplateforme::NotesNombreDonnees;
using notesplateforme::NotesXmllint;
using synchrotest::Param;
using synchrotest::ValeurParam;

// Matches the 2024 written out in the SQL rows of SetUp. Those literals don't use this constant,
// so moving the tests to another year means changing both.
constexpr int kModulesAnnee = 2024;

// Every test starts from two subjects and two cards of 2024, one subject and one card of 2023,
// modular cards switched on and a last exchange at 2024-10-01 12:00:00. A test adds its own
// results with Module or Modules and its trend lines with Ligne, runs a step on m_moteur, then
// reads back what the fake platform received.
class ModulesPlateforme : public notesplateforme::NotesFixture
{
protected:
    void SetUp() override
    {
        // Comes first, because the lines below already write to the database and call m_moteur and
        // m_plateforme.
        NotesFixture::SetUp();
        // Results and trend lines point to MATIERESCLASSEID, while the files carry MATIEREID: a
        // result stored under 501 is expected as id_matiere=71, and one under 502 as 72.
        Sql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, ANNEESCOLAIRE, CODEETUDE, "
                           "CODEGRILLE) VALUES (501, 71, 2024, '1G', 'G1')"));
        Sql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, ANNEESCOLAIRE, CODEETUDE, "
                           "CODEGRILLE) VALUES (502, 72, 2024, '1G', 'G1')"));
        Sql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, ANNEESCOLAIRE, CODEETUDE, "
                           "CODEGRILLE) VALUES (503, 73, 2023, '1G', 'G1')"));
        // Cards 1 and 2 belong to pupils 1001 and 1002 in the current year. Card 3 is dated 2023,
        // so that a result on it can prove the filter on the year.
        for (const auto &[id, eleve, annee] : {std::tuple{1, 1001, 2024}, {2, 1002, 2024}, {3, 1003, 2023}})
            Sql(QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                               "VALUES (%1, %2, %3, 1)")
                    .arg(id)
                    .arg(eleve)
                    .arg(annee));
        Param(QStringLiteral("BUL_MODULE"), QStringLiteral("1"));
        Param(QStringLiteral("TYPE_PO"), QStringLiteral("0"));
        Param(QStringLiteral("SYNCH_MODU"), QStringLiteral("2024-10-01 12:00:00"));
        // The engine has to reread its parameters after the three writes above, before a step
        // relies on them.
        m_moteur->RechargeParametres();
        // Nothing entered on the platform to bring back.
        m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "0")});
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), kModulesAnnee, QString(), false, TDateTime(),
                                           std::nullopt, false);
    }
    void TearDown() override
    {
        // This global and the setting below outlive the fixture. Left in place, they would keep
        // the evaluation counts switched on for the tests that follow.
        GlobalParams.FASE.clear();
        QSettings().remove(QStringLiteral("Deploiement/EcolesTotalEvaluationModules"));
        m_ecole.reset();
        NotesFixture::TearDown();
    }

    // matiere is a MATIERESCLASSEID such as 501, not a MATIEREID. The two dates are QVariant so
    // that a test can pass {} and store NULL, which is how a result that was never dated is made.
    static void Module(int id, int bulletin, int matiere, int num, const QString &pourcentage,
                       const QVariant &obtenu, const QVariant &encodage, const QString &remarques = {},
                       int effectuees = 0, int totales = 0)
    {
        Sql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_MODUL (BULLETIN_ELEV_MAT_MODUL_ID, BULLETIN_ID, "
                           "MATIERE_ID, MODULE_NUM, POURCENTAGE, DATE_OBT, DATE_ENCODAGE, REMARQUES, "
                           "EVALUATION_EFFECTUEE, EVALUATION_TOTALE) VALUES (:i, :b, :m, :n, :p, :o, :e, :r, :f, :t)"),
            {{QStringLiteral("i"), id},
             {QStringLiteral("b"), bulletin},
             {QStringLiteral("m"), matiere},
             {QStringLiteral("n"), num},
             {QStringLiteral("p"), pourcentage},
             {QStringLiteral("o"), obtenu},
             {QStringLiteral("e"), encodage},
             {QStringLiteral("r"), remarques},
             {QStringLiteral("f"), effectuees},
             {QStringLiteral("t"), totales}});
    }
    // `n` results of card 1 changed after SYNCH_MODU, modules 1 to n.
    static void Modules(int n)
    {
        Sql(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                           "INSERT INTO BULLETIN_ELEVE_MATIERE_MODUL (BULLETIN_ELEV_MAT_MODUL_ID, BULLETIN_ID, "
                           "MATIERE_ID, MODULE_NUM, POURCENTAGE) SELECT 100000 + I, 1, 501, I, '60' FROM N")
                .arg(n));
        // There is no WHERE clause, so this redates every result in the table, including rows
        // added earlier with Module. The date falls a day after SYNCH_MODU, which puts them all
        // inside the window.
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE_MODUL SET DATE_ENCODAGE = :d"),
            {{QStringLiteral("d"), Dt("2024-10-02 09:00:00")}});
    }
    // These are the lines the trend steps read. An empty tendance makes a line without trend,
    // which is still sent, and modif is compared with SYNCH_MODU when just the changed lines go.
    static void Ligne(int bulletin, int periode, int matiere, const QString &tendance, const QVariant &modif)
    {
        Sql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, TENDANCE, "
                           "DATE_MODIF) VALUES (:b, :p, :m, :t, :d)"),
            {{QStringLiteral("b"), bulletin},
             {QStringLiteral("p"), periode},
             {QStringLiteral("m"), matiere},
             {QStringLiteral("t"), tendance},
             {QStringLiteral("d"), modif}});
    }

    std::unique_ptr<TEcole> m_ecole;
};

TEST_F(ModulesPlateforme, FilesOfFiveThousandEachImportedBeforeTheNextOne)
{
    // Two full files and one record more: the smallest count that needs a third file.
    Modules(10001);
    ASSERT_TRUE(EnvoieBulletinModulaire(*m_moteur));

    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 3u);
    EXPECT_EQ(NotesNombreDonnees(fichiers[0].second), 5000);
    EXPECT_EQ(NotesNombreDonnees(fichiers[1].second), 5000);
    EXPECT_EQ(NotesNombreDonnees(fichiers[2].second), 1);
    for (const auto &[nom, contenu] : fichiers) {
        // All the files go up under the same name. The running count is added just to the copies
        // in the synchronisation folder, checked below.
        EXPECT_EQ(nom, QStringLiteral("points_module.xml"));
        const auto [code, sortie] = NotesXmllint(QStringLiteral("bulletin_modulaire.xsd"), contenu);
        EXPECT_EQ(code, 0) << sortie.toStdString();
    }
    // Each upload is followed by its import before the next file goes.
    QStringList suite;
    // Version and year queries are left out because they aren't part of the exchange. The first
    // two words are enough to compare the order of the requests.
    for (const QString &a : m_plateforme->Actions())
        if (!a.startsWith(QLatin1String("checkversion")) && !a.startsWith(QLatin1String("getannee")))
            suite << a.section(QLatin1Char(' '), 0, 1);
    EXPECT_EQ(suite, (QStringList{QStringLiteral("startsynchro points_module"), QStringLiteral("upload points_module"),
                                  QStringLiteral("upload points_module"), QStringLiteral("upload points_module"),
                                  QStringLiteral("setstatut points_module")}));
    EXPECT_EQ(Demandes(QStringLiteral("setstatut")), QStringList{QStringLiteral("points_module ok")});
    // The suffix is the running total of records, not the size or rank of the file: 5000, then
    // 10000, then 10001.
    const QDir dossier(m_moteur->GetDossierSynchro());
    for (const char *nom : {"points_module.xml-5000", "points_module.xml-10000", "points_module.xml-10001"})
        EXPECT_TRUE(dossier.exists(QString::fromLatin1(nom))) << nom;
    EXPECT_EQ(MessagesLog(29), (QStringList{QStringLiteral("10001 points modulaire synchronisés"),
                                            QStringLiteral("Bulletin Modulaire synchronisés")}));
}

TEST_F(ModulesPlateforme, ARefusedSecondFileStopsTheSendingAndKeepsTheDate)
{
    // One record over the limit, so the refusal falls on a second file after a first one was
    // accepted.
    Modules(5001);
    // The replies are used in order, one for each upload. They differ just in the status, 200 then
    // 605, and that is what makes the second a refusal.
    m_plateforme->RepondSuite(QStringLiteral("upload"), {{200, Statut(200)}, {200, Statut(605)}});

    // The whole sequence is run rather than the results step alone, because the sequence is what
    // moves SYNCH_MODU on success.
    EXPECT_FALSE(SynchroniseUnitesEvaluees(*m_moteur, *m_ecole));

    // The first file stays imported; nothing closes the exchange.
    EXPECT_EQ(Fichiers().size(), 2u);
    EXPECT_EQ(Demandes(QStringLiteral("upload")).size(), 2);
    EXPECT_TRUE(Demandes(QStringLiteral("setstatut")).isEmpty());
    // With the old date kept, all 5001 results still count as changed at the next exchange,
    // including the 5000 already imported.
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_MODU")), QStringLiteral("2024-10-01 12:00:00"));
    EXPECT_EQ(m_refus.size(), 1);
}

TEST_F(ModulesPlateforme, OnlyResultsChangedAfterTheLastExchangeOrNeverDatedGo)
{
    // Five results around the limit of 12:00:00. The first is one second later and goes; the
    // second is exactly on it and stays, so the comparison is strict; the third has no date and
    // goes; the fourth is older and stays; the fifth is recent but sits on the 2023 card. Two
    // records are left.
    Module(1, 1, 501, 1, QStringLiteral("75"), Dt("2024-10-03 00:00:00"), Dt("2024-10-01 12:00:01"),
           QStringLiteral("Bien & <vite>"), 2, 3);
    Module(2, 1, 501, 2, QStringLiteral("40"), {}, Dt("2024-10-01 12:00:00"));
    Module(3, 2, 502, 1, QStringLiteral("NV"), {}, {});
    Module(4, 2, 502, 2, QStringLiteral("55"), {}, Dt("2024-09-20 10:00:00"));
    Module(5, 3, 503, 1, QStringLiteral("90"), {}, Dt("2024-10-05 10:00:00")); // another year's card

    ASSERT_TRUE(EnvoieBulletinModulaire(*m_moteur));
    auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    const QByteArray f = fichiers[0].second;
    ASSERT_EQ(NotesNombreDonnees(f), 2);
    // The values are compared as written in the file, with the remark still escaped. date_cote
    // loses its time, and the counts 2 and 3 stored with this result don't appear while the switch
    // is off.
    EXPECT_EQ(notesplateforme::NotesEnregistrement(f, 0),
              (QStringList{QStringLiteral("id_eleve=1001"), QStringLiteral("id_matiere=71"), QStringLiteral("module=1"),
                           QStringLiteral("cote=75"), QStringLiteral("date_cote=2024-10-03"),
                           QStringLiteral("date_encodage=2024-10-01 12:00:01"),
                           QStringLiteral("remarques=Bien &amp; &lt;vite&gt;")}));
    EXPECT_EQ(NotesElement(f, 1, "id_eleve"), QStringLiteral("1002"));
    EXPECT_EQ(NotesElement(f, 1, "cote"), QStringLiteral("NV"));
    // A NULL date is written as zeros, with or without a time part depending on the field, and the
    // schema check below accepts both.
    EXPECT_EQ(NotesElement(f, 1, "date_cote"), QStringLiteral("0000-00-00"));
    EXPECT_EQ(NotesElement(f, 1, "date_encodage"), QStringLiteral("0000-00-00 00:00:00"));
    EXPECT_EQ(NotesXmllint(QStringLiteral("bulletin_modulaire.xsd"), f).first, 0);

    // With the evaluation-count switch, the counts follow the remarks.
    GlobalParams.FASE = QStringLiteral("4242");
    // The switch is a list of schools separated by semicolons. It is on here because 4242, the
    // value given to FASE, is one of the entries.
    QSettings().setValue(QStringLiteral("Deploiement/EcolesTotalEvaluationModules"), QStringLiteral("17;4242"));
    // Forgets the first sending, so that Fichiers returns just the second one. The same two
    // records go again, since the results step on its own leaves SYNCH_MODU alone.
    m_plateforme->EffaceJournal();
    ASSERT_TRUE(EnvoieBulletinModulaire(*m_moteur));
    fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    EXPECT_EQ(NotesElement(fichiers[0].second, 0, "total_eval"), QStringLiteral("2/3"));
    // Counts of 0 and 0 give an empty element, not "0/0". A missing element would read "<absent>"
    // instead.
    EXPECT_EQ(NotesElement(fichiers[0].second, 1, "total_eval"), QString());
    EXPECT_EQ(NotesXmllint(QStringLiteral("bulletin_modulaire.xsd"), fichiers[0].second).first, 0);
}

TEST_F(ModulesPlateforme, NothingChangedStillSendsTheEmptyFileAndCloses)
{
    ASSERT_TRUE(EnvoieBulletinModulaire(*m_moteur));
    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    EXPECT_EQ(NotesNombreDonnees(fichiers[0].second), 0);
    EXPECT_EQ(NotesXmllint(QStringLiteral("bulletin_modulaire.xsd"), fichiers[0].second).first, 0);
    EXPECT_EQ(Demandes(QStringLiteral("upload")).size(), 1);
    EXPECT_EQ(Demandes(QStringLiteral("setstatut")), QStringList{QStringLiteral("points_module ok")});
    EXPECT_TRUE(MessagesLog(29).contains(QStringLiteral("0 Point modulaire synchronisée")));
}

TEST_F(ModulesPlateforme, StepsRunOnlyForModularCardsOrFrom2026WithoutOrganiser)
{
    // Results go when BUL_MODULE is 1 whatever TYPE_PO is, or from 2026 when TYPE_PO is 0 but not
    // when it is 2. Trends follow BUL_MODULE alone, so the third case sends results without
    // trends.
    const struct
    {
        const char *bulModule;
        const char *typePo;
        int annee;
        bool resultats;
        bool tendances;
    } cas[] = {
        {"1", "0", 2024, true, true},
        {"0", "0", 2024, false, false},
        {"0", "0", 2026, true, false},
        {"0", "2", 2026, false, false},
        {"1", "2", 2026, true, true},
    };
    for (const auto &c : cas) {
        Param(QStringLiteral("BUL_MODULE"), QString::fromLatin1(c.bulModule));
        Param(QStringLiteral("TYPE_PO"), QString::fromLatin1(c.typePo));
        // The platform and the engine move to the year of the case together, before any step runs.
        m_plateforme->Annee(c.annee);
        m_moteur->InitParamAnnee(c.annee, true);
        m_plateforme->EffaceJournal();
        EXPECT_EQ(EnvoieBulletinModulaire(*m_moteur), c.resultats) << c.bulModule << c.typePo << c.annee;
        EXPECT_EQ(EnvoieTendancesModulaires(*m_moteur), c.tendances) << c.bulModule << c.typePo << c.annee;
        EXPECT_EQ(EnvoieToutesTendancesModulaires(*m_moteur), c.tendances);
        // A step whose condition fails returns false and opens no exchange. There is one results
        // step and two trend steps, so the cases expect 3, 0, 1, 0 and 3 openings.
        const int attendues = (c.resultats ? 1 : 0) + (c.tendances ? 2 : 0);
        EXPECT_EQ(Demandes(QStringLiteral("startsynchro")).size(), attendues) << c.bulModule << c.typePo << c.annee;
    }
}

TEST_F(ModulesPlateforme, TrendsFromTheTwentySixthOfMayThenTheDateOfTheStart)
{
    // Three lines belong to period 1, and just the first was changed after SYNCH_MODU. A full
    // sending therefore has 3 lines and a sending of changes has 1.
    Ligne(1, 1, 501, QStringLiteral("+"), Dt("2024-10-05 10:00:00"));
    Ligne(1, 2, 501, QStringLiteral("-"), Dt("2024-10-05 10:00:00")); // period 2: never a trend
    Ligne(2, 1, 502, QString(), Dt("2024-09-10 10:00:00"));
    Ligne(2, 1, 501, QStringLiteral("="), Dt("2024-09-10 10:00:00")); // before SYNCH_MODU
    Module(1, 1, 501, 1, QStringLiteral("75"), {}, Dt("2024-10-05 10:00:00"));

    const struct
    {
        const char *cas;
        QDate aujourdhui;
        // Holds the school year of the last full sending, or 0 to switch trends off. On 26 May
        // 2025 the value 2023 is behind the year 2024, so every trend goes and 2024 is stored; on
        // 2 June it is up to date, so just the changes go.
        const char *tendances; // MODUL_TEND
        int fichiersTendances;
        int lignesTendances;
        const char *tendancesApres;
    } cas[] = {
        {"before the 26th of May", QDate(2025, 5, 25), "2023", 0, 0, "2023"},
        {"every trend once a year", QDate(2025, 5, 26), "2023", 1, 3, "2024"},
        {"then the changed ones", QDate(2025, 6, 2), "2024", 1, 1, "2024"},
        {"trends switched off", QDate(2025, 6, 2), "0", 0, 0, "0"},
    };
    for (const auto &c : cas) {
        Clock::SetFixed(TDateTime::FromDateTime(QDateTime(c.aujourdhui, QTime(10, 0))));
        Param(QStringLiteral("MODUL_TEND"), QString::fromLatin1(c.tendances));
        // Set again for each case, because the previous pass moved it forward and the lines of
        // October 2024 would no longer count as changed.
        Param(QStringLiteral("SYNCH_MODU"), QStringLiteral("2024-10-01 12:00:00"));
        m_moteur->RechargeParametres();
        m_plateforme->EffaceJournal();
        const TDateTime avant = m_moteur->HeureServeur();

        ASSERT_TRUE(SynchroniseUnitesEvaluees(*m_moteur, *m_ecole)) << c.cas;

        const auto fichiers = Fichiers();
        // The results file is sent in every case, even when no trends go, hence the 1.
        ASSERT_EQ(int(fichiers.size()), 1 + c.fichiersTendances) << c.cas;
        if (c.fichiersTendances) {
            const QByteArray t = fichiers[0].second;
            EXPECT_EQ(NotesNombreDonnees(t), c.lignesTendances) << c.cas;
            // Module 0 marks a trend, while real results are numbered from 1 in these tests. Trend
            // records also have no remarks element at all.
            EXPECT_EQ(NotesElement(t, 0, "module"), QStringLiteral("0"));
            EXPECT_EQ(NotesElement(t, 0, "remarques"), QStringLiteral("<absent>"));
            EXPECT_EQ(NotesXmllint(QStringLiteral("bulletin_modulaire.xsd"), t).first, 0) << c.cas;
        }
        // The results go last, and the date is the start of the sequence.
        EXPECT_EQ(NotesElement(fichiers.back().second, 0, "module"), QStringLiteral("1")) << c.cas;
        EXPECT_EQ(ValeurParam(QStringLiteral("MODUL_TEND")), QString::fromLatin1(c.tendancesApres)) << c.cas;
        bool ok = false;
        const TDateTime stockee = ParseParamDateTime(ValeurParam(QStringLiteral("SYNCH_MODU")).value_or(QString()), &ok);
        ASSERT_TRUE(ok) << c.cas;
        // The values are in days, so 2.0 / 86400 is two seconds. The margin is needed because the
        // parameter is stored as text in whole seconds and can read slightly earlier than the time
        // taken before the call.
        EXPECT_GE(stockee.Value(), avant.Value() - 2.0 / 86400) << c.cas;
        EXPECT_LE(stockee.Value(), m_moteur->HeureServeur().Value()) << c.cas;
    }
}

TEST_F(ModulesPlateforme, AllTrendsDateTheLinesWithoutTrendAtTheSchoolYearStart)
{
    // The line was changed on 10 September, yet the record below carries 2 September: without a
    // trend, the change date is replaced by the start of the school year. The mark is sent empty
    // and date_cote as zeros.
    Ligne(2, 1, 502, QString(), Dt("2024-09-10 10:00:00"));
    ASSERT_TRUE(EnvoieToutesTendancesModulaires(*m_moteur));
    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    EXPECT_EQ(notesplateforme::NotesEnregistrement(fichiers[0].second, 0),
              (QStringList{QStringLiteral("id_eleve=1002"), QStringLiteral("id_matiere=72"), QStringLiteral("module=0"),
                           QStringLiteral("cote="), QStringLiteral("date_cote=0000-00-00"),
                           QStringLiteral("date_encodage=2024-09-02 00:00:00")}));
}

} // namespace
