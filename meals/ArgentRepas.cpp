/*
 * Adds, changes, refunds, transfers and deletes money on meal accounts, keeping the lists in
 * memory in step with the database. Writing functions check the right and the entry, then work
 * inside EcritArgent: stored rows are compared with those displayed, lists are tracked, the
 * journal notes what will change, and the lists are saved. A transfer is a negative debit here
 * plus a credit in the meal, fee or childcare table, tied by TRANSFERT_LIER_ID and a module code;
 * later changes and deletions follow that tie. Refusals come back as text or are thrown.
 */
#include "meals/ArgentRepas.h"

#include "childcare/Class_GarderiePaiement.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/JournalListes.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/SaisiePaiement.h"
#include "fees/TransfertsPaiement.h"
#include "meals/Class_RepasPaiements.h"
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

const QString kArgentRepasMontantRefus = QStringLiteral("Veuillez indiquer un montant supérieur à 0 euro");
const QString kArgentRepasModifTransfertRefus =
    QStringLiteral("Impossible de modifier un paiement de type \"Transfert\"");
const QString kArgentRepasReportSoldeRefus = QStringLiteral("Ce paiement fait partie du transfert de solde");
const QString kArgentRepasMemeEleveRefus =
    QStringLiteral("Impossible de transférer le montant d'un élève sur lui même.");
const QString kArgentRepasLigneSupprimee =
    QStringLiteral("Ce mouvement a été supprimé sur un autre poste : rien n'a été enregistré.");
const QString kArgentRepasLigneChangee = QStringLiteral(
    "Ce mouvement a été modifié sur un autre poste depuis son affichage : rien n'a été enregistré.");
const QString kArgentRepasTransfertsChanges =
    QStringLiteral("Un autre poste a changé les transferts tirés de ce paiement depuis son affichage : "
                   "rien n'a été supprimé.");

namespace {

constexpr TDroitEcriture kDroitArgentRepas{.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas};

// The throwing form of the amount rule, for use inside the actions. ControleMontantArgentRepas
// applies the same rule to typed text and returns the message instead.
void ExigeMontantArgentRepas(Currency montant)
{
    if (!MontantMouvementValide(montant))
        throw EDistributor(kArgentRepasMontantRefus);
}

// The fields of a meal movement that the money actions write.
auto ChampsArgentRepas(TRepasPaiement &p)
{
    // std::tie gives references, so the journal can use this one function both to read the old
    // values and to write them back. A field that an action starts to write must be added here.
    // The transfer link is absent because no change of an existing row touches it.
    return std::tie(p.ELEVE_ID, p.MONTANT, p.TYPE_PAIEMENT, p.DATE_PAIEMENT, p.REMARQUE, p.FLG_REMBOURSEMENT);
}

// What a meal movement's money hangs on, as stored now.
struct TLigneArgentRepas
{
    Currency montant;
    int eleveId = 0, personnelId = 0, type = 0, parent = 0, lier = 0, module = 0;
    bool remboursement = false;

    static TLigneArgentRepas De(const TRepasPaiement &p)
    {
        // The values are matched to the fields by position. Six of them are plain integers, so a
        // swapped pair would compile and make unchanged rows look changed.
        return {p.MONTANT,           p.ELEVE_ID,          p.PERSONNEL_ID,          p.TYPE_PAIEMENT,
                p.PARENT_PAIEMENT_ID, p.TRANSFERT_LIER_ID, p.MODULE_TYPE_TRANSFERT, p.FLG_REMBOURSEMENT};
    }
    // Compares every field. A field added to the structure must therefore also be filled in De, in
    // the SELECT below and in its reader.
    bool operator==(const TLigneArgentRepas &) const = default;
};

Currency MontantLuArgentRepas(const TField &f)
{
    // A missing amount counts as zero, so such a row can still be compared and summed.
    return f.IsNull() ? Currency() : f.AsCurrency();
}

// Goes to the database rather than to the list in memory, which may be older. An empty result
// means that the row no longer exists.
std::optional<TLigneArgentRepas> LigneArgentRepasLue(int id)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT MONTANT, ELEVE_ID, PERSONNEL_ID, TYPE_PAIEMENT, PARENT_PAIEMENT_ID, "
                               "TRANSFERT_LIER_ID, MODULE_TYPE_TRANSFERT, FLG_REMBOURSEMENT "
                               "FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    TLigneArgentRepas l;
    // Fields are read by position and must follow the order of the SELECT, from 0 for the amount
    // to 7 for the refund flag.
    l.montant = MontantLuArgentRepas(q.Fields(0));
    l.eleveId = q.Fields(1).AsInteger();
    l.personnelId = q.Fields(2).AsInteger();
    l.type = q.Fields(3).AsInteger();
    l.parent = q.Fields(4).AsInteger();
    l.lier = q.Fields(5).AsInteger();
    l.module = q.Fields(6).AsInteger();
    l.remboursement = FlagIsOne(q.Fields(7));
    return l;
}

// Under the money lock, before a change or a deletion: the movement as the
// window showed it. Its remark and date are the list's own conditioned
// update's to compare.
void ExigeLigneArgentRepas(const TRepasPaiement &p)
{
    const std::optional<TLigneArgentRepas> lue = LigneArgentRepasLue(p.Id);
    // A deleted row and a changed row get different messages. RefuseArgent has to leave by
    // exception, since the next comparison reads the optional's value.
    if (!lue)
        RefuseArgent(kArgentRepasLigneSupprimee);
    // If the window shows 20.00 and another desk has stored 25.00 since, the two differ and the
    // action stops before altering anything.
    if (*lue != TLigneArgentRepas::De(p))
        RefuseArgent(kArgentRepasLigneChangee);
}

// The other row of a transfer in the fee or childcare table, as shown.
void ExigeMontantLieArgentRepas(const QString &table, const QString &cle, int id, Currency affiche)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // A query parameter cannot stand for a table or column name, so these two go into the text;
    // the callers here pass fixed names. The identifier is bound as a parameter.
    q.SQL().Add(QStringLiteral("SELECT MONTANT FROM %1 WHERE %2 = :iId").arg(table, cle));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.Open();
    if (q.Eof())
        RefuseArgent(kArgentRepasLigneSupprimee);
    // Just the amount is compared, because it is the money field a change carries over to the
    // other table's row.
    if (MontantLuArgentRepas(q.Fields(0)) != affiche)
        RefuseArgent(kArgentRepasLigneChangee);
}

// The transfers taken from the payment as stored now (their identifiers).
QList<int> TransfertsArgentRepasLus(int paiementId)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // Sorted by identifier so that the deletion can compare this list directly with its own sorted
    // one. Credits to meal accounts are included as well, since they carry the same parent as
    // their debit.
    q.SQL().Add(QStringLiteral("SELECT REPAS_PAIEMENT_ID FROM REPAS_PAIEMENT "
                               "WHERE PARENT_PAIEMENT_ID = :iId AND TYPE_PAIEMENT = :iType "
                               "ORDER BY REPAS_PAIEMENT_ID"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(paiementId);
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(kPaiementRepasTransfert);
    q.Open();
    QList<int> ids;
    for (; !q.Eof(); q.Next())
        ids << q.Fields(0).AsInteger();
    return ids;
}

// What is left of the meal payment as stored now, counted as the dialog's
// maximum is: its amount less the debits taken from it.
std::optional<Currency> ResteTransfertArgentRepasLu(int paiementId)
{
    const std::optional<TLigneArgentRepas> source = LigneArgentRepasLue(paiementId);
    // No source is reported as an empty value, which the caller can tell from a payment with
    // nothing left.
    if (!source)
        return std::nullopt;
    Currency reste = source->montant;
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT MONTANT FROM REPAS_PAIEMENT WHERE PARENT_PAIEMENT_ID = :iId AND "
                               "TYPE_PAIEMENT = :iType AND REPAS_PAIEMENT_ID <> :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(paiementId);
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(kPaiementRepasTransfert);
    q.Open();
    // Negative rows alone are what was taken. A transfer between meal accounts also leaves a
    // credit with the same parent: for 50.00 with debits of -20.00 and -5.00 and a credit of
    // +20.00, the rest is 25.00, whereas adding the credit would give 45.00.
    for (; !q.Eof(); q.Next())
        if (const Currency m = MontantLuArgentRepas(q.Fields(0)); m < Currency())
            reste += m;
    return reste;
}

// A new movement written in its own transaction; the caller owns it once saved.
TRepasPaiement *AjouteMouvementArgentRepas(TRepasPaiements &paiements, std::unique_ptr<TRepasPaiement> p)
{
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        // The list is tracked before it changes, so that the transaction covers the addition.
        tx.Track(paiements);
        // The list receives a bare pointer while `p` keeps ownership. If the save throws, `p`
        // destroys the row, so the journal entry made next is needed for the list to let go of it.
        paiements.AddSansControle(p.get());
        retour.Ajoute(paiements, p.get());
        EnregistreMouvement(paiements);
    });
    // Reached only when the write succeeded; from here the unique_ptr must no longer delete the
    // row.
    return p.release();
}

bool GarderieOuverteArgentRepas()
{
    return GlobalParams.PRJ_GARDERI;
}

} // namespace

// An empty text means the amount is accepted. `montant` may be null, and on a refusal it keeps its
// former value.
QString ControleMontantArgentRepas(const QString &texte, Currency *montant)
{
    Currency lu;
    if (!LitMontantSaisi(texte.trimmed(), lu) || !MontantMouvementValide(lu))
        return kArgentRepasMontantRefus;
    if (montant)
        *montant = lu;
    return {};
}

bool PaiementRepasVerrouille(const TRepasPaiement &paiement)
{
    // A payment tied to a bank statement line has a non-zero EXTRAIT_ID. Its amount, date and type
    // are then fixed, as ModifiePaiementRepas shows.
    return paiement.EXTRAIT_ID != 0;
}

Currency MontantSigneLigneLiee(Currency actuel, Currency saisi)
{
    if (actuel >= Currency())
        return saisi;
    return saisi >= Currency() ? -saisi : saisi;
}

// Returns the new row once it is saved; a missing right, an unacceptable amount or an unknown type
// throws before anything is built.
TRepasPaiement *AjoutePaiementRepas(TEcole &ecole, int eleveId, const TSaisieArgentRepas &saisie,
                                    int personnelId)
{
    ExigeDroit(kDroitArgentRepas);
    ExigeMontantArgentRepas(saisie.Montant);
    // Types run from 0 to kTypesPaiementRepas - 1.
    if (saisie.TypePaiement < 0 || saisie.TypePaiement >= kTypesPaiementRepas)
        throw EDistributor(QStringLiteral("Type de paiement inconnu."));
    TRepasPaiements &paiements = *ecole.GetRepasPaiements();
    auto p = std::make_unique<TRepasPaiement>();
    p->AJOUTER_PAR = ecole.CodeUtilisateur;
    p->DATE_AJOUT = ecole.GetDateServeur();
    p->ELEVE_ID = eleveId;
    p->PERSONNEL_ID = personnelId;
    p->MONTANT = saisie.Montant;
    p->DATE_PAIEMENT = saisie.Date;
    p->TYPE_PAIEMENT = saisie.TypePaiement;
    p->REMARQUE = saisie.Remarque;
    p->FLG_REMBOURSEMENT = false;
    p->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
    return AjouteMouvementArgentRepas(paiements, std::move(p));
}

// The returned text is empty on success and is filled for a transfer row only. The other refusals
// leave as exceptions, so a caller must handle both.
QString ModifiePaiementRepas(TEcole &ecole, TRepasPaiement &paiement, const TSaisieArgentRepas &saisie)
{
    if (paiement.TYPE_PAIEMENT == kPaiementRepasTransfert)
        return kArgentRepasModifTransfertRefus;
    ExigeDroit(kDroitArgentRepas);
    // A row that has a link but is not of the transfer type: its counterpart must follow the new
    // amount, so the linked-row function takes over.
    if (paiement.TRANSFERT_LIER_ID != 0) {
        ExigeMontantArgentRepas(saisie.Montant);
        ModifieLigneLieeRepas(ecole, paiement, saisie);
        return {};
    }
    // For a locked payment the entered amount, date and type are neither checked nor written; the
    // remark alone is changed.
    const bool verrou = PaiementRepasVerrouille(paiement);
    if (!verrou) {
        ExigeMontantArgentRepas(saisie.Montant);
        if (saisie.TypePaiement < 0 || saisie.TypePaiement >= kTypesPaiementRepas)
            throw EDistributor(QStringLiteral("Type de paiement inconnu."));
    }
    TRepasPaiements &paiements = *ecole.GetRepasPaiements();
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        // Comes before any assignment, since it compares the stored row with the values the object
        // still has from the display.
        ExigeLigneArgentRepas(paiement);
        tx.Track(paiements);
        // The old values must be kept before the first assignment, otherwise the journal would
        // hold the new ones.
        retour.Garde(paiement, ChampsArgentRepas);
        // A bank line's payment keeps what the bank said.
        if (!verrou) {
            paiement.MONTANT = saisie.Montant;
            paiement.DATE_PAIEMENT = saisie.Date;
            paiement.TYPE_PAIEMENT = saisie.TypePaiement;
        }
        paiement.REMARQUE = saisie.Remarque;
        MarqueMouvementModifie(paiement);
        EnregistreMouvement(paiements);
    });
    return {};
}

// Changes one side of a transfer and brings the amount of the other side into line, within one
// transaction. Date and remark are changed on the given row only. The amount is not checked here,
// so the caller does that first, as ModifiePaiementRepas does.
void ModifieLigneLieeRepas(TEcole &ecole, TRepasPaiement &paiement, const TSaisieArgentRepas &saisie)
{
    ExigeDroit(kDroitArgentRepas);
    TRepasPaiements &paiements = *ecole.GetRepasPaiements();
    const int lier = paiement.TRANSFERT_LIER_ID;
    const int module = paiement.MODULE_TYPE_TRANSFERT;
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        ExigeLigneArgentRepas(paiement);
        tx.Track(paiements);
        retour.Garde(paiement, ChampsArgentRepas);
        paiement.DATE_PAIEMENT = saisie.Date;
        // The entered type is ignored: a linked row becomes a transfer whatever the form says.
        paiement.TYPE_PAIEMENT = kPaiementRepasTransfert;
        paiement.REMARQUE = saisie.Remarque;
        paiement.FLG_REMBOURSEMENT = false;
        // The sign comes from the amount still stored in the object, so a debit of -20.00 with
        // 30.00 entered becomes -30.00 while its credit further down becomes 30.00.
        paiement.MONTANT = MontantSigneLigneLiee(paiement.MONTANT, saisie.Montant);
        MarqueMouvementModifie(paiement);
        // The other row follows in its own table; one not found is left.
        if (module == kArgentRepasVersRepas) {
            // A row that names itself as its counterpart is passed over, as it has already been
            // changed above.
            if (TRepasPaiement *autre = paiements.FindById(lier); autre && autre != &paiement) {
                // A refusal at this point comes after the first row was altered in memory. That is
                // why its old values were handed to the journal beforehand.
                ExigeLigneArgentRepas(*autre);
                retour.Garde(*autre, ChampsArgentRepas);
                autre->MONTANT = MontantSigneLigneLiee(autre->MONTANT, saisie.Montant);
                MarqueMouvementModifie(*autre);
            }
        } else if (module == kArgentRepasVersFrais || module == kArgentRepasVersFraisAncien) {
            TPaiementsEleves &frais = *ecole.GetPaiementsEleves();
            if (TPaiementEleve *autre = frais.FindById(lier)) {
                // In the fee table the amount alone is written, so it is also the one value
                // compared and kept.
                ExigeMontantLieArgentRepas(QStringLiteral("FRAIS_PAIEMENT"),
                                           QStringLiteral("FRAIS_PAIEMENT_ID"), lier, autre->MONTANT);
                // The second list joins the same transaction before it is touched, so both rows
                // are saved together or not at all.
                tx.Track(frais);
                retour.Garde(*autre, [](TPaiementEleve &p) -> Currency & { return p.MONTANT; });
                autre->MONTANT = MontantSigneLigneLiee(autre->MONTANT, saisie.Montant);
                MarqueMouvementModifie(*autre);
                EnregistreMouvement(frais);
            }
        } else if (module == kArgentRepasVersGarderie && GarderieOuverteArgentRepas()) {
            // Reached only while the childcare module is in use; otherwise the childcare row keeps
            // its amount.
            TGarderiesPaiements &garderie = *ecole.GetGarderies()->GetPaiements();
            if (TGarderiesPaiement *autre = garderie.FindById(lier)) {
                ExigeMontantLieArgentRepas(QStringLiteral("GARDERIE_PAIEMENT"),
                                           QStringLiteral("GARDERIE_PAIEMENT_ID"), lier, autre->MONTANT);
                tx.Track(garderie);
                retour.Garde(*autre, [](TGarderiesPaiement &p) -> Currency & { return p.MONTANT; });
                autre->MONTANT = MontantSigneLigneLiee(autre->MONTANT, saisie.Montant);
                MarqueMouvementModifie(*autre);
                EnregistreMouvement(garderie);
            }
        }
        // Saves the given row, and for a transfer between meal accounts the other one too, since
        // both sit in this list.
        EnregistreMouvement(paiements);
    });
}

// A refund is a negative movement carrying the refund flag: an entry of 15.00 is stored as -15.00.
// The form gives a positive amount, which is checked before the sign is turned.
TRepasPaiement *AjouteRemboursementRepas(TEcole &ecole, int eleveId, const TSaisieArgentRepas &saisie,
                                         int personnelId)
{
    ExigeDroit(kDroitArgentRepas);
    ExigeMontantArgentRepas(saisie.Montant);
    TRepasPaiements &paiements = *ecole.GetRepasPaiements();
    auto p = std::make_unique<TRepasPaiement>();
    p->MONTANT = -saisie.Montant;
    p->DATE_PAIEMENT = saisie.Date;
    p->ELEVE_ID = eleveId;
    p->PERSONNEL_ID = personnelId;
    p->REMARQUE = saisie.Remarque;
    p->FLG_REMBOURSEMENT = true;
    p->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
    p->AJOUTER_PAR = ecole.CodeUtilisateur;
    p->DATE_AJOUT = ecole.GetDateServeur();
    // Just two types exist for a refund. Cash stays cash, and any other entry is stored as a bank
    // transfer.
    p->TYPE_PAIEMENT =
        saisie.TypePaiement == kPaiementRepasLiquide ? kPaiementRepasLiquide : kPaiementRepasVirement;
    return AjouteMouvementArgentRepas(paiements, std::move(p));
}

// Rewrites the refund under the same rules as its creation: positive entry, negative storage, cash
// or bank transfer. The pupil, the staff member and the school year are left as they were.
void ModifieRemboursementRepas(TEcole &ecole, TRepasPaiement &remboursement, const TSaisieArgentRepas &saisie)
{
    ExigeDroit(kDroitArgentRepas);
    ExigeMontantArgentRepas(saisie.Montant);
    TRepasPaiements &paiements = *ecole.GetRepasPaiements();
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        ExigeLigneArgentRepas(remboursement);
        tx.Track(paiements);
        retour.Garde(remboursement, ChampsArgentRepas);
        remboursement.MONTANT = -saisie.Montant;
        remboursement.DATE_PAIEMENT = saisie.Date;
        remboursement.REMARQUE = saisie.Remarque;
        // Set again along with the rest, so the row is a refund after the change whatever its flag
        // was before.
        remboursement.FLG_REMBOURSEMENT = true;
        remboursement.TYPE_PAIEMENT =
            saisie.TypePaiement == kPaiementRepasLiquide ? kPaiementRepasLiquide : kPaiementRepasVirement;
        MarqueMouvementModifie(remboursement);
        EnregistreMouvement(paiements);
    });
}

// A null pointer is accepted and does nothing. After a successful call the caller must no longer
// use the pointer.
void SupprimeRemboursementRepas(TEcole &ecole, TRepasPaiement *remboursement)
{
    if (!remboursement)
        return;
    ExigeDroit(kDroitArgentRepas);
    TRepasPaiements &paiements = *ecole.GetRepasPaiements();
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        ExigeLigneArgentRepas(*remboursement);
        tx.Track(paiements);
        retour.Supprime(paiements, remboursement);
        EnregistreMouvement(paiements);
    });
}

// Deletes a payment with all transfers drawn from it and the rows linked to them in the other
// tables. A missing selection or a carried-over balance gives a text; a row changed on another
// desk throws and nothing is deleted.
QString SupprimePaiementRepas(TEcole &ecole, TRepasPaiement *paiement)
{
    if (!paiement)
        return kTransfertChoisirPaiement;
    if (paiement->FLG_REPORT_QUIO)
        return kArgentRepasReportSoldeRefus;
    ExigeDroit(kDroitArgentRepas);
    TRepasPaiements &paiements = *ecole.GetRepasPaiements();
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        ExigeLigneArgentRepas(*paiement);
        tx.Track(paiements);
        // These two lists are fetched only when a link leads to them. A null pointer at the end
        // therefore also means that there is nothing to save there.
        TPaiementsEleves *frais = nullptr;
        TGarderiesPaiements *garderie = nullptr;
        std::vector<TRepasPaiement *> repas; // meal rows to delete, once each
        // The same meal row can be reached twice. With source 10, debit 11 and credit 12, both
        // transfers are listed under 10, and each is also the counterpart of the other.
        auto retient = [&repas](TRepasPaiement *p) {
            if (p && std::find(repas.begin(), repas.end(), p) == repas.end())
                repas.push_back(p);
        };
        // The other row of `ligne`'s transfer, in the one table its code
        // names, when it names `ligne` back and the meal account: three
        // tables, three counters, so an equal number alone is no link.
        auto autreLigne = [&](const TRepasPaiement &ligne) {
            const int lier = ligne.TRANSFERT_LIER_ID;
            if (lier == 0)
                return;
            switch (ligne.MODULE_TYPE_TRANSFERT) {
            case kArgentRepasVersRepas:
                // The link has to hold in both directions. A row whose number merely happens to
                // match, or which now points elsewhere, is left alone.
                if (TRepasPaiement *r = paiements.FindById(lier);
                    r && r != &ligne && r->TRANSFERT_LIER_ID == ligne.Id &&
                    r->MODULE_TYPE_TRANSFERT == kArgentRepasVersRepas)
                    retient(r);
                break;
            case kArgentRepasVersFrais:
            case kArgentRepasVersFraisAncien:
                if (!frais) {
                    // Tracked when first fetched, before a row is removed from it, so the
                    // transaction covers the fee list too.
                    frais = ecole.GetPaiementsEleves();
                    tx.Track(*frais);
                }
                // A meal row names the fee side 1 (2 before); the fee row
                // names meals 2 when the fee account sent, 1 when it received.
                if (TPaiementEleve *f = frais->FindById(lier);
                    f && f->TRANSFERT_LIER_ID == ligne.Id &&
                    (f->MODULE_TYPE_TRANSFERT == kTransfertVersFrais ||
                     f->MODULE_TYPE_TRANSFERT == kTransfertVersRepas))
                    retour.Supprime(*frais, f);
                break;
            case kArgentRepasVersGarderie:
                // With the childcare module closed, the meal rows are still deleted and the
                // childcare row stays.
                if (!GarderieOuverteArgentRepas())
                    break;
                if (!garderie) {
                    garderie = ecole.GetGarderies()->GetPaiements();
                    tx.Track(*garderie);
                }
                // The childcare row names meals 2 when it sent, 3 (the meal
                // code) when it received.
                if (TGarderiesPaiement *g = garderie->FindById(lier);
                    g && g->TRANSFERT_LIER_ID == ligne.Id &&
                    (g->MODULE_TYPE_TRANSFERT == kGarderieTransfertRepas ||
                     g->MODULE_TYPE_TRANSFERT == kArgentRepasVersGarderie))
                    retour.Supprime(*garderie, g);
                break;
            default:
                break;
            }
        };
        TRepasPaiementLines transferts;
        paiements.ListTransferts(transferts, paiement->Id);
        // A transfer taken from it meanwhile would be left without its
        // source; one deleted meanwhile would be deleted twice.
        QList<int> affiches;
        for (const auto &t : transferts)
            affiches << t.second->Id;
        // Both sides must be in the same order for the comparison. Displayed {11, 12} against
        // stored {11, 12, 15} is refused, as is a stored list lacking one of them.
        std::sort(affiches.begin(), affiches.end());
        if (TransfertsArgentRepasLus(paiement->Id) != affiches)
            RefuseArgent(kArgentRepasTransfertsChanges);
        // The payment may itself be one half of a transfer, in which case its counterpart goes
        // with it.
        autreLigne(*paiement);
        for (auto it = transferts.crbegin(); it != transferts.crend(); ++it) {
            // The link is followed while the row still exists; meal rows are merely collected at
            // this stage.
            autreLigne(*it->second);
            retient(it->second);
        }
        retient(paiement);
        // Meal rows are removed only now that every link has been read. The payment comes last,
        // after the rows that name it as their parent.
        for (TRepasPaiement *p : repas)
            if (p != paiement)
                retour.Supprime(paiements, p);
        retour.Supprime(paiements, paiement);
        // Each list that was used is saved within the same transaction, so a failure in one undoes
        // the deletion in the others as well.
        if (frais)
            EnregistreMouvement(*frais);
        if (garderie)
            EnregistreMouvement(*garderie);
        EnregistreMouvement(paiements);
    });
    return {};
}

// The counterpart in memory of ResteTransfertArgentRepasLu, used to set the limit before the
// transaction. An unknown payment gives zero, so nothing can be taken from it.
Currency MaximumTransfertRepas(const TRepasPaiements &paiements, int paiementId)
{
    const TRepasPaiement *source = paiements.FindById(paiementId);
    if (!source)
        return {};
    // A transfer to a fee or childcare account leaves only its debit here:
    // the debits tell what was taken, wherever it went.
    Currency reste = source->MONTANT;
    for (int i = 0; i < paiements.Count(); ++i) {
        const TRepasPaiement *p = paiements.GetItem(i);
        // The credit of a transfer between meal accounts has the same parent, so the sign decides:
        // 40.00 with a debit of -15.00 and its credit of +15.00 leaves 25.00.
        if (p->PARENT_PAIEMENT_ID == paiementId && p->TYPE_PAIEMENT == kPaiementRepasTransfert &&
            p->MONTANT < Currency())
            reste += p->MONTANT;
    }
    return reste;
}

// Writes the remark of the debit row. Any module other than fees and childcare is worded as meals,
// so the caller must have checked the module first.
QString RemarqueDebitTransfertRepas(const QString &module, const TEleve &eleve, const TEleve &cible)
{
    const QString dans = module == kModuleTransfertFrais      ? QStringLiteral("frais scolaire")
                         : module == kModuleTransfertGarderie ? QStringLiteral("garderie")
                                                              : QStringLiteral("repas");
    // Within one pupil's own accounts the account is named, as in "Transfert vers le compte
    // garderie"; otherwise the receiving pupil is named too.
    if (cible.ELEVE_ID == eleve.ELEVE_ID)
        return QStringLiteral("Transfert vers le compte ") + dans;
    return QStringLiteral("Transfert vers l'élève ") + NomAfficheTransfert(cible) +
           QStringLiteral(" dans le module ") + dans;
}

// Moves part of a payment to another account. Checks made before the transaction fill Refus and
// write nothing, whereas a missing right or a conflict found during the write throws. On success
// Debit points to the new meal row and CreditId holds the number of its counterpart, in whichever
// table that is.
TResultatTransfertRepas TransferePaiementRepas(TEcole &ecole, TRepasPaiement &source, const TEleve &eleve,
                                               const TCibleTransfert &cible)
{
    TResultatTransfertRepas resultat;
    // Taken from the window's pupil's own payments only.
    if (source.TYPE_PAIEMENT == kPaiementRepasTransfert || source.FLG_REMBOURSEMENT ||
        source.ELEVE_ID != eleve.ELEVE_ID) {
        resultat.Refus = kTransfertChoisirPaiement;
        return resultat;
    }
    const bool versFrais = cible.Module == kModuleTransfertFrais;
    const bool versGarderie = cible.Module == kModuleTransfertGarderie;
    if (!versFrais && !versGarderie && cible.Module != kModuleTransfertRepas) {
        resultat.Refus = QStringLiteral("Veuillez choisir un module pour le transfert de paiement");
        return resultat;
    }
    if (versGarderie && !GarderieOuverteArgentRepas()) {
        resultat.Refus = QStringLiteral("Le module garderie n'est pas disponible.");
        return resultat;
    }
    TRepasPaiements &paiements = *ecole.GetRepasPaiements();
    TSaisieTransfert saisie;
    saisie.Source = TSourceTransfert::Repas;
    saisie.EleveSourceId = eleve.ELEVE_ID;
    saisie.Choisi = cible.Eleve;
    saisie.Module = cible.Module;
    saisie.TexteMontant = QString::number(cible.Montant.ToDouble());
    saisie.Montant = cible.Montant;
    // This limit comes from the list in memory and may be out of date; the transaction checks the
    // amount once more.
    saisie.Maximum = MaximumTransfertRepas(paiements, source.Id);
    // `cible.Eleve` has only been passed on as a pointer so far; it is not dereferenced before
    // this check is done.
    if (QString refus = RefusTransfert(saisie); !refus.isEmpty()) {
        resultat.Refus = refus;
        return resultat;
    }
    ExigeDroit(kDroitArgentRepas);

    // Taken once so that debit and credit bear the same day.
    const TDateTime jour = Clock::Today();
    const TDateTime ajout = ecole.GetDateServeur();
    const int cibleId = cible.Eleve->ELEVE_ID;
    auto debit = std::make_unique<TRepasPaiement>();
    debit->ELEVE_ID = eleve.ELEVE_ID;
    // The two rows cancel out: moving 20.00 writes -20.00 here and +20.00 in the receiving
    // account.
    debit->MONTANT = -cible.Montant;
    debit->TYPE_PAIEMENT = kPaiementRepasTransfert;
    debit->DATE_PAIEMENT = jour;
    // Naming the source as parent is what lets the remaining amount be counted and the deletion
    // find this row.
    debit->PARENT_PAIEMENT_ID = source.Id;
    // The code names the receiving table. Deletions and changes use it to know where
    // TRANSFERT_LIER_ID must be looked up.
    debit->MODULE_TYPE_TRANSFERT = versFrais      ? kArgentRepasVersFrais
                                   : versGarderie ? kArgentRepasVersGarderie
                                                  : kArgentRepasVersRepas;
    debit->REMARQUE = RemarqueDebitTransfertRepas(cible.Module, eleve, *cible.Eleve);
    debit->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
    debit->AJOUTER_PAR = ecole.CodeUtilisateur;
    debit->DATE_AJOUT = ajout;

    // Exactly one of these three gets a row. The transaction tells the destination from the one
    // that is not null.
    std::unique_ptr<TRepasPaiement> creditRepas;
    std::unique_ptr<TPaiementEleve> creditFrais;
    std::unique_ptr<TGarderiesPaiement> creditGarderie;
    if (versFrais) {
        creditFrais = std::make_unique<TPaiementEleve>();
        creditFrais->ELEVE_ID = cibleId;
        creditFrais->MONTANT = cible.Montant;
        creditFrais->TYPE_PAIEMENT = kPaiementFraisTransfert;
        creditFrais->DATE_PAIEMENT = jour;
        // No parent on the other table's row: a meal number there names a
        // payment of that table (three counters). The debit names the source.
        creditFrais->MODULE_TYPE_TRANSFERT = kArgentRepasVersFrais;
        creditFrais->REMARQUE = cible.Remarque;
        // Without a chosen fee the credit is saved with zeros for the fee and its two year fields.
        creditFrais->FRAIS_ID = cible.Frais ? cible.Frais->Id : 0;
        creditFrais->ANNEE_SCOLAIRE2 = cible.Frais ? cible.Frais->ANNEE_SCOLAIRE2 : 0;
        creditFrais->ANNEE_SCOLAIRE3 = cible.Frais ? cible.Frais->ANNEE_SCOLAIRE3 : 0;
        creditFrais->AJOUTER_PAR = ecole.CodeUtilisateur;
        creditFrais->DATE_AJOUT = ajout;
    } else if (versGarderie) {
        creditGarderie = std::make_unique<TGarderiesPaiement>();
        creditGarderie->ELEVE_ID = cibleId;
        creditGarderie->MONTANT = cible.Montant;
        creditGarderie->TYPE_PAIEMENT = kPaiementGarderieTransfert;
        creditGarderie->DATE_PAIEMENT = jour;
        creditGarderie->MODULE_TYPE_TRANSFERT = kArgentRepasVersGarderie;
        creditGarderie->REMARQUE = cible.Remarque;
        creditGarderie->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
    } else {
        creditRepas = std::make_unique<TRepasPaiement>();
        creditRepas->ELEVE_ID = cibleId;
        creditRepas->MONTANT = cible.Montant;
        creditRepas->TYPE_PAIEMENT = kPaiementRepasTransfert;
        creditRepas->DATE_PAIEMENT = jour;
        // In the same table the parent number is valid on the credit as well, so deleting the
        // source finds both rows. Its positive sign keeps it out of the amount taken.
        creditRepas->PARENT_PAIEMENT_ID = source.Id;
        creditRepas->MODULE_TYPE_TRANSFERT = kArgentRepasVersRepas;
        creditRepas->REMARQUE = cible.Remarque;
        creditRepas->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
        creditRepas->AJOUTER_PAR = ecole.CodeUtilisateur;
        creditRepas->DATE_AJOUT = ajout;
    }

    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        // The maximum above is the list's; what is left is read again here.
        const std::optional<Currency> reste = ResteTransfertArgentRepasLu(source.Id);
        if (!reste)
            RefuseArgent(kTransfertSourceSupprimee);
        // If 30.00 was available on display and another desk has taken 20.00 since, 10.00 is left,
        // so a request for 25.00 is refused here although it passed the first check.
        if (cible.Montant > *reste)
            RefuseArgent(RefusResteTransfert(*reste));
        tx.Track(paiements);
        // As with a simple addition, the list gets the pointer while the unique_ptr still owns the
        // row until the write has succeeded.
        paiements.AddSansControle(debit.get());
        retour.Ajoute(paiements, debit.get());
        if (creditRepas) {
            paiements.AddSansControle(creditRepas.get());
            retour.Ajoute(paiements, creditRepas.get());
        }
        // The meal rows get their identifiers; the links follow.
        EnregistreMouvement(paiements);
        if (creditRepas) {
            // Each row needs the other's identifier, and neither had one before the save above;
            // hence a second save at the end.
            creditRepas->TRANSFERT_LIER_ID = debit->Id;
            debit->TRANSFERT_LIER_ID = resultat.CreditId = creditRepas->Id;
            // Already saved once, so it has to be marked as modified for the second save to write
            // its link.
            MarqueMouvementModifie(*creditRepas);
        } else if (creditFrais) {
            TPaiementsEleves &frais = *ecole.GetPaiementsEleves();
            tx.Track(frais);
            // The debit is numbered by now, so this credit can carry its link from its very first
            // save.
            creditFrais->TRANSFERT_LIER_ID = debit->Id;
            frais.AddWithoutGuard(creditFrais.get());
            retour.Ajoute(frais, creditFrais.get());
            EnregistreMouvement(frais);
            // The number exists only after the fee list was saved. If the debit became 41 and the
            // credit 7, each now names the other: 7 here, 41 there.
            debit->TRANSFERT_LIER_ID = resultat.CreditId = creditFrais->Id;
        } else {
            TGarderiesPaiements &garderie = *ecole.GetGarderies()->GetPaiements();
            tx.Track(garderie);
            creditGarderie->TRANSFERT_LIER_ID = debit->Id;
            garderie.Add(creditGarderie.get());
            retour.Ajoute(garderie, creditGarderie.get());
            EnregistreMouvement(garderie);
            debit->TRANSFERT_LIER_ID = resultat.CreditId = creditGarderie->Id;
        }
        // In all three cases the debit learns its counterpart's number after its own first save,
        // so it is marked and written again.
        MarqueMouvementModifie(*debit);
        EnregistreMouvement(paiements);
    });
    // Done after the transaction has succeeded; an exception would skip these lines and let the
    // unique_ptrs free the rows. Releasing the two that are null has no effect.
    creditRepas.release();
    creditFrais.release();
    creditGarderie.release();
    resultat.Debit = debit.release();
    return resultat;
}
