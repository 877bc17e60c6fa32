// The follow-up window docked in the main window of a logged-in secretary:
// the history tree with its entries and the documents sent, the entry dialog,
// and the learning profile saved as it is typed.
#include "discipline/ui/Frm_SuiviScolaire.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "discipline/Class_InfosApprentissage.h"
#include "discipline/DisciplineSchema.h"
#include "discipline/ui/Frm_AjoutSuivi.h"
#include "discipline/ui/Frm_AjoutTrouble.h"
#include "discipline/ui/tests/OuvertureFenetres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "shell/WindowMessages.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

using M = MessageAnswer;

// Listed as the first base of the fixture, so its constructor runs before the fixture's own
// members. Both schemas are therefore registered by the time env and school are built.
struct SchemaSuivi
{
    SchemaSuivi()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

// googletest builds a fresh fixture for each TEST_F: the schemas first, then env, school and boxes
// in declaration order, then the constructor body. A test fills tables if it needs to, calls
// Ouvre, which sets main, then Selectionne, and works on the window's public controls.
class FenetreSuivi : private SchemaSuivi, public ::testing::Test
{
protected:
    FenetreSuivi()
    {
        // The global settings are copied before being changed and put back in the destructor, so
        // tests can alter PIAERASMUS or the PMS fields freely without touching the next test.
        savedParams = GlobalParams;
        GlobalParams.SMS_SENDER = 3;
        GlobalParams.PIAERASMUS = true;
        // Today is frozen at 15 January 2025. The date stamped on an added PDF and its caption
        // "mercredi 15 janvier 2025" depend on it.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        InstallSuiviScolaireCommand();
        eleve1 = school.studentIds.at(0);
        // The second pupil is there for rows that must stay out of the first one's history.
        eleve2 = school.studentIds.at(1);
    }
    ~FenetreSuivi() override
    {
        // The main window goes first, while the command, the hooks, the settings and the fixed
        // clock it was opened with are still in place. Left to member destruction, it would
        // outlive all of them.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnSuiviScolaire"));
        // Both hooks are static and outlive the test. Lambdas set by a test can capture its local
        // variables by reference, so a hook left in place would point at dead variables when a
        // later test used it.
        TFrmSuiviScolaire::ChoixFichierPdf() = nullptr;
        TFrmSuiviScolaire::OuvreurPdf() = nullptr;
        GlobalParams = savedParams;
        Clock::Reset();
    }
    static TDateTime Jour(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }

    TFrmSuiviScolaire *Ouvre()
    {
        auto *f = OuvreFenetreDiscipline<TFrmSuiviScolaire>(main, QStringLiteral("SECR"), "btnSuiviScolaire",
                                                            QSize(1200, 800));
        // Work queued while the window was opening runs here, so callers get a settled window.
        QCoreApplication::processEvents();
        return f;
    }
    void Selectionne(int eleveId)
    {
        // A fatal assertion inside a helper leaves the helper, not the test that called it. The
        // test goes on with the previous selection, and the message tells why its later checks
        // fail.
        ASSERT_TRUE(SelectionneEleveArbre(*main, eleveId)) << "pupil not in the tree";
        QCoreApplication::processEvents();
    }
    // Reads the pupil from the school held by main, so it needs Ouvre or an opened session first;
    // before that main is null.
    TEleve *Eleve(int id) { return main->Ecole()->GetEleveById(id); }
    // Writes an entry straight into the table, past the window and its dialog, so a test can
    // choose the user code and date freely. The school year is fixed at 2024. Rows added before
    // Selectionne are there when the tree is filled.
    void Suivi(int eleve, int type, TDateTime date, const QString &remarque, const QString &user)
    {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO SUIVI_ELEVE (SUIVI_ELEVE_ID, ELEVE_ID, TYPE_SUIVI, DATE, REMARQUE, "
                           "CODE_USER, ANNEE_SCOLAIRE) VALUES (:iId, :iEleve, :iType, :dDate, :sRem, "
                           ":sUser, 2024)"));
        // The id is drawn from the SUIVI_ELEVE counter rather than written as a literal, so
        // several rows in one test do not collide.
        q.ParamByName(QStringLiteral("iId"))
            .SetAsInteger(DataModule1->NextCounter(QStringLiteral("SUIVI_ELEVE")));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
        q.ParamByName(QStringLiteral("dDate")).SetAsDateTime(date);
        q.ParamByName(QStringLiteral("sRem")).SetAsString(remarque);
        q.ParamByName(QStringLiteral("sUser")).SetAsString(user);
        q.ExecSQL();
    }
    // As typed: the memo's document is marked changed.
    static void Tape(QPlainTextEdit *memo, const QString &texte)
    {
        // setPlainText would reset the document's modified mark, while insertPlainText counts as
        // an edit and sets it.
        memo->clear();
        memo->insertPlainText(texte);
    }
    // Gives one string per top-level row, "picture|date|description|user", so a whole tree can be
    // compared in one check. The letter of 3 December reads "0|03/12/2024|Lettre|", its user
    // column being empty.
    static QStringList Lignes(const QTreeWidget *t)
    {
        QStringList r;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = t->topLevelItem(i);
            // The picture number sits in column 0 under UserRole + 21. The texts go through one
            // arg call with several values, so a percent sign in a description is not taken for a
            // place marker.
            r << QStringLiteral("%1|%2|%3|%4")
                     .arg(it->data(0, Qt::UserRole + 21).toInt())
                     .arg(it->text(1), it->text(2), it->text(3));
        }
        return r;
    }
    // Answers the entry dialog: the choice, the date, the description.
    static ScopedModalHandler Dialogue(std::function<void(TFrmAjoutSuivi &)> remplit,
                                       QStringList *vu = nullptr)
    {
        // The handler works as long as the returned object lives, so the caller must keep it in a
        // variable while clicking. remplit is copied into it, but vu is a bare pointer and must
        // outlive it. Any other kind of dialog is rejected.
        return ScopedModalHandler([remplit, vu](QDialog &d) {
            auto *a = qobject_cast<TFrmAjoutSuivi *>(&d);
            if (!a)
                return int(QDialog::Rejected);
            // Recorded before remplit touches anything, so vu holds the state the dialog opened
            // in: the choices not hidden, a star after the checked one, then the button caption
            // and the description. isHidden tells whether the button itself was hidden, whether or
            // not the dialog is on screen. Entries are appended, so use an empty list.
            if (vu) {
                for (QRadioButton *rb : {a->rbEnvoyer, a->rbRecu, a->rbAbsent})
                    if (!rb->isHidden())
                        *vu << rb->text() + (rb->isChecked() ? QStringLiteral("*") : QString());
                *vu << a->btnCreer->text() << a->memoRemarque->toPlainText();
            }
            remplit(*a);
            // The result is whatever the clicks made in remplit left in the dialog: accepted after
            // a successful btnCreer, rejected after btnAnnuler.
            return d.result();
        });
    }

    TQuioGlobalParams savedParams;
    // env must stay above school: members are built in declaration order and the school is written
    // into the database env provides.
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    // Answers are queued with Script before the action that raises the box and used in order;
    // Shown keeps the boxes for checking afterwards.
    ScriptedMessageResponder boxes;
    std::unique_ptr<TFrmMain> main;
    int eleve1 = 0;
    int eleve2 = 0;
};

// The history: newest first, entries beside the documents with their icons
// (SMS by delivery state), user names or codes; a new entry through a family
// button stored with its choice's code, one line and the user's code.
TEST_F(FenetreSuivi, HistoryTreeAndNewEntries)
{
    // A user whose name is null and whose first name is a single space has nothing to display, so
    // the tree must fall back on the code VIDE.
    InsertUser(*DataModule1->DBItm, {QStringLiteral("VIDE"), QStringLiteral("-")});
    TQueryInternal vide;
    vide.SQL().Add(
        QStringLiteral("UPDATE UTILISATEUR SET NOM = NULL, PRENOM = ' ' WHERE USER_CODE = 'VIDE'"));
    vide.ExecSQL();
    // The four user cases: "secr" in lower case still finds user SECR, INCONNU has no user row and
    // is shown as it stands, VIDE has a blank name, and an empty code gives an empty column.
    Suivi(eleve1, 11, Jour(2024, 10, 2), QStringLiteral("absent"), QStringLiteral("secr"));
    Suivi(eleve1, 9, Jour(2024, 11, 20), QStringLiteral("réunion"), QStringLiteral("INCONNU"));
    Suivi(eleve1, 5, Jour(2024, 9, 5), QStringLiteral("note"), QStringLiteral("VIDE"));
    Suivi(eleve1, 8, Jour(2024, 9, 4), QStringLiteral("pms"), QString());
    Suivi(eleve2, 1, Jour(2024, 12, 1), QStringLiteral("autre élève"), QStringLiteral("SECR"));
    TFrmSuiviScolaire *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Suivi scolaire"));
    // Documents are added after Ouvre because Eleve needs main, and before Selectionne so that
    // they are in the tree when it is filled. The line break in the text must come out as one
    // space, "SMS retard".
    ASSERT_TRUE(Eleve(eleve1)->AjouteDocumentStatut(QStringLiteral("SMS\r\nretard"), tcSms, 200, 5,
                                                    Jour(2024, 11, 1)));
    ASSERT_TRUE(
        Eleve(eleve1)->AjouteDocumentStatut(QStringLiteral("SMS attente"), tcSms, 110, 6, Jour(2024, 10, 1)));
    ASSERT_TRUE(Eleve(eleve1)->AjouteDocument(QStringLiteral("Lettre"), tcLettre, 0, Jour(2024, 12, 3)));
    Selectionne(eleve1);
    EXPECT_EQ(f->pgcSuivi->currentWidget(), f->tsSuivi);
    // Entries and documents are merged by real date, not by the text shown: 03/12/2024 comes
    // before 20/11/2024, though as text it would sort the other way. Pictures 12 and 13 tell the
    // SMS with state 200 from the one with 110. The second pupil's entry of 1 December is absent.
    EXPECT_EQ(Lignes(f->tvSuivi),
              (QStringList{"0|03/12/2024|Lettre|", "8|20/11/2024|réunion|INCONNU",
                           "12|01/11/2024|SMS retard|", "6|02/10/2024|absent|Nom SECR Prénom",
                           "13|01/10/2024|SMS attente|", "4|05/09/2024|note|VIDE", "9|04/09/2024|pms|"}));

    QStringList vu;
    {
        // The block keeps the handler alive just for the click on btnTelephone.
        auto h = Dialogue(
            [](TFrmAjoutSuivi &a) {
                a.rbRecu->setChecked(true);
                a.dtpEvent->setDate(QDate(2025, 1, 10));
                // The description is typed on two lines; it must be stored and shown as one, with
                // a space for the break.
                a.memoRemarque->setPlainText(QStringLiteral("Maman a appelé\npour la sortie"));
                a.btnCreer->click();
            },
            &vu);
        f->btnTelephone->click();
    }
    // The dialog opened by the telephone button offers two choices with the first one checked; the
    // third radio button is hidden and so is missing from the list.
    EXPECT_EQ(vu, (QStringList{"Contact tél. effectué*", "Contact tél. reçu", "Créer", ""}));
    // The WHERE clause checks the joined description, the user code and the pupil in one go. The
    // value read is the type: a received call is stored as 0.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT TYPE_SUIVI FROM SUIVI_ELEVE WHERE REMARQUE = 'Maman a appelé pour "
                                  "la sortie' AND CODE_USER = 'SECR' AND ELEVE_ID = %1")
                       .arg(eleve1))
            .toInt(),
        0);
    ASSERT_GE(f->tvSuivi->topLevelItemCount(), 1);
    // Dated 10 January 2025, the new entry is the newest and goes to the top, where it is also the
    // current row. Type 0 is shown with picture 11.
    EXPECT_EQ(Lignes(f->tvSuivi).first(),
              QStringLiteral("11|10/01/2025|Maman a appelé pour la sortie|Nom SECR Prénom"));
    EXPECT_EQ(f->tvSuivi->currentItem(), f->tvSuivi->topLevelItem(0));
    CaptureFenetre(f, QStringLiteral("suivi-scolaire-historique.png"));
}

// The dialog refuses a blank description and a date after 15 September of
// the next year; it stays open and the entry is stored once corrected.
TEST_F(FenetreSuivi, DialogRefusalsKeepItOpen)
{
    TFrmSuiviScolaire *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(eleve1);
    // One answer for each refusal expected below, the blank description and then the late date.
    boxes.Script(M::Ok);
    boxes.Script(M::Ok);
    bool resteOuvert = false;
    {
        auto h = Dialogue([&resteOuvert](TFrmAjoutSuivi &a) {
            a.memoRemarque->setPlainText(QStringLiteral("  \n "));
            a.btnCreer->click();
            a.memoRemarque->setPlainText(QStringLiteral("Réunion de parents"));
            // With the school year 2024, 16 September 2025 is the first date refused and 15
            // September 2025 the last one accepted, so the two dates pin the limit from both
            // sides.
            a.dtpEvent->setDate(QDate(2025, 9, 16));
            a.btnCreer->click();
            // Read after both refusals and before the corrected click; read after it, the result
            // would be Accepted and prove nothing.
            resteOuvert = a.result() != QDialog::Accepted;
            a.dtpEvent->setDate(QDate(2025, 9, 15));
            a.btnCreer->click();
        });
        f->btnReunion->click();
    }
    EXPECT_TRUE(resteOuvert);
    // Exactly two boxes also shows that the third click raised none.
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez insérer le détail de ce suivi"));
    EXPECT_EQ(boxes.Shown()[1].text,
              QStringLiteral("La date indiqué se trouve en dehors de l'année scolaire."));
    // One row after three clicks: neither refused attempt left anything in the table.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM SUIVI_ELEVE WHERE TYPE_SUIVI = 9 AND ELEVE_ID = %1")
                       .arg(eleve1))
            .toInt(),
        1);
    // Without a pupil the family buttons only warn.
    f->Init(nullptr, main->Ecole(), false, QStringLiteral("SECR"));
    // The same window is now bound to no pupil by Init(nullptr). One box is expected and no entry
    // dialog, so no dialog handler is installed here.
    boxes.Script(M::Ok);
    f->btnNotes->click();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez sélectionner un élève."));
}

// Changing an entry opens on its own choice and stamps the changing user;
// a cancelled change still reselects it; deletions of entries and of log
// rows ask first.
TEST_F(FenetreSuivi, EditCancelAndDelete)
{
    // Both entries belong to AUTRE, so a change of user code can only come from the edit made as
    // SECR.
    Suivi(eleve1, 0, Jour(2024, 10, 2), QStringLiteral("reçu"), QStringLiteral("AUTRE"));
    Suivi(eleve1, 5, Jour(2024, 10, 9), QStringLiteral("note"), QStringLiteral("AUTRE"));
    TFrmSuiviScolaire *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Eleve(eleve1)->AjouteDocument(QStringLiteral("Lettre"), tcLettre, 0, Jour(2024, 9, 3)));
    Selectionne(eleve1);
    ASSERT_EQ(f->tvSuivi->topLevelItemCount(), 3);
    // Newest first, the rows are the note of 9 October, the call of 2 October and the letter of 3
    // September, so index 1 is the call.
    f->tvSuivi->setCurrentItem(f->tvSuivi->topLevelItem(1));
    QStringList vu;
    {
        auto h = Dialogue(
            [](TFrmAjoutSuivi &a) {
                a.rbEnvoyer->setChecked(true);
                a.btnCreer->click();
            },
            &vu);
        f->mnuModifier->trigger();
    }
    // Type 0 opens with the second choice checked, the button reads "Modifier" and the stored
    // description is filled in.
    EXPECT_EQ(vu, (QStringList{"Contact tél. effectué", "Contact tél. reçu*", "Modifier", "reçu"}));
    // Choosing rbEnvoyer turns the stored type from 0 into 1, which the tree later shows as
    // picture 10 instead of 11.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT TYPE_SUIVI FROM SUIVI_ELEVE WHERE REMARQUE = 'reçu'")).toInt(), 1);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT CODE_USER FROM SUIVI_ELEVE WHERE REMARQUE = 'reçu'")).toString(),
        QStringLiteral("SECR"));

    // Cancelled: the tree is rebuilt and the changed entry selected again.
    f->tvSuivi->setCurrentItem(f->tvSuivi->topLevelItem(1));
    {
        auto h = Dialogue([](TFrmAjoutSuivi &a) { a.btnAnnuler->click(); });
        f->mnuModifier->trigger();
    }
    // Rebuilding the tree replaces its items, so the current item is asked for again rather than
    // kept from before the dialog.
    ASSERT_NE(f->tvSuivi->currentItem(), nullptr);
    EXPECT_EQ(f->tvSuivi->currentItem()->text(2), QStringLiteral("reçu"));

    // Refused confirmation keeps all; then an entry and a letter go.
    boxes.Script(M::No);
    f->tvSuivi->setCurrentItem(f->tvSuivi->topLevelItem(0));
    f->mnuSupprimer->trigger();
    EXPECT_EQ(f->tvSuivi->topLevelItemCount(), 3);
    boxes.Script(M::Yes);
    // Nothing is selected again here: after the refusal the note is still the current row, and
    // this second try deletes it.
    f->mnuSupprimer->trigger();
    boxes.Script(M::Yes);
    // With the note gone the rows are the call at 0 and the letter at 1, so this deletion goes to
    // the document log instead of the entries.
    f->tvSuivi->setCurrentItem(f->tvSuivi->topLevelItem(1));
    f->mnuSupprimer->trigger();
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("Confirmez-vous la suppression définitive cette information ?"));
    EXPECT_EQ(Lignes(f->tvSuivi), (QStringList{"10|02/10/2024|reçu|Nom SECR Prénom"}));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM SUIVI_ELEVE")).toInt(), 1);
    // The letter must be gone from its table too, not just from the tree.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE ELEVEID = %1").arg(eleve1))
                  .toInt(),
              0);
}

// The profile: each control's rule, disorders, the PDFs through the
// documents database, the state picture of the pupil's node.
TEST_F(FenetreSuivi, LearningProfileControls)
{
    TFrmSuiviScolaire *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(eleve1);
    f->pgcSuivi->setCurrentWidget(f->tsProfil);
    QCoreApplication::processEvents();
    // Drops the pupil's loaded profile and reads it again, so the checks see what was stored and
    // not what the window left in memory. Call it anew for each check instead of keeping the
    // pointer, since the next call releases the profile it came from.
    auto record = [this]() -> TInfoApprentissage * {
        Eleve(eleve1)->ReleaseInfosApprentissage();
        return Eleve(eleve1)->GetInfosApprentissage()->Premier();
    };
    // Reading tests: out of range empties the edit.
    struct Test
    {
        QLineEdit *edit;
        const char *tape, *reste, *libelle;
    };
    // The values sit on the limits: 41 is just above 40 and 4 just above 3, and both empty the
    // edit and bring the range back into the label. Row order matters: edFluidite must end on 40,
    // which is saved below, and edQuestionFermee must end empty for the grey check.
    const Test tests[] = {{f->edFluidite, "41", "", "(0-40)"},
                          {f->edFluidite, "40", "40", "Accès facile à la compréhension"},
                          {f->edQuestionFermee, "4", "", "(0-3)"},
                          {f->edComprehensionImplicite, "2", "2",
                           "L'élève n'est pas capable de dégager des informations implicites"}};
    for (const Test &t : tests) {
        t.edit->clear();
        // Characters go in one at a time, as from a keyboard, so "41" passes through the valid
        // value 4 before it is refused.
        for (QChar c : QString::fromLatin1(t.tape))
            t.edit->insert(QString(c));
        EXPECT_EQ(t.edit->text(), QString::fromLatin1(t.reste)) << t.tape;
        EXPECT_EQ(f->ResultatTest(t.edit)->text(), QString::fromUtf8(t.libelle)) << t.tape;
    }
    // With the edit emptied, the label holds the range as a hint, drawn in mid grey.
    EXPECT_EQ(f->ResultatTest(f->edQuestionFermee)->palette().color(QPalette::WindowText),
              QColor(128, 128, 128));
    // A test edit saves when it loses the focus.
    QFocusEvent sortie(QEvent::FocusOut);
    // The event is sent straight to the edit, so the check does not depend on the test window
    // really holding the keyboard focus.
    QApplication::sendEvent(f->edFluidite, &sortie);
    ASSERT_NE(record(), nullptr);
    EXPECT_EQ(record()->Texte(QStringLiteral("FLUDITE_LECTURE")), QStringLiteral("40"));

    // C.E.B.: "Non" stores 2 and no date; Delete on it stores 0.
    f->rbCebNon->click();
    // The flag has three states: 0 for no answer, 1 for yes and 2 for no.
    EXPECT_EQ(record()->FLG_CEB, 2);
    EXPECT_TRUE(record()->DATE_CEB.IsZero());
    // A click on a checked radio button does not uncheck it, so the Delete key is the way back to
    // no answer.
    QKeyEvent suppr(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(f->rbCebNon, &suppr);
    EXPECT_FALSE(f->rbCebNon->isChecked());
    EXPECT_EQ(record()->FLG_CEB, 0);
    // The date is set before the click, so that the save made by "Oui" already carries it.
    f->dtIntegration->setDate(QDate(2024, 9, 1));
    f->rbIntegrationOui->click();
    EXPECT_FALSE(f->rowIntegration->isHidden());
    EXPECT_EQ(record()->FLG_INTEGRATION, 1);
    EXPECT_EQ(record()->DATE_INTEGRATION, Jour(2024, 9, 1));
    EXPECT_EQ(ImageEtat(main->tvArbreItm->currentItem()), 8);
    // The integration is cleared again, so picture 8 is gone before the disorders are tested; they
    // are expected to give picture 2.
    QApplication::sendEvent(f->rbIntegrationOui, &suppr);

    // Disorders: chosen twice, written once, no leading line break.
    auto troubles = [](QDialog &d) {
        auto *t = qobject_cast<TFrmAjoutTrouble *>(&d);
        for (int i = 0; i < t->lvTroubles->topLevelItemCount(); ++i)
            if (t->lvTroubles->topLevelItem(i)->text(0) == QLatin1String("dyslexie"))
                t->lvTroubles->topLevelItem(i)->setCheckState(0, Qt::Checked);
        t->btnValider->click();
        return d.result();
    };
    // The second round meets a memo that already holds "dyslexie"; the record must still read
    // exactly that one word.
    for (int fois = 0; fois < 2; ++fois) {
        ScopedModalHandler h(troubles);
        Q_EMIT f->lnkTroubles->linkActivated(QStringLiteral("#"));
    }
    EXPECT_EQ(record()->Texte(QStringLiteral("BESOINS_SPECIFIQUES")), QStringLiteral("dyslexie"));
    EXPECT_EQ(ImageEtat(main->tvArbreItm->currentItem()), 2);

    // PDFs: added, replaced under the same id, viewed, deleted.
    QTemporaryDir dir;
    // Both versions are written to the same path, so just the content differs. The file is closed
    // when the lambda returns, and its bytes are on disk before the window reads them.
    auto fichier = [&dir](const QByteArray &contenu) {
        const QString chemin = dir.filePath(QStringLiteral("plan.pdf"));
        QFile out(chemin);
        out.open(QIODevice::WriteOnly);
        out.write(contenu);
        return chemin;
    };
    QString choisi = fichier("%PDF-1 premier");
    // These hooks stand in for the file chooser and the PDF viewer. They capture by reference:
    // assigning choisi changes the next choice, and ouvert receives the path handed to the viewer.
    TFrmSuiviScolaire::ChoixFichierPdf() = [&choisi](QWidget *) { return choisi; };
    QString ouvert;
    TFrmSuiviScolaire::OuvreurPdf() = [&ouvert](const QString &c) {
        ouvert = c;
        return true;
    };
    Q_EMIT f->Documents[2].lnkAjouter->linkActivated(QStringLiteral("#"));
    const int id = record()->DOC_PLAN_ACTION_ID;
    ASSERT_GT(id, 0);
    EXPECT_EQ(record()->DATE_DOC_PLAN_ACTION, Jour(2025, 1, 15));
    EXPECT_EQ(f->Documents[2].lblDate->text(),
              QStringLiteral("Dernière modification le mercredi 15 janvier 2025"));
    EXPECT_TRUE(f->Documents[2].lnkAjouter->isHidden());
    choisi = fichier("%PDF-1 second");
    // The menu actions triggered below carry no document of their own, so this click on the action
    // plan's link has to come first. The popup is then hidden and its actions triggered directly.
    Q_EMIT f->Documents[2].lnkActions->linkActivated(QStringLiteral("#"));
    f->popPdf->hide();
    f->mnuModifierPdf->trigger();
    // The id must survive the replacement; reading the viewed file then proves that the new
    // content is the one behind it.
    EXPECT_EQ(record()->DOC_PLAN_ACTION_ID, id);
    f->mnuVisualiser->trigger();
    QFile lu(ouvert);
    ASSERT_TRUE(lu.open(QIODevice::ReadOnly)) << ouvert.toStdString();
    EXPECT_EQ(lu.readAll(), QByteArray("%PDF-1 second"));
    boxes.Script(M::Yes);
    f->mnuSupprimerPdf->trigger();
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("Voulez-vous supprimer le document \"Plan d'action\" ?"));
    // An id of 0 means no document, and the link for adding one comes back.
    EXPECT_EQ(record()->DOC_PLAN_ACTION_ID, 0);
    EXPECT_FALSE(f->Documents[2].lnkAjouter->isHidden());

    // The PMS coordinates come from the school's settings.
    GlobalParams.PMS_NOM.clear();
    boxes.Script(M::Ok);
    f->btnPmsCoordonnees->click();
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("Aucune coordonnée du PMS n'est définie dans les paramètres."));
    GlobalParams.PMS_NOM = QStringLiteral("Centre PMS libre");
    GlobalParams.PMS_CP = QStringLiteral("1000");
    f->btnPmsCoordonnees->click();
    // The click alone has to store the values: no focus event is sent before the record is read
    // again.
    EXPECT_EQ(record()->Texte(QStringLiteral("PSYCHOMEDICAL_DENOMINATION")),
              QStringLiteral("Centre PMS libre"));
    EXPECT_EQ(record()->Texte(QStringLiteral("PSYCHOMEDICAL_CODE_POSTAL")), QStringLiteral("1000"));

    // Reloaded: the panels holding something unfold; a caption click flips one.
    f->LoadProfil();
    // Finds the folding panel around a control by ancestry, so the checks do not depend on the
    // order of Panneaux.
    auto panneau = [f](QWidget *dans) -> TPanneauSuivi * {
        for (TPanneauSuivi *p : f->Panneaux)
            if (p->isAncestorOf(dans))
                return p;
        return nullptr;
    };
    // Unfolded are the disorders, holding "dyslexie", and the PMS partner, just filled from the
    // settings. Notes and the medical partner are empty and the action plan was deleted, so those
    // stay folded.
    EXPECT_TRUE(panneau(f->memBesoinSpecifique)->Deplie());
    EXPECT_FALSE(panneau(f->memNotes)->Deplie());
    EXPECT_TRUE(panneau(f->EditPartenaire(QStringLiteral("PSYCHOMEDICAL_DENOMINATION")))->Deplie());
    EXPECT_FALSE(panneau(f->EditPartenaire(QStringLiteral("MEDICAL_DENOMINATION")))->Deplie());
    EXPECT_FALSE(f->Documents[2].Panneau->Deplie());
    // The toggle picture shows a plus while the panel is folded.
    EXPECT_TRUE(panneau(f->memNotes)->imgToggle->property("plus").toBool());
    // A mouse release alone is sent to the caption, with the left button and a point inside the
    // label; it is enough to flip the panel.
    QMouseEvent clic(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(panneau(f->memNotes)->lblTitre, &clic);
    EXPECT_TRUE(panneau(f->memNotes)->Deplie());
    EXPECT_FALSE(panneau(f->memNotes)->imgToggle->property("plus").toBool());
    f->pgcSuivi->setCurrentWidget(f->tsProfil);
    CaptureFenetre(f, QStringLiteral("suivi-scolaire-profil.png"));
}

// A change saved meanwhile by another workstation wins: the save is refused,
// the record read again and shown, the user told.
TEST_F(FenetreSuivi, ConcurrentProfileChangeRefused)
{
    TFrmSuiviScolaire *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(eleve1);
    Tape(f->memNotes, QStringLiteral("premier"));
    QFocusEvent sortie(QEvent::FocusOut);
    QApplication::sendEvent(f->memNotes, &sortie);
    // Fatal on purpose: without a first version stored, the second save would have no older record
    // to conflict with.
    ASSERT_EQ(
        FirstValue(QStringLiteral("SELECT NOTES FROM INFO_APPRENTISSAGE WHERE ELEVE_ID = %1").arg(eleve1))
            .toString(),
        QStringLiteral("premier"));
    {
        // A second, separate copy of the pupil's profile plays the other workstation. It is loaded
        // after the first save and stored behind the window's back, so the window still holds the
        // older version.
        TInfosApprentissage autre(eleve1);
        autre.Premier()->SetTexte(QStringLiteral("NOTES"), QStringLiteral("de l'autre poste"));
        autre.Add(autre.Premier());
        ASSERT_TRUE(autre.Save());
    }
    boxes.Script(M::Ok);
    // The window types over a version that is no longer the stored one, and losing the focus
    // starts the save that must be refused.
    Tape(f->memNotes, QStringLiteral("le mien"));
    QApplication::sendEvent(f->memNotes, &sortie);
    ASSERT_FALSE(boxes.Shown().isEmpty());
    EXPECT_EQ(boxes.Shown().last().kind, MessageKind::Error);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT NOTES FROM INFO_APPRENTISSAGE WHERE ELEVE_ID = %1").arg(eleve1))
            .toString(),
        QStringLiteral("de l'autre poste"));
    // The text typed here is dropped: the memo shows the other workstation's note, the same as the
    // table.
    EXPECT_EQ(f->memNotes->toPlainText(), QStringLiteral("de l'autre poste"));
}

// Restricted (no "&Eleves" menu): the history tab is gone, the window opens
// on the personal information, nothing typed is saved.
TEST_F(FenetreSuivi, RestrictedModeSavesNothing)
{
    TFrmSuiviScolaire *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(eleve1);
    // A note is first saved in normal mode, so the restricted window has something to show and the
    // pupil already has a row to check at the end.
    Tape(f->memNotes, QStringLiteral("note"));
    QFocusEvent sortie(QEvent::FocusOut);
    QApplication::sendEvent(f->memNotes, &sortie);
    main->UndockModuleForm();

    // This window is created by hand, without a parent, so garde owns it and destroys it at the
    // end of the test.
    auto *r = new TFrmSuiviScolaire;
    std::unique_ptr<TFrmSuiviScolaire> garde(r);
    r->Init(Eleve(eleve1), main->Ecole(), true, QStringLiteral("SECR"));
    r->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(r->pgcSuivi->isTabVisible(r->pgcSuivi->indexOf(r->tsSuivi)));
    EXPECT_FALSE(r->pgcSuivi->isTabVisible(r->pgcSuivi->indexOf(r->tsPartenaires)));
    EXPECT_EQ(r->pgcSuivi->currentWidget(), r->tsInformations);
    EXPECT_EQ(r->memNotes->toPlainText(), QStringLiteral("note"));
    EXPECT_TRUE(r->memNotes->isReadOnly());
    EXPECT_FALSE(r->panGeneral->isEnabled());
    EXPECT_TRUE(r->Documents[0].lnkAjouter->isHidden());
    // Inserting text by program is not stopped by a read-only memo, so the refusal has to come
    // from the save itself. It is tried twice, through the focus event and by calling SaveProfil.
    Tape(r->memSituationFamiliale, QStringLiteral("tapé"));
    QApplication::sendEvent(r->memSituationFamiliale, &sortie);
    r->SaveProfil();
    // COALESCE turns a null column into an empty string, so both forms of "nothing saved" pass.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COALESCE(SITUATION_FAMILIALE, '') FROM INFO_APPRENTISSAGE WHERE "
                                  "ELEVE_ID = %1")
                       .arg(eleve1))
            .toString(),
        QString());
}

// A read-only year: the family buttons, the change and the delete stop at
// the right check's message; 6059 reads the document log again.
TEST_F(FenetreSuivi, RightsRefuseAndMessagesRefresh)
{
    Suivi(eleve1, 5, Jour(2024, 10, 9), QStringLiteral("note"), QStringLiteral("SECR"));
    TFrmSuiviScolaire *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(eleve1);
    ASSERT_EQ(f->tvSuivi->topLevelItemCount(), 1);
    // Set once the window is open with a pupil selected, so the refusals come from checks made at
    // each action and not from the set-up.
    main->Ecole()->LectureSeule = true;
    bool dialogue = false;
    // Accepts whatever dialog is opened and just notes it; the flag must stay false, as the right
    // is checked before the entry dialog.
    ScopedModalHandler h([&dialogue](QDialog &d) {
        dialogue = true;
        return d.result();
    });
    const QString refus = QStringLiteral("Vous n'avez pas le droit de modifier les données.\r\n"
                                         "Veuillez contacter la personne ressource Quio.");
    boxes.Script(M::Ok);
    f->btnNotes->click();
    boxes.Script(M::Ok);
    f->tvSuivi->setCurrentItem(f->tvSuivi->topLevelItem(0));
    f->mnuModifier->trigger();
    boxes.Script(M::Ok);
    f->mnuSupprimer->trigger();
    EXPECT_FALSE(dialogue);
    // Three boxes for three actions: the deletion stops at the refusal without asking its usual
    // confirmation first.
    ASSERT_EQ(boxes.Shown().size(), 3);
    for (const MessageRequest &b : boxes.Shown())
        EXPECT_EQ(b.text, refus);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM SUIVI_ELEVE")).toInt(), 1);

    // Sent elsewhere: the log is read again on 6059.
    TDocumentsEleve autre(eleve1, 2024);
    auto *d = new TDocumentEleve;
    d->NOM_DOCUMENT = QStringLiteral("Courriel envoyé");
    d->TYPE_COMMUNIC = tcCourriel;
    d->DATE_ENVOI = Jour(2024, 12, 1);
    autre.Add(d);
    ASSERT_TRUE(autre.Save());
    // Still one row: saving elsewhere does not refresh the window, the message does.
    EXPECT_EQ(f->tvSuivi->topLevelItemCount(), 1);
    TWindowMessage m(MSG_MESSAGES_ENVOYES);
    // sendEvent delivers the message before returning, so the tree can be checked at once. The
    // year is still read-only, which must not prevent the reading.
    QCoreApplication::sendEvent(f, &m);
    EXPECT_EQ(Lignes(f->tvSuivi),
              (QStringList{"2|01/12/2024|Courriel envoyé|", "4|09/10/2024|note|Nom SECR Prénom"}));
}

// The tabs and panels set-up shows by the school's PIAERASMUS and the mode.
TEST_F(FenetreSuivi, SetupByModeAndSetting)
{
    // The first two flags are the input, the other five what must be visible for them.
    struct Cas
    {
        bool restreint, pia;
        bool historique, profil, partenaires, plans, situation;
    };
    // The profile tab and the two plan panels follow PIAERASMUS; the history, the partners and the
    // family situation depend on the mode alone in these cases.
    const Cas cas[] = {{false, true, true, true, true, true, true},
                       {false, false, true, false, true, false, true},
                       {true, false, false, false, false, false, false}};
    // Only the session is opened, without docking the window, because each case below builds its
    // own.
    main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                  ModuleIndex(QStringLiteral("Discipline")));
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.restreint) + std::to_string(c.pia));
        // Must be set before the window is built and initialised, as the set-up reads it. The
        // window is local to the loop, so a case starts from a new one.
        GlobalParams.PIAERASMUS = c.pia;
        TFrmSuiviScolaire f;
        f.Init(Eleve(eleve1), main->Ecole(), c.restreint, QStringLiteral("SECR"));
        f.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.pgcSuivi->isTabVisible(f.pgcSuivi->indexOf(f.tsSuivi)), c.historique);
        EXPECT_EQ(f.pgcSuivi->isTabVisible(f.pgcSuivi->indexOf(f.tsProfil)), c.profil);
        EXPECT_EQ(f.pgcSuivi->isTabVisible(f.pgcSuivi->indexOf(f.tsPartenaires)), c.partenaires);
        // isHidden is used because these panels can lie on a tab that is not in front, where
        // isVisible would be false even for a panel the set-up left shown.
        EXPECT_EQ(!f.Documents[2].Panneau->isHidden(), c.plans);
        EXPECT_EQ(!f.Documents[3].Panneau->isHidden(), c.plans);
        EXPECT_EQ(!f.panSituationFamiliale->isHidden(), c.situation);
        EXPECT_EQ(f.pgcSuivi->currentWidget(), c.historique ? f.tsSuivi : f.tsInformations);
        EXPECT_EQ(f.mnuSupprimerPdf->isVisible(), !c.restreint);
        EXPECT_EQ(f.cmbTypeIntegration->count(), 5);
    }
}

// A file above the store's limit: its warning, then the window's error; the
// panel and the record stay as they were.
TEST_F(FenetreSuivi, TooLargePdfLeavesThePanel)
{
    TFrmSuiviScolaire *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(eleve1);
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("gros.pdf"));
    {
        QFile out(chemin);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // resize gives the file its 9 MiB, 9,437,184 bytes, without writing any content. The block
        // closes it before the window opens it.
        ASSERT_TRUE(out.resize(9 * 1024 * 1024));
    }
    TFrmSuiviScolaire::ChoixFichierPdf() = [chemin](QWidget *) { return chemin; };
    // One answer for the store's size warning and one for the error the window shows after it, in
    // that order.
    boxes.Script(M::Ok);
    boxes.Script(M::Ok);
    Q_EMIT f->Documents[0].lnkAjouter->linkActivated(QStringLiteral("#"));
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QStringLiteral("Le fichier sélectionné est trop grand.")));
    EXPECT_EQ(boxes.Shown()[1].text,
              QStringLiteral("Une erreur s'est produite pendant l'enregistrement de votre document"));
    EXPECT_FALSE(f->Documents[0].lnkAjouter->isHidden());
    EXPECT_TRUE(f->Documents[0].imgPdf->isHidden());
    EXPECT_EQ(f->Documents[0].Id, 0);
    // Not even an empty profile row may be created by the failed attempt.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM INFO_APPRENTISSAGE WHERE ELEVE_ID = %1").arg(eleve1))
            .toInt(),
        0);
}

} // namespace
