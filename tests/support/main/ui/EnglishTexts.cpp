/*
 * Fails the running test when a window shows one of Qt's stock English words. An event filter on
 * the application catches each window as it is shown and hidden, EnglishTextsOf collects the texts
 * of the window and its shown children, and each text is reduced to its plain form before it is
 * looked up in a fixed list. The filter remembers what it reported for each window, so the scan at
 * hiding adds only texts that appeared since.
 */
#include "tests/support/main/ui/EnglishTexts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTextEdit>

namespace {

// Looks up the plain form but reports the text as it was set. The whole text must match, case
// included: `&Cancel` is found, `Cancel the order` is not.
void EnglishCheckText(QStringList &found, const QObject *owner, const QString &text)
{
    const QString plain = PlainShownText(text);
    if (!plain.isEmpty() && QtEnglishTexts().contains(plain))
        found << QStringLiteral("%1 (%2): %3")
                     .arg(owner->objectName().isEmpty() ? QStringLiteral("(sans nom)") : owner->objectName(),
                          QString::fromLatin1(owner->metaObject()->className()), text);
}

// The casts are independent of each other, and child widgets get their own call. From an edit only
// the placeholder is read, so typed content is not reported.
void EnglishCheckWidget(QStringList &found, QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        EnglishCheckText(found, w, label->text());
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        EnglishCheckText(found, w, button->text());
    if (auto *group = qobject_cast<QGroupBox *>(w))
        EnglishCheckText(found, w, group->title());
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        EnglishCheckText(found, w, edit->placeholderText());
    if (auto *edit = qobject_cast<QTextEdit *>(w))
        EnglishCheckText(found, w, edit->placeholderText());
    if (auto *tabs = qobject_cast<QTabBar *>(w))
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                EnglishCheckText(found, w, tabs->tabText(i));
    // Tree, table and list headers, QTreeWidget's and QTableWidget's included.
    if (auto *header = qobject_cast<QHeaderView *>(w); header && header->model()) {
        // The count comes from the model under the header's root index: columns for a horizontal
        // header, rows for a vertical one.
        const int count = header->orientation() == Qt::Horizontal ? header->model()->columnCount(header->rootIndex())
                                                                  : header->model()->rowCount(header->rootIndex());
        for (int i = 0; i < count; ++i)
            if (!header->isSectionHidden(i))
                EnglishCheckText(found, w,
                                 header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString());
    }
    if (auto *menu = qobject_cast<QMenu *>(w))
        EnglishCheckText(found, w, menu->title());
    // Covers menus, menu bars and tool bars alike, and other widgets with actions of their own.
    for (const QAction *action : w->actions())
        if (action->isVisible() && !action->isSeparator())
            EnglishCheckText(found, w, action->text());
}

class EnglishTextFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        // Child widgets are left to the scan of their window, and outside a running test there is
        // nothing to fail.
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !w->isWindow() || !::testing::UnitTest::GetInstance()->current_test_info())
            return false;
        // At hiding, what was set after the window appeared; each text once.
        QStringList &reported = m_reported[w];
        // Each showing starts afresh, so a window shown twice with the same English text is
        // reported twice. This also drops an entry left by an earlier window at the same address.
        if (event->type() == QEvent::Show)
            reported.clear();
        // With `Cancel` reported at showing and `Loading...` set later, hiding reports only the
        // second.
        for (const QString &text : EnglishTextsOf(w))
            if (!reported.contains(text)) {
                reported << text;
                ADD_FAILURE() << "English text in a window: " << text.toStdString();
            }
        // Has to come after the loop: `reported` refers into the hash and dangles once the entry
        // is gone.
        if (event->type() == QEvent::Hide)
            m_reported.remove(w);
        return false;
    }

private:
    QHash<const QWidget *, QStringList> m_reported;
};

} // namespace

// Built at the first call and kept, so the reference stays valid. Entries must be in the form
// PlainShownText gives, without marks, trailing dots or colon, or the usual button and label texts
// would miss them.
const QStringList &QtEnglishTexts()
{
    // Only words that are not French as well ("Type", "Options", "Question"...).
    static const QStringList texts{
        QStringLiteral("OK to All"),     QStringLiteral("Cancel"),           QStringLiteral("Save"),
        QStringLiteral("Save All"),      QStringLiteral("Save As"),          QStringLiteral("Open"),
        QStringLiteral("Close"),         QStringLiteral("Yes"),              QStringLiteral("No"),
        QStringLiteral("Yes to All"),    QStringLiteral("No to All"),        QStringLiteral("Apply"),
        QStringLiteral("Look in"),       QStringLiteral("File name"),        QStringLiteral("Files of type"),
        QStringLiteral("Undo"),          QStringLiteral("Redo"),             QStringLiteral("Cut"),
        QStringLiteral("Copy"),          QStringLiteral("Paste"),            QStringLiteral("Delete"),
        QStringLiteral("Select All"),    QStringLiteral("Discard"),          QStringLiteral("Help"),
        QStringLiteral("Retry"),         QStringLiteral("Ignore"),           QStringLiteral("Abort"),
        QStringLiteral("Reset"),         QStringLiteral("Restore Defaults"), QStringLiteral("Don't Save"),
        QStringLiteral("Close without Saving"), QStringLiteral("Show Details"), QStringLiteral("Hide Details"),
        QStringLiteral("Back"),          QStringLiteral("Forward"),          QStringLiteral("Next"),
        QStringLiteral("Finish"),        QStringLiteral("Parent Directory"), QStringLiteral("Create New Folder"),
        QStringLiteral("New Folder"),    QStringLiteral("List View"),        QStringLiteral("Detail View"),
        QStringLiteral("Directory"),     QStringLiteral("Name"),             QStringLiteral("Size"),
        QStringLiteral("Date Modified"), QStringLiteral("Rename"),           QStringLiteral("Show hidden files"),
        QStringLiteral("Print"),         QStringLiteral("Browse"),           QStringLiteral("Choose"),
        QStringLiteral("Select"),        QStringLiteral("Error"),            QStringLiteral("Warning"),
        QStringLiteral("Search"),        QStringLiteral("Find"),             QStringLiteral("Edit"),
        QStringLiteral("File"),          QStringLiteral("View"),             QStringLiteral("Settings"),
        QStringLiteral("Clear"),         QStringLiteral("Add"),              QStringLiteral("Remove"),
        QStringLiteral("New"),           QStringLiteral("Quit"),             QStringLiteral("Exit"),
        QStringLiteral("Loading"),       QStringLiteral("Please wait"),      QStringLiteral("Computer"),
        QStringLiteral("Recent Places"), QStringLiteral("Copy Link Location"), QStringLiteral("Insert Unicode control character"),
        QStringLiteral("Preview"),       QStringLiteral("Print Preview"),    QStringLiteral("Page Setup"),
        QStringLiteral("First"),         QStringLiteral("Last"),             QStringLiteral("Previous"),
        QStringLiteral("Refresh"),       QStringLiteral("Properties"),       QStringLiteral("Printer"),
        QStringLiteral("Password"),      QStringLiteral("Username"),         QStringLiteral("User name"),
        QStringLiteral("Login"),         QStringLiteral("Log in"),           QStringLiteral("Submit"),
        QStringLiteral("Send"),          QStringLiteral("Done"),             QStringLiteral("Details"),
        QStringLiteral("Filter"),        QStringLiteral("Sort"),             QStringLiteral("Today"),
        QStringLiteral("Show"),          QStringLiteral("Hide"),             QStringLiteral("Zoom In"),
        QStringLiteral("Zoom Out"),      QStringLiteral("Title"),            QStringLiteral("Time"),
        QStringLiteral("Color"),         QStringLiteral("Font"),
        QStringLiteral("Custom"),        QStringLiteral("Other"),            QStringLiteral("Value"),
    };
    return texts;
}

// `Save &As...` gives `Save As`, and `A && B` gives `A & B`. A lone `&` is dropped wherever it
// stands.
QString PlainShownText(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\t'))
            break;
        if (text[i] == QLatin1Char('&')) {
            // "&&" shows one "&".
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    out = out.trimmed();
    // Each tail is tried once, in this order, and spaces are trimmed again after it, so `Name :`
    // gives `Name`.
    for (const QString &tail : {QStringLiteral("..."), QStringLiteral("…"), QStringLiteral(":")})
        if (out.endsWith(tail))
            out = out.chopped(tail.size()).trimmed();
    return out;
}

QStringList EnglishTextsOf(QWidget *window)
{
    QStringList found;
    QString title = window->windowTitle();
    // Qt replaces this placeholder by the mark for unsaved changes, or by nothing.
    title.remove(QStringLiteral("[*]"));
    EnglishCheckText(found, window, title);
    EnglishCheckWidget(found, window);
    // Child dialogs and menus are windows and get their own events. isVisibleTo asks whether the
    // child shows when the window does, so the answer does not depend on the window being visible
    // yet or still.
    for (QWidget *child : window->findChildren<QWidget *>())
        if (!child->isWindow() && child->isVisibleTo(window))
            EnglishCheckWidget(found, child);
    return found;
}

// Needs an existing QApplication, which owns the filter. A second call would add a second filter,
// and each text would be reported twice.
void InstallEnglishTextCheck()
{
    qApp->installEventFilter(new EnglishTextFilter(qApp));
}
