/*
 * Checks the printable documents of the meal accounts, first for pupils and then for staff:
 * account statements, invoices, meal statements and refund recaps. The fixtures write types,
 * meals, payments and bank lines straight into the database; a test then loads the school year,
 * passes account holders and a period to a builder, and reads the returned tree of nodes and its
 * variables by name. Rows must therefore be inserted before LoadYear, and bank lines before
 * TExtraits is built. Amounts are given in cents, and a negative payment is a refund. The staff
 * tests also set global parameters that change which price is printed.
 */
#include "core/PaymentReference.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_Extraits.h"
#include "meals/Class_TypesRepas.h"
#include "meals/DocumentsCompteRepas.h"
#include "meals/tests/ComptesRepasFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/student/Class_Eleve.h"

namespace {

// The small school with two meal items, one of them paid by the
// organisations, and the pupils' meals, payments and refunds of the year.
class DocumentsCompteRepasDb : public ComptesRepasDb
{
protected:
    // Both ids are repeated as literals in the constructor's SQL, and 901 again in the staff
    // test's insert, so a change here must be made there too.
    static constexpr int kChaud = 901;
    static constexpr int kCpas = 902;

    DocumentsCompteRepasDb() : ComptesRepasDb(6, TDateTime::EncodeDateTime(2025, 6, 15, 10, 0, 0, 0))
    {
        // The hot meal has five different prices, so a test can tell which column was used. The
        // other item costs 5 everywhere and carries the organisations' flag.
        Exec(QStringLiteral("INSERT INTO REPAS_TYPE (REPAS_TYPE_ID, LIBELLE, MONTANT, TARIF_1, TARIF_2, TARIF_3, "
                            "TARIF_4, TYPE_REPAS, FLG_CPAS) VALUES (901, 'Repas chaud', 4, 3, 3.5, 4.5, 5, 1, 0), "
                            "(902, 'Repas CPAS', 5, 5, 5, 5, 5, 1, 1)"));
        // The tests pick pupils from this list by position and give each a role, such as in credit
        // or in debit.
        for (int i = 0; i < 4; ++i)
            ids << school.studentIds[i];
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    // The cost is what was charged for this meal and need not match the item's price; several
    // tests rely on the difference. The last argument marks the meal as billed.
    void Repas(int eleveId, int typeId, TDateTime jour, int centimes, bool facturer = false)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                                   "DATE_REPAS, COUT, ANNEE_SCOLAIRE, FLG_FACTURER) "
                                   "VALUES (:i, :e, 0, :t, :d, :c, :a, :f)"));
        // Keys come from a counter, so a test can add as many meals as it needs without choosing
        // ids.
        q.ParamByName(QStringLiteral("i")).SetAsInteger(++m_repas);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("t")).SetAsInteger(typeId);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("c")).SetAsCurrency(Cents(centimes));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        q.ParamByName(QStringLiteral("f")).SetAsInteger(facturer ? 1 : 0);
        q.ExecSQL();
    }
    // A payment (a refund when negative), from a bank line when extrait > 0.
    void Paiement(int eleveId, int centimes, TDateTime jour, int extrait = 0, bool cpas = false)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
                                   "TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, EXTRAIT_ID, "
                                   "FLG_CPAS) VALUES (:i, :e, 0, :m, 1, :d, :a, :r, :x, :c)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(++m_paiements);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(Cents(centimes));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        // The refund flag is derived from the sign, so the two cannot disagree: -2000 is stored as
        // -20.00 with the flag at 1.
        q.ParamByName(QStringLiteral("r")).SetAsInteger(centimes < 0 ? 1 : 0);
        // The default of 0 means that the payment came from no bank line. Refunds in these tests
        // are entered that way, and their accounts have to be found through the payments received.
        q.ParamByName(QStringLiteral("x")).SetAsInteger(extrait);
        q.ParamByName(QStringLiteral("c")).SetAsInteger(cpas ? 1 : 0);
        q.ExecSQL();
    }
    // Inserts a bank line with its payer and account number. Its amount is fixed at 10 and
    // unrelated to the payments that refer to it, so no test may rely on it.
    static void Extrait(int id, const QString &donneur, const QString &compte)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO EXTRAITS (EXTRAIT_ID, DONNEUR_ORDRE, NUM_CPT_DONNEUR, MONTANT, "
                                   "ANNEE_SCOLAIRE) VALUES (:i, :d, :c, 10, :a)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("d")).SetAsString(donneur);
        q.ParamByName(QStringLiteral("c")).SetAsString(compte);
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        q.ExecSQL();
    }
    static void Organisme(int eleveId)
    {
        // The pupil may or may not have an information row already. The insert does nothing when
        // one exists, and the update that follows then finds a row in both cases.
        Exec(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID) VALUES (%1) ON CONFLICT (ELEVE_ID) DO NOTHING")
                 .arg(eleveId));
        Exec(QStringLiteral("UPDATE INFO_ELEVE SET ORGANISME_ID = 7 WHERE ELEVE_ID = %1").arg(eleveId));
    }
    static void Interne(int eleveId, bool interne)
    {
        Exec(QStringLiteral("UPDATE ETUDES SET CODE_INTEXT = '%1' WHERE ELEVE_ID = %2")
                 .arg(interne ? QLatin1Char('I') : QLatin1Char('E'))
                 .arg(eleveId));
    }
    // A holder is a pupil or a staff member; the slot that does not apply stays null. The pointers
    // are obtained from the school, so keep it alive as long as the list is used.
    QList<TTitulaireCompteRepas> Titulaires(TEcole &ecole, const QList<int> &liste) const
    {
        QList<TTitulaireCompteRepas> t;
        for (int id : liste)
            t << TTitulaireCompteRepas{ecole.GetEleveById(id), nullptr};
        return t;
    }
    static QList<TEleve *> Eleves(TEcole &ecole, const QList<int> &liste)
    {
        QList<TEleve *> e;
        for (int id : liste)
            e << ecole.GetEleveById(id);
        return e;
    }
    // "libellé=total" of the account section's lines.
    static QStringList LignesCompte(const TNoeudDocumentCompte &eleve)
    {
        QStringList lignes;
        const TNoeudDocumentCompte *compte = eleve.Enfant(QStringLiteral("Compte"));
        // Without an account section the result is an empty list, so the test fails on the
        // comparison instead of crashing on a null pointer.
        if (!compte)
            return lignes;
        for (const TNoeudDocumentCompte &l : compte->Enfants)
            lignes << l.Valeur(QStringLiteral("LibelleGarderie")) + u'=' + l.Valeur(QStringLiteral("Total"));
        return lignes;
    }
    // Formats an expected amount with the same routine for all tests, so that they check the sums
    // and not the layout of the currency.
    static QString A(int centimes) { return FormatMonnaie(Cents(centimes)); }

    QList<int> ids;
    // The staff fixture reuses both counters and adds 5000 to them for its own rows.
    int m_repas = 0;
    int m_paiements = 0;
};

// The account statement of March: what was paid, what was eaten before and
// within the period, the refund and the balance; April is ignored.
TEST_F(DocumentsCompteRepasDb, AccountStatementOfAPeriod)
{
    const int e = ids[0];
    // The dates fall on both sides of each bound: 28 February and 1 March, 31 March and 1 April.
    // Both days of the period itself must count.
    Paiement(e, 30000, Day(2024, 9, 5));
    Repas(e, kChaud, Day(2024, 10, 1), 10000);
    Repas(e, kChaud, Day(2025, 2, 28), 5000);
    Repas(e, kChaud, Day(2025, 3, 1), 2000);
    Repas(e, kChaud, Day(2025, 3, 31), 2000);
    Repas(e, kChaud, Day(2025, 4, 1), 700);
    Paiement(e, -2000, Day(2025, 3, 10));
    auto ecole = LoadYear();
    // The boolean chooses the document: false for the statement, true for the invoice that keeps
    // only accounts in debit.
    const TDocumentCompte d = ConstruitReleveCompteRepas(*ecole, Titulaires(*ecole, {e}), Day(2025, 3, 1),
                                                         Day(2025, 3, 31), false, Day(2025, 6, 15));
    ASSERT_TRUE(d.Imprimable()) << d.Message.toStdString();
    EXPECT_EQ(d.NomRapport, QStringLiteral("Relevé des repas du 1 mars 2025 au 31 mars 2025"));
    EXPECT_EQ(d.Variable(QStringLiteral("NomDocument")), QStringLiteral("Relevé du compte repas"));
    ASSERT_EQ(d.Eleves.size(), 1u);
    const TNoeudDocumentCompte &n = d.Eleves[0];
    // The balance is 300 paid, less 100 + 50 eaten before March, less 20 + 20 in March, less the
    // refund of 20, which leaves 90. The 7.00 of April must change none of these lines.
    EXPECT_EQ(LignesCompte(n),
              QStringList({QStringLiteral("Paiements reçus depuis la rentrée=") + A(30000),
                           QStringLiteral("Repas précédement facturés=") + A(15000),
                           QStringLiteral("Repas consommés du 1 mars 2025 au 31 mars 2025=") + A(4000),
                           QStringLiteral("Remboursement=") + A(-2000),
                           QStringLiteral("Le compte repas de votre enfant présente un solde positif=") + A(9000)}));
    EXPECT_EQ(n.Valeur(QStringLiteral("IsNegatif")), QStringLiteral("0"));
    const TNoeudDocumentCompte *repas = n.Enfant(QStringLiteral("Repas"));
    ASSERT_NE(repas, nullptr);
    ASSERT_EQ(repas->Enfants.size(), 1u);
    // The two March meals are of the same item, so they share one line of quantity 2 and total 40.
    EXPECT_EQ(repas->Enfants[0].Valeur(QStringLiteral("Qte")), QStringLiteral("2"));
    EXPECT_EQ(repas->Enfants[0].Valeur(QStringLiteral("Total")), A(4000));
    // The payment reference is printed one character per box, so checking the first and the
    // twentieth box covers both ends. A pupil's account uses code 99; the billed meals further
    // down use 98 and staff 90.
    const QString com = GetCommunicationStructuree(99, e);
    EXPECT_EQ(n.Valeur(QStringLiteral("COMMUNICATION1")), com.left(1));
    EXPECT_EQ(n.Valeur(QStringLiteral("COMMUNICATION20")), com.right(1));
}

// Statement and invoice over pupils in credit, in debit, at zero, without
// any movement, and paid in part by an organisation.
TEST_F(DocumentsCompteRepasDb, StatementAndInvoiceOverPupils)
{
    // Four pupils, four situations: 10.00 in credit, 12.50 in debit, 4.00 paid and eaten, and no
    // row at all.
    const int credit = ids[0], debit = ids[1], zero = ids[2], rien = ids[3];
    Paiement(credit, 1000, Day(2024, 9, 5));
    Repas(debit, kChaud, Day(2025, 3, 3), 1250);
    Paiement(zero, 400, Day(2024, 9, 5));
    Repas(zero, kChaud, Day(2025, 3, 4), 400);
    Organisme(credit);
    // Paid by the organisation: out of "précédement facturés" and "consommés".
    Repas(credit, kCpas, Day(2025, 1, 10), 500, true);
    // With the January meal this makes 10.00 of billed meals, exactly what the pupil paid. Were
    // they counted by mistake, the balance would drop from 10 to 0.
    Repas(credit, kCpas, Day(2025, 3, 10), 500, true);
    auto ecole = LoadYear();
    const QList<int> tous{credit, debit, zero, rien};
    const TDocumentCompte releve = ConstruitReleveCompteRepas(*ecole, Titulaires(*ecole, tous), Day(2025, 3, 1),
                                                              Day(2025, 3, 31), false, Day(2025, 6, 15));
    // Four holders give three nodes, because the pupil without any movement is dropped. The order
    // of the list is kept, so index 2 is the pupil at zero.
    ASSERT_EQ(releve.Eleves.size(), 3u);
    // There is no line for earlier meals, since the only one was the organisation's. The line for
    // the period stays, with a total of 0.
    EXPECT_EQ(LignesCompte(releve.Eleves[0]),
              QStringList({QStringLiteral("Paiements reçus depuis la rentrée=") + A(1000),
                           QStringLiteral("Repas consommés du 1 mars 2025 au 31 mars 2025=") + A(0),
                           QStringLiteral("Le compte repas de votre enfant présente un solde positif=") + A(1000)}));
    // A section without meals is not left empty; it gets one line of explanation in the label's
    // place.
    EXPECT_EQ(releve.Eleves[0].Enfant(QStringLiteral("Repas"))->Enfants[0].Valeur(QStringLiteral("LibelleGarderie")),
              QStringLiteral("Aucun repas durant cette période"));
    EXPECT_EQ(LignesCompte(releve.Eleves[2]).last(),
              QStringLiteral("Le compte repas de votre enfant est à zéro=") + A(0));

    const TDocumentCompte facture = ConstruitReleveCompteRepas(*ecole, Titulaires(*ecole, tous), Day(2025, 3, 1),
                                                               Day(2025, 3, 31), true, Day(2025, 6, 15));
    // Only an account below zero is invoiced: neither the one in credit nor the one at exactly
    // zero gets a node.
    ASSERT_EQ(facture.Eleves.size(), 1u);
    const TNoeudDocumentCompte &n = facture.Eleves[0];
    EXPECT_EQ(n.Texte, ecole->GetEleveById(debit)->GetNomPrenom());
    EXPECT_EQ(n.Valeur(QStringLiteral("IsNegatif")), QStringLiteral("1"));
    QString cases;
    for (int i = 1; i <= 10; ++i)
        cases += n.Valeur(QStringLiteral("EURO%1").arg(i));
    // The amount fills ten boxes from the right, in cents and without a separator: 12.50 becomes
    // 1250 after six blank boxes.
    EXPECT_EQ(cases, QStringLiteral("      1250"));
    // Compares only the 17 characters of the title, leaving the rest of the report name out of
    // this check.
    EXPECT_EQ(facture.NomRapport.left(17), QStringLiteral("Facture des repas"));

    const TDocumentCompte vide = ConstruitReleveCompteRepas(*ecole, Titulaires(*ecole, {rien}), Day(2025, 3, 1),
                                                            Day(2025, 3, 31), false, Day(2025, 6, 15));
    // With the dropped pupil as the only holder nothing remains, so the document must refuse to
    // print and say why.
    EXPECT_FALSE(vide.Imprimable());
    EXPECT_EQ(vide.Message, kAucuneInformationPeriode);
    EXPECT_TRUE(vide.MessageSimple);
}

// Categories 1 to 4 take their own tariff column. The others fall back to the item's base price,
// and so does category 2 once tariffs are switched off, which is the last case.
TEST_F(DocumentsCompteRepasDb, UnitPriceByCategory)
{
    auto ecole = LoadYear();
    const TTypeRepas *type = ecole->GetTypesRepas()->FindById(kChaud);
    ASSERT_NE(type, nullptr);
    struct Case
    {
        int categorie;
        bool tarifs;
        int centimes;
    } cases[] = {{1, true, 300}, {2, true, 350}, {3, true, 450}, {4, true, 500},
                 {0, true, 400}, {5, true, 400}, {6, true, 400}, {2, false, 400}};
    for (const Case &c : cases)
        EXPECT_EQ(PrixUnitaireReleveRepas(*type, c.categorie, c.tarifs), Cents(c.centimes))
            << c.categorie << " " << c.tarifs;
}

// Boarders' free meals, the others' charged meals, the organisation's billed
// meals; a pupil with nothing to list is left out without touching the others.
TEST_F(DocumentsCompteRepasDb, MealStatementsByKindOfPupil)
{
    const int interne = ids[0], externe = ids[1], organisme = ids[2], organismeSansRepas = ids[3];
    Interne(interne, true);
    // These three share the non-boarder code, so the two with an organisation must be kept out of
    // the externals' statement by something other than that code.
    for (int id : {externe, organisme, organismeSansRepas})
        Interne(id, false);
    // A free meal next to a charged one: the boarders' statement must list this one and leave the
    // 4.50 of the next day out.
    Repas(interne, kChaud, Day(2025, 3, 3), 0);
    Repas(interne, kChaud, Day(2025, 3, 4), 450);
    Repas(externe, kChaud, Day(2025, 3, 3), 350);
    Repas(externe, kChaud, Day(2025, 4, 3), 350);
    Organisme(organisme);
    Organisme(organismeSansRepas);
    Repas(organisme, kCpas, Day(2025, 3, 5), 500, true);
    // Outside the period, so absent from the invoice's lines, but still part of the total eaten.
    Repas(organisme, kCpas, Day(2025, 1, 5), 500, true);
    // Marked as billed, but of an ordinary item and not one paid by the organisations. The pupil
    // has nothing else, so the invoice must skip him.
    Repas(organismeSansRepas, kChaud, Day(2025, 3, 5), 400, true);
    // The last argument marks the payment as coming from the organisation, which is what the
    // invoice of billed meals counts as paid.
    Paiement(organisme, 300, Day(2025, 2, 1), 0, true);
    auto ecole = LoadYear();
    const QList<TEleve *> tous = Eleves(*ecole, {interne, externe, organisme, organismeSansRepas});
    const TDateTime d1 = Day(2025, 3, 1), d2 = Day(2025, 3, 31), jour = Day(2025, 6, 15);

    const TDocumentCompte internes = ConstruitReleveRepas(*ecole, tous, TReleveRepas::Internes, d1, d2, jour);
    ASSERT_EQ(internes.Eleves.size(), 1u);
    // The pupil's first child is the group and the group's children are the meal lines, hence the
    // two steps.
    const auto &repasInterne = internes.Eleves[0].Enfants.at(0).Enfants;
    ASSERT_EQ(repasInterne.size(), 1u);
    // The boarder was charged 0, yet the statement shows the item's base price of 4.00.
    EXPECT_EQ(repasInterne[0].Valeur(QStringLiteral("MONTANT")), QStringLiteral("4,00 €"));
    EXPECT_EQ(repasInterne[0].Valeur(QStringLiteral("MontantTotal")), QStringLiteral("4,00 €"));

    const TDocumentCompte externes = ConstruitReleveRepas(*ecole, tous, TReleveRepas::Externes, d1, d2, jour);
    ASSERT_EQ(externes.Eleves.size(), 1u);
    EXPECT_EQ(externes.Eleves[0].Valeur(QStringLiteral("NOM")), ecole->GetEleveById(externe)->GetNomMajuscule());
    // Here the charged price is printed: 3.50, not the item's 4.00. The April meal is outside the
    // period.
    EXPECT_EQ(externes.Eleves[0].Enfants.at(0).Enfants.at(0).Valeur(QStringLiteral("MONTANT")),
              QStringLiteral("3,50 €"));
    // Only a null string fails here; the test asks that the variable exists and says nothing about
    // its value.
    EXPECT_FALSE(externes.Variable(QStringLiteral("NomEcoleOfficiel")).isNull());

    const TDocumentCompte factures = ConstruitReleveRepas(*ecole, tous, TReleveRepas::Factures, d1, d2, jour);
    ASSERT_EQ(factures.Eleves.size(), 1u);
    // The totals are carried by the last meal line of the group, not by a node of their own.
    const TNoeudDocumentCompte &derniere = factures.Eleves[0].Enfants.at(0).Enfants.back();
    EXPECT_EQ(derniere.Valeur(QStringLiteral("MontantTotal")), QStringLiteral("5,00 €"));
    EXPECT_EQ(derniere.Valeur(QStringLiteral("TotalPaiement")), QStringLiteral("3,00 €"));
    // Eaten counts the January and March meals, 5 + 5 = 10, while the line total above counts
    // March alone. The balance is eaten less paid, 10 - 3 = 7, so a debt is positive here; on the
    // staff invoice it is negative.
    EXPECT_EQ(derniere.Valeur(QStringLiteral("TotalConsomme")), QStringLiteral("10,00 €"));
    EXPECT_EQ(derniere.Valeur(QStringLiteral("Solde")), QStringLiteral("7,00 €"));
    EXPECT_EQ(factures.Eleves[0].Valeur(QStringLiteral("COMMUNICATION1")),
              GetCommunicationStructuree(98, organisme).left(1));

    // The same boarder in a month without meals. This message is not a simple one, unlike that of
    // the account statement.
    const TDocumentCompte aucun =
        ConstruitReleveRepas(*ecole, Eleves(*ecole, {interne}), TReleveRepas::Internes, Day(2025, 4, 1),
                             Day(2025, 4, 30), jour);
    EXPECT_EQ(aucun.Message, kAucunRepasPeriode);
    EXPECT_FALSE(aucun.MessageSimple);
}

// The refund recap: one account, several accounts (first seen first), no
// refund in the period.
TEST_F(DocumentsCompteRepasDb, RefundRecapWithItsAccounts)
{
    // One pupil paid from one account, one from several, and one whose refund falls outside the
    // period.
    const int unCompte = ids[0], deuxComptes = ids[1], horsPeriode = ids[2];
    Extrait(71, QStringLiteral("DUPONT J"), QStringLiteral("BE11"));
    Extrait(72, QStringLiteral("DUPONT M"), QStringLiteral("BE22"));
    Extrait(73, QStringLiteral("DUPONT J"), QStringLiteral("BE11"));
    Paiement(unCompte, 5000, Day(2024, 9, 5), 71);
    // The refund names no bank line, so the account to pay back to is taken from the payment
    // received before.
    Paiement(unCompte, -1500, Day(2025, 3, 5));
    Paiement(deuxComptes, 2000, Day(2024, 9, 5), 72);
    Paiement(deuxComptes, 2000, Day(2024, 10, 5), 71);
    Paiement(deuxComptes, 2000, Day(2024, 11, 5), 73);
    Paiement(deuxComptes, -500, Day(2025, 3, 6));
    Paiement(deuxComptes, -250, Day(2025, 3, 7));
    Paiement(horsPeriode, -900, Day(2025, 5, 6));
    auto ecole = LoadYear();
    // Built after the bank lines are inserted, like the school, so that it can contain them.
    const TExtraits extraits(kYear);
    const TDocumentCompte d = ConstruitRecapRemboursementsRepas(
        *ecole, Eleves(*ecole, {unCompte, deuxComptes, horsPeriode}), extraits, Day(2025, 3, 1), Day(2025, 3, 31));
    // The third pupil does have a refund, but in May, so he gets no node.
    ASSERT_EQ(d.Eleves.size(), 2u);
    const TNoeudDocumentCompte &a = d.Eleves[0];
    // The expected name starts with a space, which is part of the value and must be kept in the
    // comparison.
    EXPECT_EQ(a.Valeur(QStringLiteral("nom")), u' ' + ecole->GetEleveById(unCompte)->GetNomPrenom());
    EXPECT_EQ(a.Valeur(QStringLiteral("montant")), A(1500));
    EXPECT_EQ(a.Valeur(QStringLiteral("DonneurOrdre")), QStringLiteral("DUPONT J"));
    EXPECT_EQ(a.Valeur(QStringLiteral("cptBancaire")), QStringLiteral("BE11"));
    // A single account is written on the pupil's own line and needs no children; children appear
    // once there are several.
    EXPECT_TRUE(a.Enfants.empty());
    const TNoeudDocumentCompte &b = d.Eleves[1];
    // Two refunds in the period, 5.00 + 2.50, are added up into one positive amount.
    EXPECT_EQ(b.Valeur(QStringLiteral("montant")), A(750));
    EXPECT_EQ(b.Valeur(QStringLiteral("cptBancaire")), QStringLiteral("Plusieurs disponibles"));
    ASSERT_EQ(b.Enfants.size(), 2u);
    EXPECT_EQ(b.Enfants[0].Valeur(QStringLiteral("cptBancaire2")), QStringLiteral("BE22"));
    EXPECT_EQ(b.Enfants[1].Valeur(QStringLiteral("cptBancaire2")), QStringLiteral("BE11"));
    EXPECT_EQ(d.Variable(QStringLiteral("MyPeriode")),
              QStringLiteral("Récapitulatifs des remboursements du ") + FormatDateAbbrev(Day(2025, 3, 1)) +
                  QStringLiteral(" au ") + FormatDateAbbrev(Day(2025, 3, 31)));

    // A one-day period that holds none of this pupil's refunds, which leaves the recap empty.
    const TDocumentCompte vide = ConstruitRecapRemboursementsRepas(*ecole, Eleves(*ecole, {horsPeriode}), extraits,
                                                                   Day(2025, 3, 1), Day(2025, 3, 1));
    EXPECT_EQ(vide.Message, kAucuneInformationPeriode);
}


// The same builder for a staff member: his own meals and payments, his
// reference (code 90), no pupil's section.
TEST_F(DocumentsCompteRepasDb, StaffVariantOfTheStatement)
{
    // The member is created directly in SQL, as the staff helpers belong to the fixture further
    // down.
    Exec(QStringLiteral("INSERT INTO PERSONNEL (PERSONNEL_ID, NOM, PRENOM, ADRESSE, NUMERO, CODE_POSTAL, LOCALITE) "
                        "VALUES (501, 'Dupont', 'Anne', 'Rue Haute', '3', '5000', 'Namur')"));
    // The pupil id is 0 and the member's id is filled in, which makes the meal his. It is charged
    // at 6.00, not at the item's 4.00, so the statement's amount shows which of the two was used.
    Exec(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, DATE_REPAS, "
                        "COUT, ANNEE_SCOLAIRE, FLG_FACTURER) VALUES (9001, 0, 501, 901, '2025-03-04 00:00:00', 6, "
                        "%1, 0)")
             .arg(kYear));
    Exec(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, TYPE_PAIEMENT, "
                        "DATE_PAIEMENT, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT) VALUES (9001, 0, 501, 2, 0, "
                        "'2024-09-05 00:00:00', %1, 0)")
             .arg(kYear));
    // A pupil's meal on the same day and of the same item, to catch a statement that would mix
    // pupils' meals with the member's.
    Repas(ids[0], kChaud, Day(2025, 3, 4), 700);
    auto ecole = LoadYear();
    TPersonnel *membre = ecole->GetPersonnels()->GetById(501);
    ASSERT_NE(membre, nullptr);
    // The invoice variant is asked for, so the member appears only because his account is in
    // debit.
    const TDocumentCompte d = ConstruitReleveCompteRepas(*ecole, {TTitulaireCompteRepas{nullptr, membre}},
                                                         Day(2025, 3, 1), Day(2025, 3, 31), true, Day(2025, 6, 15));
    ASSERT_EQ(d.Eleves.size(), 1u);
    const TNoeudDocumentCompte &n = d.Eleves[0];
    EXPECT_EQ(n.Valeur(QStringLiteral("nom")), QStringLiteral("DUPONT"));
    EXPECT_FALSE(n.Possede(QStringLiteral("Classe")));
    // Paid 2, eaten 6, balance -4; the pupil's 7.00 must not show. The wording addresses the
    // member himself instead of speaking of a child.
    EXPECT_EQ(LignesCompte(n),
              QStringList({QStringLiteral("Paiements reçus depuis la rentrée=") + A(200),
                           QStringLiteral("Repas consommés du 1 mars 2025 au 31 mars 2025=") + A(600),
                           QStringLiteral("Votre compte repas présente un solde négatif=") + A(-400)}));
    // A member's reference combines code 90 with his staff id.
    EXPECT_EQ(n.Valeur(QStringLiteral("COMMUNICATION1")), GetCommunicationStructuree(90, 501).left(1));
    EXPECT_EQ(n.Valeur(QStringLiteral("COMMUNICATION20")), GetCommunicationStructuree(90, 501).right(1));
}


// The staff side: members with their tariff, billing flag and free meals,
// their meals (billed or not) and payments.
class DocumentsPersonnelRepasDb : public DocumentsCompteRepasDb
{
protected:
    static constexpr int kPersonnel = 903; // 3,50; TARIF_4 4,00; TARIF_6 4,50

    DocumentsPersonnelRepasDb()
    {
        // The base price and the two tariff columns used for staff all differ, so a printed price
        // tells where it came from. Id 903 is also a literal in RepasMembre.
        Exec(QStringLiteral("INSERT INTO REPAS_TYPE (REPAS_TYPE_ID, LIBELLE, MONTANT, TARIF_4, TARIF_6, TYPE_REPAS, "
                            "FLG_CPAS) VALUES (903, 'Repas du personnel', 3.5, 4, 4.5, 1, 0)"));
    }
    // The tariff kind selects a price column when tariffs are on. The billing flag here belongs to
    // the member and is separate from the one on each meal; the billed invoice needs both.
    static void Membre(int id, const QString &nom, int typeTarif = 1, bool facturer = false)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO PERSONNEL (PERSONNEL_ID, NOM, PRENOM, ADRESSE, NUMERO, CODE_POSTAL, "
                                   "LOCALITE, TYPE_TARIF, FLG_FACTURER) "
                                   "VALUES (:i, :n, 'Anne', 'Rue Haute', '3', '5000', 'Namur', :t, :f)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("n")).SetAsString(nom);
        q.ParamByName(QStringLiteral("t")).SetAsInteger(typeTarif);
        q.ParamByName(QStringLiteral("f")).SetAsInteger(facturer ? 1 : 0);
        q.ExecSQL();
    }
    void RepasMembre(int personnelId, TDateTime jour, int centimes, bool facturer = false)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                                   "DATE_REPAS, COUT, ANNEE_SCOLAIRE, FLG_FACTURER) "
                                   "VALUES (:i, 0, :p, 903, :d, :c, :a, :f)"));
        // Pupils' and members' meals share one counter, and the offset keeps the members' keys in
        // a range of their own: after two pupil meals the next member meal gets 5003.
        q.ParamByName(QStringLiteral("i")).SetAsInteger(5000 + ++m_repas);
        q.ParamByName(QStringLiteral("p")).SetAsInteger(personnelId);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("c")).SetAsCurrency(Cents(centimes));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        q.ParamByName(QStringLiteral("f")).SetAsInteger(facturer ? 1 : 0);
        q.ExecSQL();
    }
    // A payment (a refund when negative), from a bank line when extrait > 0.
    void PaiementMembre(int personnelId, int centimes, TDateTime jour, int extrait = 0)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
                                   "TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, EXTRAIT_ID) "
                                   "VALUES (:i, 0, :p, :m, 1, :d, :a, :r, :x)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(5000 + ++m_paiements);
        q.ParamByName(QStringLiteral("p")).SetAsInteger(personnelId);
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(Cents(centimes));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        // As for pupils, the refund flag follows the sign of the amount.
        q.ParamByName(QStringLiteral("r")).SetAsInteger(centimes < 0 ? 1 : 0);
        q.ParamByName(QStringLiteral("x")).SetAsInteger(extrait);
        q.ExecSQL();
    }
    static QList<TPersonnel *> Membres(TEcole &ecole, const QList<int> &liste)
    {
        QList<TPersonnel *> m;
        for (int id : liste)
            m << ecole.GetPersonnels()->GetById(id);
        return m;
    }
    // The counterpart of Titulaires: the pupil slot is null and the member is set, which is what
    // makes the builder produce the staff variant.
    static QList<TTitulaireCompteRepas> TitulairesPersonnel(TEcole &ecole, const QList<int> &liste)
    {
        QList<TTitulaireCompteRepas> t;
        for (TPersonnel *m : Membres(ecole, liste))
            t << TTitulaireCompteRepas{nullptr, m};
        return t;
    }
    // "date libellé montant" of a member's meal lines, then the total.
    static QStringList LignesRepas(const TNoeudDocumentCompte &membre)
    {
        QStringList lignes;
        // Goes through the groups and then their lines, so the result is one flat list in printing
        // order whatever the number of groups.
        for (const TNoeudDocumentCompte &groupe : membre.Enfants)
            for (const TNoeudDocumentCompte &l : groupe.Enfants)
                lignes << l.Valeur(QStringLiteral("DateRepas")) + u' ' + l.Valeur(QStringLiteral("MONTANT"));
        return lignes;
    }
};

TEST_F(DocumentsPersonnelRepasDb, StaffUnitPriceByTariffKind)
{
    auto ecole = LoadYear();
    const TTypeRepas *type = ecole->GetTypesRepas()->FindById(kPersonnel);
    ASSERT_NE(type, nullptr);
    struct Case
    {
        bool tarifs;
        int typeTarif;
        int centimes;
    } cases[] = {{false, 2, 350}, {false, 1, 350}, {true, 1, 400}, {true, 2, 450}, {true, 0, 400}, {true, 3, 400}};
    for (const Case &c : cases)
        EXPECT_EQ(PrixUnitaireReleveRepasPersonnel(*type, c.typeTarif, c.tarifs), Cents(c.centimes))
            << c.tarifs << " " << c.typeTarif;
}

// The account statement and the invoice of the accounts in debit over
// members in credit, in debit, at zero, without any movement, and with
// payments but no meal in the period; a member eating for free who never paid.
TEST_F(DocumentsPersonnelRepasDb, StaffStatementAndDebitInvoiceOverMembers)
{
    // Tariffs are switched off for the first part, and the global must be set before the builders
    // run. Member 601 has kind 2, which has no effect until the switch is turned on at the end.
    GlobalParams.FLG_TARIF = false;
    Membre(601, QStringLiteral("Credit"), 2);
    Membre(602, QStringLiteral("Debit"));
    Membre(603, QStringLiteral("Zero"));
    Membre(604, QStringLiteral("Rien"));
    Membre(605, QStringLiteral("Paye"));
    // Free meals and no payment: nothing to tell him.
    Membre(606, QStringLiteral("Gratuit"));
    RepasMembre(606, Day(2025, 3, 6), 0);
    PaiementMembre(601, 2000, Day(2024, 9, 5));
    // One meal before the period, one on its first day and one after its last, so that each lands
    // in a different place or in none.
    RepasMembre(601, Day(2025, 2, 28), 350);
    RepasMembre(601, Day(2025, 3, 1), 350);
    RepasMembre(601, Day(2025, 4, 1), 350);
    PaiementMembre(601, -300, Day(2025, 3, 20));
    // The last of the three meals is on the closing day of the period and must be counted.
    for (int jour : {3, 4, 31})
        RepasMembre(602, Day(2025, 3, jour), 350);
    PaiementMembre(603, 350, Day(2024, 9, 5));
    RepasMembre(603, Day(2025, 3, 5), 350);
    PaiementMembre(605, 1000, Day(2024, 9, 5));
    auto ecole = LoadYear();
    const QList<int> tous{601, 602, 603, 604, 605, 606};
    const TDateTime d1 = Day(2025, 3, 1), d2 = Day(2025, 3, 31), jour = Day(2025, 6, 15);
    const QString periode = QStringLiteral("du 1 mars 2025 au 31 mars 2025");

    const TDocumentCompte releve =
        ConstruitReleveCompteRepas(*ecole, TitulairesPersonnel(*ecole, tous), d1, d2, false, jour);
    // Six members give four nodes. The one without any row is dropped, and so is the one with only
    // a free meal and no payment; a payment alone is enough to stay.
    ASSERT_EQ(releve.Eleves.size(), 4u);
    EXPECT_EQ(releve.Eleves[0].Texte, ecole->GetPersonnels()->GetById(601)->GetNomPrenom());
    // Paid 20, less 3.50 before the period, less 3.50 within it, less the refund of 3, which
    // leaves 10. The meal of 1 April is not counted.
    EXPECT_EQ(LignesCompte(releve.Eleves[0]),
              QStringList({QStringLiteral("Paiements reçus depuis la rentrée=") + A(2000),
                           QStringLiteral("Repas précédement facturés=") + A(350),
                           QStringLiteral("Repas consommés ") + periode + u'=' + A(350),
                           QStringLiteral("Remboursement=") + A(-300),
                           QStringLiteral("Votre compte repas présente un solde positif=") + A(1000)}));
    // Three meals of the debtor: quantity 3 at the item's price, whatever his tariff kind.
    const TNoeudDocumentCompte &debit = releve.Eleves[1];
    const TNoeudDocumentCompte &repasDebit = debit.Enfant(QStringLiteral("Repas"))->Enfants.at(0);
    EXPECT_EQ(repasDebit.Valeur(QStringLiteral("Qte")), QStringLiteral("3"));
    EXPECT_EQ(repasDebit.Valeur(QStringLiteral("PU")), A(350));
    EXPECT_EQ(repasDebit.Valeur(QStringLiteral("Total")), A(1050));
    // The dropped members come after this one in the list or in between the next, so index 2 is
    // still the member at zero and index 3 the one who paid without eating.
    EXPECT_EQ(LignesCompte(releve.Eleves[2]).last(), QStringLiteral("Votre compte repas est à zéro=") + A(0));
    EXPECT_EQ(releve.Eleves[3].Enfant(QStringLiteral("Repas"))->Enfants.at(0).Valeur(
                  QStringLiteral("LibelleGarderie")),
              QStringLiteral("Aucun repas durant cette période"));
    EXPECT_EQ(releve.Variable(QStringLiteral("NomDocument")), QStringLiteral("Relevé du compte repas"));

    const TDocumentCompte facture =
        ConstruitReleveCompteRepas(*ecole, TitulairesPersonnel(*ecole, tous), d1, d2, true, jour);
    // Only member 602 is below zero, with three meals at 3.50 and no payment. The boxes below
    // therefore show 1050 in cents, aligned to the right.
    ASSERT_EQ(facture.Eleves.size(), 1u);
    EXPECT_EQ(facture.Eleves[0].Valeur(QStringLiteral("IsNegatif")), QStringLiteral("1"));
    QString cases;
    for (int i = 1; i <= 10; ++i)
        cases += facture.Eleves[0].Valeur(QStringLiteral("EURO%1").arg(i));
    EXPECT_EQ(cases, QStringLiteral("      1050"));
    EXPECT_EQ(facture.Eleves[0].Valeur(QStringLiteral("COMMUNICATION1")),
              GetCommunicationStructuree(90, 602).left(1));

    // With tariffs by category: the member's kind prices the line.
    GlobalParams.FLG_TARIF = true;
    const TDocumentCompte tarife =
        ConstruitReleveCompteRepas(*ecole, TitulairesPersonnel(*ecole, {601}), d1, d2, false, jour);
    ASSERT_EQ(tarife.Eleves.size(), 1u);
    // The meal was charged at 3.50 and that row has not changed, yet the unit price is now 4.50:
    // it follows the member's kind and the switch, not the cost stored with the meal.
    EXPECT_EQ(tarife.Eleves[0].Enfant(QStringLiteral("Repas"))->Enfants.at(0).Valeur(QStringLiteral("PU")), A(450));
}

// The meal statement: the period's bounds included, the price charged or
// the item's, members without a meal left out; the invoice of billed meals:
// only members billed with billed meals, each with his own balance.
TEST_F(DocumentsPersonnelRepasDb, StaffMealStatementAndBilledInvoice)
{
    GlobalParams.REPA_COMPT = QStringLiteral("BE68539007547034");
    // The members differ by their billing flag: 613, 614 and 615 have it, 611, 612 and 616 do not.
    Membre(611, QStringLiteral("Bornes"));
    Membre(612, QStringLiteral("Absent"));
    Membre(613, QStringLiteral("Facture"), 1, true);
    Membre(614, QStringLiteral("Facture2"), 1, true);
    Membre(615, QStringLiteral("SansFacture"), 1, true);
    Membre(616, QStringLiteral("NonFacture"));
    RepasMembre(611, Day(2025, 2, 28), 400);
    RepasMembre(611, Day(2025, 3, 1), 400);
    // A free meal on the closing day. Depending on the tariff switch it is printed at 0 or at the
    // item's price.
    RepasMembre(611, Day(2025, 3, 31), 0);
    RepasMembre(611, Day(2025, 4, 1), 400);
    RepasMembre(612, Day(2025, 4, 2), 400);
    // Member 613 paid 10 and eats three meals of 4, of which only two are billed. The third stays
    // off the invoice but still weighs on his balance.
    PaiementMembre(613, 1000, Day(2024, 9, 5));
    RepasMembre(613, Day(2025, 3, 3), 400, true);
    RepasMembre(613, Day(2025, 3, 4), 400, true);
    RepasMembre(613, Day(2025, 3, 5), 400);
    RepasMembre(614, Day(2025, 3, 3), 500, true);
    // Member 615 is to be billed, but his March meal is not marked and his marked one is in April.
    // Member 616 has the opposite gap: a marked meal in March and no billing flag of his own.
    RepasMembre(615, Day(2025, 3, 3), 500);
    RepasMembre(615, Day(2025, 4, 3), 500, true);
    RepasMembre(616, Day(2025, 3, 3), 500, true);
    auto ecole = LoadYear();
    const TDateTime d1 = Day(2025, 3, 1), d2 = Day(2025, 3, 31), jour = Day(2025, 6, 15);

    struct Case
    {
        bool tarifs;
        QStringList lignes;
        QString total;
    } cases[] = {
        {true,
         {FormatDateLong(Day(2025, 3, 1)) + QStringLiteral(" 4,00 €"), FormatDateLong(Day(2025, 3, 31)) +
                                                                          QStringLiteral(" 0,00 €")},
         QStringLiteral("4,00 €")},
        {false,
         {FormatDateLong(Day(2025, 3, 1)) + QStringLiteral(" 3,50 €"), FormatDateLong(Day(2025, 3, 31)) +
                                                                          QStringLiteral(" 3,50 €")},
         QStringLiteral("7,00 €")},
    };
    for (const Case &c : cases) {
        // Names the failing variant in the output, since both passes run the same checks.
        SCOPED_TRACE(c.tarifs);
        GlobalParams.FLG_TARIF = c.tarifs;
        const TDocumentCompte d =
            ConstruitReleveRepasPersonnel(*ecole, Membres(*ecole, {611, 612}), false, d1, d2, jour);
        ASSERT_TRUE(d.Imprimable()) << d.Message.toStdString();
        EXPECT_EQ(d.Modele, QStringLiteral("DocReleverRepas"));
        // Member 612 has a meal in April only and must be left out without affecting the other.
        ASSERT_EQ(d.Eleves.size(), 1u);
        // This statement prints the surname as stored, while the account statement puts it in
        // capitals.
        EXPECT_EQ(d.Eleves[0].Valeur(QStringLiteral("NOM")), QStringLiteral("Bornes"));
        EXPECT_EQ(d.Eleves[0].Valeur(QStringLiteral("PERIODE2")), FormatDateLong(d2));
        EXPECT_EQ(LignesRepas(d.Eleves[0]), c.lignes);
        EXPECT_EQ(d.Eleves[0].Enfants.at(0).Enfants.back().Valeur(QStringLiteral("MontantTotal")), c.total);
        // Only the last line carries the total; the first must not have the value at all.
        EXPECT_FALSE(d.Eleves[0].Enfants.at(0).Enfants.front().Possede(QStringLiteral("MontantTotal")));
        EXPECT_EQ(d.Variable(QStringLiteral("NomRapportSSTitre")),
                  QStringLiteral("Détails des repas concernant la période comprise entre le 1 mars 2025 et le 31 "
                                 "mars 2025."));
        EXPECT_EQ(d.Variable(QStringLiteral("AnneeScolaire")), ecole->GetLibelleAnneeScolaire());
    }
    // The member left out above, now alone. The staff side has its own message for this, different
    // from the pupils' one.
    const TDocumentCompte aucun = ConstruitReleveRepasPersonnel(*ecole, Membres(*ecole, {612}), false, d1, d2, jour);
    EXPECT_EQ(aucun.Message, kAucunRepasPeriodePersonnel);
    EXPECT_FALSE(aucun.MessageSimple);

    // The loop leaves tariffs switched off, yet the invoice lines below show 4.00 and not the base
    // price of 3.50: billed meals are printed at the price charged.
    const TDocumentCompte facture =
        ConstruitReleveRepasPersonnel(*ecole, Membres(*ecole, {613, 614, 615, 616}), true, d1, d2, jour);
    ASSERT_TRUE(facture.Imprimable()) << facture.Message.toStdString();
    EXPECT_EQ(facture.Modele, QStringLiteral("DocFacturer3"));
    // Only 613 and 614 meet both conditions, a billing flag on the member and a billed meal in the
    // period.
    ASSERT_EQ(facture.Eleves.size(), 2u);
    EXPECT_EQ(LignesRepas(facture.Eleves[0]),
              QStringList({FormatDateLong(Day(2025, 3, 3)) + QStringLiteral(" 4,00 €"),
                           FormatDateLong(Day(2025, 3, 4)) + QStringLiteral(" 4,00 €")}));
    const TNoeudDocumentCompte &derniere613 = facture.Eleves[0].Enfants.at(0).Enfants.back();
    // The two billed meals, 4 + 4. The balance checked next covers the year instead, 10 paid less
    // 12 eaten, so it does not follow from this total.
    EXPECT_EQ(derniere613.Valeur(QStringLiteral("MontantTotal")), QStringLiteral("8,00 €"));
    // His own balance: 10,00 paid, 12,00 eaten in the year.
    EXPECT_EQ(derniere613.Valeur(QStringLiteral("Solde")), QStringLiteral("-2,00 €"));
    // Nothing paid and one meal of 5.00. The figures of the member before him must not carry over
    // into this balance.
    EXPECT_EQ(facture.Eleves[1].Enfants.at(0).Enfants.back().Valeur(QStringLiteral("Solde")),
              QStringLiteral("-5,00 €"));
    EXPECT_EQ(facture.Eleves[1].Valeur(QStringLiteral("COMMUNICATION1")),
              GetCommunicationStructuree(90, 614).left(1));
    // The school's account number is spread over boxes as well, one character each, starting at
    // CB1.
    EXPECT_EQ(facture.Variable(QStringLiteral("CB1")), GlobalParams.REPA_COMPT.left(1));
    const TDocumentCompte vide =
        ConstruitReleveRepasPersonnel(*ecole, Membres(*ecole, {615, 616}), true, d1, d2, jour);
    // Each of these two fails one of the conditions, so nothing is left to bill, and the message
    // differs from that of a period without meals.
    EXPECT_EQ(vide.Message, kAucunRepasFacturePersonnel);
}

// The staff refund recap: a member refunded with money from two accounts.
TEST_F(DocumentsPersonnelRepasDb, StaffRefundRecapWithTwoAccounts)
{
    Membre(621, QStringLiteral("Rembourse"));
    // This member paid but was never refunded, so a payment alone must not bring him into the
    // recap.
    Membre(622, QStringLiteral("Jamais"));
    Extrait(81, QStringLiteral("RAMBOUX A"), QStringLiteral("BE33"));
    Extrait(82, QStringLiteral("RAMBOUX B"), QStringLiteral("BE44"));
    PaiementMembre(621, 2000, Day(2024, 9, 5), 81);
    PaiementMembre(621, 2000, Day(2024, 10, 5), 82);
    // The refund is dated on the closing day, which must still count.
    PaiementMembre(621, -700, Day(2025, 3, 31));
    PaiementMembre(622, 2000, Day(2024, 9, 5), 81);
    auto ecole = LoadYear();
    const TExtraits extraits(kYear);
    // The staff recap takes account holders, where the pupils' test passes a plain list of pupils;
    // the rest of the document is checked in the same way.
    const TDocumentCompte d = ConstruitRecapRemboursementsRepas(*ecole, TitulairesPersonnel(*ecole, {621, 622}),
                                                                extraits, Day(2025, 3, 1), Day(2025, 3, 31));
    ASSERT_EQ(d.Eleves.size(), 1u);
    const TNoeudDocumentCompte &n = d.Eleves[0];
    EXPECT_EQ(n.Valeur(QStringLiteral("nom")), u' ' + ecole->GetPersonnels()->GetById(621)->GetNomPrenom());
    // A member has no class, and the value is expected to be absent, not merely empty.
    EXPECT_FALSE(n.Possede(QStringLiteral("classe")));
    EXPECT_EQ(n.Valeur(QStringLiteral("montant")), A(700));
    // With several accounts the payer's name is replaced by the same placeholder as the account
    // number, and the details move to the children.
    EXPECT_EQ(n.Valeur(QStringLiteral("DonneurOrdre")), QStringLiteral("Plusieurs disponibles"));
    ASSERT_EQ(n.Enfants.size(), 2u);
    // The children follow the order of the payments: the September account first, then the October
    // one.
    EXPECT_EQ(n.Enfants[0].Valeur(QStringLiteral("DonneurOrdre2")), QStringLiteral("RAMBOUX A"));
    EXPECT_EQ(n.Enfants[1].Valeur(QStringLiteral("cptBancaire2")), QStringLiteral("BE44"));
    EXPECT_EQ(d.Variable(QStringLiteral("MyPeriode")),
              QStringLiteral("Récapitulatifs des remboursements du ") + FormatDateAbbrev(Day(2025, 3, 1)) +
                  QStringLiteral(" au ") + FormatDateAbbrev(Day(2025, 3, 31)));
}

} // namespace
