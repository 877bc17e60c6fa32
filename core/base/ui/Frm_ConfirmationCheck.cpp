/*
 * Builds a modal question that can be accepted only while its check box is ticked. The constructor
 * creates the widgets as children of the dialog, sets default texts, lays them out and connects
 * the buttons; callers may replace the question and the sentence before showing it. Valider goes
 * through btnValiderClick, which either accepts or shows a reminder, while Annuler rejects
 * directly.
 */
#include "core/base/ui/Frm_ConfirmationCheck.h"

#include "core/base/Messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// A long question wraps at this width instead of widening the dialog.
constexpr int QuestionWidth = 380;
} // namespace

TFrmConfirmationCheck::TFrmConfirmationCheck(QWidget *parent)
    : QDialog(parent), lblInfo(new QLabel(this)), Image1(new QLabel(this)), Label3(new QLabel(this)),
      cbValider(new QCheckBox(this)), btnValider(new QPushButton(this)), btnAnnuler(new QPushButton(this))
{
    setObjectName(QStringLiteral("FrmConfirmationCheck"));
    setWindowTitle(QStringLiteral("Demande de confirmation"));

    Image1->setObjectName(QStringLiteral("Image1"));
    // The size comes from the current style, so the icon matches the one in standard message
    // boxes.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));

    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setText(QStringLiteral("Attention"));
    QPalette warningColour = Label3->palette();
    warningColour.setColor(QPalette::WindowText, QColor(0xFF, 0x45, 0x00));
    Label3->setPalette(warningColour);

    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    // With the width fixed and wrapping on, a longer question can only make the label taller.
    lblInfo->setFixedWidth(QuestionWidth);

    cbValider->setObjectName(QStringLiteral("cbValider"));
    cbValider->setText(QStringLiteral("Je confirme"));

    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setText(QStringLiteral("Valider"));
    // Tab skips this button, so the keyboard cannot bring the focus to it and press it with Space;
    // a mouse click still works.
    btnValider->setFocusPolicy(Qt::ClickFocus);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnAnnuler->setText(QStringLiteral("Annuler"));
    // Enter must not answer for the user: only an explicit click on Valider confirms.
    btnValider->setAutoDefault(false);
    btnAnnuler->setAutoDefault(false);

    auto *heading = new QHBoxLayout;
    heading->addWidget(Image1);
    heading->addWidget(Label3);
    heading->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(lblInfo);
    layout->addWidget(cbValider);
    layout->addLayout(buttons);
    // Keeps the dialog at its size hint: it follows the question's height when the text is set
    // after construction, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnValider, &QPushButton::clicked, this, &TFrmConfirmationCheck::btnValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

// Without the tick the dialog stays open after the reminder, so the user can tick the box and
// press Valider again.
void TFrmConfirmationCheck::btnValiderClick()
{
    if (cbValider->isChecked())
        accept();
    else
        ShowMessage(QStringLiteral("Veuillez confirmer votre demande."));
}
