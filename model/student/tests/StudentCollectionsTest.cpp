/*
 * Runs the student collections against a fresh database and checks what they store and read back.
 * The round-trip tests fill one collection and save it, then load a second one, so that the values
 * compared come from the tables and not from memory. Direct SQL covers what the objects cannot
 * show, such as a NULL column or a row of another year. The last test draws document numbers from
 * counters kept in the database, with the clock fixed because the school year is part of the
 * number.
 */
#include "model/student/Class_DocDiscipline.h"
#include "model/student/Class_InfosElevesAnnees.h"
#include "model/student/Class_Parents.h"
#include "model/student/Class_Sorties.h"
#include "model/student/tests/StudentFixture.h"

namespace {

using StudentCollections = StudentDb;

// Reads the first column of the first row without testing for a row, so it suits SELECT COUNT(*),
// which returns one row even when nothing matches.
int Count(const QString &sql)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

} // namespace

TEST_F(StudentCollections, ParentsRoundTripWithFlagsAsOneOrNull)
{
    // The 42 seconds matter: a column or conversion that kept only minutes would fail the
    // comparison after reloading.
    const TDateTime modif = TDateTime::EncodeDateTime(2024, 9, 2, 8, 15, 42);
    {
        TParents parents;
        ASSERT_EQ(parents.Count(), 0);
        auto *actif = new TParent;
        actif->CODE_LOGIN = QStringLiteral("JDUPONT");
        actif->MOT_PASSE = QStringLiteral("abcdefgh");
        actif->NOM = QStringLiteral("Dupont");
        actif->PRENOM = QStringLiteral("Jeanne");
        actif->TYPE_CIVILITE = 2;
        actif->FLG_STATUT = true;
        actif->DATE_MODIF = modif;
        parents.Add(actif);
        auto *second = new TParent;
        second->CODE_LOGIN = QStringLiteral("PMARTIN");
        second->FLG_RESP2 = true;
        parents.Add(second);
        ASSERT_TRUE(parents.Save());
        EXPECT_EQ(actif->Id, 1); // drawn from the counter "PARENT"
        EXPECT_EQ(second->Id, 2);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PARENT WHERE FLG_STATUT = 1 AND FLG_RESP2 IS NULL")),
              1);
    // The second parent was given no name and no date, and both must reach the table as NULL
    // rather than as an empty text or a zero date.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PARENT WHERE FLG_STATUT IS NULL AND FLG_RESP2 = 1 "
                                   "AND NOM IS NULL AND DATE_MODIF IS NULL")),
              1);

    TParents parents;
    ASSERT_EQ(parents.Count(), 2);
    TParent *p = parents.FindById(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->CODE_LOGIN, QStringLiteral("JDUPONT"));
    EXPECT_EQ(p->MOT_PASSE, QStringLiteral("abcdefgh"));
    EXPECT_EQ(p->NOM + p->PRENOM, QStringLiteral("DupontJeanne"));
    EXPECT_EQ(p->TYPE_CIVILITE, 2);
    EXPECT_TRUE(p->FLG_STATUT);
    EXPECT_FALSE(p->FLG_RESP2);
    EXPECT_EQ(p->DATE_MODIF.ToIsoText(), modif.ToIsoText()); // to the second
    EXPECT_TRUE(parents.FindById(2)->FLG_RESP2);
    EXPECT_EQ(parents.FindById(3), nullptr);

    // Adding an item the collection already holds must update its row, not insert another: with
    // parent 2 deleted, the reload below has to find exactly one parent, with its flag now false.
    p->FLG_STATUT = false;
    parents.Add(p);
    parents.Delete(parents.FindById(2));
    ASSERT_TRUE(parents.Save());
    TParents again;
    ASSERT_EQ(again.Count(), 1);
    EXPECT_FALSE(again.GetItem(0)->FLG_STATUT);
}

TEST_F(StudentCollections, ParentsElevesFindTheLastLinkOfEachResponsable)
{
    struct Link
    {
        int eleve, parent;
        bool statut, resp2;
    };
    // Pupil 10 has two links with resp2 false (parents 1 and 3) and one with resp2 true (parent
    // 2). Parent 3's link also has statut false, so finding it below shows that the search does
    // not filter on status. Three of the four rows have resp2 false, hence the count of 3 NULLs.
    const Link links[] = {
        {10, 1, true, false}, {10, 2, true, true}, {10, 3, false, false}, {11, 1, true, false}};
    {
        TParentsEleves all;
        for (const Link &l : links) {
            auto *item = new TParentEleve;
            item->ELEVE_ID = l.eleve;
            item->PARENT_ID = l.parent;
            item->FLG_STATUT = l.statut;
            item->FLG_RESP2 = l.resp2;
            all.Add(item);
        }
        ASSERT_TRUE(all.Save());
        EXPECT_EQ(all.GetItem(3)->Id, 4); // counter "PARENT_ELEVE"
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE FLG_RESP2 IS NULL")), 3);

    TParentsEleves all;
    ASSERT_EQ(all.Count(), 4);
    // Rows are expected back in the order they were added, so the index in the array serves for
    // both sides.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all.GetItem(i)->ELEVE_ID, links[i].eleve);
        EXPECT_EQ(all.GetItem(i)->PARENT_ID, links[i].parent);
        EXPECT_EQ(all.GetItem(i)->FLG_STATUT, links[i].statut);
        EXPECT_EQ(all.GetItem(i)->FLG_RESP2, links[i].resp2);
    }
    EXPECT_EQ(all.FindByEleve(10, false)->PARENT_ID, 3); // the last of two first-responsable links
    EXPECT_EQ(all.FindByEleve(10, true)->PARENT_ID, 2);
    EXPECT_EQ(all.FindByEleve(11, true), nullptr);
    EXPECT_EQ(all.FindByEleve(12, false), nullptr);
    EXPECT_EQ(all.FindById(2)->FLG_RESP2, true);
    EXPECT_EQ(all.FindById(9), nullptr);
}

TEST_F(StudentCollections, LibSortiesRoundTripOrderedByLabel)
{
    {
        TLibSorties types;
        // Added in an order that differs from the alphabetical one: ME, AP, LU must come back as
        // AP, LU, ME. The identifiers still follow the order of adding, so ME is last in the list
        // with Id 1.
        const std::tuple<const char *, const char *, int> rows[] = {{"Sortie le mercredi midi", "ME", 6},
                                                                    {"Autorisation permanente", "AP", 0},
                                                                    {"Sortie le lundi", "LU", 2}};
        for (const auto &[libelle, code, type] : rows) {
            auto *s = new TSortie;
            s->LIBELLE = QString::fromLatin1(libelle);
            s->CODE_SORTIE = QString::fromLatin1(code);
            s->TYPE_SORTIE = type;
            types.Add(s);
        }
        ASSERT_TRUE(types.Save());
    }
    TLibSorties types;
    ASSERT_EQ(types.Count(), 3);
    EXPECT_EQ(types.GetItem(0)->CODE_SORTIE, QStringLiteral("AP"));
    EXPECT_EQ(types.GetItem(0)->TYPE_SORTIE, 0);
    EXPECT_EQ(types.GetItem(1)->LIBELLE, QStringLiteral("Sortie le lundi"));
    EXPECT_EQ(types.GetItem(1)->TYPE_SORTIE, 2);
    EXPECT_EQ(types.GetItem(2)->CODE_SORTIE, QStringLiteral("ME"));
    EXPECT_EQ(types.GetItem(2)->Id, 1); // counter "TYPE_SORTIE", in the order added

    // "Autorisation du mercredi" sorts before "Autorisation permanente" because d comes before p,
    // so the same row moves from last to first on the next load.
    types.GetItem(2)->LIBELLE = QStringLiteral("Autorisation du mercredi");
    types.Add(types.GetItem(2));
    ASSERT_TRUE(types.Save());
    TLibSorties again;
    EXPECT_EQ(again.GetItem(0)->CODE_SORTIE, QStringLiteral("ME")); // its new label sorts first
    EXPECT_EQ(again.GetItem(0)->LIBELLE, QStringLiteral("Autorisation du mercredi"));
}

TEST_F(StudentCollections, InfosElevesAnneesKeepToTheirYearAndTheirColumns)
{
    // Pupil 5 has a row in each of two years, so that loading, saving and deleting for 2024 can
    // each be shown to leave 2023 alone. The reminder date is set only here: the test never
    // touches it through the collection, and Save must not clear it.
    Exec(QStringLiteral("INSERT INTO INFO_ELEVE_ANNEE (ELEVE_ID, ANNEE_SCOLAIRE, INDICATEUR_P1, "
                        "DATE_RAPPEL1_PROVISION) VALUES (5, 2024, 'Lit seul', '2024-11-04 00:00:00'), "
                        "(5, 2023, 'Ancien', NULL)"));
    {
        TInfosElevesAnnees infos(2024);
        ASSERT_EQ(infos.Count(), 1); // not the 2023 row
        TInfoEleveAnnee *cinq = infos.FindByEleve(5);
        ASSERT_NE(cinq, nullptr);
        EXPECT_EQ(cinq->INDICATEUR_P1, QStringLiteral("Lit seul"));
        EXPECT_EQ(infos.FindByEleve(6), nullptr);

        cinq->INDICATEUR_P1.clear();
        cinq->DIFFICULTES_P3 = QStringLiteral("Attention en fin de journée");
        // The pupil is already in the list, so this replaces nothing and adds nothing: the count
        // stays at 1. Pupil 6 below is new and takes the other path.
        infos.AddInfo(cinq);
        EXPECT_EQ(infos.Count(), 1);

        auto *six = new TInfoEleveAnnee;
        six->ELEVE_ID = 6;
        six->PROJET_ATTENTE_P2 = QStringLiteral("Stage en juin");
        infos.AddInfo(six);
        EXPECT_EQ(infos.FindByEleve(6), six);
        ASSERT_TRUE(infos.Save());
    }
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM INFO_ELEVE_ANNEE WHERE ELEVE_ID = 5 AND ANNEE_SCOLAIRE = 2024 "
                  "AND INDICATEUR_P1 IS NULL AND DATE_RAPPEL1_PROVISION IS NOT NULL")),
              1); // an emptied text is NULL; the reminder date is left as it was
    // Scalar also expects exactly one row, so a duplicate written for 2023 would fail here too.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT INDICATEUR_P1 FROM INFO_ELEVE_ANNEE WHERE ANNEE_SCOLAIRE = 2023"))
                  .toString(),
              QStringLiteral("Ancien"));

    TInfosElevesAnnees infos(2024);
    ASSERT_EQ(infos.Count(), 2);
    EXPECT_EQ(infos.FindByEleve(5)->DIFFICULTES_P3, QStringLiteral("Attention en fin de journée"));
    EXPECT_EQ(infos.FindByEleve(6)->PROJET_ATTENTE_P2, QStringLiteral("Stage en juin"));
    EXPECT_TRUE(infos.FindByEleve(6)->INDICATEUR_P1.isEmpty());

    // Deleting must match on the year as well as the pupil; a delete by ELEVE_ID alone would leave
    // a count of 0.
    infos.Delete(infos.FindByEleve(5));
    ASSERT_TRUE(infos.Save());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM INFO_ELEVE_ANNEE WHERE ELEVE_ID = 5")),
              1); // 2023 kept
}

TEST_F(StudentCollections, DocDisciplineNumbersByLabelElseTheKindD)
{
    // "DS" comes before "D": the fallback must not take it for "D".
    Exec(QStringLiteral("INSERT INTO DOCUMENT_DISCIPLINE (DOC_CODE, LIBELLE, COMPTEUR) VALUES "
                        "('BE', 'Billet d''exclusion du cours', 0), ('DS', 'Demande de sanction', 4), "
                        "('D', 'Autre Document', 0)"));
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 2, 10, 9, 0, 0)); // school year 2024
    TDocDiscipline docs(DataModule1->DBItm);
    EXPECT_EQ(docs.Query().RecNo(), 1);
    EXPECT_EQ(docs.Query().RecordCount(), 3);

    // The label is matched without regard to case. A number is the row's code, the last two digits
    // of the school year, a dash and the counter after adding one: BE starts at 0 and gives
    // BE24-1, DS starts at 4 and gives DS24-5.
    EXPECT_EQ(docs.GetNumeroDocument(QStringLiteral("billet D'EXCLUSION du cours")),
              QStringLiteral("BE24-1"));
    EXPECT_EQ(docs.GetNumeroDocument(QStringLiteral("Billet d'exclusion du cours")),
              QStringLiteral("BE24-2"));
    EXPECT_EQ(docs.GetNumeroDocument(QStringLiteral("Demande de sanction")), QStringLiteral("DS24-5"));
    // No row has this label, so the number comes from the row whose code is exactly D.
    EXPECT_EQ(docs.GetNumeroDocument(QStringLiteral("Convocation")), QStringLiteral("D24-1"));

    // Another workstation's draw is seen by the next one.
    TDocDiscipline other(DataModule1->DBItm);
    // The counter does not restart with the school year: after BE24-2 comes BE25-3. The first
    // object then gets 4 although its own last draw was 2, so the counter must be read again from
    // the table at each draw.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 9, 1, 9, 0, 0)); // school year 2025
    EXPECT_EQ(other.GetNumeroDocument(QStringLiteral("Billet d'exclusion du cours")),
              QStringLiteral("BE25-3"));
    EXPECT_EQ(docs.GetNumeroDocument(QStringLiteral("Billet d'exclusion du cours")),
              QStringLiteral("BE25-4"));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COMPTEUR FROM DOCUMENT_DISCIPLINE WHERE DOC_CODE = 'BE'")).toInt(), 4);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COMPTEUR FROM DOCUMENT_DISCIPLINE WHERE DOC_CODE = 'DS'")).toInt(), 5);

    // Without the D row there is nothing to fall back on: the result is empty and no counter
    // moves. DS staying at 5 shows that a code merely beginning with D was not used.
    Exec(QStringLiteral("DELETE FROM DOCUMENT_DISCIPLINE WHERE DOC_CODE = 'D'"));
    EXPECT_EQ(docs.GetNumeroDocument(QStringLiteral("Convocation")), QString());
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COMPTEUR FROM DOCUMENT_DISCIPLINE WHERE DOC_CODE = 'DS'")).toInt(), 5);
}
