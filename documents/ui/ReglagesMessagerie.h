#pragma once

#include "documents/SmsRoutes.h"

#include <QString>
#include <QStringList>

// The messaging commands check the school's settings when chosen, before any
// window opens, and name what is missing as the parameters window shows it:
// its menu, its page and the setting's label.

QString TexteServeurMailManquant();
// The SMS settings of ReglagesSmsManquants, by their labels.
QString TexteReglagesSmsManquants(const QStringList &codes);

// False, after the warning, when no outgoing mail server is set.
bool ServeurMailPret();
// False, after the warning, when the window's road lacks a setting.
bool ReglagesSmsPrets(TFenetreSms fenetre);
