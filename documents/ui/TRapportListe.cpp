/*
 * Sets up the list builder in its plain, numbered and second forms by picking the kind, dataset
 * suffix and band numbering handed to the base, and puts a signature image into matching picture
 * views. EnterRect reads the stored image as each view is entered, so SetSignature has to be
 * called before that.
 */
#include "documents/ui/TRapportListe.h"

TRapportListe::TRapportListe(const QString &reportName, const QByteArray &templateJson, QTreeWidget *tree)
    : TRapportListe(Kind::Liste, reportName, templateJson, tree, QString(), false)
{
}

TRapportListe::TRapportListe(Kind kind, const QString &reportName, const QByteArray &templateJson,
                             QTreeWidget *tree, const QString &suffix, bool numberBands)
    : TRapportBase(kind, reportName, templateJson, tree, suffix, numberBands)
{
}

std::unique_ptr<TRapportListe> TRapportListe::CreateNumbered(const QString &reportName,
                                                             const QByteArray &templateJson, QTreeWidget *tree,
                                                             int number)
{
    // The constructor is private, out of reach of std::make_unique, hence the plain new. Numbers
    // below 1 become 1: -3 gives the suffix "1", 4 gives "4".
    return std::unique_ptr<TRapportListe>(new TRapportListe(Kind::Liste, reportName, templateJson, tree,
                                                            QString::number(std::max(1, number)), true));
}

std::unique_ptr<TRapportListe> TRapportListe::CreateSecond(const QString &reportName,
                                                           const QByteArray &templateJson, QTreeWidget *tree)
{
    return std::unique_ptr<TRapportListe>(
        new TRapportListe(Kind::Second, reportName, templateJson, tree, QStringLiteral("2"), false));
}

void TRapportListe::SetSignature(const QImage &signature)
{
    if (!signature.isNull())
        m_signature = signature;
}

void TRapportListe::EnterRect(TReportView &view)
{
    // The base goes first, so the signature has the last word on the picture.
    TRapportBase::EnterRect(view);
    if (!m_signature.isNull() && view.kind == TViewKind::Picture &&
        view.name.contains(QLatin1String("MySignature")))
        view.picture = m_signature;
}
