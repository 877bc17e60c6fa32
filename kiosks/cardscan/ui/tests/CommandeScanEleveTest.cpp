// "Commande du jour" of the card-scan kiosk: today's meals counted on screen
// by type and first supplements, the page model of its print, and the print
// refused without a printer.
#include "kiosks/cardscan/ui/tests/ScanEleveFixture.h"

#include "documents/ui/TRapport.h"
#include "kiosks/JournalBorne.h"
#include "platform/report/ReportEngine.h"

#include <QLabel>
#include <QTreeWidget>

namespace {

class CommandeScanEleve : public ScanEleveFenetre
{
protected:
    static QStringList Lignes(TFrmScanEleve &w)
    {
        QStringList lignes;
        for (QLabel *l : w.CommandeLabels())
            lignes << l->text();
        return lignes;
    }

    // The print handler of the test: what would have gone to the printer.
    struct Imprimante
    {
        Imprimante()
        {
            SetReportPrintHandler([this](TReportDocument &document) {
                titres << document.JobTitle();
                return document.Prepare();
            });
        }
        ~Imprimante() { SetReportPrintHandler(nullptr); }
        QStringList titres;
    };
};

TEST_F(CommandeScanEleve, TodaysMealsCountedByTypeAndSupplementsOnScreenAndInThePrint)
{
    Mode(2);
    DataModule1->SetParameter(QStringLiteral("NOM_OFFIC"), QStringLiteral("Athénée de Valdurix"));
    AddMeal(pupils[0], repas.id, true);        // reserved
    AddMeal(pupils[1], repas.id, false, true); // taken at a kiosk
    AddMeal(pupils[2], sandwich.id, true, false, crudites.id);
    AddMeal(pupils[0], sandwich.id, false, true);                      // the same type without a supplement
    AddMeal(pupils[1], sandwich.id, true, false, 0, Day(2025, 1, 14)); // yesterday: not today's
    auto w = Ouvre();
    ASSERT_TRUE(w->btnCommandeDuJour->isVisible());
    QTest::mouseClick(w->btnCommandeDuJour, Qt::LeftButton);
    ASSERT_EQ(w->Screen(), 9);
    const QStringList lignes = Lignes(*w);
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_EQ(lignes[0], QStringLiteral("2x Repas chaud"));
    EXPECT_EQ(QSet<QString>(lignes.begin() + 1, lignes.end()),
              QSet<QString>({QStringLiteral("1x Sandwich Crudités"), QStringLiteral("1x Sandwich")}));
    // One label under the other, from (50, 150).
    EXPECT_EQ(w->CommandeLabels().at(0)->pos(), QPoint(50, 150));
    EXPECT_EQ(w->CommandeLabels().at(2)->pos(), QPoint(50, 210));
    EXPECT_TRUE(w->CommandeLabels().at(0)->font().bold());
    EXPECT_TRUE(w->btnImprimer->isEnabled());
    // The hidden tree: one node a line, one child a meal.
    ASSERT_EQ(w->tvCommande->topLevelItemCount(), 3);
    EXPECT_EQ(w->tvCommande->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(w->tvCommande->topLevelItem(0)->text(1), QString::number(repas.id));

    // The page model of the print.
    auto rapport = w->BuildRapportCommandeDuJour();
    ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
    ASSERT_EQ(rapport->Report().Pages().size(), 1u);
    const TReportPage &page = rapport->Report().Pages().front();
    const QStringList textes = page.Texts();
    for (const QString &attendu :
         {QStringLiteral("Commande de sandwich"), QStringLiteral("Athénée de Valdurix"),
          QString(QStringLiteral("Année Scolaire ") + w->Controleur().EnteteCommandeDuJour().AnneeScolaire),
          QStringLiteral("mercredi 15 janvier 2025"), QStringLiteral("Nom du sandwich"),
          QStringLiteral("Quantité"), QStringLiteral("Repas chaud"), QStringLiteral("2x"),
          QStringLiteral("Sandwich Crudités")})
        EXPECT_TRUE(textes.contains(attendu))
            << attendu.toStdString() << " in " << textes.join(" | ").toStdString();
    // Odd lines shaded light grey, even ones white.
    QList<QColor> fonds;
    for (const TPageItem &item : page.items)
        if (item.viewName == QLatin1String("OmbreRepas") && item.kind == TPageItemKind::Rect)
            fonds << item.fill;
    ASSERT_EQ(fonds.size(), 3);
    EXPECT_EQ(fonds[0], QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(fonds[1], QColor(Qt::white));

    // No printer: said, nothing printed, nothing noted.
    Imprimante imprimante;
    w->SetPrinterCheck([] { return false; });
    QTest::mouseClick(w->btnImprimer, Qt::LeftButton);
    EXPECT_EQ(w->lblMessage->text(), QStringLiteral("Aucune imprimante installée"));
    EXPECT_TRUE(imprimante.titres.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.path() + QLatin1Char('/') + kFichierImpression));
    w->SetPrinterCheck([] { return true; });
    QTest::mouseClick(w->btnImprimer, Qt::LeftButton);
    EXPECT_EQ(imprimante.titres, QStringList({QStringLiteral("Commande du jour")}));
    EXPECT_FALSE(w->lblMessage->isVisible());
    EXPECT_TRUE(QFile::exists(dir.path() + QLatin1Char('/') + kFichierImpression));

    Touche(*w, QStringLiteral("Précédent"));
    EXPECT_EQ(w->Screen(), 0);
}

TEST_F(CommandeScanEleve, WithoutAMealTodayThePageSaysSoAndCannotPrint)
{
    Settings(QStringLiteral("Mode=1\r\nAfficheBoutonCommandeDuJour=1\r\n"));
    AddMeal(pupils[0], repas.id, true, false, 0, Day(2025, 1, 14));
    auto w = Ouvre();
    ASSERT_TRUE(w->btnCommandeDuJour->isVisible());
    QTest::mouseClick(w->btnCommandeDuJour, Qt::LeftButton);
    ASSERT_EQ(w->Screen(), 9);
    EXPECT_EQ(Lignes(*w), QStringList({QStringLiteral("Aucune commande pour le moment")}));
    EXPECT_EQ(w->CommandeLabels().at(0)->pos(), QPoint(50, 200));
    EXPECT_FALSE(w->btnImprimer->isEnabled());
    // Opened again, the page is built anew, not added to.
    Touche(*w, QStringLiteral("Précédent"));
    QTest::mouseClick(w->btnCommandeDuJour, Qt::LeftButton);
    EXPECT_EQ(w->CommandeLabels().size(), 1);
}

} // namespace
