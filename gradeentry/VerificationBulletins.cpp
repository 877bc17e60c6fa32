/*
 * Turns the lines found by one of four report-card set-up checks into a title text and list rows.
 * VerifieParametrageBulletins asks the school for the lines of the chosen check and hands them to
 * ResultatVerification, which counts them, words the title through TexteVerification and cuts each
 * line into cells through LigneVerification. The texts shown before a run and the column headings
 * come from separate functions that take the same enum value. The cells of a row must stay in the
 * order and number of the headings ColonnesVerification gives for that check.
 */
#include "gradeentry/VerificationBulletins.h"

#include "core/GlobalRecords.h"
#include "core/base/TextLists.h"
#include "model/school/QUIOCLASSE.h"

namespace {

// Singular and plural wording of a check that found problems.
struct TTexteVerification
{
    // The whole title when the check returns no line; the other three pieces are then unused.
    const char16_t *Aucun;
    // Joined as Avant, number, then Un or Plusieurs, so the pieces carry their own spaces: three
    // subjects give "Il reste " + "3" + " matières sans professeur."
    const char16_t *Avant;
    const char16_t *Un;
    const char16_t *Plusieurs;
};

TTexteVerification TexteVerification(TVerificationBulletin v)
{
    switch (v) {
    case TVerificationBulletin::TroncCommun:
        return {u"Tronc commun : Toutes les matières ont un code cours officiel.", u"Tronc commun : ",
                u" matière est incomplète. Veuillez vérifier le code officiel ainsi que la catégorie.",
                u" matières sont incomplètes. Veuillez vérifier le code officiel ainsi que la catégorie."};
    case TVerificationBulletin::MatieresProfesseur:
        return {u"Toutes les matières ont un professeur attribué.", u"Il reste ",
                u" matière sans professeur.", u" matières sans professeur."};
    case TVerificationBulletin::ElevesProfesseur:
        return {u"Tous les élèves ont un professeur attribué.", u"Il reste ", u" élève sans professeur.",
                u" attributions individuelles sans professeur."};
    // Leaves the switch for the return below it, so the function ends on a value on every path.
    case TVerificationBulletin::Bulletins:
        break;
    }
    return {u"Toutes les grilles ont un modèle de bulletin attribué.", u"Il reste ",
            u" grille sans modèle de bulletin attribué.", u" grilles sans modèle de bulletin attribué."};
}

// Must match the way the school's check writes its lines: with the wrong separator a line is not
// cut where its columns end and the cells no longer fit their headings.
QChar SeparateurVerification(TVerificationBulletin v)
{
    return v == TVerificationBulletin::TroncCommun ? QLatin1Char(';') : QLatin1Char(',');
}

// The list row of one line; the columns the line lacks stay empty.
QStringList LigneVerification(TVerificationBulletin v, const QString &ligne)
{
    // Cells are read with value(), which gives an empty string past the end of the list, where
    // at() would require the index to exist.
    QStringList parties;
    SplitToList2(ligne, SeparateurVerification(v), parties);
    QStringList colonnes;
    switch (v) {
    // The class cell is fixed, so the line's first two parts go under the second and third
    // headings.
    case TVerificationBulletin::TroncCommun:
        // The check covers the first common-core year only.
        colonnes = {QStringLiteral("1 DI S1"), parties.value(0), parties.value(1)};
        break;
    case TVerificationBulletin::MatieresProfesseur:
        colonnes = {parties.value(0), parties.value(1), parties.value(2)};
        break;
    case TVerificationBulletin::ElevesProfesseur:
        colonnes = {parties.value(0), parties.value(1), parties.value(2), parties.value(3)};
        break;
    // A line "3A," shows "Grille non définie" whether the split returns an empty second part or
    // none, and a part made of spaces counts as empty too.
    case TVerificationBulletin::Bulletins:
        // A study row without grid code ends on its separator.
        colonnes = {parties.value(0), parties.value(1).trimmed().isEmpty()
                                          ? QStringLiteral("Grille non définie")
                                          : parties.value(1)};
        break;
    }
    return colonnes;
}

} // namespace

QString LibelleAvantVerification(TVerificationBulletin v)
{
    switch (v) {
    case TVerificationBulletin::TroncCommun:
        return QStringLiteral("Vérification des attributions de matières du tronc commun");
    case TVerificationBulletin::MatieresProfesseur:
        return QStringLiteral("Vérification de l'attributions des matières aux professeurs ...");
    case TVerificationBulletin::ElevesProfesseur:
        return QStringLiteral("Vérification de l'attributions des professeurs aux élèves");
    case TVerificationBulletin::Bulletins:
        break;
    }
    return QStringLiteral("Vérification de l'attributions des bulletins aux grilles");
}

QStringList ColonnesVerification(TVerificationBulletin v)
{
    switch (v) {
    case TVerificationBulletin::TroncCommun:
        return {QStringLiteral("Code Classe"), QStringLiteral("Code Grille"), QStringLiteral("Code Cours")};
    case TVerificationBulletin::MatieresProfesseur:
        return {QStringLiteral("Code Classe"), QStringLiteral("Code Grille"), QStringLiteral("Matiere")};
    case TVerificationBulletin::ElevesProfesseur:
        return {QStringLiteral("Code Classe"), QStringLiteral("Code Grille"),
                QStringLiteral("Nom de l'élève"), QStringLiteral("Matiere")};
    case TVerificationBulletin::Bulletins:
        break;
    }
    return {QStringLiteral("Code Classe"), QStringLiteral("Code Grille")};
}

bool VerificationTroncCommunVisible()
{
    return GlobalParams.PRJ_TRONC;
}

TResultatVerification ResultatVerification(TVerificationBulletin v, const QStringList &lignes)
{
    const TTexteVerification t = TexteVerification(v);
    TResultatVerification r;
    r.Nombre = int(lignes.size());
    // Without lines, Lignes stays empty and Probleme() is false; only the title is set.
    if (r.Nombre == 0) {
        r.Libelle = QString::fromUtf16(t.Aucun);
        return r;
    }
    // Zero has already returned, so the singular is for exactly 1. The number is also the count of
    // rows, as each line makes one.
    r.Libelle = QString::fromUtf16(t.Avant) + QString::number(r.Nombre) +
                QString::fromUtf16(r.Nombre == 1 ? t.Un : t.Plusieurs);
    for (const QString &ligne : lignes)
        r.Lignes << LigneVerification(v, ligne);
    return r;
}

TResultatVerification VerifieParametrageBulletins(TEcole &ecole, TVerificationBulletin v)
{
    // Starts empty and is filled by the one query the check selects; that query's separator and
    // order of parts are what LigneVerification relies on.
    QStringList lignes;
    switch (v) {
    case TVerificationBulletin::TroncCommun:
        ecole.GetCodesOfficielsManquants(lignes);
        break;
    case TVerificationBulletin::MatieresProfesseur:
        ecole.GetMatieresSansProfesseur(lignes);
        break;
    case TVerificationBulletin::ElevesProfesseur:
        ecole.GetElevesSansProfesseur(lignes);
        break;
    case TVerificationBulletin::Bulletins:
        ecole.GetGrillesSansBulletin(lignes);
        break;
    }
    return ResultatVerification(v, lignes);
}
