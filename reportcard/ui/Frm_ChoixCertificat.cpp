/*
 * Lets the user tick certificates in a list of names and hands the ticked ones back.
 * SetCertificats has to fill the dialog before it is shown: it rebuilds Cases, and both
 * GetCertificats and btnValiderClick get their answer from those boxes alone. Valider closes the
 * dialog only when a box is ticked, so an accepted choice is not empty.
 */
#include "reportcard/ui/Frm_ChoixCertificat.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kCertificatGauche = 20;
constexpr int kCertificatPas = 35;
constexpr int kCertificatLargeur = 530;

} // namespace

TFrmChoixCertificat::TFrmChoixCertificat(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmChoixCertificat"));
    setWindowTitle(QStringLiteral("Choix du Certificat"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *principal = new QVBoxLayout(this);

    lblTitre = new QLabel(QStringLiteral("Certificats de qualification obtenus"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    lblTitre->setFont(gras);
    principal->addWidget(lblTitre);

    auto *consigne = new QHBoxLayout;
    lblConsigne =
        new QLabel(QStringLiteral("Veuillez cocher les certificats de qualification obtenus par "), this);
    lblConsigne->setObjectName(QStringLiteral("lblConsigne"));
    lblNomEleve = new QLabel(this);
    lblNomEleve->setObjectName(QStringLiteral("lblNomEleve"));
    lblNomEleve->setFont(gras);
    consigne->addWidget(lblConsigne);
    consigne->addWidget(lblNomEleve, 1);
    principal->addLayout(consigne);

    sbCertificat = new QScrollArea(this);
    sbCertificat->setObjectName(QStringLiteral("sbCertificat"));
    sbCertificatContenu = new QWidget;
    sbCertificat->setWidget(sbCertificatContenu);
    sbCertificat->setMinimumSize(kCertificatGauche + kCertificatLargeur + 30, 200);
    principal->addWidget(sbCertificat, 1);

    auto *boutons = ValiderAnnulerButtons(this, btnValider, btnAnnuler);
    principal->addLayout(boutons);
    connect(btnValider, &QPushButton::clicked, this, &TFrmChoixCertificat::btnValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TFrmChoixCertificat::btnAnnulerClick);
}

void TFrmChoixCertificat::SetCertificats(const QStringList &offerts, const QStringList &choisis,
                                         const QString &nomEleve)
{
    m_offerts = offerts;
    lblNomEleve->setText(nomEleve);
    // The boxes of an earlier call are destroyed, which also detaches them from
    // sbCertificatContenu; Cases is then emptied so that it keeps no dangling pointer.
    qDeleteAll(Cases);
    Cases.clear();
    QFont police(QStringLiteral("Tahoma"));
    int hauteur = 0;
    for (int i = 0; i < m_offerts.size(); ++i) {
        auto *c = new QCheckBox(m_offerts[i], sbCertificatContenu);
        c->setObjectName(QStringLiteral("cbCertificat%1").arg(i));
        c->setFont(police);
        // No layout places the boxes: box i sits at 35 * i, so the third one (i = 2) is at 70.
        c->setGeometry(kCertificatGauche, kCertificatPas * i, kCertificatLargeur, c->sizeHint().height());
        c->setChecked(choisis.contains(m_offerts[i]));
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        c->show();
        Cases.append(c);
        hauteur = kCertificatPas * i + c->height();
    }
    // The scroll area does not resize its content by itself, so the size is set from the bottom of
    // the last box; with no name offered the height is 0.
    sbCertificatContenu->resize(kCertificatGauche + kCertificatLargeur, hauteur);
}

void TFrmChoixCertificat::GetCertificats(QStringList &liste) const
{
    liste.clear();
    for (const QCheckBox *c : Cases)
        if (c->isChecked())
            liste.append(c->text());
}

int TFrmChoixCertificat::ShowModal()
{
    return ::ShowModal(*this);
}

void TFrmChoixCertificat::btnValiderClick()
{
    // One ticked box is enough. With none, the message appears and the dialog stays open.
    for (const QCheckBox *c : Cases)
        if (c->isChecked()) {
            accept();
            return;
        }
    ShowMessage(QStringLiteral("Veuillez cocher au moins un certificat de qualification"));
}

void TFrmChoixCertificat::btnAnnulerClick()
{
    reject();
}
