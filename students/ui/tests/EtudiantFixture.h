#pragma once

// The student record window on the demo school, docked by a real main window
// as the command "Informations classe / élève" docks it.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "students/ui/Frm_Etudiant.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

namespace etudianttest {

struct DemoSchemaFirst
{
    DemoSchemaFirst() { RegisterDemoSchema(); }
};

inline void Exec(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ExecSQL();
}

// One value of a row, read afresh ("SELECT col FROM table WHERE ...").
inline QVariant Lit(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.Open();
    return q.IsEmpty() || q.Fields(0).IsNull() ? QVariant() : q.Fields(0).Value();
}

// The demo school, a user SECRETAIRE who may change data (AUTORISATION
// given by the test through MakeMain), the main window and the docked record
// window. Each test starts with a fresh database.
class EtudiantFixture : private DemoSchemaFirst, public ::testing::Test
{
protected:
    EtudiantFixture() : school(BuildSchoolFixture())
    {
        GlobalParams.ANNEE = school.year;
        RegisterEtudiantCommand();
    }
    ~EtudiantFixture() override
    {
        form = nullptr;
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnInfo"));
    }

    // The main window of a user with these rights and AUTORISATION bits;
    // the record window docked by its command on the first pupil.
    void MakeMain(bool mayChange = true, int autorisation = 1)
    {
        InsertUser(*DataModule1->DBItm, {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), autorisation,
                                         mayChange ? QStringLiteral("1") : QStringLiteral("0")});
        TLoginResult login;
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("SECRETAIRE");
        StartSession(login);
        main = std::make_unique<TFrmMain>(login);
        main->resize(1200, 800);
        main->show();
        ASSERT_TRUE(SelectInTree(school.studentIds.value(0)));
        for (int i = 0; i < main->tabModules->count(); ++i)
            if (main->tabModules->tabData(i).toInt() == kModuleSignaletique)
                main->tabModules->setCurrentIndex(i);
        QAction *command = main->barModule->findChild<QAction *>(QStringLiteral("btnInfo"));
        ASSERT_NE(command, nullptr);
        command->trigger();
        form = qobject_cast<TFrmEtudiant *>(main->DockedForm());
        ASSERT_NE(form, nullptr);
    }

    // Selects the pupil in the main tree (6024 reaches the window); false
    // when the tree does not show him.
    bool SelectInTree(int eleveId)
    {
        QTreeWidgetItem *node = SelectionneEleveArbre(main->tvArbreItm, eleveId, true);
        if (!node)
            return false;
        main->tvArbreItm->setCurrentItem(node);
        main->ReplaySelection();
        return true;
    }

    TEleve *Pupil(int eleveId) const { return main->Ecole()->GetEleveById(eleveId); }

    // 6024 straight to the window, for a pupil of any year object.
    void Show(TEleve *pupil)
    {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(pupil),
                         TWindowMessage::FromPointer(pupil->Classe));
        QCoreApplication::sendEvent(form, &m);
    }

    void ShowPage(QWidget *page) { form->pgControl->setCurrentWidget(page); }

    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    TFrmEtudiant *form = nullptr;
};

} // namespace etudianttest
