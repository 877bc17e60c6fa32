#pragma once

#include "core/base/TDateTime.h"
#include "students/DonneesInscription.h"

#include <QString>
#include <QStringList>

class TEtatPreInscription;
struct TEleveTrouve;

// What the pre-enrolment's identity and responsables pages decide without a
// window: country codes, the adult rule, the existing-pupil search and the
// filling from a found pupil or an identity card.

// The shared country table's codes, row for row with CountryNames() (row 0
// empty).
const QStringList &CodesPaysPreInscription();
QString NomPaysPreInscription(const QString &code); // empty for an unknown code
QString CodePaysPreInscriptionDe(const QString &nom);
inline const QString kCodeBelgique = QStringLiteral("BE");

// 18 or more on the clock's today.
bool EstMajeurAujourdhui(TDateTime naissance);

// The number without its blanks, hyphens and points.
QString NissSansSeparateurs(const QString &niss);

enum class TResultatRechercheNiss {
    Absent,      // nobody has that number
    DejaInscrit, // found, but already enrolled in the year of the operation
    Trouve       // found: to be confirmed by the user
};

struct TRechercheNiss
{
    TResultatRechercheNiss Resultat = TResultatRechercheNiss::Absent;
    int EleveId = 0;
    QString Avertissement; // with DejaInscrit
};

// Builds the national-number index into the state on the first call, then
// looks the number up. Raises Exception for a number longer than 11
// characters without its separators.
TRechercheNiss RechercheEleveParNiss(TEtatPreInscription &etat, const QString &niss);
// The user said it is the same pupil: his identifier is reused, and his
// matricule when he is in the current year.
void ConfirmeEleveTrouve(TEtatPreInscription &etat, int eleveId);
void RefuseEleveTrouve(TEtatPreInscription &etat);

// The pages' record filled from a found pupil; the first responsable's names
// stay empty for an adult pupil (the adult rule fills them). The national
// number typed is kept.
void RemplitDepuisEleveTrouve(const TEleveTrouve &trouve, TDonneesInscription &donnees);
// The title of a responsable whose stored one is 0, from his quality.
int CiviliteDeQualite(const QString &qualite);

// The twelve texts of an identity card.
enum TChampCarte {
    kCarteNom,
    kCartePrenoms,
    kCarteNationalite,
    kCarteNiss,
    kCarteLieuNaissance,
    kCarteNaissance,
    kCarteSexe,
    kCarteRue,
    kCarteCodePostal,
    kCarteCommune,
    kCarteFinValidite,
    kCartePhoto,
    kCarteNbChamps
};
QString ChampCarte(const QStringList &carte, TChampCarte champ);

// Why a responsable's card is refused (the pupil's card, or on the second
// page the first responsable's); empty when it may be used. numero: 1 or 2.
QString RefusCarteResponsable(const TEtatPreInscription &etat, const QStringList &carte, int numero);
