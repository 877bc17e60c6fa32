#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QPdfDocument;
class QPdfView;
class QStackedWidget;
class QTemporaryDir;
class QTextDocument;
class QTextEdit;

// A read-only picture of a .docx drawn from its own text: the paragraphs of
// word/document.xml with bold, italic, underline and alignment, and its
// tables, row by row. Null with a French reason when the bytes are no .docx
// or its body cannot be read.
std::unique_ptr<QTextDocument> DocxTextPreview(const QByteArray &docx, QString *error = nullptr);

// The folder of this run where the program puts its copies of models:
// private to the user (0700), removed when the program ends. Empty when it
// cannot be made.
QString WordModelsRunFolder();

// Shows a Word model inside a window without Word: a PDF made by LibreOffice
// when the workstation has it, else the text preview of a .docx; for a .doc
// without LibreOffice a French line says why nothing is shown.
class TWordModelViewer : public QWidget
{
    Q_OBJECT
public:
    explicit TWordModelViewer(QWidget *parent = nullptr);
    ~TWordModelViewer() override;

    // Shows the file (recognised by its content, not by its name). False
    // when it cannot be read; the viewer is then left empty.
    bool LoadFile(const QString &path);
    void Clear();

    // What is shown, for the window's tests.
    bool ShowsPdf() const;
    int PdfPageCount() const;
    QString PreviewText() const;
    const QTextDocument *PreviewDocument() const;

private:
    void ShowText(const QString &message);
    bool ShowPdfOf(const QString &path, QString *error);

    QStackedWidget *m_pages = nullptr;
    QTextEdit *m_text = nullptr;
    QPdfView *m_pdfView = nullptr;
    QPdfDocument *m_pdf = nullptr;
    std::unique_ptr<QTemporaryDir> m_conversions;
};
