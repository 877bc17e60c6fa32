/*
 * Manages a school's fees on two tabs: a tree of categories, fees and components, and the list of
 * pupils who have one fee. RefreshList rebuilds the tree from LignesListeTypeFrais, and its rows
 * carry their fee and kind in data roles. m_frais is the fee that the pupils' tab, refunds and
 * printing work on; it follows the user's choice, may differ from the current row, and has to be
 * cleared when its fee is deleted or the school year changes. Printing from the fee tab takes two
 * steps: OffrirImpressions sends out the choices, and the answer returns through customEvent to
 * Imprimer.
 */
#include "fees/ui/Frm_ListeTypeFrais.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/Frm_Rapport2.h"
#include "documents/ui/TRapport.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/ImpressionsFrais.h"
#include "fees/ListeTypeFrais.h"
#include "fees/RelectureCompteFrais.h"
#include "fees/RemboursementsFrais.h"
#include "fees/ui/Frm_AssistantFrais.h"
#include "fees/ui/Frm_Paiement.h"
#include "fees/ui/Frm_RembourserGrouper.h"
#include "fees/ui/ImpressionCompte.h"
#include "fees/ui/ImpressionLettresFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// Returns the chooser by reference, so a caller can replace it with a function that supplies a
// path without opening a dialog. An empty string means that no file was chosen.
std::function<QString(QWidget *)> &ChoixFichierRemboursementFrais()
{
    static std::function<QString(QWidget *)> choix = [](QWidget *parent) {
        QFileDialog d(parent, QStringLiteral("Création du fichier de remboursement"),
                      QStringLiteral("Remboursement.csv"), QStringLiteral("Fichier CSV (*.csv)"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets ".csv".
        d.setDefaultSuffix(QStringLiteral("csv"));
        return ShowModal(d) == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                                 : QString();
    };
    return choix;
}

namespace listetypefraisui {

// The first two roles belong to the rows of tvFrais, the third to those of tvEleve; all are stored
// on column 0.
constexpr int kRoleFrais = Qt::UserRole + 1;
constexpr int kRoleGenre = Qt::UserRole + 2;
constexpr int kRoleEleve = Qt::UserRole + 3;

QIcon IconeFrais(TIconeFrais icone)
{
    // Leaves before any drawing, so rows without a mark get a null icon and not a transparent one.
    if (icone == TIconeFrais::Aucune)
        return {};
    QPixmap p(14, 14);
    // A new QPixmap has undefined content, so it must be filled before anything is drawn on it.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (icone) {
    case TIconeFrais::AutreAnnee:
        painter.setBrush(QColor(0x2f, 0x6f, 0xd0));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(2, 2, 10, 10);
        break;
    case TIconeFrais::AdaptatifOuvert:
        painter.setBrush(QColor(0x2e, 0x9d, 0x45));
        painter.setPen(Qt::NoPen);
        painter.drawRect(2, 2, 10, 10);
        break;
    // A padlock: a grey body with a half circle above it. drawArc counts in sixteenths of a
    // degree, so 180 * 16 is half a turn.
    case TIconeFrais::AdaptatifCloture:
        painter.setBrush(QColor(0x80, 0x80, 0x80));
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.drawRect(2, 6, 10, 7);
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(4, 1, 6, 9, 0, 180 * 16);
        break;
    case TIconeFrais::Supprime:
        painter.setPen(QPen(QColor(0xd9, 0x3b, 0x2b), 2.5));
        painter.drawLine(3, 3, 11, 11);
        painter.drawLine(11, 3, 3, 11);
        break;
    case TIconeFrais::Aucune:
        break;
    }
    return QIcon(p);
}

// The pupils' rows compare on the values of the sorted column.
class TItemDetail : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Qt calls this when it sorts the tree. The base class would compare the cells as text, where
    // "10" comes before "9".
    bool operator<(const QTreeWidgetItem &autre) const override
    {
        // An item that isn't in a tree has no sort column, so column 0 is used.
        const int colonne = treeWidget() ? treeWidget()->sortColumn() : 0;
        // The direction isn't looked at here, because Qt swaps the operands itself for a
        // descending sort.
        return CompareDetailFrais(colonne, true, text(colonne), autre.text(colonne)) < 0;
    }
};

// Adds a row and then its children by calling itself with the new item as parent, so the tree gets
// as deep as Enfants goes. A null parent puts the row at the top level.
void AjouteLigne(QTreeWidget *arbre, QTreeWidgetItem *parent, const TLigneListeFrais &ligne)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(arbre);
    for (int c = 0; c < ligne.Cellules.size(); ++c) {
        item->setText(c, ligne.Cellules[c]);
        if (c >= ColListeFrais::Prix && c <= ColListeFrais::Solde)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The row keeps a bare pointer and doesn't own the fee, so the tree has to be rebuilt once a
    // fee has been deleted.
    item->setData(0, kRoleFrais, QVariant::fromValue(static_cast<void *>(ligne.Frais)));
    item->setData(0, kRoleGenre, int(ligne.Genre));
    item->setIcon(0, IconeFrais(ligne.Icone));
    if (ligne.Genre == TLigneListeFrais::TGenre::Categorie) {
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
    }
    for (const TLigneListeFrais &e : ligne.Enfants)
        AjouteLigne(arbre, item, e);
}

// Accepts a null item, so currentItem() can be passed directly. Callers that must leave out
// categories also test GenreDeLigne.
TFrais *FraisDeLigne(const QTreeWidgetItem *item)
{
    return item ? static_cast<TFrais *>(item->data(0, kRoleFrais).value<void *>()) : nullptr;
}

// Reads the item without a null test. Callers check FraisDeLigne first, which is null for a
// missing item.
TLigneListeFrais::TGenre GenreDeLigne(const QTreeWidgetItem *item)
{
    return TLigneListeFrais::TGenre(item->data(0, kRoleGenre).toInt());
}

} // namespace listetypefraisui

using listetypefraisui::FraisDeLigne;
using listetypefraisui::GenreDeLigne;

TFrmListeTypeFrais::TFrmListeTypeFrais(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmListeTypeFrais"));
    setWindowTitle(QStringLiteral("Gestion des Frais Scolaires"));
    auto *l = new QVBoxLayout(this);
    barOutils = new QToolBar(this);
    barOutils->setObjectName(QStringLiteral("barOutils"));
    barOutils->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Creates a toolbar action; an empty tooltip falls back to the label, and the last argument
    // makes it a toggle.
    auto action = [&](const char *nom, const QString &texte, const QString &bulle, bool bascule) {
        QAction *a = barOutils->addAction(texte);
        a->setObjectName(QLatin1String(nom));
        a->setToolTip(bulle.isEmpty() ? texte : bulle);
        a->setCheckable(bascule);
        return a;
    };
    btnAjouter = action("btnAjouter", QStringLiteral("Ajouter un frais"), QString(), false);
    btnModifier = action("btnModifier", QStringLiteral("Modifier un frais"), QString(), false);
    btnSupprimer = action("btnSupprimer", QStringLiteral("Supprimer un frais"), QString(), false);
    btnRembourser =
        action("btnRembourser", QStringLiteral("Remboursement"), QStringLiteral("Remboursement"), false);
    btnAfficherRemboursements = action("btnAfficherRemboursements", QStringLiteral("Remboursements"),
                                       QStringLiteral("Afficher les remboursements"), true);
    btnFichierRemboursement = action("btnFichierRemboursement", QStringLiteral("Fichier de remboursement"),
                                     QStringLiteral("Enregistrer votre remboursement"), false);
    btnCloturer = action("btnCloturer", QStringLiteral("Clôturer et publier"), QString(), false);
    btnAfficherSupprimes =
        action("btnAfficherSupprimes", QStringLiteral("Afficher frais supprimé"), QString(), true);
    // Hidden until SelectionChange finds a selected fee that can be closed.
    btnCloturer->setVisible(false);
    l->addWidget(barOutils);

    // A bare tab bar without pages: tsBotChange shows one of the two trees below and hides the
    // other.
    tsBot = new QTabBar(this);
    tsBot->setObjectName(QStringLiteral("tsBot"));
    tsBot->addTab(QStringLiteral("Frais scolaires"));
    tsBot->addTab(QStringLiteral("Détail du frais"));
    l->addWidget(tsBot);

    tvFrais = new QTreeWidget(this);
    tvFrais->setObjectName(QStringLiteral("tvFrais"));
    tvFrais->setHeaderLabels(TitresListeFrais);
    tvFrais->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvFrais->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFrais->setColumnWidth(ColListeFrais::Libelle, 220);
    // Columns from Prix up to the one before Echeance are 100 wide, except Solde with 125.
    for (int c = ColListeFrais::Prix; c < ColListeFrais::Echeance; ++c)
        tvFrais->setColumnWidth(c, c == ColListeFrais::Solde ? 125 : 100);
    tvFrais->setColumnHidden(ColListeFrais::Retenue, true);
    l->addWidget(tvFrais, 1);

    tvEleve = new QTreeWidget(this);
    tvEleve->setObjectName(QStringLiteral("tvEleve"));
    tvEleve->setHeaderLabels(TitresDetailFrais);
    tvEleve->setRootIsDecorated(false);
    tvEleve->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvEleve->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvEleve->setColumnWidth(ColDetailFrais::Nom, 240);
    tvEleve->setVisible(false);
    l->addWidget(tvEleve, 1);

    connect(btnAjouter, &QAction::triggered, this, &TFrmListeTypeFrais::btnAjouterClick);
    connect(btnModifier, &QAction::triggered, this, &TFrmListeTypeFrais::btnModifierClick);
    connect(btnSupprimer, &QAction::triggered, this, &TFrmListeTypeFrais::btnSupprimerClick);
    connect(btnCloturer, &QAction::triggered, this, &TFrmListeTypeFrais::btnCloturerClick);
    connect(btnRembourser, &QAction::triggered, this, &TFrmListeTypeFrais::GroupRefund);
    connect(btnFichierRemboursement, &QAction::triggered, this, &TFrmListeTypeFrais::WriteRefundFile);
    // The columns follow the user's clicks; a rebuild only sets the toggle.
    connect(btnAfficherRemboursements, &QAction::triggered, this,
            [this](bool coche) { AfficheColonnesRemboursement(coche); });
    // Listens to triggered, which setChecked doesn't send, so Init can reset the toggle without
    // rebuilding the list.
    connect(btnAfficherSupprimes, &QAction::triggered, this, [this](bool coche) {
        m_fraisSupprimes = coche;
        RefreshList();
    });
    // A click on a row without a fee leaves m_frais as it was. Moving with the keyboard doesn't
    // touch it either, so the commands below read the selection again.
    connect(tvFrais, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (TFrais *f = FraisDeLigne(item))
            m_frais = f;
    });
    connect(tvFrais, &QTreeWidget::currentItemChanged, this, [this] { SelectionChange(); });
    connect(tvFrais, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // A fee of its own (not a component) opens its pupils.
        if (FraisDeLigne(item) && GenreDeLigne(item) == TLigneListeFrais::TGenre::Frais)
            tsBot->setCurrentIndex(1);
    });
    // Connected after the tabs were added: the first addTab already changes the current index, at
    // a time when the two trees didn't exist.
    connect(tsBot, &QTabBar::currentChanged, this, &TFrmListeTypeFrais::tsBotChange);
    RegisterMessageReceiver(this);
}

// Defined here, where TExtraits and TCategoriesFrais are complete, as std::unique_ptr needs in
// order to delete them.
TFrmListeTypeFrais::~TFrmListeTypeFrais() = default;

// Stores the school and resets the filter for deleted fees without loading anything. It has to run
// before the first show, when FormShow fills the list.
void TFrmListeTypeFrais::Init(TEcole *ecole)
{
    m_ecole = ecole;
    m_fraisSupprimes = false;
    btnAfficherSupprimes->setChecked(false);
}

void TFrmListeTypeFrais::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

void TFrmListeTypeFrais::FormShow()
{
    m_frais = nullptr;
    // The extracts belong to one school year, so customEvent builds them again when the year
    // changes. They are null without a school, which the refund list and file test for.
    m_extraits = m_ecole ? std::make_unique<TExtraits>(m_ecole->AnneeScolaire) : nullptr;
    m_categories = std::make_unique<TCategoriesFrais>();
    RefreshList();
    // RefreshList sets the toggle without a signal, so the columns are matched to it here.
    AfficheColonnesRemboursement(btnAfficherRemboursements->isChecked());
    btnFichierRemboursement->setVisible(GlobalParams.TYPE_BANK == 0 || GlobalParams.TYPE_BANK == 3);
}

// Destroys the rows and with them the selection, but leaves m_frais alone. A caller that wants its
// fee selected again calls SelectionneFrais afterwards.
void TFrmListeTypeFrais::RefreshList()
{
    tvFrais->clear();
    if (!m_ecole)
        return;
    // FormShow normally creates the categories; a year change received before the first show gets
    // here without them.
    if (!m_categories)
        m_categories = std::make_unique<TCategoriesFrais>();
    const std::vector<TLigneListeFrais> lignes =
        LignesListeTypeFrais(*m_ecole, *m_categories, m_fraisSupprimes);
    for (const TLigneListeFrais &l : lignes)
        listetypefraisui::AjouteLigne(tvFrais, nullptr, l);
    btnAfficherRemboursements->setChecked(RemboursementsAAfficher(lignes));
    // Brings btnCloturer into line with the rebuilt tree, where the earlier selection is gone.
    SelectionChange();
}

void TFrmListeTypeFrais::AfficheColonnesRemboursement(bool afficher)
{
    tvFrais->setColumnHidden(ColListeFrais::Rembourse, !afficher);
    tvFrais->setColumnHidden(ColListeFrais::Retenue, !afficher);
}

TFrais *TFrmListeTypeFrais::FraisSelectionne() const
{
    return FraisDeLigne(tvFrais->currentItem());
}

// Looks for the fee by address without reading it, and takes the first matching row from the top.
// With no match or a null fee the selection stays as it is.
void TFrmListeTypeFrais::SelectionneFrais(const TFrais *frais)
{
    for (QTreeWidgetItemIterator it(tvFrais); *it; ++it)
        if (frais && FraisDeLigne(*it) == frais) {
            tvFrais->setCurrentItem(*it);
            return;
        }
}

// Closing is offered only for an adaptive fee that is still open.
void TFrmListeTypeFrais::SelectionChange()
{
    const TFrais *f = FraisSelectionne();
    btnCloturer->setVisible(f && f->TYPE_FRAIS == kFraisAdaptatif && !f->FLG_CLOTURE);
}

void TFrmListeTypeFrais::tsBotChange(int index)
{
    if (index == 1) {
        // A category row or no selection gives null. Deleting a pupil and printing then do nothing
        // on the second tab, even though the earlier pupils are still listed.
        m_frais =
            FraisSelectionne() && GenreDeLigne(tvFrais->currentItem()) != TLigneListeFrais::TGenre::Categorie
                ? FraisSelectionne()
                : nullptr;
        tvFrais->setVisible(false);
        tvEleve->setVisible(true);
        tvEleve->setFocus();
        // Without a fee the previous fee's pupils stay.
        if (m_frais)
            RemplitDetail();
    } else {
        tvEleve->setVisible(false);
        tvFrais->setVisible(true);
    }
}

void TFrmListeTypeFrais::RemplitDetail()
{
    // With sorting on, each added row would be sorted into place at once, before its alignment and
    // pupil number are set.
    tvEleve->setSortingEnabled(false);
    tvEleve->clear();
    if (!m_ecole || !m_frais)
        return;
    for (const TLigneDetailFrais &l : LignesDetailFrais(*m_ecole, *m_frais)) {
        auto *item = new listetypefraisui::TItemDetail(tvEleve, l.Cellules);
        // The number is what btnSupprimerClick uses to remove the pupil; a row without a pupil
        // stores 0.
        item->setData(0, listetypefraisui::kRoleEleve, l.Eleve ? l.Eleve->ELEVE_ID : 0);
        for (int c : {int(ColDetailFrais::Numero), int(ColDetailFrais::Prix), int(ColDetailFrais::Percu),
                      int(ColDetailFrais::Solde)})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    tvEleve->header()->setSortIndicatorShown(false);
    tvEleve->setSortingEnabled(true);
    // Each filling starts in ascending order of Numero, whatever column was clicked for the
    // previous fee.
    tvEleve->sortByColumn(ColDetailFrais::Numero, Qt::AscendingOrder);
}

// Runs the fee assistant as a modal window. A null fee starts a new one, and the tree is rebuilt
// each time the assistant calls OnFraisEnregistre, even while it is still open.
void TFrmListeTypeFrais::OuvreAssistant(const QString &titre, TFrais *frais, int mode)
{
    TFrmAssistantFrais assistant(this);
    assistant.setWindowTitle(titre);
    assistant.Init(m_ecole, frais, nullptr, mode);
    assistant.OnFraisEnregistre = [this] { RefreshList(); };
    ShowModal(assistant);
}

void TFrmListeTypeFrais::btnAjouterClick()
{
    if (!PeutEcrire(kDroitFrais)) {
        ShowWarning(kRefusDroit);
        return;
    }
    OuvreAssistant(QStringLiteral("Ajout d'un nouveau frais"), nullptr, 1);
}

void TFrmListeTypeFrais::btnModifierClick()
{
    if (!PeutEcrire(kDroitFrais)) {
        ShowWarning(kRefusDroit);
        return;
    }
    TFrais *f = FraisSelectionne();
    if (!f || !m_ecole) {
        ShowMessage(QStringLiteral("Veuillez sélectionner un frais"));
        return;
    }
    // Only an adaptive fee is held back by FLG_CLOTURE; for other types the flag isn't looked at.
    if (f->TYPE_FRAIS == kFraisAdaptatif && f->FLG_CLOTURE) {
        ShowInfo(QStringLiteral("Il est impossible de modifier un frais clôturé"));
        return;
    }
    // A fee that has the current year as its second or third school year began in an earlier one,
    // so it can't be edited from here.
    if (f->ANNEE_SCOLAIRE2 == m_ecole->AnneeScolaire || f->ANNEE_SCOLAIRE3 == m_ecole->AnneeScolaire) {
        ShowInfo(QStringLiteral("Il est impossible de modifier un frais créé dans une année antérieure"));
        return;
    }
    // A fee with a parent opens in mode 0; one that stands alone opens in mode 1, as a new fee
    // does.
    OuvreAssistant(QStringLiteral("Modification du frais sélectionné"), f, f->FRAIS_PARENT_ID != 0 ? 0 : 1);
}

// Deletes according to the tab: on the pupils' tab it takes the selected pupil off m_frais, on the
// fee tab it deletes the selected fee. Exceptions from either path end in the handlers at the
// bottom.
void TFrmListeTypeFrais::btnSupprimerClick()
{
    if (!PeutEcrire(kDroitFrais)) {
        ShowWarning(kRefusDroit);
        return;
    }
    if (!m_ecole)
        return;
    try {
        if (tsBot->currentIndex() == 1) {
            if (!ConfirmDeletion() || !m_frais)
                return;
            QTreeWidgetItem *item = tvEleve->currentItem();
            if (!item)
                return;
            const int eleveId = item->data(0, listetypefraisui::kRoleEleve).toInt();
            if (!RetireEleveDuFrais(*m_ecole, *m_frais, eleveId))
                return;
            // Deleting the item also takes it out of the tree, so the list needs no refill and
            // keeps its order.
            delete item;
            // The fee's row shows its new count when the user comes back.
            int n = 0;
            for (int i = 0; i < m_ecole->GetFraisEleves()->Count(); ++i) {
                const TFraisEleve2 *r = m_ecole->GetFraisEleves()->GetItem(i);
                // Counts the fee's entries that aren't marked for refund: 12 entries with 2 marked
                // show as 10.
                n += r->FRAIS_ID == m_frais->Id && !r->FLG_A_REMBOURSER;
            }
            // Only the fee's own row is rewritten. Rebuilding the tree would lose the selection
            // that tsBotChange reads the next time the pupils' tab opens.
            for (QTreeWidgetItemIterator it(tvFrais); *it; ++it)
                if (FraisDeLigne(*it) == m_frais && GenreDeLigne(*it) == TLigneListeFrais::TGenre::Frais)
                    (*it)->setText(ColListeFrais::NbEleves, QString::number(n) + QStringLiteral("  élèves"));
            return;
        }
        TFrais *f = FraisSelectionne();
        if (!f || GenreDeLigne(tvFrais->currentItem()) == TLigneListeFrais::TGenre::Categorie) {
            // Nothing selected: nothing to confirm nor delete.
            ShowWarning(QStringLiteral("Veuillez sélectionner un type de frais."));
            return;
        }
        if (!ConfirmDeletion())
            return;
        // An empty text means that the fee was deleted; any other text is the reason for refusing,
        // and a closed fee is reported as information and not as a warning.
        const QString refus = SupprimeFraisListe(*m_ecole, *f);
        if (refus == kFraisCloture) {
            ShowInfo(refus);
            return;
        }
        if (!refus.isEmpty()) {
            ShowWarning(refus);
            return;
        }
        // The address is only compared, because the fee may no longer exist. Leaving it in m_frais
        // would let a later refund or print use it.
        if (m_frais == f)
            m_frais = nullptr;
        RefreshList();
    } catch (const EDroitRefuse &) {
        ShowWarning(kRefusDroit);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Closes the selected fee after a confirmation. Refusals and errors return early, so the icon
// changes only once ClotureFrais has succeeded.
void TFrmListeTypeFrais::btnCloturerClick()
{
    TFrais *f = FraisSelectionne();
    if (!f || !m_ecole)
        return;
    if (!PeutGererFrais()) {
        ShowWarning(kRefusDroit);
        return;
    }
    if (!AskConfirmation(
            QStringLiteral("Voulez-vous clôturer ce frais ?\r\nVous ne pourrez plus ajouter ce frais à des "
                           "élèves.\r\nUne fois clôturer ce frais apparaîtra sur Lumeval.")))
        return;
    try {
        ClotureFrais(*m_ecole, *f);
    } catch (const EDroitRefuse &) {
        ShowWarning(kRefusDroit);
        return;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // Changing just this icon keeps the selection, which a call to RefreshList would lose.
    if (QTreeWidgetItem *item = tvFrais->currentItem())
        item->setIcon(0, listetypefraisui::IconeFrais(TIconeFrais::AdaptatifCloture));
    // Tests the fee again, so the button goes away once the fee is marked as closed.
    SelectionChange();
}

void TFrmListeTypeFrais::GroupRefund()
{
    if (!PeutGererFrais()) {
        ShowWarning(kRefusDroit);
        return;
    }
    // The selected row comes first; without one, the fee chosen earlier is used.
    if (TFrais *f = FraisSelectionne())
        m_frais = f;
    if (!m_frais || !m_ecole) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un frais."));
        return;
    }
    TFrmRemboursementGrouper dialogue(this);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    TChoixRemboursementGroupe choix;
    choix.Retenue = dialogue.rbRetenue->isChecked();
    // The amount is read only when withholding is chosen; otherwise Montant keeps its initial
    // value.
    if (choix.Retenue) {
        // Money has at most two decimals; a negative amount withholds nothing.
        if (!LitMontantSaisi(dialogue.edRetenue->text().trimmed(), choix.Montant) ||
            choix.Montant < Currency()) {
            ShowWarning(kMontantInvalide);
            return;
        }
    }
    // Kept to find the fee's row again after the tree has been rebuilt.
    const TFrais *frais = m_frais;
    int passes = 0;
    try {
        // Local to the try block, so the window is gone before any message below appears, also
        // when an exception ends the work.
        TFrmInProgress progres(this);
        progres.SetTitle(QStringLiteral("Remboursement groupé"), m_frais->LIBELLE);
        // One transaction for the whole fee: nothing to stop half-way.
        progres.btnCancel->hide();
        // show() returns at once, unlike a modal run, so the refund below can proceed while its
        // callback updates the text and the bar.
        progres.show();
        ::GroupRefund(*m_ecole, *m_frais, choix, &passes,
                      [&progres](const QString &eleve, int position, int total) {
                          progres.SetTexts(QStringLiteral("Remboursement des élèves en cours..."), eleve);
                          progres.SetProgress(position, total);
                      });
    } catch (const EDroitRefuse &) {
        ShowWarning(kRefusDroit);
        return;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // Another workstation wrote for some pupils meanwhile: the list shows
    // what is stored.
    if (passes > 0) {
        ShowWarning(MessageRemboursementsPasses(passes));
        // The accounts must be read again before RefreshList, which builds its rows from the
        // school's data in memory.
        RelitComptesFrais(*m_ecole);
    }
    RefreshList();
    SelectionneFrais(frais);
    // RefreshList sets the toggle from the rows it finds; here it is forced on. As setChecked
    // doesn't send triggered, the columns are shown by a separate call.
    btnAfficherRemboursements->setChecked(true);
    AfficheColonnesRemboursement(true);
}

// Uses m_frais as it stands without looking at the selection, since Imprimer gets here after the
// fee has been settled.
void TFrmListeTypeFrais::PrintRefundList()
{
    if (!m_frais || !m_ecole || !m_extraits) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un frais"));
        return;
    }
    AfficheDocument(
        ConstruitListeRemboursement(*m_ecole, *m_extraits, *m_frais, GlobalParams.NOM_ECOLE, Clock::Now()));
}

void TFrmListeTypeFrais::WriteRefundFile()
{
    if (!PeutGererFrais()) {
        ShowWarning(kRefusDroit);
        return;
    }
    if (TFrais *f = FraisSelectionne())
        m_frais = f;
    if (!m_frais || !m_ecole || !m_extraits) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un frais"));
        return;
    }
    // The notice comes before the file is chosen, so the user can still cancel after reading it.
    ShowWarning(kAvertissementFichierRemboursement);
    const QString chemin = ChoixFichierRemboursementFrais()(this);
    // An empty path means that the choice was cancelled, and nothing is written.
    if (chemin.isEmpty())
        return;
    QString erreur;
    try {
        // The leading :: selects the free function and not this method of the same name. A false
        // result leaves its reason in erreur.
        if (!::WriteRefundFile(*m_ecole, *m_extraits, *m_frais, chemin, erreur))
            ShowError(erreur);
    } catch (const EDroitRefuse &) {
        ShowWarning(kRefusDroit);
    }
}

// Becomes the current fee even when null or refused. Only the two document types tested here have
// a letter to print.
void TFrmListeTypeFrais::PrintFeeDocument(TFrais *fee, const QList<TEleve *> &students)
{
    m_frais = fee;
    if (!fee)
        return;
    if (fee->TYPE_DOCUMENT != kDocumentVirement && fee->TYPE_DOCUMENT != kDocumentSimple) {
        ShowWarning(kFraisSansCourrier);
        return;
    }
    // Instalment 0 stands for the letter of the fee as a whole, as in Imprimer.
    AfficheLettresFrais(EtatLettresFraisEnregistre(*fee, 0), students, m_ecole);
}

void TFrmListeTypeFrais::AfficheDocument(const TDocumentCompte &document)
{
    // A document with a message has nothing to print: the message is shown in its place.
    if (!document.Message.isEmpty()) {
        ShowWarning(document.Message);
        return;
    }
    const QByteArray modele = ModeleImpressionsFrais(document.Modele);
    // Without a report nothing opens.
    if (std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(SansRacineFrais(document), modele))
        rapport->ShowReport();
}

// Reads m_frais without a test, so the caller must have checked it, as OffrirImpressions does.
void TFrmListeTypeFrais::ImprimeDetail()
{
    // The date in the title comes from the school's server if there is a school, otherwise from
    // the local clock.
    const QString nom = QStringLiteral("Récap. du frais : ") + m_frais->LIBELLE + QStringLiteral(" du ") +
                        FormatDateFull(m_ecole ? m_ecole->GetDateServeur() : Clock::Now());
    TRapport rapport(nom,
                     SchoolOrBuiltInTemplate(QStringLiteral("docRecap"),
                                             ModeleListeRapport(true, tvEleve->columnWidth(0))),
                     tvEleve);
    rapport.SetColumnsFromTreeGrid(tvEleve, 0);
    rapport.SetVariable(QStringLiteral("NomRapport"), nom);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"),
                        m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    rapport.ShowReport();
}

// On the pupils' tab the list prints at once. On the fee tab only an offer goes out, and printing
// waits for the user's answer.
void TFrmListeTypeFrais::OffrirImpressions()
{
    if (tsBot->currentIndex() == 1) {
        if (m_frais)
            ImprimeDetail();
        return;
    }
    if (TFrais *f = FraisSelectionne())
        m_frais = f;
    if (!m_frais) {
        ShowWarning(kAucunFraisSelectionne);
        return;
    }
    const TOffreImpressionFrais o = OffreImpressionFrais(*m_frais);
    TPrintOfferMessage offre;
    // The answer refers to a report by its position in this list, so the titles must keep the
    // order of Entrees.
    offre.Reports = o.Titres();
    offre.ChooseStudents = o.Eleves;
    offre.ChooseClasses = o.Classes;
    offre.ChoosePeriod = o.Periode;
    offre.SelectedId = 0;
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmListeTypeFrais::Imprimer(const TPrintChoiceMessage &choix)
{
    if (!m_frais || !m_ecole)
        return;
    // The offer is built again from m_frais and not stored, so the index fits only if the fee is
    // still the one offered. The range test below stops an index beyond the list.
    const TOffreImpressionFrais o = OffreImpressionFrais(*m_frais);
    if (choix.ReportIndex < 0 || choix.ReportIndex >= o.Entrees.size())
        return;
    const TEntreeImpressionFrais &entree = o.Entrees[choix.ReportIndex];
    const TSelectionImpressionFrais s =
        SelectionImpressionFrais(*m_ecole, *m_frais, choix.Students, choix.SelectionTexts(), entree.Document);
    m_selection = s.Eleves;
    const TContexteImpressionFrais contexte{GlobalParams.NOM_ECOLE, Clock::Now()};
    switch (entree.Document) {
    case TDocImpressionFrais::ListeClasses:
        AfficheDocument(ConstruitListeClassesFrais(*m_ecole, *m_frais, s.Classes, contexte));
        break;
    case TDocImpressionFrais::EnOrdre:
        AfficheDocument(ConstruitListeEnOrdre(*m_ecole, *m_frais, s.Eleves, contexte));
        break;
    case TDocImpressionFrais::Situation:
        AfficheDocument(ConstruitSituationCompte(*m_ecole, *m_frais, s.Eleves, contexte));
        break;
    // Covers the whole fee: the chosen pupils and classes aren't passed on.
    case TDocImpressionFrais::Remboursement:
        PrintRefundList();
        break;
    case TDocImpressionFrais::Lettre:
    case TDocImpressionFrais::Versement: {
        if (s.Eleves.isEmpty()) {
            ShowWarning(kPasDeDocument);
            break;
        }
        // The letter uses 0 and an instalment its own number, so an entry with Versement 2 prints
        // the letter for instalment 2.
        const int versement = entree.Document == TDocImpressionFrais::Lettre ? 0 : entree.Versement;
        AfficheLettresFrais(EtatLettresFraisEnregistre(*m_frais, versement), s.Eleves, m_ecole);
        break;
    }
    // Depends on the chosen dates and not on the chosen pupils.
    case TDocImpressionFrais::ResumePeriode:
        AfficheDocument(ConstruitResumePeriode(*m_ecole, *m_frais, choix.From, choix.To, contexte));
        break;
    }
}

void TFrmListeTypeFrais::customEvent(QEvent *event)
{
    // Print messages are dealt with first; a true result means that the event was handled and must
    // not go further.
    if (RouteImpression(
            event, [this] { OffrirImpressions(); },
            [this](const TPrintChoiceMessage &choix) { Imprimer(choix); }))
        return;
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        auto *main = qobject_cast<TFrmMain *>(window());
        // Cleared before the refresh, since the fee belongs to the data of the year being left.
        m_frais = nullptr;
        // The new school comes from the main window; if the form isn't inside one, it keeps the
        // school it has.
        m_ecole = main ? main->Ecole() : m_ecole;
        m_extraits = m_ecole ? std::make_unique<TExtraits>(m_ecole->AnneeScolaire) : nullptr;
        RefreshList();
        return;
    }
    QWidget::customEvent(event);
}

void InstallListeTypeFraisCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Frais Scolaire")));
    c.ObjectName = QStringLiteral("btnListeTypeFrais");
    c.Caption = QStringLiteral("Gestion des frais scolaires");
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmListeTypeFrais(parent); }, 0))
            return;
        // Null when the docked form is of another class; the command then leaves it alone.
        auto *form = qobject_cast<TFrmListeTypeFrais *>(main.DockedForm());
        if (!form)
            return;
        // Must come before show(), because the first show event runs FormShow, which reads the
        // school.
        form->Init(main.Ecole());
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}
