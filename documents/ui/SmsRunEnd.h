#pragma once

#include "documents/SmsRoutes.h"

class QWidget;

// Window message 6059 to every open window, synchronously: the follow-up
// window reloads its pupil's log.
void BroadcastMessagesSent();

// What a window does once its run is over: the error list when it holds a
// failure (modal, through `montre`), then message 6059 when the run asks for it.
using MontreErreurs = void (*)(const QString &titre, const QString &description, const QStringList &lignes,
                               QWidget *parent);
void TermineEnvoiSms(const TResultatEnvoiSms &resultat, QWidget *parent, MontreErreurs montre = nullptr);
