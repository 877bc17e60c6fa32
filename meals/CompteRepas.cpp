/*
 * Turns a person's meal payments and meals into a tree of display lines with payment, order and
 * refund sections, and fills the detail panels for a chosen line. ConstruitArbreCompteRepas does
 * the main work: it starts from a pool of blank top-level rows, and each section claims one as its
 * header, so the order of the blocks fixes the order on screen. The lines carry ready-made texts
 * plus the pointer to their payment or meal. Two functions write back, setting a flag, saving
 * through the collection and restoring the old values if the save fails.
 */
#include "meals/CompteRepas.h"

#include "core/Class_UpdateChecker.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_Extraits.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/student/Class_Eleve.h"

#include <utility>

// These titles are also the keys by which CptRepasPrendEntete and Section find a header, so code
// looking for a section should use the constants rather than retyped text.
const QString kSectionPaiementsRepas = QStringLiteral("Paiements");
const QString kSectionCommandesRepas = QStringLiteral("Commandes");
const QString kSectionRemboursementsRepas = QStringLiteral("Remboursement");
const QString kTypeRepasInconnu = QStringLiteral("Type de repas inconnu");

namespace {

using Ligne = TLigneCompteRepas;
using Genre = TGenreLigneCompteRepas;

// A section takes the first blank top-level row of the pool for its header.
int CptRepasPrendEntete(TArbreCompteRepas &arbre, const QString &titre)
{
    // A header already bearing this title is reused first, so asking twice for a section gives the
    // same row.
    for (int i = 0; i < arbre.Racines.size(); ++i)
        if (arbre.Racines[i].Libelle == titre)
            return i;
    // An empty Libelle is what marks a row as free. Callers get an index rather than a reference,
    // and it stops being valid once an earlier row is removed.
    for (int i = 0; i < arbre.Racines.size(); ++i) {
        Ligne &l = arbre.Racines[i];
        if (l.Libelle.isEmpty()) {
            l.Genre = Genre::Entete;
            l.Libelle = titre;
            return i;
        }
    }
    // The pool is large enough for the three sections.
    Ligne l;
    l.Genre = Genre::Entete;
    l.Libelle = titre;
    arbre.Racines.append(l);
    return int(arbre.Racines.size()) - 1;
}

Ligne CptRepasLigneMouvement(TRepasPaiement *p, Genre genre)
{
    Ligne l;
    l.Genre = genre;
    l.Libelle = LibelleTypePaiementRepas(p->TYPE_PAIEMENT);
    l.Date = FormatDateShort(p->DATE_PAIEMENT);
    l.Montant = FormatAmount(p->MONTANT);
    l.Remarque = p->REMARQUE;
    l.Tri = l.Date;
    // Green marks payments with FLG_CPAS set; a refund stays uncoloured even when it carries the
    // flag.
    l.Vert = genre == Genre::Paiement && p->FLG_CPAS;
    l.Paiement = p;
    return l;
}

// The minus is plain text put in front of the formatted amount, so a zero cost gets it too.
QString CptRepasCout(Currency c)
{
    return QStringLiteral("-") + FormatAmount(c);
}

QString CptRepasDateHeure(TDateTime d)
{
    return FormatDateShort(d) + QLatin1Char(' ') + FormatTimeLong(d);
}

} // namespace

// The result points into Racines, so it must not be kept once the list changes. Null is a normal
// answer: the orders and refunds headers are absent when they have no lines.
const TLigneCompteRepas *TArbreCompteRepas::Section(const QString &titre) const
{
    for (const Ligne &l : Racines)
        if (l.Genre == Genre::Entete && l.Libelle == titre)
            return &l;
    return nullptr;
}

// School-year order: August to December, January to July, then 13 and 14 for August and September
// of the following year. The order of this list is the order of the month rows in the tree.
const QList<int> &CodesMoisCompteRepas()
{
    static const QList<int> codes = {8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 13, 14};
    return codes;
}

QString LibelleMoisCompteRepas(int code)
{
    // Mois is read at the code itself, without subtracting 1, so code 1 reads index 1 and index 0
    // is not used here.
    if (code >= 1 && code <= 12)
        return Mois.at(code);
    if (code == 13)
        return QStringLiteral("Août année suivante");
    if (code == 14)
        return QStringLiteral("Septembre année suivante");
    return {};
}

QString LibelleTypePaiementRepas(int type)
{
    // The position in the list is the stored payment type, so new names go at the end. Type 3
    // gives "Bancontact"; -1 or 7 gives an empty text.
    static const QStringList noms = {QStringLiteral("Paiement liquide"),
                                     QStringLiteral("Virement"),
                                     QStringLiteral("Paiement en ligne"),
                                     QStringLiteral("Bancontact"),
                                     QStringLiteral("Borne"),
                                     QStringLiteral("Transfert"),
                                     QStringLiteral("Transfert d\u2019année scolaire")};
    return type >= 0 && type < noms.size() ? noms.at(type) : QString();
}

// Payments are filtered here by person, but the month rows take whatever repas returns, so that
// collection must already be limited to the same person. A null types is accepted: each meal then
// gets the unknown-type label.
TArbreCompteRepas ConstruitArbreCompteRepas(const TRepasPaiements &paiements, const TRepasEleves &repas,
                                            const TTypesRepas *types, int personId, bool personnel)
{
    // A staff member's movements have ELEVE_ID 0 and his PERSONNEL_ID.
    const auto aLui = [personId, personnel](const TRepasPaiement *p) {
        return personnel ? p->ELEVE_ID == 0 && p->PERSONNEL_ID == personId : p->ELEVE_ID == personId;
    };
    // One of the two ids is always 0, which tells the sums whether a pupil or a staff member is
    // meant. Pupil 12 gives (12, 0), staff member 12 gives (0, 12).
    const int eleveId = personnel ? 0 : personId;
    const int personnelId = personnel ? personId : 0;
    TArbreCompteRepas arbre;
    arbre.Racines.resize(kLignesReserveCompteRepas);

    // Payments: the header always.
    {
        const int h = CptRepasPrendEntete(arbre, kSectionPaiementsRepas);
        int n = 0;
        for (int i = 0; i < paiements.Count(); ++i) {
            TRepasPaiement *p = paiements.GetItem(i);
            if (!aLui(p) || p->FLG_REMBOURSEMENT)
                continue;
            arbre.Racines[h].Enfants.append(CptRepasLigneMouvement(p, Genre::Paiement));
            ++n;
        }
        arbre.Racines[h].Montant =
            n == 0 ? QStringLiteral("0") : FormatAmount(paiements.SumPaiements(eleveId, personnelId));
    }

    // Orders, month by month; the header goes when no month has a meal.
    {
        const int h = CptRepasPrendEntete(arbre, kSectionCommandesRepas);
        for (int code : CodesMoisCompteRepas()) {
            QList<TRepasEleve *> duMois;
            // The call fills duMois and returns the month's cost, so the month row and its
            // children come from the same selection.
            const Currency somme = repas.ListRepasDuMois(code, duMois);
            if (duMois.isEmpty())
                continue;
            Ligne mois;
            mois.Genre = Genre::Mois;
            mois.Libelle = LibelleMoisCompteRepas(code);
            mois.Montant = CptRepasCout(somme);
            mois.Tri = QString::number(code);
            for (TRepasEleve *r : duMois) {
                Ligne l;
                l.Genre = Genre::Repas;
                const TTypeRepas *t = types ? types->FindById(r->REPAS_TYPE_ID) : nullptr;
                l.Libelle = t ? t->LIBELLE : kTypeRepasInconnu;
                l.Date = FormatDateShort(r->DATE_REPAS);
                l.Montant = CptRepasCout(r->COUT);
                l.Tri = l.Date;
                l.Vert = r->FLG_FACTURER;
                // The reservation mark goes away once the meal has been eaten.
                l.MarqueReservation = r->FLG_RESERVATION && !r->FLG_REPAS_PRIS;
                l.Repas = r;
                mois.Enfants.append(l);
            }
            arbre.Racines[h].Enfants.append(mois);
        }
        // Removing the header moves the following blank rows up: with payments at 0 and orders at
        // 1, the refunds then take row 1 and no gap is left between the sections.
        if (arbre.Racines[h].Enfants.isEmpty())
            arbre.Racines.removeAt(h);
        else
            arbre.Racines[h].Montant = CptRepasCout(repas.SumCoutAnnee(personId, personnel));
    }

    // Refunds; an empty section gives its row back to the pool.
    {
        const int h = CptRepasPrendEntete(arbre, kSectionRemboursementsRepas);
        for (int i = 0; i < paiements.Count(); ++i) {
            TRepasPaiement *p = paiements.GetItem(i);
            if (aLui(p) && p->FLG_REMBOURSEMENT)
                arbre.Racines[h].Enfants.append(CptRepasLigneMouvement(p, Genre::Remboursement));
        }
        // Blanking the row is enough here, since no section comes after it.
        if (arbre.Racines[h].Enfants.isEmpty())
            arbre.Racines[h] = Ligne();
        else
            arbre.Racines[h].Montant = FormatAmount(paiements.SumRemboursements(eleveId, personnelId));
    }
    return arbre;
}

// Visible stays false, with the other fields at their defaults, unless the payment is linked to a
// bank statement entry that is found in extraits. EXTRAIT_ID 0 means no link.
TDetailVirementRepas DetailVirementRepas(const TRepasPaiement *paiement, const TExtraits *extraits,
                                         bool eleveAvecOrganisme)
{
    TDetailVirementRepas d;
    if (!paiement || paiement->EXTRAIT_ID == 0 || !extraits)
        return d;
    const TExtrait *e = extraits->FindById(paiement->EXTRAIT_ID);
    if (!e)
        return d;
    d.Visible = true;
    d.DonneurOrdre = e->DONNEUR_ORDRE;
    d.CompteDonneur = e->NUM_CPT_DONNEUR;
    d.Communication = e->COMMUNICATION;
    d.DateVirement = FormatDateShort(e->DATE_VIREMENT);
    // The amount, the date added and the author come from the payment itself, while the payer's
    // details come from the statement entry.
    d.Montant = FormatMontantCourt(paiement->MONTANT) + QStringLiteral(" €");
    d.Le = FormatDateShort(paiement->DATE_AJOUT);
    d.AttribuePar = paiement->AJOUTER_PAR;
    d.ReferenceVirement = e->TRANSACTION_REF;
    d.OrganismeVisible = eleveAvecOrganisme;
    d.Organisme = paiement->FLG_CPAS;
    return d;
}

// The author and date are settled in steps, each overriding the one before: user code or kiosk,
// then registration date, then the staff member who made the purchase. For example, no user code
// and a meal time of 12:05 gives the pupil and that time; a registration date then replaces the
// time, and a known ACHAT_BY_ID replaces the pupil's name.
TDetailRepasCompte DetailRepasCompte(const TRepasEleve *repas, const TTypesRepas *types,
                                     const TPersonnels *personnels,
                                     const std::function<QString(int)> &nomRestaurant)
{
    TDetailRepasCompte d;
    if (!repas)
        return d;
    d.Visible = true;
    const QString code = repas->CODE_USER.trimmed();
    // A meal counts as a kiosk purchase when it has no user code but does have a meal time;
    // without either, it is shown as a manual entry.
    if (!code.isEmpty() || repas->HEURE_REPAS.IsZero()) {
        if (repas->CODE_USER == QLatin1String("LMV"))
            d.AjoutePar = QStringLiteral("Lumeval");
        else if (repas->CODE_USER.isEmpty())
            d.AjoutePar = QStringLiteral("Utilisateur d'quio");
        else
            d.AjoutePar = repas->CODE_USER;
        d.EnDateDu = QStringLiteral("Ajout mannuel");
    } else {
        // Bought at a kiosk by the pupil himself.
        d.AjoutePar = QStringLiteral("L'élève");
        d.EnDateDu = FormatTimeLong(repas->HEURE_REPAS);
    }
    if (!repas->DATE_ENREGISTREMENT.IsZero())
        d.EnDateDu = CptRepasDateHeure(repas->DATE_ENREGISTREMENT);
    // An id that matches no staff member leaves the author found so far.
    if (repas->ACHAT_BY_ID != 0 && personnels) {
        if (const TPersonnel *p = personnels->GetById(repas->ACHAT_BY_ID)) {
            d.AjoutePar = p->GetNomPrenom();
            d.EnDateDu = repas->DATE_ENREGISTREMENT.IsZero() ? FormatTimeLong(repas->HEURE_REPAS)
                                                             : CptRepasDateHeure(repas->DATE_ENREGISTREMENT);
        }
    }
    d.Reservation = repas->FLG_RESERVATION ? QStringLiteral("Oui") : QStringLiteral("Non");
    d.RepasConsomme = repas->FLG_REPAS_PRIS ? QStringLiteral("Oui") : QStringLiteral("Non");
    if (nomRestaurant)
        d.Restaurant = nomRestaurant(repas->BORNE_ID);
    // Zeros in TYPE_SUPPLEMENT are empty slots. Ids with no known type are dropped, so "Aucun"
    // also appears when none of the supplements could be resolved.
    if (types)
        for (int id : repas->TYPE_SUPPLEMENT)
            if (id != 0)
                if (const TTypeRepas *t = types->FindById(id))
                    d.Supplements << t->LIBELLE;
    if (d.Supplements.isEmpty())
        d.Supplements << QStringLiteral("Aucun");
    return d;
}

// With an organisation the balance is split in two, the person's own part and the organisation's;
// without one, a single computed balance is given and PartOrganisme keeps its default.
TSoldesCompteRepas SoldesCompteRepas(const TEleve &eleve)
{
    TSoldesCompteRepas s;
    if (!eleve.HasOrganisme()) {
        s.Balance = eleve.ComputeSoldeRepas();
        return s;
    }
    s.AvecOrganisme = true;
    s.Balance = eleve.GetSoldeRepas();
    s.PartOrganisme = eleve.GetSoldeRepasCPAS();
    return s;
}

void PoseOrganismePaiementRepas(TRepasPaiements &paiements, TRepasPaiement *paiement, bool organisme)
{
    if (!paiement)
        return;
    const bool avant = paiement->FLG_CPAS;
    // State is captured together with the flag before AddSansControle, so that a failed save can
    // put both back and the payment in memory matches what it was.
    const TObjectState etat = paiement->State;
    paiement->FLG_CPAS = organisme;
    paiements.AddSansControle(paiement);
    bool ok = false;
    try {
        ok = paiements.Save();
    } catch (...) {
        // An exception needs the same restoring as a false result, and is then passed on so the
        // caller can report it.
        paiement->FLG_CPAS = avant;
        paiement->State = etat;
        throw;
    }
    if (!ok) {
        paiement->FLG_CPAS = avant;
        paiement->State = etat;
    }
}

void MetTousRepasFacturer(TRepasEleves &repas, bool facturer)
{
    QList<std::pair<bool, TObjectState>> avant;
    for (int i = 0; i < repas.Count(); ++i) {
        TRepasEleve *r = repas.GetItem(i);
        // The old flag and state are recorded before the row is touched, one entry per row in
        // collection order.
        avant.append({r->FLG_FACTURER, r->State});
        r->FLG_FACTURER = facturer;
        repas.Add(r);
    }
    // Rows are matched to their saved values by position, so this relies on the collection keeping
    // its order between the loop above and the restore. The second bound stops the loop at the
    // last recorded entry.
    auto retablit = [&] {
        for (int i = 0; i < repas.Count() && i < avant.size(); ++i) {
            repas.GetItem(i)->FLG_FACTURER = avant[i].first;
            repas.GetItem(i)->State = avant[i].second;
        }
    };
    bool ok = false;
    try {
        ok = repas.Save();
    } catch (...) {
        retablit();
        throw;
    }
    if (!ok)
        retablit();
}

// An empty result means the program may be used: either no minimum version is set in V_REPAS, or
// the running version is equal or newer. Otherwise the text to show is returned, ending with the
// required version.
QString VerifieVersionModuleRepas(const QString &versionProgramme)
{
    const QString requise = GlobalParams.V_REPAS.trimmed();
    if (requise.isEmpty() || TUpdateChecker::CompareVersions(versionProgramme, requise) >= 0)
        return {};
    return QStringLiteral("Votre version d'Quio est obsolète pour le module repas.\r\n"
                          "Veuillez télécharger sur note site la version : ") +
           requise;
}
