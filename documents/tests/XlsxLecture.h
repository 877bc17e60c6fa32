/*
 * Unpacks an .xlsx file by hand and reduces its first sheet to values a test can compare. Membres
 * reads the whole archive into memory, and LitPremiereFeuille then goes through three of its
 * members: the shared strings, the styles, and the sheet whose cells point into both by number.
 * Unreadable input is reported through the result: Membres gives an empty map, and the sheet then
 * comes back with lue false.
 */
#pragma once

// Reads back what the spreadsheet export wrote: the zip's members (stored or
// deflated, found through the central directory) and the first sheet's cells.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <zlib.h>

namespace xlsxlecture {

// Goes through quint8 first, since a char above 0x7F may be negative and would fill the upper
// bits. The bytes 50 4B 01 02 give 0x02014b50. Needs four readable bytes from at on.
inline quint32 Le32(const QByteArray &b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}
inline quint16 Le16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// The archive's members by name; empty when it is no zip we can read.
inline QMap<QString, QByteArray> Membres(const QString &chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray zip = f.readAll();
    const qsizetype fin = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (fin < 0 || fin + 22 > zip.size())
        return {};
    QMap<QString, QByteArray> membres;
    qsizetype at = Le32(zip, fin + 16);
    for (int n = Le16(zip, fin + 10); n > 0; --n) {
        if (at + 46 > zip.size() || Le32(zip, at) != 0x02014b50)
            return {};
        const quint16 methode = Le16(zip, at + 10);
        // Sizes come from the central directory, as a local header may hold zeros when the writer
        // knew them only after the data.
        const quint32 taille = Le32(zip, at + 20), brute = Le32(zip, at + 24);
        const quint16 nom = Le16(zip, at + 28), extra = Le16(zip, at + 30), commentaire = Le16(zip, at + 32);
        const quint32 local = Le32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nom));
        at += 46 + nom + extra + commentaire;
        // The local header's own name and extra lengths are used here, since its extra field can
        // differ from the one in the directory.
        const qsizetype donnees = local + 30 + Le16(zip, local + 26) + Le16(zip, local + 28);
        const QByteArray compresse = zip.mid(donnees, taille);
        if (methode == 0) {
            membres[name] = compresse;
            continue;
        }
        if (methode != 8)
            return {};
        QByteArray sortie(qsizetype(brute), '\0');
        z_stream z{};
        // Negative window bits select raw deflate, as zip members carry no zlib header.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return {};
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compresse.constData()));
        z.avail_in = uInt(compresse.size());
        z.next_out = reinterpret_cast<Bytef *>(sortie.data());
        z.avail_out = uInt(sortie.size());
        // The output buffer already has the full size, so one call must reach the end of the
        // stream. Otherwise the complete result is dropped, not just this member.
        const int r = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (r != Z_STREAM_END)
            return {};
        membres[name] = sortie;
    }
    return membres;
}

// One cell of the first sheet: its text and its style number.
struct Cellule
{
    QString texte;
    // Stays -1 in a default Cellule; a cell read without a style attribute gets 0.
    int style = -1;
};

struct Feuille
{
    QMap<QString, Cellule> cellules; // by reference ("A1")
    QList<int> formatsStyles;        // numFmtId of each cell style, in order
    QString colonnesStyle;           // the <cols> element's style numbers, joined
    bool lue = false;
};

inline Feuille LitPremiereFeuille(const QString &chemin)
{
    Feuille feuille;
    const QMap<QString, QByteArray> membres = Membres(chemin);
    if (!membres.contains(QStringLiteral("xl/worksheets/sheet1.xml")))
        return feuille;
    // The position in this list serves as the shared string number, which holds as long as each
    // entry has a single t element.
    QStringList partages;
    {
        QXmlStreamReader x(membres.value(QStringLiteral("xl/sharedStrings.xml")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("t"))
                partages << x.readElementText();
    }
    {
        QXmlStreamReader x(membres.value(QStringLiteral("xl/styles.xml")));
        // Other lists in the styles part hold xf elements too; a cell's style number counts only
        // those within cellXfs.
        bool xfs = false;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("cellXfs"))
                xfs = true;
            else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs"))
                xfs = false;
            else if (t == QXmlStreamReader::StartElement && xfs && x.name() == QLatin1String("xf"))
                feuille.formatsStyles << x.attributes().value(QLatin1String("numFmtId")).toInt();
        }
    }
    QXmlStreamReader x(membres.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    // Set by c and used by the v or t inside it, so a cell with neither is not entered in
    // cellules.
    QString ref, type;
    int style = -1;
    QStringList colonnes;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("col")) {
            colonnes << x.attributes().value(QLatin1String("style")).toString();
        } else if (x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
            style = x.attributes().hasAttribute(QLatin1String("s")) ? x.attributes().value(QLatin1String("s")).toInt()
                                                                    : 0;
        } else if (x.name() == QLatin1String("v") || x.name() == QLatin1String("t")) {
            const QString v = x.readElementText();
            // With type "s" the text is an index: 2 gives the third shared string, and one out of
            // range gives an empty text. Other types are kept as written.
            feuille.cellules[ref] = {type == QLatin1String("s") ? partages.value(v.toInt()) : v, style};
        }
    }
    feuille.colonnesStyle = colonnes.join(QLatin1Char(','));
    feuille.lue = !x.hasError();
    return feuille;
}

} // namespace xlsxlecture
