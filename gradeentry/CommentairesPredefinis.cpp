/*
 * Orders and groups the school's predefined comments for the picker, makes its texts, places its
 * panel and writes the ticks on a report line. AvantParNumero is the one order used for
 * categories, for the comments inside them and for those outside. Only CocheCommentaire changes
 * data: it saves at once and, if the save throws, undoes its change in memory before rethrowing.
 */
#include "gradeentry/CommentairesPredefinis.h"

#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_Commentaires.h"

#include <algorithm>

namespace CommentairesPredefinis {

namespace {

// The leading whole number of a comment's number, -1 when it starts otherwise.
qint64 NombreEnTete(const QString &numero)
{
    const QString t = numero.trimmed();
    int n = 0;
    // Stopping at 18 digits keeps the value within a qint64, whose largest value has 19. "12b"
    // gives 12, "b12" gives -1.
    while (n < t.size() && n < 18 && t.at(n).isDigit())
        ++n;
    return n == 0 ? -1 : t.left(n).toLongLong();
}

bool EstCategorie(const TCommentaire *c)
{
    return c && c->TypeCommentaire == 0;
}

void AnnuleEditionCommentaires(TDistributor *liste)
{
    // A failed save can leave the query in the middle of an insert or edit; cancelling drops that
    // pending row.
    if (liste->Query &&
        (liste->Query->State() == TDataSetState::dsInsert || liste->Query->State() == TDataSetState::dsEdit))
        liste->Query->Cancel();
}

} // namespace

bool AvantParNumero(const TCommentaire *a, const TCommentaire *b)
{
    const qint64 na = NombreEnTete(a->Numero);
    const qint64 nb = NombreEnTete(b->Numero);
    // A number that starts with digits comes before one that doesn't: "2", "10", then "A", since
    // -1 must not sort first.
    if (na != nb)
        return (na < 0) != (nb < 0) ? na >= 0 : na < nb;
    // Equal leading numbers, such as "2a" and "2b", or two without digits, are settled by the
    // whole text, then the label, then the Id, so different stored comments don't tie.
    const int t = QString::compare(a->Numero.trimmed(), b->Numero.trimmed(), Qt::CaseInsensitive);
    if (t != 0)
        return t < 0;
    const int l = QString::compare(a->Libelle, b->Libelle, Qt::CaseInsensitive);
    return l != 0 ? l < 0 : a->Id < b->Id;
}

QList<TGroupe> CommentairesParCategorie(const TCommentaires &commentaires)
{
    QList<TCommentaire *> categories;
    QList<TCommentaire *> seuls;
    // A comment whose parent is missing or is not itself a category counts as outside, so it still
    // appears in the picker.
    for (int i = 0; i < commentaires.Count(); ++i) {
        TCommentaire *c = commentaires.GetItem(i);
        if (EstCategorie(c))
            categories.append(c);
        else if (!EstCategorie(c->Parent))
            seuls.append(c);
    }
    std::stable_sort(categories.begin(), categories.end(), AvantParNumero);
    std::stable_sort(seuls.begin(), seuls.end(), AvantParNumero);
    QList<TGroupe> groupes;
    for (TCommentaire *c : seuls)
        groupes.append({nullptr, {c}});
    // A category without comments still gets its group, with an empty list.
    for (TCommentaire *categorie : categories) {
        TGroupe g{categorie, {}};
        for (int i = 0; i < commentaires.Count(); ++i) {
            TCommentaire *c = commentaires.GetItem(i);
            if (!EstCategorie(c) && c->Parent == categorie)
                g.Commentaires.append(c);
        }
        std::stable_sort(g.Commentaires.begin(), g.Commentaires.end(), AvantParNumero);
        groupes.append(g);
    }
    return groupes;
}

QString TexteCommentaire(const TCommentaire &commentaire)
{
    return commentaire.Numero + QStringLiteral(". ") + commentaire.Libelle;
}

QString TexteCategorie(const QString &libelle, int coches)
{
    if (coches <= 0)
        return libelle;
    return libelle + QStringLiteral("  (") + QString::number(coches) + QStringLiteral(")");
}

QString TexteNombreCommentaires(int nombre)
{
    if (nombre <= 0)
        return {};
    if (nombre == 1)
        return QStringLiteral("1 commentaire");
    return QString::number(nombre) + QStringLiteral(" commentaires");
}

QPoint PositionPanneau(const QRect &cellule, const QSize &panneau, int hauteurFenetre)
{
    // With a cell at left 500, top 700, a panel of 300 by 400 and a window 900 high, the top would
    // be 726; 726 + 400 passes 840, so it becomes 440. The left is 500 - 300 + 200 = 400.
    int haut = cellule.top() + 26;
    const int gauche = cellule.left() - panneau.width() + 200;
    if (haut + panneau.height() > hauteurFenetre - 60)
        haut = hauteurFenetre - panneau.height() - 60;
    return {gauche, haut};
}

bool EstChoisi(TBulletinEleveMatiere *ligne, const TCommentaire *commentaire)
{
    return ligne && ligne->GetCommentaires()->FindByCommentaire(commentaire);
}

void CocheCommentaire(TBulletinEleveMatiere *ligne, TCommentaire *commentaire, bool coche)
{
    if (!ligne || !commentaire)
        return;
    TBulletinEleveMatiereCommentaires *choisis = ligne->GetCommentaires();
    TBulletinEleveMatiereCommentaire *present = choisis->FindByCommentaire(commentaire);
    // The tick already matches the list, so there is nothing to write.
    if (coche == (present != nullptr))
        return;
    if (coche) {
        auto *nouveau = new TBulletinEleveMatiereCommentaire;
        nouveau->Commentaire = commentaire;
        choisis->Ajoute(nouveau);
        try {
            choisis->Save();
        } catch (...) {
            // The pending row is cancelled first, then the new item leaves the list before it is
            // freed, so that the list never holds a dangling pointer.
            AnnuleEditionCommentaires(choisis);
            choisis->Remove(nouveau);
            delete nouveau;
            throw;
        }
        return;
    }
    // Taken before Supprime, which may change it, so that a failed save can put it back.
    const TObjectState etat = present->State;
    choisis->Supprime(present);
    try {
        choisis->Save();
    } catch (...) {
        AnnuleEditionCommentaires(choisis);
        // Only an item still waiting in Deleted is restored; it returns at the end of the list,
        // not at its former place.
        if (choisis->Deleted.removeOne(present)) {
            present->State = etat;
            choisis->Items.append(present);
        }
        throw;
    }
}

} // namespace CommentairesPredefinis
