/*
 * Tests the wizard that mails the responsables of pupils, from the list of addresses to the
 * messages an SMTP peer receives over TLS. A test writes addresses to the database, calls Open to
 * reload the year and build the wizard on it, walks the pages and calls Terminer. Results are then
 * read from the peer, from the follow-up table and from the wizard's widgets. The order matters,
 * because addresses written after Open are not in the year the wizard shows. The peer is shared by
 * the whole suite and hands out its messages once, while the database module, the year and the
 * wizard belong to one test.
 */
#include "core/CommLibrary.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/tests/comm/FakeComm.h"
#include "core/ui/InputControls.h"
#include "core/ui/ListRoutines.h"
#include "demo/SchoolFixture.h"
#include "documents/ui/Frm_AssistantEnvoiMail.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QComboBox>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mailwizardtest {

using mailpeers::MailPki;
using mailpeers::SmtpPeer;

const QString kEcoleMail = QStringLiteral("secretariat@deuxrives.example");

// Has to remain the first base of MailWizard, so that the schema is registered before the members,
// among them the TestDataModule, are constructed.
struct DemoFirst
{
    DemoFirst() { RegisterDemoSchema(); }
};

// The library trusts the peer's test CA only through its settings file.
class MailSettingsFile
{
public:
    explicit MailSettingsFile(const QString &caFile)
    {
        QSettings s(m_dir.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Tls/CaFile"), caFile);
        s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
        s.setValue(QStringLiteral("Reseau/DelaiTotal"), 30);
        // Writes the file to disk before its path is published through the environment.
        s.sync();
        qputenv("QUIO_COMM_SETTINGS", m_dir.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
    }
    // Runs before m_dir is destroyed, so the variable never names a folder that has already been
    // removed.
    ~MailSettingsFile() { qunsetenv("QUIO_COMM_SETTINGS"); }

private:
    QTemporaryDir m_dir;
};

// The demo school of 2024-2025, nobody with an address until a test gives
// one; the school's mail settings point at the SMTP peer over TLS.
class MailWizard : private DemoFirst, public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The peer needs the certificate and key paths, so the PKI is created first and, in the
        // teardown, deleted last. Both serve all the tests of the suite.
        pki = new MailPki;
        peer = new SmtpPeer({QStringLiteral("tls:tls:") + pki->Cert("server") + QLatin1Char(':') + pki->Key("server")});
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }

    // Members are initialised in the order they are declared: the snapshot of the globals comes
    // before this body overwrites GlobalParams, and the data module exists before the school is
    // built in it.
    MailWizard() : settings(pki->CaFile()), school(BuildSchoolFixture({60, 0, 2024}))
    {
        GlobalParams.ANNEE = school.year;
        GlobalParams.SIEL_MAIL = true; // the responsable's address is ADRESSE.MAIL
        GlobalParams.SMTP_SRV = QStringLiteral("127.0.0.1");
        GlobalParams.SMTP_PORT = peer->Port(QStringLiteral("tls"));
        GlobalParams.SMTP_USER = QString::fromUtf8(SmtpPeer::kUser);
        GlobalParams.SMTP_PASS = QString::fromUtf8(SmtpPeer::kPassword);
        GlobalParams.SMTP_TLS = true;
        GlobalParams.EMAIL_RSPN = kEcoleMail;
        GlobalParams.EMAIL_SNDR = QStringLiteral("Secrétariat des Deux Rives");
        GlobalParams.NOM_ECOLE = QStringLiteral("Athénée des Deux Rives");
        // A test starts without a library handle from an earlier one.
        GlobalVar.CommLibrary = nullptr;
        SetCommLibraryFolderForTests(QString());
        // A fixed day inside the school year 2024-2025 keeps the tests independent of the day they
        // run.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 14, 10, 0, 0));
        // Only pupils who are given an address afterwards can be listed, which lets the tests
        // count rows exactly.
        Exec(QStringLiteral("UPDATE ADRESSE SET MAIL = '', RESPONSABLE2_MAIL = '', FLG_RESPONSABLE2_MAIL = 0"));
        LoadYear();
        // Throws away messages left by an earlier test, since the peer outlives the fixture.
        peer->Take();
    }
    ~MailWizard() override
    {
        // This body runs before the members are destroyed, so the library is unloaded while its
        // settings file still exists.
        if (GlobalVar.CommLibrary)
            UnloadCommLibrary(GlobalVar.CommLibrary);
        GlobalVar.CommLibrary = nullptr;
        Clock::Reset();
    }

    static void Exec(const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
    {
        // Integers are bound as integers and any other variant as text. In SetMails the flag and
        // the pupil id therefore go as numbers and the two addresses as strings.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        for (const auto &[name, value] : params)
            if (value.typeId() == QMetaType::Int)
                q.ParamByName(name).SetAsInteger(value.toInt());
            else
                q.ParamByName(name).SetAsString(value.toString());
        q.ExecSQL();
    }

    void LoadYear()
    {
        // Replaces the year, so pupil pointers taken earlier must not be used afterwards. The
        // tests carry ids across a reload and look the pupils up again with GetEleveById.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(), std::nullopt,
                                         false);
    }

    // The year's present pupils in class order (the tree's order).
    QList<TEleve *> Present() const
    {
        QList<TEleve *> out;
        // Walks class by class and pupil by pupil, skipping null entries and pupils who have left.
        // The expected recipient lists rely on this order.
        for (int i = 0; i < ecole->NbClasses(); ++i)
            for (int j = 0; j < ecole->GetClasse(i)->NbEleves(); ++j)
                if (TEleve *e = ecole->GetClasse(i)->GetEleve(j); e && !e->FlgSortie)
                    out << e;
        return out;
    }

    static void SetMails(int eleveId, const QString &mail1, const QString &mail2, int flag2 = 1)
    {
        // Overwrites both addresses and the flag together, so an empty string removes an address.
        // An open wizard does not see the change until the next Open.
        Exec(QStringLiteral("UPDATE ADRESSE SET MAIL = :sM1, RESPONSABLE2_MAIL = :sM2, FLG_RESPONSABLE2_MAIL = :iF "
                            "WHERE ELEVE_ID = :iId"),
             {{"sM1", mail1}, {"sM2", mail2}, {"iF", flag2}, {"iId", eleveId}});
    }
    static QString Mail1(int id) { return QStringLiteral("resp1.%1@familles.example").arg(id); }
    static QString Mail2(int id) { return QStringLiteral("resp2.%1@familles.example").arg(id); }

    // Gives addresses to the first `n` present pupils (both responsables),
    // then reloads the year and shows the wizard on it.
    QList<int> GiveMails(int n)
    {
        // This only writes to the database; the caller follows it with Open. The ids come back in
        // the order of Present(), and there are fewer than `n` when the school has fewer pupils.
        QList<int> ids;
        for (TEleve *e : Present().mid(0, n)) {
            SetMails(e->ELEVE_ID, Mail1(e->ELEVE_ID), Mail2(e->ELEVE_ID));
            ids << e->ELEVE_ID;
        }
        return ids;
    }
    void Open()
    {
        // The old wizard goes first because it was given a plain pointer to the year that LoadYear
        // is about to replace.
        wizard.reset();
        LoadYear();
        wizard = std::make_unique<TFrmAssistantEnvoiMail>();
        wizard->SetEcole(ecole.get());
        wizard->show();
    }
    QTreeWidgetItem *PupilRow(int id) const
    {
        // Rows are found by the pupil's pointer in the current year, not by id. The result is null
        // for a pupil the wizard does not list, and ToEndPage asserts on that.
        return FindTreeNodeByData(ecole->GetEleveById(id), wizard->tvEleve2);
    }

    // Subject, body, the given pupils ticked, no attachment, the follow-up
    // choice; ends on the end page.
    void ToEndPage(const QList<int> &ids, bool suivi, const QString &corps = QStringLiteral("Bonjour,\nRéunion des parents le 20 mars."))
    {
        // Expects a freshly opened wizard on its first page. A failed ASSERT in here leaves only
        // this helper, not the calling test, which then goes on with the wizard on an earlier
        // page.
        wizard->edLibelle->setText(QStringLiteral("Réunion des parents"));
        ASSERT_TRUE(wizard->Suivant());
        wizard->richDocument->setPlainText(corps);
        ASSERT_TRUE(wizard->Suivant());
        for (int id : ids) {
            QTreeWidgetItem *row = PupilRow(id);
            ASSERT_NE(row, nullptr) << id;
            row->setCheckState(0, Qt::Checked);
        }
        // The first of these two steps leaves the pupils page, the second passes the attachment
        // page with nothing attached.
        ASSERT_TRUE(wizard->Suivant());
        ASSERT_TRUE(wizard->Suivant());
        (suivi ? wizard->rbOui : wizard->rbNon)->setChecked(true);
        ASSERT_TRUE(wizard->Suivant());
        ASSERT_EQ(wizard->PageIndex(), TFrmAssistantEnvoiMail::PageFin);
    }

    // The follow-up entries: pupil id -> count of mail entries of the subject.
    static QMap<int, int> FollowUp()
    {
        // One entry is counted for each address written to, so a pupil whose two responsables were
        // reached has 2. A pupil without entries is missing from the map, and value() then gives
        // 0.
        QMap<int, int> out;
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT ELEVEID, NOM_DOCUMENT, TYPE_COMMUNIC, SMS_STATUS FROM DOCUMENT_ELEVE "
                                   "WHERE TYPE_COMMUNIC = 3"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            // Holds because ToEndPage gives its mails this one subject.
            EXPECT_EQ(q.FieldByName(QStringLiteral("NOM_DOCUMENT")).AsString(), QStringLiteral("Réunion des parents"));
            EXPECT_EQ(q.FieldByName(QStringLiteral("TYPE_COMMUNIC")).AsInteger(), 3);
            EXPECT_EQ(q.FieldByName(QStringLiteral("SMS_STATUS")).AsInteger(), 0);
            ++out[q.FieldByName(QStringLiteral("ELEVEID")).AsInteger()];
        }
        return out;
    }

    // The blind copies of each message the peer received (the envelope
    // without the school's own address), and checks the headers.
    static QList<QStringList> ReceivedBcc()
    {
        QList<QStringList> out;
        // Take empties the peer, so the result covers only what arrived since the last call and
        // can be read just once for each sending.
        for (const QJsonObject &m : peer->Take()) {
            EXPECT_EQ(m.value(QStringLiteral("to")).toString(), kEcoleMail);
            EXPECT_TRUE(m.value(QStringLiteral("bcc")).toString().isEmpty()); // envelope only
            QStringList rcpt;
            for (const QJsonValue &v : m.value(QStringLiteral("rcpt_tos")).toArray())
                rcpt << v.toString();
            // value(0) yields an empty string for an empty list, so a message without recipients
            // fails the check instead of reading out of range. For the envelope [school, resp1,
            // resp2] the line below keeps [resp1, resp2].
            EXPECT_EQ(rcpt.value(0), kEcoleMail);
            out << rcpt.mid(1);
        }
        return out;
    }
    // The single recipients of the messages received one address each.
    static QStringList ReceivedTo()
    {
        QStringList out;
        // Also empties the peer. It looks at the "to" header only, which in address-by-address
        // sending names the responsable instead of the school.
        for (const QJsonObject &m : peer->Take())
            out << m.value(QStringLiteral("to")).toString();
        return out;
    }
    QStringList ListedNames() const
    {
        QStringList out;
        for (int i = 0; i < wizard->ListView1->topLevelItemCount(); ++i)
            out << wizard->ListView1->topLevelItem(i)->text(0);
        return out;
    }

    // Created and deleted by the suite's set-up and teardown, hence static; the constructor
    // already needs both.
    static inline MailPki *pki = nullptr;
    static inline SmtpPeer *peer = nullptr;
    // The order of these members is significant. Destruction runs backwards: the wizard goes
    // before the year it points to, the year before the data module, and the snapshot of the
    // globals goes last.
    GlobalsSnapshot globals;
    MailSettingsFile settings;
    // Lives as long as the test and has no answer scripted. Tests that expect a message box create
    // their own responder in a narrower scope.
    ScriptedMessageResponder unexpectedBoxes;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmAssistantEnvoiMail> wizard;
};

TEST(MailRules, TlsModeAndBatchSizes)
{
    // The TLS flag gives 2 whatever the login. Without it, 1 needs both a user and a password, and
    // a login with either half missing counts as none and gives 0.
    const struct
    {
        bool tls;
        const char *user, *password;
        int mode;
    } modes[] = {{true, "", "", 2}, {true, "u", "p", 2}, {false, "u", "p", 1}, {false, "u", "", 0}, {false, "", "p", 0},
                 {false, "", "", 0}};
    for (const auto &m : modes)
        EXPECT_EQ(MailSecurityMode(m.tls, QString::fromUtf8(m.user), QString::fromUtf8(m.password)), m.mode)
            << m.tls << m.user << m.password;

    // The first batch takes up to 26 addresses and the later ones up to 25, so 77 splits into 26 +
    // 25 + 25 + 1. No addresses give no batch at all, not one of size zero.
    const struct
    {
        int addresses;
        QList<int> sizes;
    } batches[] = {{0, {}}, {1, {1}}, {25, {25}}, {26, {26}}, {27, {26, 1}}, {51, {26, 25}}, {60, {26, 25, 9}},
                   {77, {26, 25, 25, 1}}};
    for (const auto &b : batches)
        EXPECT_EQ(MailBatchSizes(b.addresses), b.sizes) << b.addresses;
}

// Who is listed: present pupils with one of the two addresses (the second
// only when flagged), classes left empty removed; ticks and the count.
TEST_F(MailWizard, TreeListsPupilsWithAnAddressAndTicksByClass)
{
    const QList<TEleve *> present = Present();
    ASSERT_GE(present.size(), 5);
    ASSERT_FALSE(school.leftIds.isEmpty());
    // Four present pupils, each standing for one combination of addresses: both, only the first,
    // only a flagged second, and a second that is not flagged.
    const int both = present[0]->ELEVE_ID, first = present[1]->ELEVE_ID, second = present[2]->ELEVE_ID,
              unflagged = present[3]->ELEVE_ID;
    const int left = school.leftIds.first();
    // The spaces around the second address must be gone in the list, as the expected value for
    // column 3 has none.
    SetMails(both, Mail1(both), QStringLiteral(" ") + Mail2(both) + QStringLiteral(" "));
    SetMails(first, Mail1(first), QString(), 0);
    SetMails(second, QString(), Mail2(second));
    SetMails(unflagged, QString(), Mail2(unflagged), 0);
    // Both addresses are filled in, so only having left school can keep this pupil off the list.
    SetMails(left, Mail1(left), Mail2(left));
    Open();

    const struct
    {
        int id;
        bool listed;
        QString mail1, mail2;
    } cases[] = {{both, true, Mail1(both), Mail2(both)},
                 {first, true, Mail1(first), QString()},
                 {second, true, QString(), Mail2(second)},
                 {unflagged, false, {}, {}},
                 {left, false, {}, {}}};
    int listed = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        QTreeWidgetItem *row = FindTreeNodeByData(ecole->GetEleveById(c.id), wizard->tvEleve2);
        // An assertion, because the checks below dereference the row; unlisted pupils are skipped
        // right after it.
        ASSERT_EQ(row != nullptr, c.listed);
        if (!row)
            continue;
        ++listed;
        const TEleve *e = ecole->GetEleveById(c.id);
        EXPECT_EQ(row->text(0), e->GetNomPrenom());
        EXPECT_EQ(row->text(1), e->Classe->GetLibelle());
        EXPECT_EQ(row->text(2), c.mail1);
        EXPECT_EQ(row->text(3), c.mail2);
        EXPECT_EQ(row->parent()->text(0), e->Classe->GetLibelle());
    }
    // Only the classes of the listed pupils remain, with only those pupils.
    int rows = 0;
    for (int i = 0; i < wizard->tvEleve2->topLevelItemCount(); ++i)
        rows += wizard->tvEleve2->topLevelItem(i)->childCount();
    // Each expected pupil was found above, so an equal total means that nobody else is listed.
    // Here that total is 3.
    EXPECT_EQ(rows, listed);
    for (int i = 0; i < wizard->tvEleve2->topLevelItemCount(); ++i)
        EXPECT_GT(wizard->tvEleve2->topLevelItem(i)->childCount(), 0);
    EXPECT_LE(wizard->tvEleve2->topLevelItemCount(), listed);
    EXPECT_EQ(wizard->tvEleve2->headerItem()->text(1), QStringLiteral("Nombre d'élève"));
    EXPECT_EQ(wizard->lblNbEleves->text(), QStringLiteral("0 élève"));

    // A class tick ticks its pupils, unless btnEleve is down.
    QTreeWidgetItem *classe = PupilRow(both)->parent();
    // Counted from the tree, since the three listed pupils may or may not share a class. The label
    // takes its "s" only above one: "1 élève", "2 élèves".
    const int inClass = classe->childCount();
    const struct
    {
        bool eleveSeul;
        Qt::CheckState pupils;
        QString count;
    } ticks[] = {{false, Qt::Checked, QStringLiteral("%1 élève%2").arg(inClass).arg(inClass > 1 ? "s" : "")},
                 {true, Qt::Unchecked, QStringLiteral("0 élève")}};
    for (const auto &t : ticks) {
        SCOPED_TRACE(t.eleveSeul);
        // Clears the ticks of the round before. Without it the class would already be ticked in
        // the second round, so setting it again would change nothing, and its pupils would still
        // be ticked.
        wizard->SpeedButton1->click();
        wizard->btnEleve->setChecked(t.eleveSeul);
        classe->setCheckState(0, Qt::Checked);
        for (int j = 0; j < classe->childCount(); ++j)
            EXPECT_EQ(classe->child(j)->checkState(0), t.pupils);
        EXPECT_EQ(wizard->lblNbEleves->text(), t.count);
    }
    // Ticks all the listed pupils, which gives "3 élèves"; unticking one below must bring the
    // label to "2 élèves".
    wizard->SpeedButton2->click();
    EXPECT_EQ(wizard->lblNbEleves->text(), QStringLiteral("%1 élèves").arg(listed));
    PupilRow(first)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(wizard->lblNbEleves->text(), QStringLiteral("%1 élève%2").arg(listed - 1).arg(listed - 1 > 1 ? "s" : ""));
}

// Titles of each page and the rules for leaving it forward.
TEST_F(MailWizard, PagesAndTheirLeavingRules)
{
    GiveMails(1);
    Open();
    // Replaces the pause of the blinking field with one that returns at once, so the refused first
    // page does not hold up the test. The previous function is put back at the end.
    const BlinkPause before = SetBlinkPause([](QWidget *, int) {});
    const int id = Present().first()->ELEVE_ID;
    // One row a page, in the order the wizard shows them. `fill` does what the page requires; it
    // is null for the attachment page, which can be left as it is. The lambdas run only when their
    // page is reached.
    const struct
    {
        int page;
        QString title;
        std::function<void()> fill;
        QString warning; // empty: a required field blinks instead of a box
    } pages[] = {
        {TFrmAssistantEnvoiMail::PageSujet, QStringLiteral("Envoi de courriers électroniques "),
         [&] { wizard->edLibelle->setText(QStringLiteral("Sujet")); }, QString()},
        {TFrmAssistantEnvoiMail::PageContenu, QStringLiteral("Création du contenu du mail"),
         [&] { wizard->richDocument->setPlainText(QStringLiteral("Texte")); },
         QStringLiteral("Veuillez rédiger un contenu pour votre courriel.")},
        {TFrmAssistantEnvoiMail::PageEleves, QStringLiteral("Vérification des données"),
         [&] { PupilRow(id)->setCheckState(0, Qt::Checked); }, QStringLiteral("Veuillez sélectionner les élèves concernés.")},
        {TFrmAssistantEnvoiMail::PagePieceJointe, QStringLiteral("Vérification des données"), nullptr, QString()},
        {TFrmAssistantEnvoiMail::PageSuivi, QStringLiteral("Vérification des données"),
         [&] { wizard->rbNon->setChecked(true); }, QStringLiteral("Veuillez opter pour un choix.")},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.page);
        ASSERT_EQ(wizard->PageIndex(), p.page);
        EXPECT_EQ(wizard->lblTitre->text(), p.title);
        if (p.fill) {
            // Spaces and line breaks alone must count as an empty body, so the page is tried with
            // those before it gets real text.
            if (p.page == TFrmAssistantEnvoiMail::PageContenu)
                wizard->richDocument->setPlainText(QStringLiteral("  \n "));
            // A new responder for each page, so Shown() holds only the boxes of this one refusal.
            ScriptedMessageResponder boxes{MessageAnswer::Ok};
            EXPECT_FALSE(wizard->Suivant());
            EXPECT_EQ(wizard->PageIndex(), p.page);
            if (p.warning.isEmpty()) {
                EXPECT_TRUE(boxes.Shown().isEmpty());
                // The required field gets the focus as well, so the user can type the missing
                // subject straight away.
                EXPECT_EQ(wizard->focusWidget(), wizard->edLibelle);
            } else {
                ASSERT_EQ(boxes.Shown().size(), 1);
                EXPECT_EQ(boxes.Shown()[0].text, p.warning);
            }
            p.fill();
        }
        // After the fill the same step must succeed, which shows that the refusal depended on the
        // missing entry alone.
        EXPECT_TRUE(wizard->Suivant());
    }
    EXPECT_EQ(wizard->PageIndex(), TFrmAssistantEnvoiMail::PageFin);
    EXPECT_EQ(wizard->lblTitre->text(), QStringLiteral("Fin de l'assistant d'envoi de mail vers les responsables"));
    EXPECT_FALSE(wizard->btnSuivant->isVisible());
    EXPECT_TRUE(wizard->btnTerminer->isVisible() && wizard->btnTerminer->isEnabled());
    EXPECT_EQ(ListedNames(), QStringList{ecole->GetEleveById(id)->GetNomPrenom()});
    // The column heads stay hidden while the list merely names the recipients; after refusals they
    // are shown, as the retry test checks.
    EXPECT_FALSE(wizard->ListView1->header()->isVisible());
    EXPECT_EQ(wizard->lblStatutEnvoi->text(),
              QStringLiteral("Votre courriel est prêt à être envoyé chez les responsables des élèves suivants :"));
    SetBlinkPause(before);
}

// The toolbar shows the selection's format and never writes it back; Tahoma
// on entering the body page; the writing area inset; selection-only actions.
TEST_F(MailWizard, EditorToolbarFollowsTheSelection)
{
    Open();
    wizard->edLibelle->setText(QStringLiteral("Sujet"));
    ASSERT_TRUE(wizard->Suivant());
    EXPECT_EQ(wizard->cmbFontName->currentText(), QStringLiteral("Tahoma"));
    EXPECT_EQ(wizard->richDocument->currentCharFormat().fontFamilies().toStringList().value(0), QStringLiteral("Tahoma"));
    EXPECT_EQ(wizard->richDocument->Insets(), QMargins(56, 22, 56, 0));
    EXPECT_EQ(wizard->edFontSize->value(), 10);
    QStringList menu;
    for (QAction *a : wizard->pmEditeur->actions())
        if (!a->isSeparator())
            menu << a->text();
    EXPECT_EQ(menu, (QStringList{"Annuler", "Couper", "Copier", "Coller", "Supprimer", "Sélectionner tout"}));

    // "Normal " at 10, "Gras" bold at 14 centred in its own paragraph.
    QTextEdit *ed = wizard->richDocument;
    ed->setPlainText(QStringLiteral("Normal\nGras"));
    QTextCursor c(ed->document());
    // Moves to the start of the second paragraph, then extends to its end, so that "Gras" alone is
    // selected.
    c.movePosition(QTextCursor::NextBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    ed->setTextCursor(c);
    // Cutting and deleting need a selection, and there is one now. The end of the test checks the
    // opposite case with copying.
    EXPECT_TRUE(wizard->btnCut->isEnabled() && wizard->actSupprimer->isEnabled());
    wizard->btnBold->click();
    wizard->edFontSize->setValue(14);
    wizard->btnAlignCenter->click();
    EXPECT_EQ(ed->textCursor().charFormat().fontWeight(), QFont::Bold);

    QTextCursor debut(ed->document());
    ed->setTextCursor(debut);
    // The size of the plain paragraph is read, not assumed. It must differ from 14, or the size
    // check in the loop could not tell the two paragraphs apart.
    const int base = wizard->edFontSize->value();
    ASSERT_NE(base, 14);
    // Taken after the formatting above. If showing a format in the toolbar also applied it to the
    // text, this number would grow during the loop.
    const int undoSteps = ed->document()->availableUndoSteps();
    const struct
    {
        int block;
        bool bold, centre;
        int size;
    } places[] = {{0, false, false, base}, {1, true, true, 14}, {0, false, false, base}};
    for (const auto &p : places) {
        SCOPED_TRACE(p.block);
        // Selects the whole paragraph. The table visits plain, formatted and plain again, so the
        // buttons have to switch on and also off.
        QTextCursor at(ed->document()->findBlockByNumber(p.block));
        at.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        ed->setTextCursor(at);
        EXPECT_EQ(wizard->btnBold->isChecked(), p.bold);
        EXPECT_EQ(wizard->btnAlignCenter->isChecked(), p.centre);
        EXPECT_EQ(wizard->btnAlignLeft->isChecked(), !p.centre);
        EXPECT_EQ(wizard->edFontSize->value(), p.size);
    }
    // Following the selection changed nothing in the document.
    EXPECT_EQ(ed->document()->availableUndoSteps(), undoSteps);
    // Moving without keeping the anchor drops the selection, and copying must then be disabled in
    // the toolbar and in the menu alike.
    ed->moveCursor(QTextCursor::End);
    EXPECT_FALSE(wizard->btnCopy->isEnabled() || wizard->actCopier->isEnabled());
}

// A file another program holds locked is refused with the warning; a free
// one is shown and can be removed again.
TEST_F(MailWizard, AttachmentRefusedWhileAnotherProgramHoldsIt)
{
    Open();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("convocation.pdf"));
    {
        // The inner block closes the file before the lock is taken, leaving the descriptor below
        // as its only holder.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
    }
    // A flock lock belongs to the open file description, so another open of the same path
    // conflicts with it even inside one process. That lets the test play the other program itself.
    const int holder = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0); // another open file: as another program
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        // The click runs a modal file dialog, which would wait for a user; the handler chooses the
        // file and accepts in their place.
        ScopedModalHandler choose([&](QDialog &d) {
            auto &dialog = dynamic_cast<QFileDialog &>(d);
            dialog.selectFile(path);
            // QFileDialog declares accept() as protected while it is public in QDialog. The call
            // through the base is virtual, so the file dialog's own version still runs.
            static_cast<QDialog &>(dialog).accept();
            return int(QDialog::Accepted);
        });
        wizard->btnAjoutPieceJointe->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Ce fichier est déjà ouvert dans une autre application.\r\n"
                                                         "Veuillez fermer cette application avant de joindre le fichier."));
        EXPECT_TRUE(wizard->lblPieceJointe->text().isEmpty());
    }
    ::close(holder);
    // Closing the descriptor released the lock, so the very file that was refused is now accepted.
    // JoindreFichier is called directly, without the dialog.
    EXPECT_TRUE(wizard->JoindreFichier(path));
    EXPECT_EQ(wizard->lblPieceJointe->text(), QDir::toNativeSeparators(path));
    // isHidden() reports the button's own state. isVisible() would also be false merely because
    // the wizard is still on its first page.
    EXPECT_TRUE(wizard->btnAjoutPieceJointe->isHidden());
    EXPECT_FALSE(wizard->btnSupprimePieceJointe->isHidden());
    wizard->btnSupprimePieceJointe->click();
    EXPECT_TRUE(wizard->lblPieceJointe->text().isEmpty());
    EXPECT_FALSE(wizard->btnAjoutPieceJointe->isHidden());
}

// 60 addresses: three mails to the school's address with 26, 25 and 9 blind
// copies, in the tree's order, each pupil's two responsables logged.
TEST_F(MailWizard, SendsBlindCopyBatchesAndLogsBothResponsables)
{
    // 30 pupils with two addresses each make the 60 addresses.
    const QList<int> ids = GiveMails(30);
    Open();
    ToEndPage(ids, true);
    QStringList expected;
    for (TEleve *e : Present().mid(0, 30))
        expected << Mail1(e->ELEVE_ID) << Mail2(e->ELEVE_ID);

    // Counts the messages-sent event. Qt delivers application-defined event types to customEvent,
    // and adding the comparison adds 1 for that type and 0 for others.
    class Count : public QWidget
    {
    public:
        int n = 0;
        void customEvent(QEvent *e) override { n += e->type() == QEvent::Type(MSG_MESSAGES_ENVOYES); }
    } receiver;
    RegisterMessageReceiver(&receiver);
    wizard->Terminer();

    const QList<QStringList> bcc = ReceivedBcc();
    ASSERT_EQ(bcc.size(), 3);
    EXPECT_EQ(bcc[0], expected.mid(0, 26));
    EXPECT_EQ(bcc[1], expected.mid(26, 25));
    // The first two mails took 26 + 25 = 51 addresses, so the last one starts at index 51 and
    // carries the remaining 9.
    EXPECT_EQ(bcc[2], expected.mid(51));
    const QMap<int, int> log = FollowUp();
    EXPECT_EQ(log.size(), 30);
    for (int id : ids)
        EXPECT_EQ(log.value(id), 2) << id;
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_FALSE(wizard->ErreursEnAttente());
    EXPECT_EQ(wizard->lblPourcentage->text(), QStringLiteral("100%"));
    // The receiver is told once for the whole sending, not once for each of the three mails.
    EXPECT_EQ(receiver.n, 1);
}

// A refused batch goes again address by address; only the pupils of
// addresses refused again stay listed and ticked; "Réessayer" sends to
// exactly them (both addresses); a clean retry closes the wizard.
TEST_F(MailWizard, RefusedBatchRetriedAddressByAddressThenRetryOnlyTheFailed)
{
    const QList<int> ids = GiveMails(13); // 26 addresses: one batch
    const int a = ids[2], b = ids[5], c = ids[9];
    const QString bad = QStringLiteral("refus@@familles.example"); // the peer refuses it at RCPT
    // The three pupils differ in what can get through: nothing for `a`, only the first address for
    // `b`, only the second for `c`.
    SetMails(a, bad, bad);
    SetMails(b, Mail1(b), bad);
    SetMails(c, bad, Mail2(c));
    Open();
    ToEndPage(ids, true);
    wizard->Terminer();

    // No batch got through: 24 single mails.
    QStringList expectedSingles;
    for (int id : ids) {
        for (const QString &m : {Mail1(id), Mail2(id)})
            if (!((id == a) || (id == b && m == Mail2(b)) || (id == c && m == Mail1(c))))
                expectedSingles << m;
    }
    // The lists are compared in order: pupils as in the tree, the first responsable before the
    // second.
    EXPECT_EQ(ReceivedTo(), expectedSingles);
    const QStringList failed = {ecole->GetEleveById(a)->GetNomPrenom(), ecole->GetEleveById(b)->GetNomPrenom(),
                                ecole->GetEleveById(c)->GetNomPrenom()};
    EXPECT_EQ(ListedNames(), failed);
    for (int i = 0; i < wizard->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = wizard->ListView1->topLevelItem(i);
        EXPECT_EQ(MailRowState(row), kMailRefuse);
        EXPECT_TRUE(row->text(2).startsWith(QStringLiteral("SMTP.Send : "))) << row->text(2).toStdString();
    }
    // Only addresses that were accepted leave an entry: none for `a`, one each for `b` and `c`,
    // and two for an untouched pupil.
    const QMap<int, int> log = FollowUp();
    EXPECT_EQ(log.value(a), 0);
    EXPECT_EQ(log.value(b), 1);
    EXPECT_EQ(log.value(c), 1);
    EXPECT_EQ(log.value(ids[0]), 2);
    // Ticked now: the failed pupils only.
    for (int id : ids)
        EXPECT_EQ(PupilRow(id)->checkState(0) == Qt::Checked, id == a || id == b || id == c) << id;
    EXPECT_TRUE(wizard->ErreursEnAttente());
    EXPECT_TRUE(wizard->PanErreur->isVisible());
    EXPECT_TRUE(wizard->ListView1->header()->isVisible());
    EXPECT_EQ(wizard->btnTerminer->text(), QStringLiteral("Réessayer"));
    EXPECT_FALSE(wizard->btnPrecedent->isEnabled());
    EXPECT_EQ(wizard->lblStatutEnvoi->text(),
              QStringLiteral("Votre courriel n'a pas été envoyé chez les responsables des élèves suivants :"));
    // Closing the window and rejecting the dialog are separate ways out, and both have to be
    // blocked.
    wizard->close();
    wizard->reject();
    EXPECT_TRUE(wizard->isVisible()); // not while refusals wait

    // B's second address is right now; A and C still refused.
    PupilRow(b)->setText(3, Mail2(b));
    // The retry takes its addresses from the rows' columns 2 and 3, so correcting a row is enough
    // and the database is not touched.
    wizard->Terminer();
    QStringList retried = ReceivedTo();
    // Both lists are sorted because this step checks who is written to, not in which order. B's
    // first address is in it again although it was already reached in the first round: a retry
    // covers the pupil, not the single address.
    retried.sort();
    QStringList expectedRetry = {Mail1(b), Mail2(b), Mail2(c)};
    expectedRetry.sort();
    EXPECT_EQ(retried, expectedRetry);
    EXPECT_EQ(ListedNames(), (QStringList{failed[0], failed[2]}));
    // Each refused address adds its own error text to the row, so A shows two and C, whose second
    // address works, shows one.
    for (int i = 0; i < wizard->ListView1->topLevelItemCount(); ++i)
        EXPECT_EQ(wizard->ListView1->topLevelItem(i)->text(2).count(QStringLiteral("SMTP.Send : ")),
                  wizard->ListView1->topLevelItem(i)->text(0) == failed[0] ? 2 : 1);
    EXPECT_TRUE(wizard->isVisible());
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(wizard->grab().save(folder + QStringLiteral("/assistant-mail-erreurs.png"), "PNG"));

    // Everyone reachable: one batch to the two pupils left, and the wizard closes.
    PupilRow(a)->setText(2, Mail1(a));
    PupilRow(a)->setText(3, Mail2(a));
    PupilRow(c)->setText(2, Mail1(c));
    wizard->Terminer();
    EXPECT_EQ(ReceivedBcc(), (QList<QStringList>{{Mail1(a), Mail2(a), Mail1(c), Mail2(c)}}));
    EXPECT_FALSE(wizard->ErreursEnAttente());
    EXPECT_TRUE(wizard->PanErreur->isHidden());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_FALSE(wizard->isVisible());
}

// The error report: the list's rows under the report's name, the school and
// the year, the information column 400 pixels wide (381 units at 96 dpi).
TEST_F(MailWizard, ErrorReportPrintsTheRefusedPupils)
{
    const QList<int> ids = GiveMails(2);
    // The second pupil keeps a single, refused address, so the report has exactly one row, while
    // the first pupil is reached and must not appear in it.
    SetMails(ids[1], QStringLiteral("refus@@familles.example"), QString(), 0);
    Open();
    ToEndPage(ids, false);
    wizard->Terminer();
    ASSERT_EQ(wizard->ListView1->topLevelItemCount(), 1);
    const QString erreur = wizard->ListView1->topLevelItem(0)->text(2);
    ASSERT_FALSE(erreur.isEmpty());

    QList<QStringList> pages;
    double largeur = 0;
    // The handler is given the report document when the link asks for a preview, and copies the
    // texts out while the document is at hand.
    SetReportPreviewHandler([&](TReportDocument &document) {
        for (const TReportPage &page : document.Pages())
            pages << page.Texts();
        // The reason wraps in its cell: its first line gives the width.
        for (const QString &texte : document.Pages().front().Texts())
            if (texte.size() > 10 && erreur.startsWith(texte))
                if (const auto *t = document.Pages().front().FindText(texte))
                    largeur = t->rect.width();
        return true;
    });
    wizard->fpurlImpression->linkActivated(QStringLiteral("#"));
    // The handler captures `pages`, `largeur` and `erreur` by reference, so it is removed before
    // they go out of scope.
    SetReportPreviewHandler(nullptr);
    ASSERT_EQ(pages.size(), 1);
    const QStringList expected = {GlobalParams.NOM_ECOLE, ecole->GetLibelleAnneeScolaire(), kRapportErreursMail,
                                  QStringLiteral("Nom"), QStringLiteral("Classe"), QStringLiteral("Information"),
                                  ecole->GetEleveById(ids[1])->GetNomPrenom(), ecole->GetEleveById(ids[1])->Classe->GetLibelle(),
                                  erreur};
    // The error may be spread over several lines and is then found only in the page's texts joined
    // by spaces. The other texts must each appear whole.
    for (const QString &t : expected)
        EXPECT_TRUE(pages[0].contains(t) || (t == erreur && pages[0].join(QLatin1Char(' ')).contains(t)))
            << t.toStdString() << " in " << pages[0].join('|').toStdString();
    EXPECT_FALSE(pages[0].contains(ecole->GetEleveById(ids[0])->GetNomPrenom()));
    // 381 less 4 is 377, and one unit either way is allowed for rounding.
    EXPECT_NEAR(largeur, 381 - 4, 1);   // less the memo's padding
}

// The body: the library's HTML unchanged ("Â" kept), or the editor's plain
// text as the text part when the library makes no HTML; the other
// arguments of the call.
TEST_F(MailWizard, BodyIsTheHtmlOrThePlainTextFallback)
{
    const QList<int> ids = GiveMails(1);
    const struct
    {
        const char *name;
        QString html;
    } cases[] = {{"html kept as made", QStringLiteral("<p>Â bientôt</p>")}, {"no html", QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCommFolder fake;
        fake.Use();
        // Sets the result of the conversion: HTML in the first case, and an empty string in the
        // second to force the plain-text fallback.
        fake.Script("ConvertRTFToHTML", 0, c.html);
        // Cleared in each round, so that a handle from the round before is not used with this
        // round's fake folder.
        GlobalVar.CommLibrary = nullptr;
        Open();
        ToEndPage(ids, false, QStringLiteral("Ligne 1\nÂ bientôt"));
        wizard->Terminer();
        QList<FakeCall> mails;
        // The fake records other calls too, such as the conversion, so the sending is picked out
        // by name. The pupil's two addresses fit in one batch, hence a single call.
        for (const FakeCall &call : fake.TakeCalls())
            if (call.call == QStringLiteral("SendMail"))
                mails << call;
        ASSERT_EQ(mails.size(), 1);
        const QStringList &args = mails[0].args;
        // server, user, password, port, security, subject, from name, from address, to, bcc, text, html, file
        EXPECT_EQ(args.mid(0, 5), (QStringList{GlobalParams.SMTP_SRV, GlobalParams.SMTP_USER, GlobalParams.SMTP_PASS,
                                               QString::number(GlobalParams.SMTP_PORT), "2"}));
        // The school is both sender and visible recipient; the responsables appear only in the
        // blind copies, joined by a comma without a space.
        EXPECT_EQ(args.mid(5, 5), (QStringList{"Réunion des parents", GlobalParams.EMAIL_SNDR, kEcoleMail, kEcoleMail,
                                               Mail1(ids[0]) + "," + Mail2(ids[0])}));
        // Only one of the two body arguments is filled: with HTML the text part is empty, without
        // it the editor's text is passed, line break included.
        EXPECT_EQ(args[10], c.html.isEmpty() ? QStringLiteral("Ligne 1\nÂ bientôt") : QString());
        EXPECT_EQ(args[11], c.html);
        EXPECT_EQ(args[12], QString());
    }
}

// The command opens the wizard modally with the year, only with a server;
// without one it says at once which setting to fill in, and where.
TEST_F(MailWizard, CommandNeedsTheSmtpServer)
{
    const QString missing = QStringLiteral(
        "Aucun serveur de courrier sortant n'est configuré. Renseignez « Serveur de courier sortant (SMTP) » "
        "dans Fichier > Paramètres de l'école, page « Courrier électronique ».");
    // A server name made only of spaces must be treated like an empty one, hence the trimmed() in
    // the checks below.
    for (const QString &server : {QString(), QStringLiteral("  "), QStringLiteral("127.0.0.1")}) {
        SCOPED_TRACE(server.toStdString());
        GlobalParams.SMTP_SRV = server;
        // An answer is scripted only when the warning is due; with a server set, no box is
        // expected at all.
        ScriptedMessageResponder boxes;
        if (server.trimmed().isEmpty())
            boxes.Script(MessageAnswer::Ok);
        int shown = 0;
        ScopedModalHandler handler([&](QDialog &d) {
            ++shown;
            auto *w = dynamic_cast<TFrmAssistantEnvoiMail *>(&d);
            EXPECT_NE(w, nullptr);
            // Guards against a different dialog, so that it fails the check instead of
            // dereferencing null.
            EXPECT_EQ(w ? w->Ecole() : nullptr, ecole.get());
            EXPECT_EQ(d.windowTitle(), TFrmAssistantEnvoiMail::kTitre);
            return int(QDialog::Rejected);
        });
        const bool opened = OuvreAssistantEnvoiMail(ecole.get(), nullptr);
        // The handler answers Rejected, yet the command must return true: the result says whether
        // the wizard was opened, not how it was closed.
        EXPECT_EQ(opened, !server.trimmed().isEmpty());
        EXPECT_EQ(shown, opened ? 1 : 0);
        QStringList texts;
        for (const MessageRequest &b : boxes.Shown())
            texts << b.text;
        EXPECT_EQ(texts, opened ? QStringList{} : QStringList{missing});
    }
}

} // namespace mailwizardtest
