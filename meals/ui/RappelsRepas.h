#pragma once

#include <QList>

class QWidget;
class TEcole;
class TEleve;
class TPersonnel;
struct TRappelSms;
struct TResultatRappelSms;

// Top-up and reminder letters of the meal balances. `typeLettre`: 0 the
// top-up letter, 1 the reminder, 2 the top-up letter of the fundamental
// school. The balance printed is the cached one of the balances' pass.
void PrintBalanceLetters(TEcole &ecole, const QList<TEleve *> &eleves, int typeLettre, QWidget *parent);
// The same with the balance computed now when not `soldeCache` (the pupil
// meal account prints them so).
void PrintBalanceLetters(TEcole &ecole, const QList<TEleve *> &eleves, int typeLettre, bool soldeCache,
                         QWidget *parent);
void PrintStaffLetters(TEcole &ecole, const QList<TPersonnel *> &personnels, int typeLettre, QWidget *parent);
// The same with each balance computed now and the school logo when not
// `soldeCache` (the staff meal account prints it so).
void PrintStaffLetters(TEcole &ecole, const QList<TPersonnel *> &personnels, int typeLettre, bool soldeCache,
                       QWidget *parent);

// Balance reminders by SMS through the configured route, each message logged
// and dated. These propose the text in the SMS dialog, the threshold being
// the school's alert threshold.
void SendPupilSmsReminders(TEcole &ecole, const QList<TEleve *> &eleves, QWidget *parent);
void SendStaffSmsReminders(TEcole &ecole, const QList<TPersonnel *> &personnels, QWidget *parent);
// With the text, threshold and shown balances given; the dialog first when
// `dialogue`. The messages are shown; the result tells what was sent.
TResultatRappelSms SendPupilSmsReminders(const QList<TEleve *> &eleves, const TRappelSms &rappel, bool dialogue,
                                         QWidget *parent);
TResultatRappelSms SendStaffSmsReminders(const QList<TPersonnel *> &personnels, const TRappelSms &rappel,
                                         bool dialogue, QWidget *parent);
