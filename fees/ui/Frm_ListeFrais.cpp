/*
 * Shows a school's fees in a grid sorted by label and edits the chosen one in a panel below it.
 * Toolbar messages reach customEvent, which calls Nouveau, Modifier, Supprimer, Enregistrer or
 * Annuler; these move m_mode between browsing, a new entry and an edit. In browse mode a change of
 * row refills the panel through AfficheFrais, while in the other modes the panel keeps what is
 * being typed. Saving gathers the panel into a TSaisieFraisAncien for SaveLegacyFee, then rebuilds
 * the grid and selects the fee again. The rows and m_frais hold plain pointers to fees that the
 * school's list supplies, so they must be renewed or dropped when that list changes.
 */
#include "fees/ui/Frm_ListeFrais.h"

#include "core/ConstantLists.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "fees/Class_ListeFrais.h"
#include "fees/FraisAnciensListe.h"
#include "fees/ui/Frm_Paiement.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Sits on the first cell of a grid row and holds the fee's address as an integer, 0 for an empty
// row.
constexpr int kRoleListeFraisAncien = Qt::UserRole;
// This role and the next sit on the class leaves of tvClasses. Ticks are matched on these two
// values and not on the caption, which joins them into one text.
constexpr int kRoleListeFraisClasse = Qt::UserRole + 1;
constexpr int kRoleListeFraisSousClasse = Qt::UserRole + 2;

// Gives the amount without its euro sign, since the edit field already has "euros" beside it:
// "12,50 €" becomes "12,50". The second remove catches a sign that follows something other than a
// plain space. Enregistrer reads this same text back through LitMontantSaisi when the user leaves
// the amount alone.
QString MontantListeFrais(const TFraisAncien &frais)
{
    return FormatMontant00(frais.COUT).remove(QStringLiteral(" €")).remove(QChar(0x20AC)).trimmed();
}

} // namespace

TFrmListeFrais::TFrmListeFrais(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmListeFrais"));
    setWindowTitle(QStringLiteral("Gestion des Frais Scolaires"));
    auto *layout = new QVBoxLayout(this);

    grdListeFrais = new QTableWidget(1, 3, this);
    grdListeFrais->setObjectName(QStringLiteral("grdListeFrais"));
    grdListeFrais->setHorizontalHeaderLabels(
        {QStringLiteral("Libellé des frais"), QStringLiteral("Montant"), QStringLiteral("Concerne")});
    grdListeFrais->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdListeFrais->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells can't be typed into; changes go through the panel, so that they pass the checks in
    // Enregistrer.
    grdListeFrais->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdListeFrais->verticalHeader()->hide();
    grdListeFrais->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(grdListeFrais, 1);

    auto *bas = new QHBoxLayout;
    panEdition = new QWidget(this);
    panEdition->setObjectName(QStringLiteral("panEdition"));
    auto *form = new QFormLayout(panEdition);
    edLibelle = new QLineEdit(panEdition);
    edLibelle->setObjectName(QStringLiteral("edLibelle"));
    form->addRow(QStringLiteral("Libellé du frais:"), edLibelle);
    auto *montant = new QHBoxLayout;
    edMontant = new QLineEdit(panEdition);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    montant->addWidget(edMontant);
    montant->addWidget(new QLabel(QStringLiteral("euros"), panEdition));
    form->addRow(QStringLiteral("Montant total :"), montant);
    cmbConcerne = new QComboBox(panEdition);
    cmbConcerne->setObjectName(QStringLiteral("cmbConcerne"));
    // The index in this combo is used directly as the fee's type, so the labels must stay in the
    // order of the kListeFrais constants.
    cmbConcerne->addItems(LibellesTypeListeFrais);
    form->addRow(QStringLiteral("Eleves concernés:"), cmbConcerne);
    cbRecurent = new QCheckBox(QStringLiteral("Frais récurrent"), panEdition);
    cbRecurent->setObjectName(QStringLiteral("cbRecurent"));
    form->addRow(QString(), cbRecurent);
    bas->addWidget(panEdition, 1);

    panChoix = new QWidget(this);
    panChoix->setObjectName(QStringLiteral("panChoix"));
    auto *choix = new QVBoxLayout(panChoix);
    choix->setContentsMargins(0, 0, 0, 0);
    tvClasses = new QTreeWidget(panChoix);
    tvClasses->setObjectName(QStringLiteral("tvClasses"));
    tvClasses->setHeaderHidden(true);
    choix->addWidget(tvClasses);
    lstAnnees = new QListWidget(panChoix);
    lstAnnees->setObjectName(QStringLiteral("lstAnnees"));
    choix->addWidget(lstAnnees);
    bas->addWidget(panChoix, 1);
    layout->addLayout(bas);

    // FormCreate: browse mode, no entry, the years list filled.
    for (int annee = 1; annee <= 7; ++annee) {
        // Passing the list as parent appends the item, so year n sits in row n - 1. AfficheFrais
        // and Enregistrer both count on that.
        auto *item = new QListWidgetItem(YearOfStudyLabel(annee), lstAnnees);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    tvClasses->hide();
    lstAnnees->hide();

    connect(grdListeFrais, &QTableWidget::currentCellChanged, this,
            [this](int ligne, int, int, int) { grdListeFraisEnterCell(ligne); });
    // Connected once everything exists: addItems moves the index from -1 to 0, and the handler
    // uses tvClasses and lstAnnees, which are created after the combo.
    connect(cmbConcerne, &QComboBox::currentIndexChanged, this, [this] { cmbConcerneChange(); });
}

// Before the first show this only stores the school, and showEvent does the filling. Once the form
// has been shown, a new school reloads it at once and drops any entry in progress.
void TFrmListeFrais::Init(TEcole *ecole)
{
    m_ecole = ecole;
    if (m_montre)
        FormShow();
}

void TFrmListeFrais::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the form comes back, so the flag limits the loading to the
    // first one and a later show keeps the current entry.
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

// The tree has to be filled before AfficheLigne, which ticks the fee's classes in it.
void TFrmListeFrais::FormShow()
{
    m_mode = TMode::Consultation;
    m_frais = nullptr;
    PanneauxEditables(false);
    RemplitArbre();
    RemplitGrille();
    AfficheLigne(0);
}

void TFrmListeFrais::RemplitGrille()
{
    // Changing the number of rows can move the current cell; with signals blocked, no fee is
    // displayed while the rows are half written.
    QSignalBlocker bloque(grdListeFrais);
    grdListeFrais->clearContents();
    QList<TFraisAncien *> frais;
    if (m_ecole) {
        TListeFrais *liste = m_ecole->GetListeFrais();
        for (int i = 0; i < liste->Count(); ++i)
            frais << liste->GetItem(i);
    }
    // Fees with equal labels keep the order of the school's list. The comparison goes by character
    // code, so "Zoo" comes before "abri".
    std::stable_sort(frais.begin(), frais.end(),
                     [](const TFraisAncien *a, const TFraisAncien *b) { return a->LIBELLE < b->LIBELLE; });
    // The grid keeps one row, empty, when the list is.
    grdListeFrais->setRowCount(std::max<qsizetype>(1, frais.size()));
    // With no fees the loop doesn't run and the one remaining row has no items, which
    // FraisDeLaLigne reports as null.
    for (int i = 0; i < frais.size(); ++i)
        EcritLigne(i, frais[i]);
}

// A null fee writes three blank cells with a zero address, as Supprimer needs for the last fee.
// setItem takes ownership of the new item and deletes the one it replaces.
void TFrmListeFrais::EcritLigne(int ligne, TFraisAncien *frais)
{
    auto *libelle = new QTableWidgetItem(frais ? frais->LIBELLE : QString());
    libelle->setData(kRoleListeFraisAncien, QVariant::fromValue(reinterpret_cast<quintptr>(frais)));
    grdListeFrais->setItem(ligne, 0, libelle);
    auto *montant = new QTableWidgetItem(frais ? MontantListeFrais(*frais) : QString());
    montant->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grdListeFrais->setItem(ligne, 1, montant);
    auto *concerne = new QTableWidgetItem(frais ? ConcerneFraisAncien(*frais) : QString());
    concerne->setTextAlignment(Qt::AlignCenter);
    grdListeFrais->setItem(ligne, 2, concerne);
}

// Returns null for a row of -1, for a row without items and for a blank row, so callers can pass
// currentRow() unchecked.
TFraisAncien *TFrmListeFrais::FraisDeLaLigne(int ligne) const
{
    const QTableWidgetItem *item = grdListeFrais->item(ligne, 0);
    return item ? reinterpret_cast<TFraisAncien *>(item->data(kRoleListeFraisAncien).value<quintptr>()) : nullptr;
}

// Builds a bold node for each site with its classes as leaves. The new leaves are unticked, so a
// fee has to be displayed again afterwards.
void TFrmListeFrais::RemplitArbre()
{
    tvClasses->clear();
    if (!m_ecole)
        return;
    QHash<QString, QTreeWidgetItem *> sites;
    // Classes are told apart by code and subclass without the site: a pair met again is skipped
    // and stays under the site where it was first found.
    QSet<QPair<QString, QString>> vues;
    for (int i = 0; i < m_ecole->NbClasses(); ++i) {
        TClasse *c = m_ecole->GetClasse(i);
        if (vues.contains({c->ClasseCode, c->SousClasse}))
            continue;
        vues.insert({c->ClasseCode, c->SousClasse});
        // A reference into the hash: a code not yet seen gets a null entry, and the assignment
        // below stores the new node in it.
        QTreeWidgetItem *&site = sites[c->CodeImplantation];
        if (!site) {
            const TImplantation *implantation = c->GetImplantation();
            site = new QTreeWidgetItem(tvClasses, {implantation && !implantation->LIBELLE_COURT.isEmpty()
                                                       ? implantation->LIBELLE_COURT
                                                       : c->CodeImplantation});
            QFont gras = site->font(0);
            gras.setBold(true);
            site->setFont(0, gras);
        }
        // Code "3" with subclass "A" reads "3 A"; trimming removes the trailing space when the
        // subclass is empty.
        auto *classe = new QTreeWidgetItem(site, {QStringLiteral("%1 %2").arg(c->ClasseCode, c->SousClasse).trimmed()});
        classe->setFlags(classe->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only on items that have a check state. Site nodes get none, so just
        // the classes can be ticked.
        classe->setCheckState(0, Qt::Unchecked);
        classe->setData(0, kRoleListeFraisClasse, c->ClasseCode);
        classe->setData(0, kRoleListeFraisSousClasse, c->SousClasse);
    }
}

// Visits the second level only, because the top level holds sites, which carry no class data.
template <class F> static void ChaqueClasseListeFrais(QTreeWidget *arbre, F &&f)
{
    for (int s = 0; s < arbre->topLevelItemCount(); ++s)
        for (int i = 0; i < arbre->topLevelItem(s)->childCount(); ++i)
            f(arbre->topLevelItem(s)->child(i));
}

// Leaves cmbConcerne as it is; both callers set it themselves afterwards.
void TFrmListeFrais::ViderPanneau()
{
    edLibelle->clear();
    edMontant->clear();
    cbRecurent->setChecked(false);
    for (int i = 0; i < lstAnnees->count(); ++i)
        lstAnnees->item(i)->setCheckState(Qt::Unchecked);
    ChaqueClasseListeFrais(tvClasses, [](QTreeWidgetItem *c) { c->setCheckState(0, Qt::Unchecked); });
}

// The panel is emptied first because the code below only adds ticks, and those of the previous fee
// would otherwise remain. A null fee leaves it blank, with the first type chosen.
void TFrmListeFrais::AfficheFrais(TFraisAncien *frais)
{
    ViderPanneau();
    m_frais = frais;
    if (frais) {
        edLibelle->setText(frais->LIBELLE);
        edMontant->setText(MontantListeFrais(*frais));
        // A stored type outside the known range takes the nearest end, so the combo doesn't lose
        // its selection.
        cmbConcerne->setCurrentIndex(std::clamp(frais->TYPE_FRAIS, kListeFraisEcole, kListeFraisClasse));
        cbRecurent->setChecked(frais->FLG_RECURENT);
        if (const TFraisAttributions *attributions = frais->Attributions()) {
            // Year 3 ticks row 2. Years outside 1 to 7 have no row and are passed over, as item()
            // would return null for them.
            if (frais->TYPE_FRAIS == kListeFraisAnnee)
                for (int i = 0; i < attributions->Count(); ++i)
                    if (const int annee = attributions->GetItem(i)->ANNEE; annee >= 1 && annee <= 7)
                        lstAnnees->item(annee - 1)->setCheckState(Qt::Checked);
            if (frais->TYPE_FRAIS == kListeFraisClasse)
                ChaqueClasseListeFrais(tvClasses, [attributions](QTreeWidgetItem *c) {
                    if (attributions->ExistsClass(c->data(0, kRoleListeFraisClasse).toString(),
                                                  c->data(0, kRoleListeFraisSousClasse).toString()))
                        c->setCheckState(0, Qt::Checked);
                });
        }
    } else {
        cmbConcerne->setCurrentIndex(kListeFraisEcole);
    }
    // Called by hand because the combo gives no signal when the new index equals the old one, and
    // the tree and the years list must still be shown or hidden.
    cmbConcerneChange();
}

// Displays the fee itself with the grid's signals blocked. This works in each mode and also when
// the cell was already current, a case in which Qt sends no signal.
void TFrmListeFrais::AfficheLigne(int ligne)
{
    QSignalBlocker bloque(grdListeFrais);
    grdListeFrais->setCurrentCell(ligne, 0);
    AfficheFrais(FraisDeLaLigne(ligne));
}

// The text fields become read-only and not disabled, so their content can still be selected and
// copied while browsing.
void TFrmListeFrais::PanneauxEditables(bool editables)
{
    edLibelle->setReadOnly(!editables);
    edMontant->setReadOnly(!editables);
    cmbConcerne->setEnabled(editables);
    cbRecurent->setEnabled(editables);
    tvClasses->setEnabled(editables);
    lstAnnees->setEnabled(editables);
}

// During an edit another row may become current, but the panel and m_frais stay, so Enregistrer
// still writes to the fee on which Modifier was called.
void TFrmListeFrais::grdListeFraisEnterCell(int ligne)
{
    if (m_mode != TMode::Consultation)
        return;
    PanneauxEditables(false);
    AfficheFrais(FraisDeLaLigne(ligne));
}

void TFrmListeFrais::cmbConcerneChange()
{
    const int type = cmbConcerne->currentIndex();
    tvClasses->setVisible(type == kListeFraisClasse);
    lstAnnees->setVisible(type == kListeFraisAnnee);
    // Only the first site is opened. The count is tested because topLevelItem(0) is null in an
    // empty tree.
    if (type == kListeFraisClasse && tvClasses->topLevelItemCount() > 0) {
        tvClasses->collapseAll();
        tvClasses->topLevelItem(0)->setExpanded(true);
    }
}

void TFrmListeFrais::Nouveau()
{
    m_mode = TMode::Nouveau;
    m_frais = nullptr;
    ViderPanneau();
    PanneauxEditables(true);
    cmbConcerne->setCurrentIndex(kListeFraisEcole);
    cmbConcerneChange();
    edLibelle->setFocus();
}

// On a blank row nothing happens and the mode is unchanged.
void TFrmListeFrais::Modifier()
{
    TFraisAncien *frais = FraisDeLaLigne(grdListeFrais->currentRow());
    if (!frais)
        return;
    m_frais = frais;
    m_mode = TMode::Edition;
    PanneauxEditables(true);
    edLibelle->setFocus();
}

void TFrmListeFrais::Enregistrer()
{
    if (m_mode == TMode::Consultation || !m_ecole)
        return;
    TSaisieFraisAncien saisie;
    // A typed amount is read whole or refused: a wrong figure would be
    // charged to every pupil of the target.
    if (!LitMontantSaisi(edMontant->text().trimmed(), saisie.Montant)) {
        ShowWarning(kMontantInvalide);
        edMontant->setFocus();
        return;
    }
    saisie.Libelle = edLibelle->text();
    // A combo without a selection gives -1, which becomes type 0.
    saisie.TypeFrais = std::max(0, cmbConcerne->currentIndex());
    saisie.Recurent = cbRecurent->isChecked();
    // Ticked years and classes are both collected, even from a hidden list; TypeFrais travels with
    // them to say which target was chosen.
    for (int i = 0; i < lstAnnees->count(); ++i)
        if (lstAnnees->item(i)->checkState() == Qt::Checked)
            saisie.Annees << i + 1;
    ChaqueClasseListeFrais(tvClasses, [&saisie](QTreeWidgetItem *c) {
        if (c->checkState(0) == Qt::Checked)
            saisie.Classes << qMakePair(c->data(0, kRoleListeFraisClasse).toString(), c->data(0, kRoleListeFraisSousClasse).toString());
    });
    TFraisAncien *frais = nullptr;
    try {
        // A null fee stands for a new entry. If an Exception comes back, the mode and the panel
        // are left alone, so the user can correct the entry and save again.
        frais = SaveLegacyFee(*m_ecole, m_mode == TMode::Nouveau ? nullptr : m_frais, saisie);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    m_mode = TMode::Consultation;
    // The whole grid is rebuilt because a changed label can move the fee to another row;
    // SelectionneFrais then finds it by address.
    RemplitGrille();
    PanneauxEditables(false);
    SelectionneFrais(frais);
}

void TFrmListeFrais::SelectionneFrais(const TFraisAncien *frais)
{
    for (int i = 0; i < grdListeFrais->rowCount(); ++i)
        if (FraisDeLaLigne(i) == frais) {
            AfficheLigne(i);
            return;
        }
    AfficheLigne(0);
}

void TFrmListeFrais::Supprimer()
{
    const int ligne = grdListeFrais->currentRow();
    TFraisAncien *frais = FraisDeLaLigne(ligne);
    if (!frais || !m_ecole)
        return;
    if (!AskConfirmation(QStringLiteral("Voulez-vous supprimer ce frais ?\nATTENTION : Le montant de ce frais sera "
                                        "supprimé chez tous les élèves concerné.")))
        return;
    try {
        // From here on the code works with the row number and no longer uses the fee's pointer.
        DeleteLegacyFee(*m_ecole, frais);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    m_frais = nullptr;
    m_mode = TMode::Consultation;
    // The grid keeps at least one row, so the last fee's row is blanked and not removed.
    if (grdListeFrais->rowCount() == 1) {
        EcritLigne(0, nullptr);
        AfficheFrais(nullptr);
        tvClasses->hide();
        lstAnnees->hide();
    } else {
        grdListeFrais->removeRow(ligne);
        // The fee that followed moves up and is shown. After deleting row 4 of rows 0 to 4, min(4,
        // 3) picks row 3, the new last one.
        AfficheLigne(std::min(ligne, grdListeFrais->rowCount() - 1));
    }
    PanneauxEditables(false);
}

// Drops what was typed by displaying a stored fee again, the first row and not the one that was
// being edited.
void TFrmListeFrais::Annuler()
{
    m_mode = TMode::Consultation;
    PanneauxEditables(false);
    AfficheLigne(0);
}

void TFrmListeFrais::customEvent(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case MSG_NOUVEAU:
        Nouveau();
        break;
    case MSG_MODIFIER:
        Modifier();
        break;
    case MSG_SUPPRIMER:
        Supprimer();
        break;
    case MSG_ENREGISTRER:
        Enregistrer();
        break;
    case MSG_ANNULER:
        Annuler();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void InstallListeFraisCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Frais Scolaire")));
    c.ObjectName = QStringLiteral("btnListeFrais");
    c.Caption = QStringLiteral("Liste des frais");
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmListeFrais(parent); }, 0))
            return;
        // The cast gives null if the docked form is of another class, and the command then stops.
        auto *form = qobject_cast<TFrmListeFrais *>(main.DockedForm());
        if (!form)
            return;
        // Init goes before show() so that the first fill has its school; if docking had already
        // shown the form, Init would reload it.
        form->Init(main.Ecole());
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}
