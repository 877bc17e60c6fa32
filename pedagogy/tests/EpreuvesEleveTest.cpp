// The pupil's tests without a window: result and level texts, the entries
// stored, the certificate of qualification, the evaluation record's values
// and the competence change over a class group.

#include "pedagogy/EpreuvesEleve.h"
#include "core/base/Exception.h"
#include "internships/Class_Diplomes.h"
#include "pedagogy/tests/FixtureEpreuves.h"

#include <gtest/gtest.h>

#include <string>

using namespace FixtureEpreuves;

namespace {

// Returns the value of the first variable with this name. A missing name and an empty value both
// give an empty string, so a test that must tell them apart passes `presente`.
QString ValeurFiche(const TFicheEpreuves &fiche, const QString &nom, bool *presente = nullptr)
{
    for (const auto &v : fiche.Variables)
        if (v.first == nom) {
            if (presente)
                *presente = true;
            return v.second;
        }
    if (presente)
        *presente = false;
    return QString();
}

} // namespace

TEST(EpreuvesEleveTextes, ResultTypingLevelPicturesAndTypes)
{
    // Case and surrounding spaces do not matter, and either the initial or the whole word is
    // accepted. A partial word such as "Re" is not completed: it gives an empty cell and result 0.
    const struct
    {
        const char *saisie;
        const char *cellule;
        int resultat;
    } resultats[] = {
        {"R", "Réussite", 1},        {"r", "Réussite", 1}, {"e", "Echec", 4}, {"ECHEC", "Echec", 4},
        {"réussite", "Réussite", 1}, {"x", "", 0},         {"", "", 0},       {"Re", "", 0},
        {" E ", "Echec", 4}};
    for (const auto &c : resultats) {
        SCOPED_TRACE(c.saisie);
        const QString cellule = SaisieResultatEpreuve(QString::fromUtf8(c.saisie));
        EXPECT_EQ(cellule, QString::fromUtf8(c.cellule));
        // Closes the circle from typing to cell, to number and back: "r" gives "Réussite", then 1,
        // and 1 gives "Réussite" again. Refused input goes round as an empty cell and 0.
        EXPECT_EQ(ResultatEpreuveDeTexte(cellule), c.resultat);
        EXPECT_EQ(TexteResultatEpreuve(c.resultat), cellule);
    }

    // Zero, empty and non-numeric levels all show picture 5, while a number outside the known
    // range, such as 7 or -1, gives -1. Spaces around the digit are ignored.
    const struct
    {
        const char *stocke;
        int image;
    } images[] = {{"1", 1}, {"4", 4}, {"0", 5}, {"", 5}, {"abc", 5}, {"7", -1}, {"-1", -1}, {" 2 ", 2}};
    for (const auto &c : images) {
        SCOPED_TRACE(c.stocke);
        EXPECT_EQ(ImageNiveauEpreuve(QString::fromUtf8(c.stocke)), c.image);
    }

    // The way back from picture to level: picture 5 means level 0, so "5" and "0" both give 0.
    // Here an empty or non-numeric choice is refused, whereas the stored value above was
    // tolerated.
    const struct
    {
        const char *choix;
        int niveau; // -1: refused
    } choix[] = {{"0", 0}, {"5", 0}, {"1", 1}, {"4", 4}, {"6", -1}, {"x", -1}, {"", -1}, {"-1", -1}};
    for (const auto &c : choix) {
        SCOPED_TRACE(c.choix);
        if (c.niveau < 0)
            EXPECT_THROW(NiveauDeImageEpreuve(QString::fromUtf8(c.choix)), ENiveauIllisible);
        else
            EXPECT_EQ(NiveauDeImageEpreuve(QString::fromUtf8(c.choix)), c.niveau);
    }

    // Both 0 and an unknown number give an empty label instead of an error.
    EXPECT_EQ(LibelleTypeEpreuve(0), QString());
    EXPECT_EQ(LibelleTypeEpreuve(1), QStringLiteral("EAC Form."));
    EXPECT_EQ(LibelleTypeEpreuve(2), QStringLiteral("EAC Cert."));
    EXPECT_EQ(LibelleTypeEpreuve(3), QStringLiteral("UAA"));
    EXPECT_EQ(LibelleTypeEpreuve(9), QString());
}

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own. The
// pupils, subjects and competences used below come from the base class.
class EpreuvesEleveLogique : public EpreuvesFixture
{
};

// Levels, results and remarks reach the database; a subject the test does
// not cover, a missing test or an unreadable level store nothing.
TEST_F(EpreuvesEleveLogique, EntriesStoredAndRefusals)
{
    TEleve *eleve = eleves[0];
    TEpreuvesEleve *epreuves = eleve->GetEpreuves();
    ASSERT_EQ(epreuves->Count(), 3);
    TEpreuveEleve *t1 = epreuves->FindByNum(QStringLiteral("1"));
    ASSERT_NE(t1, nullptr);

    EXPECT_TRUE(EnregistreNiveauMatiere(t1, matiereA, QStringLiteral("3")));
    // Choice "5" is accepted and stored as level "0", which the check after the reload confirms.
    EXPECT_TRUE(EnregistreNiveauMatiere(t1, matiereB, QStringLiteral("5")));
    // A subject or test that cannot take the level gives false, while a level that cannot be read
    // throws. Callers have to handle both outcomes.
    EXPECT_FALSE(EnregistreNiveauMatiere(t1, matiereC, QStringLiteral("2"))); // not covered
    EXPECT_FALSE(EnregistreNiveauMatiere(nullptr, matiereA, QStringLiteral("2")));
    // The failed entry must not disturb the level 3 stored just before; the reload below still
    // finds it.
    EXPECT_THROW(EnregistreNiveauMatiere(t1, matiereA, QStringLiteral("x")), ENiveauIllisible);
    QString cellule;
    EXPECT_TRUE(EnregistreResultatEpreuve(*epreuves, t1, QStringLiteral("e"), cellule));
    EXPECT_EQ(cellule, QStringLiteral("Echec"));
    // The cell text is filled in even though there is no test to store the result in, so only the
    // return value tells whether something was saved.
    EXPECT_FALSE(EnregistreResultatEpreuve(*epreuves, nullptr, QStringLiteral("r"), cellule));
    EXPECT_EQ(cellule, QStringLiteral("Réussite"));
    EXPECT_TRUE(EnregistreRemarquesMatiere(t1, matiereA, QStringLiteral("Bon travail")));
    EXPECT_FALSE(EnregistreRemarquesMatiere(t1, matiereC, QStringLiteral("Rien")));

    // Drops the pupil's list so that the checks look at what was stored and not at the objects
    // just edited. The pointers `epreuves` and `t1` are not used after this line.
    eleve->ReleaseEpreuves();
    TEpreuveEleve *relu = eleve->GetEpreuves()->FindByNum(QStringLiteral("1"));
    ASSERT_NE(relu, nullptr);
    // 4 is the number behind "Echec", typed above as "e".
    EXPECT_EQ(relu->Resultat, 4);
    EXPECT_EQ(relu->GetMatieres()->FindByMatiere(matiereA)->Resultat, QStringLiteral("3"));
    EXPECT_EQ(relu->GetMatieres()->FindByMatiere(matiereA)->Remarques, QStringLiteral("Bon travail"));
    EXPECT_EQ(relu->GetMatieres()->FindByMatiere(matiereB)->Resultat, QStringLiteral("0"));
    EXPECT_EQ(relu->GetMatieres()->FindByMatiere(matiereC), nullptr);
    // Searches the whole table, so the refused remark would also be found if it had landed under
    // another subject or test.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE_MATIERE WHERE REMARQUES = 'Rien'")),
              0);
}

// The certificate radios follow the settings of the class's level and
// teaching type; a result is created, changed and erased to 0.
TEST_F(EpreuvesEleveLogique, CertificateOfQualification)
{
    TEleve *eleve = eleves[0];
    ASSERT_NE(eleve->Classe, nullptr);
    // Starts from no settings at all, so the later true answer can only come from the row inserted
    // below.
    ExecSql(QStringLiteral("DELETE FROM PARAM_CERTIFICAT"));
    // The settings are cached by the school and the SQL above goes around that cache. Without this
    // release, the next question could be answered from the deleted rows.
    ecole->Cache(TCacheEcole::ParamDiplomes).Release();
    EXPECT_FALSE(CertificatQualificationPossible(*ecole, *eleve));
    ExecSql(QStringLiteral("INSERT INTO PARAM_CERTIFICAT (NIVEAU, TYPE_ENSEIGNEMENT, TYPE_CERTIFICAT) VALUES "
                           "(%1, %2, 4)")
                .arg(eleve->Classe->Niveau)
                .arg(eleve->Classe->TypeEnseignement));
    ecole->Cache(TCacheEcole::ParamDiplomes).Release();
    EXPECT_TRUE(CertificatQualificationPossible(*ecole, *eleve));

    // A pupil without a certificate row reads as result 0, and erasing then returns false.
    EXPECT_EQ(ResultatCertificatQualification(*eleve), 0);
    EXPECT_FALSE(EffaceCertificatQualification(*eleve));
    EnregistreCertificatQualification(*eleve, 1);
    // The second save must change the row of the first one: the checks below expect one row
    // holding 4, not two rows.
    EnregistreCertificatQualification(*eleve, 4);
    // The argument is pasted into the SELECT as an expression, which is why the same helper
    // accepts a column name, COUNT(*) or a sum.
    const auto valeur = [&](const char *colonne) -> int {
        return Nombre(QStringLiteral("SELECT %1 FROM DIPLOME WHERE ELEVE_ID = %2 AND TYPE_CERTIFICAT = 4")
                          .arg(QLatin1String(colonne))
                          .arg(eleve->ELEVE_ID));
    };
    EXPECT_EQ(valeur("COUNT(*)"), 1);
    EXPECT_EQ(valeur("TYPE_RESULTAT"), 4);
    // The session was never given by the caller; saving a result fills it with 1.
    EXPECT_EQ(valeur("TYPE_SESSION"), 1);
    EXPECT_TRUE(EffaceCertificatQualification(*eleve));
    // COALESCE lets an erased column be either null or 0. The count that follows shows that
    // erasing empties the row and leaves it in place.
    EXPECT_EQ(valeur("COALESCE(TYPE_RESULTAT, 0) + COALESCE(TYPE_SESSION, 0)"), 0);
    EXPECT_EQ(valeur("COUNT(*)"), 1);
}

// The record's values: subjects in the grid's order, each test's date,
// type, result, levels of the subjects it covers and comments; a
// first-degree pupil and a pupil without tests are left out.
TEST_F(EpreuvesEleveLogique, EvaluationRecordValues)
{
    TEleve *eleve = eleves[0];
    TEpreuvesEleve *epreuves = eleve->GetEpreuves();
    TEpreuveEleve *t2 = epreuves->FindByNum(QStringLiteral("2"));
    QString cellule;
    EnregistreResultatEpreuve(*epreuves, t2, QStringLiteral("r"), cellule);
    EnregistreNiveauMatiere(t2, matiereA, QStringLiteral("2"));
    EnregistreRemarquesMatiere(t2, matiereA, QStringLiteral("Précis"));
    // A remark made only of spaces must leave no trace: the text expected for EICommentaire2 below
    // has no line for subject B.
    EnregistreRemarquesMatiere(t2, matiereB, QStringLiteral("  "));
    EnregistreRemarquesMatiere(t2, matiereC, QStringLiteral("Soigné"));
    EnregistreCertificatQualification(*eleve, 1);
    // Another pupil of the class without any test row.
    ExecSql(
        QStringLiteral("DELETE FROM EPREUVE_ELEVE_MATIERE WHERE EPREUVE_ELEVE_ID IN (SELECT EPREUVE_ELEVE_ID "
                       "FROM EPREUVE_ELEVE WHERE ELEVE_ID = %1)")
            .arg(eleves[2]->ELEVE_ID));
    // The subject rows had to go first, because their subquery finds them through the test rows
    // deleted here.
    ExecSql(QStringLiteral("DELETE FROM EPREUVE_ELEVE WHERE ELEVE_ID = %1").arg(eleves[2]->ELEVE_ID));
    eleves[2]->ReleaseEpreuves();
    TEleve *petit = ecole->GetEleveById(premierDegreId);
    ASSERT_NE(petit, nullptr);

    // The two pupils to leave out stand at the front of the list, so the checks below also show
    // that the remaining two keep the order given. The second argument is the current pupil.
    const QList<TFicheEpreuves> fiches = FichesEpreuves({petit, eleves[2], eleve, eleves[1]}, eleve);
    ASSERT_EQ(fiches.size(), 2);
    EXPECT_EQ(fiches[0].Eleve, eleve);
    EXPECT_EQ(fiches[1].Eleve, eleves[1]);
    const TFicheEpreuves &f = fiches[0];
    EXPECT_EQ(f.Texte, eleve->GetNomMajuscule());
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("NomEleve")), eleve->GetNomPrenom());
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("Classe")), eleve->Classe->GetLibelle());
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("RESULTATQUALIFICATION")), QStringLiteral("OUI"));
    // Variables are numbered by subject and by test: EIMAT1 is the first subject, EIDATE2 belongs
    // to test 2, and EIMAT1P2 is the level of subject 1 in test 2, here the "2" stored above.
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("EIMAT1")), Matiere(matiereA)->LIBELLE_OFFICIEL);
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("EIMAT3")), Matiere(matiereC)->LIBELLE_OFFICIEL);
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("EIDATE2")), QStringLiteral("02/03/%1").arg(kAnneeEp + 1));
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("EITYPE2")), QStringLiteral("EAC Cert."));
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("EITYPE3")), QStringLiteral("UAA"));
    // The cell text "Réussite" is put in capitals, accent included.
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("EIRESULTAT2")), QStringLiteral("RÉUSSITE"));
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("EIRESULTAT1")), QString());
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("EIMAT1P2")), QStringLiteral("2"));
    // Set to true beforehand, so the false expected next has to come from the lookup.
    bool presente = true;
    ValeurFiche(f, QStringLiteral("EIMAT3P1"), &presente); // test 1 does not cover C
    EXPECT_FALSE(presente);
    // Test 3 covers subject C, so its variable exists although this test stored no level there.
    // Absence means "not covered", not "no level yet".
    ValeurFiche(f, QStringLiteral("EIMAT3P3"), &presente);
    EXPECT_TRUE(presente);
    // Lines follow the subject order and are separated by CR LF, with none after the last line.
    EXPECT_EQ(ValeurFiche(f, QStringLiteral("EICommentaire2")),
              Matiere(matiereA)->LIBELLE_OFFICIEL + QStringLiteral(" : Précis\r\n") +
                  Matiere(matiereC)->LIBELLE_OFFICIEL + QStringLiteral(" : Soigné"));
    // A test without remarks has no comment variable at all, as opposed to an empty one.
    ValeurFiche(f, QStringLiteral("EICommentaire1"), &presente);
    EXPECT_FALSE(presente);
    ValeurFiche(fiches[1], QStringLiteral("RESULTATQUALIFICATION"), &presente);
    EXPECT_FALSE(presente);
    // The current pupil keeps his tests; the others are read again.
    EXPECT_EQ(eleve->GetEpreuves(), epreuves);

    EXPECT_TRUE(FichesEpreuves({petit}, nullptr).isEmpty());
    // The year text is read by position, so inserting a variable before it would break this check.
    const auto variables = VariablesRapportEpreuves(2025);
    EXPECT_EQ(variables.at(1).second, QStringLiteral("2025 - 2026"));
}

// The print choice: pupils by identifier, then those of each class key who
// have not left, each once.
TEST_F(EpreuvesEleveLogique, PupilsOfThePrintChoice)
{
    TClasse *classe = eleves[0]->Classe;
    ASSERT_NE(classe, nullptr);
    // 999999 is an identifier without a pupil and must be skipped quietly. The first pupil is
    // named by identifier and is also a member of the class, which is the case that could list him
    // twice.
    const QList<TEleve *> liste = ElevesImpressionEpreuves(
        *ecole, {QString::number(eleves[1]->ELEVE_ID), QStringLiteral("999999")}, {classe->CleClasse});
    ASSERT_FALSE(liste.isEmpty());
    EXPECT_EQ(liste.first(), eleves[1]);
    EXPECT_EQ(liste.count(eleves[1]), 1);
    int presents = 0;
    for (int i = 0; i < classe->NbEleves(); ++i)
        presents += classe->GetEleve(i)->FlgSortie ? 0 : 1;
    // Naming a pupil by identifier keeps him even if he has left. The expected size is therefore
    // the present pupils of the class, plus one only when the named pupil is not among them.
    EXPECT_EQ(liste.size(), presents + (eleves[1]->FlgSortie ? 1 : 0));
    for (TEleve *e : liste)
        EXPECT_TRUE(e == eleves[1] || !e->FlgSortie);
}

// The competence change reaches the pupils given only, adds and removes
// what changed, asks with the number of levelled rows it would delete, and
// a No or a pupil without the test changes nothing.
TEST_F(EpreuvesEleveLogique, CompetenceChangeOverAGroup)
{
    // The pointers c1 to c3 are looked up in this local list, which has to stay alive for the
    // whole test.
    TCompetencesMatieresReduite referentiel(matiereA, false);
    ASSERT_EQ(referentiel.Count(), 3);
    TCompetenceMatiere *c1 = referentiel.FindById(competenceIds[0]);
    TCompetenceMatiere *c2 = referentiel.FindById(competenceIds[1]);
    TCompetenceMatiere *c3 = referentiel.FindById(competenceIds[2]);
    const QList<TEleve *> groupe{eleves[0], eleves[1]};
    // Counts the rows of one competence for one pupil in test 2 only, climbing from the competence
    // row through the subject row to the test row that names the pupil.
    const auto compte = [&](int eleveId, int competenceId) -> int {
        return Nombre(
            QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE_MATIERE_COMP c JOIN EPREUVE_ELEVE_MATIERE m "
                           "ON m.EPREUVE_ELEVE_MATIERE_ID = c.EPREUVE_ELEVE_MATIERE_ID JOIN EPREUVE_ELEVE e "
                           "ON e.EPREUVE_ELEVE_ID = m.EPREUVE_ELEVE_ID WHERE e.ELEVE_ID = %1 AND "
                           "c.COMPETENCE_MATIERE_ID = %2 AND e.EPREUVE_NUM = '2'")
                .arg(eleveId)
                .arg(competenceId));
    };
    int questions = 0;
    const auto oui = [&](int) {
        ++questions;
        return true;
    };
    // The fourth argument is the selection before the change and the fifth the selection wanted.
    // Going from nothing to c1 and c2 only adds rows, so no confirmation is needed and the counter
    // stays at 0.
    EXPECT_TRUE(AppliqueCompetencesEpreuve(groupe, 2, matiereA, {}, {c1, c2}, oui));
    EXPECT_EQ(questions, 0);
    for (TEleve *e : groupe) {
        EXPECT_EQ(compte(e->ELEVE_ID, c1->Id), 1);
        EXPECT_EQ(compte(e->ELEVE_ID, c2->Id), 1);
    }
    EXPECT_EQ(compte(eleves[2]->ELEVE_ID, c1->Id), 0); // not in the group
    // Nothing changed: nothing written, nothing asked.
    EXPECT_FALSE(AppliqueCompetencesEpreuve(groupe, 2, matiereA, {c1->Id, c2->Id}, {c2, c1}, oui));

    // Pupil 0 gets a level on c2; removing c2 asks with one row, No keeps all.
    TEpreuveCompetence *entree =
        eleves[0]->GetEpreuves()->GetMatiere(2, matiereA)->GetCompetences()->FindByCompetence(c2->Id);
    ASSERT_NE(entree, nullptr);
    // Setting the field alone changes only the object; the level reaches the database with the
    // call that follows.
    entree->Resultat = 3;
    eleves[0]->GetEpreuves()->EnregistreCompetence(2, matiereA, entree);
    // Starting at -1 separates "never asked" from "asked about 0 rows".
    int lignesDemandees = -1;
    // Both pupils have a row for c2 but only pupil 0 has a level on it, so the question announces
    // 1 and not 2. The No also cancels the addition of c3, as the counts below show.
    EXPECT_FALSE(AppliqueCompetencesEpreuve(groupe, 2, matiereA, {c1->Id, c2->Id}, {c1, c3}, [&](int n) {
        lignesDemandees = n;
        return false;
    }));
    EXPECT_EQ(lignesDemandees, 1);
    EXPECT_EQ(compte(eleves[0]->ELEVE_ID, c2->Id), 1);
    EXPECT_EQ(compte(eleves[0]->ELEVE_ID, c3->Id), 0);
    EXPECT_EQ(QuestionSuppressionCompetences(1),
              QStringLiteral("1 résultat de compétence déjà encodé sera supprimé. Voulez-vous continuer ?"));
    EXPECT_EQ(
        QuestionSuppressionCompetences(3),
        QStringLiteral("3 résultats de compétences déjà encodés seront supprimés. Voulez-vous continuer ?"));

    // Yes: c2 leaves both pupils, c3 arrives, c1 keeps its rows.
    const int c1Avant = Nombre(QStringLiteral("SELECT MIN(EPREUVE_ELEVE_MATIERE_COMP_ID) FROM "
                                              "EPREUVE_ELEVE_MATIERE_COMP WHERE COMPETENCE_MATIERE_ID = %1")
                                   .arg(c1->Id));
    // The same change as the refused one, now with a Yes.
    EXPECT_TRUE(AppliqueCompetencesEpreuve(groupe, 2, matiereA, {c1->Id, c2->Id}, {c1, c3}, oui));
    for (TEleve *e : groupe) {
        EXPECT_EQ(compte(e->ELEVE_ID, c2->Id), 0);
        EXPECT_EQ(compte(e->ELEVE_ID, c3->Id), 1);
        EXPECT_EQ(compte(e->ELEVE_ID, c1->Id), 1);
    }
    // The smallest row identifier for c1 is unchanged, so the rows of a kept competence were not
    // deleted and inserted again, which would have cost the pupils their levels.
    EXPECT_EQ(
        Nombre(QStringLiteral("SELECT MIN(EPREUVE_ELEVE_MATIERE_COMP_ID) FROM EPREUVE_ELEVE_MATIERE_COMP "
                              "WHERE COMPETENCE_MATIERE_ID = %1")
                   .arg(c1->Id)),
        c1Avant);

    // Test 1 does not cover subject C... and pupil 2 lacks test 2's row for A:
    // the exception comes before any change.
    ExecSql(QStringLiteral(
                "DELETE FROM EPREUVE_ELEVE_MATIERE WHERE MATIERE_ID = %1 AND EPREUVE_ELEVE_ID IN (SELECT "
                "EPREUVE_ELEVE_ID FROM EPREUVE_ELEVE WHERE ELEVE_ID = %2 AND EPREUVE_NUM = '2')")
                .arg(matiereA)
                .arg(eleves[2]->ELEVE_ID));
    eleves[2]->ReleaseEpreuves();
    // The pupil who can be changed comes before the one who cannot. His unchanged counts below
    // show that the whole group is checked before the first write.
    EXPECT_THROW(AppliqueCompetencesEpreuve({eleves[0], eleves[2]}, 2, matiereA, {c1->Id, c3->Id}, {c2}, oui),
                 EEpreuveMatiereNotFound);
    EXPECT_EQ(compte(eleves[0]->ELEVE_ID, c2->Id), 0);
    EXPECT_EQ(compte(eleves[0]->ELEVE_ID, c1->Id), 1);
    // A test number that does not exist raises a different exception from a test that lacks the
    // subject.
    EXPECT_THROW(AppliqueCompetencesEpreuve({eleves[0]}, 7, matiereA, {}, {c2}, oui), EEpreuveEleveNotFound);
}
