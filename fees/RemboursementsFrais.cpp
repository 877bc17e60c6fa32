/*
 * Refunds a fee to its pupils as a group, then turns the refunds recorded into a report and a
 * semicolon-separated transfer file. GroupRefund writes negative payments and marks the fee's
 * pupil rows in one money transaction, undoing its changes in memory on failure. The two outputs
 * don't depend on that call: they read the payments held by the collections through
 * FeeRefundSplit, which finds a pupil's latest refund and shares it among those who paid. The
 * report shows bank, cash and transferred shares, while the file keeps only positive bank shares.
 * Both walk the fee's rows and take a pupil once, even when he is charged twice.
 */
#include "fees/RemboursementsFrais.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/ListeTypeFrais.h"
#include "fees/RelectureCompteFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

// Used as the first and the last line of the file. The eleven fields joined in
// TexteFichierRemboursement follow this column order, so a column added or moved here must be
// changed there too.
const QString kEnteteFichierRemboursement = QStringLiteral(
    "Classification;OCA_Account;RequestedExecutionDate;Priority;Individual;Amount;CPT_AccountNumber;CPT_Name;"
    "StructuredMessageIndicator;RemittanceInformationLine1;ObjectOfPayment");
const QString kAvertissementFichierRemboursement =
    QStringLiteral("Cette option est en test.\r\nVérifiez toujours les montants avant de rembourser.");

// Worded for the count that GroupRefund hands back through `passes`.
QString MessageRemboursementsPasses(int eleves)
{
    return QStringLiteral(
               "%1 élève(s) n'ont pas été remboursés ici : un autre poste avait modifié leur compte "
               "pour ce frais (peut-être déjà remboursé) pendant le remboursement groupé. Vérifiez la "
               "liste relue avant de recommencer pour eux.")
        .arg(eleves);
}

// Answers how many pupils were refunded; those passed over because of another workstation go to
// `passes`. With choix.Retenue unset the whole payment is given back, otherwise choix.Montant is
// what the school keeps. Any exception is raised again after the rows and the payment collection
// are put back.
int GroupRefund(TEcole &ecole, TFrais &frais, const TChoixRemboursementGroupe &choix, int *passes,
                const TProgressionRemboursement &progression)
{
    ExigeDroit(kDroitPaiementsFrais);
    TFraisEleves2 &lignes = *ecole.GetFraisEleves();
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    TFraisEleve2Lines rows;
    lignes.ListRowsOfFee(rows, frais.Id);

    // A row's flags and state as they were before the refund, for the catch block to restore.
    struct TEtatLigne
    {
        TFraisEleve2 *ligne;
        bool aRembourser, rembourse;
        TObjectState etat;
    };
    // Declared outside the try block so that the handler can still reach the rows to restore and
    // the payments to take out.
    std::vector<TEtatLigne> etats;
    std::vector<std::unique_ptr<TPaiementEleve>> nouveaux;
    QSet<int> vus;
    int rembourses = 0;
    int ailleurs = 0;
    try {
        TTransactionArgent tx;
        tx.Track(lignes);
        tx.Track(paiements);
        // Under the lock, as stored now: a pupil whose movements of the fee or
        // whose row another workstation changed meanwhile (its own refund,
        // maybe) is passed over and counted, never refunded from stale sums.
        QList<int> eleves;
        // Distinct pupils in row order. Their number is also the total given to `progression`, so
        // its position and count both ignore double charges.
        QSet<int> listes;
        for (const auto &[texte, ligne] : rows)
            if (!listes.contains(ligne->ELEVE_ID)) {
                listes.insert(ligne->ELEVE_ID);
                eleves << ligne->ELEVE_ID;
            }
        // Both checks run before the first payment is added or a row is touched, so that this
        // refund's own changes can't be mistaken for a difference with what is stored.
        QSet<int> changes = ComptesChangesAilleurs(paiements, {frais.Id}, eleves);
        changes.unite(AttributionsChangeesAilleurs(rows));
        // One server time stamps every payment of the group, while DATE_PAIEMENT takes the day
        // from Clock. FeeRefundSplit later picks the latest refund by DATE_PAIEMENT, not by this
        // stamp.
        const TDateTime ajout = tx.ServerTime([&] { return ecole.GetDateServeur(); });
        const TDateTime jour = Clock::Today();
        // Callers pass the amount already negative. The collection gets a plain pointer while
        // `nouveaux` keeps ownership until the commit, so a failure can take the payment out and
        // free it.
        auto paiement = [&](int eleveId, Currency montant, int type, const QString &remarque) {
            auto p = std::make_unique<TPaiementEleve>();
            p->ELEVE_ID = eleveId;
            p->FRAIS_ID = frais.Id;
            p->MONTANT = montant;
            p->TYPE_PAIEMENT = type;
            p->FLG_REMBOURSEMENT = true;
            p->REMARQUE = remarque;
            p->DATE_PAIEMENT = jour;
            p->AJOUTER_PAR = ecole.CodeUtilisateur;
            p->DATE_AJOUT = ajout;
            paiements.AddWithoutGuard(p.get());
            nouveaux.push_back(std::move(p));
        };
        for (const auto &[texte, ligne] : rows) {
            const int eleveId = ligne->ELEVE_ID;
            // A pupil charged twice is refunded once.
            if (vus.contains(eleveId))
                continue;
            vus.insert(eleveId);
            TEleve *eleve = ecole.GetEleveById(eleveId);
            if (progression)
                progression(eleve ? eleve->GetNomPrenom() : QString(), int(vus.size()), int(eleves.size()));
            // A row whose pupil isn't found is skipped without being counted, either as refunded
            // or as passed over.
            if (!eleve)
                continue;
            if (changes.contains(eleveId)) {
                ++ailleurs;
                continue;
            }
            bool rembourse = false;
            if (!choix.Retenue) {
                // A full refund writes two negative payments of the same amount, one as a transfer
                // and one as a cancellation: 80 paid gives -80 twice. Someone who paid nothing
                // gets neither and his row stays unmarked.
                const Currency a = paiements.TotalPaidNoReductions(&frais, eleveId);
                if (a > Currency()) {
                    paiement(eleveId, -a, kPaiementFraisVirement,
                             QStringLiteral("Remboursement total du frais"));
                    paiement(eleveId, -a, kPaiementFraisAnnulation, QString());
                    rembourse = true;
                }
            } else {
                // Only what exceeds the amount kept goes back: 100 paid with 30 kept writes -70.
                // When the amount kept equals or exceeds what was paid, nothing is written.
                const Currency p = paiements.TotalPaid(&frais, eleveId);
                if (choix.Montant < p) {
                    paiement(eleveId, -(p - choix.Montant), kPaiementFraisVirement,
                             QStringLiteral("Remboursement partiel du frais"));
                    rembourse = true;
                }
            }
            if (!rembourse)
                continue;
            ++rembourses;
            // Saved before the flags change. When a pupil has several rows for the fee, only the
            // first one met is marked.
            etats.push_back({ligne, ligne->FLG_A_REMBOURSER, ligne->FLG_REMBOURSER, ligne->State});
            ligne->FLG_REMBOURSER = true;
            ligne->FLG_A_REMBOURSER = false;
            // A row that is still new keeps that state, since marking it modified would lose the
            // fact that it has yet to be inserted.
            if (ligne->State != osNew)
                ligne->State = osModified;
        }
        // A save that answers false is turned into an exception, so it takes the same undo path as
        // one that throws. Rows are saved first, and payments aren't attempted if that fails.
        if (!lignes.Save() || !paiements.Save())
            throw EDistributor(QStringLiteral("Le remboursement groupé n'a pas été enregistré."));
        tx.Commit();
    } catch (...) {
        // The transaction object was local to the try block, so it has already been destroyed when
        // this runs. Payments leave the collection before `nouveaux` frees them, otherwise it
        // would hold dangling pointers.
        for (auto &p : nouveaux)
            paiements.Remove(p.get());
        for (auto it = etats.rbegin(); it != etats.rend(); ++it) {
            it->ligne->FLG_A_REMBOURSER = it->aRembourser;
            it->ligne->FLG_REMBOURSER = it->rembourse;
            it->ligne->State = it->etat;
        }
        throw;
    }
    // After the commit the payments belong to the collection; without the release they would be
    // freed on return while still listed.
    for (auto &p : nouveaux)
        p.release();
    // Set on success only; when an exception is raised the caller's variable keeps its value.
    if (passes)
        *passes = ailleurs;
    return rembourses;
}

namespace remboursementsfrais {

// Outer blanks are ignored but case counts, so the same name in capitals is another payer. The
// date plays no part.
bool MemePayeur(const TPayeurRemboursement &a, const TPayeurRemboursement &b)
{
    return a.Nom.trimmed() == b.Nom.trimmed() && a.Compte.trimmed() == b.Compte.trimmed();
}

// Shares of `total` in proportion to the weights, in whole cents summing to
// `total` exactly: each gets the cents below its exact share, the cents
// left go one each to the largest remainders (the first of equal ones), and
// a part of a cent left, if the total has one, to the first of those.
QList<Currency> Repartit(Currency total, const QList<Currency> &poids)
{
    // Negative weights count as zero. When no weight is positive every share stays zero, which
    // FeeRefundSplit tests for. `total` must not be negative, as the leftover steps only hand out
    // positive amounts.
    QList<Currency> parts(poids.size());
    // 128 bits, because the product of two 64-bit raw amounts below can exceed 64 bits.
    __int128 somme = 0;
    for (Currency p : poids)
        somme += std::max<std::int64_t>(p.Raw(), 0);
    if (somme <= 0 || poids.isEmpty())
        return parts;
    const __int128 r = total.Raw();
    std::vector<__int128> restes(poids.size());
    __int128 distribue = 0;
    for (qsizetype i = 0; i < poids.size(); ++i) {
        // A cent is 100 raw units. Sharing 10.00 between three equal weights of 1.00: exact is
        // 100000 × 10000, somme is 30000, so each gets 333 cents and one cent is left over.
        const __int128 exact = r * std::max<std::int64_t>(poids[i].Raw(), 0); // share × somme
        const __int128 centimes = exact / (somme * 100);
        parts[i] = Currency::FromRaw(std::int64_t(centimes * 100));
        restes[i] = exact - centimes * 100 * somme;
        distribue += centimes * 100;
    }
    std::vector<qsizetype> ordre(poids.size());
    for (qsizetype i = 0; i < poids.size(); ++i)
        ordre[i] = i;
    // The stable sort keeps equal remainders in input order, so the same data gives the same split
    // each time. In the example above the first share becomes 3.34.
    std::stable_sort(ordre.begin(), ordre.end(),
                     [&](qsizetype a, qsizetype b) { return restes[a] > restes[b]; });
    // The cents left are fewer than the non-zero remainders, so a share of zero weight never
    // receives one.
    __int128 reste = r - distribue;
    for (qsizetype k = 0; reste >= 100 && k < qsizetype(ordre.size()); ++k) {
        parts[ordre[k]] += Currency::FromRaw(100);
        reste -= 100;
    }
    if (reste > 0)
        parts[ordre[0]] += Currency::FromRaw(std::int64_t(reste));
    return parts;
}

} // namespace remboursementsfrais

// Participe stays false when the pupil has no refund for the fee. Otherwise the latest refund is
// shared in proportion to what came from each payer, in cash and by transfer from another fee: a
// refund of 50 against 60 from a bank payer and 40 in cash gives 30 and 20.
TPartsRemboursement FeeRefundSplit(TEcole &ecole, const TExtraits &extraits, const TFrais &frais, int eleveId)
{
    TPartsRemboursement parts;
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    const TPaiementEleve *dernier = nullptr;
    QList<const TPaiementEleve *> duFrais;
    for (const TPaiementEleve *p : paiements.RowsOfPupil(eleveId)) {
        if (p->FRAIS_ID != frais.Id)
            continue;
        duFrais.append(p);
        // Only one refund payment is kept, the first met among those of the latest date. The pair
        // written by a full refund therefore counts once, not twice.
        if (p->FLG_REMBOURSEMENT && (!dernier || p->DATE_PAIEMENT > dernier->DATE_PAIEMENT))
            dernier = p;
    }
    if (!dernier)
        return parts;
    parts.Participe = true;
    // The sign is dropped, since Repartit needs a positive total.
    parts.Refund = dernier->MONTANT < Currency() ? -dernier->MONTANT : dernier->MONTANT;

    QList<QPair<const TPaiementEleve *, const TExtrait *>> lies;
    for (const TPaiementEleve *p : duFrais) {
        // Money brought in, as opposed to refunds and negative corrections; only this carries
        // weight in the split.
        const bool apport = !p->FLG_REMBOURSEMENT && p->MONTANT > Currency();
        const TExtrait *ligne = p->EXTRAIT_ID != 0 ? extraits.FindById(p->EXTRAIT_ID) : nullptr;
        if (ligne) {
            // A refund linked to a statement line adds its payer below too, but brings him no
            // weight.
            if (apport)
                lies.append({p, ligne});
            TPayeurRemboursement payeur;
            payeur.Nom = ligne->DONNEUR_ORDRE;
            payeur.Compte = ligne->NUM_CPT_DONNEUR;
            payeur.Date = ligne->DATE_VIREMENT;
            if (std::none_of(parts.Payeurs.cbegin(), parts.Payeurs.cend(),
                             [&](const TPayeurRemboursement &q) {
                                 return remboursementsfrais::MemePayeur(q, payeur);
                             }))
                parts.Payeurs.append(payeur);
        } else if (apport && (p->TYPE_PAIEMENT == kPaiementFraisLiquide || p->EXTRAIT_ID != 0)) {
            // A line of another year cannot be paid back by transfer: it counts as cash.
            parts.Liquide += p->MONTANT;
        } else if (apport && p->TYPE_PAIEMENT == kPaiementFraisTransfert) {
            parts.Transfert += p->MONTANT;
        }
    }
    // The same name with a second account: the newer account stands.
    const qsizetype n = parts.Payeurs.size();
    // Only the last two payers found are compared. With equal dates neither account is newer, so
    // both stay.
    if (n >= 2) {
        const TPayeurRemboursement &a = parts.Payeurs[n - 2];
        const TPayeurRemboursement &b = parts.Payeurs[n - 1];
        if (a.Nom.trimmed() == b.Nom.trimmed() && a.Compte.trimmed() != b.Compte.trimmed() &&
            a.Date != b.Date)
            parts.Payeurs.removeAt(a.Date < b.Date ? n - 2 : n - 1);
    }
    QList<Currency> poids;
    for (TPayeurRemboursement &payeur : parts.Payeurs) {
        // Matched by name alone, so what was paid from an account dropped above still counts for
        // the one kept.
        for (const auto &[p, ligne] : lies)
            if (ligne->DONNEUR_ORDRE.trimmed() == payeur.Nom.trimmed())
                payeur.Paye += p->MONTANT;
        poids.append(payeur.Paye);
    }
    // Cash and transfer always come last, in this order; the indexes from the end used below rely
    // on it, and also make sure the list is never empty.
    poids << parts.Liquide << parts.Transfert;
    QList<Currency> montants = remboursementsfrais::Repartit(parts.Refund, poids);
    // Nothing to weigh it by: the refund is given back by hand.
    if (std::all_of(montants.cbegin(), montants.cend(), [](Currency c) { return c == Currency(); }))
        montants[montants.size() - 2] = parts.Refund;
    for (qsizetype i = 0; i < parts.Payeurs.size(); ++i)
        parts.Payeurs[i].Part = montants[i];
    parts.PartLiquide = montants[montants.size() - 2];
    parts.PartTransfert = montants.last();
    return parts;
}

// One report line for each payer of a pupil, plus one each for a cash and a transferred share
// above zero. Payers whose share is zero are listed here, though the transfer file leaves them
// out.
TDocumentCompte ConstruitListeRemboursement(TEcole &ecole, const TExtraits &extraits, const TFrais &frais,
                                            const QString &nomEcole, TDateTime maintenant)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Liste des élèves à rembourser");
    d.Modele = QStringLiteral("DocRemboursement");
    TNoeudDocumentCompte &racine = d.AjouteEleve(frais.LIBELLE);
    SetNodeValue(racine, QStringLiteral("FRAIS"), frais.LIBELLE);
    TFraisEleve2Lines rows;
    ecole.GetFraisEleves()->ListRowsOfFee(rows, frais.Id);
    QSet<int> vus;
    for (const auto &[texte, ligne] : rows) {
        TEleve *e = ecole.GetEleveById(ligne->ELEVE_ID);
        if (!e || vus.contains(e->ELEVE_ID))
            continue;
        vus.insert(e->ELEVE_ID);
        const TPartsRemboursement parts = FeeRefundSplit(ecole, extraits, frais, e->ELEVE_ID);
        if (!parts.Participe)
            continue;
        // The node reference is used up before the next one is added, so growth of the children's
        // list can't leave it dangling.
        auto noeud = [&](const QString &donneur, const QString &compte, Currency montant) {
            TNoeudDocumentCompte &n = racine.Ajoute(e->GetNomPrenom());
            SetNodeValue(n, QStringLiteral("Nom"), e->GetNomPrenom());
            SetNodeValue(n, QStringLiteral("Prenom"), e->PRENOM);
            SetNodeValue(n, QStringLiteral("Classe"), e->Classe ? e->Classe->GetLibelle() : QString());
            SetNodeValue(n, QStringLiteral("DonneurOrdre"), donneur);
            SetNodeValue(n, QStringLiteral("CptBancaire"), compte);
            SetNodeValue(n, QStringLiteral("Montant"), FormatMontantCourt(montant));
        };
        // With no bank payer the whole refund goes on a single line without origin, even if it
        // came from cash or a transfer.
        if (parts.Payeurs.isEmpty()) {
            noeud(QString(), QString(), parts.Refund);
            continue;
        }
        for (const TPayeurRemboursement &p : parts.Payeurs)
            noeud(p.Nom, p.Compte, p.Part);
        if (parts.PartLiquide > Currency())
            noeud(QString(), QStringLiteral("Paiement liquide"), parts.PartLiquide);
        if (parts.PartTransfert > Currency())
            noeud(QString(), QStringLiteral("Transfert de paiement"), parts.PartTransfert);
    }
    // Ignores case; being stable, it keeps the several lines of one pupil in payer, cash, transfer
    // order.
    std::stable_sort(racine.Enfants.begin(), racine.Enfants.end(),
                     [](const TNoeudDocumentCompte &a, const TNoeudDocumentCompte &b) {
                         return QString::compare(a.Texte, b.Texte, Qt::CaseInsensitive) < 0;
                     });
    SetNodeValue(d.Variables, QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire());
    SetNodeValue(d.Variables, QStringLiteral("NomEcole"), nomEcole);
    SetNodeValue(d.Variables, QStringLiteral("DateDocument"),
                 FormatDateLong(maintenant) + QStringLiteral(" - ") +
                     maintenant.ToTime().toString(QStringLiteral("hh:mm")));
    if (racine.Enfants.empty())
        d.Message = QStringLiteral("Aucun élève n'est à rembourser pour ce frais.");
    return d;
}

namespace remboursementsfrais {

// A field of the file: its separators and line ends would break the record.
QString ChampFichier(QString texte)
{
    // Each character is replaced by one blank, so the length is unchanged and a text already cut
    // to size stays within it.
    for (QChar &c : texte)
        if (c == u';' || c == u'\r' || c == u'\n')
            c = u' ';
    return texte;
}

// "0.00" with a full stop, halves away from zero.
QString MontantFichier(Currency montant)
{
    // The sign is lost: callers pass positive shares. Raw 123450 (12.345) plus 50 gives 1235
    // cents, hence "12.35"; 5 cents are padded to "0.05".
    const std::int64_t raw = montant.Raw() < 0 ? -montant.Raw() : montant.Raw();
    const std::int64_t centimes = (raw + 50) / 100;
    return QString::number(centimes / 100) + u'.' + QString::number(centimes % 100).rightJustified(2, u'0');
}

} // namespace remboursementsfrais

QString TexteFichierRemboursement(TEcole &ecole, const TExtraits &extraits, const TFrais &frais,
                                  const QString &compteEcole)
{
    QString texte = kEnteteFichierRemboursement + CRLF;
    TFraisEleve2Lines rows;
    ecole.GetFraisEleves()->ListRowsOfFee(rows, frais.Id);
    QSet<int> vus;
    for (const auto &[cle, ligne] : rows) {
        TEleve *e = ecole.GetEleveById(ligne->ELEVE_ID);
        if (!e || vus.contains(e->ELEVE_ID))
            continue;
        vus.insert(e->ELEVE_ID);
        // Participe needn't be tested: without a refund there are no payers and the loop below
        // writes nothing. Cash and transferred shares don't appear in the file.
        const TPartsRemboursement parts = FeeRefundSplit(ecole, extraits, frais, e->ELEVE_ID);
        // Cut to 140 characters, so a long fee label can push the pupil's name or class out.
        const QString communication =
            QString(QStringLiteral("Remboursement ") + frais.LIBELLE + u' ' + e->GetNomPrenom() + u' ' +
                    (e->Classe ? e->Classe->GetLibelle() : QString()))
                .left(140);
        for (const TPayeurRemboursement &p : parts.Payeurs) {
            if (p.Part <= Currency())
                continue;
            const QStringList champs{QStringLiteral("BE_SEP"),
                                     remboursementsfrais::ChampFichier(compteEcole),
                                     QString(),
                                     QStringLiteral("Normal"),
                                     QStringLiteral("1"),
                                     remboursementsfrais::MontantFichier(p.Part),
                                     remboursementsfrais::ChampFichier(p.Compte),
                                     remboursementsfrais::ChampFichier(p.Nom),
                                     QStringLiteral("0"),
                                     remboursementsfrais::ChampFichier(communication),
                                     QString()};
            // The last field is empty: the record ends with the separator before it.
            texte += champs.join(u';') + CRLF;
        }
    }
    return texte + kEnteteFichierRemboursement + CRLF;
}

// One byte for each QChar, "?" when Cp1252Code answers a negative code, so the result is as long
// as the text.
QByteArray OctetsFichierRemboursement(const QString &texte)
{
    QByteArray octets;
    octets.reserve(texte.size());
    for (const QChar c : texte) {
        const int code = Cp1252Code(c);
        octets.append(code >= 0 ? char(code) : '?');
    }
    return octets;
}

// Needs the fee management right, checked before anything is built, whereas GroupRefund asks for
// the fee payments right. `erreur` is set only when the answer is false.
bool WriteRefundFile(TEcole &ecole, const TExtraits &extraits, const TFrais &frais, const QString &chemin,
                     QString &erreur)
{
    ExigeDroitGestionFrais();
    const QByteArray octets = OctetsFichierRemboursement(
        TexteFichierRemboursement(ecole, extraits, frais, GlobalParams.VIR_COMPTE));
    // QSaveFile replaces the target only at commit, so a failed or short write leaves an existing
    // file as it was.
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit()) {
        erreur = QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2").arg(chemin, f.errorString());
        return false;
    }
    return true;
}
