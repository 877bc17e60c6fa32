#include "childcare/PaiementsGarderieExtraits.h"

#include "childcare/Class_GarderiePaiement.h"
#include "childcare/CompteGarderie.h"
#include "core/GlobalRecords.h"
#include "core/TransactionArgent.h"
#include "fees/Class_Extraits.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/ReservationsBancaires.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Garderies.h"

#include <memory>

namespace {

// What the meal account writes in MODULE_TYPE_TRANSFERT of a row it credits
// here (its own code for childcare).
constexpr int kCodeRepasSurGarderie = 3;

// Adds the row and saves the list; a refused or failed save takes the row
// back out before raising, so it is not left pending for a later save to
// write, nor taken for the line's payment. Null when nothing was written.
TGarderiesPaiement *AjouteGarderieSauvee(TGarderiesPaiements &paiements,
                                         std::unique_ptr<TGarderiesPaiement> p)
{
    TGarderiesPaiement *ajoute = paiements.Add(p.get());
    bool ecrit = false;
    try {
        ecrit = paiements.Save();
    } catch (...) {
        paiements.Remove(ajoute);
        throw;
    }
    if (!ecrit) {
        paiements.Remove(ajoute);
        return nullptr;
    }
    return p.release();
}

class TPaiementsGarderieModule : public IPaiementsModule
{
public:
    bool Actif() const override { return GlobalParams.PRJ_GARDERI; }

    TPaiementLie TrouveParExtrait(TEcole &ecole, int extraitId) override
    {
        // A payment that came from no bank line holds 0.
        if (extraitId <= 0)
            return {};
        TGarderiesPaiements *paiements = Liste(ecole);
        for (int i = 0; i < paiements->Count(); ++i)
            if (paiements->GetItem(i)->EXTRAIT_ID == extraitId)
                return Lie(*paiements->GetItem(i));
        return {};
    }

    // Pupils only, and only a pupil of that year: a line counts as booked
    // when a payment of someone the year knows was written.
    bool ReserveExtrait(TEcole &ecole, int personId, const TExtrait &line, unsigned flags) override
    {
        if ((flags & kReservationPersonnel) != 0 || !ecole.GetEleveById(personId))
            return false;
        return ecole.GetGarderies()->AddPaiementExtrait(personId, &line);
    }

    int AjouteTransfertEntrant(TEcole &ecole, int personId, bool personnel, Currency montant,
                               int paiementSourceId, int moduleSource, const QString &remarque) override
    {
        if (personnel)
            return 0;
        TGarderiesPaiements *paiements = Liste(ecole);
        auto p = std::make_unique<TGarderiesPaiement>();
        p->ELEVE_ID = personId;
        p->MONTANT = montant;
        p->TYPE_PAIEMENT = kPaiementGarderieTransfert;
        p->DATE_PAIEMENT = ecole.GetDateServeur();
        p->REMARQUE = remarque;
        p->TRANSFERT_LIER_ID = paiementSourceId;
        p->MODULE_TYPE_TRANSFERT = moduleSource;
        const TGarderiesPaiement *ajoute = AjouteGarderieSauvee(*paiements, std::move(p));
        return ajoute ? ajoute->Id : 0;
    }

    void SupprimePaiement(TEcole &ecole, int paiementId) override
    {
        TGarderiesPaiements *paiements = Liste(ecole);
        if (TGarderiesPaiement *p = paiements->FindById(paiementId)) {
            paiements->Delete(p);
            paiements->Save();
        }
    }

    TPaiementLie PaiementLie(TEcole &ecole, int lierId, TModulePaiement depuis, int paiementId) override
    {
        if (lierId <= 0 || paiementId <= 0)
            return {};
        const TGarderiesPaiement *p = Liste(ecole)->FindById(lierId);
        if (!p || p->TRANSFERT_LIER_ID != paiementId || !NommeModule(p->MODULE_TYPE_TRANSFERT, depuis))
            return {};
        return Lie(*p);
    }

    // The transfer dialog's maximum: what went to the fee or meal account
    // left only its outgoing row here, so the outgoing rows count.
    Currency Reste(TEcole &ecole, int paiementId) override
    {
        return MaximumTransfertGarderie(*Liste(ecole), paiementId);
    }

    TDistributor *Paiements(TEcole &ecole) override { return Liste(ecole); }

    void Oublie(TEcole &ecole) override { ecole.GetGarderies()->ReleasePaiements(); }

private:
    static TGarderiesPaiements *Liste(TEcole &ecole) { return ecole.GetGarderies()->GetPaiements(); }

    // A childcare row's code for the table of its transfer's other end; 3
    // is the meal account's own code on what it credits here.
    static bool NommeModule(int code, TModulePaiement module)
    {
        switch (module) {
        case TModulePaiement::Frais:
            return code == kGarderieTransfertFrais;
        case TModulePaiement::Repas:
            return code == kGarderieTransfertRepas || code == kCodeRepasSurGarderie;
        case TModulePaiement::Garderie:
            return code == kGarderieTransfertGarderie;
        case TModulePaiement::Aucun:
            break;
        }
        return false;
    }

    static TPaiementLie Lie(const TGarderiesPaiement &p)
    {
        return TPaiementLie{.Id = p.Id, .EleveId = p.ELEVE_ID, .PersonnelId = 0, .Montant = p.MONTANT};
    }
};

} // namespace

bool TGarderies::AddPaiementExtrait(int eleveId, const TExtrait *line)
{
    if (GlobalParams.FLG_LIMITA && !CurrentUser.CompteGarderieUtilisateur)
        return false;
    // An unsaved line has no identifier for the payment to carry.
    if (!line || line->Id <= 0)
        return false;
    TGarderiesPaiements *paiements = GetPaiements();
    if (paiements->ExistsExtrait(line->Id))
        return false;
    // The year's list may be older than another workstation's booking of
    // the line: under the lock, the database says.
    TTransactionArgent transaction;
    if (!TPaiementsExtraitsRelus::Actif() &&
        ExtraitPayeDansTable(QStringLiteral("GARDERIE_PAIEMENT"), line->Id, AnneeScolaire)) {
        ReleasePaiements();
        RefuseArgent(MessageExtraitDejaComptabilise());
    }
    auto p = std::make_unique<TGarderiesPaiement>();
    p->ELEVE_ID = eleveId;
    p->MONTANT = line->MONTANT;
    p->DATE_PAIEMENT = line->DATE_VIREMENT;
    p->TYPE_PAIEMENT = kPaiementGarderieVirement;
    p->EXTRAIT_ID = line->Id;
    if (!AjouteGarderieSauvee(*paiements, std::move(p)))
        return false;
    transaction.Commit();
    return true;
}

void InstallChildcarePaiementsExtraits()
{
    InstallePaiementsModule(TModulePaiement::Garderie, std::make_unique<TPaiementsGarderieModule>());
}
