/*
 * Checks that creating the main window also creates one hidden document holder when PRJ_DOCUSE is
 * on, and none when it is off. A school document is saved first, the holder's hook is installed,
 * and a main window is then built for each setting. The holder must find reserved and school
 * documents by number.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/Class_DocUsers.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/Frm_DocPrint.h"
#include "shell/Frm_Main.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace docprinttest {

// A separate base listed first, because bases are built before members: the tables are registered
// before TestDataModule is constructed.
struct SchemasFirst
{
    SchemasFirst()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
    }
};

class DocPrintHolder : private SchemasFirst, public ::testing::Test
{
protected:
    DocPrintHolder() : school(BuildSchoolFixture({})) { GlobalParams.ANNEE = school.year; }
    // Puts back the hooks copied at construction, since InstallDocPrintWindow changes state shared
    // by the whole program.
    ~DocPrintHolder() override { ShellHooks() = hooks; }

    GlobalsSnapshot globals;
    const TShellHooks hooks = ShellHooks();
    ScriptedMessageResponder unexpectedBoxes;
    TestDataModule env;
    SchoolFixtureResult school;
};

// After the login the main window makes one hidden holder, with the project
// setting only; it holds the reserved documents and the school's own, and
// goes with the main window.
TEST_F(DocPrintHolder, MadeAfterTheLoginWithTheProjectSettingOnly)
{
    const QByteArray rtf = "{\\rtf1\\ansi Lettre \\'e0 l'\\'e9cole [NomEleve]\\par}";
    int schoolDocument = -1;
    {
        TDocUsers docs;
        auto *doc = new TDocUser;
        doc->Libelle = QStringLiteral("Lettre de l'école");
        docs.Add(doc);
        docs.Save();
        // The content is written after Save, as is the reading of the document's number.
        doc->SaveContent(rtf);
        schoolDocument = doc->Id;
    }
    const int stored = FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_USER")).toInt();
    InstallDocPrintWindow();
    // Installed twice on purpose: there must still be one holder.
    InstallDocPrintWindow();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "PRJ_DOCUSE on" : "PRJ_DOCUSE off");
        GlobalParams.PRJ_DOCUSE = on;
        {
            TFrmMain frm;
            int holders = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                holders += qobject_cast<TFrmDocPrint *>(w) ? 1 : 0;
            EXPECT_EQ(holders, on ? 1 : 0);
            TFrmDocPrint *holder = FrmDocPrint();
            EXPECT_EQ(holder != nullptr, on);
            if (!holder)
                continue;
            EXPECT_TRUE(holder->isHidden());
            EXPECT_EQ(holder->DocUsers().Count(), stored);
            const TDocUser *reserved = holder->FindDocUser(106);
            ASSERT_NE(reserved, nullptr);
            EXPECT_TRUE(reserved->Systeme);
            const TDocUser *own = holder->FindDocUser(schoolDocument);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->Libelle, QStringLiteral("Lettre de l'école"));
            EXPECT_EQ(own->GetContent(), rtf);
            // An unknown number gives null, not another document.
            EXPECT_EQ(holder->FindDocUser(99), nullptr);
        }
        EXPECT_EQ(FrmDocPrint(), nullptr);
    }
}

} // namespace docprinttest
