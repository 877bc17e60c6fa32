#pragma once

#include "DllCommunication/CommHttp.h"

#include <QString>

// The form gateways (OVH http2sms, SMS-ExtraPro): the values are posted as
// given, in the gateway's field order; the reply is handed back raw, the
// caller judges it. 0: a reply came (text = its body, whatever its status);
// 1: no reply (text = why). OVH's form goes through the proxy asked for;
// SMS-ExtraPro's always goes direct.
struct SmsFormOutcome
{
    int status = 1;
    QString text;
};

SmsFormOutcome EnvoiSmsOVHForm(const QString &account, const QString &login, const QString &password,
                               const QString &sender, const QString &recipients, const QString &message,
                               CommProxy proxy);
SmsFormOutcome EnvoiSMSExtraProForm(const QString &login, const QString &password, const QString &recipients,
                                    const QString &signature, const QString &message);
