/*
 * Shows a pixmap in a label inside a scroll area, with the dialog sized to the picture.
 */
#include "model/school/ui/Frm_ApercuImage.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

TFrmApercuImage::TFrmApercuImage(QWidget *parent)
    : QDialog(parent), sbImage(new QScrollArea(this)), imgApercu(new QLabel)
{
    setObjectName(QStringLiteral("FrmApercuImage"));
    sbImage->setObjectName(QStringLiteral("sbImage"));
    imgApercu->setObjectName(QStringLiteral("imgApercu"));
    sbImage->setWidget(imgApercu);
    sbImage->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sbImage);
}

void TFrmApercuImage::Affiche(const QPixmap &image, const QString &titre)
{
    setWindowTitle(titre);
    imgApercu->setPixmap(image);
    // The scroll area does not resize its widget by default, so the label must take the picture's
    // size itself for scrolling to cover it all.
    imgApercu->resize(image.size());
    resize(image.width() + 24, image.height() + 24);
}
