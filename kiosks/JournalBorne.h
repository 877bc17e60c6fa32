#pragma once

#include "core/base/TDateTime.h"
#include "kiosks/CacheBorne.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TRepasEleve;

// The meal kiosk's three text files in the kiosk folder: the movement file
// of each day (one line per meal served, online and offline), the
// connection-loss file and the print log. Windows-1252, CR LF, ";" between
// fields, dates "dd/MM/yyyy" and times "HH:mm:ss"; the first line is a
// header, never read as data.
//
// Nothing here shows a box: the kiosk handles a scan when it writes, so a
// failure comes back as a French text for the screen's status line, and is
// written to the trace log.

extern const QString
    kEnteteMouvements; // "Matricule de l'élève ou du personnel;Type de repas; Date du repas; Heure du repas"
extern const QString kEntetePerte;        // "Date de la perte; Heure de la perte"
extern const QString kEnteteImpression;   // "Date impression; Heure impression"
extern const QString kFichierPerte;       // "HorsConnexion.csv"
extern const QString kFichierImpression;  // "LogImpression.csv"
extern const QString kFichierEtatRejeu;   // "RejeuHorsConnexion.txt"
extern const QString kFichierQuarantaine; // "MouvementsRejetes.csv"

// The one time stamp of an order, in whole seconds: its meal rows and its
// movement lines carry the same, so that the replay pairs them.
TDateTime MomentCommande(TDateTime now);

// "5-3-2024" for 5 March 2024: no leading zeros, no folder, no extension.
QString GetMovementFileName(TDateTime date);

// One data line of a movement file.
struct TLigneMouvement
{
    QString Matricule; // empty for a counter sale
    int TypeRepasId = 0;
    TDateTime Date;  // the day
    TDateTime Heure; // the time of day, whole seconds
};
// The line as written, without its line end.
QString FormatLigneMouvement(const TLigneMouvement &ligne);
// A line of four fields whose type, date and time read back exactly; none
// otherwise (a torn or foreign line).
std::optional<TLigneMouvement> LitLigneMouvement(const QString &texte);

// What the replay of the movement files did.
struct TRapportRejeu
{
    bool Termine = false;       // every day done and the loss file deleted (or none to replay)
    int Ecrits = 0;             // meal rows written
    int DejaPresents = 0;       // lines paired with a row already stored
    int AvantPerte = 0;         // lines of the loss day before the loss time
    int SansMatricule = 0;      // counter sales: reported, not recorded
    int Rejetes = 0;            // lines set aside in the quarantine file
    int JoursManquants = 0;     // days without a movement file
    QStringList Messages;       // French, one per event worth telling
    QString FichierQuarantaine; // set when lines were set aside
};

// What a replayed row is filled with besides the line: the kiosk's own
// facts and the person lookup of its cache.
struct TContexteRejeu
{
    int AnneeScolaire = 0; // the settings' AnneeScolaire
    int BorneId = 0;       // the settings' BorneID
    QString Machine;       // empty: GetComputerNameStr()
    QString Version;       // empty: GetVersionApplication()
    // FLG_RESERVATION of a replayed row: the card-scan kiosk records its
    // meals without it, so that its reception never hands them over.
    bool Reservation = true;
    // The person of a line's matricule, as a scan finds it.
    std::function<std::optional<TEleveCds>(const QString &)> FindStudent;
    std::function<std::optional<TPersonnelCds>(const QString &)> FindStaff;
};

// The lookups of the kiosk's cache.
TContexteRejeu ContexteRejeu(const TCacheBorne &cache, int anneeScolaire, int borneId);

// A meal row's key for pairing movements with stored rows: the person, the
// type, the day and, when Seconde is not -1, the time to the second.
struct TCleRepas
{
    int EleveId = 0;
    int PersonnelId = 0;
    int TypeId = 0;
    qint64 Jour = 0;  // days since the epoch of TDateTime
    int Seconde = -1; // of the day; -1 leaves the time out
    bool operator==(const TCleRepas &) const = default;
};
// The key of a stored row; withTime false leaves the time out.
TCleRepas CleRepas(const TRepasEleve &repas, bool withTime = true);
// Each movement paired with a distinct row of the same key, first come first
// served: the row's index, -1 for a movement left without a pair. Two equal
// movements need two rows.
QList<int> ApparieRepas(const QList<TCleRepas> &mouvements, const QList<TCleRepas> &lignes);

class TJournalBorne
{
public:
    // `folder`: the kiosk folder; empty takes GetAppDataFolder().
    explicit TJournalBorne(const QString &folder = QString());

    const QString &Folder() const { return m_folder; }
    QString MovementFilePath(TDateTime date) const;
    QString Path(const QString &fileName) const;

    // One line in the file of the moment's own day (created with its header
    // when first needed), written at once and on disk when it returns true.
    // The identifier -1 writes nothing. A torn last line left by a crash is
    // moved to the quarantine file first. False: `erreur` says why.
    bool AppendMovementLine(const QString &matricule, int typeId, TDateTime moment, QString &erreur);
    // Removes the last `count` data lines of the moment's day file (the
    // order just cancelled); never the header.
    bool RemoveLastMovementLines(int count, TDateTime moment, QString &erreur);
    // The data lines of a day's file, complete ones only; false when the
    // file is missing, unreadable or not a movement file.
    bool ReadMovementLines(TDateTime date, QList<TLigneMouvement> &lignes, QString &erreur) const;

    // Created with the moment when absent; an existing file is kept, so that
    // it holds the first loss since the last online start.
    bool WriteConnectionLossFile(TDateTime moment, QString &erreur);
    bool ConnectionLossFilePresent() const;
    // False when there is no loss to replay (no file, no data line); a file
    // that cannot be read or whose line does not read raises Exception.
    bool ReadConnectionLoss(TDateTime &lossDate, TDateTime &lossTime) const;

    // One line for a print of the day's orders; the log is created with its
    // header when absent.
    bool AppendPrintLog(TDateTime moment, QString &erreur);

    // The movements since the loss written to the meal rows, exactly once:
    // each day's lines are paired with the rows stored and only the
    // unpaired are written, one transaction a day; done days are noted in
    // the state file, and the loss file goes only when every day is done.
    // An interrupted replay is taken up again by the next call.
    TRapportRejeu ReplayOfflineMeals(const TContexteRejeu &contexte);
    // One line as the replay records it, alone: a row written (true) or not.
    // `rapport` counts and tells why.
    bool ReplayMovementLine(const QString &ligne, const TContexteRejeu &contexte, TRapportRejeu &rapport);

private:
    bool ReplayDay(TDateTime jour, const QList<TLigneMouvement> &lignes, TDateTime lossDate,
                   TDateTime lossTime, const TContexteRejeu &contexte, TRapportRejeu &rapport,
                   QStringList &rejets);
    // Lines "file;reason;line" into the quarantine file, each once.
    void SetAside(const QStringList &lignes, TRapportRejeu *rapport);

    QString m_folder;
};
