/*
 * Checks a picture file by its size and its first bytes, decodes it with Qt, and stores or deletes
 * the school's pictures through DataModule1. A refusal comes back as a null image with a French
 * sentence in `erreur`, so storing starts only from a decoded image. Both writing routines check
 * the right first and reload the pictures last, so that memory follows the rows just changed.
 */
#include "core/ImagesEcole.h"

#include "core/Database.h"
#include "core/Droits.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {
QString RefusImage(const QString &fichier, const QString &raison)
{
    return QStringLiteral("Le fichier « %1 » %2 : l'image enregistrée est conservée.")
        .arg(QDir::toNativeSeparators(fichier), raison);
}

// The format the first bytes announce: "png", "jpeg", or empty.
QByteArray FormatAnnonce(const QByteArray &octets)
{
    if (octets.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        return QByteArrayLiteral("png");
    if (octets.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        return QByteArrayLiteral("jpeg");
    return {};
}

// Kept as JPEG, which has no transparency: a PNG's transparent parts print
// white, as on the paper, not black.
QImage SurFondBlanc(const QImage &image)
{
    // An opaque image goes back as it is, sharing its pixels with the argument.
    if (!image.hasAlphaChannel())
        return image;
    QImage blanc(image.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels: the white must be laid before the picture is drawn over
    // it.
    blanc.fill(Qt::white);
    QPainter peintre(&blanc);
    peintre.drawImage(0, 0, image);
    return blanc;
}
} // namespace

QImage LitImageEcole(const QString &fichier, QString &erreur)
{
    erreur.clear();
    const QFileInfo info(fichier);
    // Spares opening a file known to be too large; a missing one falls through to the failure of
    // open().
    if (info.exists() && info.size() > kImageEcoleTailleMax) {
        erreur = RefusImage(fichier, QStringLiteral("dépasse la taille maximale de 1 Mo"));
        return {};
    }
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly)) {
        erreur = RefusImage(fichier, QStringLiteral("n'est pas une image lisible"));
        return {};
    }
    // One byte beyond the limit tells a full file from an oversized one, even if it grew since the
    // check above: 1048576 bytes pass, 1048577 are refused.
    const QByteArray octets = f.read(kImageEcoleTailleMax + 1);
    if (octets.size() > kImageEcoleTailleMax) {
        erreur = RefusImage(fichier, QStringLiteral("dépasse la taille maximale de 1 Mo"));
        return {};
    }
    const QByteArray format = FormatAnnonce(octets);
    if (format.isEmpty()) {
        erreur = RefusImage(fichier, QStringLiteral("n'est pas une image PNG ou JPEG"));
        return {};
    }
    QBuffer tampon;
    tampon.setData(octets);
    QImageReader lecteur(&tampon, format);
    // Only the decoder of the announced format is tried, so content that merely begins like a PNG
    // fails in read() instead of reaching another decoder.
    lecteur.setAutoDetectImageFormat(false);
    // A signature photographed by a phone prints upright.
    lecteur.setAutoTransform(true);
    QImage image = lecteur.read();
    if (image.isNull()) {
        erreur = RefusImage(fichier, QStringLiteral("n'est pas une image lisible"));
        return {};
    }
    return image;
}

bool EnregistreImageEcole(int id, const QString &fichier, QString &erreur)
{
    ExigeDroit(kDroitParametresEcole);
    const QImage image = LitImageEcole(fichier, erreur);
    if (image.isNull())
        return false;
    DataModule1->SaveSchoolImage(id, SurFondBlanc(image));
    DataModule1->LoadSchoolPictures();
    return true;
}

void SupprimeImageEcole(int id)
{
    ExigeDroit(kDroitParametresEcole);
    DataModule1->DeleteSchoolImage(id);
    DataModule1->LoadSchoolPictures();
}
