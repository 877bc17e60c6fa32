#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Pieces of a template in the engine's JSON format, for the layouts the
// program builds in code. A key is written only when the piece sets it, so
// that the reader's defaults apply to the others.

// A text view ("memo"): position, size and text; the rest on demand.
class TJsonMemo
{
public:
    TJsonMemo(const QString &text, double x, double y, double width, double height);

    TJsonMemo &Font(double size, bool bold = false, const QString &family = QStringLiteral("DejaVu Sans"));
    TJsonMemo &Name(const QString &name);
    TJsonMemo &Align(const QString &align);
    TJsonMemo &WordWrap(bool on);
    TJsonMemo &Stretch(bool on);
    // A cell of a ruled row (column titles): as tall as the row's tallest.
    TJsonMemo &EqualHeight(bool on);
    // Stretching, it moves down what lies under it in its band.
    TJsonMemo &ShiftBelow(bool on);
    // `colour` empty: the reader's black.
    TJsonMemo &Frame(const QString &sides, double width, const QString &colour = QString());
    TJsonMemo &Fill(const QString &colour);

    operator QJsonObject() const { return view; }

private:
    QJsonObject view;
};

// A column title of a list: greyed, wrapped rather than cut, the titles'
// row deepening as one.
void MakeColumnTitle(QJsonObject &memo);

// A band; `dataset` and `printWhen` only when given.
QJsonObject JsonBand(const QString &type, const QString &name, const QString &dataset, double height,
                     const QJsonArray &views, const QString &printWhen = QString());

// The compact document of a one-page A4 template.
QByteArray JsonA4Template(const QString &name, const QString &title, const QJsonArray &bands,
                          bool landscape = false, double margins = 36);
