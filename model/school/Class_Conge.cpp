#include "model/school/Class_Conge.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"

#include <algorithm>
#include <cmath>

namespace {
// Days are compared whole: a time of day never hides a holiday.
double DayNumber(TDateTime value)
{
    return std::floor(value.Value());
}
} // namespace

TConges::TConges(int year) : AnneeScolaire(year)
{
    const TDateTime september = MakeDate(1, 9, year);
    DebutAnnee = SchoolYearStartDate(september);
    FinAnnee = SchoolYearEndDate(september);
    Load();
}

void TConges::SetSQL()
{
    const QString d1 = FormatDateSql(DebutAnnee);
    const QString d2 = FormatDateSql(FinAnnee);
    SelectSQL = QStringLiteral("SELECT * FROM CONGES WHERE ((DATE_DEBUT >=") + d1 +
                QStringLiteral(") AND (DATE_FIN <=") + d2 + QStringLiteral(")) OR ((DATE_DEBUT >=") + d1 +
                QStringLiteral(") AND (DATE_DEBUT <=") + d2 + QStringLiteral(") AND (DATE_FIN IS NULL))");
    KeyField = QStringLiteral("CONGE_ID");
    CounterName = QStringLiteral("CONGES");
}

void TConges::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TConge;
        Items.append(c);
        c->Id = Query->FieldByName(QStringLiteral("CONGE_ID")).AsInteger();
        c->DATE_DEBUT = Query->FieldByName(QStringLiteral("DATE_DEBUT")).AsDateTime();
        c->DATE_FIN = Query->FieldByName(QStringLiteral("DATE_FIN")).AsDateTime();
        c->LIBELLE = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        c->TYPE_ENSEIGNEMENT_CONCERNE =
            Query->FieldByName(QStringLiteral("TYPE_ENSEIGNEMENT_CONCERNE")).AsInteger();
        c->FLG_REPAS = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_REPAS")));
        c->AJOUT_MODULE_REPAS = FlagIsOne(Query->FieldByName(QStringLiteral("AJOUT_MODULE_REPAS")));
        Query->Next();
    }
}

void TConges::WriteItem(int index)
{
    const TConge *c = GetItem(index);
    SetFieldDate(Query->FieldByName(QStringLiteral("DATE_DEBUT")), c->DATE_DEBUT);
    SetFieldDate(Query->FieldByName(QStringLiteral("DATE_FIN")), c->DATE_FIN);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), c->LIBELLE);
    Query->FieldByName(QStringLiteral("TYPE_ENSEIGNEMENT_CONCERNE"))
        .SetAsInteger(c->TYPE_ENSEIGNEMENT_CONCERNE);
    SetFlagOneOrZero(Query->FieldByName(QStringLiteral("FLG_REPAS")), c->FLG_REPAS);
    SetFlagOneOrZero(Query->FieldByName(QStringLiteral("AJOUT_MODULE_REPAS")), c->AJOUT_MODULE_REPAS);
}

void TConges::VerifieDansAnnee(TDateTime debut, TDateTime fin) const
{
    if (IsHorsAnnee(debut) || (!fin.IsZero() && DayNumber(fin) > DayNumber(FinAnnee)))
        throw ECongeInvalid(
            QStringLiteral("Les dates de congés introduite se trouvent en dehors de l'année scolaire"));
}

TConge *TConges::Add(TConge *holiday)
{
    VerifieDansAnnee(holiday->DATE_DEBUT, holiday->DATE_FIN);
    TDistributor::Add(holiday);
    return holiday;
}

TConge *TConges::GetCongeParOrdre(int index) const
{
    QList<TConge *> ordered;
    for (TBaseObject *item : Items)
        ordered << static_cast<TConge *>(item);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TConge *a, const TConge *b) { return a->DATE_DEBUT < b->DATE_DEBUT; });
    return index >= 0 && index < ordered.size() ? ordered[index] : nullptr;
}

bool TConges::IsHorsAnnee(TDateTime date) const
{
    return DayNumber(date) < DayNumber(DebutAnnee) || DayNumber(date) > DayNumber(FinAnnee);
}

bool TConges::Covers(const TConge *holiday, TDateTime day) const
{
    const double d = DayNumber(day);
    const double first = DayNumber(holiday->DATE_DEBUT);
    if (holiday->DATE_FIN.IsZero())
        return d == first;
    return first <= d && d <= std::min(DayNumber(holiday->DATE_FIN), DayNumber(FinAnnee));
}

bool TConges::IsJourConge(TDateTime date) const
{
    for (TBaseObject *item : Items)
        if (Covers(static_cast<TConge *>(item), date))
            return true;
    return false;
}

bool TConges::IsJourNonScolaire(TDateTime date) const
{
    if (IsHorsAnnee(date))
        return true;
    for (TBaseObject *item : Items) {
        auto *c = static_cast<TConge *>(item);
        if (!c->AJOUT_MODULE_REPAS && Covers(c, date))
            return true;
    }
    return false;
}

bool TConges::IsJourCongeNiveau(int level, TDateTime date) const
{
    for (TBaseObject *item : Items) {
        auto *c = static_cast<TConge *>(item);
        if (c->AJOUT_MODULE_REPAS)
            continue;
        const bool concerned = c->TYPE_ENSEIGNEMENT_CONCERNE == kCongeTousNiveaux ||
                               (c->TYPE_ENSEIGNEMENT_CONCERNE == kCongeFondamental && level == 1) ||
                               (c->TYPE_ENSEIGNEMENT_CONCERNE == kCongeSecondaire && level == 0);
        if (concerned && Covers(c, date))
            return true;
    }
    return false;
}

bool TConges::IsCoursMercrediPM(const QString &site, const QString &classCode, const QString &subClass)
{
    if (!m_mercrediPM) {
        auto list = std::make_unique<QStringList>();
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT CLASSE_CODE, SOUS_CLASSE, IMPLANTATION FROM SOUSCLASSE WHERE "
                                   "ANNEE_SCOLAIRE = :sAnneeScolaire AND FLG_COURS_MERCRE_PM = 1"));
        q.ParamByName(QStringLiteral("sAnneeScolaire")).SetAsInteger(AnneeScolaire);
        q.Open();
        for (; !q.Eof(); q.Next())
            *list << q.FieldByName(QStringLiteral("IMPLANTATION")).AsString() + QLatin1Char('-') +
                         q.FieldByName(QStringLiteral("CLASSE_CODE")).AsString() + QLatin1Char('-') +
                         q.FieldByName(QStringLiteral("SOUS_CLASSE")).AsString();
        m_mercrediPM = std::move(list);
    }
    return m_mercrediPM->contains(site + QLatin1Char('-') + classCode + QLatin1Char('-') + subClass);
}
