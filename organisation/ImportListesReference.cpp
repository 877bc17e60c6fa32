/*
 * Builds, once, the settings with which the CSV import fills three tables from the files of the
 * same names, in this order, and the French messages for an unknown file, a failure or an empty
 * folder.
 */
#include "organisation/ImportListesReference.h"

const TListesCsv &ListesReference()
{
    static const TListesCsv listes{
        {QStringLiteral("LISTE_PAYS"), QStringLiteral("LISTE_COMMUNE"), QStringLiteral("LISTE_ECOLE")},
        QStringLiteral(
            "Le fichier %1 ne correspond à aucune des listes des pays, des communes et des écoles."),
        QString(),
        QStringLiteral(
            "L'importation des listes des pays, des communes et des écoles a échoué ; rien n'a été "
            "enregistré : %1"),
        QStringLiteral("Le dossier %1 ne contient aucune liste des pays, des communes ni des écoles."),
        true};
    return listes;
}
