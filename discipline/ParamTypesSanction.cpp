#include "discipline/ParamTypesSanction.h"

#include "discipline/Class_Discipline.h"

bool EnregistreTypeSanction(const TSaisieTypeSanction &saisie, QString &message)
{
    message.clear();
    if (saisie.Libelle.trimmed().isEmpty()) {
        message = QStringLiteral("Le libellé de la sanction est obligatoire.");
        return false;
    }
    if (saisie.Libelle.trimmed().size() > 50) {
        message = QStringLiteral("Le libellé de la sanction ne peut pas dépasser 50 caractères.");
        return false;
    }
    if (!saisie.Famille.isEmpty() && !kFamillesSanction.contains(saisie.Famille)) {
        message = QStringLiteral(
                      "La famille « %1 » n'existe pas : choisissez « Retenue », « Renvoi », « Punition » "
                      "ou aucune.")
                      .arg(saisie.Famille);
        return false;
    }
    TTypeSanctionEditeur editeur;
    return editeur.Enregistre(saisie.Ancien, saisie.Libelle, saisie.Famille, message);
}

bool SupprimeTypeSanction(const QString &libelle, QString &message)
{
    TTypeSanctionEditeur editeur;
    if (editeur.Supprime(libelle, message))
        return true;
    if (message.isEmpty())
        message = QStringLiteral("Aucun type de sanction ne porte le libellé « %1 ».").arg(libelle.trimmed());
    return false;
}

void ListeTypesSanction(QStringList &libelles, QStringList &familles)
{
    const TTypeSanction types;
    libelles = types.TabTypeSanction;
    familles = types.TabTypeFamille;
}
