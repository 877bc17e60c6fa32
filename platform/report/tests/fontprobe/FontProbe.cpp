// report_font_probe <family>...: a report page with a wrapping memo in each
// family and a few page printer lines in Arial, laid out in a process of its
// own so that a test can run it under another font installation. Prints one
// line per text item (origin: the memo's family or "printer"; page; text;
// the family its font resolves to; rectangle in units), then whether the
// application sees a family "Arial".

#include "platform/report/PagePrinter.h"
#include "platform/report/ReportEngine.h"
#include "tests/support/main/PrivateEnvironment.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

const QString kMemoText = QStringLiteral(
    "Le conseil de classe se réunira jeudi après les cours pour examiner les résultats de chaque élève "
    "du premier degré.");

const QString kPrinterText = QStringLiteral(
    "Madame, Monsieur, nous vous informons que les bulletins du deuxième trimestre seront remis aux "
    "parents lors de la réunion du vendredi, de seize à dix-neuf heures, dans le local de la classe ; "
    "merci de prendre rendez-vous auprès du titulaire.");

// Memos side by side in one band, each narrow enough to wrap, growing with
// their text so that no line is dropped.
QByteArray ProbeTemplate(const QStringList &families)
{
    QJsonArray views;
    int x = 0;
    for (const QString &family : families) {
        views.append(QJsonObject{{"type", "memo"},
                                 {"name", family},
                                 {"x", x},
                                 {"y", 0},
                                 {"width", 130},
                                 {"height", 20},
                                 {"text", kMemoText},
                                 {"font", QJsonObject{{"family", family}, {"size", 10}}},
                                 {"wordWrap", true},
                                 {"stretch", true}});
        x += 136;
    }
    const QJsonObject band{{"type", "title"}, {"height", 20}, {"views", views}};
    const QJsonObject page{{"paper", "A4"}, {"margins", 36}, {"bands", QJsonArray{band}}};
    return QJsonDocument(QJsonObject{{"pages", QJsonArray{page}}}).toJson(QJsonDocument::Compact);
}

QString Units(double value)
{
    return QString::number(value, 'f', 2);
}

void PrintTexts(const TReportDocument &document, const QString &origin)
{
    for (size_t p = 0; p < document.Pages().size(); ++p)
        for (const TPageItem &item : document.Pages()[p].items) {
            if (item.kind != TPageItemKind::Text)
                continue;
            const QStringList fields = {origin.isEmpty() ? item.viewName : origin, QString::number(p + 1),
                                        item.text, QFontInfo(item.font).family(),
                                        Units(item.rect.x()) + ' ' + Units(item.rect.y()) + ' ' +
                                            Units(item.rect.width()) + ' ' + Units(item.rect.height())};
            const QString line = fields.join('\t') + '\n';
            std::fputs(line.toUtf8().constData(), stdout);
        }
}

} // namespace

int main(int argc, char **argv)
{
    PrivateEnvironment env;
    QGuiApplication app(argc, argv);
    env.AfterApplication();

    const QStringList families = QCoreApplication::arguments().mid(1);
    if (families.isEmpty()) {
        std::fputs("usage: report_font_probe <family>...\n", stderr);
        return 2;
    }

    TReport report(QStringLiteral("Sonde"));
    if (!report.LoadFromBytes(ProbeTemplate(families), QStringLiteral("sonde")) || !report.Prepare()) {
        std::fprintf(stderr, "%s\n", qPrintable(report.ErrorText()));
        return 1;
    }
    PrintTexts(report, QString());

    TPagePrinter printer;
    printer.BeginDoc();
    printer.Canvas().SetFont(QFont(QStringLiteral("Arial"), 10));
    printer.WriteLine(kPrinterText);
    printer.Write(QStringLiteral("Le secrétariat"));
    printer.EndDoc();
    PrintTexts(printer, QStringLiteral("printer"));

    const bool arial = QFontDatabase::families().contains(QStringLiteral("Arial"));
    std::printf("Arial in QFontDatabase::families(): %s\n", arial ? "yes" : "no");
    return 0;
}
