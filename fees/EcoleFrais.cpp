#include "fees/Class_FraisEleve.h"
#include "fees/Class_ListeFrais.h"
#include "fees/Class_Paiements.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

TListeFrais *TEcole::GetListeFrais()
{
    return Cache(TCacheEcole::ListeFrais).GetOrCreate<TListeFrais>([] { return std::make_unique<TListeFrais>(); });
}

TPaiements *TEcole::GetPaiements()
{
    return Cache(TCacheEcole::Paiements).GetOrCreate<TPaiements>([this] {
        return std::make_unique<TPaiements>(AnneeScolaire);
    });
}

TAllFraisEleve *TEleve::GetFraisEleve()
{
    return Cache.Slot(TCacheEleve::FraisEleve).GetOrCreate<TAllFraisEleve>([this] {
        // The costs of list fees come from the year's list: a list of the
        // pupil's own would disagree with the one the school edits.
        if (!Ecole)
            throw Exception(QStringLiteral("Les frais de l'élève %1 demandent son année scolaire.").arg(ELEVE_ID));
        return std::make_unique<TAllFraisEleve>(ELEVE_ID, AnneeScolaire, Ecole->GetListeFrais());
    });
}
