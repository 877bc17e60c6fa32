#pragma once

#include "platform/TDatabase.h"

#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <thread>

// A second workstation of the tests: its own connection to the test
// database of the program's data module.
class TAutrePoste
{
public:
    TAutrePoste();
    ~TAutrePoste();
    TAutrePoste(const TAutrePoste &) = delete;
    TAutrePoste &operator=(const TAutrePoste &) = delete;

    TDatabase &Db() { return *m_db; }
    // Runs `ecriture` as this workstation: meanwhile the program's database
    // is this connection. No transaction of the first may be open.
    void Execute(const std::function<void()> &ecriture);
    // This workstation in the middle of a money write: a transaction of its
    // connection holding the money lock, until Libere() (rolled back) or
    // Valide() (committed). `ecriture` runs in it as this workstation (its
    // own transactions join this one).
    void TientVerrouArgent(const std::function<void()> &ecriture = {});
    void Valide();
    void Libere();

private:
    std::unique_ptr<TDatabase> m_db;
};

// A workstation on its own thread and connection that takes the money lock,
// writes there and commits `dureeMs` later: what the program starts once
// AttendVerrou() returned waits for that commit.
class TPosteEnParallele
{
public:
    TPosteEnParallele(std::function<void(TDatabase &)> ecriture, int dureeMs);
    ~TPosteEnParallele();
    TPosteEnParallele(const TPosteEnParallele &) = delete;
    TPosteEnParallele &operator=(const TPosteEnParallele &) = delete;

    void AttendVerrou() { m_tenu.get_future().wait(); }
    // Its error, empty once it committed.
    QString Fin();

private:
    TConnectionProfile m_profil;
    std::promise<void> m_tenu;
    std::promise<QString> m_fin;
    std::thread m_fil;
};

// A write of the program's connection that waits on a row another
// workstation holds (what a path that took no money lock does) fails after
// three seconds instead of waiting for a commit the test makes only
// afterwards: such a fault fails rather than hangs. PostgreSQL only; the
// embedded database's own busy wait is bounded already.
class TAttenteBornee
{
public:
    TAttenteBornee();
    ~TAttenteBornee();
    TAttenteBornee(const TAttenteBornee &) = delete;
    TAttenteBornee &operator=(const TAttenteBornee &) = delete;

private:
    bool m_pg;
};

// Runs `action` and gives the message of the exception it raised, empty when
// it raised none.
QString MessageLeve(const std::function<void()> &action);
