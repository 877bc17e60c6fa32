/*
 * Renders a list of marked-up strings as one rich-text page. Every change to the items goes
 * through Rafraichit, which rebuilds the whole HTML.
 */
#include "pedagogy/ui/ListeHtml.h"

#include <QRegularExpression>

TListeHtml::TListeHtml(QWidget *parent)
    : QTextBrowser(parent)
{
    // A clicked link must not load its target in place of the list.
    setOpenLinks(false);
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
}

void TListeHtml::SetItems(const QStringList &items)
{
    m_items = items;
    Rafraichit();
}

void TListeHtml::Add(const QString &item)
{
    m_items << item;
    Rafraichit();
}

void TListeHtml::Clear()
{
    m_items.clear();
    Rafraichit();
}

QString TListeHtml::EnHtml(const QString &item)
{
    // Only the first indent counts and is cut from the text: "<IND x=20>Lire" gives a paragraph
    // with a 20px left margin holding "Lire". Other markup passes through unescaped.
    static const QRegularExpression ind(QStringLiteral("<IND\\s+x=\"?(\\d+)\"?\\s*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression img(QStringLiteral("<IMG\\s+src=\"([A-Za-z]+)\"\\s*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString texte = item;
    int marge = 0;
    const QRegularExpressionMatch m = ind.match(texte);
    if (m.hasMatch()) {
        marge = m.captured(1).toInt();
        texte.remove(m.capturedStart(), m.capturedLength());
    }
    texte.replace(img, QStringLiteral("<img src=\":/pedagogy/images/\\1.png\"> "));
    return QStringLiteral("<p style=\"margin:0; margin-left:%1px\">").arg(marge) + texte + QStringLiteral("</p>");
}

void TListeHtml::Rafraichit()
{
    QString html;
    for (const QString &i : std::as_const(m_items))
        html += EnHtml(i);
    setHtml(html);
}
