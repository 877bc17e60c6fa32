/*
 * Builds a subject's card, a fixed-height header above a remark that takes the remaining height.
 * The header's children are placed by hand, so the setters resize their labels themselves and the
 * teachers' label is placed again whenever its text or the card's width changes. The remark's text
 * sets the height of the card. Wheel events are handed upwards from the memo and from the card, so
 * neither scrolls by itself.
 */
#include "reportcard/ui/PanelMatiere.h"

#include "reportcard/ColonnesBulletin.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// A card's wheel turns the view that holds the cards.
void PasseMoletteAuParent(QWidget *w, QWheelEvent *event)
{
    if (QWidget *p = w->parentWidget()) {
        QWheelEvent copie(event->position(), event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                          event->buttons(), event->modifiers(), event->phase(), event->inverted());
        QApplication::sendEvent(p, &copie);
    }
    // Accepted even without a parent, so that Qt does not pass the same event up by itself and
    // scroll the view twice.
    event->accept();
}

} // namespace

TMemoRemarque::TMemoRemarque(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("MemoRemarque"));
    setFrameShape(QFrame::NoFrame);
    setReadOnly(true);
    // No scroll bar is needed, as SetRemarque sizes the card to its text.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TMemoRemarque::wheelEvent(QWheelEvent *event)
{
    PasseMoletteAuParent(this, event);
}

TPanelMatiere::TPanelMatiere(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelMatiere"));
    // The card is not shown yet, so Qt holds the resize event back until it is. That matters
    // because resizeEvent moves lblProfesseurs, which is created further down.
    resize(400, 90);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setFont(QFont(QStringLiteral("Tahoma")));

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(1, 1, 1, 1);
    colonne->setSpacing(0);

    Entete = new QWidget(this);
    Entete->setObjectName(QStringLiteral("Entete"));
    Entete->setFixedHeight(kHauteurEntete);
    Entete->setAutoFillBackground(true);
    colonne->addWidget(Entete);

    Bande = new QFrame(Entete);
    Bande->setObjectName(QStringLiteral("Bande"));
    Bande->setGeometry(0, 0, 9, kHauteurEntete);
    Bande->setAutoFillBackground(true);

    lblMatiere = new QLabel(Entete);
    lblMatiere->setObjectName(QStringLiteral("lblMatiere"));
    QFont gras = font();
    gras.setBold(true);
    lblMatiere->setFont(gras);
    lblMatiere->move(15, 5);

    lblProfesseurs = new QLabel(Entete);
    lblProfesseurs->setObjectName(QStringLiteral("lblProfesseurs"));
    lblProfesseurs->setAlignment(Qt::AlignRight | Qt::AlignTop);

    lblCote = new QLabel(Entete);
    lblCote->setObjectName(QStringLiteral("lblCote"));
    lblCote->setFont(gras);
    lblCote->move(15, 25);

    auto *corps = new QWidget(this);
    corps->setObjectName(QStringLiteral("Corps"));
    corps->setAutoFillBackground(true);
    corps->setPalette(p);
    auto *marges = new QHBoxLayout(corps);
    marges->setContentsMargins(10, 5, 5, 5);
    Memo = new TMemoRemarque(corps);
    Memo->setFont(font());
    marges->addWidget(Memo);
    colonne->addWidget(corps, 1);

    // Comes last because it reads or changes the palettes of Entete, Bande and lblCote, which must
    // exist by then.
    SetStatut(0);
}

void TPanelMatiere::SetMatiere(const QString &texte)
{
    lblMatiere->setText(texte);
    lblMatiere->adjustSize();
}

void TPanelMatiere::SetProfesseurs(const QString &texte)
{
    lblProfesseurs->setText(texte);
    lblProfesseurs->adjustSize();
    // The label has a new width, so its left edge must move to keep the right edge in place.
    PlaceProfesseurs();
}

void TPanelMatiere::SetCote(const QString &texte)
{
    lblCote->setText(texte);
    lblCote->adjustSize();
}

void TPanelMatiere::SetRemarque(const QString &texte)
{
    Memo->setPlainText(texte);
    // An empty document still has one block, so an empty remark keeps the height of one line. With
    // three blocks and a line height of 14, the card becomes 3 * 14 + 45 + 20 = 107 pixels high.
    const int lignes = qMax(1, Memo->document()->blockCount());
    const int hauteurLigne = QFontMetrics(Memo->font()).height();
    resize(width(), lignes * hauteurLigne + kHauteurEntete + 20);
}

void TPanelMatiere::SetStatut(int statut)
{
    // Starting from the header's own background makes the stripe blend into it for status 0 and
    // for a value outside 1 to 3.
    QColor couleur = Entete->palette().color(QPalette::Window);
    switch (statut) {
    case 1:
        couleur = ColonnesBulletin::CouleurWindows(255);
        break;
    case 2:
        couleur = ColonnesBulletin::CouleurWindows(33023);
        break;
    case 3:
        couleur = ColonnesBulletin::CouleurWindows(52736);
        break;
    default:
        break;
    }
    QPalette p = Bande->palette();
    p.setColor(QPalette::Window, couleur);
    Bande->setPalette(p);
    QPalette pc = lblCote->palette();
    pc.setColor(QPalette::WindowText, statut == 1 ? QColor(Qt::red) : QColor(Qt::black));
    lblCote->setPalette(pc);
}

void TPanelMatiere::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    PlaceProfesseurs();
}

void TPanelMatiere::wheelEvent(QWheelEvent *event)
{
    PasseMoletteAuParent(this, event);
}

void TPanelMatiere::PlaceProfesseurs()
{
    // Keeps the label's right edge 10 pixels inside the card's width: a 120-pixel label in a
    // 400-pixel card starts at x = 270.
    lblProfesseurs->move(width() - 10 - lblProfesseurs->width(), 5);
}
