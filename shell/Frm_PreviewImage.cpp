#include "shell/Frm_PreviewImage.h"

#include "core/base/ui/ModalRunner.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

void StretchBitmap(const QImage &source, QImage &destination, bool simple)
{
    if (destination.isNull() || source.isNull())
        return;
    if (!simple) {
        const QImage base = source.depth() == 24 || source.depth() == 32
                                ? source
                                : source.convertToFormat(QImage::Format_ARGB32);
        destination = base.size() == destination.size()
                          ? base
                          : base.scaled(destination.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return;
    }
    QPainter peintre(&destination);
    peintre.drawImage(destination.rect(), source);
}

void TFrmPreviewImage::ShowBitmap(const QImage &image, const QString &titre)
{
    Affiche(QPixmap::fromImage(image), titre);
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
