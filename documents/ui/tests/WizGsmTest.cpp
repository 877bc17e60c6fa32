#include "absences/tests/AbsencesFixture.h"
#include "core/CommLibrary.h"
#include "core/ConstantLists.h"
#include "core/SmsSending.h"
#include "core/base/DateRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "core/tests/http/LocalServers.h"
#include "documents/AbsencesSms.h"
#include "documents/DocumentsSchema.h"
#include "documents/SmsRoutes.h"
#include "documents/ui/Wiz_Gsm.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrlQuery>
#include <algorithm>
#include <memory>
#include <vector>

namespace wizgsmtest {

using T = TTypeAbsenceSms;

// ---- the words, without a window

TEST(WizGsmWords, HourLabelsAndSets)
{
    // Hour 1 takes the ending "re" and the others "e", so {2, 10, 11} gives "2e, 10e, 11e". No
    // hours must give an empty text, without a stray separator.
    struct Case
    {
        std::vector<int> hours;
        const char *text;
    } cases[] = {{{1}, "1re"}, {{1, 3}, "1re, 3e"}, {{2, 10, 11}, "2e, 10e, 11e"}, {{}, ""}};
    for (const Case &c : cases) {
        EXPECT_EQ(TexteHeuresSms(c.hours), QString::fromUtf8(c.text));
        // The same hours go through the overload for sets, where bit h stands for hour h. A set
        // keeps no order, so the cases list their hours ascending; otherwise the two overloads
        // could not share one expected text.
        THeuresSms set;
        for (int h : c.hours)
            set.set(size_t(h));
        EXPECT_EQ(TexteHeuresSms(set), QString::fromUtf8(c.text));
    }
}

// The SMS by road family, kind, sex and SMS_ABS: the gateways' whole-day,
// morning and afternoon phrases, the phone's and messenger's lists.
TEST(WizGsmWords, MessageByRoadKindSexAndSmsAbs)
{
    // Hours 1 to 5 show what the first flag changes: with true they become "toute la matinée.",
    // with false they are listed one by one. A single hour reads "à la 2e heure", several read
    // "aux heures de cours suivantes". Sexe 1 gives "absenté" and 2 "absentée"; the first name
    // stays Paul because the agreement alone is under test.
    struct Case
    {
        bool fournisseurs;
        int smsAbs;
        int sexe;
        T type;
        const char *heures;
        const char *message;
    } cases[] = {
        {true, 0, 1, T::Absence, "2e", "Paul s'est absenté ce lundi 7 octobre à la 2e heure de cours"},
        {false, 0, 2, T::Absence, "2e", "Paul s'est absentée ce lundi 7 octobre à la 2e heure de cours"},
        {true, 0, 1, T::Retard, "1re, 3e",
         "Paul s'est présenté en retard ce lundi 7 octobre aux heures de cours suivantes : 1re, 3e heure"},
        {false, 0, 2, T::Retard, "3e",
         "Paul s'est présentée en retard ce lundi 7 octobre à la 3e heure de cours"},
        {true, 0, 1, T::Absence, "1re, 2e, 3e, 4e, 5e",
         "Paul s'est absenté ce lundi 7 octobre toute la matinée."},
        {false, 0, 1, T::Absence, "1re, 2e, 3e, 4e, 5e",
         "Paul s'est absenté ce lundi 7 octobre aux heures de cours suivantes : 1re, 2e, 3e, 4e, 5e heure"},
        {true, 0, 1, T::Absence, "6e, 7e, 8e, 9e",
         "Paul s'est absenté ce lundi 7 octobre tout l'après-midi."},
        {true, 0, 1, T::Absence, "1re, 2e, 3e, 4e, 5e, 6e, 7e, 8e, 9e",
         "Paul s'est absenté ce lundi 7 octobre toute la journée."},
        // Part of the morning is no whole morning.
        {true, 0, 1, T::Absence, "1re, 2e, 3e, 4e",
         "Paul s'est absenté ce lundi 7 octobre aux heures de cours suivantes : 1re, 2e, 3e, 4e heure"},
        // SMS_ABS names the pupil fully on the gateways only.
        {true, 1, 1, T::Absence, "2e",
         "DUPONT Paul 3A s'est absenté ce lundi 7 octobre à la 2e heure de cours"},
        {false, 1, 1, T::Absence, "2e", "Paul s'est absenté ce lundi 7 octobre à la 2e heure de cours"},
    };
    for (const Case &c : cases) {
        // The hours reach the message as finished text, not as a set. The whole-morning, afternoon
        // and day phrases therefore depend on the exact form "1re, 2e, 3e, 4e, 5e", and a change
        // in how the hours are worded or separated would affect them.
        TMessageAbsenceSms m;
        m.Prenom = QStringLiteral("Paul");
        m.NomMajuscule = QStringLiteral("DUPONT");
        m.Classe = QStringLiteral("3A");
        m.Sexe = c.sexe;
        m.Type = c.type;
        // The weekday in the expected texts is worked out from this date: 7 October 2024 is a
        // Monday.
        m.Date = TDateTime::EncodeDate(2024, 10, 7);
        m.Heures = QString::fromUtf8(c.heures);
        EXPECT_EQ(MessageAbsenceSms(m, c.fournisseurs, c.smsAbs), QString::fromUtf8(c.message)) << c.heures;
    }
    // The log wording differs from the message: it keeps the plural "aux heures de cours" even for
    // one hour, as the next check shows with "1re heure", and it carries neither name nor year.
    EXPECT_EQ(JournalAbsenceSms(T::Absence, TDateTime::EncodeDate(2024, 10, 7), QStringLiteral("2e, 7e")),
              QStringLiteral("Absence aux heures de cours du lundi 7 octobre : 2e, 7e heure"));
    EXPECT_EQ(JournalAbsenceSms(T::Retard, TDateTime::EncodeDate(2025, 3, 2), QStringLiteral("1re")),
              QStringLiteral("Retard aux heures de cours du dimanche 2 mars : 1re heure"));
}

// ---- the wizard on the demo school

struct Recap
{
    // Counted apart from the lines, so that a call with an empty list can be told from no call at
    // all.
    int count = 0;
    QStringList lignes;
};
// Global because the recorder is a plain function with no object to write to. The fixture's
// constructor resets it, and tests that check it for several cases in one body reset it again
// before each run.
Recap g_recap;
// Takes the place of the routine that presents the failed SMS, so that a run ends without anyone
// answering it. It keeps the lines of the last call and ignores the other arguments.
void RecordRecap(const QString &, const QString &, const QStringList &lignes, QWidget *)
{
    ++g_recap.count;
    g_recap.lignes = lignes;
}

// Counts the message sent out after a run. The wizard is never given this widget, so a count of 1
// shows that the message reaches widgets it has no link to. It must exist before the sending
// starts.
class Listener : public QWidget
{
public:
    int received = 0;

protected:
    void customEvent(QEvent *e) override
    {
        // Other custom events may arrive at a widget too, so the type is compared before counting.
        if (e->type() == static_cast<QEvent::Type>(MSG_MESSAGES_ENVOYES))
            ++received;
    }
};

class FakeModem : public IModemGsm
{
public:
    explicit FakeModem(QStringList &journal) : m_journal(journal) {}
    bool Connecte(int mode, int port, QString &erreur) override
    {
        m_journal << QStringLiteral("connecte %1 %2").arg(mode).arg(port);
        // The error text is filled in even when the connection succeeds. The caller has to go by
        // the returned value: on port 3 the wizard must show "Connexion établie" despite this
        // text.
        erreur = QStringLiteral("port fermé");
        // Port 0 plays the phone that cannot be reached; any other port connects.
        return port != 0;
    }
    bool EnvoieSms(const QString &numero, const QString &texte, QString &erreur) override
    {
        // Written down before the result is known, so a refused SMS appears in the journal as
        // well. This is how a test sees that the attempt was made.
        m_journal << numero + u'|' + texte;
        erreur = QStringLiteral("+CMS ERROR: 500");
        return !numero.endsWith(QLatin1String("99"));
    }
    // Recorded so that tests can check the release of the device: it is expected after a refused
    // SMS, but not after a connection that failed.
    void Deconnecte() override { m_journal << QStringLiteral("deconnecte"); }

private:
    QStringList &m_journal;
};

class FakeMessenger : public IMessenger
{
public:
    explicit FakeMessenger(QStringList &journal) : m_journal(journal) {}
    bool SendSMS(const QString &vide, const QString &numero, const QString &texte, QString &erreur) override
    {
        // The first argument is written ahead of the number, so an expected line such as
        // "|+32475123456|..." also proves that it arrives empty.
        m_journal << vide + u'|' + numero + u'|' + texte;
        erreur = QStringLiteral("hors ligne");
        return !numero.endsWith(QLatin1String("99"));
    }

private:
    QStringList &m_journal;
};

// The demo school of 2024 (eight periods a day), the SMS account, the two
// local gateways, the OVH and Spryng stand-ins; the day is Monday 7 October.
class WizGsmDb : public AbsencesDb
{
protected:
    // The certificate set and the server are made once for the whole suite. Paths under /refus
    // answer 500 or 403 and the plain ones 200, so a test turns a gateway into a refusing one just
    // by adding that prefix to its address.
    static void SetUpTestSuite()
    {
        // Made first because the server is built on it.
        s_pki = new localservers::TestPki;
        s_server =
            new localservers::HttpsServer(*s_pki, {{"/ZurODE/sendsms/HttpSendSMS.php", {200, "ok"}},
                                                   {"/refus/ZurODE/sendsms/HttpSendSMS.php", {500, "erreur"}},
                                                   {"/HttpSend/HttpSend.php", {200, "OK"}},
                                                   {"/refus/HttpSend/HttpSend.php", {403, "interdit"}}});
    }
    static void TearDownTestSuite()
    {
        // The reverse of the order of creation: the server goes before the certificates it was
        // built on.
        delete s_server;
        delete s_pki;
    }

    WizGsmDb() : AbsencesDb({60, 0, kYear}, &RegisterDocumentsSchema)
    {
        ecole = LoadYear();
        SmsSettings();
        QSettings s;
        // The local server's certificate comes from the test authority, so the sending code is
        // pointed at that authority's file for its check.
        s.setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        // Both form gateways share one server and are told apart by their paths. The empty prefix
        // selects the pages that accept.
        s.setValue(QStringLiteral("Deploiement/PasserelleSmsFormulaire"), s_server->Url(""));
        s.setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_server->Url(""));
        s.setValue(QStringLiteral("Deploiement/CompteSmsOvh"), QStringLiteral("sms-quio-1"));
        // The server outlives each test, so requests left by an earlier one would be counted here.
        s_server->ClearRequests();
        // OVH is replaced at the call itself. It returns 0 even for a refusal, which lies in the
        // answer's text: "KO" and a reason, or "OK" with 555 on the third line, the value later
        // expected in SMS_OVH_ID. The refusal text is read at the time of the call, so a test can
        // change ovhRefusal after construction.
        SetAppelOvhForTests([this](bool, const QString &, const QString &, const QString &, const QString &,
                                   const QString &num, const QString &txt, QString &reponse) {
            ovhCalls << num + u'|' + txt;
            reponse = num.endsWith(QLatin1String("99")) ? ovhRefusal : QStringLiteral("OK\n1\n555");
            return 0;
        });
        g_recap = {};
        // Present pupils in class order, each with a number of his own.
        for (int c = 0; c < ecole->NbClasses() && pupils.size() < 6; ++c)
            for (int s = 0; s < ecole->GetClasse(c)->NbEleves() && pupils.size() < 6; ++s)
                if (!ecole->GetClasse(c)->GetEleve(s)->FlgSortie)
                    pupils.push_back(ecole->GetClasse(c)->GetEleve(s));
        for (size_t i = 0; i < pupils.size(); ++i)
            SetPhones(pupils[i]->ELEVE_ID, QStringLiteral("0475 00 00 1%1").arg(i), QString());
    }
    ~WizGsmDb() override
    {
        // The wizard was given a plain pointer to the school year, so it goes first. The OVH hook
        // captures this fixture and must be removed before the fixture disappears; the year
        // follows while the base fixture still stands.
        wiz.reset();
        SetAppelOvhForTests({});
        ecole.reset();
    }

    // The account; a parameter written reloads them all, so they come after.
    static void SmsSettings()
    {
        // Written straight to the parameters in memory, so nothing is reloaded here.
        GlobalParams.SMS_CPTCLI = QStringLiteral("ecole-sous-compte");
        GlobalParams.SMS_LOGCLI = QStringLiteral("ecole");
        GlobalParams.SMS_PASCLI = QStringLiteral("secret");
        GlobalParams.SMS_ACRECO = QStringLiteral("ATHENEE");
        GlobalParams.SMS_ABS = 0;
        // The tests choose the road by this number: 0 is the phone, 1 and 3 are the two form
        // gateways, 2 is the messenger and 4 is OVH. With NouveauModuleSmsActif set, 3 and 4 go
        // through Spryng instead.
        GlobalParams.SMS_SENDER = 0;
        GlobalParams.NouveauModuleSmsActif = false;
    }
    // Writing the parameters loses the values held in memory, so the account is filled in again at
    // the end. That also puts SMS_SENDER and SMS_ABS back to 0: a test that wants another road
    // must set it after this call, not before.
    static void SetGsm(int connex, int port)
    {
        SetParam("GSM_CONNEX", QString::number(connex));
        SetParam("GSM_PORT", QString::number(port));
        SmsSettings();
    }
    // Writes directly to the pupil's ADRESSE row. The two numbers are filled in by a single arg
    // call, then the flag takes %3 and the identifier %4; the order counts, because arg replaces
    // the lowest marker left. An empty second number is stored as empty text, not as null.
    static void SetPhones(int eleveId, const QString &telSms, const QString &resp2, int flag = 1)
    {
        DataModule1->DBItm->Execute(
            QStringLiteral("UPDATE ADRESSE SET TEL_SMS = '%1', RESPONSABLE2_TELEPHONE2 = '%2', "
                           "FLG_RESPONSABLE2_SMS_TEL2 = %3 WHERE ELEVE_ID = %4")
                .arg(telSms, resp2)
                .arg(flag)
                .arg(eleveId));
    }

    // The wizard up to its list, for a kind and the hours ticked.
    void OpenList(T type, std::initializer_list<int> hours, TEleve *selected = nullptr)
    {
        // Each call replaces the previous wizard, so anything a test hangs on it (Canaux,
        // MontreErreursSms) has to be set after this helper and before SendAll.
        wiz = std::make_unique<TWizGsm>();
        wiz->Init(ecole.get(), selected, selected ? selected->Classe : nullptr);
        wiz->show();
        (type == T::Retard ? wiz->rbRetard : wiz->rbAbsence)->setChecked(true);
        wiz->btnSuivant->click();
        // The wizard opens on today's date, where the marks written for kDay would not be found.
        wiz->SetDate(kDay);
        // The boxes are numbered from 0 and the hours from 1. A click is used rather than
        // setChecked because it also emits the clicked signal, as a user's click would.
        for (int h : hours)
            wiz->cbHeures.at(h - 1)->click();
        // This step fills the list. With no hour ticked the button is disabled and click does
        // nothing, so the wizard would stay on the hours page.
        wiz->btnSuivant->click();
    }
    // Every row ticked, then the end page and Terminer.
    void SendAll()
    {
        // Next needs at least one ticked row. With an empty list the end page is not reached and
        // the check below fails; that leaves this helper only, and the caller's own checks still
        // run.
        wiz->btnSelectAll->click();
        wiz->btnSuivant->click();
        ASSERT_EQ(wiz->CurrentPage(), wiz->wmWelcomeWizardPage1);
        // The whole run takes place inside this click, which is why callers can read labels,
        // journals and log rows straight afterwards.
        wiz->btnTerminer->click();
    }
    QStringList Rows() const
    {
        // One text per row in displayed order, with the five columns joined by a bar: name, class,
        // first number, second number, hours. Row builds the expected text in the same layout, so
        // the two must change together.
        QStringList rows;
        for (int i = 0; i < wiz->ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = wiz->ListView1->topLevelItem(i);
            rows << QStringList{it->text(0), it->text(1), it->text(2), it->text(3), it->text(4)}.join(u'|');
        }
        return rows;
    }
    static QString Row(const TEleve *e, const QString &tel, const QString &tel2, const QString &heures)
    {
        return QStringList{e->GetNomPrenom(), e->Classe->GetLibelle(), tel, tel2, heures}.join(u'|');
    }
    // "ELEVEID|NOM_DOCUMENT|SMS_ID|SMS_OVH_ID|NUM_TEL|SMS_UID" per log row, in order.
    static QStringList LogLines()
    {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("SELECT ELEVEID, NOM_DOCUMENT, SMS_ID, SMS_OVH_ID, NUM_TEL, SMS_UID, "
                           "TYPE_COMMUNIC, SMS_TEXTE FROM DOCUMENT_ELEVE ORDER BY DOCUMENT_ELEVE_ID"));
        q.Open();
        QStringList lines;
        for (; !q.Eof(); q.Next()) {
            QStringList f;
            // A null column is written as "null", which keeps it apart from an empty text and from
            // 0.
            for (int i = 0; i < 6; ++i)
                f << (q.Fields(i).IsNull() ? QStringLiteral("null") : q.Fields(i).AsString());
            // Two rules that hold for every log row are checked here rather than put in the line:
            // the communication type is 2, and the SMS text column repeats the document name.
            EXPECT_EQ(q.Fields(6).AsInteger(), 2);
            EXPECT_EQ(q.Fields(7).AsString(), q.Fields(1).AsString());
            lines << f.join(u'|');
        }
        return lines;
    }
    // A hidden label gives a marker instead of its text, so words left in it do not pass for
    // shown. isHidden looks at the label's own state; isVisible would be false for every label
    // once the wizard has closed.
    static QString Label(const QLabel *l) { return !l->isHidden() ? l->text() : QStringLiteral("<caché>"); }

    static inline const TDateTime kDay = TDateTime::EncodeDate(2024, 10, 7);
    static inline const QString kJournal1a5 =
        QStringLiteral("Absence aux heures de cours du lundi 7 octobre : 1re, 2e, 3e, 4e, 5e heure");
    static localservers::TestPki *s_pki;
    static localservers::HttpsServer *s_server;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TWizGsm> wiz;
    // Borrowed from ecole, so these pointers are valid only as long as the year is loaded. They
    // follow class order, which the expected lists rely on.
    std::vector<TEleve *> pupils;
    QStringList ovhCalls;
    // The default refusal concerns one number: the run goes on and the second line becomes the
    // reason in the error list.
    QString ovhRefusal = QStringLiteral("KO\nNuméro invalide");
};
localservers::TestPki *WizGsmDb::s_pki = nullptr;
localservers::HttpsServer *WizGsmDb::s_server = nullptr;

// The texts that the kind chosen on page 1 gives to the next pages.
TEST_F(WizGsmDb, TextsByKind)
{
    // The same pupil is absent in hour 2 and late in hour 3, and both hours are ticked below. Each
    // kind must therefore list one row with its own hour: "2e" for absences, "3e" for lateness.
    AddPeriods(pupils[0]->ELEVE_ID, kDay, {2}, kAbsent);
    AddPeriods(pupils[0]->ELEVE_ID, kDay, {3}, kRetard);
    struct Case
    {
        T type;
        const char *choixDate, *choixHeure, *colonne, *sousTitre2, *titreFin, *sousTitreFin, *textHeure;
    } cases[] = {
        {T::Absence, "Choisissez la date pour laquelle vous souhaitez signaler les absences injustifiées",
         "Choisissez les heures de cours dont vous souhaitez signaler les absences injustifiées",
         "Heures d'abs.", "Etape n°2 : Choix des heures d'absences injustifiées",
         "Fin de l'assitant de signalement des absences par SMS",
         "Vous avez choisi de signaler les abences pour la date suivante:",
         "Vous avez choisi de signaler les abences aux heures suivantes:"},
        {T::Retard, "Choisissez la date pour laquelle vous souhaitez signaler les retards injustifiés",
         "Choisissez les heures de cours dont vous souhaitez signaler les retards injustifiés",
         "Heures retard", "Etape n°2 : Choix des heures de retard injustifiés",
         "Fin de l'assitant de signalement des retards par SMS",
         "Vous avez choisi de signaler les retards pour la date suivante:",
         "Vous avez choisi de signaler les retards aux heures suivantes:"},
    };
    for (const Case &c : cases) {
        wiz = std::make_unique<TWizGsm>();
        wiz->Init(ecole.get(), nullptr, nullptr);
        wiz->show();
        EXPECT_EQ(wiz->windowTitle(), QStringLiteral("Envoi de sms"));
        EXPECT_EQ(wiz->CurrentPage(), wiz->wpSelectionTypeAbsence);
        EXPECT_FALSE(wiz->btnPrecedent->isEnabled());
        EXPECT_EQ(wiz->dtPeriode1->date(), QDate(2025, 1, 15)); // today
        (c.type == T::Retard ? wiz->rbRetard : wiz->rbAbsence)->setChecked(true);
        wiz->btnSuivant->click();
        EXPECT_EQ(wiz->lblChoixDate->text(), QString::fromUtf8(c.choixDate));
        EXPECT_EQ(wiz->lblChoixHeure->text(), QString::fromUtf8(c.choixHeure));
        EXPECT_EQ(wiz->lblSousTitre->text(), QString::fromUtf8(c.sousTitre2));
        EXPECT_EQ(wiz->lblTitre->text(),
                  QStringLiteral("Communication des absences et des retards injustifiées par SMS"));
        wiz->SetDate(kDay);
        // Indexes 1 and 2 are the boxes of hours 2 and 3.
        wiz->cbHeures[1]->click();
        wiz->cbHeures[2]->click();
        wiz->btnSuivant->click();
        EXPECT_EQ(wiz->ListView1->headerItem()->text(4), QString::fromUtf8(c.colonne));
        ASSERT_EQ(wiz->ListView1->topLevelItemCount(), 1);
        // The end page's texts can be read only after a row is ticked, since Next is disabled
        // until then.
        wiz->btnSelectAll->click();
        wiz->btnSuivant->click();
        EXPECT_EQ(wiz->lblTitre->text(), QString::fromUtf8(c.titreFin));
        EXPECT_EQ(wiz->lblSousTitre->text(), QString::fromUtf8(c.sousTitreFin));
        EXPECT_EQ(wiz->lblTextHeure->text(), QString::fromUtf8(c.textHeure));
        EXPECT_EQ(wiz->ListView1->topLevelItem(0)->text(4), c.type == T::Absence ? "2e" : "3e");
    }
}

// The hour boxes: the set, its labels, the date's long form, Next.
TEST_F(WizGsmDb, HourBoxesMakeTheSetAndTheLabels)
{
    // Bit h stands for hour h, so hours 1 and 3 give 2 + 8 = 0b1010, and 10 and 2 give 1024 + 4.
    // The label is in ascending order whatever the order of the clicks. Ticking and unticking hour
    // 4 leaves " heure(s)", while a page where nothing was clicked keeps an empty label.
    struct Case
    {
        std::vector<int> clicks; // boxes clicked in turn (a second click unticks)
        const char *heure;
        unsigned long bits;
        bool next;
    } cases[] = {
        {{1, 3}, "1re, 3e heure(s)", 0b1010, true},
        {{10, 2}, "2e, 10e heure(s)", (1u << 10) | 0b100, true},
        {{4, 4}, " heure(s)", 0, false},
        {{}, "", 0, false},
    };
    for (const Case &c : cases) {
        wiz = std::make_unique<TWizGsm>();
        wiz->Init(ecole.get(), nullptr, nullptr);
        wiz->show();
        wiz->btnSuivant->click();
        wiz->SetDate(kDay);
        // Checked with ASSERT because the loops below index the ten boxes directly.
        ASSERT_EQ(wiz->cbHeures.size(), 10);
        for (int h = 1; h <= 10; ++h) {
            // The hour is carried by the "tag" property as well as the object name, both counted
            // from 1 although the list starts at 0.
            EXPECT_EQ(wiz->cbHeures[h - 1]->property("tag").toInt(), h);
            EXPECT_EQ(wiz->cbHeures[h - 1]->objectName(), QStringLiteral("cb%1").arg(h));
        }
        for (int h : c.clicks)
            wiz->cbHeures[h - 1]->click();
        EXPECT_EQ(wiz->lblHeure->text(), QString::fromUtf8(c.heure));
        EXPECT_EQ(wiz->Heures().to_ulong(), c.bits);
        EXPECT_EQ(wiz->btnSuivant->isEnabled(), c.next);
        // The date label is compared here only if a box was clicked. After the second SetDate it
        // is expected in all cases, even when no box was touched.
        if (!c.clicks.empty())
            EXPECT_EQ(wiz->lblDate->text(), QStringLiteral("7 octobre 2024"));
        // Another date after the boxes: the end page names it.
        wiz->SetDate(TDateTime::EncodeDate(2024, 10, 8));
        EXPECT_EQ(wiz->lblDate->text(), QStringLiteral("8 octobre 2024"));
    }
}

// Who is listed, by kind: left pupils and pupils without TEL_SMS never,
// justified periods and hours not ticked neither, lateness apart from
// absence; the main window's pupil keeps his register, no other is made.
TEST_F(WizGsmDb, WhoIsListed)
{
    ASSERT_GE(pupils.size(), 6u);
    ASSERT_FALSE(school.leftIds.isEmpty());
    TEleve *left = ecole->GetEleveById(school.leftIds.front());
    ASSERT_TRUE(left && left->FlgSortie);
    // Each pupil plays one part. The first is plainly absent, the second justified, the third also
    // absent in an unticked hour, the fourth late only, the fifth without a usable first number,
    // and the sixth both late and absent. With hours 1 to 3 ticked, the absence list must hold the
    // first, third and sixth.
    TEleve *a = pupils[0], *b = pupils[1], *c = pupils[2], *d = pupils[3], *e = pupils[4], *f = pupils[5];
    AddPeriods(a->ELEVE_ID, kDay, {1, 2}, kAbsent);
    AddPeriods(b->ELEVE_ID, kDay, {3}, kAbsent, AddJustification(medical));
    AddPeriods(c->ELEVE_ID, kDay, {2, 7}, kAbsent);
    AddPeriods(d->ELEVE_ID, kDay, {1}, kRetard);
    AddPeriods(e->ELEVE_ID, kDay, {2}, kAbsent);
    // Two spaces count as no number, and the filled second number does not make up for it: this
    // pupil must stay out of the list.
    SetPhones(e->ELEVE_ID, QStringLiteral("  "), QStringLiteral("0476 55 44 33"));
    // Even a refused justification keeps this lateness out of the list; the same pupil's
    // unjustified absence in hour 2 still brings him into the other one.
    AddPeriods(f->ELEVE_ID, kDay, {3}, kRetard, AddJustification(refused));
    AddPeriods(f->ELEVE_ID, kDay, {2}, kAbsent);
    SetPhones(f->ELEVE_ID, QStringLiteral("0475 00 00 15"), QStringLiteral("0476 55 44 33"));
    AddPeriods(left->ELEVE_ID, kDay, {1, 2}, kAbsent);
    AddPeriods(left->ELEVE_ID, kDay, {3}, kRetard);
    // Another day's marks stay out.
    AddPeriods(pupils[1]->ELEVE_ID, kDay + 1, {1}, kAbsent);

    // Gives the third pupil a loaded register before the wizard opens, as if the main window were
    // showing him. The same pointer is expected at the end, so the search may not replace it.
    TAbsences *held = c->GetAbsences();
    held->GetDay(kDay);
    // The numbers given by the fixture's constructor; arg(2) yields 0475 00 00 12, the third
    // pupil's.
    const QString tel = QStringLiteral("0475 00 00 1%1");
    struct Case
    {
        T type;
        QStringList rows;
    } cases[] = {
        {T::Absence,
         {Row(a, tel.arg(0), "", "1re, 2e"), Row(c, tel.arg(2), "", "2e"),
          Row(f, "0475 00 00 15", "0476 55 44 33", "2e")}},
        {T::Retard, {Row(d, tel.arg(3), "", "1re")}},
    };
    for (const Case &k : cases) {
        OpenList(k.type, {1, 2, 3}, c);
        EXPECT_EQ(Rows(), k.rows);
        EXPECT_EQ(wiz->SearchProgress(), nullptr);
        EXPECT_FALSE(wiz->SearchCancelled());
        // Rows start unticked so that nobody is written to without a choice, and each must lead
        // back to its pupil for the sending.
        for (int i = 0; i < wiz->ListView1->topLevelItemCount(); ++i) {
            EXPECT_EQ(wiz->ListView1->topLevelItem(i)->checkState(0), Qt::Unchecked);
            EXPECT_NE(TWizGsm::RowStudent(wiz->ListView1->topLevelItem(i)), nullptr);
        }
        EXPECT_FALSE(wiz->btnSuivant->isEnabled());
    }
    EXPECT_EQ(c->GetAbsences(), held);
    // The search has to find the marks without leaving a register in these pupils' caches,
    // including the pupils it does not list.
    for (TEleve *p : {a, b, d, e, f, left})
        EXPECT_TRUE(p->Cache.IsEmpty(TCacheEleve::Absences));
}

// Ticks, select all and none, Next; sorting by columns 1 to 4, not 5.
TEST_F(WizGsmDb, ListTicksAndSorting)
{
    // The values are chosen so that the columns sort differently. First numbers run 30, 20, 10,
    // second numbers 01, 03, 02 and hours 1, 3, 2, so an order left over from one column does not
    // pass for that of the next.
    SetPhones(pupils[0]->ELEVE_ID, QStringLiteral("0475 00 00 30"), QStringLiteral("0476 00 00 01"));
    SetPhones(pupils[1]->ELEVE_ID, QStringLiteral("0475 00 00 20"), QStringLiteral("0476 00 00 03"));
    SetPhones(pupils[2]->ELEVE_ID, QStringLiteral("0475 00 00 10"), QStringLiteral("0476 00 00 02"));
    AddPeriods(pupils[0]->ELEVE_ID, kDay, {1}, kAbsent);
    AddPeriods(pupils[1]->ELEVE_ID, kDay, {3}, kAbsent);
    AddPeriods(pupils[2]->ELEVE_ID, kDay, {2}, kAbsent);
    OpenList(T::Absence, {1, 2, 3});
    ASSERT_EQ(wiz->ListView1->topLevelItemCount(), 3);
    wiz->btnSelectAll->click();
    EXPECT_TRUE(wiz->btnSuivant->isEnabled());
    wiz->btnSelectNone->click();
    EXPECT_FALSE(wiz->btnSuivant->isEnabled());
    // Ticking a single row by itself must be enough to enable Next, without the select-all button.
    wiz->ListView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(wiz->btnSuivant->isEnabled());

    auto column = [this](int c) {
        QStringList texts;
        for (int i = 0; i < wiz->ListView1->topLevelItemCount(); ++i)
            texts << wiz->ListView1->topLevelItem(i)->text(c);
        return texts;
    };
    // Starts with the phone columns: the rows arrive in class order, and checking the names first
    // could succeed without any sorting.
    for (int c : {2, 3, 0, 1}) {
        wiz->ListView1->header()->sectionClicked(c);
        QStringList sorted = column(c);
        // The expected order uses the locale's comparison, because accented names would fall
        // elsewhere in a plain character comparison.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &x, const QString &y) { return QString::localeAwareCompare(x, y) < 0; });
        EXPECT_EQ(column(c), sorted) << c;
    }
    // By first number the pupils come out third, second, first, hence the hours "2e, 3e, 1re". A
    // sort by hours would give "1re, 2e, 3e", so the unchanged order shows that a click on the
    // fifth column does nothing.
    wiz->ListView1->header()->sectionClicked(2);
    const QStringList before = column(4);
    wiz->ListView1->header()->sectionClicked(4);
    EXPECT_EQ(column(4), before);
    EXPECT_EQ(column(4), QStringList({"2e", "3e", "1re"}));
}

// Cancel during the search stops it and keeps the rows found so far.
TEST_F(WizGsmDb, CancelledSearchKeepsTheRowsFoundSoFar)
{
    for (TEleve *p : pupils)
        AddPeriods(p->ELEVE_ID, kDay, {1}, kAbsent);
    // A full search first: it shows that all the pupils are listed when nothing interrupts, so the
    // shorter list later is due to the cancel.
    OpenList(T::Absence, {1});
    ASSERT_EQ(wiz->ListView1->topLevelItemCount(), int(pupils.size()));
    // Cancel pressed once the bar shows the fourth pupil of the year (the
    // bar following every pupil).
    wiz->ProgressIntervalMs = 0;
    QString title;
    QTimer timer;
    // A zero interval fires whenever events are processed. FillStudentList blocks until it ends,
    // so the timer is the way to act while the search is running.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        TFrmInProgress *p = wiz->SearchProgress();
        // The bar may not exist yet at the first ticks, hence the null check. It counts from 0, so
        // 3 means the fourth pupil, and the last condition avoids a second click on Cancel.
        if (p && p->pbProgress->value() >= 3 && !p->Cancelled()) {
            // Copied now because the progress window is gone when the search returns.
            title = p->windowTitle();
            p->btnCancel->click();
        }
    });
    timer.start();
    wiz->FillStudentList();
    timer.stop();
    EXPECT_TRUE(wiz->SearchCancelled());
    EXPECT_EQ(wiz->SearchProgress(), nullptr);
    EXPECT_EQ(title, QStringLiteral("Création de la liste des élèves ayant un suivi SMS"));
    // The three pupils visited before it, as far as they are listed.
    QStringList expected;
    // Counts every pupil passed, listed or not, and runs on from one class to the next, so the
    // limit of three holds for the year and not per class. Only pupils who were given an absence
    // are expected in the list.
    int visited = 0;
    for (int c = 0; c < ecole->NbClasses() && visited < 3; ++c)
        for (int i = 0; i < ecole->GetClasse(c)->NbEleves() && visited < 3; ++i, ++visited) {
            TEleve *e = ecole->GetClasse(c)->GetEleve(i);
            if (std::find(pupils.begin(), pupils.end(), e) != pupils.end())
                expected << e->GetNomPrenom();
        }
    // Without this, an empty list would match an empty expectation and prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    QStringList rows;
    for (int i = 0; i < wiz->ListView1->topLevelItemCount(); ++i)
        rows << wiz->ListView1->topLevelItem(i)->text(0);
    EXPECT_EQ(rows, expected);
}

// Missing account values stop the gateways' run before any SMS; the phone
// does not need them, nor Spryng the login and password.
TEST_F(WizGsmDb, MissingSettingsStopTheGatewaysOnly)
{
    AddPeriods(pupils[0]->ELEVE_ID, kDay, {2}, kAbsent);
    QStringList journal;
    const QString manque = QStringLiteral(
        "Impossible d'envoyer les SMS. Les paramètres de connexion au fournisseur SMS sont manquants.");
    struct Case
    {
        int sender;
        bool module;
        const char *blank; // the setting emptied
        bool missing;
    } cases[] = {
        {3, false, "PASCLI", true},  {1, false, "LOGCLI", true}, {4, false, "CPTCLI", true},
        {0, false, "PASCLI", false}, {4, true, "PASCLI", false}, {4, true, "CPTCLI", true},
    };
    // Port 3 lets the fake modem connect in the phone case. The call stands before the loop
    // because it resets the account values that the cases change.
    SetGsm(0, 3);
    for (const Case &c : cases) {
        // The whole parameter set is copied and put back at the end of each turn, so one emptied
        // setting does not reach the next case.
        const TQuioGlobalParams saved = GlobalParams;
        GlobalParams.SMS_SENDER = c.sender;
        GlobalParams.NouveauModuleSmsActif = c.module;
        // A reference to the field itself, so the assignment below changes the parameter. Wrapping
        // the name in QByteArray compares characters rather than pointers.
        QString &setting = QByteArray(c.blank) == "PASCLI"   ? GlobalParams.SMS_PASCLI
                           : QByteArray(c.blank) == "LOGCLI" ? GlobalParams.SMS_LOGCLI
                                                             : GlobalParams.SMS_CPTCLI;
        // A single space must count as missing, just like an empty value.
        setting = QStringLiteral(" ");
        journal.clear();
        OpenList(T::Absence, {2});
        wiz->Canaux.Modem = [&] { return std::make_unique<FakeModem>(journal); };
        wiz->Canaux.Spryng = [](const QString &, const QString &, QString &r) {
            r = QStringLiteral("uid");
            return true;
        };
        wiz->MontreErreursSms = &RecordRecap;
        SendAll();
        // Works both ways: the message must be shown when a setting is missing, and must be absent
        // or hidden when none is.
        EXPECT_EQ(Label(wiz->lblStep1Error) == manque, c.missing) << c.sender << c.blank;
        EXPECT_EQ(wiz->RunFailed(), c.missing);
        EXPECT_EQ(wiz->isVisible(), c.missing);
        EXPECT_EQ(!wiz->lblStep2->isHidden(), !c.missing);
        if (c.missing)
            EXPECT_EQ(wiz->lblStep1Error->palette().color(QPalette::WindowText), QColor(Qt::red));
        GlobalParams = saved;
    }
    EXPECT_EQ(s_server->Requests().size(), 0u);
    EXPECT_TRUE(ovhCalls.isEmpty());
    // Two of the six cases get through, with one pupil and one number each, hence two rows.
    EXPECT_EQ(LogLines().size(), 2); // the phone's and Spryng's
}

// Each gateway road against its stand-in: what is sent to which number, the
// log rows, the error list and message 6059.
TEST_F(WizGsmDb, GatewayRoadsSendLogAndList)
{
    TEleve *a = pupils[0], *b = pupils[1];
    AddPeriods(a->ELEVE_ID, kDay, {1, 2, 3, 4, 5}, kAbsent);
    AddPeriods(b->ELEVE_ID, kDay, {2}, kAbsent);
    // The separators test how numbers are cleaned: 0475/12.34.56 must become 32475123456 for the
    // form gateways and 0032475123456 for OVH and Spryng. The second number ends in 99, which OVH
    // and Spryng refuse here while the local server accepts it.
    SetPhones(a->ELEVE_ID, QStringLiteral("0475/12.34.56"), QStringLiteral("0476 00 00 99"));
    SetPhones(b->ELEVE_ID, QStringLiteral("0475 65 43 21"), QString());
    const QString classeA = a->Classe->GetLibelle();
    auto verbe = [](const TEleve *e) {
        return e->GetInfo().Sexe == 1 ? QStringLiteral(" s'est absenté ")
                                      : QStringLiteral(" s'est absentée ");
    };
    const QString msgA = a->PRENOM + verbe(a) + QStringLiteral("ce lundi 7 octobre toute la matinée.");
    const QString msgB = b->PRENOM + verbe(b) + QStringLiteral("ce lundi 7 octobre à la 2e heure de cours");
    const QString logA = kJournal1a5;
    const QString logB = QStringLiteral("Absence aux heures de cours du lundi 7 octobre : 2e heure");
    const QString ida = QString::number(a->ELEVE_ID), idb = QString::number(b->ELEVE_ID);

    // The roads differ in what they send and log. Sender 1 writes to the first number only and
    // logs nothing, and sender 3 logs a row per SMS. OVH and Spryng log one row per pupil here,
    // the one for the accepted first number, and the refused second number gives an error line.
    struct Case
    {
        int sender;
        bool module;
        QStringList sent; // "number|text", through the road's stand-in or gateway
        QStringList logs; // "ELEVEID|NOM_DOCUMENT|SMS_OVH_ID|NUM_TEL|SMS_UID" (SMS_ID checked apart)
        int errorLines;
    } cases[] = {
        {1, false, {"32475123456|" + msgA, "32475654321|" + msgB}, {}, 0},
        {3,
         false,
         {"32475123456|" + msgA, "32476000099|" + msgA, "32475654321|" + msgB},
         {ida + "|" + logA + "|null|null|null", ida + "|" + logA + "|null|null|null",
          idb + "|" + logB + "|null|null|null"},
         0},
        {4,
         false,
         {"0032475123456|ATHENEE>" + msgA, "0032476000099|ATHENEE>" + msgA, "0032475654321|ATHENEE>" + msgB},
         {ida + "|" + logA + "|555|0475/12.34.56|null", idb + "|" + logB + "|555|0475 65 43 21|null"},
         1},
        {3,
         true,
         {"0032475123456|ATHENEE>" + msgA, "0032476000099|ATHENEE>" + msgA, "0032475654321|ATHENEE>" + msgB},
         {ida + "|" + logA + "|null|0032475123456|uid-3456",
          idb + "|" + logB + "|null|0032475654321|uid-4321"},
         1},
    };
    for (const Case &c : cases) {
        // Log rows, requests and recorded calls are emptied before each case, since the
        // comparisons below cover everything found.
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM DOCUMENT_ELEVE"));
        s_server->ClearRequests();
        ovhCalls.clear();
        g_recap = {};
        GlobalParams.SMS_SENDER = c.sender;
        GlobalParams.NouveauModuleSmsActif = c.module;
        QStringList spryng;
        OpenList(T::Absence, {1, 2, 3, 4, 5});
        wiz->MontreErreursSms = &RecordRecap;
        wiz->Canaux.Spryng = [&spryng](const QString &texte, const QString &numero, QString &reponse) {
            spryng << numero + u'|' + texte;
            // The answer is built from the number's last four digits, so 0032475123456 gives
            // "uid-3456". The value in SMS_UID thus shows that the answer was stored with the
            // right pupil.
            reponse = numero.endsWith(QLatin1String("99")) ? QStringLiteral("Invalid recipient")
                                                           : QStringLiteral("uid-") + numero.right(4);
            return !numero.endsWith(QLatin1String("99"));
        };
        Listener listener;
        SendAll();

        QStringList sent;
        for (const auto &r : s_server->Requests()) {
            const QUrlQuery form(QString::fromLatin1(r.body));
            const bool route1 = r.target.endsWith("HttpSendSMS.php");
            const QByteArray field = route1 ? "MSG=" : "Message=";
            // Cuts the raw value out of the body, from just after the field's name to the next
            // "&". It is compared while still encoded, so the encoding is checked too; a text that
            // matches neither message becomes "?" and fails the comparison.
            const QByteArray encoded = r.body.mid(r.body.indexOf(field) + field.size()).split('&').front();
            // The text as the gateway reads it: the form's encoding of the message.
            const QString message = encoded == UrlEncodeForm(msgA)   ? msgA
                                    : encoded == UrlEncodeForm(msgB) ? msgB
                                                                     : "?";
            sent << form.queryItemValue(route1 ? "TO" : "DestNum") + u'|' + message;
        }
        // One of the three sources is filled in any one case, so joining them keeps the order of
        // sending.
        sent << ovhCalls << spryng;
        EXPECT_EQ(sent, c.sent) << c.sender;

        QStringList logs;
        QList<int> smsIds;
        for (const QString &line : LogLines()) {
            QStringList f = line.split(u'|');
            // SMS_ID is taken out of the line because it comes from a counter whose start the test
            // does not know. It is checked separately below.
            smsIds << f.takeAt(2).toInt();
            logs << f.join(u'|');
        }
        EXPECT_EQ(logs, c.logs) << c.sender;
        if (c.sender == 3 && !c.module) {
            // The identifiers drawn from CPT_SMS are those the gateway got.
            ASSERT_EQ(smsIds.size(), 3);
            EXPECT_TRUE(smsIds[0] > 0 && smsIds[1] == smsIds[0] + 1 && smsIds[2] == smsIds[1] + 1);
            const auto requests = s_server->Requests();
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(requests[size_t(i)].body.contains(
                    QByteArray("&SmsID=").append(QByteArray::number(smsIds[i]))));
        } else {
            // On the other roads no identifier is drawn. A null column reads as 0 here as well,
            // since its text is not a number.
            for (int id : smsIds)
                EXPECT_EQ(id, 0);
        }
        EXPECT_EQ(g_recap.count, c.errorLines ? 1 : 0) << c.sender;
        if (c.errorLines) {
            // Two heading lines come first, then one line per failed SMS.
            ASSERT_EQ(g_recap.lignes.size(), 2 + c.errorLines);
            EXPECT_EQ(g_recap.lignes.mid(0, 2), EnteteErreursSms(TFenetreSms::AssistantAbsences));
            // Spryng's reason passes through the translation of errors, whereas OVH's is the
            // second line of its answer, taken as it stands.
            const QString err = c.module ? TranslateSmsError(QStringLiteral("Invalid recipient"))
                                         : QStringLiteral("Numéro invalide");
            EXPECT_EQ(g_recap.lignes[2],
                      classeA + u';' + a->GetNomPrenom() + u';' + "0476 00 00 99;OUI;" + err);
        }
        // One message for the whole run, not one per SMS, and it is sent even when a number was
        // refused.
        EXPECT_EQ(listener.received, 1) << c.sender;
        EXPECT_FALSE(wiz->RunFailed());
        EXPECT_FALSE(wiz->isVisible()); // closed at the end
        EXPECT_FALSE(wiz->lblStep3->isHidden());
    }
}

// A refusing gateway ends the run at its pupil; the OVH service stop ends it
// without a list or 6059; the wizard stays open on its labels until Cancel.
TEST_F(WizGsmDb, StoppedRuns)
{
    TEleve *a = pupils[0], *b = pupils[1];
    AddPeriods(a->ELEVE_ID, kDay, {2}, kAbsent);
    AddPeriods(b->ELEVE_ID, kDay, {2}, kAbsent);
    // Makes OVH refuse the first pupil; the form gateways refuse through the /refus address
    // whatever the number. The second pupil could be reached, so a single request or call proves
    // that the run stopped.
    SetPhones(a->ELEVE_ID, QStringLiteral("0475 00 00 99"), QString());
    struct Case
    {
        int sender;
        const char *setting; // the gateway's address prefix
        int requests, ovh;
    } cases[] = {{1, "/refus", 1, 0}, {3, "/refus", 1, 0}, {4, "", 0, 1}};
    for (const Case &c : cases) {
        s_server->ClearRequests();
        ovhCalls.clear();
        g_recap = {};
        QSettings().setValue(QStringLiteral("Deploiement/PasserelleSmsFormulaire"), s_server->Url(c.setting));
        QSettings().setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_server->Url(c.setting));
        // This text concerns the account, not one number. Unlike "Numéro invalide", it must end
        // the run instead of adding an error line.
        ovhRefusal = QStringLiteral("KO\nService is disable for this account");
        // The answer is prepared before the run for the box that this road shows. The count of
        // boxes after the loop confirms that the other two roads show none.
        if (c.sender == 4)
            boxes.Script(MessageAnswer::Ok); // the service box
        GlobalParams.SMS_SENDER = c.sender;
        OpenList(T::Absence, {2});
        wiz->MontreErreursSms = &RecordRecap;
        Listener listener;
        SendAll();
        EXPECT_EQ(int(s_server->Requests().size()), c.requests);
        EXPECT_EQ(ovhCalls.size(), c.ovh);
        EXPECT_TRUE(wiz->RunFailed());
        EXPECT_TRUE(wiz->isVisible());
        EXPECT_FALSE(wiz->btnTerminer->isEnabled());
        EXPECT_EQ(g_recap.count, 0);
        EXPECT_EQ(listener.received, 0);
        EXPECT_TRUE(wiz->lblStep3->isHidden());
        if (c.sender != 4) {
            EXPECT_EQ(wiz->lblStep2Error->text(),
                      a->GetNomPrenom() + QStringLiteral(": Impossible d'envoyer le message SMS"));
            EXPECT_EQ(wiz->lblStep2Error->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
        // Escape leaves it open; Cancel closes.
        wiz->reject();
        EXPECT_TRUE(wiz->isVisible());
        wiz->btnAnnuler->click();
        EXPECT_FALSE(wiz->isVisible());
        // The box that asks for closing is still ticked, so it was the failure that kept the
        // wizard open.
        EXPECT_TRUE(wiz->cbCloseWizard->isChecked());
    }
    EXPECT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(LogLines().isEmpty());
}

// The phone and the messenger: the first name, the listed hours (no
// "matinée"), lateness worded as such, the log with SMS_ID 0, no 6059; a
// failed SMS or a missing device stops the run.
TEST_F(WizGsmDb, PhoneAndMessengerRoads)
{
    TEleve *a = pupils[0], *b = pupils[1];
    AddPeriods(a->ELEVE_ID, kDay, {1, 2, 3, 4, 5}, kRetard);
    AddPeriods(b->ELEVE_ID, kDay, {2}, kRetard);
    // Each road has its own number format: 0475123456 for the phone and +32475123456 for the
    // messenger. The second number, 0476 11 11 11, must not appear in either journal.
    SetPhones(a->ELEVE_ID, QStringLiteral("0475/12.34.56"), QStringLiteral("0476 11 11 11"));
    SetPhones(b->ELEVE_ID, QStringLiteral("0475 65 43 99"), QString());
    auto verbe = [](const TEleve *e) {
        return e->GetInfo().Sexe == 1 ? QStringLiteral(" s'est présenté en retard ")
                                      : QStringLiteral(" s'est présentée en retard ");
    };
    const QString msgA =
        a->PRENOM + verbe(a) +
        QStringLiteral("ce lundi 7 octobre aux heures de cours suivantes : 1re, 2e, 3e, 4e, 5e heure");
    const QString msgB = b->PRENOM + verbe(b) + QStringLiteral("ce lundi 7 octobre à la 2e heure de cours");
    const QString logA =
        QString::number(a->ELEVE_ID) +
        QStringLiteral(
            "|Retard aux heures de cours du lundi 7 octobre : 1re, 2e, 3e, 4e, 5e heure|0|null|null|null");
    struct Case
    {
        int sender;
        bool device;
        QStringList journal;
        const char *step1;
    } cases[] = {
        {0,
         true,
         {"connecte 2 3", "0475123456|" + msgA, "0475654399|" + msgB, "deconnecte"},
         "Connexion établie"},
        {2, true, {"|+32475123456|" + msgA, "|+32475654399|" + msgB}, "Connexion établie"},
        {0, false, {"connecte 2 0"}, "Impossible d'établir la connexion du GSM"},
        {2, false, {}, "Application PC Messenger non installée."},
    };
    for (const Case &c : cases) {
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM DOCUMENT_ELEVE"));
        // Comes before the two lines below because it resets both values. Without a device the
        // port is 0, which the fake modem refuses.
        SetGsm(2, c.device ? 3 : 0);
        GlobalParams.SMS_ABS = 1; // not for these roads
        GlobalParams.SMS_SENDER = c.sender;
        QStringList journal;
        OpenList(T::Retard, {1, 2, 3, 4, 5});
        wiz->Canaux.Modem = [&journal] { return std::make_unique<FakeModem>(journal); };
        // Without this replacement the wizard keeps its own way of finding the messenger, and the
        // case expects the message that it is not installed.
        if (c.device)
            wiz->Canaux.Messenger = [&journal](QString &) {
                return std::make_unique<FakeMessenger>(journal);
            };
        Listener listener;
        SendAll();
        EXPECT_EQ(journal, c.journal) << c.sender;
        EXPECT_EQ(Label(wiz->lblStep1Error), QString::fromUtf8(c.step1));
        EXPECT_EQ(LogLines(), c.device ? QStringList{logA} : QStringList{});
        EXPECT_EQ(listener.received, 0);
        EXPECT_TRUE(wiz->RunFailed()); // b's number is refused, or no device
        EXPECT_TRUE(wiz->isVisible());
        if (c.device)
            EXPECT_EQ(wiz->lblStep2Error->text(),
                      b->GetNomPrenom() + QStringLiteral(": Impossible d'envoyer le message SMS"));
    }
    // A run through to its end closes the wizard, unless its box is unticked.
    for (bool close : {true, false}) {
        // Also brings the road back to the phone, after the messenger of the last case above.
        SetGsm(2, 3);
        QStringList journal;
        OpenList(T::Retard, {1});
        wiz->Canaux.Modem = [&journal] { return std::make_unique<FakeModem>(journal); };
        wiz->cbCloseWizard->setChecked(close);
        SendAll();
        // With hour 1 alone only the first pupil is listed, since the second was late in hour 2.
        // The journal is then one connection, one SMS and one disconnection.
        EXPECT_EQ(journal.size(), 3);
        EXPECT_FALSE(wiz->RunFailed());
        EXPECT_EQ(wiz->isVisible(), !close);
        EXPECT_FALSE(wiz->lblStep3->isHidden());
    }
}

// The main window's command on the Absences tab: the wizard with the year,
// once the road's settings are there (else they are named at once) and the
// library is recent enough.
TEST_F(WizGsmDb, TheMainWindowsCommandChecksTheSettingsThenTheLibrary)
{
    // The position of the module in the list of rights serves both as the user's right, through
    // the bit 1 << tab, and to find the tab in the main window.
    const int tab = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    InsertUser(*DataModule1->DBItm,
               {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 1 << tab, QStringLiteral("1")});
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("SECRETAIRE");
    StartSession(login);
    RegisterAbsencesSmsCommand();
    const QString incomplet = QStringLiteral("Les paramètres d'envoi des SMS sont incomplets. Renseignez ");
    const QString ou = QStringLiteral(" dans Fichier > Paramètres de l'école, page « SMS ».");
    // The order matters: the loop below recognises a setting by its place in this list.
    const QStringList compte{QStringLiteral("SMS_CPTCLI"), QStringLiteral("SMS_LOGCLI"),
                             QStringLiteral("SMS_PASCLI")};
    struct Case
    {
        int sender;
        int port;
        const char *device; // the deployment's fixed phone device
        QStringList blank;
        const char *version;
        QString box; // empty: the wizard opens
    } cases[] = {
        {0, 3, "", {}, "1.5.9.9", ObsoleteCommLibraryText()},
        {0, 3, "", {}, "1.6.0.0", {}},
        {0, 3, "", {}, "1.9.7.2", {}},
        {0, 0, "", {}, "1.9.7.2", incomplet + "« Port du modem GSM »" + ou},
        {0, 0, "/dev/ttyUSB0", {}, "1.9.7.2", {}},
        {2, 0, "", compte, "1.9.7.2", {}},
        {1, 3, "", {QStringLiteral("SMS_PASCLI")}, "1.9.7.2", incomplet + "« Mot de passe »" + ou},
        {3, 3, "", compte, "1.5.9.9",
         incomplet + "« Compte Client », « Code Utilisateur » et « Mot de passe »" + ou},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("route %1, port %2, %3").arg(c.sender).arg(c.port).arg(c.version).toStdString());
        // Refills the account values that the previous case may have emptied, so it must precede
        // the changes below.
        SetGsm(0, c.port);
        GlobalParams.SMS_SENDER = c.sender;
        for (const QString &code : c.blank)
            (code == compte[0]   ? GlobalParams.SMS_CPTCLI
             : code == compte[1] ? GlobalParams.SMS_LOGCLI
                                 : GlobalParams.SMS_PASCLI) = QString();
        QSettings().setValue(QStringLiteral("Deploiement/PeripheriqueGsm"), QString::fromLatin1(c.device));
        GlobalVar.InfoCommunication.Version = QString::fromLatin1(c.version);
        TFrmMain frm(login);
        frm.show();
        // The tab is found by the module number stored with it, because its position in the bar
        // need not be the same.
        for (int i = 0; i < frm.tabModules->count(); ++i)
            if (frm.tabModules->tabData(i).toInt() == tab)
                frm.tabModules->setCurrentIndex(i);
        auto *command = frm.barModule->findChild<QAction *>(QStringLiteral("btnAbsencesSms"));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->text(), QStringLiteral("Absences SMS"));
        TEcole *year = nullptr;
        int shown = 0;
        // Must be in place before the command is triggered, as the wizard opens as a modal dialog.
        // It notes the wizard's year and closes it at once.
        ScopedModalHandler answer([&](QDialog &dialog) {
            ++shown;
            if (auto *w = qobject_cast<TWizGsm *>(&dialog))
                year = w->Ecole();
            dialog.reject();
            return int(QDialog::Rejected);
        });
        // The recorder keeps the boxes of all cases, so this mark separates the new ones from the
        // earlier ones.
        const qsizetype before = boxes.Shown().size();
        if (!c.box.isEmpty())
            boxes.Script(MessageAnswer::Ok);
        command->trigger();
        EXPECT_EQ(shown, c.box.isEmpty() ? 1 : 0);
        // The wizard must work on the main window's own year, not on another copy of it.
        if (c.box.isEmpty())
            EXPECT_EQ(year, frm.Ecole());
        QStringList texts;
        for (const MessageRequest &b : boxes.Shown().mid(before))
            texts << b.text;
        EXPECT_EQ(texts, c.box.isEmpty() ? QStringList{} : QStringList{c.box});
    }
    // Settings, parameters, library version and the registered command live outside this test, so
    // they are put back for the tests that follow.
    QSettings().remove(QStringLiteral("Deploiement/PeripheriqueGsm"));
    SmsSettings();
    GlobalVar.InfoCommunication = TQuioCommunicationInfo();
    UnregisterModuleCommand(QStringLiteral("btnAbsencesSms"));
}

// The list page, for the review of the window: kept in the build folder.
TEST_F(WizGsmDb, ListScreenshot)
{
    // Hour 1 plus hour 2, 3 or 4 in turn: the first pupil gets 1 and 2, the second 1 and 3, the
    // third 1 and 4, then it starts again.
    for (size_t i = 0; i < pupils.size(); ++i)
        AddPeriods(pupils[i]->ELEVE_ID, kDay, {1, int(i % 3) + 2}, kAbsent);
    SetPhones(pupils[1]->ELEVE_ID, QStringLiteral("0475 00 00 11"), QStringLiteral("0476 22 33 44"));
    OpenList(T::Absence, {1, 2, 3, 4});
    ASSERT_EQ(wiz->ListView1->topLevelItemCount(), int(pupils.size()));
    wiz->ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    wiz->ListView1->topLevelItem(2)->setCheckState(0, Qt::Checked);
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // Creates the folder with its missing parents; saving the picture would fail without it.
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/wiz-gsm-liste.png");
    ASSERT_TRUE(wiz->grab().save(path, "PNG"));
    EXPECT_GT(QFileInfo(path).size(), 0);
}

} // namespace wizgsmtest
