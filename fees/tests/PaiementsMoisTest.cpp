// One meal payment per pupil, school year and month: two workstations
// writing the same month, and an older database holding a month twice.

#include "core/Database.h"
#include "fees/Class_Paiements.h"
#include "fees/FeesSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

Currency Cents(int cents)
{
    return Currency::FromRaw(std::int64_t(cents) * 100);
}

struct SchemaPaiementsFirst
{
    SchemaPaiementsFirst()
    {
        RegisterStudentSchema();
        RegisterFeesSchema();
    }
};

// Workstation A is the program's connection; B a second one to the same
// database, with its own list of the year.
class PaiementsMois : private SchemaPaiementsFirst, public ::testing::Test
{
protected:
    static constexpr int kAnnee = 2024;
    static constexpr int kEleve = 41;

    void SetUp() override { posteB = env.Db().Connect(QStringLiteral("dbitm-poste-b")); }
    void TearDown() override { TPaiements::SetApresRelectureHookForTests({}); }

    static void Insere(int id, int eleve, int mois, int cents, int annee = kAnnee)
    {
        ExecSql(QStringLiteral("INSERT INTO PAIEMENTS (PAIEMENT_ID, ELEVE_ID, MOIS, MONTANT_VERSE, ANNEE_SCOLAIRE, "
                               "MONTANT) VALUES (%1, %2, %3, %4, %5, 0)")
                    .arg(id)
                    .arg(eleve)
                    .arg(mois)
                    .arg(cents / 100.0, 0, 'f', 2)
                    .arg(annee));
    }
    static int Lignes(int mois) { return Compte(QStringLiteral("WHERE MOIS = %1").arg(mois)); }
    static int Compte(const QString &where)
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM PAIEMENTS ") + where).toInt();
    }
    // The list's rows of the pupil's month, as (identifier, amount), against
    // the database's.
    static void MemeMois(const TPaiements &liste, int mois)
    {
        TQuery q(DataModule1Db());
        q.SQL().Add(QStringLiteral("SELECT PAIEMENT_ID, MONTANT_VERSE FROM PAIEMENTS WHERE ELEVE_ID = %1 AND MOIS = %2 "
                                   "AND ANNEE_SCOLAIRE = %3 ORDER BY PAIEMENT_ID")
                        .arg(kEleve)
                        .arg(mois)
                        .arg(kAnnee));
        q.Open();
        std::vector<std::pair<int, Currency>> base, memoire;
        for (; !q.Eof(); q.Next())
            base.emplace_back(q.Fields(0).AsInteger(), q.Fields(1).AsCurrency());
        for (int i = 0; i < liste.Count(); ++i)
            if (liste.GetItem(i)->ELEVE_ID == kEleve && liste.GetItem(i)->MOIS == mois)
                memoire.emplace_back(liste.GetItem(i)->Id, liste.GetItem(i)->MONTANT_VERSE);
        EXPECT_EQ(memoire, base);
    }
    static TDatabase *DataModule1Db() { return DataModule1->DBItm; }

    TestDataModule env;
    std::unique_ptr<TDatabase> posteB;
};

} // namespace

// A pays September after B did, with a list read before: refused, B's row
// alone stays and A's list shows it. A write of B between A's reading and
// A's insert is refused by the unique key with the same answer. Other
// months, pupils and years do not stand in the way.
TEST_F(PaiementsMois, TheSecondPaymentOfAMonthIsRefused)
{
    struct Cas
    {
        const char *nom;
        std::function<void(TDatabase &)> avant; // B's doing before A writes
        bool pendant;                               // B writes between A's reading and insert
        bool ecrit;
        int lignesSeptembre;
    };
    const Cas cas[] = {
        {"B paid first",
         [](TDatabase &posteB) {
             TPaiements b(kAnnee, &posteB);
             ASSERT_TRUE(b.PayeMois(kEleve, 9, Cents(1050)));
         },
         false, false, 1},
        {"B paid meanwhile", {}, true, false, -1},
        {"other month, pupil and year", [](TDatabase &) {
             Insere(900, kEleve, 10, 500);
             Insere(901, kEleve + 1, 9, 500);
             Insere(902, kEleve, 9, 500, kAnnee - 1);
         },
         false, true, 1},
        // Last: the reading again alone keeps the month single here.
        {"B paid first, older database without the unique index",
         [](TDatabase &posteB) {
             posteB.Execute(QStringLiteral("DROP INDEX UX_PAIEMENTS_1"));
             TPaiements b(kAnnee, &posteB);
             ASSERT_TRUE(b.PayeMois(kEleve, 9, Cents(1050)));
         },
         false, false, 1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ExecSql(QStringLiteral("DELETE FROM PAIEMENTS"));
        TPaiements a(kAnnee);
        if (c.avant)
            c.avant(*posteB);
        if (c.pendant)
            TPaiements::SetApresRelectureHookForTests([this] {
                // The embedded database lets no other connection write once
                // A has drawn its identifier: the row is written in A's
                // transaction there, by B on the server.
                TDatabase *b = TestDatabase::UsesPostgres() ? posteB.get() : DataModule1Db();
                b->Execute(QStringLiteral("INSERT INTO PAIEMENTS (PAIEMENT_ID, ELEVE_ID, MOIS, MONTANT_VERSE, "
                                          "ANNEE_SCOLAIRE, MONTANT) VALUES (800, %1, 9, 7.00, %2, 0)")
                               .arg(kEleve)
                               .arg(kAnnee));
            });
        EXPECT_EQ(a.PayeMois(kEleve, 9, Cents(1200)), c.ecrit);
        TPaiements::SetApresRelectureHookForTests({});
        // On the embedded database the row written meanwhile went with A's
        // rollback.
        const int attendu = c.lignesSeptembre >= 0 ? c.lignesSeptembre : (TestDatabase::UsesPostgres() ? 1 : 0);
        EXPECT_EQ(Compte(QStringLiteral("WHERE ELEVE_ID = %1 AND MOIS = 9 AND ANNEE_SCOLAIRE = %2")
                             .arg(kEleve)
                             .arg(kAnnee)),
                  attendu);
        EXPECT_EQ(Compte(QStringLiteral("WHERE MONTANT_VERSE = 12")), c.ecrit ? 1 : 0);
        MemeMois(a, 9);
        EXPECT_FALSE(DataModule1Db()->InTransaction());
    }
}

// A removes September as it saw it (10,50): refused when B removed it or
// changed its amount since, the row then left as B has it and A's list
// showing it; done when nothing changed.
TEST_F(PaiementsMois, ARemovalNeedsTheRowAsItWasSeen)
{
    struct Cas
    {
        const char *nom;
        const char *parB; // B's statement, null: none
        bool ecrit;
        int lignes;
        const char *reste; // the amount left, null: no row
    };
    const Cas cas[] = {
        {"unchanged", nullptr, true, 0, nullptr},
        {"removed by B", "DELETE FROM PAIEMENTS WHERE PAIEMENT_ID = 7", false, 0, nullptr},
        {"amount changed by B", "UPDATE PAIEMENTS SET MONTANT_VERSE = 14.00 WHERE PAIEMENT_ID = 7", false, 1, "14"},
        {"removed and paid again by B",
         "UPDATE PAIEMENTS SET PAIEMENT_ID = 8 WHERE PAIEMENT_ID = 7", false, 1, "10,5"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ExecSql(QStringLiteral("DELETE FROM PAIEMENTS"));
        Insere(7, kEleve, 9, 1050);
        Insere(9, kEleve, 10, 300);
        TPaiements a(kAnnee);
        const TPaiement *vu = a.Find(kEleve, 9);
        ASSERT_NE(vu, nullptr);
        const int id = vu->Id;
        const Currency montant = vu->MONTANT_VERSE;
        if (c.parB)
            posteB->Execute(QString::fromLatin1(c.parB));
        EXPECT_EQ(a.AnnuleMois(kEleve, 9, id, montant), c.ecrit);
        EXPECT_EQ(Lignes(9), c.lignes);
        if (c.reste)
            EXPECT_EQ(Currency::FromVariant(FirstValue(QStringLiteral("SELECT MONTANT_VERSE FROM PAIEMENTS WHERE MOIS = 9"))),
                      Currency::FromString(QString::fromLatin1(c.reste)));
        EXPECT_EQ(Lignes(10), 1);
        MemeMois(a, 9);
        EXPECT_EQ(a.MontantVerse(kEleve, 10), Cents(300));
    }
}

// An older database (fees version 1, no unique index) holding months twice:
// the check succeeds and keeps the rows, names the pupils once in the
// technical log, and makes the index at the first check after they are
// resolved.
TEST_F(PaiementsMois, AnOlderDatabaseKeepsItsDoublesUntilResolved)
{
    struct Cas
    {
        const char *nom;
        std::vector<std::array<int, 5>> lignes; // id, pupil, month, cents, year
        const char *rapport;                    // the log's text, null: none
    };
    const Cas cas[] = {
        {"September twice",
         {{1, kEleve, 9, 1050, kAnnee}, {2, kEleve, 9, 1050, kAnnee}, {3, kEleve, 10, 100, kAnnee}},
         "Paiements de repas en double, gardés : DUPONT Jean, septembre 2024 (2 lignes)"},
        {"January of the next year, pupil unknown",
         {{1, kEleve, 1, 100, kAnnee}, {2, kEleve, 1, 100, kAnnee}, {3, kEleve, 1, 100, kAnnee},
          {4, 77, 1, 100, kAnnee}, {5, 77, 1, 200, kAnnee}},
         "Paiements de repas en double, gardés : DUPONT Jean, janvier 2025 (3 lignes) ; élève 77, janvier 2025 "
         "(2 lignes)"},
        {"same month of other pupils and years", {{1, kEleve, 9, 100, kAnnee}, {2, kEleve + 1, 9, 100, kAnnee},
                                                  {3, kEleve, 9, 100, kAnnee - 1}},
         nullptr},
    };
    ExecSql(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM) VALUES (%1, 'DUPONT', 'Jean')").arg(kEleve));
    TDatabase &db = *DataModule1Db();
    const QString indexSql =
        TestDatabase::UsesPostgres()
            ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE UPPER(indexname) = 'UX_PAIEMENTS_1'")
            : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'UX_PAIEMENTS_1'");
    const QString rapports = QStringLiteral("SELECT COUNT(*) FROM LOG_TECHNIQUE WHERE TYPE_LOG = %1 AND TYPE_ACTION = %2")
                                 .arg(kLogPaiementsEnDoubleType)
                                 .arg(kLogPaiementsEnDoubleAction);
    ASSERT_EQ(FirstValue(indexSql).toInt(), 1); // a new database has it
    // The module's version now: the check brings an older one up to it.
    int versionFrais = 0;
    for (const SchemaModule &m : Schema::Modules())
        if (m.name == QLatin1String("fees"))
            versionFrais = m.version;
    ASSERT_GE(versionFrais, 2);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ExecSql(QStringLiteral("DROP INDEX UX_PAIEMENTS_1"));
        ExecSql(QStringLiteral("DELETE FROM PAIEMENTS"));
        ExecSql(QStringLiteral("DELETE FROM LOG_TECHNIQUE"));
        ExecSql(QStringLiteral("UPDATE QUIO_SCHEMA SET VERSION = 1 WHERE MODULE = 'fees'"));
        for (const auto &[id, eleve, mois, cents, annee] : c.lignes)
            Insere(id, eleve, mois, cents, annee);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            ASSERT_NO_THROW(Schema::Ensure(db));
            EXPECT_FALSE(db.InTransaction());
            EXPECT_EQ(Compte(QString()), static_cast<int>(c.lignes.size()));
            EXPECT_EQ(FirstValue(QStringLiteral("SELECT VERSION FROM QUIO_SCHEMA WHERE MODULE = 'fees'")).toInt(),
                      versionFrais);
            EXPECT_EQ(FirstValue(indexSql).toInt(), c.rapport ? 0 : 1);
            ASSERT_EQ(FirstValue(rapports).toInt(), c.rapport ? 1 : 0);
            if (c.rapport)
                EXPECT_EQ(FirstValue(QStringLiteral("SELECT MESSAGE FROM LOG_TECHNIQUE")).toString(),
                          QString::fromUtf8(c.rapport));
        }
        if (!c.rapport)
            continue;
        // Resolved: one row a month left, the next start makes the index.
        ExecSql(QStringLiteral("DELETE FROM PAIEMENTS WHERE PAIEMENT_ID NOT IN (SELECT MIN(PAIEMENT_ID) FROM "
                               "PAIEMENTS GROUP BY ANNEE_SCOLAIRE, ELEVE_ID, MOIS)"));
        ASSERT_NO_THROW(Schema::Ensure(db));
        EXPECT_EQ(FirstValue(indexSql).toInt(), 1);
        EXPECT_EQ(FirstValue(rapports).toInt(), 1);
        try {
            Insere(99, kEleve, c.lignes.front()[2], 100);
            ADD_FAILURE() << "the unique index must refuse a second row";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Kind(), DbErrorKind::KeyViolation);
        }
    }
}
