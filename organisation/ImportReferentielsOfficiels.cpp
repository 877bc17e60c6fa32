/*
 * Describes the four official evaluation tables to the shared CSV importer and fills them with
 * demonstration rows when all are empty. Both uses take their table order, messages and protected
 * rows from the same list.
 */
#include "organisation/ImportReferentielsOfficiels.h"

#include "core/base/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

// The units before the criteria and indicators that point at them.
const TListesCsv &ListesReferentielsOfficiels()
{
    // The values follow the member order of TListesCsv, so a member added in its middle shifts
    // them; the lone true is SansImages.
    static const TListesCsv listes{
        {QStringLiteral("TC_GRILLE_EVALUATION"), QStringLiteral("LISTE_UAA"), QStringLiteral("UAA_CRITERE"),
         QStringLiteral("INDICATEUR")},
        QStringLiteral(
            "Le fichier %1 ne correspond à aucun référentiel officiel (tronc commun, UAA, critères, "
            "indicateurs)."),
        QString(),
        QStringLiteral("L'importation des référentiels officiels a échoué ; rien n'a été enregistré : %1"),
        QStringLiteral("Le dossier %1 ne contient aucun référentiel officiel."),
        true,
        {{QStringLiteral("LISTE_UAA"), QStringLiteral("FLG_INTERNE"), QStringLiteral("1")},
         {QStringLiteral("INDICATEUR"), QStringLiteral("FLG_CUSTOM"), 1}},
        {QStringLiteral("LISTE_UAA"), QStringLiteral("UAA_CRITERE"), QStringLiteral("INDICATEUR")}};
    return listes;
}

int RemplitReferentielsOfficielsFictifs(TDatabase &db)
{
    QStringList fichiers;
    for (const QString &table : ListesReferentielsOfficiels().Tables) {
        TQuery existe(&db);
        existe.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        existe.Open();
        // One row in one table is enough to stop, before anything is written.
        if (existe.Fields(0).AsInteger() > 0)
            return 0;
        fichiers << QStringLiteral(":/organisation/referentiels/%1.csv").arg(table);
    }
    const TImportWBEResultat r = EcritListesCsv(db, fichiers, ListesReferentielsOfficiels());
    // A refusal comes back as a result; throwing it lets the caller handle it like a database
    // error.
    if (!r.Ok())
        throw Exception(r.Erreur);
    return r.Inseres;
}
