/*
 * Builds the wording for a refused post as plain strings, leaving the throw to the caller.
 */
#include "platform/DbError.h"

QString RowChangedMessage()
{
    return QStringLiteral("L'enregistrement n'a pas pu être modifié car un autre utilisateur l'a changé "
                          "depuis sa lecture.");
}

QString RowChangedMessage(const QStringList &fields)
{
    // Fields Nom and Ville give "(Nom, Ville)"; an empty list leaves "()", which the overload
    // without arguments avoids.
    return QStringLiteral("L'enregistrement n'a pas pu être modifié : un autre utilisateur a "
                          "changé les mêmes données (%1) depuis leur lecture. Ses valeurs sont "
                          "gardées ; relisez les données avant de recommencer.")
        .arg(fields.join(QStringLiteral(", ")));
}
