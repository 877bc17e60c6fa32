// The childcare collections on the database: tariffs, presences, payments,
// weekly activities, the deletion log and the year's counts.

#include "childcare/ChildcareSchema.h"
#include "childcare/Class_Activites.h"
#include "childcare/Class_ActivitesEleves.h"
#include "childcare/Class_GarderieEleve.h"
#include "childcare/Class_GarderieEleveSupprimer.h"
#include "childcare/Class_GarderiePaiement.h"
#include "childcare/Class_TypeGarderie.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/DateRoutines.h"
#include "core/base/tests/TestCases.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/student/Class_Garderies.h"
#include "model/student/StudentSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

namespace garderie_modele_db_test {

// Exercises the childcare collections against a real database: rows are written through a
// collection's Save or by a direct INSERT, then a freshly built collection reads them back and is
// checked. Registering the schemas is the work of a first base class, so it happens before the
// TestDataModule member is built. The tests then reach the database through DataModule1, and the
// collections load in their constructors, so rows must be stored before the collection under test
// is created. The signed-in user is global state which the fixture puts back after each test.
struct ModeleGarderieSchemaAvant
{
    ModeleGarderieSchemaAvant()
    {
        RegisterStudentSchema();
        RegisterChildcareSchema();
    }
};

// The school year the collections are opened for. It reaches over two calendar years: presences of
// 30 August 2024 and 2 July 2025 both belong to it, while one of 20 August 2025 does not.
constexpr int kAnnee = 2024;

// Raw currency counts ten-thousandths, so a cent is 100 raw units: Cents(60) is raw 6000, or 0.60.
// The widening comes before the multiplication so that the product is computed in 64 bits.
Currency Cents(int cents)
{
    return Currency::FromRaw(std::int64_t(cents) * 100);
}

// Gives a time of day without a date, the form in which slot bounds and presence hours are
// compared here.
TDateTime H(int h, int m)
{
    return TDateTime::EncodeTime(h, m, 0);
}

class ModeleGarderieDb : private ModeleGarderieSchemaAvant, public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so the user is copied once env is built. The
    // destructor puts the copy back, otherwise the rights changed by the deletion test would reach
    // the tests run after it.
    ModeleGarderieDb() : savedUser(CurrentUser) {}
    ~ModeleGarderieDb() override { CurrentUser = savedUser; }

    // Fills one tariff row and hands it to the collection, which the helper never deletes itself.
    // Nothing reaches the database until the caller saves. TARIF_3 is left as the row's
    // constructor set it.
    TTypeGarderie *Tarif(TTypesGarderies &t, int famille, int jour, TDateTime debut, TDateTime fin, int forfait,
                         int scan, int c1, const QString &site = {})
    {
        auto *l = new TTypeGarderie;
        l->TYPE_FAMILLE = static_cast<std::uint8_t>(famille);
        l->TYPE_JOUR = static_cast<std::uint8_t>(jour);
        l->HEURE_DEBUT_SCAN = debut;
        l->HEURE_FIN_SCAN = fin;
        l->TYPE_FORFAIT = static_cast<std::uint8_t>(forfait);
        l->TYPE_SCAN = static_cast<std::uint8_t>(scan);
        l->TARIF_1 = Cents(c1);
        // The second price is kept 10 cents under the first so that a mix-up of the two columns
        // shows: a row made with 30 must come back with 0.20 here.
        l->TARIF_2 = Cents(c1 - 10);
        // Without a site argument the code is a null string, which the first test expects to find
        // stored as NULL.
        l->CODE_IMPLANTATION = site;
        return t.Add(l);
    }

    // Adds the evening row before the morning one on purpose, so that the order read back cannot
    // be the order of insertion. The collection is local: tests have to build their own and thus
    // read what was stored. A failed ASSERT leaves only this helper, not the test that called it.
    void TarifsUsuels()
    {
        TTypesGarderies t;
        Tarif(t, kGarderieSoir, kJourSaufMercredi, H(15, 30), H(18, 0), kForfaitDemiHeure, kScanDepart, 60);
        Tarif(t, kGarderieMatin, kJourTousLesJours, H(7, 0), H(8, 15), kForfaitQuartHeure, kScanArrivee, 30);
        Tarif(t, kGarderieMercredi, 3, H(12, 0), H(18, 0), kForfaitHeure, kScanDepart, 100);
        ASSERT_TRUE(t.Save());
    }

    // Inserts the row directly instead of through TGarderiesEleve, whose Add would complete a
    // missing time. A TDateTime() passed here therefore lands as it is, and completion at load can
    // be tested.
    void Presence(int eleve, TDateTime jour, TDateTime entree, TDateTime sortie, int cents)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO PRESENCES (PRESENCE_ID, ELEVE_ID, TYPE_PRESENCE, DATE_RELEVE, HEURE_ENTREE, HEURE_SORTIE,"
            " MONTANT) VALUES (:iId, :iEleve, 1, :dJour, :dEntree, :dSortie, :cMontant)"));
        // The counter is raised before use, so the first row of a test is 1001; the deletion log
        // test relies on that number. Etude draws from the same counter.
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(++m_id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("dEntree")).SetAsDateTime(entree);
        q.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(sortie);
        q.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(Cents(cents));
        q.ExecSQL();
    }

    // Gives a pupil a class and a site for the year. The afternoon counts need it, since a
    // presence row itself carries neither.
    void Etude(int eleve, const char *classe, const char *site)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, "
                                   "CODE_IMPLANTATION) VALUES (:iId, :iEleve, :iAnnee, :sClasse, :sSite)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(++m_id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnnee);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(QString::fromLatin1(classe));
        q.ParamByName(QStringLiteral("sSite")).SetAsString(QString::fromLatin1(site));
        q.ExecSQL();
    }

    // Returns the row so that a test can still set its refund flag or transfer links before
    // saving, and read its Id afterwards. A negative amount is money going out.
    static TGarderiesPaiement *Paiement(TGarderiesPaiements &p, int eleve, int cents, int type, TDateTime date,
                                        const char *remarque = "")
    {
        auto *g = new TGarderiesPaiement;
        g->ELEVE_ID = eleve;
        g->MONTANT = Cents(cents);
        g->TYPE_PAIEMENT = type;
        g->DATE_PAIEMENT = date;
        g->REMARQUE = QString::fromUtf8(remarque);
        return p.Add(g);
    }

    // Reads the first column of the first row as an integer. It goes round the collections, so it
    // shows what is really stored.
    static int Compte(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Declared ahead of savedUser, and so built before it and destroyed after it.
    TestDataModule env;
    TUser savedUser;

private:
    int m_id = 1000; // above the counters' draws
};


// Rows come back in the pricing order whatever the order they were added
// in; the first row for every site turns the site mode off; the two price
// copies are written.
TEST_F(ModeleGarderieDb, TariffsComeBackInPricingOrderWithTheirSiteMode)
{
    TarifsUsuels();
    TTypesGarderies t;
    ASSERT_EQ(t.Count(), 3);
    // The morning row was added second and yet comes first, which shows that the order comes from
    // the collection.
    EXPECT_EQ(t.GetItem(0)->TYPE_FAMILLE, kGarderieMatin);
    EXPECT_EQ(t.GetItem(0)->HEURE_FIN_SCAN, H(8, 15));
    EXPECT_EQ(t.GetItem(0)->TARIF_2, Cents(20));
    EXPECT_EQ(t.GetItem(2)->TYPE_FAMILLE, kGarderieMercredi);
    EXPECT_FALSE(t.ParImplantation());
    // From 15:30 to 16:40 is 70 minutes, so three started half hours at 0.60 make 1.80. Site X has
    // no row of its own; it is priced all the same because the site mode is off.
    EXPECT_EQ(t.ComputeCost(0, QStringLiteral("X"), D(2024, 9, 9), {}, H(16, 40), {}, {}), Cents(3 * 60));
    // Comparing the columns inside SQL checks the copies on all three rows at once, without going
    // through the class that wrote them.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM TARIF_GARDERIE WHERE COUT = TARIF_1 AND "
                                    "COUT_2E_ENFANT = TARIF_2 AND CODE_IMPLANTATION IS NULL")),
              3);
    QList<TTypeGarderie *> soir;
    EXPECT_EQ(t.RowsOfKind(kGarderieSoir, soir), 1);

    // A row of a site first: per site from then on.
    TTypesGarderies ajout;
    // This row must sort ahead of the three usual ones, because the first row decides the site
    // mode for the whole collection.
    Tarif(ajout, kGarderieIndefinie, 1, H(6, 0), H(6, 30), kForfaitPeriode, kScanArrivee, 10, QStringLiteral("F"));
    ASSERT_TRUE(ajout.Save());
    TTypesGarderies relu;
    EXPECT_TRUE(relu.ParImplantation());
    // The usual morning row holds 7:30 on a Monday, but it has no site code. Once the mode is per
    // site it no longer matches F, so no kind is found.
    EXPECT_EQ(relu.FindKind(1, QStringLiteral("F"), {}, H(7, 30)), 0);
}

// A time stored as 0 is completed from the kind's bounds at load, and a new
// presence at Add; the kind is found again from the tariffs.
TEST_F(ModeleGarderieDb, PresencesAreCompletedAtLoadAndAtAdd)
{
    TarifsUsuels();
    // Each of the first three rows lacks one of its two times, which the load has to supply.
    Presence(7, D(2024, 9, 9), H(7, 20), TDateTime(), 60);
    Presence(7, D(2024, 9, 10), TDateTime(), H(16, 40), 180);
    Presence(7, D(2024, 9, 11), TDateTime(), H(13, 0), 100);
    Presence(7, D(2024, 9, 14), H(9, 0), H(9, 30), 0); // a Saturday: no kind
    Presence(7, D(2025, 8, 20), H(7, 20), H(8, 0), 0); // next year's

    TTypesGarderies tarifs;
    // The kind of each presence is worked out from the tariffs passed here, so they must be saved
    // and loaded first. Tests that look only at amounts and dates pass an empty tariff list
    // instead.
    TGarderiesEleve g(7, QString(), tarifs.Tarifs(), kAnnee);
    ASSERT_EQ(g.Count(), 4);
    struct Cas
    {
        int type;
        TDateTime entree, sortie;
    };
    // For 10 September, a Tuesday, 16:40 lies in the evening slot and the entry becomes its start,
    // 15:30. The 11th is a Wednesday, which the evening row excludes, so 13:00 falls to the
    // Wednesday row and the entry becomes 12:00. The Saturday row finds no kind and keeps its
    // times.
    const Cas cas[] = {
        {kGarderieMatin, H(7, 20), H(8, 15)},
        {kGarderieSoir, H(15, 30), H(16, 40)},
        {kGarderieMercredi, H(12, 0), H(13, 0)},
        {kGarderieIndefinie, H(9, 0), H(9, 30)},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.GetItem(i)->TypeGarderie, cas[i].type) << i;
        EXPECT_EQ(g.GetItem(i)->HEURE_ENTREE, cas[i].entree) << i;
        EXPECT_EQ(g.GetItem(i)->HEURE_SORTIE, cas[i].sortie) << i;
    }
    EXPECT_TRUE(g.ExistsPresence(kGarderieSoir, D(2024, 9, 10)));
    EXPECT_FALSE(g.ExistsPresence(kGarderieMatin, D(2024, 9, 10)));

    // Neither the pupil nor the entry time is set: Add fills in both, and they can be read before
    // Save.
    auto *n = new TGarderieEleve;
    n->DATE_RELEVE = D(2024, 9, 12);
    n->TypeGarderie = kGarderieSoir;
    n->HEURE_SORTIE = H(17, 0);
    n->MONTANT = Cents(240);
    n->CODE_USER = QStringLiteral("SECR");
    g.Add(n);
    EXPECT_EQ(n->HEURE_ENTREE, H(15, 30));
    EXPECT_EQ(n->ELEVE_ID, 7);
    ASSERT_TRUE(g.Save());
    // The rows inserted by Presence have no user and no recording date, so only the one written by
    // Save can match.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM PRESENCES WHERE ELEVE_ID = 7 AND TYPE_PRESENCE = 1 "
                                    "AND DATE_ENREGISTREMENT IS NOT NULL AND CODE_USER = 'SECR'")),
              1);
}

// Transfers count with their sign, refunds apart; a transfer counts by type
// only when linked both ways.
TEST_F(ModeleGarderieDb, PaymentTotalsWithRefundsTransfersAndCarryOver)
{
    // Any date in the year serves to find its first day. A transfer dated on that day is the
    // balance carried over.
    const TDateTime premier = SchoolYearStartDate(D(kAnnee, 9, 1));
    TGarderiesPaiements p(kAnnee);
    TGarderiesPaiement *cash = Paiement(p, 7, 3000, kPaiementGarderieLiquide, D(2024, 9, 10));
    Paiement(p, 7, 2000, kPaiementGarderieVirement, D(2024, 10, 1));
    Paiement(p, 7, -500, kPaiementGarderieLiquide, D(2024, 10, 2))->FLG_REMBOURSEMENT = true;
    Paiement(p, 7, 1000, kPaiementGarderieTransfert, premier); // carried over, not linked
    Paiement(p, 9, 5000, kPaiementGarderieLiquide, D(2024, 9, 10));
    ASSERT_TRUE(p.Save());
    // To the brother's childcare account: both rows in this table.
    TGarderiesPaiement *sortant = Paiement(p, 7, -800, kPaiementGarderieTransfert, D(2024, 10, 3), "vers Léa");
    TGarderiesPaiement *entrant = Paiement(p, 8, 800, kPaiementGarderieTransfert, D(2024, 10, 3));
    // Both halves of the transfer name the cash payment they came from. The links between the two
    // halves have to wait, because each needs the other's Id and those are read after the first
    // Save.
    sortant->PARENT_PAIEMENT_ID = entrant->PARENT_PAIEMENT_ID = cash->Id;
    ASSERT_TRUE(p.Save());
    sortant->TRANSFERT_LIER_ID = entrant->Id;
    entrant->TRANSFERT_LIER_ID = sortant->Id;
    // Rows already in the collection are added again so that the next Save writes their new links.
    // This makes no duplicates: pupil 7 still has five rows after the reload.
    p.Add(sortant);
    p.Add(entrant);
    ASSERT_TRUE(p.Save());

    TGarderiesPaiements relu(kAnnee);
    // The refund of 5.00 is left out: 30 + 20 + 10 - 8 gives 52.00.
    EXPECT_EQ(relu.TotalPaid(7), Cents(3000 + 2000 + 1000 - 800));
    EXPECT_EQ(relu.TotalPaid(0), Cents(0));
    EXPECT_EQ(relu.TotalRefunds(7), Cents(-500));
    QString remarque;
    EXPECT_EQ(relu.TotalTransfers(7, remarque), Cents(1000 - 800));
    EXPECT_EQ(remarque, QStringLiteral("Transfertvers Léa"));
    // The remark is an output argument. A pupil without transfers empties it, so the text of the
    // previous call does not survive.
    EXPECT_EQ(relu.TotalTransfers(-1, remarque), Cents(0));
    EXPECT_TRUE(remarque.isEmpty());

    const TDateTime debut = D(2024, 8, 1), fin = D(2025, 7, 31);
    // The refund was also in cash, yet the total stays at 30.00 and not 25.00.
    EXPECT_EQ(relu.TotalByType(7, kPaiementGarderieLiquide, debut, fin), Cents(3000));
    // Both dates are included: a range of the single day of the payment finds it, and one starting
    // the day after does not.
    EXPECT_EQ(relu.TotalByType(7, kPaiementGarderieVirement, D(2024, 10, 1), D(2024, 10, 1)), Cents(2000));
    EXPECT_EQ(relu.TotalByType(7, kPaiementGarderieVirement, D(2024, 10, 2), fin), Cents(0));
    // The carried-over 10.00 is also a transfer of pupil 7 but has no link, so only the outgoing
    // 8.00 counts.
    EXPECT_EQ(relu.TotalByType(7, kPaiementGarderieTransfert, debut, fin), Cents(-800));
    EXPECT_EQ(relu.TotalByType(8, kPaiementGarderieTransfert, debut, fin), Cents(800));

    // Only the outgoing half reduces what is left of the payment. The incoming half has the same
    // parent but does not add its 8.00 back.
    EXPECT_EQ(relu.RemainingToTransfer(cash->Id), Cents(3000 - 800));
    TGarderiesPaiementLines liens;
    // Both halves have the cash payment as parent, so both are listed. The first value of a pair
    // is the row's Id as text; the second leads FindLinkedTransfer to the other half.
    relu.ListTransfersOf(liens, cash->Id);
    ASSERT_EQ(liens.size(), 2);
    EXPECT_EQ(liens[0].first, QString::number(sortant->Id));
    EXPECT_EQ(relu.FindLinkedTransfer(liens[0].second)->Id, entrant->Id);
    QList<TGarderiesPaiement *> lignes;
    EXPECT_EQ(relu.ListOfPupil(7, lignes), 5);

    // Balance: every row of the pupil, refunds included, minus presences.
    Presence(7, D(2024, 9, 16), H(16, 0), H(16, 0), 1250);
    // Built after the presence is inserted, since it loads at construction. The balance comes to
    // 34.50.
    TGarderiesEleve g(7, QString(), TTarifsGarderie{}, kAnnee);
    EXPECT_EQ(g.Balance(relu, 7), Cents(3000 + 2000 - 500 + 1000 - 800 - 1250));

    QStringList payeurs;
    // Pupil 7 has two payments in this range and is listed once. The later range holds only a
    // refund and the linked transfers, none of which makes a payer, and the call empties the list
    // it is given.
    relu.ListPayersBetween(payeurs, D(2024, 9, 1), D(2024, 10, 1));
    EXPECT_EQ(payeurs, (QStringList{QStringLiteral("7"), QStringLiteral("9")}));
    relu.ListPayersBetween(payeurs, D(2024, 10, 2), D(2024, 12, 31));
    EXPECT_TRUE(payeurs.isEmpty());
}

// The figures are asked for by calendar year and half, so one school year is spread over the
// second half of 2024 and the first of 2025. Days come from the presences and the amount from the
// payments.
TEST_F(ModeleGarderieDb, AttestationFiguresLeaveTheCarryOverOut)
{
    const TDateTime septembre = D(kAnnee, 9, 1);
    Presence(7, D(2024, 10, 1), H(7, 0), H(8, 0), 500);
    Presence(7, D(2024, 10, 1), H(16, 0), H(17, 0), 200); // same day
    Presence(7, D(2024, 12, 20), H(16, 0), H(17, 0), 0);  // free: no day
    Presence(7, D(2025, 1, 10), H(16, 0), H(17, 0), 300);
    Presence(7, D(2025, 3, 3), H(16, 0), H(17, 0), 100);
    Presence(7, D(2024, 8, 30), H(16, 0), H(17, 0), 50);
    Presence(7, D(2025, 7, 2), H(16, 0), H(17, 0), 70);

    TGarderiesPaiements p(kAnnee);
    Paiement(p, 7, 4000, kPaiementGarderieLiquide, D(2024, 10, 5));
    Paiement(p, 7, -500, kPaiementGarderieLiquide, D(2024, 11, 5))->FLG_REMBOURSEMENT = true;
    // Transfers on the first and last day of the school year are the balance brought in and taken
    // out, and stay out of the figures. The one of 10 February is an ordinary movement and counts.
    Paiement(p, 7, 1200, kPaiementGarderieTransfert, SchoolYearStartDate(septembre));
    Paiement(p, 7, 2000, kPaiementGarderieVirement, D(2025, 2, 1));
    Paiement(p, 7, -300, kPaiementGarderieTransfert, D(2025, 2, 10));
    Paiement(p, 7, -3000, kPaiementGarderieTransfert, SchoolYearEndDate(septembre));
    Paiement(p, 8, 9900, kPaiementGarderieLiquide, D(2024, 10, 5));
    ASSERT_TRUE(p.Save());

    TGarderiesEleve g(7, QString(), TTarifsGarderie{}, kAnnee);
    struct Cas
    {
        int annee, moitie, jours, cents;
    };
    const Cas cas[] = {
        {2024, 2, 2, 4000 - 500},
        {2025, 1, 3, 2000 - 300}, // July counts up to the year's last day
        {2024, 3, 0, 0},
    };
    for (const Cas &c : cas) {
        // Starts at -1 so that the expected 0 of the unknown half proves that the call writes its
        // output.
        int jours = -1;
        // For the second half of 2024 the days are 30 August and 1 October, the latter once
        // despite two presences, and the amount is 40 - 5 = 35.00. For the next half it is 20 - 3
        // = 17.00 over three days.
        EXPECT_EQ(g.AttestationFigures(p, 7, c.annee, c.moitie, jours), Cents(c.cents)) << c.moitie;
        EXPECT_EQ(jours, c.jours) << c.moitie;
    }

    QList<TGarderieEleve *> mois;
    // A month is given without a year, as the school year holds it once: 8 finds August 2024 and 7
    // finds July 2025. Each call replaces the contents of the list.
    EXPECT_EQ(g.PresencesOfMonth(8, mois), Cents(50));
    ASSERT_EQ(mois.size(), 1);
    EXPECT_EQ(g.PresencesOfMonth(7, mois), Cents(70));
    EXPECT_EQ(mois.size(), 1);
    EXPECT_EQ(g.PresencesOfMonth(10, mois), Cents(700));
    EXPECT_EQ(mois.size(), 2);
    // Both end dates are included: 5 + 2 + 0 + 3 makes 10.00.
    EXPECT_EQ(g.PresencesBetween(mois, D(2024, 10, 1), D(2025, 1, 10)), Cents(500 + 200 + 0 + 300));
}

// An enrolment is found for a day only if it is ticked for that weekday and its activity is in the
// year's collection with dates that hold the day.
TEST_F(ModeleGarderieDb, ActivityOfTheDay)
{
    TActivites autreAnnee(kAnnee - 1);
    auto *ancienne = new garderie::TActivite;
    ancienne->LIBELLE = QStringLiteral("Judo");
    ancienne->DATE_DEBUT = D(2023, 9, 1);
    // The end date runs into 2025 so that the dates alone would accept this activity. Only its
    // belonging to the previous year keeps it out.
    ancienne->DATE_FIN = D(2025, 6, 30);
    autreAnnee.Add(ancienne);
    ASSERT_TRUE(autreAnnee.Save());

    TActivites activites(kAnnee);
    auto *a = new garderie::TActivite;
    a->LIBELLE = QStringLiteral("Théâtre");
    a->HEURE_DEBUT = H(16, 0);
    a->HEURE_FIN = H(17, 0);
    a->DATE_DEBUT = D(2024, 9, 2);
    a->DATE_FIN = D(2024, 12, 20);
    activites.Add(a);
    ASSERT_TRUE(activites.Save());

    {
        // The activities were saved first because the enrolments need their Ids. The block ends
        // this collection before another one reads the rows back.
        TActivitesEleves inscrire(kAnnee, &activites);
        auto *vieux = new garderie::TActiviteEleve;
        vieux->ELEVE_ID = 7;
        vieux->ACTIVITE_ID = ancienne->Id;
        // Tuesday is ticked on this enrolment only. The search for Tuesday 3 September must still
        // fail, because its activity is not among this year's.
        vieux->FLG_LUNDI = vieux->FLG_MARDI = true;
        inscrire.Add(vieux);
        auto *e = new garderie::TActiviteEleve;
        e->ELEVE_ID = 7;
        e->ACTIVITE_ID = a->Id;
        e->FLG_LUNDI = e->FLG_JEUDI = true;
        inscrire.Add(e);
        ASSERT_TRUE(inscrire.Save());
    }

    TActivites relues(kAnnee);
    TActivitesEleves inscriptions(kAnnee, &relues);
    ASSERT_EQ(inscriptions.Count(), 2);
    struct Cas
    {
        int eleve;
        TDateTime jour;
        bool trouve;
    };
    const Cas cas[] = {
        {7, D(2024, 9, 2), true},   {7, D(2024, 12, 19), true}, {7, D(2024, 9, 3), false},
        {7, D(2024, 9, 7), false},  {7, D(2025, 1, 6), false},  {8, D(2024, 9, 2), false},
    };
    for (const Cas &c : cas) {
        // The pointer starts at a non-null value that must never be followed, so finding nullptr
        // afterwards proves that a failed search resets it.
        garderie::TActivite *trouvee = reinterpret_cast<garderie::TActivite *>(1);
        garderie::TActiviteEleve *inscription = inscriptions.FindForDay(c.eleve, trouvee, c.jour);
        EXPECT_EQ(inscription != nullptr, c.trouve) << Shown(c.jour).toStdString();
        if (c.trouve) {
            ASSERT_NE(trouvee, nullptr);
            EXPECT_EQ(trouvee->LIBELLE, QStringLiteral("Théâtre"));
        } else {
            EXPECT_EQ(trouvee, nullptr);
        }
    }
    // A day that was not ticked is stored as NULL and not as 0, which matters to a query that
    // filters on these columns.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ACTIVITES_ELEVES WHERE FLG_MERCREDI IS NULL AND "
                                    "FLG_LUNDI = 1")),
              2);
}

// The log row lands with the deletion or not at all, and only for who may
// delete.
TEST_F(ModeleGarderieDb, DeletionLogJoinsTheCallersTransaction)
{
    CurrentUser = UtilisateurTousDroits();
    Presence(7, D(2024, 9, 9), H(7, 20), H(8, 0), 60);
    TGarderiesEleve g(7, QStringLiteral("F"), TTarifsGarderie{}, kAnnee);
    ASSERT_EQ(g.Count(), 1);
    TGarderieEleve *presence = g.GetItem(0);
    TGarderieSupprimer log(D(2024, 1, 1));
    const TDateTime quand = TDateTime::EncodeDateTime(2024, 9, 9, 10, 0, 0, 0);

    {
        // Leaving the block without Commit undoes the log row, as the count of 0 below confirms.
        TSaveTransaction tx;
        log.LogDeletion(*presence, QStringLiteral("SECR"), QStringLiteral("POSTE-1"), quand);
        // Not committed: rolled back with the deletion.
    }
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM PRESENCES_SUPPRIMER")), 0);

    // Withdrawing this one right is enough to make LogDeletion throw, and no row is written.
    CurrentUser.CompteGarderieUtilisateur = false;
    EXPECT_THROW(log.LogDeletion(*presence, QStringLiteral("SECR"), QStringLiteral("POSTE-1"), quand), EDroitRefuse);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM PRESENCES_SUPPRIMER")), 0);
    CurrentUser.CompteGarderieUtilisateur = true;

    {
        TSaveTransaction tx;
        // The log copies from the presence, so it is written while that row still exists. Delete,
        // Save and the log row then share one transaction up to Commit.
        log.LogDeletion(*presence, QStringLiteral("SECR"), QStringLiteral("POSTE-1"), quand);
        g.Delete(presence);
        ASSERT_TRUE(g.Save());
        tx.Commit();
    }
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM PRESENCES")), 0);
    // 1001 is the first number drawn by the fixture, and 0.6 is the 60 cents of the presence.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM PRESENCES_SUPPRIMER WHERE PRESENCE_ID = 1001 AND "
                                    "ELEVE_ID = 7 AND CODE_USER_SUPP = 'SECR' AND NOM_MACHINE = 'POSTE-1' AND "
                                    "MONTANT = 0.6 AND PRESENCE_SUPPRIMER_ID > 0")),
              1);
    // The row went straight to the database, so the collection is reloaded before it is counted.
    log.Refresh();
    EXPECT_EQ(log.Count(), 1);
}

// A pupil counts for an afternoon by the exit time, with an earlier limit on Wednesday: leaving at
// 14:30 on Monday is too early, but 12:30 on Wednesday is enough.
TEST_F(ModeleGarderieDb, AfternoonCountsByDayAndByLevel)
{
    Etude(7, "M2", "F");
    Etude(8, "P3", "F");
    Etude(9, "P1", "S");
    const TDateTime lundi = D(2024, 9, 9), mercredi = D(2024, 9, 11);
    Presence(7, lundi, H(15, 30), H(16, 0), 100);
    // Pupil 8 also has a morning row that day; it adds nothing to the count.
    Presence(8, lundi, H(15, 30), H(15, 0), 100);
    Presence(8, lundi, H(7, 0), H(8, 0), 100);
    Presence(9, lundi, H(14, 0), H(14, 30), 100); // gone at 14 h: not the afternoon's
    Presence(7, mercredi, H(12, 0), H(12, 30), 100);
    Presence(9, mercredi, H(11, 0), H(11, 30), 100);
    Presence(8, D(2024, 9, 20), H(15, 30), H(16, 0), 100); // outside the dates

    TGarderies garderies(kAnnee);
    QList<TPresencesJourGarderie> jours;
    // The return value is the number of days that have at least one pupil, and the list gets one
    // entry for each.
    ASSERT_EQ(garderies.CountPresencesByDay(jours, QString(), lundi, D(2024, 9, 13)), 2);
    EXPECT_EQ(jours[0].Date, lundi);
    EXPECT_EQ(jours[0].NombreEleves, 2);
    EXPECT_EQ(jours[1].Date, mercredi);
    EXPECT_EQ(jours[1].NombreEleves, 1);
    EXPECT_EQ(garderies.CountPresencesByDay(jours, QStringLiteral("S"), lundi, D(2024, 9, 13)), 0);
    EXPECT_EQ(garderies.CountPresencesByDay(jours, QStringLiteral("F"), lundi, lundi), 1);

    struct Cas
    {
        int niveau;
        const char *site;
        int eleves;
    };
    // Level 1 finds pupil 7 in M2, once although present on two afternoons, and level 2 finds
    // pupil 8 in P3. Pupil 9 in P1 never stays for an afternoon, so site S gives 0. An empty site
    // means all of them.
    const Cas cas[] = {{1, "", 1}, {2, "", 1}, {2, "S", 0}, {2, "F", 1}, {3, "", 0}};
    for (const Cas &c : cas)
        EXPECT_EQ(garderies.CountPupilsByLevel(c.niveau, QString::fromLatin1(c.site), lundi, D(2024, 9, 13)),
                  c.eleves)
            << c.niveau << c.site;
}

// A database of the first version gets the new tables and their counters
// at the next check; its rows stay.
TEST_F(ModeleGarderieDb, FirstVersionDatabaseIsBroughtUpToDate)
{
    Presence(7, D(2024, 9, 9), H(7, 20), H(8, 0), 60);
    TDatabase &db = *DataModule1->DBItm;
    // Takes the up-to-date test database back to its first state: the later tables go, then their
    // counters, then the version number.
    for (const char *table : {"TARIF_GARDERIE", "ACTIVITES", "ACTIVITES_ELEVES", "PRESENCES_SUPPRIMER"})
        db.Execute(QStringLiteral("DROP TABLE ") + QLatin1String(table));
    db.Execute(QStringLiteral("DELETE FROM COUNTERS WHERE TABLE_NAME IN ('TARIF_GARDERIE', 'ACTIVITES', "
                              "'ACTIVITES_ELEVES', 'PRESENCES_SUPPRIMER')"));
    db.Execute(QStringLiteral("UPDATE QUIO_SCHEMA SET VERSION = 1 WHERE MODULE = 'childcare'"));

    // The check has to start from the recorded version 1, create what is absent and record version
    // 3.
    ASSERT_NO_THROW(Schema::Ensure(db));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COUNTERS WHERE TABLE_NAME IN ('TARIF_GARDERIE', "
                                    "'ACTIVITES', 'ACTIVITES_ELEVES', 'PRESENCES_SUPPRIMER')")),
              4);
    EXPECT_EQ(Compte(QStringLiteral("SELECT VERSION FROM QUIO_SCHEMA WHERE MODULE = 'childcare'")), 3);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM PRESENCES")), 1);
    // Saving and rereading tariffs shows that the recreated table and its counter really work.
    TarifsUsuels();
    EXPECT_EQ(TTypesGarderies().Count(), 3);
}

} // namespace garderie_modele_db_test
