/*
 * Keeps what is typed in line edits, editable combos, memos and grid cell editors within the size
 * the declared schema gives a text column. Binding a widget records the table and column on it as
 * a dynamic property, then looks up the width and installs the limit. A line edit enforces it
 * through its maximum length, a memo by trimming after a change. The read-back functions start
 * from that property and ask the schema again.
 */
#include "core/ui/LargeurColonne.h"

#include "platform/Schema.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QToolTip>
#include <QtDebug>

namespace {

constexpr const char *kProprieteColonneLiee = "colonneLiee";
constexpr const char *kProprieteAuPlus = "colonneLieeAuPlus";

// The binding of a window to a column its module never declared is a slip of
// the program, not of the user: said on the console, the edit left as it was.
int LargeurOuAvertit(const QString &table, const QString &colonne)
{
    const ColumnDef *c = Schema::FindColumn(table, colonne);
    if (!c)
        qWarning("LieAColonne: la colonne %s.%s n'est pas déclarée.", qPrintable(table), qPrintable(colonne));
    return c && c->type == ColType::Text ? c->size : 0;
}

void EnregistreColonne(QWidget *edit, const QString &table, const QString &colonne)
{
    // Upper case makes the record independent of the caller's spelling. LargeurLiee splits it at
    // the first dot, so the table name must hold none.
    edit->setProperty(kProprieteColonneLiee, QString(table.toUpper() + QLatin1Char('.') + colonne.toUpper()));
}

void SignaleLargeurAtteinte(QWidget *edit, int largeur)
{
    QApplication::beep();
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                       largeur == 1 ? QStringLiteral("Ce champ contient au plus 1 caractère.")
                                    : QStringLiteral("Ce champ contient au plus %1 caractères.").arg(largeur),
                       edit);
}

} // namespace

int LargeurColonne(const QString &table, const QString &colonne)
{
    const ColumnDef *c = Schema::FindColumn(table, colonne);
    return c && c->type == ColType::Text ? c->size : 0;
}

void LieAColonne(QLineEdit *edit, const QString &table, const QString &colonne, int auPlus)
{
    EnregistreColonne(edit, table, colonne);
    int largeur = LargeurOuAvertit(table, colonne);
    // With a column of 40, a request of 25 gives 25 and one of 60 gives 40; where the column sets
    // no limit (0), the 25 stands alone.
    if (auPlus > 0 && (largeur <= 0 || auPlus < largeur))
        largeur = auPlus;
    // The request is kept, not the result, as LargeurLiee takes the minimum again; writing even a
    // 0 wipes the request of an earlier binding.
    edit->setProperty(kProprieteAuPlus, auPlus);
    if (largeur <= 0)
        return;
    edit->setMaxLength(largeur);
    // inputRejected also comes from validators; only the width is ours to say.
    if (!edit->property("colonneLieeSignal").toBool()) {
        // Binding the edit again then adds no second handler and no second beep; the handler reads
        // maxLength() when it runs, so it follows a later width.
        edit->setProperty("colonneLieeSignal", true);
        QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit] {
            if (edit->text().size() >= edit->maxLength())
                SignaleLargeurAtteinte(edit, edit->maxLength());
        });
    }
}

void LieAColonne(QComboBox *combo, const QString &table, const QString &colonne)
{
    EnregistreColonne(combo, table, colonne);
    if (QLineEdit *edit = combo->lineEdit())
        LieAColonne(edit, table, colonne);
    else
        qWarning("LieAColonne: la liste %s n'est pas modifiable.", qPrintable(combo->objectName()));
}

void LieAColonne(QPlainTextEdit *memo, const QString &table, const QString &colonne)
{
    EnregistreColonne(memo, table, colonne);
    const int largeur = LargeurOuAvertit(table, colonne);
    if (largeur <= 0)
        return;
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, largeur] {
        // characterCount() includes the closing paragraph mark, hence the 1 taken off. Width 10, 8
        // characters held, 5 pasted at the end: 14 - 1 - 10 = 3 too many.
        const int surplus = memo->document()->characterCount() - 1 - largeur;
        if (surplus <= 0)
            return;
        // The characters just typed or pasted stand before the cursor; a text
        // set by the program, cursor at its start, loses its end.
        QTextCursor curseur = memo->textCursor();
        const int fin =
            curseur.position() >= surplus ? curseur.position() : memo->document()->characterCount() - 1;
        curseur.setPosition(fin);
        // Selects backwards from there: with the cursor at 13 and 3 too many, positions 10 to 13
        // go.
        curseur.setPosition(fin - surplus, QTextCursor::KeepAnchor);
        // The removal fires textChanged again; that nested call finds no surplus and returns, so
        // the beep below comes once.
        curseur.removeSelectedText();
        memo->setTextCursor(curseur);
        SignaleLargeurAtteinte(memo, largeur);
    });
}

QString ColonneLiee(const QWidget *edit)
{
    QString colonne = edit->property(kProprieteColonneLiee).toString();
    if (colonne.isEmpty())
        if (const auto *combo = qobject_cast<const QComboBox *>(edit->parentWidget()))
            if (combo->lineEdit() == edit)
                colonne = combo->property(kProprieteColonneLiee).toString();
    return colonne;
}

int LargeurLiee(const QWidget *edit)
{
    const QString colonne = ColonneLiee(edit);
    const qsizetype point = colonne.indexOf(QLatin1Char('.'));
    // No dot means no binding was recorded, answered with -1 like an undeclared column.
    if (point < 0)
        return -1;
    const ColumnDef *c = Schema::FindColumn(colonne.left(point), colonne.mid(point + 1));
    if (!c)
        return -1;
    int largeur = c->type == ColType::Text ? c->size : 0;
    const int auPlus = edit->property(kProprieteAuPlus).toInt();
    if (auPlus > 0 && (largeur <= 0 || auPlus < largeur))
        largeur = auPlus;
    return largeur;
}

namespace {
class TDelegueColonnes : public QStyledItemDelegate
{
public:
    TDelegueColonnes(QObject *parent, QString table, QStringList colonnes)
        : QStyledItemDelegate(parent), m_table(std::move(table)), m_colonnes(std::move(colonnes))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editeur = QStyledItemDelegate::createEditor(parent, option, index);
        auto *edit = qobject_cast<QLineEdit *>(editeur);
        // value() gives an empty name past the end of the list, so the grid may have more columns
        // than names.
        const QString colonne = m_colonnes.value(index.column());
        if (edit && !colonne.isEmpty())
            LieAColonne(edit, m_table, colonne);
        return editeur;
    }

private:
    QString m_table;
    QStringList m_colonnes;
};
} // namespace

void LieColonnesGrille(QAbstractItemView *grille, const QString &table, const QStringList &colonnes)
{
    // A view does not own its delegate; the grid as parent is what deletes it.
    grille->setItemDelegate(new TDelegueColonnes(grille, table, colonnes));
}
