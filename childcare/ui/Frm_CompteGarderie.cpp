/*
 * Shows one pupil's childcare account for a school year as a tree of lines, with a yearly balance
 * beneath, a panel to enter a presence and another with the bank transfer behind a payment. Window
 * messages set the pupil or the year. Commands find the record through the selected row's
 * identifier, run the childcare routines inside Protege, then rebuild the tree and balance from
 * the lists. The pupil is kept as an identifier and looked up in the current year at each use, so
 * the year has to be set before a selection can show anything.
 */
#include "childcare/ui/Frm_CompteGarderie.h"

#include "childcare/Class_GarderieEleve.h"
#include "childcare/Class_GarderiePaiement.h"
#include "childcare/CompteGarderie.h"
#include "childcare/ui/ImpressionGarderie.h"
#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/PopupButton97.h"
#include "fees/Class_Extraits.h"
#include "fees/TransfertsPaiement.h"
#include "fees/ui/Frm_Ajout_Paiement_Eleve.h"
#include "fees/ui/Frm_Compte_Individuel.h"
#include "fees/ui/Frm_RemboursementRepas.h"
#include "fees/ui/Frm_TransfertPaiement.h"
#include "fees/ui/MenusArgentCompte.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "platform/DbError.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <exception>

namespace {

// Item data of the tree: the row's kind and the identifier it names.
constexpr int kRoleGenreCptGard = Qt::UserRole;
// Payments and refunds both store their identifier under this role; the kind under
// kRoleGenreCptGard tells them apart, so a reader that cares must test the kind as well.
constexpr int kRolePaiementCptGard = Qt::UserRole + 1;
constexpr int kRolePresenceCptGard = Qt::UserRole + 2;
// The same index serves tvRepas and tvTotaux, which puts the balance under the amounts. Moving the
// column means changing this together with both sets of header labels and AjouteLigne.
constexpr int kColonneMontantCptGard = 4;
constexpr int kTagCompteGarderie = 0;

// The caption is also the tooltip. The parent widget owns the button, so the pointer returned is
// not to be deleted by the caller.
TPopupButton97 *CptGardBouton(const char *nom, const QString &texte, QWidget *parent)
{
    auto *b = new TPopupButton97(parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setText(texte);
    b->setToolTip(texte);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

// Builds the widgets and wires them without reading any account, since the year is not known
// before SetEcole. The connections come last because they need every button, action and tree to
// exist already.
TFrmCompteGarderie::TFrmCompteGarderie(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmCompteGarderie"));
    setWindowTitle(QStringLiteral("Compte des garderies"));
    // Subscribes the window to the application messages that customEvent handles; the destructor
    // ends the subscription.
    RegisterMessageReceiver(this);

    auto *racine = new QVBoxLayout(this);
    auto *barre = new QHBoxLayout;
    racine->addLayout(barre);
    btnRefresh = BoutonActualiserCompte(this);
    barre->addWidget(btnRefresh);
    btnGarderie = CptGardBouton("btnGarderie", QStringLiteral("Ajouter une garderie"), this);
    btnPaiement = CptGardBouton("btnPaiement", QStringLiteral("Ajouter un paiement"), this);
    btnRemboursement = CptGardBouton("btnRemboursement", QStringLiteral("Ajouter un remboursement"), this);
    barre->addWidget(btnGarderie);
    barre->addWidget(btnPaiement);
    barre->addWidget(btnRemboursement);
    barre->addStretch(1);
    // A drag over the button is delivered to the button and not to this window, hence the event
    // filter. Without setAcceptDrops Qt would not send the button any drag event.
    btnRemboursement->setAcceptDrops(true);
    btnRemboursement->installEventFilter(this);

    popMenuGarderie = new QMenu(this);
    popMenuGarderie->setObjectName(QStringLiteral("popMenuGarderie"));
    miModifierGarderie = popMenuGarderie->addAction(QStringLiteral("Modifier une garderie"));
    miSupprimerGarderie = popMenuGarderie->addAction(QStringLiteral("Supprimer une garderie"));
    // These two menus come ready made from a helper. Their actions are copied into members so that
    // the connections below can attach this window's own handlers; the presence menu above is
    // built here.
    const TMenusArgentCompte argent = CreeMenusArgentCompte(this);
    popMenuPaiement = argent.Paiement;
    miModifierPaiement = argent.ModifierPaiement;
    miSupprimerPaiement = argent.SupprimerPaiement;
    miTransfererPaiement = argent.TransfererPaiement;
    popMenuRemboursement = argent.Remboursement;
    miModifierRemboursement = argent.ModifierRemboursement;
    miSupprimerRemboursement = argent.SupprimerRemboursement;
    btnGarderie->SetPopupMenu(popMenuGarderie);
    btnPaiement->SetPopupMenu(popMenuPaiement);
    btnRemboursement->SetPopupMenu(popMenuRemboursement);

    auto *corps = new QHBoxLayout;
    racine->addLayout(corps, 1);
    auto *gauche = new QVBoxLayout;
    corps->addLayout(gauche, 3);
    tvRepas = new QTreeWidget(this);
    tvRepas->setObjectName(QStringLiteral("tvRepas"));
    tvRepas->setHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("Date"), QStringLiteral("Entrée"),
                              QStringLiteral("Sortie"), QStringLiteral("Montant"), QStringLiteral("Tri")});
    tvRepas->setColumnWidth(0, 230);
    tvRepas->setColumnWidth(1, 150);
    tvRepas->setColumnWidth(2, 60);
    tvRepas->setColumnWidth(3, 160);
    tvRepas->setColumnWidth(4, 80);
    // Column 5 holds the line's Tri text out of sight. The visible columns are therefore 0 to 4,
    // the range that the width loop below and the bold loop in AjouteLigne run over.
    tvRepas->setColumnHidden(5, true);
    tvRepas->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvRepas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gauche->addWidget(tvRepas, 1);
    // Used as a single line of totals: it receives no rows, its height is fixed to that of its
    // header, and AfficheBalance writes the amount into the header item itself.
    tvTotaux = new QTreeWidget(this);
    tvTotaux->setObjectName(QStringLiteral("tvTotaux"));
    tvTotaux->setHeaderLabels(
        {QStringLiteral("Balance annuelle"), QString(), QString(), QString(), QString()});
    tvTotaux->setRootIsDecorated(false);
    tvTotaux->setFixedHeight(tvTotaux->header()->sizeHint().height() + 2);
    tvTotaux->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Copied after tvRepas has received its widths, so that each header cell starts out aligned
    // with the column above it.
    for (int c = 0; c < 5; ++c)
        tvTotaux->setColumnWidth(c, tvRepas->columnWidth(c));
    tvTotaux->headerItem()->setTextAlignment(kColonneMontantCptGard, Qt::AlignRight | Qt::AlignVCenter);
    gauche->addWidget(tvTotaux);

    auto *droite = new QVBoxLayout;
    corps->addLayout(droite, 1);
    panSaisie = new QFrame(this);
    panSaisie->setObjectName(QStringLiteral("panSaisie"));
    panSaisie->setFrameShape(QFrame::StyledPanel);
    {
        auto *v = new QVBoxLayout(panSaisie);
        lblTitreSaisie = new QLabel(QStringLiteral("Ajout d'une garderie"), panSaisie);
        lblTitreSaisie->setObjectName(QStringLiteral("lblTitreSaisie"));
        QFont gras = lblTitreSaisie->font();
        gras.setBold(true);
        lblTitreSaisie->setFont(gras);
        v->addWidget(lblTitreSaisie);
        calGarderie = new QCalendarWidget(panSaisie);
        calGarderie->setObjectName(QStringLiteral("calGarderie"));
        v->addWidget(calGarderie);
        auto *l = new QLabel(QStringLiteral("Heure d'entrée ou de sortie:"), panSaisie);
        l->setObjectName(QStringLiteral("lblHeure"));
        v->addWidget(l);
        auto *h = new QHBoxLayout;
        edHeure = new QLineEdit(QStringLiteral("16:00"), panSaisie);
        edHeure->setObjectName(QStringLiteral("edHeure"));
        edHeure->setMaximumWidth(80);
        btnSauvegarder = new QPushButton(QStringLiteral("Sauvegarder"), panSaisie);
        btnSauvegarder->setObjectName(QStringLiteral("btnSauvegarder"));
        h->addWidget(edHeure);
        h->addWidget(btnSauvegarder);
        h->addStretch(1);
        v->addLayout(h);
    }
    // The entry panel stays hidden until a presence is added or modified; btnGarderieClick and
    // miModifierGarderieClick show it.
    panSaisie->hide();
    droite->addWidget(panSaisie);
    panDetail = new QFrame(this);
    panDetail->setObjectName(QStringLiteral("panDetail"));
    panDetail->setFrameShape(QFrame::StyledPanel);
    {
        auto *v = new QVBoxLayout(panDetail);
        auto *t = new QLabel(QStringLiteral("  Détail du virement"), panDetail);
        QFont gras = t->font();
        gras.setBold(true);
        t->setFont(gras);
        v->addWidget(t);
        auto *g = new QGridLayout;
        int ligne = 0;
        // Puts a legend and its value label on one grid row and returns the label. The row number
        // is captured by reference and advances after the second addWidget, so the four calls
        // below fill rows 0 to 3 in the order written.
        auto valeur = [&](const QString &legende, const char *nom) {
            auto *l = new QLabel(panDetail);
            l->setObjectName(QString::fromLatin1(nom));
            g->addWidget(new QLabel(legende, panDetail), ligne, 0);
            g->addWidget(l, ligne++, 1);
            return l;
        };
        lblDonneurOrdre = valeur(QStringLiteral("Donneur d'ordre :"), "lblDonneurOrdre");
        lblCompteDonneur = valeur(QStringLiteral("Compte donneur :"), "lblCompteDonneur");
        lblDateVirement = valeur(QStringLiteral("Date virement :"), "lblDateVirement");
        lblMontant = valeur(QStringLiteral("Montant :"), "lblMontant");
        v->addLayout(g);
    }
    droite->addWidget(panDetail);
    droite->addStretch(1);
    VideDetail();

    connect(btnRefresh, &QToolButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnGarderie, &QToolButton::clicked, this, [this] { btnGarderieClick(); });
    connect(btnGarderie, &TPopupButton97::RightPressed, this, [this] { btnGarderieRightPress(); });
    connect(btnPaiement, &QToolButton::clicked, this, [this] { btnPaiementClick(); });
    connect(btnPaiement, &TPopupButton97::RightPressed, this, [this] { btnPaiementRightPress(); });
    connect(btnRemboursement, &QToolButton::clicked, this, [this] { btnRemboursementClick(); });
    connect(btnRemboursement, &TPopupButton97::RightPressed, this, [this] { btnRemboursementRightPress(); });
    connect(miModifierGarderie, &QAction::triggered, this, [this] { miModifierGarderieClick(); });
    connect(miSupprimerGarderie, &QAction::triggered, this, [this] { miSupprimerGarderieClick(); });
    connect(miModifierPaiement, &QAction::triggered, this, [this] { miModifierPaiementClick(); });
    connect(miSupprimerPaiement, &QAction::triggered, this, [this] { miSupprimerPaiementClick(); });
    connect(miTransfererPaiement, &QAction::triggered, this, [this] { miTransfererPaiementClick(); });
    connect(miModifierRemboursement, &QAction::triggered, this, [this] { miModifierRemboursementClick(); });
    connect(miSupprimerRemboursement, &QAction::triggered, this, [this] { miSupprimerRemboursementClick(); });
    connect(btnSauvegarder, &QPushButton::clicked, this, [this] { btnSauvegarderClick(); });
    // Enter in the hour field saves like the button, which allows presences to be typed one after
    // the other from the keyboard.
    connect(edHeure, &QLineEdit::returnPressed, this, [this] { btnSauvegarderClick(); });
    // Fires for a click and also when SelectionneParRole changes the current row, so the transfer
    // panel follows both.
    connect(tvRepas, &QTreeWidget::currentItemChanged, this, [this] { AfficheDetail(); });
}

TFrmCompteGarderie::~TFrmCompteGarderie()
{
    UnregisterMessageReceiver(this);
}

// Changes the year without rebuilding the tree; the caller replays the selection for that. The
// pupil argument is ignored, as the pupil arrives through MSG_ELEVE_SELECTIONNE. Before the first
// show m_demarre is false and the bank lines are left to FormShow; afterwards they are loaded here
// when there are none or when they belong to another year.
void TFrmCompteGarderie::SetEcole(TEcole *ecole, TEleve *)
{
    m_ecole = ecole;
    // Shown before it was given its year: the bank lines come now.
    if (m_demarre && ecole && (!m_extraits || m_extraits->AnneeScolaire != ecole->AnneeScolaire))
        m_extraits = std::make_unique<TExtraits>(ecole->AnneeScolaire);
}

// Null without a year, without a selected pupil (identifier 0), or when the lookup finds nobody,
// so callers test the result. Looking the pupil up each time avoids keeping a pointer into a year
// that may be replaced.
TEleve *TFrmCompteGarderie::Eleve() const
{
    return m_ecole && m_eleveId > 0 ? m_ecole->GetEleveById(m_eleveId) : nullptr;
}

// Qt sends a show event each time the window reappears. m_demarre limits FormShow to the first
// one, until closeEvent clears the flag.
void TFrmCompteGarderie::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_demarre) {
        m_demarre = true;
        FormShow();
    }
}

// Starts a fresh session of the window: the remembered transfer remark is forgotten and the bank
// lines are loaded. With no year yet there are no bank lines, and SetEcole fetches them later.
void TFrmCompteGarderie::FormShow()
{
    m_remarqueTransfert.clear();
    VideDetail();
    m_extraits = m_ecole ? std::make_unique<TExtraits>(m_ecole->AnneeScolaire) : nullptr;
}

// Frees the rows and the bank lines, and clears m_demarre so that showing the window again goes
// through FormShow. The year and the pupil's identifier are left as they are.
void TFrmCompteGarderie::closeEvent(QCloseEvent *event)
{
    tvRepas->clear();
    m_extraits.reset();
    m_demarre = false;
    QWidget::closeEvent(event);
}

bool TFrmCompteGarderie::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == btnRemboursement) {
        // Qt sends the Drop only if the DragEnter was accepted. Returning true keeps both events
        // from the button's own handling.
        if (event->type() == QEvent::DragEnter) {
            static_cast<QDragEnterEvent *>(event)->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            static_cast<QDropEvent *>(event)->acceptProposedAction();
            ShowMessage(kGarderieFonctionNonImplementee);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Sorts events in three steps: anything that is not a TWindowMessage goes to the base class, pupil
// and year messages are dealt with here, and the rest is offered to RouteImpression. What that
// does not take goes to the base class too.
void TFrmCompteGarderie::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        SelectionneEleve(m->WParamAs<TEleve>());
        return;
    case MSG_ANNEE_CHANGEE: {
        // Inside the main window its current year is used. Hosted elsewhere the cast gives null,
        // and the year already held is loaded afresh.
        auto *main = qobject_cast<TFrmMain *>(window());
        ChangeAnnee(main ? main->Ecole() : m_ecole);
        return;
    }
    default:
        break;
    }
    // The first function offers the documents, with 0 standing for no selected pupil; the second
    // prints the choice made, and does nothing without a year.
    const bool imprime = RouteImpression(
        event, [this] { OffreDocumentsGarderie(this, m_eleveId > 0 ? m_eleveId : 0); },
        [this](const TPrintChoiceMessage &choix) {
            if (m_ecole)
                ImprimeDocumentGarderie(*m_ecole, choix);
        });
    if (!imprime)
        QWidget::customEvent(event);
}

// A null pupil is stored as 0, which empties the tree and the balance. A modification in progress
// is dropped when the pupil changes, because m_presenceModifiee names a presence of the former
// one. In add mode the panel stays open, so the same day and hour can be entered for several
// pupils in turn.
void TFrmCompteGarderie::SelectionneEleve(TEleve *eleve)
{
    const int nouveau = eleve ? eleve->ELEVE_ID : 0;
    // The former pupil's presences are read again when he comes back.
    if (TEleve *ancien = Eleve(); ancien && nouveau != m_eleveId)
        ancien->ReleaseGarderies();
    if (nouveau != m_eleveId && m_modeModification) {
        m_presenceModifiee = 0;
        panSaisie->hide();
    }
    // Assigned after the release above, because Eleve() resolves this very field: set earlier, it
    // would give the new pupil in place of the former one.
    m_eleveId = nouveau;
    ConstruitArbre();
    AfficheBalance();
}

// Empties the window for the new year, which may be null. Any modification under way is given up,
// as its presence identifier belongs to the old year.
void TFrmCompteGarderie::ChangeAnnee(TEcole *ecole)
{
    m_ecole = ecole;
    // The pupil belongs to the old year: nothing until the next selection.
    m_eleveId = 0;
    m_presenceModifiee = 0;
    panSaisie->hide();
    tvRepas->clear();
    VideDetail();
    // Loaded anew even if the year number is unchanged, whereas SetEcole keeps the lines of an
    // equal year.
    m_extraits = ecole ? std::make_unique<TExtraits>(ecole->AnneeScolaire) : nullptr;
    // With the pupil reset to 0 this blanks the amount.
    AfficheBalance();
}

// Does nothing without a pupil and a year. The releases must come before ConstruitArbre, which
// would otherwise draw the same lists again.
void TFrmCompteGarderie::btnRefreshClick()
{
    TEleve *eleve = Eleve();
    if (!eleve || !m_ecole)
        return;
    // Tariffs and payments changed elsewhere are read again.
    m_ecole->GetGarderies()->Release();
    eleve->ReleaseGarderies();
    ConstruitArbre();
    AfficheBalance();
}

// Adds a line, then calls itself for each of its Enfants, so the tree has the depth of the data. A
// null parent makes a top-level row. The item constructor attaches the row, and the tree owns it
// from then on. Kind and identifiers are stored on column 0, where IdSelectionne and
// SelectionneParRole look for them.
void TFrmCompteGarderie::AjouteLigne(QTreeWidgetItem *parent, const TLigneCompteGarderie &ligne)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvRepas);
    item->setText(0, ligne.Libelle);
    item->setText(1, ligne.Date);
    item->setText(2, ligne.Entree);
    item->setText(3, ligne.Sortie);
    item->setText(4, ligne.Montant);
    item->setText(5, ligne.Tri);
    item->setTextAlignment(kColonneMontantCptGard, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, kRoleGenreCptGard, int(ligne.Genre));
    item->setData(0, kRolePaiementCptGard, ligne.PaiementId);
    item->setData(0, kRolePresenceCptGard, ligne.PresenceId);
    // Headings and months stand out in bold over the five visible columns.
    if (ligne.Genre == TGenreLigneCompteGarderie::Entete || ligne.Genre == TGenreLigneCompteGarderie::Mois) {
        QFont gras = item->font(0);
        gras.setBold(true);
        for (int c = 0; c < 5; ++c)
            item->setFont(c, gras);
    }
    for (const TLigneCompteGarderie &enfant : ligne.Enfants)
        AjouteLigne(item, enfant);
}

// Clearing destroys the rows and with them the selection. A caller that wants a row selected must
// ask for it by identifier afterwards, since item pointers taken before the call are dead. Without
// a pupil or a year the tree stays empty.
void TFrmCompteGarderie::ConstruitArbre()
{
    tvRepas->clear();
    VideDetail();
    TEleve *eleve = Eleve();
    if (!eleve || !m_ecole)
        return;
    // The payments come from the year and the presences from the pupil; the identifier is passed
    // along so that his lines can be picked from the year's payments.
    const TArbreCompteGarderie arbre = ConstruitArbreCompteGarderie(*m_ecole->GetGarderies()->GetPaiements(),
                                                                    *eleve->GetGarderies(), eleve->ELEVE_ID);
    for (const TLigneCompteGarderie &l : arbre.Racines)
        AjouteLigne(nullptr, l);
    tvRepas->expandAll();
}

// Calculates from the same two lists as the tree and not from the rows on screen. With no pupil
// the amount is left blank, which differs from a balance of zero.
void TFrmCompteGarderie::AfficheBalance()
{
    TEleve *eleve = Eleve();
    if (!eleve || !m_ecole) {
        tvTotaux->headerItem()->setText(kColonneMontantCptGard, QString());
        return;
    }
    tvTotaux->headerItem()->setText(
        kColonneMontantCptGard, FormatAmount(BalanceCompteGarderie(*m_ecole->GetGarderies()->GetPaiements(),
                                                                   *eleve->GetGarderies(), eleve->ELEVE_ID)));
}

// Returns 0 when no row is current and also when the current row is of another kind. With a refund
// row selected, PaiementSelectionne gives 0 while RemboursementSelectionne gives the refund's
// identifier, although both read the same role.
int TFrmCompteGarderie::IdSelectionne(int genre, int role) const
{
    const QTreeWidgetItem *item = tvRepas->currentItem();
    if (!item || item->data(0, kRoleGenreCptGard).toInt() != genre)
        return 0;
    return item->data(0, role).toInt();
}

int TFrmCompteGarderie::PaiementSelectionne() const
{
    return IdSelectionne(int(TGenreLigneCompteGarderie::Paiement), kRolePaiementCptGard);
}

int TFrmCompteGarderie::RemboursementSelectionne() const
{
    return IdSelectionne(int(TGenreLigneCompteGarderie::Remboursement), kRolePaiementCptGard);
}

int TFrmCompteGarderie::PresenceSelectionnee() const
{
    return IdSelectionne(int(TGenreLigneCompteGarderie::Presence), kRolePresenceCptGard);
}

// Walks the whole tree, nested rows included, and stops at the first row that carries the
// identifier. Zero and below mean no record here and are refused at once. Making the row current
// also refreshes the transfer panel.
bool TFrmCompteGarderie::SelectionneParRole(int role, int id)
{
    if (id <= 0)
        return false;
    for (QTreeWidgetItemIterator it(tvRepas); *it; ++it)
        if ((*it)->data(0, role).toInt() == id) {
            tvRepas->setCurrentItem(*it);
            tvRepas->scrollToItem(*it);
            return true;
        }
    return false;
}

// Finds refunds as well, as the kind of row is not tested; SaisieRemboursement relies on this.
bool TFrmCompteGarderie::SelectionnePaiement(int id)
{
    return SelectionneParRole(kRolePaiementCptGard, id);
}

bool TFrmCompteGarderie::SelectionnePresence(int id)
{
    return SelectionneParRole(kRolePresenceCptGard, id);
}

void TFrmCompteGarderie::VideDetail()
{
    for (QLabel *l : {lblDonneurOrdre, lblCompteDonneur, lblDateVirement, lblMontant})
        l->clear();
    panDetail->hide();
}

// Clears and hides the panel first, so that an early return leaves nothing of the previous row.
// The row is tried as a payment, then as a refund. For any other row p is null, and
// DetailVirementGarderie still decides through Visible whether there is something to show.
void TFrmCompteGarderie::AfficheDetail()
{
    VideDetail();
    if (!m_ecole)
        return;
    int id = PaiementSelectionne();
    if (id == 0)
        id = RemboursementSelectionne();
    const TGarderiesPaiement *p = id > 0 ? m_ecole->GetGarderies()->GetPaiements()->FindById(id) : nullptr;
    const TDetailVirementGarderie d = DetailVirementGarderie(p, m_extraits.get());
    if (!d.Visible)
        return;
    lblDonneurOrdre->setText(d.DonneurOrdre);
    lblCompteDonneur->setText(d.CompteDonneur);
    lblDateVirement->setText(d.DateVirement);
    lblMontant->setText(d.Montant);
    panDetail->show();
}

// An empty text means that the command is allowed; otherwise the reason is shown and false
// returned. With no year the account counts as not being of a past year. Commands call it before
// looking at the selection, so a user without the right gets that answer first.
bool TFrmCompteGarderie::Autorise(TCommandeCompteGarderie commande)
{
    const QString refus = RefusDroitCompteGarderie(commande, CurrentUser, m_ecole && m_ecole->AnneePassee);
    if (refus.isEmpty())
        return true;
    ShowWarning(refus);
    return false;
}

// Runs an operation and returns true only if it ended without an exception. On false the caller
// must stop: the message has been shown already, except for EAbort, which is silent. A refusal
// that the operation returns as text is no exception, so callers test it separately after a true
// result. C++ takes the first handler that matches, hence the specific types ahead of the general
// ones.
template <class F> bool TFrmCompteGarderie::Protege(F &&operation)
{
    try {
        operation();
        return true;
    } catch (const EAbort &) {
    } catch (const EDroitRefuse &e) {
        ShowWarning(e.Message());
    } catch (const EDatabaseError &e) {
        // Only a row changed elsewhere, with a year at hand, goes on to the reload below. The
        // operation is not tried again: the result is still false, and the user repeats the
        // command on the refreshed rows.
        if (e.Kind() != DbErrorKind::RowChanged || !m_ecole) {
            ShowError(e.Message());
            return false;
        }
        // Another workstation changed the account: what is stored is shown.
        ShowWarning(e.Message());
        // The failed operation may have concerned a payment or a presence, so both lists are
        // dropped. After a false result the caller should not use a record pointer taken from them
        // earlier.
        m_ecole->GetGarderies()->ReleasePaiements();
        if (TEleve *eleve = Eleve())
            eleve->ReleaseGarderies();
        ConstruitArbre();
        AfficheBalance();
    } catch (const Exception &e) {
        ShowError(e.Message());
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return false;
}

// ---- Presences ---------------------------------------------------------------

void TFrmCompteGarderie::OuvreMenu(TCommandeCompteGarderie commande, TPopupButton97 *bouton)
{
    // When the menu does not open, the button is raised by hand so that it does not remain drawn
    // as pressed.
    if (!Autorise(commande)) {
        bouton->setDown(false);
        return;
    }
    bouton->OpenPopupMenu();
}

// Opens the entry panel in add mode; nothing is stored before btnSauvegarderClick. The two mode
// fields go together: false with 0 for an addition, true with the presence's identifier for a
// modification.
void TFrmCompteGarderie::btnGarderieClick()
{
    if (!Autorise(TCommandeCompteGarderie::AjouterGarderie))
        return;
    if (!Eleve() || !m_ecole) {
        ShowWarning(kGarderieChoisirEleve);
        return;
    }
    m_modeModification = false;
    m_presenceModifiee = 0;
    lblTitreSaisie->setText(QStringLiteral("Ajout d'une garderie"));
    // In a past year the calendar opens on the year's last day, as today would lie beyond it.
    const TDateTime jour = m_ecole->AnneePassee ? m_ecole->GetDateFinAnnee() : Clock::Today();
    calGarderie->setSelectedDate(jour.ToDate());
    panSaisie->show();
    calGarderie->setFocus();
    // An addition concerns no existing row; dropping the current one also hides its transfer
    // detail.
    tvRepas->setCurrentItem(nullptr);
}

// The presence menu has a right check of its own, while the payment and refund menus are checked
// with their add command.
void TFrmCompteGarderie::btnGarderieRightPress()
{
    OuvreMenu(TCommandeCompteGarderie::MenuGarderie, btnGarderie);
}

// Switches to modification before testing the selection. If no presence is found the mode stays on
// with identifier 0, a state that btnSauvegarderClick refuses.
void TFrmCompteGarderie::miModifierGarderieClick()
{
    if (!Autorise(TCommandeCompteGarderie::ModifierGarderie))
        return;
    m_modeModification = true;
    const int id = PresenceSelectionnee();
    TEleve *eleve = Eleve();
    // The row holds just an identifier, so the presence itself is looked up in the pupil's list,
    // and a null result is handled like no selection.
    const TGarderieEleve *g = id > 0 && eleve ? eleve->GetGarderies()->FindById(id) : nullptr;
    if (!g) {
        m_presenceModifiee = 0;
        ShowWarning(kGarderieChoisirPresence);
        panSaisie->hide();
        return;
    }
    m_presenceModifiee = id;
    lblTitreSaisie->setText(QStringLiteral("Modification d'une garderie"));
    calGarderie->setSelectedDate(g->DATE_RELEVE.ToDate());
    panSaisie->show();
    calGarderie->setFocus();
}

// Serves both additions and modifications, and works on the day in the calendar and the hour as
// typed. The hour is not examined here: EnregistreGarderie answers with a refusal text or with the
// identifier of the presence.
void TFrmCompteGarderie::btnSauvegarderClick()
{
    TEleve *eleve = Eleve();
    if (!eleve || !m_ecole) {
        ShowWarning(kGarderieChoisirEleve);
        return;
    }
    // Identifier 0 is what EnregistreGarderie receives for an addition. Let through in
    // modification mode, it would add a presence when the user meant to change one.
    if (m_modeModification && m_presenceModifiee == 0) {
        ShowWarning(kGarderieChoisirPresence);
        return;
    }
    TSaisieGarderie saisie;
    saisie.Jour = TDateTime::FromDate(calGarderie->selectedDate());
    saisie.HeureTapee = edHeure->text();
    TResultatGarderie res;
    if (!Protege([&] {
            res = EnregistreGarderie(*m_ecole, *eleve, saisie, m_modeModification ? m_presenceModifiee : 0);
        }))
        return;
    if (!res.Refus.isEmpty()) {
        ShowWarning(res.Refus);
        return;
    }
    // The rebuild loses the selection, so the saved presence is selected after it.
    ConstruitArbre();
    SelectionnePresence(res.PresenceId);
    // A modification is finished once saved and closes the panel. After an addition the panel
    // stays, with the focus back in the hour field, ready for the next one.
    if (m_modeModification) {
        m_presenceModifiee = 0;
        panSaisie->hide();
    }
    AfficheBalance();
    edHeure->setFocus();
}

// Needs a year, a pupil and a presence row, then a confirmation. A refusal is shown but does not
// end the method, so the tree is redrawn in either case.
void TFrmCompteGarderie::miSupprimerGarderieClick()
{
    if (!Autorise(TCommandeCompteGarderie::SupprimerGarderie))
        return;
    TEleve *eleve = Eleve();
    const int id = PresenceSelectionnee();
    if (!eleve || !m_ecole || id <= 0) {
        ShowWarning(kGarderieChoisirGarderie);
        return;
    }
    if (!ConfirmDeletion())
        return;
    QString refus;
    if (!Protege([&] { refus = SupprimeGarderie(*m_ecole, *eleve, id); }))
        return;
    if (!refus.isEmpty())
        ShowWarning(refus);
    // The presence being modified is the one deleted here: its identifier is forgotten and the
    // panel closed, so that a later save cannot refer to it.
    if (m_presenceModifiee == id) {
        m_presenceModifiee = 0;
        if (m_modeModification)
            panSaisie->hide();
    }
    ConstruitArbre();
    AfficheBalance();
}

// ---- Money -------------------------------------------------------------------

void TFrmCompteGarderie::btnPaiementClick()
{
    if (!Autorise(TCommandeCompteGarderie::AjouterPaiement))
        return;
    SaisiePaiement(true);
}

void TFrmCompteGarderie::btnPaiementRightPress()
{
    OuvreMenu(TCommandeCompteGarderie::AjouterPaiement, btnPaiement);
}

void TFrmCompteGarderie::miModifierPaiementClick()
{
    if (!Autorise(TCommandeCompteGarderie::ModifierPaiement))
        return;
    SaisiePaiement(false);
}

// Adds a payment or modifies the selected one through the same dialog. The order is: find the
// record, refuse what cannot be changed, show the dialog, check the amount, store under Protege,
// then redraw. Cancelling the dialog or a refusal leaves the account as it was.
void TFrmCompteGarderie::SaisiePaiement(bool ajout)
{
    TEleve *eleve = Eleve();
    if (!eleve || !m_ecole) {
        ShowWarning(kGarderieChoisirEleve);
        return;
    }
    TGarderiesPaiements &paiements = *m_ecole->GetGarderies()->GetPaiements();
    TGarderiesPaiement *paiement = nullptr;
    if (!ajout) {
        paiement = paiements.FindById(PaiementSelectionne());
        if (!paiement) {
            ShowMessage(kGarderieChoisirPaiementModif);
            return;
        }
        // Transfer lines are turned away before the dialog opens, with a warning of their own.
        if (paiement->IsTransfert()) {
            ShowWarning(kGarderieModifTransfertRefus);
            return;
        }
    }
    const int paiementId = paiement ? paiement->Id : 0;
    const bool verrou = paiement && PaiementGarderieVerrouille(*paiement);
    TFrmAjoutPaiementEleve dialogue(this);
    dialogue.SetMode(5);
    dialogue.FRemarqueTransfert = m_remarqueTransfert;
    QStringList types;
    // The labels are added in the order of the type constants because the position in the list is
    // read back as the type further down. This holds while the constants start at 0 with
    // kPaiementGarderieLiquide and follow each other without a gap.
    for (int t = kPaiementGarderieLiquide; t <= kPaiementGarderieTransfert; ++t)
        types << TypePaiementGarderieLabel(t);
    dialogue.TypesPaiement(types);
    if (paiement)
        dialogue.AffichePaiement(paiement->MONTANT, paiement->DATE_PAIEMENT, paiement->REMARQUE,
                                 paiement->TYPE_PAIEMENT, verrou);
    else
        dialogue.AfficheNouveauPaiement(kPaiementGarderieLiquide);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;

    TSaisieArgentGarderie saisie;
    saisie.Date = TDateTime::FromDate(dialogue.dtpDatePaiement->date());
    // A combo box with nothing chosen gives -1, which becomes 0, the first type of the list.
    saisie.TypePaiement = qMax(0, dialogue.cmbTypePaiement->currentIndex());
    saisie.Remarque = dialogue.memoRemarque->toPlainText();
    // The remark of a transfer is remembered and handed to the next dialog through
    // FRemarqueTransfert, until FormShow clears it. It is kept here before the checks below, so a
    // refused amount does not lose it.
    if (saisie.TypePaiement == kPaiementGarderieTransfert)
        m_remarqueTransfert = saisie.Remarque;
    // A locked payment keeps its stored amount whatever the dialog contains, while the new date,
    // type and remark are still submitted. Otherwise the typed text is checked and converted into
    // saisie.Montant, and a text in return means refusal.
    if (verrou) {
        saisie.Montant = paiement->MONTANT;
    } else if (const QString refus =
                   ControleMontantArgentGarderie(dialogue.edMontant->text(), &saisie.Montant);
               !refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    const bool recu = ajout && dialogue.cbRecu->isChecked();
    // Starts as the modified payment's identifier and is replaced by the new one on an addition,
    // so one call below selects the right row in both cases.
    int fait = paiementId;
    QString refus;
    if (!Protege([&] {
            if (ajout)
                fait = AjoutePaiementGarderie(*m_ecole, eleve->ELEVE_ID, saisie);
            else
                refus = ModifiePaiementGarderie(*m_ecole, paiementId, saisie);
        }))
        return;
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    ConstruitArbre();
    SelectionnePaiement(fait);
    AfficheBalance();
    // A receipt is possible for an addition only. The payment is looked up again by identifier, so
    // the receipt carries the amount and remark held in the list.
    if (recu)
        if (const TGarderiesPaiement *p = m_ecole->GetGarderies()->GetPaiements()->FindById(fait))
            ImprimeRecu(*p);
}

void TFrmCompteGarderie::ImprimeRecu(const TGarderiesPaiement &paiement)
{
    ImprimeRecuAutreModule(this, m_ecole, Eleve(), paiement.MONTANT, paiement.REMARQUE);
}

// SupprimeArgent has done the checks and shown any message; on false there is nothing left to do
// here.
void TFrmCompteGarderie::miSupprimerPaiementClick()
{
    if (!SupprimeArgent(TCommandeCompteGarderie::SupprimerPaiement, &TFrmCompteGarderie::PaiementSelectionne,
                        kGarderieChoisirPaiement, SupprimePaiementGarderie))
        return;
    ConstruitArbre();
    // Moves the selection to the first remaining payment. The section is recognised by its heading
    // text, and if it is missing or empty no row is selected.
    for (int i = 0; i < tvRepas->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *h = tvRepas->topLevelItem(i);
            h->text(0) == kSectionPaiementsGarderie && h->childCount() > 0)
            tvRepas->setCurrentItem(h->child(0));
    AfficheBalance();
}

// Moves a payment to the target chosen in the dialog. The source is named by identifier from the
// dialog onwards, and the selection ends on the line that DebitId designates.
void TFrmCompteGarderie::miTransfererPaiementClick()
{
    if (!Autorise(TCommandeCompteGarderie::TransfererPaiement))
        return;
    TEleve *eleve = Eleve();
    const TGarderiesPaiement *source =
        m_ecole ? m_ecole->GetGarderies()->GetPaiements()->FindById(PaiementSelectionne()) : nullptr;
    // A line that is already a transfer gets the same answer as no selection. A missing year is
    // covered too, as source is then null.
    if (!eleve || !source || source->IsTransfert()) {
        ShowWarning(kGarderieChoisirPaiement);
        return;
    }
    const int sourceId = source->Id;
    TFrmTransfertPaiement dialogue(this);
    dialogue.InitFromGarderie(m_ecole, sourceId, eleve);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    const TCibleTransfert cible = dialogue.Cible();
    TResultatTransfertGarderie res;
    if (!Protege([&] { res = TransferePaiementGarderie(*m_ecole, sourceId, *eleve, cible); }))
        return;
    if (!res.Refus.isEmpty()) {
        ShowWarning(res.Refus);
        return;
    }
    ConstruitArbre();
    SelectionnePaiement(res.DebitId);
    AfficheBalance();
}

void TFrmCompteGarderie::btnRemboursementClick()
{
    if (!Autorise(TCommandeCompteGarderie::AjouterRemboursement))
        return;
    SaisieRemboursement(true);
}

void TFrmCompteGarderie::btnRemboursementRightPress()
{
    OuvreMenu(TCommandeCompteGarderie::AjouterRemboursement, btnRemboursement);
}

void TFrmCompteGarderie::miModifierRemboursementClick()
{
    if (!Autorise(TCommandeCompteGarderie::ModifierRemboursement))
        return;
    SaisieRemboursement(false);
}

// Follows the course of SaisiePaiement in a simpler form: there is no lock, no receipt and no
// remembered remark, and the type is either cash or bank transfer.
void TFrmCompteGarderie::SaisieRemboursement(bool ajout)
{
    TEleve *eleve = Eleve();
    if (!eleve || !m_ecole) {
        ShowWarning(kGarderieChoisirEleve);
        return;
    }
    const TGarderiesPaiement *remboursement = nullptr;
    if (!ajout) {
        remboursement = m_ecole->GetGarderies()->GetPaiements()->FindById(RemboursementSelectionne());
        if (!remboursement) {
            ShowWarning(kGarderieChoisirRemboursementModif);
            return;
        }
    }
    const int id = remboursement ? remboursement->Id : 0;
    TFrmRemboursementRepas dialogue(this);
    // The type is reduced to a yes or no: anything other than cash is passed as true. On the way
    // back rbVirement decides between the two types.
    if (remboursement)
        dialogue.AfficheRemboursement(remboursement->MONTANT, remboursement->DATE_PAIEMENT, remboursement->REMARQUE,
                                      remboursement->TYPE_PAIEMENT != kPaiementGarderieLiquide);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    TSaisieArgentGarderie saisie;
    // Typed positive: the refund's sign is its own.
    if (const QString refus = ControleMontantArgentGarderie(dialogue.edMontant->text(), &saisie.Montant);
        !refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    saisie.Date = TDateTime::FromDate(dialogue.dtpDatePaiement->date());
    saisie.TypePaiement =
        dialogue.rbVirement->isChecked() ? kPaiementGarderieVirement : kPaiementGarderieLiquide;
    saisie.Remarque = dialogue.memoRemarque->toPlainText();
    int fait = id;
    QString refus;
    if (!Protege([&] {
            if (ajout)
                fait = AjouteRemboursementGarderie(*m_ecole, eleve->ELEVE_ID, saisie);
            else
                refus = ModifieRemboursementGarderie(*m_ecole, id, saisie);
        }))
        return;
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    ConstruitArbre();
    // Selects the refund, because refunds store their identifier under the same role as payments.
    SelectionnePaiement(fait);
    AfficheBalance();
}

// No neighbouring row is selected afterwards, unlike after the deletion of a payment.
void TFrmCompteGarderie::miSupprimerRemboursementClick()
{
    if (!SupprimeArgent(TCommandeCompteGarderie::SupprimerRemboursement,
                        &TFrmCompteGarderie::RemboursementSelectionne, kGarderieChoisirRemboursement,
                        SupprimeRemboursementGarderie))
        return;
    ConstruitArbre();
    AfficheBalance();
}

// Common path for deleting payments and refunds: right, selection, confirmation, deletion. The
// caller supplies the method that reads the selection, the warning for an empty one, and the
// function that deletes. True means the deletion went through without refusal; redrawing is left
// to the caller.
bool TFrmCompteGarderie::SupprimeArgent(TCommandeCompteGarderie commande,
                                        int (TFrmCompteGarderie::*selection)() const, const QString &choisir,
                                        QString (*supprime)(TEcole &, int))
{
    if (!Autorise(commande))
        return false;
    // Calls the chosen selection method on this window. The parentheses are required because a
    // call binds tighter than the ->* operator.
    const int id = (this->*selection)();
    if (!m_ecole || id <= 0) {
        ShowWarning(choisir);
        return false;
    }
    if (!ConfirmDeletion())
        return false;
    QString refus;
    if (!Protege([&] { refus = supprime(*m_ecole, id); }))
        return false;
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return false;
    }
    return true;
}

// ---- Docking -------------------------------------------------------------------

void DockeCompteGarderie(TFrmMain &main)
{
    // Docked already: the same window is given the year again.
    main.DockModuleForm([](QWidget *parent) { return new TFrmCompteGarderie(parent); }, kTagCompteGarderie);
    // Null when the docked form is of another class or when nothing is docked; there is then no
    // account window to fill.
    auto *form = qobject_cast<TFrmCompteGarderie *>(main.DockedForm());
    if (!form)
        return;
    // The order matters. The year is set before the show so that FormShow can load its bank lines,
    // and the selection is replayed last because the pupil is looked up in that year; replayed
    // earlier, it would give an empty tree.
    form->SetEcole(main.Ecole(), nullptr);
    form->show();
    main.ReplaySelection();
}

void InstallCompteGarderieCommand()
{
    TModuleCommand c;
    // The module's number is its position in ModulesDroits, so it follows that list's order;
    // indexOf gives -1 if the name is not in it.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Garderie")));
    c.ObjectName = QStringLiteral("btnCompteGarderie");
    c.Caption = QStringLiteral("Compte des garderies");
    c.Hint = QStringLiteral("Compte des garderies");
    c.Action = [](TFrmMain &main) { DockeCompteGarderie(main); };
    // The parameter is read whenever Visible is called and not at registration, so its later value
    // counts.
    c.Visible = [](const TFrmMain &) { return GlobalParams.PRJ_GARDERI; };
    RegisterModuleCommand(std::move(c));
}
