// The class creation dialog in its two modes, answered as a user would.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "organisation/ui/Frm_CreationClasse.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <functional>

namespace {

// Runs the class creation dialog modally, with a handler standing in for the user and scripted
// answers for the message boxes. ShowModal passes each dialog to the handler, which fills the
// fields, clicks the buttons and returns the dialog's result. The tests then compare that result
// with the codes the form returns, the boxes shown and, in creation mode, the rows left in CLASSE
// and GRILLE. The handler and the responder must exist before ShowModal is called.
void ExecCreation(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ExecSQL();
}

QStringList Texts(const ScriptedMessageResponder &boxes)
{
    QStringList texts;
    for (const MessageRequest &b : boxes.Shown())
        texts << b.text;
    return texts;
}

// Returns the entries of the drop-down list, not the text being edited, which the tests check
// separately.
QStringList Items(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Class codes of several levels and teaching types; only 5T has a grid.
class CreationClasse : public ::testing::Test
{
protected:
    // The body runs after env is constructed, so the database is there for the inserts. The five
    // classes differ in level and teaching type; 5T and 4T receive a grid, while 5Q, 5P and 5S
    // have none.
    CreationClasse()
    {
        ExecCreation(QStringLiteral(
            "INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) VALUES "
            "('5T', 'D3', 'A5', '5', 2), ('5Q', 'D3', 'A5', '5', 3), ('5P', 'D3', 'A5', '5', 1), "
            "('4T', 'D2', 'A4', '4', 2), ('5S', 'D3', 'A5', '5', 5)"));
        ExecCreation(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE) VALUES ('5T', '5T A'), ('4T', '4T A')"));
    }

    static int Count(const QString &sql) { return FirstValue(sql).toInt(); }

    GlobalsSnapshot globals;
    TestDataModule env;
};

// Creation mode: a code is upper-cased when left and created only after a
// yes and its degree and year; OK returns only codes that exist.
TEST_F(CreationClasse, CreationMode)
{
    const QString refusedClass = QStringLiteral("Le code classe 1A n'existe pas : choisissez un code de la liste ou "
                                                "acceptez sa création en quittant le champ \"Code Classe\".");
    const struct
    {
        const char *name;
        // One answer for each box, in order. With the year missing: Yes to creating the class, Ok
        // to the message about the year, then Ok to the refusal when the main form is validated.
        QList<MessageAnswer> answers;
        const char *degre, *annee; // typed in the degree and year form (nullptr: cancelled)
        bool accepted;
        QStringList boxes;
        int classes, grids; // rows of 1A afterwards
    } cases[] = {
        {"creation declined: OK refused", {MessageAnswer::No, MessageAnswer::Ok}, nullptr, nullptr, false,
         {QStringLiteral("Souhaitez-vous créer ce nouveau code classe ?"), refusedClass}, 0, 0},
        {"degree and year form cancelled", {MessageAnswer::Yes, MessageAnswer::Ok}, nullptr, nullptr, false,
         {QStringLiteral("Souhaitez-vous créer ce nouveau code classe ?"), refusedClass}, 0, 0},
        {"year missing, then cancelled",
         {MessageAnswer::Yes, MessageAnswer::Ok, MessageAnswer::Ok}, "1er degré", "", false,
         {QStringLiteral("Souhaitez-vous créer ce nouveau code classe ?"),
          QStringLiteral("L'année d'études du nouveau code classe est obligatoire."), refusedClass},
         0, 0},
        {"class and grid created",
         {MessageAnswer::Yes, MessageAnswer::Yes}, "1er degré", "1re année", true,
         {QStringLiteral("Souhaitez-vous créer ce nouveau code classe ?"),
          QStringLiteral("Souhaitez-vous créer ce nouveau code grille ?")},
         1, 1},
    };
    for (const auto &c : cases) {
        // The database is shared by the cases, so both tables are emptied of 1A first, grids
        // before the class they belong to. The counts afterwards then concern this case alone.
        ExecCreation(QStringLiteral("DELETE FROM GRILLE WHERE CLASSE_CODE = '1A'"));
        ExecCreation(QStringLiteral("DELETE FROM CLASSE WHERE CLASSE_CODE = '1A'"));
        ScriptedMessageResponder boxes;
        for (MessageAnswer a : c.answers)
            boxes.Script(a);
        QString classe, grille, sousClasse;
        bool stayedOpen = false;
        // One handler serves both dialogs: leaving the class code field can open the degree and
        // year form from inside the handler's own call, so it runs nested and tells the dialogs
        // apart by type.
        ScopedModalHandler handler([&](QDialog &dialog) -> int {
            if (auto *details = qobject_cast<TFrmNouveauCodeClasse *>(&dialog)) {
                if (!c.degre) {
                    details->btnAnnuler->click();
                    return details->result();
                }
                details->edtDegre->setText(QString::fromUtf8(c.degre));
                details->edtAnnee->setText(QString::fromUtf8(c.annee));
                details->btnValider->click();
                // A refused validation leaves the form open, as with the empty year. It is then
                // cancelled, so that the nested dialog ends and the main form continues.
                if (details->isVisible())
                    details->btnAnnuler->click();
                return details->result();
            }
            auto &form = static_cast<TFrmCreationClasse &>(dialog);
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Création d'une nouvelle classe"));
            EXPECT_TRUE(form.lblLegende->isHidden());
            form.cmbCodeClasse->setEditText(QStringLiteral("1a"));
            // Setting the text does not move the focus, so the exit handler is called by hand. It
            // turns "1a" into "1A" and asks whether to create the code.
            form.cmbCodeClasseExit();
            EXPECT_EQ(form.cmbCodeClasse->currentText(), QStringLiteral("1A")) << c.name;
            // The grid question is expected only in the last case: as long as class 1A does not
            // exist, leaving this field shows no box.
            form.cmbCodeGrille->setEditText(QStringLiteral("c1"));
            form.cmbCodeGrilleExit();
            form.edtSousClasse->setText(QStringLiteral("B"));
            form.btnValider->click();
            // OK closes the dialog only when the codes are accepted, so a form still visible means
            // a refusal. It is then cancelled to let ShowModal return.
            stayedOpen = form.isVisible();
            if (stayedOpen) {
                form.btnAnnuler->click();
                return form.result();
            }
            classe = form.CodeClasse();
            grille = form.CodeGrille();
            sousClasse = form.SousClasse();
            return form.result();
        });
        TFrmCreationClasse form;
        const int result = form.ShowModal();
        EXPECT_EQ(result == QDialog::Accepted, c.accepted) << c.name;
        EXPECT_EQ(stayedOpen, !c.accepted) << c.name;
        EXPECT_EQ(Texts(boxes), c.boxes) << c.name;
        // Counted with the degree and year, then below by code alone. Equal results mean that the
        // created row has both values and that a refused case left no incomplete row.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLASSE WHERE CLASSE_CODE = '1A' AND DEGRE = '1er degré' "
                                       "AND ANNEE = '1re année'")),
                  c.classes)
            << c.name;
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLASSE WHERE CLASSE_CODE = '1A'")), c.classes) << c.name;
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '1A' AND GRILLE_CODE = 'C1'")),
                  c.grids)
            << c.name;
        if (c.accepted) {
            EXPECT_EQ(classe, QStringLiteral("1A"));
            EXPECT_EQ(grille, QStringLiteral("C1"));
            EXPECT_EQ(sousClasse, QStringLiteral("B"));
        }
    }
}

// The grid list follows the class code; an existing pair is accepted without
// any question.
TEST_F(CreationClasse, GridListFollowsTheClassCode)
{
    // The steps run inside one open dialog, so each starts from the grid list left by the previous
    // class.
    ScopedModalHandler handler([](QDialog &dialog) -> int {
        auto &form = static_cast<TFrmCreationClasse &>(dialog);
        const struct
        {
            const char *classe;
            QStringList grids;
        } steps[] = {{"5T", {QStringLiteral("5T A")}}, {"5Q", {}}, {"4T", {QStringLiteral("4T A")}}};
        for (const auto &s : steps) {
            // A leftover text that belongs to no class: changing the class code must clear it as
            // well as reload the list, even for 5Q, whose list is empty.
            form.cmbCodeGrille->setEditText(QStringLiteral("XX"));
            form.cmbCodeClasse->setEditText(QString::fromLatin1(s.classe));
            EXPECT_EQ(Items(form.cmbCodeGrille), s.grids) << s.classe;
            EXPECT_EQ(form.cmbCodeGrille->currentText(), QString()) << s.classe;
        }
        // The last step left 4T selected, so "4t a" matches its existing grid once upper-cased,
        // and nothing has to be created.
        form.cmbCodeGrille->setEditText(QStringLiteral("4t a"));
        form.cmbCodeGrilleExit();
        form.btnValider->click();
        return form.result();
    });
    // No answers are scripted, because an existing class and grid must go through without a box.
    ScriptedMessageResponder boxes;
    TFrmCreationClasse form;
    EXPECT_EQ(form.ShowModal(), QDialog::Accepted);
    EXPECT_TRUE(boxes.Shown().isEmpty());
    EXPECT_EQ(form.CodeGrille(), QStringLiteral("4T A"));
}

// Choice mode: the level and teaching types filter the codes; both codes are
// required.
TEST_F(CreationClasse, ChoiceMode)
{
    // 5P, of teaching type 1, appears in none of the expected lists, even at level 0 where the
    // level does not filter and the caption is empty. Types 2, 3 and 5 are offered.
    const struct
    {
        int niveau;
        const char *legende;
        QStringList offered;
    } cases[] = {
        {5, "Choisissez la grille de 5e année de l'an dernier:",
         {QStringLiteral("5Q"), QStringLiteral("5S"), QStringLiteral("5T")}},
        {4, "Choisissez la grille de 4e année de l'an dernier:", {QStringLiteral("4T")}},
        {0, "", {QStringLiteral("4T"), QStringLiteral("5Q"), QStringLiteral("5S"), QStringLiteral("5T")}},
    };
    for (const auto &c : cases) {
        QStringList offered;
        // The single Ok serves the refusal: for 5Q without a grid at level 5, and for the empty
        // selection at level 4.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        ScopedModalHandler handler([&](QDialog &dialog) -> int {
            auto &form = static_cast<TFrmCreationClasse &>(dialog);
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Choix de grille"));
            EXPECT_EQ(form.lblLegende->text(), QString::fromUtf8(c.legende));
            EXPECT_TRUE(form.edtSousClasse->isHidden());
            EXPECT_FALSE(form.cmbCodeClasse->isEditable());
            offered = Items(form.cmbCodeClasse);
            if (c.niveau == 5) {
                // 5Q has no grid: OK is refused.
                form.cmbCodeClasse->setCurrentIndex(form.cmbCodeClasse->findText(QStringLiteral("5Q")));
                EXPECT_EQ(form.cmbCodeGrille->count(), 0);
                form.btnValider->click();
                EXPECT_TRUE(form.isVisible());
            }
            // At level 4 the code is not in the list: findText gives -1, which clears the
            // selection. OK is then refused and the dialog's result remains Rejected.
            form.cmbCodeClasse->setCurrentIndex(form.cmbCodeClasse->findText(QStringLiteral("5T")));
            form.btnValider->click();
            return form.result();
        });
        TFrmCreationClasse form;
        // The mode and the level are set before ShowModal, since the handler reads the filtered
        // list as soon as the dialog runs.
        form.SetModeChoix(true);
        form.SetFiltreNiveau(c.niveau);
        const int result = form.ShowModal();
        // Sorted so that the test checks which codes are offered and not their order.
        offered.sort();
        EXPECT_EQ(offered, c.offered) << c.niveau;
        if (c.niveau == 4) {
            EXPECT_EQ(result, QDialog::Rejected) << "5T is not offered at level 4";
            continue;
        }
        EXPECT_EQ(result, QDialog::Accepted) << c.niveau;
        EXPECT_EQ(form.CodeClasse(), QStringLiteral("5T"));
        EXPECT_EQ(form.CodeGrille(), QStringLiteral("5T A"));
        // Only level 5 tried 5Q first, so one box is expected there and none at level 0.
        EXPECT_EQ(Texts(boxes),
                  c.niveau == 5 ? QStringList{QStringLiteral("Un code classe et un code grille sont obligatoire !")}
                                : QStringList())
            << c.niveau;
    }
}

} // namespace
