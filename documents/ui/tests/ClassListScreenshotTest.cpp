/*
 * Draws a class list of the demo school through the report engine and keeps a picture of its
 * preview window as a PNG. The test picks the class with the most present pupils, queries them,
 * and stores each pupil as a tree row of "Name=value" strings. TRapport fills the bracketed fields
 * of the JSON layout from those rows, and the prepared report then goes to the preview form. The
 * asserted checks on data and layout come before the grab, so a failure there leaves no new
 * picture.
 */
#include "core/Database.h"
#include "core/base/DateRoutines.h"
#include "demo/SchoolFixture.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "platform/TQuery.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTreeWidget>
#include <memory>

namespace {

// A class list as the secretariat prints it: title, column heads, one line a
// pupil, page numbers.
const char *const kClassList = R"({"pages": [{"paper": "A4", "margins": 54, "bands": [
    {"type": "pageHeader", "height": 80, "views": [
        {"type": "memo", "x": 0, "y": 0, "width": 648, "height": 30, "text": "Liste de classe - [Classe]",
         "font": {"size": 16, "bold": true}, "align": "center"},
        {"type": "memo", "x": 0, "y": 50, "width": 60, "height": 22, "text": "N°", "fill": "#dde4ee",
         "frame": {"sides": "all"}, "font": {"bold": true}},
        {"type": "memo", "x": 60, "y": 50, "width": 240, "height": 22, "text": "Nom", "fill": "#dde4ee",
         "frame": {"sides": "all"}, "font": {"bold": true}},
        {"type": "memo", "x": 300, "y": 50, "width": 200, "height": 22, "text": "Prénom", "fill": "#dde4ee",
         "frame": {"sides": "all"}, "font": {"bold": true}},
        {"type": "memo", "x": 500, "y": 50, "width": 148, "height": 22, "text": "Né(e) le", "fill": "#dde4ee",
         "frame": {"sides": "all"}, "font": {"bold": true}}]},
    {"type": "masterData", "name": "Eleve", "dataset": "MasterDataSet", "height": 22, "views": [
        {"type": "memo", "x": 0, "y": 0, "width": 60, "height": 22, "text": "[LINE#]", "frame": {"sides": "all"}, "align": "right"},
        {"type": "memo", "x": 60, "y": 0, "width": 240, "height": 22, "text": "[Nom]", "frame": {"sides": "all"}},
        {"type": "memo", "x": 300, "y": 0, "width": 200, "height": 22, "text": "[Prenom]", "frame": {"sides": "all"}},
        {"type": "memo", "x": 500, "y": 0, "width": 148, "height": 22, "text": "[Naissance]", "frame": {"sides": "all"}}]},
    {"type": "pageFooter", "height": 24, "views": [
        {"type": "memo", "x": 0, "y": 4, "width": 648, "height": 20, "text": "Page [PAGE#] / [TOTALPAGES]", "align": "right"}]}]}]})";

// Must stay the first base of the fixture. C++ constructs bases in the order they are listed and
// members after them, so the demo schema is registered before the TestDataModule member is built.
struct DemoFirst
{
    DemoFirst() { RegisterDemoSchema(); }
};

class DemoClassList : private DemoFirst, public ::testing::Test
{
protected:
    TestDataModule env;
};

// The preview on page 1 of a class list of the demo school, kept in the
// build folder for a look at what the secretariat sees.
TEST_F(DemoClassList, PreviewOfTheFirstPage)
{
    const SchoolFixtureResult school = BuildSchoolFixture();
    const SchoolFixtureClass *chosen = nullptr;
    // The comparison is strict, so the first of several equally large classes wins: with 18, 22
    // and 22 present pupils the second entry is chosen.
    for (const SchoolFixtureClass &c : school.classList)
        if (!chosen || c.present > chosen->present)
            chosen = &c;
    ASSERT_NE(chosen, nullptr);
    // An empty class would leave names.first() below without an element to return.
    ASSERT_GT(chosen->present, 0);

    QTreeWidget tree;
    TQuery pupils(DataModule1->DBItm);
    // The conditions have to select the same pupils that `present` counts: enrolled in that year,
    // class and subclass, with no leaving date. The sort order also decides who is printed first.
    pupils.SQL().Add(QStringLiteral(
        "SELECT E.NOM, E.PRENOM, E.NAISSANCE_DATE FROM ELEVES E JOIN ETUDES S ON S.ELEVE_ID = E.ELEVE_ID "
        "WHERE S.ANNEE_SCOLAIRE = :iAnnee AND S.CLASSE_CODE = :sClasse AND S.SOUS_CLASSE = :sSous "
        "AND S.DATE_SORTIE IS NULL ORDER BY E.NOM, E.PRENOM"));
    pupils.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year);
    pupils.ParamByName(QStringLiteral("sClasse")).SetAsString(chosen->classCode);
    pupils.ParamByName(QStringLiteral("sSous")).SetAsString(chosen->subClass);
    pupils.Open();
    QStringList names;
    for (; !pupils.Eof(); pupils.Next()) {
        // The upper-case form goes both into `names` and into the row, so the later text search
        // compares the same spelling.
        const QString nom = pupils.FieldByName(QStringLiteral("NOM")).AsString().toUpper();
        names << nom;
        // The part before "=" must match a bracketed name in the layout: "Nom=DUPONT" fills the
        // memo "[Nom]".
        AddReportItem(&tree, nullptr, nom,
                      {QStringLiteral("Nom=") + nom,
                       QStringLiteral("Prenom=") + pupils.FieldByName(QStringLiteral("PRENOM")).AsString(),
                       QStringLiteral("Naissance=") +
                           FormatDateShort(pupils.FieldByName(QStringLiteral("NAISSANCE_DATE")).AsDateTime())});
    }
    // Catches a join that returns too many or too few rows, for instance a pupil with two matching
    // study records.
    ASSERT_EQ(names.size(), chosen->present);

    TRapport rapport(QStringLiteral("Liste de classe"), QByteArray(kClassList), &tree);
    // "[Classe]" stands in the page header and is in no row's values, so it is set on the report,
    // before Prepare lays out the pages.
    rapport.SetVariable(QStringLiteral("Classe"), chosen->classCode + QLatin1Char(' ') + chosen->subClass);
    ASSERT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
    ASSERT_FALSE(rapport.Report().Pages().empty());
    const TReportPage &page = rapport.Report().Pages().front();
    EXPECT_TRUE(page.FindText(QStringLiteral("Liste de classe - ") + chosen->classCode + QLatin1Char(' ') +
                              chosen->subClass));
    // The first name of the sorted query belongs on page 1, however many pages the class needs.
    EXPECT_TRUE(page.FindText(names.first()));

    TFrmReportPreview preview(rapport.Report());
    preview.resize(900, 700);
    preview.show();
    // Lets the pending show, resize and paint events run, so that the grab finds a laid-out
    // window.
    QApplication::processEvents();
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("demo-class-list-preview.png"));
    // With the old picture gone, a failed save cannot leave an earlier run's image behind to be
    // taken for the new one.
    QFile::remove(path);
    ASSERT_TRUE(preview.grab().save(path, "PNG"));
    preview.close();
}

} // namespace
