/*
 * Shows a Word file read-only in a widget: as a PDF converted by LibreOffice if possible, else as
 * a simple rendering of the .docx text, else as a message. LoadFile tells the format from the
 * content, tries ShowPdfOf and falls back on DocxTextPreview. That preview first reads
 * word/document.xml into a list of blocks and only then writes a QTextDocument, so broken XML
 * never leaves half a page. The reading functions share one QXmlStreamReader: each is entered on a
 * start element and must leave the reader on the matching end. Clear runs before each load, so
 * nothing of the previous file remains visible.
 */
#include "documents/ui/WordModelViewer.h"

#include "core/base/Folders.h"
#include "core/base/XmlReading.h"
#include "platform/office/DocxPackage.h"
#include "platform/office/OfficeConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <vector>

namespace {

// ---- The .docx body, as far as the preview draws it.

struct WordViewerRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// A paragraph without runs is kept: it shows as an empty line.
struct WordViewerParagraph
{
    Qt::Alignment alignment = Qt::AlignLeft;
    std::vector<WordViewerRun> runs;
};

// A table's cells hold paragraphs; a table inside a cell gives its
// paragraphs to the cell.
using WordViewerCell = std::vector<WordViewerParagraph>;
using WordViewerRow = std::vector<WordViewerCell>;

struct WordViewerBlock
{
    // Tells which of the two members below counts; the other stays empty.
    bool isTable = false;
    WordViewerParagraph paragraph;
    std::vector<WordViewerRow> rows;
};

// Elements are recognised by this namespace and not by the prefix "w:", which a file is free to
// choose differently.
const QString kWordMl = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

bool WordViewerIs(const QXmlStreamReader &xml, const char *name)
{
    return xml.namespaceUri() == kWordMl && xml.name() == QLatin1String(name);
}

// w:b, w:i: on unless w:val says "0", "false" or "off"; w:u: on unless "none".
bool WordViewerToggle(const QXmlStreamReader &xml, bool underline = false)
{
    // A missing attribute reads as an empty string, which means on: <w:b/> is bold, <w:b
    // w:val="0"/> is not.
    const QString val = xml.attributes().value(kWordMl, QStringLiteral("val")).toString();
    if (underline)
        return val != QLatin1String("none");
    return val.isEmpty() ||
           !(val == QLatin1String("0") || val == QLatin1String("false") || val == QLatin1String("off"));
}

void WordViewerReadRunProperties(QXmlStreamReader &xml, WordViewerRun &run)
{
    while (xml.readNextStartElement()) {
        if (WordViewerIs(xml, "b"))
            run.bold = WordViewerToggle(xml);
        else if (WordViewerIs(xml, "i"))
            run.italic = WordViewerToggle(xml);
        else if (WordViewerIs(xml, "u"))
            run.underline = WordViewerToggle(xml, true);
        // The toggles read attributes only, so the reader is still on the start element and has to
        // be moved to its end before the next one.
        xml.skipCurrentElement();
    }
}

void WordViewerReadRun(QXmlStreamReader &xml, WordViewerParagraph &paragraph)
{
    WordViewerRun run;
    while (xml.readNextStartElement()) {
        if (WordViewerIs(xml, "rPr")) {
            WordViewerReadRunProperties(xml, run);
            // The call above has already stopped on the end of rPr, so there is nothing left to
            // skip.
            continue;
        }
        // Tabs and breaks become characters of the text. The line separator starts a new line
        // without starting a new block, so the paragraph keeps a single alignment.
        if (WordViewerIs(xml, "t"))
            run.text += xml.readElementText();
        else if (WordViewerIs(xml, "tab"))
            run.text += QLatin1Char('\t');
        else if (WordViewerIs(xml, "br") || WordViewerIs(xml, "cr"))
            run.text += QChar(QChar::LineSeparator);
        // readElementText already stops on the end of w:t. Skipping from there would run on to the
        // end of the whole run and lose whatever follows, such as a tab and a second text.
        if (!xml.isEndElement())
            xml.skipCurrentElement();
    }
    // A run that holds no text, a picture for example, adds nothing to the paragraph.
    if (!run.text.isEmpty())
        paragraph.runs.push_back(run);
}

Qt::Alignment WordViewerAlignment(const QString &jc)
{
    if (jc == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (jc == QLatin1String("right") || jc == QLatin1String("end"))
        return Qt::AlignRight;
    if (jc == QLatin1String("both") || jc == QLatin1String("distribute"))
        return Qt::AlignJustify;
    // A missing, unknown or left-hand value ends up here.
    return Qt::AlignLeft;
}

// The runs of a paragraph, also those inside hyperlinks, insertions, fields
// and content controls; deleted text is left out.
void WordViewerReadParagraphContent(QXmlStreamReader &xml, WordViewerParagraph &paragraph)
{
    while (xml.readNextStartElement()) {
        if (WordViewerIs(xml, "pPr")) {
            while (xml.readNextStartElement()) {
                if (WordViewerIs(xml, "jc"))
                    paragraph.alignment = WordViewerAlignment(
                        xml.attributes().value(kWordMl, QStringLiteral("val")).toString());
                xml.skipCurrentElement();
            }
        } else if (WordViewerIs(xml, "r")) {
            WordViewerReadRun(xml, paragraph);
        } else if (WordViewerIs(xml, "del") || WordViewerIs(xml, "rPr") || xml.namespaceUri() != kWordMl) {
            xml.skipCurrentElement();
        } else {
            // Other elements of the namespace are treated as wrappers whose runs join the same
            // paragraph, in place: text, a hyperlink with a run, then text gives three runs in
            // order. An empty element just makes the call return at once.
            WordViewerReadParagraphContent(xml, paragraph);
        }
    }
}

// Declared ahead because tables and blocks read each other: a cell is read like a small body,
// which may hold a table again.
void WordViewerReadBlocks(QXmlStreamReader &xml, std::vector<WordViewerBlock> &blocks);

void WordViewerReadTable(QXmlStreamReader &xml, std::vector<WordViewerRow> &rows)
{
    while (xml.readNextStartElement()) {
        // Table properties and the column grid are passed over; only rows count.
        if (!WordViewerIs(xml, "tr")) {
            xml.skipCurrentElement();
            continue;
        }
        WordViewerRow row;
        while (xml.readNextStartElement()) {
            if (!WordViewerIs(xml, "tc")) {
                xml.skipCurrentElement();
                continue;
            }
            std::vector<WordViewerBlock> inner;
            WordViewerReadBlocks(xml, inner);
            WordViewerCell cell;
            // The nested level is flattened in reading order: a paragraph A, an inner table with B
            // and C, then a paragraph D give a cell with A, B, C, D.
            for (const WordViewerBlock &b : inner) {
                if (!b.isTable) {
                    cell.push_back(b.paragraph);
                    continue;
                }
                for (const WordViewerRow &r : b.rows)
                    for (const WordViewerCell &c : r)
                        cell.insert(cell.end(), c.begin(), c.end());
            }
            row.push_back(std::move(cell));
        }
        rows.push_back(std::move(row));
    }
}

// Paragraphs and tables of a body or a cell, in order; what is inside a
// content control counts as the body's own.
void WordViewerReadBlocks(QXmlStreamReader &xml, std::vector<WordViewerBlock> &blocks)
{
    while (xml.readNextStartElement()) {
        if (WordViewerIs(xml, "p")) {
            WordViewerBlock b;
            WordViewerReadParagraphContent(xml, b.paragraph);
            blocks.push_back(std::move(b));
        } else if (WordViewerIs(xml, "tbl")) {
            WordViewerBlock b;
            b.isTable = true;
            WordViewerReadTable(xml, b.rows);
            blocks.push_back(std::move(b));
        } else if (WordViewerIs(xml, "sdt") || WordViewerIs(xml, "sdtContent") ||
                   WordViewerIs(xml, "customXml")) {
            // The same list is passed on, so wrapped paragraphs keep their place among the others.
            WordViewerReadBlocks(xml, blocks);
        } else {
            xml.skipCurrentElement();
        }
    }
}

// Writes into the block where the cursor stands. The caller inserts a new block first, except for
// the first paragraph of a document or cell.
void WordViewerWriteParagraph(QTextCursor &cursor, const WordViewerParagraph &paragraph)
{
    QTextBlockFormat block = cursor.blockFormat();
    block.setAlignment(paragraph.alignment);
    cursor.setBlockFormat(block);
    for (const WordViewerRun &run : paragraph.runs) {
        // A new format for each run, so that bold or italic does not carry over to the next one.
        QTextCharFormat format;
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.italic);
        format.setFontUnderline(run.underline);
        cursor.insertText(run.text, format);
    }
}

} // namespace

// Returns null on failure, with the reason in error if the caller gave one.
std::unique_ptr<QTextDocument> DocxTextPreview(const QByteArray &docx, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::unique_ptr<QTextDocument> {
        if (error)
            *error = reason;
        return nullptr;
    };
    QString zipError;
    const std::optional<TZipPackage> package = ReadZipPackage(docx, &zipError);
    if (!package)
        return fail(zipError);
    // One XML part with a DTD is enough to refuse the whole document, before the reader below is
    // given any of it.
    if (const QString dtd = package->XmlPartWithDtd(); !dtd.isEmpty())
        return fail(XmlDtdRefusee(QStringLiteral("« %1 » du document").arg(dtd)));
    // Another kind of zip archive, a spreadsheet for example, stops here.
    const QByteArray *body = package->Part(QStringLiteral("word/document.xml"));
    if (!body)
        return fail(QStringLiteral("Le fichier n'est pas un document Word (.docx) : son texte est absent."));

    std::vector<WordViewerBlock> blocks;
    QXmlStreamReader xml(*body);
    while (xml.readNextStartElement()) {
        // Going on without skipping makes the next step enter the element, so body is found as its
        // child.
        if (WordViewerIs(xml, "document"))
            continue; // its children
        if (WordViewerIs(xml, "body")) {
            WordViewerReadBlocks(xml, blocks);
            break;
        }
        xml.skipCurrentElement();
    }
    // Checked after reading, as the reading functions simply stop on an error: a file cut off in
    // the middle is reported and not shown in part.
    if (xml.hasError())
        return fail(QStringLiteral("Le texte du document Word est illisible : %1.").arg(xml.errorString()));

    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    bool first = true;
    for (const WordViewerBlock &b : blocks) {
        // A new QTextDocument already has one empty block, which the first item uses; three items
        // need two insertions.
        if (!first)
            cursor.insertBlock();
        first = false;
        if (!b.isTable) {
            WordViewerWriteParagraph(cursor, b.paragraph);
            continue;
        }
        int columns = 0;
        // Rows may differ in length, so the widest one sets the columns: rows of 2 and 3 cells
        // give 3 columns, and the last cell of the first row stays empty.
        for (const WordViewerRow &row : b.rows)
            columns = std::max(columns, int(row.size()));
        // insertTable returns no table for zero rows or columns, and the loop below would then use
        // a null pointer.
        if (b.rows.empty() || columns == 0)
            continue;
        QTextTableFormat format;
        format.setBorder(1);
        format.setCellPadding(2);
        format.setCellSpacing(0);
        QTextTable *table = cursor.insertTable(int(b.rows.size()), columns, format);
        for (int r = 0; r < int(b.rows.size()); ++r) {
            for (int c = 0; c < int(b.rows[r].size()); ++c) {
                QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                bool firstInCell = true;
                for (const WordViewerParagraph &p : b.rows[r][c]) {
                    if (!firstInCell)
                        cell.insertBlock();
                    firstInCell = false;
                    WordViewerWriteParagraph(cell, p);
                }
            }
        }
        // insertTable leaves the cursor in the first cell; without this move the next paragraph
        // would be written inside the table.
        cursor.movePosition(QTextCursor::End);
    }
    return document;
}

QString WordModelsRunFolder()
{
    // QTemporaryDir makes its folder 0700; it goes with the program.
    static QTemporaryDir folder(QDir(GetTempFolder()).filePath(QStringLiteral("quio-modeles-XXXXXX")));
    // Empty when the folder could not be made. One folder serves every caller until the program
    // ends.
    return folder.isValid() ? folder.path() : QString();
}

TWordModelViewer::TWordModelViewer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OleContainer2"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    m_text = new QTextEdit(m_pages);
    m_text->setObjectName(QStringLiteral("OleContainer2Texte"));
    m_text->setReadOnly(true);
    m_pages->addWidget(m_text);
    m_pdf = new QPdfDocument(this);
    m_pdfView = new QPdfView(m_pages);
    m_pdfView->setObjectName(QStringLiteral("OleContainer2Pdf"));
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_pdfView->setDocument(m_pdf);
    m_pages->addWidget(m_pdfView);
}

TWordModelViewer::~TWordModelViewer()
{
    // The view lets go of the document before both are deleted as children, and closing the PDF
    // comes before m_conversions removes the folder that holds it.
    m_pdfView->setDocument(nullptr);
    m_pdf->close();
}

void TWordModelViewer::Clear()
{
    m_pdf->close();
    m_text->clear();
    m_pages->setCurrentWidget(m_text);
}

void TWordModelViewer::ShowText(const QString &message)
{
    m_text->setPlainText(message);
    m_pages->setCurrentWidget(m_text);
}

// The error pointer must not be null. Replacing m_conversions deletes the previous conversion's
// folder, whose PDF Clear has closed by then. The PDF page is brought to the front only on
// success.
bool TWordModelViewer::ShowPdfOf(const QString &path, QString *error)
{
    // Each conversion in a fresh private folder: an older PDF never shows.
    m_conversions = std::make_unique<QTemporaryDir>(
        QDir(WordModelsRunFolder().isEmpty() ? GetTempFolder() : WordModelsRunFolder())
            .filePath(QStringLiteral("apercu-XXXXXX")));
    if (!m_conversions->isValid()) {
        *error = QStringLiteral("le dossier temporaire de la conversion n'a pas pu être créé.");
        return false;
    }
    const QString pdf = ConvertWithOffice(path, QStringLiteral("pdf"), m_conversions->path(), error);
    if (pdf.isEmpty())
        return false;
    if (m_pdf->load(pdf) != QPdfDocument::Error::None || m_pdf->pageCount() < 1) {
        m_pdf->close();
        *error = QStringLiteral("le document converti par LibreOffice est illisible.");
        return false;
    }
    m_pages->setCurrentWidget(m_pdfView);
    return true;
}

// False means only that the file could not be opened; a file without a preview gives true and a
// message in the widget.
bool TWordModelViewer::LoadFile(const QString &path)
{
    Clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    const bool docx = LooksLikeZip(bytes);
    const bool doc = LooksLikeOleCompound(bytes);
    if (!docx && !doc) {
        ShowText(QStringLiteral("Aperçu indisponible : le fichier n'est pas un document Word."));
        return true;
    }
    QString conversionError;
    if (OfficeConverterAvailable()) {
        // LibreOffice goes by the name's extension when it has one.
        QString input = path;
        const QString suffix = docx ? QStringLiteral("docx") : QStringLiteral("doc");
        // A .docx stored as "lettre.tmp" is copied to "lettre.docx" in the run folder, while
        // "LETTRE.DOCX" is used as it is, since case does not count.
        if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0) {
            input = QDir(WordModelsRunFolder())
                        .filePath(QFileInfo(path).completeBaseName() + QLatin1Char('.') + suffix);
            // QFile::copy does not overwrite, so a copy from an earlier load has to go first. If
            // copying fails, the original path is tried.
            QFile::remove(input);
            if (!QFile::copy(path, input))
                input = path;
        }
        if (ShowPdfOf(input, &conversionError))
            return true;
    }
    // An old .doc has no text fallback. An empty conversionError is read as LibreOffice being
    // absent; for a .docx the error is dropped and the text preview follows.
    if (doc) {
        ShowText(
            conversionError.isEmpty()
                ? QStringLiteral("Aperçu indisponible : un document Word 97-2003 (.doc) ne peut être montré "
                                 "qu'après sa conversion par LibreOffice, qui n'est pas installé sur cet "
                                 "ordinateur.")
                : QStringLiteral("Aperçu indisponible : %1").arg(conversionError));
        return true;
    }
    QString error;
    std::unique_ptr<QTextDocument> preview = DocxTextPreview(bytes, &error);
    if (!preview) {
        ShowText(QStringLiteral("Aperçu indisponible : %1").arg(error));
        return true;
    }
    // The edit does not own a document it is given: the last preview goes.
    // (its own first document it deletes itself).
    QTextDocument *previous = m_text->document();
    // Must be noted before setDocument: the edit deletes its own first document there, and its
    // parent could no longer be read afterwards.
    const bool ours = previous && previous->parent() == m_text;
    // As a child of the edit, the last preview is deleted with it, and the next load recognises it
    // by this parent.
    preview->setParent(m_text);
    m_text->setDocument(preview.release());
    if (ours)
        delete previous;
    m_pages->setCurrentWidget(m_text);
    return true;
}

bool TWordModelViewer::ShowsPdf() const
{
    return m_pages->currentWidget() == m_pdfView;
}

int TWordModelViewer::PdfPageCount() const
{
    // Zero while text or a message is shown.
    return ShowsPdf() ? m_pdf->pageCount() : 0;
}

QString TWordModelViewer::PreviewText() const
{
    // Empty while a PDF is shown, because Clear emptied the edit before the conversion.
    return m_text->toPlainText();
}

const QTextDocument *TWordModelViewer::PreviewDocument() const
{
    // Not to be kept across loads: the next text preview deletes this document.
    return m_text->document();
}
