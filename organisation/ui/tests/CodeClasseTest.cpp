// The class management window docked on the demo school by its command and
// driven through the administration toolbar's messages, as the main window
// sends them.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/UserCodes.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "meals/MealsSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/ui/Frm_CodeClasseGroupes.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "organisation/ui/Frm_CodeClasse.h"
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
#include <QGroupBox>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

// Base classes are constructed before members, and CodeClasseFixture names this one first, so both
// schemas are registered before its TestDataModule and the demo school are built.
struct CodeClasseSchemaFirst
{
    CodeClasseSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterMealsSchema(); // the meal services the window lists
    }
};

// Runs one statement straight on the database connection, past the window's datasets. Before
// MakeMain it seeds rows for the window to load; after it, the same call plays another workstation
// changing a row behind the window's back.
void ExecClasse(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ExecSQL();
}

// A null or non-numeric result converts to 0, so a check that expects 1 fails on it instead of
// passing.
int CountClasse(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// Keeps the order in which the boxes appeared. Comparing the whole list therefore also checks how
// many were shown, and an empty list means that nothing was asked or told.
QStringList CodeClasseTexts(const ScriptedMessageResponder &boxes)
{
    QStringList shown;
    for (const MessageRequest &b : boxes.Shown())
        shown << b.text;
    return shown;
}

QStringList ComboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The order is relied on: FundamentalMode writes entry 0, and DeploymentSettings pairs entries 0,
// 1 and 2 with its fondamental, technique and masque columns.
const QString kDeploiementKeys[] = {QStringLiteral("Deploiement/UtilisateurFondamental"),
                                    QStringLiteral("Deploiement/UtilisateurTechnique"),
                                    QStringLiteral("Deploiement/UtilisateurMasque")};

// Each case gets a newly built school and docks its window through MakeMain, after seeding
// whatever rows the window must find on opening. Steps then go through Send and the form's own
// controls, and results are read back from the database. The form pointer is only a view of the
// window docked in main, so it is cleared whenever main is reset.
class CodeClasseFixture : private CodeClasseSchemaFirst, public ::testing::Test
{
public: // the cases' steps act on the fixture
    // Members are initialised in declaration order, so globals and env already exist when
    // BuildSchoolFixture runs. The year is set in the body because it comes from the finished
    // school.
    CodeClasseFixture() : school(BuildSchoolFixture())
    {
        GlobalParams.ANNEE = school.year;
        RegisterCodeClasseCommand();
    }
    ~CodeClasseFixture() override
    {
        // The main window goes first, while the data module is still alive, and the command is
        // unregistered only once no window is left that was opened by it. QSettings values outlive
        // the fixture, so the deployment keys are removed here or they would change the user rules
        // seen by the next case.
        form = nullptr;
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnClasse"));
        for (const QString &key : kDeploiementKeys)
            QSettings().remove(key);
    }

    // A user with the "Etablissement" right; the window docked by its command.
    void MakeMain(const QString &userCode = QStringLiteral("SECRETAIRE"))
    {
        main = MainEtablissement(userCode);
        // The cast gives null when the command docks nothing or a window of another class.
        // ASSERT_NE then returns from this helper only, since a fatal assertion leaves just the
        // function it stands in.
        form = qobject_cast<TFrmCodeClasse *>(
            DeclencheCommande(*main, QStringLiteral("btnClasse"), QStringLiteral("Gestion des Classes")));
        ASSERT_NE(form, nullptr);
    }

    // Goes through the main window's dispatch and does not call the form directly, so the cases
    // also cover the routing of toolbar messages to the docked module.
    void Send(TMessageFenetre message) { main->EnvoieAuModule(message); }

    // Reads the state of the shared CLASSE dataset, so it covers the codes tab only. Editing on
    // the denomination tab is reported by the form's EditionDenomination.
    bool Editing() const
    {
        const TDataSetState s = DataModule1->TBLCLASSE.State();
        return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
    }

    // Column 0 of the top-level rows in display order. Position i in the list is also row i of the
    // grid, which SelectCode depends on.
    QStringList GridCodes() const
    {
        QStringList codes;
        for (int i = 0; i < form->DBGrid1->topLevelItemCount(); ++i)
            codes << form->DBGrid1->topLevelItem(i)->text(0);
        return codes;
    }

    void SelectCode(const QString &code)
    {
        const int i = GridCodes().indexOf(code);
        // indexOf gives -1 for a code that is not listed; stopping here keeps that from reaching
        // topLevelItem and clearing the selection.
        ASSERT_GE(i, 0) << code.toStdString();
        form->DBGrid1->setCurrentItem(form->DBGrid1->topLevelItem(i));
    }

    // The class nodes of the tree, every level.
    QList<QTreeWidgetItem *> ClassNodes() const
    {
        // Depth-first walk that tests a node before its children, so classes come out in the order
        // the tree shows them. The lambda is held in a std::function because it has to call itself
        // by name.
        QList<QTreeWidgetItem *> nodes;
        std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *n) {
            if (IsNodeClasse(n))
                nodes << n;
            for (int i = 0; i < n->childCount(); ++i)
                walk(n->child(i));
        };
        for (int i = 0; i < form->TreeNT1->topLevelItemCount(); ++i)
            walk(form->TreeNT1->topLevelItem(i));
        return nodes;
    }

    void SelectClass(const QString &code, const QString &sub)
    {
        // Both parts must match, since several classes can share a code and differ only in the
        // sub-class. The return on a match means FAIL is reached only when no node fits.
        for (QTreeWidgetItem *n : ClassNodes()) {
            TClasse *c = NodeClasse(n);
            if (c->ClasseCode == code && c->SousClasse == sub) {
                form->TreeNT1->setCurrentItem(n);
                return;
            }
        }
        FAIL() << "no class " << code.toStdString() << " " << sub.toStdString();
    }

    // The declaration order matters. Destruction runs in reverse, so globals is the last member to
    // go, after the data module, and it is constructed before the fixture changes GlobalParams.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    TFrmCodeClasse *form = nullptr;
};

// The line break here is "\n\r", whereas the delete question further down uses "\r\n". The texts
// are compared exactly, so neither may be normalised.
const QString kCodeClasseDuplicate = QStringLiteral("Il existe déjà un enregistrement similaire.\n\r"
                                          "Veuillez vérifier que vous n'avez pas introduit deux codes identiques.");

// New codes through 6029 and 6032: what is written, what the user sees.
TEST_F(CodeClasseFixture, CodeSaves)
{
    // The combo indexes double as stored values: annee 3 must give NIVEAU '3' and type 2 must give
    // TYPE_ENSEIGNEMENT 2. Every check has to yield 1, so the missing-degree row adds 1 to its
    // count: no '9Y' row gives 0 + 1 = 1, while a row written by mistake would give 2.
    const struct
    {
        const char *name;
        const char *code, *degre;
        int annee, type;
        QStringList boxes;
        bool stillEditing;
        QString check; // a count that must be 1 afterwards
    } cases[] = {
        {"new code typed in lower case", "9z", "Degré 9", 3, 2, {}, false,
         QStringLiteral("SELECT COUNT(*) FROM CLASSE WHERE CLASSE_CODE = '9Z' AND DEGRE = 'Degré 9' AND NIVEAU = '3' "
                        "AND TYPE_ENSEIGNEMENT = 2 AND ANNEE = '-'")},
        {"duplicate code: message, row discarded", "3G", "Doublon", 1, 1, {kCodeClasseDuplicate}, false,
         QStringLiteral("SELECT COUNT(*) FROM CLASSE WHERE CLASSE_CODE = '3G' AND DEGRE <> 'Doublon'")},
        {"missing degree: named, row kept in insert", "9Y", "", 2, 1,
         {QStringLiteral("Une valeur pour le champs \"Degré\" est obligatoire !")}, true,
         QStringLiteral("SELECT COUNT(*) + 1 FROM CLASSE WHERE CLASSE_CODE = '9Y'")},
    };
    MakeMain();
    for (const auto &c : cases) {
        Send(MSG_NOUVEAU);
        ASSERT_TRUE(Editing()) << c.name;
        form->dbedClasseCode->setText(QString::fromUtf8(c.code));
        // QLineEdit::setText does not emit textEdited, which Qt reserves for typing. The signal is
        // raised by hand so that whatever the window does on a keystroke takes place; the first
        // row types "9z" and expects '9Z' in the table.
        form->dbedClasseCode->textEdited(form->dbedClasseCode->text());
        form->dbedDegre->setText(QString::fromUtf8(c.degre));
        form->cmbAnnee->setCurrentIndex(c.annee);
        // The change handler is called explicitly after the index is set, as is the one for the
        // teaching type below, so the case does not depend on which combo signal the window
        // listens to.
        form->cmbAnneeChange();
        form->cmbTypeEnseignement->setCurrentIndex(c.type);
        form->cmbTypeEnseignementChange();
        // Created just before the save, so only boxes raised by the save are collected. One Ok is
        // scripted for all rows; the row that shows no box leaves it unused.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        Send(MSG_ENREGISTRER);
        EXPECT_EQ(CodeClasseTexts(boxes), c.boxes) << c.name;
        EXPECT_EQ(Editing(), c.stillEditing) << c.name;
        EXPECT_EQ(CountClasse(c.check), 1) << c.name;
        // Brings the dataset back to browse before the next row starts. The missing-degree row is
        // still in insert at this point and is dropped here, which is why '9Y' must be absent from
        // the grid at the end.
        Send(MSG_ANNULER);
        EXPECT_FALSE(Editing()) << c.name;
    }
    EXPECT_TRUE(GridCodes().contains(QStringLiteral("9Z")));
    EXPECT_FALSE(GridCodes().contains(QStringLiteral("9Y")));
}

// Another workstation changed the row meanwhile: the refusal is shown and the
// row stays in edit.
TEST_F(CodeClasseFixture, OtherSaveErrorsAreShown)
{
    MakeMain();
    SelectCode(QStringLiteral("4G"));
    Send(MSG_MODIFIER);
    ASSERT_TRUE(Editing());
    // The order makes the conflict: the window has already entered edit on the old degree when the
    // row changes underneath it. Run before MSG_MODIFIER, the update might simply be picked up as
    // the current value.
    ExecClasse(QStringLiteral("UPDATE CLASSE SET DEGRE = 'Autre poste' WHERE CLASSE_CODE = '4G'"));
    form->dbedDegre->setText(QStringLiteral("Ce poste"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    Send(MSG_ENREGISTRER);
    // Fatal on purpose, because the next lines index the first box.
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QStringLiteral("Le code classe 4G n'a pas été enregistré")))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_TRUE(Editing());
    // Read from the database and not from the form: the refused save must have left the other
    // workstation's value in place.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT DEGRE FROM CLASSE WHERE CLASSE_CODE = '4G'")).toString(),
              QStringLiteral("Autre poste"));
}

// 6031: a code that a sub-class, a grid or a study row of any year names is
// refused without a question; a free one goes on a yes only.
TEST_F(CodeClasseFixture, DeleteRefusedWhileUsed)
{
    // Each of the first three codes is given exactly one kind of use below, so each refusal can be
    // traced to its own check. '8L' and '8N' stay unused and must reach the question.
    ExecClasse(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE) VALUES ('8S', 'D', '-'), "
                              "('8G', 'D', '-'), ('8E', 'D', '-'), ('8L', 'D', '-'), ('8N', 'D', '-')"));
    // The sub-class lies one year ahead and the study row further down five years back, so a check
    // limited to the current school year would miss both and let the delete through.
    ExecClasse(QStringLiteral("INSERT INTO SOUSCLASSE (CLASSE_CODE, SOUS_CLASSE, ANNEE_SCOLAIRE) VALUES ('8S', 'A', %1)")
                   .arg(school.year + 1));
    // The grid is marked obsolete and still has to block the delete.
    ExecClasse(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, OBSOLETE) VALUES ('8G', '8G', '1')"));
    TQuery etude(DataModule1->DBItm);
    etude.SQL().Add(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE) "
                                   "VALUES (:i, :e, :a, '8E', '8E')"));
    // One above the highest id in use keeps the new row clear of the demo data; with an empty
    // table the null maximum converts to 0 and the id becomes 1.
    etude.ParamByName(QStringLiteral("i")).SetAsInteger(FirstValue(QStringLiteral("SELECT MAX(ETUDE_ID) FROM ETUDES")).toInt() + 1);
    etude.ParamByName(QStringLiteral("e")).SetAsInteger(school.studentIds.value(0));
    etude.ParamByName(QStringLiteral("a")).SetAsInteger(school.year - 5);
    etude.ExecSQL();
    MakeMain();

    // The usage goes through fromUtf8 because one of the texts carries accents, while the codes
    // are plain Latin-1.
    auto refus = [](const char *code, const char *usage) {
        return QStringLiteral("Le code classe %1 ne peut pas être effacé : il est utilisé par %2 "
                              "(toutes années scolaires confondues).")
            .arg(QLatin1String(code), QString::fromUtf8(usage));
    };
    // The degree D and the year "-" are fixed in the text because all five seeded rows carry those
    // values.
    auto question = [](const char *code) {
        return QStringLiteral("Etes-vous sûr de vouloir effacer cette information ?\r\nSigle: %1\r\nDegré: D\r\nClasse: -")
            .arg(QLatin1String(code));
    };
    const struct
    {
        const char *code;
        QList<MessageAnswer> answers;
        QString box;
        bool kept;
    } cases[] = {
        {"8S", {MessageAnswer::Ok}, refus("8S", "des sous-classes"), true},
        {"8G", {MessageAnswer::Ok}, refus("8G", "des grilles"), true},
        {"8E", {MessageAnswer::Ok}, refus("8E", "des inscriptions d'élèves"), true},
        {"8N", {MessageAnswer::No}, question("8N"), true},
        {"8L", {MessageAnswer::Yes}, question("8L"), false},
    };
    // Exactly one box is expected per row, so a refusal followed by a question would fail as well.
    // '8N' and '8L' get the same question and differ only in the answer, which shows that the
    // answer alone decides the delete.
    for (const auto &c : cases) {
        SelectCode(QString::fromLatin1(c.code));
        ScriptedMessageResponder boxes;
        for (MessageAnswer a : c.answers)
            boxes.Script(a);
        Send(MSG_SUPPRIMER);
        EXPECT_EQ(CodeClasseTexts(boxes), QStringList{c.box}) << c.code;
        EXPECT_EQ(CountClasse(QStringLiteral("SELECT COUNT(*) FROM CLASSE WHERE CLASSE_CODE = '%1'")
                                  .arg(QLatin1String(c.code))),
                  c.kept ? 1 : 0)
            << c.code;
        EXPECT_EQ(GridCodes().contains(QString::fromLatin1(c.code)), c.kept) << c.code;
    }
}

// The denomination tab: applied details live in the window's year and reach
// SOUSCLASSE on save, a class without a row gets one.
TEST_F(CodeClasseFixture, DenominationApplyAndSave)
{
    // The two classes cover the two ways of saving: the first has lost its SOUSCLASSE row and
    // needs an insert, the second keeps its row and needs an update.
    const SchoolFixtureClass &sans = school.classList.at(0);
    ExecClasse(QStringLiteral("DELETE FROM SOUSCLASSE WHERE CLASSE_CODE = '%1' AND SOUS_CLASSE = '%2'")
                   .arg(sans.classCode, sans.subClass));
    const SchoolFixtureClass &autre = school.classList.at(1);
    ExecClasse(QStringLiteral("UPDATE SOUSCLASSE SET NUMERO_SERVICE_REPAS = 2 WHERE CLASSE_CODE = '%1' AND SOUS_CLASSE = '%2'")
                   .arg(autre.classCode, autre.subClass));
    InsertUser(*DataModule1->DBItm, {QStringLiteral("EDUC1"), QStringLiteral("-")});
    // This is the account hidden by default, as the DeploymentSettings cases show; no deployment
    // setting is written here, so the default applies.
    InsertUser(*DataModule1->DBItm, {QStringLiteral("VWTLTZVTZ"), QStringLiteral("-")});
    MakeMain();
    form->PageControl1->setCurrentWidget(form->tsDenomination);
    // The support account is kept out of both lists.
    EXPECT_TRUE(ComboItems(form->cmbEducateur).contains(QStringLiteral("Nom EDUC1 Prénom")));
    EXPECT_FALSE(ComboItems(form->cmbEducateur).contains(QStringLiteral("Nom VWTLTZVTZ Prénom")));
    EXPECT_EQ(ComboItems(form->cmbAccompagnateur), ComboItems(form->cmbEducateur));
    // No meal service defined: the numbered items.
    ASSERT_EQ(form->cmbService->count(), 21);
    EXPECT_EQ(form->cmbService->itemText(0), QStringLiteral("Aucun service attribué"));
    EXPECT_EQ(form->cmbService->itemText(1), QStringLiteral("1er service"));
    EXPECT_EQ(form->cmbService->itemText(3), QStringLiteral("3e service"));
    EXPECT_FALSE(form->cmbTitulaire->isEnabled()); // read-only until 6030

    SelectClass(sans.classCode, sans.subClass);
    // Kept from before the edit, because the inserted row must carry the label that was on screen
    // although nobody typed one.
    const QString libelle = form->edDenomination->text();
    ASSERT_FALSE(libelle.isEmpty());
    EXPECT_EQ(form->edCodeOfficiel->text(), sans.classCode + QLatin1Char(' ') + sans.subClass);
    Send(MSG_MODIFIER);
    EXPECT_TRUE(form->EditionDenomination());
    EXPECT_TRUE(form->cmbTitulaire->isEnabled());
    ASSERT_GT(form->cmbTitulaire->count(), 0);
    form->cmbTitulaire->setCurrentIndex(0);
    form->cmbEducateur->setCurrentIndex(int(ComboItems(form->cmbEducateur).indexOf(QStringLiteral("Nom EDUC1 Prénom"))));
    form->cmbService->setCurrentIndex(3);
    form->cbCoursMercrediPM->setChecked(true);
    // The label is passed in unchanged; the other details are taken from the controls. Until the
    // save, the row count below must stay at 0.
    form->ApplyDetail(form->edDenomination->text());
    // Applied in memory only.
    EXPECT_EQ(CountClasse(QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE CLASSE_CODE = '%1' AND SOUS_CLASSE = '%2'")
                              .arg(sans.classCode, sans.subClass)),
              0);
    EXPECT_EQ(form->edService->text(), QStringLiteral("3"));

    // A second class goes back to "Aucun service attribué".
    SelectClass(autre.classCode, autre.subClass);
    // Index 2 is the service number seeded above. It also shows that moving to another class
    // reloads the controls and does not carry over the 3 just chosen.
    EXPECT_EQ(form->cmbService->currentIndex(), 2);
    form->cmbService->setCurrentIndex(0);
    form->ApplyDetail(form->edDenomination->text());

    // No answer is scripted, since a successful save must not show any box.
    ScriptedMessageResponder boxes;
    Send(MSG_ENREGISTRER);
    EXPECT_TRUE(boxes.Shown().isEmpty()) << CodeClasseTexts(boxes).join('|').toStdString();
    EXPECT_FALSE(form->EditionDenomination());
    EXPECT_FALSE(form->cmbTitulaire->isEnabled());
    // The combo items carry TProfesseur pointers as void*. Item 0 is the teacher chosen earlier,
    // so its Id is the expected TITULAIRE.
    auto *titulaire = static_cast<TProfesseur *>(form->cmbTitulaire->itemData(0).value<void *>());
    ASSERT_NE(titulaire, nullptr);
    // The arg call with three strings fills %1 to %3 in one pass; the two calls after it each take
    // the lowest marker left, so the teacher's Id lands in %4 and the year in %5.
    const struct
    {
        const char *name;
        QString sql;
    } checks[] = {
        {"new row with the shown label, titular, educator, service 3, Wednesday",
         QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE CLASSE_CODE = '%1' AND SOUS_CLASSE = '%2' AND LIBELLE = '%3' "
                        "AND TITULAIRE = %4 AND EDUCATEUR = 'EDUC1' AND NUMERO_SERVICE_REPAS = 3 "
                        "AND FLG_COURS_MERCRE_PM = 1 AND ANNEE_SCOLAIRE = %5")
             .arg(sans.classCode, sans.subClass, libelle)
             .arg(titulaire->Id)
             .arg(school.year)},
        {"no service chosen stores 0",
         QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE CLASSE_CODE = '%1' AND SOUS_CLASSE = '%2' "
                        "AND NUMERO_SERVICE_REPAS = 0")
             .arg(autre.classCode, autre.subClass)},
    };
    for (const auto &c : checks)
        EXPECT_EQ(CountClasse(c.sql), 1) << c.name;
}

// Another workstation changed a sub-class meanwhile: the save is refused and
// told, the other workstation's value is kept.
TEST_F(CodeClasseFixture, SubClassSaveErrorIsShown)
{
    const SchoolFixtureClass &classe = school.classList.at(3);
    MakeMain();
    form->PageControl1->setCurrentWidget(form->tsDenomination);
    SelectClass(classe.classCode, classe.subClass);
    Send(MSG_MODIFIER);
    // Toggled instead of set to a fixed value, so there is a real change to save whatever the demo
    // class started with.
    form->cbCoursMercrediPM->setChecked(!form->cbCoursMercrediPM->isChecked());
    form->ApplyDetail(form->edDenomination->text());
    // Changes the label after the details were applied but before the save, and in a different
    // column from the one edited. The save must still be refused.
    ExecClasse(QStringLiteral("UPDATE SOUSCLASSE SET LIBELLE = 'Autre poste' WHERE CLASSE_CODE = '%1' AND SOUS_CLASSE = '%2'")
                   .arg(classe.classCode, classe.subClass));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    Send(MSG_ENREGISTRER);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QStringLiteral("La dénomination des classes n'a pas été enregistrée")))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LIBELLE FROM SOUSCLASSE WHERE CLASSE_CODE = '%1' AND SOUS_CLASSE = '%2'")
                             .arg(classe.classCode, classe.subClass))
                  .toString(),
              QStringLiteral("Autre poste"));
}

// With meal services defined, the list holds them and the chosen service's
// own number is stored; a class with a number no service has selects none.
TEST_F(CodeClasseFixture, MealServicesDefined)
{
    // The numbers are chosen to differ from the list positions: 'Soir' sits at index 2 but has
    // number 7, so storing the index would be caught.
    ExecClasse(QStringLiteral("INSERT INTO REPAS_SERVICE (REPAS_SERVICE_ID, NUMERO_SERVICE, LIBELLE) VALUES "
                              "(901, 5, 'Midi'), (902, 7, 'Soir')"));
    const SchoolFixtureClass &classe = school.classList.at(2);
    // Number 3 matches neither 5 nor 7. The number field must still show it while the combo falls
    // back to -1, which is distinct from index 0, "Aucun service attribué".
    ExecClasse(QStringLiteral("UPDATE SOUSCLASSE SET NUMERO_SERVICE_REPAS = 3 WHERE CLASSE_CODE = '%1' AND SOUS_CLASSE = '%2'")
                   .arg(classe.classCode, classe.subClass));
    MakeMain();
    form->PageControl1->setCurrentWidget(form->tsDenomination);
    EXPECT_EQ(ComboItems(form->cmbService),
              (QStringList{QStringLiteral("Aucun service attribué"), QStringLiteral("Midi"), QStringLiteral("Soir")}));
    SelectClass(classe.classCode, classe.subClass);
    EXPECT_EQ(form->edService->text(), QStringLiteral("3"));
    EXPECT_EQ(form->cmbService->currentIndex(), -1);
    Send(MSG_MODIFIER);
    form->cmbService->setCurrentIndex(form->cmbService->findText(QStringLiteral("Soir")));
    form->ApplyDetail(form->edDenomination->text());
    EXPECT_EQ(form->edService->text(), QStringLiteral("7"));
    Send(MSG_ENREGISTRER);
    EXPECT_EQ(CountClasse(QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE CLASSE_CODE = '%1' AND SOUS_CLASSE = '%2' "
                                         "AND NUMERO_SERVICE_REPAS = 7")
                              .arg(classe.classCode, classe.subClass)),
              1);
}

// Fundamental mode comes from the user code against the deployment setting:
// the tabs, the classes and the teachers follow.
TEST_F(CodeClasseFixture, FundamentalMode)
{
    // The rows show that letter case is ignored, that a setting replaces the default account, and
    // that the setting only needs to be contained in the user code: "prim" is found in
    // "EC_PRIM_1".
    const struct
    {
        const char *user;
        const char *setting; // Deploiement/UtilisateurFondamental, empty: the default
        bool fundamental;
    } cases[] = {
        {"SECRETAIRE", "", false},
        {"rovaduvavo", "", true},
        {"ROVADUVAVO", "PRIMAIRE", false},
        {"EC_PRIM_1", "prim", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        // Written before MakeMain, since the mode is checked on the window as it opens. Removing
        // the key, instead of storing an empty text, brings back the default.
        if (*c.setting)
            QSettings().setValue(kDeploiementKeys[0], QString::fromLatin1(c.setting));
        else
            QSettings().remove(kDeploiementKeys[0]);
        // The window of the previous row goes before its data is touched, with the pointer cleared
        // first. The user row is then deleted so that opening the main window starts without an
        // account of that code.
        form = nullptr;
        main.reset();
        ExecClasse(QStringLiteral("DELETE FROM UTILISATEUR WHERE USER_CODE = '%1'").arg(QLatin1String(c.user)));
        MakeMain(QString::fromLatin1(c.user));
        EXPECT_EQ(form->ModeFondamental(), c.fundamental);
        QTabWidget *tabs = form->PageControl1;
        EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(form->tsCodesOfficiels)), !c.fundamental);
        EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(form->tsGroupes)), !c.fundamental);
        EXPECT_EQ(tabs->currentWidget(), c.fundamental ? form->tsDenomination : form->tsCodesOfficiels);
        // Counts the classes that are not fundamental. Fundamental mode must show none of them,
        // the normal mode at least one; the check for an empty tree keeps the first rule from
        // holding merely because nothing was listed.
        int secondaires = 0;
        const QList<QTreeWidgetItem *> nodes = ClassNodes();
        ASSERT_FALSE(nodes.isEmpty());
        for (QTreeWidgetItem *n : nodes)
            secondaires += NodeClasse(n)->IsFondamental() ? 0 : 1;
        EXPECT_EQ(secondaires > 0, !c.fundamental);
        // The same rule for the titular teachers, with obsolete ones barred in both modes.
        int nonFondamentaux = 0;
        for (int i = 0; i < form->cmbTitulaire->count(); ++i) {
            auto *p = static_cast<TProfesseur *>(form->cmbTitulaire->itemData(i).value<void *>());
            EXPECT_FALSE(p->OBSOLETE);
            nonFondamentaux += p->FLG_FONDAMENTAL ? 0 : 1;
        }
        EXPECT_GT(form->cmbTitulaire->count(), 0);
        EXPECT_EQ(nonFondamentaux > 0, !c.fundamental);
    }
}

// The deployment's account codes: defaults and settings, and how each compares.
TEST(CodeClasseUserCodes, DeploymentSettings)
{
    // The three comparisons differ. The fundamental test ignores case and accepts the setting
    // inside a longer code, as "xrovaduvavo" shows. The protected test is exact, so "zavezuzid"
    // fails, and it covers both the fundamental and the technical account. The hidden test ignores
    // case. With settings present, the default codes lose their effect.
    const struct
    {
        const char *fondamental, *technique, *masque; // settings, empty: default
        const char *code;
        bool isFundamental, isProtected, isHidden;
    } cases[] = {
        {"", "", "", "ROVADUVAVO", true, true, false},
        {"", "", "", "xrovaduvavo", true, false, false},
        {"", "", "", "ZAVEZUZID", false, true, false},
        {"", "", "", "zavezuzid", false, false, false},
        {"", "", "", "vwtltzvtz", false, false, true},
        {"PRIMAIRE", "TECH", "SUPPORT", "ROVADUVAVO", false, false, false},
        {"PRIMAIRE", "TECH", "SUPPORT", "PRIMAIRE", true, true, false},
        {"PRIMAIRE", "TECH", "SUPPORT", "TECH", false, true, false},
        {"PRIMAIRE", "TECH", "SUPPORT", "support", false, false, true},
        {"PRIMAIRE", "TECH", "SUPPORT", "VWTLTZVTZ", false, false, false},
    };
    for (const auto &c : cases) {
        const char *values[] = {c.fondamental, c.technique, c.masque};
        for (int i = 0; i < 3; ++i) {
            if (*values[i])
                QSettings().setValue(kDeploiementKeys[i], QString::fromLatin1(values[i]));
            else
                QSettings().remove(kDeploiementKeys[i]);
        }
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(IsFundamentalUser(code), c.isFundamental) << c.code << " " << c.fondamental;
        EXPECT_EQ(IsProtectedUser(code), c.isProtected) << c.code << " " << c.technique;
        EXPECT_EQ(IsHiddenUser(code), c.isHidden) << c.code << " " << c.masque;
    }
    // This case runs without the fixture, so it has to clear the keys itself.
    for (const QString &key : kDeploiementKeys)
        QSettings().remove(key);
}

// The display model: at once in memory and in the tree, in PARAM on save only.
TEST_F(CodeClasseFixture, DisplayModel)
{
    // Memory and table start from the same value, so any later difference comes from the window.
    // The assertion on a single PARAM row makes sure the final "4" is read from an existing row.
    GlobalParams.CLASSDISPL = 0;
    ExecClasse(QStringLiteral("UPDATE PARAM SET VALEUR = '0' WHERE CODE_PARAM = 'CLASSDISPL'"));
    ASSERT_EQ(CountClasse(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'CLASSDISPL'")), 1);
    MakeMain();
    form->PageControl1->setCurrentWidget(form->tsDenomination);
    const SchoolFixtureClass &classe = school.classList.last();
    auto paramValue = [] {
        return FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'CLASSDISPL'")).toString();
    };
    const struct
    {
        const char *name;
        int model;
        TMessageFenetre after; // 0: none
        const char *param;
    } cases[] = {
        {"changed, not saved", 4, TMessageFenetre(0), "0"},
        {"changed, cancelled", 3, MSG_ANNULER, "0"},
        {"changed, saved", 4, MSG_ENREGISTRER, "4"},
    };
    // The rows build on one another in the same window. The first leaves its edit open, the second
    // changes the model again and cancels, the third saves; PARAM must stay at "0" until then,
    // although GlobalParams follows each change at once.
    for (const auto &c : cases) {
        Send(MSG_MODIFIER);
        form->cmbModele->setCurrentIndex(c.model);
        form->cmbModeleChange();
        EXPECT_EQ(GlobalParams.CLASSDISPL, c.model) << c.name;
        SelectClass(classe.classCode, classe.subClass);
        TClasse *shown = form->ClasseSelectionnee();
        ASSERT_NE(shown, nullptr);
        // Model 4 is the bare class code; model 3 adds the sub-class.
        EXPECT_EQ(form->TreeNT1->currentItem()->text(0),
                  c.model == 4 ? classe.classCode : shown->GetLibelle())
            << c.name;
        // The label field shows the full label under every model; only the tree text is shortened.
        EXPECT_EQ(form->edDenomination->text(), shown->GetLibelle()) << c.name;
        // The value 0 stands for sending no message, which leaves the change pending.
        if (c.after != TMessageFenetre(0))
            Send(c.after);
        EXPECT_EQ(paramValue(), QString::fromLatin1(c.param)) << c.name;
    }
}

// Archived codes are hidden while the window is open, and the shared query
// shows them again once it is closed.
TEST_F(CodeClasseFixture, ArchivedCodesHiddenWhileOpen)
{
    // Two codes that differ only in the archive flag, so the flag alone explains why '7X' is
    // missing and '7Y' is listed.
    ExecClasse(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, OBSOLETE) VALUES ('7X', 'D', '-', '1'), "
                              "('7Y', 'D', '-', '0')"));
    // Counted by SQL, which the dataset's filter does not affect. The open grid must show one row
    // fewer, and the dataset must reach this full count again after closing.
    const int all = CountClasse(QStringLiteral("SELECT COUNT(*) FROM CLASSE"));
    MakeMain();
    EXPECT_FALSE(GridCodes().contains(QStringLiteral("7X")));
    EXPECT_TRUE(GridCodes().contains(QStringLiteral("7Y")));
    EXPECT_EQ(GridCodes().size(), all - 1);
    ASSERT_TRUE(main->UndockModuleForm());
    // The window has been undocked, so the pointer is dropped before anything can use it.
    form = nullptr;
    EXPECT_FALSE(DataModule1->TBLCLASSE.Filtered());
    EXPECT_EQ(DataModule1->TBLCLASSE.RecordCount(), all);
}

// The docked window on the demo school, kept as a picture of the build.
TEST_F(CodeClasseFixture, Screenshot)
{
    MakeMain();
    form->PageControl1->setCurrentWidget(form->tsDenomination);
    const SchoolFixtureClass &classe = school.classList.at(school.classList.size() / 2);
    SelectClass(classe.classCode, classe.subClass);
    // Lets pending layout and paint events run, so the grab shows the selected class and not a
    // half-updated window.
    QCoreApplication::processEvents();
    // QStringLiteral needs a literal, so the build must define this macro as a quoted string.
    // mkpath also succeeds when the folder already exists, so repeated runs overwrite the same
    // picture.
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/gestion-classes.png");
    ASSERT_TRUE(main->grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
}

} // namespace
