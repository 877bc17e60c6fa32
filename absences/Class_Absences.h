#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"
#include "platform/DbError.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TConges;
class TEleve;
struct TInfoRegistreClasse;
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
    TModeleJustificatif *GetModeleMidi() const { return FindById(kModelePresentRepas); }
    // The last model, in identifier order, flagged as the default of late
    // arrivals (of early dismissals); null when none.
    TModeleJustificatif *GetDefautRetard() const;
    TModeleJustificatif *GetDefautLicenciement() const;
    // The label of the last model whose code is exactly `code`; empty when none.
    QString GetLibelleByCode(const QString &code) const;
    // Refuses, with EJustificatifInUse, a model that justifications still
    // refer to; otherwise the row goes at the next save.
    void Delete(TModeleJustificatif *modele);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Absences};
    }
};

class EJustificatifInUse : public Exception
{
public:
    EJustificatifInUse();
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

    // The row as last read or written: an update is conditioned on it, so
    // that another workstation's change is never overwritten unseen.
    struct TLu
    {
        int modeleId = 0;
        int numero = 0;
        QString userCode;
        QString remarques;
    };
    TLu Lu;

    bool IsValide() const { return Modele && Modele->Valide; }
    bool IsNew() const { return Id == -1; }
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
    // An absence set back to a presence: the platform is told (FLG_LMV 1,
    // never reset).
    bool FlagLMV = false;

    // Present, or marked with a valid justification.
    bool IsJustified() const { return Type == kPresent || (Justificatif && Justificatif->IsValide()); }
    bool IsAbsentInjustifie() const { return Type == kAbsent && !IsJustified(); }
    bool HasInvalidJustification() const
    {
        return (Type == kAbsent || Type == kRetard) && Justificatif && !Justificatif->IsValide();
    }
    // A period that needs its row: marked, or carrying a justification.
    bool IsStored() const { return Type != kPresent || Justificatif; }

    // The period's row as last read or written; SaveDay writes only what
    // differs from it, so a period another workstation marked meanwhile is
    // left to it.
    struct TLigne
    {
        bool existe = false;
        int type = kPresent;
        int justifId = 0;
        double heureRetard = 0;
        int profId = 0;
        QString codeUser;
        bool lmv = false;
        bool operator==(const TLigne &) const = default;
    };
    TLigne Ligne;
    TLigne LigneVoulue() const;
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
    // The week view's code of a half-day: the first code (a model's, "A"
    // absent or "R" late), in order of appearance, that covers every period
    // of it, with the last justification seen under it; empty and null when
    // none does. The morning is the periods below `debutApresMidi`.
    void GetCodeMatin(int debutApresMidi, QString &code, TJustificatifAbsence *&justificatif) const;
    void GetCodeApresMidi(int debutApresMidi, QString &code, TJustificatifAbsence *&justificatif) const;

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
    int periodes = 0;       // TOTPERIODE, at most 11
    int finMatin = 5;       // ABS_AM_FIN
    int debutApresMidi = 6; // ABS_PM_DEB; a lower period is a morning one
    int seuilMatin = 3;     // absent morning periods that make an absent morning
    int seuilApresMidi = 2; // the same for the afternoon
    // A school holiday of the pupil's level.
    std::function<bool(TDateTime)> estConge;
    // MERCRED_PM: no lessons on Wednesday afternoons, unless the pupil's
    // class has some (asked only when needed).
    bool mercrediPM = false;
    std::function<bool()> coursMercrediPM;
    // The register of a closed year (ARCHIVES_ABSENCES): read only.
    bool archive = false;
    // The closed year an archived register belongs to: its initial absences
    // are the ones the closing filed (ABSENCES_INITIALE). 0: INFO_ELEVE's.
    int anneeArchivee = 0;
    // Written into CODE_USER by the office's marks.
    QString codeUser;
    // Whether a teacher exists; a period of an unknown one reads as the
    // office's. Empty: every PROF_ID is kept.
    std::function<bool(int)> estProf;
};

// A day another workstation changed while it was being written: a period's
// row no longer the one shown (RowChanged), or one stored meanwhile where
// none was (KeyViolation). Nothing was written and the day was read again.
class EAbsenceConcurrente : public EDistributor
{
public:
    EAbsenceConcurrente(const QString &message, DbErrorKind kind) : EDistributor(message), m_kind(kind) {}
    DbErrorKind Kind() const { return m_kind; }

private:
    DbErrorKind m_kind;
};

// What a unique violation does to a day being written: read it again and
// write it over (the grids), or refuse it (a window whose rule forbids
// changing another's mark unseen).
enum class TConflitJour { Reecrit, Refuse };

// The period selections of the recording operations.
inline constexpr int kSelPeriode = 0;
inline constexpr int kSelMatin = 1;
inline constexpr int kSelApresMidi = 2;
inline constexpr int kSelJour = 3;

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
    // Whether any range was read yet.
    bool Charge() const { return m_loaded; }
    // The day of that date, null when it has no row.
    TJourAbsence *GetDay(TDateTime date);
    // The same among the days held, without reading.
    TJourAbsence *FindDay(TDateTime date);

    // Half-days: a day adds one for a morning whose matching periods reach
    // the morning threshold and one for such an afternoon.
    int CountHalfDaysAbsent(TDateTime from, TDateTime to);
    int CountHalfDaysUnjustified(TDateTime from, TDateTime to);
    // Absences covered by a valid justification of that model type (0, 1, 2).
    int CountHalfDaysJustifiedOfType(int type, TDateTime from, TDateTime to);
    // Absences covered by a valid justification, whatever its model.
    int CountHalfDaysJustified(TDateTime from, TDateTime to);
    // Absences covered by a valid justification of that model code ("M" the
    // medical certificate), compared without regard to case.
    int CountHalfDaysJustifiedCode(const QString &code, TDateTime from, TDateTime to);
    // Absences under a justification that is not valid (its model gone included).
    int CountHalfDaysInvalid(TDateTime from, TDateTime to);
    int CountHalfDaysJustifiedType1(TDateTime from, TDateTime to)
    {
        return CountHalfDaysJustifiedOfType(1, from, to);
    }
    int CountHalfDaysMedical(TDateTime from, TDateTime to)
    {
        return CountHalfDaysJustifiedCode(QStringLiteral("M"), from, to);
    }
    // Late arrivals count by period.
    int CountLateArrivals(TDateTime from, TDateTime to);
    int CountUnjustifiedLateArrivals(TDateTime from, TDateTime to);
    // The recapitulation's figure of a model over the range held: its late
    // arrivals when it is a late-arrival default and has some, else the
    // half-days its absences and notes reach, valid or not.
    int CountModele(const TModeleJustificatif *modele);

    // The days with an unjustified absence (with any absence), in date order.
    std::vector<TJourCarteAbsence> GetJoursNonJustifies(TDateTime from, TDateTime to);
    std::vector<TJourCarteAbsence> GetJoursAbsents(TDateTime from, TDateTime to);
    // The attendance register's month: for each day from `from` to `to` and
    // not after `limit`, "O" for an unjustified half-day, "M" for a medical
    // one, "E" for another justified one (with the first justification
    // number), "|" for a school half-day without either; nothing on
    // weekends and holidays, nor on Wednesday afternoons under `mercredi`.
    void FillAbsenceCardMonth(bool mercredi, TGrilleMoisAbsences &grille, TDateTime from, TDateTime to,
                              TDateTime limit);
    // The month codes of the printed registers, one engine for the four
    // registers: `first` and `last` bound the month, days after `now` stay
    // empty; `classe` gives the class's site and the pupil's entry into and
    // leaving of it; `mercredi` is MERCRED_PM.
    void FillRegisterMonth(const TInfoRegistreClasse &classe, bool mercredi, TDateTime first, TDateTime last,
                           TDateTime now, TConges &conges, TGrilleMoisAbsences &grille);
    void FillRegisterMonthByLevel(const TInfoRegistreClasse &classe, bool mercredi, TDateTime first,
                                  TDateTime last, TDateTime now, TConges &conges,
                                  TGrilleMoisAbsences &grille);
    void FillPrimaryRegisterMonth(const TInfoRegistreClasse &classe, bool mercredi, TDateTime first,
                                  TDateTime last, TDateTime now, TConges &conges,
                                  TGrilleMoisAbsences &grille);
    void FillRegisterMonthVariant(const TInfoRegistreClasse &classe, bool mercredi, TDateTime first,
                                  TDateTime last, TDateTime now, TConges &conges,
                                  TGrilleMoisAbsences &grille);
    // One line per day with rows: "dd/mm: " then a code per period ("O"
    // absent, "R" late, the justification's code, "-" otherwise) and a blank
    // after the last morning period. The letters' 306 texts at least, empty
    // past the lines written; more days give more lines.
    static constexpr int kLignesJours = 306;
    QStringList GetLignesJours(TDateTime from, TDateTime to);

    // INFO_ELEVE.ABSENCE_INIT: unjustified half-days before enrolment, read
    // once (or given by PrechargeAbsences).
    int GetAbsenceInit() const;
    // With `affiche`, written only over that stored value (what the user was
    // shown); another workstation's change since is refused (EDistributor).
    void SetAbsenceInit(int value, std::optional<int> affiche = std::nullopt);
    void AdopteAbsenceInit(int value) { m_absenceInit = value; }
    // MAXDEMIJOU, as the settings hold it now.
    static int GetMaxDemiJours();

    // Recording. Each changed day is written at once, in a transaction of
    // its own; a failure rolls the day back, reads it again and raises
    // EDistributor. `profId` 0: an office user records.
    //
    // A mark, a justification or both over [from, to], weekends skipped:
    // without justification, or with an information (type 2) one, the
    // selected periods take `kind`; otherwise only their unmarked ones do.
    // A new justification (NewJustificatif) is stored with the first day.
    // A teacher (`profId` above 0) in his own session needs no change right.
    void AddAbsence(int selection, int periode, TDateTime from, TDateTime to, int kind,
                    TJustificatifAbsence *justificatif, TDateTime heureRetard, int profId,
                    TConflitJour conflit = TConflitJour::Reecrit);
    // A period set back to a presence, its justification removed when asked;
    // the clearing is logged (ABSENCE_SUPPRIMEE) in the day's transaction.
    // Nothing on a day the register does not hold, nor on a no-school one.
    // `profId`: the teacher who clears his own mark, in his own session.
    void ClearPeriod(int periode, bool clearJustification, TDateTime date, int profId = 0);
    // The morning (1) or afternoon (2), period by period.
    void ClearHalfDay(int selection, bool clearJustification, TDateTime date);
    // An edited justification: its periods of [from, to] take kind 1, or 0
    // under an information model, and it is stored, all in one transaction.
    void UpdateJustification(TJustificatifAbsence *justificatif, const QString &userCode, TDateTime from,
                             TDateTime to);
    // A justification made for AddAbsence, owned by the register (Id -1
    // until it is stored).
    TJustificatifAbsence *NewJustificatif(TModeleJustificatif *modele, int numero = 0,
                                          const QString &remarques = QString(),
                                          const QString &userCode = QString());
    // The stored justifications of the days held, by identifier.
    std::vector<TJustificatifAbsence *> GetJustificatifs() const
    {
        std::vector<TJustificatifAbsence *> liste;
        for (const auto &[id, j] : m_justificatifs)
            liste.push_back(j.get());
        return liste;
    }
    // The writers, for the windows that change a day's periods themselves.
    void SaveJustification(TJustificatifAbsence *justificatif);
    void SaveDay(TJourAbsence *day, int profId);

    // A Wednesday afternoon without lessons, or a holiday of the level.
    bool IsNoSchoolDay(int selection, int periode, TDateTime date) const;
    // Whether the pupil's lunch time needs no check that day.
    bool IsMidiTraite(TDateTime date);

    // Rows of [from, to] read for several pupils at once, taken as the range
    // of a register that holds none yet; false, nothing taken, otherwise.
    bool AdopteRange(TDateTime from, TDateTime to, const std::vector<TLigneAbsence> &lignes);

private:
    void Load(TDateTime from, TDateTime to);
    // `garde`: the period keeps its values, only its row is learnt.
    void Apply(const TLigneAbsence &ligne, bool garde = false);
    const char *Table() const;
    void ExigeEcriture(int profId = 0) const;
    TJourAbsence *CreateDay(TDateTime date);
    std::vector<THeureAbsence *> Selection(TJourAbsence &day, int selection, int periode);
    void SetKind(TJourAbsence &day, int selection, int periode, int kind, TDateTime heureRetard, int profId);
    void FillKind(TJourAbsence &day, int selection, int periode, int kind, TDateTime heureRetard);
    void SetJustification(TJourAbsence &day, int selection, int periode, TJustificatifAbsence *j);
    void SetUserMark(TJourAbsence &day, int selection, int periode);
    // Writes the day (after `avant`, run in the same transaction) with the
    // rewrites a unique violation calls for.
    void EcritJour(TJourAbsence &day, const std::function<void()> &avant = {},
                   TConflitJour conflit = TConflitJour::Reecrit);
    void EcritPeriodes(TJourAbsence &day, std::vector<THeureAbsence::TLigne> &ecrites);
    // The day as the table holds it; `garde`: the periods changed here keep
    // their values.
    void RelitJour(TJourAbsence &day, bool garde);
    void InsereJustificatif(TJustificatifAbsence &j);
    void LogDeletedPeriod(TDateTime date, int periode);
    template <class Match> int CountHalfDays(TDateTime from, TDateTime to, Match match);
    template <class Visit> void ForEachDay(TDateTime from, TDateTime to, Visit visit);
    // The register codes' one engine (Class_RegistreMois.cpp).
    struct TVarianteRegistre;
    struct TCalendrierRegistre;
    void RemplitMoisRegistre(const TVarianteRegistre &variante, const TCalendrierRegistre &calendrier,
                             TDateTime first, TDateTime last, TDateTime now, TGrilleMoisAbsences &grille);

    int m_eleveId;
    TModeleJustificatifs *m_modeles; // the year's, not owned
    TReglesAbsences m_regles;
    TDateTime m_first, m_last; // the range held; none while m_last < m_first
    bool m_loaded = false;
    std::map<qint64, std::unique_ptr<TJourAbsence>> m_jours; // by day number
    std::map<int, std::unique_ptr<TJustificatifAbsence>> m_justificatifs;
    std::vector<std::unique_ptr<TJustificatifAbsence>> m_nouveaux; // not stored yet
    mutable std::optional<int> m_absenceInit;
};

// Reads the rows of [from, to] in one statement into the registers of the
// pupils listed that hold nothing yet, instead of one statement a pupil: for
// the registers that print whole classes. The day's index bounds the read:
// the rows of the period, whoever they belong to.
void PrechargeAbsences(const QList<TEleve *> &eleves, TDateTime from, TDateTime to);
// The same restricted to the rows of the pupils listed (the key's index, a
// few statements of many pupils each): for a class's grid or a few dozen
// pupils spread over a school, where every row of the days would cost more
// than it saves. Initial absences are left to be read when asked.
void PrechargeAbsencesEleves(const QList<TEleve *> &eleves, TDateTime from, TDateTime to);

// The periods of one day that a kind of mark (kAbsent, kRetard) leaves
// without justification, for every pupil marked that day, read in one
// statement instead of a register a pupil (the absence SMS list walks a whole
// year): pupil → periods in order. The register's rules hold: periods 1 to
// TOTPERIODE, a period's last row wins, and a period carries a justification
// once its row exists, whatever its model says. No register is read or made.
std::map<int, std::vector<int>> PeriodesNonJustifieesDuJour(TDateTime date, int type);
