/*
 * Checks that the handler set by ScopedModalHandler receives the very dialog given to ShowModal,
 * already visible and modal, and that its return value comes back as ShowModal's result.
 */
#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

#include "core/base/ui/ModalRunner.h"

namespace {
TEST(ShowModal, TheHandlerAnswersTheShownModalDialogWhichIsHiddenAfterwards)
{
    QDialog dialog;
    bool asked = false;
    {
        ScopedModalHandler user([&](QDialog &live) {
            asked = true;
            EXPECT_EQ(&live, &dialog);
            EXPECT_TRUE(live.isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), &live);
            return 7;
        });
        EXPECT_EQ(ShowModal(dialog), 7);
    }
    // A handler that was not called would leave its own expectations unchecked.
    EXPECT_TRUE(asked);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
} // namespace
