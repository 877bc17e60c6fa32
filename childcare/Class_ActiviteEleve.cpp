/*
 * Holds the pupils attached to outings, either taking part or kept at study, and answers who is on
 * which outing. The table is read by outing identifier, not by year, so the constructor first
 * finds the year's smallest identifier and SetSQL uses it as the lower bound. Most lookups walk
 * the loaded rows, while GetAutresActivites queries the database and so does not see unsaved
 * changes. The optional list of outings saves a query and lets DroitEcriture recognise a teacher's
 * own rows; it is kept as a plain pointer and must outlive this object.
 */
#include "childcare/Class_ActiviteEleve.h"

#include "childcare/Class_Activite.h"
#include "core/FieldFlags.h"

namespace {

int AeLitEntier(const TField &f)
{
    return f.IsNull() ? 0 : f.AsInteger();
}

} // namespace

TAllActiviteEleve::TAllActiviteEleve(int annee, TDatabase *db, const TAllActivite *activites)
    : TDistributor(false, db), Annee(annee), m_activites(activites)
{
    // Must come before Load, since SetSQL binds m_premiere as the lower bound.
    m_premiere = PremiereActiviteDeLAnnee();
    Load();
}

int TAllActiviteEleve::PremiereActiviteDeLAnnee() const
{
    // The year's list, when given, holds exactly the year's rows: no second
    // read for the windows that have it.
    if (m_activites && m_activites->Annee == Annee) {
        // 0 means none found yet. Outings removed from the list count as well, so their pupil rows
        // stay in range: with 120 in the list and 118 deleted, the result is 118. Those without an
        // identifier above 0 are skipped.
        int premiere = 0;
        for (const QList<TBaseObject *> *l : {&m_activites->Items, &m_activites->Deleted})
            for (const TBaseObject *o : *l)
                if (o->Id > 0 && (premiere == 0 || o->Id < premiere))
                    premiere = o->Id;
        return premiere;
    }
    TQuery q(Query->Database());
    q.SQL().Add(QStringLiteral("SELECT MIN(ACTIVITE_ID) FROM ACTIVITE WHERE ANNEE_ACTIVITE = :iAnnee"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
    q.Open();
    // MIN gives one row even when the year has no outing, with NULL in it, so it is the NULL test
    // that turns this case into 0.
    return q.Eof() ? 0 : AeLitEntier(q.Fields(0));
}

void TAllActiviteEleve::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT ACTIVITE_ELEVE_ID, ELEVE_ID, ACTIVITE_ID, FLG_ETUDE FROM ACTIVITE_ELEVE "
                               "WHERE ACTIVITE_ID >= :iPremiere ORDER BY ACTIVITE_ELEVE_ID");
    KeyField = QStringLiteral("ACTIVITE_ELEVE_ID");
    CounterName = QStringLiteral("ACTIVITE_ELEVE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iPremiere")).SetAsInteger(m_premiere);
}

void TAllActiviteEleve::LoadItems()
{
    TQuery &q = *Query;
    TField &id = q.FieldByName(QStringLiteral("ACTIVITE_ELEVE_ID"));
    TField &eleve = q.FieldByName(QStringLiteral("ELEVE_ID"));
    TField &activite = q.FieldByName(QStringLiteral("ACTIVITE_ID"));
    TField &etude = q.FieldByName(QStringLiteral("FLG_ETUDE"));
    // A history holds thousands of rows: read as integers (NULL gives 0),
    // the flag true only for 1, without the text conversions of the general
    // readers.
    Items.reserve(Items.size() + q.RecordCount());
    for (; !q.Eof(); q.Next()) {
        auto *e = new TActiviteEleve;
        Items.append(e);
        e->Id = id.AsInteger();
        e->ELEVE_ID = eleve.AsInteger();
        e->ACTIVITE_ID = activite.AsInteger();
        e->FLG_ETUDE = etude.AsInteger() == 1;
    }
}

// The study flag is written as 0 rather than left NULL, which matters to GetAutresActivites: its
// FLG_ETUDE = 0 test does not match a NULL.
void TAllActiviteEleve::WriteItem(int index)
{
    const TActiviteEleve *e = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(e->ELEVE_ID);
    q.FieldByName(QStringLiteral("ACTIVITE_ID")).SetAsInteger(e->ACTIVITE_ID);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_ETUDE")), e->FLG_ETUDE);
}

std::optional<TDroitEcriture> TAllActiviteEleve::DroitEcriture() const
{
    TDroitEcriture droit{.Module = ModuleDroit::Activite};
    if (!m_activites)
        return droit;
    // The pupils of a teacher's own requests are his to write.
    int organisateur = 0;
    bool siennes = true;
    auto regarde = [&](const TBaseObject *o) {
        // An outing absent from the list, such as one of a later year, counts as organiser 0. One
        // such row among the changes is enough to fall back to the general right.
        const TActivite *a = m_activites->FindById(static_cast<const TActiviteEleve *>(o)->ACTIVITE_ID);
        const int prof = a ? a->ORGANISATEUR_ID : 0;
        siennes = siennes && prof > 0 && (organisateur == 0 || organisateur == prof);
        organisateur = prof;
    };
    for (const TBaseObject *o : Items)
        if (o->State != osNoChange)
            regarde(o);
    for (const TBaseObject *o : Deleted)
        regarde(o);
    if (siennes)
        droit.Professeur = organisateur;
    return droit;
}

TActiviteEleve *TAllActiviteEleve::Add(TActiviteEleve *item)
{
    return static_cast<TActiviteEleve *>(TDistributor::Add(item));
}

void TAllActiviteEleve::Delete(TActiviteEleve *item)
{
    TDistributor::Delete(item);
}

namespace {

// Serves both public lists: the flag splits an outing's rows so that each falls in exactly one of
// them. The pointers still belong to the collection.
int AeLignes(const TAllActiviteEleve &tous, int activiteId, bool etude, QList<TActiviteEleve *> &liste)
{
    liste.clear();
    for (int i = 0; i < tous.Count(); ++i) {
        TActiviteEleve *e = tous.GetItem(i);
        if (e->ACTIVITE_ID == activiteId && e->FLG_ETUDE == etude)
            liste.append(e);
    }
    return static_cast<int>(liste.size());
}

} // namespace

int TAllActiviteEleve::GetParticipants(int activiteId, QList<TActiviteEleve *> &liste) const
{
    return AeLignes(*this, activiteId, false, liste);
}

int TAllActiviteEleve::GetEtudes(int activiteId, QList<TActiviteEleve *> &liste) const
{
    return AeLignes(*this, activiteId, true, liste);
}

// Participants and study rows share a list, so callers must test FLG_ETUDE themselves. Rows 7, 9,
// 7 by outing give two entries, 7 with two rows and 9 with one.
QHash<int, QList<TActiviteEleve *>> TAllActiviteEleve::GroupeParActivite() const
{
    QHash<int, QList<TActiviteEleve *>> r;
    for (int i = 0; i < Count(); ++i)
        r[GetItem(i)->ACTIVITE_ID].append(GetItem(i));
    return r;
}

// The flag is part of the search, so a pupil's participation and study rows on the same outing are
// told apart.
TActiviteEleve *TAllActiviteEleve::Find(int eleveId, int activiteId, bool etude) const
{
    for (int i = 0; i < Count(); ++i) {
        TActiviteEleve *e = GetItem(i);
        if (e->ELEVE_ID == eleveId && e->ACTIVITE_ID == activiteId && e->FLG_ETUDE == etude)
            return e;
    }
    return nullptr;
}

bool TAllActiviteEleve::GetAutresActivites(int activiteId, const QList<int> &eleves, QStringList *resultat) const
{
    // Without pupils the IN list would be empty, which is not valid SQL. The result list is left
    // untouched.
    if (eleves.isEmpty() || !resultat)
        return false;
    // Bound in slices: the servers cap the parameters of one statement.
    constexpr qsizetype kTranche = 500;
    // The same outing can come back from several slices, and DISTINCT works only within one
    // statement, so this list keeps it from being added twice. Entries already in resultat before
    // the call are not compared.
    QList<int> vus;
    for (qsizetype debut = 0; debut < eleves.size(); debut += kTranche) {
        // With 1200 pupils the slices are 0 to 499, 500 to 999 and 1000 to 1199. Parameter names
        // start again at iEleve0 in each, because each slice has its own query.
        const qsizetype fin = std::min(eleves.size(), debut + kTranche);
        QStringList noms;
        for (qsizetype i = debut; i < fin; ++i)
            noms << QStringLiteral(":iEleve%1").arg(i - debut);
        TQuery q(Query->Database());
        q.SQL().Add(QStringLiteral("SELECT DISTINCT ACTIVITE_ELEVE.ACTIVITE_ID FROM ACTIVITE_ELEVE, ACTIVITE "
                                   "WHERE ACTIVITE_ELEVE.ACTIVITE_ID = ACTIVITE.ACTIVITE_ID AND ELEVE_ID IN (%1) "
                                   "AND ACTIVITE_ELEVE.ACTIVITE_ID <> :iActivite AND ANNEE_ACTIVITE = :iAnnee "
                                   "AND FLG_ETUDE = 0 ORDER BY ACTIVITE_ELEVE.ACTIVITE_ID")
                        .arg(noms.join(QLatin1Char(','))));
        for (qsizetype i = debut; i < fin; ++i)
            q.ParamByName(QStringLiteral("iEleve%1").arg(i - debut)).SetAsInteger(eleves[i]);
        q.ParamByName(QStringLiteral("iActivite")).SetAsInteger(activiteId);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const int id = q.Fields(0).AsInteger();
            if (!vus.contains(id)) {
                vus.append(id);
                resultat->append(QString::number(id));
            }
        }
    }
    return false;
}

void TAllActiviteEleve::SupprimeActivite(int activiteId)
{
    // Goes from the last row to the first, so that a deletion does not move rows still to be
    // visited. Participants and study rows both go.
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->ACTIVITE_ID == activiteId)
            Delete(GetItem(i));
}
