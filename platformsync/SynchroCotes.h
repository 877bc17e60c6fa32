#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TDatabase;
class TEcole;
class TFrmSynchronisationAutomatique;

// The technician's grade comparison: the platform's grade file fetched into
// the engine's own work folder, then compared line by line with the report
// cards; only values blank here are written.

// The command file asking the platform for its grade file (ISO-8859-1).
QByteArray FichierCommandePoints();

// Runs the four fetch steps; every step runs even when one before failed.
// Returns the message of each failed step, empty when all went through.
// The previous points.xml is renamed away first, so that a failed download
// never leaves an old file to be taken for a fresh one.
// `progression` gets each step's text as it starts.
QStringList FetchPointsFile(TFrmSynchronisationAutomatique &moteur,
                            const std::function<void(const QString &)> &progression = {});

// The grade lines not blank for the year's cards of period `periode`.
int CountCotes(TDatabase &db, int anneeScolaire, int periode);

// "Confirm OK": the platform's status service told `action`; true when it
// answered status_code = "200". Needs the deployment setting of the status
// address ("Deploiement/AdressePubliquePlateforme").
bool SetStatutSynchro(TFrmSynchronisationAutomatique &moteur, const QString &action);

// The state icons of a comparison row.
namespace IconeComparaison {
constexpr int Attente = 6;
constexpr int Egal = 5;
constexpr int Inconnu = 7;
constexpr int Difference = 8;
constexpr int Evaluation = 2;
} // namespace IconeComparaison

struct TLigneComparaison
{
    QString Classe, Eleve, Professeur, Matiere, Cote, Comportement, Remarques;
    int Icone = IconeComparaison::Attente;
};

struct TComparaisonCotes
{
    std::vector<TLigneComparaison> Lignes;
    QStringList Differences; // differences and errors
    QStringList Ecrites;     // values written
    QStringList Statistiques;
    int Periode = 0;
    int Records = 0, ElevesTraites = 0, MatieresTraitees = 0, CotesDifferentes = 0,
        ComportementsDifferents = 0, NouvellesEntrees = 0;
};

// Reads `chemin` and compares it with the report cards of `ecole`, writing
// blank local values (each line saved at once). A file that cannot be read,
// or whose counts or identifiers are not numbers, raises Exception; what was
// written before stays. `progression` (position, maximum).
TComparaisonCotes ImportPointsFile(TEcole &ecole, TDatabase &db, const QString &chemin,
                                   const std::function<void(int, int)> &progression = {});
