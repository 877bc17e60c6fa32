// The qualification juries window offscreen on the fixture school: its own
// year object, the grids offered, the register, a grid's jury by sub-class,
// removals, the print route and the composition's pages.

#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "internships/Class_Jurys.h"
#include "internships/InternshipsSchema.h"
#include "internships/ui/Frm_JuryExterieur.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/WizardPages.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <memory>

namespace {

// These tests drive the jury window through its own widgets and check the result in its lists and
// in the JURY and JURY_CLASSE tables. The fixture writes a school, reshapes two of its classes by
// SQL, then loads a year object and hands it to a window. From there control follows the wizard:
// outside members are registered first, then attached with teachers to a grid or sub-class, then
// grids are ticked and printed. Small helpers do the repeated clicks, so a test reads as a user's
// path. The modal, message and preview handlers stand in for whatever would wait for a user.
constexpr int kFjAnnee = 2025;

// 6G technical qualification (grid "6G SC", sub-classes A and B), 5G
// professional (grid "5G SC", sub-class A only); the others general.
class FenetreJury : public ::testing::Test
{
protected:
    // The steps build on each other: the updates change rows that the school fixture has just
    // written, and the year object and the window are made last, from the finished data.
    FenetreJury()
    {
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.year = kFjAnnee});
        ExecSql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '6G'"));
        ExecSql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 2 WHERE CLASSE_CODE = '5G'"));
        // Puts every 6G pupil in B; the next update then moves the two lowest ELEVE_ID to A.
        // Swapped, this statement would overwrite A and leave a single sub-class, and the tests
        // that expect two would fail.
        ExecSql(QStringLiteral("UPDATE ETUDES SET GRILLE_CODE = '6G SC', SOUS_CLASSE = 'B' WHERE CLASSE_CODE = '6G'"));
        ExecSql(QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = 'A' WHERE CLASSE_CODE = '6G' AND ELEVE_ID IN "
                               "(SELECT ELEVE_ID FROM ETUDES WHERE CLASSE_CODE = '6G' ORDER BY ELEVE_ID LIMIT 2)"));
        // Only the grid code is set here; the sub-class stays as the school fixture wrote it.
        ExecSql(QStringLiteral("UPDATE ETUDES SET GRILLE_CODE = '5G SC' WHERE CLASSE_CODE = '5G'"));
        affichee = std::make_unique<TEcole>(QStringLiteral("0"), kFjAnnee, QString(), false, TDateTime(),
                                            std::nullopt, false);
        form = std::make_unique<TFrmJuryExterieur>();
        form->SetEcole(affichee.get());
        // Called by hand because the fixture never shows the window; the tests need the lists
        // filled from the year given just before.
        form->FormShow();
    }

    // The print test installs a handler that refers to its own local variables, so it must not
    // stay installed once that test has ended.
    ~FenetreJury() override { SetReportPreviewHandler(nullptr); }

    // The tree node of a grid; fails the test when absent.
    QTreeWidgetItem *Noeud(const QString &grille)
    {
        // The node's class is tested for null before its grid code is read, so a node without a
        // class is passed over.
        for (int i = 0; i < form->TreeNT1->topLevelItemCount(); ++i)
            if (const TClasse *c = NodeClasse(form->TreeNT1->topLevelItem(i)); c && c->GrilleCode == grille)
                return form->TreeNT1->topLevelItem(i);
        // ADD_FAILURE records the failure without stopping, so the caller goes on with a null
        // node.
        ADD_FAILURE() << grille.toStdString();
        return nullptr;
    }

    void ChoisitGrille(const QString &grille)
    {
        form->TreeNT1->setCurrentItem(Noeud(grille));
    }

    // The index is a position in school.teacherIds, neither a database id nor a combo row. The
    // teacher is found by id and then selected through the label "NOM PRENOM", so the combo must
    // show exactly that text.
    void ChoisitProf(int index)
    {
        const TProfesseur *p = form->Ecole()->GetProfesseurs()->FindById(school.teacherIds.at(index));
        form->cmbProfs->setCurrentIndex(form->cmbProfs->findText(p->NOM + " " + p->PRENOM));
        // findText gives -1 for an unknown label. A failed ASSERT leaves this helper only; the
        // calling test carries on.
        ASSERT_GE(form->cmbProfs->currentIndex(), 0);
    }

    // Gives one column of the jury list from top to bottom. The tests use column 1 for the kind of
    // member, 2 for the quality and 3 for the sub-class.
    QStringList Colonne(int colonne) const
    {
        QStringList textes;
        for (int i = 0; i < form->lstJuryAffecte->topLevelItemCount(); ++i)
            textes << form->lstJuryAffecte->topLevelItem(i)->text(colonne);
        return textes;
    }

    // BitBtn2 starts a blank member and BitBtn1 validates it. Without the first click, BitBtn1
    // would update the member being shown, which the register test uses on purpose. The first name
    // is fixed, so "Zola" is listed as "Zola Anne".
    void NouveauMembre(const QString &nom, const QString &qualite)
    {
        form->BitBtn2->click();
        form->edtNom->setText(nom);
        form->edtPrenom->setText(QStringLiteral("Anne"));
        form->edtQualite->setText(qualite);
        form->BitBtn1->click();
    }

    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }

    // Members are destroyed in reverse order: the window goes before the year object it was given,
    // and the data module goes last. Keep the declarations in this order.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> affichee;
    std::unique_ptr<TFrmJuryExterieur> form;
};

} // namespace

// The window works on its own year object, copied from the displayed one,
// and offers only the qualification grids, in the tree and in the print list.
TEST_F(FenetreJury, OwnYearAndQualificationGridsOnly)
{
    // Set before the window opens, so that the check inside the handler proves the flag was
    // carried over to the window's own year object.
    affichee->LectureSeule = true;
    // Without this flag the test could pass with no check done, since the expectations in the
    // handler run only if a dialog of the right type appears.
    bool vue = false;
    // The handler runs in place of the modal loop, which would otherwise wait for a user. It must
    // be in place before OuvreJuryExterieur is called.
    ScopedModalHandler handler([&](QDialog &d) {
        auto *f = dynamic_cast<TFrmJuryExterieur *>(&d);
        EXPECT_NE(f, nullptr);
        if (f) {
            vue = true;
            EXPECT_NE(f->Ecole(), affichee.get());
            EXPECT_EQ(f->Ecole()->AnneeScolaire, kFjAnnee);
            EXPECT_TRUE(f->Ecole()->LectureSeule);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Gestionnaire des membres de jury"));
        }
        d.reject();
        return int(QDialog::Rejected);
    });
    // This opens a second window on the same year; the checks that follow are on the fixture's own
    // window.
    OuvreJuryExterieur(nullptr, affichee.get());
    EXPECT_TRUE(vue);

    QStringList grilles;
    for (int i = 0; i < form->TreeNT1->topLevelItemCount(); ++i)
        grilles << NodeClasse(form->TreeNT1->topLevelItem(i))->GrilleCode;
    // Sorted so that the comparison does not depend on the order of the nodes in the tree.
    grilles.sort();
    EXPECT_EQ(grilles, (QStringList{"5G SC", "6G SC"}));
    ASSERT_EQ(form->lstClasse->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(grilles.contains(form->lstClasse->topLevelItem(i)->text(1)));
    // The first grid is shown at once.
    EXPECT_EQ(form->TreeNT1->currentItem(), form->TreeNT1->topLevelItem(0));
    EXPECT_TRUE(form->lblJuryAffecte->text().startsWith(QStringLiteral("Jury Affecté à la grille ")));
}

// "Valider" twice makes the member once and then updates him; an empty name
// does nothing; the grid page's combo lists the members sorted.
TEST_F(FenetreJury, RegisterOfOutsideMembers)
{
    NouveauMembre(QStringLiteral("Zola"), QStringLiteral("Boulanger"));
    form->edtLocalite->setText(QStringLiteral("Namur"));
    // Zola is still the member being edited, so this second click writes the locality to his row
    // and the count stays at 1.
    form->BitBtn1->click();
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM JURY")), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT ADRESSE_LOCALITE FROM JURY")).toString(), QStringLiteral("Namur"));
    // The name is two spaces, which counts as empty: no row is added.
    NouveauMembre(QStringLiteral("  "), QString());
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM JURY")), 1);
    NouveauMembre(QStringLiteral("Abel"), QStringLiteral("Pâtissier"));
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(form->ListView1->topLevelItem(0)->text(0), QStringLiteral("Abel Anne"));
    // The member just validated becomes the current line, at the place the sorting gives it:
    // first, although entered second.
    EXPECT_EQ(form->ListView1->currentItem()->text(0), QStringLiteral("Abel Anne"));

    // A click on a line shows that member for editing.
    form->ListView1->setCurrentItem(form->ListView1->topLevelItem(1));
    EXPECT_EQ(form->edtNom->text(), QStringLiteral("Zola"));
    EXPECT_EQ(form->edtQualite->text(), QStringLiteral("Boulanger"));

    ASSERT_TRUE(form->wmWizard1->Next());
    EXPECT_EQ(form->wmWizard1->CurrentName(), QStringLiteral("wpAttributionJuryGrille"));
    ASSERT_EQ(form->cmbJury->count(), 2);
    EXPECT_EQ(form->cmbJury->itemText(0), QStringLiteral("Abel Anne"));
}

// A grid of two sub-classes: the combo, one teacher once per sub-class, the
// list by sub-class; a grid of one: no combo, lines without sub-class.
TEST_F(FenetreJury, CompositionBySubClass)
{
    NouveauMembre(QStringLiteral("Durand"), QStringLiteral("Cheffe de cuisine"));
    form->wmWizard1->Next();
    ChoisitGrille(QStringLiteral("6G SC"));
    // The window is not shown, so isVisible would be false for its children in any case; isHidden
    // tells whether the combo itself was hidden.
    EXPECT_FALSE(form->cmbSousClasse->isHidden());
    // Three entries for two sub-classes: index 0 stands for the whole grid, then come A and B.
    ASSERT_EQ(form->cmbSousClasse->count(), 3);
    EXPECT_EQ(form->cmbSousClasse->itemText(1), QStringLiteral("A"));
    EXPECT_EQ(form->cmbSousClasse->itemText(2), QStringLiteral("B"));

    // Chosen once for the whole test: the selection outlives the changes of sub-class and of grid
    // below.
    ChoisitProf(0);
    for (const char *sousClasse : {"A", "B"}) {
        form->cmbSousClasse->setCurrentText(QLatin1String(sousClasse));
        EXPECT_TRUE(form->lblJuryAffecte->text().endsWith(QStringLiteral(" (Sous classe %1)").arg(sousClasse)));
        form->BitBtn6->click();
        form->BitBtn6->click(); // already there: nothing
        // The list is filtered by the chosen sub-class. On the second pass it holds B alone,
        // although the line added for A is still stored.
        EXPECT_EQ(Colonne(3), QStringList{QLatin1String(sousClasse)}) << sousClasse;
        EXPECT_EQ(Colonne(1), QStringList{QStringLiteral("Professeur")});
    }
    // The loop ended on B, so the outside member joins sub-class B, after the teacher.
    form->BitBtn5->click();
    EXPECT_EQ(Colonne(1), (QStringList{"Professeur", "Extérieur"}));
    // QStringList::value gives an empty string for a missing row, so a short list fails the check
    // instead of reading out of range.
    EXPECT_EQ(Colonne(2).value(1), QStringLiteral("Cheffe de cuisine"));
    form->cmbSousClasse->setCurrentIndex(0);
    // Three lines for the whole grid: the teacher in A, the teacher in B and the outside member in
    // B.
    EXPECT_EQ(form->lstJuryAffecte->topLevelItemCount(), 3);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM JURY_CLASSE WHERE CODEGRILLE = '6G SC' AND PROFESSEUR_ID = %1")
                         .arg(school.teacherIds.at(0))),
              2);

    ChoisitGrille(QStringLiteral("5G SC"));
    EXPECT_TRUE(form->cmbSousClasse->isHidden());
    EXPECT_TRUE(form->lblSousClasse->isHidden());
    // Nothing has been added to 5G SC yet; the three lines of the other grid must not show here.
    EXPECT_EQ(form->lstJuryAffecte->topLevelItemCount(), 0);
    // Enter in the teacher combo adds him.
    QTest::keyClick(form->cmbProfs, Qt::Key_Return);
    EXPECT_EQ(Colonne(3), QStringList{QString()});
    // COALESCE makes NULL and an empty string equal, so either way of storing "no sub-class" is
    // accepted.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COALESCE(SOUS_CLASSE, '') FROM JURY_CLASSE WHERE CODEGRILLE = '5G SC'"))
                  .toString(),
              QString());
}

// Ticking a line asks; "Non" keeps it unticked, "Oui" removes it at once; a
// read-only year refuses and leaves it ticked.
TEST_F(FenetreJury, RemovalAsksFirst)
{
    form->wmWizard1->Next();
    // This grid has one sub-class, so both teachers land in a single list without any choice in
    // the combo.
    ChoisitGrille(QStringLiteral("5G SC"));
    ChoisitProf(0);
    form->BitBtn6->click();
    ChoisitProf(1);
    form->BitBtn6->click();
    ASSERT_EQ(form->lstJuryAffecte->topLevelItemCount(), 2);
    const QString lignes = QStringLiteral("SELECT COUNT(*) FROM JURY_CLASSE");
    {
        // The answers are used in order by the boxes that appear. The block limits the responder
        // to this one step.
        ScriptedMessageResponder reponses{MessageAnswer::No};
        form->lstJuryAffecte->topLevelItem(0)->setCheckState(0, Qt::Checked);
        ASSERT_EQ(reponses.Shown().size(), 1);
        EXPECT_EQ(reponses.Shown()[0].text, QStringLiteral("Enlever le membre du jury de la liste ?"));
        EXPECT_EQ(form->lstJuryAffecte->topLevelItem(0)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(Compte(lignes), 2);
    }
    // Set on the window's own year object; changing the displayed one would have no effect on a
    // window that works on a copy.
    form->Ecole()->LectureSeule = true;
    {
        // Two boxes are expected, the question answered "Oui" and then the refusal, hence two
        // answers.
        ScriptedMessageResponder reponses{MessageAnswer::Yes, MessageAnswer::Ok};
        form->lstJuryAffecte->topLevelItem(0)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(reponses.Shown().size(), 2);
        EXPECT_EQ(form->lstJuryAffecte->topLevelItemCount(), 2);
        EXPECT_EQ(form->lstJuryAffecte->topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(Compte(lignes), 2);
    }
    form->Ecole()->LectureSeule = false;
    // The refused line is still ticked, and ticking it again would change nothing and raise no
    // question. It is unticked first so that the next step is a real change.
    form->lstJuryAffecte->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    {
        ScriptedMessageResponder reponses{MessageAnswer::Yes};
        form->lstJuryAffecte->topLevelItem(0)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(form->lstJuryAffecte->topLevelItemCount(), 1);
        EXPECT_EQ(Compte(lignes), 1);
    }
}

// "Oui" takes the print route; Next on the grid list follows the ticks; a
// grid of two sub-classes prints four pages, an empty one two with "NÉANT".
TEST_F(FenetreJury, PrintRouteAndPages)
{
    NouveauMembre(QStringLiteral("Durand"), QStringLiteral("Cheffe"));
    form->wmWizard1->Next();
    ChoisitGrille(QStringLiteral("6G SC"));
    ChoisitProf(0);
    // The jury is lopsided on purpose: one teacher in A and one outside member in B, so that both
    // kinds of list appear once filled and once empty.
    form->cmbSousClasse->setCurrentText(QStringLiteral("A"));
    form->BitBtn6->click();
    form->cmbSousClasse->setCurrentText(QStringLiteral("B"));
    form->BitBtn5->click();

    form->wmWizard1->Next();
    EXPECT_EQ(form->wmWizard1->CurrentName(), QStringLiteral("wpChoixImpression"));
    // Next stays disabled until one of the two answers has been clicked.
    EXPECT_FALSE(form->wmWizard1->btnSuivant->isEnabled());
    form->cbImprimerDocumentNon->click();
    EXPECT_EQ(form->wmWizard1->Route(), QStringLiteral("RouteSansImpression"));
    form->cbImprimerDocumentOui->click();
    EXPECT_EQ(form->wmWizard1->Route(), QStringLiteral("RouteAvecImpression"));
    EXPECT_TRUE(form->wmWizard1->btnSuivant->isEnabled());
    form->wmWizard1->Next();
    EXPECT_EQ(form->wmWizard1->CurrentName(), QStringLiteral("wpSelectionGrille"));
    EXPECT_FALSE(form->wmWizard1->btnSuivant->isEnabled());
    // With no grid ticked there is nothing to compose and the result is null.
    EXPECT_EQ(form->PrepareImpression(), nullptr);
    form->btnSelectAll->click();
    EXPECT_TRUE(form->wmWizard1->btnSuivant->isEnabled());
    form->btnSelectNone->click();
    EXPECT_FALSE(form->wmWizard1->btnSuivant->isEnabled());
    QTreeWidgetItem *ligne6G = nullptr;
    QTreeWidgetItem *ligne5G = nullptr;
    // The lines are found by their grid code, not by position. The conditional yields the pointer
    // to assign, so any line other than 6G SC goes to ligne5G.
    for (int i = 0; i < form->lstClasse->topLevelItemCount(); ++i)
        (form->lstClasse->topLevelItem(i)->text(1) == QStringLiteral("6G SC") ? ligne6G : ligne5G) =
            form->lstClasse->topLevelItem(i);
    ASSERT_TRUE(ligne6G && ligne5G);
    ligne6G->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(form->wmWizard1->btnSuivant->isEnabled());

    // The article matters: the report variable checked below holds "Président" alone, while the
    // signature prints "Le Président du jury : ".
    form->cmbCivilitePresident->setCurrentText(QStringLiteral("Le Président"));
    std::unique_ptr<TImpressionJurys> impression = form->PrepareImpression();
    ASSERT_NE(impression, nullptr);
    ASSERT_TRUE(impression->Composite->Prepare()) << impression->Composite->ErrorText().toStdString();
    // Two sub-classes times two lists, teachers and outside members, one page each.
    EXPECT_EQ(impression->Composite->Pages().size(), 4u);
    ASSERT_EQ(impression->Arbres.size(), 4u);
    // Teachers of A, members of A (none), teachers of B (none), members of B.
    EXPECT_EQ(impression->Arbres[0]->topLevelItem(0)->child(0)->text(0).section(' ', 0, 0),
              form->Ecole()->GetProfesseurs()->FindById(school.teacherIds.at(0))->NOM.section(' ', 0, 0));
    // The two kinds of empty list differ: for outside members "NÉANT" is the top-level item, for
    // teachers it is a child of the top-level item.
    EXPECT_EQ(impression->Arbres[1]->topLevelItem(0)->text(0), QStringLiteral("NÉANT"));
    EXPECT_EQ(impression->Arbres[2]->topLevelItem(0)->child(0)->text(0), QStringLiteral("NÉANT"));
    EXPECT_EQ(impression->Arbres[3]->topLevelItem(0)->text(0), QStringLiteral("Durand Anne"));
    EXPECT_TRUE(impression->Rapports[0]->Variables().contains(QStringLiteral("TitrePresident=Président")));
    // What the pages print: the empty lists and the president's signature.
    const auto &p = impression->Composite->Pages();
    // The pages follow the order of Arbres, so index 1 is the outside members of A and index 2 the
    // teachers of B.
    EXPECT_TRUE(p[1].Texts().join('|').contains(QStringLiteral("NÉANT")));
    EXPECT_TRUE(p[2].Texts().join('|').contains(QStringLiteral("NÉANT")));
    EXPECT_TRUE(p[3].Texts().join('|').contains(QStringLiteral("Durand Anne")));
    EXPECT_TRUE(p[3].Texts().join('|').contains(QStringLiteral("Le Président du jury : ")));
    // Called on the list itself, contains wants the date to be a whole text of the page; the
    // joined checks around it accept a fragment.
    EXPECT_TRUE(p[3].Texts().contains(FormatDateLong(TDateTime::FromDate(form->dtDocument->date()))));
    EXPECT_TRUE(p[3].Texts().join('|').contains(QStringLiteral("(sous-classe B)")));

    // Finish on the print route shows the composite: the empty grid alone.
    ligne6G->setCheckState(0, Qt::Unchecked);
    ligne5G->setCheckState(0, Qt::Checked);
    size_t pages = 0;
    // Replaces the preview with a page count. It writes to a local variable, which is why the
    // fixture removes the handler at the end.
    SetReportPreviewHandler([&](TReportDocument &d) {
        pages = d.Pages().size();
        return true;
    });
    form->wmWizard1->Next();
    form->wmWizard1->Next();
    EXPECT_EQ(form->wmWizard1->CurrentName(), QStringLiteral("wpPageDeFin"));
    form->wmWizard1->Finish();
    // One sub-class times two lists gives two pages, even with nobody in the jury.
    EXPECT_EQ(pages, 2u);
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
}
