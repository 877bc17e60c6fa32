// The register's writes: recording, clearing and editing justifications, a
// day at a time, each day in one transaction of bound statements.
#include "absences/Class_Absences.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "platform/DbError.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QMap>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A unique violation means another workstation stored a period of the day
// meanwhile: the day is read again and written whole, this many times at most.
constexpr int kReecrituresJour = 3;

// Both the inserted DATE_ABS and the bounds of the searches go through here, so a row written for
// a day is found again by that day's range.
TDateTime JourEcrit(TDateTime date)
{
    return DateOnly(date);
}

// Binds the four parameters shared by the statements that look for one period of a pupil's day;
// their text must name all four. The upper bound is excluded: day 45000 covers 45000.0 up to, but
// not including, 45001.0.
void LieJourEcrit(TQuery &q, int eleveId, TDateTime jour, int periode)
{
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(JourEcrit(jour));
    q.ParamByName(QStringLiteral("dLendemain")).SetAsDateTime(JourEcrit(jour) + 1.0);
    q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(periode);
}

// In memory 0 means "no justification", "no teacher" or "no model"; the table holds NULL for it,
// never an id of 0.
void LieEntierOuNul(TParam &p, int value)
{
    if (value)
        p.SetAsInteger(value);
    else
        p.Clear();
}

// An empty text compared in SQL: a null QString would bind NULL.
QString TexteLu(const QString &texte)
{
    return texte.isNull() ? QStringLiteral("") : texte;
}

// A row another workstation changed since it was shown: nothing is written.
class EModifieAilleurs : public Exception
{
public:
    using Exception::Exception;
};

// The period's row is still the one read: what the grid showed (mark,
// justification, who marked it). The read leaves a justification the table
// lost and a teacher the year does not know out of the period, so those
// read as none here too.
QString ConditionPeriodeLue(const THeureAbsence::TLigne &lue)
{
    QString c = QStringLiteral(" AND TYPE_ABSENCE = :iTypeLu");
    // SQL equality with NULL is never true, so a period shown without a justification needs its
    // own test and cannot simply be compared with 0.
    c += lue.justifId ? QStringLiteral(" AND JUSTIF_ID = :iJustifLu")
                      : QStringLiteral(" AND (JUSTIF_ID IS NULL OR JUSTIF_ID NOT IN "
                                       "(SELECT JUSTIF_ID FROM JUSTIFICATIFS))");
    // Only the author that was shown is compared: the teacher when there is one, otherwise the
    // user code, with NULL taken as an empty text.
    c += lue.profId ? QStringLiteral(" AND PROF_ID = :iProfLu")
                    : QStringLiteral(" AND COALESCE(CODE_USER, '') = :sUserLu");
    return c;
}

// Follows the same tests as ConditionPeriodeLue, since iJustifLu, iProfLu and sUserLu are in the
// text only in some cases. A change to one function has to be made in the other.
void LiePeriodeLue(TQuery &q, const THeureAbsence::TLigne &lue)
{
    q.ParamByName(QStringLiteral("iTypeLu")).SetAsInteger(lue.type);
    if (lue.justifId)
        q.ParamByName(QStringLiteral("iJustifLu")).SetAsInteger(lue.justifId);
    if (lue.profId)
        q.ParamByName(QStringLiteral("iProfLu")).SetAsInteger(lue.profId);
    else
        q.ParamByName(QStringLiteral("sUserLu")).SetAsString(TexteLu(lue.codeUser));
}

// The leading space lets the result follow a word directly in a message: type and auteur give "
// (type, auteur)", and an empty list adds nothing at all.
QString ListeChamps(const QStringList &champs)
{
    return champs.isEmpty() ? QString()
                            : QStringLiteral(" (") + champs.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Which of the shown values of the period another workstation changed;
// nothing when its row is gone.
std::optional<QStringList> ChampsPeriodeModifies(const QString &table, int eleveId, TDateTime jour,
                                                 int periode, const THeureAbsence::TLigne &lue)
{
    // Runs after a conditioned statement touched no row, so it searches by pupil, day and period
    // alone; the shown values are compared afterwards, one by one, to name the differences.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT TYPE_ABSENCE, JUSTIF_ID, PROF_ID, CODE_USER FROM ") + table +
                QStringLiteral(" WHERE ELEVE_ID = :iEleve AND DATE_ABS >= :dJour AND DATE_ABS < :dLendemain "
                               "AND HEURE = :iHeure"));
    LieJourEcrit(q, eleveId, jour, periode);
    q.Open();
    // No row and an empty list are different answers: the first means the period was deleted, the
    // second that the row is there with no difference found in these fields.
    if (q.Eof())
        return std::nullopt;
    QStringList champs;
    if (q.FieldByName(QStringLiteral("TYPE_ABSENCE")).AsInteger() != lue.type)
        champs << QStringLiteral("type");
    if (q.FieldByName(QStringLiteral("JUSTIF_ID")).AsInteger() != lue.justifId)
        champs << QStringLiteral("justificatif");
    if (lue.profId ? q.FieldByName(QStringLiteral("PROF_ID")).AsInteger() != lue.profId
                   : q.FieldByName(QStringLiteral("CODE_USER")).AsString() != lue.codeUser)
        champs << QStringLiteral("auteur");
    return champs;
}

// Builds the exception and leaves the throw to the caller. The text begins in lower case because
// EcritJour places it after its own sentence and a colon.
EModifieAilleurs PeriodeModifiee(int periode, const std::optional<QStringList> &champs)
{
    if (!champs)
        return EModifieAilleurs(QStringLiteral("la période %1 a été effacée par un autre poste depuis son "
                                               "affichage ; rien n'a été enregistré et le jour a été relu.")
                                    .arg(periode));
    return EModifieAilleurs(QStringLiteral("la période %1 a été modifiée par un autre poste depuis son "
                                           "affichage%2 ; rien n'a été enregistré et le jour a été relu.")
                                .arg(periode)
                                .arg(ListeChamps(*champs)));
}

// The justification as its row holds it after a write, with the same cuts as InsereJustificatif. A
// user code of 12 characters is stored as its first 10; keeping all 12 in Lu would make the next
// UPDATE's condition match no row and report a change nobody made.
TJustificatifAbsence::TLu JustificatifEcrit(const TJustificatifAbsence &j)
{
    return {j.Modele ? j.Modele->Id : 0, j.Numero, j.UserCode.left(10), j.Remarques.left(255)};
}

EModifieAilleurs JustificatifModifie(TJustificatifAbsence &j, const TModeleJustificatifs *modeles)
{
    // The other workstation's values replace the ones shown: the user sees
    // what is stored before deciding again.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, REMARQUES FROM JUSTIFICATIFS "
                               "WHERE JUSTIF_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(j.Id);
    q.Open();
    // With the row gone there is nothing to show instead, so j keeps the values the user entered.
    if (q.Eof())
        return EModifieAilleurs(
            QStringLiteral("il a été supprimé par un autre poste depuis son affichage ; rien "
                           "n'a été enregistré."));
    const TJustificatifAbsence::TLu stocke = {q.FieldByName(QStringLiteral("TYPE_JUSTIF_ID")).AsInteger(),
                                              q.FieldByName(QStringLiteral("JUSTIF_NUM")).AsInteger(),
                                              q.FieldByName(QStringLiteral("USER_CODE")).AsString(),
                                              q.FieldByName(QStringLiteral("REMARQUES")).AsString()};
    // The differences are taken against Lu, the values last read, and not against the user's
    // edits. This has to come before Lu is replaced below.
    QStringList champs;
    if (stocke.modeleId != j.Lu.modeleId)
        champs << QStringLiteral("type");
    if (stocke.numero != j.Lu.numero)
        champs << QStringLiteral("numéro");
    if (stocke.userCode != j.Lu.userCode)
        champs << QStringLiteral("utilisateur");
    if (stocke.remarques != j.Lu.remarques)
        champs << QStringLiteral("remarques");
    j.Modele = modeles ? modeles->FindById(stocke.modeleId) : nullptr;
    j.Numero = stocke.numero;
    j.UserCode = stocke.userCode;
    j.Remarques = stocke.remarques;
    // Lu follows the stored values, so a second save is conditioned on what the user now sees;
    // left as it was, it would be refused again each time.
    j.Lu = stocke;
    return EModifieAilleurs(
        QStringLiteral("il a été modifié par un autre poste depuis son affichage%1 ; rien "
                       "n'a été enregistré et ses valeurs ont été relues.")
            .arg(ListeChamps(champs)));
}

} // namespace

// ---------------------------------------------------------------- models

EJustificatifInUse::EJustificatifInUse()
    : Exception(QStringLiteral("Cet type de justificatif est actuellement attribué à un ou plusieur élèves."))
{
}

// The loop does not stop at the first match: if several models carry the flag, the last in the
// list wins. Null when none does.
TModeleJustificatif *TModeleJustificatifs::GetDefautRetard() const
{
    TModeleJustificatif *trouve = nullptr;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->DefautRetard)
            trouve = GetItem(i);
    return trouve;
}

// As for the late default, the last flagged model wins and null means there is none.
TModeleJustificatif *TModeleJustificatifs::GetDefautLicenciement() const
{
    TModeleJustificatif *trouve = nullptr;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->DefautLicenciement)
            trouve = GetItem(i);
    return trouve;
}

// The comparison is exact, case included. With a code used twice the last label is returned, and
// an unknown code gives a null text.
QString TModeleJustificatifs::GetLibelleByCode(const QString &code) const
{
    QString libelle;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Code == code)
            libelle = GetItem(i)->Libelle;
    return libelle;
}

// Refuses to remove a model that a justification still refers to. The exception leaves before the
// base class is called, so the list keeps the model.
void TModeleJustificatifs::Delete(TModeleJustificatif *modele)
{
    if (!modele)
        return;
    // Only a model with a positive Id is looked up in JUSTIFICATIFS; the others go straight to the
    // base class.
    if (modele->Id > 0) {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT 1 FROM JUSTIFICATIFS WHERE TYPE_JUSTIF_ID = :iModele LIMIT 1"));
        q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modele->Id);
        q.Open();
        if (!q.Eof())
            throw EJustificatifInUse();
    }
    TDistributor::Delete(modele);
}

// ---------------------------------------------------------------- periods

THeureAbsence::TLigne THeureAbsence::LigneVoulue() const
{
    // Describes the row this period should have in the table. EcritPeriodes compares it with
    // Ligne, the row last read or written, to choose between delete, update, insert and nothing;
    // an empty result asks for no row.
    if (!IsStored())
        return {};
    TLigne l;
    l.existe = true;
    l.type = Type;
    l.justifId = Justificatif ? Justificatif->Id : 0;
    // A late time left over from an earlier mark counts as 0 once the period is no longer late, so
    // it does not by itself make the row look changed.
    l.heureRetard = Type == kRetard ? HeureRetard.Value() : 0;
    l.profId = ProfId;
    // A row has one author: with a teacher, the user code is left out here and written as NULL.
    l.codeUser = ProfId ? QString() : CodeUser;
    l.lmv = FlagLMV;
    return l;
}

namespace {

// The code of one half-day of the week view: periods [premiere, derniere].
void CodeDemiJour(const TJourAbsence &jour, int premiere, int derniere, int periodes, QString &code,
                  TJustificatifAbsence *&justificatif)
{
    // A half-day gets a code only when all its periods share it. With 4 periods expected, A A A A
    // gives "A", while A A A and a present period give an empty code, as do A A R R. Both outputs
    // are reset first, so an early return leaves no earlier result behind.
    code.clear();
    justificatif = nullptr;
    // A half-day may have no period at all: an afternoon starting at period 1 leaves a morning of
    // 0.
    if (periodes <= 0)
        return;
    QStringList ordre;
    QMap<QString, int> comptes;
    QMap<QString, TJustificatifAbsence *> justifs;
    for (int p = premiere; p <= derniere && p <= jour.Count(); ++p) {
        const THeureAbsence *h = jour.GetItem(p);
        QString c;
        if (h->Justificatif) {
            // A justification whose model is gone has no code of its own.
            c = h->Justificatif->Modele ? h->Justificatif->Modele->Code : QStringLiteral("?");
            // Justifications with the same code count together; the last one met is the one
            // returned for the half-day.
            justifs[c] = h->Justificatif;
        } else if (h->Type == kAbsent) {
            c = QStringLiteral("A");
        } else if (h->Type == kRetard) {
            c = QStringLiteral("R");
        } else {
            // A present period without a justification is not counted, which keeps every total
            // below the number expected.
            continue;
        }
        if (!comptes.contains(c))
            ordre << c;
        ++comptes[c];
    }
    for (const QString &c : ordre)
        if (comptes.value(c) == periodes) {
            code = c;
            // Null when no justification was entered under this code, as for a half-day of plain
            // absences.
            justificatif = justifs.value(c);
            return;
        }
}

} // namespace

// The morning is every period before debutApresMidi. If the day has fewer periods than that, the
// count cannot be reached and the code stays empty.
void TJourAbsence::GetCodeMatin(int debutApresMidi, QString &code, TJustificatifAbsence *&justificatif) const
{
    CodeDemiJour(*this, 1, debutApresMidi - 1, debutApresMidi - 1, code, justificatif);
}

// Both ends are included, hence the + 1: with 9 periods and an afternoon from 6, periods 6 to 9
// make 4.
void TJourAbsence::GetCodeApresMidi(int debutApresMidi, QString &code,
                                    TJustificatifAbsence *&justificatif) const
{
    CodeDemiJour(*this, debutApresMidi, Count(), Count() - debutApresMidi + 1, code, justificatif);
}

// ---------------------------------------------------------------- register

const char *TAbsences::Table() const
{
    // A table name cannot be a bound parameter, so it is joined into the SQL text; it is one of
    // these two literals and never comes from input.
    return m_regles.archive ? "ARCHIVES_ABSENCES" : "ABSENCES";
}

// The writing methods call this before they change a mark or open a transaction, so a refusal
// leaves the register as it was. In an archive the right is asked for a past year; profId names
// the teacher acting on his own marks, 0 for none.
void TAbsences::ExigeEcriture(int profId) const
{
    ExigeDroit({.Module = ModuleDroit::Absences, .AnneePassee = m_regles.archive, .Professeur = profId});
}

// Days are keyed by their whole day number: 45000.75 and 45000.0 both look for 45000. Null means
// the day is not in memory, which says nothing about the table.
TJourAbsence *TAbsences::FindDay(TDateTime date)
{
    const auto it = m_jours.find(static_cast<qint64>(std::floor(DateOnly(date).Value())));
    return it == m_jours.end() ? nullptr : it->second.get();
}

// Asking for the key inserts an empty slot, filled on the first call only; later calls return the
// same day with its marks. The map owns it, so the pointer must not be deleted.
TJourAbsence *TAbsences::CreateDay(TDateTime date)
{
    std::unique_ptr<TJourAbsence> &jour = m_jours[static_cast<qint64>(std::floor(DateOnly(date).Value()))];
    if (!jour)
        jour = std::make_unique<TJourAbsence>(DateOnly(date), m_regles.periodes);
    return jour.get();
}

// Turns a selection into the periods it covers, cut to those the day has. The starting range 0 to
// -1 is empty, so a selection not listed here, kSelJour included, yields nothing: AddAbsence
// splits a whole day into its halves first.
std::vector<THeureAbsence *> TAbsences::Selection(TJourAbsence &day, int selection, int periode)
{
    int premiere = 0, derniere = -1;
    switch (selection) {
    case kSelPeriode:
        premiere = derniere = periode;
        break;
    case kSelMatin:
        premiere = 1;
        derniere = m_regles.finMatin;
        break;
    case kSelApresMidi:
        // None when the day has no period from ABS_PM_DEB on.
        premiere = m_regles.debutApresMidi;
        derniere = m_regles.periodes;
        break;
    default:
        break;
    }
    std::vector<THeureAbsence *> heures;
    // Both ends are clamped: period 0 gives the range 1 to 0 and so no period, as does one beyond
    // the last.
    for (int p = std::max(premiere, 1); p <= std::min(derniere, day.Count()); ++p)
        heures.push_back(day.GetItem(p));
    return heures;
}

// Tells whether the selection falls outside school time, in which case the marking methods change
// nothing. The period counts even for a half-day selection, so a caller choosing the morning must
// not pass an afternoon period with it.
bool TAbsences::IsNoSchoolDay(int selection, int periode, TDateTime date) const
{
    const bool apresMidi = selection == kSelApresMidi || periode > m_regles.finMatin;
    // On a Wednesday with finMatin at 5, period 6 is refused here while period 5 goes on to the
    // holiday test. If no coursMercrediPM function is set, there are taken to be no lessons that
    // afternoon.
    if (m_regles.mercrediPM && IsoDayOfWeek(date) == 3 && apresMidi &&
        !(m_regles.coursMercrediPM && m_regles.coursMercrediPM()))
        return true;
    return m_regles.estConge && m_regles.estConge(DateOnly(date));
}

// Replaces the mark whatever it was, where FillKind only fills periods marked present. It changes
// memory alone; EcritJour does the storing.
void TAbsences::SetKind(TJourAbsence &day, int selection, int periode, int kind, TDateTime heureRetard,
                        int profId)
{
    if (IsNoSchoolDay(selection, periode, day.Date))
        return;
    for (THeureAbsence *h : Selection(day, selection, periode)) {
        // Tested before Type is replaced, as the flag records the passage from absent to present.
        if (h->Type == kAbsent && kind == kPresent)
            h->FlagLMV = true;
        h->Type = kind;
        if (!profId)
            h->CodeUser = m_regles.codeUser;
        // The late time and the teacher are set for a single period only; a half-day leaves both
        // as they were. A late mark given without a time keeps the one already there.
        if (selection == kSelPeriode) {
            if (kind == kRetard && heureRetard.Value() != 0)
                h->HeureRetard = heureRetard;
            h->ProfId = profId;
        }
    }
}

// Used when a justification is added: periods already absent or late keep their mark. With kind
// absent, the periods A, present, R become A, A, R, and SetJustification then covers all three.
void TAbsences::FillKind(TJourAbsence &day, int selection, int periode, int kind, TDateTime heureRetard)
{
    if (IsNoSchoolDay(selection, periode, day.Date))
        return;
    for (THeureAbsence *h : Selection(day, selection, periode))
        if (h->Type == kPresent) {
            h->Type = kind;
            // A justified late arrival keeps its time, as an unjustified one does.
            if (kind == kRetard && selection == kSelPeriode && heureRetard.Value() != 0)
                h->HeureRetard = heureRetard;
        }
}

// The period only points to the justification, which the register owns. A null j takes the
// justification off and leaves the mark alone.
void TAbsences::SetJustification(TJourAbsence &day, int selection, int periode, TJustificatifAbsence *j)
{
    if (IsNoSchoolDay(selection, periode, day.Date))
        return;
    for (THeureAbsence *h : Selection(day, selection, periode))
        h->Justificatif = j;
}

// The teacher must be cleared as well as the code set: while ProfId is not 0, LigneVoulue ignores
// the user code.
void TAbsences::SetUserMark(TJourAbsence &day, int selection, int periode)
{
    if (IsNoSchoolDay(selection, periode, day.Date))
        return;
    for (THeureAbsence *h : Selection(day, selection, periode)) {
        h->ProfId = 0;
        h->CodeUser = m_regles.codeUser;
    }
}

// Creates the justification in memory only; it gets its row and its id at the first save. The
// register owns it, and the returned pointer stays valid when the vector grows because the vector
// holds pointers. A null userCode means the current user, while an empty one is kept as given.
TJustificatifAbsence *TAbsences::NewJustificatif(TModeleJustificatif *modele, int numero,
                                                 const QString &remarques, const QString &userCode)
{
    auto j = std::make_unique<TJustificatifAbsence>();
    j->Modele = modele;
    j->Numero = numero;
    j->Remarques = remarques;
    j->UserCode = userCode.isNull() ? m_regles.codeUser : userCode;
    m_nouveaux.push_back(std::move(j));
    return m_nouveaux.back().get();
}

// Writes one justification, by INSERT or conditioned UPDATE, and relies on the caller for the
// transaction. A new one receives its Id here, before the commit: on a rollback the caller must
// put -1 back, and after a success it must refresh Lu.
void TAbsences::InsereJustificatif(TJustificatifAbsence &j)
{
    TQuery q(DataModule1->DBItm);
    if (j.IsNew()) {
        q.SQL().Add(
            QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, "
                           "VALIDE, REMARQUES) VALUES (:iId, :iModele, :iNumero, :sUser, :iValide, "
                           ":sRemarques)"));
        q.ParamByName(QStringLiteral("iId"))
            .SetAsInteger(DataModule1->NextCounter(QStringLiteral("JUSTIFICATIFS")));
    } else {
        // Conditioned on the row as it was shown.
        q.SQL().Add(
            QStringLiteral("UPDATE JUSTIFICATIFS SET TYPE_JUSTIF_ID = :iModele, JUSTIF_NUM = :iNumero, "
                           "USER_CODE = :sUser, VALIDE = :iValide, REMARQUES = :sRemarques "
                           "WHERE JUSTIF_ID = :iId AND COALESCE(TYPE_JUSTIF_ID, 0) = :iModeleLu "
                           "AND COALESCE(JUSTIF_NUM, 0) = :iNumeroLu AND COALESCE(USER_CODE, '') = :sUserLu "
                           "AND COALESCE(REMARQUES, '') = :sRemarquesLu"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(j.Id);
        // The condition is bound to Lu, the values last read, while the new values come from the
        // edited fields below. COALESCE in the text lets a NULL column match the 0 or empty text
        // held in Lu.
        q.ParamByName(QStringLiteral("iModeleLu")).SetAsInteger(j.Lu.modeleId);
        q.ParamByName(QStringLiteral("iNumeroLu")).SetAsInteger(j.Lu.numero);
        q.ParamByName(QStringLiteral("sUserLu")).SetAsString(TexteLu(j.Lu.userCode));
        q.ParamByName(QStringLiteral("sRemarquesLu")).SetAsString(TexteLu(j.Lu.remarques));
    }
    // From here on the bindings serve both statements, which use the same names for the values
    // written.
    LieEntierOuNul(q.ParamByName(QStringLiteral("iModele")), j.Modele ? j.Modele->Id : 0);
    q.ParamByName(QStringLiteral("iNumero")).SetAsInteger(j.Numero);
    q.ParamByName(QStringLiteral("sUser")).SetAsString(j.UserCode.left(10));
    q.ParamByName(QStringLiteral("iValide")).SetAsInteger(j.IsValide() ? 1 : 0);
    q.ParamByName(QStringLiteral("sRemarques")).SetAsString(j.Remarques.left(255));
    q.ExecSQL();
    // For an UPDATE, no row affected means that it was changed or deleted since it was shown; the
    // throw then makes the caller's transaction roll back.
    if (j.IsNew())
        j.Id = q.ParamByName(QStringLiteral("iId")).Value().toInt();
    else if (q.RowsAffected() == 0)
        throw JustificatifModifie(j, m_modeles);
}

namespace {

// Moves a justification just stored from the new ones to the stored ones,
// or back when its transaction rolled back.
void RangeJustificatif(std::vector<std::unique_ptr<TJustificatifAbsence>> &nouveaux,
                       std::map<int, std::unique_ptr<TJustificatifAbsence>> &stockes, TJustificatifAbsence *j)
{
    const auto it =
        std::find_if(nouveaux.begin(), nouveaux.end(), [j](const auto &n) { return n.get() == j; });
    if (it == nouveaux.end())
        return;
    // Only the ownership moves, not the object, so the periods pointing to it stay valid. The key
    // is the Id, which must therefore have been given already.
    stockes[j->Id] = std::move(*it);
    nouveaux.erase(it);
}

} // namespace

// Saves the justification alone, in its own transaction; the periods that use it are not
// rewritten.
void TAbsences::SaveJustification(TJustificatifAbsence *justificatif)
{
    if (!justificatif)
        return;
    ExigeEcriture();
    // Noted beforehand, because InsereJustificatif gives an Id and the justification then no
    // longer reads as new.
    const bool nouveau = justificatif->IsNew();
    try {
        TSaveTransaction t;
        InsereJustificatif(*justificatif);
        t.Commit();
    } catch (const EModifieAilleurs &e) {
        // The exception type is private to this source, so callers get an EDistributor. The Id
        // needs no reset: this failure comes from the UPDATE, where the Id was already stored.
        throw EDistributor(
            QStringLiteral("Le justificatif n'a pas pu être enregistré : %1").arg(e.Message()));
    } catch (...) {
        // The insert was rolled back, so its Id has no row; with -1 the next save inserts again
        // instead of updating nothing.
        if (nouveau)
            justificatif->Id = -1;
        throw;
    }
    // Only after the commit, so that Lu never describes values that were rolled back.
    justificatif->Lu = JustificatifEcrit(*justificatif);
    if (nouveau)
        RangeJustificatif(m_nouveaux, m_justificatifs, justificatif);
}

// ClearPeriod runs this inside the day's transaction, so the trace and the cleared period are
// stored together or not at all.
void TAbsences::LogDeletedPeriod(TDateTime date, int periode)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(
        QStringLiteral("INSERT INTO ABSENCE_SUPPRIMEE (ABSENCE_SUPPRIMEE_ID, ELEVE_ID, DATE_ABS, HEURE, "
                       "DATE_MODIF, CODE_USER) VALUES (:iId, :iEleve, :dJour, :iHeure, :dModif, :sUser)"));
    q.ParamByName(QStringLiteral("iId"))
        .SetAsInteger(DataModule1->NextCounter(QStringLiteral("ABSENCE_SUPPRIMEE")));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(m_eleveId);
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(JourEcrit(date));
    q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(periode);
    q.ParamByName(QStringLiteral("dModif")).SetAsDateTime(Clock::Now());
    q.ParamByName(QStringLiteral("sUser")).SetAsString(m_regles.codeUser.left(10));
    q.ExecSQL();
}

// Writes only the periods whose wanted row differs from Ligne, the row last known. Each statement
// carries the values shown as a condition, so another workstation's change stops the write. The
// new rows go to ecrites, period p at index p - 1, and the caller copies them to Ligne, since a
// later period may still fail and undo them all.
void TAbsences::EcritPeriodes(TJourAbsence &day, std::vector<THeureAbsence::TLigne> &ecrites)
{
    const QString table = QLatin1String(Table());
    const bool web = !GlobalParams.WEB_URL.trimmed().isEmpty();
    // Read once before the loop, so the rows written in one pass carry the same modification time.
    const TDateTime modif = web ? DataModule1->GetServerDateTime() : TDateTime();
    ecrites.assign(static_cast<size_t>(day.Count()), {});
    for (int p = 1; p <= day.Count(); ++p) {
        const THeureAbsence &h = *day.GetItem(p);
        const THeureAbsence::TLigne voulue = h.LigneVoulue();
        // Filled for unchanged periods too, as the caller copies the whole list back over the day.
        ecrites[static_cast<size_t>(p - 1)] = voulue;
        if (voulue == h.Ligne)
            continue;
        if (!voulue.existe) {
            TQuery del(DataModule1->DBItm);
            del.SQL().Add(
                QStringLiteral("DELETE FROM ") + table +
                QStringLiteral(" WHERE ELEVE_ID = :iEleve AND DATE_ABS >= :dJour AND DATE_ABS < :dLendemain "
                               "AND HEURE = :iHeure") +
                ConditionPeriodeLue(h.Ligne));
            LieJourEcrit(del, m_eleveId, day.Date, p);
            LiePeriodeLue(del, h.Ligne);
            del.ExecSQL();
            // None deleted: gone already (as wanted), or marked again elsewhere.
            if (del.RowsAffected() == 0) {
                // Called without the condition on the shown values, to tell the two cases apart:
                // no row is a success, and a row still there stops the day.
                const auto champs = ChampsPeriodeModifies(table, m_eleveId, day.Date, p, h.Ligne);
                if (champs)
                    throw PeriodeModifiee(p, champs);
            }
            continue;
        }
        // Shared by the UPDATE and the INSERT. The user code is cleared when there is a teacher,
        // so changing a user's mark into a teacher's removes the former author.
        auto lieValeurs = [&](TQuery &q) {
            q.ParamByName(QStringLiteral("iType")).SetAsInteger(voulue.type);
            LieEntierOuNul(q.ParamByName(QStringLiteral("iJustif")), voulue.justifId);
            LieEntierOuNul(q.ParamByName(QStringLiteral("iProf")), voulue.profId);
            if (voulue.profId)
                q.ParamByName(QStringLiteral("sUser")).Clear();
            else
                q.ParamByName(QStringLiteral("sUser")).SetAsString(voulue.codeUser.left(10));
        };
        if (h.Ligne.existe) {
            // FLG_LMV, HEURE_RETARD and DATE_MODIF are only ever set here.
            QString set = QStringLiteral("TYPE_ABSENCE = :iType, JUSTIF_ID = :iJustif, PROF_ID = :iProf, "
                                         "CODE_USER = :sUser");
            if (voulue.type == kRetard)
                set += QStringLiteral(", HEURE_RETARD = :dRetard");
            if (voulue.lmv)
                set += QStringLiteral(", FLG_LMV = 1");
            if (web)
                set += QStringLiteral(", DATE_MODIF = :dModif");
            TQuery up(DataModule1->DBItm);
            // Suppose a period shown absent without a justification is given justification 12. The
            // UPDATE sets JUSTIF_ID to 12 where the row is still absent and unjustified; if
            // another workstation gave it 9 meanwhile, no row matches and the throw below names
            // "justificatif".
            up.SQL().Add(
                QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + set +
                QStringLiteral(" WHERE ELEVE_ID = :iEleve AND DATE_ABS >= :dJour AND DATE_ABS < :dLendemain "
                               "AND HEURE = :iHeure") +
                ConditionPeriodeLue(h.Ligne));
            LieJourEcrit(up, m_eleveId, day.Date, p);
            LiePeriodeLue(up, h.Ligne);
            lieValeurs(up);
            // These tests must stay the same as those that built the SET list, so that the
            // optional parameters are bound exactly when they are in the text.
            if (voulue.type == kRetard)
                up.ParamByName(QStringLiteral("dRetard")).SetAsDateTime(TDateTime(voulue.heureRetard));
            if (web)
                up.ParamByName(QStringLiteral("dModif")).SetAsDateTime(modif);
            up.ExecSQL();
            // Changed or deleted elsewhere since it was shown: the day is
            // refused whole rather than written over the other change.
            if (up.RowsAffected() == 0)
                throw PeriodeModifiee(p, ChampsPeriodeModifies(table, m_eleveId, day.Date, p, h.Ligne));
            continue;
        }
        // A row another workstation inserted meanwhile raises the unique
        // violation the caller handles.
        TQuery ins(DataModule1->DBItm);
        ins.SQL().Add(
            QStringLiteral("INSERT INTO ") + table +
            QStringLiteral(" (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID, PROF_ID, CODE_USER, "
                           "HEURE_RETARD, FLG_LMV, DATE_MODIF) VALUES (:iEleve, :dJour, :iHeure, "
                           ":iType, :iJustif, :iProf, :sUser, :dRetard, :iLmv, :dModif)"));
        ins.ParamByName(QStringLiteral("iEleve")).SetAsInteger(m_eleveId);
        ins.ParamByName(QStringLiteral("dJour")).SetAsDateTime(JourEcrit(day.Date));
        ins.ParamByName(QStringLiteral("iHeure")).SetAsInteger(p);
        lieValeurs(ins);
        // A late mark whose time is 0 has no time noted and is stored as NULL, like the other
        // kinds of mark.
        if (voulue.type == kRetard && voulue.heureRetard != 0)
            ins.ParamByName(QStringLiteral("dRetard")).SetAsDateTime(TDateTime(voulue.heureRetard));
        else
            ins.ParamByName(QStringLiteral("dRetard")).Clear();
        // An unset flag is stored as NULL, not as 0.
        LieEntierOuNul(ins.ParamByName(QStringLiteral("iLmv")), voulue.lmv ? 1 : 0);
        if (web)
            ins.ParamByName(QStringLiteral("dModif")).SetAsDateTime(modif);
        else
            ins.ParamByName(QStringLiteral("dModif")).Clear();
        ins.ExecSQL();
    }
}

// Stores a day in one transaction, running avant first on each attempt. When the day is not part
// of a caller's transaction, a failure reads it again and becomes an exception naming the date.
// avant must bear being run several times, since a retry starts from a rolled-back state.
void TAbsences::EcritJour(TJourAbsence &day, const std::function<void()> &avant, TConflitJour conflit)
{
    // Inside a caller's transaction the day can neither be rolled back alone
    // nor read again: the failure is the caller's.
    const bool joint = TSaveTransaction::Covering(DataModule1->DBItm) != nullptr;
    // The loop ends by a return or a throw. Attempts 0, 1 and 2 may be followed by another after a
    // key violation; a violation on attempt 3 is final, which makes four attempts at most.
    for (int essai = 0;; ++essai) {
        std::vector<THeureAbsence::TLigne> ecrites;
        try {
            TSaveTransaction t;
            if (avant)
                avant();
            EcritPeriodes(day, ecrites);
            t.Commit();
        } catch (const EDatabaseError &e) {
            if (joint)
                throw;
            // The transaction object went out of scope with the try block, so the failed attempt
            // is already closed when the day is read again. Only a key violation is worth a retry,
            // and only if the caller asked for Reecrit.
            if (e.Kind() == DbErrorKind::KeyViolation && essai < kReecrituresJour &&
                conflit == TConflitJour::Reecrit) {
                // True is passed only here, ahead of another attempt; the failures that are final
                // pass false.
                RelitJour(day, true);
                continue;
            }
            RelitJour(day, false);
            if (e.Kind() == DbErrorKind::KeyViolation)
                throw EAbsenceConcurrente(
                    QStringLiteral("Les absences du %1 n'ont pas pu être enregistrées : d'autres "
                                   "postes les modifient en même temps. Veuillez recommencer.")
                        .arg(FormatDateShort(day.Date)),
                    DbErrorKind::KeyViolation);
            throw EDistributor(QStringLiteral("Les absences du %1 n'ont pas pu être enregistrées : %2")
                                   .arg(FormatDateShort(day.Date), e.Message()));
        } catch (const EDroitRefuse &) {
            // Caught ahead of Exception so that a refused right keeps its type and is not reworded
            // as a storage failure.
            throw;
        } catch (const EModifieAilleurs &e) {
            if (joint)
                throw;
            // No retry here, whatever conflit says: a row the user saw has changed, and he has to
            // decide again from the values read now. The RowChanged kind lets callers tell this
            // from a key violation.
            RelitJour(day, false);
            throw EAbsenceConcurrente(QStringLiteral("Les absences du %1 n'ont pas pu être enregistrées : %2")
                                          .arg(FormatDateShort(day.Date), e.Message()),
                                      DbErrorKind::RowChanged);
        } catch (const Exception &e) {
            if (joint)
                throw;
            RelitJour(day, false);
            throw EDistributor(QStringLiteral("Les absences du %1 n'ont pas pu être enregistrées : %2")
                                   .arg(FormatDateShort(day.Date), e.Message()));
        }
        // Done after the commit, because Ligne is the base of the next comparison: set earlier, a
        // rolled-back row would look stored and never be written again.
        for (int p = 1; p <= day.Count(); ++p)
            day.GetItem(p)->Ligne = ecrites[static_cast<size_t>(p - 1)];
        return;
    }
}

// The marks must already be set on the day; periods equal to their Ligne cost no statement.
void TAbsences::SaveDay(TJourAbsence *day, int /*profId: the day is rewritten whoever records*/)
{
    if (!day)
        return;
    ExigeEcriture();
    EcritJour(*day);
}

// Marks a selection of periods on each weekday of a range and stores each day in its own
// transaction. If the third day fails, the first two stay recorded and the following ones are not
// attempted.
void TAbsences::AddAbsence(int selection, int periode, TDateTime from, TDateTime to, int kind,
                           TJustificatifAbsence *justificatif, TDateTime heureRetard, int profId,
                           TConflitJour conflit)
{
    ExigeEcriture(profId);
    from = DateOnly(from);
    to = DateOnly(to);
    ExtendRange(from, to);
    // Without a justification, or with one whose model is of Type 2, the given kind replaces
    // existing marks. Any other justification only fills the periods marked present, so recorded
    // absences and late arrivals survive.
    const bool note = !justificatif || (justificatif->Modele && justificatif->Modele->Type == 2);
    // The loop counts whole day numbers, with the last day included.
    const int fin = static_cast<int>(std::floor(to.Value()));
    for (int n = static_cast<int>(std::floor(from.Value())); n <= fin; ++n) {
        const TDateTime d(static_cast<double>(n));
        if (IsWeekend(d))
            continue;
        TJourAbsence &day = *CreateDay(d);
        const std::vector<int> selections =
            selection == kSelJour ? std::vector<int>{kSelMatin, kSelApresMidi} : std::vector<int>{selection};
        // The period is dropped for a whole day: IsNoSchoolDay would take a leftover period 7 as
        // an afternoon and wrongly refuse a Wednesday morning.
        const int p = selection == kSelJour ? 0 : periode;
        for (int s : selections) {
            if (note)
                SetKind(day, s, p, kind, heureRetard, profId);
            else
                FillKind(day, s, p, kind, heureRetard);
            SetJustification(day, s, p, justificatif);
            // Needed after FillKind, which leaves the authors alone: without a teacher, all the
            // selected periods are signed by the current user.
            if (!profId)
                SetUserMark(day, s, p);
        }
        // Set only while the justification is still new. On a range of three days it is inserted
        // with the first one, and the next two just refer to its Id.
        TJustificatifAbsence *j = justificatif && justificatif->IsNew() ? justificatif : nullptr;
        try {
            EcritJour(
                day,
                [this, j] {
                    if (j) {
                        // A retry comes after a rollback, so the Id of the failed attempt is void:
                        // without this reset the justification would no longer be new, and an
                        // UPDATE would look for a row that is not there. It goes in before the
                        // periods because their rows take its Id.
                        j->Id = -1;
                        InsereJustificatif(*j);
                    }
                },
                conflit);
        } catch (...) {
            if (j)
                j->Id = -1;
            throw;
        }
        // The day is committed, so the justification leaves the new ones; from the next day on, j
        // is null.
        if (j) {
            j->Lu = JustificatifEcrit(*j);
            RangeJustificatif(m_nouveaux, m_justificatifs, j);
        }
    }
}

void TAbsences::ClearPeriod(int periode, bool clearJustification, TDateTime date, int profId)
{
    TJourAbsence *day = FindDay(date);
    // A teacher clears only what he marked himself.
    ExigeEcriture(day && day->GetItem(periode) && profId > 0 && day->GetItem(periode)->ProfId == profId ? profId
                                                                                                       : 0);
    // The right is checked first, even when there turns out to be nothing to clear. A day not in
    // memory, a period the day does not have or one outside school time is then ignored.
    if (!day || IsNoSchoolDay(kSelPeriode, periode, date) || !day->GetItem(periode))
        return;
    if (clearJustification)
        day->GetItem(periode)->Justificatif = nullptr;
    // Passing 0 as profId takes the teacher off and signs the period with the current user. Unless
    // clearJustification was asked, the period is present but keeps its justification.
    SetKind(*day, kSelPeriode, periode, kPresent, TDateTime(), 0);
    // On a retry the trace is written again, which leaves only one since the first was rolled
    // back.
    EcritJour(*day, [this, date, periode] { LogDeletedPeriod(date, periode); });
}

// Clears period by period, each in its own transaction: a failure on the third leaves the first
// two cleared. A selection that is neither half keeps the empty range 0 to -1 and does nothing.
void TAbsences::ClearHalfDay(int selection, bool clearJustification, TDateTime date)
{
    int premiere = 0, derniere = -1;
    if (selection == kSelMatin) {
        premiere = 1;
        derniere = m_regles.finMatin;
    } else if (selection == kSelApresMidi) {
        premiere = m_regles.debutApresMidi;
        derniere = m_regles.periodes;
    }
    for (int p = premiere; p <= derniere; ++p)
        ClearPeriod(p, clearJustification, date);
}

// Stores an edited justification and brings its periods into line with its model. Only the days in
// memory within the range are changed, and unlike AddAbsence everything is written in one
// transaction.
void TAbsences::UpdateJustification(TJustificatifAbsence *justificatif, const QString &userCode,
                                    TDateTime from, TDateTime to)
{
    if (!justificatif)
        return;
    ExigeEcriture();
    ExtendRange(from, to);
    justificatif->UserCode = userCode;
    // This kind is given to all the periods carrying the justification, late ones included:
    // present for a model of Type 2, otherwise absent, also when there is no model.
    const int kind = justificatif->Modele && justificatif->Modele->Type == 2 ? kPresent : kAbsent;
    std::vector<TJourAbsence *> jours;
    const qint64 premier = static_cast<qint64>(std::floor(DateOnly(from).Value()));
    const qint64 dernier = static_cast<qint64>(std::floor(DateOnly(to).Value()));
    // The map is sorted by day number, so the walk starts at the first day held on or after the
    // range and stops past its last day, which is included.
    for (auto it = m_jours.lower_bound(premier); it != m_jours.end() && it->first <= dernier; ++it) {
        bool touche = false;
        for (int p = 1; p <= it->second->Count(); ++p) {
            THeureAbsence &h = *it->second->GetItem(p);
            if (h.Justificatif != justificatif)
                continue;
            if (h.Type == kAbsent && kind == kPresent)
                h.FlagLMV = true;
            h.Type = kind;
            touche = true;
        }
        // Days where no period carries the justification are left out of the transaction and of
        // the reading after a failure.
        if (touche)
            jours.push_back(it->second.get());
    }
    // The days and the justification land together: a failure reads the
    // days again and leaves the justification as stored.
    const bool nouveau = justificatif->IsNew();
    try {
        TSaveTransaction t;
        for (TJourAbsence *day : jours) {
            std::vector<THeureAbsence::TLigne> ecrites;
            EcritPeriodes(*day, ecrites);
            // Ligne is moved forward before the commit here; that holds because the catch below
            // reads all these days again, including those already written when a later one fails.
            for (int p = 1; p <= day->Count(); ++p)
                day->GetItem(p)->Ligne = ecrites[static_cast<size_t>(p - 1)];
        }
        InsereJustificatif(*justificatif);
        t.Commit();
    } catch (const Exception &e) {
        if (nouveau)
            justificatif->Id = -1;
        for (TJourAbsence *day : jours)
            RelitJour(*day, false);
        throw EDistributor(
            QStringLiteral("Le justificatif n'a pas pu être enregistré : %1").arg(e.Message()));
    }
    justificatif->Lu = JustificatifEcrit(*justificatif);
    if (nouveau)
        RangeJustificatif(m_nouveaux, m_justificatifs, justificatif);
}

// Tells whether a pupil's midday needs no further mark, from periods 5 and 6, which are fixed here
// and do not follow finMatin. A day not in memory is judged by the calendar alone.
bool TAbsences::IsMidiTraite(TDateTime date)
{
    if (const TJourAbsence *day = GetDay(date)) {
        const THeureAbsence *p5 = day->GetItem(5);
        const THeureAbsence *p6 = day->GetItem(6);
        auto repas = [](const THeureAbsence *h) {
            return h && h->Justificatif && h->Justificatif->Modele &&
                   h->Justificatif->Modele->Id == kModelePresentRepas;
        };
        // One of the two periods is enough with the meal model, whereas ordinary marks must be on
        // both: a mark on period 5 alone, on a school Tuesday, gives false.
        if (repas(p5) || repas(p6))
            return true;
        auto marque = [](const THeureAbsence *h) { return h && h->IsStored(); };
        if (marque(p5) && marque(p6))
            return true;
    }
    // ISO days 3, 6 and 7 are Wednesday, Saturday and Sunday. Wednesday counts here whatever the
    // rules say about lessons that afternoon.
    const int jour = IsoDayOfWeek(date);
    return (m_regles.estConge && m_regles.estConge(DateOnly(date))) || jour == 3 || jour == 6 || jour == 7;
}
