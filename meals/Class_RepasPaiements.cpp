/*
 * Keeps the meal payments of one school year in memory, and answers questions about them: who
 * paid, how much, what was refunded, what is left of a payment. Building the collection loads it
 * at once through SetSQL and LoadItems, and WriteItem puts an item back into its row using the
 * same column tables. The sums and existence checks walk the items held, so they see a payment as
 * soon as it is added. The two payer lists query the table instead, so they see only what is saved
 * there, whatever its year. TEcole hands out one cached collection for its own year.
 */
#include "meals/Class_RepasPaiements.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"

#include <QSet>

namespace {

// An empty text is stored as NULL, as the row comes back from the server:
// the cursor then holds what the table holds, and a later update of the row
// finds it.
void RepasPaiementsTexte(TField &field, const QString &text)
{
    if (text.isEmpty())
        field.Clear();
    else
        field.SetAsString(text);
}

// Each entry pairs a column with its member. LoadItems and WriteItem both walk these three tables,
// so a column added here is read and written without further code, and its name must exist in
// REPAS_PAIEMENT.
const TMemberColumn<TRepasPaiement, int> kRepasPaiementsEntiers[] = {
    {"ELEVE_ID", &TRepasPaiement::ELEVE_ID},
    {"TYPE_PAIEMENT", &TRepasPaiement::TYPE_PAIEMENT},
    {"EXTRAIT_ID", &TRepasPaiement::EXTRAIT_ID},
    {"PERSONNEL_ID", &TRepasPaiement::PERSONNEL_ID},
    {"PARENT_PAIEMENT_ID", &TRepasPaiement::PARENT_PAIEMENT_ID},
    {"TRANSFERT_LIER_ID", &TRepasPaiement::TRANSFERT_LIER_ID},
    {"MODULE_TYPE_TRANSFERT", &TRepasPaiement::MODULE_TYPE_TRANSFERT},
    {"PAIEMENT_BY_ID", &TRepasPaiement::PAIEMENT_BY_ID},
};

const TMemberColumn<TRepasPaiement, bool> kRepasPaiementsFlags[] = {
    {"FLG_REMBOURSEMENT", &TRepasPaiement::FLG_REMBOURSEMENT},
    {"FLG_CPAS", &TRepasPaiement::FLG_CPAS},
    {"FLG_REPORT_QUIO", &TRepasPaiement::FLG_REPORT_QUIO},
};

const TMemberColumn<TRepasPaiement, Currency> kRepasPaiementsMontants[] = {
    {"MONTANT", &TRepasPaiement::MONTANT},
    {"MONTANT_ORIGINEL", &TRepasPaiement::MONTANT_ORIGINEL},
};

// A pupil and a staff member may share a number, so isStaff decides which column is compared.
// Callers pass a real identifier: with 0 and isStaff false, the staff payments would match, their
// ELEVE_ID being 0.
bool RepasPaiementsDeLaPersonne(const TRepasPaiement *p, int personId, bool isStaff)
{
    return (isStaff ? p->PERSONNEL_ID : p->ELEVE_ID) == personId;
}

// Whole days: a payment at noon of the last day is in the period.
bool RepasPaiementsDansPeriode(const TRepasPaiement *p, TDateTime debut, TDateTime fin)
{
    const TDateTime jour = DateOnly(p->DATE_PAIEMENT);
    return jour >= DateOnly(debut) && jour <= DateOnly(fin);
}

// Runs a select of one identifier column over the days from `debut` to
// `fin`, the whole last day included; each value once.
void RepasPaiementsListePayeurs(TDatabase *db, const QString &sql, QStringList &liste, TDateTime debut,
                                TDateTime fin)
{
    liste.clear();
    TQuery q(db);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(debut));
    // The upper bound is the day after `fin`, excluded by the select: with `fin` on 31 March, a
    // payment at 23:59 that day is below 1 April 0:00 and is taken.
    q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(DateOnly(fin) + 1);
    q.Open();
    // Repeats are dropped here so that the list keeps the order of the select: rows 12, 7, 12 give
    // "12", "7".
    QSet<int> vus;
    for (; !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        if (!vus.contains(id)) {
            vus.insert(id);
            liste << QString::number(id);
        }
    }
}

} // namespace

QString TypePaiementRepasLabel(int typePaiement)
{
    // The position is the stored TYPE_PAIEMENT, from 0 for cash to 6 for the change of school
    // year. A new label goes at the end, with kTypesPaiementRepas raised; inserting one earlier
    // would rename the payments already stored.
    static const char *const labels[kTypesPaiementRepas] = {"Paiement liquide",
                                                            "Virement",
                                                            "Paiement en ligne",
                                                            "Bancontact",
                                                            "Borne",
                                                            "Transfert",
                                                            "Transfert d\u2019année scolaire"};
    // The range is tested before the array is read; an unknown type gives an empty text.
    if (typePaiement < 0 || typePaiement >= kTypesPaiementRepas)
        return {};
    return QString::fromUtf8(labels[typePaiement]);
}

TRepasPaiements::TRepasPaiements(int anneeScolaire, TDatabase *db)
    : TDistributor(false, db), AnneeScolaire(anneeScolaire), m_db(Query->Database())
{
    // AnneeScolaire must be set before this call, because SetSQL binds it. As the call is made
    // from the constructor, it reaches the overrides of this class, not those of a class derived
    // from it.
    Load();
}

void TRepasPaiements::SetSQL()
{
    // The identifier keeps the order the same on every server.
    SelectSQL = QStringLiteral(
        "SELECT * FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = :iAnnee ORDER BY REPAS_PAIEMENT_ID");
    KeyField = QStringLiteral("REPAS_PAIEMENT_ID");
    CounterName = QStringLiteral("REPAS_PAIEMENT");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TRepasPaiements::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *p = new TRepasPaiement;
        // Stored rows go straight into Items, not through Add, so payments sharing a statement
        // line and a payer are all loaded.
        Items.append(p);
        p->Id = q.FieldByName(QStringLiteral("REPAS_PAIEMENT_ID")).AsInteger();
        p->DATE_PAIEMENT = q.FieldByName(QStringLiteral("DATE_PAIEMENT")).AsDateTime();
        p->DATE_AJOUT = q.FieldByName(QStringLiteral("DATE_AJOUT")).AsDateTime();
        p->REMARQUE = q.FieldByName(QStringLiteral("REMARQUE")).AsString();
        p->AJOUTER_PAR = q.FieldByName(QStringLiteral("AJOUTER_PAR")).AsString();
        p->REFERENCE_RECHARGE = q.FieldByName(QStringLiteral("REFERENCE_RECHARGE")).AsString();
        p->ANNEE_SCOLAIRE = q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).AsInteger();
        for (const auto &c : kRepasPaiementsEntiers)
            p->*c.member = q.FieldByName(QLatin1String(c.name)).AsInteger();
        for (const auto &c : kRepasPaiementsFlags)
            p->*c.member = FlagIsOne(q.FieldByName(QLatin1String(c.name)));
        for (const auto &c : kRepasPaiementsMontants) {
            const TField &f = q.FieldByName(QLatin1String(c.name));
            // A NULL amount is read as zero, and WriteItem would then store it as 0.
            p->*c.member = f.IsNull() ? Currency() : f.AsCurrency();
        }
    }
}

void TRepasPaiements::WriteItem(int index)
{
    const TRepasPaiement *p = GetItem(index);
    TQuery &q = *Query;
    // The row takes the collection's year, whatever the item's own ANNEE_SCOLAIRE holds; the item
    // itself is not changed here.
    q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    q.FieldByName(QStringLiteral("DATE_PAIEMENT")).SetAsDateTime(p->DATE_PAIEMENT);
    SetFieldDateTime(q.FieldByName(QStringLiteral("DATE_AJOUT")), p->DATE_AJOUT);
    RepasPaiementsTexte(q.FieldByName(QStringLiteral("REMARQUE")), p->REMARQUE);
    RepasPaiementsTexte(q.FieldByName(QStringLiteral("AJOUTER_PAR")), p->AJOUTER_PAR);
    RepasPaiementsTexte(q.FieldByName(QStringLiteral("REFERENCE_RECHARGE")), p->REFERENCE_RECHARGE);
    for (const auto &c : kRepasPaiementsEntiers)
        q.FieldByName(QLatin1String(c.name)).SetAsInteger(p->*c.member);
    for (const auto &c : kRepasPaiementsFlags)
        SetFlagOneOrZero(q.FieldByName(QLatin1String(c.name)), p->*c.member);
    for (const auto &c : kRepasPaiementsMontants)
        q.FieldByName(QLatin1String(c.name)).SetAsCurrency(p->*c.member);
}

TRepasPaiement *TRepasPaiements::FindById(int id) const
{
    return FindItemById<TRepasPaiement>(Items, id);
}

// The staff member counts too: every staff payment has ELEVE_ID 0, so two
// staff members paid by lines of one statement were taken for one.
TRepasPaiement *TRepasPaiements::Add(TRepasPaiement *item)
{
    if (item->EXTRAIT_ID != 0)
        for (int i = 0; i < Count(); ++i) {
            const TRepasPaiement *p = GetItem(i);
            if (p != item && p->EXTRAIT_ID == item->EXTRAIT_ID && p->ELEVE_ID == item->ELEVE_ID &&
                p->PERSONNEL_ID == item->PERSONNEL_ID)
                return nullptr;
        }
    return AddSansControle(item);
}

// Skips the statement check of Add, for a caller that needs several payments of one person on the
// same line.
TRepasPaiement *TRepasPaiements::AddSansControle(TRepasPaiement *item)
{
    return static_cast<TRepasPaiement *>(TDistributor::Add(item));
}

void TRepasPaiements::Delete(TRepasPaiement *item)
{
    TDistributor::Delete(item);
}

// Looks at pupils only: a staff payment would match just for eleveId 0. Refunds count as well.
bool TRepasPaiements::ExistePaiementExtrait(int eleveId, int extraitId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ELEVE_ID == eleveId && GetItem(i)->EXTRAIT_ID == extraitId)
            return true;
    return false;
}

// Whoever the payer is. An extraitId of 0 would find any payment made without a statement line.
bool TRepasPaiements::ExisteExtrait(int extraitId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->EXTRAIT_ID == extraitId)
            return true;
    return false;
}

bool TRepasPaiements::HasKioskPayments() const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->TYPE_PAIEMENT == kPaiementRepasBorne)
            return true;
    return false;
}

namespace {
// An identifier of 0 means that person is not asked for; without that test, eleveId 0 would add up
// the staff payments. Only items whose own ANNEE_SCOLAIRE is the collection's year count, so a new
// item needs it set before it shows in the totals.
Currency RepasPaiementsSomme(const TRepasPaiements &c, int eleveId, int personnelId, bool remboursements)
{
    Currency total;
    for (int i = 0; i < c.Count(); ++i) {
        const TRepasPaiement *p = c.GetItem(i);
        if (p->FLG_REMBOURSEMENT != remboursements || p->ANNEE_SCOLAIRE != c.AnneeScolaire)
            continue;
        if (eleveId != 0 && p->ELEVE_ID == eleveId)
            total += p->MONTANT;
        if (personnelId != 0 && p->PERSONNEL_ID == personnelId)
            total += p->MONTANT;
    }
    return total;
}
} // namespace

Currency TRepasPaiements::SumPaiements(int eleveId, int personnelId) const
{
    return RepasPaiementsSomme(*this, eleveId, personnelId, false);
}

// Amounts keep their stored sign here, unlike in SumRemboursementsPeriode.
Currency TRepasPaiements::SumRemboursements(int eleveId, int personnelId) const
{
    return RepasPaiementsSomme(*this, eleveId, personnelId, true);
}

Currency TRepasPaiements::SumByTypeBetween(int personId, bool isStaff, int typePaiement, TDateTime debut,
                                           TDateTime fin) const
{
    Currency total;
    for (int i = 0; i < Count(); ++i) {
        const TRepasPaiement *p = GetItem(i);
        if (p->TYPE_PAIEMENT != typePaiement || !RepasPaiementsDansPeriode(p, debut, fin) ||
            !RepasPaiementsDeLaPersonne(p, personId, isStaff))
            continue;
        // A transfer counts only when it has both a parent payment and a linked transfer, and its
        // refund flag is not looked at. For the other types, refunds are left out.
        if (typePaiement == kPaiementRepasTransfert) {
            if (p->PARENT_PAIEMENT_ID == 0 || p->TRANSFERT_LIER_ID == 0)
                continue;
        } else if (p->FLG_REMBOURSEMENT) {
            continue;
        }
        total += p->MONTANT;
    }
    return total;
}

Currency TRepasPaiements::SumRemboursementsPeriode(int personId, bool isStaff, TDateTime debut,
                                                   TDateTime fin) const
{
    Currency total;
    for (int i = 0; i < Count(); ++i) {
        const TRepasPaiement *p = GetItem(i);
        if (p->FLG_REMBOURSEMENT && RepasPaiementsDansPeriode(p, debut, fin) &&
            RepasPaiementsDeLaPersonne(p, personId, isStaff))
            total += p->MONTANT < Currency() ? -p->MONTANT : p->MONTANT;
    }
    return total;
}

// Neither the refund flag nor the date is tested: each flagged payment of the pupil counts with
// its sign.
Currency TRepasPaiements::SumPaiementsCPAS(int eleveId) const
{
    Currency total;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FLG_CPAS && GetItem(i)->ELEVE_ID == eleveId)
            total += GetItem(i)->MONTANT;
    return total;
}

// What is left of a payment once the positive amounts naming it as parent are taken off: 50 with
// children of 20, 10 and -20 leaves 20. An unknown identifier gives zero, which the caller cannot
// tell from a payment fully used.
Currency TRepasPaiements::GetSoldePaiement(int paiementId) const
{
    const TRepasPaiement *paiement = FindById(paiementId);
    if (!paiement)
        return {};
    Currency reste = paiement->MONTANT;
    for (int i = 0; i < Count(); ++i) {
        const TRepasPaiement *p = GetItem(i);
        if (p != paiement && p->PARENT_PAIEMENT_ID == paiementId && p->MONTANT > Currency())
            reste -= p->MONTANT;
    }
    return reste;
}

// Appends without clearing, so the caller empties the list first if it is reused. The lines point
// to the collection's own items, not to copies.
void TRepasPaiements::ListTransferts(TRepasPaiementLines &liste, int paiementId) const
{
    for (int i = 0; i < Count(); ++i) {
        TRepasPaiement *p = GetItem(i);
        if (p->PARENT_PAIEMENT_ID == paiementId && p->TYPE_PAIEMENT == kPaiementRepasTransfert)
            liste.append({QString::number(p->Id), p});
    }
}

// Types 0, 1, 4 and 5 are cash, bank transfer, kiosk and transfer in TypePaiementRepasLabel;
// online, Bancontact and year-change payments are left out. No year is tested, so the period may
// cross school years.
void TRepasPaiements::ListPupilsPaidBetween(QStringList &liste, TDateTime debut, TDateTime fin) const
{
    RepasPaiementsListePayeurs(
        m_db,
        QStringLiteral(
            "SELECT ELEVE_ID FROM REPAS_PAIEMENT WHERE DATE_PAIEMENT >= :dDebut AND DATE_PAIEMENT < :dApres "
            "AND ELEVE_ID <> 0 AND FLG_REMBOURSEMENT = 0 AND TYPE_PAIEMENT IN (0, 1, 4, 5) "
            "ORDER BY REPAS_PAIEMENT_ID"),
        liste, debut, fin);
}

// Narrower than the pupils' list: only cash and bank transfers (0 and 1) count for staff.
void TRepasPaiements::ListStaffPaidBetween(QStringList &liste, TDateTime debut, TDateTime fin) const
{
    RepasPaiementsListePayeurs(
        m_db,
        QStringLiteral(
            "SELECT PERSONNEL_ID FROM REPAS_PAIEMENT WHERE DATE_PAIEMENT >= :dDebut AND "
            "DATE_PAIEMENT < :dApres AND PERSONNEL_ID <> 0 AND FLG_REMBOURSEMENT = 0 AND TYPE_PAIEMENT IN "
            "(0, 1) ORDER BY REPAS_PAIEMENT_ID"),
        liste, debut, fin);
}

// The first call builds the collection and so reads the database; later calls share the same
// object, with its unsaved changes. The cache owns it, so callers must not delete it.
TRepasPaiements *TEcole::GetRepasPaiements()
{
    return Cache(TCacheEcole::RepasPaiements).GetOrCreate<TRepasPaiements>([this] {
        return std::make_unique<TRepasPaiements>(AnneeScolaire);
    });
}
