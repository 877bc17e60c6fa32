/*
 * Draws a coloured evaluation button and handles its group without a QButtonGroup. A click reaches
 * nextCheckState, which goes through SetDown to raise the neighbours, so clicks and calls from
 * code follow the same rule. The colours come from the unit grid, which keeps both displays alike.
 */
#include "shell/EvaluationButton.h"

#include "shell/BulletinEvaluation.h"

#include <QPainter>

TEvaluationButton::TEvaluationButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TEvaluationButton::SetEtat(TEtatEvaluation etat)
{
    m_etat = etat;
    update();
}

void TEvaluationButton::SetGroupIndex(int groupe)
{
    m_groupe = groupe;
    setCheckable(groupe != 0);
    if (groupe == 0)
        setChecked(false);
}

void TEvaluationButton::SetDown(bool enfonce)
{
    if (m_groupe == 0)
        return;
    // The others are raised before this one goes down, so two buttons of the group are not down
    // together. Only direct children of the same parent are searched; the same index under another
    // parent is another group.
    if (enfonce && parentWidget())
        for (auto *autre : parentWidget()->findChildren<TEvaluationButton *>(Qt::FindDirectChildrenOnly))
            if (autre != this && autre->m_groupe == m_groupe)
                autre->setChecked(false);
    setChecked(enfonce);
}

// Qt calls this on a click before it emits clicked, so a slot already reads the new Down. A click
// on the down button changes nothing unless all-up is allowed.
void TEvaluationButton::nextCheckState()
{
    if (m_groupe == 0)
        return;
    if (isChecked()) {
        if (m_toutLeve)
            setChecked(false);
    } else {
        SetDown(true);
    }
}

void TEvaluationButton::SetPicture(const QPixmap &image)
{
    m_image = image;
    update();
}

QColor TEvaluationButton::CouleurEtat(TEtatEvaluation etat, bool enfonce)
{
    // Indexed by TEtatEvaluation, so the order must follow that enum: eeOrange, 0, gives
    // kUniteNonAcquise, which is 3 in the grid.
    static constexpr int kNiveaux[] = {kUniteNonAcquise, kUniteEnCours, kUniteAcquise, kUniteDepassee};
    const QColor base = TBulletinEvaluation::CouleurEtat(kNiveaux[etat]);
    // Up buttons are a pale shade of their colour: the pressed one stands out.
    return enfonce ? base : base.lighter(150);
}

QSize TEvaluationButton::sizeHint() const
{
    return QSize(80, 80);
}

void TEvaluationButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enfonce = isChecked() || isDown();
    const QRectF cadre = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(enfonce ? QColor(40, 40, 40) : QColor(150, 150, 150), enfonce ? 2 : 1));
    p.setBrush(CouleurEtat(m_etat, enfonce));
    p.drawRoundedRect(cadre, 6, 6);
    QRect zoneTexte = rect().adjusted(4, 4, -4, -4);
    if (!m_image.isNull()) {
        // On an 80 x 80 button the picture's box is 68 without a caption and 40 with one; a square
        // picture then leaves the caption the space from 46 down.
        const int cote = text().isEmpty() ? qMin(width(), height()) - 12 : qMin(width(), height()) / 2;
        const QPixmap image = m_image.scaled(cote, cote, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const int haut = text().isEmpty() ? (height() - image.height()) / 2 : 6;
        p.drawPixmap((width() - image.width()) / 2, haut, image);
        zoneTexte.setTop(haut + image.height());
    }
    p.setPen(Qt::black);
    p.setFont(font());
    p.drawText(zoneTexte, Qt::AlignCenter | Qt::TextWordWrap, text());
}
