// The fee list's prints: what is offered per fee, which pupils a choice
// gives, and each document's tree and values, with the warnings that stop
// a print.

#include "fees/ImpressionsFrais.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"
#include "fees/tests/ListeTypeFraisFixture.h"
#include "model/student/Class_Eleve.h"

namespace {

// The fixture charges one departed pupil with the trip and then loads the school, so the tests
// read the fees, pupils and classes from one loaded tree. A test may change a TFrais in memory:
// each test builds its own fixture, so the change reaches no other test.
class ImpressionsFrais : public ListeTypeFraisDb
{
protected:
    ImpressionsFrais()
    {
        // The fees are written first, then the extra row, and Load() comes last. A row saved after
        // Load() would be missing from `ecole`, and the departed pupil would then prove nothing in
        // the selection tests.
        EcritFrais();
        // A pupil who left, charged with the trip.
        for (int id : school.leftIds) {
            // The first id is enough. With no departed pupil `parti` would stay 0, which the
            // assertions at the start of SelectionOfPupilsAndClasses are there to catch.
            parti = id;
            break;
        }
        TFraisEleves2 rows(kYear);
        CFx::Attribue(rows, parti, voyage);
        EXPECT_TRUE(rows.Save());
        ecole = Load();
    }

    TFrais *Frais(int id) { return ecole->GetAllFrais()->GetFraisById(id); }
    TEleve *Eleve(int id) { return ecole->GetEleveById(id); }
    // The form in which the documents print a pupil: surname in capitals, one space, then the
    // first name as stored.
    static QString NomListe(const TEleve *e) { return e->GetNomMajuscule() + u' ' + e->PRENOM; }
    // A fixed school name and clock, so that the printed heading can be compared word for word:
    // 9:05 on 4 November 2024 must come out as "4 novembre 2024 - 09:05".
    const TContexteImpressionFrais contexte{QStringLiteral("École Saint-Jean"),
                                            TDateTime::EncodeDateTime(2024, 11, 4, 9, 5, 0)};
    int parti = 0;
};

// Takes the texts of one level of nodes, in their order, without going down into the children.
// Given a class node's children it yields that class's pupil lines.
QStringList TextesNoeudsImpression(const std::vector<TNoeudDocumentCompte> &noeuds)
{
    QStringList t;
    for (const TNoeudDocumentCompte &n : noeuds)
        t << n.Texte;
    return t;
}

} // namespace

TEST_F(ImpressionsFrais, OffersPerFee)
{
    // Titles offered for a fee charged by pupil, in the order shown. Whole lists are compared, so
    // a new entry or another order fails the test.
    const QStringList listes = {QStringLiteral("Liste des élèves concernés par le frais (tri par classe)"),
                                QStringLiteral("Liste des élèves en ordre de paiement pour le frais"),
                                QStringLiteral("Situation de compte des élèves concernés par le frais"),
                                QStringLiteral("Document de remboursement")};
    TFrais *f = Frais(voyage);
    TOffreImpressionFrais offre = OffreImpressionFrais(*f);
    EXPECT_EQ(offre.Titres(), listes);
    EXPECT_TRUE(offre.Eleves && offre.Classes && !offre.Periode);

    // The edit is made on the loaded fee in memory. The document type brings in the letter for the
    // whole fee, and the two lines below bring in the instalment letters.
    f->TYPE_DOCUMENT = kDocumentSimple;
    // Index 0 gets an amount without a date and index 1 a date without an amount. Both instalments
    // are offered, so either value is enough to make one exist.
    f->MONTANT_ETALER[0] = CFx::Eur(50);
    f->DATE_ETALER[1] = CFx::Jour(kYear, 12, 1);
    EXPECT_EQ(OffreImpressionFrais(*f).Titres(),
              listes + QStringList({QStringLiteral("Document relatif au frais"),
                                    QStringLiteral("Document relatif au 1er étalement"),
                                    QStringLiteral("Document relatif au 2e étalement")}));
    // Each instalment by its own number, up to the tenth.
    f->MONTANT_ETALER = {};
    // Both arrays are emptied, since an amount or a date left at index 0 or 1 would keep the first
    // two instalments on offer.
    f->DATE_ETALER = {};
    f->MONTANT_ETALER[2] = CFx::Eur(10);
    f->MONTANT_ETALER[9] = CFx::Eur(10);
    offre = OffreImpressionFrais(*f);
    // Four lists, the letter for the fee and two instalments make seven entries. The assertion
    // stops the test before entries 5 and 6 are read from a shorter list.
    ASSERT_EQ(offre.Entrees.size(), 7);
    EXPECT_EQ(offre.Entrees[5].Titre, QStringLiteral("Document relatif au 3e étalement"));
    // Versement counts from 1 while the arrays count from 0: the amount at index 2 is instalment
    // 3, and the one at index 9 is instalment 10.
    EXPECT_EQ(offre.Entrees[5].Versement, 3);
    EXPECT_EQ(offre.Entrees[6].Titre, QStringLiteral("Document relatif au 10e étalement"));
    EXPECT_EQ(offre.Entrees[6].Versement, 10);

    // This fee offers its period summary alone, and so asks for two dates instead of pupils or
    // classes.
    offre = OffreImpressionFrais(*Frais(photos));
    EXPECT_EQ(offre.Titres(), QStringList({QStringLiteral("Résumé du frais selon la période")}));
    EXPECT_TRUE(offre.Periode && !offre.Eleves && !offre.Classes);
}

TEST_F(ImpressionsFrais, SelectionOfPupilsAndClasses)
{
    // The departed pupil must still have a class. Choosing that class then makes him a candidate
    // through it, and his absence from the result shows that he was filtered out.
    TEleve *p = Eleve(parti);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->FlgSortie);
    ASSERT_NE(p->Classe, nullptr);
    const QString cle = p->Classe->CleClasse;
    // The name without a row comes before the name with one. If P[6] were not dropped, he would be
    // first in the result in place of P[0].
    const QStringList parNom = {QString::number(P[6]), QString::number(P[0]), QStringLiteral("999999")};
    TSelectionImpressionFrais s = SelectionImpressionFrais(
        *ecole, *Frais(voyage), parNom, {cle, QStringLiteral("inconnue")}, TDocImpressionFrais::EnOrdre);
    ASSERT_FALSE(s.Eleves.isEmpty());
    EXPECT_EQ(s.Eleves.first(), Eleve(P[0]));     // chosen by name, with a row
    EXPECT_FALSE(s.Eleves.contains(Eleve(P[6]))); // no row of the fee
    EXPECT_FALSE(s.Eleves.contains(p));           // left the school
    // A print made per pupil gives no classes, even though a class key was passed.
    EXPECT_TRUE(s.Classes.isEmpty());

    // The same names are passed again, but for the class lists the class key decides: one pair
    // comes back, its second half being the loaded class itself.
    s = SelectionImpressionFrais(*ecole, *Frais(voyage), parNom, {cle}, TDocImpressionFrais::ListeClasses);
    ASSERT_EQ(s.Classes.size(), 1);
    EXPECT_EQ(s.Classes[0].second, p->Classe);
    const TDocumentCompte d = ConstruitListeClassesFrais(*ecole, *Frais(voyage), s.Classes, contexte);
    ASSERT_TRUE(d.Message.isEmpty());
    EXPECT_EQ(d.Modele, QStringLiteral("DocumentProfesseur"));
    // The tree has three levels: a single root with the fee's values, one child per class, and the
    // pupils below each class.
    const TNoeudDocumentCompte &racine = d.Eleves.at(0);
    EXPECT_EQ(racine.Valeur(QStringLiteral("FRAIS")), QStringLiteral("Voyage"));
    ASSERT_EQ(racine.Enfants.size(), 1u);
    EXPECT_EQ(racine.Enfants[0].Valeur(QStringLiteral("CLASSE")), p->Classe->GetLibelle());
    // The pupil who left is on the class list.
    EXPECT_TRUE(TextesNoeudsImpression(racine.Enfants[0].Enfants).contains(NomListe(p)));
    EXPECT_EQ(d.Variable(QStringLiteral("DateDocument")), QStringLiteral("4 novembre 2024 - 09:05"));
    EXPECT_EQ(d.Variable(QStringLiteral("NomEcole")), QStringLiteral("École Saint-Jean"));
}

TEST_F(ImpressionsFrais, ClassListWarnings)
{
    // An empty choice has its own message, distinct from the one for classes where nobody has the
    // fee.
    EXPECT_EQ(ConstruitListeClassesFrais(*ecole, *Frais(voyage), {}, contexte).Message, kAucuneClasse);
    // A class where nobody has the fee (the pupil taken off does not count).
    TEleve *retire = Eleve(P[2]);
    TClasse *autre = nullptr;
    // Looks for the first class with none of the charged pupils. The bound of 200 may exceed the
    // number of ids: value() then gives 0, and a null pupil is skipped.
    for (int i = 0; i < 200 && !autre; ++i) {
        TEleve *e = ecole->GetEleveById(school.studentIds.value(i));
        if (e && e->Classe && e->Classe != retire->Classe) {
            bool charge = false;
            // One charged pupil rules the whole class out. P[2] needs no place among the ids,
            // because his class was already set aside by the condition above.
            for (int k = 0; k < e->Classe->NbEleves(); ++k)
                for (int id : {P[0], P[1], P[3], P[4], P[5], parti})
                    charge = charge || e->Classe->GetEleve(k)->ELEVE_ID == id;
            if (!charge)
                autre = e->Classe;
        }
    }
    // Without such a class the calls below would dereference a null pointer, so the test stops
    // here if the data offers none.
    ASSERT_NE(autre, nullptr);
    const TDocumentCompte d =
        ConstruitListeClassesFrais(*ecole, *Frais(voyage), {{autre->GetLibelle(), autre}}, contexte);
    EXPECT_EQ(d.Message, kAucuneClasseConcernee);
    // The message comes with an empty tree, so there is nothing to print beside the warning.
    EXPECT_TRUE(d.Eleves.empty());
}

TEST_F(ImpressionsFrais, InOrderListAndAccountSituation)
{
    // The three pupils have paid 100, 70 and 20 euros out of 100. The first document must keep
    // only P[0], while the second must keep all three, in this order.
    const QList<TEleve *> eleves = {Eleve(P[0]), Eleve(P[1]), Eleve(P[3])};
    const TDocumentCompte enOrdre = ConstruitListeEnOrdre(*ecole, *Frais(voyage), eleves, contexte);
    EXPECT_EQ(enOrdre.Modele, QStringLiteral("DocPaiementEnOrdre"));
    const TNoeudDocumentCompte &r = enOrdre.Eleves.at(0);
    EXPECT_EQ(r.Valeur(QStringLiteral("SousTitreRapport")),
              QStringLiteral("Liste des élèves en ordre de paiement"));
    // Only the pupil whose balance is exactly zero is in order.
    ASSERT_EQ(r.Enfants.size(), 1u);
    EXPECT_EQ(r.Enfants[0].Valeur(QStringLiteral("ELEVE")), NomListe(Eleve(P[0])));
    EXPECT_EQ(r.Enfants[0].Valeur(QStringLiteral("MONTANT")), QStringLiteral("100,00 €"));

    const TDocumentCompte situation = ConstruitSituationCompte(*ecole, *Frais(voyage), eleves, contexte);
    EXPECT_EQ(situation.Modele, QStringLiteral("DocumentProfesseurAvecSolde"));
    QStringList restants, montants;
    for (const TNoeudDocumentCompte &n : situation.Eleves.at(0).Enfants) {
        restants << n.Valeur(QStringLiteral("MONTANTRESTANT"));
        montants << n.Valeur(QStringLiteral("MONTANT"));
    }
    // For each pupil the amount paid and the amount left add up to 100,00 €: 100 and 0, 70 and 30,
    // 20 and 80. Comparing whole lists also checks the order of the rows.
    EXPECT_EQ(restants, QStringList({QStringLiteral("0,00 €"), QStringLiteral("30,00 €"), QStringLiteral("80,00 €")}));
    EXPECT_EQ(montants,
              QStringList({QStringLiteral("100,00 €"), QStringLiteral("70,00 €"), QStringLiteral("20,00 €")}));
}

TEST_F(ImpressionsFrais, TallySummaryOverThePeriod)
{
    // The same period is given forwards and backwards. Both must print the earlier day first and
    // list the same lines, so swapped dates do not empty the summary.
    for (auto [debut, fin] : {std::pair{CFx::Jour(kYear, 10, 1), CFx::Jour(kYear, 10, 3)},
                              std::pair{CFx::Jour(kYear, 10, 3), CFx::Jour(kYear, 10, 1)}}) {
        const TDocumentCompte d = ConstruitResumePeriode(*ecole, *Frais(photos), debut, fin, contexte);
        EXPECT_EQ(d.Modele, QStringLiteral("ResumeFraisAdaptatif"));
        const TNoeudDocumentCompte &r = d.Eleves.at(0);
        EXPECT_EQ(r.Valeur(QStringLiteral("Periode")), QStringLiteral("Période du 01/10/2024 au 03/10/2024"));
        ASSERT_EQ(r.Enfants.size(), 1u);
        QStringList lignes;
        for (const TNoeudDocumentCompte &l : r.Enfants[0].Enfants)
            lignes << QStringList({l.Valeur(QStringLiteral("Date")), l.Valeur(QStringLiteral("Quantite")),
                                   l.Valeur(QStringLiteral("PU")), l.Valeur(QStringLiteral("Total"))})
                          .join(u'|');
        // Both end days are included. The last line is the total, with its first three columns
        // empty: 12,00 + 12,00 = 24,00, which joins as "|||24,00 €".
        EXPECT_EQ(lignes, QStringList({QStringLiteral("01/10/2024|1|12,00 €|12,00 €"),
                                       QStringLiteral("03/10/2024|1|12,00 €|12,00 €"), QStringLiteral("|||24,00 €")}));
    }
    // No tally in the period: no line at all.
    const TDocumentCompte vide = ConstruitResumePeriode(*ecole, *Frais(photos), CFx::Jour(kYear, 10, 2),
                                                        CFx::Jour(kYear, 10, 2), contexte);
    // 2 October lies between the two tallies. The root and its group still exist, but the group
    // has no line, not even a total of zero.
    EXPECT_TRUE(vide.Eleves.at(0).Enfants.at(0).Enfants.empty());
}

TEST_F(ImpressionsFrais, FeeAndInstalmentLetters)
{
    TContexteLettres ctx;
    // The context borrows the school from the fixture, which outlives it.
    ctx.Ecole = ecole.get();
    ctx.Aujourdhui = CFx::Jour(kYear, 11, 4);
    TFrais *f = Frais(voyage);
    // The pupils are passed out of the order of their indexes, to show that the letters follow the
    // caller's order.
    const QList<TEleve *> eleves = {Eleve(P[1]), Eleve(P[0])};
    // Instalment 0 asks for the letter of the whole fee. This check has to come before the loop,
    // which gives the same fee a document type.
    EXPECT_EQ(ConstruitLettresListeFrais(*f, 0, eleves, ctx).Message, kFraisSansCourrier);

    struct Cas
    {
        int type;
        const char *modele;
    };
    for (const Cas c :
         {Cas{kDocumentVirement, "TestResponsable"}, Cas{kDocumentSimple, "DocFraisSansVirement"}}) {
        f->TYPE_DOCUMENT = c.type;
        const TDocumentCompte d = ConstruitLettresListeFrais(*f, 0, eleves, ctx);
        ASSERT_TRUE(d.Message.isEmpty()) << d.Message.toStdString();
        EXPECT_EQ(d.Modele, QLatin1String(c.modele));
        ASSERT_EQ(d.Eleves.size(), 2u);
        EXPECT_EQ(d.Eleves[0].Valeur(QStringLiteral("Nom")), Eleve(P[1])->GetNomMajuscule());
        EXPECT_EQ(d.Eleves[1].Valeur(QStringLiteral("Nom")), Eleve(P[0])->GetNomMajuscule());
        // With no pupil chosen the message differs from the one above: here the fee does have a
        // letter, but there is nobody to write to.
        EXPECT_EQ(ConstruitLettresListeFrais(*f, 0, {}, ctx).Message, kPasDeDocument);
    }
    // The loop has left the fee with kDocumentSimple, so letters can be built. Index 1 holds
    // instalment 2, which the call below asks for by its number.
    f->MONTANT_ETALER[1] = CFx::Eur(40);
    f->DATE_ETALER[1] = CFx::Jour(kYear, 12, 1);
    const TDocumentCompte v = ConstruitLettresListeFrais(*f, 2, {Eleve(P[0])}, ctx);
    ASSERT_EQ(v.Eleves.size(), 1u);
    EXPECT_EQ(v.Eleves[0].Valeur(QStringLiteral("NoVersement")), QStringLiteral("2"));
    EXPECT_EQ(v.Eleves[0].Valeur(QStringLiteral("MontantVersement")), QStringLiteral("40,00 €"));
}

TEST_F(ImpressionsFrais, TemplatesOfTheListPrints)
{
    for (const char *nom : {"DocumentProfesseur", "DocPaiementEnOrdre", "DocumentProfesseurAvecSolde",
                            "DocRemboursement", "ResumeFraisAdaptatif"}) {
        const QByteArray json = ModeleImpressionsFrais(QLatin1String(nom));
        EXPECT_FALSE(json.isEmpty()) << nom;
    }
    // The letters' template is not served by this function. An unknown name gives empty bytes,
    // which is why the loop above checks that each list template is found.
    EXPECT_TRUE(ModeleImpressionsFrais(QStringLiteral("TestResponsable")).isEmpty());
}
