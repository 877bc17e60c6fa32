/*
 * Lists remediation types in a table and edits one at a time in the fields below, then registers
 * the commands that open this form and the summary form. RechargeTypes owns the reading of the
 * list, RefreshGrid puts a pointer to each type in its row, and grdRemediationsTypesEnterRow turns
 * the current row into m_type and fills the fields. Toolbar messages move m_etat between
 * consultation, creation and modification, and Enregistrer uses that state to decide whether to
 * create or change a type. Row pointers and m_type refer to objects in m_types, so a reload has to
 * be followed by RefreshGrid. Code that changes the table with its signals blocked calls the row
 * handler itself.
 */
#include "pedagogy/ui/Frm_ListeRemediations.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/LargeurColonne.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "pedagogy/Remediations.h"
#include "pedagogy/ui/Frm_Recapitulatif_Remediation.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

TFrmListeRemediations::TFrmListeRemediations(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmListeRemediations"));
    auto *racine = new QVBoxLayout(this);
    pcRemediations = new QTabWidget(this);
    pcRemediations->setObjectName(QStringLiteral("pcRemediations"));
    racine->addWidget(pcRemediations);
    auto *onglet = new QWidget(pcRemediations);
    pcRemediations->addTab(onglet, QStringLiteral("Gestion des remédiations"));
    auto *colonne = new QVBoxLayout(onglet);

    grdRemediationsTypes = new QTableWidget(0, 2, onglet);
    grdRemediationsTypes->setObjectName(QStringLiteral("grdRemediationsTypes"));
    grdRemediationsTypes->setHorizontalHeaderLabels(
        {QStringLiteral("Libellé de la remédiation"), QStringLiteral("Classes concernées")});
    grdRemediationsTypes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRemediationsTypes->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRemediationsTypes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRemediationsTypes->verticalHeader()->setDefaultSectionSize(18);
    grdRemediationsTypes->verticalHeader()->hide();
    grdRemediationsTypes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdRemediationsTypes->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    colonne->addWidget(grdRemediationsTypes, 1);
    // Only the new row matters: the handler works on whole rows, so the column and the previous
    // cell are ignored.
    connect(grdRemediationsTypes, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { grdRemediationsTypesEnterRow(row); });

    gbDetail = new QGroupBox(QStringLiteral("Détail"), onglet);
    gbDetail->setObjectName(QStringLiteral("gbDetail"));
    auto *form = new QFormLayout(gbDetail);
    cmbTypeRemediation = new QComboBox(gbDetail);
    cmbTypeRemediation->setObjectName(QStringLiteral("cmbTypeRemediation"));
    edLibelleRemediation = new QLineEdit(gbDetail);
    edLibelleRemediation->setObjectName(QStringLiteral("edLibelleRemediation"));
    LieAColonne(edLibelleRemediation, QStringLiteral("TYPE_REMEDIATION"), QStringLiteral("LIBELLE"));
    cmbFiltreDegre = new QComboBox(gbDetail);
    cmbFiltreDegre->setObjectName(QStringLiteral("cmbFiltreDegre"));
    form->addRow(QStringLiteral("Type de remédiation :"), cmbTypeRemediation);
    form->addRow(QStringLiteral("Libellé de remédiation :"), edLibelleRemediation);
    form->addRow(QStringLiteral("Classes concernées :"), cmbFiltreDegre);
    colonne->addWidget(gbDetail);
    // The fields stay disabled until Nouveau or Modifier opens them.
    ActiveChamps(false);
}

TFrmListeRemediations::~TFrmListeRemediations() = default;

void TFrmListeRemediations::FormShow()
{
    cmbTypeRemediation->clear();
    // The position of an entry is the value stored: Enregistrer passes the index as the type and
    // AfficheType selects by it. The third entry is thus kept as 2, so reordering these labels
    // would change the meaning of stored types. The same holds for the degree list below.
    cmbTypeRemediation->addItems(LibellesTypeChamps());
    cmbTypeRemediation->setCurrentIndex(0);
    cmbFiltreDegre->clear();
    cmbFiltreDegre->addItems(LibellesDegres());
    cmbFiltreDegre->setCurrentIndex(0);
    // The order matters: the list is read, the rows are built from it, and the first row is then
    // entered by hand because RefreshGrid blocks the signals. An empty list enters row -1, which
    // clears the fields.
    RechargeTypes();
    RefreshGrid(0);
    grdRemediationsTypesEnterRow(m_types->Count() > 0 ? 0 : -1);
    m_etat = Etat::Consultation;
    ActiveChamps(false);
}

void TFrmListeRemediations::FormClose()
{
    // m_type points into the list, so it is cleared before the list is released.
    m_type = nullptr;
    m_types.reset();
}

void TFrmListeRemediations::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

// Replaces the whole list, so the pointers still held by the table rows become stale. Callers run
// RefreshGrid before reading a row again.
void TFrmListeRemediations::RechargeTypes()
{
    m_type = nullptr;
    m_types = std::make_unique<TRemediationsTypes>();
}

// Rebuilds the rows from m_types. The argument is an index for the type combo, not a table row;
// the current row is left for the caller to set.
void TFrmListeRemediations::RefreshGrid(int typeIndex)
{
    const QSignalBlocker bloque(grdRemediationsTypes);
    const int n = m_types ? m_types->Count() : 0;
    // The table keeps at least one row. With no types, that single row has no items, so entering
    // it finds no pointer and m_type becomes null.
    grdRemediationsTypes->setRowCount(std::max(n, 1));
    grdRemediationsTypes->clearContents();
    for (int i = 0; i < n; ++i) {
        const TRemediationType *t = m_types->GetItem(i);
        auto *libelle = new QTableWidgetItem(LibelleSurUneLigne(t->LIBELLE));
        // The list is asked again because t is a pointer to const, which cannot be converted to a
        // plain void *.
        libelle->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(m_types->GetItem(i))));
        grdRemediationsTypes->setItem(i, 0, libelle);
        grdRemediationsTypes->setItem(i, 1, new QTableWidgetItem(LibelleDegre(t->DEGRE)));
    }
    cmbTypeRemediation->setCurrentIndex(typeIndex);
}

// Row -1 and a row without items both give a null type, which AfficheType shows as cleared fields.
void TFrmListeRemediations::grdRemediationsTypesEnterRow(int row)
{
    const QTableWidgetItem *item = row >= 0 ? grdRemediationsTypes->item(row, 0) : nullptr;
    m_type = item ? static_cast<TRemediationType *>(item->data(Qt::UserRole).value<void *>()) : nullptr;
    AfficheType(m_type);
}

// Copies a type into the fields, or resets them for null. Both combos are set straight from the
// stored numbers, which are positions in their lists.
void TFrmListeRemediations::AfficheType(const TRemediationType *type)
{
    if (!type) {
        edLibelleRemediation->clear();
        cmbTypeRemediation->setCurrentIndex(0);
        cmbFiltreDegre->setCurrentIndex(0);
        return;
    }
    edLibelleRemediation->setText(LibelleSurUneLigne(type->LIBELLE));
    cmbTypeRemediation->setCurrentIndex(type->TYPE_CHAMPS);
    cmbFiltreDegre->setCurrentIndex(type->DEGRE);
}

// Finds the row by comparing addresses, so the type must come from the current list and
// RefreshGrid must have run since it was added. If no row matches, the selection stays as it is.
void TFrmListeRemediations::SelectionneType(const TRemediationType *type)
{
    for (int i = 0; i < grdRemediationsTypes->rowCount(); ++i) {
        const QTableWidgetItem *item = grdRemediationsTypes->item(i, 0);
        if (item && item->data(Qt::UserRole).value<void *>() == type) {
            // Blocked so that moving the current cell does not run the row handler a first time
            // before the explicit call below.
            const QSignalBlocker bloque(grdRemediationsTypes);
            grdRemediationsTypes->setCurrentCell(i, 0);
            grdRemediationsTypesEnterRow(i);
            return;
        }
    }
}

void TFrmListeRemediations::ActiveChamps(bool actif)
{
    cmbTypeRemediation->setEnabled(actif);
    edLibelleRemediation->setEnabled(actif);
    cmbFiltreDegre->setEnabled(actif);
}

void TFrmListeRemediations::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    // Each toolbar message maps to one method, and that method checks for itself whether the
    // current state allows the action; other messages go to the base class.
    switch (message->Message()) {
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

// Opens empty fields for a new type. m_type still holds the selected row's type, so it is m_etat
// that tells Enregistrer to create rather than overwrite.
void TFrmListeRemediations::Nouveau()
{
    if (!m_types)
        return;
    m_etat = Etat::Nouveau;
    ActiveChamps(true);
    edLibelleRemediation->clear();
    cmbTypeRemediation->setCurrentIndex(0);
    cmbFiltreDegre->setCurrentIndex(0);
    edLibelleRemediation->setFocus();
}

void TFrmListeRemediations::Modifier()
{
    // There must be a selected type to change; on the blank row of an empty list the request is
    // ignored.
    if (!m_type)
        return;
    m_etat = Etat::Modification;
    ActiveChamps(true);
    edLibelleRemediation->setFocus();
}

void TFrmListeRemediations::Supprimer()
{
    // Deleting is refused during an edit, so the type being modified cannot disappear under the
    // fields.
    if (!m_type || m_etat != Etat::Consultation)
        return;
    if (!AskConfirmation(QStringLiteral("Confirmez-vous l'effacement de ce type de remédiation ?")))
        return;
    try {
        m_types->Delete(m_type);
        // The pointer is dropped right after the deletion, before Save, which may throw.
        m_type = nullptr;
        m_types->Save();
    } catch (const Exception &e) {
        ShowError(e.Message());
        // The deletion has already been applied in memory when Save fails, so the list is read
        // again instead of being kept in that state.
        RechargeTypes();
    }
    // The row number is read before RefreshGrid resizes the table, which can move the current
    // cell.
    const int ligne = grdRemediationsTypes->currentRow();
    RefreshGrid(0);
    const int n = m_types->Count();
    // Keeps the selection at the same height, within the rows that remain. After deleting row 4 of
    // five types, n is 4 and the clamp gives 3, the new last row; after deleting row 1 it stays 1,
    // now the following type. An empty list gives -1.
    const int cible = n == 0 ? -1 : std::clamp(ligne, 0, n - 1);
    {
        const QSignalBlocker bloque(grdRemediationsTypes);
        if (cible >= 0)
            grdRemediationsTypes->setCurrentCell(cible, 0);
    }
    // Called by hand because the signals were blocked; it sets m_type again and refills the
    // fields.
    grdRemediationsTypesEnterRow(cible);
}

void TFrmListeRemediations::Enregistrer()
{
    // Outside an edit there is nothing to store, so a save message is ignored.
    if (m_etat == Etat::Consultation || !m_types)
        return;
    if (m_etat == Etat::Nouveau && cmbTypeRemediation->currentIndex() < 0) {
        ShowInfo(QStringLiteral("Vous n'avez pas choisi de type de remédiation."));
        return;
    }
    // Trimming serves the test alone, so a label of spaces is refused while an accepted one is
    // passed on as typed.
    if (edLibelleRemediation->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("Le libellé de la remédiation est obligatoire."));
        return;
    }
    // A null target asks for a new type. In modification the target is m_type, and the check below
    // stops a null one from being taken for a creation.
    TRemediationType *cible = m_etat == Etat::Modification ? m_type : nullptr;
    if (m_etat == Etat::Modification && !cible)
        return;
    TRemediationType *enregistre = nullptr;
    try {
        enregistre =
            EnregistreTypeRemediation(*m_types, cible, edLibelleRemediation->text(),
                                      cmbTypeRemediation->currentIndex(), cmbFiltreDegre->currentIndex());
    } catch (const ERemediationTypeExist &e) {
        // The type is as it was; the user corrects the label.
        ShowError(e.Message());
        // Leaving here keeps m_etat and the enabled fields as they are, so the corrected label can
        // be saved straight away.
        return;
    } catch (const Exception &e) {
        // What is in memory may no longer match the rows: read them again.
        ShowError(e.Message());
        // Reload, rows, first row, then state, as in FormShow: the typed values are given up and
        // the form returns to consultation.
        RechargeTypes();
        RefreshGrid(0);
        grdRemediationsTypesEnterRow(m_types->Count() > 0 ? 0 : -1);
        m_etat = Etat::Consultation;
        ActiveChamps(false);
        return;
    }
    // The rows are rebuilt first, because a type just created has no row yet and SelectionneType
    // could not find it.
    RefreshGrid(enregistre->TYPE_CHAMPS);
    SelectionneType(enregistre);
    m_etat = Etat::Consultation;
    ActiveChamps(false);
}

// The typed values live in the fields until Enregistrer, so cancelling touches neither the list
// nor m_type.
void TFrmListeRemediations::Annuler()
{
    m_etat = Etat::Consultation;
    edLibelleRemediation->clear();
    cmbTypeRemediation->setCurrentIndex(0);
    ActiveChamps(false);
}

// Registers two commands under the module index given by the caller, one for each form.
void RegisterRemediationCommands(int module)
{
    TModuleCommand types;
    types.Module = module;
    types.ObjectName = QStringLiteral("btnListeRemediations");
    types.Caption = QStringLiteral("Remédiations");
    types.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmListeRemediations(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmListeRemediations *>(main.DockedForm());
        if (!form)
            return;
        // This form needs no school year: FormShow reads the list of types by itself, and the
        // other methods rely on it having run.
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(types));

    TModuleCommand recap;
    recap.Module = module;
    recap.ObjectName = QStringLiteral("btnRecapitulatifRemediation");
    recap.Caption = QStringLiteral("Récapitulatif des remédiations");
    recap.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmRecapitulatifRemediation(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmRecapitulatifRemediation *>(main.DockedForm());
        if (!form)
            return;
        // Unlike the list form, the summary is given the main window's year, and this is done
        // before FormShow.
        form->SetEcole(main.Ecole());
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(recap));
}
