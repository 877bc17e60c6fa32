// The account window's print offer and the pages of its fee documents.

#include "fees/ui/ImpressionCompte.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "fees/DocumentsFrais.h"
#include "fees/tests/DocumentsCompteFixture.h"
#include "fees/ui/Frm_Compte_Individuel.h"
#include "platform/report/ReportPainter.h"
#include "shell/WindowMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QPainter>

namespace {

// Takes the offers as the print wizard would.
class RecepteurOffres : public QObject
{
public:
    // Kept in arrival order, so a test can tell its first request's offer from its second's by
    // index.
    QList<TPrintOfferMessage> Offres;

protected:
    // Events that FromEvent does not recognise are left alone, so they never count as offers.
    void customEvent(QEvent *event) override
    {
        if (TPrintOfferMessage *offre = TPrintOfferMessage::FromEvent(event)) {
            // The values are copied out because an event does not outlive its delivery. A field
            // without a line here keeps its default in the copy.
            TPrintOfferMessage copie;
            copie.ChooseStudents = offre->ChooseStudents;
            copie.ChooseClasses = offre->ChooseClasses;
            copie.ChoosePeriod = offre->ChoosePeriod;
            copie.ChooseTeachers = offre->ChooseTeachers;
            copie.ChooseStaff = offre->ChooseStaff;
            copie.SelectedId = offre->SelectedId;
            copie.Reports = offre->Reports;
            copie.Sender = offre->Sender;
            Offres.append(copie);
        }
    }
};

// The page as drawn, kept beside the window pictures for a look.
void GardePage(const TReportPage &page, const QString &nom)
{
#ifdef QUIO_SCREENSHOT_DIR
    // One page unit becomes one pixel, with fractions of the size rounded, as the painter is given
    // no scale.
    QImage image(page.size.toSize(), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the paper has to be painted first.
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawReportPage(painter, page);
    // Drawing must be finished before the image is saved.
    painter.end();
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    image.save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
#else
    (void)page;
    (void)nom;
#endif
}

using ImpressionCompte = DocumentsCompteFixture;

// Asks for the offer twice, first directly with no fee chosen by the test, then through the window
// message with an adaptive fee current. The list is expected to grow from 12 to 14 reports and to
// start with that fee's own document.
TEST_F(ImpressionCompte, OfferFollowsTheCurrentFee)
{
    TFrais *adaptatif = NouveauFrais("Garderie", 0, Jour(kAnnee, 9, 1), false,
                                     [](TFrais &x) { x.TYPE_FRAIS = kFraisAdaptatif; });
    TEcole &e = Ouvre();
    TFrmCompteIndividuel fenetre;
    fenetre.Initialise(&e, Eleve(0));
    RecepteurOffres recepteur;
    // Registered before the first request, or that offer would be missed.
    RegisterMessageReceiver(&recepteur);
    fenetre.OfferDocuments();
    fenetre.FraisCourant = FraisAnnee(adaptatif->Id);
    TWindowMessage demande(MSG_IMPRESSION);
    // sendEvent returns once the window has handled the message. No event loop runs before the
    // count below, so both offers have to arrive synchronously.
    QCoreApplication::sendEvent(&fenetre, &demande);
    // Done ahead of the first ASSERT: a failed one leaves the function at once, and the receiver
    // is a local object that must not stay registered after it is destroyed.
    UnregisterMessageReceiver(&recepteur);
    // Guards the two at() calls that follow.
    ASSERT_EQ(recepteur.Offres.size(), 2);
    const TPrintOfferMessage &sans = recepteur.Offres.at(0);
    EXPECT_TRUE(sans.ChooseStudents && sans.ChooseClasses && sans.ChoosePeriod);
    EXPECT_FALSE(sans.ChooseTeachers || sans.ChooseStaff);
    EXPECT_EQ(sans.SelectedId, ids.at(0));
    EXPECT_EQ(sans.Sender, &fenetre);
    EXPECT_EQ(sans.Reports.size(), 12);
    const TPrintOfferMessage &avec = recepteur.Offres.at(1);
    EXPECT_EQ(avec.Reports.size(), 14);
    EXPECT_EQ(avec.Reports.at(0), QStringLiteral("Document de communication du frais : Garderie"));
}

// Every template of these documents loads and lays its pages out; the
// letter's transfer form carries the fee's amount and reference.
TEST_F(ImpressionCompte, TemplatesPrepareWithTheirTrees)
{
    // The letter's fee: 45.5 must come out as 45,50 € in the text and as separate digits in the
    // transfer form.
    TFrais *f = NouveauFrais("Classe de neige", 45.5, Jour(kAnnee, 10, 7), false, [](TFrais &x) {
        x.TYPE_DOCUMENT = kDocumentVirement;
        x.FLG_ADRESSE = true;
        x.CONTENU = QStringLiteral("{\\rtf1 Texte fictif : le voyage de [Prenom] coûte [MontantFrais].}");
    });
    Attribue(ids.at(0), f);
    TFrais *adaptatif = NouveauFrais("Etude", 0, Jour(kAnnee, 9, 1), false, [](TFrais &x) {
        x.TYPE_FRAIS = kFraisAdaptatif;
        x.TYPE_ADAPTATIF = kAdaptatifCatalogue;
    });
    const TFraisItem *etude = NouvelArticle(adaptatif, "Etude du soir");
    // Pupil 0 takes 3 at 4, so 12, and pays nothing. Pupil 1 takes 1 at 4 and pays 10, which
    // leaves 6 in credit. The invoice pages at the end rely on this difference.
    Ligne(ids.at(0), etude, 3, 4, 12);
    Ligne(ids.at(1), etude, 1, 4, 4);
    Paie(ids.at(1), adaptatif, 10);
    Ouvre();
    // The braces hold the pupil's position in the fixture, whereas the rows above were written
    // with ids.
    TDemandeDocument demande = Demande(DocLettreFrais, {0});
    demande.FraisSelectionne = FraisAnnee(f->Id);
    const TDocumentCompte lettre = ConstruitLettreFrais(demande);
    std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(lettre);
    ASSERT_TRUE(rapport);
    // Prepare lays the pages out, so it comes before any reading of Pages; its error text is shown
    // on failure.
    ASSERT_TRUE(rapport->Report().Prepare()) << qPrintable(rapport->Report().ErrorText());
    ASSERT_EQ(rapport->Report().Pages().size(), 1u);
    // This refers into the current report and must not be used once rapport is reassigned below.
    // The texts are a separate list and stay valid.
    const TReportPage &page = rapport->Report().Pages().at(0);
    GardePage(page, QStringLiteral("lettre-frais.png"));
    EXPECT_TRUE(page.FindText(QStringLiteral("ORDRE DE VIREMENT")));
    const QStringList textes = page.Texts();
    // Joined with a bar, the runs show that each digit has a box of its own: 45,50 gives 4, 5, 5,
    // 0, without a comma.
    EXPECT_TRUE(textes.join(QLatin1Char('|')).contains(QStringLiteral("4|5|5|0")))
        << qPrintable(textes.join('|'));
    // Joined with nothing between, because a sentence may be split over several runs. Both
    // bracketed fields must have been replaced.
    EXPECT_TRUE(textes.join(QString()).contains(QStringLiteral("Texte fictif : le voyage de ") +
                                                Eleve(0)->PRENOM + QStringLiteral(" coûte 45,50 €")))
        << qPrintable(textes.join(QLatin1Char('|')));
    // Every box of the reference shows its character, the plus signs too.
    EXPECT_EQ(textes.count(QStringLiteral("+")), 6) << qPrintable(textes.join(QLatin1Char('|')));
    // Here the list itself is searched, so the greeting must be one whole run.
    EXPECT_TRUE(textes.contains(QStringLiteral("A l'attention de ") +
                                lettre.Eleves.at(0).Valeur(QStringLiteral("Salutation"))));

    TDonneesRecu recu;
    recu.Eleve = Eleve(0);
    recu.Montant = Eur(25);
    recu.Entete = Entete();
    recu.Aujourdhui = Jour(kAnnee, 11, 5);
    // The same receipt data goes through both templates; only the model name changes between
    // turns.
    for (const char *modele : {"DocRecu", "DocRecuEleve"}) {
        recu.Modele = QString::fromLatin1(modele);
        rapport = RapportDocumentCompte(ConstruitRecu(recu));
        ASSERT_TRUE(rapport->Report().Prepare()) << modele << qPrintable(rapport->Report().ErrorText());
        EXPECT_TRUE(rapport->Report().Pages().at(0).FindText(QStringLiteral("Reçu de paiement"))) << modele;
    }
    // This changes the fee itself through the pointer, after the first letter was built. Request
    // and pupil stay the same, so the form can only vanish because of the document type.
    demande.FraisSelectionne->TYPE_DOCUMENT = kDocumentSimple;
    rapport = RapportDocumentCompte(ConstruitLettreFrais(demande));
    ASSERT_TRUE(rapport->Report().Prepare()) << qPrintable(rapport->Report().ErrorText());
    EXPECT_FALSE(rapport->Report().Pages().at(0).FindText(QStringLiteral("ORDRE DE VIREMENT")));
    // The invoice: the transfer form under the pupil who owes only.
    TDemandeDocument facture = Demande(DocFactureTous, {0, 1});
    facture.FraisCourant = FraisAnnee(adaptatif->Id);
    rapport = RapportDocumentCompte(ConstruitFactureAdaptative(facture, false));
    ASSERT_TRUE(rapport);
    ASSERT_TRUE(rapport->Report().Prepare()) << qPrintable(rapport->Report().ErrorText());
    // The pupil in credit gets a page as well, after the one who owes 12.
    ASSERT_EQ(rapport->Report().Pages().size(), 2u);
    GardePage(rapport->Report().Pages().at(0), QStringLiteral("facture-adaptative.png"));
    EXPECT_TRUE(rapport->Report().Pages().at(0).FindText(QStringLiteral("ORDRE DE VIREMENT")));
    EXPECT_TRUE(rapport->Report().Pages().at(0).FindText(QStringLiteral("Quantité")));
    EXPECT_FALSE(rapport->Report().Pages().at(1).FindText(QStringLiteral("ORDRE DE VIREMENT")));
    // FindText gives null when the text is absent: with 10 paid for 4, no balance remains to be
    // paid.
    EXPECT_TRUE(rapport->Report().Pages().at(1).FindText(QStringLiteral("Solde restant à payer")) == nullptr);
    rapport = RapportDocumentCompte(ConstruitRecapFrais(Demande(DocRecapFrais, {0})));
    ASSERT_TRUE(rapport);
    ASSERT_TRUE(rapport->Report().Prepare()) << qPrintable(rapport->Report().ErrorText());
    EXPECT_TRUE(rapport->Report().Pages().at(0).FindText(QStringLiteral("Relevé des frais")));
}

// The request through 6028: the refusals and empty results as their boxes,
// nothing previewed; the window keeps the period and the list.
TEST_F(ImpressionCompte, RequestRefusalsAndEmptyResultsShowTheirBoxes)
{
    // The only fee is adaptive, and no pupil is given it or any line, which is what leaves the
    // recap and the invoice empty.
    TFrais *adaptatif = NouveauFrais("Garderie", 0, Jour(kAnnee, 9, 1), false,
                                     [](TFrais &x) { x.TYPE_FRAIS = kFraisAdaptatif; });
    TEcole &e = Ouvre();
    TFrmCompteIndividuel fenetre;
    fenetre.Initialise(&e, Eleve(0));
    // Plays the wizard's answer: a report number, the pupils' ids as text and a fixed September
    // period. The window has handled it when the call returns, so the state can be read straight
    // after.
    auto demande = [&](int numero, const QStringList &eleves) {
        TPrintChoiceMessage choix;
        choix.ReportIndex = numero;
        choix.Students = eleves;
        choix.From = Jour(kAnnee, 9, 1);
        choix.To = Jour(kAnnee, 9, 30);
        QCoreApplication::sendEvent(&fenetre, &choix);
    };
    const QString a = QString::number(ids.at(0)), b = QString::number(ids.at(1));
    // One scripted answer for each box expected, in place before the first request.
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok,
                                   MessageAnswer::Ok};
    // Sent while no fee has been chosen, which is what brings the first warning.
    demande(DocLettreFrais, {a});
    // Set only now, so that the requests below get past the missing fee and meet their own
    // refusals.
    fenetre.FraisCourant = FraisAnnee(adaptatif->Id);
    demande(DocFactureNegatifs, {a});
    // The first pupil is named twice on purpose: the window's list must keep the order and the
    // repeat.
    demande(DocRecapFrais, {a, b, a});
    EXPECT_EQ(fenetre.ListeDocuments, (QStringList{Eleve(0)->GetNomMajuscule(), Eleve(1)->GetNomMajuscule(),
                                                   Eleve(0)->GetNomMajuscule()}));
    EXPECT_EQ(fenetre.FinPeriode, Jour(kAnnee, 9, 30));
    demande(DocFactureTous, {a});
    // Exactly one box for each request; the loop below then reads them by index in the order sent.
    ASSERT_EQ(boxes.Shown().size(), 4);
    const std::pair<MessageKind, QString> attendus[] = {
        {MessageKind::Warning, QStringLiteral("Veuillez sélectionner un frais.")},
        {MessageKind::Warning, kDocCloturerFrais},
        {MessageKind::Warning, kDocRecapVide},
        {MessageKind::Plain, kDocFactureVide}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes.Shown().at(i).kind, attendus[i].first) << i;
        EXPECT_EQ(boxes.Shown().at(i).text, attendus[i].second) << i;
    }
}

} // namespace
