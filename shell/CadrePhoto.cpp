/*
 * Lays out a fixed-size frame with a picture above two caption lines, plus a status band drawn
 * over the foot of the picture. The measures come in one structure given to the protected
 * constructor, so a derived frame changes size without repeating the layout. Every label lets the
 * mouse through, which leaves mousePressEvent as the single place where presses become signals.
 */
#include "shell/CadrePhoto.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

TCadrePhoto::TCadrePhoto(QWidget *owner)
    : TCadrePhoto(owner, TGabarit{kLargeurImage, kHauteurImage, kLargeur, kHauteur, 18})
{
}

// The status label takes imgPhoto as its parent, so imgPhoto must stay declared before lblStatus
// in the class: members are built in declaration order.
TCadrePhoto::TCadrePhoto(QWidget *owner, const TGabarit &gabarit)
    : QFrame(owner), imgPhoto(new QLabel(this)), lblCaption(new QLabel(this)), lblCaption2(new QLabel(this)),
      lblStatus(new QLabel(imgPhoto)), m_gabarit(gabarit)
{
    setObjectName(QStringLiteral("CadrePhoto"));
    setFrameShape(QFrame::Box);
    setFixedSize(m_gabarit.Largeur, m_gabarit.Hauteur);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(m_gabarit.LargeurImage, m_gabarit.HauteurImage);
    imgPhoto->setAlignment(Qt::AlignCenter);
    imgPhoto->setStyleSheet(QStringLiteral("background-color: white;"));
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption2->setObjectName(QStringLiteral("lblCaption2"));
    QFont gras = lblCaption->font();
    gras.setBold(true);
    lblCaption->setFont(gras);
    for (QLabel *l : {lblCaption, lblCaption2}) {
        l->setAlignment(Qt::AlignHCenter);
        // Clicks anywhere on the frame are the frame's.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    imgPhoto->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);
    // Placed by hand, in the picture's own coordinates, since the layout does not manage this
    // label: with a height of 130 and a band of 18 it starts at 112.
    lblStatus->setGeometry(0, m_gabarit.HauteurImage - m_gabarit.HauteurStatut, m_gabarit.LargeurImage,
                           m_gabarit.HauteurStatut);
    lblStatus->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblStatus->setFont(gras);
    lblStatus->hide();
    SetStatusColor(m_couleurStatut);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(3, 3, 3, 3);
    colonne->setSpacing(1);
    colonne->addWidget(imgPhoto, 0, Qt::AlignHCenter);
    colonne->addWidget(lblCaption);
    colonne->addWidget(lblCaption2);
}

void TCadrePhoto::AssignBitmap(const QImage &image)
{
    m_image = image;
    if (image.isNull()) {
        imgPhoto->clear();
        return;
    }
    // The proportions are kept: a 400 x 400 image becomes 99 x 99 and the white background fills
    // the other 31 rows.
    imgPhoto->setPixmap(QPixmap::fromImage(
        image.scaled(m_gabarit.LargeurImage, m_gabarit.HauteurImage, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QString TCadrePhoto::CaptionAffichee() const
{
    // 13 characters are shown whole; from 14 on, the result is always 15 long, dots included.
    return m_texte.size() >= 14 ? m_texte.left(12) + QStringLiteral("...") : m_texte;
}

void TCadrePhoto::SetCaption(const QString &texte)
{
    m_texte = texte;
    lblCaption->setText(CaptionAffichee());
    // This limit must match the one in CaptionAffichee, or a cut name would have no hint. A short
    // name clears the hint left by a previous one.
    setToolTip(texte.size() >= 14 ? texte : QString());
}

void TCadrePhoto::SetCaption2(const QString &texte)
{
    m_texte2 = texte;
    lblCaption2->setText(texte);
}

void TCadrePhoto::SetStatus(const QString &texte)
{
    lblStatus->setText(texte);
}

QString TCadrePhoto::Status() const
{
    return lblStatus->text();
}

void TCadrePhoto::SetStatusColor(const QColor &couleur)
{
    m_couleurStatut = couleur;
    lblStatus->setStyleSheet(QStringLiteral("color: white; background-color: %1;").arg(couleur.name()));
}

void TCadrePhoto::SetStatusVisible(bool visible)
{
    // Kept apart from the label's isVisible, which stays false as long as the frame itself is not
    // on screen.
    m_statutCache = !visible;
    lblStatus->setVisible(visible);
}

void TCadrePhoto::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    // Sent on the press, not the release, and before Clicked for the left button; a slot must not
    // delete the frame directly, as it is still used below.
    Q_EMIT MouseDown(this, event->button());
    if (event->button() == Qt::LeftButton)
        Q_EMIT Clicked(this);
}
