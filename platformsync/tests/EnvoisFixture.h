#pragma once

// The synchronisation fixture with a small school of the year 2024 written
// in it and that year opened, and what the upload tests read back: the files
// the fake platform received, unzipped, and xmllint's verdict on them.

#include "platformsync/tests/SynchroFixture.h"

#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "fees/FeesSchema.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

namespace envoistest {

struct EnregistreSchemasDabord
{
    EnregistreSchemasDabord()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        RegisterFeesSchema();
        RegisterDisciplineSchema();
    }
};

inline QByteArray Gunzip(const QByteArray &octets)
{
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    QByteArray out(16 << 20, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(octets.constData()));
    z.avail_in = uInt(octets.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    inflateEnd(&z);
    return out;
}

// The file's name and bytes inside a multipart body.
inline std::pair<QByteArray, QByteArray> Partie(const QByteArray &corps)
{
    const int nom = corps.indexOf("filename=\"") + 10;
    const QByteArray fichier = corps.mid(nom, corps.indexOf('"', nom) - nom);
    const int debut = corps.indexOf("\r\n\r\n") + 4;
    const int fin = corps.lastIndexOf("\r\n--");
    return {fichier, corps.mid(debut, fin - debut)};
}

// xmllint's exit code and what it said, for these bytes against the schema.
inline std::pair<int, QString> Xmllint(const char *xsd, const QByteArray &octets)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("f.xml"));
    QFile f(chemin);
    f.open(QIODevice::WriteOnly);
    f.write(octets);
    f.close();
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        QStringLiteral(PLATFORMSYNC_XSD_DIR "/") + QString::fromLatin1(xsd), chemin});
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

// The <data> records of a file, each as its bytes.
inline QList<QByteArray> Enregistrements(const QByteArray &fichier)
{
    QList<QByteArray> out;
    int i = 0;
    while ((i = fichier.indexOf("<data>\r\n", i)) >= 0) {
        const int fin = fichier.indexOf("</data>\r\n", i);
        out << fichier.mid(i, fin + 9 - i);
        i = fin;
    }
    return out;
}

// The record whose first element is <element>valeur</element>.
inline QByteArray Enregistrement(const QByteArray &fichier, const QByteArray &premier)
{
    for (const QByteArray &e : Enregistrements(fichier))
        if (e.startsWith(QByteArray("<data>\r\n" + premier + "\r\n")))
            return e;
    return {};
}

class EnvoisFixture : public synchrotest::SynchroFixture, private EnregistreSchemasDabord
{
protected:
    void SetUp() override
    {
        SynchroFixture::SetUp();
        m_ecoleFixture = BuildSchoolFixture({.students = NombreEleves(), .year = 2024});
        OuvreEcole();
    }
    void TearDown() override
    {
        m_ecole.reset();
        SynchroFixture::TearDown();
    }
    virtual int NombreEleves() const { return 16; }
    void OuvreEcole()
    {
        m_ecole.reset();
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(), std::nullopt,
                                           false);
    }
    // The files received by the upload handler, unzipped when compressed,
    // with their names.
    std::vector<std::pair<QByteArray, QByteArray>> Fichiers() const
    {
        std::vector<std::pair<QByteArray, QByteArray>> out;
        for (const auto &r : m_plateforme->Televersements()) {
            auto p = Partie(r.Corps);
            if (p.first.endsWith(".gz"))
                p.second = Gunzip(p.second);
            out.push_back(p);
        }
        return out;
    }

    SchoolFixtureResult m_ecoleFixture;
    std::unique_ptr<TEcole> m_ecole;
};

} // namespace envoistest
