#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TEleve;
class TFaitDiscipline;
class TProfesseurs;
class TSanction;

// One planned day of a sanction as its printed texts need it; a time that
// is zero is not set.
struct THoraireImprime
{
    TDateTime Date;
    TDateTime Debut;
    TDateTime Fin;
};

// The sanction's days, in date order (then start time).
QList<THoraireImprime> HorairesImprimes(TSanction *sanction);

// The Word models' text: "le mercredi 2 octobre de 8h00 à 9h00, de 10h00
// à 11h00 et le mercredi 9 octobre de 8h00 à 9h00" (a day already named is
// not repeated).
QString TexteHoraireWord(const QList<THoraireImprime> &horaires);
// The behaviour report's sentence: "La sanction aura lieu le ... ." (every
// day named, a full stop after the last).
QString PhraseHoraireRapport(const QList<THoraireImprime> &horaires);

// The "[Field]=value" lines the discipline Word models are merged with; the
// merge replaces in list order, so the first of two equal names shows.
QStringList RemplitChampsDocument(TFaitDiscipline *fait);

// "TRUE" when the fact has a sanction, else "FALSE".
QString DisplayBandeDecision(TFaitDiscipline *fait);

// The behaviour report's one record ("name=value"); a name that is not set
// is absent, except the ones the report always asks for, which are empty.
QStringList DonneesRapportComportement(const TEleve &eleve, TFaitDiscipline *fait, TProfesseurs *professeurs);

struct TIdentiteEcoleRapport
{
    QString Nom, Rue, Numero, CodePostal, Localite, Telephone;
};
// The report's variables ("name=value"), the school year as "2024-2025".
QStringList VariablesRapportComportement(const TIdentiteEcoleRapport &ecole, int anneeScolaire);
