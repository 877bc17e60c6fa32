// The grid attribution page of the attribution wizard over the demo school:
// what it draws comes from the grids' class-subject lists, what the user types,
// clicks and presses reaches those lists, and refusals are shown. Nothing is
// written to the database.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/AttributionEtat.h"
#include "organisation/AttributionGrilles.h"
#include "organisation/ui/Attribution_Grilles.h"
#include "platform/TQuery.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <memory>

namespace {

// Each test opens the page on an in-memory attribution state, calls the page's handlers or clicks
// its buttons, and then compares the table with the class-subject lists held by that state. The
// fixture constructor fills the database and builds the school, and Ouvre then opens the state and
// puts a page on it, so the global parameters a test changes must be set before Ouvre. This base
// exists for its constructor: bases are built before members, so the demo schema is registered
// before the data module and the school are constructed.
struct PageGrillesSchemaFirst
{
    PageGrillesSchemaFirst() { RegisterDemoSchema(); }
};

// The demo school with two class subjects in every grid of the year: the
// first subject with the first teacher as common teacher, then the second.
class PageGrillesFixture : private PageGrillesSchemaFirst, public ::testing::Test
{
protected:
    // The order matters: the school gives the year, the year goes into the global parameters, the
    // class subjects are stored, and only then is the TEcole built for that year.
    PageGrillesFixture()
    {
        school = BuildSchoolFixture();
        GlobalParams.ANNEE = school.year;
        // The column set is computed from the global parameters, so these flags are fixed here and
        // no earlier value can shift the column indexes the tests look up.
        GlobalParams.BUL_MODULE = false;
        GlobalParams.BUL_PONDER = false;
        GlobalParams.DASPA_EXP = false;
        GlobalParams.SRCINFELEV = QString();
        // The pairs are collected first and the reading query ends with its block, so no insert
        // runs while that cursor is open. DISTINCT gives one entry per grid, hence exactly two
        // inserted rows for each.
        QList<QPair<QString, QString>> grilles;
        {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral("SELECT DISTINCT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = "
                                       ":ANNEE ORDER BY CLASSE_CODE, GRILLE_CODE"));
            q.ParamByName(QStringLiteral("ANNEE")).SetAsInteger(school.year);
            for (q.Open(); !q.Eof(); q.Next())
                grilles.append({q.Fields(0).AsString(), q.Fields(1).AsString()});
        }
        // Incremented before use: the first grid gets 710001 and 710002, the second 710003 and
        // 710004, so ids never repeat across grids.
        int id = 710000;
        for (const auto &[classe, grille] : grilles)
            for (int pos = 0; pos < 2; ++pos) {
                TQuery q(DataModule1->DBItm);
                q.SQL().Add(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                                           "ANNEESCOLAIRE, MATIEREID, NB_HEURE_MATIERE, TYPE_MATIERE, POS, PROFID) "
                                           "VALUES (:ID, :CLASSE, :GRILLE, :ANNEE, :MATIERE, 2, '0', :POS, :PROF)"));
                Bind(q, "ID", ++id);
                Bind(q, "CLASSE", classe);
                Bind(q, "GRILLE", grille);
                Bind(q, "ANNEE", school.year);
                Bind(q, "MATIERE", school.subjectIds.at(pos));
                Bind(q, "POS", pos + 1);
                // An empty QVariant stores NULL, so the second class subject has no teacher; the
                // tests rely on that for the blank teacher cell of row 2.
                Bind(q, "PROF", pos == 0 ? QVariant(school.teacherIds.first()) : QVariant());
                q.ExecSQL();
            }
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    // The page works on etat, so it is destroyed before etat is closed, and both happen while
    // ecole, which etat was opened with, still exists.
    ~PageGrillesFixture() override
    {
        page.reset();
        etat.Ferme();
    }

    // etat is opened before the page is built on it, and the page is filled before it is shown. A
    // failed assertion here returns from this helper only and leaves page null for the calling
    // test.
    void Ouvre()
    {
        etat.Ouvre(ecole.get(), false, false);
        // The copy test needs a grid with another one above it, so two are the minimum.
        ASSERT_GE(etat.Grilles.size(), 2);
        page = std::make_unique<TPageAttributionGrilles>(etat, QStringLiteral("Recopier grille 2025-2026"));
        page->resize(1100, 500);
        page->Remplit();
        page->show();
        page->Montre();
    }

    // Looked up again at each call from the page's current grid, so the result follows
    // SelectionneGrille; a reference kept across a grid change would still mean the former grid.
    TMatieresClasse &Liste() { return *etat.MatieresClasse(page->GrilleCourante()); }
    QTableWidget &Grid() { return *page->grdAttribution; }
    // A column that is not shown, a cell without an item and an empty cell all give an empty
    // string, so comparing with "" does not tell them apart.
    QString Cellule(int row, TChampAttribution champ) const
    {
        const int c = Colonne(champ);
        return c >= 0 && page->grdAttribution->item(row, c) ? page->grdAttribution->item(row, c)->text() : QString();
    }
    // Recomputed from the global parameters at the time of the call, so it matches the table only
    // while those are unchanged since the page was drawn. With the weighting on, the June points
    // are at index 7; a column that is not shown gives -1.
    int Colonne(TChampAttribution champ) const
    {
        const auto colonnes = ColonnesAttribution(TReglagesAttribution::DepuisParametres(), page->GrilleCourante());
        for (int c = 0; c < colonnes.size(); ++c)
            if (colonnes.at(c).champ == champ)
                return c;
        return -1;
    }
    QStringList Titres() const
    {
        QStringList t;
        for (int c = 0; c < page->grdAttribution->columnCount(); ++c)
            t << page->grdAttribution->horizontalHeaderItem(c)->text();
        return t;
    }
    // The match is exact, case included. Null means no such subject, which is how a test proves
    // that answering "No" created nothing.
    TMatiere *MatiereNommee(const QString &nom) const
    {
        for (int i = 0; i < etat.Matieres->Count(); ++i)
            if (etat.Matieres->GetItem(i)->LIBELLE_OFFICIEL == nom)
                return etat.Matieres->GetItem(i);
        return nullptr;
    }

    // Members are destroyed in reverse order, so page goes before etat, etat before ecole, and the
    // data module and the globals snapshot outlast them. Keep this order when adding a member.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TAttributionEtat etat;
    std::unique_ptr<TPageAttributionGrilles> page;
};

QStringList PageGrillesBoites(const ScriptedMessageResponder &boxes)
{
    QStringList t;
    for (const MessageRequest &b : boxes.Shown())
        t << b.text;
    return t;
}

TEST_F(PageGrillesFixture, DrawsTheFirstGridWithTheColumnsOfTheWeighting)
{
    struct Cas
    {
        bool pondere;
        QStringList titres;
    };
    const QList<Cas> cas = {
        {false, {"Matieres", "Heures", "Professeurs", "N/A", "Catégorie", "Code", "E.I.", "Pas Ex.", "F.C."}},
        {true,
         {"Matieres", "Heures", "Professeurs", "N/A", "Catégorie", "Points Période", "Points Déc.", "Points Juin"}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.pondere);
        // The second pass finds the first pass's page still open: it is dropped, the state is
        // closed, and the flag is changed before Ouvre so that the new page is drawn with the new
        // columns.
        page.reset();
        etat.Ferme();
        GlobalParams.BUL_PONDER = c.pondere;
        Ouvre();
        TClasse *premiere = etat.Grilles.first();
        // Nothing has been clicked yet, so the first grid has to be selected by the opening
        // itself.
        ASSERT_EQ(page->GrilleCourante(), premiere);
        EXPECT_EQ(page->TreeView1->topLevelItem(0)->text(0), premiere->ClasseCode + " " + premiere->GrilleCode);
        EXPECT_EQ(Titres(), c.titres);
        EXPECT_TRUE(Grid().item(0, 0)->text().startsWith(premiere->ClasseCode + "  -  Options : "));
        // Title row, the two class subjects in POS order, one empty row.
        ASSERT_EQ(Grid().rowCount(), 4);
        const TMatiereClasse *premier = page->MatiereClasseLigne(1);
        ASSERT_NE(premier, nullptr);
        EXPECT_EQ(premier->Matiere->LIBELLE_OFFICIEL, Cellule(1, TChampAttribution::Matiere));
        EXPECT_EQ(Cellule(1, TChampAttribution::Heures), "2");
        EXPECT_EQ(Cellule(1, TChampAttribution::Professeur), premier->Professeur->GetFullName());
        EXPECT_EQ(Cellule(1, TChampAttribution::Categorie), "Cours Généraux");
        EXPECT_EQ(Cellule(2, TChampAttribution::Professeur), "");
        // The empty last row is for input and has no class subject behind it, so callers must
        // expect null there.
        EXPECT_EQ(page->MatiereClasseLigne(3), nullptr);
        EXPECT_FALSE(page->btnRecopieGrilleAnneePrec->isEnabled()) << "the grid has class subjects";
        EXPECT_FALSE(page->btnRecopieGrillePrecedente->isEnabled());
        EXPECT_EQ(page->btnRecopieGrilleAnneePrec->text(), "Recopier grille 2025-2026");
    }
}

TEST_F(PageGrillesFixture, TypedValuesReachTheGridListAndRefusalsAreShown)
{
    GlobalParams.BUL_PONDER = true;
    Ouvre();
    TMatiereClasse *premier = page->MatiereClasseLigne(1);
    const QString dejaLa = premier->Matiere->LIBELLE_OFFICIEL;
    const int juin = Colonne(TChampAttribution::PointsJuin);
    const int matiere = Colonne(TChampAttribution::Matiere);
    const int heures = Colonne(TChampAttribution::Heures);

    // One answer per expected box, in order: the refused decimal, the subject already in the grid,
    // then the unknown subject refused and accepted. The two valid edits before them must not
    // consume any.
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::No, MessageAnswer::Yes};
    // Hours accept a decimal comma, "3,5" being stored as 3.5, whereas the maximum points below
    // take whole numbers only.
    page->grdAttributionCellEdited(1, heures, "3,5");
    EXPECT_DOUBLE_EQ(premier->NB_HEURE_MATIERE, 3.5);
    page->grdAttributionCellEdited(1, juin, "40");
    EXPECT_EQ(premier->MAX_BILAN2, 40);
    EXPECT_EQ(Grid().item(1, juin)->text(), "40");

    // A decimal is refused, said, and leaves the stored maximum as it was.
    page->grdAttributionCellEdited(1, juin, "12.5");
    EXPECT_EQ(premier->MAX_BILAN2, 40);
    // The cell is emptied rather than set back to 40, so after a refusal the table and the list
    // differ.
    EXPECT_EQ(Grid().item(1, juin)->text(), "");

    // The grid's own subject again on the empty row: refused, nothing joins.
    page->grdAttributionCellEdited(3, matiere, dejaLa);
    EXPECT_EQ(Liste().Count(), 2);
    EXPECT_EQ(Grid().item(3, matiere)->text(), "");

    // An unknown subject: "No" empties the cell, "Yes" creates and assigns it.
    page->grdAttributionCellEdited(3, matiere, "Zythologie");
    EXPECT_EQ(MatiereNommee("Zythologie"), nullptr);
    EXPECT_EQ(Grid().item(3, matiere)->text(), "");
    page->grdAttributionCellEdited(3, matiere, "Zythologie");
    // These assertions stop the test before the next lines dereference the class subject of row 3,
    // which is null if nothing was assigned.
    ASSERT_NE(MatiereNommee("Zythologie"), nullptr);
    ASSERT_EQ(Liste().Count(), 3);
    // Pointers are compared: the class subject must refer to the very object in the state's
    // subject list, not to a copy with the same name.
    EXPECT_EQ(page->MatiereClasseLigne(3)->Matiere, MatiereNommee("Zythologie"));
    EXPECT_TRUE(etat.MatieresChoisies.contains(page->MatiereClasseLigne(3)));

    const QStringList vues = PageGrillesBoites(boxes);
    ASSERT_EQ(vues.size(), 4);
    EXPECT_TRUE(vues.at(0).contains("nombres entiers")) << vues.at(0).toStdString();
    EXPECT_EQ(vues.at(1), "La matiere est déjà attribuée");
    EXPECT_EQ(vues.at(2), "Cette matière n'est pas reprise dans la liste des matières.\n\rVoulez-vous l'ajouter ?");
}

TEST_F(PageGrillesFixture, ClicksAndActionButtonsReachTheRules)
{
    Ouvre();
    // Both pointers are taken before anything moves, so the checks below follow the objects while
    // their row numbers change.
    TMatiereClasse *premier = page->MatiereClasseLigne(1);
    TMatiereClasse *second = page->MatiereClasseLigne(2);
    const int fc = Colonne(TChampAttribution::FormationCommune);

    page->grdAttributionMouseDown(1, fc);
    EXPECT_TRUE(premier->FLG_FORMATION_COMMUNE);
    EXPECT_TRUE(Grid().item(1, fc)->data(Qt::UserRole).toBool()) << "the picture shows 'on'";
    page->grdAttributionMouseDown(1, fc);
    EXPECT_FALSE(premier->FLG_FORMATION_COMMUNE);
    page->grdAttributionMouseDown(1, Colonne(TChampAttribution::Heures));
    EXPECT_FALSE(premier->FLG_FORMATION_COMMUNE) << "only the flag columns flip";

    // The action buttons work on the current cell, so it is set before each click.
    Grid().setCurrentCell(1, 0);
    page->PNGButton2->click(); // "Descendre la matière"
    EXPECT_EQ(page->MatiereClasseLigne(1), second);
    EXPECT_EQ(page->MatiereClasseLigne(2), premier);
    EXPECT_GT(premier->POS, second->POS);

    // The move down put this class subject on row 2, so that is the row to select now.
    Grid().setCurrentCell(2, 0);
    page->PNGButton7->click(); // "Désatribuer profess."
    EXPECT_EQ(premier->Professeur, nullptr);
    EXPECT_EQ(Cellule(2, TChampAttribution::Professeur), "");

    Grid().setCurrentCell(1, 0);
    page->PNGButton6->click(); // "Désatribuer matière"
    // The detached class subject is only looked for by its address; nothing is read through the
    // pointer after the removal.
    EXPECT_FALSE(Liste().Contains(second));
    EXPECT_EQ(page->MatiereClasseLigne(1), premier);
}

TEST_F(PageGrillesFixture, CopiesTheGridAboveOnlyIntoAnEmptyGrid)
{
    Ouvre();
    TClasse *dessus = etat.Grilles.at(0);
    page->SelectionneGrille(etat.Grilles.at(1));
    ASSERT_EQ(page->GrilleCourante(), etat.Grilles.at(1));
    // Qt ignores click() on a disabled button, so the two class subjects must still be there.
    page->btnRecopieGrillePrecedente->click(); // disabled: the grid is not empty
    EXPECT_EQ(Liste().Count(), 2);
    // Row 1 is taken both times, because removing the first class subject moves the second one up
    // into its place.
    for (int fois = 0; fois < 2; ++fois) {
        Grid().setCurrentCell(1, 0);
        page->PNGButton6->click();
    }
    ASSERT_EQ(Liste().Count(), 0);
    EXPECT_TRUE(page->btnRecopieGrillePrecedente->isEnabled());
    EXPECT_TRUE(page->btnRecopieGrilleAnneePrec->isEnabled());

    // No earlier year has the grid: F8 asks which grid to copy; cancelled, the
    // grid stays empty.
    QStringList dialogues;
    {
        // The handler answers modal dialogs only until this block ends. The list it fills is
        // declared outside, so it can be checked afterwards.
        ScopedModalHandler annule([&dialogues](QDialog &d) {
            dialogues << d.metaObject()->className();
            return int(QDialog::Rejected);
        });
        QAction *f8 = page->findChild<QAction *>(QStringLiteral("mnuSansProf"));
        ASSERT_NE(f8, nullptr);
        EXPECT_EQ(f8->shortcut(), QKeySequence(Qt::Key_F8));
        // The action is triggered directly, which needs no keyboard focus; its F8 key is checked
        // separately just above.
        f8->trigger();
    }
    EXPECT_EQ(dialogues, QStringList{"TFrmChoixGrille"});
    EXPECT_EQ(Liste().Count(), 0);

    // The copy goes from the first grid into the second, which is current and empty.
    page->btnRecopieGrillePrecedente->click();
    const TMatieresClasse &source = *etat.MatieresClasse(dessus);
    ASSERT_EQ(Liste().Count(), source.Count());
    for (int i = 0; i < source.Count(); ++i) {
        EXPECT_EQ(Liste().GetItem(i)->Matiere, source.GetItem(i)->Matiere);
        EXPECT_EQ(Liste().GetItem(i)->Professeur, source.GetItem(i)->Professeur);
    }
    // The title row and the empty input row are added to the copied ones: two class subjects make
    // four rows.
    EXPECT_EQ(Grid().rowCount(), source.Count() + 2);
    EXPECT_FALSE(page->btnRecopieGrillePrecedente->isEnabled());
}

// The picture's content is not checked, only that the folder can be made and the file saved. The
// folder is a build-time string literal, as QStringLiteral requires.
TEST_F(PageGrillesFixture, Screenshot)
{
    Ouvre();
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/attribution-grilles.png")));
}

} // namespace
