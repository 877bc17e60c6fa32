#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <bitset>
#include <map>
#include <vector>

// What the absence SMS wizard tells the families: who was absent or late
// without justification at chosen hours of a day, and the words of the SMS
// and of the pupil's log.

enum class TTypeAbsenceSms { Absence, Retard };

// The chosen hours: hour numbers 0 to 15.
using THeuresSms = std::bitset<16>;

// "1re", "2e" ... for an hour number.
QString LibelleHeureSms(int heure);
// The labels of the hours joined by ", " (hours 1 and 3: "1re, 3e").
QString TexteHeuresSms(const std::vector<int> &heures);
QString TexteHeuresSms(const THeuresSms &heures);
// "dimanche" ... "samedi".
QString NomJourSms(TDateTime date);

// One pupil of the day: the hours kept (their labels joined by ", ") and the
// numbers of the address row.
struct TAbsenceSmsJour
{
    QString Heures;
    QString TelSms;             // TEL_SMS, trimmed
    QString TelSmsResponsable2; // as TEleve::GetTelSmsResponsable2
};

// The pupils marked that day with the kind and no justification at one of
// the chosen hours, with their SMS numbers: two statements for the whole
// school (the day's marks, then the address rows of the pupils marked),
// whatever its size. Pupils not in the year are the caller's to leave out.
std::map<int, TAbsenceSmsJour> LitAbsencesSmsJour(TDateTime date, TTypeAbsenceSms type,
                                                  const THeuresSms &heures);

// The pieces of one SMS.
struct TMessageAbsenceSms
{
    QString Prenom;
    QString NomMajuscule;
    QString Classe; // the class label
    int Sexe = 0;   // the identity's numeric code, 1 for a boy
    TTypeAbsenceSms Type = TTypeAbsenceSms::Absence;
    TDateTime Date;
    QString Heures; // the row's hours text
};

// The hours phrase. `fournisseurs`: the gateways' roads (1, 3, 4, Spryng),
// which say "toute la journée.", "toute la matinée." or "tout l'après-midi."
// for hours 1-9, 1-5 and 6-9; the phone and the messenger never do.
QString PhraseHeuresSms(const QString &heures, bool fournisseurs);
// The SMS: name, verb, day, hours phrase. The gateways' roads name the pupil
// by last name, first name and class when `smsAbs` (SMS_ABS) is not 0.
QString MessageAbsenceSms(const TMessageAbsenceSms &m, bool fournisseurs, int smsAbs);
// The pupil's log entry ("Absence aux heures de cours du lundi 5 mars : 2e heure").
QString JournalAbsenceSms(TTypeAbsenceSms type, TDateTime date, const QString &heures);
