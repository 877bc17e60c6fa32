#include "shell/Frm_Splash.h"

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TFrmSplash::TFrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), lblTitre(new QLabel(this)),
      lblStatus(new QLabel(this))
{
    setObjectName(QStringLiteral("FrmSplash"));
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    lblTitre->setText(QStringLiteral("QUIO"));
    lblTitre->setAlignment(Qt::AlignCenter);
    QFont titre = lblTitre->font();
    titre.setPointSize(28);
    titre.setBold(true);
    lblTitre->setFont(titre);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);

    auto *cadre = new QFrame(this);
    cadre->setFrameShape(QFrame::Box);
    auto *interieur = new QVBoxLayout(cadre);
    interieur->addWidget(lblTitre);
    interieur->addWidget(lblStatus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cadre);
    setFixedSize(360, 160);
}

void TFrmSplash::SetStatus(const QString &text)
{
    lblStatus->setText(text);
    lblStatus->repaint();
    QCoreApplication::processEvents();
}
