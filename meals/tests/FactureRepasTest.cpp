/*
 * Works out meal invoices, unpaid lists and their French wording on small hand-built accounts and
 * compares them with amounts counted by hand. Meals and legacy fee rows go into the database
 * tables, while payments go into the payment list of one loaded year, so they vanish when the year
 * is loaded again. A test therefore loads a year, adds its payments to that same object and passes
 * it to the calculation. Amounts rest on a meal price of 425 cents, and dates on the school year
 * 2024-2025.
 */
#include "fees/Class_Paiements.h"
#include "meals/FactureRepas.h"
#include "meals/tests/ComptesRepasFixture.h"
#include "model/student/Class_Eleve.h"

namespace {

class FactureRepas : public ComptesRepasDb
{
protected:
    FactureRepas() : ComptesRepasDb(20, TDateTime::EncodeDateTime(2025, 3, 20, 10, 0, 0)) {}

    // The n-th pupil of the year who is present and in a class.
    TEleve *Eleve(TEcole &ecole, int n) const
    {
        // Pupils are tried in the order of school.studentIds. n-- comes last in the condition, so
        // a pupil who has left or has no class does not use up a place: n = 0 gives the first
        // eligible pupil and n = 2 the third. With too few eligible pupils the result is nullptr,
        // which the callers must check.
        for (int id : school.studentIds) {
            TEleve *e = ecole.GetEleveById(id);
            if (e && !e->FlgSortie && e->Classe && n-- == 0)
                return e;
        }
        return nullptr;
    }

    static void Repas(int eleveId, TDateTime jour) { AjouteRepas(eleveId, jour); }
    static void Frais(int eleveId, const QString &remarque, Currency du, Currency verse)
    {
        // The counter is static and is not reset between cases or tests, so row ids run on from
        // 9001 and stay distinct within one run of the program, even after the table has been
        // emptied.
        static int id = 9000;
        AjouteFraisAncien(++id, eleveId, remarque, du, verse);
    }
    static void Paye(TEcole &ecole, int eleveId, int mois, Currency montant)
    {
        // The payment is added to the year passed in and goes no further: a year loaded later
        // starts without it. Nothing here deletes the object once the list has it.
        auto *p = new TPaiement;
        p->ELEVE_ID = eleveId;
        p->MOIS = mois;
        p->MONTANT_VERSE = montant;
        ecole.GetPaiements()->Add(p);
    }
    static QStringList Details(const QList<TLigneFactureRepas> &lignes)
    {
        QStringList d;
        for (const TLigneFactureRepas &l : lignes)
            d << l.Detail;
        return d;
    }
};

// Meals of the pupil month by month: two in September, one in each month
// from October to February, two in March, one in April.
const struct
{
    int y, m, d;
} kJoursRepas[] = {{2024, 9, 10}, {2024, 9, 20}, {2024, 10, 7}, {2024, 11, 5}, {2024, 12, 3}, {2025, 1, 13},
                   {2025, 2, 4},  {2025, 3, 4},  {2025, 3, 11}, {2025, 4, 8}};

// Arrears run from September up to the month before the invoiced one, minus the months that have a
// payment. Invoicing March with nothing paid reminds 2 + 1 + 1 + 1 + 1 + 1 = 7 meals, or 2975
// cents, next to March's own two meals at 850.
TEST_F(FactureRepas, ArrearsStopAtTheInvoicedMonth)
{
    struct Cas
    {
        const char *nom;
        int mois;
        // Months that receive a payment before the invoice is worked out. When the invoiced month
        // is among them its own lines disappear, but the arrears still stop before it.
        QList<int> payes;
        QStringList jours;  // this month's lines
        QStringList rappel; // the arrears' details
        int repasRappel;    // meals reminded
    };
    const QString sep = QStringLiteral("Repas de septembre"), oct = QStringLiteral("Repas d'octobre"),
                  nov = QStringLiteral("Repas de novembre"), dec = QStringLiteral("Repas de décembre"),
                  jan = QStringLiteral("Repas Janvier"), fev = QStringLiteral("Repas Février"),
                  mar = QStringLiteral("Repas Mars"), avr = QStringLiteral("Repas Avril");
    // In the February case both 2 and 9 are paid: February shows no lines of its own, September
    // drops out of the arrears, and October to January remain with one meal each, hence 4.
    const Cas cas[] = {
        {"September has nothing before it", 9, {}, {"mardi 10 septembre", "vendredi 20 septembre"}, {}, 0},
        {"November reminds September and October only", 11, {}, {"mardi 5 novembre"}, {sep, oct}, 3},
        {"a paid month is not reminded", 11, {9}, {"mardi 5 novembre"}, {oct}, 1},
        {"March reminds the autumn by phrase, the winter by name",
         3,
         {},
         {"mardi 4 mars", "mardi 11 mars"},
         {sep, oct, nov, dec, jan, fev},
         7},
        {"a paid November lets no later month in", 11, {11}, {}, {sep, oct}, 3},
        {"a paid October lets no later month in", 10, {10}, {}, {sep}, 2},
        {"a paid February lets no later month in", 2, {2, 9}, {}, {oct, nov, dec, jan}, 4},
        {"July reminds the whole school year", 7, {}, {}, {sep, oct, nov, dec, jan, fev, mar, avr}, 10},
    };
    // This first year serves only to find a pupil id. It is released before the meals are written,
    // and the cases below load their own year and look the pupil up again by that id.
    auto ecole0 = LoadYear();
    const int id = Eleve(*ecole0, 0)->ELEVE_ID;
    ecole0.reset();
    for (const auto &j : kJoursRepas)
        Repas(id, Day(j.y, j.m, j.d));

    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh year per case keeps one case's payments out of the next, while the meals stay in
        // the database for the whole table of cases.
        auto ecole = LoadYear();
        TEleve *e = ecole->GetEleveById(id);
        ASSERT_TRUE(e);
        // The payment is 100 cents, less than a single meal, and still settles the month: a month
        // counts as paid because a payment exists for it, not because the amount covers its meals.
        for (int m : c.payes)
            Paye(*ecole, id, m, Cents(100));
        const TFactureRepas f = CalculeFactureRepas(*ecole, *e, c.mois);
        EXPECT_EQ(Details(f.RepasDuMois), c.jours);
        for (const TLigneFactureRepas &l : f.RepasDuMois)
            EXPECT_EQ(l.Montant, Cents(425));
        EXPECT_EQ(f.TotalMois, Cents(425) * c.jours.size());
        EXPECT_EQ(Details(f.Rappel), c.rappel);
        EXPECT_EQ(f.TotalRappel, Cents(425) * c.repasRappel);
        EXPECT_TRUE(f.Credits.isEmpty());
        EXPECT_EQ(f.TotalGeneral(), f.TotalMois + f.TotalRappel);
    }
}

// The lines' names: the month phrase for every month, the detail tells
// the months of the new calendar year by their name.
TEST_F(FactureRepas, ArrearsLinesAreNamedByTheMonthPhrase)
{
    auto ecole = LoadYear();
    TEleve *e = Eleve(*ecole, 0);
    ASSERT_TRUE(e);
    Repas(e->ELEVE_ID, Day(2024, 10, 7));
    Repas(e->ELEVE_ID, Day(2025, 1, 13));
    Repas(e->ELEVE_ID, Day(2025, 1, 14));
    const TFactureRepas f = CalculeFactureRepas(*ecole, *e, 2);
    // Three meals give two lines, because the meals of one month are added up: January's two make
    // 850. February is invoiced but has no meals, so it adds nothing.
    ASSERT_EQ(f.Rappel.size(), 2);
    EXPECT_EQ(f.Rappel[0].Nom, QStringLiteral("d'octobre"));
    EXPECT_EQ(f.Rappel[1].Nom, QStringLiteral("de janvier"));
    EXPECT_EQ(f.Rappel[1].Detail, QStringLiteral("Repas Janvier"));
    EXPECT_EQ(f.Rappel[1].Montant, Cents(850));
}

// Legacy rows still owing follow the months in the arrears; rows with a
// negative due are credits deducted from the total.
TEST_F(FactureRepas, LegacyRowsAndCredits)
{
    struct Cas
    {
        const char *nom;
        // When true, November gets a payment of 850 cents, the price of its two meals, and these
        // leave the invoice.
        bool novembrePaye;
        QList<std::tuple<QString, int, int>> frais; // label, due, paid (cents)
        QStringList rappel;
        QList<int> montantsRappel;
        QStringList credits;
        int total; // cents
    };
    // The total is the month's meals plus what is left of the owing rows, minus the credits. The
    // last case gives 0 + (2000 - 500) - 2500 = -1000, so a total below zero is kept and not
    // raised to zero. The case before it gives 850 - 300 = 550.
    const Cas cas[] = {
        {"a paid month with nothing else costs nothing", true, {}, {}, {}, {}, 0},
        {"a settled row is not reminded", true, {{"Excursion", 2000, 2000}}, {}, {}, {}, 0},
        {"an owing row is reminded for what is left",
         true,
         {{"Excursion", 2000, 500}},
         {"Excursion"},
         {1500},
         {},
         1500},
        {"a credit lowers the month's meals",
         false,
         {{"Avance", -300, 0}},
         {},
         {},
         {"Avance"},
         425 * 2 - 300},
        {"a credit larger than the rest leaves a negative total",
         true,
         {{"Excursion", 2000, 500}, {"Avance", -2500, 0}},
         {"Excursion"},
         {1500},
         {"Avance"},
         -1000},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The cases share one database. Without this clean-up each case would add two more
        // November meals and its fee rows to those of the cases before it.
        ExecSql(QStringLiteral("DELETE FROM PRESENCES_REPAS"));
        ExecSql(QStringLiteral("DELETE FROM FRAIS_ELEVE_OLD"));
        auto ecole = LoadYear();
        TEleve *e = Eleve(*ecole, 1);
        ASSERT_TRUE(e);
        Repas(e->ELEVE_ID, Day(2024, 11, 5));
        Repas(e->ELEVE_ID, Day(2024, 11, 6));
        for (const auto &[remarque, du, verse] : c.frais)
            Frais(e->ELEVE_ID, remarque, Cents(du), Cents(verse));
        if (c.novembrePaye)
            Paye(*ecole, e->ELEVE_ID, 11, Cents(850));
        const TFactureRepas f = CalculeFactureRepas(*ecole, *e, 11);
        EXPECT_EQ(Details(f.Rappel), c.rappel);
        QList<int> montants;
        // Raw holds one hundred units per cent, so 1500 cents is stored as 150000 and the division
        // brings it back to the cents used in the table of cases.
        for (const TLigneFactureRepas &l : f.Rappel)
            montants << int(l.Montant.Raw() / 100);
        EXPECT_EQ(montants, c.montantsRappel);
        EXPECT_EQ(Details(f.Credits), c.credits);
        // A credit is entered with a due of -300 but listed as a positive amount; the sign is
        // applied when the total is formed.
        for (const TLigneFactureRepas &l : f.Credits)
            EXPECT_GT(l.Montant, Currency());
        EXPECT_EQ(f.TotalGeneral(), Cents(c.total));
    }
}

// Pupils in debt over the period are listed with the debt as a positive
// amount; a zero balance or a credit is not; each pupil is announced.
TEST_F(FactureRepas, UnpaidListKeepsDebtsOnly)
{
    auto ecole = LoadYear();
    TEleve *dette = Eleve(*ecole, 0), *solde = Eleve(*ecole, 1), *credit = Eleve(*ecole, 2);
    ASSERT_TRUE(dette && solde && credit);
    for (TEleve *e : {dette, solde}) {
        Repas(e->ELEVE_ID, Day(2024, 10, 7));
        Repas(e->ELEVE_ID, Day(2024, 10, 8));
    }
    Repas(dette->ELEVE_ID, Day(2024, 11, 4)); // outside the period
    Paye(*ecole, solde->ELEVE_ID, 10, Cents(850));
    // This pupil has no meals, only 500 paid against nothing due, which leaves a balance in the
    // pupil's favour.
    Frais(credit->ELEVE_ID, QStringLiteral("Avance"), Currency(), Cents(500));

    QList<std::tuple<int, int, QString>> annonces;
    // The last day of the period is passed before the first. The callback is called in the order
    // of the given pupils, counts from 1, and also announces those who turn out to owe nothing.
    const QList<TImpayeRepas> impayes = CalculeRepasImpayes(
        {credit, dette, solde}, Day(2024, 10, 31), Day(2024, 10, 1),
        [&annonces](int i, int n, const QString &texte) { annonces << std::make_tuple(i, n, texte); });
    ASSERT_EQ(impayes.size(), 1);
    EXPECT_EQ(impayes[0].Eleve, dette);
    // Two October meals at 425. Counting the meal of 4 November as well would give 1275.
    EXPECT_EQ(impayes[0].MontantDu, Cents(850));
    const QList<std::tuple<int, int, QString>> attendues{{1, 3, credit->GetNomPrenom()},
                                                         {2, 3, dette->GetNomPrenom()},
                                                         {3, 3, solde->GetNomPrenom()}};
    EXPECT_EQ(annonces, attendues);
}

// Two moments of the same day count as one day whatever their hours: 08:00 and 18:00 on 5 October
// give "pour le", while two neighbouring days already give "du ... au".
TEST(TextePeriodeRepas, OneDayOrTwo)
{
    struct Cas
    {
        TDateTime debut, fin;
        const char *texte;
    };
    const Cas cas[] = {
        {TDateTime::EncodeDate(2024, 10, 5), TDateTime::EncodeDate(2024, 10, 5), "pour le 5 octobre 2024"},
        {TDateTime::EncodeDateTime(2024, 10, 5, 8, 0, 0), TDateTime::EncodeDateTime(2024, 10, 5, 18, 0, 0),
         "pour le 5 octobre 2024"},
        {TDateTime::EncodeDate(2024, 10, 1), TDateTime::EncodeDate(2024, 10, 2), "du 1 octobre 2024 au 2 octobre 2024"},
        {TDateTime::EncodeDate(2024, 12, 1), TDateTime::EncodeDate(2025, 2, 28), "du 1 décembre 2024 au 28 février 2025"},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(TextePeriodeRepas(c.debut, c.fin), QString::fromUtf8(c.texte));
}

// For a school year starting in 2024, months 9 to 12 fall in 2024 and months 1 to 8 in 2025.
// Phrases are indexed by month minus one. July and August stand as bare names, without the "de" or
// "d'" of the other months tested.
TEST(MoisRepas, PhrasesAndCalendarYears)
{
    // The size is asserted first because the loop indexes the list directly with month numbers up
    // to 12.
    ASSERT_EQ(MoisDeRepas.size(), 12);
    struct Cas
    {
        int mois;
        const char *phrase;
        int annee;
    };
    const Cas cas[] = {{1, "de janvier", 2025}, {4, "d'avril", 2025},        {6, "de juin", 2025},
                       {7, "Juillet", 2025},    {8, "Août", 2025},           {9, "de septembre", 2024},
                       {10, "d'octobre", 2024}, {12, "de décembre", 2024}};
    for (const Cas &c : cas) {
        EXPECT_EQ(MoisDeRepas[c.mois - 1], QString::fromUtf8(c.phrase)) << c.mois;
        EXPECT_EQ(AnneeCivileMoisRepas(2024, c.mois), c.annee) << c.mois;
    }
}

} // namespace
