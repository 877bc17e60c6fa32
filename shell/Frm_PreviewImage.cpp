#include "shell/Frm_PreviewImage.h"

#include "core/base/ui/ModalRunner.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

void StretchBitmap(const QImage &source, QImage &destination, bool simple)
{
    if (destination.isNull() || source.isNull())
        return;
    if (!simple) {
        if (source.size() == destination.size()) {
            destination = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32 ||
                                  source.format() == QImage::Format_RGB888
                              ? source
                              : source.convertToFormat(QImage::Format_ARGB32);
            return;
        }
        const QImage base = source.depth() == 24 || source.depth() == 32
                                ? source
                                : source.convertToFormat(QImage::Format_ARGB32);
        destination = base.scaled(destination.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return;
    }
    QPainter peintre(&destination);
    peintre.drawImage(destination.rect(), source);
}

TFrmPreviewImage::TFrmPreviewImage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPreviewImage"));
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    imgApercu = new QLabel(this);
    imgApercu->setObjectName(QStringLiteral("imgApercu"));
    imgApercu->setAlignment(Qt::AlignCenter);
    disposition->addWidget(imgApercu);
}

void TFrmPreviewImage::ShowBitmap(const QImage &image, const QString &titre)
{
    imgApercu->setPixmap(QPixmap::fromImage(image));
    setWindowTitle(titre);
    setFixedSize(image.size());
    if (QScreen *ecran = QGuiApplication::primaryScreen()) {
        QRect zone = rect();
        zone.moveCenter(ecran->availableGeometry().center());
        move(zone.topLeft());
    }
}

bool TFrmPreviewImage::ShowFile(const QString &dossier, const QString &nomFichier)
{
    QImage image;
    if (!image.load(dossier + nomFichier))
        return false;
    ShowBitmap(image, nomFichier);
    return true;
}

int TFrmPreviewImage::ShowModal()
{
    return ::ShowModal(*this);
}
