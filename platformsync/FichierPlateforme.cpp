/*
 * Builds the platform's upload files, compresses them, and reads received files back as records.
 * While a file is built, its text gathers in one buffer: the constructor puts the header there,
 * the field methods append their lines between DebutEnregistrement and FinEnregistrement, and
 * bytes reach the disk only at the end of a record or in Termine. Termine has to come last, since
 * it adds the closing tag and forces out what remains; a file destroyed before it lacks both.
 * Reading goes the other way, from the root's count to one attribute set per child element.
 */
#include "platformsync/FichierPlateforme.h"

#include "core/base/Exception.h"
#include "core/base/MarkupRoutines.h"
#include "core/base/TextRoutines.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// Writes leave in blocks of this size: a large file costs few system calls.
constexpr qsizetype kFichierBloc = 64 * 1024;
constexpr int kGzipBloc = 16384;

// Appends to the caller's buffer, so a field's text goes straight between its tags without a copy.
// "a<œ" becomes "a&lt;&#339;": the ampersands added here are not escaped again, because the loop
// reads only the source text.
void FichierAjouteEchappe(QByteArray &out, const QString &texte)
{
    const qsizetype n = texte.size();
    const QChar *d = texte.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (u < 0x80) {
            switch (u) {
            case u'&':
                out += "&amp;";
                break;
            case u'<':
                out += "&lt;";
                break;
            case u'>':
                out += "&gt;";
                break;
            default:
                out += char(u);
            }
            continue;
        }
        // The header says ISO-8859-1, so only its own letters go as bytes: a
        // Windows-1252 byte such as 0x92 would read as a control character.
        if (u >= 0xA0 && u <= 0xFF) {
            out += char(u);
            continue;
        }
        char32_t point = u;
        // A character beyond U+FFFF takes two UTF-16 units that must give one reference: D83D DE00
        // becomes &#128512;. The ++i consumes the second half, which would otherwise be written
        // again on its own.
        if (QChar::isHighSurrogate(u) && i + 1 < n && d[i + 1].isLowSurrogate())
            point = QChar::surrogateToUcs4(u, d[++i].unicode());
        out += "&#" + QByteArray::number(uint(point)) + ';';
    }
}
} // namespace

QByteArray TexteFichierPlateforme(const QString &texte)
{
    QByteArray out;
    out.reserve(texte.size());
    FichierAjouteEchappe(out, texte);
    return out;
}

QByteArray DecimalFichierPlateforme(double valeur)
{
    if (!std::isfinite(valeur))
        throw Exception(QStringLiteral("Nombre invalide pour le fichier de la plateforme."));
    // %.15g: the shortest of up to 15 significant digits, without trailing
    // zeros, and a point whatever the C locale says it is not.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", valeur);
    QByteArray out(buffer);
    // Where the C locale already prints a comma, there is no point to replace and the text stays
    // as it is.
    out.replace('.', ',');
    if (out == "-0")
        out = "0";
    return out;
}

TFichierPlateforme::TFichierPlateforme(const QString &chemin, const QString &nomTable, const QString &action)
    : m_fichier(chemin)
{
    if (!m_fichier.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Impossible de créer le fichier « %1 » : %2")
                            .arg(chemin, m_fichier.errorString()));
    // Set while the file is still empty: the header below goes only to the buffer.
    m_fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_tampon.reserve(kFichierBloc + 4096);
    m_tampon +=
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<database name=\"zedazad\">\r\n<table>\r\n";
    m_tampon += "<table_action>" + TexteFichierPlateforme(action) + "</table_action>\r\n";
    m_tampon += "<table_name>" + TexteFichierPlateforme(nomTable) + "</table_name>\r\n";
    m_tampon += "<table_version>V0100</table_version>\r\n</table>\r\n";
}

TFichierPlateforme::~TFichierPlateforme()
{
    if (!m_termine)
        m_fichier.close();
}

void TFichierPlateforme::Vide(bool forcer)
{
    if (m_tampon.isEmpty() || (!forcer && m_tampon.size() < kFichierBloc))
        return;
    // A short write counts as a failure, and the buffer is emptied only after a full one.
    if (m_fichier.write(m_tampon) != m_tampon.size())
        throw Exception(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                            .arg(m_fichier.fileName(), m_fichier.errorString()));
    m_tampon.clear();
}

void TFichierPlateforme::DebutEnregistrement()
{
    m_tampon += "<data>\r\n";
}

// Flushes only between records, so a single large record, such as one with photo lines, stays
// whole in memory until it ends.
void TFichierPlateforme::FinEnregistrement()
{
    m_tampon += "</data>\r\n";
    ++m_enregistrements;
    Vide(false);
}

// Writes the value as it comes, without escaping, so it suits digits, dates and flags; free text
// goes through Texte or TexteSuivi.
void TFichierPlateforme::Ligne(const char *element, const QByteArray &valeur)
{
    m_tampon += '<';
    m_tampon += element;
    m_tampon += '>';
    m_tampon += valeur;
    m_tampon += "</";
    m_tampon += element;
    m_tampon += ">\r\n";
}

void TFichierPlateforme::Texte(const char *element, const QString &valeur)
{
    m_tampon += '<';
    m_tampon += element;
    m_tampon += '>';
    FichierAjouteEchappe(m_tampon, valeur);
    m_tampon += "</";
    m_tampon += element;
    m_tampon += ">\r\n";
}

void TFichierPlateforme::Entier(const char *element, qint64 valeur)
{
    Ligne(element, QByteArray::number(valeur));
}

void TFichierPlateforme::Decimal(const char *element, double valeur)
{
    Ligne(element, DecimalFichierPlateforme(valeur));
}

void TFichierPlateforme::Montant(const char *element, Currency valeur)
{
    // Raw counts ten-thousandths, so the smallest amount, 1, gives 0,0001, which still prints
    // without an exponent.
    Ligne(element, DecimalFichierPlateforme(double(valeur.Raw()) / 10000.0));
}

void TFichierPlateforme::DateHeure(const char *element, TDateTime valeur)
{
    Ligne(element, valeur.ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1());
}

void TFichierPlateforme::Date(const char *element, TDateTime valeur)
{
    Ligne(element, valeur.ToDateTime().toString(QStringLiteral("yyyy-MM-dd")).toLatin1());
}

void TFichierPlateforme::Heure(const char *element, TDateTime valeur)
{
    Ligne(element, valeur.ToDateTime().toString(QStringLiteral("hh:mm:ss")).toLatin1());
}

void TFichierPlateforme::Drapeau(const char *element, bool valeur)
{
    Ligne(element, valeur ? "1" : "0");
}

void TFichierPlateforme::TexteSuivi(const char *element, const QString &valeur, const char *apres)
{
    m_tampon += '<';
    m_tampon += element;
    m_tampon += '>';
    FichierAjouteEchappe(m_tampon, valeur);
    m_tampon += "</";
    m_tampon += element;
    m_tampon += '>';
    m_tampon += apres;
    m_tampon += "\r\n";
}

void TFichierPlateforme::LigneBrute(const QByteArray &ligne)
{
    m_tampon += ligne;
    m_tampon += "\r\n";
}

void TFichierPlateforme::Termine()
{
    if (m_termine)
        return;
    m_tampon += "</database>\r\n";
    // m_termine turns true only after this write, so when it throws the destructor still closes
    // the file.
    Vide(true);
    m_termine = true;
    // QFile buffers its writes, so a full disk may show up only at this flush.
    if (!m_fichier.flush() || m_fichier.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                            .arg(m_fichier.fileName(), m_fichier.errorString()));
    m_fichier.close();
}

QString CompresseFichierGzip(const QString &chemin)
{
    const QString cible = chemin + QStringLiteral(".gz");
    QFile source(chemin);
    if (!source.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Impossible de lire le fichier « %1 » : %2").arg(chemin, source.errorString()));
    const QByteArray nomCible = QFile::encodeName(cible);
    const int fd = ::open(nomCible.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    gzFile gz = fd >= 0 ? gzdopen(fd, "wb5") : nullptr;
    if (!gz) {
        // gzdopen takes over the descriptor only when it succeeds, and gzclose then closes it;
        // after a failure it must be closed here.
        if (fd >= 0)
            ::close(fd);
        throw Exception(QStringLiteral("Impossible de créer le fichier « %1 ».").arg(cible));
    }
    // zlib accepts a new buffer size only before the first write.
    gzbuffer(gz, kGzipBloc);
    char bloc[kGzipBloc];
    bool ok = true;
    for (;;) {
        const qint64 lu = source.read(bloc, kGzipBloc);
        if (lu < 0) {
            ok = false;
            break;
        }
        if (lu == 0)
            break;
        if (gzwrite(gz, bloc, unsigned(lu)) != int(lu)) {
            ok = false;
            break;
        }
    }
    // gzclose comes first in the test because it must run even after a failed read or write: it
    // writes the last compressed bytes, frees the stream and closes the descriptor. With ok in
    // front, a failure would skip it.
    ok = gzclose(gz) == Z_OK && ok;
    source.close();
    if (!ok) {
        QFile::remove(cible);
        throw Exception(QStringLiteral("La compression du fichier « %1 » a échoué.").arg(chemin));
    }
    // The source goes only once the archive is complete; after a failure it is still there for
    // another try.
    QFile::remove(chemin);
    return cible;
}

QString TEnregistrementRecu::Brut(const char *nom) const
{
    return m_attributs.value(QLatin1StringView(nom)).toString();
}

QString TEnregistrementRecu::Texte(const char *nom) const
{
    // The XML reader has already resolved one level of entities, so this is a second pass:
    // "&amp;eacute;" in the file arrives here as "&eacute;".
    return DecodeXmlEntities(Brut(nom));
}

QString TEnregistrementRecu::Remarque(const char *nom) const
{
    return RepairApostrophes(Texte(nom));
}

int LitFichierRecu(const QString &chemin,
                   const std::function<void(const TEnregistrementRecu &)> &parEnregistrement)
{
    // A folder or a pipe in the file's place: refused before the open, which
    // would wait forever on a pipe.
    const QFileInfo info(chemin);
    if (info.exists() && !info.isFile())
        throw Exception(QStringLiteral("Impossible de lire le fichier « %1 » : ce n'est pas un fichier.").arg(chemin));
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Impossible de lire le fichier « %1 » : %2").arg(chemin, fichier.errorString()));
    QXmlStreamReader xml(&fichier);
    if (!xml.readNextStartElement())
        throw Exception(QStringLiteral("Le fichier « %1 » n'est pas un document XML lisible : %2")
                            .arg(QFileInfo(chemin).fileName(), xml.errorString()));
    bool ok = false;
    const int nombre =
        xml.attributes().value(QLatin1StringView("record_count")).toString().trimmed().toInt(&ok);
    if (!ok || nombre < 0)
        throw Exception(QStringLiteral("Le fichier « %1 » n'indique pas un nombre d'enregistrements valide.")
                            .arg(QFileInfo(chemin).fileName()));
    // An announced 0 ends the reading here: what follows the root's start tag is neither parsed
    // nor checked.
    if (nombre == 0)
        return 0;
    // The whole file is read before the first record is handed on: a file
    // cut or damaged further down is refused with nothing taken in.
    std::vector<TEnregistrementRecu> enregistrements;
    while (xml.readNextStartElement()) {
        enregistrements.emplace_back(xml.attributes());
        // Moves past the child's content to its end tag, so the next turn finds its sibling and
        // not a nested element.
        xml.skipCurrentElement();
    }
    // The loop stops in the same way at the root's end and at a syntax error; only this test tells
    // them apart.
    if (xml.hasError())
        throw Exception(QStringLiteral("Le fichier « %1 » n'est pas un document XML lisible : %2 (ligne %3).")
                            .arg(QFileInfo(chemin).fileName(), xml.errorString())
                            .arg(xml.lineNumber()));
    if (parEnregistrement)
        for (const TEnregistrementRecu &e : enregistrements)
            parEnregistrement(e);
    // This is the count announced by the root, not the number of records handed on.
    return nombre;
}
