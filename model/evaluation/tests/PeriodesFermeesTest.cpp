// A teacher's grade of a period closed for teachers is refused by the card
// lines themselves, the lock read again from the database; the office's and
// the program's writes are not bound by it.

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_Commentaires.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/MiseAJourBulletins.h"
#include "model/evaluation/VerrouPeriodes.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace periodesfermees {

using namespace BulletinsBuilder;

constexpr int kAnnee = 2024;
constexpr int kModele = 320;
// The subject tables use this number twice, as the subject's key and as the key of that subject in
// the pupil's class. BULLETIN_ELEVE_MATIERE.MATIEREID holds the class key, so Ligne and Stockee
// can take the constant as it stands.
constexpr int kMaths = 9301;
constexpr int kFrancais = 9302;
constexpr int kProfesseur = 4711;

TUser SessionProfesseur()
{
    TUser u;
    u.NomUtilisateur = QStringLiteral("M Martin");
    u.SessionOuverte = true;
    u.ProfesseurId = kProfesseur;
    return u;
}

class PeriodesFermees : public ::testing::Test
{
protected:
    PeriodesFermees()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({.students = 16, .year = kAnnee});
        // Picks the lowest pupil id still enrolled in a class whose code ends in G. The % before G
        // is an SQL wildcard: arg() replaces only a % followed by a digit, so it reaches the query
        // intact.
        eleveId = FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                            "DATE_SORTIE IS NULL AND CLASSE_CODE LIKE '%G'")
                                 .arg(kAnnee))
                      .toInt();
        const QString etude = QStringLiteral(" FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                                  .arg(eleveId)
                                  .arg(kAnnee);
        classe = FirstValue(QStringLiteral("SELECT CLASSE_CODE") + etude).toString();
        grille = FirstValue(QStringLiteral("SELECT GRILLE_CODE") + etude).toString();
        InsereMatiere({kMaths, QStringLiteral("Mathématiques")});
        InsereMatiere({kFrancais, QStringLiteral("Français")});
        InsereMatieresClasse(classe, grille, kAnnee, {{kMaths, kMaths, 1, 0}, {kFrancais, kFrancais, 2, 0}});
        InsereModele({kModele, QStringLiteral("Secondaire"), 0, TroisPeriodes(kAnnee)});
        // Must come before CreeBulletin: Ouvre loads the pupil and saves the class's card
        // definition made from the model. Its ASSERT checks need a function returning void, which
        // a constructor is not.
        Ouvre();
        carteId = eleve->CreeBulletin()->Id;
    }

    // The year read again, as a window that is opened reads it.
    void Ouvre()
    {
        // Builds a new year object and drops the previous one. Pupils, cards and lines obtained
        // earlier must be fetched again, which is why eleve is set anew here and the tests call
        // Ligne after Ouvre.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
        ASSERT_TRUE(eleve);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        // The definition is made and saved on the first call; later calls find it in the database
        // and leave it alone.
        if (!definitions->FindByEtudeGrille(classe, grille)) {
            definitions->CreeDepuisModele(classe, grille, ecole->GetModelesBulletins()->FindById(kModele));
            ASSERT_TRUE(definitions->Save());
        }
    }

    // "010": period 2 open, as the lock window stores it.
    static void Verrou(const char *ouverts)
    {
        // Character n - 1 goes to period n and the terminating zero ends the loop: "010" writes
        // '0' to period 1, '1' to period 2 and '0' to period 3. The rows are written by SQL, so a
        // year already loaded is not told of the change.
        for (int n = 1; ouverts[n - 1]; ++n)
            ExecSql(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '%1' WHERE MODELEID = %2 AND "
                                   "PERIODENUM = %3")
                        .arg(QLatin1Char(ouverts[n - 1]))
                        .arg(kModele)
                        .arg(n));
    }

    // Goes through the card eleve holds now; matiere is the class subject's key, not a position in
    // the list.
    TBulletinEleveMatiere *Ligne(int periode, int matiere)
    {
        return eleve->GetBulletin()->GetPeriodes()->GetByNum(periode)->GetMatieres()->GetByMatiereClasseId(
            matiere);
    }

    // Reads the row itself rather than the object in memory, which still carries the refused value
    // after a failed save. A NULL column comes back as an empty string.
    QString Stockee(const char *colonne, int periode, int matiere) const
    {
        return FirstValue(QStringLiteral("SELECT %1 FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %2 AND "
                                         "PERIODE_NUM = %3 AND MATIEREID = %4")
                              .arg(QLatin1String(colonne))
                              .arg(carteId)
                              .arg(periode)
                              .arg(matiere))
            .toString();
    }

    // What the save raised: empty when it wrote.
    static QString Refus(const std::function<void()> &ecrit)
    {
        // Only the lock's own exception becomes a result. Any other error leaves the function and
        // fails the test instead of passing for a refusal.
        try {
            ecrit();
        } catch (const EPeriodeVerrouillee &e) {
            return e.Message();
        }
        return QString();
    }

    static QString SauveLigne(TBulletinEleveMatiere *ligne)
    {
        // The edited line is handed to its own period's list with Add before Save, the same
        // sequence for refused and accepted cases.
        return Refus([ligne] {
            TBulletinEleveMatieres *lignes = ligne->Periode->GetMatieres();
            lignes->Add(ligne);
            lignes->Save();
        });
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the year
    // object is gone before the database module it was read from.
    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    // carteId is the card Stockee queries. A test that makes another card must update it, or the
    // checks go on reading the old one.
    int eleveId = 0, carteId = 0;
    QString classe, grille;
};

// The window showed period 2 open; the secretariat may have closed it since.
TEST_F(PeriodesFermees, AGradeOfAClosedPeriodIsRefusedToATeacherAndStoredForTheOffice)
{
    // The line under test is in period 2, so "001" shows that an open period elsewhere does not
    // help the teacher. A default TUser has no open session and stands for the program.
    const struct
    {
        const char *nom;
        TUser session;
        const char *verrou; // stored at the save
        bool refuse;
    } cas[] = {
        {"professeur, période fermée depuis", SessionProfesseur(), "000", true},
        {"professeur, autre période ouverte depuis", SessionProfesseur(), "001", true},
        {"professeur, période ouverte", SessionProfesseur(), "010", false},
        {"secrétariat, période fermée", UtilisateurTousDroits(), "000", false},
        {"programme sans session, période fermée", TUser{}, "000", false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Clears what an accepted case stored. Without it the office's case would find the 14 left
        // by the teacher's open period and pass even if nothing were written.
        ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = NULL, COTE_COMPORTEMENT = NULL"));
        // Period 2 is open while the year is loaded, and the real lock of the case is written
        // afterwards. The loaded objects therefore still say "open" when the save runs, and a
        // refusal can only come from reading the database again.
        Verrou("010");
        Ouvre();
        TBulletinEleveMatiere *ligne = Ligne(2, kMaths);
        ASSERT_TRUE(ligne);
        ASSERT_EQ(eleve->GetBulletin()->GetPeriodeOuverte(), ligne->Periode);
        Verrou(c.verrou);
        // Lives until the end of the iteration, so the next case loads its year outside this
        // user's session.
        SessionDroits session(c.session);
        ligne->SetCote(QStringLiteral("14"));
        ligne->SetCoteComportement(QStringLiteral("8"));
        // Both grades were changed before the one save, so a refusal must leave both columns
        // empty, not just the first.
        EXPECT_EQ(SauveLigne(ligne), c.refuse ? kMessagePeriodeFermee : QString());
        EXPECT_EQ(Stockee("COTE", 2, kMaths), c.refuse ? QString() : QStringLiteral("14"));
        EXPECT_EQ(Stockee("COTE_COMPORTEMENT", 2, kMaths), c.refuse ? QString() : QStringLiteral("8"));
    }
    // Pins the wording once, since the other checks compare against the constant and would follow
    // any change to it.
    EXPECT_EQ(kMessagePeriodeFermee, QStringLiteral("Aucune période d'encodage n'est dévérrouillée !"));
}

// Every period closed: what a teacher types in a period is refused; what is
// written outside the period (the modules' tendency on the first period's
// line, the adjournment) and a grade written back as it is stored pass.
TEST_F(PeriodesFermees, OnlyThePeriodsOwnGradesAreLocked)
{
    // Fills the French line in all three periods of the card, which gives the 3 rows counted at
    // the end. The known values let a case tell "refused" from "never had a value".
    ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '12', REMARQUE1 = 'Bien' WHERE "
                           "MATIEREID = %1")
                .arg(kFrancais));
    Verrou("000");
    // For a refused case stocke is the value from before the change, as with COTE going from 12 to
    // 15 and staying 12. An empty stocke means the column was never filled.
    const struct
    {
        const char *nom;
        const char *colonne;
        std::function<void(TBulletinEleveMatiere &)> change;
        const char *stocke; // the column after the save
        bool refuse;
    } cas[] = {
        {"cote", "COTE", [](TBulletinEleveMatiere &l) { l.SetCote(QStringLiteral("15")); }, "12", true},
        {"cote effacée", "COTE", [](TBulletinEleveMatiere &l) { l.SetCote(QString()); }, "12", true},
        {"comportement", "COTE_COMPORTEMENT",
         [](TBulletinEleveMatiere &l) { l.SetCoteComportement(QStringLiteral("7")); }, "", true},
        {"évaluation", "COTE_3", [](TBulletinEleveMatiere &l) { l.SetCote3(QStringLiteral("9")); }, "", true},
        {"remarque", "REMARQUE1", [](TBulletinEleveMatiere &l) { l.SetRemarques(QStringLiteral("Progrès")); },
         "Bien", true},
        {"tendance", "TENDANCE", [](TBulletinEleveMatiere &l) { l.TENDANCE = QStringLiteral("+"); }, "+",
         false},
        {"ajournement", "AJOURNE", [](TBulletinEleveMatiere &l) { l.AJOURNE = true; }, "1", false},
        {"cote réécrite telle quelle", "COTE",
         [](TBulletinEleveMatiere &l) { l.SetCote(QStringLiteral("12")); }, "12", false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Reloading discards the refused change of the previous case, which would otherwise still
        // sit in the line and get the next save refused as well.
        Ouvre();
        TBulletinEleveMatiere *ligne = Ligne(1, kFrancais);
        ASSERT_TRUE(ligne);
        SessionDroits session(SessionProfesseur());
        c.change(*ligne);
        EXPECT_EQ(SauveLigne(ligne), c.refuse ? kMessagePeriodeFermee : QString());
        EXPECT_EQ(Stockee(c.colonne, 1, kFrancais), QString::fromUtf8(c.stocke));
    }
    // Nothing of the refused saves reached another line or period.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE COTE IS NOT NULL OR "
                                  "REMARQUE1 IS NOT NULL"))
            .toInt(),
        3);
}

// The predefined comments chosen for a line are the period's remarks too.
TEST_F(PeriodesFermees, ACommentChosenInAClosedPeriodIsRefusedToATeacher)
{
    // Declared outside the loop because the chosen comments keep a pointer to it; it has to
    // outlive their saves. Its Id is what the final count looks for.
    TCommentaire commentaire;
    commentaire.Id = 501;
    const struct
    {
        const char *nom;
        TUser session;
        const char *verrou;
        bool refuse;
    } cas[] = {
        {"professeur, période fermée depuis", SessionProfesseur(), "000", true},
        {"professeur, période ouverte", SessionProfesseur(), "010", false},
        {"secrétariat, période fermée", UtilisateurTousDroits(), "000", false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Removes the row an accepted case left, so that the count of 0 or 1 belongs to the
        // current case.
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE_COMMENT"));
        Verrou("010");
        Ouvre();
        // The list is taken while period 2 is open, before the case's lock is stored, as a window
        // opened earlier would hold it.
        TBulletinEleveMatiereCommentaires *choisis = Ligne(2, kMaths)->GetCommentaires();
        Verrou(c.verrou);
        SessionDroits session(c.session);
        auto *choisi = new TBulletinEleveMatiereCommentaire;
        choisi->Commentaire = &commentaire;
        choisis->Ajoute(choisi);
        // The comments are saved through their own list, not through SauveLigne, so this path has
        // to meet the lock by itself.
        EXPECT_EQ(Refus([choisis] { choisis->Save(); }), c.refuse ? kMessagePeriodeFermee : QString());
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_COMMENT WHERE BULLETINID "
                                      "= %1 AND PERIODE_NUM = 2 AND COMMENTAIREID = 501")
                           .arg(carteId))
                .toInt(),
            c.refuse ? 0 : 1);
    }
}

// A teacher's window makes the card of a pupil who changed class, carries
// the earlier card's grades and brings its subjects up to date, every period
// closed: those are the program's writes, not his grades.
TEST_F(PeriodesFermees, TheCardsOwnWritesPassInATeachersSession)
{
    // The other class teaches the same two subjects under its own class keys, 9401 and 9402. A
    // grade can follow the pupil only by way of the subject, as the class keys differ.
    InsereMatieresClasse(QStringLiteral("AUTRE"), QStringLiteral("X"), kAnnee,
                         {{9401, kMaths, 1, 0}, {9402, kFrancais, 2, 0}});
    TClassesBulletins *definitions = ecole->GetClassesBulletins();
    TClasseBulletin *ancienne = definitions->CreeDepuisModele(
        QStringLiteral("AUTRE"), QStringLiteral("X"), ecole->GetModelesBulletins()->FindById(kModele));
    ASSERT_TRUE(definitions->Save());
    // The earlier card takes the place of the one the fixture made.
    ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE SET BULLETINCLASSEID = %1 WHERE BULLETINID = %2")
                .arg(ancienne->Id)
                .arg(carteId));
    // Moves the lines to the other class's keys: 9301 becomes 9401 and 9302 becomes 9402, matching
    // the definition the card now points to.
    ExecSql(
        QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET MATIEREID = MATIEREID + 100 WHERE BULLETINID = %1")
            .arg(carteId));
    ExecSql(
        QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '17' WHERE BULLETINID = %1 AND PERIODE_NUM "
                       "= 1 AND MATIEREID = 9401")
            .arg(carteId));
    Verrou("000");
    // Needed after the direct SQL above, since the loaded pupil still holds the card as it was.
    Ouvre();
    SessionDroits session(SessionProfesseur());

    TBulletinEleve *carte = eleve->CreeBulletin();
    ASSERT_TRUE(carte);
    ASSERT_NE(carte->Id, carteId);
    // From here Stockee reads the new card. The 17 stored under 9401 must now be found under 9301,
    // the same subject in the pupil's present class.
    carteId = carte->Id;
    EXPECT_EQ(Stockee("COTE", 1, kMaths), QStringLiteral("17"));

    // A subject added to the class after the card was made gives the update something to write:
    // one line in each of the three periods, hence the 3 expected.
    InsereMatiere({9303, QStringLiteral("Sciences")});
    InsereMatieresClasse(classe, grille, kAnnee, {{9303, 9303, 3, 0}});
    Ouvre();
    MetAJourBulletinEleve(eleve);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                  "MATIEREID = 9303")
                       .arg(carteId))
            .toInt(),
        3);

    // The same session's own grade stays refused.
    TBulletinEleveMatiere *ligne = Ligne(1, kMaths);
    ASSERT_TRUE(ligne);
    // Checked last, after two accepted program writes, to show that their exemption does not stay
    // on for the rest of the session.
    ligne->SetCote(QStringLiteral("5"));
    EXPECT_EQ(SauveLigne(ligne), kMessagePeriodeFermee);
    EXPECT_EQ(Stockee("COTE", 1, kMaths), QStringLiteral("17"));
}

} // namespace periodesfermees
