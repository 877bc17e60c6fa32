/*
 * Turns the school's settings and one person's record into verdicts on what he may order, for
 * which days and at what cost. ReglesDepuisParametres and the two person builders read
 * GlobalParams and the model objects and copy what they need into plain structs; the other
 * functions work from those copies and their arguments and keep nothing between calls. A changed
 * balance or setting therefore counts only once the structs are built again. Type and restaurant
 * filters feed the menu, the deadline and places rules feed the day buttons, and the balance rules
 * compare a cost with SoldeMinimum, through SoldeAccepte or, for the extras, in ShowExtrasSummary.
 */
#include "kiosks/terminal/ReglesTerminal.h"

#include "core/GlobalRecords.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "meals/Class_TypesRepas.h"
#include "meals/JourOuverture.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QHash>
#include <QLocale>
#include <QtGlobal>

const QString kMessageSoldeInsuffisant = QStringLiteral("Solde insuffisant");
const QString kMessageMaxExtra = QStringLiteral("Nombre maximum d'extra par jour atteint");
const QString kMessageAucunExtra = QStringLiteral("Aucun extra sélectionné");
const QString kMessageAucunRepasDisponible =
    QStringLiteral("Aucun repas n'est disponible pour vous. Veuillez contacter la direction");
const QString kMessageChoixDepasse =
    QStringLiteral("Ce jour ne peut plus être commandé. Veuillez choisir une autre date.");

namespace {

// Milliseconds since midnight, so that 10:00 read back from the database is
// not "later" than 10:00.
qint64 ReglesTerminalHeureMs(TDateTime t)
{
    // A TDateTime counts in days, so 10:00 is the fraction 10/24 and gives 36,000,000. Rounding to
    // whole milliseconds absorbs the tiny differences a fraction picks up when it is attached to a
    // large day number.
    return qRound64((t - DateOnly(t)) * 86'400'000.0);
}

bool ReglesTerminalServiParRestaurant(const TTypeRepas &type, int restaurant)
{
    // A slot of 0 is empty. The r > 0 test keeps restaurant 0 from matching an empty slot.
    for (int r : {type.RESTO_ID_1, type.RESTO_ID_2, type.RESTO_ID_3, type.RESTO_ID_4})
        if (r > 0 && r == restaurant)
            return true;
    return false;
}

bool ReglesTerminalSansRestaurant(const TTypeRepas &type)
{
    return type.RESTO_ID_1 == 0 && type.RESTO_ID_2 == 0 && type.RESTO_ID_3 == 0 && type.RESTO_ID_4 == 0;
}

// Supplements share TYPE_REPAS with the sandwiches and differ by a TYPE_SUPPLEMENT from 1 to 5
// (see CollectSupplements); 0 is the sandwich itself.
bool ReglesTerminalEstSandwich(const TTypeRepas &type)
{
    return type.TYPE_REPAS == kTypeRepasSandwich && type.TYPE_SUPPLEMENT == 0;
}

} // namespace

TReglesTerminal ReglesDepuisParametres(bool gardeSolde)
{
    TReglesTerminal r;
    r.Mercredi = GlobalParams.REPA_MERCR;
    r.HeureLimite = GlobalParams.REPA_HEURE;
    r.HeureLimiteFondamental = GlobalParams.REPA_HEURF;
    r.DelaiVeille = GlobalParams.RESERV_H24;
    r.Report = GlobalParams.REPOR_REPA;
    r.PlacesParService = GlobalParams.NBR_RESERV;
    r.TarifParCategorie = GlobalParams.FLG_TARIF;
    // The floor becomes a Currency here so that the balance tests compare amounts of the same
    // type.
    r.SoldeMinimum = Currency::FromDouble(GlobalParams.REPA_LIMIT);
    r.ChoixRestaurantPersonnel = GlobalParams.CH_PER_RES;
    r.MaxExtras = GlobalParams.MAX_EXTRA;
    r.GardeSolde = gardeSolde;
    return r;
}

TPersonneTerminal PersonneTerminalEleve(TEleve &eleve, bool interne)
{
    TPersonneTerminal p;
    p.Id = eleve.ELEVE_ID;
    p.Solde = eleve.GetSoldeRepas();
    p.Interne = interne;
    p.Organisme = eleve.HasOrganisme();
    p.Fondamental = eleve.IsClasseFondamental();
    p.CategorieEleve = eleve.GetCategorieTarif();
    // A pupil without a class gets service 0.
    p.NumeroService = eleve.Classe ? eleve.Classe->GetNumeroServiceRepas() : 0;
    // Must stay last: SansFrais reads Interne, Organisme and Fondamental from the struct being
    // filled.
    p.SansFrais = SansFrais(p, GlobalParams.R_IF_PAYAN, GlobalParams.R_IS_PAYAN);
    return p;
}

TPersonneTerminal PersonneTerminalPersonnel(TPersonnel &personnel)
{
    TPersonneTerminal p;
    p.Personnel = true;
    p.Id = personnel.Id;
    p.Solde = personnel.GetSoldeRepas();
    p.TypeTarif = personnel.TypeTarif;
    p.Gratuit = personnel.RepasGratuit;
    p.Facture = personnel.Facturer;
    p.PreferenceRestaurant = personnel.PreferenceRestoId;
    // Reads Personnel, Gratuit and Facture, so these must be set before.
    p.SansFrais = SansFrais(p, GlobalParams.R_IF_PAYAN, GlobalParams.R_IS_PAYAN);
    return p;
}

// The first kind that fits decides. A boarder is judged by his level's flag alone, even when
// Organisme is set: in a fundamental class with payantFondamental true he is charged.
bool SansFrais(const TPersonneTerminal &p, bool payantFondamental, bool payantAutres)
{
    if (p.Personnel)
        return p.Gratuit || p.Facture;
    if (p.Interne)
        return !(p.Fondamental ? payantFondamental : payantAutres);
    return p.Organisme;
}

// Unlike SansFrais it does not look at Interne. A boarder without an outside body stays under
// ApplyBalanceGuard, where SoldeAccepte takes his no-charge mark into account.
bool HorsGardeSolde(const TPersonneTerminal &p)
{
    return p.Personnel ? p.Gratuit || p.Facture : p.Organisme;
}

int TariffCategory(const TPersonneTerminal &p, bool tarifParCategorie)
{
    if (!tarifParCategorie)
        return 0;
    // A category outside 1 to 3 falls back to 0, the plain MONTANT, instead of reaching the price
    // lookup.
    if (!p.Personnel)
        return p.CategorieEleve >= 1 && p.CategorieEleve <= 3 ? p.CategorieEleve : 0;
    switch (p.TypeTarif) {
    case 1:
        return 4;
    case 2:
        return 6;
    default:
        return 0;
    }
}

Currency PrixCategorie(const TTypeRepas &type, int categorie)
{
    return GetTarifRepas(&type, categorie);
}

// Exactly one flag is consulted per person. Interne is tested before Organisme, so a boarder needs
// FLG_INTERNE whoever pays for him.
bool IsTypeForPerson(const TTypeRepas &type, const TPersonneTerminal &p)
{
    if (p.Personnel)
        return type.FLG_PERSONNEL;
    if (p.Interne)
        return type.FLG_INTERNE;
    return p.Organisme ? type.FLG_FACTURER : type.FLG_EXTERNE;
}

// Two regimes. Pupils, and staff when the setting is off, follow the terminal's restaurant, and a
// type with four empty slots is open to them everywhere. Staff with the setting on follow their
// own restaurant and the terminal's is ignored. For example, a type with no restaurant is refused
// to a staff member whose preference is 2, but accepted with preference 99 and choice 0.
bool IsTypeForRestaurant(const TTypeRepas &type, const TPersonneTerminal &p, const TReglesTerminal &r,
                         int restaurantTerminal, int choixRestaurant)
{
    if (!r.ChoixRestaurantPersonnel || !p.Personnel) {
        if (restaurantTerminal == 0 || ReglesTerminalSansRestaurant(type))
            return true;
        return ReglesTerminalServiParRestaurant(type, restaurantTerminal);
    }
    // A staff member's own restaurant: a type served nowhere in particular
    // is not his.
    if (p.PreferenceRestaurant != 99)
        return ReglesTerminalServiParRestaurant(type, p.PreferenceRestaurant);
    return choixRestaurant == 0 || ReglesTerminalServiParRestaurant(type, choixRestaurant);
}

bool IsTypeOffered(const TTypeRepas &type, const TPersonneTerminal &p, const TReglesTerminal &r,
                   int restaurantTerminal, int choixRestaurant)
{
    return type.FLG_RESERVATION && !type.FLG_OBSOLETE && IsTypeForPerson(type, p) &&
           IsTypeForRestaurant(type, p, r, restaurantTerminal, choixRestaurant);
}

// The list borrows the catalogue's pointers for this call only; the catalogue keeps ownership.
TOffreMenu ShowMenuChoices(const TTypesRepas &types, const TPersonneTerminal &p, const TReglesTerminal &r,
                           int restaurantTerminal, int choixRestaurant)
{
    QList<const TTypeRepas *> liste;
    for (int i = 0; i < types.Count(); ++i)
        liste << types.GetItem(i);
    return ShowMenuChoices(liste, p, r, restaurantTerminal, choixRestaurant);
}

TOffreMenu ShowMenuChoices(const QList<const TTypeRepas *> &types, const TPersonneTerminal &p,
                           const TReglesTerminal &r, int restaurantTerminal, int choixRestaurant)
{
    TOffreMenu offre;
    int repasReservables = 0;
    QString libelleSeul;
    for (const TTypeRepas *type : types) {
        if (!type)
            continue;
        const TTypeRepas &t = *type;
        // Counted before the person's filter, so the button's caption depends on the whole
        // catalogue: with two reservable meals of which one is offered to him, it still reads
        // "Réserver un plat". The increment runs only when both tests before it hold, and the
        // label kept is the first one's.
        if (t.TYPE_REPAS == kTypeRepasRepas && t.FLG_RESERVATION && ++repasReservables == 1)
            libelleSeul = t.LIBELLE;
        if (!IsTypeOffered(t, p, r, restaurantTerminal, choixRestaurant))
            continue;
        if (ReglesTerminalEstSandwich(t))
            offre.Sandwich = true;
        else if (t.TYPE_REPAS == kTypeRepasRepas)
            offre.Repas = true;
    }
    offre.LibelleRepas = repasReservables == 1 ? QStringLiteral("Réserver ") + libelleSeul
                                               : QStringLiteral("Réserver un plat");
    if (!offre.Sandwich && !offre.Repas) {
        offre.Titre = kMessageAucunRepasDisponible;
        offre.Commandes = false;
    }
    return offre;
}

QList<TDateTime> JoursCommande(const TReglesTerminal &r, TDateTime serveur, const TConges *conges)
{
    const TDateTime aujourdhui = DateOnly(serveur);
    // RESERV_H24 wins when both settings are on; the postponement is then not applied.
    const TDateTime premier = r.DelaiVeille ? aujourdhui + 1.0
                              : r.Report    ? NextMondayAfterNext(aujourdhui)
                                            : aujourdhui;
    return NextOpeningDays(premier, r.Mercredi ? 5 : 4, conges, r.Mercredi);
}

// With a limit of 10:00 and DelaiVeille on, Monday at 10:01 gives 36,060,000 against 36,000,000,
// so Monday and Tuesday are closed and Wednesday stays open. At 10:00 exactly all are still open.
// A day other than today, or tomorrow under DelaiVeille, returns false without looking at the
// clock.
bool DelaiDepasse(const TPersonneTerminal &p, const TReglesTerminal &r, TDateTime jour, TDateTime maintenant)
{
    const TDateTime aujourdhui = DateOnly(maintenant);
    const TDateTime d = DateOnly(jour);
    if (d != aujourdhui && !(r.DelaiVeille && d == aujourdhui + 1.0))
        return false;
    const TDateTime limite = !p.Personnel && p.Fondamental ? r.HeureLimiteFondamental : r.HeureLimite;
    // 0:00 is a time never set, as for the reservations by class.
    const qint64 limiteMs = ReglesTerminalHeureMs(limite);
    return limiteMs != 0 && ReglesTerminalHeureMs(maintenant) > limiteMs;
}

// True means the button may be pressed. On the extras page an existing reservation does not
// matter, but the deadline still does.
bool RefreshDateButtons(const TPersonneTerminal &p, const TReglesTerminal &r, TPageChoix page, TDateTime jour,
                        bool dejaReserve, TDateTime maintenant)
{
    if (page != TPageChoix::Extras && dejaReserve)
        return false;
    return !DelaiDepasse(p, r, jour, maintenant);
}

TPlacesJour ShowPlacesLeft(const TPersonneTerminal &p, const TReglesTerminal &r, TDateTime jour,
                           int placesRestantes)
{
    TPlacesJour places;
    // The default result tells the window to leave the button as it is.
    if (p.Personnel || r.PlacesParService <= 0)
        return places;
    places.Comptees = true;
    // An over-booked service has no place left either.
    places.Ferme = placesRestantes <= 0;
    // The C locale gives English day and month names whatever the machine's language, so the
    // translation to French always starts from the same words.
    const QString date = TranslateDateNamesToFrenchShort(
        QLocale::c().toString(DateOnly(jour).ToDate(), QStringLiteral("dddd d MMMM")));
    places.Legende = date + QStringLiteral("\r\n") + QString::number(placesRestantes) +
                     (placesRestantes > 1 ? QStringLiteral(" places") : QStringLiteral(" place"));
    return places;
}

// Types are the outer loop, so the message names the first type in the list that fails on any
// pressed day, not the one failing on the earliest day. With no type or no day the result is
// empty.
QString CheckDayAvailability(const QList<const TTypeRepas *> &types, const QList<TDateTime> &jours)
{
    for (const TTypeRepas *t : types) {
        if (!t)
            continue;
        for (TDateTime jour : jours)
            if (!t->IsDisponibleJour(WeekDayOf(jour)))
                return t->LIBELLE + QStringLiteral(" n'est pas disponible pour ce jour.\r\n\r\n"
                                                   "Veuillez choisir une autre date.");
    }
    return {};
}

// Each item costs its type plus supplements, times its days. An item at 3.50 for 2 days and one at
// 4.00 for 1 day make 11.00. A null type is skipped and a negative day count weighs as 0.
Currency CoutChoix(const QList<TChoixTerminal> &choix, int categorie)
{
    Currency total;
    for (const TChoixTerminal &c : choix)
        if (c.Type)
            total += TRepasEleves::CalculeCout(c.Type, c.Supplements, categorie) * qMax(c.Jours, 0);
    return total;
}

bool SoldeAccepte(const TPersonneTerminal &p, const TReglesTerminal &r, Currency coutPrincipal,
                  Currency coutExtras)
{
    // The no-charge mark removes only the main cost. With a balance of 10.00 and a floor of -5.00,
    // a cost of 15.00 passes and 15.01 does not.
    const Currency montant = (p.SansFrais ? Currency() : coutPrincipal) + coutExtras;
    return p.Solde - montant >= r.SoldeMinimum;
}

TGardeSolde ApplyBalanceGuard(const TPersonneTerminal &p, const TReglesTerminal &r, int categorie,
                              const QList<TBoutonType> &types, int joursEnfonces)
{
    TGardeSolde garde;
    if (!r.GardeSolde || HorsGardeSolde(p))
        return garde;
    Currency choisi;
    for (const TBoutonType &b : types)
        if (b.Type && b.Enfonce)
            choisi += PrixCategorie(*b.Type, categorie);
    // Before any day is pressed, the types are priced as for one day.
    const int jours = qMax(joursEnfonces, 1);
    // Pressed types are never put in the closed set, so the person can still release them.
    for (const TBoutonType &b : types)
        if (b.Type && !b.Enfonce && !SoldeAccepte(p, r, (choisi + PrixCategorie(*b.Type, categorie)) * jours))
            garde.TypesFermes.insert(b.Type->Id);
    garde.JoursLibresFermes = joursEnfonces > 0 && !SoldeAccepte(p, r, choisi * (joursEnfonces + 1));
    return garde;
}

// Strictly below, because the question is about one more unit: with a maximum of 2, one chosen and
// none reserved passes, one chosen and one reserved does not.
bool ExtraAccepte(const TReglesTerminal &r, int unitesChoisies, int dejaReservesDuJour)
{
    return r.MaxExtras <= 0 || unitesChoisies + dejaReservesDuJour < r.MaxExtras;
}

// The list holds one entry per press, so a type pressed twice appears twice. With A at 1.00, B at
// 0.50, A again and 3 days, the sum is 2.50, the total 7.50 and the lines "6x A" and "3x B".
// SansFrais is not consulted: extras are charged to everyone.
TResumeExtras ShowExtrasSummary(const QList<const TTypeRepas *> &choisis, int jours, int categorie,
                                const TPersonneTerminal &p, const TReglesTerminal &r)
{
    TResumeExtras resume;
    jours = qMax(jours, 1);
    Currency somme;
    QList<const TTypeRepas *> ordre;
    QHash<const TTypeRepas *, int> nombre;
    for (const TTypeRepas *t : choisis) {
        if (!t)
            continue;
        somme += TRepasEleves::CalculeCout(t, TSupplementsRepas{}, categorie);
        // A QHash has no order of its own, so the first sight of a type is recorded in ordre.
        // Types are told apart by pointer.
        if (nombre[t]++ == 0)
            ordre << t;
    }
    resume.Total = somme * jours;
    resume.Reste = p.Solde - resume.Total;
    // A refusal leaves Lignes empty, but Total and Reste are already filled.
    if (resume.Reste < r.SoldeMinimum) {
        resume.Refuse = true;
        return resume;
    }
    for (const TTypeRepas *t : ordre)
        resume.Lignes << QString::number(nombre.value(t) * jours) + QStringLiteral("x ") + t->LIBELLE;
    return resume;
}

QString MontantResume(Currency montant)
{
    // The system's money form without its euro sign, the blank kept.
    return FormatMonnaie(montant).chopped(1);
}

QString ShowMealPrices(const TTypeRepas &type, int categorie, bool prixCaches, bool tarifParCategorie)
{
    if (prixCaches)
        return type.LIBELLE;
    // categorie is read only when tariffs by category are on.
    const Currency prix = tarifParCategorie ? PrixCategorie(type, categorie) : type.MONTANT;
    return type.LIBELLE + QStringLiteral("\r\n") + FormatMontantCourt(prix) + QStringLiteral(" €");
}

void ClearSupplementSlots(TSupplementsRepas &slots)
{
    // The slots only point at types owned elsewhere, so nothing is deleted.
    slots.fill(nullptr);
}

// type must not be null, since null marks a free slot. Duplicates are not looked for here;
// CollectSupplements tests them first.
bool AddSupplementSlot(TSupplementsRepas &slots, TTypeRepas *type)
{
    // The reference to the pointer is needed: a plain copy would leave the array unchanged.
    for (TTypeRepas *&slot : slots)
        if (!slot) {
            slot = type;
            return true;
        }
    return false;
}

bool IsSupplementSelected(const TSupplementsRepas &slots, const TTypeRepas *type)
{
    for (const TTypeRepas *slot : slots)
        if (slot && slot == type)
            return true;
    return false;
}

// The outer loop on the kind sorts the result: pressed buttons X (kind 3), Y (kind 1), Z (kind 3)
// give Y, X, Z. Sandwiches themselves, of kind 0, are left out, and once the slots are full the
// rest is dropped without a signal.
TSupplementsRepas CollectSupplements(const QList<TTypeRepas *> &enfonces)
{
    TSupplementsRepas slots{};
    for (int sorte = 1; sorte <= 5; ++sorte)
        for (TTypeRepas *t : enfonces)
            if (t && t->TYPE_REPAS == kTypeRepasSandwich && t->TYPE_SUPPLEMENT == sorte &&
                !IsSupplementSelected(slots, t))
                AddSupplementSlot(slots, t);
    return slots;
}

int CompteJoursCommandes(const QList<TDateTime> &datesReservees, const QList<TDateTime> &jours)
{
    int nombre = 0;
    for (TDateTime jour : jours) {
        const TDateTime d = DateOnly(jour);
        for (TDateTime reserve : datesReservees)
            if (DateOnly(reserve) == d) {
                ++nombre;
                // Stops at the first match, so a day with several reservations counts once. A date
                // repeated in jours would count twice; the list must hold distinct days.
                break;
            }
    }
    return nombre;
}

// Not the same start as JoursCommande: DelaiVeille is ignored, so today's orders are counted even
// when today can no longer be ordered, and the postponement applies to pupils only.
QList<TDateTime> JoursCompteCommandes(const TPersonneTerminal &p, const TReglesTerminal &r,
                                      TDateTime aujourdhui, const TConges *conges)
{
    const TDateTime depart =
        !p.Personnel && r.Report ? NextMondayAfterNext(aujourdhui) : DateOnly(aujourdhui);
    return NextOpeningDays(depart, r.Mercredi ? 5 : 4, conges, r.Mercredi);
}

QString PhraseNombreCommandes(int nombre)
{
    if (nombre <= 0)
        return QStringLiteral("Vous n'avez commandé aucun repas");
    if (nombre == 1)
        return QStringLiteral("Vous avez 1 repas commandé.");
    return QStringLiteral("Vous avez %1 repas commandés.").arg(nombre);
}
