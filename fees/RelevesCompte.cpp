/*
 * Builds the printable fee statements of the selected pupils, as a tree of pupil, sections and
 * lines with named text values. ConstruitReleve sets amounts due against payments and ends in a
 * balance and a transfer form; ConstruitReleveProvision lists the fees asked and takes its balance
 * from the computed accounts. Both read a pupil's movements through TMouvementsEleve and create
 * sections through TSectionReleve, which appear with their first line. PrepareMiseEnPageReleve
 * runs last in both, since it derives the layout values from those already set.
 */
#include "fees/RelevesCompte.h"

#include "core/GlobalRecords.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/NumberRoutines.h"
#include "core/base/DateRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/CompteIndividuel.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/SoldesFrais.h"
#include "fees/TextesDemande.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QHash>

// Set as the document's message when no pupil is left after filtering, so it also appears when all
// the balances were excluded by NegatifsSeulement.
const QString kReleveAucunFrais =
    QStringLiteral("Aucun frais n'est imputé à cette période pour les élèves sélectionnés");

// Keeps the address of the collection's own list, without a copy. The object must therefore be
// short-lived and not be used once the year's payments are released or loaded again.
TMouvementsEleve::TMouvementsEleve(TEcole &ecole, int eleveId)
    : m_lignes(&ecole.GetPaiementsEleves()->RowsOfPupil(eleveId))
{
}

// Reductions count as paid here and cancellations do not. With a payment of 100, a reduction of 20
// and a cancellation of 120, this gives 120, PayeSansReductions gives 100 and Reductions gives 20.
Currency TMouvementsEleve::Paye(int fraisId) const
{
    Currency t;
    for (const TPaiementEleve *p : *m_lignes)
        if (p->FRAIS_ID == fraisId && p->TYPE_PAIEMENT != kPaiementFraisAnnulation)
            t += p->MONTANT;
    return t;
}

Currency TMouvementsEleve::PayeSansReductions(int fraisId) const
{
    Currency t;
    for (const TPaiementEleve *p : *m_lignes)
        if (p->FRAIS_ID == fraisId && p->TYPE_PAIEMENT != kPaiementFraisReduction &&
            p->TYPE_PAIEMENT != kPaiementFraisAnnulation)
            t += p->MONTANT;
    return t;
}

// The statement's paid column uses this sum: reductions are already taken off the due amount, and
// refunds are printed in their own section, so counting either here would count it twice.
Currency TMouvementsEleve::PayeSansReductionsNiRemboursements(int fraisId) const
{
    Currency t;
    for (const TPaiementEleve *p : *m_lignes)
        if (p->FRAIS_ID == fraisId && p->TYPE_PAIEMENT != kPaiementFraisReduction &&
            p->TYPE_PAIEMENT != kPaiementFraisAnnulation && !p->FLG_REMBOURSEMENT)
            t += p->MONTANT;
    return t;
}

Currency TMouvementsEleve::Reductions(int fraisId) const
{
    Currency t;
    for (const TPaiementEleve *p : *m_lignes)
        if (p->FRAIS_ID == fraisId && p->TYPE_PAIEMENT == kPaiementFraisReduction)
            t += p->MONTANT;
    return t;
}

// Tells the refund section whether a cancellation exists for the fee, whatever its date: the
// pupil's whole list is searched, not the period.
bool TMouvementsEleve::AUneAnnulation(int fraisId) const
{
    for (const TPaiementEleve *p : *m_lignes)
        if (p->FRAIS_ID == fraisId && p->TYPE_PAIEMENT == kPaiementFraisAnnulation)
            return true;
    return false;
}

void ListOtherPayments(TEcole &ecole, int eleveId, QList<QPair<QString, TPaiementEleve *>> &list)
{
    list.clear();
    for (TPaiementEleve *p : ecole.GetPaiementsEleves()->RowsOfPupil(eleveId)) {
        // Keeps the payments on no fee that are not refunds, in the order of the pupil's rows and
        // without any period.
        if (p->FRAIS_ID != 0 || p->FLG_REMBOURSEMENT)
            continue;
        const QString type = LibellesTypePaiement.value(p->TYPE_PAIEMENT);
        // A transfer between years is named by its type alone; the others get their date, which
        // tells several payments of one type apart.
        list.append({p->TYPE_PAIEMENT == kPaiementFraisTransfertAnnee
                         ? type
                         : type + QStringLiteral(" du ") + FormatDateShort(p->DATE_PAIEMENT),
                     p});
    }
}

bool EstFraisArriere(const TFrais &f)
{
    // Arrears are recognised by their label only, in any case: "Impayés 2023" matches. Renaming
    // such a fee moves it among the ordinary compulsory ones.
    return f.LIBELLE.toUpper().contains(QStringLiteral("IMPAY"));
}

QString LibelleFraisEtale(const QString &libelle, Currency montant)
{
    // Used where the line asks for only a part of a fee of several years, so that the family still
    // sees its full amount.
    return libelle + QStringLiteral(" (Total : ") + FormatMonnaie(montant) + QLatin1Char(')');
}

namespace {

// A section of a pupil, made with its first line (or at once for the
// compulsory fees), counting its title line with that first line.
class TSectionReleve
{
public:
    // The pupil's node and the counter are held by reference: both must outlive the section, and
    // all the sections of a pupil share one counter.
    TSectionReleve(TNoeudDocumentCompte &eleve, const QString &titre, QStringList colonnes, int &compte)
        : m_eleve(eleve), m_titre(titre), m_colonnes(std::move(colonnes)), m_compte(compte)
    {
    }
    TNoeudDocumentCompte &Ligne(const QString &texte)
    {
        // Noeud must come first: it creates the section and counts its title before the line is
        // counted. The first line thus adds two to the counter, the next ones one each.
        TNoeudDocumentCompte &s = Noeud();
        ++m_compte;
        return s.Ajoute(texte);
    }
    // The section with its title line counted, lines or not.
    TNoeudDocumentCompte &Noeud()
    {
        // The position is fixed at the first call, so sections print in the order they were first
        // used, not in the order they were declared.
        if (m_index < 0) {
            m_index = int(m_eleve.Enfants.size());
            TNoeudDocumentCompte &s = m_eleve.Ajoute(m_titre);
            SetNodeValue(s, QStringLiteral("TYPE_FRAIS"), m_titre);
            // The columns come as name and value in turn; the i + 1 bound leaves out a last name
            // without a value.
            for (int i = 0; i + 1 < m_colonnes.size(); i += 2)
                SetNodeValue(s, m_colonnes[i], m_colonnes[i + 1]);
            ++m_compte;
        }
        // Found again by index at each call, because adding another section may move the children
        // in memory. For the same reason a returned reference should not be kept across the
        // creation of a section.
        return m_eleve.Enfants[std::size_t(m_index)];
    }

private:
    TNoeudDocumentCompte &m_eleve;
    QString m_titre;
    QStringList m_colonnes;
    int &m_compte;
    int m_index = -1;
};

} // namespace

void ValeursEleveReleve(TNoeudDocumentCompte &n, TEleve &e, const TDemandeDocument &d)
{
    SetNodeValue(n, QStringLiteral("NOM"), e.NOM);
    SetNodeValue(n, QStringLiteral("PRENOM"), e.PRENOM);
    // A pupil without a class gets an empty text, so that the value exists in the document all the
    // same.
    SetNodeValue(n, QStringLiteral("CLASSE"), e.Classe ? e.Classe->GetLibelle() : QString());
    // PERIODE1 and PERIODE2 are also what PrepareMiseEnPageReleve joins into the one period text.
    SetNodeValue(n, QStringLiteral("PERIODE1"), FormatDateFull(d.Debut));
    SetNodeValue(n, QStringLiteral("PERIODE2"), FormatDateFull(d.Fin));
}

namespace {

// What a fee of the statement asks, by the rules of a fee of several years.
Currency DuReleve(const TFrais &f, const TMouvementsEleve &m, int annee, bool regleSortis)
{
    // Already the answer for a fee of one year, and the fallback for a spread fee when the year is
    // none of its three.
    Currency du = f.MONTANT - m.Reductions(f.Id);
    if (!f.IsPluriannuel())
        return du;
    const Currency a1 = f.GetMontantEtaleAnnee1(), a2 = f.GetMontantEtaleAnnee2(), a3 = f.GetMontantEtaleAnnee3();
    // The paid total includes the reductions. The rules below compare it with gross amounts, and
    // the reductions are taken off at the end.
    const Currency t = m.Paye(f.Id), r = m.Reductions(f.Id);
    if (f.IsEtale()) {
        // Stays true when a rule gave a gross amount, from which the reductions are still to be
        // taken. In the fallback `du` is net already, and subtracting again would count them
        // twice.
        bool regle = true;
        if (regleSortis)
            du = a1 + a2 + a3;
        else if (annee == f.ANNEE_SCOLAIRE)
            du = a1 >= t ? a1 : t;
        else if (annee == f.ANNEE_SCOLAIRE2)
            du = t > a1 + a2 && t < f.MONTANT ? t : a1 + a2;
        else if (annee == f.ANNEE_SCOLAIRE3)
            du = a1 + a2 + a3;
        else
            regle = false;
        return regle ? du - r : du;
    }
    // Before its last year, a fee of several years that is not spread asks only what was paid, up
    // to its amount. For a fee of 300 with 100 paid and a reduction of 20, the total is 120 and
    // the due amount 120 - 20 = 100: the line balances.
    if (annee < f.LastSchoolYear())
        return std::min(f.MONTANT, t) - r;
    // From the last year on the whole amount is asked: the 300 of that example less the reduction
    // of 20 leaves 280 due, against 100 paid.
    if (annee == f.LastSchoolYear())
        return f.MONTANT - r;
    return du;
}

struct TTotauxReleve
{
    Currency du;
    Currency paye;
};

void LigneFraisReleve(TSectionReleve &section, const TFrais &f, Currency du, Currency paye, int annee, TTotauxReleve &t)
{
    QString libelle = f.LIBELLE;
    // The full amount is added to the label only while the fee still has a later year and
    // something is asked now.
    if (f.IsPluriannuel() && annee < f.LastSchoolYear() && du > Currency())
        libelle = LibelleFraisEtale(f.LIBELLE, f.MONTANT);
    TNoeudDocumentCompte &l = section.Ligne(f.LIBELLE);
    SetNodeValue(l, QStringLiteral("LIBELLE"), libelle);
    SetNodeValue(l, QStringLiteral("MONTANTDU"), FormatMontant00(du));
    SetNodeValue(l, QStringLiteral("MONTANTPaye"), FormatMontant00(paye));
    // On a fee line the balance is due minus paid, so a positive figure is still owed. The pupil's
    // total line uses the opposite sign.
    SetNodeValue(l, QStringLiteral("BalanceTotal"), FormatMontant00(du - paye));
    t.du += du;
    t.paye += paye;
}

// The other module's payment that a transfer points to, through the
// module's own lookup; Id 0 when the module is absent or off.
TPaiementLie PaiementAutreModuleReleve(TEcole &ecole, TModulePaiement module, const TPaiementEleve &p)
{
    // The module is asked through its interface, so the fee code does not depend on it. The
    // default result has Id 0, which callers read as "no payment found" and then keep their label.
    IPaiementsModule *m = PaiementsModule(module);
    if (!m || !m->Actif())
        return {};
    return m->PaiementLie(ecole, p.TRANSFERT_LIER_ID, TModulePaiement::Frais, p.Id);
}

QString LibelleVersCompte(TEcole &ecole, const QString &compte, int eleveId, int autreEleveId)
{
    const QString base = QStringLiteral("Transfert sur le compte ") + compte;
    // Three cases: the pupil's own account needs no name, a known other pupil is named, and a
    // pupil id of 0 or one not found becomes "d'un autre enfant.".
    if (autreEleveId == eleveId)
        return base;
    if (TEleve *autre = autreEleveId ? ecole.GetEleveById(autreEleveId) : nullptr)
        return base + QStringLiteral(" de ") + autre->GetNomPrenom();
    return base + QStringLiteral(" d'un autre enfant.");
}

QString LibelleAutrePaiement(TEcole &ecole, const TPaiementEleve &p, const QHash<int, TPaiementEleve *> &parId)
{
    const QString typeEtDate = LibellesTypePaiement.value(p.TYPE_PAIEMENT) + QStringLiteral(" du ") +
                               FormatDateShort(p.DATE_PAIEMENT);
    // Outside transfers the remark is the label as typed; a remark of blanks only falls back on
    // the type and the date.
    if (p.TYPE_PAIEMENT != kPaiementFraisTransfert)
        return p.REMARQUE.trimmed().isEmpty() ? typeEtDate : p.REMARQUE;
    // The remark is the starting label of a transfer and stays when no linked payment is found by
    // the lookups below, even if it is empty.
    QString libelle = p.REMARQUE;
    // The linked payment may belong to another pupil, which is why the map covers the year's
    // payments and not only this pupil's.
    if (const TPaiementEleve *lie = parId.value(p.TRANSFERT_LIER_ID)) {
        if (lie->ELEVE_ID == p.ELEVE_ID) {
            const TFrais *f = lie->FRAIS_ID ? ecole.GetAllFrais()->GetFraisById(lie->FRAIS_ID) : nullptr;
            // A linked payment on no fee, or on a fee no longer in the year's list, has no name to
            // show, so the type and date are used.
            libelle = f ? QStringLiteral("Transfert vers ") + f->LIBELLE : typeEtDate;
        } else
            libelle = LibelleVersCompte(ecole, QStringLiteral("frais"), p.ELEVE_ID, lie->ELEVE_ID);
    }
    // The lookups run one after the other and each overwrites the label only when it finds a
    // payment. The module value 1 is tried in both, so a payment found by the second one decides.
    if (p.TRANSFERT_LIER_ID && (p.MODULE_TYPE_TRANSFERT == 1 || p.MODULE_TYPE_TRANSFERT == 2)) {
        const TPaiementLie repas = PaiementAutreModuleReleve(ecole, TModulePaiement::Repas, p);
        if (repas.Id)
            libelle = LibelleVersCompte(ecole, QStringLiteral("repas"), p.ELEVE_ID, repas.EleveId);
    }
    if (GlobalParams.PRJ_GARDERI && p.TRANSFERT_LIER_ID &&
        (p.MODULE_TYPE_TRANSFERT == 3 || p.MODULE_TYPE_TRANSFERT == 1)) {
        const TPaiementLie garderie = PaiementAutreModuleReleve(ecole, TModulePaiement::Garderie, p);
        if (garderie.Id)
            libelle = LibelleVersCompte(ecole, QStringLiteral("garderie"), p.ELEVE_ID, garderie.EleveId);
    }
    return libelle;
}

} // namespace

QList<TFrais *> FraisAItemsEleve(TEcole &ecole, int eleveId)
{
    QStringList ids;
    ecole.GetFraisItemsEleves()->ListFeesOfPupil(ids, eleveId, true);
    QList<TFrais *> frais;
    // The collection gives the fee ids as text. An id with no fee in the year's list is skipped,
    // so the returned pointers are not null.
    for (const QString &id : ids)
        if (TFrais *f = ecole.GetAllFrais()->GetFraisById(id.toInt()))
            frais.append(f);
    return frais;
}

namespace {

void VariablesReleve(TDocumentCompte &doc, const TDemandeDocument &d, bool bulletin)
{
    if (bulletin)
        SetBulletinVirement(doc.Variables, d.Entete);
    SetEnteteEcole(doc.Variables, d.Entete);
    SetNodeValue(doc.Variables, QStringLiteral("DateJour"), FormatDateShort(d.Aujourdhui));
}

} // namespace

TDocumentCompte ConstruitReleve(const TDemandeDocument &d, const TOptionsReleve &o)
{
    TDocumentCompte doc;
    doc.NomRapport = QStringLiteral("Document récapitulatif des frais");
    // The template and the filler lines near the end both depend on BulletinVirement: the layouts
    // with and without the transfer form differ.
    doc.Modele = o.BulletinVirement ? QStringLiteral("DocRelever") : QStringLiteral("DocReleverSansBullVirement");
    doc.Logo = true;
    TEcole &ecole = *d.Ecole;
    const int annee = ecole.AnneeScolaire;
    QHash<int, TPaiementEleve *> paiementsParId;
    // The map by id serves only the labels of the other payments, so the walk over all the year's
    // payments is saved when that section is not asked for.
    if (o.AutrePaiement) {
        const TPaiementsEleves &tous = *ecole.GetPaiementsEleves();
        paiementsParId.reserve(tous.Count());
        for (int i = 0; i < tous.Count(); ++i)
            paiementsParId.insert(tous.GetItem(i)->Id, tous.GetItem(i));
    }
    const QStringList colonnesFrais = {QStringLiteral("TitreMontantDu"), QStringLiteral("Montant dû"),
                                       QStringLiteral("TitreMontantPaye"), QStringLiteral("Montant payé"),
                                       QStringLiteral("TitreBalanceFrais"), QStringLiteral("Balance")};
    TListeFraisCompte liste;
    TListePaiementsCompte paiements;
    for (const TEntreeDocument &entree : d.Entrees) {
        TEleve &e = *entree.Eleve;
        const int id = e.ELEVE_ID;
        const TMouvementsEleve m(ecole, id);
        TNoeudDocumentCompte n;
        n.Texte = e.GetNomMajuscule();
        ValeursEleveReleve(n, e, d);
        // `compte` counts printed lines and titles for the page filling, `nbFrais` counts fees and
        // decides whether the pupil is printed. They are not interchangeable: refunds raise the
        // first and not the second.
        int compte = 0;
        int nbFrais = 0;
        TTotauxReleve t;

        TSectionReleve obligatoires(n, QStringLiteral("Frais obligatoires"), colonnesFrais, compte);
        // Creates the section now, so that it comes first and is printed even without a compulsory
        // fee.
        obligatoires.Noeud();
        ListFeesInPeriod(ecole, id, liste, true, d.Debut, d.Fin);
        for (const auto &[texte, f] : liste) {
            // Arrears are left out of the lines, the totals and the fee count, so a pupil with
            // nothing but arrears gets no statement here.
            if (EstFraisArriere(*f))
                continue;
            LigneFraisReleve(obligatoires, *f, DuReleve(*f, m, annee, o.RegleSortis),
                             m.PayeSansReductionsNiRemboursements(f->Id), annee, t);
            ++nbFrais;
        }
        // No column titles are given, unlike for the compulsory fees. The section is created by
        // its first line, and does not appear for a pupil without optional fees.
        TSectionReleve facultatifs(n, QStringLiteral("Frais facultatifs"), {}, compte);
        ListFeesInPeriod(ecole, id, liste, false, d.Debut, d.Fin);
        for (const auto &[texte, f] : liste) {
            LigneFraisReleve(facultatifs, *f, DuReleve(*f, m, annee, o.RegleSortis),
                             m.PayeSansReductionsNiRemboursements(f->Id), annee, t);
            ++nbFrais;
        }
        for (TFrais *f : FraisAItemsEleve(ecole, id)) {
            // The due amount of a fee with items is computed for this pupil and has no reduction
            // taken off. The paid side therefore uses Paye, which counts reductions as paid.
            const Currency du = ecole.GetFraisItemsEleves()->TotalAmount(f->Id, id, f->TYPE_ADAPTATIF);
            const Currency paye = m.Paye(f->Id);
            TNoeudDocumentCompte &l = (f->FLG_FALCULTATIF ? facultatifs : obligatoires).Ligne(f->LIBELLE);
            SetNodeValue(l, QStringLiteral("LIBELLE"), f->LIBELLE);
            SetNodeValue(l, QStringLiteral("MONTANTDU"), FormatMontant00(du));
            SetNodeValue(l, QStringLiteral("MONTANTPaye"), FormatMontant00(paye));
            SetNodeValue(l, QStringLiteral("BalanceTotal"), FormatMontant00(du - paye));
            t.du += du;
            t.paye += paye;
            ++nbFrais;
        }

        TSectionReleve remboursements(n, QStringLiteral("Remboursement"),
                                {QStringLiteral("TitreMontantDu"), QStringLiteral("Remboursement de"),
                                 QStringLiteral("TitreMontantPaye"), QStringLiteral("Remboursé"),
                                 QStringLiteral("TitreBalanceFrais"), QStringLiteral("Balance")},
                                compte);
        ListRefundsInPeriod(ecole, id, paiements, d.Debut, d.Fin);
        for (const auto &[texte, p] : paiements) {
            // Both lookups are skipped for a refund on no fee, and either may give null; the code
            // below tests them before use.
            const TFrais *f = p->FRAIS_ID ? ecole.GetAllFrais()->GetFraisById(p->FRAIS_ID) : nullptr;
            const TFraisEleve2 *attribution = p->FRAIS_ID ? AttributionCompte(ecole, p->FRAIS_ID, id) : nullptr;
            const bool aRembourser = attribution && attribution->FLG_REMBOURSER;
            const bool annulation = p->TYPE_PAIEMENT == kPaiementFraisAnnulation;
            // A fee deleted since keeps its line, named without it.
            const QString libelle = !annulation ? (p->REMARQUE.isEmpty() ? QStringLiteral("Remboursement") : p->REMARQUE)
                                    : f         ? QStringLiteral("Annulation du frais : ") + f->LIBELLE
                                                : QStringLiteral("Annulation du frais");
            TNoeudDocumentCompte &l = remboursements.Ligne(libelle);
            SetNodeValue(l, QStringLiteral("LIBELLE"), libelle);
            if (!annulation) {
                // A remark containing "perçu" leaves the due column of the line empty; the amount
                // still shows as paid and enters the totals.
                if (!p->REMARQUE.contains(QStringLiteral("perçu")))
                    SetNodeValue(l, QStringLiteral("MONTANTDU"), FormatMontant00(p->MONTANT));
                SetNodeValue(l, QStringLiteral("MONTANTPaye"), FormatMontant00(p->MONTANT));
                t.paye += p->MONTANT;
                // A flagged refund adds the same amount to both totals, so it leaves the balance
                // unchanged. When the fee has a cancellation, that row's branch brings the due
                // side instead, and adding it here too would count it twice.
                if (aRembourser && !m.AUneAnnulation(p->FRAIS_ID))
                    t.du += p->MONTANT;
            } else {
                // A cancellation only has a due amount, added to the total when the attribution is
                // flagged as refunded; nothing enters the paid total.
                SetNodeValue(l, QStringLiteral("MONTANTDU"), FormatMontant00(p->MONTANT));
                if (aRembourser)
                    t.du += p->MONTANT;
            }
        }

        if (o.AutrePaiement) {
            TSectionReleve autres(n, QStringLiteral("Autre paiement"),
                            {QStringLiteral("TitreMontantPaye"), QStringLiteral("Montant payé"),
                             QStringLiteral("TitreBalanceFrais"), QStringLiteral("Balance")},
                            compte);
            // These payments have no fee to be set against, so the whole amount goes into the paid
            // total and is repeated as the line's balance.
            ListUnallocatedInPeriod(ecole, id, paiements, d.Debut, d.Fin);
            for (const auto &[texte, p] : paiements) {
                const QString libelle = LibelleAutrePaiement(ecole, *p, paiementsParId);
                TNoeudDocumentCompte &l = autres.Ligne(libelle);
                SetNodeValue(l, QStringLiteral("LIBELLE"), libelle);
                SetNodeValue(l, QStringLiteral("MONTANTPaye"), FormatMontant00(p->MONTANT));
                SetNodeValue(l, QStringLiteral("BalanceTotal"), FormatMontant00(p->MONTANT));
                t.paye += p->MONTANT;
            }
        }

        // Paid minus due, so a negative balance means the family owes money: 100 paid for 150 due
        // gives -50. A zero balance counts as not negative.
        const Currency balance = t.paye - t.du;
        const QString negatif = balance >= Currency() ? QStringLiteral("0") : QStringLiteral("1");
        SetNodeValue(n, QStringLiteral("IsNegatif"), negatif);
        TSectionReleve total(n, QStringLiteral("TOTAL"), {}, compte);
        // Added through Noeud and not Ligne, so the TOTAL title is counted but this line is not.
        TNoeudDocumentCompte &ligneTotal = total.Noeud().Ajoute(QStringLiteral("Total"));
        SetNodeValue(ligneTotal, QStringLiteral("LIBELLE"), QStringLiteral("Balance de votre compte"));
        SetNodeValue(ligneTotal, QStringLiteral("MONTANTDU"), FormatMontant00(t.du));
        SetNodeValue(ligneTotal, QStringLiteral("MONTANTPAYE"), FormatMontant00(t.paye));
        SetNodeValue(ligneTotal, QStringLiteral("BalanceTotal"), FormatMontant00(balance));
        SetNodeValue(ligneTotal, QStringLiteral("IsBalanceNegative"), negatif);
        // The statement takes at least twelve lines above the transfer form.
        if (o.BulletinVirement && compte <= 11)
            for (int i = compte; i < 12; ++i)
                SetNodeValue(total.Noeud().Ajoute(QStringLiteral("Vide")), QStringLiteral("LIBELLE"),
                             QStringLiteral("!vide!"));

        SetDestinataire(n, e);
        // A family in credit gets no amount to pay on its form.
        SetAmountBoxesOnReportNode(QStringLiteral("EURO"), t.du - t.paye, n, 10, TCasesMontant::VidesSiNonPositif);
        // The payment reference combines the code of the school year with the pupil's id, so it
        // differs from one year to the next.
        SetCommunication(n, CommunicationCode(CodeCommunicationAnnee(annee), id));

        // Tested only now because the balance is known at the end. With NegatifsSeulement a pupil
        // whose balance is exactly zero is left out too.
        if (nbFrais == 0 || (o.NegatifsSeulement && balance >= Currency()))
            continue;
        // The sections refer to `n`, so none of them may be used after the move.
        doc.Eleves.push_back(std::move(n));
    }
    VariablesReleve(doc, d, true);
    if (doc.Eleves.empty())
        doc.Message = kReleveAucunFrais;
    PrepareMiseEnPageReleve(doc);
    return doc;
}

TDocumentCompte ConstruitReleveProvision(const TDemandeDocument &d)
{
    TDocumentCompte doc;
    doc.NomRapport = QStringLiteral("Document récapitulatif des frais");
    doc.Modele = QStringLiteral("DocDecompte");
    TEcole &ecole = *d.Ecole;
    // Computed once for all the pupils; each one's balance is then a lookup in the loop, and a
    // pupil without an account gets a default one.
    const QHash<int, TCompteFrais> comptes = ComptesFrais(TCollectionsFrais::Of(ecole));
    TListeFraisCompte liste;
    QList<QPair<QString, TPaiementEleve *>> autres;
    for (const TEntreeDocument &entree : d.Entrees) {
        TEleve &e = *entree.Eleve;
        const int id = e.ELEVE_ID;
        const TMouvementsEleve m(ecole, id);
        TNoeudDocumentCompte n;
        n.Texte = e.GetNomMajuscule();
        ValeursEleveReleve(n, e, d);
        int compte = 0, nbFrais = 0;
        // Filled along the way with the sums of the printed lines, then handed to TexteDemande
        // once every section is done.
        TEntreeDemande entreeTexte;

        TSectionReleve obligatoires(n, QStringLiteral("Frais obligatoires"),
                              {QStringLiteral("TitreMontantDu"), QStringLiteral("Montant dû"),
                               QStringLiteral("TitreMontantPaye"), QStringLiteral("Montant payé")},
                              compte);
        obligatoires.Noeud();
        TSectionReleve facultatifs(n, QStringLiteral("Frais facultatifs"), {}, compte);
        TSectionReleve arrieres(n, QStringLiteral("Arriérés"), {}, compte);
        ListFeesInPeriod(ecole, id, liste, true, d.Debut, d.Fin);
        // Arrears come in the same list as the compulsory fees but are written after the optional
        // ones. Setting them aside makes their section, created at its first line, take that
        // place.
        QList<TFrais *> fraisArrieres;
        for (const auto &[texte, f] : liste) {
            // Counted before the arrears test, unlike in ConstruitReleve: a pupil who has only
            // arrears does get this statement.
            ++nbFrais;
            if (EstFraisArriere(*f)) {
                fraisArrieres.append(f);
                continue;
            }
            TNoeudDocumentCompte &l = obligatoires.Ligne(f->LIBELLE);
            SetNodeValue(l, QStringLiteral("LIBELLE"), f->LIBELLE);
            SetNodeValue(l, QStringLiteral("MONTANTDU"), FormatMontant00(f->MONTANT));
        }
        ListFeesInPeriod(ecole, id, liste, false, d.Debut, d.Fin);
        for (const auto &[texte, f] : liste) {
            ++nbFrais;
            TNoeudDocumentCompte &l = facultatifs.Ligne(f->LIBELLE);
            SetNodeValue(l, QStringLiteral("LIBELLE"), f->LIBELLE);
            SetNodeValue(l, QStringLiteral("MONTANTDU"), FormatMontant00(f->MONTANT));
        }
        for (TFrais *f : FraisAItemsEleve(ecole, id)) {
            ++nbFrais;
            const Currency du = ecole.GetFraisItemsEleves()->TotalAmount(f->Id, id, f->TYPE_ADAPTATIF);
            const Currency paye = m.Paye(f->Id);
            TNoeudDocumentCompte &l = (f->FLG_FALCULTATIF ? facultatifs : obligatoires).Ligne(f->LIBELLE);
            SetNodeValue(l, QStringLiteral("LIBELLE"), f->LIBELLE);
            SetNodeValue(l, QStringLiteral("MONTANTDU"), FormatMontant00(du));
            SetNodeValue(l, QStringLiteral("MONTANTPaye"), FormatMontant00(paye));
            SetNodeValue(l, QStringLiteral("BalanceTotal"), FormatMontant00(du - paye));
        }
        for (TFrais *f : fraisArrieres) {
            TNoeudDocumentCompte &l = arrieres.Ligne(f->LIBELLE);
            SetNodeValue(l, QStringLiteral("LIBELLE"), f->LIBELLE);
            SetNodeValue(l, QStringLiteral("MONTANTDU"), FormatMontant00(f->MONTANT));
            // Only the arrears printed in this loop feed the request text, and the flag is set by
            // the first of them.
            entreeTexte.A += f->MONTANT;
            entreeTexte.Arrieres = true;
        }
        TSectionReleve section(n, QStringLiteral("Paiements"), {}, compte);
        // No dates are passed, so these are the pupil's payments on no fee for the whole loaded
        // year, even when the fees above are limited to a period.
        ListOtherPayments(ecole, id, autres);
        for (const auto &[texte, p] : autres) {
            TNoeudDocumentCompte &l = section.Ligne(texte);
            SetNodeValue(l, QStringLiteral("LIBELLE"), texte);
            SetNodeValue(l, QStringLiteral("MONTANTPAYE"), FormatMontant00(p->MONTANT));
            entreeTexte.P += p->MONTANT;
        }
        // The balance comes from the computed account and not from the lines above, which cover
        // the chosen period only. The printed lines therefore need not add up to it.
        entreeTexte.S = comptes.value(id).Solde;
        TSectionReleve total(n, QStringLiteral("TOTAL"), {}, compte);
        TNoeudDocumentCompte &ligneTotal = total.Noeud().Ajoute(QStringLiteral("Total"));
        SetNodeValue(ligneTotal, QStringLiteral("LIBELLE"), QStringLiteral("Balance de votre compte"));
        // The sign chooses the column: zero or more goes under paid, less than zero under due. The
        // amount itself is passed on without changing its sign.
        SetNodeValue(ligneTotal, entreeTexte.S >= Currency() ? QStringLiteral("MONTANTPAYE") : QStringLiteral("MONTANTDU"),
                     FormatMontant00(entreeTexte.S));

        // A pupil without a class is given level 0.
        entreeTexte.Niveau = e.Classe ? e.Classe->Niveau : 0;
        entreeTexte.Compte = d.Entete.CompteVirement;
        entreeTexte.Communication = CommunicationCode(kCodeCommunicationProvision, id);
        const TTexteDemande texte = TexteDemande(d.TypeTexte, entreeTexte);
        // TexteComp is a mark set to "1", while TexteComplementaire carries the text itself. Each
        // is written only when the request text asks for it.
        if (texte.TexteComp)
            SetNodeValue(n, QStringLiteral("TexteComp"), QStringLiteral("1"));
        if (texte.Complementaire)
            SetNodeValue(n, QStringLiteral("TexteComplementaire"), texte.TexteComplementaire);
        SetDestinataire(n, e);
        if (nbFrais > 0)
            doc.Eleves.push_back(std::move(n));
    }
    SetEnteteEcole(doc.Variables, d.Entete);
    SetNodeValue(doc.Variables, QStringLiteral("DateJour"), FormatDateShort(d.Aujourdhui));
    if (doc.Eleves.empty())
        doc.Message = kReleveAucunFrais;
    PrepareMiseEnPageReleve(doc);
    return doc;
}

void PrepareMiseEnPageReleve(TDocumentCompte &document)
{
    const QString un = QStringLiteral("1");
    for (TNoeudDocumentCompte &eleve : document.Eleves) {
        if (eleve.Possede(QStringLiteral("PERIODE1"))) {
            const QString p1 = eleve.Valeur(QStringLiteral("PERIODE1")), p2 = eleve.Valeur(QStringLiteral("PERIODE2"));
            // A period of a single day reads "du" and the date; the "au" part is added only when
            // the two dates print differently.
            SetNodeValue(eleve, QStringLiteral("Periode"),
                         QStringLiteral("du ") + p1 + (p1 == p2 ? QString() : QStringLiteral(" au ") + p2));
        }
        const QString negatif = eleve.Valeur(QStringLiteral("IsNegatif"));
        // Two opposite marks, "1" or empty, derived from one value. Both are empty when IsNegatif
        // is neither "0" nor "1", as for a statement that never set it.
        SetNodeValue(eleve, QStringLiteral("SiNegatif"), negatif == un ? un : QString());
        SetNodeValue(eleve, QStringLiteral("SiPositif"), negatif == QStringLiteral("0") ? un : QString());
        SetNodeValue(eleve, QStringLiteral("SiCoordonnees"),
                     eleve.Valeur(QStringLiteral("COORDONNEE")) == un ? un : QString());
        for (TNoeudDocumentCompte &section : eleve.Enfants) {
            // Lifts a section's totals to the pupil's node. If several sections carry
            // TotalMontant, the last one wins.
            if (section.Possede(QStringLiteral("TotalMontant"))) {
                SetNodeValue(eleve, QStringLiteral("TotalGeneralMontant"), section.Valeur(QStringLiteral("TotalMontant")));
                SetNodeValue(eleve, QStringLiteral("TotalGeneralPayer"), section.Valeur(QStringLiteral("TotalPayer")));
                SetNodeValue(eleve, QStringLiteral("TotalGeneralAPayer"), section.Valeur(QStringLiteral("TotalAPayer")));
            }
            for (TNoeudDocumentCompte &ligne : section.Enfants) {
                const QString libelle = ligne.Valeur(QStringLiteral("LIBELLE"));
                // A filler gets a space instead of an empty text, and its original label stays in
                // LIBELLE.
                SetNodeValue(ligne, QStringLiteral("LibelleLigne"),
                             libelle == QStringLiteral("!vide!") ? QStringLiteral(" ") : libelle);
                // Lines without a balance, such as the fillers, get none of the three balance
                // values below.
                if (!ligne.Possede(QStringLiteral("BalanceTotal")))
                    continue;
                const QString balance = ligne.Valeur(QStringLiteral("BalanceTotal"));
                const QString etat = ligne.Valeur(QStringLiteral("IsBalanceNegative"));
                // The balance is stored under one of three names according to its state. In this
                // code only the total line sets IsBalanceNegative, so it becomes BalanceRouge for
                // "1" or BalanceVerte for "0", and fee lines become BalanceNormale.
                SetNodeValue(ligne, etat.isEmpty() ? QStringLiteral("BalanceNormale")
                                    : etat == un   ? QStringLiteral("BalanceRouge")
                                                   : QStringLiteral("BalanceVerte"),
                             balance);
            }
        }
    }
}
