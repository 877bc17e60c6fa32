#pragma once

// The childcare tax attestations (form 281.86) of one calendar year: which
// children, what was paid for them and over which periods, the checks of the
// identities the form needs, the printed attestations' data and the
// BELCOTAX forms. No window here: the attestations window shows and prints
// what these functions give.

#include "childcare/Belcotax.h"
#include "childcare/Class_GarderieEleve.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class TEcole;
class TEleve;

// What a half of a school year gives a child: the money paid in the
// calendar year and the days of presence that cost something.
struct TChiffresAttestation
{
    Currency Montant;
    int Jours = 0;
};

struct TPeriodeAttestation
{
    TDateTime Debut;
    TDateTime Fin;
    int Jours = 0;
    Currency Montant;
};

// One child of the list: its total and one or two periods.
struct TLigneAttestation
{
    TEleve *Eleve = nullptr; // of the current year, or of the previous one when only found there
    bool AnneePrecedente = false;
    QString Classe; // as listed
    Currency Total;
    QList<TPeriodeAttestation> Periodes;
};

// A pupil of the current year as the first pass sees it.
struct TCasAttestationCourante
{
    TChiffresAttestation Courante; // the year's September to December
    // The previous year's January to June, when the pupil is found there.
    std::optional<TChiffresAttestation> Precedente;
    int JoursPrecedenteAutomne = 0; // days of the previous year's September to December
    TDateTime Inscription;          // enrolment date of the year's study row
    TDateTime PremierJourAnnee;     // of the current school year
    TDateTime FinPeriodePrecedente; // exit date within the previous year, else its last day
};

// A pupil only in a nursery or primary class of the previous year.
struct TCasAttestationPrecedente
{
    TChiffresAttestation Precedente; // January to June
    int JoursPrecedenteAutomne = 0;
    TDateTime Sortie;             // exit date of the previous year's study row
    TDateTime PremierJourAnnee;   // of the previous school year
    TDateTime DernierJourAnnee;
};

// The first pass's rule: null when the child gets no row (nothing paid
// over both halves, or no day in either).
std::optional<TLigneAttestation> LigneAttestationCourante(const TCasAttestationCourante &cas, int anneeCivile);
// The second pass's rule: null when nothing was paid in January to June.
std::optional<TLigneAttestation> LigneAttestationPrecedente(const TCasAttestationPrecedente &cas,
                                                            int anneeCivile);

// One school year's presences and payments, read in one statement each,
// and the figures of its halves for any pupil: half 1 its January to its
// last day, half 2 its first day to December. Payments are the year's
// rows dated in the calendar year, refunds with their sign, the
// carry-over transfers of the balances window (type 5 dated on the year's
// last day for half 1, on the next year's first day for half 2) left out.
class TDonneesAttestationsAnnee
{
public:
    explicit TDonneesAttestationsAnnee(const TEcole &ecole);

    TChiffresAttestation Chiffres(int eleveId, int anneeCivile, int moitie) const;
    // The enrolment date of the pupil's study row of the year (the open
    // row first, as the pupil reads his own); 0 when none.
    TDateTime Inscription(int eleveId) const;

private:
    int m_annee = 0;
    TDateTime m_premierJour;
    TDateTime m_dernierJour;
    QHash<int, QList<TPresenceAttestation>> m_presences;
    QHash<int, QList<TPaiementAttestation>> m_paiements;
    QHash<int, TDateTime> m_inscriptions;
};

// The list of the calendar year over the current school year and the
// previous one, in class order, then the previous year's pupils who left
// the nursery and primary classes. Year 2022 lists nobody.
// `progression` (done, total) is called between pupils.
QList<TLigneAttestation> ChargeAttestations(TEcole &courante, TEcole &precedente, int anneeCivile,
                                            const std::function<void(int, int)> &progression = {});

// "1.234,56 €" in the user's locale (its thousands separator and decimal mark).
QString FormateMontantAttestation(Currency montant);

// The school's identity from the parameters; the head falls back on the
// parameters' head (DIR_NOM, DIR_PRENOM).
TBelcotaxEcole EcoleAttestations();
// Empty when complete; otherwise "L'anomalie suivante a été détectée : \r\n"
// and the last item missing in the order of the form.
QString AnomalieEcoleAttestations(const TBelcotaxEcole &ecole);

// The child's and its responsables' national numbers; empty when they
// pass, else the message of the anomaly list.
QString AnomalieNissAttestation(const QString &nissEnfant, TDateTime naissance, const QString &nissResponsable1,
                                const QString &nissResponsable2);

// What the form and the printed attestation need of a child, read once.
struct TIdentiteAttestation
{
    QString NomMajuscule;
    QString Prenom;
    QString NomPrenom;
    TDateTime Naissance;
    QString Niss;
    QString AdresseResponsable1; // street lines
    QString AdresseResponsable2;
    QString PaysNumerique;            // of the main address
    // Each street line's end from the blank before its house number, which
    // the form keeps whole; empty when unknown.
    QString NumeroResponsable1;
    QString NumeroResponsable2;
    QString PaysNumeriqueResponsable2; // of the second responsable's
    // The address row's fields used here.
    QString NomDestinataire;
    QString PrenomDestinataire;
    QString CodePostal;
    QString Localite;
    QString NissResponsable1;
    QString NomResponsable2;
    QString PrenomResponsable2;
    QString CodePostalResponsable2;
    QString LocaliteResponsable2;
    QString NissResponsable2;
};
TIdentiteAttestation IdentiteAttestation(TEleve &eleve);

// The numeric country code of the form: "150" (Belgium) for an unknown
// country (0) and for 900.
QString CodePaysNumerique(int codeNumerique);

// One row of the anomaly list.
struct TAnomalieAttestation
{
    TEleve *Eleve = nullptr;
    QString NomPrenom;
    QString Classe;
    QString Annee;  // " " for the current year, else the previous year's number
    QString Statut; // "Radié" or " "
    QString Erreur;
};

// The identities of the list's children, read on first use.
class TIdentitesAttestations
{
public:
    const TIdentiteAttestation &De(TEleve &eleve);
    // An identity read elsewhere (a caller that holds it already).
    void Retiens(const TEleve *eleve, const TIdentiteAttestation &identite) { m_identites.insert(eleve, identite); }

private:
    QHash<const TEleve *, TIdentiteAttestation> m_identites;
};

// The checks: the school first (its message, and no child examined), then
// every child of the list. `anomalies` is emptied first.
struct TVerificationAttestations
{
    QString AnomalieEcole; // empty when the school is complete
    QList<TAnomalieAttestation> Anomalies;
    bool Contient(const TEleve *eleve) const;
};
TVerificationAttestations VerifieAttestations(const QList<TLigneAttestation> &lignes,
                                              TIdentitesAttestations &identites, int anneeCourante);

// The form of one child: the child from its own address, the beneficiary
// from the first responsable when his number is known, else the second
// (with the main address when his own street is blank).
TBelcotaxFiche FicheBelcotax(const TLigneAttestation &ligne, const TIdentiteAttestation &identite);
// The forms of the children without anomaly, in list order.
QList<TBelcotaxFiche> FichesBelcotax(const QList<TLigneAttestation> &lignes, const TVerificationAttestations &v,
                                     TIdentitesAttestations &identites);

// The printed attestations: one node a child ticked and without anomaly,
// named after its responsable, with the layout's variables.
struct TNoeudAttestation
{
    QString Nom;
    QList<QPair<QString, QString>> Variables;
};
struct TImpressionAttestations
{
    QList<QPair<QString, QString>> Variables; // the report's
    QList<TNoeudAttestation> Noeuds;
};
inline const QString kTitreAttestationGarderie = QStringLiteral("Attestation fiscale n°281.86");
inline const QString kAucuneAttestationCochee = QStringLiteral(
    "Veuillez cocher les élèves concernés et vérifier si les informations sont complètes pour ceux-ci.");
TImpressionAttestations ImpressionAttestations(TEcole &ecole, const QList<const TLigneAttestation *> &cochees,
                                               const TVerificationAttestations &v, TIdentitesAttestations &identites,
                                               int anneeCivile, TDateTime aujourdhui);

// The anomaly list's report.
inline const QString kTitreAnomaliesAttestations = QStringLiteral("Attestations fiscales : Liste des anomalies");
QList<QPair<QString, QString>> VariablesAnomaliesAttestations(const TEcole &ecole);
