#pragma once

#include "core/base/TDateTime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TClasse;
class TEcole;
class TEleve;
class TFrmSynchronisationAutomatique;

// The class councils' year-end decisions told to the families: on the
// platform, by SMS or by e-mail, with the date each channel carried them,
// per pupil and per class, kept apart for the first and second sessions.

enum class TCanalResultat { Plateforme = 0, Sms = 1, Mail = 2 };

// 1 for "M" or "G", 2 for "F", 0 otherwise.
int CodeSexeResultat(const QString &sexeType);
// The decision texts (codes 1 to 30) by sex code; empty for sex 0 or
// another code.
QString TexteDecisionSms(int sexe, int decision);
QString TexteDecisionMail(int sexe, int decision);

// What a pupil's message is made of.
struct TDonneesResultat
{
    QString Nom; // the display name
    int Sexe = 0;
    int Resultat = 0;     // the study row's RESULTAT: 0 no decision
    int Decision = 0;     // its TYPE_RESULTAT
    QString Restriction;  // restrictions, or forms-sections for 10, 15, 16; entities decoded
    QString Ajournees;    // the postponed subjects' labels joined by ", "
    QString Certificat;   // the certificates obtained this year, by name
    bool Sorti = false;
};
TDonneesResultat DonneesResultat(TEleve &eleve, int anneeScolaire);

inline const QString kDebutMessageResultat =
    QStringLiteral("Suite aux délibérations, le conseil de classe décide que : ");
// The SMS (without the school's prefix); empty: nothing to send.
QString MessageSmsResultat(const TDonneesResultat &d);
// The e-mail's lines after the school's address block.
QStringList LignesMailResultat(const TDonneesResultat &d);
// The school's name, address, postcode and town, then an empty line.
QStringList EnteteMailResultat();
// "Résultat de fin d'année - Juin 2025" (first session) or "- Septembre".
QString SujetMailResultat(int session, int anneeScolaire);

// ---- dates

struct TDatesPublication
{
    TDateTime Lumeval, Sms, Mail;
    bool Aucune() const { return Lumeval.IsZero() && Sms.IsZero() && Mail.IsZero(); }
    TDateTime Canal(TCanalResultat canal) const;
};
// The year's pupils' dates of the session (INFO_ELEVE_ANNEE), read in one query.
QHash<int, TDatesPublication> DatesElevesSession(int anneeScolaire, int session);
TDatesPublication DatesClasseSession(const TClasse &classe, int session);
// "d mmmm yyyy hh:nn"; empty for 0.
QString TexteDatePublication(TDateTime date);

// ---- the two trees

struct TElevePublication
{
    TEleve *Eleve = nullptr;
    TDatesPublication Dates;
};
struct TClassePublication
{
    TClasse *Classe = nullptr;
    TDatesPublication Dates;
    QList<TElevePublication> Eleves;
};
struct TSitePublication
{
    QString Libelle;
    QList<TClassePublication> Classes;
};
struct TArbrePublication
{
    bool ParSite = false; // the school has several sites
    QList<TSitePublication> Sites;
};
// The pupils still present (no exit, no DATE_LIBRE) with a date of the
// session (publies), or without; second session: only the pupils waiting
// for its result. Empty classes and sites are left out.
TArbrePublication ArbrePublication(TEcole &ecole, int session, bool publies);

// ---- runs

// A pupil of a run as the page shows it.
struct TSelectionResultat
{
    TEleve *Eleve = nullptr;
    bool ClasseCochee = false;
};

struct TResultatPublication
{
    QList<TEleve *> NonEnvoyes;
    bool SansDeliberation = false; // a pupil without decision was met
    QStringList Erreurs;           // what the gateway or mail server said, one line a failure
    QString Message;               // why nothing went at all
    int Envoyes = 0;
};

// (position, total, class label, pupil name); false: the user cancelled.
using TProgressionResultats = std::function<bool(int, int, const QString &, const QString &)>;

// One SMS by the school's route (the new SMS module) to the address's SMS
// number and one to the second parent's when chosen, logged in the pupil's
// documents. With the module off nothing is sent and every pupil counts as
// not sent.
TResultatPublication EnvoieResultatsSms(TEcole &ecole, const QList<TEleve *> &eleves, int session,
                                        const TProgressionResultats &progression = {});

// Sends one mail; empty when sent, else the server's reason.
using TEnvoiMailResultat =
    std::function<QString(const QString &destinataire, const QString &sujet, const QString &corps)>;
// The school's SMTP settings through the communication library.
TEnvoiMailResultat EnvoiMailEcole();
// To the pupil's mail and, when flagged, the second parent's; each sent mail
// logged in the pupil's documents.
TResultatPublication EnvoieResultatsMail(TEcole &ecole, const QList<TEleve *> &eleves, int session,
                                         const TEnvoiMailResultat &envoi,
                                         const TProgressionResultats &progression = {});

// The platform channel: the platform's year first (a different year: the
// year warning in `avertissement`, false), then the results upload.
bool PublieResultatsPlateforme(TFrmSynchronisationAutomatique &moteur, TEcole &ecole,
                               const QList<TEleve *> &eleves, QString &avertissement);

// Writes the run's dates of the channel, at `quand`, in one transaction:
// each pupil not in `nonEnvoyes` gets his date of the session; a ticked
// class its date when none of its pupils is in `nonEnvoyes` (first session:
// when nobody is). Right: Direction, and Lumeval for the platform.
void RecordDates(TEcole &ecole, const QList<TSelectionResultat> &selection, int session, TCanalResultat canal,
                 const QList<TEleve *> &nonEnvoyes, TDateTime quand);
// Clears the pupil's date of the channel and session; the pupil's dates
// left afterwards.
TDatesPublication DeleteDate(TEleve &eleve, int anneeScolaire, int session, TCanalResultat canal);
