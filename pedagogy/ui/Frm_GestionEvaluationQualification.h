#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TGrille;
class TStringGrid;

// The intermediate tests of each qualifying class and grid of a year: their
// dates, types, locks and subjects, driven by the administration toolbar
// (6030 edit, 6032 save, 6033 cancel). It works on a school year of its own.
class TfrmGestionEvaluationQualification : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmGestionEvaluationQualification(QWidget *parent = nullptr);
    ~TfrmGestionEvaluationQualification() override;

    // Grid rows: the three fixed rows, then one row per subject.
    enum : int { kLigneDate = 0, kLigneType = 1, kLigneVerrou = 2, kPremiereMatiere = 3 };

    void SetAnneeReference(int annee);
    void FormShow();
    void ShowYear(int annee);

    void btnMoinsClick();
    void btnPlusClick();
    void treeGrilleQualifianteChange(QTreeWidgetItem *noeud);
    void BuildColumns();
    void FillGrid();
    // True when a predecessor was recorded.
    bool ChoosePredecessor();

    // A date typed, or chosen with the calendar, in row kLigneDate; a type
    // chosen in row kLigneType. False when the value was refused.
    bool grdEpreuveCellEdited(int ligne, int colonne, const QString &texte);
    void grdEpreuveComboSelection(int colonne, const QString &texte);
    void grdEpreuveButtonClick(int colonne);
    // A click on the lock or a subject of a test.
    void grdEpreuveMouseDown(int ligne, int colonne);

    void Modifier();
    void Enregistrer();
    void Annuler();
    void Effacerlespreuvesintermdiaresdelagrille1Click();

    TEcole *Ecole() const { return m_ecole.get(); }
    // Null until a class is selected.
    TGrille *GrilleSelectionnee() const;
    bool LectureSeule() const { return m_lectureSeule; }
    int AnneeReference() const { return m_anneeReference; }
    // The type combo of a test column.
    QComboBox *ComboType(int colonne) const;
    // The tree's node of the class and grid codes; null when not listed.
    QTreeWidgetItem *NoeudClasse(const QString &codeClasse, const QString &codeGrille) const;

    QLabel *lblTitreArbre;
    QTreeWidget *treeGrilleQualifiante;
    QMenu *mnuArbre;
    QAction *Effacerlespreuvesintermdiaresdelagrille1;
    QLabel *lblTitre;
    QToolButton *btnMoins;
    QToolButton *btnPlus;
    TStringGrid *grdEpreuve;

protected:
    void customEvent(QEvent *event) override;

private:
    void EntreLectureSeule();
    void RemplitArbre();
    void RemplitLignes(bool avecPredecesseur);
    void AfficheCouleurs();

    std::unique_ptr<TEcole> m_ecole;
    int m_anneeReference = 0;
    QString m_codeClasse;
    QString m_codeGrille;
    int m_niveau = 0;
    int m_typeEnseignement = 0;
    bool m_lectureSeule = true;
    bool m_remplissage = false;
};

// The main window's "btnEpreuveIntegree" command.
void RegisterGestionEvaluationQualificationCommand();
