/*
 * Reads the competence panel's tree and fills the widgets around it. The tree has two levels, card
 * lines at the top and competences below, and a node's object is a bare pointer stored under
 * kRoleNoeudPanneauPIA. Whether a node has a parent is what tells the two kinds apart.
 */
#include "reportcard/ui/PanneauPIAUi.h"

#include "core/ui/TreeGrid.h"
#include "model/school/ui/ImagesPartagees.h"
#include "reportcard/PanneauPIA.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>

QToolButton *FiltrePanneauPIA(QWidget *parent, const char *nom, const QString &texte, const QString &aide)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setText(texte);
    b->setToolTip(aide);
    b->setCheckable(true);
    b->setChecked(true);
    return b;
}

void *ObjetNoeudPanneauPIA(const QTreeWidgetItem *noeud)
{
    return noeud ? noeud->data(0, kRoleNoeudPanneauPIA).value<void *>() : nullptr;
}

TNoeudPanneauPIA LigneEtCompetencePIA(const QTreeWidgetItem *noeud)
{
    // The stored pointer carries no type, so the casts rely on the node's level: a top node must
    // hold a card line and a child node a competence. A null node leaves both fields null.
    TNoeudPanneauPIA n;
    if (noeud && noeud->parent()) {
        n.Ligne = static_cast<TBulletinEleveMatiere *>(ObjetNoeudPanneauPIA(noeud->parent()));
        n.Competence = static_cast<TCompetence *>(ObjetNoeudPanneauPIA(noeud));
    } else if (noeud) {
        n.Ligne = static_cast<TBulletinEleveMatiere *>(ObjetNoeudPanneauPIA(noeud));
    }
    return n;
}

QTreeWidgetItem *CompetenceCliqueePIA(const QTreeWidget *arbre, bool verrou, int colonne)
{
    if (!verrou || colonne != arbre->currentColumn())
        return nullptr;
    QTreeWidgetItem *noeud = arbre->currentItem();
    return noeud && noeud->parent() ? noeud : nullptr;
}

void NiveauxPanneauPIA(TTreeGrid *arbre)
{
    TLevelPictureDelegate *niveaux = arbre->levelDelegate();
    // The marks are the texts "1" to "3", while the captions are indexed from 0: mark "2" takes
    // picture 2 and caption 1.
    for (int n = 1; n <= 3; ++n)
        niveaux->setLevel(QString::number(n), imageEval2().value(n), PanneauPIA::Captions().at(n - 1));
    niveaux->setNoLevelValue(QStringLiteral("0"));
}

void AfficheDetailPanneauPIA(const QTreeWidgetItem *noeud, QLabel *titre, QPlainTextEdit *memo,
                             QLabel *statut)
{
    // With no node selected, Detail is called with two null pointers and its answer still replaces
    // the previous node's text.
    const TNoeudPanneauPIA n = LigneEtCompetencePIA(noeud);
    const PanneauPIA::TDetail d = PanneauPIA::Detail(n.Ligne, n.Competence);
    titre->setText(d.Titre);
    memo->setPlainText(d.Memo);
    statut->setVisible(d.StatutVisible);
    statut->setText(d.Statut);
    QPalette p = statut->palette();
    p.setColor(QPalette::Window, d.CouleurStatut);
    statut->setPalette(p);
}
