#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "documents/ui/PrintWindows.h"
#include "documents/ui/Wiz_Print.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cstring>

namespace printwindowsvanished {

// What the X server tells when another program (xdotool windowclose, a
// window manager) destroys one of our windows, handed to the native filters
// as the xcb platform hands it.
void DestroyedByAnotherProgram(QWidget *window)
{
    ASSERT_TRUE(window->windowHandle() && window->windowHandle()->handle());
    unsigned char event[32] = {};
    event[0] = 17; // DestroyNotify
    const auto id = quint32(window->windowHandle()->winId());
    std::memcpy(event + 4, &id, sizeof id);
    std::memcpy(event + 8, &id, sizeof id);
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", event, &result);
}

// The docked window that prints: offers one register; its choice is
// composed on the program's preview, shown modal over the wizard.
class Registers : public QWidget
{
public:
    explicit Registers(QWidget *parent) : QWidget(parent), other(new QPushButton(QStringLiteral("Autre"), this))
    {
        (new QVBoxLayout(this))->addWidget(other);
        connect(other, &QPushButton::clicked, this, [this] { ++clicks; });
    }
    QPushButton *other;
    int clicks = 0;
    std::function<void()> whilePreviewShown;
    std::function<void()> afterPreview;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION)) {
            TPrintOfferMessage offer;
            offer.Sender = this;
            offer.Reports = {QStringLiteral("Registre de fréquentation")};
            SendToAllWindows(offer);
        } else if (TPrintChoiceMessage::FromEvent(event)) {
            TFrmApercu *apercu = FrmApercu();
            ASSERT_NE(apercu, nullptr);
            TPagePrinter &prn = apercu->PagePrinter();
            prn.SetTitle(QStringLiteral("Registre de fréquentation"));
            prn.BeginDoc();
            prn.WriteLine(QStringLiteral("Registre"));
            prn.EndDoc();
            QTimer::singleShot(0, apercu, whilePreviewShown);
            ShowModal(*apercu);
            afterPreview();
        }
    }
};

struct DemoFirst
{
    DemoFirst() { RegisterDemoSchema(); }
};

class PrintWindowsVanished : private DemoFirst, public ::testing::Test
{
protected:
    PrintWindowsVanished() : school(BuildSchoolFixture({8, 0, 2024})) { GlobalParams.ANNEE = school.year; }
    ~PrintWindowsVanished() override { ShellHooks() = hooks; }

    GlobalsSnapshot globals;
    const TShellHooks hooks = ShellHooks();
    ScriptedMessageResponder unexpectedBoxes;
    TestDataModule env;
    SchoolFixtureResult school;
};

// The user's case: the preview, then the wizard, closed by a program that
// destroys their windows (Qt is told nothing of it). Each closes as by its
// title bar and the main window takes the next click, twice over.
TEST_F(PrintWindowsVanished, ThePreviewThenTheWizardDestroyedGiveTheMainWindowBack)
{
    InstallPrintWindows();
    TFrmMain frm;
    ASSERT_TRUE(frm.DockModuleForm([](QWidget *parent) { return new Registers(parent); }, 1));
    auto *docked = static_cast<Registers *>(frm.DockedForm());
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    TWizPrint *wizard = WizPrint();
    TFrmApercu *apercu = FrmApercu();
    ASSERT_TRUE(wizard && apercu);

    QStringList steps;
    docked->whilePreviewShown = [&] {
        steps << QStringLiteral("aperçu détruit");
        DestroyedByAnotherProgram(apercu);
    };
    docked->afterPreview = [&] {
        QTimer::singleShot(0, wizard, [&] {
            steps << QStringLiteral("assistant détruit");
            DestroyedByAnotherProgram(wizard);
        });
    };
    // Whatever goes wrong, no loop waits for ever: the test fails instead.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        steps << QStringLiteral("délai dépassé");
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->hide();
    });

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        watchdog.start(5000);
        QTimer::singleShot(0, wizard, [&] {
            EXPECT_EQ(QApplication::activeModalWidget(), wizard);
            wizard->btnNext->click(); // "Imprimer": the only page
        });
        QTest::mouseClick(frm.windowHandle(), Qt::LeftButton, {},
                          frm.btnImprimer->mapTo(&frm, frm.btnImprimer->rect().center()));
        watchdog.stop();
        EXPECT_FALSE(apercu->isVisible());
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
        // Through the window system, which drops a blocked window's click.
        QTest::mouseClick(frm.windowHandle(), Qt::LeftButton, {},
                          docked->other->mapTo(&frm, docked->other->rect().center()));
        EXPECT_EQ(docked->clicks, round);
    }
    EXPECT_EQ(steps, (QStringList{"aperçu détruit", "assistant détruit", "aperçu détruit", "assistant détruit"}));
}

} // namespace printwindowsvanished
