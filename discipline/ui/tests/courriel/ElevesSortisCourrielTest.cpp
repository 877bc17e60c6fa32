// The early-exit letter e-mailed to the families through the local SMTP
// peer: both responsible persons, the mail date, a refused address retried
// then abandoned.
#include "discipline/ui/Frm_ElevesSortis.h"

#include "absences/AbsencesSchema.h"
#include "absences/Class_EntreeSortie.h"
#include "core/CommLibrary.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "documents/DocumentsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSettings>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using mailpeers::MailPki;
using mailpeers::SmtpPeer;

struct SchemaSortisCourriel
{
    SchemaSortisCourriel()
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
        RegisterDocumentsSchema();
    }
};

// The private base registers the four schemas before env and school are built. The constructor
// body runs after all the members, the form included, so the mail settings made there count for
// what is read from then on.
class SortisCourriel : private SchemaSortisCourriel, public ::testing::Test
{
protected:
    // One set of certificates and one SMTP peer serve the whole suite. The certificates come first
    // because the peer's listener is described by their file paths, and teardown goes in the
    // reverse order.
    static void SetUpTestSuite()
    {
        pki = new MailPki;
        peer = new SmtpPeer(
            {QStringLiteral("tls:tls:") + pki->Cert("server") + QLatin1Char(':') + pki->Key("server")});
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }

    SortisCourriel()
    {
        {
            // The inner block destroys the QSettings object, which writes comm.ini to disk before
            // the environment variable points to it.
            QSettings s(m_reglages.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
            s.setValue(QStringLiteral("Tls/CaFile"), pki->CaFile());
            s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
            s.setValue(QStringLiteral("Reseau/DelaiTotal"), 30);
        }
        qputenv("QUIO_COMM_SETTINGS", m_reglages.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
        // The whole global record is copied before any field changes, so the destructor can put
        // everything back at once.
        m_params = GlobalParams;
        // The family's address of the pupil record's address tab.
        GlobalParams.SIEL_MAIL = true;
        GlobalParams.SMTP_SRV = QStringLiteral("127.0.0.1");
        // The port is asked of the running peer, so the suite must be set up before a fixture is
        // built.
        GlobalParams.SMTP_PORT = peer->Port(QStringLiteral("tls"));
        GlobalParams.SMTP_USER = QString::fromUtf8(SmtpPeer::kUser);
        GlobalParams.SMTP_PASS = QString::fromUtf8(SmtpPeer::kPassword);
        GlobalParams.SMTP_TLS = true;
        GlobalParams.EMAIL_RSPN = QStringLiteral("educateurs@deuxrives.example");
        GlobalParams.EMAIL_SNDR = QStringLiteral("Éducateurs des Deux Rives");
        GlobalParams.TOTPERIODE = 8;
        // Starting from an empty handle means that the destructor unloads only a library that was
        // loaded during the test.
        GlobalVar.CommLibrary = nullptr;
        SetCommLibraryFolderForTests(QString());
        // The same day as mercredi, at 16:00, after the three exits; the dated subject and the
        // mail date expected below depend on it.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 16, 0, 0));
        // The peer is shared by the suite, so mails and events left by an earlier test are drained
        // before this one counts its own.
        peer->Take();
        peer->TakeEvents();
    }
    ~SortisCourriel() override
    {
        if (GlobalVar.CommLibrary)
            UnloadCommLibrary(GlobalVar.CommLibrary);
        GlobalVar.CommLibrary = nullptr;
        qunsetenv("QUIO_COMM_SETTINGS");
        GlobalParams = m_params;
        Clock::Reset();
    }

    int P(int i) const { return school.studentIds.at(i); }
    // Only updates, so the pupil must already have an ADRESSE row; without one nothing changes and
    // no error is raised here. A flg2 of 1 lets the second person receive mail, as long as the
    // pupil's own address is filled too.
    static void Adresse(int eleve, const QString &mail, int flg2, const QString &mail2)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE ADRESSE SET MAIL = :sMail, RESPONSABLE2_MAIL = :sMail2, "
                                   "FLG_RESPONSABLE2_MAIL = :iFlg WHERE ELEVE_ID = :iId"));
        q.ParamByName(QStringLiteral("sMail")).SetAsString(mail);
        q.ParamByName(QStringLiteral("sMail2")).SetAsString(mail2);
        q.ParamByName(QStringLiteral("iFlg")).SetAsInteger(flg2);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleve);
        q.ExecSQL();
    }
    // Counts rows for each mail, not for each pupil: a letter sent to two persons gives 2.
    static int Journal(int eleve)
    {
        return FirstValue(QStringLiteral(
                              "SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE TYPE_COMMUNIC = 3 AND ELEVEID = %1")
                              .arg(eleve))
            .toInt();
    }
    // Ticks these pupils' rows only.
    void Coche(const QList<int> &eleves)
    {
        // Rows outside the list are unticked as well, so the choice made for an earlier click does
        // not carry over to the next one. The pupil's id is read from the user data of column 0.
        for (int i = 0; i < w.lvSorties->topLevelItemCount(); ++i) {
            QTreeWidgetItem *l = w.lvSorties->topLevelItem(i);
            l->setCheckState(0,
                             eleves.contains(l->data(0, Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // A pupil without a row gives "absent", so a missing row cannot pass for a row whose mail date
    // is still empty.
    QString DateMailAffichee(int eleve) const
    {
        for (int i = 0; i < w.lvSorties->topLevelItemCount(); ++i)
            if (w.lvSorties->topLevelItem(i)->data(0, Qt::UserRole).toInt() == eleve)
                return w.lvSorties->topLevelItem(i)->text(4);
        return QStringLiteral("absent");
    }
    static QString Html(const QJsonObject &m)
    {
        // The text of the parts is joined, so the checks on the body do not depend on which part
        // holds the letter.
        QString t;
        for (const QJsonValue &p : m.value("parts").toArray())
            t += p.toObject().value("text").toString();
        return t;
    }

    static inline MailPki *pki = nullptr;
    static inline SmtpPeer *peer = nullptr;
    QTemporaryDir m_reglages;
    decltype(GlobalParams) m_params;
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    ScriptedMessageResponder boxes;
    // Declared before w, so the form is destroyed first, while the school handed to its Init still
    // exists.
    std::unique_ptr<TEcole> ecole;
    TFrmElevesSortis w;
    const TDateTime mercredi = TDateTime::EncodeDate(2025, 1, 15);
};

} // namespace

TEST_F(SortisCourriel, BothResponsiblesMailedThenARefusedAddressAbandoned)
{
    // The second address is stored with a space on each side; the peer must receive it without
    // them.
    Adresse(P(0), QStringLiteral("famille.a@familles.example"), 1,
            QStringLiteral(" second.a@familles.example "));
    Adresse(P(1), QStringLiteral("famille.b@refuse.test"), 0, QString());
    // The second person is flagged and has an address, yet the pupil's own is empty: this is the
    // case where no mail goes out at all.
    Adresse(P(2), QString(), 1, QStringLiteral("second.c@familles.example"));
    {
        TEntreeSortie reg(8, mercredi);
        // The exits are at 10:30, 11:30 and 12:30 for i = 0, 1 and 2; the first is the time looked
        // for in the letter's body. They are recorded before Init, which must list the three
        // pupils.
        for (int i = 0; i < 3; ++i)
            reg.SetHeureSortie(P(i), mercredi, TDateTime::EncodeTime(10 + i, 30, 0));
    }
    ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(), std::nullopt,
                                     false);
    w.Init(ecole.get());
    ASSERT_EQ(w.lvSorties->topLevelItemCount(), 3);

    // The first address, then the second person's; nobody for the pupil
    // without an address of his own.
    Coche({P(0), P(2)});
    w.btnEmail->click();
    EXPECT_TRUE(boxes.Shown().isEmpty());
    const QList<QJsonObject> recus = peer->Take();
    // Two separate mails are expected, one for each person, rather than one mail with two
    // recipients. The assertion also protects the indexed reads in the loop.
    ASSERT_EQ(recus.size(), 2);
    const QString sujet = QStringLiteral("Sortie anticipée de ce 15 janvier 2025");
    const QStringList attendus = {QStringLiteral("famille.a@familles.example"),
                                  QStringLiteral("second.a@familles.example")};
    // The index pairs each mail with its address, so the order of sending is checked too: the
    // pupil's own address, then the second person's.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(attendus.at(i).toStdString());
        EXPECT_EQ(recus.at(i).value("rcpt_tos").toArray().first().toString(), attendus.at(i));
        EXPECT_EQ(recus.at(i).value("subject").toString(), sujet);
        EXPECT_EQ(recus.at(i).value("mail_from").toString(), QStringLiteral("educateurs@deuxrives.example"));
        const QString corps = Html(recus.at(i));
        // The searched text stops before the accented letter, so the check holds however the body
        // encodes it.
        EXPECT_TRUE(corps.contains(QStringLiteral("SORTIE ANTICIP"))) << corps.toStdString();
        EXPECT_TRUE(corps.contains(QStringLiteral("10:30")));
        // No permission on record: the letter does not claim one.
        EXPECT_FALSE(corps.contains(QStringLiteral("autorisation de sortie")));
    }
    EXPECT_EQ(DateMailAffichee(P(0)), FormatDateShort(mercredi));
    // Empty and not "absent": the pupil is still listed, only without a mail date.
    EXPECT_EQ(DateMailAffichee(P(2)), QString());
    // Each mail that went is logged once.
    EXPECT_EQ(Journal(P(0)), 2);
    EXPECT_EQ(Journal(P(2)), 0);

    // Refused at RCPT: retried once, then the run ends; no mail date, one
    // failure logged.
    boxes.Script(MessageAnswer::Yes);
    boxes.Script(MessageAnswer::No);
    Coche({P(1)});
    w.btnEmail->click();
    // No box had been shown before this click, so both come from the two attempts at the same
    // address.
    ASSERT_EQ(boxes.Shown().size(), 2);
    for (const MessageRequest &b : boxes.Shown())
        EXPECT_TRUE(b.text.startsWith(
            QStringLiteral("Une erreur s'est produite pendant l'envoi des e-mail (Code : ")))
            << b.text.toStdString();
    // A recipient refused at RCPT means that no message body was transmitted, so the peer has
    // nothing to hand over.
    EXPECT_TRUE(peer->Take().isEmpty());
    EXPECT_EQ(DateMailAffichee(P(1)), QString());
    // Two attempts but a single row: the log follows the outcome of the mail, not each try.
    EXPECT_EQ(Journal(P(1)), 1);
}
