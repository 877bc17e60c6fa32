#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TEcole;
class TEleve;

// Checks and list operations on the pupils of a school year, shared by the
// windows of several modules. The queries run on the main database.

// No pupil has two open study rows (no exit date) in the year.
bool HasNoDuplicateOpenEnrolment(const TEcole &ecole);
// Some study row (any year) is in that class and grid.
bool IsClassGridUsed(const QString &classeCode, const QString &grilleCode);
// The list holds a nursery or primary pupil and a pupil of another kind.
bool HasFundamentalAndSecondaryPupils(const QList<TEleve *> &eleves);
// By class label, then name, without case (French collation); stable.
void SortPupilsByClassAndName(QList<TEleve *> &eleves);

// The finish of the SPES grid link. Without `classes`, makes sure the grid
// row (classeCode, codeSpes) exists. Otherwise, for each class in order: its
// grid row (codeSpes) and, when codeIndex is set, the year's study rows,
// report-card definitions and class subjects of the old code moved to
// codeSpes and the old grid's trade, sector, group and phase copied. One
// transaction: a failure writes nothing and raises.
void LinkSpesGrid(TEcole &ecole, const QString &classeCode, const QString &codeSpes, const QString &phase,
                  const QString &libelle, const QString &codeIndex, const QStringList &classes);
