/*
 * Tests the zip package reader and writer, then the conversion through an office program. The
 * package tests work on bytes in memory, one as a full round trip and one on inputs that must be
 * refused. The converter test needs no LibreOffice: it writes a small shell script and names it in
 * QUIO_SOFFICE, which the converter reads at each call. The same script path serves the successful
 * run and then the failing one, so the order of the steps matters.
 */
#include "platform/office/DocxPackage.h"
#include "platform/office/OfficeConverter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(ZipPackage, PartsComeBackInOrderAndUntouched)
{
    TZipPackage package;
    // A large part with a zero byte inside: it shows both that parts are compressed and that
    // contents are not cut at a NUL.
    QByteArray big(300000, 'x');
    big[1000] = '\0';
    package.SetPart(QStringLiteral("[Content_Types].xml"), QByteArrayLiteral("<Types/>"));
    package.SetPart(QStringLiteral("word/document.xml"), QStringLiteral("<w:t>Élève & cie</w:t>").toUtf8());
    package.SetPart(QStringLiteral("word/media/image1.png"), big);
    package.SetPart(QStringLiteral("word/empty.xml"), QByteArray());
    package.SetPart(QStringLiteral("word/document.xml"), QByteArrayLiteral("<replaced/>"));

    QString error;
    const QByteArray zip = WriteZipPackage(package, &error);
    ASSERT_FALSE(zip.isEmpty()) << error.toStdString();
    EXPECT_TRUE(LooksLikeZip(zip));
    EXPECT_LT(zip.size(), 10000) << "parts are deflated";

    const auto back = ReadZipPackage(zip, &error);
    ASSERT_TRUE(back.has_value()) << error.toStdString();
    // Five SetPart calls give four parts: the second "word/document.xml" replaces the first and
    // keeps its place at index 1.
    ASSERT_EQ(back->Parts.size(), 4u);
    EXPECT_EQ(back->Parts[0].first, QStringLiteral("[Content_Types].xml"));
    EXPECT_EQ(back->Parts[1].first, QStringLiteral("word/document.xml"));
    EXPECT_EQ(*back->Part(QStringLiteral("word/document.xml")), QByteArrayLiteral("<replaced/>"));
    EXPECT_EQ(*back->Part(QStringLiteral("word/media/image1.png")), big);
    // An empty part is still present, unlike "absent" below, for which Part gives null.
    EXPECT_TRUE(back->Part(QStringLiteral("word/empty.xml"))->isEmpty());
    EXPECT_EQ(back->Part(QStringLiteral("absent")), nullptr);
}

TEST(ZipPackage, WhatIsNotAZipIsRefusedWithAReason)
{
    // The space after the last escape matters: without it the "a" would be read as one more
    // hexadecimal digit.
    const QByteArray doc = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 a Word 97 file");
    // The last case starts like a zip, so it passes a check of the first bytes and must fail on
    // the archive's structure.
    const QByteArray cases[] = {QByteArray(), QByteArrayLiteral("plain text"), doc,
                                QByteArrayLiteral("PK\x03\x04 truncated archive")};
    for (const QByteArray &bytes : cases) {
        // Fresh for each case, so a message left by the previous one cannot satisfy the check.
        QString error;
        EXPECT_FALSE(ReadZipPackage(bytes, &error).has_value()) << bytes.left(20).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(LooksLikeOleCompound(doc));
    EXPECT_FALSE(LooksLikeOleCompound(QByteArrayLiteral("PK\x03\x04")));
}

// A stand-in for LibreOffice: writes "<input name>.<format>" into the
// output folder holding the arguments it was given, or fails when asked to.
QString WriteFakeOffice(const QString &folder, bool fail)
{
    const QString path = QDir(folder).filePath(QStringLiteral("fake-soffice"));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    QByteArray body = "#!/bin/sh\n";
    // The successful script keeps its last argument as the input file, picks the values after
    // --convert-to and --outdir, and strips the last extension to build the output name, as the
    // converter expects it.
    if (fail)
        body += "echo 'Error: source file could not be loaded'\nexit 1\n";
    else
        body += "for a in \"$@\"; do last=\"$a\"; done\n"
                "while [ $# -gt 0 ]; do case \"$1\" in --convert-to) fmt=\"$2\"; shift;; --outdir) out=\"$2\"; "
                "shift;; esac; shift; done\n"
                "base=$(basename \"$last\"); base=\"${base%.*}\"\n"
                "printf '%s' \"converted $last\" > \"$out/$base.$fmt\"\n";
    script.write(body);
    // Closed before it is run: the text must be flushed, and Linux refuses to execute a file still
    // open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

TEST(OfficeConverter, ConvertsThroughTheProgramOrSaysWhyNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Spaces, an apostrophe and a semicolon would split or break this name if it ever went through
    // a shell.
    const QString input = dir.filePath(QStringLiteral("Lettre d'absence; rm -rf.doc"));
    QFile in(input);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("doc");
    in.close();

    qputenv("QUIO_SOFFICE", WriteFakeOffice(dir.path(), false).toLocal8Bit());
    EXPECT_TRUE(OfficeConverterAvailable());
    QString error;
    const QString made = ConvertWithOffice(input, QStringLiteral("docx"), dir.path(), &error);
    ASSERT_EQ(made, dir.filePath(QStringLiteral("Lettre d'absence; rm -rf.docx"))) << error.toStdString();
    QFile out(made);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(out.readAll()), QStringLiteral("converted ") + input)
        << "the file name reaches the program as one argument";

    qputenv("QUIO_SOFFICE", WriteFakeOffice(dir.path(), true).toLocal8Bit());
    EXPECT_TRUE(ConvertWithOffice(input, QStringLiteral("pdf"), dir.path(), &error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("LibreOffice n'a pas pu convertir le document Word.")));
    // The script's own output must follow the fixed sentence in the message.
    EXPECT_TRUE(error.contains(QStringLiteral("could not be loaded")));

    // Holds even on a machine with LibreOffice installed, since a bad configured path does not
    // fall back to the PATH.
    qputenv("QUIO_SOFFICE", dir.filePath(QStringLiteral("absent")).toLocal8Bit());
    EXPECT_FALSE(OfficeConverterAvailable());
    EXPECT_TRUE(ConvertWithOffice(input, QStringLiteral("pdf"), dir.path(), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("LibreOffice n'est pas installé sur cet ordinateur : "
                                    "la conversion du document Word est impossible."));
    qunsetenv("QUIO_SOFFICE");
}

} // namespace
