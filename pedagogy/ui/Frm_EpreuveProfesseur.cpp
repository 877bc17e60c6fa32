/*
 * Shows one row per pupil with that pupil's competences for a chosen test below it, and lets the
 * user set a level from 1 to 4 per competence, a global level and a comment. Window messages pick
 * the subject, the pupils and the list of tests; choosing a test then rebuilds the tree, and each
 * entry is stored at once through the pupil's own tests object. The selected pupil, subject and
 * test are shared state, so a new selection must refresh the test list before the tree and the
 * detail panel. A second dialog changes which competences the test covers for the pupils shown.
 */
#include "pedagogy/ui/Frm_EpreuveProfesseur.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EpreuvesEleve.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/EpreuvesEleve.h"
#include "pedagogy/ui/Frm_Epreuve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Roles of the tree's data: the pupil pointer sits in column 0 of a top row, the competence
// pointer in column 0 of a child row, and the level in columns 1 to 4 of a child row.
constexpr int kRoleEleveEpreuveProf = Qt::UserRole + 11;
constexpr int kRoleCompetenceEpreuveProf = Qt::UserRole + 12;
constexpr int kRoleNiveauEpreuveProf = Qt::UserRole + 13;
const QString kVerrouilleeEpProf = QStringLiteral("Cette évaluation est verrouillée.");
const QString kChoisirClasseEpProf = QStringLiteral("Veuillez sélectionner une classe.");
const QString kChoisirEpreuveEpProf =
    QStringLiteral("Veuillez sélectionner une épreuve dans la liste déroulante.");
// In the order of the levels: the caption at index n - 1 heads tree column n, which stands for
// level n.
const QStringList kCaptionsNiveauxEpProf{QStringLiteral("AA"), QStringLiteral("A"), QStringLiteral("PA"),
                                         QStringLiteral("DA")};

// The tree and the left list of the dialog ask for a single line, while the right list keeps the
// line breaks of the label.
QString LibelleCompetenceEpreuve(const TCompetenceMatiere *c, bool uneLigne)
{
    const QString libelle = uneLigne ? ReplaceLineBreaks(c->Libelle) : c->Libelle;
    return c->Numero + QLatin1Char(' ') + libelle;
}

} // namespace

TFrmEpreuveProfesseur::TFrmEpreuveProfesseur(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmEpreuveProfesseur"));
    auto *racine = new QVBoxLayout(this);
    auto *banniere = new QLabel(QStringLiteral("Gestion des épreuves EAC et CPU"), this);
    QFont f = banniere->font();
    f.setPointSize(14);
    f.setBold(true);
    banniere->setFont(f);
    racine->addWidget(banniere);

    auto *barre = new QHBoxLayout;
    btnGererCompetence = new QToolButton(this);
    btnGererCompetence->setObjectName(QStringLiteral("btnGererCompetence"));
    btnGererCompetence->setText(QStringLiteral("Gérer les compétences"));
    btnGererCompetence->setToolTip(QStringLiteral("Gérer les compétences de l'évaluation sélectionnée"));
    cmbPeriode = new QComboBox(this);
    cmbPeriode->setObjectName(QStringLiteral("cmbPeriode"));
    cmbPeriode->setMinimumWidth(200);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Légende"));
    barre->addWidget(btnGererCompetence);
    barre->addWidget(cmbPeriode);
    barre->addStretch();
    barre->addWidget(SpeedButton1);
    racine->addLayout(barre);

    PanLegende = new QWidget(this);
    PanLegende->setObjectName(QStringLiteral("PanLegende"));
    {
        auto *l = new QHBoxLayout(PanLegende);
        l->addWidget(new QLabel(QStringLiteral("Légende"), PanLegende));
        const QStringList legendes{QStringLiteral("Maîtrisé"), QStringLiteral("Acquis"),
                                   QStringLiteral("En voie d'acquisition"), QStringLiteral("Non acquis")};
        // Level n uses icon n and legend n - 1, the same numbering as the tree columns and the
        // check boxes.
        for (int n = 1; n <= 4; ++n) {
            auto *image = new QLabel(PanLegende);
            image->setPixmap(IconeNiveauEpreuve(n).pixmap(57, 19));
            l->addWidget(image);
            l->addWidget(new QLabel(legendes[n - 1], PanLegende));
        }
        SpeedButton5 = new QToolButton(PanLegende);
        SpeedButton5->setObjectName(QStringLiteral("SpeedButton5"));
        SpeedButton5->setText(QStringLiteral("X"));
        SpeedButton5->setToolTip(QStringLiteral("Cacher les informations élèves"));
        l->addStretch();
        l->addWidget(SpeedButton5);
    }
    PanLegende->hide();
    racine->addWidget(PanLegende);

    Pages = new QStackedWidget(this);
    TabInfoVide = new QWidget(Pages);
    TabInfoVide->setObjectName(QStringLiteral("TabInfoVide"));
    (new QVBoxLayout(TabInfoVide))
        ->addWidget(
            new QLabel(QStringLiteral("Aucune évaluation n'est disponible pour cette classe."), TabInfoVide));
    Pages->addWidget(TabInfoVide);
    TabEncodageCompetence = new QWidget(Pages);
    TabEncodageCompetence->setObjectName(QStringLiteral("TabEncodageCompetence"));
    auto *encodage = new QHBoxLayout(TabEncodageCompetence);
    TreePIA = new QTreeWidget(TabEncodageCompetence);
    TreePIA->setObjectName(QStringLiteral("TreePIA"));
    TreePIA->setIconSize(QSize(24, 19));
    TreePIA->header()->setStretchLastSection(false);
    encodage->addWidget(TreePIA, 1);

    PanDetail = new QWidget(TabEncodageCompetence);
    PanDetail->setObjectName(QStringLiteral("PanDetail"));
    PanDetail->setFixedWidth(260);
    {
        auto *l = new QVBoxLayout(PanDetail);
        lblTitreEpreuve = new QLabel(QStringLiteral("Epreuve"), PanDetail);
        lblTitreEpreuve->setObjectName(QStringLiteral("lblTitreEpreuve"));
        lblTitreEpreuve->setFont(f);
        lblNomEleve = new QLabel(PanDetail);
        lblNomEleve->setObjectName(QStringLiteral("lblNomEleve"));
        l->addWidget(lblTitreEpreuve);
        l->addWidget(lblNomEleve);
        l->addWidget(new QLabel(QStringLiteral("Commentaires :"), PanDetail));
        memCommentaire = new QPlainTextEdit(PanDetail);
        memCommentaire->setObjectName(QStringLiteral("memCommentaire"));
        // The filter is how leaving the field gets noticed: eventFilter turns its focus-out into
        // memCommentaireExit, which does the saving.
        memCommentaire->installEventFilter(this);
        // At most 100 characters, as the column holds.
        connect(memCommentaire, &QPlainTextEdit::textChanged, this, [this] {
            // Setting the text fires textChanged again, but the nested call finds 100 characters
            // and stops. For example, 103 characters are cut to 100, and the second pass changes
            // nothing.
            const QString t = memCommentaire->toPlainText();
            if (t.size() > 100)
                memCommentaire->setPlainText(t.left(100));
        });
        l->addWidget(memCommentaire);
        l->addWidget(new QLabel(QStringLiteral("Compétences :"), PanDetail));
        PanResultatGlobal = new QWidget(PanDetail);
        PanResultatGlobal->setObjectName(QStringLiteral("PanResultatGlobal"));
        auto *g = new QVBoxLayout(PanResultatGlobal);
        g->addWidget(new QLabel(QStringLiteral("Résultat global :"), PanResultatGlobal));
        chkMaitrise = new QCheckBox(QStringLiteral("Maîtrisé"), PanResultatGlobal);
        chkAcquis = new QCheckBox(QStringLiteral("Acquis"), PanResultatGlobal);
        chkEnVoie = new QCheckBox(QStringLiteral("En voie d'acquisition"), PanResultatGlobal);
        chkNonAcquis = new QCheckBox(QStringLiteral("Non acquis"), PanResultatGlobal);
        const char *noms[] = {"chkMaitrise", "chkAcquis", "chkEnVoie", "chkNonAcquis"};
        // The position gives the level: box i stands for level i + 1. ShowDetail and the four
        // click handlers rely on the same order.
        QCheckBox *cases[] = {chkMaitrise, chkAcquis, chkEnVoie, chkNonAcquis};
        for (int i = 0; i < 4; ++i) {
            cases[i]->setObjectName(QLatin1String(noms[i]));
            cases[i]->setIcon(IconeNiveauEpreuve(i + 1));
            g->addWidget(cases[i]);
        }
        l->addWidget(PanResultatGlobal);
        l->addStretch();
    }
    PanDetail->hide();
    encodage->addWidget(PanDetail);
    Pages->addWidget(TabEncodageCompetence);
    Pages->setCurrentWidget(TabEncodageCompetence);
    racine->addWidget(Pages, 1);

    connect(btnGererCompetence, &QToolButton::clicked, this, [this] { btnGererCompetenceClick(); });
    // The activated signal comes from a user's choice alone, so FillTests can clear and fill the
    // box without running cmbPeriodeChange halfway through.
    connect(cmbPeriode, &QComboBox::activated, this, [this] { cmbPeriodeChange(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(TreePIA, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item, int colonne) { TreePIAClick(item, colonne); });
    TreePIA->installEventFilter(this);
    // The clicked signal is not sent by setChecked, so showing a stored level in ShowDetail does
    // not write it back to the pupil.
    connect(chkMaitrise, &QCheckBox::clicked, this, [this] { chkMaitriseClick(); });
    connect(chkAcquis, &QCheckBox::clicked, this, [this] { chkAcquisClick(); });
    connect(chkEnVoie, &QCheckBox::clicked, this, [this] { chkEnVoieClick(); });
    connect(chkNonAcquis, &QCheckBox::clicked, this, [this] { chkNonAcquisClick(); });
    // Comes last because a message handler touches the tree, the test list and the detail panel,
    // which must all exist by then.
    RegisterMessageReceiver(this);
}

TFrmEpreuveProfesseur::~TFrmEpreuveProfesseur() = default;

void TFrmEpreuveProfesseur::Initialise(TEcole *ecole, int professeurId)
{
    m_ecole = ecole;
    m_professeurId = professeurId;
    // A teacher id of 0 means full rights, which keep the comment and the global level editable in
    // ShowDetail even when the test is locked.
    m_tousDroits = professeurId == 0;
    m_eleves.clear();
    m_epreuve = nullptr;
    m_referentiel.reset();
    m_editable = false;
}

int TFrmEpreuveProfesseur::NumEpreuve() const
{
    return m_epreuve ? m_epreuve->NumEpreuve : 0;
}

// Reads back what MetNiveauLigne stored: the cell of the level holds its own column number and the
// others hold 0. Level 3 leaves 0, 0, 3, 0 in columns 1 to 4, so the answer is 3. A null item, or
// a row without a level, gives 0.
int TFrmEpreuveProfesseur::NiveauCellule(const QTreeWidgetItem *item)
{
    for (int c = 1; item && c <= 4; ++c)
        if (item->data(c, kRoleNiveauEpreuveProf).toInt() == c)
            return c;
    return 0;
}

// Works for both kinds of row, since the tree is two levels deep: a competence row has no pupil
// pointer of its own and goes through its parent. Without an item the result is null, which
// callers use to fall back on m_eleve.
TEleve *TFrmEpreuveProfesseur::EleveLigne(const QTreeWidgetItem *item) const
{
    if (item && item->parent())
        item = item->parent();
    return item ? static_cast<TEleve *>(item->data(0, kRoleEleveEpreuveProf).value<void *>()) : nullptr;
}

// Null for a pupil row. The click and key handlers use this to tell a pupil row from a competence
// row.
TEpreuveCompetence *TFrmEpreuveProfesseur::CompetenceLigne(const QTreeWidgetItem *item) const
{
    return item && item->parent()
               ? static_cast<TEpreuveCompetence *>(item->data(0, kRoleCompetenceEpreuveProf).value<void *>())
               : nullptr;
}

// Rewrites all four cells, so the previous level is wiped by the same call. A level of 0 matches
// no column and leaves the row empty, which is how a deletion is shown.
void TFrmEpreuveProfesseur::MetNiveauLigne(QTreeWidgetItem *item, int niveau)
{
    for (int c = 1; c <= 4; ++c) {
        const bool ici = c == niveau;
        item->setData(c, kRoleNiveauEpreuveProf, ici ? c : 0);
        item->setIcon(c, ici ? IconeNiveauEpreuve(c) : QIcon());
    }
}

// The blocker also silences the signals that setChecked does send, so a box can be corrected
// without setting off other code.
void TFrmEpreuveProfesseur::CocheSansClic(QCheckBox *case_, bool coche)
{
    const QSignalBlocker bloque(case_);
    case_->setChecked(coche);
}

// --- the main window's selection --------------------------------------------------------

void TFrmEpreuveProfesseur::ChoisitMatiere(bool resoudreLangue)
{
    TMatiere *matiere = GlobalVar.MatiereSelectionnee;
    // A subject of type 2 gives way to the selected sub-subject, if there is one. The group path
    // asks for this; the single-pupil path keeps the subject as selected.
    if (resoudreLangue && matiere && matiere->TYPE_MATIERE == 2 && GlobalVar.SousMatiereSelectionnee)
        matiere = GlobalVar.SousMatiereSelectionnee;
    m_matiere = matiere;
    if (!m_matiere) {
        m_referentiel.reset();
        return;
    }
    if (!m_referentiel || m_referentiel->MatiereId != m_matiere->Id)
        m_referentiel =
            std::make_unique<TCompetencesMatieresReduite>(m_matiere->Id, m_ecole && m_ecole->AnneePassee);
}

// Handles a new group, and also the same group under a new subject. The first pupil stands for the
// whole group: its grid decides which tests are offered. Moving to another group with the same
// grid and subject keeps the list and the chosen test, so the new pupils' results appear straight
// away.
void TFrmEpreuveProfesseur::GroupeSelectionne()
{
    ChoisitMatiere(true);
    TGroupeClasseProf *groupe = GlobalVar.GroupeSelectionne;
    // The same group of the same subject again: the tree stays as it is.
    if (groupe && groupe == m_groupe && m_matiere == m_matiereTests)
        return;
    if (!(groupe && groupe == m_groupe)) {
        m_groupe = groupe;
        m_eleves.clear();
        // Empty lines are left out because BuildTree uses each entry of m_eleves without checking
        // it for null.
        if (GlobalVar.ElevesGroupe)
            for (const auto &ligne : GlobalVar.ElevesGroupe->Lignes)
                if (ligne.second)
                    m_eleves.append(ligne.second);
        m_eleve = m_eleves.isEmpty() ? nullptr : m_eleves.first();
        TGrille *grille = m_eleve ? m_eleve->GetGrille() : nullptr;
        // The list depends on the subject as well as on the grid.
        if (grille != m_grille || m_matiere != m_matiereTests) {
            FillTests(grille, m_matiere);
            m_grille = grille;
        }
    } else if (m_matiere != m_matiereTests) {
        // Same group, so the pupils and the grid still hold and the subject alone calls for
        // another list of tests.
        FillTests(m_grille, m_matiere);
    }
    BuildTree();
    // FillTests clears m_epreuve, so the panel disappears when the list was refilled and stays
    // when the chosen test was kept.
    PanDetail->setVisible(m_epreuve != nullptr);
    ShowDetail(m_eleve);
}

void TFrmEpreuveProfesseur::EleveSelectionne(TEleve *eleve)
{
    ChoisitMatiere(false);
    if (!eleve)
        return;
    // The size check tells a pupil already shown alone from one who is merely the current pupil of
    // a group; the second case still has to reduce the tree to one row.
    if (eleve == m_eleve && m_eleves.size() == 1 && m_eleves.first() == eleve && m_matiere == m_matiereTests)
        return;
    PanDetail->hide();
    // Forgetting the group makes the next selection of that same group count as new, so
    // GroupeSelectionne brings all its pupils back.
    m_groupe = nullptr;
    m_eleve = eleve;
    m_eleves = {eleve};
    TGrille *grille = eleve->GetGrille();
    if (grille != m_grille || m_matiere != m_matiereTests) {
        FillTests(grille, m_matiere);
        m_grille = grille;
    }
    BuildTree();
    if (QTreeWidgetItem *ligne = TreePIA->topLevelItem(0)) {
        ligne->setExpanded(true);
        TreePIA->setCurrentItem(ligne);
        // Setting the current item sends no click, so the handler is called by hand. Column 0
        // shows the detail without setting a level, and nothing happens while no test is chosen.
        TreePIAClick(ligne, 0);
    }
}

// Drops the chosen test before the list that holds it is emptied, so m_epreuve cannot point at a
// test of the former grid or subject. A null grid or subject leaves the list empty. The subject is
// recorded here, but the caller has to record the grid.
void TFrmEpreuveProfesseur::FillTests(TGrille *grille, TMatiere *matiere)
{
    m_epreuve = nullptr;
    m_editable = false;
    m_matiereTests = matiere;
    cmbPeriode->clear();
    if (!grille || !matiere)
        return;
    QList<TEpreuveIntegreeClasse *> epreuves;
    grille->GetEpreuvesMatiere(epreuves, matiere);
    // The entry carries the test's address, which cmbPeriodeChange reads back. Going by its use
    // here, Ouvert set to true marks a locked test: it gets the padlock, and choosing it leaves
    // m_editable false.
    for (TEpreuveIntegreeClasse *e : epreuves)
        cmbPeriode->addItem(e->Ouvert ? IconeCadenas() : QIcon(),
                            QStringLiteral("Epreuve n°") + QString::number(e->NumEpreuve),
                            QVariant::fromValue(static_cast<void *>(e)));
    // Qt makes the first entry added to an empty box the current one. Undoing that keeps the box
    // in line with m_epreuve, which is null until the user chooses.
    cmbPeriode->setCurrentIndex(-1);
}

void TFrmEpreuveProfesseur::cmbPeriodeChange()
{
    const int i = cmbPeriode->currentIndex();
    m_epreuve =
        i < 0 ? nullptr : static_cast<TEpreuveIntegreeClasse *>(cmbPeriode->itemData(i).value<void *>());
    m_editable = m_epreuve && !m_epreuve->Ouvert;
    BuildTree();
    ShowDetail(m_eleve);
    // BuildTree brings back the row that was current before; this loop puts the current row on
    // m_eleve, the pupil whose detail was just shown, so later saves go to that same pupil.
    for (int r = 0; r < TreePIA->topLevelItemCount(); ++r)
        if (EleveLigne(TreePIA->topLevelItem(r)) == m_eleve)
            TreePIA->setCurrentItem(TreePIA->topLevelItem(r));
}

// Rebuilds everything from m_eleves and the current test. Without a pupil, a subject or a test,
// the tree holds bare pupil rows. Open rows and the current row are carried over when a test is
// loaded, so the user keeps their place.
void TFrmEpreuveProfesseur::BuildTree()
{
    // Collected before the clear, which destroys the rows. The pupil pointers serve for comparison
    // alone and are not followed, so it does not matter if a pupil is no longer in m_eleves.
    QSet<TEleve *> ouverts;
    TEleve *selection = EleveLigne(TreePIA->currentItem());
    for (int r = 0; r < TreePIA->topLevelItemCount(); ++r)
        if (TreePIA->topLevelItem(r)->isExpanded())
            ouverts.insert(EleveLigne(TreePIA->topLevelItem(r)));
    // The first build uses 450 pixels; later ones keep the width the user may have dragged the
    // column to.
    const int largeur = m_colonnesFaites ? TreePIA->columnWidth(0) : 450;
    TreePIA->clear();
    TreePIA->setColumnCount(5);
    TreePIA->setHeaderLabels(QStringList{QStringLiteral("Elèves / Compétences")} + kCaptionsNiveauxEpProf);
    TreePIA->setColumnWidth(0, largeur);
    for (int c = 1; c <= 4; ++c) {
        TreePIA->setColumnWidth(c, 26);
        TreePIA->headerItem()->setIcon(c, IconeNiveauEpreuve(c));
    }
    m_colonnesFaites = true;
    for (TEleve *e : m_eleves) {
        auto *ligne = new QTreeWidgetItem(TreePIA);
        ligne->setText(0, e->GetNomPrenom());
        ligne->setData(0, kRoleEleveEpreuveProf, QVariant::fromValue(static_cast<void *>(e)));
    }
    lblTitreEpreuve->setText(QStringLiteral("Epreuve"));
    if (!m_eleve || !m_matiere || !m_epreuve)
        return;
    lblTitreEpreuve->setText(QStringLiteral("Epreuve n°") + QString::number(m_epreuve->NumEpreuve));
    for (int r = 0; r < TreePIA->topLevelItemCount(); ++r) {
        QTreeWidgetItem *ligne = TreePIA->topLevelItem(r);
        TEleve *e = EleveLigne(ligne);
        TEpreuveCompetenceLines competences;
        try {
            e->GetEpreuves()->ListeCompetences(competences, m_epreuve->NumEpreuve, m_matiere->Id);
        } catch (const Exception &ex) {
            // A failure costs one pupil their competence rows; the loop goes on and the other
            // pupils are still filled in.
            ShowError(ex.Message());
            continue;
        }
        for (const auto &c : competences) {
            const TCompetenceMatiere *ref =
                m_referentiel ? m_referentiel->FindById(c.second->CompetenceMatiereId) : nullptr;
            // Number and label come from the catalogue, so a competence that is not found there
            // gets no row.
            if (!ref)
                continue;
            auto *enfant = new QTreeWidgetItem(ligne);
            enfant->setText(0, LibelleCompetenceEpreuve(ref, true));
            // The row holds the address of the pupil's own competence, not a copy. TreePIAClick
            // writes the new level through it.
            enfant->setData(0, kRoleCompetenceEpreuveProf,
                            QVariant::fromValue(static_cast<void *>(c.second)));
            MetNiveauLigne(enfant, c.second->Resultat);
        }
        if (ouverts.contains(e))
            ligne->setExpanded(true);
        if (e == selection)
            TreePIA->setCurrentItem(ligne);
    }
}

// Empties the panel first and fills it afterwards, so a missing test or a failed read shows no
// trace of the previous pupil. It can make the panel visible but does not hide it; callers do
// that.
void TFrmEpreuveProfesseur::ShowDetail(TEleve *eleve)
{
    for (QCheckBox *c : {chkMaitrise, chkAcquis, chkEnVoie, chkNonAcquis})
        CocheSansClic(c, false);
    {
        const QSignalBlocker bloque(memCommentaire);
        memCommentaire->clear();
    }
    if (eleve && m_epreuve && m_matiere) {
        PanDetail->setVisible(true);
        lblNomEleve->setText(eleve->GetNomPrenom());
        try {
            const TEpreuveMatiere *sujet =
                eleve->GetEpreuves()->GetMatiere(m_epreuve->NumEpreuve, m_matiere->Id);
            // Keeps the length limit on typed text from running while stored text is loaded.
            const QSignalBlocker bloque(memCommentaire);
            memCommentaire->setPlainText(sujet->Remarques);
            QCheckBox *cases[] = {chkMaitrise, chkAcquis, chkEnVoie, chkNonAcquis};
            bool ok = false;
            // The global level is stored as text. "2" ticks the second box, while "0", an empty
            // text or anything outside 1 to 4 leaves all four clear.
            const int niveau = sujet->Resultat.toInt(&ok);
            if (ok && niveau >= 1 && niveau <= 4)
                CocheSansClic(cases[niveau - 1], true);
        } catch (const Exception &) {
            // A pupil without the test shows an empty detail.
        }
    }
    // Set on each path, even without a pupil. memCommentaireExit relies on the read-only flag to
    // decide whether it may save.
    const bool modifiable = m_tousDroits || m_editable;
    memCommentaire->setReadOnly(!modifiable);
    PanResultatGlobal->setEnabled(modifiable);
}

// --- entries -----------------------------------------------------------------------------

void TFrmEpreuveProfesseur::TreePIAClick(QTreeWidgetItem *item, int colonne)
{
    if (!item || colonne < 0 || !m_epreuve || !m_matiere)
        return;
    TEleve *eleve = EleveLigne(item);
    m_eleve = eleve;
    TEpreuveCompetence *competence = CompetenceLigne(item);
    if (!competence) {
        ShowDetail(eleve);
        return;
    }
    // Column 0 stays usable on a locked test, so its results can still be read.
    if (colonne >= 1 && Verrouille()) {
        ShowInfo(kVerrouilleeEpProf);
        return;
    }
    if (colonne >= 1 && colonne <= 4) {
        const int avant = competence->Resultat;
        // The level goes into the object first because EnregistreCompetence is handed the object
        // and not the number. If saving fails the old level is put back, and the icon, changed
        // after a successful save, still matches it.
        competence->Resultat = colonne;
        try {
            eleve->GetEpreuves()->EnregistreCompetence(m_epreuve->NumEpreuve, m_matiere->Id, competence);
        } catch (const Exception &e) {
            competence->Resultat = avant;
            ShowError(e.Message());
            return;
        }
        MetNiveauLigne(item, colonne);
    }
    ShowDetail(eleve);
}

// Delete clears the level of the current competence row after a confirmation. On a pupil row no
// question is asked and the detail is simply shown.
void TFrmEpreuveProfesseur::TreePIAKeyDown(int key)
{
    if (key != Qt::Key_Delete)
        return;
    if (Verrouille()) {
        ShowInfo(kVerrouilleeEpProf);
        return;
    }
    QTreeWidgetItem *item = TreePIA->currentItem();
    if (!item || !m_epreuve || !m_matiere)
        return;
    TEleve *eleve = EleveLigne(item);
    m_eleve = eleve;
    TEpreuveCompetence *competence = CompetenceLigne(item);
    if (competence && AskWarning(QStringLiteral("Confirmez-vous la suppression de ce résultat ?"))) {
        const int avant = competence->Resultat;
        try {
            eleve->GetEpreuves()->AnnuleCompetence(m_epreuve->NumEpreuve, m_matiere->Id, competence);
        } catch (const Exception &e) {
            // The icon has not been touched at this point, so restoring the level keeps the object
            // and the row in agreement.
            competence->Resultat = avant;
            ShowError(e.Message());
            return;
        }
        MetNiveauLigne(item, 0);
    }
    ShowDetail(eleve);
}

// Makes the four boxes act as one choice that can also be empty. With level 1 ticked, a click on
// the second box stores "2" and then unticks the first; a second click on that box unticks it and
// stores "0".
void TFrmEpreuveProfesseur::NiveauGlobalClick(QCheckBox *case_, int niveau)
{
    // Qt has already flipped the box when clicked arrives, so this is the state the user wants.
    // Refusals and failures must flip it back.
    const bool coche = case_->isChecked();
    QString refus;
    if (Verrouille())
        refus = kVerrouilleeEpProf;
    else if (!m_eleve || !m_matiere)
        refus = kChoisirClasseEpProf;
    else if (!m_epreuve)
        refus = kChoisirEpreuveEpProf;
    if (!refus.isEmpty()) {
        CocheSansClic(case_, !coche);
        ShowInfo(refus);
        return;
    }
    // The current row decides whose result is written, with m_eleve as a fallback when no row is
    // current.
    TEleve *eleve = EleveLigne(TreePIA->currentItem());
    if (!eleve)
        eleve = m_eleve;
    try {
        eleve->GetEpreuves()->SetResultatMatiere(m_epreuve->NumEpreuve, m_matiere->Id,
                                                 coche ? QString::number(niveau) : QStringLiteral("0"));
    } catch (const Exception &e) {
        CocheSansClic(case_, !coche);
        ShowError(e.Message());
        return;
    }
    // Done after the save, so a failure leaves the other boxes as they were.
    if (coche)
        for (QCheckBox *autre : {chkMaitrise, chkAcquis, chkEnVoie, chkNonAcquis})
            if (autre != case_)
                CocheSansClic(autre, false);
    m_eleve = eleve;
}

void TFrmEpreuveProfesseur::chkMaitriseClick()
{
    NiveauGlobalClick(chkMaitrise, 1);
}

void TFrmEpreuveProfesseur::chkAcquisClick()
{
    NiveauGlobalClick(chkAcquis, 2);
}

void TFrmEpreuveProfesseur::chkEnVoieClick()
{
    NiveauGlobalClick(chkEnVoie, 3);
}

void TFrmEpreuveProfesseur::chkNonAcquisClick()
{
    NiveauGlobalClick(chkNonAcquis, 4);
}

// Runs when the comment field loses focus. It reads the pupil from the current row and the test
// from m_epreuve at that moment, so both must still be those the text was typed for; changing
// either beforehand would file the comment elsewhere.
void TFrmEpreuveProfesseur::memCommentaireExit()
{
    if (memCommentaire->isReadOnly() || !m_epreuve || !m_matiere)
        return;
    TEleve *eleve = EleveLigne(TreePIA->currentItem());
    if (!eleve)
        eleve = m_eleve;
    if (!eleve)
        return;
    try {
        TEpreuvesEleve *epreuves = eleve->GetEpreuves();
        // Comparing first avoids a write each time the user merely passes through the field.
        if (epreuves->GetMatiere(m_epreuve->NumEpreuve, m_matiere->Id)->Remarques !=
            memCommentaire->toPlainText())
            epreuves->SetRemarquesMatiere(m_epreuve->NumEpreuve, m_matiere->Id,
                                          memCommentaire->toPlainText());
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// The competences of m_eleve serve as the starting set for the whole group, and the choice made in
// the dialog is then applied to all pupils shown who have not left.
void TFrmEpreuveProfesseur::btnGererCompetenceClick()
{
    if (!m_eleve || !m_matiere) {
        ShowInfo(kChoisirClasseEpProf);
        return;
    }
    if (!m_epreuve) {
        ShowInfo(kChoisirEpreuveEpProf);
        return;
    }
    // Tests the lock of the test itself, so full rights do not open the dialog on a locked test.
    if (m_epreuve->Ouvert) {
        ShowWarning(kVerrouilleeEpProf);
        return;
    }
    QList<int> initiales;
    try {
        TEpreuveCompetenceLines lignes;
        m_eleve->GetEpreuves()->ListeCompetences(lignes, m_epreuve->NumEpreuve, m_matiere->Id);
        for (const auto &l : lignes)
            initiales << l.second->CompetenceMatiereId;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    TFrmAjoutCompetenceMatiereEpreuve dialogue(this);
    const TClasse *classe = m_eleve->Classe;
    // The dialog works with pointers to entries of m_referentiel, so the catalogue must not be
    // replaced until the chosen entries have been applied.
    dialogue.Initialise(m_referentiel.get(), initiales,
                        QStringLiteral("Epreuve n°") + QString::number(NumEpreuve()),
                        m_matiere->LIBELLE_OFFICIEL, classe ? classe->GetLibelle() : QString(), m_matiere->Id,
                        classe ? classe->ClasseCode : m_eleve->CLASSE_CODE);
    if (ShowModal(dialogue) == QDialog::Accepted) {
        QList<TCompetenceMatiere *> choisies;
        dialogue.GetChosen(choisies);
        // The group shown (or the pupil alone), without the pupils who left.
        QList<TEleve *> eleves;
        for (TEleve *e : m_eleves)
            if (!e->FlgSortie)
                eleves << e;
        try {
            // Receives both the starting ids and the chosen entries, so additions and removals can
            // be told apart. The callback puts the question about removals to the user, with the
            // number of lines concerned.
            AppliqueCompetencesEpreuve(
                eleves, m_epreuve->NumEpreuve, m_matiere->Id, initiales, choisies,
                [](int lignes) { return AskWarning(QuestionSuppressionCompetences(lignes)); });
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    // Also done after a cancel or an error, so the tree is read again from the pupils whatever
    // happened before.
    BuildTree();
    ShowDetail(m_eleve);
}

void TFrmEpreuveProfesseur::SpeedButton1Click()
{
    PanLegende->show();
}

void TFrmEpreuveProfesseur::SpeedButton5Click()
{
    PanLegende->hide();
}

void TFrmEpreuveProfesseur::customEvent(QEvent *event)
{
    // Events of other kinds give null here and are ignored, as are messages that arrive before
    // Initialise has supplied a school.
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m || !m_ecole)
        return;
    if (m->Message() == MSG_ANNEE_CHANGEE) {
        // The pupils, grids and tests belonged to the year that left.
        m_groupe = nullptr;
        m_eleves.clear();
        m_eleve = nullptr;
        m_grille = nullptr;
        m_matiere = nullptr;
        m_matiereTests = nullptr;
        m_referentiel.reset();
        // Must come before BuildTree: it clears m_epreuve and the test list, and with m_eleves
        // already empty the rebuild then leaves no rows pointing at former pupils.
        FillTests(nullptr, nullptr);
        BuildTree();
        PanDetail->hide();
        // The new year comes with its own school object, and ChoisitMatiere reads AnneePassee from
        // it when it builds the next catalogue.
        if (TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        return;
    }
    if (m->Message() == MSG_GROUPE_SELECTIONNE)
        GroupeSelectionne();
    else if (m->Message() == MSG_ELEVE_SELECTIONNE)
        EleveSelectionne(m->WParamAs<TEleve>());
}

bool TFrmEpreuveProfesseur::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on after the save, so the editor still handles its own loss of focus.
    if (watched == memCommentaire && event->type() == QEvent::FocusOut)
        memCommentaireExit();
    if (watched == TreePIA && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        TreePIAKeyDown(Qt::Key_Delete);
        // Marks the key as handled, so the tree does not process Delete as well. Other keys reach
        // it as usual.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- the competence dialog ------------------------------------------------------------------

TFrmAjoutCompetenceMatiereEpreuve::TFrmAjoutCompetenceMatiereEpreuve(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAjoutCompetenceMatiereEpreuve"));
    setWindowTitle(QStringLiteral("Choix des compétences"));
    auto *racine = new QVBoxLayout(this);
    auto *titre = new QHBoxLayout;
    lblClasse = new QLabel(this);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    lblMatiere = new QLabel(this);
    lblMatiere->setObjectName(QStringLiteral("lblMatiere"));
    lblPeriode = new QLabel(this);
    lblPeriode->setObjectName(QStringLiteral("lblPeriode"));
    lblPeriode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    titre->addWidget(lblClasse);
    titre->addWidget(lblMatiere);
    titre->addStretch();
    titre->addWidget(lblPeriode);
    racine->addLayout(titre);
    racine->addWidget(new QLabel(QStringLiteral("Choix des compétences :"), this));
    auto *listes = new QHBoxLayout;
    auto *gauche = new QVBoxLayout;
    gauche->addWidget(new QLabel(QStringLiteral("Toutes les compétences"), this));
    lstCompetenceDisponible = new QListWidget(this);
    lstCompetenceDisponible->setObjectName(QStringLiteral("lstCompetenceDisponible"));
    gauche->addWidget(lstCompetenceDisponible);
    auto *droite = new QVBoxLayout;
    droite->addWidget(new QLabel(QStringLiteral("Compétences concernées"), this));
    lstCompetenceAttribuee = new QListWidget(this);
    lstCompetenceAttribuee->setObjectName(QStringLiteral("lstCompetenceAttribuee"));
    droite->addWidget(lstCompetenceAttribuee);
    listes->addLayout(gauche);
    listes->addLayout(droite);
    racine->addLayout(listes, 1);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    racine->addLayout(boutons);
    resize(760, 460);
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // Qt sends itemChanged for any change to a row, not just for a tick, so code that fills or
    // moves rows blocks the signals of both lists first.
    connect(lstCompetenceDisponible, &QListWidget::itemChanged, this,
            [this] { lstCompetenceDisponibleClickCheck(); });
    connect(lstCompetenceAttribuee, &QListWidget::itemChanged, this,
            [this] { lstCompetenceAttribueeClickCheck(); });
}

namespace {
// The row is fully set up before it joins the list, so these settings send no itemChanged. An
// explicit unticked state is needed, as Qt draws no box for a row without a check state.
void AjouteEntreeCompetenceEpProf(QListWidget *liste, const QString &texte, TCompetenceMatiere *c)
{
    auto *item = new QListWidgetItem(texte);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(c)));
    liste->addItem(item);
}

TCompetenceMatiere *CompetenceEntreeEpProf(const QListWidgetItem *item)
{
    return static_cast<TCompetenceMatiere *>(item->data(Qt::UserRole).value<void *>());
}
} // namespace

// Splits the catalogue between the two lists: current competences on the right, the remaining ones
// for this subject and class on the left. Without a catalogue both lists stay empty.
void TFrmAjoutCompetenceMatiereEpreuve::Initialise(TCompetencesMatieres *referentiel,
                                                   const QList<int> &courantes, const QString &epreuve,
                                                   const QString &matiere, const QString &classe,
                                                   int matiereId, const QString &codeClasse)
{
    // Without the blockers, filling the lists could set off the move handlers.
    const QSignalBlocker b1(lstCompetenceDisponible);
    const QSignalBlocker b2(lstCompetenceAttribuee);
    lblClasse->setText(classe);
    lblMatiere->setText(matiere);
    lblPeriode->setText(epreuve);
    lstCompetenceDisponible->clear();
    lstCompetenceAttribuee->clear();
    if (!referentiel)
        return;
    TCompetenceMatiereLines liste;
    referentiel->ListeParMatiereEtude(matiereId, codeClasse, liste);
    for (const auto &l : liste)
        AjouteEntreeCompetenceEpProf(lstCompetenceDisponible, LibelleCompetenceEpreuve(l.second, true),
                                     l.second);
    for (int id : courantes) {
        TCompetenceMatiere *c = referentiel->FindById(id);
        // An id the catalogue does not know ends up in neither list. The ids should be distinct,
        // since a repeated one would give two rows on the right.
        if (!c)
            continue;
        AjouteEntreeCompetenceEpProf(lstCompetenceAttribuee, LibelleCompetenceEpreuve(c, false), c);
        // Goes backwards because taking a row shifts the ones after it. The taken row no longer
        // belongs to the list and has to be deleted here.
        for (int i = lstCompetenceDisponible->count() - 1; i >= 0; --i)
            if (CompetenceEntreeEpProf(lstCompetenceDisponible->item(i)) == c)
                delete lstCompetenceDisponible->takeItem(i);
    }
    // Sorted by label as text, so a label starting with "10" comes before one starting with "2".
    lstCompetenceDisponible->sortItems();
    lstCompetenceAttribuee->sortItems();
}

// Moves all ticked rows from one list to the other. With three rows and the middle one ticked,
// index 2 is skipped, index 1 is taken, and index 0 still refers to the first row.
void TFrmAjoutCompetenceMatiereEpreuve::Deplace(QListWidget *de, QListWidget *vers)
{
    // A second line of defence next to the signal blockers: a call that arrives during a move
    // returns at once.
    if (m_deplacement)
        return;
    m_deplacement = true;
    const QSignalBlocker b1(de);
    const QSignalBlocker b2(vers);
    for (int i = de->count() - 1; i >= 0; --i) {
        if (de->item(i)->checkState() != Qt::Checked)
            continue;
        QListWidgetItem *item = de->takeItem(i);
        // A fresh row is made instead of reusing the old one, so it arrives unticked and can be
        // ticked again to go back. Its text is copied as it stands, including line breaks.
        AjouteEntreeCompetenceEpProf(vers, item->text(), CompetenceEntreeEpProf(item));
        delete item;
    }
    // Sorted by hand: a sorted list re-sorts after its change signal, over
    // the rows it had before the move.
    vers->sortItems();
    m_deplacement = false;
}

void TFrmAjoutCompetenceMatiereEpreuve::lstCompetenceDisponibleClickCheck()
{
    Deplace(lstCompetenceDisponible, lstCompetenceAttribuee);
}

void TFrmAjoutCompetenceMatiereEpreuve::lstCompetenceAttribueeClickCheck()
{
    Deplace(lstCompetenceAttribuee, lstCompetenceDisponible);
}

// Replaces the content of the list with the right-hand entries in the order displayed. The
// pointers are those of the catalogue given to Initialise, so they are of use only while it
// exists.
void TFrmAjoutCompetenceMatiereEpreuve::GetChosen(QList<TCompetenceMatiere *> &liste) const
{
    liste.clear();
    for (int i = 0; i < lstCompetenceAttribuee->count(); ++i)
        liste << CompetenceEntreeEpProf(lstCompetenceAttribuee->item(i));
}

// The counterpart for the left-hand list, with the same order and the same dependence on the
// catalogue.
void TFrmAjoutCompetenceMatiereEpreuve::GetAvailable(QList<TCompetenceMatiere *> &liste) const
{
    liste.clear();
    for (int i = 0; i < lstCompetenceDisponible->count(); ++i)
        liste << CompetenceEntreeEpProf(lstCompetenceDisponible->item(i));
}
