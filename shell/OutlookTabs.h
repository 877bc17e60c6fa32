#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

class QStackedWidget;

// A flat tab bar: the active tab white and open towards the page below, the
// others in the inactive colour, a line along the bottom. Bound to a
// notebook it shows the page of the active tab's index.
class TOutlookTabs : public QWidget
{
    Q_OBJECT

public:
    explicit TOutlookTabs(QWidget *parent = nullptr);

    const QStringList &Tabs() const { return m_onglets; }
    // The first tab becomes active (none without tabs).
    void SetTabs(const QStringList &onglets);
    QStackedWidget *Notebook() const { return m_notebook; }
    void SetNotebook(QStackedWidget *notebook);
    int ActiveIndex() const { return m_actif; }
    // Set in code: the page follows, no change event. Outside the tabs: ignored.
    void SetActiveIndex(int index);

    QColor InactiveColor() const { return m_couleurInactive; }
    void SetInactiveColor(const QColor &couleur);
    int MinTabWidth() const { return m_largeurMin; }
    void SetMinTabWidth(int largeur);
    QColor BottomLineColor() const { return m_couleurLigne; }
    void SetBottomLineColor(const QColor &couleur);
    int TextOffset() const { return m_decalage; }
    void SetTextOffset(int decalage);

    QRect TabRect(int index) const;
    // -1 outside the tabs.
    int TabAt(const QPoint &point) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user chose another tab (mouse or arrow keys).
    void OnChange(TOutlookTabs *onglets, int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Choisit(int index);

    QStringList m_onglets;
    QStackedWidget *m_notebook = nullptr;
    int m_actif = -1;
    QColor m_couleurInactive = QColor(0xE4, 0xE8, 0xF0);
    int m_largeurMin = 60;
    QColor m_couleurLigne = QColor(0x80, 0x80, 0x80);
    int m_decalage = 12;
};
