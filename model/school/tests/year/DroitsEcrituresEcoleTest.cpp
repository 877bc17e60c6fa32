// The school's structure is written only with the change right and, for the
// structure, the module whose window edits it; a refusal writes nothing.

#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/school/Class_Classe2.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_MatieresModules.h"
#include "model/school/Class_Organisme.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/EcritureEleves.h"
#include "model/school/SchoolYearServices.h"
#include "model/school/tests/year/YearFixture.h"

#include <functional>

namespace {

class DroitsEcole : public YearDb
{
protected:
    // The global current year is set to the fixture's, the one Load() uses by default in these
    // tests.
    DroitsEcole() : YearDb({24, 0, kYear, true}) { GlobalParams.ANNEE = kYear; }

    // Takes bytes read as Latin-1, so the SQL given here must keep to that character set.
    static int Compte(const QByteArray &sql) { return Scalar(QString::fromLatin1(sql)).toInt(); }
};

// Runs each write of the table as each test user. The state is read before and after: it must be
// the same after a refusal and different after an accepted write, so a path that fails silently is
// caught as well.
TEST_F(DroitsEcole, StructureWritesAreRefusedToWhomLacksARight)
{
    // One school serves all the paths and stays on the year it was loaded with, although the first
    // path closes that year.
    const auto ecole = Load();
    const QString classe = school.classList.first().classCode;
    GlobalParams.SRCINFELEV = QStringLiteral("Siel (ordinaire)");
    // A pupil of his own, without any study, so that the count of his rows changes only through
    // the path that adds earlier studies.
    const int historique = AddPupil(QStringLiteral("Histoire"), QStringLiteral("Ancienne"));
    const struct
    {
        const char *nom;
        // What the path requires besides the change right: the module for the structure, nothing
        // more when the braces are empty.
        TBesoinEcriture besoin;
        // Receives a number never used before, to build a code, a label or a date that no earlier
        // write has taken.
        std::function<void(int)> ecrit;
        // The stored state as text, which an accepted write must alter. Most paths count rows;
        // those that change an existing value read that value.
        std::function<QString()> etat;
    } chemins[] = {
        {"clôture de l'année", {.module = true}, [&](int) { ecole->ClotureAnnee(); },
         [] { return Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'ANNEE'")).toString(); }},
        {"congé", {.module = true},
         [](int n) {
             TConges conges(kYear);
             auto *c = new TConge;
             // The day is 1 + n, so 6 gives 7 October. The number must not go above 30 here, which
             // is worth a check before many paths are put ahead of this one.
             c->DATE_DEBUT = Day(2024, 10, 1 + n);
             c->LIBELLE = QStringLiteral("Congé %1").arg(n);
             conges.Add(c);
             conges.Save();
         },
         [] { return QString::number(Compte("SELECT COUNT(*) FROM CONGES")); }},
        {"type de personnel", {.module = true},
         [](int n) {
             TPersonnelsTypes types;
             auto *t = new TPersonnelType;
             t->LIBELLE = QStringLiteral("Type %1").arg(n);
             types.Add(t);
             types.Save();
         },
         [] { return QString::number(TPersonnelsTypes().Count()); }},
        {"grille SPES", {.module = true},
         [&](int n) {
             LinkSpesGrid(*ecole, classe, QStringLiteral("S%1").arg(n), QStringLiteral("1"),
                          QStringLiteral("Grille %1").arg(n), QString(), {});
         },
         [] { return QString::number(Compte("SELECT COUNT(*) FROM GRILLE")); }},
        {"libellé de sous-classe", {.module = true},
         [&](int n) {
             // The label is changed on a sub-class that the school already has, so the state is
             // the label itself: a count of rows could stay the same.
             ecole->SetLibelleSousClasse(ecole->GetClasse(0), QStringLiteral("Sous-classe %1").arg(n));
             ecole->SaveSousClasses();
         },
         [&] {
             // The two codes go in with one call of arg, which replaces both places in a single
             // pass: a percent sign in the first code would not be taken for a place to fill.
             const TClasse *c = ecole->GetClasse(0);
             return Scalar(QStringLiteral("SELECT LIBELLE FROM SOUSCLASSE WHERE ANNEE_SCOLAIRE = %1 AND "
                                          "CLASSE_CODE = '%2' AND SOUS_CLASSE = '%3'")
                               .arg(kYear)
                               .arg(c->ClasseCode, c->SousClasse))
                 .toString();
         }},
        {"organisme extérieur", {.module = true},
         [](int n) {
             TOrganismes organismes;
             auto *o = new TOrganisme;
             o->NOM = QStringLiteral("Organisme %1").arg(n);
             organismes.Add(o);
             organismes.Save();
         },
         [] { return QString::number(Compte("SELECT COUNT(*) FROM ORGANISME_EXTERIEUR")); }},
        {"service repas d'une classe", {.module = true},
         [&](int n) {
             // A new class code for each write, R1 or R12 for instance, so that it adds a row
             // instead of changing one.
             TClasses2 classes;
             auto *c = new TClasse2;
             c->CODE_CLASSE = QStringLiteral("R%1").arg(n);
             c->IMPLANTATION = QStringLiteral("CENTRE");
             c->NUM_SERVICE = 1;
             classes.Add(c);
             classes.Save();
         },
         [] { return QString::number(Compte("SELECT COUNT(*) FROM CLASSE2")); }},
        {"module d'une matière de classe", {.module = true},
         [](int n) {
             TMatieresModules modules(kYear);
             auto *m = new TMatiereModule;
             m->MATIERESCLASSEID = 1;
             m->NUM_MODULE = n;
             m->LIBELLE = QStringLiteral("Unité %1").arg(n);
             modules.Add(m);
             modules.Save();
         },
         [] { return QString::number(Compte("SELECT COUNT(*) FROM MATIERES_CLASSES_MODULES")); }},
        // The pupil record's writes: the change right only.
        {"étude antérieure", {},
         [&](int n) {
             TInfoSiel fiche;
             fiche.CodeImplantation = QStringLiteral("CENTRE");
             fiche.ClasseCode = QStringLiteral("1 D1 1C");
             fiche.GrilleCode = QStringLiteral("1C-HIST");
             // The year is 2010 plus the last digit of the number: 123 gives 2013. Ten numbers in
             // a row therefore give ten different years, all well before the fixture's.
             fiche.InscriptionDate = Day(2010 + n % 10, 9, 1);
             ecole->AjouteEtudeAnterieure(historique, fiche, fiche.InscriptionDate, true);
         },
         [&] { return QString::number(Compte(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1")
                                                 .arg(historique).toLatin1())); }},
        {"compte d'un responsable", {},
         [&](int n) { ecole->GetEleveById(school.studentIds[0])->CreerResponsable(n % 2 == 0); },
         [] { return QString::number(Compte("SELECT COUNT(*) FROM PARENT")); }},
        // Shared by the staff window and the attributions: the change right only.
        {"professeur", {},
         [](int n) {
             TProfesseurs profs;
             auto *p = new TProfesseur;
             p->NOM = QStringLiteral("PROF%1").arg(n);
             p->PRENOM = QStringLiteral("Test");
             profs.Add(p);
             profs.Save();
         },
         [] { return QString::number(Compte("SELECT COUNT(*) FROM PROFESSEUR")); }},
    };
    // Shared by all the paths and never set back. It rises on refused attempts too, so a number is
    // not met twice even if a refused write had left something behind.
    int n = 0;
    for (const auto &c : chemins)
        for (const TUtilisateurDroits &u : UtilisateursDroits()) {
            // Read before the session of the tested user is opened, so that this reading does not
            // depend on his rights.
            const QString avant = c.etat();
            // The expected answer is worked out from the right the user lacks and from what the
            // path needs: a user who lacks only the module must still be able to write where the
            // change right is enough.
            const bool refuse = RefuseAttendu(u.manque, c.besoin);
            SessionDroits session(u.user);
            if (refuse) {
                // Caught by hand rather than with EXPECT_THROW, because the message shown to the
                // user is checked as well. Only EDroitRefuse is accepted; another exception makes
                // the test fail.
                try {
                    c.ecrit(++n);
                    ADD_FAILURE() << c.nom << " / " << u.nom << ": written";
                } catch (const EDroitRefuse &e) {
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                // The exception alone is not enough: a path that wrote first and checked the right
                // afterwards would be found out here.
                EXPECT_EQ(c.etat(), avant) << c.nom << " / " << u.nom;
            } else {
                EXPECT_NO_THROW(c.ecrit(++n)) << c.nom << " / " << u.nom;
                EXPECT_NE(c.etat(), avant) << c.nom << " / " << u.nom;
            }
        }
}

// The DASPA moves are study rows: refused in a year shown read-only, before
// the pupil is even looked up.
TEST_F(DroitsEcole, DaspaMovesAreRefusedInAPastYear)
{
    // The same year as the fixture's, but loaded read-only: the flag of the loaded school is what
    // counts, not the date.
    const auto passee = Load(kYear, true);
    const int eleve = school.studentIds[0];
    const int avant = Compte("SELECT COUNT(*) FROM ETUDES");
    // A user with all the rights, so that a refusal can come only from the read-only year.
    SessionDroits session(UtilisateurTousDroits());
    const QString classe = school.classList.first().classCode;
    const std::function<void()> chemins[] = {
        [&] { passee->IntegreEleveDaspa(eleve, QStringLiteral("CENTRE"), classe, QString(), QStringLiteral("A"), Day(2024, 10, 1)); },
        [&] { passee->ChangeClasseIntegration(eleve, QStringLiteral("CENTRE"), classe, QString(), QStringLiteral("A"), Day(2024, 10, 1)); },
        [&] { passee->AnnuleIntegration(eleve, QStringLiteral("CENTRE"), classe, QString(), QStringLiteral("A")); },
    };
    for (const auto &ecrit : chemins)
        EXPECT_THROW(ecrit(), EDroitRefuse);
    EXPECT_EQ(Compte("SELECT COUNT(*) FROM ETUDES"), avant);
}

} // namespace
