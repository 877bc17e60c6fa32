#pragma once

// The predefined comments picker without the window: the order of the
// school's comments, the texts of its nodes and of the grid's cell, where
// the panel goes, and the ticks written on a line.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class TBulletinEleveMatiere;
class TCommentaire;
class TCommentaires;

namespace CommentairesPredefinis {

inline constexpr int kCouleurPanneau = 14024703;
inline constexpr int kCouleurCategorie = 14653050;

// A top node of the picker: a category with its comments, or (Categorie
// null) one comment outside every category.
struct TGroupe
{
    TCommentaire *Categorie = nullptr;
    QList<TCommentaire *> Commentaires;
};

// Categories by number, each with its comments by number; comments outside
// every category first, one group each. Numbers compare as numbers when
// they start with digits.
QList<TGroupe> CommentairesParCategorie(const TCommentaires &commentaires);
bool AvantParNumero(const TCommentaire *a, const TCommentaire *b);

// "12. Bon travail".
QString TexteCommentaire(const TCommentaire &commentaire);
// The label, followed by "  (n)" when n of its comments are ticked.
QString TexteCategorie(const QString &libelle, int coches);
// The cell of the "Commentaires" column: empty, "1 commentaire", "n commentaires".
QString TexteNombreCommentaires(int nombre);

// The panel's place for the cell `cellule` (in the window's coordinates):
// under the cell and to its left, moved up to stay 60 pixels above the
// window's bottom edge.
QPoint PositionPanneau(const QRect &cellule, const QSize &panneau, int hauteurFenetre);

// Whether the line holds the comment.
bool EstChoisi(TBulletinEleveMatiere *ligne, const TCommentaire *commentaire);
// Adds (coche) or deletes the line's chosen comment and saves the line's
// comments at once. Nothing changes when it holds it already (or not at all
// when unticked). A failure leaves the list as it was and rethrows.
void CocheCommentaire(TBulletinEleveMatiere *ligne, TCommentaire *commentaire, bool coche);

} // namespace CommentairesPredefinis
