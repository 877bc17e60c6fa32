#pragma once

#include "core/base/TDateTime.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TDatabase;
class TEcole;
class TEleve;

// The technician's repair from the platform's text exports. Each page:
// read a file (a bad identifier stops the reading with a message), check
// against the database, then write; each write run is one transaction:
// a row already present is counted as ignored, any other error rolls back
// the whole run and names the row.

namespace recuperation {

// The state icons of the rows.
constexpr int IconeOk = 0;
constexpr int IconeManquant = 1;
constexpr int IconeTrouveParId = 2;

struct TEleveFichier
{
    int EleveId = 0;
    QString Nom, Prenom, Matricule;
};
struct TAbsenceFichier
{
    int EleveId = 0;
    QDate Date;
    int Heure = 0;
    bool Justifie = false;
    QString Type; // "P", "R", "O"
    QString Marque;
    int Icone = IconeOk;
};
struct TPointFichier
{
    int Index = 0;
    int EleveId = 0, MatiereId = 0, Periode = 0;
    QString Cote, Comportement, Remarque;
    int Icone = IconeOk;
};
struct TCommentaireFichier
{
    int Index = 0;
    int EleveId = 0, Periode = 0;
    QString Commentaire1, Commentaire2;
    int Icone = IconeOk;
};
struct TRepasFichier
{
    int EleveId = 0, RepasTypeId = 0;
    QDate Date;
    QString Heure; // "hh:mm"
    double Cout = 0;
    int RepasEleveId = 0, ProfId = 0;
};
struct TFraisFichier
{
    int FraisId = 0;
    QString Libelle;
    double Montant = 0;
    QDate DateFrais, DateEcheance;
};
struct TFraisEleveFichier
{
    int FraisEleveId = 0, FraisId = 0, EleveId = 0;
};

// The file layouts. Raise Exception naming the line on a bad identifier,
// date or amount.
std::vector<TEleveFichier> LitEleves(const QStringList &lignes);
// Kind 0 rows are counted in `effacees` and not listed.
std::vector<TAbsenceFichier> LitAbsences(const QStringList &lignes, int &effacees);
std::vector<TPointFichier> LitPoints(const QStringList &lignes);
std::vector<TCommentaireFichier> LitCommentaires(const QStringList &lignes);
std::vector<TRepasFichier> LitRepas(const QStringList &lignes);
std::vector<TFraisFichier> LitFrais(const QStringList &lignes);
std::vector<TFraisEleveFichier> LitFraisEleves(const QStringList &lignes);
// A text file's lines (ISO-8859-1 unless it is valid UTF-8); none when empty.
QStringList LignesFichier(const QString &chemin);

// The pupils page.
struct TEleveBase
{
    int EleveId = 0;
    QString Nom, Prenom, Classe, Matricule;
    QString Marque; // "1" by identifier, "2" by registration number
    int IdFichier = 0;
    int Icone = IconeOk;
};
std::vector<TEleveBase> ElevesBase(TEcole &ecole);
struct TVerificationEleves
{
    int ParId = 0, ParMatricule = 0;
    std::vector<TEleveFichier> NonTrouves;
    int IdMaximum = 0;
};
TVerificationEleves VerifieEleves(const std::vector<TEleveFichier> &fichier, std::vector<TEleveBase> &base);
// The old-to-new identifier map the check implies: rows found by
// registration number take the file's identifier, pupils absent from the
// file take identifiers after the highest file identifier; rows found by
// identifier keep theirs.
QHash<int, int> CarteReattribution(const std::vector<TEleveBase> &base, int idMaximum);
// Applies a map to every table keyed by the pupil and sets the ELEVES
// counter to `compteur`, in one transaction. Refused, nothing written, when
// two pupils would share an identifier.
void ReattribueEleveIds(TDatabase &db, const QHash<int, int> &carte, int compteur);

// The absences page.
int VerifieAbsences(TDatabase &db, std::vector<TAbsenceFichier> &absences);
struct TResultatRecreation
{
    int Ecrites = 0;
    int Ignorees = 0;
};
// The justification models for an absence, a late arrival and a presence.
TResultatRecreation RecreeAbsences(TDatabase &db, TEcole &ecole, const std::vector<TAbsenceFichier> &absences,
                                   int justifAbsence, int justifRetard, int justifPresent);

// The grades and comments pages.
struct TAnomalie
{
    QString Eleve, Matiere, Periode, Texte;
};
std::vector<TAnomalie> VerifiePoints(TEcole &ecole, std::vector<TPointFichier> &points, bool injecter,
                                     bool seulementCoteIncorrecte,
                                     const std::function<void(int, int)> &progression = {});
std::vector<TAnomalie> VerifieCommentaires(TEcole &ecole, std::vector<TCommentaireFichier> &commentaires,
                                           bool injecter);
// The anomalies as printed: the pupil's name and the subject's official
// label for the identifiers known.
std::vector<TAnomalie> AnomaliesAImprimer(TEcole &ecole, const std::vector<TAnomalie> &anomalies);

// The meals, fees and pupils' fees pages.
TResultatRecreation RecreeRepas(TDatabase &db, TEcole &ecole, const std::vector<TRepasFichier> &repas,
                                QDate debut);
TResultatRecreation RecreeFrais(TDatabase &db, int anneeScolaire, const std::vector<TFraisFichier> &frais,
                                int dernierId);
TResultatRecreation RecreeFraisEleves(TDatabase &db, const std::vector<TFraisEleveFichier> &fraisEleves);

inline const QString kUtilisateurRecuperation = QStringLiteral("Récup LMV");

} // namespace recuperation
