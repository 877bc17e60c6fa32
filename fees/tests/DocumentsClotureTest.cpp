// The closing, supply and reminder-recap documents as data trees.

#include "core/Database.h"
#include "core/base/CurrencyFormat.h"
#include "documents/Class_DocUsers.h"
#include "fees/DocumentsCloture.h"
#include "fees/RelevesCompte.h"
#include "fees/tests/RelevesFixture.h"
#include "platform/TQuery.h"

namespace {

// Builds the closing, supply and reminder documents from requests on a few pupils and reads the
// resulting trees by value name, without printing anything. The pupils a to d, their fees and
// their payments come from RelevesFixture, so a changed amount there shifts the sums expected
// here. Amounts are mostly compared as finished text, which makes decimals, currency sign and box
// padding part of what is checked. The letter test changes database rows in stages, and its steps
// depend on that order.
class DocumentsCloture : public RelevesFixture
{
};

// Both addressees, B below 0 and the instalment rule of the closing: B
// paid 250 of a fee whose first two years ask 200, so he owes the three.
TEST_F(DocumentsCloture, ClosingBothAddressees)
{
    for (bool pourEleve : {false, true}) {
        SCOPED_TRACE(pourEleve);
        TDemandeDocument dd = Demande({b, d}, pourEleve ? DocClotureEleve : DocCloture);
        dd.TypeTexte = 1;
        // PourEleve is set along with the document number: DocClotureEleve goes with true,
        // DocCloture with false.
        dd.PourEleve = pourEleve;
        const TDocumentCompte doc = ConstruitCloture(dd);
        EXPECT_EQ(doc.Modele, QStringLiteral("DocCloture"));
        EXPECT_TRUE(doc.Variable(QStringLiteral("TexteRemboursement")).startsWith(QStringLiteral("** Solde à votre crédit")));
        // front() on an empty list is undefined, so the test has to stop here if B is missing.
        ASSERT_EQ(doc.Eleves.size(), 1u); // D has no fee
        const TNoeudDocumentCompte &n = doc.Eleves.front();
        TEleve *eleve = ecole->GetEleveById(b);
        // The sums tie up: 300 due, less the 250 paid on the fee and the 5 listed under Paiements,
        // leaves the -45 of the total.
        EXPECT_EQ(n.Enfant(QStringLiteral("Frais obligatoires"))->Enfants.front().Valeur(QStringLiteral("MONTANTDU")),
                  QStringLiteral("300,00 €"));
        EXPECT_EQ(n.Enfant(QStringLiteral("Paiements"))->Enfants.front().Valeur(QStringLiteral("MONTANTPAYE")),
                  QStringLiteral("5,00 €"));
        const TNoeudDocumentCompte &total = n.Enfant(QStringLiteral("TOTAL"))->Enfants.front();
        EXPECT_EQ(total.Valeur(QStringLiteral("MONTANTDU")), QStringLiteral("-45,00 €"));
        // A negative balance fills MONTANTDU of the total row and leaves MONTANTPAYE out
        // altogether; the zero balance of the next test goes to MONTANTPAYE.
        EXPECT_FALSE(total.Possede(QStringLiteral("MONTANTPAYE")));
        EXPECT_EQ(n.Valeur(QStringLiteral("ISNEGATIF")), QStringLiteral("1"));
        // The sentence turns the sign round and drops the decimals, -45,00 becoming 45. The
        // reference code is the year plus 18000, here 20024.
        EXPECT_EQ(n.Valeur(QStringLiteral("TexteComplementaire")),
                  QStringLiteral("Veuillez régler la somme de 45 € sur le compte BE68539007547034 avec la "
                                 "communication suivante : ") +
                      CommunicationCode(2024 + 18000, b));
        // The letter to the pupil reuses the fields of the responsible person: the pupil's own
        // name goes there, and the class code takes the place of the address.
        if (pourEleve) {
            EXPECT_EQ(n.Valeur(QStringLiteral("IsMajeur")), QStringLiteral("2"));
            EXPECT_EQ(n.Valeur(QStringLiteral("NomResponsable")), eleve->GetNomMajuscule());
            EXPECT_EQ(n.Valeur(QStringLiteral("PrenomResponsable")), eleve->PRENOM);
            EXPECT_EQ(n.Valeur(QStringLiteral("AdresseResponsable")), eleve->Classe->GetCodeEtSousClasse());
            EXPECT_FALSE(n.Possede(QStringLiteral("Sexe")));
            EXPECT_EQ(n.Valeur(QStringLiteral("Salutation")), QStringLiteral("Monsieur"));
        } else {
            EXPECT_NE(n.Valeur(QStringLiteral("IsMajeur")), QStringLiteral("2"));
            EXPECT_EQ(n.Valeur(QStringLiteral("CPResponsable")), eleve->GetAdresse().CODE_POSTAL);
            EXPECT_TRUE(n.Possede(QStringLiteral("Sexe")));
        }
    }
}

// Pupil C has a zero balance but arrears of 30, so money is still asked for although the year
// itself is even.
TEST_F(DocumentsCloture, ClosingArrearsAndCredit)
{
    TDemandeDocument dd = Demande({a, c});
    dd.TypeTexte = 1;
    const TDocumentCompte doc = ConstruitCloture(dd);
    // Stops before Eleves[1] is read. The tree keeps the order of the request, so index 1 is C.
    ASSERT_EQ(doc.Eleves.size(), 2u);
    // Arrears are listed apart and left out of the totals.
    const TNoeudDocumentCompte &nc = doc.Eleves[1];
    ASSERT_NE(nc.Enfant(QStringLiteral("Arriérés")), nullptr);
    EXPECT_EQ(nc.Enfant(QStringLiteral("Arriérés"))->Enfants.front().Valeur(QStringLiteral("MONTANTDU")),
              QStringLiteral("30,00 €"));
    const TNoeudDocumentCompte &total = nc.Enfant(QStringLiteral("TOTAL"))->Enfants.front();
    // Zero counts with the positive side: the figure goes to MONTANTPAYE and ISNEGATIF is 0.
    EXPECT_EQ(total.Valeur(QStringLiteral("MONTANTPAYE")), QStringLiteral("0,00 €"));
    EXPECT_EQ(nc.Valeur(QStringLiteral("ISNEGATIF")), QStringLiteral("0"));
    // B = 0 with arrears and nothing paid: the provision is asked with them.
    EXPECT_EQ(nc.Valeur(QStringLiteral("TexteComp")), QStringLiteral("1"));
    // 90 is the 30 of arrears plus a provision of 60.
    EXPECT_TRUE(nc.Valeur(QStringLiteral("TexteComplementaire"))
                    .contains(QStringLiteral("Veuillez verser la somme de 90,00 € sur le compte n°")));
    // The reference carries code 20000 here, not the year code 20024 that goes with the negative
    // balance of the test above.
    EXPECT_TRUE(nc.Valeur(QStringLiteral("TexteComplementaire")).endsWith(CommunicationCode(20000, c)));
    EXPECT_EQ(nc.Valeur(QStringLiteral("SiPositif")), QStringLiteral("1"));
}

// One letter body serves both pupils, while the amount and the reference are laid out in boxes on
// the pupil's node.
TEST_F(DocumentsCloture, Supply)
{
    TLettreApprovisionnement lettre;
    lettre.Contenu = "Lettre fictive";
    lettre.Adresse = true;
    const TDocumentCompte doc = ConstruitApprovisionnement(Demande({a, b}), lettre, 60);
    EXPECT_EQ(doc.Modele, QStringLiteral("DocApprovisionement"));
    ASSERT_EQ(doc.Eleves.size(), 2u);
    ASSERT_EQ(doc.Rtf.size(), 1);
    EXPECT_EQ(doc.Rtf.front(), QByteArray("Lettre fictive"));
    const TNoeudDocumentCompte &n = doc.Eleves.front();
    TEleve *eleve = ecole->GetEleveById(a);
    EXPECT_EQ(n.Texte, eleve->Classe->GetLibelle());
    EXPECT_EQ(n.Valeur(QStringLiteral("Nom")), eleve->GetNomMajuscule());
    EXPECT_EQ(n.Valeur(QStringLiteral("COORDONNEE")), QStringLiteral("1"));
    // 60 euros are written as 6000 cents, right-aligned in ten boxes, which leaves six blanks in
    // front.
    EXPECT_EQ(Cases(n, QStringLiteral("EURO"), 10), QStringLiteral("      6000"));
    EXPECT_EQ(Cases(n, QStringLiteral("COMMUNICATION"), 20), CommunicationCode(20000, a));
    // The account and the name of the transfer are cut into one variable per character, numbered
    // from 1. They sit at report level because they do not depend on the pupil.
    EXPECT_EQ(doc.Variable(QStringLiteral("CB1")), QStringLiteral("B"));
    EXPECT_EQ(doc.Variable(QStringLiteral("NOM13")), QStringLiteral("e"));

    // No provision asked: blank boxes; no letter: the form alone.
    const TDocumentCompte sansMontant = ConstruitApprovisionnement(Demande({a}), {}, 0);
    EXPECT_EQ(Cases(sansMontant.Eleves.front(), QStringLiteral("EURO"), 10), QString(10, QLatin1Char(' ')));
    EXPECT_EQ(sansMontant.Eleves.front().Valeur(QStringLiteral("COORDONNEE")), QStringLiteral("0"));

    // A request without pupils is answered through Message.
    const TDocumentCompte vide = ConstruitApprovisionnement(Demande({}), lettre, 60);
    EXPECT_EQ(vide.Message, QStringLiteral("Aucune information à imprimer"));
    EXPECT_TRUE(vide.MessageSimple);
}

// The user document 106 wins while the module is on; missing, the
// "FRAISAPPRO" letter stands in; neither leaves an empty body.
TEST_F(DocumentsCloture, SupplyLetterFallback)
{
    // The fallback letter gets its text first, so both sources exist when document 106 is expected
    // to win. Its FLG_ADRESSE of 0 marks the source: 106 answers with Adresse true, the letter
    // with false. An UPDATE touches only existing rows, so FRAISAPPRO must already be in
    // DOCUMENTS.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("UPDATE DOCUMENTS SET CONTENU = :sContenu, FLG_ADRESSE = 0 WHERE CODE_DOC = :sCode"));
    q.ParamByName(QStringLiteral("sContenu")).SetAsString(QStringLiteral("Texte fictif d'approvisionnement"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(QStringLiteral("FRAISAPPRO"));
    q.ExecSQL();
    {
        // The collection lives in its own block and is gone before the letter is loaded, so the
        // load has to find what SaveContent stored.
        TDocUsers documents;
        ASSERT_NE(documents.FindById(kDocUserApprovisionnement), nullptr);
        documents.FindById(kDocUserApprovisionnement)->SaveContent("{\\rtf1 Document 106}");
    }
    TLettreApprovisionnement l = ChargeLettreApprovisionnement(true);
    EXPECT_TRUE(l.Trouvee);
    EXPECT_EQ(l.Contenu, QByteArray("{\\rtf1 Document 106}"));
    EXPECT_TRUE(l.Adresse);

    // The module stays on in the next call, so the missing row alone brings the fallback letter
    // in.
    TQuery del(DataModule1->DBItm);
    del.SQL().Add(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = :iId"));
    del.ParamByName(QStringLiteral("iId")).SetAsInteger(kDocUserApprovisionnement);
    del.ExecSQL();
    l = ChargeLettreApprovisionnement(true);
    EXPECT_EQ(l.Contenu, QStringLiteral("Texte fictif d'approvisionnement").toUtf8());
    EXPECT_FALSE(l.Adresse);
    EXPECT_EQ(ChargeLettreApprovisionnement(false).Contenu, l.Contenu);

    TQuery sans(DataModule1->DBItm);
    sans.SQL().Add(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC = :sCode"));
    sans.ParamByName(QStringLiteral("sCode")).SetAsString(QStringLiteral("FRAISAPPRO"));
    sans.ExecSQL();
    l = ChargeLettreApprovisionnement(true);
    EXPECT_FALSE(l.Trouvee);
    EXPECT_TRUE(l.Contenu.isEmpty());
    // The empty letter is still accepted: the transfer form is built with its amount boxes filled.
    const TDocumentCompte doc = ConstruitApprovisionnement(Demande({a}), l, 60);
    EXPECT_EQ(doc.Eleves.size(), 1u);
    EXPECT_EQ(Cases(doc.Eleves.front(), QStringLiteral("EURO"), 10), QStringLiteral("      6000"));
}

TEST_F(DocumentsCloture, ReminderRecap)
{
    // The date is set on the object in memory and not saved, so it must be in place before the
    // recap is built.
    voyageA->DATE_RAPPEL2 = Jour(2024, 12, 10);
    const TDocumentCompte doc = ConstruitRecapRappels(Demande({a, d}));
    EXPECT_EQ(doc.Modele, QStringLiteral("DocFraisGlobal"));
    ASSERT_EQ(doc.Eleves.size(), 2u);
    const TNoeudDocumentCompte &n = doc.Eleves.front();
    // Voyage (62 paid of 100), the arrears and the cancelled optional fee
    // still owed.
    const TNoeudDocumentCompte *v = n.Enfant(QStringLiteral("Voyage"));
    ASSERT_NE(v, nullptr);
    QStringList rappels;
    // This test sets only a second reminder date; the list still opens with the text for no
    // printed reminder.
    for (const TNoeudDocumentCompte &r : v->Enfants)
        rappels << r.Valeur(QStringLiteral("LibelleRappel"));
    EXPECT_EQ(rappels, (QStringList{QStringLiteral("Aucun rappel imprimé"),
                                    QStringLiteral("2er rappel imprimé le :10/12/2024")}));
    EXPECT_EQ(v->Valeur(QStringLiteral("Montant")), QStringLiteral("100,00 €"));
    EXPECT_EQ(v->Valeur(QStringLiteral("MontantPayer")), QStringLiteral("62,00 €"));
    EXPECT_EQ(v->Valeur(QStringLiteral("RestantAPayer")), QStringLiteral("38,00 €"));
    EXPECT_NE(n.Enfant(QStringLiteral("Sortie")), nullptr);
    EXPECT_NE(n.Enfant(QStringLiteral("Impayés 2023")), nullptr);
    // Money on no fee: 15 paid, four transfers owed.
    EXPECT_NE(n.Enfant(QStringLiteral("Autres paiements")), nullptr);
    // The totals sit in the last child of the pupil's node. 100 for Voyage plus 67 for the other
    // sections make 167; 62 plus the 15 on no fee make 77 paid; 167 less 77 leaves 90.
    const TNoeudDocumentCompte &derniere = n.Enfants.back();
    EXPECT_EQ(derniere.Valeur(QStringLiteral("TotalMontant")), QStringLiteral("167,00 €"));
    EXPECT_EQ(derniere.Valeur(QStringLiteral("TotalPayer")), QStringLiteral("77,00 €"));
    EXPECT_EQ(derniere.Valeur(QStringLiteral("TotalAPayer")), QStringLiteral("90,00 €"));
    EXPECT_EQ(n.Valeur(QStringLiteral("TotalGeneralAPayer")), QStringLiteral("90,00 €"));
    // A debt is a negative balance, so the sign is turned before the amount is formatted for the
    // boxes.
    EXPECT_EQ(n.Valeur(QStringLiteral("MontantRestant")),
              TexteMontantCases(-ecole->GetEleveById(a)->GetSoldeFrais()));
    // D: no line, no totals.
    EXPECT_TRUE(doc.Eleves[1].Enfants.empty());
    // With nothing owed the total is left out, not written as zero.
    EXPECT_FALSE(doc.Eleves[1].Possede(QStringLiteral("TotalGeneralAPayer")));

    QList<QPair<QString, TFrais *>> impayes;
    // The same debts as a list of fees. Money on no fee has no TFrais to point to, so three
    // entries remain. The text is the bare signed balance: 62 less 100 gives -38.
    ListUnpaidFees(*ecole, a, impayes);
    ASSERT_EQ(impayes.size(), 3);
    EXPECT_EQ(impayes[0].second, voyage);
    EXPECT_EQ(impayes[0].first, QStringLiteral("-38"));
    EXPECT_EQ(impayes[1].second, impaye);
    EXPECT_EQ(impayes[2].second, sortie);
}

} // namespace
