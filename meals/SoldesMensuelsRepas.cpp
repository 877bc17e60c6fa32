/*
 * Works out the pupil's meal account from the school year's presences and payments plus his own
 * fees. The balance is what was paid minus what is due, so a debt is negative.
 */
#include "fees/Class_FraisEleve.h"
#include "fees/Class_Paiements.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

// The meals page's account needs the pupil's year: its presences and its
// monthly payments live there.
TEcole &SoldesMensuelsEcole(const TEleve &eleve)
{
    if (!eleve.Ecole)
        throw Exception(QStringLiteral("Le compte repas de l'élève %1 demande son année scolaire.").arg(eleve.ELEVE_ID));
    return *eleve.Ecole;
}

} // namespace

Currency TEleve::GetTotalDuRepas()
{
    TEcole &ecole = SoldesMensuelsEcole(*this);
    return ecole.GetMontantPresencesRepasAnnee(this) + GetFraisEleve()->TotalDu();
}

Currency TEleve::GetTotalPayeRepas()
{
    TEcole &ecole = SoldesMensuelsEcole(*this);
    return ecole.GetPaiements()->TotalVerse(ELEVE_ID) + GetFraisEleve()->TotalVerse();
}

Currency TEleve::GetSoldeRepasMensuel()
{
    return GetTotalPayeRepas() - GetTotalDuRepas();
}

// The end day comes first in the parameters, the start day first in the calls. Only presences and
// payments are bounded by the dates.
Currency TEleve::GetSoldeRepasPeriode(TDateTime fin, TDateTime debut)
{
    TEcole &ecole = SoldesMensuelsEcole(*this);
    return ecole.GetPaiements()->TotalVerseBetween(ELEVE_ID, debut, fin) -
           ecole.GetMontantPresencesRepasPeriode(this, debut, fin) + GetFraisEleve()->Solde();
}
