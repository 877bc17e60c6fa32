/*
 * Calls the text, zip and RTF conversion exports through pointers resolved from the built library
 * and judges them by their results. The fixture loads the library and resolves four entries before
 * each test, with a fresh temporary folder for the files. The two file exports answer 1 or 0 and
 * are checked by what they leave on disk, archives being read back with libzip. The RTF export
 * hands out a UTF-16 string that Html copies and releases; its HTML is searched for fragments and
 * read back into a QTextDocument.
 */
#include <gtest/gtest.h>

#include "DllCommunication/abi/QuioCommunicationAbi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <zip.h>

#include <memory>

namespace {
class ConversionExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lib = std::make_unique<QLibrary>(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUIO_COMM_FILE_NAME)));
        ASSERT_TRUE(lib->load()) << lib->errorString().toStdString();
        toUtf8 = reinterpret_cast<QuioComm_ConvertAnsiFileToUtf8>(lib->resolve("ConvertAnsiFileToUtf8"));
        zipFile = reinterpret_cast<QuioComm_CreateZipFile>(lib->resolve("CreateZipFile"));
        rtfToHtml = reinterpret_cast<QuioComm_ConvertRTFToHTML>(lib->resolve("ConvertRTFToHTML"));
        release = reinterpret_cast<QuioComm_QuioCommFreeString>(lib->resolve("QuioCommFreeString"));
        // resolve gives null for a name it does not find; a fatal failure in SetUp keeps the test
        // body from running and calling through a null pointer.
        ASSERT_TRUE(toUtf8 && zipFile && rtfToHtml && release);
    }
    void TearDown() override { lib->unload(); }

    // The pointer belongs to the string passed in. A temporary, as in U(Path("in.txt")), lives
    // until the end of the full expression, so the result may be used inside one call but not
    // stored.
    static const char16_t *U(const QString &s) { return reinterpret_cast<const char16_t *>(s.utf16()); }
    QString Path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The marker keeps a missing file apart from an empty one: the empty-file case must leave an
    // output of zero bytes, and no output at all would fail it.
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }
    QString Html(const QString &rtf)
    {
        // Starts null because the library frees what an out-parameter already holds. A null result
        // turns into "<null>", so it cannot pass for the empty text; the string is copied before
        // its release.
        char16_t *out = nullptr;
        rtfToHtml(&out, U(rtf));
        const QString html = out ? QString::fromUtf16(out) : QStringLiteral("<null>");
        release(out);
        return html;
    }

    QTemporaryDir dir;
    std::unique_ptr<QLibrary> lib;
    QuioComm_ConvertAnsiFileToUtf8 toUtf8 = nullptr;
    QuioComm_CreateZipFile zipFile = nullptr;
    QuioComm_ConvertRTFToHTML rtfToHtml = nullptr;
    QuioComm_QuioCommFreeString release = nullptr;
};

struct ZipEntry
{
    QString name;
    int method = -1;
    QByteArray data;
};

// ZIP_CHECKCONS makes libzip test the archive's consistency while opening it. An archive that
// fails to open gives an empty list, which the callers catch by asserting one entry.
QList<ZipEntry> ReadZip(const QString &path)
{
    QList<ZipEntry> entries;
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        // st.size is the uncompressed size, so the buffer takes the whole inflated entry in one
        // read.
        ZipEntry e{QString::fromUtf8(st.name), int(st.comp_method), QByteArray(qsizetype(st.size), '\0')};
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, e.data.data(), st.size);
        zip_fclose(f);
        entries.append(e);
    }
    zip_close(z);
    return entries;
}
} // namespace

// Windows-1252 bytes in, UTF-8 with CR LF after every line out, no BOM.
TEST_F(ConversionExports, AnsiToUtf8Lines)
{
    struct Case
    {
        const char *name;
        QByteArray in;
        QByteArray out;
    };
    // Literals such as "\xe9" "cole" are split because a hex escape takes in every hex digit that
    // follows, here the c. In the results, byte 0x80 is the euro sign U+20AC, thus E2 82 AC in
    // UTF-8, and 0x81 becomes U+0081, thus C2 81.
    const Case cases[] = {
        {"last line without line end", "abc", "abc\r\n"},
        {"LF ends", "a\nb\n", "a\r\nb\r\n"},
        {"CR ends", "a\rb", "a\r\nb\r\n"},
        {"CR LF kept, empty line kept", "a\r\n\r\nb", "a\r\n\r\nb\r\n"},
        {"LF CR is two line ends", "a\n\rb", "a\r\n\r\nb\r\n"},
        {"accented letters", "\xe9l\xe8ve \xe0 l'\xe9" "cole", "\xc3\xa9l\xc3\xa8ve \xc3\xa0 l'\xc3\xa9" "cole\r\n"},
        {"euro, quotes and dash of the code page", "\x80 \x93x\x94 \x96", "\xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d \xe2\x80\x93\r\n"},
        {"undefined byte as Windows reads it", "\x81", "\xc2\x81\r\n"},
        {"empty file", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(Path("in.txt"), c.in);
        // Without this a case could pass on the output of the case before it.
        QFile::remove(Path("out.txt"));
        EXPECT_EQ(toUtf8(U(Path("in.txt")), U(Path("out.txt"))), 1);
        EXPECT_EQ(Read(Path("out.txt")), c.out);
    }
    // A destination already there is replaced.
    Write(Path("out.txt"), "ancien contenu plus long\r\n");
    // The new output has 5 bytes against the 26 of the old one, so a tail left from the old
    // content would show.
    Write(Path("in.txt"), "n\xe9");
    EXPECT_EQ(toUtf8(U(Path("in.txt")), U(Path("out.txt"))), 1);
    EXPECT_EQ(Read(Path("out.txt")), QByteArray("n\xc3\xa9\r\n"));
}

// A source that cannot be read leaves the destination as it was (absent or
// old); a destination that cannot be written answers false.
TEST_F(ConversionExports, AnsiToUtf8Failures)
{
    Write(Path("in.txt"), "x");
    EXPECT_EQ(toUtf8(U(Path("absent.txt")), U(Path("new.txt"))), 0);
    EXPECT_FALSE(QFile::exists(Path("new.txt")));
    Write(Path("old.txt"), "garde");
    EXPECT_EQ(toUtf8(U(Path("absent.txt")), U(Path("old.txt"))), 0);
    EXPECT_EQ(Read(Path("old.txt")), QByteArray("garde"));
    EXPECT_EQ(toUtf8(U(dir.path()), U(Path("old.txt"))), 0); // a folder is not a text
    EXPECT_EQ(Read(Path("old.txt")), QByteArray("garde"));
    // The source is readable here, so the missing destination folder alone causes the failure.
    EXPECT_EQ(toUtf8(U(Path("in.txt")), U(Path("no-such-folder/out.txt"))), 0);
    EXPECT_EQ(toUtf8(nullptr, U(Path("out.txt"))), 0);
    EXPECT_EQ(toUtf8(U(Path("in.txt")), nullptr), 0);
}

// One deflated entry under the file's own name; a second call replaces the
// archive; a missing source leaves any archive as it was.
TEST_F(ConversionExports, ZipOneEntryReplacedOnSecondCall)
{
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // 13 bytes repeated 200 times make 2600, enough repetition for the archive, headers included,
    // to end up smaller than its source.
    const QByteArray first = QByteArray("<attestation>").repeated(200);
    const QByteArray second("<autre/>");
    Write(Path("sub/attest.xml"), first);
    Write(Path("sub/attest2.xml"), second);
    const QString archive = Path("attest.zip");

    EXPECT_EQ(zipFile(U(Path("sub/attest.xml")), U(archive)), 1);
    QList<ZipEntry> entries = ReadZip(archive);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("attest.xml"));
    EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries[0].data, first);
    EXPECT_LT(QFileInfo(archive).size(), first.size());

    // The source has another name than the first, so an export that added to the archive would
    // leave two entries.
    EXPECT_EQ(zipFile(U(Path("sub/attest2.xml")), U(archive)), 1);
    entries = ReadZip(archive);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("attest2.xml"));
    EXPECT_EQ(entries[0].data, second);

    const QByteArray before = Read(archive);
    EXPECT_EQ(zipFile(U(Path("sub/absent.xml")), U(archive)), 0);
    EXPECT_EQ(Read(archive), before);
    EXPECT_EQ(zipFile(U(Path("sub/absent.xml")), U(Path("new.zip"))), 0);
    EXPECT_FALSE(QFile::exists(Path("new.zip")));
    EXPECT_EQ(zipFile(U(Path("sub/attest.xml")), U(Path("no-such-folder/a.zip"))), 0);
    // The pattern also matches names that go on after .zip, so a temporary file left beside the
    // archive would be listed.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.zip*")}, QDir::Files),
              QStringList{QStringLiteral("attest.zip")});
}

// The HTML keeps what the letter shows; read back by Qt's HTML reader, it
// gives the same paragraphs, formats, table and letters.
TEST_F(ConversionExports, RtfToHtmlKeepsTheLetter)
{
    // Opens the RTF group that each case closes with its last brace. The blank at the end only
    // ends the control word \fs24 and is not part of the text.
    const QString head = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ");
    struct Case
    {
        const char *name;
        QString rtf;
        QStringList inHtml;
    };
    const Case cases[] = {
        {"paragraphs", head + QStringLiteral("Premier\\par Second\\par}"), {"<p", "Premier", "Second"}},
        {"bold", head + QStringLiteral("normal {\\b gras} \\b aussi\\b0  fin\\par}"), {"<b>gras</b>", "<b>aussi</b>"}},
        {"alignment", head + QStringLiteral("\\qc centre\\par\\qr droite\\par\\qj justifie\\par}"),
         {"text-align:center", "text-align:right", "text-align:justify"}},
        {"accents by escape and by \\u", head + QStringLiteral("\\'c9l\\'e8ve \\u8364? \\u-3913?\\par}"),
         {"&#201;l&#232;ve", "&#8364;", "&#61623;"}},
        {"accents written raw", head + QStringLiteral("Élève ≠\\par}"), {"&#201;l&#232;ve", "&#8800;"}},
        {"table",
         head + QStringLiteral("Avant\\par\\trowd\\cellx2000\\cellx4000\\intbl Nom\\cell Classe\\cell\\row"
                               "\\trowd\\cellx2000\\cellx4000\\intbl Dupont\\cell 3A\\cell\\row\\pard Apr\\'e8s\\par}"),
         {"<table", "<td", "Nom", "Classe", "Dupont", "3A", "Apr&#232;s"}},
        {"markup characters escaped", head + QStringLiteral("a < b & c > \"d\"\\par}"),
         {"a &lt; b &amp; c &gt; &quot;d&quot;"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = Html(c.rtf);
        for (const QString &piece : c.inHtml)
            EXPECT_TRUE(html.contains(piece)) << piece.toStdString() << "\n" << html.toStdString();
        // Plain ASCII output reads the same whichever character set the receiver assumes; accents
        // have to come as numeric references.
        for (const QChar ch : html)
            EXPECT_LT(ch.unicode(), 0x80) << html.toStdString();
    }

    // Read back: two paragraphs before the table, one bold run, the table's
    // cells, the accents.
    const QString letter = head + QStringLiteral(
        "\\qc {\\b Convocation}\\par\\ql Ch\\'e8re famille,\\par"
        "\\trowd\\cellx2000\\cellx4000\\intbl \\'c9l\\'e8ve\\cell Classe\\cell\\row"
        "\\trowd\\cellx2000\\cellx4000\\intbl Dupont\\cell 3A\\cell\\row\\pard Fin\\par}");
    QTextDocument back;
    back.setHtml(Html(letter));
    QTextBlock first = back.begin();
    EXPECT_EQ(first.text(), QStringLiteral("Convocation"));
    EXPECT_TRUE(first.blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(first.next().text(), QStringLiteral("Chère famille,"));
    EXPECT_EQ(first.next().begin().fragment().charFormat().fontWeight(), QFont::Normal);
    QTextTable *table = nullptr;
    for (QTextFrame *f : back.rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(f);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    auto cellText = [&](int r, int c) {
        QTextCursor a = table->cellAt(r, c).firstCursorPosition();
        a.setPosition(table->cellAt(r, c).lastPosition(), QTextCursor::KeepAnchor);
        return a.selectedText();
    };
    EXPECT_EQ(cellText(0, 0), QStringLiteral("Élève"));
    EXPECT_EQ(cellText(1, 1), QStringLiteral("3A"));
    // The line break before Fin shows that \pard ended the table and put the text in a paragraph
    // of its own.
    EXPECT_TRUE(back.toPlainText().trimmed().endsWith(QStringLiteral("\nFin"))) << Html(letter).toStdString();
}

// What is not RTF gives the empty text, never a failure.
TEST_F(ConversionExports, RtfToHtmlOfWhatIsNotRtf)
{
    // The null QString still passes a valid pointer to an empty text. The last entry opens 5001
    // groups and closes one, which tries deep nesting as well as missing braces.
    for (const QString &text : QStringList{QString(), QStringLiteral("Bonjour"), QStringLiteral("<p>html</p>"),
                                QStringLiteral("{\\rtf1 pas fermé"), QStringLiteral("{\\rtf1 a}}}"),
                                QStringLiteral("{\\rtf1 ") + QStringLiteral("{").repeated(5000) + QStringLiteral("}")}) {
        EXPECT_EQ(Html(text), QString()) << text.left(40).toStdString();
    }
    // And a null result pointer is no failure either.
    rtfToHtml(nullptr, U(QStringLiteral("{\\rtf1 a\\par}")));
}
