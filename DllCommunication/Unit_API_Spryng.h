#pragma once

#include "DllCommunication/CommSettings.h"

#include <QDateTime>
#include <QString>

// The Spryng gateway and the platform's relay of its delivery reports. Each
// method runs one request and writes its outcome to aLastMessage: the reply
// on success, otherwise "code;text;body" or the connection failure's text.
class TSpryng
{
public:
    // aKeyApi: the bearer token; aRelayKey: the relay's "api_key".
    explicit TSpryng(const QString &aKeyApi, const QString &aRelayKey = QString());

    bool SendSms(QString &aLastMessage, const QString &aFrom, const QString &aNum, const QString &aMessage,
                 const QString &aReference);
    bool CreateSousCompte(QString &aLastMessage, const QString &aUsername, const QString &aPassword,
                          const QString &aMail);
    bool GetCallBack(QString &aLastMessage, const QString &aReference, const QDateTime &aDateTimeFrom);
    bool GetListSms(QString &aLastMessage, const QString &aStatus);
    bool GetInfosSms(QString &aLastMessage, const QString &aUID);
    bool GetListSousCompte(QString &aLastMessage, const QString &aIsActive);
    bool getStatus(QString &aLastMessage, const QString &aID);
    bool getReason(QString &aLastMessage, const QString &aID);
    static qint64 GetTimeStamp();

    // The JSON string content of text (no enclosing quotes).
    static QString JsonEscaped(const QString &text);
    // "2024-3-5 8:0:0": the relay's date text.
    static QString RelayDateText(const QDateTime &at);

private:
    enum class Kind { Send, Other };
    struct Outcome;
    Outcome Run(const QByteArray &method, const QString &url, const QByteArray &contentType, const QByteArray &body,
                Kind kind, QString &aLastMessage);
    bool RelayPost(QString &aLastMessage, const char *path, const QString &idName, const QString &id);

    CommSettings FSettings;
    QString FKeyApi;
    QString FRelayKey;
};

// The exports' bodies.
bool SpryngSendSms(const QString &subAccount, const QString &recipients, const QString &message,
                   const QString &apiToken, QString &reply);
bool SpryngCreateSubAccount(const QString &userName, QString &reply);
bool SpryngFetchReports(const QString &reference, const QString &relayKey, const QString &reportFile,
                        const QDateTime &from, QString &reply);
