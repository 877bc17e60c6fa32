#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <memory>

class TDatabase;
class TGarderieEleve;
class TQuery;

// The log of deleted presences (PRESENCES_SUPPRIMER) since a day; the year
// keeps one from 90 days back (TEcole::GetGarderieSupprimer).
class TGarderieSupprimer
{
public:
    explicit TGarderieSupprimer(TDateTime depuis, TDatabase *db = nullptr);
    ~TGarderieSupprimer();
    TGarderieSupprimer(const TGarderieSupprimer &) = delete;
    TGarderieSupprimer &operator=(const TGarderieSupprimer &) = delete;

    // Writes one row for the presence at once (its times as completed in
    // memory), keyed from the counter PRESENCES_SUPPRIMER. Needs the
    // childcare account's rights. Written on the main connection: inside an
    // open TSaveTransaction it lands or rolls back with the deletion.
    void LogDeletion(const TGarderieEleve &presence, const QString &codeUser, const QString &nomMachine,
                     TDateTime quand);
    // The rows read, newest deletion first.
    int Count() const;
    TQuery &Query() { return *m_query; }
    // Reads the log again (rows written since included).
    void Refresh();

private:
    TDatabase *m_db;
    TDateTime m_depuis;
    std::unique_ptr<TQuery> m_query;
};
