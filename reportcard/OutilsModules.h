#pragma once

// The two tools over every pupil of one report-card model and one of its
// periods: module results turned into the period's grades, or "NC" written
// in its blank grades.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TEleve;
class TModeleBulletin;
class TModeleBulletinPeriode;

enum class TOutilModules { Conversion, AjoutNC };

// The models the year's class definitions use, those whose label holds
// "modulaire" left out, sorted by label.
QList<QPair<QString, TModeleBulletin *>> ModelesOutilsModules(TEcole *ecole);
// The model's periods in their order, by label.
QList<QPair<QString, TModeleBulletinPeriode *>> PeriodesOutilsModules(TModeleBulletin *modele);
// "Du 1 septembre 2023 au 31 décembre 2023"; a missing date is empty.
QString LibelleDatesPeriode(const TModeleBulletinPeriode *periode);
// The pupils of each class definition that uses the model, definition after
// definition.
QList<TEleve *> ElevesOutilsModules(TEcole *ecole, const TModeleBulletin *modele);
// The whole part of i x 100 / (n - 1) with " %"; empty for a single pupil.
QString PourcentageOutilsModules(int i, int n);

// The grades typed in the period that a conversion would empty or replace
// by "NC" (no module result of the period for their subject). Pupils
// without card are left out; the cards read are released except `garde`'s.
int CompteCotesEcrasees(const QList<TEleve *> &eleves, const TModeleBulletinPeriode *periode, bool nc,
                        TEleve *garde);

struct TResultatOutilModules
{
    int Traites = 0;
    // "class - NAME First name: reason" of each pupil left as he was.
    QStringList NonTraites;
};

// Runs the tool over each pupil, the cards of 32 pupils saved in one
// transaction; when one fails, that batch is rolled back and done again
// pupil by pupil, so that a card is never half-written, the pupil who fails
// is reported and the run goes on. `progression` hears (i, n, class - name)
// once for each pupil, before he is treated. Cards read are released except
// `garde`'s.
TResultatOutilModules
ExecuteOutilModules(TOutilModules outil, const QList<TEleve *> &eleves, const TModeleBulletinPeriode *periode,
                    bool nc, TEleve *garde,
                    const std::function<void(int, int, const QString &)> &progression = {});

// "class - NAME First name" of the progress line.
QString LibelleEleveOutilsModules(const TEleve *eleve);
// The end-of-run notice listing the pupils not treated; empty when none.
QString MessageNonTraites(const TResultatOutilModules &resultat);
// The question asked before a conversion that would lose typed grades.
QString MessageConfirmationCotesEcrasees(int nombre);
