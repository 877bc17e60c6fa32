// The meal account's money from two workstations: a fee payment moved to
// the meal account and a meal payment moved to the fee account twice, a
// movement changed or deleted on the other workstation since it was shown,
// a payment deleted while the other took a transfer from it. The second
// workstation is refused in French and the money moves once; while the
// first is in the middle of its write, the second waits, then is refused
// and writes nothing.

#include "meals/tests/RepasAnneeFixture.h"

#include "childcare/PaiementsGarderieExtraits.h"
#include "core/TransactionArgent.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/TransfertsPaiement.h"
#include "meals/ArgentRepas.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/PaiementsRepasExtraits.h"
#include "tests/support/datamodule/AutrePoste.h"

namespace {

struct SchemaFraisConcurrence
{
    SchemaFraisConcurrence() { RegisterFeesSchema(); }
};

// A write's refusal, returned or raised; empty when it went through.
QString RefusDe(const std::function<QString()> &ecriture)
{
    QString refus;
    const QString leve = MessageLeve([&] { refus = ecriture(); });
    return leve.isEmpty() ? refus : leve;
}

Currency Eur(double e)
{
    return Currency::FromDouble(e);
}

class ArgentRepasConcurrence : private SchemaFraisConcurrence, public RepasAnneeDb
{
protected:
    ArgentRepasConcurrence() : RepasAnneeDb(false)
    {
        savedUser = CurrentUser;
        CurrentUser = UtilisateurTousDroits();
        GlobalParams.FLG_LIMITA = false;
        GlobalParams.PRJ_GARDERI = true;
        InstallePaiementsRepasExtraits();
        InstallChildcarePaiementsExtraits();
        std::unique_ptr<TEcole> y = LoadYear();
        eleveId = PupilOfClass(*y, 'P')->ELEVE_ID;
        autreEleveId = PupilOfClass(*y, 'M')->ELEVE_ID;
        auto *f = new TFrais;
        f->LIBELLE = QStringLiteral("Voyage");
        f->MONTANT = Eur(100);
        f->ANNEE_SCOLAIRE = kYear;
        y->GetAllFrais()->Add(f);
        EXPECT_TRUE(y->GetAllFrais()->Save());
        fraisId = f->Id;
    }
    ~ArgentRepasConcurrence() override
    {
        TTransactionArgent::SetDelaiAttente(10000);
        CurrentUser = savedUser;
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
        InstallePaiementsModule(TModulePaiement::Garderie, nullptr);
    }

    int PaiementFrais(double montant) const
    {
        std::unique_ptr<TEcole> y = LoadYear();
        auto *p = new TPaiementEleve;
        p->ELEVE_ID = eleveId;
        p->FRAIS_ID = fraisId;
        p->MONTANT = Eur(montant);
        p->DATE_PAIEMENT = Day(2024, 10, 2);
        y->GetPaiementsEleves()->AddWithoutGuard(p);
        EXPECT_TRUE(y->GetPaiementsEleves()->Save());
        return p->Id;
    }
    int PaiementRepas(double montant) const
    {
        std::unique_ptr<TEcole> y = LoadYear();
        return AjoutePaiementRepas(
                   *y, eleveId,
                   {Eur(montant), Day(2024, 10, 1), kPaiementRepasLiquide, QStringLiteral("versement")})
            ->Id;
    }
    int RemboursementRepas(double montant) const
    {
        std::unique_ptr<TEcole> y = LoadYear();
        return AjouteRemboursementRepas(
                   *y, eleveId,
                   {Eur(montant), Day(2024, 11, 4), kPaiementRepasLiquide, QStringLiteral("trop")})
            ->Id;
    }

    // The pupil's fee payment to his own meal account, as the fee account
    // window moves it on `ecole`.
    QString FraisVersRepas(TEcole &ecole, int sourceId, double montant) const
    {
        TEleve &eleve = *ecole.GetEleveById(eleveId);
        return RefusDe([&] {
            return TransferePaiement(
                       ecole, *ecole.GetPaiementsEleves()->FindById(sourceId), eleve,
                       {kModuleTransfertRepas, &eleve, nullptr, Eur(montant), QStringLiteral("r")})
                .Refus;
        });
    }
    // The pupil's meal payment to the fee account (`module`) or to the
    // other pupil's meal account, as the meal account window moves it.
    QString RepasVers(TEcole &ecole, int sourceId, double montant,
                      const QString &module = kModuleTransfertFrais) const
    {
        TEleve &eleve = *ecole.GetEleveById(eleveId);
        TEleve *cible = module == kModuleTransfertRepas ? ecole.GetEleveById(autreEleveId) : &eleve;
        return RefusDe([&] {
            return TransferePaiementRepas(
                       ecole, *ecole.GetRepasPaiements()->FindById(sourceId), eleve,
                       {module, cible,
                        module == kModuleTransfertFrais ? ecole.GetAllFrais()->FindById(fraisId) : nullptr,
                        Eur(montant), QStringLiteral("r")})
                .Refus;
        });
    }
    QString MaximumFrais(TEcole &ecole, int sourceId) const
    {
        return TexteMaximumTransfert(
            MaximumTransfert(ecole, {TSourceTransfert::Frais, ecole.GetPaiementsEleves()->FindById(sourceId),
                                     0, eleveId, true}));
    }
    QString MaximumRepas(TEcole &ecole, int sourceId) const
    {
        return TexteMaximumTransfert(
            MaximumTransfert(ecole, {TSourceTransfert::Repas, nullptr, sourceId, eleveId, false}));
    }

    static double Somme(const QString &table, const QString &condition)
    {
        return FirstValue(
                   QStringLiteral("SELECT COALESCE(SUM(MONTANT), 0) FROM %1 WHERE %2").arg(table, condition))
            .toDouble();
    }
    static int Nombre(const QString &table, const QString &condition)
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition)).toInt();
    }
    // Money that came into the pupil's meal and fee accounts by transfers.
    double RecuRepas() const
    {
        return Somme(QStringLiteral("REPAS_PAIEMENT"),
                     QStringLiteral("ELEVE_ID = %1 AND TYPE_PAIEMENT = 5 AND MONTANT > 0").arg(eleveId));
    }
    double RecuFrais() const
    {
        return Somme(QStringLiteral("FRAIS_PAIEMENT"),
                     QStringLiteral("ELEVE_ID = %1 AND TYPE_PAIEMENT = 4 AND MONTANT > 0").arg(eleveId));
    }
    // What the pupil's meal payments brought elsewhere: his fee and childcare
    // accounts, the other pupil's meals.
    double RecuAilleurs() const
    {
        return RecuFrais() +
               Somme(QStringLiteral("GARDERIE_PAIEMENT"),
                     QStringLiteral("ELEVE_ID = %1 AND TYPE_PAIEMENT = 5 AND MONTANT > 0").arg(eleveId)) +
               Somme(QStringLiteral("REPAS_PAIEMENT"),
                     QStringLiteral("ELEVE_ID = %1 AND TYPE_PAIEMENT = 5 AND MONTANT > 0").arg(autreEleveId));
    }
    static double Sorti(const QString &table, int sourceId)
    {
        return -Somme(table, QStringLiteral("PARENT_PAIEMENT_ID = %1 AND MONTANT < 0").arg(sourceId));
    }
    static QVariant MontantRepas(int id)
    {
        return FirstValue(
            QStringLiteral("SELECT MONTANT FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = %1").arg(id));
    }

    TUser savedUser;
    int eleveId = 0, autreEleveId = 0, fraisId = 0;
};

// Both fee account windows show "(Max: 70€)"; the other workstation moves
// the 70,00 first: the meal account is credited once. Nothing, less or
// more than the payment holds is refused by the logic too.
TEST_F(ArgentRepasConcurrence, AFeePaymentMovedToTheMealAccountFromTwoWorkstationsIsCreditedOnce)
{
    const int source = PaiementFrais(70);
    std::unique_ptr<TEcole> ecole = LoadYear();
    ASSERT_EQ(MaximumFrais(*ecole, source), QStringLiteral("(Max: 70€)"));
    const int frais = ecole->GetPaiementsEleves()->Count();
    const int repas = ecole->GetRepasPaiements()->Count();
    for (const auto &[montant, refus] : QList<QPair<double, QString>>{
             {0, kTransfertMontantNul}, {-5, kTransfertMontantNul}, {500, kTransfertMontantTropGrand}}) {
        SCOPED_TRACE(montant);
        EXPECT_EQ(FraisVersRepas(*ecole, source, montant), refus);
    }
    EXPECT_EQ(RecuRepas(), 0);

    TAutrePoste autre;
    autre.Execute([&] {
        std::unique_ptr<TEcole> sienne = LoadYear();
        EXPECT_EQ(MaximumFrais(*sienne, source), QStringLiteral("(Max: 70€)"));
        EXPECT_EQ(FraisVersRepas(*sienne, source, 70), QString());
    });
    const QString refus = FraisVersRepas(*ecole, source, 70);
    EXPECT_TRUE(refus.startsWith(kTransfertMontantTropGrand)) << refus.toStdString();
    EXPECT_TRUE(refus.contains(QStringLiteral("(Max: 0€)"))) << refus.toStdString();
    EXPECT_DOUBLE_EQ(RecuRepas(), 70);
    EXPECT_DOUBLE_EQ(Sorti(QStringLiteral("FRAIS_PAIEMENT"), source), 70);
    EXPECT_EQ(ecole->GetPaiementsEleves()->Count(), frais);
    EXPECT_EQ(ecole->GetRepasPaiements()->Count(), repas);
}

TEST_F(ArgentRepasConcurrence, WhileAnotherWorkstationMovesTheFeePaymentTheSecondWaitsThenIsRefused)
{
    const int source = PaiementFrais(70);
    std::unique_ptr<TEcole> ecole = LoadYear();
    TTransactionArgent::SetDelaiAttente(300);
    TAutrePoste autre;
    std::unique_ptr<TEcole> sienne;
    autre.TientVerrouArgent([&] {
        sienne = LoadYear();
        EXPECT_EQ(FraisVersRepas(*sienne, source, 70), QString());
    });
    EXPECT_EQ(FraisVersRepas(*ecole, source, 70), MessageVerrouArgent());
    EXPECT_EQ(RecuRepas(), 0);
    EXPECT_EQ(Sorti(QStringLiteral("FRAIS_PAIEMENT"), source), 0);

    autre.Valide();
    sienne.reset();
    EXPECT_TRUE(FraisVersRepas(*ecole, source, 70).startsWith(kTransfertMontantTropGrand));
    EXPECT_DOUBLE_EQ(RecuRepas(), 70);
    EXPECT_DOUBLE_EQ(Sorti(QStringLiteral("FRAIS_PAIEMENT"), source), 70);
}

// The meal payment of 70,00 moved to the fee or childcare account, or to
// another pupil's meals, from two meal account windows: moved once; what is
// left after the other's share may still go.
TEST_F(ArgentRepasConcurrence, AMealPaymentMovedFromTwoWorkstationsNeverGivesMoreThanItHolds)
{
    struct Cas
    {
        QString module;
        double autre, celuiCi;
        bool accepte;
    };
    for (const Cas &c :
         {Cas{kModuleTransfertFrais, 70, 70, false}, Cas{kModuleTransfertRepas, 70, 70, false},
          Cas{kModuleTransfertGarderie, 70, 70, false}, Cas{kModuleTransfertFrais, 50, 30, false},
          Cas{kModuleTransfertFrais, 50, 20, true}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 puis %3").arg(c.module).arg(c.autre).arg(c.celuiCi).toStdString());
        const int source = PaiementRepas(70);
        std::unique_ptr<TEcole> ecole = LoadYear();
        ASSERT_EQ(MaximumRepas(*ecole, source), QStringLiteral("(Max: 70€)"));
        const int repas = ecole->GetRepasPaiements()->Count();
        const double recu = RecuAilleurs();
        TAutrePoste autre;
        autre.Execute([&] {
            std::unique_ptr<TEcole> sienne = LoadYear();
            EXPECT_EQ(MaximumRepas(*sienne, source), QStringLiteral("(Max: 70€)"));
            EXPECT_EQ(RepasVers(*sienne, source, c.autre, c.module), QString());
        });
        const QString refus = RepasVers(*ecole, source, c.celuiCi, c.module);
        const double sorti = Sorti(QStringLiteral("REPAS_PAIEMENT"), source);
        if (c.accepte) {
            EXPECT_EQ(refus, QString());
            EXPECT_DOUBLE_EQ(sorti, 70);
        } else {
            EXPECT_TRUE(refus.startsWith(kTransfertMontantTropGrand)) << refus.toStdString();
            EXPECT_DOUBLE_EQ(sorti, c.autre);
            EXPECT_EQ(ecole->GetRepasPaiements()->Count(), repas);
        }
        EXPECT_DOUBLE_EQ(RecuAilleurs() - recu, sorti);
        EXPECT_DOUBLE_EQ(MontantRepas(source).toDouble(), 70);
    }
}

TEST_F(ArgentRepasConcurrence, WhileAnotherWorkstationMovesTheMealPaymentTheSecondWaitsThenIsRefused)
{
    const int source = PaiementRepas(70);
    std::unique_ptr<TEcole> ecole = LoadYear();
    const int repas = ecole->GetRepasPaiements()->Count();
    TTransactionArgent::SetDelaiAttente(300);
    TAutrePoste autre;
    std::unique_ptr<TEcole> sienne;
    autre.TientVerrouArgent([&] {
        sienne = LoadYear();
        EXPECT_EQ(RepasVers(*sienne, source, 70), QString());
    });
    EXPECT_EQ(RepasVers(*ecole, source, 70), MessageVerrouArgent());
    EXPECT_EQ(RecuFrais(), 0);
    EXPECT_EQ(Sorti(QStringLiteral("REPAS_PAIEMENT"), source), 0);
    EXPECT_EQ(ecole->GetRepasPaiements()->Count(), repas);

    autre.Valide();
    sienne.reset();
    EXPECT_TRUE(RepasVers(*ecole, source, 70).startsWith(kTransfertMontantTropGrand));
    EXPECT_DOUBLE_EQ(RecuFrais(), 70);
    EXPECT_DOUBLE_EQ(Sorti(QStringLiteral("REPAS_PAIEMENT"), source), 70);
    EXPECT_EQ(ecole->GetRepasPaiements()->Count(), repas);
}

// A refund or a payment the other workstation changed or deleted since this
// window showed it: this one's change or deletion is refused and the other's
// stays.
TEST_F(ArgentRepasConcurrence, AMovementChangedOrDeletedOnAnotherWorkstationIsNotWrittenOver)
{
    enum class Action { Modifie, Supprime };
    struct Cas
    {
        const char *nom;
        bool remboursement;
        Action autre, celuiCi;
        QString refus;
    };
    const QList<Cas> cas{
        {"remboursement modifié, modifié", true, Action::Modifie, Action::Modifie, kArgentRepasLigneChangee},
        {"remboursement modifié, supprimé", true, Action::Modifie, Action::Supprime,
         kArgentRepasLigneChangee},
        {"remboursement supprimé, modifié", true, Action::Supprime, Action::Modifie,
         kArgentRepasLigneSupprimee},
        {"remboursement supprimé, supprimé", true, Action::Supprime, Action::Supprime,
         kArgentRepasLigneSupprimee},
        {"paiement modifié, modifié", false, Action::Modifie, Action::Modifie, kArgentRepasLigneChangee},
        {"paiement supprimé, modifié", false, Action::Supprime, Action::Modifie, kArgentRepasLigneSupprimee},
    };
    // What a workstation does to the movement in its own year.
    auto agit = [](TEcole &ecole, int id, bool remboursement, Action action, double montant) {
        return RefusDe([&] {
            TRepasPaiement *m = ecole.GetRepasPaiements()->FindById(id);
            const TSaisieArgentRepas saisie{Eur(montant), Day(2024, 12, 2), kPaiementRepasLiquide,
                                            QStringLiteral("m")};
            if (action == Action::Supprime)
                return remboursement ? (SupprimeRemboursementRepas(ecole, m), QString())
                                     : SupprimePaiementRepas(ecole, m);
            return remboursement ? (ModifieRemboursementRepas(ecole, *m, saisie), QString())
                                 : ModifiePaiementRepas(ecole, *m, saisie);
        });
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const int id = c.remboursement ? RemboursementRepas(12.5) : PaiementRepas(30);
        std::unique_ptr<TEcole> ecole = LoadYear();
        const Currency affiche = ecole->GetRepasPaiements()->FindById(id)->MONTANT;
        TAutrePoste autre;
        autre.Execute([&] {
            std::unique_ptr<TEcole> sienne = LoadYear();
            EXPECT_EQ(agit(*sienne, id, c.remboursement, c.autre, 20), QString());
        });
        const QVariant avant = MontantRepas(id);
        EXPECT_EQ(agit(*ecole, id, c.remboursement, c.celuiCi, 15), c.refus);
        EXPECT_EQ(MontantRepas(id), avant);
        // The window's list is as it showed it.
        const TRepasPaiement *liste = ecole->GetRepasPaiements()->FindById(id);
        ASSERT_NE(liste, nullptr);
        EXPECT_EQ(liste->MONTANT, affiche);
        EXPECT_EQ(liste->State, osNoChange);
    }
}

// The other workstation moved part of the payment to another pupil after
// this window showed it: deleting the payment here would leave that
// transfer without its source. Refused; the payment and the transfer stay.
TEST_F(ArgentRepasConcurrence, APaymentIsNotDeletedWithoutATransferTakenFromItMeanwhile)
{
    const int source = PaiementRepas(50);
    std::unique_ptr<TEcole> ecole = LoadYear();
    TRepasPaiement *affiche = ecole->GetRepasPaiements()->FindById(source);
    ASSERT_NE(affiche, nullptr);
    TAutrePoste autre;
    autre.Execute([&] {
        std::unique_ptr<TEcole> sienne = LoadYear();
        EXPECT_EQ(RepasVers(*sienne, source, 20, kModuleTransfertRepas), QString());
    });
    EXPECT_EQ(RefusDe([&] { return SupprimePaiementRepas(*ecole, affiche); }), kArgentRepasTransfertsChanges);
    EXPECT_EQ(ecole->GetRepasPaiements()->FindById(source), affiche);
    EXPECT_DOUBLE_EQ(MontantRepas(source).toDouble(), 50);
    EXPECT_EQ(Nombre(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("PARENT_PAIEMENT_ID = %1").arg(source)),
              2);

    // Once the account is read again, the payment goes with its transfer.
    ecole = LoadYear();
    EXPECT_EQ(SupprimePaiementRepas(*ecole, ecole->GetRepasPaiements()->FindById(source)), QString());
    EXPECT_EQ(Nombre(QStringLiteral("REPAS_PAIEMENT"),
                     QStringLiteral("REPAS_PAIEMENT_ID = %1 OR PARENT_PAIEMENT_ID = %1").arg(source)),
              0);
}

// A refund typed while the other workstation is in the middle of a money
// write: refused after the wait, nothing written; the same once it is done
// goes through.
TEST_F(ArgentRepasConcurrence, ARefundWaitsForAnotherWorkstationsMoneyWrite)
{
    std::unique_ptr<TEcole> ecole = LoadYear();
    const TSaisieArgentRepas saisie{Eur(12.5), Day(2024, 11, 4), kPaiementRepasLiquide,
                                    QStringLiteral("trop")};
    TTransactionArgent::SetDelaiAttente(300);
    TAutrePoste autre;
    autre.TientVerrouArgent();
    EXPECT_EQ(MessageLeve([&] { AjouteRemboursementRepas(*ecole, eleveId, saisie); }), MessageVerrouArgent());
    EXPECT_EQ(Nombre(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("ELEVE_ID = %1").arg(eleveId)), 0);
    EXPECT_EQ(ecole->GetRepasPaiements()->Count(), 0);
    autre.Libere();
    EXPECT_NE(AjouteRemboursementRepas(*ecole, eleveId, saisie), nullptr);
    EXPECT_DOUBLE_EQ(Somme(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("ELEVE_ID = %1").arg(eleveId)),
                     -12.5);
}

} // namespace
