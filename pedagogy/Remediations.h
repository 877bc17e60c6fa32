#pragma once

#include "core/base/TDateTime.h"
#include "reportcard/DocumentsDeliberation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TEcole;
class TRemediationType;
class TRemediationsTypes;

// ------------------------------------------------------------ types list

// "Standard", "Texte", "Matière", "Professeur" (index = TYPE_CHAMPS).
const QStringList &LibellesTypeChamps();
// "Tout le monde" ... "Alternance" (index = DEGRE).
const QStringList &LibellesDegres();
// The DEGRE label; empty for a value outside the list.
QString LibelleDegre(int degre);
// Line breaks become blanks: a label is kept on one line.
QString LibelleSurUneLigne(const QString &texte);

// Saves a new type (`type` null) or the changes of a listed one. The label
// is checked before anything is written into the type, so that a refusal
// (ERemediationTypeExist) leaves the list as it was. Returns the type saved.
TRemediationType *EnregistreTypeRemediation(TRemediationsTypes &types, TRemediationType *type,
                                            const QString &libelle, int typeChamps, int degre);

// ------------------------------------------------------------ summary

// One remediation of a council of the year, with what the summary shows.
struct TLigneRecap
{
    int EleveId = 0;
    int ConseilId = 0;
    int RemediationId = 0;
    int TypeId = 0;
    int ProfesseurId = 0;
    int MatiereId = 0;
    QString Texte;
};

// The remediations of the councils of `annee` held from the start day to the
// end day, both whole; dates and year bound. In council date, pupil and
// remediation order.
QList<TLigneRecap> ListBetween(int annee, TDateTime debut, TDateTime fin);

// A node of the summary tree. Type nodes, teacher nodes (type 3) and pupil
// nodes of type 2 have a check box; the others carry one remediation.
struct TNoeudRecap
{
    enum class Genre { Type, Professeur, EleveMatieres, Remediation };
    Genre Nature = Genre::Type;
    QString Texte;
    QString Classe;
    QString Remarques; // TEXTE as stored
    bool Cochable = false;
    bool Coche = false;
    int TypeId = 0;
    int ProfesseurId = 0;
    int EleveId = 0;
    // The remediation node's own copy; for a type-2 pupil node the subject
    // nodes under it are remediation nodes.
    TLigneRecap Remediation;
    // Pupil of the remediation: upper-cased last name and first name.
    QString NomEleve;
    QList<TNoeudRecap> Enfants;
};

// The summary of the remediations decided from `debut` to `fin` in the
// year's councils: by type (the year's types in list order), then teacher
// (type 3) or pupil (type 2); types without remediation dropped; every
// level sorted on its text, then its class. Pupils not in the year are
// skipped. `progression` (may be empty) is told (position, maximum, name).
using TProgressionRecap = std::function<void(int, int, const QString &)>;
QList<TNoeudRecap> ConstruitRecapitulatif(TEcole &ecole, TDateTime debut, TDateTime fin,
                                          const TProgressionRecap &progression = {});

// A type node's box gives its new state to every direct child that has a
// box; a deeper node changes alone.
void CocheNoeud(TNoeudRecap &noeud, bool coche);
void CocheTout(QList<TNoeudRecap> &arbre, bool coche);
bool AuMoinsUnCoche(const QList<TNoeudRecap> &arbre);

// The data tree of "Récapitulatif des remédiations" from the ticked nodes:
// a ticked type with its ticked teachers or pupils (or its "Liste élève");
// a ticked teacher or pupil under an unticked type as a tree of its own.
QList<TNoeudDocument> DonneesImpressionRecap(const QList<TNoeudRecap> &arbre);
