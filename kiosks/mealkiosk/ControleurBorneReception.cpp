// The meal kiosk at the collection counter (mode 2): today's reservations of
// the person who scanned, handed over at once ("Info commande") or chosen one
// by one with products added ("Multi Réception").

#include "kiosks/mealkiosk/ControleurBorneRepas.h"

#include "core/Droits.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/TextRoutines.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/DbError.h"
#include "platform/TFileTable.h"
#include "platform/TQuery.h"

#include <QSet>

namespace {

const QString kReceptionHorsConnexion =
    QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion");
const QString kReceptionAucune = QStringLiteral("Cette personne n'a commandé aucun repas pour aujourd'hui");
const QString kReceptionDejaVenu = QStringLiteral("Cette personne est déjà venu chercher son repas");
// A marker, not a text for the screen: GetTodayOrder returns it in place of an order and
// ShowOrderInfo compares against it, then shows kReceptionDejaVenu instead.
const QString kReceptionRepasPris = QStringLiteral("RepasPris");

// "1.234,50": as the meal page shows a balance.
QString ReceptionMontant(Currency montant)
{
    // Worked on the absolute value, so -1,235 rounds away from zero as 1,235 does; the sign is put
    // back in the return. Raw() counts ten-thousandths: 12345000 becomes 123450 centimes, then
    // "1234", then "1.234,50".
    const bool negatif = montant < Currency();
    // Adding 50 before dividing by 100 rounds half a centime up: a raw 12349 gives 123 centimes,
    // 12350 gives 124.
    const std::int64_t centimes = (std::llabs(montant.Raw()) + 50) / 100;
    QString entier = QString::number(centimes / 100);
    // Dots go in from the right so that positions still to come stay valid: "1234567" becomes
    // "1234.567" at 4, then "1.234.567" at 1. Three digits or fewer never enter the loop.
    for (int i = int(entier.size()) - 3; i > 0; i -= 3)
        entier.insert(i, QLatin1Char('.'));
    // An amount that rounds to nothing loses its minus: a raw -49 gives 0 centimes and shows
    // "0,00", not "-0,00". The centimes are padded to two digits, so 5 shows as "05".
    return (negatif && centimes != 0 ? QStringLiteral("-") : QString()) + entier + QLatin1Char(',') +
           QStringLiteral("%1").arg(centimes % 100, 2, 10, QLatin1Char('0'));
}

// Turns the supplement ids of a row into catalogue entries and lets TRepasEleves write them, as
// codes or as labels. Only the supplement ids of r are read, so the caller may leave its other
// fields at their defaults.
QString ReceptionSupplements(const TRepasEleve &r, const TTypesRepas &types, bool codes)
{
    TSupplementsRepas sup{};
    // An id of 0 means no supplement in that slot and is never looked up; the slot stays null and
    // keeps its position.
    for (int i = 0; i < kSupplementsRepas; ++i)
        sup[size_t(i)] = r.TYPE_SUPPLEMENT[size_t(i)] ? types.FindById(r.TYPE_SUPPLEMENT[size_t(i)]) : nullptr;
    return codes ? TRepasEleves::GetCodesSupplements(sup)
                 : TRepasEleves::GetLibellesSupplements(sup).trimmed();
}

} // namespace

// Stands in for the label when the type of a reservation is not found in the catalogue.
// HandleReception quotes the same constant in its warning, so the message and the line shown
// agree.
const QString kReceptionTypeInconnu = QStringLiteral("Repas retiré du catalogue");

// Reads all reservations of one person for one day, taken or not, in the order of their ids;
// callers sort out the taken ones through Prise. A null db means the main connection. With codes
// set, supplements are written as codes and Numero stays empty.
QList<TReservationDuJour> LitReservationsDuJour(int personId, bool eleve, TDateTime jour, bool codes,
                                                const TTypesRepas &types, TDatabase *db)
{
    TQuery q(db ? db : DataModule1->DBItm);
    // The rows are read by position below: five fixed columns at 0 to 4, then the supplements from
    // 5. A column added among the first five shifts every index after it.
    QString colonnes = QStringLiteral("REPAS_ELEVE_ID, REPAS_TYPE_ID, FLG_REPAS_PRIS, CODE_RANGEE, NUMERO");
    for (int i = 1; i <= kSupplementsRepas; ++i)
        colonnes += QStringLiteral(", TYPE_SUPPLEMENT_%1").arg(i);
    // Pupils and staff share the table, told apart by the column that holds their id. The column
    // name is one of two literals; the id and the day are bound as parameters.
    q.SQL().Add(QStringLiteral("SELECT %1 FROM REPAS_ELEVE WHERE %2 = :iId AND DATE_REPAS = :dJour AND "
                               "FLG_RESERVATION = 1 ORDER BY REPAS_ELEVE_ID")
                    .arg(colonnes, eleve ? QStringLiteral("ELEVE_ID") : QStringLiteral("PERSONNEL_ID")));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(personId);
    // The time is dropped because the query tests DATE_REPAS for equality with a day.
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(jour));
    q.Open();
    QList<TReservationDuJour> liste;
    for (; !q.Eof(); q.Next()) {
        TRepasEleve r;
        // Slot 0 takes column 5, TYPE_SUPPLEMENT_1; slot 1 takes column 6, and so on.
        for (int i = 0; i < kSupplementsRepas; ++i)
            r.TYPE_SUPPLEMENT[size_t(i)] = q.Fields(5 + i).AsInteger();
        TReservationDuJour res;
        res.RepasId = q.Fields(0).AsInteger();
        res.TypeId = q.Fields(1).AsInteger();
        res.Prise = q.Fields(2).AsInteger() == 1;
        // Row code and number run together: "B" and 12 give "B12". An empty code with number 0
        // gives "0", which ShowOrderInfo takes as no number to show.
        if (!codes)
            res.Numero = q.Fields(3).AsString() + QString::number(q.Fields(4).AsInteger());
        // A type gone from the catalogue does not drop the reservation: it stays in the list with
        // family 0 and the replacement label, and can still be handed over.
        const TTypeRepas *t = types.FindById(res.TypeId);
        res.TypeConnu = t != nullptr;
        res.TypeFamille = t ? t->TYPE_FAMILLE : 0;
        res.Texte = t ? t->LIBELLE : kReceptionTypeInconnu;
        const QString sup = ReceptionSupplements(r, types, codes);
        // Codes for a staff member follow the label after a space; labels, and codes for a pupil,
        // follow after " + ".
        if (!sup.isEmpty())
            res.Texte += (codes && !eleve ? QStringLiteral(" ") : QStringLiteral(" + ")) + sup;
        liste << res;
    }
    return liste;
}

// Marks the given rows as taken in one transaction and returns how many really changed. A row
// already taken counts for nothing, and so does an id given twice, since its second update finds
// the flag set. A result below the size of the list is therefore no error; exceptions go to the
// caller, and MarkTaken turns them into messages.
int MarqueReservationsPrises(const QList<int> &repasIds, const TMarquePrise &marque, TDatabase *db)
{
    // Nothing to mark ends here, before the right is checked or a transaction opened.
    if (repasIds.isEmpty())
        return 0;
    ExigeDroit({.Module = ModuleDroit::Repas});
    TSaveTransaction transaction;
    TQuery q(db ? db : DataModule1->DBItm);
    // Conditioned on the row still being free: two counters marking the same
    // person at once mark each row once.
    q.SQL().Add(QStringLiteral("UPDATE REPAS_ELEVE SET FLG_REPAS_PRIS = 1, DATE_REPAS_PRIS = :dPris, "
                               "TYPE_REPAS_PRIS = 1, MACHINE_PRIS = :sMachine, VERSION_QUIO = :sVersion, "
                               "BORNE_ID = :iBorne WHERE REPAS_ELEVE_ID = :iId AND "
                               "COALESCE(FLG_REPAS_PRIS, 0) = 0"));
    int marques = 0;
    for (int id : repasIds) {
        q.ParamByName(QStringLiteral("dPris")).SetAsDateTime(marque.Moment);
        q.ParamByName(QStringLiteral("sMachine")).SetAsString(marque.Machine);
        q.ParamByName(QStringLiteral("sVersion")).SetAsString(marque.Version);
        q.ParamByName(QStringLiteral("iBorne")).SetAsInteger(marque.BorneId);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ExecSQL();
        // Each update touches one row or none: three ids of which one was taken meanwhile give 2.
        marques += q.RowsAffected();
    }
    // Reached only when every update has run; an exception in the loop leaves before the commit.
    transaction.Commit();
    return marques;
}

// ---------------------------------------------------------------- the scan in mode 2

TIssueScan TControleurBorneRepas::HandleReception()
{
    // Both flags may remain from the person before; ValidateOrderInfo chooses its path by
    // m_attributionMode.
    m_attributionMode = false;
    m_basketFromButtons = false;
    // Offline is tested first so that no read is tried without a connection. A failed read ends
    // the same way, because the counter cannot tell what is still to be handed over.
    if (Offline() || !ReadReservations()) {
        SetMessage(kReceptionHorsConnexion);
        ResetToHome();
        return TIssueScan::Refuse;
    }
    // A warning only: the reception goes on with the replacement label. One unknown type is
    // enough, as the message is the same however many there are.
    for (const TReservationDuJour &r : std::as_const(m_reservations))
        if (!r.TypeConnu) {
            SetMessage(QStringLiteral("Un repas réservé n'est plus au catalogue : il est montré comme « %1 ».")
                           .arg(kReceptionTypeInconnu));
            break;
        }
    if (m_ini->Settings.MultiReceptionReservation) {
        BuildMultiReceptionPage();
        SetPage(TPageBorne::MultiReception);
    } else {
        ShowOrderInfo();
        SetPage(TPageBorne::InfoCommande);
    }
    // The page builders announce their data before SetPage; this call repeats it once the new page
    // is current.
    if (m_ecran)
        m_ecran->ReceptionChanged();
    return TIssueScan::Reception;
}

bool TControleurBorneRepas::ReadReservations()
{
    // Emptied before the read, so that a failure cannot leave the reservations of another person
    // on the page.
    m_reservations.clear();
    const bool eleve = m_currentStudent.has_value();
    // Needs a person already identified: without a pupil, the staff member is read unchecked.
    const int id = eleve ? m_currentStudent->Id : m_currentStaff->Id;
    return Etape(TEtapeBorne::RepasPersonne, [&] {
        // Reported with the same error kind as a lost connection, since without an open year there
        // is neither catalogue nor meals to read.
        if (!m_ecole)
            throw EDatabaseError(DbErrorKind::CannotConnect, QStringLiteral("aucune année ouverte"));
        // Meals the kiosk holds may be stale: the counter reads today's rows anew.
        m_ecole->ReleaseRepas();
        m_reservations = LitReservationsDuJour(id, eleve, Clock::Today(), GlobalParams.CODE_REPAS,
                                               *m_ecole->GetTypesRepas());
    });
}

// ---------------------------------------------------------------- "Info commande"

QString TControleurBorneRepas::GetTodayOrder(QString &numero) const
{
    // Three answers: empty when nothing is reserved, the marker kReceptionRepasPris as soon as one
    // reservation is taken, even if others are not, and otherwise the texts joined with " + ". The
    // number is meant only for the third case.
    numero.clear();
    QStringList textes;
    for (const TReservationDuJour &r : m_reservations) {
        if (r.Prise)
            return kReceptionRepasPris;
        textes << r.Texte;
        // One number is kept for the whole order, that of the last row: "B12" then "B13" leaves
        // "B13".
        if (!GlobalParams.CODE_REPAS)
            numero = r.Numero;
    }
    return textes.join(QStringLiteral(" + "));
}

// Fills m_infoCommande from the reservations read before and decides what the button does next:
// hand over the order, or, with REPA_BONUS, attribute a meal to someone who has none left.
// ValidateOrderInfo relies on the ValiderActif and m_attributionMode left here.
void TControleurBorneRepas::ShowOrderInfo()
{
    m_attributionMode = false;
    m_infoCommande = TInfoCommande();
    m_infoCommande.CaptionValider = QStringLiteral("Valider");
    const TAcheteurBorne a = Acheteur();
    if (a.Eleve || a.Personnel) {
        m_infoCommande.Nom = a.Eleve ? a.Eleve->Nom : a.Personnel->Nom;
        m_infoCommande.Prenom = a.Eleve ? a.Eleve->Prenom : a.Personnel->Prenom;
        m_infoCommande.Classe = a.Eleve ? a.Eleve->Classe : QString();
    }
    m_infoCommande.Photo = PhotoOf(m_currentStudent, m_currentStaff);
    QString numero;
    const QString texte = GetTodayOrder(numero);
    // Only an order with no row taken yet can be handed over from this page.
    if (!texte.isEmpty() && texte != kReceptionRepasPris) {
        m_infoCommande.Libelle = texte;
        m_infoCommande.ValiderActif = true;
        if (numero != QStringLiteral("0"))
            m_infoCommande.Numero = numero;
    } else {
        m_infoCommande.LibelleRouge = true;
        m_infoCommande.Libelle = texte.isEmpty() ? kReceptionAucune : kReceptionDejaVenu;
        // With the bonus setting the same button changes its role and its caption;
        // m_attributionMode is what makes ValidateOrderInfo open the meal page instead of marking
        // reservations.
        if (GlobalParams.REPA_BONUS) {
            m_attributionMode = true;
            // No answer keeps the order options as they were.
            if (const auto etat = ::SetOrderOptionState(a, OptionsCommande(m_ini->Settings)))
                m_orderOptionState = *etat;
            m_infoCommande.ValiderActif = true;
            m_infoCommande.CaptionValider = QStringLiteral("Attribuer un repas");
        }
    }
    if (m_ecran)
        m_ecran->ReceptionChanged();
}

bool TControleurBorneRepas::ValidateOrderInfo()
{
    if (!m_infoCommande.ValiderActif)
        return false;
    if (m_attributionMode) {
        // The meal page: what is pressed goes through the rule and is recorded like any order.
        m_basketFromButtons = true;
        OpenMealChoice();
        return true;
    }
    return ConfirmReception();
}

// Marks rows and turns each database failure into a message. True means that the update ran, not
// that it changed anything: callers must still look at marked, which is 0 when another counter was
// faster.
bool TControleurBorneRepas::MarkTaken(const QList<int> &ids, int &marked)
{
    marked = 0;
    if (Offline()) {
        SetMessage(kReceptionHorsConnexion);
        return false;
    }
    TMarquePrise marque;
    marque.Machine = GetComputerNameStr();
    marque.Version = GetVersionApplication();
    marque.BorneId = m_ini->Settings.BorneID;
    try {
        // The moment comes from the server, so that all kiosks stamp by one clock. It is read
        // inside the try because this read can fail as the update can.
        marque.Moment = DataModule1->GetServerDateTime();
        if (m_etapeHook)
            m_etapeHook(TEtapeBorne::Reception);
        marked = MarqueReservationsPrises(ids, marque);
        return true;
    } catch (const EDatabaseError &e) {
        // Only a lost connection switches the kiosk offline; other errors leave it online with the
        // reason shown.
        if (e.Kind() == DbErrorKind::CannotConnect) {
            m_connexion->GoOffline(e.Message());
            if (m_ecran)
                m_ecran->StatusChanged();
            SetMessage(kReceptionHorsConnexion);
        } else {
            SetMessage(QStringLiteral("Les repas n'ont pas été marqués comme pris : ") +
                       ReplaceLineBreaks(e.Message()));
        }
    } catch (const Exception &e) {
        SetMessage(QStringLiteral("Les repas n'ont pas été marqués comme pris : ") + ReplaceLineBreaks(e.Message()));
    }
    return false;
}

// Hands over in one go what is still free in m_reservations. A failed update leaves the page as it
// is for another try; a count of 0 sends the kiosk home.
bool TControleurBorneRepas::ConfirmReception()
{
    QList<int> ids;
    QStringList textes;
    for (const TReservationDuJour &r : std::as_const(m_reservations))
        if (!r.Prise) {
            ids << r.RepasId;
            textes << r.Texte;
        }
    int marques = 0;
    if (!MarkTaken(ids, marques))
        return false;
    if (marques == 0) {
        // Another counter handed them over meanwhile.
        SetMessage(kReceptionDejaVenu);
        ResetToHome();
        return false;
    }
    ShowReceptionResult(textes.join(QStringLiteral(" + ")));
    return true;
}

// Leaves the counter without writing: only the copies in memory are dropped, and the reservations
// stay free in the database.
void TControleurBorneRepas::CancelReception()
{
    m_attributionMode = false;
    m_boutonsReservation.clear();
    m_reservations.clear();
    ResetToHome();
}

void TControleurBorneRepas::ShowReceptionResult(const QString &commande)
{
    // A person must still be set, as the staff member is read unchecked when there is no pupil.
    // Name, balance and photo are all taken before the two resets below, after which nobody is
    // current.
    const TAcheteurBorne a = Acheteur();
    m_resultat = TResultatAccueil();
    m_resultat.Visible = true;
    m_resultat.Nom = a.Eleve ? a.Eleve->Nom : a.Personnel->Nom;
    m_resultat.Prenom = a.Eleve ? a.Eleve->Prenom : a.Personnel->Prenom;
    m_resultat.Classe = a.Eleve ? a.Eleve->Classe : QString();
    m_resultat.Commande = commande;
    m_resultat.Solde = ReceptionMontant(SoldePersonne(a)) + QStringLiteral(" €");
    m_resultat.Photo = PhotoOf(m_currentStudent, m_currentStaff);
    m_currentStudent.reset();
    m_currentStaff.reset();
    m_basket.clear();
    m_ticketItems.clear();
    m_basketFromButtons = false;
    m_boutonsReservation.clear();
    m_reservations.clear();
    m_compteARebours.Demarre();
    // The result appears on the home page: the page is announced first, then the result placed on
    // it.
    m_page = TPageBorne::Accueil;
    if (m_ecran) {
        m_ecran->PageChanged(m_page);
        m_ecran->ResultChanged();
    }
}

// ---------------------------------------------------------------- "Multi Réception"

QList<TReservationDuJour> TControleurBorneRepas::ListTodayReservations() const
{
    // The free reservations, still in id order; each becomes one button of the page.
    QList<TReservationDuJour> liste;
    for (const TReservationDuJour &r : m_reservations)
        if (!r.Prise)
            liste << r;
    return liste;
}

// Gives the number of the last product page, counted from 0 as m_mealScrollPage is; up to 20
// products fit on the first one.
int TControleurBorneRepas::ReceptionProductPages(int products)
{
    if (products <= 20)
        return 0;
    if (products > 160)
        return 1;
    // 21 products give 20 / 20 = 1, 40 give 39 / 20 = 1 and 41 give 2; the minus one keeps a full
    // page from opening an empty one.
    return (products - 1) / 20;
}

// Prepares the page from m_reservations and the current person, starting from an empty basket. It
// serves a fresh scan and also ValidateMultiReception, when the meals went out but the products
// could not be recorded.
void TControleurBorneRepas::BuildMultiReceptionPage()
{
    const TAcheteurBorne a = Acheteur();
    if (const auto etat = ::SetOrderOptionState(a, OptionsCommande(m_ini->Settings)))
        m_orderOptionState = *etat;
    m_ticketItems.clear();
    m_basket.clear();
    m_pave.Ferme();
    m_mealTaken = false;
    m_boutonsReservation.clear();
    for (const TReservationDuJour &r : ListTodayReservations())
        m_boutonsReservation << TBoutonReservation{r.TypeId, r.Texte, r.TypeFamille, false};
    // A single reservation is pressed beforehand; with two or more the choice is left open.
    if (m_boutonsReservation.size() == 1)
        m_boutonsReservation.first().Down = true;
    // The products: the meal page's buttons for the person's category.
    m_basketFromButtons = true;
    BuildMealButtons();
    m_mealScrollPage = 0;
    m_mealScrollPages = ReceptionProductPages(int(m_mealButtons.size()));
    // The only product is pressed beforehand as well, but only if several meals are not allowed
    // and both the catalogue and the person's buttons hold exactly one.
    if (!m_ini->Settings.MultipleRepas && m_cache->TypesRepas().RecordCount() == 1 && m_mealButtons.size() == 1)
        MealButtonClick(m_mealButtons.first().TypeId);
    m_personne = TPersonneAffichee();
    if (a.Eleve || a.Personnel) {
        m_personne.Nom = a.Eleve ? a.Eleve->Nom : a.Personnel->Nom;
        m_personne.Prenom = a.Eleve ? a.Eleve->Prenom : a.Personnel->Prenom;
        m_personne.Classe = a.Eleve ? a.Eleve->Classe : QString();
        m_personne.Solde = ReceptionMontant(SoldePersonne(a)) + QLatin1Char(' ');
    }
    m_personne.Photo = PhotoOf(m_currentStudent, m_currentStaff);
    RefreshTicket();
    if (m_ecran) {
        m_ecran->PersonChanged();
        m_ecran->ReceptionChanged();
    }
}

void TControleurBorneRepas::ReservationButtonClick(int index)
{
    if (index < 0 || index >= m_boutonsReservation.size())
        return;
    m_boutonsReservation[index].Down = !m_boutonsReservation[index].Down;
    if (m_ecran)
        m_ecran->ReceptionChanged();
}

// Marks the reservations behind the pressed buttons. False means that nothing was marked and a
// message is set; true also covers the case of no button pressed.
bool TControleurBorneRepas::MarkChosenMealsTaken()
{
    m_mealTaken = false;
    // The choice passes through the type, because a button keeps a TypeId and no row id. Rows of
    // that type already taken may be in the list: the condition in the UPDATE leaves them alone.
    QSet<int> types;
    for (const TBoutonReservation &b : std::as_const(m_boutonsReservation))
        if (b.Down)
            types.insert(b.TypeId);
    QList<int> ids;
    for (const TReservationDuJour &r : std::as_const(m_reservations))
        if (types.contains(r.TypeId))
            ids << r.RepasId;
    // Products can be added without a reserved meal, so an empty choice is no failure; m_mealTaken
    // stays false.
    if (ids.isEmpty())
        return true;
    int marques = 0;
    if (!MarkTaken(ids, marques))
        return false;
    if (marques == 0) {
        SetMessage(QStringLiteral("Ces repas ont déjà été remis à une autre borne."));
        return false;
    }
    m_mealTaken = true;
    return true;
}

// Returns 0 when all is done, the code of CheckOrderRule when the products are refused, and -1 for
// any other stop. The order matters: the rule is checked before any write, then the meals are
// marked, then the products recorded as a step of their own.
int TControleurBorneRepas::ValidateMultiReception()
{
    if (Offline()) {
        SetMessage(kReceptionHorsConnexion);
        return -1;
    }
    SetMessage(QString());
    BuildBasket();
    // A copy, put back into m_basket just before recording and used again afterwards for the
    // labels.
    const QList<int> produits = m_basket;
    if (!produits.isEmpty()) {
        // Checked before the meals are marked, so that a refusal can truthfully say that nothing
        // was recorded.
        const int regle = CheckOrderRule();
        if (regle != 0) {
            SetMessage(regle == 2 ? QStringLiteral("Le solde est insuffisant pour les produits ajoutés : rien "
                                                   "n'a été enregistré.")
                                  : QStringLiteral("Cette personne a déjà commandé ces produits aujourd'hui : "
                                                   "rien n'a été enregistré."));
            if (regle == 2 && m_ecran)
                m_ecran->InsufficientBalance();
            return regle;
        }
    }
    bool choisi = false;
    QStringList textes;
    for (const TBoutonReservation &b : std::as_const(m_boutonsReservation))
        if (b.Down) {
            choisi = true;
            textes << b.Texte;
        }
    if (!choisi && produits.isEmpty()) {
        SetMessage(QStringLiteral("Vous n'avez sélectionné aucun repas."));
        return -1;
    }
    if (!MarkChosenMealsTaken())
        return -1;
    if (!produits.isEmpty()) {
        m_basket = produits;
        const bool staff = !m_currentStudent;
        if (!RecordBasket(staff)) {
            // The meals were handed over; only the products wait for another try.
            if (m_mealTaken) {
                // What was handed over must not be offered again: the buttons are released,
                // today's rows read anew and the page rebuilt from those still free.
                for (TBoutonReservation &b : m_boutonsReservation)
                    b.Down = false;
                ReadReservations();
                BuildMultiReceptionPage();
            }
            return -1;
        }
        RememberLastOrder(staff);
        // m_mealInfos runs parallel to m_mealButtons, so the index of a button finds its label.
        // The break takes one label per basket entry; a product bought twice is named twice.
        for (int id : produits)
            for (int i = 0; i < m_mealButtons.size(); ++i)
                if (m_mealButtons[i].TypeId == id) {
                    textes << m_mealInfos[i].Libelle;
                    break;
                }
    }
    ShowReceptionResult(textes.join(QStringLiteral(" + ")));
    return 0;
}
