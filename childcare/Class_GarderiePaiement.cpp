#include "childcare/Class_GarderiePaiement.h"

#include "core/FieldFlags.h"
#include "model/student/Class_Garderies.h"
#include "platform/TDatabase.h"

namespace {

const TMemberColumn<TGarderiesPaiement, int> kGarderiePaiementEntiers[] = {
    {"ELEVE_ID", &TGarderiesPaiement::ELEVE_ID},
    {"TYPE_PAIEMENT", &TGarderiesPaiement::TYPE_PAIEMENT},
    {"EXTRAIT_ID", &TGarderiesPaiement::EXTRAIT_ID},
    {"PARENT_PAIEMENT_ID", &TGarderiesPaiement::PARENT_PAIEMENT_ID},
    {"TRANSFERT_LIER_ID", &TGarderiesPaiement::TRANSFERT_LIER_ID},
    {"MODULE_TYPE_TRANSFERT", &TGarderiesPaiement::MODULE_TYPE_TRANSFERT},
};

Currency GarderiePaiementSomme(const TGarderiesPaiements &c, int eleveId, bool remboursements)
{
    Currency total;
    if (eleveId == 0)
        return total;
    for (int i = 0; i < c.Count(); ++i) {
        const TGarderiesPaiement *p = c.GetItem(i);
        if (p->ELEVE_ID == eleveId && p->FLG_REMBOURSEMENT == remboursements &&
            p->ANNEE_SCOLAIRE == c.AnneeScolaire)
            total += p->MONTANT;
    }
    return total;
}

} // namespace

TGarderiesPaiements::TGarderiesPaiements(int anneeScolaire, TDatabase *db)
    : TDistributor(false, db), AnneeScolaire(anneeScolaire)
{
    Load();
}

void TGarderiesPaiements::SetSQL()
{
    // The identifier keeps the order the same on every server.
    SelectSQL = QStringLiteral(
        "SELECT * FROM GARDERIE_PAIEMENT WHERE ANNEE_SCOLAIRE = :iAnnee ORDER BY GARDERIE_PAIEMENT_ID");
    KeyField = QStringLiteral("GARDERIE_PAIEMENT_ID");
    CounterName = QStringLiteral("GARDERIE_PAIEMENT");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TGarderiesPaiements::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *p = new TGarderiesPaiement;
        Items.append(p);
        p->Id = q.FieldByName(QStringLiteral("GARDERIE_PAIEMENT_ID")).AsInteger();
        p->DATE_PAIEMENT = q.FieldByName(QStringLiteral("DATE_PAIEMENT")).AsDateTime();
        p->REMARQUE = q.FieldByName(QStringLiteral("REMARQUE")).AsString();
        p->ANNEE_SCOLAIRE = q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).AsInteger();
        p->FLG_REMBOURSEMENT = FlagIsOne(q.FieldByName(QStringLiteral("FLG_REMBOURSEMENT")));
        const TField &montant = q.FieldByName(QStringLiteral("MONTANT"));
        p->MONTANT = montant.IsNull() ? Currency() : montant.AsCurrency();
        for (const auto &c : kGarderiePaiementEntiers)
            p->*c.member = q.FieldByName(QLatin1String(c.name)).AsInteger();
    }
}

void TGarderiesPaiements::WriteItem(int index)
{
    const TGarderiesPaiement *p = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    q.FieldByName(QStringLiteral("DATE_PAIEMENT")).SetAsDateTime(p->DATE_PAIEMENT);
    q.FieldByName(QStringLiteral("MONTANT")).SetAsCurrency(p->MONTANT);
    // An empty remark is stored as NULL, as the server gives it back, so
    // that a later update of the row finds it.
    TField &remarque = q.FieldByName(QStringLiteral("REMARQUE"));
    if (p->REMARQUE.isEmpty())
        remarque.Clear();
    else
        remarque.SetAsString(p->REMARQUE);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_REMBOURSEMENT")), p->FLG_REMBOURSEMENT);
    for (const auto &c : kGarderiePaiementEntiers)
        q.FieldByName(QLatin1String(c.name)).SetAsInteger(p->*c.member);
}

TGarderiesPaiement *TGarderiesPaiements::FindById(int id) const
{
    return FindItemById<TGarderiesPaiement>(Items, id);
}

// The row is written with the collection's year: the item says so at once,
// so that the year's sums count it before a reload.
TGarderiesPaiement *TGarderiesPaiements::Add(TGarderiesPaiement *item)
{
    item->ANNEE_SCOLAIRE = AnneeScolaire;
    return static_cast<TGarderiesPaiement *>(TDistributor::Add(item));
}

void TGarderiesPaiements::Delete(TGarderiesPaiement *item)
{
    TDistributor::Delete(item);
}

bool TGarderiesPaiements::ExistsExtrait(int extraitId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->EXTRAIT_ID == extraitId)
            return true;
    return false;
}

Currency TGarderiesPaiements::TotalPaid(int eleveId) const
{
    return GarderiePaiementSomme(*this, eleveId, false);
}

Currency TGarderiesPaiements::TotalRefunds(int eleveId) const
{
    return GarderiePaiementSomme(*this, eleveId, true);
}

Currency TGarderiesPaiements::RemainingToTransfer(int paiementId) const
{
    const TGarderiesPaiement *paiement = FindById(paiementId);
    if (!paiement)
        return {};
    Currency reste = paiement->MONTANT;
    for (int i = 0; i < Count(); ++i) {
        const TGarderiesPaiement *p = GetItem(i);
        if (p != paiement && p->PARENT_PAIEMENT_ID == paiementId && p->MONTANT > Currency())
            reste -= p->MONTANT;
    }
    return reste;
}

TGarderiesPaiements *TGarderies::GetPaiements()
{
    return m_paiements.GetOrCreate<TGarderiesPaiements>(
        [this] { return std::make_unique<TGarderiesPaiements>(AnneeScolaire); });
}
