/*
 * Exchanges meal reservations, their deletions and meal balances with Lumeval through functions
 * looked up by name in a library loaded at run time. The policy given at construction and
 * GlobalParams.REPAS_LMV decide which pupils take part and which import call is used. A
 * reservation that cannot be sent is flagged on its row and its pupil's id queued on m_ecole; an
 * unsent deletion becomes a row of REPAS_LMV_SUPPRESSION. Renvoie retries both, and an import runs
 * it before asking for the platform's reservations. An offline verdict is shared by imports, sends
 * and deletions for a short while.
 */
#include "meals/EchangeRepasLmv.h"

#include "core/CommLibrary.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "meals/ReservationsLmv.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QLibrary>

namespace {

// TDateTime values are subtracted as days, so the limit is about 0.00069.
constexpr double kEchangeLmvMemoireHorsLigne = 60.0 / 86400.0; // one minute, in days

// ExportPresent looks these names up in the library, so each must match the exported name exactly
// or the exchange that needs it is refused.
const char *const kEchangeLmvCheck = "LMVCheckInternetTCP";
const char *const kEchangeLmvSet = "LMVSetReservationEleve";
const char *const kEchangeLmvDelete = "LMVDeleteReservationEleve";
const char *const kEchangeLmvSolde = "LMVPutSoldeRepas";
const char *const kEchangeLmvEleve = "LMVGetReservationEleveFromDateWithID";
const char *const kEchangeLmvTous = "LMVGetReservationAllEleveOneDayWithID";

// Mode 1 is the nursery and primary pupils', mode 2 the others', 3 everyone's.
bool EchangeLmvModeOuvert(int mode, bool fondamental)
{
    // Any other mode, 0 included, is closed to every pupil.
    return (mode == 1 && fondamental) || (mode == 2 && !fondamental) || mode == 3;
}

// The staff window opens mode 2 only with RESCLA_SEC.
bool EchangeLmvModeProfesseur()
{
    // Takes no pupil: the answer holds for the whole window, so it can decide both the loading of
    // the library and the sends.
    const int mode = GlobalParams.REPAS_LMV;
    return mode == 1 || mode == 3 || (mode == 2 && GlobalParams.RESCLA_SEC);
}

QString EchangeLmvBibliothequeManquante()
{
    return QStringLiteral("Échange avec Lumeval impossible : le fichier %1 est manquant. "
                          "Les réservations seront envoyées plus tard.")
        .arg(CommLibraryFileName());
}

// The row's own type, then, for the terminal, each supplement slot in
// order; the other windows' sandwiches carry a default supplement the
// platform is not told of.
QList<int> EchangeLmvTypesLigne(TPolitiqueLmv politique, const TRepasEleve &ligne)
{
    // A row of type 7 with supplement slots 3, 0, 5 gives 7, 3, 5 for the terminal and 7 alone for
    // the other policies; 0 marks an empty slot.
    QList<int> types{ligne.REPAS_TYPE_ID};
    if (politique != TPolitiqueLmv::BorneCommande)
        return types;
    for (const int t : ligne.TYPE_SUPPLEMENT)
        if (t != 0)
            types.append(t);
    return types;
}

} // namespace

// The library is loaded once, here; the methods below only test the handle. Both `ecole` and
// `statut` may be empty, as each use of them is tested first.
TEchangeRepasLmv::TEchangeRepasLmv(TPolitiqueLmv politique, TEcole *ecole, TEnvoiStatut statut)
    : m_politique(politique), m_ecole(ecole), m_statut(std::move(statut))
{
    if (ChargeBibliotheque(m_politique))
        m_bibliotheque = LoadProgramLibrary(CommLibraryFileName());
    // The queue lives with the year; a year built before the mode was set has none yet.
    if (m_ecole && GlobalParams.REPAS_LMV != 0 && !m_ecole->ElevesEchecRepasLmv)
        m_ecole->ElevesEchecRepasLmv = std::make_unique<QStringList>();
}

TEchangeRepasLmv::~TEchangeRepasLmv()
{
    // The status function is called one last time to clear the text, so whatever it refers to must
    // still exist when this object is destroyed.
    SendStatusText(QString());
    FreeLibrarySafe(m_bibliotheque);
}

// Coarser than PorteImport and PorteEnvoi because no pupil is known yet: outside the staff window
// any positive mode loads the library, and the pupil is tested later.
bool TEchangeRepasLmv::ChargeBibliotheque(TPolitiqueLmv politique)
{
    if (politique == TPolitiqueLmv::ReservationProfesseur)
        return EchangeLmvModeProfesseur();
    return GlobalParams.REPAS_LMV > 0;
}

bool TEchangeRepasLmv::PorteImport(const TEleve *eleve) const
{
    // These two policies import a single pupil, so a null one is refused; ImportOnlineReservations
    // relies on this when it reads `eleve` without a test of its own. The other policies import a
    // whole day and ignore the pupil.
    if (m_politique == TPolitiqueLmv::CompteRepas || m_politique == TPolitiqueLmv::BorneCommande)
        return eleve && EchangeLmvModeOuvert(GlobalParams.REPAS_LMV, eleve->IsFondamental());
    return GlobalParams.REPAS_LMV > 0;
}

bool TEchangeRepasLmv::PorteEnvoi(const TEleve *eleve) const
{
    // Differs from PorteImport for the staff window alone, where mode 2 also needs RESCLA_SEC.
    switch (m_politique) {
    case TPolitiqueLmv::CompteRepas:
    case TPolitiqueLmv::BorneCommande:
        return eleve && EchangeLmvModeOuvert(GlobalParams.REPAS_LMV, eleve->IsFondamental());
    case TPolitiqueLmv::CommandeRepas:
        return GlobalParams.REPAS_LMV > 0;
    case TPolitiqueLmv::ReservationProfesseur:
        return EchangeLmvModeProfesseur();
    }
    return false;
}

void TEchangeRepasLmv::SendStatusText(const QString &texte)
{
    // The mode is read at each call, so switching the exchange off silences the messages of
    // objects already built, the clearing one of the destructor included.
    if (GlobalParams.REPAS_LMV > 0 && m_statut)
        m_statut(texte);
}

bool TEchangeRepasLmv::ExportPresent(const char *nomExport)
{
    if (!m_bibliotheque) {
        // Not loaded by choice (the staff window's mode 2 without RESCLA_SEC): nothing to say.
        if (ChargeBibliotheque(m_politique))
            SendStatusText(EchangeLmvBibliothequeManquante());
        return false;
    }
    // Tested function by function, so a library that lacks one of them still serves the others.
    if (GetProcAddressSafe(nomExport, m_bibliotheque))
        return true;
    SendStatusText(
        QStringLiteral("Échange avec Lumeval impossible : la fonction %1 manque dans le fichier %2. "
                       "Les réservations seront envoyées plus tard.")
            .arg(QLatin1String(nomExport), CommLibraryFileName()));
    return false;
}

TEchangeRepasLmv::TConnexion TEchangeRepasLmv::Verifie()
{
    // Only an offline verdict is remembered; an online one is checked again at the next call.
    // Offline found at 10:00:00, a call at 10:00:40 returns HorsLigne without any check, and one
    // at 10:01:05 checks anew.
    const TDateTime maintenant = Clock::Now();
    if (m_horsLigne && maintenant.Value() - m_horsLigneDepuis.Value() < kEchangeLmvMemoireHorsLigne)
        return TConnexion::HorsLigne;
    // The terminal's check runs beside the scans; between its verdicts the call is tried.
    if (m_politique == TPolitiqueLmv::BorneCommande)
        return m_bibliotheque ? TConnexion::EnLigne : TConnexion::Absente;
    // A missing check function gives Absente and leaves the remembered verdict as it was.
    if (!ExportPresent(kEchangeLmvCheck))
        return TConnexion::Absente;
    m_horsLigne = !LmvCheckInternetViaComm(m_bibliotheque);
    if (m_horsLigne)
        m_horsLigneDepuis = maintenant;
    return m_horsLigne ? TConnexion::HorsLigne : TConnexion::EnLigne;
}

void TEchangeRepasLmv::FixeVerdictInternet(bool enLigne)
{
    // Takes a verdict reached outside this class. Each offline one restarts the minute, and an
    // online one ends it at once, so the next call goes out without waiting.
    m_horsLigne = !enLigne;
    if (m_horsLigne)
        m_horsLigneDepuis = Clock::Now();
}

void TEchangeRepasLmv::Raconte(const QString &quoi, const TRepasEleve &ligne, int typeId)
{
    if (m_politique != TPolitiqueLmv::BorneCommande)
        return;
    // An unknown type or pupil is shown by its number, so the message is still sent.
    const TTypeRepas *type = m_ecole ? m_ecole->GetTypesRepas()->FindById(typeId) : nullptr;
    const TEleve *eleve = m_ecole ? m_ecole->GetEleveById(ligne.ELEVE_ID) : nullptr;
    SendStatusText(quoi + QStringLiteral(" \"") + (type ? type->LIBELLE : QString::number(typeId)) +
                   QStringLiteral("\" pour le ") + FormatDateShort(ligne.DATE_REPAS) + QStringLiteral(" (") +
                   (eleve ? eleve->GetNomPrenom() : QString::number(ligne.ELEVE_ID)) + QStringLiteral(")"));
}

void TEchangeRepasLmv::MetEnFile(int eleveId)
{
    // The queue holds pupils, not rows: each id is stored once as text, and the flag on the rows
    // tells Renvoie which meals to send.
    if (!m_ecole || eleveId == 0)
        return;
    // The constructor creates the queue only when the mode is already on, so it may still be
    // absent here.
    if (!m_ecole->ElevesEchecRepasLmv)
        m_ecole->ElevesEchecRepasLmv = std::make_unique<QStringList>();
    const QString texte = QString::number(eleveId);
    if (!m_ecole->ElevesEchecRepasLmv->contains(texte))
        m_ecole->ElevesEchecRepasLmv->append(texte);
}

void TEchangeRepasLmv::MarqueEchec(TRepasEleve *ligne, TRepasEleves *repas)
{
    // Queue and flag go together: Renvoie opens only the queued pupils and sends only their
    // flagged rows. The flag is set before the save so that it is saved with the row; with a null
    // `repas` it is set on the object alone.
    MetEnFile(ligne->ELEVE_ID);
    ligne->FLG_FAIL_LMV = true;
    if (repas) {
        repas->Add(ligne);
        repas->Save();
    }
}

bool TEchangeRepasLmv::EnvoieLigne(const TRepasEleve &ligne)
{
    // Every type is sent even after a refusal: the row is sent again whole.
    bool tous = true;
    for (const int typeId : EchangeLmvTypesLigne(m_politique, ligne)) {
        const bool pris = LmvSetReservationViaComm(m_bibliotheque, ligne.ELEVE_ID, typeId, ligne.DATE_REPAS,
                                                   GlobalParams.IdentifiantLumeval, GlobalParams.API_URL);
        Raconte(pris ? QStringLiteral("Réservation envoyée à Lumeval :")
                     : QStringLiteral("Réservation refusée par Lumeval, elle sera renvoyée :"),
                ligne, typeId);
        // `pris` is worked out before the &&, so an earlier refusal cannot skip a later send. With
        // types 7, 3, 5 and 3 refused the result is false, and the next attempt sends all three
        // again.
        tous = tous && pris;
    }
    return tous;
}

void TEchangeRepasLmv::ImportOnlineReservations(TEleve *eleve, TDateTime jour, TRepasEleves *repas)
{
    // `jour` serves only the request for all pupils; the one for a single pupil asks from today's
    // date on.
    if (!PorteImport(eleve) || !m_ecole || !repas)
        return;
    // The terminal imports one pupil, as the pupil account does.
    const bool compte =
        m_politique == TPolitiqueLmv::CompteRepas || m_politique == TPolitiqueLmv::BorneCommande;
    const char *exportImport = compte ? kEchangeLmvEleve : kEchangeLmvTous;
    if (!ExportPresent(exportImport))
        return;
    const TConnexion connexion = Verifie();
    if (connexion == TConnexion::Absente)
        return;
    const TDateTime maintenant = Clock::Now();
    if (connexion == TConnexion::HorsLigne) {
        // Offline: the request could only come back empty after its time-out.
        if (compte) {
            SendStatusText(QStringLiteral("Importation des repas depuis Lumeval impossible pour : ") +
                           eleve->GetNomPrenom() + QStringLiteral(" Vérifiez votre connexion internet."));
        } else {
            // Keeps the time of the first failure across later ones: imports failing at 09:10 and
            // 09:15 both report 09:10, until a connection resets it.
            if (m_premierEchec.IsZero())
                m_premierEchec = maintenant;
            SendStatusText(QStringLiteral("Importation des repas depuis Lumeval impossible depuis : ") +
                           FormatTimeLong(m_premierEchec) +
                           QStringLiteral(" Vérifier votre connexion internet."));
        }
        return;
    }
    if (!compte)
        m_premierEchec = TDateTime();
    const QString reussi =
        compte
            ? QStringLiteral("Importation des repas réussi pour : ") + eleve->GetNomPrenom()
            : QStringLiteral("Importation des repas depuis Lumeval réussi à ") + FormatTimeLong(maintenant);
    SendStatusText(reussi);
    try {
        // Runs before the request so that waiting reservations and deletions reach the platform
        // before its list is read; otherwise a meal deleted here could come back with the import.
        // A failure here does not stop the import.
        Renvoie(repas);
    } catch (const Exception &e) {
        // The rows keep their flag and go with the next import.
        SendStatusText(e.Message());
    }
    const QString texte =
        compte ? LmvReservationsStudentFromDateWithIdViaComm(m_bibliotheque, eleve->ELEVE_ID, Clock::Today(),
                                                             GlobalParams.IdentifiantLumeval,
                                                             GlobalParams.API_URL)
               : LmvReservationsAllOneDayWithIdViaComm(m_bibliotheque, jour, GlobalParams.IdentifiantLumeval,
                                                       GlobalParams.API_URL);
    try {
        const TBilanReservationsLmv bilan =
            ImporteReservationsLmv(*m_ecole, texte, m_ecole->GetTypesRepas(), repas);
        // The lines left aside are told where the outcome was.
        if (bilan.Total() > 0)
            SendStatusText(reussi + QStringLiteral(". ") + bilan.Texte());
    } catch (const Exception &e) {
        // The import wrote nothing; the window keeps its rows and goes on.
        SendStatusText(e.Message());
    }
}

void TEchangeRepasLmv::ResendQueuedReservations()
{
    // Without a window's list, each delivered row is saved through the list loaded for its pupil.
    Renvoie(nullptr);
}

void TEchangeRepasLmv::Renvoie(TRepasEleves *fenetre)
{
    if (GlobalParams.REPAS_LMV == 0 || !m_ecole)
        return;
    QStringList *file = m_ecole->ElevesEchecRepasLmv.get();
    // The connection is not checked here, so a direct call of ResendQueuedReservations tries the
    // sends even within the offline minute.
    if (file && !file->isEmpty() && ExportPresent(kEchangeLmvSet)) {
        // The loop walks a copy, and delivered entries leave the real queue only after it. An
        // exception midway therefore leaves the queue whole, and the next pass skips the rows
        // whose flag was already cleared.
        const QStringList entrees = *file;
        QStringList livres;
        for (const QString &entree : entrees) {
            if (livres.contains(entree))
                continue;
            bool ok = false;
            const int eleveId = entree.toInt(&ok);
            // An entry that is not a number, or whose pupil is not found in m_ecole, stays in the
            // queue.
            if (!ok || !m_ecole->GetEleveById(eleveId))
                continue;
            TRepasElevesReduit repas(m_ecole->AnneeScolaire, eleveId, true, m_ecole->AnneePassee);
            // A pupil leaves the queue only when none of his flagged rows was refused. With three
            // flagged and the second refused, two are cleared and saved, he stays queued, and the
            // next pass sends one. A pupil without flagged rows leaves at once.
            bool reste = false;
            for (int i = 0; i < repas.Count(); ++i) {
                TRepasEleve *ligne = repas.GetItem(i);
                if (!ligne->FLG_FAIL_LMV)
                    continue;
                if (!EnvoieLigne(*ligne)) {
                    reste = true;
                    continue;
                }
                // The window's own copy of the row, when it holds one, so that
                // its next save does not find the row changed under it.
                TRepasEleves *cible = &repas;
                if (fenetre) {
                    if (TRepasEleve *sienne = fenetre->FindById(ligne->Id)) {
                        ligne = sienne;
                        cible = fenetre;
                    }
                }
                // Cleared only after the platform took every type of the row, and saved row by row
                // so that a later failure does not undo it.
                ligne->FLG_FAIL_LMV = false;
                cible->Add(ligne);
                cible->Save();
            }
            if (!reste)
                livres.append(entree);
        }
        for (const QString &entree : livres)
            file->removeAll(entree);
    }
    // Runs even when the queue was empty or the reservation function is missing, as deletions wait
    // in their own table.
    RenvoieSuppressions();
}

void TEchangeRepasLmv::SendReservation(TRepasEleve *ligne, TRepasEleves *repas)
{
    // A pupil not found is passed as null, which the account and terminal policies refuse and the
    // others accept.
    if (!ligne || !PorteEnvoi(m_ecole ? m_ecole->GetEleveById(ligne->ELEVE_ID) : nullptr))
        return;
    // The function is looked up first, so no internet check is made when the send could not
    // follow. Absente is treated like offline: the row waits.
    if (!ExportPresent(kEchangeLmvSet) || Verifie() != TConnexion::EnLigne) {
        for (const int typeId : EchangeLmvTypesLigne(m_politique, *ligne))
            Raconte(QStringLiteral("Lumeval injoignable, réservation mise en attente :"), *ligne, typeId);
        MarqueEchec(ligne, repas);
        return;
    }
    if (!EnvoieLigne(*ligne)) {
        MarqueEchec(ligne, repas);
        return;
    }
    // A row that failed before must lose its flag, or Renvoie would send it again. The pupil's id
    // may stay queued; the next Renvoie finds no flagged row and removes it.
    if (ligne->FLG_FAIL_LMV) {
        ligne->FLG_FAIL_LMV = false;
        if (repas) {
            repas->Add(ligne);
            repas->Save();
        }
    }
}

void TEchangeRepasLmv::DeleteOnlineReservation(const TRepasEleve &ligne)
{
    // The row is only read here: a failed deletion is recorded by pupil, type and day in the
    // table, with no flag on the row.
    if (ligne.ELEVE_ID == 0 || !PorteEnvoi(m_ecole ? m_ecole->GetEleveById(ligne.ELEVE_ID) : nullptr))
        return;
    // No check of its own: only a fresh offline verdict spares the wait.
    const bool horsLigne =
        m_horsLigne && Clock::Now().Value() - m_horsLigneDepuis.Value() < kEchangeLmvMemoireHorsLigne;
    // Decided once for all the types. While offline the function is not even looked up, and each
    // type goes straight to RetienSuppression.
    const bool appel = !horsLigne && ExportPresent(kEchangeLmvDelete);
    for (const int typeId : EchangeLmvTypesLigne(m_politique, ligne)) {
        const bool pris =
            appel && LmvDeleteReservationViaComm(m_bibliotheque, ligne.ELEVE_ID, typeId, ligne.DATE_REPAS,
                                                 GlobalParams.IdentifiantLumeval, GlobalParams.API_URL);
        Raconte(pris ? QStringLiteral("Suppression envoyée à Lumeval :")
                     : QStringLiteral("Suppression non transmise à Lumeval, elle sera renvoyée :"),
                ligne, typeId);
        // Kept type by type, unlike reservations: if 7 is accepted and 3 refused, only 3 is sent
        // again.
        if (!pris)
            RetienSuppression(ligne, typeId);
    }
}

void TEchangeRepasLmv::RetienSuppression(const TRepasEleve &ligne, int typeId)
{
    // The time is dropped so that the equality test below finds the same day: a meal at 12:30 is
    // stored and sought as that day at midnight.
    const TDateTime jour = DateOnly(ligne.DATE_REPAS);
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM REPAS_LMV_SUPPRESSION WHERE ELEVE_ID = :iEleve "
                                   "AND REPAS_TYPE_ID = :iType AND DATE_REPAS = :dJour"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(ligne.ELEVE_ID);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(typeId);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.Open();
        // One waiting row per pupil, type and day is enough; returning here also avoids drawing a
        // counter number for a duplicate.
        if (q.Fields(0).AsInteger() > 0)
            return;
    }
    const int id = DataModule1->NextCounter(QStringLiteral("REPAS_LMV_SUPPRESSION"));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO REPAS_LMV_SUPPRESSION (REPAS_LMV_SUPPRESSION_ID, ELEVE_ID, "
                               "REPAS_TYPE_ID, DATE_REPAS, ID_LMV, DATE_SUPPRESSION) "
                               "VALUES (:iId, :iEleve, :iType, :dJour, :iLmv, :dQuand)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(ligne.ELEVE_ID);
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(typeId);
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
    q.ParamByName(QStringLiteral("iLmv")).SetAsInteger(ligne.ID_LMV);
    q.ParamByName(QStringLiteral("dQuand")).SetAsDateTime(Clock::Now());
    q.ExecSQL();
}

void TEchangeRepasLmv::RenvoieSuppressions()
{
    struct Attente
    {
        int id, eleveId, typeId;
        TDateTime jour;
    };
    // The rows are copied out first, so the reading query is finished before the platform is
    // called and rows of the same table are deleted. The whole table is taken, whichever window
    // recorded them.
    QList<Attente> attentes;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT REPAS_LMV_SUPPRESSION_ID, ELEVE_ID, REPAS_TYPE_ID, DATE_REPAS "
                                   "FROM REPAS_LMV_SUPPRESSION ORDER BY REPAS_LMV_SUPPRESSION_ID"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            attentes.append({q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsInteger(),
                             q.Fields(3).AsDateTime()});
    }
    // The table is read before the function is looked up, so a missing one is reported only when a
    // deletion is waiting.
    if (attentes.isEmpty() || !ExportPresent(kEchangeLmvDelete))
        return;
    for (const Attente &a : attentes) {
        // A refused deletion keeps its row for the next pass and does not hold up the following
        // ones. An accepted one is removed at once, so an interruption does not send it again.
        if (!LmvDeleteReservationViaComm(m_bibliotheque, a.eleveId, a.typeId, a.jour,
                                         GlobalParams.IdentifiantLumeval, GlobalParams.API_URL))
            continue;
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("DELETE FROM REPAS_LMV_SUPPRESSION WHERE REPAS_LMV_SUPPRESSION_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(a.id);
        q.ExecSQL();
    }
}

// 12.50 gives "12.5" and -3 gives "-3". Fifteen digits also hide binary rounding: 0.1 + 0.2 gives
// "0.3".
QString TEchangeRepasLmv::TexteSoldeLmv(double solde)
{
    // Shortest text of the value, "." whatever the locale.
    return QString::number(solde, 'g', 15);
}

int TEchangeRepasLmv::TypeMembreLmv(const TEleve &eleve)
{
    return eleve.IsFondamental() ? 15 : 4;
}

void TEchangeRepasLmv::SendMealBalance(TEleve *eleve)
{
    // The pupil is tested before the function, so one outside the mode causes no message. Nothing
    // is queued here: the next call sends the balance as it then stands.
    if (!eleve || !PorteEnvoi(eleve) || !ExportPresent(kEchangeLmvSolde))
        return;
    LmvPutMealBalanceViaComm(m_bibliotheque, eleve->ELEVE_ID, TypeMembreLmv(*eleve),
                             TexteSoldeLmv(eleve->GetSoldeRepas().ToDouble()),
                             GlobalParams.IdentifiantLumeval, GlobalParams.API_URL);
}
