// "Paramètre des frais" docked from the fee tab of a logged-in user: each
// tab edited, saved and cancelled through the administration toolbar's
// messages, the letter preview and the categories.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/ParamCodes.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "documents/ReportFields.h"
#include "documents/ui/EditeurCourrier.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/ParametresFrais.h"
#include "fees/ui/Frm_Param_Frais.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

namespace {

// Reads the PARAM row itself, so a check made with it does not depend on the form or on
// GlobalParams.
QString PfwValeur(const char *code)
{
    return FirstValue(
               QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = '%1'").arg(QLatin1String(code)))
        .toString();
}

// A plain UPDATE: a code that has no row in PARAM stays without one.
void PfwPose(const char *code, const char *valeur)
{
    ExecSql(QStringLiteral("UPDATE PARAM SET VALEUR = '%1' WHERE CODE_PARAM = '%2'")
                .arg(QString::fromUtf8(valeur), QLatin1String(code)));
}

// sendEvent delivers the message before it returns, so the event can live on the stack and the
// caller can check the window on the next line.
void PfwEnvoie(QWidget *w, TMessageFenetre message)
{
    TWindowMessage m(message);
    QCoreApplication::sendEvent(w, &m);
}

QStringList PfwTextes(const QList<MessageRequest> &shown)
{
    QStringList l;
    for (const MessageRequest &r : shown)
        l << r.text;
    return l;
}

// The constructor prepares the data and Ouvre opens the window, which lets each test install its
// message responder before anything is shown.
class FenetreParamFrais : public ::testing::Test
{
protected:
    FenetreParamFrais()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({6, 0, 2024});
        // Ouvre and the saves under test write to this global, so a copy is kept for the
        // destructor to put back.
        saved = GlobalParams;
        // Gives each setting a known start. The tests count on these values: the BIC "GKCC" is
        // typed onto, the delay "10" comes back after a cancel, and the provision is off with an
        // empty amount.
        for (const auto &[code, valeur] : {std::pair{"TYPE_BANK", "2"},
                                           {"VIR_COMPTE", "BE11111111111111"},
                                           {"VIR_BIC", "GKCC"},
                                           {"VIR_NOMECO", "ECOLE DU CENTRE"},
                                           {"RAP_LIMDAY", "10"},
                                           {"FLG_PROVIS", "0"},
                                           {"PROV_FRAIS", ""},
                                           {"FRAIS_BIBL", "0"},
                                           {"FLG_FRAIS", "1"},
                                           {"LIV_CAT_VT", "0"}})
            PfwPose(code, valeur);
        // Leaves the first letter without a stored row, so its editor opens empty and the save has
        // to create the row.
        ExecSql(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC = 'FRAISRAP1'"));
        // Added in the reverse of label order, so a tree that begins with Sorties proves it is
        // sorted.
        TCategoriesFrais categories;
        for (const char *libelle : {"Voyages", "Sorties"}) {
            auto *c = new TCategorieFrais;
            c->LIBELLE = QString::fromUtf8(libelle);
            categories.Add(c);
        }
        EXPECT_TRUE(categories.Save());
        // Read after the save, since the fee below and the book-sale test need the stored Id.
        sortiesId = categories.GetItem(1)->Id;
        // A fee of 2019 makes Sorties a category in use, although the fee belongs to an earlier
        // year than the current one. Voyages is left without a fee.
        TAllFrais anciens(2019);
        auto *f = new TFrais;
        f->LIBELLE = QStringLiteral("Excursion");
        f->ANNEE_SCOLAIRE = 2019;
        f->CATEGORIE_ID = sortiesId;
        anciens.Add(f);
        EXPECT_TRUE(anciens.Save());
        InstallParamFraisCommand();
    }
    ~FenetreParamFrais() override
    {
        // The window goes first, while its command, the settings and the database are still there;
        // env is destroyed only after this body has ended.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnParamFrais"));
        GlobalParams = saved;
        // The session opened by Ouvre logged a user in; the next test starts without one.
        CurrentUser = TUser();
    }

    // Goes the user's way: opens a session on the fee module, triggers the toolbar command and
    // returns the form docked by it. The result is null when the command is not found or another
    // kind of form is docked, so callers assert on it before going on.
    TFrmParamFrais *Ouvre()
    {
        GlobalParams.WEB_VERS = 1;
        GlobalParams.WEB_URL = QStringLiteral("ecole-du-centre");
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1300, 850));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnParamFrais"));
        // An ASSERT macro cannot be used in a function that returns a value, hence the expectation
        // followed by a plain test.
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Paramètre des frais"));
        commande->trigger();
        // Lets events queued by the command run before the docked form is read.
        QCoreApplication::processEvents();
        return qobject_cast<TFrmParamFrais *>(main->DockedForm());
    }

    TQuioGlobalParams saved;
    // Declared before main, so even by the default order of destruction the window would go before
    // the data module.
    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TFrmMain> main;
    int sortiesId = 0;
};

// The boxes carry their code's number, are read-only until 6030; a save
// writes what was changed, a cancel reads the settings again.
TEST_F(FenetreParamFrais, FirstTabEditSaveAndCancel)
{
    // Holds no answer because this test expects no message at all, which its last line checks.
    ScriptedMessageResponder boxes;
    TFrmParamFrais *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Paramètre des frais"));
    EXPECT_EQ(f->pgParam->count(), 3);
    EXPECT_EQ(f->pgParam->currentWidget(), f->tsVirement);
    // Tags count from one: the code at index 0 must carry tag 1. A box whose tag was not set would
    // read as 0 and fail.
    for (const TParametreFrais &p : ParametresFrais()) {
        QWidget *boite = f->BoiteParametre(QLatin1String(p.Code));
        ASSERT_NE(boite, nullptr) << p.Code;
        EXPECT_EQ(boite->property("tag").toInt(), ParamCodeIndex(QLatin1String(p.Code)) + 1) << p.Code;
    }
    EXPECT_EQ(f->edCompte->text(), QStringLiteral("BE11111111111111"));
    // The stored TYPE_BANK is the position in the combo: 2 shows ING here, and choosing entry 4
    // below stores "4".
    EXPECT_EQ(f->cmbTypeCompteBancaire->currentText(), QStringLiteral("ING"));
    EXPECT_TRUE(f->cbSynchroFrais->isChecked());
    EXPECT_TRUE(f->edCompte->isReadOnly());
    // isHidden looks at the widget's own state, while isVisible would also depend on its parents
    // being shown.
    EXPECT_FALSE(f->gbFrais->isHidden());
    EXPECT_TRUE(f->edProvision->isHidden());

    PfwEnvoie(f, MSG_MODIFIER);
    EXPECT_TRUE(f->ModeEdition());
    EXPECT_FALSE(f->edCompte->isReadOnly());
    f->cmbTypeCompteBancaire->setCurrentIndex(4);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
    // the signal is emitted by hand to stand for that choice.
    Q_EMIT f->cmbTypeCompteBancaire->activated(4);
    // Real key events, unlike setText, count as the user's change. They land after the existing
    // "GKCC" and are put in capitals, giving "GKCCBEBB".
    QTest::keyClicks(f->edBic, QStringLiteral("bebb"));
    EXPECT_EQ(f->edBic->text(), QStringLiteral("GKCCBEBB"));
    // Typed over without being marked: a box changed by code is not written.
    f->edNomEcole->setText(QStringLiteral("AUTRE"));
    // Unlike the text box above, a check box changed by code is written: FLG_FRAIS goes from 1 to
    // 0.
    f->cbSynchroFrais->setChecked(false);
    PfwEnvoie(f, MSG_ENREGISTRER);
    EXPECT_FALSE(f->ModeEdition());
    EXPECT_TRUE(f->edCompte->isReadOnly());
    EXPECT_EQ(PfwValeur("TYPE_BANK"), QStringLiteral("4"));
    EXPECT_EQ(PfwValeur("VIR_BIC"), QStringLiteral("GKCCBEBB"));
    EXPECT_EQ(PfwValeur("VIR_NOMECO"), QStringLiteral("ECOLE DU CENTRE"));
    EXPECT_EQ(PfwValeur("FLG_FRAIS"), QStringLiteral("0"));
    // The amount was empty at the start and its box was not touched; with the provision off, the
    // save stores 0.
    EXPECT_EQ(PfwValeur("PROV_FRAIS"), QStringLiteral("0"));
    // The settings in memory follow the save at once, without the window being opened again.
    EXPECT_EQ(GlobalParams.TYPE_BANK, 4);
    EXPECT_EQ(GlobalParams.VIR_BIC, QStringLiteral("GKCCBEBB"));

    PfwEnvoie(f, MSG_MODIFIER);
    QTest::keyClicks(f->edLocalite, QStringLiteral("namur"));
    QTest::keyClicks(f->edDelai, QStringLiteral("x5"));
    EXPECT_EQ(f->edDelai->text(), QStringLiteral("105")); // letters dropped
    PfwEnvoie(f, MSG_ANNULER);
    EXPECT_FALSE(f->ModeEdition());
    // The cancel undoes both boxes: the town goes back to empty and "105" to the stored "10",
    // which the table kept throughout.
    EXPECT_EQ(f->edLocalite->text(), QString());
    EXPECT_EQ(f->edDelai->text(), QStringLiteral("10"));
    EXPECT_EQ(PfwValeur("RAP_LIMDAY"), QStringLiteral("10"));
    EXPECT_TRUE(boxes.Shown().isEmpty()) << PfwTextes(boxes.Shown()).join(u'|').toStdString();
}

// Another workstation changed the same box since the tab was read: the
// save is refused naming it, the window stays in edition with the typed
// text, nothing is written.
TEST_F(FenetreParamFrais, AnotherWorkstationsChangeRefusesTheSave)
{
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    TFrmParamFrais *f = Ouvre();
    ASSERT_NE(f, nullptr);
    PfwEnvoie(f, MSG_MODIFIER);
    // A second change that clashes with nothing. It is there to show below that the refusal covers
    // the whole save.
    f->cmbTypeCompteBancaire->setCurrentIndex(4);
    Q_EMIT f->cmbTypeCompteBancaire->activated(4);
    f->edLocalite->clear();
    QTest::keyClicks(f->edLocalite, QStringLiteral("namur"));
    // A connection of its own plays the other workstation and writes without the form knowing.
    auto autre = env->Db().Connect(QStringLiteral("autre-poste"));
    // Deleting and then inserting leaves exactly the wanted row whether or not the setting had one
    // before; an UPDATE would do nothing without a row.
    autre->Execute(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'VIR_LOCALI'"));
    autre->Execute(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES ('VIR_LOCALI', 'Liège')"));
    PfwEnvoie(f, MSG_ENREGISTRER);
    ASSERT_EQ(boxes.Shown().size(), 1);
    // The message names the box by its label and not by its code VIR_LOCALI.
    EXPECT_TRUE(boxes.Shown()[0].text.contains(QStringLiteral("Localité")))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_TRUE(f->ModeEdition());
    EXPECT_EQ(f->edLocalite->text(), QStringLiteral("NAMUR"));
    EXPECT_EQ(PfwValeur("VIR_LOCALI"), QStringLiteral("Liège"));
    // The bank type was free of conflict, yet it keeps its former value: one clash holds back all
    // the changes.
    EXPECT_EQ(PfwValeur("TYPE_BANK"), QStringLiteral("2"));
}

// A provision without amount is refused and unticked; with one it is
// stored and hides the platform switch.
TEST_F(FenetreParamFrais, ProvisionRefusedThenStored)
{
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    TFrmParamFrais *f = Ouvre();
    ASSERT_NE(f, nullptr);
    PfwEnvoie(f, MSG_MODIFIER);
    // A click on the label has to act as one on the box, and ticking it reveals the amount.
    QTest::mouseClick(f->lblCheckProvision, Qt::LeftButton);
    EXPECT_TRUE(f->cbProvision->isChecked());
    EXPECT_FALSE(f->edProvision->isHidden());
    PfwEnvoie(f, MSG_ENREGISTRER);
    EXPECT_EQ(PfwTextes(boxes.Shown()), QStringList{kProvisionSansMontant});
    // The refusal takes the tick away again, so the box agrees with the 0 still stored.
    EXPECT_FALSE(f->cbProvision->isChecked());
    EXPECT_EQ(PfwValeur("FLG_PROVIS"), QStringLiteral("0"));

    PfwEnvoie(f, MSG_MODIFIER);
    f->cbProvision->setChecked(true);
    QTest::keyClicks(f->edProvision, QStringLiteral("30"));
    PfwEnvoie(f, MSG_ENREGISTRER);
    // The responder's count runs over the whole test: it is still the one message of the first
    // attempt, so the second save raised none.
    EXPECT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(PfwValeur("FLG_PROVIS"), QStringLiteral("1"));
    EXPECT_EQ(PfwValeur("PROV_FRAIS"), QStringLiteral("30"));
    EXPECT_TRUE(GlobalParams.FLG_PROVIS);
    EXPECT_EQ(GlobalParams.PROV_FRAIS, 30);
    EXPECT_TRUE(f->gbFrais->isHidden());
}

// A template without its row is created by the save; the preview carries
// the editor's text, the letter's dates and the transfer form.
TEST_F(FenetreParamFrais, TemplateLoadSaveCancelAndPreview)
{
    // No answers are supplied, as neither the saves nor the previews should show a message.
    ScriptedMessageResponder boxes;
    TFrmParamFrais *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PfwValeur("VIR_COMPTE"), QStringLiteral("BE11111111111111"));
    EXPECT_EQ(f->PrepareApercu(), nullptr); // not on the first tab
    f->pgParam->setCurrentWidget(f->tsModele);
    EXPECT_EQ(f->cmbRappel->count(), 6);
    EXPECT_EQ(f->cmbRappel->itemText(5), QStringLiteral("Document d'approvisionement"));
    EXPECT_EQ(f->edCourrier->cmbChamps->count(), 20);
    // Empty and locked at first: there is no stored text for this letter and edition has not been
    // asked for.
    EXPECT_TRUE(f->edCourrier->reDocument->toPlainText().isEmpty());
    EXPECT_TRUE(f->edCourrier->reDocument->isReadOnly());
    EXPECT_FALSE(f->edCourrier->tbEdition->isEnabled());

    PfwEnvoie(f, MSG_MODIFIER);
    // The choice of letter is locked during edition, so the text being typed stays tied to the
    // letter it was begun for.
    EXPECT_FALSE(f->cmbRappel->isEnabled());
    EXPECT_FALSE(f->edCourrier->reDocument->isReadOnly());
    f->edCourrier->reDocument->insertPlainText(QStringLiteral("Cher parent de "));
    // Choosing a field inserts its marker, here [Prenom], after the text just typed. The combo
    // then falls back to no selection.
    Q_EMIT f->edCourrier->cmbChamps->activated(1);
    EXPECT_EQ(f->edCourrier->cmbChamps->currentIndex(), -1);
    f->cbAdresse->setChecked(true);
    PfwEnvoie(f, MSG_ENREGISTRER);
    EXPECT_TRUE(f->cmbRappel->isEnabled());
    EXPECT_TRUE(f->edCourrier->reDocument->isReadOnly());
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT FLG_ADRESSE FROM DOCUMENTS WHERE CODE_DOC = 'FRAISRAP1'")).toInt(),
        1);
    // The letter is stored as RTF with the field still as a marker, not replaced by a pupil's
    // name.
    const QString contenu =
        FirstValue(QStringLiteral("SELECT CONTENU FROM DOCUMENTS WHERE CODE_DOC = 'FRAISRAP1'")).toString();
    EXPECT_TRUE(contenu.startsWith(QStringLiteral("{\\rtf"))) << contenu.toStdString();
    EXPECT_TRUE(contenu.contains(QStringLiteral("[Prenom]")));

    // Edits cancelled: the stored letter comes back.
    PfwEnvoie(f, MSG_MODIFIER);
    f->edCourrier->reDocument->clear();
    f->cbAdresse->setChecked(false);
    PfwEnvoie(f, MSG_ANNULER);
    // The text comes back as typed, marker included, and the address box is ticked again as it was
    // saved.
    EXPECT_EQ(f->edCourrier->reDocument->toPlainText(), QStringLiteral("Cher parent de [Prenom]"));
    EXPECT_TRUE(f->cbAdresse->isChecked());

    // Set in memory alone, while PARAM still holds the former account. The previews must therefore
    // take the account from GlobalParams.
    GlobalParams.VIR_COMPTE = QStringLiteral("BE68539007547034");
    // Index 0 is the letter saved above with its address box ticked, so COORDONNEE is 1 and both
    // dates are empty. Index 2 gives the opposite on all three.
    for (int index : {0, 2}) {
        SCOPED_TRACE(index);
        f->cmbRappel->setCurrentIndex(index);
        // Called directly because setCurrentIndex from code does not emit the signal of a user's
        // choice.
        f->cmbRappelChange();
        std::unique_ptr<TRapport2> r = f->PrepareApercu();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Name(), QStringLiteral("Document de rappel"));
        ASSERT_EQ(r->Tree()->topLevelItemCount(), 1);
        const QStringList champs = ReportItemFields(r->Tree()->topLevelItem(0));
        EXPECT_EQ(ReportFieldValue(champs, QStringLiteral("COORDONNEE")),
                  index == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(ReportFieldValue(champs, QStringLiteral("CompteBancaireEcole")), GlobalParams.VIR_COMPTE);
        EXPECT_EQ(ReportFieldValue(champs, QStringLiteral("DateDernierRappel")).isEmpty(), index == 0);
        EXPECT_EQ(ReportFieldValue(champs, QStringLiteral("DateLimitePaiement")).isEmpty(), index == 0);
        // The transfer form has one variable for each character cell, numbered from 1.
        const QStringList &v = r->Variables();
        EXPECT_EQ(ReportFieldValue(v, QStringLiteral("COMMUNICATION20")), QStringLiteral("+"));
        // Cells past the closing "+" hold a space and not an empty text.
        for (int n = 21; n <= 34; ++n)
            EXPECT_EQ(ReportFieldValue(v, QStringLiteral("COMMUNICATION%1").arg(n)), QStringLiteral(" "))
                << n;
        QString euro;
        // Joins the ten amount cells to check the alignment: six spaces and then "5000" fill all
        // ten, so the figure is set to the right.
        for (int n = 1; n <= 10; ++n)
            euro += ReportFieldValue(v, QStringLiteral("EURO%1").arg(n));
        EXPECT_EQ(euro, QStringLiteral("      5000"));
        // First character of the account set above, "BE68...".
        EXPECT_EQ(ReportFieldValue(v, QStringLiteral("CB1")), QStringLiteral("B"));
    }
    EXPECT_TRUE(boxes.Shown().isEmpty());

#ifdef QUIO_SCREENSHOT_DIR
    // Built only when a screenshot folder is defined. The first tab is brought back and pending
    // events are run before the window is captured.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    f->pgParam->setCurrentWidget(f->tsVirement);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/paramfrais.png")));
#endif
}

// Categories: new, duplicate refused whatever the case and blanks, own
// label kept, one in use by an earlier year's fee not deleted.
TEST_F(FenetreParamFrais, CategoriesNewEditDelete)
{
    // One answer for each message, in order: nothing selected, empty label, duplicate, category in
    // use, and a Yes to confirm the last deletion.
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok,
                                   MessageAnswer::Yes};
    TFrmParamFrais *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->pgParam->setCurrentWidget(f->tsCategorie);
    ASSERT_EQ(f->tvCategorie->topLevelItemCount(), 2);
    EXPECT_EQ(f->tvCategorie->topLevelItem(0)->text(0), QStringLiteral("Sorties"));
    // One entry more than there are categories, for the choice "Aucune".
    EXPECT_EQ(f->cmbCategorie->count(), 3);
    EXPECT_EQ(f->cmbCategorie->currentText(), QStringLiteral("Aucune"));

    PfwEnvoie(f, MSG_MODIFIER); // nothing selected
    PfwEnvoie(f, MSG_NOUVEAU);
    EXPECT_FALSE(f->edLibelle->isReadOnly());
    PfwEnvoie(f, MSG_ENREGISTRER); // empty
    // Differs from the stored "Voyages" by its case and its outer blanks alone, and must still be
    // refused as a duplicate.
    QTest::keyClicks(f->edLibelle, QStringLiteral(" voyages "));
    PfwEnvoie(f, MSG_ENREGISTRER);
    EXPECT_EQ(f->tvCategorie->topLevelItemCount(), 2);
    // The refused save left the new category open, so the label is corrected and saved again
    // without a second MSG_NOUVEAU.
    f->edLibelle->setText(QStringLiteral("Excursions"));
    PfwEnvoie(f, MSG_ENREGISTRER);
    EXPECT_FALSE(f->ModeNouveau());
    ASSERT_EQ(f->tvCategorie->topLevelItemCount(), 3);
    // The tree is filled again after the save and selects the new category; the combo of the first
    // tab gains it too, going from 3 entries to 4.
    EXPECT_EQ(f->tvCategorie->currentItem()->text(0), QStringLiteral("Excursions"));
    EXPECT_EQ(f->cmbCategorie->count(), 4);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_CATEGORIE WHERE LIBELLE = 'Excursions'"))
                  .toInt(),
              1);

    // Its own label in capitals is no clash.
    f->tvCategorie->setCurrentItem(
        f->tvCategorie->findItems(QStringLiteral("Voyages"), Qt::MatchExactly).value(0));
    // The duplicate check has to leave out the category being edited, or a change of case in its
    // own label would be refused.
    PfwEnvoie(f, MSG_MODIFIER);
    f->edLibelle->setText(QStringLiteral("VOYAGES"));
    PfwEnvoie(f, MSG_ENREGISTRER);
    EXPECT_FALSE(f->ModeEdition());
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_CATEGORIE WHERE LIBELLE = 'VOYAGES'")).toInt(),
        1);

    f->tvCategorie->setCurrentItem(
        f->tvCategorie->findItems(QStringLiteral("Sorties"), Qt::MatchExactly).value(0));
    // Refused because of the 2019 fee. The refusal comes without a confirmation, so the Yes is
    // still unused for the next deletion.
    PfwEnvoie(f, MSG_SUPPRIMER);
    EXPECT_EQ(f->tvCategorie->topLevelItemCount(), 3);
    f->tvCategorie->setCurrentItem(
        f->tvCategorie->findItems(QStringLiteral("Excursions"), Qt::MatchExactly).value(0));
    // No fee uses Excursions, so it goes once confirmed, leaving VOYAGES and Sorties.
    PfwEnvoie(f, MSG_SUPPRIMER);
    EXPECT_EQ(f->tvCategorie->topLevelItemCount(), 2);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_CATEGORIE")).toInt(), 2);

    // The first four texts are compared in order; the fifth message, the confirmation, is merely
    // counted below.
    EXPECT_EQ(PfwTextes(boxes.Shown()).mid(0, 4),
              (QStringList{"Veuillez sélectionner une catégorie.", "Veuillez remplir le libellé.",
                           kCategorieEnDouble, kCategorieUtilisee}));
    EXPECT_EQ(boxes.Shown().size(), 5);
}

// The book-sale category chosen in the combo is saved with the provision
// on: its box is marked changed.
TEST_F(FenetreParamFrais, BookSaleCategoryChosen)
{
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    TFrmParamFrais *f = Ouvre();
    ASSERT_NE(f, nullptr);
    PfwEnvoie(f, MSG_MODIFIER);
    const int at = f->cmbCategorie->findText(QStringLiteral("Sorties"));
    // Position 0 is "Aucune" and -1 would mean not found, so a real category has to be above 0.
    ASSERT_GT(at, 0);
    f->cmbCategorie->setCurrentIndex(at);
    Q_EMIT f->cmbCategorie->activated(at);
    f->cbProvision->setChecked(true); // without amount: refused, the category kept
    PfwEnvoie(f, MSG_ENREGISTRER);
    // What is stored is the category's Id and not its position in the combo. It is written even
    // though the provision in the same save was refused.
    EXPECT_EQ(PfwValeur("LIV_CAT_VT"), QString::number(sortiesId));
    EXPECT_EQ(GlobalParams.LIV_CAT_VT, sortiesId);
    PfwEnvoie(f, MSG_MODIFIER);
    // The cancel reads the settings again, so the combo has to find its entry back from the stored
    // Id.
    PfwEnvoie(f, MSG_ANNULER);
    EXPECT_EQ(f->cmbCategorie->currentText(), QStringLiteral("Sorties"));
}

} // namespace
