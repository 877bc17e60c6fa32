#include "organisation/Class_PersonnelPointeuse.h"

#include "core/SqlValues.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The stored form "yyyy-mm-dd[ hh:mm:ss[.zzz]]" turned into days by hand:
// the general reader builds a QDateTime for each of the year's three dates
// per row, which made the load cost more than the query. The same value as
// the general reader (days + milliseconds / a day's) for any date after the
// origin; anything else goes to the general reader.
TDateTime PointageLitMoment(const TField &field)
{
    const QVariant v = field.Value();
    if (v.isNull())
        return TDateTime();
    if (v.typeId() != QMetaType::QString)
        return field.AsDateTime();
    const QString t = v.toString();
    const qsizetype n = t.size();
    const QChar *c = t.constData();
    auto chiffres = [c](int from, int count, int &value) {
        value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t u = c[i].unicode();
            if (u < u'0' || u > u'9')
                return false;
            value = value * 10 + (u - u'0');
        }
        return true;
    };
    if (n != 10 && n != 19 && n != 23)
        return field.AsDateTime();
    int an, mois, jour, h = 0, mi = 0, se = 0, ms = 0;
    if (!chiffres(0, 4, an) || c[4] != u'-' || !chiffres(5, 2, mois) || c[7] != u'-' || !chiffres(8, 2, jour))
        return field.AsDateTime();
    if (n > 10 && (c[10] != u' ' || !chiffres(11, 2, h) || c[13] != u':' || !chiffres(14, 2, mi) ||
                   c[16] != u':' || !chiffres(17, 2, se) || h > 23 || mi > 59 || se > 59))
        return field.AsDateTime();
    if (n == 23 && (c[19] != u'.' || !chiffres(20, 3, ms)))
        return field.AsDateTime();
    const QDate date(an, mois, jour);
    constexpr qint64 kPointageOrigine = 2415019; // Julian day of 30 December 1899
    const qint64 jours = date.isValid() ? date.toJulianDay() - kPointageOrigine : -1;
    if (jours < 0)
        return field.AsDateTime();
    return TDateTime(double(jours) + double((qint64(h) * 3600 + mi * 60 + se) * 1000 + ms) / 86400000.0);
}
} // namespace

TPersonnelsPointeuses::TPersonnelsPointeuses(int year) : AnneeScolaire(year)
{
    Load();
}

TPersonnelsPointeuses::TPersonnelsPointeuses(int year, int personnelId, TDateTime day)
    : AnneeScolaire(year), m_personnelJour(personnelId), m_jour(DateOnly(day))
{
    Load();
}

void TPersonnelsPointeuses::SetSQL()
{
    // A day is a range: the stored day may carry a time part on one server
    // and not on the other.
    SelectSQL = m_personnelJour > 0
                    ? QStringLiteral("SELECT * FROM PERSONNEL_POINTEUSSE WHERE ANNEE_SCOLAIRE = :iAnnee "
                                     "AND PERSONNEL_ID = :iPersonnel AND DATE_POINTAGE >= :dJour "
                                     "AND DATE_POINTAGE < :dLendemain ORDER BY DATE_POINTAGE, PERSONNEL_POINTEUSE_ID")
                    : QStringLiteral("SELECT * FROM PERSONNEL_POINTEUSSE WHERE ANNEE_SCOLAIRE = :iAnnee "
                                     "ORDER BY DATE_POINTAGE, PERSONNEL_POINTEUSE_ID");
    KeyField = QStringLiteral("PERSONNEL_POINTEUSE_ID");
    CounterName = QStringLiteral("PERSONNEL_POINTEUSE");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    if (m_personnelJour > 0) {
        Query->ParamByName(QStringLiteral("iPersonnel")).SetAsInteger(m_personnelJour);
        Query->ParamByName(QStringLiteral("dJour")).SetAsDateTime(m_jour);
        Query->ParamByName(QStringLiteral("dLendemain")).SetAsDateTime(m_jour + 1);
    }
}

void TPersonnelsPointeuses::LoadItems()
{
    TQuery &q = *Query;
    const TField &id = q.FieldByName(QStringLiteral("PERSONNEL_POINTEUSE_ID"));
    const TField &personnel = q.FieldByName(QStringLiteral("PERSONNEL_ID"));
    const TField &jour = q.FieldByName(QStringLiteral("DATE_POINTAGE"));
    const TField &debut = q.FieldByName(QStringLiteral("TIME_DEBUT"));
    const TField &fin = q.FieldByName(QStringLiteral("TIME_FIN"));
    const TField &annee = q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE"));
    for (; !q.Eof(); q.Next()) {
        auto *p = new TPersonnelPointeuse;
        Items.append(p);
        p->Id = id.AsInteger();
        p->PERSONNEL_ID = personnel.AsInteger();
        p->DATE_POINTAGE = PointageLitMoment(jour);
        p->TIME_DEBUT = PointageLitMoment(debut);
        p->TIME_FIN = PointageLitMoment(fin);
        p->ANNEE_SCOLAIRE = annee.AsInteger();
    }
    m_indexValide = false;
}

void TPersonnelsPointeuses::WriteItem(int index)
{
    TPersonnelPointeuse *p = GetItem(index);
    TQuery &q = *Query;
    SetFieldIntegerAlways(q.FieldByName(QStringLiteral("PERSONNEL_ID")), p->PERSONNEL_ID);
    SetFieldDateTime(q.FieldByName(QStringLiteral("DATE_POINTAGE")), p->DATE_POINTAGE);
    // The moments keep their seconds (the usual date-time writer keeps minutes).
    for (const auto &[nom, moment] : {std::pair{QStringLiteral("TIME_DEBUT"), p->TIME_DEBUT},
                                      std::pair{QStringLiteral("TIME_FIN"), p->TIME_FIN}}) {
        TField &champ = q.FieldByName(nom);
        if (moment.IsZero())
            champ.Clear();
        else
            champ.SetAsDateTime(moment);
    }
    // The year of the collection that writes the row, not the item's.
    SetFieldIntegerAlways(q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")), AnneeScolaire);
    p->ANNEE_SCOLAIRE = AnneeScolaire;
}

TPersonnelPointeuse *TPersonnelsPointeuses::Add(TPersonnelPointeuse *record)
{
    TDistributor::Add(record);
    m_indexValide = false;
    return record;
}

bool TPersonnelsPointeuses::Save()
{
    m_indexValide = false;
    return TDistributor::Save();
}

TPersonnelPointeuse *TPersonnelsPointeuses::FindByPersonnelAndDate(int personnelId, TDateTime date) const
{
    for (TBaseObject *o : Items) {
        auto *p = static_cast<TPersonnelPointeuse *>(o);
        if (p->PERSONNEL_ID == personnelId && p->DATE_POINTAGE.Value() == date.Value() && !p->IsComplete())
            return p;
    }
    return nullptr;
}

void TPersonnelsPointeuses::ConstruitIndex() const
{
    m_parPersonnel.clear();
    for (TBaseObject *o : Items) {
        auto *p = static_cast<TPersonnelPointeuse *>(o);
        if (!p->IsCounted())
            continue;
        m_parPersonnel[p->PERSONNEL_ID].push_back(
            {p->DATE_POINTAGE.Value(), p->TIME_FIN.Value() - p->TIME_DEBUT.Value()});
    }
    // Stable: the pairs of one day keep the list's order, so that a sum
    // adds in the same order as a walk of the list would.
    for (auto &paires : m_parPersonnel)
        std::stable_sort(paires.begin(), paires.end(),
                         [](const Paire &a, const Paire &b) { return a.jour < b.jour; });
    m_indexValide = true;
    m_indexTaille = Count();
}

double TPersonnelsPointeuses::SumWorkedTime(int personnelId, TDateTime from, TDateTime to) const
{
    if (!m_indexValide || m_indexTaille != Count())
        ConstruitIndex();
    const auto it = m_parPersonnel.constFind(personnelId);
    if (it == m_parPersonnel.constEnd())
        return 0;
    const std::vector<Paire> &paires = *it;
    auto debut = std::lower_bound(paires.begin(), paires.end(), from.Value(),
                                  [](const Paire &p, double jour) { return p.jour < jour; });
    double total = 0;
    for (; debut != paires.end() && debut->jour <= to.Value(); ++debut)
        total += debut->duree;
    return total;
}

QString FormatDureeTravail(double days)
{
    // By hand: the recap formats one total per row.
    const qint64 secondes = std::llround(days * 86400.0);
    qint64 reste = secondes < 0 ? -secondes : secondes;
    char16_t texte[32];
    int fin = 32;
    for (int part = 0; part < 2; ++part) {
        const int v = int(reste % 60);
        reste /= 60;
        texte[--fin] = char16_t(u'0' + v % 10);
        texte[--fin] = char16_t(u'0' + v / 10);
        texte[--fin] = u':';
    }
    int chiffres = 0;
    do {
        texte[--fin] = char16_t(u'0' + reste % 10);
        reste /= 10;
        ++chiffres;
    } while (reste > 0);
    if (chiffres < 2)
        texte[--fin] = u'0';
    if (secondes < 0)
        texte[--fin] = u'-';
    return QString(reinterpret_cast<const QChar *>(texte + fin), 32 - fin);
}
