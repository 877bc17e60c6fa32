#pragma once

#include "platform/report/ReportEngine.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The work of the printing library (libQuioPrinting.so, built in library/):
// a template of our report engine's JSON format, the records of an XML data
// file and numbered rich-text files, printed as one document.
//
// The data file's root holds the records, one child element each, whatever
// its tag, in order; a record's fields are its attributes, their names
// compared without regard to case. The records are the template's dataset
// "Donnees"; the child elements of a record are the dataset "Details" under
// it, and theirs "SousDetails" (deeper ones are not read).
//
// What the template's views receive:
// - [Name]: the field of the innermost record being walked that has it (a
//   sub-detail's, then its detail's, then the record's); otherwise the
//   engine's own names (DATE, PAGE#...); any other name prints empty.
// - Picture views whose text is one [Name]: the picture file that field
//   names, beside the data file (a plain file name: a path elsewhere, or a
//   file that is missing or no picture, draws nothing).
// - Rich-text views named "MyRTF...": the rich-text file numbered by the
//   record's field "NumRTF" (0 when absent), "rtf<i>.rtf" beside the data
//   file.
// - Views whose name ends in "_SiCordonnee" print only for a record whose
//   "Cordonnee" is "1" (the address block and the body placed under it),
//   those ending in "_SansCordonnee" only for the others.

// The master dataset the templates name.
inline constexpr const char *kPrintingDataset = "Donnees";
inline constexpr const char *kPrintingDetailDataset = "Details";
inline constexpr const char *kPrintingSubDetailDataset = "SousDetails";

struct TPrintingRecord
{
    QString Element;
    QList<QPair<QString, QString>> Fields;
    QList<TPrintingRecord> Children;

    // The field's value, its name without regard to case; empty when absent.
    QString Value(const QString &name) const;
    bool Has(const QString &name) const;
};

// The records of a data file. False, with a French message naming the line
// and the column, when the XML is malformed (no root element included).
bool ReadPrintingRecords(const QByteArray &xml, QList<TPrintingRecord> &records, QString *error);

// The files of one call, as the library's two functions name them.
struct TPrintingFiles
{
    QString TemplatePath; // empty: none was written
    QString DataPath;
    int Documents = 0; // "rtf0.rtf" ... beside the data file
};

// The report of one call, ready to prepare.
class TPrintingJob
{
public:
    explicit TPrintingJob(const QString &title = QString());
    TPrintingJob(const TPrintingJob &) = delete;
    TPrintingJob &operator=(const TPrintingJob &) = delete;

    // Reads the template, the records and the rich texts; false, with
    // ErrorText(), when one of them is missing or unreadable, or when there is
    // no record to print.
    bool Load(const TPrintingFiles &files);
    const QString &ErrorText() const { return m_error; }

    TReport &Report() { return m_report; }
    const QList<TPrintingRecord> &Records() const { return m_records; }

private:
    const TPrintingRecord *Current() const;
    const TPrintingRecord *CurrentDetail() const;
    const TPrintingRecord *CurrentSubDetail() const;
    // The innermost record being walked that has the field.
    const TPrintingRecord *RecordWith(const QString &name) const;
    void EnterView(TReportView &view);

    TReport m_report;
    TReportUserDataset *m_dataset = nullptr;
    TReportUserDataset *m_details = nullptr;
    TReportUserDataset *m_sousDetails = nullptr;
    // Between the first record of a walk and its end.
    bool m_detailsActifs = false;
    bool m_sousDetailsActifs = false;
    QString m_dossier;
    QList<TPrintingRecord> m_records;
    QVector<QByteArray> m_documents;
    QString m_error;
};

// What "ShowRepport" does: the preview, or the printer without a dialog.
// Every failure is shown in an error box; false when nothing was printed
// (a preview closed without printing included).
bool ShowPrintingJob(const QString &title, const TPrintingFiles &files, bool preview);
// What "CreatePDFRepport" does; a failure is shown in an error box and leaves
// no PDF (an existing file is replaced only by a complete one).
bool CreatePrintingPdf(const TPrintingFiles &files, const QString &pdfPath);
