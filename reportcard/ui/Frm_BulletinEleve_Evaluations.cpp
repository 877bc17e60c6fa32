// The "Evaluations" tab: which panel the pupil gets, and the integrated-test
// grid with its comment panel.

#include "reportcard/ui/Frm_BulletinEleve.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "reportcard/GrilleEvaluations.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Shows one pupil's evaluations as a grid and saves what is typed in it. AfficheEvaluations picks
// the view, InitGrilleEvaluation lays down an empty grid, and the Remplit helpers add subjects,
// tests and results. Cells carry object pointers under this role: the subject in column 0, the
// test definition in row 0 and, in the newer layout, the pupil's result in row 1. Icons, edits and
// the comment box find their objects through them, so m_dispositionEpreuves, m_grilleUQ and
// m_premiereLigneEvaluation must match what the grid holds. ConnecteEvaluations has to run first,
// as it creates the comment box and installs the callbacks.
constexpr int kRoleObjetEvaluation = Qt::UserRole;
constexpr int kColonnesEpreuves = 10;
const QColor kLavandeEvaluation(0xCC, 0xCC, 0xFF);
const QColor kBleuVioletEvaluation(0x99, 0x99, 0xFF);
const QColor kVertReussiteEpreuve(0xD7, 0xFF, 0xD7);
const QColor kRougeEchecEpreuve(0xFF, 0x66, 0x7D);

// Focus leaving the comment and Delete in the grid, without touching the
// window's own filter.
class TFiltreEvaluations : public QObject
{
public:
    // The window is the QObject parent, so it owns the filter and deletes it with its other
    // children.
    TFiltreEvaluations(TFrmBulletinEleve *fiche) : QObject(fiche), m_fiche(fiche) {}

protected:
    // Leaving the comment box saves its text, and the event still reaches the box because the
    // answer is false. Delete in the grid is answered with true, so the grid does not handle the
    // same key again.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut && watched == m_fiche->memCommentaireEpreuve) {
            m_fiche->memCommentaireEpreuveExit();
        } else if (event->type() == QEvent::KeyPress && watched == m_fiche->grdEvaluation) {
            const auto *touche = static_cast<QKeyEvent *>(event);
            if (touche->key() == Qt::Key_Delete) {
                m_fiche->grdEvaluationKeyDown(touche->key());
                return true;
            }
        }
        return false;
    }

private:
    TFrmBulletinEleve *m_fiche;
};

// The stored value is a bare void pointer, so nothing checks T: the caller must ask for the exact
// type that was put in that cell. A cell without an object gives null, which callers use to
// recognise a column with no test or no result.
template <class T> T *ObjetCellule(const TStringGrid *grille, int row, int col)
{
    return static_cast<T *>(grille->cellData(row, col, kRoleObjetEvaluation).value<void *>());
}

// Stores the pointer without taking ownership. Null becomes an invalid QVariant, so the cell then
// reads like one that was given no object.
void PoseObjetEvaluation(TStringGrid *grille, int row, int col, void *objet)
{
    grille->setCellData(row, col, kRoleObjetEvaluation, objet ? QVariant::fromValue(objet) : QVariant());
}

QString DateEpreuveTexte(const TEpreuveIntegreeClasse *d)
{
    return d->DateEpreuve.IsZero() ? QString()
                                   : d->DateEpreuve.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
}

int NiveauClasseEvaluation(const TClasse *classe)
{
    // Level 0 stands for a pupil without a class, so callers need no null test of their own.
    return classe ? classe->Niveau : 0;
}

} // namespace

// Meant for a single call per window: a second one would create the comment widgets again and
// double the filter and the connection.
void TFrmBulletinEleve::ConnecteEvaluations()
{
    auto *l = new QVBoxLayout(PanCommentaireEvaluation);
    l->setContentsMargins(4, 2, 4, 2);
    lblCommentaireEpreuve = new QLabel(PanCommentaireEvaluation);
    lblCommentaireEpreuve->setObjectName(QStringLiteral("lblCommentaireEpreuve"));
    memCommentaireEpreuve = new QPlainTextEdit(PanCommentaireEvaluation);
    memCommentaireEpreuve->setObjectName(QStringLiteral("memCommentaireEpreuve"));
    l->addWidget(lblCommentaireEpreuve);
    l->addWidget(memCommentaireEpreuve, 1);

    auto *filtre = new TFiltreEvaluations(this);
    memCommentaireEpreuve->installEventFilter(filtre);
    grdEvaluation->installEventFilter(filtre);

    // texte is passed by reference so that the edit method can replace what was typed with its
    // normalised form; the returned bool says whether the edit is accepted.
    grdEvaluation->setCommitHandler(
        [this](int row, int col, QString &texte) { return grdEvaluationCellEdited(row, col, texte); });
    // Ticks and crosses are worked out on request, not stored. With three subjects the first
    // result row is 5, so rows 2 to 4 get an icon: the row gives the subject, the column gives the
    // definition. A column without a definition shows crosses.
    grdEvaluation->setCellImageCallback([this](int row, int col) -> QIcon {
        if (col < 1 || row < 2 || row >= m_premiereLigneEvaluation || !m_dispositionEpreuves)
            return {};
        TMatiere *matiere = ObjetCellule<TMatiere>(grdEvaluation, row, 0);
        if (!matiere)
            return {};
        auto *definition = ObjetCellule<TEpreuveIntegreeClasse>(grdEvaluation, 0, col);
        const bool couvre = definition && definition->HasMatiere(matiere);
        return imgQuio16().value(couvre ? ImagesPartagees::kCoche : ImagesPartagees::kCroix);
    });
    grdEvaluation->setCellAttributesCallback([this](int row, int col, TCellAttributes &a) {
        // The order of these tests matters. The qualification-unit grid styles all its cells
        // elsewhere, layout 3 hands over only the rows from m_premiereLigneEvaluation on, and
        // whatever is left shares the colours below.
        if (m_grilleUQ) {
            AttributsUnitesQualification(row, col, a);
            return;
        }
        if (m_dispositionEpreuves == 3 && row >= m_premiereLigneEvaluation) {
            CouleursMomentsCompetences(row, col, a);
            return;
        }
        const int derniere = grdEvaluation->rowCount() - 1;
        if (col == 0) {
            a.font.setBold(false);
            if (row <= 1) {
                a.background = kLavandeEvaluation;
                a.foreground = Qt::black;
                a.raised = true;
            } else if (row < m_premiereLigneEvaluation) {
                a.background = kBleuVioletEvaluation;
                a.foreground = Qt::white;
            } else {
                a.background = kLavandeEvaluation;
                a.foreground = Qt::black;
            }
            if (m_dispositionEpreuves && row == derniere && row >= m_premiereLigneEvaluation)
                a.font.setBold(true);
            return;
        }
        if (row >= 2 && row < m_premiereLigneEvaluation)
            a.alignment = Qt::AlignCenter;
        // The colour is read from the displayed text, so it follows an edit without extra state: R
        // or O gives green, E or N red, anything else, even an empty cell, white. The second row
        // test keeps a subject row from being taken for the last result row when nothing stands
        // under the subjects.
        if (m_dispositionEpreuves && row == derniere && row >= m_premiereLigneEvaluation) {
            const QString t = grdEvaluation->cellText(row, col);
            if (t == QLatin1String("R") || t == QLatin1String("O"))
                a.background = kVertReussiteEpreuve;
            else if (t == QLatin1String("E") || t == QLatin1String("N"))
                a.background = kRougeEchecEpreuve;
            else
                a.background = Qt::white;
        }
    });
    connect(grdEvaluation->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { AfficheDetailEvaluation(); });
    ConnecteUnitesQualification();
}

void TFrmBulletinEleve::VideGrilleEvaluation()
{
    // The state goes back to "no layout" before the cells are cleared, so a callback or a focus
    // change during the clearing finds no result to act on.
    m_dispositionEpreuves = 0;
    m_grilleUQ = false;
    grdEvaluation->clearCells();
    grdEvaluation->hide();
    PanCommentaireEvaluation->hide();
}

// Gathers what the choice of view depends on, then either hands the tab to another panel and
// returns, or builds the grid. A missing pupil, class or model counts as 0 in the context, so a
// view is still chosen.
void TFrmBulletinEleve::AfficheEvaluations(TEleve *eleve)
{
    TContexteVueEvaluation contexte;
    contexte.Niveau = NiveauClasseEvaluation(eleve ? eleve->Classe : nullptr);
    contexte.TypeEnseignement = eleve && eleve->Classe ? int(eleve->Classe->TypeEnseignement) : 0;
    // The loaded school's year wins; the global year serves when there is no school.
    contexte.AnneeScolaire = Ecole ? Ecole->AnneeScolaire : GlobalParams.ANNEE;
    TModeleBulletin *modele = BulletinAffiche ? BulletinAffiche->GetModeleBulletin() : nullptr;
    contexte.Modele = modele ? modele->Id : 0;
    contexte.VueProfesseur = VueProfesseur;
    const TVueEvaluation vue = ChoixVueEvaluation(contexte);

    // Reset before the switch, because the views that return early would otherwise leave the
    // previous pupil's layout active for the callbacks.
    m_dispositionEpreuves = 0;
    m_grilleUQ = false;
    PanComplementInfoEvaluation->hide();
    grdEvaluation->horizontalHeader()->setMinimumHeight(0);
    const auto cacheTout = [this] {
        grdEvaluation->hide();
        PanPIA->hide();
        PanDetailPIA->hide();
        PanPrimaire->hide();
        PanCommentaireEvaluation->hide();
    };
    switch (vue) {
    case TVueEvaluation::PlanApprentissage:
        grdEvaluation->hide();
        PanCommentaireEvaluation->hide();
        AffichePIA(eleve);
        if (VueProfesseur && PanSynthese->isVisible())
            PanSynthese->hide();
        return;
    case TVueEvaluation::Masquee:
        cacheTout();
        if (VueProfesseur && PanSynthese->isVisible() && !PanPIA->isVisible())
            PanSynthese->hide();
        return;
    case TVueEvaluation::UnitesQualification:
        cacheTout();
        AfficheVueUnitesQualification(eleve);
        return;
    default:
        break;
    }

    PanPIA->hide();
    PanPrimaire->hide();
    PanDetailPIA->hide();
    PanCommentaireEvaluation->hide();
    // The bare grid is built before the pupil's own is asked for, so a pupil without one still
    // gets the date and type rows over ten empty columns.
    InitGrilleEvaluation(eleve);
    TGrille *grille = eleve ? eleve->GetGrille() : nullptr;
    if (grille && vue == TVueEvaluation::EpreuvesAnciennes)
        AfficheEpreuvesIntegrees(grille);
    else if (grille && vue == TVueEvaluation::EpreuvesNouvelles)
        AfficheEpreuves(grille);
    else if (grille && vue == TVueEvaluation::MomentsCompetences)
        AfficheMomentsCompetences(grille);
    grdEvaluation->show();
}

void TFrmBulletinEleve::StyleGrilleSaisie(TStringGrid *g)
{
    g->setFont(QFont(QStringLiteral("Tahoma")));
    // Starts from the widget's present palette and changes only the selection colours, so the
    // others are kept.
    QPalette palette = g->palette();
    palette.setColor(QPalette::Highlight, QColor(0xFF, 0xFF, 0xCC));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    g->setPalette(palette);
}

// Leaves two header rows and eleven columns: 0 for labels, 1 to 10 for tests. The first result row
// is 2, meaning no subjects yet; the layout methods then move it down and may change the column
// count.
void TFrmBulletinEleve::InitGrilleEvaluation(TEleve *eleve)
{
    Q_UNUSED(eleve);
    m_dispositionEpreuves = 0;
    m_grilleUQ = false;
    m_premiereLigneEvaluation = 2;
    TStringGrid *g = grdEvaluation;
    g->beginUpdate();
    StyleGrilleSaisie(g);
    g->clearCells();
    g->setRowCount(2);
    g->setColumnCount(1 + kColonnesEpreuves);
    g->setHeaderText(0, QString());
    g->setColumnReadOnly(0, true);
    g->setColumnTitleColour(0, kLavandeEvaluation);
    g->setColumnTitleRaised(0, true);
    g->setColumnTitleAlignment(0, Qt::AlignCenter);
    g->setColumnAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    g->setColumnWidth(0, 180);
    for (int c = 1; c <= kColonnesEpreuves; ++c) {
        g->setHeaderText(c, QString::number(c));
        g->setColumnTitleColour(c, kLavandeEvaluation);
        g->setColumnTitleRaised(c, true);
        g->setColumnTitleAlignment(c, Qt::AlignCenter);
        g->setColumnAlignment(c, Qt::AlignCenter);
        g->setColumnReadOnly(c, false);
        g->setColumnWidth(c, 80);
    }
    g->setCellText(0, 0, QStringLiteral("Date"));
    g->setCellText(1, 0, QStringLiteral("Type d'évaluation"));
    // With the enabled flag alone, the date and type cells are for display and cannot be edited.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c <= kColonnesEpreuves; ++c)
            g->setCellFlags(r, c, Qt::ItemIsEnabled);
    g->endUpdate();
}

namespace {

// The subject rows and the rows under them; returns the first of those.
int RemplitLignesEpreuves(TStringGrid *g, TGrille *grille, const QStringList &libelles)
{
    const QList<TMatiere *> matieres = MatieresEpreuvesGrille(grille);
    // This row is the border the tab works with: everything above is display, everything from it
    // on is input. Three subjects and two labels give a border at 2 + 3 = 5 and 7 rows in all,
    // with the labels in rows 5 and 6.
    const int premiere = 2 + int(matieres.size());
    g->setRowCount(premiere + int(libelles.size()));
    for (int i = 0; i < matieres.size(); ++i) {
        g->setCellText(2 + i, 0, matieres.at(i)->LIBELLE_OFFICIEL);
        PoseObjetEvaluation(g, 2 + i, 0, matieres.at(i));
    }
    for (int i = 0; i < libelles.size(); ++i)
        g->setCellText(premiere + i, 0, libelles.at(i));
    // Runs over the actual column count, so the caller must set that count first.
    for (int r = 0; r < premiere; ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            g->setCellFlags(r, c, Qt::ItemIsEnabled);
    return premiere;
}

// One column per test in both layouts; only the newer one hangs the pupil's
// result on the kind's cell.
void RemplitColonnesEpreuves(TStringGrid *g, int premiereLigne, TGrille *grille,
                             TEpreuvesIntegrees *resultats, const QStringList &lignes, bool nouvelles)
{
    TEpreuvesIntegreesClasse *definitions = grille->GetEpreuvesIntegreesClasse();
    // Done before a cell is filled, so whatever it changes in the results shows up in the columns
    // below.
    if (resultats && definitions)
        resultats->RecupereCotesPrecedentes(definitions);
    for (int c = 1; c < g->columnCount(); ++c) {
        // Column c shows the test numbered c, not the c-th of the list. If tests 1 and 3 exist,
        // column 2 stays blank and carries no definition, which is why grdEvaluationCellEdited
        // refuses input there.
        TEpreuveIntegreeClasse *d = definitions ? definitions->FindByNum(c) : nullptr;
        if (!d)
            continue;
        g->setCellText(0, c, DateEpreuveTexte(d));
        PoseObjetEvaluation(g, 0, c, d);
        g->setCellText(1, c, LibelleTypeEvaluation(d->TypeEvaluation));
        TEpreuveIntegree *r = resultats ? resultats->FindByDefinition(d) : nullptr;
        if (!r)
            continue;
        for (int i = 0; i < lignes.size(); ++i) {
            // Called with an empty text just to learn which field belongs to line i. Edits ask the
            // same function, so display and input share one mapping of rows to fields.
            const TSaisieEpreuve champ = ValideSaisieEpreuve(nouvelles, i, QString());
            g->setCellText(premiereLigne + i, c, ValeurChampEpreuve(*r, champ.Champ, nouvelles));
        }
        // AfficheDetailEvaluation and memCommentaireEpreuveExit look for the result in row 1.
        if (nouvelles)
            PoseObjetEvaluation(g, 1, c, r);
    }
}

} // namespace

void TFrmBulletinEleve::AfficheEpreuvesIntegrees(TGrille *grille)
{
    const int niveau = NiveauClasseEvaluation(EleveCourant ? EleveCourant->Classe : nullptr);
    TModeleBulletin *modele = BulletinAffiche ? BulletinAffiche->GetModeleBulletin() : nullptr;
    TStringGrid *g = grdEvaluation;
    g->beginUpdate();
    // Set before the helpers run, since both loop over the column count.
    g->setColumnCount(ColonnesEpreuvesAnciennes(niveau, modele ? modele->Id : 0));
    m_premiereLigneEvaluation = RemplitLignesEpreuves(g, grille, LignesEpreuvesAnciennes());
    // Must be set before the current cell moves: that move can trigger AfficheDetailEvaluation,
    // which reads it.
    m_dispositionEpreuves = 1;
    RemplitColonnesEpreuves(g, m_premiereLigneEvaluation, grille, EleveCourant->GetEpreuvesIntegrees(),
                            LignesEpreuvesAnciennes(), false);
    g->endUpdate();
    g->setCurrentCell(m_premiereLigneEvaluation, 1);
}

// Follows the same path as AfficheEpreuvesIntegrees with the newer rows and layout 2, and adds the
// comment panel, which finds its record through the results attached to row 1.
void TFrmBulletinEleve::AfficheEpreuves(TGrille *grille)
{
    const int niveau = NiveauClasseEvaluation(EleveCourant ? EleveCourant->Classe : nullptr);
    TStringGrid *g = grdEvaluation;
    g->beginUpdate();
    g->setColumnCount(ColonnesEpreuvesNouvelles(niveau));
    PanSupplement->setFixedHeight(111);
    PanCommentaireEvaluation->show();
    m_premiereLigneEvaluation = RemplitLignesEpreuves(g, grille, LignesEpreuvesNouvelles());
    m_dispositionEpreuves = 2;
    RemplitColonnesEpreuves(g, m_premiereLigneEvaluation, grille, EleveCourant->GetEpreuvesIntegrees(),
                            LignesEpreuvesNouvelles(), true);
    g->endUpdate();
    g->setCurrentCell(m_premiereLigneEvaluation, 1);
    // Called directly as well, because Qt does not signal currentChanged when the current cell
    // stays the same, and the panel would then keep the former pupil's comment.
    AfficheDetailEvaluation();
}

// The result is found through the current column alone, so any row of a test brings up its
// comment. Without a result the box is emptied and disabled, so no text can be typed that has no
// record to go to.
void TFrmBulletinEleve::AfficheDetailEvaluation()
{
    if (m_grilleUQ) {
        AfficheDetailUnitesQualification();
        return;
    }
    if (!lblCommentaireEpreuve)
        return;
    const int col = grdEvaluation->currentColumn();
    TEpreuveIntegree *r = m_dispositionEpreuves == 2 && col >= 1 && grdEvaluation->rowCount() > 1
                              ? ObjetCellule<TEpreuveIntegree>(grdEvaluation, 1, col)
                              : nullptr;
    if (r && r->Definition) {
        lblCommentaireEpreuve->setText(QStringLiteral("Commentaire lié à l'épreuve intermédiaire ") +
                                       QString::number(r->Definition->NumEpreuve));
        memCommentaireEpreuve->setPlainText(r->Commentaire);
        memCommentaireEpreuve->setEnabled(true);
    } else {
        lblCommentaireEpreuve->setText(
            QStringLiteral("Veuillez sélectionner une épreuve comportant une évaluation"));
        memCommentaireEpreuve->clear();
        memCommentaireEpreuve->setEnabled(false);
    }
}

// Saves one result and undoes the change in memory if that fails. False with nouveau set means r
// has been deleted and the caller must not touch it again; otherwise retablit has put the old
// value back. A failure without an exception is reported by the return value alone.
bool TFrmBulletinEleve::EnregistreResultatEpreuve(TEpreuvesIntegrees *resultats, TEpreuveIntegree *r,
                                                  bool nouveau, const std::function<void()> &retablit)
{
    // Kept because adding and saving may change State; after a failure the record must be marked
    // as it was before.
    const TObjectState etat = r->State;
    QString erreur;
    bool ok = false;
    try {
        resultats->Add(r);
        ok = resultats->Save();
    } catch (const Exception &e) {
        erreur = e.Message();
    }
    if (ok)
        return true;
    // A row left half-posted in the cursor would be written by the next save.
    if (resultats->Query && (resultats->Query->State() == TDataSetState::dsInsert ||
                             resultats->Query->State() == TDataSetState::dsEdit))
        resultats->Query->Cancel();
    // A new record leaves the list before it is deleted, or the list would keep a dangling
    // pointer.
    if (nouveau) {
        resultats->Remove(r);
        delete r;
    } else {
        retablit();
        r->State = etat;
    }
    if (!erreur.isEmpty())
        ShowError(erreur);
    return false;
}

// True accepts the edit with texte as the value to show, false refuses it. The order of checks is
// layout and cell, definition, validity of the text, unchanged value, right to modify, and only
// then the save.
bool TFrmBulletinEleve::grdEvaluationCellEdited(int row, int col, QString &texte)
{
    // The two methods called here take the column before the row, the reverse of this one.
    if (m_grilleUQ)
        return EncodeResultatUQ(col, row, texte);
    if (m_dispositionEpreuves == 3)
        return EncodeMomentCompetence(col, row, texte);
    if (!m_dispositionEpreuves || !EleveCourant || col < 1 || row < m_premiereLigneEvaluation)
        return false;
    const bool nouvelle = m_dispositionEpreuves == 2;
    auto *definition = ObjetCellule<TEpreuveIntegreeClasse>(grdEvaluation, 0, col);
    if (!definition) {
        ShowMessage(MessageEpreuveSansDefinition());
        return false;
    }
    const TSaisieEpreuve saisie = ValideSaisieEpreuve(nouvelle, row - m_premiereLigneEvaluation, texte);
    if (!saisie.Acceptee) {
        if (!saisie.Message.isEmpty())
            ShowInfo(saisie.Message);
        return false;
    }
    TEpreuvesIntegrees *resultats = EleveCourant->GetEpreuvesIntegrees();
    if (!resultats)
        return false;
    TEpreuveIntegree *r = resultats->FindByDefinition(definition);
    const QString avant = r ? ValeurChampEpreuve(*r, saisie.Champ, nouvelle) : QString();
    // An unchanged value is accepted before the right to modify is asked for, and nothing is
    // saved. With no result yet, avant is empty, so an entry that validates to an empty text
    // equals it and creates no record.
    if (avant == saisie.Texte) {
        texte = saisie.Texte;
        return true;
    }
    if (!DroitModification())
        return false;
    const bool nouveau = !r;
    if (nouveau) {
        r = new TEpreuveIntegree;
        r->Resultat = -1;
        r->Definition = definition;
    }
    // The result is undone through its raw number and not its displayed text, so ancienTexte
    // serves the other fields only.
    const QString ancienTexte = saisie.Champ == TChampEpreuve::Resultat ? QString() : avant;
    const int ancienResultat = r->Resultat;
    AppliqueSaisieEpreuve(*r, saisie, nouvelle);
    // Capturing by reference works because the lambda runs, if at all, before the call returns. It
    // is not run for a new record, which is deleted instead.
    const bool ok = EnregistreResultatEpreuve(resultats, r, nouveau, [&] {
        if (saisie.Champ == TChampEpreuve::Resultat) {
            r->Resultat = ancienResultat;
        } else {
            TSaisieEpreuve retour = saisie;
            retour.Texte = ancienTexte;
            AppliqueSaisieEpreuve(*r, retour, nouvelle);
        }
    });
    if (!ok)
        return false;
    texte = saisie.Texte;
    // A first entry has just created the record, so row 1 must receive its pointer; the refreshed
    // panel then opens the comment box for it.
    if (nouvelle) {
        PoseObjetEvaluation(grdEvaluation, 1, col, r);
        AfficheDetailEvaluation();
    }
    return true;
}

void TFrmBulletinEleve::grdEvaluationKeyDown(int key)
{
    if (key != Qt::Key_Delete)
        return;
    const int row = grdEvaluation->currentRow();
    const int col = grdEvaluation->currentColumn();
    if (row < m_premiereLigneEvaluation || col < 1)
        return;
    // Commits an empty text as if it had been typed, instead of wiping the cell directly, which
    // would leave the record unchanged.
    grdEvaluation->commitCellText(row, col, QString());
}

// Saves the comment of the current column's test when the box loses focus. Text equal to the
// stored comment is not saved again, and a refused right or a failed save puts the former comment
// back in the box.
void TFrmBulletinEleve::memCommentaireEpreuveExit()
{
    const int col = grdEvaluation->currentColumn();
    TEpreuveIntegree *r = m_dispositionEpreuves == 2 && col >= 1 && grdEvaluation->rowCount() > 1
                              ? ObjetCellule<TEpreuveIntegree>(grdEvaluation, 1, col)
                              : nullptr;
    if (!r || !EleveCourant) {
        memCommentaireEpreuve->clear();
        return;
    }
    const QString texte = memCommentaireEpreuve->toPlainText();
    if (texte == r->Commentaire)
        return;
    const QString avant = r->Commentaire;
    if (!DroitModification()) {
        memCommentaireEpreuve->setPlainText(avant);
        return;
    }
    // On failure two things must go back: the lambda restores the record, and the line after the
    // call restores the box.
    r->Commentaire = texte;
    if (!EnregistreResultatEpreuve(EleveCourant->GetEpreuvesIntegrees(), r, false,
                                   [&] { r->Commentaire = avant; }))
        memCommentaireEpreuve->setPlainText(avant);
}
