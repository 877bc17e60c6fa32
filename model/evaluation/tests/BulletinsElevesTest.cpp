/*
 * Checks pupils' report cards through the model classes and, beside them, the rows they leave in
 * the database. The fixture builds a school, gives one pupil's grid eight class subjects and opens
 * the year; a test then gets his card, changes lines or periods, hands them to Add and calls
 * SaveAll. The year and the card keep what they have read, so after writing by SQL a test releases
 * the card or reopens the year before looking at the objects. The clock and two global settings
 * outlive a test and are put back by the fixture.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/MiseAJourBulletins.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

using namespace BulletinsBuilder;

namespace {

// A school year goes by the calendar year it starts in, so dates from January on are written with
// kAnneeCartes + 1.
constexpr int kAnneeCartes = 2024;

// Class subjects of the pupil's grid, in POS order: mathematics, French,
// religion (with the Catholic and moral courses under it), modern language
// (with English), physical education.
enum : int {
    // In the pupil's grid the same number serves as subject id and as class subject id. The
    // MATIEREID of a card line is the class subject's id; the tests with ids such as 9201 or 9401
    // are where the two differ.
    kMaths = 9101,
    kFrancais = 9102,
    kReligion = 9103,
    kCatholique = 9104,
    kMorale = 9105,
    kLangue = 9106,
    kAnglais = 9107,
    kGym = 9108,
};

// GoogleTest makes a new fixture object for each test, so each one starts with its own data
// module, school and freshly opened year.
class Cartes : public ::testing::Test
{
protected:
    // The order matters: the school needs the data module, the pupil is looked up in the school's
    // rows, the class subjects need his class and grid, and Ouvre needs both the class subjects
    // and the models.
    Cartes()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 16, .year = kAnneeCartes});
        // A pupil of a secondary class who has not left.
        const QVariant id = FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE "
                                                      "= %1 AND DATE_SORTIE IS NULL AND CLASSE_CODE "
                                                      "LIKE '%G'")
                                           .arg(kAnneeCartes));
        eleveId = id.toInt();
        classe = FirstValue(QStringLiteral(
                                "SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                                .arg(eleveId)
                                .arg(kAnneeCartes))
                     .toString();
        grille = FirstValue(QStringLiteral(
                                "SELECT GRILLE_CODE FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                                .arg(eleveId)
                                .arg(kAnneeCartes))
                     .toString();
        // The two choices equal the link codes of Catholique ('C') and Anglais ('A') below. The
        // label test depends on them; Morale, with 'M', is the course he did not choose.
        ExecSql(QStringLiteral("UPDATE ETUDES SET CODE_RELIGION = 'C', CODE_LANGUE = 'A' WHERE ELEVE_ID = %1")
                    .arg(eleveId));
        // The braces follow the field order of Matiere: id, label, type, sub-type, link code,
        // short label. Mathematics needs the empty link code in between to reach its short label;
        // fields left out stay at their defaults.
        InsereMatiere({kMaths, QStringLiteral("Mathématiques"), 0, 0, {}, QStringLiteral("Math")});
        InsereMatiere({kFrancais, QStringLiteral("Français")});
        InsereMatiere({kReligion, QStringLiteral("Religion"), kMatiereReligion, 0});
        InsereMatiere({kCatholique, QStringLiteral("Catholique"), 0, 0, QStringLiteral("C")});
        InsereMatiere({kMorale, QStringLiteral("Morale"), 0, 0, QStringLiteral("M")});
        InsereMatiere({kLangue, QStringLiteral("Langue moderne 1"), kMatiereLangue, 1});
        InsereMatiere({kAnglais, QStringLiteral("Anglais"), kMatiereLangue, 0, QStringLiteral("A")});
        InsereMatiere({kGym, QStringLiteral("Éducation physique")});
        // The braces give id, subject, position, type, parent, teacher and group-teacher flag.
        // Mathematics has the first teacher of the school as main teacher; French has the flag but
        // no teacher, which the teacher test fills in later. Three rows name a parent, so five are
        // roots.
        InsereMatieresClasse(classe, grille, kAnneeCartes,
                             {{kMaths, kMaths, 1, 0, 0, school.teacherIds.at(0)},
                              {kFrancais, kFrancais, 2, 0, 0, 0, true},
                              {kReligion, kReligion, 3, 1},
                              {kCatholique, kCatholique, 4, 1, kReligion},
                              {kMorale, kMorale, 5, 1, kReligion},
                              {kLangue, kLangue, 6, 0},
                              {kAnglais, kAnglais, 7, 0, kLangue},
                              {kGym, kGym, 8, 0}});
        // Both models have the same three periods; 320 is the one Ouvre uses by default, and 580
        // serves the test of the titular's comment.
        InsereModele({320, QStringLiteral("Secondaire"), 5, TroisPeriodes(kAnneeCartes)});
        InsereModele({580, QStringLiteral("Trois colonnes"), 0, TroisPeriodes(kAnneeCartes)});
        Ouvre();
    }
    // The clock and the settings are global. Without this, a fixed date or a three-column comment
    // setting would leak into the next test of the same process.
    ~Cartes() override
    {
        Clock::Reset();
        GlobalParams.COMTITU_EX = false;
        GlobalParams.BUL_GROUPE = false;
    }

    // The year read again, with the grid's definition made on first use.
    void Ouvre(int modele = 320)
    {
        // After this, eleve and each card, period or line obtained from the old year must no
        // longer be used. Tests that call Ouvre midway therefore fetch their pointers again.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeCartes, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
        ASSERT_TRUE(eleve);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        // The model argument counts only when the grid has no definition yet. To change models, a
        // test first deletes the definition, as the cumulative test does, or updates its MODELEID,
        // as the comment test does.
        if (!definitions->FindByEtudeGrille(classe, grille)) {
            definitions->CreeDepuisModele(classe, grille, ecole->GetModelesBulletins()->FindById(modele));
            ASSERT_TRUE(definitions->Save());
        }
    }

    // The pupil's card, made when he has none.
    TBulletinEleve *Carte()
    {
        // A pupil without a card is reported by an exception, not by null. Just that exception
        // leads to a new card.
        try {
            return eleve->GetBulletin();
        } catch (const ENoBulletinEleve &) {
            return eleve->CreeBulletin();
        }
    }

    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }

    // Gives the class subject ids of a period's lines in list order, as text, so that order and
    // content are compared with kRacines in one step.
    static QStringList Ordre(TBulletinElevePeriode *p)
    {
        QStringList out;
        for (int i = 0; i < p->GetMatieres()->Count(); ++i)
            out << QString::number(p->GetMatieres()->GetItem(i)->MATIEREID);
        return out;
    }

    // Members are destroyed in reverse order of declaration: with env first, the database outlives
    // the year opened on it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // Borrowed from ecole and set again by Ouvre; it must not be used once ecole is reset.
    TEleve *eleve = nullptr;
    int eleveId = 0;
    QString classe, grille;
};

// The roots at positions 1, 2, 3, 6 and 8. The courses at 4, 5 and 7 hang under religion or the
// modern language and get no line of their own.
const QStringList kRacines{QString::number(kMaths), QString::number(kFrancais), QString::number(kReligion),
                           QString::number(kLangue), QString::number(kGym)};

// Creating a card must store it at once, with its periods and lines, and refuse when the grid has
// no definition. The numbers follow from the fixture: three periods with five root subjects each.
TEST_F(Cartes, NewCardHasEveryPeriodWithALinePerRootClassSubject)
{
    EXPECT_THROW(eleve->GetBulletin(), ENoBulletinEleve);
    TBulletinEleve *b = eleve->CreeBulletin();
    ASSERT_TRUE(b);
    EXPECT_EQ(eleve->CreeBulletin(), nullptr); // cached already
    ASSERT_EQ(b->GetPeriodes()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b->GetPeriodes()->GetItem(i)->PERIODE_NUM, i + 1);
        EXPECT_EQ(Ordre(b->GetPeriodes()->GetItem(i)), kRacines);
    }
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE WHERE ELEVEID = %1 AND ANNEESCOLAIRE = %2 "
                              "AND BULLETINCLASSEID IS NOT NULL")
                   .arg(eleveId)
                   .arg(kAnneeCartes)),
        1);
    EXPECT_EQ(
        Compte(
            QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = %1").arg(b->Id)),
        3);
    // 3 periods x 5 root class subjects = 15 lines.
    EXPECT_EQ(
        Compte(
            QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1").arg(b->Id)),
        15);
    // No stored key may be negative: the rows must carry the final ids of their card, period and
    // class subject.
    EXPECT_EQ(Compte(QStringLiteral(
                  "SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE MATIEREID < 0 OR PERIODE_NUM < 0 "
                  "OR BULLETINID < 0")),
              0);
    // Index 1 is the second period. Its label and its total of 20 come from the model, and the
    // half grade and the help text follow from that total.
    EXPECT_EQ(b->GetPeriodes()->GetItem(1)->GetLibelle(), QStringLiteral("Pâques"));
    EXPECT_EQ(b->GetPeriodes()->GetItem(1)->GetCoteTotale(), 20.0F);
    EXPECT_FLOAT_EQ(b->GetPeriodes()->GetItem(1)->GetMoitieCoteTotale(), 10.0F);
    EXPECT_EQ(b->GetPeriodes()->GetItem(1)->GetAideCote(),
              QStringLiteral("La cote doit être comprise entre 0 et 20"));

    // A grid without definition.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_CLASSE"));
    // Opened by hand with the same arguments as Ouvre, because Ouvre would create the missing
    // definition again and there would be nothing to refuse.
    ecole.reset();
    ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeCartes, QString(), false, TDateTime(),
                                     std::nullopt, false);
    eleve = ecole->GetEleveById(eleveId);
    // A try block instead of EXPECT_THROW, since the wording is checked too: the message has to
    // name the class and the grid. ADD_FAILURE covers the case where nothing is thrown.
    try {
        eleve->GetBulletin();
        ADD_FAILURE() << "no definition";
    } catch (const ENoModeleBulletinAssigned &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Aucun modèle de bulletin n'est assigné à la grille : ") +
                                   classe + QStringLiteral(" - ") + grille +
                                   QStringLiteral("\nLes modèles de bulletin s'assignent aux grilles dans « "
                                                  "Attribution des Bulletins » (onglet Bulletins)."));
    }
    EXPECT_THROW(eleve->CreeBulletin(), ENoModeleBulletinAssigned);
}

// Loading must sort periods by number and lines by the position of their class subject, whatever
// order the rows were written in.
TEST_F(Cartes, LoadedCardKeepsThePeriodAndClassSubjectOrder)
{
    const int id = Carte()->Id;
    // Drops the card held in memory, so that GetBulletin below reads the rows written here by SQL.
    eleve->ReleaseBulletins();
    // Stored in any order, with a line of a class subject gone from the grid.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1").arg(id));
    // Writes 18 rows, the subjects backwards and the periods as 3, 1, 2. 999999 is no class
    // subject of the grid, so its three rows must not appear. The grade is padded with blanks:
    // period 3 gets ' 13 ' and must read back as "13".
    for (int m : std::initializer_list<int>{kGym, kLangue, kReligion, kFrancais, kMaths, 999999})
        for (int p : {3, 1, 2})
            ExecSql(QStringLiteral(
                        "INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE) "
                        "VALUES (%1, %2, %3, ' 1%2 ')")
                        .arg(id)
                        .arg(p)
                        .arg(m));
    TBulletinEleve *b = eleve->GetBulletin();
    ASSERT_EQ(b->GetPeriodes()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TBulletinElevePeriode *p = b->GetPeriodes()->GetItem(i);
        EXPECT_EQ(p->PERIODE_NUM, i + 1);
        EXPECT_EQ(Ordre(p), kRacines);
        EXPECT_EQ(p->GetMatieres()->GetItem(0)->COTE, QStringLiteral("1%1").arg(i + 1)); // trimmed
    }
    // GetByNum looks for the period number and GetItem for the index from zero, so number 2 is
    // item 1. An unknown number gives null.
    EXPECT_EQ(b->GetPeriodes()->GetByNum(2), b->GetPeriodes()->GetItem(1));
    EXPECT_EQ(b->GetPeriodes()->GetDernierePeriode(), b->GetPeriodes()->GetItem(2));
    EXPECT_EQ(b->GetPeriodes()->GetByNum(7), nullptr);
    TBulletinEleveMatieres *lignes = b->GetPeriodes()->GetItem(0)->GetMatieres();
    EXPECT_EQ(lignes->GetByMatiereClasseId(kFrancais)->MATIEREID, kFrancais);
    EXPECT_EQ(lignes->GetByMatiere(kGym)->MATIEREID, kGym);
    EXPECT_EQ(lignes->GetByMatiereClasseId(999999), nullptr);
    EXPECT_EQ(lignes->GetByTypeMatiere(kMatiereReligion)->MATIEREID, kReligion);
    // The sub-type is stored on the subject row alone: 1 for the modern language and 0 for
    // English, which has the same type but no line.
    EXPECT_EQ(lignes->GetByTypeSousMatiere(kMatiereLangue, 1)->MATIEREID, kLangue);
    // A sub-subject's line is its parent's.
    const TMatiere *catholique = ecole->GetMatieres()->FindById(kCatholique);
    // The Catholic course has no line; the search has to reach religion through its parent.
    EXPECT_EQ(lignes->GetByMatiereClasse(catholique)->MATIEREID, kReligion);
}

// CreePeriodes on a card that already has periods shows a notice and then a question. No must
// leave the rows as they are, and Yes must add what is missing without touching the rest.
TEST_F(Cartes, ExistingPeriodsAreOnlyBroughtUpToDateOnYes)
{
    const int id = Carte()->Id;
    eleve->ReleaseBulletins();
    // Takes one line out of the second period, leaving 14 of 15.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND PERIODE_NUM = 2 AND "
                           "MATIEREID = %2")
                .arg(id)
                .arg(kGym));
    // Runs after the deletion, so the 14 remaining lines hold '15'. A line added later has no
    // grade, and that is how the last check tells it apart.
    ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '15' WHERE BULLETINID = %1").arg(id));
    const QString question = QStringLiteral("Il existe déjà des périodes pour ce bulletin\nMise à jour ?");
    {
        // The answers are used in the order of the boxes: Ok for the notice, No for the question.
        // The block ends this responder before the second one is set up.
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::No};
        eleve->GetBulletin()->CreePeriodes();
        ASSERT_EQ(boites.Shown().size(), 2);
        EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Il existe déjà des périodes pour ce bulletin"));
        EXPECT_EQ(boites.Shown().at(1).text, question);
        EXPECT_EQ(
            Compte(
                QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1").arg(id)),
            14);
    }
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Yes};
    TBulletinEleve *b = eleve->GetBulletin();
    b->CreePeriodes();
    // Still three periods: the update reuses the existing ones, and the physical education line
    // returns to its place at the end of the second.
    EXPECT_EQ(b->GetPeriodes()->Count(), 3);
    EXPECT_EQ(Ordre(b->GetPeriodes()->GetItem(1)), kRacines);
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = %1").arg(id)),
        3);
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1").arg(id)),
        15);
    // The lines there keep their grades; only the missing one is new.
    EXPECT_EQ(Compte(QStringLiteral(
                         "SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND COTE IS NULL")
                         .arg(id)),
              1);
}

// Covers the period of a given day, the period the model marks as open, and the last period
// holding a grade or a remark, then the missing grades that are counted from the first two.
TEST_F(Cartes, PeriodsOfTheDayOfTheOpenPeriodAndOfTheLastGrades)
{
    TBulletinEleve *b = Carte();
    TBulletinElevePeriodes *periodes = b->GetPeriodes();
    // A day between two periods belongs to the one that has ended: 2 April 2025 lies after 31
    // March and before 15 April, so period 2 stays current. Past 30 June the last period stays
    // current, and before 1 September there is none.
    const struct
    {
        const char *name;
        QDate jour;
        int courante; // 0: none
        bool finale;
    } cases[] = {
        {"in the first period", {kAnneeCartes, 10, 1}, 1, false},
        {"between two periods", {kAnneeCartes + 1, 4, 2}, 2, false},
        {"in the last period", {kAnneeCartes + 1, 5, 2}, 3, true},
        {"after the year", {kAnneeCartes + 1, 7, 15}, 3, true},
        {"before the year", {kAnneeCartes, 8, 15}, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // GetPeriodeCourante takes its day from the clock and EstPeriodeFinale from its argument,
        // so both are given the same day.
        Clock::SetFixed(TDateTime::FromDate(c.jour));
        const TBulletinElevePeriode *p = b->GetPeriodeCourante();
        EXPECT_EQ(p ? p->PERIODE_NUM : 0, c.courante);
        EXPECT_EQ(b->EstPeriodeFinale(TDateTime::FromDate(c.jour)), c.finale);
    }
    // The clock still stands at 15 August 2024, before the year; the answer has to come from the
    // date passed in.
    EXPECT_EQ(periodes->GetPeriodeALaDate(TDateTime::FromDate(QDate(kAnneeCartes + 1, 2, 1))),
              periodes->GetItem(1));

    // The fixture's models leave each period closed, so there is no open period and no grade is
    // counted as missing.
    EXPECT_EQ(b->GetPeriodeOuverte(), nullptr);
    QList<TBulletinEleveMatiere *> manquantes;
    QString libelle;
    EXPECT_EQ(b->ListeCotesManquantesPeriodeOuverte(manquantes, libelle), 0);
    ExecSql(QStringLiteral(
        "UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '1' WHERE MODELEID = 320 AND PERIODENUM = 2"));
    // The year is reopened because the flag was changed by SQL. The grid's definition already
    // exists and is not rebuilt, so the flag has to reach the card from the model's own row.
    Ouvre();
    b = Carte();
    EXPECT_EQ(b->GetPeriodeOuverte(), b->GetPeriodes()->GetItem(1));

    // A card without any grade answers period 1, not 0, and the object version gives the first
    // period rather than null.
    EXPECT_EQ(b->GetDernierePeriodeRemplie(), 1);
    EXPECT_EQ(b->GetDernierePeriodeRemplieObjet(), b->GetPeriodes()->GetItem(0));
    TBulletinElevePeriode *deuxieme = b->GetPeriodes()->GetItem(1);
    // Set in memory and handed to Add, without SaveAll: the search for the last filled period
    // looks at the objects, not at the table.
    deuxieme->GetMatieres()->GetItem(0)->COTE = QStringLiteral("12");
    deuxieme->GetMatieres()->Add(deuxieme->GetMatieres()->GetItem(0));
    EXPECT_EQ(b->GetDernierePeriodeRemplie(), 2);
    TBulletinElevePeriode *troisieme = b->GetPeriodes()->GetItem(2);
    // Item 4 is physical education, the last of the five lines; a remark there is enough to count
    // the period as filled.
    troisieme->GetMatieres()->GetItem(4)->SetRemarques(QStringLiteral("  "));
    EXPECT_EQ(b->GetDernierePeriodeRemplie(), 2); // a blank remark holds nothing
    troisieme->GetMatieres()->GetItem(4)->SetRemarques(QStringLiteral("Bon travail"));
    EXPECT_EQ(b->GetDernierePeriodeRemplie(), 3);

    // 1 February 2025 falls in the second period, where mathematics has its 12: four of the five
    // lines are still without a grade.
    Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeCartes + 1, 2, 1)));
    EXPECT_EQ(b->ListeCotesManquantesAujourdhui(manquantes, libelle), 4);
    EXPECT_EQ(libelle, QStringLiteral("Pâques"));
    EXPECT_FALSE(manquantes.contains(deuxieme->GetMatieres()->GetItem(0)));
    // Emptied first, so that the label checked below must have been written by the next call. The
    // open period is also the second one, hence the same count.
    libelle.clear();
    EXPECT_EQ(b->ListeCotesManquantesPeriodeOuverte(manquantes, libelle), 4);
    EXPECT_EQ(libelle, QStringLiteral("Pâques"));
    // Before the first period there is no current one, so nothing counts as missing even though
    // most lines are blank.
    Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeCartes, 8, 1)));
    EXPECT_EQ(b->ListeCotesManquantesAujourdhui(manquantes, libelle), 0);
}

// AjouteNC must write 'NC' into lines without a grade in the given period, keeping entered grades,
// marks such as ABS and the other periods.
TEST_F(Cartes, NcFillsTheBlankGradesOfOnePeriodOnly)
{
    TBulletinEleve *b = Carte();
    TBulletinEleveMatieres *lignes = b->GetPeriodes()->GetItem(0)->GetMatieres();
    lignes->GetItem(0)->COTE = QStringLiteral("14");
    lignes->Add(lignes->GetItem(0));
    lignes->GetItem(1)->COTE = QStringLiteral("ABS");
    lignes->Add(lignes->GetItem(1));
    // Teachers enter grades: a session without any right saves them.
    TUser professeur;
    professeur.NomUtilisateur = QStringLiteral("M Martin");
    professeur.SessionOuverte = true;
    // Lasts until the end of the test, so both SaveAll and AjouteNC run under this user.
    SessionDroits session(professeur);
    b->GetPeriodes()->SaveAll();
    TModeleBulletin *modele = b->GetModeleBulletin();
    // The period passed is the model's, found by its number, not the card's own period object.
    b->AjouteNC(modele->GetPeriodes()->FindByNum(1));
    // Five lines less the 14 and the ABS leave three to fill.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                    "PERIODE_NUM = 1 AND COTE = 'NC'")
                         .arg(b->Id)),
              3);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COTE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                        "PERIODE_NUM = 1 AND MATIEREID = %2")
                             .arg(b->Id)
                             .arg(kMaths))
                  .toString(),
              QStringLiteral("14"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COTE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                        "PERIODE_NUM = 1 AND MATIEREID = %2")
                             .arg(b->Id)
                             .arg(kFrancais))
                  .toString(),
              QStringLiteral("ABS"));
    // Periods 2 and 3 must stay without any grade.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                    "PERIODE_NUM <> 1 AND COTE IS NOT NULL")
                         .arg(b->Id)),
              0);
    // Written lines carry the server's time.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                    "PERIODE_NUM = 1 AND DATE_MODIF IS NULL")
                         .arg(b->Id)),
              0);
}

// Follows the flags and the long remark from the object to the columns and back: a true flag is
// '1' and a false one NULL, adjourned wins over deferred, and the remark is spread over four
// columns.
TEST_F(Cartes, AdjournedDeferredAndRemarksAreStoredAsTheColumnsHoldThem)
{
    TBulletinEleve *b = Carte();
    TBulletinEleveMatieres *lignes = b->GetPeriodes()->GetItem(0)->GetMatieres();
    TBulletinEleveMatiere *l = lignes->GetItem(0);
    // Both flags are set on purpose: saving must keep AJOURNE and clear DIFFERE, in the object as
    // well as in the row.
    l->AJOURNE = true;
    l->DIFFERE = true;
    // 600 characters, with a new letter at each column border: REMARQUE1 gets the 250 a's,
    // REMARQUE2 the 250 b's, REMARQUE3 the 100 c's, and REMARQUE4 stays empty.
    const QString remarque =
        QString(250, QLatin1Char('a')) + QString(250, QLatin1Char('b')) + QString(100, QLatin1Char('c'));
    // SetRemarques returns the text that did not fit, so empty means all of it was kept.
    EXPECT_TRUE(l->SetRemarques(remarque).isEmpty());
    lignes->Add(l);
    TBulletinEleveMatiere *l2 = lignes->GetItem(1);
    l2->DIFFERE = true;
    // Beyond 1,000 characters is cut and reported; a character outside the
    // basic plane counts as one.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // Each of these characters takes two QString units, so the text has a size() of 2,000 and
    // still fits the limit. A limit counted in units would cut it in half.
    QString longue;
    for (int i = 0; i < 1000; ++i)
        longue += emoji;
    EXPECT_EQ(l2->SetRemarques(longue + QStringLiteral("fin")), QStringLiteral("fin"));
    EXPECT_EQ(l2->GetRemarques(), longue);
    lignes->Add(l2);
    b->GetPeriodes()->SaveAll();
    EXPECT_FALSE(l->DIFFERE);

    // Only %1 is filled here. The remaining %2 takes the class subject at each use, so one text
    // serves both lines.
    const QString where =
        QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND PERIODE_NUM = 1 AND "
                       "MATIEREID = %2")
            .arg(b->Id);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT AJOURNE") + where.arg(kMaths)).toString(),
              QStringLiteral("1"));
    // An invalid value stands for NULL: a false flag must not be stored as '0'.
    EXPECT_FALSE(FirstValue(QStringLiteral("SELECT DIFFERE") + where.arg(kMaths)).isValid());
    EXPECT_FALSE(FirstValue(QStringLiteral("SELECT AJOURNE") + where.arg(kFrancais)).isValid());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT DIFFERE") + where.arg(kFrancais)).toString(),
              QStringLiteral("1"));
    const struct
    {
        const char *colonne;
        QString attendu;
    } colonnes[] = {
        {"REMARQUE1", QString(250, QLatin1Char('a'))},
        {"REMARQUE2", QString(250, QLatin1Char('b'))},
        {"REMARQUE3", QString(100, QLatin1Char('c'))},
        {"REMARQUE4", QString()},
    };
    for (const auto &c : colonnes) {
        SCOPED_TRACE(c.colonne);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT ") + QString::fromLatin1(c.colonne) + where.arg(kMaths))
                      .toString(),
                  c.attendu);
    }
    // Reads the card again, so that the checks below compare what the columns hold and not the
    // objects that were just saved.
    eleve->ReleaseBulletins();
    TBulletinEleveMatieres *relues = eleve->GetBulletin()->GetPeriodes()->GetItem(0)->GetMatieres();
    EXPECT_EQ(relues->GetItem(0)->GetRemarques(), remarque);
    EXPECT_TRUE(relues->GetItem(0)->AJOURNE);
    EXPECT_FALSE(relues->GetItem(0)->DIFFERE);
    // Compared in QString units, 2,000 on both sides: joining the four columns must neither lose
    // nor split a character.
    EXPECT_EQ(relues->GetItem(1)->GetRemarques().size(), longue.size());
    EXPECT_TRUE(relues->GetItem(1)->GetRemarques() == longue);
    EXPECT_TRUE(relues->GetItem(1)->DIFFERE);
}

// The comment has room for 765 characters, three columns of 255, when the setting is on or the
// model is 580, and for 255 in REMCOMPETTRANSVERS otherwise. DATE_MODIF must move when the comment
// changes, not when another field of the period does.
TEST_F(Cartes, TitularCommentIsSplitAndStampedOnlyWhenItChanges)
{
    const struct
    {
        const char *name;
        bool troisColonnes;
        int modele;
        int limite;
    } cases[] = {
        {"setting on", true, 320, 765},
        {"model 580", false, 580, 765},
        {"one column", false, 320, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalParams.COMTITU_EX = c.troisColonnes;
        // Lines, then periods, then the card itself, so that Carte has to make a new card for each
        // case.
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE"));
        // Changes the existing definition directly, since Ouvre would ignore a model argument
        // while one is there.
        ExecSql(QStringLiteral("UPDATE BULLETIN_CLASSE SET MODELEID = %1").arg(c.modele));
        Ouvre();
        TBulletinEleve *b = Carte();
        TBulletinElevePeriode *p = b->GetPeriodes()->GetItem(0);
        EXPECT_EQ(p->GetLimiteCommentaireTitulaire(), c.limite);
        const QString commentaire = QString(255, QLatin1Char('x')) + QString(45, QLatin1Char('y'));
        const QString coupe = p->SetCommentaireTitulaire(commentaire);
        // With a limit of 765 nothing of the 300 characters is cut; with 255 the 45 y's come back.
        EXPECT_EQ(coupe.size(), std::max<qsizetype>(0, 300 - c.limite));
        b->GetPeriodes()->Add(p);
        b->GetPeriodes()->SaveAll();
        const QString where =
            QStringLiteral(" FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = %1 AND PERIODE_NUM = 1")
                .arg(b->Id);
        // The first column is filled before the second is begun: 255 x's, then 45 y's, and the
        // third stays NULL. The single column REMCOMPETTRANSVERS is then not used at all.
        if (c.limite == 765) {
            EXPECT_EQ(FirstValue(QStringLiteral("SELECT COMMENTAIRE_TITULAIRE1") + where).toString().size(),
                      255);
            EXPECT_EQ(FirstValue(QStringLiteral("SELECT COMMENTAIRE_TITULAIRE2") + where).toString(),
                      QString(45, QLatin1Char('y')));
            EXPECT_FALSE(FirstValue(QStringLiteral("SELECT COMMENTAIRE_TITULAIRE3") + where).isValid());
            EXPECT_FALSE(FirstValue(QStringLiteral("SELECT REMCOMPETTRANSVERS") + where).isValid());
        } else {
            EXPECT_EQ(FirstValue(QStringLiteral("SELECT REMCOMPETTRANSVERS") + where).toString(),
                      QString(255, QLatin1Char('x')));
        }
        EXPECT_TRUE(FirstValue(QStringLiteral("SELECT DATE_MODIF") + where).isValid());
        // The same text saved again leaves the stamp alone.
        ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_PERIODE SET DATE_MODIF = '2001-02-03 04:05:06'"));
        // Read again so that the objects hold the planted stamp of 2001; any new stamp would then
        // differ from it.
        eleve->ReleaseBulletins();
        b = eleve->GetBulletin();
        p = b->GetPeriodes()->GetItem(0);
        EXPECT_EQ(p->GetCommentaireTitulaire(), commentaire.left(c.limite));
        p->SetCommentaireTitulaire(p->GetCommentaireTitulaire());
        // A real change in another field, so that the row has something to save; otherwise an
        // untouched stamp would prove nothing.
        p->ENGAGEMENT = QStringLiteral("Engagement");
        b->GetPeriodes()->Add(p);
        b->GetPeriodes()->SaveAll();
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*)") + where +
                         QStringLiteral(" AND DATE_MODIF = '2001-02-03 04:05:06'")),
                  1);
        // Now the text itself differs, and the planted stamp of 2001 must give way to a recent
        // one.
        p->SetCommentaireTitulaire(QStringLiteral("Autre"));
        b->GetPeriodes()->Add(p);
        b->GetPeriodes()->SaveAll();
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*)") + where +
                         QStringLiteral(" AND DATE_MODIF > '2020-01-01'")),
                  1);
    }
}

// Labels depend on the religion and language chosen, and teachers on the class subject, on the
// joint teachers or, when the setting asks for it, on the pupil's group.
TEST_F(Cartes, LabelAndTeachersFollowThePupilsChoices)
{
    TBulletinEleve *b = Carte();
    TBulletinEleveMatieres *lignes = b->GetPeriodes()->GetItem(0)->GetMatieres();
    // Religion shows just the chosen course, while the modern language keeps its own label and
    // adds the choice after a colon. The others show the official label, not the short one:
    // "Mathématiques", not "Math".
    const struct
    {
        int matiereClasse;
        QString libelle;
    } libelles[] = {
        {kMaths, QStringLiteral("Mathématiques")},
        {kReligion, QStringLiteral("Catholique")},
        {kLangue, QStringLiteral("Langue moderne 1: Anglais")},
        {kGym, QStringLiteral("Éducation physique")},
    };
    for (const auto &c : libelles) {
        SCOPED_TRACE(c.matiereClasse);
        EXPECT_EQ(lignes->GetByMatiereClasseId(c.matiereClasse)->GetLibelleMatiere(), c.libelle);
    }

    TProfesseurs *professeurs = ecole->GetProfesseurs();
    TProfesseur *titulaire = professeurs->FindById(school.teacherIds.at(0));
    TProfesseur *p1 = professeurs->FindById(school.teacherIds.at(1));
    TProfesseur *p2 = professeurs->FindById(school.teacherIds.at(2));
    ASSERT_TRUE(titulaire && p1 && p2);
    // Copied now because Ouvre below discards the year these teacher objects came from; after that
    // they can be compared by id alone.
    const int id1 = p1->Id;
    const int id2 = p2->Id;
    // The main teacher.
    QString nom;
    lignes->GetByMatiereClasseId(kMaths)->GetProfesseurs(nom);
    EXPECT_EQ(nom, titulaire->GetDisplayName());
    // None for a class subject without teacher.
    EXPECT_EQ(lignes->GetByMatiereClasseId(kGym)->GetProfesseur(), nullptr);
    // nom still holds the main teacher's name from the call before, so an empty result also shows
    // that the call clears it.
    lignes->GetByMatiereClasseId(kGym)->GetProfesseurs(nom);
    EXPECT_TRUE(nom.isEmpty());

    // Joint teachers, each once.
    ExecSql(
        QStringLiteral(
            "INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, PROFESSEUR_ID) "
            "VALUES (95001, %1, %2), (95002, %1, %3)")
            .arg(kFrancais)
            .arg(id1)
            .arg(id2));
    // The pupil's class group, when the report cards follow the groups.
    {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO GROUPE_CLASSES (GROUPE_CLASSE_ID, ELEVE_ID, MATIERECLASSE_ID, "
                           "NOM_GROUPE, PROFESSEUR_ID, CODE_CLASSE, IMPLANTATION, ANNEE_SCOLAIRE) VALUES "
                           "(96001, :iEleve, :iMatiere, 'G1', :iProf, :sClasse, :sSite, :iAnnee)"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(kMaths);
        q.ParamByName(QStringLiteral("iProf")).SetAsInteger(id2);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(classe);
        // A pupil without a class object gives an empty site instead of a null dereference.
        q.ParamByName(QStringLiteral("sSite"))
            .SetAsString(eleve->Classe ? eleve->Classe->CodeImplantation : QString());
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnneeCartes);
        q.ExecSQL();
    }
    // The joint teachers and the group were written by SQL, so the year has to be read again to
    // see them.
    Ouvre();
    b = eleve->GetBulletin();
    lignes = b->GetPeriodes()->GetItem(0)->GetMatieres();
    QList<TProfesseur *> liste;
    // French has no main teacher, just the group-teacher flag, so its list comes from the two
    // joint rows. The single teacher asked for below is the first of that list.
    EXPECT_EQ(lignes->GetByMatiereClasseId(kFrancais)->ListeProfesseurs(liste), 2);
    EXPECT_EQ(liste.value(0)->Id, id1);
    EXPECT_EQ(liste.value(1)->Id, id2);
    EXPECT_EQ(lignes->GetByMatiereClasseId(kFrancais)->GetProfesseur()->Id, id1);
    // Takes effect without reopening the year. Mathematics now gives the teacher of group G1
    // instead of the main teacher, and French, where the pupil has no group, gives null in spite
    // of its joint teachers.
    GlobalParams.BUL_GROUPE = true;
    EXPECT_EQ(lignes->GetByMatiereClasseId(kMaths)->GetProfesseur()->Id, id2);
    EXPECT_EQ(lignes->GetByMatiereClasseId(kFrancais)->GetProfesseur(), nullptr);
}

// A cumulative grade adds the grades as displayed, with one decimal and a comma, from the first
// period up to the one given; marks that are not numbers add nothing.
TEST_F(Cartes, CumulativeGradeCountsTheDigitsShown)
{
    TBulletinEleve *b = Carte();
    const struct
    {
        int periode;
        const char *cote;
        const char *cote2;
    } notes[] = {{1, "12,75", "10"}, {2, "14,5", ""}, {3, "NC", ""}};
    for (const auto &n : notes) {
        TBulletinEleveMatiere *l =
            b->GetPeriodes()->GetByNum(n.periode)->GetMatieres()->GetByMatiereClasseId(kMaths);
        l->COTE = QString::fromUtf8(n.cote);
        l->COTE_2 = QString::fromUtf8(n.cote2);
    }
    // The cumulative grade is asked of the first period's line; the other periods' lines of the
    // same class subject are reached from there.
    const TBulletinEleveMatiere *l =
        b->GetPeriodes()->GetByNum(1)->GetMatieres()->GetByMatiereClasseId(kMaths);
    // 12,75 is shown as 12,8, and with the second grade 10 it makes 22,8. Period 2 adds 14,5,
    // which gives 37,3, and the NC of period 3 leaves that unchanged.
    const struct
    {
        int jusque;
        const char *cumul;
    } cases[] = {{1, "22,8"}, {2, "37,3"}, {3, "37,3"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.jusque);
        QString texte;
        l->GetCumul(b->GetPeriodes()->GetByNum(c.jusque), texte);
        EXPECT_EQ(texte, QString::fromUtf8(c.cumul));
    }
    QString formatee;
    // The formatted grade is COTE alone, rounded to one decimal; the 10 in COTE_2 is not added.
    l->GetCoteFormatee(formatee);
    EXPECT_EQ(formatee, QStringLiteral("12,8"));
}

// A card of the cumulative models starts, in its first period, with the
// previous year's cumulative grade of each threshold subject (class subject
// of type 3), taken up to that year's third period.
TEST_F(Cartes, CumulativeModelsCarryThePreviousYearsCumulativeGrade)
{
    constexpr int kAnneePrecedente = kAnneeCartes - 1;
    // Four periods with no dates, each with the default total of 20. The fourth one shows that a
    // grade past the third is not carried over.
    QList<PeriodeModele> quatre;
    for (int n = 1; n <= 4; ++n)
        quatre.append({n, QStringLiteral("Période %1").arg(n)});
    InsereModele({339, QStringLiteral("Cumul"), 3, quatre});
    // The grid's definition made by the fixture follows model 320. It has to go, periods first, or
    // Ouvre(339) would find it and ignore its argument.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_CLASSE_PERIODE"));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_CLASSE"));
    ExecSql(
        QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_MATIERE = '3' WHERE MATIERESCLASSEID IN (%1, %2)")
            .arg(kMaths)
            .arg(kFrancais));

    // Last year: the pupil in the same grid, mathematics and physical
    // education (both of type 3) graded on a card of the same model.
    {
        TQueryInternal q;
        // Copies this year's study row with a new id, year and entry date, so that class and grid
        // match in both years.
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
            "CODE_IMPLANTATION, INSCRIPTION_DATE) SELECT :iId, ELEVE_ID, :iAnnee, CLASSE_CODE, GRILLE_CODE, "
            "SOUS_CLASSE, CODE_IMPLANTATION, :dtInscription FROM ETUDES WHERE ELEVE_ID = :iEleve AND "
            "ANNEE_SCOLAIRE = :iCourante AND DATE_SORTIE IS NULL"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(DataModule1->NextCounter(QStringLiteral("ETUDES")));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnneePrecedente);
        q.ParamByName(QStringLiteral("dtInscription"))
            .SetAsDateTime(TDateTime::FromDate(QDate(kAnneePrecedente, 9, 1)));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("iCourante")).SetAsInteger(kAnneeCartes);
        q.ExecSQL();
        // Exactly one open study row must have been copied; none would leave the pupil out of last
        // year.
        ASSERT_EQ(q.RowsAffected(), 1);
    }
    // Last year's class subjects have ids of their own, 9401 and 9402, but the same subjects. The
    // two years can therefore be matched through the subject, not through the class subject.
    InsereMatieresClasse(classe, grille, kAnneePrecedente, {{9401, kMaths, 1, 3}, {9402, kGym, 2, 3}});
    const struct
    {
        int matiere;
        const char *cotes[4];
        const char *cote2;
    } anciennes[] = {
        // 12 + 5 carried, 14,25 counted as 14,3, NC; the fourth period is past
        // the third.
        {kMaths, {"12", "14,25", "NC", "20"}, "5"},
        {kGym, {"15", "", "", ""}, ""},
    };
    {
        // A second year object on the previous year. It lives in this block alone and has stored
        // its grades by the time the current year is opened.
        TEcole precedente(QStringLiteral("0"), kAnneePrecedente, QString(), false, TDateTime(), std::nullopt,
                          false);
        TEleve *ancien = precedente.GetEleveById(eleveId);
        ASSERT_TRUE(ancien);
        TClassesBulletins *definitions = precedente.GetClassesBulletins();
        definitions->CreeDepuisModele(classe, grille, precedente.GetModelesBulletins()->FindById(339));
        ASSERT_TRUE(definitions->Save());
        TBulletinEleve *carte = ancien->CreeBulletin();
        ASSERT_TRUE(carte);
        for (const auto &a : anciennes)
            for (int p = 1; p <= 4; ++p) {
                TBulletinEleveMatieres *lignes = carte->GetPeriodes()->FindPeriode(p)->GetMatieres();
                // The table above names subjects while lines are found by class subject, hence the
                // translation to last year's ids.
                TBulletinEleveMatiere *l = lignes->GetByMatiereClasseId(a.matiere == kMaths ? 9401 : 9402);
                ASSERT_TRUE(l);
                l->COTE = QString::fromUtf8(a.cotes[p - 1]);
                // The second grade belongs to the first period alone, where a carried grade is
                // kept; this one shows that last year's own carry is counted again.
                if (p == 1)
                    l->COTE_2 = QString::fromUtf8(a.cote2);
                lignes->Add(l);
            }
        carte->GetPeriodes()->SaveAll();
    }

    Ouvre(339);
    TBulletinEleve *b = eleve->CreeBulletin();
    ASSERT_TRUE(b);
    // Mathematics carries 12 + 5 + 14,3 = 31,3; the NC adds nothing and the 20 of period 4 is left
    // out.
    const struct
    {
        int matiere;
        const char *cote2;
    } cases[] = {
        {kMaths, "31,3"}, // type 3, graded last year
        {kFrancais, ""},  // type 3, no line last year
        {kGym, ""},       // graded last year, not of type 3 now
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.matiere);
        // Checks the row and the object together: the carried grade stands in the first period,
        // and COTE_2 is empty in the three others.
        for (int p = 1; p <= 4; ++p) {
            const QVariant stocke = FirstValue(
                QStringLiteral("SELECT COTE_2 FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                               "PERIODE_NUM = %2 AND MATIEREID = %3")
                    .arg(b->Id)
                    .arg(p)
                    .arg(c.matiere));
            EXPECT_EQ(stocke.toString(), QString::fromUtf8(p == 1 ? c.cote2 : ""));
            EXPECT_EQ(
                b->GetPeriodes()->FindPeriode(p)->GetMatieres()->GetByMatiereClasseId(c.matiere)->COTE_2,
                QString::fromUtf8(p == 1 ? c.cote2 : ""));
        }
    }
    EXPECT_TRUE(b->HasCote2Type3());

    // The carried grade counts in the year's total and cumulative grade.
    TBulletinEleveMatiere *premiere =
        b->GetPeriodes()->FindPeriode(1)->GetMatieres()->GetByMatiereClasseId(kMaths);
    // 10 + 31,3 + 15 = 56,3. The maximum is 40, twice the 20 points of a graded period: the
    // carried grade raises the total but not the maximum.
    premiere->COTE = QStringLiteral("10");
    b->GetPeriodes()->FindPeriode(2)->GetMatieres()->GetByMatiereClasseId(kMaths)->COTE =
        QStringLiteral("15");
    EXPECT_FLOAT_EQ(premiere->GetTotal(), 56.3F);
    EXPECT_FLOAT_EQ(premiere->GetTotalMax(), 40);
    QString cumul;
    premiere->GetCumul(b->GetPeriodes()->FindPeriode(2), cumul);
    EXPECT_EQ(cumul, QStringLiteral("56,3"));
}

// Two workstations change the same subject line: the second save is refused
// and the first one's grade stays; a change of another column is kept beside.
TEST_F(Cartes, TwoWorkstationsChangingOneLine)
{
    // The card is stored before the second year object is opened, so both load the same one.
    const int id = Carte()->Id;
    TEcole autreEcole(QStringLiteral("0"), kAnneeCartes, QString(), false, TDateTime(), std::nullopt, false);
    TBulletinEleve *ici = eleve->GetBulletin();
    // Both cards are read before either is saved, so the second one still sees the mathematics
    // line without a grade when it is saved later.
    TBulletinEleve *la = autreEcole.GetEleveById(eleveId)->GetBulletin();
    TBulletinEleveMatieres *lignesIci = ici->GetPeriodes()->GetItem(0)->GetMatieres();
    TBulletinEleveMatieres *lignesLa = la->GetPeriodes()->GetItem(0)->GetMatieres();

    lignesIci->GetItem(0)->COTE = QStringLiteral("15");
    lignesIci->Add(lignesIci->GetItem(0));
    ici->GetPeriodes()->SaveAll();
    lignesLa->GetItem(0)->COTE = QStringLiteral("9");
    lignesLa->Add(lignesLa->GetItem(0));
    // The stored grade is now 15, no longer the empty one this card was read with, so the save
    // must be refused instead of overwriting it.
    EXPECT_THROW(la->GetPeriodes()->SaveAll(), EDistributor);
    const QString cote =
        QStringLiteral("SELECT COTE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND PERIODE_NUM = "
                       "1 AND MATIEREID = %2")
            .arg(id)
            .arg(kMaths);
    EXPECT_EQ(FirstValue(cote).toString(), QStringLiteral("15"));

    // Another column of the same line: both changes stay.
    lignesIci->GetItem(1)->COTE = QStringLiteral("11");
    lignesIci->Add(lignesIci->GetItem(1));
    ici->GetPeriodes()->SaveAll();
    // Drops the refused 9 along with the old card; the next one is read with the 11 just saved.
    autreEcole.GetEleveById(eleveId)->ReleaseBulletins();
    TBulletinEleve *la2 = autreEcole.GetEleveById(eleveId)->GetBulletin();
    TBulletinEleveMatieres *l2 = la2->GetPeriodes()->GetItem(0)->GetMatieres();
    // Saved after la2 was read, so la2 does not know this 8. Its own save must write the remark
    // without putting the old empty value back in COTE_3.
    lignesIci->GetItem(1)->COTE_3 = QStringLiteral("8");
    lignesIci->Add(lignesIci->GetItem(1));
    ici->GetPeriodes()->SaveAll();
    l2->GetItem(1)->SetRemarques(QStringLiteral("Progrès"));
    l2->Add(l2->GetItem(1));
    la2->GetPeriodes()->SaveAll();
    const QString ligne =
        QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND PERIODE_NUM = 1 AND "
                       "MATIEREID = %2")
            .arg(id)
            .arg(kFrancais);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COTE_3") + ligne).toString(), QStringLiteral("8"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT REMARQUE1") + ligne).toString(), QStringLiteral("Progrès"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COTE") + ligne).toString(), QStringLiteral("11"));
    // Both stamped the line; the last stamp is stored and read with the card.
    const TDateTime stamp = l2->GetByMatiereClasseId(kFrancais)->DATE_MODIF;
    EXPECT_FALSE(stamp.IsZero());
    // Released once more, so that the stamp compared below comes from the row and not from memory.
    autreEcole.GetEleveById(eleveId)->ReleaseBulletins();
    EXPECT_EQ(autreEcole.GetEleveById(eleveId)
                  ->GetBulletin()
                  ->GetPeriodes()
                  ->GetItem(0)
                  ->GetMatieres()
                  ->GetByMatiereClasseId(kFrancais)
                  ->DATE_MODIF,
              stamp);
}

// A class change during the year: the new card takes the grades and remarks
// of the same subjects from the earlier card.
TEST_F(Cartes, AnEarlierCardOfTheYearGivesItsGradesToTheNewCard)
{
    // The other class has the same two subjects under class subject ids of its own, so grades can
    // pass to the new card only by way of the subject.
    InsereMatieresClasse(QStringLiteral("AUTRE"), QStringLiteral("X"), kAnneeCartes,
                         {{9201, kMaths, 1, 0}, {9202, kFrancais, 2, 0}});
    TClassesBulletins *definitions = ecole->GetClassesBulletins();
    TClasseBulletin *ancienne = definitions->CreeDepuisModele(QStringLiteral("AUTRE"), QStringLiteral("X"),
                                                              ecole->GetModelesBulletins()->FindById(320));
    ASSERT_TRUE(definitions->Save());
    // The card points to the definition of the other class and grid, which makes it the pupil's
    // earlier card and not his current one.
    ExecSql(QStringLiteral(
                "INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) VALUES "
                "(88001, %1, %2, %3)")
                .arg(eleveId)
                .arg(kAnneeCartes)
                .arg(ancienne->Id));
    ExecSql(QStringLiteral(
        "INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM) VALUES (88001, 1), (88001, 2)"));
    ExecSql(QStringLiteral(
        "INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE, REMARQUE1) "
        "VALUES (88001, 1, 9201, '17', 'Ancienne'), (88001, 2, 9202, '11', NULL)"));
    // The year is read again because the earlier card was written by SQL; it must then be found as
    // the earlier card while the pupil still has none for his present grid.
    Ouvre();
    TBulletinEleve *ancien = eleve->GetAncienBulletin();
    ASSERT_TRUE(ancien);
    EXPECT_EQ(ancien->Id, 88001);
    TBulletinEleve *b = eleve->CreeBulletin();
    ASSERT_TRUE(b);
    EXPECT_NE(b->Id, 88001);
    // The grade of 9201 in period 1 must arrive under kMaths in the same period, together with its
    // remark.
    const TBulletinEleveMatiere *maths =
        b->GetPeriodes()->GetByNum(1)->GetMatieres()->GetByMatiereClasseId(kMaths);
    EXPECT_EQ(maths->COTE, QStringLiteral("17"));
    EXPECT_EQ(maths->GetRemarques(), QStringLiteral("Ancienne"));
    EXPECT_EQ(b->GetPeriodes()->GetByNum(2)->GetMatieres()->GetByMatiereClasseId(kFrancais)->COTE,
              QStringLiteral("11"));
    // Two of the new card's fifteen lines have a grade: mathematics in period 1 and French in
    // period 2.
    EXPECT_EQ(Compte(QStringLiteral(
                         "SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND COTE IS NOT "
                         "NULL")
                         .arg(b->Id)),
              2);
}

// The subject attribution's hook: lines of class subjects gone are removed,
// new class subjects get a line in every period.
TEST_F(Cartes, UpdateHookFollowsTheClassSubjects)
{
    const int id = Carte()->Id;
    // Marks the three mathematics lines, one per period, so that the last checks can tell whether
    // the update kept existing lines.
    ExecSql(QStringLiteral(
                "UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '13' WHERE BULLETINID = %1 AND MATIEREID = %2")
                .arg(id)
                .arg(kMaths));
    // Physical education leaves the grid and sciences joins it at position 9, as an attribution of
    // subjects would do.
    ExecSql(QStringLiteral("DELETE FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = %1").arg(kGym));
    InsereMatiere({9109, QStringLiteral("Sciences")});
    InsereMatieresClasse(classe, grille, kAnneeCartes, {{9109, 9109, 9}});
    // The changes were made by SQL, so the pupil must come from a year read after them, or the
    // hook would compare the card with the old class subjects.
    Ouvre();
    MetAJourBulletinEleve(eleve);
    EXPECT_EQ(
        Compte(QStringLiteral(
                   "SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND MATIEREID = %2")
                   .arg(id)
                   .arg(kGym)),
        0);
    EXPECT_EQ(Compte(QStringLiteral(
                         "SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND MATIEREID = "
                         "9109")
                         .arg(id)),
              3);
    EXPECT_EQ(Compte(QStringLiteral(
                         "SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND COTE = '13'")
                         .arg(id)),
              3);
    // 15 lines less three of physical education plus three of sciences make 15 again.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1").arg(id)),
        15);
}

} // namespace
