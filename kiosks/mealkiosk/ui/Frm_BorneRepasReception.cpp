// The meal kiosk at the collection counter ("Info commande", "Multi
// Réception") and the network watch's page "Deconnexion" and band.

#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "shell/ButtonEx.h"
#include "shell/CadrePhoto.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace {

// Distance from one grid button to the next, both across and down. A reservation button is 100
// wide, so a step of 120 leaves a gap of 20; the haut and bas buttons are spaced by the same step.
constexpr int kFrmReceptionPas = 120;
// A page of products is four buttons across, five rows down.
constexpr int kFrmReceptionPage = 480;
const QColor kFrmReceptionCouleur(10, 90, 195);
const QColor kFrmReceptionCouleurDown(114, 171, 248);
const QColor kFrmReceptionMarron(128, 0, 0);
const QColor kFrmReceptionAlerte(212, 74, 39);

// Recolours a label through its palette. Without a valid fond the automatic fill is switched off,
// so a ground set by an earlier call stays in the palette but is no longer painted.
// ReceptionChanged relies on this when lblLibelleReceptionCommande goes from maroon on a light
// ground back to white on the page.
void FrmReceptionCouleur(QLabel *label, const QColor &texte, const QColor &fond = QColor())
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, texte);
    if (fond.isValid())
        p.setColor(QPalette::Window, fond);
    label->setPalette(p);
    label->setAutoFillBackground(fond.isValid());
}

// The unplugged network drawn: no picture file to go missing on a kiosk.
QPixmap FrmReceptionImageDeconnexion()
{
    QPixmap image(140, 110);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(10, 10, 50, 36));
    p.drawRect(QRectF(80, 10, 50, 36));
    p.drawRect(QRectF(45, 64, 50, 36));
    p.drawLine(QPointF(35, 46), QPointF(55, 64));
    p.drawLine(QPointF(105, 46), QPointF(85, 64));
    p.setPen(QPen(kFrmReceptionAlerte, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 100), QPointF(120, 8));
    return image;
}

// Family 3, for instance, is looked up as Repas3.png in the folder. An empty folder is not tried,
// since the path would otherwise start at the root of the file system. A missing or unreadable
// file gives a null pixmap, which both callers test before they set a picture.
QPixmap FrmReceptionImageRepas(const QString &folder, int famille)
{
    QPixmap image;
    if (!folder.isEmpty())
        image.load(folder + QStringLiteral("/Repas%1.png").arg(famille));
    return image;
}

} // namespace

// Creates the widgets of the three pages and the band and wires the buttons to the controller.
// Positions that depend on the window size wait for ArrangeReception, and the contents for
// ReceptionChanged and NetworkChanged. Those methods use the pointers without testing them, so
// this one must run first.
void TFrmBorneRepas::BuildReception()
{
    // The click handlers copy this raw pointer, so the controller held by m_controleur must stay
    // the same object for as long as the buttons can be pressed.
    TControleurBorneRepas *c = m_controleur.get();

    // "Info commande".
    QWidget *info = AddPage(QStringLiteral("Info commande"));
    Texte(info, QStringLiteral("Commande du jour :"), "lblTitreReceptionCommande", 24)->move(50, 25);
    cadrePhotoReception = new TCadrePhoto(info);
    cadrePhotoReception->setObjectName(QStringLiteral("cadrePhotoReception"));
    lblNomReception = Texte(info, QString(), "lblNomReception", 22);
    lblPrenomReception = Texte(info, QString(), "lblPrenomReception", 22);
    lblClasseReception = Texte(info, QString(), "lblClasseReception", 18);
    lblLibelleReceptionCommande = Texte(info, QString(), "lblLibelleReceptionCommande", 22);
    lblLibelleReceptionCommande->setAlignment(Qt::AlignCenter);
    lblLibelleReceptionCommande->setWordWrap(true);
    lblNumeroReception = Texte(info, QString(), "lblNumeroReception", 40);
    lblNumeroReception->setAlignment(Qt::AlignCenter);
    btnValiderReceptionCommande = Bouton(info, QStringLiteral("Valider"), "btnValiderReceptionCommande");
    btnAnnulerReceptionCommande = Bouton(info, QStringLiteral("Annuler"), "btnAnnulerReceptionCommande");
    connect(btnValiderReceptionCommande, &TButtonEx::clicked, this, [c] { c->ValidateOrderInfo(); });
    connect(btnAnnulerReceptionCommande, &TButtonEx::clicked, this, [c] { c->CancelReception(); });

    // "Multi Réception".
    QWidget *multi = AddPage(QStringLiteral("Multi Réception"));
    panMultiReception = new QWidget(multi);
    panMultiReception->setObjectName(QStringLiteral("panMultiReception"));
    Texte(panMultiReception, QStringLiteral("Sélection du repas réservé:"), "lblSelectionReserve", 20)->move(16, 20);
    lblAucuneReservation =
        Texte(panMultiReception, QStringLiteral("Aucun repas n'a été réservé à ce jour."), "lblAucuneReservation", 18);
    lblAucuneReservation->setGeometry(46, 100, 600, 30);
    lblAjoutReception = Texte(multi, QStringLiteral("Voulez vous ajouter quelque chose ?"), "lblAjoutReception", 20);
    sbRepasReception = new QScrollArea(multi);
    sbRepasReception->setObjectName(QStringLiteral("sbRepasReception"));
    sbRepasReception->setFrameShape(QFrame::NoFrame);
    sbRepasReception->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbRepasReception->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel keeps the size that ReceptionProductsChanged gives it. If the area resized it to
    // the viewport, there would be nothing to scroll.
    sbRepasReception->setWidgetResizable(false);
    sbRepasReception->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns and deletes it.
    panProduitsReception = new QWidget;
    panProduitsReception->setObjectName(QStringLiteral("panProduitsReception"));
    sbRepasReception->setWidget(panProduitsReception);
    btnHautRepasReception = Bouton(multi, QStringLiteral("haut"), "btnHautRepasReception");
    btnBasRepasReception = Bouton(multi, QStringLiteral("bas"), "btnBasRepasReception");
    connect(btnHautRepasReception, &TButtonEx::clicked, this, [c] { c->ScrollUp(); });
    connect(btnBasRepasReception, &TButtonEx::clicked, this, [c] { c->ScrollDown(); });
    cadrePhotoMultiReception = new TCadrePhoto(multi);
    cadrePhotoMultiReception->setObjectName(QStringLiteral("cadrePhotoMultiReception"));
    lblNomMultiReception = Texte(multi, QString(), "lblNomMultiReception", 16);
    lblPrenomMultiReception = Texte(multi, QString(), "lblPrenomMultiReception", 16);
    lblSoldeMultiReception = Texte(multi, QString(), "lblSoldeMultiReception", 20);
    for (QLabel *l : {lblNomMultiReception, lblPrenomMultiReception, lblSoldeMultiReception})
        l->setAlignment(Qt::AlignHCenter);
    memoTicketReception = new QPlainTextEdit(multi);
    memoTicketReception->setObjectName(QStringLiteral("memoTicketReception"));
    memoTicketReception->setReadOnly(true);
    memoTicketReception->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoTicketReception->setFocusPolicy(Qt::NoFocus);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(10);
    memoTicketReception->setFont(mono);
    btnValiderReception = Bouton(multi, QStringLiteral("valider"), "btnValiderReception");
    btnPrecedentReception = Bouton(multi, QStringLiteral("Précédent"), "btnPrecedentReception");
    btnPrecedentReception->hide();
    btnAnnulerReception = Bouton(multi, QStringLiteral("Annuler"), "btnAnnulerReception");
    connect(btnValiderReception, &TButtonEx::clicked, this, [c] { c->ValidateMultiReception(); });
    connect(btnPrecedentReception, &TButtonEx::clicked, this, [c] { c->BackToSearch(); });
    // OfferTicketCancel gets the first say. When it returns true the touch ends there; when it
    // returns false the reception is cancelled as on the "Info commande" page.
    connect(btnAnnulerReception, &TButtonEx::clicked, this, [this, c] {
        if (!OfferTicketCancel())
            c->CancelReception();
    });

    // "Deconnexion".
    QWidget *deconnexion = AddPage(QStringLiteral("Deconnexion"));
    panDeconnexion = new QWidget(deconnexion);
    panDeconnexion->setObjectName(QStringLiteral("panDeconnexion"));
    panDeconnexion->setAutoFillBackground(true);
    QPalette pd = panDeconnexion->palette();
    pd.setColor(QPalette::Window, QColor(0, 50, 110));
    panDeconnexion->setPalette(pd);
    // The size is fixed and the labels inside are placed against it: the picture's left edge is
    // (640 - 140) / 2 = 250. ArrangeReception moves the panel but does not resize it.
    panDeconnexion->resize(640, 380);
    imgDeconnexion = Texte(panDeconnexion, QString(), "imgDeconnexion", 12);
    imgDeconnexion->setPixmap(FrmReceptionImageDeconnexion());
    imgDeconnexion->setGeometry(250, 20, 140, 110);
    QLabel *titre = Texte(panDeconnexion, QStringLiteral("Aucune connexion au réseau"), "lblAucuneConnexion", 26);
    titre->setGeometry(0, 140, 640, 44);
    titre->setAlignment(Qt::AlignCenter);
    QLabel *tentative = Texte(panDeconnexion, QStringLiteral("Tentative de reconnexion ..."), "lblTentative", 18);
    tentative->setGeometry(0, 190, 640, 32);
    tentative->setAlignment(Qt::AlignCenter);
    Texte(panDeconnexion, kReseauReposHeure, "lblTitreHeurePerte", 18)->setGeometry(90, 250, 300, 32);
    Texte(panDeconnexion, kReseauReposTentatives, "lblTitreNombreTentative", 18)->setGeometry(90, 300, 300, 32);
    lblHeurePerte = Texte(panDeconnexion, kReseauReposHeure, "lblHeurePerte", 18);
    lblHeurePerte->setGeometry(400, 250, 220, 32);
    lblNombreTentative = Texte(panDeconnexion, kReseauReposTentatives, "lblNombreTentative", 18);
    lblNombreTentative->setGeometry(400, 300, 220, 32);

    // The band: a person being served keeps the page and still learns why it waits.
    lblBandeReseau = new QLabel(this);
    // The parent is the form and not a page, so the band survives a change of page. It is placed
    // in the form's coordinates for the same reason.
    lblBandeReseau->setObjectName(QStringLiteral("lblBandeReseau"));
    lblBandeReseau->setAlignment(Qt::AlignCenter);
    QFont fb = lblBandeReseau->font();
    fb.setPointSize(10);
    fb.setBold(true);
    lblBandeReseau->setFont(fb);
    FrmReceptionCouleur(lblBandeReseau, Qt::white, kFrmReceptionAlerte);
    lblBandeReseau->hide();
}

// Places the widgets from the notebook's current size. It moves and resizes but creates nothing,
// so it can run again whenever the size changes. The bottom row sits 120 above the lower edge, and
// the floors given by std::max keep the product list and the ticket from collapsing on a low
// screen.
void TFrmBorneRepas::ArrangeReception()
{
    const int w = Notebook->width();
    const int h = Notebook->height();

    // "Info commande".
    cadrePhotoReception->move(w / 2 - 260, h / 2 - 220);
    for (QLabel *l : {lblNomReception, lblPrenomReception, lblClasseReception})
        l->resize(w / 2, 36);
    lblNomReception->move(w / 2 - 120, h / 2 - 220);
    lblPrenomReception->move(w / 2 - 120, h / 2 - 180);
    lblClasseReception->move(w / 2 - 120, h / 2 - 140);
    lblLibelleReceptionCommande->setGeometry(40, h / 2 + 10, w - 80, 70);
    lblNumeroReception->setGeometry(0, h / 2 + 90, w, 60);
    btnValiderReceptionCommande->move(w - 240, h - 120);
    btnAnnulerReceptionCommande->move(w - 120, h - 120);

    // "Multi Réception": the meal page's arrangement, the reserved meals above the products.
    const int gauche = w - 370;
    panMultiReception->setGeometry(0, 0, gauche, 340);
    lblAjoutReception->setGeometry(16, 345, gauche, 34);
    // The 130 kept at the bottom clears the row of buttons. A height of 768 gives 768 - 385 - 130
    // = 253; a height of 600 would give 85, so the floor of one button step, 120, applies.
    sbRepasReception->setGeometry(16, 385, gauche - 16, std::max(kFrmReceptionPas, h - 385 - 130));
    const int droite = sbRepasReception->geometry().right() + 20;
    btnHautRepasReception->move(droite, 385);
    btnBasRepasReception->move(droite, 385 + kFrmReceptionPas);
    cadrePhotoMultiReception->move(w - 196, 60);
    lblNomMultiReception->setGeometry(w - 225, 60 + TCadrePhoto::kHauteur + 5, 220, 26);
    lblPrenomMultiReception->setGeometry(w - 225, 60 + TCadrePhoto::kHauteur + 31, 220, 26);
    lblSoldeMultiReception->setGeometry(w - 225, 60 + TCadrePhoto::kHauteur + 60, 220, 30);
    memoTicketReception->setGeometry(w - 225, 60 + TCadrePhoto::kHauteur + 100, 215,
                                     std::max(80, h - 60 - TCadrePhoto::kHauteur - 100 - 140));
    btnPrecedentReception->move(50, h - 120);
    btnValiderReception->move(w - 240, h - 120);
    btnAnnulerReception->move(w - 120, h - 120);

    // "Deconnexion" and the band under the bottom buttons.
    panDeconnexion->move((w - panDeconnexion->width()) / 2, (h - panDeconnexion->height()) / 2);
    lblBandeReseau->setGeometry(0, height() - 18, width(), 18);
}

// Copies the controller's state into both reception pages, whichever one is showing, and ends with
// the products. The texts are rewritten each time, but the buttons are kept when their list is
// unchanged.
void TFrmBorneRepas::ReceptionChanged()
{
    // "Info commande".
    const TInfoCommande &info = m_controleur->InfoCommande();
    lblNomReception->setText(info.Nom);
    lblPrenomReception->setText(info.Prenom);
    lblClasseReception->setText(info.Classe);
    ShowPhoto(cadrePhotoReception, info.Photo);
    cadrePhotoReception->setVisible(!info.Photo.isNull());
    lblLibelleReceptionCommande->setText(info.Libelle);
    // Maroon would not read on the kiosk's dark blue: it gets a light ground.
    if (info.LibelleRouge)
        FrmReceptionCouleur(lblLibelleReceptionCommande, kFrmReceptionMarron, QColor(245, 240, 230));
    else
        FrmReceptionCouleur(lblLibelleReceptionCommande, Qt::white);
    lblNumeroReception->setText(info.Numero);
    lblNumeroReception->setVisible(!info.Numero.isEmpty());
    btnValiderReceptionCommande->SetCaption(info.CaptionValider.isEmpty() ? QStringLiteral("Valider")
                                                                          : info.CaptionValider);
    btnValiderReceptionCommande->setEnabled(info.ValiderActif);
    btnValiderReceptionCommande->SetActif(info.ValiderActif);

    // "Multi Réception": the reserved meals, rebuilt only for another list,
    // so that the button being pressed is never deleted under its own click.
    const QList<TBoutonReservation> &boutons = m_controleur->ReservationButtons();
    // The type and the text of each button form the key that decides on a rebuild. Down is not
    // part of it, so a press alone leaves the key equal and the buttons survive; a different order
    // does change it.
    QList<std::pair<int, QString>> affichees;
    for (const TBoutonReservation &b : boutons)
        affichees.append({b.TypeId, b.Texte});
    if (affichees != m_reservationsAffichees) {
        qDeleteAll(m_boutonsReservation);
        m_boutonsReservation.clear();
        m_reservationsAffichees = affichees;
        const bool images = !m_controleur->Settings().NotShowImageMultiReception;
        // Buttons run from left to right at 50, 170, 290, 410 and 530; the next step gives 650,
        // which passes 560, so the sixth starts a new row at (50, 220).
        int gauche = 50;
        int haut = 100;
        for (int i = 0; i < boutons.size(); ++i) {
            auto *bouton = new TButtonEx(boutons[i].Texte, panMultiReception);
            bouton->setObjectName(QStringLiteral("btnReservation%1").arg(i));
            bouton->Tag = boutons[i].TypeId;
            bouton->SetAllowUp(true);
            bouton->SetCouleur(kFrmReceptionCouleur);
            bouton->SetCouleurDown(kFrmReceptionCouleurDown);
            bouton->setGeometry(gauche, haut, 100, 100);
            const QPixmap image = images ? FrmReceptionImageRepas(m_folder, boutons[i].TypeFamille) : QPixmap();
            if (!image.isNull()) {
                bouton->SetPicture(image);
                bouton->SetShowImage(true);
            }
            // The position is captured by value. It still points at the right reservation later
            // because a reordered list fails the comparison above and recreates the buttons.
            connect(bouton, &TButtonEx::clicked, this, [this, i] { m_controleur->ReservationButtonClick(i); });
            bouton->show();
            m_boutonsReservation.append(bouton);
            gauche += kFrmReceptionPas;
            if (gauche >= 560) {
                gauche = 50;
                haut += kFrmReceptionPas;
            }
        }
    }
    for (int i = 0; i < boutons.size() && i < m_boutonsReservation.size(); ++i) {
        // Signals are held back while the state is copied, so SetDown cannot set off the click
        // handler and call the controller again.
        QSignalBlocker bloque(m_boutonsReservation[i]);
        m_boutonsReservation[i]->SetDown(boutons[i].Down);
    }
    lblAucuneReservation->setVisible(boutons.isEmpty());

    const TPersonneAffichee &p = m_controleur->PersonneAffichee();
    ShowPhoto(cadrePhotoMultiReception, p.Photo);
    cadrePhotoMultiReception->SetCaption(p.Nom);
    cadrePhotoMultiReception->SetCaption2(p.Prenom);
    lblNomMultiReception->setText(p.Nom);
    lblPrenomMultiReception->setText(p.Prenom);
    lblSoldeMultiReception->setText(p.Solde.isEmpty() ? QString() : p.Solde + QStringLiteral("Euros"));
    memoTicketReception->setPlainText(m_controleur->TicketLines().join(QLatin1Char('\n')));
    btnPrecedentReception->setVisible(m_controleur->ViaSearch());
    ReceptionProductsChanged();
}

// Same scheme as the reserved meals, but the key is the type alone: the caption and picture of a
// product are set when its button is created and stay until the list of types differs. The state
// of the buttons, the scroll buttons and the scroll position are refreshed on each call.
void TFrmBorneRepas::ReceptionProductsChanged()
{
    const QList<TBoutonRepas> &boutons = m_controleur->MealButtons();
    const QList<TInfoBoutonRepas> &infos = m_controleur->MealButtonInfos();
    QList<int> types;
    for (const TBoutonRepas &b : boutons)
        types.append(b.TypeId);
    if (types != m_produitsReceptionAffiches) {
        qDeleteAll(m_boutonsProduitsReception);
        m_boutonsProduitsReception.clear();
        m_produitsReceptionAffiches = types;
        // Four columns at 50, 170, 290 and 410; 530 passes 460 and starts a new row. Ten products
        // end with haut at 240, so the panel gets a height of 240 + 120 + 480 = 840 if the area is
        // lower than that.
        int gauche = 50;
        int haut = 0;
        for (int i = 0; i < boutons.size(); ++i) {
            // The two lists are matched by position. If the second is shorter, a default entry
            // stands in, so the button exists with whatever caption a default TInfoBoutonRepas
            // carries.
            const TInfoBoutonRepas info = i < infos.size() ? infos[i] : TInfoBoutonRepas{};
            auto *bouton = new TButtonEx(info.Libelle, panProduitsReception);
            bouton->setObjectName(QStringLiteral("btnProduitReception%1").arg(boutons[i].TypeId));
            bouton->Tag = boutons[i].TypeId;
            bouton->SetAllowUp(true);
            bouton->move(gauche, haut);
            const QPixmap image = FrmReceptionImageRepas(m_folder, info.TypeFamille);
            if (!image.isNull()) {
                bouton->SetPicture(image);
                bouton->SetShowImage(true);
            }
            const int typeId = boutons[i].TypeId;
            connect(bouton, &TButtonEx::clicked, this, [this, typeId] { m_controleur->MealButtonClick(typeId); });
            bouton->show();
            m_boutonsProduitsReception.append(bouton);
            gauche += kFrmReceptionPas;
            if (gauche >= 460) {
                gauche = 50;
                haut += kFrmReceptionPas;
            }
        }
        // Room below the last row so that the last page scrolls fully into view.
        panProduitsReception->resize(sbRepasReception->width(),
                                     std::max(sbRepasReception->height(), haut + kFrmReceptionPas + kFrmReceptionPage));
    }
    for (int i = 0; i < boutons.size() && i < m_boutonsProduitsReception.size(); ++i) {
        QSignalBlocker bloque(m_boutonsProduitsReception[i]);
        m_boutonsProduitsReception[i]->SetDown(boutons[i].Down);
        m_boutonsProduitsReception[i]->SetActif(boutons[i].Actif);
        m_boutonsProduitsReception[i]->setEnabled(boutons[i].Enabled);
    }
    // When the controller counts no scroll pages both buttons disappear; otherwise they stay, and
    // each one is disabled when its own direction is exhausted.
    const bool defile = m_controleur->MealScrollPages() > 0;
    btnHautRepasReception->setVisible(defile);
    btnBasRepasReception->setVisible(defile);
    btnHautRepasReception->setEnabled(m_controleur->CanScrollUp());
    btnHautRepasReception->SetActif(m_controleur->CanScrollUp());
    btnBasRepasReception->setEnabled(m_controleur->CanScrollDown());
    btnBasRepasReception->SetActif(m_controleur->CanScrollDown());
    // Page 1 puts 480 at the top of the view, page 2 puts 960. A scroll bar clamps its value to
    // its range, which is why the panel's extra height has to be set before this line.
    sbRepasReception->verticalScrollBar()->setValue(m_controleur->MealScrollPage() * kFrmReceptionPage);
}

// Chooses between three displays: server lost on the home page gives the covering page, lost on
// another page gives the band, and otherwise neither shows. The notebook alone changes; the
// controller's Page() still says Accueil while the cover is up, and that is how the way back is
// found.
void TFrmBorneRepas::NetworkChanged()
{
    const TSurveillanceReseau &s = m_controleur->Surveillance();
    // An offline kiosk serves from its files: a lost server is no news to it.
    const bool perdu = s.Perdu() && !m_controleur->Offline();
    lblHeurePerte->setText(s.TexteHeurePerte());
    lblNombreTentative->setText(s.TexteTentatives());
    // Only an idle kiosk is covered; the scan field stays active beneath.
    const bool couvre = perdu && m_controleur->Page() == TPageBorne::Accueil;
    // This branch also runs when the cover is already up. The else branch acts only if the cover
    // is the page showing, so an ordinary page is not selected again at each call.
    if (couvre)
        SelectPage(QStringLiteral("Deconnexion"));
    else if (CurrentPageCaption() == QStringLiteral("Deconnexion"))
        SelectPage(CaptionPageBorne(m_controleur->Page()));
    // Both texts go through one call of arg, so a percent sign in the first cannot be taken for
    // the place of the second. Once the server is back the old text stays, hidden.
    if (perdu)
        lblBandeReseau->setText(QStringLiteral("Aucune connexion au réseau depuis %1 — tentatives de reconnexion : %2")
                                    .arg(s.TexteHeurePerte(), s.TexteTentatives()));
    lblBandeReseau->setVisible(perdu && !couvre);
    lblBandeReseau->raise();
}
