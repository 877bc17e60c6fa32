// What the offline tablets' school file costs on the demo school (one class
// per 25 pupils), every present pupil with a JPEG photo (120 by 150). The
// school year is loaded once, as the tablet holds it during a preparation.
//
// BM_HorsLigne/pupils: the first write (no file yet).
// - plain: in one transaction a prepared QSqlQuery reads the year's photos;
//   each is decoded and encoded as JPEG of quality 80; the eight fields and
//   one row per present pupil are written with the SQLite library (one
//   prepared insert, one transaction, beside the final name, synced,
//   renamed);
// - ours (the "Time" column): EcritFichierHorsLigne.
// BM_HorsLigneMiseAJour/pupils: 1% of the pupils changed (a new first name
// and a photo changed since the last write).
// - plain: the first write again (ours, file removed);
// - ours: EcritFichierHorsLigne over the file of the round before.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours is read back after the rounds (every present pupil once, with his
// photo, the changes there); a wrong result reports an error instead of a
// figure and the run fails. The database is SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/WorkstationSettings.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "kiosks/tablets/OffLineEcole.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TFileTable.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

// One year serves the fixture, the loaded TEcole and the ETUDES filter of HlPlain; they have to
// agree, or the plain query would find no photos for the pupils it writes.
constexpr int kHlBenchAnnee = 2024;
// The class count comes from an integer division: 300 pupils give 12 classes, 3000 give 120, and
// 310 would still give 12.
constexpr int kHlBenchParClasse = 25;

// The buffer writes straight into data, so the bytes are there as soon as save returns. A quality
// of -1 leaves the choice to Qt's default; HlPlain passes kHorsLigneQualitePhoto instead.
QByteArray HlBenchEncode(const QImage &image, const char *format, int qualite = -1)
{
    QByteArray data;
    QBuffer b(&data);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format, qualite);
    return data;
}

// Photos of a school's size, each its own picture with a camera's grain.
QByteArray HlBenchPhoto(int n)
{
    // RGB32 holds one 32-bit value per pixel, which is what lets the loop treat a scan line as an
    // array of QRgb.
    QImage image(120, 150, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The unsigned product wraps at 32 bits and the shift keeps its top four bits, so the
            // grain lies between 0 and 15. For x = 1, y = 0, n = 0 it is 2, and the pixel below
            // becomes (4, 0, 3).
            const int grain = int((unsigned(x * 31 + y * 17 + n) * 2654435761u) >> 28);
            line[x] = qRgb((x * 2 + n + grain) % 256, (y + n * 7) % 256, ((x ^ y) + n * 13 + grain) % 256);
        }
    }
    QPainter p(&image);
    // The left edge moves from 20 to 39 with n, so the ellipse, 80 wide, ends at 119 at the
    // furthest and stays inside the 120 pixels.
    p.drawEllipse(20 + n % 20, 20, 80, 100);
    return HlBenchEncode(image, "JPG");
}

// What both benchmarks need at one size: the database with its photos, the loaded school year and
// a scratch folder. It also remembers two user settings, which the destructor puts back.
struct HlBenchEnv
{
    // The order counts: Ecrit needs DataModule1, the fixture's pupil ids and the loaded year, so
    // it comes after these three.
    explicit HlBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterMealsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / kHlBenchParClasse, kHlBenchAnnee});
        // The fixed day lies within the 2024 school year, after the photo date set by Ecrit and
        // before the one set by ChangePhotos.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 7, 0, 0));
        // Read before any school file is written. A key that does not exist gives an invalid
        // QVariant, which the destructor takes as the sign to remove it.
        auto cle = UserRegistryKey();
        for (const QString &nom : {kHorsLigneLastUpdate, kHorsLigneAnnee})
            anciennes.append({nom, cle->value(nom)});
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kHlBenchAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        Ecrit();
        // The process id keeps two benchmarks running at once out of each other's folder; what an
        // earlier process with the same id left there is removed first.
        dossier = QDir::tempPath() +
                  QStringLiteral("/quio-horsligne-bench-%1").arg(QCoreApplication::applicationPid());
        QDir(dossier).removeRecursively();
        QDir().mkpath(dossier);
        ours = dossier + QStringLiteral("/horsligne.qio");
        plain = dossier + QStringLiteral("/plain.qio");
    }
    // The school year is released first, while the data module is still there; the module goes
    // later, with the other members.
    ~HlBenchEnv()
    {
        ecole.reset();
        QDir(dossier).removeRecursively();
        auto cle = UserRegistryKey();
        for (const auto &[nom, valeur] : std::as_const(anciennes))
            if (valeur.isValid())
                cle->setValue(nom, valeur);
            else
                cle->remove(nom);
    }

    // Stores a photo for each present pupil and fills presents, the list against which both sides'
    // files are checked. One transaction covers all the inserts; a failed one rolls back and
    // throws.
    void Ecrit()
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery photo(db->Connection());
        photo.prepare(
            QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, DATE_MODIF) VALUES (?, ?, ?)"));
        // Counts present pupils only and is the seed of HlBenchPhoto, so consecutive pupils get
        // different pictures.
        int n = 0;
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            // The same test as in HlPlain. If the two differed, the number of rows written would
            // no longer match presents.
            if (!e || e->FlgSortie)
                continue;
            photo.bindValue(0, id);
            photo.bindValue(1, HlBenchPhoto(n));
            photo.bindValue(2, QStringLiteral("2024-09-01 08:30:00"));
            if (!photo.exec()) {
                db->Rollback();
                throw Exception(photo.lastError().text());
            }
            presents.append(id);
            ++n;
        }
        db->Commit();
        // Rows just inserted in bulk may have no planner statistics yet on PostgreSQL; gathering
        // them here keeps the first rounds from running on a poor plan.
        if (db->Profile().kind == SqlDialect::Kind::PostgreSQL)
            db->Execute(QStringLiteral("ANALYZE"));
    }

    // 1% of the pupils: a photo changed after any write of the rounds.
    void ChangePhotos()
    {
        // The environment can be used again, so the list starts afresh and does not grow with a
        // second call.
        changes.clear();
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(QStringLiteral("UPDATE PHOTO_ELEVE SET DATE_MODIF = ? WHERE ELEVE_ID = ?"));
        // Indexes 0, 100, 200 and so on: 250 present pupils give three changes, and a list that is
        // not empty gives at least one.
        for (int i = 0; i < presents.size(); i += 100) {
            // The date stays ahead of the rounds' writes, so the same photos count as changed in
            // each round; the benchmark expects that of the last one.
            q.bindValue(0, QStringLiteral("2030-01-01 00:00:00"));
            q.bindValue(1, presents[i]);
            if (!q.exec())
                throw Exception(q.lastError().text());
            changes.append(presents[i]);
        }
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // Ids of the pupils with a photo, in the fixture's order; changes is the part of them taken by
    // ChangePhotos.
    QList<int> presents;
    QList<int> changes;
    QString dossier, ours, plain;
    QList<QPair<QString, QVariant>> anciennes;
};

TBenchEnvCache<HlBenchEnv, TdmComposant> g_horsLigne;
bool g_horsLigneFaux = false;

// SkipWithError marks the benchmark but does not leave the function, and the flag is what makes
// main return 1.
void HlBenchErreur(benchmark::State &state, const char *message)
{
    g_horsLigneFaux = true;
    state.SkipWithError(message);
}

// ---------------------------------------------------------------- plain side

void HlPlainSqlite(int rc, sqlite3 *db)
{
    // SQLITE_ROW and SQLITE_DONE are the normal answers of sqlite3_step, so one check serves
    // opening, executing, preparing and stepping.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
}

// Works in two passes: the photos go into a hash by pupil id, then the loaded classes are walked
// and each row picks its photo from there. The final name changes at the last step only.
void HlPlain(HlBenchEnv &env)
{
    QHash<int, QByteArray> photos;
    TDatabase *base = DataModule1->DBItm;
    base->StartTransaction();
    {
        // The inner block ends the query before the commit, so no open cursor is left on the
        // transaction.
        QSqlQuery q(base->Connection());
        // Has to be set before the query runs; it lets the driver drop rows already passed instead
        // of caching all the photos.
        q.setForwardOnly(true);
        // EXISTS instead of a join: a pupil with two ETUDES rows for the year still gives his
        // photo once.
        q.prepare(
            QStringLiteral("SELECT P.ELEVE_ID, P.PHOTO FROM PHOTO_ELEVE P WHERE P.PHOTO IS NOT NULL AND "
                           "EXISTS (SELECT 1 FROM ETUDES E WHERE E.ELEVE_ID = P.ELEVE_ID AND "
                           "E.ANNEE_SCOLAIRE = ?)"));
        q.bindValue(0, kHlBenchAnnee);
        if (!q.exec())
            throw Exception(q.lastError().text());
        while (q.next()) {
            QImage image;
            // A photo that cannot be decoded stays out of the hash, and its pupil is then written
            // with a null PIX.
            if (image.loadFromData(q.value(1).toByteArray()))
                photos.insert(q.value(0).toInt(), HlBenchEncode(image, "JPG", kHorsLigneQualitePhoto));
        }
    }
    base->Commit();

    const QString temporaire = env.plain + QStringLiteral(".tmp");
    // A file left by an interrupted round would already hold the tables, and CREATE TABLE would
    // fail.
    QFile::remove(temporaire);
    sqlite3 *db = nullptr;
    HlPlainSqlite(sqlite3_open(QFile::encodeName(temporaire).constData(), &db), db);
    // No journal and no syncing by SQLite: a failure can spoil the temporary file only, and one
    // fsync at the end replaces the many. The version and the two tables follow the layout that
    // TFileTable loads in BM_HorsLigne.
    HlPlainSqlite(
        sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; PRAGMA user_version=1; "
                     "CREATE TABLE FIELDS (POS INTEGER PRIMARY KEY, NAME TEXT NOT NULL, TYPE INTEGER NOT "
                     "NULL, SIZE INTEGER NOT NULL); CREATE TABLE ROWS (C0, C1, C2, C3, C4, C5, C6, C7)",
                     nullptr, nullptr, nullptr),
        db);
    sqlite3_stmt *st = nullptr;
    HlPlainSqlite(sqlite3_prepare_v2(db, "INSERT INTO FIELDS VALUES (?,?,?,?)", -1, &st, nullptr), db);
    // The position here is the POS stored and the number of the column in ROWS, while bound
    // parameters count from 1: PIX is POS 7, column C7, parameter 8. The sizes of 50 match the
    // left(50) cuts below.
    const struct
    {
        const char *nom;
        TFieldType type;
        int taille;
    } champs[] = {{"ID", TFieldType::ftInteger, 0},        {"NOM", TFieldType::ftString, 50},
                  {"PRENOM", TFieldType::ftString, 50},    {"CLASSEID", TFieldType::ftString, 50},
                  {"CLASSELIB", TFieldType::ftString, 50}, {"ANNEE", TFieldType::ftInteger, 0},
                  {"RADIE", TFieldType::ftInteger, 0},     {"PIX", TFieldType::ftBlob, 0}};
    for (int f = 0; f < 8; ++f) {
        sqlite3_bind_int(st, 1, f);
        // SQLITE_STATIC fits because the names are literals that outlive the statement; the
        // pupils' texts are temporary, hence SQLITE_TRANSIENT, which makes SQLite copy them.
        sqlite3_bind_text(st, 2, champs[f].nom, -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, int(champs[f].type));
        sqlite3_bind_int(st, 4, champs[f].taille);
        HlPlainSqlite(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    HlPlainSqlite(sqlite3_prepare_v2(db, "INSERT INTO ROWS VALUES (?,?,?,?,?,?,?,?)", -1, &st, nullptr), db);
    TEcole &ecole = *env.ecole;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        // The cut counts UTF-16 units before the conversion, so 50 accented letters can make 100
        // bytes; the byte length is therefore taken from the converted array.
        const QByteArray cle = classe->CleClasse.left(50).toUtf8(),
                         libelle = classe->GetLibelle().left(50).toUtf8();
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie)
                continue;
            const QByteArray nom = e->GetNomMajuscule().left(50).toUtf8(),
                             prenom = e->PRENOM.left(50).toUtf8();
            sqlite3_bind_int64(st, 1, e->ELEVE_ID);
            sqlite3_bind_text(st, 2, nom.constData(), int(nom.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, prenom.constData(), int(prenom.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, cle.constData(), int(cle.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, libelle.constData(), int(libelle.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 6, classe->Niveau);
            // RADIE is a constant 0 because pupils who left were skipped above.
            sqlite3_bind_int64(st, 7, 0);
            // No entry in the hash gives an empty array, stored as NULL and not as an empty blob.
            const QByteArray photo = photos.value(e->ELEVE_ID);
            if (photo.isEmpty())
                sqlite3_bind_null(st, 8);
            else
                sqlite3_bind_blob(st, 8, photo.constData(), int(photo.size()), SQLITE_TRANSIENT);
            HlPlainSqlite(sqlite3_step(st), db);
            sqlite3_reset(st);
        }
    }
    // Finalized before the close, since sqlite3_close refuses a connection that still has prepared
    // statements.
    sqlite3_finalize(st);
    HlPlainSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    // The rows must be on disk before the rename, or a power cut could leave the final name on an
    // incomplete file. The connection is closed by now, so the file is opened again for the sync.
    const int fd = ::open(QFile::encodeName(temporaire).constData(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    // Both names are in one folder, so the rename replaces the file of the round before in a
    // single step.
    std::filesystem::rename(QFile::encodeName(temporaire).toStdString(),
                            QFile::encodeName(env.plain).toStdString());
}

// Removing the file forces a first write. This is the measured side of BM_HorsLigne and the plain
// side of BM_HorsLigneMiseAJour, where it leaves a complete file in env.ours for the update to
// work on.
void HlOursNeuf(HlBenchEnv &env)
{
    QFile::remove(env.ours);
    EcritFichierHorsLigne(env.ecole.get(), env.ours, QString());
}

// Every present pupil once, with a photo; `prenoms` checked when given.
bool HlRelu(HlBenchEnv &env, const QHash<int, QString> &prenoms)
{
    const TOffLineEcole lu(QStringLiteral("école"), env.ours);
    // The equal count, together with finding each id below, rules out duplicates: with A, B and C
    // present, a file holding A, B and B passes the count but fails on C.
    if (lu.NbEleves() != env.presents.size())
        return false;
    for (int id : std::as_const(env.presents)) {
        const TEleve *e = env.ecole->GetEleveById(id);
        // The search goes through the pupil's own class, so a pupil filed under another class
        // fails too.
        const TOffLineClasse *c = lu.FindClasseById(e->Classe->CleClasse);
        const TOffLineEleve *o = c ? c->FindEleve(id) : nullptr;
        if (!o || !o->HasPhoto() || (prenoms.contains(id) && o->PRENOM != prenoms.value(id)))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- benchmarks

void BM_HorsLigne(benchmark::State &state)
{
    HlBenchEnv &env = g_horsLigne.Get(int(state.range(0)));
    RunPlainBesideOurs(
        state, state.range(0), [&env] { HlPlain(env); }, [&env] { HlOursNeuf(env); });
    // Checked after the rounds, outside the measured work; the empty hash means that no first name
    // is compared.
    if (!HlRelu(env, {}))
        HlBenchErreur(state, "the school file does not hold every present pupil once with his photo");
    TFileTable plain;
    // The fields are declared before the load. Only the number of rows is compared on this side.
    AjouteChampsHorsLigne(plain);
    plain.LoadFromFile(env.plain);
    if (plain.RecordCount() != env.presents.size())
        HlBenchErreur(state, "the plain side did not write every pupil");
}

void BM_HorsLigneMiseAJour(benchmark::State &state)
{
    HlBenchEnv &env = g_horsLigne.Get(int(state.range(0)));
    // Done before the rounds, so the database update is not part of either side's time.
    env.ChangePhotos();
    int tour = 0;
    QHash<int, QString> prenoms;
    TEcritureHorsLigne bilan;
    RunPlainBesideOurs(
        state, state.range(0), [&env] { HlOursNeuf(env); },
        [&] {
            // A new first name for 1% of the pupils at each round.
            ++tour;
            // The names change in memory only, not in the database. The round number makes each
            // name differ from the last one written; a repeated name would leave nothing to
            // update.
            for (int id : std::as_const(env.changes)) {
                TEleve *e = env.ecole->GetEleveById(id);
                e->PRENOM = QStringLiteral("Prénom %1").arg(tour);
                prenoms.insert(id, e->PRENOM);
            }
            bilan = EcritFichierHorsLigne(env.ecole.get(), env.ours, QString());
        });
    // bilan is that of the last round: with 300 present pupils it must show no rebuild, three
    // pupils modified and three photos. The file is read back only when these counts hold.
    if (bilan.reconstruit || bilan.modifies != env.changes.size() || bilan.photos != env.changes.size()) {
        qWarning("reconstruit %d (%s) modifies %d photos %d changes %d", int(bilan.reconstruit),
                 qPrintable(bilan.raison), bilan.modifies, bilan.photos, int(env.changes.size()));
        HlBenchErreur(state, "the update did not rewrite exactly the changed pupils");
    } else if (!HlRelu(env, prenoms))
        HlBenchErreur(state, "the updated file lacks a pupil, a photo or a change");
}

// Manual time keeps the plain side out of the "Time" column. The two benchmarks of a size are
// registered one after the other and so ask for the same environment in turn.
BENCHMARK(BM_HorsLigne)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HorsLigneMiseAJour)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HorsLigne)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HorsLigneMiseAJour)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_horsLigne.Reset(); });
    // A wrong result wins over the library's own return code, which could be 0 even after an error
    // was reported.
    return g_horsLigneFaux ? 1 : rc;
}
