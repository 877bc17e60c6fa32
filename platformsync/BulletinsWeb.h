#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

class TDatabase;
class TEcole;
class TEleve;
class TFrmSynchronisationAutomatique;

// The report-card exchange of the first platform generation: the grades and
// comments entered on the platform go into the report cards, then the grades
// changed here go to the platform, class by class. Logic only: the window
// gives its callbacks through TContexteBulletinsWeb. Every file lives in the
// engine's own work folder.

// The state icons of a list row (the program's 16-pixel image list).
namespace EtatBulletinWeb {
constexpr int Pris = 5;      // the grade was written
constexpr int SansLigne = 6; // no report-card line of that subject
constexpr int Inconnu = 7;   // pupil or period not found
constexpr int Garde = 8;     // the local line is as recent or newer, or the grade was refused
} // namespace EtatBulletinWeb

// One row of the window's list: caption (the class) and six sub-items
// (pupil, subject, grade, behaviour, remarks, class-council comment).
struct TLigneBulletinWeb
{
    QString Classe;
    QStringList SousElements;
    int Etat = EtatBulletinWeb::SansLigne;
};

struct TContexteBulletinsWeb
{
    explicit TContexteBulletinsWeb(TFrmSynchronisationAutomatique &moteur) : Moteur(moteur) {}

    TFrmSynchronisationAutomatique &Moteur;
    TEcole *Ecole = nullptr;
    // The pupil the caller shows: his loaded report cards are never released.
    TEleve *EleveConserve = nullptr;
    // Received grades and council comments / grade records sent, this run.
    int NbCotesRecues = 0;
    int NbCotesEnvoyees = 0;
    // The server time noted when the points are read; the next SYNCH_PTS.
    TDateTime DateServeur;

    // A step starts: its title, the end of its range (percent) and whether the
    // ranges start again from 0 (the connection step). The ranges are the
    // window's. A negative end: the title alone, the range unchanged.
    std::function<void(const QString &titre, int finPlage, bool depuisZero)> DebutEtape;
    std::function<void(const QString &detail, int position, int maximum)> Progression;
    std::function<void(const QString &message)> Erreur;        // an error box
    std::function<void(const QString &message)> Avertissement; // the missing grid codes
    std::function<void(const QString &message)> Information;   // the end of a points file import
    std::function<void(const TLigneBulletinWeb &ligne)> AjouteLigne;
    std::function<void()> ViderListe;
    std::function<void()> TraiteMessages;
};

// The whole operation, steps 1 to 8: true when it went through to the end
// (SYNCH_PTS stored); the caller then broadcasts MSG_SYNCHRONISATION_TERMINEE.
// Every failure went out through Erreur (or Avertissement for the grid codes)
// and ended the operation.
bool OperationBulletins(TContexteBulletinsWeb &c);

// The class and grid code pairs ("CLASSE GRILLE") of the year's pupils who
// have not left, missing from GRILLE.
QStringList CodesGrillesManquantsWeb(TDatabase &db, int anneeScolaire);
// The warning listing them.
QString MessageGrillesManquantes(const QStringList &paires);

// A report card for every pupil of the year who has not left and has none for
// his current class and grid. Returns how many were created.
int CreeBulletinsChangementsClasse(TContexteBulletinsWeb &c);

// Command file, upload, import request (its answer not examined), download of
// points.xml into the work folder. False when one of them failed.
bool ConnexionBulletinsWeb(TContexteBulletinsWeb &c);

// Reads a points file into the report cards and the list; renamed with its
// dated name once read. A file that cannot be read, whose count or an
// identifier is not a number, or a non-empty d_cote that is not a date,
// is refused before anything is written: false with `motif` (French) set.
// Raises EDroitRefuse without the report-card right. Other database errors
// travel on as Exception.
bool LitPointsWeb(TContexteBulletinsWeb &c, const QString &chemin, QString *motif = nullptr);

// Reads a comments file: the period of the first record is the one taken,
// only empty local comments are filled. Same refusals as LitPointsWeb.
bool LitCommentairesWeb(TContexteBulletinsWeb &c, const QString &chemin, QString *motif = nullptr);

// SYNCH_PTS minus 30 minutes; 0 (before every stored date) when it is empty
// or not a date.
TDateTime BorneBassePointsWeb(const QString &synchPts);

// The grades changed between the two bounds, one file per class with
// changes; NbCotesEnvoyees counts the records. False, with the message given
// through Erreur, at the first failure.
bool EnvoiePointsModifiesWeb(TContexteBulletinsWeb &c, TDateTime borneBasse, TDateTime borneHaute);

// SYNCH_PTS := `quand` in PARAM and in the program's copy of the parameters;
// false when the row is missing.
bool MemoriseSynchPtsWeb(TFrmSynchronisationAutomatique &moteur, TDateTime quand);

// A points file the user chose, read as the operation reads points.xml (no
// broadcast follows). "L'opération est terminée" through Information, or the
// injection failure through Erreur.
bool ImporteFichierPointsWeb(TContexteBulletinsWeb &c, const QString &chemin);

// The messages of the steps, for the callers' tests.
namespace MessageBulletinsWeb {
inline const QString Connexion = QStringLiteral("La synchronisation a échoué lors de la connexion à la "
                                                "plateforme. Veuillez vérifier votre connexion internet.");
inline const QString InjectionPoints = QStringLiteral("La synchronisation a échoué lors de l'injection des "
                                                      "points vers Quio. Veuillez recommencer l'opération.");
inline const QString Validation =
    QStringLiteral("La synchronisation a échoué lors de la validation des points sur la "
                   "plateforme. Veuillez recommencer l'opération.");
inline const QString RecuperationCommentaires =
    QStringLiteral("La synchronisation a échoué lors de la récupération des commentaires sur la plateforme.");
inline const QString InjectionCommentaires =
    QStringLiteral("La synchronisation a échoué lors de l'injection des "
                   "commentaires vers Quio. Veuillez recommencer l'opération.");
inline const QString EnvoiPoints =
    QStringLiteral("La synchronisation a échoué lors de l'injection des points vers la "
                   "plateforme. Veuillez recommencer l'opération.");
inline const QString DateSynchro =
    QStringLiteral("Erreur lors de la mise à jour de la date de synchronisation dans Quio.");
inline const QString Terminee = QStringLiteral("L'opération est terminée");
} // namespace MessageBulletinsWeb
