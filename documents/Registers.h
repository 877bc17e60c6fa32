#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class TEcole;
class TEleve;
class TPagePrinter;
struct TJourCarteAbsence;

// The attendance and discipline registers, composed line by line on the page
// printer (inches, one and a half line spacing): the absence detail, the
// absence card to the family, the monthly attendance register, the absence
// summary and a pupil's discipline register. Each leaves the document ended
// (but the discipline register, which is part of a print job) and titled;
// the preview window shows it.
//
// The class-based ones take the classes by their grouping keys (the list
// ends at its first empty key) or one pupil by its ELEVE_ID: with a pupil and
// no class, the pupil's class is printed, and only that pupil.

// A document to write into a pupil's log once its pages were printed.
struct TRegisterLogEntry
{
    TEleve *eleve = nullptr; // the year's, which must outlive the preview
    QString document;

    bool operator==(const TRegisterLogEntry &) const = default;
};

// Writes each entry as a letter (type 1) dated `date`.
void WriteRegisterLog(const QList<TRegisterLogEntry> &journal, TDateTime date);

// Every day with absences of the period, four a row, beside each pupil's
// name; "< NEANT >" for a pupil without any. A zero `dateTo` prints the whole
// month of `dateFrom`.
void PrintAbsenceDetail(TPagePrinter &prn, TEcole &ecole, const QString &pupilKey, const QStringList &classKeys,
                        TDateTime dateFrom, TDateTime dateTo);

// A letter per pupil with unjustified absences in the period. False, after
// the box "Il n'y a aucune information à imprimer !", when the one pupil
// asked has none: the pages are cleared. `journal` receives the cards to log.
bool PrintAbsenceCard(TPagePrinter &prn, TEcole &ecole, const QString &pupilKey, const QStringList &classKeys,
                      TDateTime dateFrom, TDateTime dateTo, QList<TRegisterLogEntry> &journal);

// The month of `dateInMonth`, ten pupils a page, a morning and an afternoon
// row per pupil.
bool PrintAttendanceRegister(TPagePrinter &prn, TEcole &ecole, const QString &pupilKey,
                             const QStringList &classKeys, TDateTime dateInMonth);

// The counts of the period for the pupils in the order given, at most 18 a
// page and one class a page. False, after the box, for an empty list.
bool PrintAbsenceSummary(TPagePrinter &prn, TEcole &ecole, const QStringList &pupilIds, TDateTime dateFrom,
                         TDateTime dateTo);

// The pupil's facts of the year in a grid, with the identity repeated on
// every further page; inside a print job begun by the caller. The
// continuation pages are the register's own: whatever the job prints after
// it breaks pages without them.
bool PrintDisciplineRegister(TPagePrinter &prn, TEleve &pupil);

// ---- helpers, shown for their tests

// The periods of a card day: "Toute la journée", else the morning as "Avant
// midi" or its periods ("1ère heure", "2ème heure"...), then the afternoon
// as "Après midi" or its periods, joined by ", ".
QString CardDayPeriods(const TJourCarteAbsence &day, int finMatin, int debutApresMidi, int periodes);

// The first three lines of a card text (CR LF, or a bare CR or LF); blank
// lines after the last written one are dropped.
QStringList CardTextLines(const QString &text);

// A pupil of the attendance register and the day his register starts: his
// entry into his class (DATE_INS_CLASSE, else the enrolment date, of his
// study row of the year in that class) when after 15 September of the school
// year, else 1 September.
struct TRegisterPupil
{
    TEleve *eleve = nullptr;
    TDateTime start;
};
// The start dates of the pupils, their study rows read in one statement (a
// pupil without a row in his class takes the study row the pupil reads).
std::vector<TRegisterPupil> SetRegisterStartDates(TEcole &ecole, const QList<TEleve *> &pupils);
// The pupils entered by 15 September by name, then the later ones by entry.
void SortRegisterPupils(std::vector<TRegisterPupil> &pupils, int anneeScolaire);

// "1ère", "3ème"... of a year-of-study text: the highest of 1 to 10 it
// holds; empty when it holds none.
QString YearOfStudyOrdinal(const QString &anneeEtude);
