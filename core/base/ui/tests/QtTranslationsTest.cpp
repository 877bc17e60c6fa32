/*
 * Checks the French texts Qt gives its own menus and buttons, then the detector that reports
 * English text left in a window. The first test builds real edit-box menus and standard buttons
 * and compares their texts, passed through PlainShownText, with fixed French words. The second
 * gives sample captions to EnglishTextsOf, then shows a dialog with an English title and expects
 * the showing itself to raise a test failure. Neither the translations nor that check on shown
 * windows is installed here: both must be in place before the tests run.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/main/ui/EnglishTexts.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

// Separators and hidden actions are left out, so a word counts as found only if the menu would
// display it.
QStringList ShownActionTexts(const QMenu &menu)
{
    QStringList out;
    for (const QAction *a : menu.actions())
        if (!a->isSeparator() && a->isVisible())
            out << PlainShownText(a->text());
    return out;
}

// The test main installs what the program installs: Qt speaks French.
TEST(QtTranslations, EditBoxMenusAndStandardButtonsAreFrench)
{
    EXPECT_EQ(QLocale().name(), QStringLiteral("fr_BE"));

    QLineEdit line;
    line.setText(QStringLiteral("texte"));
    QTextEdit text;
    text.setPlainText(QStringLiteral("texte"));
    // Qt leaves the new menu to the caller, hence the unique_ptr.
    const std::unique_ptr<QMenu> lineMenu(line.createStandardContextMenu());
    const std::unique_ptr<QMenu> textMenu(text.createStandardContextMenu());
    for (const QMenu *menu : {lineMenu.get(), textMenu.get()}) {
        const QStringList shown = ShownActionTexts(*menu);
        for (const char *french : {"Annuler", "Rétablir", "Couper", "Copier", "Coller", "Supprimer",
                                   "Tout sélectionner"})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(french))) << french << " in " << shown.join('|').toStdString();
    }

    const struct
    {
        QDialogButtonBox::StandardButton button;
        const char *french;
    } buttons[] = {
        {QDialogButtonBox::Ok, "OK"},          {QDialogButtonBox::Cancel, "Annuler"},
        {QDialogButtonBox::Yes, "Oui"},        {QDialogButtonBox::No, "Non"},
        {QDialogButtonBox::Save, "Enregistrer"}, {QDialogButtonBox::Close, "Fermer"},
        {QDialogButtonBox::Apply, "Appliquer"}, {QDialogButtonBox::Open, "Ouvrir"},
    };
    QDialogButtonBox box;
    for (const auto &b : buttons)
        EXPECT_EQ(PlainShownText(box.addButton(b.button)->text()), QString::fromUtf8(b.french)) << b.french;
}

TEST(EnglishTextCheck, QtsEnglishWordsFailTheTestThatShowsThem)
{
    // The caption is judged as a whole: the & mark, a shortcut after a tab, a final colon or dots
    // do not hide an English word, while "Cancelled" passes although it begins with "Cancel".
    const struct
    {
        const char *text;
        bool english;
    } cases[] = {
        {"&Cancel", true},        {"Select All\tCtrl+A", true}, {"Look in:", true}, {"Save...", true},
        {"&Annuler", false},      {"Cancelled", false},         {"Type", false},    {"R&&D", false},
        {"Tout sélectionner", false},
    };
    for (const auto &c : cases) {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Fenêtre"));
        auto *button = new QPushButton(QString::fromUtf8(c.text), &dialog);
        button->setObjectName(QStringLiteral("btnEssai"));
        auto *hidden = new QLabel(QStringLiteral("Cancel"), &dialog);
        hidden->hide(); // not shown: not checked
        const QStringList found = EnglishTextsOf(&dialog);
        // A report gives the object name, the class in parentheses and the raw caption, with its &
        // and tab kept.
        EXPECT_EQ(found, c.english ? QStringList{QStringLiteral("btnEssai (QPushButton): ") + QString::fromUtf8(c.text)}
                                   : QStringList{})
            << c.text;
    }

    // Shown in a test, a window with an English title fails it, once.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Open"));
    // The macro accepts exactly one nonfatal failure, so hiding the dialog must not report it
    // again. The dialog has no object name, which gives "(sans nom)".
    EXPECT_NONFATAL_FAILURE(
        {
            dialog.show();
            dialog.hide();
        },
        "English text in a window: (sans nom) (QDialog): Open");
}

} // namespace
