#pragma once

#include <QString>

// The technical log: what the program did on the server (version checks,
// downloads, installations, statistics sending), kept in LOG_TECHNIQUE so that
// any workstation can read it later.
//
// Each call runs its own statement on the main database: the object keeps no
// query open, so it neither outlives a connection nor holds a stale view of
// the table that another workstation has since written.
class TLogTechnique
{
public:
    // Widths of the text columns; longer texts are cut rather than refused,
    // so that a long message never loses its row.
    static constexpr int kLongueurNomPc = 40;
    static constexpr int kLongueurVersion = 20;
    static constexpr int kLongueurUtilisateur = 40;
    static constexpr int kLongueurMessage = 250;

    // Appends one row stamped with the server's date and time, under the next
    // value of the counter LOG_TECHNIQUE. Database errors reach the caller.
    void Write(quint8 typeLog, quint8 typeAction, const QString &message, const QString &computerName,
               const QString &programVersion, const QString &user, quint8 typeErreur);

    // True while nothing was ever logged on this database: row 1 does not
    // exist (later rows deleted or not).
    bool IsLogEmpty() const;
};

class TDatabase;

// For a schema check, on its connection and inside its transaction (no data
// module yet): appends one row unless a row of the same type, action and
// message is already there, so that a report repeated at every start is
// logged once. The message is cut like Write's; true when a row was added.
bool WriteLogTechniqueOnce(TDatabase &db, quint8 typeLog, quint8 typeAction, const QString &message,
                           quint8 typeErreur);

// GlobalVar.LogTechnique, made by the first of the login and the unattended
// update mode; the same object afterwards.
TLogTechnique &CreateGlobalLogTechnique();
