#include "platform/DbError.h"

QString RowChangedMessage()
{
    return QStringLiteral("L'enregistrement n'a pas pu être modifié car un autre utilisateur l'a changé "
                          "depuis sa lecture.");
}
