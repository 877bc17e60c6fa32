/*
 * Links bank statement lines to payments, in both directions. The lookups find the pupil, staff
 * member, fee or kind of payment behind a line, asking the fee payments in memory and the
 * installed meal and childcare modules. The booking methods turn a line into one fee payment, or
 * spread it over what the pupil owes, then save unless a deferred save is active. EXTRAIT_ID on
 * the payment is the shared key, and it also prevents a line from being booked twice.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TransactionArgent.h"
#include "core/base/CurrencyFormat.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/ReservationsBancaires.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <array>
#include <vector>

namespace {

// A static inside a function is built on first use, so a module can be installed during start-up
// whatever the order in which source files are initialised.
std::array<std::unique_ptr<IPaiementsModule>, 4> &ModulesInstalles()
{
    static std::array<std::unique_ptr<IPaiementsModule>, 4> modules;
    return modules;
}

// Treats an installed but inactive module like an absent one, so callers need a single null test.
IPaiementsModule *ModuleActif(TModulePaiement module)
{
    IPaiementsModule *m = PaiementsModule(module);
    return m && m->Actif() ? m : nullptr;
}

// A line spread over several fees has several payments with the same EXTRAIT_ID, and the first in
// list order is returned. That is enough to find the pupil, since RepartitPaiementExtrait books
// every part for the same one.
TPaiementEleve *PremierPaiementFraisExtrait(TEcole &ecole, int extraitId)
{
    TPaiementsEleves *paiements = ecole.GetPaiementsEleves();
    for (int i = 0; i < paiements->Count(); ++i) {
        TPaiementEleve *p = paiements->GetItem(i);
        if (p->EXTRAIT_ID == extraitId)
            return p;
    }
    return nullptr;
}

// The user's own right matters only when the limitation flag is on. The booking methods test this
// first and return silently when it fails.
bool DroitCompteFrais()
{
    return !GlobalParams.FLG_LIMITA || CurrentUser.CompteFraisUtilisateur;
}

// The caller owns the returned object until the list accepts it. The payment date is the bank's
// transfer date, while maintenant records when it was entered. Without a real fee the two extra
// school years keep their defaults.
TPaiementEleve *NouveauPaiementExtrait(TEcole &ecole, int fraisId, int eleveId, Currency montant,
                                       const TExtrait &extrait, const TFrais *frais, TDateTime maintenant)
{
    auto *p = new TPaiementEleve;
    p->FRAIS_ID = fraisId;
    p->ELEVE_ID = eleveId;
    p->MONTANT = montant;
    p->DATE_PAIEMENT = extrait.DATE_VIREMENT;
    p->TYPE_PAIEMENT = kPaiementFraisVirement;
    p->EXTRAIT_ID = extrait.Id;
    p->FLG_REMBOURSEMENT = false;
    p->AJOUTER_PAR = ecole.CodeUtilisateur;
    p->DATE_AJOUT = maintenant;
    if (frais && !frais->IsEmptyFee()) {
        p->ANNEE_SCOLAIRE2 = frais->ANNEE_SCOLAIRE2;
        p->ANNEE_SCOLAIRE3 = frais->ANNEE_SCOLAIRE3;
    }
    return p;
}

} // namespace

// Takes ownership and destroys any module already in that slot, so pointers obtained earlier from
// PaiementsModule become invalid. The index is not checked here, unlike in PaiementsModule: the
// enum value must fit the array.
void InstallePaiementsModule(TModulePaiement module, std::unique_ptr<IPaiementsModule> impl)
{
    ModulesInstalles()[static_cast<std::size_t>(module)] = std::move(impl);
}

IPaiementsModule *PaiementsModule(TModulePaiement module)
{
    const auto i = static_cast<std::size_t>(module);
    return i < ModulesInstalles().size() ? ModulesInstalles()[i].get() : nullptr;
}

// Later sources override earlier ones: fees, then meals, then childcare. A meal payment without a
// pupil resets the result to null, even if a fee payment had given one.
TEleve *TEcole::GetEleveByExtrait(int extraitId)
{
    TEleve *eleve = nullptr;
    if (TPaiementEleve *p = PremierPaiementFraisExtrait(*this, extraitId))
        eleve = GetEleveById(p->ELEVE_ID);
    if (IPaiementsModule *repas = ModuleActif(TModulePaiement::Repas)) {
        const TPaiementLie lie = repas->TrouveParExtrait(*this, extraitId);
        if (lie.Id != 0)
            eleve = lie.EleveId != 0 ? GetEleveById(lie.EleveId) : nullptr;
    }
    if (IPaiementsModule *garderie = ModuleActif(TModulePaiement::Garderie)) {
        const TPaiementLie lie = garderie->TrouveParExtrait(*this, extraitId);
        if (lie.Id != 0)
            return GetEleveById(lie.EleveId);
    }
    return eleve;
}

// Asks in the reverse order of GetEleveByExtrait and stops at the first hit, so both methods give
// priority to the same source: 3 for childcare, 2 for meals, 1 for fees, 0 for none.
int TEcole::GetTypeExtrait(int extraitId)
{
    if (IPaiementsModule *garderie = ModuleActif(TModulePaiement::Garderie))
        if (garderie->TrouveParExtrait(*this, extraitId).Id != 0)
            return 3;
    if (IPaiementsModule *repas = ModuleActif(TModulePaiement::Repas))
        if (repas->TrouveParExtrait(*this, extraitId).Id != 0)
            return 2;
    return PremierPaiementFraisExtrait(*this, extraitId) ? 1 : 0;
}

// Reads the tables instead of the loaded lists. Fee payments are tried before meal payments, and
// the lowest payment identifier wins within a table. Table names cannot be bound as parameters, so
// they come from the fixed list below; only the line's identifier is bound.
TEleve *TEcole::GetEleveByExtraitBase(int extraitId)
{
    for (const QString &table : {QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("REPAS_PAIEMENT")}) {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("select ") + table + QStringLiteral(".ELEVE_ID from ") + table +
                    QStringLiteral(" where ") + table + QStringLiteral(".EXTRAIT_ID=:iExtrait order by ") +
                    table + QStringLiteral("_ID"));
        q.ParamByName(QStringLiteral("iExtrait")).SetAsInteger(extraitId);
        q.Open();
        if (!q.Eof())
            return GetEleveById(q.Fields(0).AsInteger());
    }
    return nullptr;
}

TPersonnel *TEcole::GetPersonnelByExtrait(int extraitId)
{
    IPaiementsModule *repas = PaiementsModule(TModulePaiement::Repas);
    if (!repas)
        return nullptr;
    const TPaiementLie lie = repas->TrouveParExtrait(*this, extraitId);
    if (lie.Id == 0 || lie.PersonnelId == 0)
        return nullptr;
    return GetPersonnels()->GetById(lie.PersonnelId);
}

TFrais *TEcole::GetFraisByExtrait(int extraitId)
{
    TPaiementEleve *p = PremierPaiementFraisExtrait(*this, extraitId);
    if (!p)
        return nullptr;
    TFrais *frais = GetAllFrais()->FindById(p->FRAIS_ID);
    // An unknown fee is recognised by IsEmptyFee and not by a null pointer; callers of this method
    // get null for it.
    return frais->IsEmptyFee() ? nullptr : frais;
}

void TEcole::EnregistrePaiementFraisExtrait(int fraisId, int eleveId, const TExtrait &extrait)
{
    if (!DroitCompteFrais())
        return;
    TPaiementsEleves *paiements = GetPaiementsEleves();
    // The year's list may be older than another workstation's booking of
    // the line: under the lock, the database says.
    TTransactionArgent transaction;
    // The table is queried only when the list in memory does not already know the line, as the
    // tests below handle that case without a query.
    if (!TPaiementsExtraitsRelus::Actif() && !paiements->ExistsForExtrait(extrait.Id) &&
        ExtraitPayeDansTable(QStringLiteral("FRAIS_PAIEMENT"), extrait.Id, AnneeScolaire)) {
        ReleasePaiementsFrais();
        RefuseArgent(MessageExtraitDejaComptabilise());
    }
    const bool differee = TSauvegardeDifferee::Active();
    if (!differee)
        transaction.Track(*paiements);
    // New payments are appended, so this size marks where this call's additions begin if they have
    // to be removed.
    const qsizetype avant = paiements->Items.size();
    try {
        TAllFrais *tousFrais = GetAllFrais();
        TFraisEleves2 *attributions = GetFraisEleves();
        int choisi = 0;
        // choisi stays 0 unless the pupil has this fee attributed and the line is not yet booked
        // on it.
        for (int i = 0; i < attributions->Count(); ++i) {
            const TFraisEleve2 *a = attributions->GetItem(i);
            if (a->FRAIS_ID == fraisId && a->ELEVE_ID == eleveId &&
                !paiements->ExistsForBankLine(fraisId, eleveId, extrait.Id))
                choisi = a->FRAIS_ID;
        }
        TFrais *frais = tousFrais->FindById(choisi != 0 ? choisi : fraisId);
        // An adaptive fee is accepted without an attribution row, since what it costs a pupil
        // comes from his item lines.
        if (!frais->IsEmptyFee() && frais->TYPE_FRAIS == kFraisAdaptatif)
            choisi = frais->Id;
        TEleve *eleve = GetEleveById(eleveId);
        // The line is spread only when it matches the whole debt to the cent. With a balance of
        // -75.00, a transfer of 75.00 is spread over the open fees, while 80.00 is booked below as
        // one payment with fee 0.
        if (choisi == 0 && eleve && !paiements->ExistsForExtrait(extrait.Id)) {
            const Currency du = RoundToCentHalfEven(-eleve->GetSoldeFrais());
            if (du > Currency() && extrait.MONTANT == du)
                RepartitPaiementExtrait(eleve, extrait);
        }
        // Tested again because the spreading above may just have booked the line; without this,
        // the same money would be entered twice.
        if (eleve && !paiements->ExistsForExtrait(extrait.Id)) {
            std::unique_ptr<TPaiementEleve> p(
                NouveauPaiementExtrait(*this, choisi, eleveId, extrait.MONTANT, extrait, frais,
                                       differee ? TSauvegardeDifferee::Maintenant() : GetDateServeur()));
            // Ownership passes to the list only if Add accepts the payment; otherwise the
            // unique_ptr frees it.
            if (paiements->Add(p.get()))
                p.release();
            if (!differee)
                paiements->Save();
        }
    } catch (...) {
        // Not left pending for a later save of the list to write.
        if (!differee)
            while (paiements->Items.size() > avant) {
                auto *ajoute = static_cast<TPaiementEleve *>(paiements->Items.constLast());
                ajoute->Id = -1; // no row: nothing to delete
                paiements->Delete(ajoute);
                delete ajoute;
            }
        throw;
    }
    // Also reached when nothing was added. A failure leaves through the throw above and never gets
    // here.
    transaction.Commit();
}

void TEcole::RepartitPaiementExtrait(TEleve *eleve, const TExtrait &extrait)
{
    if (!eleve || !DroitCompteFrais())
        return;
    TPaiementsEleves *paiements = GetPaiementsEleves();
    TAllFrais *tousFrais = GetAllFrais();
    TFraisEleves2 *attributions = GetFraisEleves();
    const TDateTime maintenant =
        TSauvegardeDifferee::Active() ? TSauvegardeDifferee::Maintenant() : GetDateServeur();
    Currency reste = extrait.MONTANT;
    // Pays a debt in full or with whatever is left. With 100.00 and debts of 60.00 then 55.00, it
    // books 60.00, then 40.00, and the remainder is 0.
    auto paie = [&](TFrais *frais, Currency dette) {
        const Currency montant = reste >= dette ? dette : reste;
        reste -= montant;
        paiements->AddWithoutGuard(
            NouveauPaiementExtrait(*this, frais->Id, eleve->ELEVE_ID, montant, extrait, frais, maintenant));
    };
    // Fees are paid in the order of the fee list, so that order decides which debts are settled
    // when the money runs short.
    for (int f = 0; f < tousFrais->Count(); ++f) {
        TFrais *frais = tousFrais->GetItem(f);
        for (int i = 0; i < attributions->Count(); ++i) {
            const TFraisEleve2 *a = attributions->GetItem(i);
            if (a->FRAIS_ID != frais->Id || a->ELEVE_ID != eleve->ELEVE_ID)
                continue;
            const Currency solde =
                RoundToCentHalfEven(paiements->Balance(*frais, eleve->ELEVE_ID, *tousFrais));
            if (solde < Currency() && reste > Currency())
                paie(frais, -solde);
        }
    }
    TFraisItemsEleves *items = GetFraisItemsEleves();
    TFraisItems *definitions = GetFraisItems();
    TFraisItemEleveLines lignes;
    items->ListeItems(lignes, eleve->ELEVE_ID);
    QList<int> vus;
    for (const auto &ligne : lignes) {
        const TFraisItem *item = definitions->FindById(ligne.first.toInt());
        if (!item)
            continue;
        TFrais *frais = tousFrais->FindById(item->FRAIS_PARENT_ID);
        if (frais->IsEmptyFee() || vus.contains(frais->Id))
            continue;
        // Several items can belong to one fee, and the amounts below already cover the whole fee,
        // so each fee is handled once.
        vus << frais->Id;
        // The sign is the reverse of the balance used above: 45.00 due with 20.00 paid gives a
        // debt of +25.00.
        const Currency dette =
            RoundToCentHalfEven(items->TotalAmount(frais->Id, eleve->ELEVE_ID, frais->TYPE_ADAPTATIF)) -
            RoundToCentHalfEven(paiements->TotalPaid(frais, eleve->ELEVE_ID));
        if (dette > Currency() && reste > Currency())
            paie(frais, dette);
    }
    // Money beyond all the debts is kept as a payment with fee 0, so the parts still add up to the
    // bank line: 100.00 against 80.00 of debts leaves 20.00 here.
    if (reste > Currency())
        paiements->AddWithoutGuard(
            NouveauPaiementExtrait(*this, 0, eleve->ELEVE_ID, reste, extrait, nullptr, maintenant));
    // During a deferred save the payments stay in the list unsaved at this point.
    if (!TSauvegardeDifferee::Active())
        paiements->Save();
}

// liste holds fee identifiers until the final loop, which replaces those of unpaid fees with their
// labels and removes the settled ones. The return value is the number of entries left.
int TEcole::GetFraisOuvertsEleve(int eleveId, QStringList &liste)
{
    liste.clear();
    GetFraisEleves()->ListFeeIdsOfPupil(eleveId, liste);
    liste.removeDuplicates();
    GetFraisItemsEleves()->ListFeesOfPupil(liste, eleveId, false);
    liste.removeDuplicates();
    TAllFrais *tousFrais = GetAllFrais();
    TPaiementsEleves *paiements = GetPaiementsEleves();
    // Goes backwards so that removeAt does not shift entries still to be visited.
    for (qsizetype i = liste.size() - 1; i >= 0; --i) {
        TFrais *frais = tousFrais->FindById(liste[i].toInt());
        if (frais->IsEmptyFee())
            continue;
        bool ouvert;
        // The two kinds measure debt with opposite signs: a negative balance for ordinary fees, a
        // positive difference between due and paid for adaptive ones. Exactly zero counts as
        // settled in both.
        if (frais->TYPE_FRAIS != kFraisAdaptatif)
            ouvert = paiements->Balance(*frais, eleveId, *tousFrais) < Currency();
        else
            ouvert = GetFraisItemsEleves()->TotalAmount(frais->Id, eleveId, frais->TYPE_ADAPTATIF) -
                         paiements->TotalPaid(frais, eleveId) >
                     Currency();
        if (ouvert)
            liste[i] = frais->LIBELLE;
        else
            liste.removeAt(i);
    }
    return static_cast<int>(liste.size());
}
