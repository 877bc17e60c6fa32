#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;

// Finds pupils of a year by the start of their name and first name, and
// selects the chosen one in a tree of that year (its window then follows
// the tree's selection). Neither the year nor the tree is owned.
class TFrmSearch : public QDialog
{
    Q_OBJECT

public:
    TFrmSearch(TEcole *ecole, QTreeWidget *arbre, QWidget *parent = nullptr);

    QLabel *lblNom;
    QLineEdit *edtNom;
    QLabel *lblPrenom;
    QLineEdit *edtPrenom;
    QCheckBox *chkSortis;
    QPushButton *btnRechercher;
    // One row per pupil found, the pupil's ELEVE_ID in Qt::UserRole.
    QTreeWidget *lstResultats;
    QLabel *lblResultat;
    QPushButton *btnSelectionner;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void btnRechercherClick();
    void btnSelectionnerClick();
    void lstResultatsDblClick(QTreeWidgetItem *item);

private:
    void Recherche(bool avertirSiVide);
    void RechercheModifiee();

    TEcole *m_ecole;
    QTreeWidget *m_arbre;
    // The results shown answer the texts typed: the check box then reruns them.
    bool m_resultatsAJour = false;
};
