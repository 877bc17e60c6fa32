/*
 * Prints one template for many records as a single run of pages, and groups such reports by name
 * for one print run. AddReport finds or creates the report and appends a record; Composite then
 * gathers the reports, and preparing one steps Courant through its records while GetValue reads
 * the record at that index. The composite and the pointers handed out refer to reports owned by
 * TCompositionBulletins, so they hold only until LibererPages.
 */
#include "reportcard/RapportComposite.h"

#include "core/GlobalRecords.h"
#include "documents/ReportFields.h"

#include <QBuffer>

namespace {

// Created on the first signature drawn, kept for the program's life.
const QImage &SignatureEnCache()
{
    // A copy taken once: a later change of the parameter's picture is not seen. While that picture
    // is null the cache stays null and the next call tries again.
    static QImage signature;
    if (signature.isNull() && !GlobalParams.Signature.isNull())
        signature = GlobalParams.Signature.copy();
    return signature;
}

} // namespace

class TRapportComposite::TReportEnregistrements : public TReport
{
public:
    TReportEnregistrements(TRapportComposite &rapport, const QString &titre) : TReport(titre), m_rapport(rapport) {}

    int Courant = 0;

    // Courant and the dataset's cursor advance together. A failed pass stops at once, before the
    // gathered pages are set.
    bool Prepare() override
    {
        std::vector<TReportPage> pages;
        TReportUserDataset &donnees = m_rapport.Dataset();
        donnees.First();
        for (Courant = 0; Courant < m_rapport.Count(); ++Courant) {
            if (!TReport::Prepare())
                return false;
            // Copied after each pass, because the next one lays out its own pages: records of 3
            // and 2 pages give 5.
            pages.insert(pages.end(), TReport::Pages().begin(), TReport::Pages().end());
            donnees.Next();
        }
        Courant = 0;
        SetPages(std::move(pages));
        return true;
    }

private:
    TRapportComposite &m_rapport;
};

TRapportComposite::TRapportComposite(const QString &nom, const QString &titre, const QByteArray &modele)
    : m_nom(nom), m_titre(titre), m_modele(modele), m_report(std::make_unique<TReportEnregistrements>(*this, titre))
{
    m_dataset = &m_report->AddDataset(QStringLiteral("Bulletins"));
    m_dataset->OnCheckEof = [this](bool &eof) { eof = CheckEOF(); };
    m_report->OnGetValue = [this](const QString &n, TReportValue &v) { GetValue(n, v); };
    m_report->OnEnterRect = [this](TReportView &v) { EnterRect(v); };
    m_report->LoadFromBytes(modele, nom);
}

// Defined here, where TReportEnregistrements is complete, as unique_ptr needs that to delete it.
TRapportComposite::~TRapportComposite() = default;

TReport &TRapportComposite::Report()
{
    return *m_report;
}

void TRapportComposite::AjouteEnregistrement(std::shared_ptr<QStringList> variables)
{
    // The list is shared, not copied, and must not be null: Enregistrement dereferences it.
    m_enregistrements.append(std::move(variables));
    m_dataset->SetRecordCount(Count());
}

bool TRapportComposite::CheckEOF() const
{
    return m_dataset->RecNo() >= m_dataset->RecordCount();
}

void TRapportComposite::GetValue(const QString &nom, TReportValue &valeur) const
{
    // The prefix test is case-sensitive, so "MYEVAL" needs its own. Returning leaves the value
    // untouched for the engine.
    if (nom.startsWith(QLatin1String("My")) || nom == QLatin1String("MYEVAL") || nom == QLatin1String("PAGE#") ||
        nom == QLatin1String("TOTALPAGES"))
        return;
    const int courant = m_report->Courant;
    if (courant < 0 || courant >= Count()) {
        valeur.Clear();
        return;
    }
    valeur.Set(ReportFieldValue(Enregistrement(courant), nom));
}

void TRapportComposite::EnterRect(TReportView &vue) const
{
    if (vue.kind != TViewKind::Picture)
        return;
    if (vue.name == QLatin1String("MySignature") || vue.name == QLatin1String("MySignature2")) {
        // With SIGNATU_ON off, a null image replaces the template's own picture; a missing logo,
        // by contrast, leaves it in place.
        vue.picture = GlobalParams.SIGNATU_ON ? SignatureEnCache() : QImage();
    } else if (vue.name == QLatin1String("MyLogo") && !GlobalParams.Logo.isNull()) {
        vue.picture = GlobalParams.Logo;
    }
}

TCompositionBulletins::TCompositionBulletins() = default;
TCompositionBulletins::~TCompositionBulletins() = default;

void TCompositionBulletins::InitPages()
{
    LibererPages();
}

TRapportComposite *TCompositionBulletins::Rapport(const QString &nom) const
{
    for (auto it = m_rapports.rbegin(); it != m_rapports.rend(); ++it)
        if ((*it)->Nom() == nom)
            return it->get();
    return nullptr;
}

TRapportComposite *TCompositionBulletins::AddReport(const QString &nom, const QString &titre,
                                                   std::shared_ptr<QStringList> variables, bool partageVariables,
                                                   const QByteArray &modele)
{
    TRapportComposite *rapport = Rapport(nom);
    if (!rapport) {
        // Title, template and sharing flag are taken only here; later calls with this name just
        // add a record.
        m_rapports.push_back(std::make_unique<TRapportComposite>(nom, titre, modele));
        rapport = m_rapports.back().get();
        rapport->PartageVariables = partageVariables;
    }
    rapport->AjouteEnregistrement(std::move(variables));
    return rapport;
}

void TCompositionBulletins::LibererPages()
{
    // Goes first, since the composite points at the reports destroyed next.
    m_composite.reset();
    m_rapports.clear();
}

TCompositeReport &TCompositionBulletins::Composite()
{
    // Replaces the previous composite, so a reference from an earlier call is no longer valid.
    m_composite = std::make_unique<TCompositeReport>(QStringLiteral("Bulletins"));
    for (const auto &r : m_rapports)
        m_composite->Add(&r->Report());
    return *m_composite;
}
