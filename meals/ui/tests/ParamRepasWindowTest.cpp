// "Paramètre des repas" docked from the meals tab of a logged-in user: its
// six pages, the general page edited, saved, refused and cancelled through
// the administration toolbar's messages, and the letter page's fields,
// save and preview.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "documents/DocumentsSchema.h"
#include "documents/ReportFields.h"
#include "documents/ui/EditeurCourrier.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "fees/FeesSchema.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/Frm_ParamRepas.h"
#include "platform/report/ReportTemplate.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolBar>

namespace {

// Reads the row itself, so a check made with it tells what was written, apart from what
// GlobalParams holds. The code goes into the SQL as it is, so pass plain literals without a quote.
QString PrwValeur(const char *code)
{
    return FirstValue(
               QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = '%1'").arg(QLatin1String(code)))
        .toString();
}

// Only updates: a code that has no row in PARAM stays without one. GlobalParams isn't touched
// either, so after this call the row and the memory can differ until something loads or saves the
// value.
void PrwPose(const char *code, const char *valeur)
{
    ExecSql(QStringLiteral("UPDATE PARAM SET VALEUR = '%1' WHERE CODE_PARAM = '%2'")
                .arg(QString::fromUtf8(valeur), QLatin1String(code)));
}

// sendEvent delivers the message before it returns, so the caller can check its effects on the
// next line. It doesn't take ownership of the event, which is why a local object will do.
void PrwEnvoie(QWidget *w, TMessageFenetre message)
{
    TWindowMessage m(message);
    QCoreApplication::sendEvent(w, &m);
}

// Goes through key events rather than setText, so the field's input filter, upper-casing and
// change tracking run as they do for a user. An empty texte leaves the field emptied; on a
// read-only field the keys change nothing.
void PrwTape(QLineEdit *e, const QString &texte)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texte);
}

// Bases are constructed in the order they are listed, so putting this one before RepasAnneeDb
// registers the three schemas before that fixture's constructor runs. Registering them in the body
// of FenetreParamRepas would come after it.
struct FenetreParamRepasSchemas
{
    FenetreParamRepasSchemas()
    {
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        RegisterKiosksSchema();
    }
};

class FenetreParamRepas : private FenetreParamRepasSchemas, public RepasAnneeDb
{
protected:
    // Rows, settings and command are put in place here, but the window is opened later by Ouvre,
    // so a test can still change a setting in between.
    FenetreParamRepas() : RepasAnneeDb(false)
    {
        // Only the first pair names its type; the list takes its element type from it and the
        // braced entries are converted to that. CODE_BORNE has leading zeros on purpose: the tests
        // compare the stored 0042 with the 42 shown.
        for (const auto &[code, valeur] : {std::pair{"REPA_LIMIT", "-5"},
                                           {"REPA_ALERT", "2,5"},
                                           {"REPA_HEURE", "09:30:00"},
                                           {"REPA_HEURF", "10:00:00"},
                                           {"SYNCH_REPA", "0"},
                                           {"REPA_COMPT", "BE68539007547034"},
                                           {"REPA_CP", "5000"},
                                           {"REPA_LOCAL", "NAMUR"},
                                           {"REPA_TYP_B", "1"},
                                           {"BORNE_EXTE", "1"},
                                           {"BORNE_INTE", "1"},
                                           {"BORNE_FACT", "1"},
                                           {"BORNE_PERS", "1"},
                                           {"CODE_BORNE", "0042"},
                                           {"NBR_RESERV", "10"},
                                           {"NBR_RESER2", "0"},
                                           {"MAX_EXTRA", "0"},
                                           {"REPA_MERCR", "0"}})
            PrwPose(code, valeur);
        // Leaves the reminder letter without its row, so the letter test can check both the empty
        // editor and the save that has to create the row.
        ExecSql(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC = 'RAP_REPAS'"));
        GlobalParams.WEB_VERS = 1;
        // Blanks alone must count as no address: the platform switch is expected hidden with this
        // value and shown once a real name is set.
        GlobalParams.WEB_URL = QStringLiteral("  ");
        GlobalParams.PRJ_DOCUSE = false;
        GlobalParams.PRJ_FONDAM = false;
        InstallParamRepasCommand();
    }
    // The window goes first, while its command is still registered and the user still set. The
    // command and CurrentUser are global, so leaving them would carry this test's state into the
    // next one.
    ~FenetreParamRepas() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnParamRepas"));
        CurrentUser = TUser();
    }

    // Opens the window by its toolbar button, the way a user does. ASSERT macros can't be used in
    // a function that returns a value, so a missing button is recorded with EXPECT and gives null,
    // as does a docked form of another type; callers assert on the result.
    TfrmParamRepas *Ouvre()
    {
        // The main window is built after the command was installed, and the button is then looked
        // up in its module bar by object name.
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Repas")), QSize(1400, 900));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnParamRepas"));
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Paramètre des repas"));
        commande->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TfrmParamRepas *>(main->DockedForm());
    }

    // Owns the main window and, through it, the docked form. The pointer that Ouvre returns is
    // dead once this is reset or replaced.
    std::unique_ptr<TFrmMain> main;
};

// Six pages in their order, the general page read-only and loaded from the
// rows, each control carrying its code's 1-based number; the platform
// switch hidden without a platform address.
TEST_F(FenetreParamRepas, OpensReadOnlyWithItsSixPagesAndTheRowsShown)
{
    TfrmParamRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Paramètre des repas"));
    QStringList onglets;
    for (int i = 0; i < f->pgParam->count(); ++i)
        onglets << f->pgParam->tabText(i);
    EXPECT_EQ(onglets, (QStringList{"Général", "Lettre Type", "Service", "Congés et indisponibilité",
                                    "Borne de réservation", "Restaurant"}));
    EXPECT_EQ(f->pgParam->currentWidget(), f->tsGeneral);
    EXPECT_EQ(f->edMontantDecouvert->property("tag").toInt(), 96);
    EXPECT_EQ(f->edMontantAlerte->property("tag").toInt(), 99);
    EXPECT_EQ(f->edDateSynchroRepas->property("tag").toInt(), 137);
    // The lookup by parameter code and the number carried in the tag must lead to the same
    // control, so this one is checked both ways.
    EXPECT_EQ(f->ControleParametre(QStringLiteral("NBR_RESER2")), f->edMaxReservationEcole);
    EXPECT_EQ(f->edMaxReservationEcole->property("tag").toInt(), 267);
    EXPECT_TRUE(f->edMontantDecouvert->isReadOnly());
    EXPECT_EQ(f->edMontantDecouvert->text(), QStringLiteral("-5"));
    EXPECT_EQ(f->edMontantAlerte->text(), QStringLiteral("2,5"));
    // The row holds 0042 but the field shows it as a number, so the shown text alone can't give
    // the stored value back.
    EXPECT_EQ(f->edCodeSecurite->text(), QStringLiteral("42"));
    EXPECT_EQ(f->dtpHeureCommande->time(), QTime(9, 30));
    EXPECT_EQ(f->cmbTypeCompteBancaire->currentText(), QStringLiteral("Record Bank"));
    // The row holds the position plus one: the stored 1 shows entry 0 here, and choosing entry 2
    // in the save test writes 3. The account type differs, as its entry 4 is written as 4.
    EXPECT_EQ(f->cmbPersonnel->currentText(), QStringLiteral("Un repas unique par jour"));
    EXPECT_EQ(f->cmbPersonnel->count(), 3);
    // isVisible is also false when a parent is hidden, so this check means something only because
    // the general page was found in front above.
    EXPECT_FALSE(f->cbSynchroRepas->isVisible());
    EXPECT_FALSE(f->edDateSynchroRepas->isVisible());
    EXPECT_EQ(f->Mode(), TfrmParamRepas::mdConsultation);

    // save fails when the folder is missing, so it is created first.
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    EXPECT_TRUE(f->grab().save(QStringLiteral("/tmp/shots/param-repas.png")));
}

// Edit, type, save: the changed values in their forms, memory following;
// then a change cancelled is shown as stored again and not written.
TEST_F(FenetreParamRepas, EditSaveThenCancel)
{
    TfrmParamRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // Catches the message boxes, so the test can check that the save showed none.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    PrwEnvoie(f, MSG_MODIFIER);
    EXPECT_EQ(f->Mode(), TfrmParamRepas::mdEdition);
    EXPECT_FALSE(f->edMontantDecouvert->isReadOnly());
    PrwTape(f->edMontantDecouvert, QStringLiteral("x-7,5"));
    EXPECT_EQ(f->edMontantDecouvert->text(), QStringLiteral("-7,5")); // the letter is filtered
    PrwTape(f->edCompteBank, QStringLiteral("be11"));
    EXPECT_EQ(f->edCompteBank->text(), QStringLiteral("BE11"));
    // Only this second time is changed. The save must write it with its seconds, 11:45:00, and
    // leave the other row at 09:30:00.
    f->dtpHeureCommandeFondamental->setTime(QTime(11, 45));
    f->cbMercredi->setChecked(true);
    f->cmbPersonnel->setCurrentIndex(2);
    f->cmbTypeCompteBancaire->setCurrentIndex(4);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand. The combo before it gets no signal, and its value must be saved all the same.
    Q_EMIT f->cmbTypeCompteBancaire->activated(4);
    PrwEnvoie(f, MSG_ENREGISTRER);
    EXPECT_TRUE(boxes.Shown().isEmpty());
    EXPECT_TRUE(f->edMontantDecouvert->isReadOnly());
    EXPECT_EQ(f->Mode(), TfrmParamRepas::mdEdition); // only cancel goes back to browse
    // The row keeps the decimal comma as typed, while the memory checked further down holds the
    // number -7.5.
    EXPECT_EQ(PrwValeur("REPA_LIMIT"), QStringLiteral("-7,5"));
    EXPECT_EQ(PrwValeur("REPA_COMPT"), QStringLiteral("BE11"));
    EXPECT_EQ(PrwValeur("REPA_HEURF"), QStringLiteral("11:45:00"));
    EXPECT_EQ(PrwValeur("REPA_HEURE"), QStringLiteral("09:30:00"));
    EXPECT_EQ(PrwValeur("REPA_MERCR"), QStringLiteral("1"));
    EXPECT_EQ(PrwValeur("BORNE_PERS"), QStringLiteral("3"));
    EXPECT_EQ(PrwValeur("REPA_TYP_B"), QStringLiteral("4"));
    // The untouched field isn't validated either: its shown text, 42, is shorter than the four
    // digits the save demands, yet no box appeared.
    EXPECT_EQ(PrwValeur("CODE_BORNE"), QStringLiteral("0042")); // not typed in: not written
    EXPECT_DOUBLE_EQ(GlobalParams.REPA_LIMIT, -7.5);
    EXPECT_EQ(GlobalParams.REPA_COMPT, QStringLiteral("BE11"));
    EXPECT_EQ(GlobalParams.BORNE_PERS, 3);
    EXPECT_TRUE(GlobalParams.REPA_MERCR);

    // After a save the mode is still mdEdition but the fields are locked, so a new edit message is
    // needed before typing.
    PrwEnvoie(f, MSG_MODIFIER);
    PrwTape(f->edNomEcole, QStringLiteral("AUTRE"));
    f->cbMercredi->setChecked(false);
    PrwEnvoie(f, MSG_ANNULER);
    EXPECT_EQ(f->Mode(), TfrmParamRepas::mdConsultation);
    EXPECT_TRUE(f->edNomEcole->isReadOnly());
    // The fixture sets no value for REPA_ECOLE, so the field is compared with whatever its row
    // holds.
    EXPECT_EQ(f->edNomEcole->text(), PrwValeur("REPA_ECOLE"));
    // Ticked again because the first save stored 1; cancel goes back to the last saved state, not
    // to the 0 the fixture began with.
    EXPECT_TRUE(f->cbMercredi->isChecked());
    EXPECT_EQ(PrwValeur("REPA_MERCR"), QStringLiteral("1"));
}

// A refused value: its French message, the page still editable, nothing of
// the save written, even the values checked before it.
TEST_F(FenetreParamRepas, ARefusedValueWritesNothing)
{
    TfrmParamRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // Each case names its field by a pointer to member, so one loop can type into and check
    // different fields through f->*c.edit. The code 123 is one digit short of the minimum; the
    // other two cases leave a required number empty.
    const struct
    {
        const char *nom;
        QLineEdit *TfrmParamRepas::*edit;
        const char *texte;
        const char *message;
    } cas[] = {
        {"code court", &TfrmParamRepas::edCodeSecurite, "123",
         "Votre code de sécurité doit être au minimum de 4 chiffres"},
        {"seuil vide", &TfrmParamRepas::edMontantAlerte, "", "Le montant indiqué est incorrect."},
        {"limite vide", &TfrmParamRepas::edMaxExtra, "", "Veuillez insérer un nombre entier valide."},
    };
    // Taken as found, since the fixture writes the row without setting this memory field and the
    // two need not be equal. A refused save must leave both as they were.
    const QString enMemoire = GlobalParams.REPA_COMPT;
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // A new responder for each case, so the count of one box below covers that case alone.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        PrwEnvoie(f, MSG_MODIFIER);
        // A valid change made along with the faulty one. If the save wrote values as it checked
        // them, BE99 would reach the row or the memory.
        PrwTape(f->edCompteBank, QStringLiteral("BE99"));
        PrwTape(f->*c.edit, QString::fromUtf8(c.texte));
        PrwEnvoie(f, MSG_ENREGISTRER);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, QString::fromUtf8(c.message));
        EXPECT_FALSE((f->*c.edit)->isReadOnly());
        // The refused field also gets the focus, so the user can correct it at once.
        EXPECT_EQ(QApplication::focusWidget(), f->*c.edit);
        EXPECT_EQ(PrwValeur("REPA_COMPT"), QStringLiteral("BE68539007547034"));
        EXPECT_EQ(GlobalParams.REPA_COMPT, enMemoire);
        // Puts the stored values back; otherwise the bad text of this case would still be there
        // and could be refused in place of the next one.
        PrwEnvoie(f, MSG_ANNULER);
    }
}

// The letter page: three entries without the fundamental level, the fields
// of the chosen template, a field replacing the selection, the save making
// the missing row, the preview's sample and boxes, and cancel.
TEST_F(FenetreParamRepas, LetterPageFieldsSaveAndPreview)
{
    TfrmParamRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // The fixture only wrote the rows. The memory is set here because the preview's values checked
    // below are compared with this account, postcode and town.
    GlobalParams.REPA_COMPT = QStringLiteral("BE68539007547034");
    GlobalParams.REPA_CP = QStringLiteral("5000");
    GlobalParams.REPA_LOCAL = QStringLiteral("NAMUR");
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    EXPECT_EQ(f->PrepareApercu(), nullptr); // not on the general page
    f->pgParam->setCurrentWidget(f->tsLettre);
    EXPECT_EQ(f->cmbLettre->count(), 3);
    EXPECT_EQ(f->edCourrier->cmbChamps->count(), 15);
    EXPECT_TRUE(f->edCourrier->reDocument->isReadOnly());
    EXPECT_FALSE(f->cbResponsable->isEnabled());
    f->cmbLettre->setCurrentIndex(2);
    // Sent by hand for the same reason as in the save test: the list of fields is refilled on
    // activated. It falls from 15 entries to 11 for this letter.
    Q_EMIT f->cmbLettre->activated(2);
    EXPECT_EQ(f->edCourrier->cmbChamps->count(), 11);
    f->cmbLettre->setCurrentIndex(1); // "Lettre de rappel", without its row
    Q_EMIT f->cmbLettre->activated(1);
    EXPECT_TRUE(f->edCourrier->reDocument->toPlainText().isEmpty());

    PrwEnvoie(f, MSG_MODIFIER);
    // The chooser is locked during the edit, so the text being typed stays tied to the letter it
    // will be saved under.
    EXPECT_FALSE(f->cmbLettre->isEnabled());
    EXPECT_FALSE(f->edCourrier->reDocument->isReadOnly());
    f->edCourrier->reDocument->setPlainText(QStringLiteral("Cher XXX, votre solde"));
    QTextCursor cursor(f->edCourrier->reDocument->document());
    // In "Cher XXX, votre solde" the X's are characters 5 to 7, so keeping the anchor at 5 and
    // moving to 8 selects them and leaves the comma out.
    cursor.setPosition(5);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    f->edCourrier->reDocument->setTextCursor(cursor);
    Q_EMIT f->edCourrier->cmbChamps->activated(1); // "Prénom"
    EXPECT_EQ(f->edCourrier->reDocument->toPlainText(), QStringLiteral("Cher [Prenom], votre solde"));
    f->cbResponsable->setChecked(true);
    PrwEnvoie(f, MSG_ENREGISTRER);
    EXPECT_TRUE(boxes.Shown().isEmpty());
    EXPECT_TRUE(f->cmbLettre->isEnabled());
    EXPECT_TRUE(f->edCourrier->reDocument->isReadOnly());
    // The fixture deleted this row, so finding it with the flag set shows that the save inserted
    // it and took the tick box along.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT FLG_ADRESSE FROM DOCUMENTS WHERE CODE_DOC = 'RAP_REPAS'")).toInt(),
        1);
    EXPECT_TRUE(FirstValue(QStringLiteral("SELECT CONTENU FROM DOCUMENTS WHERE CODE_DOC = 'RAP_REPAS'"))
                    .toString()
                    .contains(QStringLiteral("[Prenom]")));

    std::unique_ptr<TRapport2> r = f->PrepareApercu();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name(), QStringLiteral("Document de rappel"));
    ASSERT_EQ(r->Tree()->topLevelItemCount(), 1);
    const QStringList champs = ReportItemFields(r->Tree()->topLevelItem(0));
    // Follows the tick box for the address, which is still ticked.
    EXPECT_EQ(ReportFieldValue(champs, QStringLiteral("COORDONNEE")), QStringLiteral("1"));
    EXPECT_EQ(ReportFieldValue(champs, QStringLiteral("CompteBancaireEcole")),
              QStringLiteral("BE68539007547034"));
    const QStringList &v = r->Variables();
    // Each variable holds one character, numbered from 1. The account has 16 characters and ends
    // in 4, hence CB16. The second address line is "5000 NAMUR", whose tenth character is R.
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("CB16")), QStringLiteral("4"));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("2ADRESSE10")), QStringLiteral("R"));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("COMMUNICATION1")), QStringLiteral("+"));

    // The address block prints only while its box is ticked.
    ASSERT_TRUE(r->Report().Prepare()) << r->Report().ErrorText().toStdString();
    // The pages exist only after Prepare has succeeded, and front() on an empty list would be
    // undefined, so both are asserted first.
    ASSERT_FALSE(r->Report().Pages().empty());
    const QStringList textes = r->Report().Pages().front().Texts();
    EXPECT_TRUE(textes.contains(QStringLiteral("A l'attention de Mademoiselle")))
        << textes.join(u'|').toStdString();
    EXPECT_TRUE(textes.contains(QStringLiteral("ORDRE DE VIREMENT")));
    PrwEnvoie(f, MSG_MODIFIER);
    // Not saved: the row still has the flag at 1. The address missing from this second preview
    // shows that the box on screen is what counts.
    f->cbResponsable->setChecked(false);
    std::unique_ptr<TRapport2> sansAdresse = f->PrepareApercu();
    ASSERT_TRUE(sansAdresse->Report().Prepare()) << sansAdresse->Report().ErrorText().toStdString();
    EXPECT_FALSE(sansAdresse->Report().Pages().front().Texts().contains(
        QStringLiteral("A l'attention de Mademoiselle")));
    PrwEnvoie(f, MSG_ANNULER);

    // The built-in template has one box per character of each variable.
    TReportTemplate t;
    QString erreur;
    ASSERT_TRUE(ReadReportTemplate(DocumentAppRepas(), QStringLiteral("DocumentAppRepas"), t, &erreur))
        << erreur.toStdString();
    // Checks the last box of each series and that none follows: CB16 must exist and CB17 must not.
    // The boxes in between are not looked at.
    for (const auto &[prefixe, largeur] : {std::pair{"CB", 16},
                                           {"BIC", 8},
                                           {"NOM", 26},
                                           {"1ADRESSE", 26},
                                           {"2ADRESSE", 26},
                                           {"COMMUNICATION", 34},
                                           {"DATE", 6},
                                           {"EURO", 10}}) {
        SCOPED_TRACE(prefixe);
        EXPECT_NE(t.FindView(QLatin1String(prefixe) + QString::number(largeur)), nullptr);
        EXPECT_EQ(t.FindView(QLatin1String(prefixe) + QString::number(largeur + 1)), nullptr);
    }
    EXPECT_NE(t.FindView(QStringLiteral("MyRTF0")), nullptr);
    EXPECT_NE(t.FindView(QStringLiteral("CoordonneeAttention")), nullptr);

    // Cancel after typing shows the stored text again.
    PrwEnvoie(f, MSG_MODIFIER);
    f->edCourrier->reDocument->setPlainText(QStringLiteral("Brouillon"));
    // Cancel brings back the tick box as well as the text, both from the row saved earlier.
    PrwEnvoie(f, MSG_ANNULER);
    EXPECT_EQ(f->edCourrier->reDocument->toPlainText(), QStringLiteral("Cher [Prenom], votre solde"));
    EXPECT_TRUE(f->cbResponsable->isChecked());
}

// With the fundamental level the chooser offers the fourth letter; with the
// user documents the letter page is hidden; with a platform address the
// platform switch is shown.
TEST_F(FenetreParamRepas, SettingsReadButNotEditedShapeThePages)
{
    // Set before Ouvre, because the pages are shaped when the window opens.
    GlobalParams.PRJ_FONDAM = true;
    GlobalParams.PRJ_DOCUSE = true;
    TfrmParamRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // The tab is hidden, not removed: the page keeps its index and its chooser is still filled,
    // which the next checks rely on.
    EXPECT_FALSE(f->pgParam->isTabVisible(f->pgParam->indexOf(f->tsLettre)));
    ASSERT_EQ(f->cmbLettre->count(), 4);
    EXPECT_EQ(f->cmbLettre->itemText(3), QStringLiteral("Approvisionnement des repas au fondamental"));
    // Closes the first session before the settings change, so two main windows never exist
    // together. From here f is dead until Ouvre gives a new one.
    main.reset();

    GlobalParams.PRJ_DOCUSE = false;
    GlobalParams.WEB_URL = QStringLiteral("ecole-du-centre");
    f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->pgParam->isTabVisible(f->pgParam->indexOf(f->tsLettre)));
    EXPECT_TRUE(f->cbSynchroRepas->isVisible());
}

// The list pages are hosted in their order and take the toolbar's commands
// while they are the active page, and only then.
TEST_F(FenetreParamRepas, ListPagesTakeTheCommandsWhileActive)
{
    TfrmParamRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->tsService->objectName(), QStringLiteral("tsService"));
    EXPECT_EQ(f->tsConge->objectName(), QStringLiteral("tsConge"));
    EXPECT_EQ(f->tsBorne->objectName(), QStringLiteral("tsBorne"));
    EXPECT_EQ(f->tsRestaurant->objectName(), QStringLiteral("tsRestaurant"));
    auto *edNumService = f->tsService->findChild<QLineEdit *>(QStringLiteral("edNumService"));
    ASSERT_NE(edNumService, nullptr);
    {
        // The inner block ends this responder before the next one is made, and keeps the boxes of
        // the two pages apart.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        PrwEnvoie(f, MSG_NOUVEAU); // on the general page: nothing
        EXPECT_TRUE(edNumService->isReadOnly());
        EXPECT_TRUE(f->edMontantDecouvert->isReadOnly());
        EXPECT_TRUE(boxes.Shown().isEmpty());
    }
    f->pgParam->setCurrentWidget(f->tsService);
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    // Nothing is selected in the list yet, so the edit is refused with a message, whereas a new
    // entry needs no selection.
    PrwEnvoie(f, MSG_MODIFIER);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Veuillez sélectionner un numéro de service."));
    PrwEnvoie(f, MSG_NOUVEAU);
    EXPECT_EQ(f->Mode(), TfrmParamRepas::mdNouveau);
    EXPECT_FALSE(edNumService->isReadOnly());
    // The mode belongs to the whole window, but only the active page is unlocked: the general page
    // stays read-only although the mode is mdNouveau.
    EXPECT_TRUE(f->edMontantDecouvert->isReadOnly());
    PrwEnvoie(f, MSG_ANNULER);
    EXPECT_TRUE(edNumService->isReadOnly());
    EXPECT_EQ(f->Mode(), TfrmParamRepas::mdConsultation);
}

} // namespace
