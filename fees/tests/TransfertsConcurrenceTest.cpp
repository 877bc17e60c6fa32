// A fee payment moved to another pupil and a bank payment spread over fees,
// each from two workstations: the second one, whose window still shows the
// payment as it was, is refused in French and the money moves once; while
// the first one is in the middle of its write, the second waits, then is
// refused and writes nothing.

#include "core/TransactionArgent.h"
#include "fees/FeesSchema.h"
#include "fees/TransfertsPaiement.h"
#include "fees/tests/ArbreCompteFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/AutrePoste.h"

namespace {

using TFx = ArbreCompteFixture;

void SchemaConcurrence()
{
    RegisterFeesSchema();
}

// A write's refusal, returned or raised; empty when it went through.
QString RefusDe(const std::function<QString()> &ecriture)
{
    QString refus;
    const QString leve = MessageLeve([&] { refus = ecriture(); });
    return leve.isEmpty() ? refus : leve;
}

class TransfertsConcurrence : public YearDb
{
protected:
    TransfertsConcurrence() : YearDb({60, 0, kYear}, &SchemaConcurrence)
    {
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && P.size() < 2)
                P << id;
        TFx::DonneTousLesDroits();
        TAllFrais frais(kYear);
        TFrais *voyage = TFx::Frais(frais, "Voyage", kFraisSimple, 70, kYear);
        TFrais *sortie = TFx::Frais(frais, "Sortie", kFraisSimple, 40, kYear);
        EXPECT_TRUE(frais.Save());
        voyageId = voyage->Id;
        sortieId = sortie->Id;
        TFraisEleves2 lignes(kYear);
        TFx::Attribue(lignes, P[0], voyageId);
        TFx::Attribue(lignes, P[1], voyageId);
        TFx::Attribue(lignes, P[0], sortieId);
        EXPECT_TRUE(lignes.Save());
    }
    ~TransfertsConcurrence() override { TTransactionArgent::SetDelaiAttente(10000); }

    // A payment of P[0] on the trip, stored; a bank line's when `extrait`.
    int PaiementDeP0(double montant, int extrait = 0) const
    {
        TPaiementsEleves p(kYear);
        TPaiementEleve *m =
            TFx::Paie(p, P[0], voyageId, montant, extrait ? kPaiementFraisVirement : kPaiementFraisLiquide);
        m->EXTRAIT_ID = extrait;
        EXPECT_TRUE(p.Save());
        return m->Id;
    }

    // The move to P[1]'s trip, as the account window makes it on `ecole`.
    QString Transfere(TEcole &ecole, int sourceId, double montant) const
    {
        return RefusDe([&] {
            return TransferePaiement(
                       ecole, *ecole.GetPaiementsEleves()->FindById(sourceId), *ecole.GetEleveById(P[0]),
                       {kModuleTransfertFrais, ecole.GetEleveById(P[1]),
                        ecole.GetAllFrais()->FindById(voyageId), TFx::Eur(montant), QStringLiteral("vers B")})
                .Refus;
        });
    }
    QString Distribue(TEcole &ecole, int sourceId, double montant) const
    {
        return RefusDe([&] {
            DistribuePaiement(ecole, *ecole.GetPaiementsEleves()->FindById(sourceId),
                              ecole.GetAllFrais()->FindById(sortieId), TFx::Eur(montant));
            return QString();
        });
    }
    QString Maximum(TEcole &ecole, int sourceId) const
    {
        return TexteMaximumTransfert(
            MaximumTransfert(ecole, {TSourceTransfert::Frais, ecole.GetPaiementsEleves()->FindById(sourceId),
                                     0, P[0], false}));
    }

    // What the transfers took out of the payment, and what P[1] received.
    static double Sorti(int sourceId)
    {
        return -Scalar(QStringLiteral("SELECT COALESCE(SUM(MONTANT), 0) FROM FRAIS_PAIEMENT WHERE "
                                      "PARENT_PAIEMENT_ID = %1 AND MONTANT < 0")
                           .arg(sourceId))
                    .toDouble();
    }
    double Recu() const
    {
        return Scalar(
                   QStringLiteral("SELECT COALESCE(SUM(MONTANT), 0) FROM FRAIS_PAIEMENT WHERE ELEVE_ID = %1")
                       .arg(P[1]))
            .toDouble();
    }
    // The bank line's money over its rows, and the rows.
    static double SurLigne(int extrait)
    {
        return Scalar(QStringLiteral("SELECT SUM(MONTANT) FROM FRAIS_PAIEMENT WHERE EXTRAIT_ID = %1")
                          .arg(extrait))
            .toDouble();
    }
    static int LignesDe(int extrait)
    {
        return Scalar(
                   QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE EXTRAIT_ID = %1").arg(extrait))
            .toInt();
    }
    static double MontantDe(int id)
    {
        return Scalar(
                   QStringLiteral("SELECT MONTANT FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1").arg(id))
            .toDouble();
    }

    QList<int> P;
    int voyageId = 0, sortieId = 0;
};

// Both windows show "(Max: 70€)"; the other workstation moves its share
// first. This one may still move what is left, never more.
TEST_F(TransfertsConcurrence, APaymentMovedFromTwoWorkstationsNeverGivesMoreThanItHolds)
{
    struct Cas
    {
        double autre, celuiCi;
        bool accepte;
    };
    for (const Cas &c : {Cas{70, 70, false}, Cas{50, 30, false}, Cas{50, 20, true}}) {
        SCOPED_TRACE(QStringLiteral("%1 puis %2").arg(c.autre).arg(c.celuiCi).toStdString());
        const int source = PaiementDeP0(70);
        const double recuAvant = Recu();
        std::unique_ptr<TEcole> ecole = Load();
        ASSERT_EQ(Maximum(*ecole, source), QStringLiteral("(Max: 70€)"));
        const int lignes = ecole->GetPaiementsEleves()->Count();

        TAutrePoste autre;
        autre.Execute([&] {
            std::unique_ptr<TEcole> sienne = Load();
            EXPECT_EQ(Maximum(*sienne, source), QStringLiteral("(Max: 70€)"));
            EXPECT_EQ(Transfere(*sienne, source, c.autre), QString());
        });
        const QString refus = Transfere(*ecole, source, c.celuiCi);
        if (c.accepte) {
            EXPECT_EQ(refus, QString());
            EXPECT_DOUBLE_EQ(Sorti(source), 70);
        } else {
            EXPECT_TRUE(refus.startsWith(kTransfertMontantTropGrand)) << refus.toStdString();
            EXPECT_TRUE(refus.contains(QStringLiteral("(Max: %1€)").arg(70 - c.autre)))
                << refus.toStdString();
            EXPECT_EQ(ecole->GetPaiementsEleves()->Count(), lignes);
            EXPECT_DOUBLE_EQ(Sorti(source), c.autre);
        }
        EXPECT_DOUBLE_EQ(Recu() - recuAvant, Sorti(source));
        EXPECT_DOUBLE_EQ(MontantDe(source), 70);
    }
}

// Whatever the window holds: nothing or less, and more than the payment,
// are the logic's refusals too; a payment deleted elsewhere gives nothing.
TEST_F(TransfertsConcurrence, AmountsTheDialogRefusesAndADeletedSourceAreRefusedByTheLogic)
{
    const int source = PaiementDeP0(70);
    const int banque = PaiementDeP0(100, 77);
    std::unique_ptr<TEcole> ecole = Load();
    const int avant = Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT")).toInt();
    const QList<QPair<double, QString>> transferts{{0, kTransfertMontantNul},
                                                   {-5, kTransfertMontantNul},
                                                   {500, kTransfertMontantTropGrand},
                                                   {70.01, kTransfertMontantTropGrand}};
    for (const auto &[montant, refus] : transferts) {
        SCOPED_TRACE(montant);
        EXPECT_EQ(Transfere(*ecole, source, montant), refus);
    }
    const QList<QPair<double, QString>> distributions{
        {0, kTransfertMontantNul}, {-5, kTransfertMontantNul}, {100, kDistributionMontantTropGrand}};
    for (const auto &[montant, refus] : distributions) {
        SCOPED_TRACE(montant);
        EXPECT_EQ(Distribue(*ecole, banque, montant), refus);
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT")).toInt(), avant);
    EXPECT_DOUBLE_EQ(MontantDe(banque), 100);

    TAutrePoste autre;
    autre.Execute([&] {
        Exec(QStringLiteral("DELETE FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID IN (%1, %2)")
                 .arg(source)
                 .arg(banque));
    });
    EXPECT_EQ(Transfere(*ecole, source, 10), kTransfertSourceSupprimee);
    EXPECT_EQ(Distribue(*ecole, banque, 10), kTransfertSourceSupprimee);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT")).toInt(), avant - 2);
}

// The other workstation is moving the payment: this one waits, is refused
// and writes nothing; once the other has committed, its own try is refused
// by what it reads then.
TEST_F(TransfertsConcurrence, WhileAnotherWorkstationMovesThePaymentTheSecondWaitsThenIsRefused)
{
    const int source = PaiementDeP0(70);
    std::unique_ptr<TEcole> ecole = Load();
    const int lignes = ecole->GetPaiementsEleves()->Count();
    TTransactionArgent::SetDelaiAttente(300);
    TAutrePoste autre;
    std::unique_ptr<TEcole> sienne;
    autre.TientVerrouArgent([&] {
        sienne = Load();
        EXPECT_EQ(Transfere(*sienne, source, 70), QString());
    });
    EXPECT_EQ(Transfere(*ecole, source, 70), MessageVerrouArgent());
    EXPECT_EQ(Sorti(source), 0);
    EXPECT_EQ(ecole->GetPaiementsEleves()->Count(), lignes);
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());

    autre.Valide();
    sienne.reset();
    EXPECT_TRUE(Transfere(*ecole, source, 70).startsWith(kTransfertMontantTropGrand));
    EXPECT_DOUBLE_EQ(Sorti(source), 70);
    EXPECT_DOUBLE_EQ(Recu(), 70);
    EXPECT_EQ(ecole->GetPaiementsEleves()->Count(), lignes);
}

// The same bank payment of 100 spread from two windows that show it at 100:
// the other workstation's 40 goes to the outing; this one's is refused, with
// the dialog's own refusal when it no longer fits, as often as it is tried,
// and the line's money stays 100 over its rows.
TEST_F(TransfertsConcurrence, ADistributionMadeFromTwoWorkstationsIsMadeOnce)
{
    struct Cas
    {
        double celuiCi;
        bool partieMessage;
    };
    int extrait = 500;
    for (const Cas &c : {Cas{40, false}, Cas{60, true}, Cas{70, true}}) {
        SCOPED_TRACE(c.celuiCi);
        ++extrait;
        const int source = PaiementDeP0(100, extrait);
        std::unique_ptr<TEcole> ecole = Load();
        TPaiementEleve &affiche = *ecole->GetPaiementsEleves()->FindById(source);
        TAutrePoste autre;
        autre.Execute([&] {
            std::unique_ptr<TEcole> sienne = Load();
            EXPECT_EQ(Distribue(*sienne, source, 40), QString());
        });
        // Tried again from the same window: still refused.
        for (int essai = 0; essai < 2; ++essai) {
            const QString refus = Distribue(*ecole, source, c.celuiCi);
            EXPECT_EQ(refus.startsWith(kDistributionMontantTropGrand), c.partieMessage)
                << refus.toStdString();
            EXPECT_TRUE(refus.contains(QStringLiteral("Un autre poste a changé ce paiement")))
                << refus.toStdString();
        }
        EXPECT_DOUBLE_EQ(MontantDe(source), 60);
        EXPECT_EQ(LignesDe(extrait), 2);
        EXPECT_DOUBLE_EQ(SurLigne(extrait), 100);
        // The window's list is as it showed it.
        EXPECT_EQ(affiche.MONTANT, TFx::Eur(100));
        EXPECT_EQ(affiche.State, osNoChange);
    }
}

TEST_F(TransfertsConcurrence, WhileAnotherWorkstationSpreadsThePaymentTheSecondWaitsThenIsRefused)
{
    const int source = PaiementDeP0(100, 900);
    std::unique_ptr<TEcole> ecole = Load();
    TTransactionArgent::SetDelaiAttente(300);
    TAutrePoste autre;
    std::unique_ptr<TEcole> sienne;
    autre.TientVerrouArgent([&] {
        sienne = Load();
        EXPECT_EQ(Distribue(*sienne, source, 40), QString());
    });
    EXPECT_EQ(Distribue(*ecole, source, 40), MessageVerrouArgent());
    EXPECT_EQ(LignesDe(900), 1);
    EXPECT_DOUBLE_EQ(MontantDe(source), 100);

    autre.Valide();
    sienne.reset();
    EXPECT_TRUE(
        Distribue(*ecole, source, 40).contains(QStringLiteral("Un autre poste a changé ce paiement")));
    EXPECT_EQ(LignesDe(900), 2);
    EXPECT_DOUBLE_EQ(MontantDe(source), 60);
    EXPECT_DOUBLE_EQ(SurLigne(900), 100);
}

} // namespace
