#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStringList>

#include <functional>

class QLabel;

// A content area whose wheel moves it by a fixed step and that takes the
// keyboard focus when the mouse enters it.
class TScrollBoxMouse : public QScrollArea
{
public:
    static constexpr int PasMolette = 90;

    explicit TScrollBoxMouse(QWidget *parent = nullptr);
    // Up one step for a positive delta, down one step otherwise.
    void DefileMolette(int delta);

protected:
    void enterEvent(QEnterEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

// A memo that hands the wheel to the TScrollBoxMouse holding it, so the
// column scrolls whatever is under the mouse.
class TMemoNotSroll : public QPlainTextEdit
{
public:
    explicit TMemoNotSroll(QWidget *parent = nullptr);

    int Tag = 0;
    std::function<void(TMemoNotSroll *)> OnExit;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

struct TCouleursPeriode
{
    QColor Titre;
    QColor Bordure;
    QColor Bande;
};
// The colours of period 1, 2 or 3.
TCouleursPeriode CouleursPeriode(int periode);

// One report-card period's column: a coloured title band over a scrolling
// content to which sections, texts, bullets and memos are appended top to
// bottom. Every text is shown as plain text.
class TPanneauPeriode : public QFrame
{
public:
    TPanneauPeriode(QWidget *owner, const QColor &titre, const QColor &bordure, const QColor &bande);

    void SetTitle(const QString &text);
    QString Title() const;
    // Bottom of the content control with the greatest top (the last of
    // them in the content's order); 0 when the content is empty.
    int ContentBottom() const;

    void AddSection(const QPixmap &picture, const QString &text);
    void AddTitledText(const QString &title, const QString &text);
    void AddBullet(const QString &text);
    void AddBulletList(const QString &title, const QStringList &items);
    // Items "group;text 1;text 2": the group shown when it changes, each
    // non-blank text as a bullet line.
    void AddGroupedList(const QString &title, const QStringList &items);
    TMemoNotSroll *AddMemo(const QString &text, int tag);
    void Clear();

    // Given to every memo created afterwards.
    std::function<void(TMemoNotSroll *)> OnMemoExit;

    TScrollBoxMouse *ScrollBox() const { return m_scroll; }
    QWidget *Content() const { return m_contenu; }
    QLabel *LastSectionLabel() const { return m_sectionLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *AddLabel(int left, int top, int width, const QString &text, bool bold, int size,
                     const QColor &colour, bool wrap);
    void AddBulletLine(const QString &bullet, const QColor &bulletColour, const QString &text);
    void AjusteContenu();
    int LargeurContenu() const;

    QColor m_bordure;
    QColor m_bande;
    QWidget *m_band;
    QWidget *m_gauche;
    QWidget *m_droite;
    QWidget *m_bas;
    QLabel *m_titre;
    TScrollBoxMouse *m_scroll;
    QWidget *m_contenu;
    QWidget *m_section = nullptr;
    QLabel *m_sectionLabel = nullptr;
};
