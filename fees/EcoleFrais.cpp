/*
 * Hands out the fee collections of a school year and of a pupil, each built on first request and
 * kept in its cache slot; callers get a plain pointer that the slot owns. Some are built from
 * others, so asking for one can fill several slots.
 */
#include "fees/Class_FraisEleve.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_ListeFrais.h"
#include "fees/Class_Paiements.h"
#include "fees/Class_TypeFrais.h"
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
        // Takes the school year's shared list, so the pupil's fees rely on that list staying
        // alive.
        return std::make_unique<TAllFraisEleve>(ELEVE_ID, AnneeScolaire, Ecole->GetListeFrais());
    });
}

TAllFrais *TEcole::GetAllFrais()
{
    return Cache(TCacheEcole::AllFrais).GetOrCreate<TAllFrais>([this] {
        return std::make_unique<TAllFrais>(AnneeScolaire);
    });
}

TFraisItems *TEcole::GetFraisItems()
{
    return Cache(TCacheEcole::FraisItems).GetOrCreate<TFraisItems>([this] {
        return std::make_unique<TFraisItems>(GetAllFrais());
    });
}

TFraisItemsEleves *TEcole::GetFraisItemsEleves()
{
    return Cache(TCacheEcole::FraisItemsEleves).GetOrCreate<TFraisItemsEleves>([this] {
        // Pulls in the whole chain: pupils' items need the fee items, which need the year's fees.
        return std::make_unique<TFraisItemsEleves>(GetFraisItems());
    });
}

// ReleasePaiementsFrais releases this slot, so ask again afterwards instead of keeping the
// pointer.
TFraisEleves2 *TEcole::GetFraisEleves()
{
    return Cache(TCacheEcole::FraisEleves).GetOrCreate<TFraisEleves2>([this] {
        return std::make_unique<TFraisEleves2>(AnneeScolaire);
    });
}

bool TEcole::IsFraisAttribue(int fraisParentId, int eleveId)
{
    return GetFraisItemsEleves()->HasItems(fraisParentId, eleveId);
}
