#pragma once

#include <QFrame>

class QLabel;
class QToolButton;
class QTreeWidgetItem;
class TBulletinEleveMatiere;
class TCommentaire;
class TEspaceProfesseur;
class TTreeGrid;

// The predefined comments picker of the generation-2 workspace: the school's
// comments by category, the picked line's choices ticked; each tick or untick
// is saved at once and counted in the grid's "Commentaires" cell.
class TPanCommentaire : public QFrame
{
    Q_OBJECT
public:
    explicit TPanCommentaire(TEspaceProfesseur *espace);

    QLabel *lblTitre;
    QLabel *lblNomEleve;
    QToolButton *SpeedButton3; // close
    QToolButton *SpeedButton4; // expand or collapse every category
    TTreeGrid *DCTreeGrid1;

    TBulletinEleveMatiere *LigneChoisie() const { return m_ligne; }
    // The node of a comment, null when it is not listed.
    QTreeWidgetItem *NoeudCommentaire(const TCommentaire *commentaire) const;

public Q_SLOTS:
    // Opens the picker on the grade grid's cell (the drop-down button).
    void grdBulletinButtonClick(int rangee, int colonne);
    void DCTreeGrid1CheckClick(QTreeWidgetItem *noeud);
    void DCTreeGrid1SelectionChanged();
    void SpeedButton3Click();
    void SpeedButton4Click();

private:
    void RemplitListe();
    void CocheLigne();
    void CompteCategories();
    void Oublie();

    TEspaceProfesseur *m_espace;
    TBulletinEleveMatiere *m_ligne = nullptr;
    int m_rangee = -1;
    int m_colonne = -1;
    bool m_remplissage = false;
};
