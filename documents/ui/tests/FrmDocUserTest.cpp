/*
 * Drives the window that manages document templates through the messages the main window would
 * send it: new, edit, save, cancel, delete and print. Show builds the window and its tree from the
 * database, the Select helpers choose a node, Send delivers a message, and Stored reads the table
 * directly to see what was really written. The window is either reading or editing; while it edits
 * a new document the tree is disabled, and a save or a cancel brings it back to reading. Documents
 * inserted by the helpers have to be there before Show, since the window works on its own list.
 */
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/tests/TestCases.h"
#include "documents/Class_DocUsers.h"
#include "documents/DocumentsSchema.h"
#include "documents/ReportFields.h"
#include "documents/ui/EditeurCourrier.h"
#include "documents/ui/Frm_DocUser.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "platform/rtf/RtfWriter.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Listed before the test class's other base, so the tables are registered before the
// TestDataModule member is constructed.
struct DocUserWindowFirst
{
    DocUserWindowFirst() { RegisterDocumentsSchema(); }
};

// A database with the reserved documents and the window's settings; every
// box a test does not expect fails it.
class DocUserWindow : private DocUserWindowFirst, public ::testing::Test
{
public:
    // The fixed clock and the school year give the dates expected in the preview: "le 2 mars 2026"
    // and "2025 - 2026". Both project settings are on, so a test starts with the categories that
    // depend on them.
    DocUserWindow()
    {
        Clock::SetFixed(TDateTime::EncodeDateTime(2026, 3, 2, 9, 0, 0));
        GlobalParams.PRJ_MAIL2 = true;
        GlobalParams.PRJ_ACTIVI = true;
        GlobalParams.ANNEE = 2025;
    }
    // The window goes first, while the fixed clock and the database are still there. The preview
    // handler is removed because a test may have set one that refers to its own local variables,
    // which no longer exist here.
    ~DocUserWindow() override
    {
        form.reset();
        SetReportPreviewHandler(nullptr);
        Clock::Reset();
    }

    // The window shown at that size, its tree built.
    TFrmDocUser &Show(int width = 1100, int height = 820)
    {
        // The new window is built before the assignment destroys the old one, so both exist for a
        // moment. Tests that must not have two at once call form.reset() first.
        form = std::make_unique<TFrmDocUser>();
        form->resize(width, height);
        form->show();
        // Runs the pending events so that the tree has its final layout before a test looks at it.
        QApplication::processEvents();
        return *form;
    }

    // The message is handled before the call returns, boxes included, so a test has to create its
    // responder before calling this.
    void Send(TMessageFenetre message)
    {
        TWindowMessage m(message);
        QCoreApplication::sendEvent(form.get(), &m);
    }

    // Selecting the node is what makes the window load the document. When the number is not in the
    // tree, the ASSERT leaves this helper only, and the test goes on with its earlier selection.
    void SelectDocument(int id)
    {
        QTreeWidgetItem *node = form->NoeudDocument(id);
        ASSERT_NE(node, nullptr) << id;
        form->tvDocuments->setCurrentItem(node);
    }

    // Looks at the roots only and compares the category number stored in each, not the label. A
    // category without a shown document has no root and therefore fails here.
    void SelectCategory(int categorie)
    {
        for (int i = 0; i < form->tvDocuments->topLevelItemCount(); ++i)
            if (form->tvDocuments->topLevelItem(i)->data(0, TFrmDocUser::kRoleCategorie).toInt() ==
                categorie) {
                form->tvDocuments->setCurrentItem(form->tvDocuments->topLevelItem(i));
                return;
            }
        FAIL() << "no category " << categorie;
    }

    // The picker entry of that label chosen as the user does.
    void Pick(const QString &label)
    {
        // Changing the index from code does not emit activated(), the signal of a user's choice,
        // so it is emitted by hand after the index is set.
        const int index = form->edCourrier->cmbChamps->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        form->edCourrier->cmbChamps->setCurrentIndex(index);
        form->edCourrier->cmbChamps->activated(index);
    }

    QStringList Roots() const
    {
        QStringList roots;
        for (int i = 0; i < form->tvDocuments->topLevelItemCount(); ++i)
            roots << form->tvDocuments->topLevelItem(i)->text(0);
        return roots;
    }

    // A school document straight into the table; its number.
    static int InsertDocument(const QString &libelle, int typeDoc, int typeEnvoi, const QByteArray &rtf = {})
    {
        // Works on a list of its own, so a window that is already open does not learn of the new
        // document. Save comes before SaveContent, and the number is read once both are done.
        TDocUsers docs;
        auto *d = new TDocUser;
        d->Libelle = libelle;
        d->TypeDoc = typeDoc;
        d->TypeEnvoi = typeEnvoi;
        d->Adresse = true;
        docs.Add(d);
        EXPECT_TRUE(docs.Save());
        if (!rtf.isEmpty())
            d->SaveContent(rtf);
        return d->Id;
    }

    static void SetContent(int id, const QByteArray &rtf)
    {
        // Loads the documents again and writes the content of one of them. The ASSERT protects the
        // next line, which uses the pointer that was found.
        TDocUsers docs;
        ASSERT_NE(docs.FindById(id), nullptr) << id;
        docs.FindById(id)->SaveContent(rtf);
    }

    // The default values describe a missing row: exists is false and both numbers are -1, which no
    // test expects of a stored document.
    struct StoredDocUser
    {
        bool exists = false;
        QString libelle;
        int typeDoc = -1, typeEnvoi = -1;
        QByteArray contenu;
    };
    static StoredDocUser Stored(int id)
    {
        // Reads the row with SQL and not through the document classes, so the checks do not depend
        // on what the window keeps in memory.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT LIBELLE, TYPE_DOC, TYPE_ENVOI, CONTENU FROM DOCUMENT_USER "
                                   "WHERE DOCUMENT_USER_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.Open();
        if (q.IsEmpty())
            return {};
        return {true, q.Fields(0).AsString(), q.Fields(1).AsInteger(), q.Fields(2).AsInteger(),
                q.Fields(3).AsString().toLatin1()};
    }

    // Used right after a save: numbers go up, so the highest one belongs to the document just
    // created.
    static int LastDocumentId()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT MAX(DOCUMENT_USER_ID) FROM DOCUMENT_USER"));
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Returns the texts of every box shown, in order, whatever its kind: a confirmation is
    // included as well as a warning.
    static QStringList Warnings(const ScriptedMessageResponder &boxes)
    {
        QStringList texts;
        for (const MessageRequest &m : boxes.Shown())
            texts << m.text;
        return texts;
    }

    TestDataModule env;
    GlobalsSnapshot globals;
    std::unique_ptr<TFrmDocUser> form;
};

// QIcon has no comparison, so the icon is drawn at 16 by 16 and the pixels are compared.
QImage DocUserIconImage(const QTreeWidgetItem *item)
{
    return item->icon(0).pixmap(16, 16).toImage();
}

} // namespace

// The categories shown follow the platform and activity settings; a
// category without any document shown is left out; roots are bold, each
// document has the icon of its send mode.
TEST_F(DocUserWindow, CategoriesFollowTheSettingsAndEmptyOnesAreLeftOut)
{
    // Turning the first setting off removes "Lumeval", and turning the second off removes
    // "Activités". In the last case "Stage" appears because it has a mail document, while the
    // absence document has send mode 2, which is not shown, and so its category is left out.
    const struct
    {
        const char *what;
        bool mail2, activi;
        std::vector<std::pair<int, int>> documents; // category, send mode
        QStringList roots;
    } cases[] = {
        {"tout",
         true,
         true,
         {},
         {"Inscription", "Repas", "Frais scolaire", "Discipline", "Garderies", "Lumeval", "Activités"}},
        {"sans plateforme ni activités",
         false,
         false,
         {},
         {"Inscription", "Repas", "Frais scolaire", "Discipline", "Garderies"}},
        {"un stage, une absence d'un autre envoi",
         false,
         true,
         {{dcStage, kDocUserMail}, {dcAbsences, 2}},
         {"Inscription", "Repas", "Frais scolaire", "Discipline", "Stage", "Garderies", "Activités"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GlobalParams.PRJ_MAIL2 = c.mail2;
        GlobalParams.PRJ_ACTIVI = c.activi;
        std::vector<int> added;
        // Settings and documents are in place before Show, because the tree is built from them
        // when the window opens.
        for (const auto &[categorie, envoi] : c.documents)
            added.push_back(InsertDocument(QStringLiteral("Document %1").arg(categorie), categorie, envoi));
        Show();
        EXPECT_EQ(Roots(), c.roots);
        QTreeWidget *tree = form->tvDocuments;
        int documents = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *root = tree->topLevelItem(i);
            EXPECT_TRUE(root->font(0).bold()) << root->text(0).toStdString();
            EXPECT_TRUE(root->isExpanded()) << root->text(0).toStdString();
            for (int k = 0; k < root->childCount(); ++k) {
                const QTreeWidgetItem *node = root->child(k);
                // The node carries only the document's number. Looking it up again shows that the
                // node stands under the right category and has the right send mode.
                const TDocUser *doc =
                    form->DocUsers()->FindById(node->data(0, TFrmDocUser::kRoleDocument).toInt());
                ASSERT_NE(doc, nullptr);
                EXPECT_EQ(doc->TypeDoc, root->data(0, TFrmDocUser::kRoleCategorie).toInt());
                EXPECT_EQ(node->data(0, TFrmDocUser::kRoleTypeEnvoi).toInt(), doc->TypeEnvoi);
                EXPECT_FALSE(node->font(0).bold());
                ++documents;
            }
        }
        // The documents of another send mode are not shown.
        if (!added.empty())
            EXPECT_EQ(form->NoeudDocument(added.back()), nullptr);
        const QTreeWidgetItem *letter = form->NoeudDocument(114);
        ASSERT_NE(letter, nullptr);
        if (c.documents.size()) {
            // The first document added is the mail one. Its icon must differ from that of letter
            // 114, while the letters 1001 and 114 must share theirs.
            const QTreeWidgetItem *mail = form->NoeudDocument(added.front());
            ASSERT_NE(mail, nullptr);
            EXPECT_NE(DocUserIconImage(mail), DocUserIconImage(letter));
            EXPECT_EQ(DocUserIconImage(form->NoeudDocument(1001)), DocUserIconImage(letter));
        }
        // Without this, a tree with no documents would pass, since the loops above would have
        // checked nothing.
        EXPECT_GT(documents, 0);
        // The window is closed before its documents are deleted, and they are deleted so that the
        // next case starts from the reserved ones alone.
        form.reset();
        for (int id : added)
            DataModule1->DBItm->Execute(
                QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = %1").arg(id));
    }
}

// Opened whole, unless that needs a scroll bar: then closed.
TEST_F(DocUserWindow, TheTreeIsClosedWhenItDoesNotFit)
{
    // The same tree is shown in a tall window, where it fits, and in one only 220 high, where it
    // does not.
    for (const auto &[height, expanded] : {std::pair{820, true}, std::pair{220, false}}) {
        SCOPED_TRACE(height);
        Show(1100, height);
        QApplication::processEvents();
        EXPECT_EQ(form->tvDocuments->topLevelItem(0)->isExpanded(), expanded);
        EXPECT_EQ(form->tvDocuments->topLevelItem(1)->isExpanded(), expanded);
        // Opened whole, it would need one.
        form->tvDocuments->expandAll();
        // Forces the layout now, because the scroll bar's range is otherwise updated later. A
        // maximum above 0 means that part of the tree is out of sight, which confirms why the
        // small window closed it.
        form->tvDocuments->doItemsLayout();
        EXPECT_EQ(form->tvDocuments->verticalScrollBar()->maximum() > 0, !expanded);
    }
}

// 6029 in each category: refused with the message outside enrolment and
// fees, else a new document saved under its category.
TEST_F(DocUserWindow, NewDocumentsAreAcceptedOnlyForEnrolmentAndFees)
{
    const QString refus =
        QStringLiteral("L'ajout de nouveau document ne s'applique que pour le module inscription.");
    const struct
    {
        const char *what;
        // These functions receive the test object and call its helpers through it, which is
        // possible because the members of the test class are public.
        std::function<void(DocUserWindow &)> select;
        QString message; // empty: accepted
        int categorie;
    } cases[] = {
        {"rien", [](DocUserWindow &) {}, "Veuillez sélectionner une catégorie dans la liste de gauche.", -1},
        {"Repas", [](DocUserWindow &t) { t.SelectCategory(dcRepas); }, refus, -1},
        {"un billet", [](DocUserWindow &t) { t.SelectDocument(114); }, refus, -1},
        {"Lumeval", [](DocUserWindow &t) { t.SelectCategory(dcLumeval); }, refus, -1},
        {"Inscription", [](DocUserWindow &t) { t.SelectCategory(dcInscription); }, {}, dcInscription},
        {"un rappel des frais", [](DocUserWindow &t) { t.SelectDocument(104); }, {}, dcFraisScolaire},
    };
    Show();
    // The first document saved is expected to get 2002 and the next one 2003: a refused request
    // uses up no number.
    int expectedId = 2002;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A save leaves the new document selected, so the selection is cleared to keep each case
        // independent of the one before.
        form->tvDocuments->setCurrentItem(nullptr);
        c.select(*this);
        // An accepted case scripts no answer, a refused one a single Ok. Both branches name the
        // list type because plain braces cannot be used in a conditional expression.
        ScriptedMessageResponder boxes(c.message.isEmpty()
                                           ? std::initializer_list<MessageAnswer>{}
                                           : std::initializer_list<MessageAnswer>{MessageAnswer::Ok});
        Send(MSG_NOUVEAU);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(Warnings(boxes), QStringList{c.message});
            EXPECT_EQ(form->Etat(), TFrmDocUser::etLecture);
            // The top panel is 30 high while reading and 100 while editing, when it makes room for
            // the options.
            EXPECT_EQ(form->pnlHaut->height(), 30);
            continue;
        }
        ASSERT_EQ(form->Etat(), TFrmDocUser::etNouveau);
        EXPECT_TRUE(boxes.Shown().isEmpty());
        // When a document was selected, the new one takes that document's category. There is no
        // selected document any more, because the new one has no node until it is saved.
        EXPECT_EQ(form->CategorieSelectionnee(), c.categorie);
        EXPECT_EQ(form->DocumentSelectionne(), nullptr);
        // With the tree disabled, the selection cannot move away from the text being written.
        EXPECT_FALSE(form->tvDocuments->isEnabled());
        EXPECT_EQ(form->pnlHaut->height(), 100);
        EXPECT_TRUE(form->pnlOptions->isVisible());
        EXPECT_TRUE(form->edtLibelle->text().isEmpty());
        // A new document starts with the school heading on and the address off, with both the
        // address and the send mode open to choice.
        EXPECT_TRUE(form->cbEnTete->isChecked());
        EXPECT_TRUE(form->edCourrier->reDocument->toPlainText().isEmpty());
        EXPECT_FALSE(form->edCourrier->reDocument->isReadOnly());
        EXPECT_TRUE(form->cmbTypeEnvoi->isEnabled());
        EXPECT_TRUE(form->cbAdresse->isEnabled());
        EXPECT_FALSE(form->cbAdresse->isChecked());

        const QString label = QStringLiteral("Nouveau ") + QString::fromUtf8(c.what);
        form->edtLibelle->setText(label);
        form->edCourrier->reDocument->insertPlainText(QStringLiteral("Texte écrit"));
        Send(MSG_ENREGISTRER);
        EXPECT_TRUE(boxes.Shown().isEmpty());
        EXPECT_EQ(form->Etat(), TFrmDocUser::etLecture);
        EXPECT_TRUE(form->tvDocuments->isEnabled());
        EXPECT_EQ(form->pnlHaut->height(), 30);
        const int id = LastDocumentId();
        // The counter moves on only here, after a save that was accepted.
        EXPECT_EQ(id, expectedId++);
        const StoredDocUser stored = Stored(id);
        EXPECT_EQ(stored.libelle, label);
        EXPECT_EQ(stored.typeDoc, c.categorie);
        EXPECT_EQ(stored.typeEnvoi, kDocUserCourrier);
        // Rich text stores the accented letter as an escape, so "écrit" appears as \'e9crit in the
        // table.
        EXPECT_TRUE(stored.contenu.contains("Texte \\'e9crit")) << stored.contenu.constData();
        const QTreeWidgetItem *node = form->NoeudDocument(id);
        ASSERT_NE(node, nullptr);
        // The tree has the new node, and it is the current one, so the user stays on the document
        // just saved.
        EXPECT_EQ(form->tvDocuments->currentItem(), node);
        EXPECT_EQ(node->text(0), label);
        EXPECT_EQ(node->parent()->data(0, TFrmDocUser::kRoleCategorie).toInt(), c.categorie);
        EXPECT_TRUE(node->parent()->isExpanded());
        EXPECT_EQ(form->edCourrier->reDocument->toPlainText(), QStringLiteral("Texte écrit"));
    }
}

// The send mode chosen is kept for the school's documents; a reserved
// document keeps its own, and its mode cannot be chosen. A blank label is
// refused and editing goes on; cancelling shows what is stored.
TEST_F(DocUserWindow, SavingKeepsTheChosenSendModeAndTheReservedOnes)
{
    const int mine = InsertDocument(QStringLiteral("Fiche d'urgence"), dcInscription, kDocUserCourrier);
    // The first two rows switch one school document to mail and back to letter. The third sets
    // mail on the reserved document 114, whose list is disabled, and expects the stored mode to
    // remain a letter.
    const struct
    {
        int id;
        bool modeEnabled;
        int chosen;
        int stored;
    } cases[] = {
        {mine, true, kDocUserMail, kDocUserMail},
        {mine, true, kDocUserCourrier, kDocUserCourrier},
        {114, false, kDocUserMail, kDocUserCourrier},
    };
    Show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        SelectDocument(c.id);
        // While reading, the send mode is locked, even for a school document.
        EXPECT_FALSE(form->cmbTypeEnvoi->isEnabled());
        Send(MSG_MODIFIER);
        ASSERT_EQ(form->Etat(), TFrmDocUser::etModification);
        EXPECT_EQ(form->cmbTypeEnvoi->isEnabled(), c.modeEnabled);
        form->cmbTypeEnvoi->setCurrentIndex(c.chosen);
        // The signal is emitted by hand because setCurrentIndex does not send it.
        form->cmbTypeEnvoi->activated(c.chosen);
        // The address and the transfer form go with a letter only. Both options follow the choice
        // shown in the list, even where the save will not keep that choice.
        EXPECT_EQ(form->cbAdresse->isEnabled(), c.chosen == kDocUserCourrier);
        EXPECT_EQ(form->cbVirement->isEnabled(), c.chosen == kDocUserCourrier);
        Send(MSG_ENREGISTRER);
        EXPECT_EQ(form->Etat(), TFrmDocUser::etLecture);
        EXPECT_EQ(Stored(c.id).typeEnvoi, c.stored);
        ASSERT_NE(form->NoeudDocument(c.id), nullptr);
        // The node has to carry the stored mode and not the chosen one; for document 114 the two
        // differ.
        EXPECT_EQ(form->NoeudDocument(c.id)->data(0, TFrmDocUser::kRoleTypeEnvoi).toInt(), c.stored);
    }

    SelectDocument(mine);
    Send(MSG_MODIFIER);
    // Spaces alone count as no label. Text is added as well, so that the cancel below has
    // something to undo in the editor.
    form->edtLibelle->setText(QStringLiteral("   "));
    form->edCourrier->reDocument->insertPlainText(QStringLiteral("ajout"));
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        Send(MSG_ENREGISTRER);
        EXPECT_EQ(Warnings(boxes), QStringList{"Veuillez indiquer un libellé pour votre document"});
    }
    // The refused save leaves the window in editing and the stored label untouched, so the user
    // can correct it and go on.
    EXPECT_EQ(form->Etat(), TFrmDocUser::etModification);
    EXPECT_EQ(Stored(mine).libelle, QStringLiteral("Fiche d'urgence"));
    // Cancelling puts back the stored label and text, so the spaces and the added word are both
    // gone.
    Send(MSG_ANNULER);
    EXPECT_EQ(form->Etat(), TFrmDocUser::etLecture);
    EXPECT_EQ(form->edtLibelle->text(), QStringLiteral("Fiche d'urgence"));
    EXPECT_FALSE(form->edCourrier->reDocument->toPlainText().contains(QLatin1String("ajout")));
}

// 6031 and 6030 need a document; reserved ones are never deleted, the
// school's after the confirmation.
TEST_F(DocUserWindow, DeletingNeedsASchoolDocumentAndAConfirmation)
{
    const int mine = InsertDocument(QStringLiteral("Brouillon"), dcInscription, kDocUserCourrier);
    const QString choisir = QStringLiteral("Veuillez sélectionner un document.");
    const QString reserve = QStringLiteral(
        "Impossible de supprimer ce document.\nCe document est indispensable au fonctionnement du module.");
    const QString confirmer = QStringLiteral("Confirmez-vous la suppression définitive cette information ?");
    const struct
    {
        // With nothing or a category selected, the window asks for a document. The third case
        // sends the edit message to show that editing makes the same request as deleting.
        const char *what;
        TMessageFenetre message;
        std::function<void(DocUserWindow &)> select;
        // Each case has exactly one box: a refusal closed with Ok, or the confirmation answered
        // with Yes or No.
        std::initializer_list<MessageAnswer> answers;
        QStringList shown;
        // 0 means that the case has no document of its own to look for afterwards.
        int id;
        bool remains;
    } cases[] = {
        {"rien", MSG_SUPPRIMER, [](DocUserWindow &) {}, {MessageAnswer::Ok}, {choisir}, 0, true},
        {"une catégorie",
         MSG_SUPPRIMER,
         [](DocUserWindow &t) { t.SelectCategory(dcInscription); },
         {MessageAnswer::Ok},
         {choisir},
         0,
         true},
        {"modifier une catégorie",
         MSG_MODIFIER,
         [](DocUserWindow &t) { t.SelectCategory(dcRepas); },
         {MessageAnswer::Ok},
         {choisir},
         0,
         true},
        {"réservé",
         MSG_SUPPRIMER,
         [](DocUserWindow &t) { t.SelectDocument(114); },
         {MessageAnswer::Ok},
         {reserve},
         114,
         true},
        {"refusé",
         MSG_SUPPRIMER,
         [mine](DocUserWindow &t) { t.SelectDocument(mine); },
         {MessageAnswer::No},
         {confirmer},
         mine,
         true},
        {"confirmé",
         MSG_SUPPRIMER,
         [mine](DocUserWindow &t) { t.SelectDocument(mine); },
         {MessageAnswer::Yes},
         {confirmer},
         mine,
         false},
    };
    Show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Also needed for the first case, which has to start with nothing selected.
        form->tvDocuments->setCurrentItem(nullptr);
        c.select(*this);
        ScriptedMessageResponder boxes(c.answers);
        Send(c.message);
        EXPECT_EQ(Warnings(boxes), c.shown);
        EXPECT_EQ(form->Etat(), TFrmDocUser::etLecture);
        if (!c.id)
            continue;
        // The table and the tree have to agree: a confirmed deletion removes the row and the node,
        // while a refusal leaves both.
        EXPECT_EQ(Stored(c.id).exists, c.remains);
        EXPECT_EQ(form->NoeudDocument(c.id) != nullptr, c.remains);
    }
}

// The picker lists the category's fields; a field goes in at the caret,
// a heading puts nothing; the picker comes back to no choice.
TEST_F(DocUserWindow, ThePickerInsertsFieldsAndHeadingsNothing)
{
    const struct
    {
        int document;
        // Headings count as entries, so this is the full length of the list.
        int entries;
        const char *choice;
        const char *text; // after the choice, the caret after "Madame "
    } cases[] = {
        {114, 18, "---- Discipline ----", "Madame , le"},
        {114, 18, "Nom", "Madame [NomEleve], le"},
        {1001, 73, "----Info élève----", "Madame , le"},
        {1001, 73, "Lieu de naissance mère", "Madame [LieuPaysNaissanceMere], le"},
        {103, 15, "Solde repas", "Madame [SoldeRepas], le"},
        {110, 13, "Solde garderie", "Madame [SoldeGarderie], le"},
        {112, 25, "Mot de passe", "Madame [MotPasse], le"},
        {118, 19, "Intra-Extra Muros", "Madame [TypeActivite], le"},
    };
    Show();
    EXPECT_EQ(form->edCourrier->lblChamps->text(), "Champs d'information :");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.choice);
        SelectDocument(c.document);
        EXPECT_EQ(form->edCourrier->cmbChamps->count(), c.entries);
        // A field can be inserted only while editing, so the picker is filled but disabled before
        // that.
        EXPECT_FALSE(form->edCourrier->cmbChamps->isEnabled());
        Send(MSG_MODIFIER);
        ASSERT_TRUE(form->edCourrier->cmbChamps->isEnabled());
        form->edCourrier->reDocument->setPlainText(QStringLiteral("Madame , le"));
        QTextCursor caret = form->edCourrier->reDocument->textCursor();
        // "Madame " has seven characters, so position 7 is just before the comma. That is why a
        // field appears as "Madame [NomEleve], le".
        caret.setPosition(7);
        form->edCourrier->reDocument->setTextCursor(caret);
        Pick(QString::fromUtf8(c.choice));
        EXPECT_EQ(form->edCourrier->reDocument->toPlainText(), QString::fromUtf8(c.text));
        // With no entry left chosen, the same field can be picked again and the picker shows
        // nothing out of date.
        EXPECT_EQ(form->edCourrier->cmbChamps->currentIndex(), -1);
        // Leaves editing without saving, so the stored document keeps its own text and the next
        // one can be selected.
        Send(MSG_ANNULER);
    }
    // Categories without fields have an empty picker.
    InsertDocument(QStringLiteral("Convention"), dcStage, kDocUserCourrier);
    // The document was added to the table behind the window's back. A new window is needed to read
    // it, and only with that document does this category have a root to select.
    form.reset();
    Show();
    SelectCategory(dcStage);
    EXPECT_EQ(form->edCourrier->cmbChamps->count(), 0);
}

// The editor's tools: insets, typing colour, font and size; the selection
// takes a style and moving the caret shows the styles without acting.
TEST_F(DocUserWindow, TheToolBarActsOnTheSelectionAndFollowsTheCaret)
{
    Show();
    // The text's area inside the editor's frame.
    const QRect inner = form->edCourrier->reDocument->contentsRect();
    // The viewport is the area where text is drawn. Its distance to the inside of the frame gives
    // the margins: 56 left and right, 22 at the top, none at the bottom.
    const QRect text = form->edCourrier->reDocument->viewport()->geometry();
    EXPECT_EQ(QMargins(text.left() - inner.left(), text.top() - inner.top(), inner.right() - text.right(),
                       inner.bottom() - text.bottom()),
              QMargins(56, 22, 56, 0));
    const QTextCharFormat start = form->edCourrier->reDocument->currentCharFormat();
    EXPECT_EQ(start.foreground().color(), QColor(0xFF, 0x95, 0x00));
    // The same orange written as one number with red in the lowest byte: 38399 is 0x95FF, so red
    // is 0xFF, green 0x95 and blue 0.
    EXPECT_EQ(QColor(0xFF, 0x95, 0x00), QColor(38399 & 0xFF, (38399 >> 8) & 0xFF, 38399 >> 16));
    EXPECT_EQ(start.fontFamilies().toStringList(), QStringList{"Tahoma"});
    EXPECT_EQ(form->edCourrier->edtTaille->value(), 10);
    // Until editing starts, the actions that would change the text are disabled.
    for (QAction *a : {form->edCourrier->actGras, form->edCourrier->actCouper, form->edCourrier->actColler})
        EXPECT_FALSE(a->isEnabled());

    SelectCategory(dcInscription);
    Send(MSG_NOUVEAU);
    ASSERT_EQ(form->Etat(), TFrmDocUser::etNouveau);
    EXPECT_EQ(form->edCourrier->reDocument->currentCharFormat().foreground().color(),
              QColor(0xFF, 0x95, 0x00));
    form->edCourrier->reDocument->insertPlainText(QStringLiteral("Bonjour madame"));
    // Copying needs a selection, and there is none just after typing.
    EXPECT_FALSE(form->edCourrier->actCopier->isEnabled());
    QTextCursor cursor = form->edCourrier->reDocument->textCursor();
    cursor.setPosition(0);
    // Moving with the anchor kept selects characters 0 to 7, the word "Bonjour". The cursor is a
    // copy, so nothing changes in the editor until it is set back.
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    form->edCourrier->reDocument->setTextCursor(cursor);
    EXPECT_TRUE(form->edCourrier->actCopier->isEnabled());
    EXPECT_TRUE(form->edCourrier->actCouper->isEnabled());
    // Bold and size apply to the selected word alone, while the alignment applies to its whole
    // paragraph. That is why the right alignment is expected at every caret position below.
    form->edCourrier->actGras->trigger();
    form->edCourrier->edtTaille->setValue(14);
    form->edCourrier->actDroite->trigger();

    const struct
    {
        int position;
        bool bold;
        // Positions 3 and 5 lie in the styled word and 11 in the plain one. Going out and back
        // again shows that the tools follow the caret in both directions.
        int size;
    } carets[] = {{3, true, 14}, {11, false, 10}, {5, true, 14}};
    for (const auto &c : carets) {
        SCOPED_TRACE(c.position);
        QTextCursor at = form->edCourrier->reDocument->textCursor();
        at.setPosition(c.position);
        form->edCourrier->reDocument->setTextCursor(at);
        EXPECT_EQ(form->edCourrier->actGras->isChecked(), c.bold);
        EXPECT_EQ(form->edCourrier->edtTaille->value(), c.size);
        EXPECT_TRUE(form->edCourrier->actDroite->isChecked());
    }
    // Following the caret changed nothing of the text.
    QTextCursor check(form->edCourrier->reDocument->document());
    // charFormat() describes the character before the position, so 12 falls within "madame" and
    // must still be normal at size 10.
    check.setPosition(12);
    EXPECT_EQ(check.charFormat().fontWeight(), QFont::Normal);
    EXPECT_EQ(check.charFormat().fontPointSize(), 10);
    check.setPosition(3);
    EXPECT_EQ(check.charFormat().fontWeight(), QFont::Bold);
    // The mask drops the vertical part of the alignment, so only the horizontal part is compared.
    EXPECT_EQ(form->edCourrier->reDocument->document()->firstBlock().blockFormat().alignment() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    Send(MSG_ANNULER);
}

// What is typed in the editor, accents and a table, is what comes back.
TEST_F(DocUserWindow, TheEditorsTextComesBackWhole)
{
    Show();
    SelectCategory(dcFraisScolaire);
    Send(MSG_NOUVEAU);
    form->edtLibelle->setText(QStringLiteral("Relevé des frais"));
    // The cursor is a copy, but what it inserts goes into the editor's own document.
    QTextCursor cursor = form->edCourrier->reDocument->textCursor();
    cursor.insertText(QStringLiteral("Chère famille, voici le relevé de l'année « 2025 » : 12 € — Ω"));
    QTextTable *table = cursor.insertTable(2, 2);
    const QStringList cells = {QStringLiteral("Libellé"), QStringLiteral("Montant"),
                               QStringLiteral("Piscine à Jambes"), QStringLiteral("4,50 €")};
    // Numbers 0 to 3 fill the table row by row: 2 gives row 2 / 2 = 1 and column 2 % 2 = 0, the
    // cell "Piscine à Jambes".
    for (int i = 0; i < 4; ++i)
        table->cellAt(i / 2, i % 2).firstCursorPosition().insertText(cells[i]);
    // Taken before the save and including the table's cells, this is the text that must come back.
    const QString typed = form->edCourrier->reDocument->toPlainText();
    Send(MSG_ENREGISTRER);
    const int id = LastDocumentId();

    // Another document is shown in between, so the editor has to load the saved one again and
    // cannot simply still be holding what was typed.
    SelectDocument(104);
    ASSERT_NE(form->edCourrier->reDocument->toPlainText(), typed);
    SelectDocument(id);
    EXPECT_EQ(form->edCourrier->reDocument->toPlainText(), typed);
    const QTextTable *back = nullptr;
    // Walks through the paragraphs until one lies in a table; currentTable() is null for those
    // outside. Plain text alone would not show that the table came back as a table.
    for (QTextBlock b = form->edCourrier->reDocument->document()->begin(); b.isValid() && !back; b = b.next())
        back = QTextCursor(b).currentTable();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->rows(), 2);
    EXPECT_EQ(back->columns(), 2);
    // The orange of the typing colour is kept.
    QTextCursor first(form->edCourrier->reDocument->document());
    // Position 1 gives the format of the first character typed.
    first.setPosition(1);
    EXPECT_EQ(first.charFormat().foreground().color(), QColor(0xFF, 0x95, 0x00));
}

// The print button previews "Document de rappel": the template of the
// category, one record with every sample field and COORDONNEE, the transfer
// form's variables; the bracket fields of the text are merged.
TEST_F(DocUserWindow, ThePreviewHasItsRecordAndTheTransferForm)
{
    // These settings supply the values searched for in the preview: the account for the transfer
    // form, and the name and town for the heading and the date line.
    GlobalParams.REPA_COMPT = QStringLiteral("BE12 3456 7890 1234");
    GlobalParams.REPA_BIC = QStringLiteral("GEBABEBB");
    GlobalParams.REPA_ECOLE = QStringLiteral("Institut des Deux Rives");
    GlobalParams.NOM_ECOLE = QStringLiteral("Institut des Deux Rives");
    GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
    GlobalParams.DIR_NOM = QStringLiteral("Verhaegen");
    GlobalParams.DIR_PRENOM = QStringLiteral("Claire");
    GlobalParams.DIR_FONCT = QStringLiteral("Directrice");
    // The text names three fields in brackets, and the preview has to replace each with its sample
    // value: a first name, a class and a meal balance.
    const QByteArray letter =
        "{\\rtf1\\ansi Bonjour [PrenomEleve] ([ClasseEleve]), solde [SoldeRepas].\\par}";
    const int mine =
        InsertDocument(QStringLiteral("Lettre d'accueil"), dcInscription, kDocUserCourrier, letter);
    // The reserved documents are given the same text, so one expected sentence serves all four
    // cases.
    for (int id : {104, 114, 1001})
        SetContent(id, letter);
    const struct
    {
        int id;
        bool enTete;
        // "1" asks for the address on the page, and "0" leaves it out.
        const char *coordonnee;
        bool schoolHeading, transferForm;
    } cases[] = {
        {104, true, "1", false, true},
        {114, true, "0", true, false},
        {1001, true, "0", true, false},
        {mine, false, "1", false, false},
    };
    Show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        SelectDocument(c.id);
        // The heading can be switched off only while editing. The preview is then taken before any
        // save, so it has to follow the box on screen and not the stored document.
        if (!c.enTete) {
            Send(MSG_MODIFIER);
            form->cbEnTete->setChecked(false);
        }
        // Builds the report without showing it, so its record, variables and pages can be examined
        // directly.
        std::unique_ptr<TRapport2> rapport = form->PrepareApercu();
        ASSERT_NE(rapport, nullptr);
        EXPECT_EQ(rapport->Name(), QStringLiteral("Document de rappel"));
        ASSERT_EQ(rapport->Tree()->topLevelItemCount(), 1);
        const QStringList fields = ReportItemFields(rapport->Tree()->topLevelItem(0));
        EXPECT_EQ(ReportFieldValue(fields, QStringLiteral("COORDONNEE")), QLatin1String(c.coordonnee));
        EXPECT_EQ(ReportFieldValue(fields, QStringLiteral("AnneeScolaire")), QStringLiteral("2025 - 2026"));
        EXPECT_EQ(ReportFieldValue(fields, QStringLiteral("CompteBancaireEcole")),
                  QStringLiteral("BE12 3456 7890 1234"));
        // The record is compared with the sample fields for the same document and for the date of
        // the fixed clock, so a field missing from the record shows up as a difference in size.
        EXPECT_EQ(fields.size(), DocUserPreviewFields(c.id, true, D(2026, 3, 2)).size())
            << fields.join(u'|').toStdString();
        const QStringList variables = rapport->Variables();
        // The account number is spread over one variable for each character, without its spaces:
        // the first of the sixteen is B and the last is 4.
        EXPECT_TRUE(variables.contains(QStringLiteral("CB1=B")));
        EXPECT_TRUE(variables.contains(QStringLiteral("CB16=4")));
        EXPECT_TRUE(variables.contains(QStringLiteral("COMMUNICATION20=+")));
        EXPECT_TRUE(variables.contains(QStringLiteral("DATE3=0")));

        // The pages exist only once the report has been prepared, so the test stops here with the
        // report's error if that fails.
        ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
        const QStringList texts = rapport->Report().Pages().front().Texts();
        // The rich text's runs follow each other on their line.
        const QString all = texts.join(QString());
        EXPECT_TRUE(all.contains(QStringLiteral("Bonjour Lucie (3A), solde -12,50 €."))) << all.toStdString();
        // The pupil's address appears exactly when COORDONNEE is "1".
        EXPECT_EQ(texts.contains(QStringLiteral("Rue des Lilas 14")),
                  QString::fromLatin1(c.coordonnee) == "1");
        // Document 104 has the heading box on, but its template with the transfer form prints no
        // school heading.
        EXPECT_EQ(texts.contains(QStringLiteral("Institut des Deux Rives")), c.schoolHeading);
        EXPECT_EQ(texts.contains(QStringLiteral("VIREMENT")), c.transferForm);
        EXPECT_EQ(texts.contains(QStringLiteral("Namur, le 2 mars 2026")), true);
        if (!c.enTete)
            Send(MSG_ANNULER);
    }

    // The print button shows it; a category without any gives nothing.
    int previews = 0;
    QString title;
    // From here on the preview is counted and not shown. The handler refers to the two variables
    // above, and the test's destructor removes it.
    SetReportPreviewHandler([&](TReportDocument &document) {
        ++previews;
        title = document.JobTitle();
        return false;
    });
    SelectDocument(104);
    Send(MSG_IMPRESSION);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(title, QStringLiteral("Document de rappel"));
    // Once hidden, the window ignores the print message, so the count stays at 1 although a
    // document is still selected.
    form->hide();
    Send(MSG_IMPRESSION);
    EXPECT_EQ(previews, 1);
}

// The establishment tab offers the window when PRJ_DOCUSE is on; it docks
// once.
TEST_F(DocUserWindow, TheEstablishmentTabDocksItWhenTheSettingIsOn)
{
    const int etablissement = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    // Rights are bits, one for each module in the order of ModulesDroits: a module at index 3
    // would be 1 << 3 = 8. This user has the right to the establishment module alone.
    InsertUser(*DataModule1->DBItm,
               {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 1 << etablissement, QStringLiteral("1")});
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("SECRETAIRE");
    StartSession(login);
    // Registered before the main windows below are created, so that each of them finds the
    // command.
    RegisterDocUserCommand();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        GlobalParams.PRJ_DOCUSE = on;
        // A new main window for each value, created after the setting has been changed.
        TFrmMain frm(login);
        frm.show();
        for (int i = 0; i < frm.tabModules->count(); ++i)
            if (frm.tabModules->tabData(i).toInt() == etablissement)
                frm.tabModules->setCurrentIndex(i);
        auto *command = frm.barModule->findChild<QAction *>(QStringLiteral("btnGestionDocumentsTypes"));
        // When the setting is off, the command may be missing, hidden or absent from the bar; each
        // of these counts as not offered.
        const bool shown = command && command->isVisible() && frm.barModule->actions().contains(command);
        ASSERT_EQ(shown, on);
        if (!on)
            continue;
        EXPECT_EQ(command->text(), "Gestion des documents types");
        command->trigger();
        auto *docked = qobject_cast<TFrmDocUser *>(frm.DockedForm());
        ASSERT_NE(docked, nullptr);
        EXPECT_TRUE(docked->isVisible());
        EXPECT_NE(docked->NoeudDocument(114), nullptr);
        // A second click must keep the window that is already docked and not build another, so the
        // pointer stays the same.
        command->trigger();
        EXPECT_EQ(frm.DockedForm(), docked);
    }
    // The registration belongs to the whole program and would otherwise still be there for the
    // tests that follow.
    UnregisterModuleCommand(QStringLiteral("btnGestionDocumentsTypes"));
}

// For the review of the window: kept in the build folder.
TEST_F(DocUserWindow, Screenshot)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Tahoma"), 10));
    QTextCursor c(&doc);
    QTextCharFormat orange;
    orange.setForeground(QColor(0xFF, 0x95, 0x00));
    c.insertText(
        QStringLiteral("Madame, Monsieur,\n\nNous vous rappelons que le solde du compte repas de [Prenom] "
                       "[Nom] ([Classe]) est de [SoldeRepas].\nMerci de verser le montant dû sur le "
                       "compte [CompteBancaireEcole] avec la communication [CommunicationStructuree]."),
        orange);
    // The text is built as a document, written as rich text and stored before Show, so the window
    // reads it as it would a saved one.
    SetContent(103, WriteRtf(doc));
    Show(1100, 700);
    SelectDocument(103);
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("FrmDocUser.png"));
    // The picture is taken from the window itself and not from the screen, so windows lying over
    // it do not matter.
    ASSERT_TRUE(form->grab().save(path, "PNG"));
    EXPECT_TRUE(form->edCourrier->reDocument->toPlainText().startsWith(QLatin1String("Madame, Monsieur,")));

    // Its preview's page, on the transfer form's template.
    GlobalParams.REPA_COMPT = QStringLiteral("BE12 3456 7890 1234");
    GlobalParams.REPA_BIC = QStringLiteral("GEBABEBB");
    GlobalParams.REPA_ECOLE = QStringLiteral("Institut des Deux Rives");
    GlobalParams.REPA_ADRES = QStringLiteral("Rue des Deux Rives 12");
    GlobalParams.REPA_CP = QStringLiteral("5000");
    GlobalParams.REPA_LOCAL = QStringLiteral("Namur");
    GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
    std::unique_ptr<TRapport2> rapport = form->PrepareApercu();
    ASSERT_NE(rapport, nullptr);
    ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
    const TReportPage &page = rapport->Report().Pages().front();
    // A new QImage holds undefined pixels, so it is filled with white before the page is drawn
    // over it.
    QImage image(QSize(794, 1123), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the picture is saved, as the drawing has to be
        // finished first.
        QPainter painter(&image);
        DrawReportPage(painter, page);
    }
    ASSERT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("FrmDocUserApercu.png")), "PNG"));
    EXPECT_TRUE(page.Texts().contains(QStringLiteral("VIREMENT")));
}
