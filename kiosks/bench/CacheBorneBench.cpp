// What building the kiosk's cache costs on the demo school (one class per
// 25 pupils): every present pupil has a JPEG photo, a payment and a week of
// meals; every staff member a photo. The school year is loaded once, as the
// kiosk holds it; each round builds the four files.
//
// BM_CacheBorne/pupils:
// - plain: in one transaction, prepared QSqlQuery statements read the
//   year's payment and meal sums per person and the pupils' and staff's
//   photos; each photo is decoded and written as PNG; the four files are
//   written with the SQLite library (one prepared insert, one transaction,
//   beside the final name, renamed);
// - ours (the "Time" column): TCacheBorne::FillDataSets online.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours is checked after the rounds (every present pupil once, with his
// balance and his photo); a wrong result reports an error instead of a
// figure and the run fails. The database is SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "kiosks/CacheBorne.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/Class_Personnel.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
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

// Both sides start from the same database and the same loaded school, and differ in how they reach
// the four files. The environment fills the database and keeps in attendus the balance it expects
// for each present pupil. PlainCache and TCacheBorne then write files of the same names into two
// separate folders, round after round. After the timed rounds BM_CacheBorne reads back the pupils'
// file of each side: ours is checked row by row against attendus, the plain one by its row count.
// A mismatch sets g_cacheFaux, which main turns into the exit code.
constexpr int kCacheBenchAnnee = 2024;
// Gives the fixture its number of classes by whole division: 300 pupils make 12 classes, 3000 make
// 120.
constexpr int kCacheBenchParClasse = 25;
// Meals per pupil, which are also consecutive days from 2 September in Ecrit: 5 gives the 2nd to
// the 6th. Above 29 the day would run past 30 September. The expected balance uses the same
// constant, so both move together.
constexpr int kCacheBenchRepas = 5;

// Serves both the stored JPEG photos and the plain side's PNG files. A quality of -1 leaves the
// choice to Qt's default for the format.
QByteArray CacheBenchEncode(const QImage &image, const char *format, int qualite = -1)
{
    QByteArray data;
    QBuffer b(&data);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format, qualite);
    return data;
}

// Photos of a school's size (120 by 150), each its own picture.
QByteArray CacheBenchPhoto(int n)
{
    // RGB32 holds four bytes a pixel, which is what lets the loop write each scan line through a
    // QRgb pointer.
    QImage image(120, 150, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            // A little grain, as a camera gives.
            const int grain = int((unsigned(x * 31 + y * 17 + n) * 2654435761u) >> 28);
            // The grain is the top four bits of a 32-bit product that wraps, so 0 to 15, and the
            // remainders keep each channel within 0 to 255. At x = 0, y = 0 and n = 1 the grain is
            // 9, which gives red 10, green 7 and blue 22. The same n gives the same picture on
            // each run.
            line[x] = qRgb((x * 2 + n + grain) % 256, (y + n * 7) % 256, ((x ^ y) + n * 13 + grain) % 256);
        }
    }
    QPainter p(&image);
    // The left edge moves from 20 to 39 with n; at most 39 + 80 = 119, so the ellipse stays inside
    // the 120-pixel width.
    p.drawEllipse(20 + n % 20, 20, 80, 100);
    return CacheBenchEncode(image, "JPG");
}

// Everything one pupil count needs, built once and shared by its rounds. The module is the first
// member and so the last destroyed: the school and its data go before the database they came from.
struct CacheBenchEnv
{
    explicit CacheBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterMealsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / kCacheBenchParClasse, kCacheBenchAnnee});
        // A fixed day within the school year, later than the meals and payments that Ecrit dates
        // in August and September 2024.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 7, 0, 0));
        GlobalParams.FLG_TARIF = false;
        TTypesRepas types;
        auto *t = new TTypeRepas;
        t->LIBELLE = QStringLiteral("Repas chaud");
        t->TYPE_REPAS = kTypeRepasRepas;
        t->MONTANT = Currency::FromString(QStringLiteral("3.10"));
        types.Add(t);
        types.Save();
        // The school is loaded after the meal type is saved, because PlainCache takes the types
        // from it, and before Ecrit, which asks it which pupils are present. The type's Id is
        // likewise read only after Save, while types still exists.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kCacheBenchAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        Ecrit(t->Id);
        ours = BenchFolder(QStringLiteral("ours"));
        plain = BenchFolder(QStringLiteral("plain"));
    }

    // The process number keeps two runs at the same time out of each other's folders, and what an
    // earlier process with the same number left is cleared first. The arg calls apply to the
    // literal alone, so a percent sign in the temporary path is left as it is.
    static QString BenchFolder(const QString &name)
    {
        const QString path = QDir::tempPath() + QStringLiteral("/quio-cache-bench-%1-%2")
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }
    ~CacheBenchEnv()
    {
        // Released by hand while the module is still alive; the remaining members follow in
        // reverse order once this body ends.
        ecole.reset();
        QDir(ours).removeRecursively();
        QDir(plain).removeRecursively();
    }

    // Writes each present pupil's meals, payment and photo, then the staff's photos, in one
    // transaction. The first present pupil (n = 0) pays 20 and eats five meals at 3.10, so 20 -
    // 15.50 = 4.50 is expected; the next pays 21 for five at 2.75, so 7.25.
    void Ecrit(int typeId)
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery repas(db->Connection()), paiement(db->Connection()), photo(db->Connection()),
            personnel(db->Connection());
        // PERSONNEL_ID is a literal 0 and takes no placeholder, so COUT is bound at position 4 and
        // the year at 5. The 0 matters to PlainCache, whose sums take it as no staff member.
        repas.prepare(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
                                     "PERSONNEL_ID, COUT, FLG_REPAS_PRIS, ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, 0, ?, 1, ?)"));
        paiement.prepare(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, "
                                        "MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE) "
                                        "VALUES (?, ?, 0, ?, 1, ?, ?)"));
        photo.prepare(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, DATE_MODIF) VALUES (?, ?, ?)"));
        personnel.prepare(QStringLiteral("UPDATE PERSONNEL SET PHOTO = ? WHERE PERSONNEL_ID = ?"));
        // Rolls back before raising, so a failed insert leaves neither half the data nor an open
        // transaction behind.
        auto run = [db](QSqlQuery &q) {
            if (!q.exec()) {
                db->Rollback();
                throw Exception(q.lastError().text());
            }
        };
        int repasId = 1, n = 0;
        for (int id : school.studentIds) {
            // A pupil the school doesn't hold, or who has left, gets no rows and no entry in
            // attendus. The size of attendus is therefore the number of rows the pupils' file must
            // have. n advances for present pupils only.
            const TEleve *e = ecole->GetEleveById(id);
            if (!e || e->FlgSortie)
                continue;
            const Currency cout = Currency::FromString(n % 2 ? QStringLiteral("2.75") : QStringLiteral("3.10"));
            const Currency paye = Currency::FromInt(20 + n % 30);
            for (int j = 0; j < kCacheBenchRepas; ++j) {
                repas.bindValue(0, repasId++);
                // The day is padded to two digits, so j = 0 gives 2024-09-02.
                repas.bindValue(1, QStringLiteral("2024-09-%1 00:00:00").arg(2 + j, 2, 10, QLatin1Char('0')));
                repas.bindValue(2, typeId);
                repas.bindValue(3, id);
                repas.bindValue(4, cout.ToSqlText());
                repas.bindValue(5, kCacheBenchAnnee);
                run(repas);
            }
            paiement.bindValue(0, n + 1);
            paiement.bindValue(1, id);
            paiement.bindValue(2, paye.ToSqlText());
            paiement.bindValue(3, QStringLiteral("2024-08-30 09:00:00"));
            paiement.bindValue(4, kCacheBenchAnnee);
            run(paiement);
            photo.bindValue(0, id);
            photo.bindValue(1, CacheBenchPhoto(n));
            photo.bindValue(2, QStringLiteral("2024-09-01 08:30:00"));
            run(photo);
            // Worked out here in Currency rather than read back with SQL, so the later check
            // doesn't depend on the queries being measured.
            attendus.insert(id, paye - cout * kCacheBenchRepas);
            ++n;
        }
        // Archived staff get a photo too; PlainCache converts it, then leaves the person out of
        // the file.
        for (int i = 0; i < school.staffIds.size(); ++i) {
            personnel.bindValue(0, CacheBenchPhoto(1000 + i));
            personnel.bindValue(1, school.staffIds[i]);
            run(personnel);
        }
        db->Commit();
        // Refreshes PostgreSQL's planner statistics after the bulk insert, so that the timed
        // queries aren't planned on figures from before it.
        if (db->Profile().kind == SqlDialect::Kind::PostgreSQL)
            db->Execute(QStringLiteral("ANALYZE"));
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QHash<int, Currency> attendus; // ELEVE_ID -> balance
    QString ours, plain;
};

TBenchEnvCache<CacheBenchEnv, TdmComposant> g_cache;
// Raised on a wrong result and not lowered again, so one bad pupil count fails the run even if the
// next one passes.
bool g_cacheFaux = false;

void CacheBenchErreur(benchmark::State &state, const char *message)
{
    g_cacheFaux = true;
    state.SkipWithError(message);
}

// ---------------------------------------------------------------- plain side

QSqlQuery &CacheBenchExec(QSqlQuery &q, const QString &sql, const QVariantList &valeurs)
{
    // Forward-only has to be set before the query is prepared. The caller hands over the same
    // query several times, and preparing it again drops the previous result, so its rows must have
    // been read by then.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (int i = 0; i < valeurs.size(); ++i)
        q.bindValue(i, valeurs[i]);
    if (!q.exec())
        throw Exception(q.lastError().text());
    return q;
}

// One column of a file. nom is bound without a copy, so it must outlive the insert, as the
// literals used here do. taille is recorded for each field but cuts text only, and 0 means no cut.
struct PlainChamp
{
    const char *nom;
    TFieldType type;
    int taille;
};
using PlainLigne = std::vector<QVariant>;

// One check for exec, prepare and step alike: DONE is a finished insert and ROW a row at hand, so
// neither is an error.
void PlainSqlite(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
}

// The file as the kiosk reads it: the fields, then the rows, in one
// transaction of a file beside the final name, synced and renamed.
void PlainEcritFichier(const QString &chemin, const std::vector<PlainChamp> &champs,
                       const std::vector<PlainLigne> &lignes)
{
    // Beside the final file, so that the rename stays on one file system and replaces it in one
    // step. A leftover temporary file is removed because creating FIELDS again in it would fail.
    const QString temporaire = chemin + QStringLiteral(".tmp");
    QFile::remove(temporaire);
    sqlite3 *db = nullptr;
    PlainSqlite(sqlite3_open(QFile::encodeName(temporaire).constData(), &db), db);
    PlainSqlite(sqlite3_exec(db,
                             "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; PRAGMA user_version=1; "
                             "CREATE TABLE FIELDS (POS INTEGER PRIMARY KEY, NAME TEXT NOT NULL, TYPE INTEGER NOT "
                             "NULL, SIZE INTEGER NOT NULL)",
                             nullptr, nullptr, nullptr),
                db);
    // The data columns are named by position and the real names are kept in FIELDS: five fields
    // give C0 to C4 and five question marks. The columns have no declared type, so SQLite stores
    // each value as it is bound.
    QStringList colonnes, marques;
    for (size_t f = 0; f < champs.size(); ++f) {
        colonnes << QStringLiteral("C%1").arg(f);
        marques << QStringLiteral("?");
    }
    PlainSqlite(sqlite3_exec(db, QStringLiteral("CREATE TABLE ROWS (%1)").arg(colonnes.join(',')).toUtf8().constData(),
                             nullptr, nullptr, nullptr),
                db);
    sqlite3_stmt *st = nullptr;
    PlainSqlite(sqlite3_prepare_v2(db, "INSERT INTO FIELDS VALUES (?,?,?,?)", -1, &st, nullptr), db);
    for (size_t f = 0; f < champs.size(); ++f) {
        // SQLite counts parameters from 1, while POS counts the fields from 0.
        sqlite3_bind_int(st, 1, int(f));
        sqlite3_bind_text(st, 2, champs[f].nom, -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, int(champs[f].type));
        sqlite3_bind_int(st, 4, champs[f].taille);
        PlainSqlite(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    PlainSqlite(sqlite3_prepare_v2(db, QStringLiteral("INSERT INTO ROWS VALUES (%1)").arg(marques.join(',')).toUtf8().constData(),
                                   -1, &st, nullptr),
                db);
    for (const PlainLigne &ligne : lignes) {
        for (size_t f = 0; f < champs.size(); ++f) {
            // A row is read by position, so it needs one value per field, in the order of champs;
            // nothing here checks the length.
            const QVariant &v = ligne[f];
            const int col = int(f) + 1;
            // The null has to be bound explicitly: sqlite3_reset keeps the bindings, and a pupil
            // without a photo would otherwise get the previous row's.
            if (v.isNull()) {
                sqlite3_bind_null(st, col);
                continue;
            }
            switch (champs[f].type) {
            case TFieldType::ftInteger:
            case TFieldType::ftBoolean:
                sqlite3_bind_int64(st, col, v.toLongLong());
                break;
            case TFieldType::ftFloat:
                sqlite3_bind_double(st, col, v.toDouble());
                break;
            case TFieldType::ftBlob: {
                const QByteArray b = v.toByteArray();
                // SQLite copies the bytes at once, since b ends with this case and the step comes
                // later.
                sqlite3_bind_blob(st, col, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // The cut counts QString characters before the conversion, so the UTF-8 text may
                // hold more bytes than taille. A length of -1 keeps the whole string.
                const QByteArray s = v.toString().left(champs[f].taille > 0 ? champs[f].taille : -1).toUtf8();
                sqlite3_bind_text(st, col, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            }
            }
        }
        PlainSqlite(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    PlainSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    // SQLite was told not to sync, so the file is flushed here, before the rename gives it the
    // final name.
    const int fd = ::open(QFile::encodeName(temporaire).constData(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    // Replaces the file of the previous round; QFile::rename would refuse an existing target.
    std::filesystem::rename(QFile::encodeName(temporaire).toStdString(), QFile::encodeName(chemin).toStdString());
}

// Bytes that can't be decoded give an empty array, which the rows turn into a null photo.
QByteArray PlainPng(const QByteArray &stockee)
{
    QImage image;
    if (!image.loadFromData(stockee))
        return {};
    return CacheBenchEncode(image, "PNG", 80); // the kiosk's level
}

// Only the sums and the photos are queried; names, classes and meal types come from the school
// already loaded. The files are written after the commit, so the transaction isn't held open
// meanwhile.
void PlainCache(CacheBenchEnv &env)
{
    TEcole &ecole = *env.ecole;
    QHash<int, Currency> soldesEleves, soldesPersonnel;
    QHash<int, QByteArray> photosEleves, photosPersonnel;
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    {
        // The query lives in this block alone, so it is gone before the commit.
        QSqlQuery q(db->Connection());
        CacheBenchExec(q,
                       QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, SUM(MONTANT) FROM REPAS_PAIEMENT WHERE "
                                      "ANNEE_SCOLAIRE = ? GROUP BY ELEVE_ID, PERSONNEL_ID"),
                       {kCacheBenchAnnee});
        while (q.next()) {
            const Currency m = Currency::FromVariant(q.value(2));
            // An identifier of 0 or null means nobody. Payments are added first and meal costs
            // taken off in the next loop; a person with meals but no payment starts from a zero
            // amount and ends below it.
            if (q.value(0).toInt())
                soldesEleves[q.value(0).toInt()] += m;
            if (q.value(1).toInt())
                soldesPersonnel[q.value(1).toInt()] += m;
        }
        CacheBenchExec(q,
                       QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, SUM(COUT) FROM REPAS_ELEVE WHERE "
                                      "ANNEE_SCOLAIRE = ? GROUP BY ELEVE_ID, PERSONNEL_ID"),
                       {kCacheBenchAnnee});
        while (q.next()) {
            const Currency m = Currency::FromVariant(q.value(2));
            if (q.value(0).toInt())
                soldesEleves[q.value(0).toInt()] -= m;
            if (q.value(1).toInt())
                soldesPersonnel[q.value(1).toInt()] -= m;
        }
        // EXISTS rather than a join: a pupil with several ETUDES rows in the year still has his
        // photo read and converted once.
        CacheBenchExec(q,
                       QStringLiteral("SELECT P.ELEVE_ID, P.PHOTO FROM PHOTO_ELEVE P WHERE P.PHOTO IS NOT NULL AND "
                                      "EXISTS (SELECT 1 FROM ETUDES E WHERE E.ELEVE_ID = P.ELEVE_ID AND "
                                      "E.ANNEE_SCOLAIRE = ?)"),
                       {kCacheBenchAnnee});
        while (q.next())
            photosEleves.insert(q.value(0).toInt(), PlainPng(q.value(1).toByteArray()));
        CacheBenchExec(q, QStringLiteral("SELECT PERSONNEL_ID, PHOTO FROM PERSONNEL WHERE PHOTO IS NOT NULL"), {});
        while (q.next())
            photosPersonnel.insert(q.value(0).toInt(), PlainPng(q.value(1).toByteArray()));
    }
    db->Commit();

    const QString dossier = env.plain + QLatin1Char('/');
    std::vector<PlainLigne> lignes;
    const TTypesRepas *types = ecole.GetTypesRepas();
    for (int i = 0; i < types->Count(); ++i) {
        const TTypeRepas *r = types->GetItem(i);
        if (r->FLG_OBSOLETE || r->TYPE_SUPPLEMENT != 0)
            continue;
        // The values follow the field list given to PlainEcritFichier one for one, and its order
        // isn't the obvious one: TYPE_REPAS and VISITEUR stand between TARIF_4 and TARIF_5. A
        // field added to one list must go in the same place in the other.
        lignes.push_back({r->Id, r->LIBELLE, r->TYPE_FAMILLE, r->MONTANT.ToDouble(), int(r->FLG_INTERNE),
                          int(r->FLG_EXTERNE), int(r->FLG_PERSONNEL), int(r->FLG_FACTURER), int(r->FLG_RESTO),
                          r->TARIF_1.ToDouble(), r->TARIF_2.ToDouble(), r->TARIF_3.ToDouble(), r->TARIF_4.ToDouble(),
                          int(r->TYPE_REPAS), int(r->FLG_VISITEUR), r->TARIF_5.ToDouble(), r->TARIF_6.ToDouble()});
    }
    PlainEcritFichier(dossier + QLatin1String(TCacheBorne::FichierTypesRepas),
                      {{"ID", TFieldType::ftInteger, 0},       {"LIBELLE", TFieldType::ftString, 80},
                       {"TYPE_FAMILLE", TFieldType::ftInteger, 0}, {"MONTANT", TFieldType::ftFloat, 0},
                       {"INTERNE", TFieldType::ftInteger, 0},  {"EXTERNE", TFieldType::ftInteger, 0},
                       {"PERSONNEL", TFieldType::ftInteger, 0}, {"FACTURER", TFieldType::ftInteger, 0},
                       {"FLG_RESTO", TFieldType::ftInteger, 0}, {"TARIF_1", TFieldType::ftFloat, 0},
                       {"TARIF_2", TFieldType::ftFloat, 0},    {"TARIF_3", TFieldType::ftFloat, 0},
                       {"TARIF_4", TFieldType::ftFloat, 0},    {"TYPE_REPAS", TFieldType::ftInteger, 0},
                       {"VISITEUR", TFieldType::ftInteger, 0}, {"TARIF_5", TFieldType::ftFloat, 0},
                       {"TARIF_6", TFieldType::ftFloat, 0}},
                      lignes);

    lignes.clear();
    std::vector<PlainLigne> classes;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        // This test concerns the class's own row only; its pupils are still walked, each with his
        // own FlgSortie test.
        if (!classe->TousSortis())
            classes.push_back({classe->GetLibelle(), classe->Niveau, classe->CleClasse, int(classe->IsCodeDASPA()),
                               int(classe->IsFondamental())});
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (e->FlgSortie)
                continue;
            // A pupil without a photo gives an empty array, stored as null rather than as an empty
            // blob, so that IsNull can tell.
            const QByteArray photo = photosEleves.value(e->ELEVE_ID);
            lignes.push_back({e->ELEVE_ID, e->GetNomMajuscule(), e->PRENOM, classe->GetLibelle(), e->GetMatricule(),
                              photo.isEmpty() ? QVariant() : QVariant(photo), classe->CleClasse,
                              e->FlgInterne ? QStringLiteral("I") : QStringLiteral("E"),
                              soldesEleves.value(e->ELEVE_ID).ToDouble(), 0, int(e->HasOrganisme()),
                              e->GetCategorieTarif(), e->CODE_CARTE, e->MATRICULE_QUIO, int(classe->IsFondamental())});
        }
    }
    PlainEcritFichier(dossier + QLatin1String(TCacheBorne::FichierEleves),
                      {{"ID", TFieldType::ftInteger, 0},        {"NOM", TFieldType::ftString, 30},
                       {"PRENOM", TFieldType::ftString, 30},    {"CLASSE", TFieldType::ftString, 30},
                       {"MATRICULE", TFieldType::ftString, 20}, {"PHOTO", TFieldType::ftBlob, 0},
                       {"CLASSE_ID", TFieldType::ftString, 255}, {"INTERNE", TFieldType::ftString, 1},
                       {"BALANCE", TFieldType::ftFloat, 0},     {"SESSION2", TFieldType::ftInteger, 0},
                       {"FACTURER", TFieldType::ftBoolean, 0},  {"TYPE_ELEVE", TFieldType::ftInteger, 0},
                       {"RFID", TFieldType::ftString, 20},      {"MATRICULE_QUIO", TFieldType::ftString, 20},
                       {"IS_FONDAMENTAL", TFieldType::ftBoolean, 0}},
                      lignes);
    // ID is the CleClasse that each pupil's row repeats in CLASSE_ID, so both fields need the same
    // width.
    PlainEcritFichier(dossier + QLatin1String(TCacheBorne::FichierClasses),
                      {{"NOM", TFieldType::ftString, 255},
                       {"NIVEAU", TFieldType::ftInteger, 0},
                       {"ID", TFieldType::ftString, 255},
                       {"FLG_DASPA", TFieldType::ftBoolean, 0},
                       {"FLG_FONDAMENTAL", TFieldType::ftBoolean, 0}},
                      classes);

    lignes.clear();
    const TPersonnels *personnels = ecole.GetPersonnels();
    for (int i = 0; i < personnels->Count(); ++i) {
        const TPersonnel *p = personnels->GetItem(i);
        if (p->Archiver)
            continue;
        // Inner spaces go as well as outer ones, before the text is cut to 20 characters.
        QString matricule = p->Matricule;
        matricule.remove(QLatin1Char(' '));
        const QByteArray photo = photosPersonnel.value(p->Id);
        lignes.push_back({p->Id, p->Nom, p->Prenom, matricule.trimmed(), photo.isEmpty() ? QVariant() : QVariant(photo),
                          p->TypePersonnel, soldesPersonnel.value(p->Id).ToDouble(), int(p->RepasGratuit),
                          p->CodeCarte, p->TypeTarif, int(p->Facturer)});
    }
    PlainEcritFichier(dossier + QLatin1String(TCacheBorne::FichierPersonnels),
                      {{"ID", TFieldType::ftInteger, 0},
                       {"NOM", TFieldType::ftString, 30},
                       {"PRENOM", TFieldType::ftString, 30},
                       {"MATRICULE", TFieldType::ftString, 20},
                       {"PHOTO", TFieldType::ftBlob, 0},
                       {"TYPE_PERSONNEL", TFieldType::ftInteger, 0},
                       {"BALANCE", TFieldType::ftFloat, 0},
                       {"REPAS_GRATUIT", TFieldType::ftBoolean, 0},
                       {"RFID", TFieldType::ftString, 20},
                       {"TYPE_TARIF", TFieldType::ftInteger, 0},
                       {"FLAG_FACTURER", TFieldType::ftBoolean, 0}},
                      lignes);
}

// ---------------------------------------------------------------- benchmark

void BM_CacheBorne(benchmark::State &state)
{
    CacheBenchEnv &env = g_cache.Get(int(state.range(0)));
    RunPlainBesideOurs(
        state, state.range(0), [&env] { PlainCache(env); },
        [&env] {
            // The cache is made anew within the timed part, so no round profits from what an
            // earlier one loaded.
            TCacheBorne cache(env.ecole.get(), TContexteCache{}, env.ours);
            cache.FillDataSets();
        });

    // Ours read back from its files, as an offline kiosk reads them.
    TCacheBorne lu(nullptr, TContexteCache{.HorsConnexion = true}, env.ours);
    lu.FillDataSets();
    const TFileTable &eleves = lu.Eleves();
    QHash<int, int> vus;
    for (int r = 0; r < eleves.RecordCount(); ++r) {
        const int id = eleves.Value(r, QStringLiteral("ID")).toInt();
        ++vus[id];
        // The balance was stored as a double and is brought back to Currency before comparing, so
        // that binary rounding doesn't count as a difference.
        if (Currency::FromDouble(eleves.Value(r, QStringLiteral("BALANCE")).toDouble()) != env.attendus.value(id) ||
            eleves.IsNull(r, QStringLiteral("PHOTO"))) {
            CacheBenchErreur(state, "a pupil's row lacks his balance or his photo");
            return;
        }
    }
    // Both counts are needed: with 300 pupils expected, one listed twice and another absent still
    // make 300 rows, but only 299 identifiers.
    if (vus.size() != env.attendus.size() || eleves.RecordCount() != env.attendus.size())
        CacheBenchErreur(state, "the pupils' file does not hold every present pupil once");
    // The plain side wrote the same rows.
    TFileTable plain;
    // The plain file is loaded into a table given our file's fields, names, types and sizes. Only
    // the number of rows is compared after that.
    for (const QString &f : eleves.FieldNames())
        plain.AddField(f, eleves.FieldType(eleves.FieldIndex(f)), eleves.FieldSize(eleves.FieldIndex(f)));
    plain.LoadFromFile(env.plain + QLatin1Char('/') + QLatin1String(TCacheBorne::FichierEleves));
    if (plain.RecordCount() != eleves.RecordCount())
        CacheBenchErreur(state, "the plain side did not write every pupil");
}

// Manual time, because each iteration runs both sides and only ours belongs in the Time column.
BENCHMARK(BM_CacheBorne)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheBorne)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The environments are dropped through this callback rather than left to the destruction of
    // globals after main.
    const int rc = RunBenchmarksMain(argc, argv, [] { g_cache.Reset(); });
    // A wrong result gives 1 even when the benchmark runner itself reports success.
    return g_cacheFaux ? 1 : rc;
}
