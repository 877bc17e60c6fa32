#include "model/school/Class_Communes.h"

#include "core/TBaseClasse.h"

TListeCommunes::TListeCommunes() : m_query(std::make_unique<TQueryInternal>())
{
    m_query->SetRequestLive(false);
    m_query->SQL().Add(QStringLiteral("SELECT * FROM LISTE_COMMUNE"));
    m_query->Open();
}

TListeCommunes::~TListeCommunes() = default;

QString TListeCommunes::GetLibelle2(const QString &name)
{
    if (!m_query->Locate(QStringLiteral("LIBELLE_COMMUNE1"), name, loCaseInsensitive))
        return QString();
    return m_query->FieldByName(QStringLiteral("LIBELLE_COMMUNE2")).AsString();
}
