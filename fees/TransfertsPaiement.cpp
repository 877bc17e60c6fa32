/*
 * Moves money already received: a transfer takes part of a payment to another pupil's fees or to a
 * meal or childcare account, and a distribution splits a payment between two fees of the same
 * pupil. The first helpers give a window its maximum, its choices and its refusals from the loaded
 * collections. The two operations check again, then open a money transaction and compare with the
 * stored rows before writing. A transfer leaves its source as it is and adds linked rows, whereas
 * a distribution lowers its source. On failure both put the loaded lists back before raising the
 * error again.
 */
#include "fees/TransfertsPaiement.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/PaiementsAutresModules.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QSet>

#include <algorithm>
#include <memory>

const QString kModuleTransfertFrais = QStringLiteral("Frais scolaire");
const QString kModuleTransfertRepas = QStringLiteral("Repas");
const QString kModuleTransfertGarderie = QStringLiteral("Garderie");

const QString kTransfertChoisirPaiement = QStringLiteral("Veuillez sélectionner un paiement.");
const QString kTransfertMemeEleveFrais = QStringLiteral(
    "Impossible de transférer un paiement vers le même élève. Veuillez utilisez l'option \"Distribuer un paiement\"");
const QString kDistributionRefusSource = QStringLiteral(
    "La distribution de paiement ne peut se faire que sur un mouvement bancaire ou les transferts de solde.");
const QString kTransfertMontantNul = QStringLiteral("Veuillez indiquer un montant supérieur à 0 euro");
const QString kTransfertMontantTropGrand =
    QStringLiteral("Le montant du transfert est supérieur à la limite autorisée");
const QString kDistributionMontantTropGrand =
    QStringLiteral("Le montant est trop grand par rapport au paiement.");
const QString kTransfertSourceSupprimee =
    QStringLiteral("Ce paiement a été supprimé sur un autre poste : rien n'a été enregistré.");

namespace {

// Drawn inside the caller's transaction: given back with it on failure.
int IdPaiementTransfert(const TPaiementsEleves &paiements)
{
    // An unusable counter value stops the operation here, before a row could be saved under it or
    // linked to it.
    const int id = DataModule1->NextCounter(paiements.CounterName);
    if (id < 1)
        throw EDistributor(QStringLiteral("Le transfert n'a pas reçu d'identifiant et n'a pas été enregistré."));
    return id;
}

// Everything but Repas gives Garderie, so a fee source has to be dealt with before the call, as
// MaximumTransfert does.
TModulePaiement ModuleDeSourceTransfert(TSourceTransfert s)
{
    return s == TSourceTransfert::Repas ? TModulePaiement::Repas : TModulePaiement::Garderie;
}

// The items a failed operation added to a list it does not own the rows of:
// taken out again and freed.
struct TAjoutsListeTransfert
{
    TDistributor *list = nullptr;
    QSet<TBaseObject *> avant;

    // Must run before the module adds its row: the items present at this moment are the ones
    // Retire keeps.
    void Retient(TDistributor *l)
    {
        list = l;
        if (l)
            avant = QSet<TBaseObject *>(l->Items.cbegin(), l->Items.cend());
    }
    // Does nothing when Retient was not reached, as for a transfer inside the fees. It is called
    // from a catch block, where a second exception would hide the first, hence noexcept.
    void Retire() noexcept
    {
        if (!list)
            return;
        // A copy is walked because Remove changes list->Items during the loop.
        const QList<TBaseObject *> items = list->Items;
        for (TBaseObject *item : items)
            if (!avant.contains(item)) {
                list->Remove(item);
                delete item;
            }
    }
};

// The fee payment's amount as stored now; none when its row is gone.
std::optional<Currency> MontantFraisLu(int paiementId)
{
    // Queries the table rather than the loaded list, so that a change made on another workstation
    // is seen.
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT MONTANT FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(paiementId);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    const TField &montant = q.Fields(0);
    // A null amount counts as 0 and stays distinct from a missing row, which the callers refuse
    // with a message of its own.
    return montant.IsNull() ? Currency() : montant.AsCurrency();
}

// What is left of the fee payment as stored now, counted as the dialog's
// maximum is: the fee module's own transfers by their incoming rows, those
// to the meal or childcare accounts by their outgoing rows. A row that came
// from another module names a payment of that module, whose identifiers are
// drawn elsewhere: it is not one taken from this payment.
std::optional<Currency> ResteTransfertFraisLu(int paiementId)
{
    std::optional<Currency> reste = MontantFraisLu(paiementId);
    if (!reste)
        return reste;
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT MONTANT, TYPE_PAIEMENT, MODULE_TYPE_TRANSFERT FROM FRAIS_PAIEMENT "
                               "WHERE PARENT_PAIEMENT_ID = :iId AND FRAIS_PAIEMENT_ID <> :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(paiementId);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const Currency montant = q.Fields(0).IsNull() ? Currency() : q.Fields(0).AsCurrency();
        const int type = q.Fields(1).AsInteger();
        const int module = q.Fields(2).AsInteger();
        if (module == kTransfertVersFrais)
            continue;
        // A transfer inside the fees leaves two rows under the same parent, so only the positive
        // one is subtracted; counting both would cancel it out. For a payment of 100 €, sending 30
        // € to another pupil's fees leaves 70 €, the -30 € row being passed over. Sending 20 € to
        // the meals then adds only a -20 € row here, and 50 € is left.
        if (montant > Currency())
            *reste -= montant;
        else if (type == kPaiementFraisTransfert && montant < Currency() &&
                 (module == kTransfertVersRepas || module == kTransfertVersGarderie))
            *reste += montant;
    }
    return reste;
}

// Under the money lock: the transfer may take no more than what is left of
// its source now, whatever the window showed.
void ExigeResteTransfertFrais(int paiementId, Currency montant)
{
    const std::optional<Currency> reste = ResteTransfertFraisLu(paiementId);
    if (!reste)
        RefuseArgent(kTransfertSourceSupprimee);
    // Taking exactly what is left is allowed: 50 € out of 50 € passes. RefuseArgent must not
    // return, since reste is dereferenced after the test for a missing row.
    if (montant > *reste)
        RefuseArgent(RefusResteTransfert(*reste));
}

// Under the money lock: the source of a distribution as the window showed
// it, and the amount below it. Another workstation's distribution of the
// same payment changed its amount: this one would be made twice.
void ExigeSourceDistribution(int paiementId, Currency affiche, Currency montant)
{
    const std::optional<Currency> lu = MontantFraisLu(paiementId);
    if (!lu)
        RefuseArgent(kTransfertSourceSupprimee);
    const QString change =
        QStringLiteral("Un autre poste a changé ce paiement depuis son affichage : il est maintenant de %1. "
                       "Rien n'a été enregistré.")
            .arg(FormatMonnaie(*lu));
    // The amount is tested before the change so that the refusal can give both reasons. If the
    // window showed 100 € and the row now holds 60 €, a part of 70 € is refused as too large with
    // the change appended, and a part of 40 € is refused by the next test for the change alone. A
    // part equal to the stored amount is refused too, as a distribution must leave something on
    // its source.
    if (montant >= *lu)
        RefuseArgent(kDistributionMontantTropGrand +
                     (*lu != affiche ? QLatin1Char(' ') + change : QString()));
    if (*lu != affiche)
        RefuseArgent(change);
}

} // namespace

// Works on the loaded rows, so the figure can be out of date; ResteTransfertFraisLu repeats the
// count on the stored rows and must follow the same rules. It gives 0 when the fee payment or the
// module is absent, and RefusTransfert then turns down every positive amount.
Currency MaximumTransfert(TEcole &ecole, const TSourcePaiementTransfert &source)
{
    if (source.Type == TSourceTransfert::Frais) {
        if (!source.PaiementFrais)
            return {};
        TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
        const int id = source.PaiementFrais->Id;
        Currency reste = paiements.RemainingOfPayment(id);
        // What went to the meal or childcare accounts has its incoming row
        // in their tables: only the outgoing row here tells it was taken.
        for (TPaiementEleve *p : paiements.RowsOfPupil(source.PaiementFrais->ELEVE_ID))
            if (p->PARENT_PAIEMENT_ID == id && p->TYPE_PAIEMENT == kPaiementFraisTransfert &&
                (p->MODULE_TYPE_TRANSFERT == kTransfertVersRepas ||
                 p->MODULE_TYPE_TRANSFERT == kTransfertVersGarderie) &&
                p->MONTANT < Currency())
                reste += p->MONTANT;
        return reste;
    }
    IPaiementsModule *module = PaiementsModule(ModuleDeSourceTransfert(source.Type));
    return module ? module->Reste(ecole, source.PaiementId) : Currency();
}

QString TexteMaximumTransfert(Currency maximum)
{
    return QStringLiteral("(Max: ") + FloatToStr(maximum.ToDouble()) + QStringLiteral("€)");
}

QString RefusResteTransfert(Currency reste)
{
    return kTransfertMontantTropGrand + QLatin1Char(' ') + TexteMaximumTransfert(reste) +
           QStringLiteral(" : un autre poste a transféré ce paiement depuis son affichage. "
                          "Rien n'a été enregistré.");
}

QStringList ModulesTransfert(const TSourcePaiementTransfert &source, bool garderieActive)
{
    QStringList modules;
    // A fee payment sent to another module cannot choose the fees as its target. The order of the
    // names matters, as ModuleTransfertInitial works by position.
    if (!(source.Type == TSourceTransfert::Frais && source.VersModule))
        modules << kModuleTransfertFrais;
    modules << kModuleTransfertRepas;
    if (garderieActive)
        modules << kModuleTransfertGarderie;
    return modules;
}

int ModuleTransfertInitial(const TSourcePaiementTransfert &source, const QStringList &modules)
{
    // The source's own module is wanted first, limited to the last entry present. With childcare
    // inactive, a childcare source wants 2 in a list of two names and gets 1, the meals. A fee
    // payment leaving for another module gets 0, which is also the meals since the fees are not in
    // its list. The list is never empty because the meals are always offered.
    const int voulu = source.Type == TSourceTransfert::Frais ? 0 : source.Type == TSourceTransfert::Repas ? 1 : 2;
    return std::min(voulu, int(modules.size()) - 1);
}

QString NomAfficheTransfert(const TEleve &eleve)
{
    return eleve.GetNomMajuscule() + QLatin1Char(' ') + eleve.PRENOM;
}

QList<TEleve *> ElevesTransfert(TEcole &ecole, const TSourcePaiementTransfert &source)
{
    QList<TEleve *> eleves;
    // Towards another module the choice is limited to the paying pupil; an unknown identifier
    // gives an empty list.
    if (source.Type == TSourceTransfert::Frais && source.VersModule) {
        if (TEleve *e = ecole.GetEleveById(source.EleveId))
            eleves.append(e);
        return eleves;
    }
    // A pupil found in several classes is offered once, at his first place.
    QSet<int> vus;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        const TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || vus.contains(e->ELEVE_ID))
                continue;
            // A fee payment cannot go to the same pupil's fees, so he is left out. Meal and
            // childcare sources keep him, since their money may move to another of his accounts.
            if (source.Type == TSourceTransfert::Frais && e->ELEVE_ID == source.EleveId)
                continue;
            vus.insert(e->ELEVE_ID);
            eleves.append(e);
        }
    }
    // Fee sources keep the order of the classes; the other sources are sorted by displayed name
    // with the rules of the locale.
    if (source.Type != TSourceTransfert::Frais)
        std::stable_sort(eleves.begin(), eleves.end(), [](const TEleve *a, const TEleve *b) {
            return QString::localeAwareCompare(NomAfficheTransfert(*a), NomAfficheTransfert(*b)) < 0;
        });
    return eleves;
}

QList<TFrais *> FraisDusTransfert(TEcole &ecole, int eleveId)
{
    TAllFrais &tous = *ecole.GetAllFrais();
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    QStringList ids;
    ecole.GetFraisEleves()->ListFeeIdsOfPupil(eleveId, ids);
    // The identifiers come from both the attributions and the fee items, so the same fee can
    // appear twice until the duplicates are removed.
    ecole.GetFraisItemsEleves()->ListFeesOfPupil(ids, eleveId, false);
    ids.removeDuplicates();
    QList<TFrais *> dus;
    for (const QString &id : ids) {
        TFrais *f = tous.FindById(id.toInt());
        if (f->IsEmptyFee())
            continue;
        // The two kinds of fee have opposite signs. For an adaptive fee the amount paid is taken
        // from the pupil's items, and 45 € of items with 30 € paid gives 15 €, above 0, so it is
        // due. For the others the balance is negative while something is owed. A fee paid exactly
        // is left out in both cases.
        const bool du = f->IsAdaptatif() ? ecole.GetFraisItemsEleves()->TotalAmount(f->Id, eleveId, f->TYPE_ADAPTATIF) -
                                                   paiements.TotalPaid(f, eleveId) >
                                               Currency()
                                         : paiements.Balance(*f, eleveId, tous) < Currency();
        if (du)
            dus.append(f);
    }
    return dus;
}

QString RemarqueTransfert(TSourceTransfert source, const QString &module, const TEleve &eleveSource,
                          const TEleve *choisi, const QString &texteChoisi)
{
    const QString n = NomAfficheTransfert(eleveSource);
    // With no pupil chosen this is false, and the remark is built from texteChoisi, the text
    // passed by the caller.
    const bool meme = choisi && choisi->ELEVE_ID == eleveSource.ELEVE_ID;
    const QString autre = QStringLiteral("Transfert de l'élève ") + n + QStringLiteral(" vers l'élève ") + texteChoisi;
    switch (source) {
    case TSourceTransfert::Frais:
        if (meme)
            return QStringLiteral("Transfert du module frais scolaire");
        // The module of origin is named only when the money leaves the fees; between two pupils'
        // fees the pupils' names are enough.
        return module == kModuleTransfertFrais ? autre : autre + QStringLiteral(" du module frais scolaire");
    case TSourceTransfert::Repas:
        if (meme && module != kModuleTransfertRepas)
            return QStringLiteral("Transfert du module repas");
        return autre + QStringLiteral(" du module repas");
    case TSourceTransfert::Garderie:
        if (meme && module != kModuleTransfertGarderie)
            return QStringLiteral("Transfert du module garderie");
        return autre + QStringLiteral(" du module garderie");
    }
    return {};
}

// Gives the first reason to refuse, or an empty text when the entry is acceptable. An amount
// without a value gets the same message as 0 or less, and an amount equal to the maximum is
// accepted. The maximum is the one the caller passes, so TransferePaiement checks again.
QString RefusTransfert(const TSaisieTransfert &s)
{
    if (s.Source == TSourceTransfert::Repas && s.Module == kModuleTransfertRepas && s.Choisi &&
        s.Choisi->ELEVE_ID == s.EleveSourceId)
        return QStringLiteral("Impossible de transférer le montant d'un élève sur lui même.");
    if (!s.Choisi)
        return QStringLiteral("Veuillez choisir un élève pour le transfert de paiement");
    if (s.TexteMontant.trimmed().isEmpty())
        return QStringLiteral("Veuillez indiquer un montant");
    if (!s.Montant || *s.Montant <= Currency())
        return kTransfertMontantNul;
    if (*s.Montant > s.Maximum)
        return kTransfertMontantTropGrand;
    return {};
}

TResultatTransfert TransferePaiement(TEcole &ecole, TPaiementEleve &source, const TEleve &eleveSource,
                                     const TCibleTransfert &cible)
{
    TResultatTransfert resultat;
    // A row that is itself a transfer cannot be a source, so transfers are not chained from one
    // payment to the next. Refusals up to the opening of the transaction come back in Refus; later
    // ones are raised as errors.
    if (source.TYPE_PAIEMENT == kPaiementFraisTransfert) {
        resultat.Refus = kTransfertChoisirPaiement;
        return resultat;
    }
    if (!cible.Eleve)
        return {QStringLiteral("Veuillez choisir un élève pour le transfert de paiement")};
    ExigeDroit(kDroitPaiementsFrais);
    const bool memeEleve = cible.Eleve->ELEVE_ID == eleveSource.ELEVE_ID;
    const bool versFrais = cible.Module == kModuleTransfertFrais;
    if (versFrais && memeEleve)
        return {kTransfertMemeEleveFrais};
    IPaiementsModule *module = nullptr;
    int typeModule = kTransfertDansFrais;
    QString remarqueSortant;
    const QString nom = NomAfficheTransfert(*cible.Eleve);
    if (versFrais) {
        remarqueSortant = QStringLiteral("Transfert vers l'élève ") + nom + QStringLiteral(" dans le module frais scolaire");
    } else {
        const bool repas = cible.Module == kModuleTransfertRepas;
        module = PaiementsModule(repas ? TModulePaiement::Repas : TModulePaiement::Garderie);
        if (!module || !module->Actif())
            return {QStringLiteral("Le module %1 n'est pas disponible.").arg(cible.Module.toLower())};
        // This value lets ResteTransfertFraisLu count the outgoing row. A transfer inside the fees
        // keeps kTransfertDansFrais and is counted by its incoming row instead.
        typeModule = repas ? kTransfertVersRepas : kTransfertVersGarderie;
        const QString dans = repas ? QStringLiteral("repas") : QStringLiteral("garderie");
        remarqueSortant = memeEleve ? QString(QStringLiteral("Transfert vers le compte ") + dans)
                                    : QString(QStringLiteral("Transfert vers l'élève ") + nom +
                                              QStringLiteral(" dans le module ") + dans);
    }
    if (cible.Montant <= Currency())
        return {kTransfertMontantNul};
    // The window's own figure first; the stored one under the lock below.
    const TSourcePaiementTransfert affichee{TSourceTransfert::Frais, &source, 0, eleveSource.ELEVE_ID,
                                            !versFrais};
    if (cible.Montant > MaximumTransfert(ecole, affichee))
        return {kTransfertMontantTropGrand};
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    const TDateTime jour = Clock::Today();
    const TDateTime ajout = ecole.GetDateServeur();

    auto sortant = std::make_unique<TPaiementEleve>();
    sortant->ELEVE_ID = eleveSource.ELEVE_ID;
    sortant->TYPE_PAIEMENT = kPaiementFraisTransfert;
    sortant->DATE_PAIEMENT = jour;
    // The source row keeps its amount and this negative row, on the same fee, takes the money off.
    // A transfer of 30 € from a 100 € payment leaves rows of 100 € and -30 € with the payer.
    sortant->MONTANT = Currency() - cible.Montant;
    sortant->FRAIS_ID = source.FRAIS_ID;
    sortant->PARENT_PAIEMENT_ID = source.Id;
    sortant->MODULE_TYPE_TRANSFERT = typeModule;
    sortant->REMARQUE = remarqueSortant;
    sortant->AJOUTER_PAR = ecole.CodeUtilisateur;
    sortant->DATE_AJOUT = ajout;
    std::unique_ptr<TPaiementEleve> entrant;
    // Only a transfer inside the fees has its incoming row here; for meals and childcare the
    // module writes the row in its own list.
    if (versFrais) {
        entrant = std::make_unique<TPaiementEleve>();
        entrant->ELEVE_ID = cible.Eleve->ELEVE_ID;
        entrant->TYPE_PAIEMENT = kPaiementFraisTransfert;
        entrant->DATE_PAIEMENT = jour;
        entrant->MONTANT = cible.Montant;
        entrant->PARENT_PAIEMENT_ID = source.Id;
        // Without a chosen fee the money arrives as a payment on no fee, with both school years at
        // 0.
        entrant->FRAIS_ID = cible.Frais ? cible.Frais->Id : 0;
        entrant->ANNEE_SCOLAIRE2 = cible.Frais ? cible.Frais->ANNEE_SCOLAIRE2 : 0;
        entrant->ANNEE_SCOLAIRE3 = cible.Frais ? cible.Frais->ANNEE_SCOLAIRE3 : 0;
        entrant->REMARQUE = cible.Remarque;
        entrant->AJOUTER_PAR = ecole.CodeUtilisateur;
        entrant->DATE_AJOUT = ajout;
    }

    TAjoutsListeTransfert ajoutsModule;
    try {
        // The transaction opens before the stored remainder is read, so that another workstation
        // cannot take the same money between the check and the write. The lists are tracked before
        // rows are added to them.
        TTransactionArgent tx;
        ExigeResteTransfertFrais(source.Id, cible.Montant);
        tx.Track(paiements);
        if (module) {
            // The module's list has to be noted before AjouteTransfertEntrant runs, or its new row
            // would pass for an old one and stay in memory after a failure.
            ajoutsModule.Retient(module->Paiements(ecole));
            if (ajoutsModule.list)
                tx.Track(*ajoutsModule.list);
        }
        paiements.AddWithoutGuard(sortant.get());
        if (entrant)
            paiements.AddWithoutGuard(entrant.get());
        // The identifiers come first, inside the transaction: each row is
        // written once, already pointing at the other.
        sortant->Id = IdPaiementTransfert(paiements);
        int entrantId = 0;
        if (entrant) {
            entrant->Id = entrantId = IdPaiementTransfert(paiements);
            entrant->TRANSFERT_LIER_ID = sortant->Id;
        } else {
            // The module receives the outgoing identifier, so its row can refer to the fee row,
            // and returns its own for the link in the other direction. An identifier of 0 or less
            // is treated as a failure and cancels the whole transfer.
            entrantId = module->AjouteTransfertEntrant(ecole, cible.Eleve->ELEVE_ID, false, cible.Montant, sortant->Id,
                                                       kTransfertVersFrais, cible.Remarque);
            if (entrantId <= 0)
                throw EDistributor(QStringLiteral("Le paiement du module %1 n'a pas été enregistré.")
                                       .arg(cible.Module.toLower()));
        }
        // Completes the pair before the save: if the rows drew 501 and 502, the outgoing row
        // points at 502 and the incoming one at 501.
        sortant->TRANSFERT_LIER_ID = entrantId;
        // The identifiers are already used in the links, so the save has to keep them rather than
        // draw others.
        if (!paiements.SaveKeepIds())
            throw EDistributor(QStringLiteral("Le transfert n'a pas été enregistré."));
        tx.Commit();
        resultat.EntrantId = entrantId;
    } catch (...) {
        // The transaction object is already destroyed when this handler runs. The rows must leave
        // the list before the error goes on, because the unique_ptrs then free them and the list
        // would hold dangling pointers.
        paiements.Remove(sortant.get());
        if (entrant)
            paiements.Remove(entrant.get());
        ajoutsModule.Retire();
        throw;
    }
    // After the commit the list keeps the rows, so they must not be freed here. For a meal or
    // childcare transfer entrant is null and the release does nothing. Sortant in the result is a
    // pointer to the list's row, not a copy.
    entrant.release();
    resultat.Sortant = sortant.release();
    resultat.MemeEleve = memeEleve;
    return resultat;
}

QString RefusSourceDistribution(const TPaiementEleve &source)
{
    // A bank statement line or a carried-over balance may be split; an empty text means yes.
    return source.EXTRAIT_ID != 0 || source.FLG_REPORT_QUIO ? QString() : kDistributionRefusSource;
}

QList<TFrais *> FraisDistribution(const QList<QPair<QString, TFrais *>> &fraisAffiches, const TPaiementEleve &source,
                                  const TFrais *fraisParent)
{
    QList<TFrais *> frais;
    // The source names a fee but its object was not supplied: nothing is offered, since the
    // exclusions below could not be applied.
    if (source.FRAIS_ID != 0 && !fraisParent)
        return frais;
    for (const auto &[libelle, f] : fraisAffiches) {
        Q_UNUSED(libelle);
        if (!f)
            continue;
        // These exclusions hold only when the source is on a fee. A payment on no fee can go to
        // every fee displayed, refunds included.
        if (fraisParent && (f->FLG_REMBOURSEMENT || f->Id == fraisParent->Id))
            continue;
        frais.append(f);
    }
    return frais;
}

QString RefusMontantDistribution(const QString &texte, const std::optional<Currency> &montant,
                                 const TPaiementEleve &source)
{
    if (texte.trimmed().isEmpty())
        return QStringLiteral("Le montant ne peut être vide");
    if (!montant || *montant <= Currency())
        return kTransfertMontantNul;
    // The part must be strictly smaller than the source: from 100 €, 99 € passes and 100 € does
    // not, as the source would drop to 0.
    if (*montant >= source.MONTANT)
        return kDistributionMontantTropGrand;
    return {};
}

TPaiementEleve *DistribuePaiement(TEcole &ecole, TPaiementEleve &source, const TFrais *cible, Currency montant)
{
    ExigeDroit(kDroitPaiementsFrais);
    if (const QString refus = RefusSourceDistribution(source); !refus.isEmpty())
        throw EDistributor(refus);
    // The amount arrives as a number, so "0" only serves to pass the test for an empty text; the
    // other two tests do the work.
    if (const QString refus = RefusMontantDistribution(QStringLiteral("0"), montant, source); !refus.isEmpty())
        throw EDistributor(refus);
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    auto part = std::make_unique<TPaiementEleve>();
    part->ELEVE_ID = source.ELEVE_ID;
    part->FRAIS_ID = cible ? cible->Id : 0;
    part->MONTANT = montant;
    // The part copies the type, date and statement of its source, so it still reads as the same
    // receipt. With the source lowered by as much, the total does not change: 100 € becomes 60 €
    // and 40 €.
    part->TYPE_PAIEMENT = source.TYPE_PAIEMENT;
    part->DATE_PAIEMENT = source.DATE_PAIEMENT;
    part->EXTRAIT_ID = source.EXTRAIT_ID;
    part->AJOUTER_PAR = ecole.CodeUtilisateur;
    part->DATE_AJOUT = Clock::Now();
    // A part of a year transfer also names the row it was split from.
    if (source.TYPE_PAIEMENT == kPaiementFraisTransfertAnnee)
        part->REPORT_ID = source.Id;
    // Kept for the catch block, since the source belongs to the loaded list and is changed in
    // place before the save can fail.
    const Currency avant = source.MONTANT;
    const TObjectState etat = source.State;
    try {
        TTransactionArgent tx;
        // The amount read before the change is compared with the stored one, so this check has to
        // come before source.MONTANT is lowered.
        ExigeSourceDistribution(source.Id, avant, montant);
        tx.Track(paiements);
        // Written by the list, conditioned on the row it read: with the
        // amount checked above, no other lowering is overwritten.
        source.MONTANT = avant - montant;
        // Only an unchanged row is marked as modified; a row already in another state keeps it.
        if (source.State == osNoChange)
            source.State = osModified;
        paiements.AddWithoutGuard(part.get());
        if (!paiements.Save())
            throw EDistributor(QStringLiteral("La distribution n'a pas été enregistrée."));
        tx.Commit();
    } catch (...) {
        // The new row leaves the list before its unique_ptr frees it. The source gets back its
        // amount and its state, otherwise the window would show a split that was not stored and a
        // later save could write it.
        paiements.Remove(part.get());
        source.MONTANT = avant;
        source.State = etat;
        throw;
    }
    // The list keeps the row after the commit; the caller receives a pointer to it and must not
    // free it.
    return part.release();
}
