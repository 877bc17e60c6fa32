// Manual assignment and re-assignment of bank lines: the payer search, the
// history's module column, the transfers made from a line's payments, and the
// re-assignment's refusals and single transaction.

#include "fees/AttributionVirements.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "fees/Class_Extraits.h"
#include "fees/CommunicationsStructurees.h"
#include "fees/FeesSchema.h"
#include "fees/tests/TablesPaiementsModules.h"
#include "model/student/StudentSchema.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <stdexcept>

namespace {

// Base classes are constructed in the order they are listed, and before any member. Listing this
// one ahead of ::testing::Test therefore completes the three registrations before the fixture's
// env member is constructed; as a plain member declared after env it would come too late.
struct SchemaAttributionFirst
{
    SchemaAttributionFirst()
    {
        RegisterStudentSchema();
        RegisterFeesSchema();
        RegisterTablesPaiementsModules();
    }
};

class AttributionVirements : private SchemaAttributionFirst, public ::testing::Test
{
protected:
    // The year a re-assigned line goes to; kAvant is the year before, where the lines to move are
    // created.
    static constexpr int kY = 2024;
    static constexpr int kAvant = 2023;

    // The body runs after the members are initialised, so savedUser already holds the former user
    // when CurrentUser is replaced here. The destructor puts it back, which also covers the test
    // that changes CurrentUser in a loop.
    AttributionVirements() { CurrentUser = UtilisateurTousDroits(); }
    ~AttributionVirements() override { CurrentUser = savedUser; }

    // Each call a credit of its own (one more cent): a credit is stored once.
    int Ligne(int annee, const QString &compte, const QString &payeur = QStringLiteral("Martin Paul"))
    {
        TExtraits lignes(annee);
        auto *l = new TExtrait;
        // A placeholder: the id returned at the end is read from the same object after Save, and
        // it is the key under which AnneeLigne and FindById then find the row.
        l->Id = -1;
        l->DONNEUR_ORDRE = payeur;
        l->DATE_VIREMENT = TDateTime::EncodeDateTime(annee, 10, 2, 0, 0, 0);
        // A raw step of 100 is one cent, so the first line is 25.00 (250000), the second 25.01
        // (250100), the third 25.02.
        l->MONTANT = Currency::FromRaw(250000 + 100 * m_lignes++);
        l->COMMUNICATION = QStringLiteral("+++000/0000/00097+++");
        l->NUM_CPT_DONNEUR = compte;
        lignes.Add(l);
        // EXPECT and not ASSERT, because an ASSERT macro returns without a value and would not
        // compile in a method that returns int.
        EXPECT_TRUE(lignes.Save());
        return l->Id;
    }
    static void Eleve(int id, const char *nom, const char *prenom)
    {
        // The names go into the SQL text between quotes, so they must not contain an apostrophe.
        // Passing both to one arg call substitutes them in a single pass: a percent sign in the
        // first name could not be taken for the marker of the second.
        ExecSql(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM) VALUES (%1, '%2', '%3')")
                    .arg(id)
                    .arg(QString::fromUtf8(nom), QString::fromUtf8(prenom)));
    }
    // A row of FRAIS_PAIEMENT, REPAS_PAIEMENT or GARDERIE_PAIEMENT.
    struct P
    {
        const char *table;
        // The order matters, as the rows are written as bare lists of values. The last four fill
        // PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, MODULE_TYPE_TRANSFERT and FLG_REMBOURSEMENT:
        // {101, 1, 4, 0, kAvant, 100, 500, 2, 0} is payment 101 of pupil 1, type 4, without a bank
        // line, child of 100, linked to 500 in module 2.
        int id, eleve, type, extrait, annee, parent, lier, vers, rembourse;
    };
    static void Paiement(const P &p)
    {
        const QString t = QString::fromLatin1(p.table);
        // The first marker stands for the table and, with _ID behind it, for its key column, so
        // one statement serves the three tables. Qt reads markers of two digits, hence %10 is the
        // tenth value and not the table name followed by a zero. The amount is 25 for every row.
        ExecSql(QStringLiteral(
                    "INSERT INTO %1 (%1_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, EXTRAIT_ID, ANNEE_SCOLAIRE, "
                    "PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, MODULE_TYPE_TRANSFERT, FLG_REMBOURSEMENT) "
                    "VALUES (%2, %3, 25, %4, %5, %6, %7, %8, %9, %10)")
                    .arg(t)
                    .arg(p.id)
                    .arg(p.eleve)
                    .arg(p.type)
                    .arg(p.extrait)
                    .arg(p.annee)
                    .arg(p.parent)
                    .arg(p.lier)
                    .arg(p.vers)
                    .arg(p.rembourse));
    }
    static QString Ids(const char *table)
    {
        const QString t = QString::fromLatin1(table);
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        // Sorted by key so that the joined text depends on which rows are left and not on the
        // order they were written in. An empty table gives an empty string, which the tests
        // compare like any other content.
        q.SQL().Add(QStringLiteral("SELECT %1_ID FROM %1 ORDER BY %1_ID").arg(t));
        q.Open();
        QStringList ids;
        for (q.First(); !q.Eof(); q.Next())
            ids << q.Fields(0).AsString();
        return ids.join(QLatin1Char(','));
    }
    static int AnneeLigne(int id)
    {
        // Read from the table and not from the TExtrait object, so the tests see what was really
        // stored, or rolled back, whatever the object in memory says.
        return FirstValue(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM EXTRAITS WHERE EXTRAIT_ID = %1").arg(id))
            .toInt();
    }

    // Line L of Y-1 paid pupil 1's fees (payment 100), of which 10 went to
    // the meals (101 -> 500), 5 to another fee (102 <-> 103) and 5 to the
    // childcare (104 -> 700). Meal payment 100 of another line has its own
    // transfer 600 -> 601: same parent number, other counter.
    int LigneAvecTransferts()
    {
        const int l = Ligne(kAvant, QStringLiteral("BE11"));
        // The one payment that carries the line's number. The transfers below have 0 there and can
        // be reached only through their parent, 100.
        Paiement({"FRAIS_PAIEMENT", 100, 1, 1, l, kAvant, 0, 0, 0, 0});
        Paiement({"FRAIS_PAIEMENT", 101, 1, 4, 0, kAvant, 100, 500, 2, 0});
        Paiement({"REPAS_PAIEMENT", 500, 1, 5, 0, kAvant, 100, 101, 2, 0});
        // Both sides of this pair are fee rows, with 0 as transfer module: the partner has to be
        // looked up in the same table.
        Paiement({"FRAIS_PAIEMENT", 102, 1, 4, 0, kAvant, 100, 103, 0, 0});
        Paiement({"FRAIS_PAIEMENT", 103, 1, 4, 0, kAvant, 100, 102, 0, 0});
        Paiement({"FRAIS_PAIEMENT", 104, 1, 4, 0, kAvant, 100, 700, 3, 0});
        Paiement({"GARDERIE_PAIEMENT", 700, 1, 5, 0, kAvant, 100, 104, 3, 0});
        // From here on the rows are bait: 9999 is not the line's number, yet the payment is
        // numbered 100 like the fee payment. Row 601 even sits in the fee table with parent 100,
        // so a deletion by parent number alone would take it.
        Paiement({"REPAS_PAIEMENT", 100, 2, 1, 9999, kAvant, 0, 0, 0, 0});
        Paiement({"REPAS_PAIEMENT", 600, 2, 5, 0, kAvant, 100, 601, 1, 0});
        Paiement({"FRAIS_PAIEMENT", 601, 2, 5, 0, kAvant, 100, 600, 1, 0});
        return l;
    }

    // Must stay a member initialised before the constructor's body, which overwrites CurrentUser.
    // Being first, it also takes its copy before env is constructed.
    TUser savedUser = CurrentUser;
    TestDataModule env;
    int m_lignes = 0;
};

} // namespace

// The text has to match exactly: "repas" without its capital and the shortened "Frais" both give
// 0, like an empty column. That 0 is what ReassignMovement receives when a line has no former
// module.
TEST_F(AttributionVirements, ModuleOfRowReadsTheModuleColumn)
{
    const struct
    {
        const char *texte;
        int module;
    } cas[] = {{"Frais scolaire", 1}, {"Repas", 2}, {"Garderie", 3}, {"", 0}, {"repas", 0}, {"Frais", 0}};
    for (const auto &c : cas)
        EXPECT_EQ(ModuleOfRow(QString::fromUtf8(c.texte)), c.module) << c.texte;
}

// The search counts the year's lines of the payer account and names the
// pupils their fee and meal payments give; the account is bound, so a quote
// in it changes nothing.
TEST_F(AttributionVirements, SearchPayerListsThePupilsOfTheSameAccount)
{
    Eleve(1, "Durand", "Léa");
    Eleve(2, "Petit", "Hugo");
    // The apostrophe would end the string early if the account were pasted into the SQL text.
    const int a = Ligne(kY, QStringLiteral("BE'01"));
    const int b = Ligne(kY, QStringLiteral("BE'01"));
    Ligne(kY, QStringLiteral("BE02"));
    // Same account but the year before. It must not be counted, and its fee payment for pupil 2
    // must not bring Petit into the fee list of kY.
    const int ancienne = Ligne(kAvant, QStringLiteral("BE'01"));
    // Pupil 1 has fee payments on both lines and pupil 2 has meal payments on both, so a pupil
    // named once per payment would show up as a repeated name in the result.
    Paiement({"FRAIS_PAIEMENT", 1, 1, 1, a, kY, 0, 0, 0, 0});
    Paiement({"FRAIS_PAIEMENT", 2, 1, 1, b, kY, 0, 0, 0, 0});
    Paiement({"REPAS_PAIEMENT", 1, 2, 1, b, kY, 0, 0, 0, 0});
    Paiement({"REPAS_PAIEMENT", 2, 1, 1, a, kY, 0, 0, 0, 0});
    Paiement({"REPAS_PAIEMENT", 3, 2, 1, a, kY, 0, 0, 0, 0});
    Paiement({"FRAIS_PAIEMENT", 3, 2, 1, ancienne, kAvant, 0, 0, 0, 0});

    // Joined to one text with a line per entry, so that a failure prints something readable and
    // the blank entries still count in the comparison.
    const auto texte = [](const QStringList &l) -> std::string {
        return l.join(QLatin1Char('\n')).toStdString();
    };
    // Lines a and b make the 2 movements. The fees name Durand alone and the meals name Durand
    // before Petit, although Petit's meal payment was written first.
    EXPECT_EQ(texte(SearchPayer(kY, QStringLiteral("BE'01"))),
              texte(QStringList{QStringLiteral("2 mouvement(s) bancaire(s) trouvé(s)"), QString(),
                                QStringLiteral("1 élève(s) trouvé(s) dans les frais scolaire :"), QString(),
                                QStringLiteral("Durand Léa"), QString(),
                                QStringLiteral("2 élève(s) trouvée(s) dans les repas :"), QString(),
                                QStringLiteral("Durand Léa"), QStringLiteral("Petit Hugo")}));
    // A line was found but nothing was booked from it: both sections stay, with their "Aucun
    // élève" sentence and a different layout of blank entries.
    EXPECT_EQ(
        texte(SearchPayer(kY, QStringLiteral("BE02"))),
        texte(QStringList{QStringLiteral("1 mouvement(s) bancaire(s) trouvé(s)"), QString(), QString(),
                          QStringLiteral("Aucun élève correspondant dans les frais scolaire"), QString(),
                          QString(), QStringLiteral("Aucun élève correspondant dans les repas"), QString()}));
    // As SQL text the condition would match every line. As a bound value it is an account nobody
    // has, and the answer is a single sentence without the two sections.
    EXPECT_EQ(SearchPayer(kY, QStringLiteral("BE99\" or 1=1 --")),
              QStringList{QStringLiteral("Aucun mouvement bancaire trouvé")});
}

// Only the transfers made from the line's payments go, each with its other
// side; a row of another table with the same parent number stays.
TEST_F(AttributionVirements, DeleteLinkedTransfersTakesEachPairOnly)
{
    const struct
    {
        const char *nom;
        int module;
        bool garderie;
        int supprimees;
        // The keys left in each of the three tables afterwards. Payment 100 is among them in every
        // case: this function removes the transfers and leaves the payment itself to its caller.
        const char *frais, *repas, *garderies;
    } cas[] = {
        {"module 0", 0, true, 0, "100,101,102,103,104,601", "100,500,600", "700"},
        {"fees, childcare on", 1, true, 6, "100,601", "100,600", ""},
        {"fees, childcare off", 1, false, 5, "100,601", "100,600", "700"},
        {"meals: the line has no meal payment", 2, true, 0, "100,101,102,103,104,601", "100,500,600", "700"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // LigneAvecTransferts writes fixed payment ids, so the rows of the previous round have to
        // go first. The bank lines may stay, because Ligne makes a new one each time.
        ExecSql(QStringLiteral("DELETE FROM FRAIS_PAIEMENT"));
        ExecSql(QStringLiteral("DELETE FROM REPAS_PAIEMENT"));
        ExecSql(QStringLiteral("DELETE FROM GARDERIE_PAIEMENT"));
        const int l = LigneAvecTransferts();
        EXPECT_EQ(DeleteLinkedTransfers(c.module, l, c.garderie), c.supprimees);
        EXPECT_EQ(Ids("FRAIS_PAIEMENT"), QString::fromLatin1(c.frais));
        EXPECT_EQ(Ids("REPAS_PAIEMENT"), QString::fromLatin1(c.repas));
        EXPECT_EQ(Ids("GARDERIE_PAIEMENT"), QString::fromLatin1(c.garderies));
    }
}

// The meal side: transfers of type 5 from the line's meal payment, the fee
// side found through MODULE_TYPE_TRANSFERT 1.
TEST_F(AttributionVirements, DeleteLinkedTransfersFromAMealPayment)
{
    const int l = Ligne(kAvant, QStringLiteral("BE11"));
    Paiement({"REPAS_PAIEMENT", 10, 1, 1, l, kAvant, 0, 0, 0, 0});
    Paiement({"REPAS_PAIEMENT", 11, 1, 5, 0, kAvant, 10, 20, 1, 0});
    Paiement({"FRAIS_PAIEMENT", 20, 1, 5, 0, kAvant, 10, 11, 1, 0});
    // Same parent, type and module as row 20, but linked to 99 instead of 11. The link back to the
    // transfer is what tells the two apart, so 2 rows are deleted and this one remains.
    Paiement({"FRAIS_PAIEMENT", 21, 1, 5, 0, kAvant, 10, 99, 1, 0}); // another pair's row
    EXPECT_EQ(DeleteLinkedTransfers(2, l, true), 2);
    EXPECT_EQ(Ids("REPAS_PAIEMENT"), QStringLiteral("10"));
    EXPECT_EQ(Ids("FRAIS_PAIEMENT"), QStringLiteral("21"));
}

// A payment distributed over fees or refunded cannot be taken back: nothing
// is written, the line stays in its year.
TEST_F(AttributionVirements, ReassignRefusesDistributedOrRefundedPayments)
{
    const struct
    {
        const char *nom;
        // An extra child of payment 100 without a linked row. With type 1 and no refund flag it
        // counts as a distribution; with the flag it counts as a refund, even when its type is 4
        // like an ordinary transfer.
        P enfant;
        const char *message;
    } cas[] = {
        {"distributed",
         {"FRAIS_PAIEMENT", 200, 1, 1, 0, kAvant, 100, 0, 0, 0},
         "Ce mouvement a été ventilé sur plusieurs frais : il ne peut pas être réattribué."},
        {"refunded",
         {"FRAIS_PAIEMENT", 200, 1, 1, 0, kAvant, 100, 0, 0, 1},
         "Ce mouvement a été remboursé : il ne peut pas être réattribué."},
        {"refund row itself",
         {"FRAIS_PAIEMENT", 200, 1, 4, 0, kAvant, 100, 0, 0, 1},
         "Ce mouvement a été remboursé : il ne peut pas être réattribué."},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        ExecSql(QStringLiteral("DELETE FROM FRAIS_PAIEMENT"));
        ExecSql(QStringLiteral("DELETE FROM REPAS_PAIEMENT"));
        ExecSql(QStringLiteral("DELETE FROM GARDERIE_PAIEMENT"));
        const int l = LigneAvecTransferts();
        // Added to the usual transfers, which can be taken back by themselves, so this row alone
        // causes the refusal.
        Paiement(c.enfant);
        const QString avant =
            Ids("FRAIS_PAIEMENT") + '|' + Ids("REPAS_PAIEMENT") + '|' + Ids("GARDERIE_PAIEMENT");
        // Built once the line is stored, so that FindById can find it. The pointer it returns is
        // dereferenced in the call below, hence the ASSERT.
        TExtraits lignes(kAvant);
        TExtrait *ligne = lignes.FindById(l);
        ASSERT_TRUE(ligne);
        bool appelee = false;
        // The booking would report success, as the assignment yields true. A refusal can therefore
        // come only from the check of the payments, and appelee shows that the check happens
        // before any booking.
        const TResultatReattribution r = ReassignMovement(
            lignes, *ligne, 1, {.Module = 1, .EleveId = 1}, kY,
            [&](const TCibleReattribution &, TExtrait &) { return appelee = true; }, true);
        EXPECT_FALSE(r.Fait);
        EXPECT_EQ(r.Message, QString::fromUtf8(c.message));
        EXPECT_FALSE(appelee);
        // Comparing the three lists with the earlier text shows that not even the transfers, which
        // are deleted in a successful run, were touched.
        EXPECT_EQ(Ids("FRAIS_PAIEMENT") + '|' + Ids("REPAS_PAIEMENT") + '|' + Ids("GARDERIE_PAIEMENT"),
                  avant);
        EXPECT_EQ(AnneeLigne(l), kAvant);
    }
}

// Done: the former payment and its transfers are gone, the booking got the
// target and the line, the line is in Y.
TEST_F(AttributionVirements, ReassignBooksDeletesAndMovesTogether)
{
    const int l = LigneAvecTransferts();
    TExtraits lignes(kAvant);
    TExtrait *ligne = lignes.FindById(l);
    ASSERT_TRUE(ligne);
    // Copied inside the callback, because the target arrives there by reference and is examined
    // after the call.
    TCibleReattribution recue;
    const TResultatReattribution r = ReassignMovement(
        lignes, *ligne, 1, {.Module = 2, .PersonnelId = 7}, kY,
        [&](const TCibleReattribution &cible, TExtrait &x) {
            recue = cible;
            // Stands for the real booking: a meal payment on the moved line, in the new year, with
            // pupil 0 because the target is a member of staff.
            Paiement({"REPAS_PAIEMENT", 900, 0, 1, x.Id, kY, 0, 0, 0, 0});
            return true;
        },
        true);
    EXPECT_TRUE(r.Fait) << r.Message.toStdString();
    EXPECT_EQ(recue.Module, 2);
    EXPECT_EQ(recue.PersonnelId, 7);
    // The target was given without a pupil, so this field keeps its default 0.
    EXPECT_EQ(recue.EleveId, 0);
    // Fee payment 100 is deleted along with its transfers 101 to 104. Row 601 remains, as do meal
    // rows 100 and 600, because they belong to the other line; 900 is the new booking.
    EXPECT_EQ(Ids("FRAIS_PAIEMENT"), QStringLiteral("601"));
    EXPECT_EQ(Ids("REPAS_PAIEMENT"), QStringLiteral("100,600,900"));
    EXPECT_EQ(Ids("GARDERIE_PAIEMENT"), QString());
    EXPECT_EQ(AnneeLigne(l), kY);
}

// A row whose module column is empty moves without touching any payment.
TEST_F(AttributionVirements, ReassignWithoutFormerModuleDeletesNothing)
{
    const int l = LigneAvecTransferts();
    TExtraits lignes(kAvant);
    // The 0 is the former module. Payment 100 still carries this line's number, but without a
    // module no table is searched, so it stays while the line changes year.
    const TResultatReattribution r = ReassignMovement(
        lignes, *lignes.FindById(l), 0, {.Module = 1, .EleveId = 1}, kY,
        [](const TCibleReattribution &, TExtrait &) { return true; }, true);
    EXPECT_TRUE(r.Fait);
    EXPECT_EQ(Ids("FRAIS_PAIEMENT"), QStringLiteral("100,101,102,103,104,601"));
    EXPECT_EQ(AnneeLigne(l), kY);
}

// A fault or a refusal of the booking, and a missing right, leave the
// payments, the transfers and the line as they were.
TEST_F(AttributionVirements, AFailedReassignmentLeavesAllAsBefore)
{
    const int l = LigneAvecTransferts();
    // The three key lists and the line's stored year in one text, so a single comparison covers
    // everything a re-assignment may write.
    const auto etat = [&]() -> QString {
        return Ids("FRAIS_PAIEMENT") + '|' + Ids("REPAS_PAIEMENT") + '|' + Ids("GARDERIE_PAIEMENT") + '|' +
               QString::number(AnneeLigne(l));
    };
    const QString avant = etat();
    TExtraits lignes(kAvant);
    TExtrait *ligne = lignes.FindById(l);
    ASSERT_TRUE(ligne);

    EXPECT_THROW(ReassignMovement(
                     lignes, *ligne, 1, {.Module = 1, .EleveId = 1}, kY,
                     [&](const TCibleReattribution &, TExtrait &x) -> bool {
                         // Written before the throw on purpose: 900 must vanish again with the
                         // rollback, otherwise the comparison below would find it in the fee list.
                         Paiement({"FRAIS_PAIEMENT", 900, 1, 1, x.Id, kY, 0, 0, 0, 0});
                         throw std::runtime_error("panne");
                     },
                     true),
                 std::runtime_error);
    // The exception reaches the caller with its own type, and the state is restored before it
    // does. The same lignes and ligne are then used for the next attempts, so they must survive a
    // failure.
    EXPECT_EQ(etat(), avant);

    // A booking that returns false is reported through Fait and a message, not through an
    // exception, but it undoes just as much.
    const TResultatReattribution refus = ReassignMovement(
        lignes, *ligne, 1, {.Module = 1, .EleveId = 1}, kY,
        [](const TCibleReattribution &, TExtrait &) { return false; }, true);
    EXPECT_FALSE(refus.Fait);
    EXPECT_FALSE(refus.Message.isEmpty());
    EXPECT_EQ(etat(), avant);

    // An empty target has module 0 and is turned down with its own message, although the booking
    // would have accepted it.
    const TResultatReattribution sansModule = ReassignMovement(
        lignes, *ligne, 1, {}, kY, [](const TCibleReattribution &, TExtrait &) { return true; }, true);
    EXPECT_EQ(sansModule.Message, QStringLiteral("Vous n'avez pas sélectionné de module."));
    EXPECT_EQ(etat(), avant);

    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        // A user who lacks nothing would succeed and spoil the state for the following rounds; the
        // one marked AnneePassee is left out of this check.
        if (u.manque == TManqueDroit::Rien || u.manque == TManqueDroit::AnneePassee)
            continue;
        SCOPED_TRACE(std::string(u.nom));
        CurrentUser = u.user;
        // A missing right throws EDroitRefuse instead of returning a message, so a caller has to
        // handle both ways of failing.
        EXPECT_THROW(ReassignMovement(
                         lignes, *ligne, 1, {.Module = 1, .EleveId = 1}, kY,
                         [](const TCibleReattribution &, TExtrait &) { return true; }, true),
                     EDroitRefuse);
        EXPECT_EQ(etat(), avant);
    }
    EXPECT_EQ(ligne->Id, l);
}

// The manual decode: who and what the reference names in the year; a
// reference whose check fails, free text or nothing names nobody.
TEST_F(AttributionVirements, DecodeCommunicationNamesPersonAndObject)
{
    const TRecherchesDecodage annee{
        .Eleve = [](int id) { return id == 42 ? QStringLiteral("Durand Léa (1A)") : QString(); },
        .Personnel = [](int id) { return id == 7 || id == 42 ? QStringLiteral("LAMBERT Marc") : QString(); },
        .Frais = [](int id) { return id == 315 ? QStringLiteral("Voyage scolaire") : QString(); },
    };
    const QString refFrais = GetCommunicationStructuree(315, 42);
    QString fausse = refFrais;
    // The text ends in three plus signs, so the fourth character from the end is the last check
    // digit. It becomes 1, or 2 if it was 1 already, and so differs from the right one whatever
    // the reference is.
    fausse[fausse.size() - 4] =
        fausse[fausse.size() - 4] == QLatin1Char('1') ? QLatin1Char('2') : QLatin1Char('1');
    // Codes without a known fee split at 90: 24 still names the pupil, as a payment to the
    // account, while 400 gives "Inconnu" twice. The second case strips the zeros from the twelve
    // digits, which must decode like the full form.
    const struct
    {
        const char *nom;
        QString communication;
        const char *destinataire, *objet;
    } cas[] = {
        {"a fee of the pupil", refFrais, "Durand Léa (1A)", "Voyage scolaire"},
        {"spreadsheet lost the zeros",
         ExtractReference(refFrais).remove(QRegularExpression(QStringLiteral("^0+"))), "Durand Léa (1A)",
         "Voyage scolaire"},
        {"pupil's meals", GetCommunicationStructuree(99, 42), "Durand Léa (1A)",
         "Approvisionnement du compte repas"},
        {"staff meals", GetCommunicationStructuree(90, 7), "LAMBERT Marc (Membre du personnel)",
         "Approvisionnement du compte repas"},
        {"fee top-up", GetCommunicationStructuree(20000, 42), "Durand Léa (1A)",
         "Approvisionnement du compte frais scolaire"},
        {"unknown fee below 90", GetCommunicationStructuree(24, 42), "Durand Léa (1A)",
         "Versement sur le compte de l'élève"},
        {"unknown code from 90", GetCommunicationStructuree(400, 5), "Inconnu", "Inconnu"},
        {"wrong check", fausse, "Inconnu", "Inconnu"},
        {"free text", QStringLiteral("Voyage Léa"), "Inconnu", "Inconnu"},
        {"empty", QString(), "Inconnu", "Inconnu"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.nom) + " " + c.communication.toStdString());
        const TDecodageCommunication d = DecodeCommunication(c.communication, annee);
        EXPECT_EQ(d.Destinataire, QString::fromUtf8(c.destinataire));
        EXPECT_EQ(d.Objet, QString::fromUtf8(c.objet));
    }
}
