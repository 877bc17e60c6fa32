/*
 * Builds six printable documents from made-up rows, lays each one out in memory and checks the
 * pages that result. Each case carries a function that fills a widget tree, wraps it in a report
 * and returns the report together with the objects behind it. One loop then prepares the report
 * and reads its page items: text margins first, then the expected values, the frames of the
 * strips, and last the headings and rows of the lists. The school name in the global parameters is
 * replaced for the whole run, before the first report is made, and put back at the end.
 */
#include "core/GlobalRecords.h"
#include "documents/tests/PrintableArea.h"
#include "documents/ui/Frm_AssistantEnvoiMail.h"
#include "documents/ui/Frm_CarteEtudiant.h"
#include "documents/ui/Frm_Languette.h"
#include "documents/ui/Frm_Rapport2.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "documents/ui/TRapportListe.h"
#include "platform/report/ReportEngine.h"

#include <QScopeGuard>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kMiseEcole = QStringLiteral("Athénée Royal des Hêtres");
const QString kMiseAnnee = QStringLiteral("2025 - 2026");

// A list view: its column titles and widths (pixels), `rows` rows whose
// first cell is "Ligne n" and the others "c<column>-<n>".
std::unique_ptr<QTreeWidget> MiseListe(const QStringList &titres, const QList<int> &largeurs, int rows)
{
    auto vue = std::make_unique<QTreeWidget>();
    vue->setColumnCount(int(titres.size()));
    vue->setHeaderLabels(titres);
    for (int i = 0; i < largeurs.size(); ++i)
        vue->setColumnWidth(i, largeurs[i]);
    // Rows count from 1 and so do the extra columns: with four titles, row 2 holds "Ligne 2",
    // "c1-2", "c2-2" and "c3-2". Each text is unique, so a printed cell can be traced to its row.
    for (int r = 1; r <= rows; ++r) {
        QStringList cells = {QStringLiteral("Ligne %1").arg(r)};
        for (int c = 1; c < titres.size(); ++c)
            cells << QStringLiteral("c%1-%2").arg(c).arg(r);
        vue->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    return vue;
}

// A document made ready to print: the report and what keeps it alive.
struct MiseDocument
{
    // A shared_ptr<void> still runs the deleter of the type it was made from, so one vector can
    // hold widgets and reports alike.
    std::vector<std::shared_ptr<void>> keep;
    // Borrowed from one of the objects in keep: it stays valid when the struct is moved, but not
    // once keep is emptied.
    TReport *report = nullptr;
    // Left empty by the two lists, whose rows are checked one by one, and by the strips whose long
    // names may be cut.
    QStringList values; // every value the code gave, each to be printed
};

// "Page n / total" of page p (1 up) of `total`.
QString MisePage(size_t p, size_t total)
{
    return QStringLiteral("Page %1 / %2").arg(p).arg(total);
}

} // namespace

// Each built-in list or strip document of these windows, over two pages:
// lists carry the school, the year and the title on every page, the column
// titles again on the second page and "Page n / 2" at the foot; every value
// the code sets prints, and no text leaves the sheet's 10 mm margins.
TEST(BuiltInListsLayout, EveryDocumentIsLaidOutInsideTheMargins)
{
    const QString ecoleAvant = GlobalParams.NOM_ECOLE;
    GlobalParams.NOM_ECOLE = kMiseEcole;
    // The guard also runs when a failed ASSERT leaves the test early, so later tests don't inherit
    // the replaced name.
    const auto remet = qScopeGuard([&] { GlobalParams.NOM_ECOLE = ecoleAvant; });
    const QStringList titresListe = {QStringLiteral("N°"), QStringLiteral("Nom"), QStringLiteral("Prénom"),
                                     QStringLiteral("Classe")};
    const QStringList titresMail = {QStringLiteral("Nom"), QStringLiteral("Classe"), QStringLiteral("Information")};
    const struct
    {
        const char *name;
        QString title;     // empty: strips and cards, not headed
        QStringList columns; // a list's column titles
        // Names or lines, not strips: 30 * 4 gives 120 names on 30 strips.
        int rows;
        double stripMm; // tabs: the framed strip's width, kept whatever the text's margin
        // Called inside the loop, so each document is built when its case is reached and freed
        // before the next.
        std::function<MiseDocument(int rows)> make;
    } cases[] = {
        {"list report", QStringLiteral("Liste de la 3A"), titresListe, 70, 0,
         [&](int rows) {
             MiseDocument d;
             auto vue = std::shared_ptr<QTreeWidget>(MiseListe(titresListe, {80, 150, 150, 80}, rows));
             // The test adds nothing to this tree: the rows are in vue, which
             // SetColumnsFromListView receives below.
             auto arbre = std::make_shared<QTreeWidget>();
             auto rapport = std::make_shared<TRapportListe>(QStringLiteral("Liste de la 3A"),
                                                            ModeleListeRapport(false, vue->columnWidth(0)),
                                                            arbre.get());
             rapport->SetVariable(QStringLiteral("NomEcole"), kMiseEcole);
             rapport->SetVariable(QStringLiteral("AnneeScolaire"), kMiseAnnee);
             rapport->SetColumnsFromListView(vue.get());
             d.keep = {vue, arbre, rapport};
             // Report() gives access to an object that belongs to rapport, which is why rapport
             // itself has to be in keep.
             d.report = &rapport->Report();
             return d;
         }},
        {"mail errors", kRapportErreursMail, titresMail, 70, 0,
         [&](int rows) {
             MiseDocument d;
             auto vue = std::shared_ptr<QTreeWidget>(MiseListe(titresMail, {165, 120, 400}, rows));
             // Only the year is handed over, yet the pages are expected to show the school too;
             // the global set at the top of the test is where that name is put for this case.
             auto mail = std::shared_ptr<TRapportErreursMail>(CreeRapportErreursMail(vue.get(), kMiseAnnee));
             d.keep = {vue, mail};
             d.report = &mail->rapport->Report();
             return d;
         }},
        {"tabs, large, 4 names", QString(), {}, 30 * 4, 285,
         [&](int rows) {
             MiseDocument d;
             auto arbre = std::make_shared<QTreeWidget>();
             // r is the number of names already placed: 0, 4, up to 116. With k from 1 to 4 the
             // names are numbered 1 to 120 without a gap.
             for (int r = 0; r < rows; r += 4) {
                 QTreeWidgetItem *strip = AddReportItem(arbre.get(), nullptr, QStringLiteral("ÉLÈVE%1").arg(r));
                 for (int k = 1; k <= 4; ++k) {
                     // Long names: a cut name must still end inside the margin.
                     const QString nom = QStringLiteral("VANDERMEERSCHEN-DE-LA-HAYE Marie-Antoinette %1").arg(r + k);
                     SetReportItemField(strip, QStringLiteral("NomPrenomEleve%1").arg(k), nom);
                 }
             }
             // No name goes into values here: the later check looks for whole texts, and names
             // this long may print cut.
             auto rapport = std::make_shared<TRapportListe>(QStringLiteral("Languettes pour dossiers suspendus"),
                                                            TFrmLanguette::ModeleGrand(), arbre.get());
             d.keep = {arbre, rapport};
             d.report = &rapport->Report();
             return d;
         }},
        {"tabs, large, 1 name", QString(), {}, 30, 285,
         [&](int rows) {
             MiseDocument d;
             auto arbre = std::make_shared<QTreeWidget>();
             for (int r = 1; r <= rows; ++r) {
                 QTreeWidgetItem *strip = AddReportItem(arbre.get(), nullptr, QStringLiteral("ÉLÈVE%1").arg(r));
                 SetReportItemField(strip, QStringLiteral("NomPrenomEleve1"), QStringLiteral("DUPONT Léa %1").arg(r));
                 // Short enough to be expected whole, so the full text is recorded and looked for
                 // among the printed ones.
                 d.values << QStringLiteral("DUPONT Léa %1").arg(r);
             }
             auto rapport = std::make_shared<TRapportListe>(QStringLiteral("Languettes pour dossiers suspendus"),
                                                            TFrmLanguette::ModeleGrand1Eleve(), arbre.get());
             d.keep = {arbre, rapport};
             d.report = &rapport->Report();
             return d;
         }},
        {"tabs, small", QString(), {}, 40 * 2, 132,
         [&](int rows) {
             MiseDocument d;
             auto arbre = std::make_shared<QTreeWidget>();
             // Two names a strip: r runs 0, 2, up to 78, which makes 40 strips and the names 1 to
             // 80.
             for (int r = 0; r < rows; r += 2) {
                 QTreeWidgetItem *strip = AddReportItem(arbre.get(), nullptr, QStringLiteral("ÉLÈVE%1").arg(r));
                 for (int k = 1; k <= 2; ++k) {
                     SetReportItemField(strip, QStringLiteral("NomPrenomEleve%1").arg(k),
                                        QStringLiteral("MARTIN Hugo %1").arg(r + k));
                     d.values << QStringLiteral("MARTIN Hugo %1").arg(r + k);
                 }
             }
             auto rapport = std::make_shared<TRapportListe>(QStringLiteral("Languettes pour dossiers suspendus"),
                                                            TFrmLanguette::ModelePetit(), arbre.get());
             d.keep = {arbre, rapport};
             d.report = &rapport->Report();
             return d;
         }},
        {"mini badges", QString(), {}, 6 * 3, 0,
         [&](int rows) {
             MiseDocument d;
             auto arbre = std::make_shared<QTreeWidget>();
             // Three pupils a badge: r runs 0, 3, up to 15, giving six badges and the pupils 1 to
             // 18.
             for (int r = 0; r < rows; r += 3) {
                 QTreeWidgetItem *badge = AddReportItem(arbre.get(), nullptr, QStringLiteral("Badge %1").arg(r));
                 for (int k = 1; k <= 3; ++k) {
                     SetReportItemField(badge, QStringLiteral("Nom%1").arg(k), QStringLiteral("PEETERS%1").arg(r + k));
                     SetReportItemField(badge, QStringLiteral("Prenom%1").arg(k), QStringLiteral("Nora"));
                     SetReportItemField(badge, QStringLiteral("Matricule%1").arg(k),
                                        QString::number(100000 + r + k));
                     // Surname and first name are set as two fields but expected as a single text,
                     // "PEETERS5 Nora" for the fifth, so the layout has to join them with one
                     // space.
                     d.values << QStringLiteral("PEETERS%1 Nora").arg(r + k);
                 }
             }
             auto rapport = std::make_shared<TRapport>(QStringLiteral("Mini Badge Perforé "),
                                                       TFrmCarteEtudiant::BadgeSecable(), arbre.get());
             rapport->SetVariable(QStringLiteral("AnneeScolaire"), kMiseAnnee);
             rapport->SetVariable(QStringLiteral("NomEcole"), kMiseEcole);
             d.keep = {arbre, rapport};
             d.report = &rapport->Report();
             return d;
         }},
    };
    // PrintableArea is given its margins in inches: 10 mm is about 0.394.
    const double marge = 10 / 25.4; // inches
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name));
        MiseDocument d = c.make(c.rows);
        ASSERT_NE(d.report, nullptr);
        // The pages are read after this call has laid the report out; on failure the report's own
        // error text is shown.
        ASSERT_TRUE(d.report->Prepare()) << d.report->ErrorText().toStdString();
        const std::vector<TReportPage> &pages = d.report->Pages();
        // The row counts are chosen to spill onto a second page, and the list checks below rely on
        // there being one. A failure here ends the test, leaving the remaining cases unrun.
        ASSERT_EQ(pages.size(), size_t(2));
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // the offending texts.
        EXPECT_EQ(TextsOutside(pages, PrintableArea(marge, marge, marge, marge)), QStringList());
        QStringList printed;
        for (const TReportPage &page : pages)
            printed << page.Texts();
        for (const QString &v : d.values)
            EXPECT_TRUE(printed.contains(v)) << v.toStdString();
        if (c.stripMm > 0)
            for (const TReportPage &page : pages) {
                // Starting from the far edges lets the first frame set both bounds. A page without
                // a frame keeps them, gives a negative width and fails below.
                double left = page.size.width(), right = 0;
                for (const TPageItem &item : page.items)
                    if (item.kind == TPageItemKind::Rect) {
                        EXPECT_NEAR(item.rect.height(), 6 * kReportUnitsPerMm, 0.01);
                        left = std::min(left, item.rect.left());
                        right = std::max(right, item.rect.right());
                    }
                EXPECT_NEAR(right - left, c.stripMm * kReportUnitsPerMm, 0.01);
                // Equal space on both sides means left + right equals the sheet's width: on a 297
                // mm sheet a 285 mm strip runs from 6 to 291, and 6 + 291 is 297. The frame may
                // thus pass the 10 mm margin that binds the text.
                EXPECT_NEAR(left + right, page.size.width(), 0.01); // centred on the sheet
            }
        if (c.title.isEmpty())
            continue;
        for (size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            const QStringList texts = pages[p].Texts();
            for (const QString &t : QStringList{c.title, kMiseEcole, kMiseAnnee, MisePage(p + 1, pages.size())})
                EXPECT_TRUE(texts.contains(t)) << t.toStdString() << " in " << texts.join('|').toStdString();
            for (const QString &t : c.columns)
                EXPECT_TRUE(texts.contains(t)) << t.toStdString() << " in " << texts.join('|').toStdString();
            // The column titles head the page: above its first row.
            const TPageItem *titre = pages[p].FindText(c.columns.constFirst());
            // Which row opens the second page depends on the layout, so the first "Ligne" text
            // found there is taken instead of a fixed number.
            const TPageItem *ligne = pages[p].FindText(p == 0 ? QStringLiteral("Ligne 1")
                                                               : texts.filter(QStringLiteral("Ligne ")).value(0));
            ASSERT_NE(titre, nullptr);
            ASSERT_NE(ligne, nullptr);
            EXPECT_LT(titre->rect.bottom(), ligne->rect.top() + 0.01);
        }
        // Every row prints once, its cells beside it.
        for (int r = 1; r <= c.rows; ++r) {
            // Counted over both pages, so a row repeated or lost at the page break shows. The
            // match is on the whole text: "Ligne 1" does not count "Ligne 10".
            EXPECT_EQ(printed.count(QStringLiteral("Ligne %1").arg(r)), 1) << r;
            EXPECT_TRUE(printed.contains(QStringLiteral("c1-%1").arg(r))) << r;
        }
    }
}
