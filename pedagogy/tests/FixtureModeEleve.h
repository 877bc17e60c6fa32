/*
 * Prepares one pupil with a saved report card and a small set of PIA rows, leaving the test to
 * open its own school from the stored data. The constructor overrides three global parameters that
 * the destructor puts back. A TEcole lives just long enough to save the class definition and
 * create the card; the PIA rows are then inserted directly, following their references from
 * competence to class subject, evaluation and commitment. Tests start from `eleveId`, or from
 * AutreEleve for a pupil without codes.
 */
#pragma once

// A pupil with a report card whose French and mathematics class subjects
// carry PIA competences; codes in two periods, one commitment taken. The
// class subjects' identifiers differ from their subjects' on purpose: the
// evaluations name the subject.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace fixturemodeeleve {

constexpr int kAnnee = 2024;
constexpr int kFrancais = 9301;
constexpr int kMath = 9302;
constexpr int kDessin = 9303;
// These number the class subjects and are what the competence attributions point to; the
// evaluations use the 93xx subject numbers instead.
constexpr int kMcFrancais = 9411;
constexpr int kMcMath = 9412;
constexpr int kMcDessin = 9413;
constexpr int kLire = 501;
constexpr int kEcrire = 502;
constexpr int kCompter = 503;
constexpr int kTitre = 504;

// Binds value i to the parameter named p followed by i, so a statement must number its parameters
// from :p0 in the order of the list. For {1, kMcFrancais, kTitre, 1}, :p1 receives 9411.
inline void InsereTexte(const QString &sql, const QList<QVariant> &valeurs)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    for (int i = 0; i < valeurs.size(); ++i) {
        const QString nom = QStringLiteral("p%1").arg(i);
        // A plain int is bound as an integer; other types, such as a 64-bit integer or a bool,
        // would be bound as text.
        if (valeurs[i].typeId() == QMetaType::Int)
            q.ParamByName(nom).SetAsInteger(valeurs[i].toInt());
        else
            q.ParamByName(nom).SetAsString(valeurs[i].toString());
    }
    q.ExecSQL();
}

class ModeEleveBase : public ::testing::Test
{
protected:
    ModeEleveBase()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 8, .year = kAnnee});
        // Saved after the school is built and before the overrides, so the destructor restores the
        // values in force at this point.
        m_annee = GlobalParams.ANNEE;
        m_anNewPia = GlobalParams.AN_NEWPIA;
        m_periodPia = GlobalParams.PERIOD_PIA;
        GlobalParams.ANNEE = kAnnee;
        GlobalParams.AN_NEWPIA = 0;
        GlobalParams.PERIOD_PIA = 3;
        const BulletinsBuilder::EleveGrille premier = BulletinsBuilder::PremierEleveGeneral(kAnnee);
        eleveId = premier.eleveId;
        using BulletinsBuilder::InsereMatiere;
        InsereMatiere({kFrancais, QStringLiteral("Français")});
        InsereMatiere({kMath, QStringLiteral("Mathématique")});
        InsereMatiere({kDessin, QStringLiteral("Dessin")});
        // In these triples the class subject's identifier comes first and the subject's second.
        BulletinsBuilder::InsereMatieresClasse(
            premier.classe, premier.grille, kAnnee,
            {{kMcFrancais, kFrancais, 1}, {kMcMath, kMath, 2}, {kMcDessin, kDessin, 3}});
        BulletinsBuilder::InsereModele(
            {320, QStringLiteral("Secondaire"), 5, BulletinsBuilder::TroisPeriodes(kAnnee)});
        {
            // The block ends this school before the PIA rows are written, so no object here holds
            // a view of the pupil from before them.
            TEcole ecole(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt, false);
            TClassesBulletins *definitions = ecole.GetClassesBulletins();
            definitions->CreeDepuisModele(premier.classe, premier.grille,
                                          ecole.GetModelesBulletins()->FindById(320));
            // The definition is saved before the card is created from it. EXPECT is used because
            // the ASSERT macros cannot be used in a constructor.
            EXPECT_TRUE(definitions->Save());
            EXPECT_NE(ecole.GetEleveById(eleveId)->CreeBulletin(), nullptr);
        }
        const QString competence = QStringLiteral(
            "INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE, PARENT_COMPETENCE_ID, "
            "FLG_TITRE) VALUES (:p0, 'Langue', :p1, :p2, 0, :p3)");
        // The last value sets FLG_TITRE: this row is a heading, the three after it are competences
        // that can carry a code.
        InsereTexte(competence, {kTitre, QStringLiteral("1"), QStringLiteral("Langue française"), 1});
        // The label holds angle brackets and an ampersand, which HTML output has to escape to show
        // them literally.
        InsereTexte(competence, {kLire, QStringLiteral("1.1"), QStringLiteral("Lire <vite> & bien"), 0});
        InsereTexte(competence, {kEcrire, QStringLiteral("1.2"), LibelleLong(), 0});
        InsereTexte(competence, {kCompter, QStringLiteral("2"), QStringLiteral("Compter"), 0});
        const QString attribution = QStringLiteral(
            "INSERT INTO MATIERES_CLASSES_COMPET_PIA (MATIERES_CLASSES_COMPET_PIA_ID, MATIERESCLASSE_ID, "
            "COMPETENCE_ID, POS) VALUES (:p0, :p1, :p2, :p3)");
        // Positions count within one class subject: 1 to 3 in French, then 1 again in mathematics.
        // Drawing receives no competence.
        InsereTexte(attribution, {1, kMcFrancais, kTitre, 1});
        InsereTexte(attribution, {2, kMcFrancais, kLire, 2});
        InsereTexte(attribution, {3, kMcFrancais, kEcrire, 3});
        InsereTexte(attribution, {4, kMcMath, kCompter, 1});
        const QString proposition = QStringLiteral(
            "INSERT INTO COMPETENCES_ENGAGEMENTS (COMPETENCE_ENGAGEMENT_ID, COMPETENCE_ID, LIBELLE) VALUES "
            "(:p0, :p1, :p2)");
        // Both proposals belong to Lire; the other competences have none.
        InsereTexte(proposition, {1001, kLire, QStringLiteral("Je lis chaque soir.")});
        InsereTexte(proposition, {1002, kLire, QStringLiteral("Je relis mes notes.")});
        // Period 1: Lire to work on, Ecrire acquired; period 2: Lire and
        // Ecrire to work on in French, Compter in mathematics.
        const struct
        {
            int id, periode, matiere, competence;
            // Converted to QString in the loop, so that InsereTexte binds it as text.
            const char *code;
        } evaluations[] = {{11, 1, kFrancais, kLire, "NA"},
                           {12, 1, kFrancais, kEcrire, "A"},
                           {21, 2, kFrancais, kLire, "NA"},
                           {22, 2, kFrancais, kEcrire, "NA"},
                           {23, 2, kMath, kCompter, "NA"}};
        // The identifiers are written by hand because the commitment below must name one of them:
        // 11 and 12 are in period 1, 21 to 23 in period 2.
        for (const auto &e : evaluations)
            InsereTexte(
                QStringLiteral("INSERT INTO EVALUATION_COMPETENCE_PIA (EVALUATION_COMPETENCE_PIA_ID, "
                               "ELEVE_ID, ANNEE_SCOLAIRE, PERIODE_NUM, MATIERE_ID, COMPETENCE_ID, "
                               "EVALUATION) VALUES (:p0, :p1, :p2, :p3, :p4, :p5, :p6)"),
                {e.id, eleveId, kAnnee, e.periode, e.matiere, e.competence, QString::fromLatin1(e.code)});
        // Attached to evaluation 11, Lire in French in period 1. The first text contains markup;
        // the second is three blanks, which counts as empty only for code that trims it.
        InsereTexte(QStringLiteral("INSERT INTO ENGAGEMENTS_ELEVE (ENGAGEMENTS_ELEVE_ID, ELEVE_ID, "
                                   "ANNEE_SCOLAIRE, EVALUATION_COMPETENCE_PIA_ID, ENGAGEMENT1, ENGAGEMENT2) "
                                   "VALUES (:p0, :p1, :p2, :p3, :p4, :p5)"),
                    {1, eleveId, kAnnee, 11, QStringLiteral("J'écris <b>propre</b>"), QStringLiteral("   ")});
        Schema::Ensure(*DataModule1->DBItm, true);
    }

    ~ModeEleveBase() override
    {
        // The globals outlive the fixture, so without this a later test in the same process would
        // run with the values set here.
        GlobalParams.ANNEE = m_annee;
        GlobalParams.AN_NEWPIA = m_anNewPia;
        GlobalParams.PERIOD_PIA = m_periodPia;
    }

    // Gives 97 characters, the 7 of "Ecrire " with its blank and 90 letters, for tests on long
    // labels.
    static QString LibelleLong() { return QStringLiteral("Ecrire ") + QString(90, QLatin1Char('x')); }

    // Another pupil of the year, without any PIA code.
    int AutreEleve() const
    {
        // Takes the lowest identifier among pupils who have not left. MIN yields NULL when there
        // is no other pupil.
        return FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                         "ELEVE_ID <> %2 AND DATE_SORTIE IS NULL")
                              .arg(kAnnee)
                              .arg(eleveId))
            .toInt();
    }

    // Declared first among the members, so the data module is destroyed last, after the destructor
    // body has run.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    // Kept as a number and not as a pupil object, since the school used in the constructor is
    // already gone.
    int eleveId = 0;

private:
    int m_annee = 0;
    int m_anNewPia = 0;
    int m_periodPia = 0;
};

} // namespace fixturemodeeleve
