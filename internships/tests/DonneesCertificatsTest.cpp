// What the documents read of a year: certificates, study rows, sites and the
// earlier years the transmission needs, on the fixture school.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "internships/Class_Diplomes.h"
#include "internships/DocumentsCertificats.h"
#include "internships/InternshipsSchema.h"
#include "internships/TransmissionCertificats.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The school year is named by its first calendar year, so February of the same school year falls
// in kDoAnnee + 1. The fixture, Ecole() and the rows the tests insert must agree on this value, or
// the reloaded year would not show what was written.
constexpr int kDoAnnee = 2025;

// Builds one demo school per test and a loaded view of its year. Tests write to the database and
// then replace ecole, because the checks are meant to run on a year read after the writes.
class DonneesCertificats : public ::testing::Test
{
protected:
    DonneesCertificats()
    {
        // The schemas are registered before the data module is built, and the school is filled
        // only once that module exists. Ecole() comes last because it reads what the fixture
        // wrote.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 60, .year = kDoAnnee});
        ecole = Ecole();
        // Takes the first class with at least three pupils, since the first test needs pupils 0, 1
        // and 2 for three different cases. When no class is large enough classe stays null, and
        // that test stops at its first assertion.
        for (int i = 0; i < ecole->NbClasses() && !classe; ++i)
            if (ecole->GetClasse(i)->NbEleves() >= 3)
                classe = ecole->GetClasse(i);
    }

    // Loads the year anew from the database. Assigning the result to ecole destroys the former
    // year, so any class or pupil pointer taken from that one must no longer be used.
    static std::unique_ptr<TEcole> Ecole()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kDoAnnee, QString(), false, TDateTime(), std::nullopt,
                                        false);
    }

    // Lists the pupils in class order. The pointers are borrowed from the class and are valid only
    // as long as the year that holds it.
    QList<TEleve *> Eleves(TClasse *k) const
    {
        QList<TEleve *> l;
        for (int e = 0; e < k->NbEleves(); ++e)
            l.append(k->GetEleve(e));
        return l;
    }

    // Runs one statement on the test database with named parameters. Only a QVariant holding an
    // int is bound as an integer; everything else goes through toString(), so a date needs its own
    // TQuery, as in the first test.
    static void Sql(const QString &sql, const QList<QPair<QString, QVariant>> &valeurs = {})
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        for (const auto &[nom, valeur] : valeurs) {
            if (valeur.typeId() == QMetaType::Int)
                q.ParamByName(nom).SetAsInteger(valeur.toInt());
            else
                q.ParamByName(nom).SetAsString(valeur.toString());
        }
        q.ExecSQL();
    }

    // Returns the first class with this code that has at least two pupils, as the alternance test
    // uses pupils 0 and 1. The grid is not compared, and null means that no class fits.
    TClasse *ClasseDeCode(const QString &code) const
    {
        for (int i = 0; i < ecole->NbClasses(); ++i)
            if (ecole->GetClasse(i)->ClasseCode == code && ecole->GetClasse(i)->NbEleves() >= 2)
                return ecole->GetClasse(i);
        return nullptr;
    }

    // Finds a pupil's data by identifier, so the checks do not depend on the order of the result.
    // The pointer leads into k.Eleves and is valid only while k lives unchanged; null means the
    // pupil is not there.
    const TEleveCertificat *Trouve(const TClasseCertificat &k, int id) const
    {
        for (const TEleveCertificat &e : k.Eleves)
            if (e.EleveId == id)
                return &e;
        return nullptr;
    }

    SchoolFixtureResult school;
    // Declared before ecole and therefore destroyed after it, so the loaded year goes away while
    // the data module still exists.
    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TEcole> ecole;
    // Borrowed from ecole, not owned: replacing ecole leaves it pointing at a destroyed class.
    TClasse *classe = nullptr;
};

} // namespace

TEST_F(DonneesCertificats, LitCertificatsEtudesEtSortiesDeLaClasse)
{
    // Three pupils of one class carry three cases: a certificate with result 1, one with result 4,
    // and no certificate but a leaving date during the year.
    ASSERT_NE(classe, nullptr);
    TEleve *reussi = classe->GetEleve(0);
    TEleve *refuse = classe->GetEleve(1);
    TEleve *sorti = classe->GetEleve(2);
    // The arguments come back in the checks below: 2 is also the type asked of
    // DonneesClasseCertificat, the middle 1 is read as Resultat and the last 1 as SessionDiplome.
    // The second pupil differs only by result 4.
    TDiplome *d = reussi->GetOrCreateDiplome(2, 1, 1);
    d->NUMERO = QStringLiteral("1234-56789");
    ASSERT_TRUE(reussi->GetDiplomes()->Save());
    refuse->GetOrCreateDiplome(2, 4, 1);
    ASSERT_TRUE(refuse->GetDiplomes()->Save());
    {
        // Bound by hand because Sql() would pass the date as text.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dSortie WHERE ELEVE_ID = :iEleve AND "
                                   "ANNEE_SCOLAIRE = :iAnnee"));
        // This gives 1 February 2026 for the school year 2025, a date inside the year, which is
        // what makes SortiAvantFin true below.
        q.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(TDateTime::EncodeDate(kDoAnnee + 1, 2, 1));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(sorti->ELEVE_ID);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kDoAnnee);
        q.ExecSQL();
    }
    // Identifiers, codes and names are copied now, because the pupils and the class they come from
    // are destroyed when ecole is replaced.
    const int idReussi = reussi->ELEVE_ID, idRefuse = refuse->ELEVE_ID, idSorti = sorti->ELEVE_ID;
    const QString code = classe->ClasseCode, grille = classe->GrilleCode;
    const QString nomReussi = reussi->NOM + QLatin1Char(' ') + reussi->PRENOM;

    // A fresh year, as the wizard reads it after the writes (the pupils above go with the old one).
    classe = nullptr;
    ecole = Ecole();
    TClasse *k = nullptr;
    // Code and grid are compared together, so that the class found is the one the three pupils
    // were taken from even if another grid shares its code.
    for (int i = 0; i < ecole->NbClasses() && !k; ++i)
        if (ecole->GetClasse(i)->ClasseCode == code && ecole->GetClasse(i)->GrilleCode == grille)
            k = ecole->GetClasse(i);
    ASSERT_NE(k, nullptr);
    const TClasseCertificat donnees = DonneesClasseCertificat(*ecole, *k, Eleves(k), 2);
    EXPECT_EQ(donnees.ClasseCode, code);
    const auto trouve = [&](int id) -> const TEleveCertificat * {
        for (const TEleveCertificat &e : donnees.Eleves)
            if (e.EleveId == id)
                return &e;
        return nullptr;
    };
    ASSERT_TRUE(trouve(idReussi) && trouve(idRefuse) && trouve(idSorti));
    EXPECT_EQ(trouve(idReussi)->Resultat, 1);
    EXPECT_EQ(trouve(idReussi)->SessionDiplome, 1);
    EXPECT_EQ(trouve(idReussi)->Numero, QStringLiteral("1234-56789"));
    EXPECT_FALSE(trouve(idReussi)->CleAnnexe.isEmpty());
    EXPECT_TRUE(trouve(idReussi)->Present());
    EXPECT_EQ(trouve(idRefuse)->Resultat, 4);
    EXPECT_TRUE(trouve(idSorti)->SortiAvantFin);
    // The test created no diploma for this pupil, and the result is then 0, distinct from the
    // stored 1 and 4.
    EXPECT_EQ(trouve(idSorti)->Resultat, 0);
    // The fixture has no earlier upper-cycle year: the query answers nothing.
    EXPECT_TRUE(trouve(idReussi)->ReussitePremiereSuperieur.IsZero());

    // The transmission then reports the pupil and writes no file.
    TContexteDocumentsCertificats c = ContexteDocumentsCertificats(*ecole, 2, 1);
    EXPECT_EQ(c.AnneeScolaire, kDoAnnee);
    // donnees is const and stays as read; the copy is given teaching type 1 for the transmission,
    // whatever type the fixture class has.
    TClasseCertificat generale = donnees;
    generale.TypeEnseignement = 1;
    QTemporaryDir dossier;
    const TResultatTransmission r = EcrireTransmissionAnnexeA(c, {generale}, dossier.path());
    EXPECT_TRUE(r.Fichiers.isEmpty());
    // Of the three pupils only the one with result 1 is reported. The size is asserted first
    // because the next check indexes the list, and the warning must end with the name in the order
    // NOM, space, PRENOM.
    ASSERT_EQ(r.Avertissements.size(), 1);
    EXPECT_TRUE(r.Avertissements[0].endsWith(nomReussi));
}

// A professional class of the grouped option 8408: the option's label and
// profiles, the study labels, and the subjects with their teachers reach the
// per-pupil certificates and the annexes' teachers.
TEST_F(DonneesCertificats, LibellesDeLOptionEtudesCoursEtProfesseursDeLaClasse)
{
    const QString code = QStringLiteral("5G");
    ASSERT_NE(ClasseDeCode(code), nullptr);
    // The grid code is copied before ecole is replaced; the inserted MATIERES_CLASSES rows need it
    // next to the class code to reach this class.
    const QString grille = ClasseDeCode(code)->GrilleCode;
    ASSERT_GE(school.teacherIds.size(), 2);
    ASSERT_GE(school.subjectIds.size(), 3);
    // Teaching type 2 is what the later expectations "qualification" and "professionnelle" go
    // with. The update filters on the class code alone, so it touches each CLASSE row with that
    // code.
    Sql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = :iType WHERE CLASSE_CODE = :sCode"),
        {{QStringLiteral("iType"), 2}, {QStringLiteral("sCode"), code}});
    Sql(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = :sOption WHERE CLASSE_CODE = :sCode"),
        {{QStringLiteral("sOption"), QStringLiteral("8408")}, {QStringLiteral("sCode"), code}});
    // Seven profiles, one internal and one of the technical studies: six are kept, sorted.
    const char *profils[] = {"Employé de bureau", "Agent d'accueil", "Secrétaire", "Téléphoniste",
                             "Encodeur", "Classeur", "Réceptionniste"};
    int id = 1;
    // The loop body is one comma expression: the insert is finished before ++id runs. The seven
    // profiles get the identifiers 1 to 7, and id is 8 afterwards for the technical row.
    for (const char *profil : profils)
        Sql(QStringLiteral("INSERT INTO LISTE_UAA (LISTE_UAA_ID, TYPE_ETUDE, NUM_OPTION, LIBELLE, NUM_UUA, NOM_CQ) "
                           "VALUES (:iId, :sType, :sOption, :sLibelle, :iUaa, :sCq)"),
            {{QStringLiteral("iId"), id}, {QStringLiteral("sType"), QStringLiteral("P")},
             {QStringLiteral("sOption"), QStringLiteral("8408")},
             {QStringLiteral("sLibelle"), QStringLiteral("Auxiliaire administratif et d'accueil")},
             {QStringLiteral("iUaa"), id}, {QStringLiteral("sCq"), QString::fromUtf8(profil)}}),
            ++id;
    // Same option and label, but study type TQ. Were it not filtered out, "Agent technique" would
    // sort second and push "Secrétaire" out of the six profiles kept.
    Sql(QStringLiteral("INSERT INTO LISTE_UAA (LISTE_UAA_ID, TYPE_ETUDE, NUM_OPTION, LIBELLE, NUM_UUA, NOM_CQ) "
                       "VALUES (:iId, :sType, :sOption, :sLibelle, :iUaa, :sCq)"),
        {{QStringLiteral("iId"), id}, {QStringLiteral("sType"), QStringLiteral("TQ")},
         {QStringLiteral("sOption"), QStringLiteral("8408")},
         {QStringLiteral("sLibelle"), QStringLiteral("Auxiliaire administratif et d'accueil")},
         {QStringLiteral("iUaa"), id}, {QStringLiteral("sCq"), QStringLiteral("Agent technique")}});
    // Two subjects with their main teacher, a third the first teacher teaches too.
    const struct
    {
        int matiere;
        int prof;
        const char *libelle;
    } cours[] = {{school.subjectIds[0], school.teacherIds[0], "Secrétariat"},
                 {school.subjectIds[1], school.teacherIds[1], "Observation et rapport"},
                 {school.subjectIds[2], school.teacherIds[0], "Français"}};
    // Incremented before use, so the rows get 900001, 900002 and 900003. The same number serves as
    // POS, which makes the positions rise in the order in which the subjects are expected.
    int mc = 900000;
    for (const auto &c : cours) {
        Sql(QStringLiteral("UPDATE MATIERES SET LIBELLE_OFFICIEL = :sLibelle WHERE MATIEREID = :iId"),
            {{QStringLiteral("sLibelle"), QString::fromUtf8(c.libelle)}, {QStringLiteral("iId"), c.matiere}});
        Sql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, PROFID, TYPE_MATIERE, SEUIL, "
                           "TYPE_DIVISION, POS, FLG_FORMATION_COMMUNE, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE) VALUES "
                           "(:iId, :iMatiere, :iProf, :sType, 10, 0, :iPos, 0, :sClasse, :sGrille, :iAnnee)"),
            {{QStringLiteral("iId"), ++mc}, {QStringLiteral("iMatiere"), c.matiere}, {QStringLiteral("iProf"), c.prof},
             {QStringLiteral("sType"), QStringLiteral("1")}, {QStringLiteral("iPos"), mc},
             {QStringLiteral("sClasse"), code}, {QStringLiteral("sGrille"), grille},
             {QStringLiteral("iAnnee"), kDoAnnee}});
    }

    ecole = Ecole();
    TClasse *k = ClasseDeCode(code);
    ASSERT_NE(k, nullptr);
    QStringList profs;
    // The first teacher has two of the three subjects but is expected once, so the list holds two
    // names, each trimmed and written as NOM, space, PRENOM.
    for (int i : {0, 1}) {
        const TProfesseur *p = ecole->GetProfesseurs()->FindById(school.teacherIds[i]);
        ASSERT_NE(p, nullptr);
        profs << p->NOM.trimmed() + QLatin1Char(' ') + p->PRENOM.trimmed();
    }
    const TClasseCertificat d = DonneesClasseCertificat(*ecole, *k, Eleves(k), 4, 13);
    EXPECT_EQ(d.Matieres, (QStringList{QStringLiteral("Secrétariat"), QStringLiteral("Observation et rapport"),
                                       QStringLiteral("Français")}));
    EXPECT_EQ(d.Professeurs, profs);
    ASSERT_FALSE(d.Eleves.isEmpty());
    // Sorted, the seven profiles end with "Réceptionniste", "Secrétaire", "Téléphoniste"; the cut
    // at six drops the last one.
    const QStringList attendus = {QStringLiteral("Agent d'accueil"), QStringLiteral("Classeur"),
                                  QStringLiteral("Employé de bureau"), QStringLiteral("Encodeur"),
                                  QStringLiteral("Réceptionniste"), QStringLiteral("Secrétaire")};
    for (const TEleveCertificat &e : d.Eleves) {
        EXPECT_EQ(e.OrientationOption, QStringLiteral("Auxiliaire administratif et d'accueil"));
        EXPECT_EQ(e.ProfilsOfferts, attendus);
        EXPECT_EQ(e.SectionEleve, QStringLiteral("qualification"));
        EXPECT_EQ(e.FormeEnseignement2, QStringLiteral("professionnelle"));
        EXPECT_EQ(e.AnneeOfficielle, QStringLiteral("cinquième année"));
        EXPECT_FALSE(e.AnneeEtude3.isEmpty());
    }

    // Through the per-pupil certificate of a pupil without certificate.
    TContexteDocumentsCertificats c = ContexteDocumentsCertificats(*ecole, 4, 1);
    const TCertificatsEleves r = ArbreCertificats(c, 13, {d}, true);
    ASSERT_FALSE(r.Noeuds.empty());
    const TNoeudCertificat &n = r.Noeuds.front();
    EXPECT_EQ(n.Valeur(QStringLiteral("OrientationEleve")), QStringLiteral("Auxiliaire administratif et d'accueil"));
    // The six sorted profiles fill the numbered fields in order, so field 1 is the first of
    // attendus and field 6 its last.
    EXPECT_EQ(n.Valeur(QStringLiteral("ProfilFormation1")), QStringLiteral("Agent d'accueil"));
    EXPECT_EQ(n.Valeur(QStringLiteral("ProfilFormation6")), QStringLiteral("Secrétaire"));
    // Each label carries its own quotation marks and the second also its leading comma, so the two
    // fields put side by side read "Secrétariat-Bureautique", "Techniques de la communication".
    EXPECT_EQ(n.Valeur(QStringLiteral("LibelleCoursBureautique")), QStringLiteral("\"Secrétariat-Bureautique\""));
    EXPECT_EQ(n.Valeur(QStringLiteral("LibelleCoursCommunication")),
              QStringLiteral(", \"Techniques de la communication\""));
    EXPECT_EQ(n.Valeur(QStringLiteral("SectionEleve")), QStringLiteral("qualification"));
    EXPECT_EQ(n.Valeur(QStringLiteral("AnneeEtude")), QStringLiteral("cinquième année"));

    // The annexes' teachers read from the same class: two names, one node.
    EXPECT_EQ(ArbreProfesseursAnnexe(c, {d}, 2).Count(), 1);
}

// A seventh year of alternance: the CESS reads the pupil's earlier sixth
// year, the qualification the report-card model of the pupil's grid.
TEST_F(DonneesCertificats, SixiemeAnneeAnterieureEtModeleDeBulletinEnAlternance)
{
    const QString code = QStringLiteral("6G");
    TClasse *avant = ClasseDeCode(code);
    ASSERT_NE(avant, nullptr);
    // Only this pupil receives earlier rows below; the other one shows what is read when there are
    // none. Both identifiers are kept because the pupils do not outlive the reload.
    const int avecSixieme = avant->GetEleve(0)->ELEVE_ID;
    const int sansSixieme = avant->GetEleve(1)->ELEVE_ID;
    const QString grilleCpu = avant->GetEleve(0)->GRILLE_CODE;
    // The levels are moved by one: 6G becomes level 7 with teaching type 5, and 5G becomes level
    // 6. An earlier row in class 5G therefore counts as a sixth year although its code begins with
    // 5.
    Sql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = :iType, NIVEAU = :sNiveau WHERE CLASSE_CODE = :sCode"),
        {{QStringLiteral("iType"), 5}, {QStringLiteral("sNiveau"), QStringLiteral("7")}, {QStringLiteral("sCode"), code}});
    Sql(QStringLiteral("UPDATE CLASSE SET NIVEAU = :sNiveau WHERE CLASSE_CODE = :sCode"),
        {{QStringLiteral("sNiveau"), QStringLiteral("6")}, {QStringLiteral("sCode"), QStringLiteral("5G")}});
    // Two earlier rows of a sixth year: the failed one is newer, the successful one is told.
    const struct
    {
        int id;
        int annee;
        const char *grille;
        int resultat;
    } lignes[] = {{900001, kDoAnnee - 2, "5G SC", 1}, {900002, kDoAnnee - 1, "5G LM", 3}};
    // The rows are 2023 with grid "5G SC" and result 1, and 2024 with grid "5G LM" and result 3.
    // Taking simply the latest year would pick the second one, while the check expects the
    // sciences label of the first.
    for (const auto &l : lignes)
        Sql(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                           "TYPE_RESULTAT) VALUES (:iId, :iEleve, :iAnnee, :sClasse, :sGrille, :iResultat)"),
            {{QStringLiteral("iId"), l.id}, {QStringLiteral("iEleve"), avecSixieme}, {QStringLiteral("iAnnee"), l.annee},
             {QStringLiteral("sClasse"), QStringLiteral("5G")}, {QStringLiteral("sGrille"), QString::fromLatin1(l.grille)},
             {QStringLiteral("iResultat"), l.resultat}});
    Sql(QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL, FLG_FONDAMENTAL, TYPE_ENSEIGNEMENT) "
                       "VALUES (:iId, :sLibelle, 0, 0, 5)"),
        {{QStringLiteral("iId"), 320}, {QStringLiteral("sLibelle"), QStringLiteral("CPU fictif")}});
    // Ties model 320 to the class code, the first pupil's grid and the year. Pupils of the same
    // class on another grid have no such row and must not get the model.
    Sql(QStringLiteral("INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, ANNEESCOLAIRE) "
                       "VALUES (:iId, :sClasse, :sGrille, :iModele, :iAnnee)"),
        {{QStringLiteral("iId"), 900001}, {QStringLiteral("sClasse"), code}, {QStringLiteral("sGrille"), grilleCpu},
         {QStringLiteral("iModele"), 320}, {QStringLiteral("iAnnee"), kDoAnnee}});

    ecole = Ecole();
    TClasse *k = ClasseDeCode(code);
    ASSERT_NE(k, nullptr);
    const TClasseCertificat cess = DonneesClasseCertificat(*ecole, *k, Eleves(k), 2, 12);
    ASSERT_TRUE(Trouve(cess, avecSixieme) && Trouve(cess, sansSixieme));
    EXPECT_EQ(Trouve(cess, avecSixieme)->OrientationEtudePrec, QStringLiteral("5e année générale - sciences"));
    EXPECT_TRUE(Trouve(cess, sansSixieme)->OrientationEtudePrec.isEmpty());
    // The wording follows the level 7 set above, not the 6 in the class code.
    EXPECT_EQ(Trouve(cess, avecSixieme)->AnneeOfficielle, QStringLiteral("septième année"));

    const TClasseCertificat cq = DonneesClasseCertificat(*ecole, *k, Eleves(k), 4, 13);
    int avecModele = 0;
    for (int i = 0; i < k->NbEleves(); ++i) {
        const TEleve *eleve = k->GetEleve(i);
        // The expectation is worked out for each pupil from the grid, trimmed on both sides so
        // that padding in a stored code does not change the answer.
        const bool attendu = eleve->GRILLE_CODE.trimmed() == grilleCpu.trimmed();
        avecModele += attendu ? 1 : 0;
        ASSERT_TRUE(Trouve(cq, eleve->ELEVE_ID));
        EXPECT_EQ(Trouve(cq, eleve->ELEVE_ID)->ModeleCPU, attendu) << eleve->ELEVE_ID;
    }
    // Without this check the loop would also pass if no pupil had the grid and each expectation
    // were false.
    EXPECT_GE(avecModele, 1);
    // Another type does not read the models.
    const TClasseCertificat ce = DonneesClasseCertificat(*ecole, *k, Eleves(k), 2, 12);
    EXPECT_FALSE(Trouve(ce, avecSixieme)->ModeleCPU);
}
