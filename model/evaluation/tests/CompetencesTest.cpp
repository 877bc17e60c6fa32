/*
 * Checks the two competence catalogues, TCompetences over COMPETENCES and TCompetencesPIA over
 * COMPETENCES_PIA, against a test database. A test seeds rows with raw SQL or adds items to a
 * list, saves through the list where writing matters, then compares the objects in memory with the
 * stored columns. Rows are inserted before the list that must show them is declared. The two
 * catalogues share validation rules but differ in where the label is stored and in their counters,
 * so several tests run the same cases on both and look for answers that leak from one to the
 * other.
 */
#include "core/Database.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/SchoolSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// GoogleTest builds a new instance for each test, so each one gets its own TestDataModule. The
// exact identifiers expected from the counters rely on that fresh start.
class Catalogues : public ::testing::Test
{
protected:
    Catalogues()
    {
        // The class subjects' competence lists, which use the catalogues.
        RegisterSchoolSchema();
        // The schemas are registered before the data module is created; keep that order when
        // adding another one.
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
    }

    // Writes past the lists, their validation and their counters, which lets a test fix
    // identifiers and stored forms itself.
    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    // An SQL NULL comes back as an invalid QVariant. Since toInt() gives 0 for NULL as well as for
    // a stored 0, tests that care about the difference also check isValid().
    static QVariant Value(const QString &sql) { return FirstValue(sql); }

    std::unique_ptr<TestDataModule> env;
};

} // namespace

TEST_F(Catalogues, LoadInCatalogueOrderWithTheLabelOfEachTable)
{
    // The rows go in as 5, 4, 9 and must come out as 9, 4, 5: family first (Français before Math),
    // then number. Neither insertion order nor identifier order would give that result. The label
    // sits in LIBELLE2, with a dot in LIBELLE.
    Exec(QStringLiteral(
        "INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, PARENT_COMPETENCE_ID, "
        "FLG_TITRE, LIBELLE) VALUES "
        "(5, 'Math', '2', 'Calculer', 4, NULL, '.'), "
        "(4, 'Math', '1', 'Nombres', NULL, 1, '.'), "
        "(9, 'Français', '1', 'Lire', NULL, NULL, '.')"));
    // Here 1002 has NUMERO 1 and 1001 has NUMERO 2, yet 1001 is expected first, so NUMERO does not
    // lead the order as it does within a family of COMPETENCES.
    Exec(QStringLiteral(
        "INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE, "
        "PARENT_COMPETENCE_ID, FLG_TITRE) VALUES (1002, 'Autonomie', '1', 'S''organiser', 0, 1), "
        "(1001, 'Autonomie', '2', 'Ranger', 1002, NULL)"));

    TCompetences competences;
    ASSERT_EQ(competences.Count(), 3);
    EXPECT_EQ(competences.GetItem(0)->Id, 9);
    EXPECT_EQ(competences.GetItem(1)->Id, 4);
    EXPECT_EQ(competences.GetItem(2)->Id, 5);
    const TCompetence *calculer = competences.FindById(5);
    ASSERT_NE(calculer, nullptr);
    EXPECT_EQ(calculer->Libelle, QStringLiteral("Calculer"));
    EXPECT_EQ(calculer->ParentId, 4);
    EXPECT_FALSE(calculer->Titre);
    EXPECT_TRUE(competences.FindById(4)->Titre);
    // 1001 exists in the PIA table only; a null result shows that the lookups do not mix the two
    // catalogues.
    EXPECT_EQ(competences.FindById(1001), nullptr);

    TCompetencesPIA pia;
    ASSERT_EQ(pia.Count(), 2);
    EXPECT_EQ(pia.GetItem(0)->Id, 1001);
    EXPECT_EQ(pia.FindById(1002)->Libelle, QStringLiteral("S'organiser"));
    // The row stores 0 for its parent, which reads back as 0, the same value that stands for no
    // parent.
    EXPECT_EQ(pia.FindById(1002)->ParentId, 0);
    EXPECT_EQ(pia.FindById(5), nullptr);
}

TEST_F(Catalogues, NewCompetencesDrawTheirCountersAndKeepTheStoredForms)
{
    // A parent given as 0 or as a negative number is expected to be stored as NULL; 7 is stored as
    // it is.
    const struct
    {
        int parent;
        QVariant stored;
    } cases[] = {{0, QVariant()}, {-2, QVariant()}, {7, 7}};

    TCompetences competences;
    TCompetencesPIA pia;
    // The lists keep the added items, so these pointers are only there to read the identifiers
    // once both saves are done.
    QList<TCompetence *> added;
    QList<TCompetencePIA *> addedPia;
    for (const auto &c : cases) {
        auto *item = new TCompetence;
        item->Famille = QStringLiteral("Sciences");
        item->Libelle = QStringLiteral("Observer %1").arg(c.parent);
        item->ParentId = c.parent;
        competences.Add(item);
        added << item;
        auto *itemPia = new TCompetencePIA;
        itemPia->Libelle = item->Libelle;
        itemPia->ParentId = c.parent;
        itemPia->Titre = true;
        pia.Add(itemPia);
        addedPia << itemPia;
    }
    ASSERT_TRUE(competences.Save());
    ASSERT_TRUE(pia.Save());

    // Both counters rise by one per item in the order of adding: index 0 gives 1 and 1001, index 2
    // gives 3 and 1003.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].parent);
        EXPECT_EQ(added[i]->Id, i + 1);
        EXPECT_EQ(addedPia[i]->Id, 1001 + i); // the PIA counter starts at 1000
        const QString where = QStringLiteral(" WHERE COMPETENCE_ID = %1").arg(added[i]->Id);
        EXPECT_EQ(Value(QStringLiteral("SELECT PARENT_COMPETENCE_ID FROM COMPETENCES") + where).toInt(),
                  cases[i].stored.toInt());
        // Needed beside the toInt() comparison, which would also pass if 0 were stored instead of
        // NULL.
        EXPECT_EQ(Value(QStringLiteral("SELECT PARENT_COMPETENCE_ID FROM COMPETENCES") + where).isValid(),
                  cases[i].stored.isValid());
        // COMPETENCES keeps a fixed dot in LIBELLE and the real text in LIBELLE2, so a reader of
        // LIBELLE alone would lose the label.
        EXPECT_EQ(Value(QStringLiteral("SELECT LIBELLE FROM COMPETENCES") + where).toString(),
                  QStringLiteral("."));
        EXPECT_EQ(Value(QStringLiteral("SELECT LIBELLE2 FROM COMPETENCES") + where).toString(),
                  added[i]->Libelle);
        // Titre was left unset on this item and is stored as NULL, not 0; the PIA item had it set
        // and stores 1.
        EXPECT_FALSE(Value(QStringLiteral("SELECT FLG_TITRE FROM COMPETENCES") + where).isValid());
        EXPECT_EQ(Value(QStringLiteral("SELECT FLG_TITRE FROM COMPETENCES_PIA WHERE COMPETENCE_PIA_ID = %1")
                            .arg(addedPia[i]->Id))
                      .toInt(),
                  1);
    }
    // The third item has identifier 3 and parent 7. No competence 7 exists, so the parent number
    // survives saving and reading without a matching row.
    TCompetences reread;
    EXPECT_EQ(reread.FindById(3)->ParentId, 7);
    EXPECT_EQ(reread.FindById(3)->Famille, QStringLiteral("Sciences"));
}

namespace {

// The same validation on both catalogues, each with its own exception.
template <class TListe, class TItem, class ERefus> void VerifieAjoutsValides(const char *catalogue)
{
    const QString vide = QStringLiteral("Un libellé est obligatoire pour la compétence.");
    const QString doublon = QStringLiteral("Cette compétence est existe déjà.");
    // Labels are compared without case or outer blanks, and the family without case: "MATH" with "
    // CALCULER " collides with Math / Calculer. The same label passes in another family, and an
    // empty family counts as a family of its own.
    const struct
    {
        const char *famille;
        const char *libelle;
        QString refus; // empty: accepted
        // The label the item must hold after Add, with its outer blanks cut: " Calculer vite "
        // becomes "Calculer vite". Refused cases do not read it.
        const char *garde;
    } cas[] = {
        {"Math", "", vide, ""},
        {"Math", "   ", vide, ""},
        {"Math", "calculer", doublon, ""},
        {"MATH", "  CALCULER ", doublon, ""},
        {"Français", "Calculer", QString(), "Calculer"},
        {"", "Calculer", QString(), "Calculer"},
        {"Math", " Calculer vite ", QString(), "Calculer vite"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(catalogue) + " / " + c.famille + " / [" + c.libelle + "]");
        // A new list per case starts from the caller's two stored rows. Nothing is saved here, so
        // an accepted item leaves no trace for the next case.
        TListe liste;
        auto *item = new TItem;
        item->Famille = QString::fromUtf8(c.famille);
        item->Libelle = QString::fromUtf8(c.libelle);
        if (c.refus.isEmpty()) {
            // Add returns the very item it was given and keeps it, which is why this branch does
            // not delete it.
            EXPECT_EQ(liste.Add(item), item);
            EXPECT_EQ(liste.Count(), 3);
            EXPECT_EQ(item->Libelle, QString::fromUtf8(c.garde));
            EXPECT_EQ(item->State, osNew);
            continue;
        }
        try {
            liste.Add(item);
            ADD_FAILURE() << "accepted";
        } catch (const ERefus &e) {
            EXPECT_EQ(e.Message(), c.refus);
        }
        EXPECT_EQ(liste.Count(), 2);
        EXPECT_FALSE(liste.IsModified());
        // A refused item never entered the list, so it still belongs to the test.
        delete item;
    }

    // A listed competence given another one's label is refused; its own is not a duplicate.
    TListe liste;
    // The last argument is an item to leave out of the search; nullptr leaves out none.
    TItem *lire = liste.FindDoublon(QStringLiteral("LIRE"), QStringLiteral("math"), nullptr);
    ASSERT_NE(lire, nullptr);
    // Writing the field does not change State by itself. Modify validates first, so the refusal
    // leaves State at osNoChange.
    lire->Libelle = QStringLiteral("calculer ");
    EXPECT_THROW(liste.Modify(lire), ERefus);
    EXPECT_EQ(lire->State, osNoChange);
    lire->Libelle = QStringLiteral(" Lire ");
    EXPECT_EQ(liste.Modify(lire), lire);
    EXPECT_EQ(lire->State, osModified);
    // With the item itself left out, its own label is no longer found, which is what lets Modify
    // accept an unchanged name.
    EXPECT_EQ(liste.FindDoublon(QStringLiteral("lire"), QStringLiteral("Math"), lire), nullptr);
}

} // namespace

TEST_F(Catalogues, ValidatingAddsRefuseBlankLabelsAndDuplicatesOfTheFamily)
{
    // Both tables get the same two labels in the same family, so one set of cases serves both
    // catalogues.
    Exec(QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE) VALUES "
                        "(1, 'Math', '1', 'Calculer', '.'), (2, 'Math', '2', 'Lire', '.')"));
    Exec(QStringLiteral("INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE) VALUES "
                        "(1001, 'Math', '1', 'Calculer'), (1002, 'Math', '2', 'Lire')"));
    VerifieAjoutsValides<TCompetences, TCompetence, ECompetenceError>("COMPETENCES");
    VerifieAjoutsValides<TCompetencesPIA, TCompetencePIA, ECompetencePIAError>("COMPETENCES_PIA");
}

TEST_F(Catalogues, AModifiedCompetenceKeepsTheDotAndItsLabelInLibelle2)
{
    // The row starts with 'ancien' in LIBELLE, so the dot found later can only come from the save.
    Exec(QStringLiteral(
        "INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, PARENT_COMPETENCE_ID, "
        "FLG_TITRE, LIBELLE) VALUES (7, 'Math', '1', 'Calculer', 3, NULL, 'ancien')"));
    {
        TCompetences competences;
        TCompetence *c = competences.FindById(7);
        ASSERT_NE(c, nullptr);
        c->Libelle = QStringLiteral("Calculer mentalement");
        // Removes the parent: the stored 3 must become NULL, not 0.
        c->ParentId = 0;
        c->Titre = true;
        competences.Modify(c);
        ASSERT_TRUE(competences.Save());
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT LIBELLE FROM COMPETENCES WHERE COMPETENCE_ID = 7")).toString(),
              QStringLiteral("."));
    EXPECT_EQ(Value(QStringLiteral("SELECT LIBELLE2 FROM COMPETENCES WHERE COMPETENCE_ID = 7")).toString(),
              QStringLiteral("Calculer mentalement"));
    EXPECT_FALSE(Value(QStringLiteral("SELECT PARENT_COMPETENCE_ID FROM COMPETENCES WHERE COMPETENCE_ID = 7"))
                     .isValid());
    EXPECT_EQ(Value(QStringLiteral("SELECT FLG_TITRE FROM COMPETENCES WHERE COMPETENCE_ID = 7")).toInt(), 1);
}

TEST_F(Catalogues, FamiliesAndHeadingsAreListedAsSortedTexts)
{
    Exec(QStringLiteral(
        "INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, FLG_TITRE, LIBELLE) "
        "VALUES (1, 'sciences', '2', 'Observer', 1, '.'), (2, 'Math', '1', 'Nombres', 1, '.'), "
        "(3, 'Math', '1.1', 'Compter', NULL, '.'), (4, 'Éveil', '1', 'Explorer', 1, '.'), "
        "(5, 'Math', '0', 'Grandeurs', 1, '.')"));
    TCompetences competences;

    // The empty entry put in beforehand must still be first afterwards, so ListeFamilles appends
    // to the list without clearing it. Math comes out once for its three rows, and Éveil sorts
    // before Math, where plain code point order would put it last.
    QStringList familles{QString()};
    competences.ListeFamilles(familles);
    EXPECT_EQ(familles, (QStringList{QString(), QStringLiteral("Éveil"), QStringLiteral("Math"),
                                     QStringLiteral("sciences")}));

    // An empty family takes the headings of all families. Otherwise the match is exact, case
    // included, so "math" finds nothing although duplicates ignore case. Each text is the number,
    // a space and the label, and "Compter" is absent because it is not a heading.
    const struct
    {
        const char *famille;
        QStringList textes;
    } cas[] = {
        {"",
         {QStringLiteral("0 Grandeurs"), QStringLiteral("1 Explorer"), QStringLiteral("1 Nombres"),
          QStringLiteral("2 Observer")}},
        {"Math", {QStringLiteral("0 Grandeurs"), QStringLiteral("1 Nombres")}},
        {"math", {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string("famille ") + c.famille);
        TCompetenceLines titres;
        competences.ListeTitres(&titres, QString::fromUtf8(c.famille));
        QStringList textes;
        for (const auto &[texte, competence] : titres) {
            textes << texte;
            EXPECT_TRUE(competence->Titre);
        }
        EXPECT_EQ(textes, c.textes);
    }
    // A null list must be tolerated; the call only has to return.
    competences.ListeTitres(nullptr, QString());
}

TEST_F(Catalogues, ACompetenceIsUsedWhenAClassSubjectHoldsIt)
{
    Exec(
        QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, LIBELLE2, LIBELLE) VALUES "
                       "(1, 'Math', 'Calculer', '.'), (2, 'Math', 'Lire', '.'), (3, 'Math', 'Écrire', '.')"));
    Exec(QStringLiteral("INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, LIBELLE) VALUES "
                        "(1, 'Math', 'Calculer'), (2, 'Math', 'Lire'), (3, 'Math', 'Écrire')"));
    // Competence 1 for a class subject, competence 2 for a subject's learning plan.
    Exec(QStringLiteral(
        "INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, COMPETENCE_ID, "
        "MATIERESCLASSE_ID, POS) VALUES (10, 1, 77, 1)"));
    Exec(QStringLiteral(
        "INSERT INTO MATIERES_CLASSES_COMPET_PIA (MATIERES_CLASSES_COMPET_PIA_ID, COMPETENCE_ID, "
        "MATIERESCLASSE_ID, POS) VALUES (20, 2, 77, 1)"));
    TCompetences competences;
    TCompetencesPIA pia;
    // The same three identifiers exist in both tables, so a query on the wrong link table would
    // swap the two answers for 1 and 2.
    const struct
    {
        int id;
        bool utilisee, utiliseePia;
    } cas[] = {{1, true, false}, {2, false, true}, {3, false, false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(competences.IsUtilisee(competences.FindById(c.id)), c.utilisee);
        EXPECT_EQ(pia.IsUtilisee(pia.FindById(c.id)), c.utiliseePia);
    }
    // Not saved yet: nothing can point at it.
    TCompetence nouvelle;
    EXPECT_FALSE(competences.IsUtilisee(&nouvelle));

    // Delete does not ask: the row goes at the next save.
    competences.Delete(competences.FindById(1));
    // The class subject's row still names competence 1 and does not stop the deletion. Callers
    // that want to protect a used competence have to ask IsUtilisee first.
    ASSERT_TRUE(competences.Save());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES WHERE COMPETENCE_ID = 1")).toInt(), 0);
}
