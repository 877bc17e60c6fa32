/*
 * Builds report templates as JSON objects, working from the inside out. Memo setters each insert
 * keys into one object and return the memo for chaining, the finished memo converts to a plain
 * JSON object, bands take arrays of those, and the document function wraps the bands in one page
 * and serialises it. Nothing is validated here, so a wrong key or value only shows when the
 * template is read.
 */
#include "platform/report/TemplateJson.h"

#include <QJsonDocument>

TJsonMemo::TJsonMemo(const QString &text, double x, double y, double width, double height)
    : view{{QStringLiteral("type"), QStringLiteral("memo")},
           {QStringLiteral("x"), x},
           {QStringLiteral("y"), y},
           {QStringLiteral("width"), width},
           {QStringLiteral("height"), height},
           {QStringLiteral("text"), text}}
{
}

// The whole font object is replaced at each call: Font(10, true) followed by Font(12) ends up not
// bold.
TJsonMemo &TJsonMemo::Font(double size, bool bold, const QString &family)
{
    view.insert(QStringLiteral("font"), QJsonObject{{QStringLiteral("family"), family},
                                                    {QStringLiteral("size"), size},
                                                    {QStringLiteral("bold"), bold}});
    return *this;
}

TJsonMemo &TJsonMemo::Name(const QString &name)
{
    view.insert(QStringLiteral("name"), name);
    return *this;
}

TJsonMemo &TJsonMemo::Align(const QString &align)
{
    view.insert(QStringLiteral("align"), align);
    return *this;
}

TJsonMemo &TJsonMemo::WordWrap(bool on)
{
    view.insert(QStringLiteral("wordWrap"), on);
    return *this;
}

TJsonMemo &TJsonMemo::Stretch(bool on)
{
    view.insert(QStringLiteral("stretch"), on);
    return *this;
}

// Heights are evened out only once a view of the row has stretched, so this needs Stretch(true) on
// at least one cell.
TJsonMemo &TJsonMemo::EqualHeight(bool on)
{
    view.insert(QStringLiteral("equalHeight"), on);
    return *this;
}

TJsonMemo &TJsonMemo::ShiftBelow(bool on)
{
    view.insert(QStringLiteral("shiftBelow"), on);
    return *this;
}

TJsonMemo &TJsonMemo::Frame(const QString &sides, double width, const QString &colour)
{
    QJsonObject frame{{QStringLiteral("sides"), sides}, {QStringLiteral("width"), width}};
    if (!colour.isEmpty())
        frame.insert(QStringLiteral("colour"), colour);
    view.insert(QStringLiteral("frame"), frame);
    return *this;
}

TJsonMemo &TJsonMemo::Fill(const QString &colour)
{
    view.insert(QStringLiteral("fill"), colour);
    return *this;
}

QJsonObject JsonBand(const QString &type, const QString &name, const QString &dataset, double height,
                     const QJsonArray &views, const QString &printWhen)
{
    // The order of `views` is kept and matters: shiftBelow moves only views listed after the
    // stretching one.
    QJsonObject band{{QStringLiteral("type"), type},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("height"), height},
                     {QStringLiteral("views"), views}};
    if (!dataset.isEmpty())
        band.insert(QStringLiteral("dataset"), dataset);
    if (!printWhen.isEmpty())
        band.insert(QStringLiteral("printWhen"), printWhen);
    return band;
}

// `margins` is in report units: the default 36 is 10 mm, which leaves 756 - 2 * 36 = 684 units of
// width on portrait A4.
QByteArray JsonA4Template(const QString &name, const QString &title, const QJsonArray &bands, bool landscape,
                          double margins)
{
    const QJsonObject page{
        {QStringLiteral("paper"), QStringLiteral("A4")},
        {QStringLiteral("orientation"), landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")},
        {QStringLiteral("margins"), margins},
        {QStringLiteral("bands"), bands}};
    const QJsonObject document{{QStringLiteral("name"), name},
                               {QStringLiteral("title"), title},
                               {QStringLiteral("pages"), QJsonArray{page}}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// Works on a finished JSON object, so convert the memo first; values already set for these four
// keys are overwritten.
void MakeColumnTitle(QJsonObject &memo)
{
    memo.insert(QStringLiteral("fill"), QStringLiteral("#e6e6e6"));
    memo.insert(QStringLiteral("wordWrap"), true);
    memo.insert(QStringLiteral("stretch"), true);
    memo.insert(QStringLiteral("equalHeight"), true);
}
