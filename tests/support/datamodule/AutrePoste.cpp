/*
 * Lets one test process act as several workstations on the same database. One piece swaps a second
 * connection in as the program's own by replacing the DataModule1->DBItm pointer for the length of
 * a callback; another holds the money lock from a background thread; a third bounds lock waits on
 * PostgreSQL. All of them start from the program's current connection, so DataModule1 must be
 * installed first.
 */
#include "tests/support/datamodule/AutrePoste.h"

#include "core/Database.h"
#include "core/TransactionArgent.h"
#include "core/base/Exception.h"
#include "platform/TDatabase.h"

#include <chrono>

TAutrePoste::TAutrePoste() : m_db(std::make_unique<TDatabase>(QStringLiteral("autre-poste")))
{
    m_db->SetProfile(DataModule1->DBItm->Profile());
    m_db->Open();
}

TAutrePoste::~TAutrePoste()
{
    if (DataModule1)
        DataModule1->ForgetConnection(*m_db);
    m_db->Close();
}

void TAutrePoste::Execute(const std::function<void()> &ecriture)
{
    TDatabase *principal = DataModule1->DBItm;
    if (principal->InTransaction())
        throw Exception(QStringLiteral("Une transaction du premier poste est ouverte."));
    DataModule1->DBItm = m_db.get();
    try {
        ecriture();
    } catch (...) {
        // Put back before the rethrow, so a failing callback does not leave the program on this
        // connection.
        DataModule1->DBItm = principal;
        throw;
    }
    DataModule1->DBItm = principal;
}

void TAutrePoste::TientVerrouArgent(const std::function<void()> &ecriture)
{
    m_db->StartTransaction();
    PrendVerrouArgent(*m_db);
    // Without a callback the transaction simply stays open, holding the lock.
    if (!ecriture)
        return;
    TDatabase *principal = DataModule1->DBItm;
    DataModule1->DBItm = m_db.get();
    try {
        ecriture();
    } catch (...) {
        // Only the pointer is restored: the transaction is still open after a throw, until
        // Libere() or Valide().
        DataModule1->DBItm = principal;
        throw;
    }
    DataModule1->DBItm = principal;
}

void TAutrePoste::Valide()
{
    m_db->Commit();
}

void TAutrePoste::Libere()
{
    m_db->Rollback();
}

TPosteEnParallele::TPosteEnParallele(std::function<void(TDatabase &)> ecriture, int dureeMs)
    : m_profil(DataModule1->DBItm->Profile())
{
    m_fil = std::thread([this, ecriture = std::move(ecriture), dureeMs] {
        bool tenu = false;
        try {
            TDatabase db(QStringLiteral("poste-en-parallele"));
            db.SetProfile(m_profil);
            db.Open();
            db.StartTransaction();
            PrendVerrouArgent(db);
            ecriture(db);
            // Signalled after the write, so AttendVerrou() returns with the rows changed but not
            // yet committed.
            m_tenu.set_value();
            tenu = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(dureeMs));
            db.Commit();
            db.Close();
            m_fin.set_value(QString());
        } catch (const Exception &e) {
            // A failure before the signal must still release AttendVerrou(); the flag prevents a
            // second set_value(), which would throw.
            if (!tenu)
                m_tenu.set_value();
            m_fin.set_value(e.Message());
        }
    });
}

TPosteEnParallele::~TPosteEnParallele()
{
    if (m_fil.joinable())
        m_fil.join();
}

QString TPosteEnParallele::Fin()
{
    // Call once: the thread is no longer joinable afterwards, which the destructor checks.
    m_fil.join();
    return m_fin.get_future().get();
}

TAttenteBornee::TAttenteBornee()
    : m_pg(DataModule1->DBItm->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
{
    if (m_pg)
        DataModule1->DBItm->Execute(QStringLiteral("SET lock_timeout = 3000"));
}

TAttenteBornee::~TAttenteBornee()
{
    if (m_pg)
        DataModule1->DBItm->Execute(QStringLiteral("RESET lock_timeout"));
}

QString MessageLeve(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        // The substitute text keeps an exception without a message distinct from no exception.
        return e.Message().isEmpty() ? QStringLiteral("(exception sans message)") : e.Message();
    }
    return QString();
}
