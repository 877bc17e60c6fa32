/*
 * Shows a modular subject as a grid of pupils by modules, takes edits and remarks, and stores each
 * accepted value straight away. The workspace calls Affiche, which gathers the pupils from the
 * class node, settles the layout settings, builds the columns and then fills the rows; when the
 * view does not apply it returns false. Moving the cursor enters a row, then selects a cell, and
 * these steps save and refill the memo below. Row numbers index m_rangees, and column meaning
 * depends on m_reglages, so both must match the grid whenever a callback runs. The view and
 * tendency buttons only change state and ask for a rebuild.
 */
#include "gradeentry/ui/ModulesProfesseur.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "gradeentry/ui/GrilleProfesseur.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/DatesModules.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/SaisieModules.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mprof = ModulesProfesseur;

namespace {

constexpr int kLongueurMemoModule = 255;

// Each toggle caption names what the next click will show, not what is on screen: while the points
// view is displayed, its button reads "Afficher Modules".
const QString kCaptionBasculeModules = QStringLiteral("Afficher Modules");
const QString kCaptionBasculePoints = QStringLiteral("Afficher CE1D / CESS");
const QString kCaptionAfficheTendances = QStringLiteral("Afficher Tendances");
const QString kCaptionCacheTendances = QStringLiteral("Cacher Tendances");

QToolButton *BoutonModules(QWidget *parent, const char *nom, const QString &caption, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setCheckable(true);
    return b;
}

// A memo of at most 255 characters.
void LimiteMemoModule(QPlainTextEdit *memo)
{
    // The limit applies after the change, so pasted text is cut as well: pasting 300 characters
    // leaves the first 255. Loading code that blocks the memo's signals bypasses it, so a longer
    // stored remark is displayed whole until someone edits it.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        const QString texte = memo->toPlainText();
        if (texte.size() <= kLongueurMemoModule)
            return;
        // Without the blocker, setPlainText would emit textChanged and re-enter this handler.
        const QSignalBlocker bloque(memo);
        memo->setPlainText(texte.left(kLongueurMemoModule));
        // setPlainText puts the cursor back at the start, so it is moved to the end to let typing
        // carry on there.
        QTextCursor fin = memo->textCursor();
        fin.movePosition(QTextCursor::End);
        memo->setTextCursor(fin);
    });
}

} // namespace

// Builds the widgets first, then places them, then installs the grid callbacks and signal
// connections. Nothing is filled here: the panel stays hidden until Affiche succeeds.
TModulesProfesseur::TModulesProfesseur(TEspaceProfesseur *espace) : QObject(espace), m_espace(espace)
{
    setObjectName(QStringLiteral("ModulesProfesseur"));
    QWidget *parent = espace->PanCoteDroit;

    PanToolBarModulaire = new QWidget(parent);
    PanToolBarModulaire->setObjectName(QStringLiteral("PanToolBarModulaire"));
    auto *barre = new QHBoxLayout(PanToolBarModulaire);
    barre->setContentsMargins(2, 2, 2, 2);
    btnRemarqueModule =
        BoutonModules(PanToolBarModulaire, "btnRemarqueModule", QStringLiteral("Remarques modules"),
                      QStringLiteral("Afficher les commentaires de la période"));
    btnRemarquePeriode =
        BoutonModules(PanToolBarModulaire, "btnRemarquePeriode", QStringLiteral("Remarques périodes"),
                      QStringLiteral("Afficher les commentaires de la période"));
    btnBasculeModulePoint =
        BoutonModules(PanToolBarModulaire, "btnBasculeModulePoint", kCaptionBasculePoints,
                      QStringLiteral("Basculer entre l'affichage en points et l'affichage modulaire"));
    btnDisplayTendance = BoutonModules(
        PanToolBarModulaire, "btnDisplayTendance", kCaptionAfficheTendances,
        QStringLiteral("Basculer entre l'affichage des tendances et l'affichage d'encodage modulaire"));
    // Only the two remark buttons exclude each other, because they choose which memo is on top.
    // The view and tendency buttons stay out of the group and toggle independently.
    auto *groupe = new QButtonGroup(PanToolBarModulaire);
    groupe->setExclusive(true);
    groupe->addButton(btnRemarqueModule);
    groupe->addButton(btnRemarquePeriode);
    btnRemarqueModule->setChecked(true);
    for (QToolButton *b : {btnRemarqueModule, btnRemarquePeriode, btnBasculeModulePoint, btnDisplayTendance})
        barre->addWidget(b);
    barre->addStretch();

    PanModule = new QWidget(parent);
    PanModule->setObjectName(QStringLiteral("PanModule"));
    auto *pile = new QVBoxLayout(PanModule);
    pile->setContentsMargins(0, 0, 0, 0);
    grdModule = new TStringGrid(PanModule);
    grdModule->setObjectName(QStringLiteral("grdModule"));
    // A guarded pointer to the same grid, which Qt sets to null when the grid is destroyed. The
    // destructor relies on it, since the plain grdModule pointer would not show that.
    m_grilleVivante = grdModule;
    grdModule->setFont(QFont(QStringLiteral("Tahoma")));
    QPalette palette = grdModule->palette();
    palette.setColor(QPalette::Highlight, mprof::CouleurBgr(mprof::kCouleurSurlignage));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    grdModule->setPalette(palette);
    grdModule->verticalHeader()->hide();
    grdModule->setSelectionMode(QAbstractItemView::SingleSelection);
    pile->addWidget(grdModule, 1);

    PanSynthese = new QWidget(PanModule);
    PanSynthese->setObjectName(QStringLiteral("PanSynthese"));
    auto *bas = new QVBoxLayout(PanSynthese);
    bas->setContentsMargins(2, 2, 2, 2);
    lblTitreCommentaire = new QLabel(PanSynthese);
    lblTitreCommentaire->setObjectName(QStringLiteral("lblTitreCommentaire"));
    lblTitreCommentaire->setFrameShape(QFrame::StyledPanel);
    bas->addWidget(lblTitreCommentaire);
    pileMemos = new QStackedWidget(PanSynthese);
    memRemarqueModule = new QPlainTextEdit(pileMemos);
    memRemarqueModule->setObjectName(QStringLiteral("memRemarqueModule"));
    memSynthese = new QPlainTextEdit(pileMemos);
    memSynthese->setObjectName(QStringLiteral("memSynthese"));
    for (QPlainTextEdit *m : {memRemarqueModule, memSynthese}) {
        // The memos start read-only and are opened only once a pupil or cell with something to
        // edit is known. The save methods also read this flag: a read-only memo is never written
        // back.
        m->setReadOnly(true);
        m->installEventFilter(this);
        LimiteMemoModule(m);
        pileMemos->addWidget(m);
    }
    pileMemos->setFixedHeight(70);
    bas->addWidget(pileMemos);
    pile->addWidget(PanSynthese);
    PanModule->hide();

    // The toolbar goes in at position 0 and the panel at 1 with the stretch, above what the layout
    // already holds. With another kind of layout the cast gives null and the widgets are left
    // unplaced.
    if (auto *cote = qobject_cast<QVBoxLayout *>(parent->layout())) {
        cote->insertWidget(0, PanToolBarModulaire);
        cote->insertWidget(1, PanModule, 1);
    }
    PanToolBarModulaire->setVisible(espace->Generation.GrilleModules && GlobalParams.BUL_MODULE);
    btnBasculeModulePoint->setVisible(GlobalParams.MODUL_MAX < 15);
    btnDisplayTendance->setVisible(GlobalParams.MODUL_TEND > 0);

    // The three grid callbacks capture this object, so they have to be removed before it dies if
    // the grid lives longer.
    grdModule->setCellAttributesCallback([this](int rangee, int colonne, TCellAttributes &a) {
        grdModuleChangeCellAttributes(rangee, colonne, a);
    });
    grdModule->setCommitHandler([this](int rangee, int colonne, QString &texte) {
        return grdModuleCellEdited(rangee, colonne, texte);
    });
    // The remarks' mark (grdModuleDrawCell).
    grdModule->setCellOverlayCallback([this](QPainter &peintre, const QRect &rect, int rangee, int colonne) {
        // The column is tested first because the name and tendency columns belong to no module and
        // so can carry no remark mark.
        const TBulletinEleveMatiereModule *m =
            EstColonneModule(colonne) ? ModuleCellule(rangee, colonne) : nullptr;
        if (m && !m->REMARQUES.trimmed().isEmpty())
            DrawGridCornerTriangle(peintre, rect, Qt::red);
    });
    // Drives both cursor steps. Clicking cell (3, 0) moves the cursor to (3, 1), which runs this
    // handler again; that second pass enters row 3 if it was not current, then selects the cell.
    // The first pass stops at its return, so nothing is done twice.
    connect(grdModule->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &at) {
                if (m_reconstruction || !at.isValid())
                    return;
                if (at.column() == 0) {
                    // Column 0 holds the names: the cursor goes to the first module cell.
                    if (grdModule->columnCount() > 1)
                        grdModule->setCurrentCell(at.row(), 1);
                    return;
                }
                // Entering must come before selecting: it saves the period remarks of the row
                // being left and makes the new pupil current. A move within the same row only
                // selects, so the pupil is not announced again.
                if (at.row() != m_rangeeCourante)
                    grdModuleEnterCell(at.row(), at.column());
                grdModuleSelectCell(at.row(), at.column());
            });
    connect(btnRemarqueModule, &QToolButton::clicked, this, &TModulesProfesseur::btnRemarqueModuleClick);
    connect(btnRemarquePeriode, &QToolButton::clicked, this, &TModulesProfesseur::btnRemarquePeriodeClick);
    connect(btnBasculeModulePoint, &QToolButton::clicked, this,
            &TModulesProfesseur::btnBasculeModulePointClick);
    connect(btnDisplayTendance, &QToolButton::clicked, this, &TModulesProfesseur::btnDisplayTendanceClick);
    // Another tab than the grids' hides the module view.
    connect(espace->TabVue, &QTabBar::currentChanged, this, [this](int) {
        const TEspaceProfesseur::Onglet o = m_espace->OngletCourant();
        if (o != TEspaceProfesseur::PeriodeActive && o != TEspaceProfesseur::ApercuAnnuel)
            Cache();
    });
}

TModulesProfesseur::~TModulesProfesseur()
{
    // The grid may go first, with the workspace's panels.
    if (!m_grilleVivante)
        return;
    // The grid belongs to the workspace's panels and may outlive this object, so the lambdas
    // holding this are dropped to keep a later repaint or edit from calling into freed memory.
    grdModule->setCellAttributesCallback({});
    grdModule->setCellOverlayCallback({});
    grdModule->setCommitHandler({});
}

bool TModulesProfesseur::Visible() const
{
    // isHidden reports only an explicit hide, so this stays true while a parent window is not
    // shown. isVisible would answer false then, and the remark methods would skip their work.
    return !PanModule->isHidden();
}

TEleve *TModulesProfesseur::EleveRangee(int rangee) const
{
    // Any row outside the list gives null, including -1, the value used for "no current row".
    // Callers depend on this instead of checking the range themselves.
    return rangee >= 0 && rangee < m_rangees.size() ? m_rangees.at(rangee).Eleve : nullptr;
}

TBulletinEleveMatiere *TModulesProfesseur::LigneRangee(int rangee) const
{
    // The line used for display: the first period of the pupil's card, looked up by the module
    // subject's Id. It is null when the pupil, period or subject is missing, and the cells then
    // show as empty.
    TEleve *eleve = EleveRangee(rangee);
    TBulletinElevePeriode *premiere = eleve ? mprof::PremierePeriode(eleve->GetBulletin()) : nullptr;
    return premiere && m_matiereModule ? premiere->GetMatieres()->GetByMatiere(m_matiereModule->Id) : nullptr;
}

TBulletinEleveMatiere *TModulesProfesseur::LigneEdition(TEleve *eleve) const
{
    // The line used for writing. It takes the same first period as LigneRangee but goes through
    // LigneSaisie, with both the subject picked in the workspace and its module subject.
    return eleve ? mprof::LigneSaisie(mprof::PremierePeriode(eleve->GetBulletin()), m_entree, m_matiereModule)
                 : nullptr;
}

TBulletinEleveMatiere *TModulesProfesseur::LignePeriodeOuverte(TEleve *eleve) const
{
    // Period remarks belong to the card's open period, whereas module results are kept in the
    // first one, so the two memos write to different lines.
    TBulletinEleve *carte = eleve ? eleve->GetBulletin() : nullptr;
    return carte ? mprof::LigneSaisie(carte->GetPeriodeOuverte(), m_entree, m_matiereModule) : nullptr;
}

bool TModulesProfesseur::EstColonneModule(int colonne) const
{
    const QString type = grdModule->columnKind(colonne);
    return type == mprof::kPremiere || type == mprof::kResultat;
}

TBulletinEleveMatiereModule *TModulesProfesseur::ModuleCellule(int rangee, int colonne) const
{
    if (!EstColonneModule(colonne))
        return nullptr;
    TBulletinEleveMatiere *ligne = LigneRangee(rangee);
    // The module number is worked out from the column position, which shifts with the tendency
    // setting. m_reglages must therefore be the settings the present columns were built with.
    return ligne ? ligne->GetModules()->GetByNum(mprof::ModuleDeColonne(colonne, m_reglages.Tendances))
                 : nullptr;
}

void TModulesProfesseur::LibereEleves()
{
    // Releases the cards taken by the previous build. Cache empties m_rangees but leaves this list
    // alone, so cards remain held after the panel is hidden until the next build gets here.
    for (TEleve *e : std::as_const(m_affiches))
        e->ReleaseBulletins();
    m_affiches.clear();
}

void TModulesProfesseur::Cache()
{
    PanModule->hide();
    // Rows and memo coordinates are forgotten together. A late focus or cursor event then finds no
    // pupil and no editable remark, and stores nothing.
    m_rangees.clear();
    m_rangeeCourante = -1;
    m_rangeeMemo = m_colonneMemo = -1;
    m_remarqueModuleEditable = false;
    grdModule->setRowCount(0);
}

bool TModulesProfesseur::Affiche()
{
    // Which grid: the module view only in generation 1, never in the
    // class-group tree, and not while the points view is asked for.
    QList<TRangee> rangees;
    // Rows follow the order of the class node's children. Children that carry no pupil are
    // skipped, so a row number may differ from the child's index in the tree.
    QTreeWidgetItem *noeud = m_espace->NoeudClasseCourant;
    for (int i = 0; noeud && i < noeud->childCount(); ++i)
        if (TEleve *e = NodeEleve(noeud->child(i)))
            rangees.append({e, noeud->child(i)->text(0)});
    const bool groupes = m_espace->Generation.ModeGroupes && GlobalParams.BUL_GROUPE;
    // The class's subject list is read from the first pupil's grid and used for the whole class.
    // With no pupils, or no grid, it stays null.
    TMatieresClasse *cours = nullptr;
    if (!rangees.isEmpty())
        if (TGrille *grille = rangees.first().Eleve->GetGrille())
            cours = grille->GetMatieresClasse();
    const bool modules = m_espace->Generation.GrilleModules && !groupes &&
                         !btnBasculeModulePoint->isChecked() &&
                         mprof::EstModulaire(cours, m_espace->MatiereCourante);
    if (!modules) {
        Cache();
        return false;
    }

    // While this is set, cursor moves and cell commits are ignored, because rows, columns and
    // cards do not yet agree with one another.
    m_reconstruction = true;
    // The hidden grade grid's cells point into the cards released below.
    m_espace->Grille->Oublie();
    LibereEleves();
    m_rangees = rangees;
    m_entree = m_espace->MatiereCourante;
    m_matiereModule = mprof::MatiereModule(m_entree, cours);
    m_rangeeCourante = -1;
    TBulletinEleve *premiere = nullptr;
    for (const TRangee &r : std::as_const(m_rangees)) {
        TBulletinEleve *carte = r.Eleve->GetBulletin();
        if (!carte) {
            // A card that cannot be created is reported and the loop goes on, so one failure does
            // not stop the class from being shown. The pupil keeps his row and is still listed for
            // release.
            try {
                carte = r.Eleve->CreeBulletin();
            } catch (const Exception &e) {
                ShowError(e.Message());
            }
        }
        // The first card obtained sets the result type for the whole grid. If the first pupil's
        // card fails and the second's loads, the second one decides.
        if (!premiere)
            premiere = carte;
        m_affiches.append(r.Eleve);
    }
    // The namespace is spelled out because the plain name would find this class's own TypeTotal()
    // accessor.
    m_typeTotal = ModulesProfesseur::TypeTotal(premiere);
    m_reglages.TypeTotal = m_typeTotal;
    m_reglages.TravailJournalier = GlobalParams.MOD_TOLVIR;
    m_reglages.Tendances = GlobalParams.MODUL_TEND > 0 && btnDisplayTendance->isChecked();
    const TBulletinEleveMatiere *ligne = LigneRangee(0);
    const TMatiereClasse *mc = ligne ? ligne->MatiereClasse : nullptr;
    // The threshold comes from row 0 alone and is 0 when that pupil has no line or the line has no
    // class subject.
    m_reglages.Seuil = mc ? mc->SEUIL : 0;

    // Columns come first: each cell's text is chosen from its column's kind, so rows filled
    // earlier would have nothing to go by.
    ConstruitColonnes();
    RemplitRangees();
    m_reconstruction = false;

    m_espace->grdBulletin->hide();
    m_espace->lblAucunePeriode->hide();
    PanModule->show();
    lblTitreCommentaire->clear();
    memRemarqueModule->clear();
    memSynthese->clear();
    m_remarqueModuleEditable = false;
    // The memos no longer match any cell after a rebuild. They are emptied, locked and cut off
    // from their old coordinates so that old text cannot be saved to a new row.
    m_rangeeMemo = m_colonneMemo = -1;
    memRemarqueModule->setReadOnly(true);
    memSynthese->setReadOnly(true);
    pileMemos->setCurrentWidget(btnRemarquePeriode->isChecked() ? memSynthese : memRemarqueModule);
    // The current pupil's row, without entering it.
    if (m_espace->EleveCourant)
        for (int r = 0; r < m_rangees.size(); ++r)
            if (m_rangees.at(r).Eleve == m_espace->EleveCourant) {
                // Rebuilding is over, so an unblocked move would enter the row and announce the
                // pupil again. The row number is set by hand instead, and a later move along this
                // row only selects.
                const QSignalBlocker bloque(grdModule->selectionModel());
                grdModule->setCurrentCell(r, grdModule->columnCount() > 1 ? 1 : 0);
                m_rangeeCourante = r;
            }
    return true;
}

void TModulesProfesseur::ConstruitColonnes()
{
    grdModule->beginUpdate();
    grdModule->clearColumns();
    grdModule->setRowCount(0);
    // The plan gives columns in grid order. The old ones are cleared first so that positions
    // restart at 0, which the band lists and the column-to-module calculation count on.
    const mprof::TPlan plan = mprof::PlanModules(m_reglages);
    for (const mprof::TColonne &c : plan.Colonnes) {
        const int colonne = grdModule->addColumn(c.Type, c.Titre, c.Largeur);
        grdModule->setColumnReadOnly(colonne, c.LectureSeule);
        grdModule->setColumnAlignment(colonne,
                                      colonne == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        grdModule->setColumnTitleAlignment(colonne, Qt::AlignCenter);
        if (colonne == 0) {
            grdModule->setColumnTitleColour(colonne, mprof::CouleurBgr(mprof::kCouleurBande));
            grdModule->setColumnTitleRaised(colonne, true);
        }
    }
    // Bands refer to columns by index, so they can be attached only after the loop above has added
    // them.
    for (const mprof::TBande &b : plan.Bandes) {
        const int bande = grdModule->addHeading(b.Libelle, mprof::CouleurBgr(mprof::kCouleurBande), true);
        for (int c : b.Colonnes)
            grdModule->attachColumn(c, bande);
    }
    grdModule->endUpdate();
}

QString TModulesProfesseur::TexteCellule(int rangee, int colonne) const
{
    const QString type = grdModule->columnKind(colonne);
    if (type == mprof::kTendance) {
        // A tendency is held on the subject line, one per pupil, while the other columns read from
        // a module record. A missing line or module gives an empty result or tendency.
        const TBulletinEleveMatiere *ligne = LigneRangee(rangee);
        return ligne ? ligne->TENDANCE : QString();
    }
    const TBulletinEleveMatiereModule *m = ModuleCellule(rangee, colonne);
    if (type == mprof::kResultat)
        return m ? m->POURCENTAGE : QString();
    return mprof::TextePremiereColonne(m, m_reglages.TravailJournalier);
}

void TModulesProfesseur::RemplitRangees()
{
    grdModule->beginUpdate();
    grdModule->setRowCount(int(m_rangees.size()));
    for (int r = 0; r < m_rangees.size(); ++r) {
        // Cells are set without notice and announced once as a block below, instead of once per
        // cell. An empty class skips that announcement, as its last row would be -1.
        grdModule->setCellTextQuietly(r, 0, m_rangees.at(r).Nom);
        for (int c = 1; c < grdModule->columnCount(); ++c)
            grdModule->setCellTextQuietly(r, c, TexteCellule(r, c));
    }
    if (!m_rangees.isEmpty())
        grdModule->cellsChanged(0, 0, int(m_rangees.size()) - 1, grdModule->columnCount() - 1);
    grdModule->endUpdate();
}

void TModulesProfesseur::grdModuleChangeCellAttributes(int rangee, int colonne, TCellAttributes &a) const
{
    Q_UNUSED(rangee);
    if (colonne == 0) {
        a.background = mprof::CouleurBgr(mprof::kCouleurEleves);
        a.foreground = Qt::white;
        a.readOnly = true;
        return;
    }
    a.foreground = Qt::black;
    a.font.setBold(false);
    const QString type = grdModule->columnKind(colonne);
    mprof::TApparence apparence;
    // Colours follow the text shown in the cell rather than the stored record, so a cell must hold
    // its new text before it is repainted.
    if (type == mprof::kResultat)
        apparence = mprof::ApparenceResultat(m_typeTotal, grdModule->cellText(rangee, colonne));
    else if (type == mprof::kTendance)
        apparence = mprof::ApparenceTendance(grdModule->cellText(rangee, colonne));
    else
        return;
    // An invalid colour means the rule has no opinion, and the value already set is kept.
    if (apparence.Fond.isValid())
        a.background = apparence.Fond;
    if (apparence.Texte.isValid())
        a.foreground = apparence.Texte;
    a.font.setBold(apparence.Gras);
}

// Checks and stores one typed value. Returning false refuses the edit; on success texte is
// replaced by the normalised form, so the grid shows what was accepted and not what was typed.
bool TModulesProfesseur::grdModuleCellEdited(int rangee, int colonne, QString &texte)
{
    if (m_reconstruction)
        return false;
    TEleve *eleve = EleveRangee(rangee);
    if (!eleve || colonne <= 0)
        return false;
    m_espace->EleveCourant = eleve;
    TBulletinEleveMatiere *ligne = LigneEdition(eleve);
    if (!ligne)
        return false;
    const QString type = grdModule->columnKind(colonne);
    try {
        if (type == mprof::kTendance) {
            const mprof::TSaisie s = mprof::ValideTendance(texte);
            if (!s.Acceptee) {
                ShowWarning(s.Message);
                return false;
            }
            // An unchanged tendency is accepted without being written again.
            if (s.Texte != ligne->TENDANCE)
                mprof::EnregistreTendance(ligne, s.Texte);
            texte = s.Texte;
            return true;
        }
        const int numero = mprof::ModuleDeColonne(colonne, m_reglages.Tendances);
        const bool premiere = mprof::EstPremiereColonne(colonne, m_reglages.Tendances);
        mprof::TSaisie s;
        // Three checks share one result type: result columns follow the result type, and the first
        // column holds either daily work or a date. The daily-work check returns its own
        // structure, hence the field-by-field copy.
        if (!premiere) {
            s = mprof::ValideResultat(m_typeTotal, texte);
        } else if (m_reglages.TravailJournalier) {
            const TSaisieModule tj = ValideTravailJournalier(texte);
            s.Acceptee = tj.Acceptee;
            s.Texte = tj.Texte;
            s.Message = tj.Message;
        } else {
            // Dates are checked against the school year and today. Without a school both year
            // limits are passed as null dates.
            TEcole *ecole = m_espace->Ecole;
            s = mprof::ValideDate(texte, ecole ? ecole->GetDateDebutAnnee().ToDate() : QDate(),
                                  ecole ? ecole->GetDateFinAnnee().ToDate() : QDate(),
                                  Clock::Today().ToDate());
        }
        if (!s.Acceptee) {
            ShowWarning(s.Message);
            return false;
        }
        const TBulletinEleveMatiereModule *avant = ligne->GetModules()->GetByNum(numero);
        // Leaving an empty cell empty must not create a module record, so this is accepted before
        // the save. Clearing a cell that has a record goes on and is stored.
        if (!avant && s.Texte.isEmpty() && s.Date.IsZero()) {
            // Nothing typed where nothing is stored.
            texte.clear();
            return true;
        }
        TBulletinEleveMatiereModule *m =
            mprof::EnregistreResultat(ligne, numero, s, premiere, m_reglages.TravailJournalier);
        texte = s.Texte;
        // A result can change what its first column shows, so the cell to the left is refreshed: a
        // result in column 2 updates column 1. For type 18, evaluation text is used for a known
        // code, a date replaces it if there is one, and with neither the cell is emptied. Other
        // types touch it only when there is a date.
        if (!premiere && !m_reglages.Tendances && !m_reglages.TravailJournalier) {
            QString evaluations;
            if (m_typeTotal == 18 && mprof::CodesResultats(18).contains(s.Texte))
                m->GetEvaluationsTexte(evaluations);
            if (!m->DATE_OBT.IsZero())
                evaluations = DateModuleTexte(m->DATE_OBT);
            if (m_typeTotal == 18 || !m->DATE_OBT.IsZero())
                grdModule->setCellText(rangee, colonne - 1, evaluations);
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

void TModulesProfesseur::grdModuleEnterCell(int rangee, int colonne)
{
    Q_UNUSED(colonne);
    TEleve *eleve = EleveRangee(rangee);
    if (!eleve)
        return;
    // Must run before m_rangeeCourante changes, since the save finds its pupil through that row.
    // In the other order, one pupil's remarks would be written to the next.
    memSyntheseExit();
    m_rangeeCourante = rangee;
    m_espace->EleveCourant = eleve;
    Q_EMIT ElevesEntre(eleve);
    RemplitRemarquesPeriode();
}

void TModulesProfesseur::grdModuleSelectCell(int rangee, int colonne)
{
    Q_UNUSED(rangee);
    Q_UNUSED(colonne);
    // The arguments are unused because the fill method reads the grid's current cell itself, which
    // also lets the toolbar button call it.
    RemplitRemarqueModule();
}

void TModulesProfesseur::RemplitRemarqueModule()
{
    if (!Visible() || btnRemarquePeriode->isChecked())
        return;
    // What was typed for the previous cell is kept before the memo changes.
    memRemarqueModuleExit();
    const int rangee = grdModule->currentRow();
    const int colonne = grdModule->currentColumn();
    // A module column is enough to allow typing, even if no record exists yet; the record is
    // looked up again when the remark is saved.
    m_remarqueModuleEditable = EleveRangee(rangee) && EstColonneModule(colonne);
    const QSignalBlocker bloque(memRemarqueModule);
    if (!m_remarqueModuleEditable) {
        lblTitreCommentaire->clear();
        memRemarqueModule->clear();
        memRemarqueModule->setReadOnly(true);
        return;
    }
    // The memo remembers its own cell because the save happens later, when the grid's cursor may
    // already be elsewhere.
    m_rangeeMemo = rangee;
    m_colonneMemo = colonne;
    const int numero = mprof::ModuleDeColonne(colonne, m_reglages.Tendances);
    lblTitreCommentaire->setText(mprof::TitreRemarqueModule(numero, m_rangees.at(rangee).Nom));
    const TBulletinEleveMatiereModule *m = ModuleCellule(rangee, colonne);
    memRemarqueModule->setPlainText(m ? m->REMARQUES : QString());
    memRemarqueModule->setReadOnly(false);
}

void TModulesProfesseur::RemplitRemarquesPeriode()
{
    if (!Visible() || !btnRemarquePeriode->isChecked())
        return;
    const QSignalBlocker bloque(memSynthese);
    // Cleared and locked first, so each early return below leaves an empty memo that cannot be
    // saved. Only a pupil with an open period and a line in it unlocks it.
    memSynthese->clear();
    memSynthese->setReadOnly(true);
    TEleve *eleve = EleveRangee(grdModule->currentRow());
    TBulletinEleve *carte = eleve ? eleve->GetBulletin() : nullptr;
    TBulletinElevePeriode *ouverte = carte ? carte->GetPeriodeOuverte() : nullptr;
    if (!ouverte) {
        lblTitreCommentaire->setText(mprof::TitreSansPeriodeOuverte());
        return;
    }
    lblTitreCommentaire->setText(mprof::TitreRemarquesPeriode(ouverte->GetLibelle()));
    TBulletinEleveMatiere *ligne = LignePeriodeOuverte(eleve);
    if (!ligne)
        return;
    memSynthese->setPlainText(ligne->GetRemarques());
    memSynthese->setReadOnly(false);
}

void TModulesProfesseur::memSyntheseExit()
{
    if (memSynthese->isReadOnly() || !Visible())
        return;
    TEleve *eleve = EleveRangee(m_rangeeCourante);
    // Unchanged text ends here, so the period is checked only when there is something to write.
    TBulletinEleveMatiere *ligne = LignePeriodeOuverte(eleve);
    if (!ligne || memSynthese->toPlainText() == ligne->GetRemarques())
        return;
    // Another workstation may have closed the period since it was shown.
    const TModeleBulletin *modele = eleve->GetBulletin()->GetModeleBulletin();
    try {
        // A card without a model counts as closed. The stored text is put back and the memo
        // locked, so leaving it again does not repeat the message.
        if (!modele || !EstPeriodeOuverte(modele->Id, ligne->Periode->PERIODE_NUM)) {
            ShowInfo(kMessagePeriodeFermee);
            const QSignalBlocker bloque(memSynthese);
            memSynthese->setPlainText(ligne->GetRemarques());
            memSynthese->setReadOnly(true);
            return;
        }
        mprof::EnregistreRemarquesPeriode(ligne, memSynthese->toPlainText());
    } catch (const Exception &e) {
        ShowError(e.Message());
        const QSignalBlocker bloque(memSynthese);
        // After a failed save the memo returns to the stored text and the typed version is
        // dropped. The module remark differs: its text stays in the memo.
        memSynthese->setPlainText(ligne->GetRemarques());
    }
}

void TModulesProfesseur::memRemarqueModuleExit()
{
    if (!m_remarqueModuleEditable || memRemarqueModule->isReadOnly() || !Visible())
        return;
    // The cell the memo was filled for, whatever the cursor did since.
    const int rangee = m_rangeeMemo;
    const int colonne = m_colonneMemo;
    TBulletinEleveMatiere *ligne = LigneEdition(EleveRangee(rangee));
    if (!ligne || !EstColonneModule(colonne))
        return;
    const int numero = mprof::ModuleDeColonne(colonne, m_reglages.Tendances);
    const TBulletinEleveMatiereModule *avant = ligne->GetModules()->GetByNum(numero);
    const QString texte = memRemarqueModule->toPlainText().trimmed();
    // Blanks at either end do not count: with "Bien" stored, typing "Bien " writes nothing. With
    // no record, a blank memo writes nothing, so none is created just by passing through.
    if (avant ? avant->REMARQUES == texte : texte.isEmpty())
        return;
    try {
        mprof::EnregistreRemarqueModule(ligne, numero, texte);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // Repaints the grid because the red corner mark depends on whether the remark is empty.
    grdModule->viewport()->update();
}

bool TModulesProfesseur::eventFilter(QObject *watched, QEvent *event)
{
    // Focus loss saves the memo being left, and the event still goes on to normal handling so the
    // widget can finish its own focus work.
    if (event->type() == QEvent::FocusOut) {
        if (watched == memSynthese)
            memSyntheseExit();
        else if (watched == memRemarqueModule)
            memRemarqueModuleExit();
    } else if (event->type() == QEvent::KeyPress && watched == memSynthese) {
        // memSyntheseKeyDown: Enter stores the remarks.
        const int touche = static_cast<QKeyEvent *>(event)->key();
        // Handles both the main and the keypad Enter. Returning true swallows the key, so no line
        // break enters the period remarks; in the module memo Enter keeps its usual effect.
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            memSyntheseExit();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TModulesProfesseur::btnRemarqueModuleClick()
{
    // Checking this button unchecks the other through the exclusive group, which must happen
    // before the refill because that method returns while period remarks are selected. setChecked
    // does not emit clicked, so the slot does not call itself.
    btnRemarqueModule->setChecked(true);
    pileMemos->setCurrentWidget(memRemarqueModule);
    lblTitreCommentaire->clear();
    RemplitRemarqueModule();
}

void TModulesProfesseur::btnRemarquePeriodeClick()
{
    btnRemarquePeriode->setChecked(true);
    pileMemos->setCurrentWidget(memSynthese);
    lblTitreCommentaire->clear();
    // With a row already entered, going through the enter step also announces the pupil again
    // before filling the memo. Without one, only the memo and its title are set.
    if (m_rangeeCourante >= 0)
        grdModuleEnterCell(m_rangeeCourante, grdModule->currentColumn());
    else
        RemplitRemarquesPeriode();
}

void TModulesProfesseur::btnBasculeModulePointClick()
{
    const bool points = btnBasculeModulePoint->isChecked();
    btnBasculeModulePoint->setText(points ? kCaptionBasculeModules : kCaptionBasculePoints);
    // Tendencies have no meaning in the points view, so the button is disabled but keeps its
    // checked state, and the choice applies again on return to the modules.
    btnDisplayTendance->setEnabled(!points);
    Q_EMIT ReconstructionDemandee();
}

void TModulesProfesseur::btnDisplayTendanceClick()
{
    btnDisplayTendance->setText(btnDisplayTendance->isChecked() ? kCaptionCacheTendances
                                                                : kCaptionAfficheTendances);
    // The new setting is not applied here: m_reglages changes only when the replayed selection
    // reaches Affiche, so the present columns are still read with the settings they were built
    // with.
    Q_EMIT ReconstructionDemandee();
}
