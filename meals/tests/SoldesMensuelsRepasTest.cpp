#include "core/base/Messages.h"
#include "fees/Class_FraisEleve.h"
#include "fees/Class_ListeFrais.h"
#include "fees/Class_Paiements.h"
#include "meals/tests/ComptesRepasFixture.h"
#include "model/student/Class_Eleve.h"

#include <functional>
#include <vector>

namespace {

// The small demo school of 2024 with the meal and fee tables; meals at 4.25.
// One pupil has meals on 10 and 20 September and 5 October 2024, a monthly
// payment for September (8.50), an amount typed by hand (3.00 due), a
// deposit (20.00 paid) and a fee of the school's list (5.00, its cost read
// from the year's list). Another pupil's payment and fee, and the pupil's own
// fee of another year, must count for nothing.
class SoldesMensuelsRepas : public ComptesRepasDb
{
protected:
    SoldesMensuelsRepas() : ComptesRepasDb(60, TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0)) {}

    void Fill(int eleveId, int autreId)
    {
        for (const auto &[eleve, jour] : std::vector<std::pair<int, TDateTime>>{{eleveId, Day(2024, 9, 10)},
                                                                               {eleveId, Day(2024, 9, 20)},
                                                                               {eleveId, Day(2024, 10, 5)},
                                                                               {autreId, Day(2024, 10, 5)}})
            AjouteRepas(eleve, jour);
        TPaiements paiements(kYear);
        for (const auto &[eleve, cents] : std::vector<std::pair<int, int>>{{eleveId, 850}, {autreId, 5000}}) {
            auto *p = new TPaiement;
            p->ELEVE_ID = eleve;
            p->MOIS = 9;
            p->MONTANT_VERSE = Cents(cents);
            paiements.Add(p);
        }
        ASSERT_TRUE(paiements.Save());
        TListeFrais liste;
        auto *sortie = new TFraisAncien;
        sortie->LIBELLE = QStringLiteral("Sortie");
        sortie->COUT = Cents(500);
        liste.Add(sortie);
        ASSERT_TRUE(liste.Save());
        struct Ligne
        {
            int eleve, annee, listeFraisId, duCents, verseCents;
        };
        for (const Ligne &l : {Ligne{eleveId, kYear, 0, 300, 0}, Ligne{eleveId, kYear, 0, 0, 2000},
                               Ligne{eleveId, kYear, sortie->Id, 0, 0}, Ligne{autreId, kYear, 0, 700, 100},
                               Ligne{eleveId, kYear - 1, 0, 900, 0}}) {
            TAllFraisEleve frais(l.eleve, l.annee, &liste);
            auto *f = new TFraisEleve;
            f->LISTEFRAIS_ID = l.listeFraisId;
            f->MONTANT_DU = Cents(l.duCents);
            f->MONTANT_VERSE = Cents(l.verseCents);
            frais.Add(f);
            ASSERT_TRUE(frais.Save());
        }
    }

    TdmComposant module;
    ScriptedMessageResponder boxes;
};

struct SoldeCase
{
    const char *name;
    std::function<Currency(TEleve &)> calcul;
    int cents;
};

TEST_F(SoldesMensuelsRepas, BalancesOfTheMealsAccount)
{
    ASSERT_GE(school.studentIds.size(), 2);
    const int eleveId = school.studentIds[0];
    const int autreId = school.studentIds[1];
    Fill(eleveId, autreId);
    auto ecole = LoadYear();
    TEleve *eleve = ecole->GetEleveById(eleveId);
    ASSERT_NE(eleve, nullptr);

    // Meals 12.75 (September 8.50, October 4.25), legacy due 8.00, monthly
    // payments 8.50, legacy paid 20.00: legacy balance 12.00.
    const std::vector<SoldeCase> cases = {
        {"total due", [](TEleve &e) { return e.GetTotalDuRepas(); }, 2075},
        {"total paid", [](TEleve &e) { return e.GetTotalPayeRepas(); }, 2850},
        {"monthly balance", [](TEleve &e) { return e.GetSoldeRepasMensuel(); }, 775},
        {"period: September's last day inside, three meals",
         [](TEleve &e) { return e.GetSoldeRepasPeriode(Day(2024, 10, 31), Day(2024, 9, 15)); }, 1200},
        {"period: inside September, its payment left out",
         [](TEleve &e) { return e.GetSoldeRepasPeriode(Day(2024, 9, 20), Day(2024, 9, 5)); }, 350},
        {"period: October, end before start in the arguments",
         [](TEleve &e) { return e.GetSoldeRepasPeriode(Day(2024, 10, 31), Day(2024, 10, 1)); }, 775},
        {"period without meals nor payments: the legacy balance",
         [](TEleve &e) { return e.GetSoldeRepasPeriode(Day(2025, 3, 31), Day(2025, 3, 1)); }, 1200},
    };
    for (const SoldeCase &c : cases)
        EXPECT_EQ(c.calcul(*eleve), Cents(c.cents)) << c.name;

    // Without its year a pupil has no fee list, presences nor payments to
    // count: every balance refuses rather than answering 0.
    TEleve seul(kYear);
    seul.ELEVE_ID = eleveId;
    for (const SoldeCase &c : cases)
        EXPECT_THROW(c.calcul(seul), Exception) << c.name;
}

} // namespace
