// The card reader typed into a device window: the code reaches the handler
// whatever has the focus, fields typed on purpose keep their keys, and codes
// read while the handler runs wait their turn.
#include "kiosks/ui/LecteurCarte.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

struct LecteurCarteFenetre : ::testing::Test
{
    LecteurCarteFenetre()
    {
        auto *layout = new QVBoxLayout(&window);
        scan = new QLineEdit(&window);
        code = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("Ok"), &window);
        layout->addWidget(scan);
        layout->addWidget(code);
        layout->addWidget(button);
        window.show();
        // The code is recorded before onCode runs, so codes keeps the order in which the handler
        // was entered, even if onCode scans further codes.
        reader = std::make_unique<TLecteurCarte>(&window, [this](const QString &c) {
            codes.append(c);
            if (onCode)
                onCode(c);
        });
        // The one field exempted: keys typed in scan, on the button or on the window are meant for
        // the reader.
        reader->LetThrough(code);
    }

    // Sends the keys straight to the target, whether or not it has the focus, and ends with Return
    // as the end of a code.
    static void Scan(QWidget *target, const QString &text)
    {
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Return);
    }

    QWidget window;
    QLineEdit *scan;
    QLineEdit *code;
    QPushButton *button;
    // Declared after window, so it is destroyed before the window it was built on. The fields and
    // the button need no such care, being children that window deletes.
    std::unique_ptr<TLecteurCarte> reader;
    QStringList codes;
    std::function<void(const QString &)> onCode;
};

TEST_F(LecteurCarteFenetre, TheCodeArrivesWhateverReceivesTheKeys)
{
    // prepare puts the fixture in the state of the case and returns the widget that receives the
    // keys.
    struct Cas
    {
        const char *name;
        std::function<QWidget *(LecteurCarteFenetre &)> prepare;
    };
    const Cas cas[] = {
        {"visible scan field", [](auto &f) { return static_cast<QWidget *>(f.scan); }},
        {"hidden scan field",
         [](auto &f) {
             f.scan->hide();
             return static_cast<QWidget *>(f.scan);
         }},
        {"disabled scan field",
         [](auto &f) {
             f.scan->setEnabled(false);
             return static_cast<QWidget *>(f.scan);
         }},
        {"a button", [](auto &f) { return static_cast<QWidget *>(f.button); }},
        {"the window itself", [](auto &f) { return static_cast<QWidget *>(&f.window); }},
        {"disabled code field",
         [](auto &f) {
             f.code->setEnabled(false);
             return static_cast<QWidget *>(f.code);
         }},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.name);
        // The cases hide or disable shared widgets, so each round starts by undoing what the one
        // before may have left.
        scan->show();
        scan->setEnabled(true);
        scan->clear();
        code->setEnabled(true);
        codes.clear();
        // Capitals, a dash and a space must come through unchanged. On the button, a space that
        // was not intercepted would press it.
        Scan(c.prepare(*this), QStringLiteral("Ab-12 3"));
        EXPECT_EQ(codes, QStringList{QStringLiteral("Ab-12 3")});
        // The keys were taken, not copied: none of them lands in the field as well.
        EXPECT_TRUE(scan->text().isEmpty());
        EXPECT_TRUE(reader->Buffer().isEmpty());
    }
}

TEST_F(LecteurCarteFenetre, AFieldTypedOnPurposeKeepsItsKeysUntilItCannotTakeThem)
{
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("0042"));
    EXPECT_EQ(code->text(), QStringLiteral("0042"));
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_TRUE(reader->Buffer().isEmpty());

    // A hidden field cannot take typing, so its exemption no longer counts. The digits go to the
    // reader and the text typed earlier stays as it was.
    code->hide();
    Scan(code, QStringLiteral("77"));
    EXPECT_EQ(code->text(), QStringLiteral("0042"));
    EXPECT_EQ(codes, QStringList{QStringLiteral("77")});
}

TEST_F(LecteurCarteFenetre, EnterAloneHandsAnEmptyCodeAndControlKeysPass)
{
    QTest::keyClick(scan, Qt::Key_Return);
    // One entry holding an empty string, not an empty list: the handler is called even when
    // nothing was typed before Return.
    EXPECT_EQ(codes, QStringList{QString()});

    // A shortcut is not part of a code.
    QTest::keyClick(scan, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(scan, Qt::Key_Left);
    EXPECT_TRUE(reader->Buffer().isEmpty());
}

TEST_F(LecteurCarteFenetre, CodesReadWhileTheHandlerRunsWaitAndComeInOrder)
{
    int depth = 0;
    int deepest = 0;
    // The scans inside the handler are delivered at once, on the same call stack. If the reader
    // called the handler straight away, depth would reach 2, which deepest would keep.
    onCode = [&](const QString &c) {
        ++depth;
        deepest = std::max(deepest, depth);
        if (c == QStringLiteral("111")) {
            Scan(scan, QStringLiteral("222"));
            Scan(&window, QStringLiteral("333"));
            EXPECT_EQ(reader->Waiting(), (QStringList{QStringLiteral("222"), QStringLiteral("333")}));
        }
        --depth;
    };
    Scan(scan, QStringLiteral("111"));
    // The two waiting codes are still not handed over when the outer scan returns. They need the
    // event loop, which leaves room for a fourth code to join the queue.
    EXPECT_EQ(codes, QStringList{QStringLiteral("111")});
    // A code typed before the waiting ones are served goes behind them.
    Scan(scan, QStringLiteral("444"));
    // Runs the event loop until the four codes have arrived or the time allowed is over.
    QTRY_COMPARE(codes.size(), 4);
    EXPECT_EQ(codes, (QStringList{QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("333"),
                                  QStringLiteral("444")}));
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(reader->Busy());
}

TEST_F(LecteurCarteFenetre, ABoxOverTheWindowKeepsItsKeysAndTheReaderCanBeSwitchedOff)
{
    // The box is a child of the watched window but a window of its own, so its field keeps the
    // keys although LetThrough was never called for it.
    QDialog box(&window);
    auto *field = new QLineEdit(&box);
    box.show();
    QTest::keyClicks(field, QStringLiteral("oui"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("oui"));
    EXPECT_TRUE(codes.isEmpty());

    // Once switched off, the reader lets the same field take keys that it would otherwise have
    // collected.
    reader->SetEnabled(false);
    scan->setFocus();
    QTest::keyClicks(scan, QStringLiteral("55"));
    EXPECT_EQ(scan->text(), QStringLiteral("55"));
    EXPECT_TRUE(codes.isEmpty());
}

TEST(BusyGuard, ANestedRunIsRefusedAndTheFlagComesBack)
{
    bool busy = false;
    {
        TBusyGuard outer(busy);
        EXPECT_TRUE(outer.Taken());
        {
            TBusyGuard inner(busy);
            EXPECT_FALSE(inner.Taken());
        }
        // The inner guard was refused, so its end must not clear the flag, which still belongs to
        // the outer one.
        EXPECT_TRUE(busy);
    }
    EXPECT_FALSE(busy);
}

} // namespace
