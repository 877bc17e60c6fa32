/*
 * Drives the list-report window the way a user would and checks what it shows, prints, exports and
 * stores. The fixture builds a demo school on a fixed date, and small helpers tick fields, pick
 * operators and send the window its toolbar messages. Tests then compare the window's filtered
 * records, titles and totals with counts they work out themselves, with captured report pages,
 * with files read back or with rows in the database. Printing and file opening go through
 * replaceable handlers that the fixture clears afterwards, and message boxes are answered by
 * scripted responders.
 */
#include "documents/tests/PrintableArea.h"
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Collation.h"
#include "core/base/Messages.h"
#include "core/base/tests/TestCases.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/QuioCombos.h"
#include "demo/SchoolFixture.h"
#include "documents/Class_CodesDocuments.h"
#include "documents/Class_Repports.h"
#include "documents/DocumentsSchema.h"
#include "documents/tests/XlsxLecture.h"
#include "documents/ui/Frm_Rapport2.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

namespace {

// Merge-field codes of the list reports used here.
constexpr int kNumero = 80, kNom = 17, kPrenom = 18, kCodeClasse = 106, kSousClasse = 93, kMail = 115, kCase = 91;

// Bases are constructed in the order they are listed, and before any member. As the first base of
// the fixture, this one registers both schemas before the env member sets up its data module.
// Moving the registration into the fixture's constructor body would run it after env.
struct ListReportsFirst
{
    ListReportsFirst()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
    }
};

// The demo school's year, one pupil named O'Brien.
class ListReportsDemo : private ListReportsFirst, public ::testing::Test
{
protected:
    ListReportsDemo()
    {
        // The clock is fixed before the school is built, so whatever reads the date from here on
        // sees 2 March 2026, whenever the tests run.
        Clock::SetFixed(TDateTime::EncodeDateTime(2026, 3, 2, 9, 0, 0));
        school = BuildSchoolFixture({});
        // The rename puts an apostrophe in the data for the quoting test. It comes before any
        // window is opened, so the windows load the new name. Parameters carry the value, so the
        // quote needs no doubling here.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE ELEVES SET NOM = :sNom WHERE ELEVE_ID = :iId"));
        q.ParamByName(QStringLiteral("sNom")).SetAsString(QStringLiteral("O'Brien"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(school.studentIds.first());
        q.ExecSQL();
        // The windows only receive a plain pointer to this object, so the fixture has to keep it
        // alive until the last window of a test is gone.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        ecole->MarqueEcolePrincipale();
        GlobalParams.NOM_ECOLE = QStringLiteral("Athénée des Tilleuls");
    }
    // This runs after the test body has returned. The two handlers may be lambdas holding
    // references to that body's locals, so they must be cleared before anything can call them
    // again. The school goes first, while env and the fixed clock are still in place.
    ~ListReportsDemo() override
    {
        ecole.reset();
        Clock::Reset();
        SetReportPreviewHandler(nullptr);
        SetOuvreurFichier(nullptr);
    }

    // A window on the year, shown.
    std::unique_ptr<TFrmRapport2> Window(bool administration)
    {
        auto form = std::make_unique<TFrmRapport2>(administration);
        form->SetEcole(ecole.get());
        // With leavers off, the window's table should hold exactly the pupils present, which is
        // why the tests can compare its record count with NbElevesPresents.
        form->SetAfficherSortis(false);
        form->resize(1200, 800);
        form->show();
        QApplication::processEvents();
        return form;
    }
    // Changing the check state raises the tree's own itemChanged signal, as a click would, so
    // nothing is emitted by hand here. The code must belong to a field in the tree, because the
    // node is used directly.
    static void Tick(TFrmRapport2 &form, int code, bool on = true)
    {
        form.NoeudChamp(code)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // The operator boxes, value boxes and title edit work on the tree's current field, so a test
    // calls this before using them.
    static void Choose(TFrmRapport2 &form, int code) { form.TreeChamps->setCurrentItem(form.NoeudChamp(code)); }
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the helper emits it
    // itself. A failed ASSERT leaves only this helper and not the calling test, and it needs the
    // void return type.
    static void Operator(QComboBox *box, const QString &op)
    {
        const int i = box->findText(op);
        ASSERT_GE(i, 0) << op.toStdString();
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    }
    // Ticks or unticks one value by its text and leaves the other ticks to the box. With a
    // one-value operator, ticking a second value is expected to drop the first.
    static void Value(TCheckedComboBox *box, const QString &value, bool on = true)
    {
        const int i = box->findText(value);
        ASSERT_GE(i, 0) << value.toStdString();
        box->SetChecked(i, on);
    }
    // sendEvent delivers the message before it returns, so the event can live on the stack and the
    // caller can check the result at once.
    static void Send(TFrmRapport2 &form, TMessageFenetre message, qintptr wParam = 0)
    {
        TWindowMessage m(message, wParam);
        QCoreApplication::sendEvent(&form, &m);
    }
    // The edit box holds the title of the current field, so the field is chosen first. setText
    // does not emit editingFinished, which Qt sends when the user leaves the box or presses Enter,
    // so it is emitted here.
    static void Title(TFrmRapport2 &form, int code, const QString &title)
    {
        Choose(form, code);
        form.edTitreChamps->setText(title);
        Q_EMIT form.edTitreChamps->editingFinished();
    }
    // Records of the window's data whose field shows one of the values.
    static int CountOf(const TFrmRapport2 &form, const QString &field, const QStringList &values)
    {
        // Walks the whole table by record number and ignores the window's filter. That makes the
        // result an independent figure to hold against Donnees().Count(), which follows the
        // filter.
        const TDonneesRapport &d = form.Donnees();
        int n = 0;
        for (int r = 0; r < d.Table().RecordCount(); ++r)
            n += values.contains(d.Texte(r, field)) ? 1 : 0;
        return n;
    }
    static QStringList Titles(const TFrmRapport2 &form)
    {
        QStringList titles;
        for (const TColonneRapport &c : form.ColonnesAffichees())
            titles << c.titre;
        return titles;
    }
    // A query that yields no value gives 0, since toInt on an invalid QVariant returns 0.
    static int Rows(const QString &sql) { return FirstValue(sql).toInt(); }

    // Members are destroyed in reverse order, so as the first one the data module outlives the
    // responder, the school and the temporary folder.
    TestDataModule env;
    // A box no test expects fails the test instead of waiting for a click.
    ScriptedMessageResponder unexpectedBoxes;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QTemporaryDir dir;
};

} // namespace

// The filter text of each operator, one value for a comparison, two
// conditions on a field, the second cleared alone; quotes doubled.
TEST_F(ListReportsDemo, ConditionsWriteTheFilterAndKeepTheRecords)
{
    auto form = Window(false);
    for (int code : {kNom, kCodeClasse, kSousClasse})
        Tick(*form, code);
    const int tous = form->Donnees().Table().RecordCount();
    EXPECT_EQ(tous, ecole->NbElevesPresents);
    EXPECT_EQ(form->lblTotal->text(), QStringLiteral("TOTAL : %1").arg(tous));
    Choose(*form, kCodeClasse);
    // Two values are used by name below. With a third class present, "not in" the first one still
    // leaves more than the second, so the combined condition has something to narrow down.
    ASSERT_GE(form->cmbFiltre->count(), 3);
    const QString a = form->cmbFiltre->itemText(0), b = form->cmbFiltre->itemText(1);
    const QString f = QStringLiteral("[Code Classe]");
    // The ticks are applied in the order given, and ticked1 is what should remain. For "=",
    // ticking a then b leaves only b and the text [Code Classe] = 'b'. For "in", both stay and are
    // joined with OR inside brackets. An empty kept list means the record count is not checked for
    // that case.
    const struct
    {
        const char *what;
        const char *op1;
        QStringList ticks1;
        const char *op2;
        QStringList ticks2;
        QStringList ticked1;
        QString filtre;
        QStringList kept;
    } cases[] = {
        {"= keeps the last tick", "=", {a, b}, "", {}, {b}, f + " = '" + b + "'", {b}},
        {"in keeps both", "in", {a, b}, "", {}, {a, b}, "(" + f + " = '" + a + "' OR " + f + " = '" + b + "')", {a, b}},
        {"not in then =", "not in", {a}, "=", {b}, {a}, "(" + f + " <> '" + a + "') AND " + f + " = '" + b + "'", {b}},
        {"< takes one value", "<", {b, a}, "", {}, {a}, f + " < '" + a + "'", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one window, so the conditions of the previous case are cleared first.
        // The assertion stops the test if anything is left, since leftovers would falsify the
        // later filter texts.
        form->BitBtn1->click();
        ASSERT_EQ(form->Donnees().Filtre(), "");
        Operator(form->cmbOperator, QString::fromLatin1(c.op1));
        for (const QString &v : c.ticks1)
            Value(form->cmbFiltre, v);
        // Tests the first character: an empty string ends at once, so the case has no second
        // condition.
        if (*c.op2) {
            Operator(form->cmbOperator2, QString::fromLatin1(c.op2));
            for (const QString &v : c.ticks2)
                Value(form->cmbFiltre2, v);
        }
        EXPECT_EQ(form->cmbFiltre->CheckedTexts(), c.ticked1);
        EXPECT_EQ(form->Donnees().Filtre(), c.filtre);
        if (!c.kept.isEmpty()) {
            // The filtered count is compared with a count over the unfiltered table, so a filter
            // with the right text but the wrong effect is still caught.
            EXPECT_EQ(form->Donnees().Count(), CountOf(*form, QStringLiteral("Code Classe"), c.kept));
            EXPECT_EQ(form->lblTotal->text(), QStringLiteral("TOTAL : %1").arg(form->Donnees().Count()));
        }
        EXPECT_EQ(form->Reglage(kCodeClasse)->filtre, true);
    }
    // Clearing the second condition keeps the first.
    form->BitBtn1->click();
    Operator(form->cmbOperator, QStringLiteral("not in"));
    Value(form->cmbFiltre, a);
    Operator(form->cmbOperator2, QStringLiteral("="));
    Value(form->cmbFiltre2, b);
    form->BitBtn2->click();
    EXPECT_EQ(form->Donnees().Filtre(), "(" + f + " <> '" + a + "')");
    // Excluding class a must leave everyone else: with 30 pupils, 8 of them in a, 22 remain.
    EXPECT_EQ(form->Donnees().Count(), tous - CountOf(*form, QStringLiteral("Code Classe"), {a}));
    // No value left: no condition, no mark.
    Value(form->cmbFiltre, a, false);
    EXPECT_EQ(form->Donnees().Filtre(), "");
    EXPECT_FALSE(form->Reglage(kCodeClasse)->filtre);
    EXPECT_EQ(form->Donnees().Count(), tous);

    // A quote in a value is doubled; two fields join with AND.
    Choose(*form, kNom);
    Operator(form->cmbOperator, QStringLiteral("="));
    Value(form->cmbFiltre, QStringLiteral("O'Brien"));
    // The apostrophe is written twice inside the quoted value, so O'Brien becomes 'O''Brien'. The
    // count of 1 on the next line shows that the filter reads it back as a single quote.
    EXPECT_EQ(form->Donnees().Filtre(), "[Nom] = 'O''Brien'");
    EXPECT_EQ(form->Donnees().Count(), 1);
    // Unticking the field clears its conditions.
    Tick(*form, kNom, false);
    EXPECT_EQ(form->Donnees().Filtre(), "");
    EXPECT_EQ(form->Reglage(kNom)->operateur1, "");
    EXPECT_EQ(form->Donnees().Count(), tous);
}

// Grouping by class: a total row after each class, or each class on its own
// page; fewer than two columns print nothing.
TEST_F(ListReportsDemo, PrintingGroupsWithTotalsAndPages)
{
    auto form = Window(false);
    // Only the number of entries matters here; the stored addresses are not followed after the
    // preview handler returns. The page texts are copied inside the handler, and pages is emptied
    // on each call, so it holds the last document only.
    QList<TReportDocument *> shown;
    QList<QStringList> pages;
    SetReportPreviewHandler([&](TReportDocument &document) {
        shown << &document;
        pages.clear();
        for (const TReportPage &p : document.Pages())
            pages << p.Texts();
        return false;
    });
    // One column is below the minimum of two, so printing must stop at the warning and never reach
    // the preview handler.
    Tick(*form, kNumero);
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        Send(*form, MSG_IMPRESSION);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
        EXPECT_EQ(boxes.Shown()[0].text, "Votre rapport doit comporter un minimum de 2 colonnes.");
        EXPECT_TRUE(shown.isEmpty());
    }
    Tick(*form, kNom);
    Tick(*form, kCodeClasse);
    // The group's column found by its field: a custom title does not lose it.
    Title(*form, kCodeClasse, QStringLiteral("Classe"));
    // Entry 0 is the empty "no group" choice, so a real group has to sit at an index above 0.
    // Searching by the field code works whatever title is displayed.
    const int groupe = form->cmbGroupe->findData(kCodeClasse);
    ASSERT_GT(groupe, 0);
    form->cmbGroupe->setCurrentIndex(groupe);
    Q_EMIT form->cmbGroupe->activated(groupe);
    ASSERT_TRUE(form->cbPrintTotalGroupe->isEnabled());
    // The classes in the list's order and their sizes.
    QStringList classes;
    QMap<QString, int> tailles;
    // p is a position in the filtered and sorted list, and Ligne turns it into the record number
    // that Texte needs. Classes are collected in order of first appearance, the order in which the
    // group rows and pages are checked below. A new key in tailles starts at 0.
    for (int p = 0; p < form->Donnees().Count(); ++p) {
        const QString c = form->Donnees().Texte(form->Donnees().Ligne(p), QStringLiteral("Code Classe"));
        if (!classes.contains(c))
            classes << c;
        ++tailles[c];
    }
    ASSERT_GT(classes.size(), 2);
    // With a page for each class, the page count must equal the number of classes. The case
    // without page breaks has no fixed number, so 0 selects the looser check that classes share
    // pages.
    const struct
    {
        bool totaux, page;
        int pages; // 0: the pages the rows take
    } cases[] = {
        {true, false, 0},
        {false, true, int(classes.size())},
        {true, true, int(classes.size())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.totaux).arg(c.page).toStdString());
        form->cbPrintTotalGroupe->setChecked(c.totaux);
        form->cbGroupeParPage->setChecked(c.page);
        // ConstruitListe fills this separate tree with the rows to print: one for each record,
        // plus one closing row for each class. 30 pupils in 4 classes give 34 rows.
        QTreeWidget vue;
        ASSERT_TRUE(form->ConstruitListe(vue));
        EXPECT_EQ(vue.topLevelItemCount(), form->Donnees().Count() + classes.size());
        // "N°" counts the records only; a group row ends each class.
        int numero = 0, g = 0;
        for (int i = 0; i < vue.topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = vue.topLevelItem(i);
            // A single space in the first column marks a group row. Its text in the class column,
            // index 2 after number and name, starts with a backquote when a new page must follow
            // and goes on with the total if wanted. A class of 12 with both options gives "`Total
            // : 12", and with page breaks alone just "`".
            if (item->text(0) == " ") {
                QString attendu = (c.page ? QStringLiteral("`") : QString()) +
                                  (c.totaux ? QStringLiteral("Total : %1").arg(tailles[classes[g]]) : QString());
                // After the last class, a mark only for its total.
                if (g == classes.size() - 1 && !c.totaux)
                    attendu = QStringLiteral(" ");
                EXPECT_EQ(item->text(2), attendu) << g;
                ++g;
            } else {
                EXPECT_EQ(item->text(0), QString::number(++numero));
                EXPECT_EQ(item->text(2), classes[g]);
            }
        }
        EXPECT_EQ(g, classes.size());
        // The handler only appends to shown, so it is emptied here to make the size of 1 stand for
        // this print alone.
        shown.clear();
        Send(*form, MSG_IMPRESSION);
        ASSERT_EQ(shown.size(), 1);
        if (c.pages > 0)
            EXPECT_EQ(pages.size(), c.pages);
        else
            EXPECT_LT(pages.size(), classes.size());
        // Flattens the texts of the captured pages into one list, so that the checks below can
        // search the whole print.
        const QStringList textes = [&] {
            QStringList t;
            for (const QStringList &p : pages)
                t << p;
            return t;
        }();
        // filter looks inside each text, so it also finds a mark in front of a total. The
        // backquote only steers page breaks and must not reach the paper. The count on the next
        // line compares whole texts instead.
        EXPECT_EQ(textes.filter(QStringLiteral("`")).size(), 0);
        EXPECT_EQ(textes.count(QStringLiteral("Classe")), pages.size()); // the title over every page
        for (const QString &classe : classes)
            EXPECT_EQ(textes.contains(QStringLiteral("Total : %1").arg(tailles[classe])), c.totaux) << classe.toStdString();
        if (c.page)
            for (int p = 0; p < pages.size(); ++p)
                EXPECT_TRUE(pages[p].contains(classes[p])) << p;
        EXPECT_TRUE(textes.contains(QStringLiteral("Athénée des Tilleuls")));
        EXPECT_TRUE(textes.contains(ecole->GetLibelleAnneeScolaire()));
    }
    // Landscape prints on landscape pages.
    form->rbPaysage->setChecked(true);
    // CreeRapport hands back the report without going through the preview. Prepare has to succeed
    // first, because it lays out the pages that are measured next.
    std::unique_ptr<TRapportListe> rapport = form->CreeRapport();
    ASSERT_NE(rapport, nullptr);
    ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
    EXPECT_GT(rapport->Report().Pages().front().size.width(), rapport->Report().Pages().front().size.height());
}

// A class list wider than the page: its columns go on over the following
// pages, none lost, every text inside the printable area.
TEST_F(ListReportsDemo, AWideClassListStaysInsideThePrintableArea)
{
    auto form = Window(false);
    for (int code : {kNumero, kNom, kPrenom, kCodeClasse, kSousClasse, kMail, kCase})
        Tick(*form, code);
    // Every other field the tree offers, up to twenty columns.
    for (QTreeWidgetItemIterator it(form->TreeChamps); *it && Titles(*form).size() < 20; ++it)
        if (((*it)->flags() & Qt::ItemIsUserCheckable) && (*it)->checkState(0) == Qt::Unchecked)
            (*it)->setCheckState(0, Qt::Checked);
    // The titles are read from the visible columns, so they include the fields ticked by the loop.
    // At least 15 are required, or the list might fit on one page and prove nothing.
    const QStringList titles = Titles(*form);
    ASSERT_GE(titles.size(), 15);
    std::unique_ptr<TRapportListe> rapport = form->CreeRapport();
    ASSERT_NE(rapport, nullptr);
    ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
    const std::vector<TReportPage> &pages = rapport->Report().Pages();
    // The printable area takes inches. 25.4 mm times the units in a millimetre gives the units in
    // an inch, and the margin of 36 units is divided by that.
    const double margin = 36 / (25.4 * kReportUnitsPerMm); // the template's, in inches
    // Comparing with an empty list, rather than testing a flag, makes a failure print the texts
    // that lie outside.
    EXPECT_EQ(TextsOutside(pages, PrintableArea(margin, margin, margin, margin)), QStringList());
    QStringList printed;
    for (const TReportPage &page : pages)
        printed << page.Texts();
    // Each title over its column (a title's first line: the frame holds one).
    for (const QString &title : titles) {
        bool found = false;
        // Empty texts are skipped because every string starts with an empty one, which would make
        // any title count as found.
        for (const QString &text : printed)
            found = found || (!text.isEmpty() && title.trimmed().startsWith(text));
        EXPECT_TRUE(found) << title.toStdString();
    }
    // The last column is on a page after the first one's.
    EXPECT_GT(pages.size(), size_t(1));
    EXPECT_FALSE(pages.front().Texts().contains(titles.last().trimmed()));
}

// Both exports need a ticked field; the semicolon file and the spreadsheet
// hold the grid's titles and the records in the list's order.
TEST_F(ListReportsDemo, ExportsReadBack)
{
    auto form = Window(false);
    QStringList ouverts;
    // Stands in for opening the file in another program: it records the path and reports success,
    // so the test can read the export itself.
    SetOuvreurFichier([&](const QString &chemin) {
        ouverts << chemin;
        return true;
    });
    {
        // Two answers are scripted because each of the two buttons brings up its own box.
        ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
        form->btnExportFichier->click();
        form->btnExcel->click();
        ASSERT_EQ(boxes.Shown().size(), 2);
        for (const MessageRequest &box : boxes.Shown())
            EXPECT_EQ(box.text, "Veuillez cocher un ou plusieurs critères dans la liste des champs.");
        EXPECT_TRUE(ouverts.isEmpty());
    }
    for (int code : {kNumero, kNom, kMail, kPrenom})
        Tick(*form, code);
    // The semicolon in this title is also the file's separator, so the header must come out
    // quoted.
    Title(*form, kPrenom, QStringLiteral("Prénom; usuel"));
    // Sorted by name: the files follow the list's order.
    Q_EMIT form->DBGridEH1->horizontalHeader()->sectionClicked(1);
    ASSERT_EQ(form->Donnees().Ordre(), "Nom");
    const int n = form->Donnees().Count();
    QStringList noms;
    for (int p = 0; p < n; ++p)
        noms << form->Donnees().Texte(form->Donnees().Ligne(p), QStringLiteral("Nom"));
    // The expected order is built apart from the window, with the locale comparison, so accented
    // names are ranked by collation and not by character code.
    QStringList tries = noms;
    std::sort(tries.begin(), tries.end(), [](const QString &x, const QString &y) {
        return CompareTextLocale(x, y, Qt::CaseSensitive) < 0;
    });
    EXPECT_EQ(noms, tries);

    const QString chemin = dir.filePath(QStringLiteral("liste.csv"));
    QString titre;
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        // Runs in place of the modal loop when a dialog opens. Anything but a file dialog is
        // rejected. The cast to QDialog is needed because QFileDialog makes accept protected, and
        // the virtual call still reaches the file dialog's own version. result then tells whether
        // the path was accepted.
        ScopedModalHandler answer([&](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            if (!files)
                return int(QDialog::Rejected);
            titre = files->windowTitle();
            files->selectFile(chemin);
            static_cast<QDialog *>(files)->accept();
            return files->result();
        });
        form->btnExportFichier->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, "L'exportation vers un fichier est terminée.");
    }
    EXPECT_EQ(titre, "Exportation des données Quio");
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray contenu = f.readAll();
    ASSERT_TRUE(contenu.startsWith("\xEF\xBB\xBF"));
    // The first three bytes are the UTF-8 byte order mark checked above, and they are dropped so
    // that the first title compares cleanly.
    const QStringList lignes = QString::fromUtf8(contenu.mid(3)).split(QStringLiteral("\r\n"));
    // One title line, n records and an empty piece after the final line break: 30 records give 32
    // pieces.
    ASSERT_EQ(lignes.size(), n + 2); // the last line ends too
    EXPECT_EQ(lignes[0], "N°;Nom;Email élève;\"Prénom; usuel\"");
    EXPECT_EQ(lignes.last(), "");
    int sansMail = 0;
    for (int p = 0; p < n; ++p) {
        // A plain split is enough as long as no record holds a semicolon. The check for four cells
        // would expose one that does.
        const QStringList cellules = lignes[p + 1].split(QLatin1Char(';'));
        ASSERT_EQ(cellules.size(), 4) << lignes[p + 1].toStdString();
        EXPECT_EQ(cellules[0], QString::number(p + 1));
        EXPECT_EQ(cellules[1], noms[p]);
        sansMail += cellules[2].isEmpty() ? 1 : 0;
    }
    EXPECT_GT(sansMail, 0); // empty cells keep their place

    form->btnExcel->click();
    ASSERT_EQ(ouverts.size(), 1);
    EXPECT_TRUE(ouverts[0].endsWith(QStringLiteral(".xlsx")));
    // The exported list holds pupils' names and addresses, so neither the group nor other users
    // may have read permission on the file.
    EXPECT_EQ(QFileInfo(ouverts[0]).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    const xlsxlecture::Feuille feuille = xlsxlecture::LitPremiereFeuille(ouverts[0]);
    ASSERT_TRUE(feuille.lue);
    EXPECT_EQ(feuille.cellules.value("A1").texte, "N°");
    EXPECT_EQ(feuille.cellules.value("D1").texte, "Prénom; usuel");
    for (int p = 0; p < n; ++p) {
        const QStringList cellules = lignes[p + 1].split(QLatin1Char(';'));
        EXPECT_EQ(feuille.cellules.value(QStringLiteral("A%1").arg(p + 2)).texte, cellules[0]);
        EXPECT_EQ(feuille.cellules.value(QStringLiteral("B%1").arg(p + 2)).texte, cellules[1]);
        EXPECT_EQ(feuille.cellules.contains(QStringLiteral("C%1").arg(p + 2)), !cellules[2].isEmpty());
    }
    // The export chose this path itself, so the test deletes the file rather than relying on its
    // temporary folder.
    QFile::remove(ouverts[0]);
}

// A list saved in administration mode comes back as it was; a column
// removed later stays removed; an empty group entry clears the stored group.
TEST_F(ListReportsDemo, SavedListsComeBackAsSaved)
{
    auto form = Window(true);
    EXPECT_FALSE(form->TreeChamps->isEnabled()); // until new or edit
    Send(*form, MSG_NOUVEAU);
    ASSERT_TRUE(form->cmbRapport->isEditable());
    ASSERT_TRUE(form->TreeChamps->isEnabled());
    // The ticking order sets the starting columns: name, class, sub-class, first name. The move
    // below relies on the first name being at position 3.
    form->cmbRapport->setEditText(QStringLiteral("Liste des classes"));
    for (int code : {kNom, kCodeClasse, kSousClasse, kPrenom})
        Tick(*form, code);
    Title(*form, kPrenom, QStringLiteral("Prénom de l'élève"));
    Choose(*form, kCodeClasse);
    const QString a = form->cmbFiltre->itemText(0), b = form->cmbFiltre->itemText(1);
    Operator(form->cmbOperator, QStringLiteral("in"));
    Value(form->cmbFiltre, a);
    Value(form->cmbFiltre, b);
    Q_EMIT form->DBGridEH1->horizontalHeader()->sectionClicked(0); // by name
    // The first name moved beside the name.
    form->DBGridEH1->horizontalHeader()->moveSection(3, 1);
    QApplication::processEvents();
    ASSERT_EQ(Titles(*form), (QStringList{"Nom", "Prénom de l'élève", "Code Classe", "Sous classe"}));
    const int groupe = form->cmbGroupe->findData(kCodeClasse);
    form->cmbGroupe->setCurrentIndex(groupe);
    Q_EMIT form->cmbGroupe->activated(groupe);
    form->cbPrintTotalGroupe->setChecked(true);
    form->rbPaysage->setChecked(true);
    // Filter text and count are kept from before saving, so the reloaded window is measured
    // against what the user had on screen.
    const QString filtre = form->Donnees().Filtre();
    const int count = form->Donnees().Count();
    Send(*form, MSG_ENREGISTRER);
    EXPECT_FALSE(form->cmbRapport->isEditable());
    EXPECT_EQ(form->cmbRapport->currentText(), "Liste des classes");
    EXPECT_FALSE(form->TreeChamps->isEnabled());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM REPPORT_ITEM"), 4);

    // Opens a fresh window and picks the list as a user would, so what it shows comes from storage
    // and not from the window that saved it. EXPECT is used because ASSERT would need a lambda
    // that returns nothing.
    auto reload = [&](bool administration) {
        auto w = Window(administration);
        const int i = w->cmbRapport->findText(QStringLiteral("Liste des classes"));
        EXPECT_GE(i, 0);
        w->cmbRapport->setCurrentIndex(i);
        Q_EMIT w->cmbRapport->activated(i);
        return w;
    };
    {
        auto w = reload(false);
        EXPECT_EQ(Titles(*w), (QStringList{"Nom", "Prénom de l'élève", "Code Classe", "Sous classe"}));
        EXPECT_EQ(w->Donnees().Filtre(), filtre);
        EXPECT_EQ(w->Donnees().Count(), count);
        EXPECT_EQ(w->lblTotal->text(), QStringLiteral("TOTAL : %1").arg(count));
        // The group field comes first in the order, ahead of the sort the user chose. This keeps
        // the pupils of a class together, by name within it.
        EXPECT_EQ(w->Donnees().Ordre(), "Code Classe;Nom");
        EXPECT_EQ(w->cmbGroupe->currentData().toInt(), kCodeClasse);
        EXPECT_TRUE(w->cbPrintTotalGroupe->isChecked());
        EXPECT_FALSE(w->cbGroupeParPage->isChecked());
        EXPECT_TRUE(w->rbPaysage->isChecked());
        EXPECT_TRUE(w->Reglage(kCodeClasse)->filtre);
        EXPECT_TRUE(w->DBGridEH1->isVisible());
        // The sort mark on the sorted column only.
        EXPECT_FALSE(w->DBGridEH1->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
        EXPECT_TRUE(w->DBGridEH1->model()->headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());
        // Starting again shows nothing.
        w->BitBtn3->click();
        EXPECT_TRUE(Titles(*w).isEmpty());
        EXPECT_EQ(w->Donnees().Filtre(), "");
        EXPECT_FALSE(w->DBGridEH1->isVisible());
    }
    // A field removed and the group emptied, saved again.
    Send(*form, MSG_MODIFIER);
    ASSERT_TRUE(form->cmbRapport->isEditable());
    Tick(*form, kPrenom, false);
    form->cmbGroupe->setCurrentIndex(0);
    Q_EMIT form->cmbGroupe->activated(0);
    Send(*form, MSG_ENREGISTRER);
    // Three rows, not four: saving again has to delete the row of the unticked column as well as
    // update the rest. The group is then expected to hold no value at all, which an old code left
    // behind would break. The query needs no condition because this test stores a single list.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM REPPORT_ITEM"), 3);
    EXPECT_FALSE(FirstValue(QStringLiteral("SELECT GROUPE_ID FROM REPPORT")).isValid());
    {
        auto w = reload(true);
        EXPECT_EQ(Titles(*w), (QStringList{"Nom", "Code Classe", "Sous classe"}));
        EXPECT_EQ(w->NoeudChamp(kPrenom)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(w->cmbGroupe->currentData().toInt(), 0);
        // Without a group, only the user's own sort by name is left in the order.
        EXPECT_EQ(w->Donnees().Ordre(), "Nom");
    }
}

// A blank name stores nothing; deleting asks first and takes the columns too.
TEST_F(ListReportsDemo, BlankNamesAndDeletion)
{
    auto form = Window(true);
    Send(*form, MSG_NOUVEAU);
    form->cmbRapport->setEditText(QStringLiteral("   "));
    Tick(*form, kNom);
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        Send(*form, MSG_ENREGISTRER);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, "Un nom est obligatoire pour ce rapport");
    }
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM REPPORT"), 0);
    EXPECT_TRUE(form->cmbRapport->isEditable()); // still editing
    // The field ticked before the refused save is not ticked again. The single stored column below
    // shows that the refusal kept the user's work.
    form->cmbRapport->setEditText(QStringLiteral("Noms"));
    Send(*form, MSG_ENREGISTRER);
    ASSERT_EQ(Rows("SELECT COUNT(*) FROM REPPORT"), 1);
    ASSERT_EQ(Rows("SELECT COUNT(*) FROM REPPORT_ITEM"), 1);
    // Consult mode changes nothing stored.
    {
        // No responder is scripted here, so a question from the delete command would reach the
        // fixture's own responder and fail the test. The row counts checked in the loop below
        // would also show a list deleted by mistake.
        auto w = Window(false);
        Send(*w, MSG_SUPPRIMER);
        Send(*w, MSG_NOUVEAU);
        EXPECT_FALSE(w->cmbRapport->isEditable());
    }
    // No has to come before Yes, since the second round needs the list to be still there. One list
    // with one column is stored, so the same number fits both tables: 1 after No, 0 after Yes.
    for (MessageAnswer reponse : {MessageAnswer::No, MessageAnswer::Yes}) {
        ScriptedMessageResponder boxes{reponse};
        Send(*form, MSG_SUPPRIMER);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, "Confirmez-vous la suppression définitive de ce rapport ?");
        const int reste = reponse == MessageAnswer::Yes ? 0 : 1;
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM REPPORT"), reste);
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM REPPORT_ITEM"), reste);
    }
    EXPECT_EQ(form->cmbRapport->count(), 0);
}

// The result grid of a saved list, kept in the build folder; its "Case"
// column shows an empty square in every row.
TEST_F(ListReportsDemo, ScreenshotOfASavedList)
{
    {
        TRepports lists;
        auto *r = new TRepport;
        r->Nom = QStringLiteral("Appel de la 1re");
        r->GroupeId = kCodeClasse;
        r->PrintTotalGroupe = true;
        lists.Add(r);
        lists.Save();
        // The last number is the field's rank in the sort, with 0 for unsorted: class first, then
        // name. An empty title leaves the field's own name as the heading, as the titles checked
        // below show.
        const struct
        {
            int code;
            const char *titre;
            int index;
        } colonnes[] = {{kNumero, "", 0}, {kNom, "", 2}, {kPrenom, "", 0}, {kCodeClasse, "Classe", 1}, {kCase, "", 0}};
        for (int i = 0; i < int(std::size(colonnes)); ++i) {
            auto *c = new TRepportItem;
            c->CodeDocument = colonnes[i].code;
            c->Titre = QString::fromUtf8(colonnes[i].titre);
            c->Position = i;
            c->Longueur = colonnes[i].code == kNom ? 24 : 8;
            c->IndexPos = colonnes[i].index;
            r->GetItems()->Add(c);
        }
        r->GetItems()->Save();
    }
    auto form = Window(false);
    // In consult mode, entry 1 is the only stored list.
    form->cmbRapport->setCurrentIndex(1);
    Q_EMIT form->cmbRapport->activated(1);
    ASSERT_EQ(Titles(*form), (QStringList{"N°", "Nom", "Prénom", "Classe", "Case"}));
    // The class appears twice: once as the group, which leads the order, and once as the field of
    // sort rank 1. The name follows with rank 2.
    EXPECT_EQ(form->Donnees().Ordre(), "Code Classe;Code Classe;Nom");
    QApplication::processEvents();
    // Column 4 is the "Case" field, the last of the five.
    const QModelIndex cellule = form->DBGridEH1->model()->index(0, 4);
    const QRect rect = form->DBGridEH1->visualRect(cellule);
    ASSERT_TRUE(rect.isValid());
    // visualRect gives viewport coordinates, so the viewport is grabbed and not the whole grid,
    // whose headers would shift the pixels. qGray runs from 0 for black to 255 for white: 3 pixels
    // in must be dark, 9 pixels in must be light.
    const QImage grille = form->DBGridEH1->viewport()->grab().toImage();
    // The square's left edge, and its empty inside.
    EXPECT_LT(qGray(grille.pixel(rect.left() + 3, rect.top() + 8)), 80);
    EXPECT_GT(qGray(grille.pixel(rect.left() + 9, rect.top() + 8)), 160);
    // The number column counts positions from 1, so the row at index 2 shows 3.
    EXPECT_EQ(form->DBGridEH1->model()->data(form->DBGridEH1->model()->index(2, 0)).toString(), "3");

    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(form->grab().save(QDir(folder).filePath(QStringLiteral("gestionnaire-rapports.png")), "PNG"));
}

// The two commands dock the window in its mode with the main window's year,
// which it follows when the year changes.
TEST_F(ListReportsDemo, TheCommandsDockTheWindowInTheirMode)
{
    // Taken before the lines below change the global year and start a session.
    GlobalsSnapshot globals;
    GlobalParams.ANNEE = school.year;
    // The module's place in the list serves twice: as the bit set in the user's rights, so that
    // place 3 would give 8, and as the number looked for on the tabs.
    const int etablissement = ModulesDroits.indexOf(QStringLiteral("Etablissement"));
    InsertUser(*DataModule1->DBItm,
               {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 1 << etablissement, QStringLiteral("1")});
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("SECRETAIRE");
    StartSession(login);
    // The commands are registered before the main window is built, and removed only after the
    // inner block has destroyed it.
    RegisterRapport2Commands();
    {
        TFrmMain frm(login);
        frm.show();
        const struct
        {
            int module;
            const char *name;
            bool administration;
        } cases[] = {{kModuleSignaletique, "btnGestionnaireRapports", false},
                     {etablissement, "btnGestionnaireRapportsAdmin", true}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            // The tab is found by the module number stored with it, not by its position on the
            // bar.
            for (int i = 0; i < frm.tabModules->count(); ++i)
                if (frm.tabModules->tabData(i).toInt() == c.module)
                    frm.tabModules->setCurrentIndex(i);
            auto *command = frm.barModule->findChild<QAction *>(QString::fromLatin1(c.name));
            ASSERT_NE(command, nullptr);
            EXPECT_EQ(command->text(), "Gestionnaire de Rapports");
            command->trigger();
            // The cast gives null if another kind of form is docked, which the next line catches.
            auto *docked = qobject_cast<TFrmRapport2 *>(frm.DockedForm());
            ASSERT_NE(docked, nullptr);
            EXPECT_EQ(docked->Administration(), c.administration);
            // Both sides must point to the same school object, the main window's own, and not to
            // the one the fixture created.
            EXPECT_EQ(docked->Ecole(), frm.Ecole());
            EXPECT_EQ(docked->Donnees().Table().RecordCount(), frm.Ecole()->NbElevesPresents);
        }
        auto *docked = qobject_cast<TFrmRapport2 *>(frm.DockedForm());
        frm.ChangeAnnee(school.year - 1);
        // The year change must keep the same window docked and give it the new school, not replace
        // it with a new window. Comparing the pointers shows this.
        ASSERT_EQ(frm.DockedForm(), docked);
        EXPECT_EQ(docked->Ecole(), frm.Ecole());
        EXPECT_EQ(docked->Donnees().Table().RecordCount(), frm.Ecole()->NbElevesPresents);
    }
    UnregisterModuleCommand(QStringLiteral("btnGestionnaireRapports"));
    UnregisterModuleCommand(QStringLiteral("btnGestionnaireRapportsAdmin"));
}
