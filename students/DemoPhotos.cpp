/*
 * Draws simple portraits and stores them as photos for pupils who have none. The storing function
 * first reads the pupils with a photo and the names of all pupils into memory, then draws,
 * compresses and inserts one image per remaining pupil. The pupil's identifier seeds the colours,
 * so the same pupil gets the same picture on each run.
 */
#include "students/DemoPhotos.h"

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

QImage PortraitDemo(const QString &nom, const QString &prenom, int graine)
{
    QImage image(108, 144, QImage::Format_RGB32);
    // The unsigned product wraps modulo 2^32 and scatters neighbouring seeds over distant colours.
    // Seed 1 gives g = 2654435761, and g % 360 = 241 is the background hue. The shifts below take
    // other bits of g, so that the colours vary separately.
    const quint32 g = static_cast<quint32>(graine) * 2654435761u;
    const QColor fond = QColor::fromHsv(static_cast<int>(g % 360), 60, 230);
    const QColor peau = QColor::fromHsv(20 + static_cast<int>((g >> 9) % 15), 70 + static_cast<int>((g >> 13) % 90),
                                        150 + static_cast<int>((g >> 17) % 100));
    const QColor cheveux = QColor::fromHsv(25, 120, 30 + static_cast<int>((g >> 5) % 150));
    const QColor habit = QColor::fromHsv(static_cast<int>((g >> 11) % 360), 160, 170);
    image.fill(fond);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Shoulders, neck, hair behind, face.
    p.setBrush(habit);
    // The shape runs down to y = 164, past the image's 144, so its lower edge is cut off. Later
    // shapes cover earlier ones: the drawing order matters.
    p.drawRoundedRect(QRectF(8, 104, 92, 60), 30, 30);
    p.setBrush(peau);
    p.drawRect(QRectF(45, 84, 18, 24));
    p.setBrush(cheveux);
    p.drawEllipse(QRectF(28, 22, 52, 58));
    p.setBrush(peau);
    // Smaller than the hair ellipse and painted over it, the face leaves a rim of hair at the top
    // and sides.
    p.drawEllipse(QRectF(32, 32, 44, 56));
    p.setBrush(cheveux);
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock: this fills
    // the upper half, the fringe over the forehead.
    p.drawChord(QRectF(30, 22, 48, 30), 0, 180 * 16);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QRectF(43, 54, 5, 5));
    p.drawEllipse(QRectF(60, 54, 5, 5));
    p.setPen(QPen(QColor(150, 60, 60), 1.5));
    p.drawArc(QRectF(46, 64, 16, 10), 200 * 16, 140 * 16);
    const QString initiales = (prenom.left(1) + nom.left(1)).toUpper();
    QFont police = p.font();
    police.setPixelSize(16);
    police.setBold(true);
    p.setFont(police);
    p.setPen(Qt::white);
    p.drawText(QRectF(8, 116, 92, 24), Qt::AlignCenter, initiales);
    // Painting ends before the image is handed back, so no painter is still active on it.
    p.end();
    return image;
}

int AjoutePhotosDemo(const QList<int> &eleveIds)
{
    if (eleveIds.isEmpty())
        return 0;
    QSet<int> dejaPhoto;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM PHOTO_ELEVE"));
        q.Open();
        for (; !q.Eof(); q.Next())
            dejaPhoto.insert(q.Fields(0).AsInteger());
    }
    QHash<int, QPair<QString, QString>> noms;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, NOM, PRENOM FROM ELEVES"));
        q.Open();
        for (; !q.Eof(); q.Next())
            noms.insert(q.Fields(0).AsInteger(), {q.Fields(1).AsString(), q.Fields(2).AsString()});
    }
    TQueryInternal e;
    e.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, FLG_SYNCHRONISE, DATE_MODIF) "
                               "VALUES (:nEleveId, :bPhoto, 1, :dtModif)"));
    int ajoutees = 0;
    const TDateTime maintenant = TDateTime::FromDateTime(QDateTime::currentDateTime());
    for (int id : eleveIds) {
        // An identifier without an ELEVES row is skipped as well: there would be no initials to
        // draw.
        if (dejaPhoto.contains(id) || !noms.contains(id))
            continue;
        const auto nom = noms.value(id);
        QByteArray jpeg;
        QBuffer tampon(&jpeg);
        tampon.open(QIODevice::WriteOnly);
        PortraitDemo(nom.first, nom.second, id).save(&tampon, "JPG", 80);
        e.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(id);
        e.ParamByName(QStringLiteral("bPhoto")).SetAsBytes(jpeg);
        e.ParamByName(QStringLiteral("dtModif")).SetAsDateTime(maintenant);
        e.ExecSQL();
        // An identifier repeated in the list is then skipped the second time, and gets one row
        // only.
        dejaPhoto.insert(id);
        ++ajoutees;
    }
    return ajoutees;
}
