// The subject attribution wizard: opening in both modes, the end page, the
// one-transaction save of "Terminer" and what follows it (thresholds, report
// cards, the platform, the teachers' Windows passwords), and the cancel
// question.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/MiseAJourBulletins.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/student/Class_Eleve.h"
#include "organisation/AttributionEtat.h"
#include "organisation/AttributionFin.h"
#include "organisation/tests/FakeAgentAnnuaire.h"
#include "organisation/ui/Attribution_Grilles.h"
#include "organisation/ui/Attribution_Professeurs.h"
#include "organisation/ui/Frm_Attribution.h"
#include "organisation/ui/tests/EtablissementMain.h"
#include "platform/TQuery.h"
#include "platform/ui/WizardPages.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The fixture lists this struct ahead of ::testing::Test, and C++ builds base classes in the order
// they are listed, before members and before the constructor body. Both schemas are therefore
// registered by the time that body creates TestDataModule.
struct AttributionSchemaFirst
{
    AttributionSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
    }
};


// Flattens the recorded boxes into a list of texts, so that a test compares the whole exchange at
// once: a missing, extra or reordered box makes the lists differ.
QStringList TextesAttribution(const ScriptedMessageResponder &boxes)
{
    QStringList t;
    for (const MessageRequest &b : boxes.Shown())
        t << b.text;
    return t;
}

// A platform engine whose answers the test sets; it records what it was asked.
struct PlateformeScriptee
{
    // VerifiePlateforme returns this unchanged; a value other than 0 also fills its message with
    // "fermée".
    int etat = 0;
    bool cotesOk = true;
    // Call names in the order received. Tests compare the complete list, so an unexpected call
    // fails them; the list outlives the engines and has to be cleared between two runs.
    QStringList appels;
};

// The answers and the call record live in the PlateformeScriptee held by reference, not here,
// because the installed factory builds a new engine on each call. A test can thus change the
// answers between runs and read the calls after the engine is gone.
class SynchroFausse : public TSynchronisationPlateforme
{
public:
    explicit SynchroFausse(PlateformeScriptee &s) : m_s(s) {}
    void InitParam(TEcole *ecole, int mode) override
    {
        // Year and mode are part of the entry, so comparing the text checks the arguments too; a
        // null school is recorded as year 0 instead of being dereferenced.
        m_s.appels << QStringLiteral("InitParam %1 %2").arg(ecole ? ecole->AnneeScolaire : 0).arg(mode);
    }
    int VerifiePlateforme(QString &message) override
    {
        m_s.appels << QStringLiteral("VerifiePlateforme");
        message = m_s.etat ? QStringLiteral("fermée") : QString();
        return m_s.etat;
    }
    bool RecupereNouvellesCotes() override
    {
        m_s.appels << QStringLiteral("RecupereNouvellesCotes");
        return m_s.cotesOk;
    }
    // The wizard never touches the parents' accounts.
    int GetAnneeScolairePlateforme() override { return Refuse("GetAnneeScolairePlateforme"); }
    bool EnvoieParents(const TParent *, bool) override { return Refuse("EnvoieParents"); }
    bool EnvoieLiensParents(const QStringList &, const TParentEleve *) override { return Refuse("EnvoieLiensParents"); }
    bool EnvoieAccesParent(const QStringList &, const TParent *, const TParentEleve *) override
    {
        return Refuse("EnvoieAccesParent");
    }

private:
    // Leaves the operation's name in the record before refusing, so a call the wizard should not
    // make shows up in the compared list. The false becomes 0 for GetAnneeScolairePlateforme,
    // which returns an int.
    bool Refuse(const char *operation)
    {
        m_s.appels << QString::fromLatin1(operation);
        return false;
    }
    PlateformeScriptee &m_s;
};

// Each test gets its own key folder, data module, demo school and scripted platform from the
// constructor. The wizard is not open yet at that point: a test first adjusts GlobalParams and the
// tables, then calls Ouvre, changes the state through Etat() and finishes with Termine() or a
// click.
class AttributionFixture : private AttributionSchemaFirst, public ::testing::Test
{
protected:
    AttributionFixture()
    {
        // The temporary folder is a member, so it already exists here. The key path is set before
        // the data module is created, and the destructor resets it only after that module is gone.
        Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("ecole.key")));
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        GlobalParams.ANNEE = school.year;
        // Two class subjects in every grid of the year, the first with a
        // common teacher.
        QList<QPair<QString, QString>> grilles;
        {
            // The pairs are gathered first and the query ends with this block, so the inserts
            // below do not run while it is still open on the same table data.
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral("SELECT DISTINCT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 "
                                       "ORDER BY CLASSE_CODE, GRILLE_CODE")
                            .arg(school.year));
            for (q.Open(); !q.Eof(); q.Next())
                grilles.append({q.Fields(0).AsString(), q.Fields(1).AsString()});
        }
        // Incremented before use: the first grid gets 700001 at position 0, with the teacher, and
        // 700002 at position 1, with a NULL teacher; the second grid gets 700003 and 700004.
        int id = 700000;
        for (const auto &[classe, grille] : grilles)
            for (int pos = 0; pos < 2; ++pos)
                ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                                               "ANNEESCOLAIRE, MATIEREID, NB_HEURE_MATIERE, TYPE_MATIERE, POS, PROFID) "
                                               "VALUES (%1, '%2', '%3', %4, %5, 2, '0', %6, %7)")
                                    .arg(++id)
                                    .arg(classe, grille)
                                    .arg(school.year)
                                    .arg(school.subjectIds.at(pos))
                                    .arg(pos)
                                    .arg(pos == 0 ? QString::number(school.teacherIds.first()) : QStringLiteral("NULL")));
        // The lambda holds the fixture's address, so the destructor has to uninstall it; otherwise
        // a later test could build an engine on a destroyed PlateformeScriptee.
        InstallSynchronisationPlateforme([this] { return std::make_unique<SynchroFausse>(plateforme); });
    }
    // The order matters. The form was given a bare pointer to the school, so it goes first, then
    // the school, then the two hooks, which may refer to the fixture or to a test's local
    // variables, and the data module after everything that was built on it.
    ~AttributionFixture() override
    {
        form.reset();
        ecole.reset();
        InstallSynchronisationPlateforme({});
        InstallMiseAJourBulletinEleve({});
        env.reset();
        Secrets::SetSchoolKeyFile(QString());
    }

    // Calls InitForSchool and then FormShow directly, with no show() or exec() here, so a test
    // keeps control instead of entering a modal loop. The school is kept in a member because the
    // form receives only its pointer. GlobalParams values meant to affect the opening must be set
    // before this call.
    void Ouvre(bool fondamental)
    {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        form = std::make_unique<TFrmAttribution>();
        form->InitForSchool(ecole.get(), fondamental);
        form->AnneeScolaire = school.year;
        form->FormShow();
    }

    // A reference to the wizard's own state: what a test changes through it is what "Terminer"
    // works on.
    TAttributionEtat &Etat() { return form->Etat(); }

    // Returns the first grid of the class when it has several. With no match the test is marked as
    // failed but is not stopped, so the caller goes on with a null pointer.
    TClasse *Grille(const QString &classe)
    {
        for (TClasse *g : Etat().Grilles)
            if (g->ClasseCode == classe)
                return g;
        ADD_FAILURE() << classe.toStdString();
        return nullptr;
    }

    // Walks the wizard to its end page and presses "Terminer".
    void Termine()
    {
        // The assertion ends the loop when a page refuses to be left, which would otherwise repeat
        // forever. ASSERT_TRUE returns from this method only, not from the calling test.
        while (form->wmWizard1->CurrentPage() != form->wmEndWizardPage1)
            ASSERT_TRUE(form->wmWizard1->Next());
        // The click runs the whole save before returning, so the answers to its message boxes must
        // be scripted before Termine() is called.
        form->wmWizard1->btnTerminer->click();
    }

    int Compte(const QString &sql) { return FirstValue(sql).toInt(); }

    QTemporaryDir keys;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    PlateformeScriptee plateforme;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmAttribution> form;
};

TEST(AttributionLibelles, CopyButtonNamesBothYears)
{
    // The label joins the last two digits of the preceding year and of the year itself. 2000
    // checks the change of century (99-00) and 2009 the leading zeros (08-09).
    const struct
    {
        int annee;
        const char *attendu;
    } cas[] = {{2024, "Recopier grille 23-24"}, {2000, "Recopier grille 99-00"}, {2009, "Recopier grille 08-09"}};
    for (const auto &c : cas)
        EXPECT_EQ(LibelleRecopieGrille(c.annee), QString::fromLatin1(c.attendu)) << c.annee;
}

// Each mode shows its own grids; the fundamental one switches the weighting
// on for the run; "Terminer" is offered on the end page only.
TEST_F(AttributionFixture, OpensOnTheSubjectsPageWithTheGridsOfItsMode)
{
    for (bool fondamental : {false, true}) {
        // Reset before each opening, so that the value checked further down can only come from the
        // opening just made.
        GlobalParams.BUL_PONDER = false;
        GlobalParams.NOCHK_GRIL = true;
        Ouvre(fondamental);
        QStringList codes;
        for (TClasse *g : Etat().Grilles) {
            EXPECT_GT(g->NbElevesPresents, 0);
            EXPECT_FALSE(g->GrilleCode.isEmpty());
            codes << g->ClasseCode;
        }
        ASSERT_FALSE(codes.isEmpty());
        // The equality tests both directions: in fundamental mode a class code must begin with P
        // or M, and in the other mode it must not.
        for (const QString &c : codes)
            EXPECT_EQ(c.startsWith(QLatin1Char('P')) || c.startsWith(QLatin1Char('M')), fondamental)
                << c.toStdString();
        EXPECT_EQ(GlobalParams.BUL_PONDER, fondamental);
        // isHidden() reads the widget's own flag, while isVisible() would also depend on the
        // window being on screen, which Ouvre does not ask for. isVisibleTo(form) is used below
        // for the same reason.
        EXPECT_EQ(!form->pnlMode2Annees->isHidden(), !fondamental);
        EXPECT_EQ(form->CaptionRecopieGrille, LibelleRecopieGrille(school.year));
        EXPECT_EQ(form->PageGrilles->btnRecopieGrilleAnneePrec->text(), form->CaptionRecopieGrille);
        EXPECT_EQ(form->wmWizard1->CurrentPage(), form->wpMatieres);
        EXPECT_FALSE(form->wmWizard1->btnPrecedent->isEnabled());
        EXPECT_EQ(form->wmWizard1->btnPrecedent->text(), QStringLiteral("< Précédent"));
        // page runs from 0 to 3, so page == 4 is false in each pass and the button must be visible
        // but disabled. The fourth Next() reaches the end page, where the check after the loop
        // expects it enabled.
        for (int page = 0; page < 4; ++page) {
            EXPECT_TRUE(form->wmWizard1->btnTerminer->isVisibleTo(form.get()));
            EXPECT_EQ(form->wmWizard1->btnTerminer->isEnabled(), page == 4);
            form->wmWizard1->Next();
        }
        EXPECT_TRUE(form->wmWizard1->btnTerminer->isEnabled());
    }
    // GlobalParams outlives the fixture, so the values are put back by hand for the tests that
    // follow.
    GlobalParams.NOCHK_GRIL = false;
    GlobalParams.BUL_PONDER = false;
}

// Leaving before "Terminer" asks; No keeps the window with its changes.
TEST_F(AttributionFixture, CancelAsksAndNoKeepsTheChanges)
{
    Ouvre(false);
    auto *m = new TMatiere;
    m->LIBELLE_OFFICIEL = QStringLiteral("Astronomie");
    Etat().Matieres->Add(m);
    int fermetures = 0;
    // Counting the finished signal tells a window that stayed open from one that closed, which
    // result() alone would not show.
    QObject::connect(form.get(), &QDialog::finished, [&](int) { ++fermetures; });
    const QString question = QStringLiteral("Attention : L'annulation de l'opération entraîne la perte des "
                                            "informations encodées.\r\nConfirmez-vous la sortie du module ?");
    {
        ScriptedMessageResponder boxes{MessageAnswer::No};
        form->wmWizard1->btnAnnuler->click();
        EXPECT_EQ(TextesAttribution(boxes), QStringList{question});
        EXPECT_EQ(fermetures, 0);
        EXPECT_TRUE(Etat().Matieres->Items.contains(m));
    }
    {
        ScriptedMessageResponder boxes{MessageAnswer::Yes};
        // Closing the window takes the same path as the cancel button: same question, and Yes ends
        // the dialog as Rejected. The new subject existed in memory only, hence the count of 0 in
        // the table.
        form->close();
        EXPECT_EQ(TextesAttribution(boxes), QStringList{question});
        EXPECT_EQ(fermetures, 1);
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM MATIERES WHERE LIBELLE_OFFICIEL = 'Astronomie'")), 0);
}

// The recap lists the changed grids only; "Terminer" writes subjects,
// teachers, staff and class subjects, stamps the report-card lines of the
// chosen stored class subjects and asks for the module update.
TEST_F(AttributionFixture, FinishSavesEverythingAndStampsReportCardLines)
{
    GlobalParams.BUL_MODULE = true;
    // Starts from "0", so that the "1" read at the end must have been written by the save.
    DataModule1->SetParameter(QStringLiteral("MODULE_UPD"), QStringLiteral("0"));
    GlobalParams.BUL_MODULE = true;
    Ouvre(false);
    TClasse *grille = Etat().Grilles.first();
    TMatieresClasse *liste = Etat().MatieresClasse(grille);
    ASSERT_GT(liste->Count(), 0);
    TMatiereClasse *choisie = liste->GetItem(0);
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE) VALUES (77, %1, %2)")
                        .arg(school.studentIds.first())
                        .arg(school.year));
    // Two lines with the same old date, one for the chosen class subject and one for the unrelated
    // identifier 999999. The second shows that stamping does not spill over to the rest of the
    // card.
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, DATE_MODIF) "
                                   "VALUES (77, 1, %1, '2001-01-01 00:00:00'), (77, 1, 999999, '2001-01-01 00:00:00')")
                        .arg(choisie->Id));
    // Being chosen and being modified are separate: this list decides which report-card lines are
    // stamped, while State marks the object as one to write. Fields are assigned directly here, so
    // the test sets State itself.
    Etat().MatieresChoisies << choisie;
    choisie->NB_HEURE_MATIERE = 7;
    choisie->State = osModified;
    auto *m = new TMatiere;
    m->LIBELLE_OFFICIEL = QStringLiteral("Astronomie");
    Etat().Matieres->Add(m);
    TProfesseur *prof = Etat().Professeurs->FindById(school.teacherIds.first());
    ASSERT_TRUE(prof);
    prof->PRENOM = QStringLiteral("Renommé");
    prof->State = osModified;

    // Jumps straight to the end page by name instead of walking through the others; the recap is
    // already filled when the call returns.
    form->wmWizard1->ShowPage(form->wmEndWizardPage1->Name, true);
    const QStringList recap = form->memDetail->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(recap.size(), 5);
    // Layout of the recap: the count, an empty line, a rule of 53 dashes, the grid as class-grid,
    // and a second rule. The count is 1 because a single grid holds a modified class subject,
    // although the school has more grids.
    EXPECT_EQ(recap.mid(0, 5), (QStringList{QStringLiteral("Nombre de grilles à modifier : 1"), QString(),
                                            QString(53, QLatin1Char('-')),
                                            QStringLiteral("Grille : ") + grille->ClasseCode + QLatin1Char('-') +
                                                grille->GrilleCode,
                                            QString(53, QLatin1Char('-'))}));
    EXPECT_EQ(recap.at(6), choisie->Matiere->LIBELLE_OFFICIEL + QStringLiteral(" (") +
                               (choisie->Professeur ? choisie->Professeur->GetFullName() : QString()) +
                               QLatin1Char(')'));
    form->CheckBox1->setChecked(false);
    EXPECT_FALSE(form->memDetail->isVisibleTo(form.get()));

    // No answer is scripted because a successful save must not open a box; the check after the
    // click prints the texts if one appears.
    ScriptedMessageResponder boxes;
    form->wmWizard1->btnTerminer->click();
    EXPECT_TRUE(boxes.Shown().isEmpty()) << TextesAttribution(boxes).join(QLatin1Char('|')).toStdString();
    // This is the form's own flag, telling that the save went through, not the fixture's method of
    // the same name, which walks the pages and clicks.
    EXPECT_TRUE(form->Termine());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM MATIERES WHERE LIBELLE_OFFICIEL = 'Astronomie'")), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT PRENOM FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(prof->Id))
                  .toString(),
              QStringLiteral("Renommé"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NB_HEURE_MATIERE FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = %1")
                                 .arg(choisie->Id))
                  .toDouble(),
              7.0);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE DATE_MODIF > '2020-01-01'")), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE MATIEREID = %1 AND "
                                    "DATE_MODIF > '2020-01-01'")
                         .arg(choisie->Id)),
              1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'MODULE_UPD'")).toString(),
              QStringLiteral("1"));
    GlobalParams.BUL_MODULE = false;
}

// A save failing in its middle (the teacher's new identifier is taken)
// leaves the database as it was, tells the error, and keeps the window and
// its changes: once the cause is gone, "Terminer" saves them.
TEST_F(AttributionFixture, FailedFinishWritesNothingAndKeepsTheChanges)
{
    Ouvre(false);
    auto *m = new TMatiere;
    m->LIBELLE_OFFICIEL = QStringLiteral("Astronomie");
    Etat().Matieres->Add(m);
    auto *p = new TProfesseur;
    p->NOM = QStringLiteral("NOUVEAU");
    p->PRENOM = QStringLiteral("Nina");
    Etat().Professeurs->Add(p);
    const QString compteur =
        FirstValue(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'PROFESSEURS'")).toString();
    // Sets the counter just below an existing identifier so that the next one drawn collides: if
    // the first teacher were number 12, the counter would hold 11 and the new teacher would get
    // 12. The former value is kept above to lift the obstacle later.
    ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = %1 WHERE TABLE_NAME = 'PROFESSEURS'")
                        .arg(school.teacherIds.first() - 1));
    int fermetures = 0;
    QObject::connect(form.get(), &QDialog::finished, [&](int) { ++fermetures; });
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        Termine();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().first().kind, MessageKind::Error);
    }
    EXPECT_EQ(fermetures, 0);
    EXPECT_FALSE(form->Termine());
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM MATIERES WHERE LIBELLE_OFFICIEL = 'Astronomie'")), 0);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM PROFESSEUR WHERE NOM = 'NOUVEAU'")), 0);
    // The objects in memory must go back as well as the tables. If the subject kept an identifier
    // or lost osNew after the failure, the second attempt would not insert it as a new row.
    EXPECT_EQ(m->Id, -1);
    EXPECT_EQ(m->State, osNew);
    EXPECT_TRUE(form->wmWizard1->btnTerminer->isEnabled());

    ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = %1 WHERE TABLE_NAME = 'PROFESSEURS'").arg(compteur));
    ScriptedMessageResponder aucune;
    // A plain click is enough: the failed save left the wizard on its end page with the button
    // enabled.
    form->wmWizard1->btnTerminer->click();
    EXPECT_EQ(fermetures, 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM MATIERES WHERE LIBELLE_OFFICIEL = 'Astronomie'")), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM PROFESSEUR WHERE NOM = 'NOUVEAU'")), 1);
}

// The common-core grids take the number of units of each subject as its
// threshold, only when the school is not of the other network.
TEST_F(AttributionFixture, CommonCoreThresholdsFollowTheEvaluationGrid)
{
    // Builds a common-core class S1 out of 1G: the class and its grids are created first, then the
    // studies and class subjects are moved to it. SEUIL is set to 0 so that another value can only
    // come from the save.
    ExecSql(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) "
                                   "VALUES ('S1', '1er degré', '1', '1', 0)"));
    ExecSql(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE) SELECT 'S1', GRILLE_CODE FROM GRILLE "
                                   "WHERE CLASSE_CODE = '1G'"));
    ExecSql(QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = 'S1' WHERE CLASSE_CODE = '1G'"));
    ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET CODEETUDE = 'S1', SEUIL = 0 WHERE CODEETUDE = '1G'"));
    // The order of the passes matters because both use the same database. With 1 the threshold
    // must stay 0; with 0 it becomes 2. Run the other way round, the stored 2 would still be there
    // when 0 is expected. The evaluation rows are inserted in the first pass and serve both.
    for (int typePo : {1, 0}) {
        GlobalParams.TYPE_PO = typePo;
        Ouvre(false);
        TMatieresClasse *liste = Etat().MatieresClasse(Grille(QStringLiteral("S1")));
        ASSERT_TRUE(liste && liste->Count() > 0);
        TMatiere *matiere = liste->GetItem(0)->Matiere;
        // The number 42 has to match the text '0042'. Units 1 and 2 carry that code and unit 3
        // carries '0043', so the subject has two units and its threshold is 2.
        matiere->CODE_OFFICIEL = 42;
        matiere->State = osModified;
        if (typePo == 1)
            for (int n = 1; n <= 3; ++n)
                ExecSql(QStringLiteral("INSERT INTO TC_GRILLE_EVALUATION (TC_GRILLE_EVALUATION_ID, "
                                               "CODE_MATIERE, NUMERO_UNITE) VALUES (%1, '%2', %1)")
                                    .arg(n)
                                    .arg(n == 3 ? QStringLiteral("0043") : QStringLiteral("0042")));
        const int id = liste->GetItem(0)->Id;
        Termine();
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT SEUIL FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = %1")
                                     .arg(id))
                      .toInt(),
                  typePo == 0 ? 2 : 0)
            << typePo;
        // Drops the wizard before the next Ouvre replaces the school it points to.
        form.reset();
    }
}

// The platform still in the previous year: the warning panel, and the menu
// does not mark the attributions as changed; an open platform lets it.
TEST_F(AttributionFixture, ClosedPlatformKeepsTheAttributionsUnmarked)
{
    GlobalParams.WEB_VERS = 1;
    GlobalParams.WEB_URL = QStringLiteral("https://lumeval.example");
    // Registered before the main window is built, since the test then looks for the action in that
    // window's barModule.
    RegisterAttributionCommand();
    auto main = MainEtablissement();
    for (int etat : {1, 0}) {
        plateforme.etat = etat;
        plateforme.appels.clear();
        main->AttributionsModifiees = false;
        bool panneau = false;
        // The menu command opens the wizard itself, so the test can reach the dialog only in this
        // handler, which plays the user and returns the dialog's result. The cast to a reference
        // throws if another dialog is opened.
        ScopedModalHandler handler([&](QDialog &d) {
            auto &wizard = dynamic_cast<TFrmAttribution &>(d);
            wizard.wmWizard1->ShowPage(wizard.wmEndWizardPage1->Name, true);
            // Read into a local variable here because the dialog belongs to the command and is out
            // of reach once trigger() returns.
            panneau = wizard.pnlPlateforme->isVisibleTo(&wizard);
            wizard.wmWizard1->btnTerminer->click();
            return d.result();
        });
        QAction *command = main->barModule->findChild<QAction *>(QStringLiteral("Attributiondesmatieres"));
        ASSERT_TRUE(command);
        EXPECT_EQ(command->text(), QStringLiteral("Attribution des matières"));
        command->trigger();
        EXPECT_EQ(panneau, etat == 1);
        EXPECT_EQ(main->AttributionsModifiees, etat == 0);
        // The same two calls are expected whether the platform is open or closed.
        // RecupereNouvellesCotes is absent because no class subject was chosen in this run.
        EXPECT_EQ(plateforme.appels,
                  (QStringList{QStringLiteral("InitParam %1 1").arg(school.year), QStringLiteral("VerifiePlateforme")}));
    }
    // The registration is not tied to the main window, so it is removed by name along with the
    // platform settings.
    UnregisterModuleCommand(QStringLiteral("Attributiondesmatieres"));
    GlobalParams.WEB_VERS = 0;
    GlobalParams.WEB_URL.clear();
}

// Grades are exchanged first when a stored class subject was chosen in the
// grid; a failed exchange leaves a trace and the save goes on.
TEST_F(AttributionFixture, GradeExchangeFailureIsLoggedAndTheSaveGoesOn)
{
    GlobalParams.WEB_VERS = 1;
    GlobalParams.WEB_URL = QStringLiteral("https://lumeval.example");
    for (bool ok : {true, false}) {
        plateforme.cotesOk = ok;
        Ouvre(false);
        TMatieresClasse *liste = Etat().MatieresClasse(Etat().Grilles.first());
        Etat().MatieresChoisies << liste->GetItem(0);
        // Cleared after the opening, which makes its own platform calls, so that the list checked
        // below holds just those of the save: a new InitParam, then the fetching of grades.
        plateforme.appels.clear();
        Termine();
        EXPECT_TRUE(form->Termine());
        EXPECT_EQ(plateforme.appels, (QStringList{QStringLiteral("InitParam %1 1").arg(school.year),
                                                  QStringLiteral("RecupereNouvellesCotes")}));
        // The log table is shared by both passes, so the successful one must come first: it
        // expects 0 rows, and the failing one then adds exactly 1.
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM LOG_TECHNIQUE WHERE MESSAGE = 'Erreur lors de la "
                                        "synchro point avant enregistrement attribution' AND TYPE_LOG = 3 AND "
                                        "TYPE_ACTION = 4")),
                  ok ? 0 : 1);
        form.reset();
    }
    GlobalParams.WEB_VERS = 0;
    GlobalParams.WEB_URL.clear();
}

// Every pupil of the grids to update gets his report card brought up to
// date; those whose card could not be are named once.
TEST_F(AttributionFixture, ReportCardFailuresAreNamedOnce)
{
    QList<int> vus;
    // Fails on the second call only. The later pupils must still be visited, which is why the
    // number of calls has to equal the number of pupils in the grid.
    InstallMiseAJourBulletinEleve([&](TEleve *e) {
        vus << e->ELEVE_ID;
        if (vus.size() == 2)
            throw Exception(QStringLiteral("pas de bulletin"));
    });
    Ouvre(false);
    TClasse *grille = Etat().Grilles.first();
    TMatieresClasse *liste = Etat().MatieresClasse(grille);
    liste->GetItem(0)->NB_HEURE_MATIERE = 9;
    liste->GetItem(0)->State = osModified;
    Etat().MatieresClasse(Etat().Grilles.last()); // read, unchanged: not updated
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    Termine();
    ASSERT_GE(grille->NbEleves(), 2);
    EXPECT_EQ(vus.size(), grille->NbEleves());
    ASSERT_EQ(boxes.Shown().size(), 1);
    // Pupils are indexed from 0, so GetEleve(1) is the second one, whose update threw. The
    // expected text holds that single name with its class and grid.
    EXPECT_EQ(boxes.Shown().first().text,
              QStringLiteral("Les bulletins des élèves suivants n'ont pas pu être mis à jour :\r\n") +
                  QStringLiteral("%1 (%2 %3)").arg(grille->GetEleve(1)->GetNomPrenom(), grille->ClasseCode,
                                                   grille->GrilleCode));
    vus.clear();
    form.reset();
    Ouvre(false);
    // The grid is read but left unchanged, so only the ticked cbForcer can cause its cards to be
    // updated.
    Etat().MatieresClasse(Etat().Grilles.first());
    form->wmWizard1->ShowPage(form->wmEndWizardPage1->Name, true);
    form->cbForcer->setChecked(true);
    // An answer is needed again: vus was emptied, so the hook throws once more on the second
    // pupil.
    ScriptedMessageResponder encore{MessageAnswer::Ok};
    form->wmWizard1->btnTerminer->click();
    EXPECT_EQ(vus.size(), Etat().Grilles.first()->NbEleves());
}

// With the Windows server on, each teacher changed in the wizard has his
// password sent once; the failures are told in one message.
// "Terminer" through the program's hook: a pupil's report card loses the lines
// of the class subject taken away and gets the new one in every period; its
// grades stay.
TEST_F(AttributionFixture, FinishBringsThePupilsReportCardsInStep)
{
    InstallMiseAJourBulletinEleve(&MetAJourBulletinEleve);
    // A model with two periods. With the two class subjects the fixture puts in the grid, a card
    // built from it has 2 x 2 = 4 lines.
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL) VALUES (320, 'Secondaire', 5)"));
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL) VALUES "
                           "(320, 1, 'Noël', 20), (320, 2, 'Juin', 20)"));
    Ouvre(false);
    TClasse *grille = Etat().Grilles.first();
    TMatieresClasse *liste = Etat().MatieresClasse(grille);
    ASSERT_EQ(liste->Count(), 2);
    ASSERT_GE(grille->NbEleves(), 1);
    // The grid's card definition is created from the model and saved before the pupils' cards are
    // created.
    TClassesBulletins *definitions = ecole->GetClassesBulletins();
    ASSERT_TRUE(definitions->CreeDepuisModele(grille->ClasseCode, grille->GrilleCode,
                                              ecole->GetModelesBulletins()->FindById(320)));
    ASSERT_TRUE(definitions->Save());
    // Every pupil of the grid has his card.
    for (int i = 1; i < grille->NbEleves(); ++i)
        ASSERT_TRUE(grille->GetEleve(i)->CreeBulletin());
    TEleve *eleve = grille->GetEleve(0);
    TBulletinEleve *carte = eleve->CreeBulletin();
    ASSERT_TRUE(carte);
    const int id = carte->Id;
    // Identifiers are copied as numbers now, because the item at index 1 is taken out of the list
    // below and must not be read afterwards.
    const int gardee = liste->GetItem(0)->Id;
    const int retiree = liste->GetItem(1)->Id;
    TBulletinEleveMatiere *ligne = carte->GetPeriodes()->GetItem(0)->GetMatieres()->GetByMatiereClasseId(gardee);
    ligne->COTE = QStringLiteral("16");
    carte->GetPeriodes()->GetItem(0)->GetMatieres()->Add(ligne);
    carte->GetPeriodes()->SaveAll();
    const QString lignes = QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1").arg(id);
    ASSERT_EQ(Compte(lignes), 4);

    liste->Retire(liste->GetItem(1));
    auto *nouvelle = new TMatiereClasse(Etat().Professeurs);
    // The third subject of the school; the fixture uses the first two in the grids, so the added
    // line cannot be mistaken for an existing one.
    nouvelle->Matiere = Etat().Matieres->FindById(school.subjectIds.at(2));
    ASSERT_TRUE(nouvelle->Matiere);
    nouvelle->POS = 5;
    liste->Add(nouvelle);
    ScriptedMessageResponder boxes;
    Termine();
    EXPECT_TRUE(form->Termine());
    EXPECT_TRUE(boxes.Shown().isEmpty()) << TextesAttribution(boxes).join(QLatin1Char('|')).toStdString();
    // A new class subject has the identifier -1 until it is saved, and the checks below search the
    // card's lines by the real one.
    ASSERT_NE(nouvelle->Id, -1);
    // The count goes 4 - 2 + 2 = 4: the removed class subject loses its line in both periods and
    // the new one gains two. The total alone would not show the exchange, hence the separate
    // counts, and the 16 in period 1 proves that the kept line was not recreated empty.
    EXPECT_EQ(Compte(lignes + QStringLiteral(" AND MATIEREID = %1").arg(retiree)), 0);
    EXPECT_EQ(Compte(lignes + QStringLiteral(" AND MATIEREID = %1").arg(nouvelle->Id)), 2);
    EXPECT_EQ(Compte(lignes + QStringLiteral(" AND MATIEREID = %1 AND PERIODE_NUM = 1 AND COTE = '16'").arg(gardee)),
              1);
    EXPECT_EQ(Compte(lignes), 4);
}

// Sends two changed passwords to a fake agent that accepts the first teacher and refuses the
// second. The refusal comes as a message and does not undo the save: the form still reports that
// it finished.
TEST_F(AttributionFixture, ChangedTeachersPasswordsGoToTheWindowsServer)
{
    GlobalParams.PRJ_CONNEC = true;
    // Puts the teacher's identifier in the login, so that each message received by the agent can
    // be traced to its teacher.
    ExecSql(QStringLiteral("UPDATE PROFESSEUR SET CODE_LOGIN = 'login' || PROFESSEUR_ID"));
    Ouvre(false);
    TProfesseurs *profs = Etat().Professeurs;
    TProfesseur *a = profs->FindById(school.teacherIds.at(0));
    TProfesseur *b = profs->FindById(school.teacherIds.at(1));
    ASSERT_TRUE(a && b);
    a->MOT_PASSE = QStringLiteral("nouveau1");
    a->State = osModified;
    b->MOT_PASSE = QStringLiteral("nouveau2");
    b->State = osModified;
    // One client per teacher: the first accepted, the second refused.
    FakeAgentAnnuaire agent(QByteArray("Client connect\xE9"),
                            {{QByteArray::number(a->Id) + ";OK"}, {QByteArray::number(b->Id) + ";Compte inconnu"}},
                            5000, 2);
    TAgentAnnuaireReglages r;
    r.Hote = QStringLiteral("127.0.0.1");
    // The port is asked of the running fake agent, which therefore has to be created before these
    // settings are filled in.
    r.Port = agent.Port();
    r.DelaiMs = 2000;
    r.ClairPermis = true;
    form->SetReglagesAgent(r);
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    Termine();
    EXPECT_TRUE(form->Termine());
    const QList<QByteArray> recus = agent.Recus();
    // Stops the test here if a message is missing, before at(0) and at(1) are read. The checks
    // that follow also fix the order of sending: a, then b.
    ASSERT_EQ(recus.size(), 2);
    EXPECT_EQ(agent.Connexions(), 2);
    EXPECT_TRUE(recus.at(0).contains(QByteArray(QByteArray("login") + QByteArray::number(a->Id) + ";nouveau1"))) << recus.at(0).constData();
    EXPECT_TRUE(recus.at(1).contains(QByteArray(QByteArray("login") + QByteArray::number(b->Id) + ";nouveau2"))) << recus.at(1).constData();
    ASSERT_EQ(boxes.Shown().size(), 1);
    // One box for the whole batch, with the refused teacher's name right after the heading; the
    // accepted one must not come first.
    EXPECT_TRUE(boxes.Shown().first().text.startsWith(
        QStringLiteral("Le mot de passe n'a pas pu être envoyé au serveur Windows pour :\r\n") + b->GetFullName()))
        << boxes.Shown().first().text.toStdString();
    GlobalParams.PRJ_CONNEC = false;
}

// The teachers page on the demo school, a teacher selected.
TEST_F(AttributionFixture, TeachersPageScreenshot)
{
    Ouvre(false);
    form->resize(900, 640);
    form->show();
    ASSERT_TRUE(form->wmWizard1->Next());
    ASSERT_EQ(form->wmWizard1->CurrentPage(), form->wpProfesseurs);
    QListWidget *liste = form->PageProfesseurs->grdProfs;
    ASSERT_GT(liste->count(), 1);
    liste->setCurrentRow(1);
    // setCurrentRow changes the selection but is not a mouse click, so the handler that fills the
    // edit fields is called directly.
    form->PageProfesseurs->grdProfsClick();
    EXPECT_FALSE(form->PageProfesseurs->edtNom->text().isEmpty());
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // mkpath also returns true when the folder already exists, so repeated runs pass.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/attribution-professeurs.png")));
    // hide() does not go through the closing of the dialog, whereas close() would ask the cancel
    // question, for which no answer is scripted here.
    form->hide();
}

} // namespace
