#pragma once

#include "core/base/Exception.h"

#include <QList>
#include <QString>
#include <QStringList>

// The school's settings as the parameters window edits them: what kind of
// value each code holds (the loader's reading of it), the check of a typed
// value, the text written for it, and the save of the changed settings.

// A secret's clear text whose cipher (nonce, tag, base64) still fits
// PARAM.VALEUR; the save refuses a longer one.
inline constexpr int kParamEditionLongueurSecret = 150;

enum class TParamKind { Aucun, Flag, Text, Integer, Byte, Float, Money, Time, DateTime };

// The kind the loader reads the code as; the codes it does not load have the
// kind their own features give them. Aucun for a code outside ParamCodes.
TParamKind ParamValueKind(const QString &code);
// The loader's kind only: Aucun for the codes it does not load.
TParamKind ParamLoadedKind(const QString &code);

// A tick box of a flag setting, from and to its stored text by the loader's
// rule: most flags are "1", a few are read inverted or as "0" or "2".
bool ParamFlagChecked(const QString &code, const QString &valeur, const QString &actif);
QString ParamFlagText(const QString &code, bool checked);
// ABS_WORD: the flag lives in the row's ACTIF column, not in VALEUR.
bool ParamFlagInActif(const QString &code);

// The settings that hold an e-mail address, and the port numbers.
bool IsParamMailAddress(const QString &code);
bool IsParamPort(const QString &code);
bool IsValidMailAddress(const QString &text);

// Why the typed text cannot be the setting's value, naming the setting by
// `caption` (its code when empty), in French; empty when it can.
QString ParamValueError(const QString &code, const QString &text, const QString &caption = QString());

// The one text form written for a value the check accepts: numbers plain
// (decimals with a point), times "hh:mm:ss", date-times as ParamValues.h
// writes them; a flag or a text as given.
QString ParamStoredText(const QString &code, const QString &text);

// One setting the user changed. Shown is the stored text the window read
// (a secret's cipher text, ABS_WORD's ACTIF); New is what the user left (a
// secret in clear).
struct TParamChange
{
    QString Code;
    QString Shown;
    QString New;
    QString Caption;
};

struct TParamSaveResult
{
    QStringList Written; // the codes whose row now holds the new value
    QStringList Missing; // the codes without a PARAM row: not created
};

// A typed value the check refuses: nothing was written.
class EParamInvalide : public Exception
{
public:
    using Exception::Exception;
};

// Writes the changes in one transaction, each conditioned on the value the
// window showed, secrets enciphered; then reloads GlobalParams and writes one
// technical-log line per written setting (never a secret's value). Refused
// as a whole, nothing written: without the change right (EDroitRefuse), with
// a value the check refuses (EParamInvalide naming the first one), when
// another workstation changed a shown value meanwhile (EDatabaseError of kind
// RowChanged), or when a secret cannot be enciphered here (ESecretError).
TParamSaveResult SaveParamChanges(const QList<TParamChange> &changes);
