#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPainter;
class QScrollArea;
class QWidget;

// Markers set by the window designer (the dynamic property "tag").
constexpr int kTagLeaveAlone = 9999;  // skipped by the container routines
constexpr int kTagPanelEnable = 999;  // panel disabled as a whole when read-only
constexpr int kTagPanelRecolour = 9998; // panel recoloured by Lock/UnlockEditControls

// The light yellow of a required edit or combo box ($CFFFFF).
inline QColor RequiredColour() { return QColor(0xFF, 0xFF, 0xCF); }
QColor ButtonFaceColour();
QColor SystemWindowColour();

int ControlTag(const QWidget *control);
// The background a routine paints: Base of edits, combos and pickers,
// Window of panels.
QColor ControlColour(const QWidget *control);
void SetControlColour(QWidget *control, const QColor &colour);

// The controls the window placed in `container`, in their order: the pages of
// a tab widget, the children of a scroll area's widget, never Qt's own
// inner widgets (viewports, tab bars, line edits of combos ...).
QList<QWidget *> DirectChildControls(QWidget *container);

// Read-only state.
void SetControlsReadOnly(QWidget *container, bool readOnly);
void SetPanelReadOnly(QWidget *panel, bool readOnly);
void UnlockEditControls(QWidget *container);
void LockEditControls(QWidget *container);

// Clearing.
void ClearEditsAndCombos(QWidget *container);
void ClearControls(QWidget *container);
void ClearContainerControls(QWidget *container);

// Required fields and changes.
bool CheckRequiredControls(QWidget *container);
bool CheckRequiredControl(QWidget *control);
bool ContainerIsModified(QWidget *container);
void ResetContainerModified(QWidget *container);

// The pause of the red blink (repaint, then 250 ms by default); tests replace
// it to look at the colours. Returns the previous one.
using BlinkPause = std::function<void(QWidget *control, int milliseconds)>;
BlinkPause SetBlinkPause(BlinkPause pause);

// Small conveniences.
void SetCheckBoxSilently(QCheckBox *checkBox, bool checked);
void FilterNumericKey(QChar &key);
void FilterFileNameKey(QChar &key);
// Applies a key filter to the typed characters of `control` (a character
// filtered to the null character is dropped).
void InstallKeyFilter(QWidget *control, void (*filter)(QChar &));
// The text without the characters a file name cannot hold (" * / : ? \ |).
QString WithoutFileNameChars(const QString &text);
// Keeps those characters out of the edit however they come: typed (the
// text stays as it was), pasted, dropped or set by the program (cleaned).
void BlockFileNameChars(QLineEdit *edit);
void SetTimePickerFormat(QDateTimeEdit *picker);
// A date picker that may hold no date ("not given"): it then shows a blank
// (its minimum date, 1 January 1900, with a blank special text), the Delete
// key makes it so, and any date the user gives shows again ("d/MM/yyyy").
// `changed` runs after either change by the user, never after SetPickerDate.
void AllowDateNotGiven(QDateTimeEdit *picker, std::function<void()> changed);
// A zero date shows the picker as not given.
void SetPickerDate(QDateTimeEdit *picker, double date);
// The picker's date in days since 1899-12-30; 0 when not given.
double PickerDate(const QDateTimeEdit *picker);
bool IsPickerDateGiven(const QDateTimeEdit *picker);
void KeepDatePickersOrdered(QDateTimeEdit *fromPicker, QDateTimeEdit *toPicker);
void FreeScrollBoxControls(QScrollArea *scrollBox);
void LoadImageFromImageList(QLabel *image, const QList<QPixmap> &imageList, int index);
void TextOutRotated(QPainter *canvas, int angle, int x, int y, int ignored, const QString &text);
void ShowInfo2(const QString &text);
// The dialogs' closing row: "Valider" (the default button) then "Annuler",
// right-aligned, named btnValider and btnAnnuler for the tests.
QHBoxLayout *ValiderAnnulerButtons(QWidget *owner, QPushButton *&valider, QPushButton *&annuler);

template <class T> void FreeAndClear(T *&object)
{
    T *held = object;
    object = nullptr;
    delete held;
}
