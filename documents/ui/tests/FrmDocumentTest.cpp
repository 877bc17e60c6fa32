/*
 * Exercises the school's letter templates from the stored row to the printed page: composing
 * letters for a pupil, logging the ones printed, and the window that shows, edits and previews the
 * templates. One fixture builds a demo school in a test database under a fixed clock, and a second
 * adds the window and its preview form on top. The window tests act through window messages, combo
 * box signals and button clicks, then check the widgets, the DOCUMENTS table and the
 * DOCUMENT_ELEVE log. Preview tests install a modal handler before clicking the preview button,
 * and collect what the pages hold while the dialog is open.
 */
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/tests/TestCases.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "documents/DefaultLetterTexts.h"
#include "documents/DocumentsSchema.h"
#include "documents/LetterPrinting.h"
#include "documents/ui/ApercuLetters.h"
#include "documents/ui/Frm_Document.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/TMemTable.h"
#include "platform/TQuery.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// Inherited ahead of ::testing::Test so that its constructor runs before any member of LettersDemo
// is built. Both schemas are thus registered by the time env, the test data module, is
// constructed; a call in the LettersDemo constructor body would come after env.
struct LettersDemoFirst
{
    LettersDemoFirst()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
    }
};

// The demo school's year with the twelve letters, each naming itself on its
// first line, and one letter the window does not edit.
class LettersDemo : private LettersDemoFirst, public ::testing::Test
{
protected:
    LettersDemo()
    {
        // The ages set by MakeAged, the send dates in the log and the printed long date are all
        // checked against this day, 2 March 2026, so it is fixed before anything else is built.
        Clock::SetFixed(TDateTime::EncodeDateTime(2026, 3, 2, 9, 0, 0));
        school = BuildSchoolFixture({});
        // Template text is stored with CR LF line ends, while the memo shows the same text with LF
        // alone. The code on the first line lets a test tell from a page's first text which
        // template was used.
        for (const QString &code : LetterTemplateCodes())
            AddLetter(code, QStringLiteral("Lettre ") + code,
                      code + QStringLiteral("\r\n#PRENOM_ELEVE# #NOM_ELEVE#\r\n#CLASSE#"));
        // A code outside LetterTemplateCodes(), which the window must leave out of its list.
        AddLetter(QStringLiteral("AUTRE"), QStringLiteral("Autre lettre"), QStringLiteral("autre"));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        ecole->MarqueEcolePrincipale();
        // These values live outside the fixture, so they are cleared both here and in the
        // destructor to keep one test's values out of the next.
        LetterFieldValues().Clear();
    }
    ~LettersDemo() override
    {
        // Released while the clock is still fixed and while env still exists, since members are
        // destroyed only after this body has run.
        ecole.reset();
        Clock::Reset();
        LetterFieldValues().Clear();
    }

    // Inserts one template row, with FLG_ADRESSE at 1 for every letter. Binding the text as a
    // parameter keeps its line ends, accents and # marks out of the SQL.
    static void AddLetter(const QString &code, const QString &description, const QString &contenu)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO DOCUMENTS (CODE_DOC, DESCRIPTION, CONTENU, FLG_ADRESSE) "
                                   "VALUES (:sCode, :sDescription, :sContenu, 1)"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.ParamByName(QStringLiteral("sDescription")).SetAsString(description);
        q.ParamByName(QStringLiteral("sContenu")).SetAsString(contenu);
        q.ExecSQL();
    }

    // Changes the row behind the window's back. The window tests therefore call Choose afterwards
    // to show the new text. The code must already be in the table, as an UPDATE that matches no
    // row changes nothing.
    static void SetLetterText(const QString &code, const QString &contenu)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE DOCUMENTS SET CONTENU = :sContenu WHERE CODE_DOC = :sCode"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.ParamByName(QStringLiteral("sContenu")).SetAsString(contenu);
        q.ExecSQL();
    }

    // Gives the text as stored, CR LF included, so it differs from memRapport's plain text by its
    // line ends. Only codes that have a row are asked for, since the first field is read without
    // testing for an empty result.
    static QString StoredText(const QString &code)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT CONTENU FROM DOCUMENTS WHERE CODE_DOC = :sCode"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.Open();
        return q.Fields(0).AsString();
    }

    // The letters of the pupil's log, oldest first.
    static QStringList LogOf(int eleveId)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT NOM_DOCUMENT, TYPE_COMMUNIC, DATE_ENVOI FROM DOCUMENT_ELEVE "
                                   "WHERE ELEVEID = :iId ORDER BY DOCUMENT_ELEVE_ID"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleveId);
        q.Open();
        QStringList rows;
        // A row reads name|type|date, the same shape as the expected strings in the logging test,
        // so a whole log can be compared as one list.
        for (q.First(); !q.Eof(); q.Next())
            rows << QStringLiteral("%1|%2|%3")
                        .arg(q.Fields(0).AsString())
                        .arg(q.Fields(1).AsInteger())
                        .arg(FormatDateShort(q.Fields(2).AsDateTime()));
        return rows;
    }

    // The pupil belongs to ecole and is valid only as long as it is. The first class of the demo
    // school must have at least one pupil, as nothing here tests for an empty one.
    TEleve *FirstPupil() const { return ecole->GetClasse(0)->GetEleve(0); }

    // The pupil's birth date moved so that he is that old today.
    static void MakeAged(TEleve &eleve, int years)
    {
        // 10 January comes before the fixed 2 March, so the birthday has already passed this year:
        // for 15 years the birth date is 10 January 2011, and the pupil is exactly 15 on the
        // test's day.
        const TDateTime birth = TDateTime::EncodeDate(2026 - years, 1, 10);
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE ELEVES SET NAISSANCE_DATE = :dNaissance WHERE ELEVE_ID = :iId"));
        q.ParamByName(QStringLiteral("dNaissance")).SetAsDateTime(birth);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleve.ELEVE_ID);
        q.ExecSQL();
        // The loaded object gets the same date as the row, so the age is the same whichever of the
        // two is read.
        eleve.NAISSANCE_DATE = birth;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QTemporaryDir dir;
};

// The format and file name must be set before the click, because the click on ToolButton1 is what
// prints. The output then goes to the PDF at the given path.
void PrintToPdf(TFrmApercu &apercu, const QString &path)
{
    apercu.Printer().setOutputFormat(QPrinter::PdfFormat);
    apercu.Printer().setOutputFileName(path);
    apercu.ToolButton1->click();
}

// Keeps one entry for each page, with an empty string for a page without text, so that positions
// in the list match page numbers.
QStringList FirstTextsOf(TFrmApercu &apercu)
{
    QStringList firsts;
    for (const TReportPage &page : apercu.PagePrinter().Pages())
        firsts << (page.Texts().isEmpty() ? QString() : page.Texts().first());
    return firsts;
}

// Letters go into the pupil's log once their pages are printed, never when
// the window closes unprinted, nor for pages a later composition replaced.
TEST_F(LettersDemo, LettersAreLoggedWhenTheirPagesArePrinted)
{
    TEleve *eleve = FirstPupil();
    // A pupil of 15 is a minor, so the stems given below are completed with MI: "LTRABS20" ends up
    // in the log as "Lettre LTRABS20MI".
    MakeAged(*eleve, 15);
    const QString today = FormatDateShort(D(2026, 3, 2));
    const QStringList both = {"Lettre LTRABS20MI|1|" + today, "Lettre LTR_PMS_MI|1|" + today};
    // Each case composes into a fresh preview, and print says whether its pages are then printed.
    // The label is the page counter expected after composing, "1/2" for two letters of one page
    // each, and logged is what the pupil's log must hold once the window is closed.
    const struct
    {
        const char *what;
        std::function<void(TFrmApercu &)> compose;
        bool print;
        QString label;
        QStringList logged;
    } cases[] = {
        {"imprimées",
         [&](TFrmApercu &f) {
             PrintLetter(f, {"LTRABS20", "LTR_PMS_", "", "", ""}, 4, QString(), *eleve, false);
         },
         true, "1/2", both},
        {"fermé sans imprimer",
         [&](TFrmApercu &f) {
             PrintLetter(f, {"LTRABS20", "LTR_PMS_", "", "", ""}, 4, QString(), *eleve, false);
         },
         false,
         "1/2",
         {}},
        {"remplacées par une autre composition",
         [&](TFrmApercu &f) {
             PrintLetter(f, {"LTRABS20", "LTR_PMS_", "", "", ""}, 4, QString(), *eleve, false);
             // The second call replaces the two pages of the first with a single one, so the
             // counter reads "1/1" and only the letter still on show is logged.
             PrintLetter(f, {"", "LTR_PMS_", "", "", ""}, 4, QString(), *eleve, false);
         },
         true,
         "1/1",
         {"Lettre LTR_PMS_MI|1|" + today}},
        {"aperçu des modèles",
         [&](TFrmApercu &f) {
             // Printed like the first case, but TLetterLogging::Never keeps both letters out of
             // the log.
             PrintLetter(f, {"LTRABS20", "LTR_PMS_", "", "", ""}, 4, QString(), *eleve, false,
                         TLetterLogging::Never);
         },
         true,
         "1/2",
         {}},
        {"cinq codes vides",
         [&](TFrmApercu &f) {
             // With no code at all there is still one page to show and print, but no letter to
             // log.
             PrintLetter(f, {"", "", "", "", ""}, 4, QString(), *eleve, false);
         },
         true,
         "1/1",
         {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The database lasts for the whole test, so rows logged by the previous case are removed
        // first.
        TQuery clear(DataModule1->DBItm);
        clear.SQL().Add(QStringLiteral("DELETE FROM DOCUMENT_ELEVE"));
        clear.ExecSQL();
        // The pupil's cached log, read before: the print must drop it.
        eleve->ReleaseDocuments();
        ASSERT_EQ(eleve->GetDocuments()->Count(), 0);
        TFrmApercu apercu;
        // The pupil is selected before the letters are composed, here as in the next test.
        SelectLetterPupils(eleve->ELEVE_ID);
        c.compose(apercu);
        EXPECT_EQ(apercu.Edit1->text(), c.label);
        apercu.show();
        // Composing and showing the letters must not have written anything yet; only printing may.
        EXPECT_TRUE(LogOf(eleve->ELEVE_ID).isEmpty());
        if (c.print)
            PrintToPdf(apercu, dir.filePath(QStringLiteral("lettres%1.pdf").arg(++n)));
        EXPECT_EQ(apercu.Printed(), c.print);
        // The log is read after closing, so that an entry written on close would be caught in the
        // unprinted case.
        apercu.close();
        EXPECT_EQ(LogOf(eleve->ELEVE_ID), c.logged);
        EXPECT_EQ(eleve->GetDocuments()->Count(), c.logged.size());
    }
}

// The class and its site fill their placeholders from the pupil given.
TEST_F(LettersDemo, ThePupilsClassAndSiteFillTheirPlaceholders)
{
    // Takes the first pupil of the first class that has both a site and pupils. The loop stops as
    // soon as one is found, and the assertion after it covers a school without such a class.
    TEleve *eleve = nullptr;
    for (int i = 0; i < ecole->NbClasses() && !eleve; ++i)
        if (ecole->GetClasse(i)->GetImplantation() && ecole->GetClasse(i)->NbEleves() > 0)
            eleve = ecole->GetClasse(i)->GetEleve(0);
    ASSERT_NE(eleve, nullptr);
    const TImplantation *site = eleve->Classe->GetImplantation();
    // With an empty site name the comparison below could succeed without showing that the
    // placeholder was filled.
    ASSERT_FALSE(site->LIBELLE_LONG.isEmpty());
    // The bars keep neighbouring fields apart, so a value in the wrong place shows up. The doubled
    // P in #TEL_IMPPLANTATION# is the placeholder's own spelling, the same as the one the picker
    // inserts.
    SetLetterText(QStringLiteral("LTRABS_CAJ"),
                  QStringLiteral("#CLASSE#\r\n#LIBELLE_IMPLANTATION#|#ADRESSE_IMPLANTATION#\r\n"
                                 "#CP_IMPLANTATION#|#LOCALITE_IMPLANTATION#|#TEL_IMPPLANTATION#|"
                                 "#RESP_IMPLANTATION#"));
    TFrmApercu apercu;
    SelectLetterPupils(eleve->ELEVE_ID);
    PrintLetter(apercu, {"LTRABS_CAJ", "", "", "", ""}, 4, QString(), *eleve, true);
    ASSERT_EQ(apercu.PagePrinter().PageCount(), 1);
    // One text is expected for each template line: the class, then name|address, then
    // postcode|town|telephone|head of the site.
    EXPECT_EQ(
        apercu.PagePrinter().Pages().front().Texts(),
        QStringList({eleve->Classe->GetLibelle(), site->LIBELLE_LONG + "|" + site->ADRESSE,
                     QStringList({site->CODE_POSTAL, site->LOCALITE, site->TELEPHONE, site->RESPONSABLE})
                         .join(QLatin1Char('|'))}));
}

// The secretariat's command on the "Etablissement" tab docks the window once,
// with the main window's year, and the window follows a change of year.
TEST_F(LettersDemo, TheEstablishmentTabDocksTheLetterTemplates)
{
    GlobalsSnapshot globals;
    GlobalParams.ANNEE = school.year;
    // This index serves twice: as the bit set in the user's rights and as the data carried by the
    // module's tab. An index of 3, for example, would give the rights mask 8.
    const int etablissement = ModulesDroits.indexOf(QStringLiteral("Etablissement"));
    InsertUser(*DataModule1->DBItm,
               {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 1 << etablissement, QStringLiteral("1")});
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("SECRETAIRE");
    StartSession(login);
    // Registered before the main window is built, and unregistered after the inner block has
    // destroyed it, because the registration is not tied to the window's life.
    RegisterLetterTemplatesCommand();
    {
        TFrmMain frm(login);
        frm.show();
        // The tab is found by its data, since its position in the bar need not equal the module's
        // index.
        for (int i = 0; i < frm.tabModules->count(); ++i)
            if (frm.tabModules->tabData(i).toInt() == etablissement)
                frm.tabModules->setCurrentIndex(i);
        auto *command = frm.barModule->findChild<QAction *>(QStringLiteral("btnGestionDocuments"));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->text(), "Gestion des Documents");
        command->trigger();
        auto *docked = qobject_cast<TFrmDocument *>(frm.DockedForm());
        ASSERT_NE(docked, nullptr);
        EXPECT_EQ(docked->Ecole(), frm.Ecole());
        EXPECT_TRUE(docked->isVisible());
        EXPECT_EQ(docked->cmbRapport->count(), LetterTemplateCodes().size());
        // A second trigger must give back the window already docked, not a new one.
        command->trigger();
        EXPECT_EQ(frm.DockedForm(), docked);
        // Another year shown: the window previews with it (the old one is freed).
        frm.ChangeAnnee(school.year - 1);
        // The same window must still be docked after the change of year. These two checks are
        // assertions because the lines after them go through the pointers.
        ASSERT_EQ(frm.DockedForm(), docked);
        ASSERT_NE(docked->Ecole(), nullptr);
        EXPECT_EQ(docked->Ecole(), frm.Ecole());
        EXPECT_EQ(docked->Ecole()->AnneeScolaire, school.year - 1);
    }
    UnregisterModuleCommand(QStringLiteral("btnGestionDocuments"));
}

// The window on the demo school's letters, shown; its preview answered by `onPreview`.
class LetterTemplatesWindow : public LettersDemo
{
protected:
    LetterTemplatesWindow()
    {
        // The school and the preview form are handed over before the window is first shown, and
        // the pending events are processed so that each test starts with it fully shown.
        form.SetEcole(ecole.get());
        form.SetApercu(&apercu);
        form.show();
        QApplication::processEvents();
    }

    // sendEvent delivers at once and does not take ownership, so the message can live on the stack
    // and its effects can be checked as soon as this returns.
    void Send(TMessageFenetre message)
    {
        TWindowMessage m(message);
        QCoreApplication::sendEvent(&form, &m);
    }

    // The letter of that code chosen in cmbRapport.
    void Choose(const QString &code)
    {
        const int index = form.cmbRapport->findData(code);
        ASSERT_GE(index, 0) << code.toStdString();
        // Setting the index from code does not emit activated, which a user's choice would, so the
        // signal is emitted by hand.
        form.cmbRapport->setCurrentIndex(index);
        form.cmbRapport->activated(index);
    }

    // Keyboard focus needs an active window. The call waits for activation and returns false if it
    // does not come in time, so tests about focus assert it first.
    bool Activate()
    {
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }

    bool PickersEnabled() const { return form.ComboBox1->isEnabled() && form.cmbFormat->isEnabled(); }

    // Declared before form, which is given its address, so that form is destroyed first. Both go
    // before the base fixture releases ecole.
    TFrmApercu apercu;
    TFrmDocument form;
};

// Checks the state the window opens in: titles, list, memo and pickers, with nothing editable
// until an edit is asked for.
TEST_F(LetterTemplatesWindow, ShowsTheTwelveLettersReadOnly)
{
    EXPECT_EQ(form.windowTitle(), "Gestion des Documents");
    EXPECT_EQ(form.lblTitre->text(), "Gestion des Documents Types");
    EXPECT_EQ(form.lblRapport->text(), "Liste des rapports:");
    EXPECT_EQ(form.lblChamps->text(), "Champs d'informations:");
    EXPECT_EQ(form.lblFormat->text(), "Format de la ligne :");
    EXPECT_EQ(form.btnAppercu->toolTip(), "Aperçu du document");
    for (const char *name : {"cmbRapport", "memRapport", "ComboBox1", "cmbFormat", "btnAppercu",
                             "edtCodeRapport", "edtDescription"})
        EXPECT_NE(form.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    // The two fields stay hidden but are kept up to date with the letter shown, which lets tests
    // read the current code and description from them.
    EXPECT_FALSE(form.edtCodeRapport->isVisible());
    EXPECT_FALSE(form.edtDescription->isVisible());

    QStringList codes;
    for (int i = 0; i < form.cmbRapport->count(); ++i)
        codes << form.cmbRapport->itemData(i).toString();
    // The window lists the letters by code, so BILLETRETE comes first and is the one shown on
    // opening. AUTRE must be missing.
    QStringList expected = LetterTemplateCodes();
    expected.sort();
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(form.cmbRapport->currentText(), "Lettre BILLETRETE");
    EXPECT_EQ(form.edtCodeRapport->text(), "BILLETRETE");
    EXPECT_EQ(form.memRapport->toPlainText(), "BILLETRETE\n#PRENOM_ELEVE# #NOM_ELEVE#\n#CLASSE#");
    EXPECT_TRUE(form.memRapport->isReadOnly());
    EXPECT_FALSE(PickersEnabled());
    EXPECT_FALSE(form.IsEditing());

    // The pickers: the 35 placeholders in their order, the six markers; a
    // second showing keeps them so.
    form.hide();
    form.show();
    // An assertion, because the loop below reads an item for each of the 35 positions.
    ASSERT_EQ(form.ComboBox1->count(), 35);
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ(form.ComboBox1->itemText(i),
                  QString::fromUtf8(LetterPlaceholders()[size_t(i)].pickerLabel));
    const QStringList formats = {
        "Alignement de la ligne à droite",        "Alignement de la ligne à gauche",
        "Caractères de la ligne en gras",         "Caractères de la ligne en soulignés",
        "Caractères de la ligne en format titre", "Caractères de la ligne en format remarque"};
    ASSERT_EQ(form.cmbFormat->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(form.cmbFormat->itemText(i), formats[i]);
    // Neither picker has an entry selected until the user takes one.
    EXPECT_EQ(form.ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form.cmbFormat->currentIndex(), -1);

    Choose(QStringLiteral("LTR_PMS_MA"));
    EXPECT_EQ(form.edtDescription->text(), "Lettre LTR_PMS_MA");
    EXPECT_TRUE(form.memRapport->toPlainText().startsWith(QLatin1String("LTR_PMS_MA\n")));
}

// 6030 edits, 6032 saves, 6033 cancels; 6029 and a save outside an edit
// change nothing.
TEST_F(LetterTemplatesWindow, EditSaveAndCancelFollowTheToolbar)
{
    Choose(QStringLiteral("LTRABS10MI"));
    const QString before = StoredText(QStringLiteral("LTRABS10MI"));
    // The steps run in order on one window, each starting where the previous one ended. Typed text
    // stays in the memo until it is saved: "Madame,\nMonsieur" is then stored as
    // "Madame,\r\nMonsieur". Cancelling "Perdu" brings back that last saved text, not the one the
    // test began with.
    const struct
    {
        const char *what;
        std::function<void()> act;
        bool editing;
        QString stored;
        QString shown;
    } steps[] = {
        {"6029 ne fait rien", [&] { Send(MSG_NOUVEAU); }, false, before,
         "LTRABS10MI\n#PRENOM_ELEVE# #NOM_ELEVE#\n#CLASSE#"},
        {"6032 hors édition ne fait rien", [&] { Send(MSG_ENREGISTRER); }, false, before,
         "LTRABS10MI\n#PRENOM_ELEVE# #NOM_ELEVE#\n#CLASSE#"},
        {"6030 édite", [&] { Send(MSG_MODIFIER); }, true, before,
         "LTRABS10MI\n#PRENOM_ELEVE# #NOM_ELEVE#\n#CLASSE#"},
        {"texte tapé", [&] { form.memRapport->setPlainText(QStringLiteral("Madame,\nMonsieur")); }, true,
         before, "Madame,\nMonsieur"},
        {"6029 pendant l'édition ne fait rien", [&] { Send(MSG_NOUVEAU); }, true, before,
         "Madame,\nMonsieur"},
        {"6032 enregistre en CR LF", [&] { Send(MSG_ENREGISTRER); }, false, "Madame,\r\nMonsieur",
         "Madame,\nMonsieur"},
        {"6030 à nouveau", [&] { Send(MSG_MODIFIER); }, true, "Madame,\r\nMonsieur", "Madame,\nMonsieur"},
        {"autre texte", [&] { form.memRapport->setPlainText(QStringLiteral("Perdu")); }, true,
         "Madame,\r\nMonsieur", "Perdu"},
        {"6033 annule", [&] { Send(MSG_ANNULER); }, false, "Madame,\r\nMonsieur", "Madame,\nMonsieur"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(form.IsEditing(), s.editing);
        EXPECT_EQ(form.memRapport->isReadOnly(), !s.editing);
        EXPECT_EQ(PickersEnabled(), s.editing);
        // Another letter is chosen once this one is saved or cancelled.
        EXPECT_EQ(form.cmbRapport->isEnabled(), !s.editing);
        // Read from the table after every step, so a write at the wrong moment, such as while
        // typing, is caught at once.
        EXPECT_EQ(StoredText(QStringLiteral("LTRABS10MI")), s.stored);
        EXPECT_EQ(form.memRapport->toPlainText(), s.shown);
        EXPECT_EQ(form.edtCodeRapport->text(), "LTRABS10MI");
    }
}

// A placeholder or a marker goes where the caret is, or replaces the
// selection; the picker is cleared and the memo has the focus again.
TEST_F(LetterTemplatesWindow, PickersInsertAtTheCaret)
{
    ASSERT_TRUE(Activate());
    Send(MSG_MODIFIER);
    // Positions count in "Cher X Dupont", which has 13 characters. Caret 6 falls just after the X,
    // giving "Cher X#NOM_ELEVE# Dupont". Anchor 5 with caret 13 selects "X Dupont", which the
    // placeholder replaces, leaving "Cher #NOM_ELEVE#".
    const struct
    {
        const char *what;
        QComboBox *picker;
        int entry;
        int caret;
        int anchor; // the selection's other end; = caret for none
        QString after;
    } cases[] = {
        {"nom au milieu", form.ComboBox1, 2, 6, 6, "Cher X#NOM_ELEVE# Dupont"},
        {"nom sur une sélection", form.ComboBox1, 2, 13, 5, "Cher #NOM_ELEVE#"},
        {"date au début", form.ComboBox1, 0, 0, 0, "#DATE_LONG#Cher X Dupont"},
        {"téléphone de l'implantation", form.ComboBox1, 33, 12, 12, "Cher X Dupon#TEL_IMPPLANTATION#t"},
        {"droite au début", form.cmbFormat, 0, 0, 0, "%D%Cher X Dupont"},
        {"remarque sur une sélection", form.cmbFormat, 5, 6, 0, "%R% Dupont"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        form.memRapport->setPlainText(QStringLiteral("Cher X Dupont"));
        QTextCursor cursor = form.memRapport->textCursor();
        // The first call moves both ends to the anchor, and the second moves the caret alone.
        // Equal values leave a plain caret without a selection.
        cursor.setPosition(c.anchor);
        cursor.setPosition(c.caret, QTextCursor::KeepAnchor);
        form.memRapport->setTextCursor(cursor);
        // The focus is put on the picker so that finding it in the memo afterwards shows that it
        // was handed back.
        c.picker->setFocus();
        c.picker->setCurrentIndex(c.entry);
        c.picker->activated(c.entry);
        EXPECT_EQ(form.memRapport->toPlainText(), c.after);
        EXPECT_EQ(c.picker->currentIndex(), -1);
        EXPECT_TRUE(form.memRapport->hasFocus());
    }
    Send(MSG_ANNULER);
}

// Tab types a tab into the template while it is edited, and moves on
// otherwise.
TEST_F(LetterTemplatesWindow, TabIsATabOnlyWhileEditing)
{
    ASSERT_TRUE(Activate());
    // The read-only pass comes first, as the edit begun in the second stays on until the cancel
    // after the loop.
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        if (editing)
            Send(MSG_MODIFIER);
        const QString before = form.memRapport->toPlainText();
        form.memRapport->setFocus();
        // With the caret at the start, a typed tab must come in front of the whole text, which is
        // what the comparison expects.
        form.memRapport->moveCursor(QTextCursor::Start);
        QTest::keyClick(form.memRapport, Qt::Key_Tab);
        EXPECT_EQ(form.memRapport->toPlainText(), editing ? QLatin1Char('\t') + before : before);
        EXPECT_EQ(form.memRapport->hasFocus(), editing);
    }
    Send(MSG_ANNULER);
}

TEST_F(LetterTemplatesWindow, EditingWithoutLetterSaysSo)
{
    TQuery del(DataModule1->DBItm);
    // One row is left in the table, but its code is not one the window edits, so the window must
    // still say that there is no letter.
    del.SQL().Add(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC <> 'AUTRE'"));
    del.ExecSQL();
    // Showing the window again makes it read the list again.
    form.hide();
    form.show();
    EXPECT_EQ(form.cmbRapport->count(), 0);
    const std::function<void()> actions[] = {[&] { Send(MSG_MODIFIER); }, [&] { form.btnAppercu->click(); }};
    for (const auto &act : actions) {
        // A new responder for each action, with a single answer ready, so the count of one message
        // applies to that action alone.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        act();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, "La base de données ne contient aucun rapport !");
    }
    EXPECT_FALSE(form.IsEditing());
    EXPECT_FALSE(PickersEnabled());
    EXPECT_EQ(StoredText(QStringLiteral("AUTRE")), "autre");
}

// The preview prints the letter chosen for the year's first pupil, or a
// discipline letter from the sample row, on the preview window sized 800 x
// 600 and fitted to the page's width; nothing goes into the pupil's log,
// printed or not.
TEST_F(LetterTemplatesWindow, PreviewPrintsTheLetterForTheFirstPupil)
{
    TEleve *eleve = FirstPupil();
    // At 19 the pupil is of age, yet LTRABS10MI must still print: the preview uses the very letter
    // chosen and does not switch to another one for the pupil's age.
    MakeAged(*eleve, 19);
    // Covers the fields of a discipline letter. The four placeholders between the brackets have no
    // value in this preview, so the last line must come out as "[|||]", with no placeholder name
    // left in it.
    SetLetterText(
        QStringLiteral("BILLETRETE"),
        QStringLiteral("Billet de retenue\r\n#NOM_ELEVE# #PRENOM_ELEVE# (#CLASSE#), #PARAM#\r\n"
                       "#LIB_SANCTION#|#DATE_SANCTION#|#HEURE_SANCTION#\r\n#HORAIRE_SANCTION#\r\n"
                       "#LIEU_SANCTION#|#RESUME_FAIT#\r\n#SANCTION_REPORTEE#|#NOM_PROFESSEUR#|"
                       "#TRAVAIL_IMPOSE#\r\n#LIBELLE_ECOLE#|#CP_ECOLE# #LOCALITE_ECOLE#|#DATE_LONG#\r\n"
                       "[#TITRE#|#PAYS_RESP#|#DATE_NAIS#|#TELEPHONE#]"));
    const QString classe = eleve->Classe->GetLibelle();
    const TSchoolLetterIdentity identity = SchoolLetterIdentity();
    ASSERT_FALSE(identity.nom.isEmpty());
    // The absence letter is expected in Times New Roman 12 with the name as stored, the discipline
    // letter in Arial 10 with the surname in capitals. The pupil and class are real, and #PARAM#
    // gives the pupil's ELEVE_ID, while the sanction's details come from the sample row.
    const struct
    {
        const char *code;
        QStringList texts;
        QString family;
        int size;
    } cases[] = {
        {"LTRABS10MI", {"LTRABS10MI", eleve->PRENOM + " " + eleve->NOM, classe}, "Times New Roman", 12},
        {"BILLETRETE",
         {"Billet de retenue",
          eleve->GetNomMajuscule() + " " + eleve->PRENOM + " (" + classe + "), " +
              QString::number(eleve->ELEVE_ID),
          " \"< sanction attribuée >\" |04/11/2024|13:00",
          "lundi 4 novembre, mardi 5 novembre à 13h00, mercredi 6 novembre de 14h00 à 16h00",
          "ici s'imprime le lieu de la sanction|\"< résumé ou détail du fait >\"",
          "Report de Sanction|Jean Exemple|\"< travail imposé >\"",
          identity.nom + "|" + identity.codePostal + " " + identity.localite + "|2 mars 2026", "[|||]"},
         "Arial",
         10},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        Choose(QLatin1String(c.code));
        QStringList texts;
        QStringList families;
        QList<int> sizes;
        QSize size;
        bool fit = false;
        bool shownModal = false;
        const QString pdf = dir.filePath(QStringLiteral("apercu%1.pdf").arg(++n));
        {
            // The click below returns only when the dialog has closed, so pages, size and zoom are
            // read in here and kept in the outer variables. The surrounding block limits the
            // handler to this one preview.
            ScopedModalHandler answer([&](QDialog &dialog) {
                shownModal = &dialog == &apercu;
                size = apercu.size();
                fit = apercu.FitWidthOnShow;
                EXPECT_EQ(apercu.cmbZoom->currentText(), "Largeur page");
                for (const TReportPage &page : apercu.PagePrinter().Pages())
                    for (const TPageItem &item : page.items)
                        if (item.kind == TPageItemKind::Text) {
                            // The three lists grow together, one entry for each text item, so
                            // families and sizes can be checked against the number of texts.
                            texts << item.text;
                            families << item.font.family();
                            sizes << item.font.pointSize();
                        }
                PrintToPdf(apercu, pdf);
                EXPECT_TRUE(apercu.Printed());
                dialog.close();
                return dialog.result();
            });
            form.btnAppercu->click();
        }
        EXPECT_TRUE(shownModal);
        EXPECT_EQ(size, QSize(800, 600));
        EXPECT_TRUE(fit);
        EXPECT_EQ(texts, c.texts);
        // Printed in the metric twin of the family the letter names.
        EXPECT_EQ(families, QStringList(texts.size(), ReportFontFamily(c.family)));
        EXPECT_EQ(sizes, QList<int>(texts.size(), c.size));
        // Still empty although the pages were printed, since a preview of a template is not a
        // letter sent.
        EXPECT_TRUE(LogOf(eleve->ELEVE_ID).isEmpty());
    }
}

// The delivered letter of 10 half days for a minor, as the secretariat sees
// it: every placeholder filled. Kept in the build folder.
TEST_F(LetterTemplatesWindow, ScreenshotOfTheDeliveredAbsenceLetter)
{
    MakeAged(*FirstPupil(), 14);
    // The short test text is replaced by the delivered one, then the letter is chosen again so
    // that the window takes it up.
    SetLetterText(QStringLiteral("LTRABS10MI"), DefaultLetterContent(QStringLiteral("LTRABS10MI")));
    Choose(QStringLiteral("LTRABS10MI"));
    QStringList texts;
    QImage shot;
    {
        ScopedModalHandler answer([&](QDialog &dialog) {
            for (const TReportPage &page : apercu.PagePrinter().Pages())
                texts << page.Texts();
            // The picture must be taken before the dialog is closed.
            shot = apercu.grab().toImage();
            dialog.close();
            return dialog.result();
        });
        form.btnAppercu->click();
    }
    // Without enough text, the search for leftover # marks below would succeed on an empty page.
    ASSERT_GT(texts.size(), 10);
    // A # still on the page means a placeholder that was not filled; the text is added to the
    // failure message to show which.
    EXPECT_TRUE(texts.filter(QStringLiteral("#")).isEmpty()) << texts.join(QLatin1Char('\n')).toStdString();
    // Wrapped lines joined again.
    EXPECT_TRUE(texts.join(QLatin1Char(' '))
                    .contains(FirstPupil()->PRENOM + " " + FirstPupil()->NOM + " compte à ce jour 10"));
    // The folder comes from a macro set by the build and is created if needed.
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("apercu-lettre.png")), "PNG"));
}

// A preview while editing saves the text first and goes on editing.
TEST_F(LetterTemplatesWindow, PreviewWhileEditingSavesTheTextFirst)
{
    Choose(QStringLiteral("LTR_PMS_MI"));
    MakeAged(*FirstPupil(), 12);
    Send(MSG_MODIFIER);
    form.memRapport->setPlainText(QStringLiteral("Nouveau\n#NOM_ELEVE#"));
    QStringList firsts;
    {
        ScopedModalHandler answer([&](QDialog &dialog) {
            firsts = FirstTextsOf(apercu);
            dialog.close();
            return dialog.result();
        });
        form.btnAppercu->click();
    }
    // The page must show the text just typed, which proves that the preview does not print the
    // older stored version.
    EXPECT_EQ(firsts, QStringList{"Nouveau"});
    EXPECT_EQ(StoredText(QStringLiteral("LTR_PMS_MI")), "Nouveau\r\n#NOM_ELEVE#");
    EXPECT_TRUE(form.IsEditing());
    EXPECT_TRUE(PickersEnabled());
    Send(MSG_ANNULER);
    // The save made by the preview is final: cancelling afterwards ends the edit but does not
    // bring back the earlier text.
    EXPECT_EQ(StoredText(QStringLiteral("LTR_PMS_MI")), "Nouveau\r\n#NOM_ELEVE#");
}

} // namespace
