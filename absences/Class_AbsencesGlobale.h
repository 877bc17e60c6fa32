#pragma once

#include "core/base/TDateTime.h"

#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class TModeleJustificatifs;

// The school-wide absence lists: one statement over the whole school's rows
// of a range, so that no pupil's register is loaded. Closed years read
// ARCHIVES_ABSENCES. In each list the identifier list is emptied first and
// the second list is appended to.
class TAbsencesGlobale
{
public:
    // jourSansCours: a holiday or a day outside the year, which breaks no
    // run of numbered justification days; none means weekends only.
    TAbsencesGlobale(int maxAbsMatin, int maxAbsMidi, TDateTime debutAnnee, TDateTime finAnnee, bool archive,
                     std::function<bool(TDateTime)> jourSansCours = {});
    ~TAbsencesGlobale();
    TAbsencesGlobale(const TAbsencesGlobale &) = delete;
    TAbsencesGlobale &operator=(const TAbsencesGlobale &) = delete;

    // The pupils whose unjustified absent half-days, with their initial
    // absences (a closed year's as its closing filed them), are at least
    // `minimum` and below `maximum`.
    void GetElevesIrreguliers(int minimum, int maximum, QStringList &ids, QStringList &totals);
    void GetElevesIrreguliersPeriode(int minimum, int maximum, QStringList &ids, QStringList &totals,
                                     TDateTime from, TDateTime to);
    // The pupils with days of at least `minimumPeriodes` absent periods (only
    // the unjustified ones when asked), and their number of such days.
    void GetElevesHeuresJour(int minimumPeriodes, bool injustifiesSeuls, QStringList &ids,
                             QStringList &counts, TDateTime from, TDateTime to);
    // Every late arrival of the range: pupil and period.
    void GetRetards(QStringList &ids, QStringList &periodes, TDateTime from, TDateTime to);
    // The numbered justifications a user entered, as lines "number;pupil;;
    // model and period text;remarks": one line for each run of whole days
    // and one for each other day.
    void GetJustificatifsNumerotes(const QString &userCode, QStringList &lignes, TDateTime from,
                                   TDateTime to);

    bool Archive() const { return m_archive; }

private:
    QString Table() const;

    int m_maxAbsMatin;
    int m_maxAbsMidi;
    TDateTime m_debutAnnee;
    TDateTime m_finAnnee;
    bool m_archive;
    std::function<bool(TDateTime)> m_jourSansCours;
    std::unique_ptr<TModeleJustificatifs> m_modeles;
};

// The text of a day of a numbered justification from the periods it covers
// (index 1 to 11): "le matin", "l'après-midi", "1re,2e heure"...;
// `mercrediSansCours` is MERCRED_PM on a Wednesday. Shown for its tests.
struct TJourJustificatif
{
    bool matinComplet = false;
    bool apresMidiComplet = false;
    bool journeeComplete = false;
    QString texte;
};
TJourJustificatif DecritJourJustificatif(const std::array<bool, 12> &periodes, int finMatin,
                                         int debutApresMidi, int totalPeriodes, bool mercrediSansCours);
