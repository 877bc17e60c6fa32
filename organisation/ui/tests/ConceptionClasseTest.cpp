// The next-year class design over the demo school: typed cells refused or
// written as the pupil's one next-year row, and the two forecast lists.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "core/base/Clock.h"
#include "documents/ReportFields.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "organisation/ConceptionClasse.h"
#include "organisation/ui/Frm_ConceptClasse.h"
#include "organisation/ui/tests/EtablissementMain.h"
#include "organisation/ui/tests/PagesDocument.h"
#include "platform/TQuery.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

namespace {

// Runs the next-year class design form over a demo school. The fixture's constructor loads the
// school, picks two pupils and creates the form; a test may first insert next-year ETUDES rows,
// then calls Show, which lets the form build its trees. Cells are typed by calling
// TreeGrilleValidateEditText directly, and the outcome is read from its return value and the
// trees, from the messages a ScriptedMessageResponder recorded, and from ETUDES through
// LignesProchaines and Colonne. The last two tests go on to the forecast reports and to the
// commands that dock the form in the main window.
struct ConceptionSchemaFirst
{
    // Being the fixture's first base class, this runs before the fixture's members, so the demo
    // schema is registered by the time TestDataModule and BuildSchoolFixture come into play.
    ConceptionSchemaFirst() { RegisterDemoSchema(); }
};

// Must equal the role under which the form stores ELEVE_ID on its pupil rows. Other nodes have
// nothing there and toInt gives 0, which is how the tests tell them from pupils.
constexpr int kConceptionRoleEleve = Qt::UserRole + 10;
// Column numbers of TreeGrille. The four option columns must stay consecutive, since the forecast
// test reaches them as kColRM + 0 to kColRM + 3. TreeNewClasse differs in its first columns: there
// the class is in 1, the grid in 3.
enum ConceptionColonneTest { kColAnnee = 2, kColGrille = 3, kColRM = 4, kColLM1 = 5, kColLM2 = 6, kColLM3 = 7 };

class ConceptionFixture : private ConceptionSchemaFirst, public ::testing::Test
{
public:
    ConceptionFixture() : school(BuildSchoolFixture())
    {
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // Two pupils of a secondary class that stay in it all year.
        for (int c = 0; c < ecole->NbClasses() && eleves.size() < 2; ++c) {
            TClasse *classe = ecole->GetClasse(c);
            if (classe->IsFondamental())
                continue;
            for (int s = 0; s < classe->NbEleves() && eleves.size() < 2; ++s) {
                TEleve *e = classe->GetEleve(s);
                // Both loops stop at two pupils, and the second may come from another class. With
                // a pupil listed in two classes, Ligne would return whichever row came first, so
                // the one who changes class is passed over. If too few are found, the tests that
                // use them stop at their size check.
                if (!e->FlgSortie && e->ELEVE_ID != school.classChangerId)
                    eleves << e;
            }
        }
        classeSuivante = QStringLiteral("2G");
        // Ordered so that grilles[0], the grid the tests type, does not depend on the order in
        // which the database returns the rows.
        grilles = Codes(QStringLiteral("SELECT GRILLE_CODE FROM GRILLE WHERE CLASSE_CODE = '2G' ORDER BY GRILLE_CODE"));
        form = std::make_unique<TFrmConceptionClasse>();
    }
    ~ConceptionFixture() override
    {
        // The form goes first because it was given a raw pointer to ecole. Clock::Reset undoes the
        // time fixed by the forecast test, which would otherwise carry over into later tests.
        form.reset();
        Clock::Reset();
    }

    void Show()
    {
        // The school has to be set before FormShow builds the trees from it. Rows the form should
        // find at opening must be in ETUDES before this call.
        form->SetEcole(ecole.get());
        form->FormShow();
    }

    static QStringList Codes(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        QStringList codes;
        for (; !q.Eof(); q.Next())
            codes << q.Fields(0).AsString();
        return codes;
    }

    // Every node expanded, as a user opening them one by one: each fills
    // its rows when first opened.
    static void Deploie(QTreeWidget *tree)
    {
        // Repeats until a pass adds no nodes. If a tree of 3 nodes gains 5 by opening them, the
        // first pass ends with avant 3 and apres 8; the second has 8 and 8 and stops. The start
        // values -1 and 0 just let the loop begin.
        for (int avant = -1, apres = 0; avant != apres;) {
            // The nodes are listed first because opening one inserts rows, which must not happen
            // under a running iterator.
            QList<QTreeWidgetItem *> noeuds;
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                noeuds << *it;
            for (QTreeWidgetItem *n : noeuds)
                n->setExpanded(true);
            avant = int(noeuds.size());
            apres = 0;
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                ++apres;
        }
    }

    // The pupil's row in a tree, by ELEVE_ID, its nodes opened.
    static QTreeWidgetItem *Ligne(QTreeWidget *tree, int eleveId)
    {
        // Opens the whole tree as a side effect, so it is no use where closed nodes are being
        // tested. The item returned still belongs to the tree; null means the pupil has no row.
        Deploie(tree);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, kConceptionRoleEleve).toInt() == eleveId)
                return *it;
        return nullptr;
    }

    // Counts instead of fetching, so that a second row for the same pupil is noticed; Colonne
    // alone would not show it.
    int LignesProchaines(int eleveId) const
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND ELEVE_ID = %2")
                              .arg(school.year + 1)
                              .arg(eleveId))
            .toInt();
    }

    // A NULL column comes out as an empty string, so an empty result does not tell NULL from
    // blank. The column name is pasted into the SQL as it stands.
    QString Colonne(const QString &col, int eleveId) const
    {
        return FirstValue(QStringLiteral("SELECT %1 FROM ETUDES WHERE ANNEE_SCOLAIRE = %2 AND ELEVE_ID = %3")
                              .arg(col)
                              .arg(school.year + 1)
                              .arg(eleveId))
            .toString();
    }

    // An ordinary next-year row of the pupil, as the enrolment wizard makes.
    int InsereLigneOrdinaire(TEleve *e, const QString &site)
    {
        int id = 0;
        // The new ETUDE_ID is drawn inside a transaction and carried out through the captured id,
        // as the lambda's own return value goes to EnTransaction.
        EcritureEleves::EnTransaction([&] {
            id = DataModule1->NextCounters(QStringLiteral("ETUDES"), 1);
            return true;
        });
        TQuery q(DataModule1->DBItm);
        // TEMPORAIRE and the languages are left out, so the row is not marked provisional and
        // starts without languages. The letter B, religion M and the 2 May stamp are values that
        // the tests look for or replace later.
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
            "CODE_IMPLANTATION, CODE_RELIGION, INSCRIPTION_DATE, DATE_MAJ) VALUES (:iId, :iEleve, :iAnnee, "
            ":sClasse, :sGrille, :sSous, :sSite, :sRel, :dIns, :dMaj)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(e->ELEVE_ID);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year + 1);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(classeSuivante);
        q.ParamByName(QStringLiteral("sGrille")).SetAsString(grilles.value(0));
        q.ParamByName(QStringLiteral("sSous")).SetAsString(QStringLiteral("B"));
        q.ParamByName(QStringLiteral("sSite")).SetAsString(site);
        q.ParamByName(QStringLiteral("sRel")).SetAsString(QStringLiteral("M"));
        q.ParamByName(QStringLiteral("dIns")).SetAsDateTime(TDateTime::EncodeDate(school.year + 1, 9, 1));
        q.ParamByName(QStringLiteral("dMaj")).SetAsDateTime(TDateTime::EncodeDate(school.year, 5, 2));
        q.ExecSQL();
        return id;
    }

    // The order of the members matters: globals is built first and destroyed last, env exists
    // before school is built, and ecole outlives the form that points to it.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> eleves;
    QString classeSuivante;
    QStringList grilles;
    std::unique_ptr<TFrmConceptionClasse> form;
};

// Bad cells get their message, keep their text and write nothing; a grid is
// only accepted among the grids of the class code last accepted.
TEST_F(ConceptionFixture, RefusedCellsShowTheirMessageAndWriteNothing)
{
    ASSERT_EQ(eleves.size(), 2);
    ASSERT_GE(grilles.size(), 1);
    Show();
    // The refusal lists the codes in this order, so the expected text is built from the same table
    // with the same sorting.
    const QStringList classes = Codes(QStringLiteral("SELECT CLASSE_CODE FROM CLASSE ORDER BY CLASSE_CODE"));
    const QString nl = QStringLiteral("\r\n");
    const QString religions = QStringLiteral("M\r\nC\r\nI\r\nJ\r\nO\r\nP\r\nE\r\nD");
    const QString langues = QStringLiteral("N\r\nA\r\nD\r\nE\r\nI\r\nR\r\nC\r\nB");
    struct Cas
    {
        int colonne;
        QString texte;
        QString message;
    };
    // The order counts: 9Z has just been refused when grilles[0] is tried, so a grid that does
    // exist for 2G is still turned down. NL fails although N is a valid code, because the whole
    // text has to match.
    const Cas cas[] = {
        {kColAnnee, QStringLiteral("9Z"),
         QStringLiteral("La classe 9Z n'existe pas.") + nl + QStringLiteral("Les classes disponibles sont:") + nl +
             classes.join(nl)},
        // No class code accepted yet: no grid is known.
        {kColGrille, grilles[0], QStringLiteral("La grille ") + grilles[0] + QStringLiteral(" n'existe pas.")},
        {kColRM, QStringLiteral("X"),
         QStringLiteral("Le choix philosophique X n'existe pas.") + nl +
             QStringLiteral("Les choix philosophiques disponibles sont:") + nl + religions},
        {kColLM1, QStringLiteral("m"),
         QStringLiteral("Le choix de langue m n'existe pas.") + nl +
             QStringLiteral("Les choix de langues disponibles sont:") + nl + langues},
        {kColLM3, QStringLiteral("NL"),
         QStringLiteral("Le choix de langue NL n'existe pas.") + nl +
             QStringLiteral("Les choix de langues disponibles sont:") + nl + langues},
    };
    QTreeWidgetItem *ligne = Ligne(form->TreeGrille, eleves[0]->ELEVE_ID);
    ASSERT_NE(ligne, nullptr);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.texte.toStdString());
        const QString avant = ligne->text(c.colonne);
        // A new responder for each case starts with an empty record, so a size of 1 means that
        // this cell alone caused the message.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_FALSE(form->TreeGrilleValidateEditText(ligne, c.colonne, c.texte));
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, c.message);
        EXPECT_EQ(ligne->text(c.colonne), avant);
        EXPECT_EQ(LignesProchaines(eleves[0]->ELEVE_ID), 0);
    }

    // A class row takes no text; "Année" alone writes nothing but lists the
    // code's grids, which then hold for every pupil.
    ScriptedMessageResponder none;
    QTreeWidgetItem *classe = ligne->parent();
    // Unlike the bad cells above, this refusal is silent: none must still be empty at the end.
    EXPECT_FALSE(form->TreeGrilleValidateEditText(classe, kColAnnee, classeSuivante));
    EXPECT_TRUE(classe->text(kColAnnee).isEmpty());
    EXPECT_TRUE(form->TreeGrilleValidateEditText(ligne, kColAnnee, classeSuivante));
    EXPECT_EQ(form->ClasseChoisie(), classeSuivante);
    EXPECT_EQ(form->lvGrilles->topLevelItemCount(), grilles.size());
    EXPECT_EQ(LignesProchaines(eleves[0]->ELEVE_ID), 0);
    EXPECT_TRUE(none.Shown().isEmpty());
}

// The first accepted grid creates the provisional row at the pupil's own
// site; later options update that row; an ordinary next-year row is
// updated in place, keeping its site and class letter.
TEST_F(ConceptionFixture, WritesThePupilsOneNextYearRow)
{
    ASSERT_EQ(eleves.size(), 2);
    ASSERT_GE(grilles.size(), 1);
    TEleve *nouveau = eleves[0];
    TEleve *inscrit = eleves[1];
    const QString siteActuel = nouveau->GetEtude().CODE_IMPLANTATION;
    // Colonne turns NULL into an empty string, so with an empty site here the comparison below
    // would pass even if no site had been written.
    ASSERT_FALSE(siteActuel.isEmpty());
    // Inserted before Show so that the form knows the row. Finding site Z again at the end shows
    // that the updates left it alone.
    InsereLigneOrdinaire(inscrit, QStringLiteral("Z"));
    Show();
    ScriptedMessageResponder none;

    QTreeWidgetItem *ligne = Ligne(form->TreeGrille, nouveau->ELEVE_ID);
    ASSERT_NE(ligne, nullptr);
    // The class code has to be accepted first, because the grid is checked against the grids of
    // that code.
    ASSERT_TRUE(form->TreeGrilleValidateEditText(ligne, kColAnnee, classeSuivante));
    ASSERT_TRUE(form->TreeGrilleValidateEditText(ligne, kColGrille, grilles[0]));
    EXPECT_EQ(LignesProchaines(nouveau->ELEVE_ID), 1);
    EXPECT_EQ(Colonne(QStringLiteral("TEMPORAIRE"), nouveau->ELEVE_ID), QStringLiteral("O"));
    EXPECT_EQ(Colonne(QStringLiteral("CLASSE_CODE"), nouveau->ELEVE_ID), classeSuivante);
    EXPECT_EQ(Colonne(QStringLiteral("GRILLE_CODE"), nouveau->ELEVE_ID), grilles[0]);
    EXPECT_EQ(Colonne(QStringLiteral("CODE_IMPLANTATION"), nouveau->ELEVE_ID), siteActuel);
    // The next year's tab shows the pupil at once.
    QTreeWidgetItem *prochain = Ligne(form->TreeNewClasse, nouveau->ELEVE_ID);
    ASSERT_NE(prochain, nullptr);
    EXPECT_EQ(prochain->text(1), classeSuivante);
    EXPECT_EQ(prochain->text(3), grilles[0]);

    struct Cas
    {
        TEleve *eleve;
        int colonne;
        QString texte;
        QString champ;
    };
    // The pupil inscrit starts with religion M, so the blank case really replaces a value. A null
    // QString equals the empty string that Colonne returns.
    const Cas cas[] = {
        {nouveau, kColRM, QStringLiteral("C"), QStringLiteral("CODE_RELIGION")},
        {nouveau, kColLM2, QStringLiteral("A"), QStringLiteral("CODE_LANGUE_2")},
        {inscrit, kColLM1, QStringLiteral("N"), QStringLiteral("CODE_LANGUE")},
        {inscrit, kColRM, QString(), QStringLiteral("CODE_RELIGION")}, // a blank option is written blank
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.champ.toStdString());
        QTreeWidgetItem *l = Ligne(form->TreeGrille, c.eleve->ELEVE_ID);
        ASSERT_NE(l, nullptr);
        ASSERT_TRUE(form->TreeGrilleValidateEditText(l, c.colonne, c.texte));
        EXPECT_EQ(l->text(c.colonne), c.texte);
        EXPECT_EQ(LignesProchaines(c.eleve->ELEVE_ID), 1);
        EXPECT_EQ(Colonne(c.champ, c.eleve->ELEVE_ID), c.texte);
    }
    // Typing options for a pupil with an ordinary row must not turn it into a provisional one,
    // which would carry O here.
    EXPECT_TRUE(Colonne(QStringLiteral("TEMPORAIRE"), inscrit->ELEVE_ID).isEmpty());
    EXPECT_EQ(Colonne(QStringLiteral("CODE_IMPLANTATION"), inscrit->ELEVE_ID), QStringLiteral("Z"));
    EXPECT_EQ(Colonne(QStringLiteral("SOUS_CLASSE"), inscrit->ELEVE_ID), QStringLiteral("B"));
    EXPECT_TRUE(none.Shown().isEmpty());
}

// The trees are built at opening and read a node's pupils when it is first
// opened; a next-year row with a free date carries its picture, and a row
// typed into before its class was opened keeps the pupil's choices.
TEST_F(ConceptionFixture, NodesAreFilledWhenOpened)
{
    ASSERT_EQ(eleves.size(), 2);
    for (TEleve *e : eleves)
        InsereLigneOrdinaire(e, QStringLiteral("A"));
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE ETUDES SET DATE_LIBRE = :dLibre WHERE ANNEE_SCOLAIRE = :iAnnee AND "
                                   "ELEVE_ID = :iEleve"));
        // The second pupil alone gets a free date, which gives the picture check below one row
        // with it and one without.
        q.ParamByName(QStringLiteral("dLibre")).SetAsDateTime(TDateTime::EncodeDate(school.year + 1, 10, 2));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year + 1);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleves[1]->ELEVE_ID);
        q.ExecSQL();
    }
    Show();
    ScriptedMessageResponder none;

    for (QTreeWidget *tree : {form->TreeNewClasse, form->TreeTriGrilles}) {
        SCOPED_TRACE(tree->objectName().toStdString());
        int lus = 0;
        // Adds 1 for a row with a non-zero ELEVE_ID. The tree is walked by hand because Ligne
        // would open the very nodes whose emptiness is being checked.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            lus += (*it)->data(0, kConceptionRoleEleve).toInt() ? 1 : 0;
        EXPECT_EQ(lus, 0) << "no pupil is read before his node is opened";
        EXPECT_GT(tree->topLevelItemCount(), 0);
    }
    // This year's tree lists its pupils, their next-year cells still unread.
    QTreeWidgetItem *avant = nullptr;
    // Walked by hand for the same reason: the row found must still sit under a closed node.
    for (QTreeWidgetItemIterator it(form->TreeGrille); *it && !avant; ++it)
        if ((*it)->data(0, kConceptionRoleEleve).toInt() == eleves[0]->ELEVE_ID)
            avant = *it;
    ASSERT_NE(avant, nullptr);
    EXPECT_TRUE(avant->text(kColAnnee).isEmpty());
    EXPECT_FALSE(avant->parent()->isExpanded());

    // Typed into unopened: the other cells are the pupil's, not blanks.
    ASSERT_TRUE(form->TreeGrilleValidateEditText(avant, kColLM1, QStringLiteral("N")));
    EXPECT_EQ(Colonne(QStringLiteral("CODE_RELIGION"), eleves[0]->ELEVE_ID), QStringLiteral("M"));
    EXPECT_EQ(Colonne(QStringLiteral("CLASSE_CODE"), eleves[0]->ELEVE_ID), classeSuivante);
    EXPECT_EQ(Colonne(QStringLiteral("CODE_LANGUE"), eleves[0]->ELEVE_ID), QStringLiteral("N"));
    EXPECT_EQ(avant->text(kColAnnee), classeSuivante);
    EXPECT_EQ(avant->text(kColRM), QStringLiteral("M"));

    // Opened: the free date's picture on its pupil only.
    const struct
    {
        // An index into eleves, not an ELEVE_ID. An image of -1 means no picture, and the icon
        // must then be null too.
        int eleve;
        int image;
    } images[] = {{0, -1}, {1, kImageDateLibreGrille}};
    for (const auto &c : images) {
        QTreeWidgetItem *l = Ligne(form->TreeNewClasse, eleves[c.eleve]->ELEVE_ID);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(ImageEtat(l), c.image);
        EXPECT_EQ(l->icon(0).isNull(), c.image < 0);
    }

    // The statistics of a class appear with its level's opening and count
    // each of its pupils once.
    Deploie(form->TreeTriGrilles);
    int classes = 0;
    for (QTreeWidgetItemIterator it(form->TreeTriGrilles); *it; ++it) {
        QTreeWidgetItem *n = *it;
        // A node is taken for a class when its first child is a pupil; a level, whose children are
        // not pupils, is skipped.
        if (n->childCount() == 0 || !n->child(0)->data(0, kConceptionRoleEleve).toInt())
            continue;
        ++classes;
        // Columns 1 and 2 share out the pupils between them: with 12 and 9 the node must have 21
        // children. The counter makes sure the loop did not pass without checking a single class.
        EXPECT_EQ(n->text(1).toInt() + n->text(2).toInt(), n->childCount()) << n->text(0).toStdString();
    }
    EXPECT_GT(classes, 0);
    EXPECT_TRUE(none.Shown().isEmpty());
}

// A row another workstation changed since the window read it is refused:
// the message is shown, the other write stays and the cell is unchanged.
TEST_F(ConceptionFixture, ARowChangedElsewhereIsRefused)
{
    ASSERT_EQ(eleves.size(), 2);
    TEleve *inscrit = eleves[1];
    const int etude = InsereLigneOrdinaire(inscrit, QStringLiteral("Z"));
    Show();
    // The change has to come after Show: made earlier, it would be part of what the form reads at
    // opening, and there would be nothing to refuse.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("UPDATE ETUDES SET CODE_LANGUE = :sLangue, DATE_MAJ = :dMaj WHERE ETUDE_ID = :iId"));
    q.ParamByName(QStringLiteral("sLangue")).SetAsString(QStringLiteral("D"));
    // Moves the stamp from the 2 May of InsereLigneOrdinaire to 3 June, so the stored date no
    // longer matches the one on the row when the form was shown.
    q.ParamByName(QStringLiteral("dMaj")).SetAsDateTime(TDateTime::EncodeDate(school.year, 6, 3));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(etude);
    q.ExecSQL();

    QTreeWidgetItem *l = Ligne(form->TreeGrille, inscrit->ELEVE_ID);
    ASSERT_NE(l, nullptr);
    const QString avant = l->text(kColLM1);
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_FALSE(form->TreeGrilleValidateEditText(l, kColLM1, QStringLiteral("A")));
    ASSERT_EQ(boxes.Shown().size(), 1);
    // The wording is left open; the test asks for an error with some text.
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_FALSE(boxes.Shown()[0].text.isEmpty());
    EXPECT_EQ(l->text(kColLM1), avant);
    // D is the other workstation's value. Finding A here would mean that its change had been
    // overwritten.
    EXPECT_EQ(Colonne(QStringLiteral("CODE_LANGUE"), inscrit->ELEVE_ID), QStringLiteral("D"));
}

// The two forecast lists of a next-year group: their rows, columns and
// variables; without a group, the message and no report.
TEST_F(ConceptionFixture, ForecastListsOfTheSelectedGroup)
{
    ASSERT_EQ(eleves.size(), 2);
    ASSERT_GE(grilles.size(), 1);
    const QString descriptif =
        FirstValue(QStringLiteral("SELECT DESCRIPTIF FROM GRILLE WHERE CLASSE_CODE = '2G' AND GRILLE_CODE = '%1'")
                       .arg(grilles[0]))
            .toString();
    // The reports print the grid's description, or its code when the description is empty or made
    // of spaces.
    const QString grilleImprimee = descriptif.trimmed().isEmpty() ? grilles[0] : descriptif;
    // Fixes the time printed in DateHeure, so that "14/03/... 09:05" can be expected literally
    // below.
    Clock::SetFixed(TDateTime::EncodeDateTime(school.year + 1, 3, 14, 9, 5, 0, 0));
    Show();
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        // With no current item there is no group to report on.
        form->TreeNewClasse->setCurrentItem(nullptr);
        EXPECT_EQ(form->PrepareRapport(0), nullptr);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez sélectionner une classe"));
    }
    ScriptedMessageResponder none;
    // One line for each pupil, in the order religion, LM1, LM2, LM3. This gives one Catholique and
    // one "sans religion", one Anglais and one Néerlandais, one Allemand and one "sans langue",
    // then two "sans langue" for the third language.
    const QString options[2][4] = {{QStringLiteral("C"), QStringLiteral("A"), QString(), QString()},
                                   {QString(), QStringLiteral("N"), QStringLiteral("D"), QString()}};
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem *l = Ligne(form->TreeGrille, eleves[i]->ELEVE_ID);
        ASSERT_NE(l, nullptr);
        // Both pupils get the same class and grid so that they land in one group of TreeNewClasse.
        // The childCount of 2 checked below confirms that nobody else is in it, on which the
        // expected totals depend.
        ASSERT_TRUE(form->TreeGrilleValidateEditText(l, kColAnnee, classeSuivante));
        ASSERT_TRUE(form->TreeGrilleValidateEditText(l, kColGrille, grilles[0]));
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(form->TreeGrilleValidateEditText(l, kColRM + k, options[i][k]));
    }
    EXPECT_TRUE(none.Shown().isEmpty());
    QTreeWidgetItem *pupil = Ligne(form->TreeNewClasse, eleves[0]->ELEVE_ID);
    ASSERT_NE(pupil, nullptr);
    const QString groupe = pupil->parent()->text(0);
    ASSERT_EQ(pupil->parent()->childCount(), 2);
    // The selected item is a pupil, not the group row; the report must still cover the pupil's
    // whole group.
    form->TreeNewClasse->setCurrentItem(pupil);

    int garcons = 0;
    // Whatever is not F counts as a boy and the girls are the rest, so the two lines add up to 2
    // for any demo data.
    for (TEleve *e : eleves)
        garcons += e->GetInfo().SEXE_TYPE == QLatin1String("F") ? 0 : 1;
    // A choice that no pupil made has no line: under the third language there is just "sans
    // langue". An empty pair separates two sections.
    const QList<QStringList> attendu0 = {
        {"Elèves", ""},
        {"Garçon(s)", QString::number(garcons)},
        {"Fille(s)", QString::number(2 - garcons)},
        {"Total", "2"},
        {"", ""},
        {"Religion", ""},
        {"Catholique", "1"},
        {"sans religion", "1"},
        {"", ""},
        {"Langue Moderne 1", ""},
        {"Anglais", "1"},
        {"Néerlandais", "1"},
        {"", ""},
        {"Langue Moderne 2", ""},
        {"Allemand", "1"},
        {"sans langue", "1"},
        {"", ""},
        {"Langue Moderne 3", ""},
        {"sans langue", "2"},
        {"", ""},
        {"Options", ""},
        {grilleImprimee, "2"},
    };
    struct Cas
    {
        int index;
        QStringList titres;
        QList<int> largeurs;
        QList<QStringList> lignes;
    };
    QList<QStringList> attendu1;
    for (int i = 0; i < pupil->parent()->childCount(); ++i) {
        QTreeWidgetItem *l = pupil->parent()->child(i);
        // The name and the four options are copied from the tree, so the second report is held to
        // the tree's rows in their displayed order. The grid column carries the printed name
        // worked out above.
        attendu1 << QStringList{l->text(0), grilleImprimee, l->text(4), l->text(5), l->text(6), l->text(7)};
    }
    const Cas cas[] = {
        {0, {" ", groupe}, {250, 100}, attendu0},
        {1, {"Nom de l'élève", "Grille", "R/M", "LM1", "LM2", "LM3"}, {200, 240, 50, 50, 50, 50}, attendu1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.index);
        std::unique_ptr<TRapportListe> rapport = form->PrepareRapport(c.index);
        ASSERT_NE(rapport, nullptr);
        // The title takes its year label from the form's EcoleSauvegarde, whereas AnneeScolaire
        // below takes it from the ecole given to Show.
        EXPECT_EQ(rapport->Name(), QStringLiteral("Prévision des classes pour l'année Scolaire ") +
                                       form->EcoleSauvegarde()->GetLibelleAnneeScolaire());
        ASSERT_EQ(rapport->ColumnCount(), c.titres.size());
        for (int k = 0; k < c.titres.size(); ++k) {
            EXPECT_EQ(rapport->ColumnTitle(k), c.titres[k]);
            EXPECT_EQ(rapport->ColumnWidth(k), c.largeurs[k]);
        }
        // One record a row, its cells in the fields COL0, COL1...
        QList<QStringList> lignes;
        for (int r = 0; r < rapport->Tree()->topLevelItemCount(); ++r) {
            const QStringList champs = rapport->Tree()->topLevelItem(r)->data(0, kRoleChampsRapport).toStringList();
            QStringList cells;
            for (int k = 0; k < c.titres.size(); ++k)
                cells << ReportFieldValue(champs, QStringLiteral("COL") + QString::number(k));
            lignes << cells;
        }
        EXPECT_EQ(lignes, c.lignes);
        const QStringList &vars = rapport->Variables();
        EXPECT_EQ(ReportFieldValue(vars, QStringLiteral("NomEcole")), GlobalParams.NOM_ECOLE);
        EXPECT_EQ(ReportFieldValue(vars, QStringLiteral("AnneeScolaire")), ecole->GetLibelleAnneeScolaire());
        EXPECT_EQ(ReportFieldValue(vars, QStringLiteral("NomRapportSSTitre")), groupe);
        EXPECT_EQ(ReportFieldValue(vars, QStringLiteral("DateHeure")),
                  QStringLiteral("14/03/%1 09:05").arg(school.year + 1));

        // Printed over two pages: heading, column titles and page number on
        // each, every row's values, all within the margins.
        for (int r = 1; r <= 70; ++r) {
            // These rows come after the comparison above so as not to disturb it. The first arg
            // fills both %1, so column 0 of row 70 gives COL0=L70C0.
            QStringList champs;
            for (int k = 0; k < c.titres.size(); ++k)
                champs << QStringLiteral("COL%1=L%2C%1").arg(k).arg(r);
            AddReportItem(rapport->Tree(), nullptr, QString::number(r), champs);
        }
        ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
        const auto &pages = rapport->Report().Pages();
        EXPECT_GE(pages.size(), 2u);
        QStringList titres;
        // The first title of report 0 is a single space, which cannot be looked for on a page.
        for (const QString &t : c.titres)
            if (!t.trimmed().isEmpty())
                titres << t;
        pagesdocument::AttendListe(pages,
                                   {rapport->Name(), GlobalParams.NOM_ECOLE, ecole->GetLibelleAnneeScolaire(), groupe},
                                   titres);
        const QString tout = pagesdocument::TexteDocument(pages);
        // L70C0 belongs to the last row added, so finding it shows that printing went on to the
        // end.
        QStringList valeurs{QStringLiteral("14/03/%1 09:05").arg(school.year + 1), QStringLiteral("L70C0")};
        // Blank cells are left out because contains is true for an empty string and would prove
        // nothing.
        for (const QStringList &ligne : c.lignes)
            for (const QString &v : ligne)
                if (!v.isEmpty())
                    valeurs << v;
        for (const QString &v : valeurs)
            EXPECT_TRUE(tout.contains(v)) << v.toStdString() << "\n" << tout.toStdString();
    }
}

// Both entries of the "Etablissement" tab dock the window on the main
// window's year, the statistics one on "Tri des grilles"; the print request
// offers the two forecast lists.
TEST_F(ConceptionFixture, CommandsDockTheWindowAndOfferTheForecasts)
{
    // The commands are registered before the main window is built, whose barModule is then
    // searched for their actions.
    RegisterConceptionClasseCommands();
    auto main = MainEtablissement();

    struct Cas
    {
        const char *commande;
        const char *libelle;
        int onglet;
    };
    const Cas cas[] = {
        {"mnuConceptionClasses", "Conception des classes", 0},
        {"mnuStatistiquesConceptionClasses", "Statistiques de la conception des classes", 2},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.commande);
        QAction *action = main->barModule->findChild<QAction *>(QString::fromLatin1(c.commande));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.libelle));
        action->trigger();
        auto *docked = qobject_cast<TFrmConceptionClasse *>(main->DockedForm());
        ASSERT_NE(docked, nullptr);
        EXPECT_EQ(docked->pgConception->currentIndex(), c.onglet);
        // The fixture's Show is not called here, so these rows show that docking alone loads a
        // school into the form.
        EXPECT_GT(docked->TreeGrille->topLevelItemCount(), 0);
    }

    // Records the print offers and their senders; other events give null from FromEvent and are
    // ignored. The form is not told about this widget, so its answer has to reach it without being
    // addressed to it.
    struct Receveur : QWidget
    {
        QList<QStringList> offres;
        QList<QObject *> expediteurs;
        void customEvent(QEvent *event) override
        {
            if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event)) {
                offres << o->Reports;
                expediteurs << o->Sender;
            }
        }
    } receveur;
    TWindowMessage demande(MSG_IMPRESSION);
    // sendEvent returns once the form has handled the request, so the offer can be checked at
    // once, without running an event loop.
    QCoreApplication::sendEvent(main->DockedForm(), &demande);
    ASSERT_EQ(receveur.offres.size(), 1);
    // The counting list comes first and the pupil list second, the same order as the indexes 0 and
    // 1 given to PrepareRapport.
    EXPECT_EQ(receveur.offres[0], (QStringList{QStringLiteral("Liste de comptabilisation des élèves"),
                                               QStringLiteral("Liste des élèves triée par critère")}));
    EXPECT_EQ(receveur.expediteurs[0], main->DockedForm());
    // The window goes before its commands are unregistered. Both names are removed so that they do
    // not stay registered for later tests.
    main.reset();
    UnregisterModuleCommand(QStringLiteral("mnuConceptionClasses"));
    UnregisterModuleCommand(QStringLiteral("mnuStatistiquesConceptionClasses"));
}

} // namespace
