#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <vector>

class TDatabase;

// Module kinds (TYPE_MODULE) of the log rows the engine writes most.
namespace ModuleSynchro {
constexpr int General = 0;
constexpr int TelechargementPoints = 1;
constexpr int EnvoiPoints = 2;
constexpr int Absences = 11;
constexpr int Plateforme = 13;
constexpr int EnvoiCommentaires = 15;
constexpr int Photos = 16;
constexpr int Cloture = 32;
constexpr int Dernier = 46;
} // namespace ModuleSynchro

// Statuses (TYPE_STATUT) of a log row.
namespace StatutSynchro {
constexpr int Information = 0;
constexpr int Communication = 1;
constexpr int Http = 2;
constexpr int Plateforme = 3;
constexpr int EnCours = 4;
constexpr int Quio = 5;
constexpr int Parametres = 6;
constexpr int Maintenance = 7;
constexpr int Configuration = 8;
constexpr int Anomalie = 9;
} // namespace StatutSynchro

// The name of a module kind as the log lists it; empty outside 0-46.
QString NomModuleSynchro(int module);
// The name of a status as the viewer shows it ("Erreur Quio" for 5 and 9).
QString NomStatutSynchro(int statut);

// One row of the log as the viewer shows it.
struct TLigneSynchroLog
{
    TDateTime Date;
    QString DateTexte; // "dd/MM/yyyy hh:mm:ss"
    int Module = 0;
    QString NomModule;
    int Statut = 0;
    QString Message;
    QString NomUtilisateur;
    QString Version;
    QString NomPc;
};

// The synchronisation log (SYNCHRO_LOG) seen from a date on. Each call runs
// its own statements on the connection given, so a log lives on the thread
// that owns that connection and never shows a stale view.
class TSynchroLog
{
public:
    static constexpr int kLongueurMessage = 250;
    static constexpr int kLongueurVersion = 40;
    static constexpr int kLongueurTexte = 250;

    // Rows strictly after `depuis` are listed; null: the program's database.
    explicit TSynchroLog(TDateTime depuis, TDatabase *db = nullptr);

    TDateTime Depuis() const { return m_depuis; }
    TDatabase &Db() const { return *m_db; }

    // Appends a row stamped with the server's time under the counter
    // SYNCHRO_LOG; texts longer than their column are cut. Database errors
    // reach the caller.
    void Ajoute(int module, int statut, const QString &utilisateur, const QString &version,
                const QString &nomPc, const QString &message);
    // The rows after the date, newest first.
    std::vector<TLigneSynchroLog> GetLignes() const;

private:
    TDateTime m_depuis;
    TDatabase *m_db;
};

// Yesterday at midnight: what the main window and an engine list.
TDateTime DebutSynchroLogRecent();
