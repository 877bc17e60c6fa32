/*
 * Lets the user create, edit, export or delete Word document models through a modal wizard, and
 * adds the command that opens it to the main window. The mode chosen on the start page decides the
 * route, a list of page object names, and Next, Back and the button states are all worked out from
 * the current page's place in that route. Clicking a row of the list loads its model into the
 * fields of the detail page, writes its content to a temporary file and shows that in a viewer
 * shared by two pages. Finish then applies the chosen mode to the collection, saves it and closes
 * the dialog.
 */
#include "documents/ui/Wiz_ModeleDocument.h"

#include "core/ConstantLists.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "core/ui/ListRoutines.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/ui/WordModelViewer.h"
#include "platform/office/DocxPackage.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The hourglass for the length of a scope.
class WizModeleWaitCursor
{
public:
    // Qt keeps override cursors on a stack, so scopes may nest: each constructor pushes one cursor
    // and its destructor pops one, on early returns and exceptions as well.
    WizModeleWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WizModeleWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor a second time for a single push.
    WizModeleWaitCursor(const WizModeleWaitCursor &) = delete;
    WizModeleWaitCursor &operator=(const WizModeleWaitCursor &) = delete;
};

// Both texts are escaped because the label is rich text: a "<" or "&" in them shows as typed. An
// empty subtitle leaves the title followed by a line break.
QLabel *WizModeleTitle(const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *label = new QLabel(
        QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), subtitle.toHtmlEscaped()), parent);
    return label;
}

// The extension that matches the file's content.
QString WizModeleSuffix(const QByteArray &layout)
{
    // A .docx is a ZIP package, so the content alone decides; whatever does not look like a ZIP
    // takes the older .doc extension.
    return LooksLikeZip(layout) ? QStringLiteral("docx") : QStringLiteral("doc");
}

} // namespace

// Builds all pages first and connects the signals last, so that no handler runs while a widget it
// uses is still missing. The object names matter beyond styling: Route lists pages by them, and
// Next, Back and ShowPage look widgets up with them.
TWizModeleDocument::TWizModeleDocument(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WizModeleDocument"));
    setWindowTitle(QStringLiteral("Gestionnaire de Documents Personalisés"));
    resize(760, 560);
    // The rows of the list and m_displayed hold plain pointers to models of this collection, so it
    // has to live as long as they are used.
    m_modeles = std::make_unique<TModelesDocuments>();

    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    // Start page
    wmInteriorWizardPage2 = new QWidget(m_pages);
    wmInteriorWizardPage2->setObjectName(QStringLiteral("wmInteriorWizardPage2"));
    {
        auto *v = new QVBoxLayout(wmInteriorWizardPage2);
        v->addWidget(WizModeleTitle(QStringLiteral("Gestionnaire de Documents Personalisés"),
                                    QStringLiteral("Que souhaitez-vous faire ?"), wmInteriorWizardPage2));
        RadioButton1 =
            new QRadioButton(QStringLiteral("Créer un nouveau modèle de document"), wmInteriorWizardPage2);
        RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
        RadioButton2 = new QRadioButton(QStringLiteral("Modifier un modèle de document existant"),
                                        wmInteriorWizardPage2);
        RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
        rbDelete = new QRadioButton(QStringLiteral("Supprimer un modèle de document existant"),
                                    wmInteriorWizardPage2);
        rbDelete->setObjectName(QStringLiteral("rbDelete"));
        // Checked before the signals are connected, so SetMode is not called here.
        RadioButton1->setChecked(true);
        for (QRadioButton *b : {RadioButton1, RadioButton2, rbDelete})
            v->addWidget(b);
        v->addStretch();
    }
    m_pages->addWidget(wmInteriorWizardPage2);

    // List page
    wpgListe = new QWidget(m_pages);
    wpgListe->setObjectName(QStringLiteral("wpgListe"));
    {
        auto *v = new QVBoxLayout(wpgListe);
        v->addWidget(WizModeleTitle(QStringLiteral("Liste des modèles de documents existant"),
                                    QStringLiteral("Sélectionnez le modèle de document à traiter"),
                                    wpgListe));
        ListView1 = new QTreeWidget(wpgListe);
        ListView1->setObjectName(QStringLiteral("ListView1"));
        ListView1->setRootIsDecorated(false);
        ListView1->setColumnCount(2);
        ListView1->setHeaderLabels(
            {QStringLiteral("Liste des modèles de documents"), QStringLiteral("Classification")});
        ListView1->header()->resizeSection(0, 380);
        v->addWidget(ListView1, 1);
        btnSaveDocument = new QPushButton(QStringLiteral("Exporter le modèle de document"), wpgListe);
        btnSaveDocument->setObjectName(QStringLiteral("btnSaveDocument"));
        auto *h = new QHBoxLayout;
        h->addStretch();
        h->addWidget(btnSaveDocument);
        v->addLayout(h);
    }
    m_pages->addWidget(wpgListe);

    // Detail page
    wpgDetail = new QWidget(m_pages);
    wpgDetail->setObjectName(QStringLiteral("wpgDetail"));
    {
        auto *v = new QVBoxLayout(wpgDetail);
        v->addWidget(WizModeleTitle(QStringLiteral("Détail du modèle de document"), QString(), wpgDetail));
        auto *panel = new QFrame(wpgDetail);
        panel->setObjectName(QStringLiteral("pnlDetail"));
        auto *form = new QFormLayout(panel);
        edLibelle = new QLineEdit(panel);
        edLibelle->setObjectName(QStringLiteral("edLibelle"));
        LieAColonne(edLibelle, QStringLiteral("MODELES_DOCUMENTS"), QStringLiteral("LIBELLE"));
        // The title names the model's files.
        BlockFileNameChars(edLibelle);
        form->addRow(QStringLiteral("Titre"), edLibelle);
        MemDescription = new QPlainTextEdit(panel);
        MemDescription->setObjectName(QStringLiteral("MemDescription"));
        LieAColonne(MemDescription, QStringLiteral("MODELES_DOCUMENTS"), QStringLiteral("DESCRIPTION"));
        MemDescription->setMaximumHeight(70);
        form->addRow(QStringLiteral("Description"), MemDescription);
        edDoc = new QLineEdit(panel);
        edDoc->setObjectName(QStringLiteral("edDoc"));
        edDoc->setReadOnly(true);
        BitBtn1 = new QPushButton(QStringLiteral("..."), panel);
        BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
        BitBtn1->setToolTip(QStringLiteral("Choisir le document Word"));
        auto *docRow = new QHBoxLayout;
        docRow->addWidget(edDoc, 1);
        docRow->addWidget(BitBtn1);
        form->addRow(QStringLiteral("Document Word"), docRow);
        cmbFamille = new QComboBox(panel);
        cmbFamille->setObjectName(QStringLiteral("cmbFamille"));
        FillComboItems(cmbFamille, FamillesDocuments());
        form->addRow(QStringLiteral("Famille"), cmbFamille);
        lblSousFamille = new QLabel(QStringLiteral("Sous-famille"), panel);
        lblSousFamille->setObjectName(QStringLiteral("lblSousFamille"));
        cmbSousFamille = new QComboBox(panel);
        cmbSousFamille->setObjectName(QStringLiteral("cmbSousFamille"));
        form->addRow(lblSousFamille, cmbSousFamille);
        cbSuiviImpression =
            new QCheckBox(QStringLiteral("Mémoriser la date lors de chaque impression"), panel);
        cbSuiviImpression->setObjectName(QStringLiteral("cbSuiviImpression"));
        cbSuiviImpression->setChecked(true);
        // Kept by the clearing of a new model's page.
        cbSuiviImpression->setProperty("tag", kTagLeaveAlone);
        form->addRow(QString(), cbSuiviImpression);
        cbCourrier = new QCheckBox(QStringLiteral("Courrier destiné aux parents"), panel);
        cbCourrier->setObjectName(QStringLiteral("cbCourrier"));
        form->addRow(QString(), cbCourrier);
        v->addWidget(panel);
    }
    m_pages->addWidget(wpgDetail);

    // The viewer moves between the list and the detail pages.
    OleContainer2 = new TWordModelViewer(wpgListe);
    OleContainer2->setMinimumHeight(160);
    // Position 2 of the list page's layout puts the viewer after the title (0) and the list (1),
    // and above the row of the export button. ShowPage uses the same position when it brings the
    // viewer back, so a widget added higher up means changing both.
    static_cast<QVBoxLayout *>(wpgListe->layout())->insertWidget(2, OleContainer2, 1);
    OleContainer2->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPrecedent = new QPushButton(QStringLiteral("< Précédent"), this);
    btnPrecedent->setObjectName(QStringLiteral("btnPrecedent"));
    btnSuivant = new QPushButton(QStringLiteral("Suivant >"), this);
    btnSuivant->setObjectName(QStringLiteral("btnSuivant"));
    btnTerminer = new QPushButton(QStringLiteral("Terminer"), this);
    btnTerminer->setObjectName(QStringLiteral("btnTerminer"));
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    for (QPushButton *b : {btnPrecedent, btnSuivant, btnTerminer, btnAnnuler}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the title
        // field would then press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetMode(mdCreation);
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetMode(mdEdition);
    });
    connect(rbDelete, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetMode(mdSuppression);
    });
    connect(cmbFamille, &QComboBox::currentIndexChanged, this, [this](int index) { FamilleChanged(index); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        Display(static_cast<TModeleDocument *>(const_cast<void *>(ItemObject(item))));
    });
    // In deletion mode the finish button depends on the current row, so it is worked out again
    // whenever that row changes.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TWizModeleDocument::Browse);
    connect(btnSaveDocument, &QPushButton::clicked, this, &TWizModeleDocument::ExportModele);
    connect(btnPrecedent, &QPushButton::clicked, this, &TWizModeleDocument::Back);
    connect(btnSuivant, &QPushButton::clicked, this, &TWizModeleDocument::Next);
    connect(btnTerminer, &QPushButton::clicked, this, [this] { Finish(); });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    // The family box was filled before its signal was connected, so the state of the sub-family
    // box is set by hand once.
    FamilleChanged(cmbFamille->currentIndex());
    ShowPage(wmInteriorWizardPage2);
}

// Defined here, where TModelesDocuments is a complete type, as deleting it through a
// std::unique_ptr requires.
TWizModeleDocument::~TWizModeleDocument() = default;

// The pages of the current mode in order, by object name. Editing passes through start, list and
// detail; deletion ends on the list; creation skips the list. The start page comes first in every
// route, so changing the mode there never leaves the current page outside the new route.
QStringList TWizModeleDocument::Route() const
{
    switch (m_mode) {
    case mdEdition:
        return {QStringLiteral("wmInteriorWizardPage2"), QStringLiteral("wpgListe"),
                QStringLiteral("wpgDetail")};
    case mdSuppression:
        return {QStringLiteral("wmInteriorWizardPage2"), QStringLiteral("wpgListe")};
    case mdCreation:
        break;
    }
    return {QStringLiteral("wmInteriorWizardPage2"), QStringLiteral("wpgDetail")};
}

QWidget *TWizModeleDocument::CurrentPage() const
{
    return m_pages->currentWidget();
}

void TWizModeleDocument::SetMode(TMode mode)
{
    m_mode = mode;
    UpdateButtons();
}

// Prepares a page before making it current, and updates the buttons last because they depend on
// the page then shown. The single viewer is moved to the page being opened, since a widget can
// have only one parent.
void TWizModeleDocument::ShowPage(QWidget *page)
{
    if (page == wpgListe) {
        if (OleContainer2->parentWidget() != wpgListe) {
            static_cast<QVBoxLayout *>(wpgListe->layout())->insertWidget(2, OleContainer2, 1);
            // The viewer comes back hidden and stays so until Display loads a model into it.
            OleContainer2->hide();
        }
        // Filled again at each visit, from the collection as it stands.
        FillList();
    } else if (page == wpgDetail) {
        // A new model starts from empty fields each time the page is entered, so going back and
        // then forward again drops what was typed. In edition the fields are left as Display
        // filled them.
        if (m_mode == mdCreation) {
            ClearControls(wpgDetail->findChild<QFrame *>(QStringLiteral("pnlDetail")));
            m_displayed = nullptr;
            OleContainer2->Clear();
            OleContainer2->hide();
        }
        if (OleContainer2->parentWidget() != wpgDetail)
            static_cast<QVBoxLayout *>(wpgDetail->layout())->addWidget(OleContainer2, 1);
        // Clearing the panel may have changed the family without the sub-family box following, so
        // the two are brought in line again.
        FamilleChanged(cmbFamille->currentIndex());
    }
    m_pages->setCurrentWidget(page);
    if (page == wpgDetail)
        edLibelle->setFocus();
    UpdateButtons();
}

void TWizModeleDocument::Next()
{
    const QStringList route = Route();
    const qsizetype at = route.indexOf(CurrentPage()->objectName());
    if (at < 0 || at + 1 >= route.size())
        return;
    // The list is left forwards only in edition, and only once Display has recorded a model,
    // because the detail page shows the fields that Display filled.
    if (CurrentPage() == wpgListe && !(m_mode == mdEdition && m_displayed))
        return;
    ShowPage(m_pages->findChild<QWidget *>(route.at(at + 1)));
}

void TWizModeleDocument::Back()
{
    const QStringList route = Route();
    const qsizetype at = route.indexOf(CurrentPage()->objectName());
    if (at > 0)
        ShowPage(m_pages->findChild<QWidget *>(route.at(at - 1)));
}

// Derives every button from the route. In edition on the start page, at is 0 of 3 pages: Previous
// is off, Next is on and Finish is off. On the detail page, at is 2: Previous and Finish are on
// and Next is off. In deletion the list is the last page, and Finish also needs a selected row.
void TWizModeleDocument::UpdateButtons()
{
    const QStringList route = Route();
    const qsizetype at = route.indexOf(CurrentPage()->objectName());
    btnPrecedent->setEnabled(at > 0);
    bool next = at >= 0 && at + 1 < route.size();
    if (CurrentPage() == wpgListe)
        next = m_mode == mdEdition && m_displayed;
    btnSuivant->setEnabled(next);
    const bool last = at == route.size() - 1;
    btnTerminer->setEnabled(last && (m_mode != mdSuppression || SelectedModele()));
    // Export copies the temporary file, so it is offered only while Display has managed to write
    // one.
    btnSaveDocument->setEnabled(!m_tempFile.isEmpty());
}

// Only the absence and the identity-sheet families have sub-families; for the others the box is
// disabled and its index set to -1, which Finish then stores as the sub-family.
void TWizModeleDocument::FamilleChanged(int famille)
{
    const bool sousFamilles = famille == kFamilleAbsence || famille == kFamilleSignaletique;
    lblSousFamille->setEnabled(sousFamilles);
    cmbSousFamille->setEnabled(sousFamilles);
    if (sousFamilles) {
        const int keep = cmbSousFamille->currentIndex();
        const QStringList labels = SousFamillesDocuments(famille);
        // Two lists count as the same when they agree in length and in their second label. If they
        // match, the user's choice is kept: index 2 stays 2. If not, the box is refilled and the
        // choice dropped, because the old index would point to another label.
        if (cmbSousFamille->count() != labels.size() || cmbSousFamille->itemText(1) != labels.value(1)) {
            FillComboItems(cmbSousFamille, labels);
            // A combo box that was empty selects its first entry when filled, so the choice is
            // cleared explicitly.
            cmbSousFamille->setCurrentIndex(-1);
        } else {
            cmbSousFamille->setCurrentIndex(keep);
        }
    } else {
        cmbSousFamille->setCurrentIndex(-1);
    }
}

void TWizModeleDocument::FillList()
{
    ListView1->clear();
    for (int i = 0; i < m_modeles->Count(); ++i) {
        TModeleDocument *m = m_modeles->GetItem(i);
        // Obsolete models stay in the collection but get no row, so a row's position is not the
        // model's index; the pointer kept on the row links the two.
        if (m->Obsolete)
            continue;
        auto *item = new QTreeWidgetItem(ListView1, {m->Libelle, FamilleDocumentLabel(m->Famille)});
        SetItemObject(item, m);
    }
}

TModeleDocument *TWizModeleDocument::SelectedModele() const
{
    QTreeWidgetItem *item = ListView1->currentItem();
    return item ? static_cast<TModeleDocument *>(const_cast<void *>(ItemObject(item))) : nullptr;
}

void TWizModeleDocument::ShowInViewer(const QString &path)
{
    OleContainer2->hide();
    // Lets the hiding be painted before the load, which may take a while.
    QApplication::processEvents();
    // A file below one kilobyte holds no document worth showing.
    if (QFileInfo(path).size() / 1024 > 0 && OleContainer2->LoadFile(path))
        OleContainer2->show();
}

void TWizModeleDocument::Display(TModeleDocument *modele)
{
    if (!modele)
        return;
    m_displayed = modele;
    edLibelle->setText(modele->Libelle);
    MemDescription->setPlainText(modele->Description);
    cbSuiviImpression->setChecked(modele->TracePrint);
    // A stored family outside the known range shows as no choice. Finish stores a missing choice,
    // -1, as the byte 255, which comes back here as -1 as long as kFamillesDocuments is not above
    // 255.
    cmbFamille->setCurrentIndex(modele->Famille < kFamillesDocuments ? modele->Famille : -1);
    // Must come before the sub-family is set: it may refill that box and reset its index to -1,
    // which would lose the value. It is called directly because the signal is not sent when the
    // index stays the same.
    FamilleChanged(cmbFamille->currentIndex());
    if (cmbSousFamille->isEnabled())
        cmbSousFamille->setCurrentIndex(modele->SousFamille);
    cbCourrier->setChecked(modele->Courrier);
    // An empty path tells Finish to keep the model's own content, so a file picked for another
    // model must not remain here.
    edDoc->clear();

    // The copy is named by the model's number in the run's private folder:
    // a title is no safe file name, nor unique across workstations.
    const QString folder = WordModelsRunFolder();
    // A model with Id 12 whose content is a ZIP goes to modele-12.docx. Showing it again
    // overwrites the same file. Without a run folder the path stays empty, which the test below
    // treats as a failed copy.
    m_tempFile =
        folder.isEmpty()
            ? QString()
            : QDir(folder).filePath(
                  QStringLiteral("modele-%1.%2").arg(modele->Id).arg(WizModeleSuffix(modele->GetLayout())));
    {
        WizModeleWaitCursor wait;
        QFile copy(m_tempFile);
        if (!m_tempFile.isEmpty() && copy.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            copy.write(modele->GetLayout()) == modele->GetLayout().size()) {
            // Closed before the viewer opens it, so that all buffered bytes are on disk.
            copy.close();
            ShowInViewer(m_tempFile);
        } else {
            // An empty path marks the copy as missing: UpdateButtons then disables the export and
            // ExportModele returns at once.
            m_tempFile.clear();
            OleContainer2->hide();
        }
    }
    UpdateButtons();
}

bool TWizModeleDocument::ChooseWordFile(const QString &path)
{
    const QFileInfo info(path);
    // Compared in whole kilobytes, and before anything else, so a refused file leaves the path and
    // the viewer as they were.
    if (info.size() / 1024 > kModeleDocumentMaxKb) {
        ShowWarning(
            QStringLiteral("Le fichier sélectionné est trop grand.\r\nLa taille maximale ne peut dépasser ") +
            QString::number(kModeleDocumentMaxKb) + QStringLiteral("Kb."));
        return false;
    }
    edDoc->setText(QDir::toNativeSeparators(path));
    WizModeleWaitCursor wait;
    OleContainer2->hide();
    if (!OleContainer2->LoadFile(path)) {
        ShowWarning(QStringLiteral("Impossible d'ouvrir le fichier spécifié."));
        return false;
    }
    OleContainer2->show();
    return true;
}

void TWizModeleDocument::Browse()
{
    QFileDialog dialog(this, QStringLiteral("Choisir le document Word"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Document Word (*.doc *.docx)"));
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ChooseWordFile(dialog.selectedFiles().constFirst());
}

void TWizModeleDocument::ExportModele()
{
    if (m_tempFile.isEmpty() || !m_displayed)
        return;
    // The export keeps the format of the temporary copy: nothing is converted, so its extension
    // selects the filter, the default suffix and the proposed name. A .doc model titled
    // "Convocation" is proposed as "Convocation.doc" with the first filter.
    const QString suffix = QFileInfo(m_tempFile).suffix();
    QFileDialog dialog(this, QStringLiteral("Exporter le modèle de document"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The program asks itself, through its own message boxes.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = {QStringLiteral("Document Word 97-2003 (*.doc)"),
                                 QStringLiteral("Document Word (*.docx)")};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.at(suffix == QLatin1String("docx") ? 1 : 0));
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(WithoutFileNameChars(m_displayed->Libelle) + QLatin1Char('.') + suffix);
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString target = dialog.selectedFiles().constFirst();
    if (QFileInfo::exists(target)) {
        if (!AskConfirmation(QStringLiteral("Le fichier « %1 » existe déjà.\r\nVoulez-vous le remplacer ?")
                                 .arg(QDir::toNativeSeparators(target))))
            return;
        // QFile::copy does not overwrite, so the existing file has to go first.
        QFile::remove(target);
    }
    if (!QFile::copy(m_tempFile, target))
        ShowError(QStringLiteral("Le modèle de document n'a pas pu être exporté vers « %1 ».")
                      .arg(QDir::toNativeSeparators(target)));
}

// Returns true only when the work is saved and the dialog accepted. A false result leaves the
// wizard open: no row selected, deletion not confirmed, title refused or an EDistributor raised.
bool TWizModeleDocument::Finish()
{
    WizModeleWaitCursor wait;
    TModeleDocument *modele = nullptr;
    std::unique_ptr<TModeleDocument> nouveau;
    if (m_mode == mdCreation) {
        // Owned here until the collection takes it, so each earlier way out deletes it.
        nouveau = std::make_unique<TModeleDocument>();
        modele = nouveau.get();
    } else {
        modele = SelectedModele();
    }
    if (!modele)
        return false;

    try {
        if (m_mode == mdSuppression) {
            if (!ConfirmDeletion())
                return false;
            m_modeles->DeleteModele(modele);
            // Cleared so that it does not go on pointing to the deleted model.
            m_displayed = nullptr;
            m_modeles->Save();
            accept();
            return true;
        }

        // Kept to be put back when the title is refused: the model is the
        // collection's and the list's.
        const TModeleDocument before = *modele;
        modele->Libelle = edLibelle->text();
        modele->Description = MemDescription->toPlainText();
        // No choice is -1, stored as its byte.
        modele->Famille = static_cast<std::uint8_t>(cmbFamille->currentIndex());
        modele->SousFamille = cmbSousFamille->currentIndex();
        modele->TracePrint = cbSuiviImpression->isChecked();
        modele->Courrier = cbCourrier->isChecked();
        // The path is empty unless a file was chosen, and the model then keeps the content it has.
        if (!edDoc->text().isEmpty() &&
            !modele->LoadLayoutFromFile(QDir::fromNativeSeparators(edDoc->text())))
            ShowWarning(
                QStringLiteral("Impossible d'ouvrir le fichier spécifié.\r\nVeuillez vérifier que celui-ci "
                               "n'est pas actuellement ouvert par une autre application."));
        QString refusal;
        if (!m_modeles->AddModele(modele, &refusal)) {
            // Only an existing model needs its old values back; a refused new one is destroyed on
            // return.
            if (!nouveau)
                *modele = before;
            ShowWarning(refusal);
            return false;
        }
        // Released before Save: if that throws, the model already belongs to the collection and
        // must not be deleted here too.
        nouveau.release(); // the collection's now
        m_modeles->Save();
    } catch (const EDistributor &e) {
        ShowError(e.Message());
        return false;
    }
    accept();
    return true;
}

void RegisterModeleDocumentCommand()
{
    TModuleCommand command;
    // The administration area of the main window.
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    command.ObjectName = QStringLiteral("btnModelesDocumentsWord");
    // The docked pupil documents window has the older caption on this tab:
    // the wizard goes by its own title so that the two can be told apart.
    command.Caption = QStringLiteral("Gestionnaire de Documents Personalisés");
    // Each use builds a new wizard and destroys it on closing, so no choice or loaded model
    // carries over to the next one.
    command.Action = [](TFrmMain &main) {
        auto wizard = std::make_unique<TWizModeleDocument>(&main);
        ShowModal(*wizard);
    };
    RegisterModuleCommand(std::move(command));
}
