/*
 * Shows class codes under their sites in a tree with tick boxes and gives one meal service to all
 * the ticked ones. InitServices must come first, as it supplies the year, its class codes and the
 * services; FormShow then fills the tree and the combo box and looks for new codes. Class code
 * nodes carry a plain pointer to their row, so the rows are reloaded only together with a rebuild
 * of the tree. Code that changes many nodes blocks the tree's signals, because NodeChecked listens
 * to them.
 */
#include "kiosks/ui/Frm_ClasseRepas.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "meals/Class_RepasServices.h"
#include "meals/NumerosServices.h"
#include "meals/ui/VersionRepas.h"
#include "model/school/Class_Classe2.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

constexpr int kTagClasseRepas = 6116;
constexpr int kClasseRepasRoleLigne = Qt::UserRole + 1;

// A site node has nothing stored under this role; the empty value converts to 0 and gives a null
// pointer. Callers use that to tell sites from class codes.
TClasse2 *ClasseRepasLigne(const QTreeWidgetItem *item)
{
    return reinterpret_cast<TClasse2 *>(item->data(0, kClasseRepasRoleLigne).value<quintptr>());
}

// The one right behind both writing paths: the Valider button and the detection of new codes.
const TDroitEcriture kClasseRepasDroit{.Module = ModuleDroit::Repas};

} // namespace

TFrmClasseRepas::TFrmClasseRepas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmClasseRepas"));
    auto *racine = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Attribution des services"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setPointSize(titre.pointSize() + 4);
    titre.setBold(true);
    lblTitre->setFont(titre);
    racine->addWidget(lblTitre);

    auto *outils = new QHBoxLayout;
    outils->addWidget(new QLabel(QStringLiteral("Attribuer un service :"), this));
    cmbService = new QComboBox(this);
    cmbService->setObjectName(QStringLiteral("cmbService"));
    cmbService->setMinimumWidth(220);
    outils->addWidget(cmbService);
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    outils->addWidget(btnValider);
    outils->addStretch();
    racine->addLayout(outils);

    PanWarning = new QFrame(this);
    PanWarning->setObjectName(QStringLiteral("PanWarning"));
    PanWarning->setFrameShape(QFrame::StyledPanel);
    PanWarning->setStyleSheet(QStringLiteral("QFrame#PanWarning { background: #fff3c4; }"));
    auto *avert = new QHBoxLayout(PanWarning);
    auto *lblWarning = new QLabel(
        QStringLiteral(
            "Le redémarrage des bornes est nécessaire pour l'application des nouveaux services attribués."),
        PanWarning);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    avert->addWidget(lblWarning);
    PanWarning->hide();
    racine->addWidget(PanWarning);

    auto *corps = new QHBoxLayout;
    auto *gauche = new QVBoxLayout;
    btnAllCheck = new QPushButton(QStringLiteral("Tous sélectionner"), this);
    btnAllCheck->setObjectName(QStringLiteral("btnAllCheck"));
    btnAllUnchecked = new QPushButton(QStringLiteral("Ne rien sélectionner"), this);
    btnAllUnchecked->setObjectName(QStringLiteral("btnAllUnchecked"));
    gauche->addWidget(btnAllCheck);
    gauche->addWidget(btnAllUnchecked);
    gauche->addStretch();
    corps->addLayout(gauche);
    tvCodeClasse = new QTreeWidget(this);
    tvCodeClasse->setObjectName(QStringLiteral("tvCodeClasse"));
    tvCodeClasse->setColumnCount(2);
    tvCodeClasse->setHeaderLabels({QStringLiteral("Code classe"), QStringLiteral("Service")});
    tvCodeClasse->header()->resizeSection(0, 220);
    corps->addWidget(tvCodeClasse, 1);
    racine->addLayout(corps, 1);

    connect(btnValider, &QPushButton::clicked, this, &TFrmClasseRepas::AssignService);
    connect(btnAllCheck, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(btnAllUnchecked, &QPushButton::clicked, this, [this] { CheckAll(false); });
    // itemChanged is emitted for changes made in code as well, and for text or colour as much as
    // for ticks.
    connect(tvCodeClasse, &QTreeWidget::itemChanged, this, &TFrmClasseRepas::NodeChecked);
}

// Defined here because the header only declares TRepasServices, and the unique_ptr m_services
// needs the complete type.
TFrmClasseRepas::~TFrmClasseRepas() = default;

// The year and its class codes are borrowed and must outlive their use here; only the service list
// belongs to the window. A null year is accepted and leaves the tree empty.
void TFrmClasseRepas::InitServices(TEcole *ecole)
{
    m_ecole = ecole;
    m_classes2 = ecole ? ecole->GetClasses2() : nullptr;
    m_services = std::make_unique<TRepasServices>();
    // Without the change right the assignment is only shown.
    btnValider->setEnabled(PeutEcrire(kClasseRepasDroit));
}

// The first build reloads the rows that the detection then receives, and the second reads them
// again afterwards. Resetting m_premiereSauvegarde brings the restart message back once for this
// opening.
void TFrmClasseRepas::FormShow()
{
    m_premiereSauvegarde = true;
    BuildServiceTree();
    FillServiceCombo();
    DetectNewClassCodes();
    BuildServiceTree();
}

void TFrmClasseRepas::BuildServiceTree()
{
    const QSignalBlocker bloque(tvCodeClasse);
    // The old nodes go before the reload below, so that none is left pointing at a row from the
    // previous reading.
    tvCodeClasse->clear();
    if (!m_ecole || !m_classes2)
        return;
    // The rows as stored: the tree's nodes point at the items read now.
    m_classes2->Reload();
    // Worked out once for the whole tree; PaintNode needs it to choose the colour.
    const bool utilises = ServicesClassesUtilises(*m_classes2);
    const QList<TNoeudServiceClasse> arbre = ArbreServicesClasses(*m_ecole, *m_classes2, *m_services);
    const auto ajoute = [&](const TNoeudServiceClasse &n, QTreeWidgetItem *parent) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvCodeClasse);
        item->setText(0, n.Texte);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        // A node with a row is a class code and gets its service and colour; one without is a
        // heading, set in bold.
        if (n.Ligne) {
            item->setData(0, kClasseRepasRoleLigne, QVariant::fromValue(quintptr(n.Ligne)));
            PaintNode(item, utilises);
        } else {
            QFont gras = item->font(0);
            gras.setBold(true);
            item->setFont(0, gras);
        }
        return item;
    };
    for (const TNoeudServiceClasse &n : arbre) {
        QTreeWidgetItem *item = ajoute(n, nullptr);
        for (const TNoeudServiceClasse &enfant : n.Enfants)
            ajoute(enfant, item);
    }
    tvCodeClasse->expandAll();
}

// Can be called on any node: a site has no row and is left as it is. Red marks a class code
// without a service, but only once services are in use: number 0 is red when utilises is true and
// black when it is false, while number 2 is black either way.
void TFrmClasseRepas::PaintNode(QTreeWidgetItem *item, bool utilises)
{
    const TClasse2 *ligne = ClasseRepasLigne(item);
    if (!ligne)
        return;
    item->setText(1, ColonneServiceClasse(ligne->NUM_SERVICE, *m_services));
    const QBrush couleur(utilises && ligne->NUM_SERVICE == 0 ? Qt::red : Qt::black);
    item->setForeground(0, couleur);
    item->setForeground(1, couleur);
}

// Each entry carries its service number, which AssignService reads back. If the list is empty the
// index stays at -1, and AssignService then stops.
void TFrmClasseRepas::FillServiceCombo()
{
    cmbService->clear();
    if (!m_services)
        return;
    for (const TChoixServiceRepas &c : ChoixServicesClasses(*m_services))
        cmbService->addItem(c.Libelle, c.Numero);
    cmbService->setCurrentIndex(0);
}

void TFrmClasseRepas::DetectNewClassCodes()
{
    // Once per opening; a user who may not write sees the codes already there.
    if (m_detecte || !m_ecole || !m_classes2 || !PeutEcrire(kClasseRepasDroit))
        return;
    // Set before the attempt, so a detection that fails is not tried again by this window.
    m_detecte = true;
    try {
        const TNouveauxCodesClasses nouveaux = DetecteNouveauxCodesClasses(*m_ecole, *m_classes2);
        if (!nouveaux.Message.isEmpty())
            ShowWarning(nouveaux.Message);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Ticked sites are passed over because they have no row; their class codes count only through
// their own ticks.
QList<TClasse2 *> TFrmClasseRepas::LignesCochees() const
{
    QList<TClasse2 *> lignes;
    for (QTreeWidgetItemIterator it(tvCodeClasse); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked)
            if (TClasse2 *ligne = ClasseRepasLigne(*it))
                lignes << ligne;
    return lignes;
}

// Gives the service to all ticked codes in one call. An error or a refusal returns before the
// ticks are cleared, so the user can pick another service and try again without selecting anew.
void TFrmClasseRepas::AssignService()
{
    if (!m_classes2 || !m_services)
        return;
    const QList<TClasse2 *> lignes = LignesCochees();
    if (lignes.isEmpty()) {
        ShowWarning(kMsgSelectionnerElement);
        return;
    }
    if (cmbService->currentIndex() < 0)
        return;
    QString refus;
    try {
        refus = AttribueServiceClasses(*m_classes2, lignes, cmbService->currentData().toInt(), *m_services);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    {
        const QSignalBlocker bloque(tvCodeClasse);
        // Asked again after the write, as the new assignment may change the answer and with it the
        // colour of codes that were not ticked. That is why the loop repaints the whole tree.
        const bool utilises = ServicesClassesUtilises(*m_classes2);
        for (QTreeWidgetItemIterator it(tvCodeClasse); *it; ++it) {
            PaintNode(*it, utilises);
            (*it)->setCheckState(0, Qt::Unchecked);
        }
    }
    // The message box appears for the first successful assignment after FormShow only; the yellow
    // panel then stays visible.
    if (m_premiereSauvegarde) {
        m_premiereSauvegarde = false;
        ShowWarning(kMsgRedemarrageBornes);
        PanWarning->show();
    }
}

// Sets sites and class codes directly, so NodeChecked has no part in it and its signal is blocked.
void TFrmClasseRepas::CheckAll(bool coche)
{
    const QSignalBlocker bloque(tvCodeClasse);
    for (QTreeWidgetItemIterator it(tvCodeClasse); *it; ++it)
        (*it)->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
}

void TFrmClasseRepas::NodeChecked(QTreeWidgetItem *item, int column)
{
    // A site gives its state to its class codes; a class code changes nothing else.
    if (column != 0 || item->parent() || item->childCount() == 0)
        return;
    // Ticking a site with three codes changes three more boxes; without the block each would call
    // this method again.
    const QSignalBlocker bloque(tvCodeClasse);
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, item->checkState(0));
}

// Makes the window or finds the one already docked. An existing window that has a year is only
// shown, which keeps its ticks; one without a year is initialised as if new. InitServices has to
// precede FormShow.
void DockeClasseRepas(TFrmMain &main)
{
    if (!VersionModuleRepasAcceptee())
        return;
    const bool nouveau =
        main.DockModuleForm([](QWidget *parent) { return new TFrmClasseRepas(parent); }, kTagClasseRepas);
    auto *form = qobject_cast<TFrmClasseRepas *>(main.DockedForm());
    if (!form)
        return;
    if (nouveau || !form->Ecole()) {
        form->InitServices(main.Ecole());
        form->FormShow();
    }
    form->show();
}

void InstallClasseRepasCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("btnClasseRepas");
    c.Caption = QStringLiteral("Attribution des services");
    c.Hint = QStringLiteral("Attribuer un service de repas à chaque code classe");
    c.Action = [](TFrmMain &main) { DockeClasseRepas(main); };
    RegisterModuleCommand(std::move(c));
}
