/*
 * Runs a session at a school-meal terminal, from a scanned card back to the scan page, and tells
 * the screen what changed. Start opens the school year and settings; Identify finds a pupil or a
 * staff member, ReadPerson loads what the pages need, and ShowKindPage opens the page for the
 * terminal's kind. Button methods work on page contents held here, judged by free functions given
 * m_personne and m_regles. Confirming and cancelling write under a lock inside a transaction, then
 * refresh the balance and day buttons. During a session either m_eleve or m_personnel is set;
 * ShowPage(Scan) clears both.
 */
#include "kiosks/terminal/ControleurTerminal.h"

#include "core/Droits.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Folders.h"
#include "core/base/NumberRoutines.h"
#include "core/base/SystemActions.h"
#include "core/base/TextRoutines.h"
#include "core/base/TraceLogs.h"
#include "kiosks/Class_RepasMachine.h"
#include "kiosks/Class_Restaurant.h"
#include "kiosks/terminal/JournalActions.h"
#include "kiosks/terminal/PlateformeTerminal.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasServices.h"
#include "meals/Class_TypesRepas.h"
#include "meals/EchangeRepasLmv.h"
#include "meals/JourOuverture.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QLocale>
#include <algorithm>

namespace {

const QString kCtTitreChoix = QStringLiteral("Sélectionnez votre choix ci-dessous");
const QString kCtCarteInconnue = QStringLiteral("Carte non reconnue");
const QString kCtSansInternet = QStringLiteral("Aucune connexion internet. Vous ne pouvez pas réserver.");
// ConnectDatabase compares m_message with this text to recognise its own message, so display and
// comparison must go on using the same constant.
const QString kCtBaseEchouee =
    QStringLiteral("Connexion à la base de données échouée. Voulez vous réessayer ?");
const QString kCtAucunRepas = QStringLiteral("Aucun repas n'est sélectionné");
const QString kCtAucuneDate = QStringLiteral("Aucune date n'est sélectionnée");
const QString kCtNonEnregistre = QStringLiteral("La réservation n'a pas été enregistrée : ");
const QString kCtPlusDePlace =
    QStringLiteral("Il n'y a plus de place pour le %1 : rien n'a été réservé.");
const QString kCtNonAnnulable = QStringLiteral("Cette commande ne peut plus être annulée.");
const QString kCtCommandeDisparue = QStringLiteral("Cette commande n'existe plus.");
const QString kCtAnnulationRefusee = QStringLiteral("L'annulation n'a pas été enregistrée : ");
const QString kCtNonAutorise = QStringLiteral("Vous n'êtes pas autorisé à faire cette action.");
const QString kCtArretRefuse = QStringLiteral("Le système a refusé l'arrêt de la borne.");

// The day buttons all share this tag. A day is picked by its index in the row, and its date is
// read from Jour.
constexpr int kCtTagJour = 10001;
// Stands among the restaurant ids for "ask me at each order". It can be stored as a staff member's
// preference. In m_restaurantChoice it also means that nothing is chosen at the moment, and
// WriteReservations then falls back on the preference.
constexpr int kCtDemanderResto = 99;
// The advisory lock's name space of one person's reservations.
constexpr int kCtVerrouEleve = 0x52450001;
// Kept apart from the pupils' value because a pupil and a staff member can bear the same id: pupil
// 12 and staff member 12 take two different locks.
constexpr int kCtVerrouPersonnel = 0x52450002;

QString CtJourLong(TDateTime jour)
{
    return QLocale(QLocale::French).toString(jour.ToDate(), QStringLiteral("dddd d MMMM"));
}

// Abbreviates the month that CtJourLong writes in full, for day captions such as those of
// ShowLimitedPlaces, which add a second line with the places left.
QString CtJourCourt(TDateTime jour)
{
    return QLocale(QLocale::French).toString(jour.ToDate(), QStringLiteral("dddd d MMM"));
}

QString CtDateTexte(TDateTime jour)
{
    return jour.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
}

QString CtEuros(Currency montant)
{
    return FloatToStr(montant.ToDouble()) + QStringLiteral(" €");
}

// A sandwich and its supplements share one TYPE_REPAS; TYPE_SUPPLEMENT tells them apart, 0 for the
// sandwich itself and 1 to 5 for the kinds of supplement. Null gives false here and in the two
// tests below, so the result of FindById can be passed unchecked.
bool CtEstSandwich(const TTypeRepas *t)
{
    return t && t->TYPE_REPAS == kTypeRepasSandwich && t->TYPE_SUPPLEMENT == 0;
}

bool CtEstSupplement(const TTypeRepas *t)
{
    return t && t->TYPE_REPAS == kTypeRepasSandwich && t->TYPE_SUPPLEMENT >= 1 && t->TYPE_SUPPLEMENT <= 5;
}

// Defined by exclusion: a type that is neither a meal nor in the sandwich family counts as an
// extra, so a newly added TYPE_REPAS value would land on the extras page.
bool CtEstExtra(const TTypeRepas *t)
{
    return t && t->TYPE_REPAS != kTypeRepasRepas && t->TYPE_REPAS != kTypeRepasSandwich;
}

} // namespace

QString TitreGenreTerminal(TGenreTerminal genre)
{
    switch (genre) {
    case TGenreTerminal::Commande:
        return QStringLiteral("Borne de commande");
    case TGenreTerminal::Solde:
        return QStringLiteral("Borne de consultation du solde");
    case TGenreTerminal::Recharge:
        return QStringLiteral("Borne de réapprovisionnement");
    case TGenreTerminal::Autre:
        break;
    }
    return QString();
}

// These bodies do nothing, so a notification that a screen has no use for simply has no effect.
// The controller also tests m_ecran before notifying and can therefore run without a screen.
TEcranTerminal::~TEcranTerminal() = default;
void TEcranTerminal::PageChanged(TPageTerminal) {}
void TEcranTerminal::TitleChanged() {}
void TEcranTerminal::PersonChanged(bool) {}
void TEcranTerminal::MenuChanged() {}
void TEcranTerminal::ChoicePageChanged(TPageTerminal) {}
void TEcranTerminal::OrdersChanged() {}
void TEcranTerminal::RestaurantsChanged() {}
void TEcranTerminal::MessageShown(const QString &) {}
void TEcranTerminal::InternetLost(bool) {}
void TEcranTerminal::QuitRequested() {}

// ---------------------------------------------------------------- start-up

TControleurTerminal::TControleurTerminal(const QString &folder, TEcranTerminal *ecran)
    : m_ecran(ecran), m_folder(folder.isEmpty() ? GetAppDataFolder() : folder),
      m_ini(std::make_unique<KioskIni>(KioskProfile::OrderingTerminal,
                                       m_folder + QStringLiteral("/ParametreRepas.ini"))),
      m_reloadParams([] { DataModule1->LoadParameters(); })
{
    // Both lists get their full size here because later code indexes them without growing them:
    // CollectSupplements writes m_slots by slot number.
    m_slots = QList<int>(kSupplementsRepas, 0);
    // Indexed directly by supplement kind, 1 to 5, which is why it holds six entries and leaves
    // entry 0 unused.
    m_defaultSupplements = QList<int>(6, 0);
}

TControleurTerminal::~TControleurTerminal() = default;

// On failure the reason is left in m_startMessage and false is returned. The order matters: the
// settings need the database, the journal needs the settings, and the platform needs both the
// school and the journal.
bool TControleurTerminal::Start()
{
    m_startMessage.clear();
    if (!ConnectDatabase()) {
        m_startMessage = kCtBaseEchouee;
        return false;
    }
    if (!LoadTerminalSettings())
        return false;
    // Built after the settings because it takes ActiveTraceur from them. Later scans change that
    // switch through LoadTerminalSettings.
    m_journal = std::make_unique<TJournalActions>(Settings().ActiveTraceur, m_folder);
    m_plateforme = std::make_unique<TPlateformeTerminal>(m_ecole.get(), m_journal.get());
    return true;
}

// Reads the school year again and swaps it in, at start-up, after an unknown card and on a retry
// from the message panel. m_eleve and m_personnel came from the school being replaced, so a caller
// must clear them before using them again: Identify does so through FindPerson, MessageOkClick
// through ShowPage(Scan).
bool TControleurTerminal::ConnectDatabase()
{
    try {
        // Built in a local first: if the constructor throws, the school in use, its platform and
        // its closed days all stay as they were.
        auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false,
                                              TDateTime(), std::nullopt, false);
        m_buildTime = Clock::Now();
        // The platform keeps its queue in the year it was given.
        m_plateforme.reset();
        // This pointer was obtained from the school about to be destroyed. ReadPerson fetches it
        // again for the next person.
        m_conges = nullptr;
        m_ecole = std::move(ecole);
        // During Start there is no journal yet, so the platform is left for Start to create; on
        // later reconnections it is rebuilt here.
        if (m_journal)
            m_plateforme = std::make_unique<TPlateformeTerminal>(m_ecole.get(), m_journal.get());
        m_databaseFailed = false;
        // Clears only the messages about the connection. Any other text on the panel is left for
        // the user to read.
        if (m_message == kCtBaseEchouee || m_message.startsWith(QStringLiteral("Tentative de reconnexion")))
            SetMessage(QString());
        return true;
    } catch (const Exception &e) {
        WriteTraceLog(QStringLiteral("Borne de commande : connexion échouée : ") + ReplaceLineBreaks(e.Message()));
    }
    // MessageOkClick reads this flag: while it is set, the OK button means "try again" instead of
    // closing the message.
    m_databaseFailed = true;
    SetMessage(kCtBaseEchouee);
    return false;
}

// Takes the settings from this computer's row in the database, or from the local ini file when
// there is none. It runs at start-up and again at each scan, so a change made by the
// administration takes effect without a restart. On failure m_startMessage holds the text, which
// Identify shows on the panel.
bool TControleurTerminal::LoadTerminalSettings()
{
    KioskSettings &s = m_ini->Settings;
    try {
        TRepasMachines machines;
        const TPosteBorne &poste = m_ini->Poste;
        // The row is looked up by network address and Windows user together. It is reached through
        // the local machines list, so its values are copied and the pointer must not outlive this
        // block.
        if (const TRepasMachine *m = machines.FindMachine(poste.ADRESSE_MAC, poste.USER_WINDOWS)) {
            s.OnlySandwich = m->ONLY_SANDWICH;
            s.ModeBorneCommande = m->MODE_BORNE_COMMANDE;
            s.MultiRepasReservation = m->MULTI_REPAS_RESERVATION;
            s.MultiSupplement = m->MULTI_SUPPLEMENT;
            s.ActiveBoutonWindows = m->ACTIVE_BOUTON_WINDOWS;
            s.SecondeAffichageSolde = m->SECONDE_AFFICHAGE_SOLDE;
            // A row with 0 gets 30 instead; InactivityTick would otherwise end the session at its
            // first call.
            s.SecondeTimeOut = m->SECONDE_TIME_OUT == 0 ? 30 : m->SECONDE_TIME_OUT;
            s.SecondeRefreshEcole = m->SECONDE_REFRESH_ECOLE;
            // A computer the administration knows is always traced.
            s.ActiveTraceur = true;
            m_tailleSupp = m->TAILLE_BTN_SUPP;
            m_restaurantTerminal = m->RESTAURANT_ID;
            m_ini->MachineId = m->Id;
            // Each scan reads the row; it is written only when this computer
            // changed (a new version, another name).
            if (m->NOM_MACHINE != poste.NOM_MACHINE || m->VERSION_QUIO != poste.VERSION_QUIO ||
                m->TYPE_BORNE != kTypeBorneReservation)
                m_ini->MachineId = TRepasMachines::RegisterMachine(poste, kTypeBorneReservation);
        } else {
            // Without a row the ini file decides, and the values that come only from a row are set
            // to 0 so that none remain from an earlier read.
            if (!m_ini->ReadSettings()) {
                m_startMessage = KioskIniErrorText(m_ini->LastError());
                return false;
            }
            m_tailleSupp = 0;
            m_restaurantTerminal = 0;
        }
    } catch (const Exception &e) {
        m_startMessage = KioskIniErrorText(e.Message());
        return false;
    }
    // Null at the first call, since Start creates the journal afterwards with the same switch.
    if (m_journal)
        m_journal->SetActif(s.ActiveTraceur);
    return true;
}

// ---------------------------------------------------------------- state

const KioskSettings &TControleurTerminal::Settings() const
{
    return m_ini->Settings;
}

// The cast relies on the first three values of TGenreTerminal matching modes 0 to 2. Any other
// number, such as 3 or -1, gives Autre instead of an invalid enum value.
TGenreTerminal TControleurTerminal::Genre() const
{
    const int mode = m_ini->Settings.ModeBorneCommande;
    return mode >= 0 && mode <= 2 ? TGenreTerminal(mode) : TGenreTerminal::Autre;
}

// Shares the switch of ChoixMutable; the cast does no harm to constness for callers, who receive a
// const reference.
const TContenuChoix &TControleurTerminal::Choix(TPageTerminal page) const
{
    return const_cast<TControleurTerminal *>(this)->ChoixMutable(page);
}

// Any page other than Repas and Extras gives the sandwich contents, so callers should pass one of
// the three choice pages.
TContenuChoix &TControleurTerminal::ChoixMutable(TPageTerminal page)
{
    switch (page) {
    case TPageTerminal::Repas:
        return m_repas;
    case TPageTerminal::Extras:
        return m_extras;
    default:
        return m_sandwich;
    }
}

// The catalogue belongs to the school, and ReadPerson releases it at each scan. Neither this
// reference nor a TTypeRepas pointer taken from it may be kept from one person to the next; the
// buttons therefore store ids.
TTypesRepas &TControleurTerminal::Types() const
{
    return *m_ecole->GetTypesRepas();
}

Currency TControleurTerminal::Balance() const
{
    return m_personne.Solde;
}

int TControleurTerminal::TariffCategory() const
{
    // The leading :: is needed here and wherever a method shares its name with a free rule
    // function: without it the lookup stops at the method and the call does not match.
    return ::TariffCategory(m_personne, m_regles.TarifParCategorie);
}

bool TControleurTerminal::IsTypeForPerson(const TTypeRepas &type) const
{
    return ::IsTypeForPerson(type, m_personne);
}

bool TControleurTerminal::IsTypeForRestaurant(const TTypeRepas &type) const
{
    return ::IsTypeForRestaurant(type, m_personne, m_regles, m_restaurantTerminal, m_restaurantChoice);
}

// Prices one type, with its supplements, in the person's tariff category. An id that is not in the
// catalogue costs zero, so callers that must refuse an unknown type have to test for it
// themselves.
Currency TControleurTerminal::PriceOf(int typeId, const QList<int> &slots) const
{
    const TTypeRepas *type = Types().FindById(typeId);
    if (!type)
        return Currency();
    TSupplementsRepas supplements{};
    int n = 0;
    // Empty slots are skipped and the rest are packed to the front: ids 0, 12, 0, 15 put 12 in the
    // first supplement and 15 in the second. The bound on n keeps a longer list from running past
    // the array.
    for (int id : slots)
        if (id > 0 && n < kSupplementsRepas)
            supplements[n++] = Types().FindById(id);
    return TRepasEleves::CalculeCout(type, supplements, TariffCategory());
}

void TControleurTerminal::Trace(const QString &text)
{
    if (m_journal)
        m_journal->LogAction(text);
}

void TControleurTerminal::SetTitle(const QString &text)
{
    m_title = text;
    if (m_ecran)
        m_ecran->TitleChanged();
}

// An empty text is also passed on, which is how a message is taken off the panel.
void TControleurTerminal::SetMessage(const QString &text)
{
    m_message = text;
    if (m_ecran)
        m_ecran->MessageShown(text);
}

void TControleurTerminal::ShowMessagePanel(const QString &text)
{
    SetMessage(text);
}

// Going to Scan is what ends a session: the person is forgotten here, whichever button or timer
// led to it. Code that runs after such a call must not use m_eleve or m_personnel without testing
// them.
void TControleurTerminal::ShowPage(TPageTerminal page)
{
    m_inactivite = 0;
    if (page == TPageTerminal::Scan) {
        m_eleve = nullptr;
        m_personnel = nullptr;
        m_personne = TPersonneTerminal();
        if (m_journal)
            m_journal->ClearPerson();
    }
    m_page = page;
    // Told last, so that a screen which reads the controller during the call finds the new page
    // and, on Scan, no person.
    if (m_ecran)
        m_ecran->PageChanged(page);
}

// ---------------------------------------------------------------- identification

TIssueIdentification TControleurTerminal::HandleScanKey(int key, const QString &text)
{
    if (m_ini->Settings.ActiveCapsLock)
        SetCapsLock(false);
    // Until Return or Enter arrives the keys are left to the input field; text is then taken as
    // the whole code.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return TIssueIdentification::Ignore;
    return Identify(text);
}

// Looks among pupils first and then among staff, so a code that fits both opens the pupil's
// account. Card codes are tried only with RFID_REPAS, before the registration numbers. Errors are
// logged and count as not found; Identify then reconnects, and a database that is really down is
// reported there.
bool TControleurTerminal::FindPerson(const QString &code)
{
    m_eleve = nullptr;
    m_personnel = nullptr;
    try {
        if (GlobalParams.RFID_REPAS)
            m_eleve = m_ecole->GetEleveByCodeCarte(code);
        if (!m_eleve)
            m_eleve = m_ecole->GetEleveByMatricule(code);
        if (!m_eleve)
            m_eleve = m_ecole->GetEleveByMatriculeQuio(code);
    } catch (const Exception &e) {
        WriteTraceLog(QStringLiteral("Borne de commande : recherche d'élève : ") + ReplaceLineBreaks(e.Message()));
        // The search goes on among the staff after a failure here, so nothing half found may
        // remain.
        m_eleve = nullptr;
    }
    if (m_eleve)
        return true;
    try {
        TPersonnels *personnels = m_ecole->GetPersonnels();
        TPersonnel *p = nullptr;
        if (GlobalParams.RFID_REPAS)
            p = personnels->FindByCodeCarte(code);
        if (!p)
            p = personnels->FindByMatricule(code);
        // An archived staff member is treated like an unknown card.
        if (p && !p->Archiver)
            m_personnel = p;
    } catch (const Exception &e) {
        WriteTraceLog(QStringLiteral("Borne de commande : recherche du personnel : ") +
                      ReplaceLineBreaks(e.Message()));
        m_personnel = nullptr;
    }
    return m_personnel != nullptr;
}

// Handles one scanned code from the reading of the parameters to the first page. The result tells
// the caller why it stopped; on success it is Eleve or Personnel and the person's page is already
// shown.
TIssueIdentification TControleurTerminal::Identify(const QString &text)
{
    // A second scan that arrives while one is still being handled is dropped, as is any scan
    // before a school year has been read.
    if (m_enCours || !m_ecole)
        return TIssueIdentification::Ignore;
    m_enCours = true;
    // Clears the flag in its destructor, so each of the many returns below, and an exception too,
    // leaves the terminal ready for the next card.
    struct Fin
    {
        bool &drapeau;
        ~Fin() { drapeau = false; }
    } fin{m_enCours};

    m_inactivite = 0;
    try {
        // A failure here is only logged: the scan goes on with the parameters read before.
        if (m_reloadParams)
            m_reloadParams();
    } catch (const Exception &e) {
        WriteTraceLog(QStringLiteral("Borne de commande : paramètres non relus : ") + ReplaceLineBreaks(e.Message()));
    }
    if (!LoadTerminalSettings()) {
        SetMessage(m_startMessage);
        return TIssueIdentification::ErreurBase;
    }
    // Nothing of the last person's restaurant choice may carry over. Scan in m_restaurantAskedBy
    // means that the restaurant question has not been asked yet, and the list of restaurants is
    // dropped so that it is read afresh.
    m_restaurantChoice = 0;
    m_restaurantAskedBy = TPageTerminal::Scan;
    m_allRestaurants.reset();
    // With REPAS_LMV at 3 the connection is required for everyone, before the code is even looked
    // at. With 1 or 2 it is required further down, and only for pupils the platform concerns.
    if (GlobalParams.REPAS_LMV == 3 && m_internet && !m_internet()) {
        m_internetLost = true;
        if (m_ecran)
            m_ecran->InternetLost(true);
        return TIssueIdentification::SansInternet;
    }
    // BuildSandwichPage chooses the default supplements again for the new person; it takes one
    // only where this list holds 0.
    std::fill(m_defaultSupplements.begin(), m_defaultSupplements.end(), 0);
    SetTitle(kCtTitreChoix);
    // Dropped before the search, so that the previous person's rows cannot be used if the code
    // turns out to be unknown.
    m_personMeals.reset();

    const QString code = text.trimmed();
    if (code.isEmpty())
        return TIssueIdentification::CodeVide;

    bool trouve = FindPerson(code);
    if (!trouve && !m_retryDone) {
        // A card given since the year was read: the year once more, then
        // the verdict is final.
        m_retryDone = true;
        // m_retryDone stays set until a card is recognised. A run of unknown cards therefore reads
        // the whole year again once, not once per card.
        ++m_reloads;
        if (!ConnectDatabase())
            return TIssueIdentification::ErreurBase;
        trouve = FindPerson(code);
    }
    if (!trouve) {
        SetMessage(kCtCarteInconnue);
        ShowPage(TPageTerminal::Scan);
        return TIssueIdentification::Inconnu;
    }
    m_retryDone = false;

    try {
        if (m_eleve) {
            if (m_journal)
                m_journal->SetPerson(m_eleve->GetMatricule(), m_eleve->ELEVE_ID);
            Trace(QStringLiteral("Scan de la carte"));
            if (m_plateforme && (GlobalParams.REPAS_LMV == 1 || GlobalParams.REPAS_LMV == 2) &&
                m_plateforme->Concerne(m_eleve) && m_internet && !m_internet()) {
                SetMessage(kCtSansInternet);
                ShowPage(TPageTerminal::Scan);
                return TIssueIdentification::SansInternet;
            }
        } else if (m_journal) {
            m_journal->SetPerson(m_personnel->Matricule, m_personnel->Id);
        }
        // Kept inside the try block together with the platform check: an account that cannot be
        // read completely sends the user back to Scan with a message rather than to a half-filled
        // menu.
        ReadPerson();
    } catch (const Exception &e) {
        WriteTraceLog(QStringLiteral("Borne de commande : identification : ") + ReplaceLineBreaks(e.Message()));
        SetMessage(QStringLiteral("La lecture de votre compte a échoué : ") + ReplaceLineBreaks(e.Message()));
        ShowPage(TPageTerminal::Scan);
        return TIssueIdentification::ErreurBase;
    }
    ShowKindPage();
    return m_eleve ? TIssueIdentification::Eleve : TIssueIdentification::Personnel;
}

// Gathers everything the pages and rules work from, then derives m_personne, the summary handed to
// the free rule functions. Either m_eleve or m_personnel must be set. Errors are left to Identify.
void TControleurTerminal::ReadPerson()
{
    const int annee = GlobalParams.ANNEE;
    // What every page of this person asks: the catalogue and the closed days,
    // read once here.
    m_ecole->ReleaseTypesRepas();
    // Called for its effect: it loads the catalogue now, so that a read error is caught by
    // Identify and not in the middle of building a page.
    Types();
    m_ecole->ReleaseConges();
    m_conges = m_ecole->GetConges();
    // The limits and deadlines are copied once per scan, so one person is judged by the same rules
    // throughout the session.
    m_regles = ReglesDepuisParametres(Settings().ActiveDesactivationRepasSelonSolde);

    if (m_eleve) {
        m_interne = m_eleve->GetEtude().CODE_INTEXT == QStringLiteral("I");
        // The organisation as stored now: the office may have changed it
        // since the year was read.
        m_eleve->FlgOrganisme = m_eleve->GetOrganismeId() != 0;
        // The third argument tells a pupil's rows from a staff member's; the staff branch passes
        // false with its own id.
        m_personMeals = std::make_unique<TRepasElevesReduit>(annee, m_eleve->ELEVE_ID, true, false);
        if (m_plateforme && GlobalParams.REPAS_LMV > 0)
            m_plateforme->ImportPlatformReservations(m_eleve, m_personMeals.get());
        // Taken after the platform's reservations have been imported, because the summary is a
        // snapshot and is not rebuilt later. RefreshBalance updates its balance alone.
        m_personne = PersonneTerminalEleve(*m_eleve, m_interne);
        m_facture = m_eleve->HasOrganisme();
    } else {
        TQuery q(DataModule1->DBItm);
        // As stored now: the office, or another terminal, may have changed
        // them since the year was read.
        q.SQL().Add(QStringLiteral("SELECT FLG_REPAS_GRATUIT, FLG_ACCES_BORNE_TECH, PREFERENCE_RESTO_ID FROM "
                                   "PERSONNEL WHERE PERSONNEL_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(m_personnel->Id);
        q.Open();
        // If no row comes back, the values read with the year are kept.
        if (!q.Eof()) {
            m_personnel->RepasGratuit = q.Fields(0).AsBoolean();
            m_personnel->AccesBorneTech = q.Fields(1).AsBoolean();
            m_personnel->PreferenceRestoId = q.Fields(2).AsInteger();
        }
        m_interne = false;
        m_personMeals = std::make_unique<TRepasElevesReduit>(annee, m_personnel->Id, false, false);
        m_personne = PersonneTerminalPersonnel(*m_personnel);
        m_facture = m_personnel->Facturer;
        // The list is needed at once where staff choose their restaurant, because
        // ShowRestaurantLabel looks the stored preference up in it.
        if (GlobalParams.CH_PER_RES)
            m_allRestaurants = std::make_unique<TAllRestaurant>();
    }
    // Computed from the finished summary and then written back into it, so that rule functions
    // which receive only m_personne know it as well.
    m_sansFrais = ::SansFrais(m_personne, GlobalParams.R_IF_PAYAN, GlobalParams.R_IS_PAYAN);
    m_personne.SansFrais = m_sansFrais;
}

// Opens the session for the person just read, according to the terminal's kind. Selections are
// released first so that no button pressed by the previous person stays down.
void TControleurTerminal::ShowKindPage()
{
    ReleaseSelections();
    m_chosenExtras.clear();
    switch (Genre()) {
    case TGenreTerminal::Solde:
        // Starts the display time that BalanceTick counts.
        m_affichage = 0;
        ShowPerson(false);
        SetTitle(QString());
        ShowPage(TPageTerminal::Solde);
        break;
    case TGenreTerminal::Commande:
        BuildMenu();
        ShowPerson(false);
        // BuildMenu has to come before ShowMenuChoices, which narrows what it finds in m_menu. The
        // choice pages are built in between, ready for the first press.
        RebuildChoicePages();
        ShowMenuChoices();
        ShowPage(TPageTerminal::MenuPrincipal);
        ShowOrderCount();
        ShowRestaurantLabel();
        // A staff member with no preference yet is taken straight to the restaurant page, on top
        // of the menu that was just prepared.
        if (m_personnel && GlobalParams.CH_PER_RES && m_personnel->PreferenceRestoId == 0)
            RestaurantMenuClick();
        break;
    case TGenreTerminal::Recharge:
        BuildMenu();
        ShowPage(TPageTerminal::MenuPrincipal);
        ShowOrderCount();
        ShowPerson(false);
        break;
    case TGenreTerminal::Autre:
        // No page is opened for this kind; the header alone is filled.
        ShowPerson(false);
        break;
    }
}

// With soldeSeul only the balance part of the header is renewed, as after a confirmation, and the
// name, class and photo are kept.
void TControleurTerminal::ShowPerson(bool soldeSeul)
{
    TEnTeteTerminal &h = m_entete;
    h.Titre = TitreGenreTerminal(Genre());
    if (!soldeSeul) {
        // Emptied first: the header outlives the session, and a person without a photo must not
        // appear with the previous one's.
        h.Photo = QImage();
        if (m_eleve) {
            h.Nom = m_eleve->GetNomMajuscule();
            h.Prenom = m_eleve->PRENOM;
            h.Salutation = QStringLiteral("Bonjour ") + m_eleve->PRENOM +
                           (Genre() == TGenreTerminal::Solde ? QString() : QStringLiteral(","));
            h.Classe = m_eleve->Classe ? m_eleve->Classe->GetLibelle() : QString();
            m_eleve->GetPhoto(h.Photo);
        } else if (m_personnel) {
            h.Nom = m_personnel->Nom;
            h.Prenom = m_personnel->Prenom;
            h.Salutation = QStringLiteral("Bonjour ") + m_personnel->Prenom + QStringLiteral(",");
            h.Classe.clear();
            m_personnel->GetPhoto(h.Photo);
        }
    }
    // A person free of charge sees no amount at all, rather than a zero.
    h.Euro = !m_sansFrais && (m_eleve || m_personnel);
    h.Solde = h.Euro ? MontantResume(m_personne.Solde) : QString();
    if (m_ecran)
        m_ecran->PersonChanged(soldeSeul);
}

void TControleurTerminal::RefreshBalance()
{
    // Changes the summary only. ShowPerson(true) has to follow for the header to show the new
    // amount, and the balance rules read the same field.
    m_personne.Solde = m_eleve ? m_eleve->GetSoldeRepas() : m_personnel ? m_personnel->GetSoldeRepas() : Currency();
}

// ---------------------------------------------------------------- main menu

void TControleurTerminal::BuildMenu()
{
    // Sets what the terminal's kind, its settings and the catalogue allow, without regard to the
    // person's rights on meals; ShowMenuChoices narrows that afterwards. The order count and the
    // restaurant label have their own methods.
    TMenuPrincipal &m = m_menu;
    const TGenreTerminal genre = Genre();
    const bool commande = genre == TGenreTerminal::Commande;
    const bool technicien = m_personnel && m_personnel->AccesBorneTech;
    m.Construit = true;
    m.Sandwich = commande;
    m.Commandes = commande;
    m.CommandesEnabled = true;
    m.Recharger = genre == TGenreTerminal::Recharge;
    // Offered to technicians only, and not on a balance terminal. SettingsMenuClick checks the
    // right again.
    m.Parametre = technicien && (commande || m.Recharger);
    m.ChoixRestaurant = commande && m_personnel && GlobalParams.CH_PER_RES;
    const TTypesRepas &types = Types();
    const int repas = types.CountReservableMeals();
    m.RepasVisible = commande && !Settings().OnlySandwich && repas > 0;
    m.RepasCaption.clear();
    if (m.RepasVisible) {
        // With a single reservable meal the button names it, and the meals page then asks only for
        // a date. With two or more the caption stays general and the page shows a choice row.
        if (repas == 1) {
            for (int i = 0; i < types.Count(); ++i)
                if (types.GetItem(i)->TYPE_REPAS == kTypeRepasRepas && types.GetItem(i)->FLG_RESERVATION)
                    m.RepasCaption = QStringLiteral("Réserver ") + types.GetItem(i)->LIBELLE;
        } else {
            m.RepasCaption = QStringLiteral("Réserver un plat");
        }
    }
    m.Extras = commande && types.CountReservableProducts() > 0;
    if (m_ecran)
        m_ecran->MenuChanged();
}

void TControleurTerminal::ShowMenuChoices()
{
    if (Genre() != TGenreTerminal::Commande)
        return;
    const TOffreMenu offre =
        ::ShowMenuChoices(Types(), m_personne, m_regles, m_restaurantTerminal, m_restaurantChoice);
    m_menu.Sandwich = offre.Sandwich;
    // Combined with the earlier value so that OnlySandwich, applied by BuildMenu, still hides the
    // meals. For the same reason this can only switch the button off: BuildMenu has to run again
    // before it can reappear.
    m_menu.RepasVisible = m_menu.RepasVisible && offre.Repas;
    m_menu.CommandesEnabled = offre.Commandes;
    if (!offre.Titre.isEmpty())
        SetTitle(offre.Titre);
    if (m_ecran)
        m_ecran->MenuChanged();
}

void TControleurTerminal::ShowOrderCount()
{
    // After a return to Scan there is no person to count for, and m_personMeals may still be
    // there, so both are tested.
    if (!m_personMeals || !(m_eleve || m_personnel))
        return;
    m_menu.CompteCommandes =
        OrderCountSentence(*m_personMeals, m_personne, m_regles, Clock::Today(), m_conges);
    if (m_ecran)
        m_ecran->MenuChanged();
}

void TControleurTerminal::ShowRestaurantLabel()
{
    // Cleared first, so that a preference of 0 or one missing from the list gives no label.
    m_menu.LibelleRestaurant.clear();
    if (m_personnel && GlobalParams.CH_PER_RES) {
        const int pref = m_personnel->PreferenceRestoId;
        if (pref == kCtDemanderResto)
            m_menu.LibelleRestaurant = QStringLiteral("Me demander à chaque commande");
        else if (pref > 0 && m_allRestaurants)
            if (const TRestaurant *r = m_allRestaurants->FindRestaurant(pref))
                m_menu.LibelleRestaurant = r->LIBELLE;
    }
    if (m_ecran)
        m_ecran->MenuChanged();
}

// Interposes the restaurant page when a staff member wants to be asked at each order. True means
// the page was shown and the caller must stop. Example: Sandwich is pressed, m_restaurantAskedBy
// goes from Scan to Sandwich; choosing restaurant 4 makes RestaurantClick call SandwichMenuClick
// again, which now gets false here and opens its page.
bool TControleurTerminal::AskRestaurantFirst(TPageTerminal page, TContenuChoix &contenu)
{
    if (!m_personnel || !GlobalParams.CH_PER_RES || m_personnel->PreferenceRestoId != kCtDemanderResto ||
        m_restaurantAskedBy != TPageTerminal::Scan)
        return false;
    // Remembers which page to resume and also prevents a second question. Confirming or going back
    // sets it to Scan, so the next order asks again.
    m_restaurantAskedBy = page;
    BuildRestaurantPage(false);
    // The page was built before the restaurant was known; this makes the resumed click build it
    // again for the one chosen.
    contenu.Construite = false;
    ShowPage(TPageTerminal::Restaurant);
    return true;
}

// Opens the sandwich page, which is built again only if something marked it as out of date. The
// supplement row and the confirm button stay hidden until a sandwich and a day are pressed.
void TControleurTerminal::SandwichMenuClick()
{
    m_inactivite = 0;
    if (AskRestaurantFirst(TPageTerminal::Sandwich, m_sandwich))
        return;
    if (!m_sandwich.Construite) {
        BuildSandwichPage();
        RefreshDateButtons(TPageTerminal::Sandwich);
    }
    Trace(QStringLiteral("Appui sur l'affichage des sandwich"));
    SetTitle(QStringLiteral("Choisissez votre sandwich"));
    m_sandwich.RangeeVisible = false;
    m_sandwich.ConfirmerVisible = false;
    std::fill(m_slots.begin(), m_slots.end(), 0);
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Sandwich);
    ShowPage(TPageTerminal::Sandwich);
}

// Opens the meals page in one of two forms. With several reservable meals, presses are released
// and the meal is chosen first; with one meal the days are offered directly.
void TControleurTerminal::MealsMenuClick()
{
    m_inactivite = 0;
    if (AskRestaurantFirst(TPageTerminal::Repas, m_repas))
        return;
    if (!m_repas.Construite) {
        BuildMealsPage();
        RefreshDateButtons(TPageTerminal::Repas);
        ShowPlacesLeft();
    }
    Trace(QStringLiteral("Appui sur l'affichage des repas"));
    std::fill(m_slots.begin(), m_slots.end(), 0);
    const bool plusieurs = Types().CountReservableMeals() > 1;
    if (plusieurs) {
        m_repas.RangeeVisible = false;
        for (TBoutonTerminal &b : m_repas.Choix)
            b.Down = false;
        for (TBoutonTerminal &b : m_repas.Jours)
            b.Down = false;
        // Run with nothing pressed, it reopens what an earlier choice had closed and closes the
        // meals that the balance does not allow.
        ApplyBalanceGuard();
    } else {
        const TTypeRepas *seul = Types().GetFirstReservable();
        // With a single meal there is no meal button to close, so the balance is checked here and
        // the page is not opened if it is too low.
        if (seul && !SoldeAccepte(m_personne, m_regles, PriceOf(seul->Id))) {
            SetMessage(kMessageSoldeInsuffisant);
            return;
        }
    }
    m_repas.ConfirmerVisible = false;
    SetTitle(plusieurs ? QStringLiteral("Choisissez votre repas") : QStringLiteral("Choisissez une date pour votre repas"));
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Repas);
    ShowPage(TPageTerminal::Repas);
}

// Opens the extras page with an empty basket. Unlike meals and sandwiches, extras do not lead to
// the restaurant question.
void TControleurTerminal::ExtrasMenuClick()
{
    m_inactivite = 0;
    if (!m_extras.Construite)
        BuildExtrasPage();
    // Extras follow the order deadlines only with HEUR_EXTRA; CheckConfirmation makes the same
    // distinction.
    if (GlobalParams.HEUR_EXTRA)
        RefreshDateButtons(TPageTerminal::Extras);
    Trace(QStringLiteral("Appui sur l'affichage des extras"));
    SetTitle(QStringLiteral("Choisissez votre extra"));
    m_chosenExtras.clear();
    for (TBoutonTerminal &b : m_extras.Jours)
        b.Down = false;
    m_extras.ConfirmerVisible = false;
    m_extras.Resume.clear();
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Extras);
    ShowPage(TPageTerminal::Extras);
}

void TControleurTerminal::RestaurantMenuClick()
{
    m_inactivite = 0;
    // True adds the entry "ask me at each order", which makes sense for a lasting preference but
    // not for the order in hand.
    BuildRestaurantPage(true);
    SetTitle(QStringLiteral("Choix du restaurant"));
    // Any value other than Sandwich or Repas makes RestaurantClick store the choice as the
    // preference instead of resuming a page.
    m_restaurantAskedBy = TPageTerminal::MenuPrincipal;
    ShowPage(TPageTerminal::Restaurant);
}

// The lines are filled before the page is shown and are rebuilt at each opening, so they follow
// the orders just made and the current time.
void TControleurTerminal::OrdersMenuClick()
{
    Trace(QStringLiteral("Appui sur l'affichage des commandes"));
    FillOrdersPage();
    m_inactivite = 0;
    SetTitle(QStringLiteral("Voici vos commandes"));
    ShowPage(TPageTerminal::Commandes);
}

void TControleurTerminal::SettingsMenuClick()
{
    m_inactivite = 0;
    // The right is checked at the press as well, so opening the page does not depend on the menu
    // having hidden the button.
    if (!m_personnel || !m_personnel->AccesBorneTech) {
        SetMessage(kCtNonAutorise);
        return;
    }
    ShowPage(TPageTerminal::Parametre);
}

void TControleurTerminal::FinishClick()
{
    Trace(QStringLiteral("Appui sur le bouton terminé"));
    ShowPage(TPageTerminal::Scan);
}

void TControleurTerminal::TopUpMenuClick()
{
    m_inactivite = 0;
    if (Genre() != TGenreTerminal::Recharge || !(m_eleve || m_personnel))
        return;
    ShowPage(TPageTerminal::Recharge);
}

// ---------------------------------------------------------------- pages

QList<TBoutonTerminal> TControleurTerminal::DayButtons(const QList<TDateTime> &jours) const
{
    QList<TBoutonTerminal> boutons;
    for (TDateTime jour : jours) {
        TBoutonTerminal b;
        b.Tag = kCtTagJour;
        b.Jour = jour.ToDate();
        b.Caption = CtJourLong(jour);
        b.Hint = CtDateTexte(jour);
        boutons << b;
    }
    return boutons;
}

// Builds all three choice pages for the person just read. On the meals page the places are applied
// after the date rules, because RefreshDateButtons can reopen a day while ShowPlacesLeft only
// closes days.
void TControleurTerminal::RebuildChoicePages()
{
    // The day rows follow the terminal's own clock, the one its deadlines
    // are judged on: a server clock a day apart would offer a day the
    // deadline then judges on another date.
    m_buildTime = Clock::Now();
    BuildSandwichPage();
    RefreshDateButtons(TPageTerminal::Sandwich);
    BuildMealsPage();
    RefreshDateButtons(TPageTerminal::Repas);
    ShowPlacesLeft();
    BuildExtrasPage();
    if (GlobalParams.HEUR_EXTRA)
        RefreshDateButtons(TPageTerminal::Extras);
    // The order lines belong to the previous person; FillOrdersPage makes new ones when the page
    // is opened.
    m_commandes.clear();
}

// Lists the sandwiches this person may reserve here, then the supplements and the days. If no
// sandwich qualifies, the page is left empty, without supplements or days.
void TControleurTerminal::BuildSandwichPage()
{
    TContenuChoix &p = m_sandwich;
    p = TContenuChoix();
    p.Construite = true;
    const TTypesRepas &types = Types();
    const int categorie = TariffCategory();
    // With tariffs by category, a person without a price column has none.
    const bool sansColonne = m_regles.TarifParCategorie && categorie == 0;
    for (int i = 0; i < types.Count() && !sansColonne; ++i) {
        const TTypeRepas *t = types.GetItem(i);
        if (!CtEstSandwich(t) || !t->FLG_RESERVATION || t->FLG_OBSOLETE || !IsTypeForPerson(*t) ||
            !IsTypeForRestaurant(*t))
            continue;
        TBoutonTerminal b;
        b.Tag = t->Id;
        b.TypeRepas = t->TYPE_REPAS;
        b.Caption = ::ShowMealPrices(*t, categorie, m_sansFrais, m_regles.TarifParCategorie);
        p.Choix << b;
    }
    if (!p.Choix.isEmpty()) {
        // The outer loop puts the buttons in order of kind, whatever their order in the catalogue.
        // Obsolete supplements are left out.
        for (int kind = 1; kind <= 5; ++kind) {
            QList<const TTypeRepas *> groupe;
            for (int i = 0; i < types.Count(); ++i) {
                const TTypeRepas *t = types.GetItem(i);
                if (CtEstSupplement(t) && t->TYPE_SUPPLEMENT == kind && !t->FLG_OBSOLETE)
                    groupe << t;
            }
            // Only kind 1 can be sorted by code. The sort is stable, so supplements with equal
            // codes keep their catalogue order.
            if (kind == 1 && GlobalParams.CODE_REPAS)
                std::stable_sort(groupe.begin(), groupe.end(),
                                 [](const TTypeRepas *a, const TTypeRepas *b) { return a->CODE < b->CODE; });
            for (const TTypeRepas *t : groupe) {
                TBoutonTerminal b;
                b.Tag = t->Id;
                b.Hint = QStringLiteral("1");
                b.TypeRepas = t->TYPE_REPAS;
                b.TypeSupplement = t->TYPE_SUPPLEMENT;
                b.Caption = t->LIBELLE;
                // One default per kind: the first flagged supplement wins and later ones start
                // unpressed. The id is kept so that ReleaseSelections can press the same button
                // again.
                if (t->FLG_DEFAUT_SUPPLEMENT && !m_defaultSupplements[kind]) {
                    b.Down = true;
                    m_defaultSupplements[kind] = t->Id;
                }
                p.Supplements << b;
            }
        }
        p.Jours = DayButtons(JoursCommande(m_regles, Clock::Now(), m_conges));
    }
    p.RangeeVisible = false;
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Sandwich);
}

// Builds the meal row and the days. The row stays empty when fewer than two meals can be reserved;
// MealDayClick and ConfirmMealsClick then take the single meal from the catalogue themselves.
void TControleurTerminal::BuildMealsPage()
{
    TContenuChoix &p = m_repas;
    p = TContenuChoix();
    p.Construite = true;
    const TTypesRepas &types = Types();
    const int categorie = TariffCategory();
    if (types.CountReservableMeals() > 1) {
        for (int i = 0; i < types.Count(); ++i) {
            const TTypeRepas *t = types.GetItem(i);
            if (t->TYPE_REPAS != kTypeRepasRepas || !t->FLG_RESERVATION || t->FLG_OBSOLETE ||
                !IsTypeForPerson(*t) || !IsTypeForRestaurant(*t))
                continue;
            TBoutonTerminal b;
            b.Tag = t->Id;
            b.TypeRepas = t->TYPE_REPAS;
            b.TypeFamille = t->TYPE_FAMILLE;
            b.Caption = ::ShowMealPrices(*t, categorie, m_sansFrais, m_regles.TarifParCategorie);
            p.Choix << b;
        }
        p.RangeeVisible = false;
    }
    p.Jours = DayButtons(JoursCommande(m_regles, Clock::Now(), m_conges));
    // The short caption is used where places per service are counted; ShowPlacesLeft replaces it
    // on the days for which a count exists.
    if (m_regles.PlacesParService > 0)
        for (TBoutonTerminal &b : p.Jours)
            b.Caption = CtJourCourt(TDateTime::FromDate(b.Jour));
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Repas);
}

// Lists what is neither meal nor sandwich. The days come from the same rule as on the other pages,
// but they are checked against the deadlines only when HEUR_EXTRA is set.
void TControleurTerminal::BuildExtrasPage()
{
    TContenuChoix &p = m_extras;
    p = TContenuChoix();
    p.Construite = true;
    const TTypesRepas &types = Types();
    const int categorie = TariffCategory();
    for (int i = 0; i < types.Count(); ++i) {
        const TTypeRepas *t = types.GetItem(i);
        if (!CtEstExtra(t) || !t->FLG_RESERVATION || t->FLG_OBSOLETE || !IsTypeForPerson(*t) ||
            !IsTypeForRestaurant(*t))
            continue;
        TBoutonTerminal b;
        b.Tag = t->Id;
        b.TypeRepas = t->TYPE_REPAS;
        b.TypeFamille = t->TYPE_FAMILLE;
        b.Caption = ::ShowMealPrices(*t, categorie, m_sansFrais, m_regles.TarifParCategorie);
        p.Choix << b;
    }
    p.Jours = DayButtons(JoursCommande(m_regles, Clock::Now(), m_conges));
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Extras);
}

void TControleurTerminal::BuildRestaurantPage(bool demander)
{
    m_restaurants.clear();
    // Identify drops the list at each scan, so it is read at most once per session, on first need.
    if (!m_allRestaurants)
        m_allRestaurants = std::make_unique<TAllRestaurant>();
    for (int i = 0; i < m_allRestaurants->Count(); ++i) {
        const TRestaurant *r = m_allRestaurants->GetRestaurant(i);
        TBoutonTerminal b;
        b.Tag = r->Id;
        b.Caption = r->LIBELLE;
        m_restaurants << b;
    }
    // A pseudo-restaurant whose tag is the sentinel: RestaurantClick stores it like any other id.
    if (demander) {
        TBoutonTerminal b;
        b.Tag = kCtDemanderResto;
        b.Caption = QStringLiteral("Me le demander à chaque commande");
        m_restaurants << b;
    }
    if (m_ecran)
        m_ecran->RestaurantsChanged();
}

// ---------------------------------------------------------------- rules on the pages

void TControleurTerminal::RefreshDateButtons(TPageTerminal page)
{
    if (!(m_eleve || m_personnel) || !m_personMeals)
        return;
    TContenuChoix &p = ChoixMutable(page);
    // The page must be one of the three choice pages. ChoixMutable and this mapping treat other
    // values differently, the first as sandwiches and the second as extras.
    const TPageChoix genre = page == TPageTerminal::Sandwich ? TPageChoix::Sandwich
                             : page == TPageTerminal::Repas  ? TPageChoix::Repas
                                                             : TPageChoix::Extras;
    const TDateTime maintenant = Clock::Now();
    const TTypesRepas &types = Types();
    for (TBoutonTerminal &b : p.Jours) {
        const TDateTime jour = TDateTime::FromDate(b.Jour);
        // The person's rows were read at the scan and follow every write of
        // this terminal; the confirmation asks the database again.
        bool reserve = false;
        // The day counts as taken when a reservation for a principal type falls on it; supplements
        // or extras alone do not count unless IsPrincipal says so. The search stops at the first
        // match.
        for (int i = 0; i < m_personMeals->Count() && !reserve; ++i) {
            const TRepasEleve *r = m_personMeals->GetItem(i);
            const TTypeRepas *t = types.FindById(r->REPAS_TYPE_ID);
            reserve = r->FLG_RESERVATION && DateOnly(r->DATE_REPAS) == jour && t && t->IsPrincipal();
        }
        const bool ouvert = ::RefreshDateButtons(m_personne, m_regles, genre, jour, reserve, maintenant);
        // The state is set both ways: an open day becomes usable again even if places or balance
        // had closed it. ShowPlacesLeft, ShowLimitedPlaces and the balance guard must therefore
        // run after this method.
        b.Enabled = ouvert;
        b.Actif = ouvert;
        if (!ouvert)
            b.Down = false;
    }
    if (m_ecran)
        m_ecran->ChoicePageChanged(page);
}

void TControleurTerminal::ShowPlacesLeft()
{
    // Applies to pupils only, and only when places per service are limited. It closes full days
    // and never reopens one, so it relies on RefreshDateButtons having run before.
    if (!m_eleve || m_regles.PlacesParService <= 0)
        return;
    const int service = m_personne.NumeroService;
    for (TBoutonTerminal &b : m_repas.Jours) {
        const TDateTime jour = TDateTime::FromDate(b.Jour);
        const TPlacesJour places =
            ::ShowPlacesLeft(m_personne, m_regles, jour, m_ecole->GetPlacesRepasRestantes(service, jour));
        // A day without a count keeps the caption and state it already has.
        if (!places.Comptees)
            continue;
        b.Caption = places.Legende;
        if (places.Ferme) {
            b.Enabled = false;
            b.Actif = false;
            b.Down = false;
        }
    }
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Repas);
}

QList<TDateTime> TControleurTerminal::PressedDays(TPageTerminal page) const
{
    QList<TDateTime> jours;
    for (const TBoutonTerminal &b : Choix(page).Jours)
        if (b.Down)
            jours << TDateTime::FromDate(b.Jour);
    return jours;
}

// Buttons hold ids, so a pressed one whose type is no longer in the catalogue is left out of the
// result.
QList<TTypeRepas *> TControleurTerminal::PressedTypes(TPageTerminal page) const
{
    QList<TTypeRepas *> types;
    for (const TBoutonTerminal &b : Choix(page).Choix)
        if (b.Down)
            if (TTypeRepas *t = Types().FindById(b.Tag))
                types << t;
    return types;
}

// Judges all pressed types against all pressed days together; an empty refusal text means they are
// available. The caller decides which button to release after a refusal.
bool TControleurTerminal::CheckDayAvailability(TPageTerminal page)
{
    QList<const TTypeRepas *> types;
    for (TTypeRepas *t : PressedTypes(page))
        types << t;
    const QString refus = ::CheckDayAvailability(types, PressedDays(page));
    if (refus.isEmpty())
        return true;
    SetMessage(refus);
    return false;
}

// Recomputes the state of the meals page after each press. The steps build on one another: dates
// reopen the row, captions are reset, places and limited meals close days, and only then does the
// balance decide about what remains.
void TControleurTerminal::ApplyBalanceGuard()
{
    RefreshDateButtons(TPageTerminal::Repas);
    // Takes the count written by ShowLimitedPlaces off the captions, for the case where the
    // limited meal is no longer pressed. ShowPlacesLeft comes next and may write its own caption.
    if (GlobalParams.NBR_RESER2 != 0 && !Settings().MultiRepasReservation && m_eleve)
        for (TBoutonTerminal &b : m_repas.Jours)
            b.Caption = CtJourCourt(TDateTime::FromDate(b.Jour));
    ShowPlacesLeft();
    for (const TBoutonTerminal &b : std::as_const(m_repas.Choix))
        if (b.Down)
            ShowLimitedPlaces(b.Tag);
    QList<TBoutonType> boutons;
    for (const TBoutonTerminal &b : m_repas.Choix)
        if (const TTypeRepas *t = Types().FindById(b.Tag))
            boutons << TBoutonType{t, b.Down};
    int jours = 0;
    // A pressed button counts as 1. Days that the steps above have just released are no longer
    // included.
    for (const TBoutonTerminal &b : m_repas.Jours)
        jours += b.Down;
    const TGardeSolde garde = ::ApplyBalanceGuard(m_personne, m_regles, TariffCategory(), boutons, jours);
    // Pressed meals are skipped so that they stay usable and can be released again; only the
    // unpressed ones open or close with the balance.
    for (TBoutonTerminal &b : m_repas.Choix) {
        if (b.Down)
            continue;
        const bool ferme = garde.TypesFermes.contains(b.Tag);
        b.Enabled = !ferme;
        b.Actif = !ferme;
    }
    // The days already pressed stay as they are, since the total accepted so far includes them; no
    // further day can be added.
    if (garde.JoursLibresFermes)
        for (TBoutonTerminal &b : m_repas.Jours)
            if (!b.Down) {
                b.Enabled = false;
                b.Actif = false;
            }
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Repas);
}

// The school-wide places of a limited meal, over the day row that
// RefreshDateButtons and ShowPlacesLeft just made.
void TControleurTerminal::ShowLimitedPlaces(int typeId)
{
    // Has an effect only for pupils, with NBR_RESER2 set and one meal per reservation. Other meals
    // than those flagged FLG_LIMITATION leave the row untouched.
    if (GlobalParams.NBR_RESER2 == 0 || Settings().MultiRepasReservation || !m_eleve)
        return;
    const TTypeRepas *type = Types().FindById(typeId);
    if (!type || !type->FLG_LIMITATION)
        return;
    for (TBoutonTerminal &b : m_repas.Jours) {
        const int places = m_ecole->GetPlacesRepasLimitesRestantes(TDateTime::FromDate(b.Jour));
        // The second line holds the count, singular below 2: 5 gives "5 disponibles", 1 gives "1
        // disponible", and 0 gives "0 disponible" on a day that is then closed.
        b.Caption = CtJourCourt(TDateTime::FromDate(b.Jour)) + QStringLiteral("\r\n") + QString::number(places) +
                    (places < 2 ? QStringLiteral(" disponible") : QStringLiteral(" disponibles"));
        if (places <= 0) {
            b.Enabled = false;
            b.Actif = false;
            b.Down = false;
        }
    }
}

void TControleurTerminal::ClearSummaryLabels()
{
    m_sandwich.Resume.clear();
    m_repas.Resume.clear();
    m_extras.Resume.clear();
}

// Shows the cost of the pressed choices and the balance that would remain. Two pressed days and a
// meal at 4.50 make 9.00, which leaves 11.00 of a balance of 20.00. The amounts are for display;
// nothing is booked here.
void TControleurTerminal::ShowSelectionCost(TPageTerminal page)
{
    TContenuChoix &p = ChoixMutable(page);
    p.Resume.clear();
    // The old summary has already been cleared, so a person outside the balance guard sees none.
    if (!Settings().ActiveFacture || HorsGardeSolde(m_personne))
        return;
    Currency somme;
    bool choisi = false;
    for (const TBoutonTerminal &b : p.Choix)
        if (b.Down) {
            somme += PriceOf(b.Tag);
            choisi = true;
        }
    if (!choisi)
        return;
    // Before a day is pressed the cost is shown for one day, so that choosing a meal gives a price
    // at once.
    const int jours = std::max<int>(1, int(PressedDays(page).size()));
    const Currency total = somme * jours;
    p.Resume << QStringLiteral("- ") + MontantResume(total) << QStringLiteral("--------")
             << MontantResume(m_personne.Solde - total);
}

// Recomputes the summary of the chosen extras. An id can occur several times in m_chosenExtras,
// once per press, and each occurrence is charged.
bool TControleurTerminal::ShowExtrasSummary()
{
    std::fill(m_slots.begin(), m_slots.end(), 0);
    QList<const TTypeRepas *> choisis;
    for (const QString &id : std::as_const(m_chosenExtras))
        if (const TTypeRepas *t = Types().FindById(id.toInt()))
            choisis << t;
    const int jours = std::max<int>(1, int(PressedDays(TPageTerminal::Extras).size()));
    const TResumeExtras resume = ::ShowExtrasSummary(choisis, jours, TariffCategory(), m_personne, m_regles);
    if (resume.Refuse) {
        // A refusal takes back the extra added last, so the basket returns to what it was before
        // the press. The lines of the previous summary stay in place.
        if (!m_chosenExtras.isEmpty())
            m_chosenExtras.removeLast();
        SetMessage(kMessageSoldeInsuffisant);
        return false;
    }
    m_extras.Resume = resume.Lignes;
    m_extras.Resume << QStringLiteral("- ") + MontantResume(resume.Total) << QStringLiteral("--------")
                    << MontantResume(resume.Reste);
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Extras);
    return true;
}

// Returns the three pages to their unpressed state. It changes only the presses; whether a button
// is enabled is left to the rule methods.
void TControleurTerminal::ReleaseSelections()
{
    for (TContenuChoix *p : {&m_sandwich, &m_repas, &m_extras}) {
        for (TBoutonTerminal &b : p->Choix)
            b.Down = false;
        for (TBoutonTerminal &b : p->Jours)
            b.Down = false;
        // Supplements go back to the default of their kind instead of all being released. A kind
        // without a default holds 0 in the list.
        for (TBoutonTerminal &b : p->Supplements)
            b.Down = b.Tag == m_defaultSupplements.value(b.TypeSupplement);
    }
}

// Turns the pressed supplements into slot ids. All slots are rewritten, so one released since the
// last call is emptied. The slots keep ids, and the confirmation looks the types up again.
void TControleurTerminal::CollectSupplements()
{
    QList<TTypeRepas *> enfonces;
    for (const TBoutonTerminal &b : std::as_const(m_sandwich.Supplements))
        if (b.Down)
            if (TTypeRepas *t = Types().FindById(b.Tag))
                enfonces << t;
    const TSupplementsRepas slots = ::CollectSupplements(enfonces);
    for (int i = 0; i < kSupplementsRepas; ++i)
        m_slots[i] = slots[i] ? slots[i]->Id : 0;
}

// ---------------------------------------------------------------- choosing

void TControleurTerminal::SandwichClick(int typeId)
{
    m_inactivite = 0;
    bool trouve = false;
    // One sandwich at a time: pressing one releases the others, and pressing the same one again
    // keeps it down.
    for (TBoutonTerminal &b : m_sandwich.Choix) {
        b.Down = b.Tag == typeId;
        trouve |= b.Down;
    }
    if (!trouve)
        return;
    Trace(QStringLiteral("Appui sur un sandwich"));
    m_sandwich.RangeeVisible = true;
    // Days may already be pressed when the sandwich is changed, so the new one is judged against
    // them and released if it is not available.
    if (!CheckDayAvailability(TPageTerminal::Sandwich))
        for (TBoutonTerminal &b : m_sandwich.Choix)
            b.Down = false;
    ShowSelectionCost(TPageTerminal::Sandwich);
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Sandwich);
}

void TControleurTerminal::SupplementClick(int typeId)
{
    m_inactivite = 0;
    auto it = std::find_if(m_sandwich.Supplements.begin(), m_sandwich.Supplements.end(),
                           [typeId](const TBoutonTerminal &b) { return b.Tag == typeId; });
    if (it == m_sandwich.Supplements.end())
        return;
    const int kind = it->TypeSupplement;
    // With MultiSupplement, kinds 1 and 2 can hold several supplements and a second press releases
    // one. In the other kinds a press replaces the previous choice, so the kind cannot be emptied
    // by pressing its button again.
    if (Settings().MultiSupplement && (kind == 1 || kind == 2)) {
        it->Down = !it->Down;
    } else {
        for (TBoutonTerminal &b : m_sandwich.Supplements)
            if (b.TypeSupplement == kind)
                b.Down = b.Tag == typeId;
    }
    ShowSelectionCost(TPageTerminal::Sandwich);
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Sandwich);
}

void TControleurTerminal::MealClick(int typeId)
{
    m_inactivite = 0;
    auto it = std::find_if(m_repas.Choix.begin(), m_repas.Choix.end(),
                           [typeId](const TBoutonTerminal &b) { return b.Tag == typeId; });
    // The balance guard may have closed this meal; a press on a closed button changes nothing.
    if (it == m_repas.Choix.end() || !it->Enabled)
        return;
    if (Settings().MultiRepasReservation) {
        it->Down = !it->Down;
    } else {
        for (TBoutonTerminal &b : m_repas.Choix)
            b.Down = b.Tag == typeId;
    }
    m_repas.RangeeVisible = true;
    // Releases only the meal just pressed; others chosen earlier with MultiRepasReservation stay
    // down.
    if (!CheckDayAvailability(TPageTerminal::Repas))
        for (TBoutonTerminal &b : m_repas.Choix)
            if (b.Tag == typeId)
                b.Down = false;
    // Has to follow the presses, since both the places of a limited meal and the remaining balance
    // depend on what is down.
    ApplyBalanceGuard();
    ShowSelectionCost(TPageTerminal::Repas);
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Repas);
}

// Counts the person's rows already held for that day, whether reserved or taken, without the
// extras still in the basket.
int TControleurTerminal::ExtrasOfDay(TDateTime jour) const
{
    if (!m_personMeals)
        return 0;
    int n = 0;
    for (int i = 0; i < m_personMeals->Count(); ++i) {
        const TRepasEleve *r = m_personMeals->GetItem(i);
        if (DateOnly(r->DATE_REPAS) == DateOnly(jour) && CtEstExtra(Types().FindById(r->REPAS_TYPE_ID)))
            ++n;
    }
    return n;
}

void TControleurTerminal::ExtraClick(int typeId)
{
    m_inactivite = 0;
    if (!Types().FindById(typeId))
        return;
    // The fullest day among those pressed, today when none is.
    int deja = 0;
    const QList<TDateTime> jours = PressedDays(TPageTerminal::Extras);
    for (TDateTime j : jours)
        deja = std::max(deja, ExtrasOfDay(j));
    if (jours.isEmpty())
        deja = ExtrasOfDay(Clock::Today());
    // The basket size is passed as it is before the new extra joins it.
    if (!ExtraAccepte(m_regles, int(m_chosenExtras.size()), deja)) {
        SetMessage(kMessageMaxExtra);
        return;
    }
    m_chosenExtras << QString::number(typeId);
    ShowExtrasSummary();
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Extras);
}

// The part shared by the three day buttons: it checks the index and the state, toggles the press
// and updates the confirm button. False means nothing changed. The caller still has to judge the
// balance and may release the day again, after which it recomputes ConfirmerVisible.
bool TControleurTerminal::DayClick(TPageTerminal page, int index, const QString &traceTexte)
{
    m_inactivite = 0;
    TContenuChoix &p = ChoixMutable(page);
    if (index < 0 || index >= p.Jours.size() || !p.Jours[index].Enabled)
        return false;
    TBoutonTerminal &jour = p.Jours[index];
    jour.Down = !jour.Down;
    if (jour.Down)
        Trace(traceTexte + CtDateTexte(TDateTime::FromDate(jour.Jour)));
    p.ConfirmerVisible = !PressedDays(page).isEmpty();
    return true;
}

// Days can be pressed before a sandwich; the checks on cost and availability then wait for
// SandwichClick or the confirmation.
void TControleurTerminal::SandwichDayClick(int index)
{
    const QList<TTypeRepas *> sandwich = PressedTypes(TPageTerminal::Sandwich);
    if (!DayClick(TPageTerminal::Sandwich, index, QStringLiteral("Appui sur le bouton date sandwich du ")))
        return;
    TBoutonTerminal &jour = m_sandwich.Jours[index];
    if (jour.Down && !sandwich.isEmpty()) {
        CollectSupplements();
        // The day just pressed is included in the count: a sandwich with supplements at 3.50 and a
        // second day pressed are judged on 7.00.
        const Currency cout = PriceOf(sandwich.first()->Id, m_slots) * PressedDays(TPageTerminal::Sandwich).size();
        if (!SoldeAccepte(m_personne, m_regles, cout)) {
            jour.Down = false;
            SetMessage(kMessageSoldeInsuffisant);
        } else if (!CheckDayAvailability(TPageTerminal::Sandwich)) {
            jour.Down = false;
        }
    }
    m_sandwich.ConfirmerVisible = !PressedDays(TPageTerminal::Sandwich).isEmpty();
    ShowSelectionCost(TPageTerminal::Sandwich);
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Sandwich);
}

// With nothing chosen among several meals the press is ignored. Otherwise the day is toggled first
// and taken back if the balance or the availability refuses it.
void TControleurTerminal::MealDayClick(int index)
{
    QList<TTypeRepas *> types = PressedTypes(TPageTerminal::Repas);
    // With a single reservable meal there is no choice row and so nothing pressed on it; the meal
    // comes from the catalogue.
    if (Types().CountReservableMeals() < 2)
        if (TTypeRepas *seul = Types().GetFirstReservable())
            types = {seul};
    if (types.isEmpty())
        return;
    if (!DayClick(TPageTerminal::Repas, index, QStringLiteral("Appui sur le bouton date repas du ")))
        return;
    TBoutonTerminal &jour = m_repas.Jours[index];
    if (jour.Down) {
        Currency cout;
        for (const TTypeRepas *t : std::as_const(types))
            cout += PriceOf(t->Id);
        cout = cout * PressedDays(TPageTerminal::Repas).size();
        if (!SoldeAccepte(m_personne, m_regles, cout)) {
            jour.Down = false;
            SetMessage(kMessageSoldeInsuffisant);
        } else {
            QList<const TTypeRepas *> choisis(types.begin(), types.end());
            // Only the new day is checked here, because the others were checked when they were
            // pressed. ConfirmMealsClick checks them all again.
            const QString refus = ::CheckDayAvailability(choisis, {TDateTime::FromDate(jour.Jour)});
            if (!refus.isEmpty()) {
                jour.Down = false;
                SetMessage(refus);
            }
        }
    }
    m_repas.ConfirmerVisible = !PressedDays(TPageTerminal::Repas).isEmpty();
    ApplyBalanceGuard();
    ShowSelectionCost(TPageTerminal::Repas);
}

void TControleurTerminal::ExtraDayClick(int index)
{
    // Tested here as well as in DayClick, because the row is indexed before DayClick is called.
    if (index < 0 || index >= m_extras.Jours.size())
        return;
    if (m_chosenExtras.isEmpty()) {
        m_extras.Jours[index].Down = false;
        SetMessage(kMessageAucunExtra);
        return;
    }
    if (!DayClick(TPageTerminal::Extras, index, QStringLiteral("Appui sur le bouton date extra du ")))
        return;
    TBoutonTerminal &jour = m_extras.Jours[index];
    if (jour.Down) {
        Currency somme;
        for (const QString &id : std::as_const(m_chosenExtras))
            somme += PriceOf(id.toInt());
        const Currency cout = somme * PressedDays(TPageTerminal::Extras).size();
        // The cost goes in as the separate amount for extras, with nothing for principal meals, as
        // in the confirmation.
        if (!SoldeAccepte(m_personne, m_regles, Currency(), cout)) {
            jour.Down = false;
            SetMessage(kMessageSoldeInsuffisant);
        } else if (!ExtraAccepte(m_regles, int(m_chosenExtras.size()) - 1,
                                 ExtrasOfDay(TDateTime::FromDate(jour.Jour)))) {
            // ExtraAccepte expects the number chosen before the extra being judged. ExtraClick
            // passes the size before adding, so one is taken off here: with three extras in the
            // basket, both calls pass 2 for the third.
            jour.Down = false;
            SetMessage(kMessageMaxExtra);
        }
    }
    m_extras.ConfirmerVisible = !PressedDays(TPageTerminal::Extras).isEmpty();
    ShowExtrasSummary();
    if (m_ecran)
        m_ecran->ChoicePageChanged(TPageTerminal::Extras);
}

// ---------------------------------------------------------------- confirming

bool TControleurTerminal::CheckConfirmation(const QList<TLigneReservation> &lignes, Currency principal,
                                            Currency extras)
{
    // Callers have already made sure that something is chosen, so an empty list here can only mean
    // that no day is pressed.
    if (lignes.isEmpty()) {
        SetMessage(kCtAucuneDate);
        return false;
    }
    if (!SoldeAccepte(m_personne, m_regles, principal, extras)) {
        SetMessage(kMessageSoldeInsuffisant);
        return false;
    }
    // The page may have stood open past the deadline.
    const TDateTime maintenant = Clock::Now();
    // One late line refuses the whole confirmation. Extras are exempt from the deadline unless
    // HEUR_EXTRA is set.
    for (const TLigneReservation &l : lignes)
        if (DelaiDepasse(m_personne, m_regles, l.Jour, maintenant) &&
            (!CtEstExtra(l.Type) || GlobalParams.HEUR_EXTRA)) {
            SetMessage(kMessageChoixDepasse);
            return false;
        }
    return true;
}

// Must be called inside an open transaction, before the rows are checked or written.
// WriteReservations, WriteExtras and CancelOrderClick all come through here, so they take the two
// locks in the same order.
void TControleurTerminal::TakePersonLock()
{
    TDatabase &db = *DataModule1->DBItm;
    PrendVerrouArgent(db);
    const QString sql = db.Dialect().KeyLockSql();
    // A database dialect without key locks gives no SQL; the lock taken above is then the only
    // one.
    if (sql.isEmpty())
        return;
    TQuery q(&db);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iEspace")).SetAsInteger(m_eleve ? kCtVerrouEleve : kCtVerrouPersonnel);
    q.ParamByName(QStringLiteral("iCle")).SetAsInteger(m_eleve ? m_eleve->ELEVE_ID : m_personnel->Id);
    q.Open();
}

// Writes all the lines or none and returns the rows really added. Lines already reserved are
// skipped, so confirming the same order twice adds nothing and is not an error. Any refusal or
// failure leaves as an exception, whose text the Confirm methods show.
QList<TRepasEleve *> TControleurTerminal::WriteReservations(const QList<TLigneReservation> &lignes)
{
    TRepasEleves &liste = *m_personMeals;
    const int personId = m_eleve ? m_eleve->ELEVE_ID : m_personnel->Id;
    const int kind = m_eleve ? kRepasKindEleve : kRepasKindPersonnel;
    // A free row is one that costs the person nothing and is not billed to an organisation either.
    const bool gratuit = m_sansFrais && !m_facture;
    const int categorie = TariffCategory();
    // A staff member's row names where he eats: the restaurant of the
    // moment, else the one he chose once for all.
    int resto = m_restaurantChoice;
    if (m_personnel && (resto == 0 || resto == kCtDemanderResto) && m_personnel->PreferenceRestoId > 0 &&
        m_personnel->PreferenceRestoId != kCtDemanderResto)
        resto = m_personnel->PreferenceRestoId;
    if (m_eleve)
        resto = m_restaurantTerminal;
    QList<TRepasEleve *> ajoutes;
    try {
        // Nothing is kept unless Commit is reached; the checks on places run inside as well, so
        // that they hold until the rows are written.
        TTransactionArgent transaction;
        TakePersonLock();
        // Inside the lock: a row another terminal wrote meanwhile is seen.
        QList<TLigneReservation> nouvelles;
        for (const TLigneReservation &l : lignes)
            if (!liste.ExisteReservation(personId, l.Type->Id, l.Jour, kind))
                nouvelles << l;
        if (m_eleve && m_regles.PlacesParService > 0)
            for (const TLigneReservation &l : std::as_const(nouvelles))
                if (l.Type->TYPE_REPAS == kTypeRepasRepas &&
                    m_ecole->GetPlacesRepasRestantes(m_personne.NumeroService, l.Jour) <= 0)
                    RefuseArgent(kCtPlusDePlace.arg(CtJourLong(l.Jour)));
        if (m_eleve && GlobalParams.NBR_RESER2 != 0)
            for (const TLigneReservation &l : std::as_const(nouvelles))
                if (l.Type->FLG_LIMITATION && m_ecole->GetPlacesRepasLimitesRestantes(l.Jour) <= 0)
                    RefuseArgent(kCtPlusDePlace.arg(CtJourLong(l.Jour)));
        // Leaves without a commit, since nothing was written, and before a ticket number is drawn.
        // The caller gets an empty list and sends nothing to the platform.
        if (nouvelles.isEmpty())
            return ajoutes;
        // One ticket covers the whole confirmation, while each line gets its own order number
        // below: two meals on three days make one ticket and six order numbers. A negative number
        // means that none could be drawn.
        const int ticket = TRepasEleves::NextNumeroTicket();
        if (ticket < 0)
            throw Exception(QStringLiteral("le numéro de ticket n'a pas pu être tiré"));
        for (const TLigneReservation &l : std::as_const(nouvelles)) {
            const int commande = TRepasEleves::NextNumeroCommande();
            if (commande < 0)
                throw Exception(QStringLiteral("le numéro de commande n'a pas pu être tiré"));
            TRepasEleve *r =
                m_eleve ? liste.AjouteRepasEleve(l.Type, personId, l.Jour, false, l.Slots, gratuit, m_facture, true,
                                                 categorie, resto, ticket, commande, 1)
                        : liste.AjouteRepasPersonnel(l.Type, personId, l.Jour, false, l.Slots, gratuit, true,
                                                     categorie, m_facture, resto, ticket, commande, 1);
            if (!r)
                throw Exception(QStringLiteral("la réservation n'a pas pu être écrite"));
            ajoutes << r;
        }
        transaction.Commit();
    } catch (...) {
        // Rows the rollback took back are no reservation: no later save may
        // write them.
        for (TRepasEleve *r : std::as_const(ajoutes))
            if (liste.Items.contains(r))
                liste.Delete(r);
        // Passed on after the clean-up, so that the Confirm method can show the reason and keep
        // its page open.
        throw;
    }
    return ajoutes;
}

// The counterpart for extras: no existing row is looked for, since the same extra may be taken
// several times on one day. The limit per day is checked under the lock for all lines together,
// before the first row is created.
QList<TRepasEleve *> TControleurTerminal::WriteExtras(const QList<TLigneReservation> &lignes)
{
    TRepasEleves &liste = *m_personMeals;
    const int personId = m_eleve ? m_eleve->ELEVE_ID : m_personnel->Id;
    const int categorie = TariffCategory();
    QList<TRepasEleve *> ajoutes;
    try {
        TTransactionArgent transaction;
        TakePersonLock();
        if (m_regles.MaxExtras > 0) {
            // Groups the lines by day; the conversion to a whole number drops any time of day from
            // the key.
            QHash<qint64, int> parJour;
            for (const TLigneReservation &l : lignes)
                ++parJour[qint64(l.Jour.Value())];
            for (auto it = parJour.cbegin(); it != parJour.cend(); ++it) {
                const TDateTime jour = TDateTime::FromDays(double(it.key()));
                // The rows already stored are added to those asked for: with a limit of 2, one
                // extra on the day and two in the basket make 3, and the whole confirmation is
                // refused.
                if (liste.CountAutresProduits(personId, m_eleve != nullptr, jour) + it.value() > m_regles.MaxExtras)
                    RefuseArgent(kMessageMaxExtra);
            }
        }
        // The reservation date is the server's, while the hour of the row is the terminal's; both
        // are read once so that all rows of one confirmation agree.
        const TDateTime serveur = m_ecole->GetDateServeur();
        const TDateTime heure = Clock::Now();
        for (const TLigneReservation &l : lignes) {
            auto *r = new TRepasEleve;
            // A row belongs either to a pupil or to a staff member, and the other id stays 0.
            r->ELEVE_ID = m_eleve ? personId : 0;
            r->PERSONNEL_ID = m_eleve ? 0 : personId;
            r->REPAS_TYPE_ID = l.Type->Id;
            r->DATE_REPAS = DateOnly(l.Jour);
            r->HEURE_REPAS = heure;
            r->DATE_RESERVATION = serveur;
            r->FLG_RESERVATION = true;
            r->COUT = TRepasEleves::GetTarif(l.Type, categorie);
            liste.Add(r);
            ajoutes << r;
        }
        // One save for all rows, inside the transaction, so a failure on any of them takes them
        // all back.
        liste.Save();
        transaction.Commit();
    } catch (...) {
        // As in WriteReservations, rows that were rolled back must leave the list, or the next
        // Save would write them.
        for (TRepasEleve *r : std::as_const(ajoutes))
            if (liste.Items.contains(r))
                liste.Delete(r);
        throw;
    }
    return ajoutes;
}

// Does nothing for staff, with the platform switched off, or for a pupil it does not concern, so
// callers need not check the last case.
void TControleurTerminal::SendBalance()
{
    if (!m_eleve || !m_plateforme || GlobalParams.REPAS_LMV <= 0 || !m_plateforme->Concerne(m_eleve))
        return;
    m_plateforme->Echange().SendMealBalance(m_eleve);
}

// Checks, writes and reports a sandwich order. True means the order went through and the menu is
// shown again; on false the page stays open with a message, and the cost summary is cleared.
bool TControleurTerminal::ConfirmSandwichClick()
{
    m_inactivite = 0;
    const QList<TTypeRepas *> sandwich = PressedTypes(TPageTerminal::Sandwich);
    if (sandwich.isEmpty()) {
        SetMessage(kCtAucunRepas);
        ClearSummaryLabels();
        return false;
    }
    TTypeRepas *type = sandwich.first();
    CollectSupplements();
    // The slots hold ids, but a reservation line takes the types themselves, so they are looked up
    // in the current catalogue.
    TSupplementsRepas slots{};
    for (int i = 0; i < kSupplementsRepas; ++i)
        slots[i] = m_slots[i] ? Types().FindById(m_slots[i]) : nullptr;
    QList<TLigneReservation> lignes;
    // One line per pressed day, all with the same sandwich and supplements, which is why the cost
    // below is one price times the number of lines.
    for (TDateTime jour : PressedDays(TPageTerminal::Sandwich))
        lignes << TLigneReservation{type, jour, slots};
    const Currency cout = TRepasEleves::CalculeCout(type, slots, TariffCategory()) * lignes.size();
    if (!CheckConfirmation(lignes, cout, Currency())) {
        ClearSummaryLabels();
        return false;
    }
    QList<TRepasEleve *> ecrits;
    try {
        ecrits = WriteReservations(lignes);
    } catch (const Exception &e) {
        SetMessage(kCtNonEnregistre + ReplaceLineBreaks(e.Message()));
        ClearSummaryLabels();
        return false;
    }
    for (const TLigneReservation &l : std::as_const(lignes))
        Trace(QStringLiteral("Validation du sandwich \"") + type->LIBELLE + QStringLiteral("\" pour le ") +
              CtDateTexte(l.Jour));
    // Sent after the transaction has been committed, and only for the rows really written, so the
    // platform never hears of an order that was refused. The balance follows the reservations.
    if (m_eleve && m_plateforme && GlobalParams.REPAS_LMV > 0 && !ecrits.isEmpty()) {
        for (TRepasEleve *r : std::as_const(ecrits))
            m_plateforme->PostPlatformReservation(r, m_personMeals.get());
        SendBalance();
    }
    AfterConfirmation();
    return true;
}

// Works like the sandwich confirmation, but for one or several meals and without supplements.
bool TControleurTerminal::ConfirmMealsClick()
{
    m_inactivite = 0;
    QList<TTypeRepas *> types;
    if (Types().CountReservableMeals() < 2) {
        if (TTypeRepas *seul = Types().GetFirstReservable())
            types << seul;
    } else {
        for (TTypeRepas *t : PressedTypes(TPageTerminal::Repas))
            if (t->TYPE_REPAS != kTypeRepasSandwich)
                types << t;
    }
    if (types.isEmpty()) {
        SetMessage(kCtAucunRepas);
        return false;
    }
    const QList<TDateTime> jours = PressedDays(TPageTerminal::Repas);
    QList<TLigneReservation> lignes;
    Currency cout;
    // Each meal is combined with each day: two meals on three days give six lines, and the cost
    // adds up all six.
    for (TDateTime jour : jours)
        for (TTypeRepas *t : std::as_const(types)) {
            lignes << TLigneReservation{t, jour, {}};
            cout += PriceOf(t->Id);
        }
    if (!CheckConfirmation(lignes, cout, Currency()))
        return false;
    // Asked again for all days together, because the page may have been open for some time since
    // the days were pressed one by one.
    QList<const TTypeRepas *> choisis(types.begin(), types.end());
    const QString refus = ::CheckDayAvailability(choisis, jours);
    if (!refus.isEmpty()) {
        SetMessage(refus);
        return false;
    }
    QList<TRepasEleve *> ecrits;
    try {
        ecrits = WriteReservations(lignes);
    } catch (const Exception &e) {
        SetMessage(kCtNonEnregistre + ReplaceLineBreaks(e.Message()));
        return false;
    }
    for (const TLigneReservation &l : std::as_const(lignes))
        Trace((m_eleve ? QStringLiteral("Validation (élève) du repas \"") : QStringLiteral("Validation (personnel) du repas \"")) +
              l.Type->LIBELLE + QStringLiteral("\" pour le ") + CtDateTexte(l.Jour));
    if (m_eleve && m_plateforme && GlobalParams.REPAS_LMV > 0 && !ecrits.isEmpty()) {
        for (TRepasEleve *r : std::as_const(ecrits))
            m_plateforme->PostPlatformReservation(r, m_personMeals.get());
        SendBalance();
    }
    AfterConfirmation();
    return true;
}

// Writes the basket for each pressed day. The basket is emptied only after a successful write, so
// a refused order can be corrected and confirmed again. Extras are not sent to the platform.
bool TControleurTerminal::ConfirmExtrasClick()
{
    m_inactivite = 0;
    QList<TLigneReservation> lignes;
    Currency cout;
    const QList<TDateTime> jours = PressedDays(TPageTerminal::Extras);
    // An extra chosen twice gives two lines per day, since the basket keeps one entry per press.
    for (const QString &id : std::as_const(m_chosenExtras))
        if (TTypeRepas *t = Types().FindById(id.toInt()))
            for (TDateTime jour : jours) {
                lignes << TLigneReservation{t, jour, {}};
                cout += PriceOf(t->Id);
            }
    // Tested before CheckConfirmation, which would otherwise answer an empty basket with the
    // message about a missing date.
    if (m_chosenExtras.isEmpty()) {
        SetMessage(kMessageAucunExtra);
        return false;
    }
    if (!CheckConfirmation(lignes, Currency(), cout))
        return false;
    try {
        WriteExtras(lignes);
    } catch (const Exception &e) {
        SetMessage(kCtNonEnregistre + ReplaceLineBreaks(e.Message()));
        return false;
    }
    m_chosenExtras.clear();
    AfterConfirmation();
    return true;
}

// Brings the menu and pages up to date after a successful write, without another scan.
void TControleurTerminal::AfterConfirmation()
{
    ReleaseSelections();
    m_sandwich.ConfirmerVisible = m_repas.ConfirmerVisible = m_extras.ConfirmerVisible = false;
    ShowPage(TPageTerminal::MenuPrincipal);
    ShowOrderCount();
    // The balance is read before the header is redrawn and before the dates are judged again,
    // because both use m_personne.
    RefreshBalance();
    ShowPerson(true);
    // The new rows are in m_personMeals by now, so the days just reserved are judged as taken. The
    // places follow for the meals page, as RefreshDateButtons may have reopened a full day.
    RefreshDateButtons(TPageTerminal::Sandwich);
    RefreshDateButtons(TPageTerminal::Repas);
    ShowPlacesLeft();
    SetTitle(kCtTitreChoix);
    // The restaurant was chosen for this order only. With m_restaurantAskedBy back at Scan, a
    // staff member who wants to be asked is asked again at the next one.
    m_restaurantChoice = kCtDemanderResto;
    m_restaurantAskedBy = TPageTerminal::Scan;
    ClearSummaryLabels();
}

// Leaves a choice page without writing anything: presses, basket and restaurant of the moment are
// given up, and the person stays identified. The balance has not changed, so it is not read again.
void TControleurTerminal::ChoiceCancelClick()
{
    m_inactivite = 0;
    Trace(QStringLiteral("Appui sur le bouton \"retour\""));
    m_restaurantChoice = kCtDemanderResto;
    m_restaurantAskedBy = TPageTerminal::Scan;
    ReleaseSelections();
    m_chosenExtras.clear();
    m_sandwich.ConfirmerVisible = m_repas.ConfirmerVisible = m_extras.ConfirmerVisible = false;
    SetTitle(kCtTitreChoix);
    ShowPage(TPageTerminal::MenuPrincipal);
    ShowOrderCount();
    ClearSummaryLabels();
}

// ---------------------------------------------------------------- restaurants

void TControleurTerminal::RestaurantClick(int restaurantId)
{
    // Serves two purposes, told apart by m_restaurantAskedBy: a choice for the order in hand,
    // which resumes the interrupted page, or a lasting preference, which is stored.
    m_inactivite = 0;
    if (restaurantId != 0)
        m_restaurantChoice = restaurantId;
    Trace(QStringLiteral("Appui sur un restaurant"));
    // The resumed click finds m_restaurantAskedBy already set to its own page and therefore does
    // not ask again. Nothing is stored in these two cases.
    switch (m_restaurantAskedBy) {
    case TPageTerminal::Sandwich:
        SandwichMenuClick();
        return;
    case TPageTerminal::Repas:
        MealsMenuClick();
        return;
    default:
        break;
    }
    if (!m_personnel)
        return;
    try {
        // Inside the try block, so a refusal raised as an exception appears as a message like any
        // database error.
        ExigeDroit({.Module = ModuleDroit::Repas});
        TQuery q(DataModule1->DBItm);
        // Conditioned on the choice the terminal read: a preference changed
        // elsewhere meanwhile is not overwritten.
        q.SQL().Add(QStringLiteral("UPDATE PERSONNEL SET PREFERENCE_RESTO_ID = :iResto WHERE PERSONNEL_ID = :iId "
                                   "AND COALESCE(PREFERENCE_RESTO_ID, 0) = :iLu"));
        q.ParamByName(QStringLiteral("iResto")).SetAsInteger(m_restaurantChoice);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(m_personnel->Id);
        q.ParamByName(QStringLiteral("iLu")).SetAsInteger(m_personnel->PreferenceRestoId);
        q.ExecSQL();
        // Example: the terminal read preference 3 and the person chooses 5, but 7 has been stored
        // meanwhile. The condition on 3 matches no row, and 7 is kept.
        if (q.RowsAffected() == 0) {
            SetMessage(QStringLiteral("Le restaurant n'a pas été retenu : votre choix a été changé sur un autre "
                                      "poste entre-temps."));
            return;
        }
        // Changed in memory only once the database has accepted it, both on the staff record and
        // in the summary used by the rules.
        m_personnel->PreferenceRestoId = m_restaurantChoice;
        m_personne.PreferenceRestaurant = m_restaurantChoice;
    } catch (const Exception &e) {
        SetMessage(QStringLiteral("Le restaurant n'a pas été retenu : ") + ReplaceLineBreaks(e.Message()));
        return;
    }
    m_restaurantAskedBy = TPageTerminal::Scan;
    // The pages follow the new restaurant.
    m_sandwich.Construite = m_repas.Construite = m_extras.Construite = false;
    // Only the menu is rebuilt at once; the choice pages are rebuilt when their menu button is
    // next pressed, because they are now marked as not built.
    BuildMenu();
    ShowMenuChoices();
    ShowOrderCount();
    ShowRestaurantLabel();
    SetTitle(kCtTitreChoix);
    ShowPage(TPageTerminal::MenuPrincipal);
}

// Gives up the restaurant question, and with it the page that was waiting for the answer. The
// stored preference is left alone.
void TControleurTerminal::RestaurantCancelClick()
{
    m_inactivite = 0;
    Trace(QStringLiteral("Appui sur le bouton \"retour\""));
    m_restaurantChoice = kCtDemanderResto;
    m_restaurantAskedBy = TPageTerminal::Scan;
    SetTitle(kCtTitreChoix);
    ShowPage(TPageTerminal::MenuPrincipal);
}

// ---------------------------------------------------------------- orders page

bool TControleurTerminal::CanCancelDay(int index, TDateTime jour) const
{
    // The index is the position in the order lines. Only the first line, the nearest day, is
    // subject to the hour limit; later ones can be cancelled without a look at the clock.
    if (index > 0)
        return true;
    const TDateTime maintenant = Clock::Now();
    const TDateTime aujourdhui = DateOnly(maintenant);
    // Pupils marked Fondamental have their own hour limit; staff always use the general one.
    const TDateTime limite = (m_eleve && m_personne.Fondamental) ? m_regles.HeureLimiteFondamental
                                                                  : m_regles.HeureLimite;
    // The limit itself is already too late: with 10:00, 9:59 passes and 10:00 does not.
    const bool passee = maintenant.ToTime() >= limite.ToTime();
    // Without the day-before rule only today is affected: with a limit of 10:00, today's meal can
    // be cancelled until then, and a first line on a later day at any time.
    if (!m_regles.DelaiVeille)
        return !(passee && DateOnly(jour) == aujourdhui);
    // With the day-before rule the first line must be tomorrow's and the limit not yet passed:
    // Tuesday's meal can be cancelled on Monday at 9:59, but not at 10:00, and Monday's own not at
    // all that day.
    return DateOnly(jour) == DateOnly(aujourdhui + 1) && !passee;
}

// Builds one line per opening day, including days without an order, so positions stay in date
// order for CanCancelDay. Several reservations on a day are joined into one text and one amount.
void TControleurTerminal::FillOrdersPage()
{
    m_inactivite = 0;
    m_commandes.clear();
    if (!m_personMeals)
        return;
    const TDateTime aujourdhui = Clock::Today();
    // With Report the list starts at a later Monday instead of today. It covers five opening days
    // when Wednesday is served and four otherwise.
    const TDateTime premier = m_regles.Report ? NextMondayAfterNext(aujourdhui) : aujourdhui;
    const QList<TDateTime> jours =
        NextOpeningDays(premier, m_regles.Mercredi ? 5 : 4, m_conges, m_regles.Mercredi);
    const TTypesRepas &types = Types();
    for (int k = 0; k < jours.size(); ++k) {
        TLigneCommande ligne;
        ligne.Jour = jours[k].ToDate();
        ligne.Caption = CtJourLong(jours[k]);
        QString texte;
        Currency montant;
        int dernier = 0;
        for (int i = 0; i < m_personMeals->Count(); ++i) {
            const TRepasEleve *r = m_personMeals->GetItem(i);
            if (!r->FLG_RESERVATION || DateOnly(r->DATE_REPAS) != jours[k])
                continue;
            const TTypeRepas *t = types.FindById(r->REPAS_TYPE_ID);
            // A type no longer in the catalogue is shown by its id, so the order does not vanish
            // from the line.
            texte += QStringLiteral(" ") + (t ? t->LIBELLE : QString::number(r->REPAS_TYPE_ID));
            for (int s : r->TYPE_SUPPLEMENT)
                if (const TTypeRepas *sup = s ? types.FindById(s) : nullptr)
                    texte += QStringLiteral(" ") + sup->LIBELLE;
            // The row's cost already holds its supplements.
            montant += r->COUT;
            dernier = r->Id;
        }
        // The id of the last row found stands for the whole day; CancelOrderClick uses it to find
        // the date and then deletes all reservations of that day. With no row the line keeps only
        // its date.
        if (dernier) {
            ligne.Contenu = texte + (m_sansFrais ? QString() : QStringLiteral("\r\n") + CtEuros(montant));
            ligne.RepasId = dernier;
            ligne.Annulable = CanCancelDay(k, jours[k]);
            // The restaurant is named for staff who choose it, from the second line on. It is the
            // one of the row that stands for the day.
            if (m_personnel && GlobalParams.CH_PER_RES && k > 0) {
                const TRepasEleve *r = m_personMeals->FindById(dernier);
                if (!m_allRestaurants)
                    m_allRestaurants = std::make_unique<TAllRestaurant>();
                if (const TRestaurant *resto = r ? m_allRestaurants->FindRestaurant(r->RESERVATION_FOR_RESTO_ID) : nullptr)
                    ligne.Restaurant = resto->LIBELLE;
            }
        }
        m_commandes << ligne;
    }
    if (m_ecran)
        m_ecran->OrdersChanged();
}

void TControleurTerminal::OrderDayClick()
{
    m_inactivite = 0;
    // Where the setting turns this off, a press on a day in the order list does nothing beyond
    // resetting the inactivity count.
    if (Settings().DesactiveDateSandwich)
        return;
    SandwichMenuClick();
}

// Cancels all reservations of the day that the given row belongs to, except meals already taken.
// Database first, then the platform, then the screen. False comes with a message, except when no
// rows are loaded.
bool TControleurTerminal::CancelOrderClick(int repasId)
{
    m_inactivite = 0;
    if (!m_personMeals)
        return false;
    int index = -1;
    // Lines already cancelled are passed over, so a second press on the same order is answered as
    // an order that no longer exists.
    for (int k = 0; k < m_commandes.size(); ++k)
        if (m_commandes[k].RepasId == repasId && !m_commandes[k].Annulee)
            index = k;
    const TRepasEleve *choisi = m_personMeals->FindById(repasId);
    if (index < 0 || !choisi) {
        SetMessage(kCtCommandeDisparue);
        return false;
    }
    // Copied now, because the chosen row is itself among those deleted below and must not be read
    // afterwards.
    const TDateTime jour = DateOnly(choisi->DATE_REPAS);
    // The line may have been shown before the deadline passed.
    if (!m_commandes[index].Annulable || !CanCancelDay(index, jour)) {
        // The button is switched off along with the refusal, so the line shows the deadline that
        // has passed.
        m_commandes[index].Annulable = false;
        SetMessage(kCtNonAnnulable);
        if (m_ecran)
            m_ecran->OrdersChanged();
        return false;
    }
    TRepasEleves &liste = *m_personMeals;
    const int personId = m_eleve ? m_eleve->ELEVE_ID : m_personnel->Id;
    QList<TRepasEleve> supprimes;
    QStringList traces;
    try {
        TTransactionArgent transaction;
        TakePersonLock();
        const TDateTime maintenant = Clock::Now();
        const QString machine = GetComputerNameStr();
        // Runs backwards because Delete shortens the list: the positions still to be visited do
        // not move.
        for (int i = liste.Count() - 1; i >= 0; --i) {
            TRepasEleve *r = liste.GetItem(i);
            const int proprietaire = m_eleve ? r->ELEVE_ID : r->PERSONNEL_ID;
            if (proprietaire != personId || DateOnly(r->DATE_REPAS) != jour || !r->FLG_RESERVATION ||
                r->FLG_REPAS_PRIS)
                continue;
            // Logged before the row is deleted and inside the same transaction, so the trace of
            // the deletion and the deletion itself stand or fall together.
            m_ecole->GetRepasSupprimer()->LogDeletion(*r, QString(), maintenant, machine, 0);
            const TTypeRepas *t = Types().FindById(r->REPAS_TYPE_ID);
            traces << QStringLiteral("Suppression du repas : ") +
                          (t ? t->LIBELLE : QString::number(r->REPAS_TYPE_ID)) +
                          QStringLiteral(" pour la date du : ") + CtDateTexte(jour);
            // A copy is kept because the platform is told later, once the row is gone from the
            // list.
            supprimes << *r;
            liste.Delete(r);
        }
        liste.Save();
        transaction.Commit();
    } catch (const Exception &e) {
        // The local name liste refers to the rows replaced just below, so it must not be used in
        // the rest of this branch.
        SetMessage(kCtAnnulationRefusee + ReplaceLineBreaks(e.Message()));
        // What the rollback gave back is read again.
        m_personMeals = std::make_unique<TRepasElevesReduit>(GlobalParams.ANNEE, personId, m_eleve != nullptr, false);
        FillOrdersPage();
        return false;
    }
    // Held back until the commit, so the journal does not mention a cancellation that was rolled
    // back.
    for (const QString &t : std::as_const(traces))
        Trace(t);
    if (m_eleve && m_plateforme && GlobalParams.REPAS_LMV > 0 && !supprimes.isEmpty()) {
        // Points into supprimes, which must stay unchanged until the call has returned.
        QList<const TRepasEleve *> lignes;
        for (const TRepasEleve &r : std::as_const(supprimes))
            lignes << &r;
        m_plateforme->DeletePlatformReservations(lignes);
        SendBalance();
    }
    TLigneCommande &ligne = m_commandes[index];
    // The line is emptied but stays in its place: removing it would shift the positions that
    // CanCancelDay relies on.
    ligne.Annulee = true;
    ligne.Annulable = false;
    ligne.Contenu.clear();
    ligne.Restaurant.clear();
    RefreshBalance();
    ShowPerson(true);
    // The deleted reservation may free the day for a new order, so both pages are judged again
    // with the remaining rows and the new balance.
    RefreshDateButtons(TPageTerminal::Sandwich);
    RefreshDateButtons(TPageTerminal::Repas);
    ShowPlacesLeft();
    if (m_ecran)
        m_ecran->OrdersChanged();
    return true;
}

// ---------------------------------------------------------------- settings page

void TControleurTerminal::SettingsBackClick()
{
    m_inactivite = 0;
    ShowPage(TPageTerminal::MenuPrincipal);
}

void TControleurTerminal::OpenWindowsDesktop()
{
    // Set before the screen is told to quit, so that it can already see the reason during the
    // call.
    m_leftThroughWindows = true;
    if (m_ecran)
        m_ecran->QuitRequested();
}

bool TControleurTerminal::PowerOff()
{
    // True means that the system accepted the request. A refusal leaves the terminal running, with
    // a message; Restart works the same way.
    if (ShutdownWindows(true, 0))
        return true;
    SetMessage(kCtArretRefuse);
    return false;
}

bool TControleurTerminal::Restart()
{
    if (ShutdownWindows(true, 2))
        return true;
    SetMessage(kCtArretRefuse);
    return false;
}

// ---------------------------------------------------------------- overlays and timers

void TControleurTerminal::MessageOkClick()
{
    m_inactivite = 0;
    // OK closes an ordinary message, but after a failed connection it starts another attempt.
    if (!m_databaseFailed) {
        SetMessage(QString());
        return;
    }
    SetMessage(QStringLiteral("Tentative de reconnexion ..."));
    // On success ConnectDatabase clears the waiting text by its first words, and the scan page
    // drops the person of the old school year. On failure it puts the question back, so OK can be
    // pressed again.
    if (ConnectDatabase())
        ShowPage(TPageTerminal::Scan);
}

void TControleurTerminal::InternetRestored()
{
    // Cleared before the page changes, because InactivityTick stands still as long as it is set.
    m_internetLost = false;
    SetMessage(QString());
    if (m_ecran)
        m_ecran->InternetLost(false);
    ShowPage(TPageTerminal::Scan);
}

// Meant to be called at a steady interval; true tells the caller that the session has just been
// ended. With a limit of 30, the first call moves the count from 0 to 2, the 29th brings it to 30,
// and the 30th returns to Scan. Button presses and page changes set the count back to 0.
bool TControleurTerminal::InactivityTick()
{
    // The top-up page waits for the notes as long as they come.
    if (m_page == TPageTerminal::Scan || m_page == TPageTerminal::Recharge || m_internetLost)
        return false;
    // Counting from 1 makes the limit equal to the number of calls, the last one included.
    if (m_inactivite == 0)
        m_inactivite = 1;
    if (m_inactivite < Settings().SecondeTimeOut) {
        ++m_inactivite;
        return false;
    }
    m_inactivite = 0;
    ShowPage(TPageTerminal::Scan);
    return true;
}

// Counts the display time of the balance page in the same way, from the 0 set by ShowKindPage:
// with 10, the tenth call returns to Scan. Presses do not extend it, since it has its own counter,
// and a setting of 0 ends at the first call just as 1 does.
bool TControleurTerminal::BalanceTick()
{
    if (m_affichage == 0)
        m_affichage = 1;
    if (m_affichage < Settings().SecondeAffichageSolde) {
        ++m_affichage;
        return false;
    }
    m_affichage = 0;
    ShowPage(TPageTerminal::Scan);
    return true;
}
