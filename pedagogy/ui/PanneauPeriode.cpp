/*
 * Builds one scrolling column by appending widgets at computed positions, without a layout. Each
 * Add method asks ContentBottom where the content ends, places its widgets below that point and
 * lets AjusteContenu enlarge the content. Widths are fixed when a widget is added, so a column
 * that changes width has to be cleared and filled again for its texts to wrap anew. Memos pass the
 * wheel up to the scroll box and report through OnExit when they lose the focus or when Clear
 * finds unsaved typing.
 */
#include "pedagogy/ui/PanneauPeriode.h"

#include "pedagogy/ArrangementPanneaux.h"

#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

TScrollBoxMouse::TScrollBoxMouse(QWidget *parent) : QScrollArea(parent) {}

void TScrollBoxMouse::DefileMolette(int delta)
{
    // Only the sign of delta matters: 120 and 240 both move up by 90 pixels. The scroll bar clamps
    // the value to its range, so the ends need no test here.
    QScrollBar *barre = verticalScrollBar();
    barre->setValue(barre->value() + (delta > 0 ? -PasMolette : PasMolette));
}

void TScrollBoxMouse::enterEvent(QEnterEvent *event)
{
    // Taking the focus also takes it from a memo being edited in another column, whose OnExit then
    // runs.
    setFocus();
    QScrollArea::enterEvent(event);
}

void TScrollBoxMouse::wheelEvent(QWheelEvent *event)
{
    DefileMolette(event->angleDelta().y());
    event->accept();
}

TMemoNotSroll::TMemoNotSroll(QWidget *parent) : QPlainTextEdit(parent) {}

void TMemoNotSroll::wheelEvent(QWheelEvent *event)
{
    // The box is not the direct parent: the memo sits in the content widget, itself inside the
    // scroll area's viewport. The dynamic_cast is needed because TScrollBoxMouse has no Q_OBJECT
    // for qobject_cast to use.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *boite = dynamic_cast<TScrollBoxMouse *>(w)) {
            boite->DefileMolette(event->angleDelta().y());
            event->accept();
            return;
        }
    // Outside such a box the ignored event goes on to the parent widget.
    event->ignore();
}

void TMemoNotSroll::focusOutEvent(QFocusEvent *event)
{
    // The editor finishes its own handling before the callback runs. Any loss of focus comes here,
    // whether or not the text changed, so the handler must cope with unchanged text.
    QPlainTextEdit::focusOutEvent(event);
    if (OnExit)
        OnExit(this);
}

TCouleursPeriode CouleursPeriode(int periode)
{
    switch (periode) {
    case 2:
        return {QColor(102, 135, 189), QColor(188, 232, 241), QColor(217, 237, 247)};
    case 3:
        return {QColor(146, 140, 255), QColor(230, 229, 248), QColor(230, 229, 255)};
    // Period 1, and any number other than 2 or 3.
    default:
        return {QColor(90, 139, 94), QColor(204, 235, 216), QColor(216, 240, 223)};
    }
}

namespace {

QWidget *PanneauRectangle(QWidget *parent, const QColor &fond, const QColor &bord)
{
    auto *w = new QFrame(parent);
    w->setAutoFillBackground(true);
    w->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border: 1px solid %2; }").arg(fond.name(), bord.name()));
    return w;
}

// Wingdings has no place on the workstations; its two bullets are drawn with
// the Unicode characters they show.
const QString kPuceRonde = QStringLiteral("\u25C9");
const QString kPuceCarree = QStringLiteral("\u25A1");

} // namespace

TPanneauPeriode::TPanneauPeriode(QWidget *owner, const QColor &titre, const QColor &bordure,
                                 const QColor &bande)
    : QFrame(owner), m_bordure(bordure), m_bande(bande)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    m_band = PanneauRectangle(this, bande, bordure);
    m_gauche = PanneauRectangle(this, bordure, bordure);
    m_droite = PanneauRectangle(this, bordure, bordure);
    m_bas = PanneauRectangle(this, bordure, bordure);
    m_titre = new QLabel(this);
    m_titre->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Tahoma"), 10);
    f.setBold(true);
    m_titre->setFont(f);
    m_titre->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; }").arg(titre.name(), bande.name()));
    m_titre->move(24, 16);
    m_scroll = new TScrollBoxMouse(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contenu = new QWidget;
    m_contenu->setAutoFillBackground(true);
    m_contenu->setPalette(p);
    // The scroll area takes ownership of the content widget.
    m_scroll->setWidget(m_contenu);
    // AjusteContenu sets the content's size by hand; a resizable widget would be sized by the
    // scroll area instead.
    m_scroll->setWidgetResizable(false);
    m_scroll->setPalette(p);
}

void TPanneauPeriode::SetTitle(const QString &text)
{
    m_titre->setText(text);
    // No layout sizes this label, so it must be fitted again to each new text.
    m_titre->adjustSize();
}

QString TPanneauPeriode::Title() const
{
    return m_titre->text();
}

void TPanneauPeriode::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int w = width(), h = height();
    // In a panel of 300 by 500, the band takes the top 48 pixels, the side lines run from there
    // down, and the scroll box gets 298 by 451 at (1, 48). That leaves one pixel on each side and
    // the bottom line at 499.
    m_band->setGeometry(0, 0, w, 48);
    m_gauche->setGeometry(0, 48, 1, h - 48);
    m_droite->setGeometry(w - 1, 48, 1, h - 48);
    m_bas->setGeometry(0, h - 1, w, 1);
    // The title is a sibling of the band, not its child, so it has to stay above it in the
    // stacking order.
    m_titre->raise();
    m_scroll->setGeometry(1, 48, qMax(0, w - 2), qMax(0, h - 49));
    AjusteContenu();
}

// Taken from the panel, whose resize may not have reached the scroll box
// while it is hidden.
int TPanneauPeriode::LargeurContenu() const
{
    return qMax(0, width() - 2);
}

void TPanneauPeriode::AjusteContenu()
{
    // The 10 pixels leave a margin under the last widget. Only the content itself is resized here;
    // its children keep their places and widths.
    m_contenu->resize(qMax(0, m_scroll->viewport()->width()), ContentBottom() + 10);
}

int TPanneauPeriode::ContentBottom() const
{
    const QWidget *bas = nullptr;
    // On equal tops the later child wins. A bullet and its text share a top and the text is added
    // second, so with a bullet 15 high and a text 45 high, both at 40, the result is 85 and not
    // 55.
    for (const QObject *o : m_contenu->children()) {
        const auto *w = qobject_cast<const QWidget *>(o);
        if (w && (!bas || w->y() >= bas->y()))
            bas = w;
    }
    return bas ? bas->y() + bas->height() : 0;
}

QLabel *TPanneauPeriode::AddLabel(int left, int top, int width, const QString &text, bool bold, int size,
                                  const QColor &colour, bool wrap)
{
    auto *l = new QLabel(m_contenu);
    l->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Tahoma"), size);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colour.name()));
    l->setText(text);
    l->setWordWrap(wrap);
    l->move(left, top);
    // The given width counts only for wrapped text, with a floor of 20 pixels, and the height is
    // what the wrapped lines need. Otherwise the label takes its natural size and the width is
    // ignored.
    if (wrap) {
        const int largeur = qMax(20, width);
        l->resize(largeur, l->heightForWidth(largeur));
    } else {
        l->adjustSize();
    }
    // A child added to a parent already on screen stays hidden until it is shown.
    l->show();
    AjusteContenu();
    return l;
}

void TPanneauPeriode::AddSection(const QPixmap &picture, const QString &text)
{
    const int top = ContentBottom() + 10;
    auto *section = new QFrame(m_contenu);
    section->setAutoFillBackground(true);
    QPalette p = section->palette();
    p.setColor(QPalette::Window, QColor(248, 247, 241));
    section->setPalette(p);
    section->setGeometry(0, top, qMax(0, LargeurContenu() - 18), 40);
    auto *image = new QLabel(section);
    image->setTextFormat(Qt::PlainText);
    image->setPixmap(picture);
    image->setGeometry(8, 4, 32, 32);
    m_sectionLabel = new QLabel(section);
    m_sectionLabel->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Tahoma"), 8);
    f.setBold(true);
    m_sectionLabel->setFont(f);
    m_sectionLabel->setStyleSheet(QStringLiteral("QLabel { color: rgb(105,105,105); }"));
    m_sectionLabel->setText(text);
    m_sectionLabel->adjustSize();
    m_sectionLabel->move(50, 11);
    section->show();
    m_section = section;
    AjusteContenu();
}

void TPanneauPeriode::AddTitledText(const QString &title, const QString &text)
{
    AddLabel(5, ContentBottom() + 10, 0, title, true, 8, QColor(Qt::darkGreen), false);
    // ContentBottom is read again and now includes the title. If the content ended at 100 and the
    // title is 13 high, the title goes to 110 and the text to 128.
    AddLabel(15, ContentBottom() + 5, LargeurContenu() - 35, text, false, 8, Qt::black, true);
}

void TPanneauPeriode::AddBulletLine(const QString &bullet, const QColor &bulletColour, const QString &text)
{
    // Read once for both labels: a second reading after the bullet would put the text below it
    // instead of beside it.
    const int top = ContentBottom() + 10;
    QLabel *puce = AddLabel(15, top, 0, bullet, false, 9, bulletColour, false);
    // The bullet ends at 25, clear of the text that starts at 30.
    puce->setFixedWidth(10);
    AddLabel(30, top, LargeurContenu() - 50, text, false, 8, Qt::black, true);
}

void TPanneauPeriode::AddBullet(const QString &text)
{
    AddBulletLine(kPuceRonde, Qt::gray, text);
}

void TPanneauPeriode::AddBulletList(const QString &title, const QStringList &items)
{
    AddLabel(5, ContentBottom() + 10, 0, title, true, 8, QColor(Qt::darkGreen), false);
    for (const QString &item : items)
        AddBulletLine(kPuceRonde, Qt::red, item);
}

void TPanneauPeriode::AddGroupedList(const QString &title, const QStringList &items)
{
    AddLabel(5, ContentBottom() + 10, 0, title, true, 8, QColor(Qt::darkGreen), false);
    for (const TLigneGroupee &ligne : LignesGroupees(items)) {
        if (ligne.Groupe)
            AddLabel(15, ContentBottom() + 10, LargeurContenu() - 35, ligne.Texte, false, 8,
                     QColor(Qt::darkGreen), true);
        else
            AddBulletLine(kPuceCarree, Qt::gray, ligne.Texte);
    }
}

TMemoNotSroll *TPanneauPeriode::AddMemo(const QString &text, int tag)
{
    const int top = ContentBottom() + 10;
    const int largeur = qMax(20, LargeurContenu() - 55);
    auto *cadre = new QFrame(m_contenu);
    cadre->setStyleSheet(QStringLiteral("QFrame { border: 1px solid silver; }"));
    // One pixel larger than the memo on each side, so that only the border shows around it. Its
    // top is one pixel higher too, so ContentBottom picks the memo.
    cadre->setGeometry(14, top - 1, largeur + 2, 62);
    cadre->lower();
    cadre->show();
    auto *memo = new TMemoNotSroll(m_contenu);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFont(QFont(QStringLiteral("Tahoma"), 8));
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setPlainText(text);
    // Clear saves only memos whose document is marked modified, so the initial text must not count
    // as typing.
    memo->document()->setModified(false);
    memo->setGeometry(15, top, largeur, 60);
    memo->Tag = tag;
    memo->OnExit = OnMemoExit;
    memo->show();
    AjusteContenu();
    return memo;
}

void TPanneauPeriode::Clear()
{
    // Direct children only: deleting a section deletes its own labels with it, and listing those
    // too would delete them twice.
    const QList<QWidget *> enfants = m_contenu->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // A text typed and not left yet is saved before its memo goes.
    for (QWidget *w : enfants)
        if (auto *memo = dynamic_cast<TMemoNotSroll *>(w);
            memo && memo->document()->isModified() && memo->OnExit) {
            memo->document()->setModified(false);
            memo->OnExit(memo);
        }
    for (QWidget *w : enfants)
        delete w;
    // Both pointed into the widgets just deleted, and LastSectionLabel would hand out a dangling
    // pointer.
    m_section = nullptr;
    m_sectionLabel = nullptr;
    AjusteContenu();
}
