// The pages of a statement of account: the transfer form's boxes under
// the statement, its amount blank for a family in credit, and the preview.

#include "documents/ui/TRapport.h"
#include "fees/DocumentsCloture.h"
#include "fees/RelevesCompte.h"
#include "fees/tests/RelevesFixture.h"
#include "fees/ui/ImpressionCompte.h"
#include "platform/report/ui/Frm_ReportPreview.h"

#include <QApplication>
#include <QDir>

namespace {

using ImpressionReleves = RelevesFixture;

// The page's text runs of the views prefix1 .. prefixN, by view name.
QMap<QString, const TPageItem *> CasesPage(const TReportPage &page, const QString &prefixe)
{
    // Keyed by full view name, so the order is alphabetical (CB10 before CB2) and callers look
    // boxes up by number. A name seen twice keeps its last item.
    QMap<QString, const TPageItem *> cases;
    // Taken by reference because the addresses are stored; they are valid only while the page's
    // report lives. The rest of the name must be a positive number: CB12 gives 12 and is kept,
    // while a rest with letters gives 0 and is dropped.
    for (const TPageItem &item : page.items)
        if (item.kind == TPageItemKind::Text && item.viewName.startsWith(prefixe) &&
            item.viewName.mid(prefixe.size()).toInt() > 0)
            cases.insert(item.viewName, &item);
    return cases;
}

// Pupil a owes 42,00 and b owes nothing, so one report shows the form both with and without an
// amount.
TEST_F(ImpressionReleves, StatementPageModel)
{
    TDemandeDocument dd = Demande({a, b}, DocReleve);
    // Wide capitals fit their boxes too.
    dd.Entete.NomVirement = QStringLiteral("WAMME Mômes + Wi");
    // The name set above is 16 characters long, exactly one for each NOM box.
    const TDocumentCompte doc = ConstruitReleve(dd, dd.Options);
    std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(doc);
    ASSERT_TRUE(rapport);
    ASSERT_TRUE(rapport->Report().Prepare()) << qPrintable(rapport->Report().ErrorText());
    ASSERT_EQ(rapport->Report().Pages().size(), 2u);

    const TReportPage &pageA = rapport->Report().Pages().at(0);
    EXPECT_TRUE(pageA.FindText(QStringLiteral("Relevé de compte")));
    EXPECT_FALSE(pageA.FindText(QStringLiteral("!vide!")));
    EXPECT_TRUE(pageA.FindText(QStringLiteral("A l'attention de ") + doc.Eleves[0].Valeur(QStringLiteral("Salutation"))));
    const TPageItem *balance = pageA.FindText(QStringLiteral("Balance de votre compte"));
    const TPageItem *beneficiaire = pageA.FindText(QStringLiteral("Compte bénéficiaire (IBAN)"));
    // Both are dereferenced next, so a missing text has to stop the test here.
    ASSERT_TRUE(balance && beneficiaire);
    // Vertical positions grow downwards: a larger top means the form lies below the balance.
    EXPECT_GT(beneficiaire->rect.top(), balance->rect.bottom());
    EXPECT_TRUE(pageA.FindText(QStringLiteral("Date d'exécution souhaitée dans le futur")));
    EXPECT_TRUE(pageA.FindText(QStringLiteral("Nom et adresse donneur d'ordre")));

    // The account's sixteen boxes side by side on one line, on the paper.
    const QMap<QString, const TPageItem *> cb = CasesPage(pageA, QStringLiteral("CB"));
    ASSERT_EQ(cb.size(), 16);
    for (int i = 1; i <= 16; ++i) {
        const TPageItem *box = cb.value(QStringLiteral("CB%1").arg(i));
        // Boxes count from 1 and the string from 0: CB1 holds B and CB5 holds the first 5.
        EXPECT_EQ(box->text, QStringLiteral("BE68539007547034").mid(i - 1, 1)) << i;
        // Centres are compared, so boxes of different heights would still count as one line.
        EXPECT_DOUBLE_EQ(box->rect.center().y(), cb.value(QStringLiteral("CB1"))->rect.center().y());
        if (i > 1)
            EXPECT_GT(box->rect.left(), cb.value(QStringLiteral("CB%1").arg(i - 1))->rect.left());
        EXPECT_LT(box->rect.right(), pageA.size.width());
    }
    // The amount to the right of its ten boxes, blanks before.
    const QMap<QString, const TPageItem *> nom = CasesPage(pageA, QStringLiteral("NOM"));
    // A missing box gives an underscore, so the spaces at places 6, 12 and 14 must be boxes that
    // really hold a space.
    QString nomBeneficiaire;
    for (int i = 1; i <= 16; ++i)
        nomBeneficiaire += nom.contains(QStringLiteral("NOM%1").arg(i)) ? nom.value(QStringLiteral("NOM%1").arg(i))->text
                                                                     : QStringLiteral("_");
    EXPECT_EQ(nomBeneficiaire, QStringLiteral("WAMME Mômes + Wi"));
    QString euros;
    const QMap<QString, const TPageItem *> euro = CasesPage(pageA, QStringLiteral("EURO"));
    for (int i = 1; i <= 10; ++i) {
        const TPageItem *box = euro.value(QStringLiteral("EURO%1").arg(i));
        // A missing box and a blank one count alike here. 42,00 fills the last four of ten boxes
        // without its comma, after six blanks.
        euros += box && !box->text.trimmed().isEmpty() ? box->text : QStringLiteral("_");
    }
    EXPECT_EQ(euros, QStringLiteral("______4200"));
    QString communication;
    for (int i = 1; i <= 20; ++i)
        if (const TPageItem *box = CasesPage(pageA, QStringLiteral("COMMUNICATION")).value(QStringLiteral("COMMUNICATION%1").arg(i)))
            communication += box->text;
    // Missing boxes add nothing to the text, so a single lost character makes it too short and
    // fails here.
    EXPECT_EQ(communication, CommunicationCode(2024 + 18000, a));

    // B's account is settled: the form prints without an amount.
    const TReportPage &pageB = rapport->Report().Pages().at(1);
    EXPECT_TRUE(pageB.FindText(QStringLiteral("Compte bénéficiaire (IBAN)")));
    // Iterating the map gives its values, the boxes. They may be absent or blank, but none may
    // hold a digit.
    for (const TPageItem *box : CasesPage(pageB, QStringLiteral("EURO")))
        EXPECT_TRUE(box->text.trimmed().isEmpty()) << qPrintable(box->viewName);
    // Only the amount goes; the account's boxes are all still printed.
    EXPECT_EQ(CasesPage(pageB, QStringLiteral("CB")).size(), 16);

    // Without the form nothing of it prints.
    dd = Demande({a}, DocReleveSansVirement);
    // This frees the first report, so pageA, pageB and the boxes found on them must not be used
    // from here on.
    rapport = RapportDocumentCompte(ConstruitReleve(dd, dd.Options));
    ASSERT_TRUE(rapport->Report().Prepare()) << qPrintable(rapport->Report().ErrorText());
    EXPECT_FALSE(rapport->Report().Pages().at(0).FindText(QStringLiteral("Compte bénéficiaire (IBAN)")));
    EXPECT_TRUE(CasesPage(rapport->Report().Pages().at(0), QStringLiteral("EURO")).isEmpty());
}

// Every other template of these documents prepares with its tree.
TEST_F(ImpressionReleves, OtherTemplatesPrepare)
{
    // Request and letter are filled in first, because the table below builds all its documents
    // when it is initialised.
    TDemandeDocument dd = Demande({a, c}, DocCloture);
    dd.TypeTexte = 1;
    TLettreApprovisionnement lettre;
    lettre.Contenu = "{\\rtf1 Texte fictif : merci d'approvisionner le compte de [Prenom].}";
    lettre.Adresse = true;
    const struct
    {
        const char *modele;
        TDocumentCompte doc;
        const char *texte;
    } cas[] = {
        {"DocDecompte", ConstruitReleveProvision(dd), "Arriérés"},
        {"DocCloture", ConstruitCloture(dd), "Balance de votre compte"},
        {"DocApprovisionement", ConstruitApprovisionnement(dd, lettre, 60), "Compte bénéficiaire (IBAN)"},
        {"DocFraisGlobal", ConstruitRecapRappels(dd), "Montant déjà payé"},
    };
    for (const auto &k : cas) {
        SCOPED_TRACE(k.modele);
        // The builder itself puts the template's name in the document, so a builder that picks
        // another one is caught before printing.
        EXPECT_EQ(k.doc.Modele, QString::fromLatin1(k.modele));
        std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(k.doc);
        ASSERT_TRUE(rapport);
        ASSERT_TRUE(rapport->Report().Prepare()) << qPrintable(rapport->Report().ErrorText());
        // The request names two pupils; the bound is a minimum, so a document running to more
        // pages passes too.
        ASSERT_GE(rapport->Report().Pages().size(), 2u);
        // Read as UTF-8 for the accents in texts such as Arriérés; the model names are plain
        // ASCII.
        EXPECT_TRUE(rapport->Report().Pages().at(0).FindText(QString::fromUtf8(k.texte)));
    }
    // Built again because each report of the loop ended with its turn.
    std::unique_ptr<TRapport2> appro = RapportDocumentCompte(ConstruitApprovisionnement(dd, lettre, 60));
    ASSERT_TRUE(appro->Report().Prepare());
    const QString textes = appro->Report().Pages().at(0).Texts().join(QString());
    // The first page is that of a, the first pupil requested. The runs are glued, as the sentence
    // may be split.
    EXPECT_TRUE(textes.contains(QStringLiteral("merci d'approvisionner le compte de ") + ecole->GetEleveById(a)->PRENOM));
}

TEST_F(ImpressionReleves, StatementPreviewScreenshot)
{
    const TDemandeDocument dd = Demande({a}, DocReleveAutrePaiement);
    std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(ConstruitReleve(dd, dd.Options));
    ASSERT_TRUE(rapport);
    ASSERT_TRUE(rapport->Report().Prepare()) << qPrintable(rapport->Report().ErrorText());
    // The preview is handed the report itself, already prepared. Being declared later, it is
    // destroyed before the report.
    TFrmReportPreview apercu(rapport->Report());
    apercu.resize(900, 1250);
    apercu.show();
    // Set once the window has its size and is shown, as fitting a whole page depends on the room
    // available.
    apercu.SetZoomMode(TFrmReportPreview::TZoomMode::WholePage);
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    // The directory macro must be a string literal, since it is joined to the file name at compile
    // time. A picture that cannot be written fails the test.
    EXPECT_TRUE(apercu.grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/statement.png")));
    apercu.close();
}

} // namespace
