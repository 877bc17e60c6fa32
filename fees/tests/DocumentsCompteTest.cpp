// What the account's documents share: the boxes of the transfer form, the
// structured communication, the offer, and the request's pupils.

#include "fees/DocumentsCompte.h"
#include "core/PaymentReference.h"
#include "fees/CommunicationsStructurees.h"
#include "fees/CompteIndividuel.h"
#include "fees/tests/DocumentsCompteFixture.h"

#include <gtest/gtest.h>

namespace {

// The ten boxes read left to right.
QString Cases(const QStringList &valeurs, const QString &nom = QStringLiteral("EURO"), int largeur = 10)
{
    // Rebuilds the printed text from the separate NAMEn=value entries, numbered from 1. The equals
    // sign belongs to the prefix, so EURO1 does not match EURO10. A missing box leaves v empty and
    // fails the size check, which keeps a gap from passing as a blank.
    QString texte;
    for (int i = 1; i <= largeur; ++i) {
        QString v;
        for (const QString &l : valeurs)
            if (l.startsWith(nom + QString::number(i) + QLatin1Char('=')))
                v = l.mid(l.indexOf(QLatin1Char('=')) + 1);
        EXPECT_EQ(v.size(), 1) << qPrintable(nom) << i;
        texte += v;
    }
    return texte;
}

// Checks how an amount is spread over ten boxes in both modes: Toujours writes zero and negative
// amounts, VidesSiNonPositif blanks them.
TEST(DocumentsCompteConventions, AmountBoxesFromCurrency)
{
    struct Cas
    {
        Currency montant;
        TCasesMontant mode;
        const char *attendu;
    };
    // The boxes hold cents, right-aligned and with at least three digits: 12,5 gives 1250, zero
    // gives 000, and -3 gives -300 with the sign in the box before the digits. 1234567,89 has nine
    // digits in cents and is rounded to eight significant ones, 123456790. 0,005 goes up to one
    // cent, while 19,9949 stays at 1999.
    const Cas cas[] = {
        {Currency::FromString(QStringLiteral("12,5")), TCasesMontant::Toujours, "      1250"},
        {Currency(), TCasesMontant::Toujours, "       000"},
        {Currency::FromString(QStringLiteral("-3")), TCasesMontant::Toujours, "      -300"},
        {Currency::FromString(QStringLiteral("1234567,89")), TCasesMontant::Toujours,
         " 123456790"}, // eight significant digits
        // Four decimals held, the boxes show the cent, a half going up.
        {Currency::FromString(QStringLiteral("0,005")), TCasesMontant::Toujours, "       001"},
        {Currency::FromString(QStringLiteral("19,9949")), TCasesMontant::Toujours, "      1999"},
        {Currency::FromString(QStringLiteral("0,1")) + Currency::FromString(QStringLiteral("0,2")),
         TCasesMontant::VidesSiNonPositif, "       030"},
        {Currency(), TCasesMontant::VidesSiNonPositif, "          "},
        {Currency::FromString(QStringLiteral("-40")), TCasesMontant::VidesSiNonPositif, "          "},
    };
    for (const Cas &c : cas) {
        QStringList valeurs;
        SetAmountBoxesOnReportNode(QStringLiteral("EURO"), c.montant, valeurs, 10, c.mode);
        EXPECT_EQ(Cases(valeurs), QString::fromLatin1(c.attendu)) << c.montant.ToDouble();
        // Blank boxes are still written as values, so the count is ten in both modes.
        EXPECT_EQ(valeurs.size(), 10);
    }
}

// Covers how values are stored on a node, how a text is cut into characters, and how a name is
// looked up from the line outwards to the report.
TEST(DocumentsCompteConventions, NodeValuesIgnoreCaseAndCharactersStopAtTheText)
{
    TNoeudDocumentCompte n;
    SetNodeValue(n, QStringLiteral("MONTANTPaye"), QStringLiteral("1"));
    // Writing a name that differs only in case replaces the entry and takes the new spelling, so
    // one value remains.
    SetNodeValue(n, QStringLiteral("MONTANTPAYE"), QStringLiteral("2"));
    EXPECT_EQ(n.Valeurs, QStringList{QStringLiteral("MONTANTPAYE=2")});
    EXPECT_EQ(n.Valeur(QStringLiteral("montantpaye")), QStringLiteral("2"));

    const QString reference = GetCommunicationStructuree(123, 4567);
    // The reference is 20 characters long with its plus signs, and both end boxes hold a plus. The
    // values stop at the length of the text, so there is no COMMUNICATION21.
    ASSERT_EQ(reference.size(), 20);
    SetCommunication(n, reference);
    EXPECT_EQ(n.Valeur(QStringLiteral("COMMUNICATION1")), QStringLiteral("+"));
    EXPECT_EQ(n.Valeur(QStringLiteral("COMMUNICATION20")), QStringLiteral("+"));
    EXPECT_FALSE(n.Possede(QStringLiteral("COMMUNICATION21")));
    TNoeudDocumentCompte vide;
    // An empty text writes no entry, unlike the amount boxes, which are written even when blank.
    SetCharacterValues(QStringLiteral("X"), QString(), vide);
    EXPECT_TRUE(vide.Valeurs.isEmpty());

    // A line reads its own value, then its section's, then the pupil's,
    // then the report's.
    TDocumentCompte d;
    // The names are spread over the levels on purpose: Nom exists only on the report, Classe on
    // the pupil and, empty, on the section. The line has neither.
    SetNodeValue(d.Variables, QStringLiteral("Nom"), QStringLiteral("rapport"));
    TNoeudDocumentCompte &eleve = d.AjouteEleve(QStringLiteral("E"));
    SetNodeValue(eleve, QStringLiteral("Classe"), QStringLiteral("1A"));
    TNoeudDocumentCompte &section = eleve.Ajoute(QStringLiteral("S"));
    SetNodeValue(section, QStringLiteral("Classe"), QString());
    TNoeudDocumentCompte &ligne = section.Ajoute(QStringLiteral("L"));
    // The path runs from the pupil down to the line and is searched from its end. Nothing on it
    // holds nom, so the report's value is taken, again without regard to case.
    EXPECT_EQ(ResoutValeurDocument(d, {&eleve, &section, &ligne}, QStringLiteral("nom")),
              QStringLiteral("rapport"));
    EXPECT_EQ(ResoutValeurDocument(d, {&eleve}, QStringLiteral("CLASSE")), QStringLiteral("1A"));
    // The section holds Classe with an empty text. Being present is enough to end the search, so
    // the pupil's 1A does not show through.
    EXPECT_EQ(ResoutValeurDocument(d, {&eleve, &section, &ligne}, QStringLiteral("Classe")), QString());
}

TEST(DocumentsCompteConventions, RichTextBytesKeepEveryCharacter)
{
    EXPECT_EQ(OctetsRtf(QStringLiteral("{\\rtf1 co\u00FBte 5\u20AC \u2019 \u0141}")),
              QByteArray("{\\rtf1 co\xFBte 5\x80 \x92 \\u321?}"));
}

// A fee's id serves as the code of its reference, so an id that collides with a code reserved for
// the bank must be refused, with a message that names it.
TEST(DocumentsCompteConventions, FeeCommunicationRefusesTheBankCodes)
{
    for (int id : {90, 98, 99, 5000, 20000, 20023, 99999}) {
        QString refus;
        EXPECT_TRUE(CommunicationFrais(id, 1234, &refus).isEmpty()) << id;
        EXPECT_TRUE(refus.contains(QString::number(id))) << qPrintable(refus);
        EXPECT_TRUE(refus.contains(QStringLiteral("Aucun document n'est imprimé"))) << qPrintable(refus);
    }
    // The direct neighbours of refused ids, such as 89 and 91 around 90 or 4999 and 5001 around
    // 5000, must still be accepted.
    for (int id : {1, 89, 91, 100, 4999, 5001, 19999}) {
        QString refus;
        const QString c = CommunicationFrais(id, 1234, &refus);
        EXPECT_TRUE(refus.isEmpty()) << id;
        // Reading the reference back must return the same code and person, which shows that the
        // printed text can be matched to the fee and the pupil.
        const TReferenceStructuree r = SplitReference(ExtractReference(c));
        EXPECT_TRUE(r.Valide) << id;
        EXPECT_EQ(r.Code, id);
        EXPECT_EQ(r.PersonneId, 1234);
    }
    // A statement of 2023 - 2024 is booked back to its year.
    const TReferenceStructuree annee =
        SplitReference(ExtractReference(CommunicationCode(CodeCommunicationAnnee(2023), 77)));
    // The year 2023 gives code 20023, one of the ids refused above for a fee; without that refusal
    // the two could not be told apart.
    EXPECT_EQ(annee.Code, 20023);
    EXPECT_EQ(annee.Genre, TCodeCommunication::FraisAnnee);
    EXPECT_EQ(SplitReference(ExtractReference(CommunicationCode(kCodeCommunicationProvision, 77))).Genre,
              TCodeCommunication::ProvisionFrais);
}

// Ties each of the five statement numbers to its four switches, so a changed default shows up
// under the document it affects.
TEST(DocumentsCompteConventions, StatementSwitchesByDocument)
{
    struct Cas
    {
        int numero;
        bool autre, sortis, negatifs, virement;
    };
    // Read by column: DocReleve alone leaves out the other payments, DocReleveSansVirement alone
    // drops the transfer form, and the last-listed document alone applies the rule for pupils who
    // left.
    const Cas cas[] = {{DocReleve, false, false, false, true},
                       {DocReleveAutrePaiement, true, false, false, true},
                       {DocReleveAutrePaiementNegatifs, true, false, true, true},
                       {DocReleveSansVirement, true, false, false, false},
                       {DocReleveSortis, true, true, false, true}};
    for (const Cas &c : cas) {
        const TOptionsReleve o = OptionsReleve(c.numero);
        EXPECT_EQ(o.AutrePaiement, c.autre) << c.numero;
        EXPECT_EQ(o.RegleSortis, c.sortis) << c.numero;
        EXPECT_EQ(o.NegatifsSeulement, c.negatifs) << c.numero;
        EXPECT_EQ(o.BulletinVirement, c.virement) << c.numero;
    }
}

// The number is raised in the constructor because SetUp, which builds the school, runs after it.
// ids still holds six pupils; the others fill the classes.
class DocumentsCompteDemande : public DocumentsCompteFixture
{
protected:
    // Classes of several pupils.
    DocumentsCompteDemande() { nombreEleves = 48; }
};

TEST_F(DocumentsCompteDemande, OfferHoldsTheInvoicesOnlyForAnAdaptiveFee)
{
    // The fees are plain local objects that are never saved: the titles depend on the label and
    // type in memory.
    TFrais simple;
    simple.LIBELLE = QStringLiteral("Voyage");
    TFrais adaptatif;
    adaptatif.LIBELLE = QStringLiteral("Garderie");
    adaptatif.TYPE_FRAIS = kFraisAdaptatif;
    const QStringList sans = TitresDocumentsCompte(nullptr);
    const QStringList avecSimple = TitresDocumentsCompte(&simple);
    const QStringList avecAdaptatif = TitresDocumentsCompte(&adaptatif);
    // Twelve titles without an adaptive fee, and two more, the invoices, with one.
    ASSERT_EQ(sans.size(), 12);
    ASSERT_EQ(avecSimple.size(), 12);
    ASSERT_EQ(avecAdaptatif.size(), 14);
    EXPECT_EQ(sans.at(0), QStringLiteral("Document de communication du frais sélectionné"));
    EXPECT_EQ(avecSimple.at(0), QStringLiteral("Document de communication du frais : Voyage"));
    // The first title depends on the selected fee; positions 1 to 11 must not.
    EXPECT_EQ(avecAdaptatif.mid(1, 11), sans.mid(1, 11));
    // The document constants are used as positions in the list, so the order of the titles and the
    // numbering have to change together.
    EXPECT_EQ(sans.at(DocReleveAutrePaiement), QStringLiteral("Relevé de compte avec \"Autre paiement\""));
    EXPECT_EQ(sans.at(DocReleveSortis),
              QStringLiteral("Relevé de compte élève ayant quitté l'établissement"));
    EXPECT_EQ(avecAdaptatif.at(DocFactureNegatifs),
              QStringLiteral("Facture du frais adaptatif (élèves en négatif)"));
    EXPECT_EQ(avecAdaptatif.at(DocFactureTous),
              QStringLiteral("Facture du frais adaptatif (tous les élèves)"));
}

// Checks the order and filtering of pupils ticked one by one and pupils brought in by a ticked
// class.
TEST_F(DocumentsCompteDemande, PupilsThenClassesDuplicatesKeptLeftOnesSkippedInClassesOnly)
{
    TEcole &e = Ouvre();
    TEleve *a = Eleve(0);
    ASSERT_TRUE(a && a->Classe);
    TClasse *classe = a->Classe;
    // Two pupils are needed, so that one can be marked as having left while a stays.
    ASSERT_GE(classe->NbEleves(), 2);
    // Another pupil of the class has left; so has one ticked by himself.
    TEleve *parti = nullptr;
    for (int i = 0; i < classe->NbEleves() && !parti; ++i)
        if (classe->GetEleve(i) != a)
            parti = classe->GetEleve(i);
    // Set on the year in memory, so it has to precede the call that resolves the pupils.
    parti->FlgSortie = true;
    // The unknown id, the text that is no number and the unknown class key must be dropped without
    // an entry.
    const QList<TEntreeDocument> entrees =
        ResoutEleves(e,
                     {QString::number(a->ELEVE_ID), QStringLiteral("999999"), QStringLiteral("abc"),
                      QString::number(parti->ELEVE_ID)},
                     {classe->CleClasse, QStringLiteral("pas une classe")});
    // The expected order is the ticked pupils first, then the class without those who left. a is
    // therefore listed twice, and parti once, through his own tick.
    QList<TEleve *> attendus{a, parti};
    for (int i = 0; i < classe->NbEleves(); ++i)
        if (!classe->GetEleve(i)->FlgSortie)
            attendus << classe->GetEleve(i);
    ASSERT_EQ(entrees.size(), attendus.size());
    for (int i = 0; i < entrees.size(); ++i) {
        EXPECT_EQ(entrees.at(i).Eleve, attendus.at(i)) << i;
        EXPECT_EQ(entrees.at(i).Texte, attendus.at(i)->GetNomMajuscule());
    }
    EXPECT_EQ(
        std::count_if(entrees.begin(), entrees.end(), [&](const TEntreeDocument &x) { return x.Eleve == a; }),
        2);
}

// Runs PrepareDemande through its refusals first, then through the pupil list that the letter, the
// supply document and the invoice each draw up.
TEST_F(DocumentsCompteDemande, FeeLetterAndInvoiceRefusalsAndOwnLists)
{
    TFrais *lettre = NouveauFrais("Excursion", 30, Jour(kAnnee, 10, 1), false,
                                  [](TFrais &x) { x.TYPE_DOCUMENT = kDocumentVirement; });
    TFrais *sansLettre = NouveauFrais("Casier", 10, Jour(kAnnee, 10, 1));
    TFrais *adaptatif = NouveauFrais("Garderie", 0, Jour(kAnnee, 10, 1), false, [](TFrais &x) {
        x.TYPE_FRAIS = kFraisAdaptatif;
        x.TYPE_ADAPTATIF = kAdaptatifCatalogue;
        x.TYPE_DOCUMENT = kDocumentSimple;
    });
    const TFraisItem *article = NouvelArticle(adaptatif, "Goûter");
    // One pupil per situation: position 1 is charged with the letter's fee, 2 has an item line, 3
    // and 4 have money on no fee, 0 and 5 have nothing.
    Attribue(ids.at(1), lettre);
    Ligne(ids.at(2), article, 1, 2, 2);
    // Pupil 3: provisions and refunds on no fee that cancel out.
    Paie(ids.at(3), nullptr, 40, kPaiementFraisVirement);
    Paie(ids.at(3), nullptr, -40, kPaiementFraisLiquide, true);
    Paie(ids.at(4), nullptr, 15, kPaiementFraisVirement);
    // The year is opened after the last row is written, so it loads them all.
    TEcole &e = Ouvre();
    QStringList tous;
    for (int id : ids)
        tous << QString::number(id);
    const TDateTime de = Jour(kAnnee, 9, 1), a = Jour(kAnnee, 12, 31);
    // PrepareDemande works on the year's own fee objects, so they are looked up by id instead of
    // using the pointers returned at writing.
    TFrais *fLettre = FraisAnnee(lettre->Id), *fSans = FraisAnnee(sansLettre->Id),
           *fAdapt = FraisAnnee(adaptatif->Id);

    struct Cas
    {
        int numero;
        TFrais *courant, *selectionne;
        QString refus;
    };
    // The letter goes by the selected fee: a current fee alone is refused, and so is a selected
    // fee without a document. The invoice goes by the current fee and is refused while that fee is
    // not closed.
    const Cas refus[] = {
        {DocLettreFrais, fLettre, nullptr, kCompteChoisirFrais},
        {DocLettreFrais, nullptr, fSans, kDocAucunDocumentLie},
        {DocFactureNegatifs, fAdapt, nullptr, kDocCloturerFrais},
    };
    for (const Cas &c : refus) {
        QString message;
        const TDemandeDocument d =
            PrepareDemande(e, c.numero, tous, {}, de, a, c.courant, c.selectionne, &message);
        EXPECT_EQ(message, c.refus) << c.numero;
        EXPECT_TRUE(d.Entrees.isEmpty()) << c.numero;
    }
    QString message;
    // The fee has a letter, but pupil 0 is not charged with it, so no pupil is left.
    PrepareDemande(e, DocLettreFrais, {QString::number(ids.at(0))}, {}, de, a, nullptr, fLettre, &message);
    EXPECT_EQ(message, kDocRienAImprimer);

    // The letter keeps the pupils charged with the fee, named by its id.
    TDemandeDocument d = PrepareDemande(e, DocLettreFrais, tous, {}, de, a, nullptr, fLettre, &message);
    // message still held the previous refusal, so this also shows that a successful call clears
    // it.
    EXPECT_TRUE(message.isEmpty());
    ASSERT_EQ(d.Entrees.size(), 1);
    EXPECT_EQ(d.Entrees.at(0).Eleve->ELEVE_ID, ids.at(1));
    EXPECT_EQ(d.Entrees.at(0).Texte, QString::number(fLettre->Id));
    // An adaptive fee: the pupils with an item line.
    d = PrepareDemande(e, DocLettreFrais, tous, {}, de, a, nullptr, fAdapt, &message);
    ASSERT_EQ(d.Entrees.size(), 1);
    EXPECT_EQ(d.Entrees.at(0).Eleve->ELEVE_ID, ids.at(2));
    // Document 4: no payment on no fee, or payments that cancel out.
    d = PrepareDemande(e, DocApprovisionnementSansPaiement, tous, {}, de, a, nullptr, nullptr, &message);
    EXPECT_TRUE(message.isEmpty());
    QList<int> retenus;
    for (const TEntreeDocument &x : d.Entrees)
        retenus << x.Eleve->ELEVE_ID;
    EXPECT_TRUE(retenus.contains(ids.at(3)));
    EXPECT_FALSE(retenus.contains(ids.at(4)));
    // Five of the six remain: pupil 3 because 40 less 40 is 0, the others because they paid
    // nothing outside a fee. Only pupil 4, with 15, is dropped.
    EXPECT_EQ(retenus.size(), ids.size() - 1);
    // Closed, the invoice of the pupils in the negative goes ahead.
    fAdapt->FLG_CLOTURE = true;
    d = PrepareDemande(e, DocFactureNegatifs, tous, {}, de, a, fAdapt, nullptr, &message);
    EXPECT_TRUE(message.isEmpty());
    // The six pupils stay in the request although the document is for negative balances; the
    // preparation does not filter on the balance.
    EXPECT_EQ(d.Entrees.size(), ids.size());
    EXPECT_EQ(d.FraisCourant, fAdapt);
}

} // namespace
