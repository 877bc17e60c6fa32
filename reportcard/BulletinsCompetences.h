#pragma once

#include "documents/TNewRapport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TBulletinEleve;
class TEcole;
class TEleve;

// The competence-only report cards (calculation type 7): three reports per
// pupil, in this order: "BulletinFullCompetencePart1" (the subjects and their
// teachers), "BulletinFullCompetence" (the pupil, his subjects, their
// competences with one evaluation per period) and
// "BulletinFullCompetencePart2" (absences, communication, signatures). Each
// is a report named "Bulletin" of the print run, over a data tree in memory:
// the report-wide variables, one node a record, its detail lines.
struct TRapportCompetences
{
    QString Modele;
    QByteArray Gabarit;
    TReportDataTree Arbre;
};

// The three reports of one pupil's card; `modele` gives a template by name
// (none: the report-card window's store).
QList<TRapportCompetences>
RapportsBulletinCompetences(TEleve *eleve, TBulletinEleve *bulletin,
                            const std::function<QByteArray(const QString &)> &modele = {});

struct TDemandeBulletinsCompetences
{
    TEcole *Ecole = nullptr;
    QStringList Selection;                // ELEVE_ID in decimal, in print order
    const TEleve *EleveAffiche = nullptr; // the window's pupil: his cards are kept
    // (position, last position, display name); none: no progress shown.
    std::function<void(int, int, const QString &)> Progression;
    std::function<QByteArray(const QString &)> Modele;
};

// Every selected pupil's three reports, in order. A pupil's card that cannot
// be read raises its error, which ends the run; each pupil's cached cards
// and absences are released after his reports (not the window's pupil's).
QList<TRapportCompetences> ComposeBulletinsCompetences(const TDemandeBulletinsCompetences &demande);
