/*
 * Walks the two family SMS windows, TFrmEnvoiSMS and TFrmEnvoiSMS2, through their pages against a
 * demo school and checks what reaches the gateways, the log and the user. Apart from the first
 * test, which needs no school, the tests share a fixture that rebuilds school and settings each
 * time and puts a local HTTPS server or recording callbacks in place of the real gateways. Prepare
 * leads a window to its last page and Send runs the sending; the tests then read the recorded
 * calls, the log rows, the counter and the listener. The windows work on the loaded school in
 * ecole, so numbers changed in the database count only after another LoadYear.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "core/tests/comm/FakeComm.h"
#include "core/tests/http/LocalServers.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/Frm_EnvoiSMS.h"
#include "documents/ui/Frm_RecapitulatifErreur.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrlQuery>
#include <memory>

namespace frmenvoisms {

// ---- the text page, without a school

TEST(SmsFamilyText, LimitsCountdownAndSecondSmsLabel)
{
    // This test has no fixture to look after the globals, so it copies them here and puts them
    // back on its last line. The loop uses only EXPECT checks, which do not return, so a failed
    // case still reaches the restore.
    const TQuioGlobalParams saved = GlobalParams;
    // typed is the length put into the memo and kept what remains after the cut. With 170 typed
    // against a limit of 149, 149 stay and the countdown shows 149 - 149 = 0; with 150 against 296
    // it shows 146. The second-SMS label is tied to the length kept, not to the extended limit: it
    // is hidden at 149 and shown at 150, even when 296 are allowed.
    struct Case
    {
        TFenetreSms fenetre;
        bool extend;
        int typed, kept;
        const char *maxLabel;
        bool twoSms;
    } cases[] = {
        {TFenetreSms::EnvoiSms, false, 149, 149, "(Maximum 149 caractères.)", false},
        {TFenetreSms::EnvoiSms, false, 170, 149, "(Maximum 149 caractères.)", false},
        {TFenetreSms::EnvoiSms, true, 150, 150, "(Maximum 296 caractères.)", true},
        {TFenetreSms::EnvoiSms, true, 400, 296, "(Maximum 296 caractères.)", true},
        {TFenetreSms::EnvoiSms2, true, 149, 149, "(Maximum 295 caractères.)", false},
        {TFenetreSms::EnvoiSms2, true, 296, 295, "(Maximum 295 caractères.)", true},
        {TFenetreSms::EnvoiSms2, false, 150, 149, "(Maximum 149 caractères.)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.fenetre)) + (c.extend ? " extended " : " ") +
                     std::to_string(c.typed));
        // Set before the window is built, so that the limit, the label and the countdown are all
        // worked out under this case's setting.
        GlobalParams.SMS_EXTEND = c.extend;
        std::unique_ptr<TFrmEnvoiSMSBase> w;
        if (c.fenetre == TFenetreSms::EnvoiSms)
            w = std::make_unique<TFrmEnvoiSMS>();
        else
            w = std::make_unique<TFrmEnvoiSMS2>();
        // Showing the window matters for lbl2SMS below: Qt's isVisible() is false for a child
        // whose window has not been shown, whatever the child's own state.
        w->show();
        EXPECT_FALSE(w->btnSuivant->isEnabled()); // nothing typed yet
        w->Memo1->setPlainText(QString(c.typed, QLatin1Char('a')));
        EXPECT_EQ(w->Memo1->toPlainText().size(), c.kept);
        EXPECT_EQ(w->lblMaxCaractere->text(), QString::fromUtf8(c.maxLabel));
        EXPECT_EQ(w->lblNombreCaractere->text(), QString::number(w->Limite() - c.kept));
        EXPECT_EQ(w->lbl2SMS->isVisible(), c.twoSms);
        EXPECT_TRUE(w->btnSuivant->isEnabled());
        // Spaces alone count as no text, so the button that was just enabled must go off again.
        w->Memo1->setPlainText(QStringLiteral("   "));
        EXPECT_FALSE(w->btnSuivant->isEnabled());
    }
    GlobalParams = saved;
}

// ---- the demo school

struct SchemaFirst
{
    // This is a base class, not a call in the fixture's constructor, because C++ builds bases in
    // the order they are listed and before any member. The schemas are thus registered before
    // TestDataModule and the school are constructed.
    SchemaFirst()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
    }
};

// Counts the messages every window hears: 6053 with its pupil, 6059.
class Listener : public QWidget
{
public:
    // The pointers are kept as they arrive, so a test can check that the message carries the very
    // pupil object it handed over and not merely an equal one.
    QList<TEleve *> smsEnvoye;
    int messagesEnvoyes = 0;

protected:
    // Qt passes events of user-defined types to this handler. The cast to TWindowMessage is made
    // only once the type is known to be the pupil message; the other message is just counted.
    void customEvent(QEvent *e) override
    {
        if (e->type() == static_cast<QEvent::Type>(MSG_SMS_ENVOYE))
            smsEnvoye << static_cast<TWindowMessage *>(e)->WParamAs<TEleve>();
        else if (e->type() == static_cast<QEvent::Type>(MSG_MESSAGES_ENVOYES))
            ++messagesEnvoyes;
    }
};

// Tells Prepare which radio button to check. In Classe mode the pupil ids still name pupils, but
// the row ticked is that of the pupil's class.
enum class Mode { Eleve, Liste, Classe };

// GoogleTest builds a new object of this class for each test, so the members start afresh; only
// s_pki and s_server live for the whole suite.
class SmsFamilies : private SchemaFirst, public ::testing::Test
{
protected:
    // The certificates and the server are made once for the suite. Whatever a test leaves in the
    // server's request list is cleared by the next constructor.
    static void SetUpTestSuite()
    {
        s_pki = new localservers::TestPki;
        // The two paths stand for an accepting and a refusing gateway. A test picks one through
        // the base address in the settings: an empty prefix leads to the 200 answer, "/refus" to
        // the 403.
        s_server =
            new localservers::HttpsServer(*s_pki, {{"/HttpSend/HttpSend.php", {200, "OK"}},
                                                   {"/refus/HttpSend/HttpSend.php", {403, "interdit"}}});
    }
    static void TearDownTestSuite()
    {
        // The server was built from *s_pki, so it goes first.
        delete s_server;
        delete s_pki;
    }

    // The members are built before this body runs, in the order they are declared: the globals
    // snapshot first, then the data module, then the school. The GlobalParams written below
    // therefore come after the snapshot, and BuildSchoolFixture finds the data module in place.
    SmsFamilies() : school(BuildSchoolFixture({70, 0, 2024}))
    {
        GlobalParams.ANNEE = school.year;
        // A fixed clock keeps the date used for sending the same on any day the tests run; the
        // destructor resets it.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 14, 10, 0, 0));
        GlobalParams.SMS_CPTCLI = QStringLiteral("ecole-sous-compte");
        GlobalParams.SMS_LOGCLI = QStringLiteral("ecole");
        GlobalParams.SMS_PASCLI = QStringLiteral("secret");
        GlobalParams.SMS_ACRECO = QStringLiteral("ATHENEE");
        GlobalParams.CleSmsNouveauModule = QStringLiteral("cle-api");
        GlobalParams.SMS_CLEAN = false;
        GlobalParams.SMS_EXTEND = false;
        // QSettings keeps its values beyond this object, so what is written here would outlast the
        // test if the destructor did not remove the whole "Deploiement" group.
        QSettings s;
        s.setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        s.setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_server->Url(""));
        s.setValue(QStringLiteral("Deploiement/CompteSmsOvh"), QStringLiteral("sms-quio-1"));
        // The server is shared by the suite, so requests from an earlier test would otherwise be
        // counted in this one.
        s_server->ClearRequests();
        // The callback holds this and writes into the fixture's lists, so it must not stay
        // installed longer than the fixture; the destructor replaces it with an empty one.
        SetAppelOvhForTests([this](bool, const QString &, const QString &, const QString &, const QString &,
                                   const QString &numero, const QString &texte, QString &reponse) {
            // The call is recorded before the answer is chosen, so a refused number counts in
            // ovhCalls as well.
            ovhCalls << numero + u'|' + texte;
            // ovhRefusal is read at the time of the call, which lets a test change the refusal
            // between cases. The return value is 0 either way: acceptance or refusal lies in the
            // text alone. The 777 on the third line of the accepting answer is what the log later
            // holds in SMS_OVH_ID.
            reponse = numero.endsWith(QLatin1String("9999")) ? ovhRefusal : QStringLiteral("OK\n1\n777");
            return 0;
        });
        // Any number ending in 9999 is refused, and a batch holding one too.
        SetAppelsSpryngForTests({[this](const QString &, const QStringList &numeros, QString &reponse) {
                                     // A batch is noted before it is judged, so lots also holds
                                     // the refused ones, and its size is the number of batch
                                     // calls.
                                     lots << numeros;
                                     for (const QString &n : numeros)
                                         if (n.endsWith(QLatin1String("9999"))) {
                                             reponse = QStringLiteral("lot refusé");
                                             return false;
                                         }
                                     // One identifier serves the whole batch, so a log row with
                                     // "uid-lot" shows that its number went out in a batch.
                                     reponse = QStringLiteral("uid-lot");
                                     return true;
                                 },
                                 [this](const QString &, const QString &numero, QString &reponse) {
                                     uns << numero;
                                     if (numero.endsWith(QLatin1String("9999"))) {
                                         reponse = QStringLiteral("Numéro refusé par Spryng");
                                         return false;
                                     }
                                     // The identifier ends in the number's last four digits:
                                     // 0032477112233 gives "uid-2233". A log row can thus be
                                     // matched to the single call that produced it.
                                     reponse = QStringLiteral("uid-") + numero.right(4);
                                     return true;
                                 }});
        RegisterMessageReceiver(&listener);
        ChoosePupils();
    }
    // The destructor body runs before the members are destroyed, so the callbacks are gone before
    // the lists they write to.
    ~SmsFamilies() override
    {
        SetAppelOvhForTests({});
        SetAppelsSpryngForTests({});
        QSettings().remove(QStringLiteral("Deploiement"));
        Clock::Reset();
    }

    // Builds a separate TEcole from the database. Assigning it to ecole destroys the previous one,
    // so TEleve pointers taken before must be looked up again with Pupil.
    static std::unique_ptr<TEcole> LoadYear()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }
    // Binds by the variant's type: an int goes as an integer, anything else as text. A null
    // QString therefore also goes through SetAsString.
    static void Exec(const QString &sql, const QList<QPair<QString, QVariant>> &params)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        for (const auto &[name, value] : params)
            if (value.typeId() == QMetaType::Int)
                q.ParamByName(name).SetAsInteger(value.toInt());
            else
                q.ParamByName(name).SetAsString(value.toString());
        q.ExecSQL();
    }
    // The flag follows the second number: 0 when resp2 is null or empty, 1 otherwise. Only the
    // database row changes; a school already loaded keeps the old numbers until LoadYear.
    static void SetNumbers(int eleveId, const QString &sms, const QString &resp2)
    {
        Exec(QStringLiteral("UPDATE ADRESSE SET TEL_SMS = :sSms, RESPONSABLE2_TELEPHONE1 = :sResp2, "
                            "FLG_RESPONSABLE2_SMS_TEL1 = :iFlag WHERE ELEVE_ID = :iEleve"),
             {{QStringLiteral("sSms"), sms},
              {QStringLiteral("sResp2"), resp2},
              {QStringLiteral("iFlag"), resp2.isEmpty() ? 0 : 1},
              {QStringLiteral("iEleve"), eleveId}});
    }

    // In the first class with four present pupils: A has both numbers, B
    // none, C only the second responsable's; D keeps the demo school's.
    void ChoosePupils()
    {
        ecole = LoadYear();
        // The search ends with the first class that fills present, so the four pupils share a
        // class. RecipientsByPupilListOrClass relies on it when it ticks A's class and expects D
        // but not B.
        for (int c = 0; c < ecole->NbClasses() && present.isEmpty(); ++c) {
            QList<int> ids;
            for (int e = 0; e < ecole->GetClasse(c)->NbEleves(); ++e)
                if (!ecole->GetClasse(c)->GetEleve(e)->FlgSortie)
                    ids << ecole->GetClasse(c)->GetEleve(e)->ELEVE_ID;
            if (ids.size() >= 4)
                present = ids;
        }
        // A fatal failure raised while the fixture is being constructed makes GoogleTest skip the
        // test body, so no test goes on with the ids still at 0.
        ASSERT_GE(present.size(), 4);
        idA = present[0];
        idB = present[1];
        idC = present[2];
        idD = present[3];
        SetNumbers(idA, QStringLiteral("0475/12.34.56"), QStringLiteral("0476 65 43 21"));
        SetNumbers(idB, QString(), QString());
        SetNumbers(idC, QString(), QStringLiteral("0477 11 22 33"));
        // Loaded again because the three updates above went to the database only; the ecole used
        // to choose the pupils still holds their former numbers.
        ecole = LoadYear();
    }
    // The pointer belongs to the current ecole and is valid until that is replaced.
    TEleve *Pupil(int id) const { return ecole->GetEleveById(id); }

    // Returns the first row whose cell equals the text exactly, or null when there is none;
    // Prepare takes a null as a pupil or class that is not listed.
    static QTreeWidgetItem *Row(QTreeWidget *list, int column, const QString &text)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(column) == text)
                return list->topLevelItem(i);
        return nullptr;
    }
    // Column 2 of the pupil list holds the ELEVE_ID as text, which is why tests turn it back into
    // a pupil with toInt() and Pupil.
    static QStringList Ids(QTreeWidget *list)
    {
        QStringList ids;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            ids << list->topLevelItem(i)->text(2);
        return ids;
    }

    // Types the text, chooses the recipients and reaches the last page.
    void Prepare(TFrmEnvoiSMSBase &w, const QString &text, Mode mode, const QList<int> &ids, TEleve *selected)
    {
        // Init comes before show because TFrmEnvoiSMS already has its lists once shown and needs
        // the school for them.
        w.Init(ecole.get(), selected);
        w.show();
        w.Memo1->setPlainText(text);
        w.Suivant();
        // Without this check a text page that was not left would only show up later as a missing
        // row. An ASSERT leaves by a plain return, which is why this helper returns void and the
        // window is a parameter.
        ASSERT_EQ(w.Pages->currentWidget(), w.wpSelectionEleve);
        (mode == Mode::Eleve   ? w.rbEleve
         : mode == Mode::Liste ? w.rbListeEleve
                               : w.rbListeClasse)
            ->setChecked(true);
        for (int id : ids) {
            // Classes are found by their label in column 0, pupils by their id in column 2. Two
            // ids from one class would tick the same class row.
            QTreeWidgetItem *row = mode == Mode::Classe ? Row(w.lstClasse, 0, Pupil(id)->Classe->GetLibelle())
                                                        : Row(w.LstEleve, 2, QString::number(id));
            ASSERT_NE(row, nullptr) << id;
            // Goes through the check state as a user's tick would, so the window itself must
            // notice it and enable the button tested below.
            row->setCheckState(0, Qt::Checked);
        }
        ASSERT_TRUE(w.btnSuivant->isEnabled());
        w.Suivant();
        ASSERT_EQ(w.Pages->currentWidget(), w.wpFinAssistant);
    }

    // Runs the sending; the error recap's rows (none when not shown).
    QStringList Send(TFrmEnvoiSMSBase &w, bool *recapShown = nullptr)
    {
        QStringList rows;
        bool shown = false;
        // The handler answers modal dialogs for as long as it is in scope, so the sending cannot
        // wait for a user. The recap's rows are read inside it, while the dialog exists; any other
        // dialog is merely rejected.
        ScopedModalHandler recap([&](QDialog &d) {
            if (auto *r = dynamic_cast<TFrmRecapitulatifErreur *>(&d)) {
                shown = true;
                for (int i = 0; i < r->Liste()->topLevelItemCount(); ++i) {
                    QStringList cells;
                    for (int c = 0; c < r->Liste()->columnCount(); ++c)
                        cells << r->Liste()->topLevelItem(i)->text(c);
                    // One string a row, with the cells joined by semicolons, as in
                    // "class;name;12;OUI;Numéro incorrect".
                    rows << cells.join(u';');
                }
            }
            return int(QDialog::Rejected);
        });
        w.wmWizard1Finish();
        // The flag separates a recap that never opened from one that opened without rows; the
        // returned list is empty in both cases.
        if (recapShown)
            *recapShown = shown;
        return rows;
    }

    // The counter is not put back between the cases of a test, so callers compare the values
    // before and after a run, not the value itself.
    static int Counter()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT VALEUR FROM COMPTEUR_FONCTIONEL WHERE NOM = 'CPT_SMS'"));
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // "ELEVEID|SMS_ID|SMS_OVH_ID|NUM_TEL|SMS_UID|SMS_TEXTE" per row, in order.
    static QStringList LogLines()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT ELEVEID, SMS_ID, SMS_OVH_ID, NUM_TEL, SMS_UID, SMS_TEXTE FROM "
                                   "DOCUMENT_ELEVE WHERE TYPE_COMMUNIC = 2 ORDER BY DOCUMENT_ELEVE_ID"));
        q.Open();
        QStringList lines;
        while (!q.Eof()) {
            QStringList f;
            for (int i = 0; i < 6; ++i)
                f << (q.Fields(i).IsNull() ? QStringLiteral("null") : q.Fields(i).AsString());
            lines << f.join(u'|');
            q.Next();
        }
        return lines;
    }
    // Empties the whole table, not just the SMS rows, so that a case counts only what it logged
    // itself.
    static void ClearLog() { DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM DOCUMENT_ELEVE")); }

    static localservers::TestPki *s_pki;
    static localservers::HttpsServer *s_server;
    // Declared first, hence built before the other members and destroyed after them. Moving it
    // down would change what the globals hold when it is constructed and when it goes.
    GlobalsSnapshot globals;
    // No answer is scripted here. A test that expects a message box declares its own responder
    // with one answer for each box.
    ScriptedMessageResponder unexpectedBoxes;
    // Must stay above school, whose construction writes to the database this member provides.
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // The ids of the pupils who have not left in the chosen class, not in the whole school. Ids
    // outlast a LoadYear, which pointers do not.
    QList<int> present;
    int idA = 0, idB = 0, idC = 0, idD = 0;
    Listener listener;
    QStringList ovhCalls;
    QString ovhRefusal = QStringLiteral("KO\nCrédit épuisé");
    // One entry for each batch call, refused batches included; numbers sent singly go to uns
    // instead.
    QList<QStringList> lots;
    QStringList uns;
};
localservers::TestPki *SmsFamilies::s_pki = nullptr;
localservers::HttpsServer *SmsFamilies::s_server = nullptr;

// TFrmEnvoiSMS lists the pupils with their own number, when shown;
// TFrmEnvoiSMS2 also those with only a second responsable's, once the text
// page is left. Nobody who left; one class row a class.
TEST_F(SmsFamilies, WhoIsListedPerWindow)
{
    // Guards the first() on the next line and makes sure that there is a leaver, without whom the
    // check for his absence would prove nothing.
    ASSERT_FALSE(school.leftIds.isEmpty());
    const QString left = QString::number(school.leftIds.first());
    struct Case
    {
        TFenetreSms fenetre;
        bool listedOnShow;
        bool secondOnly; // C is listed
    } cases[] = {{TFenetreSms::EnvoiSms, true, false}, {TFenetreSms::EnvoiSms2, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.fenetre));
        std::unique_ptr<TFrmEnvoiSMSBase> w;
        if (c.fenetre == TFenetreSms::EnvoiSms)
            w = std::make_unique<TFrmEnvoiSMS>();
        else
            w = std::make_unique<TFrmEnvoiSMS2>();
        w->Init(ecole.get(), nullptr);
        w->show();
        // Pins down when the lists are built: TFrmEnvoiSMS has them as soon as it is shown,
        // TFrmEnvoiSMS2 only after a successful step off the text page.
        EXPECT_EQ(w->ListesConstruites(), c.listedOnShow);
        if (c.fenetre == TFenetreSms::EnvoiSms2) {
            // Leaving the text page without a text: the warning, the page kept.
            ScriptedMessageResponder boxes({MessageAnswer::Ok});
            w->Memo1->setPlainText(QStringLiteral("  "));
            w->Suivant();
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez rédiger un contenu pour votre SMS."));
            EXPECT_EQ(w->Pages->currentWidget(), w->wpMessage);
            // A refused step must not build the lists either, or they would exist before the text
            // page was left.
            EXPECT_FALSE(w->ListesConstruites());
        }
        w->Memo1->setPlainText(QStringLiteral("Réunion"));
        w->Suivant();
        ASSERT_TRUE(w->ListesConstruites());
        const QStringList ids = Ids(w->LstEleve);
        EXPECT_TRUE(ids.contains(QString::number(idA)));
        EXPECT_TRUE(ids.contains(QString::number(idD)));
        EXPECT_FALSE(ids.contains(QString::number(idB)));
        // C has no number of its own, so this single line tells the two windows' listing rules
        // apart.
        EXPECT_EQ(ids.contains(QString::number(idC)), c.secondOnly);
        EXPECT_FALSE(ids.contains(left));
        // Nobody handed over: the pupil choice is off.
        EXPECT_FALSE(w->rbEleve->isEnabled());
        EXPECT_TRUE(w->rbListeEleve->isChecked());
        QStringList classes;
        for (int i = 0; i < w->lstClasse->topLevelItemCount(); ++i)
            classes << w->lstClasse->topLevelItem(i)->text(0);
        // A set drops duplicates, so equal sizes mean that no class label occurs twice.
        EXPECT_EQ(classes.size(), QSet<QString>(classes.begin(), classes.end()).size());
        // Ties the two lists together: a listed pupil must show the name and class code of his
        // record, and his class must be among those offered.
        for (int i = 0; i < w->LstEleve->topLevelItemCount(); ++i) {
            TEleve *e = Pupil(w->LstEleve->topLevelItem(i)->text(2).toInt());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(w->LstEleve->topLevelItem(i)->text(0), e->GetNomPrenom());
            EXPECT_EQ(w->LstEleve->topLevelItem(i)->text(1), e->CLASSE_CODE);
            EXPECT_TRUE(classes.contains(e->Classe->GetLibelle()));
        }
    }
}

// The handed pupil, ticked pupils, or the listed pupils of ticked classes;
// the recap names them.
TEST_F(SmsFamilies, RecipientsByPupilListOrClass)
{
    const QString nomA = Pupil(idA)->GetNomPrenom();
    // Ticking D before A still gives {A, D}: the selection follows the list, not the order of the
    // ticks. In the class case a pupil is handed over too, yet the chosen mode decides. Its
    // expected list is left empty because the loop works it out from the window's own list.
    struct Case
    {
        const char *name;
        Mode mode;
        QList<int> ticks;
        TEleve *selected;
        QList<int> expected;
        const char *heading;
    } cases[] = {
        {"handed pupil", Mode::Eleve, {}, Pupil(idA), {idA}, "Au responsable de l'élève suivant :"},
        {"ticked pupils",
         Mode::Liste,
         {idD, idA},
         nullptr,
         {idA, idD},
         "Aux responsables des élèves suivants :"},
        // B has no number, so the class does not send to B.
        {"ticked class", Mode::Classe, {idA}, Pupil(idA), {}, "Aux responsables des élèves suivants :"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFrmEnvoiSMS w;
        Prepare(w, QStringLiteral("Réunion lundi"), c.mode, c.ticks, c.selected);
        QList<int> got;
        QStringList names;
        for (const auto &line : w.Selection()) {
            got << line.second->ELEVE_ID;
            names << line.first;
            EXPECT_EQ(line.first, line.second->GetNomPrenom());
        }
        if (c.mode == Mode::Classe) {
            // Every listed pupil of A's class, in list order, and only them.
            QList<int> listed;
            // Takes the expected pupils from the rows the window lists, so pupils without a number
            // drop out by themselves. Classes are compared by pointer, which holds because all
            // pupils come from the same ecole.
            for (int i = 0; i < w.LstEleve->topLevelItemCount(); ++i)
                if (Pupil(w.LstEleve->topLevelItem(i)->text(2).toInt())->Classe == Pupil(idA)->Classe)
                    listed << w.LstEleve->topLevelItem(i)->text(2).toInt();
            EXPECT_EQ(got, listed);
            EXPECT_TRUE(got.contains(idD));
            EXPECT_FALSE(got.contains(idB));
        } else {
            EXPECT_EQ(got, c.expected);
        }
        const QString recap = w.memRecap->toPlainText();
        EXPECT_TRUE(recap.startsWith(QStringLiteral("Vous avez choisi d'envoyer le message suivant:\n\n"
                                                    "\"Réunion lundi\"\n\n") +
                                     QString::fromUtf8(c.heading) + QStringLiteral("\n\n")))
            << recap.toStdString();
        // The names must be the very end of the recap, one a line and in the same order as the
        // selection.
        EXPECT_TRUE(recap.endsWith(names.join(u'\n')));
        EXPECT_TRUE(recap.contains(nomA));
    }
}

// Route 3: one SMS a number (two for A), the identifier drawn and the log
// written only with cbMemorise; SMS_CLEAN turns the dots into spaces in the
// SMS and the log.
TEST_F(SmsFamilies, ExtraProMemoriseAndClean)
{
    GlobalParams.SMS_SENDER = 3;
    // A has two numbers, so a run that records draws two identifiers and writes two rows. The
    // first case draws and logs nothing. The third leaves the box alone and still records, because
    // TFrmEnvoiSMS2 memorises by itself.
    struct Case
    {
        TFenetreSms fenetre;
        bool tick; // cbMemorise ticked by the user (TFrmEnvoiSMS2's cannot change)
        bool clean;
        int drawn, logged;
        const char *sent; // the Message field as posted
        const char *logText;
    } cases[] = {
        {TFenetreSms::EnvoiSms, false, false, 0, 0, "Voir+www.ecole.be", nullptr},
        {TFenetreSms::EnvoiSms, true, true, 2, 2, "Voir+www+ecole+be", "Voir www ecole be"},
        {TFenetreSms::EnvoiSms2, false, false, 2, 2, "Voir+www.ecole.be", "Voir www.ecole.be"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.fenetre)) + (c.tick ? " memorise" : "") +
                     (c.clean ? " clean" : ""));
        GlobalParams.SMS_CLEAN = c.clean;
        s_server->ClearRequests();
        ClearLog();
        // Earlier cases have already moved the counter and ClearLog does not touch it, so the
        // starting value is needed here.
        const int before = Counter();
        std::unique_ptr<TFrmEnvoiSMSBase> w;
        if (c.fenetre == TFenetreSms::EnvoiSms)
            w = std::make_unique<TFrmEnvoiSMS>();
        else
            w = std::make_unique<TFrmEnvoiSMS2>();
        Prepare(*w, QStringLiteral("Voir www.ecole.be"), Mode::Liste, {idA}, nullptr);
        EXPECT_EQ(w->cbMemorise->isEnabled(), c.fenetre == TFenetreSms::EnvoiSms);
        if (c.tick)
            w->cbMemorise->setChecked(true);
        listener.messagesEnvoyes = 0;
        // Starts as true so that the check after Send passes only if Send really set it to false;
        // the other tests that expect no recap do the same.
        bool recap = true;
        Send(*w, &recap);
        EXPECT_FALSE(recap);
        // Two SMS leave, but the message to the windows is sent once for the run.
        EXPECT_EQ(listener.messagesEnvoyes, 1);
        EXPECT_FALSE(w->btnEnvoyer->isEnabled());
        EXPECT_EQ(w->lblProgressionPourcent->text(), QStringLiteral("100 %"));
        const auto requests = s_server->Requests();
        ASSERT_EQ(requests.size(), 2u);
        QStringList numbers;
        for (const auto &r : requests) {
            const QUrlQuery form(QString::fromLatin1(r.body));
            numbers << form.queryItemValue(QStringLiteral("DestNum"));
            // Compares the raw body, because QUrlQuery does not turn a plus sign back into a
            // space. The text must also be the last field posted.
            EXPECT_TRUE(r.body.endsWith(QByteArray("&Message=").append(c.sent))) << r.body.constData();
            // The SmsID field appears only when an identifier was drawn, so a run without
            // cbMemorise must post none.
            EXPECT_EQ(r.body.contains("SmsID="), c.drawn > 0);
        }
        // Separators go and the leading 0 becomes 32: 0475/12.34.56 is posted as 32475123456. The
        // pupil's own number comes before the second responsable's.
        EXPECT_EQ(numbers, QStringList({QStringLiteral("32475123456"), QStringLiteral("32476654321")}));
        EXPECT_EQ(Counter() - before, c.drawn);
        const QStringList log = LogLines();
        ASSERT_EQ(log.size(), c.logged);
        // With a counter at n before the run, the rows carry n + 1 and n + 2. The OVH identifier,
        // the number and the UID stay null on this route.
        for (int i = 0; i < c.logged; ++i)
            EXPECT_EQ(log[i], QStringLiteral("%1|%2|null|null|null|%3")
                                  .arg(idA)
                                  .arg(before + 1 + i)
                                  .arg(QString::fromUtf8(c.logText)));
    }
}

// A refused route-3 SMS: the reason in an error box, the run stops there,
// no recap and no 6059.
TEST_F(SmsFamilies, ExtraProRefusalStopsTheRun)
{
    GlobalParams.SMS_SENDER = 3;
    // Overrides the address set by the fixture, so the same post reaches the path that answers
    // 403.
    QSettings().setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_server->Url("/refus"));
    TFrmEnvoiSMS w;
    Prepare(w, QStringLiteral("Réunion"), Mode::Liste, {idA, idD}, nullptr);
    listener.messagesEnvoyes = 0;
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    bool recap = true;
    Send(w, &recap);
    // An ASSERT, because the next lines read the first box and would go past the end of an empty
    // list.
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral(
                  "Message SMS non envoyé.\n\rRaison :La passerelle SMS a répondu par l'erreur HTTP 403"));
    // A's first number is refused, so neither A's second number nor D's is tried: one request
    // where three would have been possible.
    EXPECT_EQ(s_server->Requests().size(), 1u);
    EXPECT_FALSE(recap);
    EXPECT_EQ(listener.messagesEnvoyes, 0);
    EXPECT_TRUE(LogLines().isEmpty());
}

// Route 4: the prefixed text, the stored number in the log, refusals and bad
// numbers on the recap; "is disable" stops at once; a route the family
// windows do not know sends nothing.
TEST_F(SmsFamilies, OvhErrorsDisabledServiceAndNoRoute)
{
    // D's first number ends in 9999 and so gets the OVH refusal; "12" is rejected before any call.
    // With A's two accepted numbers that makes three calls, not four.
    SetNumbers(idD, QStringLiteral("0478 00 99 99"), QStringLiteral("12"));
    ecole = LoadYear();
    const QString nomA = Pupil(idA)->GetNomPrenom(), nomD = Pupil(idD)->GetNomPrenom();
    const QString classe = Pupil(idD)->Classe->GetLibelle();
    // Both OVH cases make three calls, but only the plain refusal goes on to list "12" and to send
    // the closing message. The "is disable" answer comes with the third call and ends the run with
    // a box in place of the recap. The last two cases reach no gateway at all.
    struct Case
    {
        const char *name;
        int sender;
        bool module;
        const char *refusal;
        int calls;
        QStringList recap;
        int broadcasts;
        QStringList boxes;
    } cases[] = {
        {"refusal and bad number listed",
         4,
         false,
         "KO\nCrédit épuisé",
         3,
         {classe + u';' + nomD + QStringLiteral(";0478 00 99 99; ;Crédit épuisé"),
          classe + u';' + nomD + QStringLiteral(";12;OUI;Numéro incorrect")},
         1,
         {}},
        {"service disabled",
         4,
         false,
         "KO\nAccount is disable",
         3,
         {},
         0,
         {QStringLiteral("Le service SMS est actuellement indisponible.")}},
        {"route 1", 1, false, "", 0, {}, 0, {kAucunModeSms}},
        {"route 4 with the module", 4, true, "", 0, {}, 0, {kAucunModeSms}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalParams.SMS_SENDER = c.sender;
        GlobalParams.NouveauModuleSmsActif = c.module;
        ovhRefusal = QString::fromUtf8(c.refusal);
        ovhCalls.clear();
        ClearLog();
        listener.messagesEnvoyes = 0;
        TFrmEnvoiSMS w;
        Prepare(w, QStringLiteral("Réunion"), Mode::Liste, {idA, idD}, nullptr);
        w.cbMemorise->setChecked(true);
        ScriptedMessageResponder boxes;
        // One answer for each expected box, so a case without boxes leaves the responder without
        // any.
        for (int i = 0; i < c.boxes.size(); ++i)
            boxes.Script(MessageAnswer::Ok);
        bool shown = false;
        const QStringList recap = Send(w, &shown);
        EXPECT_EQ(ovhCalls.size(), c.calls);
        // The number goes out with 00 and the country code, 0475/12.34.56 becoming 0032475123456,
        // and the text is preceded by the SMS_ACRECO value and ">".
        if (c.calls)
            EXPECT_EQ(ovhCalls[0], QStringLiteral("0032475123456|ATHENEE>Réunion"));
        EXPECT_EQ(shown, !c.recap.isEmpty());
        EXPECT_EQ(recap, c.recap);
        EXPECT_EQ(listener.messagesEnvoyes, c.broadcasts);
        ASSERT_EQ(boxes.Shown().size(), c.boxes.size());
        for (int i = 0; i < c.boxes.size(); ++i)
            EXPECT_TRUE(boxes.Shown()[i].text.startsWith(c.boxes[i])) << boxes.Shown()[i].text.toStdString();
        // A's two SMS went out before D's failure, and stay logged.
        const QStringList log = LogLines();
        if (c.calls) {
            ASSERT_EQ(log.size(), 2);
            // The log keeps the number as stored in the address, not as sent. The 777 comes from
            // the gateway's answer, and SMS_ID is null as this route draws none.
            EXPECT_EQ(log[0], QStringLiteral("%1|null|777|0475/12.34.56|null|Réunion").arg(idA));
            EXPECT_EQ(log[1], QStringLiteral("%1|null|777|0476 65 43 21|null|Réunion").arg(idA));
        } else {
            EXPECT_TRUE(log.isEmpty());
            // A run that found no route has sent nothing and leaves the send button enabled,
            // unlike a completed run, after which it is off.
            EXPECT_TRUE(w.btnEnvoyer->isEnabled());
        }
    }
}

// The settings that choose each route, over both senders of the family
// windows: the window's own run and the routes' run (EnvoieSms) reach the
// same gateway, the one the table names, or none.
TEST_F(SmsFamilies, TheRouteTableOverBothSenders)
{
    enum Gateway { None, ExtraPro, Ovh, Spryng };
    QStringList spryngSeul;
    // This is a separate hook from the pair installed by the fixture, so Spryng counts as reached
    // whichever of the three is called. It writes to a local list and must be removed before the
    // test returns.
    SetAppelSpryngForTests([&](const QString &, const QString &numero, QString &reponse) {
        spryngSeul << numero;
        reponse = QStringLiteral("uid");
        return true;
    });
    // The module flag acts differently in the two windows: with SMS_SENDER 4 it leaves
    // TFrmEnvoiSMS without a gateway but sends TFrmEnvoiSMS2 to Spryng, and with 3 it changes
    // nothing for TFrmEnvoiSMS.
    const struct
    {
        TFenetreSms fenetre;
        int sender;
        bool module;
        Gateway gateway;
    } cases[] = {
        {TFenetreSms::EnvoiSms, 3, false, ExtraPro},
        {TFenetreSms::EnvoiSms, 4, false, Ovh},
        {TFenetreSms::EnvoiSms, 0, false, None},
        {TFenetreSms::EnvoiSms, 1, false, None},
        {TFenetreSms::EnvoiSms, 2, false, None},
        {TFenetreSms::EnvoiSms, 7, false, None},
        // TFrmEnvoiSMS knows no Spryng; the module stops route 4 there.
        {TFenetreSms::EnvoiSms, 3, true, ExtraPro},
        {TFenetreSms::EnvoiSms, 4, true, None},
        {TFenetreSms::EnvoiSms2, 3, false, ExtraPro},
        {TFenetreSms::EnvoiSms2, 4, false, Ovh},
        {TFenetreSms::EnvoiSms2, 0, false, None},
        {TFenetreSms::EnvoiSms2, 1, false, None},
        {TFenetreSms::EnvoiSms2, 2, false, None},
        // With the module: Spryng alone, whatever SMS_SENDER holds.
        {TFenetreSms::EnvoiSms2, 0, true, Spryng},
        {TFenetreSms::EnvoiSms2, 1, true, Spryng},
        {TFenetreSms::EnvoiSms2, 2, true, Spryng},
        {TFenetreSms::EnvoiSms2, 3, true, Spryng},
        {TFenetreSms::EnvoiSms2, 4, true, Spryng},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("fenêtre %1, SMS_SENDER %2, module %3")
                         .arg(int(c.fenetre))
                         .arg(c.sender)
                         .arg(c.module)
                         .toStdString());
        GlobalParams.SMS_SENDER = c.sender;
        GlobalParams.NouveauModuleSmsActif = c.module;
        // Reports the gateways called since the last time and empties the records, so the window's
        // run and the EnvoieSms run are judged apart. It gives a list and not a single value, so a
        // run that reached two gateways fails the comparison.
        auto reached = [&] {
            QList<Gateway> out;
            if (!s_server->Requests().empty())
                out << ExtraPro;
            if (!ovhCalls.isEmpty())
                out << Ovh;
            if (!lots.isEmpty() || !uns.isEmpty() || !spryngSeul.isEmpty())
                out << Spryng;
            s_server->ClearRequests();
            ovhCalls.clear();
            lots.clear();
            uns.clear();
            spryngSeul.clear();
            return out;
        };
        const QList<Gateway> expected = c.gateway == None ? QList<Gateway>{} : QList<Gateway>{c.gateway};
        {
            // The inner block ends the window and its responder before EnvoieSms is tried.
            std::unique_ptr<TFrmEnvoiSMSBase> w;
            if (c.fenetre == TFenetreSms::EnvoiSms)
                w = std::make_unique<TFrmEnvoiSMS>();
            else
                w = std::make_unique<TFrmEnvoiSMS2>();
            Prepare(*w, QStringLiteral("Réunion"), Mode::Liste, {idA}, nullptr);
            ScriptedMessageResponder boxes;
            if (c.gateway == None)
                boxes.Script(MessageAnswer::Ok);
            Send(*w);
            EXPECT_EQ(reached(), expected) << "window";
            // Without a route the window tells the user in exactly one box; with one it shows
            // none.
            EXPECT_EQ(boxes.Shown().size(), c.gateway == None ? 1 : 0);
        }
        TParametresEnvoiSms p;
        p.Fenetre = c.fenetre;
        p.Compte = CompteSmsEcole();
        p.Date = Clock::Today();
        // The recipient is made by hand with one number, so a run that finds a gateway must report
        // exactly one SMS sent.
        const TSmsDestinataire d{Pupil(idA), Pupil(idA)->Classe->GetLibelle(),
                                 QStringLiteral("0475 12 34 56"), false, QStringLiteral("Réunion")};
        const TResultatEnvoiSms r = EnvoieSms(p, {d});
        EXPECT_EQ(reached(), expected) << "EnvoieSms";
        // With no route EnvoieSms still returns normally, and the caller learns of it from a count
        // of 0.
        EXPECT_EQ(r.Envoyes, c.gateway == None ? 0 : 1);
    }
    // The callback refers to the local spryngSeul, which ends with this function; the fixture's
    // destructor clears only the other two hooks.
    SetAppelSpryngForTests({});
}

// Spryng: numbers go in batches of 50, the last batch as it is; a batch of
// one number goes through the single-number call.
TEST_F(SmsFamilies, SpryngBatchesOfFiftyAndSingleNumber)
{
    GlobalParams.NouveauModuleSmsActif = true;
    GlobalParams.SMS_SENDER = 4;
    // Every present pupil: two numbers of its own.
    ecole = LoadYear();
    QList<int> everyone;
    for (int c = 0; c < ecole->NbClasses(); ++c)
        for (int e = 0; e < ecole->GetClasse(c)->NbEleves(); ++e)
            if (TEleve *p = ecole->GetClasse(c)->GetEleve(e); !p->FlgSortie) {
                everyone << p->ELEVE_ID;
                // The id padded to six digits makes the numbers distinct: pupil 42 gets 0470
                // 000042 and 0471 000042. Distinct numbers are what let the order of sending be
                // checked below.
                SetNumbers(p->ELEVE_ID, QStringLiteral("0470 %1").arg(p->ELEVE_ID, 6, 10, QLatin1Char('0')),
                           QStringLiteral("0471 %1").arg(p->ELEVE_ID, 6, 10, QLatin1Char('0')));
            }
    // The largest case uses the positions 0 to 24 and 26 to 60, so 61 pupils are needed.
    ASSERT_GE(everyone.size(), 61);
    // One pupil with a single number makes an odd total possible: 25 pupils with two numbers and
    // this one give 51.
    SetNumbers(everyone[25], QStringLiteral("0472 000 001"), QString());
    ecole = LoadYear();
    // Sixty pupils with two numbers give 120, sent as 50, 50 and 20. With 51 the first 50 fill a
    // batch and the one left goes alone, so it appears in singles and not as a batch of one.
    struct Case
    {
        const char *name;
        QList<int> pupils;
        QList<int> batches; // sizes of the batch calls
        int singles;
    } cases[] = {
        {"120 numbers", everyone.mid(0, 25) + everyone.mid(26, 35), {50, 50, 20}, 0},
        {"51 numbers", everyone.mid(0, 26), {50}, 1},
        {"one number", {everyone[25]}, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lots.clear();
        uns.clear();
        ClearLog();
        TFrmEnvoiSMS2 w;
        Prepare(w, QStringLiteral("Sortie vendredi"), Mode::Liste, c.pupils, nullptr);
        bool shown = true;
        Send(w, &shown);
        EXPECT_FALSE(shown);
        QList<int> sizes;
        QStringList sent;
        for (const QStringList &lot : lots) {
            sizes << int(lot.size());
            sent += lot;
        }
        EXPECT_EQ(sizes, c.batches);
        EXPECT_EQ(uns.size(), c.singles);
        // Adding the single numbers after the batches keeps the sending order, since only the last
        // number of a run can be left on its own.
        sent += uns;
        // Each pupil's own number, then its second responsable's, in list order.
        QStringList expected;
        for (const auto &line : w.Selection()) {
            // The expected numbers pass through the same formatting function as the sending, so
            // this test checks their order and grouping, not how a number is written.
            expected << FormeNumeroSms(TRouteSms::Spryng, line.second->GetAdresse().TEL_SMS);
            if (!line.second->GetTelSmsResponsable2().isEmpty())
                expected << FormeNumeroSms(TRouteSms::Spryng, line.second->GetTelSmsResponsable2());
        }
        EXPECT_EQ(sent, expected);
        const QStringList log = LogLines();
        ASSERT_EQ(log.size(), expected.size());
        // The row ends with number, identifier and text. A first number sent in a batch carries
        // "uid-lot"; the lone 0472 000 001 carries "uid-0001".
        EXPECT_TRUE(
            log.first().endsWith(QStringLiteral("|") + expected.first() +
                                 (c.batches.isEmpty() ? QStringLiteral("|uid-") + expected.first().right(4)
                                                      : QStringLiteral("|uid-lot")) +
                                 QStringLiteral("|Sortie vendredi")))
            << log.first().toStdString();
    }
}

// A batch refused whole goes again number by number: only the refused
// number is listed, "OUI" for a second responsable's; the others logged.
// The module alone chooses Spryng, whatever SMS_SENDER holds.
TEST_F(SmsFamilies, SpryngRefusedBatchNumberByNumber)
{
    GlobalParams.NouveauModuleSmsActif = true;
    GlobalParams.SMS_SENDER = 0;
    // Only D's second number ends in 9999. It is enough to have the whole batch refused, while D's
    // first number must still get through on its own.
    SetNumbers(idD, QStringLiteral("0478 11 11 11"), QStringLiteral("0479 00 99 99"));
    ecole = LoadYear();
    TFrmEnvoiSMS2 w;
    Prepare(w, QStringLiteral("Sortie"), Mode::Liste, {idA, idC, idD}, nullptr);
    const QStringList recap = Send(w);
    ASSERT_EQ(lots.size(), 1);
    // Two numbers for A, one for C and two for D make five in one batch.
    EXPECT_EQ(lots[0].size(), 5);
    // The second pass takes the same numbers in the same order, the refused one included.
    EXPECT_EQ(uns, lots[0]);
    // On this route the recap shows the number in the form sent, 0032479009999, where the OVH
    // recap shows it as stored.
    EXPECT_EQ(recap, QStringList{Pupil(idD)->Classe->GetLibelle() + u';' + Pupil(idD)->GetNomPrenom() +
                                 QStringLiteral(";0032479009999;OUI;Numéro refusé par Spryng")});
    const QStringList log = LogLines();
    // Five numbers less the refused one. The accepted ones are logged once, from the single calls
    // and not from the refused batch.
    EXPECT_EQ(log.size(), 4);
    EXPECT_EQ(log.filter(QStringLiteral("0032479009999")).size(), 0);
    // C's row carries the identifier of its own call, not the "uid-lot" of a batch.
    EXPECT_EQ(log.filter(QStringLiteral("|0032477112233|uid-2233|")).size(), 1);
}

// Closing tells every window of the pupil handed over (6053), only then.
TEST_F(SmsFamilies, ClosingTellsOfTheHandedPupil)
{
    // B has no number, yet is announced on closing: being handed over is enough, and nothing needs
    // to be sent. The third case hands over nobody and expects silence.
    struct Case
    {
        TEleve *handed;
        bool cancel; // Annuler, else the close box
    } cases[] = {{Pupil(idA), true}, {Pupil(idB), false}, {nullptr, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handed ? c.handed->ELEVE_ID : 0);
        listener.smsEnvoye.clear();
        TFrmEnvoiSMS2 w;
        w.Init(ecole.get(), c.handed);
        w.show();
        if (c.cancel)
            w.btnAnnuler->click();
        else
            w.close();
        // Comparing whole lists also catches a message sent twice, for instance once by the button
        // and again by the closing.
        EXPECT_EQ(listener.smsEnvoye, c.handed ? QList<TEleve *>{c.handed} : QList<TEleve *>{});
    }
}

// "Message SMS": the window the module and the library's version allow, with
// the year and the tree's pupil; an older library gets its box instead.
TEST_F(SmsFamilies, MessageSmsOpensTheWindowTheLibraryAllows)
{
    FakeCommFolder fake;
    fake.Use();
    GlobalParams.SMS_SENDER = 3;
    struct Case
    {
        bool module;
        const char *version;
        const char *window; // null: refused
    } cases[] = {
        {false, "1.6.0.0", "FrmEnvoiSMS"},  {false, "1.5.9.9", nullptr}, {true, "1.9.7.0", "FrmEnvoiSMS2"},
        {true, "1.10.0.0", "FrmEnvoiSMS2"}, {true, "1.9.6.9", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.module ? " module" : ""));
        GlobalParams.NouveauModuleSmsActif = c.module;
        fake.Set("QUIO_FAKECOMM_VERSION", c.version);
        QString opened;
        QString pupil;
        // The name and the pupil label are read while the dialog is open, and rejecting it lets
        // OuvreMessageSms return.
        ScopedModalHandler handler([&](QDialog &d) {
            opened = d.objectName();
            pupil = d.findChild<QLabel *>(QStringLiteral("lblEleve"))->text();
            return int(QDialog::Rejected);
        });
        ScriptedMessageResponder boxes;
        if (!c.window)
            boxes.Script(MessageAnswer::Ok);
        EXPECT_EQ(OuvreMessageSms(ecole.get(), Pupil(idA), nullptr), c.window != nullptr);
        // For a refused case the window name is null, which QLatin1String takes as an empty
        // string; it equals opened only if no dialog came up.
        EXPECT_EQ(opened, QLatin1String(c.window));
        if (c.window)
            EXPECT_EQ(pupil, Pupil(idA)->GetNomPrenom());
        EXPECT_EQ(boxes.Shown().size(), c.window ? 0 : 1);
    }
}

// Without what its road needs, "Message SMS" names the settings at once,
// before any window, and the library is not even asked.
TEST_F(SmsFamilies, MessageSmsNamesTheMissingSettingsBeforeAnyWindow)
{
    FakeCommFolder fake;
    fake.Use();
    // This version is accepted for both windows, so a refusal below can come only from the
    // settings.
    fake.Set("QUIO_FAKECOMM_VERSION", "1.10.0.0");
    const QString incomplet = QStringLiteral("Les paramètres d'envoi des SMS sont incomplets. Renseignez ");
    const QString ou = QStringLiteral(" dans Fichier > Paramètres de l'école, page « SMS ».");
    const QString aucun =
        QStringLiteral(
            "Aucun service d'envoi de SMS n'est configuré pour cet envoi. Renseignez « Service d'envoi "
            "des SMS » (3 pour SMS-ExtraPro, 4 pour OVH)") +
        ou;
    // The required settings depend on the route: Spryng opens with only the customer account,
    // ExtraPro without it, and OVH names all three when they are blank.
    struct Case
    {
        const char *name;
        int sender;
        bool module;
        QStringList blank; // of SMS_CPTCLI, SMS_LOGCLI, SMS_PASCLI
        QString box;       // empty: the window opens
        const char *window;
    } cases[] = {
        {"no service", 0, false, {}, aucun, nullptr},
        {"the absence wizard's messenger", 2, false, {}, aucun, nullptr},
        {"ExtraPro without login",
         3,
         false,
         {"SMS_LOGCLI"},
         incomplet + "« Code Utilisateur »" + ou,
         nullptr},
        {"OVH without account",
         4,
         false,
         {"SMS_CPTCLI", "SMS_LOGCLI", "SMS_PASCLI"},
         incomplet + "« Compte Client », « Code Utilisateur » et « Mot de passe »" + ou,
         nullptr},
        {"Spryng without sub-account",
         0,
         true,
         {"SMS_CPTCLI"},
         incomplet + "« Compte Client »" + ou,
         nullptr},
        {"Spryng needs no login", 0, true, {"SMS_LOGCLI", "SMS_PASCLI"}, {}, "FrmEnvoiSMS2"},
        {"ExtraPro needs no customer account", 3, false, {"SMS_CPTCLI"}, {}, "FrmEnvoiSMS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case blanks some settings, so the globals are restored at the end of the pass;
        // otherwise the next box would name settings that its own case never blanked.
        const TQuioGlobalParams saved = GlobalParams;
        GlobalParams.SMS_SENDER = c.sender;
        GlobalParams.NouveauModuleSmsActif = c.module;
        // The conditional yields a reference to the chosen member, so the assignment writes to the
        // setting itself. Two spaces and not an empty string: a blank value must count as missing
        // too.
        for (const QString &code : c.blank)
            (code == QLatin1String("SMS_CPTCLI")   ? GlobalParams.SMS_CPTCLI
             : code == QLatin1String("SMS_LOGCLI") ? GlobalParams.SMS_LOGCLI
                                                   : GlobalParams.SMS_PASCLI) = QStringLiteral("  ");
        QStringList opened;
        ScopedModalHandler handler([&](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        ScriptedMessageResponder boxes;
        if (!c.box.isEmpty())
            boxes.Script(MessageAnswer::Ok);
        EXPECT_EQ(OuvreMessageSms(ecole.get(), Pupil(idA), nullptr), c.box.isEmpty());
        // A list and not a single name, so that a second window opening would be noticed.
        EXPECT_EQ(opened, c.window ? QStringList{QLatin1String(c.window)} : QStringList{});
        QStringList shown;
        for (const MessageRequest &b : boxes.Shown())
            shown << b.text;
        // Compares the full text of the boxes, so the settings named, their order and the "et"
        // before the last one all count.
        EXPECT_EQ(shown, c.box.isEmpty() ? QStringList{} : QStringList{c.box});
        GlobalParams = saved;
    }
}

} // namespace frmenvoisms
