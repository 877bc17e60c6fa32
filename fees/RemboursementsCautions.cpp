/*
 * Lists deposit fees with the pupils who paid them, refunds a deposit to several pupils at once,
 * deletes such refunds, and builds the receipt, list and CSV data. A refund is three linked
 * records per pupil: a fee flagged FLG_REMBOURSEMENT whose CAUTION_ID names the deposit, a pupil
 * row and a negative payment, both carrying that fee's Id. RemboursementCautionEleve follows these
 * links, and the listing, refund and deletion all rely on it. Refund and deletion change the
 * loaded collections first, save them inside one TTransactionArgent, and put the collections back
 * by hand when anything throws.
 */
#include "fees/RemboursementsCautions.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/RelectureCompteFrais.h"
#include "fees/SaisiePaiement.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QSaveFile>

#include <algorithm>
#include <memory>

const QString kCautionMemeMontant = QStringLiteral("Veuillez sélectionner des élèves avec le même montant payé");
const QString kCautionAucunARembourser = QStringLiteral("Veuillez sélectionner des élèves à rembourser");
const QString kCautionAucunASupprimer = QStringLiteral("Veuillez sélectionner un ou plusieurs élève(s)");
const QString kCautionAucunPourListe = QStringLiteral("Veuillez séctionner des élèves");
const QString kCautionAucunPourExport = QStringLiteral("Veuillez sélectionner des élèves");
const QString kCautionComptesModifies =
    QStringLiteral("Les paiements de cette caution ont été modifiés par un autre poste depuis l'affichage de la "
                   "liste : rien n'a été enregistré. Vérifiez la liste relue avant de recommencer.");

// The count picks between two sentences because the French verb and participle change with the
// number; the singular text has no placeholder to fill.
QString MessageCautionDejaRemboursee(int eleves)
{
    return eleves == 1 ? QStringLiteral("Un des élèves cochés a déjà été remboursé de cette caution : rien n'a été "
                                        "enregistré.")
                       : QStringLiteral("%1 des élèves cochés ont déjà été remboursés de cette caution : rien n'a "
                                        "été enregistré.")
                             .arg(eleves);
}

namespace {

// An item taken out of its list by an operation, put back when it fails.
struct TRetraitCaution
{
    TDistributor *list;
    TBaseObject *item;
    // Index in Items before the removal, so that a failed deletion can restore the original order.
    qsizetype at;
    TObjectState state;
};

void CautionRemetEnPlace(const std::vector<TRetraitCaution> &retraits)
{
    // Undone last removal first, because each index was taken with the earlier removals already
    // done. If A then B were both taken out at 0, B goes back at 0 and then A at 0, which gives A,
    // B again.
    for (auto it = retraits.rbegin(); it != retraits.rend(); ++it) {
        it->list->Deleted.removeOne(it->item);
        // An item still in Items is not inserted twice, and the index is capped at the current
        // size so that the insertion stays in range if the list is shorter than expected.
        if (!it->list->Items.contains(it->item))
            it->list->Items.insert(std::min(it->at, it->list->Items.size()), it->item);
        // The earlier state comes back too; otherwise a restored item would keep whatever state
        // the failed deletion gave it.
        it->item->State = it->state;
    }
}

QString NomEleveCaution(const TEleve &e)
{
    return e.GetNomMajuscule() + QLatin1Char(' ') + e.PRENOM;
}

QString ClasseEleveCaution(const TEleve &e)
{
    return e.Classe ? e.Classe->GetLibelle() : QString();
}

} // namespace

// Quotes a field only when it holds a semicolon, a quote or a line break, and doubles the inner
// quotes: a "b";c becomes "a ""b"";c", while plain text is returned untouched.
QString ChampCsvCaution(const QString &texte)
{
    if (!texte.contains(QLatin1Char(';')) && !texte.contains(QLatin1Char('"')) &&
        !texte.contains(QLatin1Char('\n')) && !texte.contains(QLatin1Char('\r')))
        return texte;
    QString q = texte;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Two decimals and a decimal comma, with no thousands separator: 1234.5 gives 1234,50. The comma
// does not clash with the semicolon that separates the fields.
QString MontantCsvCaution(Currency montant)
{
    return QString::number(montant.ToDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The flag test matters because RefundDeposits gives its refund fees the same
// TYPE_COMPTABILISATION; without it each refund would be listed as a deposit of its own.
bool EstCaution(const TFrais &frais)
{
    return frais.TYPE_COMPTABILISATION == kComptabilisationCaution && !frais.FLG_REMBOURSEMENT;
}

// The fee whose pupil rows carry the charge: a deposit with Id 12 and parent 5 is looked up under
// 5, one with parent 0 under 12.
int FraisChargeantCaution(const TFrais &caution)
{
    return caution.FRAIS_PARENT_ID != 0 ? caution.FRAIS_PARENT_ID : caution.Id;
}

// CAUTION_ID alone tells which deposit was refunded, not to whom, so a refund fee counts only if
// one of the pupil's own rows points at it. Returns the first match in fee order, or null when the
// pupil was not refunded.
TFrais *RemboursementCautionEleve(TEcole &ecole, int cautionId, int eleveId)
{
    TAllFrais &frais = *ecole.GetAllFrais();
    const QList<TFraisEleve2 *> &lignes = ecole.GetFraisEleves()->RowsOfPupil(eleveId);
    for (int i = 0; i < frais.Count(); ++i) {
        TFrais *f = frais.GetItem(i);
        if (!f->FLG_REMBOURSEMENT || f->CAUTION_ID != cautionId)
            continue;
        for (const TFraisEleve2 *l : lignes)
            if (l->FRAIS_ID == f->Id)
                return f;
    }
    return nullptr;
}

QString TexteMontantCaution(Currency montant)
{
    return FloatToStr(montant.ToDouble()) + QStringLiteral(" €");
}

// Walks the fees, then for each deposit the pupil rows on its charging fee, and keeps the pupils
// who belong on the requested tab. The entries point at the loaded fees and pupils without copying
// them, so they are valid only while those objects live.
QList<TCautionAffichee> ChargeCautions(TEcole &ecole, TOngletCautions onglet, const TProgressionCautions &progression)
{
    TAllFrais &frais = *ecole.GetAllFrais();
    TFraisEleves2 &lignes = *ecole.GetFraisEleves();
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    QList<TCautionAffichee> cautions;
    for (int i = 0; i < frais.Count(); ++i) {
        TFrais *caution = frais.GetItem(i);
        if (!EstCaution(*caution))
            continue;
        TCautionAffichee affichee{caution, {}};
        const int charge = FraisChargeantCaution(*caution);
        for (int j = 0; j < lignes.Count(); ++j) {
            const TFraisEleve2 *ligne = lignes.GetItem(j);
            if (ligne->FRAIS_ID != charge)
                continue;
            TEleve *eleve = ecole.GetEleveById(ligne->ELEVE_ID);
            if (!eleve)
                continue;
            // Reported before the amount is worked out, so pupils filtered out below are announced
            // too. The counter follows the fees, not the pupils, and stays the same throughout one
            // deposit.
            if (progression)
                progression(caution->LIBELLE, NomEleveCaution(*eleve), i + 1, frais.Count());
            const Currency paye = paiements.PaidTowardDeposit(*caution, ligne->ELEVE_ID, frais);
            // Nothing paid, or a total brought back to zero or below, leaves nothing to refund, so
            // the pupil appears on neither tab.
            if (paye <= Currency())
                continue;
            // Searched by the deposit's own Id and not by charge: refunds are linked through
            // CAUTION_ID even when the parent fee carries the rows.
            TFrais *remboursement = RemboursementCautionEleve(ecole, caution->Id, ligne->ELEVE_ID);
            // Keeps the pupil when having a refund agrees with the tab: refunded pupils on
            // Remboursees, the others on the other tab.
            if ((remboursement != nullptr) != (onglet == TOngletCautions::Remboursees))
                continue;
            TEleveCaution e;
            e.Eleve = eleve;
            e.Nom = NomEleveCaution(*eleve);
            e.Classe = ClasseEleveCaution(*eleve);
            e.Paye = paye;
            // Remboursement, MontantRembourse and Solde are filled only for a refunded pupil. With
            // 50 paid and 30 refunded, Solde is 20.
            if (remboursement) {
                e.Remboursement = remboursement;
                e.MontantRembourse = remboursement->MONTANT;
                e.Solde = paye - remboursement->MONTANT;
            }
            affichee.Eleves.append(e);
        }
        if (!affichee.Eleves.isEmpty())
            cautions.append(affichee);
    }
    return cautions;
}

// Ticks are held by position in the list given here, so a reloaded list needs a new object: old
// positions could designate other deposits or pupils.
TCochesCautions::TCochesCautions(const QList<TCautionAffichee> &cautions)
{
    for (const TCautionAffichee &c : cautions) {
        m_cautions.append(false);
        m_eleves.append(QList<bool>(c.Eleves.size(), false));
    }
}

// Keeps the ticks within a single deposit, which is what lets CautionSelectionnee stop at the
// first one it finds.
void TCochesCautions::DecocheAutres(int caution)
{
    for (int c = 0; c < m_cautions.size(); ++c) {
        if (c == caution)
            continue;
        m_cautions[c] = false;
        std::fill(m_eleves[c].begin(), m_eleves[c].end(), false);
    }
}

// Ticking a deposit ticks all its pupils and clears the other deposits. Unticking it clears only
// its own mark and leaves the pupils' ticks as they are. A position out of range is ignored.
void TCochesCautions::CocheCaution(int caution, bool coche)
{
    if (caution < 0 || caution >= m_cautions.size())
        return;
    m_cautions[caution] = coche;
    if (!coche)
        return;
    std::fill(m_eleves[caution].begin(), m_eleves[caution].end(), true);
    DecocheAutres(caution);
}

// The deposit's own mark is not updated here: unticking one pupil, or even the last one, leaves
// the deposit marked if it was.
void TCochesCautions::CocheEleve(int caution, int eleve, bool coche)
{
    if (caution < 0 || caution >= m_cautions.size() || eleve < 0 || eleve >= m_eleves[caution].size())
        return;
    m_eleves[caution][eleve] = coche;
    if (coche)
        DecocheAutres(caution);
}

// A marked deposit is looked for first, then one with at least one ticked pupil; -1 when there is
// neither. The deposit returned may therefore have no pupil ticked, and callers still have to
// check ElevesCoches.
int TCochesCautions::CautionSelectionnee() const
{
    for (int c = 0; c < m_cautions.size(); ++c)
        if (m_cautions[c])
            return c;
    for (int c = 0; c < m_eleves.size(); ++c)
        if (m_eleves[c].contains(true))
            return c;
    return -1;
}

QList<int> TCochesCautions::ElevesCoches(int caution) const
{
    QList<int> coches;
    // value() gives an empty list for a position out of range, so the -1 of CautionSelectionnee
    // can be passed straight in.
    const QList<bool> eleves = m_eleves.value(caution);
    for (int e = 0; e < eleves.size(); ++e)
        if (eleves[e])
            coches.append(e);
    return coches;
}

bool TCochesCautions::RienCoche() const
{
    return CautionSelectionnee() < 0;
}

void TCochesCautions::ToutDecocher()
{
    for (QList<bool> &eleves : m_eleves)
        std::fill(eleves.begin(), eleves.end(), false);
    std::fill(m_cautions.begin(), m_cautions.end(), false);
}

// One refund amount serves all the chosen pupils, so their paid amounts must be equal: 50, 50, 40
// is refused, 50, 50 accepted. An empty string means no objection.
QString RefusRemboursementCautions(const QList<Currency> &payes)
{
    // An empty list never enters the loop, so first() is not called on it; that case is answered
    // by the test below.
    for (const Currency &p : payes)
        if (p != payes.first())
            return kCautionMemeMontant;
    if (payes.isEmpty())
        return kCautionAucunARembourser;
    return {};
}

// The order is shared with TypePaiementRemboursementCaution, which turns a position in this list
// back into a payment kind; change both together.
QStringList TypesRemboursementCaution()
{
    return {LibellesTypePaiement.value(kPaiementFraisLiquide), LibellesTypePaiement.value(kPaiementFraisVirement),
            LibellesTypePaiement.value(kPaiementFraisAnnulation)};
}

int TypePaiementRemboursementCaution(int entree)
{
    static const int types[] = {kPaiementFraisLiquide, kPaiementFraisVirement, kPaiementFraisAnnulation};
    // A position outside 0 to 2, such as -1 for no choice, falls back to the first kind.
    return entree >= 0 && entree < 3 ? types[entree] : kPaiementFraisLiquide;
}

// Creates one fee, one row and one payment per pupil for the same amount, all or nothing: a single
// pupil who fails a check stops the whole batch. Returns the last pupil's payment, or null for an
// empty selection; failures are thrown.
TPaiementEleve *RefundDeposits(TEcole &ecole, const TFrais &caution, const QList<int> &eleveIds,
                               const TRemboursementCaution &r, const TProgressionCautions &progression)
{
    ExigeDroit(kDroitPaiementsFrais);
    if (eleveIds.isEmpty())
        return nullptr;
    TAllFrais &frais = *ecole.GetAllFrais();
    TFraisEleves2 &lignes = *ecole.GetFraisEleves();
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    const int n = int(eleveIds.size());
    const QString libelle = QStringLiteral("Remboursement caution \"%1\"").arg(caution.LIBELLE);
    // Read once, so every record of the batch bears the same time of entry.
    const TDateTime ajout = ecole.GetDateServeur();

    // These own the new objects until the commit, while the collections hold plain pointers to
    // them.
    std::vector<std::unique_ptr<TFrais>> nouveauxFrais;
    std::vector<std::unique_ptr<TFraisEleve2>> nouvellesLignes;
    std::vector<std::unique_ptr<TPaiementEleve>> nouveauxPaiements;
    // Must run before the unique_ptrs are destroyed, or the collections would keep pointers to
    // deleted objects. The rows and payments leave before the fees they refer to.
    auto retireAjouts = [&] {
        for (auto &p : nouveauxPaiements)
            paiements.Remove(p.get());
        for (auto &l : nouvellesLignes)
            lignes.Remove(l.get());
        for (auto &f : nouveauxFrais)
            frais.Remove(f.get());
    };
    try {
        TTransactionArgent tx;
        tx.Track(frais);
        tx.Track(lignes);
        tx.Track(paiements);
        // Under the lock, as stored now: a pupil another workstation refunded
        // meanwhile, or whose payments of the deposit changed, stops the whole
        // refund, of which the receipt names every pupil.
        QSet<int> deja = ElevesCautionRemboursee(caution.Id, eleveIds);
        // Refunds in the loaded collections are added to those found in storage; being a set, it
        // counts a pupil found by both only once in the message.
        for (int eleveId : eleveIds)
            if (RemboursementCautionEleve(ecole, caution.Id, eleveId))
                deja.insert(eleveId);
        if (!deja.isEmpty())
            RefuseArgent(MessageCautionDejaRemboursee(int(deja.size())));
        // A deposit with a parent may have its payments on either fee, so both are compared with
        // what is stored.
        QList<int> payeSur{caution.Id};
        if (caution.FRAIS_PARENT_ID != 0)
            payeSur << caution.FRAIS_PARENT_ID;
        if (!ComptesChangesAilleurs(paiements, payeSur, eleveIds).isEmpty())
            RefuseArgent(kCautionComptesModifies);
        // The dialog's limit, the amount paid towards the deposit, checked
        // again on what is stored.
        if (r.Montant <= Currency())
            throw Exception(kMontantInvalide);
        // The amount is held against each pupil's own payments: with 50 and 40 paid, a refund of
        // 45 is refused for both pupils. This comes before anything is added.
        for (int eleveId : eleveIds)
            if (r.Montant > paiements.PaidTowardDeposit(caution, eleveId, frais))
                throw Exception(kMontantSuperieurPaye);
        for (int i = 0; i < n; ++i) {
            const int eleveId = eleveIds[i];
            if (progression) {
                const TEleve *e = ecole.GetEleveById(eleveId);
                progression(libelle, e ? NomEleveCaution(*e) : QString(), i + 1, n);
            }
            auto f = std::make_unique<TFrais>();
            f->LIBELLE = libelle;
            // The link back to the deposit, on which RemboursementCautionEleve depends to find
            // this refund.
            f->CAUTION_ID = caution.Id;
            f->MONTANT = r.Montant;
            f->FLG_REMBOURSEMENT = true;
            f->TYPE_COMPTABILISATION = kComptabilisationCaution;
            f->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
            f->AJOUTER_PAR = ecole.CodeUtilisateur;
            f->DATE_AJOUT = ajout;
            frais.Add(f.get());
            nouveauxFrais.push_back(std::move(f));

            auto l = std::make_unique<TFraisEleve2>();
            l->ELEVE_ID = eleveId;
            l->FLG_REMBOURSER = true;
            l->FLG_A_REMBOURSER = false;
            l->AJOUTER_PAR = ecole.CodeUtilisateur;
            l->DATE_AJOUT = ajout;
            lignes.Add(l.get());
            nouvellesLignes.push_back(std::move(l));

            auto p = std::make_unique<TPaiementEleve>();
            p->ELEVE_ID = eleveId;
            // Stored as a negative amount, so that sums over payments go down: a refund of 50 is
            // written as -50.
            p->MONTANT = Currency() - r.Montant;
            p->TYPE_PAIEMENT = r.TypePaiement;
            p->DATE_PAIEMENT = r.Date;
            p->REMARQUE = r.Remarque;
            p->FLG_REMBOURSEMENT = true;
            p->AJOUTER_PAR = ecole.CodeUtilisateur;
            p->DATE_AJOUT = ajout;
            paiements.AddWithoutGuard(p.get());
            nouveauxPaiements.push_back(std::move(p));
        }
        // The refund fees first: their identifiers go into the rows and
        // payments, all drawn inside the transaction.
        if (!frais.Save())
            throw EDistributor(QStringLiteral("Les remboursements n'ont pas été enregistrés."));
        // The three vectors were filled in the same loop, so position i is the same pupil in each.
        // Without these identifiers the refund could not be traced to its pupil.
        for (int i = 0; i < n; ++i) {
            nouvellesLignes[i]->FRAIS_ID = nouveauxFrais[i]->Id;
            nouveauxPaiements[i]->FRAIS_ID = nouveauxFrais[i]->Id;
        }
        if (!lignes.Save() || !paiements.Save())
            throw EDistributor(QStringLiteral("Les remboursements n'ont pas été enregistrés."));
        tx.Commit();
    } catch (...) {
        retireAjouts();
        throw;
    }
    // Once committed, the objects stay in the collections, so the unique_ptrs must let go of them
    // without deleting them.
    for (auto &f : nouveauxFrais)
        f.release();
    for (auto &l : nouvellesLignes)
        l.release();
    // The payments of a batch share amount, kind, date and remark, so any one of them can stand
    // for the whole on a receipt.
    TPaiementEleve *dernier = nullptr;
    for (auto &p : nouveauxPaiements)
        dernier = p.release();
    return dernier;
}

// Deletes the fee, row and payment of each pupil's refund and returns how many refunds went.
// Pupils without a refund are skipped, but one changed elsewhere makes the check throw and undoes
// the whole batch.
int SupprimeRemboursementsCaution(TEcole &ecole, int cautionId, const QList<int> &eleveIds,
                                  const TProgressionCautions &progression)
{
    ExigeDroit(kDroitPaiementsFrais);
    TAllFrais &frais = *ecole.GetAllFrais();
    TFraisEleves2 &lignes = *ecole.GetFraisEleves();
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    std::vector<TRetraitCaution> retraits;
    auto retire = [&](TDistributor &list, TBaseObject *item) {
        // Position and state are recorded before Delete, which alters both; CautionRemetEnPlace
        // needs the values from before.
        retraits.push_back({&list, item, list.Items.indexOf(item), item->State});
        list.Delete(item);
    };
    int supprimes = 0;
    try {
        TTransactionArgent tx;
        tx.Track(lignes);
        tx.Track(paiements);
        tx.Track(frais);
        for (int i = 0; i < eleveIds.size(); ++i) {
            const int eleveId = eleveIds[i];
            if (progression) {
                const TEleve *e = ecole.GetEleveById(eleveId);
                progression(QStringLiteral("Suppression du remboursement"), e ? NomEleveCaution(*e) : QString(),
                            i + 1, int(eleveIds.size()));
            }
            TFrais *remboursement = RemboursementCautionEleve(ecole, cautionId, eleveId);
            if (!remboursement)
                continue;
            TFraisEleve2 *ligne = nullptr;
            for (TFraisEleve2 *l : lignes.RowsOfPupil(eleveId))
                if (l->FRAIS_ID == remboursement->Id)
                    ligne = l;
            TPaiementEleve *paiement = nullptr;
            for (TPaiementEleve *p : paiements.RowsOfPupil(eleveId))
                if (p->FRAIS_ID == remboursement->Id)
                    paiement = p;
            // A refund is removed only as a complete set of three; if the row or the payment is
            // not loaded, the pupil is left alone and not counted.
            if (!ligne || !paiement)
                continue;
            // As the list showed them: another workstation may have deleted
            // or changed this refund since.
            ExigePaiementInchange(*paiement);
            ExigeAttributionInchangee(*ligne);
            retire(lignes, ligne);
            retire(paiements, paiement);
            retire(frais, remboursement);
            ++supprimes;
        }
        // Nothing was taken out in this case, as the counter rises with every removal, so there is
        // nothing to save or to put back.
        if (supprimes == 0)
            return 0;
        // The reverse of the order of creation: the rows and payments that carry the fee's Id are
        // deleted before the fee itself.
        if (!lignes.Save() || !paiements.Save() || !frais.Save())
            throw EDistributor(QStringLiteral("Les remboursements n'ont pas été supprimés."));
        tx.Commit();
    } catch (...) {
        CautionRemetEnPlace(retraits);
        throw;
    }
    return supprimes;
}

QString TNoeudCaution::Valeur(const QString &nom) const
{
    // First match wins, and an unknown name gives an empty string, just like a value that is
    // blank.
    for (const auto &[n, v] : Valeurs)
        if (n == nom)
            return v;
    return {};
}

QString TDonneesRapportCaution::Variable(const QString &nom) const
{
    for (const auto &[n, v] : Variables)
        if (n == nom)
            return v;
    return {};
}

// Puts the French "de" before the user's function, elided before the listed letters: "Econome"
// gives "d'Econome", "Directeur" gives "de Directeur". H and Y count as vowels here, and an empty
// function gives "de " alone.
QString FonctionUtilisateur(const QString &fonction)
{
    static const QString voyelles = QStringLiteral("AEHIOUYaehiouy");
    if (!fonction.isEmpty() && voyelles.contains(fonction.at(0)))
        return QStringLiteral("d'") + fonction;
    return QStringLiteral("de ") + fonction;
}

// One node per pupil, then the school, deposit and user as variables. Without a payment the remark
// and both forms of the amount are left out, so Variable() returns an empty string for them.
TDonneesRapportCaution DonneesRecuCaution(TEcole &ecole, const TFrais &caution, const QList<TEleve *> &eleves,
                                          const TPaiementEleve *paiement, const QString &codeUtilisateur)
{
    Q_UNUSED(ecole);
    TDonneesRapportCaution d;
    for (const TEleve *e : eleves)
        d.Noeuds.append({NomEleveCaution(*e),
                         {{QStringLiteral("NomEleve"), e->GetNomMajuscule()}, {QStringLiteral("PrenomEleve"), e->PRENOM}},
                         {}});
    d.Variables = {{QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE},
                   {QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE},
                   {QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE},
                   {QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE},
                   {QStringLiteral("TelephoneEcole"), GlobalParams.TEL_ECOLE},
                   {QStringLiteral("DateJour"), FormatDateFull(Clock::Today())},
                   {QStringLiteral("REMBOURSEMENT"), caution.LIBELLE}};
    if (paiement) {
        // Refund payments are stored negative, but the receipt shows the sum handed back: -50 is
        // printed as 50, in figures and in words.
        const Currency montant = paiement->MONTANT < Currency() ? Currency() - paiement->MONTANT : paiement->MONTANT;
        d.Variables.append({QStringLiteral("REMARQUE"), caution.LIBELLE});
        d.Variables.append({QStringLiteral("Montant"), FloatToStr(montant.ToDouble())});
        d.Variables.append({QStringLiteral("MontantLettre"), AmountInWords(montant)});
    }
    // The user's code is bound: a code never becomes part of the statement.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("select NOM, PRENOM, FONCTION from UTILISATEUR where USER_CODE=:sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(codeUtilisateur);
    q.Open();
    QString nom, prenom, fonction;
    // An unknown code is not an error: the names stay blank and the three user variables are still
    // added.
    if (!q.Eof()) {
        nom = q.FieldByName(QStringLiteral("NOM")).AsString();
        prenom = q.FieldByName(QStringLiteral("PRENOM")).AsString();
        fonction = q.FieldByName(QStringLiteral("FONCTION")).AsString();
    }
    d.Variables.append({QStringLiteral("NomUser"), nom});
    d.Variables.append({QStringLiteral("PrenomUser"), prenom});
    d.Variables.append({QStringLiteral("Fonction"), FonctionUtilisateur(fonction)});
    return d;
}

// Builds a single root node for the deposit with a child for each ticked pupil. A missing deposit
// gives an empty result, with neither nodes nor variables.
TDonneesRapportCaution DonneesListeCautions(TEcole &ecole, TOngletCautions onglet, const TCautionAffichee &caution,
                                            const QList<int> &elevesCoches)
{
    TDonneesRapportCaution d;
    if (!caution.Caution)
        return d;
    const TFrais &frais = *caution.Caution;
    const int payeSur = FraisChargeantCaution(frais);
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    TNoeudCaution racine{frais.LIBELLE, {{QStringLiteral("FRAIS"), frais.LIBELLE}}, {}};
    for (int index : elevesCoches) {
        // Positions come from the ticks and are checked against this list, so a stale one is
        // skipped.
        if (index < 0 || index >= caution.Eleves.size())
            continue;
        const TEleveCaution &e = caution.Eleves[index];
        Currency paye;
        // Summed afresh from the pupil's payments on the charging fee, cancellations left out, and
        // not taken from the Paye of the displayed entry.
        for (const TPaiementEleve *p : paiements.RowsOfPupil(e.Eleve->ELEVE_ID))
            if (p->FRAIS_ID == payeSur && p->TYPE_PAIEMENT != kPaiementFraisAnnulation)
                paye += p->MONTANT;
        TNoeudCaution n{e.Nom,
                        {{QStringLiteral("ELEVE"), QLatin1Char(' ') + e.Eleve->NOM + QLatin1Char(' ') + e.Eleve->PRENOM},
                         {QStringLiteral("Classe"), QLatin1Char(' ') + e.Classe},
                         {QStringLiteral("MontantPaye"), QLatin1Char(' ') + TexteMontantCaution(paye)}},
                        {}};
        // The refunded amount and the balance are only filled on this tab, so they are only
        // printed there.
        if (onglet == TOngletCautions::Remboursees) {
            n.Valeurs.append({QStringLiteral("MontantRembourse"), QLatin1Char(' ') + TexteMontantCaution(e.MontantRembourse)});
            n.Valeurs.append({QStringLiteral("Solde"), QLatin1Char(' ') + TexteMontantCaution(e.Solde)});
        }
        racine.Enfants.append(n);
    }
    d.Noeuds.append(racine);
    d.Variables = {{QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire()},
                   {QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE},
                   {QStringLiteral("DateDocument"), FormatDateLongHourMin(Clock::Now())}};
    return d;
}

QString EnteteExportRemboursement()
{
    return QStringLiteral("NUMERO MATRICULE WBE;NOM;PRENOM;CLASSE;RESPONSABLE1;SOLDE\r\n");
}

// A null pupil still yields a full line of six fields, with only the class and amount filled, so
// the columns stay aligned.
QString LigneExportRemboursement(TEleve *eleve, const QString &classe, Currency montant)
{
    QString responsable;
    if (eleve) {
        const tAdresseEleve adresse = eleve->GetAdresse();
        responsable = adresse.NOM_RESP + QLatin1Char(' ') + adresse.PRENOM_RESP;
    }
    // Same order as the headings in EnteteExportRemboursement; a column added to one must be added
    // to the other.
    const QStringList champs{eleve ? eleve->GetMatriculeCle() : QString(),
                             eleve ? eleve->GetNomMajuscule() : QString(),
                             eleve ? eleve->PRENOM : QString(),
                             classe,
                             responsable,
                             MontantCsvCaution(montant)};
    QStringList cites;
    for (const QString &c : champs)
        cites.append(ChampCsvCaution(c));
    return cites.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

QString TexteExportCautions(const QList<TEleveCaution> &eleves)
{
    QString texte = EnteteExportRemboursement();
    // The last column receives the amount paid towards the deposit, Paye.
    for (const TEleveCaution &e : eleves)
        texte += LigneExportRemboursement(e.Eleve, e.Classe, e.Paye);
    return texte;
}

bool EcritExportCautions(const QString &fichier, const QList<TEleveCaution> &eleves, QString &erreur)
{
    return EcritTexteCp1252(fichier, TexteExportCautions(eleves), erreur);
}

// Writes one byte per UTF-16 unit, with a question mark for whatever has no code in Windows-1252,
// so unusual characters are replaced and do not make the export fail. Returns false and fills
// erreur only when the file cannot be written.
bool EcritTexteCp1252(const QString &fichier, const QString &texte, QString &erreur)
{
    QByteArray octets;
    octets.reserve(texte.size());
    for (const QChar c : texte) {
        const int code = Cp1252Code(c);
        octets.append(code >= 0 ? char(code) : '?');
    }
    QSaveFile f(fichier);
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed or
    // short write leaves an existing file as it was. The tests run in this order and stop at the
    // first failure, which errorString then describes.
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit()) {
        erreur = QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2").arg(fichier, f.errorString());
        return false;
    }
    return true;
}
