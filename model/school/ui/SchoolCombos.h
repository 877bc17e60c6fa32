#pragma once

#include <QColor>
#include <QString>

class QComboBox;
class QScrollArea;
class QToolButton;

// Combos of countries, classes and grids, and the rows of toggle buttons that
// windows of several modules share.

// An empty entry, then the country table's 200 names in order.
void FillCountryCombo(QComboBox *combo);
// The class codes not obsolete (OBSOLETE other than "1", NULL included), by code.
void FillClassCombo(QComboBox *combo);
// The class's grid codes by code; the Active variant leaves out the obsolete
// ones (a NULL OBSOLETE is active).
void FillClassGridsCombo(QComboBox *combo, const QString &classeCode);
void FillClassActiveGridsCombo(QComboBox *combo, const QString &classeCode);

// A flat 20 x 20 toggle button at top 4, left 10 + 23 x the controls already
// in the box. The box's buttons form one exclusive group: at most one is
// pressed, and a pressed one is not released by a click on itself. Bold
// caption in `colour`, `hint` as tool tip, `tag` in the "tag" property.
QToolButton *AddToggleButton(QScrollArea *box, const QString &hint, const QString &caption, int tag,
                             bool down, const QColor &colour);
// Inverts the first of the box's toggle buttons with that caption (a pressed
// button stays pressed: the group keeps one); false when none has it.
bool ToggleButtonByCaption(QScrollArea *box, const QString &caption);
