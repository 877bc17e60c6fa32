// Competence moments, their report variables, the competence-only tree and
// its three reports.

#include "reportcard/tests/VariablesFixture.h"

#include "core/BulletinModelFamilies.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "platform/report/ReportTemplate.h"
#include "reportcard/BulletinsCompetences.h"
#include "reportcard/MomentsCompetences.h"
#include "reportcard/VariablesBulletin.h"

#include <string>

using namespace BulletinsBuilder;

namespace {

// Builds the expected labels of whole school years: a year y gives November of y, then March and
// June of y + 1. Annees({2012, 2013}) therefore returns six texts, from "Novembre 2012" to "Juin
// 2014". The order given is kept, and the comparisons below depend on it.
QStringList Annees(std::initializer_list<int> novembres)
{
    QStringList l;
    for (int y : novembres)
        l << QStringLiteral("Novembre %1").arg(y) << QStringLiteral("Mars %1").arg(y + 1)
          << QStringLiteral("Juin %1").arg(y + 1);
    return l;
}

// Checks the row labels and the column count together, because both are chosen from the same
// context of model, level, type, year and class name. A change to one selection rule can move
// several rows of this table.
TEST(MomentsCompetences, LignesEtColonnesParModeleNiveauEtAnnee)
{
    // These three rows close the cycle for models 322 and 341 in this table. Other models close it
    // with a single "C3D" or "C2D" row, or with none.
    const QStringList c3d3{QStringLiteral("C3D (évaluation 1)"), QStringLiteral("C3D (évaluation 2)"),
                           QStringLiteral("C3D (évaluation 3)")};
    struct Cas
    {
        int modele, niveau, type, annee;
        const char *classe;
        QStringList lignes;
        int colonnes;
    };
    // For the three-year tables of levels 4 to 6 the first year is the school year minus (level -
    // 4): model 322 at level 6 in 2023 starts in 2021, model 341 at level 5 in 2022. The
    // three-year class starts three years back, in 2020. The two-year tables of models 321 and 323
    // count from level 5 instead. For model 350 at level 7 only the type differs between the last
    // two cases, and it moves the column count from 7 to 11.
    const Cas cas[] = {
        {67, 5, 2, 2024, "5P", Annees({2012, 2013}), 11},
        {334, 3, 5, 2024, "3 ALT", Annees({2024}), 11},
        {334, 4, 2, 2024, "4P", Annees({2024}), 11},
        // Fourth year, another model: the C2D row closes.
        {320, 4, 2, 2024, "4P", Annees({2024}) << QStringLiteral("C2D"), 7},
        {331, 7, 2, 2024, "7P", Annees({2024}) << QStringLiteral("C3D"), 7},
        {322, 6, 2, 2023, "6P", Annees({2021, 2022, 2023}) + c3d3, 11},
        {341, 5, 3, 2023, "5TQ", Annees({2022, 2023, 2024}) + c3d3, 11},
        // The D3C class wins over the level.
        {322, 6, 2, 2023, "1 D3 3C", Annees({2020, 2021, 2022}) + c3d3, 11},
        // Out of levels 4 to 6: the cycle starts in the pupil's year.
        {341, 7, 3, 2023, "7TQ", Annees({2023, 2024, 2025}) + c3d3, 11},
        {321, 5, 2, 2024, "5P", Annees({2024, 2025}) << QStringLiteral("C3D"), 9},
        {323, 6, 2, 2024, "6P", Annees({2023, 2024}) << QStringLiteral("C3D"), 11},
        {350, 6, 2, 2024, "R D3 3 C", Annees({2022, 2023}) << QStringLiteral("C3D"), 11},
        {350, 7, 2, 2024, "7P", Annees({2023, 2024}) << QStringLiteral("C3D"), 7},
        {350, 7, 3, 2024, "7TQ", Annees({2023, 2024}) << QStringLiteral("C3D"), 11},
    };
    for (const Cas &c : cas) {
        // The trace names the model and the class, since a failure inside the loop would otherwise
        // not tell which case it belongs to.
        SCOPED_TRACE(std::to_string(c.modele) + " " + c.classe);
        // Class names are decoded as UTF-8 here. The field order of the context is model, level,
        // type, year, class, and four of the five are plain integers, so a swapped pair would
        // still compile.
        const TContexteMoments contexte{c.modele, c.niveau, c.type, c.annee, QString::fromUtf8(c.classe)};
        EXPECT_EQ(LignesMomentsCompetences(contexte), c.lignes);
        EXPECT_EQ(ColonnesMomentsCompetences(contexte), c.colonnes);
    }
}

// Covers the typing of one moment: the text is trimmed and put in capitals before it is compared
// with V, NV and X. An empty entry is accepted too, which lets a result be erased.
TEST(MomentsCompetences, CodesEnMajusculesEtValeursRefusees)
{
    // The refusal message is compared word for word, so any change to its wording has to be made
    // here as well.
    const QString message =
        QStringLiteral("Les valeurs autorisées sont : V (Validée) - NV (Non Validée) - X (À évaluer)");
    struct Cas
    {
        int ligne;
        const char *tape;
        bool acceptee;
        const char *texte;
        bool avecMessage;
    };
    // Rows are counted from 0, so 11 is the last of the twelve moments and 12 the first one
    // refused. "VV" and "ECA" show that the whole text must be one of the codes; containing or
    // starting with a valid letter is not enough.
    const Cas cas[] = {
        {0, "nv", true, "NV", false},
        {3, " v ", true, "V", false},
        {11, "x", true, "X", false},
        {5, "", true, "", false},
        {0, "A", false, "A", true},
        {2, "VV", false, "VV", true},
        {1, "ECA", false, "ECA", true},
        // Outside the twelve moments nothing is taken, without a message.
        {12, "V", false, "", false},
        {-1, "V", false, "", false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.tape) + " " + std::to_string(c.ligne));
        const TSaisieMoment s = ValideSaisieMoment(c.ligne, QString::fromUtf8(c.tape));
        EXPECT_EQ(s.Acceptee, c.acceptee);
        // The returned text is compared when the entry is accepted or when it is refused with a
        // message. For a row outside the range it is left unchecked, so the empty text in those
        // cases is a filler and not a promise.
        if (c.acceptee || c.avecMessage)
            EXPECT_EQ(s.Texte, QString::fromUtf8(c.texte));
        // An accepted entry must leave the message empty, and so must a row outside the range. A
        // caller therefore cannot take an empty message as proof of acceptance.
        EXPECT_EQ(s.Message, c.avecMessage ? message : QString());
    }
}

// Flattens the name and value pairs into "name=value" lines, so that one list comparison checks
// names, values and order together.
QStringList Moments(const QList<QPair<QString, QString>> &libelles)
{
    QStringList l;
    for (const auto &[nom, valeur] : libelles)
        l << nom + QLatin1Char('=') + valeur;
    return l;
}

// Numbers the expected texts in the order given, from 1 by default: {"Novembre 2024", "Mars 2025"}
// becomes "Moment1=Novembre 2024", "Moment2=Mars 2025". Inserting a text shifts the number of
// those after it, just as it would in the variables.
QStringList Numerotes(const QStringList &textes, int depuis = 1)
{
    QStringList l;
    for (int i = 0; i < textes.size(); ++i)
        l << QStringLiteral("Moment%1=%2").arg(depuis + i).arg(textes.at(i));
    return l;
}

// These labels are chosen separately from the rows tested above: the same model can start its
// cycle in another year. Model 322 at level 6 begins two years before the school year in both, but
// a three-year class at level 5 of model 322 follows its level here.
TEST(MomentsCompetences, LibellesDesMomentsParModele)
{
    const QString points = QStringLiteral("C3D : ....................");
    const QString c2d = QStringLiteral("C2D : ....................");
    // Model 330 spans three school years, each with its own prefix. The three C2D lines come right
    // after the fourth year and the three C3D lines at the very end, which makes 3 + 3 + 3 + 3 + 3
    // = 15 moments; Moment4 is the first C2D line and Moment7 is November 2025.
    QStringList m330;
    for (const auto &[prefixe, y] :
         {std::pair{"4e année - ", 2024}, std::pair{"5e année - ", 2025}, std::pair{"6e année - ", 2026}}) {
        for (const QString &t : Annees({y}))
            m330 << QString::fromUtf8(prefixe) + t;
        if (y == 2024)
            m330 << c2d << c2d << c2d;
    }
    m330 << points << points << points;
    struct Cas
    {
        int modele, niveau;
        const char *classe;
        QStringList attendu;
    };
    // The order in which the rules are tried is what matters here. With the school year 2024, "1
    // D3 3C" at level 5 starts in 2022 for model 321, where the class wins, but in 2023 for model
    // 322, where level 5 wins. Model 334 counts from level 3: level 3 starts in 2024 and level 4
    // in 2023, with four years in both.
    const Cas cas[] = {
        {320, 6, "6P", Numerotes(Annees({2024}) << points << points << points)},
        // The three-year class comes before the level rows.
        {321, 5, "1 D3 3C", Numerotes(Annees({2022, 2023}) << QStringLiteral("C3D"))},
        {321, 5, "5P", Numerotes(Annees({2024, 2025}) << QStringLiteral("C3D"))},
        {321, 6, "6P", Numerotes(Annees({2023, 2024}) << QStringLiteral("C3D"))},
        // Rows tried in order: level 5 before the three-year class.
        {322, 5, "1 D3 3C", Numerotes(Annees({2023, 2024, 2025}) << QStringLiteral("C3D"))},
        {341, 6, "R D3 3 C",
         Numerotes(Annees({2021, 2022, 2023})
                   << QStringLiteral("C3D (évaluation 1)") << QStringLiteral("C3D (évaluation 2)")
                   << QStringLiteral("C3D (évaluation 3)"))},
        {322, 6, "6P", Numerotes(Annees({2022, 2023, 2024}) << QStringLiteral("C3D"))},
        {323, 7, "7P",
         Numerotes({QStringLiteral("Novembre 2022"), QStringLiteral("Mars 2023"), QStringLiteral("Juin 2023"),
                    QStringLiteral("Novembre 2023"), QStringLiteral("Mars 2023"), QStringLiteral("Juin 2023"),
                    QStringLiteral("Novembre 2024"), QStringLiteral("Mars 2024"), QStringLiteral("Juin 2024"),
                    QStringLiteral("C3D 2024")})},
        {330, 4, "4P", Numerotes(m330)},
        {334, 3, "3 ALT", Numerotes(Annees({2024, 2025, 2026, 2027}))},
        {334, 4, "4 ALT", Numerotes(Annees({2023, 2024, 2025, 2026}))},
        {350, 5, "5P", Numerotes(Annees({2024, 2025}))},
        {341, 7, "7P", Numerotes(Annees({2023, 2024}))},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.modele) + " " + c.classe);
        // Type 2 and the year 2024 are the same for the whole table, so differences between cases
        // come from the model, the level and the class alone.
        const TContexteMoments contexte{c.modele, c.niveau, 2, 2024, QString::fromUtf8(c.classe)};
        EXPECT_EQ(Moments(LibellesMomentsEpreuves(contexte)), c.attendu);
    }
}

// The moment labels of every model of the family, levels 3 to 7 and a
// three-year class, school year 2024, against the file.
TEST(MomentsCompetences, LibellesDeLaFamilleDeModeles)
{
    // The lines are gathered in increasing order of model, then by level, then the three-year
    // class, then in label order. The reference file must follow the same order, as the two lists
    // are compared position by position.
    QStringList obtenu;
    // Membership is asked of IsBulletinModelSetA and not listed here, so a model number below 1000
    // added to that set brings new lines and the reference file has to be extended with them.
    for (int modele = 1; modele < 1000; ++modele) {
        if (!IsBulletinModelSetA(modele))
            continue;
        QList<QPair<int, QString>> cas;
        for (int niveau = 3; niveau <= 7; ++niveau)
            cas.append({niveau, QStringLiteral("%1P").arg(niveau)});
        // Level 6 thus appears twice, once as "6P" and once as a three-year class, which shows the
        // effect of the class name at an equal level.
        cas.append({6, QStringLiteral("1 D3 3C")});
        for (const auto &[niveau, classe] : cas) {
            const TContexteMoments c{modele, niveau, 2, 2024, classe};
            // The last three texts go through a single arg call, so a percent sign followed by a
            // digit inside a label would not be taken for a placeholder.
            for (const auto &[nom, valeur] : LibellesMomentsEpreuves(c))
                obtenu << QStringLiteral("%1 %2 %3: %4=%5").arg(modele).arg(niveau).arg(classe, nom, valeur);
        }
    }
    QFile f(QStringLiteral(QUIO_ROOT_DIR "/reportcard/tests") +
            QStringLiteral("/golden/moments_famille.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Empty parts are dropped, so a final line break in the file makes no difference.
    QStringList attendu = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // On a mismatch the full list obtained is printed, in the same form as the reference file,
    // which makes the two easy to compare.
    EXPECT_EQ(obtenu, attendu) << obtenu.join(QLatin1Char('\n')).toStdString();
}

// An evaluation becomes seven cells, one per level. The cell of the matching level holds its
// position counted from 1 and the others hold "0": "EC-" is fourth in the list, so the fourth cell
// is "4".
TEST(MomentsCompetences, UnNiveauParEvaluationEtZeroAilleurs)
{
    struct Cas
    {
        const char *evaluation;
        QStringList cellules;
    };
    // Empty text, lower case "ec-" and the unknown code "CA" all give seven zeros: the match is
    // exact and an unknown value raises no error.
    const Cas cas[] = {
        {"EC-", {"0", "0", "0", "4", "0", "0", "0"}}, {"A", {"1", "0", "0", "0", "0", "0", "0"}},
        {"/", {"0", "0", "0", "0", "0", "0", "7"}},   {"EC+", {"0", "2", "0", "0", "0", "0", "0"}},
        {"", {"0", "0", "0", "0", "0", "0", "0"}},    {"ec-", {"0", "0", "0", "0", "0", "0", "0"}},
        {"CA", {"0", "0", "0", "0", "0", "0", "0"}},
    };
    // The order of the levels is fixed here because the numbers in the cells are positions in this
    // list. Inserting or moving a level would change the cells of those after it.
    EXPECT_EQ(
        NiveauxCompetences(),
        (QStringList{QStringLiteral("A"), QStringLiteral("EC+"), QStringLiteral("EC"), QStringLiteral("EC-"),
                     QStringLiteral("NA"), QStringLiteral("CM"), QStringLiteral("/")}));
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.evaluation);
        EXPECT_EQ(CellulesNiveaux(QString::fromUtf8(c.evaluation)), c.cellules);
    }
}

// --------------------------------------------------------------- with a card

enum : int {
    // Fixed identifiers shared by the inserted rows, the SQL texts and the lookups of card lines,
    // so that a test can name a subject without searching for it.
    kMFrancais = 9601,
    kMPratique = 9602,
    kMSeuil = 9603,
};
// The subject records are inserted first and then placed on the card in this order: French,
// practice, threshold competences. Node positions 0, 1 and 2 in the tests below rely on it.
const Matiere kMFrancaisM{kMFrancais, QStringLiteral("Français"), 0, 0, {}, {}};
const Matiere kMPratiqueM{kMPratique, QStringLiteral("Pratique professionnelle"), 0, 0, {}, {}};
const Matiere kMSeuilM{kMSeuil, QStringLiteral("Compétences seuils"), 0, 0, {}, {}};

// Adds integrated tests and competences to the common card fixture. PrepareEpreuves must come
// first, since it creates the subjects, the model and the card. Tests that need competences then
// call PrepareCompetences and Charge, and finally Evalue, which works on the loaded card.
class MomentsCompetencesCarte : public VariablesFixture
{
protected:
    // A 5G pupil of a model, his grid's integrated tests: test 1 (formative,
    // November 2024, French), test 2 (certifying, both subjects), test 3
    // continuing last year's 4G test 3, test 11 (practice); his results.
    void PrepareEpreuves(int modeleId, int typeTotal)
    {
        // The pupil is looked up before the card exists because the grid code and the results
        // below need his identifier. A 4G pupil lends his grid code to last year's test.
        const int id = EleveDe(QStringLiteral("5G"));
        const QString courante = GrilleDe(id);
        const QString grille4 = GrilleDe(EleveDe(QStringLiteral("4G")));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "INSERT INTO EI_CLASSE (EI_CLASSE_ID, ANNEE, CODE_CLASSE, CODE_GRILLE, NUM_EPREUVE, "
            "DATE_EPREUVE, TYPE_EVALUATION, OUVERT, CODE_CLASSE_PREC, CODE_GRILLE_PREC) VALUES "
            "(:iId, :iAnnee, :sClasse, :sGrille, :iNum, :dDate, :iType, 1, :sClassePrec, "
            ":sGrillePrec)"));
        // Test 9703 has type 0 and refers back to class 4G and its grid; 9705 is the definition it
        // refers to, with the same number 3 in the previous year. The two must keep matching on
        // class, grid, year and number for the carry-over to have a source.
        const struct
        {
            int id, annee;
            const char *classe;
            int num;
            TDateTime date;
            int type;
            bool suite;
        } definitions[] = {{9701, kAnnee, "5G", 1, TDateTime::EncodeDate(2024, 11, 15), 1, false},
                           {9702, kAnnee, "5G", 2, TDateTime(), 2, false},
                           {9703, kAnnee, "5G", 3, TDateTime(), 0, true},
                           {9704, kAnnee, "5G", 11, TDateTime::EncodeDate(2025, 3, 2), 2, false},
                           {9705, kAnnee - 1, "4G", 3, TDateTime(), 2, false}};
        for (const auto &d : definitions) {
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(d.id);
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(d.annee);
            q.ParamByName(QStringLiteral("sClasse")).SetAsString(QString::fromLatin1(d.classe));
            q.ParamByName(QStringLiteral("sGrille")).SetAsString(d.annee == kAnnee ? courante : grille4);
            q.ParamByName(QStringLiteral("iNum")).SetAsInteger(d.num);
            // A default TDateTime has the value 0 and stands here for no date. It is written as
            // NULL, explicitly, because the same query serves for five rows and the first of them
            // does have a date.
            if (d.date.Value() != 0)
                q.ParamByName(QStringLiteral("dDate")).SetAsDateTime(d.date);
            else
                q.ParamByName(QStringLiteral("dDate")).Clear();
            q.ParamByName(QStringLiteral("iType")).SetAsInteger(d.type);
            q.ParamByName(QStringLiteral("sClassePrec"))
                .SetAsString(d.suite ? QStringLiteral("4G") : QString());
            q.ParamByName(QStringLiteral("sGrillePrec")).SetAsString(d.suite ? grille4 : QString());
            q.ExecSQL();
        }
        // Test 1 is linked to French, test 2 to both subjects and test 11 to practice. Test 3 has
        // no subject row, in either year.
        Sql(QStringLiteral(
                "INSERT INTO EI_MATIERES_CLASSE (EI_MATIERE_CLASSE_ID, EI_CLASSE_ID, MATIERE_ID) VALUES "
                "(9711, 9701, %1), (9712, 9702, %1), (9713, 9702, %2), (9714, 9704, %2)")
                .arg(kMFrancais)
                .arg(kMPratique));
        // This year's test 3 is left without a result row on purpose of the carry-over: its
        // moments can only come from row 9723. That row also has a value in moment 12, which lets
        // a test see that this one is not carried.
        Sql(QStringLiteral(
                "INSERT INTO EI_ELEVE (EI_ELEVE_ID, ELEVE_ID, EI_CLASSE_ID, RESULTAT, RESULTAT_MOMENT1, "
                "RESULTAT_MOMENT2, RESULTAT_MOMENT3, RESULTAT_MOMENT4, RESULTAT_MOMENT12) VALUES "
                "(9721, %1, 9701, NULL, 'V', 'NV', 'X', NULL, NULL), "
                "(9722, %1, 9704, NULL, NULL, NULL, NULL, NULL, 'X'), "
                "(9723, %1, 9705, NULL, 'NV', 'X', NULL, 'V', 'V')")
                .arg(id));
        // The counters are moved past the fixed 97xx identifiers, so that rows created later by
        // the code under test do not collide with them.
        Sql(QStringLiteral("UPDATE COUNTERS SET VALUE = 10000 WHERE TABLE_NAME IN ('EI_CLASSE', "
                           "'EI_MATIERES_CLASSE', 'EI_ELEVE')"));
        for (const Matiere &m : {kMFrancaisM, kMPratiqueM, kMSeuilM})
            InsereMatiere(m);
        const Modele modele{
            modeleId, QStringLiteral("Compétences"), typeTotal, TroisPeriodes(kAnnee), {}, false, false, {}};
        InsereModele(modele);
        // The list {0, 0, 3} runs parallel to the subjects: the threshold competences are the one
        // line of type 3, which the removal of carried grades relies on.
        Prepare(QStringLiteral("5G"), modele, {kMFrancaisM, kMPratiqueM, kMSeuilM}, {0, 0, 3}, true);
        // A fatal assertion in a called function leaves that function only, so the failure has to
        // be tested here, and again by the tests after each preparation step.
        ASSERT_FALSE(HasFatalFailure());
        // The results above were inserted for this identifier before the card was prepared. If the
        // fixture settled on another pupil, the tests would read a card without results.
        ASSERT_EQ(eleveId, id);
        // Filled last because the subject pointers are reached through the lines of the prepared
        // card. The third subject has no integrated test and is left out.
        matieres = {
            {QStringLiteral("Français"), Ligne(1, kMFrancais)->MatiereClasse->Matiere},
            {QStringLiteral("Pratique professionnelle"), Ligne(1, kMPratique)->MatiereClasse->Matiere}};
    }

    // Two competences of French and one of practice, a heading left out;
    // their evaluations per period.
    void PrepareCompetences()
    {
        // The tests expect the texts of LIBELLE2. LIBELLE holds a bare dot, so reading the wrong
        // column would show at once in the tree and in the reports.
        ExecSql(QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE, "
                               "FLG_TITRE) VALUES (9801, 'Fr', '1', 'Lire', '.', 0), "
                               "(9802, 'Fr', '2', 'Écrire', '.', 0), (9803, 'Pr', '1', 'Souder', '.', 0)"));
        const struct
        {
            int id, competence, matiere, pos;
        } liens[] = {{9811, 9801, kMFrancais, 1}, {9812, 9802, kMFrancais, 2}, {9813, 9803, kMPratique, 1}};
        // POS gives the order within a subject: "Lire" is 1 and "Écrire" is 2 for French, and the
        // tests read them at positions 0 and 1.
        for (const auto &l : liens)
            ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                                   "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (%1, %2, %3, %4)")
                        .arg(l.id)
                        .arg(l.competence)
                        .arg(l.matiere)
                        .arg(l.pos));
    }
    // Records one evaluation on a subject line of a period and saves it. The competence must be
    // one of those inserted by PrepareCompetences, because it is looked up by identifier in the
    // school's list.
    void Evalue(int periode, int matiere, int competence, const QString &evaluation)
    {
        // The school's list of competences is attached to the card before the line is asked for
        // its own, so that both work from the same objects.
        carte->MatieresClasse->Competences = ecole->GetCompetences();
        TBulletinEleveMatiereCompetences *c = Ligne(periode, matiere)->GetCompetences();
        c->SetEvaluation(ecole->GetCompetences()->FindById(competence), evaluation);
        // A failed save ends this helper but not the calling test, which is why the callers check
        // HasFatalFailure after their evaluations.
        ASSERT_TRUE(c->Save());
    }

    // Subject names paired with their objects, in the form AjouteVariablesMomentsEpreuves takes
    // them.
    QList<QPair<QString, TMatiere *>> matieres;
};

// Moment labels, the ten tests' and seventeen subjects' zeros, the moments'
// crosses and texts; last year's moments come over for test 3 and are saved.
TEST_F(MomentsCompetencesCarte, VariablesDesMomentsEtDesEpreuves)
{
    PrepareEpreuves(322, 0);
    ASSERT_FALSE(HasFatalFailure());
    QStringList v;
    AjouteVariablesMomentsEpreuves(eleve, matieres, 322, v);
    // 17 subjects by 10 tests give 170 flags. The pattern stops at P10, so test 11 is not counted
    // here although it is defined for practice.
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^EIMAT\\d+P([1-9]|10)$"))).size(), 170);
    // 144 is 12 times 12. In these names the first number is the test and the second the moment.
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^CPU\\d+P\\d+$"))).size(), 144);
    QStringList nonNuls;
    // The zeros are checked by the two counts above and then removed, which leaves the reference
    // file with the lines that carry information.
    for (const QString &l : v)
        if (!l.endsWith(QLatin1String("=0")))
            nonNuls << l;
    CompareAuFichier(nonNuls, "moments_epreuves_322.txt");
    // The carried moments are stored, moments 1 to 7 only.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT RESULTAT_MOMENT1 || '/' || RESULTAT_MOMENT2 || '/' || "
                                  "COALESCE(RESULTAT_MOMENT12, '-') FROM EI_ELEVE WHERE EI_CLASSE_ID = 9703 "
                                  "AND ELEVE_ID = %1")
                       .arg(eleveId))
            .toString(),
        QStringLiteral("NV/X/-"));

    // No subject given: no flag, the zeros all the same.
    QStringList sansMatiere;
    // The flags are still written when the subject list is empty, all without a 1, so a template
    // always finds its 170 names.
    AjouteVariablesMomentsEpreuves(eleve, {}, 322, sansMatiere);
    EXPECT_EQ(
        Rendu(sansMatiere, QRegularExpression(QStringLiteral("^EIMAT"))).filter(QStringLiteral("=1")).size(),
        0);
    EXPECT_EQ(Rendu(sansMatiere, QRegularExpression(QStringLiteral("^EIMAT"))).size(), 170);
}

// The printing's filler table calls it for the first model set only.
TEST_F(MomentsCompetencesCarte, LaTableDesRemplisseursAppelleLesMoments)
{
    // Goes through the general filler with just a pupil and a card in the context, and checks one
    // sample of each kind of variable; the full content is covered by the direct call above.
    PrepareEpreuves(341, 0);
    ASSERT_FALSE(HasFatalFailure());
    QStringList v;
    TContexteVariables c;
    c.Eleve = eleve;
    c.Bulletin = carte;
    RemplitVariablesBulletin(c, v);
    EXPECT_TRUE(v.contains(QStringLiteral("Moment1=Novembre 2024")));
    // In test 1 the pupil has V, NV and X for moments 1 to 3. The X of moment 3 gives the flag
    // CPU1P3, and the NV of moment 2 gives the text CPULIB1P2.
    EXPECT_TRUE(v.contains(QStringLiteral("CPU1P3=1")));
    EXPECT_TRUE(v.contains(QStringLiteral("CPULIB1P2=NV")));
    // The date 15 November 2024 is given as month and year in lower case, unlike the moment
    // labels, which start with a capital.
    EXPECT_TRUE(v.contains(QStringLiteral("EIDATE1=novembre 2024")));
}

TEST_F(MomentsCompetencesCarte, AutreModeleSansMoments)
{
    // The integrated tests and results are the same as for model 341, so the model number alone
    // must keep the moments out.
    PrepareEpreuves(450, 0);
    ASSERT_FALSE(HasFatalFailure());
    QStringList v;
    TContexteVariables c;
    c.Eleve = eleve;
    c.Bulletin = carte;
    RemplitVariablesBulletin(c, v);
    // The pattern names just the moment variables. Other variables may be present for this model
    // without failing the test.
    EXPECT_TRUE(v.filter(QRegularExpression(QStringLiteral("^(Moment\\d+|CPU\\d+P\\d+|CPULIB\\d+P\\d+)=")))
                    .isEmpty());
}

// Each subject of the first period with its competences; a level per block.
TEST_F(MomentsCompetencesCarte, ArbreParVueEtParPeriode)
{
    PrepareEpreuves(360, 7);
    ASSERT_FALSE(HasFatalFailure());
    PrepareCompetences();
    // The card is loaded again once the competences are in the database, and before any evaluation
    // is set on it.
    Charge(360);
    ASSERT_FALSE(HasFatalFailure());
    // The evaluations are spread so that no two share both a competence and a period. "CA" is not
    // among the seven levels, so practice is expected to show zeros even in the period where it
    // was evaluated.
    Evalue(1, kMFrancais, 9801, QStringLiteral("EC-"));
    Evalue(3, kMFrancais, 9801, QStringLiteral("A"));
    Evalue(2, kMFrancais, 9802, QStringLiteral("/"));
    Evalue(3, kMPratique, 9803, QStringLiteral("CA"));
    ASSERT_FALSE(HasFatalFailure());

    const QStringList zero(7, QStringLiteral("0"));
    // Expected cells of one period for level n: niveau(4) is 0, 0, 0, 4, 0, 0, 0. n must lie
    // between 1 and 7.
    const auto niveau = [&](int n) {
        QStringList l = zero;
        l[n - 1] = QString::number(n);
        return l;
    };
    struct Cas
    {
        TVueArbreCompetences vue;
        QList<int> periodes;
        QStringList lire, ecrire, souder;
    };
    // Each period adds a block of seven cells, in period order. The annual view of "Lire"
    // therefore has 21 cells: 4 in the first block, zeros in the second, 1 in the third. The view
    // without periods still expects the subjects and competences, with empty cell lists.
    const Cas cas[] = {
        {TVueArbreCompetences::Annuel,
         {1, 2, 3},
         niveau(4) + zero + niveau(1),
         zero + niveau(7) + zero,
         zero + zero + zero},
        // 20 May 2025: the third period.
        {TVueArbreCompetences::Periodique, {3}, niveau(1), zero, zero},
        {TVueArbreCompetences::Autre, {}, {}, {}, {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(int(c.vue));
        const QList<TBulletinElevePeriode *> blocs = PeriodesArbreCompetences(carte, c.vue);
        QList<int> numeros;
        for (const TBulletinElevePeriode *p : blocs)
            numeros << p->PERIODE_NUM;
        EXPECT_EQ(numeros, c.periodes);
        const QList<TNoeudArbreCompetences> noeuds = NoeudsArbreCompetences(carte, ecole.get(), blocs);
        // The count does not depend on the view, even when no period is shown. It is fatal because
        // the positions read below would otherwise be out of range.
        ASSERT_EQ(noeuds.size(), 3);
        EXPECT_EQ(noeuds.at(0).Libelle, Ligne(1, kMFrancais)->GetLibelleMatiere());
        ASSERT_EQ(noeuds.at(0).Competences.size(), 2);
        EXPECT_EQ(noeuds.at(0).Competences.at(0).Libelle, QStringLiteral("Lire"));
        EXPECT_EQ(noeuds.at(0).Competences.at(0).Niveaux, c.lire);
        EXPECT_EQ(noeuds.at(0).Competences.at(1).Libelle, QStringLiteral("Écrire"));
        EXPECT_EQ(noeuds.at(0).Competences.at(1).Niveaux, c.ecrire);
        ASSERT_EQ(noeuds.at(1).Competences.size(), 1);
        EXPECT_EQ(noeuds.at(1).Competences.at(0).Niveaux, c.souder);
        // A subject without competences keeps its node and is not dropped from the tree.
        EXPECT_TRUE(noeuds.at(2).Competences.isEmpty());
    }
}

// Three reports, in order, over their own templates; the pupil's subjects,
// competences with one evaluation a period, absences and communication.
TEST_F(MomentsCompetencesCarte, TroisRapportsParEleve)
{
    PrepareEpreuves(360, 7);
    ASSERT_FALSE(HasFatalFailure());
    PrepareCompetences();
    // Gives the class a known degree, which the first report is expected to print.
    Sql(QStringLiteral("UPDATE CLASSE SET DEGRE = '3e degré' WHERE CLASSE_CODE = '5G'"));
    const int modele = ModeleJustificatif(QStringLiteral("Certificat médical"), QStringLiteral("M"), true);
    // Period 1: an unjustified morning, a medical afternoon; period 2: a
    // medical day; period 3: an unjustified morning.
    Absences(eleveId, TDateTime::EncodeDate(2024, 10, 7), {1, 2, 3}, kAbsent, 0);
    // Half-days are what the report counts: periods 6 and 7 make one afternoon, so one justified
    // absence for the first period.
    Absences(eleveId, TDateTime::EncodeDate(2024, 10, 8), {6, 7}, kAbsent, modele);
    // Eight periods on one day cover morning and afternoon, which makes two justified half-days
    // and not one.
    Absences(eleveId, TDateTime::EncodeDate(2025, 2, 3), {1, 2, 3, 4, 5, 6, 7, 8}, kAbsent, modele);
    Absences(eleveId, TDateTime::EncodeDate(2025, 5, 5), {1, 2, 3}, kAbsent, 0);
    Charge(360);
    ASSERT_FALSE(HasFatalFailure());
    Evalue(1, kMFrancais, 9801, QStringLiteral("EC"));
    Evalue(2, kMFrancais, 9801, QStringLiteral("NA"));
    ASSERT_FALSE(HasFatalFailure());
    // Set on the loaded card without saving, so the third report has to take it from the card it
    // is given.
    Periode(3)->REMCOMPETDISCIPLINE = QStringLiteral("Bon trimestre");

    const QList<TRapportCompetences> docs = RapportsBulletinCompetences(eleve, carte);
    ASSERT_EQ(docs.size(), 3);
    QStringList modeles;
    for (const TRapportCompetences &d : docs) {
        modeles << d.Modele;
        TReportTemplate t;
        QString erreur;
        // The template must be readable under the name the report carries, so a renamed template
        // or report fails here with the reader's error text.
        EXPECT_TRUE(ReadReportTemplate(d.Gabarit, d.Modele, t, &erreur)) << erreur.toStdString();
        EXPECT_EQ(ReportFieldValue(d.Arbre.Variables, QStringLiteral("AnneeScolaire")),
                  QStringLiteral("2024-2025"));
        EXPECT_EQ(ReportFieldValue(d.Arbre.Variables, QStringLiteral("ClasseOfficiel")),
                  eleve->Classe->GetLibelle());
    }
    // The order is part of the result: subjects first, then competences, then absences and
    // signature.
    EXPECT_EQ(modeles, (QStringList{QStringLiteral("BulletinFullCompetencePart1"),
                                    QStringLiteral("BulletinFullCompetence"),
                                    QStringLiteral("BulletinFullCompetencePart2")}));

    const TReportDataTree &matieresDoc = docs.at(0).Arbre;
    EXPECT_EQ(ReportFieldValue(matieresDoc.Variables, QStringLiteral("Nom")), eleve->GetNomMajuscule());
    EXPECT_EQ(ReportFieldValue(matieresDoc.Variables, QStringLiteral("Degre")), QStringLiteral("3e degré"));
    EXPECT_EQ(ReportFieldValue(matieresDoc.Variables, QStringLiteral("Annee")),
              QStringLiteral("cinquième  année"));
    ASSERT_EQ(matieresDoc.Count(), 3);
    EXPECT_EQ(ReportFieldValue(matieresDoc.Node(1).Values, QStringLiteral("Matiere")),
              Ligne(1, kMPratique)->GetLibelleMatiere());
    // Practice does have a competence, yet the first report lists the subject alone; the
    // competence lines belong to the second report.
    EXPECT_EQ(matieresDoc.Node(1).LineCount(), 0);

    const TReportDataTree &competences = docs.at(1).Arbre;
    EXPECT_EQ(ReportFieldValue(competences.Variables, QStringLiteral("Eleve")), eleve->GetNomPrenom());
    EXPECT_EQ(ReportFieldValue(competences.Variables, QStringLiteral("Prenom")), eleve->PRENOM);
    ASSERT_EQ(competences.Count(), 3);
    ASSERT_EQ(competences.Node(0).LineCount(), 2);
    EXPECT_EQ(competences.Node(2).LineCount(), 0);
    const QStringList &lire = competences.Node(0).Line(0).Values;
    EXPECT_EQ(ReportFieldValue(lire, QStringLiteral("Competence")), QStringLiteral("Lire"));
    EXPECT_EQ(ReportFieldValue(lire, QStringLiteral("P1Evaluation")), QStringLiteral("EC"));
    EXPECT_EQ(ReportFieldValue(lire, QStringLiteral("P2Evaluation")), QStringLiteral("NA"));
    // No evaluation was entered for the third period. The comparison holds for a null as well as
    // an empty text, as Qt treats them as equal.
    EXPECT_EQ(ReportFieldValue(lire, QStringLiteral("P3Evaluation")), QString());
    EXPECT_EQ(ReportFieldValue(competences.Node(0).Line(1).Values, QStringLiteral("Competence")),
              QStringLiteral("Écrire"));

    const TReportDataTree &signature = docs.at(2).Arbre;
    ASSERT_EQ(signature.Count(), 1);
    // Shortens the reading of the signature report's variables; the names are plain ASCII.
    const auto var = [&](const char *nom) {
        return ReportFieldValue(signature.Variables, QString::fromLatin1(nom));
    };
    EXPECT_EQ(var("Periode"), Periode(3)->GetLibelle());
    EXPECT_EQ(var("COMMELEVE"), QStringLiteral("Bon trimestre"));
    EXPECT_EQ(var("ABSNJUSP1"), QStringLiteral("1"));
    EXPECT_EQ(var("ABSJUSP1"), QStringLiteral("1"));
    EXPECT_EQ(var("ABSNJUSP2"), QStringLiteral("0"));
    EXPECT_EQ(var("ABSJUSP2"), QStringLiteral("2"));
    EXPECT_EQ(var("ABSNJUSP3"), QStringLiteral("1"));
    EXPECT_EQ(var("ABSJUSP3"), QStringLiteral("0"));
    // The totals add up the three periods: 1 + 0 + 1 unjustified and 1 + 2 + 0 justified
    // half-days.
    EXPECT_EQ(var("ABSNJUS"), QStringLiteral("2"));
    EXPECT_EQ(var("ABSJUS"), QStringLiteral("3"));
}

TEST_F(MomentsCompetencesCarte, LaSelectionDonneTroisRapportsParEleveEtUneCarteManquanteArrete)
{
    PrepareEpreuves(360, 7);
    ASSERT_FALSE(HasFatalFailure());
    // Takes the next pupil of 5G who has not left. MIN gives NULL when there is none, which reads
    // as 0 and stops the test at the assertion below.
    const int autre =
        FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                  "CLASSE_CODE = '5G' AND ELEVE_ID > %2 AND DATE_SORTIE IS NULL")
                       .arg(kAnnee)
                       .arg(eleveId))
            .toInt();
    ASSERT_GT(autre, 0);
    // His grid gets the same model.
    const QString grilleAutre = GrilleDe(autre);
    // Pupils of one class can follow different grids, and a card definition belongs to a class and
    // a grid. Without this step the second pupil could be left without a definition for model 360.
    if (grilleAutre != grille) {
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        definitions->CreeDepuisModele(QStringLiteral("5G"), grilleAutre,
                                      ecole->GetModelesBulletins()->FindById(360));
        ASSERT_TRUE(definitions->Save());
    }
    // The second pupil needs a card of his own before the run, since a missing card ends it.
    ASSERT_NE(ecole->GetEleveById(autre)->CreeBulletin(), nullptr);
    TDemandeBulletinsCompetences d;
    d.Ecole = ecole.get();
    d.Selection = {QString::number(eleveId), QString::number(autre)};
    d.EleveAffiche = eleve;
    QStringList progression;
    // Positions count from 0 and the second number is the last position, not the number of pupils:
    // two pupils give "0/1" and "1/1". The list is captured by reference and must live as long as
    // the request.
    d.Progression = [&](int position, int dernier, const QString &texte) {
        progression << QStringLiteral("%1/%2 %3").arg(position).arg(dernier).arg(texte);
    };
    const QList<TRapportCompetences> docs = ComposeBulletinsCompetences(d);
    // Two pupils by three reports. The reports stay grouped by pupil, so position 3 is the first
    // report of the second one.
    ASSERT_EQ(docs.size(), 6);
    EXPECT_EQ(docs.at(3).Modele, QStringLiteral("BulletinFullCompetencePart1"));
    EXPECT_EQ(ReportFieldValue(docs.at(3).Arbre.Variables, QStringLiteral("Prenom")),
              ecole->GetEleveById(autre)->PRENOM);
    EXPECT_EQ(progression,
              (QStringList{QStringLiteral("0/1 ") + eleve->GetNomPrenom(),
                           QStringLiteral("1/1 ") + ecole->GetEleveById(autre)->GetNomPrenom()}));

    // A pupil of another class has no card of this definition: the run ends.
    const int sansCarte = EleveDe(QStringLiteral("4G"));
    d.Selection = {QString::number(eleveId), QString::number(sansCarte)};
    // Emptied so that the last entry checked below comes from the second run.
    progression.clear();
    EXPECT_THROW(ComposeBulletinsCompetences(d), Exception);
    // Progress is announced for the pupil without a card before the exception leaves, with an
    // empty name. The reports already composed for the first pupil are not returned.
    EXPECT_EQ(progression.last(), QStringLiteral("1/1 "));
}

// Only the lines of type 3 lose their carried grade, saved at once.
TEST_F(MomentsCompetencesCarte, SuppressionDuReportDesCompetences)
{
    PrepareEpreuves(360, 3);
    ASSERT_FALSE(HasFatalFailure());
    Ligne(1, kMSeuil)->COTE_2 = QStringLiteral("12");
    Ligne(1, kMFrancais)->COTE_2 = QStringLiteral("14");
    // Both lines go into the first period's collection before the card is saved, so that the
    // queries at the end find stored rows.
    Periode(1)->GetMatieres()->Add(Ligne(1, kMSeuil));
    Periode(1)->GetMatieres()->Add(Ligne(1, kMFrancais));
    carte->GetPeriodes()->SaveAll();
    // Makes sure there is a carried grade to remove; otherwise the check after the removal would
    // prove nothing.
    ASSERT_TRUE(carte->HasCote2Type3());
    EXPECT_EQ(SupprimeReportCompetences(carte), 1);
    EXPECT_FALSE(carte->HasCote2Type3());
    // Reads the grade from the database and not from the card object, which shows that the removal
    // was saved without another call. COALESCE makes a NULL and an empty grade count the same.
    const auto stocke = [&](int matiere) {
        return FirstValue(QStringLiteral("SELECT COALESCE(COTE_2, '') FROM BULLETIN_ELEVE_MATIERE WHERE "
                                         "BULLETINID = %1 AND PERIODE_NUM = 1 AND MATIEREID = %2")
                              .arg(carte->Id)
                              .arg(matiere))
            .toString();
    };
    EXPECT_EQ(stocke(kMSeuil), QString());
    EXPECT_EQ(stocke(kMFrancais), QStringLiteral("14"));
}

} // namespace
