// The restriction, orientation and certificate choices of a year-end
// decision, played as a user would.

#include "reportcard/ChoixDecision.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "demo/SchoolFixture.h"
#include "organisation/OrganisationSchema.h"
#include "platform/TQuery.h"
#include "reportcard/ui/Frm_ChoixCertificat.h"
#include "reportcard/ui/Frm_ChoixOrientation.h"
#include "reportcard/ui/Frm_ChoixRestriction.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <memory>
#include <string>
#include <vector>

namespace choixdecisiontest {

// Plays the three decision dialogs through their grids, boxes and buttons. A test fills an array
// of five entries, hands it to a dialog, edits cells as a user would and reads the array back,
// with rows and arrays turned into short strings for comparison. Tests of closing install a modal
// handler first, which runs the scripted clicks while the dialog is shown and must end it itself.
// The schemas registered by this base have to be in place before the test database is built, and
// the study options inserted by the fixture feed the orientation lists.
struct ChoixSchemasFirst
{
    ChoixSchemasFirst()
    {
        RegisterDemoSchema();
        RegisterOrganisationSchema();
    }
};

// The code goes from 1 to 6 for a form-section, with 0 for none. The tables below show the pairs:
// 1 général, 2 technique and 3 artistique with transition, 4 technique, 5 artistique and 6
// professionnel with qualification.
struct Entree
{
    const char *texte;
    int code;
};

// Entries keep their position, so {"", 0} leaves a gap on purpose. At most five may be given, as
// the index is not checked against the array. The reference to an array of five lets the compiler
// refuse any other size.
void Remplit(TRestriction (&cible)[5], const std::vector<Entree> &entrees)
{
    int i = 0;
    // All five are cleared first, so entries not given are empty: {{"Latin", 1}} ends as Latin/1
    // followed by four times /0.
    for (TRestriction &r : cible)
        r = TRestriction{};
    for (const Entree &e : entrees) {
        cible[i].Texte = QString::fromUtf8(e.texte);
        cible[i].FormeSection = std::uint8_t(e.code);
        ++i;
    }
}

// "texte|forme|section" per row.
QStringList Rangees(const QList<TLigneChoixDecision> &lignes)
{
    QStringList r;
    for (const TLigneChoixDecision &l : lignes)
        r << l.texte + QLatin1Char('|') + l.forme + QLatin1Char('|') + l.section;
    return r;
}

// The slash and the numeric code set this form apart from the grid rows above: here "Latin/1",
// there "Latin|général|transition". An empty entry reads "/0".
QStringList Rangees(const TRestriction (&choix)[5])
{
    QStringList r;
    for (const TRestriction &c : choix)
        r << c.Texte + QLatin1Char('/') + QString::number(c.FormeSection);
    return r;
}

// Converts from UTF-8, so accented literals compare equal to the texts of the dialogs.
QStringList Q(std::initializer_list<const char *> textes)
{
    QStringList l;
    for (const char *t : textes)
        l << QString::fromUtf8(t);
    return l;
}

// Base classes are constructed before members, so the schemas are registered before env is built.
// As a member declared beside env, the registration would depend on declaration order.
class ChoixDecision : private ChoixSchemasFirst, public ::testing::Test
{
protected:
    ChoixDecision()
    {
        // Options of the three reference codes, out of order, and of a code
        // that shares their first characters but not ten of them.
        TQueryInternal q;
        // The query can run here because env is complete before the constructor's body starts.
        // 'Vente', 'Cuisine', 'Boulangerie' are expected back in alphabetical order, and neither
        // 'Ailleurs' nor 'Latin' may appear in a list.
        q.SQL().Add(QStringLiteral(
            "INSERT INTO LISTE_OPTION (CODE_ETUDE, NUM_OPTION, LIBELLE) VALUES "
            "('1 D2 4 P', '8101', 'Vente'), ('1 D2 4 P', '8102', 'Cuisine'), ('1 D2 4 P', '8103', "
            "'Boulangerie'), "
            "('1 D2 4 TQ', '7101', 'Electricite'), ('1 D2 4 TQ', '7102', 'Agent de voyage'), "
            "('1 D2 4 TT', '6101', 'Sciences appliquees'), ('1 D2 4 TT', '6102', 'Informatique'), "
            "('1 D2 4 G', '5101', 'Latin'), ('1 D2 4 PX', '4101', 'Ailleurs')"));
        q.ExecSQL();
    }

    // The box of every dialog, as "text".
    static QStringList Textes(const ScriptedMessageResponder &boites)
    {
        QStringList t;
        for (const MessageRequest &b : boites.Shown())
            t << b.text;
        return t;
    }

    TestDataModule env;
};

// --- Restrictions ---------------------------------------------------------

TEST_F(ChoixDecision, RestrictionsLoadedIntoBoxesAndRows)
{
    struct Cas
    {
        const char *nom;
        std::vector<Entree> entrees;
        QStringList lignes;
        QList<bool> coches; // boxes 1..6
    };
    // Only whole form-sections move. In the second case "Toutes" comes from index 1 and lands in
    // row 0, the first empty one, while "Chimie" stays in row 2. In the third, the repeated code 1
    // is taken once, so code 3 follows directly in row 1.
    const Cas cas[] = {
        {"subjects stay in their own row",
         {{"", 0}, {"Latin", 1}, {"", 0}, {"Mécanique", 4}},
         Q({"||", "Latin|général|transition", "||", "Mécanique|technique|qualification", "||"}),
         {false, false, false, false, false, false}},
        {"a whole form-section ticks its box and takes the first empty row",
         {{"", 0}, {"Toutes", 6}, {"Chimie", 2}},
         Q({"Toutes|professionnel|qualification", "||", "Chimie|technique|transition", "||", "||"}),
         {false, false, false, false, false, true}},
        {"twice the same form-section gives one row",
         {{"Toutes", 1}, {"Toutes", 1}, {"Toutes", 3}},
         Q({"Toutes|général|transition", "Toutes|artistique|transition", "||", "||", "||"}),
         {true, false, true, false, false, false}},
        {"a subject without form-section keeps only its text",
         {{"Histoire", 0}},
         Q({"Histoire||", "||", "||", "||", "||"}),
         {false, false, false, false, false, false}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TRestriction donnees[5];
        Remplit(donnees, c.entrees);
        TFrmChoixRestriction dlg;
        dlg.SetRestrictions(donnees, QStringLiteral("DUPONT Marie"));
        EXPECT_EQ(dlg.lblEleve->text(), QStringLiteral("DUPONT Marie"));
        EXPECT_EQ(Rangees(dlg.Lignes()), c.lignes);
        // Box i stands for code i + 1, so code 6 ticks the last one. A subject such as "Latin"
        // with code 1 leaves its box unticked.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dlg.cbFormeSection[i]->isChecked(), c.coches[i]) << i + 1;
        // Nothing is given back before "Valider".
        TRestriction rendu[5];
        // Read from the dialog without "Valider", the array must equal the loaded one in its
        // original order, even where the grid has rearranged the rows.
        dlg.GetRestrictions(rendu);
        EXPECT_EQ(Rangees(rendu), Rangees(donnees));
    }
}

TEST_F(ChoixDecision, RestrictionBoxesAddAndRemoveTheirRows)
{
    struct Cas
    {
        const char *nom;
        std::vector<Entree> depart;
        int boite;
        bool coche;
        QStringList lignes;
        bool cocheeApres;
    };
    // In the first case code 4 goes to row 1, right after "Latin". In the second no row is free,
    // so the tick is taken back and the box ends unticked. In the third only row 1 is emptied:
    // "Latin" has the same code but is a subject, and the rows below do not move up.
    const Cas cas[] = {
        {"ticking fills the first empty row",
         {{"Latin", 1}},
         4,
         true,
         Q({"Latin|général|transition", "Toutes|technique|qualification", "||", "||", "||"}),
         true},
        {"ticking with five rows of text changes nothing",
         {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}},
         6,
         true,
         Q({"A|général|transition", "B|technique|transition", "C|artistique|transition",
            "D|technique|qualification", "E|artistique|qualification"}),
         false},
        {"unticking removes the loaded whole form-section, not a subject of it",
         {{"Latin", 1}, {"Toutes", 1}, {"Toutes", 2}},
         1,
         false,
         Q({"Latin|général|transition", "||", "Toutes|technique|transition", "||", "||"}),
         false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TRestriction donnees[5];
        Remplit(donnees, c.depart);
        TFrmChoixRestriction dlg;
        dlg.SetRestrictions(donnees, QStringLiteral("X"));
        // The cases number the boxes from 1, the array from 0.
        QCheckBox *boite = dlg.cbFormeSection[c.boite - 1];
        // A click toggles the box, so it must start in the opposite state. Without this check a
        // wrongly loaded box would be clicked the wrong way.
        ASSERT_NE(boite->isChecked(), c.coche);
        boite->click();
        EXPECT_EQ(Rangees(dlg.Lignes()), c.lignes);
        EXPECT_EQ(boite->isChecked(), c.cocheeApres);
    }
}

TEST_F(ChoixDecision, RestrictionRowsOfAWholeFormSectionAreReadOnly)
{
    TRestriction donnees[5];
    Remplit(donnees, {{"Toutes", 5}, {"Latin", 1}});
    TFrmChoixRestriction dlg;
    dlg.SetRestrictions(donnees, QStringLiteral("X"));
    QAbstractItemModel *m = dlg.grdRestriction->model();
    // Row 0 holds the whole form-section, row 1 a subject and row 2 nothing. Only row 0 is locked,
    // and in all three columns, so that its text and its pair cannot come apart from the ticked
    // box.
    for (int col : {dlg.ColonneTexte(), dlg.ColonneForme(), dlg.ColonneSection()}) {
        EXPECT_FALSE(m->flags(m->index(0, col)) & Qt::ItemIsEditable) << col;
        EXPECT_TRUE(m->flags(m->index(1, col)) & Qt::ItemIsEditable) << col;
        EXPECT_TRUE(m->flags(m->index(2, col)) & Qt::ItemIsEditable) << col;
    }
    // No editor opens on them.
    dlg.show();
    const QModelIndex toutes = m->index(0, dlg.ColonneForme());
    dlg.grdRestriction->setCurrentIndex(toutes);
    dlg.grdRestriction->edit(toutes);
    // indexWidget returns the open editor of a cell, so null means that edit() was refused. The
    // same steps on the subject's row do give an editor, which shows that the null does not come
    // from the way the cell is entered.
    EXPECT_EQ(dlg.grdRestriction->indexWidget(toutes), nullptr);
    const QModelIndex latin = m->index(1, dlg.ColonneForme());
    dlg.grdRestriction->setCurrentIndex(latin);
    dlg.grdRestriction->edit(latin);
    EXPECT_NE(dlg.grdRestriction->indexWidget(latin), nullptr);
}

TEST_F(ChoixDecision, ADropDownChoiceIsTakenAtOnce)
{
    struct Cas
    {
        const char *nom;
        bool forme; // the form column, else the section column
        const char *choix;
        const char *formeApres, *sectionApres;
    };
    // Général goes only with transition and professionnel only with qualification, so choosing
    // either fills the section. Artistique exists with both, so the section stays empty, and
    // choosing a section leaves the form for the user to give.
    const Cas cas[] = {
        {"général chosen", true, "général", "général", "transition"},
        {"professionnel chosen", true, "professionnel", "professionnel", "qualification"},
        {"artistique chosen", true, "artistique", "artistique", ""},
        {"qualification chosen", false, "qualification", "", "qualification"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TFrmChoixRestriction dlg;
        dlg.show();
        TStringGrid *g = dlg.grdRestriction;
        // Row 2 of an empty grid: the other cell of the pair starts blank, so whatever appears
        // there comes from the choice.
        const QModelIndex index = g->model()->index(2, c.forme ? dlg.ColonneForme() : dlg.ColonneSection());
        g->setCurrentIndex(index);
        g->edit(index);
        auto *combo = qobject_cast<QComboBox *>(g->indexWidget(index));
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->isEditable());
        // Four forms or two sections, without a blank entry. The list is not editable, so no other
        // text can be typed through it.
        EXPECT_EQ(combo->count(), c.forme ? 4 : 2);
        const int i = combo->findText(QString::fromUtf8(c.choix));
        ASSERT_GE(i, 0);
        combo->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user. It
        // is emitted by hand, otherwise the grid would not learn of the choice.
        Q_EMIT combo->activated(i);
        EXPECT_EQ(g->cellText(2, dlg.ColonneForme()), QString::fromUtf8(c.formeApres));
        EXPECT_EQ(g->cellText(2, dlg.ColonneSection()), QString::fromUtf8(c.sectionApres));
        // The editor is closed as well. The values above were read without leaving the cell, so
        // the choice does not wait for a change of focus.
        EXPECT_EQ(g->indexWidget(index), nullptr);
    }
}

TEST_F(ChoixDecision, FormAndSectionChoicesKeepTheirPairConsistent)
{
    enum Col { Texte, Forme, Section };
    struct Cas
    {
        const char *nom;
        const char *forme, *section; // before the edit
        Col colonne;
        const char *valeur;
        const char *formeApres, *sectionApres;
    };
    // The edited column decides which side gives way. Entering général beside qualification
    // corrects the section to transition, but entering qualification beside général blanks the
    // section and leaves the form alone. A text edit applies the same check, so a pair that was
    // already inconsistent loses its section.
    const Cas cas[] = {
        {"général brings transition", "", "", Forme, "général", "général", "transition"},
        {"général replaces qualification", "technique", "qualification", Forme, "général", "général",
         "transition"},
        {"professionnel brings qualification", "technique", "transition", Forme, "professionnel",
         "professionnel", "qualification"},
        {"technique keeps the section", "général", "transition", Forme, "technique", "technique",
         "transition"},
        {"artistique keeps the section", "", "qualification", Forme, "artistique", "artistique",
         "qualification"},
        {"a form not offered is erased", "technique", "qualification", Forme, "moderne", "", "qualification"},
        {"qualification does not go with général", "général", "transition", Section, "qualification",
         "général", ""},
        {"transition does not go with professionnel", "professionnel", "qualification", Section, "transition",
         "professionnel", ""},
        {"a section not offered is erased", "technique", "transition", Section, "pratique", "technique", ""},
        {"a text edit restores the pair", "général", "qualification", Texte, "Latin", "général", ""},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TFrmChoixRestriction restriction;
        TFrmChoixOrientation orientation;
        struct Grille
        {
            TStringGrid *g;
            int texte, forme, section;
        };
        // Both dialogs must follow the same rules although their columns are in a different order,
        // hence the column numbers taken from each dialog.
        const Grille grilles[] = {
            {restriction.grdRestriction, restriction.ColonneTexte(), restriction.ColonneForme(),
             restriction.ColonneSection()},
            {orientation.grdOrientation, orientation.ColonneOrientation(), orientation.ColonneForme(),
             orientation.ColonneSection()},
        };
        for (const Grille &g : grilles) {
            // setCellText writes the cell as it is, without the pairing rules, so a starting state
            // such as général with qualification is possible. commitCellText below follows the
            // path of a user's edit and applies them.
            g.g->setCellText(0, g.forme, QString::fromUtf8(c.forme));
            g.g->setCellText(0, g.section, QString::fromUtf8(c.section));
            const int col = c.colonne == Texte ? g.texte : c.colonne == Forme ? g.forme : g.section;
            // True is expected even when the value is not offered: "moderne" is accepted as an
            // edit and then erased, not refused.
            EXPECT_TRUE(g.g->commitCellText(0, col, QString::fromUtf8(c.valeur)));
            EXPECT_EQ(g.g->cellText(0, g.forme), QString::fromUtf8(c.formeApres))
                << g.g->objectName().toStdString();
            EXPECT_EQ(g.g->cellText(0, g.section), QString::fromUtf8(c.sectionApres))
                << g.g->objectName().toStdString();
        }
    }
}

TEST_F(ChoixDecision, RestrictionValidationPointsAtTheCellToComplete)
{
    struct Ligne
    {
        const char *texte, *forme, *section;
    };
    enum Col { Aucune, Texte, Forme, Section };
    struct Cas
    {
        const char *nom;
        std::vector<Ligne> lignes;
        int ligne; // -1: accepted
        Col colonne;
        QStringList choix; // the array after "Valider"
    };
    // After a refusal the array must still be the loaded one, which is five empty entries here.
    const QStringList rien = Q({"/0", "/0", "/0", "/0", "/0"});
    // The form is asked for first, then the text, then the section: a row with only artistique
    // points at its text although its section is missing too. The "Grec" row is never reported, as
    // the check stops at the row before it. Three spaces pass as a text during the check but count
    // as blank when the array is written, so that row vanishes and "Latin" and "Toutes" move from
    // rows 2 and 4 to entries 0 and 1.
    const Cas cas[] = {
        {"a text without form", {{"", "", ""}, {"Latin", "", ""}}, 1, Forme, rien},
        {"a section without form", {{"", "", "transition"}}, 0, Forme, rien},
        {"a form without text", {{"", "technique", "transition"}}, 0, Texte, rien},
        {"a text and technique without section", {{"Mécanique", "technique", ""}}, 0, Section, rien},
        {"the first incomplete row stops the check",
         {{"Latin", "général", "transition"}, {"", "artistique", ""}, {"Grec", "", ""}},
         1,
         Texte,
         rien},
        {"blank rows dropped, the others move up",
         {{"", "", ""},
          {"   ", "technique", "qualification"},
          {"Latin", "général", "transition"},
          {"", "", ""},
          {"Toutes", "professionnel", "qualification"}},
         -1,
         Aucune,
         Q({"Latin/1", "Toutes/6", "/0", "/0", "/0"})},
        {"a pair outside the table gives form-section 0",
         {{"Dessin", "général", "qualification"}},
         -1,
         Aucune,
         Q({"Dessin/0", "/0", "/0", "/0", "/0"})},
        {"every row empty", {}, -1, Aucune, rien},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        bool restee = false;
        // Starts at -2 because -1 is what a grid reports when no cell is current. A handler that
        // never ran can thus be told from one that found no cell.
        int ligne = -2, colonne = -2;
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        TRestriction donnees[5];
        TFrmChoixRestriction dlg;
        // The script runs once ShowModal() is called and writes to the variables above by
        // reference, so they and the dialog are declared before the handler and outlive it.
        ScopedModalHandler joue([&](QDialog &) -> int {
            int r = 0;
            for (const Ligne &l : c.lignes) {
                // Written as loaded, so that pairs no choice could make are tried too.
                dlg.grdRestriction->setCellText(r, dlg.ColonneTexte(), QString::fromUtf8(l.texte));
                dlg.grdRestriction->setCellText(r, dlg.ColonneForme(), QString::fromUtf8(l.forme));
                dlg.grdRestriction->setCellText(r, dlg.ColonneSection(), QString::fromUtf8(l.section));
                ++r;
            }
            // Parks the cursor in the last row, which no refused case uses. Finding it elsewhere
            // afterwards proves that the validation moved it.
            dlg.grdRestriction->setCurrentCell(4, dlg.ColonneTexte());
            dlg.btnValider->click();
            // Visibility tells the outcome: a refused "Valider" leaves the dialog open. It then
            // has to be closed with "Annuler", and the result becomes Rejected.
            restee = dlg.isVisible();
            ligne = dlg.grdRestriction->currentRow();
            colonne = dlg.grdRestriction->currentColumn();
            if (restee)
                dlg.btnAnnuler->click();
            return dlg.result();
        });
        dlg.SetRestrictions(donnees, QStringLiteral("X"));
        const int resultat = dlg.ShowModal();
        // Read after closing in both outcomes: the validated rows when accepted, the loaded ones
        // when refused.
        TRestriction rendu[5];
        dlg.GetRestrictions(rendu);
        EXPECT_EQ(Rangees(rendu), c.choix);
        if (c.ligne < 0) {
            EXPECT_FALSE(restee);
            EXPECT_EQ(resultat, int(QDialog::Accepted));
            EXPECT_TRUE(boites.Shown().isEmpty());
        } else {
            EXPECT_TRUE(restee);
            EXPECT_EQ(resultat, int(QDialog::Rejected));
            EXPECT_EQ(Textes(boites),
                      QStringList{QStringLiteral("Veuillez compléter la ligne relative à la restriction")});
            const int attendue = c.colonne == Texte   ? dlg.ColonneTexte()
                                 : c.colonne == Forme ? dlg.ColonneForme()
                                                      : dlg.ColonneSection();
            EXPECT_EQ(ligne, c.ligne);
            EXPECT_EQ(colonne, attendue);
        }
    }
}

// --- Orientations -----------------------------------------------------------

TEST_F(ChoixDecision, OrientationListsFollowTheForm)
{
    struct Cas
    {
        const char *forme, *section;
        QStringList options;
    };
    // Technique without a section lists the same options as technique with qualification. Général
    // gives an empty list although the table holds 'Latin' under a general code, and artistique
    // has no list in either case.
    const Cas cas[] = {
        {"professionnel", "qualification", Q({"Boulangerie", "Cuisine", "Vente"})},
        {"technique", "qualification", Q({"Agent de voyage", "Electricite"})},
        {"technique", "", Q({"Agent de voyage", "Electricite"})},
        {"technique", "transition", Q({"Informatique", "Sciences appliquees"})},
        {"général", "transition", {}},
        {"artistique", "qualification", {}},
        {"", "", {}},
    };
    // One dialog serves all the cases, so each round also shows that the list is rebuilt when the
    // form or section changes, with nothing left from the round before.
    TFrmChoixOrientation dlg;
    dlg.show();
    TStringGrid *g = dlg.grdOrientation;
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.forme) + " " + c.section);
        g->setCellText(0, dlg.ColonneForme(), QString::fromUtf8(c.forme));
        g->setCellText(0, dlg.ColonneSection(), QString::fromUtf8(c.section));
        EXPECT_EQ(dlg.OptionsOrientation(0), c.options);
        // The drop-down of the cell, opened as the user enters it.
        const QModelIndex index = g->model()->index(0, dlg.ColonneOrientation());
        g->setCurrentIndex(index);
        // The editor is opened anew for each case, and its items must be the same, in the same
        // order, as those of OptionsOrientation().
        g->edit(index);
        auto *combo = qobject_cast<QComboBox *>(g->indexWidget(index));
        ASSERT_NE(combo, nullptr);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(items, c.options);
        EXPECT_EQ(combo->maxVisibleItems(), 12);
        // Left without a choice: the cell keeps its (empty) text.
        g->setCurrentIndex(g->model()->index(0, dlg.ColonneForme()));
        EXPECT_TRUE(g->cellText(0, dlg.ColonneOrientation()).isEmpty());
    }
}

TEST_F(ChoixDecision, OrientationValidationAndRows)
{
    struct Ligne
    {
        const char *forme, *section, *orientation;
    };
    enum Col { Aucune, Forme, Section, Orientation };
    struct Cas
    {
        const char *nom;
        // Five entries can be loaded although the grid has a single row: it shows the first, and
        // the others have to come through "Valider" untouched.
        std::vector<Entree> depart;
        std::vector<Ligne> lignes; // typed over the loaded rows
        int ligne;
        Col colonne;
        QStringList choix;
    };
    // The order of the checks differs from the restrictions: a row with only "Vente" lacks form
    // and section, and the section is pointed at first. Entries are also packed on return:
    // "Informatique" moves from index 2 to 1 past the empty one, and an orientation made of spaces
    // is dropped even though it has code 4.
    const Cas cas[] = {
        {"a form without section",
         {},
         {{"technique", "", ""}},
         0,
         Section,
         Q({"/0", "/0", "/0", "/0", "/0"})},
        {"an orientation without section",
         {},
         {{"", "", "Vente"}},
         0,
         Section,
         Q({"/0", "/0", "/0", "/0", "/0"})},
        {"a section without form",
         {},
         {{"", "qualification", ""}},
         0,
         Forme,
         Q({"/0", "/0", "/0", "/0", "/0"})},
        {"a section without orientation",
         {},
         {{"professionnel", "qualification", ""}},
         0,
         Orientation,
         Q({"/0", "/0", "/0", "/0", "/0"})},
        {"a complete row",
         {},
         {{"professionnel", "qualification", "Cuisine"}},
         -1,
         Aucune,
         Q({"Cuisine/6", "/0", "/0", "/0", "/0"})},
        {"stored rows beyond the first are kept",
         {{"Vente", 6}, {"", 0}, {"Informatique", 2}},
         {},
         -1,
         Aucune,
         Q({"Vente/6", "Informatique/2", "/0", "/0", "/0"})},
        {"a blank orientation is dropped",
         {{"Vente", 6}, {"   ", 4}},
         {},
         -1,
         Aucune,
         Q({"Vente/6", "/0", "/0", "/0", "/0"})},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TRestriction donnees[5];
        Remplit(donnees, c.depart);
        bool restee = false;
        int ligne = -2, colonne = -2;
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        TFrmChoixOrientation dlg;
        ScopedModalHandler joue([&](QDialog &) -> int {
            int r = 0;
            // Cases without typed rows skip this loop, so "Valider" is then pressed on the row
            // exactly as it was loaded.
            for (const Ligne &l : c.lignes) {
                dlg.grdOrientation->setCellText(r, dlg.ColonneForme(), QString::fromUtf8(l.forme));
                dlg.grdOrientation->setCellText(r, dlg.ColonneSection(), QString::fromUtf8(l.section));
                dlg.grdOrientation->setCellText(r, dlg.ColonneOrientation(),
                                                QString::fromUtf8(l.orientation));
                ++r;
            }
            dlg.btnValider->click();
            restee = dlg.isVisible();
            ligne = dlg.grdOrientation->currentRow();
            colonne = dlg.grdOrientation->currentColumn();
            if (restee)
                dlg.btnAnnuler->click();
            return dlg.result();
        });
        dlg.SetOrientations(donnees, QStringLiteral("MARTIN Paul"));
        EXPECT_EQ(dlg.lblEleve->text(), QStringLiteral("MARTIN Paul"));
        dlg.ShowModal();
        TRestriction rendu[5];
        dlg.GetOrientations(rendu);
        if (c.ligne < 0) {
            EXPECT_FALSE(restee);
            EXPECT_EQ(Rangees(rendu), c.choix);
        } else {
            EXPECT_TRUE(restee);
            // A refusal followed by "Annuler" gives back the array that was loaded, whatever had
            // been typed in the row.
            EXPECT_EQ(Rangees(rendu), Rangees(donnees));
            EXPECT_EQ(Textes(boites),
                      QStringList{QStringLiteral("Veuillez compléter la ligne relative à la restriction")});
            const int attendue = c.colonne == Forme     ? dlg.ColonneForme()
                                 : c.colonne == Section ? dlg.ColonneSection()
                                                        : dlg.ColonneOrientation();
            EXPECT_EQ(ligne, c.ligne);
            EXPECT_EQ(colonne, attendue);
        }
    }
}

// --- Closing without "Valider" ---------------------------------------------

TEST_F(ChoixDecision, ClosingWithoutValiderChangesNothing)
{
    enum Fin { Valider, Annuler, Echap };
    struct Cas
    {
        const char *nom;
        Fin fin;
        bool change;
    };
    const Cas cas[] = {{"Valider", Valider, true}, {"Annuler", Annuler, false}, {"Escape", Echap, false}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        // Shared by both dialogs. reject() stands for the Escape key, which QDialog handles by
        // calling it.
        const auto termine = [&](QDialog &dlg, QPushButton *valider, QPushButton *annuler) {
            if (c.fin == Valider)
                valider->click();
            else if (c.fin == Annuler)
                annuler->click();
            else
                dlg.reject();
            return dlg.result();
        };
        {
            TRestriction restrictions[5];
            Remplit(restrictions, {{"Latin", 1}});
            ScopedModalHandler joue([&](QDialog &d) -> int {
                // Choisit() creates its dialog itself, so the test can reach it only through the
                // handler's argument. The cast is valid because no other dialog is opened in this
                // block.
                auto &dlg = static_cast<TFrmChoixRestriction &>(d);
                // Box 6 adds "Toutes" in row 1, the first empty one, and the next line turns
                // "Latin" into "Grec" in row 0 with its pair kept. Validated, that gives Grec/1
                // and Toutes/6; otherwise Latin/1 remains alone.
                dlg.cbFormeSection[5]->click();
                dlg.grdRestriction->commitCellText(0, dlg.ColonneTexte(), QStringLiteral("Grec"));
                return termine(dlg, dlg.btnValider, dlg.btnAnnuler);
            });
            // The caller's array is both input and output. The returned value says whether it was
            // replaced, and it must be intact when the answer is false.
            const bool valide = TFrmChoixRestriction::Choisit(restrictions, QStringLiteral("X"));
            EXPECT_EQ(valide, c.change);
            EXPECT_EQ(Rangees(restrictions), c.change ? Q({"Grec/1", "Toutes/6", "/0", "/0", "/0"})
                                                      : Q({"Latin/1", "/0", "/0", "/0", "/0"}));
        }
        {
            TRestriction orientations[5];
            Remplit(orientations, {{"Vente", 6}});
            ScopedModalHandler joue([&](QDialog &d) -> int {
                auto &dlg = static_cast<TFrmChoixOrientation &>(d);
                // The form has to be changed before the section. Transition entered while the form
                // was still professionnel would be blanked by the pairing rule. Technique first
                // keeps qualification, transition then replaces it, and the result is code 2.
                dlg.grdOrientation->commitCellText(0, dlg.ColonneForme(), QStringLiteral("technique"));
                dlg.grdOrientation->commitCellText(0, dlg.ColonneSection(), QStringLiteral("transition"));
                dlg.grdOrientation->commitCellText(0, dlg.ColonneOrientation(),
                                                   QStringLiteral("Informatique"));
                return termine(dlg, dlg.btnValider, dlg.btnAnnuler);
            });
            const bool valide = TFrmChoixOrientation::Choisit(orientations, QStringLiteral("X"));
            EXPECT_EQ(valide, c.change);
            EXPECT_EQ(Rangees(orientations), c.change ? Q({"Informatique/2", "/0", "/0", "/0", "/0"})
                                                      : Q({"Vente/6", "/0", "/0", "/0", "/0"}));
        }
    }
}

// --- Certificates -----------------------------------------------------------

TEST_F(ChoixDecision, CertificatesNeedOneTicked)
{
    struct Cas
    {
        const char *nom;
        QStringList choisis; // given
        QList<int> clics;    // boxes clicked before "Valider"
        bool accepte;
        QStringList rendus;
    };
    const QStringList offerts = Q({"Boulanger", "Pâtissier", "Cuisinier"});
    // The result follows the order of the offered list, not that of the choices or clicks: boxes 2
    // then 1 give "Pâtissier", "Cuisinier". "Absent" is not offered, so it gets no box and
    // disappears from the result without a message.
    const Cas cas[] = {
        {"none ticked", {}, {}, false, {}},
        {"the chosen ones come ticked",
         Q({"Cuisinier", "Boulanger", "Absent"}),
         {},
         true,
         Q({"Boulanger", "Cuisinier"})},
        {"ticked by the user, in offered order", {}, {2, 1}, true, Q({"Pâtissier", "Cuisinier"})},
        {"all unticked again", Q({"Pâtissier"}), {1}, false, {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        bool restee = false;
        TFrmChoixCertificat dlg;
        ScopedModalHandler joue([&](QDialog &) -> int {
            // A click toggles, so box 1 in the last case unticks the preselected "Pâtissier" and
            // leaves nothing ticked.
            for (int i : c.clics)
                dlg.Cases[i]->click();
            dlg.btnValider->click();
            restee = dlg.isVisible();
            if (restee)
                dlg.btnAnnuler->click();
            return dlg.result();
        });
        dlg.SetCertificats(offerts, c.choisis, QStringLiteral("LEROY Anne"));
        EXPECT_EQ(dlg.lblNomEleve->text(), QStringLiteral("LEROY Anne"));
        // Guards the loops over the boxes, here and in the handler, which index them without a
        // check.
        ASSERT_EQ(dlg.Cases.size(), offerts.size());
        for (int i = 0; i < dlg.Cases.size(); ++i) {
            EXPECT_EQ(dlg.Cases[i]->text(), offerts[i]);
            // The boxes are placed by calculation, 35 pixels apart: the three tops are 0, 35 and
            // 70.
            EXPECT_EQ(dlg.Cases[i]->geometry().topLeft(), QPoint(20, 35 * i));
            EXPECT_EQ(dlg.Cases[i]->width(), 530);
            EXPECT_EQ(dlg.Cases[i]->font().family(), QStringLiteral("Tahoma"));
        }
        const int resultat = dlg.ShowModal();
        EXPECT_EQ(resultat == QDialog::Accepted, c.accepte);
        EXPECT_EQ(restee, !c.accepte);
        EXPECT_EQ(Textes(boites),
                  c.accepte ? QStringList()
                            : QStringList{
                                  QStringLiteral("Veuillez cocher au moins un certificat de qualification")});
        // Filled with a stray text beforehand, so the comparison shows that the list is replaced
        // and not added to. After a refusal its content is left unchecked.
        QStringList rendus = Q({"reste"});
        dlg.GetCertificats(rendus);
        if (c.accepte)
            EXPECT_EQ(rendus, c.rendus);
    }
}

TEST_F(ChoixDecision, DialogCaptions)
{
    TFrmChoixRestriction restriction;
    TFrmChoixOrientation orientation;
    TFrmChoixCertificat certificat;
    EXPECT_EQ(restriction.windowTitle(), QStringLiteral("AOB"));
    EXPECT_EQ(orientation.windowTitle(), QStringLiteral("ARéO"));
    EXPECT_EQ(certificat.windowTitle(), QStringLiteral("Choix du Certificat"));
    // The order of the captions is the order of the codes 1 to 6, on which the link between a box
    // and its form-section rests.
    EXPECT_EQ(
        Q({"Général de transition", "Technique de transition", "Artistique de transition",
           "Technique de qualification", "Artistique de qualification", "Professionnel de qualification"}),
        [&] {
            QStringList l;
            for (QCheckBox *c : restriction.cbFormeSection)
                l << c->text();
            return l;
        }());
    // Joins each header with its width, so a column that was moved, renamed or resized shows up in
    // one comparison.
    const auto titres = [](TStringGrid *g) {
        QStringList l;
        for (int c = 0; c < g->columnCount(); ++c)
            l << g->headerText(c) + QLatin1Char(':') + QString::number(g->columnWidth(c));
        return l;
    };
    // The text column is first here and last in the orientation grid. This is why the tests ask
    // the dialogs for their column numbers instead of writing them out.
    EXPECT_EQ(titres(restriction.grdRestriction),
              Q({"Orientations d'études:241", "Forme d'enseignement:121", "Section:100"}));
    EXPECT_EQ(titres(orientation.grdOrientation),
              Q({"Forme d'enseignement:121", "Section:100", "Orientations d'études:241"}));
    // Restrictions offer one row for each of the five entries, orientations a single row whatever
    // the number stored.
    EXPECT_EQ(restriction.grdRestriction->rowCount(), 5);
    EXPECT_EQ(orientation.grdOrientation->rowCount(), 1);
    EXPECT_EQ(restriction.btnValider->text(), QStringLiteral("Valider"));
    EXPECT_TRUE(restriction.btnValider->isDefault());
    EXPECT_EQ(certificat.btnAnnuler->text(), QStringLiteral("Annuler"));
}

} // namespace choixdecisiontest
