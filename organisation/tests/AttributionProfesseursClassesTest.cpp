// The teachers-per-class page's rules without the window: which class
// subjects take teachers, how pupils show for a teacher, the teacher group,
// removals kept in memory until the save, and the optimisation.

#include "organisation/AttributionProfesseursClasses.h"
#include "organisation/tests/AttributionGrillesFixture.h"

namespace {

using ProfesseursClasses = AttributionGrillesFixture;

TEST_F(ProfesseursClasses, ClassSubjectsThatTakeTeachers)
{
    TMatiereClasse *math = Ajoute(mfMath);
    TMatiereClasse *francais = Ajoute(mfFrancais, Professeur(0));
    TMatiereClasse *religion = Ajoute(mfReligion);
    TMatiereClasse *catholique = Ajoute(mfCatholique, nullptr, religion);
    TMatiereClasse *gym = Ajoute(mfGym);
    TMatiereClasse *conduite = Ajoute(mfConduite);
    // The grid is filled before the list is asked for, because a course's place depends on the
    // others: religion drops out once it has a sub-course, while gym, which has none, is offered
    // itself.
    const struct
    {
        const char *name;
        TMatiereClasse *mc;
        bool liste;
        // Read when liste is true; the courses left out have no label to compare.
        QString libelle;
    } cases[] = {
        {"plain course", math, true, "Mathématiques"},
        {"common teacher hides it", francais, false, ""},
        {"parent with sub-courses", religion, false, ""},
        {"sub-course named with its parent", catholique, true, "Religion : Religion catholique"},
        {"option course without sub-courses", gym, true, "Education physique"},
        {"behaviour", conduite, false, ""},
    };
    const QList<TMatiereClasse *> listees = MatieresClasseAProfesseurs(etat, grille);
    for (const auto &c : cases) {
        EXPECT_EQ(listees.contains(c.mc), c.liste) << c.name;
        if (c.liste)
            EXPECT_EQ(LibelleMatiereClasseAProfesseurs(c.mc), c.libelle) << c.name;
    }
}

TEST_F(ProfesseursClasses, PupilsShownForATeacher)
{
    ASSERT_GE(Eleves().size(), 3);
    // The first three pupils are a girl with C, a boy with M and a girl with C. Both the course
    // for girls and the one by option therefore have pupils to accept and to refuse.
    Options({"C", "M", "C"}, {"F", "M", "F"});
    const QList<int> ids = Eleves();
    TMatiereClasse *gym = Ajoute(mfGym);
    TMatiereClasse *filles = Ajoute(mfGymFilles, nullptr, gym);
    TMatiereClasse *religion = Ajoute(mfReligion);
    TMatiereClasse *morale = Ajoute(mfMorale, nullptr, religion);
    TMatiereClasse *math = Ajoute(mfMath);
    TProfesseur *p0 = Professeur(0);
    TProfesseur *p1 = Professeur(1);
    for (TMatiereClasse *mc : {filles, morale, math})
        AttribueProfesseur(mc, p0);
    AttribueProfesseur(math, p1);
    // A teacher can be on a course once; the second attempt throws instead of being ignored,
    // unlike a pupil checked twice.
    EXPECT_THROW(AttribueProfesseur(math, p1), EProfAttribue);
    // The three pupils now differ for p0 in mathematics: the first belongs to p1, the second to
    // p0, the third to nobody.
    ASSERT_TRUE(CocheEleve(math, p1, ids.at(0), true));
    ASSERT_TRUE(CocheEleve(math, p0, ids.at(1), true));
    ASSERT_TRUE(CocheEleve(math, p0, ids.at(1), true)) << "checked again: ignored";

    struct Etat
    {
        // For the teacher asked about: actif says that the box can be changed, coche that it is
        // checked, grise that it is shown grey. A pupil held by another teacher is checked and
        // grey but not active.
        bool actif, coche, grise;
        bool operator==(const Etat &) const = default;
    };
    const struct
    {
        const char *name;
        TMatiereClasse *mc;
        // Step run before the state is read, or empty for none. Its effect lasts into the next
        // case: the group is set in the fourth and must be lifted in the fifth, so those two keep
        // their order.
        std::function<void()> avant;
        QList<Etat> eleves; // the first three pupils
    } cases[] = {
        {"girls' course disables boys",
         filles,
         {},
         {{true, false, false}, {false, false, false}, {true, false, false}}},
        {"philosophy by option",
         morale,
         {},
         {{false, false, false}, {true, false, false}, {false, false, false}}},
        {"pupil of another teacher",
         math,
         {},
         {{false, true, true}, {true, true, false}, {true, false, false}}},
        {"teacher group",
         math,
         [&] { SetGroupeEnseignant(Liste(), math, true); },
         {{false, true, true}, {false, true, true}, {false, true, true}}},
        {"group off keeps the lists",
         math,
         [&] { SetGroupeEnseignant(Liste(), math, false); },
         {{false, true, true}, {true, true, false}, {true, false, false}}},
    };
    for (const auto &c : cases) {
        if (c.avant)
            c.avant();
        // The pupils come back grouped by class. They are keyed by id here so that the checks do
        // not depend on the order of classes or pupils.
        QMap<int, Etat> vus;
        for (const TClasseProfesseur &cl : ElevesPourProfesseur(etat, grille, c.mc, p0))
            for (const TEleveProfesseur &e : cl.eleves)
                vus.insert(e.eleve->ELEVE_ID, {e.actif, e.coche, e.grise});
        for (int i = 0; i < 3; ++i) {
            // QMap::value gives an all-false state for an unknown key, which equals some expected
            // ones, so a pupil left out would pass without this check.
            ASSERT_TRUE(vus.contains(ids.at(i))) << c.name;
            const Etat v = vus.value(ids.at(i));
            EXPECT_TRUE(v == c.eleves.at(i))
                << c.name << " pupil " << i << ": " << v.actif << v.coche << v.grise;
        }
    }
    // A teaching group records nobody; neither does an unlisted teacher.
    SetGroupeEnseignant(Liste(), math, true);
    EXPECT_FALSE(CocheEleve(math, p0, ids.at(2), true));
    SetGroupeEnseignant(Liste(), math, false);
    EXPECT_FALSE(CocheEleve(math, Professeur(2), ids.at(2), true));
    // The refused calls must not have recorded the third pupil under p0 behind their false result.
    EXPECT_FALSE(math->GetProfesseurs()->FindByProfesseur(p0->Id)->GetEleves()->HasEleve(ids.at(2)));
}

TEST_F(ProfesseursClasses, RemovedTeacherPupilsGoAtTheSave)
{
    TMatiereClasse *math = Ajoute(mfMath);
    TProfesseur *p0 = Professeur(0);
    TProfesseur *p1 = Professeur(1);
    AttribueProfesseur(math, p0);
    AttribueProfesseur(math, p1);
    const QList<int> ids = Eleves();
    CocheEleve(math, p0, ids.at(0), true);
    CocheEleve(math, p1, ids.at(1), true);
    ASSERT_TRUE(Liste().Save());
    const QString profs =
        QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID = %1")
            .arg(math->Id);
    // Pupil rows do not carry the course; they hang on the teacher's row, so the count goes
    // through that table.
    const QString eleves = QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS_ELEVES WHERE "
                                          "MATIERESCLASSESPROF_ID IN (SELECT MATIERESCLASSESPROF_ID FROM "
                                          "MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID = %1)")
                               .arg(math->Id);
    ASSERT_EQ(Compte(profs), 2);
    ASSERT_EQ(Compte(eleves), 2);

    EnleveProfesseur(math, p0);
    EXPECT_EQ(math->GetProfesseurs()->FindByProfesseur(p0->Id), nullptr);
    // Asked from the side of p1: the first pupil was held by p0, and once p0 is gone from memory
    // nobody else holds that pupil.
    EXPECT_FALSE(math->IsEleveAutreProfesseur(ids.at(0), p1->Id)) << "the pupil is free again";
    EXPECT_EQ(Compte(profs), 2) << "nothing written before the save";
    EXPECT_EQ(Compte(eleves), 2);
    // A teacher added and removed before any save leaves nothing behind.
    AttribueProfesseur(math, Professeur(2));
    EnleveProfesseur(math, Professeur(2));
    ASSERT_TRUE(Liste().Save());
    // The save deletes p0 with the one pupil checked for that teacher, so both counts fall from 2
    // to 1. The third teacher was added and removed in between and never reaches the table.
    EXPECT_EQ(Compte(profs), 1);
    EXPECT_EQ(Compte(eleves), 1);
}

TEST_F(ProfesseursClasses, OptimisationGivesOneTeacherSubjectsTheirCommonTeacher)
{
    TProfesseur *p0 = Professeur(0);
    TProfesseur *p1 = Professeur(1);
    TMatiereClasse *seul = Ajoute(mfMath);
    TMatiereClasse *deux = Ajoute(mfFrancais);
    TMatiereClasse *religion = Ajoute(mfReligion);
    TMatiereClasse *sous = Ajoute(mfCatholique, nullptr, religion);
    TMatiereClasse *aucun = Ajoute(mfGym);
    AttribueProfesseur(seul, p0);
    // One pupil is recorded so that the optimisation also has a pupil row to remove, which the
    // last check looks for.
    CocheEleve(seul, p0, Eleves().at(0), true);
    AttribueProfesseur(deux, p0);
    AttribueProfesseur(deux, p1);
    AttribueProfesseur(sous, p1);
    ASSERT_TRUE(Liste().Save());
    const int avant = Compte(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS"));

    OptimiseProfesseurs(etat);
    const struct
    {
        const char *name;
        TMatiereClasse *mc;
        TProfesseur *commun;
        // Teachers left in the course's own list. When the single one becomes the common teacher
        // the list is emptied, so the same person is not held in both places.
        int professeurs;
    } cases[] = {
        {"one teacher", seul, p0, 0},
        {"two teachers unchanged", deux, nullptr, 2},
        {"sub-course with one teacher", sous, p1, 0},
        {"no teacher", aucun, nullptr, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.mc->Professeur, c.commun) << c.name;
        EXPECT_EQ(c.mc->GetProfesseurs()->Count(), c.professeurs) << c.name;
    }
    // The optimisation changes the objects in memory; the rows stay until the list is saved.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS")), avant);
    ASSERT_TRUE(Liste().Save());
    // Two rows go, those of the course and the sub-course that had one teacher each. The course
    // with two teachers keeps both of its rows.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS")), avant - 2);
    // Compte returns a single number from a query, so it can read the teacher's id as well as a
    // count.
    EXPECT_EQ(
        Compte(
            QStringLiteral("SELECT PROFID FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = %1").arg(seul->Id)),
        p0->Id);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS_ELEVES")), 0);
}

} // namespace
