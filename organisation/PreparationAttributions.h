#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TAttributionClasse;
class TAttributionsClasses;
class TEcole;
class TMatiere;

// What preparing a class code did to its attribution rows.
struct TResultatPreparationAttributions
{
    int creees = 0;      // rows created (parents and child rows)
    int supprimees = 0;  // rows deleted (with their teachers, parts and pupils)
    QStringList gardees; // subjects that left the class code but kept, the user having declined
};

// Asked once per class code with the subjects that left it and still have a
// teacher; true deletes their rows.
using TConfirmeSuppressionAttributions = std::function<bool(const QString &classCode, const QStringList &subjects)>;

// Ensures the row of a subject in a sub-class (grid code empty at class level)
// and, for an optional subject (religion, language, by sex), the child rows of
// the sub-subjects its present pupils follow. A subject with a link code gets
// no row of its own. Returns the number of rows created.
int AssureAttribution(TAttributionsClasses &attributions, TEcole &ecole, TMatiere *subject,
                      const QString &classCode, const QString &subClass, const QString &gridCode, int category);

// Brings the rows of a class code in step with its class subjects: the
// common-core subjects in every sub-class, the grid subjects in every grid of
// the sub-classes' pupils. Rows whose subject left go: at once when neither
// the row nor its child rows have a teacher, otherwise only if `confirme`
// (asked once, listing those subjects) says so. Child rows follow their
// parent; rows without a known subject are left alone.
TResultatPreparationAttributions PrepareAttributionsClasse(TAttributionsClasses &attributions, TEcole &ecole,
                                                            const QString &classCode,
                                                            const TConfirmeSuppressionAttributions &confirme);
