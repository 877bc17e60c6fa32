/*
 * Holds a pupil's absences for one school year in memory and counts them by half-day, by period or
 * by justification model. Rows of ABSENCES, or of the archives for a closed year, are read into
 * plain row structures, then applied to a map of days that share their justification objects.
 * Counts and lists first extend the range held, then walk the days that have rows. Two bulk
 * loaders fill the registers of many pupils ahead of time, which works only while those registers
 * are still empty. The justification models must be loaded before rows are applied, since each
 * justification points to its model.
 */
#include "absences/Class_Absences.h"

#include "core/Droits.h"
#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "core/base/DateRoutines.h"
#include "model/school/Class_Conge.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Flooring drops the time of day, so a row stamped 100.35 and the plain date 100 give the same
// key, 100. The map of days relies on this to hold one object per date.
qint64 NumeroJourAbs(TDateTime date)
{
    return static_cast<qint64>(std::floor(date.Value()));
}

TDateTime JourAbs(qint64 numero)
{
    return TDateTime(static_cast<double>(numero));
}

// A register holds at most the periods a card day can list.
constexpr int kMaxPeriodesAbs = 11;

} // namespace

// ---------------------------------------------------------------- models

TModeleJustificatifs::TModeleJustificatifs()
{
    Load();
}

TModeleJustificatif *TModeleJustificatifs::FindById(int id) const
{
    return FindItemById<TModeleJustificatif>(Items, id);
}

void TModeleJustificatifs::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM TYPE_JUSTIF ORDER BY TYPE_JUSTIF_ID");
    KeyField = QStringLiteral("TYPE_JUSTIF_ID");
    CounterName = QStringLiteral("TYPE_JUSTIF");
}

void TModeleJustificatifs::LoadItems()
{
    auto field = [this](const char *c) -> TField & { return Query->FieldByName(QLatin1String(c)); };
    while (!Query->Eof()) {
        auto *m = new TModeleJustificatif;
        Items.append(m);
        m->Id = field("TYPE_JUSTIF_ID").AsInteger();
        m->Libelle = field("LIBELLE").AsString();
        // A stored -1 is read as 0 and a 7 as 2. WriteItem writes this field back, so saving such
        // a model replaces the stored number with the clamped one.
        m->Type = std::clamp(field("TYPE_JUSTIF").AsInteger(), 0, 2);
        m->Code = field("CODE_JUSTIF").AsString();
        m->Valide = FlagIsOne(field("VALIDE"));
        m->Couleur = field("COULEUR").AsInteger();
        m->Numerote = FlagIsOne(field("GET_NUMERO"));
        m->DefautRetard = FlagIsOne(field("FLG_DEFAUT_RETARD"));
        m->PasDetail = FlagIsOne(field("FLG_PAS_DETAIL"));
        m->DefautLicenciement = FlagIsOne(field("FLG_DEFAUT_LICENC"));
        m->Obsolete = FlagIsOne(field("FLG_OBSOLETE"));
        m->Fondamental = FlagIsOne(field("FLG_FONDAMENTAL"));
        Query->Next();
    }
}

void TModeleJustificatifs::WriteItem(int index)
{
    const TModeleJustificatif *m = GetItem(index);
    auto field = [this](const char *c) -> TField & { return Query->FieldByName(QLatin1String(c)); };
    SetFieldText(field("LIBELLE"), m->Libelle);
    field("TYPE_JUSTIF").SetAsInteger(m->Type);
    SetFieldText(field("CODE_JUSTIF"), m->Code);
    SetFlagOneOrZero(field("VALIDE"), m->Valide);
    SetFlagOneOrZero(field("GET_NUMERO"), m->Numerote);
    field("COULEUR").SetAsInteger(m->Couleur);
    // From here on an unset flag is stored as null, whereas VALIDE and GET_NUMERO above store 0.
    // An SQL test for "= 0" would therefore not find the unset ones among these five.
    SetFlagOneOrNull(field("FLG_DEFAUT_RETARD"), m->DefautRetard);
    SetFlagOneOrNull(field("FLG_PAS_DETAIL"), m->PasDetail);
    SetFlagOneOrNull(field("FLG_DEFAUT_LICENC"), m->DefautLicenciement);
    SetFlagOneOrNull(field("FLG_OBSOLETE"), m->Obsolete);
    SetFlagOneOrNull(field("FLG_FONDAMENTAL"), m->Fondamental);
}

// The models are made on the first request and then kept in the year's cache. Registers must share
// this one list, because CountModele recognises a model by its address and not by its identifier.
TModeleJustificatifs *TEcole::GetModeleJustificatifs()
{
    return Cache(TCacheEcole::ModeleJustificatifs).GetOrCreate<TModeleJustificatifs>([] {
        return std::make_unique<TModeleJustificatifs>();
    });
}

// ---------------------------------------------------------------- days

TJourAbsence::TJourAbsence(TDateTime date, int periodes) : Date(date), m_heures(static_cast<size_t>(periodes))
{
    // Periods are numbered from 1 while the vector starts at 0: element 0 is period 1, element 7
    // is period 8.
    for (int p = 0; p < periodes; ++p)
        m_heures[static_cast<size_t>(p)].Periode = p + 1;
}

THeureAbsence *TJourAbsence::GetItem(int periode)
{
    // The bounds are tested before the cast, as period 0 would otherwise turn into a huge unsigned
    // index.
    return periode >= 1 && periode <= Count() ? &m_heures[static_cast<size_t>(periode - 1)] : nullptr;
}

const THeureAbsence *TJourAbsence::GetItem(int periode) const
{
    return periode >= 1 && periode <= Count() ? &m_heures[static_cast<size_t>(periode - 1)] : nullptr;
}

// ---------------------------------------------------------------- register

TAbsences::TAbsences(int eleveId, TModeleJustificatifs *modeles, TReglesAbsences regles)
    : m_eleveId(eleveId), m_modeles(modeles), m_regles(std::move(regles))
{
    // Each day's vector is sized from this number, so a negative setting must not reach the
    // unsigned conversion. The upper bound also keeps period numbers within the 12 slots of
    // TJourCarteAbsence::Periodes, whose index 0 is unused.
    m_regles.periodes = std::clamp(m_regles.periodes, 0, kMaxPeriodesAbs);
}

TAbsences::~TAbsences() = default;

// With days 10 to 20 held, asking for 1 to 25 reads 1 to 9, then 21 to 25; asking for 30 to 31
// reads 21 to 31. A reversed range reads nothing and leaves the range as it was.
void TAbsences::ExtendRange(TDateTime from, TDateTime to)
{
    from = DateOnly(from);
    to = DateOnly(to);
    if (to < from)
        return;
    // The bounds and the flag are set after Load returns, so a read that throws leaves the
    // register marked as unread and the next request tries again.
    if (!m_loaded) {
        Load(from, to);
        m_first = from;
        m_last = to;
        m_loaded = true;
        return;
    }
    // Only the dates not held yet are read, the gap to a range apart from
    // the one held included: the range stays one piece, and the days held
    // keep their objects.
    if (from < m_first) {
        Load(from, m_first - 1);
        m_first = from;
    }
    if (to > m_last) {
        Load(m_last + 1, to);
        m_last = to;
    }
}

// One row of ABSENCES with its justification's columns.
struct TLigneAbsence
{
    // The day number given by NumeroJourAbs, which is also the key of the register's map of days.
    qint64 jour = 0;
    int periode = 0;
    int type = 0;
    TDateTime heureRetard;
    int profId = 0;
    QString codeUser;
    bool justifie = false; // the justification's row exists
    // This field and those below keep their defaults when `justifie` is false.
    int justifId = 0;
    int modeleId = 0;
    int justifNum = 0;
    QString justifUser;
    QString remarques;
};

namespace {

// The rows of one pupil, or of the pupils of a class, between two days, in
// the year's table or the archives.
QString LignesAbsencesSql(bool archive)
{
    // The left join keeps a mark whose justification row is gone; JUSTIF_TROUVE is then null
    // although A.JUSTIF_ID may still hold a number. ELEVE_ID must stay the first column, because
    // the bulk loaders read the pupil from Fields(0).
    return QStringLiteral(
               "SELECT A.ELEVE_ID, A.DATE_ABS, A.HEURE, A.TYPE_ABSENCE, A.HEURE_RETARD, A.PROF_ID, "
               "A.CODE_USER, A.JUSTIF_ID, J.JUSTIF_ID AS JUSTIF_TROUVE, J.TYPE_JUSTIF_ID, J.JUSTIF_NUM, "
               "J.USER_CODE, J.REMARQUES FROM ") +
           (archive ? QStringLiteral("ARCHIVES_ABSENCES") : QStringLiteral("ABSENCES")) +
           QStringLiteral(" A LEFT JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID ");
}

// The last day is a strict bound on the day after: a row holding a time of
// day is still of its day.
void LieDatesAbsences(TQuery &q, TDateTime from, TDateTime to)
{
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(from));
    q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(DateOnly(to) + 1);
}

TLigneAbsence LitLigneAbsence(TQuery &q)
{
    auto field = [&q](const char *c) -> TField & { return q.FieldByName(QLatin1String(c)); };
    TLigneAbsence l;
    l.jour = NumeroJourAbs(field("DATE_ABS").AsDateTime());
    l.periode = field("HEURE").AsInteger();
    l.type = field("TYPE_ABSENCE").AsInteger();
    l.heureRetard = field("HEURE_RETARD").AsDateTime();
    l.profId = field("PROF_ID").AsInteger();
    l.codeUser = field("CODE_USER").AsString();
    // The test is on the joined key and not on A.JUSTIF_ID, which can name a row that no longer
    // exists.
    l.justifie = !field("JUSTIF_TROUVE").IsNull();
    if (l.justifie) {
        l.justifId = field("JUSTIF_TROUVE").AsInteger();
        l.modeleId = field("TYPE_JUSTIF_ID").AsInteger();
        l.justifNum = field("JUSTIF_NUM").AsInteger();
        l.justifUser = field("USER_CODE").AsString();
        l.remarques = field("REMARQUES").AsString();
    }
    return l;
}

} // namespace

// Rows are applied over whatever is in memory, without the protection RelitJour gives to unwritten
// changes. Callers must therefore ask only for dates not held yet, as ExtendRange does.
void TAbsences::Load(TDateTime from, TDateTime to)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(LignesAbsencesSql(m_regles.archive) +
                QStringLiteral("WHERE A.ELEVE_ID = :iEleve AND A.DATE_ABS >= :dDebut AND A.DATE_ABS < :dFin "
                               "ORDER BY A.DATE_ABS, A.HEURE"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(m_eleveId);
    LieDatesAbsences(q, from, to);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        Apply(LitLigneAbsence(q));
}

// The periods changed in memory are noted first, every known row is forgotten, then the table is
// read again and applied. Apply finds the day through its number in m_jours, so `day` must be the
// object held there, not a copy.
void TAbsences::RelitJour(TJourAbsence &day, bool garde)
{
    // What was changed here and not written stays (garde); every other
    // period takes the table's row, or none.
    std::vector<bool> changees(static_cast<size_t>(day.Count()), false);
    for (int p = 1; p <= day.Count(); ++p) {
        THeureAbsence &h = *day.GetItem(p);
        // This comparison has to come before `Ligne` is reset. Afterwards, an unchanged absence
        // would differ from the empty row and pass for a local change.
        changees[static_cast<size_t>(p - 1)] = garde && !(h.LigneVoulue() == h.Ligne);
        // The reset covers the kept periods too: if the row has been deleted meanwhile, no row
        // comes back to set `existe` again, and the period is known to have none.
        h.Ligne = {};
        if (!changees[static_cast<size_t>(p - 1)]) {
            // A fresh THeureAbsence has period number 0, so the number is carried over the reset.
            const int periode = h.Periode;
            h = THeureAbsence();
            h.Periode = periode;
        }
    }
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(LignesAbsencesSql(m_regles.archive) +
                QStringLiteral("WHERE A.ELEVE_ID = :iEleve AND A.DATE_ABS >= :dDebut AND A.DATE_ABS < :dFin "
                               "ORDER BY A.DATE_ABS, A.HEURE"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(m_eleveId);
    LieDatesAbsences(q, day.Date, day.Date);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const TLigneAbsence l = LitLigneAbsence(q);
        // The range test comes first because it guards the index into `changees`; a row outside
        // the day's periods is passed on with false and Apply drops it.
        Apply(l, l.periode >= 1 && l.periode <= day.Count() && changees[static_cast<size_t>(l.periode - 1)]);
    }
}

// Turns one row into a period's state, creating the day and the justification when they are not
// held yet. A row whose period lies outside 1 to `periodes` is ignored, and when two rows name the
// same period the later one replaces the earlier.
void TAbsences::Apply(const TLigneAbsence &l, bool garde)
{
    if (l.periode < 1 || l.periode > m_regles.periodes)
        return;
    // The day is created only once a row needs it, which is why a date without rows has no object
    // and GetDay returns null for it.
    std::unique_ptr<TJourAbsence> &jour = m_jours[l.jour];
    if (!jour)
        jour = std::make_unique<TJourAbsence>(JourAbs(l.jour), m_regles.periodes);
    THeureAbsence &h = *jour->GetItem(l.periode);
    // A teacher the year does not know leaves the period to the office.
    const int profId = m_regles.estProf && l.profId && !m_regles.estProf(l.profId) ? 0 : l.profId;
    TJustificatifAbsence *justificatif = nullptr;
    // A justification the table no longer holds leaves the period without one.
    if (l.justifie) {
        // Periods that carry the same identifier share one object: three rows with justification
        // 42 point to a single one. An object already held is not refreshed from the row, so its
        // unwritten edits and its `Lu` values survive a day being read again.
        std::unique_ptr<TJustificatifAbsence> &j = m_justificatifs[l.justifId];
        if (!j) {
            j = std::make_unique<TJustificatifAbsence>();
            j->Id = l.justifId;
            j->Modele = m_modeles ? m_modeles->FindById(l.modeleId) : nullptr;
            j->Numero = l.justifNum;
            j->UserCode = l.justifUser;
            j->Remarques = l.remarques;
            // The model's identifier is kept here as stored, even when no such model was found and
            // `Modele` is null.
            j->Lu = {l.modeleId, l.justifNum, l.justifUser, l.remarques};
        }
        justificatif = j.get();
    }
    // The row is recorded in normalised form: an unknown teacher or a vanished justification
    // becomes 0, a time is kept only for a late arrival and a user code only for an office mark.
    // RelitJour compares LigneVoulue with this to tell which periods were changed.
    THeureAbsence::TLigne &ligne = h.Ligne;
    ligne.existe = true;
    ligne.type = l.type;
    ligne.justifId = justificatif ? justificatif->Id : 0;
    ligne.heureRetard = l.type == kRetard ? l.heureRetard.Value() : 0;
    ligne.profId = profId;
    ligne.codeUser = profId ? QString() : l.codeUser;
    ligne.lmv = false;
    if (garde)
        return;
    h.Type = l.type;
    h.CodeUser = l.codeUser;
    h.ProfId = profId;
    if (h.Type == kRetard)
        h.HeureRetard = l.heureRetard;
    h.Justificatif = justificatif;
    h.FlagLMV = false;
}

// The rows given must be complete for the range and belong to this pupil. Once adopted, the range
// counts as read, so a date missing from `lignes` is taken as a day without marks; an empty list
// is valid and means no marks at all.
bool TAbsences::AdopteRange(TDateTime from, TDateTime to, const std::vector<TLigneAbsence> &lignes)
{
    from = DateOnly(from);
    to = DateOnly(to);
    if (m_loaded || to < from)
        return false;
    for (const TLigneAbsence &l : lignes)
        Apply(l);
    m_first = from;
    m_last = to;
    m_loaded = true;
    return true;
}

void PrechargeAbsences(const QList<TEleve *> &eleves, TDateTime from, TDateTime to)
{
    QHash<int, TEleve *> listes;
    // If the same pupil appears as two objects, the later one replaces the earlier and is the only
    // one whose register gets filled.
    for (TEleve *eleve : eleves)
        if (eleve)
            listes.insert(eleve->ELEVE_ID, eleve);
    if (listes.isEmpty())
        return;
    std::map<int, std::vector<TLigneAbsence>> lignes;
    TQueryInternal q;
    q.SetRequestLive(false);
    // The search cannot fail, as `listes` holds at least one pupil. This pupil's school year
    // selects the tables for the whole list, so the pupils must all belong to the same year.
    const TEleve *premier = *std::find_if(eleves.cbegin(), eleves.cend(), [](const TEleve *e) { return e; });
    q.SQL().Add(
        LignesAbsencesSql(premier->Ecole && premier->Ecole->AnneePassee) +
        QStringLiteral("WHERE A.DATE_ABS >= :dDebut AND A.DATE_ABS < :dFin ORDER BY A.ELEVE_ID, A.DATE_ABS, "
                       "A.HEURE"));
    LieDatesAbsences(q, from, to);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        // The statement returns the marks of everybody in the period; rows of pupils who were not
        // asked for are dropped here.
        if (listes.contains(id))
            lignes[id].push_back(LitLigneAbsence(q));
    }
    // The initial absences of the pupils in the same pass: the yearly
    // counters add them (a closed year's, as its closing filed them).
    QHash<int, int> initiales;
    TQueryInternal qi;
    qi.SetRequestLive(false);
    if (premier->Ecole && premier->Ecole->AnneePassee) {
        qi.SQL().Add(QStringLiteral("SELECT ELEVE_ID, ABSENCE_INIT FROM ABSENCES_INITIALE WHERE "
                                    "ANNEESCOLAIRE = :iAnnee AND ABSENCE_INIT IS NOT NULL"));
        qi.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(premier->Ecole->AnneeScolaire);
    } else {
        qi.SQL().Add(
            QStringLiteral("SELECT ELEVE_ID, ABSENCE_INIT FROM INFO_ELEVE WHERE ABSENCE_INIT IS NOT NULL"));
    }
    for (qi.Open(); !qi.Eof(); qi.Next())
        initiales.insert(qi.Fields(0).AsInteger(), qi.Fields(1).AsInteger());
    // A named empty vector keeps both sides of the conditional below as references, so a pupil's
    // rows are passed without being copied.
    static const std::vector<TLigneAbsence> kAucune;
    for (auto it = listes.cbegin(); it != listes.cend(); ++it) {
        const auto found = lignes.find(it.key());
        TAbsences *registre = it.value()->GetAbsences();
        // A register that already held a range refuses the rows and keeps its own initial absences
        // too. For the others, a pupil without a stored initial value gets 0 from the hash.
        if (registre->AdopteRange(from, to, found == lignes.end() ? kAucune : found->second))
            registre->AdopteAbsenceInit(initiales.value(it.key()));
    }
}

void PrechargeAbsencesEleves(const QList<TEleve *> &eleves, TDateTime from, TDateTime to)
{
    // Only pupils whose register is still empty are queried. When an identifier comes twice, the
    // first object is kept and the other is left to read for itself.
    QList<TEleve *> aLire;
    QSet<int> vus;
    for (TEleve *eleve : eleves)
        if (eleve && !vus.contains(eleve->ELEVE_ID) && !eleve->GetAbsences()->Charge()) {
            vus.insert(eleve->ELEVE_ID);
            aLire.append(eleve);
        }
    if (aLire.isEmpty() || DateOnly(to) < DateOnly(from))
        return;
    // One text whatever the count: the statement stays prepared from one
    // group to the next.
    constexpr int kParGroupe = 50;
    static const TListeEntiersSql liste(QStringLiteral("e"), kParGroupe);
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(LignesAbsencesSql(aLire.first()->Ecole && aLire.first()->Ecole->AnneePassee) +
                QStringLiteral("WHERE A.ELEVE_ID IN (") + liste.Places() +
                QStringLiteral(") AND A.DATE_ABS >= :dDebut AND A.DATE_ABS < :dFin "
                               "ORDER BY A.ELEVE_ID, A.DATE_ABS, A.HEURE"));
    static const std::vector<TLigneAbsence> kAucuneLigne;
    // 120 pupils make three passes of 50, 50 and 20; the real count goes to `Lie` while the
    // statement keeps its 50 places.
    for (qsizetype debut = 0; debut < aLire.size(); debut += kParGroupe) {
        const qsizetype fin = std::min<qsizetype>(debut + kParGroupe, aLire.size());
        liste.Lie(q, fin - debut, [&](int i) { return aLire.at(debut + i)->ELEVE_ID; });
        LieDatesAbsences(q, from, to);
        std::map<int, std::vector<TLigneAbsence>> lignes;
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            lignes[q.Fields(0).AsInteger()].push_back(LitLigneAbsence(q));
        // The same query object is bound and opened again for the next group, so its result is
        // closed first.
        q.Close();
        for (qsizetype i = debut; i < fin; ++i) {
            const auto found = lignes.find(aLire.at(i)->ELEVE_ID);
            aLire.at(i)->GetAbsences()->AdopteRange(from, to,
                                                    found == lignes.end() ? kAucuneLigne : found->second);
        }
    }
}

std::map<int, std::vector<int>> PeriodesNonJustifieesDuJour(TDateTime date, int type)
{
    // The same limit as in the TAbsences constructor, so that this list and a register agree on
    // which periods exist.
    const int periodes = std::clamp(GlobalParams.TOTPERIODE, 0, kMaxPeriodesAbs);
    // Per pupil, each period's mark and whether a justification row holds it,
    // as the register would keep them: the last row of a period wins.
    std::map<int, std::map<int, std::pair<int, bool>>> jour;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT A.ELEVE_ID, A.HEURE, A.TYPE_ABSENCE, J.JUSTIF_ID FROM ABSENCES A "
                               "LEFT JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID "
                               "WHERE A.DATE_ABS >= :dDebut AND A.DATE_ABS < :dFin "
                               "ORDER BY A.ELEVE_ID, A.DATE_ABS, A.HEURE"));
    LieDatesAbsences(q, date, date);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int periode = q.Fields(1).AsInteger();
        if (periode >= 1 && periode <= periodes)
            jour[q.Fields(0).AsInteger()][periode] = {q.Fields(2).AsInteger(), !q.Fields(3).IsNull()};
    }
    // The kind is tested only now that each period's last row is known. Filtering on it in the SQL
    // would bring back an absence that a later row of the same period had replaced. The ordered
    // maps put the periods in ascending order.
    std::map<int, std::vector<int>> retenues;
    for (const auto &[eleveId, marques] : jour)
        for (const auto &[periode, marque] : marques)
            if (marque.first == type && !marque.second)
                retenues[eleveId].push_back(periode);
    return retenues;
}

TJourAbsence *TAbsences::GetDay(TDateTime date)
{
    // Asking for a date far from the range held also reads every date in between, since the range
    // stays in one piece.
    ExtendRange(date, date);
    const auto it = m_jours.find(NumeroJourAbs(date));
    return it == m_jours.end() ? nullptr : it->second.get();
}

// Visits the days that have rows, in date order, both bounds included. Dates without rows are
// skipped, so a visitor cannot use it to count calendar days.
template <class Visit> void TAbsences::ForEachDay(TDateTime from, TDateTime to, Visit visit)
{
    ExtendRange(from, to);
    // ExtendRange ignores a reversed range, but the loop could not: it would start beyond its end
    // position and never meet it.
    if (DateOnly(to) < DateOnly(from))
        return;
    const auto end = m_jours.upper_bound(NumeroJourAbs(to));
    for (auto it = m_jours.lower_bound(NumeroJourAbs(from)); it != end; ++it)
        visit(*it->second);
}

// With the default rules (afternoon from period 6, thresholds 3 and 2), matches in periods 1, 2, 3
// and 6 give a morning of 3, which counts, and an afternoon of 1, which does not: the day adds 1.
template <class Match> int TAbsences::CountHalfDays(TDateTime from, TDateTime to, Match match)
{
    int total = 0;
    ForEachDay(from, to, [&](const TJourAbsence &jour) {
        int matin = 0, apresMidi = 0;
        for (int p = 1; p <= jour.Count(); ++p)
            if (match(*jour.GetItem(p)))
                ++(p < m_regles.debutApresMidi ? matin : apresMidi);
        // A threshold of 0 must not turn every day into an absence.
        total += (matin > 0 && matin >= m_regles.seuilMatin) ? 1 : 0;
        total += (apresMidi > 0 && apresMidi >= m_regles.seuilApresMidi) ? 1 : 0;
    });
    return total;
}

int TAbsences::CountHalfDaysAbsent(TDateTime from, TDateTime to)
{
    return CountHalfDays(from, to, [](const THeureAbsence &h) { return h.Type == kAbsent; });
}

// An absence under an invalid justification counts here as well as in CountHalfDaysInvalid.
// Justified and unjustified half-days need not add up to the absent ones: with a threshold of 3, a
// morning of three absences, one of them justified, is absent but reaches neither of the other
// counts.
int TAbsences::CountHalfDaysUnjustified(TDateTime from, TDateTime to)
{
    return CountHalfDays(from, to, [](const THeureAbsence &h) { return h.IsAbsentInjustifie(); });
}

int TAbsences::CountHalfDaysJustifiedOfType(int type, TDateTime from, TDateTime to)
{
    return CountHalfDays(from, to, [type](const THeureAbsence &h) {
        // IsValide must come before the model's type is read, since it also establishes that
        // `Modele` is not null. The code comparison further down relies on the same order.
        return h.Type == kAbsent && h.Justificatif && h.Justificatif->IsValide() &&
               h.Justificatif->Modele->Type == type;
    });
}

int TAbsences::CountHalfDaysJustified(TDateTime from, TDateTime to)
{
    return CountHalfDays(from, to, [](const THeureAbsence &h) {
        return h.Type == kAbsent && h.Justificatif && h.Justificatif->IsValide();
    });
}

int TAbsences::CountHalfDaysJustifiedCode(const QString &code, TDateTime from, TDateTime to)
{
    const QString voulu = code.trimmed();
    // Without this return, a blank code would match the models that have no code.
    if (voulu.isEmpty())
        return 0;
    return CountHalfDays(from, to, [&voulu](const THeureAbsence &h) {
        return h.Type == kAbsent && h.Justificatif && h.Justificatif->IsValide() &&
               h.Justificatif->Modele->Code.trimmed().compare(voulu, Qt::CaseInsensitive) == 0;
    });
}

int TAbsences::CountHalfDaysInvalid(TDateTime from, TDateTime to)
{
    // HasInvalidJustification accepts late arrivals too, hence the separate test for an absence.
    return CountHalfDays(
        from, to, [](const THeureAbsence &h) { return h.Type == kAbsent && h.HasInvalidJustification(); });
}

int TAbsences::CountLateArrivals(TDateTime from, TDateTime to)
{
    int total = 0;
    ForEachDay(from, to, [&total](const TJourAbsence &jour) {
        for (int p = 1; p <= jour.Count(); ++p)
            if (jour.GetItem(p)->Type == kRetard)
                ++total;
    });
    return total;
}

int TAbsences::CountUnjustifiedLateArrivals(TDateTime from, TDateTime to)
{
    int total = 0;
    ForEachDay(from, to, [&total](const TJourAbsence &jour) {
        // A late arrival whose justification is not valid is still counted as unjustified.
        for (int p = 1; p <= jour.Count(); ++p)
            if (jour.GetItem(p)->Type == kRetard && !jour.GetItem(p)->IsJustified())
                ++total;
    });
    return total;
}

// A late-arrival default with 2 late periods and 3 half-days returns 2; with no late period it
// returns 3. Nothing is read here, so the figure depends on what earlier calls loaded, and it is 0
// for a register still unread.
int TAbsences::CountModele(const TModeleJustificatif *modele)
{
    if (!modele || !m_loaded)
        return 0;
    int retards = 0, demiJours = 0;
    ForEachDay(m_first, m_last, [&](const TJourAbsence &jour) {
        int matin = 0, apresMidi = 0;
        for (int p = 1; p <= jour.Count(); ++p) {
            const THeureAbsence &h = *jour.GetItem(p);
            if (!h.Justificatif || h.Justificatif->Modele != modele)
                continue;
            if (h.Type == kRetard) {
                // A late arrival under a model that is not a late-arrival default counts nowhere:
                // neither as late nor towards a half-day.
                if (modele->DefautRetard)
                    ++retards;
            } else {
                // Periods marked present but carrying this justification land here too, so notes
                // can make up a half-day.
                ++(p < m_regles.debutApresMidi ? matin : apresMidi);
            }
        }
        demiJours += (matin > 0 && matin >= m_regles.seuilMatin) ? 1 : 0;
        demiJours += (apresMidi > 0 && apresMidi >= m_regles.seuilApresMidi) ? 1 : 0;
    });
    return retards > 0 ? retards : demiJours;
}

namespace {

// The card days of the periods `match` keeps.
template <class Match>
void JoursCarte(std::vector<TJourCarteAbsence> &jours, const TReglesAbsences &r, const TJourAbsence &jour,
                Match match)
{
    // A day with no period kept by `match` adds no card. Otherwise the card lists the periods, and
    // its code tells whether they fill a half-day or the day.
    TJourCarteAbsence carte;
    carte.Date = jour.Date;
    int matin = 0, apresMidi = 0;
    for (int p = 1; p <= jour.Count(); ++p) {
        if (!match(*jour.GetItem(p)))
            continue;
        carte.Periodes[static_cast<size_t>(p)] = true;
        ++(p < r.debutApresMidi ? matin : apresMidi);
    }
    if (matin + apresMidi == 0)
        return;
    // Without any afternoon period (TOTPERIODE not above ABS_AM_FIN) an
    // afternoon would be "whole" with nothing absent: it takes one.
    if (matin > 0 && matin == r.finMatin)
        carte.Code = 1;
    // The order of these tests matters, the last match winning. With 8 periods and a morning
    // ending at 5, periods 1 to 5 give 1 and periods 6 to 8 give 2, while all eight pass through 1
    // and 2 before ending at 3. Periods 1 to 6 keep code 1, the sixth showing only in `Periodes`.
    if (apresMidi > 0 && apresMidi == r.periodes - r.finMatin)
        carte.Code = 2;
    if (matin + apresMidi == r.periodes)
        carte.Code = 3;
    jours.push_back(carte);
}

} // namespace

std::vector<TJourCarteAbsence> TAbsences::GetJoursAbsents(TDateTime from, TDateTime to)
{
    std::vector<TJourCarteAbsence> jours;
    ForEachDay(from, to, [&](const TJourAbsence &jour) {
        JoursCarte(jours, m_regles, jour, [](const THeureAbsence &h) { return h.Type == kAbsent; });
    });
    return jours;
}

std::vector<TJourCarteAbsence> TAbsences::GetJoursNonJustifies(TDateTime from, TDateTime to)
{
    std::vector<TJourCarteAbsence> jours;
    ForEachDay(from, to, [&](const TJourAbsence &jour) {
        JoursCarte(jours, m_regles, jour, [](const THeureAbsence &h) { return h.IsAbsentInjustifie(); });
    });
    return jours;
}

// With 8 periods, a morning ending at 5 and absences in the first two, a day reads "dd/mm: OO---
// ---".
QStringList TAbsences::GetLignesJours(TDateTime from, TDateTime to)
{
    QStringList lignes;
    ForEachDay(from, to, [&](const TJourAbsence &jour) {
        QString ligne = QStringLiteral("%1/%2: ")
                            .arg(jour.Date.Day(), 2, 10, QLatin1Char('0'))
                            .arg(jour.Date.Month(), 2, 10, QLatin1Char('0'));
        for (int p = 1; p <= jour.Count(); ++p) {
            const THeureAbsence &h = *jour.GetItem(p);
            // The justification is tested before the mark, so a justified late arrival shows its
            // model's code and not "R".
            if (h.Justificatif)
                // A justification whose model is gone keeps its place.
                ligne += h.Justificatif->Modele ? h.Justificatif->Modele->Code : QStringLiteral("?");
            else if (h.Type == kAbsent)
                ligne += QLatin1Char('O');
            else if (h.Type == kRetard)
                ligne += QLatin1Char('R');
            else
                ligne += QLatin1Char('-');
            if (p == m_regles.finMatin)
                ligne += QLatin1Char(' ');
        }
        lignes << ligne;
    });
    while (lignes.size() < kLignesJours)
        lignes << QString();
    return lignes;
}

// The value is cached after the first read, including the 0 used when there is no row, so a change
// made later by another workstation is not seen through this object.
int TAbsences::GetAbsenceInit() const
{
    if (m_absenceInit)
        return *m_absenceInit;
    TQueryInternal q;
    q.SetRequestLive(false);
    if (m_regles.anneeArchivee > 0) {
        q.SQL().Add(QStringLiteral("SELECT ABSENCE_INIT FROM ABSENCES_INITIALE WHERE ELEVE_ID = :iEleve "
                                   "AND ANNEESCOLAIRE = :iAnnee"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(m_regles.anneeArchivee);
    } else {
        q.SQL().Add(QStringLiteral("SELECT ABSENCE_INIT FROM INFO_ELEVE WHERE ELEVE_ID = :iEleve"));
    }
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(m_eleveId);
    q.Open();
    m_absenceInit = q.Eof() ? 0 : q.Fields(0).AsInteger();
    return *m_absenceInit;
}

int TAbsences::GetMaxDemiJours()
{
    return GlobalParams.MAXDEMIJOU;
}

// Tries an update first and inserts only when the pupil has no INFO_ELEVE row. With `affiche`, the
// update is conditioned on the value shown, so zero rows affected can mean either a missing row or
// a changed value.
void TAbsences::SetAbsenceInit(int value, std::optional<int> affiche)
{
    ExigeDroit({.Module = ModuleDroit::Absences, .AnneePassee = m_regles.archive});
    TSaveTransaction t;
    TQueryInternal q;
    // COALESCE lets a null match a displayed 0. If 4 was shown and 6 is now stored, the condition
    // fails and no row is touched.
    q.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = :iValeur WHERE ELEVE_ID = :iEleve") +
                (affiche ? QStringLiteral(" AND COALESCE(ABSENCE_INIT, 0) = :iAffiche") : QString()));
    q.ParamByName(QStringLiteral("iValeur")).SetAsInteger(value);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(m_eleveId);
    if (affiche)
        q.ParamByName(QStringLiteral("iAffiche")).SetAsInteger(*affiche);
    q.ExecSQL();
    if (q.RowsAffected() == 0 && affiche) {
        TQueryInternal lu;
        lu.SetRequestLive(false);
        lu.SQL().Add(QStringLiteral("SELECT ABSENCE_INIT FROM INFO_ELEVE WHERE ELEVE_ID = :iEleve"));
        lu.ParamByName(QStringLiteral("iEleve")).SetAsInteger(m_eleveId);
        lu.Open();
        const int stocke = lu.Eof() ? 0 : lu.Fields(0).AsInteger();
        // An existing row means its value has changed, so the write is refused. A missing row is
        // acceptable only if 0 was shown, and then the insert below goes ahead; had 3 been shown,
        // the row has vanished since and the write is refused too.
        if (!lu.Eof() || stocke != *affiche) {
            // The cache takes the stored value before the exception leaves, so the next
            // GetAbsenceInit returns what the table holds now.
            m_absenceInit = stocke;
            throw EDistributor(QStringLiteral("Les absences avant inscription ont été modifiées par un autre "
                                              "poste depuis leur affichage : rien n'a été enregistré."));
        }
    }
    if (q.RowsAffected() == 0) {
        TQueryInternal ins;
        ins.SQL().Add(
            QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, ABSENCE_INIT) VALUES (:iEleve, :iValeur)"));
        ins.ParamByName(QStringLiteral("iValeur")).SetAsInteger(value);
        ins.ParamByName(QStringLiteral("iEleve")).SetAsInteger(m_eleveId);
        ins.ExecSQL();
    }
    t.Commit();
    // The cache changes only after the commit, so a failed write does not leave an unsaved value
    // in memory.
    m_absenceInit = value;
}
