#include "kiosks/terminal/PlateformeTerminal.h"

#include "core/CommLibrary.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/TextRoutines.h"
#include "core/base/TraceLogs.h"
#include "kiosks/terminal/JournalActions.h"
#include "meals/Class_RepasEleves.h"
#include "meals/EchangeRepasLmv.h"
#include "model/student/Class_Eleve.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMetaObject>
#include <QTimer>

#include <mutex>
#include <thread>

namespace {

void PlateformeTrace(const QString &message)
{
    try {
        WriteTraceLog(QStringLiteral("Lumeval (borne de commande) : ") + ReplaceLineBreaks(message));
    } catch (const Exception &) {
        // The action log has it.
    }
}

// The check of the communication library, loaded for the checker alone and
// kept while a probe still runs in it. Looked for first: a missing file has
// already been told once, by the exchange.
TVerificationInternet::TSonde PlateformeSondeBibliotheque()
{
    const QString chemin = QDir(CommLibraryFolder()).absoluteFilePath(CommLibraryFileName());
    if (!QFileInfo(chemin).isFile())
        return {};
    std::shared_ptr<QLibrary> bibliotheque(LoadProgramLibrary(CommLibraryFileName()), FreeLibrarySafe);
    if (!bibliotheque || !GetProcAddressSafe("LMVCheckInternetTCP", bibliotheque.get()))
        return {};
    return [bibliotheque] { return LmvCheckInternetViaComm(bibliotheque.get()); };
}

} // namespace

// ---- The order count.

QList<TDateTime> DatesReservees(const TRepasEleves &repas, const TPersonneTerminal &personne)
{
    QList<TDateTime> dates;
    if (personne.Id == 0)
        return dates;
    for (int i = 0; i < repas.Count(); ++i) {
        const TRepasEleve *r = repas.GetItem(i);
        const int id = personne.Personnel ? r->PERSONNEL_ID : r->ELEVE_ID;
        if (id == personne.Id && r->FLG_RESERVATION)
            dates.append(DateOnly(r->DATE_REPAS));
    }
    return dates;
}

QString OrderCountSentence(const TRepasEleves &repas, const TPersonneTerminal &personne,
                           const TReglesTerminal &regles, TDateTime aujourdhui, const TConges *conges)
{
    return PhraseNombreCommandes(CompteJoursCommandes(
        DatesReservees(repas, personne), JoursCompteCommandes(personne, regles, aujourdhui, conges)));
}

// ---- The asynchronous internet check.

struct TVerificationInternet::TEtat
{
    std::mutex verrou;
    TVerificationInternet *cible = nullptr; // null once the checker is gone
    bool enVol = false;                     // a probe still runs, answered or not
};

TVerificationInternet::TVerificationInternet(int delaiMs, QObject *parent)
    : TVerificationInternet(PlateformeSondeBibliotheque(), delaiMs, parent)
{
}

TVerificationInternet::TVerificationInternet(TSonde sonde, int delaiMs, QObject *parent)
    : QObject(parent), m_etat(std::make_shared<TEtat>()), m_sonde(std::move(sonde)), m_delaiMs(delaiMs)
{
    m_etat->cible = this;
}

TVerificationInternet::~TVerificationInternet()
{
    // A probe still running finds nobody to answer.
    std::lock_guard<std::mutex> garde(m_etat->verrou);
    m_etat->cible = nullptr;
}

bool TVerificationInternet::Lance()
{
    if (!m_sonde)
        return false;
    {
        std::lock_guard<std::mutex> garde(m_etat->verrou);
        // A probe past its time-out that still hangs: no second one beside it.
        if (m_enCours || m_etat->enVol)
            return false;
        m_etat->enVol = true;
    }
    m_enCours = true;
    const quint64 numero = ++m_numero;
    QTimer::singleShot(m_delaiMs, this, [this, numero] { Conclut(numero, false); });
    std::thread([etat = m_etat, sonde = m_sonde, numero] {
        bool enLigne = false;
        try {
            enLigne = sonde();
        } catch (...) {
            enLigne = false;
        }
        std::lock_guard<std::mutex> garde(etat->verrou);
        etat->enVol = false;
        if (etat->cible) {
            TVerificationInternet *cible = etat->cible;
            QMetaObject::invokeMethod(
                cible, [cible, numero, enLigne] { cible->Conclut(numero, enLigne); }, Qt::QueuedConnection);
        }
    }).detach();
    return true;
}

void TVerificationInternet::Conclut(quint64 numero, bool enLigne)
{
    // The first of the answer and the time-out wins.
    if (!m_enCours || numero != m_numero)
        return;
    m_enCours = false;
    m_verdict = enLigne;
    Q_EMIT Verdict(enLigne);
}

// ---- The platform's side of the terminal.

TPlateformeTerminal::TPlateformeTerminal(TEcole *ecole, TJournalActions *journal) : m_journal(journal)
{
    m_echange = std::make_unique<TEchangeRepasLmv>(TPolitiqueLmv::BorneCommande, ecole,
                                                   [this](const QString &texte) { Statut(texte); });
}

TPlateformeTerminal::~TPlateformeTerminal()
{
    // Its last, empty, text finds the log still there.
    m_echange.reset();
}

void TPlateformeTerminal::Statut(const QString &texte)
{
    // The exchange clears a status bar with an empty text: nothing to log.
    if (texte.isEmpty())
        return;
    m_textes.append(texte);
    PlateformeTrace(texte);
    if (m_journal)
        m_journal->LogAction(texte);
}

bool TPlateformeTerminal::Concerne(const TEleve *eleve) const
{
    return m_echange->PorteEnvoi(eleve);
}

void TPlateformeTerminal::ImportPlatformReservations(TEleve *eleve, TRepasEleves *repas)
{
    m_echange->ImportOnlineReservations(eleve, TDateTime(), repas);
}

void TPlateformeTerminal::PostPlatformReservation(TRepasEleve *ligne, TRepasEleves *repas)
{
    m_echange->SendReservation(ligne, repas);
}

void TPlateformeTerminal::DeletePlatformReservations(const QList<const TRepasEleve *> &lignes)
{
    for (const TRepasEleve *ligne : lignes)
        if (ligne)
            m_echange->DeleteOnlineReservation(*ligne);
}

void TPlateformeTerminal::ResendQueued()
{
    try {
        m_echange->ResendQueuedReservations();
    } catch (const Exception &e) {
        // The flags and the pending deletions stay for the next time.
        Statut(e.Message());
    }
}

void TPlateformeTerminal::SetInternetVerdict(bool enLigne)
{
    m_echange->FixeVerdictInternet(enLigne);
}
