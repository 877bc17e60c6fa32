// The grid and teacher choice dialogs, answered as a user would.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/school/Class_Grille.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/ui/Frm_ChoixGrille.h"
#include "organisation/ui/Frm_ChoixProfesseur.h"
#include "platform/TQuery.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <functional>

namespace {

// Both fixtures are set in this year. The ChoixGrille cases derive their other years from the data
// around it: kAnneeChoix - 1 reaches the single 2024 study row, and 2030 matches no row.
constexpr int kAnneeChoix = 2025;

// The school's tables, registered before the test database is made.
struct ChoixSchemaFirst
{
    // Runs before the fixture's members because it sits in a base class: C++ builds the bases
    // first, then the members. A call in the fixture constructor's body would come too late, since
    // env has been built by then.
    ChoixSchemaFirst() { RegisterDemoSchema(); }
};

// Runs one complete SQL statement on the data module's connection. DataModule1 is dereferenced
// without a test, so env must already exist; the fixture constructors may call this from their
// bodies because their members are ready there.
void ExecChoix(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ExecSQL();
}

QStringList ItemsChoix(const QComboBox *combo)
{
    // Display order and repeated entries are kept, so an expected list such as 3A, 3A, 3B, 4A
    // checks both.
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Each box shown as "kind: text" (the title is the program's).
QStringList BoitesChoix(const ScriptedMessageResponder &boxes)
{
    // A kind besides information and plain becomes "other", so a box of an unexpected kind fails
    // the comparison even when its text is right.
    QStringList vues;
    for (const MessageRequest &b : boxes.Shown())
        vues << QStringLiteral("%1: %2").arg(b.kind == MessageKind::Information ? "info"
                                             : b.kind == MessageKind::Plain     ? "plain"
                                                                                : "other",
                                             b.text);
    return vues;
}

// Carries the prefix that BoitesChoix adds, so it must be compared with that helper's output and
// not with the bare message text.
const QString kSansGrille = QStringLiteral("plain: Veuillez sélectionner une grille");

// Study rows of 2025 name grids written in either case, a grid missing from
// GRILLE (4A G9) and the same grid twice (3A G1 and 3a g1); 4A G3 is studied
// only in 2024.
class ChoixGrille : private ChoixSchemaFirst, public ::testing::Test
{
protected:
    ChoixGrille()
    {
        ExecChoix(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE) VALUES ('3A', 'D2', 'A3'), "
                                 "('3B', 'D2', 'A3'), ('4A', 'D2', 'A4')"));
        ExecChoix(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE) VALUES ('3A', 'G1'), ('3A', 'G2'), "
                                 "('3B', 'G1'), ('4A', 'G2'), ('4A', 'G3')"));
        // The rows are not in class order (4A comes first), so the sorted lists expected below
        // cannot come from the order of insertion.
        const struct
        {
            int annee;
            const char *classe, *grille;
        } etudes[] = {{kAnneeChoix, "4A", "G2"}, {kAnneeChoix, "3A", "G1"}, {kAnneeChoix, "3a", "g1"},
                      {kAnneeChoix, "3a", "g2"}, {kAnneeChoix, "3B", "G1"}, {kAnneeChoix, "4A", "G9"},
                      {kAnneeChoix - 1, "4A", "G3"}};
        int id = 1;
        for (const auto &e : etudes) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, "
                                       "GRILLE_CODE) VALUES (:i, :e, :a, :c, :g)"));
            // This line must stay ahead of the next one, which increments id after using it: the
            // first row gets ETUDE_ID 1 and ELEVE_ID 101, the seventh 7 and 107.
            q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
            q.ParamByName(QStringLiteral("e")).SetAsInteger(100 + id++);
            q.ParamByName(QStringLiteral("a")).SetAsInteger(e.annee);
            q.ParamByName(QStringLiteral("c")).SetAsString(QString::fromLatin1(e.classe));
            q.ParamByName(QStringLiteral("g")).SetAsString(QString::fromLatin1(e.grille));
            q.ExecSQL();
        }
    }

    // Declared before env, so it is built first and destroyed last: the test database is gone by
    // the time the globals' snapshot is destroyed.
    GlobalsSnapshot globals;
    TestDataModule env;
};

// What each mode offers, and how the filter and the class change refill it.
TEST_F(ChoixGrille, Lists)
{
    // Six study rows of 2025 give four entries: 3A G1 and 3a g1 merge into one, 3a g2 appears in
    // the case used by GRILLE, and 4A G9 drops out.
    const QStringList tout = {"3A G1", "3A G2", "3B G1", "4A G2"};
    const struct
    {
        const char *name;
        int annee;
        const char *classe, *grille;
        // A null entry gives an empty std::function, which the loop tests before calling.
        std::function<void(TFrmChoixGrille &)> action; // what the user does first
        // With no class given, the class list runs parallel to the grid list, one entry per grid,
        // hence 3A twice; choosing grid 3 therefore shows 4A. With a class given, each class
        // stands once and the grids are those of that class.
        QStringList classes, grilles;
        QString classeCourante;
        bool classeActive, filtreVisible;
    } cases[] = {
        {"no study rows", 2030, "", "", nullptr, {}, {}, QString(), false, false},
        {"grid mode, no grid code", kAnneeChoix, "", "", nullptr, {"3A", "3A", "3B", "4A"}, tout, QString(), false,
         false},
        {"grid mode, smart filter", kAnneeChoix, "", "g1", nullptr, {"3A", "3B"}, {"3A G1", "3B G1"}, QString(),
         false, true},
        {"grid mode, smart filter unticked", kAnneeChoix, "", "G1", [](TFrmChoixGrille &f) { f.cbFiltreIntelligent->click(); },
         {"3A", "3A", "3B", "4A"}, tout, QString(), false, true},
        {"grid mode, grid chosen", kAnneeChoix, "", "", [](TFrmChoixGrille &f) { f.cmbCodeGrille->setCurrentIndex(3); },
         {"3A", "3A", "3B", "4A"}, tout, "4A", false, false},
        {"previous year", kAnneeChoix - 1, "", "", nullptr, {"4A"}, {"4A G3"}, QString(), false, false},
        {"class mode", kAnneeChoix, "3b", "G1", nullptr, {"3A", "3B", "4A"}, {"G1"}, "3B", true, false},
        {"class mode, class changed", kAnneeChoix, "3B", "", [](TFrmChoixGrille &f) { f.cmbCodeClasse->setCurrentIndex(0); },
         {"3A", "3B", "4A"}, {"G1", "G2"}, "3A", true, false},
        {"class mode, missing grid not offered", kAnneeChoix, "4A", "", nullptr, {"3A", "3B", "4A"}, {"G2"}, "4A", true,
         false},
    };
    for (const auto &c : cases) {
        TFrmChoixGrille form;
        form.Initialise(c.annee, QString::fromLatin1(c.classe), QString::fromLatin1(c.grille));
        if (c.action)
            c.action(form);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Choix de grille")) << c.name;
        EXPECT_EQ(ItemsChoix(form.cmbCodeClasse), c.classes) << c.name;
        EXPECT_EQ(ItemsChoix(form.cmbCodeGrille), c.grilles) << c.name;
        EXPECT_EQ(form.cmbCodeClasse->currentText(), c.classeCourante) << c.name;
        EXPECT_EQ(form.cmbCodeClasse->isEnabled(), c.classeActive) << c.name;
        // The form is not shown in this test, so isVisible() would be false whatever the filter's
        // state. isVisibleTo asks whether the box would appear if the form did.
        EXPECT_EQ(form.cbFiltreIntelligent->isVisibleTo(&form), c.filtreVisible) << c.name;
    }
}

// "Sélectionner" needs a grid; the result is the grid of the chosen entry.
TEST_F(ChoixGrille, Selection)
{
    const struct
    {
        const char *name;
        int annee;
        const char *classe;
        // Index 1 means "3A G2" in grid mode and "G2" in class mode for 3a; both must lead to the
        // same grid, with the class written as in GRILLE.
        int index; // grid entry chosen (-1: none), then "Sélectionner"
        bool annule; // "Annuler" instead
        QStringList boxes;
        bool accepted;
        const char *grilleClasse, *grilleCode; // the chosen grid
    } cases[] = {
        {"no study rows", 2030, "", -1, false, {kSansGrille}, false, nullptr, nullptr},
        {"nothing chosen", kAnneeChoix, "3A", -1, false, {kSansGrille}, false, nullptr,
         nullptr},
        {"grid mode", kAnneeChoix, "", 1, false, {}, true, "3A", "G2"},
        {"class mode", kAnneeChoix, "3a", 1, false, {}, true, "3A", "G2"},
        {"cancelled", kAnneeChoix, "", 2, true, {}, false, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        // One answer is scripted per expected box, so the script and the list compared afterwards
        // have the same length.
        ScriptedMessageResponder boxes;
        for (int i = 0; i < c.boxes.size(); ++i)
            boxes.Script(MessageAnswer::Ok);
        bool restee = false;
        // Plays the user while ShowModal runs: picks the entry, presses the button, then hands the
        // dialog's own result back.
        ScopedModalHandler handler([&](QDialog &dialog) -> int {
            auto &form = static_cast<TFrmChoixGrille &>(dialog);
            form.cmbCodeGrille->setCurrentIndex(c.index);
            (c.annule ? form.btnAnnuler : form.bntValider)->click();
            // A refused choice leaves the dialog open, and it is then closed with "Annuler"; the
            // result is thus a rejection in the refused cases too.
            restee = form.isVisible();
            if (restee)
                form.btnAnnuler->click();
            return form.result();
        });
        TFrmChoixGrille form;
        form.Initialise(c.annee, QString::fromLatin1(c.classe), QString());
        const int result = form.ShowModal();
        EXPECT_EQ(result == QDialog::Accepted, c.accepted) << c.name;
        EXPECT_EQ(restee, !c.boxes.isEmpty()) << c.name;
        EXPECT_EQ(BoitesChoix(boxes), c.boxes) << c.name;
        TNewGrille *g = form.GrilleChoisie();
        // Fatal, because the lines below read the grid's codes. The cancelled case had entry 2
        // selected and must still return no grid.
        ASSERT_EQ(g != nullptr, c.grilleClasse != nullptr) << c.name;
        if (g) {
            EXPECT_EQ(g->CLASSE_CODE, QLatin1String(c.grilleClasse)) << c.name;
            EXPECT_EQ(g->GRILLE_CODE, QLatin1String(c.grilleCode)) << c.name;
        }
    }
}

// Teachers: an archived one is not offered; "Valider" needs a choice.
class ChoixProfesseur : private ChoixSchemaFirst, public ::testing::Test
{
protected:
    ChoixProfesseur()
    {
        ExecChoix(QStringLiteral("INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, OBSOLETE) VALUES "
                                 "(1, 'MARTIN', 'Anne', '0'), (2, 'ADAM', 'Paul', '1'), (3, 'BLANC', 'Léa', NULL)"));
        // Built in the body, once env exists and the teachers are inserted, and declared last so
        // that it is destroyed before the database.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeChoix, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }

    GlobalsSnapshot globals;
    TestDataModule env;
    std::unique_ptr<TEcole> ecole;
};

TEST_F(ChoixProfesseur, ListAndChoice)
{
    // Entries follow the name, not the id: BLANC (3) is entry 0 and MARTIN (1) is entry 1. ADAM,
    // marked '1', is absent, while a NULL mark counts as not archived.
    const struct
    {
        const char *name;
        int index; // entry chosen (-1: none), then "Valider"
        bool annule;
        bool refuse; // the message, dialog kept open
        bool accepted;
        int id; // the teacher returned (0: none)
    } cases[] = {
        {"nothing chosen", -1, false, true, false, 0},
        {"second entry", 1, false, false, true, 1},
        {"cancelled", 0, true, false, false, 0},
    };
    for (const auto &c : cases) {
        ScriptedMessageResponder boxes;
        if (c.refuse)
            boxes.Script(MessageAnswer::Ok);
        bool restee = false;
        QStringList offerts;
        ScopedModalHandler handler([&](QDialog &dialog) -> int {
            auto &form = static_cast<TFrmChoixProfesseur &>(dialog);
            offerts = ItemsChoix(form.cmbProfesseur);
            // Checked before the index is set: the dialog must open with no teacher preselected.
            EXPECT_EQ(form.cmbProfesseur->currentIndex(), -1) << c.name;
            form.cmbProfesseur->setCurrentIndex(c.index);
            (c.annule ? form.PNGButton1 : form.bntValider)->click();
            restee = form.isVisible();
            if (restee)
                form.PNGButton1->click();
            return form.result();
        });
        TFrmChoixProfesseur form;
        // The school has to be handed over before ShowModal, since the handler reads the list of
        // teachers as soon as it is called.
        form.SetEcole(ecole.get());
        EXPECT_EQ(form.ShowModal() == QDialog::Accepted, c.accepted) << c.name;
        EXPECT_EQ(offerts, QStringList({QStringLiteral("BLANC Léa"), QStringLiteral("MARTIN Anne")})) << c.name;
        EXPECT_EQ(restee, c.refuse) << c.name;
        EXPECT_EQ(BoitesChoix(boxes),
                  c.refuse ? QStringList{QStringLiteral("info: Veuillez sélectionner un professeur dans la liste déroulante")}
                           : QStringList())
            << c.name;
        // No teacher is turned into 0, an id none of the three inserted rows has.
        EXPECT_EQ(form.GetProfesseur() ? form.GetProfesseur()->Id : 0, c.id) << c.name;
    }
}

} // namespace
