#pragma once

#include "core/Droits.h"
#include "core/base/Exception.h"
#include "platform/TQuery.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TDatabase;

enum TObjectState : std::uint8_t { osNoChange = 0, osNew = 1, osDeleted = 2, osModified = 3, osInvalid = 4 };

// Raised by the business collections for every database error.
class EDistributor : public Exception
{
public:
    using Exception::Exception;
};

// Runs `work`: an error of the program other than an EDistributor or a silent
// abort leaves it as an EDistributor with the same message, so that the
// callers of a collection have one kind of error to catch.
void WithDistributorErrors(const std::function<void()> &work);

// An item of a business collection (and the base of the collections).
class TBaseObject
{
public:
    TBaseObject() = default;
    virtual ~TBaseObject();

    TObjectState State = osNoChange;
    int LastIndex = -1;
    int Id = -1;
    QVariant Key = QString();
};

// A business collection: one live query on the main database, its rows as
// items, and the pending changes written back by Save.
//
// A concrete collection stores its own parameters in its constructor and then
// calls Load(), which sets the SQL, opens the query and loads the items.
class TDistributor : public TBaseObject
{
public:
    ~TDistributor() override;

    std::unique_ptr<TQuery> Query;
    QList<TBaseObject *> Items;    // owned
    QString SelectSQL;
    QString KeyField;
    QString KeyFields;
    QString CounterName;
    QList<TBaseObject *> Deleted;  // owned
    bool ReloadOnRefresh = false;

    int Count() const { return static_cast<int>(Items.size()); }
    TBaseObject *Add(TBaseObject *item);
    void Delete(TBaseObject *item);
    void Remove(TBaseObject *item);
    void Detach(TBaseObject *item);

    // Virtual: some collections save their details in the same transaction.
    virtual bool Save();
    bool SaveKeepIds();
    bool IsModified() const;
    void Refresh();
    void CancelEdits();
    void PostIfEditing();
    void DeleteRemovedRows();
    void OpenQuery();

    // Whether a row of `table` has `field` = `value`; the names must be plain
    // identifiers and the value a number.
    bool RowExists(const QString &table, const QString &field, const QString &value);

protected:
    // readOnly: the query is not live and a Save with pending changes fails.
    explicit TDistributor(bool readOnly = false, TDatabase *db = nullptr);
    // Sets the SQL, opens the query and loads the items.
    void Load();

    virtual bool SaveItem(TBaseObject *item, bool keepIds);
    virtual void WriteItem(int index) = 0;
    virtual void LoadItems() = 0;
    virtual void SetSQL() = 0;
    virtual void AfterSaveItem(int index);
    // What a Save with pending changes needs (core/Droits.h); none by default.
    virtual std::optional<TDroitEcriture> DroitEcriture() const { return std::nullopt; }

    // Finds a modified item's row by the given columns and edits it, or
    // inserts a row for a new item, drawing no identifier.
    bool SaveItemByLocate(TBaseObject *item, const QString &fields, const QVariant &values);
    // A modified item whose row could not be found again.
    void NoteMissingRow(TBaseObject *item);
    // Locate options used when finding a row again.
    static constexpr TLocateOptions kKeyLocate = loCaseInsensitive;

private:
    bool DoSave(bool keepIds);
    // Runs a write of the query; when another workstation changed the row,
    // reads the rows again and tells the user instead.
    void WriteRefusable(const std::function<void()> &write);
    void OpenQuerySeeing(TQuery::RowBases seen);
    bool m_readOnly;
    QStringList m_missing;
};

// Detail rows of one master, told apart by KeyField (a sequence number).
class TMasterDetail : public TDistributor
{
protected:
    using TDistributor::TDistributor;
    bool SaveItem(TBaseObject *item, bool keepIds) override;
};

// Rows with a composite key: KeyFields and the items' Key.
class TDistributorMultiKey : public TDistributor
{
protected:
    using TDistributor::TDistributor;
    bool SaveItem(TBaseObject *item, bool keepIds) override;
};

// A live query on the main database for a routine's own SQL.
class TQueryInternal : public TQuery
{
public:
    TQueryInternal();
};
