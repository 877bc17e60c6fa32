#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <functional>
#include <optional>
#include <tuple>
#include <vector>

class TDatabase;

// Saves of several lists (and of the detail lists they save) that must land
// together: an interruption leaves neither half a timetable nor rows whose
// class subject or teacher is gone. On failure every list saved in it gets
// back the identifiers and states it had, so that the user can correct and
// save again. Items whose rows a save deleted in it, tracked or not, are
// freed only once it commits; a rollback, which gives their rows back, puts
// them back in their lists' pending deletions. A transaction made while
// another is open joins it: only the outermost one commits or rolls back.
class TSaveTransaction
{
public:
    TSaveTransaction();
    ~TSaveTransaction();
    TSaveTransaction(const TSaveTransaction &) = delete;
    TSaveTransaction &operator=(const TSaveTransaction &) = delete;

    // The open, not yet committed transaction when its writes go to `db`.
    static TSaveTransaction *Covering(const TDatabase *db);
    // A list being destroyed: its released items go with it.
    static void Forget(const TDistributor *list) noexcept;

    // The list's items as they are now, given back on failure.
    void Track(TDistributor &list);
    // `item`, just taken out of `list.Deleted` at `at` once its row was
    // deleted: freed at the commit, put back there at the rollback.
    void ReleaseAtCommit(TDistributor &list, TBaseObject *item, qsizetype at);
    void Commit();
    // The server's time of the saves made in it: `read` runs at the first
    // call only, so that saves landing together carry one time.
    TDateTime ServerTime(const std::function<TDateTime()> &read);

private:
    struct Snapshot
    {
        TDistributor *list;
        std::vector<std::tuple<TBaseObject *, int, TObjectState>> items;
    };
    struct Released
    {
        TDistributor *list;
        TBaseObject *item;
        qsizetype at;
    };

    TSaveTransaction &Root() { return m_outer ? *m_outer : *this; }
    void Restore() noexcept;

    static TSaveTransaction *s_current;
    TSaveTransaction *m_outer;
    TDatabase *m_db = nullptr;
    bool m_ownsDb = false;
    bool m_committed = false;
    std::vector<Snapshot> m_snapshots;
    std::vector<Released> m_released;
    std::optional<TDateTime> m_serverTime;
};

// Saves one list in a transaction (joined to the one already open): first its
// pending deletions, each after `dependents` removed the rows that hang on the
// deleted identifier, then its new and changed items.
bool SaveDansTransaction(TDistributor &list, const std::function<void(int)> &dependents = {});
