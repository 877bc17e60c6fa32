// What the tablets' files cost on the demo school (one class per 25 pupils)
// with a month of meals: every present pupil eats each weekday of September
// and has paid once; one pupil in two has a photo; the catalogue holds ten
// meal types. The school year is loaded once, as the window holds it. Each
// round writes, for both sites, "Eleves.txt", "TypeRepas.txt" and
// "ParamsRepas.txt":
//
// - plain: in one transaction per site, prepared QSqlQuery statements read
//   the rows the lines show (the year's photos and study rows, the site's
//   payment and meal sums, address rows, automatic exit kinds; the meal
//   types once), each value taken out; then the three files' bytes, as ours
//   gave them, are written beside their names and renamed;
// - ours (the "Time" column): LignesElevesTablette, LignesTypeRepasTablette
//   over the catalogue read afresh, LignesParamsRepas, OctetsAppareil and
//   EcritFichierAppareil.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms";
// ours should stay within twice the plain side. Ours is checked after the
// rounds (one line per present pupil with his balance, five lines per meal
// type, the bytes the plain side wrote); a wrong result reports an error
// instead of a figure and the run fails. The database is SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/NumberRoutines.h"
#include "demo/SchoolFixture.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/devicesync/FichiersAppareils.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariantList>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kFichiersBenchAnnee = 2024;
constexpr int kFichiersBenchParClasse = 25;
constexpr int kFichiersBenchTypes = 10;

struct FichiersBenchEnv
{
    explicit FichiersBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterMealsSchema();
        RegisterKiosksSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / kFichiersBenchParClasse, kFichiersBenchAnnee});
        GlobalParams.FLG_TARIF = false;
        GlobalParams.REPA_LIMIT = -5;
        GlobalParams.REPA_LIMIF = -2.5;
        TTypesRepas types;
        int premier = 0;
        for (int i = 0; i < kFichiersBenchTypes; ++i) {
            auto *t = new TTypeRepas;
            t->LIBELLE = QStringLiteral("Menu %1 à emporter").arg(i + 1);
            t->TYPE_REPAS = std::uint8_t(i < 4 ? kTypeRepasRepas : 2);
            t->TYPE_SUPPLEMENT = std::uint8_t(i % 3);
            t->MONTANT = Currency::FromString(QStringLiteral("3.10"));
            t->TARIF_1 = Currency::FromString(QStringLiteral("2.50"));
            t->TARIF_3 = Currency::FromString(QStringLiteral("3.75"));
            types.Add(t);
            types.Save();
            if (i == 0)
                premier = t->Id;
        }
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kFichiersBenchAnnee, QString(), false,
                                         TDateTime(), std::nullopt, false);
        QList<TEleve *> presents;
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id); e && !e->FlgSortie)
                presents << e;
        Ecrit(presents, premier);
    }
    ~FichiersBenchEnv() { ecole.reset(); }

    void Ecrit(const QList<TEleve *> &presents, int typeId)
    {
        QList<QDate> jours;
        for (QDate d(kFichiersBenchAnnee, 9, 2); d.month() == 9; d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                jours << d;
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery repas(db->Connection()), paiement(db->Connection()), photo(db->Connection());
        repas.prepare(QStringLiteral(
            "INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
            "PERSONNEL_ID, COUT, FLG_REPAS_PRIS, ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, 0, ?, 1, ?)"));
        paiement.prepare(
            QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, "
                           "MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE) "
                           "VALUES (?, ?, 0, ?, 1, ?, ?)"));
        photo.prepare(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, DATE_MODIF) VALUES (?, ?)"));
        auto execute = [db](QSqlQuery &q) {
            if (!q.exec()) {
                db->Rollback();
                throw Exception(q.lastError().text());
            }
        };
        int repasId = 1;
        for (int i = 0; i < presents.size(); ++i) {
            const int id = presents[i]->ELEVE_ID;
            const Currency cout =
                Currency::FromString(i % 2 ? QStringLiteral("2.75") : QStringLiteral("3.10"));
            const Currency paye = Currency::FromInt(40 + i % 50);
            for (const QDate &d : jours) {
                repas.bindValue(0, repasId++);
                repas.bindValue(1, d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
                repas.bindValue(2, typeId);
                repas.bindValue(3, id);
                repas.bindValue(4, cout.ToSqlText());
                repas.bindValue(5, kFichiersBenchAnnee);
                execute(repas);
            }
            paiement.bindValue(0, i + 1);
            paiement.bindValue(1, id);
            paiement.bindValue(2, paye.ToSqlText());
            paiement.bindValue(3, QStringLiteral("2024-08-30 09:00:00"));
            paiement.bindValue(4, kFichiersBenchAnnee);
            execute(paiement);
            if (i % 2 == 0) {
                photo.bindValue(0, id);
                photo.bindValue(1, QDateTime(QDate(kFichiersBenchAnnee, 9, 1 + i % 28), QTime(8, 30, i % 60))
                                       .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                execute(photo);
            }
            attendus.insert(presents[i]->GetMatricule(), paye - cout * jours.size());
        }
        db->Commit();
        // A school's server analyses the tables it fills by itself a little
        // later; both sides read after this one.
        if (db->Profile().kind == SqlDialect::Kind::PostgreSQL) {
            db->Execute(QStringLiteral("ANALYZE"));
            db->Execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
        }
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QHash<QString, Currency> attendus; // matricule -> balance
};

TBenchEnvCache<FichiersBenchEnv, TdmComposant> g_fichiers;

// A wrong result fails the run (the smoke test), a slow one never does.
bool g_fichiersFaux = false;

void FichiersBenchErreur(benchmark::State &state, const char *message)
{
    g_fichiersFaux = true;
    state.SkipWithError(message);
}

QSqlQuery &FichiersBenchExec(QSqlQuery &q, const QString &sql, const QVariantList &valeurs)
{
    q.setForwardOnly(true);
    q.prepare(sql);
    for (int i = 0; i < valeurs.size(); ++i)
        q.bindValue(i, valeurs[i]);
    if (!q.exec())
        throw Exception(q.lastError().text());
    return q;
}

// The plain read of what one site's three files show, each value taken out.
int FichiersBenchLitSite(const QString &site, bool avecTypes)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    int valeurs = 0;
    auto lit = [&q, &valeurs] {
        const int n = q.record().count();
        while (q.next())
            for (int i = 0; i < n; ++i)
                valeurs += q.value(i).toString().isEmpty() ? 0 : 1;
    };
    const QString duSite = QStringLiteral(
        " IN (SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = ? AND CODE_IMPLANTATION = ?)");
    const int an = kFichiersBenchAnnee;
    FichiersBenchExec(
        q,
        QStringLiteral("SELECT P.ELEVE_ID, P.DATE_MODIF FROM PHOTO_ELEVE P WHERE EXISTS (SELECT 1 FROM "
                       "ETUDES E WHERE E.ELEVE_ID = P.ELEVE_ID AND E.DATE_SORTIE IS NULL AND "
                       "E.ANNEE_SCOLAIRE = ?) ORDER BY P.ELEVE_ID"),
        {an});
    lit();
    FichiersBenchExec(q,
                      QStringLiteral("SELECT ELEVE_ID, CODE_IMPLANTATION, CODE_INTEXT FROM ETUDES WHERE "
                                     "ANNEE_SCOLAIRE = ? ORDER BY ELEVE_ID"),
                      {an});
    lit();
    FichiersBenchExec(
        q,
        QStringLiteral("SELECT ELEVE_ID, SUM(MONTANT), SUM(CASE WHEN FLG_CPAS = 1 THEN MONTANT END) "
                       "FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = ? AND ELEVE_ID") +
            duSite + QStringLiteral(" GROUP BY ELEVE_ID"),
        {an, an, site});
    lit();
    FichiersBenchExec(
        q,
        QStringLiteral("SELECT ELEVE_ID, SUM(COUT), SUM(CASE WHEN FLG_FACTURER = 1 AND REPAS_TYPE_ID "
                       "IN (SELECT REPAS_TYPE_ID FROM REPAS_TYPE WHERE FLG_CPAS = 1) THEN COUT END) "
                       "FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = ? AND ELEVE_ID") +
            duSite + QStringLiteral(" GROUP BY ELEVE_ID"),
        {an, an, site});
    lit();
    FichiersBenchExec(
        q,
        QStringLiteral("SELECT ELEVE_ID, TEL_BUREAU, CODE_POSTAL2, LOCALITE, ADRESSE, NUMERO, NOM_RESP, "
                       "PRENOM_RESP, RESPONSABLE2_CODE_POSTAL, RESPONSABLE2_LOCALITE, "
                       "RESPONSABLE2_ADRESSE, RESPONSABLE2_NUMERO, RESPONSABLE2_NOM, "
                       "RESPONSABLE2_PRENOM, FLG_RESPONSABLE2_SMS_TEL1, RESPONSABLE2_TELEPHONE1, "
                       "FLG_RESPONSABLE2_SMS_TEL2, RESPONSABLE2_TELEPHONE2, FLG_RESPONSABLE2_SMS_TEL3, "
                       "RESPONSABLE2_TELEPHONE3 FROM ADRESSE WHERE ELEVE_ID") +
            duSite,
        {an, site});
    lit();
    FichiersBenchExec(
        q, QStringLiteral("SELECT ELEVE_ID, TYPE_SORTIE_AUTO FROM INFO_ELEVE WHERE ELEVE_ID") + duSite,
        {an, site});
    lit();
    if (avecTypes) {
        FichiersBenchExec(
            q,
            QStringLiteral("SELECT REPAS_TYPE_ID, LIBELLE, TYPE_REPAS, TYPE_SUPPLEMENT, TARIF_1, "
                           "TARIF_2, TARIF_3, TARIF_4, TARIF_6 FROM REPAS_TYPE WHERE "
                           "COALESCE(FLG_OBSOLETE, 0) = 0 ORDER BY TYPE_REPAS, TYPE_SUPPLEMENT, "
                           "REPAS_TYPE_ID"),
            {});
        lit();
    }
    db->Commit();
    return valeurs;
}

// The bytes written beside their final name, then renamed over it.
void FichiersBenchEcritSimple(const QString &chemin, const QByteArray &octets)
{
    QFile f(chemin + QStringLiteral(".tmp"));
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size())
        throw Exception(f.errorString());
    f.close();
    QFile::remove(chemin);
    if (!QFile::rename(chemin + QStringLiteral(".tmp"), chemin))
        throw Exception(QStringLiteral("rename"));
}

struct FichiersBenchSite
{
    QString code;
    QDir dossier;
};

QByteArray FichiersBenchLitFichier(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void BM_FichiersTablettes(benchmark::State &state)
{
    FichiersBenchEnv &env = g_fichiers.Get(int(state.range(0)));
    QTemporaryDir racine, simple;
    QList<FichiersBenchSite> sites;
    for (const QString &code : {env.school.secondarySite, env.school.fundamentalSite}) {
        QDir(racine.path()).mkpath(code);
        QDir(simple.path()).mkpath(code);
        sites << FichiersBenchSite{code, QDir(racine.path() + QLatin1Char('/') + code)};
    }
    const QStringList noms{kAppareilsElevesTxt, kAppareilsTypeRepasTxt, kAppareilsParamsRepasTxt};
    auto ours = [&env, &sites] {
        // The catalogue is read once a run, as the window does.
        TTypesRepas types;
        QList<TTypeRepas *> liste;
        for (int i = 0; i < types.Count(); ++i)
            liste << types.GetItem(i);
        for (const FichiersBenchSite &s : sites) {
            QString erreur;
            TEleve *premier = nullptr;
            const QStringList eleves = LignesElevesTablette(env.ecole.get(), s.code, &premier);
            const bool ok =
                EcritFichierAppareil(s.dossier.filePath(kAppareilsElevesTxt), OctetsAppareil(eleves),
                                     erreur) &&
                EcritFichierAppareil(s.dossier.filePath(kAppareilsTypeRepasTxt),
                                     OctetsAppareil(LignesTypeRepasTablette(liste)), erreur) &&
                EcritFichierAppareil(s.dossier.filePath(kAppareilsParamsRepasTxt),
                                     OctetsAppareil(LignesParamsRepas(SeuilParamsRepas(premier))), erreur);
            if (!ok)
                throw Exception(erreur);
        }
    };
    // The bytes the plain side writes: ours, once, before the rounds.
    ours();
    QHash<QString, QByteArray> octets;
    for (const FichiersBenchSite &s : sites)
        for (const QString &n : noms)
            octets.insert(s.code + QLatin1Char('/') + n, FichiersBenchLitFichier(s.dossier.filePath(n)));
    int valeurs = 0;
    RunPlainBesideOurs(
        state, state.range(0),
        [&] {
            valeurs = 0;
            for (const FichiersBenchSite &s : sites) {
                valeurs += FichiersBenchLitSite(s.code, &s == &sites.first());
                for (const QString &n : noms)
                    FichiersBenchEcritSimple(simple.filePath(s.code + QLatin1Char('/') + n),
                                             octets.value(s.code + QLatin1Char('/') + n));
            }
        },
        ours);

    if (valeurs < env.attendus.size() * 4) {
        FichiersBenchErreur(state, "the plain read missed the sites' rows");
        return;
    }
    int vus = 0, lignesTypes = 0;
    for (const FichiersBenchSite &s : sites) {
        for (const QString &n : noms)
            if (FichiersBenchLitFichier(s.dossier.filePath(n)) !=
                FichiersBenchLitFichier(simple.filePath(s.code + QLatin1Char('/') + n))) {
                FichiersBenchErreur(state, "a file differs from the plain side's bytes");
                return;
            }
        for (const QByteArray &ligne :
             FichiersBenchLitFichier(s.dossier.filePath(kAppareilsElevesTxt)).split('\n')) {
            if (ligne.isEmpty())
                continue;
            const QList<QByteArray> champs = ligne.split(';');
            const QString matricule = QString::fromLatin1(champs.value(0));
            if (champs.size() != 28 || !env.attendus.contains(matricule) ||
                QString::fromLatin1(champs[7]) != FloatToStr(env.attendus.value(matricule).ToDouble())) {
                FichiersBenchErreur(state, "a line does not hold 27 fields and the pupil's balance");
                return;
            }
            ++vus;
        }
        lignesTypes += int(FichiersBenchLitFichier(s.dossier.filePath(kAppareilsTypeRepasTxt)).count('\n'));
    }
    if (vus != env.attendus.size() || lignesTypes != 2 * 5 * kFichiersBenchTypes)
        FichiersBenchErreur(state, "a present pupil or a meal type has no line");
}

BENCHMARK(BM_FichiersTablettes)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FichiersTablettes)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_fichiers.Reset(); });
    return g_fichiersFaux ? 1 : rc;
}
