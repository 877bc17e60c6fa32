#include "core/SaveTransaction.h"

#include "core/Database.h"
#include "platform/TDatabase.h"

#include <QSet>
#include <algorithm>

TSaveTransaction *TSaveTransaction::s_current = nullptr;

TSaveTransaction::TSaveTransaction() : m_outer(s_current)
{
    if (m_outer)
        return;
    m_db = DataModule1->DBItm;
    // A caller's own database transaction is joined and left to the caller.
    m_ownsDb = !m_db->InTransaction();
    if (m_ownsDb)
        m_db->StartTransaction();
    s_current = this;
}

TSaveTransaction::~TSaveTransaction()
{
    if (m_outer)
        return;
    s_current = nullptr;
    if (m_committed)
        return;
    if (m_ownsDb)
        m_db->Rollback();
    Restore();
}

TSaveTransaction *TSaveTransaction::Covering(const TDatabase *db)
{
    if (!s_current || s_current->m_committed || s_current->m_db != db)
        return nullptr;
    return s_current;
}

void TSaveTransaction::Forget(const TDistributor *list) noexcept
{
    if (!s_current)
        return;
    std::vector<Released> &released = s_current->m_released;
    for (auto it = released.begin(); it != released.end();) {
        if (it->list == list) {
            delete it->item;
            it = released.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(s_current->m_snapshots, [list](const Snapshot &s) { return s.list == list; });
}

void TSaveTransaction::Track(TDistributor &list)
{
    Snapshot s{&list, {}};
    for (TBaseObject *item : list.Items)
        s.items.emplace_back(item, item->Id, item->State);
    Root().m_snapshots.push_back(std::move(s));
}

void TSaveTransaction::ReleaseAtCommit(TDistributor &list, TBaseObject *item, qsizetype at)
{
    Root().m_released.push_back({&list, item, at});
}

TDateTime TSaveTransaction::ServerTime(const std::function<TDateTime()> &read)
{
    std::optional<TDateTime> &time = Root().m_serverTime;
    if (!time)
        time = read();
    return *time;
}

void TSaveTransaction::Commit()
{
    if (m_outer)
        return;
    if (m_ownsDb)
        m_db->Commit();
    m_committed = true;
    // An item may own a list of its own, whose destructor reaches back here.
    const std::vector<Released> released = std::move(m_released);
    m_released.clear();
    for (const Released &r : released)
        delete r.item;
}

void TSaveTransaction::Restore() noexcept
{
    // Undone from the last, each item goes back to the place it left.
    for (auto it = m_released.rbegin(); it != m_released.rend(); ++it) {
        QList<TBaseObject *> &deleted = it->list->Deleted;
        deleted.insert(std::min(it->at, deleted.size()), it->item);
    }
    m_released.clear();
    for (auto it = m_snapshots.rbegin(); it != m_snapshots.rend(); ++it) {
        // Items the caller has taken out of the list since are no longer its own.
        const QSet<TBaseObject *> present(it->list->Items.cbegin(), it->list->Items.cend());
        for (const auto &[item, id, state] : it->items) {
            if (present.contains(item)) {
                item->Id = id;
                item->State = state;
            }
        }
        try {
            it->list->CancelEdits();
        } catch (...) {
            // The cursor is reopened at its next use anyway.
        }
    }
}

namespace {

// The deletion step of a save, with the rows that depend on each deleted
// one removed first. A row not found stays pending, as in the framework.
void DeletePendingRows(TDistributor &list, TSaveTransaction &tx, const std::function<void(int)> &dependents)
{
    for (qsizetype i = list.Deleted.size() - 1; i >= 0; --i) {
        TBaseObject *item = list.Deleted[i];
        if (!list.Query->Locate(list.KeyField, item->Id, loCaseInsensitive))
            continue;
        if (dependents)
            dependents(item->Id);
        list.Query->Delete();
        list.Deleted.removeAt(i);
        tx.ReleaseAtCommit(list, item, i);
    }
}

} // namespace

bool SaveDansTransaction(TDistributor &list, const std::function<void(int)> &dependents)
{
    WithDistributorErrors([&] {
        TSaveTransaction tx;
        tx.Track(list);
        DeletePendingRows(list, tx, dependents);
        list.TDistributor::Save();
        tx.Commit();
    });
    return true;
}
