/*
 * Sends letters from the mail window to a local SMTP peer over TLS and checks the rows, texts,
 * retry and cancel behaviour against what the peer received. The suite shares one key set and one
 * peer, while each test gets its own settings file, tree and window. Letters go into the tree as
 * RTF, Init hands the tree to the window, ShowRecipients turns it into rows, and a click or
 * SendMails runs the pass. Received then takes the messages from the peer, so a second pass in the
 * same test is judged on its own mails.
 */
#include "core/CommLibrary.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "documents/ui/Frm_AssistantEnvoiMail.h"
#include "documents/ui/Frm_EnvoiMailGenerique.h"
#include "documents/ui/ReportTreeItems.h"
#include "platform/report/ReportEngine.h"
#include "platform/rtf/RtfWriter.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

namespace mailgenerictest {

using mailpeers::MailPki;
using mailpeers::SmtpPeer;

QByteArray Lettre(const QString &texte)
{
    QTextDocument d;
    d.setPlainText(texte);
    return WriteRtf(d);
}

QString Adresse(const QString &nom)
{
    return nom.toLower() + QStringLiteral("@familles.example");
}

// The peer over TLS, the library beside the tests; no database needed.
class MailGenerique : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        pki = new MailPki;
        // The peer is given the certificate and key from pki, so pki is created first and deleted
        // last.
        peer = new SmtpPeer({QStringLiteral("tls:tls:") + pki->Cert("server") + QLatin1Char(':') + pki->Key("server")});
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }

    // Runs for each test, after the members: the window already exists here, so these values only
    // count for what it does later.
    MailGenerique()
    {
        QSettings s(m_settings.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Tls/CaFile"), pki->CaFile());
        s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
        s.setValue(QStringLiteral("Reseau/DelaiTotal"), 30);
        // Written to disk now, because s lives until the end of the constructor and the file is
        // read through its path by other code.
        s.sync();
        qputenv("QUIO_COMM_SETTINGS", m_settings.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
        GlobalParams.SMTP_SRV = QStringLiteral("127.0.0.1");
        GlobalParams.SMTP_PORT = peer->Port(QStringLiteral("tls"));
        GlobalParams.SMTP_USER = QString::fromUtf8(SmtpPeer::kUser);
        GlobalParams.SMTP_PASS = QString::fromUtf8(SmtpPeer::kPassword);
        GlobalParams.SMTP_TLS = true;
        GlobalParams.EMAIL_RSPN = QStringLiteral("secretariat@deuxrives.example");
        GlobalParams.EMAIL_SNDR = QStringLiteral("Secrétariat");
        GlobalParams.NOM_ECOLE = QStringLiteral("Athénée des Deux Rives");
        // Starts without a loaded library, so a handle found by the destructor was loaded during
        // this test.
        GlobalVar.CommLibrary = nullptr;
        SetCommLibraryFolderForTests(QString());
        // Drops messages left by an earlier test; otherwise the first Received would count them.
        peer->Take();
    }
    ~MailGenerique() override
    {
        // This body runs before the members are destroyed, so the library is unloaded while the
        // settings folder still exists.
        if (GlobalVar.CommLibrary)
            UnloadCommLibrary(GlobalVar.CommLibrary);
        GlobalVar.CommLibrary = nullptr;
        qunsetenv("QUIO_COMM_SETTINGS");
    }

    // One letter a pupil, addressed to a family of that name.
    void Letters(const QStringList &noms)
    {
        for (const QString &nom : noms)
            AjouteLettreMail(&arbre, Adresse(nom), nom, QStringLiteral("3A"),
                             Lettre(QStringLiteral("Acces de %1 a la plateforme").arg(nom)));
        window.Init(&arbre, QStringLiteral("Vos accès à la plateforme"));
        window.ShowRecipients();
        // The window must be shown for the isVisible checks: a child of a hidden window is not
        // visible, whatever its own state.
        window.show();
    }
    // Names in row order, from column 0; the other columns hold the class (1), the address (2) and
    // the error (3).
    QStringList Listed() const
    {
        QStringList out;
        for (int i = 0; i < window.ListView2->topLevelItemCount(); ++i)
            out << window.ListView2->topLevelItem(i)->text(0);
        return out;
    }
    // To of each message received, after checking it is a personal mail.
    static QStringList Received()
    {
        QStringList out;
        // The order of arrival is kept, and the callers compare it with the order of the rows.
        for (const QJsonObject &m : peer->Take()) {
            const QString to = m.value(QStringLiteral("to")).toString();
            EXPECT_EQ(m.value(QStringLiteral("rcpt_tos")).toArray().size(), 1);
            EXPECT_EQ(m.value(QStringLiteral("subject")).toString(), QStringLiteral("Vos accès à la plateforme"));
            // Each family's own letter.
            QString html;
            // Without an HTML part the string stays empty and the check below fails.
            for (const QJsonValue &p : m.value(QStringLiteral("parts")).toArray())
                if (p.toObject().value(QStringLiteral("type")).toString() == QStringLiteral("text/html"))
                    html = p.toObject().value(QStringLiteral("text")).toString();
            EXPECT_TRUE(html.contains(QStringLiteral("Acces de %1 a la plateforme").arg(to.section('@', 0, 0)),
                                      Qt::CaseInsensitive))
                << html.toStdString();
            out << to;
        }
        return out;
    }

    static inline MailPki *pki = nullptr;
    static inline SmtpPeer *peer = nullptr;
    GlobalsSnapshot globals;
    QTemporaryDir m_settings;
    ScriptedMessageResponder unexpectedBoxes;
    QTreeWidget arbre;
    // Declared after arbre, so it is destroyed before the tree whose address Init gave it.
    TFrmEnvoiMailGenerique window;
};

// A row for every item, nested or not, with an address and a document; the
// status text by count.
TEST_F(MailGenerique, RowsAndStatusTexts)
{
    {
        // No Init has been called yet, so each of the two calls shows its own box and uses one of
        // the two answers.
        ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
        window.ShowRecipients();
        window.SendMails();
        ASSERT_EQ(boxes.Shown().size(), 2);
        for (const MessageRequest &box : boxes.Shown())
            EXPECT_EQ(box.text, QStringLiteral("Aucune données d'envoi n'a été fournie."));
        EXPECT_FALSE(window.btnEnvoi->isEnabled());
    }
    QTreeWidgetItem *alice = AjouteLettreMail(&arbre, Adresse("alice"), "ALICE Martin", "1A", Lettre("a"));
    // Has a document but no address, so it gets no row, yet the items below it must still be
    // visited.
    AddReportItem(&arbre, alice, "sans adresse", {"NomEleve=Bruno", "ClasseEleve=1A"})
        ->setData(0, kRoleDocRtf, Lettre("b"));
    AjouteLettreMail(&arbre, Adresse("chloe"), "CHLOE Dupont", "2B", QByteArray()); // no document
    AjouteLettreMail(&arbre, "   ", "DENIS Leroy", "2B", Lettre("d"));
    QTreeWidgetItem *eve = AjouteLettreMail(&arbre, Adresse("eve"), "EVE Noël", "3C", Lettre("e"));
    // Detached first, since addChild does not insert an item that still belongs to a tree.
    arbre.takeTopLevelItem(arbre.indexOfTopLevelItem(eve));
    alice->child(0)->addChild(eve); // a grandchild is a letter too
    window.Init(&arbre, QStringLiteral("Sujet"));
    window.ShowRecipients();
    // Five items, two rows: Bruno has no address, Chloe no document, and Denis an address made
    // only of spaces.
    ASSERT_EQ(window.ListView2->topLevelItemCount(), 2);
    const QTreeWidgetItem *first = window.ListView2->topLevelItem(0);
    EXPECT_EQ((QStringList{first->text(0), first->text(1), first->text(2), first->text(3)}),
              (QStringList{"ALICE Martin", "1A", Adresse("alice"), ""}));
    EXPECT_EQ(window.ListView2->topLevelItem(1)->text(0), QStringLiteral("EVE Noël"));
    EXPECT_FALSE(window.ListView2->header()->isVisible());
    EXPECT_TRUE(window.ListView2->isColumnHidden(3));

    // None, singular and plural with the count. An empty tree given to Init leads to a status
    // text, not to the box shown when there was no tree.
    const struct
    {
        int letters;
        QString status;
    } cases[] = {{0, QStringLiteral("Aucun destinataire choisi")},
                 {1, QStringLiteral("Votre document est prêt à être envoyé aux responsables de l'élève suivant :")},
                 {3, QStringLiteral("Votre document est prêt à être envoyé aux responsables des élèves suivants (3 "
                                    "destinataires) :")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letters);
        QTreeWidget tree;
        for (int i = 0; i < c.letters; ++i)
            AjouteLettreMail(&tree, Adresse(QString::number(i)), QString::number(i), "1A", Lettre("x"));
        window.Init(&tree, QStringLiteral("Sujet"));
        window.ShowRecipients();
        EXPECT_EQ(window.lblStatutEnvoi->text(), c.status);
        EXPECT_EQ(window.btnEnvoi->isEnabled(), c.letters > 0);
    }
}

// One personal mail a recipient; the refused one stays with its error and
// "Réessayer" sends to it alone; the report prints it.
TEST_F(MailGenerique, SendsEachLetterAndRetriesOnlyTheRefused)
{
    Letters({"Alice", "Bruno", "Chloe"});
    // The pass takes the address from the row, not from the tree item, so editing the cell is
    // enough to get one refusal.
    window.ListView2->topLevelItem(1)->setText(2, QStringLiteral("bruno@@familles.example"));
    window.btnEnvoi->click();

    // Chloe comes after Bruno, so a refusal does not end the pass.
    EXPECT_EQ(Received(), (QStringList{Adresse("Alice"), Adresse("Chloe")}));
    // After a pass with a refusal, the rows already sent are gone and only the refused one remains
    // for the retry.
    ASSERT_EQ(Listed(), QStringList{"Bruno"});
    const QTreeWidgetItem *row = window.ListView2->topLevelItem(0);
    EXPECT_EQ(MailRowState(row), kMailRefuse);
    EXPECT_TRUE(row->text(3).startsWith(QStringLiteral("SMTP.Send : "))) << row->text(3).toStdString();
    EXPECT_FALSE(window.ListView2->isColumnHidden(3));
    EXPECT_EQ(window.ListView2->columnWidth(3), 500);
    EXPECT_TRUE(window.ListView2->header()->isVisible());
    EXPECT_TRUE(window.PanErreur->isVisible());
    EXPECT_EQ(window.btnEnvoi->text(), QStringLiteral("Réessayer"));
    EXPECT_TRUE(window.btnEnvoi->isEnabled());
    EXPECT_EQ(window.lblStatutEnvoi->text(),
              QStringLiteral("Votre courriel n'a pas été envoyé chez les responsables des élèves suivants :"));
    EXPECT_EQ(window.lblStatutEnvoi->palette().color(QPalette::WindowText), QColor(Qt::red));
    // Reaches 100% with two of three delivered: it counts recipients handled, not mails accepted.
    EXPECT_EQ(window.lblPourcentage->text(), QStringLiteral("100%"));

    QStringList page;
    SetReportPreviewHandler([&](TReportDocument &document) {
        page = document.Pages().front().Texts();
        return true;
    });
    window.fpurlImpression->linkActivated(QStringLiteral("#"));
    // The handler captures page by reference, so it is removed before page goes out of scope.
    SetReportPreviewHandler(nullptr);
    for (const QString &t : {GlobalParams.NOM_ECOLE, kRapportErreursMail, QStringLiteral("Adresse mail du responsable"),
                             QStringLiteral("Erreur"), QStringLiteral("Bruno")})
        EXPECT_TRUE(page.contains(t)) << t.toStdString() << " in " << page.join('|').toStdString();
    // The reason, wrapped in its cell, is printed whole.
    EXPECT_TRUE(page.join(QLatin1Char(' ')).contains(row->text(3))) << page.join('|').toStdString();

    // The row keeps its own letter; only the address is corrected before the second pass. The old
    // row pointer is not used after this point.
    window.ListView2->topLevelItem(0)->setText(2, Adresse("Bruno"));
    window.btnEnvoi->click();
    EXPECT_EQ(Received(), QStringList{Adresse("Bruno")});
    EXPECT_TRUE(window.PanErreur->isHidden());
    EXPECT_TRUE(window.btnEnvoi->isHidden());
    EXPECT_EQ(window.btnAnnuler->text(), QStringLiteral("Fermer"));
    // Singular although three letters went out in all: the text follows the rows of the last pass,
    // here Bruno alone.
    EXPECT_EQ(window.lblStatutEnvoi->text(), QStringLiteral("Votre document a été envoyé aux responsables de l'élève suivant :"));
}

TEST_F(MailGenerique, EndTextWhenAllWereSent)
{
    Letters({"Alice", "Bruno"});
    window.SendMails();
    EXPECT_EQ(Received(), (QStringList{Adresse("Alice"), Adresse("Bruno")}));
    EXPECT_EQ(window.lblStatutEnvoi->text(),
              QStringLiteral("Votre documents a été envoyé aux responsables des élèves suivants (2 destinataires) :"));
    // With no refusal the rows stay listed, unlike after a partly refused pass.
    EXPECT_EQ(Listed(), (QStringList{"Alice", "Bruno"}));
    EXPECT_EQ(window.lblStatutEnvoi->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// "Annuler" during a pass: asked after the recipient; yes stops there, no
// goes on.
TEST_F(MailGenerique, CancelAskedAfterTheCurrentRecipient)
{
    // Filled once for both cases. The second pass mails Alice again, which shows that a cancelled
    // pass leaves its rows in place.
    Letters({"Alice", "Bruno", "Chloe"});
    const struct
    {
        MessageAnswer answer;
        QStringList received;
    } cases[] = {{MessageAnswer::Yes, {Adresse("Alice")}},
                 {MessageAnswer::No, {Adresse("Alice"), Adresse("Bruno"), Adresse("Chloe")}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        ScriptedMessageResponder boxes{c.answer};
        // Queued before the pass starts, so it fires only once SendMails lets events through. The
        // request then arrives during Alice's turn, and the question waits until her mail is done.
        QTimer::singleShot(0, &window, [this] { window.DemandeAnnulation(); });
        window.SendMails();
        EXPECT_EQ(Received(), c.received);
        // One request gives one question: after "no", Bruno and Chloe follow without another box.
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Confirmez-vous l'annulation de l'opération ?"));
        // Stopping on request is not a refusal, so the error panel stays hidden in both cases.
        EXPECT_TRUE(window.PanErreur->isHidden());
    }
    EXPECT_TRUE(window.btnEnvoi->isHidden()); // the second pass ended
}

} // namespace mailgenerictest
