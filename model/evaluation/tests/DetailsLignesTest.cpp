/*
 * Checks how the details behind a report card's subject line are computed, stored, read again and
 * deleted: module results, competence evaluations and chosen comments. The fixture builds a school
 * with one subject evaluated by modules and one by ordinary grades, and Carte() opens the pupil's
 * card in a freshly read year. Module definitions and catalogue rows go in by SQL before Carte()
 * reads the year. Tests then mostly save objects, release the cards and read them back, often
 * through the line of another period, so that calculation and storage are proved together.
 */
#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_Commentaires.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace BulletinsBuilder;

namespace {

// The school year goes by the number of its first half: dates from September to December use 2024
// and those from January to June use 2024 + 1.
constexpr int kAnneeLignes = 2024;
constexpr int kModulaire = 9201; // SEUIL 3: evaluated by three modules
// The fixture gives this subject no SEUIL, so it serves as the counterpart that has a grade and no
// modules.
constexpr int kOrdinaire = 9202;

// Google Test builds a new fixture for each TEST_F. Within one test the rows stay in the database,
// so the loops over cases delete what the previous case saved.
class DetailsLignes : public ::testing::Test
{
protected:
    DetailsLignes()
    {
        // Both schemas are registered before the data module is created, and the inserts that
        // follow need that module.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 8, .year = kAnneeLignes});
        // The pupil's own class and grid are kept because the subjects, and later the card
        // definition, must be attached to exactly that pair for the card to have these lines.
        const EleveGrille premier = PremierEleveGeneral(kAnneeLignes);
        eleveId = premier.eleveId;
        classe = premier.classe;
        grille = premier.grille;
        InsereMatiere({kModulaire, QStringLiteral("Pratique professionnelle")});
        InsereMatiere({kOrdinaire, QStringLiteral("Français")});
        // The same number serves as subject id and as class subject id. That lets the tests look a
        // line up by one and compare or query by the other.
        InsereMatieresClasse(classe, grille, kAnneeLignes,
                             {{kModulaire, kModulaire, 1}, {kOrdinaire, kOrdinaire, 2}});
        // SEUIL is set by hand after the insert; it is what makes module numbers 1 to 3 valid for
        // this subject.
        ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET SEUIL = 3 WHERE MATIERESCLASSEID = %1")
                    .arg(kModulaire));
        // Model 320 is the default of Carte(); 321 is used where a test asks for it by number.
        InsereModele({320, QStringLiteral("Secondaire"), 5, TroisPeriodes(kAnneeLignes)});
        // The third period lies within the second's dates.
        InsereModele(
            {321,
             QStringLiteral("Semestres"),
             5,
             {{1, QStringLiteral("Noël"), QDate(kAnneeLignes, 9, 1), QDate(kAnneeLignes, 12, 20)},
              {2, QStringLiteral("Juin"), QDate(kAnneeLignes + 1, 1, 6), QDate(kAnneeLignes + 1, 6, 30)},
              {3, QStringLiteral("Pâques"), QDate(kAnneeLignes + 1, 1, 6), QDate(kAnneeLignes + 1, 3, 31)}}});
    }

    // The year read again; the card made on first use from `modele`.
    TBulletinEleve *Carte(int modele = 320)
    {
        // The old year is destroyed before the new one is built. A plain assignment would
        // construct the second TEcole while the first was still alive.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeLignes, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // The pupil is looked up again in the new year, so pointers taken before this call must
        // not be used after it.
        eleve = ecole->GetEleveById(eleveId);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        // `modele` counts only while the class and grid have no definition. To change models
        // within a test, the BULLETIN_CLASSE rows must be deleted first, otherwise the definition
        // already there is kept.
        if (!definitions->FindByEtudeGrille(classe, grille)) {
            definitions->CreeDepuisModele(classe, grille, ecole->GetModelesBulletins()->FindById(modele));
            // EXPECT and not ASSERT, because Google Test's ASSERT macros return without a value
            // and so cannot be used in a function that returns a pointer.
            EXPECT_TRUE(definitions->Save());
        }
        // A missing card is reported by an exception, not by null. The first call in a test takes
        // the catch branch and creates the card; later calls find it as long as its rows were not
        // deleted.
        try {
            return eleve->GetBulletin();
        } catch (const ENoBulletinEleve &) {
            return eleve->CreeBulletin();
        }
    }

    // Nothing is checked on the way, so the period must exist in the card's model and the subject
    // must belong to the pupil's class.
    static TBulletinEleveMatiere *Ligne(TBulletinEleve *b, int periode, int matiereClasse)
    {
        return b->GetPeriodes()->FindPeriode(periode)->GetMatieres()->GetByMatiereClasseId(matiereClasse);
    }

    // The row id is derived from the module number (module 2 gets 9002), so a number can be
    // defined once until the table is emptied again.
    static void DefinitModule(int numero, int ponderation)
    {
        ExecSql(QStringLiteral(
                    "INSERT INTO MATIERES_CLASSES_MODULES (MATIERES_CLASSES_MODULES_ID, ANNEESCOLAIRE, "
                    "MATIERESCLASSEID, NUM_MODULE, LIBELLE, PONDERATION) VALUES (%1, %2, %3, %4, 'M', %5)")
                    .arg(9000 + numero)
                    .arg(kAnneeLignes)
                    .arg(kModulaire)
                    .arg(numero)
                    .arg(ponderation));
    }

    // The caller hands the object to a module list with Add and does not delete it. Without
    // `obtenu` the date holds the value 0, which stands for no date.
    static TBulletinEleveMatiereModule *Resultat(int numero, const QString &pourcentage,
                                                 TDateTime obtenu = TDateTime())
    {
        auto *m = new TBulletinEleveMatiereModule;
        m->MODULE_NUM = numero;
        m->POURCENTAGE = pourcentage;
        m->DATE_OBT = obtenu;
        return m;
    }

    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }

    // Declared first so that it is destroyed last: members go in reverse order, and the school
    // year is gone before the data module it was read from.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // Null until the first Carte(), hence the test for null before ReleaseBulletins() at the head
    // of the loops. It is found through `ecole` and is replaced whenever the year is read again.
    TEleve *eleve = nullptr;
    int eleveId = 0;
    QString classe, grille;
};

struct CasMoyenne
{
    const char *nom;
    QList<QPair<int, int>> definitions; // module, weight
    // Module number, then the percentage as typed: a number or letters.
    QList<QPair<int, QString>> resultats;
    // -1 means that no result could be counted, which keeps it apart from a real mean of 0.
    double moyenne;
    QString texte;
};

// Weights come from the module definitions, so a result counts when its module is defined and its
// text is a number. The mean divides by the weights of the results that counted, not by the sum of
// all weights.
TEST_F(DetailsLignes, ModuleMeanIsWeightedOverDefinedNumericResults)
{
    // Case one gives (80 × 2 + 50 × 1) / 3 = 70, the NV being dropped together with its weight.
    // Case three gives (62.5 × 1 + 75 × 2) / 3 = 70.83, shown as 70,8 with one decimal and a
    // comma.
    const QList<CasMoyenne> cas{
        {"weights", {{1, 2}, {2, 1}, {3, 1}}, {{1, "80"}, {2, "50"}, {3, "NV"}}, 70, "70"},
        {"undefined module left out", {{1, 1}}, {{1, "80"}, {4, "20"}}, 80, "80"},
        {"decimal comma", {{1, 1}, {2, 2}}, {{1, "62,5"}, {2, "75"}}, 212.5 / 3, "70,8"},
        {"no defined module", {}, {{1, "80"}, {2, "50"}}, -1, ""},
        {"only letters", {{1, 1}}, {{1, "E"}}, -1, ""},
    };
    for (const CasMoyenne &c : cas) {
        SCOPED_TRACE(c.nom);
        // The definitions are replaced before Carte() reads the year, so that the new weights are
        // the ones used.
        ExecSql(QStringLiteral("DELETE FROM MATIERES_CLASSES_MODULES"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE_MODUL"));
        for (const auto &d : c.definitions)
            DefinitModule(d.first, d.second);
        // Cards loaded for the previous case still hold results whose rows have just been deleted.
        if (eleve)
            eleve->ReleaseBulletins();
        TBulletinEleve *b = Carte();
        TBulletinEleveMatiereModules *modules = Ligne(b, 1, kModulaire)->GetModules();
        for (const auto &r : c.resultats)
            modules->Add(Resultat(r.first, r.second));
        ASSERT_TRUE(modules->Save());
        // Every period's line reads the same results again.
        eleve->ReleaseBulletins();
        // The results were added through the line of period 1 and are read through that of period
        // 3: module results belong to the card and the subject, not to a period.
        b = eleve->GetBulletin();
        TBulletinEleveMatiereModules *relus = Ligne(b, 3, kModulaire)->GetModules();
        ASSERT_EQ(relus->Count(), c.resultats.size());
        EXPECT_NEAR(relus->GetMoyenne(), c.moyenne, 1e-9);
        // The text starts as "x" so that an expected empty answer proves that the method cleared
        // it, not that it left it alone.
        QString texte = QStringLiteral("x");
        relus->GetMoyenneTexte(texte);
        EXPECT_EQ(texte, c.texte);
    }
}

struct CasListe
{
    const char *nom;
    QList<QPair<int, QString>> resultats;
    // Shown with up to seven significant digits: 220 / 3 gives 73,33333.
    QString liste;  // calculation type 8: the plain mean of the numeric results
    QString annuel; // the weighted mean of the defined modules
};

// The list percentage depends on the model's calculation type. Type 8 takes the plain mean of the
// module results; the other type tried here, 0, takes the annual percentage of the grades. The
// annual text is checked beside it to show that the two means differ.
TEST_F(DetailsLignes, ListPercentageOfType8IsThePlainMeanOfTheLinesModuleResults)
{
    // Modules 1 and 2 are defined and module 3 is not, so a result for module 3 enters the plain
    // mean and stays out of the weighted one.
    DefinitModule(1, 2);
    DefinitModule(2, 1);
    // Case one: (80 + 50 + 71) / 3 = 67 against (80 × 2 + 50) / 3 = 70. In case two the plain mean
    // accepts both notations, (62.5 + 70.25) / 2 = 66.375, whereas the weighted text expects the
    // comma value alone, 70.25 shown as 70,3.
    const QList<CasListe> cas{
        {"weights and definitions play no part", {{1, "80"}, {2, "50"}, {3, "71"}}, "67", "70"},
        {"decimal point and comma", {{1, "62.5"}, {2, "70,25"}}, "66,375", "70,3"},
        {"seven digits", {{1, "80"}, {2, "70"}, {3, "70"}}, "73,33333", "76,7"},
        {"letters only", {{1, "NV"}, {2, "E"}}, "", ""},
        {"no result", {}, "", ""},
    };
    for (const CasListe &c : cas) {
        SCOPED_TRACE(c.nom);
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE_MODUL"));
        if (eleve)
            eleve->ReleaseBulletins();
        TBulletinEleve *b = Carte();
        for (const auto &r : c.resultats)
            Ligne(b, 1, kModulaire)->GetModules()->Add(Resultat(r.first, r.second));
        ASSERT_TRUE(Ligne(b, 1, kModulaire)->GetModules()->Save());
        eleve->ReleaseBulletins();
        b = eleve->GetBulletin();
        // This grade is set in memory after the card was read again and is not saved. It is out of
        // 20, so 14 gives the 70 expected under type 0.
        Ligne(b, 1, kOrdinaire)->COTE = QStringLiteral("14");

        // The type is changed on the model the card itself uses, so the calls below follow it at
        // once, without a save or a new read.
        b->GetModeleBulletin()->TYPE_TOTAL = 8;
        QString texte = QStringLiteral("x");
        Ligne(b, 3, kModulaire)->GetPourcentageListe(texte);
        EXPECT_EQ(texte, c.liste);
        Ligne(b, 1, kModulaire)->GetPourcentageAnnuelTexte(texte);
        EXPECT_EQ(texte, c.annuel);
        // A line without module results has no list percentage under type 8,
        // whatever its grades.
        Ligne(b, 1, kOrdinaire)->GetPourcentageListe(texte);
        EXPECT_EQ(texte, QString());

        // Other types: the rounded annual percentage of the grades.
        b->GetModeleBulletin()->TYPE_TOTAL = 0;
        // The line with a grade now has a percentage and the one with module results has none:
        // compared with type 8, the two subjects change places.
        Ligne(b, 1, kOrdinaire)->GetPourcentageListe(texte);
        EXPECT_EQ(texte, QStringLiteral("70"));
        Ligne(b, 1, kModulaire)->GetPourcentageListe(texte);
        EXPECT_EQ(texte, QString());
    }

    // The lines between two bounds follow the list percentage.
    const struct
    {
        // The calculation type decides which of the two subjects has a percentage to compare with
        // the bounds.
        int typeCalcul;
        float inf, sup;
        // Expected subject ids. The module subject stands at 67 under type 8 and is left out when
        // the lower bound is 67, so that bound is exclusive. Under type 0 the ordinary subject
        // stands at 70, and the 67 of the modules plays no part.
        QList<int> lignes;
    } bornes[] = {
        {8, 66, 68, {kModulaire}},
        {8, 67, 68, {}},
        {0, 69, 71, {kOrdinaire}},
        {0, 66, 68, {}},
    };
    // The card is prepared anew with the results of the first case, whose plain mean is 67.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE_MODUL"));
    eleve->ReleaseBulletins();
    TBulletinEleve *b = Carte();
    for (const auto &r : cas.at(0).resultats)
        Ligne(b, 1, kModulaire)->GetModules()->Add(Resultat(r.first, r.second));
    ASSERT_TRUE(Ligne(b, 1, kModulaire)->GetModules()->Save());
    Ligne(b, 1, kOrdinaire)->COTE = QStringLiteral("14");
    for (const auto &c : bornes) {
        SCOPED_TRACE(std::to_string(c.typeCalcul) + " " + std::to_string(c.inf));
        b->GetModeleBulletin()->TYPE_TOTAL = c.typeCalcul;
        QList<TBulletinEleveMatiere *> liste;
        // The card has three periods, yet a matching subject is expected once in the list.
        b->ListeMatieresEntre(liste, c.inf, c.sup);
        QList<int> ids;
        for (const TBulletinEleveMatiere *l : liste)
            ids << l->MATIEREID;
        EXPECT_EQ(ids, c.lignes);
    }
}

// Covers the pass limits, the text for evaluations done and the valid range of module numbers.
TEST_F(DetailsLignes, FailedModulesAndEvaluationCounts)
{
    // A percentage fails below 50 or as NV, D or E in either case; 50 itself, A and an empty text
    // do not fail. Daily work fails on a number below 50 only: "NV" there is no failure, while
    // "40" and "49,5" are.
    const struct
    {
        const char *pourcentage;
        const char *travail;
        bool echec;
        bool echecTJ;
    } cas[] = {
        {"NV", "40", true, true}, {"nv", "NV", true, false},   {"d", "50", true, false},
        {"E", "", true, false},   {"50", "49,5", false, true}, {"49,5", "A", true, false},
        {"A", "", false, false},  {"", "", false, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.pourcentage);
        TBulletinEleveMatiereModule m;
        m.POURCENTAGE = QString::fromUtf8(c.pourcentage);
        m.TRAVAIL_JOURNALIER = QString::fromUtf8(c.travail);
        EXPECT_EQ(m.IsEchec(), c.echec);
        EXPECT_EQ(m.IsEchecTJ(), c.echecTJ);
    }
    TBulletinEleveMatiereModule m;
    QString texte = QStringLiteral("x");
    // Without a total the text stays empty, even though two evaluations are recorded as done.
    m.EVALUATION_EFFECTUEE = 2;
    m.GetEvaluationsTexte(texte);
    EXPECT_EQ(texte, QString());
    m.EVALUATION_TOTALE = 5;
    m.GetEvaluationsTexte(texte);
    EXPECT_EQ(texte, QStringLiteral("2 / 5"));

    TBulletinEleve *b = Carte();
    TBulletinEleveMatiere *l = Ligne(b, 1, kModulaire);
    // The valid range runs from 1 to the subject's SEUIL, 3 here. No module is defined in this
    // test, so validity does not depend on the definitions.
    EXPECT_FALSE(l->EstNumeroModuleValide(0));
    EXPECT_TRUE(l->EstNumeroModuleValide(1));
    EXPECT_TRUE(l->EstNumeroModuleValide(3));
    EXPECT_FALSE(l->EstNumeroModuleValide(4));
    // Without a SEUIL, not even module 1 is valid.
    EXPECT_FALSE(Ligne(b, 1, kOrdinaire)->EstNumeroModuleValide(1));
}

// DATE_ENCODAGE has three meanings on saving: 0 asks for the server's date, -1 is stored as NULL,
// and a real date is kept. One result is saved for each.
TEST_F(DetailsLignes, ModuleResultRowRoundTripsWithTheEntryDateRules)
{
    TBulletinEleve *b = Carte();
    const int bulletin = b->Id;
    TBulletinEleveMatiereModules *modules = Ligne(b, 2, kModulaire)->GetModules();
    // Its entry date is left at 0. The fields filled here are read back after the save to show
    // that they reach the database.
    TBulletinEleveMatiereModule *aDater =
        Resultat(1, QStringLiteral("65"), TDateTime::EncodeDate(2025, 2, 3));
    aDater->TRAVAIL_JOURNALIER = QStringLiteral("70");
    aDater->REMARQUES = QStringLiteral("Bon travail");
    aDater->EVALUATION_EFFECTUEE = 2;
    aDater->EVALUATION_TOTALE = 3;
    aDater->COTE_CHIFFRE = QStringLiteral("13");
    TBulletinEleveMatiereModule *sansDate = Resultat(2, QStringLiteral("NV"));
    // -1 marks a result that must stay without an entry date; 0 would be replaced on saving.
    sansDate->DATE_ENCODAGE = TDateTime(-1);
    TBulletinEleveMatiereModule *fixee = Resultat(3, QStringLiteral("55"));
    fixee->DATE_ENCODAGE = TDateTime::EncodeDateTime(2025, 1, 10, 8, 30, 0);
    modules->Add(aDater);
    modules->Add(sansDate);
    modules->Add(fixee);
    ASSERT_TRUE(modules->Save());
    // Save() writes the new keys into the objects, which the caller can still read because the
    // list keeps them.
    EXPECT_GT(aDater->Id, 0);
    EXPECT_NE(aDater->Id, sansDate->Id);

    // Asked of the table itself, since reading the object back would not show whether NULL or the
    // number -1 was stored.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_MODUL WHERE BULLETIN_ID = %1 AND "
                              "MATIERE_ID = %2 AND DATE_ENCODAGE IS NULL AND MODULE_NUM = 2")
                   .arg(bulletin)
                   .arg(kModulaire)),
        1);
    eleve->ReleaseBulletins();
    b = eleve->GetBulletin();
    TBulletinEleveMatiereModules *relus = Ligne(b, 1, kModulaire)->GetModules();
    const TBulletinEleveMatiereModule *m1 = relus->GetByNum(1);
    ASSERT_TRUE(m1);
    EXPECT_EQ(m1->DATE_OBT.ToDate(), QDate(2025, 2, 3));
    EXPECT_EQ(m1->TRAVAIL_JOURNALIER, QStringLiteral("70"));
    EXPECT_EQ(m1->REMARQUES, QStringLiteral("Bon travail"));
    EXPECT_EQ(m1->COTE_CHIFFRE, QStringLiteral("13"));
    EXPECT_EQ(m1->EVALUATION_TOTALE, 3);
    // 0 became the server's date of the save.
    EXPECT_EQ(m1->DATE_ENCODAGE.ToDate(), ecole->GetDateServeur().ToDate());
    EXPECT_EQ(relus->GetByNum(2)->DATE_ENCODAGE.Value(), -1.0);
    // The replacement of 0 concerns the entry date only: a missing DATE_OBT stays 0.
    EXPECT_EQ(relus->GetByNum(2)->DATE_OBT.Value(), 0.0);
    EXPECT_EQ(relus->GetByNum(3)->DATE_ENCODAGE.ToDateTime(), QDateTime(QDate(2025, 1, 10), QTime(8, 30)));
    EXPECT_EQ(relus->GetByNum(4), nullptr);
}

struct CasReport
{
    const char *nom;
    int modele;
    int periode;
    // Whether a period without any usable result receives "NC" or an empty grade.
    bool nc;
    QList<QPair<QString, TDateTime>> resultats;
    QString cote;
};

// The mean percentage of the results dated in the period becomes a grade out of 20: 60 and 80 give
// 70, hence 14. Letters are ignored, and when one period lies inside another the results go to the
// outer one.
TEST_F(DetailsLignes, ReporteModulesAveragesTheResultsDatedInThePeriod)
{
    const TDateTime fev = TDateTime::EncodeDate(2025, 2, 10);
    // The time of day matters: a comparison with midnight of the last day would lose this result.
    const TDateTime finMars = TDateTime::EncodeDateTime(2025, 3, 31, 15, 0, 0);
    const TDateTime octobre = TDateTime::EncodeDate(2024, 10, 1);
    const TDateTime avril = TDateTime::EncodeDate(2025, 4, 20);
    // With model 321 the February dates fall in both period 3 (6 January to 31 March) and period 2
    // (6 January to 30 June). Period 3 gets nothing, hence "NC", and period 2 averages 60 and 80.
    const QList<CasReport> cas{
        {"inside, last day at any hour",
         320,
         2,
         false,
         {{"60", fev}, {"80", finMars}, {"10", octobre}, {"NV", fev}},
         "14"},
        {"decimal point", 320, 2, false, {{"62.5", fev}}, "12,5"},
        {"none in the period", 320, 2, false, {{"10", octobre}}, ""},
        {"none, NC asked", 320, 2, true, {{"10", avril}}, "NC"},
        {"included period takes none", 321, 3, true, {{"60", fev}, {"80", fev}}, "NC"},
        {"the period around it does", 321, 2, false, {{"60", fev}, {"80", avril}}, "14"},
    };
    for (const CasReport &c : cas) {
        SCOPED_TRACE(c.nom);
        // The definition goes too, not just the cards: otherwise Carte() would keep the model of
        // the first case and the cases on 321 would run on 320.
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE_MODUL"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_CLASSE_PERIODE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_CLASSE"));
        if (eleve)
            eleve->ReleaseBulletins();
        TBulletinEleve *b = Carte(c.modele);
        TBulletinEleveMatiere *l = Ligne(b, 1, kModulaire);
        // All results carry module number 1 and no module is defined: the report goes by date and
        // takes a plain mean, without weights.
        for (const auto &r : c.resultats)
            l->GetModules()->Add(Resultat(1, r.first, r.second));
        ASSERT_TRUE(l->GetModules()->Save());
        TBulletinEleveMatiere *ordinaire = Ligne(b, c.periode, kOrdinaire);
        // Saved beforehand so that there is a stored grade that the report could overwrite; it is
        // checked at the end of the case.
        ordinaire->COTE = QStringLiteral("12");
        b->GetPeriodes()->FindPeriode(c.periode)->GetMatieres()->Add(ordinaire);
        b->GetPeriodes()->FindPeriode(c.periode)->GetMatieres()->Save();

        TModeleBulletin *modele = ecole->GetModelesBulletins()->FindById(c.modele);
        const TModeleBulletinPeriode *periodeModele = nullptr;
        // The period is matched by its number, since its place in the model's list need not follow
        // the numbering.
        for (int i = 0; i < modele->GetPeriodes()->Count(); ++i)
            if (modele->GetPeriodes()->GetItem(i)->PERIODENUM == c.periode)
                periodeModele = modele->GetPeriodes()->GetItem(i);
        ASSERT_TRUE(periodeModele);
        b->ReporteModules(periodeModele, c.nc);
        // No save follows ReporteModules(), so the line in memory and the stored row must both
        // hold the new grade when it returns.
        EXPECT_EQ(Ligne(b, c.periode, kModulaire)->COTE, c.cote);
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COTE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                      "PERIODE_NUM = %2 AND MATIEREID = %3")
                           .arg(b->Id)
                           .arg(c.periode)
                           .arg(kModulaire))
                .toString(),
            c.cote);
        // A subject not evaluated by modules keeps its grade.
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COTE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                      "PERIODE_NUM = %2 AND MATIEREID = %3")
                           .arg(b->Id)
                           .arg(c.periode)
                           .arg(kOrdinaire))
                .toString(),
            QStringLiteral("12"));
    }
}

// The year result is the best evaluation of the periods, not the last: A comes before CA and CA
// before NA.
TEST_F(DetailsLignes, CompetenceYearResultsAndCounts)
{
    for (int id = 1; id <= 5; ++id)
        ExecSql(QStringLiteral(
                    "INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE) VALUES "
                    "(%1, 'F', '%1', 'Compétence %1', '.')")
                    .arg(700 + id));
    // Per competence: its evaluation in periods 1, 2, 3, then the year result.
    const struct
    {
        // 705 goes from A to NA and still ends with A, while 702 ends with CA although its first
        // evaluation was EC. Without any evaluation, as in 704, the result is empty.
        int id;
        const char *p1, *p2, *p3, *finale;
    } cas[] = {
        {701, "EC", "A", "CA", "A"}, {702, "EC", "CA", "", "CA"}, {703, "NA", "", "", "NA"},
        {704, "", "", "", ""},       {705, "A", "NA", "NA", "A"},
    };
    TBulletinEleve *b = Carte();
    TCompetences *catalogue = ecole->GetCompetences();
    for (const auto &c : cas)
        for (int p = 1; p <= 3; ++p) {
            const char *e = p == 1 ? c.p1 : p == 2 ? c.p2 : c.p3;
            // Blank evaluations are not set at all, so they create no row and do not disturb the
            // count below.
            if (*e)
                Ligne(b, p, kModulaire)
                    ->GetCompetences()
                    ->SetEvaluation(catalogue->FindById(c.id), QString::fromUtf8(e));
        }
    // An evaluation changed before the save is written once, with its last text.
    Ligne(b, 1, kModulaire)->GetCompetences()->SetEvaluation(catalogue->FindById(704), QStringLiteral("NA"));
    Ligne(b, 1, kModulaire)->GetCompetences()->SetEvaluation(catalogue->FindById(704), QString());
    for (int p = 1; p <= 3; ++p)
        ASSERT_TRUE(Ligne(b, p, kModulaire)->GetCompetences()->Save());
    // Four rows come from the table (701, 702, 703 and 705) and the fifth is 704, whose evaluation
    // was set and then emptied: it is kept as a row with an empty text.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID = %1 AND "
                              "MATIERE_ID = %2 AND PERIODE_NUM = 1")
                   .arg(b->Id)
                   .arg(kModulaire)),
        5);

    eleve->ReleaseBulletins();
    b = eleve->GetBulletin();
    catalogue = ecole->GetCompetences();
    TBulletinEleveMatiereCompetences *p1 = Ligne(b, 1, kModulaire)->GetCompetences();
    for (const auto &c : cas) {
        SCOPED_TRACE(c.id);
        QString texte = QStringLiteral("x");
        p1->GetEvaluation(catalogue->FindById(c.id), texte);
        EXPECT_EQ(texte, QString::fromUtf8(c.p1));
        p1->GetEvaluationFinale(catalogue->FindById(c.id), texte);
        EXPECT_EQ(texte, QString::fromUtf8(c.finale));
        // Any period's line gives the same year result.
        Ligne(b, 2, kModulaire)->GetCompetences()->GetEvaluationFinale(catalogue->FindById(c.id), texte);
        EXPECT_EQ(texte, QString::fromUtf8(c.finale));
    }
    // Both sides are the same object: the evaluation points to the catalogue's competence, not to
    // a copy.
    EXPECT_EQ(p1->FindByCompetence(catalogue->FindById(701))->Competence, catalogue->FindById(701));
    // Started at -1 so that a count left untouched cannot pass for a zero.
    int a = -1, ca = -1, na = -1;
    Ligne(b, 3, kModulaire)->CompteCompetences(a, ca, na);
    // Counted on the year results, from the line of period 3: A for 701 and 705, CA for 702, NA
    // for 703. 704 has none and is not counted.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(ca, 1);
    EXPECT_EQ(na, 1);
    Ligne(b, 1, kOrdinaire)->CompteCompetences(a, ca, na);
    EXPECT_EQ(a + ca + na, 0);
    // The catalogue sees the evaluated competence as used.
    EXPECT_TRUE(catalogue->IsUtilisee(catalogue->FindById(701)));
}

// Covers adding, reading and removing the comments chosen for one line, including a row whose
// comment the catalogue does not know.
TEST_F(DetailsLignes, ChosenCommentsAreReadAndWritten)
{
    for (int id = 1; id <= 3; ++id)
        ExecSql(QStringLiteral(
                    "INSERT INTO COMMENTAIRES (COMMENTAIRE_ID, NUMERO, LIBELLE, TYPE_COMMENTAIRE) VALUES "
                    "(%1, '%1', 'Commentaire %1', 1)")
                    .arg(800 + id));
    TBulletinEleve *b = Carte();
    TCommentaires *commentaires = ecole->GetCommentaires();
    TBulletinEleveMatiereCommentaires *liste = Ligne(b, 2, kOrdinaire)->GetCommentaires();
    // An entry without a comment is refused with null and not taken over, so the test keeps
    // ownership of it.
    auto sansCommentaire = std::make_unique<TBulletinEleveMatiereCommentaire>();
    EXPECT_EQ(liste->Ajoute(sansCommentaire.get()), nullptr);
    for (int id : {801, 803}) {
        auto *c = new TBulletinEleveMatiereCommentaire;
        c->Commentaire = commentaires->FindById(id);
        ASSERT_EQ(liste->Ajoute(c), c);
        // The entry takes the id of its comment as soon as it is added, before any save.
        EXPECT_EQ(c->Id, id);
    }
    ASSERT_TRUE(liste->Save());
    // A row whose comment is not in the year's list.
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMMENT (BULLETINID, PERIODE_NUM, MATIEREID, "
                           "COMMENTAIREID) VALUES (%1, 2, %2, 899)")
                .arg(b->Id)
                .arg(kOrdinaire));

    eleve->ReleaseBulletins();
    b = eleve->GetBulletin();
    commentaires = ecole->GetCommentaires();
    liste = Ligne(b, 2, kOrdinaire)->GetCommentaires();
    // The two saved entries and the unknown row: a comment missing from the catalogue does not
    // make its row disappear from the list.
    ASSERT_EQ(liste->Count(), 3);
    EXPECT_EQ(liste->FindByCommentaire(commentaires->FindById(802)), nullptr);
    TBulletinEleveMatiereCommentaire *premier = liste->FindByCommentaire(commentaires->FindById(801));
    ASSERT_TRUE(premier);
    EXPECT_EQ(premier->Commentaire, commentaires->FindById(801));
    bool inconnu = false;
    // The unknown row keeps its id and has a null Commentaire, which code that walks through the
    // list must expect.
    for (int i = 0; i < liste->Count(); ++i)
        if (liste->GetItem(i)->Id == 899)
            inconnu = liste->GetItem(i)->Commentaire == nullptr;
    EXPECT_TRUE(inconnu);
    // Other periods' lines have none.
    EXPECT_EQ(Ligne(b, 1, kOrdinaire)->GetCommentaires()->Count(), 0);

    // Removal reaches the table with the Save() that follows. Two rows must remain, 803 and the
    // unknown 899, so saving does not drop the row it cannot resolve.
    liste->Supprime(premier);
    ASSERT_TRUE(liste->Save());
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_COMMENT WHERE BULLETINID = %1")
                   .arg(b->Id)),
        2);
    EXPECT_EQ(Compte(QStringLiteral(
                  "SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_COMMENT WHERE COMMENTAIREID = 801")),
              0);
}

// Deleting the definition of a class and grid must also delete the comments, competences and
// module results of its cards, and leave those of other cards alone.
TEST_F(DetailsLignes, DefinitionDeletionRemovesTheLinesDetails)
{
    TBulletinEleve *b = Carte();
    const int bulletin = b->Id;
    const int autre = bulletin + 1000; // a card of another definition
    // Each card number gets one row in each of the three tables, so a deletion without a condition
    // on the card would show up as a 0 for `autre`.
    for (int carte : {bulletin, autre}) {
        ExecSql(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMMENT (BULLETINID, PERIODE_NUM, MATIEREID, "
                           "COMMENTAIREID) VALUES (%1, 1, %2, 5)")
                .arg(carte)
                .arg(kOrdinaire));
        ExecSql(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMPET (BULLETIN_ID, PERIODE_NUM, MATIERE_ID, "
                           "COMPETENCE_ID, EVALUATION) VALUES (%1, 1, %2, 5, 'A')")
                .arg(carte)
                .arg(kModulaire));
        // The card number doubles as the row key, which keeps the two rows distinct.
        ExecSql(QStringLiteral(
                    "INSERT INTO BULLETIN_ELEVE_MATIERE_MODUL (BULLETIN_ELEV_MAT_MODUL_ID, BULLETIN_ID, "
                    "MATIERE_ID, MODULE_NUM, POURCENTAGE) VALUES (%1, %1, %2, 1, '70')")
                    .arg(carte)
                    .arg(kModulaire));
    }
    TClassesBulletins *definitions = ecole->GetClassesBulletins();
    // Takes effect at once: the counts below are read without a save.
    definitions->SupprimeDefinition(definitions->FindByEtudeGrille(classe, grille));
    // Each text joins a table to its own card column, because the comments table spells it
    // BULLETINID and the other two BULLETIN_ID.
    for (const char *table : {"BULLETIN_ELEVE_MATIERE_COMMENT WHERE BULLETINID",
                              "BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID",
                              "BULLETIN_ELEVE_MATIERE_MODUL WHERE BULLETIN_ID"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(
            Compte(
                QStringLiteral("SELECT COUNT(*) FROM %1 = %2").arg(QString::fromLatin1(table)).arg(bulletin)),
            0);
        EXPECT_EQ(
            Compte(QStringLiteral("SELECT COUNT(*) FROM %1 = %2").arg(QString::fromLatin1(table)).arg(autre)),
            1);
    }
}

} // namespace
