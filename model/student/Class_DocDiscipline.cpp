#include "model/student/Class_DocDiscipline.h"

#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "platform/DbError.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QRandomGenerator>
#include <QThread>
#include <limits>

namespace {
// A draw that lost the race to another workstation tries again after a short
// random pause, by the rule of the data module's counters (TDataModule1::Draw,
// private to the module): at most 25 attempts, the pause growing by up to
// 2 ms an attempt, and none inside a caller's transaction, which the failed
// write may have spoilt.
constexpr int kMaxDocumentNumberAttempts = 25;
} // namespace

TDocDiscipline::TDocDiscipline(TDatabase *db) : m_query(std::make_unique<TQuery>(db))
{
    m_query->SetRequestLive(true);
    m_query->SQL().Add(QStringLiteral("SELECT * FROM DOCUMENT_DISCIPLINE"));
    m_query->Open();
    m_query->First();
}

TDocDiscipline::~TDocDiscipline() = default;

QString TDocDiscipline::GetNumeroDocument(const QString &libelle)
{
    for (int attempt = 1;; ++attempt) {
        const bool callersTransaction = m_query->Database() && m_query->Database()->InTransaction();
        int numero = 0;
        try {
            // Read again: another workstation may have drawn numbers since.
            m_query->Close();
            m_query->Open();
            // Exactly "D": a prefix match would take "DS" (Demande de sanction).
            if (!m_query->Locate(QStringLiteral("LIBELLE"), libelle, loCaseInsensitive) &&
                !m_query->Locate(QStringLiteral("DOC_CODE"), QStringLiteral("D")))
                return QString();
            const qint64 next = m_query->FieldByName(QStringLiteral("COMPTEUR")).AsLargeInt() + 1;
            // As the data module's counters: never hand out a wrapped number.
            if (next > std::numeric_limits<qint32>::max())
                throw Exception(QStringLiteral("Le compteur des documents %1 a atteint sa valeur maximale.")
                                    .arg(m_query->FieldByName(QStringLiteral("DOC_CODE")).AsString()));
            numero = static_cast<int>(next);
            m_query->Edit();
            m_query->FieldByName(QStringLiteral("COMPTEUR")).SetAsInteger(numero);
            // The write compares the whole row: a number drawn meanwhile fails it.
            m_query->Post();
        } catch (const EDatabaseError &e) {
            m_query->Cancel();
            const bool raced = e.Kind() == DbErrorKind::RowChanged || e.Kind() == DbErrorKind::Busy;
            if (!raced || callersTransaction || attempt >= kMaxDocumentNumberAttempts)
                throw;
            QThread::msleep(
                QRandomGenerator::global()->bounded(1u, 3u + 2u * static_cast<unsigned>(attempt)));
            continue;
        }
        const int annee = SchoolYearOf(Clock::Today()) % 100;
        return m_query->FieldByName(QStringLiteral("DOC_CODE")).AsString() +
               QStringLiteral("%1").arg(annee, 2, 10, QLatin1Char('0')) + QLatin1Char('-') +
               QString::number(numero);
    }
}
