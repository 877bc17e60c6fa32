#pragma once

#include "documents/ui/TRapport.h"

// The list builder of the class lists, registers and statistics: a
// TRapportBase with a signature, numeric marks on imported list-view cells
// ("COLIsNumber<j>" = "1" for a cell that is a number with the decimal
// comma, for templates that right-align or total them), and no rich texts,
// photos, charts or pruning. A field asked outside the tree's records stops
// the preparation with a message instead of printing a blank.
class TRapportListe : public TRapportBase
{
public:
    TRapportListe(const QString &reportName, const QByteArray &templateJson, QTreeWidget *tree);
    static std::unique_ptr<TRapportListe> CreateNumbered(const QString &reportName,
                                                         const QByteArray &templateJson, QTreeWidget *tree,
                                                         int number);
    // A second builder on a window that already holds one: datasets
    // "MasterDataSet2" ... "ColumnDataSet2" (the template names them), values
    // and column widths only: no page breaks from back-quotes, no pictures.
    static std::unique_ptr<TRapportListe> CreateSecond(const QString &reportName, const QByteArray &templateJson,
                                                       QTreeWidget *tree);

    // Into every picture view whose name contains "MySignature"; a null
    // image is ignored.
    void SetSignature(const QImage &signature);

protected:
    void EnterRect(TReportView &view) override;

private:
    TRapportListe(Kind kind, const QString &reportName, const QByteArray &templateJson, QTreeWidget *tree,
                  const QString &suffix, bool numberBands);
    QImage m_signature;
};
