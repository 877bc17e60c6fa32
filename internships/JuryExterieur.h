#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TEcole;
class TGrille;
class TJury;
class TJuryClasse;
class TProfesseur;

// The rules of the qualification juries window, without its widgets: the
// register of outside members, each grid's jury by sub-class and the print
// of the compositions. Every change asks CheckDroitModification first (which
// shows the refusal) and is saved at once.

// TITRE of an outside member: 0 none, 1 "Monsieur", 2 "Madame", 3 "Mademoiselle".
const QStringList &CivilitesJury();

// The grids the window offers: levels 4 to 7, professional (2), technical
// qualification (3) or alternance (5).
bool IsGrilleJuryQualification(int niveau, int typeEnseignement);

// The distinct sub-classes of the present pupils of the grid, sorted, the
// empty one left out.
QStringList SousClassesGrille(const TEcole *ecole, const TGrille *grille);

struct TSaisieMembreJury
{
    int Titre = 0;
    QString Nom;
    QString Prenom;
    QString Rue;
    QString CodePostal;
    QString Localite;
    QString Qualite; // COMPETENCES, at most 250 characters
    QString Pays;
};

// "Valider": the member being edited (null for a new one) receives the
// entry and the register is saved. Null, nothing changed, when the right is
// refused or the trimmed name is empty.
TJury *ValideMembreJury(TEcole *ecole, TJury *enEdition, const TSaisieMembreJury &saisie);

// "Ajouter": a line for the teacher (with the subjects' text when not
// empty) or the outside member (with his quality), saved at once. Null when
// the right is refused or the person already sits on the grid's jury for
// that sub-class (empty: no sub-class).
TJuryClasse *AjouteProfesseurJury(TEcole *ecole, TGrille *grille, TProfesseur *professeur,
                                  const QString &cours, const QString &sousClasse);
TJuryClasse *AjouteMembreJury(TEcole *ecole, TGrille *grille, TJury *jury, const QString &sousClasse);
// False, the line kept, when the right is refused.
bool RetireLigneJury(TEcole *ecole, TGrille *grille, TJuryClasse *ligne);
// 0 clears the approval. False when the right is refused.
bool ApprouveJury(TEcole *ecole, TGrille *grille, TDateTime date);

// The lines of a grid's jury shown for a sub-class (all for the empty one).
QList<TJuryClasse *> LignesJuryAffichees(TGrille *grille, const QString &sousClasse);

// --- print of the compositions ---------------------------------------------------------

// "Le Président", "La Présidente" or empty.
struct TPresidentJury
{
    QString Civilite;
    QString Nom;
    QString Prenom;
};

// The president preset from the head's civility code (1 a man, 2 or 3 a
// woman) and the head's names.
TPresidentJury PresidentParDefaut(int civiliteDirection);

// One record of a page: its text and its "name=value" fields.
struct TLigneCompositionJury
{
    QString Texte;
    QStringList Champs;
};

// One printed page: the teachers' (template RepDetailAbsences: one root,
// the class and grid codes, and a child per teacher) or the outside
// members' (RepDetailAbsencesPart2: one root per member). "NÉANT" stands for
// no one.
struct TPageCompositionJury
{
    bool Exterieurs = false;
    QString SousClasse;
    QStringList Variables; // "name=value"
    QString Racine;        // teachers' page
    QList<TLigneCompositionJury> Lignes;
};

inline const QString kTitreCompositionJury = QStringLiteral("Composition du jury de qualification");

// Two pages per grid, or per sub-class when the grid's jury names several;
// dateDocument 0 leaves the pages undated.
QList<TPageCompositionJury> PagesCompositionJury(TEcole *ecole, const QList<TGrille *> &grilles,
                                                 const TPresidentJury &president, TDateTime dateDocument);
