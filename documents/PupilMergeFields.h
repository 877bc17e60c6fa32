#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TEcole;
class TEleve;

// One letter of a merge: the pupil and whom it is addressed to.
struct TMergeEntry
{
    TEleve *Pupil = nullptr;
    bool SecondResponsable = false;
};

// The pupils of the identifiers (decimal, one a line) in order, each found
// in the school year; a minor pupil whose second responsable receives
// letters comes a second time, right after, for that responsable when the
// model is a letter to parents. Unknown identifiers are left out.
std::vector<TMergeEntry> OrderedMergePupils(const TEcole &ecole, const QStringList &pupilIds,
                                            bool letterToParents, TDateTime today);

// The pupil's values into the field list, for the first or the second
// responsable. Every placeholder of the pass is set for every pupil, empty
// when the pupil has none, so that nothing of the previous pupil remains;
// the competence texts only when `competences`, else emptied.
void FillPupilMergeFields(QStringList &fields, TEleve &pupil, bool secondResponsable, bool competences);

// "Compétences disciplinaires en " and the subjects joined by " - "; empty
// without subjects.
QString CompetenceText(const QStringList &subjects);

// The report card's subjects whose annual percentage lies strictly between
// low and high: the report-card module registers the reader; without one
// the competence texts are empty.
using TCompetenceSubjectsSource = std::function<QStringList(TEleve &pupil, double low, double high)>;
void SetCompetenceSubjectsSource(TCompetenceSubjectsSource source);
