// What the tax attestation list of a calendar year costs on the demo school
// (one class per 25 pupils), every pupil enrolled in both school years:
// each nursery and primary pupil attends one weekday in two from January to
// June and from September to December of 2024, and pays three times in each
// school year; one in ten had its balance carried into the new year.
//
// BM_AttestationsGarderie/pupils: each round runs the plain side, then ours.
// - plain: the presences and payments of both school years and the
//   enrolment dates, read by prepared forward-only statements of the driver
//   (one a table and year) and kept per pupil;
// - ours (the "Time" column): ChargeAttestations over the two loaded years,
//   which reads the same rows afresh.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The check compares the children listed and their totals with the ones
// the data give and reports an error instead of a figure when one is wrong;
// the run then fails. The database is SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "childcare/AttestationsGarderies.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/base/DateRoutines.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAnneeBench = 2024;
constexpr int kElevesParClasse = 25;

struct AttestationsBenchEnv
{
    explicit AttestationsBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterChildcareSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / kElevesParClasse, kAnneeBench});
        Ecrit();
        courante = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeBench, QString(), false, TDateTime(),
                                            std::nullopt, false);
        precedente = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeBench - 1, QString(), false, TDateTime(),
                                              std::nullopt, true);
    }
    ~AttestationsBenchEnv()
    {
        courante.reset();
        precedente.reset();
    }

    void Ecrit()
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        auto run = [db](QSqlQuery &q) {
            if (!q.exec()) {
                db->Rollback();
                throw Exception(q.lastError().text());
            }
        };
        // Every pupil's study row again in 2023.
        QSqlQuery etudes(db->Connection());
        if (!etudes.exec(QStringLiteral(
                "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
                "CODE_IMPLANTATION, INSCRIPTION_DATE) SELECT ETUDE_ID + 1000000, ELEVE_ID, 2023, CLASSE_CODE, "
                "GRILLE_CODE, SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024 "
                "AND DATE_SORTIE IS NULL"))) {
            db->Rollback();
            throw Exception(etudes.lastError().text());
        }
        QSqlQuery fondamentaux(db->Connection());
        fondamentaux.exec(QStringLiteral(
            "SELECT DISTINCT E.ELEVE_ID FROM ETUDES E JOIN CLASSE C ON C.CLASSE_CODE = E.CLASSE_CODE "
            "WHERE E.ANNEE_SCOLAIRE = 2024 AND E.DATE_SORTIE IS NULL AND C.TYPE_ENSEIGNEMENT IN (10, 11) "
            "ORDER BY E.ELEVE_ID"));
        QList<int> ids;
        while (fondamentaux.next())
            ids << fondamentaux.value(0).toInt();

        QSqlQuery presence(db->Connection()), paiement(db->Connection());
        presence.prepare(QStringLiteral("INSERT INTO PRESENCES (PRESENCE_ID, ELEVE_ID, TYPE_PRESENCE, DATE_RELEVE, "
                                        "HEURE_ENTREE, HEURE_SORTIE, MONTANT) VALUES (?, ?, 1, ?, ?, ?, ?)"));
        paiement.prepare(QStringLiteral(
            "INSERT INTO GARDERIE_PAIEMENT (GARDERIE_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT, "
            "EXTRAIT_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, "
            "MODULE_TYPE_TRANSFERT) VALUES (?, ?, ?, ?, ?, 0, ?, 0, 0, 0, 0)"));
        QList<QDate> jours;
        for (QDate d(2024, 1, 8); d <= QDate(2024, 12, 20); d = d.addDays(1))
            if (d.dayOfWeek() <= 5 && d.day() % 2 == 0 && (d.month() <= 6 || d.month() >= 9))
                jours << d;
        const auto texteDate = [](QDate d) { return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")); };
        const QDate report2023 = SchoolYearEndDate(TDateTime::EncodeDate(2023, 9, 1)).ToDate();
        const QDate report2024 = SchoolYearStartDate(TDateTime::EncodeDate(2024, 9, 1)).ToDate();
        int id = 0;
        for (int i = 0; i < ids.size(); ++i) {
            const int eleve = ids[i];
            for (const QDate &d : jours) {
                presence.bindValue(0, ++id);
                presence.bindValue(1, eleve);
                presence.bindValue(2, texteDate(d));
                presence.bindValue(3, QStringLiteral("1899-12-30 16:00:00"));
                presence.bindValue(4, QStringLiteral("1899-12-30 17:30:00"));
                presence.bindValue(5, QStringLiteral("2.5"));
                run(presence);
            }
            const auto paie = [&](int annee, QDate jour, const char *montant, int type) {
                paiement.bindValue(0, ++id);
                paiement.bindValue(1, eleve);
                paiement.bindValue(2, QString::fromLatin1(montant));
                paiement.bindValue(3, type);
                paiement.bindValue(4, texteDate(jour));
                paiement.bindValue(5, annee);
                run(paiement);
            };
            for (int m : {2, 4, 6})
                paie(2023, QDate(2024, m, 3), "40", 0);
            for (int m : {9, 10, 12})
                paie(2024, QDate(2024, m, 3), "30", 1);
            const qint64 total = 12000 + 9000;
            if (i % 10 == 0) {
                paie(2023, report2023, "-15", 5);
                paie(2024, report2024, "15", 5);
            }
            attendus.insert(eleve, total);
        }
        db->Commit();
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> courante, precedente;
    QHash<int, qint64> attendus; // ELEVE_ID -> the year's total in cents
};

TBenchEnvCache<AttestationsBenchEnv, TdmComposant> g_attestations;

bool g_attestationsFausses = false;

void AttestationsBenchErreur(benchmark::State &state, const char *message)
{
    g_attestationsFausses = true;
    state.SkipWithError(message);
}

struct TLignesPlain
{
    QHash<int, QList<std::pair<TDateTime, qint64>>> presences, paiements;
    QHash<int, TDateTime> inscriptions;
};

// The plain side: both years' presences, payments and enrolment dates by
// prepared forward-only statements, one a table and year, kept per pupil.
void LitPlain(TLignesPlain &l, const TEcole &ecole)
{
    TDatabase *db = DataModule1->DBItm;
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ELEVE_ID, DATE_RELEVE, MONTANT FROM PRESENCES "
                             "WHERE DATE_RELEVE >= ? AND DATE_RELEVE < ?"));
    q.bindValue(0, DateOnly(ecole.GetDateDebutAnnee()).ToDateTime());
    q.bindValue(1, (DateOnly(ecole.GetDateFinAnnee()) + 1).ToDateTime());
    q.exec();
    while (q.next())
        l.presences[q.value(0).toInt()].append(
            {BenchStoredDate(q.value(1)), Currency::FromVariant(q.value(2)).Raw()});
    q.prepare(QStringLiteral("SELECT ELEVE_ID, DATE_PAIEMENT, MONTANT FROM GARDERIE_PAIEMENT WHERE ANNEE_SCOLAIRE = ?"));
    q.bindValue(0, ecole.AnneeScolaire);
    q.exec();
    while (q.next())
        l.paiements[q.value(0).toInt()].append(
            {BenchStoredDate(q.value(1)), Currency::FromVariant(q.value(2)).Raw()});
    q.prepare(QStringLiteral("SELECT ELEVE_ID, INSCRIPTION_DATE FROM ETUDES WHERE ANNEE_SCOLAIRE = ?"));
    q.bindValue(0, ecole.AnneeScolaire);
    q.exec();
    while (q.next())
        l.inscriptions.insert(q.value(0).toInt(), BenchStoredDate(q.value(1)));
}

void BM_AttestationsGarderie(benchmark::State &state)
{
    AttestationsBenchEnv &env = g_attestations.Get(int(state.range(0)));
    TLignesPlain courante, precedente;
    QList<TLigneAttestation> lignes;
    RunPlainBesideOurs(
        state, state.range(0),
        [&] {
            courante = {};
            precedente = {};
            LitPlain(courante, *env.courante);
            LitPlain(precedente, *env.precedente);
        },
        [&] { lignes = ChargeAttestations(*env.courante, *env.precedente, 2024); });
    if (courante.presences.size() != env.attendus.size() || precedente.paiements.size() != env.attendus.size()) {
        AttestationsBenchErreur(state, "the plain side did not read every pupil's rows");
        return;
    }
    if (lignes.size() != env.attendus.size()) {
        AttestationsBenchErreur(state, "the list does not hold every pupil who paid");
        return;
    }
    for (const TLigneAttestation &l : lignes)
        if (!l.Eleve || CentimesBelcotax(l.Total) != env.attendus.value(l.Eleve->ELEVE_ID) ||
            l.Periodes.size() != 2) {
            AttestationsBenchErreur(state, "a child's total is not the one the data give");
            return;
        }
}

BENCHMARK(BM_AttestationsGarderie)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttestationsGarderie)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_attestations.Reset(); });
    return g_attestationsFausses ? 1 : rc;
}
