// "Attribution des services" on the small demo school of two sites, opened
// from the meals tab of a user's session: the class codes found on opening,
// a site ticking its codes, the assignment and its restart warning, the
// refusals, and the window's picture.

#include "kiosks/ui/Frm_ClasseRepas.h"

#include "core/base/Messages.h"
#include "kiosks/KiosksSchema.h"
#include "meals/Class_RepasServices.h"
#include "meals/NumerosServices.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Classe2.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Listed ahead of RepasAnneeDb among the fixture's bases, so RegisterKiosksSchema runs before the
// database fixture is constructed. A call in the fixture's own constructor body would come after
// that base, too late for it.
struct ClasseRepasFenetreSchemas
{
    ClasseRepasFenetreSchemas() { RegisterKiosksSchema(); }
};

class ClasseRepasFenetre : private ClasseRepasFenetreSchemas, public RepasAnneeDb
{
protected:
    // The command is installed before a main window exists, and Ouvre then looks for it on that
    // window's toolbar. The destructor takes it out again, so one test's registration does not
    // reach the next.
    ClasseRepasFenetre() : RepasAnneeDb(false) { InstallClasseRepasCommand(); }
    ~ClasseRepasFenetre() override
    {
        // The window closes first, while its command and the current user are still in place.
        // CurrentUser is global, so it is put back to a default user last, otherwise the rights of
        // one test would carry over.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnClasseRepas"));
        CurrentUser = TUser();
    }

    // The meals tab's command, as the user presses it.
    TFrmClasseRepas *Ouvre(bool modification = true)
    {
        // Assigning to main also destroys the window of an earlier call, so form pointers taken
        // from that one are not used again.
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Repas")), QSize(1200, 800));
        // Set before the command is triggered, so the form finds the right already decided when it
        // opens.
        CurrentUser.DroitModification = modification;
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnClasseRepas"));
        EXPECT_NE(commande, nullptr);
        // EXPECT_NE records the failure but lets the function go on, and ASSERT_NE cannot be used
        // in a function that returns a value. The null result is caught by the ASSERT_NE of the
        // caller.
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Attribution des services"));
        commande->trigger();
        // The cast gives null when another kind of form is docked, so the caller's check covers
        // the type as well as the presence of the window.
        return qobject_cast<TFrmClasseRepas *>(main->DockedForm());
    }

    // A snapshot of the table as lines such as "M1@1=4", for code, site and service. The query has
    // no ORDER BY, so the lines are sorted here. Two snapshots are then equal exactly when the
    // same rows are stored.
    static QStringList Stockees()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT CODE_CLASSE, IMPLANTATION, NUM_SERVICE FROM CLASSE2"));
        q.Open();
        QStringList l;
        for (; !q.Eof(); q.Next())
            l << QStringLiteral("%1@%2=%3")
                     .arg(q.Fields(0).AsString().trimmed(), q.Fields(1).AsString().trimmed())
                     .arg(q.Fields(2).AsInteger());
        l.sort();
        return l;
    }

    // Keeps the text of the boxes alone, so their number, order and wording are checked in one
    // list comparison.
    static QStringList Textes(const QList<MessageRequest> &boites)
    {
        QStringList t;
        for (const MessageRequest &b : boites)
            t << b.text;
        return t;
    }

    std::unique_ptr<TFrmMain> main;
};

} // namespace

TEST_F(ClasseRepasFenetre, OpeningCreatesTheCodesAndShowsThemBySite)
{
    // More answers than the one box expected: a surplus box would still be answered, and would
    // then show up in the comparison of the texts below.
    ScriptedMessageResponder boites(
        {MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok});
    TFrmClasseRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Textes(boites.Shown()), QStringList({kMsgNouveauxCodesClasses}));
    EXPECT_FALSE(Stockees().isEmpty());
    // Two sites, each over its codes, none red while no service is given.
    ASSERT_EQ(f->tvCodeClasse->topLevelItemCount(), 2);
    int codes = 0;
    for (int s = 0; s < 2; ++s) {
        const QTreeWidgetItem *site = f->tvCodeClasse->topLevelItem(s);
        EXPECT_TRUE(site->font(0).bold());
        EXPECT_GT(site->childCount(), 0);
        for (int c = 0; c < site->childCount(); ++c) {
            EXPECT_EQ(site->child(c)->text(1), QStringLiteral("Service n°0"));
            EXPECT_EQ(site->child(c)->foreground(0).color(), QColor(Qt::black));
        }
        codes += site->childCount();
    }
    // The tree and the table agree in number, so no stored code is missing from the sites or shown
    // twice.
    EXPECT_EQ(codes, Stockees().size());
    // This test adds no service row and the list has 21 entries. The read-only test adds one row
    // and finds 2.
    EXPECT_EQ(f->cmbService->count(), 21);
    EXPECT_FALSE(f->PanWarning->isVisible());

    // Saving a picture does not create its directory, so the path is made first.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    // Ticked before the grab so that the picture shows a site with its codes ticked.
    f->tvCodeClasse->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmClasseRepas.png")));

    // Opened again: nothing new to say.
    ScriptedMessageResponder encore({MessageAnswer::Ok});
    // The window goes but the database stays. The codes stored by the first opening are therefore
    // known to the second, which has nothing to announce.
    main.reset();
    TFrmClasseRepas *g = Ouvre();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(encore.Shown().isEmpty());
}

TEST_F(ClasseRepasFenetre, ASiteTicksItsCodesAndTheRestartIsToldOnce)
{
    ScriptedMessageResponder boites(
        {MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok});
    TFrmClasseRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // The boxes of the opening are not this test's subject. Their number is kept as an offset: if
    // the opening showed one, the warning is looked for from index 1 and the restart message from
    // index 2.
    const int apresOuverture = int(boites.Shown().size());

    // Nothing ticked: the warning, nothing stored.
    const QStringList avant = Stockees();
    f->btnValider->click();
    EXPECT_EQ(Textes(boites.Shown().mid(apresOuverture)), QStringList({kMsgSelectionnerElement}));
    EXPECT_EQ(Stockees(), avant);

    QTreeWidgetItem *site = f->tvCodeClasse->topLevelItem(0);
    // Ticking the site has to reach its codes through the form's own handling, since Qt does not
    // pass a check state down to children by itself here.
    site->setCheckState(0, Qt::Checked);
    for (int c = 0; c < site->childCount(); ++c)
        EXPECT_EQ(site->child(c)->checkState(0), Qt::Checked);
    // A code unticked alone leaves its site and the others as they are.
    site->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(site->checkState(0), Qt::Checked);
    EXPECT_EQ(site->child(1)->checkState(0), Qt::Checked);
    // site and its children are read again after the save, so the test relies on the save keeping
    // these tree items. The text kept here confirms that position 0 still holds the same code.
    const QString premier = site->child(0)->text(0);

    f->cmbService->setCurrentIndex(3);
    f->btnValider->click();
    EXPECT_EQ(Textes(boites.Shown().mid(apresOuverture + 1)), QStringList({kMsgRedemarrageBornes}));
    EXPECT_TRUE(f->PanWarning->isVisible());
    // The equals sign belongs to the suffix: a line ending in "=13" is not counted as service 3.
    int trois = 0;
    for (const QString &l : Stockees())
        trois += l.endsWith(QStringLiteral("=3")) ? 1 : 0;
    // Counted over the whole table, so this proves two things: the unticked code was left out, and
    // the other site received nothing.
    EXPECT_EQ(trois, site->childCount() - 1);
    // Services now in use: the code left without one turns red; all unticked.
    EXPECT_EQ(site->child(0)->text(0), premier);
    EXPECT_EQ(site->child(0)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(site->child(1)->foreground(0).color(), QColor(Qt::black));
    EXPECT_EQ(site->child(1)->text(1), QStringLiteral("Service n°3"));
    EXPECT_EQ(site->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(f->LignesCochees().isEmpty());

    // A second save says nothing more.
    site->child(0)->setCheckState(0, Qt::Checked);
    f->btnValider->click();
    // Two boxes since the opening, the warning and the restart message. The second save succeeds,
    // as the black code below shows, without adding a third.
    EXPECT_EQ(boites.Shown().size(), apresOuverture + 2);
    EXPECT_EQ(site->child(0)->foreground(0).color(), QColor(Qt::black));
}

TEST_F(ClasseRepasFenetre, AReadOnlyUserSeesTheServicesAndChangesNothing)
{
    // Codes of an earlier opening, one with a service row's number.
    {
        // The block closes before the window opens, so these objects are gone by then and the form
        // has to rely on what was stored. Detecting the codes here also leaves the opening nothing
        // to announce.
        auto ecole = LoadYear();
        DetecteNouveauxCodesClasses(*ecole, *ecole->GetClasses2());
        TRepasServices services;
        auto *s = new TRepasService;
        // The row is numbered 4 and yet sits at index 1 of the list below: once service rows
        // exist, the position in the list is not the service number.
        s->NUMERO_SERVICE = 4;
        s->LIBELLE = QStringLiteral("Grand réfectoire");
        services.Add(s);
        ASSERT_TRUE(services.Save());
        TClasse2 *m1 = ecole->GetClasses2()->Find(QStringLiteral("M1"), school.fundamentalSite);
        ASSERT_NE(m1, nullptr);
        ASSERT_TRUE(AttribueServiceClasses(*ecole->GetClasses2(), {m1}, 4, services).isEmpty());
    }
    const QStringList avant = Stockees();
    ScriptedMessageResponder boites(
        {MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok});
    TFrmClasseRepas *f = Ouvre(false);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_FALSE(f->btnValider->isEnabled());
    EXPECT_EQ(f->cmbService->count(), 2);
    EXPECT_EQ(f->cmbService->itemText(1), QStringLiteral("Grand réfectoire"));
    QStringList libelles;
    // The iterator goes through sites and codes alike, and comparing the text leaves the site rows
    // out.
    for (QTreeWidgetItemIterator it(f->tvCodeClasse); *it; ++it)
        if ((*it)->text(0) == QLatin1String("M1"))
            libelles << (*it)->text(1);
    // One row for M1, labelled with the service's LIBELLE where a service without a row reads
    // "Service n°" and its number.
    EXPECT_EQ(libelles, QStringList({"Grand réfectoire"}));
    // Disabling the button is not enough: the opening itself must not write for this user either.
    EXPECT_EQ(Stockees(), avant);
}
