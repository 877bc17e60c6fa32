// The indicator choice dialog: the checks of a criterion, the year box, the
// validation criterion by criterion, the save, "Tout désattribuer" and the
// school's own indicators.

#include "pedagogy/tests/FixtureParcoursEntreprise.h"
#include "pedagogy/ui/Frm_ChoixIndicateurs.h"

#include "core/SchoolServices.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace FixtureParcoursEntreprise;

namespace {

// The answers of the input boxes in order (an empty optional cancels), and
// the text each box proposed.
struct ReponsesBoites
{
    // Used up from the front, one entry per box; once the list is empty, a further box is
    // cancelled.
    QList<std::optional<QString>> reponses;
    QStringList proposees;
    QStringList titres;
    // The handler captures this and writes to the lists above. It is declared last so that it is
    // built after them and destroyed before them.
    ScopedModalHandler handler{[this](QDialog &d) {
        // The cast to a reference throws std::bad_cast if the dialog opened is not an input box,
        // so an unexpected dialog cannot go unnoticed.
        auto &boite = dynamic_cast<QInputDialog &>(d);
        // The proposed text is read before the answer overwrites it.
        proposees << boite.textValue();
        titres << boite.windowTitle();
        const std::optional<QString> r = reponses.isEmpty() ? std::nullopt : reponses.takeFirst();
        if (!r) {
            d.reject();
            return int(QDialog::Rejected);
        }
        boite.setTextValue(*r);
        d.accept();
        return int(QDialog::Accepted);
    }};
};

// Each test starts with the dialog already opened on an option whose indicators are partly
// assigned. The dialog is driven by calling its handlers directly and by changing its widgets.
class ChoixIndicateurs : public ParcoursFixture
{
protected:
    ChoixIndicateurs()
    {
        // The study is put in a member and its option group replaced there, before the dialog is
        // initialised with it.
        etude = Cinquieme()->GetEtude();
        etude.CODE_OPTION_GRP = kOptionPVE;
        dialogue.Initialise(ecole.get(), etude, 0);
        // Called by hand because the dialog is not run modally here.
        dialogue.FormShow();
    }

    void ChoisitCritere(int numero)
    {
        // The space after the number keeps "Critère 1 " from also matching a criterion 10. Without
        // a match the selection stays as it is, and choosing the criterion already shown makes the
        // combo box signal nothing.
        for (int i = 0; i < dialogue.cmbCritere->count(); ++i)
            if (dialogue.cmbCritere->itemText(i).startsWith(QStringLiteral("Critère %1 ").arg(numero)))
                dialogue.cmbCritere->setCurrentIndex(i);
    }
    // Checks or unchecks the item as a click does.
    void Coche(int indicateurId, bool coche = true)
    {
        QTreeWidgetItem *item = dialogue.Item(indicateurId);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(item, nullptr) << indicateurId;
        item->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
    }
    // A missing item also reads as unchecked, so a false result alone does not prove that the item
    // is in the list.
    bool Coche_(int indicateurId) const
    {
        const QTreeWidgetItem *item = dialogue.Item(indicateurId);
        return item && item->checkState(0) == Qt::Checked;
    }
    QString Annee(int indicateurId) const
    {
        const QTreeWidgetItem *item = dialogue.Item(indicateurId);
        // The "?" tells a missing item from one that is listed without a year, whose text is
        // empty.
        return item ? item->text(1) : QStringLiteral("?");
    }
    // Reads the year saved for the option, not the one on screen. Without a row the result is an
    // invalid QVariant, which toInt() would turn into 0.
    static QVariant AnneeStockee(int indicateurId)
    {
        return ValeurPVE(
            QStringLiteral("SELECT ANNEE_ETUDE FROM EVALUATION_PVE_OBG WHERE TYPE_ETUDE = 'P' AND "
                           "NUM_OPTION = '1234' AND INDICATEUR_ID = ?"),
            {indicateurId});
    }

    // Declared before the dialog, so it is built first and destroyed last.
    tEtudeEleve etude;
    TFrmChoixIndicateurs dialogue;
};

} // namespace

TEST_F(ChoixIndicateurs, OuvertureEtCochesDuCritere)
{
    EXPECT_EQ(dialogue.windowTitle(), QStringLiteral("Choix des indicateurs"));
    ASSERT_EQ(dialogue.cmbCritere->count(), 3);
    // No criterion is preselected, so the indicator list stays empty until one is chosen.
    EXPECT_EQ(dialogue.cmbCritere->currentIndex(), -1);
    EXPECT_EQ(dialogue.cmbCritere->itemText(0), QStringLiteral("Critère 1 : Communication"));
    EXPECT_EQ(dialogue.ListView1->topLevelItemCount(), 0);
    // The assignments are already loaded at this point, before any criterion is shown.
    EXPECT_EQ(dialogue.ListeOuverture().size(), 5);
    EXPECT_TRUE(dialogue.bntValider->isEnabled());

    ChoisitCritere(1);
    EXPECT_EQ(dialogue.ListView1->topLevelItemCount(), 7);
    EXPECT_EQ(dialogue.Item(11)->text(0), QStringLiteral("1.2 Téléphoner"));
    EXPECT_TRUE(Coche_(11));
    EXPECT_EQ(Annee(11), QStringLiteral("4"));
    EXPECT_TRUE(Coche_(3));
    // A year text can hold several years: "456" covers years 4, 5 and 6, while indicator 11 has
    // year 4 only.
    EXPECT_EQ(Annee(3), QStringLiteral("456"));
    EXPECT_FALSE(Coche_(12));
    EXPECT_EQ(Annee(12), QString());
    ChoisitCritere(3);
    EXPECT_TRUE(Coche_(42));
    EXPECT_EQ(Annee(42), QStringLiteral("6"));
}

TEST_F(ChoixIndicateurs, CinquiemeCocheRefusee)
{
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    ReponsesBoites annees;
    // Only two answers are needed: indicators 3 and 11 are already checked, so 12 and 13 bring the
    // criterion to its limit of 4.
    annees.reponses = {QStringLiteral("5"), QStringLiteral("6")};
    ChoisitCritere(1);
    Coche(12);
    Coche(13);
    // Liste counts criteria from 0, so index 0 is criterion 1.
    EXPECT_EQ(dialogue.Liste(0).size(), 4);
    EXPECT_EQ(annees.titres.value(0), QStringLiteral("Choix de l'année"));
    // This would be the fifth check. The limit is tested before the year is asked, hence one
    // message and no third box.
    Coche(14);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text,
              QStringLiteral("Vous ne pouvez pas sélectionner plus de 4 éléments par critère."));
    EXPECT_FALSE(Coche_(14));
    for (int id : {3, 11, 12, 13})
        EXPECT_TRUE(Coche_(id)) << id;
    EXPECT_EQ(Annee(12), QStringLiteral("5"));
    EXPECT_EQ(Annee(13), QStringLiteral("6"));
    EXPECT_EQ(dialogue.Liste(0).size(), 4);
    EXPECT_EQ(annees.proposees.size(), 2) << "no year asked for the refused check";
}

TEST_F(ChoixIndicateurs, ReponsesDeLaBoiteDeLAnnee)
{
    // The accepted range is 4 to 6, with 3 and 7 just outside it. Spaces around the digit are
    // dropped, and a cancel unchecks the item without a warning.
    const struct
    {
        std::optional<QString> reponse;
        const char *annee; // nullptr: unchecked
        bool avertissement;
    } cas[] = {{QStringLiteral("4"), "4", false},    {QStringLiteral(" 6 "), "6", false},
               {QStringLiteral("7"), nullptr, true}, {QStringLiteral("abc"), nullptr, true},
               {QStringLiteral("3"), nullptr, true}, {std::nullopt, nullptr, false}};
    for (const auto &k : cas) {
        SCOPED_TRACE(k.reponse.value_or(QStringLiteral("cancel")).toStdString());
        ChoisitCritere(2);
        // A new responder for each case makes the count of messages start again from zero.
        ScriptedMessageResponder boites;
        if (k.avertissement)
            boites.Script(MessageAnswer::Ok);
        ReponsesBoites annees;
        annees.reponses = {k.reponse};
        Coche(22);
        EXPECT_EQ(Coche_(22), k.annee != nullptr);
        EXPECT_EQ(Annee(22), k.annee ? QString::fromLatin1(k.annee) : QString());
        EXPECT_EQ(boites.Shown().size(), k.avertissement ? 1 : 0);
        if (k.avertissement)
            EXPECT_EQ(boites.Shown().at(0).text,
                      QStringLiteral("L'année concernée doit être comprise entre la 4e et la 6e année."));
        // Criterion 2 starts with one assigned indicator; only an accepted year adds a second.
        EXPECT_EQ(dialogue.Liste(1).size(), k.annee ? 2 : 1);
        // Clears the year and puts the item back to unchecked for the next case.
        Coche(22, false);
        EXPECT_EQ(Annee(22), QString());
    }

    // Two items waiting for their year in one pass: the second box proposes
    // the first answer; a refused one does not stop the pass.
    ChoisitCritere(1);
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    ReponsesBoites annees;
    annees.reponses = {QStringLiteral("7"), QStringLiteral("5")};
    {
        // With the signals blocked, neither check is handled at once, so both items are still
        // without a year when the handler runs below.
        const QSignalBlocker bloque(dialogue.ListView1);
        dialogue.Item(12)->setCheckState(0, Qt::Checked);
        dialogue.Item(13)->setCheckState(0, Qt::Checked);
    }
    dialogue.ListView1Click();
    // The second box proposes "7" although that answer was refused for indicator 12; 13 then takes
    // "5".
    EXPECT_EQ(annees.proposees, (QStringList{QString(), QStringLiteral("7")}));
    EXPECT_FALSE(Coche_(12));
    EXPECT_TRUE(Coche_(13));
    EXPECT_EQ(Annee(13), QStringLiteral("5"));
}

TEST_F(ChoixIndicateurs, ValidationCritereParCritereEtEnregistrement)
{
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    ReponsesBoites annees;
    // Criterion 1 left with the all-years indicator and one of year 5.
    ChoisitCritere(1);
    // Indicator 11 was the only one set to year 4 alone. What remains is 3 with "456" and 12 with
    // "5", and the all-years indicator does not count as one for year 4.
    Coche(11, false);
    annees.reponses = {QStringLiteral("5")};
    Coche(12);
    // Validation starts from another criterion, so the return to criterion 1 can be seen.
    ChoisitCritere(3);
    dialogue.bntValiderClick();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text,
              QStringLiteral("Pour le critère n°1 : Au moins un indicateur est obligatoire en 4e année."));
    EXPECT_TRUE(dialogue.cmbCritere->currentText().startsWith(QStringLiteral("Critère 1 ")))
        << "the refused criterion is shown";
    EXPECT_NE(dialogue.result(), TFrmChoixIndicateurs::kOK);
    // Unchecking changes only the dialog's own state; the row stays until a validation succeeds.
    EXPECT_EQ(AnneeStockee(11).toInt(), 4) << "nothing written";

    // Criterion 3: indicator 42 moves from year 6 to year 5.
    annees.reponses = {QStringLiteral("4")};
    // The refused validation left criterion 1 on display, so indicator 13 can be checked without
    // choosing it again.
    Coche(13);
    ChoisitCritere(3);
    // The year is asked when an item is checked, so changing it takes an uncheck followed by a new
    // check.
    Coche(42, false);
    annees.reponses = {QStringLiteral("5")};
    Coche(42);
    dialogue.bntValiderClick();
    // Still the single message from the first attempt: the second validation raised none.
    EXPECT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(dialogue.result(), TFrmChoixIndicateurs::kOK);
    EXPECT_EQ(AnneeStockee(42).toInt(), 5);
    // The unchecked indicator has lost its row.
    EXPECT_FALSE(AnneeStockee(11).isValid());
    EXPECT_EQ(AnneeStockee(12).toInt(), 5);
    EXPECT_EQ(AnneeStockee(13).toInt(), 4);
    EXPECT_EQ(AnneeStockee(3).toInt(), 456);
    // The year lookup reads one value and would not reveal a leftover row for year 6, so the rows
    // are counted as well.
    EXPECT_EQ(
        CompteLignesPVE(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_PVE_OBG WHERE INDICATEUR_ID = 42")),
        1);
}

TEST_F(ChoixIndicateurs, ToutDesattribuer)
{
    const QString compte =
        QStringLiteral("SELECT COUNT(*) FROM EVALUATION_PVE_OBG WHERE NUM_OPTION = '1234'");
    {
        ScriptedMessageResponder non{MessageAnswer::No};
        dialogue.PNGButton2Click();
        ASSERT_EQ(non.Shown().size(), 1);
        EXPECT_EQ(non.Shown().at(0).text,
                  QStringLiteral("Confirmez-vous la suppression de l'attribution de tous "
                                 "les indicateurs de l'option 1234"));
        // After a No, the five rows assigned at opening are still there.
        EXPECT_EQ(CompteLignesPVE(compte), 5);
    }
    ScriptedMessageResponder oui{MessageAnswer::Yes};
    dialogue.PNGButton2Click();
    EXPECT_EQ(CompteLignesPVE(compte), 0);
    // The removal is written and the dialog accepted at once, without going through
    // bntValiderClick.
    EXPECT_EQ(dialogue.result(), TFrmChoixIndicateurs::kOK);
}

TEST_F(ChoixIndicateurs, IndicateursDeLEcole)
{
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // No criterion is chosen yet, so the handler stops at the message.
        dialogue.FPUrlLabel1Click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text,
                  QStringLiteral("Veuillez sélectionner un critère dans la liste déroulante"));
    }
    ChoisitCritere(2);
    const int avant = dialogue.ListView1->topLevelItemCount();
    ReponsesBoites libelles;
    libelles.reponses = {QStringLiteral("Accueillir un client")};
    dialogue.FPUrlLabel1Click();
    EXPECT_EQ(libelles.titres.value(0), QStringLiteral("Critère n°2"));
    EXPECT_EQ(libelles.proposees.value(0), QString());
    EXPECT_EQ(dialogue.ListView1->topLevelItemCount(), avant + 1);
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("1"));
    // Adding an indicator sets the parameter both in the database and in the copy held in memory.
    EXPECT_TRUE(GlobalParams.LMV_INDICA);
    const int id = ValeurPVE(QStringLiteral("SELECT INDICATEUR_ID FROM INDICATEUR WHERE LIBELLE = ? AND "
                                            "UAA_CRITERE_ID = 2 AND FLG_CUSTOM = 1"),
                             {QStringLiteral("Accueillir un client")})
                       .toInt();
    // toInt() gives 0 when no row matches, and the steps below need a real id to find the item.
    ASSERT_GT(id, 0);
    EXPECT_FALSE(Coche_(id)) << "a new indicator is not checked";

    // Blank or cancelled: nothing; the same label in other capitals: refused.
    libelles.reponses = {QStringLiteral("   "), std::nullopt};
    dialogue.FPUrlLabel1Click();
    dialogue.FPUrlLabel1Click();
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        libelles.reponses = {QStringLiteral("ACCUEILLIR UN CLIENT")};
        dialogue.FPUrlLabel1Click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text,
                  QStringLiteral("Cet indicateur est déjà présent dans la liste."));
    }
    // Of the four labels tried since the first count, only the first added an item.
    EXPECT_EQ(dialogue.ListView1->topLevelItemCount(), avant + 1);

    // Renaming: only an own indicator; its label unchanged is refused.
    dialogue.ListView1->setCurrentItem(dialogue.Item(21));
    // The popup handler decides from the current item whether renaming is allowed, so it must run
    // again after each change of selection.
    dialogue.PopupMenu1Popup();
    EXPECT_FALSE(dialogue.mnuModifierIndicateur->isEnabled());
    dialogue.ListView1->setCurrentItem(dialogue.Item(id));
    dialogue.PopupMenu1Popup();
    EXPECT_TRUE(dialogue.mnuModifierIndicateur->isEnabled());
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        libelles.reponses = {QStringLiteral("Accueillir un client")};
        dialogue.mnuModifierIndicateurClick();
        // Renaming proposes the current label, whereas adding starts from an empty box. The list
        // has grown since the start of the test, hence last().
        EXPECT_EQ(libelles.proposees.last(), QStringLiteral("Accueillir un client"));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text,
                  QStringLiteral("Cet indicateur est déjà présent dans la liste."));
    }
    // Adding the indicator had already set this to 1; resetting it lets the final check show that
    // renaming sets it too.
    SetParameter(QStringLiteral("LMV_INDICA"), QStringLiteral("0"));
    libelles.reponses = {QStringLiteral("Recevoir un fournisseur")};
    dialogue.mnuModifierIndicateurClick();
    // Only the end is compared because the item text begins with a number, as in "1.2 Téléphoner".
    EXPECT_TRUE(dialogue.Item(id)->text(0).endsWith(QStringLiteral("Recevoir un fournisseur")));
    EXPECT_EQ(
        ValeurPVE(QStringLiteral("SELECT LIBELLE FROM INDICATEUR WHERE INDICATEUR_ID = ?"), {id}).toString(),
        QStringLiteral("Recevoir un fournisseur"));
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("1"));
}
