/*
 * Draws in code the icons that windows look up by position in a list. Each helper that returns an
 * icon goes through ImgDessinee, which hands a painter on a transparent pixmap to a drawing
 * function; ImgBadge puts a disc under a sign, ImgTuile a coloured tile under a text. The public
 * functions fill a static list on their first call and return a reference to that same list
 * afterwards. The order of insertion gives a picture its index, so a new one goes at the end, and
 * for img16 and imgQuio16 the count in the header rises with it.
 */
#include "model/school/ui/ImagesPartagees.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <functional>

namespace {

using DessinImage = std::function<void(QPainter &)>;

QIcon ImgDessinee(int largeur, int hauteur, const DessinImage &dessin)
{
    QPixmap image(largeur, hauteur);
    // A new pixmap holds undefined pixels, so without this the area around the shape would not be
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    dessin(p);
    // The painter has to release the pixmap before the icon takes its copy.
    p.end();
    return QIcon(image);
}

QIcon ImgPastille(const QColor &couleur)
{
    return ImgDessinee(16, 16, [couleur](QPainter &p) {
        p.setPen(couleur.darker(150));
        p.setBrush(couleur);
        // Half-pixel coordinates put the 1-pixel outline on whole pixels: a circle from 2.5 to
        // 13.5 inks pixels 2 to 13 of the 16.
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    });
}

// The three points are fractions of `r`, so the tick scales with its square. For a 12 x 12 square
// at (2, 2) it runs from (3.8, 8.6) down to (7.04, 11.6) and up to (12.56, 4.4).
void ImgTraceCoche(QPainter &p, const QRectF &r, const QColor &couleur, qreal epaisseur)
{
    QPen pen(couleur, epaisseur, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPolygonF trait({QPointF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.55),
                           QPointF(r.left() + r.width() * 0.42, r.top() + r.height() * 0.8),
                           QPointF(r.left() + r.width() * 0.88, r.top() + r.height() * 0.2)});
    p.drawPolyline(trait);
}

// The round caps reach half of `epaisseur` past the corners of `r`, so the caller leaves that
// margin around the square.
void ImgTraceCroix(QPainter &p, const QRectF &r, const QColor &couleur, qreal epaisseur)
{
    p.setPen(QPen(couleur, epaisseur, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

QIcon ImgBoite(bool cochee)
{
    return ImgDessinee(16, 16, [cochee](QPainter &p) {
        p.setPen(QPen(QColor(0x50, 0x50, 0x60), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1.5, 1.5);
        // The tick comes after the box, whose white filling would otherwise cover it.
        if (cochee)
            ImgTraceCoche(p, QRectF(3.5, 3.5, 9, 9), QColor(0x1E, 0x8C, 0x3A), 2);
    });
}

// A round badge: filled disc and a white sign drawn by `signe` inside it.
QIcon ImgBadge(const QColor &fond, const std::function<void(QPainter &, const QRectF &)> &signe)
{
    // The sign gets a 7 x 7 square centred on (8, 8), whose corners stay inside the disc. The
    // painter still carries the disc's pen and brush at that moment, so each sign sets the pen it
    // needs.
    return ImgDessinee(16, 16, [fond, signe](QPainter &p) {
        p.setPen(fond.darker(140));
        p.setBrush(fond);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        signe(p, QRectF(4.5, 4.5, 7, 7));
    });
}

QIcon ImgCercleVide()
{
    return ImgDessinee(16, 16, [](QPainter &p) {
        p.setPen(QPen(QColor(0xA0, 0xA0, 0xA8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 10, 10));
    });
}

QIcon ImgHorloge(const QColor &fond)
{
    return ImgBadge(fond, [](QPainter &p, const QRectF &r) {
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        // The hands start at (8, 8) and end at (8, 4.5) and (11.5, 8), which reads as three
        // o'clock.
        const QPointF centre = r.center();
        p.drawLine(centre, QPointF(centre.x(), r.top()));
        p.drawLine(centre, QPointF(r.right(), centre.y()));
    });
}

QIcon ImgTriangle(const QColor &fond)
{
    return ImgDessinee(16, 16, [fond](QPainter &p) {
        p.setPen(fond.darker(150));
        p.setBrush(fond);
        p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(14.5, 14), QPointF(1.5, 14)}));
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 6), QPointF(8, 9.5));
        // The round cap of the 1.8-pixel pen turns this single point into the dot of the
        // exclamation mark.
        p.drawPoint(QPointF(8, 12));
    });
}

QIcon ImgEnveloppe()
{
    return ImgDessinee(16, 16, [](QPainter &p) {
        const QRectF r(1.5, 3.5, 13, 9);
        p.setPen(QColor(0x6A, 0x5A, 0x30));
        p.setBrush(QColor(0xF4, 0xE6, 0xB8));
        p.drawRect(r);
        // The flap is drawn over the filled rectangle and folds down to (8, 8.5), near its middle.
        p.drawPolyline(QPolygonF({r.topLeft(), QPointF(r.center().x(), r.top() + 5), r.topRight()}));
    });
}

QIcon ImgCadenas(bool ferme)
{
    return ImgDessinee(16, 16, [ferme](QPainter &p) {
        p.setPen(QPen(QColor(0x60, 0x60, 0x68), 1.6));
        p.setBrush(Qt::NoBrush);
        QPainterPath anse;
        anse.moveTo(5, 8);
        anse.lineTo(5, 5);
        // Starts at the left, at 180 degrees, and sweeps clockwise over the top to (11, 5); a
        // positive sweep would pass underneath.
        anse.arcTo(QRectF(5, 2, 6, 6), 180, -180);
        // Closed, the right leg goes down to 8, behind the body that begins at 7.5; open, it stops
        // at 6 and leaves the shackle loose.
        anse.lineTo(11, ferme ? 8 : 6);
        p.drawPath(anse);
        p.setPen(QColor(0x8A, 0x6A, 0x10));
        p.setBrush(QColor(0xE8, 0xB8, 0x30));
        // Drawn last so that the body hides the ends of the legs.
        p.drawRoundedRect(QRectF(3.5, 7.5, 9, 7), 1, 1);
    });
}

QIcon ImgFleches()
{
    return ImgDessinee(16, 16, [](QPainter &p) {
        const QColor bleu(0x2A, 0x6C, 0xC8);
        p.setPen(QPen(bleu, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF r(3, 3, 10, 10);
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. The arcs
        // cover 30 to 180 and 210 to 360 degrees, leaving a gap of 30 degrees after each.
        p.drawArc(r, 30 * 16, 150 * 16);
        p.drawArc(r, 210 * 16, 150 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(bleu);
        // The heads sit where the arcs end: the left one points down at 180 degrees, the right one
        // up at 360, so both turn anticlockwise.
        p.drawPolygon(QPolygonF({QPointF(1, 7), QPointF(5.5, 7), QPointF(3.2, 10.5)}));
        p.drawPolygon(QPolygonF({QPointF(15, 9), QPointF(10.5, 9), QPointF(12.8, 5.5)}));
    });
}

QIcon ImgSigne(const QColor &fond, const QString &signe)
{
    // Ignores the badge's inner square and centres the text on the whole disc, because a 10-pixel
    // letter needs more than 7 pixels of height.
    return ImgBadge(fond, [signe](QPainter &p, const QRectF &) {
        QFont f = p.font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, signe);
    });
}

// A code written on a rounded tile of its colour.
QIcon ImgTuile(int largeur, int hauteur, const QColor &fond, const QString &code)
{
    return ImgDessinee(largeur, hauteur, [=](QPainter &p) {
        p.setPen(fond.darker(160));
        p.setBrush(fond);
        p.drawRoundedRect(QRectF(1.5, 1.5, largeur - 3, hauteur - 3), 3, 3);
        QFont f = p.font();
        // Of the sizes used here, the 66 x 17 tiles get 10-pixel text and the 19-pixel-high ones
        // 9-pixel text.
        f.setPixelSize(hauteur <= 17 ? 10 : 9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x20, 0x20, 0x20));
        p.drawText(QRectF(0, 0, largeur, hauteur), Qt::AlignCenter, code);
    });
}

// Level n of five as rising bars, the lit ones in the level's colour.
QIcon ImgNiveau(int niveau)
{
    static const QColor couleurs[] = {QColor(0xB0, 0xB0, 0xB0), QColor(0xE0, 0x40, 0x40), QColor(0xF0, 0x9A, 0x30),
                                      QColor(0x9C, 0xC8, 0x3C), QColor(0x2E, 0xA0, 0x48)};
    // `niveau` must be 1 to 5: it indexes the table without a check. Level 3 takes the third
    // colour, orange, and lights bars 0 to 2.
    const QColor allume = couleurs[niveau - 1];
    return ImgDessinee(21, 19, [niveau, allume](QPainter &p) {
        for (int b = 0; b < 5; ++b) {
            const qreal h = 3 + b * 3;
            const QRectF barre(1.5 + b * 4, 17.5 - h, 3, h);
            p.setPen(Qt::NoPen);
            p.setBrush(b < niveau ? allume : QColor(0xE2, 0xE2, 0xE6));
            p.drawRect(barre);
        }
    });
}

} // namespace

const QList<QIcon> &img16()
{
    using namespace ImagesPartagees;
    // The lambda runs once, when the static is initialised; later calls skip the drawing.
    static const QList<QIcon> images = [] {
        QList<QIcon> l;
        // The first four are the tree grids' state colours.
        for (const QColor &c : {QColor(0x40, 0x80, 0x40), QColor(0x30, 0x60, 0xC0), QColor(0xE0, 0x90, 0x20),
                                QColor(0x90, 0x50, 0xC0)})
            l << ImgPastille(c);
        l << ImgPastille(QColor(0x20, 0xA0, 0xA0)); // 4
        l << ImgBadge(QColor(0x2E, 0xA0, 0x48), [](QPainter &p, const QRectF &r) {
            ImgTraceCoche(p, r, Qt::white, 1.8);
        }); // 5 done
        l << ImgPastille(QColor(0x80, 0x80, 0x80)); // 6
        l << ImgPastille(QColor(0xC0, 0x30, 0x30)); // 7
        l << ImgBadge(QColor(0xD0, 0x34, 0x34), [](QPainter &p, const QRectF &r) {
            // Shrunk to 6 x 6 so that the thick round ends stay well within the disc.
            ImgTraceCroix(p, r.adjusted(0.5, 0.5, -0.5, -0.5), Qt::white, 1.8);
        }); // 8 refused
        l << ImgTriangle(QColor(0xE0, 0x50, 0x20)); // 9 aggravation
        l << ImgPastille(QColor(0xE0, 0xD0, 0x30)); // 10
        l << ImgEnveloppe(); // 11 letter sent
        l << ImgPastille(QColor(0x40, 0xC0, 0x60)); // 12
        l << ImgPastille(QColor(0x30, 0x80, 0xE0)); // 13
        l << ImgSigne(QColor(0xC8, 0x3C, 0x3C), QStringLiteral("A")); // 14 adjourned, carried out
        l << ImgCercleVide(); // 15 neither
        l << ImgPastille(QColor(0x60, 0x40, 0x20)); // 16
        l << ImgBoite(false); // 17
        l << ImgBoite(true); // 18
        l << ImgPastille(QColor(0x20, 0x60, 0x60)); // 19
        l << ImgPastille(QColor(0xA0, 0x20, 0x80)); // 20
        l << ImgPastille(QColor(0x50, 0x50, 0xA0)); // 21
        l << ImgHorloge(QColor(0x30, 0x70, 0xD0)); // 22 deferred
        // Checks the count only, and only in builds with assertions on; two pictures swapped by
        // mistake would pass.
        Q_ASSERT(l.size() == kNbImg16);
        return l;
    }();
    return images;
}

// Indexes 0 to 4 match img16, but the others do not: 5 is a bare tick here and a green badge
// there. A constant must therefore be used with the list it is grouped under in the header.
const QList<QIcon> &imgQuio16()
{
    using namespace ImagesPartagees;
    static const QList<QIcon> images = [] {
        QList<QIcon> l;
        for (const QColor &c : {QColor(0x40, 0x80, 0x40), QColor(0x30, 0x60, 0xC0), QColor(0xE0, 0x90, 0x20),
                                QColor(0x90, 0x50, 0xC0), QColor(0x20, 0xA0, 0xA0)})
            l << ImgPastille(c); // 0 to 4
        l << ImgDessinee(16, 16, [](QPainter &p) {
            ImgTraceCoche(p, QRectF(2, 2, 12, 12), QColor(0x1E, 0x8C, 0x3A), 2.4);
        }); // 5 tick
        l << ImgDessinee(16, 16, [](QPainter &p) {
            ImgTraceCroix(p, QRectF(4.5, 4.5, 7, 7), QColor(0xB4, 0xB4, 0xBC), 1.6);
        }); // 6 cross, faint: "not" rather than an error
        l << ImgSigne(QColor(0xE0, 0x90, 0x20), QStringLiteral("?")); // 7 not found
        // A white bar across the middle of a red disc, like a no-entry sign.
        l << ImgBadge(QColor(0xD0, 0x34, 0x34), [](QPainter &p, const QRectF &r) {
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        }); // 8 kept local or refused
        for (const QColor &c : {QColor(0x80, 0x80, 0x80), QColor(0xC0, 0x30, 0x30), QColor(0xE0, 0xD0, 0x30),
                                QColor(0x40, 0xC0, 0x60)})
            l << ImgPastille(c); // 9 to 12
        l << ImgFleches(); // 13 synchronising
        l << ImgSigne(QColor(0xC8, 0x3C, 0x3C), QStringLiteral("!")); // 14 error
        l << ImgCadenas(true); // 15 padlock
        Q_ASSERT(l.size() == kNbImgQuio16);
        return l;
    }();
    return images;
}

const QList<QIcon> &imageEval1()
{
    static const QList<QIcon> images = [] {
        // The empty icon takes index 0, so that code n finds its picture at index n without
        // subtracting one.
        QList<QIcon> l{QIcon()};
        // The row order is the code order: "A" lands at 1, "NA" at 5 and "/" at 7.
        const struct
        {
            const char *code;
            QColor couleur;
        } codes[] = {{"A", QColor(110, 255, 96)},  {"EC+", QColor(190, 240, 110)}, {"EC", QColor(255, 200, 90)},
                     {"EC-", QColor(255, 139, 81)}, {"NA", QColor(255, 66, 66)},    {"CM", QColor(150, 190, 255)},
                     {"/", QColor(210, 210, 210)}};
        for (const auto &c : codes)
            l << ImgTuile(19, 19, c.couleur, QString::fromLatin1(c.code));
        return l;
    }();
    return images;
}

const QList<QIcon> &imageEval2()
{
    // "NA" is index 3 here but 5 in imageEval1, so a code of one list cannot index the other.
    static const QList<QIcon> images = {QIcon(), ImgTuile(21, 19, QColor(110, 255, 96), QStringLiteral("A")),
                                        ImgTuile(21, 19, QColor(255, 139, 81), QStringLiteral("CA")),
                                        ImgTuile(21, 19, QColor(255, 66, 66), QStringLiteral("NA"))};
    return images;
}

const QList<QIcon> &imageEval3()
{
    // Same order and colours as imageEval2; a change to one has to be made in both for a status to
    // look alike in the two layouts.
    static const QList<QIcon> images = {QIcon(), ImgTuile(66, 17, QColor(110, 255, 96), QStringLiteral("A")),
                                        ImgTuile(66, 17, QColor(255, 139, 81), QStringLiteral("CA")),
                                        ImgTuile(66, 17, QColor(255, 66, 66), QStringLiteral("NA"))};
    return images;
}

const QList<QIcon> &imageEval5()
{
    static const QList<QIcon> images = [] {
        QList<QIcon> l{QIcon()};
        // Starts at 1, the lowest level ImgNiveau accepts, which also lines level n up with index
        // n.
        for (int n = 1; n <= 5; ++n)
            l << ImgNiveau(n);
        return l;
    }();
    return images;
}
