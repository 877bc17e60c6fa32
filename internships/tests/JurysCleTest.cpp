// The jury lines' key holds the sub-class: one teacher sits on two
// sub-classes' juries of a grid, once per sub-class; a database made with
// the older key is brought to the new one with its lines kept.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "internships/Class_Jurys.h"
#include "internships/InternshipsSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kJcAnnee = 2025;
const QString kJcClasse = QStringLiteral("6 TQ");
const QString kJcGrille = QStringLiteral("CUISINE");

class JurysCle : public ::testing::Test
{
protected:
    JurysCle() : sauveUser(CurrentUser)
    {
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 2, .year = kJcAnnee});
        CurrentUser = UtilisateurTousDroits();
        TJurys membres;
        auto *j = new TJury;
        j->NOM = QStringLiteral("Durand");
        j->COMPETENCES = QStringLiteral("Chef de cuisine");
        membres.Add(j);
        membres.Save();
        juryId = j->Id;
        Ouvre();
    }
    ~JurysCle() override
    {
        ecole.reset();
        CurrentUser = sauveUser;
    }

    void Ouvre()
    {
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kJcAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    TJurysClasse *Jury()
    {
        TGrille *grille = ecole->Grilles->GetOrCreateGrille(kJcClasse, kJcGrille);
        grille->Ecole = ecole.get();
        return grille->GetJurysClasse();
    }
    TProfesseur *Prof() { return ecole->GetProfesseurs()->FindById(school.teacherIds.at(0)); }
    static int Lignes(const char *where = "1 = 1")
    {
        return FirstValue(
                   QStringLiteral("SELECT COUNT(*) FROM JURY_CLASSE WHERE %1").arg(QLatin1String(where)))
            .toInt();
    }

    TUser sauveUser;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    int juryId = 0;
};

} // namespace

// Once per sub-class, the empty one included; a repeat writes nothing.
TEST_F(JurysCle, UnProfesseurSiegeUneFoisParSousClasse)
{
    TJurysClasse *jury = Jury();
    TJury *membre = ecole->GetJurys()->FindById(juryId);
    struct Cas
    {
        const char *sousClasse;
        bool professeurAjoute, membreAjoute;
    };
    const Cas cas[] = {{"A", true, true},   {"B", true, true},     {"", true, true},
                       {"A", false, false}, {" B ", false, false}, {"", false, false}};
    int attendues = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.sousClasse);
        const QString s = QString::fromLatin1(c.sousClasse);
        TJuryClasse *p = jury->AjouteProfesseur(Prof(), QStringLiteral("Cuisine"), s);
        TJuryClasse *m = jury->AjouteJury(membre, s);
        EXPECT_EQ(p != nullptr, c.professeurAjoute);
        EXPECT_EQ(m != nullptr, c.membreAjoute);
        attendues += (c.professeurAjoute ? 1 : 0) + (c.membreAjoute ? 1 : 0);
        EXPECT_EQ(Lignes(), attendues);
        if (m)
            EXPECT_EQ(m->QUALITE_JURY, QStringLiteral("Chef de cuisine"));
    }
    // No sub-class is stored as "", not NULL.
    EXPECT_EQ(Lignes("SOUS_CLASSE IS NULL"), 0);
    EXPECT_EQ(Lignes("SOUS_CLASSE = ''"), 2);

    Ouvre();
    jury = Jury();
    ASSERT_EQ(jury->Count(), 6);
    for (const char *s : {"A", "B", ""}) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(jury->IsProfesseurAffecte(Prof(), QString::fromLatin1(s)));
        EXPECT_EQ(jury->GetLignes(QString::fromLatin1(s), kGenreJuryProfesseur).size(), *s ? 1 : 3);
        EXPECT_EQ(jury->GetLignes(QString::fromLatin1(s), kGenreJuryExterieur).size(), *s ? 1 : 3);
    }
    QStringList sousClasses;
    jury->GetSousClasses(sousClasses);
    EXPECT_EQ(sousClasses, (QStringList{QString(), QStringLiteral("A"), QStringLiteral("B")}));

    // Removed, then added again to the same sub-class.
    jury->Enleve(jury->GetLignes(QStringLiteral("A"), kGenreJuryProfesseur).first());
    EXPECT_EQ(Lignes(), 5);
    EXPECT_NE(jury->AjouteProfesseur(Prof(), QString(), QStringLiteral("A")), nullptr);
    EXPECT_EQ(Lignes(), 6);
}

// The database still refuses a second line of one teacher and sub-class
// written behind the guard; the jury in memory stays as it was read.
TEST_F(JurysCle, LaCleRefuseUnDoublonDeSousClasse)
{
    TJurysClasse *jury = Jury();
    ASSERT_NE(jury->AjouteProfesseur(Prof(), QString(), QStringLiteral("A")), nullptr);
    auto *doublon = new TJuryClasse;
    doublon->SetProfesseur(Prof());
    doublon->SOUS_CLASSE = QStringLiteral("A");
    jury->Add(doublon);
    EXPECT_THROW(jury->Save(), EDistributor);
    jury->Delete(doublon);
    EXPECT_EQ(Lignes(), 1);
    EXPECT_EQ(jury->Count(), 1);
}

// Refused without the right: nothing written, nothing in memory.
TEST_F(JurysCle, SansDroitRienNEstAjouteNiEnleve)
{
    TJurysClasse *jury = Jury();
    TJuryClasse *ligne = jury->AjouteProfesseur(Prof(), QString(), QStringLiteral("A"));
    ASSERT_NE(ligne, nullptr);
    TUser lecture = UtilisateurTousDroits();
    lecture.DroitModification = false;
    CurrentUser = lecture;
    EXPECT_THROW(jury->AjouteProfesseur(Prof(), QString(), QStringLiteral("B")), EDroitRefuse);
    EXPECT_THROW(jury->Enleve(ligne), EDroitRefuse);
    EXPECT_EQ(jury->Count(), 1);
    EXPECT_EQ(jury->GetItem(0), ligne);
    EXPECT_EQ(Lignes(), 1);
}

// A database of the older key: its lines (sub-class NULL or given) are kept,
// the empty sub-class written as "", and the teacher of sub-class A may then
// sit on B, which the older key refused.
TEST_F(JurysCle, UneBaseDeLAncienneCleEstMiseAJour)
{
    ecole.reset();
    TDatabase &db = *DataModule1->DBItm;
    db.Execute(QStringLiteral("DROP INDEX UX_JURY_CLASSE_1"));
    db.Execute(QStringLiteral("CREATE UNIQUE INDEX UX_JURY_CLASSE_1 ON JURY_CLASSE (CODEETUDE, CODEGRILLE, "
                              "ANNEESCOLAIRE, (COALESCE(JURY_ID, 0)), (COALESCE(PROFESSEUR_ID, 0)))"));
    const int prof = school.teacherIds.at(0);
    ExecSql(QStringLiteral(
                "INSERT INTO JURY_CLASSE (JURYCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, JURY_ID, "
                "PROFESSEUR_ID, SOUS_CLASSE) VALUES (501, '%1', '%2', %3, NULL, %4, 'A'), "
                "(502, '%1', '%2', %3, %5, NULL, NULL)")
                .arg(kJcClasse, kJcGrille)
                .arg(kJcAnnee)
                .arg(prof)
                .arg(juryId));
    // The older key refuses the same teacher on another sub-class.
    EXPECT_ANY_THROW(
        ExecSql(QStringLiteral("INSERT INTO JURY_CLASSE (JURYCLASSEID, CODEETUDE, CODEGRILLE, "
                               "ANNEESCOLAIRE, PROFESSEUR_ID, SOUS_CLASSE) VALUES (503, '%1', '%2', "
                               "%3, %4, 'B')")
                    .arg(kJcClasse, kJcGrille)
                    .arg(kJcAnnee)
                    .arg(prof)));
    ExecSql(QStringLiteral("UPDATE QUIO_SCHEMA SET VERSION = 5 WHERE MODULE = 'internships'"));

    Schema::Ensure(db);

    int courante = 0;
    for (const SchemaModule &m : Schema::Modules())
        if (m.name == QStringLiteral("internships"))
            courante = m.version;
    EXPECT_GE(courante, 6);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT VERSION FROM QUIO_SCHEMA WHERE MODULE = 'internships'")).toInt(),
        courante);
    EXPECT_EQ(Lignes(), 2);
    EXPECT_EQ(Lignes("JURYCLASSEID = 502 AND SOUS_CLASSE = ''"), 1);
    EXPECT_EQ(Lignes("JURYCLASSEID = 501 AND SOUS_CLASSE = 'A'"), 1);
    Ouvre();
    TJurysClasse *jury = Jury();
    ASSERT_EQ(jury->Count(), 2);
    EXPECT_NE(jury->AjouteProfesseur(Prof(), QString(), QStringLiteral("B")), nullptr);
    EXPECT_EQ(jury->AjouteProfesseur(Prof(), QString(), QStringLiteral("A")), nullptr);
    EXPECT_EQ(Lignes(), 3);
    // A second run changes nothing.
    Schema::Ensure(db, true);
    EXPECT_EQ(Lignes(), 3);
}
