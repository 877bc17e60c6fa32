/*
 * Turns typed selection criteria into a list of pupils ready for display. Execute validates the
 * fields, derives a percentage range and a failure minimum, queries the school, then splits each
 * returned text into a row of the caller's list. TrieLignes can later reorder those rows, while
 * the two wording functions describe the count and the criteria without querying. Criteria stay as
 * text throughout, so only Execute rejects a bad value; SousTitre repeats what was typed.
 */
#include "pedagogy/StatistiquesDeliberations.h"

#include "core/base/Collation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>

namespace StatistiquesDeliberations {

namespace {

// A field's whole number from 0 to 100; an empty field gives `vide`.
int LitEntierSd(const QString &texte, int vide)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return vide;
    bool ok = false;
    const int valeur = t.toInt(&ok);
    // toInt also accepts a sign, so "+5" would pass the range test; requiring digits only refuses
    // it.
    bool chiffres = true;
    for (QChar c : t)
        chiffres = chiffres && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!ok || !chiffres || valeur < 0 || valeur > 100)
        throw ECritereInvalide(QStringLiteral("« %1 » n'est pas un nombre entier de 0 à 100.\n"
                                              "Veuillez corriger ce critère de sélection.")
                                   .arg(t));
    return valeur;
}

QString ColonneSd(const TLigne &l, int colonne)
{
    switch (colonne) {
    case 1:
        return l.Classe;
    case 2:
        return l.Pourcentage;
    case 3:
        return l.Echecs;
    default:
        return l.Nom;
    }
}

} // namespace

TIssue Execute(TEcole &ecole, const TCriteres &criteres, QList<TLigne> &lignes,
               const std::function<void(int, int, const QString &)> &progression)
{
    // Read before the percentages: a bad failure count throws even when an empty percentage field
    // would have given Arret. -1 stands for both an unticked box and a blank field.
    const int minEchecs = criteres.Echecs ? LitEntierSd(criteres.NombreEchecs, -1) : -1;
    int debut = 0;
    int fin = 0;
    if (criteres.Pourcentage && criteres.TousLesCours) {
        if (criteres.Debut.trimmed().isEmpty() || criteres.Fin.trimmed().isEmpty())
            return TIssue::Arret;
        fin = LitEntierSd(criteres.Fin, 0);
        debut = LitEntierSd(criteres.Debut, 0);
    } else if (criteres.Echecs && !criteres.Pourcentage) {
        debut = 0;
        fin = 100;
    } else {
        // No query fits the remaining combinations, including a percentage without TousLesCours:
        // the list is emptied and the result is still Liste.
        lignes.clear();
        return TIssue::Liste;
    }
    QList<QPair<QString, TEleve *>> resultat;
    ecole.GetElevesDeliberation(progression, resultat, debut, fin, minEchecs);
    // Cleared only once the query has returned, so an exception from it leaves the caller's
    // previous rows in place.
    lignes.clear();
    for (const auto &[texte, eleve] : resultat) {
        // The text holds percentage and failures around a semicolon: "45;3" becomes "45 %" and
        // "3".
        const qsizetype separateur = texte.indexOf(QLatin1Char(';'));
        TLigne l;
        l.Eleve = eleve;
        l.Nom = eleve->GetNomPrenom();
        l.Classe = eleve->Classe ? eleve->Classe->GetLibelle() : QString();
        l.Pourcentage = texte.left(separateur) + QStringLiteral(" %");
        l.Echecs = texte.mid(separateur + 1);
        lignes << l;
    }
    return TIssue::Liste;
}

QString LibelleResultat(int nombre)
{
    if (nombre <= 0)
        return QStringLiteral("Résultat : aucun élève concerné");
    if (nombre == 1)
        return QStringLiteral("Résultat : 1 élève concerné");
    return QStringLiteral("Résultat : %1 élèves concernés").arg(nombre);
}

QString SousTitre(const TCriteres &criteres)
{
    QString texte = QStringLiteral("Liste des élèves");
    if (criteres.Pourcentage && criteres.TousLesCours) {
        // Compared as text: only an exact "0" selects the shorter wording without a lower bound.
        if (criteres.Debut != QLatin1String("0"))
            texte += QStringLiteral(" ayant un pourcentage annuel supérieur ou égal à ") + criteres.Debut +
                     QStringLiteral("% et inférieur à ") + criteres.Fin +
                     QStringLiteral("% sur l'ensemble des cours");
        else
            texte += QStringLiteral(" ayant un pourcentage annuel inférieur à ") + criteres.Fin +
                     QStringLiteral("% sur l'ensemble des cours");
    }
    if (criteres.Echecs && !criteres.Pourcentage)
        texte += QStringLiteral(" ayant un nombre d'échec supérieur ou égal à ") + criteres.NombreEchecs +
                 QLatin1Char('.');
    else if (criteres.Echecs && criteres.Pourcentage)
        texte += QStringLiteral(" et un nombre d'échec supérieur ou égal à ") + criteres.NombreEchecs +
                 QLatin1Char('.');
    return texte;
}

void TrieLignes(QList<TLigne> &lignes, int colonne)
{
    // Stability keeps the previous order among equal texts: sorting by name, then by class, leaves
    // names ordered within each class.
    std::stable_sort(lignes.begin(), lignes.end(), [colonne](const TLigne &a, const TLigne &b) {
        return CompareTextLocale(ColonneSd(a, colonne), ColonneSd(b, colonne), Qt::CaseSensitive) < 0;
    });
}

} // namespace StatistiquesDeliberations
