/*
 * Locks, clears, colours and checks the input controls of a form, and adds key filters, date
 * pickers that can be blank and a few drawing and layout helpers. The form operations share one
 * walk, DirectChildControls, and each decides for itself which nested containers it enters, so
 * they do not reach equally deep. Their state lives in the widgets: the "tag" property exempts or
 * singles out a control, the palette colour marks a required field, and the modified flags tell
 * what was edited. The pause used for blinking is shared by the whole process.
 */
#include "core/ui/InputControls.h"

#include "core/base/Messages.h"
#include "core/ui/QuioCombos.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QThread>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QValidator>

#include <cmath>

namespace {

// QTabWidget keeps its pages in an inner QStackedWidget, so a sheet has the stack as parent and
// the tab widget as grandparent. A widget without a parent gives false, since qobject_cast accepts
// null.
bool IsTabSheet(const QWidget *w)
{
    const QWidget *stack = w->parentWidget();
    return qobject_cast<const QStackedWidget *>(stack) && stack->parentWidget()
        && qobject_cast<const QTabWidget *>(stack->parentWidget());
}

// A panel is a frame of our own, not one of Qt's framed controls.
bool IsPanel(const QWidget *w)
{
    // The excluded classes all derive from QFrame; the first cast alone would take a label or a
    // memo for a panel.
    return qobject_cast<const QFrame *>(w) && !qobject_cast<const QAbstractScrollArea *>(w)
        && !qobject_cast<const QLabel *>(w) && !qobject_cast<const QStackedWidget *>(w)
        && !qobject_cast<const QSplitter *>(w) && !qobject_cast<const QToolBox *>(w)
        && !qobject_cast<const QLCDNumber *>(w);
}

bool IsPageControl(const QWidget *w) { return qobject_cast<const QTabWidget *>(w); }
bool IsGroupBox(const QWidget *w) { return qobject_cast<const QGroupBox *>(w); }
bool IsLineEdit(const QWidget *w) { return qobject_cast<const QLineEdit *>(w); }
bool IsMemo(const QWidget *w) { return qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w); }
bool IsAnyEdit(const QWidget *w) { return IsLineEdit(w) || IsMemo(w); }
bool IsCombo(const QWidget *w) { return qobject_cast<const QComboBox *>(w); }
bool IsSkipped(const QWidget *w) { return ControlTag(w) == kTagLeaveAlone; }

// What the user typed: a mask edit holding only its literals is empty.
QString ControlText(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w)) {
        if (e->inputMask().isEmpty())
            return e->text();
        // An empty edit with the same mask shows what the literals alone look like: for "99/99"
        // that is "/", so a text of "/" counts as nothing typed.
        QLineEdit blank;
        blank.setInputMask(e->inputMask());
        return e->text() == blank.text() ? QString() : e->text();
    }
    if (auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return e->toPlainText();
    if (auto *e = qobject_cast<const QTextEdit *>(w))
        return e->toPlainText();
    // Asked before the plain combo, whose branch would answer with the current text instead of the
    // checked entries.
    if (auto *c = qobject_cast<const TCheckedComboBox *>(w))
        return c->CheckedText();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    // Other kinds look empty, so callers must filter by kind before they take an empty text for a
    // missing entry.
    return QString();
}

void SetEditReadOnly(QWidget *w, bool readOnly)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(readOnly);
    else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        e->setReadOnly(readOnly);
    else if (auto *e = qobject_cast<QTextEdit *>(w))
        e->setReadOnly(readOnly);
}

void EmptyEdit(QWidget *w)
{
    // Through setText, as a program change: the modified flag ends cleared.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(QString());
    else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        e->setPlainText(QString());
    else if (auto *e = qobject_cast<QTextEdit *>(w))
        e->setPlainText(QString());
}

void UnselectCombo(QComboBox *c)
{
    if (auto *checked = qobject_cast<TCheckedComboBox *>(c))
        checked->SetAllChecked(false);
    c->setCurrentIndex(-1);
    if (c->isEditable())
        c->setEditText(QString());
}

QColor ReadOnlyColour(bool readOnly) { return readOnly ? ButtonFaceColour() : QColor(Qt::white); }

// Goes down through tab widgets, sheets and panels, but not into group boxes, and leaves combos
// and check boxes as they are. SetControlsReadOnly is the one that also disables those.
void SetEditLocked(QWidget *container, bool locked)
{
    const QColor colour = ReadOnlyColour(locked);
    for (QWidget *w : DirectChildControls(container)) {
        if (IsSkipped(w))
            continue;
        if (IsAnyEdit(w)) {
            SetControlColour(w, colour);
            SetEditReadOnly(w, locked);
        } else if (auto *grid = qobject_cast<QTableView *>(w)) {
            // Cells in the window colour when open; the frame around them in
            // button face either way.
            QPalette p = grid->palette();
            p.setColor(QPalette::Window, ButtonFaceColour());
            p.setColor(QPalette::Base, locked ? ButtonFaceColour() : SystemWindowColour());
            grid->setPalette(p);
        } else if (IsPageControl(w) || IsTabSheet(w) || IsPanel(w)) {
            // Every panel that is not skipped is entered, but only one with this tag takes the
            // colour itself.
            if (IsPanel(w) && ControlTag(w) == kTagPanelRecolour)
                SetControlColour(w, colour);
            SetEditLocked(w, locked);
        }
    }
}

void Blink(QWidget *w, const QColor &after);

// Returns a reference to the single stored pause, which is how SetBlinkPause replaces it for later
// blinks.
BlinkPause &CurrentBlinkPause()
{
    static BlinkPause pause = [](QWidget *control, int ms) {
        // The sleep blocks the event loop, so without an immediate repaint the red would not be
        // seen.
        control->repaint();
        QThread::msleep(ms);
    };
    return pause;
}

// The caller passes the final colour because the control's own is overwritten with red here. The
// focus then takes the user to the field to fill in.
void Blink(QWidget *w, const QColor &after)
{
    SetControlColour(w, QColor(Qt::red));
    CurrentBlinkPause()(w, 250);
    SetControlColour(w, after);
    w->setFocus(Qt::OtherFocusReason);
}

// Calls ContainerIsModified for panels and group boxes, which calls back here for their children.
// Tab widgets are not entered, and kinds not listed, such as check boxes, count as unchanged.
bool ChildIsModified(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->isModified();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        return e->document()->isModified();
    if (auto *e = qobject_cast<QTextEdit *>(w))
        return e->document()->isModified();
    if (auto *c = qobject_cast<TComboBoxEx *>(w))
        return c->IsModified();
    if (IsPanel(w) || IsGroupBox(w))
        return ContainerIsModified(w);
    return false;
}

// Shows each key press of one character to a filter function and swallows it when the function
// sets the character to null. Any other change the function makes to the character is ignored: the
// control gets the original event.
class KeyFilter : public QObject
{
public:
    KeyFilter(QObject *parent, void (*filter)(QChar &)) : QObject(parent), m_filter(filter) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        QString text = key->text();
        // Gives the filter the same character for Backspace whatever text the event carries;
        // FilterNumericKey lets "\b" through.
        if (key->key() == Qt::Key_Backspace)
            text = QStringLiteral("\b");
        // Arrows, function keys and other keys without text pass unfiltered.
        if (text.size() != 1)
            return false;
        QChar c = text.at(0);
        m_filter(c);
        return c.isNull();
    }

private:
    void (*m_filter)(QChar &);
};

} // namespace

QColor ButtonFaceColour() { return QApplication::palette().color(QPalette::Button); }
QColor SystemWindowColour() { return QApplication::palette().color(QPalette::Base); }

// A control without the property has tag 0, since an invalid QVariant converts to 0.
int ControlTag(const QWidget *control) { return control->property("tag").toInt(); }

QColor ControlColour(const QWidget *control)
{
    // Must read the same palette role that SetControlColour writes, or the required mark would not
    // be recognised and a blink would restore the wrong colour.
    return control->palette().color(IsPanel(control) ? QPalette::Window : QPalette::Base);
}

void SetControlColour(QWidget *control, const QColor &colour)
{
    QPalette p = control->palette();
    if (IsPanel(control)) {
        p.setColor(QPalette::Window, colour);
        // A child widget does not paint its own background by default, so the panel's new colour
        // would not show.
        control->setAutoFillBackground(true);
    } else {
        p.setColor(QPalette::Base, colour);
        // A closed list paints its box in the button colour.
        if (IsCombo(control))
            p.setColor(QPalette::Button, colour);
    }
    control->setPalette(p);
}

// The walk shared by the form operations, one level deep. A tab widget yields its pages and a
// scroll area the children of its content widget. Combos, spin boxes and item views yield nothing:
// their children are Qt's own parts, and the line edit inside a combo would otherwise be treated
// as a field of the form.
QList<QWidget *> DirectChildControls(QWidget *container)
{
    QList<QWidget *> controls;
    if (auto *tabs = qobject_cast<QTabWidget *>(container)) {
        for (int i = 0; i < tabs->count(); ++i)
            controls << tabs->widget(i);
        return controls;
    }
    // Must come before the test for QAbstractScrollArea, from which QScrollArea derives. One
    // without a content widget gives an empty list.
    if (auto *scroll = qobject_cast<QScrollArea *>(container)) {
        container = scroll->widget();
        if (!container)
            return controls;
    } else if (IsCombo(container) || qobject_cast<QAbstractSpinBox *>(container)
               || qobject_cast<QAbstractScrollArea *>(container)) {
        return controls;
    }
    for (QObject *o : container->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // Dialogs owned by the container are children too but not controls on it; names in "qt_"
        // belong to Qt's internal widgets.
        if (w && !w->isWindow() && !w->objectName().startsWith(QLatin1String("qt_")))
            controls << w;
    }
    return controls;
}

// Edits become read-only but stay enabled, so their text can still be selected; the other kinds
// are disabled. Panels without kTagPanelEnable and group boxes are neither changed nor entered.
void SetControlsReadOnly(QWidget *container, bool readOnly)
{
    const QColor colour = ReadOnlyColour(readOnly);
    for (QWidget *w : DirectChildControls(container)) {
        if (IsSkipped(w))
            continue;
        if (IsAnyEdit(w)) {
            SetEditReadOnly(w, readOnly);
            SetControlColour(w, colour);
        } else if (IsCombo(w) || qobject_cast<QDateTimeEdit *>(w)) {
            // A date edit is also a QAbstractSpinBox; caught here first, it gets the colour as
            // well, which the next branch does not give.
            w->setEnabled(!readOnly);
            SetControlColour(w, colour);
        } else if (qobject_cast<QSlider *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)
                   || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QListWidget *>(w)
                   || qobject_cast<QTreeWidget *>(w)) {
            w->setEnabled(!readOnly);
        } else if (IsPanel(w) && ControlTag(w) == kTagPanelEnable) {
            // Disabling the panel disables all it holds, so there is no need to go into it.
            w->setEnabled(!readOnly);
        } else if (IsPageControl(w) || IsTabSheet(w)) {
            SetControlsReadOnly(w, readOnly);
        }
    }
}

// Greys the labels and buttons too, but only those directly on the panel; on nested tab sheets
// they keep their state.
void SetPanelReadOnly(QWidget *panel, bool readOnly)
{
    for (QWidget *w : DirectChildControls(panel))
        if (qobject_cast<QLabel *>(w) || qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w))
            w->setEnabled(!readOnly);
    SetControlsReadOnly(panel, readOnly);
}

void UnlockEditControls(QWidget *container) { SetEditLocked(container, false); }
void LockEditControls(QWidget *container) { SetEditLocked(container, true); }

// One level only, and controls tagged to be left alone are cleared as well, unlike in
// ClearControls.
void ClearEditsAndCombos(QWidget *container)
{
    for (QWidget *w : DirectChildControls(container)) {
        if (IsAnyEdit(w))
            EmptyEdit(w);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            UnselectCombo(c);
    }
}

namespace {
// The two clearings differ only in entering the container's own panels;
// what lies deeper is cleared the first way.
void ClearControlsEnteringPanels(QWidget *container, bool enterPanels)
{
    // The recursive call passes false, so a panel on a tab sheet keeps its contents even when
    // enterPanels is true, while a panel directly in the container is cleared.
    for (QWidget *w : DirectChildControls(container)) {
        if (IsSkipped(w))
            continue;
        if (IsAnyEdit(w))
            EmptyEdit(w);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            UnselectCombo(c);
        else if (auto *box = qobject_cast<QCheckBox *>(w))
            box->setChecked(false);
        else if (IsGroupBox(w) || IsPageControl(w) || IsTabSheet(w) || (enterPanels && IsPanel(w)))
            ClearControlsEnteringPanels(w, false);
    }
}
} // namespace

void ClearControls(QWidget *container)
{
    ClearControlsEnteringPanels(container, false);
}

void ClearContainerControls(QWidget *container)
{
    ClearControlsEnteringPanels(container, true);
}

// A field is required when it has the required colour, so recolouring one changes what is checked.
// Stops at the first empty field, which blinks and gets the focus, and looks only at direct
// children.
bool CheckRequiredControls(QWidget *container)
{
    for (QWidget *w : DirectChildControls(container)) {
        if (IsSkipped(w) || !(IsAnyEdit(w) || IsCombo(w)))
            continue;
        if (ControlColour(w).rgb() == RequiredColour().rgb() && ControlText(w).trimmed().isEmpty()) {
            // Ending on any other colour would remove the mark, and the next check would pass over
            // the field.
            Blink(w, RequiredColour());
            return false;
        }
    }
    return true;
}

bool CheckRequiredControl(QWidget *control)
{
    // Other kinds count as filled, including a combo that is not a TLUCombo.
    if (!(IsAnyEdit(control) || qobject_cast<TLUCombo *>(control)))
        return true;
    if (!ControlText(control).trimmed().isEmpty())
        return true;
    // Back to its own colour, so that a required field stays marked.
    Blink(control, ControlColour(control));
    return false;
}

bool ContainerIsModified(QWidget *container)
{
    for (QWidget *w : DirectChildControls(container))
        if (ChildIsModified(w))
            return true;
    return false;
}

// Covers the same kinds and the same nesting as ChildIsModified. A kind added there must be added
// here too, or its container would go on reporting a change after a reset.
void ResetContainerModified(QWidget *container)
{
    for (QWidget *w : DirectChildControls(container)) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setModified(false);
        else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
            e->document()->setModified(false);
        else if (auto *e = qobject_cast<QTextEdit *>(w))
            e->document()->setModified(false);
        else if (auto *c = qobject_cast<TComboBoxEx *>(w))
            c->SetModified(false);
        else if (IsPanel(w) || IsGroupBox(w))
            ResetContainerModified(w);
    }
}

// Hands back the pause in use so that the caller can restore it later.
BlinkPause SetBlinkPause(BlinkPause pause)
{
    BlinkPause previous = CurrentBlinkPause();
    CurrentBlinkPause() = std::move(pause);
    return previous;
}

void SetCheckBoxSilently(QCheckBox *checkBox, bool checked)
{
    // Slots connected to the box do not run for this change; the blocker restores signals on
    // return.
    const QSignalBlocker quiet(checkBox);
    checkBox->setChecked(checked);
}

void FilterNumericKey(QChar &key)
{
    // isDigit also accepts digits of other scripts, such as U+0663; the limit of 128 leaves 0 to
    // 9. The comma passes, a point does not.
    if (!(key.isDigit() && key.unicode() < 128) && key != u',' && key != u'\b')
        key = QChar();
}

void FilterFileNameKey(QChar &key)
{
    static const QString forbidden = QStringLiteral("\"*/:?\\|");
    if (forbidden.contains(key))
        key = QChar();
}

// The filter is a child of the control and is deleted with it. It sees key presses only; text set
// by the program goes past it, whereas the validator of BlockFileNameChars does see that.
void InstallKeyFilter(QWidget *control, void (*filter)(QChar &))
{
    control->installEventFilter(new KeyFilter(control, filter));
}

namespace {
// The line edit runs every change of its text through its validator,
// setText included, and takes the text as the validator leaves it.
class FileNameCharsValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        const QString clean = WithoutFileNameChars(input);
        // Characters are only ever removed, so equal sizes mean an unchanged text.
        if (clean.size() != input.size()) {
            // The cursor moves back by the number of characters removed before it, counted while
            // the old text is still there. For "a:b?c" with the cursor at 4, "a:b?" cleans to
            // "ab", so it lands at 2 in "abc".
            pos = int(WithoutFileNameChars(input.left(pos)).size());
            input = clean;
        }
        return Acceptable;
    }
};
} // namespace

// Applies FilterFileNameKey to each character, so typing and whole texts follow one list.
QString WithoutFileNameChars(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        QChar key = c;
        FilterFileNameKey(key);
        if (!key.isNull())
            clean.append(c);
    }
    return clean;
}

void BlockFileNameChars(QLineEdit *edit)
{
    edit->setValidator(new FileNameCharsValidator(edit));
    // The validator acts on later changes only, so a text already present is cleaned here. It is
    // set only when it differs, because setText also clears the modified flag.
    if (edit->text() != WithoutFileNameChars(edit->text()))
        edit->setText(WithoutFileNameChars(edit->text()));
}

void SetTimePickerFormat(QDateTimeEdit *picker) { picker->setDisplayFormat(QStringLiteral("H:mm")); }

namespace {

// A picker holding its minimum shows its special text, a blank: the date not
// given. No date of the program lies that far back.
const QDate kSansDate(1900, 1, 1);

void ShowPickerNotGiven(QDateTimeEdit *picker)
{
    // The minimum goes first: setDate would be clamped to a later minimum already in place.
    picker->setMinimumDate(kSansDate);
    picker->setSpecialValueText(QStringLiteral(" "));
    picker->setDate(kSansDate);
}

// One filter, owned by the picker, watches the picker, its line edit and its calendar. Delete
// blanks the date, except in the calendar, where the key keeps its usual effect.
class DateNotGivenFilter : public QObject
{
public:
    DateNotGivenFilter(QDateTimeEdit *picker, std::function<void()> changed)
        : QObject(picker), m_picker(picker), m_changed(std::move(changed))
    {
    }

    void Changed()
    {
        if (m_changed)
            m_changed();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete &&
            watched != m_picker->calendarWidget() && m_picker->isEnabled() && !m_picker->isReadOnly()) {
            {
                // Blocked so that dateChanged does not report the same change too. The block ends
                // before Changed is called, so the callback runs once, with the picker's signals
                // working again.
                const QSignalBlocker bloque(m_picker);
                ShowPickerNotGiven(m_picker);
            }
            Changed();
            return true;
        }
        // The calendar of a date not given opens on today's month.
        if (event->type() == QEvent::Show && watched == m_picker->calendarWidget() &&
            !IsPickerDateGiven(m_picker)) {
            const QDate jour = QDate::currentDate();
            m_picker->calendarWidget()->setCurrentPage(jour.year(), jour.month());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDateTimeEdit *m_picker;
    std::function<void()> m_changed;
};

} // namespace

// Prepares the picker without blanking it; the blank state comes from Delete or from SetPickerDate
// with 0. An empty `changed` is allowed.
void AllowDateNotGiven(QDateTimeEdit *picker, std::function<void()> changed)
{
    // calendarWidget returns null unless the popup is on and the format shows a date, so both
    // settings must precede the filter's installation.
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("d/MM/yyyy"));
    auto *filter = new DateNotGivenFilter(picker, std::move(changed));
    picker->installEventFilter(filter);
    if (auto *edit = picker->findChild<QLineEdit *>())
        edit->installEventFilter(filter);
    if (QCalendarWidget *calendrier = picker->calendarWidget())
        calendrier->installEventFilter(filter);
    QObject::connect(picker, &QDateTimeEdit::dateChanged, filter, [filter] { filter->Changed(); });
}

void SetPickerDate(QDateTimeEdit *picker, double date)
{
    // A date set by the program does not run the callback given to AllowDateNotGiven.
    const QSignalBlocker bloque(picker);
    if (date == 0) {
        ShowPickerNotGiven(picker);
        return;
    }
    // Dates are days counted from 30 December 1899, with the time of day as a fraction that is
    // dropped here: 45292.75 gives 1 January 2024.
    picker->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(date))));
}

// Inverse of SetPickerDate for whole days: 0 for a blank picker, otherwise the day count, so
// 45292.75 comes back as 45292.
double PickerDate(const QDateTimeEdit *picker)
{
    if (!IsPickerDateGiven(picker))
        return 0;
    return static_cast<double>(QDate(1899, 12, 30).daysTo(picker->date()));
}

bool IsPickerDateGiven(const QDateTimeEdit *picker)
{
    // A picker without special text has no blank state, so even its minimum is a given date.
    return picker->specialValueText().isEmpty() || picker->date() != picker->minimumDate();
}

void KeepDatePickersOrdered(QDateTimeEdit *fromPicker, QDateTimeEdit *toPicker)
{
    // isVisibleTo ignores whether the parent itself is on screen, so pickers on a form not yet
    // shown are ordered too. An end picker that is itself hidden keeps its date.
    const bool shown = toPicker->parentWidget() ? toPicker->isVisibleTo(toPicker->parentWidget()) : toPicker->isVisible();
    // Only the end date moves: from the 10th to the 5th becomes the 10th to the 10th.
    if (shown && fromPicker->date() > toPicker->date())
        toPicker->setDate(fromPicker->date());
}

void FreeScrollBoxControls(QScrollArea *scrollBox)
{
    // The list is separate from the parent's own child list, which shrinks with each delete. The
    // content widget itself stays.
    QList<QWidget *> controls = DirectChildControls(scrollBox);
    for (qsizetype i = controls.size() - 1; i >= 0; --i)
        delete controls.at(i);
}

// An index outside the list leaves the label empty instead of showing the former picture.
void LoadImageFromImageList(QLabel *image, const QList<QPixmap> &imageList, int index)
{
    image->clear();
    if (index < 0 || index >= imageList.size())
        return;
    QPixmap picture = imageList.at(index);
    // White becomes transparent in this copy; the pixmap in the list keeps its pixels.
    picture.setMask(picture.createMaskFromColor(Qt::white));
    image->setPixmap(picture);
}

void TextOutRotated(QPainter *canvas, int angle, int x, int y, int, const QString &text)
{
    canvas->save();
    canvas->translate(x, y);
    // Counter-clockwise, from the top-left corner of the text as on screen.
    canvas->rotate(-angle);
    // drawText places the baseline, so the ascent moves the text down until its top lies at the
    // translated origin.
    canvas->drawText(0, canvas->fontMetrics().ascent(), text);
    canvas->restore();
}

void ShowInfo2(const QString &text) { ShowInfo(text); }

// The buttons belong to `owner`, but the returned layout has no parent yet: the caller must add it
// to one. Nothing is connected here either, so the caller wires both buttons through the
// references.
QHBoxLayout *ValiderAnnulerButtons(QWidget *owner, QPushButton *&valider, QPushButton *&annuler)
{
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    valider = new QPushButton(QStringLiteral("Valider"), owner);
    valider->setObjectName(QStringLiteral("btnValider"));
    valider->setDefault(true);
    annuler = new QPushButton(QStringLiteral("Annuler"), owner);
    annuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(valider);
    boutons->addWidget(annuler);
    return boutons;
}
