// The school year's meal figures: the recap of a period by payer, the
// balance totals, the places left, the services in use, the tariff range of
// a list and the SMS reminder lists.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Classe2.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <algorithm>
#include <set>

namespace {

// One class of the recap: a count and its amount.
void StatsRepasAjoute(int &nb, Currency &montant, Currency valeur)
{
    // The amount keeps its sign, so refunds and negative transfers build up as negative sums while
    // their count still grows by one.
    ++nb;
    montant += valeur;
}

// Picks one of the five tariff columns, 0 for MONTANT and 1 to 4 for TARIF_1 to TARIF_4. `lu` lets
// the caller tell an unknown column from a tariff that is really zero; both return a zero amount.
Currency StatsRepasTarif(const TTypeRepas *t, int colonne, bool *lu)
{
    *lu = true;
    switch (colonne) {
    case 0: return t->MONTANT;
    case 1: return t->TARIF_1;
    case 2: return t->TARIF_2;
    case 3: return t->TARIF_3;
    case 4: return t->TARIF_4;
    default: *lu = false; return Currency();
    }
}

// Runs a query whose parameters are already set and appends its first column as texts. It adds to
// the list without emptying it, so the callers clear it first.
void StatsRepasListeIds(TQuery &q, QStringList &liste)
{
    q.Open();
    for (; !q.Eof(); q.Next())
        liste << QString::number(q.Fields(0).AsInteger());
}

// TDateTime counts in days, so this is seven days before the date given by GetDateServeur. The
// reminder queries keep the rows whose REPAS_SMS is strictly earlier, or absent.
TDateTime StatsRepasRappelLimite(const TEcole &ecole)
{
    return ecole.GetDateServeur() - 7;
}

} // namespace

// Rebuilds the recap in StatistiquesRepas from the loaded meals and payments: one pass over each
// list sorts the rows into classes, then the totals are summed from those classes. A new class
// must also be added to the totals at the end, or it will be missing from them.
void TEcole::CalculeStatistiquesRepas(TDateTime premier, TDateTime dernier)
{
    TStatistiquesRepas &s = StatistiquesRepas;
    // Starts from zero, so that a second call for another period does not add to the figures of
    // the first.
    s = TStatistiquesRepas();
    // Whole days: a payment made at noon of the last day belongs to it.
    const TDateTime debut = DateOnly(premier);
    // The end is exclusive: a period from 1 to 31 March runs up to, but not including, 1 April at
    // midnight.
    const TDateTime fin = DateOnly(dernier) + 1;
    const auto dansPeriode = [&](TDateTime d) { return d >= debut && d < fin; };

    const TRepasEleves *repas = GetRepasEleves();
    for (int i = 0; i < repas->Count(); ++i) {
        const TRepasEleve *r = repas->GetItem(i);
        if (!dansPeriode(r->DATE_REPAS))
            continue;
        // The zero cost is tested first, so a free meal counts as free even when FLG_FACTURER is
        // set. The remaining meals go to the outside body when flagged and to the parents
        // otherwise.
        if (r->ELEVE_ID != 0) {
            if (r->COUT.IsZero())
                ++s.NbRepasGratuitsEleves;
            else if (r->FLG_FACTURER)
                StatsRepasAjoute(s.NbRepasOrganisme, s.MontantRepasOrganisme, r->COUT);
            else
                StatsRepasAjoute(s.NbRepasEleves, s.MontantRepasEleves, r->COUT);
        }
        // A row naming both a pupil and a staff member counts in both groups.
        if (r->PERSONNEL_ID != 0) {
            // Staff meals are only split into free and paid; FLG_FACTURER plays no part here.
            if (r->COUT.IsZero())
                ++s.NbRepasGratuitsPersonnel;
            else
                StatsRepasAjoute(s.NbRepasPersonnel, s.MontantRepasPersonnel, r->COUT);
        }
    }

    const TRepasPaiements *paiements = GetRepasPaiements();
    for (int i = 0; i < paiements->Count(); ++i) {
        const TRepasPaiement *p = paiements->GetItem(i);
        const Currency m = p->MONTANT;
        // A transfer between two accounts moves money already counted: it
        // counts nowhere. The rows "de l'année précédente" are the year
        // transfers (balances carried over), not parents' payments.
        if (m.IsZero() || !dansPeriode(p->DATE_PAIEMENT) || p->TYPE_PAIEMENT == kPaiementRepasTransfert)
            continue;
        // Zero amounts were skipped above, so "not positive" means strictly negative from here on.
        const bool positif = m > Currency();
        const bool transfert = p->TYPE_PAIEMENT == kPaiementRepasTransfertAnnee;
        // The order of the tests decides the class: year transfers first, by sign, then refunds,
        // then the payer. A row of -20 with FLG_CPAS set is therefore a refund, while one of +20
        // with the same flag is a payment of the outside body.
        if (p->ELEVE_ID != 0) {
            if (transfert && positif)
                StatsRepasAjoute(s.NbTransfertsPositifsEleves, s.MontantTransfertsPositifsEleves, m);
            else if (transfert)
                StatsRepasAjoute(s.NbTransfertsNegatifsEleves, s.MontantTransfertsNegatifsEleves, m);
            else if (!positif)
                StatsRepasAjoute(s.NbRemboursementsEleves, s.MontantRemboursementsEleves, m);
            else if (p->FLG_CPAS)
                StatsRepasAjoute(s.NbPaiementsOrganisme, s.MontantPaiementsOrganisme, m);
            else
                StatsRepasAjoute(s.NbPaiementsParents, s.MontantPaiementsParents, m);
        }
        // Not an "else": as with the meals, a payment naming both a pupil and a staff member
        // counts in both groups. FLG_CPAS is not looked at for staff.
        if (p->PERSONNEL_ID != 0) {
            if (transfert && positif)
                StatsRepasAjoute(s.NbTransfertsPositifsPersonnel, s.MontantTransfertsPositifsPersonnel, m);
            else if (transfert)
                StatsRepasAjoute(s.NbTransfertsNegatifsPersonnel, s.MontantTransfertsNegatifsPersonnel, m);
            else if (positif)
                StatsRepasAjoute(s.NbPaiementsPersonnel, s.MontantPaiementsPersonnel, m);
            else
                StatsRepasAjoute(s.NbRemboursementsPersonnel, s.MontantRemboursementsPersonnel, m);
        }
    }

    // Free meals have no amount to add here, but they do count in NbTotalRepas below. Dividing one
    // total by the other thus gives an average that includes the free meals.
    s.MontantTotalRepas = s.MontantRepasEleves + s.MontantRepasOrganisme + s.MontantRepasPersonnel;
    s.NbTotalRepas = s.NbRepasEleves + s.NbRepasOrganisme + s.NbRepasGratuitsEleves + s.NbRepasPersonnel +
                     s.NbRepasGratuitsPersonnel;
    s.MontantTotalTransfertsPositifs = s.MontantTransfertsPositifsEleves + s.MontantTransfertsPositifsPersonnel;
    s.NbTotalTransfertsPositifs = s.NbTransfertsPositifsEleves + s.NbTransfertsPositifsPersonnel;
    s.MontantTotalTransfertsNegatifs = s.MontantTransfertsNegatifsEleves + s.MontantTransfertsNegatifsPersonnel;
    s.NbTotalTransfertsNegatifs = s.NbTransfertsNegatifsEleves + s.NbTransfertsNegatifsPersonnel;
    // The negative transfers are already signed, so this sum is a net amount: +50 and -20 give 30.
    // The count below adds both kinds and gives 2.
    s.MontantTotalTransferts = s.MontantTotalTransfertsPositifs + s.MontantTotalTransfertsNegatifs;
    s.NbTotalTransferts = s.NbTotalTransfertsPositifs + s.NbTotalTransfertsNegatifs;
}

// Splits the cached balances of pupils and staff by sign. Both sums are added to what the caller
// passes in, so they must start at zero, and the debit stays negative: balances of -12, 30 and -5
// give a debit of -17 and a credit of 30. The figures are only as recent as SoldeRepasCache, which
// ChargeSoldesRepas fills.
void TEcole::GetTotauxSoldesRepas(Currency &debit, Currency &credit)
{
    const auto ajoute = [&](Currency solde) { (solde < Currency() ? debit : credit) += solde; };
    PourChaqueEleve([&](const TEleve &e) { ajoute(e.SoldeRepasCache); });
    // The staff list may never have been loaded: read it before its balances.
    const TPersonnels *personnels = GetPersonnels();
    for (int i = 0; i < personnels->Count(); ++i)
        ajoute(personnels->GetItem(i)->SoldeRepasCache);
}

// Subtracts from NBR_RESERV the day's pupil meals of TYPE_REPAS 1 whose class eats at the given
// service. The result is not held at zero: 53 meals for 50 places return -3.
int TEcole::GetPlacesRepasRestantes(int numeroService, TDateTime jour)
{
    // The pupil's study rows of this year and the sub-class of his own
    // site: each meal counted once, however many rows match.
    TQuery q(DataModule1->DBItm);
    // SQL does not treat two NULLs as equal, so COALESCE is what lets a class without sub-class or
    // site match a study row without one. EXISTS keeps the count at one per meal where a join
    // would multiply it.
    q.SQL().Add(QStringLiteral(
        "SELECT COUNT(*) FROM REPAS_ELEVE R, REPAS_TYPE T"
        " WHERE R.DATE_REPAS >= :dJour AND R.DATE_REPAS < :dLendemain"
        " AND R.REPAS_TYPE_ID = T.REPAS_TYPE_ID AND T.TYPE_REPAS = 1 AND R.ELEVE_ID <> 0"
        " AND EXISTS (SELECT 1 FROM ETUDES E, SOUSCLASSE S"
        "  WHERE E.ELEVE_ID = R.ELEVE_ID AND E.ANNEE_SCOLAIRE = :iAnnee AND E.DATE_SORTIE IS NULL"
        "  AND S.ANNEE_SCOLAIRE = :iAnneeSc AND S.CLASSE_CODE = E.CLASSE_CODE"
        "  AND COALESCE(S.SOUS_CLASSE, '') = COALESCE(E.SOUS_CLASSE, '')"
        "  AND COALESCE(S.IMPLANTATION, '') = COALESCE(E.CODE_IMPLANTATION, '')"
        "  AND S.NUMERO_SERVICE_REPAS = :iService)"));
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(jour));
    // The range runs from midnight to the next midnight, so a meal stored with a time of day is
    // still found.
    q.ParamByName(QStringLiteral("dLendemain")).SetAsDateTime(DateOnly(jour) + 1);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("iAnneeSc")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("iService")).SetAsInteger(numeroService);
    q.Open();
    return GlobalParams.NBR_RESERV - int(q.Fields(0).AsInteger());
}

// Same calculation for the meal types under FLG_LIMITATION, against NBR_RESER2. It covers the
// whole day with no split by service and does not look at the pupils' enrolment. Here too the
// result goes below zero when the limit is exceeded.
int TEcole::GetPlacesRepasLimitesRestantes(TDateTime jour)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE R, REPAS_TYPE T"
                               " WHERE R.DATE_REPAS >= :dJour AND R.DATE_REPAS < :dLendemain"
                               " AND R.REPAS_TYPE_ID = T.REPAS_TYPE_ID AND T.FLG_LIMITATION = 1"
                               " AND R.ELEVE_ID <> 0"));
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(jour));
    q.ParamByName(QStringLiteral("dLendemain")).SetAsDateTime(DateOnly(jour) + 1);
    q.Open();
    return GlobalParams.NBR_RESER2 - int(q.Fields(0).AsInteger());
}

// Gathers the service numbers from both the Classes2 list and the classes, each kept once. Numbers
// of zero or less are left out.
void TEcole::GetListeServicesRepas(QStringList &liste)
{
    liste.clear();
    const auto ajoute = [&](int n) {
        if (n > 0 && !liste.contains(QString::number(n)))
            liste << QString::number(n);
    };
    const TClasses2 *classes2 = GetClasses2();
    for (int i = 0; i < classes2->Count(); ++i)
        ajoute(classes2->GetItem(i)->NUM_SERVICE);
    for (int i = 0; i < NbClasses(); ++i)
        ajoute(GetClasse(i)->GetNumeroServiceRepas());
    // As texts, as the windows list them: "10" before "2".
    liste.sort();
}

// Counts the entries that have a service, not the distinct services: two classes on service 1 add
// 2. The result can therefore be larger than the list from GetListeServicesRepas.
int TEcole::GetNbServicesRepas()
{
    int n = 0;
    const TClasses2 *classes2 = GetClasses2();
    for (int i = 0; i < classes2->Count(); ++i)
        n += classes2->GetItem(i)->NUM_SERVICE > 0 ? 1 : 0;
    for (int i = 0; i < NbClasses(); ++i)
        n += GetClasse(i)->GetNumeroServiceRepas() > 0 ? 1 : 0;
    return n;
}

// Lists the services of the given pupils once each, in order of first appearance and unsorted. A
// pupil without a class is listed under "0".
void TEcole::GetServicesRepasEleves(const TEleveLines &eleves, QStringList &resultat)
{
    resultat.clear();
    for (const auto &ligne : eleves) {
        const TEleve *e = ligne.second;
        const QString service = QString::number(e && e->Classe ? e->Classe->GetNumeroServiceRepas() : 0);
        if (!resultat.contains(service))
            resultat << service;
    }
}

// Keeps the order of the given lines but rebuilds each key from ELEVE_ID, whatever key the line
// had. Lines without a pupil, and pupils without a class, are dropped.
void TEcole::GetElevesServiceRepas(const TEleveLines &eleves, int numeroService, TEleveLines &resultat)
{
    resultat.clear();
    for (const auto &ligne : eleves) {
        TEleve *e = ligne.second;
        if (e && e->Classe && e->Classe->GetNumeroServiceRepas() == numeroService)
            resultat.append({QString::number(e->ELEVE_ID), e});
    }
}

// Zero tariffs are ignored, so 0, 3.50 and 2.80 give 2.80. When no type has a usable tariff, or
// the column is unknown, the starting value 9999 comes back, and the caller must expect it.
Currency TEcole::GetTarifMinimum(int colonne, const QList<TTypeRepas *> &types)
{
    Currency minimum = Currency::FromInt(9999);
    for (const TTypeRepas *t : types) {
        bool lu = false;
        const Currency v = StatsRepasTarif(t, colonne, &lu);
        if (lu && !v.IsZero() && v < minimum)
            minimum = v;
    }
    return minimum;
}

// Starts from zero, so an empty list, an unknown column or tariffs that are all zero return zero,
// unlike the 9999 of GetTarifMinimum.
Currency TEcole::GetTarifMaximum(int colonne, const QList<TTypeRepas *> &types)
{
    Currency maximum;
    for (const TTypeRepas *t : types) {
        bool lu = false;
        const Currency v = StatsRepasTarif(t, colonne, &lu);
        if (lu && v > maximum)
            maximum = v;
    }
    return maximum;
}

// Pupils enrolled this year with no leaving date and no outside body, whose last REPAS_SMS is old
// enough or absent. DISTINCT matters because a pupil with several study rows in the year would
// otherwise be listed several times.
void TEcole::GetElevesRappelRepasSms(QStringList &liste)
{
    liste.clear();
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT DISTINCT I.ELEVE_ID FROM INFO_ELEVE I, ETUDES E"
                               " WHERE (I.REPAS_SMS < :dRappel OR I.REPAS_SMS IS NULL)"
                               " AND I.ELEVE_ID = E.ELEVE_ID AND E.ANNEE_SCOLAIRE = :iAnnee"
                               " AND E.DATE_SORTIE IS NULL"
                               " AND (I.ORGANISME_ID IS NULL OR I.ORGANISME_ID = 0)"
                               " ORDER BY I.ELEVE_ID"));
    q.ParamByName(QStringLiteral("dRappel")).SetAsDateTime(StatsRepasRappelLimite(*this));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    StatsRepasListeIds(q, liste);
}

// Unlike the pupils' list, this one does not depend on the school year. The explicit IS NULL tests
// are needed because a comparison with NULL is never true in SQL, which would drop the members
// without a value.
void TEcole::GetPersonnelsRappelRepasSms(QStringList &liste)
{
    liste.clear();
    TQuery q(DataModule1->DBItm);
    // Active staff only: archived members get no reminder.
    q.SQL().Add(QStringLiteral("SELECT PERSONNEL_ID FROM PERSONNEL"
                               " WHERE (REPAS_SMS < :dRappel OR REPAS_SMS IS NULL)"
                               " AND (FLG_ARCHIVER = 0 OR FLG_ARCHIVER IS NULL)"
                               " ORDER BY PERSONNEL_ID"));
    q.ParamByName(QStringLiteral("dRappel")).SetAsDateTime(StatsRepasRappelLimite(*this));
    StatsRepasListeIds(q, liste);
}

// Same split by sign as GetTotauxSoldesRepas, again added to the caller's sums, but for pupils
// only. Each balance is asked from GetSoldeGarderie rather than read from the meal cache.
void TEcole::GetTotauxSoldesGarderie(Currency &debit, Currency &credit)
{
    PourChaqueEleve([&](const TEleve &e) {
        const Currency solde = e.GetSoldeGarderie();
        (solde < Currency() ? debit : credit) += solde;
    });
}
