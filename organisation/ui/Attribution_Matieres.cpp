/*
 * Shows the subjects of one tab at a time beside a detail form, and adds, changes, deletes,
 * imports or initialises them. Remplit starts each opening and runs TabSet1Click, which adapts the
 * form to the tab and has RemplitListe filter m_etat.Matieres into m_lignes. Row r of the grid
 * draws m_lignes[r], so the two must change together; AfficheLignes redraws the whole grid from
 * the list. The form is only a buffer: AfficheDetail fills it from a subject, and LitDetail writes
 * it back on "Ajout" or "Modification". "Ajout", the import and the initialisation all add through
 * AjouteMatiere.
 */
#include "organisation/ui/Attribution_Matieres.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "model/school/Classe_Matieres.h"
#include "organisation/AttributionEtat.h"
#include "organisation/AttributionMatieres.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPushButton *PageMatieresBouton(const QString &texte, const char *nom, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setObjectName(QString::fromLatin1(nom));
    return b;
}

// Names that differ only in case count as equal, and the stable sorts that use this keep them in
// their existing order. The comparison goes by character code, not by locale, so "Éducation" comes
// after "Zoologie".
bool PageMatieresAvant(const TMatiere *a, const TMatiere *b)
{
    return a->LIBELLE_OFFICIEL.compare(b->LIBELLE_OFFICIEL, Qt::CaseInsensitive) < 0;
}

} // namespace

TPageMatieres::TPageMatieres(TAttributionEtat &etat, QWidget *parent) : QWidget(parent), m_etat(etat)
{
    setObjectName(QStringLiteral("wpMatieres"));

    // The grid starts with one row and never goes below it: AfficheLignes keeps a blank row when
    // there is no subject.
    grdMatieres = new TStringGrid(1, 1, this);
    grdMatieres->setObjectName(QStringLiteral("grdMatieres"));
    grdMatieres->horizontalHeader()->hide();
    grdMatieres->horizontalHeader()->setStretchLastSection(true);
    grdMatieres->verticalHeader()->hide();
    grdMatieres->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMatieres->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMatieres->setEditTriggers(QAbstractItemView::NoEditTriggers);

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    // The tabs are addressed by index through the kOnglet constants, so their order here has to
    // match those values.
    TabSet1->addTab(QStringLiteral("Cours Généraux "));
    TabSet1->addTab(QStringLiteral("Cours Philosophiques "));
    TabSet1->addTab(QStringLiteral("Cours de Langues "));

    auto *detail = new QGroupBox(this);
    auto *form = new QFormLayout;
    lblLibelleOfficiel = new QLabel(QStringLiteral("Libellé Officiel:"), detail);
    edtLibelleOfficiel = new QLineEdit(detail);
    edtLibelleOfficiel->setObjectName(QStringLiteral("edtLibelleOfficiel"));
    lblCodeOfficiel = new QLabel(QStringLiteral("Code cours officiel : "), detail);
    edtCodeOfficiel = new QLineEdit(detail);
    edtCodeOfficiel->setObjectName(QStringLiteral("edtCodeOfficiel"));
    lblCategorieMatiere = new QLabel(QStringLiteral("Famille:"), detail);
    cmbCategorieMatiere = new QComboBox(detail);
    cmbCategorieMatiere->setObjectName(QStringLiteral("cmbCategorieMatiere"));
    lblSousCategorieMatiere = new QLabel(QStringLiteral("Sous Famille:"), detail);
    cmbSousCategorieMatiere = new QComboBox(detail);
    cmbSousCategorieMatiere->setObjectName(QStringLiteral("cmbSousCategorieMatiere"));
    lblCodeLien = new QLabel(QStringLiteral("Code Unique:"), detail);
    edtCodeLien = new QLineEdit(detail);
    edtCodeLien->setObjectName(QStringLiteral("edtCodeLien"));
    cbEvalProgressive = new QCheckBox(QStringLiteral("Eval. Progressive"), detail);
    cbEvalProgressive->setObjectName(QStringLiteral("cbEvalProgressive"));
    form->addRow(lblLibelleOfficiel, edtLibelleOfficiel);
    form->addRow(lblCodeOfficiel, edtCodeOfficiel);
    form->addRow(lblCategorieMatiere, cmbCategorieMatiere);
    form->addRow(lblSousCategorieMatiere, cmbSousCategorieMatiere);
    form->addRow(lblCodeLien, edtCodeLien);
    form->addRow(cbEvalProgressive);

    btnAjoutMatiere = PageMatieresBouton(QStringLiteral("Ajout"), "btnAjoutMatiere", detail);
    btnModifieMatiere = PageMatieresBouton(QStringLiteral("Modification"), "btnModifieMatiere", detail);
    btnEffaceMatiere = PageMatieresBouton(QStringLiteral("Supression"), "btnEffaceMatiere", detail);
    btnImportMatiere = PageMatieresBouton(QStringLiteral("Importer"), "btnImportMatiere", detail);
    btnCreerMatiereFondamental =
        PageMatieresBouton(QStringLiteral("Initialiser"), "btnCreerMatiereFondamental", detail);
    auto *boutons = new QHBoxLayout;
    for (QPushButton *b :
         {btnAjoutMatiere, btnModifieMatiere, btnEffaceMatiere, btnImportMatiere, btnCreerMatiereFondamental})
        boutons->addWidget(b);
    boutons->addStretch();
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->addLayout(form);
    detailLayout->addLayout(boutons);
    detailLayout->addStretch();

    auto *gauche = new QVBoxLayout;
    gauche->addWidget(grdMatieres, 1);
    gauche->addWidget(TabSet1);
    auto *page = new QHBoxLayout(this);
    page->addLayout(gauche, 1);
    page->addWidget(detail, 1);

    // The position in these two lists is the number stored in TYPE_MATIERE and TYPE_SOUSMATIERE,
    // so reordering them would change the meaning of existing subjects. They are filled before the
    // connections below, so that the first index change does not run a slot during construction.
    cmbCategorieMatiere->addItems(MatiereCategories);
    cmbSousCategorieMatiere->addItems(SousMatiereTypes);
    TabSet1DrawTab();

    // Both signals are needed. currentRowChanged follows the keyboard; clicked covers a click on
    // the row that is already current, for instance to reload it after the form was emptied. A
    // click on another row runs the slot twice with the same result.
    connect(grdMatieres->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TPageMatieres::grdMatieresClick);
    connect(grdMatieres, &QAbstractItemView::clicked, this, &TPageMatieres::grdMatieresClick);
    connect(TabSet1, &QTabBar::currentChanged, this, &TPageMatieres::TabSet1Click);
    connect(cmbCategorieMatiere, &QComboBox::currentIndexChanged, this,
            &TPageMatieres::cmbCategorieMatiereChange);
    connect(btnAjoutMatiere, &QPushButton::clicked, this, &TPageMatieres::btnAjoutMatiereClick);
    connect(btnModifieMatiere, &QPushButton::clicked, this, &TPageMatieres::btnModifieMatiereClick);
    connect(btnEffaceMatiere, &QPushButton::clicked, this, &TPageMatieres::btnEffaceMatiereClick);
    connect(btnImportMatiere, &QPushButton::clicked, this, &TPageMatieres::btnImportMatiereClick);
    connect(btnCreerMatiereFondamental, &QPushButton::clicked, this,
            &TPageMatieres::btnCreerMatiereFondamentalClick);
}

TPageMatieres::~TPageMatieres() = default;

void TPageMatieres::Remplit()
{
    cmbCategorieMatiere->setCurrentIndex(0);
    cmbSousCategorieMatiere->setCurrentIndex(0);
    {
        // Blocked so that TabSet1Click runs exactly once, by the call below. Left to the signal,
        // it would run twice after a change of tab and not at all when the general tab was already
        // current.
        const QSignalBlocker bloque(TabSet1);
        TabSet1->setCurrentIndex(kOngletCoursGeneraux);
    }
    TabSet1Click();
    // Decided once at the opening: an import does not hide its button.
    const bool vide = !m_etat.Matieres || m_etat.Matieres->Count() == 0;
    // "Importer" is for an empty list outside the primary school; "Initialiser" is for the primary
    // school while CountFondamental gives 0. With Fondamental set and 12 subjects of which none is
    // counted, only "Initialiser" shows.
    btnImportMatiere->setVisible(vide && !m_etat.Fondamental);
    btnCreerMatiereFondamental->setVisible(m_etat.Fondamental && m_etat.Matieres &&
                                           m_etat.Matieres->CountFondamental() == 0);
}

void TPageMatieres::AfficheOngletGeneral()
{
    // The signal fires only on a real change of tab, and TabSet1Click then rebuilds the list and
    // empties the form. If the general tab is already current, the list, selection and form stay
    // as they are.
    TabSet1->setCurrentIndex(kOngletCoursGeneraux);
}

TMatiere *TPageMatieres::MatiereLigne(int row) const
{
    // Covers both cases without a subject: no current row (-1), and the blank row 0 shown while
    // m_lignes is empty.
    return row >= 0 && row < m_lignes.size() ? m_lignes[row] : nullptr;
}

TMatiere *TPageMatieres::MatiereSelectionnee() const
{
    return MatiereLigne(grdMatieres->currentRow());
}

void TPageMatieres::RemplitListe()
{
    // The list borrows its pointers from m_etat.Matieres and is rebuilt from scratch, so it must
    // run again whenever the tab changes.
    m_lignes.clear();
    if (m_etat.Matieres)
        for (int i = 0; i < m_etat.Matieres->Count(); ++i) {
            TMatiere *m = m_etat.Matieres->GetItem(i);
            if (MatiereSurOnglet(*m, TabSet1->currentIndex(), m_etat.Fondamental))
                m_lignes << m;
        }
    std::stable_sort(m_lignes.begin(), m_lignes.end(), PageMatieresAvant);
    AfficheLignes();
}

void TPageMatieres::AfficheLignes()
{
    // Rebuilding the rows can move the current row. Without the block, that would load some
    // subject into the form in the middle of the redraw.
    const QSignalBlocker bloque(grdMatieres->selectionModel());
    grdMatieres->clearCells();
    // Three subjects give three rows, none gives one blank row, for which MatiereLigne returns
    // null.
    grdMatieres->setRowCount(std::max<int>(1, m_lignes.size()));
    for (int row = 0; row < m_lignes.size(); ++row) {
        grdMatieres->setCellText(row, 0, m_lignes[row]->LIBELLE_OFFICIEL);
        grdMatieresChangeCellAttributes(row);
    }
}

void TPageMatieres::SelectionneLigne(const TMatiere *matiere)
{
    // A subject that is not in the list gives -1, which the maximum below turns into the first
    // row. The const_cast only suits the type indexOf expects; nothing is written through it.
    const int row = static_cast<int>(m_lignes.indexOf(const_cast<TMatiere *>(matiere)));
    // The row is selected silently: the form is not filled, so what the user is typing is not
    // overwritten.
    const QSignalBlocker bloque(grdMatieres->selectionModel());
    grdMatieres->setCurrentCell(std::max(0, row), 0);
}

void TPageMatieres::grdMatieresChangeCellAttributes(int row)
{
    const TMatiere *m = MatiereLigne(row);
    const QString couleur = m ? CouleurMatiere(*m) : QString();
    // An empty QVariant removes the colour, so a row whose subject moved to an uncoloured category
    // does not keep the old one.
    grdMatieres->setCellData(row, 0, Qt::ForegroundRole,
                             couleur.isEmpty() ? QVariant() : QVariant(QBrush(QColor(couleur))));
}

void TPageMatieres::TabSet1DrawTab()
{
    QFont gras = TabSet1->font();
    gras.setBold(true);
    TabSet1->setFont(gras);
    TabSet1->setTabTextColor(kOngletCoursGeneraux, QColor(Qt::black));
    TabSet1->setTabTextColor(kOngletCoursPhilosophiques, QColor(CouleurCategorieMatiere(kMatiereReligion)));
    TabSet1->setTabTextColor(kOngletCoursLangues, QColor(CouleurCategorieMatiere(kMatiereLangue)));
}

// The order matters: the category is set from the tab first, because EffaceDetail leaves it alone
// on the two specific tabs, and the list is rebuilt before the form is emptied.
void TPageMatieres::TabSet1Click()
{
    const int onglet = TabSet1->currentIndex();
    const bool general = onglet == kOngletCoursGeneraux;
    // The specific courses take their category from their tab.
    if (onglet == kOngletCoursPhilosophiques)
        cmbCategorieMatiere->setCurrentIndex(kMatiereReligion);
    else if (onglet == kOngletCoursLangues)
        cmbCategorieMatiere->setCurrentIndex(kMatiereLangue);
    lblCategorieMatiere->setVisible(general);
    cmbCategorieMatiere->setVisible(general);
    lblCodeLien->setVisible(!general);
    edtCodeLien->setVisible(!general);
    cbEvalProgressive->setVisible(general && GlobalParams.BUL_MODULE);
    RemplitListe();
    EffaceDetail();
    // Called directly because an unchanged index sends no signal. Going from the general tab with
    // the language category chosen to the language tab leaves the index as it was, yet the
    // sub-family must now be hidden.
    cmbCategorieMatiereChange();
}

void TPageMatieres::cmbCategorieMatiereChange()
{
    // The sub-family is shown only where the user picks the language category himself; on the
    // language tab the same category does not show it.
    const bool langue = TabSet1->currentIndex() == kOngletCoursGeneraux &&
                        cmbCategorieMatiere->currentIndex() == kMatiereLangue;
    lblSousCategorieMatiere->setVisible(langue);
    cmbSousCategorieMatiere->setVisible(langue);
}

void TPageMatieres::grdMatieresClick()
{
    if (const TMatiere *m = MatiereSelectionnee())
        AfficheDetail(*m);
    else
        EffaceDetail();
}

void TPageMatieres::EffaceDetail()
{
    edtLibelleOfficiel->clear();
    edtCodeOfficiel->clear();
    edtCodeLien->clear();
    cbEvalProgressive->setChecked(false);
    cmbSousCategorieMatiere->setCurrentIndex(0);
    // On the specific tabs the category is the tab's.
    if (TabSet1->currentIndex() == kOngletCoursGeneraux)
        cmbCategorieMatiere->setCurrentIndex(0);
}

void TPageMatieres::AfficheDetail(const TMatiere &matiere)
{
    edtLibelleOfficiel->setText(matiere.LIBELLE_OFFICIEL);
    // Code 0 means "no code" and is shown as an empty field; LitDetail turns an empty field back
    // into 0.
    edtCodeOfficiel->setText(matiere.CODE_OFFICIEL == 0 ? QString() : QString::number(matiere.CODE_OFFICIEL));
    // A stored number outside the list leaves the box on its present choice instead of making it
    // blank.
    if (matiere.TYPE_MATIERE >= 0 && matiere.TYPE_MATIERE < cmbCategorieMatiere->count())
        cmbCategorieMatiere->setCurrentIndex(matiere.TYPE_MATIERE);
    if (matiere.TYPE_SOUSMATIERE >= 0 && matiere.TYPE_SOUSMATIERE < cmbSousCategorieMatiere->count())
        cmbSousCategorieMatiere->setCurrentIndex(matiere.TYPE_SOUSMATIERE);
    edtCodeLien->setText(matiere.CODE_LIEN);
    cbEvalProgressive->setChecked(matiere.FLG_EVAL_PROGRESSIVE);
}

void TPageMatieres::LitDetail(TMatiere &matiere) const
{
    // Writes every field of the form, including those hidden on the current tab. FLG_FONDAMENTAL
    // is not among them: "Ajout" sets it for a new subject and a modification keeps it.
    matiere.LIBELLE_OFFICIEL = edtLibelleOfficiel->text().trimmed();
    bool nombre = false;
    const int code = edtCodeOfficiel->text().trimmed().toInt(&nombre);
    // Text that is not a whole number is stored as 0: " 305 " gives 305, "12a" and an empty field
    // give 0.
    matiere.CODE_OFFICIEL = nombre ? code : 0;
    // A box without a choice has index -1, which is stored as 0.
    matiere.TYPE_MATIERE = std::max(0, cmbCategorieMatiere->currentIndex());
    matiere.TYPE_SOUSMATIERE = std::max(0, cmbSousCategorieMatiere->currentIndex());
    matiere.CODE_LIEN = edtCodeLien->text().trimmed();
    matiere.FLG_EVAL_PROGRESSIVE = cbEvalProgressive->isChecked();
}

TMatiere *TPageMatieres::AjouteMatiere(TMatiere *matiere)
{
    // Add comes first because it can raise on a duplicate name: m_lignes and the grid are then
    // still untouched. After it the subject joins the rows on display without asking
    // MatiereSurOnglet; the tab's filter applies again at the next RemplitListe.
    m_etat.Matieres->Add(matiere);
    m_lignes << matiere;
    std::stable_sort(m_lignes.begin(), m_lignes.end(), PageMatieresAvant);
    AfficheLignes();
    SelectionneLigne(matiere);
    return matiere;
}

void TPageMatieres::btnAjoutMatiereClick()
{
    auto matiere = std::make_unique<TMatiere>();
    LitDetail(*matiere);
    matiere->FLG_FONDAMENTAL = m_etat.Fondamental;
    try {
        AjouteMatiere(matiere.get());
        // The pointer is released only once the list has accepted the subject. On a duplicate,
        // matiere still owns it and deletes it, and the form keeps the typed values for
        // correction.
        matiere.release();
    } catch (const EMatiereExist &e) {
        ShowError(e.Message());
        return;
    }
    EffaceDetail();
    edtLibelleOfficiel->setFocus();
}

void TPageMatieres::btnModifieMatiereClick()
{
    TMatiere *m = MatiereSelectionnee();
    if (!m)
        return;
    // Checked before LitDetail, so a refused name leaves the subject unchanged.
    if (m_etat.Matieres->FindByLibelle(edtLibelleOfficiel->text(), m)) {
        ShowMessage(kMatiereNomIdentique);
        return;
    }
    LitDetail(*m);
    m_etat.Matieres->Modify(m);
    // A new name does not reorder m_lignes, so this index still points to the right grid row and
    // only that row needs redrawing.
    const int row = static_cast<int>(m_lignes.indexOf(m));
    grdMatieres->setCellText(row, 0, m->LIBELLE_OFFICIEL);
    grdMatieresChangeCellAttributes(row);
    EffaceDetail();
}

void TPageMatieres::btnEffaceMatiereClick()
{
    TMatiere *m = MatiereSelectionnee();
    if (!m)
        return;
    if (MatiereAttribuee(m_etat, m)) {
        ShowWarning(kMatiereAttribuee);
        return;
    }
    // The row is dropped before SupprimeMatiere, since m must not be used afterwards: it may no
    // longer exist. When a subject is handed back, m_supprimees keeps it alive as long as the
    // page.
    m_lignes.removeOne(m);
    if (std::unique_ptr<TMatiere> gardee = SupprimeMatiere(m_etat, m))
        m_supprimees.push_back(std::move(gardee));
    AfficheLignes();
    EffaceDetail();
}

void TPageMatieres::btnImportMatiereClick()
{
    // The button stays visible after an import, so a second click has to be stopped here.
    if (m_etat.Matieres->Count() > 0)
        return;
    QFileDialog dialogue(this, QStringLiteral("Importer des matières"));
    // Qt's own dialog, so that a test can answer it.
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    dialogue.setAcceptMode(QFileDialog::AcceptOpen);
    dialogue.setFileMode(QFileDialog::ExistingFile);
    dialogue.setNameFilters(
        {QStringLiteral("Fichiers texte (*.txt)"), QStringLiteral("Tous les fichiers (*)")});
    if (ShowModal(dialogue) != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return;
    const QString fichier = dialogue.selectedFiles().constFirst();
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Le fichier « %1 » n'a pas pu être lu : aucune matière n'a été importée.")
                      .arg(QDir::toNativeSeparators(fichier)));
        return;
    }
    for (const TLigneImportMatiere &ligne : LignesImportMatieres(f.readAll())) {
        auto matiere = std::make_unique<TMatiere>();
        matiere->LIBELLE_OFFICIEL = ligne.libelle;
        matiere->FLG_FONDAMENTAL = m_etat.Fondamental;
        try {
            AjouteMatiere(matiere.get());
            matiere.release();
        } catch (const EMatiereExist &e) {
            ShowError(QStringLiteral("%1\r\nLigne %2 du fichier : « %3 ». L'import s'arrête à cette ligne.")
                          .arg(e.Message())
                          .arg(ligne.ligne)
                          .arg(ligne.libelle));
            return;
        }
    }
}

void TPageMatieres::btnCreerMatiereFondamentalClick()
{
    try {
        // The page's own AjouteMatiere is passed in, so each subject it receives gets a sorted row
        // at once, as with "Ajout".
        InitialiseMatieresFondamental(m_etat, [this](TMatiere *m) { return AjouteMatiere(m); });
    } catch (const EMatiereExist &e) {
        ShowError(e.Message());
    }
}
