/*
 * Checks the competences of subjects and the general competences: which duplicates are refused,
 * how an entry is retired or deleted, what a save writes, and which rows each filtered list reads.
 * Rows with fixed identifiers are inserted by SQL, then a list is built over them, changed and
 * saved, and the table is queried again. The lists read their rows when they are built, so the
 * inserts have to come first. Identifiers under 100 belong to the tests, and those above come from
 * the counters.
 */
#include "core/Database.h"
#include "core/base/Clock.h"
#include "model/evaluation/Class_CompetencesGenerales.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

class CompetencesMatieres : public ::testing::Test
{
protected:
    CompetencesMatieres()
    {
        // The schema is registered before the module is created, and the counters can be moved
        // only once the module has its tables. Leaving the counters lower could give a new item an
        // identifier that a test has already written.
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        // The rows the tests write themselves keep identifiers under 100.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME IN ('COMPETENCE_MATIERE', "
                            "'COMPETENCE_GENERALE')"));
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    static QVariant Value(const QString &sql) { return FirstValue(sql); }
    // Looks only at COMPETENCE_MATIERE; the tests of general competences read their table through
    // Value. The condition is pasted in as it stands, so it must be complete SQL.
    static int Count(const QString &where)
    {
        return Value(QStringLiteral("SELECT COUNT(*) FROM COMPETENCE_MATIERE WHERE ") + where).toInt();
    }
    // Subject 5: two competences of "1C" (the second retired) and one of
    // "2D'A"; subject 6: one of "3G".
    static void InsertCompetences()
    {
        // Within "1C" the numbers run against the identifiers: 5 has '00', 2 has '01' and 1 has
        // '02'. A list sorted by number gives 5, 2, 1 and cannot be mistaken for one sorted by
        // identifier. DATE_MODIF is left out and stays NULL, which the test of the time stamps
        // relies on.
        Exec(QStringLiteral(
            "INSERT INTO COMPETENCE_MATIERE (COMPETENCE_MATIERE_ID, MATIERE_ID, CODE_ETUDE, NUMERO, "
            "LIBELLE, OBSOLETE) VALUES (1, 5, '1C', '02', 'Lire un texte', NULL), "
            "(2, 5, '1C', '01', 'Écrire', 1), (3, 5, '2D''A', '03', 'Résumer', NULL), "
            "(4, 6, '3G', '01', 'Calculer', NULL), (5, 5, '1C', '00', 'Parler', NULL)"));
    }
    // Reads the first field of the first row, so the query must return one.
    static TDateTime DateOf(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsDateTime();
    }
    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // content.
    static QList<int> Ids(const TCompetencesMatieres &liste)
    {
        QList<int> ids;
        for (int i = 0; i < liste.Count(); ++i)
            ids << liste.GetItem(i)->Id;
        return ids;
    }

    std::unique_ptr<TestDataModule> env;
};

} // namespace

// A duplicate needs the same subject, exactly the same study code, and the same label apart from
// case and surrounding blanks. "Lire" passes because part of a label is not enough.
TEST_F(CompetencesMatieres, ASubjectRefusesALabelTwiceForOneStudyCodeOnly)
{
    InsertCompetences();
    const struct
    {
        int matiere;
        const char *code, *libelle;
        bool refusee;
    } cas[] = {
        {5, "1C", " lire UN texte ", true},  {5, "1c", "Lire un texte", false}, // the study code is compared
                                                                                // exactly
        {5, "2D'A", "Lire un texte", false}, {6, "1C", "Lire un texte", false}, {5, "1C", "Lire", false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.code) + " / " + c.libelle);
        // Built anew for each case and not saved, so an accepted item does not affect the cases
        // after it.
        TCompetencesMatieres liste(false);
        const int avant = liste.Count();
        auto *item = new TCompetenceMatiere;
        item->MatiereId = c.matiere;
        item->CodeEtude = QString::fromUtf8(c.code);
        item->Libelle = QString::fromUtf8(c.libelle);
        if (!c.refusee) {
            EXPECT_EQ(liste.Add(item), item);
            EXPECT_EQ(liste.Count(), avant + 1);
            continue;
        }
        try {
            liste.Add(item);
            ADD_FAILURE() << "accepted";
        } catch (const ECompetenceMatiereExist &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cette compétence est déjà attribuée à cette matière."));
        }
        EXPECT_EQ(liste.Count(), avant);
        // A refused item was not taken by the list, so the test frees it; an accepted one is left
        // to the list.
        delete item;
    }
}

// Competence 1 is referred to by an evaluation and must stay in the table, so Delete only marks
// it. Competence 5 is not used and can really go, but not before Save.
TEST_F(CompetencesMatieres, AUsedCompetenceIsRetiredAtOnceAnUnusedOneDeletedAtTheNextSave)
{
    InsertCompetences();
    Exec(QStringLiteral("INSERT INTO EVALUATION_MATIERE_COMPETENCE (EVALUATIONMATIERE_COMPETENCEID, "
                        "EVALUATION_MATIERE_ID, COMPETENCE_MATIERE_ID) VALUES (1, 1, 1)"));
    TCompetencesMatieres liste(false);
    ASSERT_TRUE(liste.IsUtilisee(liste.FindById(1)));
    ASSERT_FALSE(liste.IsUtilisee(liste.FindById(5)));

    liste.Delete(liste.FindById(1));
    EXPECT_EQ(Count(QStringLiteral("COMPETENCE_MATIERE_ID = 1 AND OBSOLETE = 1 AND DATE_MODIF IS NOT NULL")),
              1);
    // The retirement has already been written, so nothing is left waiting for Save.
    EXPECT_FALSE(liste.IsModified());
    TCompetenceMatiereLines lignes;
    // Only 5 remains: 1 has just been retired, and 2 was retired from the start and not asked for.
    // The text of a line is the number, a space and the label.
    EXPECT_EQ(liste.ListeParMatiereEtude(5, QStringLiteral("1C"), lignes), 1);
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].first, QStringLiteral("00 Parler"));

    liste.Delete(liste.FindById(5));
    EXPECT_EQ(Count(QStringLiteral("COMPETENCE_MATIERE_ID = 5")), 1);
    ASSERT_TRUE(liste.Save());
    EXPECT_EQ(Count(QStringLiteral("COMPETENCE_MATIERE_ID = 5")), 0);

    // A list built with false no longer finds the retired competence; one built with true does,
    // with its flag set.
    EXPECT_EQ(TCompetencesMatieres(false).FindById(1), nullptr);
    TCompetencesMatieres toutes(true);
    ASSERT_NE(toutes.FindById(1), nullptr);
    EXPECT_TRUE(toutes.FindById(1)->Obsolete);
    EXPECT_EQ(toutes.ListeParMatiereEtude(5, QStringLiteral("1C"), lignes), 2); // 1 and 2, both retired
}

TEST_F(CompetencesMatieres, EveryWriteStampsTheServersTime)
{
    // The clock is fixed in 2031 and both items carry a date of 2001. The stored date must match
    // neither by design: it is compared with ServerDateTime, read just before and just after Save.
    Clock::SetFixed(TDateTime::EncodeDateTime(2031, 5, 6, 7, 8, 9, 0));
    InsertCompetences();
    TCompetencesMatieres liste(true);
    auto *nouvelle = new TCompetenceMatiere;
    nouvelle->MatiereId = 6;
    nouvelle->CodeEtude = QStringLiteral("3G");
    nouvelle->Numero = QStringLiteral("02");
    nouvelle->Libelle = QStringLiteral("Mesurer");
    nouvelle->DateModif = TDateTime::EncodeDate(2001, 1, 1);
    liste.Add(nouvelle);
    TCompetenceMatiere *modifiee = liste.FindById(4);
    modifiee->DateModif = TDateTime::EncodeDate(2001, 1, 1);
    // An item already in the list is given to Add again so that Save writes its row.
    liste.Add(modifiee);
    const TDateTime avant = ServerDateTime();
    ASSERT_TRUE(liste.Save());
    const TDateTime apres = ServerDateTime();
    Clock::Reset();
    for (int id : {nouvelle->Id, 4}) {
        SCOPED_TRACE(id);
        const TDateTime ecrite = DateOf(
            QStringLiteral("SELECT DATE_MODIF FROM COMPETENCE_MATIERE WHERE COMPETENCE_MATIERE_ID = %1")
                .arg(id));
        // One second is allowed on each side, since a stored date may lose its fraction of a
        // second.
        EXPECT_GE(ecrite.ToDateTime(), avant.ToDateTime().addSecs(-1));
        EXPECT_LE(ecrite.ToDateTime(), apres.ToDateTime().addSecs(1));
    }
    // The rows untouched keep what they had.
    EXPECT_EQ(Count(QStringLiteral("DATE_MODIF IS NULL")), 4);
}

TEST_F(CompetencesMatieres, TheReducedListsReadTheirSubjectOrStudyCodesByNumber)
{
    InsertCompetences();
    // Each case holds a function and not a list, so lists of different classes fit in one table
    // and are built only when their turn comes. For subject 5 the numbers '00', '02' and '03' give
    // 5, 1, 3, and the retired '01' slips in between as 2.
    const struct
    {
        const char *nom;
        std::function<std::unique_ptr<TCompetencesMatieres>()> liste;
        QList<int> ids;
    } cas[] = {
        {"matière 5", [] { return std::make_unique<TCompetencesMatieresReduite>(5, false); }, {5, 1, 3}},
        {"matière 5 et retirées",
         [] { return std::make_unique<TCompetencesMatieresReduite>(5, true); },
         {5, 2, 1, 3}},
        {"codes 2D'A et 3G",
         [] {
             // The result is sorted by number and not by the order of the codes: 4 has '01' and 3
             // has '03'. The quote in "2D'A" must reach the query as part of the code.
             return std::make_unique<TCompetencesMatieresReduite2>(
                 QStringList{QStringLiteral("2D'A"), QStringLiteral("3G")}, false);
         },
         {4, 3}},
        {"code 1C",
         [] {
             return std::make_unique<TCompetencesMatieresReduite2>(QStringList{QStringLiteral("1C")}, false);
         },
         {5, 1}},
        {"code 1C et retirées",
         [] {
             return std::make_unique<TCompetencesMatieresReduite2>(QStringList{QStringLiteral("1C")}, true);
         },
         {5, 2, 1}},
        {"code qui n'est pas une condition",
         [] {
             // The whole text is compared as one study code and matches none. If its quotes ended
             // the value, the condition would hold for every row and the list would not be empty.
             return std::make_unique<TCompetencesMatieresReduite2>(
                 QStringList{QStringLiteral("x' OR '1'='1")}, true);
         },
         {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(Ids(*c.liste()), c.ids);
    }
}

TEST_F(CompetencesMatieres, WithoutStudyCodesTheListIsEmptyAndStillSaves)
{
    InsertCompetences();
    // No codes means no rows, not all rows, and the query is not even opened. Adding and saving
    // must therefore work without an open query.
    TCompetencesMatieresReduite2 liste(QStringList{}, true);
    EXPECT_EQ(liste.Count(), 0);
    EXPECT_FALSE(liste.Query->Active());

    auto *c = new TCompetenceMatiere;
    c->MatiereId = 6;
    c->CodeEtude = QStringLiteral("3G");
    c->Libelle = QStringLiteral("Mesurer");
    liste.Add(c);
    ASSERT_TRUE(liste.Save());
    EXPECT_GT(c->Id, 0);
    EXPECT_EQ(Count(QStringLiteral("LIBELLE = 'Mesurer' AND CODE_ETUDE = '3G'")), 1);
}

// ---------------------------------------------------------------- general competences

TEST_F(CompetencesMatieres, AGeneralCompetenceIsRefusedForItsLabelFirstThenForItsMissingSubject)
{
    Exec(QStringLiteral("INSERT INTO COMPETENCE_GENERALE (COMPETENCE_GENERALE_ID, MATIERE_ID, LIBELLE, "
                        "PROFESSEUR_ID) VALUES (1, 0, 'Autonomie', NULL), (2, 5, 'Rigueur', 13)"));
    const QString doublon = QStringLiteral("Une compétence avec un libellé identique existe déjà.");
    const QString manquante = QStringLiteral("L'ID de matière est manquant.");
    // An empty refus means the item is accepted. Subject 0 with "autonomie " breaks both rules and
    // reports the duplicate, so the label is checked first. Subject -1 with "Autonomie" matches no
    // stored row, because labels are compared within one subject, and so reports the missing
    // subject.
    const struct
    {
        int matiere;
        const char *libelle;
        QString refus;
    } cas[] = {
        {0, "autonomie ", doublon}, {0, "Soin", manquante},    {-1, "Autonomie", manquante},
        {5, " RIGUEUR", doublon},   {6, "Rigueur", QString()},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.libelle) + " / " + std::to_string(c.matiere));
        TCompetencesGenerales liste;
        auto *item = new TCompetenceGenerale;
        item->MATIERE_ID = c.matiere;
        item->LIBELLE = QString::fromUtf8(c.libelle);
        if (c.refus.isEmpty()) {
            liste.Add(item);
            EXPECT_EQ(liste.Count(), 3);
            continue;
        }
        try {
            liste.Add(item);
            ADD_FAILURE() << "accepted";
        } catch (const ECompetenceGeneraleExist &e) {
            EXPECT_EQ(e.Message(), c.refus);
            // Comparing with the expected text here ties the type of the exception to the case, so
            // the right message thrown as the wrong type also fails.
            EXPECT_EQ(c.refus, doublon);
        } catch (const ECompetenceMatiereManquante &e) {
            EXPECT_EQ(e.Message(), c.refus);
            EXPECT_EQ(c.refus, manquante);
        }
        EXPECT_EQ(liste.Count(), 2);
        delete item;
    }
}

TEST_F(CompetencesMatieres, GeneralCompetencesOfATeacherOrOfSubjects)
{
    Exec(QStringLiteral("INSERT INTO COMPETENCE_GENERALE (COMPETENCE_GENERALE_ID, MATIERE_ID, LIBELLE, "
                        "PROFESSEUR_ID) VALUES (1, 0, 'Autonomie', NULL), (2, 5, 'Rigueur', 13), "
                        "(3, 6, 'Soin', 13), (4, 5, 'Ponctualité', 14), (5, 7, 'Écoute', NULL)"));
    const struct
    {
        const char *nom;
        std::function<std::unique_ptr<TCompetencesGenerales>()> liste;
        QList<int> ids;
    } cas[] = {
        {"toutes", [] { return std::make_unique<TCompetencesGenerales>(); }, {1, 2, 3, 4, 5}},
        {"professeur 13, matière 5",
         [] { return std::make_unique<TCompetencesProfesseurMatiere>(13, 5); },
         {2}},
        {"matières 5 et 7",
         [] {
             // The blank before 7 is ignored and "x" is dropped. If "x" were read as 0, competence
             // 1, stored with subject 0, would appear in the result.
             return std::make_unique<TCompetencesGeneralesMatieres>(
                 QStringList{QStringLiteral("5"), QStringLiteral("x"), QStringLiteral(" 7")});
         },
         {2, 4, 5}},
        // Even the competences without subject are not a subject's.
        {"aucune matière", [] { return std::make_unique<TCompetencesGeneralesMatieres>(QStringList{}); }, {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const std::unique_ptr<TCompetencesGenerales> liste = c.liste();
        QList<int> ids;
        for (int i = 0; i < liste->Count(); ++i)
            ids << liste->GetItem(i)->Id;
        // The order of these lists is not part of what is checked, so the identifiers are sorted
        // before the comparison.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids);
    }

    // A teacher's list gives its own teacher and subject to what it adds.
    TCompetencesProfesseurMatiere prof(14, 6);
    auto *c = new TCompetenceGenerale;
    c->LIBELLE = QStringLiteral("Rigueur");
    prof.Add(c);
    ASSERT_TRUE(prof.Save());
    EXPECT_EQ(Value(QStringLiteral(
                        "SELECT PROFESSEUR_ID FROM COMPETENCE_GENERALE WHERE COMPETENCE_GENERALE_ID = %1")
                        .arg(c->Id))
                  .toInt(),
              14);
    EXPECT_EQ(
        Value(QStringLiteral("SELECT MATIERE_ID FROM COMPETENCE_GENERALE WHERE COMPETENCE_GENERALE_ID = %1")
                  .arg(c->Id))
            .toInt(),
        6);

    // Without a teacher the column keeps what it holds.
    TCompetencesGenerales toutes;
    TCompetenceGenerale *rigueur = toutes.FindById(2);
    // A 0 stands for no teacher. On an existing row it must not overwrite the stored 13; on a new
    // row, such as sans below, the column must stay NULL.
    rigueur->PROFESSEUR_ID = 0;
    rigueur->LIBELLE = QStringLiteral("Rigueur et précision");
    toutes.Add(rigueur);
    auto *sans = new TCompetenceGenerale;
    sans->MATIERE_ID = 8;
    sans->LIBELLE = QStringLiteral("Curiosité");
    toutes.Add(sans);
    ASSERT_TRUE(toutes.Save());
    EXPECT_EQ(Value(QStringLiteral(
                        "SELECT PROFESSEUR_ID FROM COMPETENCE_GENERALE WHERE COMPETENCE_GENERALE_ID = 2"))
                  .toInt(),
              13);
    // A stored 0 would read back as a valid value, so this check tells NULL from 0, which toInt
    // could not do.
    EXPECT_FALSE(Value(QStringLiteral(
                           "SELECT PROFESSEUR_ID FROM COMPETENCE_GENERALE WHERE COMPETENCE_GENERALE_ID = %1")
                           .arg(sans->Id))
                     .isValid());
}
