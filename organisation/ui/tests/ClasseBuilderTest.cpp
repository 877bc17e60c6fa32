// The class builder on the demo school, with a study year of its own for the
// coming year: seven pupils whose sexes, grids, courses and languages the
// cases below count.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "documents/ReportFields.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/CompositionClasses.h"
#include "organisation/ui/Frm_ClasseBuilder.h"
#include "organisation/ui/tests/EtablissementMain.h"
#include "organisation/ui/tests/PagesDocument.h"
#include "platform/TQuery.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

namespace {

struct BuilderSchemaFirst
{
    // Called through the fixture's first base, so the demo tables are registered before the member
    // env makes the test database. Moving the call into the fixture's constructor body would
    // reverse that order.
    BuilderSchemaFirst() { RegisterDemoSchema(); }
};

// The statement goes out exactly as given, with no parameters: callers build the values and their
// quotes into the text themselves.
void ExecBuilder(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ExecSQL();
}

// The study year "ZB" of next year: name, sex, grid, course, languages and
// class letter (" " is the lone blank of a provisional row: not placed).
struct EleveBuilder
{
    // An empty string is stored as NULL by the fixture, while " " is stored as a blank. The two
    // differ in the database, yet both must count as not placed.
    const char *nom, *sexe, *grille, *religion, *l1, *l2, *l3, *lettre;
};
// The position in this table is the key used by the tests: row i has ETUDE_ID 900000 + i and its
// pupil id in ids[i]. So 900001 is Adam, 900002 Martin and 900006 Roux; inserting a row in the
// middle shifts them all.
const EleveBuilder kElevesBuilder[] = {
    {"Dubois", "F", "G1", "M", "N", "A", "E", ""}, {"Adam", "M", "G2", "R", "N", "", "", " "},
    {"Martin", "F", "G1", "", "N", "A", "", ""},   {"Petit", "M", "G2", "M", "N", "", "", ""},
    {"Bernard", "F", "G1", "R", "N", "A", "", ""}, {"Leroy", "M", "G2", "", "", "", "", ""},
    {"Roux", "X", "G1", "M", "N", "A", "", "B"},
};

QString Nom(const char *nom)
{
    // Gives the name as the trees show it: "Dubois" becomes "DUBOIS Léa". The table keeps "Dubois"
    // as typed, and the first name is the one the fixture gives to all seven pupils.
    return QString::fromLatin1(nom).toUpper() + QStringLiteral(" Léa");
}

class ClasseBuilderFixture : private BuilderSchemaFirst, public ::testing::Test
{
protected:
    // BuildSchoolFixture runs in the initialiser list, after globals and env because members are
    // built in the order of their declaration. Declaring school above env would fill a database
    // that does not exist yet.
    ClasseBuilderFixture() : school(BuildSchoolFixture())
    {
        // Set before the form is created: the builder works on the year after this one, which is
        // the year the rows below are given.
        GlobalParams.ANNEE = school.year;
        const int prochaine = school.year + 1;
        ExecBuilder(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) "
                                   "VALUES ('ZB', '2e degré', '3', '3', 0)"));
        ExecBuilder(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF) VALUES "
                                   "('ZB', 'G1', 'Grille un'), ('ZB', 'G2', 'Grille deux')"));
        int i = 0;
        for (const EleveBuilder &e : kElevesBuilder) {
            const int id = school.studentIds.value(i);
            // Kept in the order of kElevesBuilder, so ids[0] is Dubois and ids[2] is Martin.
            ids << id;
            // The demo pupils are renamed and not created anew, so they keep the ids under which
            // the demo school knows them.
            ExecBuilder(QStringLiteral("UPDATE ELEVES SET NOM = '%1', PRENOM = 'Léa', SEXE_TYPE = '%2' "
                                       "WHERE ELEVE_ID = %3")
                            .arg(QLatin1String(e.nom), QLatin1String(e.sexe))
                            .arg(id));
            // Supplies the quotes itself, because NULL must stand without any. That is why the
            // grid, which is filled in for each pupil, has its quotes in the statement and the
            // other codes do not.
            auto texte = [](const char *s) {
                return *s ? QStringLiteral("'%1'").arg(QLatin1String(s)) : QStringLiteral("NULL");
            };
            // The arg calls fill the lowest numbers left: %1 to %3 one by one, %4 to %9 together
            // in the six-value call, then %10 and %11. With a school year of 2025 the row belongs
            // to 2026, ends on 2028-06-30 and was last changed on 2025-05-01 at 10:00; the tests
            // of a changed row depend on that last date.
            ExecBuilder(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, "
                                       "GRILLE_CODE, CODE_RELIGION, CODE_LANGUE, CODE_LANGUE_2, CODE_LANGUE_3, "
                                       "SOUS_CLASSE, CODE_IMPLANTATION, TEMPORAIRE, DATE_SORTIE, DATE_MAJ) VALUES "
                                       "(%1, %2, %3, 'ZB', '%4', %5, %6, %7, %8, %9, 'A', 'O', '%10-06-30', "
                                       "'%11-05-01 10:00:00')")
                            .arg(900000 + i)
                            .arg(id)
                            .arg(prochaine)
                            .arg(QLatin1String(e.grille), texte(e.religion), texte(e.l1), texte(e.l2),
                                 texte(e.l3), texte(e.lettre))
                            .arg(prochaine + 2)
                            .arg(school.year));
            ++i;
        }
        // The form comes after the rows, so that it finds them when it loads. FormShow is called
        // directly and no window is opened, which is why the tests ask isVisibleTo and not
        // isVisible.
        form = std::make_unique<TFrmClasseBuilder>();
        form->Initialise(nullptr);
        form->FormShow();
        form->resize(862, 606);
    }
    // Runs after each test, including those that did not register the command. The windows go
    // first, while the database still exists, and the command is withdrawn last so that it does
    // not stay registered for the next test.
    ~ClasseBuilderFixture() override
    {
        form.reset();
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnConceptionClasse"));
    }

    // Chooses ZB and loads it again even when it is already chosen. A failed ASSERT here leaves
    // this helper only; the calling test goes on.
    void ChoisitZB()
    {
        const int index = form->cmbAnneeEtude->findText(QStringLiteral("ZB"));
        ASSERT_GE(index, 0);
        form->cmbAnneeEtude->setCurrentIndex(index);
        // Called directly because setCurrentIndex does nothing when the index is unchanged. The
        // loops rely on this reload to drop the ticks, the selection and the unsaved classes of
        // the case before.
        form->cmbAnneeEtudeClick();
    }

    // Each top-level node as "text", or "text: child, child" when it has
    // children; a statistics child as "text=count".
    static QStringList Arbre(const QTreeWidget *arbre)
    {
        QStringList lignes;
        for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *n = arbre->topLevelItem(i);
            QStringList enfants;
            // Two columns mark a statistics tree, whose second column is the count. A pupil with
            // no course is counted under an empty code, so that child reads "=2".
            for (int k = 0; k < n->childCount(); ++k)
                enfants << n->child(k)->text(0) + (arbre->columnCount() != 2 ? QString()
                                                                             : QLatin1Char('=') + n->child(k)->text(1));
            lignes << (enfants.isEmpty() ? n->text(0) : n->text(0) + QStringLiteral(": ") + enfants.join(QStringLiteral(", ")));
        }
        return lignes;
    }

    // Ticks the first leaf with this name and stops there. In the language sort a pupil may stand
    // under several groups, and the others are left as they were; nodes with children are passed
    // over so that a group is not taken for a pupil.
    static void Coche(QTreeWidget *arbre, const QString &nom)
    {
        for (QTreeWidgetItemIterator it(arbre); *it; ++it)
            if ((*it)->text(0) == nom && (*it)->childCount() == 0) {
                (*it)->setCheckState(0, Qt::Checked);
                return;
            }
        // Recorded without stopping the test, so a missing name shows up here and again in the
        // comparisons that follow.
        ADD_FAILURE() << "no node " << nom.toStdString();
    }

    static void Selectionne(QTreeWidget *arbre, const QString &nom)
    {
        for (int i = 0; i < arbre->topLevelItemCount(); ++i)
            if (arbre->topLevelItem(i)->text(0) == nom) {
                // The old selection is dropped first, so that the class wanted is the one
                // selected.
                arbre->clearSelection();
                arbre->topLevelItem(i)->setSelected(true);
                return;
            }
        ADD_FAILURE() << "no class " << nom.toStdString();
    }

    // Takes the position in kElevesBuilder, not an id. NULL and an empty letter both come back as
    // an empty string; a test that must tell them apart asks isNull on the value itself.
    QString Lettre(int index) const
    {
        return FirstValue(QStringLiteral("SELECT SOUS_CLASSE FROM ETUDES WHERE ETUDE_ID = %1").arg(900000 + index))
            .toString();
    }

    // The order of these members is the order of construction, and destruction runs backwards: the
    // two windows go before the school and the database they were loaded from.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    QList<int> ids;
    std::unique_ptr<TFrmClasseBuilder> form;
    std::unique_ptr<TFrmMain> main;
};

// The year statistics of the seven pupils, placed or not; "X" is no sex.
const QStringList kStatAnnee = {
    QStringLiteral("Eleves: Filles=3, Garçons=3, Total=6"),
    QStringLiteral("Grille: G1=4, G2=3"),
    QStringLiteral("Religion: =2, M=3, R=2"),
    QStringLiteral("Langue: LM 1 : N=6, LM 2 : A=4, LM 3 : E=1"),
};

// Roux is missing from the list of pupils because he has a letter, but he still counts in the year
// statistics.
TEST_F(ClasseBuilderFixture, ChoosingAStudyYear)
{
    // The classes stay hidden until a study year has been chosen.
    EXPECT_FALSE(form->pnlClasses->isVisibleTo(form.get()));
    ChoisitZB();
    EXPECT_TRUE(form->pnlClasses->isVisibleTo(form.get()));
    // Not placed (a lone blank included), by name, then sorted on the grid.
    EXPECT_EQ(Arbre(form->TreeListeEleve), (QStringList{Nom("Bernard"), Nom("Dubois"), Nom("Martin"), Nom("Adam"),
                                                        Nom("Leroy"), Nom("Petit")}));
    // Bernard comes first: by name among the G1 pupils Bernard, Dubois, Martin, ahead of the G2
    // pupils Adam, Leroy, Petit.
    const QTreeWidgetItem *premier = form->TreeListeEleve->topLevelItem(0);
    EXPECT_EQ(form->TreeListeEleve->currentItem(), premier);
    EXPECT_EQ((QStringList{premier->text(1), premier->text(2), premier->text(3), premier->text(4), premier->text(5),
                           premier->text(6), premier->text(7)}),
              (QStringList{"ZB", "G1", "F", "R", "N", "A", ""}));
    // The single class comes from Roux's letter. Adam's blank must not give rise to a class of its
    // own.
    EXPECT_EQ(Arbre(form->TreeClasse), QStringList{QStringLiteral("ZB B")});
    EXPECT_EQ(Arbre(form->TreeStatAnnee), kStatAnnee);
    // The first section opens by itself and the second stays closed.
    EXPECT_TRUE(form->TreeStatAnnee->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(form->TreeStatAnnee->topLevelItem(1)->isExpanded());
    EXPECT_TRUE(form->TreeStatAnnee->topLevelItem(0)->font(0).bold());
    EXPECT_EQ(form->lblStatut->text(), QString());
}

// Grids, sexes and courses are grouped by descending code, so G2 precedes G1 and the empty course
// comes last; inside a group the pupils keep the order of the plain list. By language a pupil
// stands once per language: the six pupils make 5 + 3 + 1 + 1 = 10 leaves. Leroy, who has none,
// gets one group under LM1, while Adam's missing second language makes no group.
TEST_F(ClasseBuilderFixture, Sorts)
{
    ChoisitZB();
    const struct
    {
        QAction *menu;
        QStringList arbre;
    } cas[] = {
        {form->mnuGrille,
         {"G2: " + Nom("Adam") + ", " + Nom("Leroy") + ", " + Nom("Petit"),
          "G1: " + Nom("Bernard") + ", " + Nom("Dubois") + ", " + Nom("Martin")}},
        {form->mnuReligion,
         {"R: " + Nom("Bernard") + ", " + Nom("Adam"), "M: " + Nom("Dubois") + ", " + Nom("Petit"),
          ": " + Nom("Martin") + ", " + Nom("Leroy")}},
        {form->mnuSexe,
         {"M: " + Nom("Adam") + ", " + Nom("Leroy") + ", " + Nom("Petit"),
          "F: " + Nom("Bernard") + ", " + Nom("Dubois") + ", " + Nom("Martin")}},
        {form->mnuLangue,
         {"LM1 : N: " + Nom("Bernard") + ", " + Nom("Dubois") + ", " + Nom("Martin") + ", " + Nom("Adam") + ", " +
              Nom("Petit"),
          "LM2 : A: " + Nom("Bernard") + ", " + Nom("Dubois") + ", " + Nom("Martin"), "LM3 : E: " + Nom("Dubois"),
          "LM1 : : " + Nom("Leroy")}},
        {form->mnuEleve,
         {Nom("Bernard"), Nom("Dubois"), Nom("Martin"), Nom("Adam"), Nom("Leroy"), Nom("Petit")}},
    };
    // The same form goes through all the sorts, so each case also checks that the groups of the
    // sort before are gone. The last one returns to the plain list.
    for (const auto &c : cas) {
        SCOPED_TRACE(c.menu->text().toStdString());
        c.menu->trigger();
        EXPECT_EQ(Arbre(form->TreeListeEleve), c.arbre);
        EXPECT_TRUE(c.menu->isChecked());
        // Counts the ticks over the whole menu: choosing one sort must untick the previous one.
        int coches = 0;
        for (QAction *a : form->mnuTri->actions())
            coches += a->isChecked() ? 1 : 0;
        EXPECT_EQ(coches, 1);
    }
    EXPECT_EQ(form->mnuTri->title(), QStringLiteral("Trier la liste par"));
}

// The first part checks the wording alone, with nothing for zero and a singular for one; the
// second checks how ticks in the tree reach the line.
TEST_F(ClasseBuilderFixture, StatusLine)
{
    const struct
    {
        int coches;
        QString texte;
    } cas[] = {{0, QString()}, {1, QStringLiteral("1 élève sélectionné")}, {2, QStringLiteral("2 élèves sélectionnés")},
               {26, QStringLiteral("26 élèves sélectionnés")}};
    for (const auto &c : cas)
        EXPECT_EQ(TFrmClasseBuilder::TexteStatut(c.coches), c.texte) << c.coches;

    // Ticked leaves only: a pupil ticked under two language groups counts twice.
    ChoisitZB();
    // This sort is needed for the double count: in the plain list Dubois stands once.
    form->mnuLangue->trigger();
    Coche(form->TreeListeEleve, Nom("Dubois"));
    EXPECT_EQ(form->lblStatut->text(), QStringLiteral("1 élève sélectionné"));
    // Ticking the group ticks its pupils Bernard, Dubois and Martin. With Dubois already ticked
    // under LM1 that makes 1 + 3 = 4, though three pupils are concerned.
    form->TreeListeEleve->topLevelItem(1)->setCheckState(0, Qt::Checked); // "LM2 : A", three pupils
    EXPECT_EQ(form->lblStatut->text(), QStringLiteral("4 élèves sélectionnés"));
}

TEST_F(ClasseBuilderFixture, ClassCreation)
{
    const struct
    {
        // The number is rounded up and capped at 26: 45 / 20 gives 3, 40 / 20 exactly 2, and 600 /
        // 20 would be 30 but yields 26. A maximum of 0 gives no class and no division by zero.
        int eleves, maximum, classes;
    } regle[] = {{45, 20, 3}, {40, 20, 2}, {600, 20, 26}, {7, 20, 1}, {7, 0, 0}};
    for (const auto &r : regle)
        EXPECT_EQ(TCompositionClasses::NombreClasses(r.eleves, r.maximum), r.classes) << r.eleves << "/" << r.maximum;

    const QString kRefus = QStringLiteral("Veuillez introduire une valeur numérique supérieure à 0");
    // Roux, though already placed, is counted among the pupils to divide: 7 / 3 rounds up to 3
    // classes, where the six others would need 2. Letters start at A, a class that exists is not
    // added twice, and new ones follow it, hence B, A, C.
    const struct
    {
        const char *nom;
        QStringList saisies; // a null text cancels
        int refus;
        QStringList classes;
    } cas[] = {
        {"one class for seven at most twenty", {"20"}, 0, {"ZB B", "ZB A"}},
        {"three classes, B kept", {"3"}, 0, {"ZB B", "ZB A", "ZB C"}},
        {"bad values asked again, then cancelled", {"abc", "0", "-2", QString()}, 3, {"ZB B"}},
        {"a bad value, then a good one", {"x", "4"}, 1, {"ZB B", "ZB A"}},
        {"cancelled", {QString()}, 0, {"ZB B"}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Reloading removes the classes made by the case before, which exist in memory alone; each
        // case thus starts from "ZB B".
        ChoisitZB();
        int question = 0;
        // Called once for each question. The default is expected to be "20" every time, so a
        // refused entry does not come back as the next proposal.
        ScopedModalHandler reponse([&](QDialog &d) {
            auto &q = static_cast<QInputDialog &>(d);
            EXPECT_EQ(q.windowTitle(), QStringLiteral("Création des classes"));
            EXPECT_EQ(q.labelText(), QStringLiteral("Veuillez entrer le nombre maximal d'élève par classe"));
            EXPECT_EQ(q.textValue(), QStringLiteral("20"));
            // Past the end of the list value() returns a null text, which cancels. One question
            // too many therefore ends the dialogue, and the count below reports it.
            const QString saisie = c.saisies.value(question++);
            if (saisie.isNull())
                return int(QDialog::Rejected);
            q.setTextValue(saisie);
            return int(QDialog::Accepted);
        });
        ScriptedMessageResponder boites;
        // One answer for each refusal: "abc", "0" and "-2" need three, and the fourth question is
        // cancelled without a box.
        for (int k = 0; k < c.refus; ++k)
            boites.Script(MessageAnswer::Ok);
        form->BitBtn1Click();
        EXPECT_EQ(question, c.saisies.size());
        EXPECT_EQ(boites.Shown().size(), c.refus);
        for (const MessageRequest &b : boites.Shown())
            EXPECT_EQ(b.text, kRefus);
        EXPECT_EQ(Arbre(form->TreeClasse), c.classes);
        // The tree and the composition behind it must hold the same classes in the same order.
        EXPECT_EQ(form->Composition()->Classes(), c.classes);
        // Nothing is written: a class exists once a pupil is in it.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE CLASSE_CODE = 'ZB' AND "
                                            "SOUS_CLASSE = 'A'"))
                      .toInt(),
                  0);
    }
}

// Follows one move each way and checks after each step the places that must agree: the study row,
// the two trees of pupils, the statistics of the class and those of the year.
TEST_F(ClasseBuilderFixture, MovesInAndOut)
{
    ChoisitZB();
    form->mnuLangue->trigger();
    Selectionne(form->TreeClasse, QStringLiteral("ZB B"));
    EXPECT_EQ(form->lblDetailClasse->text(), QStringLiteral("ZB B"));
    EXPECT_EQ(form->lblStatClasse->text(), QStringLiteral("ZB B"));
    EXPECT_EQ(Arbre(form->TreeDetailClasse), QStringList{Nom("Roux")});
    // Roux's sex is neither of the two counted, so the total is 0 while his grid, course and
    // languages are counted. Values found elsewhere in the year, such as G2, stay listed with 0.
    EXPECT_EQ(Arbre(form->TreeStatClasse), (QStringList{"Eleves: Filles=0, Garçons=0, Total=0",
                                                        "Grille: G1=1, G2=0", "Religion: =0, M=1, R=0",
                                                        "Langue: LM 1 : N=1, LM 2 : A=1, LM 3 : E=0"}));

    // Dubois stands under three language groups and leaves all three.
    Coche(form->TreeListeEleve, Nom("Dubois"));
    // Dubois has been ticked under one group only. Together with Adam that makes two pupils from
    // two grids, who go to the class selected above.
    Coche(form->TreeListeEleve, Nom("Adam"));
    ScriptedMessageResponder aucune;
    form->BitBtn3Click();
    EXPECT_TRUE(aucune.Shown().isEmpty());
    EXPECT_EQ(Lettre(0), QStringLiteral("B"));
    EXPECT_EQ(Lettre(1), QStringLiteral("B"));
    // Martin was not ticked and must stay without a letter.
    EXPECT_EQ(Lettre(2), QString());
    // The LM3 group disappears altogether, since Dubois was its one pupil.
    EXPECT_EQ(Arbre(form->TreeListeEleve),
              (QStringList{"LM1 : N: " + Nom("Bernard") + ", " + Nom("Martin") + ", " + Nom("Petit"),
                           "LM2 : A: " + Nom("Bernard") + ", " + Nom("Martin"), "LM1 : : " + Nom("Leroy")}));
    EXPECT_EQ(form->lblStatut->text(), QString());
    EXPECT_EQ(Arbre(form->TreeDetailClasse), (QStringList{Nom("Adam"), Nom("Dubois"), Nom("Roux")}));
    // Roux, Dubois and Adam: the sexes give 1 + 1 = 2 without Roux, while the grids give 2 + 1 and
    // the first language 3, with him.
    EXPECT_EQ(Arbre(form->TreeStatClasse), (QStringList{"Eleves: Filles=1, Garçons=1, Total=2",
                                                        "Grille: G1=2, G2=1", "Religion: =0, M=2, R=1",
                                                        "Langue: LM 1 : N=3, LM 2 : A=2, LM 3 : E=1"}));
    // The year counts pupils whether placed or not, so moves between list and class leave it as it
    // was.
    EXPECT_EQ(Arbre(form->TreeStatAnnee), kStatAnnee);
    // The loaded pupil follows.
    EXPECT_EQ(form->EcoleProchaine()->GetEleveById(ids[0])->SOUS_CLASSE, QStringLiteral("B"));

    // Adam goes back out: the list is rebuilt in the ticked sort.
    Coche(form->TreeDetailClasse, Nom("Adam"));
    form->BitBtn4Click();
    EXPECT_TRUE(aucune.Shown().isEmpty());
    // Adam began with a blank and ends with NULL: taking a pupil out does not restore the earlier
    // value. Lettre would hide the difference, so the value is asked directly.
    EXPECT_TRUE(FirstValue(QStringLiteral("SELECT SOUS_CLASSE FROM ETUDES WHERE ETUDE_ID = 900001")).isNull());
    // Adam returns between Martin and Petit, at his place by grid and name, and not at the end.
    EXPECT_EQ(Arbre(form->TreeListeEleve),
              (QStringList{"LM1 : N: " + Nom("Bernard") + ", " + Nom("Martin") + ", " + Nom("Adam") + ", " +
                               Nom("Petit"),
                           "LM2 : A: " + Nom("Bernard") + ", " + Nom("Martin"), "LM1 : : " + Nom("Leroy")}));
    EXPECT_EQ(Arbre(form->TreeDetailClasse), (QStringList{Nom("Dubois"), Nom("Roux")}));
    // Without Adam the G2, R and boys' counts fall to 0 but keep their lines.
    EXPECT_EQ(Arbre(form->TreeStatClasse), (QStringList{"Eleves: Filles=1, Garçons=0, Total=1",
                                                        "Grille: G1=2, G2=0", "Religion: =0, M=2, R=0",
                                                        "Langue: LM 1 : N=2, LM 2 : A=2, LM 3 : E=1"}));
    EXPECT_EQ(Arbre(form->TreeStatAnnee), kStatAnnee);
}

// Each case gets one message and must leave the trees, the row and the loaded pupil as they were.
TEST_F(ClasseBuilderFixture, RefusedMovesChangeNothing)
{
    const QString kCocher = QStringLiteral("Veuillez cocher un ou plusieurs élèves.");
    const struct
    {
        const char *nom;
        // In order: tick Martin in the list, select "ZB B", press the button that takes pupils out
        // and not the one that moves them in, change Martin's row from outside.
        bool cocheListe, choisitClasse, retire, autrePoste;
        QString message;
    } cas[] = {
        {"nothing ticked", false, true, false, false, kCocher},
        {"no class chosen", true, false, false, false,
         QStringLiteral("Veuillez sélectionner une classe de destination.")},
        {"nothing ticked in the class", false, true, true, false, kCocher},
        {"changed meanwhile elsewhere", true, true, false, true,
         Nom("Martin") + QStringLiteral(" : sa ligne d'études de l'année prochaine a été modifiée entre-temps")},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Also clears the selection left by the previous case, on which "no class chosen" depends.
        ChoisitZB();
        if (c.choisitClasse)
            Selectionne(form->TreeClasse, QStringLiteral("ZB B"));
        if (c.cocheListe)
            Coche(form->TreeListeEleve, Nom("Martin"));
        // Must come after the year has been loaded. The form then holds the date of 1 May while
        // the row carries 2 May, and the move is refused; done before the load, the change would
        // simply be read with the rest.
        if (c.autrePoste)
            ExecBuilder(QStringLiteral("UPDATE ETUDES SET CODE_RELIGION = 'R', DATE_MAJ = '%1-05-02 08:00:00' "
                                       "WHERE ETUDE_ID = 900002")
                            .arg(school.year));
        // Taken after the ticks and before the button, so that whatever differs later is due to
        // the refused move.
        const QStringList avant = Arbre(form->TreeListeEleve);
        const QStringList detail = Arbre(form->TreeDetailClasse);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        if (c.retire)
            form->BitBtn4Click();
        else
            form->BitBtn3Click();
        ASSERT_EQ(boites.Shown().size(), 1);
        // Compares the beginning only, so the message may go on after the expected text.
        EXPECT_TRUE(boites.Shown()[0].text.startsWith(c.message)) << boites.Shown()[0].text.toStdString();
        EXPECT_EQ(Arbre(form->TreeListeEleve), avant);
        EXPECT_EQ(Arbre(form->TreeDetailClasse), detail);
        EXPECT_EQ(Lettre(2), QString());
        EXPECT_EQ(form->Composition()->EleveParId(ids[2])->SousClasse, QString());
    }
}

// The printed data trees carry the classes' pupils and counts.
TEST_F(ClasseBuilderFixture, PrintedTrees)
{
    ChoisitZB();
    {
        // With no class: nothing to print.
        // Another workstation takes Roux out: the year is read again.
        ExecBuilder(QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = NULL, DATE_MAJ = '%1-05-02 08:00:00' "
                                   "WHERE ETUDE_ID = 900006")
                        .arg(school.year));
        // The loaded year still has Roux in B. Reading it again leaves no placed pupil and hence
        // no class, which is the state the next call needs.
        form->cmbAnneeEtudeClick();
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // No class means a null result and one information box, not an empty document.
        EXPECT_EQ(form->PrepareImpression(0), nullptr);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Il n'y a aucune information à imprimer !"));
        EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Information);
    }
    {
        ScriptedMessageResponder aucune;
        // Seven pupils at most four to a class round up to two classes.
        ScopedModalHandler reponse([](QDialog &d) {
            static_cast<QInputDialog &>(d).setTextValue(QStringLiteral("4"));
            return int(QDialog::Accepted);
        });
        form->BitBtn1Click(); // A and B
        Selectionne(form->TreeClasse, QStringLiteral("ZB B"));
        Coche(form->TreeListeEleve, Nom("Dubois"));
        Coche(form->TreeListeEleve, Nom("Adam"));
        form->BitBtn3Click();
    }
    const QString annee = form->EcoleProchaine()->GetLibelleAnneeScolaire();
    // Mode 0 prints the classes and mode 1 the study year. With no class left from before, A and B
    // are both new here and come in that order.
    std::unique_ptr<TImpressionClasseBuilder> composition = form->PrepareImpression(0);
    ASSERT_NE(composition, nullptr);
    ASSERT_EQ(composition->Rapports.size(), 4u); // list and statistics of A, then of B
    const struct
    {
        // Index of the class's list; its statistics are the next report. The lists are therefore
        // at 0 and 2, and the statistics at 1 and 3.
        int rapport;
        QString classe;
        QList<QStringList> eleves; // NomEleve, PrenomEleve, Sexe, Grille, Religion, LM1, LM2, LM3
        // A heading has an empty value and reads "Religion=", while the line "=0" is the count of
        // pupils without a course. Boys come before girls and languages before grids, unlike the
        // trees on the form.
        QStringList stat;          // DONNEE=VALEUR
    } cas[] = {
        {0, "ZB A", {}, {"Générales=", "Garçons=0", "Filles=0", "TOTAL=0", "Religion=", "=0", "M=0", "R=0",
                         "Langues=", "LM 1 : N=0", "LM 2 : A=0", "LM 3 : E=0", "Grilles=", "G1=0", "G2=0"}},
        {2,
         "ZB B",
         {{"ADAM", "Léa", "M", "G2", "R", "N", "", ""}, {"DUBOIS", "Léa", "F", "G1", "M", "N", "A", "E"}},
         {"Générales=", "Garçons=1", "Filles=1", "TOTAL=2", "Religion=", "=0", "M=1", "R=1", "Langues=",
          "LM 1 : N=2", "LM 2 : A=1", "LM 3 : E=1", "Grilles=", "G1=1", "G2=1"}},
    };
    // Must keep the order of the values in the cases above, since the rows are compared field by
    // field.
    const QStringList champsEleve = {"NomEleve", "PrenomEleve", "Sexe", "Grille", "Religion", "LM1", "LM2", "LM3"};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.classe.toStdString());
        TRapportListe &liste = *composition->Rapports[c.rapport];
        EXPECT_EQ(liste.Name(), QStringLiteral("Composition des classes"));
        EXPECT_EQ(ReportFieldValue(liste.Variables(), QStringLiteral("NomEcole")), GlobalParams.NOM_ECOLE);
        EXPECT_EQ(ReportFieldValue(liste.Variables(), QStringLiteral("AnneeScolaire")), annee);
        EXPECT_EQ(ReportFieldValue(liste.Variables(), QStringLiteral("NomRapportSSTitre")), c.classe);
        // The class is one master node with its pupils as children; class A, with no pupil, must
        // still have its node.
        ASSERT_EQ(liste.Tree()->topLevelItemCount(), 1);
        const QTreeWidgetItem *maitre = liste.Tree()->topLevelItem(0);
        EXPECT_EQ(ReportFieldValue(ReportItemFields(maitre), QStringLiteral("NomClasse")), c.classe);
        QList<QStringList> eleves;
        for (int k = 0; k < maitre->childCount(); ++k) {
            QStringList valeurs;
            for (const QString &champ : champsEleve)
                valeurs << ReportFieldValue(ReportItemFields(maitre->child(k)), champ);
            eleves << valeurs;
        }
        EXPECT_EQ(eleves, c.eleves);

        TRapportListe &stat = *composition->Rapports[c.rapport + 1];
        EXPECT_EQ(stat.Name(), QStringLiteral("Liste des classes"));
        QStringList lignes;
        for (int k = 0; k < stat.Tree()->topLevelItemCount(); ++k) {
            const QStringList f = ReportItemFields(stat.Tree()->topLevelItem(k));
            lignes << ReportFieldValue(f, QStringLiteral("DONNEE")) + QLatin1Char('=') +
                          ReportFieldValue(f, QStringLiteral("VALEUR"));
        }
        EXPECT_EQ(lignes, c.stat);
        // Checks that the layout can be built from these fields, beyond the fields being right.
        EXPECT_TRUE(stat.Report().Prepare()) << stat.Report().ErrorText().toStdString();
        EXPECT_TRUE(liste.Report().Prepare()) << liste.Report().ErrorText().toStdString();
    }

    // The year: the counts of every pupil, two values a line.
    std::unique_ptr<TImpressionClasseBuilder> annuel = form->PrepareImpression(1);
    ASSERT_NE(annuel, nullptr);
    ASSERT_EQ(annuel->Rapports.size(), 1u);
    TRapportListe &rapport = *annuel->Rapports[0];
    EXPECT_EQ(rapport.Name(), QStringLiteral("Statistiques générales de l'année d'étude"));
    EXPECT_EQ(ReportFieldValue(rapport.Variables(), QStringLiteral("NomEcole")), GlobalParams.NOM_ECOLE);
    EXPECT_EQ(ReportFieldValue(rapport.Variables(), QStringLiteral("AnneeScolaire")), annee);
    EXPECT_EQ(ReportFieldValue(rapport.Variables(), QStringLiteral("NomRapportSSTitre")), QStringLiteral("ZB"));
    QStringList sections;
    for (int s = 0; s < rapport.Tree()->topLevelItemCount(); ++s) {
        const QTreeWidgetItem *section = rapport.Tree()->topLevelItem(s);
        QStringList paires;
        for (int k = 0; k < section->childCount(); ++k) {
            const QStringList f = ReportItemFields(section->child(k));
            QString p = ReportFieldValue(f, QStringLiteral("DONNEE")) + QLatin1Char('=') +
                        ReportFieldValue(f, QStringLiteral("VALEUR"));
            // The second pair of a line is recognised by its value and not by its label, because a
            // label may be empty, as for pupils without a course. Three counts take two lines:
            // "=2|M=3", then "R=2" alone.
            if (!ReportFieldValue(f, QStringLiteral("VALEUR1")).isEmpty())
                p += QLatin1Char('|') + ReportFieldValue(f, QStringLiteral("DONNEE1")) + QLatin1Char('=') +
                     ReportFieldValue(f, QStringLiteral("VALEUR1"));
            paires << p;
        }
        sections << ReportFieldValue(ReportItemFields(section), QStringLiteral("NomSection")) + QStringLiteral(": ") +
                        paires.join(QStringLiteral(", "));
    }
    EXPECT_EQ(sections, (QStringList{"Général: Garçons=3|Filles=3, TOTAL=6", "Cours philosophiques: =2|M=3, R=2",
                                     "Cours de langues: LM 1 : N=6|LM 2 : A=4, LM 3 : E=1",
                                     "Grilles: G1=4|G2=3"}));
    EXPECT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
}

// The printed documents for the demo school: heading, columns and page
// numbers on every page, the pupils' values, all within the margins.
TEST_F(ClasseBuilderFixture, PrintedDocumentsAreLaidOut)
{
    ChoisitZB();
    {
        ScriptedMessageResponder aucune;
        ScopedModalHandler reponse([](QDialog &d) {
            static_cast<QInputDialog &>(d).setTextValue(QStringLiteral("4"));
            return int(QDialog::Accepted);
        });
        form->BitBtn1Click();
        Selectionne(form->TreeClasse, QStringLiteral("ZB B"));
        Coche(form->TreeListeEleve, Nom("Dubois"));
        Coche(form->TreeListeEleve, Nom("Adam"));
        form->BitBtn3Click();
    }
    const QString annee = QStringLiteral("Année scolaire ") + form->EcoleProchaine()->GetLibelleAnneeScolaire();
    std::unique_ptr<TImpressionClasseBuilder> composition = form->PrepareImpression(0);
    std::unique_ptr<TImpressionClasseBuilder> annuel = form->PrepareImpression(1);
    ASSERT_TRUE(composition && annuel);
    ASSERT_EQ(composition->Rapports.size(), 4u);
    // Roux stays in B, listed first; fifty more pupils run over two pages.
    QTreeWidgetItem *classeB = composition->Rapports[0]->Tree()->topLevelItem(0);
    // The next lines add children to this node, so the test stops if it is missing or belongs to
    // another class.
    ASSERT_NE(classeB, nullptr);
    ASSERT_EQ(ReportFieldValue(ReportItemFields(classeB), QStringLiteral("NomClasse")), QStringLiteral("ZB B"));
    // Added after the report's data was made and before Prepare lays it out. The list grows to 53
    // pupils while the statistics, a separate report, keep the counts of the real three.
    for (int i = 1; i <= 50; ++i)
        AddReportItem(composition->Rapports[0]->Tree(), classeB, QStringLiteral("Eleve%1").arg(i),
                      {QStringLiteral("NomEleve=ELEVE%1").arg(i), QStringLiteral("PrenomEleve=Prénom%1").arg(i),
                       QStringLiteral("Sexe=F"), QStringLiteral("Grille=G9"), QStringLiteral("Religion=M"),
                       QStringLiteral("LM1=N"), QStringLiteral("LM2=A"), QStringLiteral("LM3=E")});
    const struct
    {
        const char *nom;
        TRapportListe *rapport;
        // Headings, column titles, then pieces of text sought anywhere in the document. The
        // printed columns end with the grid, as "DUBOIS Léa F M N A E G1" shows; the text sought
        // for Adam stops at his last filled language.
        QStringList entete, colonnes, valeurs;
        size_t pages;
    } cas[] = {
        {"liste de la classe",
         composition->Rapports[0].get(),
         {"Composition des classes", GlobalParams.NOM_ECOLE, annee, "ZB B"},
         {"Nom", "Prénom", "Sexe", "R/M", "LM1", "LM2", "LM3", "Grille"},
         {"Classe : ZB B", "ADAM Léa M R N", "DUBOIS Léa F M N A E G1", "ROUX Léa", "ELEVE1 Prénom1",
          "ELEVE50 Prénom50"},
         2},
        {"statistiques de la classe",
         composition->Rapports[1].get(),
         {"Statistiques"},
         {},
         {"Générales", "Garçons", "Filles", "TOTAL", "Religion", "Langues", "LM 1 : N", "Grilles", "G1", "G2"},
         1},
        {"statistiques de l'année",
         annuel->Rapports[0].get(),
         {"Statistiques générales de l'année d'étude", GlobalParams.NOM_ECOLE, annee, "ZB"},
         {},
         {"Général", "Garçons", "Filles", "TOTAL", "Cours philosophiques", "Cours de langues", "LM 1 : N", "Grilles"},
         1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Must come first: the pages read below are the outcome of this call.
        ASSERT_TRUE(c.rapport->Report().Prepare()) << c.rapport->Report().ErrorText().toStdString();
        const auto &pages = c.rapport->Report().Pages();
        EXPECT_EQ(pages.size(), c.pages);
        pagesdocument::AttendListe(pages, c.entete, c.colonnes);
        // Joined over all pages, so ELEVE1 and ELEVE50 are found whichever page they fall on.
        const QString tout = pagesdocument::TexteDocument(pages);
        for (const QString &v : c.valeurs)
            EXPECT_TRUE(tout.contains(v)) << v.toStdString() << "\n" << tout.toStdString();
    }
}

// Docked by its command on the "Etablissement" tab; kept as a picture.
TEST_F(ClasseBuilderFixture, CommandAndScreenshot)
{
    // The fixture's own form is not the one tested here: the command makes another, docked in the
    // main window.
    form.reset();
    RegisterClasseBuilderCommand();
    // Kept in the fixture's member so that the destructor closes the window before it withdraws
    // the command.
    main = MainEtablissement();
    // The cast gives null if the command opened some other form, and the next line stops the test
    // there.
    auto *docked = qobject_cast<TFrmClasseBuilder *>(DeclencheCommande(
        *main, QStringLiteral("btnConceptionClasse"), QStringLiteral("Conception des classes")));
    ASSERT_NE(docked, nullptr);
    ASSERT_NE(docked->EcoleProchaine(), nullptr);
    // Nothing in this test calls Initialise, so the command itself must have loaded the coming
    // year.
    EXPECT_EQ(docked->EcoleProchaine()->AnneeScolaire, school.year + 1);
    docked->cmbAnneeEtude->setCurrentIndex(docked->cmbAnneeEtude->findText(QStringLiteral("ZB")));
    docked->cmbAnneeEtudeClick();
    docked->mnuGrille->trigger();
    Selectionne(docked->TreeClasse, QStringLiteral("ZB B"));
    Coche(docked->TreeListeEleve, Nom("Adam"));
    // Lets the pending layout and paint events run, so that the picture shows the selected class
    // and Adam's tick.
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // Also succeeds when the folder is already there, so the test can be run repeatedly.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/classe-builder.png");
    // The file format follows from the .png ending.
    ASSERT_TRUE(main->grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
}

} // namespace
