#pragma once

// Reading back the structured communication a transfer carries
// (+++ddd/dddd/ddddd+++, written by GetCommunicationStructuree): the twelve
// digits are a five-digit code, a five-digit person identifier and the
// modulo-97 check of those ten.

#include <QString>
#include <QStringList>

// The codes the school's letters print besides a fee's identifier.
inline constexpr int kCodeRepasPersonnel = 90;    // staff meal account
inline constexpr int kCodeRepasOrganisme = 98;    // meals paid by a paying body for the pupil
inline constexpr int kCodeRepasEleve = 99;        // pupil's meal account
inline constexpr int kCodeGarderie = 5000;        // childcare account
inline constexpr int kCodeProvisionFrais = 20000; // fee account, no particular fee
// A statement or closing document prints its school year + 18000.
inline constexpr int kDecalageCodeAnnee = 18000;
// A code below 90 that is no fee of the pupil is a top-up for 2000 + code.
inline constexpr int kCodeAnneeCourteMax = 89;
inline constexpr int kSiecleCodeAnnee = 2000;

// The money modules a bank line is booked into.
inline constexpr int kModuleBancaireFrais = 1;
inline constexpr int kModuleBancaireRepas = 2;
inline constexpr int kModuleBancaireGarderie = 3;

enum class TCodeCommunication {
    Aucun,          // not a reference
    Frais,          // a fee's identifier (FraisId); below 90 also a year's top-up
    ProvisionFrais, // 20000
    FraisAnnee,     // school year + 18000
    RepasEleve,     // 99
    RepasOrganisme, // 98
    RepasPersonnel, // 90, the person is a staff member
    Garderie,       // 5000
};

struct TReferenceStructuree
{
    bool Valide = false; // twelve digits whose check holds
    int Code = 0;
    int PersonneId = 0; // ELEVE_ID, or PERSONNEL_ID for RepasPersonnel
    TCodeCommunication Genre = TCodeCommunication::Aucun;
    int Module = 0; // kModuleBancaire*, 0 when not valid
    // FraisAnnee: the year the code names. Frais with a code of 1 to 89: the
    // year 2000 + code, booked when the pupil has no such fee. Else 0.
    int AnneeScolaire = 0;
};

// The communication as the import list keeps it: a bare number of up to
// twelve digits (blanks around it allowed), whose leading zeros a spreadsheet
// may have dropped, comes back as +++ddd/dddd/ddddd+++; any other text is
// given back unchanged, so nothing the payer wrote is lost.
QString NormaliseCommunication(const QString &communication);
void NormaliseCommunications(QStringList &communications);
// Every candidate of an import list, through its Communication member.
template <class Candidats>
requires requires(Candidats &liste)
{
    liste.begin()->Communication = QString();
}
void NormaliseCommunications(Candidats &candidats)
{
    for (auto &candidat : candidats)
        candidat.Communication = NormaliseCommunication(candidat.Communication);
}

// True for twelve digits whose last two are the first ten modulo 97 (97 for a
// remainder of 0), the check GetCommunicationStructuree writes.
bool IsReferenceValide(const QString &chiffres);

// The twelve digits of the communication (normalised first; slashes, dashes,
// plus signs and blanks dropped), or an empty text when no twelve digits can be isolated or
// their check fails: a mistyped reference must not pay another person.
QString ExtractReference(const QString &communication);

// Code (digits 1-5), person (digits 6-10) and what the code pays. Not valid,
// everything 0, unless the digits pass IsReferenceValide.
TReferenceStructuree SplitReference(const QString &chiffres);
