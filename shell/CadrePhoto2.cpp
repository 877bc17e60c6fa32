#include "shell/CadrePhoto2.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

TCadrePhoto2::TCadrePhoto2(QWidget *owner)
    : QFrame(owner), imgPhoto(new QLabel(this)), lblCaption(new QLabel(this)), lblCaption2(new QLabel(this)),
      lblStatus(new QLabel(imgPhoto))
{
    setObjectName(QStringLiteral("CadrePhoto2"));
    setFrameShape(QFrame::Box);
    setFixedSize(kLargeur, kHauteur);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(kLargeurImage, kHauteurImage);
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
    lblStatus->setGeometry(0, kHauteurImage - 22, kLargeurImage, 22);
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

void TCadrePhoto2::AssignBitmap(const QImage &image)
{
    m_image = image;
    if (image.isNull()) {
        imgPhoto->clear();
        return;
    }
    imgPhoto->setPixmap(QPixmap::fromImage(
        image.scaled(kLargeurImage, kHauteurImage, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QString TCadrePhoto2::CaptionAffichee() const
{
    return m_texte.size() >= 14 ? m_texte.left(12) + QStringLiteral("...") : m_texte;
}

void TCadrePhoto2::SetCaption(const QString &texte)
{
    m_texte = texte;
    lblCaption->setText(CaptionAffichee());
    setToolTip(texte.size() >= 14 ? texte : QString());
}

void TCadrePhoto2::SetCaption2(const QString &texte)
{
    m_texte2 = texte;
    lblCaption2->setText(texte);
}

void TCadrePhoto2::SetStatus(const QString &texte)
{
    lblStatus->setText(texte);
}

QString TCadrePhoto2::Status() const
{
    return lblStatus->text();
}

void TCadrePhoto2::SetStatusColor(const QColor &couleur)
{
    m_couleurStatut = couleur;
    lblStatus->setStyleSheet(QStringLiteral("color: white; background-color: %1;").arg(couleur.name()));
}

void TCadrePhoto2::SetStatusVisible(bool visible)
{
    m_statutCache = !visible;
    lblStatus->setVisible(visible);
}

void TCadrePhoto2::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    Q_EMIT MouseDown(this, event->button());
    if (event->button() == Qt::LeftButton)
        Q_EMIT Clicked(this);
}
