#include "model/school/Class_PeriodeCours.h"

#include "core/Droits.h"
#include "core/TBaseClasse.h"
#include "core/base/DateParsing.h"
#include "core/base/Messages.h"

namespace {
constexpr int kMinutesPerDay = 24 * 60;

int MinutesOfDay(TDateTime time)
{
    const QTime t = time.ToTime();
    return t.hour() * 60 + t.minute();
}

// A stored start time that is no time is an error, not period 0.
int MinutesOfText(const QString &text)
{
    const TDateTime invalid(-1.0);
    const TDateTime time = StrToTimeDefault(text, invalid);
    if (time == invalid)
        throw EConvertError(QStringLiteral("'%1' n'est pas une heure correcte").arg(text));
    return MinutesOfDay(time);
}

QString HourMinuteText(TDateTime time)
{
    return time.ToTime().toString(QStringLiteral("hh:mm"));
}
} // namespace

TPeriodeCours::TPeriodeCours()
{
    try {
        m_query = std::make_unique<TQueryInternal>();
        m_query->SQL().Add(QStringLiteral("SELECT PERIODE, HEURE FROM PERIODE_COURS order by PERIODE"));
        m_query->Open();
        for (; !m_query->Eof(); m_query->Next())
            Heures << m_query->FieldByName(QStringLiteral("HEURE")).AsString();
        Count = static_cast<int>(Heures.size());
    } catch (const Exception &) {
        Heures.clear();
        Count = 0;
    }
}

TPeriodeCours::~TPeriodeCours() = default;

int TPeriodeCours::StartMinutes(int index) const
{
    return MinutesOfText(Heures.at(index));
}

int TPeriodeCours::GetPeriodeCourante(TDateTime time) const
{
    const int now = MinutesOfDay(time);
    int current = 0;
    for (int i = 0; i < Heures.size(); ++i)
        if (StartMinutes(i) <= now)
            current = i + 1;
    return current;
}

TDateTime TPeriodeCours::GetHeureDebut(int index) const
{
    if (index < 0 || index >= Heures.size())
        return TDateTime();
    const int m = StartMinutes(index);
    return TDateTime::EncodeTime(m / 60, m % 60, 0);
}

bool TPeriodeCours::IsHeureValide(int period, TDateTime time) const
{
    const int t = MinutesOfDay(time);
    if (period < 1 || period > Count + 1)
        return false;
    if (period == Count + 1)
        return Count == 0 || t > StartMinutes(Count - 1);
    const int lower = period == 1 ? t - kMinutesPerDay : StartMinutes(period - 2);
    const int upper = period == Count ? t + kMinutesPerDay : StartMinutes(period);
    return lower < t && t < upper;
}

bool TPeriodeCours::SetHeure(int period, TDateTime time)
{
    if (!IsHeureValide(period, time))
        return false;
    ExigeDroit(kDroitParametresEcole);
    if (!m_query || !m_query->Active() || !m_query->Locate(QStringLiteral("PERIODE"), period))
        return true;
    const QString text = HourMinuteText(time);
    try {
        m_query->Edit();
        m_query->FieldByName(QStringLiteral("HEURE")).SetAsString(text);
        m_query->Post();
    } catch (const Exception &e) {
        m_query->Cancel();
        ShowError(QStringLiteral("Erreur durant la modification d'une période") + QLatin1Char('\n') +
                  e.Message());
        return false;
    }
    if (period - 1 < Heures.size())
        Heures[period - 1] = text;
    return true;
}

bool TPeriodeCours::AjoutePeriode(TDateTime time)
{
    if (!IsHeureValide(Count + 1, time))
        return false;
    ExigeDroit(kDroitParametresEcole);
    if (!m_query || !m_query->Active())
        return false;
    const QString text = HourMinuteText(time);
    try {
        m_query->Append();
        m_query->FieldByName(QStringLiteral("PERIODE")).SetAsInteger(Count + 1);
        m_query->FieldByName(QStringLiteral("HEURE")).SetAsString(text);
        m_query->Post();
    } catch (const Exception &e) {
        m_query->Cancel();
        ShowError(QStringLiteral("Erreur durant l'ajout d'une période") + QLatin1Char('\n') + e.Message());
        return false;
    }
    Heures << text;
    Count = static_cast<int>(Heures.size());
    return true;
}

bool TPeriodeCours::SupprimeDernierePeriode()
{
    if (Count == 0)
        return false;
    ExigeDroit(kDroitParametresEcole);
    if (!m_query || !m_query->Active() || !m_query->Locate(QStringLiteral("PERIODE"), Count))
        return false;
    try {
        m_query->Delete();
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Erreur durant la suppression d'une période") + QLatin1Char('\n') +
                  e.Message());
        return false;
    }
    Heures.removeLast();
    Count = static_cast<int>(Heures.size());
    return true;
}
