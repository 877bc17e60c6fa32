/*
 * Decides which commands of a pupil's fee account may run, how its menu entries stand, and which
 * rows the detail lines and the documents show. A command is tested for rights first and for its
 * selection second, and a non-empty text is the refusal to display. The lookups walk the school's
 * fee, attribution and payment collections and hand back pointers to the rows found there, not
 * copies. The caller fills the selection, and this code only reads it.
 */
#include "fees/CompteIndividuel.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

#include <cmath>

const QString kCompteChoisirEleve = QStringLiteral("Veuillez sélectionner un élève.");
const QString kCompteChoisirFrais = QStringLiteral("Veuillez sélectionner un frais.");
const QString kCompteAucunPaiement = QStringLiteral("Aucun paiement n'existe pour ce frais.");
const QString kCompteChoisirAAnnuler =
    QStringLiteral("Veuillez sélectionner un paiement ou un frais à annuler.");
const QString kCompteChoisirARembourser =
    QStringLiteral("Veuillez sélectionner un paiement ou un frais à rembourser.");
const QString kCompteChoisirPointage = QStringLiteral("Veuillez sélectionner un frais de pointage.");
const QString kCompteConfirmerPointage = QStringLiteral("Voulez-vous supprimer définitivement ce pointage ?");

bool CompteDroitModification()
{
    return CurrentUser.DroitModification;
}

bool CompteDroitsArgent()
{
    return CurrentUser.DroitModification && CurrentUser.DroitFinance && CurrentUser.CompteFraisUtilisateur;
}

namespace {

// What a command asks of the user before its selection is looked at: nothing, the modification
// right, or the money rights together.
enum class TDroitCommande { Aucun, Modification, Argent };

// The entries of the fee menu have the fee button's right; a cancellation
// and a refund move money, whichever menu holds them.
TDroitCommande DroitDeCommande(TCommandeCompte c)
{
    switch (c) {
    case TCommandeCompte::AjouterFrais:
    case TCommandeCompte::MenuFrais:
    case TCommandeCompte::ModifierFrais:
    case TCommandeCompte::SupprimerFrais:
    case TCommandeCompte::RestaurerFrais:
        return TDroitCommande::Modification;
    case TCommandeCompte::SupprimerPointage:
        return TDroitCommande::Aucun;
    // A command added to the enum without a case here falls under the strictest demand, the money
    // rights.
    default:
        return TDroitCommande::Argent;
    }
}

bool EstLigneFraisOuPaiement(const TSelectionCompte &s)
{
    return s.Frais || s.Paiement;
}

} // namespace

// Runs two switches in turn, the right and then the selection. A user without the right gets
// kRefusDroit even when nothing is selected, and never learns which selection was missing.
QString RefusCommandeCompte(TCommandeCompte commande, const TSelectionCompte &s)
{
    switch (DroitDeCommande(commande)) {
    case TDroitCommande::Modification:
        if (!CompteDroitModification())
            return kRefusDroit;
        break;
    case TDroitCommande::Argent:
        if (!CompteDroitsArgent())
            return kRefusDroit;
        break;
    case TDroitCommande::Aucun:
        break;
    }
    switch (commande) {
    case TCommandeCompte::AjouterFrais:
    case TCommandeCompte::AjouterPaiement:
    case TCommandeCompte::AjouterReduction:
        if (!s.Eleve)
            return kCompteChoisirEleve;
        break;
    case TCommandeCompte::SupprimerFrais:
        // A refund fee counts as no fee here and gets the same message as an empty selection.
        if (!s.Frais || s.Frais->FLG_REMBOURSEMENT)
            return kCompteChoisirFrais;
        break;
    case TCommandeCompte::AjouterAnnulation:
    case TCommandeCompte::AjouterRemboursement:
        // The payment test comes before the pupil test, so with nothing at all selected the user
        // reads that no payment exists, not that a pupil must be chosen.
        if (!s.NodeHasPayment)
            return kCompteAucunPaiement;
        if (!s.Eleve)
            return kCompteChoisirEleve;
        if (!EstLigneFraisOuPaiement(s))
            return commande == TCommandeCompte::AjouterAnnulation ? kCompteChoisirAAnnuler
                                                                  : kCompteChoisirARembourser;
        break;
    case TCommandeCompte::SupprimerPointage:
        if (!s.LignePointage)
            return kCompteChoisirPointage;
        break;
    // The other commands, such as ModifierFrais or MenuPaiement, have no selection check here; the
    // right alone decides.
    default:
        break;
    }
    return {};
}

TFraisEleve2 *AttributionCompte(TEcole &ecole, int fraisId, int eleveId)
{
    TFraisEleve2 *trouve = nullptr;
    // The loop has no early exit, because when the pupil has two rows of the same fee the later
    // one is the answer.
    for (TFraisEleve2 *r : ecole.GetFraisEleves()->RowsOfPupil(eleveId))
        if (r->FRAIS_ID == fraisId && r->ELEVE_ID == eleveId)
            trouve = r;
    return trouve;
}

namespace {

// Serves both lookups below. The kind test is compared with the annulation flag: true keeps only
// cancellations, false keeps refund rows of every other kind. The last match wins, and null means
// that there is none.
TPaiementEleve *DernierRemboursementCompte(TEcole &ecole, int fraisId, int eleveId, bool annulation)
{
    TPaiementEleve *trouve = nullptr;
    for (TPaiementEleve *m : ecole.GetPaiementsEleves()->RowsOfPupil(eleveId))
        if (m->FRAIS_ID == fraisId && m->ELEVE_ID == eleveId && m->FLG_REMBOURSEMENT &&
            (m->TYPE_PAIEMENT == kPaiementFraisAnnulation) == annulation)
            trouve = m;
    return trouve;
}

} // namespace

TPaiementEleve *RemboursementCompte(TEcole &ecole, int fraisId, int eleveId)
{
    return DernierRemboursementCompte(ecole, fraisId, eleveId, false);
}

TPaiementEleve *AnnulationCompte(TEcole &ecole, int fraisId, int eleveId)
{
    return DernierRemboursementCompte(ecole, fraisId, eleveId, true);
}

TEtatMenusCompte EtatMenusCompte(TEcole &ecole, const TSelectionCompte &s, const TEtatMenusCompte &avant)
{
    // Starts from the former state, but only ModifierFrais can survive from it; the other three
    // entries are set again on each call.
    TEtatMenusCompte e = avant;
    // The -1 never reaches a lookup, since both uses of eleveId below test s.Eleve first.
    const int eleveId = s.Eleve ? s.Eleve->ELEVE_ID : -1;
    if (s.Frais) {
        TFraisEleve2Lines lignes;
        // Counts the attribution rows of the fee for whichever pupils they belong to. One row or
        // none leaves the fee open to changes, two rows close it, and a refund fee is closed in
        // either case.
        ecole.GetFraisEleves()->ListRowsOfFee(lignes, s.Frais->Id);
        e.ModifierFrais = lignes.size() <= 1 && !s.Frais->FLG_REMBOURSEMENT;
    }
    // Looks at a selected fee row only. A payment row leaves this null and so turns RestaurerFrais
    // off, even if its parent fee is marked for refund.
    const TFraisEleve2 *attribution =
        s.Frais && s.Eleve ? AttributionCompte(ecole, s.Frais->Id, eleveId) : nullptr;
    e.RestaurerFrais = attribution && attribution->FLG_A_REMBOURSER;
    e.AjouterAnnulation = false;
    e.SupprimerAnnulation = false;
    // A payment row stands for the fee of its parent row, so a cancellation can be added from
    // either kind of row. Without a fee both cancellation entries stay off.
    const TFrais *frais = s.Frais ? s.Frais : (s.Paiement ? s.FraisParent : nullptr);
    if (frais && s.Eleve && AttributionCompte(ecole, frais->Id, eleveId)) {
        e.AjouterAnnulation = true;
        // Removing needs the cancellation payment itself to be selected; its fee row is not
        // enough.
        e.SupprimerAnnulation = s.Paiement && s.Paiement->TYPE_PAIEMENT == kPaiementFraisAnnulation;
    }
    return e;
}

// Walks the items in collection order and keeps those of this fee, then adds the pupil's rows for
// each. Lines are thus grouped by item, not sorted by date, and each one points to its row.
QList<TLignePointage> LignesPointage(TEcole &ecole, const TFrais &frais, int eleveId)
{
    QList<TLignePointage> lignes;
    TFraisItems *items = ecole.GetFraisItems();
    TFraisItemsEleves *rows = ecole.GetFraisItemsEleves();
    for (int i = 0; i < items->Count(); ++i) {
        TFraisItem *item = items->GetItem(i);
        if (item->FRAIS_PARENT_ID != frais.Id)
            continue;
        QList<TFraisItemEleve *> duPupil;
        rows->ListRowsOfPupilAndItem(duPupil, eleveId, item->Id);
        for (TFraisItemEleve *r : duPupil) {
            TLignePointage l;
            l.Ligne = r;
            // A check-in shows its date, a catalogue row its quantity and item, such as "2x
            // Portrait". Any other adaptive kind still gives a line, with an empty label.
            if (frais.TYPE_ADAPTATIF == kAdaptatifPointage)
                l.Libelle = FormatDateFull(r->DATE_FRAIS);
            else if (frais.TYPE_ADAPTATIF == kAdaptatifCatalogue)
                l.Libelle = QString::number(r->QTE) + QStringLiteral("x ") + item->LIBELLE;
            // PROF_ID 0 means no teacher. An identifier that finds no teacher is treated the same
            // way, and the user who encoded the row is shown.
            const TProfesseur *prof = r->PROF_ID ? ecole.GetProfesseurs()->FindById(r->PROF_ID) : nullptr;
            l.Intervenant = prof ? prof->GetFullName() : r->USER_ENCODE;
            lignes.append(l);
        }
    }
    return lignes;
}

QList<QPair<QString, QString>> LignesEtalement(const TFrais &frais)
{
    QList<QPair<QString, QString>> lignes;
    // A year of 0 is an unused slot and gives no line, so a fee of a single year gives just one.
    for (int annee : {frais.ANNEE_SCOLAIRE, frais.ANNEE_SCOLAIRE2, frais.ANNEE_SCOLAIRE3})
        if (annee != 0)
            lignes.append({QStringLiteral("Année %1 - %2").arg(annee).arg(annee + 1),
                           FormatMontantCourt(frais.GetMontantEtaleAnnee(annee)) + QStringLiteral("€")});
    return lignes;
}

namespace {

// Compares whole days: floor drops the time of day, which is the fraction of the value. A payment
// at 18:30 on the last day still belongs to the period, although its raw value is above a bound
// set at midnight.
bool DansPeriodeCompte(TDateTime date, TDateTime debut, TDateTime fin)
{
    const double jour = std::floor(date.Value());
    return jour >= std::floor(debut.Value()) && jour <= std::floor(fin.Value());
}

} // namespace

// Goes from the pupil's attribution rows to their fees and tests the date of the fee, not that of
// the row. With mandatory true the optional fees are left out, with false only optional ones are
// kept. The list is emptied first.
void ListFeesInPeriod(TEcole &ecole, int eleveId, TListeFraisCompte &list, bool mandatory, TDateTime debut,
                      TDateTime fin)
{
    list.clear();
    TAllFrais *frais = ecole.GetAllFrais();
    QSet<const TFrais *> deja;
    for (TFraisEleve2 *r : ecole.GetFraisEleves()->RowsOfPupil(eleveId)) {
        // A row whose fee cannot be found gives null here and is skipped below.
        TFrais *f = frais->GetFraisById(r->FRAIS_ID);
        // A fee charged twice to the pupil is listed once: a document would
        // count it twice.
        if (!f || f->FLG_FALCULTATIF == mandatory || deja.contains(f))
            continue;
        deja.insert(f);
        // A fee of several years is listed whatever its date, since its single DATE_FRAIS cannot
        // place it in one period.
        if (DansPeriodeCompte(f->DATE_FRAIS, debut, fin) || f->IsPluriannuel())
            list.append({f->LIBELLE, f});
    }
}

namespace {

// The common walk of the two payment lists: the predicate chooses the kind of payment, while the
// pupil and the day of DATE_PAIEMENT are tested here. Earlier content of the list is dropped, so
// calls do not add up.
template <class Pred>
void ListePaiementsPeriodeCompte(TEcole &ecole, int eleveId, TListePaiementsCompte &list, TDateTime debut,
                                 TDateTime fin, Pred retenu)
{
    list.clear();
    for (TPaiementEleve *m : ecole.GetPaiementsEleves()->RowsOfPupil(eleveId))
        if (m->ELEVE_ID == eleveId && retenu(*m) && DansPeriodeCompte(m->DATE_PAIEMENT, debut, fin))
            list.append({QStringLiteral("test"), m});
}

} // namespace

// Cancellations are included, because they carry the refund flag too and the kind is not tested
// here.
void ListRefundsInPeriod(TEcole &ecole, int eleveId, TListePaiementsCompte &list, TDateTime debut,
                         TDateTime fin)
{
    ListePaiementsPeriodeCompte(ecole, eleveId, list, debut, fin,
                                [](const TPaiementEleve &m) { return m.FLG_REMBOURSEMENT; });
}

// A FRAIS_ID of 0 marks a payment that is not tied to a fee; the refund flag plays no part in this
// choice.
void ListUnallocatedInPeriod(TEcole &ecole, int eleveId, TListePaiementsCompte &list, TDateTime debut,
                             TDateTime fin)
{
    ListePaiementsPeriodeCompte(ecole, eleveId, list, debut, fin,
                                [](const TPaiementEleve &m) { return m.FRAIS_ID == 0; });
}
