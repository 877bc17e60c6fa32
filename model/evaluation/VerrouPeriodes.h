#pragma once

#include "core/TBaseClasse.h"

#include <QSet>
#include <QString>

class TDatabase;

// The teachers' lock of the report-card periods (BULLETIN_MODELE_PERIODE.
// OUVERT) held by the logic as well as by the windows: in a teacher's session a
// grade of a period closed for teachers is refused, the lock read again from
// the database at the write, so that a period closed by the secretariat since
// the window was filled holds at once. An office user's session (the report-card
// window, the administrative mode of the teachers' windows) and the program's
// own runs write every period.

// Refusal of a report-card grade of a closed period; also shown in place of
// the grid while no period of the model is open.
extern const QString kMessagePeriodeFermee;
// The same for the teachers' evaluations, as their window says it.
extern const QString kMessagePeriodeAfficheeVerrouillee;

// A grade of a closed period, refused before anything was written.
class EPeriodeVerrouillee : public EDistributor
{
public:
    using EDistributor::EDistributor;
};

// The stored lock, read again at each call (one bound query). db null: the
// main connection.
//
// PERIODENUM of the model's last period whose OUVERT is "1"; -1 when none.
int PeriodeOuverteEnBase(int modeleId, TDatabase *db = nullptr);
// Whether that period's OUVERT is "1" now.
bool EstPeriodeOuverte(int modeleId, int periodeNum, TDatabase *db = nullptr);

// While one lives, the grades the program copies by itself (a pupil's new card
// taking the grades of his earlier card of the year) are no teacher's entry.
class TCopieProgramme
{
public:
    TCopieProgramme();
    ~TCopieProgramme();
    TCopieProgramme(const TCopieProgramme &) = delete;
    TCopieProgramme &operator=(const TCopieProgramme &) = delete;
};

// Whether the lock binds a write now: a teacher's session, outside a copy of
// the program.
bool VerrouPeriodesApplique();

// Refuses, when the lock binds, a write of pupils' results of these teachers'
// evaluations (EVALUATION_MATIERE_ID) when one belongs to a period (its
// PERIODE_NUM, 0 standing for the whole year) closed in the model `modeleId`
// (-1: the pupil's grid has none, so no period is open).
void ExigeEvaluationsOuvertes(int modeleId, const QSet<int> &evaluationIds, TDatabase *db);
// Refuses, when the lock binds, a teacher's evaluation of the class for a
// period that no model of the class's report-card definitions of the year
// keeps open.
void ExigePeriodeClasseOuverte(int annee, const QString &classeCode, int periodeNum, TDatabase *db);
