#include "model/school/QUIOCLASSE.h"

#include "core/GlobalRecords.h"
#include "core/Database.h"
#include "platform/TQuery.h"

// Only a read of the meal rows, so the year loads its queue without the meals
// library; the meal windows send these pupils' rows again.
void TEcole::ChargeElevesEchecRepasLmv()
{
    if (GlobalParams.REPAS_LMV == 0)
        return;
    auto liste = std::make_unique<QStringList>();
    // The parameters' current year, not this object's: the queue is the
    // platform's, whichever year is on screen. Staff rows (ELEVE_ID 0) name
    // no pupil.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT DISTINCT ELEVE_ID FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = :iAnnee "
                               "AND FLG_FAIL_LMV = 1 AND ELEVE_ID <> 0"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(GlobalParams.ANNEE);
    q.Open();
    while (!q.Eof()) {
        liste->append(QString::number(q.Fields(0).AsInteger()));
        q.Next();
    }
    ElevesEchecRepasLmv = std::move(liste);
}
