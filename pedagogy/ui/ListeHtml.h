#pragma once

// A list of short marked-up items: "<BR>", "<B>", "<FONT color>", an indent
// "<IND x=...>" (pixels from the left) and the named pictures "<IMG src=...>".

#include <QStringList>
#include <QTextBrowser>

class TListeHtml : public QTextBrowser
{
public:
    explicit TListeHtml(QWidget *parent = nullptr);

    void SetItems(const QStringList &items);
    void Add(const QString &item);
    void Clear();
    const QStringList &Items() const { return m_items; }

    // One item as rich text: the indent becomes a left margin, a named
    // picture its resource.
    static QString EnHtml(const QString &item);

private:
    void Rafraichit();
    QStringList m_items;
};
