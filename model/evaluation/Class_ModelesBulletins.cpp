/*
 * Loads, edits and saves the report-card models together with their periods. The model list reads
 * itself at construction and has each model create its period list, which runs its own query on
 * the model's number. Edits stay in memory until Modifie marks the object and Save runs.
 * TModelesBulletins::Save puts the models and their periods in one transaction, the periods being
 * written from AfterSaveItem once their model has its number.
 */
#include "model/evaluation/Class_ModelesBulletins.h"

#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "core/base/DateRoutines.h"
#include "model/school/QUIOCLASSE.h"

#include <QDate>
#include <cmath>
#include <vector>

namespace {
QString ModeleCol(const char *name)
{
    return QString::fromLatin1(name);
}

// The same day and month in calendar year `annee`; 29 February becomes 28
// February where that year has none. The time of day is kept.
TDateTime ModeleDateEnAnnee(TDateTime date, int annee)
{
    // A zero date stands for "no date" and must stay zero: converted, it would become a real day
    // in the target year.
    if (date.IsZero())
        return date;
    const QDate d = date.ToDate();
    int jour = d.day();
    // QDate(2025, 2, 29) would be invalid, so 29 February 2024 moved to 2025 is built from day 28.
    if (d.month() == 2 && jour == 29 && !QDate::isLeapYear(annee))
        jour = 28;
    // The fraction of the value is the time of day: 45000.75 gives 0.75, that is 18:00, added back
    // to the new day's whole number.
    const double heure = date.Value() - std::floor(date.Value());
    return TDateTime::FromDays(TDateTime::FromDate(QDate(annee, d.month(), jour)).Value() + heure);
}

// January to July belong to the second calendar year of the school year.
TDateTime ModeleDateDansAnneeScolaire(TDateTime date, int anneeScolaire)
{
    if (date.IsZero())
        return date;
    // For school year 2024, 15 March goes to 2025 and 10 October to 2024. August, month 8, falls
    // on the side of the first calendar year.
    return ModeleDateEnAnnee(date, date.Month() <= 7 ? anneeScolaire + 1 : anneeScolaire);
}
} // namespace

// --- periods -----------------------------------------------------------------

TModeleBulletinPeriodes::TModeleBulletinPeriodes(TModeleBulletin *modele) : Modele(modele)
{
    // Id -1 is a model not saved yet: it has no rows to read, so the statement is only prepared
    // and Save opens it later.
    if (Modele->Id != -1)
        Load();
    else
        SetSQL();
}

void TModeleBulletinPeriodes::SetSQL()
{
    // Kept so that Save can tell whether the query still reads the model's current number.
    m_lectureModele = Modele->Id;
    SelectSQL = QStringLiteral("SELECT * FROM BULLETIN_MODELE_PERIODE WHERE MODELEID = :iModele");
    KeyField = QStringLiteral("PERIODENUM");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iModele")).SetAsInteger(Modele->Id);
}

void TModeleBulletinPeriodes::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *p = new TModeleBulletinPeriode;
        Items.append(p);
        p->PERIODENUM = q.FieldByName(KeyField).AsInteger();
        // The period number doubles as the Id. It identifies a period only within its model, hence
        // the MODELEID filter of the query.
        p->Id = p->PERIODENUM;
        p->LIBELLE = q.FieldByName(ModeleCol("LIBELLE")).AsString();
        p->DATE_DEBUT = q.FieldByName(ModeleCol("DATE_DEBUT")).AsDateTime();
        p->DATE_FIN = q.FieldByName(ModeleCol("DATE_FIN")).AsDateTime();
        p->COTE_TOTAL = static_cast<float>(q.FieldByName(ModeleCol("COTE_TOTAL")).AsFloat());
        p->COTE_COMPOR = static_cast<float>(q.FieldByName(ModeleCol("COTE_COMPOR")).AsFloat());
        p->TYPE_COTE_COMPORT =
            static_cast<std::uint8_t>(q.FieldByName(ModeleCol("TYPE_COTE_COMPORT")).AsInteger());
        // Only the text "1" opens a period; another value, an empty one included, locks it.
        // WriteItem stores "0" or "1", so a rewritten row is brought back to these two.
        p->Verrouille = q.FieldByName(ModeleCol("OUVERT")).AsString() != QLatin1String("1");
        p->TYPE_PERIODE = static_cast<std::uint8_t>(q.FieldByName(ModeleCol("TYPE_PERIODE")).AsInteger());
        p->FLG_PARENT = q.FieldByName(ModeleCol("FLG_PARENT")).AsInteger() == 1;
        q.Next();
    }
}

void TModeleBulletinPeriodes::WriteItem(int index)
{
    const TModeleBulletinPeriode *p = GetItem(index);
    TQuery &q = *Query;
    SetFieldText(q.FieldByName(ModeleCol("LIBELLE")), p->LIBELLE);
    // Taken from the model at the moment of writing, so periods created before the model had a
    // number still get the right one.
    q.FieldByName(ModeleCol("MODELEID")).SetAsInteger(Modele->Id);
    SetFieldDate(q.FieldByName(ModeleCol("DATE_DEBUT")), p->DATE_DEBUT);
    SetFieldDate(q.FieldByName(ModeleCol("DATE_FIN")), p->DATE_FIN);
    q.FieldByName(ModeleCol("COTE_TOTAL")).SetAsFloat(p->COTE_TOTAL);
    q.FieldByName(ModeleCol("COTE_COMPOR")).SetAsFloat(p->COTE_COMPOR);
    q.FieldByName(ModeleCol("TYPE_COTE_COMPORT")).SetAsInteger(p->TYPE_COTE_COMPORT);
    q.FieldByName(ModeleCol("PERIODENUM")).SetAsInteger(p->PERIODENUM);
    q.FieldByName(ModeleCol("TYPE_PERIODE")).SetAsInteger(p->TYPE_PERIODE);
    q.FieldByName(ModeleCol("OUVERT")).SetAsString(p->Verrouille ? QStringLiteral("0") : QStringLiteral("1"));
    q.FieldByName(ModeleCol("FLG_PARENT")).SetAsInteger(p->FLG_PARENT ? 1 : 0);
}

bool TModeleBulletinPeriodes::Save()
{
    // A model saved for the first time has its number only now.
    if (m_lectureModele != Modele->Id || !Query->Active()) {
        // Periods created under Id -1 whose model has since become 812 give -1 != 812: SetSQL
        // binds 812 and records it, and the query is opened before the base class writes through
        // it.
        SetSQL();
        OpenQuery();
    }
    return TDistributor::Save();
}

TModeleBulletinPeriode *TModeleBulletinPeriodes::FindByNum(int numero) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->PERIODENUM == numero)
            return GetItem(i);
    return nullptr;
}

int TModeleBulletinPeriodes::IndexOfLastOpen() const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->IsOuvert())
            return i;
    return -1;
}

TModeleBulletinPeriode *TModeleBulletinPeriodes::Modifie(TModeleBulletinPeriode *periode)
{
    // A label of spaces counts as blank. The test comes before the Id is touched, so a refused
    // period is left as it was.
    if (!periode || periode->LIBELLE.trimmed().isEmpty())
        return nullptr;
    // Found again by its number from its first save on.
    if (periode->Id == -1)
        periode->Id = periode->PERIODENUM;
    return static_cast<TModeleBulletinPeriode *>(TDistributor::Add(periode));
}

bool TModeleBulletinPeriodes::IsPeriodeIncluse(const TModeleBulletinPeriode *periode) const
{
    // The bounds are inclusive: two periods with identical dates each include the other, and so do
    // two undated ones. The period itself is skipped by address, so it has to be the object of
    // this list and not a copy.
    for (int i = 0; i < Count(); ++i) {
        const TModeleBulletinPeriode *autre = GetItem(i);
        if (autre != periode && autre->DATE_DEBUT.Value() <= periode->DATE_DEBUT.Value() &&
            autre->DATE_FIN.Value() >= periode->DATE_FIN.Value())
            return true;
    }
    return false;
}

// --- model -------------------------------------------------------------------

TModeleBulletin::TModeleBulletin() = default;
TModeleBulletin::~TModeleBulletin() = default;

TModeleBulletinPeriodes *TModeleBulletin::GetPeriodes()
{
    // The first call decides whether the database is read, because the list's constructor looks at
    // Id. Id must therefore be set before this is called on an existing model.
    if (!m_periodes)
        m_periodes = std::make_unique<TModeleBulletinPeriodes>(this);
    return m_periodes.get();
}

int TModeleBulletin::GetTypePeriode(int numero)
{
    const TModeleBulletinPeriode *p = GetPeriodes()->FindByNum(numero);
    return p ? p->TYPE_PERIODE : 0;
}

bool TModeleBulletin::EstSerie800() const
{
    return (Id >= 800 && Id <= 808) || Id == 812;
}

void TModeleBulletin::AligneDatesSurAnnee(int anneeScolaire)
{
    TModeleBulletinPeriodes *periodes = GetPeriodes();
    for (int i = 0; i < periodes->Count(); ++i) {
        TModeleBulletinPeriode *p = periodes->GetItem(i);
        const bool rattrapage = p->TYPE_PERIODE == 4;
        const bool hors = (!p->DATE_DEBUT.IsZero() && SchoolYearOf(p->DATE_DEBUT) != anneeScolaire) ||
                          (!p->DATE_FIN.IsZero() && SchoolYearOf(p->DATE_FIN) != anneeScolaire);
        // An ordinary period already inside the year is left alone and not marked, which avoids a
        // needless write. A date that is not set does not count as outside. Periods of type 4 go
        // on in either case, for the adjustment below.
        if (!hors && !rattrapage)
            continue;
        p->DATE_DEBUT = ModeleDateDansAnneeScolaire(p->DATE_DEBUT, anneeScolaire);
        p->DATE_FIN = ModeleDateDansAnneeScolaire(p->DATE_FIN, anneeScolaire);
        // The retake examinations close the year: they lie in its second
        // calendar year, after the summer.
        if (rattrapage) {
            if (!p->DATE_DEBUT.IsZero() && p->DATE_DEBUT.Month() == 8)
                p->DATE_DEBUT = ModeleDateEnAnnee(p->DATE_DEBUT, anneeScolaire + 1);
            p->DATE_FIN = ModeleDateEnAnnee(p->DATE_FIN, anneeScolaire + 1);
        }
        periodes->Modifie(p);
    }
}

// --- models ------------------------------------------------------------------

TModelesBulletins::TModelesBulletins()
{
    // Called from this constructor and not from a base one, where virtual calls would not reach
    // the SetSQL and LoadItems of this class.
    Load();
}

void TModelesBulletins::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM BULLETIN_MODELE ORDER BY TYPE_ENSEIGNEMENT, LIBELLE");
    KeyField = QStringLiteral("MODELEID");
    CounterName = QStringLiteral("BULLETIN_MODELE");
}

void TModelesBulletins::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *m = new TModeleBulletin;
        Items.append(m);
        m->Id = q.FieldByName(KeyField).AsInteger();
        m->LIBELLE = q.FieldByName(ModeleCol("LIBELLE")).AsString();
        m->TYPE_TOTAL = q.FieldByName(ModeleCol("TYPE_TOTAL")).AsInteger();
        const TField &layout = q.FieldByName(ModeleCol("LAYOUT"));
        // A NULL layout leaves the byte array empty, and WriteItem turns an empty array back into
        // NULL, so the absence of a template survives a load and a save.
        if (!layout.IsNull())
            m->m_layout = layout.AsBytes();
        // Must come after Id is read: with the default Id the period list would be created without
        // reading its rows.
        m->GetPeriodes();
        // The column works by presence: a value other than NULL, even 0, makes the model obsolete.
        m->OBSOLETE = !q.FieldByName(ModeleCol("OBSOLETE")).IsNull();
        m->APPRECIATIONS = q.FieldByName(ModeleCol("APPRECIATIONS")).AsString();
        m->FLG_FONDAMENTAL = q.FieldByName(ModeleCol("FLG_FONDAMENTAL")).AsInteger() == 1;
        q.Next();
    }
}

// The calculation type, the obsolete flag, the appreciations and the primary
// flag come with the delivered models: the program writes only these two.
void TModelesBulletins::WriteItem(int index)
{
    const TModeleBulletin *m = GetItem(index);
    SetFieldText(Query->FieldByName(ModeleCol("LIBELLE")), m->LIBELLE);
    TField &layout = Query->FieldByName(ModeleCol("LAYOUT"));
    if (m->m_layout.isEmpty())
        layout.Clear();
    else
        layout.SetAsBytes(m->m_layout);
}

void TModelesBulletins::AfterSaveItem(int index)
{
    // Runs inside the transaction opened by Save. The model has its number by now, which the
    // period list compares with the one its query was opened on.
    GetItem(index)->GetPeriodes()->Save();
}

bool TModelesBulletins::Save()
{
    WithDistributorErrors([this] {
        TSaveTransaction tx;
        // The period lists are tracked along with the models because AfterSaveItem writes them
        // under this same transaction. Commit is the last step: an exception from a write leaves
        // the block before reaching it.
        tx.Track(*this);
        for (int i = 0; i < Count(); ++i)
            tx.Track(*GetItem(i)->GetPeriodes());
        TDistributor::Save();
        tx.Commit();
    });
    return true;
}

TModeleBulletin *TModelesBulletins::FindById(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

TModeleBulletin *TModelesBulletins::Modifie(TModeleBulletin *modele)
{
    if (!modele || modele->LIBELLE.trimmed().isEmpty())
        return nullptr;
    return static_cast<TModeleBulletin *>(TDistributor::Add(modele));
}

int TModelesBulletins::GetPeriodeEnCoursFondamental() const
{
    // One counter per position in the period lists, not per PERIODENUM. With three models open at
    // positions 1 and 2, at 2, and at 2 and 3, the counters are 1, 3, 1 and the result is 2.
    std::vector<int> ouverts;
    for (int i = 0; i < Count(); ++i) {
        TModeleBulletin *m = GetItem(i);
        if (m->OBSOLETE || m->Id < 500 || m->Id > 550)
            continue;
        TModeleBulletinPeriodes *periodes = m->GetPeriodes();
        // Grows only for a model with more periods than those before it; the counts already made
        // are kept and the new positions start at 0.
        if (static_cast<int>(ouverts.size()) < periodes->Count())
            ouverts.resize(static_cast<size_t>(periodes->Count()), 0);
        for (int p = 0; p < periodes->Count(); ++p)
            if (periodes->GetItem(p)->IsOuvert())
                ++ouverts[static_cast<size_t>(p)];
    }
    int meilleure = 0;
    int compte = 0;
    // The strict comparison keeps the earliest position on a tie, and leaves 0 when no counter
    // rose above zero.
    for (size_t p = 0; p < ouverts.size(); ++p)
        if (ouverts[p] > compte) {
            compte = ouverts[p];
            meilleure = static_cast<int>(p) + 1;
        }
    return meilleure;
}

TModelesBulletins *TEcole::GetModelesBulletins()
{
    // The models are loaded on the first request; later callers share the same object, with its
    // edits not yet saved.
    return Cache(TCacheEcole::ModelesBulletins).GetOrCreate<TModelesBulletins>([] {
        return std::make_unique<TModelesBulletins>();
    });
}
