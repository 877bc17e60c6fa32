/*
 * Checks that timetables read together for a whole year behave like timetables loaded one by one.
 * The fixture adds teacher and pupil rows, ChargeGrilles reads several grids in one call, and
 * Decrit turns a list into text so that two separately loaded lists can be compared. The tests
 * then follow such a list through its later life: teachers held in memory, grids that come back
 * null, a save, and a save after someone else changed the same row.
 */
#include "model/school/tests/catalogues/ClassSubjectsFixture.h"

#include <QStringList>

namespace {

// The timetables of the fixture with teacher lists: French (104) shared by
// Martin, Leroy and a teacher missing from the catalogue, stored out of
// order; mathematics (100) by Leroy; a class subject of 2023 (110) and one of
// another grid (111) with teachers of their own.
class ClassSubjectsOfTheYear : public ClassSubjects
{
protected:
    ClassSubjectsOfTheYear()
    {
        // Link keys 1, 2 and 3 of French carry teachers 2, 3 and 99, inserted as 2, 1, 3. Reading
        // by key must therefore give 2, 3, 99 whatever the insertion order.
        Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, "
                            "PROFESSEUR_ID) VALUES (2, 104, 3), (1, 104, 2), (3, 104, 99), (6, 100, 3), "
                            "(4, 110, 1), (5, 111, 1)"));
        // Two pupils hang on Martin's French link and one on Leroy's, so removing Martin has
        // dependent rows to clear.
        Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) "
                            "VALUES (1, 500), (1, 501), (2, 502)"));
        // The highest link key is 6; the next teacher link saved takes 11, which the save test
        // looks for.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 10 WHERE TABLE_NAME = 'MATIERESCLASSESPROF'"));
    }

    // The result is matched to the request by index: slot i belongs to grids[i], and a grid that
    // was not read leaves a null pointer in its slot.
    std::vector<std::unique_ptr<TMatieresClasse>> DeLAnnee(const QList<QPair<QString, QString>> &grids,
                                                           int year = kYear)
    {
        return TMatieresClasse::ChargeGrilles(grids, year, matieres.get(), professeurs.get());
    }

    std::unique_ptr<TMatieresClasse> GrilleG3()
    {
        // The list is moved out of the temporary vector, so ownership passes to the caller. The
        // pointer may be null, which callers have to check if they depend on it.
        auto listes = DeLAnnee({{QStringLiteral("1 D2 3 G"), QStringLiteral("G3")}});
        return std::move(listes.at(0));
    }

    // Everything a list shows of its class subjects and their teachers, one
    // line per class subject.
    static QStringList Decrit(TMatieresClasse &list)
    {
        // Objects of two lists have different addresses, so they are compared by key. A null
        // pointer becomes -1: mathematics, which has no parent, shows -1 in its third field.
        auto id = [](const TBaseObject *o) { return QString::number(o ? o->Id : -1); };
        QStringList lines;
        for (int i = 0; i < list.Count(); ++i) {
            TMatiereClasse *mc = list.GetItem(i);
            // Keys alone would hide a parent or owner taken from another list, so these two links
            // are also checked by address and leave a visible mark when they point outside this
            // list.
            QStringList f{id(mc),
                          id(mc->Matiere),
                          id(mc->Parent),
                          mc->Parent && !list.Contains(mc->Parent) ? QStringLiteral("foreign parent")
                                                                   : QString(),
                          mc->Owner == &list ? QString() : QStringLiteral("foreign owner"),
                          QString::number(mc->POS),
                          QString::number(mc->TYPE_MATIERE),
                          QString::number(mc->TYPE_DIVISION),
                          QString::number(mc->SEUIL),
                          QString::number(mc->NB_HEURE_MATIERE),
                          mc->CODE_MATIERE,
                          QString::number(mc->MAX_PERIODE),
                          QString::number(mc->MAX_BILAN),
                          QString::number(mc->MAX_BILAN2),
                          QString::number(mc->TYPE_EI),
                          QString::number(mc->FLG_EPREUVE_CERTIF),
                          QString::number(mc->FLG_GROUPE_PROF),
                          QString::number(mc->FLG_FORMATION_COMMUNE),
                          QString::number(mc->FONCTION_ID),
                          QString::number(mc->FONCTION_ID8),
                          QString::number(mc->TYPE_STATUT_PROF8),
                          QString::number(mc->NB_HEURE_PROF),
                          QString::number(mc->HEURE_PROF1),
                          QString::number(mc->HEURE_PROF8)};
            for (const TProfesseur *p : {mc->Professeur, mc->Professeur1, mc->Professeur2, mc->Professeur8})
                f << id(p);
            // The teacher list follows the fixed fields, one entry each as link key, stored
            // teacher key and key of the catalogue object. Martin's French link reads 1:2:2. The
            // number of fields thus also reveals a missing or extra teacher.
            TMatiereClasseProfesseurs *teachers = mc->GetProfesseurs();
            for (int j = 0; j < teachers->Count(); ++j) {
                const TMatiereClasseProf *e = teachers->GetItem(j);
                f << QStringLiteral("%1:%2:%3").arg(e->Id).arg(e->PROFESSEUR_ID).arg(id(e->Professeur));
            }
            lines << f.join(QLatin1Char('|'));
        }
        return lines;
    }

    // Uses the stored key and not the catalogue pointer, so teacher 99, who is not in the
    // catalogue, still appears.
    static QList<int> Teachers(TMatiereClasse *mc)
    {
        QList<int> ids;
        TMatiereClasseProfesseurs *teachers = mc->GetProfesseurs();
        for (int i = 0; i < teachers->Count(); ++i)
            ids << teachers->GetItem(i)->PROFESSEUR_ID;
        return ids;
    }
};

} // namespace

// Asks for four grids in one call: the full one, one whose code holds an apostrophe, an unknown
// grid and a code in the wrong case. The last two must give empty lists, not null ones, because a
// grid without rows was still read successfully.
TEST_F(ClassSubjectsOfTheYear, ListsReadTogetherAreTheListsLoadedAlone)
{
    const struct
    {
        QString classCode, gridCode;
        QList<int> ids;
    } cases[] = {
        // Sub-subjects after their root, teachers in identifier order.
        {QStringLiteral("1 D2 3 G"),
         QStringLiteral("G3"),
         {MathsId, FrancaisId, ReligionId, CatholiqueId, IslamiqueId, HistoireId}},
        {QStringLiteral("5 P'A"), QStringLiteral("X"), {111}},
        {QStringLiteral("1 D2 3 G"), QStringLiteral("G9"), {}},
        // Codes compared exactly, as the list's own select does.
        {QStringLiteral("1 d2 3 g"), QStringLiteral("G3"), {}},
    };
    QList<QPair<QString, QString>> grids;
    for (const auto &c : cases)
        grids << QPair<QString, QString>{c.classCode, c.gridCode};
    auto lists = DeLAnnee(grids);
    ASSERT_EQ(lists.size(), std::size(cases));
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(QString(cases[i].classCode + QLatin1Char('/') + cases[i].gridCode).toStdString());
        ASSERT_NE(lists[i], nullptr);
        EXPECT_EQ(lists[i]->CODEETUDE, cases[i].classCode);
        EXPECT_EQ(lists[i]->CODEGRILLE, cases[i].gridCode);
        EXPECT_EQ(Ids(*lists[i]), cases[i].ids);
        auto alone = List(cases[i].classCode, cases[i].gridCode);
        // The expected keys only cover identity and order; this compares the remaining fields and
        // the teachers with a list loaded on its own.
        EXPECT_EQ(Decrit(*lists[i]), Decrit(*alone));
    }
    EXPECT_EQ(Teachers(lists[0]->FindById(FrancaisId)), (QList<int>{2, 3, 99}));
    EXPECT_EQ(lists[0]->FindById(CatholiqueId)->Parent, lists[0]->FindById(ReligionId));
}

// The link rows are deleted behind the list's back. Still seeing 2, 3 and 99 proves the teachers
// came with the first read; after the release the next access goes back to the table and finds
// none.
TEST_F(ClassSubjectsOfTheYear, TeachersAreReadWithTheListsUntilReleased)
{
    auto list = GrilleG3();
    Exec(QStringLiteral("DELETE FROM MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID = 104"));
    TMatiereClasse *french = list->FindById(FrancaisId);
    EXPECT_EQ(Teachers(french), (QList<int>{2, 3, 99}));
    french->ReleaseProfesseurs();
    EXPECT_EQ(Teachers(french), QList<int>{});
}

TEST_F(ClassSubjectsOfTheYear, AGridThatCannotBeReadWithTheOthersIsLeftToLoadAlone)
{
    // Row 120 is valid but row 121 names subject 99, which the catalogue lacks. One bad row makes
    // the whole grid unreadable, not just that row.
    Exec(QStringLiteral(
        "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, POS, CODEETUDE, CODEGRILLE, "
        "ANNEESCOLAIRE) VALUES (120, 1, 1, '2 X', 'Y', 2024), (121, 99, 2, '2 X', 'Y', 2024)"));
    // The bad grid comes first to show that it does not stop the ones after it.
    auto lists = DeLAnnee({{QStringLiteral("2 X"), QStringLiteral("Y")},
                           {QStringLiteral("1 D2 3 G"), QStringLiteral("G3")},
                           {QStringLiteral("1 D2 3 G"), QStringLiteral("G3")}});
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0], nullptr); // its own load names the missing subject
    EXPECT_THROW(List(QStringLiteral("2 X"), QStringLiteral("Y")), EDistributor);
    ASSERT_NE(lists[1], nullptr);
    EXPECT_EQ(lists[1]->Count(), 6);
    EXPECT_EQ(lists[2], nullptr); // named twice: one list per grid
}

// A list read with the year's lists saves as one loaded alone.
class ClassSubjectsOfTheYearSave : public ClassSubjectsOfTheYear, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ClassSubjectsOfTheYearSave, SavesAsAListLoadedAlone)
{
    // The parameter picks the source: true takes the list from the year's read, false loads it
    // alone. Everything below must hold for both.
    auto list = GetParam() ? GrilleG3() : List();
    ASSERT_NE(list, nullptr);
    TMatiereClasse *maths = list->FindById(MathsId);
    maths->NB_HEURE_MATIERE = 6;
    // Changing a field does not mark the item. Passing an item the list already holds to Add again
    // is what flags it for the next save.
    list->Add(maths);
    list->Delete(list->FindById(HistoireId));
    list->Add(Nouvelle(Anglais, 6));
    TMatiereClasse *french = list->FindById(FrancaisId);
    // Dupont gets a new link, key 11, and Martin's link 1 goes, so French still has 3 links: 3 + 1
    // - 1.
    french->AddProfesseur(Prof(1));
    french->RemoveProfesseur(Prof(2));
    ASSERT_TRUE(list->Save());

    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES"),
                   QStringLiteral("MATIERESCLASSEID = 100 AND NB_HEURE_MATIERE = 6")),
              1);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES"), QStringLiteral("MATIERESCLASSEID = 105")), 0);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES"),
                   QStringLiteral("MATIERESCLASSEID = 201 AND MATIEREID = 7 AND CODEGRILLE = 'G3'")),
              1);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS"), QStringLiteral("MATIERESCLASSEID = 104")), 3);
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES_PROFS"),
                   QStringLiteral("MATIERESCLASSESPROF_ID = 11 AND PROFESSEUR_ID = 1")),
              1);
    EXPECT_EQ(
        Rows(QStringLiteral("MATIERES_CLASSES_PROFS_ELEVES"), QStringLiteral("MATIERESCLASSESPROF_ID = 1")),
        0);
    // After the save the objects in memory must match a fresh read, including the keys drawn for
    // new rows and the order.
    EXPECT_EQ(Decrit(*list), Decrit(*List()));

    // A second change goes through the same opened query.
    maths->NB_HEURE_MATIERE = 7;
    list->Add(maths);
    ASSERT_TRUE(list->Save());
    EXPECT_EQ(Rows(QStringLiteral("MATIERES_CLASSES"),
                   QStringLiteral("MATIERESCLASSEID = 100 AND NB_HEURE_MATIERE = 7")),
              1);
}

// Bool() yields false and true, so the test runs once for each source.
INSTANTIATE_TEST_SUITE_P(AloneOrWithTheYear, ClassSubjectsOfTheYearSave, ::testing::Bool());

TEST_F(ClassSubjectsOfTheYear, AChangeMadeElsewhereSinceTheReadIsKept)
{
    auto list = GrilleG3();
    // Another workstation, after the read and before the list's first save.
    Exec(QStringLiteral("UPDATE MATIERES_CLASSES SET CODE_MATIERE = 'AUTRE' WHERE MATIERESCLASSEID = 100"));
    // The list still holds the code MATH it read earlier, while the table now says AUTRE.
    TMatiereClasse *maths = list->FindById(MathsId);
    maths->NB_HEURE_MATIERE = 6;
    list->Add(maths);
    ASSERT_TRUE(list->Save());
    // Both conditions must hold on the one row: the changed hours are written, and the untouched
    // code is not overwritten with the value in memory.
    EXPECT_EQ(
        Rows(QStringLiteral("MATIERES_CLASSES"),
             QStringLiteral("MATIERESCLASSEID = 100 AND CODE_MATIERE = 'AUTRE' AND NB_HEURE_MATIERE = 6")),
        1);
}
