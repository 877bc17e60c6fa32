/*
 * Tests the PanneauPIA functions against a database filled for each test: the tree of competences
 * per subject, the detail of one competence, and the marks set from a column and an action. The
 * fixture's constructor stores a school, the subjects of one class, a competence hierarchy and
 * five evaluations. Each test then calls Carte to load the report card again, so what it reads has
 * been through storage. The marks test follows one change through the returned outcome, the stored
 * row and the totals, and ends with a fresh reading.
 */
#include "reportcard/PanneauPIA.h"
#include "core/Database.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace BulletinsBuilder;

namespace {

constexpr int kAnneePIA = 2024;
// Each number serves as both subject id and class-subject id, so Ligne can search with the same
// constant that the SQL compares with MATIERE_ID.
constexpr int kFrancaisPIA = 9301;
constexpr int kMathPIA = 9302;
constexpr int kDessinPIA = 9303; // no competence: no node

// Google Test builds a new fixture object for each test, so the constructor's rows are the
// starting point every time and a test may change or delete them.
class PanneauPIATest : public ::testing::Test
{
protected:
    // The steps depend on each other: the school supplies the first pupil, whose class and grid
    // the subjects are attached to, and the competences are stored before Carte loads the TEcole
    // that looks them up. Checks here use EXPECT because ASSERT returns from the function, which a
    // constructor does not allow.
    PanneauPIATest()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 8, .year = kAnneePIA});
        const EleveGrille premier = PremierEleveGeneral(kAnneePIA);
        eleveId = premier.eleveId;
        InsereMatiere({kFrancaisPIA, QStringLiteral("Français")});
        InsereMatiere({kMathPIA, QStringLiteral("Mathématique")});
        InsereMatiere({kDessinPIA, QStringLiteral("Dessin")});
        InsereMatieresClasse(
            premier.classe, premier.grille, kAnneePIA,
            {{kFrancaisPIA, kFrancaisPIA, 1}, {kMathPIA, kMathPIA, 2}, {kDessinPIA, kDessinPIA, 3}});
        // Four periods: the panel has a block for each.
        QList<PeriodeModele> periodes = TroisPeriodes(kAnneePIA);
        // The school year starts in kAnneePIA, so June belongs to the next calendar year.
        periodes << PeriodeModele{4, QStringLiteral("Examens"), QDate(kAnneePIA + 1, 6, 1),
                                  QDate(kAnneePIA + 1, 6, 30)};
        // Carte finds this model again by the same number, 320.
        InsereModele({320, QStringLiteral("Secondaire"), 5, periodes});
        // Id, number, label, parent heading, heading.
        const struct
        {
            // The hierarchy is three levels deep: 111 is under 110, itself a heading under 100.
            // This gives the filter test a sub-heading that can become empty while its parent
            // still holds 102. 201 has neither parent nor heading flag.
            int id;
            const char *numero;
            const char *libelle;
            int parent;
            bool titre;
        } competences[] = {
            {100, "1", "Lire", 0, true},
            {101, "1.1", "Comprendre\tun\rtexte", 100, false},
            {102, "1.2", "Résumer", 100, false},
            {110, "1.3", "Oral", 100, true},
            {111, "1.3.1", "Ecouter", 110, false},
            {120, "2", "Ecrire", 0, true},
            {121, "2.1", "Orthographe", 120, false},
            {201, "1", "Calculer", 0, false},
        };
        int pos = 0;
        for (const auto &c : competences) {
            // Only LIBELLE2 receives the text; LIBELLE gets a dot, so the texts expected by the
            // tests can only come from LIBELLE2. Parent 0 and a false titre are written as NULL.
            ExecSql(
                QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE, "
                               "PARENT_COMPETENCE_ID, FLG_TITRE) VALUES (%1, 'F', '%2', '%3', '.', %4, %5)")
                    .arg(c.id)
                    .arg(QString::fromLatin1(c.numero), QString::fromUtf8(c.libelle))
                    .arg(c.parent > 0 ? QString::number(c.parent) : QStringLiteral("NULL"))
                    .arg(c.titre ? QStringLiteral("1") : QStringLiteral("NULL")));
            // The link's id is the competence id plus 5000, so 101 gets 5101. Ids from 200 up go
            // to mathematics and the others to French. POS runs on across both subjects, which
            // gives 201 position 8.
            ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                                   "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (%1, %2, %3, %4)")
                        .arg(5000 + c.id)
                        .arg(c.id)
                        .arg(c.id >= 200 ? kMathPIA : kFrancaisPIA)
                        .arg(++pos));
        }
        TBulletinEleve *b = Carte(premier.classe, premier.grille);
        // Per period: 101 acquired then not, 102 being acquired, 111 not
        // acquired, 121 being acquired in the fourth period only.
        const struct
        {
            int competence;
            int periode;
            const char *evaluation;
        } evaluations[] = {{101, 1, "A"}, {101, 2, "NA"}, {102, 1, "CA"}, {111, 1, "NA"}, {121, 4, "CA"}};
        // Carte does not do this on its creating path, so it is done here before the first
        // SetEvaluation.
        PanneauPIA::LieCompetences(b, ecole.get());
        for (const auto &e : evaluations) {
            // Evaluations are held per subject line and period, so each is set and saved on the
            // line of its own period. Competence 101 thus has two values, A in period 1 and NA in
            // period 2.
            TBulletinEleveMatiereCompetences *l = Ligne(b, e.periode, kFrancaisPIA)->GetCompetences();
            l->SetEvaluation(ecole->GetCompetences()->FindById(e.competence),
                             QString::fromLatin1(e.evaluation));
            EXPECT_TRUE(l->Save());
        }
        // The SQL checks still need this id after a later Carte has replaced the objects.
        bulletinId = b->Id;
    }

    // Has two paths. With a class it creates the class's definitions from the model and a new
    // card, and leaves LieCompetences to the caller; without arguments it reads the existing card
    // and links its competences itself. It returns a value, so it can use EXPECT but not ASSERT.
    TBulletinEleve *Carte(const QString &classe = {}, const QString &grille = {})
    {
        // The previous TEcole is destroyed before the next one is built. Pointers obtained through
        // it must be fetched again after each call, as is done for eleve just below and for b at
        // the end of the marks test.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneePIA, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
        if (!classe.isEmpty()) {
            TClassesBulletins *definitions = ecole->GetClassesBulletins();
            definitions->CreeDepuisModele(classe, grille, ecole->GetModelesBulletins()->FindById(320));
            EXPECT_TRUE(definitions->Save());
            TBulletinEleve *b = eleve->CreeBulletin();
            return b;
        }
        TBulletinEleve *b = eleve->GetBulletin();
        PanneauPIA::LieCompetences(b, ecole.get());
        return b;
    }

    // The period must exist, since the result of FindPeriode is used unchecked. The line itself
    // may be null, which the last test relies on.
    static TBulletinEleveMatiere *Ligne(TBulletinEleve *b, int periode, int matiereClasse)
    {
        return b->GetPeriodes()->FindPeriode(periode)->GetMatieres()->GetByMatiereClasseId(matiereClasse);
    }

    // Joins the ids of the visible competences in tree order, for example "100,102,120,121", so
    // one comparison covers both content and order.
    static QString Textes(const PanneauPIA::TNoeudMatiere &m)
    {
        QStringList l;
        for (const PanneauPIA::TNoeudCompetence &n : m.Competences)
            l << QString::number(n.Competence->Id);
        return l.join(QLatin1Char(','));
    }

    // Reads French only. A null evaluation comes back as "<null>"; whether the row exists at all
    // is a separate question, which the marks test asks with a COUNT.
    QString Stockee(int periode, int competence) const
    {
        const QVariant v = FirstValue(
            QStringLiteral("SELECT EVALUATION FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID = %1 AND "
                           "PERIODE_NUM = %2 AND MATIERE_ID = %3 AND COMPETENCE_ID = %4")
                .arg(bulletinId)
                .arg(periode)
                .arg(kFrancaisPIA)
                .arg(competence));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }

    // Declared before ecole because members are destroyed in reverse order: the TEcole goes first,
    // while the data module still exists.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    // Kept as a number because the eleve pointer changes with each TEcole.
    int eleveId = 0;
    int bulletinId = 0;
};

} // namespace

// Filtering uses one result per competence over all periods, not the mark of a single period. 101
// has A then NA and counts as acquired, so hiding A removes it even when NA is shown.
TEST_F(PanneauPIATest, TheFiltersHideCompetencesByYearResultAndTheirEmptyHeadings)
{
    TBulletinEleve *b = Carte();
    ASSERT_EQ(PanneauPIA::NombrePeriodes(b), 4);
    EXPECT_EQ(PanneauPIA::LibellesPeriodes(b).size(), 4);

    const struct
    {
        // Without CA, 102 and 121 go, and heading 120 goes with its only child. With all three
        // off, French keeps its node but lists nothing.
        bool a, ca, na;
        const char *francais;
    } cas[] = {
        {true, true, true, "100,101,102,110,111,120,121"},
        {false, true, true, "100,102,110,111,120,121"}, // acquired in period 1, "NA" later: hidden
        {false, true, false, "100,102,120,121"},        // the sub-heading 1.3 goes, its heading stays
        {true, false, true, "100,101,110,111"},
        {false, false, false, ""},
    };
    for (const auto &c : cas) {
        // Prints the filters as digits, such as 011 when only A is hidden.
        SCOPED_TRACE(std::to_string(c.a) + std::to_string(c.ca) + std::to_string(c.na));
        const QList<PanneauPIA::TNoeudMatiere> arbre = PanneauPIA::Arbre(b, {c.a, c.ca, c.na}, nullptr);
        // Drawing has no competence: no node.
        ASSERT_EQ(arbre.size(), 2);
        EXPECT_EQ(arbre.at(0).Libelle, QStringLiteral("Français"));
        EXPECT_EQ(Textes(arbre.at(0)), QString::fromLatin1(c.francais));
        // Not evaluated: shown whatever the filters.
        EXPECT_EQ(Textes(arbre.at(1)), QStringLiteral("201"));
        // The totals do not follow the filters; 121's result comes from the
        // fourth period.
        EXPECT_EQ(arbre.at(0).Acquis, 1);
        // The two are 102 and 121; 101 is the acquired one and 111 the one not acquired.
        EXPECT_EQ(arbre.at(0).EnCours, 2);
        EXPECT_EQ(arbre.at(0).NonAcquis, 1);
    }

    // Default filters must show everything, since the indexes below count through the full list of
    // seven, where index 6 is 121. The node is copied because the list is a temporary.
    const PanneauPIA::TNoeudMatiere francais = PanneauPIA::Arbre(b, {}, nullptr).at(0);
    const struct
    {
        int index;
        const char *texte;
        const char *resultat;
        // One entry per period: 0 for no mark, 1 for A, 2 for CA, 3 for NA.
        QList<int> marques;
        // A top heading has the darker grey, a nested heading the lighter one, and a plain
        // competence an invalid QColor, meaning no background of its own.
        QColor fond;
    } noeuds[] = {
        {0, "1 Lire", "", {0, 0, 0, 0}, QColor(0xA6, 0xA6, 0xA6)},
        {1, "1.1 Comprendre\tun\rtexte", "A", {1, 3, 0, 0}, QColor()},
        {2, "1.2 Résumer", "CA", {2, 0, 0, 0}, QColor()},
        {3, "1.3 Oral", "", {0, 0, 0, 0}, QColor(0xD9, 0xD9, 0xD9)},
        {6, "2.1 Orthographe", "CA", {0, 0, 0, 2}, QColor()},
    };
    for (const auto &n : noeuds) {
        SCOPED_TRACE(n.index);
        const PanneauPIA::TNoeudCompetence &c = francais.Competences.at(n.index);
        EXPECT_EQ(c.Texte, QString::fromUtf8(n.texte));
        EXPECT_EQ(c.Resultat, QString::fromLatin1(n.resultat));
        EXPECT_EQ(c.Marques, n.marques);
        EXPECT_EQ(c.Fond, n.fond);
    }

    // The teacher sees his subject only.
    const QList<PanneauPIA::TNoeudMatiere> prof =
        PanneauPIA::Arbre(b, {}, Ligne(b, 1, kMathPIA)->MatiereClasse->Matiere);
    ASSERT_EQ(prof.size(), 1);
    // Compares pointers: the node refers to the subject's line of period 1.
    EXPECT_EQ(prof.at(0).Ligne, Ligne(b, 1, kMathPIA));
}

TEST_F(PanneauPIATest, TotalsAndTheDetailOfACompetence)
{
    const struct
    {
        // The number is padded on the left to three characters, so 7 gets two spaces and 105 none.
        int n;
        const char *texte;
    } totaux[] = {{7, "  7"}, {12, " 12"}, {105, "105"}, {0, "  0"}};
    for (const auto &t : totaux)
        EXPECT_EQ(PanneauPIA::Total(t.n), QString::fromLatin1(t.texte));

    TBulletinEleve *b = Carte();
    TBulletinEleveMatiere *ligne = Ligne(b, 1, kFrancaisPIA);
    TCompetences *catalogue = ecole->GetCompetences();
    const struct
    {
        // The title depends on the line, the memo and status on the competence. A heading such as
        // 100 fills the memo but shows no status. For 101 the tab and carriage return, which the
        // tree keeps, each become a space, and its status is acquired despite the later NA.
        TBulletinEleveMatiere *ligne;
        int competence;
        const char *titre;
        const char *memo;
        bool statut;
        const char *texte;
        QColor couleur;
    } cas[] = {
        {nullptr, 0, "Détail des compétences", "", false, "", QColor()},
        {ligne, 0, "Français (détail des compétences)", "", false, "", QColor()},
        {ligne, 100, "Français (détail des compétences)", "1 Lire", false, "", QColor()},
        {ligne, 101, "Français (détail des compétences)", "1.1 Comprendre un texte", true, " Acquis",
         QColor(0x6E, 0xFF, 0x60)},
        {ligne, 102, "Français (détail des compétences)", "1.2 Résumer", true, " En cours d'acquisition",
         QColor(0xFF, 0x8B, 0x51)},
        {ligne, 111, "Français (détail des compétences)", "1.3.1 Ecouter", true, " Non acquis",
         QColor(0xFF, 0x42, 0x42)},
        {Ligne(b, 1, kMathPIA), 201, "Mathématique (détail des compétences)", "1 Calculer", true,
         " Non évalué", QColor(0xC0, 0xC0, 0xC0)},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.competence);
        // Competence 0 in the table stands for a null pointer, the case where nothing is selected.
        const PanneauPIA::TDetail d =
            PanneauPIA::Detail(c.ligne, c.competence ? catalogue->FindById(c.competence) : nullptr);
        EXPECT_EQ(d.Titre, QString::fromUtf8(c.titre));
        EXPECT_EQ(d.Memo, QString::fromUtf8(c.memo));
        EXPECT_EQ(d.StatutVisible, c.statut);
        EXPECT_EQ(d.Statut, QString::fromUtf8(c.texte));
        EXPECT_EQ(d.CouleurStatut, c.couleur);
    }
}

// An A in one period blocks a new mark in any period, as columns 3 and 8 show for 101, until that
// A is erased. Erasing is itself subject to the right.
TEST_F(PanneauPIATest, MarksAreStoredAtOnceUnlessRefused)
{
    TBulletinEleve *b = Carte();
    TBulletinEleveMatiere *ligne = Ligne(b, 1, kFrancaisPIA);
    TCompetences *catalogue = ecole->GetCompetences();
    using PanneauPIA::TAction;
    using PanneauPIA::TIssue;
    // In order, each on what the ones before left; `stocke` is the row of
    // `periode` afterwards.
    const struct
    {
        const char *quoi;
        int competence;
        // Column 0 holds the labels, then each period takes three columns in the order A, CA, NA.
        // Column 5 is therefore CA of period 2, column 10 is A of period 4, and column 13 lies
        // beyond the four periods.
        int colonne;
        TAction action;
        bool droit;
        TIssue issue;
        int periode;
        const char *stocke;
        // Erasing the A of 101 brings back its NA from period 2, so the totals go from 1, 3, 0 to
        // 0, 3, 1; the A in period 4 then restores them.
        int a, ca, na;
    } cas[] = {
        {"CA de la période 2 sur un NA", 111, 5, TAction::Clic, true, TIssue::Posee, 2, "CA", 1, 3, 0},
        {"la même cellule", 111, 5, TAction::Clic, true, TIssue::Inchangee, 2, "CA", 1, 3, 0},
        {"sans le droit", 111, 9, TAction::Clic, false, TIssue::Refusee, 3, "<none>", 1, 3, 0},
        {"déjà acquise, clic", 101, 3, TAction::Clic, true, TIssue::DejaAcquise, 1, "A", 1, 3, 0},
        {"déjà acquise, espace", 101, 8, TAction::Espace, true, TIssue::DejaAcquise, 3, "<none>", 1, 3, 0},
        {"une rubrique", 100, 1, TAction::Clic, true, TIssue::Inchangee, 1, "<none>", 1, 3, 0},
        {"hors des périodes", 102, 13, TAction::Clic, true, TIssue::Inchangee, 1, "CA", 1, 3, 0},
        {"la colonne des libellés", 102, 0, TAction::Espace, true, TIssue::Inchangee, 1, "CA", 1, 3, 0},
        {"effacer le A", 101, 1, TAction::Effacer, true, TIssue::Posee, 1, "<null>", 0, 3, 1},
        {"espace en période 4", 101, 10, TAction::Espace, true, TIssue::Posee, 4, "A", 1, 3, 0},
        {"effacer sans le droit", 101, 10, TAction::Effacer, false, TIssue::Refusee, 4, "A", 1, 3, 0},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.quoi));
        // A new responder per case, so Shown counts the messages of this case alone. Only the
        // warning gets a scripted answer.
        ScriptedMessageResponder boites;
        if (c.issue == TIssue::DejaAcquise)
            boites.Script(MessageAnswer::Ok);
        int demandes = 0;
        const TIssue issue =
            PanneauPIA::PoseMarque(b, ligne, catalogue->FindById(c.competence), c.colonne, c.action, [&] {
                ++demandes;
                return c.droit;
            });
        EXPECT_EQ(issue, c.issue);
        const bool warning = c.issue == TIssue::DejaAcquise;
        ASSERT_EQ(boites.Shown().size(), warning ? 1 : 0);
        if (warning) {
            EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Cette compétence est déjà acquise !"));
            EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Warning);
        }
        // The right is asked once even when the mark is unchanged or already acquired. The heading
        // and the columns outside the periods are left out of this check.
        if (c.colonne >= 1 && c.colonne <= 12 && c.competence != 100)
            EXPECT_EQ(demandes, 1);
        const QString stocke =
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE "
                                      "BULLETIN_ID = %1 AND PERIODE_NUM = %2 AND MATIERE_ID = %3 "
                                      "AND COMPETENCE_ID = %4")
                           .arg(bulletinId)
                           .arg(c.periode)
                           .arg(kFrancaisPIA)
                           .arg(c.competence))
                        .toInt() == 0
                ? QStringLiteral("<none>")
                : Stockee(c.periode, c.competence);
        EXPECT_EQ(stocke, QString::fromLatin1(c.stocke));
        // Starting at -1 makes a count that is never written fail, even where 0 is expected.
        int a = -1, ca = -1, na = -1;
        // The line is that of period 1, yet the counts take in marks from the other periods.
        PanneauPIA::CompteResultats(ligne, a, ca, na);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(ca, c.ca);
        EXPECT_EQ(na, c.na);
    }

    // What was stored is what a new reading shows.
    b = Carte();
    const PanneauPIA::TNoeudMatiere francais = PanneauPIA::Arbre(b, {}, nullptr).at(0);
    // 101 lost its A in period 1, kept NA in period 2 and gained A in period 4.
    EXPECT_EQ(francais.Competences.at(1).Marques, (QList<int>{0, 3, 0, 1}));
    // Index 4 is 111: NA in period 1, then the CA set by the first case.
    EXPECT_EQ(francais.Competences.at(4).Marques, (QList<int>{3, 2, 0, 0}));
}

TEST_F(PanneauPIATest, ASubjectWithoutALineInThePeriodGetsNoMark)
{
    // Deleted in the database before Carte, so the card is loaded without this line.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND PERIODE_NUM = 3 AND "
                           "MATIEREID = %2")
                .arg(bulletinId)
                .arg(kFrancaisPIA));
    TBulletinEleve *b = Carte();
    // Makes sure that loading did not create the line again, without which the outcomes below
    // would prove nothing.
    ASSERT_EQ(Ligne(b, 3, kFrancaisPIA), nullptr);
    ScriptedMessageResponder boites;
    for (PanneauPIA::TAction action :
         {PanneauPIA::TAction::Clic, PanneauPIA::TAction::Espace, PanneauPIA::TAction::Effacer}) {
        SCOPED_TRACE(int(action));
        // The line passed is that of period 1, which exists. Column 8 is CA of period 3, so the
        // missing line is found through the column, and erasing gives the same outcome as marking.
        EXPECT_EQ(PanneauPIA::PoseMarque(b, Ligne(b, 1, kFrancaisPIA), ecole->GetCompetences()->FindById(102),
                                         8, action, [] { return true; }),
                  PanneauPIA::TIssue::SansLigne);
    }
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID = %1 "
                                  "AND PERIODE_NUM = 3")
                       .arg(bulletinId))
            .toInt(),
        0);
}
