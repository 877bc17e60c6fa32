#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLibrary;

// The payment terminal (note acceptor) reached through its driver, a shared
// object loaded at run time by absolute path from the program's folder only
// (never a search path), each export looked up by exact name at every call
// (platform/TerminalPaiementAbi.h). Nothing here shows a box: refusals are
// French texts for the page.

// The file looked for: "libTerminalPaiement.so".
QString TerminalPaiementFileName();
// The folder looked in: the program's, or the one tests name.
QString TerminalPaiementFolder();
// Tests (and the demo) name another file by absolute path; empty restores
// the program's folder and file.
void SetTerminalPaiementPathForTests(const QString &absolutePath);
// The workstation setting that takes the scripted simulator of the program's
// folder instead of the driver, for a demonstration.
inline const QString kTerminalPaiementSimuleCle = QStringLiteral("Demo/TerminalPaiementSimule");
QString TerminalPaiementSimulatorFileName(); // "libquio_paymentsim.so"

// What one poll said.
struct TEtatTerminalPaiement
{
    QString Etat;
    QString Message; // for the person, shown as it comes; empty: nothing
    // The inserting is over: the state is exactly "No payment ongoing".
    bool Termine() const;
};

class TTerminalPaiement
{
public:
    // The address the driver is given: always the local machine.
    static QString Adresse() { return QStringLiteral("127.0.0.1"); }

    // Loads the driver; never throws. Without it Charge() is false and
    // Erreur() says why ("Le fichier libTerminalPaiement.so est manquant.").
    TTerminalPaiement();
    ~TTerminalPaiement(); // unloads
    TTerminalPaiement(const TTerminalPaiement &) = delete;
    TTerminalPaiement &operator=(const TTerminalPaiement &) = delete;

    bool Charge() const { return m_library != nullptr; }
    QString Erreur() const { return m_erreur; }
    // The exports the driver lacks, of the five and the release function.
    QStringList FonctionsManquantes() const;
    // Loaded with every export: else the French refusal of the top-up
    // ("Le terminal de paiement n'est pas disponible : ..."), empty when usable.
    QString RefusRecharge() const;

    // Each call does nothing (or answers nothing) when its export, or the
    // release function, is missing; `appele` tells whether it ran.
    void Verrouille(bool *appele = nullptr);
    void Deverrouille(bool *appele = nullptr);
    // True when the driver answered a non-empty text: the request runs.
    bool DemandeArgent(bool *appele = nullptr);
    std::optional<TEtatTerminalPaiement> LitEtat();
    // The cents taken; nullopt when the export is missing.
    std::optional<int> MontantDebite();

private:
    void *Fonction(const char *name) const;

    QLibrary *m_library = nullptr;
    QString m_erreur;
};
