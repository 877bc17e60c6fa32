#pragma once

#include <QString>
#include <QStringList>

class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// An edit that writes a text column holds no more than the column, as typed:
// the width comes from the declared schema, so a widened column widens its
// edits, and nothing is ever cut when the row is written. A key refused at the
// limit beeps and says the width in a tooltip.

// The characters a text column holds; 0 for a memo column (no limit) or a
// column the schema does not declare.
int LargeurColonne(const QString &table, const QString &colonne);

// Limits the edit to the column and records the pair on the edit (see
// ColonneLiee). A memo column leaves the edit unlimited. `auPlus`, when
// given, is a narrower width of the window's own (the boxes of a printed
// form): the edit holds the smaller of the two.
void LieAColonne(QLineEdit *edit, const QString &table, const QString &colonne, int auPlus = 0);
// An editable combo box: its line edit.
void LieAColonne(QComboBox *combo, const QString &table, const QString &colonne);
// A memo bound to a text column: what goes beyond the width is taken out as
// typed or pasted, with the same beep and tooltip.
void LieAColonne(QPlainTextEdit *memo, const QString &table, const QString &colonne);

// A grid whose cells write text columns: the cell editor of grid column i
// is bound to `colonnes[i]` of `table` (an empty name leaves it free).
void LieColonnesGrille(QAbstractItemView *grille, const QString &table, const QStringList &colonnes);

// The column an edit was bound to ("TABLE.COLONNE"), empty when none; the
// line edit of a bound combo box answers for it.
QString ColonneLiee(const QWidget *edit);
// The width the binding gave the edit: the column's, or the narrower one the
// window asked for; 0 for a memo column, -1 for a column the schema does not
// declare.
int LargeurLiee(const QWidget *edit);
