// The fee carry-over of a past year run from two workstations: each balance
// is carried once, the second workstation skips and counts what the first
// carried, and a balance changed since the list was read is carried as it
// is now.

#include "core/TransactionArgent.h"
#include "core/base/CurrencyFormat.h"
#include "tests/support/datamodule/AutrePoste.h"
#include "fees/tests/SoldesGlobauxFixture.h"
#include "platform/SqlDialect.h"

namespace {

// ecole and courante, loaded by the fixture's constructor, play this workstation. The other one
// loads objects of its own or writes rows directly, so the two meet in the database.
class SoldesGlobauxConcurrence : public SoldesGlobaux
{
protected:
    // The wait limit is static and outlives the test: without this, the 300 set by one test would
    // stay in force for the next ones.
    ~SoldesGlobauxConcurrence() override { TTransactionArgent::SetDelaiAttente(10000); }

    // SUM over no rows gives NULL, taken here as a zero amount, so a pupil without carry-over
    // reads as "0".
    static QString Somme(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return FormatMontantCourt(q.Fields(0).IsNull() ? Currency() : q.Fields(0).AsCurrency());
    }

    // What the carry-overs wrote for the pupil: "outgoing rows, their sum |
    // incoming sum | debt sum".
    static QString Reporte(int eleve)
    {
        // Shared by the count and the sum, so both cover the same rows. Amounts keep their stored
        // sign: a debt of 40 leaves the year as 40, an excess of 30 as -30, which brings the old
        // balance to zero.
        const QString sorties =
            QStringLiteral("FROM FRAIS_PAIEMENT WHERE ANNEE_SCOLAIRE = %1 AND ELEVE_ID = %2 "
                           "AND TYPE_PAIEMENT = 5")
                .arg(kYear)
                .arg(eleve);
        // P's debt gives "1 40 | 0 | -40": it goes on as a debt row, not as an incoming payment.
        // M's excess gives "1 -30 | 30 | 0". The debt sum has no year filter.
        return QStringLiteral("%1 %2 | %3 | %4")
            .arg(FirstValue(QStringLiteral("SELECT COUNT(*) ") + sorties).toInt())
            .arg(Somme(QStringLiteral("SELECT SUM(MONTANT) ") + sorties),
                 Somme(QStringLiteral("SELECT SUM(MONTANT) FROM FRAIS_PAIEMENT WHERE ANNEE_SCOLAIRE = %1 AND "
                                      "ELEVE_ID = %2 AND TYPE_PAIEMENT = 5")
                           .arg(kCourante)
                           .arg(eleve)),
                 Somme(QStringLiteral("SELECT SUM(COUT_TOTAL) FROM FRAIS_ITEM_ELEVE WHERE ELEVE_ID = %1")
                           .arg(eleve)));
    }

    // The past year's balance of the pupil as stored now.
    Currency SoldeStocke(int eleve) { return Load(kYear, true)->GetEleveById(eleve)->GetSoldeFraisReport(); }

    // The other workstation's own carry-over of the pupils, from its objects.
    void TransfertAutrePoste(const QList<int> &ids)
    {
        // Loaded afresh instead of reusing ecole and courante, which must keep what they held
        // before this run.
        const auto passee = Load(kYear, true);
        passee->CodeUtilisateur = QStringLiteral("POSTE2");
        const auto suivante = Load(kCourante);
        EXPECT_EQ(TransferBalances(*passee, *suivante, ids).Transferes, ids);
    }
};

} // namespace

TEST_F(SoldesGlobauxConcurrence, AListReadBeforeAnotherWorkstationsCarryOverCarriesNothingTwice)
{
    // The window's list, read before the other workstation's run.
    EXPECT_EQ(Ligne(p).Montant, QStringLiteral("-40 €"));
    EXPECT_EQ(Ligne(m).Montant, QStringLiteral("30 €"));
    TAutrePoste autre;
    autre.Execute([&] { TransfertAutrePoste({p, m}); });

    // L goes along to show that a pupil not enrolled next year gets a list of his own and stays
    // out of the count of 2 in the message.
    const TResultatTransfertSoldes r = TransferBalances(*ecole, *courante, {p, m, l});
    EXPECT_EQ(r.Transferes, QList<int>());
    EXPECT_EQ(r.DejaTransferes, (QList<int>{p, m}));
    EXPECT_EQ(r.NonInscrits, QList<int>{l});
    EXPECT_EQ(
        MessageFinTransfertSoldes(r),
        QStringLiteral("Transfert terminé.\n2 élèves avaient déjà été transférés par un autre poste ou un "
                       "transfert précédent : leur solde n'a pas été transféré une seconde fois."));
    // The figures of a single run; carrying again would give "2 80 | 0 | -80" for P and "2 -60 |
    // 60 | 0" for M.
    EXPECT_EQ(Reporte(p), QStringLiteral("1 40 | 0 | -40"));
    EXPECT_EQ(Reporte(m), QStringLiteral("1 -30 | 30 | 0"));
    EXPECT_EQ(SoldeStocke(p), Currency());
    EXPECT_EQ(SoldeStocke(m), Currency());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ITEM")).toInt(), 1);
}

TEST_F(SoldesGlobauxConcurrence, WhileAnotherWorkstationCarriesTheRunIsRefusedThenSkipsWhatItCarried)
{
    EXPECT_EQ(Ligne(m).Montant, QStringLiteral("30 €"));
    // Valide() is called only after the refusal, so the wait below can end just by running out;
    // hence the short limit.
    TTransactionArgent::SetDelaiAttente(300);
    TAutrePoste autre;
    autre.TientVerrouArgent([&] { TransfertAutrePoste({m}); });
    {
        const TAttenteBornee borne;
        EXPECT_EQ(MessageLeve([&] { TransferBalances(*ecole, *courante, {m}); }), MessageVerrouArgent());
    }
    EXPECT_EQ(Reporte(m), QStringLiteral("0 0 | 0 | 0"));
    // The refusal must leave no carry-over in memory either, since the same ecole serves for the
    // second try.
    EXPECT_EQ(ecole->GetPaiementsEleves()->FindYearCarryOver(m), nullptr);

    autre.Valide();
    const TResultatTransfertSoldes r = TransferBalances(*ecole, *courante, {m});
    EXPECT_EQ(r.DejaTransferes, QList<int>{m});
    EXPECT_EQ(MessageFinTransfertSoldes(r),
              QStringLiteral("Transfert terminé.\n1 élève avait déjà été transféré par un autre poste ou un "
                             "transfert précédent : son solde n'a pas été transféré une seconde fois."));
    EXPECT_EQ(Reporte(m), QStringLiteral("1 -30 | 30 | 0"));
}

// The other workstation's carry-over commits while this one waits for the
// lock: the balance this one carries is read once it holds it.
TEST_F(SoldesGlobauxConcurrence, TheRunWaitsForAnotherWorkstationsCarryOverThenReadsIt)
{
    EXPECT_EQ(Ligne(m).Montant, QStringLiteral("30 €"));
    // m is a member, so an init-capture copies it into the lambda; a plain [m] would not compile.
    // The two rows written by SQL stand for a whole carry-over of M's 30.
    TPosteEnParallele autre(
        [m = m](TDatabase &db) {
            // The remark is put between quotes in the text itself, so its apostrophes have to come
            // doubled.
            const QString ligne = QStringLiteral(
                "INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, FRAIS_ID, "
                "REMARQUE, ANNEE_SCOLAIRE, FLG_REPORT_QUIO, FLG_REMBOURSEMENT) VALUES (%1, %2, %3, 5, 0, "
                "'%4', %5, 1, 0)");
            db.Execute(ligne.arg(990001)
                           .arg(m)
                           .arg(-30)
                           .arg(QStringLiteral("Transfert vers l''année suivante"))
                           .arg(kYear));
            db.Execute(ligne.arg(990002)
                           .arg(m)
                           .arg(30)
                           .arg(QStringLiteral("Transfert de l''année précédente"))
                           .arg(kCourante));
        },
        400);
    // Without this wait the run could take the lock first and carry the 30 itself, and M would
    // land in Transferes.
    autre.AttendVerrou();
    const TResultatTransfertSoldes r = TransferBalances(*ecole, *courante, {m});
    EXPECT_EQ(autre.Fin(), QString());
    EXPECT_EQ(r.DejaTransferes, QList<int>{m});
    EXPECT_EQ(Reporte(m), QStringLiteral("1 -30 | 30 | 0"));
}

TEST_F(SoldesGlobauxConcurrence, ABalanceChangedSinceTheListWasReadIsCarriedAsItIsNow)
{
    // Expected from the new balances: P -40 + 15 = -25, so 25 goes out and -25 is owed; M 30 + 10
    // = 40, so -40 goes out and 40 comes in.
    const struct
    {
        int eleve;
        double paye; // booked by the other workstation after the list was read
        const char *affiche;
        const char *reporte;
    } cas[] = {
        {p, 15, "-40 €", "1 25 | 0 | -25"},
        {m, 10, "30 €", "1 -40 | 40 | 0"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(Ligne(c.eleve).Montant, QString::fromUtf8(c.affiche));
    TAutrePoste autre;
    autre.Execute([&] {
        // A collection apart from ecole's, which stays as it was read. Fee id 0 books the money on
        // no fee, and it still counts in the balance.
        TPaiementsEleves paiements(kYear);
        for (const auto &c : cas)
            ComptesFraisFixture::Paie(paiements, c.eleve, 0, c.paye);
        EXPECT_TRUE(paiements.Save());
    });

    const TResultatTransfertSoldes r = TransferBalances(*ecole, *courante, {p, m});
    EXPECT_EQ(r.Transferes, (QList<int>{p, m}));
    EXPECT_EQ(MessageFinTransfertSoldes(r), kSoldesTransfertTermine);
    for (const auto &c : cas) {
        SCOPED_TRACE(c.eleve);
        EXPECT_EQ(Reporte(c.eleve), QString::fromUtf8(c.reporte));
        // Zero shows that the fresh amount was used: carrying the listed 40 would have left P at
        // -25 + 40 = 15.
        EXPECT_EQ(SoldeStocke(c.eleve), Currency());
    }
}

// Settled meanwhile without a carry-over: nothing to carry, and not counted
// as carried by another workstation.
TEST_F(SoldesGlobauxConcurrence, ABalanceSettledSinceTheListWasReadWritesNothing)
{
    EXPECT_EQ(Ligne(m).Montant, QStringLiteral("30 €"));
    TAutrePoste autre;
    autre.Execute([&] {
        TPaiementsEleves paiements(kYear);
        ComptesFraisFixture::Paie(paiements, m, 0, -30, kPaiementFraisLiquide, true);
        EXPECT_TRUE(paiements.Save());
    });
    const TResultatTransfertSoldes r = TransferBalances(*ecole, *courante, {m});
    // A zero balance alone does not mean carried: with no carry-over row the pupil goes to
    // SansSolde, and the message adds no count.
    EXPECT_EQ(r.SansSolde, QList<int>{m});
    EXPECT_TRUE(r.Transferes.isEmpty() && r.DejaTransferes.isEmpty());
    EXPECT_EQ(MessageFinTransfertSoldes(r), kSoldesTransfertTermine);
    EXPECT_EQ(Reporte(m), QStringLiteral("0 0 | 0 | 0"));
}
