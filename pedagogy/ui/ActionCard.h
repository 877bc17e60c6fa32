#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QImage;

// A clickable card: a rounded panel with an icon area on the left, a bold
// title over a grey subtitle and a chevron on the right; it changes colour
// under the mouse and when selected. The click fires on the press.
class TActionCard : public QWidget
{
    Q_OBJECT

public:
    explicit TActionCard(QWidget *parent = nullptr);
    ~TActionCard() override;

    QString Title() const { return m_title; }
    void SetTitle(const QString &value);
    QString SubTitle() const { return m_subTitle; }
    void SetSubTitle(const QString &value);
    const QPixmap &Icon() const { return m_icon; }
    void SetIcon(const QPixmap &value);
    // A null image changes nothing.
    void SetIconPNG(const QImage *png);

    QColor BackColor() const { return m_backColor; }
    void SetBackColor(const QColor &value);
    QColor CardColor() const { return m_cardColor; }
    void SetCardColor(const QColor &value);
    QColor IconBackColor() const { return m_iconBackColor; }
    void SetIconBackColor(const QColor &value);
    QColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const QColor &value);
    QColor TitleColor() const { return m_titleColor; }
    void SetTitleColor(const QColor &value);
    QColor SubTitleColor() const { return m_subTitleColor; }
    void SetSubTitleColor(const QColor &value);
    QColor ArrowColor() const { return m_arrowColor; }
    void SetArrowColor(const QColor &value);
    QColor HoverColor() const { return m_hoverColor; }
    void SetHoverColor(const QColor &value);
    QColor SelectedColor() const { return m_selectedColor; }
    void SetSelectedColor(const QColor &value);
    QColor SelectedBorderColor() const { return m_selectedBorderColor; }
    void SetSelectedBorderColor(const QColor &value);
    // At least 2.
    int CornerRadius() const { return m_cornerRadius; }
    void SetCornerRadius(int value);
    // At least 20.
    int IconAreaWidth() const { return m_iconAreaWidth; }
    void SetIconAreaWidth(int value);
    bool Selected() const { return m_selected; }
    void SetSelected(bool value);

    bool Hovered() const { return m_hover; }
    // Paints done since creation.
    int PaintCount() const { return m_paintCount; }
    // Where the icon is drawn for the current size.
    QPoint IconPosition() const;

Q_SIGNALS:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    template <class T> void Change(T &field, const T &value);

    QString m_title;
    QString m_subTitle;
    QPixmap m_icon;
    QColor m_backColor;
    QColor m_cardColor;
    QColor m_iconBackColor;
    QColor m_borderColor;
    QColor m_titleColor;
    QColor m_subTitleColor;
    QColor m_arrowColor;
    QColor m_hoverColor;
    QColor m_selectedColor;
    QColor m_selectedBorderColor;
    int m_cornerRadius = 10;
    int m_iconAreaWidth = 34;
    bool m_selected = false;
    bool m_hover = false;
    int m_paintCount = 0;
};
