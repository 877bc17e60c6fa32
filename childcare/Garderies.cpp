// The childcare slots of the school year, of its pupils and of the year's
// childcare holder.

#include "childcare/Class_Activites.h"
#include "childcare/Class_ActivitesEleves.h"
#include "childcare/Class_GarderieEleve.h"
#include "childcare/Class_GarderieEleveSupprimer.h"
#include "childcare/Class_GarderiePaiement.h"
#include "childcare/Class_TypeGarderie.h"
#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QSet>
#include <map>

namespace {

// The afternoon presences of [debut, fin] (days) as (day, pupil), site and
// level through the pupil's study row of the year. Weekday and hour are
// read here rather than by the server: both dialects then agree on them.
struct GarderiesPresenceLue
{
    // The day without its time, so that it can serve as a grouping key.
    TDateTime Jour;
    int EleveId;
    bool Mercredi;
};

// Site and level are optional filters applied by the query; an empty string leaves the filter out.
// The afternoon test is made afterwards on the rows read.
QList<GarderiesPresenceLue> GarderiesPresencesApresMidi(int annee, const QString &site, const QString &niveau,
                                                        TDateTime debut, TDateTime fin)
{
    QString sql = QStringLiteral("SELECT P.ELEVE_ID, P.DATE_RELEVE, P.HEURE_SORTIE FROM PRESENCES P "
                                 "WHERE P.TYPE_PRESENCE = 1 AND P.DATE_RELEVE >= :dDebut AND P.DATE_RELEVE < :dApres");
    if (!site.isEmpty() || !niveau.isEmpty()) {
        // EXISTS rather than a join: a pupil with two matching study rows in the year still yields
        // each presence once. Site and level sit in the same subquery, so one study row must
        // satisfy both.
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM ETUDES E WHERE E.ELEVE_ID = P.ELEVE_ID "
                              "AND E.ANNEE_SCOLAIRE = :iAnnee");
        if (!site.isEmpty())
            sql += QStringLiteral(" AND E.CODE_IMPLANTATION = :sSite");
        if (!niveau.isEmpty())
            sql += QStringLiteral(" AND E.CLASSE_CODE LIKE :sNiveau");
        sql += QLatin1Char(')');
    }
    sql += QStringLiteral(" ORDER BY P.DATE_RELEVE, P.ELEVE_ID");
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(debut));
    // The upper bound is the day after fin, excluded: for a period ending on 31 March the test is
    // before 1 April, which keeps the presences of the 31st whatever their time.
    q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(DateOnly(fin) + 1);
    // The parameters are bound under the same conditions that added them to the text; the two sets
    // of tests must change together.
    if (!site.isEmpty() || !niveau.isEmpty())
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    if (!site.isEmpty())
        q.ParamByName(QStringLiteral("sSite")).SetAsString(site);
    if (!niveau.isEmpty())
        q.ParamByName(QStringLiteral("sNiveau")).SetAsString(niveau + QLatin1Char('%'));
    q.Open();

    QList<GarderiesPresenceLue> lues;
    for (; !q.Eof(); q.Next()) {
        const TDateTime jour = DateOnly(q.Fields(1).AsDateTime());
        const bool mercredi = IsoDayOfWeek(jour) == 3;
        // Whole hours are compared, so minutes do not count: a departure at 14:59 gives 14 and is
        // left out, one at 15:00 is kept. On Wednesday 11:59 is left out and 12:00 kept.
        const int heure = q.Fields(2).AsDateTime().ToTime().hour();
        // Gone after 14 h (after 11 h on Wednesday, a half day): the
        // afternoon childcare.
        if (heure > (mercredi ? 11 : 14))
            lues.append({jour, q.Fields(0).AsInteger(), mercredi});
    }
    return lues;
}

} // namespace

// ---------------------------------------------------------------- the holder

TTypesGarderies *TGarderies::GetTypesGarderies()
{
    return m_tarifs.GetOrCreate<TTypesGarderies>([] { return std::make_unique<TTypesGarderies>(); });
}

TGarderiesPaiements *TGarderies::GetPaiements()
{
    return m_paiements.GetOrCreate<TGarderiesPaiements>(
        [this] { return std::make_unique<TGarderiesPaiements>(AnneeScolaire); });
}

// Returns the number of days that have at least one afternoon presence, not the number of
// presences. Days without any are absent from jours rather than listed with 0.
int TGarderies::CountPresencesByDay(QList<TPresencesJourGarderie> &jours, const QString &codeImplantation,
                                    TDateTime debut, TDateTime fin)
{
    jours.clear();
    // The map keeps the days in ascending order, and the set counts a pupil once a day even when
    // he has two presences on it.
    std::map<double, QSet<int>> parJour;
    for (const GarderiesPresenceLue &p : GarderiesPresencesApresMidi(AnneeScolaire, codeImplantation.trimmed(),
                                                                     QString(), debut, fin))
        parJour[p.Jour.Value()].insert(p.EleveId);
    for (const auto &[jour, eleves] : parJour)
        jours.append({TDateTime(jour), static_cast<int>(eleves.size())});
    return static_cast<int>(jours.size());
}

// Counts different pupils over the whole period, Wednesdays left out: a pupil present on ten days
// counts once, and one who came on Wednesdays alone does not count.
int TGarderies::CountPupilsByLevel(int niveau, const QString &codeImplantation, TDateTime debut, TDateTime fin)
{
    if (niveau != 1 && niveau != 2)
        return 0;
    // The prefix is matched against the start of the class code, M for level 1 and P for level 2;
    // another level has returned 0 before any query.
    const QString prefixe = niveau == 1 ? QStringLiteral("M") : QStringLiteral("P");
    QSet<int> eleves;
    for (const GarderiesPresenceLue &p :
         GarderiesPresencesApresMidi(AnneeScolaire, codeImplantation.trimmed(), prefixe, debut, fin))
        if (!p.Mercredi)
            eleves.insert(p.EleveId);
    return static_cast<int>(eleves.size());
}

// ---------------------------------------------------------------- the pupil

// The site of the pupil's study row and the year's own bounds, so that the
// window's balance is the one GetSoldeGarderie reads.
TGarderiesEleve *TEleve::GetGarderies()
{
    return Cache.Slot(TCacheEleve::Garderies).GetOrCreate<TGarderiesEleve>([this] {
        // Trimmed here, so spaces around the stored site code do not reach the slots' holder.
        const QString site = GetEtude().CODE_IMPLANTATION.trimmed();
        if (Ecole)
            return std::make_unique<TGarderiesEleve>(ELEVE_ID, site,
                                                     Ecole->GetGarderies()->GetTypesGarderies()->Tarifs(),
                                                     AnneeScolaire, Ecole->GetDateDebutAnnee(),
                                                     Ecole->GetDateFinAnnee());
        // A pupil without a school object has no shared tariffs or year bounds to borrow: the
        // tariffs are loaded for this call and the bounds are left to the constructor.
        return std::make_unique<TGarderiesEleve>(ELEVE_ID, site, TTypesGarderies().Tarifs(), AnneeScolaire);
    });
}

// ---------------------------------------------------------------- the year

TActivites *TEcole::GetActivites()
{
    return Cache(TCacheEcole::Activites).GetOrCreate<TActivites>([this] {
        return std::make_unique<TActivites>(AnneeScolaire);
    });
}

TActivitesEleves *TEcole::GetActivitesEleves()
{
    return Cache(TCacheEcole::ActivitesEleves).GetOrCreate<TActivitesEleves>([this] {
        // Built on the year's own list of activities, which this call creates first if need be.
        return std::make_unique<TActivitesEleves>(AnneeScolaire, GetActivites());
    });
}

TGarderieSupprimer *TEcole::GetGarderieSupprimer()
{
    // The deletions of the last 90 days.
    return Cache(TCacheEcole::GarderieSupprimer).GetOrCreate<TGarderieSupprimer>([] {
        // Dates count in days, hence 90.0. The limit is computed when the object is made, so it
        // does not move forward while that object is kept.
        return std::make_unique<TGarderieSupprimer>(Clock::Now() - 90.0);
    });
}
