/*
 * Drives the card-scan kiosk: a scanned code or a person picked in the search is matched to a
 * pupil or staff member, and then, by mode, the fixed meal is recorded, a choice of meals is
 * offered, or a reservation is handed over. Start must succeed first, since it builds the tables,
 * the connection and the journal replay that the rest uses. Database work mostly goes through
 * Etape, and when it fails the kiosk goes on with its own tables and day file where it can. A meal
 * is written to the day file before the database, and the last order is remembered so that it can
 * be cancelled. The current person lives in m_eleve or m_personnel until ClearPerson, and the
 * optional screen is told of each change.
 */
#include "kiosks/cardscan/ControleurScan.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Folders.h"
#include "core/base/TextRoutines.h"
#include "core/base/TraceLogs.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasServices.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "platform/TFileTable.h"
#include "platform/TQuery.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace {

const QString kScanDejaCommande = QStringLiteral("Cette personne a déjà commandé !");
const QString kScanSoldeInsuffisant = QStringLiteral("Le solde est insuffisant !");
const QString kScanHorsConnexion =
    QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion");
const QString kScanInvite = QStringLiteral("Veuillez scanner votre carte");

// Keeps the time of day: a TDateTime counts days with the time as the fraction, so 45000.5 minus
// its whole day 45000 leaves 0.5, noon.
TDateTime ScanHeure(TDateTime moment)
{
    return TDateTime(moment.Value() - DateOnly(moment).Value());
}

// The lowest balance a paying person may be left with after a meal. It is read from the parameters
// at each call, so reloaded parameters count at once. With a limit of -5, a balance of 2 and a
// price of 4 leave -2, which is accepted.
Currency ScanLimite()
{
    return Currency::FromDouble(GlobalParams.REPA_LIMIT);
}

// Text of a reservation's supplement; nothing for an empty or unknown slot.
QString ScanLibelleType(const TTypesRepas *types, int id)
{
    if (id == 0 || !types)
        return {};
    const TTypeRepas *t = types->FindById(id);
    return t ? t->LIBELLE : QString();
}

} // namespace

// The notifications have empty bodies, so a screen overrides just the ones it shows.
TEcranScan::~TEcranScan() = default;
void TEcranScan::ScreenChanged(TEcranCode) {}
void TEcranScan::StatusChanged() {}
void TEcranScan::MessageShown(const QString &) {}
void TEcranScan::ResultChanged() {}
void TEcranScan::PersonChanged() {}
void TEcranScan::MealButtonsChanged() {}
void TEcranScan::SecurityChanged() {}
void TEcranScan::SettingsChanged() {}

// `ecran` may be null: each notification is guarded by a test, so the controller also works
// without a screen. The cache, the connection and the school year do not exist until Start.
TControleurScan::TControleurScan(const QString &folder, TEcranScan *ecran)
    : m_ecran(ecran), m_folder(folder.isEmpty() ? GetAppDataFolder() : folder)
{
    m_ini = std::make_unique<KioskIni>(KioskProfile::CardScanKiosk,
                                       m_folder + QStringLiteral("/ParametreRepas.ini"));
    // No type until the file names one.
    m_ini->Settings.TypeRepas = -1;
    m_journal = std::make_unique<TJournalBorne>(m_folder);
}

TControleurScan::~TControleurScan() = default;

// ---------------------------------------------------------------- start-up

bool TControleurScan::Start(bool offline, const std::function<void(const QString &)> &progress)
{
    // Messages of an earlier attempt are dropped. m_startMessage explains why Start returned
    // false, while m_erreur is shown in the status line of a kiosk that did start.
    m_startMessage.clear();
    m_erreur.clear();
    KioskSettings &s = m_ini->Settings;
    // Must run before `tables`, which takes the site code from these settings, and after
    // m_ini->Offline has its value, since the settings are read according to it.
    const auto reglages = [&] {
        if (progress)
            progress(QStringLiteral("Création des paramètres"));
        m_ini->CreateSettingsFile();
        m_ini->ReadSettings();
        m_ini->WriteSettings();
    };
    // The cache gets a plain pointer to the school year, null offline, so it has to be rebuilt
    // whenever m_ecole changes. m_connexion comes last because it is built on *m_drapeau.
    const auto tables = [&](bool horsConnexion) {
        m_cache = std::make_unique<TCacheScan>(m_ecole.get(), horsConnexion, s.Code_Implantation, m_folder);
        m_drapeau = std::make_unique<TCacheBorne>(nullptr, TContexteCache{horsConnexion, false, 0}, m_folder);
        m_connexion = std::make_unique<TConnexionBorne>(*m_drapeau, *m_ini, *m_journal);
    };
    // Offline start, used on request and when the server is lost while the online tables are being
    // built. It drops the school year, reads the settings again as offline ones and replaces the
    // cache, connection and flag objects before loading the files. On failure m_startMessage holds
    // the reason.
    const auto horsConnexion = [&]() -> bool {
        m_ecole.reset();
        m_ini->Offline = true;
        reglages();
        tables(true);
        if (!m_connexion->StartOffline(m_startMessage))
            return false;
        try {
            m_cache->LoadDataSets(progress);
        } catch (const Exception &e) {
            m_startMessage = e.Message();
            return false;
        }
        return true;
    };

    bool ok = true;
    if (offline) {
        ok = horsConnexion();
    } else {
        try {
            m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false,
                                               TDateTime(), std::nullopt, false);
        } catch (const Exception &e) {
            // The full error goes to the trace log and the person at the kiosk gets the general
            // text. There is no fallback to the files at this point: a year that cannot be opened
            // ends the start.
            WriteTraceLog(QStringLiteral("Borne : année non ouverte : ") + ReplaceLineBreaks(e.Message()));
            m_startMessage =
                QStringLiteral("Une erreur s'est produite pendant l'ouverture du programme, quio va "
                               "se fermer.") +
                CRLF + QStringLiteral("Veuillez redémarrer le programme");
            return false;
        }
        reglages();
        tables(false);
        // Two kinds of failure part here: a database error leads to the offline start, while
        // another one, such as a kiosk file that cannot be written, ends the start with its own
        // text. The database handler has to stand first, or the general one would take both.
        try {
            m_cache->LoadDataSets(progress);
        } catch (const EDatabaseError &e) {
            // The server went away while the tables were built: the files of
            // the last start serve.
            WriteTraceLog(QStringLiteral("Borne : tables non construites : ") +
                          ReplaceLineBreaks(e.Message()));
            ok = horsConnexion();
        } catch (const Exception &e) {
            m_startMessage = e.Message();
            return false;
        }
        // The check on Offline() is needed because `ok` is also true after a fallback, when
        // m_ecole is gone. The replay comes after the tables are loaded, since it finds people
        // through the cache.
        if (ok && !Offline()) {
            TContexteRejeu contexte;
            contexte.AnneeScolaire = m_ecole->AnneeScolaire;
            contexte.BorneId = s.BorneID;
            contexte.Reservation = false;
            // The two lookups capture the cache pointer itself; they serve during the replay,
            // before anything replaces m_cache.
            TCacheScan *cache = m_cache.get();
            contexte.FindStudent = [cache](const QString &code) { return cache->FindEleveCds(code); };
            contexte.FindStaff = [cache](const QString &code) { return cache->FindPersonnelCds(code); };
            m_rapportRejeu = m_journal->ReplayOfflineMeals(contexte);
            if (!m_rapportRejeu.Messages.isEmpty())
                m_erreur = m_rapportRejeu.Messages.join(CRLF);
        }
    }
    // Nothing below runs for a failed start: m_cache may then be unfilled, and the type lookups
    // depend on it.
    if (!ok)
        return false;

    // The modes are 0 (one fixed meal), 1 (choice of meals) and 2 (reception). Another number
    // becomes 1 in memory, so the code that follows can count on one of the three.
    if (s.Mode < 0 || s.Mode > 2) {
        SetMessage(
            QStringLiteral("Le mode %1 du fichier ParametreRepas.ini n'existe pas : la borne travaille en "
                           "mode « Repas au choix ».")
                .arg(s.Mode));
        s.Mode = 1;
    }
    m_currentType = TTypeRepasCds();
    const QList<TTypeRepasScan> types = m_cache->TypesRepasCds();
    // Copies the type into the kiosk's current meal. Montant is a double there, so it is converted
    // back with Currency::FromDouble when a verdict is needed.
    const auto prend = [&](const TTypeRepasScan &t) {
        m_currentType.Id = t.Id;
        m_currentType.Libelle = t.Libelle;
        m_currentType.Montant = t.Montant.ToDouble();
    };
    // A type named in the settings counts only if it still exists and has FlgResto. If not, the
    // message appears in mode 0 alone, because the other modes do not serve the current type by
    // themselves.
    if (s.TypeRepas != -1) {
        const auto t = m_cache->TypeRepas(s.TypeRepas);
        if (t && t->FlgResto)
            prend(*t);
        else if (s.Mode == 0)
            SetMessage(
                QStringLiteral("Le repas de la borne n'existe plus : choisissez-le dans les paramètres."));
    } else if (!s.MultipleRepas) {
        // Never chosen: the first type of the table, as its button is pressed first.
        for (const TTypeRepasScan &t : types)
            if (t.FlgResto) {
                prend(t);
                break;
            }
    }
    // With a code defined the kiosk starts locked. Without one it starts open, and OpenSettings
    // asks for a code at the first access.
    m_locked = false;
    if (SecurityCode() != 0)
        LockBorne();
    ReturnHome();
    if (m_ecran) {
        m_ecran->StatusChanged();
        m_ecran->SettingsChanged();
    }
    return true;
}

// ---------------------------------------------------------------- state

bool TControleurScan::Offline() const
{
    // Before Start has built the connection the answer is true, so methods that test Offline()
    // first do not reach for a school year that is not there.
    return !m_connexion || m_connexion->Offline();
}

// Joins the connection's own line and the last error, one per line when both exist; with one of
// them empty no blank line is added.
QString TControleurScan::StatusLine() const
{
    QString ligne = m_connexion ? m_connexion->StatusLine() : QString();
    if (!m_erreur.isEmpty())
        ligne = ligne.isEmpty() ? m_erreur : ligne + CRLF + m_erreur;
    return ligne;
}

QString TControleurScan::MealLabel() const
{
    return m_currentType.Id == -1 ? QStringLiteral("Aucun repas sélectionné") : m_currentType.Libelle;
}

bool TControleurScan::CommandeButtonVisible() const
{
    return Mode() == 2 || m_ini->Settings.AfficheBoutonCommandeDuJour;
}

// Runs `travail` as one online step and tells whether it was done. The test hook runs inside the
// same call, so an exception it throws takes the path of a real failure. The screen is told only
// at the moment the kiosk passes from online to offline. After false, callers must disregard what
// `travail` may have half filled and use the kiosk's own data or a message.
bool TControleurScan::Etape(TEtapeScan etape, const std::function<void()> &travail)
{
    if (!m_connexion)
        return false;
    const bool enLigne = !m_connexion->Offline();
    const bool ok = m_connexion->Online([&] {
        if (m_etapeHook)
            m_etapeHook(etape);
        travail();
    });
    if (enLigne && m_connexion->Offline() && m_ecran)
        m_ecran->StatusChanged();
    return ok;
}

void TControleurScan::SetEcranCode(TEcranCode code)
{
    m_ecranCode = code;
    if (m_ecran)
        m_ecran->ScreenChanged(code);
}

void TControleurScan::SetMessage(const QString &texte)
{
    m_message = texte;
    if (m_ecran)
        m_ecran->MessageShown(texte);
}

// Forgets the person being served and what was read or chosen for them. m_personne, m_resultat and
// the m_last fields are kept: the screen may still be showing them, and the last order can be
// cancelled after the person has gone.
void TControleurScan::ClearPerson()
{
    m_eleve.reset();
    m_personnel.reset();
    m_flags = TFlagsPersonne();
    m_typesDuJour.reset();
    m_repasPersonne.reset();
    m_boutons.clear();
    m_choisis.clear();
    m_validerActif = false;
}

// Also empties the displayed person, unlike ClearPerson, then restarts the counter that ends the
// display of a result.
void TControleurScan::ReturnHome()
{
    ClearPerson();
    m_personne = TPersonneScan();
    SetEcranCode(TEcranCode::Accueil);
    StartAffichage();
}

// Prepares what the screen shows. The pupil takes precedence if both are given, staff have no
// class, and a person without a readable photo simply keeps a null image.
TPersonneScan TControleurScan::PersonneDe(const std::optional<TEleveCds> &e,
                                          const std::optional<TPersonnelCds> &p) const
{
    TPersonneScan r;
    if (e) {
        r.Nom = e->Nom;
        r.Prenom = e->Prenom;
        r.Classe = e->Classe;
        m_cache->LoadPhotoEleve(e->Id, r.Photo);
    } else if (p) {
        r.Nom = p->Nom;
        r.Prenom = p->Prenom;
        m_cache->LoadPhotoPersonnel(p->Id, r.Photo);
    }
    return r;
}

// ---------------------------------------------------------------- scan

TIssueScan TControleurScan::HandleScan(const QString &code)
{
    // The code is trimmed first because what follows tests it for emptiness and looks it up. While
    // the kiosk is locked a scan is a badge check and serves no meal.
    const QString texte = code.trimmed();
    if (m_locked)
        return ScanBadge(texte);
    SetMessage(QString());
    m_viaSearch = false;
    ClearPerson();
    if (texte.isEmpty()) {
        SetMessage(QStringLiteral("Aucun code n'a été lu : scannez votre carte une nouvelle fois."));
        StartAffichage();
        return TIssueScan::CodeVide;
    }
    // Lookups use the kiosk's tables, so a card can be recognised offline too.
    m_eleve = m_cache->FindEleveCds(texte);
    // One code for a pupil and a staff member: the pupil is served alone.
    if (!m_eleve)
        m_personnel = m_cache->FindPersonnelCds(texte);
    if (!m_eleve && !m_personnel) {
        SetMessage(QStringLiteral("Carte inconnue : aucune personne ne correspond à ce code."));
        StartAffichage();
        return TIssueScan::Inconnu;
    }
    return Serve();
}

// Enters the same path as a scan, without the code lookup. If the table no longer has the
// identifier, the record given by the search page is used as it is.
TIssueScan TControleurScan::ValidateSearchEleve(const TEleveCds &eleve)
{
    SetMessage(QString());
    ClearPerson();
    // The table's row, with the balance copy the kiosk keeps.
    m_eleve = m_cache->EleveById(eleve.Id).value_or(eleve);
    m_viaSearch = true;
    return Serve();
}

// Staff counterpart of ValidateSearchEleve, with the same fallback to the record passed in.
TIssueScan TControleurScan::ValidateSearchPersonnel(const TPersonnelCds &personnel)
{
    SetMessage(QString());
    ClearPerson();
    m_personnel = m_cache->PersonnelById(personnel.Id).value_or(personnel);
    m_viaSearch = true;
    return Serve();
}

// Common path once the person is known. Price and option flags must be ready before any mode runs,
// because the refusals, the amounts and the buttons depend on m_flags.
TIssueScan TControleurScan::Serve()
{
    ComputeRepasGratuit();
    ComputeOptionsCommande();
    if (Mode() == 2)
        return ShowReception();
    return ProcessScan();
}

// Takes the price rules and the free-meal flag from the computed flags; ComputeOptionsCommande
// copies the remaining ones. Both calls are needed after ClearPerson, which resets m_flags.
void TControleurScan::ComputeRepasGratuit()
{
    const TFlagsPersonne f =
        ComputeFlagsPersonne(m_eleve ? &*m_eleve : nullptr, m_personnel ? &*m_personnel : nullptr,
                             m_ini->Settings, GlobalParams.R_IF_PAYAN, GlobalParams.R_IS_PAYAN);
    m_flags.Prix = f.Prix;
    m_flags.RepasGratuit = f.RepasGratuit;
}

void TControleurScan::ComputeOptionsCommande()
{
    const TFlagsPersonne f =
        ComputeFlagsPersonne(m_eleve ? &*m_eleve : nullptr, m_personnel ? &*m_personnel : nullptr,
                             m_ini->Settings, GlobalParams.R_IF_PAYAN, GlobalParams.R_IS_PAYAN);
    m_flags.Option = f.Option;
    m_flags.SansLimite = f.SansLimite;
    m_flags.UnParType = f.UnParType;
    m_flags.MultiChoix = f.MultiChoix;
}

TIssueScan TControleurScan::ProcessScan()
{
    if (!m_eleve && !m_personnel) {
        StartAffichage();
        return TIssueScan::Inconnu;
    }
    // Restarts the display counter, so the previous person's result is not wiped a moment after
    // this person's screen appears.
    m_compteur = 0;
    return Mode() == 0 ? ProcessMode0() : ProcessMode1();
}

// Shows a refusal in place of a result. The earlier result is emptied so that it does not stand
// beside this person. For a meal already ordered the person is then forgotten; for a low balance
// they are kept, and BlinkSolde, which answers only while there is a person, still works.
TIssueScan TControleurScan::Refuse(TVerdictRepas verdict)
{
    m_personne = PersonneDe(m_eleve, m_personnel);
    m_personne.Message =
        verdict == TVerdictRepas::SoldeInsuffisant ? kScanSoldeInsuffisant : kScanDejaCommande;
    m_personne.MessageRouge = verdict == TVerdictRepas::SoldeInsuffisant;
    m_resultat = TResultatScan();
    if (m_ecran) {
        m_ecran->PersonChanged();
        m_ecran->ResultChanged();
    }
    SetEcranCode(TEcranCode::RepasPris);
    if (verdict == TVerdictRepas::DejaCommande)
        ClearPerson();
    return verdict == TVerdictRepas::SoldeInsuffisant ? TIssueScan::SoldeInsuffisant
                                                      : TIssueScan::DejaCommande;
}

// Serves the kiosk's fixed meal at once, without a choice. The price is refreshed first, because
// the verdict below compares it with the balance.
TIssueScan TControleurScan::ProcessMode0()
{
    if (m_currentType.Id == -1) {
        SetMessage(QStringLiteral("Aucun type de repas existant"));
        ClearPerson();
        StartAffichage();
        return TIssueScan::Refuse;
    }
    ReloadTypes();
    const auto type = m_cache->TypeRepas(m_currentType.Id);
    if (type)
        m_currentType.Montant = type->Montant.ToDouble();
    // Thanks to the short circuits, today's meals are read only if a rule needs them. A person
    // without a daily limit and without the one-per-type rule costs no read at all.
    const bool existeJour = !m_flags.SansLimite && ExisteRepasJour();
    const bool existeType = m_flags.UnParType && ExisteRepasTypeJour(m_currentType.Id);
    // Someone whose meal is free needs no balance, so none is read and zero stands in for it.
    // RecordMeals later lowers this same field by what the meal costs.
    m_soldeAffiche = m_flags.RepasGratuit ? Currency() : SoldeCourant();
    const TVerdictRepas verdict = VerdictRepas(m_flags, existeJour, existeType, m_soldeAffiche,
                                               Currency::FromDouble(m_currentType.Montant), ScanLimite());
    if (verdict != TVerdictRepas::Servi)
        return Refuse(verdict);
    // RecordRepas has already set its message; the kiosk only has to go back to the home screen.
    if (!RecordRepas()) {
        ClearPerson();
        SetEcranCode(TEcranCode::Accueil);
        StartAffichage();
        return TIssueScan::Refuse;
    }
    // Must come before ClearPerson, since it reads the person, the free-meal flag and the new
    // balance.
    ShowPersonneAccueil(m_currentType.Libelle);
    ClearPerson();
    SetEcranCode(TEcranCode::Accueil);
    StartAffichage();
    return TIssueScan::Enregistre;
}

// Opens the meal page with the buttons this person may press. Nothing is recorded here: the person
// stays current until ValidateMealChoice or a return home.
TIssueScan TControleurScan::ProcessMode1()
{
    // Under the one-meal-a-day rule a person who already has a meal is refused before any button
    // is built.
    if (!m_flags.SansLimite && ExisteRepasJour())
        return Refuse(TVerdictRepas::DejaCommande);
    BuildMealButtons();
    if (m_boutons.isEmpty()) {
        // Nothing this person may take here: nothing to choose.
        m_personne = PersonneDe(m_eleve, m_personnel);
        m_personne.Message = QStringLiteral("Aucun repas n'est proposé pour vous sur cette borne.");
        m_personne.MessageRouge = true;
        if (m_ecran)
            m_ecran->PersonChanged();
        SetEcranCode(TEcranCode::RepasPris);
        ClearPerson();
        return TIssueScan::Refuse;
    }
    // The order of these steps counts: types already taken and meals too dear are disabled first,
    // so the default press that follows works on the final state of the buttons.
    if (m_flags.UnParType)
        DisableTypesDejaPris();
    m_personne = PersonneDe(m_eleve, m_personnel);
    m_personne.SoldeVisible = !m_flags.RepasGratuit;
    m_soldeAffiche = m_flags.RepasGratuit ? Currency() : SoldeCourant();
    m_personne.Solde = m_soldeAffiche;
    // Needs m_soldeAffiche, set just above; the limit is applied to that amount.
    DisableRepasTropChers();
    PressRepasDefaut(m_boutons, m_flags.MultiChoix, m_ini->Settings.RepasMultipleDefaut);
    m_choisis.clear();
    for (const TBoutonRepasScan &b : std::as_const(m_boutons))
        if (b.Down && b.Actif)
            m_choisis << b.Libelle;
    // Replaces the value left by the disabling steps, because the default press may have changed
    // which buttons are active.
    m_validerActif = HasBoutonActif(m_boutons);
    if (m_ecran) {
        m_ecran->PersonChanged();
        m_ecran->MealButtonsChanged();
    }
    SetEcranCode(TEcranCode::Repas);
    return TIssueScan::ChoixRepas;
}

void TControleurScan::ReloadTypes()
{
    // Online the prices are those of now: the year's types read again.
    if (Offline() || !m_ecole)
        return;
    // The school year's list is released so that the load inside reads it again. The table in
    // memory is refilled, but its file is left alone. A type list obtained from m_ecole earlier
    // must be fetched again after this.
    Etape(TEtapeScan::TypesRepas, [&] {
        m_ecole->ReleaseTypesRepas();
        m_cache->LoadDataSetTypeRepas(false);
    });
}

void TControleurScan::BuildMealButtons()
{
    ReloadTypes();
    // One of the two person pointers at most is non-null, the pupil having precedence, so the
    // buttons follow one set of rules.
    m_boutons =
        BoutonsRepas(m_cache->TypesRepasCds(), m_eleve ? &*m_eleve : nullptr,
                     m_eleve ? nullptr : (m_personnel ? &*m_personnel : nullptr), !m_flags.MultiChoix);
    // Labels chosen on earlier buttons do not apply to the new list.
    m_choisis.clear();
}

// ---------------------------------------------------------------- today's meals and balances

void TControleurScan::LoadTypesDuJour()
{
    // Fills m_typesDuJour with the meal types the person already has today. A current person is
    // required, which TypesDuJour checks before calling.
    QSet<int> types;
    const TDateTime aujourdhui = DateOnly(Clock::Today());
    const bool lu = Etape(TEtapeScan::RepasPersonne, [&] {
        const bool eleve = m_eleve.has_value();
        const int id = eleve ? m_eleve->Id : m_personnel->Id;
        // A retake pupil's meals are booked on the previous school year: with AnneeScolaire 2024
        // the list is read for 2023. Staff and ordinary pupils use the current year.
        const int annee = m_ecole->AnneeScolaire - (eleve && m_eleve->Session2 ? 1 : 0);
        // The list is kept in m_repasPersonne, not only used for the count, so that SaveRepas can
        // add its rows without reading it a second time.
        m_repasPersonne = std::make_unique<TRepasElevesReduit>(annee, id, eleve, false);
        for (int i = 0; i < m_repasPersonne->Count(); ++i) {
            const TRepasEleve *r = m_repasPersonne->GetItem(i);
            if (DateOnly(r->DATE_REPAS).Value() == aujourdhui.Value())
                types.insert(r->REPAS_TYPE_ID);
        }
    });
    if (!lu) {
        // Offline, or the read failed and the kiosk went offline: the day file.
        m_repasPersonne.reset();
        // The failed step may have collected part of the types; they are discarded so that the
        // result comes from one source.
        types.clear();
        QList<TLigneMouvement> lignes;
        QString erreur;
        const QString matricule = m_eleve ? m_eleve->Matricule : m_personnel->Matricule;
        // The day file knows people by matricule, so the comparison uses the one in the person's
        // record, exactly as stored.
        if (m_journal->ReadMovementLines(aujourdhui, lignes, erreur)) {
            for (const TLigneMouvement &l : std::as_const(lignes))
                if (l.Matricule == matricule)
                    types.insert(l.TypeRepasId);
        } else if (QFileInfo::exists(m_journal->MovementFilePath(aujourdhui))) {
            // A file that cannot be read counts as no meal, and says so.
            m_erreur = erreur;
            if (m_ecran)
                m_ecran->StatusChanged();
        }
    }
    // An empty set is stored as well: it means read and nothing found, whereas an unset optional
    // means not read yet.
    m_typesDuJour = types;
}

// Reads once per person, then answers from memory until ClearPerson or ValidateMealChoice resets
// the value. Without a person the answer is an empty set and nothing is read.
QSet<int> TControleurScan::TypesDuJour()
{
    if (!m_eleve && !m_personnel)
        return {};
    if (!m_typesDuJour)
        LoadTypesDuJour();
    return *m_typesDuJour;
}

// Any type counts, which is what the rule of one meal a day needs; ExisteRepasTypeJour serves the
// rule of one meal per type.
bool TControleurScan::ExisteRepasJour()
{
    return !TypesDuJour().isEmpty();
}

bool TControleurScan::ExisteRepasTypeJour(int typeId)
{
    return TypesDuJour().contains(typeId);
}

Currency TControleurScan::GetSoldeEleve(const TEleveCds &eleve)
{
    // Offline the kiosk's copy; a retake pupil's account is last year's,
    // which the table holds as it was at the start.
    if (Offline() || eleve.Session2 || !m_ecole) {
        const auto copie = m_cache->EleveById(eleve.Id);
        return copie ? copie->Balance : eleve.Balance;
    }
    Currency solde;
    // The live balance comes from the school year. A pupil it does not know gives zero, whereas a
    // failed read falls back to the kiosk's copy below.
    const bool lu = Etape(TEtapeScan::Solde, [&] {
        const TEleve *e = m_ecole->GetEleveById(eleve.Id);
        solde = e ? e->GetSoldeRepas() : Currency();
    });
    if (!lu) {
        const auto copie = m_cache->EleveById(eleve.Id);
        return copie ? copie->Balance : eleve.Balance;
    }
    return solde;
}

Currency TControleurScan::GetSoldePersonnel(const TPersonnelCds &personnel)
{
    // The kiosk's copy of the balance, or the one in the record passed in when the table has no
    // such row. It serves both when the kiosk is offline and when the online read fails.
    const auto copie = [&] {
        const auto p = m_cache->PersonnelById(personnel.Id);
        return Currency::FromDouble(p ? p->Balance : personnel.Balance);
    };
    if (Offline() || !m_ecole)
        return copie();
    Currency solde;
    const bool lu = Etape(TEtapeScan::Solde, [&] {
        const TPersonnels *personnels = m_ecole->GetPersonnels();
        const TPersonnel *p = personnels ? personnels->GetById(personnel.Id) : nullptr;
        solde = p ? p->GetSoldeRepas() : Currency();
    });
    return lu ? solde : copie();
}

Currency TControleurScan::SoldeCourant()
{
    if (m_eleve)
        return GetSoldeEleve(*m_eleve);
    if (m_personnel)
        return GetSoldePersonnel(*m_personnel);
    return {};
}

// Price of one meal for the current person. Online it comes from the full type with its tariffs;
// without that type it is the table's amount, or zero when meals are free or the type is unknown.
// Because Offline() is tested at each call, the answer can change source after a lost connection.
Currency TControleurScan::PrixEnregistre(int typeId) const
{
    TAcheteurBorne acheteur;
    acheteur.Eleve = m_eleve ? &*m_eleve : nullptr;
    acheteur.Personnel = m_eleve ? nullptr : (m_personnel ? &*m_personnel : nullptr);
    const TTypesRepas *types = m_ecole && !Offline() ? m_ecole->GetTypesRepas() : nullptr;
    if (const TTypeRepas *t = types ? types->FindById(typeId) : nullptr)
        return GetRecordedPrice(TarifsTypeBorne(*t), acheteur, m_flags.Prix, GlobalParams.FLG_TARIF);
    // Offline: the table's price, none for a free meal.
    const auto t = m_cache->TypeRepas(typeId);
    return !t || m_flags.Prix.MealsFree ? Currency() : t->Montant;
}

// ---------------------------------------------------------------- recording

bool TControleurScan::RecordRepas()
{
    // Guards the fixed meal of mode 0: it needs a chosen type and a person, since RecordMeals
    // assumes there is one.
    if (m_currentType.Id == -1) {
        SetMessage(QStringLiteral("Aucun type de repas existant"));
        return false;
    }
    if (!m_eleve && !m_personnel)
        return false;
    return RecordMeals({m_currentType.Id}, m_currentType.Libelle);
}

// Records one or more meals for the current person, who must be set. It writes the day file, then
// the database when online, then updates the remembered last order, the displayed balance and the
// kiosk's copy. On false the lines it wrote are asked back and neither balance nor last order has
// changed.
bool TControleurScan::RecordMeals(const QList<int> &types, const QString &libelle)
{
    const bool eleve = m_eleve.has_value();
    const QString matricule = eleve ? m_eleve->Matricule : m_personnel->Matricule;
    // One moment serves for the whole order. The lines are written and later removed with it, and
    // DeleteDerniereCommande uses the same value through m_lastMoment.
    const TDateTime moment = MomentCommande(Clock::Now());
    // The lines first: rows committed just before the server is lost are
    // still known to the replay, whose pairing counts them once.
    int ecrites = 0;
    for (int typeId : types) {
        QString erreur;
        if (!m_journal->AppendMovementLine(matricule, typeId, moment, erreur)) {
            QString ignore;
            // Undoes the lines of this order that were already written: if the third of three
            // fails, `ecrites` is 2 and two lines are taken back.
            if (ecrites > 0)
                m_journal->RemoveLastMovementLines(ecrites, moment, ignore);
            SetMessage(QStringLiteral("Le repas n'a pas été enregistré : ") + erreur);
            return false;
        }
        ++ecrites;
    }
    QList<int> ids;
    // When the server is lost during the save, SaveRepas returns true with no identifiers and the
    // lines stay. It returns false for a refusal, and then the lines must go, because the meal is
    // not served.
    if (!Offline() && !SaveRepas(types, moment, ids)) {
        QString ignore;
        m_journal->RemoveLastMovementLines(ecrites, moment, ignore);
        return false;
    }
    // What a cancellation needs, replaced at each order. An empty m_lastIds means that no database
    // row is known for it, so it can be undone in the day file alone.
    m_lastEleve = m_eleve;
    m_lastPersonnel = eleve ? std::nullopt : m_personnel;
    m_lastIds = ids;
    m_lastCouts.clear();
    m_lastTypes = types;
    m_lastMoment = moment;
    m_lastLibelle = libelle;
    Currency total;
    // The amounts are kept one by one in m_lastCouts, so a cancellation gives back exactly what
    // was taken here, even if prices change meanwhile.
    for (int typeId : types) {
        // What the person pays: nothing for a meal someone else pays.
        const Currency paye = m_flags.RepasGratuit ? Currency() : PrixEnregistre(typeId);
        m_lastCouts << paye;
        total += paye;
    }
    // With a balance of 10 and meals at 3.50 and 2, the total is 5.50 and 4.50 is shown as the new
    // balance.
    m_soldeAffiche -= total;
    // The kiosk's copy, which serves offline and after a switch.
    if (eleve) {
        const auto copie = m_cache->EleveById(m_eleve->Id);
        m_cache->SetBalanceEleve(m_eleve->Id, (copie ? copie->Balance : m_eleve->Balance) - total);
    } else {
        const auto copie = m_cache->PersonnelById(m_personnel->Id);
        m_cache->SetBalancePersonnel(
            m_personnel->Id, Currency::FromDouble(copie ? copie->Balance : m_personnel->Balance) - total);
    }
    // Keeps an already loaded set up to date, so a further check for the same person sees these
    // meals without another read.
    if (m_typesDuJour)
        for (int typeId : types)
            m_typesDuJour->insert(typeId);
    if (m_ecran)
        m_ecran->StatusChanged();
    return true;
}

// Writes the meals as rows of the person's list in one transaction: either all are saved or none.
// `ids` receives the row identifiers, needed to cancel. True means the meal may be served, which
// includes the case where the connection is lost and the day file alone holds it.
bool TControleurScan::SaveRepas(const QList<int> &types, TDateTime moment, QList<int> &ids)
{
    const bool eleve = m_eleve.has_value();
    const int personId = eleve ? m_eleve->Id : m_personnel->Id;
    const int annee = m_ecole->AnneeScolaire - (eleve && m_eleve->Session2 ? 1 : 0);
    // Remembers which rows are new, both to take them out of the list after a failure and to read
    // their identifiers after a success.
    QList<TRepasEleve *> ajoutes;
    try {
        if (m_etapeHook)
            m_etapeHook(TEtapeScan::Enregistrement);
        // The list is usually there already from the check of today's meals; it is created here
        // when no rule asked for that check.
        if (!m_repasPersonne)
            m_repasPersonne = std::make_unique<TRepasElevesReduit>(annee, personId, eleve, false);
        TRepasEleves &liste = *m_repasPersonne;
        const QString machine = GetComputerNameStr();
        const QString version = GetVersionApplication();
        try {
            // Declared inside the inner try, so an exception leaves it uncommitted and ends it
            // before the handler below cleans the list.
            TTransactionArgent transaction;
            for (int typeId : types) {
                auto *r = new TRepasEleve;
                r->REPAS_TYPE_ID = typeId;
                // Exactly one of the two identifiers is set and the other is 0, which tells pupil
                // rows from staff rows.
                r->ELEVE_ID = eleve ? personId : 0;
                r->PERSONNEL_ID = eleve ? 0 : personId;
                r->COUT = PrixEnregistre(typeId);
                r->FLG_FACTURER = eleve ? m_eleve->Facturer : m_personnel->FlagFacturer;
                r->ANNEE_SCOLAIRE = annee;
                r->DATE_REPAS = DateOnly(moment);
                r->HEURE_REPAS = ScanHeure(moment);
                r->DATE_REPAS_PRIS = moment;
                // A meal recorded by a scan is eaten at once, so the row is marked as taken from
                // the start; a reservation gets this mark later, in ValidateReception.
                r->FLG_REPAS_PRIS = true;
                r->TYPE_REPAS_PRIS = 1;
                r->MACHINE_PRIS = machine;
                r->VERSION_QUIO = version;
                r->BORNE_ID = m_ini->Settings.BorneID;
                liste.Add(r);
                ajoutes << r;
            }
            liste.Save();
            transaction.Commit();
        } catch (...) {
            // Rows the rollback gave back are no one's: no later save may write them.
            for (TRepasEleve *r : std::as_const(ajoutes))
                if (liste.Items.contains(r))
                    liste.Delete(r);
            throw;
        }
    } catch (const EDatabaseError &e) {
        // The server failed: the meal is served from the files, its lines
        // stay for the replay, the loss dated at the meal so that it is taken.
        QString ignore;
        m_journal->WriteConnectionLossFile(moment, ignore);
        m_connexion->GoOffline(e.Message());
        // The list belongs to the lost connection and is dropped, and `ids` is emptied so that
        // this order counts as one known to the files only.
        m_repasPersonne.reset();
        ids.clear();
        if (m_ecran)
            m_ecran->StatusChanged();
        return true;
    } catch (const Exception &e) {
        // A refusal that is not a database error: the kiosk stays online, and the caller removes
        // the lines because it gets false.
        SetMessage(QStringLiteral("Le repas n'a pas été enregistré : ") + ReplaceLineBreaks(e.Message()));
        return false;
    }
    // Read after the save, and while m_repasPersonne still holds the rows.
    for (TRepasEleve *r : std::as_const(ajoutes))
        ids << r->Id;
    return true;
}

// Fills the result panel of the home screen with the person served and what they ordered. It
// copies what it needs, so ClearPerson can follow straight away. A free meal shows no balance,
// hence the empty text.
void TControleurScan::ShowPersonneAccueil(const QString &commande)
{
    m_resultat = TResultatScan();
    m_resultat.Visible = true;
    const TPersonneScan p = PersonneDe(m_eleve, m_personnel);
    m_resultat.Nom = p.Nom;
    m_resultat.Prenom = p.Prenom;
    m_resultat.Classe = p.Classe;
    m_resultat.Photo = p.Photo;
    m_resultat.Commande = commande;
    m_resultat.Solde = m_flags.RepasGratuit ? QString() : TexteNouveauSolde(m_soldeAffiche);
    if (m_ecran)
        m_ecran->ResultChanged();
}

// ---------------------------------------------------------------- meal page

QStringList TControleurScan::ChosenLines() const
{
    // Recomputed from the chosen labels and the buttons at each call, so it follows the latest
    // click.
    return ListeRepasSelectionnes(m_choisis, m_boutons, m_flags.RepasGratuit);
}

void TControleurScan::ClickBoutonRepas(int index)
{
    // An index outside the list and a disabled button are ignored, which leaves the earlier choice
    // as it is.
    if (index < 0 || index >= m_boutons.size() || !m_boutons[index].Enabled)
        return;
    // Toggles the button before the shared rule is applied: one that is both down and active comes
    // up, and any other goes down. The function called next then settles the other buttons
    // according to single or multiple choice.
    m_boutons[index].Down = !(m_boutons[index].Down && m_boutons[index].Actif);
    ::ClickBoutonRepas(m_boutons, int(index), m_flags.MultiChoix);
    // Rebuilt from the buttons after the rule has been applied, so a button released by it leaves
    // the list. A label shared by two pressed buttons appears once.
    m_choisis.clear();
    for (const TBoutonRepasScan &b : std::as_const(m_boutons))
        if (b.Down && b.Actif && !m_choisis.contains(b.Libelle))
            m_choisis << b.Libelle;
    // With several meals allowed, each click changes what is left to spend, so the remaining
    // buttons are assessed again. With a single choice, or for a free person, the earlier
    // assessment still holds.
    if (m_flags.MultiChoix && !m_flags.RepasGratuit)
        RecalcRepasDisponibles(index);
    m_validerActif = HasBoutonActif(m_boutons);
    if (m_ecran)
        m_ecran->MealButtonsChanged();
}

void TControleurScan::DisableRepasTropChers()
{
    // Only a person who pays: a free person may take any meal.
    m_validerActif = ::DisableRepasTropChers(m_boutons, !m_flags.RepasGratuit, m_soldeAffiche, ScanLimite());
}

// Applies the rule of one meal per type, using today's types, which are read if they are not known
// yet.
void TControleurScan::DisableTypesDejaPris()
{
    m_validerActif = ::DisableTypesDejaPris(m_boutons, TypesDuJour());
}

void TControleurScan::RecalcRepasDisponibles(int clicked)
{
    if (m_flags.RepasGratuit)
        return;
    // The types already taken are passed along only under the one-per-type rule; an empty set
    // otherwise means that no type is barred for that reason.
    m_validerActif = ::RecalcRepasDisponibles(m_boutons, clicked, m_soldeAffiche, ScanLimite(),
                                              m_flags.UnParType ? TypesDuJour() : QSet<int>());
}

// Confirms the meal page. The rules are checked again in order (types already taken, one meal a
// day, balance) because the page may have been open for a while. True means the meals were
// recorded; after false, either a message or a refusal screen tells why, except when there is no
// person.
bool TControleurScan::ValidateMealChoice()
{
    if (!m_eleve && !m_personnel)
        return false;
    if (!HasBoutonActif(m_boutons)) {
        SetMessage(QStringLiteral("Veuillez sélectionner un repas"));
        return false;
    }
    // `types` and `libelles` run in parallel: what is removed from one must be removed from the
    // other at the same index.
    QList<int> types;
    QStringList libelles;
    for (const TBoutonRepasScan &b : std::as_const(m_boutons))
        if (b.Down && b.Actif) {
            types << b.TypeId;
            libelles << b.Libelle;
        }
    // Asked again: another kiosk may have served the person meanwhile.
    m_typesDuJour.reset();
    if (m_flags.UnParType) {
        const QSet<int> pris = TypesDuJour();
        // Goes from the end to the start, so removing an entry does not shift the ones still to be
        // examined.
        for (qsizetype i = types.size() - 1; i >= 0; --i)
            if (pris.contains(types[i])) {
                types.removeAt(i);
                libelles.removeAt(i);
            }
        // Some types may be dropped while the rest are still served; the refusal comes when none
        // remain.
        if (types.isEmpty()) {
            Refuse(TVerdictRepas::DejaCommande);
            return false;
        }
    }
    // One meal a day: only the first chosen, and none when one is there.
    if (!m_flags.SansLimite) {
        if (ExisteRepasJour()) {
            Refuse(TVerdictRepas::DejaCommande);
            return false;
        }
        types = types.mid(0, 1);
        libelles = libelles.mid(0, 1);
    }
    // Adds the prices of what is left of the choice. With 6 in the account and meals at 3.50 and
    // 2, the remainder is 0.50, and the order is refused only if the limit is above 0.50.
    if (!m_flags.RepasGratuit) {
        Currency total;
        for (int typeId : std::as_const(types))
            if (const auto t = m_cache->TypeRepas(typeId))
                total += t->Montant;
        if (m_soldeAffiche - total < ScanLimite()) {
            Refuse(TVerdictRepas::SoldeInsuffisant);
            return false;
        }
    }
    // The order keeps the label of a single meal; for several it is empty, and the cancellation
    // screen then shows no meal name.
    if (!RecordMeals(types, libelles.size() == 1 ? libelles.first() : QString()))
        return false;
    ShowPersonneAccueil(QStringLiteral("Commande confirmée"));
    ClearPerson();
    SetEcranCode(TEcranCode::Accueil);
    StartAffichage();
    return true;
}

// ---------------------------------------------------------------- the last order

void TControleurScan::FillAnnulation()
{
    if (!CanCancelLastOrder())
        return;
    // Uses the remembered person and not the current one, who has normally been cleared since the
    // order. This shows the question only; the removal is done by DeleteDerniereCommande.
    m_personne = PersonneDe(m_lastEleve, m_lastPersonnel);
    m_personne.Message = QStringLiteral("Supprimer la commande ?");
    m_personne.Libelle = m_lastLibelle;
    if (m_ecran)
        m_ecran->PersonChanged();
    SetEcranCode(TEcranCode::AnnuleCommande);
}

// Undoes the last order: its lines in the day file, then its database rows if there are any, then
// the balance copy. If the rows cannot be removed the lines are written back, so the file and the
// database agree again. An order that exists only in the files can be cancelled offline.
bool TControleurScan::DeleteDerniereCommande()
{
    if (!CanCancelLastOrder())
        return false;
    const bool eleve = m_lastEleve.has_value();
    if (!m_lastIds.isEmpty() && Offline()) {
        // Its rows are in the database, out of reach: its lines stay with them.
        SetMessage(kScanHorsConnexion);
        return false;
    }
    QString erreur;
    // The lines go first: rows that then stay are told by no file.
    if (!m_journal->RemoveLastMovementLines(int(m_lastTypes.size()), m_lastMoment, erreur)) {
        SetMessage(QStringLiteral("La commande n'a pas été supprimée : ") + erreur);
        return false;
    }
    if (!m_lastIds.isEmpty()) {
        const int personId = eleve ? m_lastEleve->Id : m_lastPersonnel->Id;
        // The same year rule as at the recording: a retake pupil's rows are looked up in the
        // previous year.
        const int annee = m_ecole->AnneeScolaire - (eleve && m_lastEleve->Session2 ? 1 : 0);
        QString refus;
        // Two kinds of failure are kept apart: a lost connection makes `ok` false, while a refusal
        // by the database leaves `ok` true and its text in `refus`.
        const bool ok = Etape(TEtapeScan::Annulation, [&] {
            try {
                TTransactionArgent transaction;
                TRepasElevesReduit repas(annee, personId, eleve, false);
                TRepasSupprimer log(Clock::Now());
                const TDateTime maintenant = Clock::Now();
                const QString machine = GetComputerNameStr();
                // By identifier only: another kiosk's meal of the same type
                // and day is not this order.
                for (qsizetype i = m_lastIds.size() - 1; i >= 0; --i) {
                    TRepasEleve *r = repas.FindById(m_lastIds[i]);
                    if (!r)
                        continue; // removed meanwhile at another workstation
                    // The deletion is logged while the row still exists; the log entry takes its
                    // contents from it.
                    log.LogDeletion(*r, QString(), maintenant, machine, 0);
                    repas.Delete(r);
                }
                repas.Save();
                transaction.Commit();
            } catch (const EDatabaseError &e) {
                // Thrown again so that Etape sees the lost connection. Swallowing it here would
                // leave the kiosk considering itself online.
                if (e.Kind() == DbErrorKind::CannotConnect)
                    throw;
                refus = e.Message();
            } catch (const Exception &e) {
                refus = e.Message();
            }
        });
        // A refusal also counts as a failure although the step itself ran; the two cases differ in
        // the message shown.
        if (!ok || !refus.isEmpty()) {
            // The rows stand: their lines go back so that the day file tells them.
            const QString matricule = eleve ? m_lastEleve->Matricule : m_lastPersonnel->Matricule;
            for (int typeId : std::as_const(m_lastTypes)) {
                QString ignore;
                m_journal->AppendMovementLine(matricule, typeId, m_lastMoment, ignore);
            }
            SetMessage(ok ? QStringLiteral("La commande n'a pas été supprimée : ") + ReplaceLineBreaks(refus)
                          : kScanHorsConnexion);
            return false;
        }
    }
    // Gives back the recorded costs: 3.50 and 2 return 5.50, and a free meal returns 0.
    Currency rendu;
    for (const Currency &c : std::as_const(m_lastCouts))
        rendu += c;
    if (eleve) {
        const auto copie = m_cache->EleveById(m_lastEleve->Id);
        m_cache->SetBalanceEleve(m_lastEleve->Id, (copie ? copie->Balance : m_lastEleve->Balance) + rendu);
    } else {
        const auto copie = m_cache->PersonnelById(m_lastPersonnel->Id);
        m_cache->SetBalancePersonnel(m_lastPersonnel->Id,
                                     Currency::FromDouble(copie ? copie->Balance : m_lastPersonnel->Balance) +
                                         rendu);
    }
    // The order is forgotten, so it cannot be cancelled and refunded a second time.
    m_lastEleve.reset();
    m_lastPersonnel.reset();
    m_lastIds.clear();
    m_lastCouts.clear();
    m_lastTypes.clear();
    m_lastLibelle.clear();
    ClearPerson();
    // The result panel now tells of the cancellation instead of the order it was showing.
    m_resultat = TResultatScan();
    m_resultat.Annulee = true;
    if (m_ecran)
        m_ecran->ResultChanged();
    SetEcranCode(TEcranCode::Accueil);
    // The message stays about three seconds.
    StartAffichage(1);
    return true;
}

// ---------------------------------------------------------------- reception (mode 2)

TIssueScan TControleurScan::ShowReception()
{
    // Reservations exist in the database only, so this mode has nothing to show offline.
    if (Offline()) {
        SetMessage(kScanHorsConnexion);
        ClearPerson();
        StartAffichage();
        return TIssueScan::HorsConnexion;
    }
    m_personne = PersonneDe(m_eleve, m_personnel);
    const QString texte = GetReservationDuJour();
    // Tested again because the read itself may have lost the connection. An empty text would
    // otherwise be shown as no meal reserved.
    if (Offline()) {
        // The read failed: the kiosk is offline now.
        SetMessage(kScanHorsConnexion);
        ClearPerson();
        SetEcranCode(TEcranCode::Accueil);
        StartAffichage();
        return TIssueScan::HorsConnexion;
    }
    // The text has three meanings: empty for no reservation, "RepasPris" for one already
    // collected, anything else for the meals to hand over. Only the last enables validation. The
    // person stays current because ValidateReception needs them.
    if (!texte.isEmpty() && texte != QLatin1String("RepasPris")) {
        m_personne.Libelle = texte;
        m_personne.ValiderActif = true;
    } else {
        m_personne.LibelleRouge = true;
        m_personne.Libelle = texte.isEmpty()
                                 ? QStringLiteral("Cette personne n'a commandé aucun repas pour aujourd'hui")
                                 : QStringLiteral("Cette personne est déjà venu chercher son repas");
    }
    if (m_ecran)
        m_ecran->PersonChanged();
    SetEcranCode(TEcranCode::Reception);
    return TIssueScan::Reception;
}

// Describes today's reservations of the person in one text, or returns the word "RepasPris" that
// ShowReception tests for. After a failed read the text may be empty, so the caller has to check
// Offline() as well.
QString TControleurScan::GetReservationDuJour()
{
    if (!m_eleve && !m_personnel)
        return {};
    const bool eleve = m_eleve.has_value();
    QString resultat;
    Etape(TEtapeScan::Reception, [&] {
        const int annee = m_ecole->AnneeScolaire - (eleve && m_eleve->Session2 ? 1 : 0);
        TRepasElevesReduit repas(annee, eleve ? m_eleve->Id : m_personnel->Id, eleve, false);
        // The list is read again so that labels are current, and `types` is fetched after the
        // release, not before.
        m_ecole->ReleaseTypesRepas();
        const TTypesRepas *types = m_ecole->GetTypesRepas();
        const double aujourdhui = DateOnly(Clock::Today()).Value();
        for (int i = 0; i < repas.Count(); ++i) {
            const TRepasEleve *r = repas.GetItem(i);
            if (DateOnly(r->DATE_REPAS).Value() != aujourdhui || !r->FLG_RESERVATION)
                continue;
            // One collected reservation decides for the whole day: the word replaces whatever text
            // had been gathered from earlier rows.
            if (r->FLG_REPAS_PRIS) {
                resultat = QStringLiteral("RepasPris");
                return;
            }
            if (!resultat.isEmpty())
                resultat += QStringLiteral(" + ");
            resultat += ScanLibelleType(types, r->REPAS_TYPE_ID);
            // Two supplement slots per row; an empty or unknown one adds nothing. For a meal
            // "Repas" with a supplement "Soupe", a pupil gets "Repas + Soupe" and a staff member
            // "Repas Soupe".
            for (int s = 0; s < 2; ++s) {
                const QString sup = ScanLibelleType(types, r->TYPE_SUPPLEMENT[std::size_t(s)]);
                if (!sup.isEmpty())
                    resultat += (eleve ? QStringLiteral(" + ") : QStringLiteral(" ")) + sup;
            }
        }
    });
    return resultat;
}

// Marks today's reservations of the person as collected. It does not rely on what ShowReception
// displayed: the rows are read and tested again inside the transaction, and the number marked
// decides the outcome.
bool TControleurScan::ValidateReception()
{
    if (!m_eleve && !m_personnel)
        return false;
    if (Offline()) {
        SetMessage(kScanHorsConnexion);
        return false;
    }
    const bool eleve = m_eleve.has_value();
    int marques = 0;
    QString refus;
    const bool ok = Etape(TEtapeScan::Reception, [&] {
        try {
            TTransactionArgent transaction;
            // Read again under the lock: a row another kiosk handed over
            // meanwhile is not handed over twice.
            const int annee = m_ecole->AnneeScolaire - (eleve && m_eleve->Session2 ? 1 : 0);
            TRepasElevesReduit repas(annee, eleve ? m_eleve->Id : m_personnel->Id, eleve, false);
            const double aujourdhui = DateOnly(Clock::Today()).Value();
            const TDateTime maintenant = Clock::Now();
            const QString machine = GetComputerNameStr();
            const QString version = GetVersionApplication();
            for (int i = 0; i < repas.Count(); ++i) {
                TRepasEleve *r = repas.GetItem(i);
                if (DateOnly(r->DATE_REPAS).Value() != aujourdhui || !r->FLG_RESERVATION || r->FLG_REPAS_PRIS)
                    continue;
                r->FLG_REPAS_PRIS = true;
                r->DATE_REPAS_PRIS = maintenant;
                r->TYPE_REPAS_PRIS = 1;
                r->MACHINE_PRIS = machine;
                r->VERSION_QUIO = version;
                r->BORNE_ID = m_ini->Settings.BorneID;
                // Marks the row as changed, so that Save writes it.
                r->State = osModified;
                ++marques;
            }
            if (marques > 0)
                repas.Save();
            transaction.Commit();
        } catch (const EDatabaseError &e) {
            // Only a lost connection is passed on to Etape; another database error becomes a
            // refusal message and the kiosk stays online.
            if (e.Kind() == DbErrorKind::CannotConnect)
                throw;
            refus = e.Message();
        } catch (const Exception &e) {
            refus = e.Message();
        }
    });
    if (!ok) {
        SetMessage(kScanHorsConnexion);
        ReturnHome();
        return false;
    }
    // The person and the page are kept after a refusal, so the validation can be tried again.
    if (!refus.isEmpty()) {
        SetMessage(QStringLiteral("Le repas n'a pas été remis : ") + ReplaceLineBreaks(refus));
        return false;
    }
    // Nothing was left to mark, so the meal was collected between the display and the
    // confirmation.
    if (marques == 0) {
        SetMessage(QStringLiteral("Cette personne est déjà venu chercher son repas"));
        ReturnHome();
        return false;
    }
    ReturnHome();
    return true;
}

// ---------------------------------------------------------------- day's orders

bool TControleurScan::BuildCommandeDuJour()
{
    // Emptied first, so a failure leaves no list from an earlier request; the new one is stored
    // only once it is complete.
    m_commandeJour.clear();
    if (Offline()) {
        SetMessage(kScanHorsConnexion);
        return false;
    }
    QList<TLigneCommandeJour> lignes;
    // Builds into a local list: if the connection drops halfway, the partial counts are thrown
    // away.
    const bool ok = Etape(TEtapeScan::CommandeDuJour, [&] {
        const TDateTime aujourdhui = DateOnly(Clock::Today());
        m_ecole->ReleaseTypesRepas();
        const TTypesRepas *types = m_ecole->GetTypesRepas();
        // The retake pupils' meals are booked on last year: they are eaten today too.
        for (int annee : {m_ecole->AnneeScolaire, m_ecole->AnneeScolaire - 1}) {
            TRepasDateDuJour repas(annee, aujourdhui, false);
            for (int i = 0; i < repas.Count(); ++i) {
                const TRepasEleve *r = repas.GetItem(i);
                // An empty or unknown supplement becomes 0, so such a row is counted with the rows
                // that have no supplement in that slot.
                const auto connu = [&](int id) { return id != 0 && types && types->FindById(id) ? id : 0; };
                const int s1 = connu(r->TYPE_SUPPLEMENT[0]);
                const int s2 = connu(r->TYPE_SUPPLEMENT[1]);
                // A line stands for one combination of meal type and both supplements, in slot
                // order. Two rows of type 3 with supplement 5 and one of type 3 alone give two
                // lines, with quantities 2 and 1.
                auto it = std::find_if(lignes.begin(), lignes.end(), [&](const TLigneCommandeJour &l) {
                    return l.TypeId == r->REPAS_TYPE_ID && l.Supplement1 == s1 && l.Supplement2 == s2;
                });
                if (it == lignes.end()) {
                    TLigneCommandeJour l;
                    l.TypeId = r->REPAS_TYPE_ID;
                    l.Supplement1 = s1;
                    l.Supplement2 = s2;
                    l.Texte = ScanLibelleType(types, r->REPAS_TYPE_ID);
                    for (int s : {s1, s2})
                        if (s != 0)
                            l.Texte += QLatin1Char(' ') + ScanLibelleType(types, s);
                    lignes << l;
                    // Appending may move the list's contents, so the iterator is taken again
                    // before the quantity is raised. A new line starts from there and is counted
                    // by the same increment as an existing one.
                    it = lignes.end() - 1;
                }
                ++it->Quantite;
            }
        }
    });
    if (!ok) {
        SetMessage(kScanHorsConnexion);
        return false;
    }
    // Sorts by meal type; being stable, it keeps the combinations of one type in the order they
    // were first met.
    std::stable_sort(
        lignes.begin(), lignes.end(),
        [](const TLigneCommandeJour &a, const TLigneCommandeJour &b) { return a.TypeId < b.TypeId; });
    m_commandeJour = lignes;
    SetEcranCode(TEcranCode::Commande);
    return true;
}

// Heading of the printed list. The date is written out in French whatever the machine's language,
// and without a school year the year label stays empty.
TEnteteCommandeJour TControleurScan::EnteteCommandeDuJour() const
{
    TEnteteCommandeJour e;
    e.NomEcole = GlobalParams.NOM_OFFIC;
    e.AnneeScolaire = m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString();
    e.DateDebut = QLocale(QLocale::French, QLocale::Belgium)
                      .toString(Clock::Today().ToDate(), QStringLiteral("dddd d MMMM yyyy"));
    return e;
}

void TControleurScan::NotePrinted()
{
    // A journal that cannot be written does not undo the printing: the error only goes to the
    // status line.
    QString erreur;
    if (!m_journal->AppendPrintLog(Clock::Now(), erreur)) {
        m_erreur = erreur;
        if (m_ecran)
            m_ecran->StatusChanged();
    }
}

// ---------------------------------------------------------------- settings

QList<TBoutonRepasScan> TControleurScan::TypeButtons() const
{
    // No person is given, so the buttons are not narrowed to a pupil or staff member. The pressed
    // one is the type named in the settings, or the current one when the settings hold -1.
    QList<TBoutonRepasScan> boutons = BoutonsRepas(m_cache->TypesRepasCds(), nullptr, nullptr, false);
    const int defaut = m_ini->Settings.TypeRepas != -1 ? m_ini->Settings.TypeRepas : m_currentType.Id;
    for (TBoutonRepasScan &b : boutons)
        if (b.TypeId == defaut) {
            b.Down = true;
            b.Actif = true;
            break;
        }
    return boutons;
}

// Switches to mode 0 with the given type. The type must exist and have FlgResto, the same
// condition that Start applies, so the choice is accepted again at the next start. Settings and
// current type change only after both checks.
bool TControleurScan::SetModeUnRepas(int typeId)
{
    if (m_locked)
        return false;
    const auto t = typeId == -1 ? std::nullopt : m_cache->TypeRepas(typeId);
    if (!t || !t->FlgResto) {
        SetMessage(QStringLiteral("Aucun repas sélectionné"));
        return false;
    }
    m_currentType.Id = t->Id;
    m_currentType.Libelle = t->Libelle;
    m_currentType.Montant = t->Montant.ToDouble();
    KioskSettings &s = m_ini->Settings;
    s.Mode = 0;
    s.TypeRepas = t->Id;
    s.LibelleRepas = t->Libelle;
    m_ini->WriteSettings();
    // The person being served was handled under the former mode, so the kiosk starts afresh from
    // the home screen.
    ReturnHome();
    if (m_ecran)
        m_ecran->SettingsChanged();
    return true;
}

// The current type is left as it is: mode 1 takes its meals from the buttons. A locked kiosk
// ignores the request.
void TControleurScan::SetModeRepasAuChoix()
{
    if (m_locked)
        return;
    m_ini->Settings.Mode = 1;
    m_ini->WriteSettings();
    ReturnHome();
    if (m_ecran)
        m_ecran->SettingsChanged();
}

// Reception works online only, but the mode can be chosen offline; scans then answer that the
// function is not available.
void TControleurScan::SetModeReception()
{
    if (m_locked)
        return;
    m_ini->Settings.Mode = 2;
    m_ini->WriteSettings();
    ReturnHome();
    if (m_ecran)
        m_ecran->SettingsChanged();
}

QString TControleurScan::VersionLabel() const
{
    return Offline() ? QString() : QStringLiteral("Version : ") + GetVersionApplication();
}

// ---------------------------------------------------------------- lock

int TControleurScan::SecurityCode() const
{
    // Online ReadSettings took the school's CODE_BORNE, offline the file's.
    return m_ini->Settings.Code_Secu;
}

bool TControleurScan::NeedsNewCode() const
{
    // A code of 0 stands for no code, which is why CheckSecurityCode refuses 0 as a new one.
    return SecurityCode() == 0;
}

// Starts a fresh entry: no digits typed and no first entry remembered, -1 standing for none.
// m_demandeNouveau decides whether CheckSecurityCode compares with the existing code or sets a new
// one.
void TControleurScan::LockBorne()
{
    m_locked = true;
    m_codeTexte.clear();
    m_nouveauCode = -1;
    m_demandeNouveau = NeedsNewCode();
    if (m_ecran)
        m_ecran->SecurityChanged();
}

bool TControleurScan::OpenSettings()
{
    if (m_locked)
        return false;
    // False here does not mean refused for good: the kiosk is now locked and asking for a new
    // code, and CheckSecurityCode opens the settings once it has been typed twice.
    if (NeedsNewCode()) {
        // The first access sets the code that guards the settings.
        LockBorne();
        return false;
    }
    SetEcranCode(TEcranCode::Parametre);
    return true;
}

// Empty when an existing code is asked for. Otherwise the text follows the stage: m_nouveauCode is
// negative until the first entry has been accepted.
QString TControleurScan::SecurityPrompt() const
{
    if (!m_demandeNouveau)
        return {};
    return m_nouveauCode < 0
               ? QStringLiteral("Aucun code n'est défini : choisissez un code de 1 à 8 chiffres.")
               : QStringLiteral("Tapez le code une seconde fois.");
}

void TControleurScan::CodeDigit(int digit)
{
    // Eight digits at most, so the largest entry, 99999999, fits in an int when it is converted.
    if (digit < 0 || digit > 9 || m_codeTexte.size() >= 8)
        return;
    m_codeTexte += QString::number(digit);
    if (m_ecran)
        m_ecran->SecurityChanged();
}

void TControleurScan::CodeBackspace()
{
    // On an empty entry chop does nothing, so no test is needed.
    m_codeTexte.chop(1);
    if (m_ecran)
        m_ecran->SecurityChanged();
}

// Validates the typed digits, either against the existing code or as one of the two entries that
// set a new code. It returns true once the kiosk is unlocked, so the first entry of a new code
// gives false without being an error.
bool TControleurScan::CheckSecurityCode()
{
    if (!m_locked)
        return true;
    bool ok = false;
    // An empty entry leaves `ok` false and the value 0, which both branches refuse. Leading zeros
    // do not count: "0012" is 12.
    const int valeur = m_codeTexte.isEmpty() ? 0 : m_codeTexte.toInt(&ok);
    if (m_demandeNouveau) {
        // Typing 1234 stores it in m_nouveauCode and empties the entry; 1234 again goes to
        // StoreNewCode, while 1235 sends the person back to the first entry.
        if (!ok || valeur <= 0) {
            SetMessage(QStringLiteral("Le code doit compter de 1 à 8 chiffres et ne pas valoir 0."));
            m_codeTexte.clear();
        } else if (m_nouveauCode < 0) {
            m_nouveauCode = valeur;
            m_codeTexte.clear();
            SetMessage(QString());
        } else if (m_nouveauCode != valeur) {
            SetMessage(QStringLiteral("Les deux codes ne sont pas identiques : recommencez."));
            m_nouveauCode = -1;
            m_codeTexte.clear();
        } else {
            // The message is cleared before the call, because StoreNewCode may set one of its own
            // that has to stay visible.
            SetMessage(QString());
            StoreNewCode(valeur);
            m_locked = false;
            m_demandeNouveau = false;
            m_codeTexte.clear();
            // Goes straight to the settings, which is what OpenSettings was asked for; unlocking
            // with an existing code returns home instead.
            SetEcranCode(TEcranCode::Parametre);
        }
        if (m_ecran)
            m_ecran->SecurityChanged();
        return !m_locked;
    }
    if (valeur != SecurityCode() || valeur == 0) {
        SetMessage(QStringLiteral("Le code est incorrect."));
        return false;
    }
    SetMessage(QString());
    m_locked = false;
    m_codeTexte.clear();
    ReturnHome();
    if (m_ecran)
        m_ecran->SecurityChanged();
    return true;
}

// Unlocks the kiosk with a staff badge instead of the code. The card is recognised in the kiosk's
// table, but the right is read from the database, so the check is possible online only.
TIssueScan TControleurScan::ScanBadge(const QString &code)
{
    if (Offline()) {
        SetMessage(QStringLiteral("Le badge ne peut pas être vérifié hors connexion : tapez le code."));
        return TIssueScan::BadgeRefuse;
    }
    const auto p = m_cache->FindPersonnelCds(code);
    bool technicien = false;
    if (p)
        Etape(TEtapeScan::Badge, [&] {
            // Read as stored now: a right taken away since the start counts.
            TPersonnels personnels(m_ecole.get());
            const TPersonnel *lu = personnels.GetById(p->Id);
            technicien = lu && lu->AccesBorneTech && !lu->Archiver;
        });
    // An unknown card, a missing right, an archived person and a failed read all end here. The
    // message tells the failed read apart by testing Offline() again.
    if (!technicien) {
        SetMessage(Offline()
                       ? QStringLiteral("Le badge ne peut pas être vérifié hors connexion : tapez le code.")
                       : QStringLiteral("Ce badge n'ouvre pas les paramètres de la borne."));
        return TIssueScan::BadgeRefuse;
    }
    SetMessage(QString());
    m_locked = false;
    // The badge also ends a request for a new code, without setting one.
    m_demandeNouveau = false;
    m_codeTexte.clear();
    ReturnHome();
    if (m_ecran)
        m_ecran->SecurityChanged();
    return TIssueScan::Deverrouille;
}

// Saves the new code for the school when online, then in memory and in the kiosk's settings file.
// A failed online call does not prevent the kiosk from keeping the code locally.
void TControleurScan::StoreNewCode(int code)
{
    // The school's code first, only while none is set: another kiosk may
    // have set one meanwhile, which then wins.
    if (!Offline()) {
        m_connexion->Online([&] {
            // The right is demanded inside the online step, ahead of the update, so without it the
            // statement is not reached.
            ExigeDroit({.Module = ModuleDroit::Repas});
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(
                QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = 'CODE_BORNE' AND "
                               "(VALEUR IS NULL OR VALEUR = '' OR VALEUR = '0')"));
            q.ParamByName(QStringLiteral("sValeur")).SetAsString(QString::number(code));
            q.ExecSQL();
            // The update changes nothing if a code exists, and does not say so. Reading the
            // parameters again shows which code the school has now.
            DataModule1->ReloadParameters();
        });
        // A different code in the parameters means that the other one was there first; it replaces
        // the one typed, so the file receives the code in force.
        if (!Offline() && GlobalParams.CODE_BORNE != 0 && GlobalParams.CODE_BORNE != code) {
            code = GlobalParams.CODE_BORNE;
            SetMessage(
                QStringLiteral("Un autre poste a choisi un code entre-temps : c'est ce code-là qui ouvre "
                               "les paramètres de la borne."));
        }
    }
    // Set before the file is written, so the code holds for this session even if the writing
    // fails; the failure shows in the status line.
    m_ini->Settings.Code_Secu = code;
    try {
        KioskIniFile file(m_ini->Path());
        // The file is loaded first so that the other settings are written back with the one value
        // changed here.
        file.Load();
        file.WriteInteger(QStringLiteral("Code_Secu"), code);
        file.Save();
    } catch (const Exception &e) {
        m_erreur = KioskIniErrorText(e.Message());
        if (m_ecran)
            m_ecran->StatusChanged();
    }
}

// ---------------------------------------------------------------- timers

void TControleurScan::StartAffichage(int depart)
{
    // `depart` shortens the display: starting from 1 leaves three ticks instead of four.
    m_compteur = depart;
}

// To be called at regular intervals. From 0 the counter passes through 1, 2 and 3, and the fourth
// tick clears the result and returns true; afterwards it stays at 4 and each call returns false
// until StartAffichage.
bool TControleurScan::TickAffichage()
{
    if (m_compteur >= 4)
        return false;
    if (++m_compteur < 4)
        return false;
    m_resultat = TResultatScan();
    if (m_ecran)
        m_ecran->ResultChanged();
    return true;
}

// Adds 0, 1, 2, then 3 dots in turn and starts again. Without a current meal type the plain text
// is returned and the sequence does not advance.
QString TControleurScan::AnimateInvite()
{
    if (m_currentType.Id == -1)
        return kScanInvite;
    const QString texte = kScanInvite + QString(m_invite, QLatin1Char('.'));
    m_invite = (m_invite + 1) % 4;
    return texte;
}

// Works from the displayed text, so it judges the amount the person sees. There is no answer
// without a person or when the text cannot be read as an amount.
std::optional<TNiveauSoldeScan> TControleurScan::BlinkSolde(const QString &texteSolde) const
{
    if (!m_eleve && !m_personnel)
        return std::nullopt;
    const auto solde = LitSoldeScan(texteSolde);
    if (!solde)
        return std::nullopt;
    return NiveauSoldeScan(*solde, ScanLimite(), Currency::FromDouble(GlobalParams.REPA_ALERT));
}

// ---------------------------------------------------------------- search

bool TControleurScan::StaffTypes(QList<TTypePersonnelScan> &types)
{
    // The output is emptied before anything can fail, so false always goes with an empty list. The
    // types are gathered in `lus` and handed over once the whole read has succeeded.
    types.clear();
    if (Offline()) {
        SetMessage(kScanHorsConnexion);
        return false;
    }
    QList<TTypePersonnelScan> lus;
    const bool ok = Etape(TEtapeScan::TypesPersonnel, [&] {
        const TPersonnelsTypes *t = m_ecole->GetPersonnelsTypes();
        for (int i = 0; t && i < t->Count(); ++i) {
            const TPersonnelType *y = t->GetItem(i);
            // Types without a member in the kiosk's table are left out, so a search by type does
            // not open on an empty page.
            if (m_cache->HasPersonnelType(y->Id))
                lus << TTypePersonnelScan{y->Id, y->LIBELLE};
        }
    });
    if (!ok) {
        SetMessage(kScanHorsConnexion);
        return false;
    }
    types = lus;
    return true;
}
