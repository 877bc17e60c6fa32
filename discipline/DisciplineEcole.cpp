/*
 * Answers the questions asked about a school year's discipline: which pupils have facts of a given
 * kind, which sanction days are planned in a period and which definitive exclusions are recorded.
 * The yearly questions build their SQL and pass it to one reader that fills lists of numbers as
 * text, all with a start day included and an end day excluded. The planned days are loaded
 * together with a map of every day of their facts, from which each day's rank is found. The school
 * then filters that list by sanction family and hands out pointers into it.
 */
#include "discipline/DisciplineEcole.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "discipline/Class_Discipline.h"
#include "discipline/Classe_TypeSanction.h"
#include "model/school/QUIOCLASSE.h"

#include <memory>

// The time of day is dropped so that both bounds fall at midnight; a zero date stays the sign that
// the fixed window applies.
TDisciplineGlobale::TDisciplineGlobale(int annee, TDateTime premierJour, TDateTime dernierJour, bool archive)
    : m_annee(annee), m_premier(DateOnly(premierJour)), m_dernier(DateOnly(dernierJour)), m_archive(archive)
{
}

QString TDisciplineGlobale::Table() const
{
    return m_archive ? QStringLiteral("ARCHIVES_FAIT_DISCIPLINE") : QStringLiteral("FAIT_DISCIPLINE");
}

// The first day counted.
TDateTime TDisciplineGlobale::Debut(int moisFixe, int jourFixe) const
{
    // With the year 2023 and no first day, Debut(8, 16) gives 16 August 2023.
    return m_premier.IsZero() ? TDateTime::EncodeDate(m_annee, moisFixe, jourFixe) : m_premier;
}

// The day after the last one counted.
TDateTime TDisciplineGlobale::Fin(int moisFixe, int jourFixe) const
{
    // The bound is excluded by the queries, so a known last day moves one day on and facts
    // recorded during that day still count. The fixed dates are already the day after: for 2023,
    // Fin(7, 1) is 1 July 2024 and 30 June is the last day counted.
    return m_dernier.IsZero() ? TDateTime::EncodeDate(m_annee + 1, moisFixe, jourFixe) : m_dernier + 1;
}

// Runs a query whose first column goes to col1 and whose second goes to col2; a null col2 means
// that only the first is read. One entry is added to each list per row, so the two stay parallel.
void TDisciplineGlobale::Lit(const QString &sql, const QList<std::pair<QString, TDateTime>> &dates,
                             QStringList &col1, QStringList *col2)
{
    col1.clear();
    if (col2)
        col2->clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    // Values are bound by name, so the pairs must cover each parameter of the text; their order is
    // free.
    for (const auto &[nom, date] : dates)
        q.ParamByName(nom).SetAsDateTime(date);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        col1 << QString::number(q.Fields(0).AsInteger());
        if (col2)
            *col2 << QString::number(q.Fields(1).AsInteger());
    }
}

void TDisciplineGlobale::GetElevesProfesseur(int profId, QStringList &liste)
{
    Lit(QStringLiteral("SELECT DISTINCT ELEVE_ID FROM %1 WHERE PROF_ID = %2 AND DATE_FAIT >= :dDebut "
                       "AND DATE_FAIT < :dFin ORDER BY ELEVE_ID")
            .arg(Table())
            .arg(profId),
        {{QStringLiteral("dDebut"), Debut(9, 1)}, {QStringLiteral("dFin"), Fin(7, 1)}}, liste, nullptr);
}

// A fact counts when it has a teacher or a user code. A null CODE_USER does not satisfy the
// comparison with '', so a fact with neither is left out.
void TDisciplineGlobale::GetElevesNonValides(QStringList &liste)
{
    Lit(QStringLiteral("SELECT DISTINCT ELEVE_ID FROM %1 WHERE (PROF_ID > 0 OR CODE_USER <> '') "
                       "AND VALIDATION_PROVISEUR IS NULL AND DATE_FAIT >= :dDebut AND DATE_FAIT < :dFin "
                       "ORDER BY ELEVE_ID")
            .arg(Table()),
        {{QStringLiteral("dDebut"), Debut(8, 16)}, {QStringLiteral("dFin"), Fin(7, 15)}}, liste, nullptr);
}

// DISTINCT makes the returned number a count of pupils, not of facts.
int TDisciplineGlobale::GetElevesValidesLMV(QStringList &liste)
{
    Lit(QStringLiteral("SELECT DISTINCT ELEVE_ID FROM %1 WHERE ID_LMV IS NOT NULL "
                       "AND VALIDATION_PROVISEUR IS NOT NULL AND DATE_FAIT >= :dDebut AND DATE_FAIT < :dFin "
                       "ORDER BY ELEVE_ID")
            .arg(Table()),
        {{QStringLiteral("dDebut"), Debut(8, 16)}, {QStringLiteral("dFin"), Fin(7, 15)}}, liste, nullptr);
    return static_cast<int>(liste.size());
}

void TDisciplineGlobale::GetFaitsDepuisSanction(QStringList &eleves, QStringList &nombres)
{
    // The last sanction is looked for among this year's facts only: a pupil
    // sanctioned last year only counts all the facts of this one.
    const QString t = Table();
    // M finds each pupil's highest SANCTION_ID among the period's facts, D the date of the fact
    // carrying it, and the outer query counts the facts strictly later. With facts on 1, 5 and 9
    // October and the sanction on that of the 5th, the count is 1. The second half counts every
    // fact of the pupils without a sanction in the period. A pupil with no fact after the
    // sanctioned one is in neither half and gets no row at all, not a zero.
    const QString sql =
        QStringLiteral(
            "SELECT F.ELEVE_ID, COUNT(*) AS TOT FROM %1 F, "
            "(SELECT T.ELEVE_ID AS ELEVEID, T.DATE_FAIT AS DATEFAIT FROM %1 T, SANCTION_DISCIPLINE S, "
            "(SELECT X.ELEVE_ID AS EID, MAX(S2.SANCTION_ID) AS SID FROM %1 X, SANCTION_DISCIPLINE S2 "
            "WHERE X.FAIT_ID = S2.FAIT_ID AND X.DATE_FAIT >= :dDebut1 AND X.DATE_FAIT < :dFin1 GROUP BY "
            "X.ELEVE_ID) M "
            "WHERE S.SANCTION_ID = M.SID AND T.FAIT_ID = S.FAIT_ID) D "
            "WHERE D.ELEVEID = F.ELEVE_ID AND F.DATE_FAIT > D.DATEFAIT AND F.DATE_FAIT < :dFin2 "
            "GROUP BY F.ELEVE_ID "
            "UNION "
            "SELECT ELEVE_ID, COUNT(*) FROM %1 WHERE DATE_FAIT >= :dDebut3 AND DATE_FAIT < :dFin3 "
            "AND ELEVE_ID NOT IN (SELECT Y.ELEVE_ID FROM %1 Y, SANCTION_DISCIPLINE S3 WHERE Y.FAIT_ID = "
            "S3.FAIT_ID "
            "AND Y.DATE_FAIT >= :dDebut4 AND Y.DATE_FAIT < :dFin4) "
            "GROUP BY ELEVE_ID "
            "ORDER BY 2 DESC, 1")
            .arg(t);
    const TDateTime d = Debut(8, 16);
    const TDateTime f = Fin(7, 15);
    // The same two days are bound under several names, one for each place in the text. There is no
    // dDebut2, because the sanctioned fact's date is the lower bound there.
    Lit(sql,
        {{QStringLiteral("dDebut1"), d},
         {QStringLiteral("dFin1"), f},
         {QStringLiteral("dFin2"), f},
         {QStringLiteral("dDebut3"), d},
         {QStringLiteral("dFin3"), f},
         {QStringLiteral("dDebut4"), d},
         {QStringLiteral("dFin4"), f}},
        eleves, &nombres);
}

// Example: with 3, 5 and 8 not validated and the counts 8: 4, 7: 2, 3: 1, the result is 8, 3, 5
// with "4", "1", "-". Pupil 7 has nothing to validate and is dropped.
void TDisciplineGlobale::GetElevesAValider(QStringList &eleves, QStringList &nombres)
{
    eleves.clear();
    nombres.clear();
    QStringList nonValides, avecCompte, comptes;
    GetElevesNonValides(nonValides);
    GetFaitsDepuisSanction(avecCompte, comptes);
    // This pass keeps the order of the counts, highest first.
    for (int i = 0; i < avecCompte.size(); ++i)
        if (nonValides.contains(avecCompte.at(i))) {
            eleves << avecCompte.at(i);
            nombres << comptes.at(i);
        }
    // The rest follow by identifier: their facts all date from the last sanction or before, so the
    // count query gave them no row.
    for (const QString &e : nonValides)
        if (!eleves.contains(e)) {
            eleves << e;
            nombres << QStringLiteral("-");
        }
}

// ---------------------------------------------------------------- planned days

TDisciplineEcole2::TDisciplineEcole2(bool avecRealisees, TDateTime debut, TDateTime fin, bool archive)
    : TDistributor(true), m_avecRealisees(avecRealisees), m_debut(DateOnly(debut)), m_fin(DateOnly(fin)),
      m_archive(archive)
{
    // The period and the flags must be set before this call, since the query and the loading read
    // them.
    Load();
}

QString TDisciplineEcole2::Table() const
{
    return m_archive ? QStringLiteral("ARCHIVES_FAIT_DISCIPLINE") : QStringLiteral("FAIT_DISCIPLINE");
}

// Shared by the main query and by the subquery of LoadItems, so that both select the same facts.
// Each FROM clause must therefore name the planning P and the sanction S. Without the days carried
// out, only rows whose REALISE is '0' pass.
QString TDisciplineEcole2::Conditions() const
{
    const QString t = Table();
    return QStringLiteral(" WHERE P.DATESANCTION >= :dDebut AND P.DATESANCTION < :dApres%1"
                          " AND S.SANCTION_ID = P.SANCTION_ID AND %2.FAIT_ID = S.FAIT_ID")
        .arg(m_avecRealisees ? QString() : QStringLiteral(" AND P.REALISE = '0'"), t);
}

void TDisciplineEcole2::SetSQL()
{
    const QString t = Table();
    // The planning identifier keeps two otherwise equal days apart under DISTINCT. FAIT_ID gets an
    // alias, and LoadItems reads it by that name.
    SelectSQL = QStringLiteral("SELECT DISTINCT %1.ELEVE_ID, %1.FAIT_ID AS SQLFAIT_ID, P.DATESANCTION, "
                               "P.HEURE_DEBUT, P.HEURE_FIN, S.TYPE, %1.NOM_PROFESSEUR, S.DATECOURIER, "
                               "%1.AGRAVATION, P.REALISE, P.SANCTION_PLANIFICATION_ID "
                               "FROM SANCTION_PLANIFICATION P, SANCTION_DISCIPLINE S, %1")
                    .arg(t) +
                Conditions() +
                QStringLiteral(" ORDER BY P.DATESANCTION, %1.ELEVE_ID, P.SANCTION_PLANIFICATION_ID").arg(t);
    // The text has to be in the query before its parameters can be bound.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("dDebut")).SetAsDateTime(m_debut);
    // The upper bound is excluded, so one day is added to take in the whole last day.
    Query->ParamByName(QStringLiteral("dApres")).SetAsDateTime(m_fin + 1);
}

void TDisciplineEcole2::LoadItems()
{
    // Every day of the facts that have one in the period, read once.
    m_seances.clear();
    {
        const QString t = Table();
        TQueryInternal q;
        q.SetRequestLive(false);
        // The subquery picks the facts with a day in the period; the outer query then reads all
        // the days of those facts, also those outside the period, already carried out or belonging
        // to another sanction of the same fact. The ranks would be wrong if it kept to the period.
        q.SQL().Add(
            QStringLiteral(
                "SELECT S.FAIT_ID, P.DATESANCTION FROM SANCTION_PLANIFICATION P, "
                "SANCTION_DISCIPLINE S WHERE S.SANCTION_ID = P.SANCTION_ID AND S.FAIT_ID IN "
                "(SELECT DISTINCT %1.FAIT_ID FROM SANCTION_PLANIFICATION P, SANCTION_DISCIPLINE S, %1")
                .arg(t) +
            Conditions() + QStringLiteral(") ORDER BY P.DATESANCTION, P.SANCTION_PLANIFICATION_ID"));
        q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(m_debut);
        q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(m_fin + 1);
        q.Open();
        // The rows come by date, so each fact's list is in time order and an index in it is a
        // rank.
        for (q.First(); !q.Eof(); q.Next())
            m_seances[static_cast<int>(q.Fields(0).AsInteger())] << DateOnly(q.Fields(1).AsDateTime());
    }
    auto field = [this](const char *c) -> TField & { return Query->FieldByName(QLatin1String(c)); };
    for (Query->First(); !Query->Eof(); Query->Next()) {
        auto *e = new TDisciplineEleve;
        Items.append(e);
        e->Id = field("ELEVE_ID").AsInteger();
        const int fait = field("SQLFAIT_ID").AsInteger();
        e->Faits << QString::number(fait);
        e->DateSanction = field("DATESANCTION").AsDateTime();
        e->HeureDebut = field("HEURE_DEBUT").AsDateTime();
        e->HeureFin = field("HEURE_FIN").AsDateTime();
        e->TypeSanction = field("TYPE").AsString();
        e->NomProfesseur = field("NOM_PROFESSEUR").AsString();
        e->DateCourrier = field("DATECOURIER").AsDateTime();
        e->Agravation = FlagIsOne(field("AGRAVATION"));
        e->Realise = FlagIsOne(field("REALISE"));
        // Fills the rank and, through the reference, the number of days.
        e->RangSeance = GetRangSeance(fait, e->DateSanction, e->NbSeances);
    }
}

// For a fact with days on 3, 10 and 17 March, the 10th gives 2 with nombre 3, even if the period
// holds only that day. Two sessions on the same day both get the rank of the first. A fact absent
// from the map gives 0 for both.
int TDisciplineEcole2::GetRangSeance(int fait, TDateTime date, int &nombre) const
{
    const QList<TDateTime> seances = m_seances.value(fait);
    nombre = static_cast<int>(seances.size());
    const TDateTime jour = DateOnly(date);
    for (int i = 0; i < seances.size(); ++i)
        if (seances.at(i) == jour)
            return i + 1;
    return nombre;
}

void TEcole::GetFaitsDisciplineParFamille(const QString &famille, bool avecRealisees, TDateTime debut,
                                          TDateTime fin, TSanctionsPlanifiees &liste)
{
    // Each call loads a new list. The items put in liste are pointers into it, not copies, so
    // liste keeps the list itself in Source beside them.
    DisciplineEcole = std::make_shared<TDisciplineEcole2>(avecRealisees, debut, fin, AnneePassee);
    liste.Source = DisciplineEcole;
    liste.Items.clear();
    TTypeSanctions *types = GetTypeSanctions();
    for (int i = 0; i < DisciplineEcole->Count(); ++i) {
        TDisciplineEleve *e = DisciplineEcole->GetItem(i);
        // Days of pupils the school does not know are left out.
        if (!GetEleveById(e->Id))
            continue;
        // A type missing from the table has an empty family, so it matches only when an empty
        // family is asked for.
        if (types->GetFamille(e->TypeSanction).compare(famille, Qt::CaseInsensitive) != 0)
            continue;
        liste.Items << e;
    }
}

// ---------------------------------------------------------------- exclusions

TExclusions::TExclusions(int annee) : m_annee(annee)
{
    Load();
}

void TExclusions::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EXCLUSION_DEFINITIVE WHERE ANNEE_SCOLAIRE = :iAnnee "
                               "ORDER BY EXCLUSION_DEFINITIVE_ID");
    KeyField = QStringLiteral("EXCLUSION_DEFINITIVE_ID");
    // The counter's name differs from the table's; it must stay the one the schema seeds.
    CounterName = QStringLiteral("EXCLUSIONS");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(m_annee);
}

void TExclusions::LoadItems()
{
    for (Query->First(); !Query->Eof(); Query->Next()) {
        auto *e = new TExclusion;
        Items.append(e);
        e->Id = Query->FieldByName(QStringLiteral("EXCLUSION_DEFINITIVE_ID")).AsInteger();
        e->EleveId = Query->FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        e->FaitId = Query->FieldByName(QStringLiteral("FAIT_ID")).AsInteger();
        e->Termine = Query->FieldByName(QStringLiteral("FLG_TERMINER")).AsInteger() == 1;
    }
}

// The year comes from the list, since an item does not carry one: an exclusion is written under
// the year the list was opened for.
void TExclusions::WriteItem(int index)
{
    const TExclusion *e = GetItem(index);
    Query->FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(e->EleveId);
    Query->FieldByName(QStringLiteral("FAIT_ID")).SetAsInteger(e->FaitId);
    Query->FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(m_annee);
    SetFlagOneOrZero(Query->FieldByName(QStringLiteral("FLG_TERMINER")), e->Termine);
}

std::optional<TDroitEcriture> TExclusions::DroitEcriture() const
{
    return TDroitEcriture{.Module = ModuleDroit::Discipline};
}
