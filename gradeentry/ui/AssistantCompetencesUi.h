#pragma once

// The widgets both competence wizards (the school's referential and the PIA
// catalogue) build and fill alike: the catalogue grid and its detail fields,
// the family and heading lists, the class tree and the cells of a subject's
// competences, and the wizard's opening and closing.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableWidgetItem>
#include <functional>
#include <initializer_list>

class QCheckBox;
class QCloseEvent;
class QColor;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class TWizardPage;
class TWizardPages;
class TCatalogueCompetences;
class TCompetenceCommune;
class TMatiereClasse;

// The competence a grid cell holds.
template <class TComp> TComp *CompetenceCellule(const QTableWidgetItem *item)
{
    return item ? static_cast<TComp *>(item->data(Qt::UserRole).value<void *>()) : nullptr;
}

// Every cell of the row on that background (none for an invalid colour); the
// first two in bold when asked.
void ColoreLigneCompetence(QTableWidget *grille, int ligne, const QColor &couleur, bool gras = false);
// A new last row of the catalogue grid: the number (a blank without one), the
// label as given and the family, each cell holding the competence. Returns
// the row.
int AjouteLigneCatalogue(QTableWidget *grille, TCompetenceCommune *competence, const QString &libelle);
// Each combo gets an empty entry and the catalogue's families, keeping its
// current text; no signal is sent.
void RemplitFamilles(const TCatalogueCompetences *catalogue, std::initializer_list<QComboBox *> listes);
// An empty entry and the headings of the family, `choisi` selected.
void RemplitRubriques(QComboBox *rubriques, const TCatalogueCompetences *catalogue, const QString &famille,
                      const TCompetenceCommune *choisi);

// The detail fields of the catalogue page.
struct TDetailCompetence
{
    QLineEdit *Numero;
    QLineEdit *Libelle;
    QComboBox *Famille;
    QComboBox *Rubrique;
    QCheckBox *Titre;

    // The competence's fields, the headings of its family with `parent`.
    void Affiche(const TCompetenceCommune *competence, const TCompetenceCommune *parent,
                 const TCatalogueCompetences *catalogue) const;
    // Number, label and title emptied, no heading chosen; the family too
    // when asked.
    void Vide(bool famille) const;
    // The heading chosen; null for none.
    template <class TComp> const TComp *Parent() const { return static_cast<const TComp *>(ParentChoisi()); }

private:
    const void *ParentChoisi() const;
};

// A class node with its subjects.
void AjouteNoeudClasse(QTreeWidget *arbre, const QString &libelle, const QList<TMatiereClasse *> &matieres);
// The subject of the tree's current item; null on a class node.
TMatiereClasse *MatiereArbre(const QTreeWidget *arbre);
// The editable combo of a subject's row: an empty entry, the choices, the
// text shown.
QComboBox *ComboCompetence(QTableWidget *grille, int ligne, const QStringList &choix, const QString &texte);

// FormShow, then the window modal; FormShow's failure is shown instead.
void OuvreAssistant(QDialog &fenetre, const std::function<void()> &formShow);

// The frame of both wizards: the pages, the detail buttons of the catalogue
// page, the class tree and filter of the subjects' page and the end page.
// Closing asks first while something is unsaved; a refusal keeps it open.
class TFenetreCompetences : public QDialog
{
public:
    TWizardPages *wmWizard1;
    QPushButton *btnAjoutMatiere;
    QPushButton *btnModifieMatiere;
    QPushButton *btnEffaceMatiere;
    QTreeWidget *treeGrille;
    QToolButton *btnFiltre;
    QComboBox *cmbFiltre;

protected:
    TFenetreCompetences(QWidget *parent, const QString &nom, const QString &titre);

    // Ajout, Modification and Suppression in `detail`, then `import` at the
    // right.
    QHBoxLayout *BoutonsDetail(QWidget *detail, QLabel *import);
    // The subjects' page with its tree, filter button and filter list, left
    // for the window to lay out.
    TWizardPage *PageGrille();
    // The end page's layout, for what the window shows before the closing
    // text (TexteFin).
    QVBoxLayout *PageFin(const QString &titre);
    void TexteFin(QVBoxLayout *page);

    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    virtual bool FermetureLibre() const = 0;
    virtual bool ConfirmeSortie() = 0;
};
