// The competence moments of the "Evaluations" grid, the competence-only tree
// of calculation type 7 with its printing, and the grid menu's two
// competence commands.

#include "reportcard/ui/Frm_BulletinEleve.h"

#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TreeGrid.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Class_Grille.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "reportcard/BulletinsCompetences.h"
#include "reportcard/GrilleEvaluations.h"
#include "reportcard/MomentsCompetences.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "reportcard/ui/ImpressionDeliberation.h"
#include "reportcard/ui/ProgressionImpression.h"

#include <QAction>
#include <QHBoxLayout>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Fills and saves the competence moments of the evaluation grid, builds the read-only competence
// tree, prints competence report cards and runs two commands that change stored competences. The
// grid display records the first moment row and attaches each column's test definition to row 0;
// saving an entry relies on both, so the display must have run first. The tree derives its columns
// from the number of levels and period blocks, keeping them as long as these counts hold. The two
// commands ask for confirmation, then check the rights, and reload the view only after success.
constexpr int kDispositionMoments = 3;
constexpr int kRoleObjetMoment = Qt::UserRole;
constexpr int kLargeurLibellesArbre = 450;
constexpr int kLargeurNiveauArbre = 24;
const QColor kLavandeMoments(0xCC, 0xCC, 0xFF);
const QColor kBleuVioletMoments(0x99, 0x99, 0xFF);
const QColor kVertMoments(0xD7, 0xFF, 0xD7);
const QColor kRougeMoments(0xFF, 0x66, 0x7D);

TEpreuveIntegreeClasse *DefinitionColonne(const TStringGrid *grille, int col)
{
    // The definition is kept on row 0 of its column. A column without one gives null, which
    // EncodeMomentCompetence turns into a message.
    return static_cast<TEpreuveIntegreeClasse *>(grille->cellData(0, col, kRoleObjetMoment).value<void *>());
}

} // namespace

void TFrmBulletinEleve::ConnecteMoments()
{
    PanCollapseExpand = new QWidget(PanBulletinFullCompetence);
    PanCollapseExpand->setObjectName(QStringLiteral("PanCollapseExpand"));
    auto *l = new QHBoxLayout(PanCollapseExpand);
    l->setContentsMargins(2, 2, 2, 2);
    btnCollapseExpand = new QToolButton(PanCollapseExpand);
    btnCollapseExpand->setObjectName(QStringLiteral("btnCollapseExpand"));
    btnCollapseExpand->setCheckable(true);
    btnCollapseExpand->setText(QStringLiteral("+/-"));
    btnCollapseExpand->setToolTip(QStringLiteral("Afficher toutes les compétences de l'élèves"));
    l->addWidget(btnCollapseExpand);
    l->addStretch(1);
    // Index 0 puts the bar above the tree. It stays hidden until AfficheArbreCompetences shows it.
    if (auto *colonne = qobject_cast<QVBoxLayout *>(PanBulletinFullCompetence->layout()))
        colonne->insertWidget(0, PanCollapseExpand);
    PanCollapseExpand->hide();

    // Kept as a member because AfficheArbreCompetences compares its block count and sets its
    // captions; this method must therefore run before the tree is shown.
    HeaderControl1 = treeFullCompetence->groupedHeader();
    TLevelPictureDelegate *niveaux = treeFullCompetence->levelDelegate();
    niveaux->setPictureSize(19);
    // Levels are numbered from 1 but the list starts at 0: level "1" takes the entry at 0, while
    // its picture is looked up under 1.
    for (int n = 1; n <= NiveauxCompetences().size(); ++n)
        niveaux->setLevel(QString::number(n), imageEval1().value(n), NiveauxCompetences().at(n - 1));
    treeFullCompetence->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(btnCollapseExpand, &QToolButton::clicked, this, &TFrmBulletinEleve::btnCollapseExpandClick);
}

// ---------------------------------------------------------------- moments

void TFrmBulletinEleve::AfficheMomentsCompetences(TGrille *grille)
{
    if (!BulletinAffiche || !EleveCourant || !grille)
        return;
    const TModeleBulletin *modele = BulletinAffiche->GetModeleBulletin();
    // A report card without a model gives the context a model id of 0.
    TContexteMoments contexte = ContexteMomentsEleve(EleveCourant, modele ? modele->Id : 0);
    if (Ecole)
        contexte.AnneeScolaire = Ecole->AnneeScolaire;
    const QStringList moments = LignesMomentsCompetences(contexte);
    const QList<TMatiere *> matieres = MatieresEpreuvesGrille(grille);

    TStringGrid *g = grdEvaluation;
    g->beginUpdate();
    g->setColumnCount(ColonnesMomentsCompetences(contexte));
    // Row 0 holds the dates, row 1 the UAA caption, then comes one row per subject, and the
    // moments start below. With three subjects the first moment is on row 5.
    // EncodeMomentCompetence subtracts this same value to find the moment again.
    m_premiereLigneEvaluation = 2 + int(matieres.size());
    m_dispositionEpreuves = kDispositionMoments;
    g->setRowCount(m_premiereLigneEvaluation + int(moments.size()));
    for (int i = 0; i < matieres.size(); ++i) {
        g->setCellText(2 + i, 0, matieres.at(i)->LIBELLE_OFFICIEL);
        g->setCellData(2 + i, 0, kRoleObjetMoment, QVariant::fromValue(static_cast<void *>(matieres.at(i))));
    }
    for (int i = 0; i < moments.size(); ++i)
        g->setCellText(m_premiereLigneEvaluation + i, 0, moments.at(i));
    // The rows above the moments are enabled only, so they can be neither selected nor edited.
    for (int r = 0; r < m_premiereLigneEvaluation; ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            g->setCellFlags(r, c, Qt::ItemIsEnabled);

    TEpreuvesIntegreesClasse *definitions = grille->GetEpreuvesIntegreesClasse();
    TEpreuvesIntegrees *resultats = EleveCourant->GetEpreuvesIntegrees();
    // Has to come before the fill loop, which reads the moments from these results.
    if (resultats && definitions)
        resultats->RecupereMomentsPrecedents(definitions);
    for (int c = 1; c < g->columnCount(); ++c) {
        // Definitions are numbered from 1 like the columns, so the column number serves as the
        // key. A column without a definition stays blank and gets no pointer.
        TEpreuveIntegreeClasse *d = definitions ? definitions->FindByNum(c) : nullptr;
        if (!d)
            continue;
        g->setCellText(0, c, FormatMonthYear(d->DateEpreuve));
        g->setCellData(0, c, kRoleObjetMoment, QVariant::fromValue(static_cast<void *>(d)));
        g->setCellText(1, c, QStringLiteral("UAA"));
        const TEpreuveIntegree *r = resultats ? resultats->FindByDefinition(d) : nullptr;
        // The index is held below both the number of moment rows and the size of the result's
        // array, so a longer list of rows cannot read past the array. Without a result the loop
        // does not start.
        for (int k = 0; r && k < moments.size() && k < TEpreuveIntegree::kMoments; ++k)
            g->setCellText(m_premiereLigneEvaluation + k, c, r->ResultatsMoments[size_t(k)]);
    }
    g->endUpdate();
    g->setCurrentCell(m_premiereLigneEvaluation, 1);
}

bool TFrmBulletinEleve::EncodeMomentCompetence(int col, int row, QString &texte)
{
    // Refuses the label column and the rows for dates, captions and subjects, which also keeps the
    // moment index below from going negative.
    if (!EleveCourant || col < 1 || row < m_premiereLigneEvaluation)
        return false;
    TEpreuveIntegreeClasse *definition = DefinitionColonne(grdEvaluation, col);
    if (!definition) {
        ShowMessage(MessageEpreuveSansDefinition());
        return false;
    }
    // With the first moment on row 5, an entry on row 7 is moment 2. The index is validated
    // together with the text before it is used on the result's array.
    const int moment = row - m_premiereLigneEvaluation;
    const TSaisieMoment saisie = ValideSaisieMoment(moment, texte);
    if (!saisie.Acceptee) {
        // A refusal without a message is silent.
        if (!saisie.Message.isEmpty())
            ShowInfo(saisie.Message);
        return false;
    }
    TEpreuvesIntegrees *resultats = EleveCourant->GetEpreuvesIntegrees();
    if (!resultats)
        return false;
    TEpreuveIntegree *r = resultats->FindByDefinition(definition);
    // A missing result counts as empty text, so leaving an empty cell empty is accepted below
    // without creating a result or asking for rights.
    const QString avant = r ? r->ResultatsMoments[size_t(moment)] : QString();
    if (avant == saisie.Texte) {
        texte = saisie.Texte;
        return true;
    }
    if (!DroitModification())
        return false;
    const bool nouveau = !r;
    if (nouveau) {
        r = new TEpreuveIntegree;
        // A result created for a moment alone starts with -1 as its overall value, and its
        // definition is what FindByDefinition will later find it by.
        r->Resultat = -1;
        r->Definition = definition;
    }
    r->ResultatsMoments[size_t(moment)] = saisie.Texte;
    // The callback puts the previous text back when the save fails. It captures local variables by
    // reference, so it may only be used during this call.
    if (!EnregistreResultatEpreuve(resultats, r, nouveau,
                                   [&] { r->ResultatsMoments[size_t(moment)] = avant; }))
        return false;
    texte = saisie.Texte;
    return true;
}

void TFrmBulletinEleve::CouleursMomentsCompetences(int row, int col, TCellAttributes &a) const
{
    Q_UNUSED(row);
    if (col == 0) {
        a.background = kLavandeMoments;
        a.foreground = Qt::black;
        a.font.setBold(true);
        return;
    }
    a.foreground = Qt::black;
    // The colour follows the displayed text and needs an exact match: V is green, NV is red, and
    // anything else, blank included, is white.
    const QString code = grdEvaluation->cellText(row, col);
    if (code == QLatin1String("V"))
        a.background = kVertMoments;
    else if (code == QLatin1String("NV"))
        a.background = kRougeMoments;
    else
        a.background = Qt::white;
}

// ---------------------------------------------------------------- tree

void TFrmBulletinEleve::AfficheArbreCompetences(TEleve *eleve)
{
    TTreeGrid *arbre = treeFullCompetence;
    // Shown before the checks, so the bar appears even when there is no pupil or report card to
    // display.
    PanCollapseExpand->show();
    if (!eleve || !BulletinAffiche)
        return;
    const int vueFenetre = Vue();
    const TVueArbreCompetences vue = vueFenetre == OngletPeriodique ? TVueArbreCompetences::Periodique
                                     : vueFenetre == OngletAnnuel   ? TVueArbreCompetences::Annuel
                                                                    : TVueArbreCompetences::Autre;
    const QList<TBulletinElevePeriode *> blocs = PeriodesArbreCompetences(BulletinAffiche, vue);
    // One label column plus a column per level in each block: four levels over three periods would
    // make 13.
    const int colonnes = 1 + int(NiveauxCompetences().size() * blocs.size());

    arbre->setUpdatesEnabled(false);
    // Rebuilt whenever the blocks change in number: a tree kept with too few
    // columns would drop the later periods' cells.
    if (arbre->columnCount() != colonnes || HeaderControl1->blockCount() != blocs.size()) {
        arbre->clearColumns();
        arbre->setLabelColumn(QString(), kLargeurLibellesArbre);
        for (int b = 0; b < blocs.size(); ++b)
            arbre->addLevelBlock(QString(), NiveauxCompetences(), kLargeurNiveauArbre);
    }
    // Captions are set at each display because the columns may be kept from a pupil whose periods
    // have other names. A block without a period gets an empty caption.
    for (int b = 0; b < blocs.size(); ++b)
        HeaderControl1->setBlockCaption(b, blocs.at(b) ? blocs.at(b)->GetLibelle() : QString());

    arbre->clear();
    for (const TNoeudArbreCompetences &matiere : NoeudsArbreCompetences(BulletinAffiche, Ecole, blocs)) {
        auto *noeud = new QTreeWidgetItem(arbre);
        noeud->setText(0, matiere.Libelle);
        // Every column is painted so that the subject row reads as one continuous band across the
        // levels.
        for (int c = 0; c < colonnes; ++c) {
            noeud->setForeground(c, Qt::white);
            noeud->setBackground(c, kBleuVioletMoments);
        }
        for (const TNoeudArbreCompetences &competence : matiere.Competences) {
            auto *fils = new QTreeWidgetItem(noeud);
            fils->setText(0, competence.Libelle);
            // Values shift one column to the right to leave room for the label. The second bound
            // drops those that would fall outside the tree.
            for (int i = 0; i < competence.Niveaux.size() && i + 1 < colonnes; ++i) {
                fils->setText(i + 1, competence.Niveaux.at(i));
                fils->setTextAlignment(i + 1, Qt::AlignCenter);
            }
        }
        noeud->setExpanded(true);
    }
    arbre->setUpdatesEnabled(true);
    // Only the periodic view refreshes the communications. With no block at all, value(0) passes
    // null instead of reading outside the list.
    if (vue == TVueArbreCompetences::Periodique)
        AfficheCommunications(blocs.value(0));
}

void TFrmBulletinEleve::BasculeArbreCompetences()
{
    // Qt has already flipped the button when the click arrives, so its state is the one wanted.
    // The tooltip then describes what the next click will do.
    if (btnCollapseExpand->isChecked()) {
        treeFullCompetence->expandAll();
        btnCollapseExpand->setToolTip(QStringLiteral("Masquer toutes les compétences de l'élève"));
    } else {
        treeFullCompetence->collapseAll();
        btnCollapseExpand->setToolTip(QStringLiteral("Afficher toutes les compétences de l'élèves"));
    }
}

void TFrmBulletinEleve::btnCollapseExpandClick()
{
    BasculeArbreCompetences();
}

// ---------------------------------------------------------------- printing

void TFrmBulletinEleve::ImprimeBulletinsCompetences(const QStringList &selection)
{
    TDemandeBulletinsCompetences demande;
    demande.Ecole = Ecole;
    demande.Selection = selection;
    demande.EleveAffiche = EleveCourant;
    demande.Progression = &ProgressionBulletins;
    QList<TRapportCompetences> rapports;
    try {
        // Composing throws on failure, and nothing is then printed, not even the reports already
        // composed.
        rapports = ComposeBulletinsCompetences(demande);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (rapports.isEmpty())
        return;
    // Reports are joined in the order received into one composite, so the selection opens as a
    // single preview. The preview window is a local object and is destroyed when this method ends.
    TImpressionDeliberation run;
    for (const TRapportCompetences &r : rapports)
        run.Ajoute(QStringLiteral("Bulletin"), r.Gabarit, r.Arbre);
    TForm2 apercu(this);
    if (apercu.AfficheComposite(run.Composite(QStringLiteral("Bulletins de compétences"))))
        apercu.Montre();
}

// ---------------------------------------------------------------- commands

void TFrmBulletinEleve::mnuResetPointCompetenceClick()
{
    // Without such a mark there is nothing to remove, so the command ends before asking the user
    // anything.
    if (!BulletinAffiche || !BulletinAffiche->HasCote2Type3())
        return;
    if (!AskConfirmation(QStringLiteral(
            "Souhaitez-vous supprimer le report des compétences seuils de l'année précédente ?.")))
        return;
    if (!DroitModification())
        return;
    try {
        SupprimeReportCompetences(BulletinAffiche);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // Reached only after a successful removal; on a failure or refusal the view stays as it was.
    RechargeVue();
}

void TFrmBulletinEleve::Recopierlesvaluationsdecomptences1Click()
{
    if (!EleveCourant)
        return;
    if (!AskConfirmation(
            QStringLiteral("Confirmez-vous le transfert des évaluations des compétences à partir\r\n"
                           "du bulletin de l'ancienne grille vers le bulletin de la nouvelle grille ?")))
        return;
    if (!DroitModification())
        return;
    try {
        // Works on the pupil rather than on the displayed report card, so the view is reloaded
        // afterwards to show what was copied.
        EleveCourant->RecupereCompetencesAncienBulletin();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    RechargeVue();
}
