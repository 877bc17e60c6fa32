/*
 * Shows the report-card models in a tree and the chosen model's periods in a grid, where a press
 * on a cell flips the teacher or parent state of that period. The school year built for the window
 * owns the models and periods, while the tree, the grid, m_modeles and m_modele hold plain
 * pointers into it, so FormClose empties them before it lets the year go. A year is set first,
 * then ShowModal runs FormShow, which lists the models. A pick goes through SelectionneModele to
 * RemplitGrille, and "Terminer" saves the flags, sends them to the platform and tells the other
 * windows.
 */
#include "gradeentry/ui/Frm_BulletinVerouillage.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/school/ui/ImagesPartagees.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Role under which a tree node carries its TModeleBulletin pointer as a void pointer; FormShow
// writes it and SelectionneModele reads it back with the same cast.
constexpr int kRoleModele = Qt::UserRole;

// Colours kept as the Windows values the school's settings use, $BBGGRR.
QColor VerrouCouleur(unsigned bgr)
{
    // Red sits in the low byte and blue in the high one: 0x7D66FF gives red 0xFF, green 0x66 and
    // blue 0x7D, a pinkish red. Passing such a value straight to QColor would swap red and blue.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

const QColor kVerrouRouge = VerrouCouleur(0x7D66FF);
const QColor kVerrouVert = VerrouCouleur(0xD7FFD7);

// Builds an empty panel with a bold title strip. The layout comes back through corps, so that the
// caller adds its content under the title; placing the panel itself is left to the caller.
QWidget *VerrouPanneau(const QString &nom, const QString &titre, QWidget *parent, QVBoxLayout *&corps)
{
    auto *panneau = new QWidget(parent);
    panneau->setObjectName(nom);
    corps = new QVBoxLayout(panneau);
    corps->setContentsMargins(0, 0, 0, 0);
    corps->setSpacing(0);
    auto *entete = new QLabel(titre, panneau);
    entete->setObjectName(nom + QStringLiteral("Titre"));
    QFont gras = entete->font();
    gras.setBold(true);
    entete->setFont(gras);
    // A label does not paint its Window colour by default, so the light blue set below would not
    // show without this.
    entete->setAutoFillBackground(true);
    QPalette p = entete->palette();
    p.setColor(QPalette::Window, QColor(0xCC, 0xE5, 0xFF)); // light blue
    entete->setPalette(p);
    entete->setContentsMargins(4, 3, 4, 3);
    corps->addWidget(entete);
    return panneau;
}
} // namespace

TFrmBulletinVerouillage::TFrmBulletinVerouillage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBulletinVerouillage"));
    setWindowTitle(QStringLiteral("Vérrouillage de l'encodage des points du bulletin"));
    resize(685, 522);
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);

    wmWizard1 = new TWizardPages(this);
    wmWizard1->setObjectName(QStringLiteral("wmWizard1"));
    wmWizard1->setWindowTitle(QStringLiteral("Vérrouillage des Bulletins"));
    racine->addWidget(wmWizard1);
    wpModeleBulletin = wmWizard1->AddPage(
        QStringLiteral("wpModeleBulletin"), QStringLiteral("Sélection d'un modèle de bulletins"),
        QStringLiteral("Choisissez le modèle dont vous souhaitez vérouiller la période"));
    // The route has this single page, so there is nowhere to go forward or back: both buttons are
    // hidden further down and "Terminer" has to be visible from the start.
    wpModeleBulletin->NextEnabled = false;
    wpModeleBulletin->FinishVisible = true;
    wmWizard1->AddRoute(QStringLiteral("Verrouillage"), {wpModeleBulletin->Name});
    wmWizard1->btnPrecedent->hide();
    wmWizard1->btnSuivant->hide();
    wmWizard1->OnFinish = [this] { wmWizard1Finish(); };
    wmWizard1->OnCancel = [this] { wmWizard1Cancel(); };

    auto *page = new QVBoxLayout(wpModeleBulletin);
    page->setContentsMargins(6, 6, 6, 6);

    panEntete = new QWidget(wpModeleBulletin);
    panEntete->setObjectName(QStringLiteral("panEntete"));
    auto *entete = new QVBoxLayout(panEntete);
    entete->setContentsMargins(0, 0, 0, 0);
    panMode2Annees = new QWidget(panEntete);
    panMode2Annees->setObjectName(QStringLiteral("panMode2Annees"));
    auto *banniere = new QHBoxLayout(panMode2Annees);
    auto *image = new QLabel(panMode2Annees);
    image->setObjectName(QStringLiteral("imgMode2Annees"));
    image->setPixmap(imgQuio16().value(ImagesPartagees::kCadenas).pixmap(16, 16));
    banniere->addWidget(image, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    auto *titre = new QLabel(QStringLiteral("Mode 2 années actif"), panMode2Annees);
    titre->setObjectName(QStringLiteral("lblMode2Annees"));
    QFont gras = titre->font();
    gras.setBold(true);
    titre->setFont(gras);
    auto *detail = new QLabel(
        QStringLiteral("Le vérouillage des périodes concerne les bulletins de l'année scolaire précédente."),
        panMode2Annees);
    detail->setObjectName(QStringLiteral("lblDetailMode2Annees"));
    detail->setWordWrap(true);
    textes->addWidget(titre);
    textes->addWidget(detail);
    banniere->addLayout(textes, 1);
    entete->addWidget(panMode2Annees);
    // The banner stays hidden until FormShow has read NOCHK_GRIL, which decides on its visibility
    // and on the height of panEntete.
    panMode2Annees->hide();
    panEntete->hide();
    page->addWidget(panEntete);

    auto *corps = new QHBoxLayout;
    QVBoxLayout *gauche = nullptr;
    panModeles = VerrouPanneau(QStringLiteral("panModeles"), QStringLiteral("Modèles de bulletin"),
                               wpModeleBulletin, gauche);
    treeModele = new QTreeWidget(panModeles);
    treeModele->setObjectName(QStringLiteral("treeModele"));
    treeModele->setHeaderHidden(true);
    treeModele->setRootIsDecorated(false);
    treeModele->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeModele->setContextMenuPolicy(Qt::PreventContextMenu);
    gauche->addWidget(treeModele);
    corps->addWidget(panModeles, 1);

    QVBoxLayout *droite = nullptr;
    panPeriodes = VerrouPanneau(QStringLiteral("panPeriodes"), QStringLiteral("Détail des périodes"),
                                wpModeleBulletin, droite);
    grdPeriode = new TStringGrid(panPeriodes);
    grdPeriode->setObjectName(QStringLiteral("grdPeriode"));
    grdPeriode->setSelectionMode(QAbstractItemView::NoSelection);
    grdPeriode->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPeriode->verticalHeader()->hide();
    QPalette surligne = grdPeriode->palette();
    surligne.setColor(QPalette::Highlight, VerrouCouleur(0xCCFFFF));
    surligne.setColor(QPalette::HighlightedText, Qt::black);
    grdPeriode->setPalette(surligne);
    droite->addWidget(grdPeriode);
    corps->addWidget(panPeriodes);
    page->addLayout(corps, 1);

    // Both callbacks find the period from the row and read its flags at the moment they are asked,
    // so colours and images follow the period itself and not a copy kept in the grid. A row
    // without a period gets neither.
    grdPeriode->setCellAttributesCallback([this](int row, int column, TCellAttributes &a) {
        const TModeleBulletinPeriode *p = PeriodeDeLigne(row);
        a.readOnly = true;
        if (!p)
            return;
        if (column == kColProfesseur)
            a.background = p->IsOuvert() ? kVerrouVert : kVerrouRouge;
        else if (column == kColParent && m_colonneParent)
            a.background = p->FLG_PARENT ? kVerrouVert : kVerrouRouge;
    });
    // The teacher column has an image for open and another for closed, while the parent column has
    // one only for a published period; an unpublished one shows by its red background alone.
    grdPeriode->setCellImageCallback([this](int row, int column) -> QIcon {
        const TModeleBulletinPeriode *p = PeriodeDeLigne(row);
        if (!p)
            return {};
        if (column == kColProfesseur)
            return img16().value(p->IsOuvert() ? ImagesPartagees::kPeriodeOuverte
                                               : ImagesPartagees::kPeriodeFermee);
        if (column == kColParent && m_colonneParent && p->FLG_PARENT)
            return img16().value(ImagesPartagees::kPeriodeOuverte);
        return {};
    });

    connect(treeModele, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { treeModeleClick(item); });
    connect(treeModele, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *item) {
        // A right click makes the node the current one; only a left click ticks it.
        if (QGuiApplication::mouseButtons() & Qt::RightButton)
            treeModele->setCurrentItem(item);
    });
    // itemChanged also fires for ticks set by code. m_coche is up during those, so only a change
    // made by the user reaches treeModeleChecking.
    connect(treeModele, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_coche)
            treeModeleChecking(item);
    });
    connect(grdPeriode, &QAbstractItemView::pressed, this,
            [this](const QModelIndex &index) { grdPeriodeMouseDown(index.row(), index.column()); });
}

TFrmBulletinVerouillage::~TFrmBulletinVerouillage()
{
    // The tree and the grid point into the own year.
    FormClose();
}

// The source must not be the window's own year: FormClose destroys that one before the source's
// properties are read.
void TFrmBulletinVerouillage::ConstruitEcole(int annee, bool anneePassee, TEcole &source)
{
    // Clears the pointers into the former year and lowers m_modelesListes, so that the next
    // FormShow lists the models of the new year. If the constructor below throws, the window is
    // left without a year.
    FormClose();
    m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), annee, source.CodeImplantationFiltre, false,
                                       TDateTime(), source.ListeImplantations, anneePassee);
}

void TFrmBulletinVerouillage::SetEcole(TEcole *ecole)
{
    if (ecole)
        ConstruitEcole(ecole->AnneeScolaire, ecole->AnneePassee, *ecole);
}

// Given the year 2024, it builds 2023 and marks it as past. The site filter and the list of sites
// still come from the given year.
void TFrmBulletinVerouillage::SetEcoleAnneePrecedente(TEcole *ecole)
{
    if (ecole)
        ConstruitEcole(ecole->AnneeScolaire - 1, true, *ecole);
}

int TFrmBulletinVerouillage::ShowModal()
{
    FormShow();
    // Half the window's size is taken off the centre of the usable screen: at 685 by 522 on a free
    // area of 1920 by 1080, the top left corner goes to 617, 279.
    if (QScreen *ecran = QGuiApplication::primaryScreen())
        move(ecran->availableGeometry().center() - rect().center());
    return ::ShowModal(*this);
}

// Settings, banner and grid columns are redone at each call, whereas the models are listed once
// per year held.
void TFrmBulletinVerouillage::FormShow()
{
    const TReglagesVerrouillage reglages = ReglagesVerrouillage();
    m_plateforme = reglages.Plateforme;
    m_colonneParent = reglages.ColonneParent();
    const bool deuxAnnees = GlobalParams.NOCHK_GRIL;
    panMode2Annees->setVisible(deuxAnnees);
    panEntete->setVisible(deuxAnnees);
    panEntete->setFixedHeight(deuxAnnees ? 70 : 0);
    // Leaves room for the columns of PrepareGrille: 200 + 75 + 75 = 350 within 355 with the parent
    // column, 200 + 75 = 275 within 295 without it. A change of column width has to be followed
    // here.
    panPeriodes->setFixedWidth(m_colonneParent ? 355 : 295);
    // Needs m_colonneParent, set above, to know whether the third column exists.
    PrepareGrille();
    // A second pass would append every model to the tree again; without a year there is nothing to
    // list.
    if (m_modelesListes || !m_ecole)
        return;
    m_modelesListes = true;
    m_modeles = ModelesVerrouillables(*m_ecole);
    m_coche = true;
    for (TModeleBulletin *m : m_modeles) {
        auto *item = new QTreeWidgetItem(treeModele, {m->LIBELLE});
        item->setData(0, kRoleModele, QVariant::fromValue<void *>(m));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setToolTip(0, m->LIBELLE);
    }
    m_coche = false;
}

// Runs from done, from the destructor and before a new year is built, so it has to bear being
// called on a window that is already empty.
void TFrmBulletinVerouillage::FormClose()
{
    m_coche = true;
    treeModele->clear();
    m_coche = false;
    grdPeriode->clearCells();
    grdPeriode->setRowCount(0);
    m_modeles.clear();
    m_modele = nullptr;
    m_modelesListes = false;
    // Last on purpose: the tree nodes, grid cells, m_modeles and m_modele all point into this
    // object.
    m_ecole.reset();
}

void TFrmBulletinVerouillage::PrepareGrille()
{
    grdPeriode->beginUpdate();
    // The columns are rebuilt from nothing because the parent column may come or go with the
    // settings. The rows go too, which is why RemplitGrille calls this before it writes any cell.
    grdPeriode->clearColumns();
    grdPeriode->setRowCount(0);
    QFont tahoma(QStringLiteral("Tahoma"));
    grdPeriode->setFont(tahoma);
    const QColor navy(0x00, 0x00, 0x80);
    const QColor titre = VerrouCouleur(0xFFCCDC);
    // The order of these calls must match kColPeriodes, kColProfesseur and kColParent. The
    // optional column comes last, so the other two keep their numbers when it is absent.
    grdPeriode->addColumn(QStringLiteral("PERIODES"), QStringLiteral("Périodes"), 200);
    grdPeriode->addColumn(QStringLiteral("PROFESSEUR"), QStringLiteral("Professeur"), 75);
    if (m_colonneParent)
        grdPeriode->addColumn(QStringLiteral("PARENT"), QStringLiteral("Parent"), 75);
    for (int c = 0; c < grdPeriode->columnCount(); ++c) {
        grdPeriode->setColumnReadOnly(c, true);
        grdPeriode->setColumnTitleColour(c, titre);
        grdPeriode->setColumnTitleForeground(c, navy);
        grdPeriode->setColumnTitleRaised(c, true);
    }
    grdPeriode->setColumnBackground(kColPeriodes, VerrouCouleur(0xFAFAFA));
    QFont gras = grdPeriode->horizontalHeader()->font();
    gras.setBold(true);
    grdPeriode->horizontalHeader()->setFont(gras);
    grdPeriode->horizontalHeader()->setFixedHeight(22);
    grdPeriode->endUpdate();
}

// A null model leaves the titles over an empty grid. The grid is rebuilt whole after each change,
// so the text, colour and image of a row agree.
void TFrmBulletinVerouillage::RemplitGrille(TModeleBulletin *modele)
{
    PrepareGrille();
    if (!modele)
        return;
    const QList<TModeleBulletinPeriode *> periodes = PeriodesTriees(*modele);
    grdPeriode->beginUpdate();
    grdPeriode->setRowCount(int(periodes.size()));
    for (int r = 0; r < periodes.size(); ++r) {
        TModeleBulletinPeriode *p = periodes.at(r);
        const QVariant objet = QVariant::fromValue<void *>(p);
        grdPeriode->setCellText(r, kColPeriodes, p->LIBELLE);
        grdPeriode->setCellText(r, kColProfesseur,
                                p->IsOuvert() ? QStringLiteral("Ouvert") : QStringLiteral("Fermé"));
        // This pointer ties the row to its period: PeriodeDeLigne reads it from this column, so
        // the sort order of the rows does not matter to the other methods.
        grdPeriode->setCellData(r, kColPeriodes, Qt::UserRole, objet);
        if (m_colonneParent)
            grdPeriode->setCellData(r, kColParent, Qt::UserRole, objet);
    }
    grdPeriode->endUpdate();
    // Row -1 stands for no cell, so no period looks chosen after a refill.
    grdPeriode->setCurrentCell(-1, kColProfesseur, QItemSelectionModel::NoUpdate);
}

TModeleBulletinPeriode *TFrmBulletinVerouillage::PeriodeDeLigne(int row) const
{
    // PrepareGrille drops the columns before the rows, so for a moment rows exist without a column
    // to read; a callback that arrives then gets null.
    if (row < 0 || row >= grdPeriode->rowCount() || grdPeriode->columnCount() == 0)
        return nullptr;
    return static_cast<TModeleBulletinPeriode *>(
        grdPeriode->cellData(row, kColPeriodes, Qt::UserRole).value<void *>());
}

// Makes one node the selected model: its tick goes on, the others go off, and the grid is filled
// with its periods. With null, no tick, no model and an empty grid remain.
void TFrmBulletinVerouillage::SelectionneModele(QTreeWidgetItem *item)
{
    m_coche = true;
    for (int i = 0; i < treeModele->topLevelItemCount(); ++i) {
        QTreeWidgetItem *autre = treeModele->topLevelItem(i);
        autre->setCheckState(0, autre == item ? Qt::Checked : Qt::Unchecked);
    }
    m_coche = false;
    if (item)
        treeModele->setCurrentItem(item);
    m_modele = item ? static_cast<TModeleBulletin *>(item->data(0, kRoleModele).value<void *>()) : nullptr;
    RemplitGrille(m_modele);
}

// Takes clicks on the label as well as on the box. A click on the box has already passed through
// treeModeleChecking and simply ends in the same selection.
void TFrmBulletinVerouillage::treeModeleClick(QTreeWidgetItem *item)
{
    if (item)
        SelectionneModele(item);
}

void TFrmBulletinVerouillage::treeModeleChecking(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (item->checkState(0) == Qt::Checked)
        SelectionneModele(item);
    else if (item == treeModele->currentItem()) {
        // The selected model keeps its tick: one root carries it at a time.
        m_coche = true;
        // This call raises itemChanged again; with m_coche up, the handler does not come back in
        // here.
        item->setCheckState(0, Qt::Checked);
        m_coche = false;
    }
}

// The toggle functions decide and change the period, and the result drives the window: SansLibelle
// gives a message, Change redraws the grid, Inchange does nothing. A press on the period name
// therefore has no effect.
void TFrmBulletinVerouillage::grdPeriodeMouseDown(int row, int column)
{
    TModeleBulletinPeriode *p = PeriodeDeLigne(row);
    if (!p || !m_modele)
        return;
    TBascule resultat = TBascule::Inchange;
    if (column == kColProfesseur)
        resultat = BasculeVerrouillage(*m_modele, *p);
    else if (column == kColParent && m_plateforme && m_colonneParent)
        resultat = BasculePublication(*m_modele, *p);
    if (resultat == TBascule::SansLibelle)
        ShowInfo(kMessagePeriodeSansLibelle);
    if (resultat == TBascule::Change)
        RemplitGrille(m_modele);
}

void TFrmBulletinVerouillage::wmWizard1Finish()
{
    if (!m_ecole)
        return;
    try {
        // Covers all the listed models and not just the selected one, since periods may have been
        // changed in several before "Terminer".
        EnregistreVerrouillages(m_modeles);
    } catch (const Exception &e) {
        // Nothing written: the changes stay on screen for another try.
        ShowError(e.Message());
        return;
    }
    const TEnvoiModeles envoi = EnvoieModelesPlateforme(*m_ecole, ReglagesVerrouillage());
    // The saved locks count whatever the platform answered.
    TWindowMessage message(MSG_BULLETINS_MODIFIES);
    // Sent before the answer is examined, so the other windows learn of the saved locks even when
    // the platform refuses the models.
    SendToAllWindows(message);
    // The window stays open with the locks already stored; another "Terminer" saves and sends once
    // more.
    if (envoi == TEnvoiModeles::Refuse) {
        ShowWarning(kMessageModelesRefuses);
        return;
    }
    // Staying open would not bring the engine: the next "Terminer" once it is
    // installed sends the stored flags.
    if (envoi == TEnvoiModeles::SansMoteur)
        ShowWarning(kMessageSynchronisationAbsente);
    accept();
}

void TFrmBulletinVerouillage::wmWizard1Cancel()
{
    reject();
}

// The base call comes first, so a slot connected to the dialog's finished signal still finds the
// year through Ecole(); once this method returns, Ecole() is null.
void TFrmBulletinVerouillage::done(int resultat)
{
    // Closed by "Terminer", "Annuler" or the frame: the own year goes with
    // whatever was not saved.
    QDialog::done(resultat);
    FormClose();
}

void OuvreVerrouillageBulletins(TEcole *ecole, QWidget *parent)
{
    if (!ecole)
        return;
    TFrmBulletinVerouillage fenetre(parent);
    // Building the year can throw. The message is shown here and the window is never opened.
    try {
        if (GlobalParams.NOCHK_GRIL)
            fenetre.SetEcoleAnneePrecedente(ecole);
        else
            fenetre.SetEcole(ecole);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    fenetre.ShowModal();
}

void InstallVerrouillageBulletins()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    command.ObjectName = QStringLiteral("btnVerrouillageBulletins");
    command.Caption = QStringLiteral("Vérouillage des Bulletins");
    // The year is asked from the main window at each click, so a change of year after registration
    // is taken into account.
    command.Action = [](TFrmMain &main) { OuvreVerrouillageBulletins(main.Ecole(), &main); };
    RegisterModuleCommand(std::move(command));
}
