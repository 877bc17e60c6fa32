#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TDatabase;

// TYPE_RAPPEL the payment statistics record.
constexpr int kTypeRappelStatistiques = 1;

// A reminder beyond the three letters of the pupil's fee row (FRAIS_RAPPEL).
// Id is FRAIS_RAPPEL_ID. Never deleted: withdrawing marks it obsolete.
class TFraisRappel : public TBaseObject
{
public:
    int FRAIS_ID = 0;
    int ELEVE_ID = 0;
    TDateTime DATE_RAPPEL; // NULL when 0, to the second
    int TYPE_RAPPEL = kTypeRappelStatistiques;
    int USER_ID = 0;
    bool FLG_OBSOLETE = false;
    int USER_ID_SUPP = 0;
    TDateTime DATE_SUPPRESSION; // NULL when 0, to the second
};

// TRappelAffiche kinds: the three letters of the fee row, then a row.
constexpr int kRappelLettre1 = 0;
constexpr int kRappelLettre2 = 1;
constexpr int kRappelLettre3 = 2;
constexpr int kRappelLigne = 3;

// One reminder of a pupil's chronology. Reminder points into the collection
// (kind kRappelLigne only) and is not owned.
struct TRappelAffiche
{
    TDateTime Date;
    int Kind = kRappelLettre1;
    TFraisRappel *Reminder = nullptr;
};

// The active reminders of every fee and pupil, by date.
class TAllFraisRappel : public TDistributor
{
public:
    explicit TAllFraisRappel(TDatabase *db = nullptr);

    TFraisRappel *GetItem(int index) const { return static_cast<TFraisRappel *>(Items[index]); }
    TFraisRappel *Add(TFraisRappel *reminder);
    // Marks the row obsolete at once, with the server's time and the current
    // user; the reminder leaves the collection (and is freed) only once the
    // update succeeded. Raises the database error otherwise.
    void Withdraw(TFraisRappel *reminder);
    // The latest DATE_RAPPEL of the rows, short date (and time unless
    // midnight); empty when none.
    QString LastReminderText() const;
    // The three letter dates are those of the pupil's fee row, 0 when not
    // sent. n counts from 1 in date order; null when out of range.
    std::unique_ptr<TRappelAffiche> NthReminder(int n, TDateTime letter1, TDateTime letter2,
                                                TDateTime letter3) const;
    // Among equal dates the first met (letters first, then rows) wins.
    std::unique_ptr<TRappelAffiche> LatestReminder(TDateTime letter1, TDateTime letter2,
                                                   TDateTime letter3) const;
    int CountReminders(TDateTime letter1, TDateTime letter2, TDateTime letter3) const;

    // The same over any rows of one pupil and fee (a year's reminders read
    // once and split by pupil and fee), in DATE_RAPPEL order.
    static QString LastReminderTextOf(const QList<TFraisRappel *> &rows);
    static std::unique_ptr<TRappelAffiche> NthReminderOf(const QList<TFraisRappel *> &rows, int n,
                                                         TDateTime letter1, TDateTime letter2,
                                                         TDateTime letter3);
    static std::unique_ptr<TRappelAffiche> LatestReminderOf(const QList<TFraisRappel *> &rows,
                                                            TDateTime letter1, TDateTime letter2,
                                                            TDateTime letter3);

protected:
    // For the subclass: its own filter is bound before Load.
    TAllFraisRappel(TDatabase *db, bool);
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;
    virtual void SetFilter();

    TDatabase *m_db;

private:
    // Withdrawn reminders: out of the list, alive for the pointers callers
    // still hold until the collection goes.
    std::vector<std::unique_ptr<TFraisRappel>> m_retires;
};

// The active reminders of one pupil and one fee.
class TAllFraisRappelByFraisAndEleve : public TAllFraisRappel
{
public:
    TAllFraisRappelByFraisAndEleve(int pupil, int feeId, TDatabase *db = nullptr);

    const int Pupil;
    const int FeeId;

protected:
    void SetFilter() override;
};
