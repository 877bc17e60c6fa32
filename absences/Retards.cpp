/*
 * Lists, counts and totals late arrivals, which are absence rows of TYPE_ABSENCE 2, and derives
 * from them the level a pupil has reached and the discipline record to propose. The SQL for the
 * period, the day bounds and the "unjustified" condition are shared helpers, so lists, totals and
 * counts follow the same rules. TRetard serves the list and totals of a period, and
 * ChargeDetailRetards and ChargeTotalRetards filter and sort them for display.
 * GetElevesNiveauRetard finds who has reached a new level, and PrepareFaitRetard fills the request
 * for one pupil. Pupils are resolved through the school, which drops rows of pupils it does not
 * know.
 */
#include "absences/Retards.h"

#include "core/TBaseClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// A past year is read from the archive table; a null school falls back to the current one.
const char *TableRetards(const TEcole *ecole)
{
    return ecole && ecole->AnneePassee ? "ARCHIVES_ABSENCES" : "ABSENCES";
}

const char *TableFaitsRetards(const TEcole *ecole)
{
    return ecole && ecole->AnneePassee ? "ARCHIVES_FAIT_DISCIPLINE" : "FAIT_DISCIPLINE";
}

// Days are compared as [first day, day after the last): a row holding a time
// of day is still of its day.
void LieJoursRetards(TQuery &q, TDateTime from, TDateTime to)
{
    // From the 3rd to the 5th binds the 3rd and the 6th at midnight, so a row of the 5th at 14:30
    // is included and one of the 6th is not. Both parameters must already be in the statement when
    // this is called.
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(from));
    q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(DateOnly(to) + 1);
}

// Ends inside the WHERE clause, so callers can append further " AND ..." conditions, and must then
// bind the days with LieJoursRetards. The alias A is part of the contract.
QString SelectionRetards(const TEcole *ecole)
{
    return QStringLiteral(" FROM ") + QLatin1String(TableRetards(ecole)) +
           QStringLiteral(" A WHERE A.TYPE_ABSENCE = 2 AND A.DATE_ABS >= :dDebut AND A.DATE_ABS < :dFin");
}

// resp1 comes from TEL_DOMICILE and resp2 from RESPONSABLE2_TELEPHONE1; both stay empty for a
// pupil without an address row.
struct TTelephonesRetard
{
    QString resp1, resp2;
};

// The phones of the pupils listed, in one statement over the addresses: a
// second pass over the period's marks would cost as much as the list itself.
QHash<int, TTelephonesRetard> TelephonesRetards(const QSet<int> &eleves)
{
    QHash<int, TTelephonesRetard> tels;
    // With nobody to look up, the read of the whole address table is avoided.
    if (eleves.isEmpty())
        return tels;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT AD.ELEVE_ID, AD.TEL_DOMICILE, AD.RESPONSABLE2_TELEPHONE1 FROM ADRESSE AD"));
    q.Open();
    TField &fId = q.FieldByName(QStringLiteral("ELEVE_ID"));
    TField &fTel1 = q.FieldByName(QStringLiteral("TEL_DOMICILE"));
    TField &fTel2 = q.FieldByName(QStringLiteral("RESPONSABLE2_TELEPHONE1"));
    for (q.First(); !q.Eof(); q.Next()) {
        const int id = fId.AsInteger();
        // When a pupil has several address rows, the first one met is kept.
        if (eleves.contains(id) && !tels.contains(id))
            tels.insert(id, {fTel1.AsString(), fTel2.AsString()});
    }
    return tels;
}

// Counts rows, not days: two late marks on the same day count as two.
int CompteRetardsInjustifies(const TEcole *ecole, int eleveId, TDateTime from, TDateTime to)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) AS NB") + SelectionRetards(ecole) +
                QStringLiteral(" AND A.ELEVE_ID = :iEleve AND ") +
                ConditionRetardInjustifie(QStringLiteral("A")));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    LieJoursRetards(q, from, to);
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("NB")).AsInteger();
}

// Built at first use and kept for the whole run; the setter and the getter below both work on this
// one instance.
TAttributionSanctionRetard &AttributionRetard()
{
    static TAttributionSanctionRetard a;
    return a;
}

} // namespace

// A mark without a justification matches nothing in the subquery, so it counts as unjustified, as
// does one whose justification type has VALIDE other than 1. The alias is inserted as it stands
// and must name the absence table of the enclosing query.
QString ConditionRetardInjustifie(const QString &alias)
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM JUSTIFICATIFS JR INNER JOIN TYPE_JUSTIF TR ON "
                          "TR.TYPE_JUSTIF_ID = JR.TYPE_JUSTIF_ID WHERE JR.JUSTIF_ID = ") +
           alias + QStringLiteral(".JUSTIF_ID AND TR.VALIDE = 1)");
}

// Both ends must fall in the school year. Since a null school also gives false, callers can use
// m_ecole freely after a true answer.
bool TRetard::DansAnnee(TDateTime from, TDateTime to) const
{
    return m_ecole && m_ecole->IsDateDansAnnee(DateOnly(from)) && m_ecole->IsDateDansAnnee(DateOnly(to));
}

// Null means dates outside the year or a database error, whereas a period without marks gives an
// empty vector. The result points to the member itself, so the next call on the same object
// empties it and ends the validity of pointers to its lines.
const std::vector<TLigneRetard> *TRetard::GetListeRetards(TDateTime from, TDateTime to)
{
    m_lignes.clear();
    if (!DansAnnee(from, to))
        return nullptr;
    try {
        // Each row carries its own JUSTIFIE flag, worked out by the server with the same condition
        // as the totals, so a single read serves both kinds.
        TQueryInternal q;
        q.SetRequestLive(false);
        // Rows without arrival time first on both servers.
        q.SQL().Add(QStringLiteral("SELECT A.ELEVE_ID, A.DATE_ABS, A.HEURE, A.HEURE_RETARD, CASE WHEN ") +
                    ConditionRetardInjustifie(QStringLiteral("A")) +
                    QStringLiteral(" THEN 0 ELSE 1 END AS JUSTIFIE") + SelectionRetards(m_ecole));
        q.SQL().Add(QStringLiteral("ORDER BY A.DATE_ABS, CASE WHEN A.HEURE_RETARD IS NULL THEN 0 ELSE 1 END, "
                                   "A.HEURE_RETARD, A.HEURE, A.ELEVE_ID"));
        LieJoursRetards(q, from, to);
        q.Open();
        TField &fEleve = q.FieldByName(QStringLiteral("ELEVE_ID"));
        TField &fDate = q.FieldByName(QStringLiteral("DATE_ABS"));
        TField &fHeure = q.FieldByName(QStringLiteral("HEURE"));
        TField &fRetard = q.FieldByName(QStringLiteral("HEURE_RETARD"));
        TField &fJustifie = q.FieldByName(QStringLiteral("JUSTIFIE"));
        m_lignes.reserve(q.RecordCount());
        for (q.First(); !q.Eof(); q.Next()) {
            TEleve *eleve = m_ecole->GetEleveById(fEleve.AsInteger());
            if (!eleve)
                continue;
            TLigneRetard l;
            l.EleveId = eleve->ELEVE_ID;
            l.Eleve = eleve;
            l.Nom = eleve->GetNomMajuscule();
            l.Prenom = eleve->PRENOM;
            l.Date = DateOnly(fDate.AsDateTime());
            // A zero TDateTime stands for an arrival time that was not recorded.
            l.HeureRetard = fRetard.IsNull() ? TDateTime() : fRetard.AsDateTime();
            l.Periode = fHeure.AsInteger();
            l.Classe = eleve->Classe ? eleve->Classe->GetLibelle() : QString();
            l.Justifie = fJustifie.AsInteger() == 1;
            m_lignes.push_back(std::move(l));
        }
        // Identifiers are gathered once the list is complete, so the phones take one more read
        // however many lines there are; a pupil late five times is looked up as one identifier.
        QSet<int> ids;
        for (const TLigneRetard &l : m_lignes)
            ids.insert(l.EleveId);
        const QHash<int, TTelephonesRetard> tels = TelephonesRetards(ids);
        for (TLigneRetard &l : m_lignes) {
            const TTelephonesRetard t = tels.value(l.EleveId);
            l.TelResp1 = t.resp1;
            l.TelResp2 = t.resp2;
        }
    } catch (const EDatabaseError &) {
        // The error may come after some rows were stored, so the partial list is dropped rather
        // than left in the member.
        m_lignes.clear();
        return nullptr;
    }
    return &m_lignes;
}

// Returns the number of pupils, not of late marks. Database errors go through to the caller here,
// unlike in GetListeRetards, and 0 covers both a refused period and one without unjustified marks.
int TRetard::GetTotauxInjustifies(std::vector<TTotalRetard> &liste, TDateTime from, TDateTime to)
{
    liste.clear();
    if (!DansAnnee(from, to))
        return 0;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT A.ELEVE_ID, COUNT(*) AS NB") + SelectionRetards(m_ecole) +
                QStringLiteral(" AND ") + ConditionRetardInjustifie(QStringLiteral("A")));
    q.SQL().Add(QStringLiteral("GROUP BY A.ELEVE_ID ORDER BY A.ELEVE_ID"));
    LieJoursRetards(q, from, to);
    q.Open();
    // Unknown pupils are dropped at this point, which is why the loops below can use t.Eleve
    // without a test.
    for (q.First(); !q.Eof(); q.Next())
        if (TEleve *eleve = m_ecole->GetEleveById(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger()))
            liste.push_back({q.FieldByName(QStringLiteral("NB")).AsInteger(), eleve, QString(), QString()});
    QSet<int> ids;
    for (const TTotalRetard &t : liste)
        ids.insert(t.Eleve->ELEVE_ID);
    const QHash<int, TTelephonesRetard> tels = TelephonesRetards(ids);
    for (TTotalRetard &t : liste) {
        const TTelephonesRetard tel = tels.value(t.Eleve->ELEVE_ID);
        t.TelResp1 = tel.resp1;
        t.TelResp2 = tel.resp2;
    }
    return int(liste.size());
}

// Whole levels only: with 3 per level, 2 marks give 0, 3 give 1 and 7 give 2. The guard also
// prevents a division by zero when no level size is set.
int NiveauRetard(int nombre, int parNiveau)
{
    return parNiveau > 0 && nombre > 0 ? nombre / parNiveau : 0;
}

// Finds the day on which the n-th unjustified mark since `premierJour` was made, by walking the
// marks in date order. With marks on the 2nd, 2nd and 9th, n = 2 gives the 2nd and n = 3 the 9th.
// A zero date means that n is below 1 or that there are fewer marks than n.
TDateTime JourRetardInjustifieAtteint(int eleveId, int n, TDateTime premierJour)
{
    if (n < 1)
        return TDateTime();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT A.DATE_ABS FROM ABSENCES A WHERE A.ELEVE_ID = :iEleve AND "
                               "A.TYPE_ABSENCE = 2 AND A.DATE_ABS >= :dDebut AND ") +
                ConditionRetardInjustifie(QStringLiteral("A")));
    q.SQL().Add(QStringLiteral("ORDER BY A.DATE_ABS"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(premierJour));
    q.Open();
    if (q.RecordCount() < n)
        return TDateTime();
    q.First();
    // First() is already rank 1, so n - 1 moves reach the n-th row.
    for (int rang = 1; rang < n; ++rang)
        q.Next();
    return DateOnly(q.FieldByName(QStringLiteral("DATE_ABS")).AsDateTime());
}

int CountRetardsInjustifiesAnnee(TEleve &eleve)
{
    const TEcole *ecole = eleve.Ecole;
    if (!ecole)
        return 0;
    return CompteRetardsInjustifies(ecole, eleve.ELEVE_ID, ecole->GetDateDebutAnnee(),
                                    ecole->GetDateFinAnnee());
}

// Compares two grouped reads over the school year: the highest level already recorded in the
// discipline records, and the level given by the unjustified marks. Pupils whose marks have gone
// past their recorded level are returned in the order of their identifiers.
int TEcole::GetElevesNiveauRetard(QList<TEleve *> &liste, int n)
{
    liste.clear();
    if (n <= 0)
        return 0;
    const TDateTime debut = GetDateDebutAnnee(), fin = GetDateFinAnnee();
    QHash<int, int> niveaux;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(
            QStringLiteral("SELECT F.ELEVE_ID, MAX(F.NIVEAU_RETARD) AS NIV FROM ") +
            QLatin1String(TableFaitsRetards(this)) +
            QStringLiteral(" F WHERE F.DATE_FAIT >= :dDebut AND F.DATE_FAIT < :dFin GROUP BY F.ELEVE_ID"));
        LieJoursRetards(q, debut, fin);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            niveaux.insert(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger(),
                           q.FieldByName(QStringLiteral("NIV")).AsInteger());
    }
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT A.ELEVE_ID, COUNT(*) AS NB") + SelectionRetards(this) +
                QStringLiteral(" AND ") + ConditionRetardInjustifie(QStringLiteral("A")));
    q.SQL().Add(QStringLiteral("GROUP BY A.ELEVE_ID ORDER BY A.ELEVE_ID"));
    LieJoursRetards(q, debut, fin);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int id = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        const int niveau = NiveauRetard(q.FieldByName(QStringLiteral("NB")).AsInteger(), n);
        // With n = 3, a pupil with 7 marks is at level 2: he is listed if his records stop at
        // level 1 or he has none, and skipped if level 2 is already recorded.
        if (niveau <= 0 || niveaux.value(id, 0) >= niveau)
            continue;
        if (TEleve *eleve = GetEleveById(id))
            liste.append(eleve);
    }
    return int(liste.size());
}

// Works in two modes. With a level size, the request covers the last full level of the year and
// `from` and `to` are ignored; without one, it covers the given period and `nombreAnnee` is
// ignored. On false, the request holds just the school, pupil and user code and must not be
// recorded.
bool PrepareFaitRetard(TEcole &ecole, TEleve &eleve, int parNiveau, int nombreAnnee, TDateTime from,
                       TDateTime to, const QString &codeUser, TDemandeFaitRetard &demande)
{
    demande = TDemandeFaitRetard();
    demande.Ecole = &ecole;
    demande.Eleve = &eleve;
    demande.CodeUser = codeUser;
    if (parNiveau > 0) {
        const int niveau = NiveauRetard(nombreAnnee, parNiveau);
        if (niveau < 1)
            return false;
        // With 3 per level and 7 marks, the level is 2 and the day sought is that of the 6th mark,
        // so the record is dated when the level was reached, not when it is prepared.
        const TDateTime jour =
            JourRetardInjustifieAtteint(eleve.ELEVE_ID, niveau * parNiveau, ecole.GetDateDebutAnnee());
        // The count was supplied by the caller while the marks are read now, so there may be fewer
        // of them than it says, for instance after a justification was added.
        if (jour.IsZero())
            return false;
        demande.Nombre = niveau * parNiveau;
        demande.Dernier = jour;
        demande.DateFait = jour;
        demande.Niveau = niveau;
        return true;
    }
    // Counted afresh for the period. A count of 0 still returns true, and Niveau keeps its default
    // since no level applies.
    demande.Nombre = CompteRetardsInjustifies(&ecole, eleve.ELEVE_ID, from, to);
    demande.Premier = DateOnly(from);
    demande.Dernier = DateOnly(to);
    demande.DateFait = DateOnly(to);
    return true;
}

// Replaces whatever was set before; references already obtained from AttributionSanctionRetard
// then show the new value.
void SetAttributionSanctionRetard(TAttributionSanctionRetard attribution)
{
    AttributionRetard() = std::move(attribution);
}

const TAttributionSanctionRetard &AttributionSanctionRetard()
{
    return AttributionRetard();
}

// The lines returned are pointers into the list held by `retard`, so they last until its next
// GetListeRetards call or its destruction. Valide stays false when that list was refused or
// failed, which tells this case from an empty period.
TDetailRetards ChargeDetailRetards(TRetard &retard, TDateTime from, TDateTime to, bool cacheJustifies,
                                   bool cacheInjustifies)
{
    TDetailRetards d;
    const std::vector<TLigneRetard> *lignes = retard.GetListeRetards(from, to);
    if (!lignes)
        return d;
    d.Valide = true;
    for (const TLigneRetard &l : *lignes) {
        if (!l.Eleve || l.Eleve->FlgSortie)
            continue;
        (l.Justifie ? d.Justifies : d.Injustifies)++;
        // Tested after the counting, so hidden lines still appear in the totals: with 4 justified
        // marks hidden and 3 unjustified ones, Justifies is 4 while Lignes holds 3.
        if ((l.Justifie && cacheJustifies) || (!l.Justifie && cacheInjustifies))
            continue;
        d.Lignes.push_back(&l);
    }
    return d;
}

std::vector<TTotalRetard> ChargeTotalRetards(TRetard &retard, TDateTime from, TDateTime to)
{
    std::vector<TTotalRetard> totaux;
    retard.GetTotauxInjustifies(totaux, from, to);
    // Must come before the sort, whose comparison dereferences Eleve.
    std::erase_if(totaux, [](const TTotalRetard &t) { return !t.Eleve || t.Eleve->FlgSortie; });
    // Being stable, the sort leaves pupils with the same name in the identifier order given by the
    // query.
    std::stable_sort(totaux.begin(), totaux.end(), [](const TTotalRetard &a, const TTotalRetard &b) {
        return a.Eleve->GetNomPrenom().compare(b.Eleve->GetNomPrenom(), Qt::CaseInsensitive) < 0;
    });
    return totaux;
}

// Zero and negative numbers share the "aucun" wording, and 1 has its own singular form.
QString TexteRetardsJustifies(int n)
{
    if (n <= 0)
        return QStringLiteral("aucun retard justifié");
    return n == 1 ? QStringLiteral("1 retard justifié")
                  : QString::number(n) + QStringLiteral(" retards justifiés");
}

QString TexteRetardsInjustifies(int n)
{
    if (n <= 0)
        return QStringLiteral("aucun retard injustifié");
    return n == 1 ? QStringLiteral("1 retard injustifié")
                  : QString::number(n) + QStringLiteral(" retards injustifiés");
}

// Always starts with the figure, so 0 reads "0 retards injustifiés" where TexteRetardsInjustifies
// writes "aucun retard injustifié".
QString TexteTotalRetards(int n)
{
    return QString::number(n) +
           (n == 1 ? QStringLiteral(" retard injustifié") : QStringLiteral(" retards injustifiés"));
}

// The order of the tests matters: the totals title wins over both flags, and hiding one kind names
// the list after the other.
QString TitreListeRetards(bool total, bool cacheJustifies, bool cacheInjustifies)
{
    if (total)
        return QStringLiteral("Total des retards injustifiés");
    if (cacheJustifies)
        return QStringLiteral("Liste des retards injustifiés");
    if (cacheInjustifies)
        return QStringLiteral("Liste des retards justifiés");
    return QStringLiteral("Liste des retards");
}
