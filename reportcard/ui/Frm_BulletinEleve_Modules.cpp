// The "Modules" view of the report-card window: one row per modular subject,
// each module's result (and its date, daily work or evaluation count), the
// year total and tendencies in deliberation; and the engagement panel.

#include "reportcard/ui/Frm_BulletinEleve.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "platform/TQuery.h"
#include "reportcard/SaisieModules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Shows a pupil's module results in a grid, one row per evaluated subject, and saves each edited
// cell at once. Laying out the columns comes first, then the fill attaches raw pointers to the
// model objects to the cells; the edit, colour, drawing and selection handlers get their objects
// back from there. The display rules are read afresh by each handler, so the columns must be
// rebuilt whenever the date option changes, or column numbers would point to the wrong modules. An
// edit is validated, checked against the user's rights, applied, saved, and undone in memory if
// the save throws. The engagement memo follows a similar path, saving on Enter or when it loses
// the focus.
constexpr int kRoleObjetModule = Qt::UserRole;
const QColor kLavandeModule(0xCC, 0xCC, 0xFF);
const QColor kBleuVioletModule(0x99, 0x99, 0xFF);
const QString kColonneModule = QStringLiteral("MODULE");
const QString kColonneTotal = QStringLiteral("TOTAL_AN");
const QString kColonneTendance1 = QStringLiteral("TENDANCE1");
const QString kColonneTendance2 = QStringLiteral("TENDANCE2");

template <class T> T *ObjetCelluleModule(const TStringGrid *grille, int row, int col)
{
    // The cast is unchecked: column 0 holds a TBulletinEleveMatiere and the module columns a
    // TBulletinEleveMatiereModule, so the caller must ask for the type that belongs to the column.
    // A cell without an object gives null, which callers test for.
    return static_cast<T *>(grille->cellData(row, col, kRoleObjetModule).value<void *>());
}

void PoseObjetModule(TStringGrid *grille, int row, int col, void *objet)
{
    // The cell keeps only the address and owns nothing, so the model object has to outlive the
    // cell's use of it. Null is stored as an empty variant.
    grille->setCellData(row, col, kRoleObjetModule, objet ? QVariant::fromValue(objet) : QVariant());
}

// The stored fields of a result, to put back when its save fails.
struct TCopieModule
{
    // Has to be built before the new entry is applied, otherwise it would copy the new values.
    // MODULE_NUM and REMARQUES are not part of the copy.
    explicit TCopieModule(const TBulletinEleveMatiereModule &m)
        : date(m.DATE_OBT), pourcentage(m.POURCENTAGE), travail(m.TRAVAIL_JOURNALIER),
          encodage(m.DATE_ENCODAGE), effectuees(m.EVALUATION_EFFECTUEE), totales(m.EVALUATION_TOTALE),
          etat(m.State)
    {
    }
    void Remet(TBulletinEleveMatiereModule &m) const
    {
        m.DATE_OBT = date;
        m.POURCENTAGE = pourcentage;
        m.TRAVAIL_JOURNALIER = travail;
        m.DATE_ENCODAGE = encodage;
        m.EVALUATION_EFFECTUEE = effectuees;
        m.EVALUATION_TOTALE = totales;
        // The state goes back with the values, so a failed save does not leave the object marked
        // differently from the data it holds again.
        m.State = etat;
    }
    TDateTime date;
    QString pourcentage;
    QString travail;
    TDateTime encodage;
    int effectuees;
    int totales;
    TObjectState etat;
};

// A save that failed leaves no half-posted row for the next one.
void AnnuleEditionModule(TDistributor *liste)
{
    // Cancel is called only while an insert or edit is pending; a query in another state, or a
    // list without a query, is left as it is.
    if (liste->Query &&
        (liste->Query->State() == TDataSetState::dsInsert || liste->Query->State() == TDataSetState::dsEdit))
        liste->Query->Cancel();
}

// Focus leaving the engagement memo, Enter in it, and the grid's menu.
class TFiltreModules : public QObject
{
public:
    // The window is the Qt parent, so the filter is deleted with it and m_fiche stays valid for
    // the filter's whole life.
    explicit TFiltreModules(TFrmBulletinEleve *fiche) : QObject(fiche), m_fiche(fiche) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_fiche->memEngagement)
            return false;
        // Focus loss saves but falls through to false, so the memo still handles the event itself
        // and can finish losing the focus.
        if (event->type() == QEvent::FocusOut) {
            m_fiche->memEngagementExit();
        } else if (event->type() == QEvent::KeyPress) {
            const auto *touche = static_cast<QKeyEvent *>(event);
            if (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter) {
                // Both Enter keys are passed on as 13, the one value memEngagementKeyDown reacts
                // to. Returning true then swallows the key press, so no line break is typed into
                // the memo.
                m_fiche->memEngagementKeyDown(13);
                return true;
            }
        }
        return false;
    }

private:
    TFrmBulletinEleve *m_fiche;
};

} // namespace

void TFrmBulletinEleve::ConnecteModules()
{
    // Gives null if the panel's layout is not a vertical box; the new widgets are then created but
    // not placed in the layout, hence the test further down.
    auto *modules = qobject_cast<QVBoxLayout *>(PanModule->layout());
    auto *barre = new QWidget(PanModule);
    barre->setObjectName(QStringLiteral("PanOutilsModule"));
    auto *ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(0, 0, 0, 0);
    btnAfficheDate = new QToolButton(barre);
    btnAfficheDate->setObjectName(QStringLiteral("btnAfficheDate"));
    btnAfficheDate->setText(QStringLiteral("Afficher les dates"));
    btnAfficheDate->setCheckable(true);
    ligne->addWidget(btnAfficheDate);
    ligne->addStretch(1);

    PanDetailModule = new QWidget(PanModule);
    PanDetailModule->setObjectName(QStringLiteral("PanDetailModule"));
    auto *detail = new QGridLayout(PanDetailModule);
    detail->setContentsMargins(4, 2, 4, 2);
    shapeStatutModule = new QFrame(PanDetailModule);
    shapeStatutModule->setObjectName(QStringLiteral("shapeStatutModule"));
    shapeStatutModule->setFixedSize(14, 14);
    shapeStatutModule->setAutoFillBackground(true);
    lblDetailModule = new QLabel(PanDetailModule);
    lblDetailModule->setObjectName(QStringLiteral("lblDetailModule"));
    QFont gras = lblDetailModule->font();
    gras.setBold(true);
    lblDetailModule->setFont(gras);
    lblProfesseursModule = new QLabel(PanDetailModule);
    lblProfesseursModule->setObjectName(QStringLiteral("lblProfesseursModule"));
    memDetailModule = new QPlainTextEdit(PanDetailModule);
    memDetailModule->setObjectName(QStringLiteral("memDetailModule"));
    memDetailModule->setReadOnly(true);
    memDetailModule->setFixedHeight(48);
    detail->addWidget(shapeStatutModule, 0, 0);
    detail->addWidget(lblDetailModule, 0, 1);
    detail->addWidget(lblProfesseursModule, 1, 1);
    detail->addWidget(memDetailModule, 2, 0, 1, 2);
    detail->setColumnStretch(1, 1);
    if (modules) {
        // Inserting at the grid's own index puts the bar just above it and moves the grid down by
        // one. The positions for the detail panel are therefore looked up after this step: with
        // the grid first at 0, the bar takes 0, the grid 1, and a detail without a title goes to
        // 2.
        modules->insertWidget(modules->indexOf(grdModule), barre);
        // Under the detail's title when the supplement gave it one.
        const int titre = PanDetailModuleTitre ? modules->indexOf(PanDetailModuleTitre) : -1;
        modules->insertWidget(titre >= 0 ? titre + 1 : modules->indexOf(grdModule) + 1, PanDetailModule);
    }
    grdModule->verticalHeader()->hide();

    grdModule->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdModule, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // Runs before the menu opens, so that its items can be brought up to date for this
        // display.
        popBulletinElevePopup();
        popBulletinEleve->popup(grdModule->viewport()->mapToGlobal(p));
    });
    // Qt ticks the item itself: the click only rebuilds.
    connect(mnuAfficherlesdates, &QAction::triggered, this, [this] {
        // setChecked does not emit clicked, so aligning the button here does not come back through
        // btnAfficheDateClick and flip the menu item a second time.
        btnAfficheDate->setChecked(mnuAfficherlesdates->isChecked());
        if (EleveCourant)
            AfficheModules(EleveCourant);
    });
    connect(btnAfficheDate, &QToolButton::clicked, this, &TFrmBulletinEleve::btnAfficheDateClick);

    // The null slot removes every connection from this signal to the window, so that
    // btnEngagementClick is the only one of its slots left to answer the click.
    disconnect(btnEngagement, &QToolButton::clicked, this, nullptr);
    connect(btnEngagement, &QToolButton::clicked, this, &TFrmBulletinEleve::btnEngagementClick);
    memEngagement->setReadOnly(false);
    memEngagement->installEventFilter(new TFiltreModules(this));

    // The grid passes row then column while the window's methods take column then row; the
    // arguments are swapped here and in the two callbacks below. The text is passed by reference
    // because the handler may replace what was typed with its normalised form.
    grdModule->setCommitHandler([this](int row, int col, QString &texte) {
        // Nothing thrown may cross the editor's close.
        try {
            return grdModuleCellEdited(col, row, texte);
        } catch (const Exception &e) {
            ShowError(e.Message());
            return false;
        }
    });
    grdModule->setCellAttributesCallback(
        [this](int row, int col, TCellAttributes &a) { grdModuleChangeCellAttributes(col, row, a); });
    grdModule->setCellOverlayCallback(
        [this](QPainter &p, const QRect &rect, int row, int col) { grdModuleDrawCell(p, rect, col, row); });
    // When nothing is current the index is invalid and gives -1 for both row and column, which
    // grdModuleSelectCell takes as a request to empty the detail.
    connect(grdModule->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &courant) { grdModuleSelectCell(courant.column(), courant.row()); });
}

TReglesModules TFrmBulletinEleve::ReglesModules() const
{
    // Built anew at each call from the menu item, the global parameters and the displayed report
    // card. Dates must agree with the columns now in the grid, since it decides how a column
    // number becomes a module number. Without a report card or model, TypeTotal is 0.
    TReglesModules r;
    const TModeleBulletin *modele = BulletinAffiche ? BulletinAffiche->GetModeleBulletin() : nullptr;
    r.TypeTotal = modele ? modele->TYPE_TOTAL : 0;
    r.Dates = mnuAfficherlesdates->isChecked();
    r.TravailJournalier = GlobalParams.MOD_TOLVIR;
    r.ComptageEvaluations = ComptageEvaluationsModules();
    r.CodesLettres = AffichageModulesEcole;
    return r;
}

void TFrmBulletinEleve::AfficheModules(TEleve *eleve)
{
    // The data comes from BulletinAffiche, not from the argument, so the right report card must be
    // set before the call.
    Q_UNUSED(eleve);
    btnAfficheDate->setToolTip(HintDateModules);
    btnAfficheDate->setChecked(mnuAfficherlesdates->isChecked());
    // Done even without a report card, so the previous pupil's rows and detail do not stay on
    // screen.
    InitGrilleModules();
    if (!BulletinAffiche)
        return;
    try {
        RemplitGrilleModules();
    } catch (const Exception &e) {
        // A fill that stopped halfway is wiped rather than shown as if it were complete.
        grdModule->clearCells();
        ShowError(e.Message());
    }
}

void TFrmBulletinEleve::mnuAfficherlesdatesClick()
{
    // Called from code, setChecked emits toggled but not triggered, so the handler connected to
    // triggered does not run and the rebuild has to be asked for here.
    mnuAfficherlesdates->setChecked(!mnuAfficherlesdates->isChecked());
    if (EleveCourant)
        AfficheModules(EleveCourant);
}

void TFrmBulletinEleve::btnAfficheDateClick()
{
    mnuAfficherlesdatesClick();
    // Qt has already flipped the checkable button on the click. AfficheModules realigns it with
    // the menu item, but only when there is a pupil; this line covers the other case.
    btnAfficheDate->setChecked(mnuAfficherlesdates->isChecked());
}

void TFrmBulletinEleve::InitGrilleModules()
{
    const TReglesModules regles = ReglesModules();
    TStringGrid *g = grdModule;
    g->beginUpdate();
    StyleGrilleSaisie(g);
    g->clearCells();
    g->clearColumns();
    // A provisional count; RemplitGrilleModules sets the real one when there are subjects to show.
    g->setRowCount(2);
    g->horizontalHeader()->setFixedHeight(regles.Dates ? 46 : 56);

    const int labels = g->addColumn(QStringLiteral("LIBELLE"), QStringLiteral("Matières"), 180);
    g->setColumnTitleColour(labels, kLavandeModule);
    g->setColumnTitleRaised(labels, false);
    g->setColumnTitleAlignment(labels, Qt::AlignCenter);
    g->setColumnAlignment(labels, Qt::AlignLeft | Qt::AlignVCenter);
    g->setColumnReadOnly(labels, true);

    const int largeurDate = regles.TravailJournalier ? 42 : 58;
    // Columns are laid out for the greatest number of modules the parameters allow;
    // RemplitGrilleModules then cuts them down to what the subjects need.
    const int modules = NombreModulesMax(GlobalParams.MODUL_MAX);
    for (int m = 1; m <= modules; ++m) {
        const int titre = g->addHeading(QStringLiteral("Module ") + QString::number(m), kLavandeModule, true);
        QList<int> colonnes;
        // With dates shown, module m takes two columns, the date at 2m - 1 and the result at 2m:
        // module 3 has its date in column 5 and its result in column 6. Without dates, module m is
        // column m. Both columns share the same kind, so only EstColonneDate tells them apart, and
        // grdModuleCellEdited repeats this arithmetic when it writes back.
        if (regles.Dates)
            colonnes << g->addColumn(kColonneModule, TitreColonneDate(regles), largeurDate);
        colonnes << g->addColumn(kColonneModule, TitreColonneResultat(regles), 42);
        for (int c : std::as_const(colonnes)) {
            g->attachColumn(c, titre);
            g->setColumnTitleColour(c, kLavandeModule);
            g->setColumnTitleRaised(c, true);
            g->setColumnTitleAlignment(c, Qt::AlignCenter);
            g->setColumnAlignment(c, Qt::AlignCenter);
        }
    }
    g->endUpdate();
    PanDetailModule->show();
    // Out-of-range indices empty the detail panel, which might still describe a cell that has just
    // been removed.
    grdModuleSelectCell(-1, -1);
}

void TFrmBulletinEleve::RemplitGrilleModules()
{
    TStringGrid *g = grdModule;
    const TReglesModules regles = ReglesModules();
    TBulletinElevePeriodes *periodes = BulletinAffiche->GetPeriodes();
    if (periodes->Count() == 0)
        return;
    // A first period without subject lines gets them created or refreshed once, then the list is
    // read again below. If that fails, the message is shown and the laid-out grid stays unfilled.
    if (periodes->GetItem(0)->GetMatieres()->Count() == 0) {
        try {
            BulletinAffiche->MetAJourMatieres();
        } catch (const Exception &e) {
            ShowError(e.Message());
            return;
        }
    }
    TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
    QList<TBulletinEleveMatiere *> evaluees;
    int seuilMax = 0;
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *l = lignes->GetItem(i);
        // Lines without a class subject, or whose subject is not evaluated, get no row. The
        // largest SEUIL among the kept ones decides how many module columns remain.
        if (l->MatiereClasse && l->MatiereClasse->IsEvaluee()) {
            evaluees << l;
            seuilMax = std::max(seuilMax, l->MatiereClasse->SEUIL);
        }
    }

    g->beginUpdate();
    g->setColumnCount(
        ColonnesModulesGardees(seuilMax, NombreModulesMax(GlobalParams.MODUL_MAX), regles.Dates));
    // At least one row is kept even with no evaluated subject. That row carries no object in
    // column 0, which the handlers treat as an empty row.
    g->setRowCount(std::max<int>(1, int(evaluees.size())));
    for (int r = 0; r < evaluees.size(); ++r) {
        TBulletinEleveMatiere *l = evaluees.at(r);
        g->setCellText(r, 0, l->GetLibelleMatiere());
        PoseObjetModule(g, r, 0, l);
        // The labels take no selection: the detail follows the module cells.
        g->setCellFlags(r, 0, Qt::ItemIsEnabled);
        TBulletinEleveMatiereModules *resultats = l->GetModules();
        for (int c = 1; c < g->columnCount(); ++c) {
            // Null when nothing is stored for that module: the cell stays blank and without an
            // object, and grdModuleCellEdited creates the result on the first entry.
            TBulletinEleveMatiereModule *m = resultats->GetByNum(ModuleDeColonne(c, regles.Dates));
            if (!m)
                continue;
            QString texte;
            if (EstColonneDate(c, regles.Dates)) {
                // The date column shows one thing at a time: the evaluation count wins over the
                // daily work, and the date itself appears only when neither rule is on.
                if (regles.ComptageEvaluations)
                    m->GetEvaluationsTexte(texte);
                else if (regles.TravailJournalier)
                    texte = m->TRAVAIL_JOURNALIER;
                else
                    texte = DateModuleTexte(m->DATE_OBT);
            } else {
                texte = m->POURCENTAGE;
            }
            g->setCellText(r, c, texte);
            PoseObjetModule(g, r, c, m);
        }
    }

    // These columns are added after the fill loop and the column cut, since the loop treats each
    // column from 1 onwards as a module column.
    if (ModeDeliberation) {
        const int total = g->addColumn(kColonneTotal, QStringLiteral("%"), 42);
        g->attachColumn(total, g->addHeading(QStringLiteral("Total"), kLavandeModule, true));
        g->setColumnReadOnly(total, true);
        g->setColumnBackground(total, QColor(0xFA, 0xFA, 0xFA));
        g->setColumnForeground(total, CouleurTexteFerme);
        g->setColumnAlignment(total, Qt::AlignCenter);
        if (GlobalParams.MODUL_TEND > 0) {
            const int tendance = g->addHeading(QStringLiteral("Tendance"), kLavandeModule, true);
            const int t1 = g->addColumn(kColonneTendance1, QStringLiteral("1"), 30);
            const int t2 = g->addColumn(kColonneTendance2, QStringLiteral("2"), 30);
            g->attachColumn(t1, tendance);
            g->attachColumn(t2, tendance);
            // Only the first tendency is typed in; the second is worked out by LettreTendance2 and
            // stays read-only.
            g->setColumnReadOnly(t1, false);
            g->setColumnAlignment(t1, Qt::AlignCenter);
            g->setColumnReadOnly(t2, true);
            g->setColumnAlignment(t2, Qt::AlignCenter);
            for (int r = 0; r < evaluees.size(); ++r) {
                g->setCellText(r, t1, evaluees.at(r)->TENDANCE);
                g->setCellText(r, t2, LettreTendance2(evaluees.at(r)));
            }
        }
        // The tendency columns exist only when MODUL_TEND is positive; a column that is not found
        // gives a negative index and is skipped.
        for (int c : {g->findColumn(kColonneTotal), g->findColumn(kColonneTendance1),
                      g->findColumn(kColonneTendance2)})
            if (c >= 0)
                g->setColumnTitleColour(c, kLavandeModule);
    }
    g->endUpdate();
    ActualiseTotauxModules();
    // Making a cell current also fills the detail panel through the selection signal. Column 0 is
    // left out because the labels cannot be selected.
    if (!evaluees.isEmpty() && g->columnCount() > 1)
        g->setCurrentCell(0, 1);
}

QString TFrmBulletinEleve::LettreTendance2(TBulletinEleveMatiere *ligne) const
{
    const int type = ligne->MatiereClasse ? ligne->MatiereClasse->TYPE_MATIERE : 0;
    QString lettre;
    // Subject types 8 and 9 take a letter computed for the whole report card; the other types, or
    // a missing report card, fall back on the line's own TENDANCE.
    if (BulletinAffiche && type == 8)
        BulletinAffiche->GetLettreGlobale8(lettre);
    else if (BulletinAffiche && type == 9)
        BulletinAffiche->GetLettreGlobale9(lettre);
    else
        lettre = ligne->TENDANCE;
    return lettre;
}

void TFrmBulletinEleve::ActualiseTotauxModules()
{
    const int total = grdModule->findColumn(kColonneTotal);
    // Outside deliberation there is no total column, so callers may refresh the totals without
    // testing the mode first.
    if (total < 0)
        return;
    for (int r = 0; r < grdModule->rowCount(); ++r) {
        auto *l = ObjetCelluleModule<TBulletinEleveMatiere>(grdModule, r, 0);
        QString texte;
        // A row without a line object keeps the empty text, which also wipes any total shown there
        // before.
        if (l)
            l->GetModules()->GetMoyenneTexte(texte);
        grdModule->setCellText(r, total, texte);
    }
}

bool TFrmBulletinEleve::grdModuleCellEdited(int col, int row, QString &texte)
{
    if (!BulletinAffiche || col < 1)
        return false;
    auto *ligne = ObjetCelluleModule<TBulletinEleveMatiere>(grdModule, row, 0);
    // The filler row of an empty grid: the entry is dropped without a message and nothing is
    // saved.
    if (!ligne) {
        texte.clear();
        return true;
    }
    const QString genre = grdModule->columnKind(col);
    // Blanks only the displayed text and brings the user back to the cell; the stored value and
    // the object attached to the cell are untouched.
    const auto refuse = [&](const QString &message) {
        ShowWarning(message);
        grdModule->setCellText(row, col, QString());
        grdModule->setCurrentCell(row, col);
        return false;
    };

    if (genre == kColonneTendance1) {
        const TSaisieModule s = ValideTendanceModule(texte);
        if (!s.Acceptee)
            return refuse(s.Message);
        // An unchanged letter is accepted before the rights are checked, so leaving the cell as it
        // was neither asks for a right nor writes anything.
        if (s.Texte == ligne->TENDANCE) {
            texte = s.Texte;
            return true;
        }
        if (!DroitModification())
            return false;
        const QString avant = ligne->TENDANCE;
        const TObjectState etat = ligne->State;
        TBulletinEleveMatieres *lignes = ligne->Periode->GetMatieres();
        ligne->TENDANCE = s.Texte;
        try {
            lignes->Add(ligne);
            lignes->Save();
        } catch (const Exception &e) {
            // The pending query edit is cancelled first, then the letter and the state go back, so
            // the line in memory matches what it was before the entry.
            AnnuleEditionModule(lignes);
            ligne->TENDANCE = avant;
            ligne->State = etat;
            ShowError(e.Message());
            return false;
        }
        texte = s.Texte;
        const int t2 = grdModule->findColumn(kColonneTendance2);
        // The second letter follows TENDANCE for most subject types, so it is worked out again
        // after a save.
        if (t2 >= 0)
            grdModule->setCellText(row, t2, LettreTendance2(ligne));
        // The move waits for the event loop so that the editor can close first. The grid is the
        // timer's context, so the call is dropped if the grid is destroyed meanwhile.
        if (col + 1 < grdModule->columnCount())
            QTimer::singleShot(0, grdModule, [g = grdModule, row, col] { g->setCurrentCell(row, col + 1); });
        return true;
    }
    if (genre != kColonneModule)
        return false;

    const TReglesModules regles = ReglesModules();
    const int numero = ModuleDeColonne(col, regles.Dates);
    // Without a school both year bounds are null dates, and the validation receives them as such.
    const QDate debut = Ecole ? Ecole->GetDateDebutAnnee().ToDate() : QDate();
    const QDate fin = Ecole ? Ecole->GetDateFinAnnee().ToDate() : QDate();
    // Checked before anything is touched: a refusal keeps what is stored.
    const TSaisieModule s = ValideSaisieModule(regles, col, texte, debut, fin, Clock::Today().ToDate());
    if (!s.Acceptee)
        return refuse(s.Message);

    TBulletinEleveMatiereModules *resultats = ligne->GetModules();
    TBulletinEleveMatiereModule *m = resultats->GetByNum(numero);
    // Only an empty entry on a missing result stops here. An empty entry over a stored result goes
    // on, so that clearing a cell is saved too.
    if (!m && s.Texte.isEmpty() && s.Date.IsZero() && s.Totales == 0) {
        // Nothing typed where nothing is stored.
        texte.clear();
        return true;
    }
    // Asked before anything is created or changed, so a refusal leaves nothing to undo or free.
    if (!DroitModification())
        return false;
    const bool nouveau = !m;
    if (nouveau) {
        m = new TBulletinEleveMatiereModule;
        m->MODULE_NUM = numero;
    }
    const TCopieModule copie(*m);
    AppliqueSaisieModule(*m, s);
    // A new result, or a change of the result itself, resets the encoding date; editing the date
    // column of an existing result keeps the one it has.
    if (nouveau || s.Champ == TChampModule::Resultat)
        m->DATE_ENCODAGE = TDateTime(); // the server's time at the save
    try {
        resultats->Add(m);
        resultats->Save();
    } catch (const Exception &e) {
        AnnuleEditionModule(resultats);
        if (nouveau) {
            // Taken out of the list before it is deleted, so the list keeps no pointer to freed
            // memory. The cells do not hold it yet, as they are linked only after a successful
            // save.
            resultats->Remove(m);
            delete m;
        } else {
            copie.Remet(*m);
        }
        ShowError(e.Message());
        return false;
    }

    // The reverse of ModuleDeColonne: for module 3 with dates this gives 6 for the result and 5
    // for the date; without dates it gives 3 and no date column.
    const int colonneResultat = regles.Dates ? 2 * numero : numero;
    const int colonneDate = regles.Dates ? colonneResultat - 1 : -1;
    // Both cells of the module share one object. A newly created result must be attached here, or
    // the colours, the remark mark and the detail would still see an empty module.
    PoseObjetModule(grdModule, row, colonneResultat, m);
    if (colonneDate >= 0)
        PoseObjetModule(grdModule, row, colonneDate, m);
    texte = s.Texte;
    // Entering a result can change what its neighbouring date cell shows. Under total type 18 a
    // listed code brings up the evaluation text; otherwise a stored date is shown unless daily
    // work takes its place. With nothing to show, the neighbour keeps its text.
    if (s.Champ == TChampModule::Resultat && colonneDate >= 0) {
        static const QStringList codesCouleur{QStringLiteral("V"), QStringLiteral("J"), QStringLiteral("O"),
                                              QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("NC")};
        QString date;
        if (regles.TypeTotal == 18 && codesCouleur.contains(m->POURCENTAGE))
            m->GetEvaluationsTexte(date);
        else if (!regles.TravailJournalier && !m->DATE_OBT.IsZero())
            date = DateModuleTexte(m->DATE_OBT);
        if (!date.isEmpty())
            grdModule->setCellText(row, colonneDate, date);
    }
    // The average depends on the result just saved, so totals and overall results are both
    // refreshed.
    ActualiseTotauxModules();
    AfficheResultats(BulletinAffiche);
    // The detail of the cell then current, once the editor has closed.
    QTimer::singleShot(0, this,
                       [this] { grdModuleSelectCell(grdModule->currentColumn(), grdModule->currentRow()); });
    return true;
}

void TFrmBulletinEleve::grdModuleChangeCellAttributes(int col, int row, TCellAttributes &a)
{
    TStringGrid *g = grdModule;
    if (col == 0) {
        a.background = kBleuVioletModule;
        a.foreground = Qt::white;
        a.raised = true;
        return;
    }
    auto *ligne = ObjetCelluleModule<TBulletinEleveMatiere>(g, row, 0);
    const QString genre = g->columnKind(col);
    if (genre == kColonneTotal) {
        a.foreground = Qt::black;
        // The filler row has no line and therefore gets white, never the failure colour.
        a.background = ligne && ligne->IsEchecAnnuel() ? QColor(0xFF, 0x91, 0x91) : QColor(Qt::white);
        return;
    }
    if (genre == kColonneTendance1 || genre == kColonneTendance2) {
        // The first letter is read from the line, the second from the cell, because
        // LettreTendance2 may have taken it from the report card as a whole.
        const QString lettre =
            genre == kColonneTendance1 ? (ligne ? ligne->TENDANCE : QString()) : g->cellText(row, col);
        const QColor c = CouleurTendance(lettre);
        a.foreground = Qt::black;
        // For a letter without a colour, the first tendency is forced to white while the second
        // keeps the background it came with.
        if (c.isValid())
            a.background = c;
        else if (genre == kColonneTendance1)
            a.background = Qt::white;
        return;
    }
    if (genre != kColonneModule)
        return;
    const TReglesModules regles = ReglesModules();
    const int numero = ModuleDeColonne(col, regles.Dates);
    // Columns run as far as the subject with the largest SEUIL, so subjects with a lower one have
    // surplus cells. With SEUIL 2 in a grid of four modules, modules 3 and 4 are flagged.
    const bool horsSeuil = ligne && ligne->MatiereClasse && numero > ligne->MatiereClasse->SEUIL;
    const TApparenceModule apparence =
        ApparenceCelluleModule(regles, ObjetCelluleModule<TBulletinEleveMatiereModule>(g, row, col),
                               EstColonneDate(col, regles.Dates), g->cellText(row, col), horsSeuil);
    // An invalid colour means no opinion and leaves the grid's default, whereas the bold flag is
    // set either way.
    if (apparence.Fond.isValid())
        a.background = apparence.Fond;
    if (apparence.Texte.isValid())
        a.foreground = apparence.Texte;
    a.font.setBold(apparence.Gras);
}

void TFrmBulletinEleve::grdModuleDrawCell(QPainter &canvas, const QRect &rect, int col, int row)
{
    if (col < 1 || grdModule->columnKind(col) != kColonneModule)
        return;
    const auto *m = ObjetCelluleModule<TBulletinEleveMatiereModule>(grdModule, row, col);
    // The date and result cells hold the same object, so without the column test a remark would be
    // marked twice. A remark made only of spaces does not count.
    if (m && !m->REMARQUES.trimmed().isEmpty() && !EstColonneDate(col, mnuAfficherlesdates->isChecked()))
        DrawGridCornerTriangle(canvas, rect, Qt::red);
}

void TFrmBulletinEleve::grdModuleSelectCell(int col, int row)
{
    lblDetailModule->clear();
    lblProfesseursModule->clear();
    memDetailModule->clear();
    QPalette palette = shapeStatutModule->palette();
    palette.setColor(QPalette::Window, kLavandeModule);
    // Everything was emptied above, so returning here leaves a blank panel with the neutral
    // colour. Both (-1, -1) and a position beyond a rebuilt grid end up here.
    if (col < 1 || row < 0 || row >= grdModule->rowCount() || col >= grdModule->columnCount()) {
        shapeStatutModule->setPalette(palette);
        return;
    }
    auto *ligne = ObjetCelluleModule<TBulletinEleveMatiere>(grdModule, row, 0);
    auto *m = ObjetCelluleModule<TBulletinEleveMatiereModule>(grdModule, row, col);
    // Total and tendency cells carry no module object, nor do modules without a stored result, so
    // the detail stays blank for them.
    if (ligne && m) {
        QString titre = ligne->GetLibelleMatiere() + QStringLiteral(" - ") + QStringLiteral("Module n°") +
                        QString::number(m->MODULE_NUM);
        memDetailModule->setPlainText(QStringLiteral("Commentaire : ") + m->REMARQUES);
        QString professeurs;
        ligne->GetProfesseurs(professeurs);
        lblProfesseursModule->setText(professeurs);
        palette.setColor(QPalette::Window, m->IsEchec() ? QColor(Qt::red) : QColor(0x00, 0xCE, 0x00));
        // When evaluations are counted, the code's own colour replaces the red or green just
        // chosen. The count joins the title only when the total is above zero.
        if (ComptageEvaluationsModules()) {
            palette.setColor(QPalette::Window, CouleurFondCodeModule(m->POURCENTAGE, false));
            if (m->EVALUATION_TOTALE > 0) {
                QString compte;
                m->GetEvaluationsTexte(compte);
                titre += QStringLiteral(" -  ") + QStringLiteral("Total d'évaluations : ") + compte;
            }
        }
        lblDetailModule->setText(titre);
    }
    shapeStatutModule->setPalette(palette);
}

// ---------------------------------------------------------------- engagement

void TFrmBulletinEleve::btnEngagementClick()
{
    PanEngagement->raise();
    AjusteSupplement();
}

void TFrmBulletinEleve::memEngagementExit()
{
    TBulletinElevePeriode *periode = PeriodeCommunication();
    if (!periode || !BulletinAffiche)
        return;
    const QString stocke = periode->ENGAGEMENT;
    const QString texte = memEngagement->toPlainText();
    // Also stops a second save: after Enter has stored the text, losing the focus finds both texts
    // equal and returns.
    if (texte == stocke)
        return;
    if (!DroitModification()) {
        memEngagement->setPlainText(stocke);
        return;
    }
    periode->ENGAGEMENT = texte;
    // Two things are put back on failure: the callback restores the period's field, and this
    // method then restores the memo. The callback holds its own copy of the old text.
    if (!SauvePeriode(periode, [periode, stocke] { periode->ENGAGEMENT = stocke; }))
        memEngagement->setPlainText(stocke);
}

void TFrmBulletinEleve::memEngagementKeyDown(int key)
{
    if (key == 13)
        memEngagementExit();
}
