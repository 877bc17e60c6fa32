#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <functional>

class TDatabase;

// One task of the main window's list (a row of TACHE): something the school
// must do once, by a date, marked done when it was.
class TTache : public TBaseObject
{
public:
    int TACHE_ID = 0;
    QString LIBELLE;
    bool FLG_EFFECTUE = false;
    TDateTime DATE_ACTION; // when it was done; zero while it is not
    TDateTime DATE_MAX;    // the sending is not open before it; zero: at once
};

// The tasks known to the program.
namespace Tache {
constexpr int StatistiquesAge2018 = 3;
constexpr int StatistiquesAge2019 = 4;
constexpr int StatistiquesAge2020 = 5;
constexpr int StatistiquesAge2021 = 6;
constexpr int StatistiquesAge = 25; // every year from 2024 on
} // namespace Tache

// Every task, by identifier.
class TTaches : public TDistributor
{
public:
    explicit TTaches(TDatabase *db = nullptr);

    TTache *GetTache(int index) const { return static_cast<TTache *>(Items[index]); }
    // The task of that identifier, or none.
    TTache *FindTache(int tacheId) const;
    // A new task (written by the next Save); the one already there when the
    // identifier is known.
    TTache *AddTache(int tacheId, const QString &libelle = QString(), TDateTime dateMax = TDateTime());
    // The identifiers are the program's own, never drawn.
    bool Save() override { return SaveKeepIds(); }
    // Marks the task done on `quand` (made when missing) and saves at once;
    // then tells the main window's panel. Raises EDistributor.
    void MarqueEffectuee(int tacheId, TDateTime quand);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

// The tasks that an administration statistics file of the school year
// beginning in `anneeEnvoyee` settles, the program's year being
// `anneeProgramme`.
QList<int> TachesStatistiquesAge(int anneeEnvoyee, int anneeProgramme);

// Called after tasks were written (the main window rebuilds its panel).
std::function<void()> &TachesModifiees();

// The label shown for a task that has none stored.
QString LibelleTache(int tacheId);
