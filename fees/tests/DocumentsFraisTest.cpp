// The receipt, the fee letter, the recap and the adaptive-fee invoices as
// data trees.

#include "fees/DocumentsFrais.h"
#include "core/Database.h"
#include "core/PaymentReference.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "fees/CompteIndividuel.h"
#include "fees/DemoCourriersFrais.h"
#include "fees/tests/DocumentsCompteFixture.h"
#include "platform/TQuery.h"

#include <gtest/gtest.h>

namespace {

// Keeps the nodes' order, so comparing the result with a list checks the number of nodes, their
// labels and their sequence in one assertion.
QStringList Textes(const std::vector<TNoeudDocumentCompte> &noeuds)
{
    QStringList t;
    for (const TNoeudDocumentCompte &n : noeuds)
        t << n.Texte;
    return t;
}

// Rebuilds a text printed one character per box, from entries such as EURO1=, EURO2= and so on,
// whatever their order in the list. The equals sign in the prefix stops EURO1 from also matching
// EURO10. A missing box adds nothing, so the result comes out shorter, while a box holding a space
// adds that space. An entry present twice is added twice.
QString Boites(const QStringList &valeurs, const QString &nom, int largeur)
{
    QString texte;
    for (int i = 1; i <= largeur; ++i)
        for (const QString &l : valeurs)
            if (l.startsWith(nom + QString::number(i) + QLatin1Char('=')))
                texte += l.mid(l.indexOf(QLatin1Char('=')) + 1);
    return texte;
}

TEST(DocumentsFraisRecu, FunctionTakesDeOrDApostrophe)
{
    // The elision depends on the first character as it stands: unaccented vowels, h and Y take the
    // apostrophe in either case, while É does not. An empty function still gives "de " with its
    // trailing space, and a leading space is kept, hence the two spaces in the last row.
    const std::pair<const char *, const char *> cas[] = {
        {"Econome", "d'Econome"},
        {"econome", "d'econome"},
        {"Administratrice", "d'Administratrice"},
        {"huissier", "d'huissier"},
        {"Youth worker", "d'Youth worker"},
        {"Directeur", "de Directeur"},
        {"Économe", "de Économe"},
        {"Éducateur", "de Éducateur"},
        {"", "de "},
        {" Econome", "de  Econome"},
    };
    // The literals hold UTF-8, so fromUtf8 is needed for É, which takes two bytes. The function is
    // streamed so that a failure names its row.
    for (const auto &[fonction, attendu] : cas)
        EXPECT_EQ(FonctionPrecedee(QString::fromUtf8(fonction)), QString::fromUtf8(attendu)) << fonction;
}

using DocumentsFrais = DocumentsCompteFixture;

// Builds two receipts from the same request, so the second shows which fields take precedence once
// the caller fills them in.
TEST_F(DocumentsFrais, ReceiptAmountFromTheCallerOrTheLastPaymentAsAbsolute)
{
    TFrais *f = NouveauFrais("Voyage à Paris", 100, Jour(kAnnee, 10, 1));
    Ouvre();
    // The request holds only a pointer to this payment, so it must stay alive until the last
    // ConstruitRecu call.
    TPaiementEleve remboursement;
    remboursement.MONTANT = Eur(-25);
    remboursement.REMARQUE = QStringLiteral("Rendu en liquide");
    TDonneesRecu r;
    r.Eleve = Eleve(0);
    r.Frais = FraisAnnee(f->Id);
    r.DernierPaiement = &remboursement;
    r.Utilisateur = {QStringLiteral("Dupont"), QStringLiteral("Marie"), QStringLiteral("Econome")};
    r.Entete = Entete();
    r.Aujourdhui = Jour(kAnnee, 11, 5);
    // Montant and Remarque are not set yet, so both come from the payment: -25 is printed as
    // 25,00, and the amount in words is also that of +25.
    TDocumentCompte d = ConstruitRecu(r);
    ASSERT_EQ(d.Eleves.size(), 1u);
    EXPECT_EQ(d.Eleves.at(0).Texte, Eleve(0)->GetNomMajuscule() + QLatin1Char(' ') + Eleve(0)->PRENOM);
    EXPECT_EQ(d.Modele, QStringLiteral("DocRecu"));
    EXPECT_EQ(d.NomRapport, QStringLiteral("Reçu de paiement"));
    EXPECT_EQ(d.Variable(QStringLiteral("Montant")), QStringLiteral("25,00"));
    EXPECT_EQ(d.Variable(QStringLiteral("MontantLettre")), AmountInWords(Eur(25)));
    EXPECT_EQ(d.Variable(QStringLiteral("REMARQUE")), QStringLiteral("Rendu en liquide"));
    EXPECT_EQ(d.Variable(QStringLiteral("Remboursement")), QStringLiteral("Voyage à Paris"));
    EXPECT_EQ(d.Variable(QStringLiteral("Fonction")), QStringLiteral("d'Econome"));
    EXPECT_EQ(d.Variable(QStringLiteral("NomUser")), QStringLiteral("Dupont"));
    EXPECT_EQ(d.Variable(QStringLiteral("AdresseEcole")), QStringLiteral("Rue des Tilleuls 12"));

    // The caller's amount is printed as it is, and no fee leaves the motive empty.
    r.Montant = Eur(-12.5);
    // DernierPaiement still points at the refund, so this also proves that the caller's amount and
    // remark win over the payment's. The sign is dropped only for an amount taken from the
    // payment: -12.5 stays -12,50.
    r.Remarque = QStringLiteral("Repas");
    r.Frais = nullptr;
    d = ConstruitRecu(r);
    EXPECT_EQ(d.Variable(QStringLiteral("Montant")), QStringLiteral("-12,50"));
    EXPECT_EQ(d.Variable(QStringLiteral("REMARQUE")), QStringLiteral("Repas"));
    EXPECT_EQ(d.Variable(QStringLiteral("REMBOURSEMENT")), QString());
}

// The user code itself contains an apostrophe, so the insert and the lookup work only if the value
// travels as a parameter and not as part of the SQL text.
TEST_F(DocumentsFrais, ReceiptUserIsReadByItsBoundCode)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(
        QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, FONCTION) VALUES (:c, :n, :p, :f)"));
    q.ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("o'neil"));
    q.ParamByName(QStringLiteral("n")).SetAsString(QStringLiteral("O'Neil"));
    q.ParamByName(QStringLiteral("p")).SetAsString(QStringLiteral("Sean"));
    q.ParamByName(QStringLiteral("f")).SetAsString(QStringLiteral("Educateur"));
    q.ExecSQL();
    const TUtilisateurDocument u = LitUtilisateurDocument(QStringLiteral("o'neil"));
    EXPECT_EQ(u.Nom, QStringLiteral("O'Neil"));
    EXPECT_EQ(FonctionPrecedee(u.Fonction), QStringLiteral("d'Educateur"));
    // The whole string is compared as one code. No row has it, and an unknown code gives a user
    // with an empty name instead of an error.
    EXPECT_TRUE(LitUtilisateurDocument(QStringLiteral("x' OR '1'='1")).Nom.isEmpty());
}

// Goes through one request in four states: transfer form, plain letter, reserved fee number and no
// fee. Each step changes what the request points to, so the order of the blocks matters.
TEST_F(DocumentsFrais, FeeLetterNodesBoxesAndRefusals)
{
    // The fee is created before Ouvre, and the request then takes the object that FraisAnnee finds
    // under the same Id. Later changes to the fee are made through that pointer, not through f.
    TFrais *f = NouveauFrais("Classe de neige", 45.5, Jour(kAnnee, 10, 7), false, [](TFrais &x) {
        x.TYPE_DOCUMENT = kDocumentVirement;
        x.FLG_ADRESSE = true;
        x.CONTENU = QStringLiteral("{\\rtf1 Texte fictif pour [Prenom] [Nom]}");
    });
    Ouvre();
    TDemandeDocument demande = Demande(DocLettreFrais, {0, 1});
    demande.FraisSelectionne = FraisAnnee(f->Id);
    TDocumentCompte d = ConstruitLettreFrais(demande);
    ASSERT_TRUE(d.Message.isEmpty()) << qPrintable(d.Message);
    EXPECT_EQ(d.Modele, QStringLiteral("TestResponsable"));
    EXPECT_EQ(d.NomRapport, QStringLiteral("Document frais"));
    // Two pupils share a single letter text, whose placeholders are still unfilled. The values to
    // merge are carried by each pupil's node.
    ASSERT_EQ(d.Rtf.size(), 1);
    EXPECT_TRUE(d.Rtf.at(0).contains("[Prenom]"));
    ASSERT_EQ(d.Eleves.size(), 2u);
    // This reference points into d, so it must not be used once d is assigned again below. Those
    // later checks go back through d.Eleves.
    const TNoeudDocumentCompte &n = d.Eleves.at(1);
    TEleve *b = Eleve(1);
    // The letter labels a pupil's node with the class, whereas the receipt uses the pupil's name.
    EXPECT_EQ(n.Texte, b->Classe->GetLibelle());
    EXPECT_EQ(n.Valeur(QStringLiteral("COORDONNEE")), QStringLiteral("1"));
    EXPECT_EQ(n.Valeur(QStringLiteral("Nom")), b->GetNomMajuscule());
    EXPECT_EQ(n.Valeur(QStringLiteral("MontantFrais")), QStringLiteral("45,50 €"));
    EXPECT_EQ(n.Valeur(QStringLiteral("AnneeScolaire")), QStringLiteral("2024 - 2025"));
    EXPECT_EQ(n.Valeur(QStringLiteral("CompteBancaireEcole")), QStringLiteral("BE68539007547034"));
    EXPECT_EQ(n.Valeur(QStringLiteral("DateFrais")), FormatDateFull(Jour(kAnnee, 10, 7)));
    // The reference is computed from the fee and the pupil together, so it differs from one pupil
    // to the next and its boxes sit on the node, not among the document's variables.
    const QString reference = GetCommunicationStructuree(f->Id, b->ELEVE_ID);
    EXPECT_EQ(n.Valeur(QStringLiteral("CommunicationStructuree")), reference);
    EXPECT_EQ(Boites(n.Valeurs, QStringLiteral("COMMUNICATION"), 20), reference);
    // Only the presence of these two entries is required here; their values are not checked.
    EXPECT_TRUE(n.Possede(QStringLiteral("IsMajeur")));
    EXPECT_TRUE(n.Possede(QStringLiteral("NomResponsable")));
    // The amount is written in cents, without a separator and aligned to the right: 45.50 becomes
    // 4550 after six boxes holding a space. It is the same for both pupils, so it belongs to the
    // document.
    EXPECT_EQ(Boites(d.Variables, QStringLiteral("EURO"), 10), QStringLiteral("      4550"));
    EXPECT_EQ(Boites(d.Variables, QStringLiteral("CB"), 16), QStringLiteral("BE68539007547034"));
    EXPECT_EQ(Boites(d.Variables, QStringLiteral("BIC"), 8), QStringLiteral("GKCCBEBB"));
    // Text is aligned to the left, unlike the amount: the ten characters of the town line are
    // followed by sixteen spaces.
    EXPECT_EQ(Boites(d.Variables, QStringLiteral("2ADRESSE"), 26),
              QStringLiteral("5000 Namur").leftJustified(26));
    // The six date boxes exist but hold spaces. Had they been left out, Boites would return an
    // empty string and this would fail.
    EXPECT_EQ(Boites(d.Variables, QStringLiteral("DATE"), 6), QStringLiteral("      "));
    EXPECT_EQ(d.Variable(QStringLiteral("LibelleFrais")), QStringLiteral("Classe de neige"));
    EXPECT_EQ(d.Variable(QStringLiteral("DateJour")), FormatDateLong(Jour(kAnnee, 11, 5)));

    // Without transfer form: the other template and no boxes; an address
    // block only when the fee asks for one.
    demande.FraisSelectionne->TYPE_DOCUMENT = kDocumentSimple;
    demande.FraisSelectionne->FLG_ADRESSE = false;
    d = ConstruitLettreFrais(demande);
    EXPECT_EQ(d.Modele, QStringLiteral("DocFraisSansVirement"));
    // Empty here means that the boxes are absent, since ten blank ones would give ten spaces.
    // COORDONNEE, by contrast, stays present and changes to 0.
    EXPECT_TRUE(Boites(d.Variables, QStringLiteral("EURO"), 10).isEmpty());
    EXPECT_EQ(d.Eleves.at(0).Valeur(QStringLiteral("COORDONNEE")), QStringLiteral("0"));

    // A fee numbered as the bank's pupil meal code prints nothing.
    TFrais reserve;
    // The Id alone causes the refusal: the type still asks for a transfer form and the pupils are
    // the ones accepted above. The message comes back with no pupil node at all.
    reserve.Id = 99;
    reserve.TYPE_DOCUMENT = kDocumentVirement;
    demande.FraisSelectionne = &reserve;
    d = ConstruitLettreFrais(demande);
    EXPECT_EQ(d.Message, MessageCodeFraisReserve(99));
    EXPECT_TRUE(d.Eleves.empty());
    demande.FraisSelectionne = nullptr;
    EXPECT_EQ(ConstruitLettreFrais(demande).Message, kCompteChoisirFrais);
}

// Pupil 0 gets a fee for each way into or out of the recap. The period covers 1 October but not 1
// May, which is why the end-of-year trip is left out.
TEST_F(DocumentsFrais, RecapListsThePeriodSpreadFeesAndItemFees)
{
    TFrais *dansPeriode = NouveauFrais("Piscine", 12.5, Jour(kAnnee, 10, 1));
    TFrais *horsPeriode = NouveauFrais("Voyage de fin d'année", 200, Jour(kAnnee + 1, 5, 1));
    // The second school year makes this a fee spread over two years, which is listed at its full
    // 300.
    TFrais *etale = NouveauFrais("Ordinateur", 300, Jour(kAnnee + 1, 3, 1), false,
                                 [](TFrais &x) { x.ANNEE_SCOLAIRE2 = kAnnee + 1; });
    TFrais *facultatif = NouveauFrais("Théâtre", 8, Jour(kAnnee, 12, 31), true);
    // The fee itself costs 0, so its amount has to come from the pupil's item lines. Its date and
    // that of its line are later than the excluded trip's, yet it is listed.
    TFrais *adaptatif = NouveauFrais("Photos", 0, Jour(kAnnee + 1, 6, 1), false, [](TFrais &x) {
        x.TYPE_FRAIS = kFraisAdaptatif;
        x.TYPE_ADAPTATIF = kAdaptatifCatalogue;
    });
    const TFraisItem *photo = NouvelArticle(adaptatif, "Photo de classe");
    // Photos is not attributed to anyone: it reaches pupil 0 only through the item line added
    // below, 2 at 6, or 12 in all.
    for (const TFrais *x : {dansPeriode, horsPeriode, etale, facultatif})
        Attribue(ids.at(0), x);
    Attribue(ids.at(2), horsPeriode);
    Ligne(ids.at(0), photo, 2, 6, 12, Jour(kAnnee + 1, 6, 1));
    Ouvre();
    TDemandeDocument demande = Demande(DocRecapFrais, {0, 1, 2});
    TDocumentCompte d = ConstruitRecapFrais(demande);
    ASSERT_TRUE(d.Message.isEmpty());
    EXPECT_EQ(d.Modele, QStringLiteral("DocRecapitulatifParent"));
    // Pupil 1 has no fee, pupil 2 one outside the period: both removed.
    ASSERT_EQ(Textes(d.Eleves), QStringList{Eleve(0)->GetNomMajuscule()});
    const TNoeudDocumentCompte &n = d.Eleves.at(0);
    EXPECT_EQ(n.Valeur(QStringLiteral("PERIODE1")), FormatDateFull(demande.Debut));
    EXPECT_EQ(n.Valeur(QStringLiteral("TextePeriode")),
              QStringLiteral("du ") + FormatDateFull(demande.Debut) + QStringLiteral(" au ") +
                  FormatDateFull(demande.Fin));
    // The lists with several entries need the extra parentheses, because the preprocessor would
    // otherwise split the macro's arguments at the commas inside the braces. The assertion stops
    // the test before at() is called on a missing group.
    ASSERT_EQ(Textes(n.Enfants),
              (QStringList{QStringLiteral("Frais obligatoires"), QStringLiteral("Frais falcultatifs")}));
    const TNoeudDocumentCompte &obligatoires = n.Enfants.at(0);
    EXPECT_EQ(
        Textes(obligatoires.Enfants),
        (QStringList{QStringLiteral("Piscine"), QStringLiteral("Ordinateur"), QStringLiteral("Photos")}));
    EXPECT_EQ(obligatoires.Enfants.at(0).Valeur(QStringLiteral("MONTANT")), QStringLiteral("12,50"));
    EXPECT_EQ(obligatoires.Enfants.at(2).Valeur(QStringLiteral("MONTANT")), QStringLiteral("12,00"));
    // 12.50 for the pool, 300 for the computer and 12 for the photos. The optional 8 is totalled
    // in its own group and the trip of 200 appears in neither.
    EXPECT_EQ(obligatoires.Valeur(QStringLiteral("MontantTotal")), QStringLiteral("324,50"));
    const TNoeudDocumentCompte &facultatifs = n.Enfants.at(1);
    EXPECT_EQ(facultatifs.Valeur(QStringLiteral("TYPE_FRAIS")), QStringLiteral("Frais falcultatifs"));
    EXPECT_EQ(Textes(facultatifs.Enfants), QStringList{QStringLiteral("Théâtre")});
    EXPECT_EQ(facultatifs.Valeur(QStringLiteral("MontantTotal")), QStringLiteral("8,00"));
    EXPECT_TRUE(n.Possede(QStringLiteral("IsMajeur")));

    // One day: "du" alone. Nobody charged: the message.
    demande.Fin = demande.Debut;
    // Reading the first pupil relies on pupil 0 still having something to list when the period
    // shrinks to a single day.
    d = ConstruitRecapFrais(demande);
    EXPECT_EQ(d.Eleves.at(0).Valeur(QStringLiteral("TextePeriode")),
              QStringLiteral("du ") + FormatDateFull(demande.Debut));
    d = ConstruitRecapFrais(Demande(DocRecapFrais, {1}));
    EXPECT_EQ(d.Message, kDocRecapVide);
    EXPECT_TRUE(d.Eleves.empty());
}

// The five pupils cover each kind of balance, payments minus lines: -4, 0, +5, +5 and nothing at
// all. The second argument of ConstruitFactureAdaptative chooses between pupils with a balance
// other than zero and pupils with at least one line.
TEST_F(DocumentsFrais, AdaptiveInvoicesNegativeAndAll)
{
    TFrais *f = NouveauFrais("Etude surveillée", 0, Jour(kAnnee, 9, 1), false, [](TFrais &x) {
        x.TYPE_FRAIS = kFraisAdaptatif;
        x.TYPE_ADAPTATIF = kAdaptatifCatalogue;
        // The fee has to be closed before it can be invoiced; the last check of this test reopens
        // it to get the refusal.
        x.FLG_CLOTURE = true;
    });
    const TFraisItem *etude = NouvelArticle(f, "Etude");
    const TFraisItem *collation = NouvelArticle(f, "Collation");
    // 0 owes 4, 1 paid exactly, 2 paid more, 3 paid with no line, 4 nothing at all.
    Ligne(ids.at(0), etude, 2, 10, 20);
    Ligne(ids.at(0), collation, 4, 1, 4);
    Ligne(ids.at(1), etude, 1, 10, 10);
    Ligne(ids.at(2), etude, 1, 10, 10);
    Paie(ids.at(0), f, 20);
    Paie(ids.at(1), f, 10);
    Paie(ids.at(2), f, 15);
    Paie(ids.at(3), f, 5);
    Ouvre();
    TDemandeDocument demande = Demande(DocFactureNegatifs, {0, 1, 2, 3, 4});
    demande.FraisCourant = FraisAnnee(f->Id);
    // With true, pupils 2 and 3 are kept although they are in credit by 5. Pupil 1, at 10 - 10 =
    // 0, and pupil 4 drop out.
    TDocumentCompte d = ConstruitFactureAdaptative(demande, true);
    ASSERT_TRUE(d.Message.isEmpty()) << qPrintable(d.Message);
    EXPECT_EQ(d.Modele, QStringLiteral("FactureVirement2"));
    EXPECT_EQ(d.NomRapport, QStringLiteral("Détail du ") + FormatDateLong(demande.Debut) +
                                QStringLiteral(" au ") + FormatDateLong(demande.Fin));
    ASSERT_EQ(Textes(d.Eleves),
              (QStringList{Eleve(0)->GetNomPrenom(), Eleve(2)->GetNomPrenom(), Eleve(3)->GetNomPrenom()}));

    const TNoeudDocumentCompte &doit = d.Eleves.at(0);
    // A pupil's invoice has two sections: the item lines first, then the account with what was
    // paid and what remains.
    ASSERT_EQ(doit.Enfants.size(), 2u);
    const TNoeudDocumentCompte &detail = doit.Enfants.at(0);
    EXPECT_EQ(detail.Valeur(QStringLiteral("TitreRubrique")),
              QStringLiteral("Récapitulatif du frais : Etude surveillée"));
    ASSERT_EQ(detail.Enfants.size(), 2u);
    EXPECT_EQ(detail.Enfants.at(1).Valeur(QStringLiteral("LibelleGarderie")), QStringLiteral("Collation"));
    EXPECT_EQ(detail.Enfants.at(1).Valeur(QStringLiteral("Qte")), QStringLiteral("4"));
    EXPECT_EQ(detail.Enfants.at(1).Valeur(QStringLiteral("PU")), QStringLiteral("1,00 €"));
    EXPECT_EQ(detail.Enfants.at(1).Valeur(QStringLiteral("Total")), QStringLiteral("4,00 €"));
    const TNoeudDocumentCompte &compte = doit.Enfants.at(1);
    EXPECT_EQ(compte.Valeur(QStringLiteral("NumRubrique")), QStringLiteral("2"));
    ASSERT_EQ(compte.Enfants.size(), 2u);
    EXPECT_EQ(compte.Enfants.at(0).Valeur(QStringLiteral("Total")), QStringLiteral("20,00 €"));
    EXPECT_EQ(compte.Enfants.at(1).Valeur(QStringLiteral("LibelleGarderie")),
              QStringLiteral("Solde restant à payer"));
    // 20 paid against lines of 20 + 4 gives -4. The minus sign is printed in this row, while the
    // transfer boxes below hold the same debt unsigned, as 400 cents.
    EXPECT_EQ(compte.Enfants.at(1).Valeur(QStringLiteral("Total")), QStringLiteral("-4,00 €"));
    EXPECT_EQ(doit.Valeur(QStringLiteral("IsNegatif")), QStringLiteral("1"));
    // These boxes are on the pupil's node because each balance differs, whereas the bank account
    // boxes remain on the document.
    EXPECT_EQ(Boites(doit.Valeurs, QStringLiteral("EURO"), 10), QStringLiteral("       400"));
    EXPECT_EQ(doit.Valeur(QStringLiteral("CommunicationStructuree")),
              GetCommunicationStructuree(f->Id, ids.at(0)));

    const TNoeudDocumentCompte &plus = d.Eleves.at(1);
    EXPECT_EQ(plus.Valeur(QStringLiteral("IsNegatif")), QStringLiteral("0"));
    EXPECT_EQ(plus.Enfants.at(1).Enfants.at(1).Valeur(QStringLiteral("LibelleGarderie")),
              QStringLiteral("Le solde du frais de votre enfant présente un solde positif"));
    const TNoeudDocumentCompte &neant = d.Eleves.at(2);
    // Pupil 3 paid without having any line, so the detail section gets one placeholder row instead
    // of being left empty.
    ASSERT_EQ(neant.Enfants.at(0).Enfants.size(), 1u);
    EXPECT_EQ(neant.Enfants.at(0).Enfants.at(0).Valeur(QStringLiteral("LibelleGarderie")),
              QStringLiteral("<Néant>"));

    EXPECT_EQ(d.Variable(QStringLiteral("NomEcole")), QStringLiteral("Athénée royal fictif"));
    // The invoice puts a comma between street and number; the receipt prints the same address
    // without one.
    EXPECT_EQ(d.Variable(QStringLiteral("AdresseEcole")), QStringLiteral("Rue des Tilleuls, 12"));
    EXPECT_EQ(Boites(d.Variables, QStringLiteral("CB"), 16), QStringLiteral("BE68539007547034"));
    EXPECT_FALSE(d.Logo);

    // All pupils: the balanced one too, never one without a line.
    d = ConstruitFactureAdaptative(demande, false);
    ASSERT_EQ(Textes(d.Eleves),
              (QStringList{Eleve(0)->GetNomPrenom(), Eleve(1)->GetNomPrenom(), Eleve(2)->GetNomPrenom()}));
    // Index 1 is now pupil 1, absent from the first invoice, whose zero balance has its own
    // wording. Pupil 3, who has a payment but no line, is gone.
    EXPECT_EQ(d.Eleves.at(1).Enfants.at(1).Enfants.at(1).Valeur(QStringLiteral("LibelleGarderie")),
              QStringLiteral("Le solde du frais de votre enfant est à zéro"));

    // Nobody left: the plain message; an open fee: the refusal.
    d = ConstruitFactureAdaptative(Demande(DocFactureTous, {4}), false);
    EXPECT_TRUE(d.Message.contains(QStringLiteral("Veuillez sélectionner un frais")));
    // Same pupil as in the request just above, but with a closed fee selected, so the two messages
    // tell a missing fee from a fee with nobody to invoice.
    TDemandeDocument seul = Demande(DocFactureTous, {4});
    seul.FraisCourant = demande.FraisCourant;
    d = ConstruitFactureAdaptative(seul, false);
    EXPECT_EQ(d.Message, kDocFactureVide);
    EXPECT_TRUE(d.MessageSimple);
    // This changes the fee object shared by the requests, so it must stay last. The pupils still
    // have balances to invoice, and the open fee alone brings the refusal.
    demande.FraisCourant->FLG_CLOTURE = false;
    EXPECT_EQ(ConstruitFactureAdaptative(demande, true).Message, kDocCloturerFrais);
}

// A debt carried over is stored as a negative line total, the reverse of a catalogue line, where a
// positive total is what the pupil owes. With no payment, -30 is printed as it is and marks the
// invoice as negative.
TEST_F(DocumentsFrais, CarriedOverUnpaidOnTheNegativeInvoiceOnly)
{
    TFrais *f = NouveauFrais("Report des impayés", 0, Jour(kAnnee, 9, 1), false, [](TFrais &x) {
        x.TYPE_FRAIS = kFraisAdaptatif;
        x.TYPE_ADAPTATIF = kAdaptatifImpayes;
        x.FLG_CLOTURE = true;
    });
    TEcole &e = Ouvre();
    // The unpaid item and its line are added to the school returned by Ouvre, so this has to
    // follow the opening. The line has no quantity or unit price, only its total.
    TFraisItem *impaye = e.GetFraisItems()->GetOrCreateUnpaidItem();
    auto *l = new TFraisItemEleve;
    l->FRAIS_ITEM_ID = impaye->Id;
    l->ELEVE_ID = ids.at(0);
    l->COUT_TOTAL = Eur(-30);
    e.GetFraisItemsEleves()->Add(l);
    TDemandeDocument demande = Demande(DocFactureNegatifs, {0});
    demande.FraisCourant = FraisAnnee(f->Id);
    TDocumentCompte d = ConstruitFactureAdaptative(demande, true);
    ASSERT_EQ(d.Eleves.size(), 1u);
    const TNoeudDocumentCompte &ligne = d.Eleves.at(0).Enfants.at(0).Enfants.at(0);
    EXPECT_EQ(ligne.Valeur(QStringLiteral("LibelleGarderie")),
              QStringLiteral("Impayé de l'année précédente"));
    EXPECT_EQ(ligne.Valeur(QStringLiteral("Total")), QStringLiteral("-30,00 €"));
    EXPECT_EQ(d.Eleves.at(0).Valeur(QStringLiteral("IsNegatif")), QStringLiteral("1"));
    // The same pupil and line give nothing in the mode for all pupils: a carried-over debt does
    // not count there as a line to invoice.
    EXPECT_EQ(ConstruitFactureAdaptative(demande, false).Message, kDocFactureVide);
}

} // namespace

namespace {

// The marker returned when no row exists keeps a missing letter apart from a row whose text is
// empty, a difference the next test depends on.
QString ContenuCourrier(const char *code)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT CONTENU FROM DOCUMENTS WHERE CODE_DOC = :c"));
    q.ParamByName(QStringLiteral("c")).SetAsString(QString::fromLatin1(code));
    q.Open();
    return q.Eof() ? QStringLiteral("<aucune ligne>") : q.Fields(0).AsString();
}

TEST_F(DocumentsFrais, DemoFillsTheEmptyLetterRowsOnly)
{
    // Checks the starting point: the three rows exist and are empty. Without this, the later
    // checks could pass on texts that were already there.
    for (const char *code : {"FRAISRAP", "ETAL_RAP", "FRAISAPPRO"})
        EXPECT_EQ(ContenuCourrier(code), QString()) << code;
    TQuery q(DataModule1->DBItm);
    // One row gets the school's own text before the demo filling runs. It must come through
    // unchanged, while the two rows still empty receive the demo letters.
    q.SQL().Add(QStringLiteral("UPDATE DOCUMENTS SET CONTENU = :t WHERE CODE_DOC = 'ETAL_RAP'"));
    q.ParamByName(QStringLiteral("t")).SetAsString(QStringLiteral("{\\rtf1 Texte de l'école}"));
    q.ExecSQL();
    RemplitCourriersFraisDemo();
    EXPECT_EQ(ContenuCourrier("FRAISRAP"), TexteCourrierFraisDemo(QStringLiteral("FRAISRAP")));
    EXPECT_TRUE(ContenuCourrier("FRAISAPPRO").contains(QStringLiteral("Texte fictif")));
    EXPECT_EQ(ContenuCourrier("ETAL_RAP"), QStringLiteral("{\\rtf1 Texte de l'école}"));
}

} // namespace
