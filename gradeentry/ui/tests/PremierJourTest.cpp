// The demo school as its first start writes it, report cards included: a
// teacher logs in with his code and the demo password, finds his classes in
// "Bulletin Scolaire" and enters grades at once; a school without models or
// subjects is told, under the empty tree, which window assigns them.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/PlanColonnes.h"
#include "gradeentry/ui/Frm_BulletinProfesseur.h"
#include "gradeentry/ui/GrilleProfesseur.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>
#include <stdexcept>

namespace premierjourtest {

// Builds the demo school for a chosen day, opens the teacher's report card window from the main
// window's command, and compares what it shows with what SQL reads from the database. The query
// helpers return rows as lists of values and throw on an SQL error, so a bad statement fails the
// test instead of passing for an empty result. A test calls Construit first, since it fixes the
// clock, creates the database and registers the commands. OuvreCommeProfesseur then needs a login
// result, either checked against a password or filled in by hand.
QList<QVariantList> Lignes(const QString &sql, const QVariantList &valeurs = {})
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(sql);
    // Values are bound by position, in the order of the question marks in the statement.
    for (const QVariant &v : valeurs)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    QList<QVariantList> lignes;
    while (q.next()) {
        QVariantList l;
        for (int i = 0; i < q.record().count(); ++i)
            l << q.value(i);
        lignes << l;
    }
    return lignes;
}

// No row, or a null, reads as 0: value(0) gives an empty list or an invalid variant when there is
// nothing there, and toInt turns that into 0.
int Nombre(const QString &sql, const QVariantList &valeurs = {})
{
    return Lignes(sql, valeurs).value(0).value(0).toInt();
}

// Goes through Lignes for its exception on failure. An UPDATE or DELETE yields no rows, so the
// empty result is dropped.
void Execute(const QString &sql, const QVariantList &valeurs = {})
{
    Lignes(sql, valeurs);
}

// Holds one school and at most one main window. The building is left to Construit and not done in
// a constructor, because each test picks its own day.
class PremierJour : public ::testing::Test
{
protected:
    // The school is built for the school year of `jour`, as a first start on
    // that day would build it.
    void Construit(QDate jour)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        // The clock is set before the school is built, since the school year follows from it: 15
        // October 2024 and 10 February 2025 both give 2024.
        Clock::SetFixed(TDateTime::FromDate(jour));
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({});
        // The report cards are added inside one transaction, committed before any window or query
        // of the tests looks for them.
        DataModule1->DBItm->StartTransaction();
        AddDemoReportCards(school);
        DataModule1->DBItm->Commit();
        RegisterEspaceProfesseurCommands();
        // Remembers that the commands are registered, so the destructor does not unregister them
        // for a test that never got this far.
        commandes = true;
    }

    ~PremierJour() override
    {
        // The window goes first, while its commands, the fixed clock and the database are still
        // there.
        main.reset();
        if (commandes)
            UnregisterEspaceProfesseurCommands();
        Clock::Reset();
    }

    // The teacher who teaches in the most secondary classes.
    int ProfesseurSecondaire()
    {
        // Keeps the class codes ending in G and counts each class once per teacher. Sorting by the
        // count, then by PROFID, makes the choice stable: if teachers 4 and 7 both have 3 classes,
        // 4 is taken.
        const QList<QVariantList> l = Lignes(
            QStringLiteral("SELECT PROFID, COUNT(DISTINCT CODEETUDE) FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE "
                           "= ? AND PROFID IS NOT NULL AND CODEETUDE LIKE '%G' GROUP BY PROFID ORDER BY 2 DESC, "
                           "1"),
            {school.year});
        // 0 stands for no such teacher, and the tests assert a value above it before they go on.
        return l.isEmpty() ? 0 : l.first().at(0).toInt();
    }

    // Starts a session and docks the window. It returns null when the command is missing or
    // another form is docked. The form belongs to the main window, so the pointer is good only
    // until main is reset or replaced.
    TEspaceProfesseur *OuvreCommeProfesseur(const TLoginResult &login)
    {
        StartSession(login);
        main = std::make_unique<TFrmMain>(login);
        main->resize(1600, 900);
        main->show();
        // The teacher's tab is brought up before its command is looked for in the module toolbar.
        AfficheOngletModule(*main, kModuleProfesseur);
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnBulletinScolaireProfesseur"));
        if (!commande)
            return nullptr;
        commande->trigger();
        return qobject_cast<TEspaceProfesseur *>(main->DockedForm());
    }

    // A class stands under each subject taught there, so a set is used to count its code once. The
    // const_cast is there because the Qt iterator takes a non-const tree; nothing is changed
    // through it.
    static QSet<QString> ClassesArbre(const QTreeWidget *arbre)
    {
        QSet<QString> classes;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(arbre)); *it; ++it)
            if (TClasse *c = NodeClasse(*it))
                classes << c->ClasseCode;
        return classes;
    }

    // The same walk for pupils: one listed under two subjects still counts once.
    static QSet<int> ElevesArbre(const QTreeWidget *arbre)
    {
        QSet<int> eleves;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(arbre)); *it; ++it)
            if (TEleve *e = NodeEleve(*it))
                eleves << e->ELEVE_ID;
        return eleves;
    }

    // Declared first and therefore destroyed last, after the window, the school data and the data
    // module.
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    bool commandes = false;
};

// The period of the day is the one open for the teachers; it and the later
// ones wait for their grades, the earlier ones hold theirs.
TEST_F(PremierJour, TheOpenPeriodIsTheOneOfTheDayAndEveryGridHasItsCards)
{
    // In October the first period is open, in February the second, which leaves one earlier period
    // to hold grades.
    const struct
    {
        QDate jour;
        int ouverte;
    } cas[] = {{QDate(2024, 10, 15), 1}, {QDate(2025, 2, 10), 2}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.jour.toString(Qt::ISODate).toStdString());
        // The previous pass is taken down before the next is built: window, commands, then data
        // module. Without env.reset(), the assignment in Construit would build the new module
        // while the old one still existed.
        main.reset();
        if (commandes)
            UnregisterEspaceProfesseurCommands();
        env.reset();
        Construit(c.jour);
        ASSERT_EQ(school.year, 2024);
        // Read together with the next count: two different models have this period open, and there
        // are two open rows in all, so no other period is open.
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(DISTINCT MODELEID) FROM BULLETIN_MODELE_PERIODE WHERE "
                                        "OUVERT = '1' AND PERIODENUM = ?"),
                         {c.ouverte}),
                  2);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_MODELE_PERIODE WHERE OUVERT = '1'")), 2);
        const QString graded = QStringLiteral(
            "SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE m JOIN BULLETIN_ELEVE b ON b.BULLETINID = m.BULLETINID "
            "WHERE b.ANNEESCOLAIRE = ? AND m.COTE IS NOT NULL AND m.PERIODE_NUM %1 ?");
        // An operator cannot be bound as a value, so it is put into the text through %1. With
        // period 2 open, >= covers the open period and those after it, and < covers period 1.
        EXPECT_EQ(Nombre(graded.arg(QStringLiteral(">=")), {school.year, c.ouverte}), 0);
        // With period 1 open there is no earlier period, so there is nothing to look for.
        if (c.ouverte > 1)
            EXPECT_GT(Nombre(graded.arg(QStringLiteral("<")), {school.year, c.ouverte}), 0);
        // Every class subject has its teacher, and every teacher who teaches
        // can log in.
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = ? AND "
                                        "PROFID IS NULL"),
                         {school.year}),
                  0);
        // Gives the zero above its meaning: with no class subject at all, that count would be zero
        // too.
        EXPECT_GT(Nombre(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = ?"),
                         {school.year}),
                  0);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PROFESSEUR WHERE PROFESSEUR_ID IN (SELECT PROFID "
                                        "FROM MATIERES_CLASSES) AND MOT_PASSE IS NULL")),
                  0);
    }
    // Each pupil's grid has its model: the deliberation reads every card.
    TEcole ecole(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt, false);
    // Counts the report cards that could be read, on the school of the last case.
    int cartes = 0;
    for (int id : std::as_const(school.studentIds)) {
        TEleve *eleve = ecole.GetEleveById(id);
        // A pupil who is not found or has no grid is passed over and not counted; the final check
        // leaves room for five of these.
        if (!eleve || eleve->GRILLE_CODE.isEmpty())
            continue;
        SCOPED_TRACE(eleve->CLASSE_CODE.toStdString());
        // Caught for each pupil, so a missing model is reported with the class code from the trace
        // and the loop goes on to the others.
        try {
            EXPECT_EQ(eleve->GetBulletin()->GetPeriodes()->Count(), 3);
            ++cartes;
        } catch (const Exception &e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
    }
    // With 100 pupils, at least 95 must have given a report card.
    EXPECT_GE(cartes, school.students - 5);
}

TEST_F(PremierJour, ATeacherLogsInSeesHisClassesAndEntersAGrade)
{
    Construit(QDate(2025, 2, 10));
    const int professeur = ProfesseurSecondaire();
    ASSERT_GT(professeur, 0);
    const QString code =
        Lignes(QStringLiteral("SELECT CODE_LOGIN FROM PROFESSEUR WHERE PROFESSEUR_ID = ?"), {professeur})
            .value(0)
            .value(0)
            .toString();
    ASSERT_FALSE(code.isEmpty());
    // The wrong password is tried with a code that exists, so the refusal comes from the password
    // alone.
    EXPECT_EQ(VerifyLogin(code, QStringLiteral("faux")).Kind, TLoginKind::Refuse);
    const TLoginResult login = VerifyLogin(code, QString::fromLatin1(kDemoAdminPassword));
    ASSERT_EQ(login.Kind, TLoginKind::Professeur);
    ASSERT_EQ(login.ProfesseurId, professeur);

    TEspaceProfesseur *f = OuvreCommeProfesseur(login);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->lblArbreVide->isHidden());
    QSet<QString> classes;
    for (const QVariantList &l :
         Lignes(QStringLiteral("SELECT DISTINCT CODEETUDE FROM MATIERES_CLASSES WHERE PROFID = ? AND "
                               "ANNEESCOLAIRE = ?"),
                {professeur, school.year}))
        classes << l.at(0).toString();
    // More than one class, so that the comparison with the tree is more than a single match.
    ASSERT_GT(classes.size(), 1);
    // The sets must be equal: a class that is missing fails, and so does one that he does not
    // teach.
    EXPECT_EQ(ClassesArbre(f->TreeNT1), classes);
    QSet<int> presents;
    // Pupils with a leaving date are not expected in the tree. The query takes the whole school,
    // and the class filter is applied in the loop.
    for (const QVariantList &l : Lignes(QStringLiteral("SELECT ELEVE_ID, CLASSE_CODE FROM ETUDES WHERE "
                                                       "ANNEE_SCOLAIRE = ? AND DATE_SORTIE IS NULL"),
                                        {school.year}))
        if (classes.contains(l.at(1).toString()))
            presents << l.at(0).toInt();
    EXPECT_EQ(ElevesArbre(f->TreeNT1), presents);

    // His first class: the grid of the open period.
    QTreeWidgetItem *classe = nullptr;
    // Stops at the first class node that has children, because a grade needs at least one pupil's
    // row.
    for (QTreeWidgetItemIterator it(f->TreeNT1); *it && !classe; ++it)
        if (NodeClasse(*it) && (*it)->childCount() > 0)
            classe = *it;
    ASSERT_NE(classe, nullptr);
    // The click handler takes no argument, so the node has to be made current before it is called.
    f->TreeNT1->setCurrentItem(classe);
    f->TreeNT1Click();
    TStringGrid *grille = f->grdBulletin;
    ASSERT_TRUE(grille->isVisibleTo(f));
    // The column is found by its identifier and not by a position. Its heading must then be that
    // of period 2, the one open in February.
    const int cote = grille->findColumn(QString(PlanColonnes::kCotationMatiere));
    ASSERT_GE(cote, 0);
    EXPECT_EQ(grille->headingCaption(grille->headingOfColumn(cote)), QStringLiteral("Pâques"));
    // Asks which pupil stands on the first row, so the cell and the database query below concern
    // the same one.
    TEleve *eleve = f->Grille->EleveRangee(TGrilleProfesseur::kPremiereLigne);
    ASSERT_NE(eleve, nullptr);
    // Classes hang under their subject, so the parent node gives the subject. Grades are stored by
    // class subject, which is why the query joins MATIERES_CLASSES to get back to this id.
    const int matiere = NodeMatiere(classe->parent())->Id;
    // Runs the query again at each call, so it gives the stored value at that moment and not a
    // remembered one.
    auto stocke = [&] {
        return Lignes(QStringLiteral(
                          "SELECT m.COTE FROM BULLETIN_ELEVE_MATIERE m JOIN BULLETIN_ELEVE b ON b.BULLETINID = "
                          "m.BULLETINID JOIN MATIERES_CLASSES c ON c.MATIERESCLASSEID = m.MATIEREID WHERE "
                          "b.ELEVEID = ? AND b.ANNEESCOLAIRE = ? AND m.PERIODE_NUM = 2 AND c.MATIEREID = ?"),
                      {eleve->ELEVE_ID, school.year, matiere})
            .value(0)
            .value(0);
    };
    EXPECT_TRUE(stocke().isNull()) << "the open period waits for its grades";

    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // The grade is typed with a decimal comma and is stored as that same text.
        EXPECT_TRUE(grille->commitCellText(TGrilleProfesseur::kPremiereLigne, cote, QStringLiteral("15,5")));
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    EXPECT_EQ(stocke().toString(), QStringLiteral("15,5"));

    // Above the period's maximum: refused with the grid's message, the stored
    // grade stays and comes back in the cell.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    // 25 is above the limit of 20, so the commit returns false. The three checks that follow cover
    // the message, the database and the cell.
    EXPECT_FALSE(grille->commitCellText(TGrilleProfesseur::kPremiereLigne, cote, QStringLiteral("25")));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().text,
              QStringLiteral("La cote introduite est incorrecte.\r\nLa cote doit être comprise entre 0 et 20"));
    EXPECT_EQ(stocke().toString(), QStringLiteral("15,5"));
    EXPECT_EQ(grille->cellText(TGrilleProfesseur::kPremiereLigne, cote), QStringLiteral("15,5"));
}

// Where the tree is empty, the label under it names the window that mends
// it; a teacher with classes sees none.
TEST_F(PremierJour, AnEmptyTreeNamesTheWindowThatAssignsModelsOrSubjects)
{
    Construit(QDate(2025, 2, 10));
    const int professeur = ProfesseurSecondaire();
    ASSERT_GT(professeur, 0);
    const QString modeles = QStringLiteral("« Attribution des Bulletins »");
    const QString matieres = QStringLiteral("« Attribution des matières »");
    // The cases share one database and their changes add up, so their order matters: the third
    // starts with the subjects already taken away by the second.
    const struct
    {
        const char *cas;
        QStringList sql;
        QStringList attendus;
        QStringList absents;
    } cas[] = {
        {"his classes", {}, {}, {modeles, matieres}},
        {"no subject given to him",
         {QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = NULL WHERE PROFID = %1")},
         {matieres},
         {modeles}},
        {"no model assigned to any grid",
         {QStringLiteral("DELETE FROM BULLETIN_CLASSE_PERIODE"), QStringLiteral("DELETE FROM BULLETIN_CLASSE"),
          QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = NULL WHERE PROFID = %1")},
         {modeles, matieres},
         {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        // Only statements with a %1 go through arg, since QString warns when there is no marker to
        // replace.
        for (const QString &sql : c.sql)
            Execute(sql.contains(QLatin1String("%1")) ? sql.arg(professeur) : sql);
        // Closes the previous case's window before a new session starts; the assignment alone
        // would keep it alive while the next one is being built.
        main.reset();
        // The login result is filled in by hand, because here the window matters and not the
        // password check.
        TLoginResult login;
        login.Kind = TLoginKind::Professeur;
        login.Code = QStringLiteral("PROF");
        login.ProfesseurId = professeur;
        TEspaceProfesseur *f = OuvreCommeProfesseur(login);
        ASSERT_NE(f, nullptr);
        // Both sides are yes or no: the tree must be empty exactly when some window is expected to
        // be named. For his own classes, both are false.
        EXPECT_EQ(f->TreeNT1->topLevelItemCount() == 0, !c.attendus.isEmpty());
        EXPECT_EQ(f->lblArbreVide->isVisibleTo(f), !c.attendus.isEmpty());
        for (const QString &a : c.attendus)
            EXPECT_TRUE(f->lblArbreVide->text().contains(a)) << f->lblArbreVide->text().toStdString();
        for (const QString &a : c.absents)
            EXPECT_FALSE(f->lblArbreVide->text().contains(a)) << f->lblArbreVide->text().toStdString();
    }
}

// A class whose grid lost its model: the grid names the grid, the label
// under it the window that assigns the models.
TEST_F(PremierJour, AGridWithoutModelNamesTheAssignmentWindow)
{
    Construit(QDate(2025, 2, 10));
    const int professeur = ProfesseurSecondaire();
    ASSERT_GT(professeur, 0);
    // His subjects stay assigned, so the tree still lists his classes and only the report card
    // model is lacking.
    Execute(QStringLiteral("DELETE FROM BULLETIN_CLASSE_PERIODE"));
    Execute(QStringLiteral("DELETE FROM BULLETIN_CLASSE"));
    TLoginResult login;
    login.Kind = TLoginKind::Professeur;
    login.Code = QStringLiteral("PROF");
    login.ProfesseurId = professeur;
    TEspaceProfesseur *f = OuvreCommeProfesseur(login);
    ASSERT_NE(f, nullptr);
    QTreeWidgetItem *classe = nullptr;
    for (QTreeWidgetItemIterator it(f->TreeNT1); *it && !classe; ++it)
        if (NodeClasse(*it) && (*it)->childCount() > 0)
            classe = *it;
    ASSERT_NE(classe, nullptr);
    // In place before the click, so that a message box would be answered instead of waiting.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    f->TreeNT1->setCurrentItem(classe);
    f->TreeNT1Click();
    // The first cell carries the message in place of a grid. Only its beginning is compared,
    // because the name of the grid follows.
    EXPECT_TRUE(f->grdBulletin->cellText(0, 0).startsWith(
        QStringLiteral("Aucun bulletin n'est assigné à la grille de cours : ")));
    EXPECT_TRUE(f->lblAucunePeriode->isVisibleTo(f));
    EXPECT_TRUE(f->lblAucunePeriode->text().contains(QStringLiteral("« Attribution des Bulletins »")));
}

} // namespace premierjourtest
