/*
 * Describes the diploma lists once, as table names, messages and options, and hands that
 * description to the shared CSV importer for either a list of files or a folder.
 */
#include "internships/ImportListesDiplomes.h"

namespace {

// The referents before the variants that point at them.
const TListesCsv &ListesDiplomes()
{
    // Built on the first call and then shared, so the returned reference stays valid and
    // TablesListesDiplomes reports the same tables, in the same order, as the two imports use.
    static const TListesCsv listes{
        {QStringLiteral("LISTE_DIPLOMES_REFERENCE"), QStringLiteral("LISTE_DIPLOMES_VARIANTES"),
         QStringLiteral("LISTE_DIPLOMES_COMPLEMENTAIRES"), QStringLiteral("ATTESTATIONS")},
        QStringLiteral("Le fichier %1 ne correspond à aucune liste des diplômes ni au catalogue des attestations."),
        QString(),
        QStringLiteral("L'importation des listes des diplômes a échoué ; rien n'a été enregistré : %1"),
        QStringLiteral("Le dossier %1 ne contient aucune liste des diplômes ni catalogue des attestations."),
        true,
        {},
        {}};
    return listes;
}

} // namespace

QStringList TablesListesDiplomes()
{
    return ListesDiplomes().Tables;
}

TImportListesDiplomesResultat ImportListesDiplomes(TDatabase &db, const QStringList &fichiers)
{
    return ImportListesCsv(db, fichiers, ListesDiplomes());
}

TImportListesDiplomesResultat ImportListesDiplomesDossier(TDatabase &db, const QString &dossier)
{
    return ImportListesCsvDossier(db, dossier, ListesDiplomes());
}
