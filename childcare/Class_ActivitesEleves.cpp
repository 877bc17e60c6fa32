/*
 * Links pupils to weekly activities and answers which activity a pupil attends on a given date.
 * Rows are loaded through the TDistributor hooks, and each one is tied by pointer to its activity
 * in the TActivites passed to the constructor. That collection must therefore be loaded first, and
 * FindForDay relies on those pointers for the dates.
 */
#include "childcare/Class_ActivitesEleves.h"

#include "childcare/Class_Activites.h"
#include "core/FieldFlags.h"
#include "core/base/DateRoutines.h"


namespace {

// Monday to Friday in ISO order: ParticipeLe indexes this table by weekday, so reordering it would
// change the answers. Loading and saving walk the same table.
const TMemberColumn<garderie::TActiviteEleve, bool> kActivitesElevesJours[] = {
    {"FLG_LUNDI", &garderie::TActiviteEleve::FLG_LUNDI},       {"FLG_MARDI", &garderie::TActiviteEleve::FLG_MARDI},
    {"FLG_MERCREDI", &garderie::TActiviteEleve::FLG_MERCREDI}, {"FLG_JEUDI", &garderie::TActiviteEleve::FLG_JEUDI},
    {"FLG_VENDREDI", &garderie::TActiviteEleve::FLG_VENDREDI},
};

} // namespace

bool garderie::TActiviteEleve::ParticipeLe(int jourIso) const
{
    if (jourIso < 1 || jourIso > 5)
        return false;
    // ISO days start at 1 and the table at 0: Thursday, day 4, reads entry 3, FLG_JEUDI.
    return this->*kActivitesElevesJours[jourIso - 1].member;
}

TActivitesEleves::TActivitesEleves(int anneeScolaire, TActivites *activites, TDatabase *db)
    : TDistributor(false, db), AnneeScolaire(anneeScolaire), m_activites(activites)
{
    Load();
}

void TActivitesEleves::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM ACTIVITES_ELEVES ORDER BY ACTIVITE_ELEVE_ID");
    KeyField = QStringLiteral("ACTIVITE_ELEVE_ID");
    CounterName = QStringLiteral("ACTIVITES_ELEVES");
}

void TActivitesEleves::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *e = new garderie::TActiviteEleve;
        Items.append(e);
        e->Id = q.FieldByName(QStringLiteral("ACTIVITE_ELEVE_ID")).AsInteger();
        e->ELEVE_ID = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        e->ACTIVITE_ID = q.FieldByName(QStringLiteral("ACTIVITE_ID")).AsInteger();
        for (const auto &c : kActivitesElevesJours)
            e->*c.member = FlagIsOne(q.FieldByName(QLatin1String(c.name)));
        // An activity missing from the collection leaves null here, and FindForDay then skips the
        // row.
        e->Activite = m_activites ? m_activites->FindById(e->ACTIVITE_ID) : nullptr;
    }
}

void TActivitesEleves::WriteItem(int index)
{
    const garderie::TActiviteEleve *e = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(e->ELEVE_ID);
    q.FieldByName(QStringLiteral("ACTIVITE_ID")).SetAsInteger(e->ACTIVITE_ID);
    for (const auto &c : kActivitesElevesJours)
        SetFlagOneOrNull(q.FieldByName(QLatin1String(c.name)), e->*c.member);
}

garderie::TActiviteEleve *TActivitesEleves::FindById(int id) const
{
    return FindItemById<garderie::TActiviteEleve>(Items, id);
}

garderie::TActiviteEleve *TActivitesEleves::Add(garderie::TActiviteEleve *item)
{
    // The pointer follows ACTIVITE_ID as it stands now; changing the id afterwards does not update
    // it.
    item->Activite = m_activites ? m_activites->FindById(item->ACTIVITE_ID) : nullptr;
    return static_cast<garderie::TActiviteEleve *>(TDistributor::Add(item));
}

void TActivitesEleves::Delete(garderie::TActiviteEleve *item)
{
    TDistributor::Delete(item);
}

garderie::TActiviteEleve *TActivitesEleves::FindForDay(int eleveId, garderie::TActivite *&activite, TDateTime date) const
{
    // Cleared before the search, so the caller never keeps an activity from an earlier call.
    activite = nullptr;
    const int jour = IsoDayOfWeek(date);
    const TDateTime jourSeul = DateOnly(date);
    for (int i = 0; i < Count(); ++i) {
        garderie::TActiviteEleve *e = GetItem(i);
        if (e->ELEVE_ID != eleveId || !e->Activite || !e->ParticipeLe(jour))
            continue;
        // Both end days count and times are dropped: an activity ending on 20 June still matches
        // 20 June at 15:30.
        if (DateOnly(e->Activite->DATE_DEBUT) <= jourSeul && jourSeul <= DateOnly(e->Activite->DATE_FIN)) {
            activite = e->Activite;
            return e;
        }
    }
    return nullptr;
}
