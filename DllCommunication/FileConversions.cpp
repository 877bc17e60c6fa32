#include "DllCommunication/FileConversions.h"

#include "DllCommunication/RtfHtmlWriter.h"
#include "platform/rtf/RtfReader.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>

#include <iconv.h>
#include <zip.h>

#include <array>
#include <memory>

namespace {
// The UTF-8 of each Windows-1252 byte, from glibc's table. The five bytes
// the code page leaves undefined become the C1 controls of the same value,
// as Windows reads them.
std::array<QByteArray, 256> Cp1252ToUtf8Table()
{
    std::array<QByteArray, 256> table;
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
    for (int b = 0; b < 256; ++b) {
        QByteArray utf8;
        if (cd != iconv_t(-1)) {
            char in = char(b);
            char outBuf[8];
            char *inPtr = &in;
            char *outPtr = outBuf;
            size_t inLeft = 1;
            size_t outLeft = sizeof outBuf;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1))
                utf8 = QByteArray(outBuf, qsizetype(sizeof outBuf - outLeft));
        }
        table[size_t(b)] = utf8.isEmpty() ? QString(QChar(char16_t(b))).toUtf8() : utf8;
    }
    if (cd != iconv_t(-1))
        iconv_close(cd);
    return table;
}

struct ZipArchiveFree
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
} // namespace

bool CreateZipArchive(const QString &sourceFile, const QString &zipFile)
{
    const QFileInfo source(sourceFile);
    if (sourceFile.isEmpty() || zipFile.isEmpty() || !source.isFile() || !source.isReadable())
        return false;
    int error = 0;
    // libzip writes the archive into a temporary file of the same folder and
    // renames it over the old one at zip_close: until then nothing changes.
    std::unique_ptr<zip_t, ZipArchiveFree> archive(
        zip_open(QFile::encodeName(zipFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive)
        return false;
    zip_source_t *data = zip_source_file(archive.get(), QFile::encodeName(sourceFile).constData(), 0, -1);
    if (!data)
        return false;
    const zip_int64_t index =
        zip_file_add(archive.get(), source.fileName().toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(data);
        return false;
    }
    if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
        return false;
    if (zip_close(archive.get()) != 0)
        return false; // the deleter discards it
    archive.release();
    return true;
}

QByteArray AnsiTextToUtf8Lines(const QByteArray &ansi)
{
    static const std::array<QByteArray, 256> table = Cp1252ToUtf8Table();
    QByteArray out;
    out.reserve(ansi.size() + ansi.size() / 8 + 2);
    bool lineOpen = false;
    for (qsizetype i = 0; i < ansi.size(); ++i) {
        const unsigned char b = uchar(ansi[i]);
        if (b == '\r' || b == '\n') {
            if (b == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n')
                ++i;
            out += "\r\n";
            lineOpen = false;
            continue;
        }
        out += table[b];
        lineOpen = true;
    }
    // The last line gets its line end too.
    if (lineOpen)
        out += "\r\n";
    return out;
}

bool ConvertAnsiFileToUtf8File(const QString &sourceFile, const QString &targetFile)
{
    if (sourceFile.isEmpty() || targetFile.isEmpty())
        return false;
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray ansi = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    source.close();
    const QByteArray utf8 = AnsiTextToUtf8Lines(ansi);
    QSaveFile target(targetFile);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    if (target.write(utf8) != utf8.size()) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

QString RtfToHtml(const QString &rtf)
{
    // RTF is 7-bit: other characters, from a careless writer, go through as
    // Windows-1252 bytes where they can and as \u escapes otherwise.
    QByteArray bytes;
    bytes.reserve(rtf.size());
    static const std::array<QByteArray, 256> table = Cp1252ToUtf8Table();
    for (const QChar c : rtf) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            bytes += char(u);
            continue;
        }
        int found = -1;
        const QByteArray utf8 = QString(c).toUtf8();
        for (int b = 0x80; b < 256 && found < 0; ++b) {
            if (table[size_t(b)] == utf8)
                found = b;
        }
        if (found >= 0)
            bytes += char(found);
        else
            bytes += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
    QTextDocument document;
    if (!ReadRtf(bytes, document))
        return QString();
    return WriteRtfDocumentAsHtml(document);
}
