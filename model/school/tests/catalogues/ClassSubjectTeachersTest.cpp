/*
 * Checks what hangs under one subject of a class: the teachers who share it, the pupils given to
 * each of them, and the competences it assesses. These lists are loaded when first asked for and
 * then cached, so several tests compare the loaded objects with the rows, before and after a save.
 * The competence tests are written once and run for two catalogues through a small structure
 * naming the types, table and counter of each. Stored identifiers matter throughout, because a row
 * may name a teacher or competence that its catalogue lacks.
 */
#include "model/school/tests/catalogues/ClassSubjectsFixture.h"

namespace {

// French (104, no main teacher) is shared by Martin (pupils 500, 501), Leroy
// (502) and a teacher missing from the catalogue (503).
class ClassSubjectTeachers : public ClassSubjects
{
protected:
    // Entry 3 names teacher 99, who does not exist, and still has pupil 503. Mathematics gets no
    // entry, which gives the tests a class subject without sharing.
    ClassSubjectTeachers()
    {
        Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, "
                            "PROFESSEUR_ID) VALUES (1, 104, 2), (2, 104, 3), (3, 104, 99)"));
        Exec(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) VALUES "
            "(1, 500), (1, 501), (2, 502), (3, 503)"));
        // Entries 1 to 3 were inserted directly, so the counter is set well past them. An entry
        // saved by a test takes 11, then 12.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 10 WHERE TABLE_NAME = 'MATIERESCLASSESPROF'"));
        list = List();
        french = list->FindById(FrancaisId);
        maths = list->FindById(MathsId);
    }

    // Counts the stored pupils of one teacher entry, whatever the loaded lists say.
    static int PupilRows(int entry)
    {
        return Rows(QStringLiteral("MATIERES_CLASSES_PROFS_ELEVES"),
                    QStringLiteral("MATIERESCLASSESPROF_ID = %1").arg(entry));
    }

    std::unique_ptr<TMatieresClasse> list;
    // This pointer and the next lead into the list above, which owns the objects.
    TMatiereClasse *french = nullptr;
    TMatiereClasse *maths = nullptr;
};

} // namespace

TEST_F(ClassSubjectTeachers, EntriesLoadTheirTeachersAndKeepTheStoredOneWhenMissing)
{
    TMatiereClasseProfesseurs *teachers = french->GetProfesseurs();
    // Asserted because the lines below read the three entries by index.
    ASSERT_EQ(Ids(*teachers), (QList<int>{1, 2, 3}));
    EXPECT_EQ(teachers->MatiereClasse, french);
    EXPECT_EQ(teachers->GetItem(0)->Professeur, Prof(2));
    EXPECT_EQ(teachers->GetItem(1)->Professeur, Prof(3));
    // The entry has no teacher object, but keeps the stored identifier 99, by which it is still
    // found two lines further down.
    EXPECT_EQ(teachers->GetItem(2)->Professeur, nullptr);
    EXPECT_EQ(teachers->FindByProfesseur(3), teachers->GetItem(1));
    EXPECT_EQ(teachers->FindByProfesseur(99), teachers->GetItem(2));
    EXPECT_EQ(teachers->FindByProfesseur(1), nullptr);
    EXPECT_EQ(french->GetProfesseurs(), teachers); // cached
    // A class subject without entries gives an empty list and not null.
    EXPECT_EQ(maths->GetProfesseurs()->Count(), 0);
}

TEST_F(ClassSubjectTeachers, ATeacherIsGivenOnceToAClassSubject)
{
    // Stands for the absent teacher 99. It is a local object, and it is refused, so the list never
    // keeps a pointer to it.
    TProfesseur missing;
    missing.Id = 99;
    const struct
    {
        TProfesseur *teacher;
        bool refused;
    } cases[] = {{Prof(2), true}, {&missing, true}, {Prof(1), false}, {Prof(1), true}};
    TMatiereClasseProfesseurs *teachers = french->GetProfesseurs();
    // The cases build on each other: teacher 1 is accepted the first time and refused the second.
    // Teacher 99 is refused by identifier, as its entry has no object to compare.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.teacher->Id);
        const int before = teachers->Count();
        try {
            french->AddProfesseur(c.teacher);
            EXPECT_FALSE(c.refused);
            // The count before the call is the index of the new entry, as entries are added at the
            // end.
            EXPECT_EQ(teachers->GetItem(before)->Professeur, c.teacher);
            EXPECT_EQ(teachers->GetItem(before)->State, osNew);
        } catch (const EProfAttribue &e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Ce professeur est déjà attribué à la matière de cette classe"));
            // The refusal comes before anything is added, so the count has not moved.
            EXPECT_EQ(teachers->Count(), before);
        }
    }
    // Saving the list of teachers is enough; the new entry takes 11, the counter's 10 plus one.
    ASSERT_TRUE(teachers->Save());
    EXPECT_EQ(
        Rows(QStringLiteral("MATIERES_CLASSES_PROFS"),
             QStringLiteral("MATIERESCLASSESPROF_ID = 11 AND MATIERESCLASSEID = 104 AND PROFESSEUR_ID = 1")),
        1);
    // The row of the teacher missing from the catalogue keeps its teacher.
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS"), QStringLiteral("PROFESSEUR_ID = 99")), 1);
}

TEST_F(ClassSubjectTeachers, TeachersAndPupilsOfANewClassSubjectTakeItsNewIdentifier)
{
    // The new class subject has no stored identifier yet, nor have the entries added to it, so the
    // pupils below hang from two levels that are still unsaved.
    TMatiereClasse *sport = list->Add(Nouvelle(EducationPhysique, 8));
    sport->AddProfesseur(Prof(1));
    sport->AddProfesseur(Prof(3));
    TMatiereClasseProfesseurs *teachers = sport->GetProfesseurs();
    teachers->GetItem(0)->GetEleves()->AddEleve(600);
    teachers->GetItem(0)->GetEleves()->AddEleve(601);
    teachers->GetItem(1)->GetEleves()->AddEleve(602);
    // One save has to store the three levels from the top down, since each row holds the
    // identifier given to the one above it.
    ASSERT_TRUE(list->Save());

    EXPECT_EQ(sport->Id, 201);
    EXPECT_EQ(Ids(*teachers), (QList<int>{11, 12}));
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS"), QStringLiteral("MATIERESCLASSEID = 201")), 2);
    // The two pupils of the first teacher follow entry 11 and the single pupil of the second
    // follows entry 12, so the identifiers were not crossed.
    EXPECT_EQ(PupilRows(11), 2);
    EXPECT_EQ(PupilRows(12), 1);
    EXPECT_EQ(CounterValue(QStringLiteral("MATIERESCLASSESPROF")), 12);
    // Every level must be marked as saved, or a later save would write the same rows again.
    EXPECT_FALSE(teachers->IsModified());
    EXPECT_FALSE(teachers->GetItem(0)->GetEleves()->IsModified());

    auto reread = List();
    TMatiereClasse *again = reread->FindById(201);
    // Read through a fresh list, so the result comes from the tables and not from the objects just
    // saved.
    ASSERT_EQ(again->GetProfesseurs()->Count(), 2);
    EXPECT_EQ(again->GetProfesseurs()->FindByProfesseur(1)->GetEleves()->Count(), 2);
    EXPECT_TRUE(again->GetProfesseurs()->FindByProfesseur(3)->GetEleves()->HasEleve(602));
}

TEST_F(ClassSubjectTeachers, AMainTeacherMakesTheClassSubjectUnshared)
{
    // Mathematics already has teacher 1 as its main teacher. The added entry is then ignored:
    // teacher 2 does not count as teaching it.
    maths->AddProfesseur(Prof(2));
    maths->GetProfesseurs()->GetItem(0)->GetEleves()->AddEleve(500);
    EXPECT_TRUE(maths->IsProfesseur(Prof(1)));
    EXPECT_FALSE(maths->IsProfesseur(Prof(2)));
    // Pupil 500 was given to teacher 2, yet the sharing matches zero pupils and not one, because
    // entries beside a main teacher are not counted.
    EXPECT_TRUE(maths->IsRepartitionComplete(0));
    EXPECT_FALSE(maths->IsRepartitionComplete(1));

    EXPECT_TRUE(french->IsProfesseur(Prof(2)));
    EXPECT_TRUE(french->IsProfesseur(Prof(3)));
    EXPECT_FALSE(french->IsProfesseur(Prof(1)));
    // A null teacher matches nothing, not even entry 3, which has no teacher object.
    EXPECT_FALSE(french->IsProfesseur(nullptr));
    TProfesseur sameIdOtherObject;
    sameIdOtherObject.Id = 2;
    // Teachers are compared here as objects, so one with the same identifier is not recognised.
    // Adding a teacher compares identifiers instead.
    EXPECT_FALSE(french->IsProfesseur(&sameIdOtherObject));
}

TEST_F(ClassSubjectTeachers, TheSharingIsCompleteWhenEveryPupilHasATeacher)
{
    const struct
    {
        int pupils;
        bool complete;
    } cases[] = {{4, true}, {3, false}, {5, false}, {0, false}};
    // French holds four pupils, 2 + 1 + 1, including the one whose teacher is missing. The count
    // must match exactly: 3 and 5 both give false, and so does 0.
    for (const auto &c : cases)
        EXPECT_EQ(french->IsRepartitionComplete(c.pupils), c.complete) << c.pupils;
}

TEST_F(ClassSubjectTeachers, APupilsTeacherIsTheOneWhoseListHoldsThePupilOrTheFirstOfATeam)
{
    // Starts with a teacher in it to show that the call empties the list before using it.
    QList<TProfesseur *> found{Prof(1)};
    const struct
    {
        int pupil;
        int teacher;
    } cases[] = {{500, 2}, {501, 2}, {502, 3}, {999, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pupil);
        // Without a team the answer comes from the entry holding the pupil, and the list stays
        // empty. Pupil 999 is in no entry and gives null, written as 0 in the cases.
        TProfesseur *teacher = french->GetProfesseurEleve(c.pupil, found);
        EXPECT_EQ(teacher ? teacher->Id : 0, c.teacher);
        EXPECT_TRUE(found.isEmpty());
    }
    EXPECT_EQ(french->GetProfesseurEleve(503, found), nullptr); // its teacher is not in the catalogue

    // With this flag the teachers work as a team, and which entry holds the pupil no longer
    // matters.
    french->FLG_GROUPE_ENSEIGNANT = true;
    for (int pupil : {500, 502, 999}) {
        EXPECT_EQ(french->GetProfesseurEleve(pupil, found), Prof(2)) << pupil;
        // Receives the whole team on each call without piling up from the last one. Entry 3 is
        // left out, since it has no teacher object to give.
        EXPECT_EQ(found, (QList<TProfesseur *>{Prof(2), Prof(3)}));
    }
    // Mathematics has no shared entries, so null comes back although it has a main teacher.
    EXPECT_EQ(maths->GetProfesseurEleve(500, found), nullptr);
}

TEST_F(ClassSubjectTeachers, APupilOfAnotherTeacherIsFoundByTheTeachersIdentifier)
{
    const struct
    {
        int pupil;
        int teacher;
        bool other;
    } cases[] = {{500, 2, false},  {500, 3, true}, {502, 3, false}, {502, 2, true},
                 {503, 99, false}, {503, 2, true}, {999, 2, false}};
    // True only when the pupil is in the list of a different identifier. Pupil 503 with teacher 99
    // gives false, as the stored identifier is used where there is no object, and pupil 999, in no
    // list at all, gives false too.
    for (const auto &c : cases)
        EXPECT_EQ(french->IsEleveAutreProfesseur(c.pupil, c.teacher), c.other) << c.pupil << "/" << c.teacher;
}

TEST_F(ClassSubjectTeachers, RemovingATeacherTakesItsPupilsWithIt)
{
    // Pupils on display go at once; the teacher row waits for the save.
    french->GetProfesseurs()->GetItem(0)->GetEleves();
    // The pupils of this entry were loaded by the line above, and that decides when their rows are
    // deleted.
    french->RemoveProfesseur(Prof(2));
    EXPECT_EQ(PupilRows(1), 0);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS"), QStringLiteral("MATIERESCLASSESPROF_ID = 1")),
              1);

    // Pupils never displayed go with their teacher row.
    french->RemoveProfesseur(Prof(3));
    // The pupils of entry 2 were never loaded, so their row is still there until the save below.
    EXPECT_EQ(PupilRows(2), 1);

    // A teacher added and removed before any save leaves nothing.
    french->AddProfesseur(Prof(1));
    french->RemoveProfesseur(Prof(1));
    // Removing a teacher who is no longer listed does nothing and raises no error.
    french->RemoveProfesseur(Prof(1));
    EXPECT_EQ(Ids(*french->GetProfesseurs()), QList<int>{3});

    ASSERT_TRUE(french->GetProfesseurs()->Save());
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS")), 1);
    // The save deleted the pupil row of entry 2 together with the entry, although those pupils
    // were never loaded.
    EXPECT_EQ(PupilRows(2), 0);
    EXPECT_EQ(PupilRows(3), 1);
    // The entry added and then removed never took an identifier, so the counter has not moved.
    EXPECT_EQ(CounterValue(QStringLiteral("MATIERESCLASSESPROF")), 10);
}

TEST_F(ClassSubjectTeachers, APupilIsGivenOnceToATeacherAndCanBeTakenBackBeforeASave)
{
    TMatiereClasseProfEleves *pupils = french->GetProfesseurs()->GetItem(0)->GetEleves();
    EXPECT_EQ(pupils->MatiereClasseProf, french->GetProfesseurs()->GetItem(0));
    try {
        pupils->AddEleve(500);
        // Reached only if the call above did not throw; without it a missing refusal would pass
        // unnoticed.
        ADD_FAILURE() << "pupil given twice";
    } catch (const EEleveAssigne &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Cet élève est déjà attribué à ce professeur pour la matière choisie"));
    }
    EXPECT_EQ(pupils->Count(), 2);
    // Pupil 999 is not in the list, so there is nothing to remove and nothing to save.
    pupils->RemoveEleve(999);
    EXPECT_FALSE(pupils->IsModified());

    // Added, taken back and added again before a save: one row, kept by the next saves.
    pupils->AddEleve(700);
    pupils->RemoveEleve(700);
    // Pupil 700 had no row yet, so taking it back leaves no deletion waiting and the list counts
    // as unchanged.
    EXPECT_FALSE(pupils->IsModified());
    pupils->AddEleve(700);
    ASSERT_TRUE(pupils->Save());
    // The second save must find nothing to do. The count below would show a second row, or none,
    // if the pupil kept the state of its first adding or removal.
    ASSERT_TRUE(pupils->Save());
    EXPECT_FALSE(pupils->IsModified());
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS_ELEVES"),
                   QStringLiteral("MATIERESCLASSESPROF_ID = 1 AND ELEVE_ID = 700")),
              1);

    // A stored pupil removed and given again keeps its row.
    pupils->RemoveEleve(500);
    pupils->AddEleve(500);
    ASSERT_TRUE(pupils->Save());
    // Pupils 500, 501 and 700: giving 500 back cancelled its removal, so the save neither deleted
    // nor doubled its row.
    EXPECT_EQ(PupilRows(1), 3);

    // Unlike RemoveEleve, this empties the table at once, with no save after it, and touches only
    // this entry's pupils.
    EXPECT_TRUE(french->GetProfesseurs()->GetItem(0)->ClearEleves());
    EXPECT_EQ(pupils->Count(), 0);
    EXPECT_EQ(PupilRows(1), 0);
    EXPECT_EQ(PupilRows(2), 1);
}

TEST_F(ClassSubjectTeachers, ReleasedTeacherListsShowTheDatabaseWhenAskedAgain)
{
    // Both lists are loaded here on purpose, so that the rows inserted next go unseen until the
    // lists are released.
    EXPECT_EQ(french->GetProfesseurs()->Count(), 3);
    EXPECT_EQ(maths->GetProfesseurs()->Count(), 0);
    Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, "
                        "PROFESSEUR_ID) VALUES (4, 104, 1), (5, 100, 3)"));
    EXPECT_EQ(french->GetProfesseurs()->Count(), 3);
    // Releases this class subject's list alone. Lists are asked for again through GetProfesseurs
    // after a release, not kept from before it.
    french->ReleaseProfesseurs();
    EXPECT_EQ(french->GetProfesseurs()->Count(), 4);
    // The release on the whole list reaches each class subject, so mathematics now shows entry 5.
    list->ReleaseProfesseurs();
    EXPECT_EQ(maths->GetProfesseurs()->Count(), 1);
}

// ---------------------------------------------------------------- competences

namespace {

// Names, for the ordinary competences, the types, table, key and counter that the shared tests
// need. CataloguePIA offers the same members, and a member added to one must be added to the
// other.
struct CatalogueCompetences
{
    using List = TMatiereClasseCompetences;
    using Catalogue = TCompetences;
    using Exist = EMatiereClasseCompetenceExist;
    // Added to the small numbers the tests use. The other catalogue adds 1000, so competence 2 is
    // stored as 2 here and as 1002 there, and mixing up the two shows.
    static constexpr int kBase = 0;
    static constexpr const char *kTable = "MATIERES_CLASSES_COMPETENCES";
    static constexpr const char *kKey = "MATIERESCLASSECOMPETENCE_ID";
    static constexpr const char *kCounter = "MATIERESCLASSESCOMPETENCE";
    static constexpr const char *kCatalogueRows =
        "INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE) VALUES "
        "(1, 'F', '1', 'Lire', '.'), (2, 'F', '2', 'Écrire', '.'), (3, 'F', '3', 'Parler', '.'), "
        "(4, 'F', '4', 'Écouter', '.')";
    static List *Get(TMatiereClasse *mc) { return mc->GetCompetences(); }
    // Tells whether the list has yet to be loaded. OtherAbsent asks the same of the other
    // catalogue's list, to show that loading one leaves the other alone.
    static bool Absent(const TMatiereClasse *mc) { return mc->CompetencesAbsentes(); }
    static bool OtherAbsent(const TMatiereClasse *mc) { return mc->CompetencesPIAAbsentes(); }
    // The list receives a plain pointer, so the catalogue must outlive its use.
    static void Use(TMatieresClasse &list, Catalogue *catalogue) { list.Competences = catalogue; }
};

struct CataloguePIA
{
    using List = TMatiereClasseCompetencesPIA;
    using Catalogue = TCompetencesPIA;
    using Exist = EMatiereClasseCompetencePIAExist;
    static constexpr int kBase = 1000;
    static constexpr const char *kTable = "MATIERES_CLASSES_COMPET_PIA";
    static constexpr const char *kKey = "MATIERES_CLASSES_COMPET_PIA_ID";
    static constexpr const char *kCounter = "MATIERES_CLASSES_COMPET_PIA";
    static constexpr const char *kCatalogueRows =
        "INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE) VALUES "
        "(1001, 'A', '1', 'Lire'), (1002, 'A', '2', 'Écrire'), (1003, 'A', '3', 'Parler'), "
        "(1004, 'A', '4', 'Écouter')";
    static List *Get(TMatiereClasse *mc) { return mc->GetCompetencesPIA(); }
    static bool Absent(const TMatiereClasse *mc) { return mc->CompetencesPIAAbsentes(); }
    static bool OtherAbsent(const TMatiereClasse *mc) { return mc->CompetencesAbsentes(); }
    static void Use(TMatieresClasse &list, Catalogue *catalogue) { list.CompetencesPIA = catalogue; }
};

// Maths (100) assesses competences 2 (position 2), 1 (position 1) and 9,
// which the catalogue lacks (position 3).
template <class T> class ClassSubjectCompetences : public ClassSubjects
{
protected:
    // Row identifiers run against positions: row 1 is at position 2 and row 2 at position 1, so
    // loading in row order would be noticed. Row 4 belongs to French and must survive whatever is
    // done to mathematics.
    ClassSubjectCompetences()
    {
        Exec(QString::fromUtf8(T::kCatalogueRows));
        Exec(QStringLiteral(
                 "INSERT INTO %1 (%2, COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (1, %3, 100, 2), "
                 "(2, %4, 100, 1), (3, %5, 100, 3), (4, %4, 104, 1)")
                 .arg(QString::fromLatin1(T::kTable), QString::fromLatin1(T::kKey))
                 .arg(T::kBase + 2)
                 .arg(T::kBase + 1)
                 .arg(T::kBase + 9));
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 10 WHERE TABLE_NAME = '%1'")
                 .arg(QString::fromLatin1(T::kCounter)));
        // Created after its rows are inserted, and given to the list before any competences are
        // asked for, because they look up their catalogue entry when they load.
        catalogue = std::make_unique<typename T::Catalogue>();
        list = List();
        T::Use(*list, catalogue.get());
        maths = list->FindById(MathsId);
    }

    // Turns a test's small number into the catalogue's object by adding the base.
    auto *Comp(int n) const { return catalogue->FindById(T::kBase + n); }

    // The competence identifiers of the class subject's rows, in position order.
    QList<int> Stored(int classSubject = MathsId) const
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(
            QStringLiteral("SELECT COMPETENCE_ID, POS FROM %1 WHERE MATIERESCLASSE_ID = %2 ORDER BY POS")
                .arg(QString::fromLatin1(T::kTable))
                .arg(classSubject));
        q.Open();
        QList<int> ids;
        // Besides collecting the identifiers, the loop checks that the stored positions run 1, 2,
        // 3 without a gap or a repeat.
        for (int pos = 1; !q.Eof(); q.Next(), ++pos) {
            EXPECT_EQ(q.Fields(1).AsInteger(), pos);
            ids << q.Fields(0).AsInteger() - T::kBase;
        }
        return ids;
    }

    // Gives the loaded order in small numbers, with -1 for an item whose competence the catalogue
    // lacks.
    static QList<int> Order(const typename T::List &competences)
    {
        QList<int> ids;
        for (int i = 0; i < competences.Count(); ++i) {
            const auto *c = competences.GetItem(i)->Competence;
            ids << (c ? c->Id - T::kBase : -1);
        }
        return ids;
    }

    // Declared before the list, so it is destroyed after it: the list and its items hold pointers
    // into the catalogue.
    std::unique_ptr<typename T::Catalogue> catalogue;
    std::unique_ptr<TMatieresClasse> list;
    TMatiereClasse *maths = nullptr;
};

using Catalogues = ::testing::Types<CatalogueCompetences, CataloguePIA>;
// Runs each typed test below once per catalogue, each time with a fresh fixture.
TYPED_TEST_SUITE(ClassSubjectCompetences, Catalogues);

} // namespace

TYPED_TEST(ClassSubjectCompetences, LoadInPositionOrderWithTheirCatalogueCompetences)
{
    EXPECT_TRUE(TypeParam::Absent(this->maths));
    auto *competences = TypeParam::Get(this->maths);
    // Asking for the list is what loads it; the question itself, asked just before, did not.
    EXPECT_FALSE(TypeParam::Absent(this->maths));
    EXPECT_TRUE(TypeParam::OtherAbsent(this->maths));
    EXPECT_EQ(TypeParam::Get(this->maths), competences);
    EXPECT_EQ(competences->MatiereClasse, this->maths);

    EXPECT_EQ(this->Order(*competences), (QList<int>{1, 2, -1}));
    EXPECT_EQ(competences->GetCompetence(0), this->Comp(1));
    // Null has two meanings here: item 2 exists without a catalogue entry, while 3 and -1 are
    // outside the list. The stored identifier of item 2 is still available, as checked below.
    EXPECT_EQ(competences->GetCompetence(2), nullptr);
    EXPECT_EQ(competences->GetCompetence(3), nullptr);
    EXPECT_EQ(competences->GetCompetence(-1), nullptr);
    EXPECT_EQ(competences->GetItem(2)->COMPETENCE_ID, TypeParam::kBase + 9);
    // Positions count from 1, whereas items are numbered from 0. A competence that is absent gives
    // -1.
    EXPECT_EQ(competences->GetPosition(this->Comp(2)), 2);
    EXPECT_EQ(competences->GetPosition(this->Comp(3)), -1);
    EXPECT_TRUE(competences->Contains(this->Comp(1)));
    EXPECT_FALSE(competences->Contains(this->Comp(4)));
}

TYPED_TEST(ClassSubjectCompetences, ACompetenceIsGivenOnceAndMovesKeepPositionsOneToN)
{
    auto *competences = TypeParam::Get(this->maths);
    try {
        // Competence 1 is already at position 1; asking for another position does not make it
        // acceptable.
        competences->AddCompetence(this->Comp(1), 9);
        ADD_FAILURE() << "competence given twice";
    } catch (const typename TypeParam::Exist &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cette compétence est déjà attribuée"));
    }
    EXPECT_EQ(competences->Count(), 3);

    // The first item cannot go up nor the last one down. Both calls leave the list unmodified, so
    // no save is called for.
    competences->MoveUp(this->Comp(1));
    competences->MoveDown(nullptr); // the last item, whose competence the catalogue lacks
    EXPECT_FALSE(competences->IsModified());

    // Added at position 4, the new competence follows the item without a catalogue entry, and one
    // move up exchanges the two: 1, 2, 3, -1.
    competences->AddCompetence(this->Comp(3), 4);
    competences->MoveUp(this->Comp(3));
    EXPECT_EQ(this->Order(*competences), (QList<int>{1, 2, 3, -1}));
    competences->MoveDown(this->Comp(1));
    EXPECT_EQ(this->Order(*competences), (QList<int>{2, 1, 3, -1}));
    for (int i = 0; i < competences->Count(); ++i)
        EXPECT_EQ(competences->GetItem(i)->POS, i + 1);
    ASSERT_TRUE(competences->Save());

    // The row whose competence the catalogue lacks keeps it.
    EXPECT_EQ(this->Stored(), (QList<int>{2, 1, 3, 9}));
    // Only the added competence took an identifier; the moved ones kept their rows.
    EXPECT_EQ(this->CounterValue(QString::fromLatin1(TypeParam::kCounter)), 11);
    EXPECT_EQ(this->Stored(ClassSubjects::FrancaisId), QList<int>{1});
}

TYPED_TEST(ClassSubjectCompetences, RemovedCompetencesGoAtTheSave)
{
    auto *competences = TypeParam::Get(this->maths);
    competences->RemoveCompetence(this->Comp(2));
    // Competence 4 is not in the list yet, so this call has no effect. The next two lines add it
    // and take it away before any save.
    competences->RemoveCompetence(this->Comp(4));
    competences->AddCompetence(this->Comp(4), 3);
    competences->RemoveCompetence(this->Comp(4));
    EXPECT_EQ(this->Order(*competences), (QList<int>{1, -1}));
    // The table still has its three rows, as a removal waits for the save.
    EXPECT_EQ(this->Stored().size(), 3);
    ASSERT_TRUE(competences->Save());
    EXPECT_EQ(this->Rows(QString::fromLatin1(TypeParam::kTable), QStringLiteral("MATIERESCLASSE_ID = 100")),
              2);
    // No identifier was used for the competence added and removed in between.
    EXPECT_EQ(this->CounterValue(QString::fromLatin1(TypeParam::kCounter)), 10);

    // Given back, an item the list kept is the list's own again.
    auto *again = competences->AddCompetence(this->Comp(4), 3);
    competences->RemoveCompetence(this->Comp(4));
    // The removed item was kept by the list and not destroyed, so the pointer can be handed back
    // and the same object is returned.
    EXPECT_EQ(competences->Add(again), again);
    ASSERT_TRUE(competences->Save());
    EXPECT_EQ(this->Rows(QString::fromLatin1(TypeParam::kTable), QStringLiteral("MATIERESCLASSE_ID = 100")),
              3);
}

TYPED_TEST(ClassSubjectCompetences, WithoutCatalogueTheStoredCompetencesAreKept)
{
    // Has to come before the competences are first loaded, since they take their catalogue entries
    // at that moment.
    TypeParam::Use(*this->list, nullptr);
    auto *competences = TypeParam::Get(this->maths);
    EXPECT_EQ(this->Order(*competences), (QList<int>{-1, -1, -1}));
    // Renumbering and saving put the rows through a write while no catalogue entry is known. Each
    // must keep its stored identifier and not be written back empty.
    competences->Renumeroter();
    ASSERT_TRUE(competences->Save());
    EXPECT_EQ(this->Stored(), (QList<int>{1, 2, 9}));
}

TEST_F(ClassSubjects, ReleasedCataloguesLeaveNoCompetenceBehind)
{
    Exec(
        QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, LIBELLE2, LIBELLE) VALUES (1, 'Lire', '.')"));
    Exec(QStringLiteral(
        "INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, COMPETENCE_ID, "
        "MATIERESCLASSE_ID, POS) VALUES (1, 1, 100, 1)"));
    auto list = List();
    auto catalogue = std::make_unique<TCompetences>();
    auto pia = std::make_unique<TCompetencesPIA>();
    list->Competences = catalogue.get();
    list->CompetencesPIA = pia.get();
    TMatiereClasse *maths = list->FindById(MathsId);
    EXPECT_EQ(maths->GetCompetences()->GetCompetence(0), catalogue->FindById(1));
    // Loads this list too, though it has no rows, so that the release has something to clear for
    // both catalogues.
    maths->GetCompetencesPIA();

    // Must come before the catalogues are destroyed, because the loaded items point into them.
    list->ReleaseCompetences();
    catalogue.reset();
    pia.reset();
    EXPECT_TRUE(maths->CompetencesAbsentes());
    EXPECT_TRUE(maths->CompetencesPIAAbsentes());
    // The list forgets the catalogues as well; otherwise the next loading would look up entries in
    // destroyed objects.
    EXPECT_EQ(list->Competences, nullptr);
    EXPECT_EQ(list->CompetencesPIA, nullptr);
    // Asked for again, the competences are read from the table without a catalogue: the entry is
    // null, but the stored identifier 1 is still there.
    EXPECT_EQ(maths->GetCompetences()->GetCompetence(0), nullptr);
    EXPECT_EQ(maths->GetCompetences()->GetItem(0)->COMPETENCE_ID, 1);
}
