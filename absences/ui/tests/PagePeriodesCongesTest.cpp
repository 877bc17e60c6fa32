// "Périodes et congés" in the school's settings of a school started from
// nothing (no demo school): the periods typed give the time of day its
// period, the holidays typed leave the registers' half-days.
#include "absences/ui/PagePeriodesConges.h"
#include "absences/AbsencesSchema.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Param.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Starts from a database without the demo school, enters lesson periods and then a holiday through
// the settings page, and checks what attendance makes of them. Periods are verified through a
// newly built TPeriodeCours, which turns a time of day into a period number; holidays through the
// half-days the school counts for February 2025. The single test is one continuous scenario: later
// steps rely on the periods and holidays left by earlier ones. The fixture replaces process-wide
// state, namely the parameters, the settings hooks and the clock, and puts it back afterwards.
constexpr int kAnnee = 2024;

TDateTime Heure(int h, int m)
{
    return TDateTime::EncodeTime(h, m, 0);
}

// Texts of one column from top to bottom, so a comparison checks the order and the number of rows
// as well as their content.
QStringList Lignes(const QTreeWidget *liste, int colonne)
{
    QStringList l;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        l << liste->topLevelItem(i)->text(colonne);
    return l;
}

class PagePeriodesConges : public ::testing::Test
{
protected:
    PagePeriodesConges()
    {
        // The global parameters and the hooks are copied before anything below changes them; the
        // destructor restores these copies.
        savedParams = GlobalParams;
        hooksAvant = ParamHooks();
        // Both schemas are registered before the data module is created.
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        env = std::make_unique<TestDataModule>();
        DataModule1->SetParameter(QStringLiteral("ANNEE"), QString::number(kAnnee));
        DataModule1->SetParameter(QStringLiteral("MERCRED_PM"), QStringLiteral("0"));
        // The two parameters are written to the data module first, then reloaded, before the
        // window opens.
        DataModule1->ReloadParameters();
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        // The meal settings' own closure, in the month counted.
        ExecSql(QStringLiteral("INSERT INTO CONGES (CONGE_ID, DATE_DEBUT, DATE_FIN, LIBELLE, "
                               "TYPE_ENSEIGNEMENT_CONCERNE, FLG_REPAS, AJOUT_MODULE_REPAS) VALUES "
                               "(90, '2025-02-05 00:00:00', NULL, 'Cuisine fermée', 0, 1, 1)"));
        // Keeps the counter level with the id inserted by hand, so that a holiday added by the
        // page does not take 90 again.
        ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = 90 WHERE TABLE_NAME = 'CONGES'"));
        InstallPagePeriodesConges();
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Absences")));
    }
    ~PagePeriodesConges() override
    {
        // The window is destroyed while the hooks, the clock and the parameters it was opened with
        // are still in force. `env` is a member, so the data module outlives this body.
        main.reset();
        ParamHooks() = hooksAvant;
        Clock::Reset();
        GlobalParams = savedParams;
    }

    TQuioGlobalParams savedParams;
    TParamHooks hooksAvant;
    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(PagePeriodesConges, PeriodsAndHolidaysReachAttendance)
{
    ASSERT_NE(main->Ecole(), nullptr);
    TEcole &ecole = *main->Ecole();
    // Nothing entered: every time of day is period 0, February has its 20
    // weekdays of lessons.
    EXPECT_EQ(TPeriodeCours().GetPeriodeCourante(Heure(9, 30)), 0);
    // 20 weekdays at two half-days each make 40. Wednesday 5 February is among them, so the meal
    // closure inserted by the fixture must not reduce the count.
    ASSERT_EQ(ecole.GetNbDemiJoursMois(2), 40);

    TFrmParam frm(main.get());
    // The tab is found by its title, not by a fixed position; -1 stays when no tab bears it and
    // stops the test at the assertion.
    int onglet = -1;
    for (int i = 0; i < frm.pgcParametres->count(); ++i)
        if (frm.pgcParametres->tabText(i) == QStringLiteral("Périodes et congés"))
            onglet = i;
    ASSERT_GE(onglet, 0);
    frm.pgcParametres->setCurrentIndex(onglet);
    auto *page = dynamic_cast<TPagePeriodesConges *>(frm.pgcParametres->widget(onglet));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lvPeriodes->topLevelItemCount(), 0);
    EXPECT_EQ(page->lvConges->topLevelItemCount(), 0); // the meal closure is not shown

    // Periods are numbered from 1 and rows from 0: period 2 is row 1.
    auto choisitPeriode = [&](int periode) {
        page->lvPeriodes->setCurrentItem(page->lvPeriodes->topLevelItem(periode - 1));
    };
    const struct
    {
        const char *pas;
        int periode; // selected first, 0 for none
        const char *heure;
        QPushButton *bouton;
        const char *refus; // the warning's start, null when accepted
        // The complete list expected after the step, so a refused step repeats the list before it.
        // "9:15" comes back as "09:15". "09:00" cannot be added after 09:15, and period 2 cannot
        // move to 10:30, past period 3 at 10:20, whereas 09:10 still lies between 08:25 and 10:20.
        QStringList heures;
    } pas[] = {
        {"première", 0, "08:25", page->btnAjouterPeriode, nullptr, {"08:25"}},
        {"deuxième", 0, "9:15", page->btnAjouterPeriode, nullptr, {"08:25", "09:15"}},
        {"avant la dernière",
         0,
         "09:00",
         page->btnAjouterPeriode,
         "Une nouvelle période",
         {"08:25", "09:15"}},
        {"troisième", 0, "10:20", page->btnAjouterPeriode, nullptr, {"08:25", "09:15", "10:20"}},
        {"mal tapée",
         2,
         "9h",
         page->btnModifierPeriode,
         "« 9h » n'est pas une heure",
         {"08:25", "09:15", "10:20"}},
        {"hors de l'ordre",
         2,
         "10:30",
         page->btnModifierPeriode,
         "La période 2",
         {"08:25", "09:15", "10:20"}},
        {"déplacée", 2, "09:10", page->btnModifierPeriode, nullptr, {"08:25", "09:10", "10:20"}},
    };
    for (const auto &p : pas) {
        // A new responder for each step, so Shown() holds only the messages of that step.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        if (p.periode)
            choisitPeriode(p.periode);
        page->edHeurePeriode->setText(QString::fromUtf8(p.heure));
        p.bouton->click();
        EXPECT_EQ(boites.Shown().size(), p.refus ? 1 : 0) << p.pas;
        // The EXPECT above does not stop the test, so the list is checked again before its first
        // element is read.
        if (p.refus && !boites.Shown().isEmpty())
            EXPECT_TRUE(boites.Shown()[0].text.startsWith(QString::fromUtf8(p.refus)))
                << p.pas << ": " << boites.Shown()[0].text.toStdString();
        EXPECT_EQ(Lignes(page->lvPeriodes, 1), p.heures) << p.pas;
    }
    // Built after the edits, so it shows what was stored and not what the page displays.
    TPeriodeCours periodes;
    EXPECT_EQ(periodes.Heures, (QStringList{"08:25", "09:10", "10:20"}));
    // A period runs from its start to the start of the next: 8:00 precedes 08:25 and gives 0, 9:30
    // falls between 09:10 and 10:20 and gives 2. The last one has no end here, so 14:00 is still
    // period 3.
    EXPECT_EQ(periodes.GetPeriodeCourante(Heure(8, 0)), 0);
    EXPECT_EQ(periodes.GetPeriodeCourante(Heure(9, 30)), 2);
    EXPECT_EQ(periodes.GetPeriodeCourante(Heure(14, 0)), 3);

    // The carnival week, typed backwards first: refused, nothing counted.
    const struct
    {
        QDate du, au;
        const char *refus;
        int demiJours;
    } conges[] = {
        {{2025, 2, 28}, {2025, 2, 24}, "La date de fin du congé ne peut pas précéder sa date de début.", 40},
        {{2025, 2, 24}, {2025, 2, 28}, nullptr, 30},
    };
    for (const auto &c : conges) {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        page->edIntituleConge->setText(QStringLiteral("Congé de détente"));
        page->dtpDebutConge->setDate(c.du);
        page->dtpFinConge->setDate(c.au);
        page->cmbNiveauConge->setCurrentIndex(0);
        page->btnAjouterConge->click();
        ASSERT_EQ(boites.Shown().size(), c.refus ? 1 : 0);
        if (c.refus)
            EXPECT_EQ(boites.Shown()[0].text, QString::fromUtf8(c.refus));
        // Asked of the school opened with the window, so the holiday has to reach the object
        // already loaded.
        EXPECT_EQ(ecole.GetNbDemiJoursMois(2), c.demiJours);
    }
    EXPECT_EQ(Lignes(page->lvConges, 0), QStringList{QStringLiteral("Congé de détente")});
    // The filter leaves out the meal closure; a count of 1 also shows that the refused attempt
    // stored no row.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM CONGES WHERE AJOUT_MODULE_REPAS = 0")).toInt(),
              1);
    // A school holiday only, the register of a fresh school year sees it too.
    TEcole relue(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt, false);
    EXPECT_EQ(relue.GetNbDemiJoursMois(2), 30);

    {
        // One question is expected, answered Yes; the deletion depends on that answer.
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        page->lvConges->setCurrentItem(page->lvConges->topLevelItem(0));
        page->btnSupprimerConge->click();
        EXPECT_EQ(boites.Shown().size(), 1);
    }
    EXPECT_EQ(page->lvConges->topLevelItemCount(), 0);
    // Back to the initial 40, again on the school already open.
    EXPECT_EQ(ecole.GetNbDemiJoursMois(2), 40);
    // The meal closure must survive the deletion of the school holiday, although both are rows of
    // CONGES.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LIBELLE FROM CONGES WHERE CONGE_ID = 90")).toString(),
              QStringLiteral("Cuisine fermée"));
}

} // namespace
