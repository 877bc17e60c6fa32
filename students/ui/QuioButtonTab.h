#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

// A flat tab-like button: the tabs of one parent sharing a GroupIndex are
// mutually exclusive. The selected tab is white with a coloured bar under
// it and a bold caption; the others take their parent's colour.
class TQuioButtonTab : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QPixmap ImageNormal READ ImageNormal WRITE SetImageNormal)
    Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)

public:
    explicit TQuioButtonTab(QWidget *parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString &caption);
    QPixmap ImageNormal() const { return m_image; }
    void SetImageNormal(const QPixmap &image);
    bool Selected() const { return m_selected; }
    // Selecting deselects the other tabs of the parent in the same group.
    void SetSelected(bool selected);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index) { m_groupIndex = index; }

    QLabel *CaptionLabel() const { return m_label; }
    QFrame *BottomBar() const { return m_barre; }
    QWidget *InnerPanel() const { return m_panneau; }
    QColor Couleur() const;

    static const QColor kCouleurBarre;

Q_SIGNALS:
    // After the selection a click makes.
    void Clicked();
    void MouseEntered();
    void MouseLeft();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Deselectionne();
    void Colore(const QColor &couleur);
    QColor CouleurParent() const;
    void Gras(bool gras);

    QWidget *m_panneau;
    QToolButton *m_bouton;
    QFrame *m_barre;
    QLabel *m_label;
    QPixmap m_image;
    bool m_selected = false;
    int m_groupIndex = 0;
};

// A single-line edit in a thin silver frame; a 2-pixel blue left edge marks
// a field the user may change (the mark alone: Editable decides).
class TQuioEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool ShowEditable READ ShowEditable WRITE SetShowEditable)
    Q_PROPERTY(bool Editable READ Editable WRITE SetEditable)

public:
    explicit TQuioEdit(QWidget *parent = nullptr);

    QString Text() const;
    void SetText(const QString &text);
    bool ShowEditable() const;
    void SetShowEditable(bool show);
    bool Editable() const;
    void SetEditable(bool editable);

    QLineEdit *Edit() const { return m_edit; }
    QFrame *LeftEdge() const { return m_gauche; }

Q_SIGNALS:
    // The inner edit lost the focus.
    void Exited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFrame *m_haut;
    QFrame *m_bas;
    QFrame *m_droite;
    QFrame *m_gauche;
    QLineEdit *m_edit;
};
