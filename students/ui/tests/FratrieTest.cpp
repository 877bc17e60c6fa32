// The sibling wizard and the sibling check dialog over the demo school, with
// a platform that records what it is sent.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/UserCodes.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "platform/TQuery.h"
#include "platform/ui/WizardPages.h"
#include "students/tests/FausseSynchroParents.h"
#include "students/ui/Frm_ParentFratrie.h"
#include "students/ui/Frm_VerifieFratrie.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <optional>

namespace fratrietest {

namespace {

// Being the first base of Fratrie, it registers the demo schema before the test base, the members
// and the constructor body, and so before the data module is created.
struct SchemaFratrieFirst
{
    SchemaFratrieFirst() { RegisterDemoSchema(); }
};

// Both texts are compared for equality with what the message boxes show, so a change of wording in
// the forms must be repeated here.
const QString kNomsDifferents = QStringLiteral("Le nom du responsable sélectionné est différent");
const QString kSynchroEchec = QStringLiteral("Un problème est survenu lors de la synchronisation");

// Returns the message texts in the order Shown() gives them, so that one comparison checks both
// the wording and the number of boxes.
QStringList Textes(const ScriptedMessageResponder &boxes)
{
    QStringList t;
    for (const MessageRequest &m : boxes.Shown())
        t << m.text;
    return t;
}

// Returns the first column of every row as integers. The value `a` is bound only when the SQL
// contains ":n", so a query without a parameter can leave it out; a parameter used here must be
// named exactly n.
QList<int> Entiers(const QString &sql, int a = 0)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    if (sql.contains(QStringLiteral(":n")))
        q.ParamByName(QStringLiteral("n")).SetAsInteger(a);
    QList<int> r;
    for (q.Open(); !q.Eof(); q.Next())
        r << q.Fields(0).AsInteger();
    return r;
}

// "PARENT_ID:FLG_STATUT:FLG_RESP2" of every link of the pupil.
QStringList LiensEleve(int eleveId)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // COALESCE makes a null flag read as 0, and the order by link id makes two readings comparable
    // as lists. An active link to account 12 as first responsable reads "12:1:0".
    q.SQL().Add(QStringLiteral("SELECT PARENT_ID, COALESCE(FLG_STATUT, 0), COALESCE(FLG_RESP2, 0) FROM "
                               "PARENT_ELEVE WHERE ELEVE_ID = :n "
                               "ORDER BY PARENT_ELEVE_ID"));
    q.ParamByName(QStringLiteral("n")).SetAsInteger(eleveId);
    QStringList r;
    for (q.Open(); !q.Eof(); q.Next())
        r << QStringLiteral("%1:%2:%3")
                 .arg(q.Fields(0).AsInteger())
                 .arg(q.Fields(1).AsInteger())
                 .arg(q.Fields(2).AsInteger());
    return r;
}

// Returns -1 when the account doesn't exist, which keeps that case apart from 0, an existing
// account whose flag is unset.
int StatutCompte(int parentId)
{
    const QList<int> v =
        Entiers(QStringLiteral("SELECT COALESCE(FLG_STATUT, 0) FROM PARENT WHERE PARENT_ID = :n"), parentId);
    return v.isEmpty() ? -1 : v.first();
}

// Every PARENT and PARENT_ELEVE row with its flag, to tell "nothing written".
QStringList Base()
{
    QStringList r;
    for (const char *table : {"PARENT", "PARENT_ELEVE"}) {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        // arg replaces every %1, so PARENT gives "SELECT PARENT_ID, ... FROM PARENT ORDER BY
        // PARENT_ID". Each row becomes an entry such as "PARENT 12:1". The snapshot covers ids and
        // flags, not names or logins.
        q.SQL().Add(QStringLiteral("SELECT %1_ID, COALESCE(FLG_STATUT, 0) FROM %1 ORDER BY %1_ID")
                        .arg(QLatin1String(table)));
        for (q.Open(); !q.Eof(); q.Next())
            r << QStringLiteral("%1 %2:%3")
                     .arg(QLatin1String(table))
                     .arg(q.Fields(0).AsInteger())
                     .arg(q.Fields(1).AsInteger());
    }
    return r;
}

// The pupil's link to that account as a first (or second) responsable: its
// FLG_STATUT, or -1 when there is none.
int Lien(int eleveId, int parentId, bool resp2 = false)
{
    // The ids are put into the SQL text itself, so Entiers finds no ":n" and binds nothing. If
    // several links match, the last row read decides.
    const QList<int> v =
        Entiers(QStringLiteral("SELECT COALESCE(FLG_STATUT, 0) FROM PARENT_ELEVE WHERE ELEVE_ID = %1 "
                               "AND PARENT_ID = %2 AND COALESCE(FLG_RESP2, 0) = %3")
                    .arg(eleveId)
                    .arg(parentId)
                    .arg(resp2 ? 1 : 0));
    return v.isEmpty() ? -1 : v.last();
}

// The first responsable's names on the pupil's address row.
QPair<QString, QString> NomsResponsable(int eleveId)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT NOM_RESP, PRENOM_RESP FROM ADRESSE WHERE ELEVE_ID = :n"));
    q.ParamByName(QStringLiteral("n")).SetAsInteger(eleveId);
    // The first row is read without testing for an empty result, so the pupil must have an address
    // row.
    q.Open();
    return {q.Fields(0).AsString(), q.Fields(1).AsString()};
}

int EleveDe(const QTreeWidgetItem *row)
{
    // The row carries a TParentTempo pointer stored as an integer in its user role. It can be
    // followed only as long as that entry is alive, so rows shouldn't be kept across a call to
    // Ouvre.
    return reinterpret_cast<const TParentTempo *>(row->data(0, Qt::UserRole).value<quintptr>())
        ->Eleve->ELEVE_ID;
}

} // namespace

// Builds the demo school anew for each test and opens the wizard over it. A test first shapes the
// database with Famille and ExecSql, then calls Ouvre, ticks rows, presses buttons and, where
// saving matters, calls Termine and reads the tables back.
class Fratrie : private SchemaFratrieFirst, public ::testing::Test
{
protected:
    Fratrie()
    {
        // The school key is directed to a temporary folder before the data module and the school
        // are built, so everything after this point works with that file.
        Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("ecole.key")));
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        GlobalParams.ANNEE = school.year;
        // Pupils with a role of their own in the demo data are left out of `libres`, so a test can
        // rename their responsables without disturbing siblings, leavers or the other special
        // cases.
        QList<int> speciaux = school.siblingIds + school.leftIds;
        speciaux << school.adultId << school.classChangerId << school.boarderId << school.withoutMatriculeId;
        // DISTINCT keeps a pupil with several open rows from being listed twice. The order by id
        // makes libres.at(0) the lowest id, on which the expected lists of the tests rely.
        for (int id :
             Entiers(QStringLiteral("SELECT DISTINCT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = :n AND "
                                    "DATE_SORTIE IS NULL ORDER BY ELEVE_ID"),
                     school.year))
            if (!speciaux.contains(id))
                libres << id;
    }
    ~Fratrie() override
    {
        // The form was given raw pointers into the school, so it goes first, then the school, and
        // the data module last. The key file is reset once nothing above is left.
        form.reset();
        ecole.reset();
        env.reset();
        Secrets::SetSchoolKeyFile(QString());
    }

    // These pupils get the same first responsable and lose their first
    // responsable's link.
    void Famille(const QList<int> &ids, const QString &nom, const QString &prenom)
    {
        for (int id : ids) {
            TQuery q(DataModule1->DBItm);
            // The responsable's names live on each pupil's address row, so giving several pupils
            // the same two names is what makes them a family for the wizard.
            q.SQL().Add(QStringLiteral(
                "UPDATE ADRESSE SET NOM_RESP = :sNom, PRENOM_RESP = :sPrenom WHERE ELEVE_ID = :nId"));
            q.ParamByName(QStringLiteral("sNom")).SetAsString(nom);
            q.ParamByName(QStringLiteral("sPrenom")).SetAsString(prenom);
            q.ParamByName(QStringLiteral("nId")).SetAsInteger(id);
            q.ExecSQL();
            TQuery d(DataModule1->DBItm);
            // A null FLG_RESP2 counts as first responsable, just like 0. Links to a second
            // responsable stay, so a pupil prepared here may still have one.
            d.SQL().Add(QStringLiteral("DELETE FROM PARENT_ELEVE WHERE ELEVE_ID = :nId AND "
                                       "(FLG_RESP2 IS NULL OR FLG_RESP2 = 0)"));
            d.ParamByName(QStringLiteral("nId")).SetAsInteger(id);
            d.ExecSQL();
        }
    }

    void Ouvre()
    {
        // The old form must go before its school is replaced, because it holds pointers to that
        // school and its lists. Database changes meant for the wizard have to be made before
        // Ouvre.
        form.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        form = std::make_unique<TFrmParentFratrie>();
        form->Initialise(ecole.get(), ecole->GetParents(), ecole->GetParentsEleves());
    }

    // Gives the pupil ids in the order of the rows, so comparisons with it check the order of the
    // grid as well as its content.
    QList<int> Candidats() const
    {
        QList<int> r;
        for (int i = 0; i < form->tvEleve->topLevelItemCount(); ++i)
            r << EleveDe(form->tvEleve->topLevelItem(i));
        return r;
    }
    // Returns null when the pupil isn't a candidate. Coche doesn't test for null, so a test should
    // only tick pupils it knows to be listed.
    QTreeWidgetItem *Candidat(int id) const
    {
        for (int i = 0; i < form->tvEleve->topLevelItemCount(); ++i)
            if (EleveDe(form->tvEleve->topLevelItem(i)) == id)
                return form->tvEleve->topLevelItem(i);
        return nullptr;
    }
    // The group holding that pupil: its text and its pupils' names.
    QTreeWidgetItem *GroupeDe(int id) const
    {
        // Group rows are searched by the child's displayed name, not by id, so the pupils used
        // must have distinct names. The result is null when no group holds the pupil, and the id
        // must belong to a loaded pupil.
        const TEleve *e = ecole->GetEleveById(id);
        for (int g = 0; g < form->tvParent->topLevelItemCount(); ++g)
            for (int c = 0; c < form->tvParent->topLevelItem(g)->childCount(); ++c)
                if (form->tvParent->topLevelItem(g)->child(c)->text(0) ==
                    e->GetNomMajuscule() + ' ' + e->PRENOM)
                    return form->tvParent->topLevelItem(g);
        return nullptr;
    }
    // Accepts a null group and returns an empty list, so the result of GroupeDe can be passed
    // straight in.
    QStringList Enfants(const QTreeWidgetItem *groupe) const
    {
        QStringList r;
        for (int c = 0; groupe && c < groupe->childCount(); ++c)
            r << groupe->child(c)->text(0);
        return r;
    }
    // Builds the text of a child row, the upper-case surname followed by the first name. Joue
    // matches rows by the same text.
    QString Nom(int id) const
    {
        const TEleve *e = ecole->GetEleveById(id);
        return e->GetNomMajuscule() + ' ' + e->PRENOM;
    }
    void Coche(QTreeWidgetItem *item) { item->setCheckState(0, Qt::Checked); }

    // "Terminer" on the last page.
    void Termine()
    {
        // Next has to land on wpFin before the button is pressed. A failed ASSERT leaves only this
        // helper. form->Termine() is something else: the tests read it as a flag that turns true
        // once no candidate is left.
        form->wmWizard->Next();
        ASSERT_EQ(form->wmWizard->CurrentName(), QStringLiteral("wpFin"));
        form->wmWizard->btnTerminer->click();
    }

    // Declared first, so the folder exists before the constructor body asks for a path in it and
    // is removed after all the other members are gone.
    QTemporaryDir keys;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    QList<int> libres; // present pupils of no particular role
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmParentFratrie> form;
};

TEST_F(Fratrie, LoadListsUnlinkedPupilsAsCandidatesAndLinkedOnesInTheirAccountsGroup)
{
    const int a1 = libres.at(0), a2 = libres.at(1), seul = libres.at(2);
    Famille({a1, a2}, QStringLiteral("Dumont"), QStringLiteral("Marc"));
    // No other pupil has this responsable, so `seul` has no possible sibling and must be absent
    // from the candidates.
    Famille({seul}, QStringLiteral("Solo"), QStringLiteral("Jean"));
    ExecSql(QStringLiteral("UPDATE ADRESSE SET NUM_BOITE = '3' WHERE ELEVE_ID = %1").arg(a2));
    Ouvre();

    EXPECT_EQ(Candidats(), (QList<int>{a1, a2}));
    EXPECT_FALSE(form->Termine());
    const QTreeWidgetItem *r1 = Candidat(a1);
    EXPECT_EQ(r1->text(2), QStringLiteral("Dumont Marc"));
    EXPECT_EQ(r1->text(1), ecole->GetEleveById(a1)->Classe->GetLibelle());
    // Without a box number the text still ends with the word and a space, while a2 shows the 3 set
    // above.
    EXPECT_TRUE(r1->text(3).endsWith(QStringLiteral(" boîte "))) << r1->text(3).toStdString();
    EXPECT_TRUE(Candidat(a2)->text(3).endsWith(QStringLiteral(" boîte 3")));

    // The demo family's three children share their first responsable's account.
    QTreeWidgetItem *groupe = GroupeDe(school.siblingIds.first());
    ASSERT_NE(groupe, nullptr);
    // Group rows carry a TParentTempo pointer too, here one that already knows its account.
    EXPECT_EQ(reinterpret_cast<TParentTempo *>(groupe->data(0, Qt::UserRole).value<quintptr>())->PARENT_ID,
              school.sharedParentIds.first());
    // The children must come in the order of siblingIds. The unlinking test relies on this when it
    // takes child 0 for the first sibling.
    QStringList attendus;
    for (int id : school.siblingIds)
        attendus << Nom(id);
    EXPECT_EQ(Enfants(groupe), attendus);
    // Ticking the group ticks its children.
    Coche(groupe);
    for (int c = 0; c < groupe->childCount(); ++c)
        EXPECT_EQ(groupe->child(c)->checkState(0), Qt::Checked);
}

TEST_F(Fratrie, LierGroupsOnlyCandidatesOfTheSameResponsable)
{
    const int a1 = libres.at(0), a2 = libres.at(1), b1 = libres.at(2), b2 = libres.at(3);
    // The e and f pupils differ by case alone, "Dupré" against "DUPRÉ", and count as one
    // responsable. The x pupils, with "Dupre", differ by accents and don't.
    const int e1 = libres.at(4), e2 = libres.at(5), f1 = libres.at(6), f2 = libres.at(7);
    const int x1 = libres.at(8), x2 = libres.at(9);
    Famille({a1, a2}, QStringLiteral("Dumont"), QStringLiteral("Marc"));
    Famille({b1, b2}, QStringLiteral("Leroy"), QStringLiteral("Anne"));
    // Names that differ by the case of their accented letters, and names that
    // differ by accents.
    Famille({e1, e2}, QStringLiteral("Dupré"), QStringLiteral("Hélène"));
    Famille({f1, f2}, QStringLiteral("DUPRÉ"), QStringLiteral("HÉLÈNE"));
    Famille({x1, x2}, QStringLiteral("Dupre"), QStringLiteral("Helene"));
    const int frere = school.siblingIds.first();
    const int troisieme = libres.at(10);
    // The names are read from the sibling's own address row, so `troisieme` matches the demo
    // family whatever names the demo data uses.
    const auto famille = NomsResponsable(frere);
    Famille({troisieme}, famille.first, famille.second);

    struct Cas
    {
        const char *nom;
        QList<int> coches;
        bool groupeCoche; // the demo family's group
        bool refuse;
        QList<int> ensemble; // pupils then in one group
    } const cas[] = {
        {"two candidates of one responsable", {a1, a2}, false, false, {a1, a2}},
        {"case of accented letters only", {e1, f2}, false, false, {e1, f2}},
        {"a third one joins the ticked group",
         {troisieme},
         true,
         false,
         {school.siblingIds.first(), troisieme}},
        {"responsables differ", {a1, b1}, false, true, {}},
        {"accents differ", {e1, x1}, false, true, {}},
        {"one candidate without a ticked group", {a1}, false, true, {}},
        {"one candidate, group of another responsable", {a1}, true, true, {}},
        {"nothing ticked", {}, true, true, {}},
    };
    // Grouping is not saved until the last page, so reopening the wizard brings every case back to
    // the same starting point.
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        Ouvre();
        const QList<int> avant = Candidats();
        const int groupesAvant = form->tvParent->topLevelItemCount();
        for (int id : c.coches)
            Coche(Candidat(id));
        if (c.groupeCoche)
            Coche(GroupeDe(frere));
        ScriptedMessageResponder boxes;
        // An answer is scripted only where a refusal is expected. The comparison after the click
        // also fails if a box appears in a case that should pass.
        if (c.refuse)
            boxes.Script(MessageAnswer::Ok);
        form->Button2->click();
        EXPECT_EQ(Textes(boxes), c.refuse ? QStringList{kNomsDifferents} : QStringList{});
        if (c.refuse) {
            // A refusal must leave both sides as they were: no candidate taken and no group added.
            EXPECT_EQ(Candidats(), avant);
            EXPECT_EQ(form->tvParent->topLevelItemCount(), groupesAvant);
            continue;
        }
        // Removing the ticked pupils from the earlier list keeps its order, so the check also
        // shows that the remaining rows weren't reshuffled.
        QList<int> restants = avant;
        for (int id : c.coches)
            restants.removeOne(id);
        EXPECT_EQ(Candidats(), restants);
        // Two candidates alone make one new group, whereas joining a ticked group leaves the count
        // unchanged.
        EXPECT_EQ(form->tvParent->topLevelItemCount(), groupesAvant + (c.groupeCoche ? 0 : 1));
        QTreeWidgetItem *g = GroupeDe(c.ensemble.first());
        ASSERT_NE(g, nullptr);
        // The comparison is between row pointers, so two separate groups with the same text would
        // not pass.
        for (int id : c.ensemble)
            EXPECT_EQ(GroupeDe(id), g) << id;
        // A joined group also holds siblings that `ensemble` doesn't name: four children against
        // two listed. The size is therefore checked for new groups only.
        if (!c.groupeCoche)
            EXPECT_EQ(Enfants(g).size(), c.ensemble.size());
    }
}

TEST_F(Fratrie, EnterInTheCandidateGridLinksAndTheLastGroupingFinishes)
{
    const int a1 = libres.at(0), a2 = libres.at(1);
    Famille({a1, a2}, QStringLiteral("Dumont"), QStringLiteral("Marc"));
    Ouvre();
    Coche(Candidat(a1));
    Coche(Candidat(a2));
    QKeyEvent entree(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the grid can be checked at once without
    // running the event loop.
    QApplication::sendEvent(form->tvEleve, &entree);
    EXPECT_TRUE(Candidats().isEmpty());
    EXPECT_TRUE(form->Termine());
    EXPECT_EQ(Enfants(GroupeDe(a1)), (QStringList{Nom(a1), Nom(a2)}));
}

TEST_F(Fratrie, SingleChildMakesAOneChildGroupPerTickedCandidate)
{
    const int a1 = libres.at(0), a2 = libres.at(1);
    Famille({a1, a2}, QStringLiteral("Dumont"), QStringLiteral("Marc"));
    // The pupil has a box number, yet the group's address text must not show one. Without this
    // value the check on "boîte" below would prove little.
    ExecSql(QStringLiteral("UPDATE ADRESSE SET NUM_BOITE = '3' WHERE ELEVE_ID = %1").arg(a1));
    Ouvre();
    const int groupes = form->tvParent->topLevelItemCount();
    Coche(Candidat(a1));
    form->btnUnique->click();
    EXPECT_EQ(Candidats(), QList<int>{a2});
    EXPECT_FALSE(form->Termine());
    ASSERT_EQ(form->tvParent->topLevelItemCount(), groupes + 1);
    QTreeWidgetItem *g = GroupeDe(a1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->text(0), QStringLiteral("Dumont Marc"));
    EXPECT_EQ(Enfants(g), QStringList{Nom(a1)});
    EXPECT_FALSE(g->text(1).contains(QStringLiteral("boîte"))) << g->text(1).toStdString();

    Coche(Candidat(a2));
    form->btnUnique->click();
    // Both pupils have the same responsable, but each press makes a group of its own and doesn't
    // add a2 to the first.
    EXPECT_NE(GroupeDe(a2), g);
    EXPECT_TRUE(form->Termine());
}

TEST_F(Fratrie, APupilWithTwoOpenRowsIsACandidateOnceAndMayBeASingleChild)
{
    const int seul = libres.at(0);
    Famille({seul}, QStringLiteral("Seul"), QStringLiteral("Paul"));
    // Adds a second open row for the following year. DATE_SORTIE is left out of the columns so
    // that the row counts as open, and the offset of 900000 keeps its key apart from the copied
    // one. The two rows must not list the pupil twice.
    ExecSql(QStringLiteral(
                "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                "SOUS_CLASSE, INSCRIPTION_DATE) SELECT ETUDE_ID + 900000, ELEVE_ID, ANNEE_SCOLAIRE + 1, "
                "CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, INSCRIPTION_DATE FROM ETUDES WHERE ELEVE_ID = %1 "
                "AND ANNEE_SCOLAIRE = %2 AND DATE_SORTIE IS NULL")
                .arg(seul)
                .arg(school.year));
    Ouvre();
    EXPECT_EQ(Candidats(), QList<int>{seul});
    Coche(Candidat(seul));
    form->btnUnique->click();
    EXPECT_EQ(Enfants(GroupeDe(seul)), QStringList{Nom(seul)});
    EXPECT_TRUE(form->Termine());
}

TEST_F(Fratrie, FinishMakesOneInactiveAccountWithAFreeLoginAndTwoInactiveLinks)
{
    const int a1 = libres.at(0), a2 = libres.at(1);
    Famille({a1, a2}, QStringLiteral("Dumont"), QStringLiteral("Marc"));
    // Computed with the same function as the expected login, so the account saved below occupies
    // exactly the code the new one would get.
    const QString login = MakeUserCode(QStringLiteral("Dumont"), QStringLiteral("Marc"));
    {
        // Another account holds the login already.
        TParents comptes;
        auto *autre = new TParent;
        autre->CODE_LOGIN = login;
        autre->MOT_PASSE = QStringLiteral("abcdefgh");
        autre->NOM = QStringLiteral("Autre");
        autre->PRENOM = QStringLiteral("Marc");
        comptes.Add(autre);
        comptes.Save();
    }
    FausseSynchroParents plateforme;
    plateforme.Installe();
    // Taken after the other account was saved, so that account isn't counted among the new ones.
    const QList<int> comptesAvant = Entiers(QStringLiteral("SELECT PARENT_ID FROM PARENT"));
    const QStringList liensFreres = LiensEleve(school.siblingIds.first());
    Ouvre();
    Coche(Candidat(a1));
    Coche(Candidat(a2));
    form->Button2->click();
    Termine();

    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    EXPECT_EQ(form->lblEnCours->text(), QStringLiteral("OK"));
    // Creating an inactive account with inactive links sends nothing: the platform must not have
    // been called at all.
    EXPECT_TRUE(plateforme.appels.isEmpty()) << plateforme.appels.join('|').toStdString();
    QList<int> nouveaux = Entiers(QStringLiteral("SELECT PARENT_ID FROM PARENT"));
    // What remains after removing the earlier ids is what Finish added: one account for two
    // children.
    for (int id : comptesAvant)
        nouveaux.removeOne(id);
    ASSERT_EQ(nouveaux.size(), 1);
    const int compte = nouveaux.first();
    EXPECT_EQ(StatutCompte(compte), 0);
    const TParents comptes;
    const TParent *p = comptes.FindById(compte);
    ASSERT_NE(p, nullptr);
    // The plain login is taken, so the new account gets the same code followed by 1.
    EXPECT_EQ(p->CODE_LOGIN, login + QLatin1Char('1'));
    EXPECT_EQ(p->NOM, QStringLiteral("Dumont"));
    EXPECT_EQ(p->PRENOM, QStringLiteral("Marc"));
    EXPECT_FALSE(p->FLG_RESP2);
    // The password is eight lower-case letters from a to y; z is not accepted.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-y]{8}$")).match(p->MOT_PASSE).hasMatch());
    for (int id : {a1, a2}) {
        // The colon in the pattern keeps account 12 from also matching 120. Each pupil must have
        // exactly one link to the new account, with both flags at 0.
        EXPECT_EQ(LiensEleve(id).filter(QRegularExpression(QStringLiteral("^%1:").arg(compte))),
                  QStringList{QStringLiteral("%1:0:0").arg(compte)})
            << id;
    }
    // Existing groups are written again without a second link.
    EXPECT_EQ(LiensEleve(school.siblingIds.first()), liensFreres);
}

TEST_F(Fratrie, ThirdChildJoinsTheExistingAccountWithoutANewAccount)
{
    const int frere = school.siblingIds.first();
    const int troisieme = libres.at(0);
    const auto famille = NomsResponsable(frere);
    Famille({troisieme}, famille.first, famille.second);
    FausseSynchroParents plateforme;
    plateforme.Installe();
    // The count is taken before the wizard opens. Finding the same count at the end proves that
    // the existing account was reused.
    const int comptes = Entiers(QStringLiteral("SELECT COUNT(*) FROM PARENT")).first();
    Ouvre();
    Coche(Candidat(troisieme));
    Coche(GroupeDe(frere));
    form->Button2->click();
    Termine();
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    EXPECT_EQ(Entiers(QStringLiteral("SELECT COUNT(*) FROM PARENT")).first(), comptes);
    // 0 means that the link exists but is inactive; -1 would mean that it was never written.
    EXPECT_EQ(Lien(troisieme, school.sharedParentIds.first()), 0);
}

// "Délier": the links go at Finish (pushed first as deleted), never before;
// Cancel, a refusal or no platform at all leave the school as it was.
TEST_F(Fratrie, DelierIsWrittenAndPushedAtFinishOnly)
{
    // Accepte is the only outcome that may change the database. The three others end differently
    // but share the same checks that nothing moved.
    enum class Issue { Accepte, Refuse, SansMoteur, Annule };
    struct Cas
    {
        const char *nom;
        bool toutLeGroupe;
        Issue issue;
    } const cas[] = {
        {"whole group, platform accepts", true, Issue::Accepte},
        {"one child, platform accepts", false, Issue::Accepte},
        {"whole group, platform refuses", true, Issue::Refuse},
        {"whole group, no platform", true, Issue::SansMoteur},
        {"whole group, cancelled", true, Issue::Annule},
    };
    const int compte = school.sharedParentIds.first();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts from the demo family again.
        ExecSql(QStringLiteral("UPDATE PARENT SET FLG_STATUT = 1 WHERE PARENT_ID = %1").arg(compte));
        // The accepted cases delete links, so only those that are gone are put back, as active
        // first responsable links. Adding the pupil id to 980000 gives each restored row its own
        // key.
        for (int id : school.siblingIds)
            if (Lien(id, compte) < 0)
                ExecSql(QStringLiteral(
                            "INSERT INTO PARENT_ELEVE (PARENT_ELEVE_ID, ELEVE_ID, PARENT_ID, FLG_STATUT, "
                            "FLG_RESP2) VALUES (%1, %2, %3, 1, 0)")
                            .arg(980000 + id)
                            .arg(id)
                            .arg(compte));
        // A new recorder for each case starts with no calls noted. For SansMoteur it stays empty,
        // so that no platform is installed by this case.
        std::optional<FausseSynchroParents> plateforme;
        if (c.issue != Issue::SansMoteur) {
            plateforme.emplace();
            plateforme->annee = school.year;
            plateforme->refuse = c.issue == Issue::Refuse;
            plateforme->Installe();
        }
        // Taken after the family has been restored, so it is the state that a refusal, a missing
        // platform or a cancel must leave behind.
        const QStringList avant = Base();
        const QList<int> enfants = c.toutLeGroupe ? school.siblingIds : QList<int>{school.siblingIds.first()};
        // The link ids are read before unlinking, because an accepted Finish deletes the rows, and
        // they are needed to check what was sent.
        QStringList ids;
        for (int id : enfants)
            ids << QString::number(Entiers(QStringLiteral("SELECT PARENT_ELEVE_ID FROM PARENT_ELEVE WHERE "
                                                          "ELEVE_ID = %1 AND PARENT_ID = %2")
                                               .arg(id)
                                               .arg(compte))
                                       .first());
        const int compte2 = school.sharedParentIds.at(1);
        ASSERT_EQ(Lien(enfants.first(), compte2, true), 1);

        Ouvre();
        QTreeWidgetItem *groupe = GroupeDe(school.siblingIds.first());
        ASSERT_NE(groupe, nullptr);
        // Ticking the group takes its three children. For a single child, row 0 is the first
        // sibling, the same pupil as in `enfants`.
        if (c.toutLeGroupe)
            Coche(groupe);
        else
            Coche(groupe->child(0));
        form->Button1->click();
        // The form changes at once: the pupils are candidates again and belong to no group. The
        // checks after the loop show that neither the tables nor the school's lists have been
        // touched yet.
        for (int id : enfants) {
            EXPECT_NE(Candidat(id), nullptr) << id;
            EXPECT_EQ(GroupeDe(id), nullptr) << id;
        }
        EXPECT_FALSE(form->Termine());
        EXPECT_EQ(Base(), avant);
        EXPECT_FALSE(ecole->GetParentsEleves()->IsModified());
        EXPECT_FALSE(ecole->GetParents()->IsModified());

        ScriptedMessageResponder boxes;
        if (c.issue == Issue::Annule) {
            form->wmWizard->btnAnnuler->click();
            EXPECT_EQ(form->result(), int(QDialog::Rejected));
        } else {
            // A refusal and an absent platform each raise one message box, which needs its answer
            // scripted before Finish is pressed.
            if (c.issue != Issue::Accepte)
                boxes.Script(MessageAnswer::Ok);
            Termine();
        }
        if (c.issue != Issue::Accepte) {
            EXPECT_EQ(Textes(boxes), c.issue == Issue::Annule ? QStringList{} : QStringList{kSynchroEchec});
            EXPECT_NE(form->lblEnCours->text(), QStringLiteral("OK"));
            EXPECT_EQ(Base(), avant);
            EXPECT_FALSE(ecole->GetParentsEleves()->IsModified());
            // The account must still be active in memory as well as in the tables, so the school
            // object can go on being used after a failure.
            EXPECT_TRUE(ecole->GetParents()->FindById(compte)->FLG_STATUT);
            // Cancelling must not even contact the platform. A refusal does reach it, so the check
            // is limited to this outcome.
            if (plateforme && c.issue == Issue::Annule)
                EXPECT_TRUE(plateforme->appels.isEmpty());
            continue;
        }
        EXPECT_EQ(Textes(boxes), QStringList{});
        EXPECT_EQ(form->result(), int(QDialog::Accepted));
        EXPECT_EQ(form->lblEnCours->text(), QStringLiteral("OK"));
        // One initialisation call comes first, then a single push naming all the removed links,
        // joined by commas in the order of `enfants`.
        ASSERT_EQ(plateforme->appels,
                  (QStringList{QStringLiteral("InitParam %1 1").arg(school.year),
                               QStringLiteral("EnvoieLiensParents %1 tous").arg(ids.join(','))}));
        // Pushed before anything was written.
        EXPECT_TRUE(
            plateforme->etatsEnvoyes.first().contains(QStringLiteral("PARENT_ELEVE %1 1").arg(ids.first())));
        // -1 stands for a deleted link. When a single child is unlinked, the two others must keep
        // theirs active.
        for (int id : school.siblingIds)
            EXPECT_EQ(Lien(id, compte), enfants.contains(id) ? -1 : 1) << id;
        // The second responsable's link stays.
        EXPECT_EQ(Lien(enfants.first(), compte2, true), 1);
        // The account is deactivated only when its last child has gone. With one child of three
        // removed it stays at 1.
        EXPECT_EQ(StatutCompte(compte), c.toutLeGroupe ? 0 : 1);
    }
}

// Reuses the school and helpers of Fratrie for the check dialog. Ouvre is still needed first,
// since the dialog works on the loaded school, its pupils and its accounts.
class VerifieFratrie : public Fratrie
{
protected:
    // Runs the dialog and presses the button on the ticked pupils.
    int Joue(TParent *compte, TEleve *eleve, const QStringList &candidats, const QList<int> &coches,
             bool valider, QStringList *lignes = nullptr, QString *libelle = nullptr)
    {
        TFrmVerifieFratrie d;
        d.InitFratrie(ecole.get(), candidats, eleve, compte);
        // The handler stands in for the user: ShowModal calls it with the dialog ready, and it
        // reads the rows, ticks, presses a button and returns the result. It must therefore be
        // installed before ShowModal.
        ScopedModalHandler user([&](QDialog &) {
            for (int i = 0; i < d.tvEleve->topLevelItemCount(); ++i) {
                QTreeWidgetItem *row = d.tvEleve->topLevelItem(i);
                // Rows are appended to the caller's list, so a caller that reuses a list has to
                // clear it first.
                if (lignes)
                    *lignes << row->text(0) + QLatin1Char('|') + row->text(1);
                for (int id : coches)
                    if (row->text(0) == Nom(id))
                        row->setCheckState(0, Qt::Checked);
            }
            if (libelle)
                *libelle = d.lblEleve->text();
            (valider ? d.btnValider : d.btnAnnuler)->click();
            return d.result();
        });
        return ShowModal(d);
    }
};

TEST_F(VerifieFratrie, ShowsTheOtherPupilsOfTheYearOnly)
{
    const int moi = libres.at(0), autre = libres.at(1);
    Ouvre();
    TParent *compte = ecole->GetParents()->FindById(school.sharedParentIds.first());
    QStringList lignes;
    QString libelle;
    const QStringList avant = Base();
    // Of the four candidates only the last can be listed: the first is the pupil himself, "999999"
    // matches no pupil of the year and "abc" is not a number.
    EXPECT_EQ(
        Joue(compte, ecole->GetEleveById(moi),
             {QString::number(moi), QStringLiteral("999999"), QStringLiteral("abc"), QString::number(autre)},
             {}, true, &lignes, &libelle),
        int(QDialog::Accepted));
    const TEleve *e = ecole->GetEleveById(autre);
    EXPECT_EQ(lignes, QStringList{Nom(autre) + QLatin1Char('|') + e->Classe->GetLibelle()});
    EXPECT_EQ(libelle, QStringLiteral("L'élève ") + Nom(moi));
    // Valider with nothing ticked is accepted and writes nothing.
    EXPECT_EQ(Base(), avant);

    lignes.clear();
    // With the pupil himself as sole candidate the list is empty, and the dialog can still be
    // validated.
    EXPECT_EQ(Joue(compte, ecole->GetEleveById(moi), {QString::number(moi)}, {}, true, &lignes),
              int(QDialog::Accepted));
    EXPECT_TRUE(lignes.isEmpty());
    EXPECT_EQ(Base(), avant);
}

TEST_F(VerifieFratrie, ValiderLinksTheTickedPupilsAndAnnulerNothing)
{
    const int moi = school.siblingIds.first();
    const int frere = school.siblingIds.at(1);
    const int p = libres.at(0), q = libres.at(1);
    struct Cas
    {
        const char *nom;
        int compte;
        QList<int> coches;
        bool valider;
        // Annuler is expected to return the dialog's own kAnnule value, so the expected result is
        // kept as a plain integer for both buttons.
        int resultat;
        // The links made here are active at once, unlike those of the wizard. The last flag
        // follows the account: 0 for the first responsable's and 1 for the second's.
        QStringList ajouts; // "pupil:PARENT_ID:FLG_STATUT:FLG_RESP2"
    } const cas[] = {
        {"first responsable's account",
         school.sharedParentIds.first(),
         {p},
         true,
         int(QDialog::Accepted),
         {QStringLiteral("%1:%2:1:0").arg(p).arg(school.sharedParentIds.first())}},
        {"second responsable's account",
         school.sharedParentIds.at(1),
         {p, q},
         true,
         int(QDialog::Accepted),
         {QStringLiteral("%1:%2:1:1").arg(p).arg(school.sharedParentIds.at(1)),
          QStringLiteral("%1:%2:1:1").arg(q).arg(school.sharedParentIds.at(1))}},
        {"already linked: no second link",
         school.sharedParentIds.first(),
         {frere},
         true,
         int(QDialog::Accepted),
         {}},
        {"Annuler", school.sharedParentIds.first(), {p, q}, false, TFrmVerifieFratrie::kAnnule, {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The school is loaded again for each case, so links written by the previous one and then
        // deleted don't linger in memory.
        Ouvre();
        const QStringList avant = Base();
        QMap<int, QStringList> liensAvant;
        for (int id : {p, q, frere})
            liensAvant[id] = LiensEleve(id);
        // The pupil himself is among the candidates in every case, and the brother is too,
        // although he is already linked to the first account.
        EXPECT_EQ(Joue(ecole->GetParents()->FindById(c.compte), ecole->GetEleveById(moi),
                       {QString::number(moi), QString::number(frere), QString::number(p), QString::number(q)},
                       c.coches, c.valider),
                  c.resultat);
        // The snapshot is compared only when nothing should be added. It would also reveal a
        // change to an account or to another pupil's link.
        if (c.ajouts.isEmpty())
            EXPECT_EQ(Base(), avant);
        QStringList ajouts;
        for (int id : {p, q, frere}) {
            QStringList l = LiensEleve(id);
            // Each earlier link is removed once, so a duplicate of an existing link would remain
            // and be reported as an addition.
            for (const QString &x : liensAvant[id])
                l.removeOne(x);
            for (const QString &x : l)
                ajouts << QString::number(id) + QLatin1Char(':') + x;
        }
        // The pupils are read in the order p, q, brother, which is the order in which the cases
        // list their expected additions.
        EXPECT_EQ(ajouts, c.ajouts);
        // What was added stays so for the next case.
        for (const QString &a : c.ajouts)
            ExecSql(QStringLiteral("DELETE FROM PARENT_ELEVE WHERE ELEVE_ID = %1 AND PARENT_ID = %2")
                        .arg(a.section(':', 0, 0), a.section(':', 1, 1)));
    }
}

} // namespace fratrietest
