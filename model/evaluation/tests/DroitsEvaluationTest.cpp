// The report cards' settings, the specialised decisions, the qualification
// evaluations, the learning units and their results and the company
// pathway's ratings and jury results ask for the change right and the report
// cards' module; what teachers write (councils, their follow-ups, remediations and class
// syntheses, general competences, their evaluations and the students'
// results, the DASPA card and the pupils' competences) asks for nothing, a
// teacher having no right.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/evaluation/Class_BulletinDASPA.h"
#include "model/evaluation/Class_BulletinClasseCommunications.h"
#include "model/evaluation/Class_Commentaires.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_CompetencesGenerales.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/evaluation/Class_DecisionsEleve.h"
#include "model/evaluation/Class_EvaluationsEleve.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/evaluation/Class_GrillesPrecedentes.h"
#include "model/evaluation/Class_SynthesesClasses.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/SchoolSchema.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kEleveDroits = 41;
constexpr int kAnneeDroits = 2025;

// The members are public because the write functions receive the fixture as a plain reference and
// read conseilId through it; protected access would not allow that, even from within a test.
class DroitsEvaluation : public ::testing::Test
{
public:
    // Runs before any SessionDroits is opened, and prepares the parent rows that some of the
    // writes refer to.
    DroitsEvaluation()
    {
        RegisterSchoolSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        // Type 900 is the one used by the remediation path. It also means that TYPE_REMEDIATION is
        // not empty at the start, one reason for comparing counts before and after instead of with
        // fixed numbers.
        ExecSql(
            QStringLiteral("INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS, DEGRE) "
                           "VALUES (900, 'Etude dirigée', 0, 0)"));
        TConseilsClasse conseils(kEleveDroits, kAnneeDroits, nullptr);
        auto *c = new TConseilClasse(&conseils);
        c->DATE_CONSEIL = TDateTime::EncodeDateTime(2026, 3, 2, 16, 0, 0, 0);
        conseils.Add(c);
        conseils.Save();
        // The id exists once the list has been saved, and it is copied because the list and its
        // council end with this constructor.
        conseilId = c->Id;
    }
    std::unique_ptr<TestDataModule> env;
    int conseilId = 0;
};

// One way of writing to the database, with what is needed to judge it: whether the right is
// required and how to count its rows. An entry must add exactly one row per successful call, since
// the test expects the count to rise by one.
struct TCheminEvaluation
{
    const char *nom;
    bool module; // the report cards' module; false: what a teacher writes
    // `n` differs at each call. The entries put it in a label, a key or a date so that repeated
    // writes to a table do not collide.
    std::function<void(DroitsEvaluation &, int n)> ecrit;
    const char *compte; // the rows the write adds
};

// A teacher's login: a session without any right.
TUtilisateurDroits Professeur()
{
    // The session is open and no right is set. The user is labelled as lacking the change right,
    // so a refusal is expected wherever the module is required and a success elsewhere.
    TUser prof;
    prof.NomUtilisateur = QStringLiteral("M Martin");
    prof.SessionOuverte = true;
    return {"professeur", TManqueDroit::Modification, prof};
}

// For lists that take a new item through Add and write it with Save. The caller gives up the item
// and does not delete it. The result of Save is not looked at: the test judges by the exception
// and by the number of rows.
template <class TListe, class TItem> void AjouteEtSauve(TListe &liste, TItem *item)
{
    liste.Add(item);
    liste.Save();
}

} // namespace

TEST_F(DroitsEvaluation, SettingsNeedTheModuleWhatTeachersWriteNeedsNothing)
{
    const TCheminEvaluation chemins[] = {
        {"compétence du catalogue", true,
         [](DroitsEvaluation &, int n) {
             // The list is created empty for this one item and ends with the lambda, so nothing is
             // carried over to the next user.
             TCompetences catalogue;
             auto *c = new TCompetence;
             c->Famille = QStringLiteral("Sciences");
             c->Libelle = QStringLiteral("Observer %1").arg(n);
             AjouteEtSauve(catalogue, c);
         },
         "SELECT COUNT(*) FROM COMPETENCES"},
        {"compétence PIA", true,
         [](DroitsEvaluation &, int n) {
             TCompetencesPIA catalogue;
             auto *c = new TCompetencePIA;
             c->Libelle = QStringLiteral("Lire %1").arg(n);
             AjouteEtSauve(catalogue, c);
         },
         "SELECT COUNT(*) FROM COMPETENCES_PIA"},
        {"compétence d'une matière de classe", true,
         [](DroitsEvaluation &, int n) {
             // The competence and the class subject exist in memory only. They are declared before
             // the list that points to them, so they outlive it.
             TCompetence competence;
             competence.Id = n;
             TMatiereClasse matiere(nullptr);
             matiere.Id = 77;
             TMatiereClasseCompetences attribuees(&matiere);
             // Does not use AjouteEtSauve because this list is filled by AddCompetence, which also
             // wants a position; the current count puts the entry at the end.
             attribuees.AddCompetence(&competence, attribuees.Count());
             attribuees.Save();
         },
         "SELECT COUNT(*) FROM MATIERES_CLASSES_COMPETENCES"},
        {"type de remédiation", true,
         [](DroitsEvaluation &, int n) {
             TRemediationsTypes types;
             auto *t = new TRemediationType;
             t->LIBELLE = QStringLiteral("Tutorat %1").arg(n);
             AjouteEtSauve(types, t);
         },
         "SELECT COUNT(*) FROM TYPE_REMEDIATION"},
        {"grille du parcours vers l'entreprise", true,
         [](DroitsEvaluation &, int n) {
             TEvaluationsPVEGrilles grille;
             auto *e = new TEvaluationPVEGrille;
             e->TYPE_ETUDE = QStringLiteral("P");
             e->NUM_OPTION = QStringLiteral("OPT");
             e->ANNEE_ETUDE = 4;
             // The study type, option and year stay the same, so the indicator number is what
             // tells one row from another.
             e->INDICATEUR_ID = n;
             AjouteEtSauve(grille, e);
         },
         "SELECT COUNT(*) FROM EVALUATION_PVE_OBG"},
        {"critère UAA", true,
         [](DroitsEvaluation &, int n) {
             TUUAsCriteres criteres;
             auto *c = new TUUACritere;
             c->NUMERO = n;
             c->LIBELLE = QStringLiteral("Critère %1").arg(n);
             AjouteEtSauve(criteres, c);
         },
         "SELECT COUNT(*) FROM UAA_CRITERE"},
        {"indicateur de l'école", true,
         [](DroitsEvaluation &, int n) {
             TUUAsIndicateurs indicateurs;
             auto *i = new TUUAIndicateur;
             i->UAA_CRITERE_ID = 1;
             i->LIBELLE = QStringLiteral("Indicateur %1").arg(n);
             // Marks the indicator as the school's own, which is the case this entry is about.
             i->FLG_CUSTOM = true;
             AjouteEtSauve(indicateurs, i);
         },
         "SELECT COUNT(*) FROM INDICATEUR"},
        {"unité d'acquis d'apprentissage de l'école", true,
         [](DroitsEvaluation &, int n) {
             TListeUAA liste(false);
             auto *u = new TDetailUAA;
             u->TYPE_ETUDE = QStringLiteral("P");
             u->NUM_OPTION = QStringLiteral("1000");
             u->NUM_UUA = n;
             // As with the indicators, the flag makes this a unit of the school; the number `n`
             // keeps it distinct from those written for other users.
             u->FLG_INTERNE = true;
             AjouteEtSauve(liste, u);
         },
         "SELECT COUNT(*) FROM LISTE_UAA"},
        {"résultat d'une unité d'acquis d'apprentissage", true,
         [](DroitsEvaluation &, int n) {
             TEleveUAAs resultats(kEleveDroits, nullptr);
             auto *r = new TEleveUAA;
             // The running number is used as the unit's id; the test does not create a unit to
             // match it.
             r->LISTE_UAA_ID = n;
             r->ANNEE_VALIDATION = 5;
             r->PERIODE = 1;
             r->RESULTAT = QStringLiteral("V");
             AjouteEtSauve(resultats, r);
         },
         "SELECT COUNT(*) FROM ELEVE_UAA"},
        {"évaluation du parcours vers l'entreprise", true,
         [](DroitsEvaluation &, int n) {
             TEvaluationsPVEEleve evaluations(kEleveDroits);
             auto *e = new TEvaluationPVEEleve;
             // Pupil, period and year are fixed, so each write rates another indicator.
             e->INDICATEUR_ID = n;
             e->PERIODE = 1;
             e->ANNEE_SCOLAIRE = kAnneeDroits;
             AjouteEtSauve(evaluations, e);
         },
         "SELECT COUNT(*) FROM EVALUATION_PVE_ELEVE"},
        {"résultat du jury du parcours vers l'entreprise", true,
         [](DroitsEvaluation &, int n) {
             TResultatsPVE resultats(kAnneeDroits);
             auto *r = new TResultatPVE;
             // Each result goes to another pupil: the third write of a run would use 1003.
             r->ELEVE_ID = 1000 + n;
             AjouteEtSauve(resultats, r);
         },
         "SELECT COUNT(*) FROM EVALUATION_PVE_RESULTAT"},
        {"conseil de classe", false,
         [](DroitsEvaluation &, int n) {
             TConseilsClasse conseils(kEleveDroits, kAnneeDroits, nullptr);
             auto *c = new TConseilClasse(&conseils);
             // Turns the running number into a time of day: 75 gives 8 + 1 hours and 15 minutes,
             // so 9:15. Times stay different and valid while n is below 960, and the day differs
             // from that of the council made by the fixture.
             c->DATE_CONSEIL = TDateTime::EncodeDateTime(2026, 4, 1, 8 + n / 60, n % 60, 0, 0);
             c->SYNTHESE = QStringLiteral("Synthèse %1").arg(n);
             conseils.Add(c);
             conseils.Save();
         },
         "SELECT COUNT(*) FROM CONSEIL_CLASSE"},
        {"remarque pour le conseil", false,
         [](DroitsEvaluation &db, int n) {
             // Attached to the council saved by the fixture, which is why the lambda needs the
             // fixture here.
             TSuivisScolaires suivis(db.conseilId);
             auto *s = new TSuiviScolaire;
             s->MATIERE_ID = n;
             s->OBSERVATION = QStringLiteral("Observation %1").arg(n);
             AjouteEtSauve(suivis, s);
         },
         "SELECT COUNT(*) FROM SUIVI_SCOLAIRE"},
        {"remédiation", false,
         [](DroitsEvaluation &db, int n) {
             // Needs both rows prepared by the fixture: the council and remediation type 900.
             TRemediations remediations(db.conseilId, kEleveDroits, nullptr);
             auto *r = new TRemediation;
             r->TYPE_REMEDIATION_ID = 900;
             r->TEXTE = QStringLiteral("Remédiation %1").arg(n);
             AjouteEtSauve(remediations, r);
         },
         "SELECT COUNT(*) FROM REMEDIATION"},
        {"compétence du professeur", false,
         [](DroitsEvaluation &, int n) {
             // The list is opened for teacher 13 and subject 5, and the item repeats the same two
             // numbers so that it belongs to that list.
             TCompetencesProfesseurMatiere competences(13, 5);
             auto *c = new TCompetenceGenerale;
             c->MATIERE_ID = 5;
             c->PROFESSEUR_ID = 13;
             c->LIBELLE = QStringLiteral("Compétence %1").arg(n);
             AjouteEtSauve(competences, c);
         },
         "SELECT COUNT(*) FROM COMPETENCE_GENERALE"},
        {"compétence générale d'une matière", false,
         [](DroitsEvaluation &, int n) {
             // Writes to the same table as the entry before, this time without a teacher, and asks
             // for no right either.
             TCompetencesGenerales competences;
             auto *c = new TCompetenceGenerale;
             c->MATIERE_ID = 6;
             c->LIBELLE = QStringLiteral("Générale %1").arg(n);
             AjouteEtSauve(competences, c);
         },
         "SELECT COUNT(*) FROM COMPETENCE_GENERALE"},
        {"compétence d'une matière", true,
         [](DroitsEvaluation &, int n) {
             // Despite the similar name this is another table, COMPETENCE_MATIERE, and it belongs
             // to the settings: the module is required here, unlike for the general competences
             // above.
             TCompetencesMatieres competences(false);
             auto *c = new TCompetenceMatiere;
             c->MatiereId = 5;
             c->CodeEtude = QStringLiteral("1C");
             c->Libelle = QStringLiteral("Lire %1").arg(n);
             AjouteEtSauve(competences, c);
         },
         "SELECT COUNT(*) FROM COMPETENCE_MATIERE"},
        {"communication d'une classe", true,
         [](DroitsEvaluation &, int n) {
             TBulletinClasseCommunications communications(kAnneeDroits, QStringLiteral("CENTRE"),
                                                          QStringLiteral("1C"), QStringLiteral("A"));
             auto *c = new TBulletinClasseCommunication;
             // The class is fixed and the period number varies, so each call adds a communication
             // and does not meet an earlier one.
             c->Periode = n;
             c->Communication = QStringLiteral("Communication %1").arg(n);
             AjouteEtSauve(communications, c);
         },
         "SELECT COUNT(*) FROM BULLETIN_SOUSCLASSE"},
        {"commentaire prédéfini", true,
         [](DroitsEvaluation &, int n) {
             TCommentaires commentaires;
             auto *c = new TCommentaire;
             c->Libelle = QStringLiteral("Commentaire %1").arg(n);
             AjouteEtSauve(commentaires, c);
         },
         "SELECT COUNT(*) FROM COMMENTAIRES"},
        {"grille précédente", true,
         [](DroitsEvaluation &, int n) {
             TGrillesPrecedentes grilles(kAnneeDroits);
             auto *g = new TGrillePrecedente;
             g->CodeClasse = QStringLiteral("5TQ");
             // The class code stays the same; the grid code G1, G2 and so on keeps the rows apart.
             g->CodeGrille = QStringLiteral("G%1").arg(n);
             AjouteEtSauve(grilles, g);
         },
         "SELECT COUNT(*) FROM GRILLE_PRECEDENTE"},
        {"synthèse de classe", false,
         [](DroitsEvaluation &, int n) {
             TSynthesesClasses syntheses(kAnneeDroits);
             auto *s = new TSyntheseClasse;
             s->CodeClasse = QStringLiteral("3G");
             // The date is derived from `n` as for the councils, one minute later for each number.
             s->DateConseil = TDateTime::EncodeDateTime(2026, 4, 1, 8 + n / 60, n % 60, 0, 0);
             s->Synthese = QStringLiteral("Synthèse %1").arg(n);
             AjouteEtSauve(syntheses, s);
         },
         "SELECT COUNT(*) FROM SYNTHESE_CLASSE"},
        {"évaluation d'un professeur", false,
         [](DroitsEvaluation &, int n) {
             // The list is opened for teacher 13 and the evaluation names the same teacher; the
             // subject is what varies.
             TEvaluationsMatiereProf evaluations(kAnneeDroits, 13);
             auto *e = new TEvaluationMatiere;
             e->ProfesseurId = 13;
             e->MatiereId = n;
             e->ClasseCode = QStringLiteral("3G");
             AjouteEtSauve(evaluations, e);
         },
         "SELECT COUNT(*) FROM EVALUATION_MATIERE"},
        {"compétence d'une évaluation", false,
         [](DroitsEvaluation &, int n) {
             TEvaluationMatiere evaluation;
             // The parent evaluation is not saved. Its id is set by hand so that the competences
             // have a number to refer to.
             evaluation.Id = 900;
             TEvaluationMatiereCompetences competences(&evaluation);
             auto *c = new TEvaluationMatiereCompetence;
             c->CompetenceMatiereId = n;
             AjouteEtSauve(competences, c);
         },
         "SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE"},
        {"résultat d'un élève", false,
         [](DroitsEvaluation &, int n) {
             // A pupil in memory is enough: the list receives its address, so it is declared first
             // and lives longer than the list.
             TEleve eleve(kAnneeDroits);
             eleve.ELEVE_ID = kEleveDroits;
             TEvaluationsEleve resultats(&eleve);
             auto *r = new TEvaluationEleve;
             r->EvaluationMatiereId = n;
             r->Points = QStringLiteral("12");
             AjouteEtSauve(resultats, r);
         },
         "SELECT COUNT(*) FROM EVALUATION_ELEVE"},
        {"niveau de compétence d'un élève", false,
         [](DroitsEvaluation &, int n) {
             TEvaluationEleve resultat;
             resultat.Id = 900;
             auto *c = new TEvaluationEleveCompetence;
             c->CompetenceMatiereId = n;
             c->Resultat = kNiveauAcquis;
             // The list belongs to the result itself, which must therefore still exist during the
             // save; its id is set before the list is asked for.
             AjouteEtSauve(*resultat.GetCompetences(), c);
         },
         "SELECT COUNT(*) FROM EVALUATION_ELEVE_COMPETENCE"},
        {"décision de l'enseignement spécialisé", true,
         [](DroitsEvaluation &, int n) {
             TDecisionsEleve decisions(kEleveDroits, kAnneeDroits);
             auto *d = new TDecisionEleve;
             // Each decision is for the same moment and differs by its comment, so several rows
             // for one moment are accepted.
             d->TYPE_MOMENT = kMomentPhase1A;
             d->COMMENTAIRE = QStringLiteral("Décision %1").arg(n);
             AjouteEtSauve(decisions, d);
         },
         "SELECT COUNT(*) FROM DECISION_SPECIALISE"},
        {"évaluation qualifiante", true,
         [](DroitsEvaluation &, int n) {
             TEvaluationsQualifications evaluations(kEleveDroits, kAnneeDroits);
             auto *e = new TEvaluationQualification;
             // Pupil, year and grade are the same each time; the evaluation number distinguishes
             // the rows.
             e->EVALUATION_NUM = n;
             e->COTE = QStringLiteral("O");
             AjouteEtSauve(evaluations, e);
         },
         "SELECT COUNT(*) FROM EVALUATION_QUALIFICATION"},
        {"bulletin DASPA", false,
         [](DroitsEvaluation &, int n) {
             // Each write uses another card number, so that it adds a row and does not update the
             // card of an earlier user.
             TBulletinDASPA bulletin(1000 + n);
             // The item comes from the card itself and is not created with new, unlike in the
             // other entries, but it is still added before the save.
             TDetailDASPA *carte = bulletin.GetDetail();
             carte->LANGUE1 = QStringLiteral("Langue %1").arg(n);
             AjouteEtSauve(bulletin, carte);
         },
         "SELECT COUNT(*) FROM BULLETIN_DASPA"},
        {"compétence d'un élève", false,
         [](DroitsEvaluation &, int n) {
             TCompetencesEleve competences(kEleveDroits, kAnneeDroits);
             auto *c = new TCompetenceEleve;
             c->MATIERE_ID = 5;
             // Subject and period are fixed; the general competence varies from one write to the
             // next.
             c->COMPETENCE_GENERALE_ID = n;
             c->PERIODE_NUM = 1;
             AjouteEtSauve(competences, c);
         },
         "SELECT COUNT(*) FROM COMPETENCE_ELEVE"},
    };
    QList<TUtilisateurDroits> utilisateurs = UtilisateursDroits();
    // The teacher is added to the shared list of users, so each entry is tried with that login as
    // well.
    utilisateurs << Professeur();
    // Counts across all paths and users, and rises for refused writes too, so a number is not used
    // twice.
    int n = 0;
    for (const TCheminEvaluation &c : chemins)
        for (const TUtilisateurDroits &u : utilisateurs) {
            // Names the path and the user in each failure message. The checks inside the loop do
            // not stop the test, so one run can report several failing pairs.
            SCOPED_TRACE(std::string(c.nom) + " / " + u.nom);
            const QString compte = QLatin1String(c.compte);
            // Counted just before the write, because rows of earlier users and of other paths to
            // the same table are still there.
            const int avant = FirstValue(compte).toInt();
            // For what teachers write the expectation is success whatever the user lacks; the
            // missing right is looked at only when the path needs the module.
            const bool refuse = c.module && RefuseAttendu(u.manque, {.module = true});
            // Held by a local object, so the session lasts until the end of this turn of the loop
            // and covers the write and the count after it.
            SessionDroits session(u.user);
            if (refuse) {
                try {
                    c.ecrit(*this, ++n);
                    // Reached when the write did not throw. The failure is recorded without ending
                    // the test, and the count below then tells whether a row was really added.
                    ADD_FAILURE() << "written";
                } catch (const EDroitRefuse &e) {
                    // The exact text is checked, so changing the message shown to users means
                    // changing this line. Another type of exception is not caught here and makes
                    // the test fail.
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                // An exception alone is not enough: the refusal must come before anything is
                // stored.
                EXPECT_EQ(FirstValue(compte).toInt(), avant);
            } else {
                EXPECT_NO_THROW(c.ecrit(*this, ++n));
                // The count must rise by exactly one, which also catches a save that fails
                // silently or writes the item twice.
                EXPECT_EQ(FirstValue(compte).toInt(), avant + 1);
            }
        }
}
