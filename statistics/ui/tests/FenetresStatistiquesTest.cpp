// The population chart's bars over several years, and the attendance
// checker's grids filled by its timer and by its second tab.

#include "statistics/ui/Frm_StatistiquesGlobales.h"
#include "statistics/ui/Frm_StatistiquesVerificateur.h"

#include "core/base/DateRoutines.h"
#include "statistics/PopulationVerificateur.h"
#include "statistics/tests/StatistiquesFixture.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QValueAxis>

namespace {

// Lets the window's deferred work run until `fait` holds, at most 10 s.
template <class F> bool FsAttend(F fait)
{
    QElapsedTimer t;
    t.start();
    while (!fait() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Asked once more after the loop, so a condition met during the last turn still counts. `fait`
    // is therefore called repeatedly and should only read state.
    return fait();
}

QString FsCellule(const QTableWidget *g, int r, int c)
{
    const QTableWidgetItem *item = g->item(r, c);
    // A cell never filled reads as an empty text, so a missing row shows up as a failed comparison
    // instead of a crash.
    return item ? item->text() : QString();
}

using FenetrePopulation = StatistiquesDb;
using FenetreVerificateur = StatistiquesDb;

} // namespace

TEST_F(FenetrePopulation, TheChartShowsEachYearsBarsAfterTheWindowIsShown)
{
    GlobalParams.ANNEE = kAnnee;
    auto ecole = Annee();
    QList<int> secondaires;
    for (int id : Presents(*ecole, QString()))
        if (!ecole->GetEleveById(id)->IsClasseFondamental())
            secondaires << id;
    // Five pupils are moved to earlier years below: the first two to 2021, the next three to 2022.
    ASSERT_GE(secondaires.size(), 5);
    // The five pupils moved away are all present ones, so they come off the regular count only:
    // with 40 present, 35 would be expected. The count of pupils gone is unaffected.
    const int reguliers2024 = ecole->GetNbElevesPresentsSecondaire() - 5;
    const int radies2024 = ecole->GetNbElevesSortisSecondaire();
    // This year was loaded before the updates below; a fresh one is loaded for the window once
    // they are done.
    ecole.reset();
    auto versAnnee = [](int eleve, int annee) {
        Sql(QStringLiteral("UPDATE ETUDES SET ANNEE_SCOLAIRE = :iAnnee WHERE ELEVE_ID = :iEleve"),
            {{"iAnnee", annee}, {"iEleve", eleve}});
    };
    // 2021: two pupils, one gone; 2022: three pupils.
    versAnnee(secondaires[0], 2021);
    versAnnee(secondaires[1], 2021);
    // 1 March 2022 falls inside school year 2021-2022, so 2021 should show one regular pupil and
    // one gone.
    Sql(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dSortie WHERE ELEVE_ID = :iEleve"),
        {{"dSortie", QDate(2022, 3, 1)}, {"iEleve", secondaires[1]}});
    for (int k : {2, 3, 4})
        versAnnee(secondaires[k], 2022);

    auto courante = Annee();
    TFrmStatistiquesGlobales w;
    w.SetEcole(courante.get());
    w.resize(900, 600);
    // Giving the window its year does not build the chart; only showing it does.
    EXPECT_FALSE(w.Construit());
    w.show();
    // Built after the show, not during it.
    EXPECT_EQ(w.serieReguliers->count(), 0);
    ASSERT_TRUE(FsAttend([&] { return w.Construit(); }));

    const struct
    {
        const char *libelle;
        // Labels carry six leading spaces. 2023 is missing because no pupil was put in it: a year
        // without pupils gets no place on the axis.
        int reguliers, radies;
    } attendus[] = {{"      2021", 1, 1}, {"      2022", 3, 0}, {"      2024", reguliers2024, radies2024}};
    // Both counts must hold before the loop reads the bars by index.
    ASSERT_EQ(w.serieReguliers->count(), 3);
    ASSERT_EQ(w.serieRadies->count(), 3);
    EXPECT_EQ(w.axeBas->categoriesLabels(),
              (QStringList{QStringLiteral("      2021"), QStringLiteral("      2022"), QStringLiteral("      2024")}));
    qreal haut = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.serieReguliers->at(i), attendus[i].reguliers) << attendus[i].libelle;
        EXPECT_EQ(w.serieRadies->at(i), attendus[i].radies) << attendus[i].libelle;
        // Keeps the tallest bar of both series; the left axis must end above it.
        haut = std::max({haut, w.serieReguliers->at(i), w.serieRadies->at(i)});
    }
    EXPECT_EQ(w.serieReguliers->label(), QStringLiteral("Elèves réguliers     "));
    EXPECT_EQ(w.serieRadies->label(), QStringLiteral("Elèves radiés"));
    EXPECT_EQ(w.serieReguliers->color(), QColor(0x70, 0xAD, 0x47));
    EXPECT_EQ(w.serieRadies->color(), QColor(0xFF, 0x4A, 0x4A));
    EXPECT_EQ(w.chart->title(), QStringLiteral("Evolution de la population au secondaire"));
    // Fewer than eleven years: room for ten on the bottom axis.
    EXPECT_DOUBLE_EQ(w.axeBas->max(), 10.5);
    EXPECT_DOUBLE_EQ(w.axeGauche->min(), 0);
    EXPECT_GT(w.axeGauche->max(), haut);

    // Shown again: not built a second time.
    w.hide();
    w.show();
    // Gives a build deferred by the second show the chance to run before the bars are counted
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.serieReguliers->count(), 3);

    // Saving an image does not create its folder.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w.grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/statistiques_globales.png")));
}

TEST_F(FenetreVerificateur, TheTimerFillsTheFirstTabAndTheSecondTabFillsWhenChosen)
{
    const int medical = Modele(QStringLiteral("Certificat médical"), 0, QStringLiteral("M"));
    auto ecole = Annee();
    const QList<int> eleves = Presents(*ecole, QString());
    const TDateTime debut = ecole->GetDateDebutAnnee(), fin = ecole->GetDateFinAnnee();
    // Every pupil of the year is enrolled from its first day with no leaving date, so the expected
    // attendance is the same number on each date tested.
    Sql(QStringLiteral("UPDATE ETUDES SET INSCRIPTION_DATE = :dDebut, DATE_SORTIE = NULL WHERE "
                       "ANNEE_SCOLAIRE = 2024"),
        {{"dDebut", debut.ToDate()}});
    // Counts pupils rather than rows, as one pupil may have several ETUDES rows in the year.
    const int n =
        FirstValue(QStringLiteral("SELECT COUNT(DISTINCT ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024")).toInt();
    // The third school day: one pupil away with a medical certificate, one
    // without justification; the last school day: one with a certificate.
    Periodes(eleves[0], TDateTime::EncodeDate(2024, 8, 28), {1, 2, 3, 4, 5}, 1, Justificatif(medical));
    Periodes(eleves[1], TDateTime::EncodeDate(2024, 8, 28), {1, 2, 3, 4, 5}, 1);
    // Brings a year that ends on a weekend back to its Friday: Saturday is day 6 and loses one
    // day, Sunday is day 7 and loses two.
    const TDateTime dernier = IsWeekend(fin) ? fin - (IsoDayOfWeek(fin) - 5) : fin;
    Periodes(eleves[2], dernier, {1, 2, 3, 4, 5}, 1, Justificatif(medical));
    // Loaded again so that the window works on the dates and absences just written.
    ecole = Annee();

    TFrmStatistiquesVerificateur w;
    w.SetEcole(ecole.get());
    w.resize(1000, 600);
    EXPECT_EQ(w.lblAnnee->text(), QStringLiteral("Année Scolaire ") + ecole->GetLibelleAnneeScolaireCourt());
    EXPECT_FALSE(w.tmrChargement->isActive());
    EXPECT_EQ(w.tmrChargement->interval(), 500);
    w.show();
    EXPECT_TRUE(w.tmrChargement->isActive());
    // Still empty: the timer can only fire once events are processed, which FsAttend does next.
    EXPECT_EQ(w.grdDebut->item(0, 0), nullptr);
    // Row 14 is the last of the fifteen, so waiting for it covers the whole grid.
    ASSERT_TRUE(FsAttend([&] { return w.grdDebut->item(14, 0) != nullptr; }));
    EXPECT_FALSE(w.tmrChargement->isActive());
    EXPECT_TRUE(w.pgcOnglets->tabBar()->isEnabled());

    EXPECT_EQ(w.grdDebut->rowCount(), 15);
    EXPECT_EQ(w.grdDebut->horizontalHeaderItem(1)->text(), QStringLiteral("Nombre d'élève attendu à l'école"));
    // 26 August 2024 is a Monday: three weeks of school days, weekends left out.
    const struct
    {
        int ligne;
        const char *date;
        int medical, justifie, injustifie;
    } lignes[] = {{0, "26/08/2024", 0, 0, 0}, {2, "28/08/2024", 1, 0, 1}, {5, "02/09/2024", 0, 0, 0},
                  {14, "13/09/2024", 0, 0, 0}};
    for (const auto &l : lignes) {
        EXPECT_EQ(FsCellule(w.grdDebut, l.ligne, 0), QLatin1String(l.date)) << l.ligne;
        EXPECT_EQ(FsCellule(w.grdDebut, l.ligne, 1), QString::number(n)) << l.ligne;
        EXPECT_EQ(FsCellule(w.grdDebut, l.ligne, 2), QString::number(l.medical)) << l.ligne;
        EXPECT_EQ(FsCellule(w.grdDebut, l.ligne, 3), QString::number(l.justifie)) << l.ligne;
        EXPECT_EQ(FsCellule(w.grdDebut, l.ligne, 4), QString::number(l.injustifie)) << l.ligne;
    }
    // The second tab has not been chosen yet, so its grid must still be empty.
    EXPECT_EQ(w.grdFin->item(14, 0), nullptr);

    w.pgcOnglets->setCurrentWidget(w.tabFin);
    // No events are processed in between: choosing the tab has to fill its grid at once, without a
    // timer.
    ASSERT_NE(w.grdFin->item(14, 0), nullptr);
    // The last row is the last school day, with its one medical absence; the row before it has
    // none.
    EXPECT_EQ(FsCellule(w.grdFin, 14, 0), dernier.ToDate().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(FsCellule(w.grdFin, 14, 2), QStringLiteral("1"));
    EXPECT_EQ(FsCellule(w.grdFin, 13, 2), QStringLiteral("0"));
    // The dates run from oldest to latest, as in the first tab.
    EXPECT_LT(QDate::fromString(FsCellule(w.grdFin, 0, 0), QStringLiteral("dd/MM/yyyy")),
              QDate::fromString(FsCellule(w.grdFin, 13, 0), QStringLiteral("dd/MM/yyyy")));
    EXPECT_TRUE(w.pgcOnglets->tabBar()->isEnabled());
}
