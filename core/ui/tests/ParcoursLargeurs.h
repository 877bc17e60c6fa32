#pragma once

#include "core/ui/LargeurColonne.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QStringList>
#include <QWidget>

// Walks the edits of a window. A bound edit must hold the width its binding
// gives (the column's, or the window's narrower one); an edit that may be
// typed in and is bound to nothing is named, unless the window lists it in
// `sansColonne` (searches, numbers, dates typed as text, passwords: edits
// that write no text column). A read-only edit writes nothing.
inline QStringList EcartsDeLargeur(QWidget *fenetre, const QSet<QString> &sansColonne)
{
    QStringList ecarts;
    auto nomDe = [](QWidget *edit) {
        auto *combo = qobject_cast<QComboBox *>(edit->parentWidget());
        QString nom = combo ? combo->objectName() : edit->objectName();
        if (nom.isEmpty() && edit->parentWidget())
            nom = QStringLiteral("(sans nom, dans %1)").arg(edit->parentWidget()->objectName());
        return nom;
    };
    for (QLineEdit *e : fenetre->findChildren<QLineEdit *>()) {
        // The inner edit of a spin box or a date picker holds no text of its own.
        if (qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
            continue;
        const QString nom = nomDe(e);
        const QString colonne = ColonneLiee(e);
        if (colonne.isEmpty()) {
            if (!e->isReadOnly() && !sansColonne.contains(nom))
                ecarts << nom + QStringLiteral(" : liée à aucune colonne");
            continue;
        }
        const int largeur = LargeurLiee(e);
        if (largeur < 0)
            ecarts << nom + QStringLiteral(" : ") + colonne + QStringLiteral(" n'est pas déclarée");
        else if (e->maxLength() != (largeur > 0 ? largeur : 32767))
            ecarts << QStringLiteral("%1 (%2) : %3 caractères au lieu de %4")
                          .arg(nom, colonne)
                          .arg(e->maxLength())
                          .arg(largeur);
    }
    for (QPlainTextEdit *m : fenetre->findChildren<QPlainTextEdit *>()) {
        const QString colonne = ColonneLiee(m);
        if (colonne.isEmpty()) {
            if (!m->isReadOnly() && !sansColonne.contains(m->objectName()))
                ecarts << m->objectName() + QStringLiteral(" : liée à aucune colonne");
        } else if (LargeurLiee(m) < 0) {
            ecarts << m->objectName() + QStringLiteral(" : ") + colonne +
                          QStringLiteral(" n'est pas déclarée");
        }
    }
    return ecarts;
}
