/*
 * Drives the document-model wizard through its own widgets, with a test data module behind it and
 * real files in a temporary folder. A test seeds models with SaveModele, opens a wizard with Open,
 * moves with Next and Back or ListAndClick, then checks the widgets or reads the models back
 * through a new TModelesDocuments. Message boxes and file dialogs would block, so their answers
 * are set up by ScriptedMessageResponder and ScopedModalHandler before the click that raises them.
 * The helpers build a small .docx in memory, which serves as the layout to store, export and
 * preview. The last tests cover the text and PDF viewer, the main window's command and a
 * screenshot.
 */
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/base/Messages.h"
#include "core/base/tests/TestCases.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/Wiz_ModeleDocument.h"
#include "documents/ui/WordModelViewer.h"
#include "platform/office/DocxPackage.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

namespace {

// Registers the schema from a constructor so that it can run as a base class. WizModele lists it
// before ::testing::Test, and C++ builds bases in that order and before members, so the schema is
// known by the time env is constructed. Moving the call into the body of a WizModele constructor
// would run it too late.
struct WizModeleSchemaFirst
{
    WizModeleSchemaFirst() { RegisterDocumentsSchema(); }
};

// A .docx as Word writes its body: a centred paragraph with a bold run, and
// a table of two rows; padded past one zipped kilobyte by a last paragraph.
QByteArray WizModeleDocx(const QString &first = QStringLiteral("Madame, Monsieur,"))
{
    // Letters the zip cannot shrink below a kilobyte.
    QByteArray padding;
    // A fixed seed gives the same letters on each run, so the size of the package does not wander
    // around the one-kilobyte limit.
    QRandomGenerator letters(155);
    // One character in seven is a space, so 342 of the 2400 are spaces and 2058 are letters. A
    // random letter out of 26 carries about 4.7 bits, so the letters alone need some 1200 bytes
    // however well they are packed.
    for (int i = 0; i < 2400; ++i)
        padding += i % 7 == 6 ? ' ' : char('a' + letters.bounded(26));
    // `first` goes into the XML unescaped, so it must not contain characters such as < or &. The
    // third run turns bold off with an explicit value of 0 and sets italic, which lets the viewer
    // test tell "w:b present" from "bold on". The bracketed words are plain text to the tests,
    // which look for them unchanged.
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" +
        first.toUtf8() +
        " </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>[NomEleve]</w:t></w:r>"
        "<w:r><w:rPr><w:b w:val=\"0\"/><w:i/></w:rPr><w:t> est absent.</w:t></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Date</w:t></w:r></w:p></w:tc>"
        "<w:tc><w:p><w:r><w:t>Motif</w:t></w:r></w:p></w:tc></w:tr>"
        "<w:tr><w:tc><w:p><w:r><w:t>[DateJour]</w:t></w:r></w:p></w:tc>"
        "<w:tc><w:p><w:r><w:rPr><w:u "
        "w:val=\"single\"/></w:rPr><w:t>Maladie</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t>" +
        padding + "</w:t></w:r></w:p><w:sectPr/></w:body></w:document>";
    TZipPackage package;
    package.SetPart(QStringLiteral("[Content_Types].xml"), "<Types/>");
    package.SetPart(QStringLiteral("word/document.xml"), body);
    return WriteZipPackage(package);
}

// Replaces whatever the file held. A short write counts as a failure, not just a failed open, so
// callers can assert on the result.
bool WizModeleWrite(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, the same as an empty file. Comparing the result
// with a real package is therefore false in both cases, without a separate check.
QByteArray WizModeleRead(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the next file dialog with `path`; `proposed` gets the name the
// dialog proposed.
ScopedModalHandler WizModeleAnswerFile(const QString &path, QString *proposed = nullptr)
{
    // The handler keeps the pointer `proposed`, so the string behind it must outlive the returned
    // object. That is why the export test declares the string outside the block that holds the
    // handler.
    return ScopedModalHandler([path, proposed](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        // Another kind of dialog is answered as rejected, which leaves `proposed` untouched.
        if (!files)
            return int(QDialog::Rejected);
        // Read before selectFile below, which would replace the proposed name with the answer.
        if (proposed)
            *proposed = files->selectedFiles().value(0);
        files->selectFile(path);
        // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual,
        // so the file dialog's own checks still run, and they may refuse to close; hence result()
        // is returned rather than a fixed Accepted.
        static_cast<QDialog *>(files)->accept();
        return files->result();
    });
}

class WizModele : private WizModeleSchemaFirst, public ::testing::Test
{
protected:
    // Stores one model through the same list class the wizard's tests read back, and returns its
    // number. `famille` is narrowed to eight bits, so it must lie in 0 to 255. Nothing here
    // deletes m once it is handed to AddModele, and its Id is read after Save while `modeles` is
    // still alive.
    static int SaveModele(const QString &libelle, int famille, int sousFamille, const QByteArray &layout,
                          bool obsolete = false)
    {
        TModelesDocuments modeles;
        auto *m = new TModeleDocument;
        m->Libelle = libelle;
        m->Famille = static_cast<std::uint8_t>(famille);
        m->SousFamille = sousFamille;
        m->TracePrint = true;
        m->Obsolete = obsolete;
        m->SetLayout(layout);
        EXPECT_EQ(modeles.AddModele(m), m);
        modeles.Save();
        return m->Id;
    }

    // Shows the wizard without a modal loop, so the test keeps control and calls its pages
    // directly. Events are processed once so that visibility checks see a shown window. Calling it
    // again replaces the previous wizard, which gives looping tests fresh controls and makes older
    // pointers to its widgets invalid.
    TWizModeleDocument &Open()
    {
        wizard = std::make_unique<TWizModeleDocument>();
        wizard->show();
        QApplication::processEvents();
        return *wizard;
    }

    // The list page in the given mode, the model of that title clicked.
    void ListAndClick(QRadioButton *mode, const QString &libelle)
    {
        // The mode has to be set before Next, because it decides whether the list page comes next.
        // In creation mode Next would lead to the detail page and the assertion below would fail.
        mode->setChecked(true);
        wizard->Next();
        ASSERT_EQ(wizard->CurrentPage(), wizard->wpgListe);
        const auto found = wizard->ListView1->findItems(libelle, Qt::MatchExactly);
        // The title must match exactly one row, so a test cannot use this with duplicates or with
        // a retired model. A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_EQ(found.size(), 1) << libelle.toStdString();
        wizard->ListView1->setCurrentItem(found.first());
        // Changing the current item from code does not emit itemClicked, so the signal that a
        // mouse click would send is raised by hand.
        Q_EMIT wizard->ListView1->itemClicked(found.first(), 0);
    }

    QString FilePath(const QString &name) const { return dir.filePath(name); }

    // Members are destroyed in reverse order: the wizard goes first, then the folder, then the
    // data module. Keep env at the top so that the wizard never outlives the data it works on.
    TestDataModule env;
    QTemporaryDir dir;
    std::unique_ptr<TWizModeleDocument> wizard;
};

} // namespace

// The start page's choice gives the route; the controls start as the
// window describes them.
TEST_F(WizModele, RoutesFollowTheStartPagesChoice)
{
    // One model is enough to give the list page a row to click on the edit and delete routes.
    SaveModele(QStringLiteral("Attestation"), 1, 0, WizModeleDocx());
    Open();
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Gestionnaire de Documents Personalisés"));
    EXPECT_TRUE(wizard->RadioButton1->isChecked());
    EXPECT_TRUE(wizard->cbSuiviImpression->isChecked());
    EXPECT_FALSE(wizard->cmbSousFamille->isEnabled());
    EXPECT_EQ(wizard->cmbFamille->count(), kFamillesDocuments);
    EXPECT_EQ(wizard->ListView1->columnCount(), 2);
    const struct
    {
        QRadioButton *TWizModeleDocument::*radio;
        TWizModeleDocument::TMode mode;
        QStringList route;
    } cases[] = {
        {&TWizModeleDocument::RadioButton1,
         TWizModeleDocument::mdCreation,
         {"wmInteriorWizardPage2", "wpgDetail"}},
        {&TWizModeleDocument::RadioButton2,
         TWizModeleDocument::mdEdition,
         {"wmInteriorWizardPage2", "wpgListe", "wpgDetail"}},
        {&TWizModeleDocument::rbDelete,
         TWizModeleDocument::mdSuppression,
         {"wmInteriorWizardPage2", "wpgListe"}},
    };
    // The three cases share one wizard, so each must finish back on the start page.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route.join(QLatin1Char(',')).toStdString());
        (wizard.get()->*c.radio)->setChecked(true);
        EXPECT_EQ(wizard->Mode(), c.mode);
        EXPECT_EQ(wizard->Route(), c.route);
        QStringList walked{wizard->CurrentPage()->objectName()};
        // Next is called three times whatever the route, and a page is noted only when it changes.
        // Creation reaches wpgDetail at the first step and stays there for two more; edition uses
        // two steps and stays for one. This also checks that Next does nothing on the last page.
        for (int step = 0; step < 3; ++step) {
            if (wizard->CurrentPage() == wizard->wpgListe && wizard->ListView1->topLevelItemCount() > 0) {
                QTreeWidgetItem *item = wizard->ListView1->topLevelItem(0);
                wizard->ListView1->setCurrentItem(item);
                Q_EMIT wizard->ListView1->itemClicked(item, 0);
                // Only the edit route goes on from the list.
                EXPECT_EQ(wizard->btnSuivant->isEnabled(), c.mode == TWizModeleDocument::mdEdition);
            }
            wizard->Next();
            if (wizard->CurrentPage()->objectName() != walked.last())
                walked << wizard->CurrentPage()->objectName();
        }
        EXPECT_EQ(walked, c.route);
        EXPECT_TRUE(wizard->btnTerminer->isEnabled());
        EXPECT_FALSE(wizard->btnSuivant->isEnabled());
        // Walks back to the page with the radio buttons, so the next case starts its route from
        // the beginning.
        while (wizard->CurrentPage() != wizard->wmInteriorWizardPage2)
            wizard->Back();
    }
}

// Only families 11 and 12 have sub-families, each its own labels.
TEST_F(WizModele, SubFamilyFollowsTheFamily)
{
    Open();
    // The order matters. Family 3 after 11, and no family (-1) after 12, check that a sub-family
    // chosen earlier is dropped. The second 11 checks that its four labels come back after the two
    // of family 12.
    const struct
    {
        int famille;
        int count;
    } cases[] = {{11, 4}, {3, 0}, {12, 2}, {-1, 0}, {11, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.famille);
        // The position in the combo box is the family number itself, and -1 stands for nothing
        // selected.
        wizard->cmbFamille->setCurrentIndex(c.famille);
        EXPECT_EQ(wizard->cmbSousFamille->isEnabled(), c.count > 0);
        if (c.count > 0) {
            EXPECT_EQ(wizard->cmbSousFamille->count(), c.count);
            EXPECT_EQ(wizard->cmbSousFamille->itemText(1), SousFamillesDocuments(c.famille).at(1));
            // Leaves a selection behind for the next case to clear. Without it the check for index
            // -1 could pass just because nothing had been chosen.
            wizard->cmbSousFamille->setCurrentIndex(1);
        } else {
            EXPECT_EQ(wizard->cmbSousFamille->currentIndex(), -1);
        }
    }
}

// The title loses the characters a file name cannot hold, typed, pasted or set.
TEST_F(WizModele, TitleRefusesFileNameCharacters)
{
    // Creation is the mode checked at the start, so a single Next leads straight to the detail
    // page.
    Open();
    wizard->Next();
    ASSERT_EQ(wizard->CurrentPage(), wizard->wpgDetail);
    const struct
    {
        const char *how;
        const char *input;
        const char *title;
    } cases[] = {
        {"typed", "Lettre/ aux: parents?", "Lettre aux parents"},
        {"typed", "a\"b*c/d:e?f\\g|h", "abcdefgh"},
        {"typed", "/", ""},
        {"pasted", "Convocation *2026*", "Convocation 2026"},
        {"set", "C:\\modeles|absence", "Cmodelesabsence"},
    };
    // Typing delivers one key at a time, while pasting and setText bring the whole text at once,
    // so the filter has to work on single characters and on full strings. In "Lettre/ aux:
    // parents?" three characters go and the spaces stay; a lone "/" leaves an empty title.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        wizard->edLibelle->clear();
        const QString input = QString::fromUtf8(c.input);
        if (QLatin1String(c.how) == QLatin1String("typed")) {
            QTest::keyClicks(wizard->edLibelle, input);
        } else if (QLatin1String(c.how) == QLatin1String("pasted")) {
            QApplication::clipboard()->setText(input);
            wizard->edLibelle->paste();
        } else {
            wizard->edLibelle->setText(input);
        }
        EXPECT_EQ(wizard->edLibelle->text(), QString::fromUtf8(c.title));
    }
}

// 1500 whole kilobytes is the limit: one byte more is refused with the warning.
TEST_F(WizModele, BrowseRefusesFilesAbove1500Kilobytes)
{
    Open();
    wizard->Next();
    // Kilobytes are 1024 bytes here and a started one does not count. 1536000 is exactly 1500 of
    // them, 1537023 is 1500 and 1023 bytes over, and 1537024 is 1501, the first size refused.
    const struct
    {
        qint64 size;
        bool taken;
    } cases[] = {{1536000, true}, {1537023, true}, {1537024, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = FilePath(QStringLiteral("modele-%1.docx").arg(c.size));
        // The content is just the letter x, so the outcome turns on the size and not on a valid
        // document.
        ASSERT_TRUE(WizModeleWrite(path, QByteArray(c.size, 'x')));
        // Emptied for each case; otherwise the path taken by an earlier one would hide a refusal.
        wizard->edDoc->clear();
        ScriptedMessageResponder boxes{};
        if (!c.taken)
            boxes.Script(MessageAnswer::Ok);
        {
            ScopedModalHandler answer = WizModeleAnswerFile(path);
            wizard->BitBtn1->click();
        }
        EXPECT_EQ(wizard->edDoc->text().isEmpty(), !c.taken);
        if (!c.taken) {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Le fichier sélectionné est trop grand.\r\n"
                                                            "La taille maximale ne peut dépasser 1500Kb."));
        }
    }
}

// Creation saves the typed values and the chosen file; a repeated title is
// refused with a message, the wizard open with what was typed.
TEST_F(WizModele, CreationSavesAndARepeatedTitleIsRefused)
{
    const QByteArray docx = WizModeleDocx();
    const QString path = FilePath(QStringLiteral("lettre.docx"));
    ASSERT_TRUE(WizModeleWrite(path, docx));
    // The cases build on each other: the second is a repeat only because the first was saved. The
    // third has no title at all. A null message means that no box is expected.
    const struct
    {
        const char *libelle;
        bool saved;
        const char *message;
    } cases[] = {
        {"Lettre d'absence", true, nullptr},
        {"Lettre d'absence", false, "existe déjà"},
        {"", false, "titre"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.libelle);
        Open();
        wizard->Next();
        QTest::keyClicks(wizard->edLibelle, QString::fromUtf8(c.libelle));
        wizard->MemDescription->setPlainText(QStringLiteral("Niveau 2"));
        wizard->cmbFamille->setCurrentIndex(11);
        wizard->cmbSousFamille->setCurrentIndex(2);
        wizard->cbCourrier->setChecked(true);
        ASSERT_TRUE(wizard->ChooseWordFile(path));
        EXPECT_TRUE(wizard->OleContainer2->isVisible());
        ScriptedMessageResponder boxes{};
        if (c.message)
            boxes.Script(MessageAnswer::Ok);
        wizard->btnTerminer->click();
        // Checked after a save and after a refusal alike, so a busy cursor must be taken down on
        // both paths.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(wizard->result() == QDialog::Accepted, c.saved);
        if (c.message) {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_TRUE(boxes.Shown()[0].text.contains(QString::fromUtf8(c.message)));
            EXPECT_EQ(wizard->edLibelle->text(), QString::fromUtf8(c.libelle));
            EXPECT_EQ(wizard->MemDescription->toPlainText(), QStringLiteral("Niveau 2"));
        }
    }
    // A new list shows what was really stored. A count of 1 proves that the two refused attempts
    // left no row behind.
    TModelesDocuments modeles;
    ASSERT_EQ(modeles.Count(), 1);
    const TModeleDocument *m = modeles.GetItem(0);
    EXPECT_EQ(m->Libelle, QStringLiteral("Lettre d'absence"));
    EXPECT_EQ(m->Description, QStringLiteral("Niveau 2"));
    EXPECT_EQ(int(m->Famille), 11);
    EXPECT_EQ(m->SousFamille, 2);
    // The test never touches this option; it comes from the check box that starts checked.
    EXPECT_TRUE(m->TracePrint);
    EXPECT_TRUE(m->Courrier);
    EXPECT_TRUE(m->GetLayout() == docx);
}

// The list shows the models still in use; a click fills the detail and the
// viewer (hidden below one kilobyte); an edit keeps the old file when the
// new one cannot be read.
TEST_F(WizModele, EditionDisplaysAndSavesTheModel)
{
    const QByteArray docx = WizModeleDocx();
    // Three models cover three situations: a full package, a layout of 1023 bytes, which is one
    // byte short of the viewer's limit, and a retired model. The list therefore shows two rows
    // although three models are stored.
    const int id = SaveModele(QStringLiteral("Convocation"), 2, 0, docx);
    SaveModele(QStringLiteral("Petit"), 9, 0, QByteArray(1023, 'p'));
    SaveModele(QStringLiteral("Retiré"), 11, 1, docx, true);
    Open();
    ListAndClick(wizard->RadioButton2, QStringLiteral("Convocation"));
    EXPECT_EQ(wizard->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(wizard->ListView1->findItems(QStringLiteral("Convocation"), Qt::MatchExactly)[0]->text(1),
              QStringLiteral("Convocations"));
    EXPECT_EQ(wizard->edLibelle->text(), QStringLiteral("Convocation"));
    EXPECT_EQ(wizard->cmbFamille->currentIndex(), 2);
    EXPECT_TRUE(wizard->OleContainer2->isVisible());
    EXPECT_TRUE(wizard->OleContainer2->PreviewText().contains(QStringLiteral("[NomEleve]")))
        << wizard->OleContainer2->PreviewText().toStdString();
    // The copy: named by the number, in a folder of the user's only.
    EXPECT_EQ(QFileInfo(wizard->TempFile()).fileName(), QStringLiteral("modele-%1.docx").arg(id));
    EXPECT_TRUE(WizModeleRead(wizard->TempFile()) == docx);
    // The bits for the group and for others. The folder holding the copy must have none of them
    // set, whatever the owner's own rights are.
    const QFile::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                      QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(QFileInfo(wizard->TempFile()).path()).permissions() & others, QFile::Permissions());

    // The small model is clicked in between so that the viewer has to hide and then fill again.
    // Emitting the signal does not move the selection, so the current row is set separately before
    // Next.
    Q_EMIT wizard->ListView1->itemClicked(
        wizard->ListView1->findItems(QStringLiteral("Petit"), Qt::MatchExactly)[0], 0);
    EXPECT_FALSE(wizard->OleContainer2->isVisible());
    Q_EMIT wizard->ListView1->itemClicked(
        wizard->ListView1->findItems(QStringLiteral("Convocation"), Qt::MatchExactly)[0], 0);
    wizard->ListView1->setCurrentItem(
        wizard->ListView1->findItems(QStringLiteral("Convocation"), Qt::MatchExactly)[0]);
    wizard->Next();
    ASSERT_EQ(wizard->CurrentPage(), wizard->wpgDetail);
    EXPECT_EQ(wizard->edLibelle->text(), QStringLiteral("Convocation"));
    wizard->edLibelle->setText(QStringLiteral("Convocation des parents"));
    // No such file was written, so reading it must fail. Finish still returns true: the new title
    // is saved, one warning is shown and the stored layout stays as it was.
    wizard->edDoc->setText(FilePath(QStringLiteral("absent.docx")));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_TRUE(wizard->Finish());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral("Impossible d'ouvrir le fichier spécifié.\r\nVeuillez vérifier "
                             "que celui-ci n'est pas actuellement ouvert par une autre "
                             "application."));
    TModelesDocuments modeles;
    ASSERT_NE(modeles.FindById(id), nullptr);
    EXPECT_EQ(modeles.FindById(id)->Libelle, QStringLiteral("Convocation des parents"));
    EXPECT_TRUE(modeles.FindById(id)->GetLayout() == docx);
    // Still three: the edit changed the row in place, and the retired model is counted here
    // although the list page leaves it out.
    EXPECT_EQ(modeles.Count(), 3);
}

// Deletion asks first; a refusal keeps the model; a used absence model is retired.
TEST_F(WizModele, DeletionAsksAndRetiresUsedAbsenceModels)
{
    const int libre = SaveModele(QStringLiteral("Communication"), 3, 0, WizModeleDocx());
    const int utilise = SaveModele(QStringLiteral("Absences niveau 2"), 11, 2, WizModeleDocx());
    // One DOCUMENT_ELEVE row pointing at the model is what makes it count as used.
    DataModule1->DBItm->Execute(
        QStringLiteral(
            "INSERT INTO DOCUMENT_ELEVE (DOCUMENT_ELEVE_ID, ELEVEID, MODELE_DOCUMENT_ID) VALUES (1, 1, %1)")
            .arg(utilise));
    // The order matters: the refusal comes first, so the same model is still there to be deleted
    // by the second case. The third answers Yes too, but its model stays and is marked obsolete.
    const struct
    {
        const char *libelle;
        int id;
        MessageAnswer answer;
        bool kept;
        bool obsolete;
    } cases[] = {
        {"Communication", libre, MessageAnswer::No, true, false},
        {"Communication", libre, MessageAnswer::Yes, false, false},
        {"Absences niveau 2", utilise, MessageAnswer::Yes, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.libelle);
        Open();
        ListAndClick(wizard->rbDelete, QString::fromUtf8(c.libelle));
        ScriptedMessageResponder boxes{c.answer};
        wizard->btnTerminer->click();
        EXPECT_EQ(boxes.Shown().size(), 1);
        TModelesDocuments modeles;
        const TModeleDocument *m = modeles.FindById(c.id);
        // Compares presence with what is expected before m is used, since a deleted model gives a
        // null pointer.
        ASSERT_EQ(m != nullptr, c.kept);
        if (m)
            EXPECT_EQ(m->Obsolete, c.obsolete);
    }
    // One model has been deleted and the other retired, so a fresh list must be empty.
    Open();
    wizard->rbDelete->setChecked(true);
    wizard->Next();
    EXPECT_EQ(wizard->ListView1->topLevelItemCount(), 0);
}

// The export proposes the title and asks before replacing a file.
TEST_F(WizModele, ExportAsksBeforeReplacingAFile)
{
    const QByteArray docx = WizModeleDocx();
    SaveModele(QStringLiteral("Attestation"), 1, 0, docx);
    const QString existing = FilePath(QStringLiteral("existant.docx"));
    const struct
    {
        const char *file;
        bool exists;
        MessageAnswer answer; // to the question, when asked
        bool written;
    } cases[] = {
        {"nouveau.docx", false, MessageAnswer::Ok, true},
        {"existant.docx", true, MessageAnswer::No, false},
        {"existant.docx", true, MessageAnswer::Yes, true},
    };
    // One wizard and one click serve the three exports; saving a document does not change the
    // chosen model.
    Open();
    ListAndClick(wizard->RadioButton2, QStringLiteral("Attestation"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString target = FilePath(QString::fromUtf8(c.file));
        // Put back before each case with an existing file. After a No the target still holds
        // "ancien", so it differs from the package and `written` is false.
        if (c.exists)
            ASSERT_TRUE(WizModeleWrite(existing, "ancien"));
        ScriptedMessageResponder boxes{};
        // A box is scripted only when the question is expected. For the new file the answer in the
        // table is not used, and no box may appear.
        if (c.exists)
            boxes.Script(c.answer);
        QString proposed;
        {
            ScopedModalHandler answer = WizModeleAnswerFile(target, &proposed);
            wizard->btnSaveDocument->click();
        }
        EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Attestation.docx"));
        EXPECT_EQ(boxes.Shown().size(), c.exists ? 1 : 0);
        EXPECT_EQ(WizModeleRead(target) == docx, c.written);
    }
}

// The text preview of a .docx: its paragraphs with their formats, and its table.
TEST_F(WizModele, ViewerDrawsTheDocxText)
{
    QString error;
    const std::unique_ptr<QTextDocument> doc = DocxTextPreview(WizModeleDocx(), &error);
    ASSERT_NE(doc, nullptr) << error.toStdString();
    // The three runs of the first paragraph must come out as one block, with the spaces between
    // them kept.
    const QTextBlock first = doc->firstBlock();
    EXPECT_EQ(first.text(), QStringLiteral("Madame, Monsieur, [NomEleve] est absent."));
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const struct
    {
        const char *text;
        bool bold;
        bool italic;
        bool underline;
    } runs[] = {{"Madame", false, false, false},
                {"[NomEleve]", true, false, false},
                {"absent", false, true, false},
                {"Maladie", false, false, true}};
    for (const auto &r : runs) {
        SCOPED_TRACE(r.text);
        // The cursor ends up behind the match with the match selected, and charFormat describes
        // the character before the cursor, so the format read is that of the last matched letter.
        const QTextCursor found = doc->find(QString::fromUtf8(r.text));
        ASSERT_FALSE(found.isNull());
        const QTextCharFormat format = found.charFormat();
        EXPECT_EQ(format.fontWeight() == QFont::Bold, r.bold);
        EXPECT_EQ(format.fontItalic(), r.italic);
        EXPECT_EQ(format.fontUnderline(), r.underline);
    }
    QTextTable *table = nullptr;
    // Looks at the direct children of the root frame and stops at the first table. If none is
    // found, the pointer is null after the loop and the assertion below catches it.
    for (QTextFrame *frame : doc->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable *>(frame)))
            break;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    const char *cells[] = {"Date", "Motif", "[DateJour]", "Maladie"};
    // Cells are listed row by row: i / 2 is the row and i % 2 the column. For i = 2 that is row 1,
    // column 0, which holds "[DateJour]".
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(doc->findBlock(table->cellAt(i / 2, i % 2).firstPosition()).text(),
                  QString::fromUtf8(cells[i]));

    // Bytes that are no package give a null document and a reason in `error`, not an empty
    // preview.
    EXPECT_EQ(DocxTextPreview("not a zip", &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

// With LibreOffice the viewer shows the PDF it made; without it, a .doc is
// explained in French.
TEST_F(WizModele, ViewerShowsAPdfWhenLibreOfficeIsThere)
{
    // The inner block ends the painter and then the writer, so the PDF is complete on disk before
    // the script copies it.
    const QString pdf = FilePath(QStringLiteral("made.pdf"));
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Aperçu"));
    }
    // Stands in for the converter. It takes the last argument as the input and the word after
    // --outdir as the target folder, then copies the ready PDF there under the input's base name:
    // ancien.doc gives ancien.pdf. The PDF's path sits between single quotes in the script, so it
    // must not contain one.
    const QString script = FilePath(QStringLiteral("fake-soffice"));
    ASSERT_TRUE(WizModeleWrite(
        script, "#!/bin/sh\n"
                "for a in \"$@\"; do last=\"$a\"; done\n"
                "while [ $# -gt 0 ]; do case \"$1\" in --outdir) out=\"$2\"; shift;; esac; shift; done\n"
                "base=$(basename \"$last\"); cp '" +
                    pdf.toUtf8() + "' \"$out/${base%.*}.pdf\"\n"));
    // A newly written file is not executable, and the viewer could not start the script without
    // this right.
    QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Saved without an extension, so the viewer must recognise the package by its content and not
    // by its name.
    const QString docx = FilePath(QStringLiteral("modele"));
    const QString doc = FilePath(QStringLiteral("ancien.doc"));
    ASSERT_TRUE(WizModeleWrite(docx, WizModeleDocx()));
    ASSERT_TRUE(
        WizModeleWrite(doc, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(2048, '\0')));
    const struct
    {
        const char *soffice; // null: none on the workstation
        const QString *file;
        bool pdf;
        const char *text; // beginning of the text shown
    } cases[] = {
        {"fake", &docx, true, ""},
        {"fake", &doc, true, ""},
        {nullptr, &docx, false, "Madame, Monsieur,"},
        {nullptr, &doc, false, "Aperçu indisponible : "},
    };
    // The same viewer loads the four cases in turn. Going from a PDF to text checks that the old
    // pages are gone, since the page count must fall back to 0.
    TWordModelViewer viewer;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file->toStdString() + (c.soffice ? " with LibreOffice" : ""));
        // Set before each load. The cases without a converter name a file that does not exist,
        // rather than leaving the variable unset.
        if (c.soffice)
            qputenv("QUIO_SOFFICE", script.toLocal8Bit());
        else
            qputenv("QUIO_SOFFICE", FilePath(QStringLiteral("absent")).toLocal8Bit());
        ASSERT_TRUE(viewer.LoadFile(*c.file));
        EXPECT_EQ(viewer.ShowsPdf(), c.pdf);
        EXPECT_EQ(viewer.PdfPageCount(), c.pdf ? 1 : 0);
        if (!c.pdf)
            EXPECT_TRUE(viewer.PreviewText().startsWith(QString::fromUtf8(c.text)))
                << viewer.PreviewText().toStdString();
    }
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // run later.
    qunsetenv("QUIO_SOFFICE");
    EXPECT_FALSE(viewer.LoadFile(FilePath(QStringLiteral("absent.docx"))));
}

// The administration area's command runs the wizard modally.
TEST_F(WizModele, TheMainWindowsCommandRunsTheWizard)
{
    // The module's position in ModulesDroits serves twice: as the bit in the user's rights and as
    // the data of its tab. A position of 3, for example, would give the right 1 << 3, which is 8.
    const int etablissement = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    InsertUser(*DataModule1->DBItm,
               {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 1 << etablissement, QStringLiteral("1")});
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("SECRETAIRE");
    StartSession(login);
    // The command is registered before the main window is built, and the window is gone before it
    // is removed at the end.
    RegisterModeleDocumentCommand();
    {
        TFrmMain frm(login);
        frm.show();
        // The tab is found by its data, not by its place, because the two need not agree.
        for (int i = 0; i < frm.tabModules->count(); ++i)
            if (frm.tabModules->tabData(i).toInt() == etablissement)
                frm.tabModules->setCurrentIndex(i);
        auto *command = frm.barModule->findChild<QAction *>(QStringLiteral("btnModelesDocumentsWord"));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->text(), QStringLiteral("Gestionnaire de Documents Personalisés"));
        QString shown;
        // Installed before trigger, which returns only once the modal wizard is closed. The title
        // is noted only if the dialog is the wizard, so another dialog leaves `shown` empty and
        // fails the check.
        ScopedModalHandler answer([&shown](QDialog &dialog) {
            if (qobject_cast<TWizModeleDocument *>(&dialog))
                shown = dialog.windowTitle();
            dialog.reject();
            return int(QDialog::Rejected);
        });
        command->trigger();
        EXPECT_EQ(shown, QStringLiteral("Gestionnaire de Documents Personalisés"));
        // The wizard must not stay behind as a child of the main window after it closes.
        EXPECT_TRUE(frm.findChildren<TWizModeleDocument *>().isEmpty());
    }
    UnregisterModuleCommand(QStringLiteral("btnModelesDocumentsWord"));
}

// For the review of the window: kept in the build folder.
TEST_F(WizModele, Screenshot)
{
    SaveModele(QStringLiteral("Attestation de fréquentation"), 1, 0,
               WizModeleDocx(QStringLiteral("Attestation")));
    SaveModele(QStringLiteral("Convocation des parents"), 2, 0, WizModeleDocx(QStringLiteral("Convocation")));
    SaveModele(QStringLiteral("Lettre d'absence niveau 1"), 11, 1, WizModeleDocx());
    Open();
    // A set size keeps the picture's dimensions from depending on the layout's default.
    wizard->resize(760, 600);
    ListAndClick(wizard->RadioButton2, QStringLiteral("Lettre d'absence niveau 1"));
    EXPECT_EQ(wizard->ListView1->topLevelItemCount(), 3);
    // Lets the resize and the filled detail be laid out before the window is grabbed.
    QApplication::processEvents();
    // The macro comes from the build and must expand to a string literal, as QStringLiteral takes
    // nothing else. The folder may already exist; mkpath succeeds then too.
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        wizard->grab().save(QDir(folder).filePath(QStringLiteral("wiz-modele-document-liste.png")), "PNG"));
}
