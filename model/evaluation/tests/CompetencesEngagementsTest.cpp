/*
 * Checks, against a test database, the catalogue of commitments attached to PIA competences and
 * the evaluations and commitments kept for one pupil. Rows are put in by SQL or through the lists,
 * the lists are saved, and the tables are queried again, so both the objects and the stored rows
 * are compared. A catalogue points into the list of competences it was built over, and a pupil's
 * commitment refers to its evaluation by identifier; the parent list is therefore saved first, and
 * its identifiers are carried over afterwards. Competences 1 and 2 come from the fixture.
 */
#include "core/Database.h"
#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SchoolSchema.h"
#include "model/student/Class_Eleve.h"
#include "model/student/StudentSchema.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The commitment rows of the last test write 81, 82 and 2025 as literals inside their SQL, so a
// change to these constants has to be made there as well.
constexpr int kEleveEng = 81;
constexpr int kAutreEleveEng = 82;
constexpr int kAnneeEng = 2025;

class Engagements : public ::testing::Test
{
protected:
    // GoogleTest builds the fixture anew for each test. The schemas are registered before the
    // module is created, and the insert comes last because it needs both DataModule1 and the
    // COMPETENCES_PIA table.
    Engagements()
    {
        // The school year of the catalogue's cache reads its pupils.
        RegisterStudentSchema();
        RegisterSchoolSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        DataModule1->DBItm->Execute(
            QStringLiteral("INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE) VALUES "
                           "(1, 'Français', '', 'Lire'), (2, 'Français', '', 'Ecrire')"));
    }

    // A value that is absent or not a number converts to 0, so an expected 0 does not tell a
    // missing row from a stored zero.
    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }

    std::unique_ptr<TestDataModule> env;
};

// The caller owns the result until a catalogue accepts it in Add; after a refusal it is still the
// caller's to free.
TCompetenceEngagement *NouvelEngagement(int competenceId, const QString &libelle)
{
    auto *e = new TCompetenceEngagement;
    e->COMPETENCE_ID = competenceId;
    e->LIBELLE = libelle;
    return e;
}

// Writes the row directly, without going through TEvaluationsCompetencesPIA, so a test can store
// what the model might not produce, such as a repeated evaluation or period 7. The caller picks
// identifiers that are not yet in use.
void EvalInsere(int id, int eleve, int annee, int periode, int matiere, int competence,
                const char *evaluation)
{
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO EVALUATION_COMPETENCE_PIA (EVALUATION_COMPETENCE_PIA_ID, ELEVE_ID, "
                       "ANNEE_SCOLAIRE, PERIODE_NUM, MATIERE_ID, COMPETENCE_ID, EVALUATION) VALUES (:iId, "
                       ":iEleve, :iAnnee, :iPeriode, :iMatiere, :iCompetence, :sEvaluation)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
    q.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(matiere);
    q.ParamByName(QStringLiteral("iCompetence")).SetAsInteger(competence);
    q.ParamByName(QStringLiteral("sEvaluation")).SetAsString(QString::fromUtf8(evaluation));
    q.ExecSQL();
}

} // namespace

// The comparison ignores case and surrounding blanks, tabs included, and is limited to one
// competence. The catalogue starts with one commitment and the table lets two more in, one for
// ecrire and one for lire, so it ends with three.
TEST_F(Engagements, ALabelIsRefusedTwiceForOneCompetenceWhateverItsCase)
{
    TCompetencesPIA competences;
    TCompetenceEngagements catalogue(&competences);
    TCompetencePIA *lire = competences.FindById(1);
    TCompetencePIA *ecrire = competences.FindById(2);
    // Both pointers are dereferenced in the loop below, so a failed lookup has to end the test
    // here.
    ASSERT_TRUE(lire && ecrire);
    catalogue.Add(NouvelEngagement(1, QStringLiteral("Je lis chaque soir.")), lire);

    const struct
    {
        TCompetencePIA *competence;
        const char *libelle;
        bool refuse;
    } cas[] = {
        {lire, "Je lis chaque soir.", true},     {lire, "JE LIS CHAQUE SOIR.", true},
        {lire, "  je lis chaque soir.\t", true}, {ecrire, "Je lis chaque soir.", false},
        {lire, "Je lis chaque matin.", false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.libelle));
        const int avant = catalogue.Count();
        // The unique_ptr keeps the commitment while Add may still throw, so a refused one is freed
        // at the end of the pass.
        auto e = std::unique_ptr<TCompetenceEngagement>(
            NouvelEngagement(c.competence->Id, QString::fromUtf8(c.libelle)));
        if (c.refuse) {
            try {
                catalogue.Add(e.get(), c.competence);
                ADD_FAILURE() << "accepted";
            } catch (const ECompetenceEngagementExist &refus) {
                EXPECT_EQ(refus.Message(),
                          QStringLiteral("Ce libellé d'engagement a déjà été attribué à cette compétence."));
            }
            EXPECT_EQ(catalogue.Count(), avant);
            // A refusal must leave the commitment as it was: the duplicate is found before the
            // link to the competence is set.
            EXPECT_EQ(e->Competence, nullptr);
        } else {
            EXPECT_EQ(catalogue.Add(e.get(), c.competence), e.get());
            // Ownership is given up only once Add has returned. Without this the commitment would
            // be freed at the end of the pass while the catalogue still lists it.
            e.release();
            EXPECT_EQ(catalogue.Count(), avant + 1);
        }
    }
    // A stored label with blanks around it is the same commitment.
    catalogue.GetItem(0)->LIBELLE = QStringLiteral("  Je relis.  ");
    auto doublon = std::unique_ptr<TCompetenceEngagement>(NouvelEngagement(1, QStringLiteral("je relis.")));
    EXPECT_THROW(catalogue.Add(doublon.get(), lire), ECompetenceEngagementExist);

    // A listed commitment given again after its label changed is not its own
    // duplicate, but is refused on another's label.
    TCompetenceEngagement *premier = catalogue.GetItem(0);
    premier->LIBELLE = QStringLiteral("Je lis le journal.");
    EXPECT_EQ(catalogue.Add(premier, lire), premier);
    premier->LIBELLE = QStringLiteral("je lis chaque matin.");
    EXPECT_THROW(catalogue.Add(premier, lire), ECompetenceEngagementExist);

    TEngagementLines lignes;
    // The refused Add neither removes premier nor restores its label, so lire has two lines:
    // premier, now "je lis chaque matin.", and the commitment accepted in the loop, which differs
    // only by its capital.
    catalogue.ListeParCompetence(lire, lignes);
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes[0].second, premier);
    EXPECT_EQ(lignes[1].first, QStringLiteral("Je lis chaque matin."));
    EXPECT_EQ(catalogue.CountByCompetence(lire), 2);
    EXPECT_EQ(catalogue.CountByCompetence(ecrire), 1);
    EXPECT_EQ(catalogue.CountByCompetence(nullptr), 0);
    // The list still holds the two lines of lire, so this also shows that a null competence
    // empties it instead of leaving the old content.
    catalogue.ListeParCompetence(nullptr, lignes);
    EXPECT_TRUE(lignes.isEmpty());
}

// Follows identifiers from the counters to the stored rows, then into the catalogue that a school
// year builds for itself. A commitment may be attached to a competence that has no identifier yet;
// it receives one when both lists are saved in the right order.
TEST_F(Engagements, NewCompetencesGiveTheirIdentifiersAndTheCounterPassesStoredRows)
{
    const struct
    {
        const char *compteur;
        int depart;
    } compteurs[] = {
        {"COMPETENCES_ENGAGEMENTS", 1000}, {"EVALUATION_COMPETENCE_PIA", 0}, {"ENGAGEMENTS_ELEVE", 0}};
    for (const auto &c : compteurs)
        EXPECT_EQ(Compte(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = '%1'")
                             .arg(QLatin1String(c.compteur))),
                  c.depart)
            << c.compteur;
    // A catalogue imported with its own identifiers: the seed's counter
    // passes them.
    DataModule1->DBItm->Execute(QStringLiteral(
        "INSERT INTO COMPETENCES_ENGAGEMENTS (COMPETENCE_ENGAGEMENT_ID, COMPETENCE_ID, LIBELLE) VALUES "
        "(1500, 2, 'J''écris au propre.')"));
    // Running the schema step again on a filled table lifts the counter from 1000 to the highest
    // stored identifier, 1500. Without that, numbers given later could run into imported rows.
    Schema::Ensure(*DataModule1->DBItm, true);
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'COMPETENCES_ENGAGEMENTS'")),
        1500);

    TCompetencesPIA competences;
    // The catalogue holds pointers to the objects of competences, as the pointer comparison below
    // shows. Being declared second it is destroyed first, so those pointers do not outlive their
    // targets.
    TCompetenceEngagements catalogue(&competences);
    ASSERT_EQ(catalogue.Count(), 1);
    EXPECT_EQ(catalogue.GetItem(0)->Competence, competences.FindById(2));

    auto *nouvelle = new TCompetencePIA;
    nouvelle->Famille = QStringLiteral("Sciences");
    nouvelle->Libelle = QStringLiteral("Observer");
    competences.Add(nouvelle);
    // The -1 is only a placeholder, since nouvelle is not saved yet. The object passed as second
    // argument is what ties the two together.
    TCompetenceEngagement *attente =
        catalogue.Add(NouvelEngagement(-1, QStringLiteral("J'observe.")), nouvelle);
    TCompetenceEngagement *stocke =
        catalogue.Add(NouvelEngagement(1, QStringLiteral("Je lis.")), competences.FindById(1));
    // Competences go first: nouvelle gets its identifier here, and SaveEngagements then puts it in
    // place of the -1 in attente.
    ASSERT_TRUE(competences.Save());
    ASSERT_TRUE(catalogue.SaveEngagements());

    EXPECT_EQ(attente->COMPETENCE_ID, nouvelle->Id);
    // Numbers follow the order of the two calls to Add and start just after the counter: 1500 + 1
    // for attente, then 1502 for stocke.
    EXPECT_EQ(attente->Id, 1501);
    EXPECT_EQ(stocke->Id, 1502);
    const struct
    {
        int id;
        int competence;
    } lignes[] = {{1501, nouvelle->Id}, {1502, 1}, {1500, 2}};
    // The same links are read back from the table. Row 1500, which was loaded but not changed,
    // must still belong to competence 2.
    for (const auto &l : lignes) {
        SCOPED_TRACE(l.id);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COMPETENCE_ID FROM COMPETENCES_ENGAGEMENTS WHERE "
                                        "COMPETENCE_ENGAGEMENT_ID = %1")
                             .arg(l.id)),
                  l.competence);
    }

    // The school year's catalogue is built over its own PIA competences and
    // dropped with them.
    TEcole ecole(QStringLiteral("0"), kAnneeEng, QString(), false, TDateTime(), std::nullopt, false);
    TCompetenceEngagements *cache = ecole.GetCompetenceEngagements();
    EXPECT_EQ(ecole.GetCompetenceEngagements(), cache);
    // The three rows are the imported 1500 and the two just saved. Their competences are compared
    // with the objects of the school year's own list, not with those of the local one.
    ASSERT_EQ(cache->Count(), 3);
    EXPECT_EQ(cache->GetItem(0)->Competence, ecole.GetCompetencesPIA()->FindById(2));
    EXPECT_EQ(cache->GetItem(1)->Competence, ecole.GetCompetencesPIA()->FindById(nouvelle->Id));
    // Needed beside the previous check, which would also pass if both sides were null because the
    // new competence had not been found.
    EXPECT_NE(cache->GetItem(1)->Competence, nullptr);
    // After this call the pointer in cache must no longer be used.
    ecole.ReleaseCompetences();
    EXPECT_FALSE(ecole.IsCached(TCacheEcole::CompetenceEngagements));
}

// Three users go through the same steps. Saving the catalogue is refused to the first two, while
// the evaluation and the commitment of a pupil are saved for all three.
TEST_F(Engagements, TheCatalogueNeedsTheModulePupilsRowsNeedNothing)
{
    const struct
    {
        const char *qui;
        TUser user;
        bool catalogueRefuse;
    } cas[] = {
        {"professeur",
         [] {
             TUser u;
             u.NomUtilisateur = QStringLiteral("M Martin");
             u.SessionOuverte = true;
             return u;
         }(),
         true},
        {"sans le module",
         [] {
             TUser u = UtilisateurTousDroits();
             u.Autorisation = 0;
             return u;
         }(),
         true},
        {"tous les droits", UtilisateurTousDroits(), false},
    };
    // The number of the pass serves as the period and as part of the label. With a fixed period,
    // SetEvaluation would find the row of the previous pass again, and the last count would be 2
    // instead of 1.
    int n = 0;
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.qui));
        ++n;
        // Declared inside the loop so that the user is in force for both halves of the pass.
        SessionDroits session(c.user);
        const int avant = Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_ENGAGEMENTS"));
        TCompetencesPIA competences;
        TCompetenceEngagements catalogue(&competences);
        catalogue.Add(NouvelEngagement(1, QStringLiteral("Je lis %1.").arg(n)), competences.FindById(1));
        if (c.catalogueRefuse)
            EXPECT_THROW(catalogue.Save(), EDroitRefuse);
        else
            EXPECT_TRUE(catalogue.Save());
        // A refused Save must not have written anything before it threw, so the count stays at
        // avant; for the user with all rights it grows by one.
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_ENGAGEMENTS")),
                  avant + (c.catalogueRefuse ? 0 : 1));

        // What a teacher records in a pupil's plan.
        TEvaluationsCompetencesPIA evaluations(kEleveEng, kAnneeEng);
        TEvaluationCompetencePIA *e =
            evaluations.SetEvaluation(n, 3, competences.FindById(1), QStringLiteral("NA"));
        // The evaluation is stored before its identifier is copied into the commitment below,
        // which has no other link to it.
        EXPECT_TRUE(evaluations.Save());
        TEngagementsEleve engagements(kEleveEng, kAnneeEng);
        auto *pris = new TEngagementEleve;
        pris->EVALUATION_COMPETENCE_PIA_ID = e->Id;
        pris->ENGAGEMENT1 = QStringLiteral("Je lis.");
        engagements.Add(pris);
        EXPECT_TRUE(engagements.Save());
        EXPECT_EQ(Compte(QStringLiteral(
                             "SELECT COUNT(*) FROM ENGAGEMENTS_ELEVE WHERE EVALUATION_COMPETENCE_PIA_ID = %1")
                             .arg(e->Id)),
                  1);
    }
}

TEST_F(Engagements, TheLatestEvaluationAndTheNotAcquiredLists)
{
    TCompetencesPIA competences;
    const TCompetencePIA *lire = competences.FindById(1);
    const TCompetencePIA *ecrire = competences.FindById(2);
    // Subjects 10 and 11; "NA" in periods 2 and 3, an empty later row, a row
    // of period 7 and rows of another pupil and of another year.
    EvalInsere(1, kEleveEng, kAnneeEng, 1, 10, 1, "A");
    EvalInsere(2, kEleveEng, kAnneeEng, 2, 10, 1, "NA");
    EvalInsere(3, kEleveEng, kAnneeEng, 2, 10, 2, "NA");
    EvalInsere(4, kEleveEng, kAnneeEng, 2, 11, 1, "NA");
    EvalInsere(5, kEleveEng, kAnneeEng, 3, 10, 1, "NA");
    EvalInsere(6, kEleveEng, kAnneeEng, 4, 10, 1, "");
    EvalInsere(7, kEleveEng, kAnneeEng, 2, 11, 2, "CA");
    EvalInsere(8, kAutreEleveEng, kAnneeEng, 5, 10, 1, "NA");
    EvalInsere(9, kEleveEng, kAnneeEng - 1, 6, 10, 1, "CA");

    TEleve eleve(kAnneeEng);
    eleve.ELEVE_ID = kEleveEng;
    TEvaluationsCompetencesPIA *evaluations = eleve.GetEvaluationsCompetencesPIA();
    EXPECT_EQ(eleve.GetEvaluationsCompetencesPIA(), evaluations);
    // Of the nine rows, number 8 belongs to the other pupil and number 9 to the previous year,
    // which leaves 1 to 7.
    ASSERT_EQ(evaluations->Count(), 7);
    // Row 6 is in period 4 but its evaluation is empty, so the last period that counts is 3, from
    // row 5.
    EXPECT_EQ(evaluations->DernierePeriode(), 3);

    const struct
    {
        int matiere;
        const TCompetencePIA *competence;
        const char *derniere;
        int periode; // of the item returned; 0 none
    } dernieres[] = {{10, lire, "NA", 3},
                     {10, ecrire, "NA", 2},
                     {11, ecrire, "CA", 2},
                     {12, lire, "", 0},
                     {10, nullptr, "", 0}};
    // For subject 10 and lire the rows say "A", "NA", "NA" and empty for periods 1 to 4: the empty
    // one is passed over and the answer is "NA" of period 3. With no match, or a null competence,
    // the text is empty and the item stays null.
    for (const auto &d : dernieres) {
        SCOPED_TRACE(d.matiere);
        TEvaluationCompetencePIA *item = nullptr;
        EXPECT_EQ(evaluations->GetDerniereEvaluationItem(d.matiere, d.competence, item),
                  QString::fromUtf8(d.derniere));
        EXPECT_EQ(evaluations->GetDerniereEvaluation(d.matiere, d.competence), QString::fromUtf8(d.derniere));
        EXPECT_EQ(item ? item->PERIODE_NUM : 0, d.periode);
    }
    EXPECT_EQ(evaluations->GetEvaluation(1, 10, nullptr), QString());
    EXPECT_EQ(evaluations->GetEvaluation(1, 10, lire), QStringLiteral("A"));

    // In period 2, subject 10 has "NA" in rows 2 and 3 and subject 11 in row 4, while the "CA" of
    // row 7 is not counted. Period 5 has an "NA", but it is the other pupil's, so nothing is
    // found.
    const struct
    {
        int periode;
        const char *matieres;
        int na10;
        const char *competences10;
    } na[] = {{2, "10,11", 2, "1,2"}, {3, "10", 1, "1"}, {1, "", 0, ""}, {5, "", 0, ""}};
    for (const auto &p : na) {
        SCOPED_TRACE(p.periode);
        // The leftover entry shows that the list is emptied before it is filled. It is then reused
        // for the competences, which must replace the subjects in the same way.
        QStringList liste{QStringLiteral("reste")};
        EXPECT_EQ(evaluations->ListeMatieresNA(p.periode, liste), liste.size());
        EXPECT_EQ(liste.join(QLatin1Char(',')), QString::fromUtf8(p.matieres));
        EXPECT_EQ(evaluations->CountNA(p.periode, 10), p.na10);
        EXPECT_EQ(evaluations->ListeCompetencesNA(p.periode, 10, liste), p.na10);
        EXPECT_EQ(liste.join(QLatin1Char(',')), QString::fromUtf8(p.competences10));
    }

    // Repeats of one competence are kept; a period beyond 6 counts for the
    // last period but never for the latest evaluation.
    EvalInsere(10, kEleveEng, kAnneeEng, 2, 10, 1, "NA");
    EvalInsere(11, kEleveEng, kAnneeEng, 7, 10, 2, "A");
    // A new list is built to read the two rows just added. Period 2 of subject 10 now gives rows
    // 2, 3 and 10, hence "1,2,1".
    TEvaluationsCompetencesPIA relue(kEleveEng, kAnneeEng);
    QStringList liste;
    EXPECT_EQ(relue.ListeCompetencesNA(2, 10, liste), 3);
    EXPECT_EQ(liste.join(QLatin1Char(',')), QStringLiteral("1,2,1"));
    EXPECT_EQ(relue.DernierePeriode(), 7);
    EXPECT_EQ(relue.GetDerniereEvaluation(10, ecrire), QStringLiteral("NA"));
}

// A row is identified by its period, subject and competence. Period 1 finds row 20 and turns "NA"
// into "CA" under the same identifier; period 2 has no row, so one is added.
TEST_F(Engagements, SettingAnEvaluationChangesItsRowOrAddsOne)
{
    TCompetencesPIA competences;
    const TCompetencePIA *lire = competences.FindById(1);
    EvalInsere(20, kEleveEng, kAnneeEng, 1, 10, 1, "NA");
    TEvaluationsCompetencesPIA evaluations(kEleveEng, kAnneeEng);
    TEvaluationCompetencePIA *stockee = evaluations.SetEvaluation(1, 10, lire, QStringLiteral("CA"));
    TEvaluationCompetencePIA *nouvelle = evaluations.SetEvaluation(2, 10, lire, QStringLiteral("A"));
    // A null competence gives a null result and adds nothing, which is why the count below is 2
    // and not 3.
    EXPECT_EQ(evaluations.SetEvaluation(2, 10, nullptr, QStringLiteral("A")), nullptr);
    ASSERT_NE(stockee, nullptr);
    EXPECT_EQ(stockee->Id, 20);
    EXPECT_EQ(evaluations.Count(), 2);
    ASSERT_TRUE(evaluations.Save());

    const struct
    {
        int id;
        const char *evaluation;
        int periode;
    } lignes[] = {{20, "CA", 1}, {nouvelle->Id, "A", 2}};
    for (const auto &l : lignes) {
        SCOPED_TRACE(l.id);
        const QString where =
            QStringLiteral(" FROM EVALUATION_COMPETENCE_PIA WHERE EVALUATION_COMPETENCE_PIA_ID = %1")
                .arg(l.id);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT EVALUATION") + where).toString(),
                  QString::fromUtf8(l.evaluation));
        EXPECT_EQ(Compte(QStringLiteral("SELECT PERIODE_NUM") + where), l.periode);
        EXPECT_EQ(Compte(QStringLiteral("SELECT ELEVE_ID") + where), kEleveEng);
        EXPECT_EQ(Compte(QStringLiteral("SELECT ANNEE_SCOLAIRE") + where), kAnneeEng);
        EXPECT_EQ(Compte(QStringLiteral("SELECT MATIERE_ID") + where), 10);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COMPETENCE_ID") + where), 1);
    }
    // The changed row was updated in place; had Save inserted it again there would be three.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_COMPETENCE_PIA")), 2);
}

// The list of a pupil is not limited to the current year, unlike the evaluations. It has to save
// older rows without moving them to the year it was opened for.
TEST_F(Engagements, CommitmentRowsOfEveryYearKeepTheirYear)
{
    DataModule1->DBItm->Execute(
        QStringLiteral("INSERT INTO ENGAGEMENTS_ELEVE (ENGAGEMENTS_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                       "EVALUATION_COMPETENCE_PIA_ID, ENGAGEMENT1, ENGAGEMENT2) VALUES "
                       "(30, 81, 2024, 300, 'Je lis.', NULL), (31, 81, 2025, 301, NULL, 'J''écris.'), "
                       "(32, 81, 2025, 302, 'Je lis.', 'J''écris.'), (33, 81, 2025, 303, NULL, NULL), "
                       "(34, 82, 2025, 304, 'Je lis.', NULL)"));
    TEleve eleve(kAnneeEng);
    eleve.ELEVE_ID = kEleveEng;
    TEngagementsEleve *engagements = eleve.GetEngagements();
    EXPECT_EQ(eleve.GetEngagements(), engagements);
    // Rows 30 to 33, including the one of 2024; row 34 is another pupil's.
    ASSERT_EQ(engagements->Count(), 4);

    const struct
    {
        int evaluation;
        int nombre;
    } nombres[] = {{300, 1}, {301, 1}, {302, 2}, {303, 0}, {304, 0}, {999, 0}};
    // Only the identifier of the evaluation is used for the match, so a bare object is enough.
    // NULL texts do not count: 302 has both and gives 2, 303 has neither and gives 0. 304 exists
    // only for the other pupil, so it gives 0 like the unknown 999.
    for (const auto &n : nombres) {
        SCOPED_TRACE(n.evaluation);
        TEvaluationCompetencePIA evaluation;
        evaluation.Id = n.evaluation;
        EXPECT_EQ(engagements->NombreEngagements(&evaluation), n.nombre);
    }
    EXPECT_EQ(engagements->NombreEngagements(nullptr), 0);

    TEvaluationCompetencePIA ancienne;
    ancienne.Id = 300;
    TEngagementEleve *precedente = engagements->FindByEvaluation(&ancienne);
    ASSERT_NE(precedente, nullptr);
    precedente->ENGAGEMENT2 = QStringLiteral("Je relis.");
    // The row is already listed; it is handed to Add again after the change and before Save, as is
    // done elsewhere for edited items.
    engagements->Add(precedente);
    auto *nouvelle = new TEngagementEleve;
    nouvelle->EVALUATION_COMPETENCE_PIA_ID = 305;
    nouvelle->ENGAGEMENT1 = QStringLiteral("Je m'applique.");
    engagements->Add(nouvelle);
    ASSERT_TRUE(engagements->Save());

    const struct
    {
        int id;
        int annee;
        const char *engagement2;
    } lignes[] = {{30, 2024, "Je relis."}, {nouvelle->Id, 2025, ""}};
    // Row 30 keeps 2024 although the pupil was opened for 2025, while the new row takes 2025 and
    // the pupil from the list, since the test sets neither.
    for (const auto &l : lignes) {
        SCOPED_TRACE(l.id);
        const QString where =
            QStringLiteral(" FROM ENGAGEMENTS_ELEVE WHERE ENGAGEMENTS_ELEVE_ID = %1").arg(l.id);
        EXPECT_EQ(Compte(QStringLiteral("SELECT ANNEE_SCOLAIRE") + where), l.annee);
        EXPECT_EQ(Compte(QStringLiteral("SELECT ELEVE_ID") + where), kEleveEng);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT ENGAGEMENT2") + where).toString(),
                  QString::fromUtf8(l.engagement2));
    }
    EXPECT_EQ(nouvelle->ANNEE_SCOLAIRE, kAnneeEng);
}
