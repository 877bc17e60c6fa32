/*
 * Enters, changes and deletes a staff member's meals and meal money, and gathers the values of his
 * receipt. Each step first refuses a past school year, then relies on the shared meal and money
 * routines, passing the staff member where a pupil would otherwise stand. Adding and changing a
 * meal go through one save helper, which commits the rows together or reports failure so that the
 * caller can undo its changes in memory. Meal steps tell the user themselves and return a result,
 * whereas money steps return the refusal as text and let a failed save raise.
 */
#include "meals/CompteRepasPersonnel.h"

#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "fees/DocumentsFrais.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"

#include <memory>
#include <vector>

const QString kRepasPersonnelAnneePasseeRefus = QStringLiteral("Impossible de modifier dans une année antérieure.");
// The text spells out the upper bound held by kQuantiteRepasPersonnelMax, so the two have to
// change together.
const QString kRepasPersonnelQuantiteRefus = QStringLiteral("Veuillez indiquer une quantité entre 1 et 50.");
const QString kRepasPersonnelChoisirRefus = QStringLiteral("Veuillez sélectionner un membre du personnel.");

namespace {

// The meal steps dereference Ecole, Personnel and Repas without further tests, so this check has
// to come before them. Eleve is not required, since a staff account has none.
bool CptPersonnelValide(const TCompteSaisieRepas &compte)
{
    return compte.Ecole && compte.Personnel && compte.Repas;
}

// A past year is read-only: told once, nothing done.
bool CptPersonnelAnneeOuverte(const TEcole *ecole)
{
    // A null school passes as open, which is why callers test the account with CptPersonnelValide
    // first.
    if (ecole && ecole->AnneePassee) {
        ShowWarning(kRepasPersonnelAnneePasseeRefus);
        return false;
    }
    return true;
}

// The staff member's collection saved in one transaction; false (shown)
// when a row stayed unwritten.
bool CptPersonnelSauve(TRepasEleves &repas, const QList<TRepasEleve *> &rows)
{
    try {
        TSaveTransaction tx;
        // The collection is tracked before it is saved, so the transaction already knows it if the
        // save fails.
        tx.Track(repas);
        // Save's own result is not looked at here; the states of the rows below tell whether each
        // one was written.
        WithDistributorErrors([&] { repas.Save(); });
        for (const TRepasEleve *r : rows)
            if (r->State != osNoChange)
                return false; // a missing counter: the user has been told
        // Reached only when each row has gone back to osNoChange. The earlier return and both
        // handlers leave without committing, so a batch is written whole or not at all.
        tx.Commit();
        return true;
    } catch (const EAbort &) {
        // An abort ends quietly: it is caught ahead of the general handler so that no error box is
        // shown for it.
        return false;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
}

} // namespace

Currency CoutRepasPersonnel(const TPersonnel &personnel, const TTypeRepas *type,
                            const TSupplementsRepas &supplements)
{
    // Without tariffs by category, a free member pays nothing for anything he takes, drinks and
    // extras included, and everyone else is priced at category 0.
    if (!GlobalParams.FLG_TARIF)
        return personnel.RepasGratuit ? Currency() : TRepasEleves::CalculeCout(type, supplements, 0);
    // With tariffs on, being free covers only what IsPrincipal accepts. A drink taken by the same
    // member falls through to the category price below. The null test keeps a missing type from
    // being dereferenced.
    if (personnel.RepasGratuit && type && type->IsPrincipal())
        return {};
    return TRepasEleves::CalculeCout(type, supplements, personnel.GetCategorieTarif());
}

bool FacturerRepasPersonnel(const TPersonnel &personnel, bool actuel)
{
    // The result can only turn the flag on. A row already billed stays billed even if the member
    // is no longer marked Facturer.
    return personnel.Facturer || actuel;
}

// Blanks around the figure are dropped before the tests. For example, " 12 " gives 12, an empty
// field gives 1, "50" is accepted, "51" fails the range, and "-3" or "2,5" fails on its first
// character that is not a digit.
QString ControleQuantiteRepasPersonnel(const QString &texte, int *quantite)
{
    const QString t = texte.trimmed();
    int n = 1;
    if (!t.isEmpty()) {
        for (const QChar c : t)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return kRepasPersonnelQuantiteRefus;
        // More digits than any quantity allowed: refused without converting.
        n = t.size() > 3 ? 0 : t.toInt();
    }
    // The 0 set for a text of more than three digits is caught here too, so "1000" is refused by
    // the same test as "0".
    if (n < 1 || n > kQuantiteRepasPersonnelMax)
        return kRepasPersonnelQuantiteRefus;
    // The caller's variable is written only on acceptance; after a refusal it keeps its former
    // value.
    if (quantite)
        *quantite = n;
    return {};
}

TCompteSaisieRepas CompteSaisieRepasPersonnel(TEcole *ecole, TPersonnel *personnel, TRepasEleves *repas)
{
    TCompteSaisieRepas c;
    c.Ecole = ecole;
    c.Repas = repas;
    c.Personnel = personnel;
    return c;
}

bool VerifieSaisieRepasPersonnel(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie)
{
    // The order matters: the account is known to be complete before its school is read, and a past
    // year is refused before any question of the shared checks is put to the user.
    if (!CptPersonnelValide(compte) || !CptPersonnelAnneeOuverte(compte.Ecole))
        return false;
    return VerifieSaisieRepas(compte, saisie);
}

// Works in stages: draw the numbers, build and add the rows, save them together, then undo or
// publish them. For a quantity of 3 it creates three rows that differ in their order and ticket
// numbers but share date, type, supplements and cost.
QList<TRepasEleve *> AjouteRepasPersonnelSaisi(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie,
                                               int quantite)
{
    TTypeRepas *type = saisie.Type;
    if (!type || !CptPersonnelValide(compte) || !CptPersonnelAnneeOuverte(compte.Ecole))
        return {};
    // Checked again although the quantity field has its own control, because this function also
    // takes a bare number from its caller.
    if (quantite < 1 || quantite > kQuantiteRepasPersonnelMax) {
        ShowWarning(kRepasPersonnelQuantiteRefus);
        return {};
    }
    // Every number first: a missing counter (shown) leaves nothing written.
    std::vector<std::pair<int, int>> numeros;
    for (int i = 0; i < quantite; ++i) {
        const int commande = TRepasEleves::NextNumeroCommande();
        if (commande < 0)
            return {};
        const int ticket = TRepasEleves::NextNumeroTicket();
        if (ticket < 0)
            return {};
        numeros.emplace_back(commande, ticket);
    }
    const TPersonnel &personnel = *compte.Personnel;
    const TDateTime jour = DateOnly(saisie.Date);
    // Read once so that all the rows of the batch carry the same recording time.
    const TDateTime maintenant = Clock::Now();
    const TSupplementsRepas supplements = SupplementsSaisis(saisie.Supplements);
    const Currency cout = CoutRepasPersonnel(personnel, type, supplements);
    QList<TRepasEleve *> rows;
    for (const auto &[commande, ticket] : numeros) {
        auto *r = new TRepasEleve;
        r->PERSONNEL_ID = personnel.Id;
        r->DATE_REPAS = jour;
        r->DATE_ENREGISTREMENT = maintenant;
        r->REPAS_TYPE_ID = type->Id;
        r->CODE_USER = compte.Ecole->CodeUtilisateur;
        r->VERSION_QUIO = GetVersionApplication();
        RemplitSupplementsRepasSaisi(*r, supplements);
        // A new row has no billing state of its own yet, so only the member's setting counts.
        r->FLG_FACTURER = FacturerRepasPersonnel(personnel, false);
        r->COUT = cout;
        r->ANNEE_SCOLAIRE = compte.Repas->AnneeScolaire;
        RemplitPriseRepasSaisi(*r, saisie, maintenant, commande, ticket);
        compte.Repas->Add(r);
        rows << r;
    }
    if (!CptPersonnelSauve(*compte.Repas, rows)) {
        // The rollback wrote none of them: none stays to be charged later.
        for (TRepasEleve *r : rows) {
            // Taken out of the collection before being freed, so that the collection keeps no
            // pointer to a deleted row.
            compte.Repas->Remove(r);
            delete r;
        }
        return {};
    }
    // Done only after the commit, so the year's collection is never handed a row that was not
    // written.
    for (TRepasEleve *r : rows)
        JointRepasSaisiAnnee(compte.Ecole, compte.Repas, *r);
    // The warning comes after the save and does not cancel it: the rows are kept and returned.
    if (ReservationRepasTardive(Clock::Now(), jour, saisie.Reservation, false))
        ShowWarning(
            QStringLiteral("La réservation a été éffectuée après l'heure autorisée.\n\rVeuillez en informer "
                           "le personnel de cuisine."));
    return rows;
}

TRepasSaisi ModifieRepasPersonnelSaisi(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie,
                                       TRepasEleve *repas)
{
    TRepasSaisi res;
    TTypeRepas *type = saisie.Type;
    if (!type || !repas || !CptPersonnelValide(compte) || !CptPersonnelAnneeOuverte(compte.Ecole))
        return res;
    // A full copy taken before the first assignment; it is what the row is restored from if the
    // save fails.
    const TRepasEleve avant = *repas;
    // Computed from the old date, since the edit may move the meal to another month. Moving it
    // from 30 September to 2 October gives a September code here and an October one in MoisCode,
    // so the caller knows both months concerned.
    res.AncienMoisCode = MoisCodeRepas(compte.Repas->AnneeScolaire, avant.DATE_REPAS);
    const TPersonnel &personnel = *compte.Personnel;
    repas->DATE_REPAS = DateOnly(saisie.Date);
    repas->REPAS_TYPE_ID = type->Id;
    // The row now names the user who changed it, while its recording date is not rewritten here.
    repas->CODE_USER = compte.Ecole->CodeUtilisateur;
    const TSupplementsRepas supplements = SupplementsSaisis(saisie.Supplements);
    RemplitSupplementsRepasSaisi(*repas, supplements);
    repas->FLG_FACTURER = FacturerRepasPersonnel(personnel, repas->FLG_FACTURER);
    repas->COUT = CoutRepasPersonnel(personnel, type, supplements);
    repas->ANNEE_SCOLAIRE = compte.Repas->AnneeScolaire;
    // Turning the meal into a reservation also clears the taken flag. When the entry is not a
    // reservation, both flags stay as they were.
    if (saisie.Reservation) {
        repas->FLG_REPAS_PRIS = false;
        repas->FLG_RESERVATION = true;
    }
    // The restaurant goes to one field or the other: where the meal is reserved for, or where it
    // was taken. Without a chosen restaurant both fields keep their values.
    if (saisie.RestoId > 0)
        (saisie.Reservation ? repas->RESERVATION_FOR_RESTO_ID : repas->BORNE_ID) = saisie.RestoId;
    compte.Repas->Add(repas);
    if (!CptPersonnelSauve(*compte.Repas, {repas})) {
        *repas = avant;
        return res;
    }
    JointRepasSaisiAnnee(compte.Ecole, compte.Repas, *repas);
    res.Repas = repas;
    res.MoisCode = MoisCodeRepas(compte.Repas->AnneeScolaire, repas->DATE_REPAS);
    return res;
}

bool SupprimeRepasPersonnelSaisi(const TCompteSaisieRepas &compte, TRepasEleve *repas)
{
    if (!CptPersonnelValide(compte) || !CptPersonnelAnneeOuverte(compte.Ecole))
        return false;
    return SupprimeRepasSaisi(compte, repas);
}

QString CreePaiementRepasPersonnel(TEcole &ecole, const TPersonnel &personnel, const TSaisieArgentRepas &saisie,
                                   TRepasPaiement **cree)
{
    if (ecole.AnneePassee)
        return kRepasPersonnelAnneePasseeRefus;
    // The 0 stands in the pupil's place, and the staff member's identifier comes last. If the call
    // raises, `cree` is left untouched, as it is after a refusal.
    TRepasPaiement *p = AjoutePaiementRepas(ecole, 0, saisie, personnel.Id);
    if (cree)
        *cree = p;
    return {};
}

QString ModifiePaiementRepasPersonnel(TEcole &ecole, TRepasPaiement &paiement, const TSaisieArgentRepas &saisie)
{
    if (ecole.AnneePassee)
        return kRepasPersonnelAnneePasseeRefus;
    return ModifiePaiementRepas(ecole, paiement, saisie);
}

QString SupprimePaiementRepasPersonnel(TEcole &ecole, TRepasPaiement *paiement)
{
    if (ecole.AnneePassee)
        return kRepasPersonnelAnneePasseeRefus;
    return SupprimePaiementRepas(ecole, paiement);
}

QString CreeRemboursementRepasPersonnel(TEcole &ecole, const TPersonnel &personnel,
                                        const TSaisieArgentRepas &saisie, TRepasPaiement **cree)
{
    if (ecole.AnneePassee)
        return kRepasPersonnelAnneePasseeRefus;
    TRepasPaiement *p = AjouteRemboursementRepas(ecole, 0, saisie, personnel.Id);
    if (cree)
        *cree = p;
    return {};
}

QString ModifieRemboursementRepasPersonnel(TEcole &ecole, TRepasPaiement &remboursement,
                                           const TSaisieArgentRepas &saisie)
{
    if (ecole.AnneePassee)
        return kRepasPersonnelAnneePasseeRefus;
    // This step hands back no text, so reaching the empty return means that it did not raise.
    ModifieRemboursementRepas(ecole, remboursement, saisie);
    return {};
}

QString SupprimeRemboursementRepasPersonnel(TEcole &ecole, TRepasPaiement *remboursement)
{
    if (ecole.AnneePassee)
        return kRepasPersonnelAnneePasseeRefus;
    SupprimeRemboursementRepas(ecole, remboursement);
    return {};
}

QString FonctionRecuPersonnel(const QString &fonction)
{
    static const QString voyelles = QStringLiteral("AEHIOUYaehiouy");
    const QString t = fonction.trimmed();
    // The trimmed text only decides the form; the function is appended as received. "Institutrice"
    // gives "d'Institutrice" and "Directeur" gives "de Directeur".
    if (!t.isEmpty() && voyelles.contains(t.at(0)))
        return QStringLiteral("d'") + fonction;
    return QStringLiteral("de ") + fonction;
}

QString TRecuRepasPersonnel::Variable(const QString &nom) const
{
    // The equals sign belongs to the prefix, so that asking for "Montant" cannot match the
    // "MontantLettre" line. A value containing an equals sign is returned whole, and an unknown
    // name reads the same as an empty value.
    const QString debut = nom + QLatin1Char('=');
    for (const QString &v : Variables)
        if (v.startsWith(debut))
            return v.mid(debut.size());
    return {};
}

TRecuRepasPersonnel DonneesRecuRepasPersonnel(const TPersonnel &personnel, const TRepasPaiement &paiement,
                                              const QString &codeUtilisateur)
{
    TRecuRepasPersonnel r;
    r.Noeud = personnel.Nom + QLatin1Char(' ') + personnel.Prenom;
    const TEnteteDocuments entete = LitEnteteDocuments();
    const TUtilisateurDocument user = LitUtilisateurDocument(codeUtilisateur);
    // Each call adds one "name=value" line in the form Variable searches for, so the names given
    // below are the keys to look up.
    const auto ajoute = [&r](const QString &nom, const QString &valeur) { r.Variables << nom + QLatin1Char('=') + valeur; };
    ajoute(QStringLiteral("NomEcole"), entete.NomEcole);
    ajoute(QStringLiteral("AdresseEcole"), entete.AdresseEcole + QLatin1Char(' ') + entete.NumeroEcole);
    ajoute(QStringLiteral("CPEcole"), entete.CPEcole);
    ajoute(QStringLiteral("LocaliteEcole"), entete.LocaliteEcole);
    ajoute(QStringLiteral("TelephoneEcole"), entete.TelephoneEcole);
    ajoute(QStringLiteral("DateJour"), FormatDateFull(Clock::Now()));
    ajoute(QStringLiteral("NomPersonnel"), personnel.Nom);
    ajoute(QStringLiteral("PrenomPersonnel"), personnel.Prenom);
    ajoute(QStringLiteral("REMARQUE"), paiement.REMARQUE);
    // The template writes the euro sign after the figure.
    ajoute(QStringLiteral("Montant"), TexteMontantCases(paiement.MONTANT));
    ajoute(QStringLiteral("MontantLettre"), AmountInWords(paiement.MONTANT));
    ajoute(QStringLiteral("NomUser"), user.Nom);
    ajoute(QStringLiteral("PrenomUser"), user.Prenom);
    ajoute(QStringLiteral("Fonction"), FonctionRecuPersonnel(user.Fonction));
    return r;
}
