#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TEcole;
class TTerminalPaiement;

// The top-up of the ordering terminal's third kind: the person feeds notes
// into the payment terminal and the meal account is credited. A state
// machine without widgets: the window forwards "Recharger mon compte",
// "Retour" and the polling timer's ticks and draws what it is told.
//
// No note is lost and none is credited twice: the amount read from the
// driver is first written to a pending-credit file of its own reference
// (the kiosk folder's "RechargesEnAttente"), then the REPAS_PAIEMENT row
// (type 4) is saved with that reference (REFERENCE_RECHARGE, unique), then
// the file goes. A credit the database refused stays pending and is tried
// again at start and at each identification (RetryPendingCredits).

enum class TEtatRecharge {
    Inactif,    // not on the top-up page
    Refuse,     // on the page without a usable driver: nothing is called
    Verrouille, // locked, the request did not start: nothing polls
    Attente,    // polling the driver
    Termine,    // the amount read (and credited when positive)
};

// "Votre compte a été crédité de " + amount + " euros."; the amount in the
// shortest decimal form with a comma ("12,5", "0").
QString TexteCredit(int cents);

// One credit waiting for its row.
struct TCreditEnAttente
{
    QString Reference;
    int EleveId = 0;
    int PersonnelId = 0;
    int Centimes = 0;
    int Annee = 0;    // the school year of the account
    TDateTime Moment; // when the driver reported the amount
    QString Fichier;  // the pending file
};

// The window's side; every call has a do-nothing default.
class TEcranRecharge
{
public:
    virtual ~TEcranRecharge();
    virtual void TitleChanged(const QString &text);    // the page title
    virtual void WarningChanged(const QString &text);  // the line under the notes
    virtual void GreetingChanged(const QString &text); // the header's greeting
    virtual void NotesChanged(int shown);              // the first `shown` notes (5, 10, 20, 50 €) visible
    virtual void DriverMessage(const QString &text);   // a driver message, on the page; empty clears it
    virtual void PollingChanged(bool on);              // TimerBornePaiement
    virtual void BalanceChanged();                     // the header's balance line to read again
    virtual void ShowMainMenu();                       // "Retour": the main menu in front
    virtual void Repaint();                            // let the window paint before a blocking call
};

class TRechargeTerminal
{
public:
    // `kioskFolder` empty: KioskFolder(). `ecole` is the terminal's year,
    // kept by the caller for the object's life.
    explicit TRechargeTerminal(TEcole &ecole, const QString &kioskFolder = QString(),
                               TEcranRecharge *ecran = nullptr);
    ~TRechargeTerminal();
    TRechargeTerminal(const TRechargeTerminal &) = delete;
    TRechargeTerminal &operator=(const TRechargeTerminal &) = delete;

    void SetEcran(TEcranRecharge *ecran) { m_ecran = ecran; }
    // The action trace (driver answers, credits, refusals); none: not traced.
    void SetTrace(std::function<void(const QString &)> trace) { m_trace = std::move(trace); }

    // ---- The driver, loaded at start-up by the top-up kind only.
    void LoadPaymentTerminal();
    void UnloadPaymentTerminal();
    bool DriverUsable() const;
    // Why a top-up is refused (French), empty when the driver is usable.
    QString Refusal() const;

    // ---- The page.
    // "Recharger mon compte" for the person identified now (one of the two
    // identifiers, the other 0): lock, request. Without a usable driver the
    // page shows the refusal and calls nothing; false.
    bool ShowTopUpPage(int eleveId, int personnelId);
    // One polling step: the timer stops during it and starts again unless
    // the payment is over.
    void TimerBornePaiementTimer();
    // "Retour": a payment still polled is read and credited first, then the
    // terminal is unlocked and the main menu comes back.
    void LeaveTopUpPage();

    // The amount taken, read once, credited when positive; its cents.
    int CollectAmountDebited();
    // Journal first, then the row. False: the credit stays pending, the page
    // says so; nothing is written by halves.
    bool CreditAccount(int cents);

    // ---- Pending credits (start-up and each identification).
    // Writes the row of each pending credit not yet in the database, drops
    // the files of those that are; the number of rows written. A credit the
    // database still refuses stays, `erreur` says why.
    int RetryPendingCredits(QString *erreur = nullptr);
    QList<TCreditEnAttente> PendingCredits() const;

    // ---- State read by the window and the tests.
    TEtatRecharge Etat() const { return m_etat; }
    bool Polling() const { return m_polling; }
    int NotesShown() const { return m_notes; }
    const QString &Title() const { return m_title; }
    const QString &Warning() const { return m_warning; }
    const QString &LastDriverMessage() const { return m_driverMessage; }
    int LastCents() const { return m_lastCents; }

    // The pending files' folder: kiosk folder + "/RechargesEnAttente".
    static QString PendingFolder(const QString &kioskFolder = QString());

private:
    void SetTitle(const QString &text);
    void SetWarning(const QString &text);
    void SetNotes(int shown);
    void SetPolling(bool on);
    void Trace(const QString &text);
    // The row of one credit in a money transaction, its reference tested
    // inside. DATE_PAIEMENT: the server's time, or the moment noted for a
    // credit written late.
    enum class TEcritureCredit { Ecrit, DejaLa, Echec };
    TEcritureCredit WriteCredit(const TCreditEnAttente &credit, bool dateServeur, QString &erreur);

    TEcole &m_ecole;
    QString m_folder;
    TEcranRecharge *m_ecran = nullptr;
    std::function<void(const QString &)> m_trace;
    std::unique_ptr<TTerminalPaiement> m_driver;
    TEtatRecharge m_etat = TEtatRecharge::Inactif;
    bool m_polling = false;
    bool m_inStep = false;
    int m_notes = 0;
    int m_eleveId = 0;
    int m_personnelId = 0;
    int m_lastCents = 0;
    QString m_title;
    QString m_warning;
    QString m_driverMessage;
};

// For the identification, without a driver: the terminal's pending credits
// written (RetryPendingCredits of a passing state machine).
int RetryPendingTopUps(TEcole &ecole, const QString &kioskFolder = QString(), QString *erreur = nullptr);
