#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>

class QLabel;

// The larger photo frame of the touch tablets: a finger needs a bigger
// target than a mouse, and the status band must stay readable at arm's
// length. Same use as TCadrePhoto.
class TCadrePhoto2 : public QFrame
{
    Q_OBJECT

public:
    explicit TCadrePhoto2(QWidget *owner = nullptr);

    static constexpr int kLargeurImage = 114;
    static constexpr int kHauteurImage = 152;
    static constexpr int kLargeur = 119;
    static constexpr int kHauteur = 199;

    // A null image clears the frame's picture.
    void AssignBitmap(const QImage &image);
    const QImage &Bitmap() const { return m_image; }
    // Long names (14 characters or more) are cut to 12 + "..." and given in
    // full as the hint.
    void SetCaption(const QString &texte);
    void SetCaption2(const QString &texte);
    QString Caption() const { return m_texte; }
    QString Caption2() const { return m_texte2; }
    QString CaptionAffichee() const;

    // The band over the bottom of the picture, hidden until set visible.
    void SetStatus(const QString &texte);
    QString Status() const;
    void SetStatusColor(const QColor &couleur);
    QColor StatusColor() const { return m_couleurStatut; }
    void SetStatusVisible(bool visible);
    bool StatusVisible() const { return !m_statutCache; }

    // What the frame stands for (not owned).
    void *Data = nullptr;

    QLabel *imgPhoto;
    QLabel *lblCaption;
    QLabel *lblCaption2;
    QLabel *lblStatus;

Q_SIGNALS:
    void Clicked(TCadrePhoto2 *cadre);
    // Any button pressed on the frame.
    void MouseDown(TCadrePhoto2 *cadre, Qt::MouseButton bouton);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    QString m_texte;
    QString m_texte2;
    QColor m_couleurStatut = Qt::black;
    bool m_statutCache = true;
};
