#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TEleve;
struct TLigneAbsence;

// The absence register of a pupil as the printed registers, the cards and the
// counters read it: day by day and period by period, who was absent, late or
// present with a note, and which justification covers the period.

// A kind of justification the school defines (TYPE_JUSTIF).
class TModeleJustificatif : public TBaseObject
{
public:
    QString Libelle;
    int Type = 0; // 0 general, 1 counted excuses, 2 information (a larger value reads as 2)
    QString Code; // one letter; "M" is the medical certificate
    bool Valide = false;
    int Couleur = 0;
    bool Numerote = false;
    bool DefautRetard = false;
    bool DefautLicenciement = false;
    bool PasDetail = false;
    bool Obsolete = false;
    bool Fondamental = false;
};

// The fixed presence models: teachers' and devices' mark, lunch time.
inline constexpr int kModelePresent = 19;
inline constexpr int kModelePresentRepas = 18;

// The school's justification models in identifier order; one per school year
// (TEcole::GetModeleJustificatifs).
class TModeleJustificatifs : public TDistributor
{
public:
    TModeleJustificatifs();
    TModeleJustificatif *GetItem(int index) const { return static_cast<TModeleJustificatif *>(Items[index]); }
    // Null when none.
    TModeleJustificatif *FindById(int id) const;
    TModeleJustificatif *GetDefault() const { return FindById(kModelePresent); }

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Absences};
    }
};

// A justification (JUSTIFICATIFS), shared by the periods it covers.
class TJustificatifAbsence
{
public:
    int Id = -1;
    TModeleJustificatif *Modele = nullptr; // not owned; null when its model is gone
    int Numero = 0;                        // 0: none
    QString UserCode;
    QString Remarques;

    bool IsValide() const { return Modele && Modele->Valide; }
};

// The mark kinds of a period (TYPE_ABSENCE).
inline constexpr int kPresent = 0;
inline constexpr int kAbsent = 1;
inline constexpr int kRetard = 2;

// One period of a day.
class THeureAbsence
{
public:
    int Periode = 0;
    int Type = kPresent;
    TJustificatifAbsence *Justificatif = nullptr; // not owned
    TDateTime HeureRetard;
    int ProfId = 0; // 0: recorded by the office
    QString CodeUser;

    // Present, or marked with a valid justification.
    bool IsJustified() const { return Type == kPresent || (Justificatif && Justificatif->IsValide()); }
    bool IsAbsentInjustifie() const { return Type == kAbsent && !IsJustified(); }
};

// One day with rows: its periods 1 to Count().
class TJourAbsence
{
public:
    TJourAbsence(TDateTime date, int periodes);

    TDateTime Date;
    int Count() const { return static_cast<int>(m_heures.size()); }
    // Null outside 1 to Count().
    THeureAbsence *GetItem(int periode);
    const THeureAbsence *GetItem(int periode) const;

private:
    std::vector<THeureAbsence> m_heures;
};

// A day of the absence card: the periods with an unjustified absence and the
// half-day they cover (0 none, 1 the whole morning, 2 the whole afternoon,
// 3 the whole day).
struct TJourCarteAbsence
{
    TDateTime Date;
    int Code = 0;
    std::array<bool, 12> Periodes{}; // index = period 1 to 11

    bool operator==(const TJourCarteAbsence &) const = default;
};

// The month grid of the attendance register, by day of the month 1 to 31
// (index 0 unused): a code and a justification number per half-day.
struct TGrilleMoisAbsences
{
    std::array<QString, 32> CodeMatin;
    std::array<QString, 32> CodeApresMidi;
    std::array<QString, 32> NumeroMatin;
    std::array<QString, 32> NumeroApresMidi;
};

// What splits a day and makes a half-day: read from the settings and the
// school year when the register is made.
struct TReglesAbsences
{
    int periodes = 0;        // TOTPERIODE, at most 11
    int finMatin = 5;        // ABS_AM_FIN
    int debutApresMidi = 6;  // ABS_PM_DEB; a lower period is a morning one
    int seuilMatin = 3;      // absent morning periods that make an absent morning
    int seuilApresMidi = 2;  // the same for the afternoon
    // A school holiday of the pupil's level.
    std::function<bool(TDateTime)> estConge;
};

// One pupil's register of one school year. It reads the rows of the dates it
// is asked about, and the range it holds only grows; every count takes a
// first and a last date, both included.
class TAbsences
{
public:
    TAbsences(int eleveId, TModeleJustificatifs *modeles, TReglesAbsences regles);
    ~TAbsences();
    TAbsences(const TAbsences &) = delete;
    TAbsences &operator=(const TAbsences &) = delete;

    int EleveId() const { return m_eleveId; }
    const TReglesAbsences &Regles() const { return m_regles; }

    // Reads the rows of the dates not yet held (the whole new range).
    void ExtendRange(TDateTime from, TDateTime to);
    // The day of that date, null when it has no row.
    TJourAbsence *GetDay(TDateTime date);

    // Half-days: a day adds one for a morning whose matching periods reach
    // the morning threshold and one for such an afternoon.
    int CountHalfDaysAbsent(TDateTime from, TDateTime to);
    int CountHalfDaysUnjustified(TDateTime from, TDateTime to);
    // Absences covered by a valid justification of that model type (0, 1, 2).
    int CountHalfDaysJustifiedOfType(int type, TDateTime from, TDateTime to);
    // Absences covered by a valid justification, whatever its model.
    int CountHalfDaysJustified(TDateTime from, TDateTime to);
    // Absences under a justification that is not accepted (its model not
    // valid, or gone).
    int CountHalfDaysNotAccepted(TDateTime from, TDateTime to);
    // Absences covered by a valid justification of that model code ("M" the
    // medical certificate), compared without regard to case.
    int CountHalfDaysJustifiedCode(const QString &code, TDateTime from, TDateTime to);
    // Late arrivals count by period.
    int CountLateArrivals(TDateTime from, TDateTime to);

    // The days with an unjustified absence, in date order.
    std::vector<TJourCarteAbsence> GetJoursNonJustifies(TDateTime from, TDateTime to);
    // The attendance register's month: for each day from `from` to `to` and
    // not after `limit`, "O" for an unjustified half-day, "M" for a medical
    // one, "E" for another justified one (with the first justification
    // number), "|" for a school half-day without either; nothing on
    // weekends and holidays, nor on Wednesday afternoons under `mercredi`.
    void FillAbsenceCardMonth(bool mercredi, TGrilleMoisAbsences &grille, TDateTime from, TDateTime to,
                              TDateTime limit);
    // One line per day with rows: "dd/mm: " then a code per period ("O"
    // absent, "R" late, the justification's code, "-" otherwise) and a blank
    // after the last morning period.
    QStringList GetLignesJours(TDateTime from, TDateTime to);

    // INFO_ELEVE.ABSENCE_INIT: unjustified half-days before enrolment.
    int GetAbsenceInit() const;

    // Rows of [from, to] read for several pupils at once, taken as the range
    // of a register that holds none yet; false, nothing taken, otherwise.
    bool AdopteRange(TDateTime from, TDateTime to, const std::vector<TLigneAbsence> &lignes);

private:
    void Load(TDateTime from, TDateTime to);
    void Apply(const TLigneAbsence &ligne);
    template <class Match> int CountHalfDays(TDateTime from, TDateTime to, Match match);
    template <class Visit> void ForEachDay(TDateTime from, TDateTime to, Visit visit);

    int m_eleveId;
    TModeleJustificatifs *m_modeles; // the year's, not owned
    TReglesAbsences m_regles;
    TDateTime m_first, m_last;       // the range held; none while m_last < m_first
    bool m_loaded = false;
    std::map<qint64, std::unique_ptr<TJourAbsence>> m_jours; // by day number
    std::map<int, std::unique_ptr<TJustificatifAbsence>> m_justificatifs;
};

// Reads the rows of [from, to] in one statement into the registers of the
// pupils listed that hold nothing yet, instead of one statement a pupil: for
// the registers that print whole classes. The day's index bounds the read:
// the rows of the period, whoever they belong to.
void PrechargeAbsences(const QList<TEleve *> &eleves, TDateTime from, TDateTime to);

// The periods of one day that a kind of mark (kAbsent, kRetard) leaves
// without justification, for every pupil marked that day, read in one
// statement instead of a register a pupil (the absence SMS list walks a whole
// year): pupil → periods in order. The register's rules hold: periods 1 to
// TOTPERIODE, a period's last row wins, and a period carries a justification
// once its row exists, whatever its model says. No register is read or made.
std::map<int, std::vector<int>> PeriodesNonJustifieesDuJour(TDateTime date, int type);

// The pupil's counters over the school year: the unjustified half-days with
// the initial ones (ABSENCE_INIT), and whether the half-days excused by
// counted excuses (type 1) are still below MAXDEMIJOU.
int CountUnjustifiedHalfDays(TEleve &eleve);
bool IsBelowMaxDemiJours(TEleve &eleve);
