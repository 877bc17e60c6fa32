#pragma once

#include <QComboBox>
#include <QStringList>

// The lookup combo: an editable list whose typed text looks up the items
// (case-insensitive, from the start); a text that is no item adds nothing.
class TLUCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TLUCombo(QWidget *parent = nullptr);
};

// A combo whose items carry check boxes; the box shows the ticked items,
// joined by ", ", and the list stays open while the user ticks.
class TCheckedComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TCheckedComboBox(QWidget *parent = nullptr);

    void AddCheckItem(const QString &text, bool checked = false);
    bool IsChecked(int index) const;
    void SetChecked(int index, bool checked);
    void SetAllChecked(bool checked);
    int CheckedCount() const;
    QStringList CheckedTexts() const;
    // The checked texts joined by ", ", or the text set for all checked.
    QString CheckedText() const;
    void SetAllCheckedText(const QString &text) { m_allCheckedText = text; }

Q_SIGNALS:
    void CheckedChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_allCheckedText;
};

// A combo that remembers whether the user changed it (choice or typed text)
// since the window last reset the flag; programmatic changes do not count.
class TComboBoxEx : public QComboBox
{
    Q_OBJECT
public:
    explicit TComboBoxEx(QWidget *parent = nullptr);

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

private:
    void WatchLineEdit();

    bool m_modified = false;
};
