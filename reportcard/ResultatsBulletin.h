#pragma once

#include "core/base/TDateTime.h"
#include "model/student/Class_Eleve.h"

#include <QList>
#include <QString>
#include <functional>

class TBulletinEleve;

// The texts of the results panel beside the grade grid: the pupil's header,
// the annual percentage and the averages, computed without a window.

struct TIdentiteTextes
{
    QString Nom;
    QString Classe;
    QString Age;
};

// `niveau`: the study row's level; 1, 2 or below adds the birth date.
TIdentiteTextes TextesIdentite(const QString &nomMajuscule, const QString &prenom, const QString &libelleClasse,
                               int age, int niveau, const QString &sexeType, TDateTime naissance);

// "Pourcentage Annuel : 62,5%".
QString TextePourcentageAnnuel(float pourcentage);
// The warning under the percentage: 50 or more while the failures weigh more
// than 70% of the hours; empty otherwise.
QString TexteAvertissementHeures(float pourcentage, bool echec70PourcentHeures);

enum class TCouleurLigne { Noir, Rouge, Vert };

struct TLigneMoyenne
{
    QString Texte;
    TCouleurLigne Couleur = TCouleurLigne::Noir;
    bool Gras = true;
};

struct TMoyennes
{
    QString Titre;
    QList<TLigneMoyenne> Lignes; // an empty text is an empty line
};

// "%2.2f %%" with the decimal comma the workstation shows.
QString TextePourcentageDeuxDecimales(double pourcentage);

// The science (type 8) or history-geography (type 9) lines of the card's
// first period for that session, then the total line.
TMoyennes MoyennesMatieres(TBulletinEleve *bulletin, int typeMatiere, int session);
// The three course groups (class-subject types 0, 1 and 2).
TMoyennes MoyennesEnsembles(TBulletinEleve *bulletin);

// What a decision code shows of the AOB inputs, by the pupil's school year.
struct TAffichageDecision
{
    bool RestrictionConseil = false; // ccbRestriction and edConseil (before 2016)
    bool PanneauAOB = false;         // from 2016
    bool Ajourne = false;            // the grid's "Ajrn." column
};
TAffichageDecision AffichageDecision(int code, int anneeScolaire);

extern const QString kQuestionAutreSession;

// The decision being stored and what the window holds beside it.
struct TDecisionDemandee
{
    int Code = 0;
    int Session = 1;
    TRestriction Orientations[5];
    TRestriction Restrictions[5];
    int FormesSections = 0;
    int AttestationId = 0;
    bool AnneeCourante = true;
    QString Conseil;
    QString Restriction;
};

// Stores the decision on the pupil's study row: asks `confirme` first when
// a decision of another session is stored (any answer but yes stores
// nothing), empties the restrictions unless the code is 2 and the
// orientations unless it is 24 (in `demande`, as the window keeps them),
// then writes and calls `notifie` with the pupil (6036). False when
// nothing was stored.
bool EnregistreDecision(TEleve &eleve, TDecisionDemandee &demande,
                        const std::function<bool(const QString &)> &confirme,
                        const std::function<void(TEleve &)> &notifie);
