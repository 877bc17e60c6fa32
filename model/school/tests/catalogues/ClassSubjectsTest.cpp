/*
 * Exercises the timetable list of one class against the database tables, from loading and lookups
 * through editing, ordering and deletion to saving. Most tests load a list, change it in memory,
 * save, and then look at the rows directly or through a second list, so a mistake in memory cannot
 * hide one in the tables. Two conventions run through them: an edited item is handed to Add again
 * to be marked as modified, and deletions wait in Deleted until Save. New items have key -1 until
 * a save succeeds.
 */
#include "model/school/tests/catalogues/ClassSubjectsFixture.h"

#include "core/base/Messages.h"

// The stored positions are 1, 2, 3, 3, 3 and 5. Religion (101) and its two religions share
// position 3, so position alone cannot order them; the root has to come first.
TEST_F(ClassSubjects, LoadKeepsRootsBeforeTheSubSubjectsSharingTheirPosition)
{
    auto list = List();
    EXPECT_EQ(Ids(*list),
              (QList<int>{MathsId, FrancaisId, ReligionId, CatholiqueId, IslamiqueId, HistoireId}));
    EXPECT_EQ(list->GetItem(2)->Parent, nullptr);
    EXPECT_EQ(list->GetItem(3)->Parent, list->FindById(ReligionId));
    EXPECT_EQ(list->GetItem(4)->Parent, list->FindById(ReligionId));
    EXPECT_EQ(list->GetItem(3)->Professeur, Prof(2));
    EXPECT_EQ(list->GetItem(4)->Professeur, nullptr);
    EXPECT_EQ(list->FindById(HistoireId)->TYPE_MATIERE, 10); // stored as the digit "A"
    EXPECT_EQ(list->FindById(FrancaisId)->TYPE_MATIERE, 3);
    for (int i = 0; i < list->Count(); ++i) {
        EXPECT_EQ(list->GetItem(i)->Owner, list.get());
        // Filling the fields during a load must not count as a change, or the next save would
        // rewrite untouched rows.
        EXPECT_EQ(list->GetItem(i)->State, osNoChange);
    }

    const TMatiereClasse *maths = list->FindById(MathsId);
    EXPECT_EQ(maths->Matiere, Sujet(Maths));
    // The main teacher and the further teachers come from different columns: PROFID is 1, PROFID1
    // is 3, PROFID2 is 2 and PROFID3 is empty. The values differ, so a shift by one column would
    // be noticed.
    EXPECT_EQ(maths->Professeur, Prof(1));
    EXPECT_EQ(maths->Professeur1, Prof(3));
    EXPECT_EQ(maths->Professeur2, Prof(2));
    EXPECT_EQ(maths->Professeur3, nullptr);
    EXPECT_EQ(maths->CODE_MATIERE, QStringLiteral("MATH"));
    EXPECT_DOUBLE_EQ(maths->NB_HEURE_MATIERE, 4.5);
    EXPECT_EQ(maths->SEUIL, 50);
    EXPECT_EQ(maths->MAX_PERIODE, 20);
    EXPECT_EQ(maths->MAX_BILAN, 40);
    EXPECT_EQ(maths->MAX_BILAN2, 60);
    EXPECT_TRUE(maths->TYPE_EI);
    EXPECT_FALSE(maths->FLG_NOT_EXAM);
    EXPECT_TRUE(maths->FLG_EPREUVE_CERTIF);
    EXPECT_EQ(maths->FONCTION_ID, 11);
    EXPECT_EQ(maths->FONCTION_ID8, 18);
    EXPECT_EQ(maths->TYPE_STATUT_PROF, 1);
    EXPECT_EQ(maths->TYPE_STATUT_PROF8, 3);
    EXPECT_DOUBLE_EQ(maths->NB_HEURE_PROF, 2.5);
    EXPECT_DOUBLE_EQ(maths->HEURE_PROF1, 1.5);
    EXPECT_DOUBLE_EQ(maths->HEURE_PROF8, 0.5);
    EXPECT_TRUE(maths->FLG_GROUPE_PROF);
    EXPECT_FALSE(maths->FLG_GROUPE_ENSEIGNANT);
    EXPECT_TRUE(maths->FLG_FORMATION_COMMUNE);
    EXPECT_EQ(list->FindById(ReligionId)->TYPE_DIVISION, 1);

    // The codes are values of the select, not part of its text.
    auto quoted = List(QStringLiteral("5 P'A"), QStringLiteral("X"));
    EXPECT_EQ(Ids(*quoted), QList<int>{111});
    // Same class and grid as the main timetable, so the year alone separates row 110 from the six
    // rows of 2024.
    EXPECT_EQ(Ids(*List(QStringLiteral("1 D2 3 G"), QStringLiteral("G3"), 2023)), QList<int>{110});
    EXPECT_EQ(List(QStringLiteral("1 D2 3 G' OR ''='"), QStringLiteral("G3"))->Count(), 0);
}

TEST_F(ClassSubjects, ASubSubjectStoredAtAnEarlierPositionStillFindsItsParent)
{
    // Position 0 puts the Islamic course ahead of its own root. A load that linked parents while
    // walking the rows once would not have met row 101 yet.
    Exec(QStringLiteral("UPDATE MATIERES_CLASSES SET POS = 0 WHERE MATIERESCLASSEID = 103"));
    auto list = List();
    EXPECT_EQ(list->GetItem(0)->Id, IslamiqueId);
    EXPECT_EQ(list->GetItem(0)->Parent, list->FindById(ReligionId));
}

// Each case breaks one reference: the subject of history, then the main teacher of French. The
// load must end in an exception with the matching message and must not return a shortened list.
TEST_F(ClassSubjects, UnknownSubjectsAndMainTeachersStopTheLoad)
{
    const struct
    {
        const char *change;
        const char *message;
    } cases[] = {
        {"UPDATE MATIERES_CLASSES SET MATIEREID = 99 WHERE MATIERESCLASSEID = 105",
         "La matière assignée à la classe n'existe pas dans la liste des matières disponibles"},
        {"UPDATE MATIERES_CLASSES SET PROFID = 99 WHERE MATIERESCLASSEID = 104",
         "Le professeur assignée à la classe n'existe pas dans la liste des professeurs disponibles"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        Exec(QString::fromLatin1(c.change));
        try {
            List();
            ADD_FAILURE() << "loaded";
        } catch (const EDistributor &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        // Undoes the change before the next case. Otherwise the broken subject of the first case
        // would still be there and its message would hide the one expected from the second.
        Exec(QStringLiteral(
            "UPDATE MATIERES_CLASSES SET MATIEREID = 11, PROFID = NULL WHERE MATIERESCLASSEID = 105"));
        Exec(QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = NULL WHERE MATIERESCLASSEID = 104"));
    }
}

TEST_F(ClassSubjects, AFurtherTeacherMissingFromTheCatalogueEndsOnlyThatRowsFurtherTeachers)
{
    // The empty PROFID2 is simply skipped, but teacher 99 in PROFID3 is unknown and ends the
    // reading of this row's further teachers. Leroy in PROFID4 exists and is still left out.
    // Unlike an unknown main teacher, this does not stop the load.
    Exec(QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID1 = 2, PROFID2 = NULL, PROFID3 = 99, PROFID4 = 3 "
                        "WHERE MATIERESCLASSEID = 104"));
    // History comes after French in the list, so its further teacher shows that reading resumes
    // normally with the next row.
    Exec(QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID1 = 3 WHERE MATIERESCLASSEID = 105"));
    auto list = List();
    const TMatiereClasse *french = list->FindById(FrancaisId);
    EXPECT_EQ(french->Professeur1, Prof(2));
    EXPECT_EQ(french->Professeur2, nullptr);
    EXPECT_EQ(french->Professeur3, nullptr);
    EXPECT_EQ(french->Professeur4, nullptr);
    EXPECT_EQ(list->FindById(HistoireId)->Professeur1, Prof(3));
}

TEST_F(ClassSubjects, AnOlderTableWithoutTheLaterColumnsLoadsAndSaves)
{
    Exec(QStringLiteral("DROP TABLE MATIERES_CLASSES"));
    // This table has no SEUIL, no maxima and no further teacher columns, so both loading and
    // saving meet fields without a column.
    Exec(QStringLiteral(
        "CREATE TABLE MATIERES_CLASSES (MATIERESCLASSEID INTEGER PRIMARY KEY, MATIEREID INTEGER, "
        "PROFID INTEGER, TYPE_MATIERE VARCHAR(1), NB_HEURE_MATIERE FLOAT, ROOT_MATIERECLASSE INTEGER, "
        "TYPE_DIVISION INTEGER, "
        "POS INTEGER, CODE_MATIERE VARCHAR(20), TYPE_EI INTEGER, FLG_NOT_EXAM INTEGER, "
        "FLG_EPREUVE_CERTIF INTEGER, FLG_GROUPE_ENSEIGNANT INTEGER, FLG_FORMATION_COMMUNE INTEGER, "
        "CODEETUDE VARCHAR(10), CODEGRILLE VARCHAR(18), ANNEESCOLAIRE INTEGER)"));
    Exec(QStringLiteral(
        "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, POS, FLG_NOT_EXAM, CODEETUDE, "
        "CODEGRILLE, ANNEESCOLAIRE) VALUES (1, 1, 1, 1, '1 D2 3 G', 'G3', 2024)"));
    auto list = List();
    ASSERT_EQ(list->Count(), 1);
    // The guarded run keeps what it read before its first missing column.
    EXPECT_TRUE(list->GetItem(0)->FLG_NOT_EXAM);
    // The threshold has no column to come from and stays at 0.
    EXPECT_EQ(list->GetItem(0)->SEUIL, 0);

    TMatiereClasse *added = list->Add(Nouvelle(Histoire, 2));
    // Neither this maximum nor the further teacher can be stored here. The save has to pass over
    // them and still write the flag, whose column exists.
    added->MAX_PERIODE = 20;
    added->Professeur1 = Prof(1);
    added->FLG_NOT_EXAM = true;
    ASSERT_TRUE(list->Save());
    // Count is used to fetch one number from the query: the result 1 is the flag's value, not a
    // number of rows.
    EXPECT_EQ(Count(QStringLiteral("SELECT FLG_NOT_EXAM FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = 201")),
              1);
}

TEST_F(ClassSubjects, NewClassSubjectsDrawIdsAndWriteEveryColumn)
{
    // No rows exist for this class and grid, so the list starts empty and what the second load
    // finds comes from this save.
    auto list = List(QStringLiteral("2 D1"), QStringLiteral("G2"));
    TMatiereClasse *root = Nouvelle(EducationPhysique, 4);
    root->Professeur = Prof(3);
    root->Professeur8 = Prof(2);
    // The column holds one character, so kinds above 9 continue with letters: 10 is A, 11 is B and
    // 12 is C, the value checked below.
    root->TYPE_MATIERE = 12;
    root->NB_HEURE_MATIERE = 3.5;
    root->CODE_MATIERE = QStringLiteral("EP");
    root->MAX_BILAN2 = 80;
    root->FLG_GROUPE_ENSEIGNANT = true;
    root->FONCTION_ID3 = 7;
    root->TYPE_STATUT_PROF2 = 2;
    root->HEURE_PROF4 = 1.25;
    ASSERT_EQ(list->Add(root), root);
    // The child gets no position of its own; the 4 found after rereading comes from its parent.
    TMatiereClasse *girls = list->AddSousMatiere(root, Nouvelle(GymFilles));
    ASSERT_TRUE(list->Save());

    // The root has to draw its key before the child is written, because the child's row stores
    // that key, 201, as its ROOT_MATIERECLASSE.
    EXPECT_EQ(root->Id, 201);
    EXPECT_EQ(girls->Id, 202);
    EXPECT_EQ(CounterValue(QStringLiteral("MATIERES_CLASSES")), 202);
    EXPECT_FALSE(list->IsModified());
    const QString where = QStringLiteral(" FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = ");
    EXPECT_EQ(Value(QStringLiteral("SELECT TYPE_MATIERE") + where + QStringLiteral("201")).toString(),
              QStringLiteral("C"));
    EXPECT_EQ(Value(QStringLiteral("SELECT ROOT_MATIERECLASSE") + where + QStringLiteral("202")).toInt(),
              201);
    // Absent links and an untouched TYPE_EI must give no valid value. A stored 0 or -1 would look
    // like a reference to a real row.
    EXPECT_FALSE(
        Value(QStringLiteral("SELECT ROOT_MATIERECLASSE") + where + QStringLiteral("201")).isValid());
    EXPECT_FALSE(Value(QStringLiteral("SELECT PROFID") + where + QStringLiteral("202")).isValid());
    EXPECT_FALSE(Value(QStringLiteral("SELECT TYPE_EI") + where + QStringLiteral("202")).isValid());
    EXPECT_EQ(Value(QStringLiteral("SELECT FLG_GROUPE_ENSEIGNANT") + where + QStringLiteral("201")).toInt(),
              1);
    EXPECT_EQ(Value(QStringLiteral("SELECT CODEETUDE") + where + QStringLiteral("202")).toString(),
              QStringLiteral("2 D1"));

    auto reread = List(QStringLiteral("2 D1"), QStringLiteral("G2"));
    ASSERT_EQ(reread->Count(), 2);
    const TMatiereClasse *r = reread->FindById(201);
    // Only the main and the eighth teacher were set. Getting the eighth back shows that empty
    // teacher columns in between do not end the reading.
    EXPECT_EQ(r->Professeur, Prof(3));
    EXPECT_EQ(r->Professeur8, Prof(2));
    EXPECT_EQ(r->TYPE_MATIERE, 12);
    EXPECT_DOUBLE_EQ(r->NB_HEURE_MATIERE, 3.5);
    EXPECT_EQ(r->CODE_MATIERE, QStringLiteral("EP"));
    EXPECT_EQ(r->MAX_BILAN2, 80);
    EXPECT_EQ(r->FONCTION_ID3, 7);
    EXPECT_EQ(r->TYPE_STATUT_PROF2, 2);
    EXPECT_DOUBLE_EQ(r->HEURE_PROF4, 1.25);
    // The test did not set this value: adding the sub-subject gave the physical education course
    // division 2, and the save kept it.
    EXPECT_EQ(r->TYPE_DIVISION, 2);
    EXPECT_EQ(reread->FindById(202)->Parent, r);
    EXPECT_EQ(reread->FindById(202)->POS, 4);
}

TEST_F(ClassSubjects, AClassSubjectWithoutSubjectIsNotAdded)
{
    auto list = List();
    // A local object with no subject. Add refuses it with a null result, so the list must neither
    // keep a pointer to it nor count itself as changed.
    TMatiereClasse orphan(professeurs.get());
    EXPECT_EQ(list->Add(&orphan), nullptr);
    EXPECT_EQ(list->Count(), 6);
    EXPECT_FALSE(list->IsModified());
}

TEST_F(ClassSubjects, LookupsScanTheListInOrder)
{
    auto list = List();
    TMatiereClasse *religion = list->FindById(ReligionId);
    TMatiereClasse *catholic = list->FindById(CatholiqueId);

    // Finding by subject also reaches sub-subjects, whereas HasMatiereRacine below accepts a
    // subject only where it stands as a root.
    EXPECT_EQ(list->FindByMatiere(Sujet(Islamique)), list->FindById(IslamiqueId));
    EXPECT_EQ(list->FindByMatiere(Sujet(Anglais)), nullptr);
    EXPECT_TRUE(list->HasMatiereRacine(Sujet(Religion)));
    EXPECT_FALSE(list->HasMatiereRacine(Sujet(Catholique)));
    EXPECT_TRUE(list->HasSousMatiere(religion, Sujet(Catholique)));
    EXPECT_FALSE(list->HasSousMatiere(religion, Sujet(Maths)));
    EXPECT_TRUE(list->HasSousMatieres(religion));
    EXPECT_FALSE(list->HasSousMatieres(catholic));
    EXPECT_TRUE(list->Contains(catholic));
    TMatiereClasse stranger(professeurs.get());
    EXPECT_FALSE(list->Contains(&stranger));
    EXPECT_EQ(list->FindReligion(), religion);
    EXPECT_EQ(list->FindFillesGarcons(), nullptr);
    EXPECT_EQ(list->FindBySousMatiere(1), nullptr);
    // The arguments are matched with the subject's kind, its sub-kind and its link code. Islam is
    // 1, 0 and I; a lower-case i or kind 2 finds nothing.
    EXPECT_EQ(list->FindSousMatiereParLien(1, 0, QStringLiteral("I")), list->FindById(IslamiqueId));
    EXPECT_EQ(list->FindSousMatiereParLien(1, 0, QStringLiteral("i")), nullptr);
    EXPECT_EQ(list->FindSousMatiereParLien(2, 0, QStringLiteral("I")), nullptr);
    EXPECT_EQ(list->GetMatiereParent(Sujet(Catholique)), Sujet(Religion));
    EXPECT_EQ(list->GetMatiereParent(Sujet(Religion)), nullptr);
    // The name matches on a part of the subject's name and respects case. Religion occurs in three
    // names and the first in list order, the root, wins; islam is found inside Religion islamique;
    // religion in lower case occurs in none.
    EXPECT_EQ(list->FindMatiereParNom(QStringLiteral("Religion")), Sujet(Religion));
    EXPECT_EQ(list->FindMatiereParNom(QStringLiteral("islam")), Sujet(Islamique));
    EXPECT_EQ(list->FindMatiereParNom(QStringLiteral("religion")), nullptr);
    // The sum, 15.5, takes in the sub-subjects' hours as well as those of their common course.
    EXPECT_DOUBLE_EQ(list->GetTotalHeures(), 4.5 + 5 + 2 + 1 + 1 + 2);

    QStringList names{QStringLiteral("déjà là")};
    // The entry already in the list must disappear: the call replaces the content and fills in the
    // roots alone.
    list->GetListeMatieres(names);
    EXPECT_EQ(names, (QStringList{"Mathématique", "Français", "Religion", "Histoire"}));

    // Languages: a common course and one of its courses.
    TMatiereClasse *languages = list->Add(Nouvelle(Langues, 6));
    list->AddSousMatiere(languages, Nouvelle(Neerlandais));
    // The same lookup gave null earlier; the languages course has sub-kind 1 and is now the first
    // to match.
    EXPECT_EQ(list->FindBySousMatiere(1), languages);
    EXPECT_EQ(list->FindSousMatiereParLien(2, 1, QStringLiteral("N")), list->GetItem(list->Count() - 1));
}

// A sub-subject's name is prefixed with its common course for religion, languages and physical
// education. The language variant drops the prefix for religion but keeps it for the other two.
TEST_F(ClassSubjects, DisplayNamesJoinTheCommonCourseForItsCategories)
{
    auto list = List();
    TMatiereClasse *languages = list->Add(Nouvelle(Langues, 6));
    TMatiereClasse *english = list->AddSousMatiere(languages, Nouvelle(Anglais));
    TMatiereClasse *sport = list->Add(Nouvelle(EducationPhysique, 7));
    TMatiereClasse *girls = list->AddSousMatiere(sport, Nouvelle(GymFilles));
    // History is placed under physical education although its own kind is 0. Its plain name in the
    // table shows that having a parent is not enough for the joined form.
    TMatiereClasse *odd = list->AddSousMatiere(sport, Nouvelle(Histoire));

    const struct
    {
        const TMatiereClasse *classSubject;
        const char *name;
        const char *languageName;
    } cases[] = {
        {list->FindById(MathsId), "Mathématique", "Mathématique"},
        {list->FindById(ReligionId), "Religion", "Religion"},
        {list->FindById(CatholiqueId), "Religion : Religion catholique", "Religion catholique"},
        {english, "Langue moderne 1 : Anglais", "Langue moderne 1 : Anglais"},
        {girls, "Éducation physique : Gymnastique filles", "Éducation physique : Gymnastique filles"},
        {odd, "Histoire", "Histoire"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.classSubject->GetDisplayName(), QString::fromUtf8(c.name));
        EXPECT_EQ(c.classSubject->GetDisplayNameLangue(), QString::fromUtf8(c.languageName));
    }
}

// Kind 3 is not evaluated whatever its threshold; other kinds need a threshold of at least 1. So 3
// with 50 is refused, 0 with 0 is refused and 0 with 1 is accepted.
TEST_F(ClassSubjects, AThresholdCompetenceOrAThresholdBelowOneIsNotEvaluated)
{
    const struct
    {
        int kind;
        int threshold;
        bool evaluated;
    } cases[] = {{3, 50, false}, {0, 0, false}, {0, -5, false}, {0, 1, true}, {10, 50, true}, {4, 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.threshold);
        // The check depends on the kind and threshold alone, so the object can be built without a
        // teacher catalogue.
        TMatiereClasse mc(nullptr);
        mc.TYPE_MATIERE = static_cast<std::uint8_t>(c.kind);
        mc.SEUIL = c.threshold;
        EXPECT_EQ(mc.IsEvaluee(), c.evaluated);
    }
}

TEST_F(ClassSubjects, EvaluatedSubjectsAreRootsOrTheCommonCourseOfACompositeSubject)
{
    auto list = List();
    // A composite subject is a temporary object that points to the real sub-subject through
    // MatiereEnfant. Asking for Catholicism directly gives false, but asking through the composite
    // looks at the religion course, whose threshold is 50.
    TMatiere catholicUnderReligion;
    catholicUnderReligion.MatiereEnfant = Sujet(Catholique);
    catholicUnderReligion.MatiereParent = Sujet(Religion);
    TMatiere islamicUnderReligion;
    islamicUnderReligion.MatiereEnfant = Sujet(Islamique);

    EXPECT_TRUE(list->IsMatiereEvaluee(Sujet(Maths)));
    EXPECT_FALSE(list->IsMatiereEvaluee(Sujet(Francais)));   // threshold competence
    EXPECT_FALSE(list->IsMatiereEvaluee(Sujet(Histoire)));   // threshold 0
    EXPECT_FALSE(list->IsMatiereEvaluee(Sujet(Catholique))); // only a sub-subject
    EXPECT_FALSE(list->IsMatiereEvaluee(Sujet(Anglais)));
    EXPECT_TRUE(list->IsMatiereEvaluee(&catholicUnderReligion));
    // The Islamic course keeps its own threshold of 50. The answer turning false shows that the
    // common course decides.
    list->FindById(ReligionId)->SEUIL = 0;
    EXPECT_FALSE(list->IsMatiereEvaluee(&islamicUnderReligion));
}

// A plain subject gives its own class subject, and a composite one gives the common course,
// provided the teacher takes the sub-subject. Martin teaches Catholicism (102), so the composite
// leads him to religion (101), although that course itself has no main teacher.
TEST_F(ClassSubjects, TheClassSubjectOfATeacherIsTheCommonCourseForACompositeSubject)
{
    auto list = List();
    TMatiere catholicUnderReligion;
    catholicUnderReligion.MatiereEnfant = Sujet(Catholique);
    catholicUnderReligion.TYPE_SOUSMATIERE = 0;
    TMatiere catholicOfAnotherSubType;
    // The same child with sub-kind 2, which differs from the 0 of the stored subjects, must find
    // nothing.
    catholicOfAnotherSubType.MatiereEnfant = Sujet(Catholique);
    catholicOfAnotherSubType.TYPE_SOUSMATIERE = 2;
    // Islam is taught by a teacher of the teacher list, not a main teacher.
    list->FindById(IslamiqueId)->AddProfesseur(Prof(3));

    const struct
    {
        const TMatiere *subject;
        int teacher;
        // Zero means that nothing is found; no row of the fixture has that key. Martin gets 0 for
        // mathematics although he is one of its further teachers, so those columns do not count
        // here.
        int expected;
    } cases[] = {
        {Sujet(Maths), 1, MathsId},           {Sujet(Maths), 2, 0},
        {Sujet(Catholique), 2, CatholiqueId}, {&catholicUnderReligion, 2, ReligionId},
        {&catholicUnderReligion, 1, 0},       {&catholicOfAnotherSubType, 2, 0},
        {Sujet(Islamique), 3, IslamiqueId},   {Sujet(Anglais), 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.teacher << " " << c.expected);
        const TMatiereClasse *found = list->FindPourProfesseur(Prof(c.teacher), c.subject);
        EXPECT_EQ(found ? found->Id : 0, c.expected);
    }
}

// Adding under a parent overwrites the child's position, 2 becoming 7, and copies the common
// training flag. It also sets the parent's division: 1 under religion and languages, 2 under the
// other parents tried here.
TEST_F(ClassSubjects, ASubSubjectTakesItsParentsPositionAndDivision)
{
    const struct
    {
        Subject parent;
        Subject child;
        int division;
    } cases[] = {{Religion, Catholique, 1},
                 {Langues, Anglais, 1},
                 {EducationPhysique, GymFilles, 2},
                 {Maths, Histoire, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parent);
        // An unknown class code gives an empty list for each case. Nothing is saved, so the cases
        // do not affect one another.
        auto list = List(QStringLiteral("NEUVE"));
        TMatiereClasse *parent = list->Add(Nouvelle(c.parent, 7));
        parent->FLG_FORMATION_COMMUNE = true;
        TMatiereClasse *child = Nouvelle(c.child, 2);
        EXPECT_EQ(list->AddSousMatiere(parent, child), child);
        EXPECT_EQ(parent->TYPE_DIVISION, c.division);
        EXPECT_EQ(child->Parent, parent);
        EXPECT_EQ(child->POS, 7);
        EXPECT_TRUE(child->FLG_FORMATION_COMMUNE);
        EXPECT_EQ(child->State, osNew);
    }
}

TEST_F(ClassSubjects, TheCommonTrainingFlagOfACommonCourseReachesItsSubSubjects)
{
    // With false the religions already hold that value, yet they are still expected to be marked
    // as modified: the flag is passed down without comparing it first.
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        auto list = List();
        TMatiereClasse *religion = list->FindById(ReligionId);
        religion->FLG_FORMATION_COMMUNE = flag;
        list->Add(religion);
        for (int id : {CatholiqueId, IslamiqueId}) {
            EXPECT_EQ(list->FindById(id)->FLG_FORMATION_COMMUNE, flag);
            EXPECT_EQ(list->FindById(id)->State, osModified);
        }
        // Mathematics is unrelated to the religion course, so the change must stop at that
        // course's own sub-subjects.
        EXPECT_EQ(list->FindById(MathsId)->State, osNoChange);
    }
}

TEST_F(ClassSubjects, TeachingTeamsAreSetOnlyOnItemsOfTheList)
{
    auto list = List();
    list->SetGroupeEnseignant(list->FindById(HistoireId), true);
    EXPECT_TRUE(list->FindById(HistoireId)->FLG_GROUPE_ENSEIGNANT);
    EXPECT_EQ(list->FindById(HistoireId)->State, osModified);
    // An object the list does not hold is ignored: its flag stays as it was and it is not added as
    // a side effect.
    TMatiereClasse stranger(professeurs.get());
    list->SetGroupeEnseignant(&stranger, true);
    EXPECT_FALSE(stranger.FLG_GROUPE_ENSEIGNANT);
    EXPECT_EQ(list->Count(), 6);
}

// The counter runs over all four items in list order: r1 is 1, the two religions use up 2 and 3,
// and r2 gets 4. The religions keep 9, so after this call alone they no longer share their
// parent's position.
TEST_F(ClassSubjects, RenumberingCountsEveryItemButMovesOnlyRoots)
{
    auto list = List(QStringLiteral("NEUVE"));
    TMatiereClasse *r1 = list->Add(Nouvelle(Religion, 9));
    TMatiereClasse *s1 = list->AddSousMatiere(r1, Nouvelle(Catholique));
    TMatiereClasse *s2 = list->AddSousMatiere(r1, Nouvelle(Islamique));
    TMatiereClasse *r2 = list->Add(Nouvelle(Maths, 2));
    list->Renumeroter();
    EXPECT_EQ(r1->POS, 1);
    EXPECT_EQ(r2->POS, 4);
    EXPECT_EQ(s1->POS, 9);
    EXPECT_EQ(s2->POS, 9);
}

TEST_F(ClassSubjects, MovingARootSwapsItWithTheNearestRootAndPlacesSubSubjectsAfterTheirParent)
{
    const int M = MathsId, F = FrancaisId, R = ReligionId, C = CatholiqueId, I = IslamiqueId, H = HistoireId;
    const struct
    {
        const char *name;
        bool down;
        int moved;
        QList<int> order;
        QList<int> positions;
    } cases[] = {
        // Each sub-subject placed lands right after its parent, ahead of those placed before it.
        {"first root down", true, M, {F, M, R, I, C, H}, {1, 2, 3, 3, 3, 6}},
        {"common course down", true, R, {M, F, H, R, I, C}, {1, 2, 3, 6, 6, 6}},
        {"last root down", true, H, {M, F, R, I, C, H}, {1, 2, 3, 3, 3, 6}},
        {"first root up", false, M, {M, F, R, I, C, H}, {1, 2, 3, 3, 3, 6}},
        {"last root up", false, H, {M, F, H, R, I, C}, {1, 2, 3, 6, 6, 6}},
        {"common course up", false, R, {M, R, I, C, F, H}, {1, 2, 2, 2, 3, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case saved its order to the same tables, so the starting positions 1, 2, 3,
        // 3, 3 and 5 are put back before each load.
        Exec(QStringLiteral(
            "UPDATE MATIERES_CLASSES SET POS = CASE MATIERESCLASSEID WHEN 100 THEN 1 WHEN 104 THEN 2 "
            "WHEN 105 THEN 5 ELSE 3 END WHERE ANNEESCOLAIRE = 2024"));
        auto list = List();
        TMatiereClasse *moved = list->FindById(c.moved);
        if (c.down)
            list->MoveDown(moved);
        else
            list->MoveUp(moved);
        EXPECT_EQ(Ids(*list), c.order);
        EXPECT_EQ(Positions(*list), c.positions);
        ASSERT_TRUE(list->Save());
        // Positions are compared and not keys, because the two religions share their parent's
        // position and POS cannot record which of them came first.
        EXPECT_EQ(Positions(*List()), c.positions);
    }
}

// Each dependent table gets one row tied to the religion course or one of its religions and
// another tied to a class subject that stays. A save that removes too little or too much changes
// the expected count of 1.
TEST_F(ClassSubjects, DeletingACommonCourseTakesItsSubSubjectsAndTheirDependentRows)
{
    Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, "
                        "PROFESSEUR_ID) VALUES (1, 103, 3), (2, 100, 2)"));
    Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) VALUES "
                        "(1, 500), (1, 501), (2, 500)"));
    Exec(QStringLiteral(
        "INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, COMPETENCE_ID, "
        "MATIERESCLASSE_ID, POS) VALUES (1, 7, 101, 1), (2, 7, 100, 1)"));
    Exec(QStringLiteral(
        "INSERT INTO MATIERES_CLASSES_COMPET_PIA (MATIERES_CLASSES_COMPET_PIA_ID, COMPETENCE_ID, "
        "MATIERESCLASSE_ID, POS) VALUES (1, 1001, 102, 1), (2, 1001, 104, 1)"));

    auto list = List();
    TMatiereClasse *religion = list->FindById(ReligionId);
    list->Delete(religion);
    EXPECT_EQ(Ids(*list), (QList<int>{MathsId, FrancaisId, HistoireId}));
    // The course and its two religions all wait here, although Delete was called for the course
    // alone.
    EXPECT_EQ(list->Deleted.size(), 3);
    EXPECT_TRUE(list->IsModified());
    // The six rows of the main timetable plus the two of the other timetables.
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES")), 8); // nothing before the save
    ASSERT_TRUE(list->Save());

    EXPECT_TRUE(list->Deleted.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES"), QStringLiteral("MATIERESCLASSEID IN (101, 102, 103)")),
              0);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS")), 1);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS_ELEVES")), 1);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_COMPETENCES")), 1);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_COMPET_PIA")), 1);
    EXPECT_EQ(Ids(*List()), (QList<int>{MathsId, FrancaisId, HistoireId}));
}

// Items without a row have nothing to delete in the database, so they leave the list without
// passing through Deleted. The list even counts as unmodified again, and the counter stays at 200
// because keys are drawn during a save.
TEST_F(ClassSubjects, RemovingNeverSavedClassSubjectsTouchesNoRow)
{
    auto list = List();
    TMatiereClasse *sport = list->Add(Nouvelle(EducationPhysique, 8));
    list->AddSousMatiere(sport, Nouvelle(GymFilles));
    list->Delete(sport);
    EXPECT_EQ(list->Count(), 6);
    EXPECT_TRUE(list->Deleted.isEmpty());
    EXPECT_FALSE(list->IsModified());
    ASSERT_TRUE(list->Save());
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES")), 8);
    EXPECT_EQ(CounterValue(QStringLiteral("MATIERES_CLASSES")), 200);
    delete sport; // the caller keeps the class subject it removed

    // Given back, a sub-subject the list kept is the list's own again.
    TMatiereClasse *languages = list->Add(Nouvelle(Langues, 9));
    TMatiereClasse *english = list->AddSousMatiere(languages, Nouvelle(Anglais));
    list->Delete(languages);
    // The inner Add runs first, so the course is back in the list before its sub-subject is
    // attached. This needs the removed sub-subject to have stayed alive after the deletion of its
    // parent.
    EXPECT_EQ(list->AddSousMatiere(list->Add(languages), english), english);
    ASSERT_TRUE(list->Save());
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES"), QStringLiteral("MATIEREID IN (6, 7)")), 2);
}

// Removing subjects from the catalogue does not touch the list until RemoveMatieresSupprimees is
// called. Of seven class subjects, religion takes three with it and history two, the saved and the
// unsaved one, which leaves two.
TEST_F(ClassSubjects, ClassSubjectsOfDeletedSubjectsGoWithTheirSubSubjects)
{
    auto list = List();
    list->Add(Nouvelle(Histoire, 9)); // a second history course, never saved
    matieres->Delete(Sujet(Religion));
    matieres->Delete(Sujet(Histoire));
    list->RemoveMatieresSupprimees();
    EXPECT_EQ(Ids(*list), (QList<int>{MathsId, FrancaisId}));
    ASSERT_TRUE(list->Save());
    // The class is part of the condition because the rows of the other timetables remain in the
    // table.
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES"), QStringLiteral("ANNEESCOLAIRE = 2024 AND CODEETUDE = "
                                                                      "'1 D2 3 G'")),
              2);
}

// One save combines a deletion, an update, a new item with a teacher and a duplicate that breaks a
// uniqueness rule. The failure must undo all of it, in the tables and in the objects, so that the
// same list can be saved again.
TEST_F(ClassSubjects, AFailedSaveWritesNothingAndCanBeRepeated)
{
    Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 10 WHERE TABLE_NAME = 'MATIERESCLASSESPROF'"));
    Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, "
                        "PROFESSEUR_ID) VALUES (1, 105, 3)"));
    auto list = List();
    TMatiereClasse *history = list->FindById(HistoireId);
    list->Delete(history);
    TMatiereClasse *sport = list->Add(Nouvelle(EducationPhysique, 8));
    sport->AddProfesseur(Prof(1));
    TMatiereClasse *maths = list->FindById(MathsId);
    maths->NB_HEURE_MATIERE = 6;
    list->Add(maths);
    // The same subject twice at the root of one list breaks the uniqueness.
    TMatiereClasse *duplicate = list->Add(Nouvelle(Maths, 9));

    EXPECT_THROW(list->Save(), EDistributor);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES")), 8);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS")), 1);
    EXPECT_EQ(CounterValue(QStringLiteral("MATIERES_CLASSES")), 200);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT NB_HEURE_MATIERE FROM MATIERES_CLASSES WHERE "
                                          "MATIERESCLASSEID = 100"))
                         .toDouble(),
                     4.5);
    // The key drawn during the failed attempt is taken back. Left in place, the item would look as
    // if it had a row.
    EXPECT_EQ(sport->Id, -1);
    EXPECT_EQ(sport->State, osNew);
    EXPECT_EQ(sport->GetProfesseurs()->GetItem(0)->State, osNew);
    EXPECT_EQ(maths->State, osModified);
    // The pending deletion must survive the failure, or the retry would leave the history row
    // behind.
    EXPECT_EQ(list->Deleted, QList<TBaseObject *>{history});

    // The duplicate has no row, so it leaves the list at once and the test must free it itself.
    list->Delete(duplicate);
    delete duplicate;
    ASSERT_TRUE(list->Save());
    // The counter went back to 200 with the rest, so the retry hands out 201 again without a gap.
    EXPECT_EQ(sport->Id, 201);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES"), QStringLiteral("MATIERESCLASSEID = 105")), 0);
    // The total is 1 before and after, but it is a different row: history's link 1 went with its
    // class subject and sport's link 11 came in. The next check tells them apart.
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS")), 1);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS"),
                   QStringLiteral("MATIERESCLASSEID = 201 AND MATIERESCLASSESPROF_ID = 11")),
              1);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT NB_HEURE_MATIERE FROM MATIERES_CLASSES WHERE "
                                          "MATIERESCLASSEID = 100"))
                         .toDouble(),
                     6);
}

// Without its counter a new class subject fails the save whole: it stays
// new with its teacher, and once the counter exists the retry writes both once.
TEST_F(ClassSubjects, AClassSubjectWhoseCounterIsMissingFailsTheSaveUntilTheCounterExists)
{
    Exec(QStringLiteral("DELETE FROM COUNTERS WHERE TABLE_NAME = 'MATIERES_CLASSES'"));
    auto list = List();
    TMatiereClasse *sport = list->Add(Nouvelle(EducationPhysique, 8));
    sport->AddProfesseur(Prof(1));
    // Answers the message box raised during the save with Ok and records it. It has to exist
    // before Save is called.
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    try {
        list->Save();
        ADD_FAILURE() << "a class subject left unwritten must fail the save";
    } catch (const EDistributor &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("(table MATIERES_CLASSES) n'a pas été enregistré : le "
                                                        "compteur de table MATIERES_CLASSES n'existe pas")))
            << e.Message().toStdString();
    }
    // One box for one missing counter: the failure is reported to the user once and also reaches
    // the caller as an exception.
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Le compteur de table MATIERES_CLASSES n'existe pas !"));
    EXPECT_EQ(sport->Id, -1);
    EXPECT_EQ(sport->State, osNew);
    // The teacher depends on the class subject's key, so it must stay new as well and be written
    // by the retry.
    EXPECT_EQ(sport->GetProfesseurs()->GetItem(0)->State, osNew);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES")), 8);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS")), 0);

    Exec(QStringLiteral("INSERT INTO COUNTERS (TABLE_NAME, VALUE) VALUES ('MATIERES_CLASSES', 300)"));
    ASSERT_TRUE(list->Save());
    // The counter was recreated at 300, so the next key is 301. The item kept nothing from the
    // failed attempt.
    EXPECT_EQ(sport->Id, 301);
    EXPECT_EQ(sport->State, osNoChange);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES")), 9);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS"), QStringLiteral("MATIERESCLASSEID = 301")), 1);
}
