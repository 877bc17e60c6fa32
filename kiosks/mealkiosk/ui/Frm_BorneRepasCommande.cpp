// The meal kiosk's kitchen pages: the restaurant and service choice, the
// five day buttons, and the day's orders with their filters, refresh and
// print.

#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/TraceLogs.h"
#include "kiosks/Class_Restaurant.h"
#include "kiosks/mealkiosk/CommandesJour.h"
#include "kiosks/mealkiosk/ui/DocumentsCommandeJour.h"
#include "meals/Class_RepasServices.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/ButtonEx.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

// Shown by the handlers below when CommandesJour() returns null: no school is loaded, or the kiosk
// runs offline.
const QString kBorneCmdHorsConnexion =
    QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion");
const QString kBorneCmdPatienter = QStringLiteral("Veuillez patienter...");
// Side of a square button in pixels. With the step of 120 that follows, neighbours stand 20 pixels
// apart.
constexpr int kBorneCmdCote = 100;
constexpr int kBorneCmdPas = 120;
// Tag of the "Tous les restaurants" button. RestaurantChosen turns it into BorneID 0, so it must
// differ from the Id of any real restaurant.
constexpr int kBorneCmdTousRestaurants = 99999;

// A choice button of the restaurant and service pages.
TButtonEx *BorneCmdBoutonChoix(QWidget *panel, const QString &caption, int tag, int &left, int &top)
{
    // `left` and `top` are the caller's cursor: the button is placed there, then both move on to
    // the next free cell. The Tag carries the restaurant Id or service number that the click
    // handlers read back.
    auto *b = new TButtonEx(caption, panel);
    b->setObjectName(QStringLiteral("btnChoix%1").arg(tag));
    b->Tag = tag;
    b->SetAllowUp(true);
    b->SetCouleur(TButtonEx::kCouleur);
    b->SetCouleurDown(TButtonEx::kCouleur);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    b->setToolTip(QString());
    b->setGeometry(left, top, kBorneCmdCote, kBorneCmdCote);
    // A child added to a page already on screen stays hidden until it is shown explicitly.
    b->show();
    left += kBorneCmdPas;
    // Six buttons make a row whatever the window's width: from 50 they stand at 50, 170, 290, 410,
    // 530 and 650; the next step gives 770, so the cursor returns to 50, one row lower.
    if (left >= 760) {
        left = 50;
        top += kBorneCmdPas;
    }
    return b;
}

// Deletes the buttons at once, not through the event loop, so it must not run from a click on one
// of the buttons in the list. RestaurantChosen respects this: it is called by a restaurant button
// and leads only to the service list being emptied.
void BorneCmdVide(QList<TButtonEx *> &boutons)
{
    for (TButtonEx *b : std::as_const(boutons))
        delete b;
    boutons.clear();
}

// The 17 columns of the kiosk's grid for one group and its meals.
void BorneCmdRemplitGrille(QTreeWidget *grille, const TArbreCommandesJour &arbre)
{
    // Groups are the top-level rows and use columns 0 to 13; their meals are child rows and use
    // columns 0 and 14 to 16.
    grille->clear();
    for (const TGroupeCommandeJour &g : arbre.Groupes) {
        auto *ligne = new QTreeWidgetItem(grille);
        ligne->setText(0, g.Texte);
        ligne->setText(1, QString::number(g.TypeId));
        // The ten supplement counters take columns 2 to 11, which is why the codes start at 12.
        for (int i = 0; i < 10; ++i)
            ligne->setText(2 + i, QString::number(g.Supplements[size_t(i)]));
        ligne->setText(12, g.Codes);
        ligne->setText(13, g.TexteRepas);
        for (const TRepasCommandeJour &r : g.Repas) {
            auto *enfant = new QTreeWidgetItem(ligne);
            enfant->setText(0, r.TexteRepas);
            // An id of zero or less leaves its cell empty, so a meal row shows the pupil's id, the
            // staff member's id, or neither, and not a 0 that could pass for an id.
            enfant->setText(14, r.EleveId > 0 ? QString::number(r.EleveId) : QString());
            enfant->setText(15, r.PersonnelId > 0 ? QString::number(r.PersonnelId) : QString());
            enfant->setText(16, r.Nom);
        }
    }
}

} // namespace

// Creates the four kitchen pages and connects their fixed buttons. The restaurant and service
// buttons are not made here: they depend on data read each time their page opens. Positions are
// left to ArrangeOrders().
void TFrmBorneRepas::BuildOrders()
{
    QWidget *restaurants = AddPage(QStringLiteral("Restaurants"));
    Texte(restaurants, QStringLiteral("Choisissez le restaurant"), "lblChoixRestaurant", 24)->move(50, 25);
    panRestaurant = new QWidget(restaurants);
    panRestaurant->setObjectName(QStringLiteral("panRestaurant"));

    QWidget *services = AddPage(QStringLiteral("Service"));
    Texte(services, QStringLiteral("Choisissez le service"), "lblChoixService", 24)->move(50, 25);
    panService = new QWidget(services);
    panService->setObjectName(QStringLiteral("panService"));

    QWidget *jours = AddPage(QStringLiteral("Select Jour"));
    Texte(jours, QStringLiteral("Choisissez le jour"), "lblChoixJour", 24)->move(50, 25);
    for (int k = 0; k < 5; ++k) {
        btnCommande[k] = Bouton(jours, QString(), "btnCommande");
        // Object names run from 1 to 5, while the index given to btnCommandeJourClick runs from 0
        // to 4.
        btnCommande[k]->setObjectName(QStringLiteral("btnCommande%1").arg(k + 1));
        connect(btnCommande[k], &TButtonEx::clicked, this, [this, k] { btnCommandeJourClick(k); });
    }
    btnAnnulerJour = Bouton(jours, QStringLiteral("Annuler"), "btnAnnulerJour");
    // Cancelling the day choice does not go back to the home page: it takes the same road as the
    // "Commande" button, with its imports, and ends on the restaurant, service or order page.
    connect(btnAnnulerJour, &TButtonEx::clicked, this, &TFrmBorneRepas::btnCommandeDuJourClick);

    QWidget *detail = AddPage(QStringLiteral("Detail commande"));
    lblCommandeDuJour = Texte(detail, QString(), "lblCommandeDuJour", 16);
    panCommande = new QWidget(detail);
    panCommande->setObjectName(QStringLiteral("panCommande"));
    tvCommande = new QTreeWidget(detail);
    tvCommande->setObjectName(QStringLiteral("tvCommande"));
    tvTempo = new QTreeWidget(detail);
    tvTempo->setObjectName(QStringLiteral("tvTempo"));
    // Both trees only hold data and stay hidden; the kitchen reads the labels in panCommande. The
    // 17 columns must cover the indexes 0 to 16 written by BorneCmdRemplitGrille.
    for (QTreeWidget *t : {tvCommande, tvTempo}) {
        t->setColumnCount(17);
        t->hide();
    }
    btnDateDuJour = Bouton(detail, QStringLiteral("Commande du jour"), "btnDateDuJour");
    btnAfficherTout = Bouton(detail, QStringLiteral("Afficher tout"), "btnAfficherTout");
    btnAfficherSandwich = Bouton(detail, QStringLiteral("Afficher les sandwich"), "btnAfficherSandwich");
    btnAfficherRepas = Bouton(detail, QStringLiteral("Afficher les  repas "), "btnAfficherRepas");
    btnActualiser = Bouton(detail, QStringLiteral("Actualiser"), "btnActualiser");
    btnImprimer = Bouton(detail, QStringLiteral("Imprimer"), "btnImprimer");
    btnRetourCommande = Bouton(detail, QStringLiteral("Retour"), "btnRetourCommande");
    for (TButtonEx *b : {btnAfficherTout, btnAfficherSandwich, btnAfficherRepas})
        b->SetAllowUp(true);
    connect(btnDateDuJour, &TButtonEx::clicked, this, &TFrmBorneRepas::btnDateDuJourClick);
    connect(btnAfficherTout, &TButtonEx::clicked, this, [this] { ApplyOrderFilter(kAffichageTout); });
    connect(btnAfficherSandwich, &TButtonEx::clicked, this,
            [this] { ApplyOrderFilter(kAffichageSandwichs); });
    connect(btnAfficherRepas, &TButtonEx::clicked, this, [this] { ApplyOrderFilter(kAffichageRepas); });
    connect(btnActualiser, &TButtonEx::clicked, this, &TFrmBorneRepas::btnActualiserClick);
    connect(btnImprimer, &TButtonEx::clicked, this, &TFrmBorneRepas::btnImprimerClick);
    connect(btnRetourCommande, &TButtonEx::clicked, this, [this] { m_controleur->ResetToHome(); });
    // Comes last because it writes to btnDateDuJour and btnAnnulerJour, which must exist by then.
    ResetDateButtons();
}

// Computes the geometry from the window's present size, so it must run after BuildOrders() and
// again whenever that size changes.
void TFrmBorneRepas::ArrangeOrders()
{
    const int w = width();
    const int h = height();
    // The panel stops 130 pixels above the bottom edge; the buttons there start at 120, which
    // leaves a 10 pixel gap.
    panRestaurant->setGeometry(0, 0, w, h - 130);
    panService->setGeometry(0, 0, w, h - 130);
    // The panels also cover the strip where the page titles stand. Sent to the back, they leave
    // the titles visible.
    panRestaurant->lower();
    panService->lower();
    // Five equal shares of the width between two margins of 50, each with a 20 pixel gap. At a
    // width of 1280 a share is 236: the buttons are 216 wide and start at 50, 286, 522, 758 and
    // 994.
    for (int k = 0; k < 5; ++k)
        btnCommande[k]->setGeometry(50 + k * (w - 100) / 5, h / 2 - 60, (w - 100) / 5 - 20, 120);
    btnAnnulerJour->move(w - 120, h - 120);
    lblCommandeDuJour->setGeometry(50, 20, w - 100, 30);
    panCommande->setGeometry(0, 0, w, h - 130);
    panCommande->lower();
    const int bas = h - 120;
    // Seven buttons in a fixed step from 20: the last starts at 740 and ends at 840, so a narrower
    // window would cut the bar.
    int x = 20;
    for (TButtonEx *b : {btnDateDuJour, btnAfficherTout, btnAfficherSandwich, btnAfficherRepas, btnActualiser,
                         btnImprimer, btnRetourCommande}) {
        b->setGeometry(x, bas, kBorneCmdCote, kBorneCmdCote);
        x += kBorneCmdPas;
    }
}

// The single way for the handlers to reach the day's orders. It returns null without a school or
// offline, and callers must test for that. The window keeps ownership; a pointer kept from an
// earlier call is dead once the object has been rebuilt, so ask again in each handler.
TCommandesJour *TFrmBorneRepas::CommandesJour()
{
    TEcole *ecole = m_controleur->Ecole();
    if (!ecole || m_controleur->Offline())
        return nullptr;
    // Built at the first need, and rebuilt when the controller has another school object. A
    // rebuild drops what the old object carried, including its OrderDay, its trees and its
    // OnAttente callback.
    if (!m_commandesJour || &m_commandesJour->Ecole() != ecole)
        m_commandesJour = std::make_unique<TCommandesJour>(*ecole);
    // The settings may have changed on the settings page.
    const KioskSettings &s = m_controleur->Settings();
    m_commandesJour->ServiceCount = m_controleur->ServiceCount();
    m_commandesJour->NumeroDoc = s.NumeroDoc;
    m_commandesJour->AffichageRepas = s.AffichageRepas;
    m_commandesJour->BorneID = s.BorneID;
    return m_commandesJour.get();
}

// Each error gets its own trace line, while the screen gets them joined in one message. An empty
// list still calls MessageShown, with an empty text.
void TFrmBorneRepas::ShowRefreshErrors(const QStringList &erreurs)
{
    for (const QString &e : erreurs)
        WriteTraceLog(QStringLiteral("Borne : ") + e);
    MessageShown(erreurs.join(QStringLiteral("\n")));
}

void TFrmBorneRepas::btnCommandeDuJourClick()
{
    TCommandesJour *jour = CommandesJour();
    if (!jour) {
        MessageShown(kBorneCmdHorsConnexion);
        return;
    }
    // Called with true when a wait begins and false when it ends. repaint() draws at once, where a
    // plain caption change would wait for the event loop. The callback stays in place after this
    // handler returns.
    jour->OnAttente = [this](bool attente) {
        btnCommandeDuJour->SetCaption(attente ? kBorneCmdPatienter : QStringLiteral("Commande"));
        btnActualiser->SetCaption(attente ? kBorneCmdPatienter : QStringLiteral("Actualiser"));
        btnCommandeDuJour->repaint();
        btnActualiser->repaint();
    };
    // One report gathers the errors of the three steps. They are shown together and do not stop
    // the way to the next page.
    TRapportActualisation rapport;
    jour->ImportPlatformReservations(rapport);
    jour->SendScannerFiles(rapport);
    jour->IntegrateTabletReservations(rapport);
    ShowRefreshErrors(rapport.Erreurs);
    ResetDateButtons();
    // The restaurant comes first when its setting is on, and RestaurantChosen then makes the
    // service test itself. Without that setting, a ServiceCount of 2 opens the service page, and 0
    // goes straight to the orders with service 0.
    if (m_controleur->Settings().AffichageRestaurant)
        ShowRestaurantPage();
    else if (jour->ServiceCount > 0)
        ShowServicePage();
    else
        ShowOrdersOf(0);
}

// Takes back the day label that btnCommandeJourClick puts on btnDateDuJour. It changes captions
// only, not OrderDay.
void TFrmBorneRepas::ResetDateButtons()
{
    btnDateDuJour->SetCaption(QStringLiteral("Commande du jour"));
    btnAnnulerJour->SetCaption(QStringLiteral("Annuler"));
    btnDateDuJour->setToolTip(QStringLiteral("Choisir une autre date"));
}

void TFrmBorneRepas::btnDateDuJourClick()
{
    TCommandesJour *jour = CommandesJour();
    if (!jour) {
        MessageShown(kBorneCmdHorsConnexion);
        return;
    }
    TRapportActualisation rapport;
    // Only the platform's reservations are fetched here; the scanner files and the tablets are
    // handled by btnCommandeDuJourClick.
    jour->ImportPlatformReservations(rapport);
    ShowRefreshErrors(rapport.Erreurs);
    ShowDayChoice();
}

void TFrmBorneRepas::ShowDayChoice()
{
    TCommandesJour *jour = CommandesJour();
    if (!jour) {
        MessageShown(kBorneCmdHorsConnexion);
        return;
    }
    // The labels are read in full before a button changes, so a failed read leaves the captions
    // and the current page as they were.
    QStringList libelles;
    try {
        libelles = LibellesJoursCommande(JoursCommande(jour->Ecole(), TCommandesJour::Today()));
    } catch (const Exception &e) {
        MessageShown(QStringLiteral("Les jours de commande n'ont pas pu être lus : ") + e.Message());
        return;
    }
    // value() gives an empty string past the end of the list, so fewer than five days leave blank
    // buttons instead of an index out of range.
    for (int k = 0; k < 5; ++k)
        btnCommande[k]->SetCaption(libelles.value(k));
    SelectPage(QStringLiteral("Select Jour"));
}

// `index` is used unchecked on btnCommande and must stay between 0 and 4. It becomes OrderDay,
// which has to be set before the restaurant, service or order page is opened, since that path ends
// in the trees being built.
void TFrmBorneRepas::btnCommandeJourClick(int index)
{
    TCommandesJour *jour = CommandesJour();
    if (!jour) {
        MessageShown(kBorneCmdHorsConnexion);
        return;
    }
    TRapportActualisation rapport;
    jour->ImportPlatformReservations(rapport);
    ShowRefreshErrors(rapport.Erreurs);
    jour->OrderDay = index;
    // The day's rows of the former day are not this day's.
    jour->ReleaseDayMeals();
    // The day button takes the label just touched, so the order page shows which day was chosen.
    btnDateDuJour->SetCaption(btnCommande[index]->text());
    if (m_controleur->Settings().AffichageRestaurant)
        ShowRestaurantPage();
    else if (jour->ServiceCount > 0)
        ShowServicePage();
    else
        ShowOrdersOf(0);
}

void TFrmBorneRepas::ShowRestaurantPage()
{
    if (!CommandesJour()) {
        MessageShown(kBorneCmdHorsConnexion);
        return;
    }
    BorneCmdVide(m_boutonsRestaurant);
    int left = 50;
    int top = 100;
    try {
        // This list lives only inside the try block. The buttons keep the label and the Id; the
        // TRestaurant pointers must not be kept beyond it.
        TAllRestaurant restaurants;
        for (int i = 0; i < restaurants.Count(); ++i) {
            const TRestaurant *r = restaurants.GetRestaurant(i);
            m_boutonsRestaurant << BorneCmdBoutonChoix(panRestaurant, r->LIBELLE, r->Id, left, top);
        }
    } catch (const Exception &e) {
        MessageShown(QStringLiteral("Les restaurants n'ont pas pu être lus : ") + e.Message());
        return;
    }
    // Placed with the same cursor, so it follows the last restaurant, or takes the first cell when
    // there is none.
    m_boutonsRestaurant << BorneCmdBoutonChoix(panRestaurant, QStringLiteral("Tous les restaurants"),
                                               kBorneCmdTousRestaurants, left, top);
    for (TButtonEx *b : std::as_const(m_boutonsRestaurant))
        connect(b, &TButtonEx::clicked, this, [this, b] { RestaurantChosen(b); });
    SelectPage(QStringLiteral("Restaurants"));
}

void TFrmBorneRepas::RestaurantChosen(TButtonEx *button)
{
    TCommandesJour *jour = CommandesJour();
    if (!jour || !button)
        return;
    // The kiosk's restaurant for the rest of the run; the meals recorded
    // afterwards carry it too.
    m_controleur->Ini().Settings.BorneID = button->Tag == kBorneCmdTousRestaurants ? 0 : button->Tag;
    // CommandesJour() copied BorneID before the choice was stored, so the new value must be copied
    // again or the orders would be built for the former restaurant.
    jour->BorneID = m_controleur->Settings().BorneID;
    if (jour->ServiceCount > 0)
        ShowServicePage();
    else
        ShowOrdersOf(0);
}

void TFrmBorneRepas::ShowServicePage()
{
    TCommandesJour *jour = CommandesJour();
    if (!jour) {
        MessageShown(kBorneCmdHorsConnexion);
        return;
    }
    BorneCmdVide(m_boutonsService);
    int left = 50;
    int top = 100;
    QStringList numeros;
    try {
        jour->Ecole().GetListeServicesRepas(numeros);
        // An empty limitation lets all services through. Otherwise the number is compared as text:
        // with "2" alone in the list, service 1 gets no button.
        const QStringList limitation = m_controleur->Settings().LimitationService;
        TRepasServices *services = jour->Ecole().GetRepasServices();
        for (const QString &n : std::as_const(numeros)) {
            if (!limitation.isEmpty() && !limitation.contains(n))
                continue;
            const int numero = n.toInt();
            // Fallback caption, "1er Service" for 1 and "2e Service" for 2, replaced by the label
            // of the service's own record when there is one.
            QString caption = numero == 1 ? QStringLiteral("1er Service") : n + QStringLiteral("e Service");
            if (const TRepasService *s = services->FindByNumero(numero))
                caption = s->LIBELLE;
            m_boutonsService << BorneCmdBoutonChoix(panService, caption, numero, left, top);
        }
    } catch (const Exception &e) {
        MessageShown(QStringLiteral("Les services n'ont pas pu être lus : ") + e.Message());
        return;
    }
    // The two staff services are added outside the loop, so LimitationService does not remove
    // them.
    m_boutonsService << BorneCmdBoutonChoix(panService, QStringLiteral("Service du personnel N°1"),
                                            kServicePersonnel1, left, top);
    m_boutonsService << BorneCmdBoutonChoix(panService, QStringLiteral("Service du personnel N°2"),
                                            kServicePersonnel2, left, top);
    // The classes without a service have their own button as soon as one exists.
    bool sansService = false;
    // Stops at the first class whose service number is zero or less: one is enough to need the
    // button.
    for (int c = 0; c < jour->Ecole().NbClasses() && !sansService; ++c)
        sansService = jour->Ecole().GetClasse(c)->GetNumeroServiceRepas() <= 0;
    if (sansService)
        m_boutonsService << BorneCmdBoutonChoix(panService, QStringLiteral("Service non attribué"),
                                                kServiceNonAttribue, left, top);
    for (TButtonEx *b : std::as_const(m_boutonsService))
        connect(b, &TButtonEx::clicked, this, [this, b] { ServiceChosen(b); });
    SelectPage(QStringLiteral("Service"));
}

// Reads the choice from the buttons themselves, so it depends on ServiceChosen keeping at most one
// down. Tags can be special service constants as well as plain numbers.
int TFrmBorneRepas::GetSelectedService() const
{
    for (TButtonEx *b : m_boutonsService)
        if (b->Down())
            return b->Tag;
    return -1;
}

void TFrmBorneRepas::ServiceChosen(TButtonEx *button)
{
    // One button down: the one of the service shown.
    for (TButtonEx *b : std::as_const(m_boutonsService))
        if (b != button)
            b->SetDown(false);
    // Sets the touched button down whatever state the click left it in; a second touch on the same
    // service must not leave GetSelectedService() without an answer.
    if (button)
        button->SetDown(true);
    ShowOrdersOf(button ? button->Tag : 0);
}

void TFrmBorneRepas::ShowOrdersOf(int service)
{
    TCommandesJour *jour = CommandesJour();
    if (!jour) {
        MessageShown(kBorneCmdHorsConnexion);
        return;
    }
    // Remembered for ApplyOrderFilter, which rebuilds the view for this service without asking the
    // buttons.
    m_serviceAffiche = service;
    TRapportActualisation rapport;
    // Duplicates go before the trees are built, so that the orders are read after the removal.
    jour->RemoveDuplicateReservations(rapport);
    SelectPage(QStringLiteral("Detail commande"));
    ClearOrderLabels();
    try {
        jour->BuildDayOrderTree(service, TDateTime());
        jour->BuildTodayOrderTree(service);
        // The heading gives the server's date and time at the moment of reading, not the kiosk's
        // clock and not the day chosen with OrderDay.
        lblCommandeDuJour->setText(QStringLiteral("Commande du jour : ") +
                                   FormatDateShort(jour->Ecole().GetDateServeur()) + QLatin1Char(' ') +
                                   FormatTimeLong(jour->Ecole().GetDateServeur()));
    } catch (const Exception &e) {
        // A failed read does not leave the page: the labels are drawn from what the trees hold,
        // and the error joins those of the duplicate removal.
        rapport.Erreurs << QStringLiteral("Les commandes du jour n'ont pas pu être lues : ") + e.Message();
    }
    ShowDayOrderLabels();
    MarkOrderFilterButton();
    // The tree's own warnings are added after the build, then repeated texts are reduced to one so
    // the message line does not say the same thing twice.
    rapport.Erreurs << jour->Arbre().Avertissements;
    rapport.Erreurs.removeDuplicates();
    ShowRefreshErrors(rapport.Erreurs);
}

void TFrmBorneRepas::ClearOrderLabels()
{
    // qDeleteAll frees the labels but leaves their pointers in the list, hence the clear() right
    // after.
    qDeleteAll(m_etiquettesCommande);
    m_etiquettesCommande.clear();
}

void TFrmBorneRepas::ShowDayOrderLabels()
{
    ClearOrderLabels();
    // Uses the existing object rather than CommandesJour(): drawing must neither rebuild it nor
    // copy settings, only show the trees already built. Without one, the page is simply left
    // empty.
    TCommandesJour *jour = m_commandesJour.get();
    if (!jour)
        return;
    BorneCmdRemplitGrille(tvCommande, jour->Arbre());
    BorneCmdRemplitGrille(tvTempo, jour->ArbreDuJour());
    // Emptiness is judged on Arbre(), not on the filtered ArbreAffiche(). The print button follows
    // the same test, so a filter that hides everything does not disable it.
    const bool vide = jour->Arbre().Groupes.isEmpty();
    const TArbreCommandesJour &affiche = vide ? jour->Arbre() : jour->ArbreAffiche();
    auto police = [](int taille) {
        QFont f(QStringLiteral("tahoma"));
        f.setPointSize(taille);
        f.setBold(true);
        return f;
    };
    // The layout asks for text widths through this callback. They are measured with the same
    // `police` the labels use below; a different face, size or weight in one place would make the
    // positions wrong.
    const QList<TEtiquetteCommande> etiquettes =
        EtiquettesCommande(affiche, [&police](const QString &texte, int taille) {
            return QFontMetrics(police(taille)).horizontalAdvance(texte);
        });
    for (const TEtiquetteCommande &e : etiquettes) {
        auto *l = new QLabel(e.Texte, panCommande);
        // The list's size before the append serves as number: lblCommande0, lblCommande1 and so
        // on, starting again at 0 after each clearing.
        l->setObjectName(QStringLiteral("lblCommande%1").arg(m_etiquettesCommande.size()));
        l->setProperty("Tag", 10001);
        l->setFont(police(e.Taille));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
        l->move(e.Left, e.Top);
        l->adjustSize();
        // The order page is usually on screen already, and a label added to a visible panel would
        // otherwise stay hidden.
        l->show();
        m_etiquettesCommande << l;
    }
    btnImprimer->setEnabled(!vide);
}

void TFrmBorneRepas::ApplyOrderFilter(int affichage)
{
    TCommandesJour *jour = CommandesJour();
    if (!jour) {
        MessageShown(kBorneCmdHorsConnexion);
        return;
    }
    // The setting changes in memory first, so a failed write to the settings file is reported but
    // the filter still applies while the kiosk runs.
    m_controleur->Ini().Settings.AffichageRepas = affichage;
    QStringList erreurs;
    if (!m_controleur->Ini().WriteSettings())
        erreurs << m_controleur->Ini().LastError();
    ClearOrderLabels();
    try {
        // The filter is passed explicitly because `jour` received its AffichageRepas before the
        // setting changed.
        jour->ApplyOrderFilter(affichage, m_serviceAffiche);
    } catch (const Exception &e) {
        erreurs << QStringLiteral("Les commandes du jour n'ont pas pu être lues : ") + e.Message();
    }
    ShowDayOrderLabels();
    MarkOrderFilterButton();
    ShowRefreshErrors(erreurs);
}

// The buttons follow the stored setting, not the touch: touching the active filter again leaves it
// down. A value other than the three constants leaves them all up.
void TFrmBorneRepas::MarkOrderFilterButton()
{
    const int affichage = m_controleur->Settings().AffichageRepas;
    btnAfficherTout->SetDown(affichage == kAffichageTout);
    btnAfficherSandwich->SetDown(affichage == kAffichageSandwichs);
    btnAfficherRepas->SetDown(affichage == kAffichageRepas);
}

void TFrmBorneRepas::btnActualiserClick()
{
    TCommandesJour *jour = CommandesJour();
    if (!jour) {
        MessageShown(kBorneCmdHorsConnexion);
        return;
    }
    // Set here again because CommandesJour() may just have built a new object, which has no
    // callback yet.
    jour->OnAttente = [this](bool attente) {
        btnCommandeDuJour->SetCaption(attente ? kBorneCmdPatienter : QStringLiteral("Commande"));
        btnActualiser->SetCaption(attente ? kBorneCmdPatienter : QStringLiteral("Actualiser"));
        btnCommandeDuJour->repaint();
        btnActualiser->repaint();
    };
    // Without services the refresh covers service 0. With services it follows the button that is
    // down, and passes -1 when none is.
    const int service = jour->ServiceCount <= 0 ? 0 : GetSelectedService();
    m_serviceAffiche = service;
    SelectPage(QStringLiteral("Detail commande"));
    // The old labels go before the refresh, so orders from the previous reading are not left on
    // the page while it runs.
    ClearOrderLabels();
    TRapportActualisation rapport = jour->Refresh(service);
    ShowDayOrderLabels();
    MarkOrderFilterButton();
    // Only the heading depends on this read: if it fails, the former heading stays and the labels
    // already drawn are kept.
    try {
        const TDateTime serveur = jour->Ecole().GetDateServeur();
        lblCommandeDuJour->setText(QStringLiteral("Commande du jour : ") + FormatDateShort(serveur) +
                                   QLatin1Char(' ') + FormatTimeLong(serveur));
    } catch (const Exception &e) {
        rapport.Erreurs << e.Message();
    }
    rapport.Erreurs << jour->Arbre().Avertissements;
    rapport.Erreurs.removeDuplicates();
    ShowRefreshErrors(rapport.Erreurs);
}

void TFrmBorneRepas::btnImprimerClick()
{
    TCommandesJour *jour = CommandesJour();
    if (!jour) {
        MessageShown(kBorneCmdHorsConnexion);
        return;
    }
    QString message;
    try {
        // The text to show comes back through `message`; an exception replaces it with its own
        // text.
        PrintDayOrders(*jour, false, &message);
    } catch (const Exception &e) {
        message = e.Message();
    }
    // The kitchen's print is logged even when nothing could be printed.
    QString erreur;
    // A journal failure is added under the print's message instead of replacing it, so the kitchen
    // sees both; alone, it becomes the whole message.
    if (!m_controleur->Journal().AppendPrintLog(Clock::Now(), erreur))
        message = message.isEmpty() ? erreur : message + QLatin1Char('\n') + erreur;
    MessageShown(message);
}
