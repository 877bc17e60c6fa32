// The recap of the staff's clocking pairs on the demo school: rows by member,
// open pairs flagged, group and period filters, the member's total and the
// sort by date.
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_PersonnelPointeuse.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/ui/Frm_RecapPointeuse.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

namespace {

// A base class listed before ::testing::Test, so its constructor runs before the body of the
// fixture's. The tables are thus registered before TestDataModule is created and the demo school
// is built.
struct RecapSchemaFirst
{
    RecapSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterOrganisationSchema();
    }
};

using Col = TFrmRecapPointeuse::Colonne;

// The demo school with its clocking week (from a Monday of October: Verhaegen
// two pairs on Monday and one on Tuesday; Lemaire Monday, Tuesday and an open
// pair on Tuesday; Dethier Monday; Mertens Monday, Tuesday, open on
// Wednesday), and four days of eight hours of Wauters at the turn of
// September.
class RecapPointeuse : private RecapSchemaFirst, public ::testing::Test
{
protected:
    // The order matters: database, demo school, current year, Wauters's extra days, and only then
    // the school object and the window that read them. Every test therefore starts on a window
    // that has already been through FormShow.
    RecapPointeuse()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        GlobalParams.ANNEE = school.year;
        lundi = school.clockingFirstDay;
        {
            // The writing collection lives only in this block, so the window later reads the days
            // back from the database and not from these objects.
            TPersonnelsPointeuses ecriture(school.year);
            // The numbers count days from September 1, so 31 gives 30 days later, October 1. The
            // four days straddle the month end, which the sorting test needs: the text "01/10"
            // comes before "28/09" although its date is later.
            for (int jour : {28, 29, 30, 31}) {
                const QDate d = QDate(school.year, 9, 1).addDays(jour - 1); // Sep 28 .. Oct 1
                auto *p = new TPersonnelPointeuse;
                p->PERSONNEL_ID = school.staffIds[3];
                p->DATE_POINTAGE = TDateTime::FromDate(d);
                p->TIME_DEBUT = TDateTime::FromDateTime(QDateTime(d, QTime(8, 0)));
                p->TIME_FIN = TDateTime::FromDateTime(QDateTime(d, QTime(16, 0)));
                ecriture.Add(p);
            }
            // An EXPECT and not an ASSERT, because the ASSERT macros return from the function and
            // cannot be used in a constructor.
            EXPECT_TRUE(ecriture.Save());
        }
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        form = std::make_unique<TFrmRecapPointeuse>();
        // The window receives a bare pointer and the fixture keeps ownership, so the school must
        // outlive the window. It is set before FormShow, which fills the group list from it.
        form->SetEcole(ecole.get());
        form->resize(980, 560);
        form->FormShow();
    }
    // Taken down in the reverse of the order they were built: the window points to the school, and
    // both rest on the data module.
    ~RecapPointeuse() override
    {
        form.reset();
        ecole.reset();
        env.reset();
    }

    // Loads the recap for a period and a group. The dates go in first, because choosing another
    // group loads at once and must already see them. An unknown group fails the assertion, but
    // this only leaves the helper; the calling test goes on.
    void Periode(QDate du, QDate au, const QString &groupe = QStringLiteral("Tout le monde"))
    {
        form->dtpDebut->setDate(du);
        form->dtpFin->setDate(au);
        const int index = form->cmbPersonnelType->findText(groupe);
        ASSERT_GE(index, 0) << groupe.toStdString();
        // QComboBox announces a change only when the index really changes. Asking again for the
        // current group would load nothing, so that case goes through the refresh button's
        // handler.
        if (index != form->cmbPersonnelType->currentIndex())
            form->cmbPersonnelType->setCurrentIndex(index); // loads
        else
            form->btnRefreshClick();
    }
    // The members in displayed order, one root each; comparing the whole list also catches a
    // member split over two roots.
    QStringList Racines() const
    {
        QStringList noms;
        for (int i = 0; i < form->tvRecap->topLevelItemCount(); ++i)
            noms << form->tvRecap->topLevelItem(i)->text(Col::colNom);
        return noms;
    }
    // Finds a member's root by the displayed name, or null when the period or group leaves the
    // member out, so callers assert before using it. Look it up again after a load: the rows may
    // have been replaced.
    QTreeWidgetItem *Racine(const QString &nom) const
    {
        for (int i = 0; i < form->tvRecap->topLevelItemCount(); ++i)
            if (form->tvRecap->topLevelItem(i)->text(Col::colNom) == nom)
                return form->tvRecap->topLevelItem(i);
        return nullptr;
    }
    // "début fin total image" of the root then its children.
    static QStringList Lignes(const QTreeWidgetItem *racine)
    {
        // An open pair has neither end nor total but keeps its separators, hence the three spaces
        // of "13:00   10": start, empty end, empty total, image 10.
        QStringList lignes;
        auto ligne = [&lignes](const QTreeWidgetItem *item) {
            lignes << item->text(Col::colDebut) + QLatin1Char(' ') + item->text(Col::colFin) +
                          QLatin1Char(' ') + item->text(Col::colTotal) + QLatin1Char(' ') +
                          QString::number(TFrmRecapPointeuse::ImageEtat(item));
        };
        ligne(racine);
        for (int i = 0; i < racine->childCount(); ++i)
            ligne(racine->child(i));
        return lignes;
    }

    // Declared before the school object and the window, so that even without the explicit resets
    // it would be destroyed after them.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    QDate lundi;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmRecapPointeuse> form;
};

// Checks the window as the fixture leaves it, before any period is chosen.
TEST_F(RecapPointeuse, OpensOnTodayWithEveryGroup)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Récapitulatif des pointages"));
    EXPECT_EQ(form->dtpDebut->date(), Clock::Today().ToDate());
    EXPECT_EQ(form->dtpFin->date(), Clock::Today().ToDate());
    QStringList groupes;
    for (int i = 0; i < form->cmbPersonnelType->count(); ++i)
        groupes << form->cmbPersonnelType->itemText(i);
    QStringList attendus{QStringLiteral("Tout le monde")};
    // The expected list is built from the school's own groups, so the combo must follow their
    // order after its first entry. The size of 9 is that entry plus eight groups, and guards
    // against both lists being short together.
    TPersonnelsTypes *types = ecole->GetPersonnelsTypes();
    for (int i = 0; i < types->Count(); ++i)
        attendus << types->GetItem(i)->LIBELLE;
    EXPECT_EQ(attendus.size(), 9); // the demo's five groups and the three every database holds
    EXPECT_EQ(groupes, attendus);
    // isHidden is used because the window is never shown here: isVisible would be false whatever
    // the panel's own state.
    EXPECT_TRUE(form->pnlDetail->isHidden());
    EXPECT_TRUE(form->tvRecap->isColumnHidden(Col::colDateCachee));
}

// The first pair of a member is the root row itself and the others are its children, so the
// expected lines start with the root. Monday to Wednesday covers the whole clocking week of the
// fixture.
TEST_F(RecapPointeuse, ShowsEachMembersPairsUnderItsFirstRow)
{
    Periode(lundi, lundi.addDays(2));
    ASSERT_EQ(Racines(),
              QStringList({QStringLiteral("Verhaegen Claire"), QStringLiteral("Lemaire Sébastien"),
                           QStringLiteral("Dethier Aurélie"), QStringLiteral("Mertens Jean-Pierre")}));
    // The total belongs to the day, not to the pair: Verhaegen's 07:45-12:00 (4:15) and
    // 12:45-17:15 (4:30) both show 08:45:00. An open pair shows no total and image 10, and the
    // root takes image 10 as soon as one of its pairs is open, even when its own pair is complete,
    // as for Lemaire and Mertens.
    const struct
    {
        const char *nom;
        const char *type;
        QStringList lignes;
    } cas[] = {
        {"Verhaegen Claire",
         "DIRECTION",
         {"07:45 12:00 08:45:00 0", "12:45 17:15 08:45:00 0", "07:50 16:30 08:40:00 0"}},
        {"Lemaire Sébastien",
         "ÉDUCATEURS",
         {"08:00 16:00 08:00:00 10", "08:00 12:00 04:00:00 0", "13:00   10"}},
        {"Dethier Aurélie", "ÉDUCATEURS", {"08:30 15:30 07:00:00 0"}},
        {"Mertens Jean-Pierre",
         "OUVRIERS",
         {"06:30 14:30 08:00:00 10", "06:30 14:30 08:00:00 0", "06:30   10"}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const QTreeWidgetItem *racine = Racine(QString::fromUtf8(c.nom));
        ASSERT_NE(racine, nullptr);
        EXPECT_EQ(racine->text(Col::colType), QString::fromUtf8(c.type));
        EXPECT_EQ(Lignes(racine), c.lignes);
        // Children leave name and group blank so that the member reads as one block, yet
        // PersonnelDe must still give the root's member for them, since a child can be selected
        // too.
        for (int i = 0; i < racine->childCount(); ++i) {
            EXPECT_TRUE(racine->child(i)->text(Col::colNom).isEmpty());
            EXPECT_TRUE(racine->child(i)->text(Col::colType).isEmpty());
            EXPECT_EQ(TFrmRecapPointeuse::PersonnelDe(racine->child(i)),
                      TFrmRecapPointeuse::PersonnelDe(racine));
        }
    }
    // The day in French words, the hidden column as a short date.
    const QTreeWidgetItem *mardi = Racine(QStringLiteral("Verhaegen Claire"))->child(1);
    // child(1) is the third pair: the root and child(0) are both Monday's, so this row is
    // Tuesday's.
    EXPECT_EQ(mardi->text(Col::colDate), QStringLiteral("mardi %1 octobre").arg(lundi.addDays(1).day()));
    EXPECT_EQ(mardi->text(Col::colDateCachee), lundi.addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
}

// All cases run on the same window, so each load must also clear what the one before left. Two
// cases in a row keep "Tout le monde", which takes the refresh path of Periode.
TEST_F(RecapPointeuse, FiltersByGroupAndPeriod)
{
    // On Wednesday alone Mertens appears although his only pair is open. On Tuesday alone Dethier
    // drops out, having clocked on Monday only. A period that ends before it starts gives an empty
    // list and not an error.
    const struct
    {
        const char *groupe;
        int du, au; // days after the Monday
        QStringList racines;
    } cas[] = {
        {"ÉDUCATEURS", 0, 2, {"Lemaire Sébastien", "Dethier Aurélie"}},
        {"OUVRIERS", 2, 2, {"Mertens Jean-Pierre"}},
        {"Tout le monde", 1, 1, {"Verhaegen Claire", "Lemaire Sébastien", "Mertens Jean-Pierre"}},
        {"Tout le monde", 2, 0, {}}, // the start after the end
        {"DIRECTION", 3, 30, {}},
        {"ENSEIGNANTS", -20, 0, {"Wauters Nathalie"}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(testing::Message() << c.groupe << " " << c.du << ".." << c.au);
        Periode(lundi.addDays(c.du), lundi.addDays(c.au), QString::fromUtf8(c.groupe));
        EXPECT_EQ(Racines(), c.racines);
    }
}

// Whichever row is selected, the panel totals the member over the whole period: Verhaegen's
// Tuesday row gives 08:45 + 08:40 = 17:25:00, not that day's hours.
TEST_F(RecapPointeuse, DetailShowsTheMembersTotalOverThePeriod)
{
    const QDate wauters(school.year, 9, 28);
    // Lemaire counts 8 hours on Monday and 4 on Tuesday, 12:00:00. Wauters's four days of eight
    // hours give 32:00:00, which a time-of-day format would show as 08:00:00. A null period means
    // the label is not checked.
    const struct
    {
        QDate du, au;
        const char *nom;
        int enfant; // -1: the root
        const char *total;
        QString periode;
    } cas[] = {
        {lundi, lundi.addDays(2), "Verhaegen Claire", 1, "17:25:00",
         QStringLiteral("Du %1 au %2")
             .arg(lundi.toString(QStringLiteral("dd/MM/yyyy")),
                  lundi.addDays(2).toString(QStringLiteral("dd/MM/yyyy")))},
        {lundi, lundi, "Verhaegen Claire", -1, "08:45:00",
         QStringLiteral("Le ") + lundi.toString(QStringLiteral("dd/MM/yyyy"))},
        // The open pair adds nothing.
        {lundi, lundi.addDays(2), "Lemaire Sébastien", 1, "12:00:00", QString()},
        // Beyond 24 hours, not modulo 24.
        {wauters, wauters.addDays(3), "Wauters Nathalie", -1, "32:00:00", QString()},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        Periode(c.du, c.au);
        // From the second case on, the panel was left open by the selection before, so this shows
        // that a load closes it again.
        EXPECT_TRUE(form->pnlDetail->isHidden());
        QTreeWidgetItem *racine = Racine(QString::fromUtf8(c.nom));
        ASSERT_NE(racine, nullptr);
        form->tvRecap->setCurrentItem(c.enfant < 0 ? racine : racine->child(c.enfant));
        EXPECT_FALSE(form->pnlDetail->isHidden());
        EXPECT_EQ(form->lblTotal->text(), QString::fromLatin1(c.total));
        EXPECT_EQ(form->lblNom->text(), QString::fromUtf8(c.nom));
        if (!c.periode.isNull())
            EXPECT_EQ(form->lblPeriode->text(), c.periode);
    }
}

// The header is driven by coordinates: a press picks the sort column and the release does the
// sorting. The hidden date column stands in for the displayed one, whose French words would not
// sort by date.
TEST_F(RecapPointeuse, SortsTheDayColumnByDate)
{
    // The widths of the two columns before the date, plus 10 pixels to land inside it. Adding the
    // date column's width moves the same 10 pixels into the next visible column, the start time.
    const int x = form->tvRecap->columnWidth(Col::colNom) + form->tvRecap->columnWidth(Col::colType) + 10;
    const struct
    {
        int x, y, colonne;
    } presses[] = {
        {x, 5, Col::colDateCachee}, // "Date pointage" sorts on the hidden date
        {x + form->tvRecap->columnWidth(Col::colDate), 5, Col::colDebut},
        {x, 30, Col::colNom}, // below the header
    };
    // The press below the header comes after one that chose another column, so it has to bring the
    // choice back to the name and not merely leave it alone.
    for (const auto &p : presses) {
        form->tvRecapMouseDown(p.x, p.y);
        EXPECT_EQ(form->ColonneTri(), p.colonne) << p.x << "," << p.y;
    }

    // Wauters's days run from September into October: the texts of either
    // date column sort otherwise than the dates.
    Periode(QDate(school.year, 9, 28), QDate(school.year, 10, 1));
    QTreeWidgetItem *racine = Racine(QStringLiteral("Wauters Nathalie"));
    ASSERT_NE(racine, nullptr);
    // Fetches the root afresh on each call instead of trusting a pointer taken before a sort.
    // left(5) keeps day and month, as "28/09", so the expected lists do not depend on the demo
    // year.
    auto jours = [&racine, this] {
        racine = Racine(QStringLiteral("Wauters Nathalie"));
        QStringList j{racine->text(Col::colDateCachee).left(5)};
        for (int i = 0; i < racine->childCount(); ++i)
            j << racine->child(i)->text(Col::colDateCachee).left(5);
        return j;
    };
    // Just after a load the pairs are already in date order; the next checks start from this known
    // state.
    ASSERT_EQ(jours(), QStringList({"28/09", "29/09", "30/09", "01/10"}));
    form->tvRecapMouseDown(x, 5);
    bool premier = true;
    // Sorted as text, "01/10" would come first; by date it is last. Descending gives 28/09, 01/10,
    // 30/09, 29/09: the root stays on top and only its children are reversed.
    for (const QStringList &attendu : {QStringList({"28/09", "29/09", "30/09", "01/10"}),
                                       QStringList({"28/09", "01/10", "30/09", "29/09"})}) {
        // Each release sorts and turns the direction round, so one press followed by two releases
        // tests both directions.
        form->tvRecapMouseUp(); // ascending, then descending
        EXPECT_EQ(form->TriAscendant(), premier);
        // The first row stays the root; its children are sorted.
        EXPECT_EQ(jours(), attendu);
        premier = false;
    }
}

// Closing in the middle of a load must stop it after the member in progress and drop the loaded
// pairs.
TEST_F(RecapPointeuse, ClosingStopsALoad)
{
    form->dtpDebut->setDate(lundi);
    form->dtpFin->setDate(lundi.addDays(2));
    // A zero timer runs only when events are processed. It is set just before the click, so it
    // fires inside the load, which has to process events between members for the close to get
    // through; hence one root instead of four.
    QTimer::singleShot(0, form.get(), [this] { form->close(); });
    form->btnRefreshClick();
    EXPECT_EQ(form->tvRecap->topLevelItemCount(), 1);
    EXPECT_EQ(form->Pointages(), nullptr);
}

// On the staff tab, only with the time clock on; docked with the main
// window's school and shown.
TEST_F(RecapPointeuse, CommandFollowsTheTimeClockSetting)
{
    // The command is registered once, while the main window is created again for each setting, so
    // the setting is in place before the window is built.
    RegisterRecapPointeuseCommand();
    const int module = ModuleIndex(QStringLiteral("Personnel"));
    for (const bool pointeuse : {false, true}) {
        SCOPED_TRACE(pointeuse);
        GlobalParams.POINTEUSE = pointeuse;
        // The mask has only the staff module's bit set, and the same index opens the session on
        // that module's tab.
        auto main = OuvreSessionPrincipale(QStringLiteral("POINTAGE"), 1 << module, module);
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnModulePointage"));
        // With the setting off, both a command that is absent and one that is present but
        // invisible are accepted.
        if (!pointeuse) {
            EXPECT_TRUE(!commande || !commande->isVisible());
            continue;
        }
        ASSERT_NE(commande, nullptr);
        EXPECT_EQ(commande->text(), QStringLiteral("Module de pointage"));
        commande->trigger();
        auto *recap = qobject_cast<TFrmRecapPointeuse *>(main->DockedForm());
        ASSERT_NE(recap, nullptr);
        // Pairs already loaded show that docking ran the window's opening sequence, although the
        // test never gave it a school itself.
        EXPECT_NE(recap->Pointages(), nullptr);
        EXPECT_EQ(recap->cmbPersonnelType->currentText(), QStringLiteral("Tout le monde"));
        EXPECT_TRUE(recap->isVisible());
    }
    // The setting and the command list are shared by the whole program, so both are put back for
    // the tests that follow.
    GlobalParams.POINTEUSE = false;
    UnregisterModuleCommand(QStringLiteral("btnModulePointage"));
}

// Renders the window to a file for a person to look at. Lemaire is selected because he has both
// complete and open pairs and because a selection opens the detail panel. Only the writing of the
// file is checked, not the image.
TEST_F(RecapPointeuse, Screenshot)
{
    Periode(lundi, lundi.addDays(2));
    form->tvRecap->setCurrentItem(Racine(QStringLiteral("Lemaire Sébastien")));
    form->show();
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/recap-pointage.png");
    ASSERT_TRUE(form->grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
}

} // namespace
