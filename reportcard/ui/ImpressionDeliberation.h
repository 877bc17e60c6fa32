#pragma once

#include "documents/TNewRapport.h"
#include "documents/ui/TRapportListe.h"
#include "reportcard/DocumentsDeliberation.h"

#include <QString>
#include <memory>
#include <vector>

class QTreeWidget;

// The reports of one deliberation print run and what they need to live
// until the preview closes: the hidden trees of the list reports, the data
// trees of the master/detail ones. Every report joins one composite.
class TImpressionDeliberation
{
public:
    TImpressionDeliberation();
    ~TImpressionDeliberation();
    TImpressionDeliberation(const TImpressionDeliberation &) = delete;
    TImpressionDeliberation &operator=(const TImpressionDeliberation &) = delete;

    // A list report over the document's records, numbered by its place in
    // the run so that the composite's datasets do not collide.
    TRapportListe &Ajoute(const TDocumentDeliberation &document);
    // A master/detail report over a copy of the tree.
    TNewRapport &Ajoute(const QString &nom, const QByteArray &modele, const TReportDataTree &arbre);

    int Count() const { return int(m_rapports.size()); }
    TReport &Report(int index);
    TReportWalk &Walk(int index);
    // The list report at that place; null for a master/detail one.
    TRapportListe *Liste(int index);
    // Every report in order, under that title; rebuilt at each call.
    TCompositeReport &Composite(const QString &titre);

private:
    struct TRapportRun
    {
        std::unique_ptr<QTreeWidget> Arbre;
        std::unique_ptr<TRapportListe> Liste;
        std::unique_ptr<TReportDataTree> Donnees;
        std::unique_ptr<TNewRapport> Rapport;
    };
    std::vector<std::unique_ptr<TRapportRun>> m_rapports;
    std::unique_ptr<TCompositeReport> m_composite;
};

// The document's records into a tree widget (texts and fields, at any depth).
void RemplitArbreDocument(QTreeWidget &arbre, const TDocumentDeliberation &document);
