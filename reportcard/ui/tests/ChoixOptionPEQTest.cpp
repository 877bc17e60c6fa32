// The grouped-option and learning-path dialog offscreen: the profile and the
// typed-code branches with their length rules, the unit rows with the year
// rules, the total of units, a profile's units left alone, deletions, an
// empty path and cancel; what reaches GRILLE and LISTE_UAA.

#include "reportcard/ui/tests/UnitesQualificationFixture.h"

#include "core/Droits.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "reportcard/ui/Frm_ChoixOptionPEQ.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <functional>
#include <string>

using namespace unitesqualificationtest;

namespace {

// Three different inputs share this one refusal: too few digits ("123"), too many ("12345") and a
// letter among four characters ("12A4").
const QString kChiffresPEQ = QStringLiteral("Le code de l'option groupée doit comprendre 4 chiffres.");

} // namespace

// Each test seeds the units and codes it needs before Ouvre(), then drives one dialog through
// Lance() and compares the return code, the message boxes and the database. An ASSERT inside the
// user lambda leaves only that lambda, so the checks after Lance() still run.
class ChoixOptionPEQ : public UnitesQualificationBase
{
protected:
    // Runs the dialog on the pupil's grid; `agit` plays the user.
    int Lance(const TListeTextesUAA *profils, bool article45, const QString &code,
              const std::function<void(TFrmChoixOptionPEQ &)> &agit, TGrille *autreGrille = nullptr)
    {
        // The dialog lives on the stack and is gone when Lance() returns. Checks on its widgets
        // therefore belong inside `agit`; only the result code comes out.
        TFrmChoixOptionPEQ dialogue(main.get());
        // With an empty `code` the dialog starts on the NumeroOBG page, where an option is chosen
        // or typed. With a code it starts directly on the unit page DetailUQ, and the tests then
        // pass a null `profils`.
        dialogue.InitOption(autreGrille ? autreGrille : grille, profils, article45, code, main->Ecole());
        // Must be in place before ShowModal(), which would otherwise wait for a real user. The
        // cast is unchecked and holds because the dialog shown here is the one built above. The
        // handler hands back d.result(), so each script ends with a click on bntValider or
        // PNGButton1 to settle the outcome.
        ScopedModalHandler h([&](QDialog &d) {
            agit(static_cast<TFrmChoixOptionPEQ &>(d));
            return d.result();
        });
        return dialogue.ShowModal();
    }
    // Callers keep the returned list in a local variable declared before Lance(), because the
    // dialog receives it by address.
    TListeTextesUAA Profils() const
    {
        TListeTextesUAA profils;
        main->Ecole()->GetListeUAA()->FillListeByTypeEtude(3, QStringLiteral("5G"), true, profils);
        return profils;
    }
    // Gathers the texts in display order, so that one comparison checks the content, the order and
    // the number of entries at once. An empty combo gives an empty list.
    static QStringList Entrees(const QComboBox *c)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
};

// Choosing an existing profile is the short route: one validation writes the code and closes the
// dialog, without passing through the unit page.
TEST_F(ChoixOptionPEQ, UnProfilDeCertificationChoisiEstEnregistre)
{
    UnitesProfil();
    Ouvre();
    const TListeTextesUAA profils = Profils();
    // One answer for one box: only the first validation, made with nothing chosen, is refused.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    const int r = Lance(&profils, false, QString(), [&](TFrmChoixOptionPEQ &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Codes d'options groupées manquants"));
        EXPECT_EQ(d.Notebook1->currentWidget(), d.NumeroOBG);
        EXPECT_EQ(d.lblCodeClasseGrille->text(), QStringLiteral("5G - ") + grille->GrilleCode);
        // The expected label is read from GRILLE rather than written out, so the test does not
        // depend on the wording of the seeded grid.
        EXPECT_EQ(
            d.lblLibelleOfficiel->text(),
            FirstValue(QStringLiteral("SELECT LIBELLE_OFFICIEL FROM GRILLE WHERE CLASSE_CODE = '5G' AND "
                                      "GRILLE_CODE = '%1'")
                           .arg(grille->GrilleCode))
                .toString());
        EXPECT_EQ(Entrees(d.ComboBox1), (QStringList{QStringLiteral("1500  - Agent de maintenance"),
                                                     QStringLiteral("2000  - Vendeur")}));
        // No entry is preselected. If the first one were, the validation below would accept 1500
        // instead of asking for a code.
        EXPECT_EQ(d.ComboBox1->currentIndex(), -1);
        EXPECT_TRUE(d.ComboBox1->isVisible());
        EXPECT_FALSE(d.edCodeOption->isVisible());
        // Nothing chosen yet.
        d.bntValider->click();
        // A refused validation leaves the dialog on screen; a widget reports itself visible only
        // while it and its ancestors are shown.
        EXPECT_TRUE(d.isVisible());
        d.ComboBox1->setCurrentIndex(1);
        // Entry 1 is "2000  - Vendeur": only the code in front of the dash reaches the field.
        EXPECT_EQ(d.edCodeOptionGroupee->text(), QStringLiteral("2000"));
        EXPECT_TRUE(d.bntValider->isEnabled());
        Capture(d, QStringLiteral("choix_option_peq_profil"));
        d.bntValider->click();
    });
    EXPECT_EQ(r, TFrmChoixOptionPEQ::kOK);
    EXPECT_EQ(Textes(boites), QStringList{QStringLiteral("Le code de l'option groupée est obligatoire.")});
    // Both copies are compared: the one in the database and the one held by the grid object in
    // memory.
    EXPECT_EQ(CodeStocke().toString(), QStringLiteral("2000"));
    EXPECT_EQ(grille->GetCodeOptionGrp(), QStringLiteral("2000"));
}

// A typed code needs exactly four digits; accepted, it opens the unit page
// and waits for the units: cancelled there, nothing is written.
TEST_F(ChoixOptionPEQ, UnCodeSaisiAttendLesUnites)
{
    UnitesProfil();
    Ouvre();
    const TListeTextesUAA profils = Profils();
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
    const int r = Lance(&profils, false, QString(), [&](TFrmChoixOptionPEQ &d) {
        // A profile is picked first so that changing branch has something to clear: the index must
        // fall from 0 back to -1.
        d.ComboBox1->setCurrentIndex(0);
        d.rbAucunProfil->click();
        EXPECT_FALSE(d.ComboBox1->isVisible());
        EXPECT_EQ(d.ComboBox1->currentIndex(), -1);
        EXPECT_TRUE(d.edCodeOption->isVisible());
        EXPECT_FALSE(d.bntValider->isEnabled());
        // Any text that is not blank enables the button, so these codes are refused on the click,
        // not while typing. Each refusal uses up one of the three scripted answers and stays on
        // the first page.
        for (const char *code : {"123", "12345", "12A4"}) {
            SCOPED_TRACE(code);
            d.edCodeOption->setText(QString::fromLatin1(code));
            EXPECT_TRUE(d.bntValider->isEnabled());
            d.bntValider->click();
            EXPECT_EQ(d.Notebook1->currentWidget(), d.NumeroOBG);
        }
        // Spaces alone count as nothing typed: the button goes grey and no message is needed.
        d.edCodeOption->setText(QStringLiteral("   "));
        EXPECT_FALSE(d.bntValider->isEnabled());
        d.edCodeOption->setText(QStringLiteral("8327"));
        // Back and forth between the branches: the typed code stays.
        d.rbProfilExistant->click();
        EXPECT_TRUE(d.ComboBox1->isVisible());
        EXPECT_FALSE(d.edCodeOption->isVisible());
        d.rbAucunProfil->click();
        EXPECT_FALSE(d.ComboBox1->isVisible());
        EXPECT_TRUE(d.edCodeOption->isVisible());
        // Unlike the profile choice, which is dropped on a change of branch, the typed code
        // survives the round trip and can be validated at once.
        EXPECT_EQ(d.edCodeOption->text(), QStringLiteral("8327"));
        EXPECT_TRUE(d.bntValider->isEnabled());
        d.bntValider->click();
        EXPECT_EQ(d.Notebook1->currentWidget(), d.DetailUQ);
        EXPECT_EQ(d.lblCodeClasseGrilleOBG->text(), QStringLiteral("5G - %1 (8327)").arg(grille->GrilleCode));
        EXPECT_EQ(d.edCodeOptionGroupee->text(), QStringLiteral("8327"));
        // No unit is stored for 8327, so the page offers a single row already numbered 1, and the
        // total agrees with it.
        EXPECT_EQ(d.grdUQ->rowCount(), 1);
        EXPECT_EQ(d.grdUQ->cellText(0, 0), QStringLiteral("1"));
        EXPECT_EQ(d.edTotalUQ->text(), QStringLiteral("1"));
        // Moving to the unit page writes nothing yet; the code is still only in the dialog, which
        // is what lets the cancel below leave no trace.
        EXPECT_TRUE(CodeStocke().isNull());
        d.PNGButton1->click();
    });
    EXPECT_EQ(r, TFrmChoixOptionPEQ::kAnnuler);
    EXPECT_EQ(Textes(boites), (QStringList{kChiffresPEQ, kChiffresPEQ, kChiffresPEQ}));
    EXPECT_TRUE(CodeStocke().isNull());
    // A null QString equals an empty one, so this accepts either form of "no code" in the grid
    // object.
    EXPECT_EQ(grille->GetCodeOptionGrp(), QString());
    EXPECT_EQ(NombreUnites(QStringLiteral("8327")), 0);
}

// Full route for a typed code: the first validation opens the unit page, the last one writes the
// option code and its units together.
TEST_F(ChoixOptionPEQ, LeCodeSaisiEtSesUnitesSontEnregistresEnsemble)
{
    Ouvre();
    // An empty list, not a null pointer: with no profile to offer, the typed-code branch can still
    // be used.
    const TListeTextesUAA aucun;
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    const int r = Lance(&aucun, false, QString(), [&](TFrmChoixOptionPEQ &d) {
        d.rbAucunProfil->click();
        d.edCodeOption->setText(QStringLiteral("8327"));
        d.bntValider->click();
        ASSERT_EQ(d.Notebook1->currentWidget(), d.DetailUQ);
        // Raising the total from 1 to 2 adds the row numbered 2 and moves the cursor to its year
        // cell, row 1, column 1, ready for typing.
        d.edTotalUQ->setText(QStringLiteral("2"));
        ASSERT_EQ(d.grdUQ->rowCount(), 2);
        EXPECT_EQ(d.grdUQ->cellText(1, 0), QStringLiteral("2"));
        EXPECT_EQ(d.grdUQ->currentRow(), 1);
        EXPECT_EQ(d.grdUQ->currentColumn(), 1);
        d.grdUQ->commitCellText(0, 1, QStringLiteral("5"));
        d.grdUQ->commitCellText(0, 2, QStringLiteral("Accueil du client"));
        d.grdUQ->commitCellText(0, 3, QStringLiteral("ACC"));
        // The year of the second row is left out on purpose. The message names the unit by its
        // displayed number, so row index 1 appears as "UQ n°2".
        d.grdUQ->commitCellText(1, 2, QStringLiteral("Vente conseil"));
        // A row without year is refused and named.
        d.bntValider->click();
        EXPECT_TRUE(d.isVisible());
        d.grdUQ->commitCellText(1, 1, QStringLiteral("6"));
        d.grdUQ->commitCellText(1, 3, QStringLiteral("VTE"));
        Capture(d, QStringLiteral("choix_option_peq_parcours"));
        // The refused validation wrote no code, although the first row was already complete.
        EXPECT_TRUE(CodeStocke().isNull());
        d.bntValider->click();
    });
    EXPECT_EQ(r, TFrmChoixOptionPEQ::kOK);
    EXPECT_EQ(Textes(boites),
              QStringList{QStringLiteral("Une année de validation est obligatoire pour l'UQ n°2")});
    EXPECT_EQ(CodeStocke().toString(), QStringLiteral("8327"));
    EXPECT_EQ(grille->GetCodeOptionGrp(), QStringLiteral("8327"));
    // Each half of the OR describes one unit, so a count of 2 means both rows were stored with
    // their own values. FLG_INTERNE = '1' marks them as entered here; the units of a profile carry
    // NULL in that column.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM LISTE_UAA WHERE NUM_OPTION = '8327' AND "
                                  "FLG_INTERNE = '1' AND TYPE_ETUDE = 'TQ' AND ((NUM_UUA = 1 AND "
                                  "ANNEE_VALIDATION = 5 AND ABREVIATION_UQ = 'ACC') OR (NUM_UUA = 2 AND "
                                  "ANNEE_VALIDATION = 6 AND LIBELLE_UQ = 'Vente conseil'))"))
            .toInt(),
        2);
}

// The allowed years depend on the `article45` argument of Lance(), and the check happens when the
// cell is committed, before any validation.
TEST_F(ChoixOptionPEQ, AnneesDeValidationSelonLeStatutDeLEleve)
{
    Ouvre();
    // The ordinary range is 4 to 7 with both ends included, hence the accepted 4 and 7 and the
    // refused 3. For article 45 only 1 and 2 pass: 5, valid for the other pupils, is refused
    // there.
    struct Cas
    {
        bool article45;
        const char *annee;
        bool acceptee;
    } cas[] = {{false, "3", false}, {false, "7", true}, {false, "4", true},
               {true, "3", false},  {true, "2", true},  {true, "5", false}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.annee) + (c.article45 ? " article 45" : ""));
        // A fresh responder for each case keeps the count of boxes separate. An answer is scripted
        // only where a refusal is expected.
        ScriptedMessageResponder boites;
        if (!c.acceptee)
            boites.Script(MessageAnswer::Ok);
        Lance(nullptr, c.article45, QStringLiteral("8327"), [&](TFrmChoixOptionPEQ &d) {
            ASSERT_EQ(d.Notebook1->currentWidget(), d.DetailUQ);
            d.grdUQ->commitCellText(0, 1, QString::fromLatin1(c.annee));
            // A refused year does not stay in the cell, which is empty again after the message.
            EXPECT_EQ(d.grdUQ->cellText(0, 1), c.acceptee ? QString::fromLatin1(c.annee) : QString());
            d.PNGButton1->click();
        });
        EXPECT_EQ(boites.Shown().size(), c.acceptee ? 0 : 1);
        if (!c.acceptee)
            EXPECT_EQ(boites.Shown().first().text,
                      c.article45
                          ? QStringLiteral("Pour les articles 45, l'année de validation doit être 1 ou 2")
                          : QStringLiteral("L'année de validation doit être comprise entre 4 et 7"));
    }
}

// A row holding nothing but its number is ignored, not reported: there is no complaint about the
// absent year, and the dialog closes with kOK.
TEST_F(ChoixOptionPEQ, ValiderUneLigneVideNEcritRien)
{
    Ouvre();
    ScriptedMessageResponder boites;
    const int r = Lance(nullptr, false, QStringLiteral("8327"), [&](TFrmChoixOptionPEQ &d) {
        EXPECT_EQ(d.lblCodeClasseGrilleOBG->text(), QStringLiteral("5G - %1 (8327)").arg(grille->GrilleCode));
        d.bntValider->click();
    });
    EXPECT_EQ(r, TFrmChoixOptionPEQ::kOK);
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(NombreUnites(QStringLiteral("8327")), 0);
    // The code 8327 came in as an argument, not from the first page, and validating an empty row
    // does not store it on the grid.
    EXPECT_TRUE(CodeStocke().isNull());
}

// The total of units: the rows follow it, except below a stored last row.
TEST_F(ChoixOptionPEQ, LeTotalDesUnites)
{
    UnitesPropres();
    // The grids must carry the code before Ouvre() reads them; the two units seeded for 8327 then
    // fill the rows.
    CodeGrilles(QStringLiteral("8327"));
    Ouvre();
    Lance(nullptr, false, QStringLiteral("8327"), [&](TFrmChoixOptionPEQ &d) {
        ASSERT_EQ(d.grdUQ->rowCount(), 2);
        EXPECT_EQ(d.edTotalUQ->text(), QStringLiteral("2"));
        EXPECT_EQ(d.grdUQ->cellText(1, 2), QStringLiteral("Vente conseil"));
        EXPECT_EQ(d.grdUQ->headerText(3), QStringLiteral("Abréviation"));
        EXPECT_TRUE(d.FPUrlLabel1->isVisible());
        EXPECT_TRUE(d.edTotalUQ->isEnabled());
        // Below the rows while the last holds a stored unit: the rows come
        // back; otherwise the rows follow, at least one.
        struct Pas
        {
            const char *saisie;
            int lignes;
            const char *affiche;
        } pas[] = {{"1", 2, "2"}, {"4", 4, "4"}, {"", 4, ""}, {"3", 3, "3"}, {"0", 1, "0"}};
        // The steps build on each other. "1" is undone because row 2 holds a stored unit; "4" adds
        // two blank rows; an empty text changes no row; "3" drops blank row 4. "0" goes down to
        // the minimum of one row: the last row is then the blank third, so the stored second no
        // longer holds it back.
        for (const Pas &p : pas) {
            SCOPED_TRACE(p.saisie);
            d.edTotalUQ->setText(QString::fromLatin1(p.saisie));
            EXPECT_EQ(d.grdUQ->rowCount(), p.lignes);
            EXPECT_EQ(d.edTotalUQ->text(), QString::fromLatin1(p.affiche));
        }
        // The total stands at "0" with one row on screen, so two clicks are needed to reach 2 and
        // get a second row.
        d.UpDown1Haut->click();
        d.UpDown1Haut->click();
        EXPECT_EQ(d.edTotalUQ->text(), QStringLiteral("2"));
        EXPECT_EQ(d.grdUQ->rowCount(), 2);
        EXPECT_EQ(d.grdUQ->cellText(1, 0), QStringLiteral("2"));
        // The new second row is blank: raising the total does not bring back the stored unit that
        // stood there.
        EXPECT_EQ(d.grdUQ->cellText(1, 2), QString());
        d.PNGButton1->click();
    });
    // Lowering the total and cancelling touch only the screen; both stored units are still in the
    // table.
    EXPECT_EQ(NombreUnites(QStringLiteral("8327")), 2);
}

// Units that come from a certification profile are shown but locked, and validating them must not
// write anything back. The second run opens the last column for one school only.
TEST_F(ChoixOptionPEQ, LesUnitesDUnProfilNeSeModifientNiNeSeSuppriment)
{
    UnitesProfil();
    CodeGrilles(QStringLiteral("2000"));
    Ouvre();
    ScriptedMessageResponder boites;
    const int r = Lance(nullptr, false, QStringLiteral("2000"), [&](TFrmChoixOptionPEQ &d) {
        ASSERT_EQ(d.grdUQ->rowCount(), 2);
        EXPECT_EQ(d.grdUQ->cellText(0, 2), QStringLiteral("Accueillir le client"));
        EXPECT_EQ(d.grdUQ->cellText(0, 3), QStringLiteral("VEN"));
        // The fourth column changes meaning with the origin of the units: the profile here, the
        // abbreviation for units entered by the school.
        EXPECT_EQ(d.grdUQ->headerText(3), QStringLiteral("Profil"));
        for (int c = 0; c < 4; ++c) {
            // Read-only is checked at both levels, for the column and for a cell of the first row.
            EXPECT_TRUE(d.grdUQ->isColumnReadOnly(c));
            EXPECT_TRUE(d.grdUQ->cellAttributes(0, c).readOnly);
        }
        EXPECT_FALSE(d.FPUrlLabel1->isVisible());
        EXPECT_FALSE(d.edTotalUQ->isEnabled());
        EXPECT_FALSE(d.UpDown1->isEnabled());
        d.bntValider->click();
    });
    EXPECT_EQ(r, TFrmChoixOptionPEQ::kOK);
    EXPECT_TRUE(boites.Shown().isEmpty());
    // The "VEN" shown in the last column must not be saved as an abbreviation: ABREVIATION_UQ and
    // FLG_INTERNE are both still NULL after the validation.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM LISTE_UAA WHERE NUM_OPTION = '2000' AND "
                                        "FLG_INTERNE IS NULL AND ABREVIATION_UQ IS NULL"))
                  .toInt(),
              2);

    // The school of the per-school switch edits the last column.
    GlobalParams.FASE = QStringLiteral("1234");
    // The setting takes effect only if it equals GlobalParams.FASE, and both are set before the
    // dialog opens.
    QSettings().setValue(QStringLiteral("Deploiement/EcoleProfilsUQModifiables"), QStringLiteral("1234"));
    Lance(nullptr, false, QStringLiteral("2000"), [&](TFrmChoixOptionPEQ &d) {
        EXPECT_TRUE(d.grdUQ->isColumnReadOnly(2));
        EXPECT_FALSE(d.grdUQ->isColumnReadOnly(3));
        // The switch opens the fourth column only: labels stay locked and the link for deleting a
        // unit stays hidden.
        EXPECT_FALSE(d.FPUrlLabel1->isVisible());
        d.PNGButton1->click();
    });
    // QSettings outlives the test, so the key is removed; left behind, it could unlock the column
    // in later runs.
    QSettings().remove(QStringLiteral("Deploiement/EcoleProfilsUQModifiables"));
}

// A unit with pupils' results stays; another goes after "Oui" only; a row
// never stored is simply taken out.
TEST_F(ChoixOptionPEQ, SuppressionDUneUnite)
{
    UnitesPropres();
    CodeGrilles(QStringLiteral("8327"));
    // The result is tied to unit 9101, the one on the first row, which makes that unit impossible
    // to delete while the second stays free.
    ExecSql(QStringLiteral("INSERT INTO ELEVE_UAA (ELEVE_UAA_ID, ELEVE_ID, LISTE_UAA_ID, ANNEE_VALIDATION, "
                           "PERIODE, RESULTAT, ANNEE_SCOLAIRE) VALUES (9901, %1, 9101, 5, 1, 'V', %2)")
                .arg(school.studentIds.first())
                .arg(school.year));
    Ouvre();
    // The answers follow the order of the boxes: Yes then Ok for the first row (confirmed, then
    // refused because of the result), No then Yes for the second, and Yes for the row that was
    // never stored.
    ScriptedMessageResponder boites{MessageAnswer::Yes, MessageAnswer::Ok, MessageAnswer::No,
                                    MessageAnswer::Yes, MessageAnswer::Yes};
    Lance(nullptr, false, QStringLiteral("8327"), [&](TFrmChoixOptionPEQ &d) {
        ASSERT_EQ(d.grdUQ->rowCount(), 2);
        d.grdUQ->setCurrentCell(0, 2);
        d.FPUrlLabel1Click();
        EXPECT_EQ(d.grdUQ->rowCount(), 2);
        d.grdUQ->setCurrentCell(1, 2);
        d.FPUrlLabel1Click();
        EXPECT_EQ(d.grdUQ->rowCount(), 2);
        // After "Non" the row is still on screen and the unit still in the table.
        EXPECT_EQ(NombreUnites(QStringLiteral("8327")), 2);
        // The cell chosen before the refusal is still current, so the same row is asked about
        // again.
        d.FPUrlLabel1Click();
        ASSERT_EQ(d.grdUQ->rowCount(), 1);
        EXPECT_EQ(d.grdUQ->cellText(0, 2), QStringLiteral("Accueil du client"));
        // The unit leaves the table as soon as the question is confirmed, without waiting for
        // bntValider.
        EXPECT_EQ(NombreUnites(QStringLiteral("8327")), 1);
        // This second row exists only on screen. Taking it out brings the total back from 2 to 1
        // by itself.
        d.edTotalUQ->setText(QStringLiteral("2"));
        d.grdUQ->commitCellText(1, 2, QStringLiteral("Provisoire"));
        d.grdUQ->setCurrentCell(1, 2);
        d.FPUrlLabel1Click();
        EXPECT_EQ(d.grdUQ->rowCount(), 1);
        EXPECT_EQ(d.edTotalUQ->text(), QStringLiteral("1"));
        d.PNGButton1->click();
    });
    const QString question = QStringLiteral("Supprimer la ligne sélectionnée ?");
    EXPECT_EQ(Textes(boites),
              (QStringList{
                  question,
                  QStringLiteral("ATTENTION : Des résultats ont été attribués à des élèves pour cette UQ.\r\n"
                                 "Vous devez supprimer ces résultats ou recopier ceux-ci dans une autre UQ "
                                 "avant d'effacer l'UQ sélectionnée."),
                  question, question, question}));
    // Checked by its identifier: the unit with a result is the one that remains.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM LISTE_UAA WHERE LISTE_UAA_ID = 9101")).toInt(),
              1);
}

// A typed code waiting for its units, the grid's row gone meanwhile: the
// message names both as not written, the dialog stays open, no unit is kept.
TEST_F(ChoixOptionPEQ, LeCodeEtLesUnitesNonEnregistresLaissentLeDialogueOuvert)
{
    Ouvre();
    const TListeTextesUAA aucun;
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    const int r = Lance(&aucun, false, QString(), [&](TFrmChoixOptionPEQ &d) {
        d.rbAucunProfil->click();
        d.edCodeOption->setText(QStringLiteral("8327"));
        d.bntValider->click();
        ASSERT_EQ(d.Notebook1->currentWidget(), d.DetailUQ);
        d.edTotalUQ->setText(QStringLiteral("1"));
        // The row is filled in completely, so the rule on the year cannot stop the validation
        // before it reaches the write.
        d.grdUQ->commitCellText(0, 1, QStringLiteral("5"));
        d.grdUQ->commitCellText(0, 2, QStringLiteral("Accueil du client"));
        d.grdUQ->commitCellText(0, 3, QStringLiteral("ACC"));
        // Another workstation removed the grid: the grids' table is read again.
        ExecSql(QStringLiteral("DELETE FROM GRILLE WHERE CLASSE_CODE = '5G' AND GRILLE_CODE = '%1'")
                    .arg(grille->GrilleCode));
        DataModule1->TBLGRILLE.Close();
        d.bntValider->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.Notebook1->currentWidget(), d.DetailUQ);
        d.PNGButton1->click();
    });
    EXPECT_EQ(r, TFrmChoixOptionPEQ::kAnnuler);
    // A single message covers the code and the units, since both were waiting for the same
    // validation.
    EXPECT_EQ(Textes(boites),
              QStringList{QStringLiteral("La grille de cours %1 est introuvable : le code de "
                                         "l'option groupée et les UQ n'ont pas été enregistrés.")
                              .arg(QString(QStringLiteral("5G - ") + grille->GrilleCode))});
    // The units were valid on their own, yet none is stored: they are not kept without the code on
    // its grid.
    EXPECT_EQ(NombreUnites(QStringLiteral("8327")), 0);
}

// The grid row missing, or the school's right missing: the dialog says so and
// stays open, nothing written.
TEST_F(ChoixOptionPEQ, LeCodeNonEnregistreLaisseLeDialogueOuvert)
{
    UnitesProfil();
    Ouvre();
    const TListeTextesUAA profils = Profils();
    // This grid exists only in memory, with no row in GRILLE, and its school is set by hand. It is
    // declared outside the block so that it outlives the dialog that uses it.
    TGrille inconnue(QStringLiteral("5G"), QStringLiteral("INCONNUE"));
    inconnue.Ecole = main->Ecole();
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        const int r = Lance(
            &profils, false, QString(),
            [&](TFrmChoixOptionPEQ &d) {
                d.ComboBox1->setCurrentIndex(1);
                d.bntValider->click();
                EXPECT_TRUE(d.isVisible());
                d.PNGButton1->click();
            },
            &inconnue);
        EXPECT_EQ(r, TFrmChoixOptionPEQ::kAnnuler);
        // Only the code is named here, unlike for a typed code: a chosen profile has no units
        // waiting to be written.
        EXPECT_EQ(Textes(boites),
                  QStringList{QStringLiteral("La grille de cours 5G - INCONNUE est introuvable : le "
                                             "code de l'option groupée n'a pas été enregistré.")});
    }
    {
        // The school's data needs its module.
        const int bulletins = ModuleIndex(QStringLiteral("Bulletins"));
        // Replaces all the user's rights with the single bit of this module; index 3, for
        // instance, would give 8. The cast to qint64 comes before the shift so that a high index
        // does not overflow an int. It is done after Ouvre() and Profils(), so only the dialog
        // runs with the reduced rights.
        CurrentUser.Autorisation = qint64(1) << bulletins;
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        const int r = Lance(&profils, false, QString(), [&](TFrmChoixOptionPEQ &d) {
            d.ComboBox1->setCurrentIndex(1);
            d.bntValider->click();
            EXPECT_TRUE(d.isVisible());
            d.PNGButton1->click();
        });
        EXPECT_EQ(r, TFrmChoixOptionPEQ::kAnnuler);
        // Fatal on purpose: first() on the next line needs at least one message in the list.
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().text, kRefusDroit);
    }
    // Covers both runs: neither the unknown grid nor the refused right left a code on the pupil's
    // grid.
    EXPECT_TRUE(CodeStocke().isNull());
}
