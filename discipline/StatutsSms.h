#pragma once

#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QIODevice;
class TDatabase;

// One delivery state of route 3's acknowledgement file.
struct TStatutSms
{
    int StatusCode = 0;
    int ClientSmsId = 0;
    bool operator==(const TStatutSms &) const = default;
};

// Reads route 3's acknowledgement file whole before anything is written:
// the root element's "record_count", then each child element's "StatusCode"
// and "ClientSmsID", all decimal integers. False, with a French message
// naming what is wrong, for a file that is not well-formed XML, a missing or
// non-numeric value, or a count other than the number of records.
bool LitStatutsSms(const QByteArray &xml, QList<TStatutSms> &statuts, QString &erreur);

// Writes the states in one transaction, with bound values, on the SMS rows
// (TYPE_COMMUNIC 2) of the pupils' document logs whose SMS_ID is the
// record's identifier and above 0. `avancement` hears (k, n) before the
// k-th record. The number of rows changed; a database error rolls everything
// back and is raised.
int EnregistreStatutsSms(const QList<TStatutSms> &statuts, TDatabase *db = nullptr,
                         const std::function<void(int, int)> &avancement = {});

// ---- route 4 and the new SMS module

enum class TSourceAccusesSms {
    Route4,       // the relay's file, in the encoding it declares; matched on SMS_OVH_ID
    NouveauModule // the library's file, Windows-1252; matched on SMS_UID and NUM_TEL
};

struct TAccuseSms
{
    int StatusCode = 0;
    QString SmsId;
    QString GsmDest; // as in the file; "+" becomes "00" only when matched
    bool operator==(const TAccuseSms &) const = default;
};

// The file's bytes as Windows-1252 text (the five unassigned codes kept as
// the control characters of the same value).
QString DecodeWindows1252(const QByteArray &octets);

// Reads the file from where it stands to its end, a piece at a time, so that
// its size does not matter. `annonces` takes the root's "record_count";
// `recu` hears every child element of the root, whatever the count says.
// False, with a French message, for a file that is not well-formed XML, that
// declares a document type, or whose count, "StatusCode", "SmsID" (or, for
// the new module, "GsmDest") is missing, blank or not a decimal integer
// where one is needed.
bool LitAccusesSms(QIODevice &fichier, TSourceAccusesSms source, int &annonces,
                   const std::function<void(const TAccuseSms &)> &recu, QString &erreur);

struct TBilanAccusesSms
{
    bool Ok = false;
    int Annonces = 0; // record_count
    int Lus = 0;      // reports in the file
    int Changees = 0; // log rows written
    bool SynchroEcrite = false;
    QString Erreur; // French; set when Ok is false
};

// Applies the file in one transaction with bound values: every report's
// state on the SMS rows it names (the new module's file with a count of 0 or
// less gives none), then, when codeSynchro is not empty, the PARAM row of
// that code ("SMS_SYNCH", "SMS_SYNCH2") takes `synchro` as "yyyymmddhhnnss".
// A malformed file or a missing PARAM row rolls everything back: nothing is
// changed and Erreur says why (inside a caller's transaction, the caller
// rolls back). `avancement` hears (j, maximum) per report,
// the maximum growing by one whenever j reaches it, then (maximum, maximum).
TBilanAccusesSms AppliqueAccusesSms(QIODevice &fichier, TSourceAccusesSms source, const QString &codeSynchro,
                                    const TDateTime &synchro, TDatabase *db = nullptr,
                                    const std::function<void(int, int)> &avancement = {});

// The stored form of a synchronisation time.
QString TexteSynchroSms(const TDateTime &moment);
