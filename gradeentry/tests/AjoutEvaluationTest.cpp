// A teacher's evaluation defined and changed through the dialog's rules: the
// three refusals, the kind deciding POINT_MAX, one link a competence, the
// numbers per teacher, and saves and deletions that leave everything as it
// was when the database refuses them.

#include "gradeentry/AjoutEvaluation.h"
#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "gradeentry/tests/PanneEvaluation.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/evaluation/EvaluationSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kAjAnnee = 2025;
// Two teachers share the school year and the subject, so the numbering test can tell one teacher's
// sequence from the other's.
constexpr int kAjProfA = 7;
constexpr int kAjProfB = 8;
constexpr int kAjMaths = 5;

// GoogleTest builds a new fixture object for each test, so each one starts with its own data
// module. The expected values rely on this: the first evaluation saved in a test is number 1, and
// counts over a whole table see only that test's rows.
class AjoutEvaluation : public ::testing::Test
{
protected:
    AjoutEvaluation()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        // The time is 10:30 and not midnight, so comparing a new evaluation's date with plain 3
        // November 2025 also shows that the time of day is dropped.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 11, 3, 10, 30, 0));
    }
    // The fixed time is static state that would outlive the fixture, so it is undone here for
    // whatever runs next in the same process.
    ~AjoutEvaluation() override { Clock::Reset(); }

    // Meant for COUNT(*) queries, which give one row even on an empty table.
    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }
    // Counts the rows instead of testing for one, so a competence linked twice shows as 2 and
    // fails a check for 1.
    static int Liens(int evaluationId, int competenceId)
    {
        return Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE WHERE "
                                     "EVALUATION_MATIERE_ID = %1 AND COMPETENCE_MATIERE_ID = %2")
                          .arg(evaluationId)
                          .arg(competenceId));
    }
    // The evaluation's stored type, maximum and number.
    static QString Ligne(int evaluationId)
    {
        // A mixed evaluation with maximum 25 and number 1 reads "3/25/1". In SQL, joining a NULL
        // with || gives NULL, so one missing column empties the whole text and the comparison
        // fails.
        return FirstValue(
                   QStringLiteral("SELECT CAST(TYPE_EVALUATION AS VARCHAR(5)) || '/' || "
                                  "CAST(POINT_MAX AS VARCHAR(5)) || '/' || CAST(EVALUATION_NUM AS "
                                  "VARCHAR(5)) FROM EVALUATION_MATIERE WHERE EVALUATION_MATIERE_ID = %1")
                       .arg(evaluationId))
            .toString();
    }

    // The maximum stays text, as typed, because reading it is part of the rules under test. The
    // date, 20 October, differs from the fixed clock's day, so a saved date can be told from the
    // default one.
    static TSaisieEvaluation Saisie(int type, const char *cote, QList<int> concernees = {},
                                    QList<int> disponibles = {})
    {
        TSaisieEvaluation s;
        s.Libelle = QStringLiteral("Interrogation");
        s.DateEvaluation = TDateTime::EncodeDate(2025, 10, 20);
        s.TypeEvaluation = type;
        s.CoteMaximale = QString::fromUtf8(cote);
        s.Concernees = std::move(concernees);
        s.Disponibles = std::move(disponibles);
        return s;
    }

    // A new evaluation of teacher `prof` in "3 A"/"A", saved; its identifier.
    static TEvaluationMatiere *Cree(TEvaluationsMatiere &liste, int prof, const TSaisieEvaluation &saisie)
    {
        // The pointer owns the evaluation until the save is accepted; it is then released, because
        // the list holds it from there on. After a refusal the evaluation is destroyed here and
        // the caller gets null, so callers check the result before using it.
        std::unique_ptr<TEvaluationMatiere> e(
            NouvelleEvaluation(1, kAjMaths, QStringLiteral("3 A"), QStringLiteral("A"), prof));
        const TRefusEvaluation refus = EnregistreSaisieEvaluation(liste, e.get(), saisie);
        // ASSERT_TRUE cannot be used here: it returns without a value, which a function returning
        // a pointer does not allow. The refusal is recorded and null is returned instead.
        EXPECT_TRUE(refus.Accepte()) << refus.Message.toStdString();
        return refus.Accepte() ? e.release() : nullptr;
    }

    std::unique_ptr<TestDataModule> env;
};

} // namespace

TEST(LitCoteMaximale, AWholeNumberFromOneToAThousandOnly)
{
    // Spaces around the number are ignored, but one inside it is refused. The limit applies to the
    // value, not to the length: "0001000" is 1000 and passes. The twenty-digit number is larger
    // than 64 bits can hold and must be refused, not wrapped into some accepted value.
    const struct
    {
        const char *texte;
        // Zero is free to stand for a refusal because accepted values start at 1.
        int attendu; // 0: refused
    } cas[] = {
        {"20", 20},      {" 20 ", 20}, {"1", 1},  {"1000", 1000}, {"007", 7},   {"0001000", 1000},
        {"0", 0},        {"00", 0},    {"", 0},   {"   ", 0},     {"1001", 0},  {"99999999999999999999", 0},
        {"12.5", 0},     {"12,5", 0},  {"-5", 0}, {"+5", 0},      {"vingt", 0}, {"1 000", 0},
        {"\xD9\xA3", 0}, // an Arabic-Indic three
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.texte);
        const std::optional<int> lue = LitCoteMaximale(QString::fromUtf8(c.texte));
        EXPECT_EQ(lue.value_or(0), c.attendu);
    }
}

TEST_F(AjoutEvaluation, TheThreeRefusalsComeInOrderAndChangeNothing)
{
    // Several rows break more than one rule, and the expected field is that of the first rule
    // broken. The second row has a blank title, no type and an unreadable maximum, yet only the
    // title is reported. Type 1 has no points, so "vingt" is accepted there and refused with type
    // 3.
    const struct
    {
        const char *nom;
        const char *titre;
        int type;
        const char *cote;
        TChampEvaluation champ;
        QString message;
    } cas[] = {
        {"empty title", "", 1, "0", TChampEvaluation::Titre, kTitreEvaluationManquant},
        {"blank title before no type", "   ", 0, "x", TChampEvaluation::Titre, kTitreEvaluationManquant},
        {"no type before a bad maximum", "Test", 0, "x", TChampEvaluation::Type, kTypeEvaluationManquant},
        {"resources with 0", "Test", 2, "0", TChampEvaluation::CoteMaximale, kCoteMaximaleIncorrecte},
        {"resources with 00", "Test", 2, "00", TChampEvaluation::CoteMaximale, kCoteMaximaleIncorrecte},
        {"mixed with a word", "Test", 3, "vingt", TChampEvaluation::CoteMaximale, kCoteMaximaleIncorrecte},
        {"mixed above 1000", "Test", 3, "1001", TChampEvaluation::CoteMaximale, kCoteMaximaleIncorrecte},
        {"resources with a blank maximum", "Test", 2, " ", TChampEvaluation::CoteMaximale,
         kCoteMaximaleIncorrecte},
        {"competences ignore the maximum", "Test", 1, "vingt", TChampEvaluation::Aucun, QString()},
        {"resources with 20", "Test", 2, " 20 ", TChampEvaluation::Aucun, QString()},
    };
    // One list serves all the rows, so an evaluation wrongly added by one case would still be
    // counted in the next.
    TEvaluationsMatiereProf liste(kAjAnnee, kAjProfA);
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        TSaisieEvaluation s = Saisie(c.type, c.cote, {101});
        s.Libelle = QString::fromUtf8(c.titre);
        // This check looks at the input alone, without an evaluation or a list. A refused input
        // then goes through the real save below, which must name the same field.
        const TRefusEvaluation refus = VerifieSaisieEvaluation(s);
        EXPECT_EQ(refus.Champ, c.champ);
        EXPECT_EQ(refus.Message, c.message);
        // Accepted rows stop here and are never saved, which is why the table must still be empty
        // after the loop.
        if (refus.Accepte())
            continue;
        std::unique_ptr<TEvaluationMatiere> e(
            NouvelleEvaluation(1, kAjMaths, QStringLiteral("3 A"), QString(), kAjProfA));
        const TRefusEvaluation enregistre = EnregistreSaisieEvaluation(liste, e.get(), s);
        EXPECT_EQ(enregistre.Champ, c.champ);
        EXPECT_EQ(liste.Count(), 0);
        // The evaluation must not be half filled: the input carries a type and competence 101 in
        // most rows, and neither may be copied before all the rules have passed.
        EXPECT_TRUE(e->Libelle.isEmpty());
        EXPECT_EQ(e->TypeEvaluation, 0);
        EXPECT_FALSE(e->HasCompetence(nullptr));
        EXPECT_FALSE(e->HasListeCompetences());
    }
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE")), 0);
}

TEST_F(AjoutEvaluation, ANewEvaluationIsDatedTodayWithoutKindAndSavedAsTyped)
{
    std::unique_ptr<TEvaluationMatiere> e(
        NouvelleEvaluation(2, kAjMaths, QStringLiteral("3 A"), QStringLiteral("B"), kAjProfA));
    EXPECT_EQ(e->DateEvaluation, TDateTime::EncodeDate(2025, 11, 3));
    EXPECT_EQ(e->TypeEvaluation, 0);
    EXPECT_EQ(e->PointMax, 0);
    // Number 0 and identifier -1 are the values before any save; the save below gives number 1 and
    // a stored identifier.
    EXPECT_EQ(e->EvaluationNum, 0);
    EXPECT_EQ(e->Id, -1);

    TEvaluationsMatiereProf liste(kAjAnnee, kAjProfA);
    // The leading zero is dropped on reading, so "025" is stored as 25.
    TSaisieEvaluation s = Saisie(kEvaluationMixte, "025", {101, 102});
    // Spaces count only when deciding whether a title is blank; around real text they are stored
    // as typed.
    s.Libelle = QStringLiteral("  Contrôle  ");
    ASSERT_TRUE(EnregistreSaisieEvaluation(liste, e.get(), s).Accepte());
    // Ownership is given up only after the accepted save, when the list holds the evaluation.
    TEvaluationMatiere *gardee = e.release();
    EXPECT_EQ(liste.Count(), 1);
    EXPECT_EQ(Ligne(gardee->Id), QStringLiteral("3/25/1"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LIBELLE FROM EVALUATION_MATIERE")).toString(),
              QStringLiteral("  Contrôle  "));
    // A second list is filled from the database, so these checks bear on what was stored and not
    // on the object still in memory.
    TEvaluationsMatiereProf relue(kAjAnnee, kAjProfA);
    ASSERT_EQ(relue.Count(), 1);
    EXPECT_EQ(relue.GetItem(0)->DateEvaluation, TDateTime::EncodeDate(2025, 10, 20));
    EXPECT_EQ(relue.GetItem(0)->PeriodeNum, 2);
    EXPECT_EQ(relue.GetItem(0)->SousClasse, QStringLiteral("B"));
    EXPECT_EQ(Liens(gardee->Id, 101) + Liens(gardee->Id, 102), 2);
}

// The kind decides POINT_MAX; the competence choice is stored whatever it is.
TEST_F(AjoutEvaluation, SwitchingKindStoresPointMaxZeroWithoutPoints)
{
    TEvaluationsMatiereProf liste(kAjAnnee, kAjProfA);
    TEvaluationMatiere *e = Cree(liste, kAjProfA, Saisie(kEvaluationMixte, "20", {101}));
    ASSERT_TRUE(e);
    const struct
    {
        const char *nom;
        int type;
        const char *cote;
        // Expected type, maximum and number. The first step types "20" but stores 0, because an
        // evaluation by competences has no points. The number stays 1 throughout: a change does
        // not renumber.
        const char *ligne;
    } etapes[] = {
        {"mixed to competences", kEvaluationCompetences, "20", "1/0/1"},
        {"competences to resources", kEvaluationRessources, "15", "2/15/1"},
        {"resources to mixed", kEvaluationMixte, "40", "3/40/1"},
        {"mixed to competences again", kEvaluationCompetences, "40", "1/0/1"},
    };
    for (const auto &etape : etapes) {
        SCOPED_TRACE(etape.nom);
        // Each step starts from a fresh reading, so it changes what the step before really stored.
        TEvaluationsMatiereProf relue(kAjAnnee, kAjProfA);
        TEvaluationMatiere *lue = relue.FindById(e->Id);
        ASSERT_TRUE(lue);
        ASSERT_TRUE(
            EnregistreSaisieEvaluation(relue, lue, Saisie(etape.type, etape.cote, {101, 102})).Accepte());
        EXPECT_EQ(Ligne(e->Id), QString::fromLatin1(etape.ligne));
        // The middle part of the expected text is the maximum: "2/15/1" gives 15. The object in
        // memory must agree with the row.
        EXPECT_EQ(lue->PointMax, QString::fromLatin1(etape.ligne).section(QLatin1Char('/'), 1, 1).toInt());
        EXPECT_EQ(Liens(e->Id, 101), 1);
        EXPECT_EQ(Liens(e->Id, 102), 1);
    }
}

TEST_F(AjoutEvaluation, ValidatingAgainNeverLinksACompetenceTwice)
{
    TEvaluationsMatiereProf liste(kAjAnnee, kAjProfA);
    // Competence 101 is given twice in the same input and must still produce one link.
    TEvaluationMatiere *e = Cree(liste, kAjProfA, Saisie(kEvaluationCompetences, "0", {101, 102, 101}));
    ASSERT_TRUE(e);
    const int id = e->Id;
    EXPECT_EQ(Liens(id, 101), 1);
    const struct
    {
        const char *nom;
        // A competence in the first list is linked; one in the second loses its link; one in
        // neither is left alone.
        QList<int> concernees, disponibles;
        int l101, l102, l103;
    } etapes[] = {
        {"same choice again", {101, 102}, {103}, 1, 1, 0},
        {"same choice a third time", {101, 102}, {103}, 1, 1, 0},
        {"103 chosen, 101 given back", {102, 103}, {101}, 0, 1, 1},
        {"nothing chosen", {}, {101, 102, 103}, 0, 0, 0},
    };
    // First the same loaded evaluation validated again and again, as the
    // workspace keeps it; then, read anew each time, an evaluation that an
    // older write left with two links to 101 and to 102, and one to 109, a
    // competence in neither list (retired, say), which stays.
    for (bool relire : {false, true}) {
        // The first pass ended with nothing chosen, so these five rows are the evaluation's only
        // links. Over the four steps the counts for 101, 102 and 103 go from 2, 2, 0 to 1, 1, 0,
        // then 1, 1, 0, then 0, 1, 1 and finally 0, 0, 0, while 109 stays at 1.
        if (relire)
            ExecSql(
                QStringLiteral("INSERT INTO EVALUATION_MATIERE_COMPETENCE (EVALUATIONMATIERE_COMPETENCEID, "
                               "EVALUATION_MATIERE_ID, COMPETENCE_MATIERE_ID) VALUES (900, %1, 101), (901, "
                               "%1, 101), (902, %1, 102), (903, %1, 102), (904, %1, 109)")
                    .arg(id));
        for (const auto &etape : etapes) {
            SCOPED_TRACE(std::string(etape.nom) + (relire ? " (read again)" : ""));
            // Declared outside the condition because the evaluation found in this list is used
            // until the end of the step; the list must live as long.
            std::unique_ptr<TEvaluationsMatiereProf> relue;
            TEvaluationMatiere *cible = e;
            TEvaluationsMatiere *dans = &liste;
            if (relire) {
                relue = std::make_unique<TEvaluationsMatiereProf>(kAjAnnee, kAjProfA);
                cible = relue->FindById(id);
                dans = relue.get();
            }
            ASSERT_TRUE(cible);
            ASSERT_TRUE(
                EnregistreSaisieEvaluation(
                    *dans, cible, Saisie(kEvaluationCompetences, "0", etape.concernees, etape.disponibles))
                    .Accepte());
            EXPECT_EQ(Liens(id, 101), etape.l101);
            EXPECT_EQ(Liens(id, 102), etape.l102);
            EXPECT_EQ(Liens(id, 103), etape.l103);
            EXPECT_EQ(Liens(id, 109), relire ? 1 : 0);
        }
    }
}

TEST_F(AjoutEvaluation, NumbersArePerTeacherAndTheLastDeletedNumberIsGivenAgain)
{
    TEvaluationsMatiereProf profA(kAjAnnee, kAjProfA);
    TEvaluationsMatiereProf profB(kAjAnnee, kAjProfB);
    QList<TEvaluationMatiere *> deA;
    for (int i = 0; i < 3; ++i)
        deA << Cree(profA, kAjProfA, Saisie(kEvaluationRessources, "20"));
    TEvaluationMatiere *deB = Cree(profB, kAjProfB, Saisie(kEvaluationRessources, "20"));
    ASSERT_TRUE(deA.at(2) && deB);
    EXPECT_EQ(deA.at(0)->EvaluationNum, 1);
    EXPECT_EQ(deA.at(2)->EvaluationNum, 3);
    EXPECT_EQ(deB->EvaluationNum, 1);

    // Numbers 1 and 2 remain, so the next evaluation is given 3 again. The deleted pointer is not
    // used after this call.
    SupprimeEvaluation(profA, deA.at(2));
    EXPECT_EQ(profA.Count(), 2);
    TEvaluationMatiere *suivante = Cree(profA, kAjProfA, Saisie(kEvaluationCompetences, "0"));
    ASSERT_TRUE(suivante);
    EXPECT_EQ(suivante->EvaluationNum, 3);
    EXPECT_EQ(Ligne(suivante->Id), QStringLiteral("1/0/3"));
    // Another workstation's list, read afresh, numbers after it; B's own go on.
    TEvaluationsMatiereProf autrePoste(kAjAnnee, kAjProfA);
    // This list reads numbers 1 to 3 from the database and goes on with 4, though the first list
    // was the one that created them.
    EXPECT_EQ(Cree(autrePoste, kAjProfA, Saisie(kEvaluationCompetences, "0"))->EvaluationNum, 4);
    EXPECT_EQ(Cree(profB, kAjProfB, Saisie(kEvaluationCompetences, "0"))->EvaluationNum, 2);
}

namespace {

// Rows of the evaluation in each table, then those of the rest.
QString EtatAjoutEval(int evaluationId)
{
    // Gives eight counts, two a table: the evaluation's own rows, then all the others. The second
    // of each pair shows whether a deletion reached too far. Levels carry no evaluation of their
    // own and are found through their result.
    QStringList out;
    for (const char *sql :
         {"SELECT COUNT(*) FROM EVALUATION_MATIERE WHERE EVALUATION_MATIERE_ID %1",
          "SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE WHERE EVALUATION_MATIERE_ID %1",
          "SELECT COUNT(*) FROM EVALUATION_ELEVE WHERE EVALUATION_MATIERE_ID %1",
          "SELECT COUNT(*) FROM EVALUATION_ELEVE_COMPETENCE c JOIN EVALUATION_ELEVE r ON "
          "r.EVALUATION_ELEVE_ID = c.EVALUATION_ELEVE_ID WHERE r.EVALUATION_MATIERE_ID %1"})
        for (const QString &condition : {QStringLiteral("= %1"), QStringLiteral("<> %1")})
            out << FirstValue(QString::fromLatin1(sql).arg(condition.arg(evaluationId))).toString();
    return out.join(QLatin1Char(' '));
}

// Two pupils' results with levels for the evaluation, one for the other.
void AjouteResultatsAjoutEval(int evaluationId, int autreId)
{
    // The results get fixed identifiers because the levels inserted next refer to them: 1 and 2
    // belong to the evaluation, 3 to the other one.
    ExecSql(
        QStringLiteral("INSERT INTO EVALUATION_ELEVE (EVALUATION_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                       "EVALUATION_MATIERE_ID, POINTS) VALUES (1, 41, %1, %2, '12'), (2, 42, %1, %2, 'NC'), "
                       "(3, 41, %1, %3, '5')")
            .arg(kAjAnnee)
            .arg(evaluationId)
            .arg(autreId));
    // Levels 1 and 2 hang on result 1, level 3 on result 2 and level 4 on result 3, which makes
    // three for the evaluation and one for the other.
    ExecSql(
        QStringLiteral("INSERT INTO EVALUATION_ELEVE_COMPETENCE (EVALUATION_ELEVE_COMPETENCE_ID, "
                       "EVALUATION_ELEVE_ID, COMPETENCE_MATIERE_ID, RESULTAT) VALUES (1, 1, 101, 1), (2, 1, "
                       "102, 4), (3, 2, 101, 2), (4, 3, 101, 3)"));
}

} // namespace

TEST_F(AjoutEvaluation, DeletingTakesLinksAndResultsAllOrNothing)
{
    // The row without a fault must stay last, since it really deletes the evaluation the other
    // rows need.
    const struct
    {
        const char *nom;
        const char *tableEnPanne; // null: no fault
    } cas[] = {
        {"the pupils' levels fail", "EVALUATION_ELEVE_COMPETENCE"},
        {"the pupils' results fail", "EVALUATION_ELEVE"},
        {"the links fail", "EVALUATION_MATIERE_COMPETENCE"},
        {"the evaluation's row fails", "EVALUATION_MATIERE"},
        {"no fault", nullptr},
    };
    TEvaluationsMatiereProf liste(kAjAnnee, kAjProfA);
    // One evaluation is created before the target and one after it, so its place in the middle of
    // the list can be checked after a failed deletion.
    TEvaluationMatiere *premiere = Cree(liste, kAjProfA, Saisie(kEvaluationMixte, "20", {101}));
    TEvaluationMatiere *e = Cree(liste, kAjProfA, Saisie(kEvaluationMixte, "20", {101, 102}));
    TEvaluationMatiere *derniere = Cree(liste, kAjProfA, Saisie(kEvaluationCompetences, "0", {101}));
    ASSERT_TRUE(premiere && e && derniere);
    // Kept apart because the evaluation itself may not be read once it is deleted.
    const int id = e->Id;
    AjouteResultatsAjoutEval(id, premiere->Id);
    const QString avant = EtatAjoutEval(id);
    // In pairs: 1 evaluation against 2 others, 2 links against 1 + 1, 2 results against 1, 3
    // levels against 1.
    ASSERT_EQ(avant, QStringLiteral("1 2 2 2 2 1 3 1"));
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        if (!c.tableEnPanne) {
            SupprimeEvaluation(liste, e);
            EXPECT_EQ(EtatAjoutEval(id), QStringLiteral("0 2 0 2 0 1 0 1"));
            EXPECT_EQ(liste.Count(), 2);
            // Nothing may be left waiting: a later save of the list must not find this deletion
            // still to do.
            EXPECT_TRUE(liste.Deleted.isEmpty());
            EXPECT_FALSE(liste.IsModified());
            continue;
        }
        // EXPECT_THROW records a failure and goes on, so the fault is removed below even when the
        // deletion behaves unexpectedly, and the next case starts without it.
        InstallePanneEvaluation(c.tableEnPanne, "DELETE");
        EXPECT_THROW(SupprimeEvaluation(liste, e), EDistributor);
        RetirePanneEvaluation(c.tableEnPanne);
        // Whichever table refuses, rows already deleted from the other tables must be back.
        EXPECT_EQ(EtatAjoutEval(id), avant);
        // Shown where it was, as stored: the teacher may try again.
        ASSERT_EQ(liste.Count(), 3);
        // The very same object must be back at index 1, not a copy and not at the end.
        EXPECT_EQ(liste.GetItem(1), e);
        EXPECT_EQ(e->Id, id);
        EXPECT_EQ(e->State, osNoChange);
        EXPECT_TRUE(liste.Deleted.isEmpty());
        EXPECT_FALSE(liste.IsModified());
    }
}

// A save the database refuses leaves the evaluation, its links and its list
// as they were; the same input then goes through once the fault is gone.
TEST_F(AjoutEvaluation, ARefusedSaveLeavesTheEvaluationAsItWas)
{
    TEvaluationsMatiereProf liste(kAjAnnee, kAjProfA);
    TEvaluationMatiere *stockee = Cree(liste, kAjProfA, Saisie(kEvaluationMixte, "20", {101, 102}));
    ASSERT_TRUE(stockee);
    const struct
    {
        const char *nom;
        bool nouvelle;
        const char *table;
        const char *quand;
    } cas[] = {
        {"new, its row fails", true, "EVALUATION_MATIERE", "INSERT"},
        {"new, its links fail", true, "EVALUATION_MATIERE_COMPETENCE", "INSERT"},
        {"changed, its row fails", false, "EVALUATION_MATIERE", "UPDATE"},
        {"changed, a new link fails", false, "EVALUATION_MATIERE_COMPETENCE", "INSERT"},
        {"changed, a removed link fails", false, "EVALUATION_MATIERE_COMPETENCE", "DELETE"},
    };
    // Against the stored evaluation, this input changes the kind, adds 103, removes 101 and keeps
    // 102. A change therefore needs an UPDATE, an INSERT and a DELETE, so each fault in the table
    // is met.
    const TSaisieEvaluation saisie = Saisie(kEvaluationCompetences, "0", {102, 103}, {101});
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const QString avant = EtatAjoutEval(stockee->Id);
        const int evaluations = Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE"));
        // Owns the new evaluation until a save succeeds; for a changed one it stays empty, since
        // the list already holds that object.
        std::unique_ptr<TEvaluationMatiere> nouvelle;
        TEvaluationMatiere *e = stockee;
        if (c.nouvelle) {
            nouvelle.reset(
                NouvelleEvaluation(1, kAjMaths, QStringLiteral("3 A"), QStringLiteral("A"), kAjProfA));
            e = nouvelle.get();
        }
        const QString libelle = e->Libelle;
        const int pointMax = e->PointMax;
        // For a new evaluation the number is 0 and the identifier -1. Both must come back even
        // when its row went in and only the links failed.
        const int numero = e->EvaluationNum;
        const int id = e->Id;
        QStringList liens;
        e->ListeCompetences(liens, true);

        InstallePanneEvaluation(c.table, c.quand);
        EXPECT_THROW(EnregistreSaisieEvaluation(liste, e, saisie), EDistributor);
        RetirePanneEvaluation(c.table);
        EXPECT_EQ(EtatAjoutEval(stockee->Id), avant);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE")), evaluations);
        EXPECT_EQ(e->Libelle, libelle);
        EXPECT_EQ(e->PointMax, pointMax);
        EXPECT_EQ(e->EvaluationNum, numero);
        EXPECT_EQ(e->Id, id);
        QStringList liensApres;
        e->ListeCompetences(liensApres, true);
        EXPECT_EQ(liensApres, liens);
        // A new evaluation must not remain in the list after the failure, and a changed one must
        // not drop out of it.
        EXPECT_EQ(liste.Items.contains(e), !c.nouvelle);
        EXPECT_FALSE(liste.IsModified());
        if (!c.nouvelle)
            EXPECT_EQ(e->State, osNoChange);

        // Once the fault is gone the same input is saved, once.
        ASSERT_TRUE(EnregistreSaisieEvaluation(liste, e, saisie).Accepte());
        if (c.nouvelle) {
            // The list holds it now; keeping ownership here would destroy it a second time.
            nouvelle.release();
            // There is one teacher and no deletion, so numbers follow the count: the stored
            // evaluation is 1, the new ones 2 and 3. A failed attempt uses up no number.
            EXPECT_EQ(e->EvaluationNum, liste.Count());
        }
        // Only type and maximum are compared, since the number differs from case to case.
        EXPECT_EQ(Ligne(e->Id).section(QLatin1Char('/'), 0, 1), QStringLiteral("1/0"));
        EXPECT_EQ(Liens(e->Id, 101), 0);
        EXPECT_EQ(Liens(e->Id, 102), 1);
        EXPECT_EQ(Liens(e->Id, 103), 1);
        // Without this return to mixed, 20 points and links to 101 and 102, the next change would
        // have no link to add or remove, and its fault would never be met.
        if (!c.nouvelle) {
            // Back to the first state for the next case.
            ASSERT_TRUE(
                EnregistreSaisieEvaluation(liste, e, Saisie(kEvaluationMixte, "20", {101, 102}, {103}))
                    .Accepte());
            EXPECT_EQ(Liens(e->Id, 101) + Liens(e->Id, 102) + Liens(e->Id, 103), 2);
        }
    }
}
