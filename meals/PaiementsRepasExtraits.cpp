/*
 * Connects the school's meal payments to bank statement lines and to transfers between payment
 * modules. A stateless adapter offers the list obtained from GetRepasPaiements through the common
 * payments interface, and the install function at the end registers it under the meal module.
 * Booking a bank line goes through the adapter into the TEcole method, which tests the cached list
 * first, then the table inside a transaction, and commits only after the new row is saved.
 */
#include "meals/PaiementsRepasExtraits.h"

#include "meals/ArgentRepas.h"

#include "core/GlobalRecords.h"
#include "core/TransactionArgent.h"
#include "fees/Class_Extraits.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/ReservationsBancaires.h"
#include "meals/Class_RepasPaiements.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"

#include <memory>

namespace {

const QString &RemarqueOrganisme()
{
    static const QString texte = QStringLiteral("Virement de l'organisme de paiement");
    return texte;
}

// Holds no state: the school comes in with each call, so one instance can serve whichever school
// is passed.
class TPaiementsRepasModule : public IPaiementsModule
{
public:
    bool Actif() const override { return true; }

    // Scans the list and stops at the first payment carrying this line's id; an empty link means
    // that none was found.
    TPaiementLie TrouveParExtrait(TEcole &ecole, int extraitId) override
    {
        TRepasPaiements *paiements = ecole.GetRepasPaiements();
        for (int i = 0; i < paiements->Count(); ++i) {
            const TRepasPaiement *p = paiements->GetItem(i);
            if (p->EXTRAIT_ID == extraitId)
                return Lie(*p);
        }
        return {};
    }

    // Passes the flags on unchanged. A refusal comes back as false, but a line already booked in
    // the table, or a failed save, can surface as an exception.
    bool ReserveExtrait(TEcole &ecole, int personId, const TExtrait &line, unsigned flags) override
    {
        return ecole.EnregistrePaiementRepasExtrait(personId, &line, flags);
    }

    // Books the receiving side of a transfer. The source payment's id and module code are stored
    // together because PaiementLie needs both to recognise the row.
    int AjouteTransfertEntrant(TEcole &ecole, int personId, bool personnel, Currency montant,
                               int paiementSourceId, int moduleSource, const QString &remarque) override
    {
        TRepasPaiements *paiements = ecole.GetRepasPaiements();
        auto p = std::make_unique<TRepasPaiement>();
        (personnel ? p->PERSONNEL_ID : p->ELEVE_ID) = personId;
        p->MONTANT = montant;
        p->TYPE_PAIEMENT = kPaiementRepasTransfert;
        p->DATE_PAIEMENT = ecole.GetDateServeur();
        p->REMARQUE = remarque;
        p->TRANSFERT_LIER_ID = paiementSourceId;
        p->MODULE_TYPE_TRANSFERT = moduleSource;
        p->AJOUTER_PAR = ecole.CodeUtilisateur;
        p->DATE_AJOUT = p->DATE_PAIEMENT;
        // Ownership passes to the list here, so from now on the row is reached through the
        // returned pointer, and its Id is read after Save.
        TRepasPaiement *ajoute = paiements->AddSansControle(p.release());
        paiements->Save();
        return ajoute->Id;
    }

    // An unknown id is ignored: nothing is deleted and no save is made.
    void SupprimePaiement(TEcole &ecole, int paiementId) override
    {
        TRepasPaiements *paiements = ecole.GetRepasPaiements();
        if (TRepasPaiement *p = paiements->FindById(paiementId)) {
            paiements->Delete(p);
            paiements->Save();
        }
    }

    // Accepts a link only when the meal row points back. With lierId 12, paiementId 40 and depuis
    // Frais, row 12 must hold 40 in TRANSFERT_LIER_ID and one of the two fee codes.
    TPaiementLie PaiementLie(TEcole &ecole, int lierId, TModulePaiement depuis, int paiementId) override
    {
        if (lierId <= 0 || paiementId <= 0)
            return {};
        const TRepasPaiement *p = ecole.GetRepasPaiements()->FindById(lierId);
        if (!p || p->TRANSFERT_LIER_ID != paiementId || !NommeModule(p->MODULE_TYPE_TRANSFERT, depuis))
            return {};
        return Lie(*p);
    }

    // The transfer dialog's maximum: what went to fees or childcare counts.
    Currency Reste(TEcole &ecole, int paiementId) override
    {
        return MaximumTransfertRepas(*ecole.GetRepasPaiements(), paiementId);
    }

    TDistributor *Paiements(TEcole &ecole) override { return ecole.GetRepasPaiements(); }

    void Oublie(TEcole &ecole) override { ecole.Cache(TCacheEcole::RepasPaiements).Release(); }

private:
    // A meal row's code for the table of its transfer's other end.
    static bool NommeModule(int code, TModulePaiement module)
    {
        // Fees answer to two codes, the current one and the older one, so rows carrying either
        // still match.
        switch (module) {
        case TModulePaiement::Frais:
            return code == kArgentRepasVersFrais || code == kArgentRepasVersFraisAncien;
        case TModulePaiement::Garderie:
            return code == kArgentRepasVersGarderie;
        case TModulePaiement::Repas:
            return code == kArgentRepasVersRepas;
        case TModulePaiement::Aucun:
            break;
        }
        return false;
    }

    static TPaiementLie Lie(const TRepasPaiement &p)
    {
        return TPaiementLie{
            .Id = p.Id, .EleveId = p.ELEVE_ID, .PersonnelId = p.PERSONNEL_ID, .Montant = p.MONTANT};
    }
};

} // namespace

bool TEcole::EnregistrePaiementRepasExtrait(int personId, const TExtrait *extrait, unsigned flags)
{
    // The user's own permission counts only while FLG_LIMITA is set.
    if (GlobalParams.FLG_LIMITA && !CurrentUser.CompteRepasUtilisateur)
        return false;
    if (!extrait)
        return false;
    TRepasPaiements *paiements = GetRepasPaiements();
    if (paiements->ExisteExtrait(extrait->Id))
        return false;
    // The year's list may be older than another workstation's booking of
    // the line: under the lock, the database says.
    TTransactionArgent transaction;
    if (!TPaiementsExtraitsRelus::Actif() &&
        ExtraitPayeDansTable(QStringLiteral("REPAS_PAIEMENT"), extrait->Id, AnneeScolaire)) {
        // The cached list did not show this payment, so it is dropped before the refusal.
        Cache(TCacheEcole::RepasPaiements).Release();
        RefuseArgent(MessageExtraitDejaComptabilise());
    }
    // The flag decides which table the id belongs to: the same number may exist among both pupils
    // and staff.
    const bool personnel = (flags & kReservationPersonnel) != 0;
    if (personnel ? GetPersonnels()->GetById(personId) == nullptr : GetEleveById(personId) == nullptr)
        return false;
    const bool organisme = (flags & kReservationOrganisme) != 0;
    auto p = std::make_unique<TRepasPaiement>();
    (personnel ? p->PERSONNEL_ID : p->ELEVE_ID) = personId;
    p->AJOUTER_PAR = CodeUtilisateur;
    p->DATE_AJOUT = GetDateServeur();
    p->MONTANT = extrait->MONTANT;
    p->DATE_PAIEMENT = extrait->DATE_VIREMENT;
    p->TYPE_PAIEMENT = kPaiementRepasVirement;
    p->REMARQUE = organisme ? RemarqueOrganisme() : QString();
    p->EXTRAIT_ID = extrait->Id;
    p->ANNEE_SCOLAIRE = AnneeScolaire;
    p->FLG_CPAS = organisme;
    // The pointer is only lent until Add accepts it; on false the unique_ptr still frees the row.
    if (!paiements->Add(p.get()))
        return false;
    TRepasPaiement *ajoute = p.release();
    try {
        paiements->Save();
    } catch (...) {
        // Not left pending for a later save to write.
        paiements->Remove(ajoute);
        delete ajoute;
        throw;
    }
    // Reached only once the row is saved; the earlier returns and the rethrow leave without a
    // commit.
    transaction.Commit();
    return true;
}

void InstallePaiementsRepasExtraits()
{
    InstallePaiementsModule(TModulePaiement::Repas, std::make_unique<TPaiementsRepasModule>());
}
