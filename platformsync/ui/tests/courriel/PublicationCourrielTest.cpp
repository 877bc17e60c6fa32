// The year-end results mailed to the families through the school's own SMTP
// server: the communication library speaks TLS to the Python peer, only the
// delivered pupil gets his publication date.

#include "core/CommLibrary.h"
#include "platformsync/ui/tests/AccesEtResultatsFixture.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace accesresultatstest;

namespace {

// The peer and its certificates are shared by the whole suite, while the settings file, the global
// mail parameters and the two addresses are set again for each test. The pupils and windows come
// from PublicationFenetre.
class PublicationCourriel : public PublicationFenetre
{
protected:
    static void SetUpTestSuite()
    {
        PublicationFenetre::SetUpTestSuite();
        // The certificates come first: the argument that starts the peer is built from the
        // server's certificate and key.
        s_mailPki = new mailpeers::MailPki;
        s_peer = new mailpeers::SmtpPeer({QStringLiteral("tls:tls:") + s_mailPki->Cert("server") +
                                          QLatin1Char(':') + s_mailPki->Key("server")});
    }
    static void TearDownTestSuite()
    {
        // Undone in the reverse order of SetUpTestSuite: the peer, then the certificates it was
        // started with, and the base suite last.
        delete s_peer;
        delete s_mailPki;
        s_peer = nullptr;
        s_mailPki = nullptr;
        PublicationFenetre::TearDownTestSuite();
    }
    PublicationCourriel()
    {
        {
            // The inner scope ends the QSettings object, which writes its pending values to disk,
            // before the path of the file is handed over through the environment.
            QSettings s(m_reglages.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
            s.setValue(QStringLiteral("Tls/CaFile"), s_mailPki->CaFile());
            s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
            s.setValue(QStringLiteral("Reseau/DelaiTotal"), 30);
        }
        qputenv("QUIO_COMM_SETTINGS", m_reglages.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
        GlobalParams.SIEL_MAIL = false;
        GlobalParams.SMTP_SRV = QStringLiteral("127.0.0.1");
        // The port is asked of the running peer, so the test does not depend on a fixed number.
        GlobalParams.SMTP_PORT = s_peer->Port(QStringLiteral("tls"));
        GlobalParams.SMTP_USER = QString::fromUtf8(mailpeers::SmtpPeer::kUser);
        GlobalParams.SMTP_PASS = QString::fromUtf8(mailpeers::SmtpPeer::kPassword);
        GlobalParams.SMTP_TLS = true;
        GlobalParams.EMAIL_RSPN = QStringLiteral("direction@deuxrives.example");
        GlobalParams.EMAIL_SNDR = QStringLiteral("Direction des Deux Rives");
        // Starting from null means that no library of an earlier test is taken up again, and lets
        // the destructor tell whether there is one to unload.
        GlobalVar.CommLibrary = nullptr;
        SetCommLibraryFolderForTests(QString());
        // The result is dropped on purpose: the peer outlives a test, and mail left by an earlier
        // one must not be counted in this one.
        s_peer->Take();
        ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET MAIL = 'lea@familles.example' WHERE ELEVE_ID = %1").arg(m_ids[1]));
        ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET MAIL = 'famille@refuse.test' WHERE ELEVE_ID = %1").arg(m_ids[2]));
    }
    ~PublicationCourriel() override
    {
        // The window goes before the library is unloaded, so nothing in it can still call into the
        // library.
        m_main.reset();
        if (GlobalVar.CommLibrary)
            UnloadCommLibrary(GlobalVar.CommLibrary);
        GlobalVar.CommLibrary = nullptr;
        qunsetenv("QUIO_COMM_SETTINGS");
    }

    static inline mailpeers::MailPki *s_mailPki = nullptr;
    static inline mailpeers::SmtpPeer *s_peer = nullptr;
    // As a member it is removed only after the destructor's body, so comm.ini still exists while
    // the library is being unloaded.
    QTemporaryDir m_reglages;
};

TEST_F(PublicationCourriel, MailRunThroughTheSchoolServerDatesOnlyTheDeliveredPupil)
{
    Ouvre();
    TFrmSynchroResultat *f = OuvreResultats();
    ASSERT_TRUE(f);
    // Both pupils are ticked: one address is accepted, the other is refused, and a single run must
    // treat them differently.
    Noeud(f->tvNonPublier, m_ids[1])->setCheckState(0, Qt::Checked);
    Noeud(f->tvNonPublier, m_ids[2])->setCheckState(0, Qt::Checked);
    {
        // The answers are used in order: yes to the question, then Ok to the notice about one
        // pupil and Ok to the closing message.
        ScriptedMessageResponder boites{MessageAnswer::Yes, MessageAnswer::Ok, MessageAnswer::Ok};
        f->btnMail->click();
        // An ASSERT, because the three boxes are read by index just below.
        ASSERT_EQ(boites.Shown().size(), 3);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Voulez vous envoyer vos résultats via mail ?"));
        EXPECT_TRUE(boites.Shown()[1].text.startsWith(QStringLiteral("Le mail pour l'élève ")))
            << boites.Shown()[1].text.toStdString();
        EXPECT_EQ(boites.Shown()[2].text, QStringLiteral("Envoi des mails terminé"));
    }
    const QList<QJsonObject> recus = s_peer->Take();
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus[0].value("rcpt_tos").toArray().first().toString(), QStringLiteral("lea@familles.example"));
    EXPECT_EQ(recus[0].value("subject").toString(), QStringLiteral("Résultat de fin d'année - Juin 2025"));
    EXPECT_EQ(recus[0].value("mail_from").toString(), QStringLiteral("direction@deuxrives.example"));
    QString corps;
    // The text of the parts is joined, so the checks hold whichever part carries the sentence.
    for (const QJsonValue &p : recus[0].value("parts").toArray())
        corps += p.toObject().value("text").toString();
    EXPECT_TRUE(corps.contains(QStringLiteral("Suite aux délibérations, le conseil de classe décide que : ")))
        << corps.toStdString();
    EXPECT_TRUE(corps.contains(QStringLiteral("dans la classe supérieure.")));

    // The delivered pupil has moved to the published tree with a filled column 3; the refused one
    // is still in the unpublished tree.
    QTreeWidgetItem *recu = Noeud(f->tvPublier, m_ids[1]);
    ASSERT_TRUE(recu);
    EXPECT_FALSE(recu->text(3).isEmpty());
    EXPECT_TRUE(Noeud(f->tvNonPublier, m_ids[2]));
}

} // namespace
