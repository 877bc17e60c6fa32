/*
 * Tests the grade rules of one pupil's report card: which texts the setters accept, what counts as
 * a failure, and how totals, percentages and letters are worked out. The fixture inserts subjects
 * and a three-period model, opens a TEcole on them, saves a class definition made from the model
 * and creates the card. From there the tests change rules and grades on the in-memory objects and
 * compare the card's answers with hand-worked figures. Rows of a table run on the same card one
 * after the other, so each row must set again the rules and grades it depends on.
 */
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace BulletinsBuilder;

namespace {

// Must not be 2020: AnnualTotalsOverTheCountedPeriods shows that year leaving period 1 out of the
// totals unless TYPE_PO is 1.
constexpr int kAnneeCotes = 2024;

// Each number serves both as the subject's id and as its class-subject id, so Ligne() can look a
// line up by class subject while SubjectsBetweenTwoBoundsExcluded compares MATIEREID with the same
// constants. Unscoped, so the values pass as plain int arguments.
enum : int {
    kCotesMaths = 9201,
    kCotesFrancais = 9202,
    kCotesGym = 9203,
};

// One pupil's card of three periods of 20 points (behaviour graded on 10),
// with three class subjects; each test sets the rules it needs in memory.
class CotesBulletin : public ::testing::Test
{
protected:
    // The order matters: schemas come before the data module, and the subjects, class subjects and
    // model are inserted before the TEcole that will look them up. The class definition is then
    // made and saved before the pupil's card is created from it.
    CotesBulletin()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 4, .year = kAnneeCotes});
        const EleveGrille premier = PremierEleveGeneral(kAnneeCotes);
        eleveId = premier.eleveId;
        classe = premier.classe;
        grille = premier.grille;
        InsereMatiere({kCotesMaths, QStringLiteral("Mathématiques"), 0, 0, {}, {}});
        InsereMatiere({kCotesFrancais, QStringLiteral("Français"), 0, 0, {}, {}});
        InsereMatiere({kCotesGym, QStringLiteral("Éducation physique"), 0, 0, {}, {}});
        InsereMatieresClasse(classe, grille, kAnneeCotes,
                             {{kCotesMaths, kCotesMaths, 1, 0, 0, 0, false},
                              {kCotesFrancais, kCotesFrancais, 2, 0, 0, 0, false},
                              {kCotesGym, kCotesGym, 3, 0, 0, 0, false}});
        InsereModele(
            {320, QStringLiteral("Secondaire"), 0, TroisPeriodes(kAnneeCotes), {}, false, false, {}});
        // Opened after the inserts so that model 320 and the class subjects can be found through
        // it. RecreeCarte builds its replacement with the same arguments, so change both together.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeCotes, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        definitions->CreeDepuisModele(classe, grille, ecole->GetModelesBulletins()->FindById(320));
        // EXPECT and not ASSERT, because a fatal assertion returns from the function with a value,
        // which a constructor does not allow. After a failed save the set-up therefore still goes
        // on to create the card.
        EXPECT_TRUE(definitions->Save());
        carte = eleve->CreeBulletin();
    }
    // GlobalParams and the clock outlive the fixture, so values set by one test would otherwise
    // change the totals and means of the next. Resetting them here also covers a test that stops
    // early.
    ~CotesBulletin() override
    {
        GlobalParams.TYPE_PO = 0;
        GlobalParams.POURC_OME = false;
        Clock::Reset();
    }

    // Has no check for a missing period or subject: the number must be one of the card's periods
    // (1 to 3, or 1 to 7 after RecreeCarte(331)) and the subject one of the three inserted above.
    TBulletinEleveMatiere *Ligne(int periode, int matiere = kCotesMaths) const
    {
        return carte->GetPeriodes()->GetByNum(periode)->GetMatieres()->GetByMatiereClasseId(matiere);
    }
    // The model holds TYPE_TOTAL, the calculation type, and the period types. Changes made through
    // this pointer stay in memory for the rest of the test and are dropped when the school object
    // is replaced.
    TModeleBulletin *Modele() const { return carte->GetModeleBulletin(); }
    // The class's own definition of a period, as opposed to the model's: the maximum COTE_TOTAL
    // and the behaviour kind TYPE_COTE_COMPORT are set here, whereas the period type is set on the
    // model by TypePeriode.
    TClasseBulletinPeriode *Definition(int periode) const
    {
        return carte->ClasseBulletin->GetPeriodes()->FindByNum(periode);
    }
    // In the tests below, type 4 is a retake period, which stays out of the annual total; types 2
    // and 3 take the class subject's MAX_BILAN and MAX_BILAN2 as maximum instead of MAX_PERIODE.
    void TypePeriode(int periode, int type) const
    {
        Modele()->GetPeriodes()->FindByNum(periode)->TYPE_PERIODE = static_cast<std::uint8_t>(type);
    }
    // Sets the text and the split list together, since both are held by the school and must agree.
    // "ABS, Dis" gives the entries "ABS" and "Dis", the blank trimmed. An empty text still splits
    // into one empty entry, and HasCodesNC is expected to answer false then.
    void CodesNC(const QString &codes) const
    {
        ecole->CodesNC = codes;
        ecole->ListeCodesNC.clear();
        for (const QString &c : codes.split(QLatin1Char(',')))
            ecole->ListeCodesNC << c.trimmed();
    }
    // The subject's grades of periods 1 to 3.
    void Cotes(const QStringList &cotes, int matiere = kCotesMaths) const
    {
        // Writes COTE directly, past the checks of SetCote, so any text can be planted. A list
        // shorter than three leaves the later periods as they were: to clear them, pass empty
        // strings.
        for (int i = 0; i < cotes.size(); ++i)
            Ligne(i + 1, matiere)->COTE = cotes.at(i);
    }

    // The card made again from another model: the year read again, the
    // grid's definition and the pupil's card replaced.
    void RecreeCarte(int modele)
    {
        // Rows go from the most detailed table to the most general, the pupil's before the
        // class's, so that the definition and card created below start with no leftovers of the
        // previous model.
        for (const char *table : {"BULLETIN_ELEVE_MATIERE", "BULLETIN_ELEVE_PERIODE", "BULLETIN_ELEVE",
                                  "BULLETIN_CLASSE_PERIODE", "BULLETIN_CLASSE"})
            ExecSql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // Both raw pointers are dropped before the school object they were reached through is
        // destroyed. Any line, model or definition pointer a test took earlier is stale from here
        // on and must be fetched again.
        carte = nullptr;
        eleve = nullptr;
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeCotes, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // Same sequence as in the constructor. The model must already have been inserted by the
        // caller, because it is looked up by id in the newly opened school.
        eleve = ecole->GetEleveById(eleveId);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        definitions->CreeDepuisModele(classe, grille, ecole->GetModelesBulletins()->FindById(modele));
        EXPECT_TRUE(definitions->Save());
        carte = eleve->CreeBulletin();
    }

    // Declared before ecole, so it is destroyed after it: members go in reverse order, and the
    // data module is still there while the school object is torn down.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // Not owned here: eleve comes from ecole and carte from eleve, and nothing in the fixture
    // deletes them.
    TEleve *eleve = nullptr;
    int eleveId = 0;
    QString classe, grille;
    TBulletinEleve *carte = nullptr;
};

// Picks both the setter that is called and the field that is checked afterwards.
enum class Champ { Cote, Comportement, AT, Cote3 };

// In the table below, refusals by SetCote and SetCote3 carry this text, as do behaviour and
// work-attitude values refused where a number is expected. The other text is for behaviour and
// attitude values missing from a list of codes. The comparison is exact.
const char *const kIncorrecte = "La valeur introduite est incorrecte";
const char *const kInconnue = "Valeur inconnue";

// For an accepted value the stored text is the normalised one: codes go to upper case, and "N.C.",
// "-" and "m" all become "NC", while a number keeps its typed form ("12,50" stays "12,50"). For a
// refused value the message must match and the field must keep what it held.
TEST_F(CotesBulletin, SettersStoreOrRefuseByTheRulesOfTheCard)
{
    const struct
    {
        Champ champ;
        const char *valeur;
        // Exactly one of this and the next field is set in a row, and that choice decides which
        // branch of checks runs.
        const char *stockee; // null: refused with `erreur`
        const char *erreur;
        int typeCalcul;
        int typePeriode;
        // Governs more than the behaviour grade: with calculation type 11 the third grade follows
        // it too. Kind 1 accepts "12" there, whereas kind 2 refuses "12" and accepts "tb".
        int typeComportement;
        // With calculation types 10 and 12, a class subject of type 1 is graded in letters. The
        // subject's own type can lift that: under type 12, "12" is accepted when typeMatiere is 6.
        int typeMatiereClasse;
        int typeMatiere;
        // The period maximum. At 0 even "5" is refused, yet "NC" is still accepted.
        double coteTotale;
        const char *codesNC;
    } cases[] = {
        // Numbers within the period maximum, as typed.
        {Champ::Cote, "20", "20", nullptr, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote, "0", "0", nullptr, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote, "12,50", "12,50", nullptr, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote, "20,5", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote, "-1", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 20, ""},
        // Only the plain number form is a number.
        {Champ::Cote, "1e1", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote, "inf", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote, "nan", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote, "0x10", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote, "1,2,3", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 20, ""},
        // Not graded, any case.
        {Champ::Cote, "nc", "NC", nullptr, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote, "N.C.", "NC", nullptr, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote, "-", "NC", nullptr, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote, "m", "NC", nullptr, 0, 1, 1, 0, 0, 20, ""},
        // A period without maximum takes no number.
        {Champ::Cote, "5", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 0, ""},
        {Champ::Cote, "NC", "NC", nullptr, 0, 1, 1, 0, 0, 0, ""},
        // Letter subjects.
        {Champ::Cote, "tb", "TB", nullptr, 10, 1, 1, 1, 0, 20, ""},
        {Champ::Cote, "12", nullptr, kIncorrecte, 10, 1, 1, 1, 0, 20, ""},
        {Champ::Cote, "b", "B", nullptr, 12, 1, 1, 1, 0, 20, ""},
        {Champ::Cote, "12", "12", nullptr, 12, 1, 1, 1, 6, 20, ""},
        // Codes of the period types.
        {Champ::Cote, "v", "V", nullptr, 0, 9, 1, 0, 0, 20, ""},
        {Champ::Cote, "eca", "ECA", nullptr, 0, 9, 1, 0, 0, 20, ""},
        {Champ::Cote, "o", nullptr, kIncorrecte, 0, 9, 1, 0, 0, 20, ""},
        {Champ::Cote, "o", "O", nullptr, 0, 5, 1, 0, 0, 20, ""},
        {Champ::Cote, "tb", "TB", nullptr, 0, 7, 1, 0, 0, 20, ""},
        {Champ::Cote, "s", nullptr, kIncorrecte, 0, 7, 1, 0, 0, 20, ""},
        // The school's codes.
        {Champ::Cote, "abs", "ABS", nullptr, 0, 1, 1, 0, 0, 20, "ABS, Dis"},
        {Champ::Cote, "dis", "DIS", nullptr, 0, 1, 1, 0, 0, 20, "ABS, Dis"},
        {Champ::Cote, "abs", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 20, ""},
        // Third grade.
        {Champ::Cote3, "15", "15", nullptr, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote3, "25", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote3, "abs", "ABS", nullptr, 0, 1, 1, 0, 0, 20, "ABS"},
        {Champ::Cote3, "m", "NC", nullptr, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Cote3, "12", "12", nullptr, 11, 1, 1, 0, 0, 20, ""},
        {Champ::Cote3, "tb", "TB", nullptr, 11, 1, 2, 0, 0, 20, ""},
        {Champ::Cote3, "12", nullptr, kIncorrecte, 11, 1, 2, 0, 0, 20, ""},
        {Champ::Cote3, "i", "I", nullptr, 12, 1, 1, 0, 0, 20, ""},
        // Behaviour, by kind; the school's codes do not apply.
        {Champ::Comportement, "10", "10", nullptr, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Comportement, "10,5", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Comportement, "nc", "NC", nullptr, 0, 1, 1, 0, 0, 20, ""},
        {Champ::Comportement, "abs", nullptr, kIncorrecte, 0, 1, 1, 0, 0, 20, "ABS"},
        {Champ::Comportement, "tb", "TB", nullptr, 0, 1, 2, 0, 0, 20, ""},
        {Champ::Comportement, "x", nullptr, kInconnue, 0, 1, 2, 0, 0, 20, ""},
        {Champ::Comportement, "m", "NC", nullptr, 0, 1, 2, 0, 0, 20, ""},
        {Champ::Comportement, "eca", "ECA", nullptr, 0, 1, 3, 0, 0, 20, ""},
        {Champ::Comportement, "b", nullptr, kInconnue, 0, 1, 3, 0, 0, 20, ""},
        {Champ::Comportement, "5", nullptr, kInconnue, 0, 1, 0, 0, 0, 20, ""},
        // Work attitude, by calculation type.
        {Champ::AT, "s", "S", nullptr, 3, 1, 1, 0, 0, 20, ""},
        {Champ::AT, "v", nullptr, kInconnue, 3, 1, 1, 0, 0, 20, ""},
        {Champ::AT, "n.c.", "NC", nullptr, 3, 1, 1, 0, 0, 20, ""},
        {Champ::AT, "10", "10", nullptr, 9, 1, 1, 0, 0, 20, ""},
        {Champ::AT, "11", nullptr, kIncorrecte, 9, 1, 1, 0, 0, 20, ""},
        {Champ::AT, "20", "20", nullptr, 13, 1, 1, 0, 0, 20, ""},
        {Champ::AT, "21", nullptr, kIncorrecte, 13, 1, 1, 0, 0, 20, ""},
        {Champ::AT, "tb", "TB", nullptr, 0, 1, 1, 0, 0, 20, ""},
        {Champ::AT, "v", nullptr, kInconnue, 0, 1, 1, 0, 0, 20, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.valeur) + " type " + std::to_string(c.typeCalcul) + " periode " +
                     std::to_string(c.typePeriode) + " comportement " + std::to_string(c.typeComportement));
        // The same line and definition serve all rows, so every rule is written again here,
        // defaults included. A rule left out would carry over from the row before.
        TBulletinEleveMatiere *l = Ligne(1);
        Modele()->TYPE_TOTAL = c.typeCalcul;
        TypePeriode(1, c.typePeriode);
        Definition(1)->TYPE_COTE_COMPORT = static_cast<std::uint8_t>(c.typeComportement);
        Definition(1)->COTE_TOTAL = static_cast<float>(c.coteTotale);
        l->MatiereClasse->TYPE_MATIERE = static_cast<std::uint8_t>(c.typeMatiereClasse);
        l->MatiereClasse->Matiere->TYPE_MATIERE = c.typeMatiere;
        CodesNC(QString::fromLatin1(c.codesNC));
        // Address of the field the chosen setter writes to, used to plant a known text before the
        // call and to read the result after it.
        QString *champ = c.champ == Champ::Cote           ? &l->COTE
                         : c.champ == Champ::Comportement ? &l->COTE_COMPORTEMENT
                         : c.champ == Champ::AT           ? &l->COTE_AT
                                                          : &l->COTE_3;
        *champ = QStringLiteral("avant");
        // The texts are UTF-8 and use the decimal comma, as the setters expect it.
        const QString valeur = QString::fromUtf8(c.valeur);
        QString erreur;
        try {
            switch (c.champ) {
            case Champ::Cote:
                l->SetCote(valeur);
                break;
            case Champ::Comportement:
                l->SetCoteComportement(valeur);
                break;
            case Champ::AT:
                l->SetCoteAT(valeur);
                break;
            case Champ::Cote3:
                l->SetCote3(valeur);
                break;
            }
        } catch (const EIncorrectValue &e) {
            // Only this exception type counts as a refusal; another one would escape and fail the
            // test. When nothing is thrown, erreur stays empty, which is what the accepting rows
            // check.
            erreur = e.Message();
        }
        if (c.stockee) {
            EXPECT_TRUE(erreur.isEmpty()) << erreur.toStdString();
            EXPECT_EQ(*champ, QString::fromUtf8(c.stockee));
        } else {
            EXPECT_EQ(erreur, QString::fromUtf8(c.erreur));
            // The planted text must survive, which shows that the setter refuses before it writes.
            EXPECT_EQ(*champ, QStringLiteral("avant"));
        }
    }
}

// Empty text is a way to remove a grade, not a value to check. Behaviour kind 0 is chosen because
// it refuses a value such as "5" in the table above, and clearing must work even there.
TEST_F(CotesBulletin, EmptyTextClearsEveryGrade)
{
    TBulletinEleveMatiere *l = Ligne(1);
    l->COTE = l->COTE_3 = l->COTE_AT = l->COTE_COMPORTEMENT = QStringLiteral("12");
    Definition(1)->TYPE_COTE_COMPORT = 0;
    l->SetCote(QString());
    l->SetCote3(QString());
    l->SetCoteAT(QString());
    l->SetCoteComportement(QString());
    EXPECT_TRUE(l->COTE.isEmpty());
    EXPECT_TRUE(l->COTE_3.isEmpty());
    EXPECT_TRUE(l->COTE_AT.isEmpty());
    EXPECT_TRUE(l->COTE_COMPORTEMENT.isEmpty());
}

// SEUIL 50 caps the year's total of a class subject of type 3.
TEST_F(CotesBulletin, CumulativeCapCountsTheYearsTotal)
{
    // The cap is set through the line of period 2 but holds for period 3 as well, since the lines
    // of one subject share their MatiereClasse.
    TBulletinEleveMatiere *l = Ligne(2);
    l->MatiereClasse->TYPE_MATIERE = 3;
    l->MatiereClasse->SEUIL = 50;
    Cotes({QStringLiteral("20"), QStringLiteral("20")});
    QString aide;
    // The grade passed in is taken off the year's total before the room left is worked out. Here
    // the total is 20 + 20 = 40, less the 20 being replaced, so 50 - 20 leaves 30. With "NC"
    // nothing comes off and 50 - 40 leaves 10.
    l->GetAideCumul(QStringLiteral("20"), aide);
    EXPECT_EQ(aide, QStringLiteral("La cote doit être comprise entre 0 et 30"));
    l->GetAideCumul(QStringLiteral("NC"), aide);
    EXPECT_EQ(aide, QStringLiteral("La cote doit être comprise entre 0 et 10"));
    // One point over the room of 30. The refused grade must leave the stored 20 in place, which
    // also keeps the total at 40 for the next call.
    EXPECT_THROW(l->SetCote(QStringLiteral("31")), EIncorrectValue);
    EXPECT_EQ(l->COTE, QStringLiteral("20"));
    l->SetCote(QStringLiteral("30"));
    EXPECT_EQ(l->COTE, QStringLiteral("30"));
    // A grade of a retake period is not in the total: nothing comes off it.
    TypePeriode(3, 4);
    Ligne(3)->COTE = QStringLiteral("15");
    // The total is now 20 + 30 = 50, the whole cap, and the 15 of this retake period is not part
    // of it. Taking the 15 off would wrongly leave room for 15 points; with nothing taken off,
    // only 0 fits.
    EXPECT_THROW(Ligne(3)->SetCote(QStringLiteral("1")), EIncorrectValue);
    Ligne(3)->SetCote(QStringLiteral("0"));
    EXPECT_EQ(Ligne(3)->COTE, QStringLiteral("0"));
}

// Failing means strictly below half of the maximum: 10 of 20 passes and 9,99 fails. Codes and
// empty text do not fail, except "N" in a period of type 9. The last group checks EstSousSoixante,
// which holds from half up to but not including 60 %: 10 and 11,9 are in, 9,9 and 12 are out.
TEST_F(CotesBulletin, FailuresAtTheirBoundaries)
{
    enum class Test { Echec, Cote3, Comportement, AT, SousSoixante };
    const struct
    {
        Test test;
        const char *cote;
        // Moves the boundary. Type 5 measures against MAX_PERIODE, so half of 40 makes 19,9 a
        // failure. Type 13 puts work attitude on 20, so 9,9 fails there, where type 0 has its
        // limit at 5.
        int typeCalcul;
        int typePeriode;
        // Kind 1 grades in numbers on 10, so 4,9 fails. Under kind 2 the same sort of number is
        // not a failure, for behaviour or, with calculation type 0, for work attitude.
        int typeComportement;
        bool echec;
    } cases[] = {
        {Test::Echec, "10", 0, 1, 1, false},
        {Test::Echec, "9,99", 0, 1, 1, true},
        {Test::Echec, "9,996", 0, 1, 1, false}, // counts as 10,0
        {Test::Echec, "NC", 0, 1, 1, false},
        {Test::Echec, "", 0, 1, 1, false},
        {Test::Echec, "TB", 0, 1, 1, false},
        {Test::Echec, "N", 0, 9, 1, true},
        {Test::Echec, "V", 0, 9, 1, false},
        {Test::Echec, "N", 0, 5, 1, false},
        {Test::Echec, "19,9", 5, 1, 1, true}, // MAX_PERIODE 40
        {Test::Echec, "20", 5, 1, 1, false},
        {Test::Cote3, "9", 0, 1, 1, true},
        {Test::Cote3, "10", 0, 1, 1, false},
        {Test::Cote3, "TB", 0, 1, 1, false},
        {Test::Comportement, "5", 0, 1, 1, false},
        {Test::Comportement, "4,9", 0, 1, 1, true},
        {Test::Comportement, "4", 0, 1, 2, false},
        {Test::AT, "4,9", 0, 1, 1, true},
        {Test::AT, "9,9", 13, 1, 2, true},
        {Test::AT, "10", 13, 1, 2, false},
        {Test::AT, "1", 0, 1, 2, false},
        {Test::SousSoixante, "12", 0, 1, 1, false},
        {Test::SousSoixante, "11,9", 0, 1, 1, true},
        {Test::SousSoixante, "10", 0, 1, 1, true},
        {Test::SousSoixante, "9,9", 0, 1, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.cote) + " test " + std::to_string(static_cast<int>(c.test)) + " type " +
                     std::to_string(c.typeCalcul));
        TBulletinEleveMatiere *l = Ligne(1);
        // Set for all rows although only those of calculation type 5 should react to it: the type
        // 0 rows also show that this 40 does not replace the period maximum of 20.
        l->MatiereClasse->MAX_PERIODE = 40;
        Modele()->TYPE_TOTAL = c.typeCalcul;
        TypePeriode(1, c.typePeriode);
        Definition(1)->TYPE_COTE_COMPORT = static_cast<std::uint8_t>(c.typeComportement);
        const QString cote = QString::fromUtf8(c.cote);
        bool echec = false;
        switch (c.test) {
        case Test::Echec:
            l->COTE = cote;
            echec = l->IsEchec();
            break;
        case Test::Cote3:
            l->COTE_3 = cote;
            echec = l->IsEchecCote3();
            break;
        case Test::Comportement:
            l->COTE_COMPORTEMENT = cote;
            echec = l->IsEchecComportement();
            break;
        case Test::AT:
            l->COTE_AT = cote;
            echec = l->IsEchecAT();
            break;
        case Test::SousSoixante:
            l->COTE = cote;
            echec = l->EstSousSoixante();
            break;
        }
        EXPECT_EQ(echec, c.echec);
    }
}

// Counts subjects below half of 20. At first only maths with 9 fails: 10 is exactly half and NC is
// no grade. Giving gym a 2 then brings the count to 2.
TEST_F(CotesBulletin, FailedLinesOfAPeriod)
{
    Ligne(1, kCotesMaths)->COTE = QStringLiteral("9");
    Ligne(1, kCotesFrancais)->COTE = QStringLiteral("10");
    Ligne(1, kCotesGym)->COTE = QStringLiteral("NC");
    EXPECT_EQ(carte->GetPeriodes()->GetByNum(1)->GetNbEchecs(), 1);
    Ligne(1, kCotesGym)->COTE = QStringLiteral("2");
    EXPECT_EQ(carte->GetPeriodes()->GetByNum(1)->GetNbEchecs(), 2);
}

TEST_F(CotesBulletin, HelpTextsByBehaviourKind)
{
    const struct
    {
        int type;
        const char *aide;
    } cases[] = {
        {1,
         "La cote doit être comprise entre 0 et 10.\n\nPour ne pas coter cette matiere tapez le code : NC"},
        {2, "I (Insatisfaisant)\nF (Faible)\nS (Satifaisant)\nB (Bon)\nTB (Très bon)\n"},
        {3, "V - N - ECA"},
        {0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        Definition(1)->TYPE_COTE_COMPORT = static_cast<std::uint8_t>(c.type);
        // Planted text shows that the output is replaced, not appended to, and that kind 0, which
        // has no help, empties it.
        QString aide = QStringLiteral("avant");
        carte->GetPeriodes()->GetByNum(1)->GetAideCoteComportement(aide);
        EXPECT_EQ(aide, QString::fromUtf8(c.aide));
    }
}

// GetCoteMax goes by the period type alone, while GetCoteMaxPeriode uses the class subject's
// maxima only under calculation type 5. The last row separates them: for period type 2 under type
// 0, the first gives MAX_BILAN 60 and the second the period's own 20. A retake period gives 0 for
// both under type 5.
TEST_F(CotesBulletin, MaximaAndSchoolCodes)
{
    TBulletinEleveMatiere *l = Ligne(1);
    l->MatiereClasse->MAX_PERIODE = 40;
    l->MatiereClasse->MAX_BILAN = 60;
    l->MatiereClasse->MAX_BILAN2 = 80;
    const struct
    {
        int typePeriode;
        int typeCalcul;
        float max;
        float maxPeriode;
    } cases[] = {{1, 5, 40, 40}, {2, 5, 60, 60}, {3, 5, 80, 80}, {4, 5, 0, 0}, {2, 0, 60, 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typePeriode);
        TypePeriode(1, c.typePeriode);
        Modele()->TYPE_TOTAL = c.typeCalcul;
        EXPECT_EQ(l->GetCoteMax(), c.max);
        EXPECT_EQ(l->GetCoteMaxPeriode(), c.maxPeriode);
    }
    CodesNC(QString());
    EXPECT_FALSE(l->HasCodesNC());
    EXPECT_FALSE(l->EstCodeNC(QStringLiteral("ABS")));
    CodesNC(QStringLiteral("ABS, Dis"));
    EXPECT_TRUE(l->HasCodesNC());
    // School codes match in any case but only as a whole: "dis" finds "Dis", and "DI" does not.
    EXPECT_TRUE(l->EstCodeNC(QStringLiteral("dis")));
    EXPECT_FALSE(l->EstCodeNC(QStringLiteral("DI")));
    // A SEUIL of 0 means that the class subject has no threshold.
    l->MatiereClasse->SEUIL = 0;
    EXPECT_FALSE(l->HasSeuil());
    l->MatiereClasse->SEUIL = 3;
    EXPECT_TRUE(l->HasSeuil());
}

// A period without a usable grade loses its maximum as well as its points: 14, NC, 8 make 22 on
// 40, not on 60. Sums are shown to one decimal, so 12,75 + 8 is 20,8. With calculation type 12 the
// third grade counts beside the first: 14 + 16 make 30 on 40.
TEST_F(CotesBulletin, AnnualTotalsOverTheCountedPeriods)
{
    const struct
    {
        const char *nom;
        // Under type 6, periods 2 and 3 count as one. If the third is better, their mean is used:
        // 14 + (8 + 12) / 2 = 24 on 40. If not, the third is dropped: 14 + 8 = 22. Without a grade
        // in the second, the third does not count either, leaving 14 on 20.
        int typeCalcul;
        int types[3]; // period types
        const char *cotes[3];
        const char *cotes3[3];
        int annee;
        int typePo;
        float total;
        float max;
    } cases[] = {
        {"plain", 0, {1, 1, 1}, {"14", "NC", "8"}, {"", "", ""}, kAnneeCotes, 0, 22, 40},
        {"shown digits", 0, {1, 1, 1}, {"12,75", "", "8"}, {"", "", ""}, kAnneeCotes, 0, 20.8F, 40},
        {"retake left out", 0, {1, 1, 4}, {"14", "10", "8"}, {"", "", ""}, kAnneeCotes, 0, 24, 40},
        {"type 6 left out", 0, {1, 6, 1}, {"14", "10", "8"}, {"", "", ""}, kAnneeCotes, 0, 22, 40},
        {"2020 without period 1", 0, {1, 1, 1}, {"14", "10", "8"}, {"", "", ""}, 2020, 0, 18, 40},
        {"2020 organising body 1", 0, {1, 1, 1}, {"14", "10", "8"}, {"", "", ""}, 2020, 1, 32, 60},
        {"third grades", 12, {1, 1, 4}, {"14", "", ""}, {"16", "NC", "5"}, kAnneeCotes, 0, 30, 40},
        {"type 6 improvement", 6, {1, 1, 1}, {"14", "8", "12"}, {"", "", ""}, kAnneeCotes, 0, 24, 40},
        {"type 6 no improvement", 6, {1, 1, 1}, {"14", "8", "6"}, {"", "", ""}, kAnneeCotes, 0, 22, 40},
        {"type 6 second not graded", 6, {1, 1, 1}, {"14", "NC", "12"}, {"", "", ""}, kAnneeCotes, 0, 14, 20},
        // MAX_PERIODE 40 on type 1, MAX_BILAN 60 on type 2.
        {"type 5", 5, {1, 2, 1}, {"30", "45", "NC"}, {"", "", ""}, kAnneeCotes, 0, 75, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        Modele()->TYPE_TOTAL = c.typeCalcul;
        ecole->AnneeScolaire = c.annee;
        GlobalParams.TYPE_PO = c.typePo;
        for (int p = 0; p < 3; ++p) {
            TypePeriode(p + 1, c.types[p]);
            Ligne(p + 1)->COTE = QString::fromUtf8(c.cotes[p]);
            Ligne(p + 1)->COTE_3 = QString::fromUtf8(c.cotes3[p]);
        }
        Ligne(1)->MatiereClasse->MAX_PERIODE = 40;
        Ligne(1)->MatiereClasse->MAX_BILAN = 60;
        // Asked on period 2 although the maxima were set through period 1: the total belongs to
        // the subject's whole year, whichever line is asked.
        const TBulletinEleveMatiere *l = Ligne(2);
        EXPECT_FLOAT_EQ(l->GetTotal(), c.total);
        EXPECT_FLOAT_EQ(l->GetTotalMax(), c.max);
    }
    ecole->AnneeScolaire = kAnneeCotes;
}

// Under type 6 the seventh period is removed from the year's sum, which is only right if it was
// added in the first place. With a retake as seventh, the sum is already 72 on 120; taking off its
// 30 and 40 again, beside the 10 and 20 for periods 2 and 3, would give 32 on 60 instead of 62 on
// 100.
TEST_F(CotesBulletin, Type6TakesTheSeventhPeriodOffOnlyWhenItWasSummed)
{
    QList<PeriodeModele> sept;
    for (int n = 1; n <= 7; ++n)
        sept.append({n, QStringLiteral("Période %1").arg(n), QDate(), QDate(), n == 7 ? 40.0 : 20.0});
    // Inserted before RecreeCarte, which looks the model up in a newly opened school. Six periods
    // of 20 and one of 40 make the 160 points used in the sums below.
    InsereModele({331, QStringLiteral("Sept périodes"), 6, sept, {}, false, false, {}});
    RecreeCarte(331);
    ASSERT_EQ(carte->GetPeriodes()->Count(), 7);
    // The figures below rest on the seventh period's 40, so stop here if the definition did not
    // take it over from the model.
    ASSERT_FLOAT_EQ(Definition(7)->COTE_TOTAL, 40);
    const struct
    {
        const char *nom;
        int typeSeptieme;
        const char *cotes[7]; // periods of 20 points, the seventh of 40
        float total;
        float max;
    } cases[] = {
        // 102 - 30, then 8 and 12 count as 10 on 20: 62 on 160 - 40 - 20.
        {"seventh summed", 1, {"12", "8", "12", "14", "10", "16", "30"}, 62, 100},
        // 72 and 120: nothing of the seventh to take off.
        {"seventh a retake", 4, {"12", "8", "12", "14", "10", "16", "30"}, 62, 100},
        {"seventh of type 6", 6, {"12", "8", "12", "14", "10", "16", "30"}, 62, 100},
        {"seventh not graded", 1, {"12", "8", "12", "14", "10", "16", "NC"}, 62, 100},
        // 66 - 6 on 120 - 20.
        {"no improvement, seventh a retake", 4, {"12", "8", "6", "14", "10", "16", "30"}, 60, 100},
        {"no improvement, seventh summed", 1, {"12", "8", "6", "14", "10", "16", "30"}, 60, 100},
        // The seventh alone: 30 - 30 and 40 - 40.
        {"seventh alone, summed", 1, {"", "", "", "", "", "", "30"}, 0, 0},
        {"seventh alone, a retake", 4, {"", "", "", "", "", "", "30"}, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        for (int p = 1; p <= 7; ++p) {
            TypePeriode(p, p == 7 ? c.typeSeptieme : 1);
            Ligne(p)->COTE = QString::fromUtf8(c.cotes[p - 1]);
        }
        // Asked on the fourth line, which is none of the periods the rule treats specially.
        EXPECT_FLOAT_EQ(Ligne(4)->GetTotal(), c.total);
        EXPECT_FLOAT_EQ(Ligne(4)->GetTotalMax(), c.max);
        QString texte = QStringLiteral("x");
        Ligne(4)->GetPourcentageAnnuelTexte(texte);
        // The maxima in this table are 100 or 0. On 100 the percentage equals the total, so the
        // total can serve as the expected text; on 0 there is no percentage and the text must be
        // emptied.
        EXPECT_EQ(texte, c.max == 0 ? QString() : QString::number(c.total));
    }
}

TEST_F(CotesBulletin, PreviousCumulativeGradeOfTheCumulativeModels)
{
    Cotes({QStringLiteral("14"), QStringLiteral("10")});
    // A grade carried over beside the periods: it must be ignored for model 320 and added for
    // model 339, where 14 + 10 + 33,3 make 57,3. It adds points only, so the maximum stays 40.
    Ligne(1)->COTE_2 = QStringLiteral("33,3");
    const int id = Modele()->Id;
    EXPECT_FLOAT_EQ(Ligne(1)->GetTotal(), 24);
    // The rule goes by the model's id, so changing the id in memory is enough to switch it on. It
    // is put back at the end.
    Modele()->Id = 339;
    EXPECT_FLOAT_EQ(Ligne(1)->GetTotal(), 57.3F);
    EXPECT_FLOAT_EQ(Ligne(1)->GetTotalMax(), 40);
    Modele()->Id = id;
}

// The grade kept from periods 2 and 3 is their mean when the third is higher (8 and 12 give 10, 8
// and 9 give 8,5), otherwise the second. Without a second grade nothing is kept, even if the third
// is 12. A retained 8,5 still fails, being under half of 20.
TEST_F(CotesBulletin, RetainedGradeOfTheSecondAndThirdPeriods)
{
    const struct
    {
        const char *g2;
        const char *g3;
        const char *retenue;
        bool echec;
    } cases[] = {
        {"8", "12", "10", false}, {"8", "6", "8", true}, {"8", "9", "8,5", true}, {"NC", "NC", "NC", false},
        {"", "", "", false},      {"", "12", "", false}, {"10", "", "10", false},
    };
    Modele()->TYPE_TOTAL = 6;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.g2) + "/" + c.g3);
        Ligne(2)->COTE = QString::fromUtf8(c.g2);
        Ligne(3)->COTE = QString::fromUtf8(c.g3);
        QString retenue = QStringLiteral("avant");
        Ligne(1)->GetCoteRetenue(retenue);
        EXPECT_EQ(retenue, QString::fromUtf8(c.retenue));
        EXPECT_EQ(Ligne(1)->IsEchecRetenue(), c.echec);
    }
    // The retained grade exists only under calculation type 6. Under type 0 the planted text must
    // be emptied and no failure reported, although periods 2 and 3 still hold grades from the last
    // row.
    Modele()->TYPE_TOTAL = 0;
    QString retenue = QStringLiteral("avant");
    Ligne(1)->GetCoteRetenue(retenue);
    EXPECT_TRUE(retenue.isEmpty());
    EXPECT_FALSE(Ligne(1)->IsEchecRetenue());
}

// Only numeric grades enter the period's percentage, each with its maximum: 14 and 10 with gym at
// NC make 24 on 40, 60 %. Two-digit whole percentages carry a leading blank, which keeps " 60%" as
// wide as "100%". With no numeric grade the text is empty, and that is not a failure.
TEST_F(CotesBulletin, PeriodPercentages)
{
    const struct
    {
        const char *maths;
        const char *francais;
        const char *gym;
        const char *texte;
        bool echec;
        float total;
    } cases[] = {
        {"14", "10", "NC", " 60%", false, 24},
        {"9", "10", "", "47,5%", true, 19},
        {"20", "20", "20", "100%", false, 60},
        {"NC", "", "TB", "", false, 0},
    };
    TBulletinElevePeriode *p = carte->GetPeriodes()->GetByNum(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texte);
        Ligne(1, kCotesMaths)->COTE = QString::fromUtf8(c.maths);
        Ligne(1, kCotesFrancais)->COTE = QString::fromUtf8(c.francais);
        Ligne(1, kCotesGym)->COTE = QString::fromUtf8(c.gym);
        QString texte = QStringLiteral("avant");
        p->GetPourcentageTexte(texte);
        EXPECT_EQ(texte, QString::fromUtf8(c.texte));
        EXPECT_EQ(p->IsEchecPeriode(), c.echec);
        EXPECT_FLOAT_EQ(p->GetTotalPeriode(), c.total);
    }
    const struct
    {
        const char *cote;
        const char *pourcentage;
    } lignes[] = {{"14", "70"}, {"13,3", "66,50"}, {"12,75", "64"},
                  {"NC", "NC"}, {"TB", "NC"},      {"3,33", "16,65"}};
    // One subject's percentage of the period, written without a percent sign: 14 of 20 gives "70"
    // and 13,3 gives "66,50". A letter grade has no percentage, so "TB" reads "NC" just as an
    // ungraded subject does.
    for (const auto &c : lignes) {
        SCOPED_TRACE(c.cote);
        Ligne(1)->COTE = QString::fromUtf8(c.cote);
        QString texte;
        Ligne(1)->GetPourcentagePeriode(texte);
        EXPECT_EQ(texte, QString::fromUtf8(c.pourcentage));
    }
}

// One grade per subject in period 1, the other periods not graded.
TEST_F(CotesBulletin, AnnualPercentageOfTheCard)
{
    const struct
    {
        int typeCalcul;
        bool pourcOme;
        const char *gym;
        float pourcentage;
        bool echec;
        int echecs;
    } cases[] = {
        {0, false, "6", 50, false, 1},        // (70 + 50 + 30) / 3
        {0, true, "6", 60, false, 1},         // gym is left out of the mean only
        {0, false, "5", 48.333332F, true, 1}, // (70 + 50 + 25) / 3
        {5, false, "6", 50, false, 1},        // 30 / 60
        {0, false, "NC", 60, false, 0},       // gym has no maximum: left out
    };
    // The flag has an effect only while POURC_OME is on: gym then leaves the mean, (70 + 50) / 2 =
    // 60, but is still counted among the failed subjects.
    Ligne(1, kCotesGym)->MatiereClasse->FLG_NOT_EXAM = true;
    // Needed for the type 5 row, which measures against MAX_PERIODE: 14 + 10 + 6 make 30 on 60.
    for (int m : {kCotesMaths, kCotesFrancais, kCotesGym})
        Ligne(1, m)->MatiereClasse->MAX_PERIODE = 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.gym) + " type " + std::to_string(c.typeCalcul));
        Modele()->TYPE_TOTAL = c.typeCalcul;
        GlobalParams.POURC_OME = c.pourcOme;
        Ligne(1, kCotesMaths)->COTE = QStringLiteral("14");
        Ligne(1, kCotesFrancais)->COTE = QStringLiteral("10");
        Ligne(1, kCotesGym)->COTE = QString::fromUtf8(c.gym);
        EXPECT_FLOAT_EQ(carte->GetPourcentageAnnuel(), c.pourcentage);
        EXPECT_EQ(carte->IsEchecAnnuel(), c.echec);
        EXPECT_EQ(carte->GetNbEchecs(), c.echecs);
    }
}

// 14 and 8 with an ungraded second period make 22 on 40, so 55. GetPourcentageArrondi puts the
// percentage on the given scale and rounds to a whole number.
TEST_F(CotesBulletin, SubjectPercentagesOfTheYear)
{
    Cotes({QStringLiteral("14"), QStringLiteral("NC"), QStringLiteral("8")});
    const TBulletinEleveMatiere *l = Ligne(1);
    QString texte;
    l->GetPourcentageAnnuelTexte(texte);
    EXPECT_EQ(texte, QStringLiteral("55"));
    EXPECT_FALSE(l->IsEchecAnnuel());
    l->GetPourcentageArrondi(100, texte);
    EXPECT_EQ(texte, QStringLiteral("55"));
    const struct
    {
        const char *cote;
        // On 10, 13 of 20 is 6,5 and goes to 6, while 15 is 7,5 and goes to 8. 13,2 is 6,6, not a
        // half, and simply rounds to 7.
        const char *arrondi; // on 10, halves to the even neighbour
    } cases[] = {{"13", "6"}, {"15", "8"}, {"13,2", "7"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cote);
        // Empty strings clear periods 2 and 3, so that the year is period 1 alone.
        Cotes({QString::fromUtf8(c.cote), QString(), QString()});
        l->GetPourcentageArrondi(10, texte);
        EXPECT_EQ(texte, QString::fromUtf8(c.arrondi));
    }
    // With nothing graded there is no percentage: both texts are emptied of what the previous
    // calls left, and the year is not a failure.
    Cotes({QStringLiteral("NC"), QString(), QString()});
    l->GetPourcentageArrondi(10, texte);
    EXPECT_TRUE(texte.isEmpty());
    l->GetPourcentageAnnuelTexte(texte);
    EXPECT_TRUE(texte.isEmpty());
    EXPECT_FALSE(l->IsEchecAnnuel());
}

TEST_F(CotesBulletin, SecondSessionFigures)
{
    // Period 3 becomes the retake. It never enters the annual total, which stays 8 + 6 = 14 on 40
    // in every row, a failure.
    TypePeriode(3, 4);
    const struct
    {
        const char *retake;
        // True as soon as the retake holds any text, "NC" included, although such a retake yields
        // no percentage of its own.
        bool has;
        const char *annuel;
        const char *secondeSession;
        bool echec;
    } cases[] = {
        {"", false, "35", "", true},     // 14 / 40
        {"12", true, "60", "60", false}, // 12 / 20
        {"9,9", true, "49,5", "49,5", true},
        {"NC", true, "30", "", true}, // back to period 2: 6 / 20
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.retake);
        Cotes({QStringLiteral("8"), QStringLiteral("6"), QString::fromUtf8(c.retake)});
        const TBulletinEleveMatiere *l = Ligne(1);
        // A graded retake takes the place of the annual result instead of being averaged with it:
        // 12 of 20 turns 35 into 60 and the failure into a pass. An ungraded one falls back on
        // period 2 alone, giving 30 and not 35.
        EXPECT_FLOAT_EQ(l->GetTotal(), 14);
        EXPECT_FLOAT_EQ(l->GetTotalMax(), 40);
        EXPECT_TRUE(l->IsEchecAnnuel());
        EXPECT_EQ(l->HasCoteSecondeSession(), c.has);
        QString texte;
        l->GetPourcentageAnnuelAvecSecondeSession(texte);
        EXPECT_EQ(texte, QString::fromUtf8(c.annuel));
        // Emptied so that the annual percentage cannot pass for the retake's when the next call
        // has nothing to report.
        texte.clear();
        l->GetPourcentageSecondeSession(texte);
        EXPECT_EQ(texte, QString::fromUtf8(c.secondeSession));
        EXPECT_EQ(l->IsEchecAvecSecondeSession(), c.echec);
    }
}

// Compares the hours of the failed subjects with all the hours, 32 in each row. Only maths fails,
// as 10 is half and NC is no failure: 23 of 32 is 71,9 %, 22 of 32 is 68,8 %. Gym's hours stay in
// the total although it is ungraded; without them 22 of 28 would pass 70 %.
TEST_F(CotesBulletin, HoursOfTheFailedSubjects)
{
    const struct
    {
        double maths, francais, gym;
        bool echec;
    } cases[] = {{23, 5, 4, true}, {22, 6, 4, false}, {0, 28, 4, false}};
    Cotes({QStringLiteral("8")}, kCotesMaths);
    Cotes({QStringLiteral("10")}, kCotesFrancais);
    Cotes({QStringLiteral("NC")}, kCotesGym);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maths);
        Ligne(1, kCotesMaths)->MatiereClasse->NB_HEURE_MATIERE = c.maths;
        Ligne(1, kCotesFrancais)->MatiereClasse->NB_HEURE_MATIERE = c.francais;
        Ligne(1, kCotesGym)->MatiereClasse->NB_HEURE_MATIERE = c.gym;
        EXPECT_EQ(carte->IsEchec70PourcentHeures(), c.echec);
    }
}

// For type 8 the hours weigh in the result: B, B, D give C with hours 2, 1, 1 but B with equal
// hours. Lower case letters count like capitals, and without any tendency the letter is empty.
TEST_F(CotesBulletin, GlobalLettersOfTheTendencies)
{
    const struct
    {
        int type;
        const char *tendances[3];
        double heures[3];
        const char *lettre;
    } cases[] = {
        {8, {"A", "A", "C"}, {2, 1, 1}, "B"}, {8, {"A", "B", "D"}, {2, 1, 1}, "C"},
        {8, {"a", "B", "D"}, {1, 1, 1}, "B"}, {8, {"A", "A", "A"}, {2, 2, 2}, "A"},
        {8, {"B", "B", "D"}, {2, 1, 1}, "C"}, {8, {"B", "B", "D"}, {1, 1, 1}, "B"},
        {8, {"C", "C", "D"}, {1, 1, 1}, "D"}, {8, {"", "", ""}, {1, 1, 1}, ""},
        {9, {"A", "A", "D"}, {1, 1, 1}, "A"}, // the third is not of type 9
        {9, {"C", "D", "A"}, {1, 1, 1}, "D"}, {9, {"B", "C", "A"}, {1, 1, 1}, "B"},
    };
    const int matieres[] = {kCotesMaths, kCotesFrancais, kCotesGym};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tendances[0]) + c.tendances[1] + c.tendances[2]);
        for (int i = 0; i < 3; ++i) {
            TBulletinEleveMatiere *l = Ligne(1, matieres[i]);
            // For the type 9 rows the third subject gets type 0, so its letter must have no
            // influence: C and D give D although the third is an A. The type is written in every
            // row because the table moves from type 8 to type 9.
            l->MatiereClasse->TYPE_MATIERE = static_cast<std::uint8_t>(c.type == 9 && i == 2 ? 0 : c.type);
            l->MatiereClasse->SEUIL = 2;
            l->MatiereClasse->NB_HEURE_MATIERE = c.heures[i];
            l->TENDANCE = QString::fromUtf8(c.tendances[i]);
        }
        QString lettre = QStringLiteral("avant");
        if (c.type == 8)
            carte->GetLettreGlobale8(lettre);
        else
            carte->GetLettreGlobale9(lettre);
        EXPECT_EQ(lettre, QString::fromUtf8(c.lettre));
    }
}

TEST_F(CotesBulletin, SubjectsBetweenTwoBoundsExcluded)
{
    TypePeriode(3, 4);
    // One grade in period 1 and none after it, so each subject's annual percentage is simply grade
    // / 20.
    Cotes({QStringLiteral("14")}, kCotesMaths);    // 70
    Cotes({QStringLiteral("10")}, kCotesFrancais); // 50
    Cotes({QStringLiteral("12")}, kCotesGym);      // 60
    const struct
    {
        float inf, sup;
        QList<int> matieres;
    } cases[] = {
        {50, 70, {kCotesGym}},
        {49, 70, {kCotesFrancais, kCotesGym}},
        {50, 71, {kCotesMaths, kCotesGym}},
        {90, 100, {}},
    };
    auto verifie = [&](const auto &c) {
        // Starts with a null entry to show that the list is emptied before it is filled. Were it
        // kept, the loop below would dereference it.
        QList<TBulletinEleveMatiere *> liste{nullptr};
        carte->ListeMatieresEntre(liste, c.inf, c.sup);
        QList<int> ids;
        for (const TBulletinEleveMatiere *l : liste)
            ids << l->MATIEREID;
        // Compares the order as well as the content, so the subjects must come in the order maths,
        // French, gym.
        EXPECT_EQ(ids, c.matieres);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inf);
        verifie(c);
    }
    // An adjourned subject counts with its retake percentage.
    Ligne(3, kCotesMaths)->COTE = QStringLiteral("19");
    // Both are needed: the flag on the line and a grade in the retake period. Maths then counts
    // with 19 of 20, 95, instead of its annual 70, and falls between 90 and 100.
    Ligne(1, kCotesMaths)->AJOURNE = true;
    // The struct has no name, so its type is taken from the array to build one more row.
    verifie(decltype(cases[0]){90, 100, {kCotesMaths}});
}

// The argument 1 gives the mean of the annual percentages, and 2 lets a retake replace a subject's
// percentage: with 18 of 20 in maths, (90 + 50) / 2 = 70 instead of 60. As long as there is no
// retake grade both agree. GetPourcentageType ignores the retake, and a type without graded
// subjects gives 0.
TEST_F(CotesBulletin, ScienceAndHistoryPercentages)
{
    TypePeriode(3, 4);
    Ligne(1, kCotesMaths)->MatiereClasse->TYPE_MATIERE = 8;
    Ligne(1, kCotesFrancais)->MatiereClasse->TYPE_MATIERE = 8;
    Cotes({QStringLiteral("14")}, kCotesMaths);    // 70
    Cotes({QStringLiteral("10")}, kCotesFrancais); // 50
    EXPECT_FLOAT_EQ(carte->GetPourcentageMatieres8(1), 60);
    EXPECT_FLOAT_EQ(carte->GetPourcentageMatieres8(2), 60);
    Ligne(3, kCotesMaths)->COTE = QStringLiteral("18"); // retake 90
    EXPECT_FLOAT_EQ(carte->GetPourcentageMatieres8(1), 60);
    EXPECT_FLOAT_EQ(carte->GetPourcentageMatieres8(2), 70);
    EXPECT_FLOAT_EQ(carte->GetPourcentageMatieres9(2), 0);
    EXPECT_FLOAT_EQ(carte->GetPourcentageType(8), 60);
    EXPECT_FLOAT_EQ(carte->GetPourcentageType(0), 0); // gym not graded
}

TEST_F(CotesBulletin, TotalsOfTheFirstPeriodsAndByKind)
{
    // Unequal maxima make the weighting visible: 8 on 20 and 21 on 40 make 29 on 60, with the
    // failure limit at 30.
    Definition(2)->COTE_TOTAL = 40;
    Cotes({QStringLiteral("8"), QStringLiteral("21"), QStringLiteral("NC")});
    const TBulletinEleveMatiere *l = Ligne(1);
    float maximum = 0;
    bool echec = false;
    EXPECT_FLOAT_EQ(l->GetTotalDeuxPeriodes(maximum, echec), 29);
    EXPECT_FLOAT_EQ(maximum, 60);
    EXPECT_TRUE(echec); // 29 < 30
    Cotes({QStringLiteral("9"), QStringLiteral("21"), QStringLiteral("NC")});
    // The ungraded third period brings neither points nor maximum, so the figures stay on 60.
    EXPECT_FLOAT_EQ(l->GetTotalTroisPeriodes(maximum, echec), 30);
    EXPECT_FLOAT_EQ(maximum, 60);
    EXPECT_FALSE(echec); // exactly half

    // Type 5: the periods of type 1 and MAX_PERIODE.
    EXPECT_FLOAT_EQ(l->GetTotalPeriodesType1(), 0);
    Modele()->TYPE_TOTAL = 5;
    // Period 2 is no longer of type 1, so its 21 drops out and the 9 of period 1 remains.
    TypePeriode(2, 2);
    Ligne(1)->MatiereClasse->MAX_PERIODE = 25;
    Ligne(1)->MatiereClasse->MAX_BILAN = 50;
    EXPECT_FLOAT_EQ(l->GetTotalPeriodesType1(), 9);
    EXPECT_FLOAT_EQ(l->GetTotalMaxPeriodesType1(), 50);

    // Period 1 by class-subject kind and by the class subjects' maxima.
    Ligne(1, kCotesFrancais)->MatiereClasse->MAX_PERIODE = 25;
    Ligne(1, kCotesGym)->MatiereClasse->MAX_PERIODE = 50;
    // Sets gym apart by kind: kind 0 is then maths and French, 9 + 16 = 25 on 40, and kind 2 is
    // gym alone, 20 on 20. A kind that no subject has gives 0.
    Ligne(1, kCotesGym)->MatiereClasse->TYPE_MATIERE = 2;
    Ligne(1, kCotesFrancais)->COTE = QStringLiteral("16");
    Ligne(1, kCotesGym)->COTE = QStringLiteral("20");
    TBulletinElevePeriode *p = carte->GetPeriodes()->GetByNum(1);
    EXPECT_FLOAT_EQ(p->GetPourcentageTypeMatiere(0), 62.5F); // 25 / 40
    EXPECT_FLOAT_EQ(p->GetPourcentageTypeMatiere(2), 100);   // 20 / 20
    EXPECT_FLOAT_EQ(p->GetPourcentageTypeMatiere(7), 0);
    // Measured against MAX_PERIODE instead of the period's 20: 9 + 16 + 20 = 45 on 25 + 25 + 50.
    // The 25 of maths was set further up, for the type 5 totals.
    EXPECT_FLOAT_EQ(p->GetPourcentageMaxMatiere(), 45); // 45 / 100
}

} // namespace
