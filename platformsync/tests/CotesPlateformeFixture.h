/*
 * Gives the exchange tests the demo and evaluation tables, direct SQL access and readers for what
 * the fake platform received. A test derives from NotesFixture, runs an exchange and takes the
 * uploads back with Fichiers, which cuts the file out of the multipart body and unpacks it when
 * its name ends in .gz. The record helpers then search those bytes for literal data tags instead
 * of parsing XML. NotesXmllint checks the bytes against a schema and needs the xmllint program.
 */
#pragma once

// The synchronisation fixture with the school and evaluation tables: what
// the grade, module, competence and integrated-test exchanges read.

#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platformsync/tests/SynchroFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

#include <ostream>

namespace notesplateforme {

// Works through its constructor: as a base of NotesFixture it has registered both schemas before
// googletest calls SetUp.
struct EnregistreEvaluationDabord
{
    EnregistreEvaluationDabord()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
    }
};

// Texts compared as printable text: failures then show them.
inline std::string NotesTexte(const QString &texte)
{
    return texte.toStdString();
}
inline std::string NotesTexte(const QStringList &textes)
{
    return textes.join(QStringLiteral("\n")).toStdString();
}

// The file inside a multipart upload, and its announced name.
inline std::pair<QByteArray, QByteArray> NotesContenuEnvoye(const QByteArray &corps)
{
    // 10 is the length of filename=" so nom points at the first character of the name.
    const int nom = int(corps.indexOf("filename=\"")) + 10;
    const QByteArray fichier = corps.mid(nom, corps.indexOf('"', nom) - nom);
    const int debut = int(corps.indexOf("\r\n\r\n")) + 4;
    // The content ends at the last boundary, not the first match, because compressed bytes may
    // themselves contain this sequence. This holds for a body with one part.
    const int fin = int(corps.lastIndexOf("\r\n--"));
    return {fichier, corps.mid(debut, fin - debut)};
}

inline QByteArray NotesGunzip(const QByteArray &octets)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    inflateInit2(&z, 16 + MAX_WBITS);
    // The single inflate call below can fill at most these 8 MiB; total_out then cuts the buffer
    // to the length really written.
    QByteArray out(8 << 20, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(octets.constData()));
    z.avail_in = uInt(octets.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    inflateEnd(&z);
    return out;
}

// xmllint's exit code against the schema, and what it said.
inline std::pair<int, QString> NotesXmllint(const QString &xsd, const QByteArray &contenu)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("fichier.xml"));
    QFile f(chemin);
    f.open(QIODevice::WriteOnly);
    f.write(contenu);
    // Closed before xmllint starts, so that the whole content is on disk when it reads the file.
    f.close();
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        QStringLiteral(PLATFORMSYNC_XSD_DIR "/") + xsd, chemin});
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

inline int NotesNombreDonnees(const QByteArray &contenu)
{
    return int(contenu.count("<data>"));
}

// The value of the first `element` of the record `index`.
inline QString NotesElement(const QByteArray &contenu, int index, const QByteArray &element)
{
    // Starting at -1 makes the first search begin at 0; index counts records from 0.
    qsizetype debut = -1;
    for (int i = 0; i <= index; ++i) {
        debut = contenu.indexOf("<data>", debut + 1);
        if (debut < 0)
            return QStringLiteral("<absent>");
    }
    const qsizetype fin = contenu.indexOf("</data>", debut);
    const QByteArray ouvre = "<" + element + ">";
    const qsizetype e = contenu.indexOf(ouvre, debut);
    // A match past fin belongs to a later record. The marker returned differs from the empty text
    // that an empty element gives.
    if (e < 0 || e > fin)
        return QStringLiteral("<absent>");
    const qsizetype v = e + ouvre.size();
    const QByteArray ferme = "</" + element + ">";
    return QString::fromLatin1(contenu.mid(v, contenu.indexOf(ferme, v) - v));
}

// The record `index` as "element=value" lines, in the file's order.
inline QStringList NotesEnregistrement(const QByteArray &contenu, int index)
{
    // The index must be below NotesNombreDonnees, as a missing record is not reported here.
    qsizetype debut = -1;
    for (int i = 0; i <= index; ++i)
        debut = contenu.indexOf("<data>", debut + 1);
    const qsizetype fin = contenu.indexOf("</data>", debut);
    QStringList out;
    for (const QByteArray &ligne : contenu.mid(debut + 8, fin - debut - 8).split('\n')) {
        const QByteArray l = ligne.trimmed();
        if (l.isEmpty())
            continue;
        // For <max_cote>20</max_cote> ferme is 9, the name is the 8 characters from position 1,
        // and the value runs up to the closing tag.
        const qsizetype ferme = l.indexOf('>');
        const QByteArray nom = l.mid(1, ferme - 1);
        const QByteArray valeur = l.mid(ferme + 1, l.lastIndexOf("</") - ferme - 1);
        out << QString::fromLatin1(nom + "=" + valeur);
    }
    return out;
}

class NotesFixture : public synchrotest::SynchroFixture, private EnregistreEvaluationDabord
{
protected:
    void TearDown() override
    {
        // The clock is shared by the whole process, so a time set by one test must not reach the
        // next.
        Clock::Reset();
        synchrotest::SynchroFixture::TearDown();
    }
    // The uploaded files, in order (each gunzipped when it was sent so).
    std::vector<std::pair<QString, QByteArray>> Fichiers() const
    {
        std::vector<std::pair<QString, QByteArray>> out;
        for (const auto &r : m_plateforme->Televersements()) {
            auto [nom, contenu] = NotesContenuEnvoye(r.Corps);
            if (nom.endsWith(".gz"))
                contenu = NotesGunzip(contenu);
            out.emplace_back(QString::fromLatin1(nom), contenu);
        }
        return out;
    }
    // The requests to the execution service with this action, "opt value".
    QStringList Demandes(const QString &action) const
    {
        QStringList out;
        // The first word is the action: "setstatut points ok" gives "points ok" when setstatut is
        // asked for.
        for (const QString &a : m_plateforme->Actions())
            if (a.section(QLatin1Char(' '), 0, 0) == action)
                out << a.section(QLatin1Char(' '), 1);
        return out;
    }
    QStringList MessagesLog(int module) const
    {
        QStringList out;
        const auto lignes = synchrotest::LignesLog();
        // Walked backwards, so last() on the result is the row that LignesLog gives first.
        for (auto it = lignes.rbegin(); it != lignes.rend(); ++it)
            if (it->Module == module)
                out << it->Message;
        return out;
    }
    static void Sql(const QString &sql) { ExecSql(sql); }
    static void Sql(const QString &sql, const QList<std::pair<QString, QVariant>> &valeurs)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        for (const auto &[nom, v] : valeurs) {
            // An invalid QVariant stands for SQL NULL; types other than date-time and int are
            // bound as text.
            if (!v.isValid())
                q.ParamByName(nom).Clear();
            else if (v.typeId() == QMetaType::QDateTime)
                q.ParamByName(nom).SetAsDateTime(TDateTime::FromDateTime(v.toDateTime()));
            else if (v.typeId() == QMetaType::Int)
                q.ParamByName(nom).SetAsInteger(v.toInt());
            else
                q.ParamByName(nom).SetAsString(v.toString());
        }
        q.ExecSQL();
    }
    static QDateTime Dt(const char *texte)
    {
        return QDateTime::fromString(QString::fromLatin1(texte), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
};

} // namespace notesplateforme
