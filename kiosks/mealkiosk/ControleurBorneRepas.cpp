/*
 * Runs a meal-ordering kiosk from the card scan to the recorded order, and tells an optional
 * screen what changed. Start must run first: it reads the settings and builds the cache and the
 * connection on which the other methods rely. A scan is routed by the current page, finds a pupil
 * or a staff member in the cache, refreshes the balance, then follows the kiosk's mode: one fixed
 * meal, a choice of meals, or reception. Orders pass the order rule, are written to the local
 * journal, and then to the database when the server is reachable. Server work mostly goes through
 * Etape, whose false result makes callers fall back on the cache and the journal.
 */
#include "kiosks/mealkiosk/ControleurBorneRepas.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Folders.h"
#include "core/base/SystemActions.h"
#include "core/base/TextRoutines.h"
#include "core/base/TraceLogs.h"
#include "kiosks/Class_RepasMachine.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasServices.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "platform/TFileTable.h"
#include "platform/TQuery.h"

#include <QtGlobal>
#include <cmath>

namespace {

// Id given to the "Aucun groupe" button, which ConfirmGroup compares against. It shares the id
// space of the real groups, so no real group may carry it.
constexpr int kControleurAucunGroupe = 99999;

const QString kControleurDejaCommande = QStringLiteral("Cette personne a déjà commandé !");
const QString kControleurSoldeInsuffisant = QStringLiteral("Le solde est insuffisant !");
const QString kControleurHorsConnexion =
    QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion");

// "1.234,50": the kiosk's amounts, thousands points and a decimal comma (the
// form the balance label is read back in).
QString ControleurMontant(Currency montant)
{
    // Raw() counts ten-thousandths, so 1234.50 is 12345000; adding 50 and dividing by 100 gives
    // 123450 cents, shown as "1.234,50". Rounding is done on the absolute value, hence half a cent
    // goes away from zero on both sides. The sign is dropped when the cents come to 0: a raw -40
    // shows "0,00", not "-0,00".
    const bool negatif = montant < Currency();
    const std::int64_t centimes = (std::llabs(montant.Raw()) + 50) / 100;
    QString entier = QString::number(centimes / 100);
    // Points are inserted from the right so that the positions still to visit do not shift:
    // "1234567" becomes "1234.567", then "1.234.567". With three digits or fewer the loop does not
    // run.
    for (int i = int(entier.size()) - 3; i > 0; i -= 3)
        entier.insert(i, QLatin1Char('.'));
    return (negatif && centimes != 0 ? QStringLiteral("-") : QString()) + entier + QLatin1Char(',') +
           QStringLiteral("%1").arg(centimes % 100, 2, 10, QLatin1Char('0'));
}

TDateTime ControleurHeure(TDateTime moment)
{
    // Keeps the fraction of the day and drops the date: 45000.5 gives 0.5, which is noon.
    return TDateTime(moment.Value() - DateOnly(moment).Value());
}

// A lost server, as opposed to one that answered with a refusal.
bool ControleurConnexionPerdue(const EDatabaseError &e)
{
    return e.Kind() == DbErrorKind::CannotConnect;
}

// The kiosk's copy of a balance, in the cache's table, so that the next scan
// of the person finds what the kiosk recorded.
void ControleurSoldeCache(TFileTable &table, int id, Currency solde)
{
    // The table is shared with code that filters it, and a filter left on could hide the person's
    // row from Locate. A person absent from the table is skipped without an error.
    table.ClearFilter();
    if (!table.Locate(QStringLiteral("ID"), id))
        return;
    table.Edit();
    table.SetValue(QStringLiteral("BALANCE"), solde.ToDouble());
    table.Post();
}

} // namespace

// The switch has no default, so a compiler that checks enum switches can point out a page added
// without a caption. A value outside the enum gives an empty string.
QString CaptionPageBorne(TPageBorne page)
{
    switch (page) {
    case TPageBorne::Accueil:
        return QStringLiteral("Acceuil");
    case TPageBorne::Parametre:
        return QStringLiteral("Parametre");
    case TPageBorne::ParametreTypeRepas:
        return QStringLiteral("Parametre type repas");
    case TPageBorne::Securite:
        return QStringLiteral("Sécurité");
    case TPageBorne::SelectionRepas:
        return QStringLiteral("Sélection repas");
    case TPageBorne::AnnulationCommande:
        return QStringLiteral("Annulation commande");
    case TPageBorne::RepasPris:
        return QStringLiteral("Repas pris");
    case TPageBorne::AfficheGroupe:
        return QStringLiteral("Affiche groupe");
    case TPageBorne::InfoCommande:
        return QStringLiteral("Info commande");
    case TPageBorne::MultiReception:
        return QStringLiteral("Multi Réception");
    case TPageBorne::Recherche:
        return QStringLiteral("Recherche");
    case TPageBorne::RechercheEnseignement:
        return QStringLiteral("Recherche enseignement");
    case TPageBorne::RechercheAnnee:
        return QStringLiteral("Recherche année");
    case TPageBorne::RechercheClasse:
        return QStringLiteral("Recherche classe");
    case TPageBorne::RechercheEleve:
        return QStringLiteral("Recherche élève");
    case TPageBorne::RechercheTypePersonnel:
        return QStringLiteral("Recherche Type personnel");
    case TPageBorne::RecherchePersonnel:
        return QStringLiteral("Recherche personnel");
    case TPageBorne::ScanIdentifiant:
        return QStringLiteral("Scan Identifiant");
    }
    return QString();
}

TEcranBorne::~TEcranBorne() = default;
// The notifications do nothing by default, so a screen overrides just those it displays. The
// controller also works with a null screen, which is why its calls are guarded.
void TEcranBorne::PageChanged(TPageBorne) {}
void TEcranBorne::StatusChanged() {}
void TEcranBorne::MessageShown(const QString &) {}
void TEcranBorne::ResultChanged() {}
void TEcranBorne::PersonChanged() {}
void TEcranBorne::MealButtonsChanged() {}
void TEcranBorne::TicketChanged() {}
void TEcranBorne::QuantityPadChanged() {}
void TEcranBorne::InsufficientBalance() {}
void TEcranBorne::SecurityChanged() {}
void TEcranBorne::SettingsChanged() {}
void TEcranBorne::QuitRequested() {}
void TEcranBorne::ReceptionChanged() {}
void TEcranBorne::NetworkChanged() {}

// An empty folder means the standard kiosk folder. The screen is held by plain pointer and not
// deleted here, so it must outlive the controller. The cache and the connection are left unset,
// and until Start builds them Offline() answers true.
TControleurBorneRepas::TControleurBorneRepas(const QString &folder, TEcranBorne *ecran)
    : m_ecran(ecran), m_folder(folder.isEmpty() ? KioskFolder() : folder)
{
    m_ini =
        std::make_unique<KioskIni>(KioskProfile::MealKiosk, m_folder + QStringLiteral("/ParametreRepas.ini"));
    m_journal = std::make_unique<TJournalBorne>(m_folder);
}

TControleurBorneRepas::~TControleurBorneRepas() = default;

// ---------------------------------------------------------------- start-up

bool TControleurBorneRepas::Start(bool offline, const std::function<void(const QString &)> &progress)
{
    // False means the kiosk cannot work, with the reason left in m_startMessage where one is
    // known. Problems it can work around, such as a bad mode or a vanished meal, are shown as
    // messages and the result stays true.
    m_startMessage.clear();
    m_erreur.clear();
    KioskSettings &s = m_ini->Settings;
    // The connection is built on *m_cache, so it has to be made again each time the cache is.
    // ReloadYear follows the same rule.
    auto construitCache = [&](bool horsConnexion) {
        m_cache = std::make_unique<TCacheBorne>(
            m_ecole.get(), TContexteCache{horsConnexion, s.ModeEnReseau, s.GroupeID}, m_folder);
        m_connexion = std::make_unique<TConnexionBorne>(*m_cache, *m_ini, *m_journal);
    };
    // Must run before construitCache, because the cache's context takes the network mode and the
    // group from these settings.
    auto lectureReglages = [&] {
        m_ini->CreateSettingsFile();
        m_ini->ReadSettings();
        m_ini->WriteSettings();
    };
    // Serves both a start requested offline and the fallback when the server drops during the
    // cache fill. The school is released first so that the new cache receives a null one, and the
    // ini object is marked offline before its settings are read.
    auto demarreHorsConnexion = [&]() -> bool {
        m_ecole.reset();
        m_ini->Offline = true;
        lectureReglages();
        construitCache(true);
        if (!m_connexion->StartOffline(m_startMessage))
            return false;
        try {
            m_cache->CreateDataSets();
            m_cache->FillDataSets(progress);
        } catch (const Exception &e) {
            m_startMessage = e.Message();
            return false;
        }
        return true;
    };

    bool ok = true;
    if (offline) {
        ok = demarreHorsConnexion();
    } else {
        // On a first start no connection object exists yet, so if a code has to be stored,
        // StoreNewCode writes it to the database directly.
        FillCodeBorneFromFile();
        try {
            // A year that cannot be opened ends the start. The offline fallback applies to a
            // database error raised later, while the cache is being built.
            m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false,
                                               TDateTime(), std::nullopt, false);
        } catch (const Exception &e) {
            WriteTraceLog(QStringLiteral("Borne : année non ouverte : ") + ReplaceLineBreaks(e.Message()));
            m_startMessage =
                QStringLiteral("Une erreur s'est produite pendant l'ouverture du programme, quio va se "
                               "fermer.") +
                CRLF + QStringLiteral("Veuillez redémarrer le programme");
            return false;
        }
        lectureReglages();
        construitCache(false);
        try {
            m_cache->CreateDataSets();
            m_cache->FillDataSets(progress, [this] { m_ini->WriteStartDate(); });
        } catch (const EDatabaseError &e) {
            // The server went away while the cache was built: the old files serve.
            WriteTraceLog(QStringLiteral("Borne : cache non construit : ") + ReplaceLineBreaks(e.Message()));
            ok = demarreHorsConnexion();
        } catch (const Exception &e) {
            m_startMessage = e.Message();
            return false;
        }
        // Skipped after a fallback to offline: what follows needs the server.
        if (ok && !Offline()) {
            lectureReglages();
            Etape(TEtapeBorne::Solde, [&] { m_serviceCount = m_ecole->GetNbServicesRepas(); });
            // Tested again because the step just above may itself have lost the server. The replay
            // happens before any card can be served, and its messages join the status line through
            // m_erreur.
            if (!Offline()) {
                m_rapportRejeu =
                    m_journal->ReplayOfflineMeals(ContexteRejeu(*m_cache, s.AnneeScolaire, s.BorneID));
                if (!m_rapportRejeu.Messages.isEmpty())
                    m_erreur = m_rapportRejeu.Messages.join(CRLF);
            }
            LoadProductGroups();
        }
    }
    if (!ok)
        return false;

    // HandlePerson treats whatever is not 0 or 1 as reception, so a mode of 7 would silently open
    // the reception if it were not brought back to 1 here. The correction is made in memory and is
    // not written to the file at this point.
    if (s.Mode < 0 || s.Mode > 2) {
        SetMessage(
            QStringLiteral("Le mode %1 du fichier ParametreRepas.ini n'existe pas : la borne travaille en "
                           "mode « Repas au choix ».")
                .arg(s.Mode));
        s.Mode = 1;
    }
    // m_singleMealType is meaningful in mode 0 alone. When the configured meal has no tariff left
    // it keeps its default, and HandlePerson refuses to serve as long as its Id is not positive.
    m_singleMealType = TTypeRepasCds();
    if (s.Mode == 0) {
        if (const auto t = Tarifs(s.TypeRepas)) {
            m_singleMealType.Id = s.TypeRepas;
            m_singleMealType.Libelle = s.LibelleRepas;
            m_singleMealType.Montant = t->Montant.ToDouble();
        } else {
            SetMessage(
                QStringLiteral("Le repas de la borne n'existe plus : choisissez-le dans les paramètres."));
        }
    }
    // With a code set, the kiosk starts locked and the code or a technician's badge leads to the
    // home page rather than to the settings, because m_apresSecurite is Accueil.
    if (SecurityCode() != 0) {
        m_etatSecurite = TEtatSecurite::Deverrouillage;
        m_apresSecurite = TPageBorne::Accueil;
        m_code.Vide();
        SetPage(TPageBorne::Securite);
    } else {
        ResetToHome();
    }
    if (m_ecran)
        m_ecran->StatusChanged();
    return true;
}

// Passes a code known only to the local file up to the shared parameters. A code already present
// there wins, and a file value of 0 or less is ignored. A failure is traced and the start goes on.
void TControleurBorneRepas::FillCodeBorneFromFile()
{
    if (GlobalParams.CODE_BORNE != 0)
        return;
    try {
        KioskIniFile file(m_ini->Path());
        file.Load();
        const int code = file.ReadInteger(QStringLiteral("Code_Secu"), 0);
        if (code > 0)
            StoreNewCode(code);
    } catch (const Exception &e) {
        WriteTraceLog(QStringLiteral("Borne : code non repris : ") + ReplaceLineBreaks(e.Message()));
    }
}

// Offline, both lists stay null. OpenGroupChoice then offers nothing but "Aucun groupe", and
// BuildMealButtons leaves out its test on group links.
void TControleurBorneRepas::LoadProductGroups()
{
    m_groupes.reset();
    m_liensGroupes.reset();
    if (Offline())
        return;
    m_connexion->Online([&] {
        m_groupes = std::make_unique<TGroupesProduits>();
        m_liensGroupes = std::make_unique<TGroupesRepas>();
    });
}

// ---------------------------------------------------------------- state

bool TControleurBorneRepas::Offline() const
{
    // Without a connection object the kiosk counts as offline, which keeps the server steps away
    // from null objects before Start has finished.
    return !m_connexion || m_connexion->Offline();
}

QString TControleurBorneRepas::StatusLine() const
{
    // m_erreur goes on its own line under the connection's text. It stays until another error
    // replaces it or Start clears it, so an old problem remains visible across scans.
    QString ligne = m_connexion ? m_connexion->StatusLine() : QString();
    if (!m_erreur.isEmpty())
        ligne = ligne.isEmpty() ? m_erreur : ligne + CRLF + m_erreur;
    return ligne;
}

bool TControleurBorneRepas::Etape(TEtapeBorne etape, const std::function<void()> &travail)
{
    // Common gate for server work. The result is false when there is no connection or when Online
    // reports that the work was not done, and the caller then uses its local source. The hook runs
    // inside Online, so an exception it throws is handled like one from the step itself.
    if (!m_connexion)
        return false;
    const bool etaitEnLigne = !m_connexion->Offline();
    const bool ok = m_connexion->Online([&] {
        if (m_etapeHook)
            m_etapeHook(etape);
        travail();
    });
    // The screen is told just on the change from online to offline, not at each step attempted
    // while already offline.
    if (etaitEnLigne && m_connexion->Offline() && m_ecran)
        m_ecran->StatusChanged();
    return ok;
}

void TControleurBorneRepas::SetPage(TPageBorne page)
{
    // The page is stored before the screen is told, so a screen that reads it back during the
    // notification gets the new one.
    m_page = page;
    if (m_ecran)
        m_ecran->PageChanged(page);
}

void TControleurBorneRepas::SetMessage(const QString &text)
{
    m_message = text;
    if (m_ecran)
        m_ecran->MessageShown(text);
}

// Describes whoever is being served, a pupil taking precedence over a staff member. The pointers
// lead into m_currentStudent and m_currentStaff, so the result must not be used after either is
// reset or replaced.
TAcheteurBorne TControleurBorneRepas::Acheteur() const
{
    TAcheteurBorne a;
    a.Eleve = m_currentStudent ? &*m_currentStudent : nullptr;
    a.Personnel = !a.Eleve && m_currentStaff ? &*m_currentStaff : nullptr;
    a.Comptoir = m_venteComptoir.has_value();
    return a;
}

// Tariffs are taken from the cache at each call, so a table refilled by BuildMealButtons is priced
// correctly at once. The result is a copy because the tariff set is local to this call. Empty
// means no cache or an unknown type.
std::optional<TTarifsTypeBorne> TControleurBorneRepas::Tarifs(int typeId) const
{
    if (!m_cache)
        return std::nullopt;
    const TTarifsBorne tarifs = TarifsDepuisCache(*m_cache);
    if (const TTarifsTypeBorne *t = tarifs.Find(typeId))
        return *t;
    return std::nullopt;
}

// Gives a null image when nobody is passed or no cache exists. Callers display it as it is.
QImage TControleurBorneRepas::PhotoOf(const std::optional<TEleveCds> &eleve,
                                      const std::optional<TPersonnelCds> &staff) const
{
    QImage photo;
    if (!m_cache)
        return photo;
    if (eleve)
        m_cache->LoadPhotoEleve(*eleve, photo);
    else if (staff)
        m_cache->LoadPhotoPersonnel(*staff, photo);
    return photo;
}

// ---------------------------------------------------------------- scan

TIssueScan TControleurBorneRepas::HandleScanKey(int key, const QString &text)
{
    // Done on each key, before the test on Enter, so that the characters still to come from the
    // same card are not altered by caps lock.
    if (m_ini->Settings.ActiveCapsLock)
        SetCapsLock(false);
    // Enter, on the main keyboard or the keypad, marks the end of a code; other keys just fill the
    // text.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return TIssueScan::Ignore;
    return HandleScan(text);
}

TIssueScan TControleurBorneRepas::HandleScan(const QString &code)
{
    // A scan that arrives while one is being served is dropped, for instance when a screen
    // callback lets the event loop run. Without this the current person could be replaced halfway
    // through an order.
    if (m_enScan || !m_cache)
        return TIssueScan::Ignore;
    m_enScan = true;
    // The guard is lowered by a destructor because the switch below leaves by many returns and the
    // calls may throw. A flag left up would make the kiosk ignore all further cards.
    struct Fin
    {
        bool &b;
        ~Fin() { b = false; }
    } fin{m_enScan};
    switch (m_page) {
    case TPageBorne::Securite:
        return ScanSecurite(code);
    case TPageBorne::ScanIdentifiant:
        return ScanCaissier(code);
    case TPageBorne::Accueil:
    case TPageBorne::SelectionRepas:
    case TPageBorne::RepasPris:
    case TPageBorne::InfoCommande:
    case TPageBorne::MultiReception:
    // A card found while searching serves its holder; the search is dropped.
    case TPageBorne::Recherche:
    case TPageBorne::RechercheEnseignement:
    case TPageBorne::RechercheAnnee:
    case TPageBorne::RechercheClasse:
    case TPageBorne::RechercheEleve:
    case TPageBorne::RechercheTypePersonnel:
    case TPageBorne::RecherchePersonnel:
        return ServeCode(code);
    // The settings pages, the group choice and the cancellation page fall here: a card must not
    // change the person while one of them is open.
    default:
        return TIssueScan::Ignore;
    }
}

// Finds the holder in the cache, first among the pupils and then among the staff, and hands over
// to ServePerson.
TIssueScan TControleurBorneRepas::ServeCode(const QString &code)
{
    SetMessage(QString());
    if (!Offline() && m_surveillance.Perdu()) {
        // The watch already knows the server is away: no step waits on it.
        m_connexion->GoOffline(QStringLiteral("le serveur ne répond plus à la surveillance du réseau"));
        m_surveillance.Oublie();
        if (m_ecran)
            m_ecran->StatusChanged();
    }
    // Comes before the lookup because it may replace the whole cache: a pupil added by the
    // administration is then found by this very scan.
    if (!Offline())
        CheckMachineReload();
    // Checked before the resets below, so that an empty read leaves the person on screen in place.
    if (TrimBlanks(code).isEmpty()) {
        SetMessage(QStringLiteral("Aucun code n'a été lu : scannez votre carte une nouvelle fois."));
        return TIssueScan::CodeVide;
    }
    m_personMeals.reset();
    m_currentStudent.reset();
    m_currentStaff.reset();
    m_viaSearch = false;
    // A card scanned during a counter sale ends it: the person is served.
    EndCounterSale();
    // One person is served: a code that finds a pupil is the pupil's.
    m_currentStudent = m_cache->FindStudent(code);
    if (!m_currentStudent)
        m_currentStaff = m_cache->FindStaff(code);
    if (!m_currentStudent && !m_currentStaff) {
        SetMessage(QStringLiteral("Carte inconnue : aucune personne ne correspond à ce code."));
        // On the home page nothing is reset, so the previous order's result keeps its display and
        // its countdown while the unknown card is reported.
        if (m_page != TPageBorne::Accueil)
            ResetToHome();
        return TIssueScan::Inconnu;
    }
    return ServePerson();
}

// Needs m_currentStudent or m_currentStaff to be set. The meals and the balance are read before
// HandlePerson, since the order rule and the displayed balance depend on them.
TIssueScan TControleurBorneRepas::ServePerson()
{
    m_compteARebours.Arrete();
    m_resultat = TResultatAccueil();
    if (m_ecran)
        m_ecran->ResultChanged();
    OpenPersonMeals();
    RefreshBalance();
    const TIssueScan issue = HandlePerson();
    // The day's orders read at the scan serve this pass alone. A person may linger on the meal
    // page while another workstation records an order, so the validation has to read them again.
    m_repasDuJourLus.reset();
    return issue;
}

// Loads the person's meals and, from the same list, the orders of today, which saves the rule a
// second query during this scan.
void TControleurBorneRepas::OpenPersonMeals()
{
    m_personMeals.reset();
    const bool eleve = m_currentStudent.has_value();
    const int id = eleve ? m_currentStudent->Id : m_currentStaff->Id;
    // A pupil with Session2 belongs to the previous school year: with AnneeScolaire 2024 the list
    // opened is that of 2023. RecordOnline and CancelLastOrder apply the same shift, and the three
    // must agree or the rows would not be found again.
    const int annee = m_ini->Settings.AnneeScolaire - (eleve && m_currentStudent->Session2 ? 1 : 0);
    m_repasDuJourLus.reset();
    // On failure m_repasDuJourLus stays empty, which means "not known" and not "nothing ordered";
    // LitCommandesDuJour then looks elsewhere.
    if (!Etape(TEtapeBorne::RepasPersonne,
               [&] { m_personMeals = std::make_unique<TRepasElevesReduit>(annee, id, eleve, false); }))
        return;
    const TDateTime jour = Clock::Today();
    // Lines and types are kept apart: orders of types 4, 4 and 7 today give Lignes 3 while Types
    // holds 4 and 7.
    TRepasDuJour repas;
    for (int i = 0; i < m_personMeals->Count(); ++i) {
        const TRepasEleve *r = m_personMeals->GetItem(i);
        if (DateOnly(r->DATE_REPAS) == jour) {
            ++repas.Lignes;
            repas.Types.insert(r->REPAS_TYPE_ID);
        }
    }
    m_repasDuJourLus = repas;
}

// Replaces the cached balance with the server's, in the current person and in the cache table
// alike. Offline, or when the step fails, the cached amount is left to serve.
void TControleurBorneRepas::RefreshBalance()
{
    if (Offline() || !m_ecole)
        return;
    if (m_currentStudent) {
        if (m_currentStudent->Session2)
            return; // a retake pupil's account is last year's: the cache's copy serves
        Currency solde = m_currentStudent->Balance;
        // Tells a person the school does not know from one whose balance is read. Without it an
        // unknown staff member would have the cached balance overwritten by zero.
        bool trouve = false;
        if (Etape(TEtapeBorne::Solde,
                  [&] {
                      if (const TEleve *e = m_ecole->GetEleveById(m_currentStudent->Id)) {
                          solde = e->GetSoldeRepas();
                          trouve = true;
                      }
                  }) &&
            trouve) {
            m_currentStudent->Balance = solde;
            ControleurSoldeCache(m_cache->Eleves(), m_currentStudent->Id, solde);
        }
    } else if (m_currentStaff) {
        Currency solde;
        bool trouve = false;
        if (Etape(TEtapeBorne::Solde,
                  [&] {
                      if (TPersonnels *ps = m_ecole->GetPersonnels())
                          if (const TPersonnel *p = ps->GetById(m_currentStaff->Id)) {
                              solde = p->GetSoldeRepas();
                              trouve = true;
                          }
                  }) &&
            trouve) {
            m_currentStaff->Balance = solde.ToDouble();
            ControleurSoldeCache(m_cache->Personnels(), m_currentStaff->Id, solde);
        }
    }
}

// m_flags enters the kiosk and recorded prices and the order rule, so it has to be computed again
// whenever the buyer changes.
void TControleurBorneRepas::SetPricingFlags()
{
    m_flags = ::SetPricingFlags(Acheteur());
}

// Decides what a scan leads to. Mode 0 orders the fixed meal at once, mode 1 opens the choice, and
// the remaining mode is the reception.
TIssueScan TControleurBorneRepas::HandlePerson()
{
    if (!m_currentStudent && !m_currentStaff)
        return TIssueScan::Ignore;
    SetPricingFlags();
    switch (m_ini->Settings.Mode) {
    case 0: {
        if (m_singleMealType.Id <= 0) {
            SetMessage(QStringLiteral("Aucun repas n'est choisi pour cette borne : choisissez-le dans les "
                                      "paramètres."));
            ResetToHome();
            return TIssueScan::Refuse;
        }
        // 0 is a recorded order, 1 an order already made, 2 a balance too low. The remaining
        // results, such as -1 for an empty basket or a failed recording, become Refuse.
        const int r = ValidateOrder();
        return r == 0   ? TIssueScan::Enregistre
               : r == 1 ? TIssueScan::DejaCommande
               : r == 2 ? TIssueScan::SoldeInsuffisant
                        : TIssueScan::Refuse;
    }
    case 1: {
        // Before anything is chosen only "already ordered" can be told.
        m_basket.clear();
        if (CheckOrderRule() == 1) {
            ShowAlreadyOrdered(1);
            return TIssueScan::DejaCommande;
        }
        OpenMealChoice();
        return TIssueScan::ChoixRepas;
    }
    default:
        return HandleReception();
    }
}

// A badge opens the locked page if its holder has AccesBorneTech. It is looked up on the server,
// as a matricule and then as a card code, hence the refusal offline, where the typed code still
// works.
TIssueScan TControleurBorneRepas::ScanSecurite(const QString &code)
{
    if (TrimBlanks(code).isEmpty())
        return TIssueScan::CodeVide;
    if (Offline()) {
        SetMessage(QStringLiteral("Le badge ne peut pas être vérifié hors connexion : tapez le code."));
        return TIssueScan::BadgeRefuse;
    }
    // Stays false when the school, the staff list or the person is missing, or when the server is
    // lost during the lookup, so each of these ends in a refusal.
    bool technicien = false;
    m_connexion->Online([&] {
        TPersonnels *ps = m_ecole ? m_ecole->GetPersonnels() : nullptr;
        if (!ps)
            return;
        const TPersonnel *p = ps->FindByMatricule(code);
        if (!p)
            p = ps->FindByCodeCarte(code);
        technicien = p && p->AccesBorneTech;
    });
    if (!technicien) {
        SetMessage(QStringLiteral("Ce badge n'ouvre pas les paramètres de la borne."));
        return TIssueScan::BadgeRefuse;
    }
    // Digits already typed are dropped, so they do not remain in front of the next entry.
    m_code.Vide();
    SetMessage(QString());
    if (m_apresSecurite == TPageBorne::Accueil)
        ResetToHome();
    else
        SetPage(m_apresSecurite);
    return TIssueScan::Deverrouille;
}

// ---------------------------------------------------------------- meal page

void TControleurBorneRepas::OpenMealChoice()
{
    // Comes first: it fills the buttons and m_premierType, on which the automatic press below
    // depends.
    BuildMealButtons();
    m_ticketItems.clear();
    m_ticketTotal = Currency();
    m_pave.Ferme();
    m_mealScrollPage = 0;
    const KioskSettings &s = m_ini->Settings;
    m_validerActif = !s.MultipleRepas;
    // Without MultipleRepas the first meal of the table, when offered, is pressed at once.
    if (!s.MultipleRepas && !m_mealButtons.isEmpty() && m_mealButtons.first().TypeId == m_premierType) {
        // The button is put down here and the click is told so, otherwise the click would toggle
        // it back up. m_premierType is the first row of the table even if it is not offered: with
        // rows 3 (not offered) and 5, the first button is 5, it differs from 3, and nothing is
        // pressed.
        m_mealButtons.first().Down = true;
        MealButtonClick(m_mealButtons.first().TypeId, true);
    }
    const TAcheteurBorne a = Acheteur();
    m_personne = TPersonneAffichee();
    // A counter sale shows no person: photo, name and balance stay hidden.
    if (a.Eleve || a.Personnel) {
        m_personne.Nom = a.Eleve ? a.Eleve->Nom : a.Personnel->Nom;
        m_personne.Prenom = a.Eleve ? a.Eleve->Prenom : a.Personnel->Prenom;
        m_personne.Classe = a.Eleve ? a.Eleve->Classe : QString();
        m_personne.Solde = ControleurMontant(SoldePersonne(a)) + QLatin1Char(' ');
        m_personne.Photo = PhotoOf(m_currentStudent, m_currentStaff);
    }
    SetPage(TPageBorne::SelectionRepas);
    if (m_ecran) {
        m_ecran->PersonChanged();
        m_ecran->MealButtonsChanged();
        m_ecran->TicketChanged();
        m_ecran->QuantityPadChanged();
    }
}

// Offers the meals open to the current buyer. m_mealButtons and m_mealInfos run in parallel, index
// for index, so a row must enter both or neither.
void TControleurBorneRepas::BuildMealButtons()
{
    m_mealButtons.clear();
    m_mealInfos.clear();
    m_boutonsTypeRepas = false;
    m_premierType = 0;
    // Prices may have changed since the last person: the table is read again.
    if (!Offline())
        Etape(TEtapeBorne::TypesRepas, [&] {
            if (m_ecole)
                m_ecole->ReleaseTypesRepas();
            m_cache->FillTypesRepas();
        });
    // The column that decides whether a meal is offered to this buyer. The counter sale comes
    // first, then the pupil, for whom Facturer outweighs Interne: a pupil with both is judged on
    // FACTURER. Without a buyer, FLG_RESTO alone decides.
    QString colonne = QStringLiteral("FLG_RESTO");
    if (m_venteComptoir) {
        colonne = QStringLiteral("VISITEUR");
    } else if (m_currentStudent) {
        if (m_currentStudent->Facturer)
            colonne = QStringLiteral("FACTURER");
        else if (m_currentStudent->Interne)
            colonne = QStringLiteral("INTERNE");
        else
            colonne = QStringLiteral("EXTERNE");
    } else if (m_currentStaff) {
        colonne = QStringLiteral("PERSONNEL");
    }
    const int groupe = m_ini->Settings.GroupeID;
    TFileTable &t = m_cache->TypesRepas();
    // Rows are visited by index, so a leftover filter would hide meals and make another row look
    // like the first one.
    t.ClearFilter();
    for (int row = 0; row < t.RecordCount(); ++row) {
        const int id = t.Value(row, QStringLiteral("ID")).toInt();
        if (row == 0)
            m_premierType = id;
        if (t.Value(row, QStringLiteral("FLG_RESTO")).toInt() != 1 || t.Value(row, colonne).toInt() != 1)
            continue;
        // A group chosen after the start: its links, when the kiosk has them.
        if (groupe > 0 && m_liensGroupes && !m_liensGroupes->FindByGroupeAndType(groupe, id))
            continue;
        TBoutonRepas b;
        b.TypeId = id;
        b.Actif = true;
        m_mealButtons << b;
        m_mealInfos << TInfoBoutonRepas{t.AsString(row, QStringLiteral("LIBELLE")),
                                        t.Value(row, QStringLiteral("TYPE_FAMILLE")).toInt(),
                                        t.Value(row, QStringLiteral("TYPE_REPAS")).toInt()};
    }
    const int n = int(m_mealButtons.size());
    // For 26 to 200 buttons this is the number of pages of 25 beyond the first: 26 gives 25 / 25 =
    // 1, 50 still gives 1, 51 gives 2. With 25 or fewer there is nothing to scroll.
    m_mealScrollPages = n < 26 ? 0 : n > 200 ? 1 : (n - 1) / 25;
}

void TControleurBorneRepas::ScrollDown()
{
    if (!CanScrollDown())
        return;
    ++m_mealScrollPage;
    if (m_ecran)
        m_ecran->MealButtonsChanged();
}

void TControleurBorneRepas::ScrollUp()
{
    if (!CanScrollUp())
        return;
    --m_mealScrollPage;
    if (m_ecran)
        m_ecran->MealButtonsChanged();
}

// A real press, which toggles the button. OpenMealChoice calls the other form with true for a
// button it has already put down.
void TControleurBorneRepas::MealButtonClick(int typeId)
{
    MealButtonClick(typeId, false);
}

// Handles a press in three ways: a single choice, several buttons held down together, or a ticket
// to which each press adds a product. In this last case the order is read from m_ticketItems and
// not from the buttons.
void TControleurBorneRepas::MealButtonClick(int typeId, bool dejaPresse)
{
    int index = -1;
    for (int i = 0; i < m_mealButtons.size(); ++i)
        if (m_mealButtons[i].TypeId == typeId) {
            index = i;
            break;
        }
    if (index < 0 || !m_mealButtons[index].Enabled)
        return;
    TBoutonRepas &bouton = m_mealButtons[index];
    if (!dejaPresse)
        bouton.Down = !bouton.Down;
    const KioskSettings &s = m_ini->Settings;
    // Releases the other buttons but leaves the pressed one as it is, so pressing a chosen meal a
    // second time leaves no choice at all.
    auto unSeulChoix = [&] {
        for (int i = 0; i < m_mealButtons.size(); ++i)
            if (i != index)
                m_mealButtons[i].Down = false;
    };
    auto unPresse = [&] {
        for (const TBoutonRepas &b : std::as_const(m_mealButtons))
            if (b.Down)
                return true;
        return false;
    };
    // Single choice applies on the meal-type settings page, without MultipleRepas, or when the
    // last order rule that reported an option state gave 0. The settings page borrows the same
    // buttons, hence the tests that keep it from touching the ticket and the Valider button.
    if (m_boutonsTypeRepas || !s.MultipleRepas || m_orderOptionState == 0) {
        unSeulChoix();
        if (!m_boutonsTypeRepas && (s.Mode == 1 || m_basketFromButtons))
            m_validerActif = unPresse();
        if (!m_boutonsTypeRepas && !s.PushButtonMultiRepas) {
            m_ticketItems.clear();
            if (bouton.Down)
                m_ticketItems << m_mealInfos[index].Libelle;
        }
        if (m_ecran) {
            m_ecran->MealButtonsChanged();
            m_ecran->TicketChanged();
        }
        return;
    }
    if (s.Mode == 1 || m_basketFromButtons)
        m_validerActif = unPresse();
    // m_ticketItems has two forms: labels here, type ids written as text when PushButtonMultiRepas
    // is on. Code that converts the items to numbers must first check that setting.
    if (!s.PushButtonMultiRepas) {
        m_ticketItems.removeAll(m_mealInfos[index].Libelle);
        if (bouton.Down)
            m_ticketItems << m_mealInfos[index].Libelle;
    } else if (!m_quantityMode) {
        // The product is put on the ticket on trial, the rule judges the whole, and a verdict of 2
        // takes it off again: [4] and a press on 7 give [4, 7], then [4] if the balance falls
        // short. m_basket still holds the trial afterwards, which is harmless because
        // ValidateOrder rebuilds it.
        if (bouton.Down)
            m_ticketItems << QString::number(typeId);
        // Released at once, so that the same product can be pressed again for a second unit.
        m_mealButtons[index].Down = false;
        BuildBasket();
        if (CheckOrderRule() == 2) {
            m_ticketItems.removeLast();
            if (m_ecran)
                m_ecran->InsufficientBalance();
        }
        m_validerActif = !m_ticketItems.isEmpty();
    } else {
        // The button stays down while the pad is open; ApplyQuantity or CancelQuantity releases
        // it.
        m_pave.Ouvre(typeId);
        if (m_ecran)
            m_ecran->QuantityPadChanged();
    }
    // Follows the changes to the ticket and may overrule the m_validerActif set above.
    UpdateAffordableMeals();
    RefreshTicket();
    if (m_ecran) {
        m_ecran->MealButtonsChanged();
        m_ecran->TicketChanged();
    }
}

// Rebuilds m_basket from scratch, one entry per unit, from the source that the settings designate.
// It has to run before CheckOrderRule whenever the choice has changed, since the rule reads
// m_basket.
void TControleurBorneRepas::BuildBasket()
{
    m_basket.clear();
    const KioskSettings &s = m_ini->Settings;
    // A counter sale on a fixed-meal kiosk still chooses its products, so the fixed meal is
    // reserved for a person's order.
    if (s.Mode == 0 && !m_venteComptoir) {
        m_basket << m_singleMealType.Id;
        return;
    }
    // Duplicates are kept: "4", "4", "7" give three entries, hence three lines and three prices.
    if (s.PushButtonMultiRepas) {
        for (const QString &item : std::as_const(m_ticketItems))
            m_basket << item.toInt();
        return;
    }
    if (s.Mode == 1 || m_basketFromButtons)
        for (const TBoutonRepas &b : std::as_const(m_mealButtons))
            if (b.Down)
                m_basket << b.TypeId;
}

// Last stage of an order: build the basket, apply the rule, record, then show the result. Returns
// 0 when recorded, 1 for already ordered, 2 for an insufficient balance, and -1 for an empty
// basket or a failed recording. A counter sale passes the same rule and then takes its own path.
int TControleurBorneRepas::ValidateOrder()
{
    BuildBasket();
    if (m_basket.isEmpty()) {
        SetMessage(QStringLiteral("Vous n'avez sélectionné aucun repas."));
        return -1;
    }
    const int regle = CheckOrderRule();
    if (regle != 0) {
        ShowAlreadyOrdered(regle);
        return regle;
    }
    if (m_venteComptoir)
        return ValidateCounterSale();
    const bool staff = !m_currentStudent;
    // The reason has already been shown by RecordBasket, and ResetToHome leaves m_message alone,
    // so it remains readable on the home page.
    if (!RecordBasket(staff)) {
        ResetToHome();
        return -1;
    }
    // Both calls read the current person, so they come before the resets below.
    RememberLastOrder(staff);
    ShowOrderResult();
    m_currentStudent.reset();
    m_currentStaff.reset();
    m_basket.clear();
    m_ticketItems.clear();
    m_compteARebours.Demarre();
    // The page is set directly rather than through ResetToHome, which would erase the result just
    // prepared and stop its countdown.
    m_page = TPageBorne::Accueil;
    if (m_ecran) {
        m_ecran->PageChanged(m_page);
        m_ecran->ResultChanged();
    }
    return 0;
}

void TControleurBorneRepas::CancelMealChoice()
{
    m_ticketItems.clear();
    m_basket.clear();
    m_pave.Ferme();
    ResetToHome();
}

// Shows both refusals of the rule, despite its name: 1 says that the person has already ordered, 2
// that the balance is too low, in red. It also works without a person, leaving the identity blank.
void TControleurBorneRepas::ShowAlreadyOrdered(int resultat)
{
    const TAcheteurBorne a = Acheteur();
    m_personne = TPersonneAffichee();
    if (a.Eleve || a.Personnel) {
        m_personne.Nom = a.Eleve ? a.Eleve->Nom : a.Personnel->Nom;
        m_personne.Prenom = a.Eleve ? a.Eleve->Prenom : a.Personnel->Prenom;
        m_personne.Classe = a.Eleve ? a.Eleve->Classe : QString();
        m_personne.Solde = ControleurMontant(SoldePersonne(a)) + QLatin1Char(' ');
    }
    m_personne.Message = resultat == 1 ? kControleurDejaCommande : kControleurSoldeInsuffisant;
    m_personne.MessageRouge = resultat == 2;
    m_personne.Photo = PhotoOf(m_currentStudent, m_currentStaff);
    QStringList libelles;
    // Lists today's meals by label, joined as "Menu + Dessert". The list was loaded at the scan;
    // when it could not be, the line stays empty. A type absent from the table adds nothing.
    if (m_personMeals) {
        const TDateTime jour = Clock::Today();
        TFileTable &t = m_cache->TypesRepas();
        for (int i = 0; i < m_personMeals->Count(); ++i) {
            const TRepasEleve *r = m_personMeals->GetItem(i);
            if (DateOnly(r->DATE_REPAS) != jour)
                continue;
            t.ClearFilter();
            for (int row = 0; row < t.RecordCount(); ++row)
                if (t.Value(row, QStringLiteral("ID")).toInt() == r->REPAS_TYPE_ID) {
                    libelles << t.AsString(row, QStringLiteral("LIBELLE"));
                    break;
                }
        }
    }
    m_personne.CommandeDuJour = libelles.join(QStringLiteral(" + "));
    SetPage(TPageBorne::RepasPris);
    if (m_ecran)
        m_ecran->PersonChanged();
}

// ---------------------------------------------------------------- ticket and quantity pad

void TControleurBorneRepas::SetQuantityMode(bool on)
{
    // The mode is cleared first, then an open pad is cancelled, which also releases the button
    // that had opened it. Otherwise that product would look chosen without being on the ticket.
    m_quantityMode = on;
    if (!on && m_pave.Ouvert())
        CancelQuantity();
}

void TControleurBorneRepas::QuantityDigit(int digit)
{
    if (!m_pave.Ouvert() || digit < 0 || digit > 9)
        return;
    m_pave.Champ().Ajoute(QString::number(digit));
    if (m_ecran)
        m_ecran->QuantityPadChanged();
}

void TControleurBorneRepas::QuantityBackspace()
{
    if (!m_pave.Ouvert())
        return;
    m_pave.Champ().Corrige();
    if (m_ecran)
        m_ecran->QuantityPadChanged();
}

void TControleurBorneRepas::ApplyQuantity()
{
    if (!m_pave.Ouvert())
        return;
    // Read before Applique, since the pad may close in that call.
    const int typeId = m_pave.TypeId();
    int index = -1;
    for (int i = 0; i < m_mealButtons.size(); ++i)
        if (m_mealButtons[i].TypeId == typeId)
            index = i;
    // The pad drives the ticket through two functions: the first adds one unit and has the rule
    // judge the ticket with it, the second takes the last unit back. BuildBasket runs after each
    // addition because the rule would otherwise judge the previous basket.
    const TPaveQuantite::TResultat r = m_pave.Applique(
        [&] {
            m_ticketItems << QString::number(typeId);
            BuildBasket();
            return TResultatRegle(CheckOrderRule());
        },
        [&] { m_ticketItems.removeLast(); });
    if (!r.Erreur.isEmpty())
        SetMessage(r.Erreur);
    if (r.Refus > 0 && m_ecran)
        m_ecran->InsufficientBalance();
    // The button is released when the pad says it is done with the product; after an entry error
    // it can stay down for a new attempt.
    if (index >= 0 && r.ProduitRelache)
        m_mealButtons[index].Down = false;
    m_validerActif = !m_ticketItems.isEmpty();
    RefreshTicket();
    if (m_ecran) {
        m_ecran->QuantityPadChanged();
        m_ecran->MealButtonsChanged();
        m_ecran->TicketChanged();
    }
}

void TControleurBorneRepas::CancelQuantity()
{
    // Kept before Ferme, after which the pad need no longer know its product; the button to
    // release is found by this id.
    const int typeId = m_pave.TypeId();
    m_pave.Ferme();
    for (TBoutonRepas &b : m_mealButtons)
        if (b.TypeId == typeId)
            b.Down = false;
    if (m_ecran) {
        m_ecran->QuantityPadChanged();
        m_ecran->MealButtonsChanged();
    }
}

void TControleurBorneRepas::RemoveLastProduct()
{
    if (m_ticketItems.isEmpty())
        return;
    m_ticketItems.removeLast();
    m_validerActif = !m_ticketItems.isEmpty();
    RefreshTicket();
    if (m_ecran) {
        m_ecran->TicketChanged();
        m_ecran->MealButtonsChanged();
    }
}

// Turns the ticket's ids into counted lines with label and price. It is valid under
// PushButtonMultiRepas alone, where the items are numbers: a label would convert to 0. A type that
// has no button gets an empty label.
QList<TLigneTicket> TControleurBorneRepas::LignesDuTicket() const
{
    QList<int> items;
    for (const QString &s : m_ticketItems)
        items << s.toInt();
    auto libelle = [this](int id) {
        for (int i = 0; i < m_mealButtons.size(); ++i)
            if (m_mealButtons[i].TypeId == id)
                return m_mealInfos[i].Libelle;
        return QString();
    };
    return CompteTicket(items, libelle, [this](int id) { return GetKioskPrice(id); });
}

// The running total exists for the product ticket. In the other modes it stays at zero, and
// TicketLines computes the amount from the pressed buttons.
void TControleurBorneRepas::RefreshTicket()
{
    m_ticketTotal = m_ini->Settings.PushButtonMultiRepas ? GetTicketTotal(LignesDuTicket()) : Currency();
}

QStringList TControleurBorneRepas::TicketLines() const
{
    if (m_ini->Settings.PushButtonMultiRepas)
        return LignesTicket(LignesDuTicket());
    const TTarifsBorne tarifs = m_cache ? TarifsDepuisCache(*m_cache) : TTarifsBorne();
    return ListeCourte(m_ticketItems, ::GetSelectionTotal(m_mealButtons, tarifs, Acheteur(), m_flags,
                                                          GlobalParams.FLG_TARIF));
}

QStringList TControleurBorneRepas::TicketTitle() const
{
    return TitreTicket(ProductGroupLabel());
}

// ---------------------------------------------------------------- prices and the rule

Currency TControleurBorneRepas::GetKioskPrice(int typeId) const
{
    // A type without a tariff is priced at zero here and in GetRecordedPrice, so neither raises an
    // error for a meal removed from the table.
    const auto t = Tarifs(typeId);
    return t ? ::GetKioskPrice(*t, Acheteur(), m_flags, GlobalParams.FLG_TARIF) : Currency();
}

// The amount written in COUT and taken off the balance, whereas GetKioskPrice prices the ticket
// shown. The two have to be told apart when a tariff rule changes.
Currency TControleurBorneRepas::GetRecordedPrice(int typeId) const
{
    const auto t = Tarifs(typeId);
    return t ? ::GetRecordedPrice(*t, Acheteur(), m_flags, GlobalParams.FLG_TARIF) : Currency();
}

// An unknown type is passed on as a null tariff, which leaves the decision to the pricing function
// instead of returning zero here.
Currency TControleurBorneRepas::GetTariffPrice(int typeId) const
{
    const auto t = Tarifs(typeId);
    return ::GetTariffPrice(t ? &*t : nullptr, Acheteur(), GlobalParams.FLG_TARIF);
}

// Prices m_basket as it was last built, so BuildBasket has to come first if the selection has
// changed.
Currency TControleurBorneRepas::GetBasketTotal() const
{
    if (!m_cache)
        return Currency();
    return ::GetBasketTotal(m_basket, TarifsDepuisCache(*m_cache), Acheteur(), m_flags,
                            GlobalParams.FLG_TARIF);
}

// Finds today's orders from the best source at hand: the list read at this scan, then the
// database, then the local journal. The journal is searched by Matricule, so a pupil or a staff
// member must be current when the database cannot answer.
TRepasDuJour TControleurBorneRepas::LitCommandesDuJour()
{
    const TAcheteurBorne a = Acheteur();
    const TDateTime jour = Clock::Today();
    // The list in memory is trusted while online. Once the server is lost, the journal takes over.
    if (m_repasDuJourLus && !Offline())
        return *m_repasDuJourLus;
    TRepasDuJour repas;
    if (Etape(TEtapeBorne::DejaCommande, [&] { repas = LitRepasDuJour(a.Eleve, a.Personnel, jour); }))
        return repas;
    QString erreur;
    repas = LitRepasDuJourJournal(*m_journal, a.Eleve ? a.Eleve->Matricule : a.Personnel->Matricule, jour,
                                  erreur);
    if (!erreur.isEmpty()) {
        m_erreur = erreur;
        if (m_ecran)
            m_ecran->StatusChanged();
    }
    return repas;
}

// Submits m_basket to the order rule and returns 0 for accepted, 1 for already ordered, 2 for an
// insufficient balance. Without a cache there is nothing to judge with, and the answer is 0.
int TControleurBorneRepas::CheckOrderRule()
{
    if (!m_cache)
        return 0;
    TEntreeRegle entree;
    entree.Acheteur = Acheteur();
    entree.Flags = m_flags;
    entree.Options = OptionsCommande(m_ini->Settings);
    entree.Limite = Currency::FromDouble(GlobalParams.REPA_LIMIT);
    entree.FlgTarif = GlobalParams.FLG_TARIF;
    entree.Panier = m_basket;
    // Given as a function and not as a value, so that the day's orders need be read only if the
    // rule asks for them.
    TCommandesDuJour commandes([this] { return LitCommandesDuJour(); });
    const TVerdictRegle v = ::CheckOrderRule(entree, TarifsDepuisCache(*m_cache), commandes);
    // Updated just when the rule states an option, otherwise the previous value stays.
    // MealButtonClick reads 0 as "one meal at a time".
    if (v.OrderOptionState)
        m_orderOptionState = *v.OrderOptionState;
    return int(v.Resultat);
}

bool TControleurBorneRepas::HasOrderedToday()
{
    if (!m_currentStudent && !m_currentStaff)
        return false;
    return LitCommandesDuJour().Any();
}

bool TControleurBorneRepas::HasOrderedTypeToday(int typeId)
{
    if (!m_currentStudent && !m_currentStaff)
        return false;
    return LitCommandesDuJour().HasType(typeId);
}

// Applies the price limits and the day's orders to the buttons, with the same inputs as the rule
// but without the basket.
void TControleurBorneRepas::UpdateAffordableMeals()
{
    if (!m_cache)
        return;
    TEntreeAbordable entree;
    entree.Acheteur = Acheteur();
    entree.Flags = m_flags;
    entree.Limite = Currency::FromDouble(GlobalParams.REPA_LIMIT);
    entree.FlgTarif = GlobalParams.FLG_TARIF;
    entree.OrderOptionState = m_orderOptionState;
    TCommandesDuJour commandes([this] { return LitCommandesDuJour(); });
    const TEtatValider v =
        ::UpdateAffordableMeals(m_mealButtons, -1, TarifsDepuisCache(*m_cache), entree, commandes);
    // Valider is changed only if the function took a decision, and with a product ticket it also
    // needs at least one item. An empty ticket therefore cannot be validated, even if every
    // product is affordable.
    if (v.Touche)
        m_validerActif = v.Actif && (!m_ini->Settings.PushButtonMultiRepas || !m_ticketItems.isEmpty());
}

// ---------------------------------------------------------------- recording

bool TControleurBorneRepas::AppendLines(const QString &matricule, TDateTime moment, QString &erreur)
{
    // Counts the lines written so that a failure leaves none of them: with a basket of 4, 4 and 7
    // and an error on the third, the first two are removed. The removal's own error is dropped, so
    // erreur still tells the original cause.
    int ecrites = 0;
    for (int typeId : std::as_const(m_basket)) {
        if (!m_journal->AppendMovementLine(matricule, typeId, moment, erreur)) {
            QString ignore;
            if (ecrites > 0)
                m_journal->RemoveLastMovementLines(ecrites, moment, ignore);
            return false;
        }
        ++ecrites;
    }
    return true;
}

// Writes the basket as database rows in one transaction and throws on failure. ids is filled after
// the commit, so it stays empty unless the rows are really there; CancelLastOrder relies on that.
void TControleurBorneRepas::RecordOnline(bool staff, TDateTime moment, QList<int> &ids)
{
    const KioskSettings &s = m_ini->Settings;
    const TEleveCds *eleve = staff ? nullptr : &*m_currentStudent;
    const TPersonnelCds *personnel = staff ? &*m_currentStaff : nullptr;
    const int annee = s.AnneeScolaire - (eleve && eleve->Session2 ? 1 : 0);
    // The list is normally loaded at the scan; it is opened here if that reading failed.
    if (!m_personMeals)
        m_personMeals =
            std::make_unique<TRepasElevesReduit>(annee, eleve ? eleve->Id : personnel->Id, !staff, false);
    TRepasEleves &liste = *m_personMeals;
    const QString machine = GetComputerNameStr();
    const QString version = GetVersionApplication();
    QList<TRepasEleve *> ajoutes;
    try {
        // Opened before the numbers are drawn and committed after the save. Any exception in
        // between leaves without a commit, and the rows are rolled back together.
        TTransactionArgent transaction;
        const int ticket = TRepasEleves::NextNumeroTicket();
        if (ticket < 0)
            throw Exception(QStringLiteral("le numéro de ticket n'a pas pu être tiré"));
        const int commande = TRepasEleves::NextNumeroCommande();
        if (commande < 0)
            throw Exception(QStringLiteral("le numéro de commande n'a pas pu être tiré"));
        // One row per unit, all sharing the same ticket and order numbers: a basket of 4, 4 and 7
        // gives LIGNE_COMMANDE 1, 2 and 3.
        int ligne = 0;
        for (int typeId : std::as_const(m_basket)) {
            auto *r = new TRepasEleve;
            r->REPAS_TYPE_ID = typeId;
            r->ELEVE_ID = eleve ? eleve->Id : 0;
            r->PERSONNEL_ID = personnel ? personnel->Id : 0;
            // Computed for the person being served, so m_currentStudent, m_currentStaff and
            // m_flags must still be those of this order.
            r->COUT = GetRecordedPrice(typeId);
            r->FLG_FACTURER = eleve ? eleve->Facturer : personnel->FlagFacturer;
            r->ANNEE_SCOLAIRE = annee;
            r->DATE_REPAS = DateOnly(moment);
            r->HEURE_REPAS = ControleurHeure(moment);
            // The order counts as a meal taken at the same moment, so the taken fields are filled
            // at once and not by a later step.
            r->DATE_REPAS_PRIS = moment;
            r->FLG_REPAS_PRIS = true;
            r->TYPE_REPAS_PRIS = 1;
            r->FLG_RESERVATION = true;
            r->MACHINE_PRIS = machine;
            r->VERSION_QUIO = version;
            r->BORNE_ID = s.BorneID;
            r->NUMERO_TICKET = ticket;
            r->NUMERO_COMMANDE = commande;
            r->LIGNE_COMMANDE = ++ligne;
            liste.Add(r);
            ajoutes << r;
        }
        liste.Save();
        transaction.Commit();
    } catch (...) {
        // The rows the rollback gave back are not the person's: no later
        // save may write them.
        for (TRepasEleve *r : std::as_const(ajoutes))
            if (liste.Items.contains(r))
                liste.Delete(r);
        throw;
    }
    for (TRepasEleve *r : std::as_const(ajoutes))
        ids << r->Id;
}

// Records the order in the journal and, when online, in the database, then lowers the balance. The
// person and the basket must be set. A refusal by the database withdraws the journal lines and
// returns false; a lost server keeps them and the order stands, offline.
bool TControleurBorneRepas::RecordBasket(bool staff)
{
    m_lastOrderMeals.clear();
    m_lastOrderCosts.clear();
    if (staff ? !m_currentStaff : !m_currentStudent)
        return false;
    const QString matricule = staff ? m_currentStaff->Matricule : m_currentStudent->Matricule;
    // One moment serves the lines, the rows and the loss file. CancelLastOrder later uses it to
    // find the lines again, so it must not be taken anew for each write.
    const TDateTime moment = MomentCommande(Clock::Now());
    QString erreur;
    // The lines first: once the rows are committed a lost server may not
    // leave them unknown to the replay, whose pairing counts them once.
    if (!AppendLines(matricule, moment, erreur)) {
        SetMessage(QStringLiteral("La commande n'a pas été enregistrée : ") + erreur);
        return false;
    }
    QList<int> ids;
    if (!Offline()) {
        try {
            if (m_etapeHook)
                m_etapeHook(TEtapeBorne::Enregistrement);
            RecordOnline(staff, moment, ids);
        } catch (const EDatabaseError &e) {
            // The server answered and refused, so nothing was recorded there: the lines are
            // withdrawn, one for each basket entry, or they would tell of an order that does not
            // exist.
            if (!ControleurConnexionPerdue(e)) {
                QString ignore;
                m_journal->RemoveLastMovementLines(int(m_basket.size()), moment, ignore);
                SetMessage(QStringLiteral("La commande n'a pas été enregistrée : ") +
                           ReplaceLineBreaks(e.Message()));
                return false;
            }
            // The loss is dated at the order so that the replay takes its lines.
            QString ignore;
            m_journal->WriteConnectionLossFile(moment, ignore);
            m_connexion->GoOffline(e.Message());
            // Left empty, the ids tell CancelLastOrder that this order is known by its lines
            // alone.
            ids.clear();
            if (m_ecran)
                m_ecran->StatusChanged();
        } catch (const Exception &e) {
            QString ignore;
            m_journal->RemoveLastMovementLines(int(m_basket.size()), moment, ignore);
            SetMessage(QStringLiteral("La commande n'a pas été enregistrée : ") +
                       ReplaceLineBreaks(e.Message()));
            return false;
        }
    }
    // The cost is taken off the kiosk's own copy, online as well as offline: with 20,00 and meals
    // at 3,50 and 1,20 the balance becomes 15,30. The costs are kept one by one so that a
    // cancellation can give back exactly what was taken.
    Currency total;
    for (int typeId : std::as_const(m_basket)) {
        const Currency prix = GetRecordedPrice(typeId);
        m_lastOrderCosts << prix;
        total += prix;
    }
    if (staff) {
        // Staff balances are stored as double, so the subtraction goes through Currency to avoid
        // binary rounding on the cents.
        m_currentStaff->Balance = (Currency::FromDouble(m_currentStaff->Balance) - total).ToDouble();
        ControleurSoldeCache(m_cache->Personnels(), m_currentStaff->Id,
                             Currency::FromDouble(m_currentStaff->Balance));
    } else {
        m_currentStudent->Balance -= total;
        ControleurSoldeCache(m_cache->Eleves(), m_currentStudent->Id, m_currentStudent->Balance);
    }
    m_lastOrderMeals = ids;
    m_lastOrderMoment = moment;
    m_lastOrderTypes = m_basket;
    return true;
}

// Keeps a copy of the person, as the current one is about to be reset. Exactly one of the two
// copies is set afterwards, and it carries the balance already lowered by RecordBasket.
void TControleurBorneRepas::RememberLastOrder(bool staff)
{
    m_lastOrderStudent.reset();
    m_lastOrderStaff.reset();
    // A person's order replaces the last counter sale as the one to cancel.
    m_derniereVente = TVenteEnregistree();
    if (staff)
        m_lastOrderStaff = m_currentStaff;
    else
        m_lastOrderStudent = m_currentStudent;
}

// Must be called while the person is still current and after RecordBasket, so that the balance
// shown is the one left after the order.
void TControleurBorneRepas::ShowOrderResult()
{
    const TAcheteurBorne a = Acheteur();
    m_resultat = TResultatAccueil();
    m_resultat.Visible = true;
    m_resultat.Nom = a.Eleve ? a.Eleve->Nom : a.Personnel->Nom;
    m_resultat.Prenom = a.Eleve ? a.Eleve->Prenom : a.Personnel->Prenom;
    m_resultat.Classe = a.Eleve ? a.Eleve->Classe : QString();
    m_resultat.Commande = m_ini->Settings.Mode == 0 ? m_ini->Settings.LibelleRepas : QString();
    m_resultat.Solde = ControleurMontant(SoldePersonne(a)) + QStringLiteral(" €");
    m_resultat.Photo = PhotoOf(m_currentStudent, m_currentStaff);
}

// Only asks for confirmation; CancelLastOrder does the removal.
void TControleurBorneRepas::GoToCancelOrder()
{
    if (!CanCancelLastOrder())
        return;
    if (LastOrderWasCounterSale()) {
        m_personne = TPersonneAffichee();
        m_personne.Nom = QStringLiteral("Vente comptoir");
        m_personne.Prenom = m_caissierNom;
        m_personne.Message = QStringLiteral("Supprimer la commande ?");
        SetPage(TPageBorne::AnnulationCommande);
        if (m_ecran)
            m_ecran->PersonChanged();
        return;
    }
    // Built from the remembered copies and not with Acheteur(), because ValidateOrder has already
    // reset the current person.
    const TAcheteurBorne a{m_lastOrderStudent ? &*m_lastOrderStudent : nullptr,
                           m_lastOrderStudent || !m_lastOrderStaff ? nullptr : &*m_lastOrderStaff, false};
    m_personne = TPersonneAffichee();
    m_personne.Nom = a.Eleve ? a.Eleve->Nom : a.Personnel->Nom;
    m_personne.Prenom = a.Eleve ? a.Eleve->Prenom : a.Personnel->Prenom;
    m_personne.Classe = a.Eleve ? a.Eleve->Classe : QString();
    m_personne.CommandeDuJour = m_ini->Settings.Mode == 0 ? m_ini->Settings.LibelleRepas : QString();
    m_personne.Message = QStringLiteral("Supprimer la commande ?");
    m_personne.Photo = PhotoOf(m_lastOrderStudent, m_lastOrderStaff);
    SetPage(TPageBorne::AnnulationCommande);
    if (m_ecran)
        m_ecran->PersonChanged();
}

// Undoes the last order: journal lines, then database rows, then the balance. If the rows cannot
// be removed the lines are put back, so that the two records keep telling the same story, and the
// result is false.
bool TControleurBorneRepas::CancelLastOrder()
{
    if (!CanCancelLastOrder())
        return false;
    if (LastOrderWasCounterSale())
        return CancelCounterSale();
    const bool eleve = m_lastOrderStudent.has_value();
    if (!m_lastOrderMeals.isEmpty() && Offline()) {
        // Its rows are in the database, out of reach: the lines stay with them.
        SetMessage(kControleurHorsConnexion);
        return false;
    }
    QString erreur;
    // The lines go first: if the rows then stay, nothing replays them.
    if (!m_journal->RemoveLastMovementLines(int(m_lastOrderTypes.size()), m_lastOrderMoment, erreur)) {
        SetMessage(QStringLiteral("La commande n'a pas été supprimée : ") + erreur);
        return false;
    }
    if (!m_lastOrderMeals.isEmpty()) {
        const int personId = eleve ? m_lastOrderStudent->Id : m_lastOrderStaff->Id;
        const int annee = m_ini->Settings.AnneeScolaire - (eleve && m_lastOrderStudent->Session2 ? 1 : 0);
        QString refus;
        // Two kinds of failure are kept apart. A refusal is caught and noted in refus, so the step
        // itself counts as done; a lost server is thrown again so that Online deals with it and ok
        // becomes false.
        const bool ok = Etape(TEtapeBorne::Annulation, [&] {
            try {
                TTransactionArgent transaction;
                // The rows are read afresh by their ids instead of using m_personMeals, which may
                // by now belong to the next person served.
                TRepasElevesReduit repas(annee, personId, eleve, false);
                TRepasSupprimer log(Clock::Now());
                const TDateTime maintenant = Clock::Now();
                const QString machine = GetComputerNameStr();
                for (qsizetype i = m_lastOrderMeals.size() - 1; i >= 0; --i) {
                    TRepasEleve *r = repas.FindById(m_lastOrderMeals[i]);
                    if (!r)
                        continue; // removed meanwhile at another workstation
                    // Logged before Delete, since the log needs the row's content.
                    log.LogDeletion(*r, QString(), maintenant, machine, 0);
                    repas.Delete(r);
                }
                repas.Save();
                transaction.Commit();
            } catch (const EDatabaseError &e) {
                if (ControleurConnexionPerdue(e))
                    throw;
                refus = e.Message();
            } catch (const Exception &e) {
                refus = e.Message();
            }
        });
        if (!ok || !refus.isEmpty()) {
            // The rows stand: their lines go back so that the day's file tells them.
            const QString matricule = eleve ? m_lastOrderStudent->Matricule : m_lastOrderStaff->Matricule;
            // Written with the order's original moment, so a later cancellation finds them again.
            for (int typeId : std::as_const(m_lastOrderTypes)) {
                QString ignore;
                m_journal->AppendMovementLine(matricule, typeId, m_lastOrderMoment, ignore);
            }
            SetMessage(ok ? QStringLiteral("La commande n'a pas été supprimée : ") + ReplaceLineBreaks(refus)
                          : kControleurHorsConnexion);
            return false;
        }
    }
    // Gives back the sum of the recorded costs: 3,50 and 1,20 make 4,70. It is added to the
    // balance now in the cache when the person is still found there, since the remembered copy may
    // have been overtaken by a later scan.
    Currency rendu;
    for (const Currency &c : std::as_const(m_lastOrderCosts))
        rendu += c;
    if (eleve) {
        const std::optional<TEleveCds> e = m_cache->FindStudent(m_lastOrderStudent->Matricule);
        const Currency solde = (e ? e->Balance : m_lastOrderStudent->Balance) + rendu;
        ControleurSoldeCache(m_cache->Eleves(), m_lastOrderStudent->Id, solde);
    } else {
        const std::optional<TPersonnelCds> p = m_cache->FindStaff(m_lastOrderStaff->Matricule);
        const Currency solde = Currency::FromDouble(p ? p->Balance : m_lastOrderStaff->Balance) + rendu;
        ControleurSoldeCache(m_cache->Personnels(), m_lastOrderStaff->Id, solde);
    }
    // Nothing of the cancelled order is kept, so its amount cannot be given back a second time
    // from these lists.
    m_lastOrderStudent.reset();
    m_lastOrderStaff.reset();
    m_lastOrderMeals.clear();
    m_lastOrderCosts.clear();
    m_lastOrderTypes.clear();
    m_resultat = TResultatAccueil();
    m_resultat.Annulee = true;
    m_compteARebours.Demarre();
    m_invite.Reset();
    // Set directly, as in ValidateOrder: ResetToHome would erase the cancelled result before it is
    // seen.
    m_page = TPageBorne::Accueil;
    if (m_ecran) {
        m_ecran->PageChanged(m_page);
        m_ecran->ResultChanged();
    }
    return true;
}

// ---------------------------------------------------------------- home page

void TControleurBorneRepas::ResetToHome()
{
    // Drops the person, the counter sale and the choice in progress. The last order and m_message
    // are deliberately not touched here: the order can still be cancelled from the home page, and
    // a message set just before stays readable.
    m_currentStudent.reset();
    m_currentStaff.reset();
    m_venteComptoir.reset();
    m_basket.clear();
    m_ticketItems.clear();
    m_pave.Ferme();
    m_basketFromButtons = false;
    m_resultat = TResultatAccueil();
    m_compteARebours.Arrete();
    SetPage(TPageBorne::Accueil);
    if (m_ecran)
        m_ecran->ResultChanged();
}

void TControleurBorneRepas::SetResultTimer(bool on)
{
    if (on)
        m_compteARebours.Demarre();
    else
        m_compteARebours.Arrete();
}

bool TControleurBorneRepas::ResultCountdownTick()
{
    // Until the countdown ends nothing changes. At its end the result is erased, so the name,
    // photo and balance do not stay on display for the next person.
    if (!m_compteARebours.Tick())
        return false;
    m_resultat = TResultatAccueil();
    if (m_ecran)
        m_ecran->ResultChanged();
    return true;
}

QString TControleurBorneRepas::AnimateScanPrompt()
{
    return m_invite.Avance();
}

// Looks for a reload request left by the administration in this kiosk's row. ServeCode calls it
// before searching for the person. A missing row leaves both requests false.
void TControleurBorneRepas::CheckMachineReload()
{
    if (Offline())
        return;
    bool personnel = false;
    bool eleves = false;
    // The row this kiosk registered at its start: one read of two flags a scan.
    const int machineId = m_ini->MachineId;
    // No registered row, so there is no request to read or to clear.
    if (machineId <= 0)
        return;
    Etape(TEtapeBorne::Rechargement, [&] {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT FLG_NEW_PERSONNEL, FLG_NEW_ELEVE FROM REPAS_MACHINE WHERE "
                                   "REPAS_MACHINE_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(machineId);
        q.Open();
        if (!q.Eof()) {
            personnel = q.Fields(0).AsInteger() == 1;
            eleves = q.Fields(1).AsInteger() == 1;
        }
    });
    for (const auto &requete : {std::pair{personnel, QStringLiteral("FLG_NEW_PERSONNEL")},
                                std::pair{eleves, QStringLiteral("FLG_NEW_ELEVE")}}) {
        // Offline is tested again on each pass, since serving the first request may have lost the
        // server.
        if (!requete.first || Offline())
            continue;
        const QString &colonne = requete.second;
        ReloadYear();
        // Only the request served: the rest of the row is the administration's.
        Etape(TEtapeBorne::Rechargement, [&] {
            ExigeDroit({.Module = ModuleDroit::Repas});
            TQuery q(DataModule1->DBItm);
            // A column name cannot be a bound parameter, so it is placed in the text; it comes
            // from the two literals above and from nothing read or typed.
            q.SQL().Add(
                QStringLiteral("UPDATE REPAS_MACHINE SET %1 = 0 WHERE REPAS_MACHINE_ID = :iId").arg(colonne));
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(machineId);
            q.ExecSQL();
        });
    }
}

// Loads the school and the cache again beside those in use and swaps them once both are complete.
// After a failure the kiosk goes on with the old ones.
void TControleurBorneRepas::ReloadYear()
{
    // The school is declared before the cache that receives its pointer. Locals are destroyed in
    // reverse order, so on failure the cache goes first.
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TCacheBorne> cache;
    const KioskSettings &s = m_ini->Settings;
    QString echec;
    const bool ok = Etape(TEtapeBorne::Rechargement, [&] {
        try {
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false,
                                             TDateTime(), std::nullopt, false);
            cache = std::make_unique<TCacheBorne>(
                ecole.get(), TContexteCache{false, s.ModeEnReseau, s.GroupeID}, m_folder);
            cache->CreateDataSets();
            cache->FillDataSets();
        } catch (const EDatabaseError &) {
            throw;
        } catch (const Exception &e) {
            echec = e.Message();
        }
    });
    if (!ok || !echec.isEmpty()) {
        if (!echec.isEmpty()) {
            m_erreur = echec;
            WriteTraceLog(QStringLiteral("Borne : rechargement refusé : ") + ReplaceLineBreaks(echec));
        }
        return;
    }
    ++m_reloads;
    // The old cache was built on the old school, so it is replaced first, while that school still
    // exists. The swap is done outside the step because the last line destroys the connection,
    // which must not happen while its Online is running.
    m_cache = std::move(cache);
    m_ecole = std::move(ecole);
    m_connexion = std::make_unique<TConnexionBorne>(*m_cache, *m_ini, *m_journal);
}

// ---------------------------------------------------------------- settings and their lock

int TControleurBorneRepas::SecurityCode() const
{
    return m_ini->Settings.Code_Secu;
}

QString TControleurBorneRepas::SecurityPrompt() const
{
    return m_etatSecurite == TEtatSecurite::Deverrouillage ? QString() : m_nouveauCode.Consigne();
}

// With no code set the settings are not opened freely: a new code has to be chosen first, and the
// page then starts in NouveauCode instead of Deverrouillage.
void TControleurBorneRepas::OpenSettings()
{
    m_apresSecurite = TPageBorne::Parametre;
    m_code.Vide();
    m_nouveauCode.Recommence();
    m_etatSecurite = SecurityCode() != 0 ? TEtatSecurite::Deverrouillage : TEtatSecurite::NouveauCode;
    SetMessage(QString());
    SetPage(TPageBorne::Securite);
    if (m_ecran)
        m_ecran->SecurityChanged();
}

void TControleurBorneRepas::CodeDigit(int digit)
{
    if (digit < 0 || digit > 9)
        return;
    m_code.Ajoute(QString::number(digit));
    if (m_ecran)
        m_ecran->SecurityChanged();
}

void TControleurBorneRepas::CodeBackspace()
{
    m_code.Corrige();
    if (m_ecran)
        m_ecran->SecurityChanged();
}

bool TControleurBorneRepas::CheckSecurityCode()
{
    // The entry is taken and erased whatever the outcome, so each attempt starts from an empty
    // field.
    const QString saisie = m_code.Texte();
    m_code.Vide();
    bool ouvre = false;
    if (m_etatSecurite == TEtatSecurite::Deverrouillage) {
        ouvre = ::CheckSecurityCode(saisie, SecurityCode());
        SetMessage(ouvre ? QString() : QStringLiteral("Le code est incorrect."));
    } else {
        // Choosing a code takes several entries: m_nouveauCode answers Confirmation when it wants
        // the code again and Termine when it is settled; anything else goes back to the first
        // entry.
        QString erreur;
        const TNouveauCode::TEtape etape = m_nouveauCode.Saisit(saisie, erreur);
        // Shown before StoreNewCode, whose own message about a code chosen elsewhere would
        // otherwise be wiped.
        SetMessage(erreur);
        if (etape == TNouveauCode::TEtape::Termine) {
            StoreNewCode(m_nouveauCode.Code());
            ouvre = true;
        } else {
            m_etatSecurite = etape == TNouveauCode::TEtape::Confirmation ? TEtatSecurite::Confirmation
                                                                         : TEtatSecurite::NouveauCode;
        }
    }
    if (ouvre) {
        // A code exists from here on, so the lock returns to its normal state.
        m_etatSecurite = TEtatSecurite::Deverrouillage;
        if (m_apresSecurite == TPageBorne::Accueil)
            ResetToHome();
        else
            SetPage(m_apresSecurite);
    }
    if (m_ecran)
        m_ecran->SecurityChanged();
    return ouvre;
}

void TControleurBorneRepas::StoreNewCode(int code)
{
    // The school's code first, only while none is set: another kiosk may have
    // set one meanwhile, which then wins.
    if (!m_connexion || !Offline()) {
        // The parameters are read again after the update, whether or not it changed a row: this is
        // how the kiosk learns which code prevails.
        auto ecrit = [&] {
            ExigeDroit({.Module = ModuleDroit::Repas});
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(
                QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = 'CODE_BORNE' AND "
                               "(VALEUR IS NULL OR VALEUR = '' OR VALEUR = '0')"));
            q.ParamByName(QStringLiteral("sValeur")).SetAsString(QString::number(code));
            q.ExecSQL();
            DataModule1->ReloadParameters();
        };
        try {
            // At start-up there is no connection object and the write runs directly. In both cases
            // an exception is traced and the code is still kept locally.
            if (m_connexion)
                m_connexion->Online(ecrit);
            else
                ecrit();
        } catch (const Exception &e) {
            WriteTraceLog(QStringLiteral("Borne : code non écrit : ") + ReplaceLineBreaks(e.Message()));
        }
        // Example: 1111 is chosen here while 2222 is already stored. The update matches no row,
        // the reload gives 2222, and that becomes this kiosk's code.
        if (GlobalParams.CODE_BORNE != 0 && GlobalParams.CODE_BORNE != code && (!m_connexion || !Offline())) {
            code = GlobalParams.CODE_BORNE;
            SetMessage(
                QStringLiteral("Un autre poste a choisi un code entre-temps : c'est ce code-là qui ouvre les "
                               "paramètres de la borne."));
        }
    }
    // Set in memory before the file is written, so the code applies for this run even if the file
    // cannot be saved. A code chosen offline is passed to the shared parameters by
    // FillCodeBorneFromFile at a later online start, if none is set there.
    m_ini->Settings.Code_Secu = code;
    try {
        KioskIniFile file(m_ini->Path());
        // The file is loaded before the write so that Save keeps its other entries.
        file.Load();
        file.WriteInteger(QStringLiteral("Code_Secu"), code);
        file.Save();
    } catch (const Exception &e) {
        m_erreur = KioskIniErrorText(e.Message());
        if (m_ecran)
            m_ecran->StatusChanged();
    }
}

void TControleurBorneRepas::LeaveSettings()
{
    ResetToHome();
}

void TControleurBorneRepas::SetModeRepasAuChoix()
{
    // Saved before going home, so the mode survives a restart; the next scan already follows it.
    m_ini->Settings.Mode = 1;
    m_ini->WriteSettings();
    if (m_ecran)
        m_ecran->SettingsChanged();
    ResetToHome();
}

void TControleurBorneRepas::SetModeReception()
{
    m_ini->Settings.Mode = 2;
    m_ini->WriteSettings();
    if (m_ecran)
        m_ecran->SettingsChanged();
    ResetToHome();
}

// Reuses the meal buttons to choose the fixed meal. Neither the kind of person nor the group
// filters the list, because the choice is for the kiosk and not for a buyer.
void TControleurBorneRepas::OpenMealTypeSetting()
{
    m_mealButtons.clear();
    m_mealInfos.clear();
    TFileTable &t = m_cache->TypesRepas();
    t.ClearFilter();
    for (int row = 0; row < t.RecordCount(); ++row) {
        if (t.Value(row, QStringLiteral("FLG_RESTO")).toInt() != 1)
            continue;
        TBoutonRepas b;
        b.TypeId = t.Value(row, QStringLiteral("ID")).toInt();
        b.Actif = true;
        // Row 0 is the first row of the table, not the first button: if that row is not offered,
        // no button starts pressed.
        b.Down = row == 0 && !m_ini->Settings.MultipleRepas;
        m_mealButtons << b;
        m_mealInfos << TInfoBoutonRepas{t.AsString(row, QStringLiteral("LIBELLE")),
                                        t.Value(row, QStringLiteral("TYPE_FAMILLE")).toInt(),
                                        t.Value(row, QStringLiteral("TYPE_REPAS")).toInt()};
    }
    // Tells MealButtonClick to allow one choice and to leave the ticket and Valider alone.
    m_boutonsTypeRepas = true;
    m_mealScrollPage = 0;
    m_mealScrollPages = 0;
    SetPage(TPageBorne::ParametreTypeRepas);
    if (m_ecran)
        m_ecran->MealButtonsChanged();
}

bool TControleurBorneRepas::TakeSingleMeal()
{
    int index = -1;
    for (int i = 0; i < m_mealButtons.size(); ++i)
        if (m_mealButtons[i].Down)
            index = i;
    // The flag is checked as well as the press, because the same list also holds the buttons of an
    // ordinary meal page.
    if (!m_boutonsTypeRepas || index < 0) {
        SetMessage(QStringLiteral("Aucun repas sélectionné"));
        return false;
    }
    KioskSettings &s = m_ini->Settings;
    s.Mode = 0;
    s.TypeRepas = m_mealButtons[index].TypeId;
    s.LibelleRepas = m_mealInfos[index].Libelle;
    // Start fills m_singleMealType once, so it is updated here together with the settings;
    // otherwise the old meal would be ordered until a restart.
    m_singleMealType.Id = s.TypeRepas;
    m_singleMealType.Libelle = s.LibelleRepas;
    const auto t = Tarifs(s.TypeRepas);
    m_singleMealType.Montant = t ? t->Montant.ToDouble() : 0;
    m_ini->WriteSettings();
    m_boutonsTypeRepas = false;
    m_mealButtons.clear();
    m_mealInfos.clear();
    SetMessage(QString());
    if (m_ecran)
        m_ecran->SettingsChanged();
    ResetToHome();
    return true;
}

bool TControleurBorneRepas::HasProductGroups() const
{
    return m_groupes && m_groupes->Count() > 0;
}

// Groups without any linked meal are left out, as they would lead to an empty meal page. "Aucun
// groupe" is added last and is present even offline.
void TControleurBorneRepas::OpenGroupChoice()
{
    m_groupButtons.clear();
    if (m_groupes && m_liensGroupes)
        for (int i = 0; i < m_groupes->Count(); ++i) {
            const TGroupeProduit *g = m_groupes->GetItem(i);
            if (m_liensGroupes->CountByGroupe(g->Id) > 0)
                m_groupButtons << TBoutonGroupe{g->Id, g->LIBELLE, false};
        }
    m_groupButtons << TBoutonGroupe{kControleurAucunGroupe, QStringLiteral("Aucun groupe"), false};
    SetPage(TPageBorne::AfficheGroupe);
}

void TControleurBorneRepas::GroupButtonClick(int id)
{
    // At most one button stays down, and pressing the chosen one again releases it.
    for (TBoutonGroupe &b : m_groupButtons)
        b.Down = b.Id == id ? !b.Down : false;
}

// A real group is saved, switches the kiosk to the choice of meals and returns home. "Aucun
// groupe" clears the filter, keeps the mode and returns to the settings.
bool TControleurBorneRepas::ConfirmGroup()
{
    const TBoutonGroupe *choisi = nullptr;
    for (const TBoutonGroupe &b : std::as_const(m_groupButtons))
        if (b.Down)
            choisi = &b;
    if (!choisi) {
        SetMessage(QStringLiteral("Aucun groupe sélectionné"));
        return false;
    }
    SetMessage(QString());
    if (choisi->Id == kControleurAucunGroupe) {
        CancelGroup();
        SetPage(TPageBorne::Parametre);
        return true;
    }
    KioskSettings &s = m_ini->Settings;
    s.Mode = 1;
    s.GroupeID = choisi->Id;
    m_ini->WriteSettings();
    if (m_ecran)
        m_ecran->SettingsChanged();
    ResetToHome();
    return true;
}

void TControleurBorneRepas::CancelGroup()
{
    // Zero means no group: BuildMealButtons and ProductGroupLabel apply a group only above 0.
    m_ini->Settings.GroupeID = 0;
    m_ini->WriteSettings();
    if (m_ecran)
        m_ecran->SettingsChanged();
}

QString TControleurBorneRepas::ProductGroupLabel() const
{
    const int groupe = m_ini->Settings.GroupeID;
    if (groupe <= 0 || !m_groupes)
        return QString();
    const TGroupeProduit *g = m_groupes->FindById(groupe);
    return g ? g->LIBELLE : QString();
}

QString TControleurBorneRepas::VersionLabel() const
{
    return Offline() ? QString()
                     : QStringLiteral("Version : ") + GetVersionApplication() + QStringLiteral(" V2");
}

void TControleurBorneRepas::QuitToDesktop()
{
    if (m_ecran)
        m_ecran->QuitRequested();
}

bool TControleurBorneRepas::Eteindre()
{
    // A kiosk on a terminal server only leaves its session.
    const int mode = GlobalParams.ModeTerminalKiosk ? 3 : 0;
    // On success the system is closing, so there is nothing to display; a refusal is reported and
    // the kiosk goes on.
    if (ShutdownComputer(true, mode))
        return true;
    SetMessage(QStringLiteral("Le système a refusé l'extinction de la borne."));
    return false;
}

bool TControleurBorneRepas::ShutdownComputer(bool force, int mode)
{
    return ShutdownWindows(force, mode);
}
