#pragma once

#include "DllCommunication/CommSettings.h"

#include <QDate>
#include <QString>

#include <nlohmann/json.hpp>

// The platform's meal-reservation service. Every request posts "api_key"
// (library setting), "pass_key" (the daily key) and "access_key" (the
// school's), then its own fields; replies become plain text tables.
class TLmvREST
{
public:
    TLmvREST(const QString &aAccessKey, const QString &aUrlApi);

    bool GetReservationEleve(int aeleveId, const QDate &aDate, QString &aListReservation, QString &aCount);
    bool GetReservationEleveWithID(int aeleveId, const QDate &aDate, QString &aListReservation, QString &aCount);
    bool GetReservationDay(int aeleveId, const QDate &aDate, QString &aListReservation, QString &aCount);
    bool GetReservationDayWithID(int aeleveId, const QDate &aDate, QString &aListReservation, QString &aCount);
    bool AddReservation(int aeleveId, int aTypeRepas, const QDate &aDate);
    bool DeleteReservation(int aeleveId, int aTypeRepas, const QDate &aDate);
    bool GetSoldeReservation(int aUserId, int aType_Member, QString &aSolde);
    bool PutSoldeRepas(int aUserId, int aType_Member, const QString &aSolde);
    bool GetCmdPhoto(const QString &aMatriculeId, QString &aListCommande);
    bool CheckInternetTCP();

    const QString &LastError() const { return FLastError; }

    static qint64 GetPassKey();
    // 2024-3-5: the service's date text.
    static QString DateText(const QDate &d);

private:
    struct Reply;
    Reply Post(const QString &base, const char *resource, const QList<QPair<QString, QString>> &fields);
    bool Query(const char *resource, int aeleveId, const QDate &aDate, QString &aListReservation, QString &aCount);
    bool Change(const char *resource, const QList<QPair<QString, QString>> &fields);

    CommSettings FSettings;
    QString FAccessKey;
    QString FUrlApi;
    QString FLastError;
};

// "message" of a reply as the text table: the first object's member names,
// then one line per object, cells ";"-separated, every line ended by CR LF;
// empty when it is not a non-empty array of objects.
QString JsonArrayToText(const nlohmann::ordered_json &array);
QString JsonArrayToText(const QString &jsonText);
// Double quotes at both ends removed.
QString RemoveQuotes(const QString &text);
