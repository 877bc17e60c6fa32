// Deposit refunds: the pupils of both tabs (a deposit of its own and one
// inside a composed fee), the tick rule, the same-amount rule, the rows
// written and deleted together, the receipt and list data, the CSV export
// read back, and a fault in the middle of each write.

#include "fees/RemboursementsCautions.h"
#include "core/Droits.h"
#include "core/TBaseClasse.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "fees/FeesSchema.h"
#include "fees/tests/ArbreCompteFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Given by address to the YearDb constructor, which takes a plain function.
void SchemaCautions()
{
    RegisterFeesSchema();
}

// Runs the statement directly on the connection, outside the collections under test. A failure
// marks the test as failed but returns from this helper only, not from its caller.
void CautionExecBrut(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

// Every `quand` (INSERT or DELETE) on `table` fails until CautionRepare.
void CautionPanne(const QString &table, const char *quand)
{
    // PostgreSQL triggers need a function. CautionRepare drops the trigger and leaves the function
    // behind, so OR REPLACE lets the same test cause a second fault.
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL) {
        CautionExecBrut(QStringLiteral("CREATE OR REPLACE FUNCTION caution_panne() RETURNS trigger AS $$ BEGIN "
                                       "RAISE EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
        CautionExecBrut(QStringLiteral("CREATE TRIGGER caution_panne BEFORE %2 ON %1 FOR EACH ROW EXECUTE "
                                       "FUNCTION caution_panne()")
                            .arg(table, QLatin1String(quand)));
    } else {
        // SQLite raises the error in the trigger body itself. ABORT undoes the failing statement
        // only and keeps the transaction open, so earlier statements vanish only if the tested
        // code rolls them back.
        CautionExecBrut(QStringLiteral("CREATE TRIGGER caution_panne BEFORE %2 ON %1 BEGIN "
                                       "SELECT RAISE(ABORT, 'panne'); END")
                            .arg(table, QLatin1String(quand)));
    }
}

// PostgreSQL names a trigger within its table and needs ON; SQLite has one name for the whole
// schema, so the table is not used there.
void CautionRepare(const QString &table)
{
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL)
        CautionExecBrut(QStringLiteral("DROP TRIGGER caution_panne ON %1").arg(table));
    else
        CautionExecBrut(QStringLiteral("DROP TRIGGER caution_panne"));
}

using CFx = ArbreCompteFixture;

// Seven pupils share two deposits. P[0] to P[4] have the locker deposit of 20: the first three
// paid it in full, P[3] paid 10 and P[4] nothing. P[5] has the composed fee, 40 of lessons plus a
// key deposit of 15, and paid its 55. P[6] has no fee. Each test starts from these rows, read
// afresh into ecole.
class RemboursementsCautions : public YearDb
{
protected:
    RemboursementsCautions() : YearDb({60, 0, kYear}, &SchemaCautions)
    {
        // Takes the first seven pupils who have not left.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && P.size() < 7)
                P << id;
        CFx::DonneTousLesDroits();
        {
            // These collections serve only to write the starting rows. They end with the block,
            // and Load then reads everything back, so the tests never see objects left over from
            // the setup.
            TAllFrais frais(kYear);
            TFrais *casier = CFx::Frais(frais, "Caution casier", kFraisSimple, 20, kYear);
            casier->TYPE_COMPTABILISATION = kComptabilisationCaution;
            TFrais *rentree = CFx::Frais(frais, "Rentrée", kFraisCompose, 0, kYear);
            // Saved before its children are made, since they store its Id as FRAIS_PARENT_ID.
            EXPECT_TRUE(frais.Save());
            TFrais *cours = CFx::Frais(frais, "Cours", kFraisSimple, 40, kYear);
            cours->FRAIS_PARENT_ID = rentree->Id;
            TFrais *cle = CFx::Frais(frais, "Caution clé", kFraisSimple, 15, kYear);
            cle->FRAIS_PARENT_ID = rentree->Id;
            cle->TYPE_COMPTABILISATION = kComptabilisationCaution;
            EXPECT_TRUE(frais.Save());
            casierId = casier->Id;
            rentreeId = rentree->Id;
            cleId = cle->Id;
            TFraisEleves2 lignes(kYear);
            for (int i = 0; i < 5; ++i)
                CFx::Attribue(lignes, P[i], casierId);
            CFx::Attribue(lignes, P[5], rentreeId);
            EXPECT_TRUE(lignes.Save());
            TPaiementsEleves p(kYear);
            for (int i = 0; i < 3; ++i)
                CFx::Paie(p, P[i], casierId, 20);
            CFx::Paie(p, P[3], casierId, 10);
            // Paid on the composed fee, not on the deposit inside it: 40 + 15 = 55. No payment
            // names cleId.
            CFx::Paie(p, P[5], rentreeId, 55, kPaiementFraisVirement);
            EXPECT_TRUE(p.Save());
        }
        ecole = Load();
    }

    static int Compte(const QString &sql) { return Scalar(sql).toInt(); }
    // Refund fees, their rows and payments of the deposit, as one number.
    int Lignes() const
    {
        // Fees count for 10000, attributions for 100 and payments for 1, so three complete refunds
        // read 30303, and 20201 means that one of two payments is missing. The digits stay apart
        // as long as attributions and payments are below 100. Only the locker deposit is counted.
        return Compte(QStringLiteral("SELECT (SELECT COUNT(*) FROM FRAIS WHERE CAUTION_ID = %1) * 10000 + "
                                     "(SELECT COUNT(*) FROM FRAIS_ELEVE e JOIN FRAIS f ON f.FRAIS_ID = e.FRAIS_ID "
                                     "WHERE f.CAUTION_ID = %1) * 100 + (SELECT COUNT(*) FROM FRAIS_PAIEMENT p JOIN "
                                     "FRAIS f ON f.FRAIS_ID = p.FRAIS_ID WHERE f.CAUTION_ID = %1)")
                          .arg(casierId));
    }
    // Counts what the collections hold in memory, where Lignes asks the database; a failed write
    // has to leave both unchanged.
    QList<int> Tailles() const
    {
        return {ecole->GetAllFrais()->Count(), ecole->GetFraisEleves()->Count(),
                ecole->GetPaiementsEleves()->Count()};
    }
    // One text per pupil, id=amount, in the order of the tab, so that a comparison checks the
    // order as well.
    QStringList Noms(const TCautionAffichee &c) const
    {
        QStringList noms;
        for (const TEleveCaution &e : c.Eleves)
            noms << QString::number(e.Eleve->ELEVE_ID) + QLatin1Char('=') + TexteMontantCaution(e.Paye);
        return noms;
    }
    QString Attendu(int i, const char *montant) const
    {
        return QString::number(P[i]) + QLatin1Char('=') + QString::fromUtf8(montant);
    }
    // entree is a position in the list of payment kinds, 0 being cash and 2 the cancellation. The
    // date and remark are the same for every refund.
    TRemboursementCaution Rembourse(double montant, int entree = 0) const
    {
        return {CFx::Eur(montant), TypePaiementRemboursementCaution(entree), CFx::Jour(2025, 6, 30),
                QStringLiteral("fin d'année")};
    }
    // Looked up at each call, because Load replaces ecole and with it the fee objects; do not keep
    // the reference across a reload.
    TFrais &Casier() const { return *ecole->GetAllFrais()->FindById(casierId); }

    QList<int> P;
    // Ids rather than pointers: the fees they come from were destroyed at the end of the setup
    // block.
    int casierId = 0, rentreeId = 0, cleId = 0;
    std::unique_ptr<TEcole> ecole;
};

// The first tab lists whoever paid something and was not refunded (not the
// pupil who paid nothing), the deposit inside the composed fee with the
// pupils of the composed fee; once refunded, a pupil moves to the second tab
// with his refund and balance.
TEST_F(RemboursementsCautions, BothTabsAndTheRowsOfARefund)
{
    // P[4] is absent because he paid nothing, and P[3] is present with his partial 10. P[5] shows
    // 15, the price of the key deposit, although his payment was 55.
    QList<TCautionAffichee> t0 = ChargeCautions(*ecole, TOngletCautions::NonRemboursees);
    ASSERT_EQ(t0.size(), 2);
    EXPECT_EQ(t0[0].Caution->Id, casierId);
    EXPECT_EQ(Noms(t0[0]), (QStringList{Attendu(0, "20 €"), Attendu(1, "20 €"), Attendu(2, "20 €"),
                                        Attendu(3, "10 €")}));
    EXPECT_EQ(t0[1].Caution->Id, cleId);
    EXPECT_EQ(Noms(t0[1]), QStringList{Attendu(5, "15 €")});
    EXPECT_FALSE(t0[0].Eleves[0].Classe.isEmpty());
    EXPECT_TRUE(ChargeCautions(*ecole, TOngletCautions::Remboursees).isEmpty());

    // Refunds 18 of the 20 paid, so that the amount refunded, the amount paid and the balance are
    // three different numbers. The payment returned is that of the last pupil in the list.
    TPaiementEleve *dernier =
        RefundDeposits(*ecole, Casier(), {P[0], P[1], P[2]}, Rembourse(18, 2));
    ASSERT_NE(dernier, nullptr);
    EXPECT_EQ(dernier->ELEVE_ID, P[2]);
    EXPECT_EQ(Lignes(), 30303);
    // Each pupil gets a refund fee of his own, named after the deposit and linked to it by
    // CAUTION_ID, hence three rows for three pupils.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE CAUTION_ID = %1 AND LIBELLE = "
                                    "'Remboursement caution \"Caution casier\"' AND MONTANT = 18 AND "
                                    "FLG_REMBOURSEMENT = 1 AND TYPE_COMPTABILISATION = 1 AND ANNEE_SCOLAIRE = %2")
                          .arg(casierId)
                          .arg(kYear)),
              3);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE e JOIN FRAIS f ON f.FRAIS_ID = e.FRAIS_ID "
                                    "WHERE f.CAUTION_ID = %1 AND e.FLG_REMBOURSER = 1 AND e.FLG_A_REMBOURSER = 0")
                          .arg(casierId)),
              3);
    // The third entry, "Annulation du frais", keeps its own kind.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT p JOIN FRAIS f ON f.FRAIS_ID = p.FRAIS_ID "
                                    "WHERE f.CAUTION_ID = %1 AND p.MONTANT = -18 AND p.TYPE_PAIEMENT = 6 AND "
                                    "p.FLG_REMBOURSEMENT = 1 AND p.REMARQUE = 'fin d''année'")
                          .arg(casierId)),
              3);

    t0 = ChargeCautions(*ecole, TOngletCautions::NonRemboursees);
    EXPECT_EQ(Noms(t0[0]), QStringList{Attendu(3, "10 €")});
    const QList<TCautionAffichee> t1 = ChargeCautions(*ecole, TOngletCautions::Remboursees);
    // The key deposit has no refund, so it does not appear in this tab at all.
    ASSERT_EQ(t1.size(), 1);
    ASSERT_EQ(t1[0].Eleves.size(), 3);
    EXPECT_EQ(t1[0].Eleves[1].Eleve->ELEVE_ID, P[1]);
    EXPECT_EQ(t1[0].Eleves[1].MontantRembourse, CFx::Eur(18));
    // The balance is what was paid less what was refunded: 20 - 18 = 2.
    EXPECT_EQ(t1[0].Eleves[1].Solde, CFx::Eur(2));

    // Read again from the database, the same.
    ecole = Load();
    EXPECT_EQ(ChargeCautions(*ecole, TOngletCautions::Remboursees)[0].Eleves.size(), 3);
}

// Checks that ticks never span two deposits: ticking a deposit or a pupil clears those of the
// others, whereas unticking clears nothing but its own mark.
TEST_F(RemboursementsCautions, TickRuleKeepsOneDeposit)
{
    // Only the sizes matter, three pupils and two; the entries themselves stay empty.
    QList<TCautionAffichee> deux(2);
    deux[0].Eleves.resize(3);
    deux[1].Eleves.resize(2);
    struct Cas
    {
        const char *nom;
        std::function<void(TCochesCautions &)> coches;
        // Index of the deposit selected at the end, -1 when none is.
        int selection;
        QList<int> premiers, seconds;
    };
    const QList<Cas> cas{
        {"rien", [](TCochesCautions &) {}, -1, {}, {}},
        {"un dépôt coche ses élèves", [](TCochesCautions &c) { c.CocheCaution(0, true); }, 0, {0, 1, 2}, {}},
        {"un élève décoche les autres dépôts",
         [](TCochesCautions &c) {
             // Pupils 0, 1 and 2 of the first deposit are ticked, then pupil 1 of the second: the
             // first three are cleared and the selection moves to 1.
             c.CocheCaution(0, true);
             c.CocheEleve(1, 1, true);
         },
         1, {}, {1}},
        {"un dépôt décoche les élèves d'ailleurs",
         [](TCochesCautions &c) {
             c.CocheEleve(0, 2, true);
             c.CocheCaution(1, true);
         },
         1, {}, {0, 1}},
        {"décocher ne touche à rien d'autre",
         [](TCochesCautions &c) {
             // Three pupils ticked, then pupil 1 removed. Unticking the deposit itself afterwards
             // leaves pupils 0 and 2 ticked and the selection at 0.
             c.CocheCaution(0, true);
             c.CocheEleve(0, 1, false);
             c.CocheCaution(0, false);
         },
         0, {0, 2}, {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // A new object for each case, so no tick carries over from the previous one.
        TCochesCautions coches(deux);
        c.coches(coches);
        EXPECT_EQ(coches.CautionSelectionnee(), c.selection);
        EXPECT_EQ(coches.ElevesCoches(0), c.premiers);
        EXPECT_EQ(coches.ElevesCoches(1), c.seconds);
    }
}

// One refund call has a single amount for all its pupils, which is why they must all have paid the
// same. An empty text means that the refund is accepted.
TEST_F(RemboursementsCautions, SameAmountRuleAndPaymentKinds)
{
    EXPECT_EQ(RefusRemboursementCautions({}), kCautionAucunARembourser);
    EXPECT_EQ(RefusRemboursementCautions({CFx::Eur(20), CFx::Eur(20)}), QString());
    // The different amount stands last here and first in the next line, so a rule that compared
    // only the first two or only the last two would fail one of them.
    EXPECT_EQ(RefusRemboursementCautions({CFx::Eur(20), CFx::Eur(20), CFx::Eur(10)}), kCautionMemeMontant);
    EXPECT_EQ(RefusRemboursementCautions({CFx::Eur(10), CFx::Eur(20), CFx::Eur(20)}), kCautionMemeMontant);
    EXPECT_EQ(TypesRemboursementCaution(),
              (QStringList{QStringLiteral("Paiement liquide"), QStringLiteral("Virement"),
                           QStringLiteral("Annulation du frais")}));
    // The argument is the position in the list just above; names and kinds have to stay in the
    // same order.
    EXPECT_EQ(TypePaiementRemboursementCaution(0), kPaiementFraisLiquide);
    EXPECT_EQ(TypePaiementRemboursementCaution(1), kPaiementFraisVirement);
    EXPECT_EQ(TypePaiementRemboursementCaution(2), kPaiementFraisAnnulation);
}

// Only a pupil whose refund still has its row and its payment loses the
// three; a pupil without refund is left alone.
TEST_F(RemboursementsCautions, DeletionTakesTheThreeRowsTogether)
{
    RefundDeposits(*ecole, Casier(), {P[0], P[1]}, Rembourse(20));
    ASSERT_EQ(Lignes(), 20202);
    TPaiementsEleves &p = *ecole->GetPaiementsEleves();
    // Removes only the payment of P[1], leaving his refund fee and its attribution: an incomplete
    // refund.
    TFrais *rembP1 = RemboursementCautionEleve(*ecole, casierId, P[1]);
    ASSERT_NE(rembP1, nullptr);
    for (TPaiementEleve *m : p.RowsOfPupil(P[1]))
        if (m->FRAIS_ID == rembP1->Id) {
            // The loop ends right after the deletion, because the list being walked may no longer
            // be valid.
            p.Delete(m);
            break;
        }
    EXPECT_TRUE(p.Save());
    ASSERT_EQ(Lignes(), 20201);

    // P[0] has a complete refund and loses it, P[1] lacks the payment and P[2] was never refunded:
    // 1 is returned. What remains, 10100, is the fee and the attribution of P[1].
    EXPECT_EQ(SupprimeRemboursementsCaution(*ecole, casierId, {P[0], P[1], P[2]}), 1);
    EXPECT_EQ(Lignes(), 10100);
    EXPECT_EQ(RemboursementCautionEleve(*ecole, casierId, P[0]), nullptr);
    // The same object as before, not just an equal one: the skipped refund was not touched in
    // memory.
    EXPECT_EQ(RemboursementCautionEleve(*ecole, casierId, P[1]), rembP1);
    ecole = Load();
    // P[0], P[2] and P[3]. P[0] is back in the tab, while the refund fee left to P[1] still counts
    // as a refund.
    EXPECT_EQ(ChargeCautions(*ecole, TOngletCautions::NonRemboursees)[0].Eleves.size(), 3);
}

// A fault in the last table of each write leaves the database and the
// collections as they were; the same call works once the cause is gone.
TEST_F(RemboursementsCautions, FaultInsideAWriteLeavesEverythingAsBefore)
{
    const QList<int> avant = Tailles();
    // Payments are written last, so the refund fees and attributions have already been inserted
    // when this fails and must be undone.
    CautionPanne(QStringLiteral("FRAIS_PAIEMENT"), "INSERT");
    EXPECT_THROW(RefundDeposits(*ecole, Casier(), {P[0], P[1]}, Rembourse(20)), EDistributor);
    CautionRepare(QStringLiteral("FRAIS_PAIEMENT"));
    EXPECT_EQ(Lignes(), 0);
    EXPECT_EQ(Tailles(), avant);
    EXPECT_EQ(RemboursementCautionEleve(*ecole, casierId, P[0]), nullptr);
    // The same call with the same pupils, which shows that the failed attempt left nothing in the
    // collections that blocks or doubles the new rows.
    ASSERT_NE(RefundDeposits(*ecole, Casier(), {P[0], P[1]}, Rembourse(20)), nullptr);
    ASSERT_EQ(Lignes(), 20202);

    const QList<int> apres = Tailles();
    // Deletion goes the other way round and ends with the fees; payments and attributions already
    // deleted must come back.
    CautionPanne(QStringLiteral("FRAIS"), "DELETE");
    EXPECT_THROW(SupprimeRemboursementsCaution(*ecole, casierId, {P[0], P[1]}), EDistributor);
    CautionRepare(QStringLiteral("FRAIS"));
    EXPECT_EQ(Lignes(), 20202);
    EXPECT_EQ(Tailles(), apres);
    EXPECT_NE(RemboursementCautionEleve(*ecole, casierId, P[1]), nullptr);
    EXPECT_EQ(SupprimeRemboursementsCaution(*ecole, casierId, {P[0], P[1]}), 2);
    EXPECT_EQ(Lignes(), 0);
}

TEST_F(RemboursementsCautions, ReceiptAndLists)
{
    struct CasFonction
    {
        const char *fonction, *attendu;
    };
    // The form with an apostrophe comes before h, y and a plain vowel. The accented capital takes
    // "de ", and an empty function leaves "de " with its space. The first entry names its type so
    // that the type of the list can be deduced.
    for (const CasFonction &c : {CasFonction{"Économe", "de Économe"}, {"huissier", "d'huissier"},
                                 {"Directeur", "de Directeur"}, {"Yogi", "d'Yogi"}, {"", "de "}})
        EXPECT_EQ(FonctionUtilisateur(QString::fromUtf8(c.fonction)), QString::fromUtf8(c.attendu)) << c.fonction;

    // A code holding a quote is read as a value, never as SQL.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, FONCTION) "
                               "VALUES (:sCode, 'Lenoir', 'Anne', 'intendante')"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(QStringLiteral("O'NEIL"));
    q.ExecSQL();
    const TPaiementEleve *dernier = RefundDeposits(*ecole, Casier(), {P[0], P[1]}, Rembourse(20));
    QList<TEleve *> eleves{ecole->GetEleveById(P[0]), ecole->GetEleveById(P[1])};
    // One node for each pupil, whereas the amount, the deposit's name and the signatory are
    // variables shared by the whole receipt.
    const TDonneesRapportCaution recu =
        DonneesRecuCaution(*ecole, Casier(), eleves, dernier, QStringLiteral("O'NEIL"));
    ASSERT_EQ(recu.Noeuds.size(), 2);
    EXPECT_EQ(recu.Noeuds[1].Valeur(QStringLiteral("NomEleve")), eleves[1]->GetNomMajuscule());
    EXPECT_EQ(recu.Noeuds[1].Valeur(QStringLiteral("PrenomEleve")), eleves[1]->PRENOM);
    EXPECT_EQ(recu.Variable(QStringLiteral("REMBOURSEMENT")), QStringLiteral("Caution casier"));
    // Printed without a sign, although a refund is stored as a negative payment.
    EXPECT_EQ(recu.Variable(QStringLiteral("Montant")), QStringLiteral("20"));
    EXPECT_EQ(recu.Variable(QStringLiteral("MontantLettre")), AmountInWords(CFx::Eur(20)));
    EXPECT_EQ(recu.Variable(QStringLiteral("NomUser")), QStringLiteral("Lenoir"));
    EXPECT_EQ(recu.Variable(QStringLiteral("Fonction")), QStringLiteral("d'intendante"));
    // Neither a payment nor a known user: the amount stays empty and the function falls back to
    // "de ".
    const TDonneesRapportCaution sansPaiement =
        DonneesRecuCaution(*ecole, Casier(), eleves, nullptr, QStringLiteral("INCONNU"));
    EXPECT_EQ(sansPaiement.Variable(QStringLiteral("Montant")), QString());
    EXPECT_EQ(sansPaiement.Variable(QStringLiteral("Fonction")), QStringLiteral("de "));

    // The refunded tab's list; the composed fee's deposit sums what was paid
    // on the composed fee.
    const QList<TCautionAffichee> t1 = ChargeCautions(*ecole, TOngletCautions::Remboursees);
    // The last argument holds positions in t1[0].Eleves, not pupil ids: 1 is P[1], the second
    // pupil refunded.
    const TDonneesRapportCaution liste = DonneesListeCautions(*ecole, TOngletCautions::Remboursees, t1[0], {1});
    ASSERT_EQ(liste.Noeuds.size(), 1);
    EXPECT_EQ(liste.Noeuds[0].Valeur(QStringLiteral("FRAIS")), QStringLiteral("Caution casier"));
    ASSERT_EQ(liste.Noeuds[0].Enfants.size(), 1);
    const TNoeudCaution &n = liste.Noeuds[0].Enfants[0];
    // The leading space is part of the expected text, here and in the amounts below.
    EXPECT_EQ(n.Valeur(QStringLiteral("ELEVE")), QLatin1Char(' ') + eleves[1]->NOM + QLatin1Char(' ') + eleves[1]->PRENOM);
    EXPECT_EQ(n.Valeur(QStringLiteral("MontantPaye")), QStringLiteral(" 20 €"));
    EXPECT_EQ(n.Valeur(QStringLiteral("MontantRembourse")), QStringLiteral(" 20 €"));
    EXPECT_EQ(n.Valeur(QStringLiteral("Solde")), QStringLiteral(" 0 €"));
    const QList<TCautionAffichee> t0 = ChargeCautions(*ecole, TOngletCautions::NonRemboursees);
    const TDonneesRapportCaution cle = DonneesListeCautions(*ecole, TOngletCautions::NonRemboursees, t0[1], {0});
    // The list prints the 55 paid on the whole composed fee, where the tab shows the 15 of the
    // deposit. Without a refund the balance is empty rather than 0.
    EXPECT_EQ(cle.Noeuds[0].Enfants[0].Valeur(QStringLiteral("MontantPaye")), QStringLiteral(" 55 €"));
    EXPECT_EQ(cle.Noeuds[0].Enfants[0].Valeur(QStringLiteral("Solde")), QString());
    EXPECT_EQ(cle.Variable(QStringLiteral("AnneeScolaire")), ecole->GetLibelleAnneeScolaire());
}

TEST_F(RemboursementsCautions, ExportReadBackWithASemicolonInAName)
{
    QList<TCautionAffichee> t0 = ChargeCautions(*ecole, TOngletCautions::NonRemboursees);
    // P[0], who paid 20, and P[3], who paid 10: two amounts, so that swapped lines would be
    // noticed.
    QList<TEleveCaution> coches{t0[0].Eleves[0], t0[0].Eleves[3]};
    // Changed on the shared pupil object and not saved. The name holds the separator, quotes and
    // an accent, the three things the export has to treat specially.
    coches[0].Eleve->NOM = QStringLiteral("Dupont; \"dit\" Léo");
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("Remboursement caution.csv"));
    QString erreur;
    ASSERT_TRUE(EcritExportCautions(fichier, coches, erreur)) << erreur.toStdString();
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray octets = f.readAll();
    // In UTF-8, é and É both begin with the byte C3; in Windows-1252 they are the single bytes E9
    // and C9. Either is accepted, since the export may put the name in capitals.
    EXPECT_FALSE(octets.contains("\xC3")) << "Windows-1252, not UTF-8";
    EXPECT_TRUE(octets.contains(char(0xE9)) || octets.contains(char(0xC9)));
    // The last line also ends with CRLF, and the empty part after it is skipped: a header and two
    // pupils make three.
    const QStringList lignes = DecodeImportedText(octets).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_EQ(lignes[0], QStringLiteral("NUMERO MATRICULE WBE;NOM;PRENOM;CLASSE;RESPONSABLE1;SOLDE"));
    // A field holding a separator or a quote is put between quotes, and each quote inside it is
    // doubled.
    const QString nom = QStringLiteral("\"") + coches[0].Eleve->GetNomMajuscule().replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                        QStringLiteral("\"");
    EXPECT_TRUE(lignes[1].startsWith(coches[0].Eleve->GetMatriculeCle() + QLatin1Char(';') + nom + QLatin1Char(';')))
        << lignes[1].toStdString();
    // Amounts have two decimals and a decimal comma, which does not clash with the semicolon
    // between fields.
    EXPECT_TRUE(lignes[1].endsWith(QStringLiteral(";20,00")));
    EXPECT_TRUE(lignes[2].endsWith(QStringLiteral(";10,00")));
    // Six fields once the quoted one is read as one.
    EXPECT_EQ(lignes[2].count(QLatin1Char(';')), 5);

    // The folder absent does not exist, so the file cannot be opened: the export returns false and
    // gives the reason in erreur.
    EXPECT_FALSE(EcritExportCautions(dossier.filePath(QStringLiteral("absent/x.csv")), coches, erreur));
    EXPECT_FALSE(erreur.isEmpty());
}

} // namespace
