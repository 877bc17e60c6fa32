// The teachers page of the attribution wizard over the demo school, answered
// as a user would; nothing it does may reach the database.
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/AttributionEtat.h"
#include "organisation/ui/Attribution_Professeurs.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

// The school's tables, registered before the test database is made, and the
// jury table that the teachers' use check reads (made by a later module).
struct PageProfesseursSchemaFirst
{
    // Being a base class of both fixtures, this runs before their constructor bodies create
    // TestDataModule, so the tables are known by then. GoogleTest builds a new fixture for each
    // test, so the registration is repeated for each one.
    PageProfesseursSchemaFirst()
    {
        RegisterDemoSchema();
        SchemaModule m;
        m.name = QStringLiteral("page-professeurs-tests");
        // The tests below insert no row here: the table has to exist for the use check to query
        // it, but it gives them no reason to keep a teacher.
        m.tables.push_back({QStringLiteral("JURY_CLASSE"),
                            {Int(QStringLiteral("JURYCLASSEID"), true),
                             Int(QStringLiteral("PROFESSEUR_ID"))},
                            {QStringLiteral("JURYCLASSEID")},
                            {}});
        Schema::Register(std::move(m));
    }
};


// What the database holds of teachers, staff and parents' logins, to show
// that the page wrote nothing.
QStringList EmpreintePageProfesseurs()
{
    // Both queries go into one list, each row joined with "|" and each query sorted by its key, so
    // two calls on an unchanged database compare equal and a failure shows the row that differs.
    QStringList rows;
    for (const char *sql : {"SELECT PROFESSEUR_ID, NOM, PRENOM, CODE_TITRE, MOT_PASSE, CODE_LOGIN, ACCESS_WIFI, "
                            "OBSOLETE, FLG_FONDAMENTAL FROM PROFESSEUR ORDER BY PROFESSEUR_ID",
                            "SELECT PERSONNEL_ID, PROF_ID, FLG_ARCHIVER FROM PERSONNEL ORDER BY PERSONNEL_ID"}) {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QString::fromLatin1(sql));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QStringList f;
            for (int i = 0; i < q.FieldCount(); ++i)
                f << q.Fields(i).AsString();
            rows << f.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// Returns the texts in the order the boxes were shown. Comparing the whole list makes an
// unexpected extra box fail just as a missing one does.
QStringList TextesPageProfesseurs(const ScriptedMessageResponder &boxes)
{
    QStringList t;
    for (const MessageRequest &b : boxes.Shown())
        t << b.text;
    return t;
}

// Compared with the box character for character, including the CR LF between the two sentences.
const QString kDoublon = QStringLiteral("Un professeur avec un nom identique existe déjà dans le système.\r\n"
                                        "Souhaitez-vous vous créer un nouveau professeur ?");
// ModifyAndPseudoRule also uses this text to tell a notice after a successful change from a
// refusal.
const QString kPseudoModifie =
    QStringLiteral("Le pseudo a été modifié n'oubliez pas de lui imprimer sa feuille de connexion.");

// The demo school plus teachers named AAA... (listed first): 9101 unused,
// 9102 titular of a stored sub-class with a staff record, 9103 archived with
// its archived staff record, 9104 fundamental, 9105 common teacher and 9106
// listed teacher of class subjects of a loaded grid (in memory only).
class PageProfesseurs : private PageProfesseursSchemaFirst, public ::testing::Test
{
protected:
    // The data module comes first because the inserts below go through its DataModule1->DBItm. The
    // member `globals` is already constructed when this body starts, so it exists before
    // GlobalParams is changed.
    PageProfesseurs()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        GlobalParams.ANNEE = school.year;
        GlobalParams.PRJ_CONNEC = false;
        const struct
        {
            int id;
            const char *nom, *prenom, *motPasse, *login;
            bool obsolete, fondamental;
        } profs[] = {
            {9101, "AAADUPONT", "Jean", "", "JAAADUPONT", false, false},
            {9102, "AAATITULAIRE", "Luc", "x", "LAAATITULAIRE", false, false},
            {9103, "AAAARCHIVE", "Eva", "", "EAAAARCHIVE", true, false},
            {9104, "AAAFOND", "Marie", "secret", "MAAAFOND", false, true},
            {9105, "AAAGRILLE", "Paul", "", "PAAAGRILLE", false, false},
            {9106, "AAALISTE", "Zoe", "", "ZAAALISTE", false, false},
        };
        // Values are bound as parameters, and every teacher gets title code 1, which the page
        // shows as "Monsieur".
        for (const auto &p : profs) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral(
                "INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, CODE_TITRE, MOT_PASSE, CODE_LOGIN, OBSOLETE, "
                "FLG_FONDAMENTAL) VALUES (:id, :nom, :prenom, 1, :mdp, :login, :obs, :fond)"));
            q.ParamByName(QStringLiteral("id")).SetAsInteger(p.id);
            q.ParamByName(QStringLiteral("nom")).SetAsString(QString::fromLatin1(p.nom));
            q.ParamByName(QStringLiteral("prenom")).SetAsString(QString::fromLatin1(p.prenom));
            q.ParamByName(QStringLiteral("mdp")).SetAsString(QString::fromLatin1(p.motPasse));
            q.ParamByName(QStringLiteral("login")).SetAsString(QString::fromLatin1(p.login));
            // OBSOLETE is a text flag, "1" or an empty string, whereas FLG_FONDAMENTAL below is
            // written as the number 1 or 0.
            q.ParamByName(QStringLiteral("obs")).SetAsString(p.obsolete ? QStringLiteral("1") : QString());
            q.ParamByName(QStringLiteral("fond")).SetAsInteger(p.fondamental ? 1 : 0);
            q.ExecSQL();
        }
        // The sub-class belongs to the year before the school's, so 9102 counts as used through a
        // stored row of another year and must be archived rather than deleted.
        ExecSql(QStringLiteral("INSERT INTO SOUSCLASSE (ANNEE_SCOLAIRE, CLASSE_CODE, SOUS_CLASSE, "
                                           "TITULAIRE) VALUES (%1, '1G', 'Z', 9102)")
                                .arg(school.year - 1));
        // The two flags start out opposite, 9202 active and 9203 archived, so that deleting and
        // reactivating can each be seen to flip one.
        ExecSql(QStringLiteral("INSERT INTO PERSONNEL (PERSONNEL_ID, NOM, PRENOM, PROF_ID, FLG_ARCHIVER) "
                                           "VALUES (9202, 'AAATITULAIRE', 'Luc', 9102, 0), "
                                           "(9203, 'AAAARCHIVE', 'Eva', 9103, 1)"));
        // Logins the new codes must avoid: a program user and parents.
        ExecSql(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM) VALUES ('PAAANEUF', 'Neuf')"));
        // A code is the first name's initial followed by the name, with a number added when it is
        // taken. Cleo AAACHAINE gives CAAACHAINE, which is held here along with its numbers 1 and
        // 2, so the first free code is CAAACHAINE3. For BAAAPARENT the number 1 is still free.
        ExecSql(QStringLiteral("INSERT INTO PARENT (PARENT_ID, CODE_LOGIN) VALUES (9301, 'BAAAPARENT'), "
                                           "(9302, 'CAAACHAINE'), (9303, 'CAAACHAINE1'), (9304, 'CAAACHAINE2')"));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    ~PageProfesseurs() override
    {
        // Users go before what they use: the page refers to the state, the state was opened on a
        // raw pointer to the school, and the database module goes last.
        page.reset();
        etat.reset();
        ecole.reset();
        env.reset();
    }

    // Opens the page on a freshly loaded state. As the tests write nothing to the database, each
    // call gives a table-driven case the same starting point and drops whatever the previous case
    // changed in memory.
    void Ouvre(bool fondamental = false, bool pseudoVisible = false)
    {
        // The old page holds a reference to *etat, so it has to go before the next line replaces
        // that object.
        page.reset();
        etat = std::make_unique<TAttributionEtat>();
        etat->Ouvre(ecole.get(), fondamental, pseudoVisible);
        page = std::make_unique<TPageProfesseurs>(*etat);
        page->resize(700, 400);
        page->show();
        page->Remplit();
        // Taken once the page is filled, so ExpectBaseIntacte covers what the test does from here
        // on. A later call to Ouvre replaces it.
        avant = EmpreintePageProfesseurs();
    }

    // The rows of the fixture's own teachers, with their picture.
    QStringList Lignes() const
    {
        // Teachers of the demo school itself are left out, so the expected lists do not depend on
        // them. The number in brackets is the picture, which the row keeps under Qt::UserRole + 1.
        QStringList rows;
        for (int i = 0; i < page->grdProfs->count(); ++i)
            if (const QListWidgetItem *l = page->grdProfs->item(i); l->text().startsWith(QLatin1String("AAA")))
                rows << QStringLiteral("%1 [%2]").arg(l->text()).arg(l->data(Qt::UserRole + 1).toInt());
        return rows;
    }
    // The text must match exactly one row, so this cannot pick a teacher whose name is listed
    // twice. A failed ASSERT leaves this helper only; the calling test goes on.
    void Selectionne(const QString &texte)
    {
        const auto found = page->grdProfs->findItems(texte, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << texte.toStdString();
        // Making a row current from code is not a mouse click, so the page's click handler is
        // called by hand to load the detail fields.
        page->grdProfs->setCurrentItem(found.front());
        page->grdProfsClick();
    }
    // Looks in the list in memory, so it gives null once a teacher has been deleted on the page,
    // even though the database row is still there.
    TProfesseur *Prof(int id) const { return etat->Professeurs->FindById(id); }
    TProfesseur *ProfNomme(const QString &nom, const QString &prenom) const
    {
        return etat->Professeurs->FindByNom(nom, prenom, nullptr);
    }
    // Types into the fields without selecting a row, as a user does for a new teacher. An omitted
    // password clears the field.
    void Detail(const QString &nom, const QString &prenom, const QString &motPasse = QString())
    {
        page->edtNom->setText(nom);
        page->edtPrenom->setText(prenom);
        page->edtMotPasse->setText(motPasse);
    }
    void ExpectBaseIntacte() const { EXPECT_EQ(EmpreintePageProfesseurs(), avant); }

    // Declared first, hence constructed before and destroyed after all the other members of this
    // class.
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TAttributionEtat> etat;
    std::unique_ptr<TPageProfesseurs> page;
    QStringList avant;
};

// Pictures: 0 archived, 1 password set, 2 no password.
TEST_F(PageProfesseurs, ListsByModeAndArchiveFilter)
{
    // AAAFOND belongs here too: secondary mode does not leave out fundamental teachers, while
    // fundamental mode keeps just them. Luc and Marie have a password and so get picture 1.
    const QStringList secondaire = {"AAADUPONT Jean [2]", "AAAFOND Marie [1]", "AAAGRILLE Paul [2]",
                                    "AAALISTE Zoe [2]", "AAATITULAIRE Luc [1]"};
    const struct
    {
        const char *name;
        bool fondamental, archives, pseudo;
        QStringList lignes;
    } cases[] = {
        {"secondary", false, false, false, secondaire},
        {"secondary with archived",
         false,
         true,
         true,
         {"AAAARCHIVE Eva [0]", "AAADUPONT Jean [2]", "AAAFOND Marie [1]", "AAAGRILLE Paul [2]", "AAALISTE Zoe [2]",
          "AAATITULAIRE Luc [1]"}},
        {"fundamental", true, false, false, {"AAAFOND Marie [1]"}},
        {"fundamental with archived", true, true, true, {"AAAFOND Marie [1]"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Ouvre(c.fondamental, c.pseudo);
        // In fundamental mode the box is ticked and locked; in secondary mode it is clear and can
        // be changed.
        EXPECT_EQ(page->cbFondamental->isChecked(), c.fondamental);
        EXPECT_EQ(page->cbFondamental->isEnabled(), !c.fondamental);
        EXPECT_EQ(page->grpLumeval->isVisibleTo(page.get()), c.pseudo);
        // The school already has teachers, so the import is not offered. PageProfesseursImport
        // covers the opposite case.
        EXPECT_FALSE(page->btnImportProfs->isVisibleTo(page.get()));
        EXPECT_EQ(page->cmbTitre->currentIndex(), 0);
        // A new page starts with archived teachers hidden, so one click shows them.
        if (c.archives)
            page->cbProfArchive->click();
        EXPECT_EQ(Lignes(), c.lignes);
        // The popup handler sets the visibility of the action, so it is called before the check.
        // Visibility follows the archive box and not the rows: in the last case no archived AAA
        // teacher is listed, yet the action is shown.
        page->mnuProfPopup();
        EXPECT_EQ(page->mnuReactiverProf->isVisible(), c.archives);
    }
    // The page of the last case is still open here, in fundamental mode with the pseudo group
    // visible.
    Selectionne(QStringLiteral("AAAFOND Marie"));
    EXPECT_EQ(page->edtNom->text(), QStringLiteral("AAAFOND"));
    EXPECT_EQ(page->edtPrenom->text(), QStringLiteral("Marie"));
    EXPECT_EQ(page->edtMotPasse->text(), QStringLiteral("secret"));
    EXPECT_EQ(page->edtPseudo->text(), QStringLiteral("MAAAFOND"));
    EXPECT_EQ(page->cmbTitre->currentText(), QStringLiteral("Monsieur"));
    // The password is masked until the button is clicked.
    EXPECT_EQ(page->edtMotPasse->echoMode(), QLineEdit::Password);
    page->btnVoirMotPasse->click();
    EXPECT_EQ(page->edtMotPasse->echoMode(), QLineEdit::Normal);
    ExpectBaseIntacte();
}

TEST_F(PageProfesseurs, AddWithDuplicateQuestionAndUserCode)
{
    // `login` is the code expected on the new teacher. Ann AAANOUVEAU gives AAAANOUVEAU; Pierre
    // AAANEUF gives PAAANEUF, which a program user holds, so it becomes PAAANEUF1. Duplicates are
    // found whatever the case and the outer blanks: " aaadupont " with "jean" matches AAADUPONT
    // Jean. Wireless access follows a password that is not blank, so two spaces give none.
    const struct
    {
        const char *name;
        bool connecteur;
        const char *nom, *prenom, *motPasse;
        QList<MessageAnswer> reponses;
        QStringList boites;
        bool ajoute;
        QString login;
        bool wifi;
    } cases[] = {
        {"new name", false, "AAANOUVEAU", "Ann", "abc", {}, {}, true, "AAAANOUVEAU", true},
        {"code of a program user", false, "AAANEUF", "Pierre", "  ", {}, {}, true, "PAAANEUF1", false},
        {"duplicate refused", false, " aaadupont ", "jean", "", {MessageAnswer::No}, {kDoublon}, false, "", false},
        {"duplicate accepted, code of the teacher", false, "AAADUPONT", "Jean", "", {MessageAnswer::Yes}, {kDoublon},
         true, "JAAADUPONT1", false},
        {"code left to the connector", true, "AAACONNECTE", "Rita", "", {}, {}, true, "", false},
        {"blank names ignored", false, "  ", " ", "abc", {}, {}, false, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the page is opened. With the connector on, the new teacher's code stays
        // empty.
        GlobalParams.PRJ_CONNEC = c.connecteur;
        Ouvre();
        const int avantNb = etat->Professeurs->Count();
        Detail(QString::fromLatin1(c.nom), QString::fromLatin1(c.prenom), QString::fromLatin1(c.motPasse));
        // The position in the list is the title code itself, hence the CODE_TITRE of 2 checked
        // below.
        page->cmbTitre->setCurrentIndex(2);
        ScriptedMessageResponder boxes;
        // Answers are queued before the click because the question is asked and answered while the
        // click is being handled.
        for (MessageAnswer a : c.reponses)
            boxes.Script(a);
        page->btnAjourProf->click();
        EXPECT_EQ(TextesPageProfesseurs(boxes), c.boites);
        // An ASSERT, since the code below takes the last teacher of the list to be the one just
        // added.
        ASSERT_EQ(etat->Professeurs->Count(), avantNb + (c.ajoute ? 1 : 0));
        // A refusal keeps what was typed.
        EXPECT_EQ(page->edtNom->text().isEmpty(), !c.reponses.contains(MessageAnswer::No));
        if (!c.ajoute)
            continue;
        TProfesseur *p = etat->Professeurs->GetItem(etat->Professeurs->Count() - 1);
        // The teacher is marked as new in memory, while the database check at the end of the loop
        // shows that no row was inserted.
        EXPECT_EQ(p->State, osNew);
        EXPECT_EQ(p->CODE_LOGIN, c.login);
        EXPECT_EQ(p->ACCESS_WIFI, c.wifi);
        EXPECT_EQ(p->CODE_TITRE, 2);
        // After an accepted duplicate the stored teacher and the new one have the same row text,
        // so two rows match.
        EXPECT_EQ(page->grdProfs->findItems(p->NOM + QLatin1Char(' ') + p->PRENOM, Qt::MatchExactly).size(),
                  c.ajoute && QString::fromLatin1(c.nom) == QLatin1String("AAADUPONT") ? 2 : 1);
        ExpectBaseIntacte();
    }
}

// The user code clashes with users and with teachers only added in memory.
TEST_F(PageProfesseurs, AddedTeachersCodesAreDistinctInMemory)
{
    Ouvre();
    // Neither object is deleted here: AjouteProfesseur puts them in the state's list. The names
    // differ, so no duplicate question comes up.
    auto *a = new TProfesseur;
    a->NOM = QStringLiteral("AAANEUF");
    a->PRENOM = QStringLiteral("Paul");
    auto *b = new TProfesseur;
    b->NOM = QStringLiteral("AAA NEUF");
    b->PRENOM = QStringLiteral("Pia");
    EXPECT_EQ(page->AjouteProfesseur(a), a);
    EXPECT_EQ(page->AjouteProfesseur(b), b);
    // Both names reduce to PAAANEUF, as the blank in "AAA NEUF" is dropped. A program user holds
    // that code, so the first teacher gets 1; the second gets 2 because number 1 is taken by a
    // teacher who exists in memory only.
    EXPECT_EQ(a->CODE_LOGIN, QStringLiteral("PAAANEUF1"));
    EXPECT_EQ(b->CODE_LOGIN, QStringLiteral("PAAANEUF2"));
    ExpectBaseIntacte();
}

TEST_F(PageProfesseurs, ModifyAndPseudoRule)
{
    // Each case renames AAADUPONT Jean, whose code is JAAADUPONT. The code is recomputed when the
    // pseudo is shown and the connector is off; otherwise it stays, even if the name no longer
    // matches it. The notice appears when the code really changes: Jacques AAADUPONT still gives
    // JAAADUPONT, so nothing is said.
    const struct
    {
        const char *name;
        bool pseudo, connecteur;
        const char *nom, *prenom;
        QStringList boites;
        QString login; // of the teacher afterwards
        QString ligne;
    } cases[] = {
        {"empty name refused", true, false, "  ", "Jean", {"Un nom est obligatoire pour le professeur"}, "JAAADUPONT",
         "AAADUPONT Jean"},
        {"no clash", true, false, "AAAMARTIN", "Jean", {kPseudoModifie}, "JAAAMARTIN", "AAAMARTIN Jean"},
        {"clash with a parent", true, false, "AAAPARENT", "Bob", {kPseudoModifie}, "BAAAPARENT1", "AAAPARENT Bob"},
        {"clash chain", true, false, "AAACHAINE", "Cleo", {kPseudoModifie}, "CAAACHAINE3", "AAACHAINE Cleo"},
        {"another teacher's code", true, false, "AAAGRILLE", "Pierre", {kPseudoModifie}, "PAAAGRILLE1",
         "AAAGRILLE Pierre"},
        // The former code is its own: no number, and no warning.
        {"own former code", true, false, "AAADUPONT", "Jacques", {}, "JAAADUPONT", "AAADUPONT Jacques"},
        {"pseudo not shown", false, false, "AAAMARTIN", "Jean", {}, "JAAADUPONT", "AAAMARTIN Jean"},
        {"connector", true, true, "AAAMARTIN", "Jean", {}, "JAAADUPONT", "AAAMARTIN Jean"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalParams.PRJ_CONNEC = c.connecteur;
        Ouvre(false, c.pseudo);
        // Ouvre has just reloaded the teacher, so every case starts from the stored name, code and
        // empty password.
        Selectionne(QStringLiteral("AAADUPONT Jean"));
        page->edtNom->setText(QString::fromLatin1(c.nom));
        page->edtPrenom->setText(QString::fromLatin1(c.prenom));
        page->edtMotPasse->setText(QStringLiteral("neuf"));
        // Scripted for all cases; those that expect no box leave the answer unused.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        page->Button2->click();
        EXPECT_EQ(TextesPageProfesseurs(boxes), c.boites);
        const TProfesseur *p = Prof(9101);
        EXPECT_EQ(p->CODE_LOGIN, c.login);
        // A single box with any text other than the pseudo notice is a refusal. The teacher must
        // then be wholly unchanged, password and state included, although "neuf" was typed.
        const bool refuse = c.boites.size() == 1 && c.boites.front() != kPseudoModifie;
        EXPECT_EQ(p->State, refuse ? osNoChange : osModified);
        EXPECT_EQ(p->MOT_PASSE, refuse ? QString() : QStringLiteral("neuf"));
        // The typed password is not blank, so an accepted change also turns wireless access on.
        EXPECT_EQ(p->ACCESS_WIFI, !refuse);
        // The row must show the new name after an accepted change and the old one after a refusal.
        EXPECT_EQ(page->grdProfs->findItems(c.ligne, Qt::MatchExactly).size(), 1);
        ExpectBaseIntacte();
    }
}

TEST_F(PageProfesseurs, DeleteOrArchive)
{
    // A teacher in use is archived, and one not in use is removed from the list. `personnel` is 0
    // where no staff record is expected to change.
    const struct
    {
        const char *name;
        int id;
        bool archives; // archived teachers shown
        bool archive;  // archived rather than deleted
        int personnel; // its staff record, archived with it
    } cases[] = {
        {"titular of a stored sub-class", 9102, false, true, 9202},
        {"titular, archived shown", 9102, true, true, 9202},
        {"common teacher in a loaded grid", 9105, false, true, 0},
        {"listed teacher in a loaded grid", 9106, false, true, 0},
        {"unused", 9101, false, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Ouvre();
        ASSERT_FALSE(etat->Grilles.isEmpty());
        // The two class subjects are added to a loaded grid and not stored. The fixture inserts no
        // row that uses 9105 or 9106, so the use check has to look at the grids in memory to find
        // them. The next Ouvre discards these additions.
        TMatieresClasse *mc = etat->MatieresClasse(etat->Grilles.front());
        ASSERT_TRUE(mc);
        auto *commun = new TMatiereClasse(etat->Professeurs);
        commun->Matiere = etat->Matieres->GetItem(0);
        // One teacher is set as the subject's common teacher and the other, below, goes into the
        // subject's own list: the two ways of being in use that the check must cover.
        commun->Professeur = Prof(9105);
        mc->Add(commun);
        auto *partage = new TMatiereClasse(etat->Professeurs);
        partage->Matiere = etat->Matieres->GetItem(1);
        mc->Add(partage);
        partage->AddProfesseur(Prof(9106));
        if (c.archives)
            page->cbProfArchive->click();
        TProfesseur *p = Prof(c.id);
        // Built before the click, as the row has to be looked up by this text after the teacher
        // has left the list.
        const QString texte = p->NOM + QLatin1Char(' ') + p->PRENOM;
        Selectionne(texte);
        ScriptedMessageResponder boxes;
        page->Button3->click();
        // Neither deleting nor archiving asks for confirmation, and the detail fields are cleared
        // in both cases.
        EXPECT_TRUE(boxes.Shown().isEmpty());
        EXPECT_TRUE(page->edtNom->text().isEmpty());
        const auto lignes = page->grdProfs->findItems(texte, Qt::MatchExactly);
        if (c.archive) {
            // Archiving keeps the same object in the list and just changes its flag and state, so
            // pointers held by the grids still point to it.
            ASSERT_EQ(Prof(c.id), p);
            EXPECT_TRUE(p->OBSOLETE);
            EXPECT_EQ(p->State, osModified);
            // The archived row disappears unless archived teachers are shown, in which case it
            // stays with the archive picture.
            ASSERT_EQ(lignes.size(), c.archives ? 1 : 0);
            if (c.archives)
                EXPECT_EQ(lignes.front()->data(Qt::UserRole + 1).toInt(), int(TPageProfesseurs::ImageArchive));
        } else {
            EXPECT_EQ(Prof(c.id), nullptr);
            // A deleted teacher is moved to the Deleted list and not freed, so `p` can still be
            // compared here.
            ASSERT_EQ(etat->Professeurs->Deleted.size(), 1);
            EXPECT_EQ(etat->Professeurs->Deleted.front(), p);
            EXPECT_TRUE(lignes.isEmpty());
        }
        // The staff record follows its teacher: 9202 starts active and must end up archived and
        // marked as modified.
        if (c.personnel) {
            TPersonnel *s = etat->Personnels->GetById(c.personnel);
            ASSERT_TRUE(s);
            EXPECT_TRUE(s->Archiver);
            EXPECT_EQ(s->State, osModified);
        }
        ExpectBaseIntacte();
    }
}

TEST_F(PageProfesseurs, Reactivate)
{
    Ouvre();
    // Archived teachers are hidden at first, so the row could not be selected without this click.
    page->cbProfArchive->click();
    Selectionne(QStringLiteral("AAAARCHIVE Eva"));
    // Has to come before the trigger, because it is the popup handler that makes the action
    // visible.
    page->mnuProfPopup();
    ASSERT_TRUE(page->mnuReactiverProf->isVisible());
    page->mnuReactiverProf->trigger();
    const TProfesseur *p = Prof(9103);
    EXPECT_FALSE(p->OBSOLETE);
    EXPECT_EQ(p->State, osModified);
    // The staff record linked by PROF_ID is brought back along with the teacher.
    const TPersonnel *s = etat->Personnels->GetById(9203);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->Archiver);
    EXPECT_EQ(s->State, osModified);
    const auto lignes = page->grdProfs->findItems(QStringLiteral("AAAARCHIVE Eva"), Qt::MatchExactly);
    ASSERT_EQ(lignes.size(), 1);
    // The row stays listed and its picture is worked out again: Eva has no password, so it goes
    // from 0 to 2.
    EXPECT_EQ(lignes.front()->data(Qt::UserRole + 1).toInt(), int(TPageProfesseurs::ImageSansMotPasse));
    ExpectBaseIntacte();
}

TEST_F(PageProfesseurs, PasswordGenerator)
{
    const QString remplacer = QStringLiteral("Voulez-vous remplacer le mot de passe actuel ?");
    // The name is checked first, then a question is asked if the field already holds a password.
    // An empty field is filled without asking.
    const struct
    {
        const char *name;
        const char *nom, *motPasse;
        QList<MessageAnswer> reponses;
        QStringList boites;
        bool change;
    } cases[] = {
        {"no name", "", "", {MessageAnswer::Ok}, {"Veuillez choisir un professeur dans la liste"}, false},
        {"empty password", "AAADUPONT", "", {}, {}, true},
        {"replace refused", "AAADUPONT", "ancien", {MessageAnswer::No}, {remplacer}, false},
        {"replace accepted", "AAADUPONT", "ancien", {MessageAnswer::Yes}, {remplacer}, true},
    };
    // One page serves all the cases, since Detail overwrites the three fields each time.
    Ouvre();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Detail(QString::fromLatin1(c.nom), QString(), QString::fromLatin1(c.motPasse));
        ScriptedMessageResponder boxes;
        for (MessageAnswer a : c.reponses)
            boxes.Script(a);
        page->btnPasswordProf->click();
        EXPECT_EQ(TextesPageProfesseurs(boxes), c.boites);
        const QString mdp = page->edtMotPasse->text();
        // A new password is eight lowercase letters. "ancien" has six, so the old value cannot
        // pass for a generated one.
        if (c.change)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z]{8}$")).match(mdp).hasMatch()) << mdp.toStdString();
        else
            EXPECT_EQ(mdp, QString::fromLatin1(c.motPasse));
    }
    ExpectBaseIntacte();
}

// An empty school: "Importer" is offered; the file is read whole first.
class PageProfesseursImport : private PageProfesseursSchemaFirst, public ::testing::Test
{
protected:
    // BuildSchoolFixture is not called, so the state opens without teachers, which is what makes
    // the import button appear.
    PageProfesseursImport()
    {
        env = std::make_unique<TestDataModule>();
        GlobalParams.PRJ_CONNEC = false;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2025, QString(), false, TDateTime(), std::nullopt,
                                         false);
        etat.Ouvre(ecole.get(), false, false);
        page = std::make_unique<TPageProfesseurs>(etat);
        page->show();
        page->Remplit();
    }
    ~PageProfesseursImport() override
    {
        // Here the state is a direct member and outlives this body, so it is closed explicitly
        // while the school it was opened on still exists.
        page.reset();
        etat.Ferme();
        ecole.reset();
        env.reset();
    }
    // Writes the content to a temporary file, then clicks the import button with an answer ready
    // for the file dialog.
    void Importe(const QByteArray &contenu)
    {
        const QString chemin = dir.filePath(QStringLiteral("profs.txt"));
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenu);
        // Closed before the click so that the whole content is on disk when the page reads it.
        f.close();
        // Installed before the click, which does not return until the dialog is closed. Any dialog
        // that is not a file dialog is rejected, so a surprise cannot block the test.
        ScopedModalHandler answer([chemin](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            if (!files)
                return int(QDialog::Rejected);
            files->selectFile(chemin);
            // QFileDialog declares accept() as protected, while it is public in QDialog. The cast
            // makes the call possible, and as the method is virtual the file dialog's own version
            // still runs.
            static_cast<QDialog *>(files)->accept();
            return files->result();
        });
        page->btnImportProfs->click();
    }
    // One line per teacher: title, name, first name, password, user code, wireless access. An
    // empty value leaves two bars side by side.
    QStringList Profs() const
    {
        QStringList t;
        for (int i = 0; i < etat.Professeurs->Count(); ++i) {
            const TProfesseur *p = etat.Professeurs->GetItem(i);
            t << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(p->CODE_TITRE)
                     .arg(p->NOM, p->PRENOM, p->MOT_PASSE, p->CODE_LOGIN)
                     .arg(int(p->ACCESS_WIFI));
        }
        return t;
    }
    // Takes every row, with no AAA filter, because this school has no teachers of its own.
    QStringList Lignes() const
    {
        QStringList t;
        for (int i = 0; i < page->grdProfs->count(); ++i)
            t << page->grdProfs->item(i)->text();
        return t;
    }

    QTemporaryDir dir;
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TEcole> ecole;
    TAttributionEtat etat;
    std::unique_ptr<TPageProfesseurs> page;
};

TEST_F(PageProfesseursImport, GoodFileInEitherEncoding)
{
    // Both contents hold the same text. A lone E9 or E8 byte followed by a plain letter is not
    // valid UTF-8, which is how the second can be told from the first. The lines also mix CR LF
    // with LF, include an empty line, write the title as a small "m", put blanks around a name and
    // leave the last password empty.
    const struct
    {
        const char *name;
        QByteArray contenu;
    } cases[] = {
        {"UTF-8", "Mme;L\xC3\xA9onard;Ad\xC3\xA8le;mdp\r\n\r\nm; Z\xC3\xA9ro ;Luc;\n"},
        {"Windows-1252", "Mme;L\xE9onard;Ad\xE8le;mdp\r\n\r\nm; Z\xE9ro ;Luc;\n"},
    };
    ASSERT_TRUE(page->btnImportProfs->isVisibleTo(page.get()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList avant = EmpreintePageProfesseurs();
        ScriptedMessageResponder boxes;
        Importe(c.contenu);
        EXPECT_TRUE(boxes.Shown().isEmpty());
        // No user code and no wireless access: those are "Ajout"'s.
        EXPECT_EQ(Profs(), QStringList({QStringLiteral("2|Léonard|Adèle|mdp||0"), QStringLiteral("1|Zéro|Luc|||0")}));
        EXPECT_EQ(Lignes(), QStringList({QStringLiteral("Léonard Adèle"), QStringLiteral("Zéro Luc")}));
        EXPECT_EQ(EmpreintePageProfesseurs(), avant);
        // Empties the list through the page so that the next encoding starts from nothing. These
        // teachers are not in use, so each click deletes one; if they were archived instead, the
        // count would not drop and the loop would not end.
        while (etat.Professeurs->Count() > 0) {
            page->grdProfs->setCurrentRow(0);
            page->Button3->click();
        }
    }
}

TEST_F(PageProfesseursImport, MalformedLineImportsNothing)
{
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    Importe("Mme;Dupont;Anne;a\nM;Durand;Luc;b\nM;Petit;Eva\nM;Grand;Ivo;c\n");
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().front().kind, MessageKind::Error);
    // Lines are counted from 1. Just the start of the message is compared, leaving the rest of its
    // wording free.
    EXPECT_TRUE(boxes.Shown().front().text.startsWith(QStringLiteral("La ligne 3 du fichier ")));
    EXPECT_EQ(etat.Professeurs->Count(), 0);
    EXPECT_EQ(page->grdProfs->count(), 0);
}

} // namespace
