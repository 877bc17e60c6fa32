/*
 * Sells meals over the counter for cash, charged to one shared customer and signed by a staff
 * member who scans a badge. The free functions write or undo a sale: its meal rows and its payment
 * go through one transaction, so they stand or fall together. The controller methods drive the
 * pages: the scan finds the cashier, StartCounterSale opens m_venteComptoir, ValidateCounterSale
 * fills it from the basket and records it, and CancelCounterSale undoes the sale kept in
 * m_derniereVente. All of it needs the database, so the kiosk's steps are refused offline.
 */
#include "kiosks/mealkiosk/VenteComptoir.h"

#include "core/Droits.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/TextRoutines.h"
#include "kiosks/mealkiosk/ControleurBorneRepas.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/Class_RepasServices.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/DbError.h"
#include "platform/TFileTable.h"

const QString kVenteComptoirInactive = QStringLiteral("Le mode caisse enregistreuse n'est pas activé");
const QString kVenteComptoirBadgeInconnu =
    QStringLiteral("Badge inconnu : aucun membre du personnel ne porte ce code.");

namespace {

const QString kVenteComptoirHorsConnexion =
    QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion");

// The ticket's rounding: a unit price to the cent, halves away from zero, so
// that the payment equals the rows it pays.
Currency VenteComptoirAuCentime(Currency montant)
{
    const std::int64_t raw = montant.Raw();
    // Works on the raw value, where 100 units make a cent; the remainder has the amount's sign,
    // hence the two branches.
    const std::int64_t reste = raw % 100;
    std::int64_t base = raw - reste;
    if (reste >= 50)
        base += 100;
    else if (reste <= -50)
        base -= 100;
    return Currency::FromRaw(base);
}

// Only the rows of one sale: none to record a new one, the sale's own
// identifiers to cancel it. The counter customer's year may hold thousands
// of sales; none of them is read.
class TRepasVenteComptoir final : public TRepasEleves
{
public:
    // The load is deferred because a virtual call made by the base constructor would not reach the
    // SetSQL below, and m_client and m_ids would not be set yet. Load therefore runs here, once
    // both are in place.
    TRepasVenteComptoir(int anneeScolaire, int clientId, QList<int> ids)
        : TRepasEleves(anneeScolaire, false, nullptr, DeferLoad{}), m_client(clientId), m_ids(std::move(ids))
    {
        Load();
    }

protected:
    void SetSQL() override
    {
        // An empty identifier list would give "IN ()", which is not valid SQL; a condition that is
        // never true yields an empty collection ready for new rows.
        if (m_ids.isEmpty()) {
            SetSelect(QStringLiteral(" AND 1 = 0"), QStringLiteral("DATE_REPAS"));
            return;
        }
        // One bound parameter per identifier: three rows give ":iRepas0, :iRepas1, :iRepas2". The
        // values are set after SetSelect, as the parameters come from its text. The customer is
        // tested too, so an identifier belonging to someone else matches nothing.
        QStringList marques;
        for (int i = 0; i < m_ids.size(); ++i)
            marques << QStringLiteral(":iRepas%1").arg(i);
        SetSelect(QStringLiteral(" AND PERSONNEL_ID = :iClient AND REPAS_ELEVE_ID IN (") +
                      marques.join(QStringLiteral(", ")) + QLatin1Char(')'),
                  QStringLiteral("DATE_REPAS"));
        Query->ParamByName(QStringLiteral("iClient")).SetAsInteger(m_client);
        for (int i = 0; i < m_ids.size(); ++i)
            Query->ParamByName(QStringLiteral("iRepas%1").arg(i)).SetAsInteger(m_ids[i]);
    }

private:
    int m_client;
    QList<int> m_ids;
};

TDateTime VenteComptoirHeure(TDateTime moment)
{
    // What remains once the day is taken away is the time alone.
    return TDateTime(moment.Value() - DateOnly(moment).Value());
}

} // namespace

TPersonnel *TrouveCaissier(const TPersonnels &personnels, const QString &code)
{
    // A blank code is turned away before the lookups, so it cannot match a person whose own code
    // is blank.
    if (TrimBlanks(code).isEmpty())
        return nullptr;
    // The matricule is tried first and wins when the same code is also another person's card.
    if (TPersonnel *p = personnels.FindByMatricule(code))
        return p;
    return personnels.FindByCodeCarte(code);
}

QString RemarquePaiementLiquide(const QString &caissierNomPrenom, TDateTime moment)
{
    return QStringLiteral("Paiement liquide ajouter par ") + caissierNomPrenom + QStringLiteral(" à ") +
           FormatTimeLong(moment);
}

Currency TVenteComptoir::Total() const
{
    // Adds the prices as they stand, without rounding: whoever fills Articles must have rounded
    // each one already, or the payment could carry fractions of a cent.
    Currency total;
    for (const TArticleVente &a : Articles)
        total += a.Prix;
    return total;
}

// Adds the payment to the list given and saves it, returning its identifier. It opens no
// transaction of its own; EnregistreVenteComptoir calls it inside the one that holds the meal
// rows.
int RecordCashPayment(const TVenteComptoir &vente, TRepasPaiements &paiements)
{
    auto *p = new TRepasPaiement;
    p->PERSONNEL_ID = vente.ClientId;
    p->PAIEMENT_BY_ID = vente.CaissierId;
    p->MONTANT = vente.Total();
    p->TYPE_PAIEMENT = 0;
    p->DATE_PAIEMENT = vente.Moment;
    p->REMARQUE = RemarquePaiementLiquide(vente.CaissierNomPrenom, vente.Moment);
    // Until Add accepts the item it belongs to this function, which must delete it on refusal;
    // afterwards the list holds it.
    if (!paiements.Add(p)) {
        delete p;
        throw Exception(QStringLiteral("le paiement en liquide n'a pas pu être ajouté"));
    }
    try {
        paiements.Save();
    } catch (...) {
        // The rollback gives the item back as new: no later save may write it.
        if (paiements.Items.contains(p)) {
            paiements.Remove(p);
            delete p;
        }
        throw;
    }
    return p->Id;
}

bool CancelCashPayment(int paiementId, TRepasPaiements &paiements)
{
    // A payment no longer in the list gives false and saves nothing. AnnuleVenteComptoir does not
    // look at the answer, so a payment already gone does not stop the rest of the cancellation.
    TRepasPaiement *p = paiements.FindById(paiementId);
    if (!p)
        return false;
    paiements.Delete(p);
    paiements.Save();
    return true;
}

// Records the sale whole or throws. The checks of customer, basket and rights come before the
// transaction, so a refusal there draws no ticket number. avantPaiement, when given, runs between
// the saved rows and the payment; if it throws, Commit is not reached.
TVenteEnregistree EnregistreVenteComptoir(const TVenteComptoir &vente, TRepasPaiements &paiements,
                                          const std::function<void()> &avantPaiement)
{
    if (vente.ClientId <= 0)
        throw Exception(kVenteComptoirInactive);
    if (vente.Articles.isEmpty())
        throw Exception(QStringLiteral("Vous n'avez sélectionné aucun repas."));
    // A kiosk has no session and writes as the program; in a session the
    // meal account's rights.
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas});
    const QString machine = vente.Machine.isEmpty() ? GetComputerNameStr() : vente.Machine;
    const QString version = vente.Version.isEmpty() ? GetVersionApplication() : vente.Version;
    // Opened with no identifiers, so it starts empty and Save has just this sale's rows to write.
    TRepasVenteComptoir repas(vente.AnneeScolaire, vente.ClientId, {});
    TVenteEnregistree faite;
    faite.ClientId = vente.ClientId;
    faite.AnneeScolaire = vente.AnneeScolaire;
    faite.Total = vente.Total();
    {
        TTransactionArgent transaction;
        // Both numbers are drawn once and shared by all the rows; a negative one means the draw
        // failed and ends the sale before any row exists.
        const int ticket = TRepasEleves::NextNumeroTicket();
        if (ticket < 0)
            throw Exception(QStringLiteral("le numéro de ticket n'a pas pu être tiré"));
        const int commande = TRepasEleves::NextNumeroCommande();
        if (commande < 0)
            throw Exception(QStringLiteral("le numéro de commande n'a pas pu être tiré"));
        QList<TRepasEleve *> ajoutes;
        int ligne = 0;
        // One row per unit sold, not per type: three articles give three rows with the same ticket
        // and order numbers and LIGNE_COMMANDE 1, 2 and 3.
        for (const TArticleVente &a : vente.Articles) {
            auto *r = new TRepasEleve;
            r->REPAS_TYPE_ID = a.TypeRepasId;
            r->PERSONNEL_ID = vente.ClientId;
            r->ACHAT_BY_ID = vente.CaissierId;
            r->COUT = a.Prix;
            r->FLG_FACTURER = false;
            r->ANNEE_SCOLAIRE = vente.AnneeScolaire;
            // The day, the time and the full moment all come from vente.Moment, so the three
            // fields agree even if the clock passes midnight meanwhile.
            r->DATE_REPAS = DateOnly(vente.Moment);
            r->HEURE_REPAS = VenteComptoirHeure(vente.Moment);
            r->DATE_REPAS_PRIS = vente.Moment;
            r->FLG_REPAS_PRIS = true;
            r->TYPE_REPAS_PRIS = 1;
            r->FLG_RESERVATION = true;
            r->MACHINE_PRIS = machine;
            r->VERSION_QUIO = version;
            r->BORNE_ID = vente.BorneId;
            r->NUMERO_TICKET = ticket;
            r->NUMERO_COMMANDE = commande;
            r->LIGNE_COMMANDE = ++ligne;
            repas.Add(r);
            ajoutes << r;
        }
        repas.Save();
        if (avantPaiement)
            avantPaiement();
        faite.Paiement = RecordCashPayment(vente, paiements);
        transaction.Commit();
        // The identifiers are collected for a later cancellation once Save has run; the rows can
        // still be read because repas outlives this block.
        for (const TRepasEleve *r : std::as_const(ajoutes))
            faite.Repas << r->Id;
    }
    return faite;
}

// Undoes a recorded sale, or throws and leaves Commit unreached. An empty sale is ignored before
// any right is asked or transaction opened.
void AnnuleVenteComptoir(const TVenteEnregistree &vente, const QString &machine)
{
    if (vente.Vide())
        return;
    const QString poste = machine.isEmpty() ? GetComputerNameStr() : machine;
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas});
    TTransactionArgent transaction;
    // Read under the money lock: what another workstation removed meanwhile
    // is not there to delete.
    TRepasVenteComptoir repas(vente.AnneeScolaire, vente.ClientId, vente.Repas);
    TRepasSupprimer log(Clock::Now());
    const TDateTime maintenant = Clock::Now();
    // Goes from the last row of the sale to the first. A row no longer found is skipped, so it is
    // neither logged nor deleted a second time.
    for (qsizetype i = vente.Repas.size() - 1; i >= 0; --i) {
        TRepasEleve *r = repas.FindById(vente.Repas[i]);
        if (!r)
            continue;
        // Logged before Delete, while the row's contents are still there to copy into the log.
        log.LogDeletion(*r, QString(), maintenant, poste, 0);
        repas.Delete(r);
    }
    repas.Save();
    // Zero means that no payment was recorded. The year's payments are loaded here, inside the
    // transaction, rather than taken from a list read earlier.
    if (vente.Paiement > 0) {
        TRepasPaiements paiements(vente.AnneeScolaire);
        CancelCashPayment(vente.Paiement, paiements);
    }
    transaction.Commit();
}

// ---------------------------------------------------------------- the kiosk's side

bool TControleurBorneRepas::ShowIdentifierScan()
{
    SetMessage(QString());
    // Offline the page does not change: only the message tells why nothing opened.
    if (Offline()) {
        SetMessage(kVenteComptoirHorsConnexion);
        return false;
    }
    // Drops a sale left open and stops the countdown that a finished sale starts, so that it does
    // not run on under the scan page.
    m_venteComptoir.reset();
    m_compteARebours.Arrete();
    m_resultat = TResultatAccueil();
    SetPage(TPageBorne::ScanIdentifiant);
    if (m_ecran)
        m_ecran->ResultChanged();
    return true;
}

void TControleurBorneRepas::CancelIdentifierScan()
{
    EndCounterSale();
    ResetToHome();
}

TIssueScan TControleurBorneRepas::ScanCaissier(const QString &code)
{
    if (TrimBlanks(code).isEmpty())
        return TIssueScan::CodeVide;
    SetMessage(QString());
    if (Offline() || !m_ecole) {
        SetMessage(kVenteComptoirHorsConnexion);
        ResetToHome();
        return TIssueScan::Refuse;
    }
    int caissier = 0;
    QString nom;
    // The identifier and the name are copied out, so no pointer into the staff list is kept after
    // the call. caissier stays 0 when nobody matches, which is told apart below from a lost
    // connection (ok false).
    const bool ok = m_connexion->Online([&] {
        if (TPersonnels *ps = m_ecole->GetPersonnels())
            if (const TPersonnel *p = TrouveCaissier(*ps, code)) {
                caissier = p->Id;
                nom = p->GetNomPrenom();
            }
    });
    if (!ok) {
        if (m_ecran)
            m_ecran->StatusChanged();
        SetMessage(kVenteComptoirHorsConnexion);
        ResetToHome();
        return TIssueScan::Refuse;
    }
    if (caissier == 0) {
        // The page stays for the next badge.
        SetMessage(kVenteComptoirBadgeInconnu);
        return TIssueScan::Inconnu;
    }
    // Set before StartCounterSale, which reuses the name when the identifier is the same and so
    // spares a second lookup.
    m_caissierId = caissier;
    m_caissierNom = nom;
    return StartCounterSale(caissier) ? TIssueScan::ChoixRepas : TIssueScan::Refuse;
}

bool TControleurBorneRepas::StartCounterSale(int cashierId)
{
    if (Offline() || !m_ecole) {
        SetMessage(kVenteComptoirHorsConnexion);
        ResetToHome();
        return false;
    }
    // Stays 0 when there is no staff list or no direct-sale customer in it; the counter mode then
    // counts as not activated.
    int client = 0;
    QString nom = m_caissierNom;
    const bool ok = m_connexion->Online([&] {
        TPersonnels *ps = m_ecole->GetPersonnels();
        if (!ps)
            return;
        if (const TPersonnel *c = ps->FindAchatDirect())
            client = c->Id;
        if (cashierId != m_caissierId || nom.isEmpty())
            if (const TPersonnel *p = ps->GetById(cashierId))
                nom = p->GetNomPrenom();
    });
    if (!ok) {
        if (m_ecran)
            m_ecran->StatusChanged();
        SetMessage(kVenteComptoirHorsConnexion);
        ResetToHome();
        return false;
    }
    if (client == 0) {
        SetMessage(kVenteComptoirInactive);
        ResetToHome();
        return false;
    }
    m_caissierId = cashierId;
    m_caissierNom = nom;
    // A person served before must not stay attached to the sale: the student, the staff member and
    // their meals of the day are all dropped.
    m_currentStudent.reset();
    m_currentStaff.reset();
    m_personMeals.reset();
    m_repasDuJourLus.reset();
    m_viaSearch = false;
    // Moment and Articles are left out here: ValidateCounterSale fills them, so the sale carries
    // the time of validation and the final basket.
    TVenteComptoir vente;
    vente.ClientId = client;
    vente.CaissierId = cashierId;
    vente.CaissierNomPrenom = nom;
    vente.AnneeScolaire = m_ini->Settings.AnneeScolaire;
    vente.BorneId = m_ini->Settings.BorneID;
    m_venteComptoir = vente;
    // No already-ordered test, never free: a visitor pays every product.
    m_orderOptionState = 1;
    m_flags = TPricingFlags();
    // The pressed products make the basket whatever the kiosk's mode.
    m_basketFromButtons = true;
    m_basket.clear();
    OpenMealChoice();
    return true;
}

void TControleurBorneRepas::EndCounterSale()
{
    // Ends the sale on the kiosk's side only; the basket and the database are untouched.
    m_venteComptoir.reset();
    m_basketFromButtons = false;
}

// Needs a sale opened by StartCounterSale, as m_venteComptoir is read without a test. Returns 0
// once the sale is recorded and -1 otherwise, with the reason in the message.
int TControleurBorneRepas::ValidateCounterSale()
{
    if (Offline()) {
        SetMessage(kVenteComptoirHorsConnexion);
        EndCounterSale();
        ResetToHome();
        return -1;
    }
    // Works on a copy, so after a refusal the open sale is unchanged and another try builds its
    // articles afresh from the basket.
    TVenteComptoir vente = *m_venteComptoir;
    vente.Moment = MomentCommande(Clock::Now());
    vente.Articles.clear();
    // Each unit is rounded on its own before the sum: two units at 1,005 become two rows at 1,01
    // and a payment of 2,02.
    for (int typeId : std::as_const(m_basket))
        vente.Articles << TArticleVente{typeId, VenteComptoirAuCentime(GetRecordedPrice(typeId))};
    TVenteEnregistree faite;
    QString refus;
    bool perdu = false;
    try {
        if (m_etapeHook)
            m_etapeHook(TEtapeBorne::Enregistrement);
        faite = EnregistreVenteComptoir(vente, *m_ecole->GetRepasPaiements(), m_venteFaultHook);
    } catch (const EDatabaseError &e) {
        refus = e.Message();
        // Only a failure to connect switches the kiosk offline, done by hand because this call
        // does not go through m_connexion->Online. Other database errors are a refusal like any
        // other and leave the ticket on screen.
        perdu = e.Kind() == DbErrorKind::CannotConnect;
        if (perdu) {
            m_connexion->GoOffline(e.Message());
            if (m_ecran)
                m_ecran->StatusChanged();
        }
    } catch (const Exception &e) {
        refus = e.Message();
    }
    if (!refus.isEmpty()) {
        SetMessage(QStringLiteral("La vente n'a pas été enregistrée : ") + ReplaceLineBreaks(refus));
        // Still online, the ticket stays for another try or "Annuler".
        if (perdu) {
            EndCounterSale();
            ResetToHome();
        }
        return -1;
    }
    // The sale is the last order now; an earlier person's order can no
    // longer be cancelled from here.
    m_lastOrderStudent.reset();
    m_lastOrderStaff.reset();
    m_lastOrderMeals.clear();
    m_lastOrderCosts.clear();
    m_lastOrderTypes.clear();
    // Kept, with its row and payment identifiers, for CancelCounterSale; it is replaced only after
    // a sale has been recorded, so a failed one leaves the previous value.
    m_derniereVente = faite;
    EndCounterSale();
    m_basket.clear();
    m_ticketItems.clear();
    m_ticketTotal = Currency();
    m_pave.Ferme();
    // The result is filled in before the screen is told, since ResultChanged below announces it.
    m_resultat = TResultatAccueil();
    m_resultat.Visible = true;
    m_resultat.Visiteur = true;
    m_resultat.Commande = QStringLiteral("Commande confirmé !");
    m_compteARebours.Demarre();
    m_page = TPageBorne::Accueil;
    if (m_ecran) {
        m_ecran->PageChanged(m_page);
        m_ecran->ResultChanged();
    }
    return 0;
}

bool TControleurBorneRepas::CancelCounterSale()
{
    if (Offline()) {
        SetMessage(kVenteComptoirHorsConnexion);
        return false;
    }
    QString refus;
    const bool ok = m_connexion->Online([&] {
        // A lost connection is thrown on for Online to handle, which makes ok false. Any other
        // error is caught here and kept in refus, so ok stays true and the kiosk stays online.
        try {
            AnnuleVenteComptoir(m_derniereVente);
        } catch (const EDatabaseError &e) {
            if (e.Kind() == DbErrorKind::CannotConnect)
                throw;
            refus = e.Message();
        } catch (const Exception &e) {
            refus = e.Message();
        }
    });
    // Either failure leaves m_derniereVente as it was, so the cancellation can be asked for again.
    if (!ok || !refus.isEmpty()) {
        if (!ok && m_ecran)
            m_ecran->StatusChanged();
        SetMessage(ok ? QStringLiteral("La vente n'a pas été supprimée : ") + ReplaceLineBreaks(refus)
                      : kVenteComptoirHorsConnexion);
        return false;
    }
    // The year's payments the kiosk holds still have the payment: read again.
    if (m_ecole)
        m_ecole->ReleaseRepas();
    // Emptied so that the same sale is not cancelled twice.
    m_derniereVente = TVenteEnregistree();
    m_resultat = TResultatAccueil();
    m_resultat.Annulee = true;
    m_compteARebours.Demarre();
    m_invite.Reset();
    m_page = TPageBorne::Accueil;
    if (m_ecran) {
        m_ecran->PageChanged(m_page);
        m_ecran->ResultChanged();
    }
    return true;
}
