// The offline gradebook, both ways, against the same work done bare.
//
// The school: n pupils, four class subjects a grid, every class subject given
// to one of eight teachers in turn; the secondary model's period 2 open.
//
// BM_CarnetProfesseur/n: the busiest teacher's gradebook.
// - plain: in one transaction, prepared SELECTs of the lines of the cards of
//   the teacher's pupils (with pupil, class, card and subject: the rows ours
//   reads, every line of those cards, since the subject rule may fall back
//   on another class subject), of the definitions' periods and of the
//   subjects' labels, then the teacher's records packed by hand and the five
//   files written with QFile;
// - ours (the "Time" column): CreeCarnetNotes, from the teacher's tree.
// BM_RecuperationCarnet/n: "Cote.txt" of the open period, four records a
// pupil (10,000 for 2,500 pupils), every grade changed.
// - plain: the file read and unpacked by hand; in one transaction, the
//   stored lines of the open period read with a prepared SELECT for each 32
//   pupils, then one prepared UPDATE of COTE and DATE_MODIF bound per
//   changed line, over the grade read;
// - ours: RecupereCarnetNotes (cards read 32 pupils at a time, each record
//   checked against the pupil's current card and the open period, the lines
//   saved, in one transaction).
// Counters: "ratio" (ours / plain, medians; aim at most 2 for the writer, 3
// for the reader), "plain_ms", "records".
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/CarnetNotes.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchRounds.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <string>

#include "tests/support/main/BenchMain.h"

namespace {

// The fixture, the queries and the TEcole objects share this year, so changing it in one place
// only would leave the queries without rows.
constexpr int kAnneeBench = 2024;
// Must be a period the fixture leaves open: ours checks each record against the open period, and
// the benchmark stops unless every record is applied.
constexpr int kPeriodeOuverte = 2;

// Turns a failed statement into an exception, so that a round never times a query that read or
// wrote nothing because of an error.
void ExecBench(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct CarnetEnv
{
    // The order counts: DataModule1 is used only once the module is built, the cards need the
    // school, and the busiest teacher can be picked only after the class subjects have been shared
    // out.
    explicit CarnetEnv(int eleves) : eleves(eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        // The second figure grows by one for 25 pupils with a floor of 16: 300 pupils give max(16,
        // 12) = 16, 2,500 give 100.
        school = BuildSchoolFixture({eleves, std::max(16, eleves / 25), kAnneeBench});
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        AddReportCards(school);
        db.Commit();
        QSqlQuery q(db.Connection());
        // The remainder of the id by 8 picks the teacher: class subjects 8 and 16 go to
        // teacherIds[0], 9 and 17 to teacherIds[1]. The fixture must therefore supply at least
        // eight teachers.
        for (int t = 0; t < 8; ++t) {
            q.prepare(QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = ? WHERE ANNEESCOLAIRE = ? AND "
                                     "MATIERESCLASSEID % 8 = ?"));
            q.addBindValue(school.teacherIds.at(t));
            q.addBindValue(kAnneeBench);
            q.addBindValue(t);
            ExecBench(q);
        }
        // The teacher of the most card lines.
        q.prepare(
            QStringLiteral("SELECT mc.PROFID FROM MATIERES_CLASSES mc JOIN BULLETIN_ELEVE_MATIERE l ON "
                           "l.MATIEREID = mc.MATIERESCLASSEID WHERE mc.ANNEESCOLAIRE = ? GROUP BY mc.PROFID "
                           "ORDER BY COUNT(*) DESC, mc.PROFID LIMIT 1"));
        // A tie on the count goes to the lowest PROFID, so the same data gives the same teacher on
        // each run.
        q.addBindValue(kAnneeBench);
        ExecBench(q);
        professeurId = q.next() ? q.value(0).toInt() : 0;
        // The content does not matter, only its size: the plain round writes these 65,536 bytes
        // again as Pupitrelle.exe.
        Ecrit(programme.filePath(QStringLiteral("Pupitrelle.bin")), QByteArray(64 * 1024, 'P'));
        // QSettings outlives this object and even the process, which is why the destructor has to
        // take the value out again.
        QSettings().setValue(kReglagePupitrelle, programme.filePath(QStringLiteral("Pupitrelle.bin")));
    }
    ~CarnetEnv() { QSettings().remove(kReglagePupitrelle); }

    // Replaces the file if it exists, and throws when it cannot be opened or takes fewer bytes
    // than given.
    static void Ecrit(const QString &chemin, const QByteArray &octets)
    {
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size())
            throw Exception(QStringLiteral("cannot write ") + chemin);
    }

    // The size this school was built for; EnvCarnet compares it to decide whether the school can
    // be reused.
    int eleves;
    // Declared before the school and the folder, hence destroyed after them.
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    int professeurId = 0;
    // The folder and the program file in it are deleted with this member.
    QTemporaryDir programme;
};

// At most one school exists at a time; main hands over the callback that releases it.
std::unique_ptr<CarnetEnv> g_carnet;

// Keeps the school between calls of the same size, since the library may call a benchmark function
// several times while it settles the number of iterations. The reference holds only until a call
// with another size.
CarnetEnv &EnvCarnet(int eleves)
{
    if (!g_carnet || g_carnet->eleves != eleves) {
        // The old school must go first. With the assignment alone, the new one would be built and
        // its setting stored, and then the old destructor would remove that setting.
        g_carnet.reset();
        g_carnet = std::make_unique<CarnetEnv>(eleves);
    }
    return *g_carnet;
}

// A string[room] packed by hand: Latin-1 is what the fixture's texts need.
void PackTexte(char *o, const QString &texte, int room)
{
    // The text is cut before the conversion; Latin-1 gives one byte a character, so the length
    // fits the first byte and the text fits the room. The caller provides room + 1 bytes, already
    // zeroed: "7A" becomes 2, '7', 'A' and the rest stays 0.
    const QByteArray octets = texte.left(room).toLatin1();
    o[0] = static_cast<char>(octets.size());
    std::memcpy(o + 1, octets.constData(), static_cast<std::size_t>(octets.size()));
}

// Four bytes, lowest first, whatever the machine: 258 is written 02 01 00 00. The target needs no
// alignment.
void PackEntier(char *o, int v)
{
    qToLittleEndian<qint32>(v, o);
}

// Runs each side once untimed and compares their record counts before any timing, so that a ratio
// is given only when both wrote as many grade records.
void BM_CarnetProfesseur(benchmark::State &state)
{
    CarnetEnv &env = EnvCarnet(static_cast<int>(state.range(0)));
    // Fixes the time at 10 February 2025, 10:00, inside the school year, so the result does not
    // hang on the day of the run. Each way out of the function must call Clock::Reset, or the next
    // benchmark inherits this time.
    Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeBench + 1, 2, 10, 10, 0, 0));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    TEcole ecole(QStringLiteral("0"), kAnneeBench, QString(), false, TDateTime(), std::nullopt, false);
    TProfsBulletin profs(&ecole, env.professeurId);
    TProfBulletin *professeur = profs.Count() ? profs.GetItem(0) : nullptr;
    // Each side writes to its own folder, so neither overwrites the other's files.
    QTemporaryDir nous;
    QTemporaryDir nu;
    TCarnetNotes essai;
    // An empty return text means success. The null check comes first because the call needs a
    // teacher, and essai keeps the records of this trial for the count compared below.
    if (!professeur || !CreeCarnetNotes(professeur, nous.path(), {}, &essai).isEmpty() ||
        essai.Cotes.isEmpty()) {
        state.SkipWithError("the busiest teacher's gradebook is not written");
        Clock::Reset();
        return;
    }

    // Prepared once, outside the round, so that a round pays only for binding, running and
    // reading.
    QSqlQuery lignes(conn);
    lignes.setForwardOnly(true);
    // The lines are joined on the card alone, not on the class subject, so each class subject of
    // the teacher brings back every line of the card. The sort puts the rows of one subject and
    // pupil side by side, and the round relies on it to see where a pupil ends.
    lignes.prepare(QStringLiteral(
        "SELECT e.ELEVE_ID, e.NOM, e.PRENOM, s.CLASSE_CODE, s.SOUS_CLASSE, b.BULLETINID, b.BULLETINCLASSEID, "
        "mc.MATIEREID, mc.MATIERESCLASSEID, l.PERIODE_NUM, l.COTE, l.COTE_COMPORTEMENT, l.REMARQUE1, "
        "l.MATIEREID "
        "FROM MATIERES_CLASSES mc JOIN BULLETIN_CLASSE d ON d.CODEETUDE = mc.CODEETUDE AND d.CODEGRILLE = "
        "mc.CODEGRILLE AND d.ANNEESCOLAIRE = mc.ANNEESCOLAIRE JOIN BULLETIN_ELEVE b ON b.BULLETINCLASSEID = "
        "d.BULLETINCLASSEID JOIN ELEVES e ON e.ELEVE_ID = b.ELEVEID JOIN ETUDES s ON s.ELEVE_ID = e.ELEVE_ID "
        "AND "
        "s.ANNEE_SCOLAIRE = b.ANNEESCOLAIRE AND s.GRILLE_CODE = d.CODEGRILLE AND s.DATE_SORTIE IS NULL JOIN "
        "BULLETIN_ELEVE_MATIERE l ON "
        "l.BULLETINID = b.BULLETINID WHERE mc.PROFID = ? AND "
        "mc.ANNEESCOLAIRE = ? ORDER BY mc.MATIEREID, s.CLASSE_CODE, s.SOUS_CLASSE, e.NOM, e.PRENOM, "
        "e.ELEVE_ID, "
        "l.PERIODE_NUM"));
    QSqlQuery periodes(conn);
    periodes.setForwardOnly(true);
    // EXISTS rather than a join on MATIERES_CLASSES: a teacher with two subjects in one grid would
    // otherwise get each period twice.
    periodes.prepare(QStringLiteral(
        "SELECT p.BULLETINCLASSEID, p.PERIODENUM, p.LIBELLE, p.TYPE_COTE_COMPORT, p.COTE_TOTAL, "
        "p.COTE_COMPOR, "
        "p.DATE_FIN FROM BULLETIN_CLASSE_PERIODE p JOIN BULLETIN_CLASSE d ON d.BULLETINCLASSEID = "
        "p.BULLETINCLASSEID WHERE d.ANNEESCOLAIRE = ? AND EXISTS (SELECT 1 FROM MATIERES_CLASSES mc WHERE "
        "mc.CODEETUDE = d.CODEETUDE AND mc.CODEGRILLE = d.CODEGRILLE AND mc.ANNEESCOLAIRE = d.ANNEESCOLAIRE "
        "AND "
        "mc.PROFID = ?) ORDER BY p.BULLETINCLASSEID, p.PERIODENUM"));
    QSqlQuery matieres(conn);
    matieres.setForwardOnly(true);
    // DISTINCT because a subject taught in several classes has several rows in MATIERES_CLASSES
    // but needs one label.
    matieres.prepare(QStringLiteral(
        "SELECT DISTINCT m.MATIEREID, m.LIBELLE_OFFICIEL FROM MATIERES m JOIN MATIERES_CLASSES mc ON "
        "mc.MATIEREID = m.MATIEREID WHERE mc.PROFID = ? AND mc.ANNEESCOLAIRE = ? ORDER BY m.MATIEREID"));
    // Read once beforehand; the plain round only writes these bytes.
    const QByteArray octetsProgramme = [&] {
        QFile f(env.programme.filePath(QStringLiteral("Pupitrelle.bin")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    // Set by the plain round and read after it for the comparison and the counter.
    int records = 0;
    // Reads everything into four buffers inside the transaction, then writes the files once it is
    // closed.
    const auto plain = [&] {
        DataModule1->DBItm->StartTransaction();
        QFile programme(nu.filePath(QStringLiteral("Pupitrelle.exe")));
        programme.open(QIODevice::WriteOnly);
        programme.write(octetsProgramme);
        QByteArray cotes, eleves, bulletins, sujets;
        lignes.addBindValue(env.professeurId);
        lignes.addBindValue(kAnneeBench);
        ExecBench(lignes);
        // The pupil and subject being gathered; -1 means that no row has been seen yet.
        int eleve = -1, matiere = -1, numero = 0, derniere = 0, definition = 0;
        QString nom, classe;
        // Writes the record of the pupil just finished. It does nothing before the first row, when
        // there is no pupil to close.
        const auto finEleve = [&] {
            if (eleve < 0)
                return;
            // 84 bytes: the class at 8 takes 21 bytes and is padded to 32, the name at 36 takes 41
            // and is padded to 80. The zeroed array supplies the padding.
            char r[84] = {};
            PackEntier(r, numero);
            PackEntier(r + 4, derniere);
            PackTexte(r + 8, classe, 20);
            PackEntier(r + 32, eleve);
            PackTexte(r + 36, nom, 40);
            PackEntier(r + 80, definition);
            eleves.append(r, 84);
        };
        // The lambda runs many times, so the count starts again each round.
        records = 0;
        while (lignes.next()) {
            // Keeps the line only if it belongs to the class subject it was joined to. If a card
            // has lines for class subjects 5 and 9 and the teacher gives only 5, both rows are
            // read and the one for 9 is dropped.
            if (lignes.value(13).toInt() != lignes.value(8).toInt())
                continue;
            const int e = lignes.value(0).toInt();
            const int m = lignes.value(7).toInt();
            // A pupil with two of the teacher's subjects gets two records. The number rises only
            // with the subject: for subjects 3, 3, 7 the pupils are numbered 1, 1, 2.
            if (e != eleve || m != matiere) {
                // Must come before the assignments below, as it still needs the previous pupil's
                // name, class and definition.
                finEleve();
                if (m != matiere)
                    ++numero;
                eleve = e;
                matiere = m;
                nom = lignes.value(1).toString().toUpper() + QLatin1Char(' ') + lignes.value(2).toString();
                classe = lignes.value(3).toString() + QLatin1Char(' ') + lignes.value(4).toString();
                definition = lignes.value(6).toInt();
            }
            // 136 bytes: five integers up to 20, two string[6] at 20 and 27, then a string[100] at
            // 34 that ends at 135, and one byte of padding. The reader's benchmark unpacks the
            // same offsets.
            char r[136] = {};
            PackEntier(r, e);
            PackEntier(r + 4, lignes.value(5).toInt());
            PackEntier(r + 8, lignes.value(9).toInt());
            PackEntier(r + 12, m);
            PackEntier(r + 16, lignes.value(8).toInt());
            PackTexte(r + 20, lignes.value(10).toString(), 6);
            PackTexte(r + 27, lignes.value(11).toString(), 6);
            PackTexte(r + 34, lignes.value(12).toString(), 100);
            derniere = m;
            cotes.append(r, 136);
            ++records;
        }
        // No further row comes to close the last pupil, so it is done here.
        finEleve();
        periodes.addBindValue(kAnneeBench);
        periodes.addBindValue(env.professeurId);
        ExecBench(periodes);
        while (periodes.next()) {
            // 68 bytes: the label at 8 ends at 49, where the flag sits; two bytes of padding bring
            // the floats to 52 and 56, and the date is a double at 60.
            char r[68] = {};
            PackEntier(r, periodes.value(0).toInt());
            PackEntier(r + 4, periodes.value(1).toInt());
            PackTexte(r + 8, periodes.value(2).toString(), 40);
            r[49] = periodes.value(3).toInt() != 0 ? 1 : 0;
            qToLittleEndian<float>(periodes.value(4).toFloat(), r + 52);
            qToLittleEndian<float>(periodes.value(5).toFloat(), r + 56);
            qToLittleEndian<double>(BenchStoredDate(periodes.value(6)).Value(), r + 60);
            bulletins.append(r, 68);
        }
        matieres.addBindValue(env.professeurId);
        matieres.addBindValue(kAnneeBench);
        ExecBench(matieres);
        for (int n = 1; matieres.next(); ++n) {
            // Numbered from 1 in ascending MATIEREID, the order in which numero counts the
            // subjects too. The label ends at 45 and is padded to 48.
            char r[48] = {};
            PackEntier(r, n);
            PackTexte(r + 4, matieres.value(1).toString(), 40);
            sujets.append(r, 48);
        }
        // Closed before the files are written, so the transaction covers the reads alone.
        DataModule1->DBItm->Commit();
        // Pairs each file name with a pointer to its buffer, which avoids copying the bytes. With
        // Pupitrelle.exe they make the five files.
        for (const auto &[fichier, octets] :
             {std::pair{kFichierCotes, &cotes}, std::pair{kFichierEleves, &eleves},
              std::pair{kFichierBulletins, &bulletins}, std::pair{kFichierMatieres, &sujets}}) {
            QFile f(nu.filePath(fichier));
            f.open(QIODevice::WriteOnly);
            f.write(*octets);
        }
    };
    // An untimed round that fills in the record count.
    plain();
    if (records != essai.Cotes.size()) {
        const std::string message =
            QStringLiteral("the two sides write different records (plain %1, ours %2)")
                .arg(records)
                .arg(essai.Cotes.size())
                .toStdString();
        state.SkipWithError(message.c_str());
        Clock::Reset();
        return;
    }
    // Ours is called without the essai argument here, so the timed rounds do not ask for the
    // records back.
    RunPlainBesideOurs(state, records, plain,
                       [&] { benchmark::DoNotOptimize(CreeCarnetNotes(professeur, nous.path())); });
    state.counters["records"] = records;
    Clock::Reset();
}

// The two sides write different grades, 10 for plain and 11 for ours, so that each finds every
// stored grade to be changed when it follows the other.
void BM_RecuperationCarnet(benchmark::State &state)
{
    CarnetEnv &env = EnvCarnet(static_cast<int>(state.range(0)));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    TEcole ecole(QStringLiteral("0"), kAnneeBench, QString(), false, TDateTime(), std::nullopt, false);

    // The open period's lines of the secondary cards, as a gradebook gives them.
    QList<TCoteCarnet> base;
    {
        QSqlQuery q(conn);
        q.prepare(QStringLiteral(
            "SELECT b.ELEVEID, b.BULLETINID, l.PERIODE_NUM, mc.MATIEREID, l.MATIEREID, l.COTE_COMPORTEMENT, "
            "l.REMARQUE1 FROM BULLETIN_ELEVE_MATIERE l JOIN BULLETIN_ELEVE b ON b.BULLETINID = l.BULLETINID "
            "JOIN "
            "MATIERES_CLASSES mc ON mc.MATIERESCLASSEID = l.MATIEREID WHERE b.ANNEESCOLAIRE = ? AND "
            "l.PERIODE_NUM = ? ORDER BY b.ELEVEID, l.MATIEREID"));
        q.addBindValue(kAnneeBench);
        q.addBindValue(kPeriodeOuverte);
        ExecBench(q);
        // The grade is left empty in each record because fichier sets it before encoding.
        while (q.next())
            base.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                         q.value(4).toInt(), QString(), q.value(5).toString(), q.value(6).toString()});
    }
    QTemporaryDir dossier;
    // Writes the whole file anew with one grade for every record. Both sides call it inside their
    // round, so its cost weighs on both.
    const auto fichier = [&](const QString &cote) {
        QByteArray octets;
        for (TCoteCarnet r : std::as_const(base)) {
            r.Cote = cote;
            octets += CodecCarnet::Encode(r);
        }
        CarnetEnv::Ecrit(FichierCarnet(dossier.path(), kFichierCotes), octets);
    };

    // The bare round does the same work: the file unpacked, the pupils'
    // current cards and the lines of the open period read 32 pupils at a
    // time, and an UPDATE bound for each line whose grade differs.
    constexpr int kParLecture = 32;
    // The number of marks is fixed when the statement is prepared, so one text with 32 marks
    // serves for every group of pupils.
    QString places;
    for (int i = 0; i < kParLecture; ++i)
        places += i ? QStringLiteral(", ?") : QStringLiteral("?");
    QSqlQuery lecture(conn);
    lecture.setForwardOnly(true);
    // Positions: 0 is the year, 1 the period, 2 to 33 the pupils.
    lecture.prepare(
        QStringLiteral("SELECT b.ELEVEID, l.BULLETINID, l.MATIEREID, l.COTE, l.COTE_COMPORTEMENT, "
                       "l.REMARQUE1 FROM BULLETIN_ELEVE_MATIERE l JOIN BULLETIN_ELEVE b ON "
                       "b.BULLETINID = l.BULLETINID WHERE b.ANNEESCOLAIRE = ? AND l.PERIODE_NUM = ? "
                       "AND b.ELEVEID IN (") +
        places + QLatin1Char(')'));
    // Like ours, the write stamps DATE_MODIF and holds only over the grade
    // that was read.
    QSqlQuery miseAJour(conn);
    miseAJour.prepare(
        QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = ?, DATE_MODIF = ? WHERE BULLETINID "
                       "= ? AND PERIODE_NUM = ? AND MATIEREID = ? AND COTE = ?"));
    // Writes and unpacks the file, loads the stored grades into a hash, then updates the lines
    // whose grade differs.
    const auto plain = [&] {
        fichier(QStringLiteral("10"));
        QFile f(FichierCarnet(dossier.path(), kFichierCotes));
        f.open(QIODevice::ReadOnly);
        const QByteArray octets = f.readAll();
        struct Record
        {
            int eleve, bulletin, periode, cours;
            QString cote;
        };
        std::vector<Record> records;
        QList<int> eleves;
        // Takes whole records only: 300 bytes would give two and leave the last 28 unread.
        for (qsizetype at = 0; at + 136 <= octets.size(); at += 136) {
            const char *o = octets.constData() + at;
            // The subject at 12 is skipped, as the class subject at 16 identifies the line. The
            // grade's length is read as unsigned, so it cannot turn negative.
            records.push_back({qFromLittleEndian<qint32>(o), qFromLittleEndian<qint32>(o + 4),
                               qFromLittleEndian<qint32>(o + 8), qFromLittleEndian<qint32>(o + 16),
                               QString::fromLatin1(o + 21, static_cast<unsigned char>(o[20]))});
            // The records follow the ELEVEID order of base, so a look at the last pupil is enough
            // to list each one once.
            if (eleves.isEmpty() || eleves.last() != records.back().eleve)
                eleves << records.back().eleve;
        }
        DataModule1->DBItm->StartTransaction();
        // One stamp for all the updates of the round.
        const QDateTime maintenant = QDateTime::currentDateTime();
        QHash<std::pair<int, int>, QString> stockees; // (card, class subject) -> grade
        // 70 pupils, for example, take three reads of 32, 32 and 6.
        for (qsizetype debut = 0; debut < eleves.size(); debut += kParLecture) {
            lecture.bindValue(0, kAnneeBench);
            lecture.bindValue(1, kPeriodeOuverte);
            // The marks left over in the last group get -1, which stands for no pupil; every mark
            // needs a value, or one from the previous group would be read again.
            for (int i = 0; i < kParLecture; ++i)
                lecture.bindValue(2 + i, debut + i < eleves.size() ? eleves.at(debut + i) : -1);
            ExecBench(lecture);
            while (lecture.next())
                stockees.insert({lecture.value(1).toInt(), lecture.value(2).toInt()},
                                lecture.value(3).toString());
            // Releases the result before the statement is bound and run again.
            lecture.finish();
        }
        for (const Record &r : records) {
            // A line that was not read, or that already holds the grade, gets no UPDATE.
            const auto stockee = stockees.constFind({r.bulletin, r.cours});
            if (stockee == stockees.cend() || *stockee == r.cote)
                continue;
            miseAJour.bindValue(0, r.cote);
            miseAJour.bindValue(1, maintenant);
            miseAJour.bindValue(2, r.bulletin);
            miseAJour.bindValue(3, r.periode);
            miseAJour.bindValue(4, r.cours);
            // The grade as read, so that a line changed in between would not be overwritten.
            miseAJour.bindValue(5, *stockee);
            ExecBench(miseAJour);
        }
        DataModule1->DBItm->Commit();
    };
    // Carried out of the lambda for the check below.
    int appliques = 0;
    const auto ours = [&] {
        fichier(QStringLiteral("11"));
        const TRecuperationCarnet r = RecupereCarnetNotes(ecole, dossier.path());
        appliques = r.Appliques;
        if (!r.Erreur.isEmpty())
            throw Exception(r.Erreur);
    };
    // Plain goes first and leaves 10 everywhere, so ours, with 11, has every line to change.
    plain();
    ours();
    // The second test matters because 0 applied of 0 records would otherwise pass.
    if (appliques != base.size() || base.isEmpty()) {
        const std::string message = QStringLiteral("not every record was applied (%1 of %2)")
                                        .arg(appliques)
                                        .arg(base.size())
                                        .toStdString();
        state.SkipWithError(message.c_str());
        return;
    }
    RunPlainBesideOurs(state, base.size(), plain, ours);
    state.counters["records"] = static_cast<double>(base.size());
}

// Manual time is needed because a round runs both sides, and only ours belongs in the "Time"
// column.
BENCHMARK(BM_CarnetProfesseur)->Arg(300)->Arg(2500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecuperationCarnet)->Arg(300)->Arg(2500)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// The callback allows the school and its database module to be released before static objects are
// destroyed at exit.
int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_carnet.reset(); });
}
