#pragma once

#include "core/TBaseClasse.h"

#include <functional>
#include <tuple>
#include <vector>

// Saves of several lists (and of the detail lists they save) that must land
// together: an interruption leaves neither half a timetable nor rows whose
// class subject or teacher is gone. On failure every list saved in it gets
// back the identifiers, states and pending deletions it had, so that the user
// can correct and save again; items whose rows were deleted are freed only
// once the transaction commits. A transaction made while another is open
// joins it: only the outermost one commits or rolls back.
class TSaveTransaction
{
public:
    TSaveTransaction();
    ~TSaveTransaction();
    TSaveTransaction(const TSaveTransaction &) = delete;
    TSaveTransaction &operator=(const TSaveTransaction &) = delete;

    // The list's items and deletions as they are now, given back on failure.
    void Track(TDistributor &list);
    void FreeAtCommit(TBaseObject *item);
    void Commit();

private:
    struct Snapshot
    {
        TDistributor *list;
        QList<TBaseObject *> deleted;
        std::vector<std::tuple<TBaseObject *, int, TObjectState>> items;
    };

    TSaveTransaction &Root() { return m_outer ? *m_outer : *this; }
    void Restore() noexcept;

    static TSaveTransaction *s_current;
    TSaveTransaction *m_outer;
    bool m_ownsDb = false;
    bool m_committed = false;
    std::vector<Snapshot> m_snapshots;
    QList<TBaseObject *> m_freed;
};

// Saves one list in a transaction (joined to the one already open): first its
// pending deletions, each after `dependents` removed the rows that hang on the
// deleted identifier, then its new and changed items.
bool SaveDansTransaction(TDistributor &list, const std::function<void(int)> &dependents = {});
