// The account's operations on a pupil's fees: the rows and flags each one
// writes, what the payment dialog is given, the deletion rules of a payment
// with the other side of its transfers, and a fault in the middle of each
// money operation leaving the database, the collections and the tree as
// they were.

#include "fees/OperationsCompte.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "fees/ArbreCompte.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/tests/ArbreCompteFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <set>

namespace {

using Fx = ArbreCompteFixture;

// Runs setup SQL straight on the connection, past the collections. ASSERT_TRUE leaves only this
// helper when it fails: the failure is recorded with the driver's text, but the calling test goes
// on.
void OpExec(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

// Every statement of that kind on the table fails, until OpRepare.
void OpPanne(const char *quand, const char *table)
{
    const QString q = QString::fromLatin1(quand);
    const QString t = QString::fromLatin1(table);
    // PostgreSQL wants a trigger function created first, while the other branch writes the RAISE
    // inside the trigger. Both fire per row, so a statement that touches no row still passes.
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL) {
        OpExec(QStringLiteral("CREATE OR REPLACE FUNCTION op_panne() RETURNS trigger AS $$ BEGIN "
                              "RAISE EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
        // The trigger has the same name whatever the table, so OpRepare has to run before the next
        // OpPanne.
        OpExec(
            QStringLiteral("CREATE TRIGGER op_panne BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION op_panne()")
                .arg(q, t));
    } else {
        OpExec(
            QStringLiteral("CREATE TRIGGER op_panne BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'panne'); END")
                .arg(q, t));
    }
}

// Takes the same table as OpPanne, since PostgreSQL drops a trigger by name and table. The
// function op_panne stays there, and the next OpPanne replaces it.
void OpRepare(const char *table)
{
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL)
        OpExec(QStringLiteral("DROP TRIGGER op_panne ON %1").arg(QString::fromLatin1(table)));
    else
        OpExec(QStringLiteral("DROP TRIGGER op_panne"));
}

// A module of another account: which of its rows are there, and which the
// fee account deleted.
class OpModuleFictif : public IPaiementsModule
{
public:
    // Set by the test; SupprimePaiement takes ids out of it.
    std::set<int> lignes;
    // Ids in the order they were deleted, so a test can check the sequence as well as the content.
    std::vector<int> supprimes;
    QHash<int, int> lienVers; // row -> the fee row its TRANSFERT_LIER_ID points to

    bool Actif() const override { return true; }
    // From here on, the calls that the deletion rules do not need answer with an empty, zero or
    // null result; the sets above are used by SupprimePaiement and PaiementLie.
    TPaiementLie TrouveParExtrait(TEcole &, int) override { return {}; }
    bool ReserveExtrait(TEcole &, int, const TExtrait &, unsigned) override { return false; }
    int AjouteTransfertEntrant(TEcole &, int, bool, Currency, int, int, const QString &) override
    {
        return 0;
    }
    void SupprimePaiement(TEcole &, int id) override
    {
        // erase returns 0 for an id that is not there, so a wrong or repeated deletion leaves no
        // trace in supprimes, and the lists compared in the test hold real deletions.
        if (lignes.erase(id))
            supprimes.push_back(id);
    }
    TPaiementLie PaiementLie(TEcole &, int lierId, TModulePaiement, int paiementId) override
    {
        // The row has to exist and also point back to the payment asked about. With 9100 present
        // in both modules, the one whose lienVers holds -1 gives an empty result, and the other
        // one gives the row.
        if (lignes.count(lierId) && lienVers.value(lierId) == paiementId)
            return {.Id = lierId};
        return {};
    }
    Currency Reste(TEcole &, int) override { return {}; }
    TDistributor *Paiements(TEcole &) override { return nullptr; }
    void Oublie(TEcole &) override {}
};

// Fixture of a school year with three fees. A test first writes its rows with Eleve, which saves
// through collections of its own, and then calls Load to get a TEcole that contains them. Rows
// written after a Load are not in that TEcole, which is why some tests load a second one.
class OperationsCompte : public YearDb
{
protected:
    OperationsCompte() : YearDb({30, 0, kYear}, &RegisterFeesSchema)
    {
        Fx::DonneTousLesDroits();
        // Pupils who have left are skipped, so eleves.at(n) is a pupil still at the school.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id))
                eleves << id;
        // The amounts are the base of the figures expected below: trip 100, deposit 20, refund fee
        // 15.
        TAllFrais frais(kYear);
        TFrais *v = Fx::Frais(frais, "Voyage", kFraisSimple, 100, kYear);
        TFrais *c = Fx::Frais(frais, "Caution casier", kFraisSimple, 20, kYear);
        // This makes the fee a deposit; without it the deposit refund would not be offered for it.
        c->TYPE_COMPTABILISATION = kComptabilisationCaution;
        TFrais *r = Fx::Frais(frais, "Remboursement caution", kFraisSimple, 15, kYear);
        r->FLG_REMBOURSEMENT = true;
        EXPECT_TRUE(frais.Save());
        // The Ids are copied after Save and kept as numbers, because v, c and r belong to a
        // collection that ends with this constructor.
        voyage = v->Id;
        caution = c->Id;
        rembours = r->Id;
    }
    ~OperationsCompte() override
    {
        // The modules are installed outside the fixture, so they are taken out here; otherwise the
        // next test would still meet the fictitious ones of this test.
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
        InstallePaiementsModule(TModulePaiement::Garderie, nullptr);
    }

    // The pupil charged with the trip (and the deposit) and what he paid.
    int Eleve(int n, double paye, double paieCaution = 0, bool attribue = true)
    {
        // n is a position in eleves, not a pupil Id. A test that wants separate accounts passes a
        // different n each time.
        const int e = eleves.at(n);
        TFraisEleves2 rows(kYear);
        if (attribue)
            Fx::Attribue(rows, e, voyage);
        // The deposit is charged in any case; attribue = false leaves out the trip alone, for the
        // test of a refund without attribution.
        Fx::Attribue(rows, e, caution);
        EXPECT_TRUE(rows.Save());
        TPaiementsEleves p(kYear);
        // An amount of 0 writes no payment at all, so a pupil can start with an empty list of
        // movements.
        if (paye != 0)
            Fx::Paie(p, e, voyage, paye);
        if (paieCaution != 0)
            Fx::Paie(p, e, caution, paieCaution);
        EXPECT_TRUE(p.Save());
        return e;
    }

    // The pupil's movements as the database holds them, in Id order.
    static QStringList Lignes(int eleve)
    {
        QStringList out;
        QSqlQuery q(DataModule1->DBItm->Connection());
        // Read from the table and not from the collections, so the result shows what an operation
        // really saved. The order by Id puts the rows of an operation after those that were there
        // before it.
        q.exec(QStringLiteral("SELECT TYPE_PAIEMENT, MONTANT, FLG_REMBOURSEMENT, FRAIS_ID, REMARQUE FROM "
                              "FRAIS_PAIEMENT WHERE ELEVE_ID = %1 ORDER BY FRAIS_PAIEMENT_ID")
                   .arg(eleve));
        // One text per row: kind, amount, refund flag, fee, remark. With an empty remark the text
        // ends in a space, as in "0 25 0 7 " for a payment of 25 on a fee whose Id is 7.
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.value(0).toInt())
                       .arg(Currency::FromVariant(q.value(1)).ToDouble())
                       .arg(q.value(2).toInt())
                       .arg(q.value(3).toInt())
                       .arg(q.value(4).toString());
        return out;
    }
    static QString Drapeaux(int eleve, int frais)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.exec(
            QStringLiteral("SELECT FLG_REMBOURSER, FLG_A_REMBOURSER FROM FRAIS_ELEVE WHERE ELEVE_ID = %1 AND "
                           "FRAIS_ID = %2")
                .arg(eleve)
                .arg(frais));
        // Two digits, FLG_REMBOURSER then FLG_A_REMBOURSER: "10" is refunded, "01" is marked to
        // refund. "-" means the pupil has no attribution for this fee, which is different from
        // "00".
        return q.next() ? QStringLiteral("%1%2").arg(q.value(0).toInt()).arg(q.value(1).toInt())
                        : QStringLiteral("-");
    }
    // Every fee row of the three tables, for a before and after.
    static QStringList Base()
    {
        QStringList out;
        // Covers the rows of all pupils, so a change on another pupil's account shows too. Each
        // query is ordered by Id, otherwise two equal states could give lists in a different
        // order.
        for (const char *sql : {"SELECT FRAIS_ID, LIBELLE, MONTANT FROM FRAIS ORDER BY FRAIS_ID",
                                "SELECT FRAIS_ELEVE_ID, ELEVE_ID, FRAIS_ID, FLG_REMBOURSER, FLG_A_REMBOURSER "
                                "FROM FRAIS_ELEVE ORDER BY 1",
                                "SELECT FRAIS_PAIEMENT_ID, ELEVE_ID, FRAIS_ID, MONTANT, TYPE_PAIEMENT, "
                                "REMARQUE FROM FRAIS_PAIEMENT "
                                "ORDER BY 1"}) {
            QSqlQuery q(DataModule1->DBItm->Connection());
            q.exec(QString::fromLatin1(sql));
            while (q.next()) {
                QStringList l;
                for (int i = 0; i < q.record().count(); ++i)
                    l << q.value(i).toString();
                out << l.join(QLatin1Char('|'));
            }
        }
        return out;
    }
    // The collections in memory: items, states, values that the operations
    // change, pending deletions.
    static QStringList Memoire(TEcole &ecole)
    {
        // State goes into the text next to the values: an object whose values were put back but
        // which is still marked as changed makes the comparison fail.
        QStringList out;
        for (int i = 0; i < ecole.GetAllFrais()->Count(); ++i) {
            const TFrais *f = ecole.GetAllFrais()->GetItem(i);
            out << QStringLiteral("F %1 %2 %3 %4")
                       .arg(f->Id)
                       .arg(int(f->State))
                       .arg(f->LIBELLE)
                       .arg(f->MONTANT.ToDouble());
        }
        for (int i = 0; i < ecole.GetFraisEleves()->Count(); ++i) {
            const TFraisEleve2 *a = ecole.GetFraisEleves()->GetItem(i);
            out << QStringLiteral("A %1 %2 %3%4")
                       .arg(a->Id)
                       .arg(int(a->State))
                       .arg(a->FLG_REMBOURSER)
                       .arg(a->FLG_A_REMBOURSER);
        }
        for (int i = 0; i < ecole.GetPaiementsEleves()->Count(); ++i) {
            const TPaiementEleve *p = ecole.GetPaiementsEleves()->GetItem(i);
            out << QStringLiteral("P %1 %2 %3 %4 %5")
                       .arg(p->Id)
                       .arg(int(p->State))
                       .arg(p->MONTANT.ToDouble())
                       .arg(p->FRAIS_ID)
                       .arg(p->REMARQUE);
        }
        // Counts the deletions still waiting for a save. A row taken out by an operation that
        // failed would otherwise be deleted by a later, unrelated save.
        out << QStringLiteral("en attente %1 %2 %3")
                   .arg(ecole.GetAllFrais()->Deleted.size())
                   .arg(ecole.GetFraisEleves()->Deleted.size())
                   .arg(ecole.GetPaiementsEleves()->Deleted.size());
        return out;
    }
    static QStringList Arbre(TEcole &ecole, int eleve)
    {
        // Builds the tree again from the collections at each call, so two calls around an
        // operation can be compared.
        const TAccountView v = BuildAccountRows(TAccountSource::Of(ecole, ecole.GetEleveById(eleve)),
                                                QStringLiteral("Autres paiements"));
        QStringList out;
        for (const TAccountRow &r : v.Rows) {
            // Blank rows carry no figures and are left out.
            if (r.Kind == TAccountRowKind::Blank)
                continue;
            // A fee reads label, due, paid, balance, as in "Voyage|70|70|0". Its children are
            // indented by two spaces and show the remark in place of the balance. The three totals
            // close the list.
            out << QStringList{r.Label, r.Due, r.Paid, r.Balance}.join(QLatin1Char('|'));
            for (const TAccountRow &c : r.Children)
                out << QStringLiteral("  ") +
                           QStringList{c.Label, c.Due, c.Paid, c.Remarque}.join(QLatin1Char('|'));
        }
        out << v.Totals.Due << v.Totals.Paid << v.Totals.Balance;
        return out;
    }

    // Imitates the selection in the tree. Without a payment the selected row is the fee itself;
    // with one, the payment is selected and the fee is its parent.
    TContextePaiement Contexte(TEcole &ecole, int eleve, int fraisId, TPaiementEleve *paiement = nullptr)
    {
        TContextePaiement c;
        c.EleveId = eleve;
        // fraisId 0 stands for no fee. Together with a payment it means a row under "Autres
        // paiements", and SousAutresPaiements is set below.
        TFrais *f = fraisId ? ecole.GetAllFrais()->GetFraisById(fraisId) : nullptr;
        if (paiement)
            c.FraisParent = f;
        else
            c.Frais = f;
        c.Paiement = paiement;
        c.SousAutresPaiements = paiement && !f;
        // The fees shown are taken from the account as it is now, so a context has to be built
        // again after an operation that changes the tree.
        const TAccountView v = BuildAccountRows(TAccountSource::Of(ecole, ecole.GetEleveById(eleve)),
                                                QStringLiteral("Autres paiements"));
        c.FraisAffiches = v.ShownFees;
        return c;
    }
    // Gives the first payment found on that fee, or null. After Eleve alone there is at most one
    // per fee, so the result is not ambiguous.
    TPaiementEleve *PaiementDe(TEcole &ecole, int eleve, int fraisId)
    {
        for (TPaiementEleve *p : ecole.GetPaiementsEleves()->RowsOfPupil(eleve))
            if (p->FRAIS_ID == fraisId)
                return p;
        return nullptr;
    }

    QList<int> eleves;
    int voyage = 0, caution = 0, rembours = 0;
};

// Remark stored with a complete refund when none was typed; a typed remark takes its place, as the
// case "remarque tapée" shows.
const QString kRemarqueComplet = QStringLiteral("Remboursement complet du frais suivant \"Voyage\"");

// Runs each case on its own pupil: pay, load, call CreePaiementCompte, then compare the rows
// added, the flags and, for two options, the tree. Refunds are typed as positive amounts and
// stored as negative ones.
TEST_F(OperationsCompte, EachPaymentAndRefundWritesItsRowsRemarkAndFlags)
{
    struct Cas
    {
        const char *nom;
        // Paid on the trip before the operation, against a fee of 100.
        double paye;
        int mode;
        TOptionRemboursement option;
        double montant;
        int type;
        // Held as UTF-8 and decoded with fromUtf8, because of the accents.
        const char *remarque;
        bool surCaution;
        QStringList attendu; // the pupil's movements after the first ones
        QString drapeaux;    // FLG_REMBOURSER and FLG_A_REMBOURSER of the trip
    };
    const QString v = QString::number(voyage);
    const QString c = QString::number(caution);
    // A refund that cancels writes two rows: kind 6 takes the amount off what is due, the other
    // takes it off what was paid. Complete: 100 - 100 = 0 on both sides. With 30 refunded: 100 -
    // 30 = 70 due and 70 paid. An overpayment of 120 - 100 = 20 writes one row and leaves the
    // flags at "00", since the fee remains due in full.
    const QList<Cas> cas{
        {"paiement",
         50,
         kModeDialoguePaiement,
         TOptionRemboursement::Aucune,
         25,
         0,
         "",
         false,
         {QStringLiteral("0 25 0 %1 ").arg(v)},
         QStringLiteral("00")},
        {"réduction",
         50,
         kModeDialoguePaiement,
         TOptionRemboursement::Aucune,
         10,
         3,
         "",
         false,
         {QStringLiteral("3 10 0 %1 ").arg(v)},
         QStringLiteral("00")},
        {"complet",
         100,
         kModeDialogueRemboursement,
         TOptionRemboursement::Complet,
         100,
         0,
         "",
         false,
         {QStringLiteral("6 -100 1 %1 ").arg(v), QStringLiteral("0 -100 1 %1 %2").arg(v, kRemarqueComplet)},
         QStringLiteral("10")},
        {"complet, remarque tapée",
         100,
         kModeDialogueRemboursement,
         TOptionRemboursement::Complet,
         100,
         1,
         "Rendu au guichet",
         false,
         {QStringLiteral("6 -100 1 %1 ").arg(v), QStringLiteral("1 -100 1 %1 Rendu au guichet").arg(v)},
         QStringLiteral("10")},
        {"avec retenue",
         100,
         kModeDialogueRemboursement,
         TOptionRemboursement::Retenue,
         30,
         0,
         "",
         false,
         {QStringLiteral("6 -30 1 %1 ").arg(v), QStringLiteral("0 -30 1 %1 ").arg(v)},
         QStringLiteral("10")},
        {"trop perçu",
         120,
         kModeDialogueRemboursement,
         TOptionRemboursement::TropPercu,
         20,
         0,
         "",
         false,
         {QStringLiteral("0 -20 1 %1 Remboursement d'un montant trop perçu pour le frais \"Voyage\"").arg(v)},
         QStringLiteral("00")},
    };
    int n = 0;
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        // A new pupil for each case keeps the rows and flags of one case out of the next.
        const int e = Eleve(n++, k.paye);
        // Counts the rows there before the operation; mid below skips that many, so attendu lists
        // the new rows alone.
        const QStringList avant = Lignes(e);
        auto ecole = Load();
        TSaisiePaiement s;
        s.Montant = Fx::Eur(k.montant);
        s.Date = Fx::Jour(kYear, 11, 5);
        s.Type = k.type;
        s.Remarque = QString::fromUtf8(k.remarque);
        s.Frais = ecole->GetAllFrais()->GetFraisById(voyage);
        s.Option = k.option;
        TPaiementEleve *p = CreePaiementCompte(*ecole, Contexte(*ecole, e, voyage), k.mode, s);
        ASSERT_NE(p, nullptr);
        // A positive Id shows that the returned object was saved, not just added to the
        // collection.
        EXPECT_GT(p->Id, 0);
        EXPECT_EQ(Lignes(e).mid(avant.size()), k.attendu);
        EXPECT_EQ(Drapeaux(e, voyage), k.drapeaux);
        EXPECT_EQ(p->AJOUTER_PAR, ecole->CodeUtilisateur);
        if (k.option == TOptionRemboursement::Complet) {
            // Nothing due, nothing paid, nothing owed on the fee any more.
            const QStringList arbre = Arbre(*ecole, e);
            EXPECT_TRUE(arbre.contains(QStringLiteral("Voyage|0|0|0")))
                << arbre.join(QLatin1Char('\n')).toStdString();
        }
        // The part withheld stays charged and paid: 100 - 30 = 70 on both sides, balance 0.
        if (k.option == TOptionRemboursement::Retenue)
            EXPECT_TRUE(Arbre(*ecole, e).contains(QStringLiteral("Voyage|70|70|0")));
    }
}

// A deposit is not refunded on its own fee. The operation creates a refund fee that points to the
// deposit, charges it to the pupil and books the negative payment there.
TEST_F(OperationsCompte, DepositRefundMakesItsRefundFeeAndAttribution)
{
    const int e = Eleve(0, 0, 20);
    auto ecole = Load();
    TSaisiePaiement s;
    s.Montant = Fx::Eur(20);
    s.Date = Fx::Jour(kYear, 11, 5);
    s.Frais = ecole->GetAllFrais()->GetFraisById(caution);
    s.Option = TOptionRemboursement::Caution;
    TPaiementEleve *p =
        CreePaiementCompte(*ecole, Contexte(*ecole, e, caution), kModeDialogueRemboursement, s);
    ASSERT_NE(p, nullptr);
    // The way to the new fee is through the payment, whose FRAIS_ID is no longer the deposit's.
    // Finding it here also shows that the loaded collection received it.
    const TFrais *rf = ecole->GetAllFrais()->GetFraisById(p->FRAIS_ID);
    ASSERT_NE(rf, nullptr);
    EXPECT_EQ(rf->LIBELLE, QStringLiteral("Remboursement caution \"Caution casier\""));
    // Read by SQL, so the link to the deposit is known to be in the table and not just in memory.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CAUTION_ID FROM FRAIS WHERE FRAIS_ID = %1").arg(rf->Id)).toInt(),
              caution);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT FLG_REMBOURSEMENT FROM FRAIS WHERE FRAIS_ID = %1").arg(rf->Id)).toInt(),
        1);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT TYPE_COMPTABILISATION FROM FRAIS WHERE FRAIS_ID = %1").arg(rf->Id))
            .toInt(),
        1);
    EXPECT_EQ(Drapeaux(e, rf->Id), QStringLiteral("10"));
    // The last row is the refund; the one before it is the 20 paid by Eleve.
    EXPECT_EQ(Lignes(e).last(),
              QStringLiteral("0 -20 1 %1 Remboursement de la caution \"Caution casier\"").arg(rf->Id));
}

// The complete refund and the one with a part withheld both cancel something due, so they need the
// pupil's attribution. Here 100 was paid on a trip that was not charged to him: the call returns
// null, gives the reason and writes nothing.
TEST_F(OperationsCompte, RefundsThatCancelNeedTheAttribution)
{
    const int e = Eleve(0, 100, 0, false);
    auto ecole = Load();
    const QStringList base = Base();
    for (TOptionRemboursement option : {TOptionRemboursement::Complet, TOptionRemboursement::Retenue}) {
        TSaisiePaiement s;
        s.Montant = Fx::Eur(30);
        s.Date = Fx::Jour(kYear, 11, 5);
        s.Option = option;
        // Declared inside the loop, so the reason found for the second option cannot be the one
        // left by the first.
        QString refus;
        EXPECT_EQ(
            CreePaiementCompte(*ecole, Contexte(*ecole, e, voyage), kModeDialogueRemboursement, s, &refus),
            nullptr);
        EXPECT_EQ(refus, kCompteRemboursementSansAttribution);
    }
    // Compared after both refusals, over the three fee tables.
    EXPECT_EQ(Base(), base);
}

// Checks what PreparePaiement gives the dialog, without a window. As the calls show, the third
// argument is true when adding and false when modifying; the fifth asks for a reassignment and the
// sixth for a reduction.
TEST_F(OperationsCompte, PaymentDialogIsPreparedForEachCommand)
{
    const int e = Eleve(0, 100);
    const int f = Eleve(1, 120);
    {
        TPaiementsEleves p(kYear);
        TPaiementEleve *banque = Fx::Paie(p, e, voyage, 5, kPaiementFraisVirement);
        banque->EXTRAIT_ID = 77;
        Fx::Paie(p, e, voyage, 4, kPaiementFraisTransfert);
        Fx::Paie(p, e, rembours, 3)->REMARQUE = QStringLiteral("rendu");
        Fx::Paie(p, e, 0, 7);
        Fx::Paie(p, e, voyage, 2)->REPORT_ID = 1;
        ASSERT_TRUE(p.Save());
    }
    auto ecole = Load();
    TPaiementsEleves &pe = *ecole->GetPaiementsEleves();
    // Searches the loaded collection again, because the pointers of the block above ended with it.
    // Returns null if nothing fits.
    auto paiement = [&](auto &&selon) -> TPaiementEleve * {
        for (TPaiementEleve *p : pe.RowsOfPupil(e))
            if (selon(*p))
                return p;
        return nullptr;
    };
    TPaiementEleve *cash = paiement([](const TPaiementEleve &p) { return p.MONTANT == Fx::Eur(100); });
    TPaiementEleve *banque = paiement([](const TPaiementEleve &p) { return p.EXTRAIT_ID == 77; });
    TPaiementEleve *transfert = paiement([](const TPaiementEleve &p) { return p.TYPE_PAIEMENT == 4; });
    TPaiementEleve *libre = paiement([](const TPaiementEleve &p) { return p.FRAIS_ID == 0; });
    TPaiementEleve *report = paiement([](const TPaiementEleve &p) { return p.REPORT_ID != 0; });
    TPaiementEleve *surRemboursement =
        paiement([&](const TPaiementEleve &p) { return p.FRAIS_ID == rembours; });

    // Who locks amount, date and kind.
    struct Verrou
    {
        const char *nom;
        TPaiementEleve *p;
        bool reattribuer;
        bool verrou;
        bool recuActif;
    };
    // A bank or transfer payment is locked by its origin, a cash one when it is being reassigned.
    // The receipt follows another rule: cash keeps it available even when locked, though it is not
    // ticked then.
    for (const Verrou &k :
         {Verrou{"liquide", cash, false, false, true}, Verrou{"banque", banque, false, true, false},
          Verrou{"transfert", transfert, false, true, false},
          Verrou{"réattribuer", cash, true, true, true}}) {
        SCOPED_TRACE(k.nom);
        const TPreparationPaiement d = PreparePaiement(*ecole, Contexte(*ecole, e, voyage, k.p), false,
                                                       kModeDialoguePaiement, k.reattribuer, false);
        EXPECT_TRUE(d.Refus.isEmpty());
        EXPECT_EQ(d.Verrou, k.verrou);
        EXPECT_EQ(d.RecuActif, k.recuActif);
        EXPECT_EQ(d.Caption, QStringLiteral("Modification d'un paiement"));
        if (k.verrou)
            EXPECT_FALSE(d.Recu);
    }

    // Refusals, in order.
    EXPECT_EQ(PreparePaiement(*ecole, Contexte(*ecole, e, voyage), false, 0, false, false).Refus,
              kCompteChoisirPaiement);
    // This payment was distributed from a carry-over, seen from its REPORT_ID, and cannot be
    // modified on its own.
    EXPECT_EQ(PreparePaiement(*ecole, Contexte(*ecole, e, voyage, report), false, 0, false, false).Refus,
              kCompteReportDistribue);
    // A refund needs a fee to be booked on, and this payment has none.
    EXPECT_EQ(PreparePaiement(*ecole, Contexte(*ecole, e, 0, libre), true, 3, false, false).Refus,
              kCompteRemboursementSansFrais);

    // A payment keeps its own fee, a refund fee too.
    const TPreparationPaiement m =
        PreparePaiement(*ecole, Contexte(*ecole, e, rembours, surRemboursement), false, 0, false, false);
    // Checked before the index is used: -1 would reach outside the list, and 0 is not the
    // payment's own fee.
    ASSERT_GE(m.ChoixFraisIndex, 1);
    EXPECT_EQ(m.ChoixFrais[m.ChoixFraisIndex].second->Id, rembours);
    EXPECT_EQ(m.Remarque, QStringLiteral("rendu"));

    // A refund of a fee paid within its amount, then of one paid over it.
    const int g = Eleve(2, 100);
    // Pupil g was saved after ecole was loaded, so a second load is needed to see him.
    auto ecole2 = Load();
    const TPreparationPaiement r =
        PreparePaiement(*ecole2, Contexte(*ecole2, g, voyage), true, 3, false, false);
    EXPECT_EQ(r.Caption, QStringLiteral("Ajout d'un remboursement"));
    // 100 paid on a fee of 100 leaves no overpayment, so the complete refund is proposed instead,
    // with its amount of 100 already filled in.
    EXPECT_FALSE(r.TropPercuActif);
    EXPECT_TRUE(r.CompletCoche);
    EXPECT_TRUE(r.JoueComplet);
    EXPECT_EQ(r.Montant, QStringLiteral("100"));
    EXPECT_EQ(r.LimiteRemboursable, Fx::Eur(100));
    EXPECT_EQ(r.MontantPaye, Fx::Eur(100));
    EXPECT_FALSE(r.ChoixFraisActif);
    // A refund offers kinds 0 and 1, where the reduction at the end of this test lists seven.
    EXPECT_EQ(r.Types, (QList<int>{0, 1}));
    EXPECT_FALSE(r.CautionActif);
    // Paid over the amount: the overpayment up to the balance.
    const TPreparationPaiement t =
        PreparePaiement(*ecole2, Contexte(*ecole2, f, voyage), true, 3, false, false);
    EXPECT_TRUE(t.TropPercuActif);
    EXPECT_TRUE(t.TropPercuCoche);
    EXPECT_FALSE(t.JoueComplet);
    // 120 paid - 100 due = 20 may go back as an overpayment, while the limit for a refund in
    // general is the whole 120 paid.
    EXPECT_EQ(t.LimiteTropPercu, Fx::Eur(20));
    EXPECT_EQ(t.LimiteRemboursable, Fx::Eur(120));
    // A deposit may be refunded as one.
    EXPECT_TRUE(PreparePaiement(*ecole2, Contexte(*ecole2, f, caution), true, 3, false, false).CautionActif);
    // Provision mode: the overpayment alone.
    TContextePaiement prov = Contexte(*ecole2, f, voyage);
    // Set by hand, since Contexte leaves it at its default.
    prov.Provision = true;
    const TPreparationPaiement pv = PreparePaiement(*ecole2, prov, true, 3, false, false);
    EXPECT_TRUE(pv.TropPercuCoche);
    EXPECT_FALSE(pv.CompletActif || pv.CautionActif || pv.RetenueActif);
    // In this mode the limit is the 120 paid, not the 20 above the fee as just before.
    EXPECT_EQ(pv.LimiteTropPercu, Fx::Eur(120));
    // A reduction: kind 3, kinds locked, no receipt.
    const TPreparationPaiement red =
        PreparePaiement(*ecole2, Contexte(*ecole2, f, voyage), true, 0, false, true);
    EXPECT_EQ(red.Type, 3);
    EXPECT_FALSE(red.TypesActifs);
    EXPECT_FALSE(red.Recu || red.RecuActif);
    EXPECT_EQ(red.Types.size(), 7);
}

// A cancellation takes the fee off the account without touching the money paid. Asking for it
// again succeeds but adds no second row, and removing it needs a confirmation.
TEST_F(OperationsCompte, CancellationAskedTwiceWritesOneRowAndIsRemoved)
{
    const int e = Eleve(0, 40);
    auto ecole = Load();
    TFrais &f = *ecole->GetAllFrais()->GetFraisById(voyage);
    ASSERT_TRUE(AjouteAnnulationCompte(*ecole, e, f));
    ASSERT_TRUE(AjouteAnnulationCompte(*ecole, e, f));
    const QString v = QString::number(voyage);
    // The cancelling row carries the full 100 of the fee, not the 40 paid so far.
    EXPECT_EQ(Lignes(e),
              (QStringList{QStringLiteral("0 40 0 %1 ").arg(v), QStringLiteral("6 -100 1 %1 ").arg(v)}));
    EXPECT_EQ(Drapeaux(e, voyage), QStringLiteral("10"));

    {
        // The block ends this responder before the next one is created, so each question gets its
        // own answer. After No, both rows must still be there.
        ScriptedMessageResponder boxes{MessageAnswer::No};
        EXPECT_FALSE(SupprimeAnnulationCompte(*ecole, e, &f, nullptr, false));
    }
    EXPECT_EQ(Lignes(e).size(), 2);
    ScriptedMessageResponder boxes{MessageAnswer::Yes};
    EXPECT_TRUE(SupprimeAnnulationCompte(*ecole, e, &f, nullptr, false));
    EXPECT_EQ(Lignes(e), QStringList{QStringLiteral("0 40 0 %1 ").arg(v)});
    // Removing the row also takes back the flag, so the fee is due again.
    EXPECT_EQ(Drapeaux(e, voyage), QStringLiteral("00"));
    // Looked up in memory as well: the payment of 40 outlives the cancellation.
    EXPECT_EQ(PaiementDe(*ecole, e, voyage)->MONTANT, Fx::Eur(40));
}

// A fee with payments can be kept as cancelled; one without payments loses the pupil's
// attribution, and the fee row itself goes once nobody has it. The last part covers the
// restoration of a fee marked to refund.
TEST_F(OperationsCompte, FeeDeletedEitherWayAndRestored)
{
    const int e = Eleve(0, 40);
    const int seul = Eleve(1, 0);
    auto ecole = Load();
    TFrais &f = *ecole->GetAllFrais()->GetFraisById(voyage);
    EXPECT_EQ(PrevoitSuppressionFrais(&f, true).AvecPaiements, true);
    // A refund fee is refused with the same message as no selection at all.
    EXPECT_EQ(PrevoitSuppressionFrais(ecole->GetAllFrais()->GetFraisById(rembours), false).Refus,
              kCompteChoisirFrais);
    EXPECT_EQ(PrevoitSuppressionFrais(nullptr, false).Refus, kCompteChoisirFrais);

    // "conserver": cancelled, the payments kept.
    ASSERT_TRUE(ConserveFraisCompte(*ecole, e, f));
    EXPECT_EQ(Drapeaux(e, voyage), QStringLiteral("10"));
    // The payment of 40 and the cancelling row.
    EXPECT_EQ(Lignes(e).size(), 2);

    // No payment: the pupil's attribution goes; the fee stays while another
    // pupil has it.
    SupprimeAttributionCompte(*ecole, seul, f);
    EXPECT_EQ(Drapeaux(seul, voyage), QStringLiteral("-"));
    // Pupil e still has the trip, so the fee row must survive the removal for the other pupil.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = %1").arg(voyage)).toInt(),
              1);
    TFrais &c = *ecole->GetAllFrais()->GetFraisById(caution);
    // Eleve charged the deposit to both pupils. The first call leaves one attribution, the second
    // removes the last one and the fee with it, so c must not be used after that.
    SupprimeAttributionCompte(*ecole, seul, c);
    SupprimeAttributionCompte(*ecole, e, c);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = %1").arg(caution)).toInt(),
              0);
    EXPECT_EQ(ecole->GetAllFrais()->GetFraisById(caution), nullptr);

    // Restored: the mark to refund cleared, once.
    OpExec(
        QStringLiteral("UPDATE FRAIS_ELEVE SET FLG_A_REMBOURSER = 1, FLG_REMBOURSER = 0 WHERE ELEVE_ID = %1")
            .arg(e));
    // The flags were changed by SQL behind the first TEcole, which still holds the old ones; a new
    // load picks them up.
    auto ecole2 = Load();
    TFrais &f2 = *ecole2->GetAllFrais()->GetFraisById(voyage);
    EXPECT_TRUE(RestaureFraisCompte(*ecole2, e, f2));
    EXPECT_EQ(Drapeaux(e, voyage), QStringLiteral("00"));
    // The mark is already cleared, so the second call reports that there was nothing to restore.
    EXPECT_FALSE(RestaureFraisCompte(*ecole2, e, f2));
}

// Deletes one payment after another on a single data set, from the simple cases to the source with
// its transfers. The order counts: the lists of deleted module rows grow from step to step, and
// the source is deleted last because its removal takes four other rows along.
TEST_F(OperationsCompte, DeletingAPaymentFollowsItsRules)
{
    // The raw pointers stay usable after ownership has passed to the installed modules, until the
    // fixture's destructor replaces them.
    OpModuleFictif *repas = new OpModuleFictif;
    OpModuleFictif *garderie = new OpModuleFictif;
    InstallePaiementsModule(TModulePaiement::Repas, std::unique_ptr<IPaiementsModule>(repas));
    InstallePaiementsModule(TModulePaiement::Garderie, std::unique_ptr<IPaiementsModule>(garderie));
    const int e = Eleve(0, 0);
    const int autre = Eleve(1, 0);
    // Kept as Ids, since the objects created in the block belong to its collection and Load makes
    // new ones.
    int part60 = 0, part40 = 0, origine = 0, distribue = 0, rembourse = 0, reportAnnee = 0, source = 0,
        sortant = 0, entrant = 0, versRepas = 0, versGarderie = 0, depuisRepas = 0, depuisGarderie = 0;
    {
        TPaiementsEleves p(kYear);
        // Two parts of one bank line, 60 + 40 = 100, tied by the same EXTRAIT_ID.
        TPaiementEleve *a = Fx::Paie(p, e, voyage, 60, kPaiementFraisVirement);
        TPaiementEleve *b = Fx::Paie(p, e, caution, 40, kPaiementFraisVirement);
        a->EXTRAIT_ID = b->EXTRAIT_ID = 501;
        TPaiementEleve *o = Fx::Paie(p, e, 0, 30, kPaiementFraisTransfertAnnee);
        TPaiementEleve *r = Fx::Paie(p, e, voyage, -10, kPaiementFraisLiquide, true);
        TPaiementEleve *q = Fx::Paie(p, e, 0, 25, kPaiementFraisTransfertAnnee);
        // Marks the carry-over whose deletion must be refused; the one in o stays unmarked and
        // takes an amount back.
        q->FLG_REPORT_QUIO = true;
        TPaiementEleve *s = Fx::Paie(p, e, voyage, 50);
        // Three amounts leave the source payment: 20 to another pupil, 5 to the meals, 6 to the
        // childcare.
        TPaiementEleve *t1 = Fx::Paie(p, e, voyage, -20, kPaiementFraisTransfert);
        TPaiementEleve *t2 = Fx::Paie(p, autre, voyage, 20, kPaiementFraisTransfert);
        TPaiementEleve *m2 = Fx::Paie(p, e, voyage, -5, kPaiementFraisTransfert);
        TPaiementEleve *m3 = Fx::Paie(p, e, voyage, -6, kPaiementFraisTransfert);
        TPaiementEleve *d1 = Fx::Paie(p, e, voyage, 7, kPaiementFraisTransfert);
        TPaiementEleve *d3 = Fx::Paie(p, e, voyage, 8, kPaiementFraisTransfert);
        // The links below need Ids, which exist only after this first save; hence the two steps.
        ASSERT_TRUE(p.Save());
        // Created after the first save because its REPORT_ID needs the Id of the carry-over.
        TPaiementEleve *dd = Fx::Paie(p, e, voyage, 12, kPaiementFraisLiquide);
        dd->REPORT_ID = o->Id;
        // PARENT_PAIEMENT_ID leads from a transfer to the payment it was taken from,
        // TRANSFERT_LIER_ID to its other side. For t1 and t2 the other side is a fee payment, so
        // they point at each other; for m2 and m3 it is a module row.
        t1->PARENT_PAIEMENT_ID = m2->PARENT_PAIEMENT_ID = m3->PARENT_PAIEMENT_ID = s->Id;
        t1->TRANSFERT_LIER_ID = t2->Id;
        t2->TRANSFERT_LIER_ID = t1->Id;
        t2->PARENT_PAIEMENT_ID = s->Id;
        m2->MODULE_TYPE_TRANSFERT = kTransfertVersRepas;
        m2->TRANSFERT_LIER_ID = 9002;
        m3->MODULE_TYPE_TRANSFERT = kTransfertVersGarderie;
        m3->TRANSFERT_LIER_ID = 9003;
        d1->MODULE_TYPE_TRANSFERT = d3->MODULE_TYPE_TRANSFERT = kTransfertVersFrais;
        // The same source number in both modules: only the row pointing
        // back is the true source.
        d1->TRANSFERT_LIER_ID = 9100;
        d3->TRANSFERT_LIER_ID = 9101;
        // These six were saved before their links were set, so they are handed to the collection
        // again for the second save.
        for (TPaiementEleve *x : {t1, t2, m2, m3, d1, d3})
            p.AddWithoutGuard(x);
        ASSERT_TRUE(p.Save());
        part60 = a->Id, part40 = b->Id, origine = o->Id, distribue = dd->Id, rembourse = r->Id,
        reportAnnee = q->Id, source = s->Id, sortant = t1->Id, entrant = t2->Id, versRepas = m2->Id,
        versGarderie = m3->Id, depuisRepas = d1->Id, depuisGarderie = d3->Id;
    }
    repas->lignes = {9002, 9100, 9101};
    garderie->lignes = {9003, 9100, 9101};
    // Of the rows with the same number, one points back to the fee payment and the other holds -1.
    // So 9100 is the source of depuisRepas in the meals alone, and 9101 that of depuisGarderie in
    // the childcare alone.
    repas->lienVers = {{9100, depuisRepas}, {9101, -1}, {9002, versRepas}};
    garderie->lienVers = {{9101, depuisGarderie}, {9100, -1}, {9003, versGarderie}};
    auto ecole = Load();
    TPaiementsEleves &pe = *ecole->GetPaiementsEleves();
    // Asks the database, so a row removed from the collection but not from the table still counts
    // as there.
    auto existe = [](int id) {
        return Scalar(
                   QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1").arg(id))
                   .toInt() == 1;
    };
    auto montant = [](int id) {
        return Currency::FromVariant(Scalar(
            QStringLiteral("SELECT MONTANT FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1").arg(id)));
    };

    // A part of a bank line gives its amount to the other part, unasked.
    {
        // No answer is scripted, and the check on Shown proves that no question came up.
        ScriptedMessageResponder boxes;
        EXPECT_EQ(SupprimePaiementCompte(*ecole, pe.FindById(part40), true),
                  TResultatSuppression::Reconstruire);
        EXPECT_TRUE(boxes.Shown().isEmpty());
    }
    EXPECT_FALSE(existe(part40));
    // 60 + 40 = 100: the bank line stays fully booked.
    EXPECT_EQ(montant(part60), Fx::Eur(100));
    // A part distributed from a carry-over goes back to it.
    EXPECT_EQ(SupprimePaiementCompte(*ecole, pe.FindById(distribue), true),
              TResultatSuppression::Reconstruire);
    // 30 + 12 = 42, the amount before it was distributed.
    EXPECT_EQ(montant(origine), Fx::Eur(42));
    // Refund and carry-over rows are refused.
    struct Refus
    {
        int id;
        QString message;
    };
    for (const Refus &r :
         {Refus{rembourse, kCompteFaitPartieRemboursement}, Refus{reportAnnee, kCompteTransfertSolde}}) {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_EQ(SupprimePaiementCompte(*ecole, pe.FindById(r.id), true), TResultatSuppression::Refusee);
        // One message and no question, and the row must still be in the table.
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().first().text, r.message);
        EXPECT_TRUE(existe(r.id));
    }
    // Not confirmed: nothing.
    {
        // With No, the result differs from a refusal: the deletion was allowed but given up.
        ScriptedMessageResponder boxes{MessageAnswer::No};
        EXPECT_EQ(SupprimePaiementCompte(*ecole, pe.FindById(source), true),
                  TResultatSuppression::Abandonnee);
        EXPECT_TRUE(existe(source));
    }
    // A row that came from meals or childcare takes its true source along.
    EXPECT_EQ(SupprimePaiementCompte(*ecole, pe.FindById(depuisRepas), false),
              TResultatSuppression::Supprimee);
    // The childcare holds a 9100 too, but that one does not point back, so it must stay; the check
    // on garderie below would show it if it had been deleted.
    EXPECT_EQ(repas->supprimes, std::vector<int>{9100});
    EXPECT_EQ(SupprimePaiementCompte(*ecole, pe.FindById(depuisGarderie), false),
              TResultatSuppression::Supprimee);
    EXPECT_EQ(garderie->supprimes, std::vector<int>{9101});
    // The source payment takes its transfers and their other sides along,
    // in the three modules.
    ScriptedMessageResponder boxes{MessageAnswer::Yes};
    EXPECT_EQ(SupprimePaiementCompte(*ecole, pe.FindById(source), true), TResultatSuppression::Supprimee);
    // The source, three outgoing rows and the incoming one, which lies on the other pupil's
    // account.
    for (int id : {source, sortant, entrant, versRepas, versGarderie})
        EXPECT_FALSE(existe(id)) << id;
    // 9100 comes from the earlier step, 9002 from this one; 9101 is still in the meals, since its
    // link there holds -1.
    EXPECT_EQ(repas->supprimes, (std::vector<int>{9100, 9002}));
    EXPECT_EQ(garderie->supprimes, (std::vector<int>{9101, 9003}));
    // The collections must follow the table, for the other pupil as well.
    EXPECT_EQ(pe.FindById(source), nullptr);
    EXPECT_EQ(pe.FindById(entrant), nullptr);
}

// Two rules of a modification: when a payment changes fee, the transfers taken from it follow, and
// a transfer keeps its kind and its sign whatever is typed.
TEST_F(OperationsCompte, ModifyingKeepsTheFeeAndTheTransferSigns)
{
    const int e = Eleve(0, 50);
    const int autre = Eleve(1, 0);
    int sortant = 0, entrant = 0, source = 0;
    {
        TPaiementsEleves p(kYear);
        TPaiementEleve *s = Fx::Paie(p, e, caution, 30);
        TPaiementEleve *t1 = Fx::Paie(p, e, caution, -10, kPaiementFraisTransfert);
        TPaiementEleve *t2 = Fx::Paie(p, autre, voyage, 10, kPaiementFraisTransfert);
        ASSERT_TRUE(p.Save());
        // Set after the save that gave the Ids, then saved again. Only t1 gets a parent: it is the
        // row taken from the source.
        t1->TRANSFERT_LIER_ID = t2->Id;
        t2->TRANSFERT_LIER_ID = t1->Id;
        t1->PARENT_PAIEMENT_ID = s->Id;
        p.AddWithoutGuard(t1);
        p.AddWithoutGuard(t2);
        ASSERT_TRUE(p.Save());
        sortant = t1->Id, entrant = t2->Id, source = s->Id;
    }
    auto ecole = Load();
    TPaiementsEleves &pe = *ecole->GetPaiementsEleves();
    // The source moved to the trip: its transfers follow its fee.
    TSaisiePaiement s;
    s.Montant = Fx::Eur(30);
    s.Date = Fx::Jour(kYear, 12, 1);
    s.Frais = ecole->GetAllFrais()->GetFraisById(voyage);
    s.Remarque = QStringLiteral("déplacé");
    // The context names the fee the payment is on now, the deposit; the new one comes in s.Frais.
    ModifiePaiementCompte(*ecole, Contexte(*ecole, e, caution, pe.FindById(source)), 0, *pe.FindById(source),
                          s);
    // The transfer was created on the deposit and was not modified itself: it moved because its
    // parent did.
    EXPECT_EQ(
        Scalar(
            QStringLiteral("SELECT FRAIS_ID FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1").arg(sortant))
            .toInt(),
        voyage);
    // A transfer row typed positive keeps its negative sign; its twin in the
    // fee accounts takes the amount with its own sign.
    s.Montant = Fx::Eur(8);
    s.Remarque = QString();
    // The same entry is used again with 8 typed; the context now names the trip, where the
    // transfer has just been moved.
    ModifiePaiementCompte(*ecole, Contexte(*ecole, e, voyage, pe.FindById(sortant)), 0, *pe.FindById(sortant),
                          s);
    // 8 typed gives -8 on the outgoing row and 8 on the incoming one, so the two sides still add
    // up to 0.
    EXPECT_EQ(pe.FindById(sortant)->MONTANT, Fx::Eur(-8));
    EXPECT_EQ(
        Currency::FromVariant(Scalar(
            QStringLiteral("SELECT MONTANT FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1").arg(entrant))),
        Fx::Eur(8));
    // s.Type was not set in this test; the row keeps its transfer kind.
    EXPECT_EQ(pe.FindById(sortant)->TYPE_PAIEMENT, kPaiementFraisTransfert);
}

// Each money operation, with the table it writes last failing: the database,
// the collections and the tree are as before, and the error raised.
TEST_F(OperationsCompte, AFaultInsideEachOperationLeavesEverythingAsBefore)
{
    struct Cas
    {
        const char *nom;
        // The statement and table handed to OpPanne, chosen for each operation so that it breaks
        // off partway.
        const char *quand;
        const char *table;
        std::function<void(TEcole &, int)> op;
    };
    // Takes the fee from the TEcole passed in, so the entry refers to objects of the same load as
    // the operation.
    auto saisie = [](TEcole &ecole, TOptionRemboursement option, double montant, int frais) {
        TSaisiePaiement s;
        s.Montant = Fx::Eur(montant);
        s.Date = Fx::Jour(kYear, 11, 5);
        s.Frais = ecole.GetAllFrais()->GetFraisById(frais);
        s.Option = option;
        return s;
    };
    const QList<Cas> cas{
        {"paiement", "INSERT", "FRAIS_PAIEMENT",
         [&](TEcole &ecole, int e) {
             CreePaiementCompte(ecole, Contexte(ecole, e, voyage), 0,
                                saisie(ecole, TOptionRemboursement::Aucune, 10, voyage));
         }},
        {"remboursement complet", "INSERT", "FRAIS_PAIEMENT",
         [&](TEcole &ecole, int e) {
             CreePaiementCompte(ecole, Contexte(ecole, e, voyage), 3,
                                saisie(ecole, TOptionRemboursement::Complet, 100, voyage));
         }},
        {"remboursement avec retenue", "INSERT", "FRAIS_PAIEMENT",
         [&](TEcole &ecole, int e) {
             // Two rows are inserted by this refund, and neither may remain.
             CreePaiementCompte(ecole, Contexte(ecole, e, voyage), 3,
                                saisie(ecole, TOptionRemboursement::Retenue, 30, voyage));
         }},
        {"remboursement de caution", "INSERT", "FRAIS_PAIEMENT",
         [&](TEcole &ecole, int e) {
             // The refund fee and its attribution belong to the same operation as the payment that
             // fails, so they must vanish from the tables, the collections and the tree too.
             CreePaiementCompte(ecole, Contexte(ecole, e, caution), 3,
                                saisie(ecole, TOptionRemboursement::Caution, 20, caution));
         }},
        {"modification", "UPDATE", "FRAIS_PAIEMENT",
         [&](TEcole &ecole, int e) {
             // Changes amount and fee at once, from 100 on the trip to 5 on the deposit, so the
             // object in memory has several values to get back.
             TPaiementEleve *p = PaiementDe(ecole, e, voyage);
             ModifiePaiementCompte(ecole, Contexte(ecole, e, voyage, p), 0, *p,
                                   saisie(ecole, TOptionRemboursement::Aucune, 5, caution));
         }},
        {"suppression", "DELETE", "FRAIS_PAIEMENT",
         [&](TEcole &ecole, int e) { SupprimePaiementCompte(ecole, PaiementDe(ecole, e, voyage), false); }},
        {"annulation", "INSERT", "FRAIS_PAIEMENT",
         [&](TEcole &ecole, int e) {
             AjouteAnnulationCompte(ecole, e, *ecole.GetAllFrais()->GetFraisById(voyage));
         }},
        {"restauration", "UPDATE", "FRAIS_ELEVE",
         [&](TEcole &ecole, int e) {
             // Uses the deposit because the loop below marks that attribution to refund; without
             // the mark there would be nothing to update and no failure.
             RestaureFraisCompte(ecole, e, *ecole.GetAllFrais()->GetFraisById(caution));
         }},
        {"nouveau frais", "INSERT", "FRAIS_ELEVE",
         [&](TEcole &ecole, int e) {
             // The fee goes into FRAIS before the attribution fails, so this case shows whether
             // the new fee is withdrawn as well.
             TSaisieFraisSimple s;
             s.Libelle = QStringLiteral("Piscine");
             s.Montant = Fx::Eur(12);
             s.DateFrais = Fx::Jour(kYear, 10, 1);
             EnregistreFraisSimple(ecole, e, nullptr, s);
         }},
    };
    int n = 0;
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        // Trip and deposit are both paid in full, so each refund has money to give back.
        const int e = Eleve(n++, 100, 20);
        OpExec(QStringLiteral(
                   "UPDATE FRAIS_ELEVE SET FLG_A_REMBOURSER = 1 WHERE ELEVE_ID = %1 AND FRAIS_ID = %2")
                   .arg(e)
                   .arg(caution));
        auto ecole = Load();
        // The three snapshots are taken after the load and before the trigger exists, so they
        // describe an undisturbed state.
        const QStringList base = Base();
        const QStringList memoire = Memoire(*ecole);
        const QStringList arbre = Arbre(*ecole, e);
        // Installed after the setup: the UPDATE of FRAIS_ELEVE above would itself fail in the
        // restoration case if the trigger were already there.
        OpPanne(k.quand, k.table);
        // EXPECT and not ASSERT, so OpRepare still runs when nothing is thrown and the next case
        // does not start with the trigger in place.
        EXPECT_ANY_THROW(k.op(*ecole, e));
        OpRepare(k.table);
        EXPECT_EQ(Base(), base);
        EXPECT_EQ(Memoire(*ecole), memoire);
        EXPECT_EQ(Arbre(*ecole, e), arbre);
        // And the collections still save: nothing half done is left pending.
        EXPECT_FALSE(ecole->GetPaiementsEleves()->IsModified());
        // Checked apart from Memoire: a collection that still counted as modified would carry
        // leftovers of this operation into a later save.
        EXPECT_FALSE(ecole->GetFraisEleves()->IsModified());
    }
}

// Checks the limits of an entry first, then creates the fee and modifies it. Each refused entry is
// a copy of the valid one with a single field changed, so the refusal can come from that field
// alone.
TEST_F(OperationsCompte, SimpleFeeOfTheWizardIsCheckedAndCharged)
{
    const int e = Eleve(0, 0);
    auto ecole = Load();
    TSaisieFraisSimple s;
    // Spaces on both sides, to see the label stored trimmed as "Piscine".
    s.Libelle = QStringLiteral("  Piscine ");
    s.Montant = Fx::Eur(12.5);
    // The year's last day is still in it.
    const TDateTime debut = SchoolYearStartDate(Fx::Jour(kYear, 9, 1));
    const TDateTime fin = SchoolYearEndDate(Fx::Jour(kYear, 9, 1));
    s.DateFrais = fin;
    EXPECT_TRUE(RefusFraisSimple(*ecole, s).isEmpty());
    struct Refus
    {
        const char *nom;
        TSaisieFraisSimple s;
    };
    TSaisieFraisSimple sansLibelle = s, sansMontant = s, avant = s, apres = s;
    // A label made of a space counts as empty.
    sansLibelle.Libelle = QStringLiteral(" ");
    sansMontant.Montant = Currency();
    // Dates count in days, so 1.0 is one day: the day before the first and the day after the last
    // are refused, while the last day itself was accepted above.
    avant.DateFrais = debut - 1.0;
    apres.DateFrais = fin + 1.0;
    for (const Refus &r : {Refus{"libellé", sansLibelle}, Refus{"montant", sansMontant},
                           Refus{"avant", avant}, Refus{"après", apres}})
        EXPECT_FALSE(RefusFraisSimple(*ecole, r.s).isEmpty()) << r.nom;
    // A null fee asks for a new one; passing f further down modifies that fee instead.
    TFrais *f = EnregistreFraisSimple(*ecole, e, nullptr, s);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LIBELLE, QStringLiteral("Piscine"));
    EXPECT_EQ(f->ANNEE_SCOLAIRE, kYear);
    // "00" and not "-": the pupil was charged with the fee in the same call.
    EXPECT_EQ(Drapeaux(e, f->Id), QStringLiteral("00"));
    // Modified: the same fee, still one attribution.
    s.Montant = Fx::Eur(15);
    EXPECT_EQ(EnregistreFraisSimple(*ecole, e, f, s), f);
    // A second save must not charge the pupil again, so there is still one attribution.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1").arg(f->Id)).toInt(), 1);
    EXPECT_EQ(Currency::FromVariant(
                  Scalar(QStringLiteral("SELECT MONTANT FROM FRAIS WHERE FRAIS_ID = %1").arg(f->Id))),
              Fx::Eur(15));
}

} // namespace
