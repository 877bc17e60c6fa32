/*
 * Three combo boxes that differ in how the user's input is taken up. The lookup combo only sets up
 * Qt's completer. In the checked combo the tick states live in the item model: clicks caught by
 * the event filter and calls from code both go through SetChecked, and the model's dataChanged
 * then repaints the box and sends CheckedChanged. The last one keeps a flag that user choices and
 * typing set.
 */
#include "core/ui/QuioCombos.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

TLUCombo::TLUCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Only an editable combo has a completer, so setEditable must come first.
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    completer()->setCompletionMode(QCompleter::PopupCompletion);
}

TCheckedComboBox::TCheckedComboBox(QWidget *parent) : QComboBox(parent)
{
    // The connection below is to this model; a model set later would change without a repaint or
    // CheckedChanged.
    setModel(new QStandardItemModel(this));
    view()->viewport()->installEventFilter(this);
    // Ticks from the keyboard reach the model through the list's delegate.
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] {
        update();
        Q_EMIT CheckedChanged();
    });
}

void TCheckedComboBox::AddCheckItem(const QString &text, bool checked)
{
    auto *item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // appendRow announces an insertion, not dataChanged, so adding an item repaints the box but
    // sends no CheckedChanged.
    static_cast<QStandardItemModel *>(model())->appendRow(item);
    update();
}

bool TCheckedComboBox::IsChecked(int index) const
{
    // An index outside the list yields an invalid variant, which reads as 0, Qt::Unchecked, and so
    // gives false.
    return itemData(index, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TCheckedComboBox::SetChecked(int index, bool checked)
{
    // Setting the state an item already has stops here, so SetAllChecked signals once for each
    // item that flips.
    if (index < 0 || index >= count() || IsChecked(index) == checked)
        return;
    setItemData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TCheckedComboBox::SetAllChecked(bool checked)
{
    for (int i = 0; i < count(); ++i)
        SetChecked(i, checked);
}

int TCheckedComboBox::CheckedCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += IsChecked(i) ? 1 : 0;
    return n;
}

QStringList TCheckedComboBox::CheckedTexts() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        if (IsChecked(i))
            texts << itemText(i);
    return texts;
}

QString TCheckedComboBox::CheckedText() const
{
    // Without count() > 0 an empty list would pass as all checked, 0 of 0.
    if (!m_allCheckedText.isEmpty() && count() > 0 && CheckedCount() == count())
        return m_allCheckedText;
    return CheckedTexts().join(QStringLiteral(", "));
}

bool TCheckedComboBox::eventFilter(QObject *watched, QEvent *event)
{
    // A click on an item ticks it and is kept from the list, which would
    // close or tick it a second time: the list stays open for the next tick.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QModelIndex index = view()->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (index.isValid()) {
            SetChecked(index.row(), !IsChecked(index.row()));
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TCheckedComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = CheckedText();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

TComboBoxEx::TComboBoxEx(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this] { m_modified = true; });
    WatchLineEdit();
}

void TComboBoxEx::WatchLineEdit()
{
    // Made editable later, the combo gets its line edit then.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        // editTextChanged also fires for text set by code; isModified tells typing apart, and
        // clearing it keeps one edit from counting twice.
        if (lineEdit() && lineEdit()->isModified()) {
            m_modified = true;
            lineEdit()->setModified(false);
        }
    });
}
