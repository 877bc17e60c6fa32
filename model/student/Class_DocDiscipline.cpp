#include "model/student/Class_DocDiscipline.h"

#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "platform/TQuery.h"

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
    // Read again: another workstation may have drawn numbers since.
    m_query->Close();
    m_query->Open();
    // Exactly "D": a prefix match would take "DS" (Demande de sanction).
    if (!m_query->Locate(QStringLiteral("LIBELLE"), libelle, loCaseInsensitive) &&
        !m_query->Locate(QStringLiteral("DOC_CODE"), QStringLiteral("D")))
        return QString();
    const int numero = m_query->FieldByName(QStringLiteral("COMPTEUR")).AsInteger() + 1;
    m_query->Edit();
    m_query->FieldByName(QStringLiteral("COMPTEUR")).SetAsInteger(numero);
    m_query->Post();
    const int annee = SchoolYearOf(Clock::Today()) % 100;
    return m_query->FieldByName(QStringLiteral("DOC_CODE")).AsString() +
           QStringLiteral("%1").arg(annee, 2, 10, QLatin1Char('0')) + QLatin1Char('-') +
           QString::number(numero);
}
