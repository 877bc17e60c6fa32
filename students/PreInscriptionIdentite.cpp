/*
 * Converts between country codes and names, finds an already known pupil by national number,
 * copies his stored data into the enrolment record and decides whether a responsable's card may be
 * used. RechercheEleveParNiss comes first; the EleveId it returns then goes to
 * ConfirmeEleveTrouve, or the user's refusal to RefuseEleveTrouve. Both write the answer into
 * TEtatPreInscription, which also carries the schools, the number index and the cards already
 * read.
 */
#include "students/PreInscriptionIdentite.h"

#include "core/SchoolServices.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "students/EtatPreInscription.h"

#include <QHash>

const QStringList &CodesPaysPreInscription()
{
    // Row for row with CountryNames(), whose first row is empty.
    static const QStringList codes = QStringList{QString()} + CountryCodes();
    return codes;
}

// Row 0 is the empty entry and indexOf gives -1 for an unknown code, so i > 0 rejects both. The
// size test covers a name list shorter than the code list.
QString NomPaysPreInscription(const QString &code)
{
    if (code.isEmpty())
        return QString();
    const int i = static_cast<int>(CodesPaysPreInscription().indexOf(code));
    return i > 0 && i < CountryNames().size() ? CountryNames().at(i) : QString();
}

// The reverse lookup by row. The name must match the table exactly, capitals and accents included,
// otherwise the result is empty.
QString CodePaysPreInscriptionDe(const QString &nom)
{
    if (nom.isEmpty())
        return QString();
    const int i = static_cast<int>(CountryNames().indexOf(nom));
    return i > 0 && i < CodesPaysPreInscription().size() ? CodesPaysPreInscription().at(i) : QString();
}

// A zero date means no birth date, and such a pupil counts as a minor.
bool EstMajeurAujourdhui(TDateTime naissance)
{
    return !naissance.IsZero() && IsAdult(naissance, Clock::Today());
}

// Other characters stay in place: "12.34-56 7" becomes "1234567", but a slash or a letter would be
// kept.
QString NissSansSeparateurs(const QString &niss)
{
    QString propre;
    for (const QChar c : niss)
        if (c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('.'))
            propre += c;
    return propre;
}

TRechercheNiss RechercheEleveParNiss(TEtatPreInscription &etat, const QString &niss)
{
    TRechercheNiss resultat;
    // The current year is searched first choice, the working school only when there is none. With
    // neither, the answer stays Absent with EleveId 0.
    TEcole *source = etat.EcoleCourante ? etat.EcoleCourante : etat.EcoleTravail;
    if (!source)
        return resultat;
    // One index per wizard: reading every number again at each keystroke
    // would cost a query per character typed.
    if (!etat.IndexNissConstruit) {
        source->ChargeListeNiss(etat.IndexNiss, etat.IndexIds);
        // Set only after the load has returned, so a load that throws is tried again at the next
        // call.
        etat.IndexNissConstruit = true;
    }
    TEleveTrouve trouve;
    source->ChercheEleveParNiss(niss, etat.IndexNiss, etat.IndexIds, trouve);
    if (trouve.ELEVE_ID <= 0)
        return resultat;
    resultat.EleveId = trouve.ELEVE_ID;
    // The year checked for a double enrolment follows the operation: the current year for
    // AjoutEnCours, the next year for any other. When that year is not loaded the pupil is
    // reported as Trouve.
    TEcole *cible = etat.Operation == TOperationPreInscription::AjoutEnCours ? etat.EcoleCourante
                                                                              : etat.EcoleSuivante;
    if (cible && cible->GetEleveById(trouve.ELEVE_ID)) {
        resultat.Resultat = TResultatRechercheNiss::DejaInscrit;
        resultat.Avertissement = QStringLiteral("Cet élève est déjà inscrit dans l'année scolaire ") +
                                 cible->GetLibelleAnneeScolaireCourt() + QStringLiteral("\r\n") +
                                 QStringLiteral("Vous ne pouvez donc plus l'inscrire de nouveau.");
        return resultat;
    }
    resultat.Resultat = TResultatRechercheNiss::Trouve;
    return resultat;
}

void ConfirmeEleveTrouve(TEtatPreInscription &etat, int eleveId)
{
    etat.EleveReutiliseId = eleveId;
    // A pupil outside the current year gets an empty matricule, which also wipes the one left by
    // an earlier confirmation.
    TEleve *present = etat.EcoleCourante ? etat.EcoleCourante->GetEleveById(eleveId) : nullptr;
    etat.MatriculeReutilise = present ? present->GetMatricule() : QString();
}

// Undoes an earlier confirmation as well: -1 marks that no identifier is reused.
void RefuseEleveTrouve(TEtatPreInscription &etat)
{
    etat.EleveReutiliseId = -1;
    etat.MatriculeReutilise.clear();
}

// Gives 2 for a woman, 1 for a man and 0 for any other quality. The comparison is exact, so "mère"
// in lower case gives 0.
int CiviliteDeQualite(const QString &qualite)
{
    if (qualite == QStringLiteral("Mère") || qualite == QStringLiteral("Tutrice"))
        return 2;
    if (qualite == QStringLiteral("Père") || qualite == QStringLiteral("Tuteur"))
        return 1;
    return 0;
}

// The pupil's fields are changed in place, so those not listed keep their value. Both responsables
// are built anew and replace whatever the record held.
void RemplitDepuisEleveTrouve(const TEleveTrouve &trouve, TDonneesInscription &donnees)
{
    TIdentiteInscription &e = donnees.Eleve;
    e.Nom = trouve.NOM;
    e.Prenom = trouve.PRENOM;
    e.Naissance = trouve.NAISSANCE_DATE;
    e.NaissanceTexte = FormatDateShort(trouve.NAISSANCE_DATE);
    e.Sexe = trouve.SEXE_TYPE;
    e.CodeNationalite = trouve.CODE_NATIONALITE;
    e.CodePaysNaissance = trouve.CODE_PAYS_NAIS;
    e.LieuNaissance = trouve.LIEU_NAISSANCE;

    TResponsableInscription r1;
    if (!EstMajeurAujourdhui(trouve.NAISSANCE_DATE)) {
        r1.Nom = trouve.NOM_RESP;
        r1.Prenom = trouve.PRENOM_RESP;
    }
    r1.Qualite = trouve.QUALITE_RESP;
    // The stored title wins; a stored 0 with the quality "Tutrice" gives 2.
    r1.Civilite = trouve.RESPONSABLE1_CIVILITE != 0 ? trouve.RESPONSABLE1_CIVILITE
                                                     : CiviliteDeQualite(trouve.QUALITE_RESP);
    r1.Telephone1 = trouve.TEL_DOMICILE;
    r1.Telephone2 = trouve.TEL_BUREAU;
    // A number made only of blanks counts as none, which turns the SMS notice off and leaves Sms
    // empty.
    r1.AvertirSms = !trouve.TEL_SMS.trimmed().isEmpty();
    r1.Sms = r1.AvertirSms ? trouve.TEL_SMS : QString();
    // Street, number and box share one field: "Rue Haute", "12" and box "3" give "Rue Haute 12 bte
    // 3".
    r1.Rue = trouve.ADRESSE + QLatin1Char(' ') + trouve.NUMERO;
    if (!trouve.NUM_BOITE.trimmed().isEmpty())
        r1.Rue += QStringLiteral(" bte ") + trouve.NUM_BOITE;
    r1.CodePostal = trouve.CODE_POSTAL2;
    r1.Localite = trouve.LOCALITE;
    donnees.Responsable1 = r1;

    TResponsableInscription r2;
    r2.Nom = trouve.RESPONSABLE2_NOM;
    r2.Prenom = trouve.RESPONSABLE2_PRENOM;
    r2.Qualite = trouve.RESPONSABLE2_QUALITE;
    r2.Telephone1 = trouve.RESPONSABLE2_TELEPHONE1;
    r2.Telephone2 = trouve.RESPONSABLE2_TELEPHONE2;
    r2.Rue = trouve.RESPONSABLE2_ADRESSE;
    r2.CodePostal = trouve.RESPONSABLE2_CODE_POSTAL;
    r2.Localite = trouve.RESPONSABLE2_LOCALITE;
    donnees.Responsable2 = r2;
}

// A list shorter than the enum, such as that of a card not read yet, gives an empty text instead
// of an access out of range.
QString ChampCarte(const QStringList &carte, TChampCarte champ)
{
    return champ < carte.size() ? carte.at(champ) : QString();
}

QString RefusCarteResponsable(const TEtatPreInscription &etat, const QStringList &carte, int numero)
{
    const QString niss = ChampCarte(carte, kCarteNiss);
    // Must come before the comparisons: an empty number would otherwise equal that of a card not
    // yet read and be refused.
    if (niss.isEmpty())
        return QString();
    if (niss == ChampCarte(etat.CartePupille, kCarteNiss))
        return numero == 1 ? QStringLiteral("Veuillez retirer la carte d'identité de l'élève et insérer dans le "
                                            "lecteur celle du 1er responsable.")
                           : QStringLiteral("Veuillez retirer la carte d'identité de l'élève et insérer dans le "
                                            "lecteur celle du 2e responsable.");
    // Tested for the second responsable only, since on the first page this number is simply the
    // first responsable's own card read again.
    if (numero == 2 && niss == ChampCarte(etat.CarteResponsable1, kCarteNiss))
        return QStringLiteral("Veuillez retirer la carte d'identité du 1er responsable et insérer dans le lecteur "
                              "celle du 2e responsable.");
    return QString();
}
