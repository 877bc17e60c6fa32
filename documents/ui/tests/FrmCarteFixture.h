#pragma once

#include "core/base/ui/ModalRunner.h"
#include "documents/tests/CardsFixture.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>

// The card windows on the demo school (CardsDb): typing into a number box
// as a user does, the print wizard's choice, and the preview answered.

// Enters the box, types, and leaves it.
inline void TypeInto(QLineEdit *edit, const QString &text)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &in);
    edit->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

// What the preview showed each time it was shown modally.
struct ShownPreview
{
    int shown = 0;
    std::vector<TReportPage> pages;
};

// Answers the card previews: keeps their pages, and prints them to a PDF
// file first when `print` is set.
class PreviewAnswer
{
public:
    explicit PreviewAnswer(bool print = false)
        : m_handler([this, print](QDialog &dialog) {
              auto *apercu = qobject_cast<TFrmApercu *>(&dialog);
              if (!apercu)
                  return int(QDialog::Rejected);
              ++got.shown;
              got.pages = apercu->PagePrinter().Pages();
              if (print) {
                  apercu->Printer().setOutputFormat(QPrinter::PdfFormat);
                  apercu->Printer().setOutputFileName(m_dir.filePath(QStringLiteral("cartes.pdf")));
                  apercu->ToolButton1->click();
              }
              apercu->btnAnnuler->click();
              return apercu->result();
          })
    {
    }

    ShownPreview got;

private:
    QTemporaryDir m_dir;
    ScopedModalHandler m_handler;
};

// The wizard's choice as it reaches the offering window.
inline void SendChoice(QObject &window, int report, const QStringList &students,
                       const QStringList &classKeys = {}, const QStringList &classStudents = {})
{
    TPrintChoiceMessage choice;
    choice.ReportIndex = report;
    choice.Students = students;
    for (const QString &key : classKeys)
        choice.Selection.append({key, nullptr});
    choice.ClassStudents = classStudents;
    QApplication::sendEvent(&window, &choice);
}

inline QStringList Ids(const QList<const TEleve *> &eleves)
{
    QStringList ids;
    for (const TEleve *e : eleves)
        ids << QString::number(e->ELEVE_ID);
    return ids;
}

// Every text run of the pages.
inline QStringList PageTexts(const std::vector<TReportPage> &pages)
{
    QStringList texts;
    for (const TReportPage &page : pages)
        texts << page.Texts();
    return texts;
}

// The first picture of each card: the background, drawn first.
inline QList<QRgb> BackgroundColours(const std::vector<TReportPage> &pages)
{
    QList<QRgb> colours;
    for (const TReportPage &page : pages)
        for (const TPageItem &item : page.items)
            if (item.kind == TPageItemKind::Picture) {
                const QImage &image = item.image;
                colours << image.pixel(image.width() / 2, image.height() / 2);
                break;
            }
    return colours;
}
