/*
 * Holds childcare presences, prices them against payments and produces the figures for the yearly
 * attestation. One pupil's collection loads its date window on construction; the all-pupils reader
 * reuses the same row handling with a query of its own. The kind of a presence is worked out from
 * the tariffs while loading, and that kind then supplies entry or exit times left empty. Sums and
 * filters work on the loaded items alone, so they see nothing outside the window. The lists they
 * fill point to the collection's own items.
 */
#include "childcare/Class_GarderieEleve.h"

#include "childcare/Class_GarderiePaiement.h"
#include "core/FieldFlags.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"

#include <QSet>
#include <cmath>

namespace {

// TYPE_PRESENCE of every childcare presence: the kind is found again from
// the tariffs, never stored.
constexpr int kTypePresenceGarderie = 1;

// Turns a day count into whole milliseconds, so 0.5 gives 43200000. Rounding lets two dates be
// compared for equality, or used as set keys, despite tiny floating-point differences.
qint64 GarderieEleveMs(TDateTime t)
{
    return std::llround(t.Value() * 86400000.0);
}

TDateTime GarderieEleveDebutAnnee(int annee)
{
    // 1 September of `annee` is only a date that picks the school year; the helper works out the
    // actual first day.
    return SchoolYearStartDate(TDateTime::EncodeDate(annee, 9, 1));
}

TDateTime GarderieEleveFinAnnee(int annee)
{
    return SchoolYearEndDate(TDateTime::EncodeDate(annee, 9, 1));
}

// The list's presences with debut <= DATE_RELEVE < apres, their total.
Currency GarderieEleveEntre(const QList<TBaseObject *> &items, TDateTime debut, TDateTime apres,
                            QList<TGarderieEleve *> &liste)
{
    liste.clear();
    Currency total;
    for (TBaseObject *o : items) {
        auto *p = static_cast<TGarderieEleve *>(o);
        if (p->DATE_RELEVE >= debut && p->DATE_RELEVE < apres) {
            liste.append(p);
            total += p->MONTANT;
        }
    }
    return total;
}

} // namespace

// Delegates to the next constructor with computed bounds, so the load happens once, there.
TGarderiesEleve::TGarderiesEleve(int eleveId, const QString &codeImplantation, TTarifsGarderie tarifs,
                                 int anneeScolaire, TDatabase *db)
    : TGarderiesEleve(eleveId, codeImplantation, std::move(tarifs), anneeScolaire,
                      GarderieEleveDebutAnnee(anneeScolaire), GarderieEleveFinAnnee(anneeScolaire), db)
{
}

TGarderiesEleve::TGarderiesEleve(int eleveId, const QString &codeImplantation, TTarifsGarderie tarifs,
                                 int anneeScolaire, TDateTime premierJour, TDateTime dernierJour, TDatabase *db)
    : TDistributor(false, db), EleveId(eleveId), CodeImplantation(codeImplantation), AnneeScolaire(anneeScolaire),
      m_tarifs(std::move(tarifs)), m_premierJour(DateOnly(premierJour)), m_dernierJour(DateOnly(dernierJour))
{
    Load();
}

// No Load here: during this constructor the derived SetSQL is not yet in force, so the one-pupil
// query would run. EleveId is -1, which makes Add and WriteItem leave each item's own pupil
// untouched. The last day stays unset, as this reader has no upper bound.
TGarderiesEleve::TGarderiesEleve(TousLesEleves, const QString &codeImplantation, TTarifsGarderie tarifs,
                                 TDateTime depuis, TDatabase *db)
    : TDistributor(true, db), EleveId(-1), CodeImplantation(codeImplantation), AnneeScolaire(SchoolYearOf(depuis)),
      m_tarifs(std::move(tarifs)), m_premierJour(DateOnly(depuis))
{
}

void TGarderiesEleve::SetSQL()
{
    // A presence written with a time of day on the last day still counts.
    SelectSQL = QStringLiteral("SELECT * FROM PRESENCES WHERE ELEVE_ID = :iEleve AND DATE_RELEVE >= :dDebut "
                               "AND DATE_RELEVE < :dApres ORDER BY DATE_RELEVE, PRESENCE_ID");
    KeyField = QStringLiteral("PRESENCE_ID");
    CounterName = QStringLiteral("PRESENCES");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    Query->ParamByName(QStringLiteral("dDebut")).SetAsDateTime(m_premierJour);
    // Midnight after the last day is the excluded bound: for a last day of 4 July, a row of 4 July
    // at 17:00 is read and one of 5 July is not.
    Query->ParamByName(QStringLiteral("dApres")).SetAsDateTime(m_dernierJour + 1);
}

// The kind is found again from today's tariffs; a missing time becomes the
// kind's bound, in memory only until the row is saved again.
void TGarderiesEleve::LoadItems()
{
    TQuery &q = *Query;
    const QString site = CodeImplantation;
    for (; !q.Eof(); q.Next()) {
        auto *p = new TGarderieEleve;
        Items.append(p);
        p->Id = q.FieldByName(QStringLiteral("PRESENCE_ID")).AsInteger();
        p->ELEVE_ID = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        p->DATE_RELEVE = q.FieldByName(QStringLiteral("DATE_RELEVE")).AsDateTime();
        p->HEURE_ENTREE = q.FieldByName(QStringLiteral("HEURE_ENTREE")).AsDateTime();
        p->HEURE_SORTIE = q.FieldByName(QStringLiteral("HEURE_SORTIE")).AsDateTime();
        const TField &montant = q.FieldByName(QStringLiteral("MONTANT"));
        p->MONTANT = montant.IsNull() ? Currency() : montant.AsCurrency();
        p->CODE_IMPLANTATION = q.FieldByName(QStringLiteral("CODE_IMPLANTATION")).AsString();
        p->CODE_USER = q.FieldByName(QStringLiteral("CODE_USER")).AsString();
        p->DATE_ENREGISTREMENT = q.FieldByName(QStringLiteral("DATE_ENREGISTREMENT")).AsDateTime();
        // The order matters: the kind is looked up with the times as stored, and only then can the
        // kind's own bounds replace a zero time.
        p->TypeGarderie = static_cast<std::uint8_t>(
            m_tarifs.FindKind(IsoDayOfWeek(p->DATE_RELEVE), site, p->HEURE_ENTREE, p->HEURE_SORTIE));
        if (p->HEURE_ENTREE.IsZero())
            p->HEURE_ENTREE = m_tarifs.GetEarliestStart(p->TypeGarderie, site);
        if (p->HEURE_SORTIE.IsZero())
            p->HEURE_SORTIE = m_tarifs.GetLatestEnd(p->TypeGarderie, site);
    }
}

void TGarderiesEleve::WriteItem(int index)
{
    TGarderieEleve *p = GetItem(index);
    TQuery &q = *Query;
    // A one-pupil collection imposes its pupil on the row whatever the item said; the all-pupils
    // reader does not.
    if (EleveId > 0)
        p->ELEVE_ID = EleveId;
    // Stamped on the item as well as the row, so memory and table agree after the write.
    p->DATE_ENREGISTREMENT = Clock::Now();
    q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(p->ELEVE_ID);
    q.FieldByName(QStringLiteral("TYPE_PRESENCE")).SetAsInteger(kTypePresenceGarderie);
    q.FieldByName(QStringLiteral("DATE_RELEVE")).SetAsDateTime(p->DATE_RELEVE);
    q.FieldByName(QStringLiteral("HEURE_ENTREE")).SetAsDateTime(p->HEURE_ENTREE);
    q.FieldByName(QStringLiteral("HEURE_SORTIE")).SetAsDateTime(p->HEURE_SORTIE);
    q.FieldByName(QStringLiteral("MONTANT")).SetAsCurrency(p->MONTANT);
    SetFieldText(q.FieldByName(QStringLiteral("CODE_IMPLANTATION")), p->CODE_IMPLANTATION);
    // Only the first 10 characters of the user code are stored; the item keeps the full text.
    SetFieldText(q.FieldByName(QStringLiteral("CODE_USER")), p->CODE_USER.left(10));
    q.FieldByName(QStringLiteral("DATE_ENREGISTREMENT")).SetAsDateTime(p->DATE_ENREGISTREMENT);
}

TGarderieEleve *TGarderiesEleve::FindById(int id) const
{
    return FindItemById<TGarderieEleve>(Items, id);
}

TGarderieEleve *TGarderiesEleve::Add(TGarderieEleve *item)
{
    // TypeGarderie must already be set on the item, since the default times are read from that
    // kind. Unlike in loading, the kind is not looked up here.
    if (item->HEURE_ENTREE.IsZero())
        item->HEURE_ENTREE = m_tarifs.GetEarliestStart(item->TypeGarderie, CodeImplantation);
    if (item->HEURE_SORTIE.IsZero())
        item->HEURE_SORTIE = m_tarifs.GetLatestEnd(item->TypeGarderie, CodeImplantation);
    // Set before the base Add, so the item already names its pupil when it is handed over.
    if (EleveId > 0)
        item->ELEVE_ID = EleveId;
    return static_cast<TGarderieEleve *>(TDistributor::Add(item));
}

void TGarderiesEleve::Delete(TGarderieEleve *item)
{
    TDistributor::Delete(item);
}

// A positive result is credit, a negative one is owed: payments of 50 and -10 against presences
// worth 30 leave 10. `eleveId` selects payments only, so it should be the pupil whose presences
// are loaded.
Currency TGarderiesEleve::Balance(const TGarderiesPaiements &paiements, int eleveId) const
{
    Currency solde;
    for (int i = 0; i < paiements.Count(); ++i)
        if (paiements.GetItem(i)->ELEVE_ID == eleveId)
            solde += paiements.GetItem(i)->MONTANT;
    for (int i = 0; i < Count(); ++i)
        solde -= GetItem(i)->MONTANT;
    return solde;
}

Currency TGarderiesEleve::PresencesOfMonth(int mois, QList<TGarderieEleve *> &liste) const
{
    // An invalid month still empties the list, so the caller never reads an earlier month's rows.
    if (mois < 1 || mois > 12) {
        liste.clear();
        return {};
    }
    // For school year 2024, month 3 falls in 2025 and month 9 in 2024.
    const int annee = mois <= 7 ? AnneeScolaire + 1 : AnneeScolaire;
    const TDateTime debut = TDateTime::EncodeDate(annee, mois, 1);
    // The excluded bound is the first of the next month, which for December is 1 January of the
    // following year. Month lengths and times of day then need no special handling.
    const TDateTime apres = mois == 12 ? TDateTime::EncodeDate(annee + 1, 1, 1)
                                       : TDateTime::EncodeDate(annee, mois + 1, 1);
    return GarderieEleveEntre(Items, debut, apres, liste);
}

// Both bounds are compared with their time, unlike the half-open month above: with `fin` at
// midnight on the 10th, a presence dated the 10th at 08:00 is left out.
Currency TGarderiesEleve::PresencesBetween(QList<TGarderieEleve *> &liste, TDateTime debut, TDateTime fin) const
{
    liste.clear();
    Currency total;
    for (int i = 0; i < Count(); ++i) {
        TGarderieEleve *p = GetItem(i);
        if (debut <= p->DATE_RELEVE && p->DATE_RELEVE <= fin) {
            liste.append(p);
            total += p->MONTANT;
        }
    }
    return total;
}

Currency TGarderiesEleve::FilterByKind(int typeGarderie, const QList<TGarderieEleve *> &source,
                                       QList<TGarderieEleve *> &liste)
{
    QList<TGarderieEleve *> resultat;
    Currency total;
    for (TGarderieEleve *p : source)
        if (p->TypeGarderie == typeGarderie) {
            resultat.append(p);
            total += p->MONTANT;
        }
    // The source may be the list itself.
    liste = resultat;
    return total;
}

bool TGarderiesEleve::ExistsPresence(int typeGarderie, TDateTime date) const
{
    // Compared in milliseconds, time included: a presence the same day at another time does not
    // match.
    const qint64 ms = GarderieEleveMs(date);
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->TypeGarderie == typeGarderie && GarderieEleveMs(GetItem(i)->DATE_RELEVE) == ms)
            return true;
    return false;
}

// The carry-over pair of the balances window is dated on the old year's
// last day and the new year's first: money moved, not paid.
Currency ChiffresAttestationGarderie(int anneeScolaire, const QList<TPresenceAttestation> &presences,
                                     const QList<TPaiementAttestation> &paiements, int anneeCivile, int moitie,
                                     int &nombreJours)
{
    // Set before the half is checked, so an unknown half returns zero days along with a zero
    // amount.
    nombreJours = 0;
    TDateTime debut, apres, report;
    const TDateTime septembre = TDateTime::EncodeDate(anneeScolaire, 9, 1);
    if (moitie == 1) {
        // For school year 2024, half 1 counts presences from 1 January 2025 up to and including
        // the school year's last day.
        debut = TDateTime::EncodeDate(anneeScolaire + 1, 1, 1);
        apres = SchoolYearEndDate(septembre) + 1;
        // The carry-over day comes from the calendar year: for 2025 it is the last day of the
        // school year begun in September 2024.
        report = SchoolYearEndDate(TDateTime::EncodeDate(anneeCivile - 1, 9, 1));
    } else if (moitie == 2) {
        debut = TDateTime(); // the rows start on the year's first day
        // Half 2 stops before 1 January: for school year 2024, a presence of 31 December 2024
        // counts and one of 1 January 2025 does not.
        apres = TDateTime::EncodeDate(anneeScolaire + 1, 1, 1);
        report = SchoolYearStartDate(TDateTime::EncodeDate(anneeCivile, 9, 1));
    } else {
        return {};
    }

    // Keyed by day without time, so morning and evening presences on one date count once. A day
    // whose presences all cost nothing is not counted.
    QSet<qint64> jours;
    for (const TPresenceAttestation &p : presences)
        if (p.Date >= debut && p.Date < apres && p.Montant > Currency())
            jours.insert(GarderieEleveMs(DateOnly(p.Date)));
    nombreJours = static_cast<int>(jours.size());

    const qint64 jourReport = GarderieEleveMs(DateOnly(report));
    Currency total;
    // The half does not narrow the payments to its months: any payment of the calendar year
    // counts. It only decides which day's carry-over is left out.
    for (const TPaiementAttestation &p : paiements) {
        if (p.Date.IsZero() || YearOf(p.Date) != anneeCivile)
            continue;
        // Only a transfer dated exactly on the carry-over day is dropped; on any other day a
        // transfer is added with its sign.
        if (p.Type == kPaiementGarderieTransfert && GarderieEleveMs(DateOnly(p.Date)) == jourReport)
            continue;
        total += p.Montant;
    }
    return total;
}

Currency TGarderiesEleve::AttestationFigures(const TGarderiesPaiements &paiements, int eleveId, int anneeCivile,
                                             int moitie, int &nombreJours) const
{
    // Copied into plain rows so that the shared rule can be applied without knowing the
    // collections. Payments are narrowed to the pupil here, because the rule itself has no pupil
    // to test.
    QList<TPresenceAttestation> presences;
    presences.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        presences.append({GetItem(i)->DATE_RELEVE, GetItem(i)->MONTANT});
    QList<TPaiementAttestation> siens;
    for (int i = 0; i < paiements.Count(); ++i) {
        const TGarderiesPaiement *p = paiements.GetItem(i);
        if (p->ELEVE_ID == eleveId)
            siens.append({p->DATE_PAIEMENT, p->MONTANT, p->TYPE_PAIEMENT});
    }
    return ChiffresAttestationGarderie(AnneeScolaire, presences, siens, anneeCivile, moitie, nombreJours);
}

// ---------------------------------------------------------------- every pupil

TAllGarderiesEleveByDate::TAllGarderiesEleveByDate(TTarifsGarderie tarifs, const QString &codeImplantation,
                                                   TDateTime depuis, TDatabase *db)
    : TGarderiesEleve(TousLesEleves{}, codeImplantation, std::move(tarifs), depuis, db)
{
    // Loading starts once this class's constructor body runs, when its own SetSQL is in force.
    Load();
}

// Replaces only the query: the rows still pass through the inherited LoadItems, which is why the
// column names and key must stay the same.
void TAllGarderiesEleveByDate::SetSQL()
{
    SelectSQL = QStringLiteral(
        "SELECT * FROM PRESENCES WHERE DATE_RELEVE >= :dDebut ORDER BY DATE_RELEVE, PRESENCE_ID");
    KeyField = QStringLiteral("PRESENCE_ID");
    CounterName = QStringLiteral("PRESENCES");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("dDebut")).SetAsDateTime(m_premierJour);
}
