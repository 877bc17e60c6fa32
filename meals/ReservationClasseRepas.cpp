/*
 * Turns a click in the day's meal grid into a booking, a cancellation or a change of supplement,
 * for a pupil or a staff member, and works out the icon and cell texts of their line. A click
 * first passes the time and audience tests, then removes the meal already booked, changes the
 * day's sandwich, or adds a new row. All of it works on the day collection of the context, and
 * each write runs in a transaction that tracks that collection. Pupils' changes are passed to the
 * platform once they are committed; staff changes are not sent.
 */
#include "meals/ReservationClasseRepas.h"

#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/ComputerFacts.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasServices.h"
#include "meals/Class_TypesRepas.h"
#include "meals/EchangeRepasLmv.h"
#include "meals/JourOuverture.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

const QString kReservationSoldeInsuffisant = QStringLiteral("Le solde du compte repas est insuffisant.");
const QString kReservationHeureDepassee = QStringLiteral("L'heure de réservation est dépassée.");
const QString kReservationSansSandwich = QStringLiteral("Ce supplément nécessite le choix d'un sandwich");
// The reservations made from this window (the platform's are 1 and 2).
constexpr int kTypeReservationClasse = 3;

// The day's latest reservation time is past (a time of 0:00 sets none).
bool HeureReservationDepassee(TDateTime maintenant, bool fondamental)
{
    // The limit depends on the school level, and only times of day are compared, whatever day is
    // being booked.
    const TDateTime limite = fondamental ? GlobalParams.REPA_HEURF : GlobalParams.REPA_HEURE;
    if (limite.ToTime() == QTime(0, 0))
        return false;
    // The limit itself is still in time: with 9:30:00, a click at 9:30:00 passes and one at
    // 9:30:01 does not.
    return maintenant.ToTime() > limite.ToTime();
}

bool EleveInterneReservation(TEleve &eleve)
{
    return eleve.GetEtude().CODE_INTEXT == QLatin1String("I");
}

// The parameter of the pupil's level comes first: when it is on, nobody is exempt. This serves the
// icon only; the booking goes by SoldeRefuseReservationRepas and CoutReservationEleveRepas.
bool EleveNePaiePasReservation(TEleve &eleve)
{
    const bool payant = eleve.IsFondamental() ? GlobalParams.R_IF_PAYAN : GlobalParams.R_IS_PAYAN;
    return !payant && (EleveInterneReservation(eleve) || eleve.HasOrganisme());
}

// Logs each row of the person's day about to go (all of them, or the one
// given) and deletes them, in one transaction; the rows as they were, for
// the platform. A failure is shown and leaves the day as it was.
bool SupprimeJourneeReservation(const TContexteReservationRepas &c, int personId, int kind,
                                const std::function<void()> &supprime, QList<TRepasEleve> &supprimes,
                                const TRepasEleve *seul = nullptr)
{
    TRepasDateDuJour &repas = *c.Repas;
    QList<TRepasEleve *> lignes;
    // `lignes` only feeds the log and the copies, while the deletion itself is done by `supprime`.
    // The two must cover the same rows, or a row would go without a trace or be logged while it
    // stays.
    if (seul) {
        lignes << const_cast<TRepasEleve *>(seul);
    } else {
        for (int i = 0; i < repas.Count(); ++i) {
            TRepasEleve *r = repas.GetItem(i);
            const int id = kind == kRepasKindPersonnel ? r->PERSONNEL_ID : r->ELEVE_ID;
            if (id == personId && DateOnly(r->DATE_REPAS) == DateOnly(repas.Date))
                lignes << r;
        }
    }
    supprimes.clear();
    try {
        TSaveTransaction tx;
        // Tracked before any row changes: the failure path below has no undo of its own and relies
        // on the transaction to put the day back.
        tx.Track(repas);
        WithDistributorErrors([&] {
            for (TRepasEleve *r : std::as_const(lignes)) {
                // Only a row with a positive Id is logged, but each one is copied.
                if (r->Id > 0)
                    c.Ecole->GetRepasSupprimer()->LogDeletion(*r, c.CodeUtilisateur, c.Maintenant(),
                                                             GetComputerNameStr(), c.ProfesseurId);
                // Copied by value before the deletion, because the pointers in `lignes` may no
                // longer be valid after it, while the platform still needs the rows' content.
                supprimes << *r;
            }
            supprime();
        });
        tx.Commit();
    } catch (const Exception &e) {
        // Emptied so that the caller cannot take off the platform rows that are still booked here.
        supprimes.clear();
        // EAbort is the silent exception: the action stops without a message.
        if (!dynamic_cast<const EAbort *>(&e))
            ShowError(e.Message());
        return false;
    }
    return true;
}

// Called after the commit, so the platform never hears of a removal that was rolled back.
void RetireEnLigne(const TContexteReservationRepas &c, const QList<TRepasEleve> &supprimes)
{
    if (!c.Plateforme)
        return;
    for (const TRepasEleve &r : supprimes)
        c.Plateforme->DeleteOnlineReservation(r);
}

// A new row of the day, with what every reservation of this window carries.
TRepasEleve *NouvelleReservation(const TContexteReservationRepas &c, const TTypeRepas &type)
{
    // Both numbers are drawn before the row is allocated, so a negative answer leaves nothing to
    // free. The callers turn the null result into a refusal.
    const int commande = TRepasEleves::NextNumeroCommande();
    if (commande < 0)
        return nullptr;
    const int ticket = TRepasEleves::NextNumeroTicket();
    if (ticket < 0)
        return nullptr;
    // The caller owns the row until EnregistreReservation takes it, and must first fill in the
    // person's id and the cost, which are not set here.
    auto *r = new TRepasEleve;
    r->DATE_RESERVATION = c.Maintenant();
    r->TYPE_RESERVATION = kTypeReservationClasse;
    r->VERSION_QUIO = GetVersionApplication().left(40);
    r->PROF_ID = c.ProfesseurId;
    r->CODE_USER = c.CodeUtilisateur;
    r->MACHINE_RESERVATION = GetComputerNameStr().left(250);
    r->REPAS_TYPE_ID = type.Id;
    r->DATE_REPAS = DateOnly(c.Repas->Date);
    r->ANNEE_SCOLAIRE = c.Ecole->AnneeScolaire;
    r->FLG_RESERVATION = true;
    r->NUMERO_COMMANDE = commande;
    r->LIGNE_COMMANDE = 1;
    r->NUMERO_TICKET = ticket;
    // A sandwich starts with the default supplement in its first slot; if the catalogue has none,
    // the slot keeps its initial value.
    if (type.TYPE_REPAS == kTypeRepasSandwich)
        if (TTypeRepas *defaut = c.Ecole->GetTypesRepas()->GetDefaultSupplement())
            r->TYPE_SUPPLEMENT[0] = defaut->Id;
    return r;
}

// Adds and saves the row; a failure is shown, the row freed and the day as
// it was.
bool EnregistreReservation(const TContexteReservationRepas &c, TRepasEleve *ligne)
{
    TRepasDateDuJour &repas = *c.Repas;
    try {
        TSaveTransaction tx;
        tx.Track(repas);
        repas.Add(ligne);
        WithDistributorErrors([&] { repas.Save(); });
        tx.Commit();
    } catch (const Exception &e) {
        // `tx` is already destroyed when this handler runs, and its rollback may have taken the
        // row out. The test compares pointers only, so Delete is called just when the collection
        // still holds the row.
        if (repas.Items.contains(ligne))
            repas.Delete(ligne);
        if (!dynamic_cast<const EAbort *>(&e))
            ShowError(e.Message());
        return false;
    }
    return true;
}

// Saves a changed row of the day (a sandwich's supplements).
bool EnregistreModification(const TContexteReservationRepas &c, TRepasEleve &ligne, const TRepasEleve &avant)
{
    try {
        TSaveTransaction tx;
        tx.Track(*c.Repas);
        // The row comes from FindSandwich on this same collection, so Add receives a row already
        // held, not a new one.
        c.Repas->Add(&ligne);
        WithDistributorErrors([&] { c.Repas->Save(); });
        tx.Commit();
    } catch (const Exception &e) {
        // Only the supplements and the cost are put back. A caller that changes another field of
        // the row must have it restored here too.
        ligne.TYPE_SUPPLEMENT = avant.TYPE_SUPPLEMENT;
        ligne.COUT = avant.COUT;
        if (!dynamic_cast<const EAbort *>(&e))
            ShowError(e.Message());
        return false;
    }
    return true;
}

// A null `ligne` means that nothing new was booked: only the balance goes out, as after a
// cancellation.
void EnvoieReservation(const TContexteReservationRepas &c, TRepasEleve *ligne, TEleve &eleve)
{
    if (!c.Plateforme)
        return;
    if (ligne)
        c.Plateforme->SendReservation(ligne, c.Repas);
    c.Plateforme->SendMealBalance(&eleve);
}

} // namespace

TDateTime ProchainJourReservationRepas(TEcole &ecole, TDateTime jour, TDateTime aujourdhui)
{
    TDateTime d = DateOnly(jour);
    // With REP_PRIMJ2 on, today cannot be proposed: asked for today, the search starts tomorrow.
    // Another day is taken as it is, and NextOpeningDay has the last word in both cases.
    if (GlobalParams.REP_PRIMJ2 && d == DateOnly(aujourdhui))
        d = d + 1.0;
    return NextOpeningDay(ecole, d);
}

// Keeps the catalogue's order. The pointers stay the catalogue's, so the list must not outlive it.
QList<TTypeRepas *> ColonnesReservationRepas(const TTypesRepas &types)
{
    QList<TTypeRepas *> colonnes;
    for (int i = 0; i < types.Count(); ++i)
        if (TTypeRepas *t = types.GetItem(i); !t->FLG_OBSOLETE && t->FLG_REPAS_CLASSE)
            colonnes << t;
    return colonnes;
}

QString LibelleColonneReservationRepas(const TTypeRepas &type)
{
    // A copy, because remove() changes the string in place: "Sandwich jambon" gives "jambon" and
    // the type keeps its label.
    QString libelle = type.LIBELLE;
    return libelle.remove(QStringLiteral("Sandwich")).trimmed();
}

int IconeColonneReservationRepas(const TTypeRepas &type)
{
    // Tested before the family, so a sandwich that is not a supplement gets 5 whatever its
    // TYPE_FAMILLE. The supplements go on to the switch, where an unlisted family has no icon
    // (-1).
    if (type.TYPE_REPAS == kTypeRepasSandwich && type.TYPE_SUPPLEMENT == 0)
        return 5;
    switch (type.TYPE_FAMILLE) {
    case 1:
        return 6;
    case 3:
        return 7;
    case 8:
        return 9;
    case 9:
        return 8;
    case 12:
        return 10;
    default:
        return -1;
    }
}

// Places the balance between the cheapest and the dearest priced column. With prices of 3.00 and
// 5.00, a balance of 2.00 gives 1, 4.00 gives 2 and 5.00 gives 0.
int IconeReservationRepas(Currency solde, const QList<TTypeRepas *> &colonnes, int categorie, bool nePaiePas,
                          bool aUnRepas)
{
    Currency minimum = Currency::FromString(QStringLiteral("9999"));
    Currency maximum;
    for (const TTypeRepas *t : colonnes) {
        const Currency prix = GetTarifRepas(t, categorie);
        // A column without a price is left out, or it would pull the minimum down to 0. If no
        // column has one, the minimum stays at 9999 and a smaller balance gives 1.
        if (prix.IsZero())
            continue;
        if (prix < minimum)
            minimum = prix;
        if (prix > maximum)
            maximum = prix;
    }
    int icone = solde < minimum ? 1 : solde >= maximum ? 0 : 2;
    // The later tests win: an exemption replaces the icon of the balance, and a meal already
    // booked replaces both.
    if (nePaiePas)
        icone = 0;
    if (aUnRepas)
        icone = 3;
    return icone;
}

bool SoldeRefuseReservationRepas(TEleve &eleve, Currency solde, Currency prix)
{
    if (eleve.HasOrganisme())
        return false;
    const bool fondamental = eleve.IsFondamental();
    // For a boarder the parameter of the level decides, even at a price of zero; for the others it
    // is enough that the meal costs something.
    const bool applique = EleveInterneReservation(eleve)
                              ? (fondamental ? GlobalParams.R_IF_PAYAN : GlobalParams.R_IS_PAYAN)
                              : prix > Currency();
    if (!applique)
        return false;
    const Currency plancher = Currency::FromDouble(fondamental ? GlobalParams.REPA_LIMIF : GlobalParams.REPA_LIMIT);
    // The balance may come down to the floor but not below it. With a floor of -10.00 and a
    // balance of -6.00, a meal at 4.00 is accepted (-10.00) and one at 4.50 is refused (-10.50).
    return plancher > solde - prix;
}

// The boarder's code is tested first, so with the parameter off a boarder costs nothing even with
// an organisation. Otherwise code "E" or an organisation gives the full price, and any other code
// gives zero.
Currency CoutReservationEleveRepas(TEleve &eleve, Currency prix)
{
    const QString code = eleve.GetEtude().CODE_INTEXT;
    if (code == QLatin1String("I"))
        return (eleve.IsFondamental() ? GlobalParams.R_IF_PAYAN : GlobalParams.R_IS_PAYAN) ? prix : Currency();
    if (code == QLatin1String("E") || eleve.HasOrganisme())
        return prix;
    return Currency();
}

// The special tariffs apply only with FLG_TARIF on and a TypeTarif of 1 or 2; in every other case
// the type's ordinary amount is the price.
Currency PrixReservationPersonnelRepas(const TPersonnel &personnel, const TTypeRepas &type)
{
    if (GlobalParams.FLG_TARIF) {
        if (personnel.TypeTarif == 1)
            return type.TARIF_4;
        if (personnel.TypeTarif == 2)
            return type.TARIF_6;
    }
    return type.MONTANT;
}

TIssueReservationRepas ClicReservationEleve(const TContexteReservationRepas &c, TEleve &eleve, TTypeRepas &type,
                                            bool celluleVide)
{
    TRepasDateDuJour &repas = *c.Repas;
    const TDateTime jour = DateOnly(repas.Date);
    // Only the teacher mode is held to the time limit.
    if (c.ModeProfesseur && HeureReservationDepassee(c.Maintenant(), eleve.IsFondamental())) {
        ShowWarning(kReservationHeureDepassee);
        return TIssueReservationRepas::Refuse;
    }
    // Refuses a type open to staff alone; a type with none of the three flags set passes.
    if (!type.FLG_INTERNE && !type.FLG_EXTERNE && type.FLG_PERSONNEL) {
        ShowWarning(QStringLiteral("Ce choix est réservé au membre du personnel."));
        return TIssueReservationRepas::Refuse;
    }
    const int categorie = eleve.GetCategorieTarif();
    const bool supplement = type.TYPE_SUPPLEMENT != 0;

    // A second click on a booked meal cancels it. Supplements are not rows of their own, so they
    // skip this branch and are looked up on the sandwich further down.
    if (!supplement && repas.ExisteRepasType(eleve.ELEVE_ID, type.Id, jour)) {
        TRepasEleve *ligne = repas.FindRepasType(eleve.ELEVE_ID, type.Id, jour, kRepasKindEleve);
        // Stored by another workstation since the day was read.
        if (celluleVide || !ligne)
            return TIssueReservationRepas::Relire;
        QList<TRepasEleve> supprimes;
        // A sandwich takes the pupil's whole day with it; each row goes to
        // the log and off the platform, so that no import brings it back.
        const bool journee = type.TYPE_REPAS == kTypeRepasSandwich;
        if (!SupprimeJourneeReservation(
                c, eleve.ELEVE_ID, kRepasKindEleve,
                [&] {
                    if (journee)
                        repas.SupprimeRepasJourEleve(eleve.ELEVE_ID, jour);
                    else
                        repas.SupprimeRepasEleve(eleve.ELEVE_ID, type.Id, jour);
                },
                supprimes, journee ? nullptr : ligne))
            return TIssueReservationRepas::Refuse;
        RetireEnLigne(c, supprimes);
        EnvoieReservation(c, nullptr, eleve);
        return TIssueReservationRepas::Fait;
    }

    if (supplement) {
        TRepasEleve *sandwich = repas.FindSandwich(eleve.ELEVE_ID, c.Ecole->GetTypesRepas(), jour, kRepasKindEleve);
        if (!sandwich) {
            ShowInfo(kReservationSansSandwich);
            return TIssueReservationRepas::Refuse;
        }
        // The sandwich is changed in place inside the day collection; this copy lets
        // EnregistreModification undo the change if the save fails.
        const TRepasEleve avant = *sandwich;
        const Currency prix = TRepasEleves::GetTarif(&type, categorie);
        // The click toggles. Taking a supplement of 0.50 off a row at 4.50 leaves 4.00, and a row
        // that costs 0 stays at 0 instead of going negative.
        if (sandwich->HasSupplement(type.Id)) {
            RepasRetireSupplement(sandwich, type.Id);
            // The supplement's price goes with it.
            sandwich->COUT = std::max(Currency(), sandwich->COUT - prix);
        } else {
            // The balance is tested only when adding, and before the row is touched, so a refusal
            // has nothing to undo. A free supplement skips the test, which could otherwise refuse
            // a boarder at a price of zero.
            if (!prix.IsZero() && SoldeRefuseReservationRepas(eleve, eleve.GetSoldeRepas(), prix)) {
                ShowWarning(kReservationSoldeInsuffisant);
                return TIssueReservationRepas::Refuse;
            }
            RepasAjouteSupplement(sandwich, type.Id);
            sandwich->COUT = sandwich->COUT + prix;
        }
        if (!EnregistreModification(c, *sandwich, avant))
            return TIssueReservationRepas::Refuse;
        EnvoieReservation(c, sandwich, eleve);
        return TIssueReservationRepas::Fait;
    }

    // Without REP_MULRES a day holds one booking, so the pupil's other rows are logged, deleted
    // and taken off the platform before the new one is made.
    if (!GlobalParams.REP_MULRES && repas.FindRepasDuJour(eleve.ELEVE_ID, kRepasKindEleve, jour)) {
        QList<TRepasEleve> supprimes;
        if (!SupprimeJourneeReservation(
                c, eleve.ELEVE_ID, kRepasKindEleve, [&] { repas.SupprimeRepasJourEleve(eleve.ELEVE_ID, jour); },
                supprimes))
            return TIssueReservationRepas::Refuse;
        RetireEnLigne(c, supprimes);
        EnvoieReservation(c, nullptr, eleve);
    }
    const Currency prix = GetTarifRepas(&type, categorie);
    if (SoldeRefuseReservationRepas(eleve, eleve.GetSoldeRepas(), prix)) {
        ShowWarning(kReservationSoldeInsuffisant);
        return TIssueReservationRepas::Refuse;
    }
    TRepasEleve *ligne = NouvelleReservation(c, type);
    if (!ligne)
        return TIssueReservationRepas::Refuse;
    ligne->ELEVE_ID = eleve.ELEVE_ID;
    // A pupil with an organisation gets a row already marked as billed, which the counts by
    // billing mode then class with the billed meals.
    ligne->FLG_FACTURER = eleve.HasOrganisme();
    ligne->COUT = CoutReservationEleveRepas(eleve, prix);
    // On failure the row has been freed, so `ligne` must not be used after a false answer.
    if (!EnregistreReservation(c, ligne))
        return TIssueReservationRepas::Refuse;
    EnvoieReservation(c, ligne, eleve);
    return TIssueReservationRepas::Fait;
}

// Follows the same three ways as the pupil's click, with the staff ids and deletions.
TIssueReservationRepas ClicReservationPersonnel(const TContexteReservationRepas &c, TPersonnel &personnel,
                                                TTypeRepas &type)
{
    TRepasDateDuJour &repas = *c.Repas;
    const TDateTime jour = DateOnly(repas.Date);
    const int id = personnel.Id;
    // Staff go by the limit that is not the "fondamental" one, REPA_HEURE.
    if (c.ModeProfesseur && HeureReservationDepassee(c.Maintenant(), false)) {
        ShowWarning(kReservationHeureDepassee);
        return TIssueReservationRepas::Refuse;
    }
    if (!type.FLG_PERSONNEL) {
        ShowWarning(QStringLiteral("Ce choix est réservé aux élèves."));
        return TIssueReservationRepas::Refuse;
    }
    const bool supplement = type.TYPE_SUPPLEMENT != 0;
    if (!supplement && repas.ExisteRepasPersonnelType(id, type.Id, jour)) {
        TRepasEleve *ligne = repas.FindRepasType(id, type.Id, jour, kRepasKindPersonnel);
        if (!ligne)
            return TIssueReservationRepas::Relire;
        // As for a pupil, cancelling a sandwich clears the person's whole day, so no single row is
        // passed and all are logged.
        const bool journee = type.TYPE_REPAS == kTypeRepasSandwich;
        QList<TRepasEleve> supprimes;
        if (!SupprimeJourneeReservation(
                c, id, kRepasKindPersonnel,
                [&] {
                    if (journee)
                        repas.SupprimeRepasJourPersonnel(id, jour);
                    else
                        repas.SupprimeRepasPersonnel(id, type.Id, jour);
                },
                supprimes, journee ? nullptr : ligne))
            return TIssueReservationRepas::Refuse;
        return TIssueReservationRepas::Fait;
    }
    if (supplement) {
        TRepasEleve *sandwich = repas.FindSandwich(id, c.Ecole->GetTypesRepas(), jour, kRepasKindPersonnel);
        if (!sandwich) {
            ShowInfo(kReservationSansSandwich);
            return TIssueReservationRepas::Refuse;
        }
        const TRepasEleve avant = *sandwich;
        // The choice replaces what the first slot held, where the pupil's click toggles. The cost
        // of the row stays as it was, so no balance is tested.
        sandwich->TYPE_SUPPLEMENT[0] = type.Id;
        return EnregistreModification(c, *sandwich, avant) ? TIssueReservationRepas::Fait
                                                            : TIssueReservationRepas::Refuse;
    }
    if (!GlobalParams.REP_MULRES && repas.FindRepasDuJour(id, kRepasKindPersonnel, jour)) {
        QList<TRepasEleve> supprimes;
        if (!SupprimeJourneeReservation(
                c, id, kRepasKindPersonnel, [&] { repas.SupprimeRepasJourPersonnel(id, jour); }, supprimes))
            return TIssueReservationRepas::Refuse;
    }
    // Free meals are booked at zero and skip the balance test, so they pass even when the account
    // is already below the floor. For the others the floor itself is still allowed, as for pupils.
    const Currency prix = personnel.RepasGratuit ? Currency() : PrixReservationPersonnelRepas(personnel, type);
    if (!personnel.RepasGratuit &&
        Currency::FromDouble(GlobalParams.REPA_LIMIT) > personnel.GetSoldeRepas() - prix) {
        ShowWarning(kReservationSoldeInsuffisant);
        return TIssueReservationRepas::Refuse;
    }
    TRepasEleve *ligne = NouvelleReservation(c, type);
    if (!ligne)
        return TIssueReservationRepas::Refuse;
    ligne->PERSONNEL_ID = id;
    ligne->COUT = prix;
    return EnregistreReservation(c, ligne) ? TIssueReservationRepas::Fait : TIssueReservationRepas::Refuse;
}

namespace {

bool AUnRepasDuJour(const TContexteReservationRepas &c, int personId, bool personnel)
{
    // DateOnly drops the time on both sides, so the two values are whole days and comparing them
    // for equality is exact.
    const double jour = DateOnly(c.Repas->Date).Value();
    for (int i = 0; i < c.Repas->Count(); ++i) {
        const TRepasEleve *r = c.Repas->GetItem(i);
        if ((personnel ? r->PERSONNEL_ID : r->ELEVE_ID) == personId && DateOnly(r->DATE_REPAS).Value() == jour)
            return true;
    }
    return false;
}

} // namespace

int IconeReservationEleve(const TContexteReservationRepas &c, TEleve &eleve, const QList<TTypeRepas *> &colonnes)
{
    return IconeReservationRepas(eleve.GetSoldeRepas(), colonnes, eleve.GetCategorieTarif(),
                                 EleveNePaiePasReservation(eleve), AUnRepasDuJour(c, eleve.ELEVE_ID, false));
}

// Staff are given category 0 and no exemption, so their icon depends on the balance, the prices
// and a meal already booked.
int IconeReservationPersonnel(const TContexteReservationRepas &c, const TPersonnel &personnel,
                              const QList<TTypeRepas *> &colonnes)
{
    return IconeReservationRepas(personnel.GetSoldeRepas(), colonnes, 0, false,
                                 AUnRepasDuJour(c, personnel.Id, true));
}

QStringList CellulesReservationRepas(const TContexteReservationRepas &c, int personId, bool personnel,
                                     const QList<TTypeRepas *> &colonnes)
{
    const TRepasDateDuJour &repas = *c.Repas;
    const double jour = DateOnly(repas.Date).Value();
    // The person's rows of the day are picked out once, so that each column searches only those.
    QList<const TRepasEleve *> lignes;
    for (int i = 0; i < repas.Count(); ++i) {
        const TRepasEleve *r = repas.GetItem(i);
        if ((personnel ? r->PERSONNEL_ID : r->ELEVE_ID) == personId && DateOnly(r->DATE_REPAS).Value() == jour)
            lignes << r;
    }
    // Gives one text per column, in the order of `colonnes`; an empty text means not booked, so
    // the positions always match the grid.
    QStringList cellules;
    for (const TTypeRepas *t : colonnes) {
        bool present = false;
        // A supplement is sought among those carried by the day's rows, another type by the row's
        // own type. One sandwich row with a supplement can therefore fill two cells.
        for (const TRepasEleve *r : std::as_const(lignes))
            if (t->TYPE_SUPPLEMENT != 0 ? r->HasSupplement(t->Id) : r->REPAS_TYPE_ID == t->Id) {
                present = true;
                break;
            }
        cellules << (present ? LibelleColonneReservationRepas(*t) : QString());
    }
    return cellules;
}
