/*
 * Finds and creates the responsables of a pupil and works out its siblings. Lookups go from
 * ELEVE_ID through the year's TParentsEleves rows to an account, so a pupil without Ecole gets
 * null or false. CreerResponsable fills both collections in one transaction, the account first
 * because the link needs its Id. GetFratrie also follows the links backwards, from one account to
 * its pupils.
 */
#include "model/school/QUIOCLASSE.h"

#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/UserCodes.h"
#include "core/base/NumberRoutines.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"

#include <memory>

TParent *TEleve::GetResponsable1()
{
    if (!Ecole)
        return nullptr;
    const TParentEleve *link = Ecole->GetParentsEleves()->FindByEleve(ELEVE_ID, false);
    return link ? Ecole->GetParents()->FindById(link->PARENT_ID) : nullptr;
}

TParent *TEleve::GetResponsable2()
{
    if (!Ecole)
        return nullptr;
    const TParentEleve *link = Ecole->GetParentsEleves()->FindByEleve(ELEVE_ID, true);
    return link ? Ecole->GetParents()->FindById(link->PARENT_ID) : nullptr;
}

// The loop does not stop at a match, so with duplicate links the last one is returned.
TParentEleve *TEleve::GetParentEleve(const TParent *account)
{
    if (!Ecole || !account)
        return nullptr;
    const TParentsEleves *links = Ecole->GetParentsEleves();
    TParentEleve *found = nullptr;
    for (int i = 0; i < links->Count(); ++i) {
        TParentEleve *link = links->GetItem(i);
        if (link->ELEVE_ID == ELEVE_ID && link->PARENT_ID == account->Id)
            found = link;
    }
    return found;
}

TParent *TEleve::CreerResponsable(bool second)
{
    // Comes before the Ecole test and before anything is built or saved.
    ExigeDroit();
    if (!Ecole)
        return nullptr;
    TParents *parents = Ecole->GetParents();
    TParentsEleves *links = Ecole->GetParentsEleves();
    const tAdresseEleve adresse = GetAdresse();

    auto account = std::make_unique<TParent>();
    account->NOM = second ? adresse.RESPONSABLE2_NOM : adresse.NOM_RESP;
    account->PRENOM = second ? adresse.RESPONSABLE2_PRENOM : adresse.PRENOM_RESP;
    account->CODE_LOGIN = parents->RendLoginUnique(MakeUserCode(account->NOM, account->PRENOM));
    account->MOT_PASSE = RandomLetters(8);
    account->TYPE_CIVILITE = 0;
    account->FLG_STATUT = false;
    account->FLG_RESP2 = second;
    auto link = std::make_unique<TParentEleve>();
    link->ELEVE_ID = ELEVE_ID;
    link->FLG_STATUT = false;
    link->FLG_RESP2 = second;

    // An account without its link (or the reverse) would stay behind a
    // failed save: both rows land together or neither does, and the
    // collections drop the new items again.
    TParent *p = account.get();
    // Raw pointers are kept because release() empties the unique_ptrs, while the handler and the
    // return value still need the objects.
    TParentEleve *l = link.get();
    try {
        TSaveTransaction tx;
        tx.Track(*parents);
        tx.Track(*links);
        parents->Add(account.release());
        parents->Save();
        // The Id is read only after the accounts are saved, and the link must carry it before its
        // own save.
        l->PARENT_ID = p->Id;
        links->Add(link.release());
        links->Save();
        tx.Commit();
    } catch (...) {
        // The transaction, local to the try block, is already destroyed here. removeOne tells
        // whether the collection still held the item, so it is deleted only when found there.
        if (parents->Items.removeOne(p))
            delete p;
        if (links->Items.removeOne(l))
            delete l;
        throw;
    }
    return p;
}

// Siblings share the account and the second responsable's names, compared without case; two empty
// names count as equal.
bool TEleve::GetFratrie(QStringList &list)
{
    list.clear();
    if (!Ecole)
        return false;
    const TParents *parents = Ecole->GetParents();
    const TParentsEleves *links = Ecole->GetParentsEleves();
    // The pupil's first link whose account is not a second responsable's.
    const TParent *account = nullptr;
    for (int i = 0; i < links->Count() && !account; ++i) {
        const TParentEleve *link = links->GetItem(i);
        if (link->ELEVE_ID != ELEVE_ID)
            continue;
        const TParent *p = parents->FindById(link->PARENT_ID);
        if (p && !p->FLG_RESP2)
            account = p;
    }
    if (!account)
        return false;

    const tAdresseEleve adresse = GetAdresse();
    const QString nom2 = adresse.RESPONSABLE2_NOM.toUpper();
    const QString prenom2 = adresse.RESPONSABLE2_PRENOM.toUpper();
    for (int i = 0; i < links->Count(); ++i) {
        const TParentEleve *link = links->GetItem(i);
        if (link->PARENT_ID != account->Id)
            continue;
        const QString id = QString::number(link->ELEVE_ID);
        // Duplicate links to one pupil must not inflate the size tested at the end.
        if (list.contains(id))
            continue;
        TEleve *frere = Ecole->GetEleveById(link->ELEVE_ID);
        if (!frere)
            continue;
        const tAdresseEleve autre = frere->GetAdresse();
        if (autre.RESPONSABLE2_NOM.toUpper() == nom2 && autre.RESPONSABLE2_PRENOM.toUpper() == prenom2)
            list.append(id);
    }
    // The pupil's own link is walked too: pupil 12 alone gives one entry and false, pupils 12 and
    // 15 give two and true.
    return list.size() >= 2;
}
