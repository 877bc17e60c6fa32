/*
 * Builds the rows of the fee list and of one fee's pupil detail, and carries out the changes made
 * from them: deleting a fee, withdrawing a pupil, closing a fee. For the list, SommesFrais gathers
 * the year's sums once, ChiffresFrais derives the figures of a fee from them, and
 * LignesListeTypeFrais arranges the rows in a tree by category. The changes share one pattern:
 * check the right, record in a TJournalListes how to undo, alter the lists in memory, save inside
 * a TSaveTransaction and commit. On an exception the journal puts the lists back and the exception
 * goes on to the caller.
 */
#include "fees/ListeTypeFrais.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/JournalListes.h"
#include "core/SaveTransaction.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QHash>

#include <algorithm>

const QStringList TitresListeFrais = {
    QStringLiteral("Libellé"),        QStringLiteral("Prix"),      QStringLiteral("Nbre d'élèves"),
    QStringLiteral("Total"),          QStringLiteral("Perçu"),     QStringLiteral("Remboursé"),
    QStringLiteral("Retenue"),        QStringLiteral("Réduction"), QStringLiteral("Solde à percevoir"),
    QStringLiteral("Date d'échéance")};

// The order is that in which LignesDetailFrais fills the cells of a row; the two must change
// together.
const QStringList TitresDetailFrais = {
    QStringLiteral("N°"),   QStringLiteral("Nom de l'élève"),      QStringLiteral("Classe"),
    QStringLiteral("Prix"), QStringLiteral("Montant total percu"), QStringLiteral("Solde")};

const QString kFraisCloture = QStringLiteral("Il est impossible de supprimer un frais clôturé");
const QString kFraisElevesConcernes =
    QStringLiteral("Il n'est pas possible de supprimer ce frais car des élèves sont concernés par celui-ci.");

QString TexteMontantListeFrais(Currency montant)
{
    return FormatAmount(montant);
}

namespace listetypefrais {

QString NbElevesTexte(int n)
{
    return QString::number(n) + QStringLiteral("  élèves");
}

// One key for a pair: the fee in the upper 32 bits, the pupil in the lower. Fee 2 and pupil 5 give
// 8589934597. The cast to quint32 stops a negative pupil identifier from spreading its sign over
// the fee's half.
qint64 CleEleveFrais(int fraisId, int eleveId)
{
    return (qint64(fraisId) << 32) | quint32(eleveId);
}

// The year's figures, fee by fee, from one walk of the pupils' rows and of
// the movements, and one select of what was collected.
struct TSommesFrais
{
    QHash<int, int> NbEleves;
    // All by fee identifier. Rembourse and Retenue end up positive, Reduction keeps the sign of
    // its movements. A fee without an entry reads as zero in ChiffresFrais.
    QHash<int, Currency> Percu, Rembourse, Retenue, Reduction;
};

// The movements are walked before the pupils' rows, because the second loop looks up the refunds
// that the first one has added up by pupil.
TSommesFrais SommesFrais(TEcole &ecole)
{
    TSommesFrais s;
    TFraisEleves2 &lignes = *ecole.GetFraisEleves();
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();

    // What each pupil was refunded of each fee (cancellations left out).
    QHash<qint64, Currency> remboursesEleve;
    for (int i = 0; i < paiements.Count(); ++i) {
        const TPaiementEleve &p = *paiements.GetItem(i);
        if (p.TYPE_PAIEMENT == kPaiementFraisReduction)
            s.Reduction[p.FRAIS_ID] += p.MONTANT;
        // A refund is a flagged movement with a negative amount. One of -20 adds 20 to the fee's
        // Rembourse, while the pupil's own sum keeps the -20. This test is separate from the
        // reduction test above, so a movement can meet both.
        if (p.FLG_REMBOURSEMENT && p.MONTANT < Currency() && p.TYPE_PAIEMENT != kPaiementFraisAnnulation) {
            s.Rembourse[p.FRAIS_ID] -= p.MONTANT;
            remboursesEleve[CleEleveFrais(p.FRAIS_ID, p.ELEVE_ID)] += p.MONTANT;
        }
    }
    for (int i = 0; i < lignes.Count(); ++i) {
        const TFraisEleve2 &l = *lignes.GetItem(i);
        // A row marked to refund belongs to a pupil withdrawn from the fee after paying: he no
        // longer counts, so the total due drops with him.
        if (!l.FLG_A_REMBOURSER)
            ++s.NbEleves[l.FRAIS_ID];
        if (l.FLG_REMBOURSER)
            s.Retenue[l.FRAIS_ID] += remboursesEleve.value(CleEleveFrais(l.FRAIS_ID, l.ELEVE_ID));
    }
    // The pupils' refunds were added with their minus sign: -20 and -15 give -35, turned here into
    // 35 so that ChiffresFrais can subtract it.
    for (auto it = s.Retenue.begin(); it != s.Retenue.end(); ++it)
        it.value() = it.value() < Currency() ? -it.value() : it.value();

    // Collected: every year's movements of the year's fees, as
    // TPaiementsEleves::PaidForFeeOutsideRefundList counts them one fee at a time.
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // Unlike the other sums, this one is read from the database, not from the lists in memory. A
    // movement whose refund flag is null counts as an ordinary payment, but one with a null type
    // is left out, since SQL does not hold the <> tests true for it. The last condition drops the
    // payments of pupils marked to refund, in step with NbEleves.
    q.SQL().Add(QStringLiteral(
        "SELECT p.FRAIS_ID, p.MONTANT FROM FRAIS_PAIEMENT p WHERE p.FRAIS_ID IN (SELECT FRAIS_ID FROM FRAIS "
        "WHERE ANNEE_SCOLAIRE = :iAnnee OR ANNEE_SCOLAIRE2 = :iAnnee OR ANNEE_SCOLAIRE3 = :iAnnee) "
        "AND p.TYPE_PAIEMENT <> 3 AND p.TYPE_PAIEMENT <> 6 AND COALESCE(p.FLG_REMBOURSEMENT, 0) <> 1 "
        "AND p.ELEVE_ID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM FRAIS_ELEVE e WHERE e.FRAIS_ID = "
        "p.FRAIS_ID "
        "AND e.ELEVE_ID = p.ELEVE_ID AND e.FLG_A_REMBOURSER = 1)"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(ecole.AnneeScolaire);
    q.Open();
    TField &frais = q.Fields(0);
    TField &montant = q.Fields(1);
    for (; !q.Eof(); q.Next())
        s.Percu[frais.AsInteger()] += montant.AsCurrency();
    return s;
}

TChiffresFrais ChiffresFrais(TEcole &ecole, const TFrais &f, const TSommesFrais &s)
{
    TChiffresFrais c;
    c.NbEleves = s.NbEleves.value(f.Id);
    c.Percu = s.Percu.value(f.Id);
    c.Reduction = s.Reduction.value(f.Id);
    c.Retenue = s.Retenue.value(f.Id);
    c.Rembourse = s.Rembourse.value(f.Id);
    // An adaptive fee has no single price: its total comes from the pupils' item rows, and its
    // balance is that total less what was collected, without refunds, retentions or reductions.
    if (f.TYPE_FRAIS == kFraisAdaptatif) {
        c.Total = ecole.GetFraisItemsEleves()->TotalForFee(f);
        c.Solde = c.Total - c.Percu;
    } else {
        c.Total = f.MONTANT * c.NbEleves;
        // For 10 pupils at 50, with 300 collected, 20 refunded, 20 retained and 30 of reductions:
        // 500 - 300 + 20 - 20 - 30 leaves 170 to collect.
        c.Solde = c.Total - c.Percu + c.Rembourse - c.Retenue - c.Reduction;
    }
    return c;
}

bool AvantLibelle(const TLigneListeFrais &a, const TLigneListeFrais &b)
{
    return QString::compare(a.Cellules[ColListeFrais::Libelle], b.Cellules[ColListeFrais::Libelle],
                            Qt::CaseInsensitive) < 0;
}

// Sorts level by level, down to the components. Rows with the same label, case aside, keep the
// order they were added in.
void TrieLignes(std::vector<TLigneListeFrais> &lignes)
{
    std::stable_sort(lignes.begin(), lignes.end(), AvantLibelle);
    for (TLigneListeFrais &l : lignes)
        TrieLignes(l.Enfants);
}

} // namespace listetypefrais

std::vector<TLigneListeFrais> LignesListeTypeFrais(TEcole &ecole, const TCategoriesFrais &categories,
                                                   bool fraisSupprimes)
{
    TAllFrais &tous = *ecole.GetAllFrais();
    const listetypefrais::TSommesFrais sommes = listetypefrais::SommesFrais(ecole);

    // Sized once, so that a position stored in indexCategorie stays valid while the fees are
    // handed out below.
    std::vector<TLigneListeFrais> categoriesLignes(categories.Count());
    QHash<int, int> indexCategorie;
    for (int i = 0; i < categories.Count(); ++i) {
        TLigneListeFrais &c = categoriesLignes[i];
        c.Genre = TLigneListeFrais::TGenre::Categorie;
        c.Categorie = categories.GetItem(i);
        c.Cellules = QStringList(ColListeFrais::Nombre, QString());
        c.Cellules[ColListeFrais::Libelle] = c.Categorie->LIBELLE;
        indexCategorie.insert(c.Categorie->Id, i);
    }
    // Components are grouped by parent beforehand, which spares a walk of the whole list for each
    // fee shown.
    QHash<int, QList<TFrais *>> composants;
    for (int i = 0; i < tous.Count(); ++i)
        if (tous.GetItem(i)->FRAIS_PARENT_ID != 0)
            composants[tous.GetItem(i)->FRAIS_PARENT_ID].append(tous.GetItem(i));

    std::vector<TLigneListeFrais> racine;
    for (int i = 0; i < tous.Count(); ++i) {
        TFrais *f = tous.GetItem(i);
        // Components are left out here because they appear under their parent; individual fees and
        // those tied to a CAUTION_ID do not appear at this level either.
        if (f->FLG_FRAIS_INDIVIDUEL || f->FRAIS_PARENT_ID != 0 || f->CAUTION_ID != 0)
            continue;
        if (f->FLG_OBSOLETE && !fraisSupprimes)
            continue;
        TLigneListeFrais l;
        l.Frais = f;
        l.Chiffres = listetypefrais::ChiffresFrais(ecole, *f, sommes);
        const TChiffresFrais &c = l.Chiffres;
        l.Cellules = QStringList(ColListeFrais::Nombre, QString());
        l.Cellules[ColListeFrais::Libelle] = f->LIBELLE;
        // A composed fee shows the sum of its components as its price. An adaptive fee keeps both
        // the price and the number of pupils blank, as these vary with the items.
        if (f->TYPE_FRAIS == kFraisCompose)
            l.Cellules[ColListeFrais::Prix] =
                FormatMontantCourt(tous.SumChildAmounts(f)) + QStringLiteral(" €");
        else if (f->TYPE_FRAIS != kFraisAdaptatif)
            l.Cellules[ColListeFrais::Prix] = FormatMontantCourt(f->MONTANT) + QStringLiteral(" €");
        if (f->TYPE_FRAIS != kFraisAdaptatif)
            l.Cellules[ColListeFrais::NbEleves] = listetypefrais::NbElevesTexte(c.NbEleves);
        l.Cellules[ColListeFrais::Echeance] =
            f->DATE_ECHEANCE.IsZero() ? QString() : FormatDateLong(f->DATE_ECHEANCE);
        l.Cellules[ColListeFrais::Percu] = TexteMontantListeFrais(c.Percu);
        l.Cellules[ColListeFrais::Reduction] = TexteMontantListeFrais(c.Reduction);
        l.Cellules[ColListeFrais::Retenue] = TexteMontantListeFrais(c.Retenue);
        // A composed fee shows what was refunded, as the others do.
        l.Cellules[ColListeFrais::Rembourse] = TexteMontantListeFrais(c.Rembourse);
        l.Cellules[ColListeFrais::Solde] = TexteMontantListeFrais(c.Solde);
        l.Cellules[ColListeFrais::Total] = TexteMontantListeFrais(c.Total);

        // The tests run from weakest to strongest and the last that applies wins: a deleted
        // adaptive fee from another year shows the deleted icon.
        if (f->ANNEE_SCOLAIRE != ecole.AnneeScolaire)
            l.Icone = TIconeFrais::AutreAnnee;
        if (f->TYPE_FRAIS == kFraisAdaptatif)
            l.Icone = f->FLG_CLOTURE ? TIconeFrais::AdaptatifCloture : TIconeFrais::AdaptatifOuvert;
        if (f->FLG_OBSOLETE)
            l.Icone = TIconeFrais::Supprime;

        // A component shows its own price and its parent's number of pupils; its other cells stay
        // blank and its Chiffres unset.
        for (TFrais *composant : composants.value(f->Id)) {
            TLigneListeFrais e;
            e.Genre = TLigneListeFrais::TGenre::Composant;
            e.Frais = composant;
            e.Cellules = QStringList(ColListeFrais::Nombre, QString());
            e.Cellules[ColListeFrais::Libelle] = composant->LIBELLE;
            e.Cellules[ColListeFrais::Prix] = FormatMontantCourt(composant->MONTANT);
            e.Cellules[ColListeFrais::NbEleves] = listetypefrais::NbElevesTexte(c.NbEleves);
            l.Enfants.push_back(std::move(e));
        }
        // A fee whose category is not in the list goes to the root instead of disappearing. The
        // row is moved away here, so nothing may use it, or the figures referenced inside it,
        // after this point.
        const auto cat = indexCategorie.constFind(f->CATEGORIE_ID);
        if (cat != indexCategorie.cend())
            categoriesLignes[*cat].Enfants.push_back(std::move(l));
        else
            racine.push_back(std::move(l));
    }
    // Categories without a fee are dropped. The others join the loose fees at the root, and the
    // sort then mixes both by label.
    for (TLigneListeFrais &c : categoriesLignes)
        if (!c.Enfants.empty())
            racine.push_back(std::move(c));
    listetypefrais::TrieLignes(racine);
    return racine;
}

// Wider than its name: an outstanding balance or a reduction is enough, not only a refund.
// Categories and components are not tested for themselves, but the search goes down into their
// children and stops at the first match.
bool RemboursementsAAfficher(const std::vector<TLigneListeFrais> &lignes)
{
    for (const TLigneListeFrais &l : lignes) {
        if (l.Genre == TLigneListeFrais::TGenre::Frais &&
            (l.Chiffres.Reduction != Currency() || l.Chiffres.Solde != Currency() ||
             l.Chiffres.Rembourse != Currency()))
            return true;
        if (RemboursementsAAfficher(l.Enfants))
            return true;
    }
    return false;
}

std::vector<TLigneDetailFrais> LignesDetailFrais(TEcole &ecole, const TFrais &frais)
{
    std::vector<TLigneDetailFrais> lignes;
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    TAllFrais &tous = *ecole.GetAllFrais();
    // Refunds are negative movements and so lower the sum: 50 paid and 20 refunded give 30.
    // Cancellations are left out.
    auto paye = [&](int eleveId) {
        Currency total;
        for (const TPaiementEleve *p : paiements.RowsOfPupil(eleveId))
            if (p->FRAIS_ID == frais.Id && p->TYPE_PAIEMENT != kPaiementFraisAnnulation)
                total += p->MONTANT;
        return total;
    };
    auto ligne = [&](TEleve *e, Currency prix, Currency percu, Currency solde) {
        TLigneDetailFrais l;
        l.Eleve = e;
        l.Cellules = {QString(),
                      e->GetNomPrenom(),
                      e->Classe ? e->Classe->GetLibelle() : QString(),
                      FormatMontantCourt(prix),
                      FormatMontantCourt(percu),
                      FormatMontantCourt(solde)};
        lignes.push_back(std::move(l));
    };
    // A pupil may have rows for several items of the fee. He is listed once, because TotalAmount
    // is asked for the whole fee and not for one item.
    QSet<int> vus;
    if (frais.TYPE_FRAIS == kFraisAdaptatif) {
        TFraisItems &items = *ecole.GetFraisItems();
        TFraisItemsEleves &lignesItems = *ecole.GetFraisItemsEleves();
        QList<TFraisItem *> itemsDuFrais;
        items.ListItemsOfFee(itemsDuFrais, frais.Id);
        for (const TFraisItem *item : itemsDuFrais) {
            for (int i = 0; i < lignesItems.Count(); ++i) {
                const TFraisItemEleve *r = lignesItems.GetItem(i);
                if (r->FRAIS_ITEM_ID != item->Id || vus.contains(r->ELEVE_ID))
                    continue;
                TEleve *e = ecole.GetEleveById(r->ELEVE_ID);
                if (!e)
                    continue;
                vus.insert(r->ELEVE_ID);
                const Currency p = lignesItems.TotalAmount(frais.Id, r->ELEVE_ID, frais.TYPE_ADAPTATIF);
                const Currency q = paye(r->ELEVE_ID);
                // Paid less due, so a debt is negative here: 30 due and 20 paid show -10.
                ligne(e, p, q, q - p);
            }
        }
    } else {
        TFraisEleves2 &rows = *ecole.GetFraisEleves();
        for (int i = 0; i < rows.Count(); ++i) {
            const TFraisEleve2 *r = rows.GetItem(i);
            // Rows marked to refund are skipped, as in the count of the fee list.
            if (r->FRAIS_ID != frais.Id || r->FLG_A_REMBOURSER)
                continue;
            TEleve *e = ecole.GetEleveById(r->ELEVE_ID);
            if (!e)
                continue;
            const Currency q = paye(r->ELEVE_ID);
            ligne(e, frais.MONTANT, q, paiements.BalanceOfPaid(frais, q, tous));
        }
    }
    // Only the class is compared; within a class the stable sort keeps the order of the walk
    // above.
    std::stable_sort(lignes.begin(), lignes.end(),
                     [](const TLigneDetailFrais &a, const TLigneDetailFrais &b) {
                         return CompareTextOrder(true, a.Cellules[ColDetailFrais::Classe],
                                                 b.Cellules[ColDetailFrais::Classe]) < 0;
                     });
    // Numbered after the sort, so that the numbers run from 1 in the order shown.
    for (size_t i = 0; i < lignes.size(); ++i)
        lignes[i].Cellules[ColDetailFrais::Numero] = QString::number(i + 1);
    return lignes;
}

int CompareDetailFrais(int colonne, bool ascendant, const QString &a, const QString &b)
{
    switch (colonne) {
    case ColDetailFrais::Numero:
    case ColDetailFrais::Prix:
    case ColDetailFrais::Percu:
    case ColDetailFrais::Solde: {
        bool okA = false, okB = false;
        const QString euro = QStringLiteral(" €");
        // The cells hold text, so they are turned back into amounts: as text, "10" would come
        // before "9". If either cell does not read as a number, the two count as equal.
        const Currency va = Currency::FromString(QString(a).remove(euro).trimmed(), &okA);
        const Currency vb = Currency::FromString(QString(b).remove(euro).trimmed(), &okB);
        return okA && okB ? CompareAmountOrder(ascendant, va, vb) : 0;
    }
    case ColDetailFrais::Nom:
    case ColDetailFrais::Classe:
        return CompareTextOrder(ascendant, a, b);
    default:
        return 0;
    }
}

namespace listetypefrais {

// A single function for the whole program, created at the first call. The reference lets
// SetDetachFee replace it, and SupprimeFraisListe tests that one is set before calling it.
TDetacheFrais &DetacheFraisHook()
{
    static TDetacheFrais hook;
    return hook;
}

void MarqueModifie(TBaseObject &item)
{
    // A row that has not been saved yet stays osNew; marking it modified would make it pass for
    // one already stored.
    if (item.State != osNew)
        item.State = osModified;
}

// The row kept for a pupil who paid: to refund, with who and when.
void MarqueARembourser(TJournalListes &retour, TFraisEleve2 &l, const QString &par, TDateTime quand)
{
    // The old values are copied, but the row is captured by reference: it must still exist if the
    // journal is undone. This has to be recorded before the fields change, or the undo would
    // restore the new values.
    retour.Remet([&l, a = l.FLG_A_REMBOURSER, p = l.SUPPRESSION_PAR, d = l.DATE_SUPP, s = l.State] {
        l.FLG_A_REMBOURSER = a;
        l.SUPPRESSION_PAR = p;
        l.DATE_SUPP = d;
        l.State = s;
    });
    l.FLG_A_REMBOURSER = true;
    l.SUPPRESSION_PAR = par;
    l.DATE_SUPP = quand;
    MarqueModifie(l);
}

// With horodate false, the who and when already on the fee are left alone; SupprimeFraisListe uses
// this for components and stamps only the fee itself.
void MarqueSupprime(TJournalListes &retour, TFrais &f, const QString &par, TDateTime quand, bool horodate)
{
    retour.Remet([&f, o = f.FLG_OBSOLETE, p = f.SUPPRESSION_PAR, d = f.DATE_SUPP, s = f.State] {
        f.FLG_OBSOLETE = o;
        f.SUPPRESSION_PAR = p;
        f.DATE_SUPP = d;
        f.State = s;
    });
    f.FLG_OBSOLETE = true;
    if (horodate) {
        f.SUPPRESSION_PAR = par;
        f.DATE_SUPP = quand;
    }
    MarqueModifie(f);
}

// Any movement counts, even a cancellation or a refund: a pupil with a history on the fee keeps
// his row.
bool APaye(const TPaiementsEleves &paiements, int fraisId, int eleveId)
{
    for (const TPaiementEleve *p : paiements.RowsOfPupil(eleveId))
        if (p->FRAIS_ID == fraisId)
            return true;
    return false;
}

} // namespace listetypefrais

void SetDetachFee(TDetacheFrais detache)
{
    listetypefrais::DetacheFraisHook() = std::move(detache);
}

const TDetacheFrais &DetachFee()
{
    return listetypefrais::DetacheFraisHook();
}

// Deletes the fee outright when nothing was paid on it, otherwise keeps it, marked obsolete. An
// empty text means it was done, any other is the refusal to show; a missing right or a failed save
// raises an exception instead.
QString SupprimeFraisListe(TEcole &ecole, TFrais &frais)
{
    ExigeDroit(kDroitFrais);
    if (frais.TYPE_FRAIS == kFraisAdaptatif) {
        // Amounts due are tested before the closed flag, so a closed fee with amounts due gives
        // the message about the pupils.
        if (ecole.GetFraisItemsEleves()->TotalForFee(frais) > Currency())
            return kFraisElevesConcernes;
        if (frais.FLG_CLOTURE)
            return kFraisCloture;
        if (frais.TYPE_ADAPTATIF == kAdaptatifImpayes)
            return kFraisElevesConcernes;
    }
    TAllFrais &tous = *ecole.GetAllFrais();
    TFraisEleves2 &lignes = *ecole.GetFraisEleves();
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    const bool paye = paiements.HasPaymentsForFee(frais);
    const int fraisId = frais.Id;

    TFraisEleve2Lines rows;
    lignes.ListRowsOfFee(rows, fraisId);
    QList<TFrais *> composants;
    for (int i = 0; i < tous.Count(); ++i)
        if (tous.GetItem(i)->FRAIS_PARENT_ID == fraisId)
            composants.append(tous.GetItem(i));

    TJournalListes retour;
    try {
        TSaveTransaction tx;
        tx.Track(lignes);
        tx.Track(tous);
        // The server is asked for its time only when something will be stamped, that is when the
        // fee has payments.
        const TDateTime quand = paye ? tx.ServerTime([&] { return ecole.GetDateServeur(); }) : TDateTime();
        for (qsizetype i = rows.size() - 1; i >= 0; --i) {
            TFraisEleve2 *l = rows[i].second;
            // Decided pupil by pupil: of 10 pupils, 3 with movements keep their row marked to
            // refund and the other 7 lose theirs.
            if (paye && listetypefrais::APaye(paiements, fraisId, l->ELEVE_ID))
                listetypefrais::MarqueARembourser(retour, *l, ecole.CodeUtilisateur, quand);
            else
                retour.Supprime(lignes, l);
        }
        for (qsizetype i = composants.size() - 1; i >= 0; --i) {
            if (paye)
                listetypefrais::MarqueSupprime(retour, *composants[i], QString(), TDateTime(), false);
            else
                retour.Supprime(tous, composants[i]);
        }
        // The pupils' rows are saved before the fee they refer to is saved or removed.
        if (!lignes.Save())
            throw EDistributor(QStringLiteral("Les élèves du frais n'ont pas été enregistrés."));
        // Called only when the fee really goes and while it is still in the list. An exception
        // from it undoes the whole deletion.
        if (!paye && GlobalParams.PRJ_ACTIVI && DetachFee())
            DetachFee()(fraisId);
        if (paye)
            listetypefrais::MarqueSupprime(retour, frais, ecole.CodeUtilisateur, quand, true);
        else
            retour.Supprime(tous, &frais);
        if (!tous.Save())
            throw EDistributor(QStringLiteral("Le frais n'a pas été supprimé."));
        tx.Commit();
    } catch (...) {
        // Without this the lists would keep showing a deletion that was not committed.
        retour.Annule();
        throw;
    }
    return QString();
}

// Gives false, with nothing changed, when the pupil has no row for this fee. Otherwise his row is
// marked to refund if he has any movement on it, and removed if not.
bool RetireEleveDuFrais(TEcole &ecole, TFrais &frais, int eleveId)
{
    ExigeDroit(kDroitFrais);
    TFraisEleves2 &lignes = *ecole.GetFraisEleves();
    TFraisEleve2 *ligne = nullptr;
    for (TFraisEleve2 *l : lignes.RowsOfPupil(eleveId))
        if (l->FRAIS_ID == frais.Id)
            ligne = l;
    if (!ligne)
        return false;
    TJournalListes retour;
    try {
        TSaveTransaction tx;
        tx.Track(lignes);
        if (listetypefrais::APaye(*ecole.GetPaiementsEleves(), frais.Id, eleveId))
            listetypefrais::MarqueARembourser(retour, *ligne, ecole.CodeUtilisateur,
                                              tx.ServerTime([&] { return ecole.GetDateServeur(); }));
        else
            retour.Supprime(lignes, ligne);
        if (!lignes.Save())
            throw EDistributor(QStringLiteral("Les élèves du frais n'ont pas été enregistrés."));
        tx.Commit();
    } catch (...) {
        retour.Annule();
        throw;
    }
    return true;
}

bool PeutGererFrais()
{
    // With no session open the write right is enough; in an open session the user must also have
    // CompteFraisUtilisateur.
    return PeutEcrire(kDroitFrais) && (!CurrentUser.SessionOuverte || CurrentUser.CompteFraisUtilisateur);
}

void ExigeDroitGestionFrais()
{
    if (!PeutGererFrais())
        throw EDroitRefuse();
}

// Asks for more than the deletion does: ExigeDroitGestionFrais also applies the session condition.
void ClotureFrais(TEcole &ecole, TFrais &frais)
{
    ExigeDroitGestionFrais();
    TAllFrais &tous = *ecole.GetAllFrais();
    TJournalListes retour;
    // Recorded before the flag and the state change, so that a failed save leaves the fee open, as
    // it was.
    retour.Remet([&frais, c = frais.FLG_CLOTURE, s = frais.State] {
        frais.FLG_CLOTURE = c;
        frais.State = s;
    });
    try {
        TSaveTransaction tx;
        tx.Track(tous);
        frais.FLG_CLOTURE = true;
        // The state has to change along with the flag, as it is what marks the fee as altered for
        // Save.
        listetypefrais::MarqueModifie(frais);
        if (!tous.Save())
            throw EDistributor(QStringLiteral("Le frais n'a pas été clôturé."));
        tx.Commit();
    } catch (...) {
        retour.Annule();
        throw;
    }
}
