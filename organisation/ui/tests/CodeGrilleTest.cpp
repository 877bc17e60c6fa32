// The grid codes editor docked on the demo school by its command and driven
// through the administration toolbar's messages, as the main window sends them.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "organisation/ui/Frm_CodeGrille.h"
#include "organisation/ui/tests/EtablissementMain.h"
#include "platform/TQuery.h"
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
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

// Tests the grid codes editor by sending the main window's messages to it and checking the
// database, the shared TBLGRILLE dataset and the widgets. Each test docks the form through its
// command, acts on the controls, sends a message, then compares what the user sees with what SQL
// finds in GRILLE. Message boxes are answered and recorded by a ScriptedMessageResponder, which
// has to exist before the message that opens them. The struct here is a base class so that its
// constructor registers the demo schema before any fixture member is built.
struct CodeGrilleSchemaFirst
{
    CodeGrilleSchemaFirst() { RegisterDemoSchema(); }
};

// Runs a statement directly on DBItm, past the editor and its datasets, to prepare rows or to
// change one behind the form's back.
void ExecGrille(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ExecSQL();
}

int CountGrille(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// Compared as a whole with the box's text, so the line break, in its \n\r order, is part of what
// is expected.
const QString kDuplicate = QStringLiteral("Il existe déjà un enregistrement similaire.\n\r"
                                          "Veuillez vérifier que vous n'avez pas introduit deux codes identiques.");

// Base classes are constructed in the order listed, before the members: the schema registration
// has to stay first, ahead of env and school.
class CodeGrilleFixture : private CodeGrilleSchemaFirst, public ::testing::Test
{
public: // the cases' steps act on the fixture
    CodeGrilleFixture() : school(BuildSchoolFixture())
    {
        // The school year in the globals must match the demo school's before the window is
        // created; the archive test also counts back from that year.
        GlobalParams.ANNEE = school.year;
        RegisterCodeGrilleCommand();
    }
    ~CodeGrilleFixture() override
    {
        // The form goes with the main window, so the pointer is dropped first; the window is then
        // destroyed while the data module in env still exists, and before its command is
        // unregistered.
        form = nullptr;
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnCodeGrille"));
    }

    // A user with the "Etablissement" right; the editor docked by its command.
    void MakeMain()
    {
        main = MainEtablissement();
        form = qobject_cast<TFrmCodeGrille *>(DeclencheCommande(*main, QStringLiteral("btnCodeGrille"),
                                                                 QStringLiteral("Gestion des Codes Grille")));
        // A fatal assertion only returns from the function it stands in, and needs that function
        // to return void. The cast gives null when the command docks nothing or another type of
        // form.
        ASSERT_NE(form, nullptr);
    }

    // Goes through the main window rather than calling the form, so the routing to the docked
    // module is tested too.
    void Send(TMessageFenetre message) { main->EnvoieAuModule(message); }

    bool Editing() const
    {
        // Read from the dataset the editor shares with the data module, not from the form.
        // dsInsert counts as well as dsEdit, so one check serves both a new row and a modified
        // one.
        const TDataSetState s = DataModule1->TBLGRILLE.State();
        return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
    }

    // The list's rows as "CLASSE/GRILLE".
    QStringList ListRows() const
    {
        // One entry per top-level item, in the order shown: ListRow relies on the position here
        // being the item's index in the tree.
        QStringList rows;
        for (int i = 0; i < form->DBGridGrille->topLevelItemCount(); ++i)
            rows << form->DBGridGrille->topLevelItem(i)->text(0) + QLatin1Char('/') +
                        form->DBGridGrille->topLevelItem(i)->text(1);
        return rows;
    }

    QTreeWidgetItem *ListRow(const QString &key) const
    {
        // The key is "CLASSE/GRILLE", for example "4G/4G" for grid 4G of class 4G. A key that is
        // not listed gives -1 and so a null item; with duplicates the first one wins.
        const int i = ListRows().indexOf(key);
        return i < 0 ? nullptr : form->DBGridGrille->topLevelItem(i);
    }

    void SelectRow(const QString &key)
    {
        QTreeWidgetItem *item = ListRow(key);
        ASSERT_NE(item, nullptr) << key.toStdString();
        form->DBGridGrille->setCurrentItem(item);
    }

    // The class codes in the combo box at this moment, so the effect of the archive filter on
    // classes can be seen as well as on grids.
    QStringList ClassesOffered() const
    {
        QStringList codes;
        for (int i = 0; i < form->cmbClasse->count(); ++i)
            codes << form->cmbClasse->itemText(i);
        return codes;
    }

    // Members are built in this order and destroyed in reverse: the snapshot is taken before
    // anything else changes the globals and goes last, and school is built once env is in place.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    // Not owned here. It has to be reset whenever the form is undocked or its main window
    // destroyed.
    TFrmCodeGrille *form = nullptr;
};

// New, edit and save through 6029, 6030, 6032 and 6033, with what the user sees.
TEST_F(CodeGrilleFixture, SaveOutcomes)
{
    // The cases run in order on one window and one database, so a later one may depend on an
    // earlier one: the code 0001 saved by one is read back by the next and cleared by the last.
    const struct
    {
        const char *name;
        std::function<void(CodeGrilleFixture &)> act; // ends before 6032
        QStringList boxes;                             // texts shown by 6032
        bool stillEditing;
        QString focused;  // objectName of the focused control after 6032
        QString tab;      // the tab shown after 6032
        QString check;    // a count that must be 1 afterwards
    } cases[] = {
        {"new grid, typed in lower case",
         [](CodeGrilleFixture &f) {
             f.Send(MSG_NOUVEAU);
             f.form->cmbClasse->setCurrentText(QStringLiteral("3G"));
             // Typed in lower case and looked up as '3G BIS': the count is 1 only if the code was
             // put in capitals before it was stored.
             f.form->edtGrille->setText(QStringLiteral("3g bis"));
             f.form->edtDescriptif->setText(QStringLiteral("Latin"));
             f.form->cmbOptionsSpecifiques->setCurrentIndex(7);
         },
         {}, false, QStringLiteral("DBGridGrille"), QStringLiteral("Général"),
         QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '3G' AND GRILLE_CODE = '3G BIS' "
                        "AND DESCRIPTIF = 'Latin' AND TYPE_OPTION_SPECIFIQUE = 7")},
        {"duplicate key: message, edit cancelled",
         [](CodeGrilleFixture &f) {
             f.Send(MSG_NOUVEAU);
             f.form->cmbClasse->setCurrentText(QStringLiteral("3G"));
             // The demo school already has 3G/3G. The check counts that row only while its
             // description is not "Doublon"; the IS NULL part is needed because in SQL a NULL
             // compared with <> is not true.
             f.form->edtGrille->setText(QStringLiteral("3G"));
             f.form->edtDescriptif->setText(QStringLiteral("Doublon"));
         },
         {kDuplicate}, false, QString(), QStringLiteral("Général"),
         QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '3G' AND GRILLE_CODE = '3G' "
                        "AND (DESCRIPTIF IS NULL OR DESCRIPTIF <> 'Doublon')")},
        {"missing grid code on the Etnic tab: the Général tab and its control",
         [](CodeGrilleFixture &f) {
             f.SelectRow(QStringLiteral("4G/4G"));
             // Starting away from the Général tab makes the expected tab meaningful: the refusal
             // itself has to bring the user back to the empty field.
             f.form->pgControl->setCurrentWidget(f.form->tsEtnic);
             f.Send(MSG_MODIFIER);
             // Starting an edit puts the focus on a control of the tab being shown, here Etnic;
             // the Spécialisé case expects cmbPhase in the same way.
             EXPECT_EQ(f.main->focusWidget(), f.form->edtCodeDominante);
             f.form->edtGrille->clear();
         },
         {QStringLiteral("Une valeur pour le champs \"Code Grille\" est obligatoire !")}, true,
         QStringLiteral("edtGrille"), QStringLiteral("Général"),
         QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '4G' AND GRILLE_CODE = '4G'")},
        {"missing class code on a new row",
         [](CodeGrilleFixture &f) {
             f.Send(MSG_NOUVEAU);
             // Index -1 leaves the combo box without a selection, which is how the class code is
             // left out.
             f.form->cmbClasse->setCurrentIndex(-1);
             // No row may be saved under this code. As each check must give 1, its query adds one
             // to the count: 0 rows + 1 = 1.
             f.form->edtGrille->setText(QStringLiteral("SANS"));
             f.form->pgControl->setCurrentWidget(f.form->tsSpecialise);
         },
         {QStringLiteral("Une valeur pour le champs \"Code Classe\" est obligatoire !")}, true,
         QStringLiteral("cmbClasse"), QStringLiteral("Général"),
         QStringLiteral("SELECT COUNT(*) + 1 FROM GRILLE WHERE GRILLE_CODE = 'SANS'")},
        {"edit on the Spécialisé tab",
         [](CodeGrilleFixture &f) {
             f.SelectRow(QStringLiteral("3G/3G"));
             f.form->pgControl->setCurrentWidget(f.form->tsSpecialise);
             f.Send(MSG_MODIFIER);
             EXPECT_EQ(f.main->focusWidget(), f.form->cmbPhase);
             // The stored value is not the index: the second entry, index 1, is expected in the
             // table as PHASE '2'.
             f.form->cmbPhase->setCurrentIndex(1);
             f.form->edtMetier->setText(QStringLiteral("Horticulteur"));
         },
         {}, false, QStringLiteral("DBGridGrille"), QStringLiteral("Spécialisé"),
         QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '3G' AND GRILLE_CODE = '3G' "
                        "AND PHASE = '2' AND METIER = 'Horticulteur'")},
        // The grouped-option code: four digits kept as typed, read back by the
        // next edit; fewer is refused; cleared is none.
        {"grouped-option code of four digits",
         [](CodeGrilleFixture &f) {
             f.SelectRow(QStringLiteral("4G/4G"));
             f.form->pgControl->setCurrentWidget(f.form->tsEtnic);
             f.Send(MSG_MODIFIER);
             // The leading zeros matter: handled as a number, the code would come back as 1
             // instead of 0001.
             f.form->edtCodeOptionGrp->setText(QStringLiteral("0001"));
         },
         {}, false, QStringLiteral("DBGridGrille"), QStringLiteral("Etnic"),
         QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '4G' AND GRILLE_CODE = '4G' "
                        "AND CODE_OPTION_GRP = '0001'")},
        {"grouped-option code of three digits",
         [](CodeGrilleFixture &f) {
             f.SelectRow(QStringLiteral("4G/4G"));
             f.Send(MSG_MODIFIER);
             EXPECT_EQ(f.form->edtCodeOptionGrp->text(), QStringLiteral("0001"));
             // Three digits are refused, so the check still finds the 0001 of the case before.
             f.form->edtCodeOptionGrp->setText(QStringLiteral("123"));
             // Leaves the field's tab before saving, so that ending on Etnic proves the refusal
             // switched back to it.
             f.form->pgControl->setCurrentWidget(f.form->tsGeneral);
         },
         {QStringLiteral("Le code de l'option groupée doit comprendre 4 chiffres.")}, true,
         QStringLiteral("edtCodeOptionGrp"), QStringLiteral("Etnic"),
         QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '4G' AND GRILLE_CODE = '4G' "
                        "AND CODE_OPTION_GRP = '0001'")},
        {"grouped-option code cleared",
         [](CodeGrilleFixture &f) {
             // No tab is chosen here: the refusal in the case before left Etnic on display, and a
             // successful save is expected to stay there.
             f.SelectRow(QStringLiteral("4G/4G"));
             f.Send(MSG_MODIFIER);
             f.form->edtCodeOptionGrp->clear();
         },
         {}, false, QStringLiteral("DBGridGrille"), QStringLiteral("Etnic"),
         QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '4G' AND GRILLE_CODE = '4G' "
                        "AND CODE_OPTION_GRP IS NULL")},
    };
    MakeMain();
    for (const auto &c : cases) {
        c.act(*this);
        // Without an open edit the save would have nothing to do and the checks below would prove
        // little, so the test stops here.
        ASSERT_TRUE(Editing()) << c.name;
        // Created after the case's steps and anew for each case, so it records only the boxes
        // opened from the save on.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        Send(MSG_ENREGISTRER);
        QStringList shown;
        for (const MessageRequest &b : boxes.Shown())
            shown << b.text;
        EXPECT_EQ(shown, c.boxes) << c.name;
        EXPECT_EQ(Editing(), c.stillEditing) << c.name;
        // An empty name means the case makes no demand on the focus.
        if (!c.focused.isEmpty()) {
            ASSERT_NE(main->focusWidget(), nullptr) << c.name;
            EXPECT_EQ(main->focusWidget()->objectName(), c.focused) << c.name;
        }
        EXPECT_EQ(form->pgControl->tabText(form->pgControl->currentIndex()), c.tab) << c.name;
        EXPECT_EQ(CountGrille(c.check), 1) << c.name;
        // The list is locked for as long as the edit is open, so the user cannot move to another
        // row halfway.
        EXPECT_EQ(form->DBGridGrille->isEnabled(), !c.stillEditing) << c.name;
        // Brings the refused cases back to browsing for the next one. After a successful save
        // there is nothing left to cancel, and the message must do no harm.
        Send(MSG_ANNULER);
        EXPECT_FALSE(Editing()) << c.name;
    }
    // Saved rows are in the list, in the query's order.
    EXPECT_TRUE(ListRows().contains(QStringLiteral("3G/3G BIS")));
    // Checked again after the cancel: the abandoned new row must not have reached the table.
    EXPECT_EQ(CountGrille(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE GRILLE_CODE = 'SANS'")), 0);
}

// Another workstation changed the row meanwhile: the refusal is shown and the
// row stays in edit, so that nothing typed is lost.
TEST_F(CodeGrilleFixture, OtherSaveErrorsAreShown)
{
    MakeMain();
    SelectRow(QStringLiteral("4G/4G"));
    Send(MSG_MODIFIER);
    // Must come after 6030: the editor already holds the old values when the row changes
    // underneath it, which is what makes the save conflict.
    ExecGrille(QStringLiteral("UPDATE GRILLE SET DESCRIPTIF = 'Autre poste' WHERE CLASSE_CODE = '4G' AND GRILLE_CODE = '4G'"));
    form->edtDescriptif->setText(QStringLiteral("Ce poste"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    Send(MSG_ENREGISTRER);
    // Fatal, because the next lines index the first box.
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    // Only the start of the text is compared; what follows it is left open.
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QStringLiteral("La grille 4G de la classe 4G n'a pas été enregistrée")))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_TRUE(Editing());
    EXPECT_EQ(form->edtDescriptif->text(), QStringLiteral("Ce poste"));
    // The other workstation's value must survive: a refused save writes nothing over it.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT DESCRIPTIF FROM GRILLE WHERE CLASSE_CODE = '4G' AND GRILLE_CODE = '4G'"))
                  .toString(),
              QStringLiteral("Autre poste"));
}

// 6031: deleted when no study row of any year follows the grid, archived
// otherwise; nothing without a yes; a delete while editing cancels.
TEST_F(CodeGrilleFixture, DeleteOrArchive)
{
    // Inserted before the window is opened, so that the list it loads already contains the three
    // grids.
    ExecGrille(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF) VALUES "
                              "('3G', '3G LIBRE', 'Libre'), ('3G', '3G ANCIENNE', 'Ancienne'), ('3G', '3G GARDEE', 'Gardée')"));
    // One above the highest key in use; on an empty table the maximum reads as 0 and the key
    // becomes 1.
    const int etudeId = FirstValue(QStringLiteral("SELECT MAX(ETUDE_ID) FROM ETUDES")).toInt() + 1;
    TQuery etude(DataModule1->DBItm);
    etude.SQL().Add(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE) "
                                   "VALUES (:i, :e, :a, '3G', '3G ANCIENNE')"));
    etude.ParamByName(QStringLiteral("i")).SetAsInteger(etudeId);
    etude.ParamByName(QStringLiteral("e")).SetAsInteger(school.studentIds.value(0));
    // Three years back, so the only study row on this grid is an old one: a check limited to the
    // current year would wrongly delete the grid.
    etude.ParamByName(QStringLiteral("a")).SetAsInteger(school.year - 3);
    etude.ExecSQL();
    MakeMain();

    const struct
    {
        const char *grille, *descriptif;
        MessageAnswer answer;
        bool editing;    // 6030 first
        int rowsLeft;    // GRILLE rows of the grid afterwards
        // Expected OBSOLETE as text. It is empty both when the column is NULL and when the row is
        // gone; rowsLeft tells the two apart.
        const char *obsolete;
        bool listed;
    } cases[] = {
        {"3G LIBRE", "Libre", MessageAnswer::Yes, false, 0, "", false},
        {"3G ANCIENNE", "Ancienne", MessageAnswer::Yes, false, 1, "1", false},
        {"3G GARDEE", "Gardée", MessageAnswer::No, false, 1, "", true},
        {"3G GARDEE", "Gardée", MessageAnswer::Ok, true, 1, "", true}, // no question at all
    };
    for (const auto &c : cases) {
        // The codes are plain ASCII, so Latin-1 will do; the descriptions contain accents
        // ("Gardée") and are converted from UTF-8 below.
        const QString grille = QString::fromLatin1(c.grille);
        SelectRow(QStringLiteral("3G/") + grille);
        if (c.editing)
            Send(MSG_MODIFIER);
        ScriptedMessageResponder boxes;
        // An answer is scripted only where a question is expected. In the editing case the message
        // just cancels, and the list of boxes must stay empty.
        if (!c.editing)
            boxes.Script(c.answer);
        Send(MSG_SUPPRIMER);
        if (!c.editing) {
            ASSERT_EQ(boxes.Shown().size(), 1) << c.grille;
            EXPECT_EQ(boxes.Shown()[0].text,
                      QStringLiteral("Etes-vous sûr de vouloir effacer cette information ?\r\nClasse: 3G\r\nGrille: ") +
                          grille + QStringLiteral("\r\nDescriptif: ") + QString::fromUtf8(c.descriptif));
        } else {
            EXPECT_TRUE(boxes.Shown().isEmpty());
        }
        EXPECT_FALSE(Editing()) << c.grille;
        EXPECT_EQ(CountGrille(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE GRILLE_CODE = '%1'").arg(grille)),
                  c.rowsLeft)
            << c.grille;
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT OBSOLETE FROM GRILLE WHERE GRILLE_CODE = '%1'").arg(grille)).toString(),
                  QString::fromLatin1(c.obsolete))
            << c.grille;
        // An archived grid leaves the list although its row remains: 3G ANCIENNE ends with one
        // row, OBSOLETE '1', and is not listed.
        EXPECT_EQ(ListRows().contains(QStringLiteral("3G/") + grille), c.listed) << c.grille;
    }
}

// The archived rows of both queries are hidden while the window shows them
// not, painted when shown, and the filters go with the window.
TEST_F(CodeGrilleFixture, ArchivedRowsFilter)
{
    ExecGrille(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, OBSOLETE) VALUES ('7X', 'D', 'A', '1')"));
    // One archived grid in the archived class, and one with an explicit '0', which has to be
    // treated as current just like a row without a value.
    ExecGrille(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, OBSOLETE) VALUES ('7X', '7X OLD', '1'), "
                              "('4G', '4G ZERO', '0')"));
    MakeMain();
    // Counted by SQL, which the dataset's filter does not touch. With archived rows hidden,
    // RecordCount must be exactly one lower, for 7X OLD.
    const int allGrids = CountGrille(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE GRILLE_CODE <> ''"));
    const struct
    {
        bool shown;
    } cases[] = {{false}, {true}, {false}};
    // Hidden, shown, hidden again: the last pass proves that the filter comes back after having
    // been lifted.
    for (const auto &c : cases) {
        if (form->cbAfficheGrilleArchivee->isChecked() != c.shown)
            form->cbAfficheGrilleArchivee->click();
        EXPECT_EQ(ListRows().contains(QStringLiteral("7X/7X OLD")), c.shown) << c.shown;
        EXPECT_TRUE(ListRows().contains(QStringLiteral("4G/4G ZERO"))) << c.shown;
        EXPECT_EQ(ClassesOffered().contains(QStringLiteral("7X")), c.shown) << c.shown;
        // isVisibleTo() asks whether the box would show if the form did, so the result does not
        // depend on the window being on screen.
        EXPECT_EQ(form->cbObsolete->isVisibleTo(form), c.shown) << c.shown;
        EXPECT_EQ(DataModule1->TBLGRILLE.RecordCount(), c.shown ? allGrids : allGrids - 1) << c.shown;
        if (c.shown) {
            EXPECT_EQ(ListRow(QStringLiteral("7X/7X OLD"))->background(2).color(), QColor(0xED, 0xEC, 0xE9));
            // NoBrush means that no background was set: a current row stays unpainted even while
            // archived ones are shown.
            EXPECT_EQ(ListRow(QStringLiteral("4G/4G ZERO"))->background(2).style(), Qt::NoBrush);
        }
    }
    ASSERT_TRUE(main->UndockModuleForm());
    form = nullptr;
    // The tables belong to the data module and outlive the form, so a filter left on them would
    // hide rows from whoever uses them next.
    EXPECT_FALSE(DataModule1->TBLGRILLE.Filtered());
    EXPECT_FALSE(DataModule1->TBLCLASSE.Filtered());
    EXPECT_EQ(DataModule1->TBLGRILLE.RecordCount(), allGrids);
}

// The docked editor on the demo school, kept as a picture of the build.
TEST_F(CodeGrilleFixture, Screenshot)
{
    MakeMain();
    SelectRow(QStringLiteral("5G/5G SC"));
    // Lets pending layout and paint events run, so the picture shows the selected row in its final
    // state.
    QCoreApplication::processEvents();
    // The folder is a string literal defined by the build; mkpath() creates missing parents and
    // also succeeds when it already exists.
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/code-grille.png");
    ASSERT_TRUE(main->grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
}

} // namespace
