#pragma once

#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "absences/DemoAbsences.h"
#include "core/Database.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

// A school of `eleves` pupils with a school year of demo absences from
// 1 September of `annee`, on a fresh test database.
struct TAbsencesBenchSchool
{
    TAbsencesBenchSchool(int eleves, int classes, int annee)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, classes, annee});
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        absences = BuildDemoAbsences(TDateTime::EncodeDate(annee, 9, 1),
                                     TDateTime::EncodeDate(annee + 1, 6, 30), school.studentIds);
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    TDemoAbsencesResult absences;
};

// PostgreSQL plans on fresh statistics and without parallel workers, so that
// the plain read and ours each run on one thread.
inline void SettlePlainReads(TDatabase &db)
{
    if (db.Profile().kind != SqlDialect::Kind::PostgreSQL)
        return;
    db.Execute(QStringLiteral("ANALYZE"));
    db.Execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
}

// The marks from `premier` to `dernier` with their justifications, in the
// registers' order, by one prepared forward-only select.
inline void ExecPlainMarks(QSqlQuery &q, TDateTime premier, TDateTime dernier)
{
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT A.ELEVE_ID, A.DATE_ABS, A.HEURE, A.TYPE_ABSENCE, A.HEURE_RETARD, A.PROF_ID, "
                       "A.CODE_USER, A.JUSTIF_ID, J.TYPE_JUSTIF_ID, J.JUSTIF_NUM, J.USER_CODE, J.REMARQUES "
                       "FROM ABSENCES A LEFT JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID "
                       "WHERE A.DATE_ABS >= ? AND A.DATE_ABS < ? ORDER BY A.ELEVE_ID, A.DATE_ABS, A.HEURE"));
    q.bindValue(0, premier.ToDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    q.bindValue(1, (dernier + 1.0).ToDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// The medical certificate model the written justifications refer to; its id.
inline int SaveCertificateModel()
{
    TModeleJustificatifs models;
    auto *m = new TModeleJustificatif;
    m->Libelle = QStringLiteral("Certificat médical");
    m->Code = QStringLiteral("M");
    m->Valide = true;
    models.Add(m);
    models.Save();
    return m->Id;
}
