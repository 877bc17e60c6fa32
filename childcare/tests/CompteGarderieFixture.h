#pragma once

// The small school of 2024 with its childcare: four tariff rows (a morning
// arrival slot, two evening departure slots, Wednesday afternoon), two
// nursery or primary pupils, the clock on 15 January 2025, every right.
// The meal account is a stand-in behind the other-module interface (the
// childcare may not see the meals): its own table, TEST_REPAS_PAIEMENT.

#include "childcare/ChildcareSchema.h"
#include "childcare/Class_Activites.h"
#include "childcare/Class_ActivitesEleves.h"
#include "childcare/Class_GarderieEleve.h"
#include "childcare/Class_GarderiePaiement.h"
#include "childcare/Class_TypeGarderie.h"
#include "childcare/PaiementsGarderieExtraits.h"
#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "platform/Schema.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

// ---- The meal account's stand-in ------------------------------------------

class TRepasFactice : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    Currency MONTANT;
    // Id of the movement at the other end of the transfer; PaiementLie matches on it before it
    // reports a link.
    int TRANSFERT_LIER_ID = 0;
    int MODULE_TYPE_TRANSFERT = 0;
};

class TRepasFactices : public TDistributor
{
public:
    // Load runs here, in the derived constructor, because during a base constructor the virtual
    // calls would not yet reach SetSQL and LoadItems below.
    TRepasFactices() : TDistributor(false) { Load(); }
    TRepasFactice *GetItem(int i) const { return static_cast<TRepasFactice *>(Items[i]); }

protected:
    void SetSQL() override
    {
        SelectSQL = QStringLiteral("SELECT * FROM TEST_REPAS_PAIEMENT ORDER BY TEST_REPAS_PAIEMENT_ID");
        KeyField = QStringLiteral("TEST_REPAS_PAIEMENT_ID");
        // Must be the name given to EnsureCounterRow in the schema's seed, or the list has no
        // counter row to number new items from.
        CounterName = QStringLiteral("TEST_REPAS_PAIEMENT");
        Query->SQL().SetText(SelectSQL);
    }
    void LoadItems() override
    {
        for (TQuery &q = *Query; !q.Eof(); q.Next()) {
            auto *p = new TRepasFactice;
            Items.append(p);
            p->Id = q.FieldByName(QStringLiteral("TEST_REPAS_PAIEMENT_ID")).AsInteger();
            p->ELEVE_ID = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
            p->MONTANT = q.FieldByName(QStringLiteral("MONTANT")).AsCurrency();
            p->TRANSFERT_LIER_ID = q.FieldByName(QStringLiteral("TRANSFERT_LIER_ID")).AsInteger();
            p->MODULE_TYPE_TRANSFERT = q.FieldByName(QStringLiteral("MODULE_TYPE_TRANSFERT")).AsInteger();
        }
    }
    // Writes the plain columns and leaves the key out; a column added to the table must be added
    // here and in LoadItems alike.
    void WriteItem(int index) override
    {
        const TRepasFactice *p = GetItem(index);
        TQuery &q = *Query;
        q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(p->ELEVE_ID);
        q.FieldByName(QStringLiteral("MONTANT")).SetAsCurrency(p->MONTANT);
        q.FieldByName(QStringLiteral("TRANSFERT_LIER_ID")).SetAsInteger(p->TRANSFERT_LIER_ID);
        q.FieldByName(QStringLiteral("MODULE_TYPE_TRANSFERT")).SetAsInteger(p->MODULE_TYPE_TRANSFERT);
    }
};

// What the childcare asks of the meal module, over the stand-in's table.
class TModuleRepasFactice : public IPaiementsModule
{
public:
    bool Actif() const override { return true; }
    TPaiementLie TrouveParExtrait(TEcole &, int) override { return {}; }
    bool ReserveExtrait(TEcole &, int, const TExtrait &, unsigned) override { return false; }
    // Returns the new row's id, or 0 for a staff member, for whom nothing is written. The list
    // takes the item, and its id is read only after Save because nothing here sets it.
    int AjouteTransfertEntrant(TEcole &, int personId, bool personnel, Currency montant, int paiementSourceId,
                               int moduleSource, const QString &) override
    {
        if (personnel)
            return 0;
        auto *p = new TRepasFactice;
        p->ELEVE_ID = personId;
        p->MONTANT = montant;
        p->TRANSFERT_LIER_ID = paiementSourceId;
        p->MODULE_TYPE_TRANSFERT = moduleSource;
        Liste().Add(p);
        Liste().Save();
        return p->Id;
    }
    void SupprimePaiement(TEcole &, int paiementId) override
    {
        for (TBaseObject *item : Liste().Items)
            if (item->Id == paiementId) {
                // The return just after matters: the loop must not go on over Items once Delete
                // and Save may have changed it.
                Liste().Delete(item);
                Liste().Save();
                return;
            }
    }
    // Both ends must agree: row 4 linked to movement 9 is found for lierId 4 and paiementId 9, but
    // not for paiementId 8. Otherwise the result is empty, which lets a deletion leave alone a row
    // that merely bears the same number.
    TPaiementLie PaiementLie(TEcole &, int lierId, TModulePaiement, int paiementId) override
    {
        for (int i = 0; i < Liste().Count(); ++i)
            if (const TRepasFactice *p = Liste().GetItem(i);
                p->Id == lierId && p->TRANSFERT_LIER_ID == paiementId)
                return {p->Id, p->ELEVE_ID, 0, p->MONTANT};
        return {};
    }
    Currency Reste(TEcole &, int) override { return {}; }
    TDistributor *Paiements(TEcole &) override { return &Liste(); }
    // Drops the cached list, so the next Liste() reads the table again. Item pointers taken from
    // the old list are dead after this.
    void Oublie(TEcole &) override { m_liste.reset(); }

    TRepasFactices &Liste()
    {
        if (!m_liste)
            m_liste = std::make_unique<TRepasFactices>();
        return *m_liste;
    }

private:
    std::unique_ptr<TRepasFactices> m_liste;
};

inline void RegisterRepasFacticeSchema()
{
    SchemaModule m;
    m.name = QStringLiteral("childcare_tests_repas");
    m.tables.push_back({QStringLiteral("TEST_REPAS_PAIEMENT"),
                        {Int(QStringLiteral("TEST_REPAS_PAIEMENT_ID"), true), Int(QStringLiteral("ELEVE_ID")),
                         Money(QStringLiteral("MONTANT")), Int(QStringLiteral("TRANSFERT_LIER_ID")),
                         Int(QStringLiteral("MODULE_TYPE_TRANSFERT"))},
                        {QStringLiteral("TEST_REPAS_PAIEMENT_ID")}});
    m.seed = [](TDatabase &db) { EnsureCounterRow(db, QStringLiteral("TEST_REPAS_PAIEMENT")); };
    Schema::Register(std::move(m));
}

// ---- The school --------------------------------------------------------------

struct CompteGarderieSchemas
{
    CompteGarderieSchemas()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        RegisterChildcareSchema();
        RegisterRepasFacticeSchema();
    }
};

// The schemas come first among the bases because bases are built in the order listed: the tables
// are thus registered before the constructor body creates the data module.
class CompteGarderieDb : private CompteGarderieSchemas, public ::testing::Test
{
protected:
    static constexpr int kYear = 2024;

    CompteGarderieDb()
    {
        // Both globals are copied before anything changes them; the destructor puts them back so
        // that one test's rights and settings don't reach the next.
        savedParams = GlobalParams;
        savedUser = CurrentUser;
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({40, 0, kYear});
        // A transfer is dated from this clock, so the tests can expect 15 January 2025 on the
        // outgoing row.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        GlobalParams.PRJ_GARDERI = true;
        GlobalParams.FLG_LIMITA = false;
        auto repas = std::make_unique<TModuleRepasFactice>();
        // Taken before the move empties repas. The pointer is borrowed and is good only while the
        // module stays installed.
        repasFactice = repas.get();
        InstallePaiementsModule(TModulePaiement::Repas, std::move(repas));
        InstallChildcarePaiementsExtraits();
        // The tariffs are stored before the year object exists, so it can't have loaded an empty
        // tariff list.
        AjouteTarifs();
        y = Annee();
        // The first suitable pupil becomes a and the second b, then the search stops. With fewer
        // than two matches b, or both, stay null. Pupils who have left, the boarder, and classes
        // whose code starts with neither M nor P are passed over.
        for (int id : school.studentIds) {
            TEleve *e = y->GetEleveById(id);
            if (!e || e->FlgSortie || id == school.boarderId)
                continue;
            const QString classe = e->CLASSE_CODE;
            if (!classe.startsWith(QLatin1Char('M')) && !classe.startsWith(QLatin1Char('P')))
                continue;
            (a ? b : a) = e;
            if (b)
                break;
        }
        CurrentUser = UtilisateurTousDroits();
    }
    ~CompteGarderieDb() override
    {
        // The year goes first, while the modules, the user and the parameters it was used with are
        // still in place.
        y.reset();
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
        InstallePaiementsModule(TModulePaiement::Garderie, nullptr);
        CurrentUser = savedUser;
        GlobalParams = savedParams;
        Clock::Reset();
    }

    static std::unique_ptr<TEcole> Annee()
    {
        auto e = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(),
                                          std::nullopt, false);
        // The code the tests read back as the author of a presence and of its deletion log row.
        e->CodeUtilisateur = QStringLiteral("SECR");
        return e;
    }

    static TDateTime Jour(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }
    static TDateTime Heure(int h, int m) { return TDateTime::EncodeTime(h, m, 0, 0); }
    // Currency's raw unit is a hundredth of a cent: Cents(50) is 5000 raw, or 0,50. The widening
    // comes before the product, so a large amount can't overflow int.
    static Currency Cents(int c) { return Currency::FromRaw(std::int64_t(c) * 100); }

    // For every site: a morning arrival slot 07:00-08:30 by the quarter hour,
    // evenings but Wednesday 15:30-16:30 flat and 16:30-18:00 by the half
    // hour (the activity row), Wednesday 12:00-18:00 by the hour.
    static void AjouteTarifs()
    {
        TTypesGarderies tarifs;
        auto ligne = [&](int type, int jour, TDateTime debut, TDateTime fin, int forfait, int scan, int c1,
                         int c2, int c3) {
            auto *t = new TTypeGarderie;
            t->TYPE_FAMILLE = std::uint8_t(type);
            t->TYPE_JOUR = std::uint8_t(jour);
            t->HEURE_DEBUT_SCAN = debut;
            t->HEURE_FIN_SCAN = fin;
            t->TYPE_FORFAIT = std::uint8_t(forfait);
            t->TYPE_SCAN = std::uint8_t(scan);
            // The pupil's category picks the price: in the first evening slot a pupil set to
            // category 1 pays TARIF_2, 1,40 instead of 2,00.
            t->TARIF_1 = Cents(c1);
            t->TARIF_2 = Cents(c2);
            t->TARIF_3 = Cents(c3);
            tarifs.Add(t);
        };
        // Started quarters are paid: arriving at 08:10 leaves 20 minutes, hence two quarters,
        // 1,00.
        ligne(kGarderieMatin, kJourTousLesJours, Heure(7, 0), Heure(8, 30), kForfaitQuartHeure, kScanArrivee,
              50, 35, 25);
        // This row and the next share one kind, so their prices add up and the entry is 15:30 even
        // for a late exit. Leaving at 16:45 costs 2,00 flat plus one started half hour at 1,00, so
        // 3,00.
        ligne(kGarderieSoir, kJourSaufMercredi, Heure(15, 30), Heure(16, 30), kForfaitPeriode, kScanDepart,
              200, 140, 100);
        ligne(kGarderieSoir, kJourSaufMercredi, Heure(16, 30), Heure(18, 0), kForfaitDemiHeure,
              kScanDepartActivite, 100, 70, 50);
        ligne(kGarderieMercredi, 3, Heure(12, 0), Heure(18, 0), kForfaitHeure, kScanDepart, 150, 105, 75);
        EXPECT_TRUE(tarifs.Save());
    }

    // A missing or null value also gives 0, so a 0 here doesn't prove that a row exists.
    static int Nombre(const QString &sql) { return FirstValue(sql).toInt(); }
    static int Lignes(const QString &table)
    {
        return Nombre(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    }

    // ASSERT_TRUE needs a void function, and its failure leaves only Execute: the calling test
    // carries on.
    static void Execute(const QString &sql)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    // A statement raising on that change of the table, on either server.
    static void Panne(const QString &table, const QString &quand)
    {
        // The trigger has one fixed name, so end one fault with FinPanne before starting another.
        // It fires per row: a statement that touches no row of the table doesn't fail.
        if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL) {
            Execute(QStringLiteral(
                "CREATE OR REPLACE FUNCTION garderie_panne() RETURNS trigger AS $$ BEGIN RAISE "
                "EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
            Execute(
                QStringLiteral("CREATE TRIGGER garderie_panne BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION "
                               "garderie_panne()")
                    .arg(quand, table));
        } else {
            Execute(QStringLiteral("CREATE TRIGGER garderie_panne BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, "
                                   "'panne'); END")
                        .arg(quand, table));
        }
    }
    static void FinPanne(const QString &table)
    {
        // PostgreSQL names a trigger within its table and needs the ON clause; SQLite names it
        // within the database and accepts none.
        Execute(DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL
                    ? QStringLiteral("DROP TRIGGER garderie_panne ON ") + table
                    : QStringLiteral("DROP TRIGGER garderie_panne"));
    }

    // Declared first so that it is destroyed last, after the members that may still lean on the
    // database.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    TUser savedUser;
    TModuleRepasFactice *repasFactice = nullptr;
    std::unique_ptr<TEcole> y;
    // Both pupils belong to y and are not freed here; replacing or resetting y leaves these
    // pointers dangling.
    TEleve *a = nullptr;
    TEleve *b = nullptr;
};
