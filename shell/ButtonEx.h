#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

// The touch button of the kiosks: a coloured panel with a caption and an
// optional picture, large enough for a finger. It never takes the keyboard
// focus, so a card read while a button was touched still reaches the kiosk.
class TButtonEx : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TButtonEx(QWidget *parent = nullptr);
    TButtonEx(const QString &caption, QWidget *parent = nullptr);

    static const QColor kCouleur;     // RGB 10, 90, 195
    static const QColor kCouleurDown; // RGB 114, 171, 248

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);

    // What the button stands for (meal type, group, service...).
    int Tag = 0;

    // A toggle: a touch turns Down over; otherwise Down only while pressed.
    bool AllowUp() const { return isCheckable(); }
    void SetAllowUp(bool allow);
    bool Down() const { return isCheckable() ? isChecked() : isDown(); }
    // Only a toggle keeps what it is given; the others ignore it.
    void SetDown(bool down);

    // The active look shows the picture and a white caption; inactive, the
    // caption is greyed and the picture hidden.
    bool Actif() const { return m_actif; }
    void SetActif(bool actif);

    QColor Couleur() const { return m_couleur; }
    void SetCouleur(const QColor &couleur);
    QColor CouleurDown() const { return m_couleurDown; }
    void SetCouleurDown(const QColor &couleur);
    // The face colour as painted now.
    QColor CouleurAffichee() const;

    bool ShowImage() const { return m_showImage; }
    void SetShowImage(bool show);
    const QPixmap &Picture() const { return m_picture; }
    void SetPicture(const QPixmap &picture);

    QSize sizeHint() const override;

Q_SIGNALS:
    void DoubleClicked(TButtonEx *button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_actif = true;
    bool m_showImage = false;
    QColor m_couleur;
    QColor m_couleurDown;
    QPixmap m_picture;
};
