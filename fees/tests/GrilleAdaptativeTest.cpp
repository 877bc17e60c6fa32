// The adaptive fee grid of a class: the fees offered, its pupils, the days
// that can be ticked, ticks and quantities written at once.

#include "fees/GrilleAdaptative.h"
#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "model/school/Class_Conge.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <optional>

namespace {

// Works the grid over a database and checks ticks and quantities both in the grid and as stored
// rows. The fixture writes fees and items through one short-lived school year, then loads a second
// one for the grids. A grid is given its fee, its pupils and its day; ticks and quantities then
// reach the database without a save call. The pupils' rows are held by the year, so releasing them
// there makes the grid's next lookup read the database again. Triggers play the part of a failing
// write.
constexpr int kAnneeGa = 2024;

Currency GaCentimes(std::int64_t cents)
{
    return Currency::FromRaw(cents * 100);
}

// Asks the database, not the grid, so a tick that stayed in memory would not count. With eleveId 0
// the item's rows are counted for every pupil, whatever their day.
int GaLignes(int itemId, int eleveId = 0)
{
    QString sql =
        QStringLiteral("SELECT COUNT(*) FROM FRAIS_ITEM_ELEVE WHERE FRAIS_ITEM_ID = %1").arg(itemId);
    if (eleveId)
        sql += QStringLiteral(" AND ELEVE_ID = %1").arg(eleveId);
    return FirstValue(sql).toInt();
}

// Sends the text as it stands over the module's connection. A failed ASSERT_TRUE leaves this
// helper alone: the calling test is marked as failed but runs on.
void GaExecBrut(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

// Writing the pupil's row (`quand` INSERT or DELETE) fails until GaRepare.
void GaPanne(const char *quand, int eleveId)
{
    // A trigger sees the row as NEW on insert and as OLD on delete; the other name has no row to
    // offer.
    const QString ligne =
        QLatin1String(quand) == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL) {
        // PostgreSQL wants the body in a function. It returns the row for other pupils, since a
        // BEFORE trigger returning NULL would silently skip their write. OR REPLACE matters:
        // GaRepare drops the trigger but leaves the function, and the DELETE fault needs OLD in
        // place of NEW.
        GaExecBrut(
            QStringLiteral("CREATE OR REPLACE FUNCTION grille_panne() RETURNS trigger AS $$ BEGIN "
                           "IF %1.ELEVE_ID = %2 THEN RAISE EXCEPTION 'panne'; END IF; RETURN %1; END $$ "
                           "LANGUAGE plpgsql")
                .arg(ligne)
                .arg(eleveId));
        GaExecBrut(
            QStringLiteral("CREATE TRIGGER grille_panne BEFORE %1 ON FRAIS_ITEM_ELEVE FOR EACH ROW EXECUTE "
                           "FUNCTION grille_panne()")
                .arg(QLatin1String(quand)));
    } else {
        // SQLite takes the body in the trigger itself and tests the pupil in WHEN. RAISE(ABORT)
        // undoes the failing statement alone and keeps the transaction open, so taking back the
        // earlier pupils' rows is left to the grid.
        GaExecBrut(
            QStringLiteral("CREATE TRIGGER grille_panne BEFORE %1 ON FRAIS_ITEM_ELEVE WHEN %2.ELEVE_ID = %3 "
                           "BEGIN SELECT RAISE(ABORT, 'panne'); END")
                .arg(QLatin1String(quand), ligne)
                .arg(eleveId));
    }
}

// Has to run before the next GaPanne, which reuses the trigger's name. PostgreSQL names a trigger
// together with its table, SQLite by its name alone.
void GaRepare()
{
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL)
        GaExecBrut(QStringLiteral("DROP TRIGGER grille_panne ON FRAIS_ITEM_ELEVE"));
    else
        GaExecBrut(QStringLiteral("DROP TRIGGER grille_panne"));
}

class GrilleAdaptativeTest : public ::testing::Test
{
protected:
    // The numbers are read after the saves and copied out, because the fees and items belong to e,
    // which ends with the inner block. ecole then loads them from the database, and classe becomes
    // the first class found with a pupil who left.
    GrilleAdaptativeTest()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kAnneeGa});
        professeur = school.teacherIds.at(1);
        {
            TEcole e(QStringLiteral("0"), kAnneeGa, QString(), false, TDateTime(), std::nullopt, false);
            TAllFrais *frais = e.GetAllFrais();
            auto fee = [&](const char *libelle, int type, int adaptatif) {
                auto *f = new TFrais;
                f->LIBELLE = QString::fromUtf8(libelle);
                f->TYPE_FRAIS = type;
                f->TYPE_ADAPTATIF = adaptatif;
                f->ANNEE_SCOLAIRE = kAnneeGa;
                return frais->Add(f);
            };
            TFrais *garderie = fee("Garderie", kFraisAdaptatif, kAdaptatifPointage);
            TFrais *piscine = fee("Piscine", kFraisAdaptatif, kAdaptatifPointage);
            // The third column on purpose: a search looking at the first alone would miss this
            // teacher.
            piscine->PROF_ID[2] = professeur;
            TFrais *fournitures = fee("Fournitures", kFraisAdaptatif, kAdaptatifCatalogue);
            TFrais *cloture = fee("Ancien atelier", kFraisAdaptatif, kAdaptatifPointage);
            // Closed, and Minerval below is not adaptive: neither may be offered to anybody.
            cloture->FLG_CLOTURE = true;
            fee("Minerval", kFraisSimple, kAdaptatifAucun);
            TFrais *autreProf = fee("Théâtre", kFraisAdaptatif, kAdaptatifPointage);
            autreProf->PROF_ID[0] = school.teacherIds.at(2);
            EXPECT_TRUE(frais->Save());
            garderieId = garderie->Id;
            piscineId = piscine->Id;
            fournituresId = fournitures->Id;
            auto item = [&](int feeId, const char *libelle, std::int64_t cents) {
                auto *i = new TFraisItem;
                i->FRAIS_PARENT_ID = feeId;
                i->LIBELLE = QString::fromUtf8(libelle);
                i->PRIX = GaCentimes(cents);
                return e.GetFraisItems()->Add(i);
            };
            TFraisItem *soir = item(garderieId, "Soir", 200);
            item(piscineId, "Bassin", 300);
            item(piscineId, "Transport", 150);
            TFraisItem *cahier = item(fournituresId, "Cahier", 250);
            TFraisItem *stylo = item(fournituresId, "Stylo", 100);
            EXPECT_TRUE(e.GetFraisItems()->Save());
            soirId = soir->Id;
            cahierId = cahier->Id;
            styloId = stylo->Id;
        }
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeGa, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // A class with a pupil who left.
        for (int i = 0; i < ecole->NbClasses() && !classe; ++i)
            for (int id : school.leftIds)
                if (ecole->GetClasse(i)->GetEleveById(id))
                    classe = ecole->GetClasse(i);
    }

    // A grid of the class's present pupils on the fee.
    std::unique_ptr<TGrilleAdaptative> Grille(int feeId, TDateTime jour)
    {
        auto g = std::make_unique<TGrilleAdaptative>(*ecole, 0);
        g->ChoisitFrais(ecole->GetAllFrais()->GetFraisById(feeId));
        g->SetEleves(TGrilleAdaptative::ElevesDeClasse(*classe, false));
        g->SetJour(jour);
        return g;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // Points into ecole, and stays null when no class has a pupil who left.
    TClasse *classe = nullptr;
    int professeur = 0;
    int garderieId = 0, piscineId = 0, fournituresId = 0;
    int soirId = 0, cahierId = 0, styloId = 0;
    const TDateTime mardi = TDateTime::EncodeDate(2024, 10, 8);
};

// The secretariat sees every open adaptive fee; a teacher those naming him
// in any of the five columns.
TEST_F(GrilleAdaptativeTest, FeesOfferedByTeacher)
{
    auto libelles = [this](int prof) {
        QStringList l;
        for (TFrais *f : TGrilleAdaptative::FraisProposes(*ecole, prof))
            l << f->LIBELLE;
        return l;
    };
    EXPECT_EQ(libelles(0), (QStringList{"Garderie", "Piscine", "Fournitures", "Théâtre"}));
    EXPECT_EQ(libelles(professeur), QStringList{"Piscine"});
    EXPECT_EQ(libelles(school.teacherIds.at(2)), QStringList{"Théâtre"});
}

// Pupils who left are rows only when asked for.
TEST_F(GrilleAdaptativeTest, PupilsWhoLeftOnlyWhenShown)
{
    ASSERT_NE(classe, nullptr);
    const QList<TEleve *> presents = TGrilleAdaptative::ElevesDeClasse(*classe, false);
    const QList<TEleve *> tous = TGrilleAdaptative::ElevesDeClasse(*classe, true);
    // NbEleves counts those who left too. The strict comparison below holds because the fixture
    // picked a class with at least one of them.
    EXPECT_EQ(tous.size(), classe->NbEleves());
    EXPECT_LT(presents.size(), tous.size());
    for (TEleve *e : presents)
        EXPECT_FALSE(e->FlgSortie);
    EXPECT_TRUE(std::any_of(tous.cbegin(), tous.cend(), [](TEleve *e) { return e->FlgSortie; }));
}

// Weekends and the level's holidays are closed; a tick stored on such a
// day is still found.
TEST_F(GrilleAdaptativeTest, ClosedDaysByLevelKeepTheirTicks)
{
    // Looked up in the year's holidays; if several match, the last one's first day is kept. The
    // assertion after the loop stops the test when none does, as two cases below would then check
    // an empty date.
    TDateTime pedagogique;
    TConges *conges = ecole->GetConges();
    for (int i = 0; i < conges->Count(); ++i)
        if (conges->GetItem(i)->TYPE_ENSEIGNEMENT_CONCERNE == kCongeFondamental)
            pedagogique = conges->GetItem(i)->DATE_DEBUT;
    ASSERT_FALSE(pedagogique.IsZero());
    // The same pedagogical day is asked for both levels, closed for one and open for the other, so
    // the level must take part in the answer.
    const struct
    {
        const char *nom;
        TDateTime jour;
        bool fondamental;
        bool ouvert;
    } cas[] = {
        {"mardi", mardi, false, true},
        {"samedi", TDateTime::EncodeDate(2024, 10, 12), false, false},
        {"dimanche", TDateTime::EncodeDate(2024, 10, 13), true, false},
        {"congé de tous", TDateTime::EncodeDate(2024, 9, 27), false, false},
        {"journée pédagogique, fondamental", pedagogique, true, false},
        {"journée pédagogique, secondaire", pedagogique, false, true},
    };
    for (const auto &c : cas)
        EXPECT_EQ(TGrilleAdaptative::JourOuvert(*ecole, c.jour, c.fondamental), c.ouvert) << c.nom;

    const TDateTime samedi = TDateTime::EncodeDate(2024, 10, 12);
    auto g = Grille(garderieId, samedi);
    // Bascule does not refuse a closed day: this Saturday tick goes through, and after the release
    // below it must come back from the database.
    ASSERT_TRUE(g->Bascule(0));
    ecole->ReleaseFraisItemsEleves();
    EXPECT_NE(g->Pointage(0), nullptr);
    EXPECT_EQ(g->Compte(), 1);
}

// Tick, untick, tick again: one row of the day; "Tout cocher" then adds the
// others only, "Tout décocher" takes them all.
TEST_F(GrilleAdaptativeTest, TicksAndTickAll)
{
    auto g = Grille(garderieId, mardi);
    ASSERT_NE(g->ItemChoisi(), nullptr);
    const int n = int(g->Eleves().size());
    // Two pupils are ticked by hand before ToutCocher, which needs a third to have something to
    // add.
    ASSERT_GE(n, 3);
    const int eleve = g->Eleves()[0]->ELEVE_ID;
    EXPECT_TRUE(g->Bascule(0));
    EXPECT_TRUE(g->Bascule(0));
    EXPECT_EQ(GaLignes(soirId, eleve), 0);
    // The first two calls, tick and untick, left no row; this one must leave a single row again.
    EXPECT_TRUE(g->Bascule(0));
    EXPECT_EQ(GaLignes(soirId, eleve), 1);
    EXPECT_EQ(
        FirstValue(
            QStringLiteral("SELECT COUT_UNIT FROM FRAIS_ITEM_ELEVE WHERE FRAIS_ITEM_ID = %1").arg(soirId))
            .toDouble(),
        2.0);
    // Another day is another tick.
    g->SetJour(TDateTime::EncodeDate(2024, 10, 9));
    EXPECT_EQ(g->Compte(), 0);
    g->SetJour(mardi);
    EXPECT_TRUE(g->Bascule(1));
    EXPECT_EQ(g->Compte(), 2);

    // Returns the ticks added, not the total: n - 2 here, then 0 once everybody is ticked.
    EXPECT_EQ(g->ToutCocher(), n - 2);
    EXPECT_EQ(g->Compte(), n);
    EXPECT_EQ(GaLignes(soirId), n);
    EXPECT_EQ(g->ToutCocher(), 0);
    // French puts zero in the singular, so 0 reads like 1; n is at least 3 here.
    EXPECT_EQ(TGrilleAdaptative::TexteCompte(n), QString::number(n) + QStringLiteral(" élèves concernés"));
    EXPECT_EQ(TGrilleAdaptative::TexteCompte(1), QStringLiteral("1 élève concerné"));
    EXPECT_EQ(TGrilleAdaptative::TexteCompte(0), QStringLiteral("0 élève concerné"));

    EXPECT_EQ(g->ToutDecocher(), n);
    EXPECT_EQ(GaLignes(soirId), 0);
    EXPECT_EQ(g->Compte(), 0);
}

// A daily fee of two items offers none: nothing is ticked.
TEST_F(GrilleAdaptativeTest, SeveralItemsNothingToTick)
{
    auto g = Grille(piscineId, mardi);
    EXPECT_EQ(g->Items().size(), 2);
    // With two items nothing says which one to tick, so none is chosen, and the calls below write
    // nothing and return false and 0.
    EXPECT_EQ(g->ItemChoisi(), nullptr);
    EXPECT_FALSE(g->Bascule(0));
    EXPECT_EQ(g->ToutCocher(), 0);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ITEM_ELEVE")).toInt(), 0);
}

// Typed quantities: stored with their total, changed, cleared, refused.
TEST_F(GrilleAdaptativeTest, QuantitiesTypedClearedAndRefused)
{
    auto g = Grille(fournituresId, TDateTime());
    ASSERT_TRUE(g->EstQuantites());
    ASSERT_EQ(g->Items().size(), 2);
    using S = TGrilleAdaptative::TSaisie;
    const int eleve = g->Eleves()[0]->ELEVE_ID;
    // The steps build on each other. A refused text leaves the stored quantity alone: after 3,
    // both abc and 99999999999, too large for a 32-bit int, keep 3. An empty text, 0 and 00 remove
    // the row, and clearing an already empty cell still answers Effacee.
    const struct
    {
        const char *texte;
        S attendu;
        int lignes; // the pupil's rows of the item afterwards
        int qte;
    } cas[] = {
        {"3", S::Enregistree, 1, 3}, {"abc", S::Refusee, 1, 3}, {"99999999999", S::Refusee, 1, 3},
        {"5", S::Enregistree, 1, 5}, {"0", S::Effacee, 0, 0},   {"", S::Effacee, 0, 0},
        {"4", S::Enregistree, 1, 4}, {"00", S::Effacee, 0, 0},  {"3", S::Enregistree, 1, 3},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(g->SaisitQuantite(0, 0, QString::fromUtf8(c.texte)), c.attendu);
        EXPECT_EQ(GaLignes(cahierId, eleve), c.lignes);
        const TFraisItemEleve *r = g->Quantite(0, 0);
        EXPECT_EQ(r ? r->QTE : 0, c.qte);
    }
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT QTE FROM FRAIS_ITEM_ELEVE WHERE FRAIS_ITEM_ID = %1").arg(cahierId))
            .toInt(),
        3);
    // 3 at 2.50.
    ecole->ReleaseFraisItemsEleves();
    // Read anew from the database: the total was stored as 3 x 250 = 750 cents.
    const TFraisItemEleve *r = g->Quantite(0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->COUT_TOTAL, GaCentimes(750));
    EXPECT_EQ(r->COUT_UNIT, GaCentimes(250));

    // The count: pupils with a quantity of any item.
    EXPECT_EQ(g->Compte(), 1);
    // A second item for the same pupil leaves the count at 1; the third pupil's quantity below
    // raises it to 2.
    EXPECT_EQ(g->SaisitQuantite(0, 1, QStringLiteral("2")), S::Enregistree);
    EXPECT_EQ(g->Compte(), 1);
    EXPECT_EQ(g->SaisitQuantite(2, 1, QStringLiteral("1")), S::Enregistree);
    EXPECT_EQ(g->Compte(), 2);
    EXPECT_EQ(GaLignes(styloId), 2);
}

// A fault on the last pupil: "Tout cocher" and "Tout décocher" write
// nothing, and the grid shows what the database holds.
TEST_F(GrilleAdaptativeTest, TickAllIsOneTransaction)
{
    auto g = Grille(garderieId, mardi);
    const int n = int(g->Eleves().size());
    ASSERT_TRUE(g->Bascule(0));
    const int dernier = g->Eleves().last()->ELEVE_ID;

    GaPanne("INSERT", dernier);
    EXPECT_ANY_THROW(g->ToutCocher());
    // Just the tick made by hand: nothing that ToutCocher added before the fault may remain. On
    // PostgreSQL this query would itself fail if the broken transaction were still open.
    EXPECT_EQ(GaLignes(soirId), 1);
    EXPECT_EQ(g->Compte(), 1);
    GaRepare();
    // With the trigger gone the same grid must work on, and still see the n - 1 others as
    // unticked.
    EXPECT_EQ(g->ToutCocher(), n - 1);

    GaPanne("DELETE", dernier);
    EXPECT_ANY_THROW(g->ToutDecocher());
    EXPECT_EQ(GaLignes(soirId), n);
    EXPECT_EQ(g->Compte(), n);
    GaRepare();
    EXPECT_EQ(g->ToutDecocher(), n);
    EXPECT_EQ(GaLignes(soirId), 0);
}

} // namespace
