// The competence referential without its window: edits and refusals, the
// grid subjects' lists, the choice texts and the import of the first-degree
// base.

#include "pedagogy/Referentiel.h"

#include "core/GlobalRecords.h"
#include "gradeentry/tests/AssistantCompetencesFixture.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace espacefixture;

namespace {

// Exercises the editing of a competence referential and the import that fills it. Most tests put
// rows in the database with plain SQL, edit the competences and the subjects' lists in memory
// through R(), then call Enregistre and read the tables back. Until that call the edits exist in
// memory alone, so the tests can compare both states, also after a failed save. COMPETENCES rows
// prepared by SQL are inserted before a test's first use of R(), which then finds them. The import
// tests work differently: they run an SQL batch text directly on the database and count what it
// leaves.
TEST(ReferentielTextes, ChoiceTextsAndHeadingColours)
{
    // A number that is empty or blank adds no leading space. Without a parent a heading gets the
    // darker shade, with one the lighter; other competences get an invalid QColor, meaning no
    // colour of their own. Hiding the numbers changes the text but not the colours.
    const struct
    {
        const char *numero;
        bool titre;
        int parent;
        bool sansNumeros;
        const char *texte;
        QColor grille;
        QColor liste;
    } cas[] = {
        {"", false, 0, false, "Lire", QColor(), QColor()},
        {" ", false, 0, false, "Lire", QColor(), QColor()},
        {"1.2", false, 5, false, "1.2 Lire", QColor(), QColor()},
        {"1.2", false, 5, true, "Lire", QColor(), QColor()},
        {"1", true, 0, false, "1 Lire", QColor(217, 217, 217), QColor(166, 166, 166)},
        {"1.3", true, 7, true, "Lire", QColor(249, 249, 249), QColor(217, 217, 217)},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.numero) + (c.sansNumeros ? " ProEco" : ""));
        // Built by hand, with no database behind it: the text and colour functions need just these
        // four fields.
        TCompetence comp;
        comp.Numero = QString::fromUtf8(c.numero);
        comp.Libelle = QStringLiteral("Lire");
        comp.Titre = c.titre;
        comp.ParentId = c.parent;
        EXPECT_EQ(TexteChoixCompetence(&comp, c.sansNumeros), QString::fromUtf8(c.texte));
        EXPECT_EQ(CouleurReferentiel(&comp), c.grille);
        EXPECT_EQ(CouleurListeMatiere(&comp), c.liste);
    }
    EXPECT_TRUE(SourceSansNumeros(QStringLiteral("ProEco")));
    EXPECT_FALSE(SourceSansNumeros(QStringLiteral("QUIO")));
    // A carriage return and line feed together become one space, not two.
    EXPECT_EQ(LibelleSurUneLigneCompetence(QStringLiteral("a\r\nb\tc\nd")), QStringLiteral("a b c d"));
}

// The shared fixture set up for this referential: it supplies the class lists, the SQL helpers and
// the reopening used below.
class Referentiel : public FixtureAssistantCompetences<TReferentielCompetences, TClasseReferentiel>
{
protected:
    // The same settings key as the one the workstation's batch test writes to name its own file.
    Referentiel() : FixtureAssistantCompetences(QStringLiteral("Deploiement/LotSoclesCompetences"), true) {}

    TReferentielCompetences &R() { return Assistant(); }

    // Uses the layout that saving produces: the label goes in LIBELLE2 while LIBELLE holds a dot.
    // The heading flag and the parent are left to their defaults, so these rows are plain
    // competences.
    static void InsereCompetence(int id, const QString &famille, const QString &libelle)
    {
        ExecEspace(
            QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE) "
                           "VALUES (?, ?, '', ?, '.')"),
            {id, famille, libelle});
    }

    // Reads the table, not the list in memory, so it shows what the last successful save wrote, in
    // the order of the positions.
    static QList<int> Stockees(const TMatiereClasse *m)
    {
        return IdsEspace(QStringLiteral("SELECT COMPETENCE_ID FROM MATIERES_CLASSES_COMPETENCES WHERE "
                                        "MATIERESCLASSE_ID = ? ORDER BY POS"),
                         {m->Id});
    }
};

TEST_F(Referentiel, AddAndModifyWithTheirRefusalsThenHeadingsStoredWithTheirParents)
{
    // A heading without parent. It has no identifier until the save, yet other competences can
    // already be placed under it.
    TCompetence *lire =
        R().Ajoute(QStringLiteral("1"), QStringLiteral("Lire"), QStringLiteral("Français"), true, nullptr);
    EXPECT_TRUE(R().Modifie);
    // Duplicates are looked for within a family, ignoring case and surrounding blanks: "  lIRE "
    // meets "Lire", whereas the same label in another family is accepted. A heading and a plain
    // competence can't share a label either.
    const struct
    {
        const char *libelle;
        const char *famille;
        const char *refus; // empty: accepted
    } ajouts[] = {
        {"Lire", "Français", "Cette compétence est existe déjà."},
        {"  lIRE ", "Français", "Cette compétence est existe déjà."},
        {"   ", "Français", "Un libellé est obligatoire pour la compétence."},
        {"Lire", "Néerlandais", ""},
    };
    for (const auto &a : ajouts) {
        SCOPED_TRACE(std::string(a.libelle) + "/" + a.famille);
        const int avant = R().Competences()->Count();
        // Ajoute reports a refusal by throwing, and the count shows that nothing was added. If an
        // expected refusal doesn't come, the comparison of a.refus with an empty text fails.
        try {
            R().Ajoute(QString(), QString::fromUtf8(a.libelle), QString::fromUtf8(a.famille), false, nullptr);
            EXPECT_STREQ(a.refus, "");
            EXPECT_EQ(R().Competences()->Count(), avant + 1);
        } catch (const ECompetenceError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(a.refus));
            EXPECT_EQ(R().Competences()->Count(), avant);
        }
    }
    // Under a heading not stored yet; then a sub-heading.
    TCompetence *comprendre = R().Ajoute(QStringLiteral("1.1"), QStringLiteral("Comprendre"),
                                         QStringLiteral("Français"), false, lire);
    TCompetence *oral =
        R().Ajoute(QStringLiteral("1.2"), QStringLiteral("Oral"), QStringLiteral("Français"), true, lire);
    // Fetches the competence accepted by the last case of the table, whose pointer the loop didn't
    // keep.
    TCompetence *neerlandais =
        R().Competences()->FindDoublon(QStringLiteral("Lire"), QStringLiteral("Néerlandais"), nullptr);
    ASSERT_NE(neerlandais, nullptr);
    // Modify: the label of another competence of the family is refused and
    // nothing changes; the same label in its own family is kept.
    EXPECT_EQ(R().Modification(neerlandais, QStringLiteral("9"), QStringLiteral("lire"),
                               QStringLiteral("Français"), false, nullptr),
              kRefusReferentielNom);
    EXPECT_EQ(neerlandais->Famille, QStringLiteral("Néerlandais"));
    EXPECT_TRUE(neerlandais->Numero.isEmpty());
    // Its own label must not count as a duplicate of itself, or a change of number alone would be
    // impossible.
    EXPECT_EQ(R().Modification(oral, QStringLiteral("1.3"), QStringLiteral("Oral"),
                               QStringLiteral("Français"), true, lire),
              QString());
    EXPECT_EQ(oral->Numero, QStringLiteral("1.3"));

    // The empty class list means that no subject list is saved, just the competences.
    R().Enregistre({});
    EXPECT_TRUE(R().Termine);
    EXPECT_TRUE(R().FermetureLibre());
    ASSERT_GT(lire->Id, 0);
    // A NULL column reads as -1 and a missing row as -2, so the two can't be confused. The column
    // name is put into the text because SQL can't bind a name as a parameter.
    const auto ligne = [](int id, const char *colonne) {
        return IdsEspace(QStringLiteral("SELECT COALESCE(%1, -1) FROM COMPETENCES WHERE COMPETENCE_ID = ?")
                             .arg(QString::fromLatin1(colonne)),
                         {id})
            .value(0, -2);
    };
    // The parent was given as an object before it had an identifier. Saving must therefore have
    // numbered the heading by the time its children are written.
    EXPECT_EQ(ligne(comprendre->Id, "PARENT_COMPETENCE_ID"), lire->Id);
    EXPECT_EQ(ligne(oral->Id, "PARENT_COMPETENCE_ID"), lire->Id);
    EXPECT_EQ(ligne(lire->Id, "PARENT_COMPETENCE_ID"), -1);
    EXPECT_EQ(ligne(lire->Id, "FLG_TITRE"), 1);
    // Plain competences leave the flag NULL instead of storing 0, so a query on FLG_TITRE = 0
    // would not find them.
    EXPECT_EQ(ligne(comprendre->Id, "FLG_TITRE"), -1);
    // One "Lire" for each of the two families, with the label in LIBELLE2 and the dot in LIBELLE.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES WHERE LIBELLE = '.' AND LIBELLE2 = 'Lire'")),
        2);
}

TEST_F(Referentiel, DeletingIsRefusedWhileAGridSubjectOrAPupilCardUsesIt)
{
    InsereCompetence(501, QStringLiteral("F"), QStringLiteral("Attribuée"));
    InsereCompetence(502, QStringLiteral("F"), QStringLiteral("Evaluée"));
    InsereCompetence(503, QStringLiteral("F"), QStringLiteral("Libre"));
    InsereCompetence(504, QStringLiteral("F"), QStringLiteral("Dans une liste"));
    const QList<TClasseReferentiel> classes = R().Classes();
    ASSERT_FALSE(classes.isEmpty());
    ASSERT_FALSE(classes.first().Matieres.isEmpty());
    TMatiereClasse *mc = classes.first().Matieres.first();
    ExecEspace(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                              "MATIERESCLASSE_ID, COMPETENCE_ID, POS) VALUES (9001, ?, 501, 1)"),
               {mc->Id});
    // Takes a pupil card that already exists, so that the rating inserted next belongs to a real
    // one.
    const int bulletin = Compte(QStringLiteral("SELECT MIN(BULLETINID) FROM BULLETIN_ELEVE"));
    ExecEspace(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMPET (BULLETIN_ID, PERIODE_NUM, MATIERE_ID, "
                       "COMPETENCE_ID, EVALUATION) VALUES (?, 1, ?, 502, 'A')"),
        {bulletin, mc->Id});
    // Given to a subject in this session, not stored yet.
    TMatiereClasse *autre = classes.last().Matieres.last();
    // Attache returns an empty text on success. From here on 504 is used by a list in memory and
    // by no stored row, which is why Supprime is given the classes to look through.
    ASSERT_EQ(R().Attache(autre, R().Competences()->FindById(504), 1, nullptr), QString());

    for (int id : {501, 502, 504}) {
        SCOPED_TRACE(id);
        // Three kinds of use, one refusal: 501 through a stored subject list, 502 through a
        // pupil's card, 504 through an unsaved list. A refused competence stays in the
        // referential.
        EXPECT_EQ(R().Supprime(R().Competences()->FindById(id), classes), kRefusReferentielUtilisee);
        EXPECT_NE(R().Competences()->FindById(id), nullptr);
    }
    // Removed from memory at once; its row goes with the save further down.
    EXPECT_EQ(R().Supprime(R().Competences()->FindById(503), classes), QString());
    EXPECT_EQ(R().Competences()->FindById(503), nullptr);
    // A competence never stored goes at once.
    TCompetence *neuve = R().Ajoute(QString(), QStringLiteral("Neuve"), QStringLiteral("F"), false, nullptr);
    EXPECT_EQ(R().Supprime(neuve, classes), QString());
    R().Enregistre(classes);
    // 503 is gone, and the competence added then deleted in the same session left no row behind.
    EXPECT_EQ(IdsEspace(QStringLiteral("SELECT COMPETENCE_ID FROM COMPETENCES ORDER BY COMPETENCE_ID")),
              (QList<int>{501, 502, 504}));
}

TEST_F(Referentiel, ChoicesFollowTheGridOrderTheFamilyFilterAndTheSource)
{
    InsereCompetence(601, QStringLiteral("Maths"), QStringLiteral("Zéro"));
    InsereCompetence(602, QStringLiteral("Maths"), QStringLiteral("Additionner"));
    InsereCompetence(603, QStringLiteral("Français"), QStringLiteral("Lire"));
    // Gives one competence a number, so that sorting by displayed text and following the given
    // order lead to different results.
    ExecEspace(QStringLiteral("UPDATE COMPETENCES SET NUMERO = '2' WHERE COMPETENCE_ID = 601"));
    const QList<TCompetence *> ordre = R().ParFamille(QString());
    ASSERT_EQ(ordre.size(), 3);
    // Joins the texts in the order of the choices, so that one comparison covers both content and
    // order.
    const auto textes = [](const TChoixCompetences &choix) {
        QStringList l;
        for (const auto &c : choix)
            l << c.first;
        return l.join(QLatin1Char('|'));
    };
    // Loaded by family, number, label.
    const QList<TCompetence *> inverse{ordre.at(2), ordre.at(1), ordre.at(0)};
    // With numbers shown, the choices are sorted by their text, so "2 Zéro" comes first whatever
    // the order given. Without numbers they keep the order received: the same three competences
    // come out reversed when the list is reversed.
    const struct
    {
        const char *famille;
        bool sansNumeros;
        QList<TCompetence *> ordre;
        const char *attendu;
    } cas[] = {
        {"", false, ordre, "2 Zéro|Additionner|Lire"}, {"", true, ordre, "Lire|Additionner|Zéro"},
        {"", true, inverse, "Zéro|Additionner|Lire"},  {"Maths", false, inverse, "2 Zéro|Additionner"},
        {"Maths", true, inverse, "Zéro|Additionner"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.famille) + (c.sansNumeros ? " ProEco" : ""));
        EXPECT_EQ(textes(R().Choix(c.ordre, QString::fromUtf8(c.famille), c.sansNumeros)),
                  QString::fromUtf8(c.attendu));
    }
    EXPECT_EQ(R().ParFamille(QStringLiteral("Maths")).size(), 2);
}

TEST_F(Referentiel, SubjectListsAttachTypeFamilyMoveCopyAndSaveInOneGo)
{
    InsereCompetence(701, QStringLiteral("Maths"), QStringLiteral("Additionner"));
    InsereCompetence(702, QStringLiteral("Maths"), QStringLiteral("Soustraire"));
    InsereCompetence(703, QStringLiteral("Maths"), QStringLiteral("Multiplier"));
    InsereCompetence(704, QStringLiteral("Français"), QStringLiteral("Lire"));
    const QList<TClasseReferentiel> classes = R().Classes();
    // The same subject in two classes, mc being the one that can copy from precedente, its
    // neighbour in the class before.
    auto [mc, precedente] = MatieresVoisines(classes);
    ASSERT_NE(mc, nullptr);
    TCompetence *add = R().Competences()->FindById(701);
    TCompetence *sous = R().Competences()->FindById(702);
    TCompetence *mult = R().Competences()->FindById(703);
    TCompetence *lire = R().Competences()->FindById(704);

    ASSERT_EQ(R().Attache(precedente, lire, 1, nullptr), QString());
    ASSERT_EQ(R().Attache(precedente, add, 2, nullptr), QString());
    // Another position doesn't matter: a subject can hold a competence once.
    EXPECT_EQ(R().Attache(precedente, add, 3, nullptr),
              QStringLiteral("Cette compétence est déjà attribuée"));
    // Here the last argument is the competence the cell already holds. Choosing the same one again
    // is accepted and isn't taken for a duplicate.
    EXPECT_EQ(R().Attache(precedente, add, 2, add), QString());
    // A cell's competence replaced by another.
    ASSERT_EQ(R().Attache(precedente, sous, 2, add), QString());
    TMatiereClasseCompetences *liste = precedente->GetCompetences();
    EXPECT_FALSE(liste->Contains(add));
    // A typed competence: added to the referential, then chosen.
    TCompetence *typee =
        R().Ajoute(QString(), QStringLiteral("Diviser"), QStringLiteral("Maths"), false, nullptr);
    // Accepted although it has no identifier yet: the list holds the object, and the identifier is
    // known at the save.
    ASSERT_EQ(R().Attache(precedente, typee, 3, nullptr), QString());
    // lire, sous, typee
    EXPECT_FALSE(R().Monte(precedente, lire));
    EXPECT_FALSE(R().Descend(precedente, typee));
    // The first can't go up nor the last down, so both calls above return false and change
    // nothing. This one swaps neighbours: lire, sous, typee becomes sous, lire, typee.
    EXPECT_TRUE(R().Descend(precedente, lire));
    EXPECT_EQ(liste->GetCompetence(0), sous);
    EXPECT_EQ(liste->GetCompetence(1), lire);
    // Positions count from 1 and indexes from 0: lire is at index 1 and position 2.
    EXPECT_EQ(liste->GetPosition(lire), 2);

    // Copy onto the next class's subject, only while it has none.
    EXPECT_TRUE(R().RecopiePrecedente(classes, mc));
    EXPECT_FALSE(R().RecopiePrecedente(classes, mc));
    ASSERT_EQ(mc->GetCompetences()->Count(), 3);
    // The copy refers to the same competence objects, also the one not stored yet.
    EXPECT_EQ(mc->GetCompetences()->GetCompetence(2), typee);
    // Takes it out of this subject alone: the list it was copied from still has it when saved
    // below.
    R().Enleve(mc, typee);
    EXPECT_EQ(mc->GetCompetences()->Count(), 2);

    // A whole family in the grid's order: stops at the one already there,
    // those before it stay.
    const QList<TCompetence *> ordre{add, mult, sous, typee, lire};
    EXPECT_EQ(R().AjouteFamille(mc, QString(), ordre), kReferentielChoisirFamille);
    EXPECT_EQ(R().AjouteFamille(nullptr, QStringLiteral("Maths"), ordre), kReferentielChoisirMatiere);
    // The list holds sous and lire. In the given order add takes place 3 and mult place 4, then
    // sous is already there and stops the loop. That leaves four, and typee is not reached,
    // although it belongs to the family.
    EXPECT_EQ(R().AjouteFamille(mc, QStringLiteral("Maths"), ordre),
              QStringLiteral("Cette compétence est déjà attribuée"));
    ASSERT_EQ(mc->GetCompetences()->Count(), 4);
    EXPECT_EQ(mc->GetCompetences()->GetCompetence(2), add);
    EXPECT_EQ(mc->GetCompetences()->GetCompetence(3), mult);

    R().Enregistre(classes);
    // The new competence's identifier is read after the save, which is what assigns it.
    EXPECT_EQ(Stockees(precedente), (QList<int>{702, 704, typee->Id}));
    EXPECT_EQ(Stockees(mc), (QList<int>{702, 704, 701, 703}));
    Rouvre();
    // Fetched again after reopening, so the label checked below comes from what was stored and not
    // from the objects edited above.
    const QList<TClasseReferentiel> relues = R().Classes();
    auto [mc2, precedente2] = MatieresVoisines(relues);
    ASSERT_NE(precedente2, nullptr);
    EXPECT_EQ(TexteChoixCompetence(precedente2->GetCompetences()->GetCompetence(2), false),
              QStringLiteral("Diviser"));
}

TEST_F(Referentiel, AFailingFinishWritesNothing)
{
    const QList<TClasseReferentiel> classes = R().Classes();
    TMatiereClasse *mc = classes.first().Matieres.first();
    TCompetence *c = R().Ajoute(QString(), QStringLiteral("Lire"), QStringLiteral("F"), false, nullptr);
    ASSERT_EQ(R().Attache(mc, c, 1, nullptr), QString());
    // The subject list's next identifier is taken: its insert fails after
    // the competence's.
    ExecEspace(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                              "MATIERESCLASSE_ID, COMPETENCE_ID, POS) VALUES (5000, -5, -5, 1)"));
    // The counter holds the last identifier given: 4999 makes the next one 5000, the one just
    // taken. The key in COUNTERS is spelled differently from the table's name.
    ExecEspace(
        QStringLiteral("UPDATE COUNTERS SET VALUE = 4999 WHERE TABLE_NAME = 'MATIERESCLASSESCOMPETENCE'"));
    EXPECT_THROW(R().Enregistre(classes), EDistributor);
    // Closing isn't free after the failure, as the edits are still waiting to be saved.
    EXPECT_FALSE(R().FermetureLibre());
    // The competence's insert had succeeded before the list's failed, so zero rows shows that both
    // belong to one transaction.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES")), 0);
    ExecEspace(QStringLiteral("DELETE FROM MATIERES_CLASSES_COMPETENCES"));
    // The same objects are saved again once the obstacle is gone. The failed attempt must not have
    // marked them as stored, or the competence would be missing from the table.
    R().Enregistre(classes);
    EXPECT_EQ(Stockees(mc), QList<int>{c->Id});
}

TEST_F(Referentiel, ImportFillsAnEmptyReferentialOrCompletesTheFirstPartOnly)
{
    const QString lot = LotSoclesCompetences();
    // The counts below belong to the batch that contains this word; with another text they would
    // mean nothing, so the test stops here.
    ASSERT_TRUE(lot.contains(QStringLiteral("FICTIFS")));
    TResultatImportSocles r = ImporteSoclesCompetences(DataModule1->DBItm, lot);
    EXPECT_EQ(r.Message, QString());
    EXPECT_EQ(r.Ajoutees, 880);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(DISTINCT FAMILLE) FROM COMPETENCES")), 11);
    // 204 headings, of which the next check finds 51 without a parent; the other 153 are placed
    // under another heading.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES WHERE FLG_TITRE = 1")), 3 + 15 + 186);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES WHERE FLG_TITRE = 1 AND "
                                    "PARENT_COMPETENCE_ID IS NULL")),
              3 + 48);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES WHERE FAMILLE = "
                                    "'Langue moderne 1 - 1er degré'")),
              263);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES WHERE LIBELLE <> '.'")), 0);
    // Every parent is a heading of the same family.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES c LEFT JOIN COMPETENCES p ON "
                              "p.COMPETENCE_ID = c.PARENT_COMPETENCE_ID AND p.FLG_TITRE = 1 AND p.FAMILLE = "
                              "c.FAMILLE WHERE c.PARENT_COMPETENCE_ID IS NOT NULL AND p.COMPETENCE_ID IS "
                              "NULL")),
        0);
    // The next competence added never collides with the given identifiers.
    TCompetence *c = R().Ajoute(QString(), QStringLiteral("Après"), QStringLiteral("F"), false, nullptr);
    R().Enregistre({});
    // The import writes its own identifiers, up to 880, and must bring the counter along.
    // Otherwise the next competence would receive one that is already used.
    EXPECT_EQ(c->Id, 881);

    // Again: nothing more, and the user is told.
    r = ImporteSoclesCompetences(DataModule1->DBItm, lot);
    EXPECT_EQ(r.Ajoutees, 0);
    EXPECT_FALSE(r.Message.isEmpty());

    // Exactly the first batch: the other 799 come.
    ExecEspace(QStringLiteral("DELETE FROM COMPETENCES WHERE COMPETENCE_ID > 81"));
    r = ImporteSoclesCompetences(DataModule1->DBItm, lot);
    EXPECT_EQ(r.Message, QString());
    EXPECT_EQ(r.Ajoutees, 799);

    // Any other content: nothing.
    ExecEspace(QStringLiteral("DELETE FROM COMPETENCES WHERE COMPETENCE_ID > 5"));
    r = ImporteSoclesCompetences(DataModule1->DBItm, lot);
    EXPECT_EQ(r.Ajoutees, 0);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES")), 5);
}

TEST_F(Referentiel, TheWorkstationsBatchRunsInsteadAndAFailingBatchLeavesNothingOfItself)
{
    // The folder and its file are deleted when this object goes out of scope, so it has to live
    // until the end of the test.
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString chemin = dossier.filePath(QStringLiteral("socles.sql"));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("/*\n   Lot de l'\xc3\xa9"
            "cole\n*/\n"
            "INSERT INTO COMPETENCES (COMPETENCE_ID, LIBELLE2, FAMILLE, NUMERO, LIBELLE) "
            "SELECT 10, 'Officiel', 'F', '1', '.' WHERE (SELECT COUNT(*) FROM COMPETENCES) = 0;\nGO\n"
            "INSERT INTO COMPETENCES (COMPETENCE_ID, LIBELLE2, FAMILLE, NUMERO, LIBELLE) "
            "SELECT 11, 'Second', 'F', '2', '.';\n"
            "INSERT INTO TABLE_INCONNUE (A) VALUES (1);\nGO\n");
    // Closing writes out the buffered text before the file is read through the setting.
    f.close();
    QSettings().setValue(QStringLiteral("Deploiement/LotSoclesCompetences"), chemin);
    const QString lot = LotSoclesCompetences();
    EXPECT_TRUE(lot.contains(QStringLiteral("Officiel")));
    const TResultatImportSocles r = ImporteSoclesCompetences(DataModule1->DBItm, lot);
    // The first batch is kept and counted. In the second, the insert of 11 works but the unknown
    // table then fails, and 11 goes with it: batches succeed or fail one by one.
    EXPECT_EQ(r.Ajoutees, 1);
    EXPECT_TRUE(r.Message.startsWith(QStringLiteral("L'importation des socles de compétences a échoué (lot "
                                                    "commençant à la ligne 6)")))
        << r.Message.toStdString();
    EXPECT_EQ(IdsEspace(QStringLiteral("SELECT COMPETENCE_ID FROM COMPETENCES")), QList<int>{10});
    // The counter must follow even when a later batch fails, as row 10 stays in the table and its
    // identifier must not be given again.
    EXPECT_GE(Compte(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'COMPETENCES'")), 10);

    // A file without guards is not run over a referential in use.
    const TResultatImportSocles encore = ImporteSoclesCompetences(DataModule1->DBItm, lot);
    EXPECT_EQ(encore.Ajoutees, 0);
    EXPECT_TRUE(encore.Message.contains(QStringLiteral("contient déjà")));
    EXPECT_EQ(IdsEspace(QStringLiteral("SELECT COMPETENCE_ID FROM COMPETENCES")), QList<int>{10});

    // A missing file is said, and nothing runs.
    QSettings().setValue(QStringLiteral("Deploiement/LotSoclesCompetences"),
                         dossier.filePath(QStringLiteral("x")));
    const TResultatImportSocles vide = ImporteSoclesCompetences(DataModule1->DBItm, LotSoclesCompetences());
    EXPECT_TRUE(vide.Message.contains(QStringLiteral("introuvable")));
}

} // namespace
