// The report variables of the three-year qualification cards for 300 pupils,
// each with the cards of the two school years before, against reading the
// same rows with bare QSqlQuery.
//
// BM_VariablesQualification/n, both sides on the same database, round after
// round:
// - plain: the three school years' card rows, their periods and their lines,
//   the three years' study rows with their class and grid, and the absence
//   rows of the three years (the year's and the archived ones): seven
//   prepared forward-only selects in all, values converted by hand and put
//   under their pupil;
// - ours (the "Time" column): the current cards read 256 pupils ahead as
//   the printing does (TCartesEnAvance), then per pupil
//   RemplitVariablesBulletin (common variables, then the qualification
//   filler over the three cards, with absences and remarks), then
//   ReleaseBulletins. At its first pupil that shows earlier years, the
//   filler has the walk read the two earlier years' cards of the lot's
//   pupils that show them, and the year before's absences over those
//   cards' periods, a few statements for the lot. The years, their
//   definitions and class subjects are loaded once, before the rounds.
// Counters: "ratio" (ours / plain, medians of the rounds), "plain_ms" and
// "variables" (per pupil). Filling should cost at most three times the read.
// Measured beside the seven selects (load 1-2 on 8 shared cores, medians of
// 5): SQLite 2.51 (plain 80 ms), PostgreSQL 2.07 (plain 189 ms); 4.04 and
// 4.76 the same hour before the earlier years were read ahead, when the
// filler read each pupil's two earlier cards itself (three statements a
// card) and the year before's absences period by period. What is left per
// pupil: the current year's absences (one statement, the common variables'
// read over the card's periods) and the archived absences of two years
// before (one statement over that card's periods): that register is the
// current pupil's own, which the pupil-bound absence read-ahead does not
// fill.
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/bench/PlainCardReader.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "reportcard/VariablesBulletin.h"
#include "reportcard/bench/CardVariablesBench.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"
#include <memory>

namespace {

constexpr int kAnneeQ = 2024;
constexpr int kMatieresQ = 10;
constexpr int kPeriodesQ = 3;
constexpr int kPremiereMatiereQ = 81000;
constexpr int kModeleQ = 320;
const QString kClasseQ = QStringLiteral("1 D3 3C TQ");
const QString kGrilleQ = QStringLiteral("QUALIF");

void Execute(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text() + QStringLiteral(" : ") + q.lastQuery());
}

QDate DebutPeriode(int annee, int p)
{
    return QDate(annee, 9, 1).addMonths(3 * (p - 1));
}

// A copy of one row of `table` with some columns given as SQL values.
void CopieLigne(QSqlDatabase &conn, const QString &table, const QString &condition,
                const QHash<QString, QString> &valeurs)
{
    QStringList colonnes, select;
    for (const ColumnDef &c : Schema::FindTable(table)->columns) {
        colonnes << c.name;
        select << valeurs.value(c.name, c.name);
    }
    QSqlQuery q(conn);
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4")
                  .arg(table, colonnes.join(QLatin1Char(',')), select.join(QLatin1Char(',')), condition));
    Execute(q);
}

int Compte(QSqlDatabase &conn, const QString &sql)
{
    QSqlQuery q(conn);
    q.prepare(sql);
    Execute(q);
    return q.next() ? q.value(0).toInt() : 0;
}

// Every pupil of the year in the three-year class "1 D3 3C TQ" (model 320),
// two years before in "5G" (level 5), the year before in "6G", with a graded
// card of three periods of ten subjects each year and two absent mornings a
// period.
struct EnvironnementQ
{
    explicit EnvironnementQ(int eleves) : eleves(eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterAbsencesSchema();
        RegisterInternshipsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, 0, kAnneeQ});
        TDatabase &db = *DataModule1->DBItm;
        QSqlDatabase &conn = db.Connection();
        db.StartTransaction();
        const auto texte = [](const QString &s) -> QString {
            return QLatin1Char('\'') + s + QLatin1Char('\'');
        };
        CopieLigne(
            conn, QStringLiteral("CLASSE"), QStringLiteral("CLASSE_CODE = '6G'"),
            {{QStringLiteral("CLASSE_CODE"), texte(kClasseQ)}, {QStringLiteral("TYPE_ENSEIGNEMENT"), "3"}});
        CopieLigne(conn, QStringLiteral("GRILLE"),
                   QStringLiteral("CLASSE_CODE = '6G' AND GRILLE_CODE = '6G SC'"),
                   {{QStringLiteral("CLASSE_CODE"), texte(kClasseQ)},
                    {QStringLiteral("GRILLE_CODE"), texte(kGrilleQ)}});
        QSqlQuery sc(conn);
        sc.prepare(QStringLiteral("SELECT DISTINCT SOUS_CLASSE FROM ETUDES WHERE ANNEE_SCOLAIRE = ?"));
        sc.bindValue(0, kAnneeQ);
        Execute(sc);
        QStringList sousClasses;
        while (sc.next())
            sousClasses << sc.value(0).toString();
        const QString modeleSousClasse =
            QStringLiteral(
                "CLASSE_CODE = '6G' AND ANNEE_SCOLAIRE = %1 AND SOUS_CLASSE = "
                "(SELECT MIN(SOUS_CLASSE) FROM SOUSCLASSE WHERE CLASSE_CODE = '6G' AND ANNEE_SCOLAIRE = %1)")
                .arg(kAnneeQ);
        for (const QString &s : sousClasses)
            CopieLigne(conn, QStringLiteral("SOUSCLASSE"), modeleSousClasse,
                       {{QStringLiteral("CLASSE_CODE"), texte(kClasseQ)},
                        {QStringLiteral("SOUS_CLASSE"), texte(s)}});
        for (const auto &[annee, classe] :
             {std::pair{kAnneeQ - 2, QStringLiteral("5G")}, std::pair{kAnneeQ - 1, QStringLiteral("6G")}})
            if (Compte(conn, QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE CLASSE_CODE = '%1' AND "
                                            "SOUS_CLASSE = 'A' AND ANNEE_SCOLAIRE = %2")
                                 .arg(classe)
                                 .arg(annee)) == 0)
                CopieLigne(conn, QStringLiteral("SOUSCLASSE"),
                           QStringLiteral("CLASSE_CODE = '%1' AND SOUS_CLASSE = 'A' AND ANNEE_SCOLAIRE = %2")
                               .arg(classe)
                               .arg(kAnneeQ),
                           {{QStringLiteral("ANNEE_SCOLAIRE"), QString::number(annee)}});
        const QString grille5 = QStringLiteral("5G SC");
        const QString grille6 = QStringLiteral("6G SC");
        // The earlier years' study rows, then the year's in the class.
        const struct
        {
            int annee;
            QString classe, grille;
            int decalage;
        } annees[] = {{kAnneeQ - 2, QStringLiteral("5G"), grille5, 2000000},
                      {kAnneeQ - 1, QStringLiteral("6G"), grille6, 1000000},
                      {kAnneeQ, kClasseQ, kGrilleQ, 0}};
        for (const auto &a : annees) {
            if (a.annee == kAnneeQ)
                break;
            CopieLigne(conn, QStringLiteral("ETUDES"), QStringLiteral("ANNEE_SCOLAIRE = %1").arg(kAnneeQ),
                       {{QStringLiteral("ETUDE_ID"), QStringLiteral("ETUDE_ID + %1").arg(a.decalage)},
                        {QStringLiteral("ANNEE_SCOLAIRE"), QString::number(a.annee)},
                        {QStringLiteral("CLASSE_CODE"), texte(a.classe)},
                        {QStringLiteral("GRILLE_CODE"), texte(a.grille)},
                        {QStringLiteral("SOUS_CLASSE"), QStringLiteral("'A'")}});
        }
        {
            QSqlQuery u(conn);
            u.prepare(QStringLiteral(
                "UPDATE ETUDES SET CLASSE_CODE = ?, GRILLE_CODE = ? WHERE ANNEE_SCOLAIRE = ?"));
            u.bindValue(0, kClasseQ);
            u.bindValue(1, kGrilleQ);
            u.bindValue(2, kAnneeQ);
            Execute(u);
        }

        QSqlQuery q(conn);
        for (const int modele : {kModeleQ, kModeleQ + 9000}) {
            q.prepare(QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL) VALUES (?, "
                                     "'Qualification', 0)"));
            q.bindValue(0, modele);
            Execute(q);
        }
        q.prepare(QStringLiteral("INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, "
                                 "TYPE_SOUSMATIERE) VALUES (?, ?, '0', '0')"));
        for (int m = 0; m < kMatieresQ; ++m) {
            q.bindValue(0, kPremiereMatiereQ + m);
            q.bindValue(1, QStringLiteral("Cours %1").arg(m));
            Execute(q);
        }
        QSqlQuery mc(conn);
        mc.prepare(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
            "ANNEESCOLAIRE, MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE) VALUES (?, ?, ?, ?, "
            "?, ?, ?, 2)"));
        QSqlQuery def(conn);
        def.prepare(
            QStringLiteral("INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, "
                           "ANNEESCOLAIRE) VALUES (?, ?, ?, ?, ?)"));
        QSqlQuery defp(conn);
        defp.prepare(
            QStringLiteral("INSERT INTO BULLETIN_CLASSE_PERIODE (BULLETINCLASSEID, PERIODENUM, LIBELLE, "
                           "COTE_TOTAL, COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN) VALUES (?, ?, "
                           "?, 20, 10, 1, ?, ?)"));
        q.prepare(
            QStringLiteral("INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, "
                           "TYPE_PERIODE, OUVERT, DATE_DEBUT, DATE_FIN) VALUES (?, ?, ?, 20, 1, '0', ?, ?)"));
        int idMatiereClasse = 910000;
        int premiere[3] = {};
        for (int a = 0; a < 3; ++a) {
            const int annee = annees[a].annee;
            const int modele = annee == kAnneeQ ? kModeleQ : kModeleQ + 9000;
            def.bindValue(0, a + 1);
            def.bindValue(1, annees[a].classe);
            def.bindValue(2, annees[a].grille);
            def.bindValue(3, modele);
            def.bindValue(4, annee);
            Execute(def);
            for (int p = 1; p <= kPeriodesQ; ++p) {
                defp.bindValue(0, a + 1);
                defp.bindValue(1, p);
                defp.bindValue(2, QStringLiteral("Période %1").arg(p));
                defp.bindValue(3, QDateTime(DebutPeriode(annee, p), QTime(0, 0)));
                defp.bindValue(4, QDateTime(DebutPeriode(annee, p + 1).addDays(-1), QTime(0, 0)));
                Execute(defp);
                if (a != 1) {
                    q.bindValue(0, modele);
                    q.bindValue(1, p);
                    q.bindValue(2, QStringLiteral("Période %1").arg(p));
                    q.bindValue(3, QDateTime(DebutPeriode(annee, p), QTime(0, 0)));
                    q.bindValue(4, QDateTime(DebutPeriode(annee, p + 1).addDays(-1), QTime(0, 0)));
                    Execute(q);
                }
            }
            premiere[a] = idMatiereClasse + 1;
            for (int m = 0; m < kMatieresQ; ++m) {
                mc.bindValue(0, ++idMatiereClasse);
                mc.bindValue(1, annees[a].classe);
                mc.bindValue(2, annees[a].grille);
                mc.bindValue(3, annee);
                mc.bindValue(4, kPremiereMatiereQ + m);
                mc.bindValue(5, m + 1);
                // Ordinary subjects, two options, two activities.
                mc.bindValue(6, m < 6   ? QStringLiteral("0")
                                : m < 8 ? QStringLiteral("6")
                                        : QStringLiteral("1"));
                Execute(mc);
            }
        }

        QSqlQuery listeEleves(conn);
        listeEleves.prepare(QStringLiteral(
            "SELECT DISTINCT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = ? ORDER BY ELEVE_ID"));
        listeEleves.bindValue(0, kAnneeQ);
        Execute(listeEleves);
        QSqlQuery carte(conn);
        carte.prepare(QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, "
                                     "BULLETINCLASSEID) VALUES (?, ?, ?, ?)"));
        QSqlQuery periode(conn);
        periode.prepare(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM, COTETOTALE, "
                           "REMARQUES_EDUCATEUR, REMCOMPETTRANSVERS) VALUES (?, ?, 0, ?, ?)"));
        QSqlQuery ligne(conn);
        ligne.prepare(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE, "
                           "COTE_COMPORTEMENT, REMARQUE1) VALUES (?, ?, ?, ?, ?, ?)"));
        // The earlier years' absences are in the archives, as a closed year's.
        QSqlQuery absence(conn), archive(conn);
        absence.prepare(
            QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (?, ?, "
                           "?, 1)"));
        archive.prepare(
            QStringLiteral("INSERT INTO ARCHIVES_ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) "
                           "VALUES (?, ?, ?, 1)"));
        int idCarte = 0;
        while (listeEleves.next()) {
            const int eleve = listeEleves.value(0).toInt();
            ++pupils;
            for (int a = 0; a < 3; ++a) {
                const int annee = annees[a].annee;
                carte.bindValue(0, ++idCarte);
                carte.bindValue(1, eleve);
                carte.bindValue(2, annee);
                carte.bindValue(3, a + 1);
                Execute(carte);
                for (int p = 1; p <= kPeriodesQ; ++p) {
                    // The current year is graded up to its second period.
                    const bool vide = annee == kAnneeQ && p == kPeriodesQ;
                    periode.bindValue(0, idCarte);
                    periode.bindValue(1, p);
                    periode.bindValue(2, QStringLiteral("Bonne période"));
                    periode.bindValue(3, QStringLiteral("Continue ainsi"));
                    Execute(periode);
                    for (int m = 0; m < kMatieresQ; ++m) {
                        ligne.bindValue(0, idCarte);
                        ligne.bindValue(1, p);
                        ligne.bindValue(2, premiere[a] + m);
                        ligne.bindValue(3, vide ? QString() : QString::number(8 + (idCarte + m + p) % 12));
                        ligne.bindValue(4, vide ? QString() : QStringLiteral("7"));
                        ligne.bindValue(5, !vide && m % 3 == 0 ? QStringLiteral("Remarque %1").arg(m)
                                                               : QString());
                        Execute(ligne);
                    }
                    QDate jour = DebutPeriode(annee, p).addDays(14);
                    while (jour.dayOfWeek() != 1)
                        jour = jour.addDays(1);
                    QSqlQuery &registre = annee == kAnneeQ ? absence : archive;
                    for (int h = 1; h <= 3; ++h) {
                        registre.bindValue(0, eleve);
                        registre.bindValue(1, QDateTime(jour, QTime(0, 0)));
                        registre.bindValue(2, h);
                        Execute(registre);
                    }
                }
            }
        }
        db.Commit();
    }
    int eleves;
    int pupils = 0;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<EnvironnementQ, TdmComposant> g_qualification;

struct LectureBrute
{
    std::vector<const PlainCard *> cartes;
    QStringList etudes;
    int absences = 0;
};

struct LectureAnnees
{
    std::vector<PlainCard> cartes;
    QHash<int, LectureBrute> eleves;
};

// The plain way: the three years' cards by their three selects, then the
// three years' study rows and the absences, current and archived, each row
// put under its pupil.
struct LecteurBrut
{
    explicit LecteurBrut(QSqlDatabase &conn) : cartes(conn), etude(conn), absences(conn), archives(conn)
    {
        for (QSqlQuery *q : {&etude, &absences, &archives})
            q->setForwardOnly(true);
        etude.prepare(QStringLiteral(
            "SELECT ETUDES.*, CLASSE.DEGRE, CLASSE.ANNEE, CLASSE.NIVEAU, CLASSE.TYPE_ENSEIGNEMENT, "
            "GRILLE.DESCRIPTIF, GRILLE.CODE_OPTION_GRP FROM ETUDES LEFT JOIN GRILLE ON GRILLE.CLASSE_CODE = "
            "ETUDES.CLASSE_CODE AND GRILLE.GRILLE_CODE = ETUDES.GRILLE_CODE LEFT JOIN CLASSE ON "
            "CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE WHERE ETUDES.ANNEE_SCOLAIRE >= ? AND "
            "ETUDES.ANNEE_SCOLAIRE <= ? ORDER BY ETUDES.ELEVE_ID, ETUDES.ANNEE_SCOLAIRE"));
        absences.prepare(
            QStringLiteral("SELECT ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID FROM ABSENCES WHERE "
                           "DATE_ABS >= ? AND DATE_ABS < ? ORDER BY ELEVE_ID, DATE_ABS, HEURE"));
        archives.prepare(
            QStringLiteral("SELECT ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID FROM ARCHIVES_ABSENCES "
                           "WHERE DATE_ABS >= ? AND DATE_ABS < ? ORDER BY ELEVE_ID, DATE_ABS, HEURE"));
    }

    LectureAnnees Lit()
    {
        LectureAnnees r;
        r.cartes = cartes.Read(kAnneeQ - 2, kAnneeQ);
        for (const PlainCard &c : r.cartes)
            r.eleves[c.pupil].cartes.push_back(&c);
        etude.bindValue(0, kAnneeQ - 2);
        etude.bindValue(1, kAnneeQ);
        Execute(etude);
        const int eleve = etude.record().indexOf(QStringLiteral("ELEVE_ID"));
        const int classe = etude.record().indexOf(QStringLiteral("CLASSE_CODE"));
        const int niveau = etude.record().indexOf(QStringLiteral("NIVEAU"));
        while (etude.next())
            r.eleves[etude.value(eleve).toInt()].etudes << etude.value(classe).toString()
                                                        << etude.value(niveau).toString();
        etude.finish();
        for (QSqlQuery *q : {&absences, &archives}) {
            q->bindValue(0, QDateTime(QDate(q == &archives ? kAnneeQ - 2 : kAnneeQ, 9, 1), QTime(0, 0)));
            q->bindValue(1, QDateTime(QDate(kAnneeQ + 1, 7, 1), QTime(0, 0)));
            Execute(*q);
            while (q->next())
                r.eleves[q->value(0).toInt()].absences +=
                    BenchStoredDate(q->value(1)).Value() > 0 && q->value(2).toInt() > 0;
            q->finish();
        }
        return r;
    }

    TPlainYearCardsReader cartes;
    QSqlQuery etude, absences, archives;
};

void BM_VariablesQualification(benchmark::State &state)
{
    const EnvironnementQ &env = g_qualification.Get(static_cast<int>(state.range(0)));
    Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeQ + 1, 5, 20, 10, 0, 0));
    GlobalParams.TOTPERIODE = 8;
    GlobalParams.ABS_AM_FIN = 5;
    GlobalParams.ABS_PM_DEB = 6;
    GlobalParams.COTE_EDU = 20;
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    TEcole ecole(QStringLiteral("0"), kAnneeQ, QString(), false, TDateTime(), std::nullopt, false);
    const QList<TEleve *> eleves = PupilsWithCards(ecole);
    LecteurBrut lecteur(conn);

    // Checked once: every pupil gets the three years' slots.
    const LectureAnnees lues = lecteur.Lit();
    bool ok = eleves.size() == env.pupils && lues.eleves.size() == eleves.size();
    QString raison = QStringLiteral("%1 pupils of %2, %3 read bare")
                         .arg(eleves.size())
                         .arg(env.pupils)
                         .arg(lues.eleves.size());
    qsizetype variables = 0;
    for (qsizetype i = 0; ok && i < eleves.size(); ++i) {
        const QStringList v = FillCardVariables(eleves[i]);
        variables += v.size();
        const LectureBrute brute = lues.eleves.value(eleves[i]->ELEVE_ID);
        raison =
            QStringLiteral("pupil %1: %2 cards, %3 study values, %4 absences; ")
                .arg(eleves[i]->ELEVE_ID)
                .arg(brute.cartes.size())
                .arg(brute.etudes.size())
                .arg(brute.absences) +
            v.filter(QRegularExpression(QStringLiteral("^(Niveau|ABSNJUSP\\d+|P\\d+CM|M6P3CM|ACT2P7CM)=")))
                .join(QLatin1Char(' '));
        ok = brute.cartes.size() == 3 && brute.etudes.size() >= 2 * 3 && brute.absences == 3 * 3 * kPeriodesQ &&
             v.contains(QStringLiteral("Niveau=C3D")) && v.contains(QStringLiteral("ABSNJUSP1=1")) &&
             v.contains(QStringLiteral("ABSNJUSP8=1")) && v.contains(QStringLiteral("P12CM=/20")) &&
             std::any_of(v.cbegin(), v.cend(),
                         [](const QString &l) { return l.startsWith(QLatin1String("M6P3CM=")); }) &&
             std::any_of(v.cbegin(), v.cend(),
                         [](const QString &l) { return l.startsWith(QLatin1String("ACT2P7CM=")); });
    }
    if (!ok) {
        state.SkipWithError(
            QString(QStringLiteral("the variables do not hold the three years' slots: ") + raison)
                .toStdString()
                .c_str());
        Clock::Reset();
        return;
    }

    RunPlainBesideVariables(state, eleves, variables, [&] {
        const LectureAnnees r = lecteur.Lit();
        benchmark::DoNotOptimize(r.eleves.size());
    });
    Clock::Reset();
}

BENCHMARK(BM_VariablesQualification)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_qualification.Reset(); });
}
