#pragma once

// The balance reminders of the meal accounts, as data: the letters offered,
// the reminder log, the SMS texts and recipients and their sending through
// the school's SMS route (documents/SmsRoutes.h), each SMS logged and dated.

#include "core/base/TDateTime.h"
#include "documents/SmsRoutes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TEleve;
class TPersonnel;

// The letters offered for the checked pupils, in the order of their kinds;
// the fundamental school's letter only with PRJ_FONDAM.
QStringList RapportsLettresSoldesRepas(bool fondamental);

// The document a printed reminder leaves in the pupil's log:
// "Rappel pour les repas à la date du" and the short date, no space between.
QString NomRappelRepas(TDateTime jour);
// Logs the reminder for each pupil (a letter, no model); the number logged.
int JournaliseRappelsRepas(const QList<TEleve *> &eleves, TDateTime jour);

// The day of the pupil's last meal-balance SMS (INFO_ELEVE.REPAS_SMS),
// written at once; the pupil's INFO_ELEVE row is made when he has none.
void SetDateSmsRepas(TEleve &eleve, TDateTime jour);
// The same for a staff member (PERSONNEL.REPAS_SMS), in memory as well.
void SetDateSmsRepasPersonnel(TPersonnel &membre, TDateTime jour);

// The SMS texts proposed: the pupils' (with "[Communication_Bank]" when
// `communicationBanque`, as the all-pupils page offers it) and the staff's.
QString ModeleSmsRappelEleve(bool communicationBanque);
QString ModeleSmsRappelPersonnel();

// One batch of balance SMS.
struct TRappelSms
{
    QString Modele;
    QString Montant;            // "[Montant]": the threshold exactly as typed
    QHash<int, QString> Soldes; // "[Solde]" by ELEVE_ID or PERSONNEL_ID, as the list shows it
    TDateTime Jour;
    // After each SMS sent: its position and the number of recipients.
    std::function<void(int position, int total, const QString &nom)> Progression;
};

// The placeholders of a text, in this order, every occurrence:
// [Montant], [CompteBancaire], [Communication], [Communication_Bank],
// [PrenomEleve] (pupils only), [Solde] (when the person's balance is known).
QString TexteSmsRappelEleve(const TRappelSms &rappel, TEleve &eleve);
QString TexteSmsRappelPersonnel(const TRappelSms &rappel, const TPersonnel &membre);

// The SMS of a batch: each pupil's number then, when one is chosen, his
// second responsable's; each staff member's first phone.
QList<TSmsDestinataire> DestinatairesRappelEleves(const QList<TEleve *> &eleves, const TRappelSms &rappel);
QList<TSmsDestinataire> DestinatairesRappelPersonnels(const QList<TPersonnel *> &personnels,
                                                      const TRappelSms &rappel);

struct TResultatRappelSms
{
    int Envoyes = 0;
    bool Refuse = false;     // nothing sent: Message tells why
    bool Interrompu = false; // a road failed: Message tells why, what was sent before stays
    QString Message;         // or the closing information
};

inline const QString kAucunMoyenSms = QStringLiteral("Aucun moyen d'envoi de SMS n'est configuré.");

// Sends the batch: refused as a whole when a person has no number or no
// road is configured; each SMS sent is logged (pupils) and dates the
// person's REPAS_SMS; the first failure stops the batch.
TResultatRappelSms EnvoieRappelsSmsEleves(const QList<TEleve *> &eleves, const TRappelSms &rappel);
TResultatRappelSms EnvoieRappelsSmsPersonnels(const QList<TPersonnel *> &personnels, const TRappelSms &rappel);
