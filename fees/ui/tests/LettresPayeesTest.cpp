// The fee letters a family pays from, as their pages print them: every
// amount is money, the structured reference stays whole on one line and the
// school's account is named; the receipt's preview is titled by what it is.

#include "documents/ui/TRapport.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/DocumentsCloture.h"
#include "fees/DocumentsCompte.h"
#include "fees/DocumentsFrais.h"
#include "fees/RappelsStatistique.h"
#include "fees/StatistiquePaiement.h"
#include "fees/tests/DocumentsCompteFixture.h"
#include "fees/ui/Frm_Statistique_Paiement.h"
#include "fees/ui/ImpressionCompte.h"
#include "platform/TDatabase.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

namespace {

using LettresPayees = DocumentsCompteFixture;

struct PagesLettre
{
    QString titre;
    QStringList runs;  // the page's text runs
    QString continu;   // the runs glued, the boxes of a form read as one text
    QList<double> lignesCommunication; // the tops of the reference's boxes
};

PagesLettre Imprime(TRapport2 &rapport)
{
    PagesLettre p;
    EXPECT_TRUE(rapport.Report().Prepare()) << qPrintable(rapport.Report().ErrorText());
    if (rapport.Report().Pages().empty())
        return p;
    p.titre = rapport.Report().Title();
    const TReportPage &page = rapport.Report().Pages().front();
    p.runs = page.Texts();
    p.continu = p.runs.join(QString());
    for (const TPageItem &item : page.items)
        if (item.viewName.startsWith(QLatin1String("COMMUNICATION")) && !item.text.isEmpty())
            p.lignesCommunication << item.rect.top();
    return p;
}

TEST_F(LettresPayees, AmountsAsMoneyTheReferenceWholeAndTheAccountNamed)
{
    TFrais *voyage = NouveauFrais("Voyage à Paris", 245.5, Jour(kAnnee, 10, 7), false, [](TFrais &f) {
        f.TYPE_DOCUMENT = kDocumentVirement;
        f.FLG_ADRESSE = true;
        f.CONTENU = QStringLiteral("{\\rtf1 Texte fictif : le voyage co\\'fbte [MontantFrais].}");
    });
    Attribue(ids.at(0), voyage);
    Paie(ids.at(1), voyage, 12.5);
    TEcole &e = Ouvre();
    const QString iban = Entete().CompteVirement;
    const QString reference = CommunicationFrais(voyage->Id, ids.at(0));
    ASSERT_FALSE(reference.isEmpty());

    struct Cas
    {
        const char *nom;
        std::function<std::unique_ptr<TRapport2>()> imprime;
        QString titre;
        QStringList runs;     // whole runs, each one line of the page
        QStringList contenus; // texts found across the glued runs
        bool demandePaiement; // the account and the reference must be there
        bool casesNommees;    // the template names the reference's boxes COMMUNICATIONn
    } cas[] = {
        {"fee letter",
         [&] {
             TDemandeDocument d = Demande(DocLettreFrais, {0});
             d.FraisSelectionne = FraisAnnee(voyage->Id);
             return RapportDocumentCompte(ConstruitLettreFrais(d));
         },
         QStringLiteral("Document frais"),
         {},
         {QStringLiteral("Texte fictif : le voyage coûte 245,50 €.")},
         true,
         true},
        {"receipt",
         [&] {
             TDonneesRecu recu;
             recu.Eleve = Eleve(1);
             recu.Montant = Eur(12.5);
             recu.Entete = Entete();
             recu.Aujourdhui = Jour(kAnnee, 11, 5);
             return RapportDocumentCompte(ConstruitRecu(recu));
         },
         QStringLiteral("Reçu de paiement"),
         {},
         {QStringLiteral("la somme de 12,50 € ce")},
         false,
         false},
        {"reminder letter",
         [&] {
             TFraisEleve2 *attribution = nullptr;
             for (TFraisEleve2 *r : e.GetFraisEleves()->RowsOfPupil(ids.at(0)))
                 if (r->FRAIS_ID == voyage->Id)
                     attribution = r;
             EXPECT_NE(attribution, nullptr);
             TDemandeRappels d;
             d.Ecole = &e;
             d.Entrees = {TEntreeStatistique{nullptr, attribution, Eleve(0), FraisAnnee(voyage->Id)}};
             d.Entete = Entete();
             d.Aujourdhui = Jour(kAnnee, 11, 5);
             d.ChargeLettre = [](const TLettreRappelStockee &) {
                 TLettreApprovisionnement l;
                 l.Contenu = QByteArrayLiteral("{\\rtf1 Texte fictif : il reste [MontantRestantAPayer] "
                                               "sur [MontantFrais].}");
                 return l;
             };
             const TRappelsAnnee rappels(DataModule1->DBItm);
             const TDocumentCompte doc = ConstruitLettresRappel(d, rappels);
             EXPECT_TRUE(doc.Message.isEmpty()) << qPrintable(doc.Message);
             return RapportDocumentCompte(doc, ModeleStatistiquePaiement(doc.Modele));
         },
         QStringLiteral("Document de rappel"),
         {QStringLiteral("Compte de l'école : ") + iban, QStringLiteral("Communication structurée : ") + reference},
         {QStringLiteral("Texte fictif : il reste 245,50 € sur 245,50 €.")},
         true,
         false},
        // The recap of what is owed names the account too (no one reference for several fees).
        {"reminder recap",
         [&] { return RapportDocumentCompte(ConstruitRecapRappels(Demande(DocCloture, {0}))); },
         QStringLiteral("Document de rappel"),
         {},
         {QStringLiteral("Paiement sur le compte de l'école : ") + iban, QStringLiteral("245,50 €")},
         false,
         false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        std::unique_ptr<TRapport2> rapport = c.imprime();
        ASSERT_TRUE(rapport);
        const PagesLettre p = Imprime(*rapport);
        EXPECT_EQ(p.titre, c.titre);
        for (const QString &run : c.runs)
            EXPECT_TRUE(p.runs.contains(run)) << qPrintable(run) << "\n" << qPrintable(p.runs.join(u'|'));
        for (const QString &texte : c.contenus)
            EXPECT_TRUE(p.continu.contains(texte)) << qPrintable(texte) << "\n" << qPrintable(p.runs.join(u'|'));
        // No amount printed the short way ("245,5 €", "12 €", "40 euros").
        static const QRegularExpression court(QStringLiteral("(?<![\\d,])\\d+(,\\d)? €|\\d euros?\\b"));
        for (const QString &run : p.runs)
            EXPECT_FALSE(run.contains(court)) << qPrintable(run);
        if (!c.demandePaiement)
            continue;
        // The transfer form: the account's boxes read the IBAN, the
        // reference's boxes all on one row.
        EXPECT_TRUE(p.continu.contains(iban)) << qPrintable(p.runs.join(u'|'));
        EXPECT_TRUE(p.continu.contains(reference)) << qPrintable(p.runs.join(u'|'));
        if (!c.casesNommees)
            continue;
        ASSERT_EQ(p.lignesCommunication.size(), reference.size());
        for (double top : p.lignesCommunication)
            EXPECT_DOUBLE_EQ(top, p.lignesCommunication.front());
    }
}

} // namespace
