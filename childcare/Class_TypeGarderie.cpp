/*
 * Loads and saves the childcare tariff rows and prices a presence from them. TTypesGarderies holds
 * the live rows of the table; its queries for the kind, the slot bounds and the cost each take a
 * sorted plain copy through Tarifs and hand the work to TTarifsGarderie. There FindKind chooses
 * the kind of childcare from the entry or scan time, ComputeCost adds the SlotCost of that kind's
 * applicable rows, and ActivityDeduction gives what is taken off for activity hours. Rows have to
 * be sorted before DeduitModeImplantation runs, because the first one settles how site codes are
 * compared from then on.
 */
#include "childcare/Class_TypeGarderie.h"

#include "core/FieldFlags.h"
#include "core/base/DateRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The position in the list is the code, so labels must stay in the order of the constants. The
// indexing has no check of its own, hence the bounds test first.
QString TypeGarderieLabelAt(std::initializer_list<const char *> labels, int code)
{
    if (code < 0 || code >= static_cast<int>(labels.size()))
        return {};
    return QString::fromUtf8(labels.begin()[code]);
}

// Whole milliseconds of a time (days included), so that bounds read back
// from either server compare equal to the times typed or scanned.
qint64 TypeGarderieMs(TDateTime t)
{
    // 08:00 is a third of a day and gives 28,800,000. Truncating instead could turn a value a hair
    // too low into 28,799,999.
    return std::llround(t.Value() * 86400000.0);
}

bool TypeGarderieDans(TDateTime t, const TLigneTarifGarderie &l)
{
    // Both bounds count, so a time on the common edge of two adjoining slots lies in both and the
    // row order decides between them in FindKind.
    const qint64 ms = TypeGarderieMs(t);
    return TypeGarderieMs(l.HEURE_DEBUT_SCAN) <= ms && ms <= TypeGarderieMs(l.HEURE_FIN_SCAN);
}

// To the cent, halves away from zero.
Currency TypeGarderieCent(Currency c)
{
    const std::int64_t raw = c.Raw();
    // Raw counts ten-thousandths, so a cent is 100: 1.2350 is 12350 and becomes 12400, while 12349
    // becomes 12300. Rounding the absolute value and restoring the sign treats negative amounts
    // the same way.
    const std::int64_t a = (std::llabs(raw) + 50) / 100 * 100;
    return Currency::FromRaw(raw < 0 ? -a : a);
}

// price × num / den to the ten-thousandth, halves away from zero.
Currency TypeGarderieFraction(Currency prix, std::int64_t num, std::int64_t den)
{
    // Multiplying before dividing keeps the precision: 7/10 of 2.5001 is 175007, plus 5, divided
    // by 10, so 17501 or 1.7501. The divisor must be positive.
    const std::int64_t p = prix.Raw() * num;
    const std::int64_t a = (std::llabs(p) + den / 2) / den;
    return Currency::FromRaw(p < 0 ? -a : a);
}

// The activity hours are deducted at the base price, reduced for the
// second and third categories; other categories get no deduction.
Currency TypeGarderiePrixActivite(const TLigneTarifGarderie &l, int categorie)
{
    // TARIF_2 and TARIF_3 play no part here: with a TARIF_1 of 2.00, categories 0, 1 and 2 deduct
    // 2.00, 1.40 and 1.00 per unit.
    switch (categorie) {
    case 0:
        return l.TARIF_1;
    case 1:
        return TypeGarderieFraction(l.TARIF_1, 7, 10);
    case 2:
        return TypeGarderieFraction(l.TARIF_1, 1, 2);
    default:
        return {};
    }
}

// Same keys in the same order as the ORDER BY of SetSQL, so change both together. The plain row
// has no identifier; ties are left to the stable sort in Tarifs.
bool TypeGarderieAvant(const TLigneTarifGarderie &a, const TLigneTarifGarderie &b)
{
    if (a.TYPE_FAMILLE != b.TYPE_FAMILLE)
        return a.TYPE_FAMILLE < b.TYPE_FAMILLE;
    if (a.TYPE_JOUR != b.TYPE_JOUR)
        return a.TYPE_JOUR < b.TYPE_JOUR;
    if (TypeGarderieMs(a.HEURE_DEBUT_SCAN) != TypeGarderieMs(b.HEURE_DEBUT_SCAN))
        return TypeGarderieMs(a.HEURE_DEBUT_SCAN) < TypeGarderieMs(b.HEURE_DEBUT_SCAN);
    if (TypeGarderieMs(a.HEURE_FIN_SCAN) != TypeGarderieMs(b.HEURE_FIN_SCAN))
        return TypeGarderieMs(a.HEURE_FIN_SCAN) < TypeGarderieMs(b.HEURE_FIN_SCAN);
    return a.CODE_IMPLANTATION < b.CODE_IMPLANTATION;
}

// LoadItems and WriteItem both walk this list, so a column added here is read and written alike.
const TMemberColumn<TLigneTarifGarderie, std::uint8_t> kTypeGarderieOctets[] = {
    {"TYPE_FAMILLE", &TLigneTarifGarderie::TYPE_FAMILLE},
    {"TYPE_JOUR", &TLigneTarifGarderie::TYPE_JOUR},
    {"TYPE_FORFAIT", &TLigneTarifGarderie::TYPE_FORFAIT},
    {"TYPE_SCAN", &TLigneTarifGarderie::TYPE_SCAN},
};

const TMemberColumn<TLigneTarifGarderie, Currency> kTypeGarderiePrix[] = {
    {"TARIF_1", &TLigneTarifGarderie::TARIF_1},
    {"TARIF_2", &TLigneTarifGarderie::TARIF_2},
    {"TARIF_3", &TLigneTarifGarderie::TARIF_3},
};

} // namespace

QString TypeFamilleGarderieLabel(int typeFamille)
{
    return TypeGarderieLabelAt({"indéfini", "garderie du matin", "garderie du soir", "garderie du mercredi",
                                "études", "garderie du midi"},
                               typeFamille);
}

QString TypeForfaitGarderieLabel(int typeForfait)
{
    return TypeGarderieLabelAt({"indéfini", "par période (forfait)", "par heure", "par demi-heure",
                                "par quart d'heure", "par minute", "par 2 minutes"},
                               typeForfait);
}

// ---------------------------------------------------------------- pricing

void TTarifsGarderie::DeduitModeImplantation()
{
    // Run it again whenever the first row may have changed. One mode holds for the whole table,
    // even if later rows differ from the first.
    ParImplantation = Lignes.empty() || !Lignes.front().CODE_IMPLANTATION.isEmpty();
}

QString TTarifsGarderie::Implantation(const QString &codeImplantation) const
{
    // In the all-sites mode the caller's code is dropped, so rows that carry a code match nothing.
    // Applying this twice changes nothing, which lets ComputeCost pass its result on to FindKind.
    return ParImplantation ? codeImplantation : QString();
}

bool TTarifsGarderie::LigneApplicable(const TLigneTarifGarderie &l, int jourIso, const QString &implantation) const
{
    if (l.CODE_IMPLANTATION != implantation)
        return false;
    // Wednesday is ISO day 3, so a row of day type 7 applies on days 1, 2, 4 and 5. The weekend is
    // not refused here; FindKind does that.
    const bool jour = l.TYPE_JOUR == jourIso || l.TYPE_JOUR == kJourTousLesJours ||
                      (l.TYPE_JOUR == kJourSaufMercredi && jourIso != 3);
    return jour && l.TYPE_SCAN >= kScanDepart && l.TYPE_SCAN <= kScanDepartActivite;
}

int TTarifsGarderie::FindKind(int jourIso, const QString &codeImplantation, TDateTime heureEntree,
                              TDateTime heureScan) const
{
    if (jourIso < 1 || jourIso > 5)
        return 0;
    const QString site = Implantation(codeImplantation);
    for (const TLigneTarifGarderie &l : Lignes) {
        if (!LigneApplicable(l, jourIso, site))
            continue;
        // Both times are tried on one row before the next, so row order outranks the entry time:
        // an earlier row holding only the scan wins over a later one holding the entry.
        if (!heureEntree.IsZero() && TypeGarderieDans(heureEntree, l))
            return l.TYPE_FAMILLE;
        if (!heureScan.IsZero() && TypeGarderieDans(heureScan, l))
            return l.TYPE_FAMILLE;
    }
    return 0;
}

QList<const TLigneTarifGarderie *> TTarifsGarderie::RowsOfKind(int typeFamille) const
{
    // The pointers lead into Lignes and are valid only while that vector lives unchanged, so do
    // not call this on a temporary copy.
    QList<const TLigneTarifGarderie *> rows;
    for (const TLigneTarifGarderie &l : Lignes)
        if (l.TYPE_FAMILLE == typeFamille)
            rows.append(&l);
    return rows;
}

TDateTime TTarifsGarderie::GetEarliestStart(int typeFamille, const QString &codeImplantation) const
{
    const QString site = Implantation(codeImplantation);
    TDateTime debut = TDateTime::EncodeTime(23, 59, 59);
    // The scan type is not tested, so even a row that LigneApplicable refuses can set the bound.
    for (const TLigneTarifGarderie &l : Lignes)
        if (l.TYPE_FAMILLE == typeFamille && l.CODE_IMPLANTATION == site && l.HEURE_DEBUT_SCAN < debut)
            debut = l.HEURE_DEBUT_SCAN;
    return debut;
}

TDateTime TTarifsGarderie::GetLatestEnd(int typeFamille, const QString &codeImplantation) const
{
    const QString site = Implantation(codeImplantation);
    TDateTime fin;
    for (const TLigneTarifGarderie &l : Lignes)
        if (l.TYPE_FAMILLE == typeFamille && l.CODE_IMPLANTATION == site && l.HEURE_FIN_SCAN > fin)
            fin = l.HEURE_FIN_SCAN;
    return fin;
}

TDateTime TTarifsGarderie::GetLatestEndBefore1831(int typeFamille) const
{
    // The limit itself is excluded: an end at 18:30:59 counts, one at 18:31:00 does not.
    const qint64 limite = TypeGarderieMs(TDateTime::EncodeTime(18, 31, 0));
    TDateTime fin;
    for (const TLigneTarifGarderie &l : Lignes)
        if (l.TYPE_FAMILLE == typeFamille && TypeGarderieMs(l.HEURE_FIN_SCAN) < limite && l.HEURE_FIN_SCAN > fin)
            fin = l.HEURE_FIN_SCAN;
    return fin;
}

Currency TTarifsGarderie::PrixCategorie(const TLigneTarifGarderie &l, int categorie)
{
    switch (categorie) {
    case 0:
        return l.TARIF_1;
    case 1:
        return l.TARIF_2;
    case 2:
        return l.TARIF_3;
    default:
        return {};
    }
}

// Only the rows that apply that day and site are charged (and deducted
// from): a school with per-weekday tariffs would otherwise pay every
// weekday's row of the kind at once.
Currency TTarifsGarderie::ComputeCost(int categorie, const QString &codeImplantation, TDateTime date,
                                      TDateTime heureEntree, TDateTime heureScan, TDateTime debutActivite,
                                      TDateTime finActivite) const
{
    // -1 sets "no tariff found" apart from a presence that costs nothing, which returns 0.
    const Currency aucun = Currency::FromInt(-1);
    const QString site = Implantation(codeImplantation);
    const int jour = IsoDayOfWeek(date);
    // The entry time serves only to choose the kind. The charges depend on the scan, which may
    // therefore lie outside the slots.
    const int kind = FindKind(jour, site, heureEntree, heureScan);
    if (kind == 0)
        return aucun;
    const QList<const TLigneTarifGarderie *> rows = RowsOfKind(kind);
    if (rows.isEmpty())
        return aucun;

    const qint64 t = TypeGarderieMs(heureScan);
    Currency total;
    for (const TLigneTarifGarderie *l : rows) {
        if (!LigneApplicable(*l, jour, site))
            continue;
        const Currency prix = PrixCategorie(*l, categorie);
        const qint64 s = TypeGarderieMs(l->HEURE_DEBUT_SCAN);
        const qint64 e = TypeGarderieMs(l->HEURE_FIN_SCAN);
        // Stays zero when no branch fits: a scan after the end of an arrival slot or before the
        // start of a departure slot.
        Currency charge;
        // By the half-hour, an arrival slot 07:00-08:30 scanned at 07:40 charges 3000 s, 2 units;
        // scanned before 07:00 it charges the whole slot, 3 units. A departure slot 15:30-18:00
        // scanned at 16:40 charges 4200 s, 3 units; scanned at 18:20 it stops at the slot's end, 5
        // units.
        if (l->TYPE_SCAN == kScanArrivee && s <= t && t <= e)
            charge = SlotCost(l->TYPE_FORFAIT, heureScan, l->HEURE_FIN_SCAN, prix);
        else if (l->TYPE_SCAN == kScanArrivee && t <= s && t <= e)
            charge = SlotCost(l->TYPE_FORFAIT, l->HEURE_DEBUT_SCAN, l->HEURE_FIN_SCAN, prix);
        else if ((l->TYPE_SCAN == kScanDepartActivite || l->TYPE_SCAN == kScanDepart) && s <= t && t <= e)
            charge = SlotCost(l->TYPE_FORFAIT, l->HEURE_DEBUT_SCAN, heureScan, prix);
        else if ((l->TYPE_SCAN == kScanDepartActivite || l->TYPE_SCAN == kScanDepart) && t >= s && t >= e)
            charge = SlotCost(l->TYPE_FORFAIT, l->HEURE_DEBUT_SCAN, l->HEURE_FIN_SCAN, prix);
        // Rounding at each step can differ from rounding the sum: two charges of 0.125 give 0.13,
        // then 0.26, not 0.25.
        total = TypeGarderieCent(total + charge);
    }

    if (debutActivite.Value() > 0 && finActivite.Value() > 0) {
        Currency deduction;
        for (const TLigneTarifGarderie *l : rows) {
            // The first row that yields a deduction is the only one used; otherwise the same
            // activity would be deducted once per row.
            if (!deduction.IsZero())
                break;
            if (l->TYPE_SCAN == kScanDepartActivite && LigneApplicable(*l, jour, site))
                deduction = ActivityDeduction(*l, heureScan, TypeGarderiePrixActivite(*l, categorie),
                                              debutActivite, finActivite);
        }
        total -= deduction;
    }
    // The deduction is priced from TARIF_1 and the charges from the category's own tariff, so it
    // can exceed them.
    return total < Currency() ? Currency() : total;
}

Currency TTarifsGarderie::SlotCost(int typeForfait, TDateTime heure1, TDateTime heure2, Currency prix)
{
    // The absolute value makes the order of the times irrelevant, and a part of a second is
    // dropped.
    const qint64 secondes = std::llabs(TypeGarderieMs(heure1) - TypeGarderieMs(heure2)) / 1000;
    int unite = 0;
    switch (typeForfait) {
    case kForfaitPeriode:
        // The flat price is due whatever the two times are, even when they are equal.
        return prix;
    case kForfaitHeure:
        unite = 3600;
        break;
    case kForfaitDemiHeure:
        unite = 1800;
        break;
    case kForfaitQuartHeure:
        unite = 900;
        break;
    case kForfaitMinute:
        unite = 60;
        break;
    case kForfait2Minutes:
        unite = 120;
        break;
    // Returning here also keeps a zero unit out of the division below.
    default:
        return {};
    }
    // A unit just reached is not a started one: 3600 s is one hour.
    const auto unites = static_cast<std::int64_t>(std::ceil(static_cast<double>(secondes) / unite - 0.0001));
    // By the hour, 3600 s gives ceil(0.9999), 1 unit, and 3601 s gives ceil(1.00018), 2 units. The
    // margin is smaller than one second of the longest unit, so a single extra second still starts
    // a new one. Equal times give 0.
    return prix * std::max<std::int64_t>(unites, 0);
}

Currency TTarifsGarderie::ActivityDeduction(const TLigneTarifGarderie &ligne, TDateTime heureScan, Currency prix,
                                            TDateTime debutActivite, TDateTime finActivite)
{
    const qint64 t = TypeGarderieMs(heureScan);
    const qint64 a = TypeGarderieMs(debutActivite);
    const qint64 b = TypeGarderieMs(finActivite);
    if (t >= a && t >= b)
        return SlotCost(ligne.TYPE_FORFAIT, debutActivite, finActivite, prix);
    // The pupil left during the activity: for 16:00-17:00 and a scan at 16:30, only 30 minutes are
    // deducted.
    if (t >= a && t < b)
        return SlotCost(ligne.TYPE_FORFAIT, debutActivite, heureScan, prix);
    return {};
}

// ---------------------------------------------------------------- the table

TTypesGarderies::TTypesGarderies(TDatabase *db) : TDistributor(false, db)
{
    // Virtual calls made during construction reach this class's overrides, not those of a class
    // derived from it.
    Load();
}

void TTypesGarderies::SetSQL()
{
    // The site and the identifier last keep the order the same on both
    // servers, which sort NULLs apart: the first row decides the site mode.
    SelectSQL = QStringLiteral("SELECT * FROM TARIF_GARDERIE ORDER BY TYPE_FAMILLE, TYPE_JOUR, HEURE_DEBUT_SCAN, "
                               "HEURE_FIN_SCAN, COALESCE(CODE_IMPLANTATION, ''), TARIF_GARDERIE_ID");
    KeyField = QStringLiteral("TARIF_GARDERIE_ID");
    CounterName = QStringLiteral("TARIF_GARDERIE");
}

void TTypesGarderies::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *t = new TTypeGarderie;
        Items.append(t);
        t->Id = q.FieldByName(QStringLiteral("TARIF_GARDERIE_ID")).AsInteger();
        for (const auto &c : kTypeGarderieOctets)
            t->*c.member = static_cast<std::uint8_t>(q.FieldByName(QLatin1String(c.name)).AsInteger());
        for (const auto &c : kTypeGarderiePrix) {
            const TField &f = q.FieldByName(QLatin1String(c.name));
            // A NULL price becomes zero: the row still takes part in choosing the kind but charges
            // nothing at that tariff.
            t->*c.member = f.IsNull() ? Currency() : f.AsCurrency();
        }
        t->HEURE_DEBUT_SCAN = q.FieldByName(QStringLiteral("HEURE_DEBUT_SCAN")).AsDateTime();
        t->HEURE_FIN_SCAN = q.FieldByName(QStringLiteral("HEURE_FIN_SCAN")).AsDateTime();
        // Site codes are compared exactly, so padding would stop a row from matching, and a code
        // of blanks would not count as "every site".
        t->CODE_IMPLANTATION = q.FieldByName(QStringLiteral("CODE_IMPLANTATION")).AsString().trimmed();
    }
}

void TTypesGarderies::WriteItem(int index)
{
    const TTypeGarderie *t = GetItem(index);
    TQuery &q = *Query;
    for (const auto &c : kTypeGarderieOctets)
        q.FieldByName(QLatin1String(c.name)).SetAsInteger(t->*c.member);
    for (const auto &c : kTypeGarderiePrix)
        q.FieldByName(QLatin1String(c.name)).SetAsCurrency(t->*c.member);
    // Copies kept for other readers of the table; never read here.
    q.FieldByName(QStringLiteral("COUT")).SetAsCurrency(t->TARIF_1);
    q.FieldByName(QStringLiteral("COUT_2E_ENFANT")).SetAsCurrency(t->TARIF_2);
    q.FieldByName(QStringLiteral("HEURE_DEBUT_SCAN")).SetAsDateTime(t->HEURE_DEBUT_SCAN);
    q.FieldByName(QStringLiteral("HEURE_FIN_SCAN")).SetAsDateTime(t->HEURE_FIN_SCAN);
    SetFieldText(q.FieldByName(QStringLiteral("CODE_IMPLANTATION")), t->CODE_IMPLANTATION);
}

TTypeGarderie *TTypesGarderies::FindById(int id) const
{
    return FindItemById<TTypeGarderie>(Items, id);
}

TTypeGarderie *TTypesGarderies::Add(TTypeGarderie *item)
{
    return static_cast<TTypeGarderie *>(TDistributor::Add(item));
}

void TTypesGarderies::Delete(TTypeGarderie *item)
{
    TDistributor::Delete(item);
}

// Rows added since the load take their place in the table's order.
TTarifsGarderie TTypesGarderies::Tarifs() const
{
    TTarifsGarderie tarifs;
    tarifs.Lignes.reserve(static_cast<std::size_t>(Count()));
    // Rows marked deleted no longer price anything. The cast copies only the tariff values, so
    // later changes to the items do not reach this copy.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->State != osDeleted)
            tarifs.Lignes.push_back(static_cast<const TLigneTarifGarderie &>(*GetItem(i)));
    // Has to come before the mode is deduced from the first row. Being stable, it keeps rows with
    // equal keys in collection order.
    std::stable_sort(tarifs.Lignes.begin(), tarifs.Lignes.end(), TypeGarderieAvant);
    tarifs.DeduitModeImplantation();
    return tarifs;
}

bool TTypesGarderies::ParImplantation() const
{
    // Each such forwarding call copies and sorts all rows again; to price many presences, keep one
    // Tarifs result and query that.
    return Tarifs().ParImplantation;
}

int TTypesGarderies::FindKind(int jourIso, const QString &codeImplantation, TDateTime heureEntree,
                              TDateTime heureScan) const
{
    return Tarifs().FindKind(jourIso, codeImplantation, heureEntree, heureScan);
}

int TTypesGarderies::RowsOfKind(int typeFamille, QList<TTypeGarderie *> &liste) const
{
    liste.clear();
    // Reads the collection itself, not a Tarifs copy: the pointers are the live items and no sort
    // is applied.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->TYPE_FAMILLE == typeFamille)
            liste.append(GetItem(i));
    return static_cast<int>(liste.size());
}

TDateTime TTypesGarderies::GetEarliestStart(int typeFamille, const QString &codeImplantation) const
{
    return Tarifs().GetEarliestStart(typeFamille, codeImplantation);
}

TDateTime TTypesGarderies::GetLatestEnd(int typeFamille, const QString &codeImplantation) const
{
    return Tarifs().GetLatestEnd(typeFamille, codeImplantation);
}

TDateTime TTypesGarderies::GetLatestEndBefore1831(int typeFamille) const
{
    return Tarifs().GetLatestEndBefore1831(typeFamille);
}

Currency TTypesGarderies::ComputeCost(int categorie, const QString &codeImplantation, TDateTime date,
                                      TDateTime heureEntree, TDateTime heureScan, TDateTime debutActivite,
                                      TDateTime finActivite) const
{
    // Works from a fresh copy, so changes to the rows count at once, saved or not.
    return Tarifs().ComputeCost(categorie, codeImplantation, date, heureEntree, heureScan, debutActivite,
                                finActivite);
}
