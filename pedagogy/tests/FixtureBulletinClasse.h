#pragma once

// The fixture school of 2024 with its report cards (three periods of 20
// points, four class subjects a grid, the first two periods graded), and
// the rows a test changes: a pupil's mark, remark, his class's model.

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

namespace FixtureBc {

constexpr int kAnneeBc = 2024;

inline TDateTime JourBc(int a, int m, int j)
{
    return TDateTime::FromDate(QDate(a, m, j));
}

inline void PrepareEcoleBc(std::unique_ptr<TestDataModule> &env, SchoolFixtureResult &school, int eleves = 60)
{
    RegisterDemoSchema();
    RegisterEvaluationSchema();
    env = std::make_unique<TestDataModule>();
    school = BuildSchoolFixture({.students = eleves, .year = kAnneeBc});
    DataModule1->DBItm->StartTransaction();
    AddReportCards(school);
    DataModule1->DBItm->Commit();
}

inline int CarteBc(int eleveId)
{
    return FirstValue(QStringLiteral(
                          "SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = %1 AND ANNEESCOLAIRE = %2")
                          .arg(eleveId)
                          .arg(kAnneeBc))
        .toInt();
}

// The class subjects of the pupil's card, in their grid's order.
inline QList<int> CoursBc(int eleveId)
{
    QList<int> cours;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT DISTINCT MATIEREID FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = :iCarte "
                       "ORDER BY MATIEREID"));
    q.ParamByName(QStringLiteral("iCarte")).SetAsInteger(CarteBc(eleveId));
    for (q.Open(); !q.Eof(); q.Next())
        cours << q.Fields(0).AsInteger();
    return cours;
}

// A mark of the subject at `position` (0 to 3); an empty text clears it.
inline void CoteBc(int eleveId, int periode, int position, const QString &cote,
                   const QString &colonne = QStringLiteral("COTE"))
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET %1 = :sCote WHERE BULLETINID = :iCarte AND "
                               "PERIODE_NUM = :iPeriode AND MATIEREID = :iCours")
                    .arg(colonne));
    if (cote.isEmpty())
        q.ParamByName(QStringLiteral("sCote")).Clear();
    else
        q.ParamByName(QStringLiteral("sCote")).SetAsString(cote);
    q.ParamByName(QStringLiteral("iCarte")).SetAsInteger(CarteBc(eleveId));
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
    q.ParamByName(QStringLiteral("iCours")).SetAsInteger(CoursBc(eleveId).at(position));
    q.ExecSQL();
}

// The same mark in every subject of the two graded periods.
inline void CotesPartoutBc(int eleveId, const QString &cote)
{
    for (int p = 1; p <= 2; ++p)
        for (int k = 0; k < 4; ++k)
            CoteBc(eleveId, p, k, cote);
}

inline void RemarqueBc(int eleveId, int periode, int position, const QString &remarque)
{
    CoteBc(eleveId, periode, position, remarque, QStringLiteral("REMARQUE1")); // from 2020 on
}

// The first secondary class holding at least `presents` pupils still there.
inline TClasse *ClasseSecondaireBc(TEcole &ecole, int presents = 3)
{
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        if (classe->IsFondamental() || classe->ClasseCode.startsWith(QLatin1Char('M')) ||
            classe->ClasseCode.startsWith(QLatin1Char('P')))
            continue;
        int n = 0;
        for (int i = 0; i < classe->NbEleves(); ++i)
            n += !classe->GetEleve(i)->FlgSortie;
        if (n >= presents)
            return classe;
    }
    return nullptr;
}

inline QList<TEleve *> PresentsBc(TClasse *classe)
{
    QList<TEleve *> eleves;
    for (int i = 0; i < classe->NbEleves(); ++i)
        if (!classe->GetEleve(i)->FlgSortie)
            eleves << classe->GetEleve(i);
    return eleves;
}

} // namespace FixtureBc
