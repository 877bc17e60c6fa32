/*
 * Gives the attendance tests a demo school, its justification models and an open TEcole on top of
 * the synchronisation fixture. SetUp writes the parameter and the models first, then has the
 * engine reread its parameters and opens the school, so both start from what was written. Tests
 * insert register rows by plain SQL, past the open school, and can call OuvreEcole afterwards to
 * work on one opened with those rows in place. What was sent is taken from the raw upload bodies,
 * and the free functions unzip it, cut it into records or hand it to xmllint.
 */
#pragma once

// The synchronisation fixture with a small school of 2024, its absence,
// discipline and evaluation tables, eight periods a day, a few justification
// models of the school, and what the attendance tests write and read back:
// register rows, the files the fake platform received (unzipped) and
// xmllint's verdict on them.

#include "platformsync/tests/SynchroFixture.h"

#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "core/TBaseClasse.h"
#include "core/ParamValues.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

namespace presencestest {

// Registration sits in a constructor because base classes are built before SetUp runs: as a base
// of the fixture, this has registered the schemas by the time SynchroFixture::SetUp starts.
struct EnregistreSchemasPresences
{
    EnregistreSchemasPresences()
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        RegisterDisciplineSchema();
    }
};

// Inflates one whole gzip stream in a single call. Adding 16 to MAX_WBITS tells zlib to expect a
// gzip header and trailer. The buffer of 16 << 20 bytes, 16 MiB, bounds the unzipped size, and
// total_out then trims it to the bytes produced.
inline QByteArray Degzip(const QByteArray &octets)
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

#ifdef PLATFORMSYNC_XSD_DIR
// xmllint's exit code and what it said, for these bytes against the schema.
inline std::pair<int, QString> Valide(const char *xsd, const QByteArray &octets)
{
    // The folder and its file are deleted when this object leaves scope, so xmllint has to finish
    // before the return.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("f.xml"));
    QFile f(chemin);
    f.open(QIODevice::WriteOnly);
    f.write(octets);
    // Closing flushes the buffered bytes; xmllint opens the file by its path and could otherwise
    // find it short or empty.
    f.close();
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        QStringLiteral(PLATFORMSYNC_XSD_DIR "/") + QString::fromLatin1(xsd), chemin});
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}
#endif

// The <data> records of a file, each on one line, its CR LF dropped.
inline QStringList Records(const QByteArray &fichier)
{
    QStringList out;
    int i = 0;
    while ((i = fichier.indexOf("<data>\r\n", i)) >= 0) {
        // The opening mark with its CR LF is 8 bytes long, hence i + 8. With the marks at 100 and
        // 150, mid(108, 42) takes bytes 108 to 149.
        const int fin = fichier.indexOf("</data>\r\n", i);
        out << QString::fromLatin1(fichier.mid(i + 8, fin - i - 8)).remove(QStringLiteral("\r\n"));
        i = fin;
    }
    return out;
}

class PresencesFixture : public synchrotest::SynchroFixture, private EnregistreSchemasPresences
{
protected:
    void SetUp() override
    {
        SynchroFixture::SetUp();
        m_fixture = BuildSchoolFixture({.students = 16, .year = 2024});
        // The last period of the day: period 8 may hold an entry, period 9 lies beyond it.
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        m_medical = AjouteModele(QStringLiteral("Certificat médical"), 0, QStringLiteral("M"), true);
        m_excuse = AjouteModele(QStringLiteral("Mot des parents"), 1, QStringLiteral("E"), true);
        m_refuse = AjouteModele(QStringLiteral("Motif refusé"), 0, QStringLiteral("X"), false);
        m_info = AjouteModele(QStringLiteral("Sortie pédagogique"), 2, QStringLiteral("S"), true);
        m_moteur->RechargeParametres();
        OuvreEcole();
    }
    void TearDown() override
    {
        // The school is closed before the base class takes down the environment it was opened in.
        m_ecole.reset();
        SynchroFixture::TearDown();
    }
    void OuvreEcole()
    {
        // Resetting first destroys the old school before the new one is built; the assignment
        // alone would leave both open for a moment.
        m_ecole.reset();
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(), std::nullopt,
                                           false);
    }
    int Eleve(int i) const { return m_fixture.studentIds.at(i); }
    int Prof(int i) const { return m_fixture.teacherIds.at(i); }

    static int AjouteModele(const QString &libelle, int type, const QString &code, bool valide)
    {
        // The Id is read after Save, while the list that m was added to is still in scope.
        TModeleJustificatifs modeles;
        auto *m = new TModeleJustificatif;
        m->Libelle = libelle;
        m->Type = type;
        m->Code = code;
        m->Valide = valide;
        modeles.Add(m);
        modeles.Save();
        return m->Id;
    }
    static int AjouteJustificatif(int modeleId)
    {
        // VALIDE is 1 whatever the model, so a row on m_refuse differs from one on m_medical by
        // its model alone.
        const int id = DataModule1->NextCounter(QStringLiteral("JUSTIFICATIFS"));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, "
                                   "VALIDE) VALUES (:iId, :iModele, 0, 'SECR', 1)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modeleId);
        q.ExecSQL();
        return id;
    }
    // One register row; modeleId 0: no justification; profId 0: the school's.
    static void AjouteAbsence(int eleveId, TDateTime jour, int periode, int type, int modeleId,
                              std::optional<TDateTime> modif, bool lmv = false, int profId = 0)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID, "
                                   "PROF_ID, CODE_USER, FLG_LMV, DATE_MODIF) VALUES (:iEleve, :dJour, :iHeure, "
                                   ":iType, :iJustif, :iProf, :sUser, :iLmv, :dModif)"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(periode);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
        if (modeleId)
            q.ParamByName(QStringLiteral("iJustif")).SetAsInteger(AjouteJustificatif(modeleId));
        else
            q.ParamByName(QStringLiteral("iJustif")).Clear();
        // One author column is filled and the other is null, so PROF_ID alone tells a teacher's
        // row from the school's.
        if (profId) {
            q.ParamByName(QStringLiteral("iProf")).SetAsInteger(profId);
            q.ParamByName(QStringLiteral("sUser")).Clear();
        } else {
            q.ParamByName(QStringLiteral("iProf")).Clear();
            q.ParamByName(QStringLiteral("sUser")).SetAsString(QStringLiteral("SECR"));
        }
        if (lmv)
            q.ParamByName(QStringLiteral("iLmv")).SetAsInteger(1);
        else
            q.ParamByName(QStringLiteral("iLmv")).Clear();
        if (modif)
            q.ParamByName(QStringLiteral("dModif")).SetAsDateTime(*modif);
        else
            q.ParamByName(QStringLiteral("dModif")).Clear();
        q.ExecSQL();
    }
    static void AjouteSupprimee(int eleveId, TDateTime jour, int periode, TDateTime modif)
    {
        // Writes the deletion record alone: ABSENCES is neither checked nor changed, so a test
        // that needs both states arranges them itself.
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO ABSENCE_SUPPRIMEE (ABSENCE_SUPPRIMEE_ID, ELEVE_ID, DATE_ABS, HEURE, "
                                   "DATE_MODIF) VALUES (:iId, :iEleve, :dJour, :iHeure, :dModif)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(DataModule1->NextCounter(QStringLiteral("ABSENCE_SUPPRIMEE")));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(periode);
        q.ParamByName(QStringLiteral("dModif")).SetAsDateTime(modif);
        q.ExecSQL();
    }

    // The files the upload handler received, unzipped, in order.
    QList<QByteArray> FichiersRecus() const
    {
        QList<QByteArray> out;
        for (const fakeplatform::RequeteRecue &r : m_plateforme->Televersements()) {
            // The searched text is 10 characters long, so nom is the first letter of the file
            // name, whose ending decides whether the bytes are unzipped.
            const int nom = r.Corps.indexOf("filename=\"") + 10;
            const QByteArray fichier = r.Corps.mid(nom, r.Corps.indexOf('"', nom) - nom);
            // The first blank line ends the headers of the first part, so the file has to be that
            // part. The end is searched from the back because the file's own bytes may contain the
            // same sequence.
            const int debut = r.Corps.indexOf("\r\n\r\n") + 4;
            const int fin = r.Corps.lastIndexOf("\r\n--");
            const QByteArray octets = r.Corps.mid(debut, fin - debut);
            out << (fichier.endsWith(".gz") ? Degzip(octets) : octets);
        }
        return out;
    }

    // SYNCH_ABS as stored; 0 when unreadable.
    static TDateTime SynchAbs()
    {
        bool ok = false;
        return ParseParamDateTime(synchrotest::ValeurParam(QStringLiteral("SYNCH_ABS")).value_or(QString()), &ok);
    }
    void FixeSynchAbs(TDateTime t)
    {
        // The engine was built earlier, in SetUp, and is told to reread its parameters once the
        // new value is written.
        synchrotest::Param(QStringLiteral("SYNCH_ABS"), FormatParamDateTime(t));
        m_moteur->RechargeParametres();
    }

    static TDateTime Jour(int a, int m, int j) { return TDateTime::EncodeDate(a, m, j); }
    static TDateTime Moment(int a, int m, int j, int h, int mi = 0)
    {
        return TDateTime::EncodeDateTime(a, m, j, h, mi, 0);
    }

    SchoolFixtureResult m_fixture;
    std::unique_ptr<TEcole> m_ecole;
    // Filled by SetUp. Until then they are 0, which AjouteAbsence takes as no justification.
    int m_medical = 0, m_excuse = 0, m_refuse = 0, m_info = 0;
};

} // namespace presencestest
