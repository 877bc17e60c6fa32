/*
 * A modal picker that fills two combo boxes from a TAllNewGrilles created for the dialog and keeps
 * the chosen grid for the caller. Initialise has to run before ShowModal: it decides between grid
 * mode and class mode, creates the grids and fills the lists. Entries of the grid combo and
 * m_entreesGrille are added and cleared together, so a combo index leads straight to the grid
 * object. The validate button turns that index into m_choisie, which points into m_grilles and so
 * stays usable until the next Initialise or the dialog's end.
 */
#include "organisation/ui/Frm_ChoixGrille.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/Class_Grille.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The study rows come in the server's order, which differs between servers:
// the lists are shown by class code, then grid code.
void ChoixGrilleTrie(TGrilleLines &lignes)
{
    // The class code decides first and the grid code breaks ties, both regardless of case: 1a/G1
    // comes before 1A/G2, since the classes compare equal. Lines equal on both codes keep the
    // order in which they arrived.
    std::stable_sort(lignes.begin(), lignes.end(), [](const auto &a, const auto &b) {
        const int c = a.second->CLASSE_CODE.compare(b.second->CLASSE_CODE, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.second->GRILLE_CODE.compare(b.second->GRILLE_CODE, Qt::CaseInsensitive) < 0;
    });
}

// Adds to both lists in one go so that they stay index for index; an entry put in the combo alone
// would shift the grids behind those after it.
void ChoixGrilleAjoute(QComboBox *combo, QList<TNewGrille *> &entrees, const QString &texte, TNewGrille *grille)
{
    combo->addItem(texte);
    entrees.append(grille);
}

} // namespace

TFrmChoixGrille::TFrmChoixGrille(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmChoixGrille"));
    setWindowTitle(QStringLiteral("Choix de grille"));
    auto *principal = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Choix d'une grille de cours"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    lblTitre->setFont(gras);
    principal->addWidget(lblTitre);
    lblTexte = new QLabel(QStringLiteral("Veuillez sélectionner une grille de l'année précédente:"), this);
    lblTexte->setObjectName(QStringLiteral("lblTexte"));
    principal->addWidget(lblTexte);

    auto *grille = new QGridLayout;
    lblCodeClasse = new QLabel(QStringLiteral("Code Classe : "), this);
    cmbCodeClasse = new QComboBox(this);
    cmbCodeClasse->setObjectName(QStringLiteral("cmbCodeClasse"));
    lblCodeGrille = new QLabel(QStringLiteral("Code Grille : "), this);
    cmbCodeGrille = new QComboBox(this);
    cmbCodeGrille->setObjectName(QStringLiteral("cmbCodeGrille"));
    for (QComboBox *combo : {cmbCodeClasse, cmbCodeGrille})
        combo->setMinimumWidth(180);
    lblCodeClasse->setBuddy(cmbCodeClasse);
    lblCodeGrille->setBuddy(cmbCodeGrille);
    grille->addWidget(lblCodeClasse, 0, 0);
    grille->addWidget(cmbCodeClasse, 0, 1);
    grille->addWidget(lblCodeGrille, 1, 0);
    grille->addWidget(cmbCodeGrille, 1, 1);
    principal->addLayout(grille);
    cbFiltreIntelligent = new QCheckBox(QStringLiteral("Filtre intelligent"), this);
    cbFiltreIntelligent->setObjectName(QStringLiteral("cbFiltreIntelligent"));
    cbFiltreIntelligent->setChecked(true);
    principal->addWidget(cbFiltreIntelligent);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    bntValider = new QPushButton(QStringLiteral("Sélectionner"), this);
    bntValider->setObjectName(QStringLiteral("bntValider"));
    bntValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(bntValider);
    boutons->addWidget(btnAnnuler);
    principal->addLayout(boutons);

    connect(bntValider, &QPushButton::clicked, this, &TFrmChoixGrille::bntValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TFrmChoixGrille::btnAnnulerClick);
    connect(cbFiltreIntelligent, &QCheckBox::clicked, this, &TFrmChoixGrille::cbFiltreIntelligentClick);
    connect(cmbCodeClasse, &QComboBox::currentIndexChanged, this, &TFrmChoixGrille::cmbCodeClasseChange);
    // In grid mode the two lists run side by side: the class follows the grid.
    connect(cmbCodeGrille, &QComboBox::currentIndexChanged, this, [this](int index) {
        // In class mode the class list holds one entry per class, so a grid index means nothing
        // there.
        if (!m_modeGrille)
            return;
        const QSignalBlocker bloque(cmbCodeClasse);
        cmbCodeClasse->setCurrentIndex(index);
    });
}

// Defined here, where TAllNewGrilles is a complete type, as the unique_ptr needs that to delete
// it.
TFrmChoixGrille::~TFrmChoixGrille() = default;

void TFrmChoixGrille::Initialise(int annee, const QString &codeClasse, const QString &codeGrille)
{
    m_annee = annee;
    m_codeClasse = codeClasse.trimmed();
    m_codeGrille = codeGrille.trimmed();
    m_modeGrille = m_codeClasse.isEmpty();
    // Forgotten before m_grilles is replaced on the next line, since it may point into the old
    // one.
    m_choisie = nullptr;
    m_grilles = std::make_unique<TAllNewGrilles>();
    cmbCodeClasse->setEnabled(!m_modeGrille);
    // The filter acts on the grid mode's list only; elsewhere it would change nothing.
    cbFiltreIntelligent->setVisible(m_modeGrille && !m_codeGrille.isEmpty());
    RemplitListes();
}

int TFrmChoixGrille::ShowModal()
{
    // The :: reaches the free function; unqualified, the name would find this method.
    return ::ShowModal(*this);
}

void TFrmChoixGrille::RemplitListes()
{
    // Clearing and filling move the current index; without the blockers the slots would run on
    // half-built lists.
    const QSignalBlocker bloqueClasse(cmbCodeClasse);
    const QSignalBlocker bloqueGrille(cmbCodeGrille);
    cmbCodeClasse->clear();
    cmbCodeGrille->clear();
    m_entreesGrille.clear();
    if (!m_grilles)
        return;
    TGrilleLines classes, grilles;
    m_grilles->GetGrillesAnnee(m_annee, classes, grilles);
    if (m_modeGrille) {
        ChoixGrilleTrie(grilles);
        const bool filtre = cbFiltreIntelligent->isChecked() && !m_codeGrille.isEmpty();
        for (const auto &ligne : std::as_const(grilles)) {
            TNewGrille *g = ligne.second;
            if (filtre && g->GRILLE_CODE.compare(m_codeGrille, Qt::CaseInsensitive) != 0)
                continue;
            // Codes written in two cases in the study rows are one grid.
            if (m_entreesGrille.contains(g))
                continue;
            // One class entry per grid, repeated if need be, keeps both combos at the same index:
            // 1A with grids G1 and G2 gives 1A twice.
            cmbCodeClasse->addItem(g->CLASSE_CODE);
            ChoixGrilleAjoute(cmbCodeGrille, m_entreesGrille, g->CLASSE_CODE + QLatin1Char(' ') + g->GRILLE_CODE, g);
        }
        // A combo box selects the first entry added to it when empty; -1 undoes that, so that the
        // user has to make a choice.
        cmbCodeClasse->setCurrentIndex(-1);
        cmbCodeGrille->setCurrentIndex(-1);
        return;
    }
    ChoixGrilleTrie(classes);
    QSet<QString> vues;
    for (const auto &ligne : std::as_const(classes)) {
        TNewGrille *g = ligne.second;
        if (!vues.contains(g->CLASSE_CODE.toUpper())) {
            vues.insert(g->CLASSE_CODE.toUpper());
            cmbCodeClasse->addItem(g->CLASSE_CODE);
        }
    }
    // Matches without regard to case; a class not studied that year gives -1, and the grid list
    // then stays empty.
    cmbCodeClasse->setCurrentIndex(cmbCodeClasse->findText(m_codeClasse, Qt::MatchFixedString));
    // Called directly because the blocked class combo does not report its new index.
    RemplitGrillesClasse();
}

void TFrmChoixGrille::RemplitGrillesClasse()
{
    const QSignalBlocker bloque(cmbCodeGrille);
    cmbCodeGrille->clear();
    m_entreesGrille.clear();
    if (!m_grilles || cmbCodeClasse->currentIndex() < 0)
        return;
    TGrilleLines grilles;
    m_grilles->GetGrillesClasse(cmbCodeClasse->currentText(), m_annee, grilles);
    ChoixGrilleTrie(grilles);
    for (const auto &ligne : std::as_const(grilles))
        if (!m_entreesGrille.contains(ligne.second))
            ChoixGrilleAjoute(cmbCodeGrille, m_entreesGrille, ligne.first, ligne.second);
    cmbCodeGrille->setCurrentIndex(-1);
}

void TFrmChoixGrille::cbFiltreIntelligentClick()
{
    RemplitListes();
}

void TFrmChoixGrille::cmbCodeClasseChange()
{
    if (!m_modeGrille)
        RemplitGrillesClasse();
}

void TFrmChoixGrille::bntValiderClick()
{
    // value() returns nullptr for index -1, which covers both an empty list and no selection.
    TNewGrille *grille = m_entreesGrille.value(cmbCodeGrille->currentIndex());
    if (!grille) {
        ShowMessage(QStringLiteral("Veuillez sélectionner une grille"));
        return;
    }
    m_choisie = grille;
    accept();
}

void TFrmChoixGrille::btnAnnulerClick()
{
    m_choisie = nullptr;
    reject();
}
