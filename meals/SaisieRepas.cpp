/*
 * Enters, changes and deletes one person's meals. A price is worked out from the settings and the
 * pupil's tariff, the row is saved with the person's collection in a transaction, and only after
 * the commit are the platform's callbacks run and the year's collection brought into line.
 * VerifieSaisieRepas holds the questions put to the user; the entry functions do not repeat them,
 * so it has to be called before them. A failed save puts the collection's rows back as they were
 * and leaves the platform untold.
 */
#include "meals/SaisieRepas.h"

#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Messages.h"
#include "meals/Class_RepasServices.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

// The year's collection, when a window has loaded it, holds the saved row as
// a stored item: its documents see the row, and its own save does not write
// it again.
void SaisieRepasJointAnnee(TEcole *ecole, const TRepasEleves *pupil, const TRepasEleve &row)
{
    if (!ecole || !ecole->RepasCharges)
        return;
    TRepasEleves *annee = ecole->GetRepasEleves();
    // When both pointers name the same collection the row is already in it, and a copy would show
    // the meal twice.
    if (!annee || annee == pupil || row.Id < 0)
        return;
    if (TRepasEleve *copie = annee->FindById(row.Id)) {
        // State and LastIndex describe the copy's standing in its own collection, so they are kept
        // aside before the assignment and set again after it. A copy that was osModified stays so
        // and its collection still writes it; any other state becomes osNoChange.
        const TObjectState etat = copie->State;
        const int ligne = copie->LastIndex;
        *copie = row;
        copie->State = etat == osModified ? osModified : osNoChange;
        copie->LastIndex = ligne;
        return;
    }
    // The year's collection gets an object of its own, so removing or freeing one row never
    // touches the other.
    auto *copie = new TRepasEleve(row);
    copie->State = osNoChange;
    copie->LastIndex = -1;
    annee->Items.append(copie);
}

// Counterpart of SaisieRepasJointAnnee, run once a deletion is committed. It frees the year's own
// copy, found by Id, and does nothing when the year is not loaded or is the very collection the
// meal was deleted from.
void SaisieRepasRetireAnnee(TEcole *ecole, const TRepasEleves *pupil, int id)
{
    if (!ecole || !ecole->RepasCharges)
        return;
    TRepasEleves *annee = ecole->GetRepasEleves();
    if (!annee || annee == pupil)
        return;
    if (TRepasEleve *copie = annee->FindById(id)) {
        annee->Remove(copie);
        delete copie;
    }
}

// Only warns: the entry goes on whatever the user reads. Nothing is checked when NBR_RESERV is
// zero or less, or for a pupil without a class, since the meal service is read from the class.
void SaisieRepasPlaces(const TCompteSaisieRepas &compte, TDateTime jour, const QString &message)
{
    if (GlobalParams.NBR_RESERV <= 0 || !compte.Eleve->Classe)
        return;
    const int service = compte.Eleve->Classe->GetNumeroServiceRepas();
    if (PlacesRepasDepassees(compte.Ecole->GetPlacesRepasRestantes(service, jour)))
        ShowWarning(message);
}

void SaisieRepasRemplitSupplements(TRepasEleve &row, const TSupplementsRepas &supplements)
{
    // Cleared first because the row may be an existing one: a supplement that is no longer ticked
    // must fall back to 0.
    row.TYPE_SUPPLEMENT.fill(0);
    for (int s = 0; s < kSupplementsRepas; ++s)
        if (const TTypeRepas *sup = supplements[std::size_t(s)])
            row.TYPE_SUPPLEMENT[std::size_t(s)] = sup->Id;
}

// The pupil's collection saved in one transaction; false (shown) when the
// row was not written. The transaction gives the items their states back.
bool SaisieRepasSauve(TRepasEleves &repas, TRepasEleve *row)
{
    try {
        TSaveTransaction tx;
        tx.Track(repas);
        WithDistributorErrors([&] { repas.Save(); });
        // Save can come back without an exception while the row is still pending. Returning before
        // Commit drops the whole transaction.
        if (row->State != osNoChange)
            return false; // a missing counter: the user has been told
        tx.Commit();
        return true;
    } catch (const EAbort &) {
        // An abort stays silent. This handler must precede the one below, which would catch EAbort
        // too and show it.
        return false;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
}

// The platform is told of a saved reservation; a row it flagged to be sent
// again is written with its flag.
void SaisieRepasEnvoie(const TCompteSaisieRepas &compte, TRepasEleve *row)
{
    if (!compte.Plateforme.SendReservation)
        return;
    // The flag is read before the call because the callback may change it on the row. If it goes
    // from false to true, or back, the row is saved a second time; if it is unchanged and the row
    // is osNoChange, there is nothing to write.
    const bool echec = row->FLG_FAIL_LMV;
    compte.Plateforme.SendReservation(*row);
    if (row->FLG_FAIL_LMV == echec && row->State == osNoChange)
        return;
    compte.Repas->Add(row);
    SaisieRepasSauve(*compte.Repas, row);
}

// Comes after the sending, so that the year's copy receives the flag as the platform's answer left
// it.
void SaisieRepasTermine(const TCompteSaisieRepas &compte, TRepasEleve *row)
{
    if (compte.Plateforme.SendMealBalance)
        compte.Plateforme.SendMealBalance();
    SaisieRepasJointAnnee(compte.Ecole, compte.Repas, *row);
}

// Entry needs a shown pupil and his meals.
bool SaisieRepasCompteValide(const TCompteSaisieRepas &compte)
{
    return compte.Ecole && (compte.Eleve || compte.Personnel) && compte.Repas;
}

} // namespace

TTarifEleveRepas TarifEleveRepas(TEleve &eleve)
{
    TTarifEleveRepas t;
    t.FlgTarif = GlobalParams.FLG_TARIF;
    t.Interne = eleve.GetEtude().CODE_INTEXT == QLatin1String("I");
    t.Fondamental = eleve.IsFondamental();
    t.Organisme = eleve.HasOrganisme();
    t.PayantFondamental = GlobalParams.R_IF_PAYAN;
    t.PayantAutres = GlobalParams.R_IS_PAYAN;
    t.Categorie = eleve.GetCategorieTarif();
    return t;
}

// Meant for boarders: callers test Interne first. A primary boarder with PayantFondamental false
// still pays when Organisme is true, and PayantAutres is not looked at for him.
bool InterneRepasPayant(const TTarifEleveRepas &tarif)
{
    return (tarif.Fondamental ? tarif.PayantFondamental : tarif.PayantAutres) || tarif.Organisme;
}

Currency CoutRepasSaisi(const TTarifEleveRepas &tarif, const TTypeRepas *type,
                        const TSupplementsRepas &supplements)
{
    // Category 0 is passed when tariffs are off, whatever category the pupil has.
    const Currency prix = TRepasEleves::CalculeCout(type, supplements, tarif.FlgTarif ? tarif.Categorie : 0);
    if (!tarif.Interne || InterneRepasPayant(tarif))
        return prix;
    // A boarder who is not charged for his meals still pays for a type that is not a principal
    // one, but only when tariffs are on. With tariffs off, or without a type, his cost is zero.
    if (tarif.FlgTarif && type && !type->IsPrincipal())
        return prix;
    return {};
}

// Packs the ticked supplements to the front: null, A, null, B gives A, B, then empty slots. Those
// beyond the last slot are dropped, and so are neither stored nor priced.
TSupplementsRepas SupplementsSaisis(const QList<TTypeRepas *> &coches)
{
    TSupplementsRepas slots{};
    std::size_t n = 0;
    for (TTypeRepas *t : coches) {
        if (!t)
            continue;
        if (n == slots.size())
            break;
        slots[n++] = t;
    }
    return slots;
}

// Late only for a reservation made on the day of the meal itself, and strictly after the limit:
// with a limit of 9:30, 9:30 is in time and 9:31 is late. A reservation for another day is never
// late.
bool ReservationRepasTardive(TDateTime maintenant, TDateTime dateRepas, bool reservation, bool fondamental)
{
    if (!reservation || DateOnly(dateRepas) != DateOnly(maintenant))
        return false;
    const TDateTime limite = fondamental ? GlobalParams.REPA_HEURF : GlobalParams.REPA_HEURE;
    return maintenant.ToTime() > limite.ToTime();
}

// Maps a day to a month code within the school year, 0 when outside it. For 2023: August to
// December 2023 give 8 to 12, January to July 2024 give 1 to 7, August 2024 gives 13 and September
// 2024 gives 14. The last two need codes of their own, as 8 and 9 already stand for 2023.
int MoisCodeRepas(int anneeScolaire, TDateTime jour)
{
    const int annee = jour.Year();
    const int mois = jour.Month();
    if (annee == anneeScolaire)
        return mois >= 8 ? mois : 0;
    if (annee != anneeScolaire + 1)
        return 0;
    if (mois <= 7)
        return mois;
    if (mois == 8)
        return 13;
    return mois == 9 ? 14 : 0;
}

bool VerifieSaisieRepas(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie)
{
    if (!SaisieRepasCompteValide(compte))
        return false;
    if (!saisie.Type) {
        ShowWarning(QStringLiteral("Aucun type de repas n'existe"));
        return false;
    }
    // Compared by day, so a reservation for today passes at any hour. A meal entered as taken may
    // carry a past date.
    if (saisie.Reservation && DateOnly(Clock::Now()) > DateOnly(saisie.Date)) {
        ShowWarning(QStringLiteral("Vous ne pouvez pas réserver pour une date antérieur"));
        return false;
    }
    const TDateTime jour = DateOnly(saisie.Date);
    // A second meal of the same type on the same day is allowed, but only once the user has
    // confirmed it.
    const bool existe = compte.Eleve
                            ? compte.Repas->ExisteRepasType(compte.Eleve->ELEVE_ID, saisie.Type->Id, jour)
                            : compte.Repas->ExisteRepasPersonnelType(compte.Personnel->Id, saisie.Type->Id, jour);
    if (existe &&
        !ConfirmWithCheckBox(
            QStringLiteral("Ce repas existe déjà pour cette date voulez-vous l'ajouter ?"),
            QStringLiteral("Oui je souhaite ajouter ce repas supplémentaire pour le même jour")))
        return false;
    return true;
}

TRepasSaisi AjouteRepasSaisi(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie)
{
    TRepasSaisi res;
    TTypeRepas *type = saisie.Type;
    if (!type || !SaisieRepasCompteValide(compte))
        return res;
    const TDateTime jour = DateOnly(saisie.Date);
    if (type->TYPE_REPAS == kTypeRepasRepas)
        SaisieRepasPlaces(
            compte, jour,
            QStringLiteral("Attention avec l'ajout de ce repas le nombre de places disponible est "
                           "dépassées."));
    // Numbers first: a missing counter (shown) leaves nothing written.
    const int commande = TRepasEleves::NextNumeroCommande();
    if (commande < 0)
        return res;
    const int ticket = TRepasEleves::NextNumeroTicket();
    if (ticket < 0)
        return res;

    // One reading of the clock serves both the registration time and the time of taking or
    // reserving, so the two agree on a new row.
    const TDateTime maintenant = Clock::Now();
    auto *r = new TRepasEleve;
    r->ELEVE_ID = compte.Eleve->ELEVE_ID;
    r->DATE_REPAS = jour;
    r->DATE_ENREGISTREMENT = maintenant;
    r->REPAS_TYPE_ID = type->Id;
    r->CODE_USER = compte.Ecole->CodeUtilisateur;
    r->VERSION_QUIO = GetVersionApplication();
    // The stored supplements and the price come from the same packed slots, so a supplement that
    // found no room is not charged.
    const TSupplementsRepas supplements = SupplementsSaisis(saisie.Supplements);
    SaisieRepasRemplitSupplements(*r, supplements);
    const TTarifEleveRepas tarif = TarifEleveRepas(*compte.Eleve);
    r->COUT = CoutRepasSaisi(tarif, type, supplements);
    r->FLG_FACTURER = tarif.Organisme;
    r->ANNEE_SCOLAIRE = compte.Repas->AnneeScolaire;
    RemplitPriseRepasSaisi(*r, saisie, maintenant, commande, ticket);

    compte.Repas->Add(r);
    // The refused row has to leave the collection before it is freed; otherwise the next save
    // would meet a dangling pointer.
    if (!SaisieRepasSauve(*compte.Repas, r)) {
        compte.Repas->Remove(r);
        delete r;
        return res;
    }
    // Sent once written: a meal that failed to save is not on the platform.
    if (r->FLG_RESERVATION)
        SaisieRepasEnvoie(compte, r);
    SaisieRepasTermine(compte, r);
    res.Repas = r;
    res.MoisCode = MoisCodeRepas(compte.Repas->AnneeScolaire, r->DATE_REPAS);
    // The clock is read again, so the deadline is judged once the meal is saved and sent. The
    // reservation stands; the user is only asked to tell the kitchen.
    if (ReservationRepasTardive(Clock::Now(), jour, saisie.Reservation, tarif.Fondamental))
        ShowWarning(
            QStringLiteral("La réservation a été éffectuée après l'heure autorisée.\n\rVeuillez en informer "
                           "le personnel de cuisine."));
    return res;
}

TRepasSaisi ModifieRepasSaisi(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie,
                              TRepasEleve *repas)
{
    TRepasSaisi res;
    TTypeRepas *type = saisie.Type;
    if (!type || !repas || !SaisieRepasCompteValide(compte))
        return res;
    const TDateTime jour = DateOnly(saisie.Date);
    // A meal that keeps its day and its type takes no further place, so changing only its
    // supplements does not raise the warning.
    if (type->TYPE_REPAS == kTypeRepasRepas &&
        (jour != DateOnly(repas->DATE_REPAS) || type->Id != repas->REPAS_TYPE_ID))
        SaisieRepasPlaces(compte, jour,
                          QStringLiteral("Attention avec la modification de ce repas le nombre de places "
                                         "disponible est dépassées."));
    // This copy gives the old month, restores the fields if the save fails, and tells the platform
    // which reservation to withdraw.
    const TRepasEleve avant = *repas;
    // Read before the date is overwritten, so that both months are known: a meal moved from 30
    // November to 1 December gives 11 here and 12 in MoisCode. It is set even when the save fails.
    res.AncienMoisCode = MoisCodeRepas(compte.Repas->AnneeScolaire, avant.DATE_REPAS);

    // DATE_ENREGISTREMENT is left to the save: it stamps the row now, and the
    // stamp read is what tells whether another workstation wrote it since.
    repas->DATE_REPAS = jour;
    repas->REPAS_TYPE_ID = type->Id;
    repas->CODE_USER = compte.Ecole->CodeUtilisateur;
    const TSupplementsRepas supplements = SupplementsSaisis(saisie.Supplements);
    SaisieRepasRemplitSupplements(*repas, supplements);
    const TTarifEleveRepas tarif = TarifEleveRepas(*compte.Eleve);
    repas->COUT = CoutRepasSaisi(tarif, type, supplements);
    repas->FLG_FACTURER = tarif.Organisme;
    repas->ANNEE_SCOLAIRE = compte.Repas->AnneeScolaire;
    // Turns a meal already taken into a reservation. The reverse is not done: without Reservation
    // both flags keep their values.
    if (saisie.Reservation) {
        repas->FLG_REPAS_PRIS = false;
        repas->FLG_RESERVATION = true;
    }
    if (saisie.RestoId > 0)
        (saisie.Reservation ? repas->RESERVATION_FOR_RESTO_ID : repas->BORNE_ID) = saisie.RestoId;

    compte.Repas->Add(repas);
    if (!SaisieRepasSauve(*compte.Repas, repas)) {
        *repas = avant;
        return res;
    }
    // Withdrawn with the old values, since the row now carries the new day and type; the changed
    // reservation is sent afterwards.
    if (compte.Plateforme.DeleteOnlineReservation)
        compte.Plateforme.DeleteOnlineReservation(avant);
    if (repas->FLG_RESERVATION)
        SaisieRepasEnvoie(compte, repas);
    SaisieRepasTermine(compte, repas);
    res.Repas = repas;
    res.MoisCode = MoisCodeRepas(compte.Repas->AnneeScolaire, repas->DATE_REPAS);
    return res;
}

bool SupprimeRepasSaisi(const TCompteSaisieRepas &compte, TRepasEleve *repas)
{
    if (!SaisieRepasCompteValide(compte))
        return false;
    if (!repas || repas->Id < 0 || !compte.Repas->Items.contains(repas)) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un repas."));
        return false;
    }
    if (!ConfirmDeletion())
        return false;
    // All that the undo and the later steps need is taken now, because Delete and Save alter the
    // collection and the row. After the commit only these copies are used, not the pointer.
    const int at = int(compte.Repas->Items.indexOf(repas));
    const TObjectState etat = repas->State;
    const int id = repas->Id;
    const bool reservation = repas->FLG_RESERVATION;
    const TRepasEleve copie = *repas;
    try {
        // The log row and the deletion land together.
        TSaveTransaction tx;
        tx.Track(*compte.Repas);
        WithDistributorErrors([&] {
            compte.Ecole->GetRepasSupprimer()->LogDeletion(*repas, compte.Ecole->CodeUtilisateur,
                                                           Clock::Now(), GetComputerNameStr(), 0);
            compte.Repas->Delete(repas);
            compte.Repas->Save();
        });
        // A row still in Deleted after the save was not found in the database. Throwing here skips
        // the commit, so the log row goes as well and no deletion is recorded that did not happen.
        if (compte.Repas->Deleted.contains(repas))
            throw EDistributor(
                QStringLiteral("Le repas n° %1 n'a pas été trouvé : rien n'a été supprimé.").arg(id));
        tx.Commit();
    } catch (const Exception &e) {
        // The rollback gave the row back: so does the collection.
        compte.Repas->Deleted.removeOne(repas);
        // Put back at its former place, so the displayed order does not change; qMin keeps the
        // index valid if the list has become shorter.
        if (!compte.Repas->Items.contains(repas))
            compte.Repas->Items.insert(qMin(at, int(compte.Repas->Items.size())), repas);
        repas->Id = id;
        repas->State = etat;
        if (!dynamic_cast<const EAbort *>(&e))
            ShowError(e.Message());
        return false;
    }
    SaisieRepasRetireAnnee(compte.Ecole, compte.Repas, id);
    if (reservation && compte.Plateforme.DeleteOnlineReservation)
        compte.Plateforme.DeleteOnlineReservation(copie);
    if (compte.Plateforme.SendMealBalance)
        compte.Plateforme.SendMealBalance();
    return true;
}

void RemplitSupplementsRepasSaisi(TRepasEleve &row, const TSupplementsRepas &supplements)
{
    SaisieRepasRemplitSupplements(row, supplements);
}

void JointRepasSaisiAnnee(TEcole *ecole, const TRepasEleves *personne, const TRepasEleve &row)
{
    SaisieRepasJointAnnee(ecole, personne, row);
}

// Marks a row as taken now or as reserved, with the time and machine of that one event; the fields
// of the other event are left alone. The caller supplies the clock reading and the numbers, so a
// missing counter is dealt with before a row exists.
void RemplitPriseRepasSaisi(TRepasEleve &row, const TSaisieRepas &saisie, TDateTime maintenant, int commande,
                            int ticket)
{
    row.FLG_REPAS_PRIS = true;
    if (!saisie.Reservation) {
        row.DATE_REPAS_PRIS = maintenant;
        row.TYPE_REPAS_PRIS = 3;
        row.MACHINE_PRIS = GetComputerNameStr();
    } else {
        row.FLG_REPAS_PRIS = false;
        row.FLG_RESERVATION = true;
        row.DATE_RESERVATION = maintenant;
        row.TYPE_RESERVATION = kTypeReservationCompte;
        row.MACHINE_RESERVATION = GetComputerNameStr();
    }
    // The same RestoId goes to one of two fields depending on the kind of entry; zero or less
    // means no choice, and the field keeps its value.
    if (saisie.RestoId > 0)
        (saisie.Reservation ? row.RESERVATION_FOR_RESTO_ID : row.BORNE_ID) = saisie.RestoId;
    row.NUMERO_COMMANDE = commande;
    row.LIGNE_COMMANDE = 1;
    row.NUMERO_TICKET = ticket;
}
