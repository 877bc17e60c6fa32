/*
 * Checks the list of class groups, in which a pupil is put in a named group for one class subject,
 * and its storage in GROUPE_CLASSES. The fixture writes the class subjects, a test may add group
 * rows of its own, and only then is the year loaded, because the groups point at its pupils, class
 * subjects and teachers. Changes go through Add, Modifie and Delete and reach the table on Save.
 * The results are checked by reading a fresh list or by counting rows in SQL.
 */
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/tests/year/TeachingRows.h"
#include "model/student/Class_Eleve.h"

#include <functional>

namespace {

using Lines = QList<QPair<QString, TMatiere *>>;

// The class subjects of 1G (Math, Dutch and English under "Langue moderne
// I", and after them Dutch as a course of its own) and of 3G (Math), with
// the pupils of both.
class ClassGroups : public TeachingDb
{
protected:
    // Only ids are kept here, since no year is loaded yet. The parent lm1 has to be created before
    // the two languages that take its id, while nlSeul1G is Dutch again without a parent, which
    // makes the subject ambiguous on purpose.
    ClassGroups()
    {
        math1G = AddClassSubject({SubjectId(Mathematique), SpecialistId(1), "1G", "1C"});
        lm1 = AddClassSubject({SubjectId(LangueModerneI), 0, "1G", "1C"});
        nl1G = AddClassSubject({SubjectId(Neerlandais), SpecialistId(5), "1G", "1C", lm1});
        an1G = AddClassSubject({SubjectId(Anglais), SpecialistId(3), "1G", "1C", lm1});
        nlSeul1G = AddClassSubject({SubjectId(Neerlandais), 0, "1G", "1C"});
        math3G = AddClassSubject({SubjectId(Mathematique), SpecialistId(1), "3G", "3G"});
        of1G = AllOfClass(QStringLiteral("1G"));
        for (int id : AllOfClass(QStringLiteral("3G")))
            (school.leftIds.contains(id) ? left3G : present3G) << id;
    }

    // Kept out of the constructor so that a test can add rows first. The lookups below go through
    // ecole and need this call to have been made.
    void LoadYear() { ecole = Load(); }

    TEleve *Eleve(int id) const { return ecole->GetEleveById(id); }
    // Looks in the grid of the given pupil, so the id has to belong to a class subject of that
    // grid.
    TMatiereClasse *Mc(int id, int pupil) const
    {
        return Eleve(pupil)->GetGrille()->GetMatieresClasse()->FindById(id);
    }
    TProfesseur *Prof(int id) const { return ecole->GetProfesseurs()->FindById(id); }
    TMatiere *Sujet1(Sujet s) const { return ecole->GetMatieres()->FindById(SubjectId(s)); }

    // Counts in the database and not in a loaded list, so changes that have not been saved do not
    // show.
    static int Rows(const QString &condition = QStringLiteral("1 = 1"))
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM GROUPE_CLASSES WHERE ") + condition).toInt();
    }

    // The new group belongs to no list yet: the caller must hand it to Add, which takes it over. A
    // teacher id of 0 leaves the group without a teacher.
    TGroupeClasse *NewGroup(int pupil, int mc, const QString &nom, int prof = 0) const
    {
        auto *g = new TGroupeClasse;
        g->Eleve = Eleve(pupil);
        g->MatiereClasse = Mc(mc, pupil);
        g->NomGroupe = nom;
        g->Professeur = prof ? Prof(prof) : nullptr;
        return g;
    }

    int math1G = 0, lm1 = 0, nl1G = 0, an1G = 0, nlSeul1G = 0, math3G = 0;
    QList<int> of1G, present3G, left3G;
    std::unique_ptr<TEcole> ecole;
};

// Add and Modifie go through the same refusals, and each must leave the list with only its first
// group.
TEST_F(ClassGroups, AddingOrChangingRefusesIncompleteGroupsAndASecondGroupInOneSubject)
{
    LoadYear();
    TGroupeClasses groupes(QStringLiteral("1G"), QStringLiteral("CENTRE"), ecole.get());
    TGroupeClasse *premier = groupes.Add(NewGroup(of1G[0], math1G, QStringLiteral("A")));

    using Operation = std::function<TGroupeClasse *(TGroupeClasse *)>;
    const std::pair<const char *, Operation> operations[] = {
        {"Add", [&](TGroupeClasse *g) { return groupes.Add(g); }},
        {"Modifie", [&](TGroupeClasse *g) { return groupes.Modifie(g); }},
    };
    struct Case
    {
        const char *what;
        int pupil; // 0: none
        int mc;    // 0: none
        bool exist;
        const char *message;
    };
    const Case cases[] = {
        {"no pupil", 0, math1G, false, "Aucun élève n'est précisé pour ce groupe"},
        {"no class subject", of1G[1], 0, false, "Aucune matière n'est précisée pour ce groupe"},
        {"second group of the pupil in the subject", of1G[0], math1G, true,
         "Cet élève est déjà attribué à un groupe pour cette matière"},
    };
    for (const auto &[name, operation] : operations)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            // A refused group stays with the caller, so a smart pointer holds it during the
            // attempt and frees it when the exception is caught.
            auto g = std::make_unique<TGroupeClasse>();
            g->Eleve = c.pupil ? Eleve(c.pupil) : nullptr;
            // The class subject is looked up through a fixed pupil because the case without a
            // pupil has no grid of its own to search.
            g->MatiereClasse = c.mc ? Mc(c.mc, of1G[0]) : nullptr;
            g->NomGroupe = QStringLiteral("B");
            try {
                operation(g.get());
                g.release(); // the list's now
                ADD_FAILURE() << "accepted";
            } catch (const EGroupeClasseExist &e) {
                // A duplicate has its own exception type, caught ahead of the general one. If it
                // arrived as the general error, the check in the next handler would fail even with
                // the right message.
                EXPECT_TRUE(c.exist);
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
            } catch (const EGroupeClasseError &e) {
                EXPECT_FALSE(c.exist);
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
            }
            EXPECT_EQ(groupes.Count(), 1);
        }

    // The pupil's own group, renamed, and his group in another subject.
    premier->NomGroupe = QStringLiteral("A2");
    // The rule against a second group must not count the group against itself: adding it again
    // returns the same object and the list does not grow, as the count of 2 below confirms once
    // the Dutch group is in.
    EXPECT_EQ(groupes.Add(premier), premier);
    EXPECT_EQ(groupes.Modifie(premier), premier);
    groupes.Add(NewGroup(of1G[0], nl1G, QStringLiteral("NL")));
    EXPECT_EQ(groupes.Count(), 2);
}

TEST_F(ClassGroups, SavedGroupsComeBackWithTheirPupilSubjectAndTeacher)
{
    LoadYear();
    const int prof = SpecialistId(1);
    {
        // The block destroys this list before the next one is built, so what is read back comes
        // from the table.
        TGroupeClasses groupes(QStringLiteral("1G"), QStringLiteral("CENTRE"), ecole.get());
        groupes.Add(NewGroup(of1G[0], math1G, QStringLiteral("A"), prof));
        groupes.Add(NewGroup(of1G[1], math1G, QStringLiteral("B")));
        groupes.Add(NewGroup(of1G[1], nl1G, QStringLiteral("NL"), SpecialistId(5)));
        groupes.Save();
        for (int i = 0; i < groupes.Count(); ++i)
            EXPECT_GT(groupes.GetItem(i)->Id, 0);
    }
    EXPECT_EQ(Rows(QStringLiteral("CODE_CLASSE = '1G' AND IMPLANTATION = 'CENTRE' AND ANNEE_SCOLAIRE = %1")
                       .arg(kYear)),
              3);
    // A group without a teacher is stored with NULL and not with 0.
    EXPECT_EQ(Rows(QStringLiteral("PROFESSEUR_ID IS NULL AND NOM_GROUPE = 'B'")), 1);

    TGroupeClasses relu(QStringLiteral("1G"), QStringLiteral("CENTRE"), ecole.get());
    struct Expected
    {
        int pupil, mc;
        const char *nom;
        int prof;
    };
    const Expected expected[] = {
        {of1G[0], math1G, "A", prof}, {of1G[1], math1G, "B", 0}, {of1G[1], nl1G, "NL", SpecialistId(5)}};
    ASSERT_EQ(relu.Count(), 3);
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.nom);
        // Both keys are needed: pupil of1G[1] is in group B for maths and in group NL for Dutch.
        const TGroupeClasse *g = relu.FindByEleveMatiere(Eleve(e.pupil), Mc(e.mc, e.pupil));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->NomGroupe, QString::fromUtf8(e.nom));
        EXPECT_EQ(g->Professeur, e.prof ? Prof(e.prof) : nullptr);
    }
    EXPECT_EQ(relu.FindByEleveMatiere(Eleve(of1G[0]), Mc(nl1G, of1G[0])), nullptr);

    // Another site, class code or year holds none of them.
    for (const auto &[classe, site] : {std::pair{"1G", "TILLEULS"}, std::pair{"3G", "CENTRE"}}) {
        TGroupeClasses autre(QString::fromLatin1(classe), QString::fromLatin1(site), ecole.get());
        EXPECT_EQ(autre.Count(), 0) << classe << " " << site;
    }
}

// Of the four rows only the third can be loaded. The first has a pupil who left, the second a
// class subject from another grid, and the last a pupil id that the year does not know.
TEST_F(ClassGroups, RowsOfPupilsWhoLeftOrOfAnotherGridAreNotLoadedAndStay)
{
    ASSERT_EQ(left3G.size(), 1);
    AddGroupRow(left3G[0], math3G, QStringLiteral("A"), 0, "3G", "CENTRE");
    AddGroupRow(present3G[0], math1G, QStringLiteral("A"), 0, "3G", "CENTRE");
    AddGroupRow(present3G[0], math3G, QStringLiteral("A"), 0, "3G", "CENTRE");
    AddGroupRow(999999, math3G, QStringLiteral("A"), 0, "3G", "CENTRE");
    LoadYear();
    TGroupeClasses groupes(QStringLiteral("3G"), QStringLiteral("CENTRE"), ecole.get());
    ASSERT_EQ(groupes.Count(), 1);
    EXPECT_EQ(groupes.GetItem(0)->Eleve, Eleve(present3G[0]));
    EXPECT_EQ(groupes.GetItem(0)->Professeur, nullptr);

    groupes.Add(NewGroup(present3G[1], math3G, QStringLiteral("B")));
    groupes.GetItem(0)->NomGroupe = QStringLiteral("A1");
    groupes.Modifie(groupes.GetItem(0));
    groupes.Save();
    // The four original rows plus the added one. A Save that emptied the class before writing its
    // own groups would leave only 2.
    EXPECT_EQ(Rows(QStringLiteral("CODE_CLASSE = '3G'")), 5);
    // The loaded group was renamed to A1, while the row of the pupil who left keeps its old name.
    EXPECT_EQ(Rows(QStringLiteral("ELEVE_ID = %1 AND NOM_GROUPE = 'A'").arg(left3G[0])), 1);
}

TEST_F(ClassGroups, ASchoolWithoutSiteKeepsItsGroupsUnderAnEmptySite)
{
    LoadYear();
    {
        TGroupeClasses groupes(QStringLiteral("1G"), QString(), ecole.get());
        groupes.Add(NewGroup(of1G[0], math1G, QStringLiteral("A")));
        groupes.Save();
    }
    AddGroupRow(of1G[1], math1G, QStringLiteral("B"), 0, "1G", QString());
    // The row is forced to NULL, so that a missing site in the table is covered as well as
    // whatever Save stored for the empty one. Both must be found for an empty site and neither for
    // CENTRE.
    Exec(QStringLiteral("UPDATE GROUPE_CLASSES SET IMPLANTATION = NULL WHERE NOM_GROUPE = 'B'"));
    TGroupeClasses relu(QStringLiteral("1G"), QString(), ecole.get());
    EXPECT_EQ(relu.Count(), 2);
    TGroupeClasses centre(QStringLiteral("1G"), QStringLiteral("CENTRE"), ecole.get());
    EXPECT_EQ(centre.Count(), 0);
}

TEST_F(ClassGroups, SubjectsNamesAndPupilsOfTheGroups)
{
    const int prof = SpecialistId(1);
    AddGroupRow(of1G[0], math1G, QStringLiteral("A"), prof, "1G", "CENTRE");
    AddGroupRow(of1G[1], nl1G, QStringLiteral("NL"), prof, "1G", "CENTRE");
    AddGroupRow(of1G[2], math1G, QStringLiteral("B"), prof, "1G", "CENTRE");
    AddGroupRow(of1G[3], math1G, QStringLiteral("A"), prof, "1G", "CENTRE");
    AddGroupRow(of1G[4], an1G, QStringLiteral("AN"), prof, "1G", "CENTRE");
    AddGroupRow(of1G[5], nlSeul1G, QStringLiteral("NLS"), prof, "1G", "CENTRE");
    LoadYear();
    TGroupeClasses groupes(QStringLiteral("1G"), QStringLiteral("CENTRE"), ecole.get());

    // Both lists start with a leftover entry to show that the call replaces the content instead of
    // adding to it.
    Lines matieres{{QStringLiteral("reste"), nullptr}}, parents = matieres;
    groupes.GetMatieres(matieres, parents);
    // One line per class subject that has groups: the six rows give four lines, as three of them
    // are for maths. A subject under a parent is labelled with the parent's name in front.
    EXPECT_EQ(matieres, Lines({{QStringLiteral("Mathématique"), Sujet1(Mathematique)},
                               {QStringLiteral("Langue moderne I : Néerlandais"), Sujet1(Neerlandais)},
                               {QStringLiteral("Langue moderne I : Anglais"), Sujet1(Anglais)},
                               {QStringLiteral("Néerlandais"), Sujet1(Neerlandais)}}));
    // Runs parallel to the first list: the entry at an index is the parent of the subject at the
    // same index, or an empty name and null when it has none.
    EXPECT_EQ(parents, Lines({{QString(), nullptr},
                              {QStringLiteral("Langue moderne I"), Sujet1(LangueModerneI)},
                              {QStringLiteral("Langue moderne I"), Sujet1(LangueModerneI)},
                              {QString(), nullptr}}));

    struct Names
    {
        const char *what;
        Sujet matiere;
        int parent; // -1 none
        QStringList noms;
    };
    // Dutch occurs twice in the grid. With its parent given, the group is NL; without it, the
    // class subject standing on its own is found, which gives NLS. English occurs once and is
    // found without naming its parent.
    const Names names[] = {
        {"root subject", Mathematique, -1, {QStringLiteral("A"), QStringLiteral("B")}},
        {"language under its parent", Neerlandais, LangueModerneI, {QStringLiteral("NL")}},
        {"language found by itself", Anglais, -1, {QStringLiteral("AN")}},
        {"without parent, the grid's last class subject of it", Neerlandais, -1, {QStringLiteral("NLS")}},
        {"subject without group", Histoire, -1, {}},
    };
    for (const Names &n : names) {
        SCOPED_TRACE(n.what);
        QStringList noms{QStringLiteral("reste")};
        groupes.GetNomsGroupes(Sujet1(n.matiere),
                               n.parent < 0 ? nullptr : Sujet1(static_cast<Sujet>(n.parent)), noms);
        EXPECT_EQ(noms, n.noms);
    }

    QList<TEleve *> eleves{nullptr};
    groupes.GetElevesGroupe(QStringLiteral("A"), Sujet1(Mathematique), eleves);
    EXPECT_EQ(eleves, QList<TEleve *>({Eleve(of1G[0]), Eleve(of1G[3])}));
    // The name A exists for maths only, so the subject counts too. The two pupils left by the
    // previous call must be gone from the list.
    groupes.GetElevesGroupe(QStringLiteral("A"), Sujet1(Neerlandais), eleves);
    EXPECT_TRUE(eleves.isEmpty());
}

TEST_F(ClassGroups, DeletedGroupsLoseTheirRowsAndANewOneIsKeptForItsCaller)
{
    AddGroupRow(of1G[0], math1G, QStringLiteral("A"), 0, "1G", "CENTRE");
    LoadYear();
    TGroupeClasses groupes(QStringLiteral("1G"), QStringLiteral("CENTRE"), ecole.get());
    ASSERT_EQ(groupes.Count(), 1);
    groupes.Delete(groupes.GetItem(0));
    TGroupeClasse *nouveau = groupes.Add(NewGroup(of1G[1], math1G, QStringLiteral("B")));
    // This group was added and deleted without a save in between, so no row was ever written for
    // it. The object must stay alive through Save, because the caller still reads it and adds it
    // again below.
    groupes.Delete(nouveau);
    groupes.Save();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(nouveau->NomGroupe, QStringLiteral("B"));
    groupes.Add(nouveau);
    groupes.Save();
    EXPECT_EQ(Rows(QStringLiteral("NOM_GROUPE = 'B' AND ELEVE_ID = %1").arg(of1G[1])), 1);
}

TEST_F(ClassGroups, ATreeNodeIsLabelledByItsClassOrItsGroupName)
{
    LoadYear();
    TClasse *classe = Eleve(of1G[0])->Classe;
    // With a class given, the label comes from the class and the group name is ignored. The node
    // without a class below falls back on the group name.
    TGroupeClasseProf noeudClasse(classe);
    noeudClasse.NomGroupe = QStringLiteral("ignoré");
    EXPECT_EQ(noeudClasse.GetLibelle(), classe->GetLibelle());
    TGroupeClasseProf noeudGroupe(nullptr);
    noeudGroupe.NomGroupe = QStringLiteral("NL");
    EXPECT_EQ(noeudGroupe.GetLibelle(), QStringLiteral("NL"));
}

} // namespace
