// The counter sales of a period over the small demo school: groups by meal
// type and unit price, the cashier lines, the filters and the period's
// bounds, a cashier no longer on the staff. The server's sums are checked
// against the meals collection's own sums over the same rows.

#include "kiosks/AchatDirectStat.h"

#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"

namespace {

// Listed as the first base of the fixture, so its constructor registers the kiosk tables before
// the RepasAnneeDb constructor runs.
struct AdsKiosquesDabord
{
    AdsKiosquesDabord() { RegisterKiosksSchema(); }
};

// One expected group. The cashier list holds ids and quantities only, since Compare works out
// their labels and totals, and it stays empty for a query without detail.
struct AdsAttendu
{
    QString libelle;
    Currency prix;
    int quantite;
    Currency total;
    QList<std::pair<int, int>> caissiers; // cashier, quantity
};

} // namespace

class AchatDirectStat : private AdsKiosquesDabord, public RepasAnneeDb
{
protected:
    AchatDirectStat()
    {
        client = school.directPurchaseStaffId;
        // The first suitable id goes to a and the next to b, as the conditional picks b once a is
        // no longer 0. The counter customer and the archived member are passed over so that both
        // cashiers are on the active staff.
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != client) {
                (a ? b : a) = id;
                if (b)
                    break;
            }
        // A: 6 at 2,50 on the 13th; B: 4 at 2,50 on the 14th and 3 at 3,00 on the 15th.
        Ventes(a, repas.id, 250, Day(2025, 1, 13), 6);
        Ventes(b, repas.id, 250, Day(2025, 1, 14), 4);
        // Same meal type at another price, so these sales must form a group of their own.
        Ventes(b, repas.id, 300, Day(2025, 1, 15), 3);
        Ventes(a, sandwich.id, 280, Day(2025, 1, 15), 2);
        // Not counter sales of the period: another person, another year, the day before.
        Ventes(a, repas.id, 250, Day(2025, 1, 12), 1);
        // Bought by the cashier in person: the buyer is not the counter customer and no seller is
        // set, so it must stay out although its day, type and price match B's sales.
        auto *autre = new TRepasEleve;
        autre->PERSONNEL_ID = a;
        autre->REPAS_TYPE_ID = repas.id;
        autre->DATE_REPAS = Day(2025, 1, 14);
        autre->COUT = Cents(250);
        lignes.Add(autre);
        EXPECT_TRUE(lignes.Save());
        // Dated inside the tested period and otherwise a normal counter sale; only the school year
        // differs, so a filter on dates alone would count it.
        TRepasEleves passe(kYear - 1, false);
        auto *ancien = new TRepasEleve;
        ancien->PERSONNEL_ID = client;
        ancien->ACHAT_BY_ID = a;
        ancien->REPAS_TYPE_ID = repas.id;
        ancien->DATE_REPAS = Day(2025, 1, 14);
        ancien->COUT = Cents(250);
        passe.Add(ancien);
        EXPECT_TRUE(passe.Save());
        // Loaded once the sales are saved, and kept in the fixture because the statistics work on
        // this school.
        ecole = LoadYear();
        achats = std::make_unique<TAchatsDirects>(*ecole);
    }

    // Writes one row per sale with the counter customer as buyer and the cashier as seller. The
    // index serves as the minute, so nombre must stay at 60 or below. The collection is shared by
    // the calls and saved again each time, so the expected quantities also show that earlier rows
    // are not written twice.
    void Ventes(int caissier, int type, int centimes, TDateTime jour, int nombre)
    {
        for (int i = 0; i < nombre; ++i) {
            auto *r = new TRepasEleve;
            r->PERSONNEL_ID = client;
            r->ACHAT_BY_ID = caissier;
            r->REPAS_TYPE_ID = type;
            r->DATE_REPAS = jour;
            r->HEURE_REPAS = TDateTime::EncodeTime(12, i, 0);
            r->COUT = Cents(centimes);
            r->FLG_REPAS_PRIS = true;
            lignes.Add(r);
        }
        EXPECT_TRUE(lignes.Save());
    }

    // Builds the expected label with the same function as the program, so the tests check which
    // cashier is named and not the format of the label. The id must belong to the loaded staff.
    QString Caissier(int id) const
    {
        const TPersonnel *p = ecole->GetPersonnels()->GetById(id);
        return LibelleCaissierAchat(p->Nom, p->Prenom);
    }

    // A type or cashier of 0 means no filter on it. Both bounds are days that belong to the
    // period.
    static TFiltreAchatDirect Periode(TDateTime debut, TDateTime fin, bool detail = false, int type = 0,
                                      int caissier = 0)
    {
        TFiltreAchatDirect f;
        f.Debut = debut;
        f.Fin = fin;
        f.Detail = detail;
        f.TypeRepasId = type;
        f.CaissierId = caissier;
        return f;
    }

    // Compares by position, so the order counts too: for one type, the lower price comes first.
    // The sizes are asserted before each loop to keep the indexes in range.
    void Compare(const TStatAchatDirect &stat, const QList<AdsAttendu> &attendus, Currency total) const
    {
        EXPECT_EQ(stat.TotalGeneral, total);
        ASSERT_EQ(stat.Groupes.size(), attendus.size());
        for (int i = 0; i < attendus.size(); ++i) {
            SCOPED_TRACE(i);
            const TGroupeAchatDirect &g = stat.Groupes[i];
            EXPECT_EQ(g.Libelle, attendus[i].libelle);
            EXPECT_EQ(g.PrixUnitaire, attendus[i].prix);
            EXPECT_EQ(g.Quantite, attendus[i].quantite);
            EXPECT_EQ(g.Total, attendus[i].total);
            ASSERT_EQ(g.Caissiers.size(), attendus[i].caissiers.size());
            for (int k = 0; k < g.Caissiers.size(); ++k) {
                EXPECT_EQ(g.Caissiers[k].CaissierId, attendus[i].caissiers[k].first);
                EXPECT_EQ(g.Caissiers[k].Libelle, Caissier(attendus[i].caissiers[k].first));
                EXPECT_EQ(g.Caissiers[k].Quantite, attendus[i].caissiers[k].second);
                // Quantity times price in whole numbers: for 6 sales at 2,50 the raw price 25000
                // over 100 gives 250, and 0,06 times 250 is 15,00.
                EXPECT_EQ(g.Caissiers[k].Total,
                          Cents(attendus[i].caissiers[k].second) * (g.PrixUnitaire.Raw() / 100));
            }
        }
    }

    int client = 0, a = 0, b = 0;
    TRepasEleves lignes{kYear, false};
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TAchatsDirects> achats;
};

TEST_F(AchatDirectStat, GroupsByTypeAndPriceWithTheirCashiers)
{
    // The customer is found through the loaded school, not passed in, so its id is checked before
    // any sum relies on it.
    ASSERT_TRUE(achats->Actif());
    EXPECT_EQ(achats->ClientId(), client);
    const TDateTime d13 = Day(2025, 1, 13), d15 = Day(2025, 1, 15);
    const QString chaud = QStringLiteral("Repas chaud");
    // Ten at 2,50 and three at 3,00: two groups of one type, 34,00 with the sandwiches' 5,60.
    Compare(achats->Calcule(Periode(d13, d15)),
            {{chaud, Cents(250), 10, Cents(2500), {}},
             {chaud, Cents(300), 3, Cents(900), {}},
             {QStringLiteral("Sandwich"), Cents(280), 2, Cents(560), {}}},
            Cents(3960));
    // With the detail: A (6) and B (4) under 2,50, B (3) under 3,00.
    Compare(achats->Calcule(Periode(d13, d15, true)),
            {{chaud, Cents(250), 10, Cents(2500), {{a, 6}, {b, 4}}},
             {chaud, Cents(300), 3, Cents(900), {{b, 3}}},
             {QStringLiteral("Sandwich"), Cents(280), 2, Cents(560), {{a, 2}}}},
            Cents(3960));
}

TEST_F(AchatDirectStat, FiltersAndBoundsOfThePeriod)
{
    const QString chaud = QStringLiteral("Repas chaud");
    // Each case gives a filter with the groups and total it must return. For B alone, 4 at 2,50
    // and 3 at 3,00 make 19,00; for the 15th alone, 9,00 of hot meals and 5,60 of sandwiches make
    // 14,60. Reversed bounds give an empty result and no error.
    const struct
    {
        const char *cas;
        TFiltreAchatDirect filtre;
        QList<AdsAttendu> groupes;
        Currency total;
    } cas[] = {
        {"cashier B only",
         Periode(Day(2025, 1, 13), Day(2025, 1, 15), true, 0, b),
         {{chaud, Cents(250), 4, Cents(1000), {{b, 4}}}, {chaud, Cents(300), 3, Cents(900), {{b, 3}}}},
         Cents(1900)},
        {"one meal type",
         Periode(Day(2025, 1, 13), Day(2025, 1, 15), false, sandwich.id),
         {{QStringLiteral("Sandwich"), Cents(280), 2, Cents(560), {}}},
         Cents(560)},
        {"a sale on the end day is in",
         Periode(Day(2025, 1, 15), Day(2025, 1, 15)),
         {{chaud, Cents(300), 3, Cents(900), {}},
          {QStringLiteral("Sandwich"), Cents(280), 2, Cents(560), {}}},
         Cents(1460)},
        {"the start day is in, the day before is not",
         Periode(Day(2025, 1, 12), Day(2025, 1, 12)),
         {{chaud, Cents(250), 1, Cents(250), {}}},
         Cents(250)},
        {"start after end", Periode(Day(2025, 1, 15), Day(2025, 1, 13)), {}, Currency()},
        {"a day without sale", Periode(Day(2025, 1, 16), Day(2025, 1, 20)), {}, Currency()},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        Compare(achats->Calcule(c.filtre), c.groupes, c.total);
    }
}

TEST_F(AchatDirectStat, ACashierNoLongerOnTheStaffCountsWithoutALine)
{
    // An id that no staff member has; the sale rows keep it all the same.
    const int parti = 987654;
    Ventes(parti, repas.id, 250, Day(2025, 1, 14), 2);
    const TStatAchatDirect stat = achats->Calcule(Periode(Day(2025, 1, 14), Day(2025, 1, 14), true));
    ASSERT_EQ(stat.Groupes.size(), 1);
    EXPECT_EQ(stat.Groupes[0].Quantite, 6); // B's 4 and the 2 of the one who left
    EXPECT_EQ(stat.Groupes[0].Total, Cents(1500));
    // The group holds 6 sales for 15,00 but its one cashier line shows B's 4, so the lines of a
    // group may add up to less than the group.
    ASSERT_EQ(stat.Groupes[0].Caissiers.size(), 1);
    EXPECT_EQ(stat.Groupes[0].Caissiers[0].CaissierId, b);
    // The filter on him still finds his sales.
    EXPECT_EQ(achats->Calcule(Periode(Day(2025, 1, 14), Day(2025, 1, 14), true, 0, parti)).TotalGeneral,
              Cents(500));
}

TEST_F(AchatDirectStat, ServerSumsAgreeWithTheMealCollectionsSums)
{
    const TDateTime debut = Day(2025, 1, 13), fin = Day(2025, 1, 15);
    TRepasElevesReduit rows(kYear, client, false, false);
    TTypesRepas *types = ecole->GetTypesRepas();
    // The 0 stands for all cashiers, so the totals are compared unfiltered first, then for each
    // cashier alone.
    for (int caissier : {0, a, b}) {
        SCOPED_TRACE(caissier);
        const TStatAchatDirect stat = achats->Calcule(Periode(debut, fin, false, 0, caissier));
        EXPECT_EQ(stat.TotalGeneral, rows.SumRepasPersonnel(client, caissier, debut, fin));
        // Each group is summed again with its own type and unit price, which would show sales put
        // in the wrong price group even when the general total is right.
        for (const TGroupeAchatDirect &g : stat.Groupes) {
            const TTypeRepas *type = types->FindById(g.TypeRepasId);
            EXPECT_EQ(g.Quantite,
                      rows.CountAchatsPersonnel(type, client, debut, fin, caissier, g.PrixUnitaire));
            EXPECT_EQ(g.Total, rows.SumAchatsPersonnel(type, client, debut, fin, caissier, g.PrixUnitaire));
        }
        // With one type and no price given, its price groups are added together: 34,00 for all
        // cashiers, 19,00 for B.
        const TStatAchatDirect unType = achats->Calcule(Periode(debut, fin, false, repas.id, caissier));
        EXPECT_EQ(unType.TotalGeneral,
                  rows.SumRepasTypePersonnel(types->FindById(repas.id), client, debut, fin, caissier));
    }
}

TEST_F(AchatDirectStat, WithoutACounterCustomerNothingIsListed)
{
    // The flag is cleared in the database and the year loaded again, as the fixture's school was
    // read while the customer still had it. The sales remain in the table and January covers them,
    // so the empty result comes from the missing customer.
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET FLG_ACHAT_DIRECT = 0"));
    auto annee = LoadYear();
    TAchatsDirects sans(*annee);
    EXPECT_FALSE(sans.Actif());
    const TStatAchatDirect stat = sans.Calcule(Periode(Day(2025, 1, 1), Day(2025, 1, 31)));
    EXPECT_TRUE(stat.Groupes.isEmpty());
    EXPECT_EQ(stat.TotalGeneral, Currency());
}
