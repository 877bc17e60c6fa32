/*
 * Turns a plain demo school into one with company-pathway classes by copying rows and moving
 * pupils. The constructor picks four pupils of one class and grid, copies that class and grid
 * under three new codes, and moves three of the pupils there. It then writes the option, criteria,
 * indicators and attributions, and opens the school, which creates the definitions and cards of
 * the moved pupils. The order matters: pupils are picked before the moves, and the school is
 * opened once the rows exist. Tests reach the pupils through four accessors on the shared `ecole`.
 */
#pragma once

// Pupils on the company pathway: one in a 5th-year qualifying class, one in a
// 6th-year class, one in an ordinary general class; the general option's
// three criteria with their catalogue indicators and one attribution per
// criterion to the study "P" / "1234"; the pupils' cards of three periods.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace FixtureParcoursEntreprise {

inline constexpr int kAnneePVE = 2024;
inline constexpr int kModelePVE = 330;
inline constexpr int kModeleDeuxPeriodes = 331;
// The attribution rows in the constructor spell this number out in their SQL, so the two must
// change together.
inline const QString kOptionPVE = QStringLiteral("1234");
inline const QString kClasse5 = QStringLiteral("5 DQ 5");
inline const QString kClasse6 = QStringLiteral("6 DQ 6");
// A 4th-year class whose grid has no grouped option yet.
inline const QString kClasse4 = QStringLiteral("4 DQ 4");

inline void ExecPVE(const QString &sql)
{
    DataModule1->DBItm->Execute(sql);
}

// Returns the first column of the first row. A failed statement, an absent row and a NULL value
// are all null to the caller, and toInt() turns them into 0.
inline QVariant ValeurPVE(const QString &sql, const QVariantList &valeurs = {})
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(sql);
    for (const QVariant &v : valeurs)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// Converts the first value and does not count the rows returned, so the statement must itself be a
// SELECT COUNT(*).
inline int CompteLignesPVE(const QString &sql, const QVariantList &valeurs = {})
{
    return ValeurPVE(sql, valeurs).toInt();
}

// A copy of the first row of `table` matching `where`, with the columns of
// `remplace` (upper-case names) given other values.
inline void CopieLignePVE(const QString &table, const QString &where, const QMap<QString, QVariant> &remplace)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    // `table` and `where` are pasted into the SQL as they stand, so any quoting is up to the
    // caller.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where));
    ASSERT_TRUE(q.next()) << table.toStdString();
    const QSqlRecord r = q.record();
    QStringList colonnes;
    QStringList marques;
    QVariantList valeurs;
    // Reading the columns from the record lets the copy follow the table, whatever its columns
    // are. The three lists grow together, which keeps names, marks and values aligned.
    for (int i = 0; i < r.count(); ++i) {
        // The keys of `remplace` are compared exactly, hence the upper case on both sides.
        const QString nom = r.fieldName(i).toUpper();
        colonnes << nom;
        marques << QStringLiteral("?");
        // The test is on the key and not on the value: a null variant in `remplace` writes NULL,
        // where a missing key keeps the copied value. The 4th-year grid relies on this.
        valeurs << (remplace.contains(nom) ? remplace.value(nom) : q.value(i));
    }
    // The values are already copied out, so the read can be closed before the insert into the same
    // table.
    q.finish();
    QSqlQuery ins(DataModule1->DBItm->Connection());
    // For two columns A and B this builds INSERT INTO T (A,B) VALUES (?,?).
    ASSERT_TRUE(ins.prepare(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                            colonnes.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                            marques.join(QLatin1Char(',')) + QLatin1Char(')')));
    for (const QVariant &v : valeurs)
        ins.addBindValue(v);
    ASSERT_TRUE(ins.exec()) << ins.lastError().text().toStdString();
}

class ParcoursFixture : public ::testing::Test
{
protected:
    ParcoursFixture()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 24, .year = kAnneePVE});
        // This pupil stays in the original class and serves as the ordinary case.
        const BulletinsBuilder::EleveGrille premier = BulletinsBuilder::PremierEleveGeneral(kAnneePVE);
        ordinaireId = premier.eleveId;
        classeOrdinaire = premier.classe;
        grille = premier.grille;
        // Two more pupils of the same class move to the qualifying classes.
        const QString autres = QStringLiteral(
            "SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = ? AND CLASSE_CODE = ? AND GRILLE_CODE = ? "
            "AND DATE_SORTIE IS NULL AND ELEVE_ID > ? ORDER BY ELEVE_ID");
        // Each search starts after the previous pupil found: if the class holds 3, 7, 9 and 12,
        // and 3 is the ordinary pupil, the results are 7, 9 and 12. The query filters on the class
        // code, so it must run before DeplacePVE changes it. A pupil not found gives 0, which the
        // checks below report.
        cinquiemeId = ValeurPVE(autres, {kAnneePVE, classeOrdinaire, grille, ordinaireId}).toInt();
        sixiemeId = ValeurPVE(autres, {kAnneePVE, classeOrdinaire, grille, cinquiemeId}).toInt();
        quatriemeId = ValeurPVE(autres, {kAnneePVE, classeOrdinaire, grille, sixiemeId}).toInt();
        EXPECT_GT(cinquiemeId, 0);
        EXPECT_GT(sixiemeId, 0);
        EXPECT_GT(quatriemeId, 0);
        const QString surClasse = QStringLiteral("CLASSE_CODE = '") + classeOrdinaire + QLatin1Char('\'');
        // The class is part of the condition because the copies keep the grid code; on the grid
        // alone, the copies would match too.
        const QString surGrille =
            surClasse + QStringLiteral(" AND GRILLE_CODE = '") + grille + QLatin1Char('\'');
        const QList<QPair<QString, int>> classes = {{kClasse5, 5}, {kClasse6, 6}, {kClasse4, 4}};
        for (const auto &[code, niveau] : classes) {
            // Columns not named here, such as the school year if the table has one, keep the value
            // of the original class.
            CopieLignePVE(QStringLiteral("CLASSE"), surClasse,
                          {{QStringLiteral("CLASSE_CODE"), code},
                           {QStringLiteral("NIVEAU"), QString::number(niveau)},
                           {QStringLiteral("TYPE_ENSEIGNEMENT"), QStringLiteral("2")}});
            // The grid code stays the same, so `grille` is valid in the new classes and a moved
            // pupil needs no new grid.
            CopieLignePVE(
                QStringLiteral("GRILLE"), surGrille,
                {{QStringLiteral("CLASSE_CODE"), code},
                 {QStringLiteral("CODE_OPTION_GRP"), code == kClasse4 ? QVariant() : QVariant(kOptionPVE)}});
        }
        // The moves come after the copies, so that the target class and grid exist.
        DeplacePVE(cinquiemeId, kClasse5);
        DeplacePVE(sixiemeId, kClasse6);
        DeplacePVE(quatriemeId, kClasse4);
        // The grids were inserted through separate queries; reopening the table makes it read
        // them.
        DataModule1->TBLGRILLE.Close();
        DataModule1->TBLGRILLE.Open();

        // The general option and its criteria; indicator 3 is the all-years one.
        ExecPVE(
            QStringLiteral("INSERT INTO LISTE_UAA (LISTE_UAA_ID, TYPE_ETUDE, NUM_OPTION, LIBELLE, NUM_UUA) "
                           "VALUES (901, 'P', '0001', 'Option générale', 1)"));
        // Identifier and number part ways on the last row: criterion number 3 has identifier 4,
        // and the indicators refer to the identifier.
        ExecPVE(QStringLiteral(
            "INSERT INTO UAA_CRITERE (UAA_CRITERE_ID, LISTE_UAA_ID, NUMERO, LIBELLE) VALUES "
            "(1, 901, 1, 'Communication'), (2, 901, 2, 'Sécurité'), (4, 901, 3, 'Virtualité')"));
        // Indicators 41 and 42 point to criterion 4 and are numbered 3.1 and 3.2. Rows 15 and 16
        // are flagged as custom and have an empty number.
        ExecPVE(QStringLiteral(
            "INSERT INTO INDICATEUR (INDICATEUR_ID, UAA_CRITERE_ID, NUMERO, LIBELLE, FLG_CUSTOM) VALUES "
            "(3, 1, '1.1', 'Se présenter', NULL), (11, 1, '1.2', 'Téléphoner', NULL), "
            "(12, 1, '1.3', 'Ecrire un courriel', NULL), (13, 1, '1.4', 'Ecouter', NULL), "
            "(14, 1, '1.5', 'Reformuler', NULL), (15, 1, '', 'Propre A', 1), (16, 1, '', 'Propre B', 1), "
            "(21, 2, '2.1', 'Porter les protections', NULL), (22, 2, '2.2', 'Ranger', NULL), "
            "(41, 4, '3.1', 'Utiliser un logiciel', NULL), (42, 4, '3.2', 'Classer', NULL)"));
        // Puts these counters well past the identifiers written by hand here, the highest of which
        // is 42.
        ExecPVE(QStringLiteral("UPDATE COUNTERS SET VALUE = 1000 WHERE TABLE_NAME IN ('INDICATEUR', "
                               "'EVALUATION_PVE_OBG', 'EVALUATION_PVE_ELEVE', 'EVALUATION_PVE_RESULTAT')"));
        // Criterion 1: indicators 3 (all years) and 11 (year 4); criterion 2:
        // 21 (4); criterion 3: 41 (4) and 42 (6).
        ExecPVE(QStringLiteral(
            "INSERT INTO EVALUATION_PVE_OBG (EVALUATION_PVE_OBG_ID, TYPE_ETUDE, NUM_OPTION, ANNEE_ETUDE, "
            "INDICATEUR_ID) VALUES (1, 'P', '1234', 456, 3), (2, 'P', '1234', 4, 11), (3, 'P', '1234', 4, "
            "21), "
            "(4, 'P', '1234', 4, 41), (5, 'P', '1234', 6, 42)"));

        BulletinsBuilder::InsereModele(
            {kModelePVE, QStringLiteral("Secondaire"), 5, BulletinsBuilder::TroisPeriodes(kAnneePVE)});
        // The 4th year's card has two periods only.
        BulletinsBuilder::InsereModele({kModeleDeuxPeriodes, QStringLiteral("Deux périodes"), 5,
                                        BulletinsBuilder::TroisPeriodes(kAnneePVE).mid(0, 2)});
        // Opened after the inserts, so that it can load the copied classes, the models and the
        // catalogue.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneePVE, QString(), false, TDateTime(),
                                         std::nullopt, false);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        // The 4th-year class gets the two-period model, the other two the three-period one. The
        // ordinary class gets no definition here.
        for (const QString &code : {kClasse5, kClasse6, kClasse4})
            definitions->CreeDepuisModele(
                code, grille,
                ecole->GetModelesBulletins()->FindById(code == kClasse4 ? kModeleDeuxPeriodes : kModelePVE));
        // One save covers the three definitions, and it comes before the cards that depend on
        // them.
        EXPECT_TRUE(definitions->Save());
        for (int id : {cinquiemeId, sixiemeId, quatriemeId}) {
            TEleve *e = ecole->GetEleveById(id);
            EXPECT_NE(e, nullptr);
            // EXPECT_NE reports a missing pupil without stopping, so the pointer is tested again
            // before use.
            if (e) {
                EXPECT_NE(e->CreeBulletin(), nullptr);
                e->ReleaseBulletins();
            }
        }
        // The test framework builds a new fixture for each test, so a test that turns one of these
        // on does not affect the next test of this fixture.
        GlobalParams.PRJ_BULPVE = false;
        GlobalParams.LMV_INDICA = false;
    }

    // Changes the class for the fixture's year alone; the grid code can stay because the copied
    // grids share it.
    static void DeplacePVE(int eleveId, const QString &classe)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(
            QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = ? WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ?"));
        q.addBindValue(classe);
        q.addBindValue(eleveId);
        q.addBindValue(kAnneePVE);
        ASSERT_TRUE(q.exec());
    }

    // The pupil is looked up at each call, so a test that replaces `ecole` gets the pupil of the
    // new school.
    TEleve *Cinquieme() const { return ecole->GetEleveById(cinquiemeId); }
    TEleve *Sixieme() const { return ecole->GetEleveById(sixiemeId); }
    TEleve *Ordinaire() const { return ecole->GetEleveById(ordinaireId); }
    TEleve *Quatrieme() const { return ecole->GetEleveById(quatriemeId); }

    // A missing parameter and a NULL value both come back as an empty string.
    static QString ParamPVE(const QString &code)
    {
        return ValeurPVE(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = ?"), {code}).toString();
    }

    // Must stay ahead of `ecole`: members are destroyed in reverse order, and the school has to go
    // before its database.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    int ordinaireId = 0;
    int cinquiemeId = 0;
    int sixiemeId = 0;
    int quatriemeId = 0;
    QString classeOrdinaire;
    QString grille;
    std::unique_ptr<TEcole> ecole;
};

} // namespace FixtureParcoursEntreprise
