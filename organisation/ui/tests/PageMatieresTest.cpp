// The subjects page of the attribution wizard over the demo school, answered
// as a user would: its lists by tab and mode, the refusals, the import and
// the primary school's initialisation, all kept in memory.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "demo/SchoolFixture.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/AttributionEtat.h"
#include "organisation/AttributionMatieres.h"
#include "organisation/ui/Attribution_Matieres.h"
#include "platform/TQuery.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <memory>

namespace {

// Each test opens the page in secondary or fundamental mode over an in-memory state, works its
// fields, tabs and buttons, and compares the displayed rows with the subject objects in that
// state. Most tests run a table of cases and call Ouvre again for each, which reloads the state
// and builds a new page, so edits kept in memory do not pass from one case to the next, while SQL
// changes do. Ouvre also records the stored rows, which tests compare after an action to show that
// it stayed in memory. This base registers the schema before the fixture's members are
// constructed.
struct PageMatieresSchemaFirst
{
    PageMatieresSchemaFirst() { RegisterDemoSchema(); }
};


// Every stored subject and class subject, to show that nothing was written.
QStringList StockagePageMatieres()
{
    QStringList lignes;
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, CODE_LIEN, CODE_OFFICIEL "
                               "FROM MATIERES ORDER BY MATIEREID"));
    q.Open();
    for (; !q.Eof(); q.Next())
        lignes << QStringLiteral("%1|%2|%3|%4|%5")
                      .arg(q.FieldByName(QStringLiteral("MATIEREID")).AsInteger())
                      .arg(q.FieldByName(QStringLiteral("LIBELLE_OFFICIEL")).AsString(),
                           q.FieldByName(QStringLiteral("TYPE_MATIERE")).AsString(),
                           q.FieldByName(QStringLiteral("CODE_LIEN")).AsString())
                      .arg(q.FieldByName(QStringLiteral("CODE_OFFICIEL")).AsInteger());
    TQuery n(DataModule1->DBItm);
    n.SQL().Add(QStringLiteral("SELECT COUNT(*) AS N FROM MATIERES_CLASSES"));
    n.Open();
    lignes << QStringLiteral("classes:%1").arg(n.FieldByName(QStringLiteral("N")).AsInteger());
    return lignes;
}

// The kind goes before the text because the same duplicate message is expected as an error when
// adding and as a plain box when modifying. Kinds without a name of their own here become "other".
QStringList BoitesPageMatieres(const ScriptedMessageResponder &boxes)
{
    QStringList vues;
    for (const MessageRequest &b : boxes.Shown())
        vues << QStringLiteral("%1: %2").arg(b.kind == MessageKind::Error     ? "error"
                                             : b.kind == MessageKind::Warning ? "warning"
                                             : b.kind == MessageKind::Plain   ? "plain"
                                                                              : "other",
                                             b.text);
    return vues;
}

// Expected from adding, modifying, importing and initialising alike; the import adds the line
// number after it.
const QString kPageMatieresDoublon =
    QStringLiteral("Une matière avec un nom identique existe déjà dans le système");
const QString kPageMatieresAttribuee = QStringLiteral(
    "Cette matière ne peut être supprimée car celle-ci est attribuée à une ou plusieurs grille.");

// The demo school plus a girls/boys course with an option code (on no tab),
// a general course with an option code, a fundamental course evaluated
// progressively and a fundamental philosophical course.
class PageMatieresFixture : private PageMatieresSchemaFirst, public ::testing::Test
{
protected:
    // Members are initialised in the order they are declared, so the school is built after the
    // globals snapshot and the data module.
    PageMatieresFixture() : school(BuildSchoolFixture())
    {
        GlobalParams.ANNEE = school.year;
        GlobalParams.BUL_MODULE = false;
        // The ids start at 90001 so that a test can remove these four together with "MATIEREID >=
        // 90000". The last column is the level: NULL for the first two, which are secondary
        // subjects, and 1 for the two fundamental ones.
        ExecSql(QStringLiteral(
            "INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, CODE_LIEN, TYPE_SOUSMATIERE, "
            "FLG_EVAL_PROGRESSIVE, FLG_FONDAMENTAL) VALUES "
            "(90001, 'Couture', '3', 'F', '0', NULL, NULL), (90002, 'Atelier lien', '0', 'X', '0', NULL, "
            "NULL), "
            "(90003, 'Rythmique', '0', NULL, '0', 1, 1), (90004, 'Religion primaire', '1', 'R', '0', NULL, "
            "1)"));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    // The page goes first because it works on etat, and etat is closed while ecole is still alive.
    ~PageMatieresFixture() override
    {
        page.reset();
        etat.Ferme();
    }

    // May be called several times in a test. The old page is dropped before etat is reopened, so
    // no page is left looking at lists that are being replaced; pointers to subjects or grids
    // taken before the call must not be used after it.
    void Ouvre(bool fondamental)
    {
        page.reset();
        etat.Ouvre(ecole.get(), fondamental, false);
        page = std::make_unique<TPageMatieres>(etat);
        page->resize(800, 500);
        page->Remplit();
        page->show();
        // Taken once the page is open, so a later comparison covers what the user's actions did. A
        // test that writes to the database itself after this point has to take the snapshot again.
        stocke = StockagePageMatieres();
    }

    QStringList Lignes() const
    {
        QStringList textes;
        for (int r = 0; r < page->grdMatieres->rowCount(); ++r)
            textes << page->grdMatieres->cellText(r, 0);
        return textes;
    }
    // The comparison is exact, case included, and gives -1 when the name is not displayed on the
    // current tab.
    int LigneDe(const QString &libelle) const { return static_cast<int>(Lignes().indexOf(libelle)); }
    // Selecting the cell and handling the click are two steps here: the slot is called directly
    // because no mouse event is sent. If the name is missing, the assertion leaves this helper
    // only, not the calling test.
    void Clique(const QString &libelle)
    {
        const int row = LigneDe(libelle);
        ASSERT_GE(row, 0) << libelle.toStdString();
        page->grdMatieres->setCurrentCell(row, 0);
        page->grdMatieresClick();
    }
    // The level is part of the search because a name such as "Français" exists once for each
    // level.
    TMatiere *Matiere(const QString &libelle, bool fondamental) const
    {
        for (int i = 0; i < etat.Matieres->Count(); ++i)
            if (etat.Matieres->GetItem(i)->LIBELLE_OFFICIEL == libelle &&
                etat.Matieres->GetItem(i)->FLG_FONDAMENTAL == fondamental)
                return etat.Matieres->GetItem(i);
        return nullptr;
    }
    // Gives the first grid of the class in the state's order, or null when the class has none.
    TClasse *GrilleDe(const QString &code) const
    {
        for (TClasse *g : etat.Grilles)
            if (g->ClasseCode == code)
                return g;
        return nullptr;
    }
    // Asks whether the widget would show if the page does, so the answer depends on what the page
    // hid and not on the state of its window.
    bool Visible(const QWidget *w) const { return w->isVisibleTo(page.get()); }

    // Destruction runs in reverse: the page before etat, etat before ecole, and the data module
    // and the globals snapshot after them.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TAttributionEtat etat;
    std::unique_ptr<TPageMatieres> page;
    QStringList stocke;
};

// Both modes share this list, so "Religion primaire", a fundamental subject, is expected in the
// secondary mode too.
const QStringList kPageMatieresPhilo = {
    QStringLiteral("Morale non confessionnelle"), QStringLiteral("Religion catholique"),
    QStringLiteral("Religion islamique"),         QStringLiteral("Religion orthodoxe"),
    QStringLiteral("Religion primaire"),          QStringLiteral("Religion protestante")};
const QStringList kPageMatieresLangues = {QStringLiteral("Allemand"), QStringLiteral("Anglais"),
                                          QStringLiteral("Néerlandais")};

TEST_F(PageMatieresFixture, ListsEachTabOfEachMode)
{
    const struct
    {
        bool fondamental;
        int onglet;
        // In display order. Accented capitals come after the plain letters, so "Éducation
        // artistique" follows "Sciences" instead of standing among the E's. "Couture" must appear
        // in none of these lists.
        QStringList lignes;
    } cas[] = {
        {false,
         kOngletCoursGeneraux,
         {"Atelier lien", "Biologie", "Chimie", "Cours philosophiques", "Français", "Géographie", "Histoire",
          "Informatique", "Langue moderne I", "Latin", "Mathématique", "Physique", "Sciences",
          "Éducation artistique", "Éducation physique"}},
        {false, kOngletCoursPhilosophiques, kPageMatieresPhilo},
        {false, kOngletCoursLangues, kPageMatieresLangues},
        {true,
         kOngletCoursGeneraux,
         {"Français", "Mathématiques", "Néerlandais", "Psychomotricité", "Rythmique", "Éducation physique",
          "Éveil - formation historique et géographique", "Éveil - initiation scientifique"}},
        {true, kOngletCoursPhilosophiques, kPageMatieresPhilo},
        {true, kOngletCoursLangues, kPageMatieresLangues},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(
            QStringLiteral("fondamental %1, onglet %2").arg(c.fondamental).arg(c.onglet).toStdString());
        Ouvre(c.fondamental);
        // The tab is chosen after the opening because each opening creates a new page with its own
        // tab bar.
        page->TabSet1->setCurrentIndex(c.onglet);
        EXPECT_EQ(Lignes(), c.lignes);
    }
}

TEST_F(PageMatieresFixture, DrawsNamesAndTabsInTheirColours)
{
    Ouvre(true);
    const struct
    {
        int onglet;
        const char *libelle;
        QString couleur; // empty: the default
    } cas[] = {
        {kOngletCoursGeneraux, "Rythmique", QStringLiteral("#6cb6ff")},     // progressive before category
        {kOngletCoursGeneraux, "Français", QStringLiteral("#756a95")},      // CEB - Français
        {kOngletCoursGeneraux, "Mathématiques", QStringLiteral("#756a95")}, // CEB - Mathématique
        {kOngletCoursGeneraux, "Éveil - initiation scientifique", QStringLiteral("#756a95")},
        {kOngletCoursGeneraux, "Psychomotricité", QString()},
        {kOngletCoursPhilosophiques, "Religion catholique", QStringLiteral("#008000")},
        {kOngletCoursLangues, "Anglais", QStringLiteral("#0000ff")},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.libelle);
        page->TabSet1->setCurrentIndex(c.onglet);
        // A name without a colour has no foreground data at all; the invalid variant is turned
        // into an empty string to match the table.
        const QVariant v =
            page->grdMatieres->cellData(LigneDe(QString::fromUtf8(c.libelle)), 0, Qt::ForegroundRole);
        // QColor::name() writes its hexadecimal digits in lower case, hence the lower-case values
        // above, while the category function below returns its own upper-case text.
        EXPECT_EQ(v.isValid() ? v.value<QBrush>().color().name() : QString(), c.couleur);
    }
    // The function is called directly, so categories can be checked without a subject of each on
    // the page. An empty string means the default colour, as for 0, 4 and 14.
    const struct
    {
        int categorie;
        QString couleur;
    } categories[] = {{0, QString()},  {4, QString()},  {3, "#FF00FF"},  {5, "#800000"}, {6, "#FF8000"},
                      {10, "#FF8080"}, {11, "#8D8D8D"}, {12, "#8000FF"}, {14, QString()}};
    for (const auto &c : categories)
        EXPECT_EQ(CouleurCategorieMatiere(c.categorie), c.couleur) << c.categorie;
    EXPECT_TRUE(page->TabSet1->font().bold());
    // The tabs carry the colours of the names they list: green for the philosophical courses and
    // blue for the languages, as in the cells checked above.
    EXPECT_EQ(page->TabSet1->tabTextColor(0), QColor(Qt::black));
    EXPECT_EQ(page->TabSet1->tabTextColor(1), QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(page->TabSet1->tabTextColor(2), QColor(0x00, 0x00, 0xFF));
}

TEST_F(PageMatieresFixture, DetailShowsTheFieldsOfTheTab)
{
    const struct
    {
        bool bulModule;
        int onglet;
        int categorie; // chosen on the general tab
        // The four flags follow the order of the visibility checks below. The progressive
        // evaluation box is expected only in the second case, where the module setting is on and a
        // language is chosen on the general tab.
        bool famille, sousFamille, codeLien, evalProgressive;
        // The category expected in the combo box after the tab is shown. On the philosophical and
        // language tabs the box is hidden, yet the tab itself must set it, for instance from 0 to
        // kMatiereReligion.
        int categorieImposee;
    } cas[] = {
        {false, kOngletCoursGeneraux, 0, true, false, false, false, 0},
        {true, kOngletCoursGeneraux, kMatiereLangue, true, true, false, true, kMatiereLangue},
        {true, kOngletCoursPhilosophiques, 0, false, false, true, false, kMatiereReligion},
        {false, kOngletCoursLangues, 0, false, false, true, false, kMatiereLangue},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.onglet);
        // Set before Ouvre, so that the page is built and filled with the setting of this case.
        GlobalParams.BUL_MODULE = c.bulModule;
        Ouvre(false);
        page->TabSet1->setCurrentIndex(c.onglet);
        // Only the general tab lets the user choose. On the other tabs the test leaves the box
        // alone, so the value found there can only come from the page.
        if (c.onglet == kOngletCoursGeneraux)
            page->cmbCategorieMatiere->setCurrentIndex(c.categorie);
        EXPECT_EQ(Visible(page->cmbCategorieMatiere), c.famille);
        EXPECT_EQ(Visible(page->cmbSousCategorieMatiere), c.sousFamille);
        EXPECT_EQ(Visible(page->edtCodeLien), c.codeLien);
        EXPECT_EQ(Visible(page->cbEvalProgressive), c.evalProgressive);
        EXPECT_EQ(page->cmbCategorieMatiere->currentIndex(), c.categorieImposee);
    }
}

TEST_F(PageMatieresFixture, OffersImportAndInitialisationAtOpening)
{
    const struct
    {
        const char *nom;
        bool fondamental;
        const char *vide; // the subjects removed first
        // The import is expected for a secondary school without a subject of either level;
        // fundamental subjects alone are enough to withhold it. The initialisation is expected for
        // a fundamental school that has no fundamental subject.
        bool importer, initialiser;
    } cas[] = {
        {"secondary school", false, nullptr, false, false},
        {"fundamental school", true, nullptr, false, false},
        {"secondary, fundamental subjects only", false, "FLG_FONDAMENTAL IS NULL", false, false},
        {"fundamental, secondary subjects only", true, "FLG_FONDAMENTAL = 1", false, true},
        {"secondary, no subject", false, "1 = 1", true, false},
        {"fundamental, no subject", true, "1 = 1", false, true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // The four subjects added by the fixture span both levels, so they are removed and only
        // the demo school's own subjects decide what is offered.
        ExecSql(QStringLiteral("DELETE FROM MATIERES WHERE MATIEREID >= 90000"));
        if (c.vide)
            ExecSql(
                QStringLiteral("DELETE FROM MATIERES WHERE %1").arg(QString::fromLatin1(c.vide)));
        // The page decides on the two buttons while it is being filled, so the subjects have to be
        // deleted before this call.
        Ouvre(c.fondamental);
        EXPECT_EQ(Visible(page->btnImportMatiere), c.importer);
        EXPECT_EQ(Visible(page->btnCreerMatiereFondamental), c.initialiser);
    }
}

TEST_F(PageMatieresFixture, AddsAndModifiesRefusingADuplicateOfTheSameLevel)
{
    const struct
    {
        const char *nom;
        bool fondamental;
        const char *modifiee; // null: "Ajout"
        // Names are compared without outer blanks and without regard to case, accented letters
        // included: "  histoire " collides with "Histoire" and "FRANÇAIS" with "Français". The
        // same name at the other level does not collide.
        const char *libelle;
        const char *code;
        bool refusee;
        // The code typed as text and stored as a number: "0123" gives 123, while "abc" and an
        // empty field give 0.
        int codeOfficiel;
    } cas[] = {
        {"add, same name blank-padded", false, nullptr, "  histoire ", "", true, 0},
        {"add, name of the other level", false, nullptr, "Psychomotricité", "1234", false, 1234},
        {"add, fundamental, name of a secondary subject", true, nullptr, "Histoire", "abc", false, 0},
        {"add, fundamental, upper-cased accents", true, nullptr, "FRANÇAIS", "", true, 0},
        {"modify to another's name", false, "Latin", "CHIMIE", "", true, 0},
        {"modify to the other level's name", false, "Latin", "Psychomotricité", "0123", false, 123},
        {"modify keeping its name", false, "Latin", "Latin", "12", false, 12},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        Ouvre(c.fondamental);
        const int avant = etat.Matieres->Count();
        const QStringList lignesAvant = Lignes();
        // The modify button acts on the selected subject, so the row is selected before the new
        // name and code are typed.
        if (c.modifiee)
            Clique(QString::fromUtf8(c.modifiee));
        page->edtLibelleOfficiel->setText(QString::fromUtf8(c.libelle));
        page->edtCodeOfficiel->setText(QString::fromUtf8(c.code));
        // One answer is ready for the refusal box. In the accepted cases it must stay unused,
        // which the empty list of shown boxes proves.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        (c.modifiee ? page->btnModifieMatiere : page->btnAjoutMatiere)->click();
        const QString nom = QString::fromUtf8(c.libelle).trimmed();
        if (c.refusee) {
            const QString kind = c.modifiee ? QStringLiteral("plain") : QStringLiteral("error");
            EXPECT_EQ(BoitesPageMatieres(boxes),
                      QStringList{kind + QStringLiteral(": ") + kPageMatieresDoublon});
            EXPECT_EQ(Lignes(), lignesAvant);
            EXPECT_EQ(etat.Matieres->Count(), avant);
            // The level is fixed to secondary because the cases that modify a subject all run in
            // that mode. A refused change must not even mark the subject as modified.
            if (c.modifiee)
                EXPECT_EQ(Matiere(QString::fromUtf8(c.modifiee), false)->State, osNoChange);
            continue;
        }
        EXPECT_TRUE(boxes.Shown().isEmpty());
        TMatiere *m = Matiere(nom, c.fondamental);
        ASSERT_NE(m, nullptr);
        // Modifying "Latin" while keeping its name is accepted and marks it modified, so a subject
        // does not count as its own duplicate.
        EXPECT_EQ(m->State, c.modifiee ? osModified : osNew);
        EXPECT_EQ(m->CODE_OFFICIEL, c.codeOfficiel);
        // Only an addition changes the number of subjects; a modification works on the existing
        // object.
        EXPECT_EQ(etat.Matieres->Count(), avant + (c.modifiee ? 0 : 1));
        EXPECT_NE(LigneDe(nom), -1);
        EXPECT_EQ(Lignes().size(), lignesAvant.size() + (c.modifiee ? 0 : 1));
        if (!c.modifiee) {
            EXPECT_EQ(page->MatiereLigne(page->grdMatieres->currentRow()), m); // selected
            QStringList triees = Lignes();
            // The same case-insensitive comparison by character code that puts É after Z. The
            // sorted copy must equal the displayed rows, so a new subject has to be inserted in
            // its place and not appended.
            std::sort(triees.begin(), triees.end(), [](const QString &a, const QString &b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
            EXPECT_EQ(Lignes(), triees);
        }
        EXPECT_TRUE(page->edtLibelleOfficiel->text().isEmpty()); // detail cleared
        EXPECT_EQ(StockagePageMatieres(), stocke);
    }
}

TEST_F(PageMatieresFixture, DeletesOnlyWhatNoGridKeeps)
{
    // How the subject is in use when the delete button is pressed: not at all, as a course of a
    // grid held in memory, by a stored row only, as a sub-course in memory, or as a sub-course
    // while the subject itself is still unsaved.
    enum Usage { Libre, CoursCharge, LigneStockee, SousCoursCharge, NouvelleEnSousCours };
    const struct
    {
        const char *nom;
        int onglet;
        const char *libelle;
        Usage usage;
        bool refusee;
    } cas[] = {
        {"unused", kOngletCoursGeneraux, "Latin", Libre, false},
        {"course of a loaded grid", kOngletCoursGeneraux, "Histoire", CoursCharge, true},
        {"stored class subject of another year", kOngletCoursGeneraux, "Histoire", LigneStockee, true},
        {"sub-course of a loaded grid", kOngletCoursPhilosophiques, "Religion catholique", SousCoursCharge,
         false},
        {"new subject in a sub-course", kOngletCoursPhilosophiques, "Religion nouvelle", NouvelleEnSousCours,
         false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Removes the row that the stored-row case inserts, so it cannot reach the cases after it.
        // It comes before Ouvre so that the snapshot taken there already reflects it.
        ExecSql(QStringLiteral("DELETE FROM MATIERES_CLASSES"));
        Ouvre(false);
        page->TabSet1->setCurrentIndex(c.onglet);
        const QString libelle = QString::fromUtf8(c.libelle);
        // This subject is created through the page and exists in memory only, so it has to be
        // added before the lookup below can find it.
        if (c.usage == NouvelleEnSousCours) {
            page->edtLibelleOfficiel->setText(libelle);
            page->edtCodeLien->setText(QStringLiteral("Z"));
            page->btnAjoutMatiere->click();
        }
        TMatiere *m = Matiere(libelle, false);
        ASSERT_NE(m, nullptr);
        TClasse *grille = GrilleDe(QStringLiteral("1G"));
        ASSERT_NE(grille, nullptr);
        TMatieresClasse *liste = etat.MatieresClasse(grille);
        TMatiereClasse *racine = nullptr;
        TMatiereClasse *sousCours = nullptr;
        if (c.usage == CoursCharge) {
            // The class subject is put straight into the grid's list, without a database row, so a
            // refusal must come from looking at the lists in memory.
            racine = new TMatiereClasse(etat.Professeurs);
            racine->Matiere = m;
            liste->Add(racine);
        } else if (c.usage == SousCoursCharge || c.usage == NouvelleEnSousCours) {
            // The subject under test is attached below "Cours philosophiques" and not as a course
            // in its own right. That difference turns the refusal into an accepted deletion.
            racine = new TMatiereClasse(etat.Professeurs);
            racine->Matiere = Matiere(QStringLiteral("Cours philosophiques"), false);
            sousCours = new TMatiereClasse(etat.Professeurs);
            sousCours->Matiere = m;
            liste->AddSousMatiere(racine, sousCours);
        } else if (c.usage == LigneStockee) {
            // The row belongs to the year before the one opened, so the lists in memory do not
            // contain it and only a look into the database can lead to the refusal.
            ExecSql(
                QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, CODEETUDE, "
                               "CODEGRILLE, ANNEESCOLAIRE) VALUES (91000, %1, '2G', '2C', %2)")
                    .arg(m->Id)
                    .arg(school.year - 1));
            // The test has just written a row itself; without a new snapshot the final comparison
            // would report it as a change made by the page.
            stocke = StockagePageMatieres();
        }
        // Counted after the set-up, so the differences checked below come from the deletion alone.
        const int avant = etat.Matieres->Count();
        const int avantClasse = liste->Count();
        Clique(libelle);
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        page->btnEffaceMatiere->click();
        // A refusal must leave everything as it was: the subject stays listed and unmarked, and
        // the grid keeps its class subjects.
        if (c.refusee) {
            EXPECT_EQ(BoitesPageMatieres(boxes),
                      QStringList{QStringLiteral("warning: ") + kPageMatieresAttribuee});
            EXPECT_EQ(etat.Matieres->Count(), avant);
            EXPECT_NE(LigneDe(libelle), -1);
            EXPECT_EQ(m->State, osNoChange);
            EXPECT_EQ(liste->Count(), avantClasse);
        } else {
            EXPECT_TRUE(boxes.Shown().isEmpty());
            EXPECT_EQ(etat.Matieres->Count(), avant - 1);
            EXPECT_EQ(LigneDe(libelle), -1);
            EXPECT_EQ(m->State, osDeleted);
            // A stored subject waits in the list's deletions; a new one leaves.
            EXPECT_EQ(etat.Matieres->Deleted.contains(m), c.usage != NouvelleEnSousCours);
            // Deleting the subject also takes its sub-course out of the grid, while the parent
            // course remains. The list counts both, so the total falls by one and not by two.
            if (sousCours) {
                EXPECT_FALSE(liste->Contains(sousCours));
                EXPECT_TRUE(liste->Contains(racine));
                EXPECT_EQ(liste->Count(), avantClasse - 1);
            }
            EXPECT_TRUE(page->edtLibelleOfficiel->text().isEmpty());
        }
        EXPECT_EQ(StockagePageMatieres(), stocke);
    }
}

TEST_F(PageMatieresFixture, ImportsUtf8AndWindowsFilesUpToADuplicate)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    // Three names among blank lines, with Windows line ends and outer blanks. They check that
    // names are trimmed, that a line of blanks only is skipped and that a blank line does not end
    // the import.
    const QString texte = QStringLiteral("Géométrie\r\n\r\n  Éveil musical  \r\nHistoire\r\n   \r\n");
    const QString doublon = QStringLiteral("Chimie\nPhysique\n\nchimie \nLatin\n");
    const struct
    {
        const char *nom;
        QByteArray contenu;
        // In display order, not file order: "Éveil musical" comes before "Histoire" in the file
        // but after it in the list.
        QStringList lignes;
        QString erreur;
    } cas[] = {
        {"utf-8", texte.toUtf8(), {"Géométrie", "Histoire", "Éveil musical"}, QString()},
        // The text's accents are the same bytes in Windows-1252 and Latin-1.
        {"windows-1252", texte.toLatin1(), {"Géométrie", "Histoire", "Éveil musical"}, QString()},
        {"duplicate on line 4",
         doublon.toUtf8(),
         {"Chimie", "Physique"},
         QStringLiteral("error: ") + kPageMatieresDoublon +
             QStringLiteral("\r\nLigne 4 du fichier : « chimie ». L'import s'arrête à cette ligne.")},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Emptied before the opening, because the import is offered only when there is no subject.
        // It also removes the demo's "Histoire", which the file would otherwise duplicate.
        ExecSql(QStringLiteral("DELETE FROM MATIERES"));
        Ouvre(false);
        ASSERT_TRUE(Visible(page->btnImportMatiere));
        const QString chemin = dossier.filePath(QString::fromLatin1(c.nom) + QStringLiteral(".txt"));
        {
            QFile f(chemin);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.contenu);
        }
        // Stands in for the user in the file dialog that the import button opens. The path is
        // captured by value, and the handler must exist before the click, which does not return
        // until the dialog is answered.
        ScopedModalHandler fichier([chemin](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            // A dialog of another kind is cancelled, so the import then gets no file and the
            // checks below fail instead of the test waiting for an answer.
            if (!files)
                return int(QDialog::Rejected);
            files->selectFile(chemin);
            // QFileDialog declares accept() as protected, so it is called through the base class,
            // where it is public; being virtual, it still runs the file dialog's own version.
            static_cast<QDialog *>(files)->accept();
            return files->result();
        });
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        page->btnImportMatiere->click();
        EXPECT_EQ(BoitesPageMatieres(boxes), c.erreur.isEmpty() ? QStringList() : QStringList{c.erreur});
        EXPECT_EQ(Lignes(), c.lignes);
        // The names read before a duplicate are kept, so the third file leaves two subjects and is
        // not undone as a whole.
        ASSERT_EQ(etat.Matieres->Count(), c.lignes.size());
        for (int i = 0; i < etat.Matieres->Count(); ++i) {
            const TMatiere *m = etat.Matieres->GetItem(i);
            // Imported subjects are new, of category 0 and of the secondary level, whatever the
            // encoding of the file.
            EXPECT_EQ(m->State, osNew);
            EXPECT_EQ(m->TYPE_MATIERE, 0);
            EXPECT_FALSE(m->FLG_FONDAMENTAL);
        }
        // Hidden only at the next opening.
        EXPECT_TRUE(Visible(page->btnImportMatiere));
        page->Remplit();
        EXPECT_FALSE(Visible(page->btnImportMatiere));
        EXPECT_EQ(StockagePageMatieres(), stocke);
    }
}

TEST_F(PageMatieresFixture, InitialisesThePrimarySubjectsAndTheirGrids)
{
    // The initialisation is offered only when no fundamental subject exists. The deletion touches
    // that level alone.
    ExecSql(QStringLiteral("DELETE FROM MATIERES WHERE FLG_FONDAMENTAL = 1"));
    Ouvre(true);
    ASSERT_TRUE(Visible(page->btnCreerMatiereFondamental));
    const QStringList grades = {"P1", "P2", "P3", "P4", "P5", "P6"};
    // Checked once here, because the grids of these grades are looked up again below and passed on
    // without another test.
    for (const QString &g : grades)
        ASSERT_NE(GrilleDe(g), nullptr) << g.toStdString();
    // The secondary subjects are still in the list, so the initialisation is measured as a
    // difference and not as a total.
    const int avant = etat.Matieres->Count();
    {
        // No answer is prepared, as a successful run must not ask or report anything.
        ScriptedMessageResponder boxes;
        page->btnCreerMatiereFondamental->click();
        EXPECT_TRUE(boxes.Shown().isEmpty());
    }
    ASSERT_EQ(etat.Matieres->Count(), avant + 29);
    // No other fundamental subject was left, so the current tab shows the whole set, including
    // those of categories 1 and 2.
    EXPECT_EQ(Lignes().size(), 29);
    const struct
    {
        const char *libelle;
        int categorie, sousType;
    } matieres[] = {
        {"Français : Parler", 0, 0},
        {"Mathématiques : De l'organisation des données à la statitstique", 0, 0},
        {"Morale - Religion - Philosophie et citoyenneté", 1, 0},
        {"Langue moderne", 2, 1},
    };
    for (const auto &m : matieres) {
        const TMatiere *s = Matiere(QString::fromUtf8(m.libelle), true);
        ASSERT_NE(s, nullptr) << m.libelle;
        EXPECT_EQ(s->TYPE_MATIERE, m.categorie);
        EXPECT_EQ(s->TYPE_SOUSMATIERE, m.sousType);
        EXPECT_EQ(s->State, osNew);
    }
    // Each grade's grid gets its class subjects at positions 1..n.
    const struct
    {
        const char *grade;
        // P5 has one class subject more than the other grades; its position 16 is checked in the
        // places table below.
        int nombre;
    } nombres[] = {{"P1", 15}, {"P2", 15}, {"P3", 15}, {"P4", 15}, {"P5", 16}, {"P6", 15}};
    for (const auto &n : nombres) {
        // This accessor may give null for a grid whose list is not in memory, so a non-null result
        // shows that the initialisation itself filled the list.
        const TMatieresClasse *liste = etat.MatieresClasseChargees(GrilleDe(QString::fromLatin1(n.grade)));
        ASSERT_NE(liste, nullptr) << n.grade;
        ASSERT_EQ(liste->Count(), n.nombre) << n.grade;
        QList<int> positions;
        for (int i = 0; i < liste->Count(); ++i) {
            positions << liste->GetItem(i)->POS;
            EXPECT_EQ(liste->GetItem(i)->State, osNew);
            EXPECT_EQ(liste->GetItem(i)->Professeur, nullptr);
        }
        // The order inside the list is left open. Once sorted, the positions must run from 1
        // without a gap or a repeat, for example 1 to 16 for P5.
        std::sort(positions.begin(), positions.end());
        for (int i = 0; i < positions.size(); ++i)
            EXPECT_EQ(positions[i], i + 1) << n.grade;
    }
    const struct
    {
        const char *libelle, *grade;
        // The position within the grade's grid and the maximum for a period. The rows cover the
        // first and last positions and different maxima, so values shifted by one row would show.
        int pos, max;
    } places[] = {
        {"Français : Parler", "P1", 1, 30},
        {"Mathématiques : Organisations des données", "P1", 8, 5},
        {"Education physique à la santé", "P5", 14, 30},
        {"Langue moderne", "P6", 5, 20},
        {"Morale - Religion - Philosophie et citoyenneté", "P5", 16, 10},
    };
    for (const auto &p : places) {
        SCOPED_TRACE(p.libelle);
        // The list is used without a null check because the loop over the grades has already
        // asserted that it exists.
        const TMatiereClasse *mc = etat.MatieresClasseChargees(GrilleDe(QString::fromLatin1(p.grade)))
                                       ->FindByMatiere(Matiere(QString::fromUtf8(p.libelle), true));
        ASSERT_NE(mc, nullptr);
        EXPECT_EQ(mc->POS, p.pos);
        EXPECT_EQ(mc->MAX_PERIODE, p.max);
    }
    // The nursery grids are not grades of the table.
    for (TClasse *g : etat.Grilles)
        if (!grades.contains(g->ClasseCode)) {
            // A grid outside P1 to P6 may have no list in memory or an empty one; both mean that
            // nothing was assigned to it.
            const TMatieresClasse *liste = etat.MatieresClasseChargees(g);
            EXPECT_TRUE(!liste || liste->Count() == 0) << g->ClasseCode.toStdString();
        }

    // A second run stops at its first subject.
    {
        // The page has not been filled again, so the button can still be clicked. The first
        // subject now exists already, which brings up the duplicate message, and one answer is
        // enough because the run ends there.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        page->btnCreerMatiereFondamental->click();
        EXPECT_EQ(BoitesPageMatieres(boxes), QStringList{QStringLiteral("error: ") + kPageMatieresDoublon});
    }
    // The refused run must add neither subjects nor class subjects, so both counts stay at their
    // values after the first run.
    EXPECT_EQ(etat.Matieres->Count(), avant + 29);
    EXPECT_EQ(etat.MatieresClasseChargees(GrilleDe(QStringLiteral("P1")))->Count(), 15);
    // Even this bulk creation of subjects and class subjects stays in memory: the stored rows are
    // the same as at the opening.
    EXPECT_EQ(StockagePageMatieres(), stocke);
}

} // namespace
