#include "model/school/Class_Pays.h"

#include "core/TBaseClasse.h"

TListePays::TListePays() : m_query(std::make_unique<TQueryInternal>())
{
    m_query->SetRequestLive(false);
    m_query->SQL().Add(QStringLiteral("SELECT * FROM LISTE_PAYS"));
    m_query->Open();
}

TListePays::~TListePays() = default;

QString TListePays::GetCodeFromLibelle(const QString &label)
{
    if (label.trimmed().isEmpty())
        return QString();
    if (m_query->Locate(QStringLiteral("LIBELLE_PAYS"), label, loCaseInsensitive) ||
        m_query->Locate(QStringLiteral("LIBELLE_PAYS2"), label, loCaseInsensitive))
        return m_query->FieldByName(QStringLiteral("CODE_PAYS")).AsString();
    return QString();
}

bool TListePays::LocateCode(const QString &code)
{
    return !code.trimmed().isEmpty() && m_query->Locate(QStringLiteral("CODE_PAYS"), code, loCaseInsensitive);
}

QString TListePays::GetLibelle(const QString &code)
{
    return LocateCode(code) ? m_query->FieldByName(QStringLiteral("LIBELLE_PAYS")).AsString() : QString();
}

int TListePays::GetCodeNumerique(const QString &code)
{
    return LocateCode(code) ? m_query->FieldByName(QStringLiteral("CODE_INS")).AsInteger() : 0;
}
