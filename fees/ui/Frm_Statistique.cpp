/*
 * Shows two titled tiles that split a fixed-width column into an upper and a lower half. No layout
 * manages the column, so each resize of the window goes through FormResize, which places the
 * column and both tiles by hand.
 */
#include "fees/ui/Frm_Statistique.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QFrame *TuileStatistique(QWidget *parent, const QString &nom, const QString &titre)
{
    auto *tuile = new QFrame(parent);
    tuile->setObjectName(nom);
    tuile->setFrameShape(QFrame::StyledPanel);
    tuile->setAttribute(Qt::WA_Hover);
    // Yellow under the mouse.
    tuile->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgb(240, 240, 240); }"
                                        "QFrame#%1:hover { background: yellow; }")
                             .arg(nom));
    auto *libelle = new QLabel(titre, tuile);
    QFont f = libelle->font();
    f.setBold(true);
    f.setPointSize(14);
    libelle->setFont(f);
    libelle->setAlignment(Qt::AlignCenter);
    auto *l = new QVBoxLayout(tuile);
    l->addWidget(libelle);
    return tuile;
}

} // namespace

TFrmStatistique::TFrmStatistique(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmStatistique"));
    setWindowTitle(QStringLiteral("Statistiques"));
    panColonne = new QWidget(this);
    panColonne->setObjectName(QStringLiteral("panColonne"));
    tileSMS = TuileStatistique(panColonne, QStringLiteral("tileSMS"), QStringLiteral("SMS"));
    tileCourriers =
        TuileStatistique(panColonne, QStringLiteral("tileCourriers"), QStringLiteral("Courriers"));
}

void TFrmStatistique::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TFrmStatistique::FormResize()
{
    panColonne->setGeometry(0, 0, 225, height());
    const int moitie = height() / 2;
    tileSMS->setGeometry(0, 0, 225, moitie);
    // The lower tile takes the rest rather than another half, so an odd height leaves no gap: 301
    // gives 150 above and 151 below.
    tileCourriers->setGeometry(0, moitie, 225, height() - moitie);
}
