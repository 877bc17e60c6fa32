#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class TClasse;
class TEcole;
class TEleve;
class TEmployeur;
class TStage;

// The two tabs and the three views of the internships recap.
enum class TOngletStages { EnCours = 0, Annee = 1 };
enum class TVueStages { Eleve = 0, Classe = 1, Employeur = 2 };

// One internship line: pupil, employer, the two dates and the internship.
struct TLigneSourceStage
{
    int EleveId = 0;
    int EmployeurId = 0;
    QString Debut, Fin; // "dd/mm/yyyy"
    int StageId = 0;
};

// "ELEVE_ID,EMPLOYEUR_ID,debut,fin[,STAGE_ID]", empty fields dropped; false
// when a number is missing.
bool LitLigneStage(const QString &ligne, TLigneSourceStage &resultat);
// Every internship of the database ending today or later, with its own
// identifier (a pupil with two running internships gets each on its line).
QList<TLigneSourceStage> LignesStagesEnCours(TDateTime aujourdhui);
// The internships of the year, by pupil name (TEcole::GetListeStages).
QList<TLigneSourceStage> LignesStagesAnnee(const TEcole &ecole);

// A node of a shown list: a group (class or employer) or a pupil's line.
struct TNoeudStage
{
    QStringList Colonnes; // 5: pupil, class, employer, start, end
    TEleve *Eleve = nullptr;
    int StageId = 0;
    TClasse *Classe = nullptr;       // class group
    TEmployeur *Employeur = nullptr; // employer group
    QList<TNoeudStage> Enfants;
    bool IsGroupe() const { return Eleve == nullptr; }
};

// Upper-case last name, a space, the first name.
QString LibelleEleveStage(const TEleve &eleve);
// The shown list of a view, sorted on its first column; lines whose pupil
// is not among the year's are skipped, and in the employer view those whose
// employer is unknown.
QList<TNoeudStage> ConstruitVueStages(TEcole &ecole, TVueStages vue, const QList<TLigneSourceStage> &lignes);

// A line of the planning list: the class groups of the view kept, each
// pupil with the columns of his line's internship (8 columns, the last two
// left for handwriting).
struct TLignePlanning
{
    QStringList Colonnes;
    TEleve *Eleve = nullptr;
    int StageId = 0;
    TClasse *Classe = nullptr;
    QList<TLignePlanning> Enfants;
    bool IsGroupe() const { return Eleve == nullptr; }
};
QStringList TitresPlanningStages();
// The planning list of a shown list. `seulementTrouves`: a pupil whose
// internship is no longer found gets no line (the year tab) rather than an
// empty one. The columns are read from the database each time (a statement
// for up to 500 internships), never from a pupil's cached list.
QList<TLignePlanning> ConstruitPlanning(const QList<TNoeudStage> &vue, bool seulementTrouves);

// One printed class section.
struct TSectionPlanning
{
    QString Classe, Section, MaitreStage;
    QList<TLignePlanning> Lignes; // pupils only
};
// A section per class group whose class is ticked and holds a pupil, in
// the list's order.
QList<TSectionPlanning> SectionsPlanning(TEcole &ecole, const QList<TLignePlanning> &planning,
                                         const QSet<const TClasse *> &cochees);

// The workbook: 42 headings, then a row per pupil line of the planning, in
// its order. Text cells are QString, the four integer columns int, the
// allowance double; an empty or null value leaves the cell empty.
QStringList TitresExportStages();
QList<QVariantList> LignesExportStages(TEcole &ecole, const QList<TLignePlanning> &planning,
                                       TDateTime aujourdhui);
// Sheet 1 with every cell text-formatted ("@"), typed numbers; the file
// appears whole or not at all. False with the reason in French.
bool EcritClasseurStages(const QString &chemin, const QList<QVariantList> &lignes, QString &erreur);
// Writes the workbook into the user's private exports folder and opens it
// (OuvreFichier); when nothing opens it, its path is shown.
bool ExporteStagesExcel(TEcole &ecole, const QList<TLignePlanning> &planning, TDateTime aujourdhui,
                        QString &chemin, QString &erreur);
