#pragma once

// The modules grid's rules without the window: the layout of its columns,
// what a typed cell may hold for each calculation type and setting, and the
// look of its cells.

#include "core/base/TDateTime.h"
#include "model/evaluation/DatesModules.h"

#include <QColor>
#include <QDate>
#include <QString>

class TBulletinEleveMatiereModule;

// The settings one grid is built with.
struct TReglesModules
{
    int TypeTotal = 0;                // the model's TYPE_TOTAL
    bool Dates = false;               // "Afficher les dates" ticked
    bool TravailJournalier = false;   // MOD_TOLVIR
    bool ComptageEvaluations = false; // the evaluation-count switch
    bool CodesLettres = false;        // the letter-code switch
};

// The evaluation-count switch: the school's number is one of the configured
// ones.
bool ComptageEvaluationsModules();

// Module columns of the grid: MODUL_MAX, 12 when the setting is no number
// above 0.
int NombreModulesMax(int modulMax);
// The module a grid column stands for (column 0 is the labels).
int ModuleDeColonne(int colonne, bool dates);
bool EstColonneDate(int colonne, bool dates);
// The columns kept once the lines are known: the largest SEUIL, at least 2
// and at most the module count, with the label column.
int ColonnesModulesGardees(int seuilMax, int modulesMax, bool dates);
QString TitreColonneDate(const TReglesModules &regles);
QString TitreColonneResultat(const TReglesModules &regles);

// What a typed cell changes in the module result.
enum class TChampModule { Resultat, Date, Evaluations, TravailJournalier, Tendance };

// One typed value checked against its column: accepted with what to store,
// or refused with the message to show. Nothing is touched by the check.
struct TSaisieModule
{
    bool Acceptee = false;
    TChampModule Champ = TChampModule::Resultat;
    QString Texte;  // the value stored (result, daily work, tendency) and shown
    TDateTime Date; // Date: 0 clears it
    int Effectuees = 0;
    int Totales = 0;
    QString Message;
};

// "Les valeurs autorisées sont : ..." of a calculation type.
QString MessageValeursAutorisees(int typeTotal);
QString MessageTendances();
QString MessageFormatEvaluations();

TSaisieModule ValideResultatModule(const TReglesModules &regles, const QString &texte);
TSaisieModule ValideTendanceModule(const QString &texte);
TSaisieModule ValideEvaluationsModule(const QString &texte);
TSaisieModule ValideTravailJournalier(const QString &texte);
// A date of the school year [debut, fin]; one typed after the year's last
// day is taken twelve months earlier.
TSaisieModule ValideDateModule(const QString &texte, QDate debut, QDate fin, QDate aujourdhui);
// The check of a grid column (not the tendency columns).
TSaisieModule ValideSaisieModule(const TReglesModules &regles, int colonne, const QString &texte, QDate debut,
                                 QDate fin, QDate aujourdhui);
// Writes an accepted value into the result (DATE_ENCODAGE left to the caller).
void AppliqueSaisieModule(TBulletinEleveMatiereModule &module, const TSaisieModule &saisie);

// The look of a cell; invalid colours leave the grid's own.
struct TApparenceModule
{
    QColor Fond;
    QColor Texte;
    bool Gras = false;
};

// A result or date cell showing `texte`; `module` null for a cell without
// result; `horsSeuil` when the module number is above the subject's SEUIL.
TApparenceModule ApparenceCelluleModule(const TReglesModules &regles,
                                        const TBulletinEleveMatiereModule *module, bool colonneDate,
                                        const QString &texte, bool horsSeuil);
// The four tendency letters' colours; invalid for any other.
QColor CouleurTendance(const QString &lettre);
// The letter-code switch's colours of "A", "B", "C", "D", "R"; invalid else.
QColor CouleurCodeLettre(const QString &code);
