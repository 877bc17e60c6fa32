/*
 * Checks the competences a teacher keeps for a subject, and how pupils receive them, against a
 * stored school. Labels go in through EnregistreCompetence and are read back through a new list,
 * so both memory and database are compared. A competence that pupils hold cannot be deleted, and
 * assigning one writes a result row under the DASPA period that the pupil's card places at the
 * chosen school period. The last test marks pupils as DASPA or integrated and checks who is listed
 * and which pupils a class stands for.
 */
#include "pedagogy/CompetencesProfesseurs.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/evaluation/Class_CompetencesGenerales.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/tests/FixtureDaspa.h"

#include <gtest/gtest.h>

#include <string>

using DaspaFixture = FixtureDaspa::DaspaFixture;
namespace fdc = FixtureDaspa;

namespace {

QStringList LibellesProf(const TCompetencesGenerales &liste)
{
    QStringList l;
    for (int i = 0; i < liste.Count(); ++i)
        l << liste.GetItem(i)->LIBELLE;
    // Sorted, so that the comparisons do not depend on the order of the list.
    l.sort();
    return l;
}

QStringList LibellesStockes()
{
    // A new list for the same teacher and subject, so that the labels come from storage and not
    // from the object under test.
    TCompetencesProfesseurMatiere relue(fdc::kProfDaspa, fdc::kFrancaisRap);
    return LibellesProf(relue);
}

} // namespace

TEST_F(DaspaFixture, CompetencesAreAddedChangedAndDuplicatesRefused)
{
    using namespace CompetencesProfesseurs;
    TCompetencesProfesseurMatiere liste(fdc::kProfDaspa, fdc::kFrancaisRap);
    TCompetenceGenerale *lire = EnregistreCompetence(liste, nullptr, QStringLiteral("  Lire un texte "));
    EnregistreCompetence(liste, nullptr, QStringLiteral("Ecrire"));
    EXPECT_EQ(LibellesStockes(), (QStringList{QStringLiteral("Ecrire"), QStringLiteral("Lire un texte")}));
    EXPECT_EQ(lire->PROFESSEUR_ID, fdc::kProfDaspa);
    EXPECT_EQ(lire->MATIERE_ID, fdc::kFrancaisRap);

    // A change keeps the row.
    const int id = lire->Id;
    EXPECT_EQ(EnregistreCompetence(liste, lire, QStringLiteral("Lire à voix haute")), lire);
    EXPECT_EQ(lire->Id, id);
    EXPECT_EQ(LibellesStockes(),
              (QStringList{QStringLiteral("Ecrire"), QStringLiteral("Lire à voix haute")}));

    // The same label, whatever its case and blanks, is refused for a new one
    // and for a change; nothing moves.
    const struct
    {
        const char *name;
        TCompetenceGenerale *editee;
        QString libelle;
    } refus[] = {
        {"new, other case", nullptr, QStringLiteral(" ecrire ")},
        {"change onto another's label", lire, QStringLiteral("ECRIRE")},
    };
    for (const auto &r : refus) {
        SCOPED_TRACE(std::string(r.name));
        // The refusal must come before anything is changed: had the new label been added or
        // written into lire first, the count or the LIBELLE checked next would differ.
        EXPECT_THROW(EnregistreCompetence(liste, r.editee, r.libelle), ECompetenceGeneraleExist);
        EXPECT_EQ(liste.Count(), 2);
        EXPECT_EQ(lire->LIBELLE, QStringLiteral("Lire à voix haute"));
        EXPECT_EQ(LibellesStockes(),
                  (QStringList{QStringLiteral("Ecrire"), QStringLiteral("Lire à voix haute")}));
    }
    EXPECT_THROW(EnregistreCompetence(liste, nullptr, QStringLiteral("   ")), ECompetenceLibelleVide);
    EXPECT_EQ(liste.Count(), 2);
    // Its own label again is no duplicate.
    EXPECT_NO_THROW(EnregistreCompetence(liste, lire, QStringLiteral("lire à voix haute")));
}

TEST_F(DaspaFixture, ACompetenceGivenToPupilsIsNotDeleted)
{
    using namespace CompetencesProfesseurs;
    TCompetencesProfesseurMatiere liste(fdc::kProfDaspa, fdc::kFrancaisRap);
    TCompetenceGenerale *donnee = EnregistreCompetence(liste, nullptr, QStringLiteral("Lire"));
    TCompetenceGenerale *libre = EnregistreCompetence(liste, nullptr, QStringLiteral("Ecrire"));
    // Three rows but two pupils, since the first pupil holds the competence in periods 1 and 2.
    // Rows with an empty RESULTAT count too: being assigned is enough to block the deletion.
    fdc::InsereResultatDaspa(1, premier.eleveId, fdc::kAnneeRap, fdc::kFrancaisRap, donnee->Id, 1, QString());
    fdc::InsereResultatDaspa(2, premier.eleveId, fdc::kAnneeRap, fdc::kFrancaisRap, donnee->Id, 2,
                             QStringLiteral("3"));
    fdc::InsereResultatDaspa(3, premier.eleveId + 1, fdc::kAnneeRap, fdc::kFrancaisRap, donnee->Id, 1,
                             QString());

    // The result is the number of pupils who block the deletion; 0 means that the competence was
    // deleted.
    EXPECT_EQ(SupprimeCompetence(liste, donnee), 2);
    EXPECT_EQ(LibellesStockes(), (QStringList{QStringLiteral("Ecrire"), QStringLiteral("Lire")}));
    EXPECT_EQ(fdc::CompteResultatsDaspa(premier.eleveId), 2);
    EXPECT_EQ(
        MessageSuppressionRefusee(2),
        QStringLiteral("Cette compétence est déjà attribuée à 2 élèves : elle ne peut pas être supprimée."));
    EXPECT_EQ(
        MessageSuppressionRefusee(1),
        QStringLiteral("Cette compétence est déjà attribuée à 1 élève : elle ne peut pas être supprimée."));

    EXPECT_EQ(SupprimeCompetence(liste, libre), 0);
    EXPECT_EQ(LibellesStockes(), QStringList{QStringLiteral("Lire")});
}

TEST_F(DaspaFixture, AssignToPupilGivesEachCompetenceOnceForTheDaspaPeriodPlacedThere)
{
    using namespace CompetencesProfesseurs;
    const int lire = fdc::InsereCompetenceDaspa(501, fdc::kFrancaisRap, QStringLiteral("Lire"));
    const int ecrire = fdc::InsereCompetenceDaspa(502, fdc::kFrancaisRap, QStringLiteral("Ecrire"));
    // The cases share one database and run in order: the fourth finds the rows of the third and
    // adds none. A periodeDaspa of 0 skips the row checks. In the end 2 + 2 = 4 rows are stored.
    const struct
    {
        const char *name;
        int annee;
        int periode;
        int ajoutes;
        int periodeDaspa; // of the rows added
    } cases[] = {
        {"period number 0 gives nothing", fdc::kAnneeRap, 0, 0, 0},
        {"a school period the card does not place", fdc::kAnneeRap - 1, 3, 0, 0},
        {"second school period: DASPA period 2", fdc::kAnneeRap, 2, 2, 2},
        {"twice adds nothing", fdc::kAnneeRap, 2, 0, 2},
        {"next year's first period: DASPA period 4", fdc::kAnneeRap + 1, 1, 2, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(AssignToPupil(eleve, fdc::kFrancaisRap, {lire, ecrire}, c.annee, c.periode), c.ajoutes);
        if (c.periodeDaspa) {
            // Drops the loaded results, so that Find works on a list fetched after the assignment.
            eleve->ReleaseCompetencesEleve();
            TCompetencesEleve *r = eleve->GetCompetencesEleve();
            for (int id : {lire, ecrire}) {
                const TCompetenceEleve *row = r->Find(fdc::kFrancaisRap, id, c.periodeDaspa);
                ASSERT_NE(row, nullptr);
                EXPECT_TRUE(row->RESULTAT.isEmpty());
                // The row keeps the school year but takes the DASPA number: the first period of
                // the next year is stored as period 4 of that year.
                EXPECT_EQ(row->ANNEE_SCOLAIRE, c.annee);
            }
        }
    }
    EXPECT_EQ(fdc::CompteResultatsDaspa(premier.eleveId), 4);

    // A pupil without DASPA card gets nothing.
    TEleve *autre = fdc::AutreEleveDaspa(*ecole, premier.eleveId);
    ASSERT_NE(autre, nullptr);
    EXPECT_EQ(AssignToPupil(autre, fdc::kFrancaisRap, {lire}, fdc::kAnneeRap, 1), 0);
    EXPECT_EQ(fdc::CompteResultatsDaspa(autre->ELEVE_ID), 0);
}

TEST_F(DaspaFixture, OnlyDaspaOrIntegratedPupilsAreListedAndClassesStandForTheirListedPupils)
{
    using namespace CompetencesProfesseurs;
    // Three pupils of one class and one of another: one put in a DASPA class,
    // one integrated, the others ordinary.
    TClasse *classe = nullptr;
    TClasseLines actives;
    ecole->GetClassesActives(actives);
    for (const auto &c : actives)
        if (!classe && c.second->NbEleves() >= 3)
            classe = c.second;
    ASSERT_NE(classe, nullptr);
    TEleve *daspa = classe->GetEleve(0);
    TEleve *ordinaire = classe->GetEleve(1);
    TEleve *sorti = classe->GetEleve(2);
    TEleve *integre = fdc::AutreEleveDaspa(*ecole, 0, classe);
    ASSERT_NE(integre, nullptr);
    // The mark is set on the pupil while the class keeps its ordinary code, so listing a pupil
    // must not depend on the code of the class.
    daspa->CLASSE_CODE = QStringLiteral("1 DASPA");
    sorti->CLASSE_CODE = QStringLiteral("1 DASPA");
    sorti->FlgSortie = true;
    integre->DATE_INTEGRATION = TDateTime::FromDate(QDate(fdc::kAnneeRap, 10, 1));
    integre->CLASSE_CODE_DASPA = classe->ClasseCode;
    integre->SOUS_CLASSE_DASPA = classe->SousClasse;

    // Five entries give three: ordinaire is left out and the second daspa is dropped as a
    // duplicate. The pupil who left stays in this list.
    const QList<TEleveListe> listes = ElevesListes({ordinaire, integre, daspa, sorti, daspa});
    QStringList noms;
    for (const TEleveListe &l : listes)
        noms << l.Nom;
    EXPECT_EQ(listes.size(), 3) << noms.join(QLatin1Char('|')).toStdString();
    for (const TEleveListe &l : listes)
        EXPECT_NE(l.Eleve, ordinaire);
    QStringList tries = noms;
    tries.sort(Qt::CaseInsensitive);
    EXPECT_EQ(noms, tries);
    // An integrated pupil is shown under the DASPA class noted on the pupil, not under the present
    // class; the trim covers an empty sub-class.
    EXPECT_EQ(ClasseAffichee(integre),
              QString(classe->ClasseCode + QLatin1Char(' ') + classe->SousClasse).trimmed());
    EXPECT_EQ(ClasseAffichee(daspa), classe->GetLibelle());

    // The class: its present listed pupils, then its integrated listed ones.
    QList<TEleve *> offerts{daspa, sorti, integre};
    // Unlike ElevesListes, a class leaves out the pupil who left. integre sits in another class
    // and comes in through CLASSE_CODE_DASPA and SOUS_CLASSE_DASPA.
    EXPECT_EQ(ElevesDesClasses(*ecole, {classe}, offerts), (QList<TEleve *>{daspa, integre}));
    EXPECT_EQ(ElevesDesClasses(*ecole, {classe, classe}, {daspa}), QList<TEleve *>{daspa});
    EXPECT_TRUE(ElevesDesClasses(*ecole, {classe}, {}).isEmpty());

    // Only DASPA classes are offered.
    classe->ClasseCode = QStringLiteral("1 DASPA");
    TClasse *autreClasse = integre->Classe;
    // The class is renamed last, because integre holds a copy of its former code and the checks
    // above match on it.
    const auto classes = ClassesListees({autreClasse, classe, classe});
    ASSERT_EQ(classes.size(), 1);
    EXPECT_EQ(classes[0].second, classe);
}
