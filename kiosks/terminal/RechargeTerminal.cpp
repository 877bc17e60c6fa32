/*
 * Takes a cash top-up on the payment terminal and books it on the account of a pupil or a staff
 * member. ShowTopUpPage locks the device and asks for money, the timer tick polls it, and
 * CollectAmountDebited reads the amount and hands it to CreditAccount; LeaveTopUpPage collects
 * what is still due and unlocks the device. A credit is noted in a file before WriteCredit books
 * it, and RetryPendingCredits later replays the files that remain. The unique reference, shared by
 * file and row, lets a replay recognise a credit already booked. m_etat says how far the payment
 * has got, and m_inStep keeps a tick or a departure from cutting into a running step.
 */
#include "kiosks/terminal/RechargeTerminal.h"

#include "core/Database.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "kiosks/KioskIni.h"
#include "meals/Class_RepasPaiements.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/TerminalPaiement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <unistd.h>

namespace {

const QString kRechargeTitreInsertion = QStringLiteral("Veuillez insérer un billet dans la borne :");
const QString kRechargeAvertissement = QStringLiteral("ATTENTION : La machine ne rend pas la monnaie ! ");
const QString kRechargeTitreMenu = QStringLiteral("Sélectionnez votre choix ci-dessous");

// Above this the driver's amount is taken for nonsense: the acceptor takes
// notes of 50 euros at most, one request at a time.
constexpr int kRechargeMaxCentimes = 50000;

// Values are not escaped. That holds for what is written here, a UUID, integers and an ISO moment,
// none of which contains a line break; the reader cuts at the first '='.
QString RechargeLigne(const QString &key, const QString &value)
{
    return key + u'=' + value + u'\n';
}

// The pending file is written whole (temporary file, data on disk, rename):
// a credit is either fully described there or not at all.
bool RechargeEcritFichier(const TCreditEnAttente &c, const QString &path, QString &erreur)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        erreur = file.errorString();
        return false;
    }
    const QString text = RechargeLigne(QStringLiteral("Reference"), c.Reference) +
                         RechargeLigne(QStringLiteral("EleveId"), QString::number(c.EleveId)) +
                         RechargeLigne(QStringLiteral("PersonnelId"), QString::number(c.PersonnelId)) +
                         RechargeLigne(QStringLiteral("Centimes"), QString::number(c.Centimes)) +
                         RechargeLigne(QStringLiteral("Annee"), QString::number(c.Annee)) +
                         RechargeLigne(QStringLiteral("Moment"), c.Moment.ToIsoText());
    const QByteArray bytes = text.toUtf8();
    // The order matters: flush() hands Qt's buffer to the system, fsync() puts it on the disk, and
    // commit() then renames. Renaming first could leave a file with its final name and no content
    // after a power cut. On an early return the QSaveFile drops its temporary file and the final
    // name is untouched.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0 || !file.commit()) {
        erreur = file.errorString();
        return false;
    }
    return true;
}

// Answers nothing both for a file that cannot be opened and for one that breaks a rule. `montant`
// and `moment` start false, so a missing amount or date is refused like an unparsable one. Exactly
// one id must be positive: pupil 12 with staff 0 passes, 0 with 0 or 12 with 7 does not.
std::optional<TCreditEnAttente> RechargeLitFichier(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TCreditEnAttente c;
    c.Fichier = path;
    bool montant = false;
    bool moment = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        // Skips a line without '=' as well as one with an empty key. Unknown keys are ignored
        // further down.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Reference"))
            c.Reference = value;
        else if (key == QLatin1String("EleveId"))
            c.EleveId = value.toInt();
        else if (key == QLatin1String("PersonnelId"))
            c.PersonnelId = value.toInt();
        else if (key == QLatin1String("Centimes"))
            c.Centimes = value.toInt(&montant);
        else if (key == QLatin1String("Annee"))
            c.Annee = value.toInt();
        else if (key == QLatin1String("Moment"))
            c.Moment = TDateTime::FromIsoText(value, &moment);
    }
    // The reference names the file: a file renamed by hand is not trusted.
    const bool valide = !c.Reference.isEmpty() && QFileInfo(path).completeBaseName() == c.Reference &&
                        montant && moment && c.Centimes > 0 && c.Centimes <= kRechargeMaxCentimes &&
                        c.Annee > 0 && ((c.EleveId > 0) != (c.PersonnelId > 0));
    if (!valide)
        return std::nullopt;
    return c;
}

// Currency's raw unit is a hundredth of a cent: 1250 cents give 125000, shown as "12,50 €". The
// amount is widened to 64 bits before it is multiplied.
QString RechargeEuros(int cents)
{
    const auto c = Currency::FromRaw(std::int64_t(cents) * 100);
    return QString::number(c.ToDouble(), 'f', 2).replace(u'.', u',') + QStringLiteral(" €");
}

} // namespace

// Drops needless zeros but keeps a leading one in the cents: 1000 gives "10", 1250 gives "12,5"
// and 1205 gives "12,05". A negative amount reads as 0.
QString TexteCredit(int cents)
{
    const int montant = cents > 0 ? cents : 0;
    QString euros = QString::number(montant / 100);
    const int reste = montant % 100;
    if (reste != 0)
        euros += u',' + (reste % 10 == 0 ? QString::number(reste / 10)
                                         : QStringLiteral("%1").arg(reste, 2, 10, QLatin1Char('0')));
    return QStringLiteral("Votre compte a été crédité de ") + euros + QStringLiteral(" euros.");
}

// The calls below return nothing: the top-up informs the screen of its progress and takes no
// answer from it.
TEcranRecharge::~TEcranRecharge() = default;
void TEcranRecharge::TitleChanged(const QString &) {}
void TEcranRecharge::WarningChanged(const QString &) {}
void TEcranRecharge::GreetingChanged(const QString &) {}
void TEcranRecharge::NotesChanged(int) {}
void TEcranRecharge::DriverMessage(const QString &) {}
void TEcranRecharge::PollingChanged(bool) {}
void TEcranRecharge::BalanceChanged() {}
void TEcranRecharge::ShowMainMenu() {}
void TEcranRecharge::Repaint() {}

TRechargeTerminal::TRechargeTerminal(TEcole &ecole, const QString &kioskFolder, TEcranRecharge *ecran)
    : m_ecole(ecole), m_folder(kioskFolder.isEmpty() ? KioskFolder() : kioskFolder), m_ecran(ecran)
{
}

TRechargeTerminal::~TRechargeTerminal() = default;

QString TRechargeTerminal::PendingFolder(const QString &kioskFolder)
{
    return (kioskFolder.isEmpty() ? KioskFolder() : kioskFolder) + QStringLiteral("/RechargesEnAttente");
}

// The driver object is kept even when it refuses top-ups, so a non-null m_driver does not mean a
// usable one: Refusal() has to be asked.
void TRechargeTerminal::LoadPaymentTerminal()
{
    m_driver = std::make_unique<TTerminalPaiement>();
    const QString refus = Refusal();
    if (!refus.isEmpty())
        Trace(refus);
}

// Refusal() then answers that the driver is not loaded, until ShowTopUpPage or a direct call loads
// a new one.
void TRechargeTerminal::UnloadPaymentTerminal()
{
    m_driver.reset();
}

bool TRechargeTerminal::DriverUsable() const
{
    return m_driver && m_driver->RefusRecharge().isEmpty();
}

// An empty text means that a top-up is possible.
QString TRechargeTerminal::Refusal() const
{
    if (!m_driver)
        return QStringLiteral("Le terminal de paiement n'est pas disponible : son pilote n'est pas chargé. "
                              "Veuillez contacter la direction.");
    return m_driver->RefusRecharge();
}

// This setter and the three after it store the value before telling the screen, because the object
// works without one: the tick relies on m_polling and m_notes, and the refusal trace on m_title.
void TRechargeTerminal::SetTitle(const QString &text)
{
    m_title = text;
    if (m_ecran)
        m_ecran->TitleChanged(text);
}

void TRechargeTerminal::SetWarning(const QString &text)
{
    m_warning = text;
    if (m_ecran)
        m_ecran->WarningChanged(text);
}

void TRechargeTerminal::SetNotes(int shown)
{
    m_notes = shown;
    if (m_ecran)
        m_ecran->NotesChanged(shown);
}

void TRechargeTerminal::SetPolling(bool on)
{
    m_polling = on;
    if (m_ecran)
        m_ecran->PollingChanged(on);
}

void TRechargeTerminal::Trace(const QString &text)
{
    if (m_trace)
        m_trace(text);
}

// True means that the page is open and the device locked, not that money was requested
// successfully. If the request is turned down the state stays Verrouille with polling off, and
// LeaveTopUpPage still has to be called to unlock.
bool TRechargeTerminal::ShowTopUpPage(int eleveId, int personnelId)
{
    if (m_etat == TEtatRecharge::Attente || m_inStep)
        return false; // a payment is already being taken
    // The top-up kind may have been set after start-up: the driver is then
    // loaded at the first request.
    if (!m_driver)
        LoadPaymentTerminal();
    m_eleveId = eleveId;
    m_personnelId = personnelId;
    m_lastCents = 0;
    m_driverMessage.clear();
    if (m_ecran) {
        m_ecran->DriverMessage(QString());
        m_ecran->GreetingChanged(QString());
    }
    SetNotes(0);
    const QString refus = Refusal();
    // The comparison is true when both ids are positive or neither is: a credit needs exactly one
    // owner. This is settled before the device is locked, so a refusal leaves nothing to undo.
    if (!refus.isEmpty() || (eleveId > 0) == (personnelId > 0)) {
        m_etat = TEtatRecharge::Refuse;
        SetTitle(refus.isEmpty()
                     ? QStringLiteral("Aucune personne n'est identifiée : la recharge n'est pas possible.")
                     : refus);
        SetWarning(QString());
        Trace(QStringLiteral("Recharge refusée : ") + m_title);
        return false;
    }
    SetTitle(kRechargeTitreInsertion);
    SetWarning(kRechargeAvertissement);
    // The driver's calls block: the page is painted first.
    if (m_ecran)
        m_ecran->Repaint();
    m_driver->Verrouille();
    // Set right after the lock, because LeaveTopUpPage decides from the state whether there is
    // something to unlock.
    m_etat = TEtatRecharge::Verrouille;
    Trace(QStringLiteral("Terminal de paiement verrouillé"));
    // Attente is entered before polling starts, since a tick in another state returns at once.
    if (m_driver->DemandeArgent()) {
        m_etat = TEtatRecharge::Attente;
        Trace(QStringLiteral("Demande d'argent acceptée par le terminal de paiement"));
        SetPolling(true);
    } else {
        Trace(QStringLiteral("Demande d'argent non acceptée par le terminal de paiement"));
    }
    return true;
}

// One polling step. m_inStep covers the driver and screen calls, so a tick or a LeaveTopUpPage
// arriving meanwhile returns without doing anything.
void TRechargeTerminal::TimerBornePaiementTimer()
{
    if (!m_polling || m_inStep || m_etat != TEtatRecharge::Attente)
        return;
    m_inStep = true;
    // No tick while the driver is asked.
    SetPolling(false);
    // The picture advances by one on each tick, 0, 1, 2, 3, 4 and back to 0, whatever the driver
    // answers.
    SetNotes(m_notes >= 4 ? 0 : m_notes + 1);
    const std::optional<TEtatTerminalPaiement> etat = m_driver->LitEtat();
    if (etat && !etat->Message.isEmpty()) {
        m_driverMessage = etat->Message;
        if (m_ecran)
            m_ecran->DriverMessage(etat->Message);
        Trace(QStringLiteral("Message du terminal de paiement : ") + etat->Message);
    }
    // A status that could not be read counts as not finished: the state stays Attente and the next
    // tick asks again, so a passing read failure does not abandon inserted notes.
    if (!etat || !etat->Termine()) {
        SetPolling(true);
        m_inStep = false;
        return;
    }
    SetNotes(4);
    CollectAmountDebited();
    if (m_ecran)
        m_ecran->Repaint();
    // The title keeps the result set while collecting. The device stays locked until
    // LeaveTopUpPage.
    SetNotes(0);
    SetWarning(QString());
    m_inStep = false;
}

// Termine is set before the amount is read, so neither a later tick nor LeaveTopUpPage collects
// the same payment again. The result is 0 when there was nothing to credit, but it is the amount
// even when booking failed; m_lastCents keeps the driver's figure in every case.
int TRechargeTerminal::CollectAmountDebited()
{
    m_etat = TEtatRecharge::Termine;
    const std::optional<int> lu = m_driver ? m_driver->MontantDebite() : std::nullopt;
    const int cents = lu.value_or(0);
    m_lastCents = cents;
    Trace(QStringLiteral("Montant débité par le terminal de paiement : %1 centimes").arg(cents));
    // 50000 cents still pass and 50001 are refused. No pending file is written for a refused
    // amount, so no retry will book it.
    if (cents > kRechargeMaxCentimes) {
        SetTitle(
            QStringLiteral("Le terminal de paiement a indiqué un montant invalide (%1 centimes) : rien n'a "
                           "été crédité. Veuillez contacter la direction.")
                .arg(cents));
        return 0;
    }
    if (cents <= 0) {
        SetTitle(TexteCredit(0));
        return 0;
    }
    // On failure CreditAccount has already set its own title, which must not be replaced by the
    // success text.
    if (CreditAccount(cents))
        SetTitle(TexteCredit(cents));
    return cents;
}

// The note comes first, then the row, then the removal of the note. A stop before the commit
// leaves a file to replay; a stop between commit and removal leaves one whose reference is found
// in the table, so the retry just deletes it.
bool TRechargeTerminal::CreditAccount(int cents)
{
    TCreditEnAttente credit;
    credit.Reference = QUuid::createUuid().toString(QUuid::WithoutBraces);
    credit.EleveId = m_eleveId;
    credit.PersonnelId = m_personnelId;
    credit.Centimes = cents;
    // The school year goes into the note because a retry may run after the kiosk has moved on to
    // another year.
    credit.Annee = m_ecole.AnneeScolaire;
    credit.Moment = Clock::Now();
    const QString folder = PendingFolder(m_folder);
    credit.Fichier = folder + u'/' + credit.Reference + QStringLiteral(".txt");
    QString erreur;
    const bool noted = QDir().mkpath(folder) && RechargeEcritFichier(credit, credit.Fichier, erreur);
    if (!noted)
        // Without the note the row is still tried: it then cannot be booked twice.
        Trace(QStringLiteral("Recharge de %1 non notée sur la borne : %2").arg(RechargeEuros(cents), erreur));
    QString refus;
    // DejaLa counts as success too: the row exists, which is what the customer paid for.
    if (WriteCredit(credit, true, refus) != TEcritureCredit::Echec) {
        if (noted)
            QFile::remove(credit.Fichier);
        Trace(QStringLiteral("Compte crédité de %1 (référence %2)")
                  .arg(RechargeEuros(cents), credit.Reference));
        if (m_ecran)
            m_ecran->BalanceChanged();
        return true;
    }
    // The file stays in place for RetryPendingCredits. The screen promises a later credit only
    // when that file was written; otherwise it sends the customer to the direction.
    Trace(QStringLiteral("Recharge de %1 non enregistrée : %2").arg(RechargeEuros(cents), refus));
    SetTitle(
        noted
            ? QStringLiteral("Votre paiement de %1 est noté sur cette borne mais n'a pas encore pu être "
                             "crédité : il le sera dès que la base de données répondra.")
                  .arg(RechargeEuros(cents))
            : QStringLiteral("Votre paiement de %1 n'a pas pu être crédité. Veuillez contacter la direction.")
                  .arg(RechargeEuros(cents)));
    return false;
}

// Books one credit at most once per reference. Ecrit means a new row, DejaLa that the reference
// was found and nothing was added, Echec that an Exception was caught, with its message in
// `erreur`. The caller deletes the pending file after the first two and keeps it after the third.
TRechargeTerminal::TEcritureCredit TRechargeTerminal::WriteCredit(const TCreditEnAttente &credit,
                                                                  bool dateServeur, QString &erreur)
{
    // Declared outside the try block because the handler needs them: autreAnnee owns the
    // collection of another school year and must outlive the removal of the row.
    TRepasPaiement *ajoute = nullptr;
    TRepasPaiements *paiements = nullptr;
    std::unique_ptr<TRepasPaiements> autreAnnee;
    try {
        // Being local to the try block, the transaction is destroyed before the handler runs, so
        // its rollback precedes the clean-up there.
        TTransactionArgent transaction;
        // Under the money lock: of two terminals retrying one credit, the
        // second finds the first's row.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE REFERENCE_RECHARGE = :sRef"));
        q.ParamByName(QStringLiteral("sRef")).SetAsString(credit.Reference);
        q.Open();
        if (q.Fields(0).AsInteger() > 0) {
            transaction.Commit();
            erreur.clear();
            return TEcritureCredit::DejaLa;
        }
        // The school's own collection serves the current year. A credit from another year gets a
        // temporary collection, so that its row is not mixed into the current one.
        if (credit.Annee == m_ecole.AnneeScolaire) {
            paiements = m_ecole.GetRepasPaiements();
        } else {
            autreAnnee = std::make_unique<TRepasPaiements>(credit.Annee);
            paiements = autreAnnee.get();
        }
        auto *p = new TRepasPaiement;
        p->ELEVE_ID = credit.EleveId;
        p->PERSONNEL_ID = credit.PersonnelId;
        p->TYPE_PAIEMENT = kPaiementRepasBorne;
        // Same scale as in RechargeEuros: a 20 euro note is 2000 cents, hence 200000 raw.
        p->MONTANT = Currency::FromRaw(std::int64_t(credit.Centimes) * 100);
        // A credit written late keeps the moment the notes went in.
        p->DATE_PAIEMENT = dateServeur ? m_ecole.GetDateServeur() : credit.Moment;
        p->REFERENCE_RECHARGE = credit.Reference;
        paiements->AddSansControle(p);
        // Set once the collection holds the row: from here on a failing Save() or Commit() makes
        // the handler take it out again and delete it.
        ajoute = p;
        paiements->Save();
        transaction.Commit();
    } catch (const Exception &e) {
        // The rollback gave the item back as new: no later save may write it.
        if (ajoute && paiements && paiements->Items.contains(ajoute)) {
            paiements->Remove(ajoute);
            delete ajoute;
        }
        erreur = e.Message();
        return TEcritureCredit::Echec;
    }
    return TEcritureCredit::Ecrit;
}

// Changes nothing on disk: an invalid file is left out of the list and stays where it is, while
// RetryPendingCredits sets it aside. The order by name is stable but not chronological, as the
// names are random UUIDs.
QList<TCreditEnAttente> TRechargeTerminal::PendingCredits() const
{
    QList<TCreditEnAttente> credits;
    const QDir dir(PendingFolder(m_folder));
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        if (const auto c = RechargeLitFichier(dir.absoluteFilePath(name)))
            credits << *c;
    return credits;
}

// Each file is handled on its own, so one failure does not hold up the rest. The result counts the
// rows written by this call, and `erreur` gets one line per problem, or an empty text when there
// was none.
int TRechargeTerminal::RetryPendingCredits(QString *erreur)
{
    int ecrits = 0;
    QStringList erreurs;
    const QDir dir(PendingFolder(m_folder));
    // entryList() returns a finished list, so renaming and deleting files in the loop does not
    // disturb it.
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const QString path = dir.absoluteFilePath(name);
        const std::optional<TCreditEnAttente> c = RechargeLitFichier(path);
        // The suffix goes after ".txt", giving "x.txt.illisible", which the "*.txt" filter no
        // longer matches.
        if (!c) {
            // Kept for the direction, out of the way of the next retries.
            QFile::rename(path, path + QStringLiteral(".illisible"));
            erreurs << QStringLiteral("Le fichier de recharge %1 est illisible : il a été mis de côté.")
                           .arg(name);
            Trace(erreurs.last());
            continue;
        }
        QString refus;
        const TEcritureCredit issue = WriteCredit(*c, false, refus);
        if (issue == TEcritureCredit::Echec) {
            erreurs << QStringLiteral("La recharge de %1 (référence %2) n'a pas encore pu être créditée : %3")
                           .arg(RechargeEuros(c->Centimes), c->Reference, refus);
            Trace(erreurs.last());
            continue;
        }
        // Reached for DejaLa as well: the file has served its purpose, but a credit booked earlier
        // is not counted again.
        QFile::remove(path);
        if (issue == TEcritureCredit::Ecrit) {
            ++ecrits;
            Trace(QStringLiteral("Recharge en attente créditée : %1 (référence %2)")
                      .arg(RechargeEuros(c->Centimes), c->Reference));
        }
    }
    if (erreur)
        *erreur = erreurs.join(QStringLiteral("\r\n"));
    return ecrits;
}

// Does nothing during a step, and the state is then unchanged, so the caller has to ask again once
// the step is over.
void TRechargeTerminal::LeaveTopUpPage()
{
    if (m_inStep)
        return;
    bool credit = false;
    if (m_etat == TEtatRecharge::Attente) {
        // Notes already in the acceptor are read and credited before the
        // terminal lets go.
        SetPolling(false);
        m_inStep = true;
        // The call on the left runs first and refreshes m_lastCents. For a refused 60000 it
        // returns 0 while m_lastCents is 60000, so the menu title does not wipe out the message
        // about the invalid amount.
        credit = CollectAmountDebited() != 0 || m_lastCents != 0;
        m_inStep = false;
    }
    SetPolling(false);
    if (!credit)
        SetTitle(kRechargeTitreMenu);
    if (m_ecran) {
        m_ecran->ShowMainMenu();
        m_ecran->Repaint();
    }
    SetNotes(0);
    // Inactif and Refuse mean that ShowTopUpPage did not get as far as locking. The driver is
    // tested as well because UnloadPaymentTerminal may have dropped it meanwhile.
    if (m_etat != TEtatRecharge::Inactif && m_etat != TEtatRecharge::Refuse && m_driver) {
        m_driver->Deverrouille();
        Trace(QStringLiteral("Terminal de paiement déverrouillé"));
    }
    m_etat = TEtatRecharge::Inactif;
    // Forgetting the person keeps a later credit from going to the previous customer.
    m_eleveId = 0;
    m_personnelId = 0;
}

// Needs neither screen nor payment driver, since replaying touches just the files and the
// database. A missing folder means that nothing is pending: 0 and an empty `erreur`.
int RetryPendingTopUps(TEcole &ecole, const QString &kioskFolder, QString *erreur)
{
    if (!QDir(TRechargeTerminal::PendingFolder(kioskFolder)).exists()) {
        if (erreur)
            erreur->clear();
        return 0;
    }
    TRechargeTerminal recharge(ecole, kioskFolder);
    return recharge.RetryPendingCredits(erreur);
}
