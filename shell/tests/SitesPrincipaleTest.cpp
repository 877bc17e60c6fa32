// The sites written from the parameters window reach the open main window,
// whether the settings themselves are saved or not.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_Param.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace sitesprincipaletest {

// A base class is built before the members of the derived class. Listing this one first registers
// the schema before the fixture's TestDataModule member is constructed.
struct SitesSchemaFirst
{
    SitesSchemaFirst() { RegisterDemoSchema(); }
};

QStringList FiltreSites(const TFrmMain &main)
{
    // Keeps the order and the number of the entries, so that callers can compare sizes as well as
    // look for a label.
    QStringList items;
    for (int i = 0; i < main.cmbImplantation->count(); ++i)
        items << main.cmbImplantation->itemText(i);
    return items;
}

// Answers the site dialog: the fields set, then OK.
ModalHandler RemplitFiche(const QString &code, const QString &court)
{
    // Both texts are captured by value because the handler runs later, when the dialog opens,
    // after this function has returned.
    return [code, court](QDialog &d) {
        auto *fiche = dynamic_cast<TFrmImplantation *>(&d);
        EXPECT_NE(fiche, nullptr) << d.metaObject()->className();
        if (!fiche)
            return int(QDialog::Rejected);
        // A null code means "leave the field as it is", which is how the renaming case keeps
        // ANNEXE while changing the short label.
        if (!code.isNull())
            fiche->edCode->setText(code);
        fiche->edLibelleCourt->setText(court);
        fiche->btnOk->click();
        return fiche->result();
    };
}

// The members are built from top to bottom and destroyed in reverse: the main window goes first,
// then the data module it works on, and the globals snapshot last.
class SitesPrincipale : private SitesSchemaFirst, public ::testing::Test
{
protected:
    SitesPrincipale() : school(BuildSchoolFixture({60, 0, 2024}))
    {
        GlobalParams.ANNEE = school.year;
        // The user's row has to be in the database before StartSession is called with the same
        // code, and the session has to be started before the main window is built.
        InsertUser(*DataModule1->DBItm, {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 32766, QStringLiteral("1")});
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("SECRETAIRE");
        StartSession(login);
        main = std::make_unique<TFrmMain>(login);
        main->show();
    }

    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    TLoginResult login;
    std::unique_ptr<TFrmMain> main;
};

// Each case acts in the parameters window, then leaves it with "Annuler":
// what it did to the sites shows in the filter at once; a visit that changed
// no site keeps the year the window shows.
TEST_F(SitesPrincipale, LeFiltreSuitLesSitesEcritsDansLesParametres)
{
    const QStringList avant = FiltreSites(*main);
    ASSERT_GE(avant.size(), 2) << "the demo school has sites";
    // The cases build on each other and must keep this order: the third one looks for the ANNEXE
    // site that the second one added. The counts follow from that: +1 for the addition, 0 for the
    // renaming.
    const struct
    {
        const char *nom;
        std::function<void(TFrmParam &)> agit;
        QString present, absent; // labels of the filter afterwards
        int ajoutes;
        bool recharge;
    } cas[] = {
        {"nothing changed", [](TFrmParam &) {}, QString(), QString(), 0, false},
        {"a site added",
         [](TFrmParam &p) {
             // This handler is installed while the one for the parameters window is still running,
             // because the site dialog opens on top of that window. It is gone again when the
             // action returns.
             ScopedModalHandler fiche(RemplitFiche(QStringLiteral("ANNEXE"), QStringLiteral("Annexe du parc")));
             p.btnAjouterImplantation->click();
         },
         QStringLiteral("Annexe du parc"), QString(), 1, true},
        {"a site renamed",
         [](TFrmParam &p) {
             QTreeWidgetItem *annexe = nullptr;
             for (int i = 0; i < p.lvImplantations->topLevelItemCount(); ++i)
                 if (p.lvImplantations->topLevelItem(i)->text(0) == QStringLiteral("ANNEXE"))
                     annexe = p.lvImplantations->topLevelItem(i);
             ASSERT_NE(annexe, nullptr);
             p.lvImplantations->setCurrentItem(annexe);
             ScopedModalHandler fiche(RemplitFiche(QString(), QStringLiteral("Annexe rénovée")));
             p.btnModifierImplantation->click();
         },
         QStringLiteral("Annexe rénovée"), QStringLiteral("Annexe du parc"), 0, true},
    };
    QStringList filtre = avant;
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // The address of the year object serves as the mark of a reload: a changed site must give
        // the main window another TEcole, and an untouched visit must leave the same one.
        const TEcole *anneeAvant = main->Ecole();
        const int taille = filtre.size();
        // The handler has to be in place before the menu action is triggered, since the action
        // opens the window modally and returns after it is closed.
        ScopedModalHandler fenetre([&](QDialog &d) {
            auto *param = dynamic_cast<TFrmParam *>(&d);
            EXPECT_NE(param, nullptr) << d.metaObject()->className();
            if (!param)
                return int(QDialog::Rejected);
            c.agit(*param);
            // Leaving by the cancel button shows that the sites were written when their own dialog
            // was accepted, not when the parameters are saved.
            param->btnAnnuler->click();
            return param->result();
        });
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        main->mnuParametresEcole->trigger();
        EXPECT_TRUE(boxes.Shown().isEmpty());
        // The new list becomes the base of the next case, so each size is compared with the state
        // the previous case left.
        filtre = FiltreSites(*main);
        EXPECT_EQ(filtre.size(), taille + c.ajoutes);
        if (!c.present.isEmpty())
            EXPECT_TRUE(filtre.contains(c.present)) << filtre.join(u'|').toStdString();
        if (!c.absent.isEmpty())
            EXPECT_FALSE(filtre.contains(c.absent)) << filtre.join(u'|').toStdString();
        EXPECT_EQ(main->Ecole() != anneeAvant, c.recharge);
        // Even after a reload, the window must still show the school year it had before.
        EXPECT_EQ(main->Ecole()->AnneeScolaire, school.year);
    }
}

} // namespace sitesprincipaletest
