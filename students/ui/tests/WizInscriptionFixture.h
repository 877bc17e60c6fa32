/*
 * Builds, for a test, the demo database, the global settings and the registered enrolment command,
 * and puts them back afterwards. A test calls MakeMain first: it logs a user in, shows the main
 * window, triggers the command and keeps the docked wizard in form, which the filling and walking
 * helpers then use. WalkToStudies chains those helpers from the menu to the study page, where a
 * test changes what it needs and calls Finish. TRecepteurMessages records reload and year messages
 * for the tests that look at what the wizard tells other windows.
 */
#pragma once

// The enrolment wizard on the demo school, docked by a real main window as
// the command "Inscriptions" docks it.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "platform/TQuery.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "students/ui/Wiz_Inscription.h"
#include "students/ui/tests/EtudiantFixture.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

namespace wizinscriptiontest {

// A base class and not a member, because bases are built before members: the demo schema is thus
// registered before env is made.
struct WizSchemaFirst
{
    WizSchemaFirst() { RegisterDemoSchema(); }
};

// The record window's fixture readers and writers of rows.
inline constexpr auto &WizExec = etudianttest::Exec;
inline constexpr auto &WizLit = etudianttest::Lit;

inline int WizCount(const QString &table)
{
    return WizLit(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// Keeps the window messages a test wants to see (registered on the bus, or
// watching the main window for what is sent to it alone).
class TRecepteurMessages : public QObject
{
public:
    // Pairs of message type and WParam, in the order of arrival.
    QList<QPair<int, qintptr>> Recus;

protected:
    void customEvent(QEvent *event) override { Note(event); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Noting and returning false lets the event go on to the watched window, which still has
        // to act on it.
        Note(event);
        return false;
    }

private:
    void Note(QEvent *event)
    {
        const int t = event->type();
        // The type is tested before the cast, because the filter also sees ordinary Qt events,
        // which are not TWindowMessage objects.
        if (t == MSG_RECHARGER_ANNEE || t == MSG_ANNEE_CHANGEE)
            Recus.append({t, static_cast<TWindowMessage *>(event)->WParam});
    }
};

// The demo school, a user who may change data, the main window and the
// docked wizard. Each test starts with a fresh database.
class WizInscriptionFixture : private WizSchemaFirst, public ::testing::Test
{
protected:
    WizInscriptionFixture() : school(BuildSchoolFixture())
    {
        GlobalParams.ANNEE = school.year;
        GlobalParams.SRCINFELEV = QStringLiteral("QUIO");
        GlobalParams.MD_PREINSC = false;
        RegisterInscriptionCommand();
        // The blink is looked at, not waited for.
        previousPause = SetBlinkPause([](QWidget *, int) {});
    }
    ~WizInscriptionFixture() override
    {
        // The window goes first, while the command is still registered and the database in env
        // still exists, since members are destroyed after this body. form only points to the
        // docked wizard and is cleared with it.
        form = nullptr;
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnInscription"));
        SetBlinkPause(previousPause);
        // Undoes a clock that a test has fixed, so that the next one does not inherit it.
        Clock::Reset();
    }

    // Gives null when the current tab does not offer the command; one test relies on that.
    QAction *Command() const
    {
        return main->barModule->findChild<QAction *>(QStringLiteral("btnInscription"));
    }

    void MakeMain()
    {
        // The user's row is written before the session starts, because the login carries only his
        // code.
        InsertUser(*DataModule1->DBItm,
                   {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 1, QStringLiteral("1")});
        TLoginResult login;
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("SECRETAIRE");
        StartSession(login);
        // Set again between the start of the session and the making of the window, so that the
        // window opens on the demo year whatever the session did to the setting.
        GlobalParams.ANNEE = school.year;
        main = std::make_unique<TFrmMain>(login);
        main->resize(1200, 800);
        main->show();
        // The tab is found by its data and not by its position. It has to be chosen before
        // Command() is asked, as the commands belong to the current tab.
        for (int i = 0; i < main->tabModules->count(); ++i)
            if (main->tabModules->tabData(i).toInt() == kModuleSignaletique)
                main->tabModules->setCurrentIndex(i);
        QAction *command = Command();
        ASSERT_NE(command, nullptr);
        command->trigger();
        form = qobject_cast<TWizInscription *>(main->DockedForm());
        ASSERT_NE(form, nullptr);
        ASSERT_NE(form->Ecole(), nullptr);
    }

    // Returns false for a pupil who is not in the tree and leaves the selection alone, so the
    // caller decides whether to fail.
    bool SelectPupil(int eleveId)
    {
        QTreeWidgetItem *node = SelectionneEleveArbre(main->tvArbreItm, eleveId, true);
        if (!node)
            return false;
        main->tvArbreItm->setCurrentItem(node);
        main->ReplaySelection();
        return true;
    }

    void SelectAClass()
    {
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (IsNodeClasse(*it)) {
                main->tvArbreItm->setCurrentItem(*it);
                main->ReplaySelection();
                return;
            }
        FAIL() << "no class in the tree";
    }

    // The identity page of a new pupil.
    void FillIdentity(const QString &nom, const QString &prenom, const QString &naissance)
    {
        // The names and the date come from the caller, who can pass an empty one to see the page
        // refuse it.
        form->edNom->setText(nom);
        form->edPrenom->setText(prenom);
        form->cmbSexe->setCurrentIndex(2);
        form->edDateNaissance->setText(naissance);
        form->edLocaliteNais->setText(QStringLiteral("Namur"));
    }
    void FillAddress()
    {
        form->edRue->setText(QStringLiteral("Rue des Tilleuls"));
        form->edNumero->setText(QStringLiteral("12"));
        form->edCP->setText(QStringLiteral("5000"));
        form->edLocalite->setText(QStringLiteral("Namur"));
    }
    // The first class code with a grid, its first grid, sub-class A.
    void FillStudies()
    {
        // The grid list depends on the class code, so its count is read again after each change;
        // the loop stops on the first code that has a grid.
        for (int i = 0; i < form->cmbCodeClasse->count(); ++i) {
            form->cmbCodeClasse->setCurrentIndex(i);
            if (form->cmbCodeGrille->count() > 0)
                break;
        }
        ASSERT_GT(form->cmbCodeGrille->count(), 0);
        form->cmbCodeGrille->setCurrentIndex(0);
        form->edSousClasse->setText(QStringLiteral("A"));
    }

    // Menu to the study page of a full enrolment.
    void WalkToStudies(QRadioButton *operation, const QString &nom, const QString &prenom,
                       const QString &naissance = QStringLiteral("12/03/2012"))
    {
        // Starting from the menu makes a second walk possible after an earlier enrolment. The loop
        // further down passes whatever pages lie in between, and its ASSERT ends the walk when a
        // page refuses to be left.
        form->wmWizard1->ShowPage(QStringLiteral("wpMenu"));
        operation->click();
        ASSERT_TRUE(form->wmWizard1->Next());
        ASSERT_EQ(form->wmWizard1->CurrentName(), QStringLiteral("wpDonneeGenerale"));
        FillIdentity(nom, prenom, naissance);
        ASSERT_TRUE(form->wmWizard1->Next());
        FillAddress();
        while (form->wmWizard1->CurrentName() != QStringLiteral("wpEtudeEnCours"))
            ASSERT_TRUE(form->wmWizard1->Next()) << form->wmWizard1->CurrentName().toStdString();
        FillStudies();
    }

    int PupilId(const QString &nom) const
    {
        // Gives 0 when there is no such pupil. The name is put between quotes as it is, so it must
        // not contain one.
        return WizLit(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE NOM = '%1'").arg(nom)).toInt();
    }

    // The order of these members counts: the globals are saved before the data module is made, and
    // school is built once env stands. They are destroyed in the reverse order.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    TWizInscription *form = nullptr;
    BlinkPause previousPause;
};

} // namespace wizinscriptiontest
