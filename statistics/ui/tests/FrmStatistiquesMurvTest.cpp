// The custom results window: its five pages over the years of its settings,
// each computed once, and the grouped-option question of the CQ page.

#include "statistics/ui/Frm_StatistiquesMurv.h"

#include "core/base/ui/ModalRunner.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/ui/Frm_ComplementInformationGenerique.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "statistics/ParametresMurv.h"
#include "statistics/tests/StatistiquesFixture.h"
#include "statistics/ui/Frm_Siel.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

// Checks a statistics window whose pages are computed when their button is first clicked. Each
// test shapes the data with SQL, mostly by renaming well-filled classes to the codes the settings
// look for, then opens the window and compares grid texts. The data must be in place before the
// first click, because a page computed to its end is shown again as it was, while a cancelled or
// failed one is computed again. Clicks return when the computation ends, yet let events through
// meanwhile, which the tests use to observe the passing captions.
QString MuCellule(const QTableWidget *g, int r, int c)
{
    const QTableWidgetItem *item = g->item(r, c);
    return item ? item->text() : QString();
}

// The list has `colonnes` entries even where cells are missing, so it can be compared with a fixed
// expected row.
QStringList MuLigne(const QTableWidget *g, int r, int colonnes)
{
    QStringList ligne;
    for (int c = 0; c < colonnes; ++c)
        ligne << MuCellule(g, r, c);
    return ligne;
}

// Collects, at each message the computation lets through, what `lire` sees.
class MuObservateur
{
public:
    // A timer of interval 0 fires each time events are processed. The list thus stays empty if the
    // computation never lets events through, which the diagnostic test checks. The slot captures
    // `this`, so the object must stay where it was built. The timer is a member, so the readings
    // stop with the observer.
    explicit MuObservateur(std::function<QString()> lire) : m_lire(std::move(lire))
    {
        QObject::connect(&m_minuterie, &QTimer::timeout, [this] { m_vus << m_lire(); });
        m_minuterie.start(0);
    }
    const QStringList &Vus() const { return m_vus; }

private:
    std::function<QString()> m_lire;
    QTimer m_minuterie;
    QStringList m_vus;
};

// The option list the grouped-option dialog reads, registered before the
// fixture makes its database.
struct MuSchemaOptions
{
    MuSchemaOptions() { RegisterOrganisationSchema(); }
};

// Base classes are built in the order written, so the schema registration runs before
// StatistiquesDb makes its database. Swapping the two bases would register the option list too
// late.
class Murv : private MuSchemaOptions, public StatistiquesDb
{
protected:
    Murv() { AjoutePeriodesJuin(); }

    // Two secondary class codes with the most present pupils, most first.
    QStringList ClassesPeuplees() const
    {
        // Adds up the present pupils of the classes that share a code: sections of 12 and 10
        // pupils count as 22 for their code.
        QHash<QString, int> presents;
        for (const SchoolFixtureClass &c : school.classList)
            if (c.typeEnseignement != 10 && c.typeEnseignement != 11)
                presents[c.classCode] += c.present;
        QStringList codes = presents.keys();
        // The order of keys in a QHash is not defined, so equal counts are settled by the code
        // itself. Without that the chosen classes could change from run to run.
        std::sort(codes.begin(), codes.end(), [&](const QString &a, const QString &b) {
            return presents[a] != presents[b] ? presents[a] > presents[b] : a < b;
        });
        // Gives fewer than two codes when the school has fewer, so callers check the size or use
        // value().
        return codes.mid(0, 2);
    }

    // The class code is stored under CLASSE_CODE in four tables and under CODEETUDE in two others.
    // All six must change together, or pupils, grids and report cards would no longer point to the
    // same class. Table names are put into the text because a query parameter cannot stand for
    // one.
    static void Renomme(const QString &ancien, const QString &nouveau)
    {
        for (const char *table : {"CLASSE", "SOUSCLASSE", "GRILLE", "ETUDES"})
            Sql(QStringLiteral("UPDATE %1 SET CLASSE_CODE = :sNouveau WHERE CLASSE_CODE = :sAncien")
                    .arg(QLatin1String(table)),
                {{"sNouveau", nouveau}, {"sAncien", ancien}});
        for (const char *table : {"BULLETIN_CLASSE", "MATIERES_CLASSES"})
            Sql(QStringLiteral("UPDATE %1 SET CODEETUDE = :sNouveau WHERE CODEETUDE = :sAncien")
                    .arg(QLatin1String(table)),
                {{"sNouveau", nouveau}, {"sAncien", ancien}});
    }

    // The subject (MATIEREID) at that position of the pupil's card.
    static int Matiere(int eleveId, int position)
    {
        // Cours gives the ids of the links between class and subject. This lookup turns one into
        // the subject's own id, which can be compared between two classes.
        return FirstValue(QStringLiteral("SELECT MATIEREID FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = %1")
                              .arg(Cours(eleveId).value(position)))
            .toInt();
    }

    static QString Libelle(int matiereId)
    {
        return FirstValue(QStringLiteral("SELECT LIBELLE_OFFICIEL FROM MATIERES WHERE MATIEREID = %1")
                              .arg(matiereId))
            .toString();
    }

    // The pupil's mark of that subject in that period.
    static void CoteMatiere(int eleveId, int periode, int matiereId, const QString &cote)
    {
        // Despite its name, the MATIEREID column of the mark table holds the id of the
        // class-subject link, hence the inner query from the subject to its links. This is an
        // update, so a mark row that does not exist for the period is not created.
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = :sCote WHERE BULLETINID = :iCarte AND "
                           "PERIODE_NUM = :iPeriode AND MATIEREID IN (SELECT MATIERESCLASSEID FROM "
                           "MATIERES_CLASSES WHERE MATIEREID = :iMatiere)"),
            {{"sCote", cote}, {"iCarte", Carte(eleveId)}, {"iPeriode", periode}, {"iMatiere", matiereId}});
    }

    // Settings of the two years the tests use: one without any pupil, then
    // the fixture's own, which is the window's year.
    static TParametresMurv Parametres()
    {
        // The order of the years is the order of the grids: index 0 is the year without pupils and
        // index 1 the fixture's year. The tests rely on this when they read grdCESS[1] or
        // lblCQ[1].
        TParametresMurv p = TParametresMurv::Defaut();
        p.Annees = {kAnnee - 1, kAnnee};
        return p;
    }

    // The window receives a bare pointer, so the school is kept in the fixture and must outlive
    // it. A second call replaces that school, so an earlier window must not be used afterwards.
    std::unique_ptr<TFrmStatistiquesMurv> Fenetre(const TParametresMurv &p)
    {
        ecole = Annee();
        auto w = std::make_unique<TFrmStatistiquesMurv>();
        w->SetEcole(ecole.get());
        w->SetParametres(p);
        w->resize(1100, 700);
        w->show();
        return w;
    }

    // The first code's grids coded "0104", the second's without a code; two
    // of the first code's pupils hold the certificate, one with 3 tests of 4
    // passed, the other 1 of 2. Returns the first code's present pupils.
    QList<int> PrepareCQ()
    {
        // With fewer than two codes the result is empty. Callers require at least two pupils, so
        // the test then stops at that assertion.
        const QStringList codes = ClassesPeuplees();
        if (codes.size() < 2)
            return {};
        const TParametresMurv p = Parametres();
        Renomme(codes[0], p.ClasseTQ);
        Renomme(codes[1], p.ClasseP);
        Sql(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = '0104' WHERE CLASSE_CODE = :sClasse"),
            {{"sClasse", p.ClasseTQ}});
        // The missing code is what makes the CQ page ask its question, and only for the second
        // class. The first class can be computed without one.
        Sql(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = NULL WHERE CLASSE_CODE = :sClasse"),
            {{"sClasse", p.ClasseP}});
        // Loaded after the renaming, because the pupils are looked up under the new class code.
        auto avant = Annee();
        const QList<int> tq = Presents(*avant, p.ClasseTQ);
        if (tq.size() < 2)
            return tq;
        // The grid codes are copied out while the school still exists, since the pupils belong to
        // it and are gone after the reset.
        const QString grille0 = avant->GetEleveById(tq[0])->GRILLE_CODE,
                      grille1 = avant->GetEleveById(tq[1])->GRILLE_CODE;
        avant.reset();
        // The year 2024 is written into the statement and must stay equal to the fixture's year,
        // or the certificate falls outside the grid that is checked.
        auto diplome = [](int eleve, const QString &classe, const QString &grille) {
            Sql(QStringLiteral(
                    "INSERT INTO DIPLOME (DIPLOME_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                    "TYPE_CERTIFICAT, TYPE_RESULTAT, TYPE_SESSION) VALUES (:iId, :iEleve, 2024, :sClasse, "
                    ":sGrille, 4, 1, 1)"),
                {{"iId", DataModule1->NextCounter(QStringLiteral("DIPLOME"))},
                 {"iEleve", eleve},
                 {"sClasse", classe},
                 {"sGrille", grille}});
        };
        // Each call creates a separate test for the class and one result for the pupil, joined by
        // the id drawn first. Four calls therefore make four tests, not four results of one.
        auto epreuve = [](int eleve, const QString &classe, const QString &grille, int resultat) {
            const int id = DataModule1->NextCounter(QStringLiteral("EI_CLASSE"));
            Sql(QStringLiteral(
                    "INSERT INTO EI_CLASSE (EI_CLASSE_ID, ANNEE, CODE_CLASSE, CODE_GRILLE, NUM_EPREUVE, "
                    "TYPE_EVALUATION) VALUES (:iId, 2024, :sClasse, :sGrille, 1, 2)"),
                {{"iId", id}, {"sClasse", classe}, {"sGrille", grille}});
            Sql(QStringLiteral(
                    "INSERT INTO EI_ELEVE (EI_ELEVE_ID, ELEVE_ID, EI_CLASSE_ID, RESULTAT) VALUES (:iId, "
                    ":iEleve, :iEpreuve, :iResultat)"),
                {{"iId", DataModule1->NextCounter(QStringLiteral("EI_ELEVE"))},
                 {"iEleve", eleve},
                 {"iEpreuve", id},
                 {"iResultat", resultat}});
        };
        // Pupil 0 passed 3 tests of 4, pupil 1 one of 2: 62.5 % on average.
        diplome(tq[0], p.ClasseTQ, grille0);
        diplome(tq[1], p.ClasseTQ, grille1);
        // 3 of 4 is 75 % and 1 of 2 is 50 %, so the mean per pupil is 62.5 %. Pooling the results
        // would give 4 of 6, or 66.7 %, so the expected value tells the two methods apart.
        for (int r : {1, 1, 1, 0})
            epreuve(tq[0], p.ClasseTQ, grille0, r);
        for (int r : {1, 0})
            epreuve(tq[1], p.ClasseTQ, grille1, r);
        return tq;
    }

    // Owns the school shown by the window that Fenetre returned.
    std::unique_ptr<TEcole> ecole;
};

} // namespace

// 12.25 has an exact binary form, so it is a true tie, and it must be rounded up to 12,3.
TEST(ParametresMurv, SharesHaveOneDecimalTheDecimalCommaAndAPercentSign)
{
    const struct
    {
        double taux;
        const char *texte;
    } cas[] = {{0.0, "0,0 %"},          {100.0, "100,0 %"},      {37.5, "37,5 %"},
               {100.0 / 3.0, "33,3 %"}, {200.0 / 3.0, "66,7 %"}, {12.25, "12,3 %"}};
    for (const auto &c : cas)
        EXPECT_EQ(TexteTauxMurv(c.taux), QString::fromUtf8(c.texte)) << c.taux;
    // The flag chooses the compact form without blanks around the hyphen. The diagnostic page uses
    // this form, the CESS and CQ pages the spaced one.
    EXPECT_EQ(LibelleAnneeMurv(2021, true), QStringLiteral("2021-2022"));
    EXPECT_EQ(LibelleAnneeMurv(2023), QStringLiteral("2023 - 2024"));
}

TEST_F(Murv, TheDefaultSettingsGiveThreeYearsOfGridsAndTheWindowOpensOnItsWelcomePage)
{
    // Neither a school nor settings are given: the grids must already exist with the default years
    // when the window is built.
    TFrmStatistiquesMurv w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Statistiques personnalisées"));
    EXPECT_EQ(w.pcStatistiques->currentWidget(), w.PageAccueil);
    const QStringList serres{QStringLiteral("2021-2022"), QStringLiteral("2022-2023"),
                             QStringLiteral("2023-2024")};
    const QStringList larges{QStringLiteral("2021 - 2022"), QStringLiteral("2022 - 2023"),
                             QStringLiteral("2023 - 2024")};
    ASSERT_EQ(w.grdDiagnostic.size(), 3);
    ASSERT_EQ(w.grdCESS.size(), 3);
    ASSERT_EQ(w.grdCQ.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.lblDiagnostic[i]->text(), serres[i]);
        EXPECT_EQ(w.lblCESS[i]->text(), larges[i]);
        EXPECT_EQ(w.lblCQ[i]->text(), larges[i]);
        QStringList matieres;
        // Starts at 1 because row 0 holds the column headings.
        for (int r = 1; r < w.grdDiagnostic[i]->rowCount(); ++r)
            matieres << MuCellule(w.grdDiagnostic[i], r, 0);
        EXPECT_EQ(matieres, (QStringList{QStringLiteral("Français"), QStringLiteral("Mathématiques"),
                                         QStringLiteral("Sciences"), QStringLiteral("Langues")}));
    }
    const TParametresMurv p = TParametresMurv::Defaut();
    EXPECT_EQ(p.ClasseTQ, QStringLiteral("1 D3 6 TQ"));
    EXPECT_EQ(p.ClasseP, QStringLiteral("1 D3 7B P"));
    QList<int> ids;
    for (const TMatiereMurv &m : p.MatieresDiagnostic)
        ids << m.Id;
    // The order counts as well as the values, since it is the order of the subject rows checked
    // above.
    EXPECT_EQ(ids, (QList<int>{1, 2, 257, 5}));
}

TEST_F(Murv, DiagnosticSharesPerYearAreComputedOnceWhileTheOtherButtonsWait)
{
    const QString code = ClassesPeuplees().value(0);
    Renomme(code, QStringLiteral("1 D1 1C"));
    // The temporary school lives until the end of this statement. Only the list of ids is kept
    // from it.
    QList<int> eleves = Presents(*Annee(), QStringLiteral("1 D1 1C"));
    ASSERT_GE(eleves.size(), 4);
    const int francais = Matiere(eleves[0], 0), maths = Matiere(eleves[0], 1);
    ASSERT_NE(francais, maths);
    const char *cotes[] = {"B", "B", "I", "7"};
    for (int k = 0; k < 4; ++k) {
        CoteMatiere(eleves[k], 4, francais, QLatin1String(cotes[k]));
        CoteMatiere(eleves[k], 4, maths, QStringLiteral("TB"));
    }
    TParametresMurv p = Parametres();
    // The default subject ids are replaced by two subjects that pupils of this class really have,
    // so that the marks just written are found.
    p.MatieresDiagnostic = {{francais, QStringLiteral("Français")}, {maths, QStringLiteral("Mathématiques")}};
    auto w = Fenetre(p);

    {
        // Calls the click method directly, since a disabled button would swallow a click. This
        // checks that the window itself refuses a second computation while the first is running.
        MuObservateur vu([&]() -> QString {
            // A second computation asked meanwhile is not started.
            w->btnCESSClick();
            return w->btnBilanDiagnostique->text() + QStringLiteral(" | ") +
                   (w->btnCESS->isEnabled() ? QStringLiteral("actif") : QStringLiteral("inactif"));
        });
        w->btnBilanDiagnostique->click();
        ASSERT_FALSE(vu.Vus().isEmpty());
        EXPECT_TRUE(vu.Vus().contains(QStringLiteral("Calcul en cours ... | inactif")));
    }
    EXPECT_EQ(w->pcStatistiques->currentWidget(), w->PageBilanDiagnostique);
    EXPECT_EQ(w->btnBilanDiagnostique->text(), QStringLiteral("Bilan Diagnostique 1re commune"));
    EXPECT_TRUE(w->btnCESS->isEnabled());
    // The CESS grid is still blank, so the request made during the computation was dropped and not
    // queued for later.
    EXPECT_EQ(MuCellule(w->grdCESS[0], 2, 0), QString());

    const QStringList zero{QStringLiteral("0,0 %"), QStringLiteral("0,0 %"), QStringLiteral("0,0 %"),
                           QStringLiteral("0,0 %")};
    // Drops the subject name in column 0 and keeps the four shares.
    auto valeurs = [&](int annee, int ligne) { return MuLigne(w->grdDiagnostic[annee], ligne, 5).mid(1); };
    // A year without marks shows zeros on this page, whereas the contracts page leaves its shares
    // blank in that case.
    EXPECT_EQ(valeurs(0, 1), zero); // a year without any mark
    EXPECT_EQ(valeurs(0, 2), zero);
    const QStringList francais2024{QStringLiteral("33,3 %"), QStringLiteral("0,0 %"),
                                   QStringLiteral("66,7 %"), QStringLiteral("0,0 %")};
    const QStringList maths2024{QStringLiteral("0,0 %"), QStringLiteral("0,0 %"), QStringLiteral("0,0 %"),
                                QStringLiteral("100,0 %")};
    EXPECT_EQ(valeurs(1, 1), francais2024);
    EXPECT_EQ(valeurs(1, 2), maths2024);
    EXPECT_EQ(MuCellule(w->grdDiagnostic[1], 1, 0), QStringLiteral("Français"));

    // Marks changed since: the page is shown as it was computed.
    CoteMatiere(eleves[2], 4, francais, QStringLiteral("TB"));
    w->btnRedoublement->click();
    w->btnBilanDiagnostique->click();
    EXPECT_EQ(w->pcStatistiques->currentWidget(), w->PageBilanDiagnostique);
    EXPECT_EQ(valeurs(1, 1), francais2024);
}

TEST_F(Murv, JuneResultsJoinTheTwoClassCodesBySubjectAndAppendASubjectOfTheSecondOnly)
{
    const QStringList codes = ClassesPeuplees();
    ASSERT_EQ(codes.size(), 2);
    const TParametresMurv p = Parametres();
    Renomme(codes[0], p.ClasseTQ);
    Renomme(codes[1], p.ClasseP);
    auto avant = Annee();
    // Both lists are taken after the renaming and before the school is released. They hold only
    // ids, so they remain valid.
    const QList<int> tq = Presents(*avant, p.ClasseTQ), pro = Presents(*avant, p.ClasseP);
    avant.reset();
    ASSERT_GE(tq.size(), 4);
    ASSERT_GE(pro.size(), 3);
    const int commune = Matiere(tq[0], 0), tqSeule = Matiere(tq[0], 1);
    int pSeule = 0;
    // The search needs two things from the second class: the common subject must be taught there
    // too, and at least one subject must differ from both chosen for the first class. The
    // assertions after the loop stop the test otherwise.
    bool communeEnP = false;
    for (int k = 0; k < Cours(pro[0]).size(); ++k) {
        const int m = Matiere(pro[0], k);
        communeEnP = communeEnP || m == commune;
        if (!pSeule && m != commune && m != tqSeule)
            pSeule = m;
    }
    ASSERT_TRUE(communeEnP);
    ASSERT_NE(pSeule, 0);
    // For the common subject one 8 and three 14s give 25 % below the pass mark and 75 % above it.
    // The other subject has only 16s, hence 0 and 100 %.
    for (int k = 0; k < 4; ++k) {
        CoteMatiere(tq[k], 5, commune, k == 0 ? QStringLiteral("8") : QStringLiteral("14"));
        CoteMatiere(tq[k], 5, tqSeule, QStringLiteral("16"));
    }
    // The second class gets 12s in the common subject, all passed, and 5s in its own subject, all
    // failed. They fill the last two columns of the grid.
    for (int k = 0; k < 3; ++k) {
        CoteMatiere(pro[k], 5, commune, QStringLiteral("12"));
        CoteMatiere(pro[k], 5, pSeule, QStringLiteral("5"));
    }
    auto w = Fenetre(p);
    QStringList etiquettes;
    {
        MuObservateur vu([&] { return w->lblCESS[1]->text(); });
        w->btnCESS->click();
        // Copied before the block ends, because Vus() returns a reference into the observer.
        etiquettes = vu.Vus();
    }
    EXPECT_TRUE(etiquettes.contains(QStringLiteral("2024 - 2025 (calcul en cours...)")));
    EXPECT_EQ(w->lblCESS[0]->text(), QStringLiteral("2023 - 2024"));
    EXPECT_EQ(w->lblCESS[1]->text(), QStringLiteral("2024 - 2025"));

    // A year without results keeps one empty row.
    const QTableWidget *vide = w->grdCESS[0];
    ASSERT_EQ(vide->rowCount(), TFrmStatistiquesMurv::kEntetesCESS + 1);
    EXPECT_EQ(MuLigne(vide, TFrmStatistiquesMurv::kEntetesCESS, 5), QStringList(5, QString()));

    const QTableWidget *g = w->grdCESS[1];
    // Three rows below the headings: the subject taught to both classes is merged into one row,
    // and each remaining subject has its own.
    ASSERT_EQ(g->rowCount(), TFrmStatistiquesMurv::kEntetesCESS + 3);
    // Rows are looked up by subject label, as the order of the first two is not part of this test.
    // Only the place of the last row is checked by position.
    QHash<QString, QStringList> lignes;
    for (int r = TFrmStatistiquesMurv::kEntetesCESS; r < g->rowCount(); ++r)
        lignes.insert(MuCellule(g, r, 0), MuLigne(g, r, 5).mid(1));
    EXPECT_EQ(lignes.value(Libelle(commune)),
              (QStringList{QStringLiteral("25,0 %"), QStringLiteral("75,0 %"), QStringLiteral("0,0 %"),
                           QStringLiteral("100,0 %")}));
    EXPECT_EQ(lignes.value(Libelle(tqSeule)),
              (QStringList{QStringLiteral("0,0 %"), QStringLiteral("100,0 %"), QString(), QString()}));
    // The subject of the second code alone comes last, its first columns empty.
    EXPECT_EQ(MuLigne(g, g->rowCount() - 1, 5),
              (QStringList{Libelle(pSeule), QString(), QString(), QStringLiteral("100,0 %"),
                           QStringLiteral("0,0 %")}));
}

TEST_F(Murv, QualificationDecisionsPerYearNewestFirst)
{
    // Clears the decisions made by the fixture, so that only those written below are counted.
    Sql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = NULL"));
    const QList<int> &ids = school.studentIds;
    for (int k : {0, 1, 2})
        Sql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = 4 WHERE ELEVE_ID = :iEleve"),
            {{"iEleve", ids.at(k)}});
    // These rows are moved to 2021, a year that is not in the window's settings, to show that the
    // page takes its years from the data.
    for (int k : {3, 4})
        Sql(QStringLiteral(
                "UPDATE ETUDES SET TYPE_RESULTAT = 4, ANNEE_SCOLAIRE = 2021 WHERE ELEVE_ID = :iEleve"),
            {{"iEleve", ids.at(k)}});
    // Counted in the database rather than written as 3, since the update above touches each study
    // row of the three pupils.
    const QString nb = QString::number(
        FirstValue(
            QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE TYPE_RESULTAT = 4 AND ANNEE_SCOLAIRE = 2024"))
            .toInt());
    auto w = Fenetre(Parametres());
    w->btnRedoublement->click();
    EXPECT_EQ(w->pcStatistiques->currentWidget(), w->PageRedoublement);
    // A heading and two years: 2023 is in the settings but has no decision, so it gets no row.
    ASSERT_EQ(w->grdRedoublement->rowCount(), 3);
    EXPECT_EQ(MuLigne(w->grdRedoublement, 0, 2),
              (QStringList{QStringLiteral("Année scolaire"), QStringLiteral("Tot. AOC")}));
    EXPECT_EQ(MuLigne(w->grdRedoublement, 1, 2), (QStringList{QStringLiteral("2024 - 2025"), nb}));
    EXPECT_EQ(MuLigne(w->grdRedoublement, 2, 2),
              (QStringList{QStringLiteral("2021 - 2022"), QStringLiteral("2")}));
}

TEST_F(Murv, FreePupilsPerYearWithTheSharesLeftEmptyForAYearWithoutAny)
{
    // Both columns are cleared first, so the three pupils set below are the only free ones.
    Sql(QStringLiteral("UPDATE ETUDES SET DATE_LIBRE = NULL, DEMANDE_RECOUVREMENT = NULL"));
    const QList<int> eleves = Presents(*Annee(), QString());
    ASSERT_GE(eleves.size(), 3);
    // On 3 February 2025 these pupils are 19, 16 and 15 years old: one adult and two minors, which
    // gives the 33,3 % and 66,7 % expected.
    const struct
    {
        int eleve;
        QDate naissance;
    } cas[] = {
        {eleves[0], QDate(2006, 1, 1)}, {eleves[1], QDate(2009, 1, 1)}, {eleves[2], QDate(2010, 1, 1)}};
    for (const auto &c : cas) {
        Sql(QStringLiteral(
                "UPDATE ETUDES SET DATE_LIBRE = :dLibre, DEMANDE_RECOUVREMENT = '1' WHERE ELEVE_ID = "
                ":iEleve AND ANNEE_SCOLAIRE = 2024"),
            {{"dLibre", QDate(2025, 2, 3)}, {"iEleve", c.eleve}});
        Sql(QStringLiteral("UPDATE ELEVES SET NAISSANCE_DATE = :dNaissance WHERE ELEVE_ID = :iEleve"),
            {{"dNaissance", c.naissance}, {"iEleve", c.eleve}});
    }
    auto w = Fenetre(Parametres());
    QStringList vus;
    {
        // Row 2 is the second year of the settings, below the heading and 2023. Its first cell
        // carries the progress text while that year is computed.
        MuObservateur vu([&] { return MuCellule(w->grdContrats, 2, 0); });
        w->btnContrats->click();
        vus = vu.Vus();
    }
    EXPECT_TRUE(vus.contains(QStringLiteral("2024 - 2025 (calcul en cours)")));
    ASSERT_EQ(w->grdContrats->rowCount(), 3);
    EXPECT_EQ(MuLigne(w->grdContrats, 0, 4),
              (QStringList{QStringLiteral("Année scolaire"), QStringLiteral("Total"),
                           QStringLiteral("Mineurs"), QStringLiteral("Majeurs")}));
    // With no free pupil there is nothing to divide by, so the total is 0 and both shares stay
    // blank rather than showing 0,0 %.
    EXPECT_EQ(MuLigne(w->grdContrats, 1, 4),
              (QStringList{QStringLiteral("2023 - 2024"), QStringLiteral("0"), QString(), QString()}));
    EXPECT_EQ(MuLigne(w->grdContrats, 2, 4),
              (QStringList{QStringLiteral("2024 - 2025"), QStringLiteral("3"), QStringLiteral("66,7 %"),
                           QStringLiteral("33,3 %")}));

    // Computed once: a pupil made free since does not show.
    Sql(QStringLiteral("UPDATE ETUDES SET DATE_LIBRE = :dLibre, DEMANDE_RECOUVREMENT = '1' WHERE ELEVE_ID = "
                       ":iEleve AND ANNEE_SCOLAIRE = 2024"),
        {{"dLibre", QDate(2025, 2, 3)}, {"iEleve", eleves.value(3)}});
    // Going through another page forces this one to be shown again. A new computation would count
    // the fourth pupil and show 4.
    w->btnCESS->click();
    w->btnContrats->click();
    EXPECT_EQ(w->pcStatistiques->currentWidget(), w->PageContrats);
    EXPECT_EQ(MuCellule(w->grdContrats, 2, 1), QStringLiteral("3"));
}

TEST_F(Murv, CancellingTheMissingCodeQuestionKeepsTheRowsSoFarAndTheNextClickAsksAgain)
{
    const TParametresMurv p = Parametres();
    const QList<int> tq = PrepareCQ();
    ASSERT_GE(tq.size(), 2);
    auto w = Fenetre(p);
    const QString legende = w->btnCQ->text();
    QStringList demandees;
    {
        // The cast is unchecked: the handler relies on the grouped-option dialog being the only
        // one opened here. Pressing No goes through the dialog's own method, and its result is
        // passed on.
        ScopedModalHandler annule([&](QDialog &d) {
            auto &q = static_cast<TFrmComplementInformationGenerique &>(d);
            demandees << q.lblCodes->text();
            q.btnNoClick();
            return d.result();
        });
        w->btnCQ->click();
    }
    // One question only: the refusal ends the computation instead of moving on to the next grid
    // without a code.
    ASSERT_EQ(demandees.size(), 1);
    EXPECT_TRUE(demandees[0].startsWith(p.ClasseP + QStringLiteral(" - "))) << demandees[0].toStdString();
    EXPECT_EQ(w->btnCQ->text(), legende);
    EXPECT_EQ(w->lblCQ[1]->text(), QStringLiteral("2024 - 2025"));
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '%1' AND CODE_OPTION_GRP "
                                  "IS NOT NULL")
                       .arg(p.ClasseP))
            .toInt(),
        0);
    const int k = TFrmStatistiquesMurv::kEntetesCQ;
    // Two certificate holders among the present pupils of the first class: with 25 pupils this
    // would be 8,0 %.
    const QString taux = TexteTauxMurv(200.0 / tq.size());
    // The first code's row, computed before the question, stays.
    const QTableWidget *g = w->grdCQ[1];
    ASSERT_EQ(g->rowCount(), k + 1);
    EXPECT_EQ(MuLigne(g, k, 6).mid(1),
              (QStringList{taux, QStringLiteral("62,5 %"), QString(), QString(), QStringLiteral("0104")}));
    EXPECT_FALSE(MuCellule(g, k, 0).isEmpty());
    // The year without pupils has only its headings here, unlike the CESS page, which adds an
    // empty row.
    EXPECT_EQ(w->grdCQ[0]->rowCount(), k);

    // Not computed to its end: asked again, answered this time.
    demandees.clear();
    {
        ScopedModalHandler repond([&](QDialog &d) {
            auto &q = static_cast<TFrmComplementInformationGenerique &>(d);
            // One dialog may ask for several grids in turn, so it is answered until it sets a
            // result. The limit of 20 keeps a dialog that never closes from looping for ever.
            for (int n = 0; n < 20 && d.result() == 0; ++n) {
                demandees << q.lblCodes->text();
                q.edCodeOptionGroupee->setText(QStringLiteral("0201"));
                q.btnOkClick();
            }
            return d.result();
        });
        w->btnCQ->click();
    }
    EXPECT_FALSE(demandees.isEmpty());
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '%1' AND CODE_OPTION_GRP "
                                  "IS NULL")
                       .arg(p.ClasseP))
            .toInt(),
        0);
    // The row kept from the cancelled run must not appear twice: the new run ends with one row per
    // class code.
    ASSERT_EQ(g->rowCount(), k + 2);
    EXPECT_EQ(MuLigne(g, k, 6).mid(1),
              (QStringList{taux, QStringLiteral("62,5 %"), QString(), QString(), QStringLiteral("0104")}));
    // The second class has no certificate holder, so its rate and its test average are both 0,0 %.
    // The code is the one just typed.
    EXPECT_EQ(MuLigne(g, k + 1, 6).mid(1), (QStringList{QString(), QString(), QStringLiteral("0,0 %"),
                                                        QStringLiteral("0,0 %"), QStringLiteral("0201")}));
    EXPECT_TRUE(g->isColumnHidden(TFrmStatistiquesMurv::kColonneCodeCQ));

    // Done: shown without a question.
    demandees.clear();
    {
        // Any dialog leaves a mark in the list, so the empty list below proves that no question
        // was asked.
        ScopedModalHandler aucune([&](QDialog &d) {
            demandees << QStringLiteral("?");
            return d.result();
        });
        w->btnCESS->click();
        w->btnCQ->click();
    }
    EXPECT_TRUE(demandees.isEmpty());
    EXPECT_EQ(w->pcStatistiques->currentWidget(), w->PageCQ);
}

TEST_F(Murv, TheDirectionTabDocksTheWindowWithTheMainWindowsYear)
{
    // The commands are installed before the main window opens, so that the toolbar can contain the
    // button looked up below.
    InstallStatisticsCommands();
    auto main = OuvreSessionPrincipale(QStringLiteral("DIRM"), (1 << 15) - 1,
                                       ModuleIndex(QStringLiteral("Direction")), QSize(1300, 850));
    // The action is found by its object name, the same name under which the command is
    // unregistered at the end.
    QAction *action = main->barModule->findChild<QAction *>(QStringLiteral("btnStatistiquesPersonnalisees"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Statistiques personnalisées"));
    action->trigger();
    QCoreApplication::processEvents();
    auto *w = qobject_cast<TFrmStatistiquesMurv *>(main->DockedForm());
    ASSERT_NE(w, nullptr);
    // Compares pointers: the docked window must share the school already loaded by the main
    // window, not load a second one.
    EXPECT_EQ(w->Ecole(), main->Ecole());
    EXPECT_EQ(w->pcStatistiques->currentWidget(), w->PageAccueil);
    // The main window goes first, while its command is still registered. The command is then
    // removed so that it does not remain for the tests that follow.
    main.reset();
    UnregisterModuleCommand(QStringLiteral("btnStatistiquesPersonnalisees"));
}

TEST_F(Murv, WithoutTheRightToChangeGridsNoCodeIsAskedAndTheRatesUseTheCodesAsTheyAre)
{
    const TParametresMurv p = Parametres();
    const QList<int> tq = PrepareCQ();
    ASSERT_GE(tq.size(), 2);
    // The user gets the Direction bit alone, so the rights to other modules are absent when the
    // page decides whether to ask.
    InsertUser(*DataModule1->DBItm, {QStringLiteral("DIRX"), QStringLiteral("-"), 1 << ModuleDroit::Direction,
                                     QStringLiteral("1")});
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("DIRX");
    // The session must start before the click, as the right is judged for the user who is logged
    // in.
    StartSession(login);
    auto w = Fenetre(p);
    int questions = 0;
    {
        ScopedModalHandler aucune([&](QDialog &d) {
            ++questions;
            return d.result();
        });
        w->btnCQ->click();
    }
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '%1' AND CODE_OPTION_GRP "
                                  "IS NOT NULL")
                       .arg(p.ClasseP))
            .toInt(),
        0);
    const int k = TFrmStatistiquesMurv::kEntetesCQ;
    const QTableWidget *g = w->grdCQ[1];
    // Both rows are there although nothing was asked: a missing code does not stop the computation
    // when the user may not supply it.
    ASSERT_EQ(g->rowCount(), k + 2);
    EXPECT_EQ(MuCellule(g, k, TFrmStatistiquesMurv::kColonneCodeCQ), QStringLiteral("0104"));
    // Same rates as when the question was answered. Only the last cell differs, empty here instead
    // of "0201".
    EXPECT_EQ(MuLigne(g, k + 1, 6).mid(1), (QStringList{QString(), QString(), QStringLiteral("0,0 %"),
                                                        QStringLiteral("0,0 %"), QString()}));
}

TEST_F(Murv, AFaultStopsThePageWithAMessageAndLeavesItToBeAskedAgain)
{
    const TParametresMurv p = Parametres();
    ASSERT_GE(PrepareCQ().size(), 2);
    // Gives the second class its code so that no question comes up, and the dropped table is the
    // only thing that can stop the page.
    Sql(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = '0201' WHERE CLASSE_CODE = :sClasse"),
        {{"sClasse", p.ClasseP}});
    auto w = Fenetre(p);
    const QString legende = w->btnCQ->text();
    // The integrated tests are read only for the certificate holders.
    Sql(QStringLiteral("DROP TABLE EI_ELEVE"));
    // Prepares one answer for the single box expected. The second click needs its own.
    boxes.Script(MessageAnswer::Ok);
    w->btnCQ->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(
        QStringLiteral("Le calcul de la statistique a été interrompu par une erreur :\r\n")));
    EXPECT_EQ(w->btnCQ->text(), legende);
    EXPECT_TRUE(w->btnCQ->isEnabled());
    // The running flag must be released after a fault, otherwise each later click would be turned
    // away as a second computation.
    EXPECT_FALSE(w->CalculEnCours());
    // Asked again, the page is computed again (and fails again).
    boxes.Script(MessageAnswer::Ok);
    w->btnCQ->click();
    // Shown() keeps adding up, so 2 means that the second click raised exactly one more box.
    EXPECT_EQ(boxes.Shown().size(), 2);
}
