/*
 * Lays out one label and one panel of radio buttons per certificate row, all at fixed pixel
 * positions. Each row has its own panel because radio buttons exclude one another within a parent.
 */
#include "reportcard/ui/LignesCertificats.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QWidget>

void ConstruitLignesCertificats(QWidget *contenu, const QList<TLigneCertificat> &lignes,
                               const std::function<void(QRadioButton *)> &clic)
{
    int rang = 0;
    for (const TLigneCertificat &ligne : lignes) {
        // Counted from 1: the first label sits at y = 5, the second at y = 30.
        ++rang;
        auto *nom = new QLabel(NomTypeCertificatPanneau(ligne.Type), contenu);
        nom->setObjectName(QStringLiteral("lblCertificat%1").arg(ligne.Type));
        nom->setGeometry(5, 25 * rang - 20, 450, 16);
        nom->show();
        auto *panneau = new QWidget(contenu);
        panneau->setObjectName(QStringLiteral("PanCertificat%1").arg(ligne.Type));
        // The click handler receives only the button; its tag gives the result and its parent's
        // tag the certificate type.
        panneau->setProperty("tag", ligne.Type);
        panneau->setGeometry(145, 25 * rang - 22, 305, 18);
        int k = 0;
        for (const TBoutonCertificat &b : ligne.Boutons) {
            auto *radio = new QRadioButton(LibelleResultatCertificat(b.Resultat), panneau);
            radio->setObjectName(QStringLiteral("rbCertificat%1_%2").arg(ligne.Type).arg(b.Resultat));
            radio->setProperty("tag", b.Resultat);
            radio->setGeometry(87 * k + 1, 1, 130, 16);
            QFont police(QStringLiteral("Tahoma"));
            police.setBold(true);
            radio->setFont(police);
            QPalette palette = radio->palette();
            palette.setColor(QPalette::WindowText, CouleurResultatCertificat(b.Resultat));
            radio->setPalette(palette);
            radio->setChecked(b.Coche);
            radio->setEnabled(b.Actif);
            radio->setVisible(b.Visible);
            // The callback is captured by value, so it outlives the caller's reference; the
            // connection ends with the button.
            QObject::connect(radio, &QRadioButton::clicked, radio, [clic, radio] { clic(radio); });
            ++k;
        }
        // The buttons overlap by design; the panel grows to the last one.
        panneau->resize(qMax(305, 87 * (k - 1) + 131), 18);
        panneau->show();
    }
    // Wide enough for a button at k = 17: 145 + 1479 + 131 = 1755. With no rows the height is 10.
    contenu->resize(qMax(460, 145 + 87 * 17 + 131), 25 * rang + 10);
}
