/*
 * Shows one person's meal account for a school year: a tree of meals and payments, the balances
 * under it and the details of the selected row. Messages from the main window pick the person or
 * the year and lead to Actualise, which builds m_repas, lets a registered import run, then has
 * ConstruitArbre fill the tree and AfficheSoldes the totals. Tree rows keep raw pointers to their
 * meal or payment, so the tree must be cleared or rebuilt whenever those objects are replaced.
 * Buttons check rights, year and selection, then Execute looks the command up in a table shared by
 * all windows. Init must come before the first show, because the start-up work runs once and needs
 * the year.
 */
#include "meals/ui/Frm_CompteRepas.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/ui/PopupButton97.h"
#include "fees/Class_Extraits.h"
#include "fees/ui/MenusArgentCompte.h"
#include "kiosks/Class_Restaurant.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/CompteRepas.h"
#include "meals/CompteRepasPersonnel.h"
#include "meals/ui/ArgentCompteRepas.h"
#include "meals/ui/DocumentsCompteRepas.h"
#include "meals/ui/SaisieCompteRepas.h"
#include "meals/ui/VersionRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <QVBoxLayout>

namespace {

// Item data of the tree: the row's kind and its object.
constexpr int kRoleGenreCptRepas = Qt::UserRole;
// Held as a void pointer that the item does not own. A reader must check the row's kind before
// casting it back.
constexpr int kRoleObjetCptRepas = Qt::UserRole + 1;
// Set only on rows flagged MarqueReservation; on other rows the data is an invalid QVariant, which
// reads as false.
constexpr int kRoleMarqueCptRepas = Qt::UserRole + 2;
constexpr int kTagCompteRepas = 0;

// The table is a function-local static, built on first use, so an action can be registered at any
// moment of start-up. It is shared by all the windows, which is why each action receives the
// window it must work on.
QHash<TCommandeCompteRepas, TFrmCompteRepas::TActionCompteRepas> &ActionsCptRepas()
{
    static QHash<TCommandeCompteRepas, TFrmCompteRepas::TActionCompteRepas> actions;
    return actions;
}

QLabel *CptRepasLabel(const char *nom, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(nom));
    return l;
}

// The panel's layout is a QVBoxLayout with the title as its first entry. The constructor casts
// layout() back to that type to add its grids, so the kind of layout cannot change here alone.
QFrame *CptRepasPanneau(const char *nom, const QString &titre, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(nom));
    f->setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(f);
    auto *t = new QLabel(titre, f);
    QFont gras = t->font();
    gras.setBold(true);
    t->setFont(gras);
    v->addWidget(t);
    return f;
}

TPopupButton97 *CptRepasBouton(const char *nom, const QString &hint, QWidget *parent)
{
    auto *b = new TPopupButton97(parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setToolTip(hint);
    b->setText(hint);
    return b;
}

// A tree used as a single line: the title sits in header column 0 and AfficheSoldes writes the
// amount into header column 2. No row is ever added.
QTreeWidget *CptRepasGrilleUneLigne(const char *nom, const QString &titre, QWidget *parent)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(QString::fromLatin1(nom));
    t->setHeaderLabels({titre, QString(), QString()});
    t->setRootIsDecorated(false);
    t->setColumnWidth(0, 350);
    t->setColumnWidth(1, 70);
    // The height leaves room for the header alone: a header hint of 24 pixels gives a widget of
    // 26. A row added below it would not be seen.
    t->setFixedHeight(t->header()->sizeHint().height() + 2);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return t;
}

} // namespace

TFrmCompteRepas::TFrmCompteRepas(QWidget *parent) : TFrmCompteRepas(parent, false) {}

// Builds both variants of the window. All the widgets are created first, then the staff variant
// hides what it does not use, and the signals are connected last.
TFrmCompteRepas::TFrmCompteRepas(QWidget *parent, bool comptePersonnel)
    : QWidget(parent), m_comptePersonnel(comptePersonnel)
{
    setObjectName(comptePersonnel ? QStringLiteral("FrmCompteRepasPersonnel") : QStringLiteral("FrmCompteRepas"));
    setWindowTitle(comptePersonnel ? QStringLiteral("Compte individuel repas du membre du personnel")
                                   : QStringLiteral("Compte individuel repas de l'élève"));
    // Messages can reach the window from here on, before Init has set m_ecole, so the handlers
    // must cope with a null year. The destructor undoes the registration.
    RegisterMessageReceiver(this);

    auto *racine = new QVBoxLayout(this);
    auto *barre = new QHBoxLayout;
    racine->addLayout(barre);
    btnRefresh = BoutonActualiserCompte(this);
    barre->addWidget(btnRefresh);
    PopupButton972 = CptRepasBouton("PopupButton972", QStringLiteral("Ajouter un repas"), this);
    PopupButton975 = CptRepasBouton("PopupButton975", QStringLiteral("Ajouter un paiement"), this);
    PopupButton971 = CptRepasBouton("PopupButton971", QStringLiteral("Ajouter un remboursement"), this);
    btnAction = CptRepasBouton("btnAction", QStringLiteral("Action"), this);
    // Hidden at first; FormShow or AfficheSoldes decides whether it appears.
    btnAction->hide();
    for (QToolButton *b :
         {static_cast<QToolButton *>(PopupButton972), static_cast<QToolButton *>(PopupButton975),
          static_cast<QToolButton *>(PopupButton971), static_cast<QToolButton *>(btnAction)})
        barre->addWidget(b);
    barre->addStretch(1);

    popMenuRepas = new QMenu(this);
    popMenuRepas->setObjectName(QStringLiteral("popMenuRepas"));
    miModifierRepas = popMenuRepas->addAction(QStringLiteral("Modifier un repas"));
    miSupprimerRepas = popMenuRepas->addAction(QStringLiteral("Supprimer un repas"));
    // These menus are built by a shared helper. Their actions are copied into members so that the
    // connections and the staff variant below can reach them.
    const TMenusArgentCompte argent = CreeMenusArgentCompte(this);
    popMenuPaiement = argent.Paiement;
    miModifierPaiement = argent.ModifierPaiement;
    miSupprimerPaiement = argent.SupprimerPaiement;
    miTransfererPaiement = argent.TransfererPaiement;
    popMenuRemboursement = argent.Remboursement;
    miModifierRemboursement = argent.ModifierRemboursement;
    miSupprimerRemboursement = argent.SupprimerRemboursement;
    popAction = new QMenu(this);
    popAction->setObjectName(QStringLiteral("popAction"));
    miFacturerTous = popAction->addAction(QStringLiteral("Mettre tous les repas en facturer"));
    miNonFacturerTous = popAction->addAction(QStringLiteral("Mettre tous les repas en non facturer"));
    PopupButton972->SetPopupMenu(popMenuRepas);
    PopupButton975->SetPopupMenu(popMenuPaiement);
    PopupButton971->SetPopupMenu(popMenuRemboursement);
    btnAction->SetPopupMenu(popAction);

    auto *corps = new QHBoxLayout;
    racine->addLayout(corps, 1);
    auto *gauche = new QVBoxLayout;
    corps->addLayout(gauche, 3);
    tvRepas = new QTreeWidget(this);
    tvRepas->setObjectName(QStringLiteral("tvRepas"));
    tvRepas->setHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("Date"), QStringLiteral("Montant"),
                              QStringLiteral("Remarque"), QStringLiteral("Tri")});
    tvRepas->setColumnWidth(0, 350);
    tvRepas->setColumnWidth(1, 70);
    tvRepas->setColumnWidth(2, 60);
    tvRepas->setColumnWidth(3, 400);
    // Column 4 holds the Tri text without showing it. Sorting is not switched on here, so rows
    // stay in the order in which ConstruitArbre adds them.
    tvRepas->setColumnHidden(4, true);
    tvRepas->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvRepas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gauche->addWidget(tvRepas, 1);
    tvTotaux = CptRepasGrilleUneLigne("tvTotaux", QStringLiteral("Balance annuelle"), this);
    gauche->addWidget(tvTotaux);
    tvSoldeFacturer =
        CptRepasGrilleUneLigne("tvSoldeFacturer", QStringLiteral("Balance annuelle de l'organisme"), this);
    tvSoldeFacturer->hide();
    gauche->addWidget(tvSoldeFacturer);

    auto *droite = new QVBoxLayout;
    corps->addLayout(droite, 1);
    panDetail = CptRepasPanneau("panDetail", QStringLiteral("  Détail du virement"), this);
    {
        auto *g = new QGridLayout;
        int ligne = 0;
        // Adds one caption and value pair and moves to the next grid row; ligne must advance only
        // once both are placed. The eight calls fill rows 0 to 7, which leaves row 8 for the
        // organisation choice. The caption is named after its value label plus "Titre", and the
        // staff variant finds it again by that name.
        auto valeur = [&](const QString &legende, const char *nom) {
            QLabel *l = CptRepasLabel(nom, panDetail);
            auto *titre = new QLabel(legende, panDetail);
            titre->setObjectName(QString::fromLatin1(nom) + QStringLiteral("Titre"));
            g->addWidget(titre, ligne, 0);
            g->addWidget(l, ligne++, 1);
            return l;
        };
        lblDonneurOrdre = valeur(QStringLiteral("Donneur d'ordre :"), "lblDonneurOrdre");
        lblCompteDonneur = valeur(QStringLiteral("Compte donneur :"), "lblCompteDonneur");
        lblCommunication = valeur(QStringLiteral("Communication :"), "lblCommunication");
        lblDateVirement = valeur(QStringLiteral("Date virement :"), "lblDateVirement");
        lblMontant = valeur(QStringLiteral("Montant :"), "lblMontant");
        lblLe = valeur(QStringLiteral("Le :"), "lblLe");
        lblAttribuePar = valeur(QStringLiteral("Attribuer par :"), "lblAttribuePar");
        lblReferenceVirement = valeur(QStringLiteral("Référence virement :"), "lblReferenceVirement");
        lblOrganisme = new QLabel(QStringLiteral("Paiement de l'ogranisme :"), panDetail);
        lblOrganisme->setObjectName(QStringLiteral("lblOrganisme"));
        // The two radio buttons share a parent, so Qt makes them exclusive. Changing the choice
        // therefore emits toggled on both, one with true and one with false.
        rbOui = new QRadioButton(QStringLiteral("Oui"), panDetail);
        rbOui->setObjectName(QStringLiteral("rbOui"));
        rbNon = new QRadioButton(QStringLiteral("Non"), panDetail);
        rbNon->setObjectName(QStringLiteral("rbNon"));
        g->addWidget(lblOrganisme, ligne, 0);
        auto *choix = new QHBoxLayout;
        choix->addWidget(rbOui);
        choix->addWidget(rbNon);
        g->addLayout(choix, ligne, 1);
        static_cast<QVBoxLayout *>(panDetail->layout())->addLayout(g);
    }
    droite->addWidget(panDetail);
    panDetailRepas = CptRepasPanneau("panDetailRepas", QStringLiteral("   Détail du repas"), this);
    {
        auto *g = new QGridLayout;
        int ligne = 0;
        // Same scheme as for the transfer panel, but the captions get no name as nothing looks
        // them up. The five calls fill rows 0 to 4 and the supplements list takes row 5.
        auto valeur = [&](const QString &legende, const char *nom) {
            QLabel *l = CptRepasLabel(nom, panDetailRepas);
            g->addWidget(new QLabel(legende, panDetailRepas), ligne, 0);
            g->addWidget(l, ligne++, 1);
            return l;
        };
        lblAjoutePar = valeur(QStringLiteral("Ajouté par :"), "lblAjoutePar");
        lblEnDateDu = valeur(QStringLiteral("En date du :"), "lblEnDateDu");
        lblReservation = valeur(QStringLiteral("Réservation :"), "lblReservation");
        lblRepasConsomme = valeur(QStringLiteral("Repas consommé :"), "lblRepasConsomme");
        lblRestaurant = valeur(QStringLiteral("Restaurant :"), "lblRestaurant");
        g->addWidget(new QLabel(QStringLiteral("Suppléments :"), panDetailRepas), ligne, 0, Qt::AlignTop);
        lstSupplementsDetail = new QListWidget(panDetailRepas);
        lstSupplementsDetail->setObjectName(QStringLiteral("lstSupplementsDetail"));
        g->addWidget(lstSupplementsDetail, ligne, 1);
        static_cast<QVBoxLayout *>(panDetailRepas->layout())->addLayout(g);
    }
    droite->addWidget(panDetailRepas);
    panModeAjout = CptRepasPanneau("panModeAjout", QStringLiteral("Ajout d'un repas"), this);
    panModeAjout->hide();
    droite->addWidget(panModeAjout);
    droite->addStretch(1);
    if (comptePersonnel) {
        // No transfer, no organisation, no bank communication for staff.
        miTransfererPaiement->setVisible(false);
        // The separators go as well, otherwise they would be left with no transfer item to set
        // apart.
        for (QAction *a : popMenuPaiement->actions())
            if (a->isSeparator())
                a->setVisible(false);
        // An explicitly hidden child stays hidden when its parent is shown, so these labels do not
        // come back when AfficheDetails shows panDetail. The caption of lblLe, for instance, is
        // found as "lblLeTitre".
        for (QLabel *l : {lblCommunication, lblLe, lblAttribuePar}) {
            l->setVisible(false);
            if (auto *t = findChild<QLabel *>(l->objectName() + QStringLiteral("Titre")))
                t->setVisible(false);
        }
        miFacturerTous->setVisible(false);
        miNonFacturerTous->setVisible(false);
    }
    // No row is selected yet, so both detail panels start hidden. This has to follow the creation
    // of every label it clears.
    VideDetails();

    connect(btnRefresh, &QToolButton::clicked, this, [this] { btnRefreshClick(); });
    // A click on one of these three buttons adds an entry, while a right press opens the menu to
    // change or delete one.
    connect(PopupButton972, &QToolButton::clicked, this, [this] { PopupButton972Click(); });
    connect(PopupButton972, &TPopupButton97::RightPressed, this, [this] { PopupButton972RightPress(); });
    connect(PopupButton975, &QToolButton::clicked, this, [this] { PopupButton975Click(); });
    connect(PopupButton975, &TPopupButton97::RightPressed, this, [this] { PopupButton975RightPress(); });
    connect(PopupButton971, &QToolButton::clicked, this, [this] { PopupButton971Click(); });
    connect(PopupButton971, &TPopupButton97::RightPressed, this, [this] { PopupButton971RightPress(); });
    connect(btnAction, &QToolButton::clicked, this, [this] { btnActionPress(); });
    connect(btnAction, &TPopupButton97::RightPressed, this, [this] { btnActionPress(); });
    // The menu items are reached only through the buttons that checked the rights.
    connect(miModifierRepas, &QAction::triggered, this, [this] {
        if (ExigeModification() && ExigeAnneeCourante())
            Execute(TCommandeCompteRepas::ModifierRepas);
    });
    connect(miSupprimerRepas, &QAction::triggered, this, [this] {
        if (ExigeAnneeCourante())
            Execute(TCommandeCompteRepas::SupprimerRepas);
    });
    // Only the two rights tested here are asked again. The finance right was already required by
    // ExigeArgent when the button opened this menu.
    connect(miModifierPaiement, &QAction::triggered, this, [this] {
        if (!CurrentUser.DroitModification || !CurrentUser.CompteRepasUtilisateur) {
            ShowWarning(kRefusDroit);
            return;
        }
        if (ExigeAnneeCourante())
            Execute(TCommandeCompteRepas::ModifierPaiement);
    });
    connect(miSupprimerPaiement, &QAction::triggered, this, [this] {
        if (ExigeAnneeCourante())
            Execute(TCommandeCompteRepas::SupprimerPaiement);
    });
    // No year check is needed: it always passes for a pupil, and the item is hidden for staff.
    connect(miTransfererPaiement, &QAction::triggered, this,
            [this] { Execute(TCommandeCompteRepas::TransfererPaiement); });
    connect(miModifierRemboursement, &QAction::triggered, this,
            [this] { Execute(TCommandeCompteRepas::ModifierRemboursement); });
    connect(miSupprimerRemboursement, &QAction::triggered, this,
            [this] { Execute(TCommandeCompteRepas::SupprimerRemboursement); });
    connect(miFacturerTous, &QAction::triggered, this, [this] { MetTousRepasFacturer(true); });
    connect(miNonFacturerTous, &QAction::triggered, this, [this] { MetTousRepasFacturer(false); });
    connect(tvRepas, &QTreeWidget::currentItemChanged, this, [this] { AfficheDetails(); });
    // Only the button that becomes checked acts, so one change of choice is stored once. The
    // m_majDetail test tells a user's click from a setChecked made while filling the panel;
    // without it, merely selecting a payment would write its flag again.
    connect(rbOui, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_majDetail)
            SetPaiementOrganisme(true);
    });
    connect(rbNon, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_majDetail)
            SetPaiementOrganisme(false);
    });
}

// Defined here rather than in the header, where the types held by the unique_ptr members are only
// forward-declared and could not be deleted.
TFrmCompteRepas::~TFrmCompteRepas()
{
    UnregisterMessageReceiver(this);
}

// Registering a command twice keeps the last action, and an empty action removes the entry. The
// change applies to every window, including those already open.
void TFrmCompteRepas::SetActionCompteRepas(TCommandeCompteRepas commande, TActionCompteRepas action)
{
    if (action)
        ActionsCptRepas().insert(commande, std::move(action));
    else
        ActionsCptRepas().remove(commande);
}

// Can be called again on a window that is already docked: the restaurants are loaded afresh and
// the selected person is left alone. The year is kept as a plain pointer and is not owned.
void TFrmCompteRepas::Init(TEcole *ecole, QObject *)
{
    m_ecole = ecole;
    m_restaurants = std::make_unique<TAllRestaurant>();
}

// Qt sends this event each time the window is shown, but FormShow must run only once. The flag is
// raised even if FormShow finds no year, so Init has to come before the first show.
void TFrmCompteRepas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_demarre) {
        m_demarre = true;
        FormShow();
    }
}

void TFrmCompteRepas::FormShow()
{
    if (!m_ecole)
        return;
    // Removing the duplicates changes balances: a user who may not write on
    // the meal account leaves them to the next one who may.
    if (PeutEcrire({.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas})) {
        // A failed clean-up is reported and the window still opens on the data as it stands.
        try {
            m_ecole->SupprimeDoublonsReservationsRepas();
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    m_repas.reset();
    VideDetails();
    m_extraits = std::make_unique<TExtraits>(m_ecole->AnneeScolaire);
    TSaisieCompteRepas::De(*this).Demarre();
    // window() gives the top-level widget, which is the main window only once the form is docked
    // there. Otherwise the cast gives null and the button stays hidden.
    auto *main = qobject_cast<TFrmMain *>(window());
    // The Action button depends on the debug menu here, and only for a pupil's account.
    // AfficheSoldes can also show it later, for a pupil with an organisation.
    btnAction->setVisible(!m_comptePersonnel && main && main->mnuDebug->menuAction()->isVisible());
}

void TFrmCompteRepas::closeEvent(QCloseEvent *event)
{
    Libere();
    QWidget::closeEvent(event);
}

// Gives up what the window loaded. The tree goes first, since its rows hold raw pointers.
// Afterwards m_restaurants and m_extraits are null, and Init is what loads the restaurants again.
void TFrmCompteRepas::Libere()
{
    tvRepas->clear();
    m_extraits.reset();
    m_restaurants.reset();
    TSaisieCompteRepas::De(*this).Libere();
    // The staff list belongs to the main window, so it is hidden here along with the account that
    // uses it.
    if (m_comptePersonnel)
        if (auto *main = qobject_cast<TFrmMain *>(window()))
            main->tvPersonnel->hide();
    // The message carries the address of this local string, so the receivers must have read it
    // before this method returns.
    QString vide;
    TWindowMessage statut(MSG_TEXTE_STATUT, TWindowMessage::FromPointer(&vide));
    SendToAllWindows(statut);
}

void TFrmCompteRepas::customEvent(QEvent *event)
{
    // Other custom events may reach this widget too; only a TWindowMessage has the parameters read
    // below, and the rest go to the base class.
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    // Each variant ignores the other's selection message. As a result m_eleve stays null in a
    // staff window, which other methods rely on when they choose between the two pointers.
    case MSG_ELEVE_SELECTIONNE:
        if (!m_comptePersonnel)
            SelectionneEleve(m->WParamAs<TEleve>());
        break;
    case MSG_PERSONNEL_SELECTIONNE:
        if (m_comptePersonnel && m_ecole)
            SelectionnePersonnel(m->WParamAs<TPersonnel>());
        break;
    // The main window's year is preferred. When the form is not inside it, the year already held
    // is used and the account is simply reset.
    case MSG_ANNEE_CHANGEE: {
        auto *main = qobject_cast<TFrmMain *>(window());
        ChangeAnnee(main ? main->Ecole() : m_ecole);
        break;
    }
    default:
        // A true result means that the event was a print request and has been handled; anything
        // else goes on to the base class.
        if (!RouteImpression(event))
            QWidget::customEvent(event);
        break;
    }
}

bool TFrmCompteRepas::RouteImpression(QEvent *event)
{
    return RouteImpressionCompteRepas(*this, event);
}

// A null pupil is accepted: Actualise then finds nobody chosen and empties the account. The old
// rows are removed before m_repas is replaced, and the entry panel is told last, when RepasEleve()
// already answers for the new pupil.
void TFrmCompteRepas::SelectionneEleve(TEleve *eleve)
{
    m_eleve = eleve;
    tvRepas->clear();
    Actualise();
    TSaisieCompteRepas::De(*this).NouvelEleve();
}

// Same steps as for a pupil, including the call to NouvelEleve, which serves both variants.
void TFrmCompteRepas::SelectionnePersonnel(TPersonnel *personnel)
{
    // A message naming nobody leaves the account as it is.
    if (!personnel)
        return;
    m_personnel = personnel;
    tvRepas->clear();
    Actualise();
    TSaisieCompteRepas::De(*this).NouvelEleve();
}

bool TFrmCompteRepas::ExigeAnneeCourante()
{
    if (!m_comptePersonnel || !m_ecole || !m_ecole->AnneePassee)
        return true;
    ShowWarning(kRepasPersonnelAnneePasseeRefus);
    return false;
}

// Accepts a null year, which leaves the window empty and without extracts. The rows are cleared
// before m_repas is dropped because they may point into it.
void TFrmCompteRepas::ChangeAnnee(TEcole *ecole)
{
    m_ecole = ecole;
    tvRepas->clear();
    VideDetails();
    // The pupil belongs to the old year: nothing is done on him until the next selection.
    m_eleve = nullptr;
    // So is the staff member: the next 6055 names one of the new year.
    m_personnel = nullptr;
    m_repas.reset();
    TSaisieCompteRepas::De(*this).ChangeAnnee();
    m_extraits = ecole ? std::make_unique<TExtraits>(ecole->AnneeScolaire) : nullptr;
    // With both persons null this blanks the balance and hides the organisation's line.
    AfficheSoldes();
}

// For staff, ReleaseRepas runs even when nobody is selected. When somebody is, Actualise must
// follow, because the rows still point to payments obtained before the release.
void TFrmCompteRepas::btnRefreshClick()
{
    // The staff account reads again what the kiosks wrote meanwhile.
    if (m_comptePersonnel && m_ecole)
        m_ecole->ReleaseRepas();
    if (!PersonneChoisie())
        return;
    Actualise();
}

// Rebuilds everything from m_ecole and the chosen person. Without a year or a person it empties
// the meals, the tree and the balances instead, so that nothing from an earlier selection stays on
// screen.
void TFrmCompteRepas::Actualise()
{
    if (!PersonneChoisie() || !m_ecole) {
        m_repas.reset();
        tvRepas->clear();
        AfficheSoldes();
        return;
    }
    if (m_comptePersonnel) {
        // The two variants differ in the id used and in the third argument, false for staff and
        // true for a pupil.
        m_repas = std::make_unique<TRepasElevesReduit>(m_ecole->AnneeScolaire, m_personnel->Id, false,
                                                       m_ecole->AnneePassee);
    } else {
        m_repas = std::make_unique<TRepasElevesReduit>(m_ecole->AnneeScolaire, m_eleve->ELEVE_ID, true,
                                                       m_ecole->AnneePassee);
        // The import runs when m_repas already exists, so the action can reach it through
        // RepasEleve(), and before ConstruitArbre, so that what it adds appears in the tree. A
        // command that was never registered yields an empty function and is skipped.
        if (const auto action = ActionsCptRepas().value(TCommandeCompteRepas::ImporterReservations))
            action(*this);
    }
    ConstruitArbre();
    AfficheSoldes();
}

// Adds one row, then calls itself for its children. A null parent makes a top-level row.
void TFrmCompteRepas::AjouteLigne(QTreeWidgetItem *parent, const TLigneCompteRepas &ligne)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvRepas);
    item->setText(0, ligne.Libelle);
    item->setText(1, ligne.Date);
    item->setText(2, ligne.Montant);
    item->setText(3, ligne.Remarque);
    item->setText(4, ligne.Tri);
    item->setData(0, kRoleGenreCptRepas, int(ligne.Genre));
    // One slot serves both types: the meal if there is one, otherwise the payment, or null if the
    // row has neither. The kind stored just above must match, because the selection methods cast
    // on the strength of it alone.
    void *objet = ligne.Repas ? static_cast<void *>(ligne.Repas) : static_cast<void *>(ligne.Paiement);
    item->setData(0, kRoleObjetCptRepas, QVariant::fromValue(objet));
    // Colours the four visible columns, 0 to 3, the same ones that SetPaiementOrganisme repaints
    // when the flag changes.
    if (ligne.Vert)
        for (int c = 0; c < 4; ++c)
            item->setForeground(c, QColor(Qt::darkGreen));
    if (ligne.MarqueReservation) {
        item->setData(0, kRoleMarqueCptRepas, true);
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogInfoView));
    }
    for (const TLigneCompteRepas &enfant : ligne.Enfants)
        AjouteLigne(item, enfant);
}

// Replaces all the rows, so the current selection is lost. A caller that wants it back can use
// SelectionneObjet afterwards.
void TFrmCompteRepas::ConstruitArbre()
{
    tvRepas->clear();
    VideDetails();
    if (!PersonneChoisie() || !m_repas || !m_ecole)
        return;
    // PersonneChoisie accepts either pointer, yet only the one of this variant is dereferenced
    // here. That holds because customEvent lets each variant receive its own kind of person only.
    const TArbreCompteRepas arbre =
        ConstruitArbreCompteRepas(*m_ecole->GetRepasPaiements(), *m_repas, m_ecole->GetTypesRepas(),
                                  m_comptePersonnel ? m_personnel->Id : m_eleve->ELEVE_ID, m_comptePersonnel);
    for (const TLigneCompteRepas &l : arbre.Racines)
        AjouteLigne(nullptr, l);
    // Expanding comes before the measuring below, since Qt does not take rows under a collapsed
    // parent into account when it sizes a column.
    tvRepas->expandAll();
    // The date and amount columns widen when their set width would cut a
    // value; the totals under the tree keep in line.
    for (int c : {1, 2}) {
        // The set width acts as a minimum: a date column needing 85 pixels becomes max(70, 85) =
        // 85, while an amount column needing 40 stays at max(60, 40) = 60.
        const int largeur = c == 1 ? 70 : 60;
        tvRepas->resizeColumnToContents(c);
        tvRepas->setColumnWidth(c, std::max(largeur, tvRepas->columnWidth(c)));
        for (QTreeWidget *t : {tvTotaux, tvSoldeFacturer})
            if (t)
                t->setColumnWidth(c, tvRepas->columnWidth(c));
    }
}

// Writes the amounts into the header items, as the totals have no rows. A staff window with nobody
// chosen fails the first test and falls through to the second, which blanks the amount.
void TFrmCompteRepas::AfficheSoldes()
{
    tvTotaux->clear();
    tvSoldeFacturer->clear();
    if (m_comptePersonnel && m_personnel) {
        tvTotaux->headerItem()->setText(2, FormatAmount(m_personnel->ComputeSoldeRepas()));
        tvSoldeFacturer->hide();
        return;
    }
    if (!m_eleve) {
        tvTotaux->headerItem()->setText(2, QString());
        tvSoldeFacturer->hide();
        return;
    }
    const TSoldesCompteRepas s = SoldesCompteRepas(*m_eleve);
    tvTotaux->headerItem()->setText(2, FormatAmount(s.Balance));
    tvSoldeFacturer->setVisible(s.AvecOrganisme);
    // A pupil with an organisation gets a second line with its share, and also the Action button,
    // even when the debug menu is hidden.
    if (s.AvecOrganisme) {
        tvSoldeFacturer->headerItem()->setText(2, FormatAmount(s.PartOrganisme));
        btnAction->show();
    }
}

TRepasEleve *TFrmCompteRepas::RepasSelectionne() const
{
    const QTreeWidgetItem *item = tvRepas->currentItem();
    if (!item || item->data(0, kRoleGenreCptRepas).toInt() != int(TGenreLigneCompteRepas::Repas))
        return nullptr;
    // The cast back is valid because AjouteLigne stored a TRepasEleve pointer as void; the kind
    // test above rules out rows that hold a payment.
    return static_cast<TRepasEleve *>(item->data(0, kRoleObjetCptRepas).value<void *>());
}

TRepasPaiement *TFrmCompteRepas::PaiementSelectionne() const
{
    const QTreeWidgetItem *item = tvRepas->currentItem();
    if (!item || item->data(0, kRoleGenreCptRepas).toInt() != int(TGenreLigneCompteRepas::Paiement))
        return nullptr;
    return static_cast<TRepasPaiement *>(item->data(0, kRoleObjetCptRepas).value<void *>());
}

// Payments and refunds are both TRepasPaiement objects, so only the row's kind tells them apart.
TRepasPaiement *TFrmCompteRepas::RemboursementSelectionne() const
{
    const QTreeWidgetItem *item = tvRepas->currentItem();
    if (!item || item->data(0, kRoleGenreCptRepas).toInt() != int(TGenreLigneCompteRepas::Remboursement))
        return nullptr;
    return static_cast<TRepasPaiement *>(item->data(0, kRoleObjetCptRepas).value<void *>());
}

// Compares addresses, not contents, over every row at any depth. An object obtained before a
// rebuild is found only if the new tree refers to that same object.
bool TFrmCompteRepas::SelectionneObjet(const void *objet)
{
    // Null is refused first because a row without an object stores null too and would match.
    if (!objet)
        return false;
    for (QTreeWidgetItemIterator it(tvRepas); *it; ++it)
        if ((*it)->data(0, kRoleObjetCptRepas).value<void *>() == objet) {
            // Changing the current item also fires currentItemChanged, so the detail panel follows
            // without another call.
            tvRepas->setCurrentItem(*it);
            tvRepas->scrollToItem(*it);
            return true;
        }
    return false;
}

// Clears the texts and hides both panels, but leaves the radio buttons as they are. It always ends
// with m_majDetail false, whatever it was before.
void TFrmCompteRepas::VideDetails()
{
    m_majDetail = true;
    for (QLabel *l : {lblDonneurOrdre, lblCompteDonneur, lblCommunication, lblDateVirement, lblMontant, lblLe,
                      lblAttribuePar, lblReferenceVirement, lblAjoutePar, lblEnDateDu, lblReservation,
                      lblRepasConsomme, lblRestaurant})
        l->clear();
    lstSupplementsDetail->clear();
    panDetail->hide();
    panDetailRepas->hide();
    m_majDetail = false;
}

// Shows the panel that matches the current row. A row has a single kind, so a payment or a refund
// can fill the transfer panel and a meal the other one.
void TFrmCompteRepas::AfficheDetails()
{
    VideDetails();
    if (!m_ecole)
        return;
    // Raised only after VideDetails, which lowers it on its way out. It must stay up while the
    // radio buttons are set below.
    m_majDetail = true;
    TRepasPaiement *mouvement = PaiementSelectionne();
    if (!mouvement)
        mouvement = RemboursementSelectionne();
    // The movement may be null here, when a meal or another row is selected; v.Visible then
    // decides whether anything is shown. In a staff window m_eleve is null, so the organisation
    // argument is false.
    const TDetailVirementRepas v =
        DetailVirementRepas(mouvement, m_extraits.get(), m_eleve && m_eleve->HasOrganisme());
    if (v.Visible) {
        lblDonneurOrdre->setText(v.DonneurOrdre);
        lblCompteDonneur->setText(v.CompteDonneur);
        lblCommunication->setText(v.Communication);
        lblDateVirement->setText(v.DateVirement);
        lblMontant->setText(v.Montant);
        lblLe->setText(v.Le);
        lblAttribuePar->setText(v.AttribuePar);
        lblReferenceVirement->setText(v.ReferenceVirement);
        lblOrganisme->setVisible(v.OrganismeVisible);
        rbOui->setVisible(v.OrganismeVisible);
        rbNon->setVisible(v.OrganismeVisible);
        (v.Organisme ? rbOui : rbNon)->setChecked(true);
        panDetail->show();
    }
    if (TRepasEleve *r = RepasSelectionne()) {
        // The function stays empty when no restaurant is loaded, and DetailRepasCompte receives it
        // that way. Otherwise it turns an id into a name, or into an empty text if the id is
        // unknown.
        std::function<QString(int)> nom;
        if (m_restaurants && m_restaurants->Count() > 0)
            nom = [this](int id) {
                const TRestaurant *resto = m_restaurants->FindRestaurant(id);
                return resto ? resto->LIBELLE : QString();
            };
        const TDetailRepasCompte d =
            DetailRepasCompte(r, m_ecole->GetTypesRepas(), m_ecole->GetPersonnels(), nom);
        // The staff wording is chosen by comparing with the text that DetailRepasCompte returned,
        // so a change to "L'élève" there must be repeated here. The "LMV" code is shown as it is
        // for staff instead of the text meant for pupils.
        QString ajoutePar = d.AjoutePar;
        // A staff member buys at a kiosk himself; no platform writes for him.
        if (m_comptePersonnel && ajoutePar == QLatin1String("L'élève"))
            ajoutePar = QStringLiteral("Lui même");
        else if (m_comptePersonnel && r->CODE_USER == QLatin1String("LMV"))
            ajoutePar = r->CODE_USER;
        lblAjoutePar->setText(ajoutePar);
        lblEnDateDu->setText(d.EnDateDu);
        lblReservation->setText(d.Reservation);
        lblRepasConsomme->setText(d.RepasConsomme);
        lblRestaurant->setText(d.Restaurant);
        lstSupplementsDetail->addItems(d.Supplements);
        panDetailRepas->show();
    }
    m_majDetail = false;
}

// Stores the choice on the selected payment or refund. With no such row selected, only the
// balances are shown again.
void TFrmCompteRepas::SetPaiementOrganisme(bool organisme)
{
    TRepasPaiement *p = PaiementSelectionne();
    if (!p)
        p = RemboursementSelectionne();
    if (p && m_ecole) {
        try {
            PoseOrganismePaiementRepas(*m_ecole->GetRepasPaiements(), p, organisme);
        } catch (const Exception &e) {
            // The flag is back as stored; the choice shown follows it.
            ShowError(e.Message());
            // The guard keeps this setChecked from calling back into the method and trying to
            // store the flag again.
            m_majDetail = true;
            (p->FLG_CPAS ? rbOui : rbNon)->setChecked(true);
            m_majDetail = false;
        }
        // The colour comes from the flag on the payment and not from the argument, so it is right
        // after a failure too: green when FLG_CPAS is set, black when it is not.
        if (QTreeWidgetItem *item = tvRepas->currentItem())
            for (int c = 0; c < 4; ++c)
                item->setForeground(c, p->FLG_CPAS ? QColor(Qt::darkGreen) : QColor(Qt::black));
    }
    AfficheSoldes();
}

// The leading :: on the call below selects the free function of the same name; without it the name
// would resolve to this method. If the change fails, the error is shown and the tree is not
// rebuilt.
void TFrmCompteRepas::MetTousRepasFacturer(bool facturer)
{
    if (!m_repas)
        return;
    try {
        ::MetTousRepasFacturer(*m_repas, facturer);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    btnRefreshClick();
}

bool TFrmCompteRepas::ExigeModification()
{
    if (CurrentUser.DroitModification)
        return true;
    ShowWarning(kRefusDroit);
    return false;
}

// All three rights are needed: a user with the modification and finance rights but without
// CompteRepasUtilisateur is refused.
bool TFrmCompteRepas::ExigeArgent()
{
    if (CurrentUser.DroitModification && CurrentUser.DroitFinance && CurrentUser.CompteRepasUtilisateur)
        return true;
    ShowWarning(kRefusDroit);
    return false;
}

// Checks nothing itself, so callers must have tested rights, year and selection. The function is
// copied out of the table, so an action may replace or remove its own entry while it runs.
void TFrmCompteRepas::Execute(TCommandeCompteRepas commande)
{
    if (const auto action = ActionsCptRepas().value(commande))
        action(*this);
}

void TFrmCompteRepas::OuvreMenu(TPopupButton97 *bouton)
{
    bouton->OpenPopupMenu();
}

// The tests stop at the first refusal, so the user sees one warning at most: the right, then the
// year, then the missing person.
void TFrmCompteRepas::PopupButton972Click()
{
    if (!ExigeModification() || !ExigeAnneeCourante())
        return;
    if (!PersonneChoisie()) {
        ShowWarning(m_comptePersonnel ? kRepasPersonnelChoisirRefus : QStringLiteral("Veuillez sélectionner un élève."));
        return;
    }
    Execute(TCommandeCompteRepas::AjouterRepas);
}

// Needs no chosen person, as it only opens the menu. On a refusal no menu appears, so the button
// is released by hand instead of staying pressed.
void TFrmCompteRepas::PopupButton972RightPress()
{
    if (!ExigeModification() || !ExigeAnneeCourante()) {
        PopupButton972->setDown(false);
        return;
    }
    OuvreMenu(PopupButton972);
}

// Money asks for more than a meal does: ExigeArgent takes the place of ExigeModification, and the
// other tests are the same.
void TFrmCompteRepas::PopupButton975Click()
{
    if (!ExigeArgent() || !ExigeAnneeCourante())
        return;
    if (!PersonneChoisie()) {
        ShowWarning(m_comptePersonnel ? kRepasPersonnelChoisirRefus : QStringLiteral("Veuillez sélectionner un élève."));
        return;
    }
    Execute(TCommandeCompteRepas::AjouterPaiement);
}

void TFrmCompteRepas::PopupButton975RightPress()
{
    if (!ExigeArgent() || !ExigeAnneeCourante()) {
        PopupButton975->setDown(false);
        return;
    }
    OuvreMenu(PopupButton975);
}

// A missing person ends the call without a message here, whereas the meal and payment buttons show
// a warning.
void TFrmCompteRepas::PopupButton971Click()
{
    if (!ExigeArgent() || !ExigeAnneeCourante() || !PersonneChoisie())
        return;
    Execute(TCommandeCompteRepas::AjouterRemboursement);
}

void TFrmCompteRepas::PopupButton971RightPress()
{
    if (!ExigeArgent()) {
        PopupButton971->setDown(false);
        return;
    }
    OuvreMenu(PopupButton971);
}

// Both the click and the right press lead here, since this button has a menu but no command of its
// own.
void TFrmCompteRepas::btnActionPress()
{
    OuvreMenu(btnAction);
}

// Opens the account in the main window, or starts it again if it is already there. Nothing happens
// when the version check refuses.
void DockeCompteRepas(TFrmMain &main)
{
    if (!VersionModuleRepasAcceptee())
        return;
    // Docked already: the same window is initialised again.
    main.DockModuleForm([](QWidget *parent) { return new TFrmCompteRepas(parent); }, kTagCompteRepas);
    // The cast gives null if the docked form is of another class, and the call then ends quietly.
    auto *form = qobject_cast<TFrmCompteRepas *>(main.DockedForm());
    if (!form)
        return;
    // The order matters: Init sets the year that the first show needs, and the selection is
    // replayed last so that it reaches a window ready to load a person.
    form->Init(main.Ecole(), &main);
    form->show();
    main.ReplaySelection();
}

void InstallCompteRepasCommand()
{
    TModuleCommand c;
    // The position in ModulesDroits identifies the module, so the name must match an entry
    // exactly; indexOf gives -1 when it does not.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("btnCompteIndividuelRepas");
    c.Caption = QStringLiteral("Compte individuel repas de l'élève");
    c.Action = [](TFrmMain &main) { DockeCompteRepas(main); };
    RegisterModuleCommand(std::move(c));
    // Installed together with the button, because a command left without an action in the table
    // does nothing when Execute is called.
    InstallSaisieCompteRepas();
    InstallArgentCompteRepas();
}
