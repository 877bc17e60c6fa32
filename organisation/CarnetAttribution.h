#pragma once

// The attribution book walked grid after grid: its completeness check, its
// text lines (the file the network's statistics transmission sends) and its
// workbook. Functions over the school year and the reference lists, so that
// the book window calls them and a wizard can call them without showing it.
// Nothing here writes to the school's tables.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class TCadreWBE;
class TEcole;
class TMatiereClasse;
class TMatieresClasse;
class TProfesseur;

// A node of the book's grid tree: class code, grid code and the grid's OBG
// code as the tree shows it.
struct TCarnetGrille
{
    QString ClasseCode;
    QString GrilleCode;
    QString CodeObg;
};

// The book's grids in pupil order: the classes of teaching type 2, 3 or 5 and
// level 3 or 4, grid code not blank, class code with neither "1 D3 3C" nor
// "1 D4"; a grid without OBG code takes its first pupil's in memory.
QList<TCarnetGrille> ListeGrillesCarnet(TEcole &ecole);

// Where the official course code of a class subject lives: a sub-subject of
// a modern-language group of sub-type 2 or 3 keeps it in its subject's
// CODE_OFFICIEL_LM2 or CODE_OFFICIEL_LM3, every other class subject in
// CODE_OFFICIEL.
enum class TRoleCours { Principal, Langue2, Langue3 };
TRoleCours RoleCours(const TMatiereClasse &classSubject);
// The one rule for the official course code, for the book line, the
// workbook row and the window's "Code cours" alike; 0 for none.
int CodeOfficielRole(const TMatiereClasse &classSubject);
// That code with at least four digits ("0007"); empty for 0.
QString CodeCours(const TMatiereClasse &classSubject);
QString CodeCoursTexte(int code);
// "T", "TP", "D" for 1, 2, 3; empty otherwise.
QString LettresStatut(int statut);
// Shortest decimal form with the system's separator; "0" for none.
QString HeuresCarnet(double heures);

// One of the nine teacher slots of a class subject: 0 the main teacher, 1 to
// 8 the effective teachers.
struct TCarnetSlot
{
    TProfesseur *Professeur = nullptr;
    int FonctionId = 0;
    int Statut = 0;
    double Heures = 0;
};
using TCarnetSlots = std::array<TCarnetSlot, 9>;

// The slots as the book sees them. A class subject without main teacher and
// outside group mode that still has an older teacher list gets its first
// eight listed teachers in slots 1 to 8, in memory only.
TCarnetSlots SlotsCarnet(TMatiereClasse &classSubject);

// A row of a grid's subject table.
struct TCarnetLigneGrille
{
    TMatiereClasse *MatiereClasse = nullptr;
    TProfesseur *Professeur = nullptr; // the row's teacher; null for none
    int Slot = -1;                     // the slot the row shows; -1 for none
};

// The rows of a grid in order: the main teacher's row, or one row per filled
// effective slot in group mode, or one per teacher of the older list; a
// class subject without any teacher keeps one row. Subjects of type 6, 11
// and 12 are not shown.
QList<TCarnetLigneGrille> LignesGrilleCarnet(TMatieresClasse &liste);
// A plain subject or a sub-subject: the rows the book is made of.
bool EstLigneCarnet(const TMatiereClasse &classSubject);

// One finding of the check: the items of the book window's error list.
struct TCarnetConstat
{
    QString ClasseCode;
    QString GrilleCode;
    QString CodeObg;    // a single blank when the grid has none
    QString Matiere;    // the subject's official label
    QString Professeur; // last name and first name; empty when no teacher is concerned
    QString Detail;
    QString Cle() const { return ClasseCode + GrilleCode; }
};

// The findings of every book row of the grids, in order; returns their number.
int CheckCarnet(TEcole &ecole, const TCadreWBE &cadre, const QList<TCarnetGrille> &grilles,
                const QString &fase, QList<TCarnetConstat> &constats);
// Clears the lines and adds one per book row, every field followed by ";";
// returns their number. A value holding ";" or a line break is written with
// that character replaced and reported in constats (when given).
int BuildCarnet(TEcole &ecole, const TCadreWBE &cadre, const QList<TCarnetGrille> &grilles,
                const QString &fase, QStringList &lignes, QList<TCarnetConstat> *constats = nullptr);

// The workbook: the twelve titles, then one row of twelve texts per book row.
QStringList TitresExcelCarnet();
QList<QStringList> LignesExcelCarnet(TEcole &ecole, const TCadreWBE &cadre,
                                     const QList<TCarnetGrille> &grilles, const QString &fase);
// Sheet 1, every cell text-formatted; the file appears whole or not at all.
bool EcritClasseurCarnet(const QString &chemin, const QList<QStringList> &lignes, QString &erreur);
// Writes the workbook into the user's private export folder and opens it
// with the desktop's application; when none opens it, its path is shown.
// False, with the reason, when it could not be written.
bool ExporteCarnetExcel(TEcole &ecole, const TCadreWBE &cadre, const QList<TCarnetGrille> &grilles,
                        const QString &fase, QString &chemin, QString &erreur);

// How a written workbook is opened; tests replace it (an empty function
// restores the desktop's).
using TOuvreurCarnet = std::function<bool(const QString &chemin)>;
void SetOuvreurCarnet(TOuvreurCarnet ouvreur);
