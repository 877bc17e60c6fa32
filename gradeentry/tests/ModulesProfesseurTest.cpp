/*
 * Checks the module grid of the teacher's workspace, from the column plan and the validation of
 * typed entries to the colours of the codes and the saving. The first tests call plain functions
 * with tables of cases and need no database. The later ones build a demo school, make one subject
 * modular and load it with Relit, after which Ligne finds the line to write to. What was saved is
 * read back with SQL through Module and again from a freshly loaded school.
 */
#include "gradeentry/ModulesProfesseur.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>
#include <string>

using namespace ModulesProfesseur;
using namespace espacefixture;

namespace {

// "kind:title:module[:ro]" of every column, and "band=columns" of each band.
std::string TextePlan(const TPlan &plan)
{
    // Flattens the plan into one string, so that a single assertion compares all of it and a
    // failure prints both plans. Band columns are indexes in which the pupils' column is 0.
    QStringList parts;
    for (const TColonne &c : plan.Colonnes)
        parts << c.Type + QLatin1Char(':') + c.Titre + QLatin1Char(':') + QString::number(c.Module) +
                     (c.LectureSeule ? QStringLiteral(":ro") : QString());
    for (const TBande &b : plan.Bandes) {
        QStringList cols;
        for (int c : b.Colonnes)
            cols << QString::number(c);
        parts << b.Libelle + QLatin1Char('=') + cols.join(QLatin1Char(','));
    }
    return parts.join(QStringLiteral(" | ")).toStdString();
}

// The settings are, in order, the number of modules, tendencies, daily work and the result type.
// With {2, true, false, 17} the date columns go, each module keeps one read-only column and "Juin"
// closes the plan, so the bands cover columns 1, 2 and 3. With 0 modules just the pupils' column
// is left.
TEST(ModulesProfesseurPlan, ColumnsFollowTheThresholdTendenciesAndDailyWork)
{
    const struct
    {
        TReglages reglages;
        const char *plan;
    } cas[] = {
        {{2, false, false, 15},
         "ELEVES:Elèves:0:ro | MODULE_DATE:Date:1 | MODULE_RESULTAT:A-E:1 | MODULE_DATE:Date:2 | "
         "MODULE_RESULTAT:A-E:2 | Module 1=1,2 | Module 2=3,4"},
        {{2, true, false, 17},
         "ELEVES:Elèves:0:ro | MODULE_RESULTAT:Eval:1:ro | MODULE_RESULTAT:Eval:2:ro | TENDANCE:Juin:0 | "
         "Module 1=1 | Module 2=2 | Tendance=3"},
        {{1, false, true, 18},
         "ELEVES:Elèves:0:ro | MODULE_DATE:TJ:1 | MODULE_RESULTAT:BILAN:1 | Module 1=1,2"},
        {{1, false, false, 18},
         "ELEVES:Elèves:0:ro | MODULE_DATE:Date:1 | MODULE_RESULTAT:Résul.:1 | Module 1=1,2"},
        {{1, false, false, 8},
         "ELEVES:Elèves:0:ro | MODULE_DATE:Date:1 | MODULE_RESULTAT:%:1 | Module 1=1,2"},
        {{0, false, false, 8}, "ELEVES:Elèves:0:ro"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.plan);
        EXPECT_EQ(TextePlan(PlanModules(c.reglages)), c.plan);
    }

    // SEUIL 4: four bands of two columns, or of one plus "Juin" with tendencies.
    const TPlan sans = PlanModules({4, false, false, 15});
    ASSERT_EQ(sans.Colonnes.size(), 9);
    ASSERT_EQ(sans.Bandes.size(), 4);
    // Starts at 1 because column 0 holds the pupils and belongs to no module. ModuleDeColonne and
    // EstPremiereColonne get the index and the tendency flag but not the plan, so both must agree
    // with it: columns 5 and 6 are module 3.
    for (int c = 1; c < sans.Colonnes.size(); ++c) {
        EXPECT_EQ(ModuleDeColonne(c, false), sans.Colonnes[c].Module) << c;
        EXPECT_EQ(EstPremiereColonne(c, false), sans.Colonnes[c].Type == kPremiere) << c;
    }
    EXPECT_EQ(sans.Colonnes[1].Largeur, 58);
    EXPECT_EQ(PlanModules({4, false, true, 15}).Colonnes[1].Largeur, 42);
    const TPlan avec = PlanModules({4, true, false, 15});
    ASSERT_EQ(avec.Colonnes.size(), 6);
    ASSERT_EQ(avec.Bandes.size(), 5);
    // Stops at 4 to leave out "Juin", which is column 5. With tendencies a module has a single
    // column, the result, so none counts as a first column.
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(ModuleDeColonne(c, true), avec.Colonnes[c].Module);
        EXPECT_FALSE(EstPremiereColonne(c, true));
    }
    EXPECT_EQ(avec.Colonnes.last().Titre, QStringLiteral("Juin"));
}

// Entries are trimmed and put in capitals: " e " is stored as "E". Types 15, 17 and 18 have their
// own codes, and type 8 takes whole numbers from 0 to 100. "NC" also passes for types 15 and 8,
// whose messages do not list it.
TEST(ModulesProfesseurSaisie, ResultsFollowTheModelsTotalType)
{
    const QString refus15 = QStringLiteral("Les valeurs autorisées sont : A, B, C, D, E");
    const QString refus17 = QStringLiteral("Les valeurs autorisées sont : V, NV, ECV");
    const QString refus18 = QStringLiteral("Les valeurs autorisées sont : V, J, O, B, A, NC");
    const QString refus8 = QStringLiteral("Les valeurs autorisées sont : 0 à 100");
    // Type 0 has no list of values, so its message ends after the colon. It takes "250", as the
    // limit of 100 belongs to type 8.
    const QString refusAutre = QStringLiteral("Les valeurs autorisées sont : ");
    const struct
    {
        int type;
        const char *saisie;
        const char *stocke; // null when refused
        QString message;
    } cas[] = {
        {15, "b", "B", {}},          {15, " e ", "E", {}},
        {15, "F", nullptr, refus15}, {15, "12", nullptr, refus15},
        {15, "nc", "NC", {}},        {15, "", "", {}},
        {17, "ecv", "ECV", {}},      {17, "V", "V", {}},
        {17, "A", nullptr, refus17}, {18, "j", "J", {}},
        {18, "NC", "NC", {}},        {18, "R", nullptr, refus18},
        {8, "75", "75", {}},         {8, "0", "0", {}},
        {8, "100", "100", {}},       {8, "75%", nullptr, refus8},
        {8, "101", nullptr, refus8}, {8, "7,5", nullptr, refus8},
        {8, "-5", nullptr, refus8},  {8, "nc", "NC", {}},
        {0, "250", "250", {}},       {0, "abc", nullptr, refusAutre},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.type) + " '" + c.saisie + "'");
        const TSaisie s = ValideResultat(c.type, QString::fromUtf8(c.saisie));
        EXPECT_EQ(s.Acceptee, c.stocke != nullptr);
        if (c.stocke)
            EXPECT_EQ(s.Texte, QString::fromUtf8(c.stocke));
        else
            EXPECT_EQ(s.Message, c.message);
    }
}

// The whole trimmed entry must be one of the letters, in either case: "AB" is refused although it
// starts with a valid one, and "E" is a result of type 15 but no tendency. An empty entry is
// accepted.
TEST(ModulesProfesseurSaisie, TendenciesAreOneOfFiveLetters)
{
    for (const char *bon : {"a", "B", " r ", ""}) {
        const TSaisie s = ValideTendance(QString::fromUtf8(bon));
        EXPECT_TRUE(s.Acceptee) << bon;
        EXPECT_EQ(s.Texte, QString::fromUtf8(bon).trimmed().toUpper());
    }
    for (const char *mauvais : {"E", "AB", "1"}) {
        const TSaisie s = ValideTendance(QString::fromUtf8(mauvais));
        EXPECT_FALSE(s.Acceptee) << mauvais;
        EXPECT_EQ(s.Message, QStringLiteral("Les valeurs possibles sont : A B C D R"));
    }
}

// The current day is passed in, so the cases do not depend on the day of the run. A date after the
// end of the school year is moved back one year, then must lie between debut and fin, both
// included: "12/12/2025" is past 30 June 2025, becomes 12 December 2024 and is accepted.
TEST(ModulesProfesseurSaisie, DatesAreTakenInTheSchoolYear)
{
    const QDate debut(2024, 9, 1);
    const QDate fin(2025, 6, 30);
    const QDate aujourdhui(2025, 2, 10);
    const QString format = QStringLiteral(
        "Le format de date est incorrect !\r\n\r\nVeuillez entrer votre date dans les formats suivants : "
        "\r\n\r\njour/mois (exemple : 5/3 pour le 5 mars 2025)\r\nou\r\njour/mois/année (exemple : 5/3/2025 "
        "pour le 5 mars 2025)");
    const QString hors = QStringLiteral("La date entrée se situe en dehors de l'année scolaire !");
    // The two refusals are kept apart: one for text that gives no real date, such as "5.3" or
    // "31/2", the other for real dates outside the year. A two-digit year works too: "1/9/24" is
    // 2024.
    const struct
    {
        const char *saisie;
        QDate date; // invalid when refused
        const char *texte;
        QString message;
    } cas[] = {
        {"5/3", QDate(2025, 3, 5), "5 mar 25", {}},
        // Day and month only in the current year, after the year's end: a year earlier.
        {"15/10", QDate(2024, 10, 15), "15 oct 24", {}},
        {"12/12/2025", QDate(2024, 12, 12), "12 dec 24", {}},
        {"1/9/24", QDate(2024, 9, 1), "1 sep 24", {}},
        {"30/6/2025", QDate(2025, 6, 30), "30 jui 25", {}},
        {"31/8/2024", {}, nullptr, hors},
        {"5/3/2023", {}, nullptr, hors},
        {"15/7", {}, nullptr, hors}, // July 2025 moves to July 2024, still before the year
        {"5.3", {}, nullptr, format},
        {"31/2", {}, nullptr, format},
        {"mardi", {}, nullptr, format},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.saisie);
        const TSaisie s = ValideDate(QString::fromUtf8(c.saisie), debut, fin, aujourdhui);
        EXPECT_EQ(s.Acceptee, c.date.isValid());
        if (c.date.isValid()) {
            EXPECT_EQ(s.Date.ToDate(), c.date);
            EXPECT_EQ(s.Texte, QString::fromUtf8(c.texte));
        } else {
            EXPECT_EQ(s.Message, c.message);
        }
    }
    // Blanks alone count as an empty entry, accepted with a zero date instead of being refused for
    // their format.
    const TSaisie vide = ValideDate(QStringLiteral("  "), debut, fin, aujourdhui);
    EXPECT_TRUE(vide.Acceptee);
    EXPECT_TRUE(vide.Date.IsZero());
}

TEST(ModulesProfesseurCouleurs, CodesTakeTheirWindowsColours)
{
    // Windows colour values are blue, green, red.
    EXPECT_EQ(CouleurBgr(65535), QColor(255, 255, 0));
    // 15773696 is 0xF0B000, so blue is F0, green B0 and red 00. QColor takes red first; without
    // the reversal red and blue would be swapped.
    EXPECT_EQ(CouleurBgr(15773696), QColor(0, 0xB0, 0xF0));
    const struct
    {
        const char *code;
        int bgr;
    } tendances[] = {{"A", 3447910}, {"b", 6280086}, {"C", 1020920}, {"D", 1124084}, {"R", 0}};
    for (const auto &t : tendances) {
        SCOPED_TRACE(t.code);
        EXPECT_EQ(CouleurTendance(QString::fromUtf8(t.code)), CouleurBgr(t.bgr));
        const TApparence a = ApparenceTendance(QString::fromUtf8(t.code));
        EXPECT_EQ(a.Texte, CouleurBgr(t.bgr));
        EXPECT_TRUE(a.Gras);
    }
    EXPECT_FALSE(CouleurTendance(QStringLiteral("E")).isValid());
    EXPECT_FALSE(ApparenceTendance(QString()).Gras);

    // Type 17: the code's colour in bold on the grid's own background.
    const struct
    {
        const char *code;
        int bgr;
    } t17[] = {{"V", 3447910}, {"NV", 1124084}, {"ecv", 5723991}};
    for (const auto &t : t17) {
        const TApparence a = ApparenceResultat(17, QString::fromUtf8(t.code));
        EXPECT_EQ(a.Texte, CouleurBgr(t.bgr)) << t.code;
        EXPECT_TRUE(a.Gras);
        EXPECT_FALSE(a.Fond.isValid());
    }
    // Type 18: the cell filled with the code's colour, "NC" keeping black text.
    const struct
    {
        const char *code;
        int bgr;
    } t18[] = {{"V", 5287936},  {"J", 65535},    {"O", 49407},
               {"B", 15773696}, {"A", 11184814}, {"NC", 16777215}};
    for (const auto &t : t18) {
        const TApparence a = ApparenceResultat(18, QString::fromUtf8(t.code));
        EXPECT_EQ(a.Fond, CouleurBgr(t.bgr)) << t.code;
        // Text and fill share one colour, so the letters merge into the cell. "NC" differs because
        // its fill, 16777215 or 0xFFFFFF, is white, and black text stays readable on it.
        EXPECT_EQ(a.Texte,
                  QString::fromUtf8(t.code) == QLatin1String("NC") ? QColor(Qt::black) : CouleurBgr(t.bgr))
            << t.code;
        EXPECT_FALSE(a.Gras);
    }
    // Other types and other codes: black, normal.
    for (const auto &[type, code] : {std::pair{15, "B"}, {8, "75"}, {17, "X"}, {18, "Z"}}) {
        const TApparence a = ApparenceResultat(type, QString::fromUtf8(code));
        EXPECT_EQ(a.Texte, QColor(Qt::black)) << type << code;
        EXPECT_FALSE(a.Fond.isValid());
        EXPECT_FALSE(a.Gras);
    }
}

TEST(ModulesProfesseurMemos, TitlesNameTheModuleOrThePeriod)
{
    EXPECT_EQ(TitreRemarqueModule(3, QStringLiteral("DUPONT Marc")),
              QStringLiteral("Module 3 (DUPONT Marc)"));
    EXPECT_EQ(TitreRemarquesPeriode(QStringLiteral("Noël")),
              QStringLiteral("Noël: commentaires du bulletin"));
    EXPECT_EQ(TitreSansPeriodeOuverte(),
              QStringLiteral("Commentaires du bulletin : aucune période d'encodage n'est activée !"));
}

// The first subject taught in modules (SEUIL 4) in every class.
class ModulesProfesseurBase : public ::testing::Test
{
protected:
    // The order matters: the school is built once the data module exists, and the UPDATE needs the
    // subject ids it returns. ASSERT macros cannot be used in a constructor, so the check on the
    // fixture is made in SetUp.
    ModulesProfesseurBase()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        anneeAvant = GlobalParams.ANNEE;
        GlobalParams.ANNEE = kAnneeEspace;
        ExecEspace(
            QStringLiteral("UPDATE MATIERES_CLASSES SET SEUIL = 4, TYPE_MATIERE = 1 WHERE ANNEESCOLAIRE = ? "
                           "AND MATIEREID = ?"),
            {kAnneeEspace, fixture.school.subjectIds.at(0)});
    }
    ~ModulesProfesseurBase() override
    {
        // The school is released while ANNEE still holds the test year, and before env, which is
        // destroyed after this body.
        ecole.reset();
        GlobalParams.ANNEE = anneeAvant;
    }
    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    // Loads the school again so that it shows what the database holds now; the old one is released
    // before the new one is built. Pointers taken from the old school must not be used afterwards.
    // Matiere and Ligne need a first call to Relit.
    void Relit()
    {
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    TMatiere *Matiere(int index)
    {
        return ecole->GetMatieres()->FindById(fixture.school.subjectIds.at(index));
    }
    // An unknown pupil hands a null period on to LigneSaisie, so the tests check the returned line
    // before they use it.
    TBulletinEleveMatiere *Ligne(int eleveId, int matiere = 0)
    {
        TEleve *e = ecole->GetEleveById(eleveId);
        TBulletinElevePeriode *p = e ? PremierePeriode(e->GetBulletin()) : nullptr;
        return LigneSaisie(p, Matiere(matiere), Matiere(matiere));
    }
    // Reads the stored row with SQL, past the loaded school, which proves that the value reached
    // the database. Column names cannot be bound, so they are inserted into the statement from
    // literals in the tests. No row gives an empty list; a second row fails the test.
    QVariantList Module(int eleveId, int numero, const char *colonnes)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(
            QStringLiteral("SELECT %1 FROM BULLETIN_ELEVE_MATIERE_MODUL m JOIN BULLETIN_ELEVE b ON "
                           "b.BULLETINID = m.BULLETIN_ID WHERE b.ELEVEID = ? AND b.ANNEESCOLAIRE = ? AND "
                           "m.MODULE_NUM = ?")
                .arg(QString::fromLatin1(colonnes)));
        q.addBindValue(eleveId);
        q.addBindValue(kAnneeEspace);
        q.addBindValue(numero);
        EXPECT_TRUE(q.exec());
        QVariantList l;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                l << q.value(i);
        EXPECT_FALSE(q.next()) << "one row a module";
        return l;
    }

    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TEcole> ecole;
    int anneeAvant = 0;
};

// The constructor gives a threshold of 4 to subject 0 and leaves subject 1 as the fixture made it,
// hence one modular subject and one that is not.
TEST_F(ModulesProfesseurBase, ModularSubjectsAreTheirClassSubjectsThreshold)
{
    Relit();
    TEleve *e = ecole->GetEleveById(fixture.elevesA.at(0));
    ASSERT_NE(e, nullptr);
    TMatieresClasse *cours = e->GetGrille()->GetMatieresClasse();
    EXPECT_TRUE(EstModulaire(cours, Matiere(0)));
    EXPECT_FALSE(EstModulaire(cours, Matiere(1)));
    EXPECT_EQ(MatiereModule(Matiere(0), cours), Matiere(0));
    TBulletinEleveMatiere *ligne = Ligne(fixture.elevesA.at(0));
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->MatiereClasse->SEUIL, 4);
    // Type 3 is never modular, whatever its threshold.
    ExecEspace(QStringLiteral(
                   "UPDATE MATIERES_CLASSES SET TYPE_MATIERE = 3 WHERE ANNEESCOLAIRE = ? AND MATIEREID = ?"),
               {kAnneeEspace, fixture.school.subjectIds.at(0)});
    // The loaded school still holds the former type, so the UPDATE shows only after a reload. The
    // pointer cours is not used beyond this point.
    Relit();
    EXPECT_FALSE(EstModulaire(ecole->GetEleveById(fixture.elevesA.at(0))->GetGrille()->GetMatieresClasse(),
                              Matiere(0)));
}

// The two flags of EnregistreResultat choose the field: false and false write the result, true and
// false the date, true and true the daily work. SQL sees the values without any separate save
// call.
TEST_F(ModulesProfesseurBase, ResultsDatesAndRemarksAreSavedAtOnceWithTheServersTime)
{
    const int eleve = fixture.elevesA.at(0);
    Relit();
    TBulletinEleveMatiere *ligne = Ligne(eleve);
    ASSERT_NE(ligne, nullptr);
    TBulletinEleveMatiereModule *m =
        EnregistreResultat(ligne, 2, ValideResultat(15, QStringLiteral("b")), false, false);
    ASSERT_NE(m, nullptr);
    const TSaisie date =
        ValideDate(QStringLiteral("5/3"), QDate(2024, 9, 1), QDate(2025, 6, 30), QDate(2025, 2, 10));
    // The second entry for module 2 returns the object of the first, so result and date share one
    // row instead of making two.
    EXPECT_EQ(EnregistreResultat(ligne, 2, date, true, false), m);
    TSaisie travail;
    travail.Acceptee = true;
    travail.Texte = QStringLiteral("Bien, 8/10");
    EnregistreResultat(ligne, 3, travail, true, true);
    EnregistreRemarqueModule(ligne, 2, QStringLiteral("  Rattrapage le 12  "));
    EnregistreTendance(ligne, QStringLiteral("C"));
    EnregistreRemarquesPeriode(ligne, QStringLiteral("Travail régulier"));

    const QVariantList m2 = Module(eleve, 2, "POURCENTAGE, DATE_OBT, REMARQUES, DATE_ENCODAGE");
    ASSERT_EQ(m2.size(), 4);
    EXPECT_EQ(m2[0].toString(), QStringLiteral("B"));
    EXPECT_EQ(m2[1].toDateTime().date(), QDate(2025, 3, 5));
    EXPECT_EQ(m2[2].toString(), QStringLiteral("Rattrapage le 12"));
    EXPECT_FALSE(m2[3].isNull()) << "the encoding date is the server's time";
    const QVariantList m3 = Module(eleve, 3, "TRAVAIL_JOURNALIER, POURCENTAGE");
    ASSERT_EQ(m3.size(), 2);
    EXPECT_EQ(m3[0].toString(), QStringLiteral("Bien, 8/10"));
    EXPECT_TRUE(m3[1].toString().isEmpty());

    // From here on the values come from the database. The pointers ligne and m belong to the
    // school that is released here.
    Relit();
    TBulletinEleveMatiere *relue = Ligne(eleve);
    ASSERT_NE(relue, nullptr);
    EXPECT_EQ(relue->TENDANCE, QStringLiteral("C"));
    EXPECT_EQ(relue->GetRemarques(), QStringLiteral("Travail régulier"));
    const TBulletinEleveMatiereModule *lu = relue->GetModules()->GetByNum(2);
    ASSERT_NE(lu, nullptr);
    EXPECT_EQ(TextePremiereColonne(lu, false), QStringLiteral("5 mar 25"));
    EXPECT_EQ(TextePremiereColonne(relue->GetModules()->GetByNum(3), true), QStringLiteral("Bien, 8/10"));
    EXPECT_EQ(TextePremiereColonne(nullptr, false), QString());
    // Another pupil's line is untouched.
    EXPECT_TRUE(Module(fixture.elevesA.at(1), 2, "POURCENTAGE").isEmpty());
}

} // namespace
