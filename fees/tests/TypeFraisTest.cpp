// The fees of a school year: their amounts by kind, the instalment plans, the
// carry-over fee and the identifiers the bank booking would misread.

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kAnnee = 2024;

Currency TfCentimes(std::int64_t cents)
{
    return Currency::FromRaw(cents * 100);
}

TDateTime TfJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

int TfEntier(const QString &sql)
{
    return FirstValue(sql).toInt();
}

class TypeFrais : public ::testing::Test
{
protected:
    TypeFrais()
    {
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
    }
    ~TypeFrais() override { CurrentUser = TUser(); }

    static TFrais *Nouveau(TAllFrais &fees, const char *libelle, std::int64_t cents, int annee = kAnnee)
    {
        auto *f = new TFrais;
        f->LIBELLE = QString::fromUtf8(libelle);
        f->MONTANT = TfCentimes(cents);
        f->ANNEE_SCOLAIRE = annee;
        return fees.Add(f);
    }

    static void Compteur(int valeur)
    {
        ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = %1 WHERE TABLE_NAME = 'FRAIS'").arg(valeur));
    }

    std::unique_ptr<TestDataModule> env;
};

TEST_F(TypeFrais, ComposedFeeSumsItsComponentsOnly)
{
    int avec = 0, sans = 0;
    {
        TAllFrais fees(kAnnee);
        TFrais *compose = Nouveau(fees, "Voyage", 99900);
        compose->TYPE_FRAIS = kFraisCompose;
        TFrais *vide = Nouveau(fees, "Sortie annulée", 5000);
        vide->TYPE_FRAIS = kFraisCompose;
        ASSERT_TRUE(fees.Save());
        Nouveau(fees, "Transport", 8000)->FRAIS_PARENT_ID = compose->Id;
        Nouveau(fees, "Logement", 4550)->FRAIS_PARENT_ID = compose->Id;
        ASSERT_TRUE(fees.Save());
        avec = compose->Id;
        sans = vide->Id;
    }
    TAllFrais fees(kAnnee);
    TFrais *compose = fees.FindById(avec);
    EXPECT_EQ(compose->GetAmount(), TfCentimes(12550)); // not its own MONTANT
    EXPECT_EQ(fees.SumChildAmounts(compose), TfCentimes(12550));
    EXPECT_EQ(fees.FindById(sans)->GetAmount(), Currency());
    // A simple fee is its MONTANT, and has no components to sum.
    TFrais *transport = fees.FindByLibelle(QStringLiteral("Transport"));
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->GetAmount(), TfCentimes(8000));
    EXPECT_EQ(fees.SumChildAmounts(transport), Currency());
    // A composed fee no collection holds yet has nothing to sum over.
    TFrais libre;
    libre.TYPE_FRAIS = kFraisCompose;
    libre.MONTANT = TfCentimes(100);
    EXPECT_EQ(libre.GetAmount(), Currency());
}

TEST_F(TypeFrais, ColumnsKeepTheirOwnForms)
{
    // As another program would have left them: an adaptive fee without its
    // sub-kind, a flag of 2, the instalment dates NULL.
    ExecSql(QStringLiteral("INSERT INTO FRAIS (FRAIS_ID, LIBELLE, TYPE_FRAIS, TYPE_ADAPTATIF, MONTANT, "
                           "FLG_ADRESSE, FLG_CLOTURE, "
                           "FLG_OBSOLETE, ANNEE_SCOLAIRE, MONTANT_ETALER_1) VALUES (7, 'Piscine', 2, NULL, "
                           "0, 2, 1, 0, %1, 12.3456)")
                .arg(kAnnee));
    {
        TAllFrais fees(kAnnee);
        TFrais *f = fees.FindById(7);
        ASSERT_FALSE(f->IsEmptyFee());
        EXPECT_EQ(f->TYPE_ADAPTATIF, kAdaptatifPointage);
        EXPECT_FALSE(f->FLG_ADRESSE); // true only for 1
        EXPECT_TRUE(f->FLG_CLOTURE);
        EXPECT_EQ(f->MONTANT_ETALER[0], Currency::FromRaw(123456)); // exact, four decimals
        EXPECT_FALSE(f->IsEtale());
        f->LIBELLE = QStringLiteral("Piscine communale");
        f->State = osModified;
        TFrais *n = Nouveau(fees, "Dossier", 1);
        n->DATE_ETALER[1] = TDateTime::EncodeDateTime(kAnnee, 10, 15, 10, 30, 45, 0);
        n->MONTANT_ETALER[1] = Currency::FromRaw(1);
        n->DATE_AJOUT = TDateTime();
        ASSERT_TRUE(fees.Save());
    }
    EXPECT_EQ(TfEntier(QStringLiteral("SELECT TYPE_ADAPTATIF FROM FRAIS WHERE FRAIS_ID = 7")),
              kAdaptatifPointage);
    EXPECT_EQ(TfEntier(QStringLiteral("SELECT FLG_ADRESSE FROM FRAIS WHERE FRAIS_ID = 7")), 0);
    EXPECT_EQ(TfEntier(QStringLiteral(
                  "SELECT COUNT(*) FROM FRAIS WHERE LIBELLE = 'Dossier' AND DATE_ETALER_1 IS NULL "
                  "AND DATE_AJOUT IS NULL AND DATE_FRAIS IS NOT NULL AND FLG_CLOTURE = 0")),
              1);
    TAllFrais fees(kAnnee);
    const TFrais *n = fees.FindByLibelle(QStringLiteral("Dossier"));
    ASSERT_NE(n, nullptr);
    // Seconds dropped; the zero fee date stays the zero date.
    EXPECT_EQ(n->DATE_ETALER[1], TDateTime::EncodeDateTime(kAnnee, 10, 15, 10, 30, 0, 0));
    EXPECT_EQ(n->MONTANT_ETALER[1], Currency::FromRaw(1));
    EXPECT_TRUE(n->DATE_FRAIS.IsZero());
    EXPECT_TRUE(n->IsEtale());
}

TEST_F(TypeFrais, LookupsNeverAnswerNullForAnId)
{
    TAllFrais fees(kAnnee);
    Nouveau(fees, "Photo", 100)->PROF_ID = {4, 0, 4, 0, 0};
    Nouveau(fees, "photo", 200)->PROF_ID = {0, 0, 0, 0, 5};
    ASSERT_TRUE(fees.Save());
    const TFrais *absent = fees.FindById(999);
    ASSERT_NE(absent, nullptr);
    EXPECT_TRUE(absent->IsEmptyFee());
    EXPECT_EQ(absent->Id, -1);
    EXPECT_TRUE(absent->LIBELLE.isEmpty());
    EXPECT_EQ(fees.GetFraisById(999), nullptr);
    EXPECT_EQ(fees.FindByLibelle(QStringLiteral("photo"))->MONTANT, TfCentimes(200)); // case-sensitive
    EXPECT_EQ(fees.FindByLibelle(QStringLiteral("PHOTO")), nullptr);
    QList<TFrais *> duProf;
    fees.ListFeesOfTeacher(duProf, 4);
    ASSERT_EQ(duProf.size(), 2); // named in two columns, listed twice
    EXPECT_EQ(duProf[0], duProf[1]);
    EXPECT_TRUE(fees.GetItem(1)->ConcernsTeacher(5));
    EXPECT_TRUE(fees.GetItem(1)->ConcernsTeacher(0));
    EXPECT_FALSE(fees.GetItem(1)->ConcernsTeacher(4));
}

TEST_F(TypeFrais, InstalmentsFallInTheSchoolYearOfTheirDate)
{
    // A three-year fee created two years before, seen from the third year.
    {
        TAllFrais fees(kAnnee - 2);
        TFrais *f = Nouveau(fees, "Ordinateur", 0, kAnnee - 2);
        f->ANNEE_SCOLAIRE2 = kAnnee - 1;
        f->ANNEE_SCOLAIRE3 = kAnnee;
        const struct
        {
            TDateTime date;
            int cents;
        } plan[] = {
            {TfJour(kAnnee - 2, 9, 1), 1000},  // first day of the first year
            {TfJour(kAnnee - 1, 6, 30), 2000}, // last day of the first year
            {TfJour(kAnnee - 1, 7, 15), 4000}, // summer: in no year
            {TfJour(kAnnee - 1, 10, 1), 8000}, {TfJour(kAnnee, 9, 15), 16000},
            {TfJour(kAnnee + 1, 3, 1), 32000}, {TDateTime(), 64000}, // no date: in no year
        };
        for (int i = 0; i < 7; ++i) {
            f->DATE_ETALER[i] = plan[i].date;
            f->MONTANT_ETALER[i] = TfCentimes(plan[i].cents);
        }
        ASSERT_TRUE(fees.Save());
    }
    TAllFrais fees(kAnnee);
    ASSERT_EQ(fees.Count(), 1);
    const TFrais *f = fees.GetItem(0);
    EXPECT_TRUE(f->IsPluriannuel());
    EXPECT_EQ(f->LastSchoolYear(), kAnnee);
    EXPECT_EQ(f->GetMontantEtaleAnnee1(), TfCentimes(3000));
    EXPECT_EQ(f->GetMontantEtaleAnnee2(), TfCentimes(8000));
    EXPECT_EQ(f->GetMontantEtaleAnnee3(), TfCentimes(48000));
    TFrais unAn;
    unAn.ANNEE_SCOLAIRE = kAnnee;
    unAn.DATE_ETALER[0] = TfJour(kAnnee, 10, 1);
    unAn.MONTANT_ETALER[0] = TfCentimes(100);
    EXPECT_EQ(unAn.GetMontantEtaleAnnee2(), Currency()); // year column 0
    EXPECT_FALSE(unAn.IsPluriannuel());
}

TEST_F(TypeFrais, InstalmentReachedAndRemaining)
{
    TFrais f;
    // 100, 50, 0, 25 and the tenth (out of the test) 999.
    f.MONTANT_ETALER[0] = TfCentimes(10000);
    f.MONTANT_ETALER[1] = TfCentimes(5000);
    f.MONTANT_ETALER[3] = TfCentimes(2500);
    f.MONTANT_ETALER[9] = TfCentimes(99900);
    struct Case
    {
        std::int64_t paye;
        int atteint;
        int n;
        std::int64_t reste;
    };
    const Case cases[] = {
        {0, 1, 1, 10000},     // nothing paid: the whole first instalment
        {4000, 1, 1, 6000},   // part of the first
        {4000, 1, 2, 5000},   // another instalment: its full amount
        {10000, 2, 1, 10000}, // exactly the first: the second is reached
        {10000, 2, 2, 5000},
        {15000, 4, 4, 2500}, // the empty third is skipped
        {15000, 4, 3, 0},
        {17500, 10, 10, 99900}, // the whole plan: the tenth, whose amount is not counted
        {20000, 10, 10, 97400}, // beyond the plan: the ten instalments less the amount
        {-100, 1, 1, 10100},
        {0, 1, 11, 0}, // no such instalment
        {0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("payé %1, n %2").arg(c.paye).arg(c.n).toStdString());
        EXPECT_EQ(f.InstalmentReached(TfCentimes(c.paye)), c.atteint);
        EXPECT_EQ(f.InstalmentRemaining(c.n, TfCentimes(c.paye)), TfCentimes(c.reste));
    }
    // With the tenth below the rest, an amount beyond the plan leaves a negative remainder.
    f.MONTANT_ETALER[9] = TfCentimes(100);
    EXPECT_EQ(f.InstalmentRemaining(10, TfCentimes(20000)), TfCentimes(17600 - 20000));
    // Nothing in the first nine: 10 whatever is paid.
    TFrais vide;
    EXPECT_EQ(vide.InstalmentReached(Currency()), 10);
    EXPECT_EQ(f.InstalmentDate(0), TDateTime());
    EXPECT_EQ(f.InstalmentDate(11), TDateTime());
}

TEST_F(TypeFrais, CarryOverFeeIsMadeOnce)
{
    GlobalParams.ANNEE = kAnnee;
    TAllFrais premier(kAnnee);
    // A second workstation loaded the year before the fee existed.
    TAllFrais second(kAnnee);
    TFrais *a = premier.GetOrCreateUnpaidFee();
    TFrais *b = premier.GetOrCreateUnpaidFee();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->LIBELLE, QStringLiteral("Impayés de l'année scolaire précédente"));
    EXPECT_EQ(a->TYPE_FRAIS, kFraisAdaptatif);
    EXPECT_EQ(a->TYPE_ADAPTATIF, kAdaptatifImpayes);
    EXPECT_TRUE(a->FLG_CLOTURE);
    TFrais *c = second.GetOrCreateUnpaidFee();
    EXPECT_EQ(c->Id, a->Id);
    EXPECT_EQ(TfEntier(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE TYPE_ADAPTATIF = 3")), 1);
    // Its item, asked twice, from a collection made before the fee.
    TFraisItems items(&second);
    TFraisItem *i1 = items.GetOrCreateUnpaidItem();
    EXPECT_EQ(items.GetOrCreateUnpaidItem(), i1);
    EXPECT_EQ(i1->FRAIS_PARENT_ID, a->Id);
    EXPECT_EQ(i1->LIBELLE, QStringLiteral("Frais impayés %1 - %2").arg(kAnnee - 1).arg(kAnnee));
    TFraisItems autres(&premier);
    EXPECT_EQ(autres.GetOrCreateUnpaidItem()->Id, i1->Id);
    EXPECT_EQ(TfEntier(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ITEM")), 1);
    GlobalParams.ANNEE = 0;
}

TEST_F(TypeFrais, IdsTheBankBookingReadsOtherwiseAreNeverDrawn)
{
    struct Case
    {
        int compteur;
        int attendu;
    };
    const Case cases[] = {{88, 89}, {89, 91}, {97, 100}, {4999, 5001}, {19998, 19999}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.compteur));
        Compteur(c.compteur);
        TAllFrais fees(kAnnee);
        TFrais *f = Nouveau(fees, "Frais", 100);
        ASSERT_TRUE(fees.Save());
        EXPECT_EQ(f->Id, c.attendu);
    }
    // From 20000 on: refused, nothing written, the counter left as it was.
    const int avant = TfEntier(QStringLiteral("SELECT COUNT(*) FROM FRAIS"));
    Compteur(19999);
    TAllFrais fees(kAnnee);
    TFrais *f = Nouveau(fees, "Trop tard", 100);
    try {
        fees.Save();
        ADD_FAILURE() << "aucun refus";
    } catch (const EDistributor &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("numéros de frais sont épuisés")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(f->Id, -1);
    EXPECT_EQ(f->State, osNew);
    EXPECT_EQ(TfEntier(QStringLiteral("SELECT COUNT(*) FROM FRAIS")), avant);
    EXPECT_EQ(TfEntier(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'FRAIS'")), 19999);
    // A fee already numbered beyond stays and saves.
    ExecSql(
        QStringLiteral("INSERT INTO FRAIS (FRAIS_ID, LIBELLE, ANNEE_SCOLAIRE) VALUES (25000, 'Ancien', %1)")
            .arg(kAnnee));
    TAllFrais relu(kAnnee);
    relu.FindById(25000)->MONTANT = TfCentimes(300);
    relu.FindById(25000)->State = osModified;
    ASSERT_TRUE(relu.Save());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT MONTANT FROM FRAIS WHERE FRAIS_ID = 25000")).toDouble(), 3.0);
}

TEST_F(TypeFrais, DefinitionsNeedTheChangeRightAndTheFeeModule)
{
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SCOPED_TRACE(u.nom);
        CurrentUser = u.user;
        const bool refuse = u.manque == TManqueDroit::Modification || u.manque == TManqueDroit::Module;
        const int avant = TfEntier(QStringLiteral("SELECT COUNT(*) FROM FRAIS"));
        TAllFrais fees(kAnnee);
        Nouveau(fees, "Cotisation", 100);
        TCategoriesFrais categories;
        auto *c = new TCategorieFrais;
        c->LIBELLE = QStringLiteral("Sorties");
        categories.Add(c);
        if (refuse) {
            EXPECT_THROW(fees.Save(), EDroitRefuse);
            EXPECT_THROW(categories.Save(), EDroitRefuse);
            EXPECT_EQ(TfEntier(QStringLiteral("SELECT COUNT(*) FROM FRAIS")), avant);
        } else {
            EXPECT_TRUE(fees.Save());
            EXPECT_TRUE(categories.Save());
            EXPECT_EQ(TfEntier(QStringLiteral("SELECT COUNT(*) FROM FRAIS")), avant + 1);
        }
    }
    CurrentUser = TUser();
}

} // namespace
