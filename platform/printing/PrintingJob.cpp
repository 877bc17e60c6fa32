/*
 * Reads a template, an XML data file and numbered rich texts, and feeds them to the report engine
 * as three nested datasets. Load fills the job's records and documents; the callbacks set in the
 * constructor then answer the engine while it walks them. Which record a field comes from depends
 * on the datasets' current positions and on two flags telling whether a detail or sub-detail walk
 * is running. The two functions at the end build a job, load it before using its report, and show
 * failures to the user.
 */
#include "platform/printing/PrintingJob.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/XmlReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

const QLatin1String kSiCordonnee("_SiCordonnee");
const QLatin1String kSansCordonnee("_SansCordonnee");

// `error` is written without a null check, so callers must pass one.
bool ReadWholeFile(const QString &path, QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Le fichier « %1 » n'a pas pu être lu : %2").arg(path, file.errorString());
        return false;
    }
    bytes = file.readAll();
    return true;
}

} // namespace

// XML allows attributes that differ only by case, such as "Nom" and "NOM"; the first in file order
// wins.
QString TPrintingRecord::Value(const QString &name) const
{
    for (const auto &[field, value] : Fields)
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

// Tells a field that is present but empty from one that is absent, which Value alone cannot do.
bool TPrintingRecord::Has(const QString &name) const
{
    for (const auto &field : Fields)
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool ReadPrintingRecords(const QByteArray &xml, QList<TPrintingRecord> &records, QString *error)
{
    records.clear();
    const QString source = QStringLiteral("des données à imprimer");
    // Checked before the reader sees the text, so a document type is refused without being parsed.
    if (XmlDeclareDtd(xml)) {
        if (error)
            *error = XmlDtdRefusee(source);
        return false;
    }
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = XmlLitSuivant(reader, source);
        if (token == QXmlStreamReader::StartElement) {
            // The root is depth 1, records 2, details 3 and sub-details 4.
            ++depth;
            // Records, their details and the details' own: each under the
            // last one read a level up.
            QList<TPrintingRecord> *level = depth >= 2 && depth <= 4 ? &records : nullptr;
            // At depth 4 the loop steps twice: to the last record's children, then to the last of
            // those's children. The pointer is worked out again for each element because appending
            // can move the lists.
            for (int d = 3; level && d <= depth; ++d)
                level = level->isEmpty() ? nullptr : &level->last().Children;
            if (level) {
                TPrintingRecord record;
                record.Element = reader.name().toString();
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    record.Fields.append({attribute.name().toString(), attribute.value().toString()});
                level->append(std::move(record));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Counted for elements too deep to be kept as well, otherwise later records would land
            // on the wrong level.
            --depth;
        }
    }
    // The reader also refuses a document without root element (an empty
    // file included).
    if (reader.hasError()) {
        // Drops the records read before the error, so the caller never gets a partial list.
        records.clear();
        if (error)
            *error = QStringLiteral("Les données à imprimer sont mal formées (ligne %1, colonne %2).")
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber());
        return false;
    }
    return true;
}

// The callbacks capture `this`, and the dataset pointers refer to datasets of m_report; a copied
// job would still point at the first one, hence the deleted copies.
TPrintingJob::TPrintingJob(const QString &title) : m_report(title)
{
    m_dataset = &m_report.AddDataset(QString::fromLatin1(kPrintingDataset));
    m_details = &m_report.AddDataset(QString::fromLatin1(kPrintingDetailDataset));
    m_sousDetails = &m_report.AddDataset(QString::fromLatin1(kPrintingSubDetailDataset));
    // A walk is active from its first record to its end: a band printed
    // after it (a footer, the next record's band) reads the record above.
    m_details->OnFirst = [this] {
        // The count is set at the start of each walk, since every record has its own number of
        // details; no current record gives zero.
        const TPrintingRecord *record = Current();
        m_details->SetRecordCount(record ? int(record->Children.size()) : 0);
        m_detailsActifs = true;
    };
    m_details->OnCheckEof = [this](bool &eof) {
        // Positions start at 0: with two details, 0 and 1 are printed and 2 ends the walk.
        eof = m_details->RecNo() >= m_details->RecordCount();
        if (eof)
            m_detailsActifs = false;
    };
    m_sousDetails->OnFirst = [this] {
        // CurrentDetail is null outside a detail walk, so the sub-detail walk is then empty.
        const TPrintingRecord *detail = CurrentDetail();
        m_sousDetails->SetRecordCount(detail ? int(detail->Children.size()) : 0);
        m_sousDetailsActifs = true;
    };
    m_sousDetails->OnCheckEof = [this](bool &eof) {
        eof = m_sousDetails->RecNo() >= m_sousDetails->RecordCount();
        if (eof)
            m_sousDetailsActifs = false;
    };
    m_report.OnGetValue = [this](const QString &name, TReportValue &value) {
        // When no record has the field, `value` is left alone for the engine to resolve.
        if (const TPrintingRecord *record = RecordWith(name))
            value.Set(record->Value(name));
    };
    m_report.OnEnterRect = [this](TReportView &view) { EnterView(view); };
}

const TPrintingRecord *TPrintingJob::Current() const
{
    const int index = m_dataset->RecNo();
    // Points into m_records, so it is valid only until the next Load clears the list.
    return index >= 0 && index < m_records.size() ? &m_records[index] : nullptr;
}

const TPrintingRecord *TPrintingJob::CurrentDetail() const
{
    const TPrintingRecord *record = Current();
    const int index = m_details->RecNo();
    return record && m_detailsActifs && index >= 0 && index < record->Children.size()
               ? &record->Children[index]
               : nullptr;
}

const TPrintingRecord *TPrintingJob::CurrentSubDetail() const
{
    const TPrintingRecord *detail = CurrentDetail();
    const int index = m_sousDetails->RecNo();
    return detail && m_sousDetailsActifs && index >= 0 && index < detail->Children.size()
               ? &detail->Children[index]
               : nullptr;
}

const TPrintingRecord *TPrintingJob::RecordWith(const QString &name) const
{
    // Presence decides, not content: a detail with an empty "Nom" hides the record's "Nom".
    for (const TPrintingRecord *record : {CurrentSubDetail(), CurrentDetail(), Current()})
        if (record && record->Has(name))
            return record;
    return nullptr;
}

void TPrintingJob::EnterView(TReportView &view)
{
    const TPrintingRecord *record = Current();
    if (!record)
        return;
    if (view.kind == TViewKind::Picture) {
        // The whole text must be one bracketed name: " [Photo] " gives "Photo", while "[A][B]" or
        // "See [A]" do not match and leave the picture as it is.
        static const QRegularExpression champ(QStringLiteral(R"(^\s*\[([^\[\]]+)\]\s*$)"));
        if (const QRegularExpressionMatch m = champ.match(view.text); m.hasMatch()) {
            const TPrintingRecord *avec = RecordWith(m.captured(1));
            const QString fichier = avec ? avec->Value(m.captured(1)).trimmed() : QString();
            // Only a file of the run: the data cannot make the library read
            // anything else.
            const bool simple = !fichier.isEmpty() && fichier != QLatin1String(".") &&
                                fichier != QLatin1String("..") && !fichier.contains(QLatin1Char('/')) &&
                                !fichier.contains(QLatin1Char('\\'));
            // Assigned in both cases, so a refused or missing name clears the picture instead of
            // leaving an earlier one.
            view.picture = simple ? QImage(QDir(m_dossier).filePath(fichier)) : QImage();
        }
    }
    // Read from the master record, even while details are printing. " 1 " counts as yes; "01",
    // "true" or an absent field count as no.
    const bool avecCoordonnees = record->Value(QStringLiteral("Cordonnee")).trimmed() == QLatin1String("1");
    if (view.name.endsWith(kSiCordonnee, Qt::CaseInsensitive) && !avecCoordonnees)
        view.visible = false;
    if (view.name.endsWith(kSansCordonnee, Qt::CaseInsensitive) && avecCoordonnees)
        view.visible = false;
    // A hidden view leaves here, so its document number is not checked.
    if (!view.visible || view.kind != TViewKind::RichText ||
        !view.name.startsWith(QLatin1String("MyRTF"), Qt::CaseInsensitive))
        return;
    const QString number = record->Value(QStringLiteral("NumRTF")).trimmed();
    // Starts true because toInt is not called for an empty number, which means document 0.
    bool ok = true;
    const int index = number.isEmpty() ? 0 : number.toInt(&ok);
    // With two documents, 0 and 1 are accepted; "2", "-1" and "abc" throw. The message counts
    // records from 1.
    if (!ok || index < 0 || index >= m_documents.size())
        throw Exception(QStringLiteral("L'enregistrement %1 demande le document « %2 », mais %3 document(s) "
                                       "seulement ont été fournis.")
                            .arg(m_dataset->RecNo() + 1)
                            .arg(number.isEmpty() ? QStringLiteral("0") : number)
                            .arg(m_documents.size()));
    view.richText = m_documents[index];
}

bool TPrintingJob::Load(const TPrintingFiles &files)
{
    m_error.clear();
    m_records.clear();
    m_documents.clear();
    if (files.TemplatePath.isEmpty()) {
        m_error = QStringLiteral("Aucun modèle d'impression n'a été donné.");
        return false;
    }
    TReportTemplate reportTemplate;
    if (!ReadReportTemplateFile(files.TemplatePath, reportTemplate, &m_error))
        return false;
    QByteArray data;
    if (!ReadWholeFile(files.DataPath, data, &m_error) || !ReadPrintingRecords(data, m_records, &m_error))
        return false;
    // A well-formed file whose root has no child elements reads without error and is refused here.
    if (m_records.isEmpty()) {
        m_error =
            QStringLiteral("Les données ne contiennent aucun enregistrement : il n'y a rien à imprimer.");
        return false;
    }
    // The data file's folder is also where the rich texts and, later, the pictures are looked up.
    const QDir folder = QFileInfo(files.DataPath).absoluteDir();
    m_dossier = folder.absolutePath();
    // Two documents mean "rtf0.rtf" and "rtf1.rtf"; the place in m_documents is the number that
    // "NumRTF" refers to.
    for (int i = 0; i < files.Documents; ++i) {
        QByteArray rtf;
        if (!ReadWholeFile(folder.filePath(QStringLiteral("rtf%1.rtf").arg(i)), rtf, &m_error))
            return false;
        m_documents.append(rtf);
    }
    // The report is touched only once every file has been read. Just the master count is set here;
    // the detail counts follow during the walks.
    m_report.SetTemplate(std::move(reportTemplate));
    m_dataset->SetRecordCount(int(m_records.size()));
    return true;
}

bool ShowPrintingJob(const QString &title, const TPrintingFiles &files, bool preview)
{
    TPrintingJob job(title);
    if (!job.Load(files)) {
        ShowError(job.ErrorText());
        return false;
    }
    return preview ? job.Report().ShowReport() : job.Report().Print();
}

bool CreatePrintingPdf(const TPrintingFiles &files, const QString &pdfPath)
{
    TPrintingJob job;
    if (!job.Load(files)) {
        ShowError(job.ErrorText());
        return false;
    }
    // Tested after Load, so a loading failure is the one reported when both are wrong.
    if (pdfPath.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Aucun fichier PDF n'a été indiqué."));
        return false;
    }
    if (!job.Report().ExportPdf(pdfPath)) {
        // Export errors are held by the report, loading errors by the job.
        ShowError(job.Report().ErrorText());
        return false;
    }
    return true;
}
