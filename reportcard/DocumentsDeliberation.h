#pragma once

#include "core/base/TDateTime.h"
#include "documents/TNewRapport.h"
#include "model/student/Class_Eleve.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TBulletinEleve;
class TClasse;
class TEcole;
class TEleve;
class TProfesseur;

// The deliberation documents of the report-card window, built without a
// window: the working lists of a print choice, the results and teachers
// lists, the competence report, the year-end decision pages and the texts
// they print. The window turns the records into report builders.

// ------------------------------------------------------------ records

// A record of a list report: its text, its name=value fields (set by the
// report-field rule) and its children.
struct TNoeudDocument
{
    QString Texte;
    QStringList Champs;
    QList<TNoeudDocument> Enfants;

    TNoeudDocument() = default;
    explicit TNoeudDocument(const QString &texte) : Texte(texte) {}
    void Pose(const QString &nom, const QString &valeur);
    QString Champ(const QString &nom) const;
};

// One document of a print run: the template's name and layout, the report's
// title, its report-wide variables and its top-level records.
struct TDocumentDeliberation
{
    QString Modele;
    QByteArray Gabarit;
    QString Titre;
    QStringList Variables;
    QList<TNoeudDocument> Noeuds;

    void Pose(const QString &nom, const QString &valeur);
};

// What the documents read of the window.
struct TContexteDocuments
{
    TEcole *Ecole = nullptr;
    int Session = 1;                      // 1 June, 2 September
    const TEleve *EleveAffiche = nullptr; // its report cards are never released
    bool AfficheSortis = false;           // the main window lists the pupils who left
    bool DateVisible = false;             // the window's date picker is shown
    TDateTime Date;                       // the picker's date
};

// The school's identity and head, from the parameters.
struct TIdentiteEcole
{
    QString NomOfficiel;
    QString Rue;
    QString Numero;
    QString CodePostal;
    QString Localite;
    QString NomDirection;
    QString PrenomDirection;
    int SexeDirection = 0; // 1 masculine, 2 feminine
    static TIdentiteEcole DepuisParametres();
    QString Adresse() const { return Rue + QLatin1Char(' ') + Numero; }
};

// French dates of the documents: "d mmmm yyyy" (deuxChiffres: "dd"), and
// "dddd d mmmm yyyy".
QString DateDocument(TDateTime date, bool deuxChiffres = false);
QString DateDocumentJour(TDateTime date);
// Upper-cased, letters a to z only (the head's name on the lists).
QString NomMajusculeAscii(const QString &nom);

// ------------------------------------------------------------ texts

// The gendered decision text of the results lists ("M"/"G" masculine, "F"
// feminine, none otherwise: empty), by decision code.
QString ResultLabelLong(int code, const QString &sexe);
extern const QString PhraseAOB;
// The official class phrase of a class code; empty for any other code.
QString ClassePhrase(const QString &codeClasse);

// ------------------------------------------------------------ working lists

// Pupils: those of the chosen classes, then the chosen ones; classes: the
// chosen ones, then the class of each chosen pupil not yet listed. Keys and
// identifiers matching nothing are left out; nothing is listed twice.
void ListesDeliberation(const TEcole &ecole, const QStringList &clesClasses, const QStringList &elevesClasses,
                        const QStringList &eleves, QList<TClasse *> &classes, QList<TEleve *> &listeEleves);

// The entries read the chosen classes (the minutes and the lists, 2 to 15)
// or the pupils only (0, 1, 16). A selection an entry cannot print from
// stops it with a warning ("Veuillez sélectionner une ou plusieurs classes",
// "Aucun élève concerné n'a été trouvé"); empty when it prints.
bool EntreeDeliberationParClasses(int index);
QString ControleSelectionDeliberation(int index, int nbClasses, int nbEleves);
// Whether any node of the tree has a line.
bool ArbreAvecLignes(const TReportDataTree &arbre);

// ------------------------------------------------------------ lists

// Entries 8 and 9, 10 and 11: the results lists.
TReportDataTree BuildListeResultats(const TContexteDocuments &contexte, const QList<TClasse *> &classes,
                                    const QList<TEleve *> &eleves);
TReportDataTree BuildListeResultatsParNiveau(const TContexteDocuments &contexte,
                                             const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
// Entry 7: one node per class, a line per teacher (a missing report card is
// created; its refusal stops the list).
TReportDataTree BuildListeProfesseurs(const TContexteDocuments &contexte, const QList<TClasse *> &classes,
                                      bool avecCours);
// The official labels of the postponed first-period subjects; their count.
int ListeMatieresAjournees(TEleve &eleve, QStringList &liste);
// "Compétences disciplinaires en " and the labels of the lines within the
// bounds joined by " - "; empty when none.
QString ListeMatieresCompetence(TBulletinEleve &bulletin, float borneInf, float borneSup);
// Entry 15, "Annexe 0".
TDocumentDeliberation BuildRapportCompetence(const TContexteDocuments &contexte,
                                             const QList<TClasse *> &classes, const QList<TEleve *> &eleves);

// Releases the pupil's cached report cards unless the window shows him.
void LibereBulletinsEleve(const TContexteDocuments &contexte, TEleve &eleve);

// One step of a list's walk over its classes: a pupil (`carte` when the
// list reads his card), or the end of a class (no pupil).
struct TPasListe
{
    TClasse *classe = nullptr;
    TEleve *eleve = nullptr;
    bool carte = false;
};

// Walks the steps in order, the cards the list reads read a lot ahead
// across classes (the pupil the window shows excepted, he keeps his own
// read) and each pupil's released after his step: the statements are per
// lot, not per class, the memory held one lot's.
void ParcoursListe(const TContexteDocuments &contexte, const QList<TPasListe> &pas,
                   const std::function<void(const TPasListe &)> &action);
