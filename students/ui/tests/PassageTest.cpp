// The class passage and year closing pages of the enrolment wizard on the
// small demo school of 2024.

#include "students/ui/Wiz_InscriptionPassage.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <memory>
#include <optional>

namespace passagetest {

// The window messages a test hears.
class Ecouteur : public QObject
{
public:
    // Registered from the constructor, and a member of the fixture, so it is already listening
    // before the fixture's constructor body builds the page.
    Ecouteur() { RegisterMessageReceiver(this); }
    // Message number and WParam, in order of arrival. A test comparing the whole list therefore
    // also proves that no second message was sent.
    QList<std::pair<int, qintptr>> recus;

protected:
    // Qt hands events numbered from QEvent::User upward to customEvent. The type decides what is
    // kept: the two year messages are recorded, other window messages are dropped.
    void customEvent(QEvent *event) override
    {
        auto *m = static_cast<TWindowMessage *>(event);
        if (int(m->type()) == MSG_RECHARGER_ANNEE || int(m->type()) == MSG_ANNEE_CHANGEE)
            recus.append({m->type(), m->WParam});
    }
};

// The texts of the boxes shown so far, in order. Comparing the whole list checks the wording and
// also that no extra box appeared.
QStringList Textes(const ScriptedMessageResponder &boites)
{
    QStringList t;
    for (const MessageRequest &b : boites.Shown())
        t << b.text;
    return t;
}

// Walks the tree depth first, a parent before its children, and returns the first node accepted by
// the test. Null means no such node, which the tests use to prove that a pupil or a class is
// absent.
QTreeWidgetItem *Noeud(QTreeWidget *arbre, const std::function<bool(QTreeWidgetItem *)> &test)
{
    for (QTreeWidgetItemIterator it(arbre); *it; ++it)
        if (test(*it))
            return *it;
    return nullptr;
}

QTreeWidgetItem *NoeudEleve(QTreeWidget *arbre, int eleveId)
{
    // NodeEleve is tested before it is read because the walk also passes over site and class
    // nodes, which carry no pupil.
    return Noeud(arbre,
                 [eleveId](QTreeWidgetItem *n) { return NodeEleve(n) && NodeEleve(n)->ELEVE_ID == eleveId; });
}

// Counts the nodes of all levels: sites, classes and pupils. A class created without pupils adds
// exactly 1, and a refused move leaves the count of both trees unchanged.
int NbNoeuds(QTreeWidget *arbre)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(arbre); *it; ++it)
        ++n;
    return n;
}

// For statements returning a single number, such as SELECT COUNT(*); just the first value of the
// result is read.
int Compte(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// Study rows of the pupil in that year: "CLASSE_CODE|SOUS_CLASSE|GRILLE_CODE|CODE_IMPLANTATION|closed".
QStringList Lignes(int eleveId, int annee)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    // Ordered by ETUDE_ID so that the list has a fixed order when a pupil has several rows in the
    // year. The year is the one in which the school year starts: 2024 stands for 2024-2025.
    q.SQL().Add(QStringLiteral("SELECT CLASSE_CODE, SOUS_CLASSE, GRILLE_CODE, CODE_IMPLANTATION, DATE_SORTIE "
                               "FROM ETUDES WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee "
                               "ORDER BY ETUDE_ID"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    QStringList l;
    // DATE_SORTIE decides the last part: null gives "open", any date gives "closed". An empty
    // sub-class leaves two bars side by side, so the five positions stay the same and callers can
    // filter on "|open".
    for (; !q.Eof(); q.Next())
        l << QStringList{q.Fields(0).AsString().trimmed(), q.Fields(1).AsString().trimmed(),
                         q.Fields(2).AsString().trimmed(), q.Fields(3).AsString().trimmed(),
                         q.Fields(4).IsNull() ? QStringLiteral("open") : QStringLiteral("closed")}
                 .join(QLatin1Char('|'));
    return l;
}

// A database trigger refusing any new study row of the pupil.
void RefuseNouvellesEtudes(int eleveId)
{
    // PostgreSQL needs a trigger function holding the test on the pupil, then a trigger calling
    // it; SQLite takes the condition and the refusal in the trigger itself. Both raise an error
    // before the insert, and for this pupil alone, so rows of other pupils still go through.
    if (TestDatabase::UsesPostgres()) {
        DataModule1->DBItm->Execute(
            QStringLiteral(
                "CREATE FUNCTION refus_passage_ui() RETURNS trigger AS $$ BEGIN IF NEW.ELEVE_ID = %1 "
                "THEN RAISE EXCEPTION 'refus'; END IF; RETURN NEW; END; $$ LANGUAGE plpgsql")
                .arg(eleveId));
        DataModule1->DBItm->Execute(
            QStringLiteral("CREATE TRIGGER trg_refus_passage_ui BEFORE INSERT ON ETUDES "
                           "FOR EACH ROW EXECUTE FUNCTION refus_passage_ui()"));
    } else {
        DataModule1->DBItm->Execute(
            QStringLiteral("CREATE TRIGGER trg_refus_passage_ui BEFORE INSERT ON ETUDES "
                           "WHEN NEW.ELEVE_ID = %1 BEGIN SELECT RAISE(ABORT, 'refus'); "
                           "END")
                .arg(eleveId));
    }
}

void AccepteNouvellesEtudes()
{
    // PostgreSQL requires the table name when dropping a trigger, while SQLite's syntax has no ON
    // clause.
    DataModule1->DBItm->Execute(TestDatabase::UsesPostgres()
                                    ? QStringLiteral("DROP TRIGGER trg_refus_passage_ui ON ETUDES")
                                    : QStringLiteral("DROP TRIGGER trg_refus_passage_ui"));
}

// The small school of 2024, its pupil `dejaInscrit` already enrolled in 2025
// in his class, and the passage page.
class Passage : public ::testing::Test
{
protected:
    // The order matters: the schema is registered before the data module is created, the school is
    // built in that database, and the current year and the modification right are set before the
    // page exists.
    Passage()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, 2024});
        GlobalParams.ANNEE = 2024;
        GlobalParams.NOM_ECOLE = QStringLiteral("Institut des Deux Rives");
        CurrentUser.DroitModification = true;
        // Two classes of 2024 with at least three pupils still there.
        TEcole annee(QStringLiteral("0"), 2024, QString(), false, TDateTime(), std::nullopt, false);
        // The first class with enough pupils gives the three pupils and the A values; the next one
        // with a different class code gives the Autre values. The codes must differ, because
        // ClasseNouvelle looks a class up by its code alone.
        for (int i = 0; i < annee.NbClasses(); ++i) {
            TClasse *c = annee.GetClasse(i);
            if (c->NbElevesPresents < 3)
                continue;
            // Pupils who have left are passed over, since the tests need pupils who can still be
            // moved. The check on three present pupils comes first because indexes 0 to 2 are read
            // below.
            QList<int> presents;
            for (int s = 0; s < c->NbEleves(); ++s)
                if (!c->GetEleve(s)->FlgSortie)
                    presents << c->GetEleve(s)->ELEVE_ID;
            // Zero means that no class has been taken yet, so this branch runs once, for the first
            // suitable class.
            if (dejaInscrit == 0) {
                dejaInscrit = presents[0];
                eleveA = presents[1];
                eleveB = presents[2];
                classeA = c->ClasseCode;
                sousClasseA = c->SousClasse;
                grilleA = c->GrilleCode;
                siteA = c->CodeImplantation;
            } else if (c->ClasseCode != classeA && classeAutre.isEmpty()) {
                classeAutre = c->ClasseCode;
                grilleAutre = c->GrilleCode;
                siteAutre = c->CodeImplantation;
            }
        }
        TEcole suivante(QStringLiteral("0"), 2025, QString(), false, TDateTime(), std::nullopt, false);
        // This row gives 2025 its class A, with one pupil in it. The tests depend on it twice:
        // ClasseNouvelle finds its node through it, and dejaInscrit serves as the pupil who was
        // enrolled without being moved by the page.
        suivante.SaveEtudeEleve(dejaInscrit, classeA, grilleA, suivante.GetDateDebutAnnee(), sousClasseA,
                                QString(), QString(), siteA, QString(), QString(), QString(), false, 0);
        page = std::make_unique<TPagePassage>();
        page->resize(900, 600);
        page->show();
    }
    ~Passage() override
    {
        // The dialog hook is static and outlives the test, while the lambdas installed by the
        // tests hold references to their local variables. It is cleared here so that the next test
        // does not call into a finished one.
        TPagePassage::SetDemandeNouvelleClasse(nullptr);
        // The page goes while the data module it works with still exists.
        page.reset();
        Clock::Reset();
    }

    // The node of class A in the new year, searched again at each call. It is found from Prepare
    // onward, and no longer once a successful transfer has emptied the trees.
    QTreeWidgetItem *ClasseNouvelle() const
    {
        return Noeud(page->treeNew, [this](QTreeWidgetItem *n) {
            return NodeClasse(n) && NodeClasse(n)->ClasseCode == classeA;
        });
    }
    // Counts the rows of 2025 for all pupils, so an unexpected write for any of them shows up.
    int NbLignes2025() const
    {
        return Compte(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE = 2025"));
    }

    // Declared first, hence built before the constructor body changes GlobalParams and
    // CurrentUser, and destroyed after all the other members.
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    int dejaInscrit = 0, eleveA = 0, eleveB = 0;
    QString classeA, sousClasseA, grilleA, siteA;
    QString classeAutre, grilleAutre, siteAutre;
    std::unique_ptr<TPagePassage> page;
    Ecouteur ecouteur;
};

// A pupil with a row in 2025 appears in the new tree and not in the old one, whereas eleveA,
// without such a row, is still offered in the old tree. The second half checks that preparing the
// same year twice does not lose pending moves.
TEST_F(Passage, TreesOfTheTwoYearsWithoutThePupilsAlreadyEnrolled)
{
    page->Prepare(2024);
    EXPECT_EQ(page->lblOld->text(), QStringLiteral("Année Scolaire 2024-2025"));
    EXPECT_EQ(page->lblNew->text(), QStringLiteral("Année Scolaire 2025-2026"));
    EXPECT_EQ(NoeudEleve(page->treeOld, dejaInscrit), nullptr);
    EXPECT_NE(NoeudEleve(page->treeNew, dejaInscrit), nullptr);
    ASSERT_NE(NoeudEleve(page->treeOld, eleveA), nullptr);
    // Every site of the school has its root in the new tree, even without
    // classes yet, so that classes can be created under it.
    QStringList racines;
    for (int r = 0; r < page->treeNew->topLevelItemCount(); ++r)
        if (TImplantation *s = NodeImplantation(page->treeNew->topLevelItem(r)))
            racines << s->CODE_IMPLANTATION;
    racines.sort();
    QStringList sites{school.secondarySite, school.fundamentalSite};
    sites.sort();
    EXPECT_EQ(racines, sites);

    // Shown again, the page keeps its trees and the moves made.
    page->treeOld->setCurrentItem(NoeudEleve(page->treeOld, eleveA));
    page->treeNew->setCurrentItem(ClasseNouvelle());
    page->Button3->click();
    // The move exists in the trees alone at this point, nothing having been saved. Had this second
    // call reloaded from the database, eleveA would be back in the old tree.
    page->Prepare(2024);
    EXPECT_TRUE(TPagePassage::IsDeplace(NoeudEleve(page->treeNew, eleveA)));
    EXPECT_EQ(NoeudEleve(page->treeOld, eleveA), nullptr);
}

// Button3 moves a pupil to the new year and Button5 brings him back. Each wrong selection must
// give one precise message and leave both trees as they were.
TEST_F(Passage, TheMoveButtonsRefuseAWrongSelection)
{
    page->Prepare(2024);
    const QString eleveAncien =
        QStringLiteral("Veuillez selectionner un élève de l'année scolaire précédente");
    const QString classeDestination = QStringLiteral("Veuillez selectionner une classe de destination");
    const QString eleveEnCours =
        QStringLiteral("Veuillez selectionner un élève dans l'année scolaire en cours");
    const QString recents = QStringLiteral(
        "Vous ne pouvez replacer dans leur classe d'origine que les élèves récemment transférés");
    QTreeWidget *ancien = page->treeOld;
    QTreeWidget *nouveau = page->treeNew;
    // These are functions rather than stored nodes, so the lookup happens when a case is run,
    // against the tree as it then stands.
    auto eleve = [&] { return NoeudEleve(ancien, eleveA); };
    auto classeAncienne = [&] { return eleve()->parent(); };
    auto site = [&] { return ClasseNouvelle()->parent(); };
    struct Cas
    {
        const char *nom;
        std::function<QTreeWidgetItem *()> choixAncien, choixNouveau;
        QPushButton *bouton;
        QString message;
    };
    // A null current item clears the selection of a tree. The cast gives the lambda the return
    // type the field expects.
    const auto rien = [] { return static_cast<QTreeWidgetItem *>(nullptr); };
    const Cas cas[] = {
        {"nothing chosen in the old year", rien, [&] { return ClasseNouvelle(); }, page->Button3,
         eleveAncien},
        {"a class of the old year", classeAncienne, [&] { return ClasseNouvelle(); }, page->Button3,
         eleveAncien},
        {"no destination", eleve, rien, page->Button3, classeDestination},
        {"a site as destination", eleve, site, page->Button3, classeDestination},
        {"back with a class", rien, [&] { return ClasseNouvelle(); }, page->Button5, eleveEnCours},
        {"back with a pupil enrolled before", rien, [&] { return NoeudEleve(nouveau, dejaInscrit); },
         page->Button5, recents},
    };
    // Taken once before the loop: as no case may change a tree, the same counts hold for all of
    // them.
    const int nbAncien = NbNoeuds(ancien);
    const int nbNouveau = NbNoeuds(nouveau);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Both selections are set for each case, null included, so that nothing remains selected
        // from the case before.
        ancien->setCurrentItem(c.choixAncien());
        nouveau->setCurrentItem(c.choixNouveau());
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        c.bouton->click();
        EXPECT_EQ(Textes(boites), QStringList{c.message});
        EXPECT_EQ(NbNoeuds(ancien), nbAncien);
        EXPECT_EQ(NbNoeuds(nouveau), nbNouveau);
    }
    EXPECT_EQ(page->Button3->text(), QStringLiteral(">>"));
    EXPECT_EQ(page->Button3->toolTip(), QStringLiteral("Déplacer dans la nouvelle classe"));
    EXPECT_EQ(page->Button5->text(), QStringLiteral("<<"));
    EXPECT_EQ(page->Button5->toolTip(), QStringLiteral("Retour dans la classe initiale"));
}

// Follows a pupil through a move, a return and a second move before anything is saved. The
// database must then hold one row for 2025, in the class where he was last placed, with no trace
// of the first move.
TEST_F(Passage, MovedBackAndMovedAgainThePupilIsWrittenOnceInItsLastClass)
{
    QList<QWidget *> parents;
    // Stands in for the class dialog: it fills in the class through its reference arguments and
    // returns true for accepted. The sub-class "N" is what lets the test find the created node
    // afterwards.
    TPagePassage::SetDemandeNouvelleClasse(
        [&](QWidget *parent, QString &classeCode, QString &grilleCode, QString &sousClasse) {
            parents << parent;
            classeCode = classeAutre;
            grilleCode = grilleAutre;
            sousClasse = QStringLiteral("N");
            return true;
        });
    page->Prepare(2024);
    QTreeWidget *ancien = page->treeOld;
    QTreeWidget *nouveau = page->treeNew;
    // Does what a user does: select the pupil on the left and the target on the right, then click.
    // It returns the pupil's node in the new tree, or null if the move was refused.
    auto deplace = [&](int eleveId, QTreeWidgetItem *cible) {
        ancien->setCurrentItem(NoeudEleve(ancien, eleveId));
        nouveau->setCurrentItem(cible);
        page->Button3->click();
        return NoeudEleve(nouveau, eleveId);
    };

    // The new class goes under the site of the chosen node.
    QTreeWidgetItem *site = Noeud(nouveau, [this](QTreeWidgetItem *n) {
        return NodeImplantation(n) && NodeImplantation(n)->CODE_IMPLANTATION == siteAutre;
    });
    ASSERT_NE(site, nullptr);
    nouveau->setCurrentItem(site);
    page->Button2->click();
    // Comparing the whole list checks two things: the dialog was asked once, and with the page as
    // its parent.
    EXPECT_EQ(parents, QList<QWidget *>{page.get()});
    QTreeWidgetItem *creee = Noeud(nouveau, [](QTreeWidgetItem *n) {
        return NodeClasse(n) && NodeClasse(n)->SousClasse == QStringLiteral("N");
    });
    ASSERT_NE(creee, nullptr);
    EXPECT_EQ(creee->parent(), site);
    // The label joins class code and sub-class without a space, then adds the grid. With a class
    // code 3 and a grid G it would read "3N - G".
    EXPECT_EQ(creee->text(0), classeAutre + QStringLiteral("N - ") + grilleAutre);

    // Onto a pupil: into his class, marked.
    QTreeWidgetItem *a = deplace(eleveA, NoeudEleve(nouveau, dejaInscrit));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent(), ClasseNouvelle());
    EXPECT_TRUE(TPagePassage::IsDeplace(a));
    EXPECT_TRUE(a->font(0).bold());
    EXPECT_EQ(a->foreground(0).color(), QColor(0x00, 0x80, 0x00));
    // The target pupil shares the class but must not take the mark, which is kept for pupils moved
    // by the page and decides who may be sent back.
    EXPECT_FALSE(TPagePassage::IsDeplace(NoeudEleve(nouveau, dejaInscrit)));
    EXPECT_EQ(NoeudEleve(ancien, eleveA), nullptr);

    // Back into his class of 2024, then into the new class.
    nouveau->setCurrentItem(a);
    // The return works on the current item of the new tree and needs no selection in the old one,
    // where the pupil must reappear under his class of 2024.
    page->Button5->click();
    EXPECT_EQ(NoeudEleve(nouveau, eleveA), nullptr);
    QTreeWidgetItem *retour = NoeudEleve(ancien, eleveA);
    ASSERT_NE(retour, nullptr);
    EXPECT_EQ(NodeClasse(retour->parent())->ClasseCode, classeA);
    a = deplace(eleveA, creee);
    ASSERT_NE(a, nullptr);
    QTreeWidgetItem *b = deplace(eleveB, ClasseNouvelle());
    ASSERT_NE(b, nullptr);
    // The last marked pupil in the order of the tree, which need not be the last one moved. This
    // is the identifier the reload message is expected to carry.
    int dernier = 0;
    for (QTreeWidgetItemIterator it(nouveau); *it; ++it)
        if (TPagePassage::IsDeplace(*it))
            dernier = NodeEleve(*it)->ELEVE_ID;

    ScriptedMessageResponder boites{MessageAnswer::Ok};
    EXPECT_TRUE(page->Transfere());

    EXPECT_EQ(Textes(boites), QStringList{QStringLiteral("Transfert effectué.")});
    // One message for the whole transfer, although two pupils were written.
    EXPECT_EQ(ecouteur.recus, (QList<std::pair<int, qintptr>>{{MSG_RECHARGER_ANNEE, dernier}}));
    EXPECT_EQ(Lignes(eleveA, 2025), QStringList{classeAutre + QStringLiteral("|N|") + grilleAutre +
                                                QLatin1Char('|') + siteAutre + QStringLiteral("|open")});
    EXPECT_EQ(Lignes(eleveB, 2025),
              QStringList{classeA + QLatin1Char('|') + sousClasseA + QLatin1Char('|') + grilleA +
                          QLatin1Char('|') + siteA + QStringLiteral("|open")});
    // The transfer must also end the old year for those who moved: no row of 2024 may remain open
    // for them.
    for (int id : {eleveA, eleveB})
        EXPECT_EQ(Lignes(id, 2024).filter(QStringLiteral("|open")).size(), 0) << id;
    // Only the moved pupils are written: the one enrolled before keeps his row.
    EXPECT_EQ(Lignes(dejaInscrit, 2025),
              QStringList{classeA + QLatin1Char('|') + sousClasseA + QLatin1Char('|') + grilleA +
                          QLatin1Char('|') + siteA + QStringLiteral("|open")});
    // A successful transfer empties both trees and takes the page out of its prepared state.
    // Counts cannot be negative, so a sum of 0 means that each tree is empty.
    EXPECT_EQ(NbNoeuds(ancien) + NbNoeuds(nouveau), 0);
    EXPECT_FALSE(page->IsPrepare());
}

// Covers the conditions around the new class button. Without an installed dialog a message says
// so; without a chosen node the dialog is not even asked and no box appears; a cancelled dialog
// adds nothing.
TEST_F(Passage, NewClassNeedsTheDialogAndOnSeveralSitesAChosenNode)
{
    page->Prepare(2024);
    int appels = 0;
    // Leaves the sub-class argument as it received it, so it accepts a class without choosing a
    // sub-class.
    auto accepte = [&](QWidget *, QString &classeCode, QString &grilleCode, QString &) {
        ++appels;
        classeCode = classeAutre;
        grilleCode = grilleAutre;
        return true;
    };
    struct Cas
    {
        const char *nom;
        TPagePassage::TDemandeNouvelleClasse demande;
        std::function<QTreeWidgetItem *()> choix;
        QStringList boites;
        int appels;
        int classesAjoutees;
    };
    const auto rien = [] { return static_cast<QTreeWidgetItem *>(nullptr); };
    const Cas cas[] = {
        {"no dialog installed",
         nullptr,
         [&] { return ClasseNouvelle(); },
         {QStringLiteral("La création d'une nouvelle classe n'est pas disponible sur ce poste.")},
         0,
         0},
        {"nothing chosen", accepte, rien, {}, 0, 0},
        {"the dialog cancelled",
         [&](QWidget *, QString &, QString &, QString &) {
             ++appels;
             return false;
         },
         [&] { return ClasseNouvelle(); },
         {},
         1,
         0},
        {"a pupil chosen: under his site",
         accepte,
         [&] { return NoeudEleve(page->treeNew, dejaInscrit); },
         {},
         1,
         1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        appels = 0;
        TPagePassage::SetDemandeNouvelleClasse(c.demande);
        page->treeNew->setCurrentItem(c.choix());
        // Kept before the click, because creating a class makes the new node the current one.
        QTreeWidgetItem *choisi = page->treeNew->currentItem();
        const int avant = NbNoeuds(page->treeNew);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        page->Button2->click();
        EXPECT_EQ(Textes(boites), c.boites);
        EXPECT_EQ(appels, c.appels);
        // The tree is counted before and after each case, since a case that creates a class leaves
        // it in place.
        EXPECT_EQ(NbNoeuds(page->treeNew) - avant, c.classesAjoutees);
        if (c.classesAjoutees) {
            // Climbs from the chosen pupil through his class to the site at the top. The new class
            // must hang directly under that site, not under the pupil or his class, and carry the
            // site's code.
            QTreeWidgetItem *racine = choisi;
            while (racine->parent())
                racine = racine->parent();
            QTreeWidgetItem *creee = page->treeNew->currentItem();
            ASSERT_TRUE(IsNodeClasse(creee));
            EXPECT_EQ(creee->parent(), racine);
            EXPECT_EQ(NodeClasse(creee)->CodeImplantation, NodeImplantation(racine)->CODE_IMPLANTATION);
        }
    }
}

// Finishing without a move is a success, not an error: the same message is shown, the reload
// message is sent with 0 in place of a pupil, and no row of 2025 is added.
TEST_F(Passage, FinishWithNothingMovedStillReportsTheTransfer)
{
    page->Prepare(2024);
    const int avant = NbLignes2025();
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    EXPECT_TRUE(page->Transfere());
    EXPECT_EQ(Textes(boites), QStringList{QStringLiteral("Transfert effectué.")});
    EXPECT_EQ(ecouteur.recus, (QList<std::pair<int, qintptr>>{{MSG_RECHARGER_ANNEE, 0}}));
    EXPECT_EQ(NbLignes2025(), avant);
    EXPECT_FALSE(page->IsPrepare());
}

// The transfer is all or nothing. Two pupils are moved and the database refuses just one of them,
// so the other's absence from 2025 proves that his part was undone or never written.
TEST_F(Passage, AFailedTransferWritesNothingAndKeepsTheTreesForARetry)
{
    page->Prepare(2024);
    page->treeNew->setCurrentItem(ClasseNouvelle());
    for (int id : {eleveA, eleveB}) {
        page->treeOld->setCurrentItem(NoeudEleve(page->treeOld, id));
        page->Button3->click();
    }
    RefuseNouvellesEtudes(eleveB);
    // Read before the attempt, for comparison afterwards: a failed transfer must not leave the old
    // row closed while the new one is missing.
    const QStringList avantA = Lignes(eleveA, 2024);
    {
        // The block ends this responder before the retry creates its own, so the boxes of the two
        // attempts are counted apart.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(page->Transfere());
        ASSERT_EQ(boites.Shown().size(), 1);
        // Only the start of the text is compared; what follows it is left free.
        EXPECT_TRUE(boites.Shown()[0].text.startsWith(
            QStringLiteral("Le transfert des élèves a échoué : aucun élève n'a été transféré.")))
            << boites.Shown()[0].text.toStdString();
        EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Error);
    }
    EXPECT_TRUE(ecouteur.recus.isEmpty());
    EXPECT_TRUE(Lignes(eleveA, 2025).isEmpty());
    EXPECT_EQ(Lignes(eleveA, 2024), avantA);
    // Both pupils keep their mark in the new tree, which is what makes the retry possible without
    // moving them again.
    EXPECT_TRUE(TPagePassage::IsDeplace(NoeudEleve(page->treeNew, eleveA)));
    EXPECT_TRUE(TPagePassage::IsDeplace(NoeudEleve(page->treeNew, eleveB)));

    AccepteNouvellesEtudes();
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    EXPECT_TRUE(page->Transfere());
    EXPECT_EQ(Textes(boites), QStringList{QStringLiteral("Transfert effectué.")});
    for (int id : {eleveA, eleveB}) {
        // One row each: the failed attempt must not have left a first row beside the one written
        // by the retry.
        EXPECT_EQ(Lignes(id, 2025).size(), 1) << id;
        EXPECT_EQ(Lignes(id, 2024).filter(QStringLiteral("|open")).size(), 0) << id;
    }
}

// Closing a year needs the modification right, then a day from 16 July of the following calendar
// year, then a yes to the question. A refusal at any stage must leave the year, the open rows and
// the messages untouched.
TEST_F(Passage, ClosingNeedsTheRightTheDateAndAYes)
{
    const QString question = QStringLiteral(
        "Souhaitez-vous clôturer l'année scolaire %1 - %2 ?\r\nATTENTION : La clôture d'une année scolaire "
        "empêche toute modification ultérieure à cette année.");
    struct Cas
    {
        const char *nom;
        bool droit;
        TDateTime jour; // the server's day (the program's clock on SQLite)
        std::function<void()> prepare;
        // One answer for each box expected, in order. A refusal shows a single box to acknowledge;
        // an accepted question is followed by a second box giving the outcome.
        QList<MessageAnswer> reponses;
        // Whether this program closed the year. It is false when another workstation did so first,
        // even though the stored year is then already 2025.
        bool cloturee;
    };
    const Cas cas[] = {
        {"without the right", false, TDateTime::EncodeDate(2025, 8, 1), nullptr, {MessageAnswer::Ok}, false},
        {"on 15 July", true, TDateTime::EncodeDate(2025, 7, 15), nullptr, {MessageAnswer::Ok}, false},
        {"answered no", true, TDateTime::EncodeDate(2025, 7, 16), nullptr, {MessageAnswer::No}, false},
        {"from 16 July",
         true,
         TDateTime::EncodeDate(2025, 7, 16),
         nullptr,
         {MessageAnswer::Yes, MessageAnswer::Ok},
         true},
        {"closed first by another workstation",
         true,
         TDateTime::EncodeDate(2025, 8, 1),
         [] {
             DataModule1->DBItm->Execute(
                 QStringLiteral("UPDATE PARAM SET VALEUR = '2025' WHERE CODE_PARAM = 'ANNEE'"));
         },
         {MessageAnswer::Yes, MessageAnswer::Ok},
         false},
    };
    const QString requeteOuvertes = QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE DATE_SORTIE IS NULL");
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case on the school as built.
        DataModule1->SetParameter(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        // Set together with the stored parameter, since a closing changes both and the next case
        // must start from 2024 again.
        GlobalParams.ANNEE = 2024;
        Clock::SetFixed(c.jour);
        // The server's own clock cannot be set: a year whose guard day is
        // still to come takes the place of 15 July there.
        int annee = 2024;
        if (TestDatabase::UsesPostgres() && c.jour < TDateTime::EncodeDate(2025, 7, 16)) {
            // With the server in 2026, the year becomes 2026-2027, whose guard day is 16/07/2027.
            // That day lies in the next calendar year, so it is still to come whatever today's
            // date. On PostgreSQL this concerns the case of 15 July.
            annee = DataModule1->GetServerDate().Year();
            DataModule1->SetParameter(QStringLiteral("ANNEE"), QString::number(annee));
            GlobalParams.ANNEE = annee;
        }
        // Runs after the resets, so that the stored year is ahead of GlobalParams.ANNEE, as it
        // would be after a closing made elsewhere.
        if (c.prepare)
            c.prepare();
        // Read after the other workstation's change: in that case the value before is already
        // 2025, and unchanged means that it stays 2025 and does not advance again.
        const QString paramAvant =
            FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'ANNEE'")).toString();
        // Counted anew for each case, because resetting the year does not reopen the rows closed
        // by an earlier case.
        const int ouvertes = Compte(requeteOuvertes);
        CurrentUser.DroitModification = c.droit;
        // The listener lives as long as the test, so the message of a successful case would
        // otherwise be seen again in the next one.
        ecouteur.recus.clear();
        TPageCloture cloture;

        ScriptedMessageResponder boites;
        for (MessageAnswer r : c.reponses)
            boites.Script(r);
        EXPECT_EQ(cloture.Cloture(), c.cloturee);

        // The expected boxes are built in the order of the checks: the right comes first and hides
        // the others, then the date, and the question is reached when both pass.
        QStringList attendues;
        if (!c.droit)
            attendues << QStringLiteral("Vous n'avez pas le droit de modifier les données : la clôture de "
                                        "l'année scolaire vous est refusée.");
        else if (annee != 2024)
            attendues << QStringLiteral(
                             "L'année scolaire %1-%2 ne peut être clôturée qu'à partir du 16/07/%2.")
                             .arg(annee)
                             .arg(annee + 1);
        else if (std::string(c.nom) == "on 15 July")
            attendues << QStringLiteral("L'année scolaire 2024-2025 ne peut être clôturée qu'à partir du "
                                        "16/07/2025.");
        else
            attendues << question.arg(2024).arg(2025);
        if (c.cloturee)
            attendues << QStringLiteral("La clôture de l'année 2024-2025 est terminée.");
        const QStringList vues = Textes(boites);
        // The question is still asked here, because this program believes 2024 to be open; the
        // change is noticed after the yes. The second text is matched on a part of it only.
        if (c.prepare) {
            // The closing of the other workstation is reported, not repeated.
            ASSERT_EQ(vues.size(), 2);
            EXPECT_EQ(vues[0], attendues[0]);
            EXPECT_TRUE(vues[1].contains(QStringLiteral("n'a pas été clôturée"))) << vues[1].toStdString();
        } else {
            EXPECT_EQ(vues, attendues);
        }
        const QString paramApres =
            FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'ANNEE'")).toString();
        if (c.cloturee) {
            EXPECT_EQ(paramApres, QStringLiteral("2025"));
            // The year in memory must follow the stored one, or the program would go on working in
            // the closed year.
            EXPECT_EQ(GlobalParams.ANNEE, 2025);
            // Restricted to 2024: rows of 2025, such as the one written for dejaInscrit, are not
            // concerned by this closing.
            EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024 AND "
                                            "DATE_SORTIE IS NULL")),
                      0);
            EXPECT_EQ(ecouteur.recus, (QList<std::pair<int, qintptr>>{{MSG_ANNEE_CHANGEE, 2025}}));
        } else {
            EXPECT_EQ(paramApres, paramAvant);
            // The year in memory stays as it was before the attempt, even in the case of the other
            // workstation, where the stored year has moved on to 2025.
            EXPECT_EQ(GlobalParams.ANNEE, annee);
            EXPECT_EQ(Compte(requeteOuvertes), ouvertes);
            EXPECT_TRUE(ecouteur.recus.isEmpty());
        }
    }
}

} // namespace passagetest
