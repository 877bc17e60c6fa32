// What the scanners, tablets and kiosks bring back to the school year: meals,
// midday absences and meal presences.

#include "absences/Class_AbsencesMidi.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasServices.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"

#include <memory>

namespace {

// The five recording operations differ only by their rules; one routine
// applies them.
enum class ScansMode { Scan, ScanSupplements, Synchro, ScanPersonnel, SynchroPersonnel };

// The callers fill this by member name, and C++ wants those names in declaration order. One of
// eleve and personnel is set, according to the mode. The supplements are only pointed to, so they
// must outlive the call.
struct ScansDemande
{
    ScansMode mode = ScansMode::Scan;
    TEleve *eleve = nullptr;
    TPersonnel *personnel = nullptr;
    // Zero asks for the scanner's default type, SCAN_REPA1.
    int repasTypeId = 0;
    TDateTime date;
    int borneId = 0;
    const TEcole::TSupplementsIds *supplements = nullptr;
    bool reservation = false;
};

// Created at the first request and kept in the school year's cache, so later calls work on the
// same collection.
TAbsencesMidi *ScansAbsencesMidi(TEcole &ecole)
{
    return ecole.Cache(TCacheEcole::AbsencesMidi).GetOrCreate<TAbsencesMidi>([] {
        return std::make_unique<TAbsencesMidi>();
    });
}

TPresencesRepas *ScansPresences(TEcole &ecole)
{
    // The collection is bounded by the first and last day of the school year; the yearly amount
    // further down reads its limits back from it.
    return ecole.Cache(TCacheEcole::PresencesRepas).GetOrCreate<TPresencesRepas>([&ecole] {
        return std::make_unique<TPresencesRepas>(nullptr, ecole.GetDateDebutAnnee(), ecole.GetDateFinAnnee());
    });
}

bool ScansEstInterne(TEleve *eleve)
{
    return eleve->GetEtude().CODE_INTEXT.trimmed() == QLatin1String("I");
}

// COUT before the free-meal rules: the base price, or with prices by tariff
// the pupil's category (1 to 3) or the staff member's tariff (1 or 2); any
// other category costs nothing.
Currency ScansPrix(const TTypeRepas &type, const ScansDemande &d)
{
    // Without prices by tariff, pupils and staff pay the same base price and their category is not
    // looked at.
    if (!GlobalParams.FLG_TARIF)
        return type.MONTANT;
    // Tested before the pupil because d.eleve is null for a staff request.
    if (d.personnel) {
        switch (d.personnel->TypeTarif) {
        case 1:
            return type.TARIF_4;
        case 2:
            return type.TARIF_6;
        default:
            return Currency();
        }
    }
    const int categorie = d.eleve->GetCategorieTarif();
    return categorie >= kCategorieMaternelle && categorie <= kCategorieSecondaire ? GetTarifRepas(&type, categorie)
                                                                                    : Currency();
}

bool ScansGratuit(const ScansDemande &d)
{
    // A plain scan is free for any boarder. The two other pupil modes keep the price of a boarder
    // who has an organisme, since there is somebody to charge it to.
    switch (d.mode) {
    case ScansMode::Scan:
        return ScansEstInterne(d.eleve);
    case ScansMode::ScanSupplements:
    case ScansMode::Synchro:
        return ScansEstInterne(d.eleve) && !d.eleve->HasOrganisme();
    case ScansMode::ScanPersonnel:
    case ScansMode::SynchroPersonnel:
        return d.personnel->RepasGratuit;
    }
    return false;
}

bool ScansDoublon(const TRepasEleves &repas, const ScansDemande &d, int personId, int typeId, TDateTime jour)
{
    // A plain scan allows one meal a day whatever its type; the other modes allow one of each
    // type. With MULTI_SCAN the synchronised modes accept repeats, while direct scans go on
    // refusing them.
    switch (d.mode) {
    case ScansMode::Scan:
        return repas.ExisteRepas(personId, jour);
    case ScansMode::ScanSupplements:
        return repas.ExisteRepasType(personId, typeId, jour);
    case ScansMode::ScanPersonnel:
        return repas.ExisteRepasPersonnelType(personId, typeId, jour);
    case ScansMode::Synchro:
        return !GlobalParams.MULTI_SCAN && repas.ExisteRepasType(personId, typeId, jour);
    case ScansMode::SynchroPersonnel:
        return !GlobalParams.MULTI_SCAN && repas.ExisteRepasPersonnelType(personId, typeId, jour);
    }
    return false;
}

// False means nothing was recorded: nobody given, no meal types, a duplicate or a refused save. A
// missing or unknown meal type throws instead, because that is a setting to correct and not a
// matter of the person scanned.
bool ScansEnregistre(TEcole &ecole, const ScansDemande &d)
{
    if (!d.eleve && !d.personnel)
        return false;
    TTypesRepas *types = ecole.GetTypesRepas();
    if (!types || types->Count() == 0)
        return false;
    const int typeId = d.repasTypeId != 0 ? d.repasTypeId : GlobalParams.SCAN_REPA1;
    if (typeId == 0)
        throw ENoRepasTypeDefiniPourScan(
            QStringLiteral("Aucun type de repas par défaut n'est attribué au scanner."));
    const TTypeRepas *type = types->FindById(typeId);
    if (!type)
        throw ENoRepasTypeDefiniPourScan(
            QStringLiteral("Le type de repas attribué n'existe pas dans la liste des repas."));

    const bool personnel = d.personnel != nullptr;
    const int personId = personnel ? d.personnel->Id : d.eleve->ELEVE_ID;
    // The time is dropped so that the duplicate test and the stored row speak of the same day:
    // scans at 11:58 and 12:40 both become that day.
    const TDateTime jour = DateOnly(d.date);
    // Holds the meals of this one person, and serves both to look for a duplicate and to save the
    // new row. The third argument tells a pupil from a staff member, whose ids are separate.
    TRepasElevesReduit repas(ecole.AnneeScolaire, personId, !personnel, ecole.AnneePassee);
    if (ScansDoublon(repas, d, personId, typeId, jour))
        return false;

    auto row = std::make_unique<TRepasEleve>();
    // One of the two ids is always 0; that is how a row shows whether it belongs to a pupil or to
    // a staff member.
    row->ELEVE_ID = personnel ? 0 : personId;
    row->PERSONNEL_ID = personnel ? personId : 0;
    row->DATE_REPAS = jour;
    row->REPAS_TYPE_ID = typeId;
    row->BORNE_ID = d.borneId;
    row->TYPE_REPAS_PRIS = 2;
    row->DATE_REPAS_PRIS = Clock::Now();
    row->CODE_USER = ecole.CodeUtilisateur.left(10);
    // Only the two direct pupil scans note the computer; the synchronised and staff modes leave
    // the field as it was created.
    if (d.mode == ScansMode::Scan || d.mode == ScansMode::ScanSupplements)
        row->MACHINE_PRIS = GetComputerNameStr();
    if (d.supplements)
        row->TYPE_SUPPLEMENT = *d.supplements;
    // The free-meal rule comes first, so a free meal costs zero whatever the tariff says.
    row->COUT = ScansGratuit(d) ? Currency() : ScansPrix(*type, d);
    row->FLG_FACTURER = personnel ? d.personnel->Facturer : d.eleve->HasOrganisme();
    row->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
    switch (d.mode) {
    case ScansMode::Scan:
        // Both flags take the same value: set when TABL_RESER is 1, cleared for any other setting.
        row->FLG_REPAS_PRIS = row->FLG_RESERVATION = GlobalParams.TABL_RESER == 1;
        break;
    case ScansMode::ScanSupplements:
    case ScansMode::ScanPersonnel:
        // Here the reservation depends on the value 2, and FLG_REPAS_PRIS is not touched.
        row->FLG_RESERVATION = GlobalParams.TABL_RESER == 2;
        break;
    case ScansMode::Synchro:
    case ScansMode::SynchroPersonnel:
        // A synchronised row is either a reservation or a meal taken, never both: the device says
        // which, and TABL_RESER plays no part.
        row->FLG_RESERVATION = d.reservation;
        row->FLG_REPAS_PRIS = !d.reservation;
        break;
    }
    // The collection takes the row over, hence the release; row must not be used after this.
    repas.Add(row.release());
    return repas.Save();
}

} // namespace

bool TEcole::AjouteAbsenceMidi(TEleve *eleve, TDateTime date)
{
    if (!eleve)
        return false;
    // The handlers are tried in order, so the refusal has to stand before the general one, which
    // would otherwise turn it into a plain false.
    try {
        return ScansAbsencesMidi(*this)->AjouteAbsenceMidi(eleve->ELEVE_ID, date);
    } catch (const EDroitRefuse &) {
        // A refusal is the user's to read, not a failed mark.
        throw;
    } catch (const Exception &) {
        return false;
    }
}

void TEcole::GetElevesAbsentsMidi(QList<TEleve *> &liste, TDateTime date)
{
    // Pupils are added to liste without clearing it, so a caller can gather several days. An id
    // that matches no pupil of the year is passed over.
    QStringList ids;
    ScansAbsencesMidi(*this)->ListElevesDuJour(ids, date);
    for (const QString &id : ids)
        if (TEleve *eleve = GetEleveById(id.toInt()))
            liste.append(eleve);
}

void TEcole::GetElevesPresencesRepas(QList<TEleve *> &liste, TDateTime date)
{
    QStringList ids;
    ScansPresences(*this)->ListElevesDuJour(ids, date);
    for (const QString &id : ids)
        if (TEleve *eleve = GetEleveById(id.toInt()))
            liste.append(eleve);
}

bool TEcole::EnregistreRepasScan(TEleve *eleve, int repasTypeId, TDateTime date, int borneId)
{
    // A plain scan carries no supplements: the pointer stays null and the row keeps its initial
    // ones.
    return ScansEnregistre(*this, {.mode = ScansMode::Scan,
                                   .eleve = eleve,
                                   .repasTypeId = repasTypeId,
                                   .date = date,
                                   .borneId = borneId});
}

bool TEcole::EnregistreRepasScanSupplements(TEleve *eleve, int repasTypeId, TDateTime date, int borneId,
                                            const TSupplementsIds &supplements)
{
    return ScansEnregistre(*this, {.mode = ScansMode::ScanSupplements,
                                   .eleve = eleve,
                                   .repasTypeId = repasTypeId,
                                   .date = date,
                                   .borneId = borneId,
                                   .supplements = &supplements});
}

bool TEcole::EnregistreRepasSynchro(TEleve *eleve, int repasTypeId, TDateTime date, int borneId,
                                    const TSupplementsIds &supplements, bool reservation)
{
    return ScansEnregistre(*this, {.mode = ScansMode::Synchro,
                                   .eleve = eleve,
                                   .repasTypeId = repasTypeId,
                                   .date = date,
                                   .borneId = borneId,
                                   .supplements = &supplements,
                                   .reservation = reservation});
}

bool TEcole::EnregistreRepasScanPersonnel(TPersonnel *personnel, int repasTypeId, TDateTime date, int borneId,
                                          const TSupplementsIds &supplements)
{
    return ScansEnregistre(*this, {.mode = ScansMode::ScanPersonnel,
                                   .personnel = personnel,
                                   .repasTypeId = repasTypeId,
                                   .date = date,
                                   .borneId = borneId,
                                   .supplements = &supplements});
}

bool TEcole::EnregistreRepasSynchroPersonnel(TPersonnel *personnel, int repasTypeId, TDateTime date, int borneId,
                                             const TSupplementsIds &supplements, bool reservation)
{
    return ScansEnregistre(*this, {.mode = ScansMode::SynchroPersonnel,
                                   .personnel = personnel,
                                   .repasTypeId = repasTypeId,
                                   .date = date,
                                   .borneId = borneId,
                                   .supplements = &supplements,
                                   .reservation = reservation});
}

void TEcole::SupprimePresenceRepas(TEleve *eleve, TDateTime date)
{
    // A null pupil is ignored without a message, and the collection is not even loaded.
    if (eleve)
        ScansPresences(*this)->SupprimePresence(eleve->ELEVE_ID, date);
}

int TEcole::GetNbPresencesRepasMois(TEleve *eleve, int mois)
{
    return eleve ? ScansPresences(*this)->CountPresencesMois(eleve->ELEVE_ID, mois) : 0;
}

Currency TEcole::GetMontantPresencesRepasMois(TEleve *eleve, int mois)
{
    // A null pupil counts 0 presences and so gives a zero amount. The price is the flat
    // PRIX_REPAS, whatever the meal type: 12 presences at 3.50 give 42.
    return GlobalParams.PRIX_REPAS * GetNbPresencesRepasMois(eleve, mois);
}

Currency TEcole::GetMontantPresencesRepasPeriode(TEleve *eleve, TDateTime debut, TDateTime fin)
{
    if (!eleve)
        return Currency();
    return GlobalParams.PRIX_REPAS * ScansPresences(*this)->CountPresencesEntre(eleve->ELEVE_ID, debut, fin);
}

Currency TEcole::GetMontantPresencesRepasAnnee(TEleve *eleve)
{
    if (!eleve)
        return Currency();
    // The period is the collection's own first to last day, so the total covers exactly the days
    // it was opened for.
    TPresencesRepas *presences = ScansPresences(*this);
    return GlobalParams.PRIX_REPAS *
           presences->CountPresencesEntre(eleve->ELEVE_ID, presences->PremierJour(), presences->DernierJour());
}

int TEcole::GetDatesPresencesRepasMois(int eleveId, int mois, QStringList &liste)
{
    // Works from the pupil's id alone, so he need not be loaded; the dates come back through
    // liste.
    ScansPresences(*this)->ListDatesMois(eleveId, mois, liste);
    return 0;
}
