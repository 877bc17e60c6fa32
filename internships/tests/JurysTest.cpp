// A grid's qualification jury: members and teachers resolved, sub-classes,
// the approval day, the teacher deletion's check, the rights.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "internships/Class_Jurys.h"
#include "internships/InternshipsSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Checks a grid's jury from both sides: lines written by raw SQL are read through the school's
// objects, and changes made on the objects are checked in the tables. The fixture saves two
// outside members, writes four jury lines with known ids, then opens the school. The tests cover
// how lines find their person, the approval day, the teacher's "in use" check and the refusal of
// writes without rights. The jury belongs to the school's grid and refers to that school's members
// and teachers.
constexpr int kJuAnnee = 2025;
const QString kJuClasse = QStringLiteral("6 TQ");
// The apostrophe is deliberate test data: a query that put this code in its text without doubling
// the quote would break.
const QString kJuGrille = QStringLiteral("CUI'SINE");

class Jurys : public ::testing::Test
{
protected:
    Jurys()
    {
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 2, .year = kJuAnnee});
        // This list serves only to write the members. The tests use the school's own register, so
        // just the ids are kept.
        TJurys membres;
        for (const char *nom : {"Durand", "Lefèvre"}) {
            auto *j = new TJury;
            j->NOM = QString::fromUtf8(nom);
            j->PRENOM = QStringLiteral("Anne");
            j->TITRE = 2;
            j->COMPETENCES = QStringLiteral("Cheffe de cuisine");
            membres.Add(j);
        }
        membres.Save();
        // Read after Save, since new members are looked up later by their stored ids.
        juryA = membres.GetItem(0)->Id;
        juryB = membres.GetItem(1)->Id;
        profA = school.teacherIds.at(0);
        profB = school.teacherIds.at(1);
        // The grid's lines: a member, a teacher of sub-class B, a member no
        // longer listed; and a line of another grid.
        Ligne(kJuGrille, juryA, 0, "");
        Ligne(kJuGrille, 0, profA, "B");
        // 987 matches no saved member, so this line points to nobody.
        Ligne(kJuGrille, 987, 0, "");
        Ligne(QStringLiteral("AUTRE"), juryB, 0, "");
        // Opened once the lines are in the table, so that the first read of the jury finds them.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kJuAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }

    // Writes one jury line without going through the classes. A zero id or an empty sub-class
    // becomes NULL. The first call takes id 101 and quality "Qualité 101", the next one 102, and
    // so on.
    void Ligne(const QString &grille, int jury, int prof, const char *sousClasse)
    {
        int &id = derniereLigne;
        // The id replaces both places marked %1. The grid code has its quotes doubled, because the
        // values are put inside the SQL text.
        ExecSql(QStringLiteral(
                    "INSERT INTO JURY_CLASSE (JURYCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, JURY_ID, "
                    "PROFESSEUR_ID, QUALITE_JURY, SOUS_CLASSE) VALUES (%1, '%2', '%3', %4, %5, %6, "
                    "'Qualité %1', %7)")
                    .arg(++id)
                    .arg(kJuClasse, QString(grille).replace(QLatin1Char('\''), QStringLiteral("''")))
                    .arg(kJuAnnee)
                    .arg(jury ? QString::number(jury) : QStringLiteral("NULL"),
                         prof ? QString::number(prof) : QStringLiteral("NULL"),
                         *sousClasse ? QStringLiteral("'%1'").arg(QLatin1String(sousClasse))
                                     : QStringLiteral("NULL")));
    }

    // Gives the jury held by the school's grid, so two calls in a row return the same object. The
    // grid's school is set before the jury is asked for.
    TJurysClasse *JuryGrille()
    {
        TGrille *grille = ecole->Grilles->GetOrCreateGrille(kJuClasse, kJuGrille);
        grille->Ecole = ecole.get();
        return grille->GetJurysClasse();
    }

    // Destroyed in reverse order, so the school goes before the data module.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    int juryA = 0, juryB = 0, profA = 0, profB = 0;
    // The id is raised before use, so the first line is 101; the expected qualities and the
    // queries by id rely on it.
    int derniereLigne = 100;
};

} // namespace

// Lines resolve their member or teacher; one naming a member no longer
// listed is of no kind and writes its columns back untouched; a line turned
// into a teacher's no longer names its member.
TEST_F(Jurys, LinesResolvedToMembersAndTeachers)
{
    TJurysClasse *jury = JuryGrille();
    // Three of the four lines: the last one belongs to the grid "AUTRE".
    ASSERT_EQ(jury->Count(), 3);
    // An index past either end gives null, not an exception.
    EXPECT_EQ(jury->GetItem(3), nullptr);
    EXPECT_EQ(jury->GetItem(-1), nullptr);
    TProfesseur *a = ecole->GetProfesseurs()->FindById(profA);
    // In the order of the ids 101, 102 and 103: a member, a teacher, and the line whose member
    // does not exist, which has no name.
    const struct
    {
        int genre;
        const char *libelle;
        QString nom;
    } attendus[] = {{kGenreJuryExterieur, "Extérieur", QStringLiteral("Durand")},
                    {kGenreJuryProfesseur, "Professeur", a->NOM},
                    {kGenreJuryIndefini, "indéfini", QString()}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::to_string(i));
        const TJuryClasse *l = jury->GetItem(i);
        EXPECT_EQ(l->GetGenre(), attendus[i].genre);
        EXPECT_EQ(TypesMembreJury.at(l->GetGenre()), QString::fromUtf8(attendus[i].libelle));
        EXPECT_EQ(l->GetNom(), attendus[i].nom);
        EXPECT_EQ(l->QUALITE_JURY, QStringLiteral("Qualité %1").arg(101 + i));
    }
    EXPECT_EQ(jury->GetItem(0)->GetPrenom(), QStringLiteral("Anne"));
    EXPECT_EQ(jury->GetItem(1)->Professeur(), a);
    // The line refers to the very object of the school's register, not to a copy.
    EXPECT_EQ(jury->GetItem(0)->Jury(), ecole->GetJurys()->FindById(juryA));

    const struct
    {
        const char *sousClasse;
        bool professeur, membre;
    } affectations[] = {{"", false, true}, {"B", true, false}, {"A", false, false}};
    // The sub-class must match exactly. Teacher A sits on B, so he is not found under the empty
    // sub-class; the member is found only there. Member B sits on another grid and is never found.
    for (const auto &c : affectations) {
        SCOPED_TRACE(c.sousClasse);
        const QString s = QString::fromLatin1(c.sousClasse);
        EXPECT_EQ(jury->IsProfesseurAffecte(a, s), c.professeur);
        EXPECT_EQ(jury->IsJuryAffecte(ecole->GetJurys()->FindById(juryA), s), c.membre);
        EXPECT_FALSE(jury->IsJuryAffecte(ecole->GetJurys()->FindById(juryB), s));
    }
    // Starts with a stray entry to show that the list is emptied before it is filled.
    QStringList sousClasses{QStringLiteral("x")};
    jury->GetSousClasses(sousClasses);
    EXPECT_EQ(sousClasses, (QStringList{QString(), QStringLiteral("B")}));
    EXPECT_TRUE(jury->HasPlusieursSousClasses());

    // Rewrite every line: the third turned into teacher B's, the first
    // unchanged apart from its quality, the second (no kind) as it was.
    jury->GetItem(0)->QUALITE_JURY = QStringLiteral("Présidente");
    jury->Add(jury->GetItem(0));
    jury->Add(jury->GetItem(2));
    // A line names a member or a teacher, not both: setting the member clears the teacher, and
    // setting the teacher then clears the member.
    jury->GetItem(1)->SetJury(ecole->GetJurys()->FindById(juryB));
    EXPECT_EQ(jury->GetItem(1)->Professeur(), nullptr);
    jury->GetItem(1)->SetProfesseur(ecole->GetProfesseurs()->FindById(profB));
    EXPECT_EQ(jury->GetItem(1)->Jury(), nullptr);
    jury->Add(jury->GetItem(1));
    jury->Save();
    // Shows a line's two links as "member/teacher", with "-" for NULL. COALESCE is needed because
    // joining a NULL would make the whole text NULL.
    const auto colonnes = [](int id) -> QString {
        return FirstValue(
                   QStringLiteral("SELECT COALESCE(CAST(JURY_ID AS VARCHAR(10)), '-') || '/' || "
                                  "COALESCE(CAST(PROFESSEUR_ID AS VARCHAR(10)), '-') FROM JURY_CLASSE WHERE "
                                  "JURYCLASSEID = %1")
                       .arg(id))
            .toString();
    };
    EXPECT_EQ(colonnes(101), QStringLiteral("%1/-").arg(juryA));
    EXPECT_EQ(colonnes(102), QStringLiteral("-/%1").arg(profB));
    // The unknown member's id is written back as it was read, although no object stands behind it.
    EXPECT_EQ(colonnes(103), QStringLiteral("987/-"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT QUALITE_JURY FROM JURY_CLASSE WHERE JURYCLASSEID = 101"))
                  .toString(),
              QStringLiteral("Présidente"));

    // One line per member and grid: a second one is refused by the database.
    auto *double_ = new TJuryClasse;
    double_->SetJury(ecole->GetJurys()->FindById(juryA));
    jury->Add(double_);
    EXPECT_THROW(jury->Save(), EDistributor);
}

// The approval day: written at once, a row made when the grid has none (a
// NULL day for 0), changed in place afterwards; the grid keeps its jury
// until the teachers are read again.
TEST_F(Jurys, ApprovalDayAndTheGridsJury)
{
    TJurysClasse *jury = JuryGrille();
    EXPECT_EQ(JuryGrille(), jury);
    // No approval row exists yet, and that reads as a zero date.
    EXPECT_TRUE(jury->GetDateApprobation().IsZero());
    const QString lignes = QStringLiteral("SELECT COUNT(*) FROM JURY_CLASSE_APROUVE");
    const QString nulles =
        QStringLiteral("SELECT COUNT(*) FROM JURY_CLASSE_APROUVE WHERE DATE_APPROBATION IS NULL");
    // Even a zero day creates the row, so the table goes from no row to one with a NULL day.
    jury->SetDateApprobation(TDateTime());
    EXPECT_EQ(FirstValue(lignes).toInt(), 1);
    EXPECT_EQ(FirstValue(nulles).toInt(), 1);
    const TDateTime jour = TDateTime::EncodeDateTime(kJuAnnee + 1, 6, 15, 0, 0, 0, 0);
    jury->SetDateApprobation(jour);
    // Still one row: the second write updates it instead of adding another.
    EXPECT_EQ(FirstValue(lignes).toInt(), 1);
    EXPECT_EQ(FirstValue(nulles).toInt(), 0);
    EXPECT_EQ(jury->GetDateApprobation().Value(), jour.Value());
    // The old jury pointer must not be used from here on. The jury is fetched again, and its
    // teacher is the newly loaded object.
    ecole->ReleaseProfesseurs();
    TJurysClasse *relu = JuryGrille();
    EXPECT_EQ(relu->GetDateApprobation().Value(), jour.Value());
    EXPECT_EQ(relu->GetItem(1)->Professeur(), ecole->GetProfesseurs()->FindById(profA));
    // Another grid's jury has no approval and its own lines.
    TJurysClasse autre(kJuClasse, ecole->GetJurys(), ecole->GetProfesseurs(), kJuAnnee,
                       QStringLiteral("AUTRE"));
    // The day just saved belongs to the other grid, so it must not appear here.
    EXPECT_TRUE(autre.GetDateApprobation().IsZero());
    ASSERT_EQ(autre.Count(), 1);
    // Its single line gives one sub-class, the empty one, which is not several.
    EXPECT_FALSE(autre.HasPlusieursSousClasses());
}

// A teacher who sits on a jury is in use: his deletion is refused.
TEST_F(Jurys, ATeacherOnAJuryIsInUse)
{
    TProfesseurs professeurs;
    TProfesseur *a = professeurs.FindById(profA);
    ASSERT_NE(a, nullptr);
    // This and the next three statements remove the teacher's other uses: taught subjects and the
    // two class-teacher posts. What still holds him is the jury line alone.
    ExecSql(QStringLiteral("DELETE FROM MATIERES_CLASSES_PROFS WHERE PROFESSEUR_ID = %1").arg(profA));
    ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = NULL WHERE PROFID = %1").arg(profA));
    ExecSql(QStringLiteral("UPDATE SOUSCLASSE SET TITULAIRE = NULL WHERE TITULAIRE = %1").arg(profA));
    ExecSql(QStringLiteral("UPDATE SOUSCLASSE SET COTITULAIRE = NULL WHERE COTITULAIRE = %1").arg(profA));
    EXPECT_TRUE(professeurs.IsUtilise(a));
    ExecSql(QStringLiteral("DELETE FROM JURY_CLASSE WHERE PROFESSEUR_ID = %1").arg(profA));
    // The same teacher object gives a new answer once the line is gone, with no reload in between.
    EXPECT_FALSE(professeurs.IsUtilise(a));
}

// The juries are the certificates' data: a user without the module writes
// nothing.
TEST_F(Jurys, WritesNeedTheCertificatesModule)
{
    // Fetched before the users change, so that only the writes are put to the test.
    TJurysClasse *jury = JuryGrille();
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SCOPED_TRACE(u.nom);
        // Whether a refusal is expected depends on what this user lacks, weighed against an action
        // that needs the module.
        const bool refuse = RefuseAttendu(u.manque, {.module = true});
        // Counted afresh in each round, because members saved by earlier users stay in the table.
        const int avant = FirstValue(QStringLiteral("SELECT COUNT(*) FROM JURY")).toInt();
        SessionDroits session(u.user);
        TJurys membres;
        auto *j = new TJury;
        j->NOM = QStringLiteral("Membre %1").arg(avant);
        membres.Add(j);
        if (refuse) {
            EXPECT_THROW(membres.Save(), EDroitRefuse);
            EXPECT_THROW(jury->SetDateApprobation(TDateTime::EncodeDateTime(kJuAnnee + 1, 6, 1, 0, 0, 0, 0)),
                         EDroitRefuse);
            // The refusal must come before the approval row is created, not merely before its day
            // is filled.
            EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM JURY_CLASSE_APROUVE")).toInt(), 0);
        } else {
            EXPECT_NO_THROW(membres.Save());
        }
        // One more row when the user may write, the same number when refused.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM JURY")).toInt(), avant + (refuse ? 0 : 1));
    }
}
