/*
 * Fills the grids, combos, trees and detail fields of the competence wizards, and gives their
 * windows a common frame. Model objects travel through the widgets as bare void pointers under
 * Qt::UserRole: the filling functions store them and the reading ones cast them back, so the
 * widgets own none of them and must be refilled before those objects are freed. In the frame, the
 * constructor creates the wizard that PageGrille and PageFin then add pages to. Escape and the
 * window's close button both end in closeEvent, which decides whether the window may go.
 */
#include "gradeentry/ui/AssistantCompetencesUi.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/evaluation/Class_Competences.h"
#include "model/school/Classe_MatieresClasse.h"
#include "platform/ui/WizardPages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

void ColoreLigneCompetence(QTableWidget *grille, int ligne, const QColor &couleur, bool gras)
{
    // Cells without an item are skipped, such as one that only carries the combo of
    // ComboCompetence.
    for (int col = 0; col < grille->columnCount(); ++col)
        if (QTableWidgetItem *it = grille->item(ligne, col)) {
            // A default brush has no style, so the view's own background shows again; a brush
            // built from an invalid colour would still be a solid one.
            it->setBackground(couleur.isValid() ? QBrush(couleur) : QBrush());
            // Bold is only added here; a later call without gras recolours the row but leaves its
            // font as it is.
            if (gras && col < 2) {
                QFont f = it->font();
                f.setBold(true);
                it->setFont(f);
            }
        }
}

int AjouteLigneCatalogue(QTableWidget *grille, TCompetenceCommune *competence, const QString &libelle)
{
    // Sorting has to be off on the grid: with it on, setItem can move the row and r would no
    // longer point at it.
    const int r = grille->rowCount();
    grille->insertRow(r);
    const QStringList cellules{competence->Numero.isEmpty() ? QStringLiteral(" ") : competence->Numero,
                               libelle, competence->Famille};
    for (int col = 0; col < 3; ++col) {
        auto *it = new QTableWidgetItem(cellules[col]);
        // CompetenceCellule casts this void pointer straight to its own type without adjusting it,
        // so TCompetenceCommune has to sit at the start of any derived type read back that way.
        it->setData(Qt::UserRole, QVariant::fromValue<void *>(competence));
        grille->setItem(r, col, it);
    }
    return r;
}

void RemplitFamilles(const TCatalogueCompetences *catalogue, std::initializer_list<QComboBox *> listes)
{
    QStringList familles;
    catalogue->ListeFamilles(familles);
    familles.removeDuplicates();
    // The empty family goes, because each combo gets its own empty entry first.
    familles.removeAll(QString());
    for (QComboBox *cmb : listes) {
        const QString courant = cmb->currentText();
        const QSignalBlocker bloque(cmb);
        cmb->clear();
        cmb->addItem(QString());
        cmb->addItems(familles);
        // findText gives -1 for a text that is no longer listed, and max turns that into 0, the
        // empty entry.
        cmb->setCurrentIndex(std::max(0, int(cmb->findText(courant))));
        // Selecting an index overwrites the edit line, so a typed family that is not in the
        // catalogue yet is put back afterwards.
        if (cmb->isEditable())
            cmb->setEditText(courant);
    }
}

void RemplitRubriques(QComboBox *rubriques, const TCatalogueCompetences *catalogue, const QString &famille,
                      const TCompetenceCommune *choisi)
{
    TCompetenceLines titres;
    catalogue->ListeTitres(&titres, famille.trimmed());
    // Unlike in RemplitFamilles, signals are not blocked, so a handler connected to this combo
    // runs while the list is still being filled.
    rubriques->clear();
    rubriques->addItem(QString());
    for (const auto &t : titres) {
        rubriques->addItem(t.first, QVariant::fromValue<void *>(t.second));
        if (choisi && t.second == choisi)
            rubriques->setCurrentIndex(rubriques->count() - 1);
    }
}

void TDetailCompetence::Affiche(const TCompetenceCommune *competence, const TCompetenceCommune *parent,
                                const TCatalogueCompetences *catalogue) const
{
    Libelle->setText(competence->Libelle);
    Numero->setText(competence->Numero);
    Famille->setEditText(competence->Famille);
    // Comes after the family text, so that a handler refilling the headings on a family change
    // cannot undo the selection of parent.
    RemplitRubriques(Rubrique, catalogue, competence->Famille, parent);
    Titre->setChecked(competence->Titre);
}

void TDetailCompetence::Vide(bool famille) const
{
    Numero->clear();
    Libelle->clear();
    Titre->setChecked(false);
    if (famille)
        Famille->setEditText(QString());
    // Index 0 is the empty entry of RemplitRubriques; the headings themselves stay those of the
    // last family shown.
    Rubrique->setCurrentIndex(0);
}

const void *TDetailCompetence::ParentChoisi() const
{
    // The empty entry carries no data, and an invalid QVariant converts to a null pointer.
    return Rubrique->currentData().value<void *>();
}

void AjouteNoeudClasse(QTreeWidget *arbre, const QString &libelle, const QList<TMatiereClasse *> &matieres)
{
    // No pointer is stored on the class node; that is how MatiereArbre tells it from a subject.
    auto *noeud = new QTreeWidgetItem(arbre, {libelle});
    for (TMatiereClasse *mc : matieres) {
        auto *fils = new QTreeWidgetItem(noeud, {mc->GetDisplayName()});
        fils->setData(0, Qt::UserRole, QVariant::fromValue<void *>(mc));
    }
}

TMatiereClasse *MatiereArbre(const QTreeWidget *arbre)
{
    const QTreeWidgetItem *it = arbre->currentItem();
    return it ? static_cast<TMatiereClasse *>(it->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

QComboBox *ComboCompetence(QTableWidget *grille, int ligne, const QStringList &choix, const QString &texte)
{
    auto *cmb = new QComboBox(grille);
    cmb->setEditable(true);
    cmb->addItem(QString());
    cmb->addItems(choix);
    // This changes the text shown but not the current index, so the choice must be read with
    // currentText.
    cmb->setEditText(texte);
    // The grid takes ownership of the combo and deletes the one it replaces, so an older pointer
    // for this row is no longer valid.
    grille->setCellWidget(ligne, 0, cmb);
    return cmb;
}

void OuvreAssistant(QDialog &fenetre, const std::function<void()> &formShow)
{
    try {
        formShow();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    ShowModal(fenetre);
}

TFenetreCompetences::TFenetreCompetences(QWidget *parent, const QString &nom, const QString &titre)
    : QDialog(parent)
{
    setObjectName(nom);
    setWindowTitle(titre);
    resize(900, 640);
    auto *racine = new QVBoxLayout(this);
    wmWizard1 = new TWizardPages(this);
    wmWizard1->setObjectName(QStringLiteral("wmWizard1"));
    wmWizard1->FinishAlwaysVisible = true;
    racine->addWidget(wmWizard1);
}

QHBoxLayout *TFenetreCompetences::BoutonsDetail(QWidget *detail, QLabel *import)
{
    // The layout is returned without a parent; the caller has to add it to the layout of detail,
    // or the buttons stay unplaced.
    auto *boutons = new QHBoxLayout;
    btnAjoutMatiere = new QPushButton(QStringLiteral("Ajout"), detail);
    btnAjoutMatiere->setObjectName(QStringLiteral("btnAjoutMatiere"));
    btnModifieMatiere = new QPushButton(QStringLiteral("Modification"), detail);
    btnModifieMatiere->setObjectName(QStringLiteral("btnModifieMatiere"));
    btnEffaceMatiere = new QPushButton(QStringLiteral("Suppression"), detail);
    btnEffaceMatiere->setObjectName(QStringLiteral("btnEffaceMatiere"));
    boutons->addWidget(btnAjoutMatiere);
    boutons->addWidget(btnModifieMatiere);
    boutons->addWidget(btnEffaceMatiere);
    boutons->addStretch();
    boutons->addWidget(import);
    return boutons;
}

TWizardPage *TFenetreCompetences::PageGrille()
{
    TWizardPage *page = wmWizard1->AddPage(
        QStringLiteral("wpCompetenceGrille"),
        QStringLiteral("Attribution des compétences aux matières composant les grilles de cours"),
        QStringLiteral("Cet écran vous permet d'attribuer les compétences aux matières composant les grilles "
                       "de cours."));
    treeGrille = new QTreeWidget(page);
    treeGrille->setObjectName(QStringLiteral("treeGrille"));
    treeGrille->setHeaderHidden(true);
    treeGrille->setContextMenuPolicy(Qt::CustomContextMenu);
    // This class does not override eventFilter itself; a derived window that does receives the
    // tree's events there.
    treeGrille->installEventFilter(this);
    btnFiltre = new QToolButton(page);
    btnFiltre->setObjectName(QStringLiteral("btnFiltre"));
    btnFiltre->setText(QStringLiteral("Filtrer la liste des compétences"));
    btnFiltre->setCheckable(true);
    cmbFiltre = new QComboBox(page);
    cmbFiltre->setObjectName(QStringLiteral("cmbFiltre"));
    return page;
}

QVBoxLayout *TFenetreCompetences::PageFin(const QString &titre)
{
    TWizardPage *page = wmWizard1->AddPage(
        QStringLiteral("wmEndWizardPage1"), titre,
        QStringLiteral(
            "Vous venez d'achever l'attribution des compétences aux matières composants vos grilles de "
            "cours."));
    page->FinishVisible = true;
    return new QVBoxLayout(page);
}

void TFenetreCompetences::TexteFin(QVBoxLayout *page)
{
    auto *texte =
        new QLabel(QStringLiteral("Appuyez sur le bouton Terminer afin de valider votre travail ou sur "
                                  "le bouton Annuler afin de n'effectuer aucune modification."),
                   page->parentWidget());
    texte->setWordWrap(true);
    page->addWidget(texte);
    page->addStretch();
}

void TFenetreCompetences::reject()
{
    // Escape arrives here; going through close lets closeEvent put the question in that case too.
    close();
}

void TFenetreCompetences::closeEvent(QCloseEvent *event)
{
    // The question is asked only when FermetureLibre says no, since the second call is skipped
    // otherwise.
    if (!FermetureLibre() && !ConfirmeSortie()) {
        event->ignore();
        return;
    }
    event->accept();
    // The base is called directly to end the modal loop with Rejected; calling reject would lead
    // back to close.
    QDialog::done(QDialog::Rejected);
}
