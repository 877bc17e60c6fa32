// Who may write the organisation's data: the staff's clocking pairs need the
// staff module; the attributions, their class subjects and the WBE reference
// frame the "Etablissement" module, and the staff rows the attribution wizard
// changed the staff module as well; the reference lists of every user need
// the change right only. A refusal writes no row.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/AttributionEtat.h"
#include "organisation/AttributionFin.h"
#include "organisation/Class_CodeEtatCivil.h"
#include "organisation/Class_ListeCentreSante.h"
#include "organisation/Class_ListeLocalite.h"
#include "organisation/Class_PersonnelPointeuse.h"
#include "organisation/ExportAttributions.h"
#include "organisation/ImportReferencesWBE.h"
#include "organisation/OrganisationSchema.h"
#include "platform/Schema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace {

int Compte(const char *sql)
{
    return FirstValue(QString::fromLatin1(sql)).toInt();
}

// The standard users, and one who holds the "Etablissement" module only.
QList<TUtilisateurDroits> Utilisateurs()
{
    QList<TUtilisateurDroits> users = UtilisateursDroits();
    TUser etablissement = UtilisateurTousDroits();
    // Autorisation is a bit mask indexed by module number, so this assignment drops every other
    // module and keeps one. The cast comes before the shift so that it is done on 64 bits.
    etablissement.Autorisation = qint64(1) << ModuleDroit::Etablissement;
    // Whether this user lacks something depends on the path: a write that needs Etablissement
    // passes, one that needs Personnel does not. The Module mark cannot tell these apart, so the
    // test below works from the bits instead.
    users.append({"Etablissement seul", TManqueDroit::Module, etablissement});
    return users;
}

} // namespace

// Each path names the modules it needs, a write and a count query. Every user tries every path,
// and the expected outcome is worked out from the user's own rights. Some paths build their list
// inside the call, others share objects that live through the whole test, and this decides what a
// refused change leaves behind.
TEST(DroitsOrganisation, WritesAreRefusedToWhomLacksARight)
{
    RegisterDemoSchema();
    RegisterEvaluationSchema();
    RegisterOrganisationSchema();
    TestDataModule env;
    const SchoolFixtureResult school = BuildSchoolFixture({24, 0, 0});
    DataModule1->SetParameter(QLatin1String("PRJ_PERSO"), QStringLiteral("1"));
    Schema::Ensure(*DataModule1->DBItm);
    const TQuioGlobalParams saved = GlobalParams;
    GlobalParams.ANNEE = school.year;
    TEcole ecole(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt, false);
    const SchoolFixtureClass &classe = school.classList.first();
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());

    // A class subject with its teacher, written as the program, whose
    // teacher's pupils alone are then changed.
    TMatieresClasse matieresClasse(classe.classCode, QStringLiteral("DROITS"), school.year, ecole.GetMatieres(),
                                   ecole.GetProfesseurs());
    // Builds a class subject with one teacher but writes nothing; the rows wait for
    // matieresClasse.Save(). The subject is handed to the list by Add and is not deleted here.
    // Subject and teacher indexes wrap, so n may exceed either list.
    auto nouvelle = [&](int n) {
        auto *mc = new TMatiereClasse(ecole.GetProfesseurs());
        mc->Matiere = ecole.GetMatieres()->FindById(school.subjectIds.at(n % school.subjectIds.size()));
        mc->NB_HEURE_MATIERE = 1;
        matieresClasse.Add(mc);
        mc->AddProfesseur(ecole.GetProfesseurs()->FindById(school.teacherIds.at(n % school.teacherIds.size())));
        return mc;
    };
    // Saved before a restricted session opens, so that the pupils' path has a stored teacher to
    // work on. Without the assertion a failed save here would show up later as a wrong refusal.
    TMatiereClasse *suivie = nouvelle(0);
    ASSERT_TRUE(matieresClasse.Save());
    TMatiereClasseProf *professeur = suivie->GetProfesseurs()->GetItem(0);

    // Shared by the two paths that end an attribution. A teacher or staff member added to it stays
    // there when EnregistreAttributions refuses.
    TAttributionEtat etat;
    etat.Ouvre(&ecole, false, false);

    const struct
    {
        const char *nom;
        // Modules that must all be held, on top of the change right. An empty list leaves the
        // change right as the only condition.
        QList<int> modules;
        std::function<void(int)> ecrit;
        const char *compte;
    } chemins[] = {
        {"pointage", {ModuleDroit::Personnel},
         [](int n) {
             // The list is local to the call, so a refused row vanishes with it and the next user
             // starts from an empty one. The same holds for the localities, health centres and
             // civil states below.
             TPersonnelsPointeuses pointages(2026);
             auto *p = new TPersonnelPointeuse;
             p->PERSONNEL_ID = n;
             // The day stays between 1 and 28, which is valid in any month: n = 27 gives 28 and n
             // = 28 goes back to 1.
             p->DATE_POINTAGE = TDateTime::EncodeDate(2026, 10, 1 + n % 28);
             pointages.Add(p);
             pointages.Save();
         },
         "SELECT COUNT(*) FROM PERSONNEL_POINTEUSSE"},
        {"localité", {},
         [](int n) {
             TListesLocalites localites;
             auto *l = new TListeLocalite;
             // The number makes each name new, so that a row counted after the call cannot be
             // confused with one of an earlier user.
             l->LIBELLE_COMMUNE = l->LIBELLE_LOCALITE = QStringLiteral("Commune %1").arg(n);
             l->CODE_POSTAL = QString::number(1000 + n);
             localites.Add(l);
             localites.Save();
         },
         "SELECT COUNT(*) FROM LISTE_LOCALITE"},
        {"centre de santé", {},
         [](int n) {
             TCentresSantes centres;
             auto *c = new TCentreSante;
             c->NOM = QStringLiteral("Centre %1").arg(n);
             centres.Add(c);
             centres.Save();
         },
         "SELECT COUNT(*) FROM LISTE_CENTRE_SANTE"},
        {"état civil", {},
         [](int n) {
             TCodesEtatsCivils codes;
             auto *c = new TCodeEtatCivil;
             c->CODE_ETAT_CIVIL = 100 + n;
             c->LIBELLE = QStringLiteral("Etat %1").arg(n);
             codes.Add(c);
             codes.Save();
         },
         "SELECT COUNT(*) FROM LISTE_CODE_ETAT_CIVIL"},
        {"références WBE", {ModuleDroit::Etablissement},
         [&](int n) {
             // The same file is rewritten for each user: Truncate drops the previous content,
             // leaving a heading and a single option.
             const QString chemin = dossier.filePath(QStringLiteral("LISTE_OPTION.csv"));
             QFile f(chemin);
             // An ASSERT inside a lambda leaves the lambda only. The failure is recorded, but the
             // loop over the users goes on.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // The one argument replaces all three marks: n = 5 gives the line "9005;DROITS
             // 5;OPTION 5".
             f.write(QStringLiteral("NUM_OPTION;CODE_ETUDE;LIBELLE\n%1;DROITS %1;OPTION %1\n").arg(9000 + n).toUtf8());
             // Closed before the import so that the buffered text is on disk when the file is read
             // by its path.
             f.close();
             // A missing right has to come out as EDroitRefuse. If it were only reported in the
             // result, the assertion would return from the lambda and the caller would note the
             // write as done.
             const TImportWBEResultat r = ImportReferencesWBE(*DataModule1->DBItm, {chemin});
             ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();
         },
         "SELECT COUNT(*) FROM LISTE_OPTION"},
        {"matière de classe", {ModuleDroit::Etablissement},
         [&](int n) {
             // The list outlives the call, so a subject whose save is refused is still in it when
             // the next user saves.
             nouvelle(n);
             matieresClasse.Save();
         },
         "SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS"},
        {"élèves d'un professeur", {ModuleDroit::Etablissement},
         [&](int n) {
             // Changes only the pupils of the teacher saved at the start; no subject is added, yet
             // the save goes through the same list and needs the same module.
             professeur->GetEleves()->AddEleve(school.studentIds.at(n % school.studentIds.size()));
             matieresClasse.Save();
         },
         "SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS_ELEVES"},
        {"fin de l'attribution", {ModuleDroit::Etablissement},
         [&](int n) {
             auto *p = new TProfesseur;
             p->NOM = QStringLiteral("ATTRIB%1").arg(n);
             p->PRENOM = QStringLiteral("Test");
             // Put into the shared state before the rights are tested, so a refusal leaves this
             // teacher waiting there.
             etat.Professeurs->Add(p);
             EnregistreAttributions(etat);
         },
         "SELECT COUNT(*) FROM PROFESSEUR"},
        {"membre du personnel à la fin de l'attribution", {ModuleDroit::Etablissement, ModuleDroit::Personnel},
         [&](int n) {
             auto *p = new TPersonnel;
             p->Nom = QStringLiteral("PERS%1").arg(n);
             p->Prenom = QStringLiteral("Test");
             // The same final save as in the path above, but a waiting staff member makes it need
             // the staff module too. The user with Etablissement alone passes there and is refused
             // here.
             etat.Personnels->Add(p);
             EnregistreAttributions(etat);
         },
         "SELECT COUNT(*) FROM PERSONNEL"},
    };
    int n = 0;
    for (const auto &c : chemins)
        for (const TUtilisateurDroits &u : Utilisateurs()) {
            const int avant = Compte(c.compte);
            // The change right is tested first, then each module bit. For the modules
            // {Etablissement, Personnel} and a user with the first bit only, the first turn leaves
            // refuse false and the second makes it true.
            bool refuse = !u.user.DroitModification;
            for (int m : c.modules)
                refuse = refuse || !((u.user.Autorisation >> m) & 1);
            SessionDroits session(u.user);
            if (refuse) {
                try {
                    c.ecrit(++n);
                    ADD_FAILURE() << c.nom << " / " << u.nom << ": written";
                } catch (const EDroitRefuse &e) {
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                // Strict equality also covers the changes left waiting by earlier users: a refused
                // save must not write those either.
                EXPECT_EQ(Compte(c.compte), avant) << c.nom << " / " << u.nom;
            } else {
                // After two refused tries on a shared list, an accepted one may write three rows,
                // hence the looser count below.
                EXPECT_NO_THROW(c.ecrit(++n)) << c.nom << " / " << u.nom;
                // A refused change stays pending and lands with the next save.
                EXPECT_GT(Compte(c.compte), avant) << c.nom << " / " << u.nom;
            }
        }
    GlobalParams = saved;
}

TEST(DroitsOrganisation, ExportOfTheAttributionsNeedsTheEtablissementModule)
{
    RegisterDemoSchema();
    RegisterEvaluationSchema();
    RegisterOrganisationSchema();
    TestDataModule env;
    const SchoolFixtureResult school = BuildSchoolFixture({24, 0, 0});
    const TQuioGlobalParams saved = GlobalParams;
    GlobalParams.ANNEE = school.year;
    TEcole ecole(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt, false);
    // Read once before the loop, so each refusal is compared with the starting state and not with
    // the state before its own turn.
    const int avant = Compte("SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS");
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SessionDroits session(u.user);
        // One module is in question here, so the lack each standard user is listed with is enough
        // to tell the outcome.
        if (RefuseAttendu(u.manque, {.module = true})) {
            EXPECT_THROW(ExporteAttributions(ecole), EDroitRefuse) << u.nom;
            EXPECT_EQ(Compte("SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS"), avant) << u.nom;
        } else {
            const TResultatExportAttributions r = ExporteAttributions(ecole);
            // The export can come back normally and still list failures, so the absence of an
            // exception is not enough.
            EXPECT_TRUE(r.echecs.isEmpty()) << u.nom;
        }
    }
    GlobalParams = saved;
}
