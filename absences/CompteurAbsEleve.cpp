// The pupil's own justification counter, read and corrected by the absence
// statistics.
#include "core/Droits.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"

namespace {

// Under another mode (or none) the pupil's counter is not the school's.
bool CompteurParEleve()
{
    // A setting that is empty or not a number fails the conversion and counts as another mode.
    int mode = 0;
    return TryStrToInt(GetParamValeur(NumeroParam(QLatin1String("CPT_ABSENC"))).trimmed(), mode) && mode == 3;
}

} // namespace

// Returns -1 when counters are not kept per pupil, when the pupil has no row, or after a database
// error has been shown.
int TEleve::GetCompteurAbs()
{
    if (!CompteurParEleve())
        return -1;
    try {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT COMPTEUR_ABS FROM ELEVES WHERE ELEVE_ID = :iEleve"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(ELEVE_ID);
        q.Open();
        if (q.IsEmpty())
            return -1;
        return q.Fields(0).AsInteger();
    } catch (const EDatabaseError &e) {
        ShowError(QStringLiteral("Erreur durant la récupération d'un numéro de justificatif individuel : ") +
                  e.Message());
        return -1;
    }
}

// affiche is the value the user saw, and guards against overwriting a concurrent change: if 4 was
// shown but the row now holds 5, no row matches and the result is false. An empty counter compares
// as 0. Without affiche the update is unconditional.
bool TEleve::SetCompteurAbs(int compteur, std::optional<int> affiche)
{
    if (!CompteurParEleve())
        return false;
    // Stands outside the try, so whatever it throws reaches the caller instead of the database
    // error message.
    ExigeDroit({ModuleDroit::Absences});
    try {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE ELEVES SET COMPTEUR_ABS = :iCompteur WHERE ELEVE_ID = :iEleve") +
                    (affiche ? QStringLiteral(" AND COALESCE(COMPTEUR_ABS, 0) = :iAffiche") : QString()));
        q.ParamByName(QStringLiteral("iCompteur")).SetAsInteger(compteur);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(ELEVE_ID);
        if (affiche)
            q.ParamByName(QStringLiteral("iAffiche")).SetAsInteger(*affiche);
        q.ExecSQL();
        return q.RowsAffected() == 1;
    } catch (const EDatabaseError &e) {
        ShowError(QStringLiteral("Erreur durant la mise à jour du numéro de justificatif individuel : ") +
                  e.Message());
        return false;
    }
}
