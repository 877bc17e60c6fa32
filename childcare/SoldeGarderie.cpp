// The pupil's childcare balance.

#include "core/Database.h"
#include "core/base/DateRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

namespace {

Currency SoldeGarderieMontant(const TField &f)
{
    return f.IsNull() ? Currency() : f.AsCurrency();
}

} // namespace

// One statement of two bound sums, each kept as money. Presences are taken
// from the year's first day to the end of its last day, so one recorded
// with a time of day on the last day still counts.
Currency TEleve::GetSoldeGarderie() const
{
    TDateTime debut, fin;
    if (Ecole) {
        debut = Ecole->GetDateDebutAnnee();
        fin = Ecole->GetDateFinAnnee();
    } else {
        const TDateTime septembre = TDateTime::EncodeDate(AnneeScolaire, 9, 1);
        debut = SchoolYearStartDate(septembre);
        fin = SchoolYearEndDate(septembre);
    }
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral(
        "SELECT (SELECT SUM(MONTANT) FROM GARDERIE_PAIEMENT WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee)"
        " AS PAYE, (SELECT SUM(MONTANT) FROM PRESENCES WHERE ELEVE_ID = :iEleve AND DATE_RELEVE >= :dDebut"
        " AND DATE_RELEVE < :dApresFin) AS PRESENCE"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(ELEVE_ID);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(debut));
    q.ParamByName(QStringLiteral("dApresFin")).SetAsDateTime(DateOnly(fin) + 1);
    q.Open();
    return SoldeGarderieMontant(q.FieldByName(QStringLiteral("PAYE"))) -
           SoldeGarderieMontant(q.FieldByName(QStringLiteral("PRESENCE")));
}
