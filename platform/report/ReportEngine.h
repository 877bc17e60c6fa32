#pragma once

#include "platform/report/ReportPage.h"
#include "platform/report/ReportTemplate.h"

#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPagedPaintDevice;

// A value asked by the engine for a [Name]. It starts untouched: a hook that
// leaves it so lets the engine answer its own names (DATE, TIME, PAGE#,
// TOTALPAGES, LINE#, LINETHROUGH#, COLUMN#, CURRENT#); any other untouched
// name prints as the empty text. Set("") is an answer: the empty text.
class TReportValue
{
public:
    bool IsUntouched() const { return !m_value.has_value(); }
    void Set(const QString &text) { m_value = text; }
    void Clear() { m_value = QString(); }       // answered: the empty text
    void Reset() { m_value.reset(); }          // back to untouched
    QString Text() const { return m_value.value_or(QString()); }

private:
    std::optional<QString> m_value;
};

// A dataset whose records the caller walks in hooks. The engine calls
// First() (record 0, then OnFirst), prints while !Eof(), and Next() (record
// + 1, then OnNext). The record count is read at every Eof(), so hooks may
// change it at any time. OnCheckEof, when set, decides the end instead.
class TReportUserDataset
{
public:
    explicit TReportUserDataset(QString name) : m_name(std::move(name)) {}

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    int RecordCount() const { return m_count; }
    void SetRecordCount(int count) { m_count = count; }
    int RecNo() const { return m_recNo; }

    void First();
    void Next();
    bool Eof() const;

    std::function<void()> OnFirst;
    std::function<void()> OnNext;
    std::function<void(bool &eof)> OnCheckEof;

private:
    QString m_name;
    int m_count = 0;
    int m_recNo = 0;
};

// The band about to print, as the OnBeginBand hook sees it; its changes hold
// for this print only.
struct TReportBandState
{
    const TReportBand *band = nullptr;
    TBandKind kind = TBandKind::MasterData;
    QString name;
    bool visible = true;
    bool forceNewPage = false;
};

// What printing, previewing and exporting need of a report: prepared pages,
// the job title and the printed flag. TReport and TCompositeReport are ones.
class TReportDocument
{
public:
    virtual ~TReportDocument();

    // Builds the pages; false with ErrorText() (French) when the template is
    // unreadable or a hook failed. Nothing is kept of a failed preparation.
    virtual bool Prepare() = 0;
    bool IsPrepared() const { return m_prepared; }
    const std::vector<TReportPage> &Pages() const { return m_pages; }
    const QString &ErrorText() const { return m_error; }

    const QString &Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    // The print job's name: the title, "Document Quio" when there is none.
    QString JobTitle() const;

    // Cleared at creation; set when a print job of the prepared pages ends.
    bool Printed() const { return m_printed; }
    virtual void MarkPrinted() { m_printed = true; }

    // Prepares, then hands the document to the installed preview (or
    // printer) handler; false, with the error shown, when preparation fails
    // or no handler is installed.
    bool ShowReport();
    bool Print();

    // Draws the prepared pages on a printer or PDF device (the caller names
    // the job); marks the document printed when the device took every page.
    bool PrintTo(QPagedPaintDevice &device);
    // Writes the prepared pages as a PDF (atomically); false with ErrorText().
    bool ExportPdf(const QString &path);

protected:
    void SetPages(std::vector<TReportPage> pages);
    void Fail(const QString &message);

    std::vector<TReportPage> m_pages;
    QString m_error;
    bool m_prepared = false;

private:
    QString m_title;
    bool m_printed = false;
};

// The engine's report: a template, user datasets and hooks.
class TReport : public TReportDocument
{
public:
    explicit TReport(const QString &title = QString());
    ~TReport() override;
    TReport(const TReport &) = delete;
    TReport &operator=(const TReport &) = delete;

    // Template. A load failure is kept: Prepare() then fails with it and
    // nothing prints.
    bool LoadFromBytes(const QByteArray &json, const QString &templateName);
    bool LoadFromFile(const QString &path);           // also ":/resource"
    void SetTemplate(TReportTemplate reportTemplate);
    TReportTemplate &Template() { return m_template; }
    const TReportTemplate &Template() const { return m_template; }
    bool HasTemplate() const { return m_loaded; }

    // Datasets are owned by the report and found by their current name.
    TReportUserDataset &AddDataset(const QString &name);
    TReportUserDataset *FindDataset(const QString &name) const;

    // Hooks, called synchronously while Prepare() runs. A hook may throw an
    // Exception: the preparation ends, Prepare() returns false with its
    // message.
    std::function<void(const QString &name, TReportValue &value)> OnGetValue;
    std::function<void(int column, double &width)> OnPrintColumn;   // column 1 = record 0; units
    std::function<void(TReportBandState &band)> OnBeginBand;
    std::function<void(TReportView &view)> OnEnterRect;   // a copy, for this print
    std::function<void(int pageIndex)> OnBeginPage;        // 0 for the first page

    // Preparation state, readable from hooks.
    int CurrentPageIndex() const;    // 0-based
    int TotalPages() const;          // 0 during a single pass or the first pass
    bool IsFinalPass() const;

    bool Prepare() override;

    // Resolves a [Name] as a memo would (hook, then the engine's names).
    QString ResolveValue(const QString &name);

private:
    struct Engine;
    friend struct Engine;
    TReportTemplate m_template;
    bool m_loaded = false;
    QString m_loadError;
    std::vector<std::unique_ptr<TReportUserDataset>> m_datasets;
    std::unique_ptr<Engine> m_engine;
};

// Several reports printed as one document: each is prepared in turn, its
// pages following the previous one's (page numbers stay each report's own).
// The reports are not owned and must outlive the composite's use.
class TCompositeReport : public TReportDocument
{
public:
    explicit TCompositeReport(const QString &title = QString());
    void Add(TReport *report);
    const QVector<TReport *> &Reports() const { return m_reports; }
    bool Prepare() override;
    void MarkPrinted() override;     // also marks each report

private:
    QVector<TReport *> m_reports;
};

// The window layer installs the preview and the printer; logic code and
// tests may install their own. A handler returns whether it printed.
using TReportOutputHandler = std::function<bool(TReportDocument &document)>;
void SetReportPreviewHandler(TReportOutputHandler handler);
void SetReportPrintHandler(TReportOutputHandler handler);
