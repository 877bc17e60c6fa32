#include "core/SaveTransaction.h"

#include "core/Database.h"
#include "platform/TDatabase.h"

TSaveTransaction *TSaveTransaction::s_current = nullptr;

TSaveTransaction::TSaveTransaction() : m_outer(s_current)
{
    if (m_outer)
        return;
    TDatabase *db = DataModule1->DBItm;
    // A caller's own database transaction is joined and left to the caller.
    m_ownsDb = !db->InTransaction();
    if (m_ownsDb)
        db->StartTransaction();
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
        DataModule1->DBItm->Rollback();
    Restore();
}

void TSaveTransaction::Track(TDistributor &list)
{
    Snapshot s{&list, list.Deleted, {}};
    for (TBaseObject *item : list.Items)
        s.items.emplace_back(item, item->Id, item->State);
    Root().m_snapshots.push_back(std::move(s));
}

void TSaveTransaction::FreeAtCommit(TBaseObject *item)
{
    Root().m_freed << item;
}

void TSaveTransaction::Commit()
{
    if (m_outer)
        return;
    if (m_ownsDb)
        DataModule1->DBItm->Commit();
    m_committed = true;
    qDeleteAll(m_freed);
    m_freed.clear();
}

void TSaveTransaction::Restore() noexcept
{
    for (auto it = m_snapshots.rbegin(); it != m_snapshots.rend(); ++it) {
        it->list->Deleted = it->deleted;
        for (const auto &[item, id, state] : it->items) {
            item->Id = id;
            item->State = state;
        }
        try {
            it->list->CancelEdits();
        } catch (...) {
            // The cursor is reopened at its next use anyway.
        }
    }
}

namespace {

// The deletion step of a save, done here so that the items outlive a
// rollback: each pending row goes after the rows that depend on it. A row
// not found stays pending, as in the framework.
void DeletePendingRows(TDistributor &list, TSaveTransaction &tx, const std::function<void(int)> &dependents)
{
    const QList<TBaseObject *> pending = list.Deleted;
    list.Deleted.clear();
    for (int i = static_cast<int>(pending.size()) - 1; i >= 0; --i) {
        TBaseObject *item = pending[i];
        if (!list.Query->Locate(list.KeyField, item->Id, loCaseInsensitive)) {
            list.Deleted.prepend(item);
            continue;
        }
        if (dependents)
            dependents(item->Id);
        list.Query->Delete();
        tx.FreeAtCommit(item);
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
