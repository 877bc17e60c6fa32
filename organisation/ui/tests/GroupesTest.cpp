// The course groups tab of the class management window, on the fixture
// school's 1G (sub-classes A and B on the secondary site, grid 1C), answered
// as a user would.

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/tests/year/TeachingRows.h"
#include "model/school/ui/Frm_NouveauGroupe.h"
#include "organisation/ui/Frm_CodeClasseGroupes.h"
#include "organisation/ui/tests/PagesDocument.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Flattens the boxes to their texts, in the order shown, so that a test can compare the whole
// sequence in one go. An empty list means that no box appeared.
QStringList BoxTexts(const ScriptedMessageResponder &boxes)
{
    QStringList texts;
    for (const MessageRequest &b : boxes.Shown())
        texts << b.text;
    return texts;
}

// Each test starts from a school loaded into the tab with the secondary site and year 1G already
// chosen. The tests then act through the tab's own click handlers, and read the result both in the
// two trees and in the GROUPE_CLASSES table.
class Groupes : public TeachingDb
{
protected:
    Groupes()
    {
        // Both class subjects are inserted before Load(), because the tab works on the school
        // object that Load() returns. The ids are kept to be compared later with MATIERECLASSE_ID.
        mathMc = AddClassSubject({SubjectId(Mathematique), 0, "1G", "1C"});
        frMc = AddClassSubject({SubjectId(Francais), 0, "1G", "1C"});
        ecole = Load();
        // The official label is the text of a course's top node, which is why Cours() can look a
        // course up by these two strings.
        math = ecole->GetMatieres()->FindById(SubjectId(Mathematique))->LIBELLE_OFFICIEL;
        fr = ecole->GetMatieres()->FindById(SubjectId(Francais))->LIBELLE_OFFICIEL;
        onglet.Initialise(ecole.get(), false);
        // Each item carries its site as a void pointer, so the cast must name the very type that
        // was stored. The site is found by its code, which leaves the test independent of the
        // order of the list.
        for (int i = 0; i < onglet.cmbImplantation->count(); ++i)
            if (static_cast<TImplantation *>(onglet.cmbImplantation->itemData(i).value<void *>())->CODE_IMPLANTATION ==
                school.secondarySite)
                onglet.cmbImplantation->setCurrentIndex(i);
        // findText() gives -1 when 1G is not in the list, which would leave the box without a
        // choice and the course tree without the pupils the tests expect.
        onglet.cmbAnneeEtude->setCurrentIndex(onglet.cmbAnneeEtude->findText(QStringLiteral("1G")));
    }

    QTreeWidgetItem *Cours(const QString &nom) const
    {
        for (int i = 0; i < onglet.treeCours->topLevelItemCount(); ++i)
            if (onglet.treeCours->topLevelItem(i)->text(0) == nom)
                return onglet.treeCours->topLevelItem(i);
        // Null when the course is not in the tree. Eleves() allows for it, the direct callers
        // count on finding the course.
        return nullptr;
    }
    // Pupil nodes under a course, in tree order.
    QList<QTreeWidgetItem *> Eleves(const QString &cours) const
    {
        QList<QTreeWidgetItem *> n;
        QTreeWidgetItem *racine = Cours(cours);
        // The test on racine comes first in the condition, so an unknown course gives an empty
        // list instead of a null access.
        for (int i = 0; racine && i < racine->childCount(); ++i)
            n << racine->child(i);
        return n;
    }
    // The pupil of a course-tree node, by its name.
    const TEleve *Pupil(const QTreeWidgetItem *n) const
    {
        // A node is matched to its pupil by displayed name within 1G, leaving out pupils flagged
        // FlgSortie. With two identical names the first id would win, so the fixture's names have
        // to differ.
        for (int id : AllOfClass(QStringLiteral("1G"))) {
            const TEleve *p = ecole->GetEleveById(id);
            if (p && !p->FlgSortie && p->GetNomPrenom() == n->text(0))
                return p;
        }
        return nullptr;
    }
    static int Coches(const QList<QTreeWidgetItem *> &noeuds)
    {
        // A node counts when fully checked. The course's own node is not in the list passed in, so
        // it never adds to the number.
        return int(std::count_if(noeuds.begin(), noeuds.end(),
                                 [](const QTreeWidgetItem *n) { return n->checkState(0) == Qt::Checked; }));
    }
    // The tab takes this flag away from a pupil who has joined a group, so the tests read it as
    // "still free in this course".
    static bool Cochable(const QTreeWidgetItem *n) { return n->flags().testFlag(Qt::ItemIsUserCheckable); }
    // One line per group in the form "name (count)|course|teacher". A group that has no pupil yet
    // shows neither count nor course: "Refus||".
    QStringList Racines() const
    {
        QStringList t;
        for (int i = 0; i < onglet.treeGroupe->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *r = onglet.treeGroupe->topLevelItem(i);
            t << r->text(0) + "|" + r->text(1) + "|" + r->text(2);
        }
        return t;
    }

    // "Créer un nouveau groupe", answered with a name and a teacher (0: none).
    void NouveauGroupe(const QString &nom, int profId)
    {
        // The handler must exist before Button4Click() opens the dialog, and it answers for as
        // long as it is in scope. The cast is unchecked and holds because the dialog opened here
        // is a TFrmNouveauGroupe.
        ScopedModalHandler reponse([&](QDialog &d) {
            auto &dialogue = static_cast<TFrmNouveauGroupe &>(d);
            dialogue.edNomGroupe->setText(nom);
            // With profId 0 the condition is false for every entry, so the box stays on the entry
            // the dialog opened with.
            for (int i = 0; i < dialogue.cmbProfs->count(); ++i)
                if (profId && static_cast<TProfesseur *>(dialogue.cmbProfs->itemData(i).value<void *>()) ==
                                  ecole->GetProfesseurs()->FindById(profId))
                    dialogue.cmbProfs->setCurrentIndex(i);
            // The click comes before result() is read, since it is the click that settles how the
            // dialog ends.
            dialogue.BitBtn1Click();
            return d.result();
        });
        onglet.Button4Click();
    }

    // Ticks every free pupil of a course and presses ">".
    void AjouteTous(const QString &cours)
    {
        // The course must be current before the ticking command, which works on the course of the
        // current node. The pupils then go to the group created just before, as no other group has
        // been selected since.
        onglet.treeCours->setCurrentItem(Cours(cours));
        onglet.Tousleslves1Click();
        onglet.Button1Click();
    }

    // The condition is pasted into the SQL as it stands, so callers put their own quotes around
    // texts. The default "1 = 1" counts the whole table, rows of other years included.
    static int Rows(const QString &condition = QStringLiteral("1 = 1"))
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM GROUPE_CLASSES WHERE ") + condition).toInt();
    }

    int mathMc = 0, frMc = 0;
    QString math, fr;
    // Declared before the tab so that it is destroyed after it: the tab was initialised with a
    // bare pointer to this school.
    std::unique_ptr<TEcole> ecole;
    TOngletGroupes onglet;
};

// Every pupil gets one group per course, with the group's teacher or none;
// a second group in the same course is refused and writes nothing; the
// groups come back in a new tab on a freshly loaded year.
TEST_F(Groupes, OneGroupPerPupilAndCourse)
{
    const int prof = SpecialistId(1);
    const QString nomProf = ecole->GetProfesseurs()->FindById(prof)->GetFullName();
    const int nbEleves = int(Eleves(math).size());
    ASSERT_GE(nbEleves, 6);
    // Both courses must hold the same number of pupils, because one nbEleves serves for both cases
    // and the total is later taken as twice that number.
    ASSERT_EQ(Eleves(fr).size(), nbEleves);

    const struct
    {
        const char *nom;
        int prof;
        QString *cours;
        int mc;
    } cases[] = {{"Forts", prof, &math, mathMc}, {"Sans prof", 0, &fr, frMc}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        // No answer is scripted because no box is expected. One that did appear would be listed in
        // the failure text.
        ScriptedMessageResponder boxes;
        NouveauGroupe(c.nom, c.prof);
        AjouteTous(*c.cours);
        EXPECT_TRUE(boxes.Shown().isEmpty()) << BoxTexts(boxes).join("; ").toStdString();
        // This prof hides the teacher id declared at the top of the test and holds an SQL
        // condition. A missing teacher needs IS NULL, since an equality never matches a null
        // column.
        const QString prof = c.prof ? QStringLiteral("PROFESSEUR_ID = %1").arg(c.prof)
                                    : QStringLiteral("PROFESSEUR_ID IS NULL");
        // All the columns are tested in a single condition, so the count reaches nbEleves only if
        // the rows have the right group, course, class, site, year and teacher together. The
        // successive arg() calls fill %1 to %5 in order.
        EXPECT_EQ(Rows(QStringLiteral("NOM_GROUPE = '%1' AND MATIERECLASSE_ID = %2 AND CODE_CLASSE = '1G' AND "
                                      "IMPLANTATION = '%3' AND ANNEE_SCOLAIRE = %4 AND %5")
                           .arg(c.nom)
                           .arg(c.mc)
                           .arg(school.secondarySite)
                           .arg(kYear)
                           .arg(prof)),
                  nbEleves);
        // Column 3 of a pupil's node shows the group joined in that course.
        for (const QTreeWidgetItem *n : Eleves(*c.cours)) {
            EXPECT_EQ(n->text(3), c.nom);
            EXPECT_FALSE(Cochable(n));
        }
        // Adding the pupils also clears their ticks, so the counter is back to its empty wording.
        EXPECT_EQ(onglet.edCompteur->text(), QStringLiteral("Aucun élève sélectionné"));
    }
    // With 20 pupils the first line would be "Forts (20)|", the Math label, "|" and the teacher's
    // name. The second ends in a bare "|" because the group has no teacher.
    const QStringList racines = {QStringLiteral("Forts (%1)|%2|%3").arg(nbEleves).arg(math, nomProf),
                                 QStringLiteral("Sans prof (%1)|%2|").arg(nbEleves).arg(fr)};
    EXPECT_EQ(Racines(), racines);

    // The selected pupil already has a Math group: refused, nothing written.
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        onglet.treeGroupe->setCurrentItem(onglet.treeGroupe->topLevelItem(0));
        // Nothing is ticked here, so ">" falls back on the current pupil.
        onglet.treeCours->setCurrentItem(Eleves(math).first());
        onglet.Button1Click();
        EXPECT_EQ(BoxTexts(boxes), QStringList{"Cet élève est déjà attribué à un groupe pour cette matière"});
        // One row per pupil in each of the two courses, 40 for 20 pupils: the refused request has
        // added none.
        EXPECT_EQ(Rows(), 2 * nbEleves);
        EXPECT_EQ(onglet.treeGroupe->topLevelItem(0)->childCount(), nbEleves);
    }

    // A second school is read from the database, so what the new tab shows can come only from the
    // stored rows and not from the first tab's memory. It is declared before the tab that points
    // to it, and so outlives it.
    std::unique_ptr<TEcole> relue = Load();
    TOngletGroupes autre;
    autre.Initialise(relue.get(), false);
    // The index is taken over from the first tab, which requires both tabs to list the sites in
    // the same order.
    autre.cmbImplantation->setCurrentIndex(onglet.cmbImplantation->currentIndex());
    autre.cmbAnneeEtude->setCurrentIndex(autre.cmbAnneeEtude->findText(QStringLiteral("1G")));
    QStringList relues;
    // Same layout as Racines(), which reads the fixture's own tab and cannot be used for this one.
    for (int i = 0; i < autre.treeGroupe->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *r = autre.treeGroupe->topLevelItem(i);
        relues << r->text(0) + "|" + r->text(1) + "|" + r->text(2);
    }
    EXPECT_EQ(relues, racines);
}

// The ticking commands and the counter; a grouped pupil is never ticked;
// the check counts the pupils left without a group.
TEST_F(Groupes, Counters)
{
    // These node pointers serve until the end of the test, so the tab has to update its nodes in
    // place. Rebuilding the course tree would leave them dangling.
    const QList<QTreeWidgetItem *> eleves = Eleves(math);
    int garcons = 0, filles = 0, sousClasseA = 0;
    for (const QTreeWidgetItem *n : eleves) {
        const TEleve *p = Pupil(n);
        ASSERT_TRUE(p);
        const QString sexe = p->GetInfo().SEXE_TYPE;
        // A boy may be recorded as M or G. The comparison adds 1 or 0 to the total.
        garcons += sexe == QLatin1String("M") || sexe == QLatin1String("G");
        filles += sexe == QLatin1String("F");
        sousClasseA += p->SOUS_CLASSE == QLatin1String("A");
    }
    const int n = int(eleves.size());
    // More than one pupil on each side calls for the plural wording, and ensures that neither boys
    // nor girls make up the whole class. Likewise sub-class A must be smaller than the class, or
    // ticking everyone would pass for ticking A.
    ASSERT_GT(garcons, 1);
    ASSERT_GT(filles, 1);
    ASSERT_GT(sousClasseA, 1);
    ASSERT_LT(sousClasseA, n);

    // The expected wording has three forms: none, one in the singular, and a number from 2
    // upwards.
    auto compteur = [](int k) {
        return k == 0   ? QStringLiteral("Aucun élève sélectionné")
               : k == 1 ? QStringLiteral("1 élève sélectionné")
                        : QStringLiteral("%1 élèves sélectionnés").arg(k);
    };
    // Dereferenced without comparing to end(), which relies on the assertion above that sub-class
    // A has pupils. This node then supplies the sub-class and grid for the menu commands.
    QTreeWidgetItem *eleveA = *std::find_if(eleves.begin(), eleves.end(),
                                            [](const QTreeWidgetItem *e) { return e->text(2) == "A"; });
    const struct
    {
        const char *quoi;
        std::function<void()> action;
        // The grid command expects all n pupils, as this class is wholly on grid 1C. The tick set
        // by hand must reach the counter as well, without going through a command.
        int coches;
    } cases[] = {
        {"tous", [&] { onglet.Tousleslves1Click(); }, n},
        {"sous classe A", [&] { onglet.mnuSousClasseClick(); }, sousClasseA},
        {"grille", [&] { onglet.mnuGrilleClick(); }, n},
        {"garçons", [&] { onglet.Garon1Click(); }, garcons},
        {"filles", [&] { onglet.Fille1Click(); }, filles},
        {"un élève à la main", [&] { eleves.last()->setCheckState(0, Qt::Checked); }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quoi);
        // Ticks are cleared before each case, otherwise those of the previous command would add to
        // the count.
        onglet.Nerienslectionner1Click();
        EXPECT_EQ(onglet.edCompteur->text(), compteur(0));
        // The sub-class and grid commands take their criterion from the current node, so it is set
        // again before each action.
        onglet.treeCours->setCurrentItem(eleveA);
        c.action();
        EXPECT_EQ(Coches(eleves), c.coches);
        // The commands stay within the current course: the same pupils under French remain
        // unticked.
        EXPECT_EQ(Coches(Eleves(fr)), 0);
        EXPECT_EQ(onglet.edCompteur->text(), compteur(c.coches));
    }
    // Opening the menu writes the current pupil's sub-class and grid into the captions. The
    // actions are looked up by object name, so renaming them would make findChild() return null
    // here.
    onglet.PopupMenu1Popup();
    EXPECT_EQ(onglet.PopupMenu1->findChild<QAction *>("mnuSousClasse")->text(), "Sous classe A");
    EXPECT_EQ(onglet.PopupMenu1->findChild<QAction *>("mnuGrille")->text(), "Grille 1C");

    // One Math pupil grouped: "Tous les élèves" leaves him out.
    onglet.Nerienslectionner1Click();
    NouveauGroupe("G1", 0);
    onglet.treeCours->setCurrentItem(eleveA);
    // With no tick left, ">" adds the current pupil alone to the new group.
    onglet.Button1Click();
    ASSERT_EQ(eleveA->text(3), "G1");
    onglet.Tousleslves1Click();
    // The ticks on the other n - 1 pupils are left in place on purpose: the "Math complete" step
    // below presses ">" and relies on them.
    EXPECT_EQ(Coches(eleves), n - 1);
    EXPECT_EQ(eleveA->checkState(0), Qt::Unchecked);

    // The check, course by course.
    const struct
    {
        const char *quoi;
        // The steps build on one another and cannot be reordered. For n = 10 the 20 places to fill
        // leave 19 pupils without a group, then 10 once Math is complete, then 1, then none.
        std::function<void()> avant;
        QString texte;
        bool mathRouge, frRouge;
    } verifs[] = {
        {"one grouped", [] {}, QStringLiteral("%1 élèves sans groupe").arg(2 * n - 1), true, true},
        {"Math complete", [&] { onglet.Button1Click(); }, QStringLiteral("%1 élèves sans groupe").arg(n), false,
         true},
        {"all but one", [&] {
             // A new group is needed because G1 already has Math as its course. G2 has none yet
             // and takes French from the first pupils it receives.
             NouveauGroupe("G2", 0);
             onglet.treeCours->setCurrentItem(Cours(fr));
             onglet.Tousleslves1Click();
             // Unticking the last pupil leaves him out, so that the message is met in its singular
             // form.
             Eleves(fr).last()->setCheckState(0, Qt::Unchecked);
             onglet.Button1Click();
         },
         QStringLiteral("1 élève sans groupe"), false, true},
        {"complete", [&] {
             // He is made current without being ticked, and joins G2, still the receiving group.
             onglet.treeCours->setCurrentItem(Eleves(fr).last());
             onglet.Button1Click();
         },
         QStringLiteral("Groupement complet"), false, false},
    };
    for (const auto &v : verifs) {
        SCOPED_TRACE(v.quoi);
        ScriptedMessageResponder boxes;
        v.avant();
        onglet.Button5Click();
        // The check answers in the counter field and in the colour of the course nodes, never by a
        // box. A course stays red as long as one of its pupils has no group.
        EXPECT_TRUE(boxes.Shown().isEmpty()) << BoxTexts(boxes).join("; ").toStdString();
        EXPECT_EQ(onglet.edCompteur->text(), v.texte);
        EXPECT_EQ(Cours(math)->foreground(0).color(), v.mathRouge ? QColor(Qt::red) : QColor(Qt::black));
        EXPECT_EQ(Cours(fr)->foreground(0).color(), v.frRouge ? QColor(Qt::red) : QColor(Qt::black));
    }
    EXPECT_EQ(Rows(), 2 * n);
}

// ">" with pupils of two courses ticked: only those of the receiving group's
// course (the first course added when it has none yet) join it.
TEST_F(Groupes, AddingWithMixedCourses)
{
    const int n = int(Eleves(math).size());
    // The flag has to be tested by hand: setCheckState() would also tick a node that the user can
    // no longer tick.
    auto cocheTout = [&] {
        for (const QString &c : {math, fr})
            for (QTreeWidgetItem *e : Eleves(c))
                if (Cochable(e))
                    e->setCheckState(0, Qt::Checked);
    };
    // The order of the two courses in the tree is read rather than assumed, since the expected
    // result depends on which comes first.
    const bool mathDabord = Cours(math) == onglet.treeCours->topLevelItem(0);
    const QString premier = mathDabord ? math : fr;
    const QString second = mathDabord ? fr : math;

    // A new group without course: the first course met in the tree.
    NouveauGroupe("Mixte", 0);
    cocheTout();
    // The second course is made current on purpose. The group still takes the first, which shows
    // that tree order decides and not the selection.
    onglet.treeCours->setCurrentItem(Cours(second));
    onglet.Button1Click();
    EXPECT_EQ(Racines(), QStringList{QStringLiteral("Mixte (%1)|%2|").arg(n).arg(premier)});
    // Of the 2n ticked nodes, n are written.
    EXPECT_EQ(Rows(), n);
    EXPECT_EQ(Rows(QStringLiteral("MATIERECLASSE_ID = %1").arg(premier == math ? mathMc : frMc)), n);
    // The pupils of the other course are left free, with no group shown beside their name.
    for (QTreeWidgetItem *e : Eleves(second))
        EXPECT_TRUE(Cochable(e) && e->text(3).isEmpty());

    const struct
    {
        const char *quoi;
        QString coursChoisi;
        QStringList boites;
        int lignes;
    } cases[] = {
        {"chosen course differs from the group's", second,
         {"Vous ne pouvez attribuer des élèves que dans des groupes ayant une matière identique."}, n},
        {"group of the same course: the other course's pupils are skipped", premier, {}, n},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quoi);
        ScriptedMessageResponder boxes;
        // One OK per expected box; the case without a box gets no answer at all.
        for (qsizetype i = 0; i < c.boites.size(); ++i)
            boxes.Script(MessageAnswer::Ok);
        // All the pupils of the first course are grouped by now, so this ticks those of the second
        // course alone. In both cases nobody can join, and the row count stays at n.
        cocheTout();
        // Selecting a pupil is enough to designate the group he belongs to.
        onglet.treeGroupe->setCurrentItem(onglet.treeGroupe->topLevelItem(0)->child(0));
        onglet.treeCours->setCurrentItem(Cours(c.coursChoisi));
        onglet.Button1Click();
        EXPECT_EQ(BoxTexts(boxes), c.boites);
        EXPECT_EQ(Rows(), c.lignes);
        EXPECT_EQ(onglet.treeGroupe->topLevelItem(0)->childCount(), n);
        // Ticks left over would carry into the next case.
        onglet.Nerienslectionner1Click();
    }
}

// "<" removes the row and frees the pupil in the course tree; the last
// pupil's removal removes the group.
TEST_F(Groupes, LastPupilRemoved)
{
    {
        ScriptedMessageResponder boxes;
        onglet.Button3Click(); // no group at all: nothing to say
        EXPECT_TRUE(boxes.Shown().isEmpty());
    }
    NouveauGroupe("Duo", SpecialistId(2));
    const QList<QTreeWidgetItem *> eleves = Eleves(math);
    eleves[0]->setCheckState(0, Qt::Checked);
    eleves[1]->setCheckState(0, Qt::Checked);
    onglet.Button1Click();
    ASSERT_EQ(Rows(), 2);
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        // A group now exists but nothing is selected, which is the situation that calls for the
        // message, unlike the empty tree above.
        onglet.treeGroupe->setCurrentItem(nullptr);
        onglet.Button3Click();
        EXPECT_EQ(BoxTexts(boxes), QStringList{"Veuillez sélectionner un élève dans l'arborescence de droite."});
    }
    const struct
    {
        // Index into eleves of the pupil expected to be freed. The group lists its pupils in the
        // same order, so after the first removal the second pupil becomes child 0 in his turn.
        int eleve;
        QStringList racines;
        int lignes;
    } cases[] = {
        {0, {QStringLiteral("Duo (1)|%1|%2").arg(math, ecole->GetProfesseurs()->FindById(SpecialistId(2))->GetFullName())}, 1},
        {1, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.eleve);
        ScriptedMessageResponder boxes;
        // Selected anew each time, because the previous removal deleted the node that was current.
        onglet.treeGroupe->setCurrentItem(onglet.treeGroupe->topLevelItem(0)->child(0));
        onglet.Button3Click();
        EXPECT_TRUE(boxes.Shown().isEmpty());
        EXPECT_EQ(Racines(), c.racines);
        EXPECT_EQ(Rows(), c.lignes);
        EXPECT_TRUE(Cochable(eleves[c.eleve]));
        EXPECT_EQ(eleves[c.eleve]->text(3), QString());
        EXPECT_EQ(eleves[c.eleve]->foreground(0).color(), QColor(Qt::black));
    }
}

// "Modifier le professeur" gives every row of the group the new teacher, or
// none, and the pupils added next get it too.
TEST_F(Groupes, ChangingTheTeacher)
{
    NouveauGroupe("T", SpecialistId(1));
    const QList<QTreeWidgetItem *> eleves = Eleves(math);
    eleves[0]->setCheckState(0, Qt::Checked);
    eleves[1]->setCheckState(0, Qt::Checked);
    onglet.Button1Click();
    // Starts from the first specialist, goes to the second, then to none (0). The last round
    // leaves the group without a teacher for the addition that follows.
    for (int prof : {SpecialistId(2), 0}) {
        SCOPED_TRACE(prof);
        // A single pupil is selected, yet both rows must change: the command applies to his whole
        // group.
        onglet.treeGroupe->setCurrentItem(onglet.treeGroupe->topLevelItem(0)->child(1));
        QString titre;
        ScopedModalHandler reponse([&](QDialog &d) {
            auto &dialogue = static_cast<TFrmNouveauGroupe &>(d);
            // The title is copied while the dialog is open and compared after it has closed.
            titre = d.windowTitle();
            // Unlike in NouveauGroupe(), "no teacher" is chosen explicitly here, by looking for
            // the entry whose pointer is null.
            for (int i = 0; i < dialogue.cmbProfs->count(); ++i)
                if (static_cast<TProfesseur *>(dialogue.cmbProfs->itemData(i).value<void *>()) ==
                    (prof ? ecole->GetProfesseurs()->FindById(prof) : nullptr))
                    dialogue.cmbProfs->setCurrentIndex(i);
            dialogue.BitBtn1Click();
            return d.result();
        });
        onglet.Modifierleprofesseur1Click();
        EXPECT_EQ(titre, "Modification du professeur");
        const QString condition =
            prof ? QStringLiteral("PROFESSEUR_ID = %1").arg(prof) : QStringLiteral("PROFESSEUR_ID IS NULL");
        EXPECT_EQ(Rows(condition), 2);
        EXPECT_EQ(onglet.treeGroupe->topLevelItem(0)->text(2),
                  prof ? ecole->GetProfesseurs()->FindById(prof)->GetFullName() : QString());
    }
    eleves[2]->setCheckState(0, Qt::Checked);
    onglet.Button1Click();
    // Three rows: the two changed ones and the new pupil's, who took over the group's missing
    // teacher.
    EXPECT_EQ(Rows(QStringLiteral("PROFESSEUR_ID IS NULL AND NOM_GROUPE = 'T'")), 3);
}

// A write the database refuses is told and leaves the view as it was.
TEST_F(Groupes, RefusedWriteLeavesTheView)
{
    const QList<QTreeWidgetItem *> eleves = Eleves(math);
    const int refuse = Pupil(eleves[0])->ELEVE_ID;
    // Another year's row of that pupil and a rule of one row per pupil.
    AddGroupRow(refuse, mathMc, QStringLiteral("Ancien"), 0, QStringLiteral("1G"), school.secondarySite, kYear - 1);
    // The index can be created because the table holds a single row. From then on a second row for
    // that pupil is refused by the database, although the tab sees no obstacle: the existing row
    // belongs to another year.
    Exec(QStringLiteral("CREATE UNIQUE INDEX GROUPE_CLASSES_UN_ELEVE ON GROUPE_CLASSES (ELEVE_ID)"));

    // Creating a group writes no row, so it succeeds. The refusal comes with the first pupil.
    NouveauGroupe("Refus", 0);
    eleves[0]->setCheckState(0, Qt::Checked);
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    onglet.Button1Click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    // Only the start is compared, as the text after the colon is not settled by this test.
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith("Les groupes n'ont pas été enregistrés : "))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_EQ(Racines(), QStringList{"Refus||"});
    EXPECT_EQ(onglet.treeGroupe->topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(Cochable(eleves[0]));
    // The tick survives the refusal, so the user's choice is not lost.
    EXPECT_EQ(eleves[0]->checkState(0), Qt::Checked);
    EXPECT_EQ(eleves[0]->text(3), QString());
    // The groups held in memory must be empty too, not just the tree.
    EXPECT_EQ(onglet.Groupes()->Count(), 0);
    // The one row is last year's.
    EXPECT_EQ(Rows(), 1);

    // Another pupil still goes in.
    onglet.Nerienslectionner1Click();
    // This pupil has no earlier row, so the index lets him in. The refused pupil had to be
    // unticked first, or he would be sent again with him.
    eleves[1]->setCheckState(0, Qt::Checked);
    onglet.Button1Click();
    EXPECT_EQ(Rows(QStringLiteral("NOM_GROUPE = 'Refus'")), 1);
    EXPECT_EQ(Racines(), QStringList{"Refus (1)|" + math + "|"});
}

// The printed list: one record per pupil of the class code and site, ordered
// by grid and name, the courses' cells and the report's variables.
TEST_F(Groupes, PrintedList)
{
    NouveauGroupe("M1", 0);
    const QList<QTreeWidgetItem *> eleves = Eleves(math);
    eleves[1]->setCheckState(0, Qt::Checked);
    onglet.Button1Click();
    const QString groupe = eleves[1]->text(0);

    std::unique_ptr<TRapportListe> rapport = onglet.CreeRapport();
    ASSERT_TRUE(rapport);
    EXPECT_EQ(rapport->Name(), "Liste des groupes");
    const TImplantation *site = ecole->Implantations->FindByCode(school.secondarySite);
    for (const QString &v : QStringList{"NomEcole=" + GlobalParams.NOM_ECOLE, "AnneeScolaire=" + ecole->GetLibelleAnneeScolaire(),
                             QStringLiteral("Classe=1G"), "Implantation=Implantation : " + site->LIBELLE_COURT})
        EXPECT_TRUE(rapport->Variables().contains(v)) << v.toStdString();
    QStringList titres;
    for (int i = 0; i < rapport->ColumnCount(); ++i)
        titres << rapport->ColumnTitle(i) + "/" + QString::number(rapport->ColumnWidth(i));
    // Title and width of each column: five fixed ones, then one of width 25 per course, Math
    // before French.
    EXPECT_EQ(titres, (QStringList{"N°/25", "Classe/40", "Sous Classe/25", "Nom de l'élève/160", "Grille/40",
                                   math + "/25", fr + "/25"}))
        << titres.join(",").toStdString();

    QStringList noms;
    for (const QTreeWidgetItem *e : eleves)
        noms << e->text(0);
    QTreeWidget *arbre = rapport->Tree();
    ASSERT_EQ(arbre->topLevelItemCount(), noms.size());
    QStringList ordre;
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
        const QStringList champs = ReportItemFields(arbre->topLevelItem(i));
        EXPECT_TRUE(champs.contains(QStringLiteral("COL0=%1").arg(i + 1)));
        EXPECT_TRUE(champs.contains("COL1=1G"));
        EXPECT_TRUE(champs.contains("COL4=1C"));
        QString nom;
        // mid(5) drops the five characters of "COL3=" and keeps the name.
        for (const QString &c : champs)
            if (c.startsWith("COL3="))
                nom = c.mid(5);
        ordre << nom;
        SCOPED_TRACE(nom.toStdString());
        // COL5 is Math and COL6 French. A pupil without a group in the course is printed as a dot,
        // so M1 must appear on one row alone.
        EXPECT_TRUE(champs.contains(nom == groupe ? "COL5=M1" : "COL5=.")) << champs.join(",").toStdString();
        EXPECT_TRUE(champs.contains("COL6=."));
    }
    // All the rows have grid 1C, so the name alone decides the order. The comparison follows the
    // locale, which places accented letters where a reader expects them.
    QStringList triés = ordre;
    std::sort(triés.begin(), triés.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    EXPECT_EQ(ordre, triés);
    EXPECT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
}

// The list for the demo school over two pages: its heading, the columns
// and the page number on each, the pupils' values, all within the margins.
TEST_F(Groupes, PrintedListIsLaidOut)
{
    NouveauGroupe("M1", 0);
    const QList<QTreeWidgetItem *> eleves = Eleves(math);
    ASSERT_GE(eleves.size(), 2);
    eleves[1]->setCheckState(0, Qt::Checked);
    onglet.Button1Click();
    std::unique_ptr<TRapportListe> rapport = onglet.CreeRapport();
    ASSERT_TRUE(rapport);
    QTreeWidget *arbre = rapport->Tree();
    const int reels = arbre->topLevelItemCount();
    // The real rows are topped up to 70 and the numbering continues: with 20 pupils, rows 21 to 70
    // are added. That is what pushes the list onto a second page.
    for (int i = reels + 1; i <= 70; ++i)
        AddReportItem(arbre, nullptr, QString::number(i),
                      {QStringLiteral("COL0=%1").arg(i), QStringLiteral("COL1=1G"), QStringLiteral("COL2=A"),
                       QStringLiteral("COL3=ÉLÈVE%1 Test").arg(i), QStringLiteral("COL4=1C"),
                       QStringLiteral("COL5=M2"), QStringLiteral("COL6=.")});
    // Prepare() comes after the rows are added, since the pages checked below are laid out from
    // the tree as it stands then.
    ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
    const auto &pages = rapport->Report().Pages();
    EXPECT_GE(pages.size(), 2u);
    const TImplantation *site = ecole->Implantations->FindByCode(school.secondarySite);
    pagesdocument::AttendListe(pages,
                               {QStringLiteral("Liste des groupes : 1G"), GlobalParams.NOM_ECOLE,
                                ecole->GetLibelleAnneeScolaire()},
                               {QStringLiteral("N°"), QStringLiteral("Classe"), QStringLiteral("Sous Classe"),
                                QStringLiteral("Nom de l'élève"), QStringLiteral("Grille"), math, fr});
    const QString tout = pagesdocument::TexteDocument(pages);
    // Row 70 is the last one, so finding it shows that the list was printed to its end. M1 comes
    // from the real group, M2 from the added rows.
    QStringList valeurs{QStringLiteral("Implantation : ") + site->LIBELLE_COURT, eleves[0]->text(0),
                        eleves[1]->text(0), QStringLiteral("M1"), QStringLiteral("ÉLÈVE70 Test"),
                        QStringLiteral("M2")};
    for (const QString &v : valeurs)
        EXPECT_TRUE(tout.contains(v)) << v.toStdString() << "\n" << tout.toStdString();
}

} // namespace
