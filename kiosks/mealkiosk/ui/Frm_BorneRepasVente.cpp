// The counter sale of the meal kiosk's window: "Vente comptoir", the page
// "Scan Identifiant" and the visitor shown after the sale. The controller
// holds the sale (kiosks/mealkiosk/VenteComptoir.cpp).

#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "shell/ButtonEx.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

// A visitor has no photo: a silhouette drawn, no picture file to go missing.
QPixmap BorneVenteVisiteur()
{
    QPixmap image(120, 150);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(114, 171, 248));
    p.drawEllipse(QRectF(35, 12, 50, 50));
    p.drawRoundedRect(QRectF(15, 70, 90, 75), 30, 30);
    return image;
}

} // namespace

void TFrmBorneRepas::BuildCounterSale()
{
    QWidget *accueil = Page(QStringLiteral("Acceuil"));
    btnAchatDirect = Bouton(accueil, QStringLiteral("Vente comptoir"), "btnAchatDirect");
    btnAchatDirect->hide();
    imgVisiteur = Texte(accueil, QString(), "imgVisiteur", 12);
    imgVisiteur->setPixmap(BorneVenteVisiteur());
    imgVisiteur->hide();
    connect(btnAchatDirect, &TButtonEx::clicked, this, &TFrmBorneRepas::ShowIdentifierScan);

    QWidget *page = AddPage(QStringLiteral("Scan Identifiant"));
    lblTitreIdentifiant = Texte(page, QStringLiteral("Vente Comptoir"), "lblTitreIdentifiant", 28);
    lblTitreIdentifiant->setAlignment(Qt::AlignCenter);
    lblConsigneIdentifiant =
        Texte(page, QStringLiteral("Veuillez scanner votre badge"), "lblConsigneIdentifiant", 22);
    lblConsigneIdentifiant->setAlignment(Qt::AlignCenter);
    edIdentifiant = new QLineEdit(page);
    edIdentifiant->setObjectName(QStringLiteral("edIdentifiant"));
    // The reader's keys go to the window's buffer, never shown: a badge is
    // the cashier's key.
    edIdentifiant->setEchoMode(QLineEdit::Password);
    edIdentifiant->setReadOnly(true);
    btnAnnulerIdentifiant = Bouton(page, QStringLiteral("Annuler"), "btnAnnulerIdentifiant");
    connect(btnAnnulerIdentifiant, &TButtonEx::clicked, this,
            [this] { m_controleur->CancelIdentifierScan(); });
}

void TFrmBorneRepas::ArrangeCounterSale(int w, int h)
{
    btnAchatDirect->move(w - 240, h - 120);
    imgVisiteur->setGeometry(w / 2 - 260, h / 2 - 200, 120, 150);
    lblTitreIdentifiant->setGeometry(0, h / 2 - 200, w, 50);
    lblConsigneIdentifiant->setGeometry(0, h / 2 - 100, w, 40);
    edIdentifiant->setGeometry(w / 2 - 150, h / 2 - 40, 300, 36);
    btnAnnulerIdentifiant->move(w - 120, h - 120);
}

void TFrmBorneRepas::CounterSaleChanged()
{
    btnAchatDirect->setVisible(m_controleur->Settings().AchatDirectPersonneExterne);
    const TResultatAccueil &r = m_controleur->ResultatAccueil();
    const bool visiteur = r.Visible && !r.Annulee && r.Visiteur;
    imgVisiteur->setVisible(visiteur);
    if (visiteur) {
        // A sale changes no balance: "Commande confirmé !" alone.
        lblTitreBalance->hide();
        lblBalance->hide();
    }
    if (m_controleur->Page() == TPageBorne::ScanIdentifiant) {
        edIdentifiant->clear();
        edIdentifiant->setFocus();
    }
}

void TFrmBorneRepas::ShowIdentifierScan()
{
    m_controleur->ShowIdentifierScan();
}

bool TFrmBorneRepas::StartCounterSale(int cashierId)
{
    return m_controleur->StartCounterSale(cashierId);
}
