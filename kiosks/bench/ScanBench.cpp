/*
 * Times a kiosk's card scan against the same work done with bare Qt queries, online and offline.
 * The TScanBenchEnv constructor prepares the database, a meal type, a month of meals and the
 * settings file; the subclass then starts its kiosk and hands over the pupils' codes, which must
 * happen before Mesure runs. Each round clears the day, then alternates a plain scan and a kiosk
 * scan on different pupils, and an online round also checks the day's rows. The clock,
 * GlobalParams and DataModule1 are global state, so only one environment's settings hold at a
 * time.
 */
#include "kiosks/bench/ScanBench.h"

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "kiosks/KioskIni.h"
#include "kiosks/KiosksSchema.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "platform/TDatabase.h"
#include "platform/TFileTable.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <unistd.h>

namespace {

// Used to insert, delete and count the day's rows, so it must stay in the exact form in which
// dates are stored.
const QString kJour = QStringLiteral("2025-01-15 00:00:00");
// A named connection of its own keeps the pupils' file apart from the data module's database.
const QString kConnexionFichier = QStringLiteral("scan-bench-fichier");

} // namespace

// QSqlQuery reports failure only through its return value; throwing keeps a failed query from
// being timed as a fast one.
void KioskBenchExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// Takes a copy, so sorting leaves the caller's order alone. The index is the size times p, cut to
// a whole number and capped at the last element: 200 values at 0.99 give index 198, and 100 values
// give 99, the slowest. An empty list gives 0.
double KioskBenchCentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

TKioskBenchSchool::TKioskBenchSchool(int eleves, int annee)
{
    RegisterDemoSchema();
    RegisterAbsencesSchema();
    RegisterChildcareSchema();
    RegisterMealsSchema();
    RegisterKiosksSchema();
    module = std::make_unique<TestDataModule>();
    // One class for every 25 pupils: 300 pupils make 12 classes and 3,000 make 120.
    school = BuildSchoolFixture({eleves, eleves / 25, annee});
}

// Defined here because the header only forward-declares TestDataModule, and unique_ptr needs the
// complete type to delete it.
TKioskBenchSchool::~TKioskBenchSchool() = default;

void InsereRepasJours(const QList<int> &eleves, QDate du, QDate au, int typeId, int annee,
                      const QString &insertion)
{
    QStringList jours;
    // Both ends are included, and Qt numbers Monday as 1, so 5 keeps Monday to Friday. Public
    // holidays are not left out.
    for (QDate d = du; d <= au; d = d.addDays(1))
        if (d.dayOfWeek() <= 5)
            jours << d.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    QSqlDatabase db = DataModule1->DBItm->Connection();
    db.transaction();
    QSqlQuery c(db);
    const int total = int(eleves.size() * jours.size());
    c.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + ? WHERE TABLE_NAME = 'REPAS_ELEVE'"));
    c.addBindValue(total);
    KioskBenchExec(c);
    c.prepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'REPAS_ELEVE'"));
    KioskBenchExec(c);
    // The block was reserved in one step, so the first row takes the counter's old value plus one
    // and the last row takes its new value.
    int id = (c.next() ? c.value(0).toInt() : 0) - total;
    QSqlQuery ins(db);
    ins.prepare(insertion);
    for (int eleve : eleves)
        for (const QString &jour : std::as_const(jours)) {
            ins.addBindValue(++id);
            ins.addBindValue(eleve);
            ins.addBindValue(typeId);
            ins.addBindValue(jour);
            ins.addBindValue(annee);
            KioskBenchExec(ins);
        }
    db.commit();
}

void ReportCardCounters(benchmark::State &state, const std::vector<double> &nos,
                        const std::vector<double> &nus)
{
    state.SetItemsProcessed(int64_t(nos.size()));
    state.counters["median_ms"] = BenchMedian(nos) * 1e3;
    state.counters["p99_ms"] = KioskBenchCentile(nos, 0.99) * 1e3;
    state.counters["plain_median_ms"] = BenchMedian(nus) * 1e3;
    state.counters["ratio"] = BenchMedian(nos) / BenchMedian(nus);
}

TScanBenchEnv::TScanBenchEnv(int eleves, TScanBenchReglages reglages)
    : m_reglages(std::move(reglages)), m_nombre(eleves), m_ecole(eleves, kAnnee)
{
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 12, 0, 0, 0));
    GlobalParams.ANNEE = kAnnee;
    GlobalParams.FLG_TARIF = false;
    // Both branches give the same limit and kiosk code. The database branch goes through
    // SetParameter; the other sets the fields directly, along with the four flags.
    if (m_reglages.parametresEnBase) {
        DataModule1->SetParameter(QStringLiteral("REPA_LIMIT"), QStringLiteral("-100000"));
        DataModule1->SetParameter(QStringLiteral("CODE_BORNE"), QStringLiteral("0"));
    } else {
        GlobalParams.REPA_LIMIT = -100000;
        GlobalParams.CODE_BORNE = 0;
        GlobalParams.BORNE_EXTE = GlobalParams.BORNE_INTE = GlobalParams.BORNE_FACT =
            GlobalParams.BORNE_PERS = 1;
    }
    {
        TTypesRepas types;
        auto *t = new TTypeRepas;
        t->LIBELLE = QStringLiteral("Repas chaud");
        t->TYPE_REPAS = kTypeRepasRepas;
        t->MONTANT = Currency::FromString(QStringLiteral("3.50"));
        t->FLG_RESTO = t->FLG_EXTERNE = t->FLG_INTERNE = t->FLG_FACTURER = t->FLG_PERSONNEL = true;
        types.Add(t);
        types.Save();
        m_typeId = t->Id;
    }
    // Needs the meal type's identifier, so it can run only after the type is saved.
    UnMois();
    m_dossier = std::make_unique<QTemporaryDir>();
    // Written before the constructor returns, because the subclass starts its kiosk on this folder
    // straight afterwards.
    KioskIniFile ini(m_dossier->path() + QStringLiteral("/ParametreRepas.ini"));
    ini.WriteString(QStringLiteral("Mode"), QStringLiteral("0"));
    ini.WriteInteger(QStringLiteral("TypeRepas"), m_typeId);
    ini.WriteString(QStringLiteral("LibelleRepas"), QStringLiteral("Repas chaud"));
    ini.Save();
    m_ligneNue = m_dossier->path() + QStringLiteral("/nu.csv");
    // The optional column and its value hang on the same flag, or the two lists would differ in
    // length. Every variant keeps five placeholders: identifier, pupil, type, day and year.
    const bool horodate = m_reglages.dateEnregistrement;
    m_insertionNue =
        QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                       "DATE_REPAS, HEURE_REPAS, COUT, FLG_REPAS_PRIS, TYPE_REPAS_PRIS, FLG_RESERVATION, "
                       "FLG_FACTURER, ANNEE_SCOLAIRE, DATE_REPAS_PRIS, ") +
        (horodate ? QStringLiteral("DATE_ENREGISTREMENT, ") : QString()) +
        QStringLiteral("MACHINE_PRIS, VERSION_QUIO, BORNE_ID) VALUES (?, ?, 0, ?, ?, '1899-12-30 12:00:00', "
                       "3.5, 1, 1, ") +
        (m_reglages.reservation ? QStringLiteral("1") : QStringLiteral("0")) +
        QStringLiteral(", 0, ?, '2025-01-15 12:00:00', ") +
        (horodate ? QStringLiteral("'2025-01-15 12:00:00', ") : QString()) + QLatin1Char('\'') +
        m_reglages.machine + QStringLiteral("', '1.0', 0)");
}

TScanBenchEnv::~TScanBenchEnv()
{
    // The connection exists only if an offline round ran. It is closed before the members are
    // destroyed, since the temporary folder holds its file.
    if (QSqlDatabase::contains(kConnexionFichier)) {
        QSqlDatabase::database(kConnexionFichier).close();
        QSqlDatabase::removeDatabase(kConnexionFichier);
    }
    Clock::Reset();
}

QString TScanBenchEnv::Dossier() const
{
    return m_dossier->path();
}

void TScanBenchEnv::RetientCartes(const TFileTable &eleves)
{
    for (int r = 0; r < eleves.RecordCount(); ++r)
        if (const QString m = eleves.AsString(r, QStringLiteral("MATRICULE")); !m.isEmpty())
            m_codes << m;
    // Each round needs two separate sets of codes, hence at most half of them. With 300 pupils who
    // all have a code, the result is 100: ours takes codes 0 to 99 and the plain side 100 to 199.
    m_cartes = std::min<int>(int(m_codes.size()) / 2, m_nombre / 3);
}

// A meal a school day for every pupil, from 16 December to 14 January.
void TScanBenchEnv::UnMois()
{
    // The range holds 22 weekdays, so 300 pupils get 6,600 rows. It stops the day before the
    // measured one, so Remet can clear that day without touching this history.
    InsereRepasJours(m_ecole.school.studentIds, QDate(2024, 12, 16), QDate(2025, 1, 14), m_typeId, kAnnee,
                     QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, "
                                    "REPAS_TYPE_ID, DATE_REPAS, HEURE_REPAS, COUT, FLG_REPAS_PRIS, "
                                    "TYPE_REPAS_PRIS, FLG_RESERVATION, FLG_FACTURER, ANNEE_SCOLAIRE) VALUES "
                                    "(?, ?, 0, ?, ?, '1899-12-30 12:00:00', 3.5, 1, 1, 1, 0, ?)"));
}

void TScanBenchEnv::OuvreHorsLigne()
{
    if (m_horsLigne)
        return;
    // The offline kiosk is started before its pupils' file is opened. The flag is set last, so it
    // stays false if either step throws.
    DemarreHorsLigne();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnexionFichier);
    db.setDatabaseName(Dossier() + QLatin1Char('/') + m_reglages.fichierEleves);
    if (!db.open())
        throw Exception(db.lastError().text());
    m_horsLigne = true;
}

// The day as it was before the round.
void TScanBenchEnv::Remet()
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(QStringLiteral("DELETE FROM REPAS_ELEVE WHERE DATE_REPAS = ?"));
    q.addBindValue(kJour);
    KioskBenchExec(q);
    // Both files are only appended to during a round, so they are removed to let each round start
    // without earlier lines.
    QFile::remove(FichierMouvements());
    QFile::remove(m_ligneNue);
}

int TScanBenchEnv::LignesDuJour() const
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE DATE_REPAS = ?"));
    q.addBindValue(kJour);
    q.exec();
    // The -1 can never equal the expected count, so a failed read makes the round fail.
    return q.next() ? q.value(0).toInt() : -1;
}

// The plain scan online: the pupil, his rows, the row of his meal.
void TScanBenchEnv::ScanNuEnLigne(const QString &code)
{
    QSqlDatabase db = DataModule1->DBItm->Connection();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE MATRICULE = ?"));
    q.addBindValue(code);
    KioskBenchExec(q);
    const int eleve = q.next() ? q.value(0).toInt() : 0;
    // Reads all of the pupil's rows for the year, 22 of them from the prepared month, so the cost
    // of fetching the history is part of the plain time.
    q.prepare(QStringLiteral("SELECT * FROM REPAS_ELEVE WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ?"));
    q.addBindValue(eleve);
    q.addBindValue(kAnnee);
    KioskBenchExec(q);
    int lignes = 0;
    while (q.next())
        ++lignes;
    // Keeps the compiler from dropping the count as unused.
    benchmark::DoNotOptimize(lignes);
    db.transaction();
    QSqlQuery c(db);
    // The counter is moved before it is read, inside the transaction, so the value read is the one
    // this scan drew.
    c.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + 1 WHERE TABLE_NAME = 'REPAS_ELEVE'"));
    KioskBenchExec(c);
    c.prepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'REPAS_ELEVE'"));
    KioskBenchExec(c);
    const int id = c.next() ? c.value(0).toInt() : 0;
    QSqlQuery ins(db);
    ins.prepare(m_insertionNue);
    ins.addBindValue(id);
    ins.addBindValue(eleve);
    ins.addBindValue(m_typeId);
    ins.addBindValue(kJour);
    ins.addBindValue(kAnnee);
    // Checked here instead of through KioskBenchExec, because the transaction must be rolled back
    // before the throw.
    if (!ins.exec()) {
        db.rollback();
        throw Exception(ins.lastError().text());
    }
    db.commit();
}

// The plain scan offline: the pupil's row of the table file, the line
// appended and synced, as the day file's line is.
void TScanBenchEnv::ScanNuHorsLigne(const QString &code)
{
    // Relies on the connection that OuvreHorsLigne opened.
    QSqlQuery q(QSqlDatabase::database(kConnexionFichier));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT C0, C8 FROM ROWS WHERE C4 = ?"));
    q.addBindValue(code);
    KioskBenchExec(q);
    if (!q.next())
        throw Exception(QStringLiteral("élève absent du fichier de la borne"));
    QFile f(m_ligneNue);
    if (!f.open(QIODevice::Append))
        throw Exception(f.errorString());
    f.write(QStringLiteral("%1;%2;15/01/2025;12:00:00\r\n").arg(code).arg(m_typeId).toLatin1());
    // flush hands Qt's buffer to the system and fsync then forces it to disk; the other way round,
    // the line could still be in the buffer.
    f.flush();
    ::fsync(f.handle());
    f.close();
}

bool TScanBenchEnv::Mesure(benchmark::State &state, bool horsLigne)
{
    // Done before the loop, so starting the offline kiosk is not part of any scan's time.
    if (horsLigne)
        OuvreHorsLigne();
    std::vector<double> nos, nus;
    bool faux = false;
    for (auto _ : state) {
        Remet();
        double tour = 0;
        // The two sides alternate card by card, so a slow spell of the machine weighs on both.
        // They use different pupils, so our scan never meets the row the plain side has just
        // written.
        for (int i = 0; i < m_cartes; ++i) {
            QElapsedTimer t;
            t.start();
            if (horsLigne)
                ScanNuHorsLigne(m_codes[m_cartes + i]);
            else
                ScanNuEnLigne(m_codes[m_cartes + i]);
            nus.push_back(t.nsecsElapsed() / 1e9);
            t.restart();
            const bool servi = Scan(horsLigne, m_codes[i]);
            nos.push_back(t.nsecsElapsed() / 1e9);
            tour += nos.back();
            // A refused card is remembered and the round goes on.
            faux = faux || !servi;
        }
        state.SetIterationTime(tour);
        // Online, each side leaves one row a card: 100 cards must give 200 rows. Offline, the
        // plain side writes to a file, so the table is not counted.
        if (!horsLigne && LignesDuJour() != 2 * m_cartes)
            faux = true;
    }
    ReportCardCounters(state, nos, nus);
    // The mode is read after the rounds, so a kiosk that switched mode and stayed there also
    // fails.
    return !faux && EstHorsLigne(horsLigne) == horsLigne;
}
