/*
 * Gathers the reports of one print job, each in a heap-held run together with the data it reads,
 * then joins them into a composite. A run is filled one of two ways: a list report over a tree
 * widget, or a template report over a data tree. The index accessors hide that difference by
 * testing which one is set.
 */
#include "reportcard/ui/ImpressionDeliberation.h"

#include "documents/ui/ReportTreeItems.h"

#include <QTreeWidget>

namespace {

// Depth-first: a node's item must exist before its children, which take it as parent. A leaf's
// empty list ends the recursion.
void AjouteNoeudsDelib(QTreeWidget &arbre, QTreeWidgetItem *parent, const QList<TNoeudDocument> &noeuds)
{
    for (const TNoeudDocument &n : noeuds) {
        QTreeWidgetItem *item = AddReportItem(&arbre, parent, n.Texte, n.Champs);
        AjouteNoeudsDelib(arbre, item, n.Enfants);
    }
}

} // namespace

TImpressionDeliberation::TImpressionDeliberation() = default;
TImpressionDeliberation::~TImpressionDeliberation() = default;

// Clears first, so refilling a tree replaces its nodes.
void RemplitArbreDocument(QTreeWidget &arbre, const TDocumentDeliberation &document)
{
    arbre.clear();
    AjouteNoeudsDelib(arbre, nullptr, document.Noeuds);
}

TRapportListe &TImpressionDeliberation::Ajoute(const TDocumentDeliberation &document)
{
    auto run = std::make_unique<TRapportRun>();
    run->Arbre = std::make_unique<QTreeWidget>();
    RemplitArbreDocument(*run->Arbre, document);
    // The number is taken before the run is stored: with two reports held, the new one gets 3.
    run->Liste =
        TRapportListe::CreateNumbered(document.Titre, document.Gabarit, run->Arbre.get(), Count() + 1);
    run->Liste->SetVariables(document.Variables);
    run->Liste->Walk().SetEnabled(true);
    m_rapports.push_back(std::move(run));
    return *m_rapports.back()->Liste;
}

TNewRapport &TImpressionDeliberation::Ajoute(const QString &nom, const QByteArray &modele,
                                             const TReportDataTree &arbre)
{
    auto run = std::make_unique<TRapportRun>();
    // The run keeps its own copy because the report receives only a raw pointer to it.
    run->Donnees = std::make_unique<TReportDataTree>(arbre);
    run->Rapport = std::make_unique<TNewRapport>(nom, modele, run->Donnees.get());
    run->Rapport->Walk().SetEnabled(true);
    m_rapports.push_back(std::move(run));
    return *m_rapports.back()->Rapport;
}

TReport &TImpressionDeliberation::Report(int index)
{
    // at() throws on a bad index; a negative one becomes a huge size_t and throws too.
    TRapportRun &r = *m_rapports.at(size_t(index));
    return r.Liste ? r.Liste->Report() : r.Rapport->Report();
}

TReportWalk &TImpressionDeliberation::Walk(int index)
{
    TRapportRun &r = *m_rapports.at(size_t(index));
    return r.Liste ? r.Liste->Walk() : r.Rapport->Walk();
}

// Null for a run built from a template.
TRapportListe *TImpressionDeliberation::Liste(int index)
{
    return m_rapports.at(size_t(index))->Liste.get();
}

TCompositeReport &TImpressionDeliberation::Composite(const QString &titre)
{
    // Replaces the previous composite, ending references to it. Reports added later need another
    // call to be included.
    m_composite = std::make_unique<TCompositeReport>(titre);
    for (int i = 0; i < Count(); ++i)
        m_composite->Add(&Report(i));
    return *m_composite;
}
