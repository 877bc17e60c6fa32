#include "core/SchoolServices.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Messages.h"
#include "core/tests/comm/FakeComm.h"

#include <QTemporaryDir>

namespace {

// The verification mail of the parameters window, through the stand-in library.
class TestMail : public ::testing::Test
{
protected:
    TestMail() : saved(GlobalParams)
    {
        GlobalParams.SMTP_SRV = QStringLiteral("smtp.ecole.be");
        GlobalParams.SMTP_PORT = 587;
        GlobalParams.EMAIL_SNDR = QStringLiteral("Athénée Valdurix");
        GlobalParams.EMAIL_RSPN = QStringLiteral("secretariat@ecole.be");
        fake.Use();
    }
    // Runs even when an ASSERT has left the test body early, so the changed settings do not reach
    // the next test.
    ~TestMail() override { GlobalParams = saved; }

    TQuioGlobalParams saved;
    FakeCommFolder fake;
};

// SendMail's arguments: server, user, password, port, security, subject,
// sender's name and address, recipients, bcc, text body, HTML body, attachment.
enum MailArg {
    Server,
    User,
    Password,
    Port,
    Security,
    Subject,
    FromName,
    FromAddress,
    To,
    Bcc,
    Text,
    Html,
    Attachment
};

// Expected security: 2 whenever TLS is on, otherwise 1 with both user and password, otherwise 0. A
// user without a password therefore still gives 0.
TEST_F(TestMail, SubjectSenderSecurityAndBody)
{
    struct Case
    {
        const char *user, *password;
        bool tls;
        const char *html; // the conversion's answer
        int security;
    };
    const Case cases[] = {
        {"", "", false, "<p>ok</p>", 0},
        {"secretariat", "mdp", false, "<p>ok</p>", 1},
        {"secretariat", "", false, "<p>ok</p>", 0},
        {"", "", true, "", 2},
        {"secretariat", "mdp", true, "", 2},
    };
    const QString plain = QStringLiteral("QUIO est correctement configuré pour l'envoi de vos mails !\n\n\n"
                                         "Ce message a été envoyé à partir d'QUIO version ") +
                          GetProgramVersion() + QLatin1Char('\n');
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password + (c.tls ? " tls" : ""));
        ScriptedMessageResponder noBox;
        GlobalParams.SMTP_USER = QLatin1String(c.user);
        GlobalParams.SMTP_PASS = QLatin1String(c.password);
        GlobalParams.SMTP_TLS = c.tls;
        fake.Script("ConvertRTFToHTML", 0, QLatin1String(c.html));
        fake.Script("SendMail", 0);
        // Empties the log so that the next take holds this row's calls alone.
        fake.TakeCalls();
        EXPECT_TRUE(SendTestMail(QStringLiteral("direction@ecole.be")));
        QList<FakeCall> calls = fake.TakeCalls();
        // Other exports log too, dxInitialize among them. With those removed, index 0 must be the
        // conversion and index 1 the mail.
        calls.removeIf([](const FakeCall &f) {
            return f.call != QLatin1String("ConvertRTFToHTML") && f.call != QLatin1String("SendMail");
        });
        ASSERT_EQ(calls.size(), 2);
        // The rich text: the title at 16 points, the version line at 8.
        const QString rtf = calls[0].args.value(0);
        EXPECT_TRUE(rtf.startsWith(QLatin1String("{\\rtf1"))) << rtf.toStdString();
        // RTF counts font sizes in half-points, so 16 points is fs32 and 8 points is fs16.
        EXPECT_TRUE(rtf.contains(QLatin1String("\\fs32"))) << rtf.toStdString();
        EXPECT_TRUE(rtf.contains(QLatin1String("\\fs16"))) << rtf.toStdString();
        EXPECT_TRUE(rtf.contains(QLatin1String("correctement configur"))) << rtf.toStdString();
        const QStringList &a = calls[1].args;
        ASSERT_EQ(a.size(), 13);
        EXPECT_EQ(a[Server], QStringLiteral("smtp.ecole.be"));
        EXPECT_EQ(a[Port], QStringLiteral("587"));
        EXPECT_EQ(a[Security], QString::number(c.security));
        EXPECT_EQ(a[User], QLatin1String(c.user));
        EXPECT_EQ(a[Password], QLatin1String(c.password));
        EXPECT_EQ(a[Subject], QStringLiteral("Logiciel QUIO : Courriel de vérification"));
        EXPECT_EQ(a[FromName], QStringLiteral("Athénée Valdurix"));
        EXPECT_EQ(a[FromAddress], QStringLiteral("secretariat@ecole.be"));
        EXPECT_EQ(a[To], QStringLiteral("direction@ecole.be"));
        EXPECT_EQ(a[Bcc], QString());
        EXPECT_EQ(a[Attachment], QString());
        // Without HTML the plain text goes as the text body.
        EXPECT_EQ(a[Html], QLatin1String(c.html));
        // An empty answer has a zero first character, so the plain text is expected; otherwise the
        // text body must be empty.
        EXPECT_EQ(a[Text], *c.html ? QString() : plain);
        EXPECT_TRUE(noBox.Shown().isEmpty());
    }
}

TEST_F(TestMail, TheLibrarysErrorIsShownAndNothingElse)
{
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    // Result 1 means failure here, and the reply is the error text that must end the box
    // unchanged.
    fake.Script("SendMail", 1, QStringLiteral("535 Authentification refusée"));
    EXPECT_FALSE(SendTestMail(QStringLiteral("direction@ecole.be")));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral("Votre courriel de vérification n'a pas été envoyé.\r\n"
                             "Le message d'erreur est le suivant : 535 Authentification "
                             "refusée"));
}

TEST_F(TestMail, WithoutTheLibraryNothingIsSent)
{
    QTemporaryDir empty;
    // Comes after the fixture's fake.Use(), so that the loader looks in a folder with no library
    // file.
    SetCommLibraryFolderForTests(empty.path());
    ScriptedMessageResponder boxes{MessageAnswer::Ok}; // the loader's missing-file box
    EXPECT_FALSE(SendTestMail(QStringLiteral("direction@ecole.be")));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(boxes.Shown()[0].text.contains(CommLibraryFileName()));
    EXPECT_TRUE(fake.TakeCalls().isEmpty());
}

} // namespace
