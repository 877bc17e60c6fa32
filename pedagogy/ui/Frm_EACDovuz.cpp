/*
 * Shows and edits one pupil's results in two grids: answers and dates per unit, and company marks
 * per criterion and period. A selection message from the main window leads to SelectionneEleve,
 * which fills both grids from the pupil's stored rows and shows or hides each panel according to
 * the pupil's model. A typed cell goes through its grid's commit handler, which validates it,
 * stores it and hands back the text to display through its reference argument. With no current
 * pupil both handlers refuse the entry before storing anything. FormShow has to run once before
 * the first selection, because it hides both panels.
 */
#include "pedagogy/ui/Frm_EACDovuz.h"

#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/ListRoutines.h"
#include "core/ui/StringGrid.h"
#include "internships/Class_EvaluationsStages.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/GrilleUAA.h"
#include "pedagogy/ui/Frm_Epreuve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Windows colours (0x00BBGGRR): 15395562 the answer captions' grey, 16764108
// the light blue of the heading row.
const QColor kGrisLegende(0xEA, 0xEA, 0xEA);
// The bytes are in reverse order compared with QColor: 16764108 is 0xFFCCCC, so blue is FF and red
// and green are CC.
const QColor kBleuTitre(0xCC, 0xCC, 0xFF);
constexpr int kLigneReponse = 1;
constexpr int kLigneDate = 2;
// Zero-based like the two constants above, but for the company grid; it shares the value 2 with
// kLigneDate without being related to it.
constexpr int kLigneTitreEntreprise = 2; // the third criteria row

// Returns its argument with its own type, so a widget can be created, named and assigned in one
// expression.
template <class T> T *NommeEAC(T *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

} // namespace

// Builds both grids empty and installs their callbacks; the criteria labels and the hiding of the
// panels wait for FormShow.
TFrmEACDovuz::TFrmEACDovuz(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmEACDovuz"));
    auto *racine = new QVBoxLayout(this);
    lblTitre = NommeEAC(new QLabel(QStringLiteral("Evaluations qualifiantes"), this), "lblTitre");
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 4);
    lblTitre->setFont(titre);
    racine->addWidget(lblTitre);

    lblInformation = NommeEAC(new QLabel(QStringLiteral("Information"), this), "lblInformation");
    lblSelection = NommeEAC(
        new QLabel(QStringLiteral("Veuillez sélectionner un élève concerné dans l'arborescence"), this),
        "lblSelection");
    racine->addWidget(lblInformation);
    racine->addWidget(lblSelection);

    panQualification =
        NommeEAC(new QGroupBox(QStringLiteral("Evaluation des épreuves"), this), "panQualification");
    auto *q = new QVBoxLayout(panQualification);
    grdEvaluationQualification = NommeEAC(new TStringGrid(3, GrilleUAA::kColonnesUnites, panQualification),
                                          "grdEvaluationQualification");
    q->addWidget(grdEvaluationQualification);
    racine->addWidget(panQualification);

    panEntreprise =
        NommeEAC(new QGroupBox(QStringLiteral("Evaluation en entreprise"), this), "panEntreprise");
    auto *e = new QVBoxLayout(panEntreprise);
    grdEvaluation =
        NommeEAC(new TStringGrid(8, 1 + GrilleUAA::kPeriodesEntreprise, panEntreprise), "grdEvaluation");
    e->addWidget(grdEvaluation);
    racine->addWidget(panEntreprise);
    racine->addStretch();
    for (TStringGrid *g : {grdEvaluationQualification, grdEvaluation})
        g->verticalHeader()->hide();

    // No pupil is known yet, so the columns are built with blank headings; ShowQualification
    // rebuilds them with the model's own.
    ConstruitGrilleUnites(QString());
    // Only row 0, the answer captions, is styled and locked here; the answer and date rows keep
    // the grid's defaults.
    grdEvaluationQualification->setCellAttributesCallback([](int row, int, TCellAttributes &a) {
        if (row != 0)
            return;
        a.background = kGrisLegende;
        a.font = QFont(QStringLiteral("Tahoma"), 7);
        a.alignment = Qt::AlignCenter;
        a.readOnly = true;
    });
    grdEvaluationQualification->setCommitHandler([this](int row, int col, QString &texte) {
        return grdEvaluationQualificationCellEdited(row, col, texte);
    });

    // The criterion column comes first, so that each period column's index equals its period
    // number. The display and the commit handler pass that index straight on as the period.
    grdEvaluation->clearColumns();
    grdEvaluation->addColumn(QStringLiteral("critere"), QStringLiteral("Comportement en entreprise"), 486);
    grdEvaluation->setColumnReadOnly(0, true);
    for (int p = 1; p <= GrilleUAA::kPeriodesEntreprise; ++p) {
        const int c = grdEvaluation->addColumn(QStringLiteral("periode"), QStringLiteral("TB-B-S-F-I"), 80);
        grdEvaluation->attachColumn(c, grdEvaluation->addHeading(QStringLiteral("Période %1").arg(p)));
        grdEvaluation->setColumnAlignment(c, Qt::AlignCenter);
    }
    grdEvaluation->setRowCount(8);
    for (int r = 0; r < grdEvaluation->rowCount(); ++r)
        grdEvaluation->setCellFlags(r, 0, Qt::ItemIsEnabled);
    // In the heading row the period cells get the same colour for text and background, so anything
    // written there stays invisible; column 0 keeps readable bold text.
    grdEvaluation->setCellAttributesCallback([](int row, int col, TCellAttributes &a) {
        if (row != kLigneTitreEntreprise)
            return;
        a.background = kBleuTitre;
        a.readOnly = true;
        if (col == 0)
            a.font.setBold(true);
        else
            a.foreground = kBleuTitre;
    });
    grdEvaluation->setCommitHandler(
        [this](int row, int col, QString &texte) { return grdEvaluationCellEdited(row, col, texte); });
    // Every row in sight, without scrolling.
    grdEvaluationQualification->setMinimumHeight(3 * 30 + 2 * 24 + 8);
    // The same value as the minimum, which fixes the height: 3 * 30 + 2 * 24 + 8 = 146 pixels. The
    // company grid below only gets a minimum, 296 pixels.
    grdEvaluationQualification->setMaximumHeight(3 * 30 + 2 * 24 + 8);
    grdEvaluation->setMinimumHeight(8 * 30 + 2 * 24 + 8);
}

// The information shows behind the panels: only when neither is shown.
void TFrmEACDovuz::AfficheInformation()
{
    // isHidden() reports an explicit hide, whereas isVisible() would also be false while the
    // parent is not yet on screen, and this can run before the window is shown.
    const bool aucun = panQualification->isHidden() && panEntreprise->isHidden();
    lblInformation->setVisible(aucun);
    lblSelection->setVisible(aucun);
}

void TFrmEACDovuz::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events recur whenever the window is hidden and shown again; the flag keeps a later one
    // from hiding the panels of the pupil on display.
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

void TFrmEACDovuz::FormShow()
{
    const QStringList libelles = GrilleUAA::LibellesCriteres();
    for (int r = 0; r < libelles.size(); ++r)
        grdEvaluation->setCellText(r, 0, libelles.at(r));
    panQualification->hide();
    panEntreprise->hide();
    AfficheInformation();
}

// Lays out two columns per unit, the answer then its remediation, under one shared heading. Unit 1
// takes columns 0 and 1, unit 3 columns 4 and 5; AfficheUnite relies on this order. A non-empty
// prefix is followed by the unit number.
void TFrmEACDovuz::ConstruitGrilleUnites(const QString &entete)
{
    TStringGrid *g = grdEvaluationQualification;
    g->beginUpdate();
    g->clearColumns();
    for (int u = 1; u <= GrilleUAA::kUnites; ++u) {
        const int h = g->addHeading(entete.isEmpty() ? QString() : entete + QString::number(u));
        g->attachColumn(g->addColumn(QStringLiteral("cote"), QString(), 65), h);
        g->attachColumn(g->addColumn(QStringLiteral("remediation"), QStringLiteral("R"), 65), h);
    }
    g->setRowCount(3);
    for (int c = 0; c < g->columnCount(); ++c) {
        // Enabled without the selectable or editable flag, so the captions look normal but cannot
        // be entered.
        g->setCellFlags(0, c, Qt::ItemIsEnabled);
        g->setColumnAlignment(c, Qt::AlignCenter);
    }
    g->endUpdate();
}

void TFrmEACDovuz::SelectionneEleve(TEleve *eleve)
{
    // The pupil is kept as a plain pointer and not owned here, so it must be replaced or cleared
    // before the object goes away.
    m_eleve = eleve;
    if (!eleve) {
        panQualification->hide();
        panEntreprise->hide();
        AfficheInformation();
        return;
    }
    try {
        ShowQualification(eleve);
        ShowCompanyEvaluation(eleve);
        // An earlier failed load may have left the panels disabled, so a successful one has to
        // enable them again.
        panQualification->setEnabled(true);
        panEntreprise->setEnabled(true);
    } catch (const Exception &e) {
        // The panels stay as they were, but they show another pupil's
        // results: nothing may be typed into them.
        m_eleve = nullptr;
        // Mode 0 makes the units handler refuse entries, as the null pupil already does for both
        // grids.
        m_mode = 0;
        panQualification->setEnabled(false);
        panEntreprise->setEnabled(false);
        ShowError(e.Message());
    }
    AfficheInformation();
}

// Sets m_modele and m_mode before any cell is drawn, since AfficheUnite reads the first and the
// commit handler the second. The columns are rebuilt even for a model without a visible grid; only
// then is the panel hidden and the filling skipped.
void TFrmEACDovuz::ShowQualification(TEleve *eleve)
{
    m_eleve = eleve;
    m_modele = GrilleUAA::ModeleEleve(*eleve);
    const GrilleUAA::TModeleGrille modele = GrilleUAA::ModeleGrille(m_modele);
    m_mode = modele.Mode;
    ConstruitGrilleUnites(modele.Entete);
    for (int c = 0; c < GrilleUAA::kColonnesUnites; ++c)
        grdEvaluationQualification->setCellText(0, c, modele.LigneReponses);
    if (!modele.Visible()) {
        panQualification->hide();
        return;
    }
    panQualification->show();
    // The -1 indexes and null pointer mean that no cell is being typed, so every value is written
    // directly to the grid.
    for (int u = 1; u <= GrilleUAA::kUnites; ++u)
        AfficheUnite(u, -1, -1, nullptr);
    grdEvaluationQualification->setCurrentCell(kLigneReponse, 0);
}

// The unit's two columns from the stored rows; the cell being typed takes its
// value through `texte`, since the grid writes it after the entry.
void TFrmEACDovuz::AfficheUnite(int unite, int colonneTapee, int ligneTapee, QString *texte)
{
    // The previous year's rows are fetched only for the model that uses them; otherwise Cellules
    // receives a null pointer.
    TEvaluationsQualifications *precedente = m_modele == GrilleUAA::kModeleAnneePrecedente
                                                 ? m_eleve->GetEvaluationsQualificationsPrecedentes()
                                                 : nullptr;
    const auto cellules = GrilleUAA::Cellules(m_eleve->GetEvaluationsQualifications(), precedente);
    // For unit 2 this covers columns 2 and 3. If the date in column 3 was typed, that one value
    // goes out through texte and the other three cells are written directly.
    for (int c = 2 * (unite - 1); c < 2 * unite; ++c) {
        const GrilleUAA::TCelluleUnite &cellule = cellules[c];
        const QString valeurs[] = {cellule.Reponse, cellule.Date};
        for (int i = 0; i < 2; ++i) {
            const int r = i == 0 ? kLigneReponse : kLigneDate;
            SetCellObject(grdEvaluationQualification, r, c, cellule.Ligne);
            if (texte && c == colonneTapee && r == ligneTapee)
                *texte = valeurs[i];
            else
                grdEvaluationQualification->setCellText(r, c, valeurs[i]);
        }
    }
}

// After a refused save: the pupil's rows read again and shown, the grids'
// columns kept (an editor may still be closing on them).
void TFrmEACDovuz::RelitEleve()
{
    // Both caches are dropped before anything is redrawn; otherwise the getters could hand back
    // the rows that the failed write had already altered.
    m_eleve->Cache.Release(TCacheEleve::EvaluationsQualifications);
    m_eleve->Cache.Release(TCacheEleve::EvaluationsStages);
    try {
        if (m_mode != 0)
            for (int u = 1; u <= GrilleUAA::kUnites; ++u)
                AfficheUnite(u, -1, -1, nullptr);
        ShowCompanyEvaluation(m_eleve);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Returns true only once the entry is stored. A refusal shows its message and leaves the stored
// rows alone; a database failure shows the error and has the pupil read again.
bool TFrmEACDovuz::grdEvaluationQualificationCellEdited(int row, int col, QString &texte)
{
    if (!m_eleve || m_mode == 0 || col < 0 || col >= GrilleUAA::kColonnesUnites ||
        (row != kLigneReponse && row != kLigneDate))
        return false;
    const int unite = GrilleUAA::UniteColonne(col);
    try {
        if (row == kLigneReponse) {
            // A missing optional means a refused answer, which is distinct from an accepted answer
            // holding an empty string.
            const std::optional<QString> reponse = GrilleUAA::ValideReponse(m_mode, texte);
            if (!reponse) {
                ShowInfo(GrilleUAA::MessageReponses(m_mode));
                return false;
            }
            GrilleUAA::EnregistreReponse(*m_eleve, unite, GrilleUAA::ColonneRemediation(col), *reponse);
        } else {
            TDateTime date;
            // The date is checked against the answer displayed in the same column, so an answer
            // has to be entered before its date. ValideDate fills the date variable through its
            // last argument.
            switch (GrilleUAA::ValideDate(m_mode, grdEvaluationQualification->cellText(kLigneReponse, col),
                                          texte, GrilleUAA::FinAnneeEleve(*m_eleve), date)) {
            case GrilleUAA::TRefusDate::SansReponse:
                ShowInfo(GrilleUAA::MessageDateSansReponse(m_mode));
                return false;
            case GrilleUAA::TRefusDate::Incorrecte:
                ShowInfo(GrilleUAA::MessageDateIncorrecte());
                return false;
            case GrilleUAA::TRefusDate::Aucun:
                break;
            }
            // Unlike the answer, the date is stored for the unit without saying which of its two
            // columns was typed in.
            GrilleUAA::EnregistreDate(*m_eleve, unite, date);
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
        RelitEleve();
        return false;
    }
    // Redraws both columns from the stored rows, so the typed cell ends up with the stored form of
    // the value rather than the raw text.
    AfficheUnite(unite, col, row, &texte);
    return true;
}

void TFrmEACDovuz::ShowCompanyEvaluation(TEleve *eleve)
{
    m_eleve = eleve;
    // Fetched before the cells are cleared, so a failure here leaves the grid's contents
    // untouched.
    TEvaluationsStages *stages = eleve->GetEvaluationsStages();
    for (int r = 0; r < 8; ++r)
        for (int c = 1; c <= GrilleUAA::kPeriodesEntreprise; ++c) {
            grdEvaluation->setCellText(r, c, QString());
            SetCellObject(grdEvaluation, r, c, nullptr);
        }
    for (int r = 0; r < 8; ++r) {
        // CritereLigne counts rows from 1, hence r + 1, and gives 0 for a row that holds no
        // criterion; such rows keep the blanks set above.
        const int critere = GrilleUAA::CritereLigne(r + 1);
        if (critere == 0)
            continue;
        for (int c = 1; c <= GrilleUAA::kPeriodesEntreprise; ++c) {
            // No stored row for this period and criterion gives a null pointer, shown as an empty
            // cell without an object.
            TEvaluationStage *ligne = stages->Find(c, critere);
            grdEvaluation->setCellText(r, c, ligne ? ligne->COTE : QString());
            SetCellObject(grdEvaluation, r, c, ligne);
        }
    }
    // The grid is filled whatever the model; only the panel's visibility depends on it.
    panEntreprise->setVisible(GrilleUAA::EvaluationEntreprise(GrilleUAA::ModeleEleve(*eleve)));
}

// The column is the period and the row gives the criterion, so the heading row and the label
// column are refused at once.
bool TFrmEACDovuz::grdEvaluationCellEdited(int row, int col, QString &texte)
{
    const int critere = GrilleUAA::CritereLigne(row + 1);
    if (!m_eleve || critere == 0 || col < 1 || col > GrilleUAA::kPeriodesEntreprise)
        return false;
    const std::optional<QString> cote = GrilleUAA::ValideCoteEntreprise(texte);
    if (!cote) {
        ShowInfo(GrilleUAA::MessageCotesEntreprise());
        return false;
    }
    try {
        // The row returned by the save becomes the cell's object, replacing the null left when
        // nothing was stored there before.
        SetCellObject(grdEvaluation, row, col,
                      GrilleUAA::EnregistreCoteEntreprise(*m_eleve, col, critere, *cote));
    } catch (const Exception &e) {
        ShowError(e.Message());
        RelitEleve();
        return false;
    }
    // The grid receives the validator's text, the same value that was saved, instead of what was
    // typed.
    texte = *cote;
    return true;
}

void TFrmEACDovuz::customEvent(QEvent *event)
{
    // Custom events of other classes can arrive here too; the cast gives null for them and they go
    // on to the base class.
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (m && static_cast<int>(event->type()) == MSG_ELEVE_SELECTIONNE) {
        // The message can come before the first show event. Initialising now and setting the flag
        // keeps that later event from hiding the panels just filled.
        if (!m_montre) {
            m_montre = true;
            FormShow();
        }
        SelectionneEleve(m->WParamAs<TEleve>());
        return;
    }
    if (m && static_cast<int>(event->type()) == MSG_ANNEE_CHANGEE) {
        // The year's objects go: the pupil with them.
        SelectionneEleve(nullptr);
        return;
    }
    QWidget::customEvent(event);
}

// --- the EAC button ----------------------------------------------------------------

bool GrilleQualificationActive()
{
    // Surrounding blanks are ignored for both accepted sources, but the first must match in case
    // as well while the second matches in any case.
    const QString source = GlobalParams.SRCINFELEV.trimmed();
    return source == QStringLiteral("Siel (spécialisé)") ||
           source.compare(QStringLiteral("Quio"), Qt::CaseInsensitive) == 0;
}

// Fills the shared hook table through a reference, so the assignments outlast this call; it has to
// run before the hooks are used.
void RegisterEACDovuzCommand()
{
    TEpreuveHooks &h = EpreuveHooks();
    h.GrilleQualification = &GrilleQualificationActive;
    h.OuvreEACDovuz = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmEACDovuz(parent); }, 0))
            return;
        // The docked form is fetched back from the main window and its type checked, since the
        // factory's result is not returned here.
        auto *f = qobject_cast<TFrmEACDovuz *>(main.DockedForm());
        if (!f)
            return;
        f->show();
        // A newly created window has no pupil, so the current selection is replayed to it after it
        // is shown.
        main.ReplaySelection();
    };
}
