/*
 * Edits the two-level list of disciplinary facts: categories, and the facts filed under them, in
 * one grid with a detail pane beside it. InitParam must run first, since it creates the list in
 * m_liste; m_fait only points into that list and is cleared whenever the list is replaced or the
 * grid redrawn. Toolbar messages reach customEvent: OnNew and OnEdit set m_mode and open the
 * fields, OnSave writes them into the list and saves it, OnCancel closes them. When a save fails,
 * Relit drops the list in memory and builds a new one, so the grid does not keep unsaved changes.
 */
#include "discipline/ui/Frm_ListeFait.h"

#include "core/ConstantLists.h"
#include "core/base/Messages.h"
#include "discipline/Class_Discipline.h"
#include "discipline/ui/TitreFenetre.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTagListeFait = 1228;
// Item data role that holds a row's fact Id; grdFaitsEnterRow finds the fact through it, so rows
// need not follow the list's order.
constexpr int kRoleFaitCommis = Qt::UserRole + 20;

// The pairs go first so that each gives one space: "a\r\nb" becomes "a b". Replacing the lone line
// feeds first would leave the carriage returns in the text.
QString SansRetours(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

} // namespace

TFrmListeFait::TFrmListeFait(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmListeFait"));
    setWindowTitle(QStringLiteral("Gestion des faits"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    AjouteTitreFenetre(this, racine, QStringLiteral("Gestion des faits"));
    auto *corps = new QHBoxLayout;
    racine->addLayout(corps, 1);
    grdFaits = new QTableWidget(0, 1, this);
    grdFaits->setObjectName(QStringLiteral("grdFaits"));
    grdFaits->setHorizontalHeaderLabels({QStringLiteral("Libellé du fait")});
    grdFaits->horizontalHeader()->setStretchLastSection(true);
    grdFaits->verticalHeader()->hide();
    grdFaits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFaits->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFaits->setSelectionMode(QAbstractItemView::SingleSelection);
    corps->addWidget(grdFaits, 3);
    auto *detail = new QGroupBox(QStringLiteral("Détail"), this);
    auto *fd = new QFormLayout(detail);
    cmbCategorie = new QComboBox(detail);
    cmbCategorie->setObjectName(QStringLiteral("cmbCategorie"));
    fd->addRow(QStringLiteral("Catégorie:"), cmbCategorie);
    memoLibelle = new QPlainTextEdit(detail);
    memoLibelle->setObjectName(QStringLiteral("memoLibelle"));
    fd->addRow(QStringLiteral("Libellé du fait:"), memoLibelle);
    cbAffichage = new QCheckBox(QStringLiteral("Ne pas afficher cette catégorie de faits"), detail);
    cbAffichage->setObjectName(QStringLiteral("cbAffichage"));
    fd->addRow(cbAffichage);
    corps->addWidget(detail, 2);
    // Follows the current cell and not the click, so moving with the keyboard fills the detail
    // pane too. The lambda takes the first argument of the signal, the new row.
    connect(grdFaits, &QTableWidget::currentCellChanged, this,
            [this](int ligne) { grdFaitsEnterRow(ligne); });
    Desactive();
}

// Defined here and not in the header because the unique_ptr needs the complete TListeFaitsCommis
// to destroy it.
TFrmListeFait::~TFrmListeFait() = default;

void TFrmListeFait::InitParam()
{
    m_liste = std::make_unique<TListeFaitsCommis>();
    m_fait = nullptr;
    m_mode = ModeAucun;
    DisplayHyperGrid(*m_liste);
    Desactive();
}

// Recovers from a failed save. m_fait is cleared before the list it points into is replaced, and
// the combo index is read before RefreshGrid empties the combo.
void TFrmListeFait::Relit()
{
    m_fait = nullptr;
    const int categorie = cmbCategorie->currentIndex();
    m_liste = std::make_unique<TListeFaitsCommis>();
    RefreshGrid(categorie);
}

void TFrmListeFait::DisplayHyperGrid(TListeFaitsCommis &liste)
{
    // Emptying and filling the grid can move the current cell. With signals on, grdFaitsEnterRow
    // could run between insertRow and setItem, when the row has no item to read.
    const QSignalBlocker bloque(grdFaits);
    grdFaits->setRowCount(0);
    cmbCategorie->clear();
    QFont gras = grdFaits->font();
    gras.setBold(true);
    auto ajoute = [this](TFaitCommis *f) -> QTableWidgetItem * {
        const int ligne = grdFaits->rowCount();
        grdFaits->insertRow(ligne);
        auto *cellule = new QTableWidgetItem(f->Libelle);
        cellule->setData(kRoleFaitCommis, f->Id);
        grdFaits->setItem(ligne, 0, cellule);
        return cellule;
    };
    // Writes each category followed by its own facts, whatever their order in the list: A, B, then
    // x and y under A come out as A, x, y, B. A fact whose ParentId matches no category gets no
    // row. The combo receives the categories in the same order, with their Id as data.
    for (int i = 0; i < liste.Count(); ++i) {
        TFaitCommis *c = liste.GetItem(i);
        if (!c->IsCategorie())
            continue;
        cmbCategorie->addItem(SansRetours(c->Libelle), c->Id);
        QTableWidgetItem *cellule = ajoute(c);
        cellule->setBackground(QColor(0xDD, 0xDD, 0xDD));
        cellule->setFont(gras);
        for (int j = 0; j < liste.Count(); ++j)
            if (liste.GetItem(j)->ParentId == c->Id)
                ajoute(liste.GetItem(j));
    }
}

// The argument is a combo index taken before the redraw, because DisplayHyperGrid clears the
// combo. An index past the end selects nothing: with 3 categories left, 2 is restored and 3
// becomes -1.
void TFrmListeFait::RefreshGrid(int categorie)
{
    if (!m_liste)
        return;
    // No row is current after a redraw: the next click enters its row.
    m_fait = nullptr;
    DisplayHyperGrid(*m_liste);
    const QSignalBlocker bloque(grdFaits);
    grdFaits->setCurrentCell(-1, -1);
    cmbCategorie->setCurrentIndex(categorie < cmbCategorie->count() ? categorie : -1);
}

// Gives 0 while no list is loaded, that is before InitParam and after closeEvent.
int TFrmListeFait::TotalFaitsEnfant(const TFaitCommis *categorie) const
{
    return m_liste ? m_liste->CountEnfants(categorie) : 0;
}

void TFrmListeFait::grdFaitsEnterRow(int ligne)
{
    // The row is -1 when the grid has no current cell.
    if (!m_liste || ligne < 0 || ligne >= grdFaits->rowCount())
        return;
    m_fait = m_liste->FindById(grdFaits->item(ligne, 0)->data(kRoleFaitCommis).toInt());
    if (!m_fait)
        return;
    memoLibelle->setPlainText(m_fait->Libelle);
    // The box says "do not show", so it is the inverse of Visible. A category has no parent to
    // show, hence the empty combo; for a fact, findData gives -1 if its parent is not among the
    // entries.
    if (m_fait->IsCategorie()) {
        cbAffichage->setChecked(!m_fait->Visible);
        cmbCategorie->setCurrentIndex(-1);
    } else {
        cbAffichage->setChecked(false);
        cmbCategorie->setCurrentIndex(cmbCategorie->findData(m_fait->ParentId));
    }
}

void TFrmListeFait::Desactive()
{
    memoLibelle->setEnabled(false);
    cmbCategorie->setEnabled(false);
    cbAffichage->setEnabled(false);
}

void TFrmListeFait::OnNew()
{
    m_mode = ModeNouveau;
    memoLibelle->setEnabled(true);
    cmbCategorie->setEnabled(true);
    // A new entry is filed under a category by OnSave, so the box that hides a category does not
    // apply to it.
    cbAffichage->setEnabled(false);
    memoLibelle->clear();
    cmbCategorie->setCurrentIndex(cmbCategorie->count() > 0 ? 0 : -1);
    memoLibelle->setFocus();
}

void TFrmListeFait::OnEdit()
{
    if (!m_fait)
        return;
    m_mode = ModeEdition;
    memoLibelle->setEnabled(true);
    cmbCategorie->setEnabled(true);
    // A category can be hidden but not moved under another one; a fact is the reverse, and its
    // category can be changed.
    if (m_fait->IsCategorie()) {
        cbAffichage->setEnabled(true);
        cmbCategorie->setEnabled(false);
    }
}

void TFrmListeFait::OnDelete()
{
    // Categories are not deleted here: the request is dropped without a message.
    if (!m_fait || m_fait->IsCategorie() || !m_liste)
        return;
    if (!AskConfirmation(QStringLiteral("Confirmez-vous l'effacement de ce fait disciplinaire ?")))
        return;
    // Read before the redraw clears the combo, so that the deleted fact's category is selected
    // again afterwards.
    const int categorie = cmbCategorie->currentIndex();
    // The fact leaves the list in memory first and Save then stores the change. If Save returns
    // false or throws, ok stays false and Relit brings in a new list without this deletion.
    m_liste->Delete(m_fait);
    m_fait = nullptr;
    bool ok = false;
    try {
        ok = m_liste->Save();
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    if (!ok) {
        Relit();
        return;
    }
    RefreshGrid(categorie);
}

void TFrmListeFait::OnSave()
{
    if (!m_liste || m_mode == ModeAucun)
        return;
    const int categorie = cmbCategorie->currentIndex();
    const QString texte = memoLibelle->toPlainText();
    // With nothing selected, currentData() is an invalid QVariant and toInt() gives 0. The checks
    // below treat a parent that was not found as no choice made, and leave the fields open so the
    // user can correct it.
    TFaitCommis *parent = m_liste->FindById(cmbCategorie->currentData().toInt());
    if (m_mode == ModeNouveau && (cmbCategorie->currentIndex() < 0 || !parent)) {
        ShowWarning(QStringLiteral("Vous n'avez pas choisi de famille pour le nouveau fait."));
        return;
    }
    if (m_mode == ModeEdition && !m_fait)
        return;
    if (m_mode == ModeEdition && !m_fait->IsCategorie() && (!parent || !parent->IsCategorie())) {
        ShowWarning(QStringLiteral("La catégorie sélectionné n'existe pas"));
        return;
    }
    TFaitCommis *cible = nullptr;
    // Owns a new fact until the list has accepted it. The three variables after it keep the old
    // values of an edited fact, which is changed in place and may have to be put back.
    std::unique_ptr<TFaitCommis> nouveau;
    QString ancienLibelle;
    int ancienParent = 0;
    bool ancienVisible = true;
    if (m_mode == ModeNouveau) {
        nouveau = std::make_unique<TFaitCommis>();
        nouveau->ParentId = parent->Id;
        nouveau->Parent = parent;
        nouveau->Libelle = SansRetours(texte);
        cible = nouveau.get();
    } else {
        cible = m_fait;
        ancienLibelle = cible->Libelle;
        ancienParent = cible->ParentId;
        ancienVisible = cible->Visible;
        cible->Libelle = texte;
        if (cible->IsCategorie())
            cible->Visible = !cbAffichage->isChecked();
        else {
            cible->ParentId = parent->Id;
            cible->Parent = parent;
        }
    }
    try {
        // Add receives new and edited facts alike. release() comes after it, so if Add throws, the
        // unique_ptr still owns the new fact and frees it.
        m_liste->Add(cible);
        nouveau.release();
    } catch (const Exception &e) {
        // An empty pointer here means an edit, since release() is not reached when Add throws. The
        // old label, parent and visibility are restored; m_mode is left alone, so the fields stay
        // open for another try.
        if (!nouveau) {
            cible->Libelle = ancienLibelle;
            cible->ParentId = ancienParent;
            cible->Parent = ancienParent ? m_liste->FindById(ancienParent) : nullptr;
            cible->Visible = ancienVisible;
        }
        ShowWarning(e.Message());
        return;
    }
    bool ok = false;
    try {
        ok = m_liste->Save();
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    // Editing ends whether or not the save succeeded; on failure the list is replaced and the user
    // starts again from the stored facts.
    m_mode = ModeAucun;
    Desactive();
    if (!ok) {
        Relit();
        return;
    }
    RefreshGrid(categorie);
}

// The list is not touched before OnSave, so cancelling has only the mode and the fields to reset.
void TFrmListeFait::OnCancel()
{
    m_mode = ModeAucun;
    memoLibelle->clear();
    cmbCategorie->setCurrentIndex(cmbCategorie->count() > 0 ? 0 : -1);
    Desactive();
}

// The numbers are the shell's toolbar messages. Other custom events go on to QWidget.
void TFrmListeFait::customEvent(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case MSG_NOUVEAU:
        OnNew();
        break;
    case MSG_MODIFIER:
        OnEdit();
        break;
    case MSG_SUPPRIMER:
        OnDelete();
        break;
    case MSG_ENREGISTRER:
        OnSave();
        break;
    case MSG_ANNULER:
        OnCancel();
        break;
    default:
        QWidget::customEvent(event);
    }
}

void TFrmListeFait::closeEvent(QCloseEvent *event)
{
    // The pointer goes before the list it points into. The methods that use the list test m_liste,
    // so they do nothing once the form is closed.
    m_fait = nullptr;
    m_liste.reset();
    event->accept();
}

void InstallListeFaitCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Discipline")));
    c.ObjectName = QStringLiteral("btnListeFaits");
    c.Caption = QStringLiteral("Liste des faits disciplinaires");
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmListeFait(parent); }, kTagListeFait))
            return;
        auto *form = qobject_cast<TFrmListeFait *>(main.DockedForm());
        if (!form)
            return;
        // Each run of the command calls InitParam, which builds the list anew and leaves the
        // fields locked, before the form is shown.
        form->InitParam();
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}
