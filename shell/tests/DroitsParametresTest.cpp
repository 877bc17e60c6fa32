// Who may change the school's settings and run the full upgrade of its
// database: the menu shows the entries to those users only, and the logic
// refuses the others even when they reach it.

#include "core/Database.h"
#include "core/DatabaseUpgrade.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_Param.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <memory>

namespace {

QString TelephoneStocke()
{
    return FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'TEL_ECOLE'")).toString();
}

class DroitsParametres : public ::testing::Test
{
protected:
    DroitsParametres()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({8, 0, 2024});
        GlobalParams.ANNEE = school.year;
        RegisterUpgradeStep(QStringLiteral("droits-parametres"), [this](TUpgradeRun &) { ++upgrades; });
    }
    ~DroitsParametres() override { ClearUpgradeSteps(); }

    void LogIn(qint64 autorisation, const char *modification)
    {
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM UTILISATEUR"));
        InsertUser(*DataModule1->DBItm, {QStringLiteral("BUREAU"), QStringLiteral("-"), autorisation,
                                         QString::fromLatin1(modification)});
        login = {};
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("BUREAU");
        StartSession(login);
    }

    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TLoginResult login;
    int upgrades = 0;
};

constexpr qint64 kTousModules = 32766;
constexpr qint64 kAbsencesBulletins = (1 << 1) | (1 << 2);
constexpr qint64 kEtablissement = 1 << 5;

const struct CasDroits
{
    const char *nom;
    qint64 autorisation;
    const char *modification;
    bool parametres;
    bool miseAJour;
} kCasDroits[] = {
    {"bureau: Absences et Bulletins", kAbsencesBulletins, "1", false, false},
    {"Etablissement", kEtablissement, "1", true, false},
    {"Etablissement sans droit de modification", kEtablissement, "0", false, false},
    {"administrateur", kTousModules, "1", true, true},
    {"tous les modules sans droit de modification", kTousModules, "0", false, false},
};

// The two entries are shown to the users who may use them, and opening the
// parameters window is refused to the others with its message.
TEST_F(DroitsParametres, TheMenuShowsTheEntriesToTheUsersAllowed)
{
    int ouvertures = 0;
    ScopedModalHandler fenetre([&ouvertures](QDialog &d) {
        ouvertures += dynamic_cast<TFrmParam *>(&d) != nullptr;
        return int(QDialog::Rejected);
    });
    for (const CasDroits &c : kCasDroits) {
        SCOPED_TRACE(c.nom);
        LogIn(c.autorisation, c.modification);
        TFrmMain main(login);
        EXPECT_EQ(main.mnuParametresEcole->isVisible(), c.parametres);
        EXPECT_EQ(main.mnuMiseAJourBase->isVisible(), c.miseAJour);
        ouvertures = 0;
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        OuvreParametresEcole(&main);
        EXPECT_EQ(ouvertures, c.parametres ? 1 : 0);
        ASSERT_EQ(boxes.Shown().size(), c.parametres ? 0 : 1);
        if (!c.parametres)
            EXPECT_EQ(boxes.Shown()[0].text, kRefusParametres);
    }
}

// The settings' save refuses, in the logic, whoever lacks the right: the
// refusal is said and the stored phone stays; the others change it.
TEST_F(DroitsParametres, TheSaveIsRefusedByTheLogicToWhoeverLacksTheRight)
{
    for (const CasDroits &c : kCasDroits) {
        SCOPED_TRACE(c.nom);
        LogIn(c.autorisation, c.modification);
        const QString avant = TelephoneStocke();
        const QString nouveau = avant == QStringLiteral("081 11 11 11") ? QStringLiteral("081 22 22 22")
                                                                        : QStringLiteral("081 11 11 11");
        TFrmParam frm;
        auto *tel = qobject_cast<QLineEdit *>(frm.ControleDe(QStringLiteral("TEL_ECOLE")));
        ASSERT_NE(tel, nullptr);
        tel->setText(nouveau);
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_EQ(frm.Enregistre(), c.parametres);
        if (c.parametres) {
            EXPECT_TRUE(boxes.Shown().isEmpty());
            EXPECT_EQ(TelephoneStocke(), nouveau);
            EXPECT_EQ(GlobalParams.TEL_ECOLE, nouveau);
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].text, kRefusDroit);
            EXPECT_EQ(TelephoneStocke(), avant);
        }
    }
}

// The full upgrade is refused to whoever is not the administrator before any
// step runs; the login's own upgrade stays every user's.
TEST_F(DroitsParametres, TheFullUpgradeIsTheAdministratorsOnly)
{
    for (const CasDroits &c : kCasDroits) {
        SCOPED_TRACE(c.nom);
        LogIn(c.autorisation, c.modification);
        upgrades = 0;
        ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
        if (c.miseAJour) {
            TFrmMain main(login);
            main.mnuMiseAJourBase->trigger();
            EXPECT_EQ(upgrades, 1);
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("La base de données est à jour."));
        } else {
            EXPECT_THROW(DataModule1->RunUpdateScripts(true, QStringLiteral("ZAVEZUZID")), EDroitRefuse);
            EXPECT_EQ(upgrades, 0);
        }
        upgrades = 0;
        EXPECT_NO_THROW(DataModule1->RunUpdateScripts(false, login.Code));
        EXPECT_EQ(upgrades, 1);
    }
}

} // namespace
