#pragma once

// What the writers of a pupil's rows share (TEleve's setters, here and in the
// school-year library for the study rows).

#include "core/base/TDateTime.h"
#include "model/student/Class_Eleve.h"

#include <QString>
#include <functional>

class TQuery;

namespace EcritureEleve {

inline const QString kAucuneMiseAJour = QStringLiteral("Aucune mise à jour n'a été effectuée.");

// Runs `work` in a transaction of the main database (connected first when
// needed), or in the caller's when one is open. `work` answers the number of
// rows it changed; none raises Exception(`aucuneLigne`). On any Exception the
// box kAucuneMiseAJour + "\r\n" + its message is shown, the own transaction
// rolled back (the caller's is left to the caller) and the Exception raised
// again.
void Ecrit(const std::function<int()> &work, const QString &aucuneLigne = kAucuneMiseAJour);

// Moves on at every write through Ecrit, written or not: what a reader kept
// of a row before is stale once it differs.
int GenerationEcritures();

// Bound parameters: an empty text or a zero date is NULL.
void LieTexte(TQuery &q, const char *name, const QString &value);
void LieDate(TQuery &q, const char *name, TDateTime value);

// One study row of a query over ETUDES joined with CLASSE and GRILLE (their
// columns absent from the query read empty).
tEtudeEleve LitEtude(TQuery &q);

} // namespace EcritureEleve
