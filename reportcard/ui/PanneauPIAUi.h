#pragma once

// The widgets of the competence panel (reportcard/PanneauPIA) that the
// pupil's card and the competence report fill alike.

#include <QString>
#include <Qt>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TBulletinEleveMatiere;
class TCompetence;
class TTreeGrid;

// The role of a node's card line or competence.
inline constexpr int kRoleNoeudPanneauPIA = Qt::UserRole;

// A filter button, checkable and down.
QToolButton *FiltrePanneauPIA(QWidget *parent, const char *nom, const QString &texte, const QString &aide);
// The card line or competence a node holds.
void *ObjetNoeudPanneauPIA(const QTreeWidgetItem *noeud);

// A node's card line and competence: a competence node's parent holds its
// line; a line node has no competence.
struct TNoeudPanneauPIA
{
    TBulletinEleveMatiere *Ligne = nullptr;
    TCompetence *Competence = nullptr;
};
TNoeudPanneauPIA LigneEtCompetencePIA(const QTreeWidgetItem *noeud);

// The current competence node when a click in `colonne` sets its mark: the
// lock button (`verrou`) down and the click in the current column; null
// otherwise.
QTreeWidgetItem *CompetenceCliqueePIA(const QTreeWidget *arbre, bool verrou, int colonne);

// The tree's marks drawn as the three level pictures, "0" for none.
void NiveauxPanneauPIA(TTreeGrid *arbre);
// The node's detail (PanneauPIA::Detail) in the title, memo and status.
void AfficheDetailPanneauPIA(const QTreeWidgetItem *noeud, QLabel *titre, QPlainTextEdit *memo,
                             QLabel *statut);
