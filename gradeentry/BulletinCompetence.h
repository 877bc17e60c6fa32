#pragma once

#include "core/base/TDateTime.h"

#include <QString>

class TBulletinEleve;
class TBulletinEleveMatiere;
class TBulletinElevePeriode;
class TEleve;
class TModelesBulletins;

// The cells of the competence report card and its comment rules.

// "Ev. G.", "N. Ev." and "Ress." of one subject line in one period.
struct TCellulesCompetence
{
    QString EvaluationGlobale; // COTE_3 formatted; empty when none
    int Icone = 0;             // 1..4 the coloured diamonds, 0 none
    QString NombreEvaluations; // "encoded / total"; empty when no evaluation
    QString Ressource;         // the mark computed from the evaluations
};

// The icon of a global evaluation: 1 to 4 as they are, anything else none.
int IconeEvaluationGlobale(const QString &valeur);
// "encodées / total", empty for a total of 0.
QString TexteNombreEvaluations(int encodees, int total);

// `ligne` is the subject's line of the card's first period; `periode` the
// column's period.
TCellulesCompetence CellulesCompetence(TEleve &eleve, TBulletinEleve &bulletin,
                                       const TBulletinEleveMatiere &ligne, TBulletinElevePeriode &periode);

// The titular's comment may be written: outside teacher mode always; in it,
// by the titular or co-titular, in the period open for teachers.
bool CommentaireTitulaireModifiable(bool modeProfesseur, bool titulaire, int numeroPeriode, int numeroOuvert);

// The period open for teachers: the position open in most competence models
// (500 to 550); 0 when none.
int NumPeriodeOuverteCompetences(const TModelesBulletins &modeles);

// The period chosen when none was: the one containing `aujourdhui`; -1 when
// none does. Periods given by their start and end dates, in order.
int IndexPeriodeDuJour(const QList<QPair<TDateTime, TDateTime>> &periodes, TDateTime aujourdhui);
