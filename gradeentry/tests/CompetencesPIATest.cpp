/*
 * Exercises the assistant that manages the PIA competences, their commitments and the ordered
 * lists attached to class subjects. Changes are made in the assistant's memory, written together
 * by Enregistre(), then checked by SQL or after Rouvre(), which gives a state read again from the
 * database. Other tests cover the import of the 2015 batch, which writes to the database directly
 * and requires an empty catalogue. Refusals are compared as exact messages, and failed writes must
 * leave the tables as they were.
 */
#include "gradeentry/CompetencesPIA.h"

#include "core/GlobalRecords.h"
#include "gradeentry/tests/AssistantCompetencesFixture.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include "core/Class_DataRepository.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using namespace espacefixture;

namespace {

TEST(CompetencePIATexte, NumberLabelAndHeadingColours)
{
    // The number and a space precede the label when there is a number; without one the label
    // stands alone, with no leading space. A heading is grey, darker at the top level (166) than
    // under a parent (217). An ordinary competence gets the invalid default QColor, whether or not
    // it has a parent.
    const struct
    {
        const char *numero;
        bool titre;
        int parent;
        const char *texte;
        QColor couleur;
    } cas[] = {
        {"", false, 0, "Lire", QColor()},
        {"1.2", false, 5, "1.2 Lire", QColor()},
        {"", true, 0, "Lire", QColor(166, 166, 166)},
        {"3", true, 7, "3 Lire", QColor(217, 217, 217)},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.texte));
        TCompetencePIA comp;
        comp.Numero = QString::fromUtf8(c.numero);
        comp.Libelle = QStringLiteral("Lire");
        comp.Titre = c.titre;
        comp.ParentId = c.parent;
        EXPECT_EQ(TexteCompetencePIA(&comp), QString::fromUtf8(c.texte));
        EXPECT_EQ(CouleurCompetencePIA(&comp), c.couleur);
    }
}

// Binds the shared assistant fixture to the PIA types. The settings key given to the base is the
// one under which a test below names its own batch file.
class CompetencesPIA : public FixtureAssistantCompetences<TAssistantCompetencesPIA, TClasseCompetencesPIA>
{
protected:
    CompetencesPIA() : FixtureAssistantCompetences(QStringLiteral("Deploiement/LotPIA2015"), false) {}
    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    TAssistantCompetencesPIA &A() { return Assistant(); }
};

// Follows additions and modifications through acceptance and refusal, then saves and reads the
// catalogue again.
TEST_F(CompetencesPIA, AddModifyAndTheirRefusals)
{
    TCompetencePIA *lire =
        A().Ajoute(QString(), QStringLiteral("Lire"), QStringLiteral("Français"), false, nullptr);
    ASSERT_NE(lire, nullptr);
    const struct
    {
        const char *libelle;
        const char *famille;
        const char *refus; // empty: accepted
    } cas[] = {
        {"", "Français", "Un libellé est obligatoire pour la compétence."},
        {"   ", "Français", "Un libellé est obligatoire pour la compétence."},
        {" lire ", "Français", "Cette compétence est existe déjà."},
        {"Lire", "Langue", ""},
        {"Écrire", "Français", ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.libelle) + "/" + c.famille);
        const int avant = A().Competences()->Count();
        QString refus;
        // Ajoute reports a refusal by an exception, unlike Modification below, which returns the
        // message. An accepted addition leaves refus empty, which also decides the count expected
        // afterwards.
        try {
            A().Ajoute(QString(), QString::fromUtf8(c.libelle), QString::fromUtf8(c.famille), false, nullptr);
        } catch (const ECompetencePIAError &e) {
            refus = e.Message();
        }
        EXPECT_EQ(refus, QString::fromUtf8(c.refus));
        EXPECT_EQ(A().Competences()->Count(), avant + (refus.isEmpty() ? 1 : 0));
    }
    // ParTexte searches by the displayed text. The competence has no number yet, so its label is
    // enough; after the modification below it is found as "1.1 Écrire un texte".
    TCompetencePIA *ecrire = A().ParTexte(QStringLiteral("Écrire"));
    ASSERT_NE(ecrire, nullptr);
    // Renaming onto another competence of the family is refused and changes nothing.
    EXPECT_EQ(A().Modification(ecrire, QString(), QStringLiteral("LIRE"), QStringLiteral("Français"), false,
                               nullptr),
              kRefusNomIdentique);
    EXPECT_EQ(ecrire->Libelle, QStringLiteral("Écrire"));
    EXPECT_EQ(
        A().Modification(ecrire, QString(), QStringLiteral(""), QStringLiteral("Français"), false, nullptr),
        QStringLiteral("Un libellé est obligatoire pour la compétence."));
    EXPECT_EQ(ecrire->Libelle, QStringLiteral("Écrire"));
    // A heading, then a competence under it.
    TCompetencePIA *titre =
        A().Ajoute(QStringLiteral("1"), QStringLiteral("Savoirs"), QStringLiteral("Français"), true, nullptr);
    EXPECT_EQ(A().Modification(ecrire, QStringLiteral("1.1"), QStringLiteral("Écrire un texte"),
                               QStringLiteral("Français"), false, titre),
              QString());
    EXPECT_TRUE(A().Modifie);
    // The empty list means that no class subjects are handed over for saving: this test changes
    // the catalogue alone.
    A().Enregistre({});

    Rouvre();
    // The competences are looked up again after reopening, as the earlier pointers belong to the
    // previous state.
    TCompetencePIA *relu = A().ParTexte(QStringLiteral("1.1 Écrire un texte"));
    ASSERT_NE(relu, nullptr);
    TCompetencePIA *titreRelu = A().ParTexte(QStringLiteral("1 Savoirs"));
    ASSERT_NE(titreRelu, nullptr);
    // The heading and the competence under it were saved in the same call, so this checks that the
    // link holds the heading's stored identifier.
    EXPECT_EQ(relu->ParentId, titreRelu->Id);
    EXPECT_TRUE(titreRelu->Titre);
    // "Lire" in two families, "Écrire" and the heading "Savoirs" make 4; the three refused
    // additions left nothing behind.
    EXPECT_EQ(A().Competences()->Count(), 4);
    EXPECT_FALSE(A().Modifie);
}

// Three competences, one per outcome: attached to a subject, evaluated for a pupil, and free. The
// first two cannot be deleted; the third goes together with its commitments.
TEST_F(CompetencesPIA, DeleteRefusedWhileAttachedOrEvaluatedAndCommitmentsGoWithIt)
{
    const QList<TClasseCompetencesPIA> classes = A().Classes();
    ASSERT_FALSE(classes.isEmpty());
    ASSERT_FALSE(classes.first().Matieres.isEmpty());
    TMatiereClasse *mc = classes.first().Matieres.first();
    const QString f = QStringLiteral("Français");
    TCompetencePIA *attachee = A().Ajoute(QString(), QStringLiteral("Attachée"), f, false, nullptr);
    TCompetencePIA *evaluee = A().Ajoute(QString(), QStringLiteral("Évaluée"), f, false, nullptr);
    TCompetencePIA *libre = A().Ajoute(QString(), QStringLiteral("Libre"), f, false, nullptr);
    ASSERT_EQ(A().Attache(mc, attachee, 1, nullptr), QString());
    ASSERT_EQ(A().EcritEngagement(libre, nullptr, QStringLiteral("Je lis.")), QString());
    ASSERT_EQ(A().EcritEngagement(libre, nullptr, QStringLiteral("J'écris.")), QString());
    // Attached in this session only: refused as well.
    EXPECT_EQ(A().Supprime(attachee), kRefusCompetenceAttribuee);
    // The classes are passed so that the attachment is stored with the catalogue; the refusal
    // after reopening depends on that row.
    A().Enregistre(classes);
    // The identifiers are read after saving and kept as plain integers, because the pointers are
    // not used again once Rouvre() has been called.
    const int idEvaluee = evaluee->Id;
    const int idLibre = libre->Id;
    ASSERT_GT(idEvaluee, 0);
    // The evaluation is written by SQL, outside the assistant, so the refusal of "Évaluée" must
    // come from what the database holds.
    ExecEspace(
        QStringLiteral("INSERT INTO EVALUATION_COMPETENCE_PIA (EVALUATION_COMPETENCE_PIA_ID, ELEVE_ID, "
                       "ANNEE_SCOLAIRE, PERIODE_NUM, MATIERE_ID, COMPETENCE_ID, EVALUATION) VALUES (?, ?, ?, "
                       "1, ?, ?, 'NA')"),
        {DataModule1->NextCounter(QStringLiteral("EVALUATION_COMPETENCE_PIA")), fixture.elevesA.first(),
         kAnneeEspace, mc->Id, idEvaluee});
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_ENGAGEMENTS WHERE COMPETENCE_ID = ?"),
                     {idLibre}),
              2);

    Rouvre();
    // The count is taken before the two refusals, to show that neither takes the competence out of
    // the list and that the accepted deletion removes exactly one.
    const int avant = A().Competences()->Count();
    EXPECT_EQ(A().Supprime(A().ParTexte(QStringLiteral("Attachée"))), kRefusCompetenceAttribuee);
    EXPECT_EQ(A().Supprime(A().ParTexte(QStringLiteral("Évaluée"))), kRefusCompetenceEvaluee);
    EXPECT_EQ(A().Competences()->Count(), avant);
    EXPECT_EQ(A().Supprime(A().ParTexte(QStringLiteral("Libre"))), QString());
    EXPECT_EQ(A().Competences()->Count(), avant - 1);
    // Until this call the deletion exists in memory alone; the SQL counts below check that it
    // reached both tables.
    A().Enregistre(A().Classes());
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_PIA WHERE COMPETENCE_PIA_ID = ?"), {idLibre}),
        0);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_ENGAGEMENTS WHERE COMPETENCE_ID = ?"),
                     {idLibre}),
              0);
}

TEST_F(CompetencesPIA, ImportFillsTheEmptyCatalogueOnce)
{
    // Precondition of the import: the catalogue must start empty, or the batch would refuse to
    // write.
    ASSERT_TRUE(A().ImportPossible());
    EXPECT_EQ(ImporteCompetencesPIA2015(DataModule1->DBItm, LotCompetencesPIA2015()), QString());
    const struct
    {
        const char *famille;
        int competences;
    } familles[] = {{"Mathématique", 6}, {"Français", 5}, {"Langue", 6}, {"Sciences", 4}};
    // The four families add up to 6 + 5 + 6 + 4 = 21 competences, the highest identifier checked
    // further down.
    for (const auto &f : familles)
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_PIA WHERE FAMILLE = ?"),
                         {QString::fromUtf8(f.famille)}),
                  f.competences)
            << f.famille;
    // Commitments per competence in the order of identifiers, 21 values with a sum of 81. GROUP BY
    // returns no row for a competence without commitments, so the 21 values also show that each
    // one has some.
    const QList<int> parCompetence{7, 5, 4, 3, 8, 8, 4, 5, 5, 3, 3, 3, 3, 2, 3, 4, 3, 1, 2, 2, 3};
    EXPECT_EQ(IdsEspace(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_ENGAGEMENTS GROUP BY COMPETENCE_ID "
                                       "ORDER BY COMPETENCE_ID")),
              parCompetence);
    EXPECT_EQ(IdsEspace(QStringLiteral("SELECT COMPETENCE_PIA_ID FROM COMPETENCES_PIA ORDER BY 1")).last(),
              21);
    EXPECT_EQ(Compte(QStringLiteral("SELECT MAX(COMPETENCE_ENGAGEMENT_ID) FROM COMPETENCES_ENGAGEMENTS")),
              81);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_PIA WHERE LIBELLE = ? AND FAMILLE = ?"),
                     {QStringLiteral("S'impliquer"), QStringLiteral("Langue")}),
              1);
    // Compte returns the first value of the query, which here is a competence's identifier and not
    // a count: the commitment must hang on competence 6.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COMPETENCE_ID FROM COMPETENCES_ENGAGEMENTS WHERE LIBELLE = ?"),
                     {QStringLiteral("Je suis poli.")}),
              6);

    // The next additions draw identifiers above the imported ones.
    Rouvre();
    EXPECT_FALSE(A().ImportPossible());
    TCompetencePIA *c =
        A().Ajoute(QString(), QStringLiteral("Nouvelle"), QStringLiteral("Sciences"), false, nullptr);
    ASSERT_EQ(A().EcritEngagement(c, nullptr, QStringLiteral("Je m'engage.")), QString());
    A().Enregistre({});
    // The imported rows carry their own identifiers up to 21, so the counter must have followed
    // them; otherwise a new competence could draw a number already in use.
    EXPECT_GT(c->Id, 21);
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_ENGAGEMENTS WHERE COMPETENCE_ENGAGEMENT_ID "
                              "> 81 AND COMPETENCE_ID = ?"),
               {c->Id}),
        1);

    // No second import.
    EXPECT_FALSE(ImporteCompetencesPIA2015(DataModule1->DBItm, LotCompetencesPIA2015()).isEmpty());
    // 21 imported plus "Nouvelle" make 22, and 81 plus its commitment make 82. The refused second
    // import added nothing to either table.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_PIA")), 22);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_ENGAGEMENTS")), 82);
}

// Two ways for an import to write nothing: a catalogue that already holds a row, and a batch with
// a failing statement.
TEST_F(CompetencesPIA, ImportIntoANonEmptyCatalogueOrAFailingBatchWritesNothing)
{
    // The batch's own guard, without the caller's check.
    ExecEspace(
        QStringLiteral("INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, LIBELLE, FAMILLE) VALUES (500, "
                       "'Déjà là', 'Langue')"));
    // The batch is run directly through the repository, so the refusal here comes from its own
    // script and not from ImporteCompetencesPIA2015, which is tried on the same catalogue just
    // after.
    TDataRepository depot(DataModule1->DBItm);
    depot.SetScript(LotCompetencesPIA2015());
    EXPECT_EQ(depot.Execute(), 0);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_PIA")), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_ENGAGEMENTS")), 0);
    EXPECT_FALSE(ImporteCompetencesPIA2015(DataModule1->DBItm, LotCompetencesPIA2015()).isEmpty());
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_PIA")), 1);
    // Empties the catalogue so that the next failure can come from the bad statement alone and not
    // from the non-empty guard.
    ExecEspace(QStringLiteral("DELETE FROM COMPETENCES_PIA"));

    // A school's own batch named by the workstation, failing after a good statement.
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("lot.sql"));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first INSERT is valid and the second names a table that does not exist. A table still
    // empty at the end therefore shows that the first one was undone.
    f.write(
        "INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, LIBELLE, FAMILLE) VALUES (1, 'Lire', 'Langue');\n"
        "INSERT INTO TABLE_ABSENTE (X) VALUES (1);\nGO\n");
    // The file must be closed, and its buffered text written out, before LotCompetencesPIA2015()
    // opens it by its path.
    f.close();
    QSettings().setValue(QStringLiteral("Deploiement/LotPIA2015"), chemin);
    const QString lot = LotCompetencesPIA2015();
    // Confirms that the text comes from the file named in the settings; without this the failure
    // below could concern another batch.
    EXPECT_TRUE(lot.contains(QStringLiteral("TABLE_ABSENTE")));
    const QString message = ImporteCompetencesPIA2015(DataModule1->DBItm, lot);
    EXPECT_TRUE(message.startsWith(QStringLiteral("L'importation des compétences du PIA 2015 a échoué")))
        << message.toStdString();
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_PIA")), 0);
}

// Works on two subjects' lists through attaching, replacing, moving, copying and adding a family,
// then compares the stored order with the one built in memory.
TEST_F(CompetencesPIA, SubjectListsAttachMoveRemoveFamilyAndCopy)
{
    ASSERT_EQ(ImporteCompetencesPIA2015(DataModule1->DBItm, LotCompetencesPIA2015()), QString());
    Rouvre();
    const QList<TClasseCompetencesPIA> classes = A().Classes();
    // precedente is the subject that RecopiePrecedente copies from, and mc the one that receives
    // the copy.
    auto [mc, precedente] = MatieresVoisines(classes);
    ASSERT_NE(mc, nullptr);
    TCompetencePIA *lire = A().Competences()->FindById(8);
    TCompetencePIA *ecrire = A().Competences()->FindById(7);
    TCompetencePIA *parler = A().Competences()->FindById(9);

    // Filtered offer: the family, plus the first of the sorted list.
    const QStringList offre = A().Offre(QStringLiteral("Français"));
    const QStringList tout = A().Offre(QString());
    EXPECT_EQ(tout.size(), 21);
    EXPECT_EQ(offre.first(), tout.first());
    // "Français" has 5 competences. The first entry of the full sorted list is always offered, so
    // the offer has 6 entries unless that entry is "Ecrire", which is already one of the 5.
    EXPECT_EQ(offre.size(), tout.first() == QStringLiteral("Ecrire") ? 5 : 6);

    // The third argument is the row, counted from 1, and the last is the competence the cell held
    // before, null for a new row.
    ASSERT_EQ(A().Attache(precedente, ecrire, 1, nullptr), QString());
    ASSERT_EQ(A().Attache(precedente, lire, 2, nullptr), QString());
    // "Lire" is already on row 2, so a new row 3 may not take it: a competence appears once in a
    // subject's list.
    EXPECT_EQ(A().Attache(precedente, lire, 3, nullptr), kRefusDejaAttribuee);
    // The same competence chosen again in its own cell changes nothing.
    EXPECT_EQ(A().Attache(precedente, lire, 2, lire), QString());
    // A second row replaced: the cell's competence is detached.
    ASSERT_EQ(A().Attache(precedente, parler, 2, lire), QString());
    TMatiereClasseCompetencesPIA *liste = precedente->GetCompetencesPIA();
    EXPECT_FALSE(liste->Contains(lire));
    // Accepted this time, because replacing "Lire" by "Parler" on row 2 detached it from the
    // subject.
    ASSERT_EQ(A().Attache(precedente, lire, 3, nullptr), QString());
    // ecrire, parler, lire
    EXPECT_FALSE(A().Monte(precedente, ecrire));
    EXPECT_FALSE(A().Descend(precedente, lire));
    // The two refused moves above are those past either end of the list. This one exchanges the
    // first two and gives parler, ecrire, lire. GetCompetence counts from 0 and GetPosition from
    // 1, so ecrire has index 1 and position 2.
    EXPECT_TRUE(A().Descend(precedente, ecrire));
    EXPECT_EQ(liste->GetCompetence(0), parler);
    EXPECT_EQ(liste->GetCompetence(1), ecrire);
    EXPECT_EQ(liste->GetPosition(ecrire), 2);

    // Copy onto the next class's subject of the same subject, only when empty.
    EXPECT_TRUE(A().RecopiePrecedente(classes, mc));
    // The first copy filled the list, so the second is refused and does not append or replace
    // anything.
    EXPECT_FALSE(A().RecopiePrecedente(classes, mc));
    ASSERT_EQ(mc->GetCompetencesPIA()->Count(), 3);
    EXPECT_EQ(mc->GetCompetencesPIA()->GetCompetence(0), parler);
    EXPECT_EQ(mc->GetCompetencesPIA()->GetCompetence(2), lire);
    // Leaves parler and ecrire in mc. The source list must keep its three entries, which the
    // stored rows confirm at the end.
    A().Enleve(mc, lire);
    EXPECT_EQ(mc->GetCompetencesPIA()->Count(), 2);

    // A whole family: refused whole when one is already there, else appended.
    EXPECT_EQ(A().AjouteFamille(mc, QString()), kChoisirFamille);
    EXPECT_EQ(A().AjouteFamille(nullptr, QStringLiteral("Sciences")), kChoisirMatiere);
    // Two competences of the family are still attached, so the family is refused as a whole; the
    // one removed just before is not put back either.
    EXPECT_EQ(A().AjouteFamille(mc, QStringLiteral("Français")), kRefusDejaAttribuee);
    EXPECT_EQ(mc->GetCompetencesPIA()->Count(), 2);
    EXPECT_EQ(A().AjouteFamille(mc, QStringLiteral("Sciences")), QString());
    // The 2 competences kept plus the 4 of "Sciences".
    EXPECT_EQ(mc->GetCompetencesPIA()->Count(), 6);

    A().Enregistre(classes);
    // Reads a subject's competences in the order of the stored position, so the comparisons check
    // the order as well as the content.
    auto stockees = [](TMatiereClasse *m) {
        return IdsEspace(QStringLiteral("SELECT COMPETENCE_ID FROM MATIERES_CLASSES_COMPET_PIA WHERE "
                                        "MATIERESCLASSE_ID = ? ORDER BY POS"),
                         {m->Id});
    };
    EXPECT_EQ(stockees(precedente), (QList<int>{9, 7, 8}));
    // 9 and 7 are the copied pair in its moved order, followed by the appended family 18 to 21.
    EXPECT_EQ(stockees(mc), (QList<int>{9, 7, 18, 19, 20, 21}));
}

// Commitments are written here on a competence that has not been saved yet, then stored with it.
TEST_F(CompetencesPIA, CommitmentsWithTheDuplicateRefusalSavedWithANewCompetence)
{
    TCompetencePIA *c =
        A().Ajoute(QString(), QStringLiteral("Lire"), QStringLiteral("Français"), false, nullptr);
    // A blank label for a new commitment is not an error: no message comes back and nothing is
    // added, so an empty row can simply be left.
    EXPECT_EQ(A().EcritEngagement(c, nullptr, QStringLiteral("   ")), QString());
    EXPECT_EQ(A().Engagements()->CountByCompetence(c), 0);
    ASSERT_EQ(A().EcritEngagement(c, nullptr, QStringLiteral("Je lis un livre.")), QString());
    ASSERT_EQ(A().EcritEngagement(c, nullptr, QStringLiteral("Je résume.")), QString());
    // Case and outer spaces are ignored, so this equals "Je lis un livre." and is refused.
    EXPECT_EQ(A().EcritEngagement(c, nullptr, QStringLiteral(" je LIS un livre. ")),
              QStringLiteral("Ce libellé d'engagement a déjà été attribué à cette compétence."));
    EXPECT_EQ(A().Engagements()->CountByCompetence(c), 2);
    TEngagementLines lignes;
    A().Engagements()->ListeParCompetence(c, lignes);
    ASSERT_EQ(lignes.size(), 2);
    // Renaming a row onto its sibling is refused and keeps its label.
    TCompetenceEngagement *resume =
        lignes[0].second->LIBELLE == QStringLiteral("Je résume.") ? lignes[0].second : lignes[1].second;
    EXPECT_FALSE(A().EcritEngagement(c, resume, QStringLiteral("Je lis un livre.")).isEmpty());
    EXPECT_EQ(resume->LIBELLE, QStringLiteral("Je résume."));
    A().SupprimeEngagement(resume);
    EXPECT_EQ(A().Engagements()->CountByCompetence(c), 1);
    A().Enregistre({});
    // A single row remains, since the removed commitment was never stored, and it carries the
    // identifier the competence has after saving.
    EXPECT_EQ(IdsEspace(QStringLiteral("SELECT COMPETENCE_ID FROM COMPETENCES_ENGAGEMENTS")),
              QList<int>{c->Id});
}

TEST_F(CompetencesPIA, EveryKindOfChangeAsksBeforeClosing)
{
    ASSERT_EQ(ImporteCompetencesPIA2015(DataModule1->DBItm, LotCompetencesPIA2015()), QString());
    // One action for each kind of change. Each receives the assistant and a subject of the first
    // class, and must be enough by itself to make closing ask for confirmation.
    const struct
    {
        const char *nom;
        std::function<void(TAssistantCompetencesPIA &, TMatiereClasse *)> change;
    } cas[] = {
        {"ajout",
         [](TAssistantCompetencesPIA &a, TMatiereClasse *) {
             a.Ajoute(QString(), QStringLiteral("X"), QStringLiteral("Langue"), false, nullptr);
         }},
        {"modification",
         [](TAssistantCompetencesPIA &a, TMatiereClasse *) {
             a.Modification(a.Competences()->FindById(19), QString(), QStringLiteral("Autres"),
                            QStringLiteral("Sciences"), false, nullptr);
         }},
        {"suppression",
         [](TAssistantCompetencesPIA &a, TMatiereClasse *) { a.Supprime(a.Competences()->FindById(19)); }},
        {"attache", [](TAssistantCompetencesPIA &a,
                       TMatiereClasse *m) { a.Attache(m, a.Competences()->FindById(1), 1, nullptr); }},
        {"famille", [](TAssistantCompetencesPIA &a,
                       TMatiereClasse *m) { a.AjouteFamille(m, QStringLiteral("Langue")); }},
        {"engagement",
         [](TAssistantCompetencesPIA &a, TMatiereClasse *) {
             a.EcritEngagement(a.Competences()->FindById(1), nullptr, QStringLiteral("Je travaille."));
         }},
        {"suppression d'engagement",
         [](TAssistantCompetencesPIA &a, TMatiereClasse *) {
             a.SupprimeEngagement(a.Engagements()->GetItem(0));
         }},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        // Reopening drops the previous case's unsaved change, so each case starts with nothing
        // modified. The classes are fetched again for the same reason: their subjects belong to
        // the new state.
        Rouvre();
        const QList<TClasseCompetencesPIA> classes = A().Classes();
        TMatiereClasse *mc = classes.first().Matieres.first();
        // Checked before the change too; otherwise the expected false below could be left over
        // from opening.
        EXPECT_TRUE(A().FermetureLibre());
        c.change(A(), mc);
        EXPECT_FALSE(A().FermetureLibre());
        // Nothing reached the database before "Terminer".
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_PIA")), 21);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_ENGAGEMENTS")), 81);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_COMPET_PIA")), 0);
    }
    // Moves and removals of a stored list count too; after "Terminer" no question.
    Rouvre();
    const QList<TClasseCompetencesPIA> classes = A().Classes();
    TMatiereClasse *mc = classes.first().Matieres.first();
    // Stores a list of 4 competences, since moving or removing an entry needs rows that are
    // already in the database.
    A().AjouteFamille(mc, QStringLiteral("Sciences"));
    A().Enregistre(classes);
    EXPECT_TRUE(A().FermetureLibre());
    // The first turn moves the first competence down and the second removes it. Neither is saved,
    // so the second turn again reads 4 entries.
    for (int k = 0; k < 2; ++k) {
        Rouvre();
        const QList<TClasseCompetencesPIA> relues = A().Classes();
        TMatiereClasse *m = relues.first().Matieres.first();
        ASSERT_EQ(m->GetCompetencesPIA()->Count(), 4);
        if (k == 0)
            EXPECT_TRUE(A().Descend(m, m->GetCompetencesPIA()->GetCompetence(0)));
        else
            A().Enleve(m, m->GetCompetencesPIA()->GetCompetence(0));
        EXPECT_FALSE(A().FermetureLibre()) << k;
    }
}

// Saving must be all or nothing, and the same assistant must be able to save again once the
// obstacle is gone.
TEST_F(CompetencesPIA, AFailingFinishWritesNothingAndCanBeRetried)
{
    TCompetencePIA *c =
        A().Ajoute(QString(), QStringLiteral("Lire"), QStringLiteral("Français"), false, nullptr);
    ASSERT_EQ(A().EcritEngagement(c, nullptr, QStringLiteral("Je lis.")), QString());
    // The commitment's next identifier is taken: its insert fails after the competence's.
    ExecEspace(QStringLiteral(
        "INSERT INTO COMPETENCES_ENGAGEMENTS (COMPETENCE_ENGAGEMENT_ID, COMPETENCE_ID, LIBELLE) "
        "VALUES (5000, 999, 'Bloque')"));
    // The counter stands at 4999, so the next identifier drawn is 5000, the one the row above
    // already occupies.
    ExecEspace(
        QStringLiteral("UPDATE COUNTERS SET VALUE = 4999 WHERE TABLE_NAME = 'COMPETENCES_ENGAGEMENTS'"));
    EXPECT_THROW(A().Enregistre({}), EDistributor);
    // After the failure the assistant is not finished and still counts as modified, so closing
    // would ask and the user's work is not lost.
    EXPECT_FALSE(A().Termine);
    EXPECT_FALSE(A().FermetureLibre());
    // The competence's own insert had succeeded before the commitment's failed; an empty table
    // shows that it was rolled back.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_PIA")), 0);

    // Removes the blocking row. The assistant is not reopened, so the second save must write the
    // competence and the commitment still held in memory.
    ExecEspace(QStringLiteral("DELETE FROM COMPETENCES_ENGAGEMENTS"));
    A().Enregistre({});
    EXPECT_TRUE(A().FermetureLibre());
    // The identifier in memory must match the stored one after the retry, and the commitment must
    // point to it as well.
    EXPECT_EQ(IdsEspace(QStringLiteral("SELECT COMPETENCE_PIA_ID FROM COMPETENCES_PIA")), QList<int>{c->Id});
    EXPECT_EQ(IdsEspace(QStringLiteral("SELECT COMPETENCE_ID FROM COMPETENCES_ENGAGEMENTS")),
              QList<int>{c->Id});
}

} // namespace
