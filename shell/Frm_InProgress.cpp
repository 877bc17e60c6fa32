/*
 * Shows the progress of a task that runs on the calling thread and lets the user ask it to stop.
 * SetTitle, SetTexts and SetProgress change the widgets, then run the pending events, during which
 * a click can enter Cancel. Cancel just raises a flag that is never lowered again, so the task has
 * to read Cancelled() between its steps.
 */
#include "shell/Frm_InProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFrmInProgress::TFrmInProgress(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::WindowTitleHint)
{
    setWindowModality(Qt::NonModal);
    setMinimumWidth(420);
    lblHeading = new QLabel(this);
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);
    lblText1 = new QLabel(this);
    lblText2 = new QLabel(this);
    pbProgress = new QProgressBar(this);
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmInProgress::Cancel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(lblText1);
    layout->addWidget(lblText2);
    layout->addWidget(pbProgress);
    layout->addLayout(buttons);
}

TFrmInProgress::~TFrmInProgress() = default;

void TFrmInProgress::SetTitle(const QString &title, const QString &heading)
{
    setWindowTitle(title);
    lblHeading->setText(heading);
    lblHeading->setVisible(!heading.isEmpty());
    QCoreApplication::processEvents();
}

void TFrmInProgress::SetTexts(const QString &text1, const QString &text2)
{
    lblText1->setText(text1);
    lblText2->setText(text2);
    QCoreApplication::processEvents();
}

// With a maximum of 0 or less the range becomes 0 to 1 at value 0, because QProgressBar shows its
// busy animation for a range of 0 to 0. Position 12 of 10 is shown as 10.
void TFrmInProgress::SetProgress(int position, int maximum)
{
    pbProgress->setRange(0, std::max(maximum, 1));
    pbProgress->setValue(maximum > 0 ? std::clamp(position, 0, maximum) : 0);
    QCoreApplication::processEvents();
}

void TFrmInProgress::Cancel()
{
    m_cancelled = true;
    btnCancel->setEnabled(false);
}

void TFrmInProgress::closeEvent(QCloseEvent *event)
{
    // Closing the window is a Cancel: the task ends at its next step.
    Cancel();
    // Ignored, so the window stays on screen while the task finishes its step.
    event->ignore();
}
