/*
 * Draws subjects as rows, each split into its own number of coloured unit cells, and lets the user
 * select a cell by mouse or arrow keys. The widget owns its rows and each row owns its units, so
 * the pointers handed out are borrowed and end with Clear. Painting, hit testing and tooltips all
 * take cell positions from RectUnite. Mouse and keyboard both change the selection through
 * Selectionne, which signals real changes only. Added rows and new dimensions pass through
 * Redimensionne.
 */
#include "shell/BulletinEvaluation.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

// Keeps a plain pointer back to the row that owns this unit.
TUniteEvaluation::TUniteEvaluation(TMatiereEvaluation *matiere, const QString &code, const QString &libelle)
    : m_matiere(matiere), m_code(code), m_libelle(libelle)
{
}

void TUniteEvaluation::SetEtat(int etat)
{
    // A value outside the range falls back to kUniteNonEvaluee instead of being clamped to the
    // nearest end. This relies on that constant being the lowest and kUniteDepassee the highest.
    m_etat = etat >= kUniteNonEvaluee && etat <= kUniteDepassee ? etat : kUniteNonEvaluee;
}

TUniteEvaluation *TMatiereEvaluation::AjouteUnite(const QString &code, const QString &libelle)
{
    // Each unit is allocated separately, so pointers returned earlier stay valid when the vector
    // grows.
    m_unites.push_back(std::make_unique<TUniteEvaluation>(this, code, libelle));
    return m_unites.back().get();
}

TUniteEvaluation *TMatiereEvaluation::Unite(int index) const
{
    return index >= 0 && index < Count() ? m_unites[size_t(index)].get() : nullptr;
}

// Compares addresses, not codes: a unit of another row, or null, gives -1.
int TMatiereEvaluation::IndexOf(const TUniteEvaluation *unite) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_unites[size_t(i)].get() == unite)
            return i;
    return -1;
}

TBulletinEvaluation::TBulletinEvaluation(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Redimensionne();
}

TBulletinEvaluation::~TBulletinEvaluation() = default;

void TBulletinEvaluation::Clear()
{
    // Listeners drop the cell pointers they held before the cells go.
    const bool avait = m_ligne >= 0 || m_unite >= 0;
    // Reset before the signal, so that a listener that asks for the selection finds none.
    m_ligne = m_unite = -1;
    if (avait)
        Q_EMIT SelectionChange(nullptr, nullptr);
    m_lignes.clear();
    Redimensionne();
}

TMatiereEvaluation *TBulletinEvaluation::AjouteMatiere(const QString &caption)
{
    // Rows are only appended, so the selected row index stays right.
    m_lignes.push_back(std::make_unique<TMatiereEvaluation>(caption));
    Redimensionne();
    return m_lignes.back().get();
}

TMatiereEvaluation *TBulletinEvaluation::Ligne(int index) const
{
    return index >= 0 && index < RowCount() ? m_lignes[size_t(index)].get() : nullptr;
}

TUniteEvaluation *TBulletinEvaluation::Unite(int ligne, int index) const
{
    const TMatiereEvaluation *matiere = Ligne(ligne);
    return matiere ? matiere->Unite(index) : nullptr;
}

void TBulletinEvaluation::SetLargeurMatiere(int largeur)
{
    m_largeurMatiere = qMax(0, largeur);
    Redimensionne();
}

void TBulletinEvaluation::SetLargeurUnites(int largeur)
{
    m_largeurUnites = qMax(0, largeur);
    Redimensionne();
}

void TBulletinEvaluation::SetHauteurLigne(int hauteur)
{
    // At least 1, because CelluleA divides by this height.
    m_hauteurLigne = qMax(1, hauteur);
    Redimensionne();
}

void TBulletinEvaluation::SetCouleurGrille(const QColor &couleur)
{
    m_couleurGrille = couleur;
    update();
}

void TBulletinEvaluation::Selectionne(int ligne, int unite)
{
    // An invalid pair clears both indexes, so the selection is either a real cell or -1 and -1,
    // never half set.
    if (!Unite(ligne, unite))
        ligne = unite = -1;
    // Selecting the same cell again emits nothing, which spares listeners a needless refresh.
    if (ligne == m_ligne && unite == m_unite)
        return;
    m_ligne = ligne;
    m_unite = unite;
    update();
    Q_EMIT SelectionChange(LigneSelectionnee(), UniteSelectionnee());
}

QRect TBulletinEvaluation::RectUnite(int ligne, int unite) const
{
    const TMatiereEvaluation *matiere = Ligne(ligne);
    // A row without units also leaves here, since every index is then too high; the divisions
    // below never see zero.
    if (!matiere || unite < 0 || unite >= matiere->Count())
        return QRect();
    // Integer edges shared by neighbours: the cells fill the area exactly.
    const int gauche = m_largeurMatiere + m_largeurUnites * unite / matiere->Count();
    // Multiplying before dividing spreads the remainder: a width of 100 over 3 units gives edges
    // at 0, 33, 66 and 100, so widths of 33, 33 and 34.
    const int droite = m_largeurMatiere + m_largeurUnites * (unite + 1) / matiere->Count();
    return QRect(gauche, ligne * m_hauteurLigne, droite - gauche, m_hauteurLigne);
}

bool TBulletinEvaluation::CelluleA(const QPoint &point, int &ligne, int &unite) const
{
    ligne = unite = -1;
    // Negative y is refused first, because integer division would round a small one to row 0.
    // Points on the subject label hit no cell.
    if (point.y() < 0 || point.x() < m_largeurMatiere || point.x() >= m_largeurMatiere + m_largeurUnites)
        return false;
    const int l = point.y() / m_hauteurLigne;
    const TMatiereEvaluation *matiere = Ligne(l);
    if (!matiere || matiere->Count() == 0)
        return false;
    for (int u = 0; u < matiere->Count(); ++u)
        if (RectUnite(l, u).contains(point)) {
            ligne = l;
            unite = u;
            return true;
        }
    return false;
}

QColor TBulletinEvaluation::CouleurEtat(int etat)
{
    switch (etat) {
    case kUniteAcquise:
        return QColor(0x8C, 0xD4, 0x7E);
    case kUniteEnCours:
        return QColor(0xFF, 0xE0, 0x66);
    case kUniteNonAcquise:
        return QColor(0xFF, 0xA0, 0x50);
    case kUniteDepassee:
        return QColor(0x6F, 0xA8, 0xDC);
    default:
        // An invalid colour means no fill; paintEvent tests for it and leaves the cell white.
        return QColor();
    }
}

QSize TBulletinEvaluation::sizeHint() const
{
    // An empty grid still takes the height of one row; the extra pixel leaves room below the last
    // one.
    return QSize(m_largeurMatiere + m_largeurUnites, qMax(1, RowCount()) * m_hauteurLigne + 1);
}

void TBulletinEvaluation::Redimensionne()
{
    setMinimumSize(sizeHint());
    // The height follows the rows exactly, while the width only grows and is never reduced here.
    resize(qMax(width(), sizeHint().width()), sizeHint().height());
    updateGeometry();
    update();
}

void TBulletinEvaluation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm(font());
    for (int l = 0; l < RowCount(); ++l) {
        const TMatiereEvaluation *matiere = Ligne(l);
        const QRect titre(0, l * m_hauteurLigne, m_largeurMatiere, m_hauteurLigne);
        p.fillRect(titre, QColor(0xEE, 0xEE, 0xF6));
        p.setPen(Qt::black);
        p.drawText(titre.adjusted(4, 2, -4, -2), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                   matiere->Caption());
        for (int u = 0; u < matiere->Count(); ++u) {
            const TUniteEvaluation *unite = matiere->Unite(u);
            const QRect cellule = RectUnite(l, u);
            if (const QColor fond = CouleurEtat(unite->Etat()); fond.isValid())
                p.fillRect(cellule, fond);
            p.setPen(Qt::black);
            const QString texte = unite->Code().isEmpty()
                                      ? unite->Libelle()
                                      : unite->Code() + QLatin1Char('\n') + unite->Libelle();
            // The text wraps in the cell, so it is cut at twice the cell width, roughly two lines.
            p.drawText(cellule.adjusted(3, 2, -3, -2), Qt::AlignCenter | Qt::TextWordWrap,
                       fm.elidedText(texte, Qt::ElideRight, cellule.width() * 2));
            if (l == m_ligne && u == m_unite) {
                p.setPen(QPen(QColor(0, 70, 160), 3));
                // The inset keeps the 3-pixel frame within the cell, clear of its neighbours.
                p.drawRect(cellule.adjusted(1, 1, -2, -2));
            }
        }
        p.setPen(m_couleurGrille);
        p.drawLine(0, titre.bottom(), m_largeurMatiere + m_largeurUnites, titre.bottom());
        // One line more than there are units: the first at the edge of the label, the others at
        // the right of each unit.
        for (int u = 0; u <= matiere->Count(); ++u) {
            const int x = u == 0 ? m_largeurMatiere : RectUnite(l, u - 1).right();
            p.drawLine(x, titre.top(), x, titre.bottom());
        }
    }
}

void TBulletinEvaluation::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    int ligne = -1, unite = -1;
    // A press outside the cells, or with another button, takes the focus but keeps the selection.
    if (event->button() != Qt::LeftButton || !CelluleA(event->position().toPoint(), ligne, unite))
        return;
    Selectionne(ligne, unite);
    // Sent even when the cell was already selected, a case in which Selectionne stays silent.
    Q_EMIT ElementClick(LigneSelectionnee(), UniteSelectionnee());
}

void TBulletinEvaluation::keyPressEvent(QKeyEvent *event)
{
    if (RowCount() == 0)
        return QWidget::keyPressEvent(event);
    int ligne = qMax(0, m_ligne);
    int unite = qMax(0, m_unite);
    switch (event->key()) {
    case Qt::Key_Left:
        --unite;
        break;
    case Qt::Key_Right:
        ++unite;
        break;
    case Qt::Key_Up:
        --ligne;
        break;
    case Qt::Key_Down:
        ++ligne;
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    // Without a selection, the first arrow key does not move: it aims at the first cell, whichever
    // arrow it is.
    if (m_ligne < 0) {
        ligne = unite = 0;
    }
    // A row that is shorter keeps the selection on its last unit; rows
    // without unit are stepped over.
    const int pas = event->key() == Qt::Key_Up ? -1 : 1;
    // With rows of 2, 0 and 3 units, Down from the first row passes the empty one and lands on the
    // third.
    while (Ligne(ligne) && Ligne(ligne)->Count() == 0)
        ligne += pas;
    // No row with units in that direction: the selection stays where it was.
    if (!Ligne(ligne))
        return;
    // The row has at least one unit here, so the bounds are valid. Left and Right stop at the ends
    // of the row and do not wrap.
    unite = qBound(0, unite, Ligne(ligne)->Count() - 1);
    Selectionne(ligne, unite);
}

bool TBulletinEvaluation::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *aide = static_cast<QHelpEvent *>(event);
        int ligne = -1, unite = -1;
        if (m_bulle && CelluleA(aide->pos(), ligne, unite)) {
            const TUniteEvaluation *u = Unite(ligne, unite);
            // Passing the cell's rectangle makes Qt hide the tip once the mouse leaves that cell.
            QToolTip::showText(aide->globalPos(), u->Code() + QStringLiteral(" : ") + u->Libelle(), this,
                               RectUnite(ligne, unite));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}
