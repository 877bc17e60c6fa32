/*
 * Builds the tree of payments, monthly presences and refunds for one pupil's childcare account,
 * and carries out the commands that add, change, delete or transfer its rows. Money writes share
 * one path: find the row in the school's list, require the right, then inside EcritArgent compare
 * with the database, journal the change and save. Presence writes open their own TSaveTransaction
 * and put the list back by hand when it fails. Refusals that can be foreseen come back as text,
 * while failures met during a write are thrown. The lists hold raw pointers, so a new row stays in
 * a unique_ptr until its transaction has succeeded.
 */
#include "childcare/CompteGarderie.h"

#include "childcare/Class_Activites.h"
#include "childcare/Class_ActivitesEleves.h"
#include "childcare/Class_GarderieEleve.h"
#include "childcare/Class_GarderieEleveSupprimer.h"
#include "childcare/Class_GarderiePaiement.h"
#include "childcare/Class_TypeGarderie.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/JournalListes.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/SaisiePaiement.h"
#include "fees/TransfertsPaiement.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "platform/TQuery.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

const QString kGarderieChoisirEleve = QStringLiteral("Veuillez sélectionner un élève.");
const QString kGarderieChoisirPresence = QStringLiteral("Veuillez sélectionner une présence.");
const QString kGarderieChoisirGarderie = QStringLiteral("Veuillez sélectionner une garderie.");
const QString kGarderieChoisirPaiementModif = QStringLiteral("Veuillez sélectionnez un paiement.");
const QString kGarderieChoisirPaiement = QStringLiteral("Veuillez sélectionner un paiement.");
const QString kGarderieChoisirRemboursementModif = QStringLiteral("Veuillez sélectionnez un remboursement.");
const QString kGarderieChoisirRemboursement = QStringLiteral("Veuillez sélectionner un remboursement.");
const QString kGarderieModifTransfertRefus =
    QStringLiteral("Impossible de modifier un paiement de type \"Transfert\"");
const QString kGarderieAnneeAnterieureRefus =
    QStringLiteral("Impossible de modifier dans une année antérieure.");
const QString kGarderieDejaEncodee =
    QStringLiteral("Une garderie du même type a déjà été encodée pour cette date.");
const QString kGarderieFonctionNonImplementee = QStringLiteral("Fonction non implémentée");
const QString kGarderieMontantRefus = QStringLiteral("Veuillez indiquer un montant supérieur à 0 euro");
// This text and the next two are raised inside the money transaction, after the database has been
// read again. The texts above are for problems that can be told before a transaction is opened.
const QString kGarderieLigneSupprimee =
    QStringLiteral("Ce mouvement a été supprimé sur un autre poste : rien n'a été enregistré.");
const QString kGarderieLigneChangee = QStringLiteral(
    "Ce mouvement a été modifié sur un autre poste depuis son affichage : rien n'a été enregistré.");
const QString kGarderieTransfertsChanges =
    QStringLiteral("Un autre poste a changé les transferts tirés de ce paiement depuis son affichage : "
                   "rien n'a été supprimé.");

// A section title is both the text shown and the search key: TArbreCompteGarderie::Section
// compares it with Libelle. A caller looking for a section must use the same constant that built
// it.
const QString kSectionPaiementsGarderie = QStringLiteral("Paiements");
const QString kSectionCommandesGarderie = QStringLiteral("Commandes");
const QString kSectionRemboursementsGarderie = QStringLiteral("Remboursement");

namespace {

using CptGardLigne = TLigneCompteGarderie;
using CptGardGenre = TGenreLigneCompteGarderie;

// The meal account writes its own code for childcare (3) in
// MODULE_TYPE_TRANSFERT of the rows it credits here: their other end is a
// meal row.
constexpr int kCptGardVersRepasEcritParRepas = 3;
// The meal account's code for a row whose other end is a childcare row.
constexpr int kCptGardCodeRepasPourGarderie = 3;

// The right that each money write in the account requires through ExigeDroit, just before it
// checks amounts or opens its transaction.
constexpr TDroitEcriture kCptGardDroitArgent{.Module = ModuleDroit::Garderie,
                                             .Compte = TCompteDroit::Garderie};

// The fields that the two edit functions hand to the journal with Garde before they assign
// anything. A field that an edit starts to change must be added here as well, or its old value is
// not among those handed over.
auto CptGardChamps(TGarderiesPaiement &p)
{
    // std::tie holds references to the row's own fields, not copies, so the result is of use only
    // while the row exists.
    return std::tie(p.ELEVE_ID, p.MONTANT, p.TYPE_PAIEMENT, p.DATE_PAIEMENT, p.REMARQUE, p.FLG_REMBOURSEMENT);
}

// ---- What is stored now ---------------------------------------------------

struct TCptGardLigneLue
{
    // De fills this struct by position. Swapping two of the int fields here without changing De
    // would still compile, but would compare one column with another.
    Currency montant;
    int eleveId = 0, type = 0, parent = 0, lier = 0, module = 0;
    bool remboursement = false;

    static TCptGardLigneLue De(const TGarderiesPaiement &p)
    {
        return {p.MONTANT,           p.ELEVE_ID,
                p.TYPE_PAIEMENT,     p.PARENT_PAIEMENT_ID,
                p.TRANSFERT_LIER_ID, p.MODULE_TYPE_TRANSFERT,
                p.FLG_REMBOURSEMENT};
    }
    // One difference in these seven fields is enough for CptGardExigeLigne to refuse. Date and
    // remark are not part of the struct, so they play no part in the comparison.
    bool operator==(const TCptGardLigneLue &) const = default;
};

Currency CptGardMontantLu(const TField &f)
{
    // A NULL amount counts as zero, so it can be added to and compared like the others.
    return f.IsNull() ? Currency() : f.AsCurrency();
}

// Reads the row from the table and not from the list in memory, which may be older. An empty
// result means that the row no longer exists.
std::optional<TCptGardLigneLue> CptGardLigneLue(int id)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT MONTANT, ELEVE_ID, TYPE_PAIEMENT, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, "
                       "MODULE_TYPE_TRANSFERT, FLG_REMBOURSEMENT FROM GARDERIE_PAIEMENT "
                       "WHERE GARDERIE_PAIEMENT_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    TCptGardLigneLue l;
    // Columns are read by their position in the SELECT above, so the two must change together.
    l.montant = CptGardMontantLu(q.Fields(0));
    l.eleveId = q.Fields(1).AsInteger();
    l.type = q.Fields(2).AsInteger();
    l.parent = q.Fields(3).AsInteger();
    l.lier = q.Fields(4).AsInteger();
    l.module = q.Fields(5).AsInteger();
    l.remboursement = FlagIsOne(q.Fields(6));
    return l;
}

// Under the money lock: the movement as the window showed it.
void CptGardExigeLigne(const TGarderiesPaiement &p)
{
    // Call this before assigning to p: the check compares p's values in memory with the stored
    // ones, and a new amount already put in p would look like a change made on another
    // workstation.
    const std::optional<TCptGardLigneLue> lue = CptGardLigneLue(p.Id);
    if (!lue)
        RefuseArgent(kGarderieLigneSupprimee);
    // The dereference relies on RefuseArgent leaving by exception when the row was not found.
    if (*lue != TCptGardLigneLue::De(p))
        RefuseArgent(kGarderieLigneChangee);
}

// The rows read with the payment as parent, as the list's rules see them.
QList<TGarderiesPaiement> CptGardEnfantsLus(int paiementId)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // Ascending identifiers matter: CptGardTransfertsLus keeps this order, and
    // SupprimePaiementGarderie compares its result with a sorted list.
    q.SQL().Add(QStringLiteral("SELECT GARDERIE_PAIEMENT_ID, MONTANT, TYPE_PAIEMENT, MODULE_TYPE_TRANSFERT "
                               "FROM GARDERIE_PAIEMENT WHERE PARENT_PAIEMENT_ID = :iId "
                               "ORDER BY GARDERIE_PAIEMENT_ID"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(paiementId);
    q.Open();
    QList<TGarderiesPaiement> lignes;
    for (; !q.Eof(); q.Next()) {
        // These are partial rows, with five fields filled and the rest at their defaults. If
        // TransferOf or TakenFrom comes to depend on another field, it must be added to the SELECT
        // and filled here.
        TGarderiesPaiement &l = lignes.emplace_back();
        l.Id = q.Fields(0).AsInteger();
        l.MONTANT = CptGardMontantLu(q.Fields(1));
        l.TYPE_PAIEMENT = q.Fields(2).AsInteger();
        l.MODULE_TYPE_TRANSFERT = q.Fields(3).AsInteger();
        l.PARENT_PAIEMENT_ID = paiementId;
    }
    return lignes;
}

// The transfers of the payment as stored now.
QList<int> CptGardTransfertsLus(int paiementId)
{
    QList<int> ids;
    for (const TGarderiesPaiement &l : CptGardEnfantsLus(paiementId))
        if (TGarderiesPaiements::TransferOf(l, paiementId))
            ids << l.Id;
    return ids;
}

// What is left of the payment as stored now, by the list's own rule.
std::optional<Currency> CptGardResteLu(int paiementId)
{
    const std::optional<TCptGardLigneLue> source = CptGardLigneLue(paiementId);
    if (!source)
        return std::nullopt;
    // Money taken from a payment is stored as a negative row, so what is left is a sum: a payment
    // of 100 with a debit of -30 leaves 70. The credit of a transfer within childcare names the
    // same parent, which is why the rows go through TakenFrom instead of all being added.
    Currency reste = source->montant;
    for (const TGarderiesPaiement &l : CptGardEnfantsLus(paiementId))
        if (TGarderiesPaiements::TakenFrom(l, paiementId))
            reste += l.MONTANT;
    return reste;
}

// Takes the amount as typed, before a refund's sign is turned. It throws where
// ControleMontantArgentGarderie, which applies the same rule to a text, returns the refusal.
void CptGardExigeMontant(Currency montant)
{
    if (!MontantMouvementValide(montant))
        throw EDistributor(kGarderieMontantRefus);
}

TGarderiesPaiements &CptGardPaiements(TEcole &ecole)
{
    return *ecole.GetGarderies()->GetPaiements();
}

// A movement of the window's list, or the refusal naming it gone.
TGarderiesPaiement *CptGardTrouve(TEcole &ecole, int id)
{
    // Identifiers of zero or below are not looked up. The caller turns the null result into the
    // message that fits its command.
    return id > 0 ? CptGardPaiements(ecole).FindById(id) : nullptr;
}

// A refund is either cash or a bank transfer: each type other than kPaiementGarderieLiquide
// becomes kPaiementGarderieVirement, so a refund cannot carry the type of a transfer between
// accounts.
int CptGardTypeRemboursement(int type)
{
    return type == kPaiementGarderieLiquide ? kPaiementGarderieLiquide : kPaiementGarderieVirement;
}

// Common end of adding a payment and adding a refund. The caller has already checked the right and
// the amount and set the sign; the new identifier is returned.
int CptGardAjouteMouvement(TEcole &ecole, std::unique_ptr<TGarderiesPaiement> p)
{
    TGarderiesPaiements &paiements = CptGardPaiements(ecole);
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        tx.Track(paiements);
        paiements.Add(p.get());
        // The list now points to a row that p still owns. If the save throws, p destroys the row,
        // so the journal must know of the addition for the list to be put back without it.
        retour.Ajoute(paiements, p.get());
        EnregistreMouvement(paiements);
    });
    // The transaction has succeeded, so ownership passes to the list. The identifier is read only
    // now because saving gives it.
    return p.release()->Id;
}

// ---- The tree ---------------------------------------------------------------

int CptGardPrendEntete(TArbreCompteGarderie &arbre, const QString &titre)
{
    // Takes the first empty reserve row as a heading, or adds a row when none is left. Nothing
    // here turns a heading back into an empty row, so headings stand in the order of the calls:
    // the first gets index 0, the second index 1.
    for (int i = 0; i < arbre.Racines.size(); ++i) {
        CptGardLigne &l = arbre.Racines[i];
        if (l.Genre == CptGardGenre::Vide) {
            l.Genre = CptGardGenre::Entete;
            l.Libelle = titre;
            return i;
        }
    }
    CptGardLigne l;
    l.Genre = CptGardGenre::Entete;
    l.Libelle = titre;
    arbre.Racines.append(l);
    // An index is returned and not a pointer, since a later append may move the rows in memory.
    return int(arbre.Racines.size()) - 1;
}

int CptGardPrendMois(TArbreCompteGarderie &arbre, int mois, Currency total)
{
    // Takes an ordinary heading, then turns it into a month. The minus sign is only text put
    // before the total, because presences are a cost to the account: a month's total is a positive
    // sum shown as a deduction.
    const int h = CptGardPrendEntete(arbre, LibelleMoisCompteGarderie(mois));
    arbre.Racines[h].Genre = CptGardGenre::Mois;
    arbre.Racines[h].Mois = mois;
    arbre.Racines[h].Montant = QStringLiteral("-") + FormatAmount(total);
    arbre.Racines[h].Tri = QString::number(mois);
    return h;
}

} // namespace

QString RefusSansTarifGarderie(TDateTime jour, const QString &heureTapee)
{
    return QStringLiteral("La combinaison date et heure indiquée ne correspond à aucun tarif de garderie : \n"
                          "Le ") +
           FormatDateFull(jour) + QStringLiteral(" à ") + heureTapee.trimmed();
}

QString RefusHeureGarderie(const QString &heureTapee)
{
    return QStringLiteral("L'heure « %1 » n'est pas une heure valide : tapez-la comme 16:00. Rien n'a été "
                          "enregistré.")
        .arg(heureTapee.trimmed());
}

// The pointer leads into Racines and is good only until that list changes. Null means that the
// section is absent, which is normal for refunds when the pupil has none.
const TLigneCompteGarderie *TArbreCompteGarderie::Section(const QString &titre) const
{
    for (const CptGardLigne &l : Racines)
        if (l.Genre != CptGardGenre::Vide && l.Libelle == titre)
            return &l;
    return nullptr;
}

const QList<int> &MoisCompteGarderie()
{
    // School-year order, from August to July. The tree follows it, so December comes before
    // January. The entries are month numbers alone and say nothing about the year.
    static const QList<int> mois = {8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7};
    return mois;
}

QString LibelleMoisCompteGarderie(int mois)
{
    static const QStringList noms = {
        QStringLiteral("janvier"), QStringLiteral("février"),  QStringLiteral("mars"),
        QStringLiteral("avril"),   QStringLiteral("mai"),      QStringLiteral("juin"),
        QStringLiteral("juillet"), QStringLiteral("août"),     QStringLiteral("septembre"),
        QStringLiteral("octobre"), QStringLiteral("novembre"), QStringLiteral("décembre")};
    // The names are counted from 0 and the months from 1: month 8 reads index 7, "août". A number
    // outside 1 to 12 gives an empty text instead of an access outside the list.
    return mois >= 1 && mois <= 12 ? noms.at(mois - 1) : QString();
}

// Sections are made in a fixed order: payments, months with presences, then refunds. The pupil's
// identifier selects payments only; PresencesOfMonth is not given it, so `presences` must already
// be the list of that same pupil.
TArbreCompteGarderie ConstruitArbreCompteGarderie(const TGarderiesPaiements &paiements,
                                                  const TGarderiesEleve &presences, int eleveId)
{
    TArbreCompteGarderie arbre;
    // The reserve rows are made first and filled from the top by CptGardPrendEntete. Those not
    // needed stay empty at the end of the tree, so readers must expect rows of the kind Vide.
    arbre.Racines.resize(kLignesReserveCompteGarderie);
    QList<TGarderiesPaiement *> mouvements;
    paiements.ListOfPupil(eleveId, mouvements);

    {
        // This heading is made even without payments and then shows "0 €". Refunds are left out
        // here because they come from the same list of movements and have their own section below.
        const int h = CptGardPrendEntete(arbre, kSectionPaiementsGarderie);
        for (TGarderiesPaiement *p : mouvements) {
            if (p->FLG_REMBOURSEMENT)
                continue;
            CptGardLigne l;
            l.Genre = CptGardGenre::Paiement;
            l.Libelle = TypePaiementGarderieLabel(p->TYPE_PAIEMENT);
            l.Date = FormatDateShort(p->DATE_PAIEMENT);
            l.Montant = FormatAmount(p->MONTANT);
            l.Tri = l.Date;
            l.PaiementId = p->Id;
            arbre.Racines[h].Enfants.append(l);
        }
        arbre.Racines[h].Montant = arbre.Racines[h].Enfants.isEmpty()
                                       ? QStringLiteral("0 €")
                                       : FormatAmount(paiements.TotalPaid(eleveId));
    }

    for (int mois : MoisCompteGarderie()) {
        QList<TGarderieEleve *> duMois;
        // One call gives both results: it fills duMois and returns the month's total. A month
        // without presences is skipped before a heading is taken, so it uses no reserve row.
        const Currency total = presences.PresencesOfMonth(mois, duMois);
        if (duMois.isEmpty())
            continue;
        // A pupil can have several presences on one day, such as morning and evening. The stable
        // sort keeps those in the order in which the list gave them.
        std::stable_sort(duMois.begin(), duMois.end(), [](const TGarderieEleve *a, const TGarderieEleve *b) {
            return a->DATE_RELEVE < b->DATE_RELEVE;
        });
        const int h = CptGardPrendMois(arbre, mois, total);
        for (TGarderieEleve *g : duMois) {
            CptGardLigne l;
            l.Genre = CptGardGenre::Presence;
            l.Libelle = TypeFamilleGarderieLabel(g->TypeGarderie);
            l.Date = FormatDayMonth(g->DATE_RELEVE);
            l.Entree = FormatTimeShort(g->HEURE_ENTREE);
            l.Sortie = FormatTimeShort(g->HEURE_SORTIE);
            l.Montant = FormatAmount(g->MONTANT);
            l.Tri = FormatDateYYYYMMDD(g->DATE_RELEVE);
            l.PresenceId = g->Id;
            arbre.Racines[h].Enfants.append(l);
        }
    }

    bool remboursements = false;
    // The refunds are looked for first, so that the heading is made only when at least one row
    // will stand under it.
    for (const TGarderiesPaiement *p : mouvements)
        remboursements = remboursements || p->FLG_REMBOURSEMENT;
    if (remboursements) {
        const int h = CptGardPrendEntete(arbre, kSectionRemboursementsGarderie);
        for (TGarderiesPaiement *p : mouvements) {
            if (!p->FLG_REMBOURSEMENT)
                continue;
            CptGardLigne l;
            l.Genre = CptGardGenre::Remboursement;
            l.Libelle = TypePaiementGarderieLabel(p->TYPE_PAIEMENT);
            l.Date = FormatDateShort(p->DATE_PAIEMENT);
            // A rebuilt row shows its remark as a row just typed does.
            l.Sortie = p->REMARQUE;
            // Refunds are stored negative and written with their sign: a refund of 25 appears as
            // -25.
            l.Montant = FloatToStr(p->MONTANT.ToDouble());
            l.Tri = l.Date;
            l.PaiementId = p->Id;
            arbre.Racines[h].Enfants.append(l);
        }
        arbre.Racines[h].Montant = FloatToStr(paiements.TotalRefunds(eleveId).ToDouble());
    }
    return arbre;
}

Currency BalanceCompteGarderie(const TGarderiesPaiements &paiements, const TGarderiesEleve &presences,
                               int eleveId)
{
    return presences.Balance(paiements, eleveId);
}

TDetailVirementGarderie DetailVirementGarderie(const TGarderiesPaiement *paiement, const TExtraits *extraits)
{
    TDetailVirementGarderie d;
    // Without a payment, a link to a statement line or a list of statements, the detail is
    // returned as it was constructed. A link whose statement line is not found gives the same
    // result below.
    if (!paiement || paiement->EXTRAIT_ID == 0 || !extraits)
        return d;
    const TExtrait *e = extraits->FindById(paiement->EXTRAIT_ID);
    if (!e)
        return d;
    d.Visible = true;
    d.DonneurOrdre = e->DONNEUR_ORDRE;
    d.CompteDonneur = e->NUM_CPT_DONNEUR;
    d.DateVirement = FormatDateShort(e->DATE_VIREMENT);
    // The amount comes from the childcare payment, while the name, account and date come from the
    // statement line.
    d.Montant = FloatToStr(paiement->MONTANT.ToDouble()) + QStringLiteral(" €");
    return d;
}

// Gives the refusal text for a command, or an empty text when this table has nothing against it.
// The past-year flag counts for deleting a payment and for no other command.
QString RefusDroitCompteGarderie(TCommandeCompteGarderie commande, const TUser &u, bool anneePassee)
{
    using C = TCommandeCompteGarderie;
    bool permis = true;
    switch (commande) {
    case C::AjouterGarderie:
    case C::MenuGarderie:
    case C::ModifierGarderie:
        permis = u.DroitModification;
        break;
    case C::AjouterPaiement:
    case C::AjouterRemboursement:
        permis = u.DroitFinance && u.DroitModification && u.CompteGarderieUtilisateur;
        break;
    case C::ModifierPaiement:
        permis = u.DroitModification && u.CompteGarderieUtilisateur;
        break;
    case C::SupprimerPaiement:
        // The account right is tested before the year, so a user without it gets the refusal about
        // rights even in a past year.
        if (!u.CompteGarderieUtilisateur)
            return kRefusDroit;
        return anneePassee ? kGarderieAnneeAnterieureRefus : QString();
    // This table refuses none of these four. For the transfer and the two refund commands, the
    // functions that carry them out still call ExigeDroit.
    case C::SupprimerGarderie:
    case C::TransfererPaiement:
    case C::ModifierRemboursement:
    case C::SupprimerRemboursement:
        break;
    }
    return permis ? QString() : kRefusDroit;
}

// The user types a day and a time; the kind of childcare and the cost are worked out from the
// tariffs. Everything that can be refused is settled before the presence is touched, so a returned
// refusal leaves the list as it was.
TResultatGarderie EnregistreGarderie(TEcole &ecole, TEleve &eleve, const TSaisieGarderie &saisie,
                                     int presenceId)
{
    TResultatGarderie res;
    TDateTime heure;
    // The time first: a text that is no time changes nothing.
    if (const TDateTime invalide(-1.0); (heure = StrToTimeDefault(saisie.HeureTapee, invalide)) == invalide) {
        res.Refus = RefusHeureGarderie(saisie.HeureTapee);
        return res;
    }
    // The time of day is dropped, so that the search for a duplicate, the tariff and the stored
    // date all work on the same plain day.
    const TDateTime jour = DateOnly(saisie.Jour);
    TGarderiesEleve &presences = *eleve.GetGarderies();
    TTypesGarderies &tarifs = *ecole.GetGarderies()->GetTypesGarderies();
    const QString site = presences.CodeImplantation;
    // The weekday, site and typed time decide the kind. The typed time goes in the last argument
    // and an empty TDateTime in the one before, here as in ComputeCost below.
    const int type = tarifs.FindKind(IsoDayOfWeek(jour), site, TDateTime(), heure);
    if (type == kGarderieIndefinie) {
        res.Refus = RefusSansTarifGarderie(jour, saisie.HeureTapee);
        return res;
    }
    // Identifier 0 means a new presence, another value an existing one to edit. The search for the
    // same kind and day is made for a new one only: an edited presence that keeps its kind and day
    // would find itself.
    TGarderieEleve *modifiee = nullptr;
    if (presenceId != 0) {
        modifiee = presences.FindById(presenceId);
        if (!modifiee) {
            res.Refus = kGarderieChoisirPresence;
            return res;
        }
    } else if (presences.ExistsPresence(type, jour)) {
        res.Refus = kGarderieDejaEncodee;
        return res;
    }
    // Without an activity on that day, both times stay at their default and are passed to
    // ComputeCost that way.
    TDateTime debutActivite, finActivite;
    garderie::TActivite *activite = nullptr;
    ecole.GetActivitesEleves()->FindForDay(eleve.ELEVE_ID, activite, jour);
    if (activite) {
        debutActivite = activite->HEURE_DEBUT;
        finActivite = activite->HEURE_FIN;
    }
    const Currency cout = tarifs.ComputeCost(eleve.GetTarifGarderie(), site, jour, TDateTime(), heure,
                                             debutActivite, finActivite);
    // A negative cost is the sign that no tariff applies. Zero is accepted, so a free presence can
    // be recorded.
    if (cout < Currency()) {
        res.Refus = RefusSansTarifGarderie(jour, saisie.HeureTapee);
        return res;
    }

    // From here on g is the row to fill in both cases. `nouvelle` owns it only when it is new; an
    // edited row belongs to the list already.
    std::unique_ptr<TGarderieEleve> nouvelle;
    TGarderieEleve *g = modifiee;
    if (!g) {
        nouvelle = std::make_unique<TGarderieEleve>();
        nouvelle->ELEVE_ID = eleve.ELEVE_ID;
        g = nouvelle.get();
    }
    // Copied before the first assignment, because the edited object is the one in the list and
    // would otherwise keep its new values after a failed save.
    const TGarderieEleve avant = *g;
    g->DATE_RELEVE = jour;
    // One typed time serves as arrival or departure depending on the kind: 07:30 found to be
    // morning childcare goes to HEURE_ENTREE, 16:00 found to be evening childcare goes to
    // HEURE_SORTIE.
    if (type == kGarderieMatin)
        g->HEURE_ENTREE = heure;
    else if (type == kGarderieSoir || type == kGarderieMercredi)
        g->HEURE_SORTIE = heure;
    g->TypeGarderie = std::uint8_t(type);
    g->MONTANT = cout;
    g->CODE_IMPLANTATION = site;
    g->CODE_USER = ecole.CodeUtilisateur;
    try {
        TSaveTransaction tx;
        tx.Track(presences);
        presences.Add(g);
        // Save reports a refused row by its result, not by an exception. Throwing here skips the
        // commit and leads to the clean-up below.
        if (!presences.Save())
            throw EDistributor(QStringLiteral("La garderie n'a pas été enregistrée : elle a été changée ou "
                                              "supprimée sur un autre poste."));
        tx.Commit();
    } catch (...) {
        // A new row must leave the list before `nouvelle` destroys it, or the list would keep a
        // dangling pointer. An edited row stays in the list and gets its former values back.
        if (nouvelle)
            presences.Remove(g);
        else
            *g = avant;
        throw;
    }
    // Only after the commit does the list take over the new row. For an edit the pointer is empty
    // and the release does nothing.
    nouvelle.release();
    res.PresenceId = g->Id;
    return res;
}

QString SupprimeGarderie(TEcole &ecole, TEleve &eleve, int presenceId)
{
    TGarderiesEleve &presences = *eleve.GetGarderies();
    TGarderieEleve *g = presenceId != 0 ? presences.FindById(presenceId) : nullptr;
    if (!g)
        return kGarderieChoisirGarderie;
    // Position, state and identifier are noted before the deletion because they are what the
    // failure path needs to put the row back as it was.
    const qsizetype at = presences.Items.indexOf(g);
    const TObjectState etat = g->State;
    const int id = g->Id;
    try {
        // The log's row and the deletion land together.
        TSaveTransaction tx;
        tx.Track(presences);
        ecole.GetGarderieSupprimer()->LogDeletion(*g, ecole.CodeUtilisateur, GetComputerNameStr(),
                                                  Clock::Now());
        presences.Delete(g);
        presences.Save();
        // A row still waiting in Deleted after the save was not removed from the table. The test
        // compares pointers only and does not look inside the object.
        if (presences.Deleted.contains(g))
            throw EDistributor(
                QStringLiteral("La garderie n° %1 n'a pas été trouvée : rien n'a été supprimé.").arg(id));
        tx.Commit();
    } catch (...) {
        // Undoes the deletion in memory: the row leaves Deleted and returns to its old place. The
        // position is capped at the list's size, so the insertion stays in range if the list is
        // now shorter.
        presences.Deleted.removeOne(g);
        if (!presences.Items.contains(g))
            presences.Items.insert(std::min(at, presences.Items.size()), g);
        g->Id = id;
        g->State = etat;
        throw;
    }
    return {};
}

// An empty result means that the text is accepted. The output pointer may be null when only the
// check is wanted, and it is not written to on a refusal.
QString ControleMontantArgentGarderie(const QString &texte, Currency *montant)
{
    Currency lu;
    if (!LitMontantSaisi(texte.trimmed(), lu) || !MontantMouvementValide(lu))
        return kGarderieMontantRefus;
    if (montant)
        *montant = lu;
    return {};
}

bool PaiementGarderieVerrouille(const TGarderiesPaiement &paiement)
{
    // A non-zero link to a statement line locks the amount, date and type of the payment.
    // ModifiePaiementGarderie still lets the remark change.
    return paiement.EXTRAIT_ID != 0;
}

int AjoutePaiementGarderie(TEcole &ecole, int eleveId, const TSaisieArgentGarderie &saisie)
{
    ExigeDroit(kCptGardDroitArgent);
    CptGardExigeMontant(saisie.Montant);
    if (saisie.TypePaiement < kPaiementGarderieLiquide || saisie.TypePaiement > kPaiementGarderieTransfert)
        throw EDistributor(QStringLiteral("Type de paiement inconnu."));
    // The row is created after the right, amount and type have passed, so a refusal up to that
    // point leaves nothing to undo.
    auto p = std::make_unique<TGarderiesPaiement>();
    p->ELEVE_ID = eleveId;
    p->MONTANT = saisie.Montant;
    p->DATE_PAIEMENT = saisie.Date;
    p->TYPE_PAIEMENT = saisie.TypePaiement;
    p->REMARQUE = saisie.Remarque;
    p->FLG_REMBOURSEMENT = false;
    return CptGardAjouteMouvement(ecole, std::move(p));
}

QString ModifiePaiementGarderie(TEcole &ecole, int paiementId, const TSaisieArgentGarderie &saisie)
{
    TGarderiesPaiement *paiement = CptGardTrouve(ecole, paiementId);
    if (!paiement || paiement->FLG_REMBOURSEMENT)
        return kGarderieChoisirPaiementModif;
    if (paiement->IsTransfert())
        return kGarderieModifTransfertRefus;
    ExigeDroit(kCptGardDroitArgent);
    // For a locked payment the typed amount and type are not checked either, since they are not
    // going to be used.
    const bool verrou = PaiementGarderieVerrouille(*paiement);
    if (!verrou) {
        CptGardExigeMontant(saisie.Montant);
        // A payment typed by hand does not become a transfer: it has no other end.
        if (saisie.TypePaiement < kPaiementGarderieLiquide ||
            saisie.TypePaiement > kPaiementGarderieTransfert)
            throw EDistributor(QStringLiteral("Type de paiement inconnu."));
    }
    TGarderiesPaiements &paiements = CptGardPaiements(ecole);
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        // The order matters: compare with the database while the object still has its displayed
        // values, let the journal keep them, and only then assign. Done later, the comparison
        // would refuse the user's own change.
        CptGardExigeLigne(*paiement);
        tx.Track(paiements);
        retour.Garde(*paiement, CptGardChamps);
        // A bank line's payment keeps what the bank said.
        if (!verrou) {
            paiement->MONTANT = saisie.Montant;
            paiement->DATE_PAIEMENT = saisie.Date;
            paiement->TYPE_PAIEMENT = saisie.TypePaiement;
        }
        paiement->REMARQUE = saisie.Remarque;
        // The row has to be marked as changed before the list is saved, as its fields were
        // assigned directly.
        MarqueMouvementModifie(*paiement);
        EnregistreMouvement(paiements);
    });
    return {};
}

int AjouteRemboursementGarderie(TEcole &ecole, int eleveId, const TSaisieArgentGarderie &saisie)
{
    ExigeDroit(kCptGardDroitArgent);
    CptGardExigeMontant(saisie.Montant);
    auto p = std::make_unique<TGarderiesPaiement>();
    p->ELEVE_ID = eleveId;
    // The user types a positive amount and the sign is turned here: 25 is stored as -25.
    // CptGardExigeMontant must therefore come first, on the typed value.
    p->MONTANT = -saisie.Montant;
    p->DATE_PAIEMENT = saisie.Date;
    p->TYPE_PAIEMENT = CptGardTypeRemboursement(saisie.TypePaiement);
    p->REMARQUE = saisie.Remarque;
    p->FLG_REMBOURSEMENT = true;
    return CptGardAjouteMouvement(ecole, std::move(p));
}

QString ModifieRemboursementGarderie(TEcole &ecole, int remboursementId, const TSaisieArgentGarderie &saisie)
{
    TGarderiesPaiement *r = CptGardTrouve(ecole, remboursementId);
    // Payments and refunds share one list and one series of identifiers, so the flag is tested to
    // keep a payment's identifier from being treated as a refund.
    if (!r || !r->FLG_REMBOURSEMENT)
        return kGarderieChoisirRemboursementModif;
    ExigeDroit(kCptGardDroitArgent);
    CptGardExigeMontant(saisie.Montant);
    TGarderiesPaiements &paiements = CptGardPaiements(ecole);
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        CptGardExigeLigne(*r);
        tx.Track(paiements);
        retour.Garde(*r, CptGardChamps);
        // The sign is turned again on an edit, because the input is the positive amount and not
        // the stored one: 30 typed over a stored -25 gives -30.
        r->MONTANT = -saisie.Montant;
        r->DATE_PAIEMENT = saisie.Date;
        r->TYPE_PAIEMENT = CptGardTypeRemboursement(saisie.TypePaiement);
        r->REMARQUE = saisie.Remarque;
        MarqueMouvementModifie(*r);
        EnregistreMouvement(paiements);
    });
    return {};
}

QString SupprimeRemboursementGarderie(TEcole &ecole, int remboursementId)
{
    TGarderiesPaiement *r = CptGardTrouve(ecole, remboursementId);
    if (!r || !r->FLG_REMBOURSEMENT)
        return kGarderieChoisirRemboursement;
    ExigeDroit(kCptGardDroitArgent);
    TGarderiesPaiements &paiements = CptGardPaiements(ecole);
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        CptGardExigeLigne(*r);
        tx.Track(paiements);
        // The removal goes through the journal and not straight through the list, so that it is
        // known if the save below fails.
        retour.Supprime(paiements, r);
        EnregistreMouvement(paiements);
    });
    return {};
}

// Deletes a payment together with the transfers taken from it and the other ends of those
// transfers. These may lie in the fee and meal lists, so up to three lists are changed in one
// transaction and succeed or fail together.
QString SupprimePaiementGarderie(TEcole &ecole, int paiementId)
{
    TGarderiesPaiement *paiement = CptGardTrouve(ecole, paiementId);
    if (!paiement || paiement->FLG_REMBOURSEMENT)
        return kGarderieChoisirPaiement;
    ExigeDroit(kCptGardDroitArgent);
    TGarderiesPaiements &paiements = CptGardPaiements(ecole);
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        CptGardExigeLigne(*paiement);
        tx.Track(paiements);
        // Both stay null until a transfer leads to a row in their list. Only then is the list
        // fetched and tracked, and only then is it saved at the end.
        TPaiementsEleves *frais = nullptr;
        TDistributor *repas = nullptr;
        std::vector<TGarderiesPaiement *> garderies; // childcare rows to delete, once each
        // Two childcare halves of a transfer name each other, so the same row can be reached once
        // as a transfer and once as an other end. Keeping each pointer once prevents a double
        // deletion.
        auto retient = [&garderies](TGarderiesPaiement *p) {
            if (p && std::find(garderies.begin(), garderies.end(), p) == garderies.end())
                garderies.push_back(p);
        };
        // The other end of `ligne`'s transfer, in the one table its code
        // names, when it names `ligne` back: three tables, three counters.
        auto autreBout = [&](const TGarderiesPaiement &ligne) {
            // Example: row 12 has link 40 and the code for fees. Fee payment 40 is deleted only if
            // its own link is 12; if not, it merely happens to bear the same number.
            const int lier = ligne.TRANSFERT_LIER_ID;
            if (lier == 0)
                return;
            switch (ligne.MODULE_TYPE_TRANSFERT) {
            case kGarderieTransfertGarderie:
                if (TGarderiesPaiement *g = paiements.FindById(lier); g && g->TRANSFERT_LIER_ID == ligne.Id)
                    retient(g);
                break;
            case kGarderieTransfertFrais: {
                if (!frais) {
                    frais = ecole.GetPaiementsEleves();
                    tx.Track(*frais);
                }
                if (TPaiementEleve *f = frais->FindById(lier); f && f->TRANSFERT_LIER_ID == ligne.Id)
                    retour.Supprime(*frais, f);
                break;
            }
            case kGarderieTransfertRepas:
            case kCptGardVersRepasEcritParRepas: {
                IPaiementsModule *module = PaiementsModule(TModulePaiement::Repas);
                if (!module || !module->Actif())
                    break;
                // The meal module is asked whether its row `lier` is tied to this childcare row.
                // An Id of 0 in the answer means that it is not, and the meal list is left alone.
                if (module->PaiementLie(ecole, lier, TModulePaiement::Garderie, ligne.Id).Id == 0)
                    break;
                if (!repas) {
                    repas = module->Paiements(ecole);
                    tx.Track(*repas);
                }
                // The module's answer is not the object in the list, and the deletion needs that
                // object. The loop must stop right after it, since the list it runs over is the
                // one being changed.
                for (TBaseObject *item : repas->Items)
                    if (item->Id == lier) {
                        retour.Supprime(*repas, item);
                        break;
                    }
                break;
            }
            default:
                break;
            }
        };
        TGarderiesPaiementLines transferts;
        paiements.ListTransfersOf(transferts, paiement->Id);
        // A transfer taken from it meanwhile would lose its source; one
        // deleted meanwhile would be deleted twice.
        QList<int> affiches;
        // The payment itself may be among the pairs and is left out, because the stored list holds
        // only its transfers.
        for (const auto &t : transferts)
            if (t.second != paiement)
                affiches << t.second->Id;
        // Sorted to match the query's order: transfers listed as 18, 15 and stored as 15, 18 must
        // count as equal.
        std::sort(affiches.begin(), affiches.end());
        if (CptGardTransfertsLus(paiement->Id) != affiches)
            RefuseArgent(kGarderieTransfertsChanges);
        // The payment may itself be the receiving half of a transfer. Its other end then goes with
        // it, even when nothing was taken from it.
        autreBout(*paiement);
        for (auto it = transferts.crbegin(); it != transferts.crend(); ++it) {
            if (it->second == paiement)
                continue;
            autreBout(*it->second);
            retient(it->second);
        }
        // Childcare rows are deleted only after all links have been followed, as autreBout still
        // looks rows up in this list. The payment may have been collected through a link back to
        // it, so it is skipped here and deleted once, below.
        for (TGarderiesPaiement *g : garderies)
            if (g != paiement)
                retour.Supprime(paiements, g);
        retour.Supprime(paiements, paiement);
        if (frais)
            EnregistreMouvement(*frais);
        if (repas)
            EnregistreMouvement(*repas);
        EnregistreMouvement(paiements);
    });
    return {};
}

Currency MaximumTransfertGarderie(const TGarderiesPaiements &paiements, int paiementId)
{
    return paiements.RemainingToTransfer(paiementId);
}

QString RemarqueDebitTransfertGarderie(const QString &module, const TEleve &eleve, const TEleve &cible)
{
    // A module that is neither fees nor meals is named as childcare. Example: to the same pupil's
    // fees, the remark reads "Transfert vers le compte frais scolaire"; to another pupil, it gives
    // the name and then the module.
    const QString dans = module == kModuleTransfertFrais   ? QStringLiteral("frais scolaire")
                         : module == kModuleTransfertRepas ? QStringLiteral("repas")
                                                           : QStringLiteral("garderie");
    if (cible.ELEVE_ID == eleve.ELEVE_ID)
        return QStringLiteral("Transfert vers le compte ") + dans;
    return QStringLiteral("Transfert vers l'élève ") + NomAfficheTransfert(cible) +
           QStringLiteral(" dans le module ") + dans;
}

// A transfer is two rows that name each other: a negative debit on the source pupil and a positive
// credit in the target module. Moving 30 from a payment of 100 writes -30 and +30 and leaves 70 to
// transfer.
TResultatTransfertGarderie TransferePaiementGarderie(TEcole &ecole, int paiementId, const TEleve &eleve,
                                                     const TCibleTransfert &cible)
{
    TResultatTransfertGarderie resultat;
    TGarderiesPaiement *source = CptGardTrouve(ecole, paiementId);
    // A transfer is not transferred again; a refund is not a payment.
    if (!source || source->IsTransfert() || source->FLG_REMBOURSEMENT || source->ELEVE_ID != eleve.ELEVE_ID) {
        resultat.Refus = kGarderieChoisirPaiement;
        return resultat;
    }
    const bool versFrais = cible.Module == kModuleTransfertFrais;
    const bool versRepas = cible.Module == kModuleTransfertRepas;
    if (!versFrais && !versRepas && cible.Module != kModuleTransfertGarderie) {
        resultat.Refus = QStringLiteral("Veuillez choisir un module pour le transfert de paiement");
        return resultat;
    }
    // The module is fetched only for a meal transfer and refused here when absent or inactive. The
    // last branch of the transaction uses the pointer without testing it again.
    IPaiementsModule *moduleRepas = versRepas ? PaiementsModule(TModulePaiement::Repas) : nullptr;
    if (versRepas && (!moduleRepas || !moduleRepas->Actif())) {
        resultat.Refus = QStringLiteral("Le module repas n'est pas disponible.");
        return resultat;
    }
    TGarderiesPaiements &paiements = CptGardPaiements(ecole);
    TSaisieTransfert saisie;
    saisie.Source = TSourceTransfert::Garderie;
    saisie.EleveSourceId = eleve.ELEVE_ID;
    saisie.Choisi = cible.Eleve;
    saisie.Module = cible.Module;
    // The shared check takes the amount both as text and as a number, so the text is made from the
    // number to keep the two in agreement.
    saisie.TexteMontant = FloatToStr(cible.Montant.ToDouble());
    saisie.Montant = cible.Montant;
    saisie.Maximum = MaximumTransfertGarderie(paiements, source->Id);
    if (QString refus = RefusTransfert(saisie); !refus.isEmpty()) {
        resultat.Refus = refus;
        return resultat;
    }
    ExigeDroit(kCptGardDroitArgent);

    const TDateTime jour = Clock::Today();
    const int sourceId = source->Id;
    // The target pupil is used from here on without a test for null, so RefusTransfert must
    // already have refused a transfer for which none was chosen.
    const int cibleId = cible.Eleve->ELEVE_ID;
    auto debit = std::make_unique<TGarderiesPaiement>();
    debit->ELEVE_ID = eleve.ELEVE_ID;
    debit->MONTANT = -cible.Montant;
    debit->TYPE_PAIEMENT = kPaiementGarderieTransfert;
    debit->DATE_PAIEMENT = jour;
    // The parent ties the debit to its source. This is how CptGardResteLu finds what has been
    // taken and how deleting the payment finds its transfers.
    debit->PARENT_PAIEMENT_ID = sourceId;
    debit->MODULE_TYPE_TRANSFERT = versFrais   ? kGarderieTransfertFrais
                                   : versRepas ? kGarderieTransfertRepas
                                               : kGarderieTransfertGarderie;
    debit->REMARQUE = RemarqueDebitTransfertGarderie(cible.Module, eleve, *cible.Eleve);

    std::unique_ptr<TGarderiesPaiement> creditGarderie;
    std::unique_ptr<TPaiementEleve> creditFrais;
    if (versFrais) {
        // No PARENT_PAIEMENT_ID in the fee table: a childcare identifier
        // there would count against the fee payment of that number.
        creditFrais = std::make_unique<TPaiementEleve>();
        creditFrais->ELEVE_ID = cibleId;
        creditFrais->MONTANT = cible.Montant;
        creditFrais->TYPE_PAIEMENT = kPaiementFraisTransfert;
        creditFrais->DATE_PAIEMENT = jour;
        creditFrais->MODULE_TYPE_TRANSFERT = kTransfertVersFrais;
        creditFrais->REMARQUE = cible.Remarque;
        // A fee is optional: without one, the fee identifier and both school-year fields are 0.
        creditFrais->FRAIS_ID = cible.Frais ? cible.Frais->Id : 0;
        creditFrais->ANNEE_SCOLAIRE2 = cible.Frais ? cible.Frais->ANNEE_SCOLAIRE2 : 0;
        creditFrais->ANNEE_SCOLAIRE3 = cible.Frais ? cible.Frais->ANNEE_SCOLAIRE3 : 0;
        creditFrais->AJOUTER_PAR = ecole.CodeUtilisateur;
        creditFrais->DATE_AJOUT = ecole.GetDateServeur();
    } else if (!versRepas) {
        creditGarderie = std::make_unique<TGarderiesPaiement>();
        creditGarderie->ELEVE_ID = cibleId;
        creditGarderie->MONTANT = cible.Montant;
        creditGarderie->TYPE_PAIEMENT = kPaiementGarderieTransfert;
        creditGarderie->DATE_PAIEMENT = jour;
        // The credit names the source payment as parent too, unlike a fee credit, because both
        // halves are in the same table here.
        creditGarderie->PARENT_PAIEMENT_ID = sourceId;
        creditGarderie->MODULE_TYPE_TRANSFERT = kGarderieTransfertGarderie;
        creditGarderie->REMARQUE = cible.Remarque;
    }

    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        // The maximum above is the list's; what is left is read again here.
        const std::optional<Currency> reste = CptGardResteLu(sourceId);
        if (!reste)
            RefuseArgent(kTransfertSourceSupprimee);
        // Example: the list showed 100 left, but another workstation has since transferred 80. The
        // stored remainder is 20, so a transfer of 30 is refused although it passed the first
        // check.
        if (cible.Montant > *reste)
            RefuseArgent(RefusResteTransfert(*reste));
        tx.Track(paiements);
        paiements.Add(debit.get());
        retour.Ajoute(paiements, debit.get());
        if (creditGarderie) {
            paiements.Add(creditGarderie.get());
            retour.Ajoute(paiements, creditGarderie.get());
        }
        // The childcare rows get their identifiers; the links follow.
        EnregistreMouvement(paiements);
        // Neither childcare row could name the other before the first save, as their identifiers
        // did not exist. The credit is marked as changed so that the second save writes its link.
        if (creditGarderie) {
            creditGarderie->TRANSFERT_LIER_ID = debit->Id;
            debit->TRANSFERT_LIER_ID = resultat.CreditId = creditGarderie->Id;
            MarqueMouvementModifie(*creditGarderie);
        } else if (creditFrais) {
            TPaiementsEleves &frais = *ecole.GetPaiementsEleves();
            tx.Track(frais);
            // The debit already has its identifier, so the fee row is written once with its link
            // complete. Only the debit has to be saved again.
            creditFrais->TRANSFERT_LIER_ID = debit->Id;
            frais.AddWithoutGuard(creditFrais.get());
            retour.Ajoute(frais, creditFrais.get());
            EnregistreMouvement(frais);
            debit->TRANSFERT_LIER_ID = resultat.CreditId = creditFrais->Id;
        } else {
            TDistributor *repas = moduleRepas->Paiements(ecole);
            if (repas) {
                tx.Track(*repas);
                // The journal gets the meal list as it stands before the module adds its row.
                // After the call below, the new row could no longer be told from the earlier ones.
                retour.AjoutsDepuis(*repas, repas->Items);
            }
            const int creditId =
                moduleRepas->AjouteTransfertEntrant(ecole, cibleId, false, cible.Montant, debit->Id,
                                                    kCptGardCodeRepasPourGarderie, cible.Remarque);
            // The meal module reports failure by an identifier of zero or below. The exception
            // stops the transaction, so that no debit remains without its credit.
            if (creditId <= 0)
                throw EDistributor(QStringLiteral("Le paiement du module repas n'a pas été enregistré."));
            debit->TRANSFERT_LIER_ID = resultat.CreditId = creditId;
        }
        // Common to all three targets: the debit was first saved without a link, so it is marked
        // again and the second save stores the identifier of its credit.
        MarqueMouvementModifie(*debit);
        EnregistreMouvement(paiements);
    });
    // The lists take over the rows once the transaction has succeeded. At most one of the two
    // credits exists, and none for a meal transfer, whose row the module makes itself; releasing
    // an empty pointer does nothing.
    creditGarderie.release();
    creditFrais.release();
    resultat.DebitId = debit.release()->Id;
    return resultat;
}
