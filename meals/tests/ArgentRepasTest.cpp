// The money of a pupil's meal account: payments and refunds typed by hand,
// a bank line's payment kept as the bank gave it, the rows of a transfer
// changed together, a payment's deletion across the three payment tables,
// transfers to each module with the dialog's maximum, and faults that leave
// the database and the year's lists as they were.

#include "meals/tests/RepasAnneeFixture.h"

#include "childcare/Class_GarderiePaiement.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/TransfertsPaiement.h"
#include "meals/ArgentRepas.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/PaiementsRepasExtraits.h"
#include "model/student/Class_Garderies.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Listed first among the fixture's bases, so its constructor runs before that of RepasAnneeDb: the
// fee schema is registered before the meal fixture is built. Making it a member, or moving it
// after the other base, would reverse that order.
struct SchemaFraisArgentRepas
{
    SchemaFraisArgentRepas() { RegisterFeesSchema(); }
};

// One loaded year shared by a whole test: the helpers act on it through the meal functions, then
// read the tables with plain SQL, so that what was written and what the lists hold can be checked
// apart from each other.
class ArgentRepas : private SchemaFraisArgentRepas, public RepasAnneeDb
{
protected:
    // Takes a user with all rights, so that a refusal in a test comes from the rule tested, then
    // loads the year and saves one fee in it, since a transfer to the fee module has to name one.
    ArgentRepas() : RepasAnneeDb(false)
    {
        savedUser = CurrentUser;
        CurrentUser = UtilisateurTousDroits();
        GlobalParams.FLG_LIMITA = false;
        GlobalParams.PRJ_GARDERI = true;
        InstallePaiementsRepasExtraits();
        y = LoadYear();
        // Two different classes give two pupils: a pays and gives, b receives.
        a = PupilOfClass(*y, 'P');
        b = PupilOfClass(*y, 'M');
        auto *f = new TFrais;
        f->LIBELLE = QStringLiteral("Voyage");
        f->MONTANT = Currency::FromInt(100);
        f->ANNEE_SCOLAIRE = kYear;
        f->ANNEE_SCOLAIRE2 = kYear + 1;
        y->GetAllFrais()->Add(f);
        EXPECT_TRUE(y->GetAllFrais()->Save());
        frais = f;
    }
    // The user and the installed meal module are global and would outlast the test. The body runs
    // before the members are destroyed, so the year goes away with the first user already back.
    ~ArgentRepas() override
    {
        CurrentUser = savedUser;
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
    }

    // Reads the first value of any query as a number, not just a count: it also fetches an id or a
    // link. A value that does not convert reads as 0.
    static int Nombre(const QString &sql) { return FirstValue(sql).toInt(); }
    // The table and its key column are parameters because the two rows of a transfer may lie in
    // different tables. The two names are filled in first, then the id takes the remaining place.
    static double Montant(const QString &table, const QString &cle, int id)
    {
        return FirstValue(QStringLiteral("SELECT MONTANT FROM %1 WHERE %2 = %3").arg(table, cle).arg(id))
            .toDouble();
    }
    // Counts the rows of the whole table, for all pupils, so the tests compare a count before with
    // a count after.
    static int Lignes(const QString &table)
    {
        return Nombre(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    }

    // Goes through the same function as a typed payment, so the user's meal right and the amount
    // rule apply here too. Each call writes a row.
    TRepasPaiement *Paiement(TEleve *e, int euros, int type = kPaiementRepasLiquide)
    {
        return AjoutePaiementRepas(
            *y, e->ELEVE_ID, {Currency::FromInt(euros), Day(2024, 10, 1), type, QStringLiteral("versement")});
    }
    // The paying pupil given is always a, whoever owns the source; a source of b's is therefore
    // refused. The fee is passed for the fee module alone. A refusal comes back in Refus, which
    // the caller has to check before using Debit.
    TResultatTransfertRepas Transfert(TRepasPaiement &source, const QString &module, TEleve *cible, int euros)
    {
        return TransferePaiementRepas(*y, source, *a,
                                      {module, cible, module == kModuleTransfertFrais ? frais : nullptr,
                                       Currency::FromInt(euros), QStringLiteral("r")});
    }

    // Runs on the application's own connection but past its lists. A failed statement ends this
    // helper, not the test that called it.
    static void Execute(const QString &sql)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    // A statement raising on that change of the table, on either server.
    static void Panne(const QString &table, const QString &quand)
    {
        // PostgreSQL triggers call a function, so one is created first. OR REPLACE is needed
        // because FinPanne drops the trigger and leaves the function, which the next fault meets
        // again.
        if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL) {
            Execute(
                QStringLiteral("CREATE OR REPLACE FUNCTION argent_panne() RETURNS trigger AS $$ BEGIN RAISE "
                               "EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
            Execute(
                QStringLiteral("CREATE TRIGGER argent_panne BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION "
                               "argent_panne()")
                    .arg(quand, table));
        } else {
            // In SQLite, ABORT undoes the failing statement but keeps the transaction open with
            // its earlier rows. The debit disappears only if the code under test rolls back, which
            // is what the fault test looks for.
            Execute(QStringLiteral(
                        "CREATE TRIGGER argent_panne BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'panne'); "
                        "END")
                        .arg(quand, table));
        }
    }
    // PostgreSQL wants the table's name to drop a trigger, SQLite takes the trigger's name alone.
    // The name is the same for every fault, so one must be ended before the next is set.
    static void FinPanne(const QString &table)
    {
        Execute(DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL
                    ? QStringLiteral("DROP TRIGGER argent_panne ON ") + table
                    : QStringLiteral("DROP TRIGGER argent_panne"));
    }

    TUser savedUser;
    // Owns the year; a, b and frais are plain pointers into it and would dangle if it were loaded
    // again during a test.
    std::unique_ptr<TEcole> y;
    TEleve *a = nullptr;
    TEleve *b = nullptr;
    TFrais *frais = nullptr;
};

TEST_F(ArgentRepas, AmountTypedMustBeAboveZeroWithTwoDecimals)
{
    // The amount is typed with a decimal comma. 0,01 is the smallest accepted; 1,234 is refused
    // for its third decimal rather than rounded, and an empty text gets the same message as zero.
    const QList<QPair<QString, bool>> cas{{QStringLiteral("12,50"), true},
                                          {QStringLiteral("0,01"), true},
                                          {QStringLiteral("0"), false},
                                          {QStringLiteral("-3"), false},
                                          {QStringLiteral("1,234"), false},
                                          {QStringLiteral("abc"), false},
                                          {QString(), false}};
    for (const auto &[texte, accepte] : cas) {
        SCOPED_TRACE(texte.toStdString());
        Currency m;
        const QString refus = ControleMontantArgentRepas(texte, &m);
        EXPECT_EQ(refus.isEmpty(), accepte);
        if (!accepte)
            EXPECT_EQ(refus, QStringLiteral("Veuillez indiquer un montant supérieur à 0 euro"));
    }
    // The logic refuses it too, before writing anything.
    const int avant = Lignes(QStringLiteral("REPAS_PAIEMENT"));
    // A typed text is refused by a returned message, but an amount that reaches the logic raises.
    // 1.005 fails on its third decimal.
    EXPECT_THROW(AjoutePaiementRepas(*y, a->ELEVE_ID,
                                     {Currency::FromString(QStringLiteral("1.005")), Day(2024, 10, 1)}),
                 EDistributor);
    // A refund is typed as a positive amount and negated when stored; -2 is refused, as it would
    // otherwise come out as money paid in.
    EXPECT_THROW(AjouteRemboursementRepas(*y, a->ELEVE_ID, {Currency::FromInt(-2), Day(2024, 10, 1)}),
                 EDistributor);
    // The table and the year's list are both held to the same number, which works as long as the
    // list contains all the rows of the table.
    EXPECT_EQ(Lignes(QStringLiteral("REPAS_PAIEMENT")), avant);
    EXPECT_EQ(y->GetRepasPaiements()->Count(), avant);
}

// A refund is stored negated, cash or transfer, counted among the refunds;
// changed and deleted like a payment.
TEST_F(ArgentRepas, RefundsAreStoredNegative)
{
    // A payment beside the refund shows that the two sums stay apart: payments remain 40 and are
    // not reduced to 27.5.
    Paiement(a, 40);
    TRepasPaiement *r = AjouteRemboursementRepas(
        *y, a->ELEVE_ID,
        {Currency::FromString(QStringLiteral("12.5")), Day(2024, 11, 4), 0, QStringLiteral("trop")});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Nombre(QStringLiteral(
                         "SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = %1 AND ELEVE_ID = %2 "
                         "AND MONTANT = -12.5 AND TYPE_PAIEMENT = 0 AND FLG_REMBOURSEMENT = 1 AND "
                         "ANNEE_SCOLAIRE = %3 AND AJOUTER_PAR = 'SECR'")
                         .arg(r->Id)
                         .arg(a->ELEVE_ID)
                         .arg(kYear)),
              1);
    // The sum of refunds keeps the stored sign, so it is -12.5 and a balance adds it.
    EXPECT_EQ(y->GetRepasPaiements()->SumRemboursements(a->ELEVE_ID, 0),
              Currency::FromString(QStringLiteral("-12.5")));
    EXPECT_EQ(y->GetRepasPaiements()->SumPaiements(a->ELEVE_ID, 0), Currency::FromInt(40));

    // The change also takes a positive amount: 5 typed is stored as -5, and the row stays flagged
    // as a refund while its type goes from 0 to 1.
    ModifieRemboursementRepas(*y, *r,
                              {Currency::FromInt(5), Day(2024, 11, 5), 1, QStringLiteral("virement")});
    EXPECT_EQ(Nombre(QStringLiteral(
                         "SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = %1 AND MONTANT = -5 "
                         "AND TYPE_PAIEMENT = 1 AND FLG_REMBOURSEMENT = 1")
                         .arg(r->Id)),
              1);
    // Kept before the deletion, because the row is then looked up by its id and r should no longer
    // be read.
    const int id = r->Id;
    SupprimeRemboursementRepas(*y, r);
    EXPECT_EQ(
        Nombre(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = %1").arg(id)),
        0);
    EXPECT_EQ(y->GetRepasPaiements()->FindById(id), nullptr);
    EXPECT_EQ(y->GetRepasPaiements()->SumRemboursements(a->ELEVE_ID, 0), Currency());
}

// Matched with a bank line: only the remark changes. Typed by hand: all.
// A transfer's row is refused.
TEST_F(ArgentRepas, BankPaymentKeepsAmountDateAndType)
{
    TRepasPaiements &liste = *y->GetRepasPaiements();
    // Built by hand because the typed entry used by Paiement carries no bank line. EXTRAIT_ID is
    // set here, and PaiementRepasVerrouille must tell this row from the typed one.
    auto *banque = new TRepasPaiement;
    banque->ELEVE_ID = a->ELEVE_ID;
    banque->MONTANT = Currency::FromInt(60);
    banque->TYPE_PAIEMENT = kPaiementRepasVirement;
    banque->DATE_PAIEMENT = Day(2024, 9, 20);
    banque->EXTRAIT_ID = 77;
    liste.AddSansControle(banque);
    ASSERT_TRUE(liste.Save());
    TRepasPaiement *main = Paiement(a, 20);
    ASSERT_TRUE(PaiementRepasVerrouille(*banque));
    ASSERT_FALSE(PaiementRepasVerrouille(*main));

    // Differs from both payments in amount, date and type, so a field that was kept cannot be
    // mistaken for one that was changed.
    const TSaisieArgentRepas saisie{Currency::FromInt(99), Day(2024, 12, 2), kPaiementRepasBancontact,
                                    QStringLiteral("note")};
    struct Cas
    {
        TRepasPaiement *p;
        double montant;
        int type;
        TDateTime date;
    };
    for (const Cas &c : {Cas{banque, 60, kPaiementRepasVirement, Day(2024, 9, 20)},
                         Cas{main, 99, kPaiementRepasBancontact, Day(2024, 12, 2)}}) {
        SCOPED_TRACE(c.p->EXTRAIT_ID);
        // No refusal for the bank payment either: the remark is saved and the other typed values
        // are dropped without a message, so 99 leaves its 60 in place.
        EXPECT_TRUE(ModifiePaiementRepas(*y, *c.p, saisie).isEmpty());
        // Read again from the table, since the object in memory could show values that were never
        // written.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT * FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :i"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(c.p->Id);
        q.Open();
        EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("MONTANT")).AsFloat(), c.montant);
        EXPECT_EQ(q.FieldByName(QStringLiteral("TYPE_PAIEMENT")).AsInteger(), c.type);
        EXPECT_EQ(DateOnly(q.FieldByName(QStringLiteral("DATE_PAIEMENT")).AsDateTime()), c.date);
        EXPECT_EQ(q.FieldByName(QStringLiteral("REMARQUE")).AsString(), QStringLiteral("note"));
    }

    TRepasPaiement *source = Paiement(a, 30);
    const TResultatTransfertRepas t = Transfert(*source, kModuleTransfertRepas, b, 10);
    ASSERT_TRUE(t.Refus.isEmpty());
    // Refused by a returned message, not an exception, and before any write: the debit is still
    // -10 afterwards.
    EXPECT_EQ(ModifiePaiementRepas(*y, *t.Debit, saisie),
              QStringLiteral("Impossible de modifier un paiement de type \"Transfert\""));
    EXPECT_DOUBLE_EQ(
        Montant(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("REPAS_PAIEMENT_ID"), t.Debit->Id), -10);
}

// A negative row stays negative; the other row of the transfer follows in
// its own table.
TEST_F(ArgentRepas, LinkedRowsFollowTheSignRule)
{
    // The current amount gives the sign, the typed one gives the size: -10 becomes -7 whether 7 or
    // -7 is typed. A current 0 counts as positive, and a typed 0 gives 0.
    struct Signe
    {
        int actuel, saisi, attendu;
    };
    for (const Signe &s :
         {Signe{5, 7, 7}, Signe{0, 7, 7}, Signe{-10, 7, -7}, Signe{-10, -7, -7}, Signe{-10, 0, 0}})
        EXPECT_EQ(MontantSigneLigneLiee(Currency::FromInt(s.actuel), Currency::FromInt(s.saisi)),
                  Currency::FromInt(s.attendu))
            << s.actuel << " " << s.saisi;

    // Where to find the credit: the debit is in the meal table whatever the module, the credit in
    // the table named here.
    struct Cas
    {
        QString module, table, cle;
    };
    const QList<Cas> cas{
        {kModuleTransfertRepas, QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("REPAS_PAIEMENT_ID")},
        {kModuleTransfertFrais, QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("FRAIS_PAIEMENT_ID")},
        {kModuleTransfertGarderie, QStringLiteral("GARDERIE_PAIEMENT"),
         QStringLiteral("GARDERIE_PAIEMENT_ID")}};
    // 50 covers the four transfers of 10 made below. Each of the first three is cut to 4 after it
    // is made, so 38 is left when the last one is asked for.
    TRepasPaiement *source = Paiement(a, 50);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.module.toStdString());
        const TResultatTransfertRepas t = Transfert(*source, c.module, b, 10);
        ASSERT_TRUE(t.Refus.isEmpty()) << t.Refus.toStdString();
        // 4 is typed on a debit of -10: the debit becomes -4 and its credit 4. The object in
        // memory must follow as well as the two rows.
        ModifieLigneLieeRepas(*y, *t.Debit, {Currency::FromInt(4), Day(2024, 12, 3), 0, QStringLiteral("m")});
        EXPECT_EQ(t.Debit->MONTANT, Currency::FromInt(-4));
        EXPECT_DOUBLE_EQ(
            Montant(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("REPAS_PAIEMENT_ID"), t.Debit->Id), -4);
        EXPECT_DOUBLE_EQ(Montant(c.table, c.cle, t.CreditId), 4);
    }
    // From the credit side of a meal transfer: 7 on the credit, -7 on the
    // debit of the other pupil.
    const TResultatTransfertRepas t = Transfert(*source, kModuleTransfertRepas, b, 10);
    TRepasPaiement *credit = y->GetRepasPaiements()->FindById(t.CreditId);
    ASSERT_NE(credit, nullptr);
    ModifieLigneLieeRepas(*y, *credit, {Currency::FromInt(7), Day(2024, 12, 3), 0, QString()});
    EXPECT_DOUBLE_EQ(
        Montant(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("REPAS_PAIEMENT_ID"), t.CreditId), 7);
    EXPECT_DOUBLE_EQ(
        Montant(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("REPAS_PAIEMENT_ID"), t.Debit->Id), -7);
}

// Each module: the debit on this pupil, the credit in the module's table,
// each naming the other and both the source; the maximum falls by every
// debit, whichever account it went to.
TEST_F(ArgentRepas, TransfersToEachModule)
{
    // The codes expected in each table. They are not the same everywhere: a credit is of type 5 in
    // the meal and childcare tables but 4 in the fee table, and the module code is 0, 1 or 3 on
    // both rows.
    struct Cas
    {
        QString module, table, cle;
        int typeCredit, codeDebit, codeCredit;
        QString remarque;
        bool parentCredit; // the other tables' credits name no meal payment
    };
    const QString nom = NomAfficheTransfert(*b);
    const QList<Cas> cas{
        {kModuleTransfertRepas, QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("REPAS_PAIEMENT_ID"), 5, 0,
         0, QStringLiteral("Transfert vers l'élève ") + nom + QStringLiteral(" dans le module repas"), true},
        {kModuleTransfertFrais, QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("FRAIS_PAIEMENT_ID"), 4, 1,
         1,
         QStringLiteral("Transfert vers l'élève ") + nom + QStringLiteral(" dans le module frais scolaire"),
         false},
        {kModuleTransfertGarderie, QStringLiteral("GARDERIE_PAIEMENT"),
         QStringLiteral("GARDERIE_PAIEMENT_ID"), 5, 3, 3,
         QStringLiteral("Transfert vers l'élève ") + nom + QStringLiteral(" dans le module garderie"),
         false}};
    TRepasPaiement *source = Paiement(a, 50);
    // The source as the transfer dialog describes it. The dialog's maximum and the meal module's
    // own are compared at each step, so that the window cannot offer an amount the logic would
    // refuse.
    const TSourcePaiementTransfert dialogue{TSourceTransfert::Repas, nullptr, source->Id, a->ELEVE_ID, false};
    // Falls from 50 to 40, 30 and 20, one step for each module.
    Currency reste = Currency::FromInt(50);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.module.toStdString());
        const TResultatTransfertRepas t = Transfert(*source, c.module, b, 10);
        ASSERT_TRUE(t.Refus.isEmpty()) << t.Refus.toStdString();
        const TRepasPaiement &d = *t.Debit;
        EXPECT_EQ(d.ELEVE_ID, a->ELEVE_ID);
        EXPECT_EQ(d.MONTANT, Currency::FromInt(-10));
        EXPECT_EQ(d.REMARQUE, c.remarque);
        // PARENT_PAIEMENT_ID leads back to the payment the money came from, TRANSFERT_LIER_ID to
        // the other row of this transfer. Deletion relies on both, so a wrong value here would
        // leave rows behind there.
        EXPECT_EQ(
            Nombre(QStringLiteral(
                       "SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = %1 AND ELEVE_ID = "
                       "%2 AND MONTANT = -10 AND TYPE_PAIEMENT = 5 AND PARENT_PAIEMENT_ID = %3 AND "
                       "TRANSFERT_LIER_ID = %4 AND MODULE_TYPE_TRANSFERT = %5 AND "
                       "FLG_REMBOURSEMENT = 0")
                       .arg(d.Id)
                       .arg(a->ELEVE_ID)
                       .arg(source->Id)
                       .arg(t.CreditId)
                       .arg(c.codeDebit)),
            1);
        // The parent must be 0 in the fee and childcare tables: a meal payment's id stored there
        // would read as the id of an unrelated row of that table.
        EXPECT_EQ(Nombre(QStringLiteral(
                             "SELECT COUNT(*) FROM %1 WHERE %2 = %3 AND ELEVE_ID = %4 AND MONTANT = 10 AND "
                             "TYPE_PAIEMENT = %5 AND PARENT_PAIEMENT_ID = %6 AND TRANSFERT_LIER_ID = %7 AND "
                             "MODULE_TYPE_TRANSFERT = %8 AND REMARQUE = 'r'")
                             .arg(c.table, c.cle)
                             .arg(t.CreditId)
                             .arg(b->ELEVE_ID)
                             .arg(c.typeCredit)
                             .arg(c.parentCredit ? source->Id : 0)
                             .arg(d.Id)
                             .arg(c.codeCredit)),
                  1);
        reste -= Currency::FromInt(10);
        EXPECT_EQ(MaximumTransfertRepas(*y->GetRepasPaiements(), source->Id), reste);
        EXPECT_EQ(MaximumTransfert(*y, dialogue), reste);
    }
    // Pupil b has a single fee payment at this point, so the first value read is that of the
    // transfer. It must carry the fee chosen in the dialog.
    EXPECT_EQ(
        Nombre(QStringLiteral("SELECT FRAIS_ID FROM FRAIS_PAIEMENT WHERE ELEVE_ID = %1").arg(b->ELEVE_ID)),
        frais->Id);
    // The payment's balance of the meal table keeps its meaning: only the
    // meal credit left it.
    EXPECT_EQ(y->GetRepasPaiements()->GetSoldePaiement(source->Id), Currency::FromInt(40));

    // The same pupil: named by account; refused within the meal module.
    EXPECT_EQ(Transfert(*source, kModuleTransfertFrais, a, 1).Debit->REMARQUE,
              QStringLiteral("Transfert vers le compte frais scolaire"));
    const int lignes = Lignes(QStringLiteral("REPAS_PAIEMENT"));
    EXPECT_EQ(Transfert(*source, kModuleTransfertRepas, a, 1).Refus,
              QStringLiteral("Impossible de transférer le montant d'un élève sur lui même."));
    // Three transfers of 10 and one of 1 leave 19 of the 50, so 20 is just over the limit.
    EXPECT_EQ(Transfert(*source, kModuleTransfertRepas, b, 20).Refus,
              QStringLiteral("Le montant du transfert est supérieur à la limite autorisée"));
    // The payment is b's while Transfert names a as the paying pupil: a source that is not in that
    // pupil's account counts as no payment selected.
    TRepasPaiement *deB = Paiement(b, 10);
    EXPECT_EQ(Transfert(*deB, kModuleTransfertRepas, b, 1).Refus,
              QStringLiteral("Veuillez sélectionner un paiement."));
    const int apresAutre = Lignes(QStringLiteral("REPAS_PAIEMENT"));
    // The one new row is b's own payment, so none of the three refused transfers wrote a debit
    // before refusing.
    EXPECT_EQ(lignes + 1, apresAutre);
    EXPECT_EQ(Lignes(QStringLiteral("REPAS_PAIEMENT")), apresAutre);
}

// The payment goes with the transfers taken from it and their other rows,
// each in the table its code names; another payment stays. A carried-over
// balance is refused.
TEST_F(ArgentRepas, DeletionOverThreeTables)
{
    // A third pupil, so that the two meal transfers have different receivers and the deletion has
    // to follow more than one.
    TEleve *c = PupilOfClass(*y, '1');
    ASSERT_NE(c, nullptr);
    TRepasPaiement *source = Paiement(a, 50);
    TRepasPaiement *autre = Paiement(a, 30);
    ASSERT_TRUE(Transfert(*source, kModuleTransfertRepas, b, 10).Refus.isEmpty());
    ASSERT_TRUE(Transfert(*source, kModuleTransfertRepas, c, 5).Refus.isEmpty());
    const int creditFrais = Transfert(*source, kModuleTransfertFrais, b, 8).CreditId;
    const int creditGarderie = Transfert(*source, kModuleTransfertGarderie, b, 7).CreditId;
    // The control: a transfer taken from the other payment, to the same pupil and the same fee
    // table as one that will be deleted.
    const TResultatTransfertRepas reste = Transfert(*autre, kModuleTransfertFrais, b, 3);
    const int id = source->Id;

    // Added straight to the list, as a balance carried over from another year is not typed by
    // hand. The flag, with its type, is what the refusal is tested on.
    auto *report = new TRepasPaiement;
    report->ELEVE_ID = a->ELEVE_ID;
    report->MONTANT = Currency::FromInt(12);
    report->TYPE_PAIEMENT = kPaiementRepasTransfertAnnee;
    report->FLG_REPORT_QUIO = true;
    y->GetRepasPaiements()->AddSansControle(report);
    ASSERT_TRUE(y->GetRepasPaiements()->Save());
    EXPECT_EQ(SupprimePaiementRepas(*y, report),
              QStringLiteral("Ce paiement fait partie du transfert de solde"));
    EXPECT_NE(y->GetRepasPaiements()->FindById(report->Id), nullptr);
    // Counted after the refused deletion, so the carried-over row is in the number and has to be
    // there afterwards too.
    const int repasAvant = Lignes(QStringLiteral("REPAS_PAIEMENT"));

    EXPECT_TRUE(SupprimePaiementRepas(*y, source).isEmpty());
    // The source, four meal rows of the two meal transfers and the two debits
    // of the other modules.
    EXPECT_EQ(Lignes(QStringLiteral("REPAS_PAIEMENT")), repasAvant - 7);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = %1 OR "
                                    "PARENT_PAIEMENT_ID = %1")
                         .arg(id)),
              0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1")
                         .arg(creditFrais)),
              0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM GARDERIE_PAIEMENT WHERE GARDERIE_PAIEMENT_ID = %1")
                         .arg(creditGarderie)),
              0);
    // The lists of the other two modules must lose their credits as well, or a window using this
    // same year would still show them.
    EXPECT_EQ(y->GetPaiementsEleves()->FindById(creditFrais), nullptr);
    EXPECT_EQ(y->GetGarderies()->GetPaiements()->FindById(creditGarderie), nullptr);
    for (int i = 0; i < y->GetRepasPaiements()->Count(); ++i)
        EXPECT_NE(y->GetRepasPaiements()->GetItem(i)->PARENT_PAIEMENT_ID, id);
    // The other payment and its transfer stay.
    EXPECT_NE(y->GetRepasPaiements()->FindById(reste.Debit->Id), nullptr);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1")
                         .arg(reste.CreditId)),
              1);

    // A code 2 row names a fee row, never a childcare one, and only the fee
    // row naming it back: reste's credit names another meal row and stays.
    auto ligneCode2 = [&] {
        // Saved without its link: a row and its counterpart name each other, so both need an id
        // before either link can be filled in.
        auto *p = new TRepasPaiement;
        p->ELEVE_ID = a->ELEVE_ID;
        p->MONTANT = Currency::FromInt(-3);
        p->TYPE_PAIEMENT = kPaiementRepasTransfert;
        p->MODULE_TYPE_TRANSFERT = kArgentRepasVersFraisAncien;
        y->GetRepasPaiements()->AddSansControle(p);
        EXPECT_TRUE(y->GetRepasPaiements()->Save());
        return p;
    };
    // This one will name a fee row that does not name it back; the next one gets a true pair.
    TRepasPaiement *etranger = ligneCode2();
    TRepasPaiement *ancien = ligneCode2();
    auto *recu = new TPaiementEleve;
    recu->ELEVE_ID = b->ELEVE_ID;
    recu->MONTANT = Currency::FromInt(3);
    recu->TYPE_PAIEMENT = kPaiementFraisTransfert;
    recu->FRAIS_ID = frais->Id;
    recu->TRANSFERT_LIER_ID = ancien->Id;
    recu->MODULE_TYPE_TRANSFERT = kTransfertVersFrais;
    y->GetPaiementsEleves()->AddWithoutGuard(recu);
    ASSERT_TRUE(y->GetPaiementsEleves()->Save());
    const int recuId = recu->Id;
    // The links are set now that the ids exist, hence the second save. The credit of reste already
    // names its own debit, so this link goes one way only.
    etranger->TRANSFERT_LIER_ID = reste.CreditId;
    ancien->TRANSFERT_LIER_ID = recuId;
    for (TRepasPaiement *p : {etranger, ancien})
        y->GetRepasPaiements()->AddSansControle(p);
    ASSERT_TRUE(y->GetRepasPaiements()->Save());
    const int garderies = Lignes(QStringLiteral("GARDERIE_PAIEMENT"));
    const int fraisAvant = Lignes(QStringLiteral("FRAIS_PAIEMENT"));
    // A link in one direction is not enough to take the fee row along: the meal row goes and the
    // fee table keeps its count. The next deletion, with links both ways, removes exactly one fee
    // row.
    EXPECT_TRUE(SupprimePaiementRepas(*y, etranger).isEmpty());
    EXPECT_EQ(Lignes(QStringLiteral("FRAIS_PAIEMENT")), fraisAvant);
    EXPECT_TRUE(SupprimePaiementRepas(*y, ancien).isEmpty());
    EXPECT_EQ(Lignes(QStringLiteral("FRAIS_PAIEMENT")), fraisAvant - 1);
    EXPECT_EQ(
        Nombre(
            QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1").arg(recuId)),
        0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1")
                         .arg(reste.CreditId)),
              1);
    EXPECT_EQ(Lignes(QStringLiteral("GARDERIE_PAIEMENT")), garderies);
}

// A fault after the debit (the credit's insert, the links' update, a
// deletion in the childcare table) leaves every table and list as before;
// the same action succeeds once the fault is gone.
TEST_F(ArgentRepas, FaultBetweenDebitAndCreditLeavesNothing)
{
    TRepasPaiement *source = Paiement(a, 50);
    struct Cas
    {
        QString module, table, quand;
    };
    // For the two other modules the credit's insert fails. Within the meal table an insert fault
    // would already stop the debit, so the update is made to fail instead, once both rows are in
    // and their links are being written.
    const QList<Cas> cas{
        {kModuleTransfertFrais, QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("INSERT")},
        {kModuleTransfertGarderie, QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("INSERT")},
        {kModuleTransfertRepas, QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("UPDATE")}};
    // Three table counts, then the three matching lists. The order matters: the end of the test
    // uses the first three by position.
    auto etat = [this] {
        return QList<int>{Lignes(QStringLiteral("REPAS_PAIEMENT")),
                          Lignes(QStringLiteral("FRAIS_PAIEMENT")),
                          Lignes(QStringLiteral("GARDERIE_PAIEMENT")),
                          y->GetRepasPaiements()->Count(),
                          y->GetPaiementsEleves()->Count(),
                          y->GetGarderies()->GetPaiements()->Count()};
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.module.toStdString());
        const QList<int> avant = etat();
        Panne(c.table, c.quand);
        // The check does not end the test when it fails, so the fault is removed in any case
        // before the state is compared.
        EXPECT_THROW(Transfert(*source, c.module, b, 10), Exception);
        FinPanne(c.table);
        EXPECT_EQ(etat(), avant);
        // A source left marked as changed would be written by the next save, long after the
        // transfer that failed.
        EXPECT_EQ(source->State, osNoChange);
        // The same call without the fault has to pass: this shows that the trigger caused the
        // failure and that the lists can still be used after the rollback.
        const TResultatTransfertRepas t = Transfert(*source, c.module, b, 10);
        ASSERT_TRUE(t.Refus.isEmpty());
        EXPECT_EQ(
            Nombre(QStringLiteral("SELECT TRANSFERT_LIER_ID FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = %1")
                       .arg(t.Debit->Id)),
            t.CreditId);
    }

    // A deletion failing in the childcare table: every row and item stays.
    const QList<int> avant = etat();
    const int repas = y->GetRepasPaiements()->Count();
    // The source now has a transfer in each module, so its deletion must reach the childcare
    // table, where it fails.
    Panne(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("DELETE"));
    EXPECT_THROW(SupprimePaiementRepas(*y, source), Exception);
    FinPanne(QStringLiteral("GARDERIE_PAIEMENT"));
    EXPECT_EQ(etat(), avant);
    ASSERT_EQ(y->GetRepasPaiements()->Count(), repas);
    // The very same object, not a copy read again: a window holding this pointer can go on using
    // it.
    EXPECT_EQ(y->GetRepasPaiements()->FindById(source->Id), source);
    EXPECT_EQ(source->State, osNoChange);
    // A row still waiting in Deleted would be removed by a later, unrelated save.
    EXPECT_TRUE(y->GetRepasPaiements()->Deleted.isEmpty());
    EXPECT_TRUE(SupprimePaiementRepas(*y, source).isEmpty());
    // Five meal rows: the source, its three debits and the credit of the meal transfer. The fee
    // and childcare tables lose one credit each.
    EXPECT_EQ(Lignes(QStringLiteral("REPAS_PAIEMENT")), avant[0] - 5);
    EXPECT_EQ(Lignes(QStringLiteral("FRAIS_PAIEMENT")), avant[1] - 1);
    EXPECT_EQ(Lignes(QStringLiteral("GARDERIE_PAIEMENT")), avant[2] - 1);
}

} // namespace

namespace {

// Without the meal right nothing is tried; without the fee right a transfer
// to fees is refused by the fee side after the meal rows were written, and
// leaves nothing.
TEST_F(ArgentRepas, RightsRefuseBeforeOrRollBack)
{
    TRepasPaiement *source = Paiement(a, 50);
    const int repas = Lignes(QStringLiteral("REPAS_PAIEMENT"));
    const int items = y->GetRepasPaiements()->Count();

    TUser sansRepas = UtilisateurTousDroits();
    // Rights are bits of one mask, a bit for each module; this clears the meal one and leaves the
    // others.
    sansRepas.Autorisation &= ~(1 << ModuleDroit::Repas);
    CurrentUser = sansRepas;
    EXPECT_THROW(AjoutePaiementRepas(*y, a->ELEVE_ID, {Currency::FromInt(5), Day(2024, 10, 1)}),
                 EDroitRefuse);
    EXPECT_THROW(SupprimePaiementRepas(*y, source), EDroitRefuse);

    // Starts again from all rights, so the meal right is back and only the fee right is missing.
    TUser sansFrais = UtilisateurTousDroits();
    sansFrais.Autorisation &= ~(1 << ModuleDroit::FraisScolaire);
    CurrentUser = sansFrais;
    EXPECT_THROW(Transfert(*source, kModuleTransfertFrais, b, 10), EDroitRefuse);
    EXPECT_EQ(Lignes(QStringLiteral("REPAS_PAIEMENT")), repas);
    EXPECT_EQ(Lignes(QStringLiteral("FRAIS_PAIEMENT")), 0);
    EXPECT_EQ(y->GetRepasPaiements()->Count(), items);
    EXPECT_EQ(y->GetPaiementsEleves()->Count(), 0);
    // The maximum is worked out from the list, so 50 shows that the debit also left memory;
    // otherwise 40 would be offered.
    EXPECT_EQ(MaximumTransfertRepas(*y->GetRepasPaiements(), source->Id), Currency::FromInt(50));
    // Still without the fee right: a transfer that stays within the meal module does not need it,
    // and the refusal before it blocks nothing.
    EXPECT_TRUE(Transfert(*source, kModuleTransfertRepas, b, 10).Refus.isEmpty());
}

} // namespace
