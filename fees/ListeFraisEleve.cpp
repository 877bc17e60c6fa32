/*
 * Collects fee identifiers from the pupil's fee rows, then from his item rows, into one list,
 * keeps the first of each, and returns those whose record in the year's fees is not empty.
 */
#include "fees/ListeFraisEleve.h"

#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"
#include "model/school/QUIOCLASSE.h"

#include <QStringList>

QList<TFraisDeLEleve> GetListeFraisEleve(TEcole &ecole, int eleveId)
{
    QStringList ids;
    ecole.GetFraisEleves()->ListFeeIdsOfPupil(eleveId, ids);
    ecole.GetFraisItemsEleves()->ListFeesOfPupil(ids, eleveId, false);
    ids.removeDuplicates();
    TAllFrais *tous = ecole.GetAllFrais();
    QList<TFraisDeLEleve> liste;
    for (const QString &id : ids) {
        const TFrais *frais = tous->FindById(id.toInt());
        if (!frais->IsEmptyFee())
            liste.append({frais->Id, frais->LIBELLE});
    }
    return liste;
}
