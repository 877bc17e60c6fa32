#include "core/TBaseClasse.h"

#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "platform/TDatabase.h"

#include <QRegularExpression>
#include <QSet>
#include <tuple>
#include <vector>

TBaseObject::~TBaseObject() = default;

namespace {
TDatabase *MainDatabase()
{
    if (!DataModule1 || !DataModule1->DBItm)
        throw EDistributor(QStringLiteral("La base de données n'est pas disponible."));
    return DataModule1->DBItm;
}

// Why a new item got no identifier: NextCounter has shown the details.
QString UnsavedNewItemMessage(const QString &table, int position, const QString &counter, int drawn)
{
    QString cause;
    if (drawn == -1)
        cause = QStringLiteral("le compteur de table %1 n'existe pas").arg(counter);
    else if (drawn == -2)
        cause = QStringLiteral("le tirage d'un identifiant du compteur %1 a échoué (voir l'erreur signalée)")
                    .arg(counter);
    else
        cause = QStringLiteral("le compteur %1 a donné l'identifiant %2, qui n'est pas valable")
                    .arg(counter)
                    .arg(drawn);
    return QStringLiteral(
               "Le nouvel élément n° %1 de la liste (table %2) n'a pas été enregistré : %3. Il reste "
               "à enregistrer : enregistrez de nouveau une fois la cause corrigée.")
        .arg(position)
        .arg(table, cause);
}
} // namespace

TDistributor::TDistributor(bool readOnly, TDatabase *db) : m_readOnly(readOnly)
{
    Query = std::make_unique<TQuery>(db ? db : MainDatabase());
    Query->SetRequestLive(!readOnly);
}

void WithDistributorErrors(const std::function<void()> &work)
{
    try {
        work();
    } catch (const EDistributor &) {
        throw;
    } catch (const EAbort &) {
        throw;
    } catch (const EDroitRefuse &) {
        // The windows tell a refused right from a failed save.
        throw;
    } catch (const Exception &e) {
        throw EDistributor(e.Message());
    }
}

TDistributor::~TDistributor()
{
    TSaveTransaction::Forget(this);
    Query.reset();
    for (int i = static_cast<int>(Items.size()) - 1; i >= 0; --i)
        delete Items[i];
    qDeleteAll(Deleted);
}

void TDistributor::Load()
{
    Query->Close();
    SetSQL();
    OpenQuery();
    WithDistributorErrors([this] { LoadItems(); });
}

void TDistributor::OpenQuery()
{
    OpenQuerySeeing(TQuery::RowBases());
}

void TDistributor::OpenQuerySeeing(TQuery::RowBases seen)
{
    try {
        Query->SQL().Clear();
        Query->SQL().Add(SelectSQL);
        Query->KeepSeenRows(std::move(seen));
        Query->Open();
    } catch (const Exception &e) {
        throw EDistributor(e.Message());
    }
}

TBaseObject *TDistributor::Add(TBaseObject *item)
{
    int at = static_cast<int>(Items.indexOf(item));
    if (at < 0) {
        Items.append(item);
        item->State = osNew;
        LastIndex = static_cast<int>(Items.size()) - 1;
        return item;
    }
    if (item->State == osNoChange)
        item->State = osModified;
    return item;
}

void TDistributor::Delete(TBaseObject *item)
{
    int at = static_cast<int>(Items.indexOf(item));
    if (at < 0)
        return;
    if (item->Id != -1) {
        item->State = osDeleted;
        Deleted.append(item);
        LastIndex = -1;
    }
    Items.removeAt(at);
}

void TDistributor::Remove(TBaseObject *item)
{
    Items.removeOne(item);
}

void TDistributor::Detach(TBaseObject *item)
{
    if (!Items.contains(item))
        return;
    item->Id = -1;
    Delete(item);
}

bool TDistributor::IsModified() const
{
    for (const TBaseObject *item : Items)
        if (item->State == osNew || item->State == osDeleted || item->State == osModified)
            return true;
    return !Deleted.isEmpty();
}

// The items keep what they were loaded with: the rows read again are
// compared with the rows they came from, so that a later save of an item
// writes only what its user changed.
void TDistributor::Refresh()
{
    if (ReloadOnRefresh) {
        TQuery::RowBases seen = Query->SeenRows();
        Query->Close();
        SetSQL();
        OpenQuerySeeing(std::move(seen));
        return;
    }
    // Reopened at its next use: a save of a few items costs no reload.
    Query->Reopen();
}

void TDistributor::CancelEdits()
{
    Query->Cancel();
    Refresh();
}

void TDistributor::PostIfEditing()
{
    if (Query->State() == TDataSetState::dsEdit || Query->State() == TDataSetState::dsInsert)
        Query->Post();
}

void TDistributor::DeleteRemovedRows()
{
    // A save transaction's rollback gives the rows back: their items must
    // outlive it.
    TSaveTransaction *tx = TSaveTransaction::Covering(Query->Database());
    for (int i = static_cast<int>(Deleted.size()) - 1; i >= 0; --i) {
        TBaseObject *item = Deleted[i];
        if (Query->Locate(KeyField, item->Id, kKeyLocate)) {
            Query->Delete();
            Deleted.removeAt(i);
            if (tx)
                tx->ReleaseAtCommit(*this, item, i);
            else
                delete item;
        }
    }
}

bool TDistributor::Save()
{
    return DoSave(false);
}

bool TDistributor::SaveKeepIds()
{
    return DoSave(true);
}

void TDistributor::NoteMissingRow(TBaseObject *item)
{
    const QString key = KeyFields.isEmpty() ? KeyField + QStringLiteral(" = ") + QString::number(item->Id)
                                            : KeyFields + QStringLiteral(" = ") +
                                                  item->Key.toStringList().join(QLatin1Char(';'));
    m_missing << key;
}

void TDistributor::WriteRefusable(const std::function<void()> &write)
{
    try {
        write();
    } catch (const EDatabaseError &e) {
        if (e.Kind() != DbErrorKind::RowChanged)
            throw;
        const QString table = Query->UpdateTable();
        try {
            Query->Cancel();
            Refresh();
        } catch (const Exception &) {
            // The rows are read again at the next load; the refusal is what the user must know.
        }
        throw EDistributor(
            e.Message() + QLatin1Char('\n') +
            QStringLiteral("Les données de la table %1 ont été relues. En enregistrant de nouveau, "
                           "seules vos propres modifications seront écrites : les valeurs changées "
                           "par l'autre utilisateur sont gardées.")
                .arg(table));
    }
}

bool TDistributor::DoSave(bool keepIds)
{
    m_missing.clear();
    if (m_readOnly && IsModified())
        throw EDistributor(QStringLiteral("Cette liste est en lecture seule : les modifications ne peuvent pas "
                                          "être enregistrées."));
    if (const std::optional<TDroitEcriture> droit = DroitEcriture(); droit && IsModified())
        ExigeDroit(*droit);
    // Inside a caller's transaction a failure is followed by its rollback:
    // the items get back the identifiers and states that match the rows.
    std::vector<std::tuple<TBaseObject *, int, TObjectState>> before;
    if (Query->Database() && Query->Database()->InTransaction())
        for (TBaseObject *item : Items)
            before.emplace_back(item, item->Id, item->State);
    try {
        WithDistributorErrors([&] {
            WriteRefusable([this] { DeleteRemovedRows(); });
            const int n = static_cast<int>(Items.size());
            for (int index = 0; index < n; ++index) {
                TBaseObject *item = Items[index];
                if (SaveItem(item, keepIds)) {
                    WriteItem(index);
                    WriteRefusable([this] { PostIfEditing(); });
                    item->State = osNoChange;
                }
                AfterSaveItem(index);
            }
        });
    } catch (...) {
        const QSet<TBaseObject *> present(Items.cbegin(), Items.cend());
        for (const auto &[item, id, state] : before) {
            if (present.contains(item)) {
                item->Id = id;
                item->State = state;
            }
        }
        throw;
    }
    // The cursor already holds every row it posted or deleted: re-reading the
    // whole select would make a save of one item cost a reload of the table.
    if (ReloadOnRefresh)
        Refresh();
    if (!m_missing.isEmpty()) {
        const QString table = Query->UpdateTable();
        throw EDistributor(QStringLiteral("Les lignes suivantes de la table %1 n'ont pas été retrouvées et n'ont "
                                          "pas été enregistrées (un autre utilisateur les a peut-être "
                                          "supprimées) :\n%2")
                               .arg(table, m_missing.join(QLatin1Char('\n'))));
    }
    return true;
}

bool TDistributor::SaveItem(TBaseObject *item, bool keepIds)
{
    if (item->State == osModified) {
        bool found = Query->Locate(KeyField, item->Id, kKeyLocate);
        if (!found && Query->RecordCount() == 0) {
            SetSQL();
            OpenQuery();
            found = Query->Locate(KeyField, item->Id, kKeyLocate);
        }
        if (found)
            Query->Edit();
        else
            NoteMissingRow(item);
    } else if (item->State == osNew) {
        // At the end: the rows' order means nothing to the items, and a row
        // put before the current one moves every row after it.
        Query->Append();
        if (!keepIds) {
            // Such a key is never written, and a save that went on would pass
            // the item's loss for success. Inside a caller's transaction a
            // draw that lost its race raises already.
            const int id = DataModule1->NextCounter(CounterName);
            if (id < 1) {
                Query->Cancel();
                throw EDistributor(UnsavedNewItemMessage(
                    Query->UpdateTable(), static_cast<int>(Items.indexOf(item)) + 1, CounterName, id));
            }
            Query->FieldByName(KeyField).SetAsInteger(id);
            item->Id = Query->FieldByName(KeyField).AsInteger();
        }
    }
    return Query->State() == TDataSetState::dsEdit || Query->State() == TDataSetState::dsInsert;
}

void TDistributor::AfterSaveItem(int) {}

bool TDistributor::RowExists(const QString &table, const QString &field, const QString &value)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    if (!ident.match(table).hasMatch() || !ident.match(field).hasMatch() || !number.match(value.trimmed()).hasMatch())
        throw EDistributor(QStringLiteral("Recherche de référence invalide : %1.%2 = %3").arg(table, field, value));
    TQuery q(Query->Database());
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    q.SQL().Add(QStringLiteral("WHERE ") + field + QStringLiteral(" = ") + value.trimmed());
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

bool TDistributor::SaveItemByLocate(TBaseObject *item, const QString &fields, const QVariant &values)
{
    if (item->State == osModified) {
        if (Query->Locate(fields, values, kKeyLocate))
            Query->Edit();
        else
            NoteMissingRow(item);
    } else if (item->State == osNew) {
        Query->Append();
    }
    return Query->State() == TDataSetState::dsEdit || Query->State() == TDataSetState::dsInsert;
}

bool TMasterDetail::SaveItem(TBaseObject *item, bool)
{
    return SaveItemByLocate(item, KeyField, item->Id);
}

bool TDistributorMultiKey::SaveItem(TBaseObject *item, bool)
{
    return SaveItemByLocate(item, KeyFields, item->Key);
}

TQueryInternal::TQueryInternal() : TQuery(MainDatabase())
{
    SetRequestLive(true);
}
