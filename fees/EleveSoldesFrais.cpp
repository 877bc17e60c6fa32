// The pupils' fee accounts of a year, composed from the per-fee balances,
// and the year's movement collection.

#include "core/GlobalRecords.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/SoldesFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {

qint64 SoldesFraisCle(int eleveId, int fraisId)
{
    return (static_cast<qint64>(eleveId) << 32) | static_cast<quint32>(fraisId);
}

// What an adaptive fee's item row asks, by the fee's kind (as
// TFraisItemsEleves::TotalAmount counts it).
Currency SoldesFraisPrixLigne(const TFraisItemEleve &row, int kind)
{
    switch (kind) {
    case kAdaptatifPointage:
        return row.COUT_UNIT;
    case kAdaptatifCatalogue:
        return row.COUT_TOTAL;
    case kAdaptatifImpayes:
        return -row.COUT_TOTAL;
    default:
        return {};
    }
}

// A spread fee whose later years are still to come.
bool SoldesFraisSuiteAVenir(const TFrais &fee, int annee)
{
    return (fee.ANNEE_SCOLAIRE2 != 0 && annee < fee.ANNEE_SCOLAIRE2) ||
           (fee.ANNEE_SCOLAIRE3 != 0 && annee < fee.ANNEE_SCOLAIRE3);
}

// One pupil's rows through the collection's index by pupil (an account
// shown walks his rows, not the year's); every row for eleveId 0.
template <class L, class F> void SoldesFraisPour(const L &list, int eleveId, F &&f)
{
    if (eleveId != 0) {
        for (const auto *r : list.RowsOfPupil(eleveId))
            f(r);
        return;
    }
    for (int i = 0; i < list.Count(); ++i)
        f(list.GetItem(i));
}

// eleveId 0: every pupil.
QHash<int, TCompteFrais> SoldesFraisCalcule(const TCollectionsFrais &c, int eleveId)
{
    QHash<int, const TFrais *> frais;
    for (int i = 0; i < c.Fees.Count(); ++i) {
        const TFrais *f = c.Fees.GetItem(i);
        if (!frais.contains(f->Id)) // the first one, as FindById
            frais.insert(f->Id, f);
    }
    auto concerne = [eleveId](int id) { return eleveId == 0 || id == eleveId; };

    // The pupil's fees: his rows, and the adaptive fees he has items of.
    QHash<int, QSet<int>> sesFrais;
    QHash<qint64, Currency> duAdaptatif;
    // A cancelled attribution (its last row's FLG_REMBOURSER) owes nothing
    // more, as the account's fee row shows (a refund fee's row excepted).
    QHash<qint64, bool> annulee;
    SoldesFraisPour(c.Rows, eleveId, [&](const TFraisEleve2 *r) {
        if (concerne(r->ELEVE_ID) && frais.contains(r->FRAIS_ID)) {
            sesFrais[r->ELEVE_ID].insert(r->FRAIS_ID);
            annulee[SoldesFraisCle(r->ELEVE_ID, r->FRAIS_ID)] = r->FLG_REMBOURSER;
        }
    });
    QHash<int, const TFrais *> feeOfItem;
    for (int i = 0; i < c.Items.Count(); ++i) {
        const TFraisItem *item = c.Items.GetItem(i);
        if (const TFrais *f = frais.value(item->FRAIS_PARENT_ID);
            f && f->TYPE_FRAIS == kFraisAdaptatif && !feeOfItem.contains(item->Id))
            feeOfItem.insert(item->Id, f);
    }
    SoldesFraisPour(c.ItemRows, eleveId, [&](const TFraisItemEleve *row) {
        const TFrais *f = feeOfItem.value(row->FRAIS_ITEM_ID);
        if (!f || !concerne(row->ELEVE_ID))
            return;
        sesFrais[row->ELEVE_ID].insert(f->Id);
        duAdaptatif[SoldesFraisCle(row->ELEVE_ID, f->Id)] += SoldesFraisPrixLigne(*row, f->TYPE_ADAPTATIF);
    });

    // What each pupil paid for each fee, cancellations left out; and, for a
    // deposit, whether it was paid and given back to the cent.
    QHash<qint64, Currency> paye;
    struct TCautionRendue
    {
        bool verse = false;
        bool rendu = false;
        Currency total;
    };
    QHash<qint64, TCautionRendue> cautions;
    QHash<int, TCompteFrais> comptes;
    SoldesFraisPour(c.Payments, eleveId, [&](const TPaiementEleve *p) {
        if (!concerne(p->ELEVE_ID))
            return;
        if (const TFrais *f = frais.value(p->FRAIS_ID); f && f->IsCaution()) {
            TCautionRendue &caution = cautions[SoldesFraisCle(p->ELEVE_ID, p->FRAIS_ID)];
            (p->FLG_REMBOURSEMENT ? caution.rendu : caution.verse) = true;
            caution.total += p->MONTANT;
        }
        if (p->TYPE_PAIEMENT == kPaiementFraisAnnulation)
            return;
        paye[SoldesFraisCle(p->ELEVE_ID, p->FRAIS_ID)] += p->MONTANT;
        TCompteFrais &compte = comptes[p->ELEVE_ID];
        compte.Paye += p->MONTANT;
        // Money on no fee of his stays on his account as it is.
        if (!sesFrais.value(p->ELEVE_ID).contains(p->FRAIS_ID)) {
            compte.Solde += p->MONTANT;
            compte.SoldeReport += p->MONTANT;
        }
    });

    const int annee = c.Payments.AnneeScolaire;
    for (auto it = sesFrais.cbegin(); it != sesFrais.cend(); ++it) {
        TCompteFrais &compte = comptes[it.key()];
        for (int fraisId : it.value()) {
            const TFrais &f = *frais.value(fraisId);
            const qint64 cle = SoldesFraisCle(it.key(), fraisId);
            const Currency verse = paye.value(cle);
            const Currency adaptatif = duAdaptatif.value(cle);
            const TCautionRendue caution = cautions.value(cle);
            // A refund fee's attribution carries FLG_REMBOURSER from the
            // start; its account row shows the fee's balance whatever the flag.
            const bool soldee = !f.FLG_REMBOURSEMENT &&
                                (annulee.value(cle) || (caution.verse && caution.rendu && caution.total.IsZero()));
            const Currency solde = soldee ? Currency() : c.Payments.BalanceOfPaid(f, verse, c.Fees) - adaptatif;
            compte.Solde += solde;
            compte.SoldeReport += !soldee && f.IsPluriannuel() && verse != f.MONTANT && SoldesFraisSuiteAVenir(f, annee)
                                      ? -adaptatif
                                      : solde;
        }
    }
    for (TCompteFrais &compte : comptes)
        compte.Du = compte.Paye - compte.Solde;
    return comptes;
}

TEcole &SoldesFraisEcole(const TEleve &eleve)
{
    // The account is the year's: its fees, rows and movements.
    if (!eleve.Ecole)
        throw Exception(
            QStringLiteral("Les frais de l'élève %1 demandent son année scolaire.").arg(eleve.ELEVE_ID));
    return *eleve.Ecole;
}

} // namespace

TCollectionsFrais TCollectionsFrais::Of(TEcole &ecole)
{
    return {*ecole.GetAllFrais(), *ecole.GetFraisItems(), *ecole.GetFraisItemsEleves(),
            *ecole.GetFraisEleves(), *ecole.GetPaiementsEleves()};
}

QHash<int, TCompteFrais> ComptesFrais(const TCollectionsFrais &c)
{
    return SoldesFraisCalcule(c, 0);
}

TCompteFrais CompteFrais(const TCollectionsFrais &c, int eleveId)
{
    if (eleveId == 0)
        return {};
    return SoldesFraisCalcule(c, eleveId).value(eleveId);
}

TPaiementsEleves *TEcole::GetPaiementsEleves()
{
    return Cache(TCacheEcole::PaiementsEleves).GetOrCreate<TPaiementsEleves>([this] {
        return std::make_unique<TPaiementsEleves>(AnneeScolaire);
    });
}

void TEcole::ReleasePaiementsFrais()
{
    Cache(TCacheEcole::PaiementsEleves).Release();
    Cache(TCacheEcole::FraisEleves).Release();
}

Currency TEleve::GetTotalFrais()
{
    return CompteFrais(TCollectionsFrais::Of(SoldesFraisEcole(*this)), ELEVE_ID).Du;
}

Currency TEleve::GetTotalPaiementsFrais()
{
    return CompteFrais(TCollectionsFrais::Of(SoldesFraisEcole(*this)), ELEVE_ID).Paye;
}

Currency TEleve::GetSoldeFrais()
{
    return CompteFrais(TCollectionsFrais::Of(SoldesFraisEcole(*this)), ELEVE_ID).Solde;
}

Currency TEleve::GetSoldeFraisReport()
{
    return CompteFrais(TCollectionsFrais::Of(SoldesFraisEcole(*this)), ELEVE_ID).SoldeReport;
}

Currency TEleve::DonneFraisEtalementEnCoursRestantAPayer(const TFrais &fee)
{
    if (!fee.IsPluriannuel())
        return {};
    TEcole &ecole = SoldesFraisEcole(*this);
    const Currency solde = ecole.GetPaiementsEleves()->Balance(fee, ELEVE_ID, *ecole.GetAllFrais());
    return solde < Currency() ? -solde : Currency();
}

Currency TEleve::GetProvisionRestante()
{
    const TPaiementsEleves &paiements = *SoldesFraisEcole(*this).GetPaiementsEleves();
    Currency reste = Currency::FromInt(GlobalParams.PROV_FRAIS);
    for (int i = 0; i < paiements.Count(); ++i) {
        const TPaiementEleve *p = paiements.GetItem(i);
        if (p->ELEVE_ID != ELEVE_ID)
            continue;
        if (p->FLG_REMBOURSEMENT)
            reste += p->MONTANT < Currency() ? -p->MONTANT : p->MONTANT;
        else if (p->FRAIS_ID == 0)
            reste -= p->MONTANT;
    }
    return reste;
}
