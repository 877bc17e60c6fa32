/*
 * Builds a three-page wizard and drives it both by direct calls and by button clicks. A shared
 * fixture sets up the routes, a leave check and a log of the pages shown; each test makes its own
 * copy, so page state and counters start fresh. The tests then compare the current page, the
 * button states and the log after each move.
 */
#include "platform/ui/WizardPages.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace {

// Three pages on two routes, a leave check on the middle one.
struct Wizard
{
    Wizard()
    {
        menu = pages.AddPage(QStringLiteral("wpMenu"), QStringLiteral("Menu"), QStringLiteral("Choisir"));
        a = pages.AddPage(QStringLiteral("wpA"), QStringLiteral("A"), QStringLiteral("page A"));
        b = pages.AddPage(QStringLiteral("wpB"), QStringLiteral("B"), QStringLiteral("page B"));
        b->FinishVisible = true;
        // SetRoute is not called here: the first test expects the first route added to be
        // followed, and the first page added to be current.
        pages.AddRoute(QStringLiteral("Route1"), {QStringLiteral("wpMenu"), QStringLiteral("wpA"), QStringLiteral("wpB")});
        pages.AddRoute(QStringLiteral("Route2"), {QStringLiteral("wpMenu"), QStringLiteral("wpB")});
        a->OnCanHide = [this](bool forward) { return !forward || mayLeaveA; };
        // Hooked up after the pages exist, so the opening display of wpMenu is not in the log.
        for (TWizardPage *p : {menu, a, b})
            p->OnShow = [this, p](bool forward) { shown << p->Name + (forward ? QStringLiteral(">") : QStringLiteral("<")); };
    }

    TWizardPages pages;
    TWizardPage *menu, *a, *b;
    bool mayLeaveA = false;
    QStringList shown;
};

TEST(WizardPages, RoutesButtonsAndLeaveChecks)
{
    Wizard w;
    EXPECT_EQ(w.pages.CurrentName(), "wpMenu");
    EXPECT_FALSE(w.pages.btnPrecedent->isEnabled());
    EXPECT_TRUE(w.pages.btnSuivant->isEnabled());
    // isHidden is asked, not isVisible, which would be false for each button here because the
    // wizard itself is never shown.
    EXPECT_TRUE(w.pages.btnTerminer->isHidden());

    w.menu->NextEnabled = false;
    w.pages.UpdateButtons();
    EXPECT_FALSE(w.pages.btnSuivant->isEnabled());
    EXPECT_FALSE(w.pages.Next());
    // No UpdateButtons follows, so the next step also proves that Next reads the field and not the
    // button's state.
    w.menu->NextEnabled = true;

    ASSERT_TRUE(w.pages.Next());
    EXPECT_EQ(w.pages.CurrentName(), "wpA");
    EXPECT_EQ(w.pages.lblTitre->text(), "A");
    EXPECT_EQ(w.pages.lblSousTitre->text(), "page A");
    EXPECT_FALSE(w.pages.Next()) << "the page refuses to be left forward";
    EXPECT_EQ(w.pages.CurrentName(), "wpA");
    w.mayLeaveA = true;
    ASSERT_TRUE(w.pages.Next());
    EXPECT_EQ(w.pages.CurrentName(), "wpB");
    EXPECT_FALSE(w.pages.btnTerminer->isHidden());
    EXPECT_FALSE(w.pages.btnSuivant->isEnabled()) << "the route ends here";
    ASSERT_TRUE(w.pages.Back());
    EXPECT_EQ(w.pages.CurrentName(), "wpA");
    w.mayLeaveA = false;
    EXPECT_TRUE(w.pages.Back()) << "going back is not checked as going forward";
    EXPECT_EQ(w.shown, (QStringList{"wpA>", "wpB>", "wpA<", "wpMenu<"}));

    // Another route from the menu skips the middle page.
    w.pages.SetRoute(QStringLiteral("Route2"));
    ASSERT_TRUE(w.pages.Next());
    EXPECT_EQ(w.pages.CurrentName(), "wpB");
    ASSERT_TRUE(w.pages.Back());
    EXPECT_EQ(w.pages.CurrentName(), "wpMenu");
}

TEST(WizardPages, FinishOnlyWhereOfferedAndCancelAlways)
{
    Wizard w;
    int finished = 0, cancelled = 0;
    w.pages.OnFinish = [&] { ++finished; };
    w.pages.OnCancel = [&] { ++cancelled; };
    w.pages.Finish();
    EXPECT_EQ(finished, 0);
    // ShowPage jumps over wpA, whose check would refuse a forward move.
    w.pages.ShowPage(QStringLiteral("wpB"));
    w.pages.btnTerminer->click();
    EXPECT_EQ(finished, 1);
    w.pages.btnAnnuler->click();
    EXPECT_EQ(cancelled, 1);
}

} // namespace
