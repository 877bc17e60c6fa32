// Counts and sums over the meal rows a collection holds: the account, order
// and statistics windows and the kiosks read them from the collection they
// have just loaded, so none of these reads the database.

#include "core/base/DateParsing.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"

#include <functional>

namespace {

// Every held item but one marked for deletion; the framework moves deleted
// items out of Items, the state test only guards a caller that marked one
// by hand.
void ComptesPourChaque(const TRepasEleves &repas, const std::function<void(TRepasEleve *)> &fn)
{
    // The walk goes by index and reads Count again each turn, so `fn` must not add or remove
    // items: a removal would shift the next row into the current place and the walk would pass
    // over it.
    for (int i = 0; i < repas.Count(); ++i) {
        TRepasEleve *r = repas.GetItem(i);
        if (r->State != osDeleted)
            fn(r);
    }
}

// Both bounds are included and compared as given, with no cut to the day: with `fin` at 0:00 on
// the 9th, a meal dated the 9th at 12:00 falls outside. A caller wanting whole days must pass an
// end that covers the last one.
bool ComptesDansPeriode(const TRepasEleve *r, TDateTime debut, TDateTime fin)
{
    return debut <= r->DATE_REPAS && r->DATE_REPAS <= fin;
}

// A filter of 0 lets every value through, so the rows whose field is itself 0 cannot be asked for
// alone.
bool ComptesFiltre(int valeur, int filtre)
{
    return filtre == 0 || valeur == filtre;
}

// The billed mode and the kind: mode 0 the unbilled items, kind 0 paying,
// kind 1 free; mode 1 the billed ones.
bool ComptesModeGenre(const TRepasEleve *r, int genre, int modeFacture)
{
    // Mode 1 answers before the kind is looked at: a billed row counts whatever its cost and
    // whatever `genre` holds.
    if (modeFacture == 1)
        return r->FLG_FACTURER;
    if (modeFacture != 0 || r->FLG_FACTURER)
        return false;
    if (genre == 0)
        return r->COUT != Currency();
    if (genre == 1)
        return r->COUT == Currency();
    // Any other kind matches no row, so the counts built on it are 0 rather than an error.
    return false;
}

// A null type matches nothing, so the callers need no test of their own and return 0 for it.
bool ComptesDuType(const TRepasEleve *r, const TTypeRepas *type)
{
    return type && r->REPAS_TYPE_ID == type->Id;
}

} // namespace

int TRepasEleves::CountRepasType(const TTypeRepas *type, int genre, TDateTime debut, TDateTime fin,
                                 int modeFacture, int restoId) const
{
    int n = 0;
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        if (ComptesDuType(r, type) && ComptesDansPeriode(r, debut, fin) && ComptesFiltre(r->BORNE_ID, restoId) &&
            ComptesModeGenre(r, genre, modeFacture))
            ++n;
    });
    return n;
}

// `eleves` acts only with mode 0 and kind 1. In the other cases asking for pupils and then for
// staff gives the same count twice, so the two answers must not be added up.
int TRepasEleves::CountRepasTypePublic(const TTypeRepas *type, int genre, TDateTime debut, TDateTime fin,
                                       int modeFacture, bool eleves, int restoId) const
{
    int n = 0;
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        if (!ComptesDuType(r, type) || !ComptesDansPeriode(r, debut, fin) || !ComptesFiltre(r->BORNE_ID, restoId) ||
            !ComptesModeGenre(r, genre, modeFacture))
            return;
        // Only the free unbilled meals are split by who ate them.
        if (modeFacture == 0 && genre == 1 && (eleves ? r->ELEVE_ID == 0 : r->PERSONNEL_ID == 0))
            return;
        ++n;
    });
    return n;
}

int TRepasEleves::CountRepasTypePrix(const TTypeRepas *type, int genre, TDateTime debut, TDateTime fin,
                                     int modeFacture, Currency prix, int restoId) const
{
    int n = 0;
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        if (ComptesDuType(r, type) && ComptesDansPeriode(r, debut, fin) && ComptesFiltre(r->BORNE_ID, restoId) &&
            ComptesModeGenre(r, genre, modeFacture) && r->COUT == prix)
            ++n;
    });
    return n;
}

// Each row counted costs exactly `prix`, so the product is the sum: three rows at 4.50 give 13.50.
// In mode 0, kind 1 with a price other than zero gives 0, since no row can meet both tests.
Currency TRepasEleves::SumRepasTypePrix(const TTypeRepas *type, int genre, TDateTime debut, TDateTime fin,
                                        int modeFacture, Currency prix, int restoId) const
{
    return prix * CountRepasTypePrix(type, genre, debut, fin, modeFacture, prix, restoId);
}

// `achatById` 0 takes the purchases whoever made them. Billed and unbilled rows count alike, as no
// mode is asked for.
int TRepasEleves::CountAchatsPersonnel(const TTypeRepas *type, int personnelId, TDateTime debut, TDateTime fin,
                                       int achatById, Currency prix) const
{
    int n = 0;
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        if (r->PERSONNEL_ID == personnelId && ComptesDuType(r, type) && ComptesDansPeriode(r, debut, fin) &&
            ComptesFiltre(r->ACHAT_BY_ID, achatById) && r->COUT == prix)
            ++n;
    });
    return n;
}

Currency TRepasEleves::SumAchatsPersonnel(const TTypeRepas *type, int personnelId, TDateTime debut, TDateTime fin,
                                          int achatById, Currency prix) const
{
    Currency total;
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        if (r->PERSONNEL_ID == personnelId && ComptesDuType(r, type) && ComptesDansPeriode(r, debut, fin) &&
            ComptesFiltre(r->ACHAT_BY_ID, achatById) && r->COUT == prix)
            total += r->COUT;
    });
    return total;
}

// Takes the rows of the type at any price, where SumAchatsPersonnel keeps to a single one.
Currency TRepasEleves::SumRepasTypePersonnel(const TTypeRepas *type, int personnelId, TDateTime debut,
                                             TDateTime fin, int achatById) const
{
    Currency total;
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        if (r->PERSONNEL_ID == personnelId && ComptesDuType(r, type) && ComptesDansPeriode(r, debut, fin) &&
            ComptesFiltre(r->ACHAT_BY_ID, achatById))
            total += r->COUT;
    });
    return total;
}

// The meal type is not tested, so a row whose type is no longer known still enters the sum.
Currency TRepasEleves::SumRepasPersonnel(int personnelId, int achatById, TDateTime debut, TDateTime fin) const
{
    Currency total;
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        if (r->PERSONNEL_ID == personnelId && ComptesDansPeriode(r, debut, fin) &&
            ComptesFiltre(r->ACHAT_BY_ID, achatById))
            total += r->COUT;
    });
    return total;
}

Currency TRepasEleves::SumCoutParGenre(const TTypesRepas *catalogue, const QStringList &genres, TDateTime debut,
                                       TDateTime fin, int modeFacture, int restoId) const
{
    // The kinds come as text; an entry that is not a number is dropped without notice. If none is
    // left, the only rows still summed are those whose type is not found in the catalogue.
    QList<int> codes;
    for (const QString &g : genres) {
        bool ok = false;
        const int code = g.trimmed().toInt(&ok);
        if (ok)
            codes.append(code);
    }
    Currency total;
    // The row test below only tells mode 1 from the rest, so without this exit a mode such as 2
    // would be summed as unbilled.
    if (modeFacture != 0 && modeFacture != 1)
        return total;
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        if (!ComptesDansPeriode(r, debut, fin) || !ComptesFiltre(r->BORNE_ID, restoId) || r->COUT == Currency() ||
            r->FLG_FACTURER != (modeFacture == 1))
            return;
        // A row whose type left the catalogue still counts: its cost was charged.
        const TTypeRepas *t = catalogue ? catalogue->FindById(r->REPAS_TYPE_ID) : nullptr;
        // With no catalogue `t` is null for every row, and the list of kinds then filters nothing.
        if (t && !codes.contains(int(t->TYPE_REPAS)))
            return;
        total += r->COUT;
    });
    return total;
}

// The list is emptied first and receives the collection's own rows, keyed by their Id as text. The
// pointers are not copies: they hold only as long as the collection keeps the rows.
void TRepasEleves::ListRepasFacturesPersonnel(QList<QPair<QString, TRepasEleve *>> &liste, int personnelId,
                                              TDateTime debut, TDateTime fin) const
{
    liste.clear();
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        if (r->PERSONNEL_ID == personnelId && r->FLG_FACTURER && ComptesDansPeriode(r, debut, fin))
            liste.append({QString::number(r->Id), r});
    });
}

Currency TRepasEleves::SumCoutAnnee(int personId, bool personnel) const
{
    // Summed as money: the exact total, which rounding a floating sum to the
    // ten-thousandth gives as well. A row not yet saved may have year 0: its
    // save gives it the collection's.
    Currency total;
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        const int annee = r->ANNEE_SCOLAIRE == 0 ? AnneeScolaire : r->ANNEE_SCOLAIRE;
        if ((personnel ? r->PERSONNEL_ID : r->ELEVE_ID) == personId && annee == AnneeScolaire)
            total += r->COUT;
    });
    return total;
}

// Neither the period nor the school year is tested: the sum covers all the pupil's billed rows
// that the collection holds.
Currency TRepasEleves::SumRepasFactures(int eleveId) const
{
    Currency total;
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        if (r->ELEVE_ID == eleveId && r->FLG_FACTURER)
            total += r->COUT;
    });
    return total;
}

// Maps a month code to its first and last day in the school year. With AnneeScolaire 2024, code 9
// is September 2024 and code 3 is March 2025. Codes 8 and 9 are taken by the first calendar year,
// so 13 and 14 stand for August and September 2025 (13 - 5 = 8). For another code it returns false
// and leaves `debut` and `fin` unwritten.
bool TRepasEleves::PeriodeDuMois(int moisCode, TDateTime &debut, TDateTime &fin) const
{
    int annee = 0;
    int mois = 0;
    if (moisCode >= 1 && moisCode <= 7) {
        annee = AnneeScolaire + 1;
        mois = moisCode;
    } else if (moisCode >= 8 && moisCode <= 12) {
        annee = AnneeScolaire;
        mois = moisCode;
    } else if (moisCode == 13 || moisCode == 14) {
        annee = AnneeScolaire + 1;
        mois = moisCode - 5;
    } else {
        return false;
    }
    debut = TDateTime::EncodeDate(annee, mois, 1);
    fin = EndOfMonth(debut);
    return true;
}

// An unknown month code gives an empty list and a zero total, the same answer as a month without
// meals. Billed and unbilled rows are both taken, and the list points to the collection's own
// rows.
Currency TRepasEleves::ListRepasDuMois(int moisCode, QList<TRepasEleve *> &liste) const
{
    liste.clear();
    Currency total;
    TDateTime debut, fin;
    if (!PeriodeDuMois(moisCode, debut, fin))
        return total;
    ComptesPourChaque(*this, [&](TRepasEleve *r) {
        if (ComptesDansPeriode(r, debut, fin)) {
            liste.append(r);
            total += r->COUT;
        }
    });
    return total;
}
