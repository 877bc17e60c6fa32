/*
 * Shows one pupil's fee account as a tree of fees and payments, with totals beneath and detail
 * panels at the side, and starts the operations on it. BuildAccountRows produces the rows in
 * m_vue, AjouteLigne turns them into tree items, and m_lignes leads from an item back to its row,
 * so m_vue must stay unchanged while the tree shows it. Commands pass through Autorise before they
 * run, most of them as actions registered with SetActionCompte. Pupil and year changes arrive in
 * customEvent. The rows point into the year's collections, hence the rebuild after a deletion.
 */
#include "fees/ui/Frm_Compte_Individuel.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/PopupButton97.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DetailsPaiement.h"
#include "fees/RelectureCompteFrais.h"
#include "fees/ui/CommandesCompte.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One table shared by all account windows and created at the first call, so actions can be
// registered before any window exists.
QMap<TCommandeCompte, TFrmCompteIndividuel::TActionCompte> &ActionsCompte()
{
    static QMap<TCommandeCompte, TFrmCompteIndividuel::TActionCompte> actions;
    return actions;
}

QLabel *LabelNommeCompte(const char *nom, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(nom));
    return l;
}

QAction *EntreeCompte(QMenu *menu, const char *nom, const QString &texte)
{
    QAction *a = menu->addAction(texte);
    a->setObjectName(QLatin1String(nom));
    return a;
}

// The layout is a QVBoxLayout with the title as its first item. The constructor casts layout()
// back to that type with static_cast, unchecked, so another layout type here would break it.
QFrame *PanneauCompte(const char *nom, const QString &titre, QWidget *parent)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QLatin1String(nom));
    p->setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(p);
    auto *t = new QLabel(titre, p);
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    v->addWidget(t);
    return p;
}

// Text colour of a row whose Colour is neither Normal nor Red.
const QColor kCouleurArgentCompte(192, 192, 192);

} // namespace

// Builds the widgets, hides what needs a selection and connects the handlers last. Qt parents own
// the widgets, so the members are plain pointers. No account data is read here: Initialise and the
// show event bring it.
TFrmCompteIndividuel::TFrmCompteIndividuel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmCompteIndividuel"));
    setWindowTitle(QStringLiteral("Compte individuel des frais scolaires"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);

    panContenu = new QWidget(this);
    panContenu->setObjectName(QStringLiteral("panContenu"));
    racine->addWidget(panContenu);
    auto *contenu = new QVBoxLayout(panContenu);

    pgcBot = new QTabWidget(panContenu);
    pgcBot->setObjectName(QStringLiteral("pgcBot"));
    tsBot = new QWidget(pgcBot);
    tsBot->setObjectName(QStringLiteral("tsBot"));
    pgcBot->addTab(tsBot, QStringLiteral("Frais scolaires"));
    contenu->addWidget(pgcBot);
    auto *page = new QHBoxLayout(tsBot);
    auto *gauche = new QVBoxLayout;
    page->addLayout(gauche, 3);

    auto *boutons = new QHBoxLayout;
    // The buttons stand in the order of the calls below, not in that of their numbers: fee,
    // payment, refund.
    auto bouton = [this, boutons](const char *nom, const QString &aide) -> TPopupButton97 * {
        auto *b = new TPopupButton97(tsBot);
        b->setObjectName(QLatin1String(nom));
        b->setToolTip(aide);
        b->setText(aide);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        boutons->addWidget(b);
        return b;
    };
    PopupButton972 = bouton("PopupButton972", QStringLiteral("Ajouter un frais"));
    PopupButton975 = bouton("PopupButton975", QStringLiteral("Ajouter un paiement"));
    PopupButton971 = bouton("PopupButton971", QStringLiteral("Ajouter un remboursement"));
    boutons->addStretch();
    gauche->addLayout(boutons);

    popMenuFrais = new QMenu(this);
    popMenuFrais->setObjectName(QStringLiteral("popMenuFrais"));
    miModifierFrais = EntreeCompte(popMenuFrais, "miModifierFrais", QStringLiteral("Modifier le frais"));
    miSupprimerFrais = EntreeCompte(popMenuFrais, "miSupprimerFrais", QStringLiteral("Supprimer le frais"));
    Restaurercefrais1 = EntreeCompte(popMenuFrais, "Restaurercefrais1", QStringLiteral("Restaurer ce frais"));
    Ajouteruneannulation1 =
        EntreeCompte(popMenuFrais, "Ajouteruneannulation1", QStringLiteral("Ajouter une annulation"));
    Supprimerlannulation1 =
        EntreeCompte(popMenuFrais, "Supprimerlannulation1", QStringLiteral("Supprimer l'annulation"));
    popMenuPaiement = new QMenu(this);
    popMenuPaiement->setObjectName(QStringLiteral("popMenuPaiement"));
    MenuItem1 = EntreeCompte(popMenuPaiement, "MenuItem1", QStringLiteral("Modifier le paiement"));
    MenuItem2 = EntreeCompte(popMenuPaiement, "MenuItem2", QStringLiteral("Supprimer le paiement"));
    Transfert1 = EntreeCompte(popMenuPaiement, "Transfert1",
                              QStringLiteral("Transférer le paiement vers un autre élève"));
    Transfrerversunautremodule1 = EntreeCompte(popMenuPaiement, "Transfrerversunautremodule1",
                                               QStringLiteral("Transférer le paiement vers un autre module"));
    Mettrelepaiementunautrefrais1 = EntreeCompte(popMenuPaiement, "Mettrelepaiementunautrefrais1",
                                                 QStringLiteral("Attribuer le paiement à un autre frais"));
    Distribuercepaiement1 =
        EntreeCompte(popMenuPaiement, "Distribuercepaiement1", QStringLiteral("Distribuer le paiement"));
    Ajouterunerduction1 =
        EntreeCompte(popMenuPaiement, "Ajouterunerduction1", QStringLiteral("Ajouter une réduction"));
    popMenuRemboursement = new QMenu(this);
    popMenuRemboursement->setObjectName(QStringLiteral("popMenuRemboursement"));
    // Left out of the list that sets the visibility further down: its handler uses this window's
    // own DeleteRefund and needs no installed action.
    MenuItem4 = EntreeCompte(popMenuRemboursement, "MenuItem4", QStringLiteral("Supprimer un remboursement"));
    // A plain click on a button runs its "add" command. The menu attached here is opened by
    // OuvreMenu on RightPressed, after the command for that menu has been authorised.
    PopupButton972->SetPopupMenu(popMenuFrais);
    PopupButton975->SetPopupMenu(popMenuPaiement);
    PopupButton971->SetPopupMenu(popMenuRemboursement);

    tvFrais = new QTreeWidget(tsBot);
    tvFrais->setObjectName(QStringLiteral("tvFrais"));
    tvFrais->setHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("Montant du"),
                              QStringLiteral("Montant payé"), QStringLiteral("Solde"),
                              QStringLiteral("Remarque"), QStringLiteral("Tri")});
    // Column 5 carries the row's sort text. It stays hidden, but AjouteLigne fills and colours it
    // like the other five.
    tvFrais->setColumnHidden(5, true);
    tvFrais->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvFrais->setSelectionMode(QAbstractItemView::SingleSelection);
    tvFrais->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFrais->setColumnWidth(0, 300);
    for (int c = 1; c <= 3; ++c)
        tvFrais->setColumnWidth(c, 100);
    gauche->addWidget(tvFrais, 1);

    tvTotaux = new QTreeWidget(tsBot);
    tvTotaux->setObjectName(QStringLiteral("tvTotaux"));
    tvTotaux->setHeaderLabels({QStringLiteral("TOTAUX"), QString(), QString(), QString()});
    tvTotaux->setRootIsDecorated(false);
    // The totals are written into the header item and the tree has no rows, so the height is cut
    // to the header plus 2 pixels and the scroll bars are switched off.
    tvTotaux->setFixedHeight(tvTotaux->header()->sizeHint().height() + 2);
    tvTotaux->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvTotaux->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gauche->addWidget(tvTotaux);
    // The widths set above came before sectionResized was connected, so the totals have to be
    // aligned once by hand.
    CopieLargeursTotaux();

    auto *droite = new QVBoxLayout;
    page->addLayout(droite, 2);

    panDetailFrais = PanneauCompte("panDetailFrais", QStringLiteral("  Détail du frais"), tsBot);
    {
        auto *g = new QGridLayout;
        lblFraisCreePar = LabelNommeCompte("lblFraisCreePar", panDetailFrais);
        lblFraisCreeLe = LabelNommeCompte("lblFraisCreeLe", panDetailFrais);
        lblEleveAjoutePar = LabelNommeCompte("lblEleveAjoutePar", panDetailFrais);
        lblEleveAjouteLe = LabelNommeCompte("lblEleveAjouteLe", panDetailFrais);
        g->addWidget(new QLabel(QStringLiteral("Frais créé par :"), panDetailFrais), 0, 0);
        g->addWidget(lblFraisCreePar, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Le :"), panDetailFrais), 1, 0);
        g->addWidget(lblFraisCreeLe, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("Elève ajouté par :"), panDetailFrais), 2, 0);
        g->addWidget(lblEleveAjoutePar, 2, 1);
        g->addWidget(new QLabel(QStringLiteral("Le :"), panDetailFrais), 3, 0);
        g->addWidget(lblEleveAjouteLe, 3, 1);
        auto *v = static_cast<QVBoxLayout *>(panDetailFrais->layout());
        v->addLayout(g);
        lvFrais = new QTreeWidget(panDetailFrais);
        lvFrais->setObjectName(QStringLiteral("lvFrais"));
        lvFrais->setRootIsDecorated(false);
        lvFrais->setHeaderLabels({QStringLiteral("Date du pointage"), QStringLiteral("Intervenant")});
        v->addWidget(lvFrais);
        btnSuppression = new QPushButton(QStringLiteral("Supprimer un pointage"), panDetailFrais);
        btnSuppression->setObjectName(QStringLiteral("btnSuppression"));
        v->addWidget(btnSuppression);
    }
    droite->addWidget(panDetailFrais);

    panDetailVirement = PanneauCompte("panDetailVirement", QStringLiteral("  Détail du virement"), tsBot);
    {
        auto *v = static_cast<QVBoxLayout *>(panDetailVirement->layout());
        auto *g = new QGridLayout;
        int ligne = 0;
        // Puts a caption and its value label on one grid row. ligne rises only in the second
        // addWidget, after the caption has used it: the first call fills row 0, the seventh row 6.
        auto valeur = [&](const QString &legende, const char *nom) -> QLabel * {
            QLabel *l = LabelNommeCompte(nom, panDetailVirement);
            g->addWidget(new QLabel(legende, panDetailVirement), ligne, 0);
            g->addWidget(l, ligne++, 1);
            return l;
        };
        lblOrdreVirement = valeur(QStringLiteral("Donneur d'ordre :"), "lblOrdreVirement");
        lblCompteVirement = valeur(QStringLiteral("Compte donneur :"), "lblCompteVirement");
        lblCommunication = valeur(QStringLiteral("Communication :"), "lblCommunication");
        lblDateVirement = valeur(QStringLiteral("Date virement :"), "lblDateVirement");
        lblMontant = valeur(QStringLiteral("Montant :"), "lblMontant");
        lblMontantTransfert = valeur(QStringLiteral("Montant transféré :"), "lblMontantTransfert");
        lblReference = valeur(QStringLiteral("Référence :"), "lblReference");
        v->addLayout(g);
        // The audit labels lie under panDetailCacher, which covers them
        // while the line has no author.
        auto *audit = new QWidget(panDetailVirement);
        auto *pile = new QGridLayout(audit);
        pile->setContentsMargins(0, 0, 0, 0);
        auto *labels = new QWidget(audit);
        auto *ga = new QGridLayout(labels);
        lblExtraitAjoutPar = LabelNommeCompte("lblExtraitAjoutPar", labels);
        lblExtraitAjoutLe = LabelNommeCompte("lblExtraitAjoutLe", labels);
        lblExtraitAttribuePar = LabelNommeCompte("lblExtraitAttribuePar", labels);
        lblExtraitAttribueLe = LabelNommeCompte("lblExtraitAttribueLe", labels);
        ga->addWidget(new QLabel(QStringLiteral("Extrait ajouté par :"), labels), 0, 0);
        ga->addWidget(lblExtraitAjoutPar, 0, 1);
        ga->addWidget(new QLabel(QStringLiteral("Le :"), labels), 1, 0);
        ga->addWidget(lblExtraitAjoutLe, 1, 1);
        ga->addWidget(new QLabel(QStringLiteral("Extrait attribué par :"), labels), 2, 0);
        ga->addWidget(lblExtraitAttribuePar, 2, 1);
        ga->addWidget(new QLabel(QStringLiteral("Le :"), labels), 3, 0);
        ga->addWidget(lblExtraitAttribueLe, 3, 1);
        panDetailCacher = new QFrame(audit);
        panDetailCacher->setObjectName(QStringLiteral("panDetailCacher"));
        panDetailCacher->setAutoFillBackground(true);
        // Labels and cover share cell 0,0, so the cover takes the same area; raise() then keeps it
        // on top of the labels.
        pile->addWidget(labels, 0, 0);
        pile->addWidget(panDetailCacher, 0, 0);
        panDetailCacher->raise();
        v->addWidget(audit);
        lblDistribution = new QLabel(QStringLiteral("Distribution du montant pour les frais suivants :"),
                                     panDetailVirement);
        lblDistribution->setObjectName(QStringLiteral("lblDistribution"));
        v->addWidget(lblDistribution);
        lstDistribution = new QTreeWidget(panDetailVirement);
        lstDistribution->setObjectName(QStringLiteral("lstDistribution"));
        lstDistribution->setRootIsDecorated(false);
        lstDistribution->setHeaderLabels({QStringLiteral("Libellé du frais"), QStringLiteral("Montant")});
        v->addWidget(lstDistribution);
    }
    droite->addWidget(panDetailVirement);

    panPaiement = PanneauCompte("panPaiement", QStringLiteral("  Détail du paiement"), tsBot);
    {
        auto *g = new QGridLayout;
        lblAjoutPar = LabelNommeCompte("lblAjoutPar", panPaiement);
        lblAjoutLe = LabelNommeCompte("lblAjoutLe", panPaiement);
        g->addWidget(new QLabel(QStringLiteral("Ajouté par :"), panPaiement), 0, 0);
        g->addWidget(lblAjoutPar, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Le :"), panPaiement), 1, 0);
        g->addWidget(lblAjoutLe, 1, 1);
        static_cast<QVBoxLayout *>(panPaiement->layout())->addLayout(g);
    }
    droite->addWidget(panPaiement);
    droite->addStretch();

    panDetailFrais->hide();
    panDetailVirement->hide();
    panPaiement->hide();
    // The whole account stays hidden until MSG_ELEVE_SELECTIONNE brings a pupil; the three panels
    // above wait for a row to be selected.
    panContenu->hide();

    // The operations of the fees and payments come with their own windows;
    // until one is installed its entry stays hidden.
    const QList<QPair<QAction *, TCommandeCompte>> entrees{
        {miModifierFrais, TCommandeCompte::ModifierFrais},
        {miSupprimerFrais, TCommandeCompte::SupprimerFrais},
        {Restaurercefrais1, TCommandeCompte::RestaurerFrais},
        {Ajouteruneannulation1, TCommandeCompte::AjouterAnnulation},
        {Supprimerlannulation1, TCommandeCompte::SupprimerAnnulation},
        {MenuItem1, TCommandeCompte::ModifierPaiement},
        {MenuItem2, TCommandeCompte::SupprimerPaiement},
        {Transfert1, TCommandeCompte::TransfererEleve},
        {Transfrerversunautremodule1, TCommandeCompte::TransfererModule},
        {Mettrelepaiementunautrefrais1, TCommandeCompte::AttribuerAutreFrais},
        {Distribuercepaiement1, TCommandeCompte::DistribuerPaiement},
        {Ajouterunerduction1, TCommandeCompte::AjouterReduction}};
    // Visibility is decided once, at construction. An action registered later does not reveal its
    // entry in a window already built, so registration has to come before the window.
    for (const auto &[action, commande] : entrees)
        action->setVisible(ActionsCompte().contains(commande));

    connect(PopupButton972, &QToolButton::clicked, this, &TFrmCompteIndividuel::PopupButton972Click);
    connect(PopupButton972, &TPopupButton97::RightPressed, this,
            &TFrmCompteIndividuel::PopupButton972RightPress);
    connect(PopupButton975, &QToolButton::clicked, this, &TFrmCompteIndividuel::PopupButton975Click);
    connect(PopupButton975, &TPopupButton97::RightPressed, this,
            &TFrmCompteIndividuel::PopupButton975RightPress);
    connect(PopupButton971, &QToolButton::clicked, this, &TFrmCompteIndividuel::PopupButton971Click);
    connect(PopupButton971, &TPopupButton97::RightPressed, this,
            &TFrmCompteIndividuel::PopupButton971RightPress);
    connect(miModifierFrais, &QAction::triggered, this, &TFrmCompteIndividuel::miModifierFraisClick);
    connect(miSupprimerFrais, &QAction::triggered, this, &TFrmCompteIndividuel::miSupprimerFraisClick);
    connect(Restaurercefrais1, &QAction::triggered, this, &TFrmCompteIndividuel::Restaurercefrais1Click);
    connect(Ajouteruneannulation1, &QAction::triggered, this,
            &TFrmCompteIndividuel::Ajouteruneannulation1Click);
    connect(Supprimerlannulation1, &QAction::triggered, this,
            &TFrmCompteIndividuel::Supprimerlannulation1Click);
    connect(MenuItem1, &QAction::triggered, this, &TFrmCompteIndividuel::MenuItem1Click);
    connect(MenuItem2, &QAction::triggered, this, &TFrmCompteIndividuel::MenuItem2Click);
    connect(Transfert1, &QAction::triggered, this, &TFrmCompteIndividuel::Transfert1Click);
    connect(Transfrerversunautremodule1, &QAction::triggered, this,
            &TFrmCompteIndividuel::Transfrerversunautremodule1Click);
    connect(Mettrelepaiementunautrefrais1, &QAction::triggered, this,
            &TFrmCompteIndividuel::Mettrelepaiementunautrefrais1Click);
    connect(Distribuercepaiement1, &QAction::triggered, this,
            &TFrmCompteIndividuel::Distribuercepaiement1Click);
    connect(Ajouterunerduction1, &QAction::triggered, this, &TFrmCompteIndividuel::Ajouterunerduction1Click);
    connect(MenuItem4, &QAction::triggered, this, &TFrmCompteIndividuel::MenuItem4Click);
    connect(btnSuppression, &QPushButton::clicked, this, &TFrmCompteIndividuel::btnSuppressionClick);
    // currentItemChanged also follows the keyboard and setCurrentItem, whereas itemClicked needs
    // the mouse. Transfer and author details hang on the first, fee details on the second.
    connect(tvFrais, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { tvFraisChange(current); });
    connect(tvFrais, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item, int) { tvFraisClick(item); });
    connect(lvFrais, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item, int) { lvFraisClick(item); });
    // The totals follow the columns as they are resized.
    connect(tvFrais->header(), &QHeaderView::sectionResized, this, [this] { CopieLargeursTotaux(); });
}

// Defined here, where TExtraits is a complete type, as the smart pointer m_extraits needs it to be
// when it deletes its object.
TFrmCompteIndividuel::~TFrmCompteIndividuel() = default;

// An empty action unregisters the command. Execute looks the action up when the command is used,
// so a replacement also takes effect in windows already open.
void TFrmCompteIndividuel::SetActionCompte(TCommandeCompte commande, TActionCompte action)
{
    if (action)
        ActionsCompte().insert(commande, std::move(action));
    else
        ActionsCompte().remove(commande);
}

// Only stores the pointers; neither object is deleted by this window. To be called before show(),
// because showEvent builds the account from them.
void TFrmCompteIndividuel::Initialise(TEcole *ecole, TEleve *eleve)
{
    m_ecole = ecole;
    m_eleve = eleve;
}

void TFrmCompteIndividuel::CreeExtraits()
{
    // Reset first, so that without a year nothing of the former one remains and ShowTransferDetail
    // takes its clearing path.
    m_extraits.reset();
    if (m_ecole)
        m_extraits = std::make_unique<TExtraits>(m_ecole->AnneeScolaire);
}

void TFrmCompteIndividuel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. The tree and its selection are then left as they are.
    if (event->spontaneous())
        return;
    // Read before Reconstruit, which passes this label on when it builds the rows.
    m_libelleAutresPaiements = OtherPaymentsLabel(GlobalParams.FLG_PROVIS);
    MontantRecu.reset();
    RemarqueRecu.clear();
    Reconstruit(false);
    CreeExtraits();
    ClearTransferDetail();
    // This entry is enabled or disabled at show time alone; the menu updates that follow a
    // selection do not touch it.
    Transfrerversunautremodule1->setEnabled(!GlobalParams.FLG_LIMITA);
}

// Print messages go to RouteImpression first and end here once it has taken them. An event that is
// no TWindowMessage, or one of another type, falls through to QWidget.
void TFrmCompteIndividuel::customEvent(QEvent *event)
{
    if (RouteImpression(
            event, [this] { OfferDocuments(); }, [this](const TPrintChoiceMessage &choix) { PrintDocument(choix); }))
        return;
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        // The panel still describes a fee of the former pupil, so it goes before the new account
        // is built. The rebuild also runs for a null pupil, but panContenu then stays hidden.
        panDetailFrais->hide();
        m_eleve = m->WParamAs<TEleve>();
        Reconstruit(true);
        // An account shows only once a pupil is chosen.
        panContenu->setVisible(m_eleve != nullptr);
        break;
    case MSG_ANNEE_CHANGEE: {
        // Takes the year from the main window. Outside a TFrmMain the cast gives null, and the
        // present year is kept while the rest is still reset.
        auto *main = qobject_cast<TFrmMain *>(window());
        ChangeAnnee(main ? main->Ecole() : m_ecole);
        break;
    }
    default:
        QWidget::customEvent(event);
        break;
    }
}

// Drops what belongs to the former year: pupil, rows, last payment and current fee. The account
// stays hidden until a pupil is selected again.
void TFrmCompteIndividuel::ChangeAnnee(TEcole *ecole)
{
    panContenu->hide();
    m_eleve = nullptr;
    m_ecole = ecole;
    // The tree still points into the old year's collections.
    m_lignes.clear();
    tvFrais->clear();
    // Replaced after m_lignes and the tree are emptied, because m_lignes holds addresses of rows
    // inside m_vue.
    m_vue = TAccountView();
    DernierPaiement = nullptr;
    FraisCourant = nullptr;
    CreeExtraits();
}

// Reads the account again from the year and shows it; does nothing without a year. The label is
// worked out on the spot when no show event has stored one yet.
void TFrmCompteIndividuel::Reconstruit(bool trier)
{
    if (!m_ecole)
        return;
    m_vue = BuildAccountRows(TAccountSource::Of(*m_ecole, m_eleve),
                             m_libelleAutresPaiements.isEmpty() ? OtherPaymentsLabel(GlobalParams.FLG_PROVIS)
                                                                : m_libelleAutresPaiements);
    // Sorting must come before AfficheVue: that call stores the addresses of the rows, and moving
    // rows afterwards would link items to the wrong ones.
    if (trier)
        SortAccountByTri(m_vue);
    AfficheVue();
}

// Adds one item and, by recursion, its children; a null parent makes a top-level item. The row
// must be an element of m_vue and not a temporary copy, since its address is kept in m_lignes.
QTreeWidgetItem *TFrmCompteIndividuel::AjouteLigne(QTreeWidgetItem *parent, TAccountRow &row)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvFrais);
    item->setText(0, row.Label);
    item->setText(1, row.Due);
    item->setText(2, row.Paid);
    item->setText(3, row.Balance);
    item->setText(4, row.Remarque);
    item->setText(5, row.TriText());
    if (row.Colour != TAccountRowColour::Normal) {
        const QColor c = row.Colour == TAccountRowColour::Red ? QColor(Qt::red) : kCouleurArgentCompte;
        for (int col = 0; col < 6; ++col)
            item->setForeground(col, c);
    }
    // A fee-item fee's closed or open state, from the shared 16-pixel list.
    if (row.StateImage >= 0) {
        // Image 0 is a valid one, hence the test for zero or more; a negative number leaves the
        // row without an icon.
        item->setData(0, Qt::UserRole, row.StateImage);
        item->setIcon(0, img16().value(row.StateImage));
    }
    m_lignes.insert(item, &row);
    for (TAccountRow &child : row.Children)
        AjouteLigne(item, child);
    return item;
}

void TFrmCompteIndividuel::AfficheVue()
{
    // Keeps tvFraisChange from running while items are removed and added and m_lignes is
    // incomplete. It blocks the tree alone; its header still reports resized columns.
    QSignalBlocker bloque(tvFrais);
    m_lignes.clear();
    tvFrais->clear();
    for (TAccountRow &row : m_vue.Rows)
        AjouteLigne(nullptr, row);
    tvFrais->expandAll();
    AfficheTotaux();
    // Called directly because the blocked signals cannot do it, and the rebuild has taken the
    // selection away.
    MetAJourMenus();
}

void TFrmCompteIndividuel::AfficheTotaux()
{
    QTreeWidgetItem *h = tvTotaux->headerItem();
    h->setText(1, m_vue.Totals.Due);
    h->setText(2, m_vue.Totals.Paid);
    h->setText(3, m_vue.Totals.Balance);
    // The header item survives a rebuild, so the colour is set in both cases; otherwise the red of
    // a former account would remain.
    h->setForeground(3, m_vue.Totals.BalanceNegative ? QColor(Qt::red) : QColor(Qt::darkGreen));
}

// Columns 0 to 3 are the ones the totals have; the tree's remark and sort columns have no
// counterpart there.
void TFrmCompteIndividuel::CopieLargeursTotaux()
{
    for (int c = 0; c <= 3; ++c)
        tvTotaux->setColumnWidth(c, tvFrais->columnWidth(c));
}

// Looks the pointer up without following it, so it may be asked about an item already deleted,
// provided its entry was erased: the answer is then null. tvFraisClick depends on this.
TAccountRow *TFrmCompteIndividuel::RowOf(const QTreeWidgetItem *item) const
{
    return item ? m_lignes.value(item, nullptr) : nullptr;
}

bool TFrmCompteIndividuel::NodeHasPayment(QTreeWidgetItem *node) const
{
    // Without the :: the name would mean this method and not the free function. The same holds for
    // DeleteRefund below.
    return ::NodeHasPayment(RowOf(node));
}

// Gathers the current selection into one value, on which the refusal rules and menu states are
// then computed. Its pointers lead into the year's data and must not be kept across a deletion.
TSelectionCompte TFrmCompteIndividuel::Selection() const
{
    TSelectionCompte s;
    s.Eleve = m_eleve;
    QTreeWidgetItem *item = tvFrais->currentItem();
    if (const TAccountRow *row = RowOf(item)) {
        s.Frais = row->Fee;
        s.Paiement = row->Payment;
        // The parent's fee is recorded for a payment that hangs below another row. A selected fee,
        // or a payment at top level, leaves FraisParent as initialised.
        if (s.Paiement && item->parent())
            if (const TAccountRow *parent = RowOf(item->parent()))
                s.FraisParent = parent->Fee;
    }
    s.NodeHasPayment = NodeHasPayment(item);
    // A check-in line counts when it is current, the list is not hidden and the item carries a
    // pointer. The last test excludes the spreading rows of a multi-year fee, which are added
    // without one.
    s.LignePointage = lvFrais->currentItem() != nullptr && !lvFrais->isHidden() &&
                      lvFrais->currentItem()->data(0, Qt::UserRole).value<void *>() != nullptr;
    return s;
}

// Shows the refusal itself, so a caller just stops on false and must not warn a second time.
bool TFrmCompteIndividuel::Autorise(TCommandeCompte commande)
{
    const QString refus = RefusCommandeCompte(commande, Selection());
    if (refus.isEmpty())
        return true;
    ShowWarning(refus);
    return false;
}

void TFrmCompteIndividuel::Execute(TCommandeCompte commande)
{
    if (!Autorise(commande))
        return;
    // Taken as a copy, so the running action may register or remove actions without destroying
    // itself. For a command without an action, value() gives an empty function and nothing
    // happens.
    const auto action = ActionsCompte().value(commande);
    if (action)
        action(*this);
}

void TFrmCompteIndividuel::OuvreMenu(TCommandeCompte commande, TPopupButton97 *bouton)
{
    if (!Autorise(commande)) {
        // No menu opens after a refusal, so the button has to be released here or it would stay
        // pressed.
        bouton->setDown(false);
        return;
    }
    bouton->OpenPopupMenu();
}

// This handler and the ones that follow only tie a button or menu entry to its command; the rules
// lie in Autorise and the work in the registered action.
void TFrmCompteIndividuel::PopupButton972Click()
{
    Execute(TCommandeCompte::AjouterFrais);
}
void TFrmCompteIndividuel::PopupButton972RightPress()
{
    OuvreMenu(TCommandeCompte::MenuFrais, PopupButton972);
}
void TFrmCompteIndividuel::PopupButton975Click()
{
    Execute(TCommandeCompte::AjouterPaiement);
}
void TFrmCompteIndividuel::PopupButton975RightPress()
{
    OuvreMenu(TCommandeCompte::MenuPaiement, PopupButton975);
}
void TFrmCompteIndividuel::PopupButton971Click()
{
    Execute(TCommandeCompte::AjouterRemboursement);
}
void TFrmCompteIndividuel::PopupButton971RightPress()
{
    OuvreMenu(TCommandeCompte::MenuRemboursement, PopupButton971);
}
void TFrmCompteIndividuel::miModifierFraisClick()
{
    Execute(TCommandeCompte::ModifierFrais);
}
void TFrmCompteIndividuel::miSupprimerFraisClick()
{
    Execute(TCommandeCompte::SupprimerFrais);
}
void TFrmCompteIndividuel::Restaurercefrais1Click()
{
    Execute(TCommandeCompte::RestaurerFrais);
}
void TFrmCompteIndividuel::Ajouteruneannulation1Click()
{
    Execute(TCommandeCompte::AjouterAnnulation);
}
void TFrmCompteIndividuel::Supprimerlannulation1Click()
{
    Execute(TCommandeCompte::SupprimerAnnulation);
}
void TFrmCompteIndividuel::MenuItem1Click()
{
    Execute(TCommandeCompte::ModifierPaiement);
}
void TFrmCompteIndividuel::MenuItem2Click()
{
    Execute(TCommandeCompte::SupprimerPaiement);
}
void TFrmCompteIndividuel::Transfert1Click()
{
    Execute(TCommandeCompte::TransfererEleve);
}
void TFrmCompteIndividuel::Transfrerversunautremodule1Click()
{
    Execute(TCommandeCompte::TransfererModule);
}
void TFrmCompteIndividuel::Mettrelepaiementunautrefrais1Click()
{
    Execute(TCommandeCompte::AttribuerAutreFrais);
}
void TFrmCompteIndividuel::Distribuercepaiement1Click()
{
    Execute(TCommandeCompte::DistribuerPaiement);
}
void TFrmCompteIndividuel::Ajouterunerduction1Click()
{
    Execute(TCommandeCompte::AjouterReduction);
}

// Checks the command itself because it does not pass through Execute: the deletion is a method of
// this window.
void TFrmCompteIndividuel::MenuItem4Click()
{
    if (!Autorise(TCommandeCompte::SupprimerRemboursement))
        return;
    DeleteRefund();
}

void TFrmCompteIndividuel::DeleteRefund()
{
    if (!m_ecole)
        return;
    // Taken once before the deletion, while the selected item and the objects it points to still
    // exist.
    const TSelectionCompte s = Selection();
    // A database error reaches the exception handler; the tree stays. Refused
    // because another workstation wrote meanwhile, the account is read again.
    bool supprime = false;
    try {
        supprime = ::DeleteRefund(*m_ecole, m_eleve, s.Frais, s.Paiement, GlobalParams.FLG_PROVIS);
    } catch (const Exception &e) {
        // Only a refusal caused by another workstation is handled here. Any other Exception is
        // thrown on unchanged, before the tree is touched.
        if (!RefusParAutrePoste(e))
            throw;
        ShowWarning(e.Message());
        RelitCompte(*this);
        return;
    }
    // A false result means that nothing was deleted, so the tree and its selection are kept.
    if (supprime)
        Reconstruit(true);
}

void TFrmCompteIndividuel::btnSuppressionClick()
{
    // The line is read further down from currentItem() without a null test, so this check has to
    // refuse the command when no check-in line is selected.
    if (!Autorise(TCommandeCompte::SupprimerPointage))
        return;
    if (!AskConfirmation(kCompteConfirmerPointage))
        return;
    auto *ligne =
        static_cast<TFraisItemEleve *>(lvFrais->currentItem()->data(0, Qt::UserRole).value<void *>());
    // ligne must not be used after this call. The rebuild then replaces the rows, while
    // FraisCourant still names the fee to find again.
    DeleteItemLine(*m_ecole, ligne);
    TFrais *frais = FraisCourant;
    Reconstruit(true);
    // The fee stays shown with what is left of its lines.
    for (auto it = m_lignes.cbegin(); it != m_lignes.cend(); ++it)
        if (it.value()->Fee == frais && !it.key()->parent()) {
            // Selecting the item fires tvFraisChange, which hides the fee panel; the explicit
            // tvFraisClick after it fills and shows the panel again. The order cannot be swapped.
            // The casts are needed because m_lignes has const keys.
            tvFrais->setCurrentItem(const_cast<QTreeWidgetItem *>(it.key()));
            tvFraisClick(const_cast<QTreeWidgetItem *>(it.key()));
            // Leaving at once is required: tvFraisClick may have erased this very entry from
            // m_lignes, and the iterator would then be invalid.
            break;
        }
}

void TFrmCompteIndividuel::MetAJourMenus()
{
    if (!m_ecole)
        return;
    // The previous state goes in with the selection, and the result is stored as the starting
    // point of the next call.
    m_etatMenus = EtatMenusCompte(*m_ecole, Selection(), m_etatMenus);
    miModifierFrais->setEnabled(m_etatMenus.ModifierFrais);
    Restaurercefrais1->setEnabled(m_etatMenus.RestaurerFrais);
    Ajouteruneannulation1->setEnabled(m_etatMenus.AjouterAnnulation);
    Supprimerlannulation1->setEnabled(m_etatMenus.SupprimerAnnulation);
}

// Runs on every change of the current row, by mouse, keyboard or code. It ends with the fee panel
// hidden, or leaves that to a click on the row.
void TFrmCompteIndividuel::tvFraisChange(QTreeWidgetItem *current)
{
    if (!m_ecole)
        return;
    TSelectionCompte s = Selection();
    TEtatMenusCompte e = EtatMenusCompte(*m_ecole, s, m_etatMenus);
    // In this order: fee states, then the payment panels, then the
    // cancellation entries.
    miModifierFrais->setEnabled(e.ModifierFrais);
    Restaurercefrais1->setEnabled(e.RestaurerFrais);
    // Transfer first, author second: ShowPaymentAuthor hides the fee panel in every case, whereas
    // ShowTransferDetail may return without having touched it.
    ShowTransferDetail(current);
    ShowPaymentAuthor(current);
    Ajouteruneannulation1->setEnabled(e.AjouterAnnulation);
    Supprimerlannulation1->setEnabled(e.SupprimerAnnulation);
    // Stored last, so the calls in between still see the state of the former row.
    m_etatMenus = e;
}

// On a mouse click the change of row has normally been handled already, so this mainly brings back
// the fee panel which that step hid. On a payment row without a fee, frais is null and both detail
// calls just clear.
void TFrmCompteIndividuel::tvFraisClick(QTreeWidgetItem *item)
{
    if (!m_ecole)
        return;
    m_etatMenus = EtatMenusCompte(*m_ecole, Selection(), m_etatMenus);
    Restaurercefrais1->setEnabled(m_etatMenus.RestaurerFrais);
    const TAccountRow *row = RowOf(item);
    TFrais *frais = row ? row->Fee : nullptr;
    AfficheDetailPointage(frais);
    // Asked again, and not through row: AfficheDetailPointage may have deleted the item and its
    // entry. In that case item must not be followed any more.
    if (!RowOf(item))
        return; // the adaptive fee's row went with its last line
    AfficheDetailFrais(frais);
}

// Fills the check-in lines of an adaptive fee. For another fee, or none, it stops after clearing
// and hiding, but FraisCourant has been updated by then.
void TFrmCompteIndividuel::AfficheDetailPointage(TFrais *frais)
{
    lvFrais->clear();
    lvFrais->setHeaderLabels({QStringLiteral("Date du pointage"), QStringLiteral("Intervenant")});
    for (QLabel *l : {lblFraisCreePar, lblFraisCreeLe, lblEleveAjoutePar, lblEleveAjouteLe})
        l->clear();
    panDetailFrais->hide();
    FraisCourant = frais;
    if (!frais || !frais->IsAdaptatif() || !m_eleve)
        return;
    panDetailVirement->hide();
    panDetailFrais->show();
    lvFrais->show();
    for (const TLignePointage &l : LignesPointage(*m_ecole, *frais, m_eleve->ELEVE_ID)) {
        auto *it = new QTreeWidgetItem(lvFrais, {l.Libelle, l.Intervenant});
        // The pointer to the line travels with the item; lvFraisClick and the deletion of a
        // check-in read it back from there.
        it->setData(0, Qt::UserRole, QVariant::fromValue<void *>(l.Ligne));
    }
    if (lvFrais->topLevelItemCount() == 0) {
        // Nothing charged any more: the row goes until the next rebuild.
        for (auto it = m_lignes.begin(); it != m_lignes.end(); ++it)
            if (it.value()->Fee == frais && !it.key()->parent()) {
                const QTreeWidgetItem *noeud = it.key();
                // The entry goes before the item is deleted, so a signal raised by the deletion no
                // longer finds a row for it. The iterator is invalid from here on, hence the
                // break.
                m_lignes.erase(it);
                delete noeud;
                break;
            }
    }
    // Without lines there is nothing to delete, so the button goes too.
    btnSuppression->setVisible(lvFrais->topLevelItemCount() > 0);
}

void TFrmCompteIndividuel::AfficheDetailFrais(TFrais *frais)
{
    // An adaptive fee's check-in lines stay shown even when the fee has no
    // creation stamp: they are what its row is clicked for.
    const bool pointages = frais && frais->IsAdaptatif() && lvFrais->topLevelItemCount() > 0;
    // Example: an adaptive fee with two check-in lines and a zero creation date keeps its panel
    // here, and the return below leaves both lines visible. Without lines the panel is hidden.
    if (!pointages)
        panDetailFrais->hide();
    for (QLabel *l : {lblFraisCreePar, lblFraisCreeLe, lblEleveAjoutePar, lblEleveAjouteLe})
        l->clear();
    FraisCourant = frais;
    if (!frais || frais->DATE_AJOUT.Value() == 0)
        return;
    panDetailFrais->show();
    lblFraisCreePar->setText(frais->AJOUTER_PAR);
    lblFraisCreeLe->setText(FormatDateTimeLong(frais->DATE_AJOUT));
    const TFraisEleve2 *attribution =
        m_eleve ? AttributionCompte(*m_ecole, frais->Id, m_eleve->ELEVE_ID) : nullptr;
    // Without an attribution to this pupil the method ends before the list is cleared, so check-in
    // lines filled just before remain, with the button that deletes them.
    if (!attribution)
        return;
    lblEleveAjoutePar->setText(attribution->AJOUTER_PAR);
    lblEleveAjouteLe->setText(FormatDateTimeLong(attribution->DATE_AJOUT));
    // From here on the list serves the yearly spreading, whose rows are no check-ins, so the
    // delete button must not be offered.
    btnSuppression->hide();
    lvFrais->clear();
    // A fee that does not run over several years has nothing to list, and the empty list is
    // hidden.
    lvFrais->setVisible(frais->IsPluriannuel());
    if (frais->IsPluriannuel()) {
        lvFrais->setHeaderLabels({QStringLiteral("Étalement du frais"), QStringLiteral("Montant")});
        for (const auto &[annee, montant] : LignesEtalement(*frais))
            new QTreeWidgetItem(lvFrais, {annee, montant});
    }
}

// Replaces the author shown for the pupil's attribution with the one of the clicked check-in line.
void TFrmCompteIndividuel::lvFraisClick(QTreeWidgetItem *item)
{
    auto *ligne =
        item ? static_cast<TFraisItemEleve *>(item->data(0, Qt::UserRole).value<void *>()) : nullptr;
    // The spreading rows carry no pointer, so a click on them changes nothing.
    if (!ligne)
        return;
    lblEleveAjoutePar->setText(ligne->USER_ENCODE);
    if (ligne->DATE_MODIF.Value() != 0)
        lblEleveAjouteLe->setText(FormatDateTimeLong(ligne->DATE_MODIF));
}

void TFrmCompteIndividuel::ClearTransferDetail()
{
    for (QLabel *l : {lblOrdreVirement, lblCompteVirement, lblDateVirement, lblMontant, lblMontantTransfert,
                      lblReference})
        l->clear();
    panDetailVirement->hide();
}

// The lookup has three outcomes: clear and hide the panel, leave everything as it is, or fill and
// show the panel. Without a year or statements it clears.
void TFrmCompteIndividuel::ShowTransferDetail(QTreeWidgetItem *node)
{
    const TAccountRow *row = RowOf(node);
    if (!m_ecole || !m_extraits) {
        ClearTransferDetail();
        return;
    }
    const TTransferDetail d = TransferDetailOf(*m_ecole, *m_extraits, row ? row->Payment : nullptr);
    if (d.Clear) {
        ClearTransferDetail();
        return;
    }
    if (!d.Found)
        return;
    panDetailFrais->hide();
    lblOrdreVirement->setText(d.Ordre);
    lblCompteVirement->setText(d.Compte);
    lblCommunication->setText(d.Communication);
    lblDateVirement->setText(d.Date);
    lblMontant->setText(d.Montant);
    lblMontantTransfert->setText(d.MontantTransfert);
    lblReference->setText(d.Reference);
    // The cover is put back first, because the payment shown before may have lifted it. Without an
    // author the old audit texts then stay hidden underneath.
    panDetailCacher->show();
    if (d.HasAuthor) {
        lblExtraitAjoutPar->setText(d.ExtraitAjoutPar);
        lblExtraitAjoutLe->setText(d.ExtraitAjoutLe);
        lblExtraitAttribuePar->setText(d.AttribuePar);
        lblExtraitAttribueLe->setText(d.AttribueLe);
        panDetailCacher->hide();
    }
    panDetailVirement->show();
    // The list outlives the selection, so the lines of the former payment must go before new ones
    // are added.
    lstDistribution->clear();
    lblDistribution->setVisible(d.ShowDistribution);
    lstDistribution->setVisible(d.ShowDistribution);
    for (const auto &[libelle, montant] : d.Distribution)
        new QTreeWidgetItem(lstDistribution, {libelle, montant});
}

// Handles a null node and a fee row alike: both pass a null payment to PaymentAuthorOf, and its
// Show field decides whether the panel appears.
void TFrmCompteIndividuel::ShowPaymentAuthor(QTreeWidgetItem *node)
{
    const TAccountRow *row = RowOf(node);
    const TPaymentAuthor a = PaymentAuthorOf(row ? row->Payment : nullptr);
    lblAjoutPar->clear();
    lblAjoutLe->clear();
    panPaiement->hide();
    // Moving to another row closes the fee details even when the new row is a fee; a click opens
    // them again through tvFraisClick.
    panDetailFrais->hide();
    lblAjoutPar->setText(a.Par);
    lblAjoutLe->setText(a.Le);
    panPaiement->setVisible(a.Show);
}

// ---------------------------------------------------------------- command

namespace {

constexpr int kTagCompteIndividuel = 0;

// Docks the form and gives it the main window's year and pupil. It stops when docking is refused
// or the docked form is of another type.
void DockeCompteIndividuel(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmCompteIndividuel(parent); },
                             kTagCompteIndividuel))
        return;
    auto *form = qobject_cast<TFrmCompteIndividuel *>(main.DockedForm());
    if (!form)
        return;
    // Has to come before show(), whose event builds the account from these pointers.
    form->Initialise(main.Ecole(), main.EleveSelectionne());
    form->show();
    // Comes after show(): panContenu is still hidden then, although the pupil is known, since only
    // the pupil selection message reveals it.
    main.ReplaySelection();
}

} // namespace

// Registers the button that opens this window. Nothing is created yet; the form is built when the
// action runs.
void InstallCompteIndividuelCommand()
{
    TModuleCommand c;
    // The module number is the position of this name in ModulesDroits, so it follows the order of
    // that list and the spelling must match its entry.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Frais Scolaire")));
    c.ObjectName = QStringLiteral("btnCompteIndividuel");
    c.Caption = QStringLiteral("Compte individuel des frais scolaires");
    c.Action = [](TFrmMain &main) { DockeCompteIndividuel(main); };
    RegisterModuleCommand(std::move(c));
}
