/*
 * Lists the disciplinary reports awaiting validation in a tree, beside either the text of the
 * selected report or an embedded TFrmDiscipline2, and validates them with or without a sanction.
 * Tree rows carry just fact and pupil ids; the handlers look the objects up again through the
 * school, so LoadReports can rebuild the tree without leaving them stale pointers. A selection
 * goes through tvEleveFaitChange, which shows the text, tells the other windows which fact to
 * show, then lets AppliqueModes lock or open the embedded fields. m_changement mutes that path
 * while code alters the tree. Init has to give the school before the first show, which loads the
 * list.
 */
#include "discipline/ui/Frm_ValidationProviseur2.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "discipline/Class_Discipline.h"
#include "discipline/RapportsDiscipline.h"
#include "discipline/ui/Frm_Agravation2.h"
#include "discipline/ui/Frm_Discipline2.h"
#include "discipline/ui/TitreFenetre.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

constexpr int kTagValidation = 1223;
// Data roles held in column 0. A site row gets no fact id, so it reads as 0, and that is how the
// code tells it from a report row.
constexpr int kRoleFaitRapport = Qt::UserRole + 10;
constexpr int kRoleEleveRapport = Qt::UserRole + 11;
constexpr int kRoleSiteRapport = Qt::UserRole + 12;
// Indexes into img16(): 10 is used when TypeRapport is 1, 6 for other values.
constexpr int kImageUrgent = 10;
constexpr int kImageNormal = 6;

// With bascule the button is checkable, as the exclusive mode group needs; the action buttons pass
// false. The parent owns the button, the layout just places it.
QToolButton *BoutonValidation(QWidget *parent, QHBoxLayout *barre, const char *nom, const QString &texte,
                              const QString &bulle, bool bascule)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nom));
    b->setText(texte);
    b->setToolTip(bulle);
    b->setCheckable(bascule);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    barre->addWidget(b);
    return b;
}

// Text edits become read-only instead of disabled, so a locked report can still be scrolled,
// selected and copied. Widgets of other types, such as combos, dates and buttons, have no such
// state here and are enabled or disabled.
void Active(QWidget *w, bool on)
{
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setReadOnly(!on);
    else if (auto *l = qobject_cast<QLineEdit *>(w))
        l->setReadOnly(!on);
    else
        w->setEnabled(on);
}

} // namespace

// Builds the widgets and their connections but loads nothing: the school is not known yet, and the
// list waits for the first showEvent.
TFrmValidationProviseur2::TFrmValidationProviseur2(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmValidationProviseur2"));
    setWindowTitle(QStringLiteral("Validation des rapports disciplinaires"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    AjouteTitreFenetre(this, racine, QStringLiteral("Validation des rapports disciplinaires"));

    auto *barre = new QHBoxLayout;
    racine->addLayout(barre);
    btnRapport = BoutonValidation(this, barre, "btnRapport", QStringLiteral("Afficher le rapport"),
                                  QStringLiteral("Affiche le rapport rédigé par le professeur"), true);
    btnCompleterRapport = BoutonValidation(
        this, barre, "btnCompleterRapport", QStringLiteral("Compléter le rapport"),
        QStringLiteral("Ajouter ou modifier des informations complémentaires au rapport"), true);
    btnHistorique = BoutonValidation(this, barre, "btnHistorique", QStringLiteral("Consulter l'historique"),
                                     QStringLiteral("Affiche le registre disciplinaire"), true);
    btnRegroupeRapport =
        BoutonValidation(this, barre, "btnRegroupeRapport", QStringLiteral("Regrouper les rapports"),
                         QStringLiteral("Regroupe plusieurs rapports"), true);
    // The four checkable buttons are modes, one checked at a time. AppliqueModes relies on this
    // when it tests them one after the other.
    auto *groupe = new QButtonGroup(this);
    groupe->setExclusive(true);
    for (QToolButton *b : {btnRapport, btnCompleterRapport, btnHistorique, btnRegroupeRapport})
        groupe->addButton(b);
    btnRapport->setChecked(true);
    barre->addSpacing(20);
    btnAppliqueSanction =
        BoutonValidation(this, barre, "btnAppliqueSanction", QStringLiteral("Valider avec sanction"),
                         QStringLiteral("Affiche la fenêtre de sanction"), false);
    btnAppliquePasSanction =
        BoutonValidation(this, barre, "btnAppliquePasSanction", QStringLiteral("Valider sans sanction"),
                         QStringLiteral("Valide le rapport sans attribuer de sanction"), false);
    btnLMV = BoutonValidation(this, barre, "btnLMV", QStringLiteral("Télécharger les faits d'Lumeval"),
                              QStringLiteral("Télécharge les fait d'Lumeval"), false);
    barre->addStretch();

    auto *corps = new QHBoxLayout;
    racine->addLayout(corps, 1);
    auto *gauche = new QVBoxLayout;
    corps->addLayout(gauche, 2);
    tvEleveFait = new QTreeWidget(this);
    tvEleveFait->setObjectName(QStringLiteral("tvEleveFait"));
    tvEleveFait->setHeaderLabels({QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"),
                                  QStringLiteral("Intervenant"), QStringLiteral("Date"),
                                  QStringLiteral("N.S.")});
    tvEleveFait->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvEleveFait->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvEleveFait->setColumnWidth(0, 170);
    tvEleveFait->setColumnWidth(1, 70);
    tvEleveFait->setColumnWidth(2, 110);
    tvEleveFait->setColumnWidth(3, 75);
    tvEleveFait->setColumnWidth(4, 35);
    tvEleveFait->setMinimumWidth(480);
    gauche->addWidget(tvEleveFait, 1);
    lblInfoNombreRapport = new QLabel(QStringLiteral("Information"), this);
    lblInfoNombreRapport->setObjectName(QStringLiteral("lblInfoNombreRapport"));
    lblInfoComplement =
        new QLabel(QStringLiteral("Veuillez sélectionner un rapport dans la liste ci-contre."), this);
    lblInfoComplement->setObjectName(QStringLiteral("lblInfoComplement"));
    gauche->addWidget(lblInfoNombreRapport);
    gauche->addWidget(lblInfoComplement);

    auto *droite = new QVBoxLayout;
    corps->addLayout(droite, 3);
    PanRichEdit = new QWidget(this);
    PanRichEdit->setObjectName(QStringLiteral("PanRichEdit"));
    auto *lr = new QVBoxLayout(PanRichEdit);
    lr->setContentsMargins(0, 0, 0, 0);
    re_resume = new QTextEdit(PanRichEdit);
    re_resume->setObjectName(QStringLiteral("re_resume"));
    re_resume->setReadOnly(true);
    lr->addWidget(re_resume);
    droite->addWidget(PanRichEdit, 1);
    // Shares the right side with PanRichEdit: PlaceEmbarquee shows this one and hides the other,
    // ModeRapport does the reverse. Its layout must exist before CreeEmbarquee, which adds the
    // embedded form to it.
    panContenu = new QWidget(this);
    panContenu->setObjectName(QStringLiteral("panContenu"));
    auto *lc = new QVBoxLayout(panContenu);
    lc->setContentsMargins(0, 0, 0, 0);
    droite->addWidget(panContenu, 1);
    panContenu->hide();

    // Clearing the tree or deleting a row also changes the current item; the flag keeps the
    // handler from running on a half-changed tree.
    connect(tvEleveFait, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_changement)
            tvEleveFaitChange();
    });
    // The connections use clicked, which setChecked does not emit, so ModeRapport can check
    // btnRapport without starting a handler again.
    connect(btnRapport, &QToolButton::clicked, this, [this] { btnRapportClick(); });
    connect(btnCompleterRapport, &QToolButton::clicked, this, [this] { btnCompleterRapportClick(); });
    connect(btnHistorique, &QToolButton::clicked, this, [this] { btnHistoriqueClick(); });
    connect(btnRegroupeRapport, &QToolButton::clicked, this, [this] { btnRegroupeRapportClick(); });
    connect(btnAppliqueSanction, &QToolButton::clicked, this, [this] { btnAppliqueSanctionClick(); });
    connect(btnAppliquePasSanction, &QToolButton::clicked, this, [this] { btnAppliquePasSanctionClick(); });
    connect(btnLMV, &QToolButton::clicked, this, [this] { btnLMVClick(); });
    // Paired with the call in the destructor. The messages are handled in customEvent.
    RegisterMessageReceiver(this);
}

TFrmValidationProviseur2::~TFrmValidationProviseur2()
{
    UnregisterMessageReceiver(this);
}

// Hands a new school to the embedded form too, if it has been created, but does not reload the
// tree; FormShow or a later message does that.
void TFrmValidationProviseur2::Init(TEcole *ecole, const QString &userCode)
{
    m_ecole = ecole;
    m_userCode = userCode;
    if (m_discipline)
        m_discipline->SetEcole(ecole);
}

// Loads on the first show alone, so hiding and showing the window again keeps the list and the
// selection.
void TFrmValidationProviseur2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

void TFrmValidationProviseur2::FormShow()
{
    m_plus = false;
    // Lets pending events, such as the first paint, run before the loading begins.
    QCoreApplication::processEvents();
    // Validations the platform refused before are offered to it again.
    if (GlobalParams.FAIT_LMV)
        RenvoieValidationsEnAttente(m_ecole);
    LoadReports();
    MajNombre();
    btnLMV->setVisible(GlobalParams.FAIT_LMV);
}

// Gives 0 for a null item as well as for a site row, since an unset role converts to 0. Callers
// can therefore pass currentItem() without testing it.
int TFrmValidationProviseur2::FaitDuNoeud(const QTreeWidgetItem *n)
{
    return n ? n->data(0, kRoleFaitRapport).toInt() : 0;
}

int TFrmValidationProviseur2::EleveDuNoeud(const QTreeWidgetItem *n)
{
    return n ? n->data(0, kRoleEleveRapport).toInt() : 0;
}

// Rebuilds the tree from scratch. Item pointers taken earlier are dead afterwards and the
// selection is lost, so a caller that wants it back must keep the fact id and use NoeudDuFait.
void TFrmValidationProviseur2::LoadReports()
{
    m_changement = true;
    tvEleveFait->clear();
    const QList<TRapportAValider> rapports = ChargeRapportsAValider(m_ecole, kLimiteEleves, m_plus);
    const bool sites = m_ecole && m_ecole->IsMultiImplantation();
    for (const TRapportAValider &r : rapports) {
        QTreeWidgetItem *parent = nullptr;
        // With several sites, reports hang under one bold row per site name, created when the name
        // first turns up. Reports from sites A, B, A give two top rows, the third report finding
        // the row A made by the first.
        if (sites) {
            TImplantation *site = r.Eleve->Classe ? r.Eleve->Classe->GetImplantation() : nullptr;
            // A pupil without a class, or whose class has no site, gets an empty key; such pupils
            // share one row without a caption.
            const QString cle = site ? site->GetDisplayName() : QString();
            for (int i = 0; i < tvEleveFait->topLevelItemCount() && !parent; ++i)
                if (tvEleveFait->topLevelItem(i)->data(0, kRoleSiteRapport).toString() == cle &&
                    FaitDuNoeud(tvEleveFait->topLevelItem(i)) == 0)
                    parent = tvEleveFait->topLevelItem(i);
            if (!parent) {
                parent = new QTreeWidgetItem(tvEleveFait, {cle});
                parent->setData(0, kRoleSiteRapport, cle);
                QFont gras = parent->font(0);
                gras.setBold(true);
                parent->setFont(0, gras);
                parent->setExpanded(true);
            }
        }
        const QStringList textes{r.Eleve->GetNomMajuscule() + QLatin1Char(' ') + r.Eleve->PRENOM +
                                     QLatin1Char(' '),
                                 r.Eleve->Classe ? r.Eleve->Classe->GetLibelle() : QString(),
                                 r.Fait->NomProfesseur, FormatDateShort(r.Fait->DateFait), r.NombreSanction};
        auto *n = parent ? new QTreeWidgetItem(parent, textes) : new QTreeWidgetItem(tvEleveFait, textes);
        n->setData(0, kRoleFaitRapport, r.Fait->Id);
        n->setData(0, kRoleEleveRapport, r.Eleve->ELEVE_ID);
        // The icon is set only if the list is long enough: with 8 images, index 6 gets its icon
        // and index 10 is skipped. The index is stored on the row in both cases.
        const int image = r.Fait->TypeRapport == 1 ? kImageUrgent : kImageNormal;
        if (image < img16().size())
            n->setIcon(0, img16().at(image));
        n->setData(0, Qt::UserRole + 13, image);
    }
    tvEleveFait->expandAll();
    SupprimeSitesVides();
    tvEleveFait->scrollToTop();
    m_changement = false;
}

// Walks the tree in display order, going down into the site rows but leaving them out because
// their fact id is 0.
QList<QTreeWidgetItem *> TFrmValidationProviseur2::NoeudsRapports() const
{
    QList<QTreeWidgetItem *> r;
    for (QTreeWidgetItemIterator it(tvEleveFait); *it; ++it)
        if (FaitDuNoeud(*it) > 0)
            r << *it;
    return r;
}

// Returns null when the fact is not listed. An id of 0 finds nothing either, since NoeudsRapports
// keeps ids above 0.
QTreeWidgetItem *TFrmValidationProviseur2::NoeudDuFait(int faitId) const
{
    for (QTreeWidgetItem *n : NoeudsRapports())
        if (FaitDuNoeud(n) == faitId)
            return n;
    return nullptr;
}

// Goes from the last row to the first so that a removal does not shift the rows still to be
// visited: taking row 2 leaves 0 and 1 in place. takeTopLevelItem gives up ownership, hence the
// delete.
void TFrmValidationProviseur2::SupprimeSitesVides()
{
    for (int i = tvEleveFait->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *n = tvEleveFait->topLevelItem(i);
        if (FaitDuNoeud(n) == 0 && n->childCount() == 0)
            delete tvEleveFait->takeTopLevelItem(i);
    }
}

// Counts the rows of the tree rather than reading the reports again, so it must run after rows
// have been added or deleted.
void TFrmValidationProviseur2::MajNombre()
{
    const int n = int(NoeudsRapports().size());
    lblInfoNombreRapport->setText(TexteNombreRapports(n, m_plus));
    lblInfoComplement->setVisible(n > 0);
}

// Looks the pupil up by id at each call. Null when no row is current, on a site row or without a
// school, so callers test the result.
TEleve *TFrmValidationProviseur2::EleveSelectionne() const
{
    const int id = EleveDuNoeud(tvEleveFait->currentItem());
    return m_ecole && id > 0 ? m_ecole->GetEleveById(id) : nullptr;
}

// The fact comes from the pupil's own register. A caller that saves or opens a dialog must not
// count on the pointer afterwards: it keeps the id, or checks that the register still holds the
// fact.
TFaitDiscipline *TFrmValidationProviseur2::RapportSelectionne() const
{
    TEleve *e = EleveSelectionne();
    const int fait = FaitDuNoeud(tvEleveFait->currentItem());
    return e && fait > 0 ? e->GetRegistreDiscipline()->FindFaitById(fait) : nullptr;
}

// Clears first, so a site row or an empty selection leaves a blank pane rather than the previous
// report.
void TFrmValidationProviseur2::ShowReportText()
{
    re_resume->clear();
    TEleve *e = EleveSelectionne();
    TFaitDiscipline *f = RapportSelectionne();
    if (e && f)
        re_resume->setHtml(TexteRapportProviseur(*e, *f));
    re_resume->verticalScrollBar()->setValue(0);
}

// Returns to plain reading. The embedded form is hidden, not destroyed, so the next mode can reuse
// it, and the two validation buttons that AppliqueModes disabled are enabled again.
void TFrmValidationProviseur2::ModeRapport()
{
    btnRapport->setChecked(true);
    if (m_discipline)
        m_discipline->hide();
    panContenu->hide();
    PanRichEdit->show();
    btnAppliqueSanction->setEnabled(true);
    btnAppliquePasSanction->setEnabled(true);
}

void TFrmValidationProviseur2::tvEleveFaitChange()
{
    ShowReportText();
    QTreeWidgetItem *n = tvEleveFait->currentItem();
    if (!n)
        return;
    // A site row has no fact to show in the embedded form, so the window falls back to reading
    // mode.
    if (FaitDuNoeud(n) == 0) {
        ModeRapport();
        return;
    }
    // The message carries the pupil id, then the fact id. AppliqueModes comes after it so that its
    // locks are the last ones set.
    TWindowMessage m(MSG_MONTRER_FAIT, EleveDuNoeud(n), FaitDuNoeud(n));
    SendToAllWindows(m);
    AppliqueModes();
}

// Does nothing in reading mode or before the embedded form exists. In the other modes validation
// is disabled, and the tabs and fields of the embedded form are set to suit the mode.
void TFrmValidationProviseur2::AppliqueModes()
{
    if (!m_discipline)
        return;
    TFrmDiscipline2 *d = m_discipline;
    const bool historique = btnHistorique->isChecked();
    const bool regroupement = btnRegroupeRapport->isChecked();
    const bool completion = btnCompleterRapport->isChecked();
    if (!historique && !regroupement && !completion)
        return;
    btnAppliqueSanction->setEnabled(false);
    btnAppliquePasSanction->setEnabled(false);
    const QList<QWidget *> commandes = {d->btnAssistant, d->btnAjoutFait,    d->btnDeleteFait,
                                        d->btnAjoutSanc, d->btnDeleteSanc,   d->btnAgravSanc,
                                        d->btnRepport,   d->btnSelectionFait};
    const QList<QWidget *> textes = {
        d->Memo1,      d->Memo2,       d->edCours,   d->memoAuditionEleve, d->memoAuditionPersonnel,
        d->dtDateFait, d->dtHeureFait, d->cmbDocDisc};
    const QList<QWidget *> details = {d->cmbProfs,  d->edLocal,  d->edNbAnnexes, d->memAnnexes,
                                      d->edTemoins, d->cbRepete, d->cbUrgent};
    const QList<QWidget *> sanction = {d->cmbTypeSanction, d->cmbLieuSanction, d->HyperGrid2, d->memTravail,
                                       d->edDateImpression};
    QTabWidget *pages = d->PgDiscipline;
    TFaitDiscipline *f = RapportSelectionne();
    // The tabs first: showing one makes the file set its buttons again.
    if (historique) {
        pages->setTabVisible(pages->indexOf(d->TabResume), true);
        pages->setTabVisible(pages->indexOf(d->TabSanction), f && f->GetSanction());
        pages->setTabVisible(pages->indexOf(d->TabFaits), tvEleveFait->currentItem() != nullptr);
        pages->setCurrentWidget(d->TabResume);
    } else if (completion) {
        // The facts tab is shown and made current before the other two are hidden; hiding the
        // current tab would make the tab widget choose another by itself.
        pages->setTabVisible(pages->indexOf(d->TabFaits), true);
        pages->setCurrentWidget(d->TabFaits);
        pages->setTabVisible(pages->indexOf(d->TabResume), false);
        pages->setTabVisible(pages->indexOf(d->TabSanction), false);
    }
    // History locks the four groups and the save button. Grouping opens the texts and locks the
    // details, leaving commands and sanction as they were. Completion locks the commands but opens
    // texts, details and saving. So edCours can be edited in grouping and completion, edNbAnnexes
    // in completion alone.
    if (historique) {
        for (QWidget *w : commandes + textes + details + sanction)
            Active(w, false);
        Active(d->btnSave, false);
    } else if (regroupement) {
        for (QWidget *w : textes)
            Active(w, true);
        for (QWidget *w : details)
            Active(w, false);
    } else {
        for (QWidget *w : commandes)
            Active(w, false);
        Active(d->btnMoins, false);
        Active(d->btnPlus, false);
        Active(d->btnSave, true);
        for (QWidget *w : textes + details)
            Active(w, true);
    }
}

// Created at the first mode that needs it, then kept. panContenu is its parent and frees it.
void TFrmValidationProviseur2::CreeEmbarquee()
{
    if (m_discipline)
        return;
    m_discipline = new TFrmDiscipline2(panContenu);
    panContenu->layout()->addWidget(m_discipline);
}

// Opens the embedded form on the selected report and swaps it in for the text pane. School and
// fact are given before FormShow is called. The toolbar shows for completion, not for history or
// grouping.
void TFrmValidationProviseur2::PlaceEmbarquee(bool barreVisible)
{
    CreeEmbarquee();
    m_discipline->SetEcole(m_ecole);
    m_discipline->OpenOnFact(m_userCode, true, RapportSelectionne());
    m_discipline->FormShow();
    m_discipline->lblTitre->hide();
    m_discipline->PanToolBar->setVisible(barreVisible);
    m_discipline->show();
    panContenu->show();
    PanRichEdit->hide();
}

// Mutes the signal and calls the handler itself, so it runs exactly once. It also runs when n is
// already the current row, a case where Qt would emit nothing; the mode buttons use that to send
// the fact to the embedded form.
void TFrmValidationProviseur2::SelectionneNoeud(QTreeWidgetItem *n)
{
    m_changement = true;
    tvEleveFait->setCurrentItem(n);
    m_changement = false;
    if (n)
        tvEleveFait->scrollToItem(n);
    tvEleveFaitChange();
}

void TFrmValidationProviseur2::btnRapportClick()
{
    ModeRapport();
    ShowReportText();
}

// Serves both the history and the grouping button, telling them apart by which one is checked. It
// needs a report row; otherwise it warns and goes back to reading mode.
void TFrmValidationProviseur2::btnHistoriqueClick()
{
    if (!tvEleveFait->currentItem() || FaitDuNoeud(tvEleveFait->currentItem()) == 0) {
        ShowWarning(
            QStringLiteral("Vous devez sélectionner un élève avant de pouvoir consulter son historique."));
        ModeRapport();
        return;
    }
    const bool regroupement = btnRegroupeRapport->isChecked();
    if (!btnHistorique->isChecked() && !regroupement) {
        ModeRapport();
        return;
    }
    PlaceEmbarquee(false);
    // Selects the current row again so that the message naming its fact goes out now that the
    // embedded form is in place.
    SelectionneNoeud(tvEleveFait->currentItem());
    m_discipline->btnSelectionFait->setCheckable(true);
    // setChecked emits no clicked, so the button's handler is called by hand once the grouping
    // mode is set. That handler comes after the locks set during the selection, hence the second
    // AppliqueModes.
    m_discipline->btnSelectionFait->setChecked(regroupement);
    m_discipline->SetGroupingMode(regroupement);
    m_discipline->btnSelectionFaitClick();
    AppliqueModes();
}

void TFrmValidationProviseur2::btnRegroupeRapportClick()
{
    btnHistoriqueClick();
}

void TFrmValidationProviseur2::btnCompleterRapportClick()
{
    if (!RapportSelectionne()) {
        ShowWarning(QStringLiteral("Vous devez sélectionner un rapport avant de pouvoir le compléter."));
        ModeRapport();
        return;
    }
    if (!btnCompleterRapport->isChecked()) {
        if (m_discipline)
            m_discipline->hide();
        return;
    }
    PlaceEmbarquee(true);
    m_discipline->SetGroupingMode(false);
    m_discipline->PanToolBar->show();
    // Comes last because it ends in AppliqueModes, which leaves just the facts tab and opens its
    // fields.
    SelectionneNoeud(tvEleveFait->currentItem());
}

// Prints if the user agrees. The pupil is looked up again by id, and a separate local form does
// the printing, so the embedded one keeps its fact and mode.
void TFrmValidationProviseur2::OffreRapport(int eleveId, TFaitDiscipline *fait)
{
    if (!AskConfirmation(QStringLiteral("Souhaitez-vous imprimer le rapport de comportement ?")))
        return;
    TEleve *e = m_ecole ? m_ecole->GetEleveById(eleveId) : nullptr;
    if (!e) {
        ShowError(QStringLiteral("L'élève n'a pas été retrouvé dans la liste des classe"));
        return;
    }
    TFrmDiscipline2 impression;
    impression.SetEcole(m_ecole);
    impression.PrintBehaviourReport(e, fait);
}

// Does nothing when the FAIT_LMV parameter is off. The result of this validation is kept before
// the waiting ones are sent, so the warning speaks of this report's own attempt.
void TFrmValidationProviseur2::EnvoiePlateforme(TEleve *eleve, TFaitDiscipline *fait)
{
    if (!GlobalParams.FAIT_LMV || !eleve || !fait)
        return;
    const bool envoye = EnvoieValidationPlateforme(m_ecole, *eleve->GetRegistreDiscipline(), *fait);
    // The ones refused before go with it.
    RenvoieValidationsEnAttente(m_ecole);
    if (!envoye)
        ShowWarning(MessageValidationNonEnvoyee());
}

// Validating without a sanction means stamping the fact with the server date and saving the
// register. The printing offer, the removal of the row and the sending to the platform happen only
// once the save has succeeded.
void TFrmValidationProviseur2::btnAppliquePasSanctionClick()
{
    TFaitDiscipline *f = RapportSelectionne();
    TEleve *e = EleveSelectionne();
    if (!f || !e) {
        ShowWarning(QStringLiteral("Vous devez sélectionner un rapport avant de pouvoir le valider."));
        ModeRapport();
        return;
    }
    // The state is tested before the question, so a report that no longer awaits validation raises
    // no dialog.
    if (!EstRapportAValider(*f) ||
        !AskConfirmation(QStringLiteral("Voulez-vous valider ce rapport sans attribuer de sanction ?")))
        return;
    TRegistreDiscipline *reg = e->GetRegistreDiscipline();
    const TDateTime avant = f->ValidProvi;
    bool ok = false;
    try {
        reg->Modify(f);
        f->ValidProvi = m_ecole->GetDateServeur();
        ok = reg->Save();
    } catch (const Exception &ex) {
        // After a failure the register may hold other objects, and f may no longer exist. contains
        // compares pointers without reading f, so the old date is put back only if the fact is
        // still there.
        if (reg->Items.contains(f))
            f->ValidProvi = avant;
        ShowWarning(ex.Message());
    }
    if (!ok) {
        // The register was read again: the list follows it.
        LoadReports();
        MajNombre();
        return;
    }
    QTreeWidgetItem *n = tvEleveFait->currentItem();
    const int eleveId = e->ELEVE_ID;
    OffreRapport(eleveId, f);
    // Deleting the current row makes a neighbour current; without the flag that other report would
    // be opened in passing.
    m_changement = true;
    delete n;
    m_changement = false;
    EnvoiePlateforme(e, f);
    if (m_plus)
        LoadReports();
    SupprimeSitesVides();
    if (NoeudsRapports().isEmpty())
        PanRichEdit->hide();
    // Leaves no row current, so another click on a validation button gives a warning instead of
    // validating the neighbouring report.
    tvEleveFait->setCurrentItem(nullptr);
    re_resume->clear();
    MajNombre();
}

// The dialog applies the sanction; this method then offers the printing, sends the validation and
// removes the row. ApresValidation runs even after a cancel and chooses the next selection.
void TFrmValidationProviseur2::btnAppliqueSanctionClick()
{
    TFaitDiscipline *f = RapportSelectionne();
    TEleve *e = EleveSelectionne();
    if (!f || !e) {
        ShowWarning(QStringLiteral("Vous devez sélectionner un rapport avant de pouvoir le valider."));
        ModeRapport();
        return;
    }
    // Kept as numbers because the dialog may change the register; the fact is found again by id
    // afterwards.
    const int eleveId = e->ELEVE_ID;
    const int faitId = f->Id;
    bool confirme = false;
    {
        // The block destroys the dialog before the printing question and the sending begin.
        TFrmAgravation2 dlg(this);
        dlg.InitForFact(m_ecole, f);
        dlg.setWindowTitle(QStringLiteral("Appliquer une sanction"));
        confirme = ShowModal(dlg) == QDialog::Accepted;
    }
    if (confirme) {
        TFaitDiscipline *valide = e->GetRegistreDiscipline()->FindFaitById(faitId);
        if (valide)
            OffreRapport(eleveId, valide);
        if (valide)
            EnvoiePlateforme(e, valide);
        m_changement = true;
        // The row is found by id, as the tree may have been rebuilt meanwhile. If it is already
        // gone, deleting null does nothing.
        delete NoeudDuFait(faitId);
        m_changement = false;
        if (m_plus)
            LoadReports();
    }
    ApresValidation(eleveId, confirme);
}

// Moves to the first remaining report of the same pupil: if reports 12 and 15 were listed and 12
// has been validated, 15 is selected. When the pupil has none left, the selection, the text and
// both panels are cleared.
void TFrmValidationProviseur2::ApresValidation(int eleveId, bool confirme)
{
    (void)confirme;
    SupprimeSitesVides();
    if (NoeudsRapports().isEmpty())
        PanRichEdit->hide();
    QTreeWidgetItem *meme = nullptr;
    for (QTreeWidgetItem *n : NoeudsRapports())
        if (EleveDuNoeud(n) == eleveId) {
            meme = n;
            break;
        }
    if (meme)
        SelectionneNoeud(meme);
    else {
        m_changement = true;
        tvEleveFait->setCurrentItem(nullptr);
        m_changement = false;
        if (m_discipline)
            m_discipline->hide();
        panContenu->hide();
        PanRichEdit->hide();
        re_resume->clear();
    }
    MajNombre();
}

// Downloads reports from the platform, showing the progress, then reloads the list. A missing
// engine gives a warning; a failed reception leaves the tree as it was.
void TFrmValidationProviseur2::btnLMVClick()
{
    std::unique_ptr<TSynchronisationPlateforme> moteur = CreeSynchronisationPlateforme();
    if (!moteur) {
        ShowWarning(
            QStringLiteral("La synchronisation avec la plateforme n'est pas disponible sur ce poste."));
        return;
    }
    moteur->InitParam(m_ecole, 1);
    QStringList rapports;
    for (QTreeWidgetItem *n : NoeudsRapports())
        rapports << QString::number(FaitDuNoeud(n));
    // Made on the first step, freed at the last one or when cancelled.
    std::unique_ptr<TFrmInProgress> progres;
    bool annule = false;
    const bool recu = moteur->RecoitRapportsDiscipline(
        rapports, [&](const QString &detail, const QString &titre, int position, int maximum) {
            // Once cancelled, later steps are ignored; otherwise the test below would find no
            // window and open a new one.
            if (annule)
                return;
            if (!progres) {
                progres = std::make_unique<TFrmInProgress>(window());
                progres->SetTitle(QStringLiteral("Téléchargement des rapports"),
                                  QStringLiteral("Veuillez patienter..."));
                progres->show();
            }
            progres->SetTexts(detail, titre);
            progres->SetProgress(position, maximum);
            ++m_etapesProgres;
            // Step 5 of 5 closes the window, and so does a first step with a maximum of 0.
            // Cancelled() has to be read before reset destroys the window.
            if (position >= maximum || progres->Cancelled()) {
                annule = progres->Cancelled();
                progres.reset();
            }
        });
    // Covers a transfer that ended before its last step, so no progress window stays open behind
    // the messages.
    progres.reset();
    if (!recu)
        return;
    LoadReports();
    ShowInfo(QStringLiteral("Téléchargement terminé"));
    MajNombre();
}

// Reloads after facts have changed and finds the selection again by id, since the old rows are
// destroyed. In grouping mode it follows the fact current in the embedded form, not the selected
// row, and then returns to reading mode.
void TFrmValidationProviseur2::OnFactsChanged()
{
    const int avant = FaitDuNoeud(tvEleveFait->currentItem());
    if (btnRegroupeRapport->isChecked() && m_discipline) {
        TFaitDiscipline *groupe = m_discipline->FaitCourant();
        // Without a current fact the id is 0, which matches no row, so nothing is selected again.
        const int id = groupe ? groupe->Id : 0;
        LoadReports();
        if (QTreeWidgetItem *n = NoeudDuFait(id))
            SelectionneNoeud(n);
        ModeRapport();
        ShowReportText();
    } else {
        LoadReports();
        if (QTreeWidgetItem *n = NoeudDuFait(avant))
            SelectionneNoeud(n);
    }
    MajNombre();
}

void TFrmValidationProviseur2::customEvent(QEvent *event)
{
    // Window messages arrive as Qt events whose type is the message number. Numbers not handled
    // here go to the base class.
    switch (static_cast<int>(event->type())) {
    case MSG_FAITS_MODIFIES:
        OnFactsChanged();
        break;
    case MSG_ANNEE_CHANGEE:
        // The main window has the school of the new year. It is taken before the reload so that
        // the list and the embedded form both work on it.
        if (auto *main = qobject_cast<TFrmMain *>(window()))
            m_ecole = main->Ecole();
        if (m_discipline)
            m_discipline->SetEcole(m_ecole);
        ModeRapport();
        m_plus = false;
        LoadReports();
        MajNombre();
        break;
    default:
        QWidget::customEvent(event);
    }
}

void TFrmValidationProviseur2::closeEvent(QCloseEvent *event)
{
    // The embedded form can refuse to close, and this window then stays open too. The registers
    // are released only after it has closed, because it works on their facts.
    if (m_discipline && !m_discipline->close()) {
        event->ignore();
        return;
    }
    if (m_ecole)
        m_ecole->ReleaseRegistresDiscipline();
    event->accept();
}

// Registers the command that docks this window from the "Discipline" module, whose number is its
// position in ModulesDroits.
void InstallValidationProviseur2Command()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Discipline")));
    c.ObjectName = QStringLiteral("btnValidationProviseur");
    c.Caption = QStringLiteral("Validation des rapports disciplinaires");
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmValidationProviseur2(parent); },
                                 kTagValidation))
            return;
        auto *form = qobject_cast<TFrmValidationProviseur2 *>(main.DockedForm());
        if (!form)
            return;
        // Init comes before show because the first show loads the reports of the school it is
        // given.
        form->Init(main.Ecole(), main.CodeUtilisateur());
        form->show();
        main.SetPrintButtonMode(0);
    };
    RegisterModuleCommand(std::move(c));
}
