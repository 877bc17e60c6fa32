#include "shell/Frm_State.h"

#include "shell/Frm_Main.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TFrmState::TFrmState(QWidget *over)
    : QWidget(over ? over->window() : TFrmMain::Instance(), Qt::Tool | Qt::WindowStaysOnTopHint),
      lblCaption(new QLabel(this)), lblExplication(new QLabel(this)), pbProgress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("FrmState"));
    setWindowTitle(QStringLiteral("QUIO"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblExplication->setObjectName(QStringLiteral("lblExplication"));
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    QFont bold = lblCaption->font();
    bold.setBold(true);
    lblCaption->setFont(bold);
    lblExplication->setWordWrap(true);
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblCaption);
    layout->addWidget(lblExplication);
    layout->addWidget(pbProgress);
    setFixedWidth(360);
}

TFrmState::~TFrmState() = default;

void TFrmState::SetMessages(const QString &caption, const QString &explanation)
{
    lblCaption->setText(caption);
    lblExplication->setText(explanation);
    QCoreApplication::processEvents();
}

void TFrmState::SetProgress(int position, int maximum, const QString &text)
{
    pbProgress->setRange(0, maximum > 0 ? maximum : 1);
    pbProgress->setValue(maximum > 0 ? qBound(0, position, maximum) : 0);
    pbProgress->setFormat(text.isEmpty() ? QStringLiteral("%p %") : text);
    QCoreApplication::processEvents();
}

void TFrmState::showEvent(QShowEvent *event)
{
    PlaceOver();
    QWidget::showEvent(event);
}

// Centred over its window, or over the screen without one.
void TFrmState::PlaceOver()
{
    adjustSize();
    const QWidget *over = parentWidget();
    const QRect area = over ? over->frameGeometry() : QRect();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}
