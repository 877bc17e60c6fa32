#include "meals/Class_RepasEleves.h"
#include "meals/tests/MealsCatalogueFixture.h"

#include <QHash>

namespace {

// Billed modes and kinds of the counts.
constexpr int kNonFacture = 0;
constexpr int kFacture = 1;
constexpr int kPayant = 0;
constexpr int kGratuit = 1;

// One held row: its name in the cases, whose it is, its day, cost, billing,
// restaurant and purchaser.
struct RowSpec
{
    const char *nom;
    const char *type; // "repas", "sandwich", "pomme" or "soupe" (left the catalogue)
    int eleve;
    int personnel;
    TDateTime jour;
    int centimes;
    bool facture;
    int borne;
    int achatPar;
    int annee; // 0: the collection's year
};

// October 2024 is the period of most cases; its last day holds a row.
const TDateTime kDebut = TDateTime::EncodeDate(2024, 10, 1);
const TDateTime kFin = TDateTime::EncodeDate(2024, 10, 31);

const RowSpec kRows[] = {
    {"paye1", "repas", 1, 0, D(2024, 10, 1), 350, false, 1, 0, 0},
    {"dernierJour", "repas", 2, 0, D(2024, 10, 31), 350, false, 2, 0, 0},
    {"interne", "repas", 3, 0, D(2024, 10, 15), 0, false, 1, 0, 0},
    {"gratuitPerso", "repas", 0, 7, D(2024, 10, 15), 0, false, 1, 0, 0},
    {"gratuitFacture", "repas", 1, 0, D(2024, 10, 16), 0, true, 1, 0, 0},
    {"facture", "repas", 4, 0, D(2024, 10, 17), 350, true, 2, 0, 0},
    {"novembre", "repas", 1, 0, D(2024, 11, 1), 350, false, 1, 0, 0},
    {"sandwich", "sandwich", 1, 0, D(2024, 10, 2), 280, false, 1, 0, 0},
    {"autrePrix", "repas", 5, 0, D(2024, 10, 3), 300, false, 1, 0, 0},
    {"persoFacture", "repas", 0, 7, D(2024, 10, 20), 400, true, 3, 9, 0},
    {"persoSandwich", "sandwich", 0, 7, D(2024, 10, 21), 280, false, 3, 8, 0},
    {"autrePerso", "repas", 0, 8, D(2024, 10, 20), 400, false, 3, 9, 0},
    {"pomme", "pomme", 2, 0, D(2024, 10, 10), 40, false, 1, 0, 0},
    {"soupe", "soupe", 2, 0, D(2024, 10, 11), 150, false, 1, 0, 0},
    {"autreAnnee", "repas", 1, 0, D(2024, 10, 22), 500, false, 1, 0, 2023},
    {"decembreFacture", "repas", 1, 0, D(2024, 12, 5), 350, true, 1, 0, 0},
};

// A collection of 2024 holding the rows above, unsaved but for "paye1"; a
// saved row of October then deleted ("supprime", 10.00, billed, restaurant 1,
// naming both pupil 1 and staff 7 so that either's sums would show it) waits
// for deletion and must count nowhere.
class RepasComptesDb : public MealsCatalogueDb
{
protected:
    RepasComptesDb()
    {
        types["repas"] = NewType(catalogue, "Repas", kTypeRepasRepas, 350);
        types["sandwich"] = NewType(catalogue, "Sandwich", kTypeRepasSandwich, 280);
        types["pomme"] = NewType(catalogue, "Pomme", kTypeRepasFruit, 40);
        types["soupe"] = NewType(catalogue, "Soupe", kTypeRepasAutre, 150);
        EXPECT_TRUE(catalogue.Save());
        soupeId = types["soupe"]->Id;
        catalogue.Delete(types["soupe"]);
        EXPECT_TRUE(catalogue.Save());
        types.remove("soupe");

        for (int pass = 0; pass < 2; ++pass) {
            for (const RowSpec &s : kRows) {
                if ((QLatin1String(s.nom) == QLatin1String("paye1")) != (pass == 0))
                    continue;
                rows[s.nom] = Add(s);
            }
            if (pass == 0) {
                TRepasEleve *supprime =
                    Add({"supprime", "repas", 1, 7, D(2024, 10, 5), 1000, true, 1, 0, 0});
                EXPECT_TRUE(repas.Save());
                repas.Delete(supprime);
                EXPECT_EQ(repas.Deleted.size(), 1);
            }
        }
    }

    TRepasEleve *Add(const RowSpec &s)
    {
        auto *r = new TRepasEleve;
        r->REPAS_TYPE_ID = types.contains(s.type) ? types[s.type]->Id : soupeId;
        r->ELEVE_ID = s.eleve;
        r->PERSONNEL_ID = s.personnel;
        r->DATE_REPAS = s.jour;
        r->COUT = Cents(s.centimes);
        r->FLG_FACTURER = s.facture;
        r->BORNE_ID = s.borne;
        r->ACHAT_BY_ID = s.achatPar;
        r->ANNEE_SCOLAIRE = s.annee;
        repas.Add(r);
        return r;
    }

    // The type by name; null for the one that left the catalogue.
    const TTypeRepas *T(const char *nom) const { return types.value(nom, nullptr); }

    TTypesRepas catalogue;
    QHash<QString, TTypeRepas *> types;
    int soupeId = 0;
    TRepasEleves repas{2024, false};
    QHash<QString, TRepasEleve *> rows;
};

std::int64_t InCents(Currency c)
{
    return c.Raw() / 100;
}

// Kinds and billed modes: mode 0 splits the unbilled rows into paying and
// free, mode 1 takes the billed ones whatever their cost; the restaurant
// filter 0 takes all; a row on the period's last day counts.
TEST_F(RepasComptesDb, CountRepasTypeByModeKindAndRestaurant)
{
    struct Case
    {
        const char *type;
        int genre, mode, resto;
        int attendu;
    };
    const Case cases[] = {
        // paye1, dernierJour, autrePrix, autrePerso, autreAnnee (the counts do not look at the year)
        {"repas", kPayant, kNonFacture, 0, 5},
        {"repas", kPayant, kNonFacture, 1, 3}, // paye1, autrePrix, autreAnnee
        {"repas", kPayant, kNonFacture, 2, 1}, // dernierJour, on the period's last day
        {"repas", kGratuit, kNonFacture, 0, 2}, // interne, gratuitPerso; not the billed free one
        {"repas", kGratuit, kFacture, 0, 3},   // gratuitFacture, facture, persoFacture
        {"repas", kPayant, kFacture, 3, 1},    // persoFacture
        {"sandwich", kPayant, kNonFacture, 0, 2},
        {"pomme", kGratuit, kNonFacture, 0, 0},
        {"repas", kPayant, 2, 0, 0},           // no such mode
        {"repas", 2, kNonFacture, 0, 0},       // no such kind
    };
    for (const Case &c : cases)
        EXPECT_EQ(repas.CountRepasType(T(c.type), c.genre, kDebut, kFin, c.mode, c.resto), c.attendu)
            << c.type << " kind " << c.genre << " mode " << c.mode << " resto " << c.resto;
    EXPECT_EQ(repas.CountRepasType(nullptr, kPayant, kDebut, kFin, kNonFacture, 0), 0);
    // One day shorter loses the row of the 31st.
    EXPECT_EQ(repas.CountRepasType(T("repas"), kPayant, kDebut, kFin - 1, kNonFacture, 2), 0);
}

TEST_F(RepasComptesDb, PublicSplitsOnlyTheFreeUnbilledMeals)
{
    struct Case
    {
        int genre, mode;
        bool eleves;
        int attendu;
    };
    const Case cases[] = {
        {kGratuit, kNonFacture, true, 1},  // interne
        {kGratuit, kNonFacture, false, 1}, // gratuitPerso
        {kPayant, kNonFacture, false, 5},  // paying meals of everyone
        {kGratuit, kFacture, true, 3},     // billed: everyone's
    };
    for (const Case &c : cases)
        EXPECT_EQ(repas.CountRepasTypePublic(T("repas"), c.genre, kDebut, kFin, c.mode, c.eleves, 0), c.attendu)
            << c.genre << " " << c.mode << " " << c.eleves;
}

TEST_F(RepasComptesDb, CountsAndSumsAtAPrice)
{
    struct Case
    {
        int genre, mode, prixCentimes, resto;
        int nombre;
    };
    const Case cases[] = {
        {kPayant, kNonFacture, 350, 0, 2},  // paye1, dernierJour
        {kPayant, kNonFacture, 350, 2, 1},  // dernierJour
        {kPayant, kNonFacture, 300, 0, 1},  // autrePrix
        {kGratuit, kFacture, 0, 0, 1},      // gratuitFacture
        {kPayant, kNonFacture, 1000, 0, 0}, // the deleted row's price
    };
    for (const Case &c : cases) {
        const Currency prix = Cents(c.prixCentimes);
        EXPECT_EQ(repas.CountRepasTypePrix(T("repas"), c.genre, kDebut, kFin, c.mode, prix, c.resto), c.nombre)
            << c.prixCentimes;
        EXPECT_EQ(InCents(repas.SumRepasTypePrix(T("repas"), c.genre, kDebut, kFin, c.mode, prix, c.resto)),
                  std::int64_t(c.nombre) * c.prixCentimes)
            << c.prixCentimes;
    }
}

// The staff member's purchases: purchaser filter 0 takes every purchaser.
TEST_F(RepasComptesDb, StaffPurchasesByTypePurchaserAndPrice)
{
    struct Case
    {
        const char *type;
        int personnel, achatPar, prixCentimes;
        int nombre;
        int sommeTypeCentimes; // SumRepasTypePersonnel, whatever the price
        int sommeCentimes;     // SumRepasPersonnel, whatever the type and price
    };
    const Case cases[] = {
        {"repas", 7, 0, 400, 1, 400, 680},   // persoFacture; gratuitPerso adds 0; persoSandwich 2.80
        {"repas", 7, 9, 400, 1, 400, 400},   // bought by 9
        {"repas", 7, 8, 400, 0, 0, 280},     // 8 bought only the sandwich
        {"repas", 7, 0, 0, 1, 400, 680},     // gratuitPerso at price 0
        {"sandwich", 7, 8, 280, 1, 280, 280},
        {"repas", 8, 0, 400, 1, 400, 400},   // autrePerso
        {"repas", 9, 0, 400, 0, 0, 0},       // the purchaser is no eater
    };
    for (const Case &c : cases) {
        const Currency prix = Cents(c.prixCentimes);
        EXPECT_EQ(repas.CountAchatsPersonnel(T(c.type), c.personnel, kDebut, kFin, c.achatPar, prix), c.nombre)
            << c.type << " " << c.personnel << " " << c.achatPar;
        EXPECT_EQ(InCents(repas.SumAchatsPersonnel(T(c.type), c.personnel, kDebut, kFin, c.achatPar, prix)),
                  std::int64_t(c.nombre) * c.prixCentimes);
        EXPECT_EQ(InCents(repas.SumRepasTypePersonnel(T(c.type), c.personnel, kDebut, kFin, c.achatPar)),
                  c.sommeTypeCentimes)
            << c.type << " " << c.personnel << " " << c.achatPar;
        EXPECT_EQ(InCents(repas.SumRepasPersonnel(c.personnel, c.achatPar, kDebut, kFin)), c.sommeCentimes)
            << c.personnel << " " << c.achatPar;
    }
    // The deleted row was staff 7's, billed and in October: it is in no list.
    QList<QPair<QString, TRepasEleve *>> liste{{QStringLiteral("reste"), nullptr}};
    repas.ListRepasFacturesPersonnel(liste, 7, kDebut, kFin);
    ASSERT_EQ(liste.size(), 1);
    EXPECT_EQ(liste[0].second, rows["persoFacture"]);
    EXPECT_EQ(liste[0].first, QString::number(rows["persoFacture"]->Id));
    repas.ListRepasFacturesPersonnel(liste, 8, kDebut, kFin);
    EXPECT_TRUE(liste.isEmpty());
}

// Kinds as texts; a row whose type left the catalogue still adds its cost;
// free rows add nothing; the billed mode picks the rows.
TEST_F(RepasComptesDb, SumCoutParGenre)
{
    struct Case
    {
        QStringList genres;
        int mode, resto;
        int centimes;
    };
    const Case cases[] = {
        // paye1 350, autrePrix 300, sandwich 280, soupe 150, autreAnnee 500; not pomme
        {{"1", "2"}, kNonFacture, 1, 1580},
        // + dernierJour 350 (resto 2), persoSandwich 280 and autrePerso 400 (resto 3)
        {{"1", "2"}, kNonFacture, 0, 2610},
        {{"7"}, kNonFacture, 1, 190},          // pomme and soupe
        {{}, kNonFacture, 0, 150},             // soupe alone
        {{"1"}, kFacture, 0, 750},             // facture 350, persoFacture 400; gratuitFacture is free
        {{" 1 ", "x"}, kFacture, 2, 350},      // texts trimmed, a non-number ignored
        {{"1", "2"}, 2, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InCents(repas.SumCoutParGenre(&catalogue, c.genres, kDebut, kFin, c.mode, c.resto)), c.centimes)
            << c.genres.join(QLatin1Char(',')).toStdString() << " mode " << c.mode << " resto " << c.resto;
}

// The year's sum keeps the collection's year (a row not yet saved, year 0,
// is the collection's); the billed sum takes every billed row of the pupil.
TEST_F(RepasComptesDb, YearAndBilledSums)
{
    struct Case
    {
        int person;
        bool personnel;
        int annee;   // SumCoutAnnee
        int factures; // SumRepasFactures (pupils)
    };
    const Case cases[] = {
        // paye1 350, gratuitFacture 0, novembre 350, sandwich 280, decembreFacture 350; not autreAnnee
        {1, false, 1330, 350},
        {4, false, 350, 350},
        {7, true, 680, 0},
        {9, false, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(InCents(repas.SumCoutAnnee(c.person, c.personnel)), c.annee) << c.person;
        if (!c.personnel)
            EXPECT_EQ(InCents(repas.SumRepasFactures(c.person)), c.factures) << c.person;
    }
}

// Month codes of the school year 2023: 1-7 the next calendar year, 8-12 the
// first, 13 and 14 August and September after; each from the first instant
// of the month to the last.
class RepasMoisDb : public MealsCatalogueDb
{
};

TEST_F(RepasMoisDb, CodesAcrossTheYearsEnd)
{
    struct Case
    {
        int code;
        int annee, mois; // 0: no month
    };
    const Case cases[] = {{9, 2023, 9},  {12, 2023, 12}, {1, 2024, 1}, {7, 2024, 7}, {8, 2023, 8},
                          {13, 2024, 8}, {14, 2024, 9},  {0, 0, 0},    {15, 0, 0},   {-1, 0, 0}};
    TRepasEleves repas(2023, false);
    for (const Case &c : cases) {
        TDateTime debut, fin;
        const bool ok = repas.PeriodeDuMois(c.code, debut, fin);
        EXPECT_EQ(ok, c.mois != 0) << c.code;
        if (!ok)
            continue;
        EXPECT_EQ(Shown(debut), Shown(D(c.annee, c.mois, 1))) << c.code;
        EXPECT_EQ(fin.ToDate(), QDate(c.annee, c.mois, 1).addMonths(1).addDays(-1)) << c.code;
        EXPECT_EQ(fin.ToTime(), QTime(23, 59, 59, 999)) << c.code;
    }
}

TEST_F(RepasMoisDb, ListRepasDuMoisTakesTheMonthInCollectionOrder)
{
    TRepasEleves annee(2024, false);
    struct Row
    {
        TDateTime jour;
        int centimes;
    };
    const Row source[] = {{D(2024, 8, 31), 100},
                          {D(2025, 1, 31) + 0.75, 200}, // a time of day on the month's last day
                          {D(2024, 9, 1), 300},
                          {D(2025, 1, 1), 400},
                          {D(2025, 8, 1), 500},
                          {D(2025, 9, 30), 600},
                          {D(2025, 10, 1), 700}};
    QList<TRepasEleve *> tenus;
    for (const Row &s : source) {
        auto *r = new TRepasEleve;
        r->DATE_REPAS = s.jour;
        r->COUT = Cents(s.centimes);
        annee.Add(r);
        tenus.append(r);
    }
    struct Case
    {
        int code;
        QList<int> indexes; // into `source`
    };
    const Case cases[] = {{8, {0}}, {9, {2}}, {1, {1, 3}}, {13, {4}}, {14, {5}}, {10, {}}, {0, {}}};
    for (const Case &c : cases) {
        QList<TRepasEleve *> liste{tenus.last()}; // cleared first
        const Currency total = annee.ListRepasDuMois(c.code, liste);
        QList<TRepasEleve *> attendus;
        std::int64_t somme = 0;
        for (int i : c.indexes) {
            attendus.append(tenus[i]);
            somme += source[i].centimes;
        }
        EXPECT_EQ(liste, attendus) << c.code;
        EXPECT_EQ(InCents(total), somme) << c.code;
    }
}

} // namespace
