// The childcare account's transfers against the real meal and fee modules,
// installed as the program installs them: the rows of each end linked both
// ways, a deletion from either side taking the other end with it and no
// other row, and a meal payment whose number is also a childcare payment's.

#include "meals/tests/RepasAnneeFixture.h"

#include "childcare/Class_GarderiePaiement.h"
#include "childcare/CompteGarderie.h"
#include "childcare/PaiementsGarderieExtraits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "fees/AttributionVirements.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/OperationsCompte.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/TransfertsPaiement.h"
#include "meals/ArgentRepas.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/PaiementsRepasExtraits.h"
#include "model/student/Class_Garderies.h"

namespace {

struct SchemaFraisGarderieRepas
{
    SchemaFraisGarderieRepas() { RegisterFeesSchema(); }
};

enum class Compte { Garderie, Repas, Frais };

const char *NomCompte(Compte c)
{
    return c == Compte::Garderie ? "garderie" : c == Compte::Repas ? "repas" : "frais";
}

class TransfertsGarderieRepas : private SchemaFraisGarderieRepas, public RepasAnneeDb
{
protected:
    TransfertsGarderieRepas() : RepasAnneeDb(false)
    {
        savedUser = CurrentUser;
        CurrentUser = UtilisateurTousDroits();
        GlobalParams.FLG_LIMITA = false;
        GlobalParams.PRJ_GARDERI = true;
        InstallePaiementsRepasExtraits();
        InstallChildcarePaiementsExtraits();
        y = LoadYear();
        a = PupilOfClass(*y, 'P');
        b = PupilOfClass(*y, 'M');
        auto *f = new TFrais;
        f->LIBELLE = QStringLiteral("Voyage");
        f->MONTANT = Currency::FromInt(100);
        f->ANNEE_SCOLAIRE = kYear;
        y->GetAllFrais()->Add(f);
        EXPECT_TRUE(y->GetAllFrais()->Save());
        frais = f;
    }
    ~TransfertsGarderieRepas() override
    {
        CurrentUser = savedUser;
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
        InstallePaiementsModule(TModulePaiement::Garderie, nullptr);
    }

    static int Nombre(const QString &sql) { return FirstValue(sql).toInt(); }
    static QString Table(Compte c)
    {
        return c == Compte::Garderie ? QStringLiteral("GARDERIE_PAIEMENT")
               : c == Compte::Repas  ? QStringLiteral("REPAS_PAIEMENT")
                                     : QStringLiteral("FRAIS_PAIEMENT");
    }
    static QString Module(Compte c)
    {
        return c == Compte::Garderie ? kModuleTransfertGarderie
               : c == Compte::Repas  ? kModuleTransfertRepas
                                     : kModuleTransfertFrais;
    }
    static bool Existe(Compte c, int id)
    {
        return Nombre(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1_ID = %2").arg(Table(c)).arg(id)) == 1;
    }
    static int Lignes()
    {
        int n = 0;
        for (Compte c : {Compte::Garderie, Compte::Repas, Compte::Frais})
            n += Nombre(QStringLiteral("SELECT COUNT(*) FROM ") + Table(c));
        return n;
    }

    // Rows whose TRANSFERT_LIER_ID names a row that is gone from the table
    // its code names. A fee row of code 1 came from meals or childcare.
    static int Orphelins()
    {
        auto absent = [](const QString &table, const QString &alias) {
            return QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 o WHERE o.%1_ID = %2.TRANSFERT_LIER_ID)")
                .arg(table, alias);
        };
        const QString g = QStringLiteral("GARDERIE_PAIEMENT"), r = QStringLiteral("REPAS_PAIEMENT"),
                      f = QStringLiteral("FRAIS_PAIEMENT");
        const QString sql =
            QStringLiteral(
                "SELECT (SELECT COUNT(*) FROM GARDERIE_PAIEMENT x WHERE x.TRANSFERT_LIER_ID <> 0 AND ("
                "(x.MODULE_TYPE_TRANSFERT = 0 AND %1) OR (x.MODULE_TYPE_TRANSFERT = 1 AND %2) OR "
                "(x.MODULE_TYPE_TRANSFERT IN (2, 3) AND %3))) + "
                "(SELECT COUNT(*) FROM REPAS_PAIEMENT x WHERE x.TRANSFERT_LIER_ID <> 0 AND ("
                "(x.MODULE_TYPE_TRANSFERT = 0 AND %3) OR (x.MODULE_TYPE_TRANSFERT IN (1, 2) AND %2) OR "
                "(x.MODULE_TYPE_TRANSFERT = 3 AND %1))) + "
                "(SELECT COUNT(*) FROM FRAIS_PAIEMENT x WHERE x.TRANSFERT_LIER_ID <> 0 AND ("
                "(x.MODULE_TYPE_TRANSFERT = 0 AND %2) OR (x.MODULE_TYPE_TRANSFERT = 1 AND %1 AND %3) OR "
                "(x.MODULE_TYPE_TRANSFERT = 2 AND %3) OR (x.MODULE_TYPE_TRANSFERT = 3 AND %1)))")
                .arg(absent(g, QStringLiteral("x")), absent(f, QStringLiteral("x")),
                     absent(r, QStringLiteral("x")));
        return Nombre(sql);
    }

    int PaiementGarderie(TEleve *e, int euros)
    {
        return AjoutePaiementGarderie(*y, e->ELEVE_ID,
                                      {Currency::FromInt(euros), Day(2024, 10, 1), kPaiementGarderieLiquide,
                                       QStringLiteral("versement")});
    }
    int PaiementRepas(TEleve *e, int euros)
    {
        return AjoutePaiementRepas(*y, e->ELEVE_ID,
                                   {Currency::FromInt(euros), Day(2024, 10, 1), kPaiementRepasLiquide,
                                    QStringLiteral("versement")})
            ->Id;
    }
    int PaiementFrais(TEleve *e, int euros)
    {
        auto *p = new TPaiementEleve;
        p->ELEVE_ID = e->ELEVE_ID;
        p->FRAIS_ID = frais->Id;
        p->MONTANT = Currency::FromInt(euros);
        p->DATE_PAIEMENT = Day(2024, 10, 2);
        y->GetPaiementsEleves()->AddWithoutGuard(p);
        EXPECT_TRUE(y->GetPaiementsEleves()->Save());
        return p->Id;
    }
    int Paiement(Compte c, TEleve *e, int euros)
    {
        return c == Compte::Garderie ? PaiementGarderie(e, euros)
               : c == Compte::Repas  ? PaiementRepas(e, euros)
                                     : PaiementFrais(e, euros);
    }

    struct Bouts
    {
        QString refus;
        int debit = 0, credit = 0;
    };
    // `euros` of a's payment in `de` to b's account in `vers`, by the
    // source account's own code.
    Bouts Transfert(Compte de, int sourceId, Compte vers, int euros)
    {
        const TCibleTransfert cible{Module(vers), b, vers == Compte::Frais ? frais : nullptr,
                                    Currency::FromInt(euros), QStringLiteral("r")};
        switch (de) {
        case Compte::Garderie: {
            const TResultatTransfertGarderie t = TransferePaiementGarderie(*y, sourceId, *a, cible);
            return {t.Refus, t.DebitId, t.CreditId};
        }
        case Compte::Repas: {
            const TResultatTransfertRepas t =
                TransferePaiementRepas(*y, *y->GetRepasPaiements()->FindById(sourceId), *a, cible);
            return {t.Refus, t.Debit ? t.Debit->Id : 0, t.CreditId};
        }
        case Compte::Frais: {
            const TResultatTransfert t =
                TransferePaiement(*y, *y->GetPaiementsEleves()->FindById(sourceId), *a, cible);
            return {t.Refus, t.Sortant ? t.Sortant->Id : 0, t.EntrantId};
        }
        }
        return {};
    }
    // Deleted by that account's own code; true when done.
    bool Supprime(Compte c, int id)
    {
        switch (c) {
        case Compte::Garderie:
            return SupprimePaiementGarderie(*y, id).isEmpty();
        case Compte::Repas:
            return SupprimePaiementRepas(*y, y->GetRepasPaiements()->FindById(id)).isEmpty();
        case Compte::Frais:
            return SupprimePaiementCompte(*y, y->GetPaiementsEleves()->FindById(id), false) ==
                   TResultatSuppression::Supprimee;
        }
        return false;
    }
    // The transfer dialog's maximum for the source.
    Currency Maximum(Compte c, int id)
    {
        const TSourceTransfert type = c == Compte::Garderie ? TSourceTransfert::Garderie
                                      : c == Compte::Repas  ? TSourceTransfert::Repas
                                                            : TSourceTransfert::Frais;
        TPaiementEleve *f = c == Compte::Frais ? y->GetPaiementsEleves()->FindById(id) : nullptr;
        return MaximumTransfert(*y, {type, f, c == Compte::Frais ? 0 : id, a->ELEVE_ID, true});
    }

    // Payments of b, 1 euro each, in the tables named until their next
    // identifiers are one number plus each table's offset: numbers that
    // meet across the tables on purpose. They stay, as witnesses.
    void Aligne(const QList<QPair<Compte, int>> &decalages)
    {
        QHash<int, int> prochain; // table -> next identifier
        auto avance = [&](Compte c) {
            const int id = Paiement(c, b, 1);
            temoins.append({c, id});
            prochain[int(c)] = id + 1;
        };
        for (const auto &[c, d] : decalages)
            avance(c);
        for (int tour = 0; tour < 500; ++tour) {
            int base = 0;
            for (const auto &[c, d] : decalages)
                base = std::max(base, prochain[int(c)] - d);
            bool aligne = true;
            for (const auto &[c, d] : decalages)
                if (prochain[int(c)] - d < base) {
                    avance(c);
                    aligne = false;
                }
            if (aligne)
                return;
        }
        ADD_FAILURE() << "identifiers not aligned";
    }
    // Writes one column of a stored row, as a former version left it.
    static void Ecrit(Compte c, int id, const char *colonne, int valeur)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE %1 SET %2 = :iValeur WHERE %1_ID = :iId")
                        .arg(Table(c), QString::fromLatin1(colonne)));
        q.ParamByName(QStringLiteral("iValeur")).SetAsInteger(valeur);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ExecSQL();
    }
    // The year's lists read again from the database.
    void Relit()
    {
        y->Cache(TCacheEcole::PaiementsEleves).Release();
        y->Cache(TCacheEcole::RepasPaiements).Release();
        y->GetGarderies()->ReleasePaiements();
    }
    void TemoinsIntacts()
    {
        for (const auto &[compte, id] : temoins)
            EXPECT_TRUE(Existe(compte, id)) << NomCompte(compte) << ' ' << id;
    }

    TUser savedUser;
    QList<QPair<Compte, int>> temoins;
    std::unique_ptr<TEcole> y;
    TEleve *a = nullptr;
    TEleve *b = nullptr;
    TFrais *frais = nullptr;
};

// Out of a childcare payment into the meal and the fee account: the other
// module's row is its own transfer kind, names the outgoing row and is
// named back; the payment's deletion takes both ends and no other row.
TEST_F(TransfertsGarderieRepas, ChildcarePaymentToMealAndFeeAccounts)
{
    struct Cas
    {
        Compte vers;
        int codeIci, typeLa, codeLa;
    };
    const QList<Cas> cas{
        {Compte::Repas, kGarderieTransfertRepas, kPaiementRepasTransfert, kArgentRepasVersGarderie},
        {Compte::Frais, kGarderieTransfertFrais, kPaiementFraisTransfert, kTransfertVersFrais}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(NomCompte(c.vers));
        const int source = PaiementGarderie(a, 50);
        const Bouts t = Transfert(Compte::Garderie, source, c.vers, 10);
        ASSERT_TRUE(t.refus.isEmpty()) << t.refus.toStdString();
        EXPECT_EQ(Nombre(QStringLiteral(
                             "SELECT COUNT(*) FROM GARDERIE_PAIEMENT WHERE GARDERIE_PAIEMENT_ID = %1 AND "
                             "ELEVE_ID = %2 AND MONTANT = -10 AND TYPE_PAIEMENT = 5 AND "
                             "PARENT_PAIEMENT_ID = %3 AND TRANSFERT_LIER_ID = %4 AND "
                             "MODULE_TYPE_TRANSFERT = %5")
                             .arg(t.debit)
                             .arg(a->ELEVE_ID)
                             .arg(source)
                             .arg(t.credit)
                             .arg(c.codeIci)),
                  1);
        // No parent there: a childcare number would name a payment of
        // that table.
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1_ID = %2 AND ELEVE_ID = %3 AND "
                                        "MONTANT = 10 AND TYPE_PAIEMENT = %4 AND PARENT_PAIEMENT_ID = 0 AND "
                                        "TRANSFERT_LIER_ID = %5 AND MODULE_TYPE_TRANSFERT = %6")
                             .arg(Table(c.vers))
                             .arg(t.credit)
                             .arg(b->ELEVE_ID)
                             .arg(c.typeLa)
                             .arg(t.debit)
                             .arg(c.codeLa)),
                  1);
        EXPECT_EQ(y->GetGarderies()->GetPaiements()->RemainingToTransfer(source), Currency::FromInt(40));
        EXPECT_EQ(Maximum(Compte::Garderie, source), Currency::FromInt(40));
        EXPECT_EQ(Transfert(Compte::Garderie, source, c.vers, 41).refus, kTransfertMontantTropGrand);

        const int lignes = Lignes();
        ASSERT_TRUE(Supprime(Compte::Garderie, source));
        EXPECT_FALSE(Existe(Compte::Garderie, source));
        EXPECT_FALSE(Existe(Compte::Garderie, t.debit));
        EXPECT_FALSE(Existe(c.vers, t.credit));
        EXPECT_EQ(Lignes(), lignes - 3);
        EXPECT_EQ(Orphelins(), 0);
        EXPECT_EQ(c.vers == Compte::Repas ? static_cast<void *>(y->GetRepasPaiements()->FindById(t.credit))
                                          : static_cast<void *>(y->GetPaiementsEleves()->FindById(t.credit)),
                  nullptr);
    }
}

// A transfer between childcare and the meal or fee account, deleted from
// either side: the payment deleted takes the transfer, the incoming row
// deleted takes its outgoing row and gives the source its amount back.
// Payments of other tables bearing the same numbers stay.
TEST_F(TransfertsGarderieRepas, DeletedFromEitherSideLeavesNoOrphan)
{
    struct Cas
    {
        Compte de, vers;
        bool supprimeSource; // else the incoming row, on its own side
    };
    const QList<Cas> cas{
        {Compte::Garderie, Compte::Repas, true}, {Compte::Garderie, Compte::Repas, false},
        {Compte::Repas, Compte::Garderie, true}, {Compte::Repas, Compte::Garderie, false},
        {Compte::Garderie, Compte::Frais, true}, {Compte::Garderie, Compte::Frais, false},
        {Compte::Frais, Compte::Garderie, true}, {Compte::Frais, Compte::Garderie, false},
        {Compte::Repas, Compte::Frais, true},    {Compte::Repas, Compte::Frais, false},
        {Compte::Frais, Compte::Repas, true},    {Compte::Frais, Compte::Repas, false},
    };
    // Payments of each table that no transfer touches: their numbers meet
    // the transfers' in the other tables.
    for (Compte c : {Compte::Garderie, Compte::Repas, Compte::Frais})
        for (int i = 0; i < 4; ++i)
            temoins.append({c, Paiement(c, b, 3)});
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(NomCompte(c.de)) + " -> " + NomCompte(c.vers) +
                     (c.supprimeSource ? ", source" : ", incoming row"));
        const int source = Paiement(c.de, a, 50);
        const Bouts t = Transfert(c.de, source, c.vers, 10);
        ASSERT_TRUE(t.refus.isEmpty()) << t.refus.toStdString();
        EXPECT_EQ(Maximum(c.de, source), Currency::FromInt(40));
        const int lignes = Lignes();

        ASSERT_TRUE(Supprime(c.supprimeSource ? c.de : c.vers, c.supprimeSource ? source : t.credit));
        EXPECT_FALSE(Existe(c.de, t.debit));
        EXPECT_FALSE(Existe(c.vers, t.credit));
        EXPECT_EQ(Existe(c.de, source), !c.supprimeSource);
        EXPECT_EQ(Lignes(), lignes - (c.supprimeSource ? 3 : 2));
        EXPECT_EQ(Orphelins(), 0);
        if (!c.supprimeSource)
            EXPECT_EQ(Maximum(c.de, source), Currency::FromInt(50));
        TemoinsIntacts();
    }
}

// The meal account once wrote its payment's number as the parent of the
// row it credits here; such rows are stored. A childcare payment of that
// same number keeps its whole amount to transfer, and its deletion leaves
// that meal transfer alone.
TEST_F(TransfertsGarderieRepas, MealParentNumberIsNotAChildcarePayment)
{
    int garderie = PaiementGarderie(a, 50);
    int repas = PaiementRepas(a, 30);
    for (int i = 0; i < 50 && garderie != repas; ++i) {
        if (garderie < repas)
            garderie = PaiementGarderie(a, 50);
        else
            repas = PaiementRepas(a, 30);
    }
    ASSERT_EQ(garderie, repas);
    const Bouts recu = Transfert(Compte::Repas, repas, Compte::Garderie, 10);
    ASSERT_TRUE(recu.refus.isEmpty()) << recu.refus.toStdString();
    EXPECT_EQ(y->GetGarderies()->GetPaiements()->FindById(recu.credit)->PARENT_PAIEMENT_ID, 0);
    Ecrit(Compte::Garderie, recu.credit, "PARENT_PAIEMENT_ID", repas);
    Relit();
    ASSERT_EQ(y->GetGarderies()->GetPaiements()->FindById(recu.credit)->PARENT_PAIEMENT_ID, garderie);

    EXPECT_EQ(Maximum(Compte::Garderie, garderie), Currency::FromInt(50));
    // The whole of it goes out, the re-read under the lock agreeing.
    const Bouts sortie = Transfert(Compte::Garderie, garderie, Compte::Frais, 50);
    ASSERT_TRUE(sortie.refus.isEmpty()) << sortie.refus.toStdString();
    EXPECT_EQ(Maximum(Compte::Garderie, garderie), Currency());

    const int lignes = Lignes();
    ASSERT_TRUE(Supprime(Compte::Garderie, garderie));
    EXPECT_EQ(Lignes(), lignes - 3);
    EXPECT_TRUE(Existe(Compte::Garderie, recu.credit));
    EXPECT_TRUE(Existe(Compte::Repas, recu.debit));
    EXPECT_EQ(Orphelins(), 0);
    EXPECT_EQ(Maximum(Compte::Repas, repas), Currency::FromInt(20));
}

// A meal payment sent to the fee account whose number is also an unrelated
// fee payment's: that fee payment keeps its whole remainder, may go out
// whole, and its deletion or the bank reassignment of its line takes its
// own transfer only. Rows written now hold no parent; rows the former
// meal account wrote with its number as parent are read the same way.
TEST_F(TransfertsGarderieRepas, MealNumberOnAFeeRowLeavesTheSameNumberedFeePaymentWhole)
{
    struct Cas
    {
        const char *nom;
        bool parentAncien;   // the credited row holds the meal number
        bool parLigneBanque; // the bank reassignment, else the account's deletion
    };
    const QList<Cas> cas{{"written now, deleted", false, false},
                         {"former writing, deleted", true, false},
                         {"former writing, line reassigned", true, true}};
    int extrait = 987650;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        Aligne({{Compte::Frais, 0}, {Compte::Repas, 0}});
        const int frais = PaiementFrais(a, 50);
        const int repas = PaiementRepas(a, 30);
        ASSERT_EQ(frais, repas);
        const Bouts recu = Transfert(Compte::Repas, repas, Compte::Frais, 10);
        ASSERT_TRUE(recu.refus.isEmpty()) << recu.refus.toStdString();
        EXPECT_EQ(y->GetPaiementsEleves()->FindById(recu.credit)->PARENT_PAIEMENT_ID, 0);
        if (c.parentAncien) {
            Ecrit(Compte::Frais, recu.credit, "PARENT_PAIEMENT_ID", repas);
            Relit();
            ASSERT_EQ(y->GetPaiementsEleves()->FindById(recu.credit)->PARENT_PAIEMENT_ID, frais);
        }
        EXPECT_EQ(y->GetPaiementsEleves()->RemainingOfPayment(frais), Currency::FromInt(50));
        EXPECT_EQ(Maximum(Compte::Frais, frais), Currency::FromInt(50));

        // The whole of it goes out, the re-read under the lock agreeing.
        const Bouts sortie = Transfert(Compte::Frais, frais, Compte::Garderie, 50);
        ASSERT_TRUE(sortie.refus.isEmpty()) << sortie.refus.toStdString();
        EXPECT_EQ(Maximum(Compte::Frais, frais), Currency());

        const int lignes = Lignes();
        if (c.parLigneBanque) {
            Ecrit(Compte::Frais, frais, "EXTRAIT_ID", ++extrait);
            EXPECT_EQ(DeleteLinkedTransfers(int(TModulePaiement::Frais), extrait, true), 2);
            EXPECT_TRUE(Existe(Compte::Frais, frais));
            EXPECT_EQ(Lignes(), lignes - 2);
            Relit();
        } else {
            ASSERT_TRUE(Supprime(Compte::Frais, frais));
            EXPECT_FALSE(Existe(Compte::Frais, frais));
            EXPECT_EQ(Lignes(), lignes - 3);
        }
        EXPECT_FALSE(Existe(Compte::Frais, sortie.debit));
        EXPECT_FALSE(Existe(Compte::Garderie, sortie.credit));
        EXPECT_TRUE(Existe(Compte::Frais, recu.credit));
        EXPECT_TRUE(Existe(Compte::Repas, recu.debit));
        EXPECT_EQ(Maximum(Compte::Repas, repas), Currency::FromInt(20));
        EXPECT_EQ(Orphelins(), 0);
        TemoinsIntacts();
    }
}

// The other end of a transfer is the row its link names, in the table its
// code names, naming it back: a row of another table bearing the right
// numbers is not it. Each case lays out, before the transfer, a decoy
// transfer whose rows carry the numbers a first-match look-up would take.
TEST_F(TransfertsGarderieRepas, DeletionTakesThePairWhenNumbersMeetAcrossTables)
{
    struct Cas
    {
        const char *nom;
        QList<QPair<Compte, int>> decalages; // next identifiers, one base plus these
        Compte leurreDe, leurreVers;         // the decoy transfer, b's
        Compte de, vers;                     // the transfer, a's to b
        bool supprimeSource;                 // else its incoming row, on its own side
    };
    // Decoy first, then source and transfer; in each table identifiers
    // follow: decoy source, decoy rows, source, transfer rows.
    const QList<Cas> cas{
        // A meal row linked to the childcare row numbered as the fee row
        // credited from meals: a first match in meals is that decoy.
        {"fee row from meals, meal decoy naming its number",
         {{Compte::Repas, 0}, {Compte::Garderie, 0}, {Compte::Frais, 0}},
         Compte::Repas,
         Compte::Garderie,
         Compte::Repas,
         Compte::Frais,
         false},
        // A meal debit numbered as the childcare debit, linked to a
        // childcare row numbered as the fee credit: it names the fee row
        // and is named by it, from the wrong module.
        {"fee row from childcare, meal decoy naming it both ways",
         {{Compte::Garderie, 0}, {Compte::Frais, 0}, {Compte::Repas, 1}},
         Compte::Repas,
         Compte::Garderie,
         Compte::Garderie,
         Compte::Frais,
         false},
        // A meal row linked to the fee row numbered as the childcare debit.
        {"childcare payment sent to meals, meal decoy naming its debit's number",
         {{Compte::Garderie, 0}, {Compte::Frais, 1}, {Compte::Repas, 0}},
         Compte::Repas,
         Compte::Frais,
         Compte::Garderie,
         Compte::Repas,
         true},
        // The same, from the meal row credited on the childcare side.
        {"childcare row from meals, meal decoy naming its number",
         {{Compte::Repas, 0}, {Compte::Frais, 0}, {Compte::Garderie, 0}},
         Compte::Repas,
         Compte::Frais,
         Compte::Repas,
         Compte::Garderie,
         false},
        // A childcare row linked to the meal row numbered as the fee row
        // credited from childcare.
        {"fee row from childcare, childcare decoy naming its number",
         {{Compte::Garderie, 0}, {Compte::Repas, 0}, {Compte::Frais, 0}},
         Compte::Garderie,
         Compte::Repas,
         Compte::Garderie,
         Compte::Frais,
         false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        Aligne(c.decalages);
        std::swap(a, b);
        const int leurreSource = Paiement(c.leurreDe, a, 20);
        const Bouts leurre = Transfert(c.leurreDe, leurreSource, c.leurreVers, 5);
        std::swap(a, b);
        ASSERT_TRUE(leurre.refus.isEmpty()) << leurre.refus.toStdString();
        const int source = Paiement(c.de, a, 50);
        const Bouts t = Transfert(c.de, source, c.vers, 10);
        ASSERT_TRUE(t.refus.isEmpty()) << t.refus.toStdString();

        // The decoy bears the numbers the case is about.
        const int cherche = c.supprimeSource ? t.debit : t.credit;
        ASSERT_EQ(Nombre(QStringLiteral("SELECT TRANSFERT_LIER_ID FROM %1 WHERE %1_ID = %2")
                             .arg(Table(c.leurreDe))
                             .arg(leurre.debit)),
                  cherche);
        if (c.de == Compte::Garderie && c.vers == Compte::Frais && c.leurreDe == Compte::Repas)
            ASSERT_EQ(leurre.debit, t.debit);

        const int lignes = Lignes();
        ASSERT_TRUE(Supprime(c.supprimeSource ? c.de : c.vers, c.supprimeSource ? source : t.credit));
        EXPECT_FALSE(Existe(c.de, t.debit));
        EXPECT_FALSE(Existe(c.vers, t.credit));
        EXPECT_EQ(Existe(c.de, source), !c.supprimeSource);
        EXPECT_EQ(Lignes(), lignes - (c.supprimeSource ? 3 : 2));
        for (const auto &[compte, id] :
             {QPair<Compte, int>{c.leurreDe, leurreSource}, QPair<Compte, int>{c.leurreDe, leurre.debit},
              QPair<Compte, int>{c.leurreVers, leurre.credit}})
            EXPECT_TRUE(Existe(compte, id)) << NomCompte(compte) << ' ' << id;
        EXPECT_EQ(Orphelins(), 0);
        TemoinsIntacts();
    }
}

} // namespace
