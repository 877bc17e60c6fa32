#pragma once

#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/VariablesBulletin.h"
#include "tests/support/main/BenchRounds.h"

#include <QList>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <utility>

// One card's variables as the printing fills them: the card loaded, filled
// and released.
inline QStringList FillCardVariables(TEleve *eleve)
{
    QStringList v;
    TContexteVariables c;
    c.Eleve = eleve;
    c.Bulletin = eleve->GetBulletin();
    RemplitVariablesBulletin(c, v);
    eleve->ReleaseBulletins();
    return v;
}

// Every pupil's card variables as the printing walks them: the cards read a
// lot ahead, each filled and released in turn; `chaque` sees each pupil's.
template <class Chaque> void FillCardsVariables(const QList<TEleve *> &eleves, Chaque &&chaque)
{
    TCartesEnAvance avance(eleves);
    for (qsizetype i = 0; i < eleves.size(); ++i) {
        avance.Avant(i);
        chaque(i, FillCardVariables(eleves[i]));
    }
}

// Round after round the plain reads, then the variables of every pupil's
// card (the "Time" column); "variables" is the count per card of the check.
template <class Plain>
void RunPlainBesideVariables(benchmark::State &state, const QList<TEleve *> &eleves, qsizetype variables,
                             Plain &&plain)
{
    RunPlainBesideOurs(state, eleves.size(), std::forward<Plain>(plain), [&] {
        FillCardsVariables(eleves,
                           [](qsizetype, const QStringList &v) { benchmark::DoNotOptimize(v.size()); });
    });
    state.counters["variables"] = double(variables) / double(eleves.size());
}
