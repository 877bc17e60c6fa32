#pragma once

#include "demo/SchoolFixture.h"

#include <QList>
#include <QString>

// The small fixture school of a year with its report cards and, in its
// secondary classes, one class per family of year-end decisions. Every
// decision code 0 to 30 is held by one pupil:
//
//   1G A  first degree, June:      5, 8, 11, 14, 16
//   1G B  first degree, June:      6, 9, 12, 13, 15 (the class changer among them)
//   2G A  orientations, June:      7, 17, 18, 19, 22, 25
//   3G A  June session:            4 (49.94 %), 3 (49.96 %, three failed subjects,
//                                  two postponed, one deferred), 1 (55 %, three
//                                  failed subjects), 2 (AOB, 49.96 %, two failed
//                                  subjects, restrictions and council advice);
//                                  the pupil who left: 1 in June
//   4G A  September session:       1 and 4 decided in September (postponed
//                                  subjects), 3 and 30 still waiting (postponed
//                                  and deferred subjects), a free pupil without
//                                  decision
//   5G A  June:                    10 (forms and sections), 24 (ARéO with
//                                  orientations), 26 (attestation with its annex
//                                  number, motivation), 29; the pupil who left
//                                  has no decision
//   6G A  June:                    20, 21, 23, 27, 28; certificates of types 4,
//                                  5 and 6 for the first three pupils
//
// Percentages are the averages of the four subjects over the first two
// periods (the third is not graded); a failed subject is below 50 %. Every
// subject line has 4 hours, so three failed subjects are 75 % of the hours.
// Remarks and titular comments: see the roles below.
struct DeliberationPupil
{
    QString role; // "3G.ajourne": class, then what the pupil stands for
    int eleveId = 0;
    QString classCode;
    QString subClass;
    int typeResultat = 0;
    int resultat = 0; // session of the decision, 0 none
    bool left = false;
    bool libre = false;
};

struct DeliberationFixtureResult
{
    SchoolFixtureResult school;
    int year = 0;
    QList<DeliberationPupil> pupils; // in class order
    // The class subjects (MATIERESCLASSEID) of each secondary class in order
    // of position, and their subjects' labels.
    QStringList subjectLabels;
    int annexAttestationId = 0; // ATTESTATIONS row of "5G.rapport"
    QString annexNumber;

    const DeliberationPupil &Pupil(const QString &role) const;
    int Id(const QString &role) const { return Pupil(role).eleveId; }
    QList<const DeliberationPupil *> OfClass(const QString &classCode, const QString &subClass = "A") const;
};

// Builds the fixture school (60 pupils) for `year` with its report cards and
// the decisions above, each part in its own transaction. The schema must
// hold the demo, evaluation and internships modules, and the database no
// pupil yet.
DeliberationFixtureResult BuildDeliberationFixture(int year = 2024);

// The card's subject line of `position` (1 to 4) of `period` for a pupil:
// grade, remark, flags. Written directly; a test reads the year afterwards.
void SetDeliberationLine(int eleveId, int year, int period, int position, const QString &cote,
                         const QString &remarque = QString(), bool ajourne = false, bool differe = false);
void SetDeliberationTitularComment(int eleveId, int year, int period, const QString &commentaire);
