/*
 * Builds a school database in which one general-class pupil takes a single subject, then opens
 * that pupil under whichever report card model a test names. The constructor writes the subject
 * and the models but opens no school; that is left to EleveAvecModele, which points the class
 * definition at the model and replaces the TEcole so that the change is read from the database.
 * The SQL helpers go through the data module's own connection, so a test can compare stored rows
 * with what the school objects did. Pupil, class and grid come from one record chosen in the
 * constructor.
 */
#pragma once

// A pupil of a general class whose report card follows a model chosen by the
// test; the year is read again at each change of model.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>

namespace FixtureGrilleUAA {

constexpr int kAnneeUAA = 2024;
constexpr int kMatiereUAA = 9501;
// The models the grid knows about, and one it does not.
constexpr int kModelesUAA[] = {339, 510, 513, 526, 527, 528, 1004, 320};

class GrilleUAAFixture : public ::testing::Test
{
protected:
    GrilleUAAFixture()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 8, .year = kAnneeUAA});
        // Fixes the pupil, class and grid that the inserts, the card definition and the row
        // helpers below refer to.
        premier = BulletinsBuilder::PremierEleveGeneral(kAnneeUAA);
        BulletinsBuilder::InsereMatiere({kMatiereUAA, QStringLiteral("Pratique professionnelle")});
        // The class subject takes the same identifier as its subject, so a mix-up of the two would
        // not show in this fixture.
        BulletinsBuilder::InsereMatieresClasse(premier.classe, premier.grille, kAnneeUAA,
                                               {{kMatiereUAA, kMatiereUAA, 1}});
        for (int m : kModelesUAA)
            BulletinsBuilder::InsereModele(
                {m, QStringLiteral("Modèle %1").arg(m), 5, BulletinsBuilder::TroisPeriodes(kAnneeUAA)});
    }

    // The year read again, the pupil's card following `modele`.
    TEleve *EleveAvecModele(int modele)
    {
        // The pupil comes from the school about to be destroyed, so the pointer is dropped first.
        // Treat a pointer returned by an earlier call as stale.
        eleve = nullptr;
        // Without this reset, the assignment below would build the new school while the old one
        // still existed.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeUAA, QString(), false, TDateTime(),
                                         std::nullopt, false);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        // With EleveAvecModele(339) then EleveAvecModele(526), the first call finds no definition
        // and creates one with a card; the second finds it and changes the model number alone.
        if (!definitions->FindByEtudeGrille(premier.classe, premier.grille)) {
            definitions->CreeDepuisModele(premier.classe, premier.grille,
                                          ecole->GetModelesBulletins()->FindById(modele));
            EXPECT_TRUE(definitions->Save());
            TEleve *e = ecole->GetEleveById(premier.eleveId);
            EXPECT_NE(e->CreeBulletin(), nullptr);
            // Reopened so that the caller's objects are loaded from the saved rows and not left
            // over from the writing; `e` must not be used past this point.
            ecole.reset();
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeUAA, QString(), false, TDateTime(),
                                             std::nullopt, false);
        } else {
            // There is no filter: the model is set on all rows of the table.
            Execute(QStringLiteral("UPDATE BULLETIN_CLASSE SET MODELEID = ?"), {modele});
            ecole.reset();
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeUAA, QString(), false, TDateTime(),
                                             std::nullopt, false);
        }
        eleve = ecole->GetEleveById(premier.eleveId);
        // The fatal ASSERT macros need a function returning void, so a missing pupil is reported
        // here and the null still reaches the caller.
        EXPECT_NE(eleve, nullptr);
        return eleve;
    }

    static void Execute(const QString &sql, const QVariantList &valeurs)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        // A failed assertion leaves Execute but not its caller: the test is marked as failed and
        // goes on.
        ASSERT_TRUE(q.prepare(sql));
        // Values are bound by position, so their order and number must match the question marks.
        for (const QVariant &v : valeurs)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    // Gives the first row as a list in SELECT order. No row gives an empty list, which differs
    // from a row of NULLs.
    static QVariantList Ligne(const QString &sql, const QVariantList &valeurs)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        EXPECT_TRUE(q.prepare(sql));
        for (const QVariant &v : valeurs)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec());
        QVariantList out;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i);
        return out;
    }
    // A stored unit row: its two answers and date (empty when NULL).
    QStringList Unite(int annee, int unite) const
    {
        const QVariantList l = Ligne(QStringLiteral("SELECT COTE, COTE_REMEDIATION, DATE_OBTENTION FROM "
                                                    "EVALUATION_QUALIFICATION WHERE ELEVE_ID = ? AND "
                                                    "ANNEE_SCOLAIRE = ? AND EVALUATION_NUM = ?"),
                                     {premier.eleveId, annee, unite});
        if (l.isEmpty())
            return {};
        // A row gives three strings even when its columns are NULL; a date reads like 05/03/2024.
        // No row gives an empty list.
        return {l.at(0).toString().trimmed(), l.at(1).toString().trimmed(),
                l.at(2).isNull() ? QString() : l.at(2).toDate().toString(QStringLiteral("dd/MM/yyyy"))};
    }
    int CompteUnites() const
    {
        // Counts across school years, so rows written by InsereUnitePrecedente are included.
        return Ligne(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_QUALIFICATION WHERE ELEVE_ID = ?"),
                     {premier.eleveId})
            .value(0)
            .toInt();
    }
    // A stored company grade; null when no row.
    QVariant CoteEntreprise(int periode, int critere) const
    {
        const QVariantList l =
            Ligne(QStringLiteral("SELECT COTE FROM EVALUATION_STAGE WHERE ELEVE_ID = ? AND "
                                 "ANNEE_SCOLAIRE = ? AND PERIODE_NUM = ? AND "
                                 "TYPE_EVALUATION_ID = ?"),
                  {premier.eleveId, kAnneeUAA, periode, critere});
        // A row whose grade is NULL gives a valid variant holding an empty string, so isValid()
        // separates it from a missing row.
        return l.isEmpty() ? QVariant() : QVariant(l.at(0).toString().trimmed());
    }
    // Last year's row of a unit, written directly.
    void InsereUnitePrecedente(int id, int unite, const QString &cote, const QString &remediation, QDate date)
    {
        // The row goes to the year before kAnneeUAA, here 2023. An invalid date is bound as a null
        // of date type, so the column becomes NULL and Unite returns an empty third string.
        Execute(
            QStringLiteral("INSERT INTO EVALUATION_QUALIFICATION (EVALUATION_QUALIFICATION_ID, ELEVE_ID, "
                           "ANNEE_SCOLAIRE, EVALUATION_NUM, COTE, COTE_REMEDIATION, DATE_OBTENTION) VALUES "
                           "(?, ?, ?, ?, ?, ?, ?)"),
            {id, premier.eleveId, kAnneeUAA - 1, unite, cote, remediation,
             date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate))});
    }

    // Declared before `ecole` because members are destroyed in reverse order: the school goes
    // while its database is still there.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    BulletinsBuilder::EleveGrille premier;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
};

} // namespace FixtureGrilleUAA
