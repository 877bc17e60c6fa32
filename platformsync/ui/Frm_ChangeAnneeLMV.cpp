/*
 * Builds the warning shown before a new school year is started on the platform, and withholds its
 * acceptance until the box is ticked. The constructor lays out the widgets and wires both buttons
 * to the dialog's slots; accept() then tests the box. Nothing here contacts the platform: the
 * caller acts on the dialog's result.
 */
#include "platformsync/ui/Frm_ChangeAnneeLMV.h"

#include "core/base/Messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kChangeAnneeLargeur = 420;
} // namespace

TFrmChangeAnneeLMV::TFrmChangeAnneeLMV(QWidget *parent)
    : QDialog(parent), Image1(new QLabel(this)), Label3(new QLabel(this)), Label2(new QLabel(this)),
      cbValider(new QCheckBox(this)), btnValider(new QPushButton(this)), btnAnnuler(new QPushButton(this))
{
    setObjectName(QStringLiteral("FrmChangeAnneeLMV"));
    setWindowTitle(QStringLiteral("Changement d'année scolaire sur Lumeval"));

    Image1->setObjectName(QStringLiteral("Image1"));
    const int taille = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(taille));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setText(QStringLiteral("Avertissement"));
    // The palette is changed on a copy and set back, so only the text colour of this label
    // differs.
    QPalette avertissement = Label3->palette();
    avertissement.setColor(QPalette::WindowText, QColor(0xFF, 0x45, 0x00));
    Label3->setPalette(avertissement);

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    // A wrapped label has no natural width; fixing it at 420 pixels lets its height follow from
    // the text.
    Label2->setFixedWidth(kChangeAnneeLargeur);
    Label2->setText(
        QStringLiteral("Le changement d'année scolaire sur Lumeval va démarrer une nouvelle année sur la "
                       "plateforme. Vos documents, votre agenda et votre messagerie ne seront pas affectés "
                       "par cette clôture."));

    cbValider->setObjectName(QStringLiteral("cbValider"));
    cbValider->setText(QStringLiteral("Je confirme le changement d'année sur Lumeval"));

    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setText(QStringLiteral("Valider"));
    btnValider->setDefault(true);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnAnnuler->setText(QStringLiteral("Annuler"));
    // Without this, Annuler would become the default button on taking the focus, and Enter would
    // cancel.
    btnAnnuler->setAutoDefault(false);

    auto *entete = new QHBoxLayout;
    entete->addWidget(Image1);
    entete->addWidget(Label3);
    entete->addStretch();
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(entete);
    layout->addWidget(Label2);
    layout->addWidget(cbValider);
    layout->addLayout(boutons);
    // The window keeps the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnValider, &QPushButton::clicked, this, &TFrmChangeAnneeLMV::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

// When the box is unticked the base accept() is not reached, so the dialog stays open after the
// warning and the user can tick and retry.
void TFrmChangeAnneeLMV::accept()
{
    if (!cbValider->isChecked()) {
        ShowWarning(QStringLiteral("Veuillez confirmer votre demande."));
        return;
    }
    QDialog::accept();
}
