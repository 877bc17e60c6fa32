#pragma once

#include "platform/printing/PrintingJob.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A run's folder as the program's bridge leaves it for the library: the
// template, "data.xml" and the numbered rich texts.
class PrintingRunFolder
{
public:
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    void Put(const QString &name, const QByteArray &bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
    }

    TPrintingFiles Write(const QByteArray &json, const QByteArray &data, const QList<QByteArray> &rtfs) const
    {
        Put(QStringLiteral("modele.json"), json);
        Put(QStringLiteral("data.xml"), data);
        for (int i = 0; i < rtfs.size(); ++i)
            Put(QStringLiteral("rtf%1.rtf").arg(i), rtfs[i]);
        return {Path(QStringLiteral("modele.json")), Path(QStringLiteral("data.xml")), int(rtfs.size())};
    }

private:
    QTemporaryDir m_dir;
};

// A 400 x 300 page a record: the pupil's name; with "Cordonnee" 1 the
// address and the body under it, otherwise the body alone, higher.
inline QByteArray PrintingTestTemplate()
{
    return R"({"title": "Essai", "pages": [{"width": 400, "height": 300, "margins": 10, "bands": [
        {"type": "masterData", "dataset": "Donnees", "height": 100, "forceNewPage": true, "views": [
          {"type": "memo", "name": "Nom", "x": 0, "y": 0, "width": 380, "height": 20, "text": "[NomEleve]"},
          {"type": "memo", "name": "Coordonnees_SiCordonnee", "x": 200, "y": 24, "width": 180, "height": 20,
           "text": "[Adresse]"},
          {"type": "richText", "name": "MyRTF_SiCordonnee", "x": 0, "y": 60, "width": 380, "height": 20,
           "stretch": true},
          {"type": "richText", "name": "MyRTF_SansCordonnee", "x": 0, "y": 24, "width": 380, "height": 20,
           "stretch": true}]}]}]})";
}

// The data file of these records (element lines), as the program writes
// it: ISO-8859-1 with its declaration.
inline QByteArray PrintingData(const QStringList &records)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Root>\r\n") +
            records.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n</Root>\r\n"))
        .toLatin1();
}

// A one-paragraph RTF of plain ASCII text.
inline QByteArray PrintingRtf(const QString &text)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 " + text.toLatin1() + "\\par}";
}
