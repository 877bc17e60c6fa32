#pragma once

// The write of values a user edited in a window, outside the dataset layer:
// only the columns the user changed, each conditioned on the value shown, so
// that another workstation's change made meanwhile is never overwritten.

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

// How a column's shown, new and stored values compare.
enum class TComparaison {
    ParValeur, // by the values' type, as told below
    // A text flag: "1" is on, anything else ("0", NULL, empty) off, so that
    // a row never written reads as the "0" shown. Values: a bool, an integer
    // or a text; written "1" or "0".
    Drapeau
};

struct TColonneAffichee
{
    QString colonne;
    // The field's name as the window labels it; the column's when empty.
    QString libelle;
    QVariant affiche;  // the value the user was shown
    QVariant nouvelle; // the value the user left
    TComparaison comparaison = TComparaison::ParValeur;
};

enum class TMajConditionnee {
    Ecrite,      // the row holds the new values
    RienAEcrire, // no value differs from the one shown: nothing ran
    LigneAbsente // no row has that key
};

// Values: a text (empty is NULL, as the writers store it), an integer (0 and
// NULL read alike: the readers answer 0 for NULL) or a QDateTime/QDate
// (invalid is NULL). `cle`: the key's columns and values. `avecEcriture`:
// columns written only along with a change (an update stamp), unconditioned.
// A column another workstation changed to something else than the new value
// refuses the whole write: EDatabaseError of kind RowChanged naming the
// fields, nothing written. One changed to the new value is no conflict; one
// only the other workstation changed is left as it is. Runs in the caller's
// transaction, if any.
TMajConditionnee MajConditionnee(const QString &table, const QList<std::pair<QString, QVariant>> &cle,
                                 const QList<TColonneAffichee> &colonnes,
                                 const QList<std::pair<QString, QVariant>> &avecEcriture = {});

// The same for a row that may not exist yet: a missing row is first made of
// its key alone (the table's other columns must allow NULL), by whichever
// workstation comes first, a key taken meanwhile making no second row; the
// columns are then written as above. A row missing where values were shown
// went away meanwhile: refused naming them. Never answers LigneAbsente.
TMajConditionnee MajConditionneeOuAjout(const QString &table, const QList<std::pair<QString, QVariant>> &cle,
                                        const QList<TColonneAffichee> &colonnes);
