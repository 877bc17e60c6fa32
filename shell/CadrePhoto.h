#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>

class QLabel;

// A pupil's photo frame of fixed size: the picture over the name and the
// first name. Walls of pupils (class album, kiosks) lay many of them out.
class TCadrePhoto : public QFrame
{
    Q_OBJECT

public:
    explicit TCadrePhoto(QWidget *owner = nullptr);

    static constexpr int kLargeurImage = 99;
    static constexpr int kHauteurImage = 130;
    static constexpr int kLargeur = kLargeurImage + 8;
    static constexpr int kHauteur = kHauteurImage + 42;

    // A null image clears the frame's picture.
    void AssignBitmap(const QImage &image);
    const QImage &Bitmap() const { return m_image; }
    // Long names (14 characters or more) are cut to 12 + "..." and given in
    // full as the hint.
    void SetCaption(const QString &texte);
    void SetCaption2(const QString &texte);
    QString Caption() const { return m_texte; }
    QString Caption2() const { return m_texte2; }
    // The text shown on the first caption line.
    QString CaptionAffichee() const;

    // A status line over the bottom of the picture (the presence window's
    // mark), hidden until set visible.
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
    void Clicked(TCadrePhoto *cadre);
    // Any button pressed on the frame.
    void MouseDown(TCadrePhoto *cadre, Qt::MouseButton bouton);

protected:
    // The frame's measures, for a frame of another size.
    struct TGabarit
    {
        int LargeurImage;
        int HauteurImage;
        int Largeur;
        int Hauteur;
        int HauteurStatut;
    };
    TCadrePhoto(QWidget *owner, const TGabarit &gabarit);

    void mousePressEvent(QMouseEvent *event) override;

private:
    TGabarit m_gabarit;
    QImage m_image;
    QString m_texte;
    QString m_texte2;
    QColor m_couleurStatut = Qt::black;
    bool m_statutCache = true;
};
