// The pupil's in-year and year-end follow-up lists, read through the pupil's
// own register, absences and report card.

#include "pedagogy/SuiviEleve.h"

#include "absences/Class_Absences.h"
#include "core/SqlValues.h"
#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"
#include "core/base/TextRoutines.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// The first and last day of the card's period n; false when the card has
// no such period.
bool BornesPeriodeSuivi(TEleve &eleve, int periode, TDateTime &debut, TDateTime &fin)
{
    // A missing card and a missing period both give false and leave the two dates untouched. On
    // success both are cut to the day, so a caller comparing timestamps must add a day to the end.
    TBulletinEleve *bulletin = eleve.GetBulletin();
    TBulletinElevePeriode *p = bulletin ? bulletin->GetPeriodes()->FindPeriode(periode) : nullptr;
    if (!p)
        return false;
    debut = DateOnly(p->GetDateDebut());
    fin = DateOnly(p->GetDateFin());
    return true;
}

// The facts of a period in the register's order (latest first), for the
// pupils the condition names.
QString FaitsSuiviSql(bool archive, const QString &eleves)
{
    // The condition is pasted in as SQL, so it must hold parameters rather than typed values; the
    // caller binds those along with both dates. dApres is exclusive. Column order matters:
    // TexteFaitSuivi reads positions 2 to 5, and the grouped read uses 0 and 1. The CASE puts
    // facts without an hour after the timed ones of the same day, wherever the database would sort
    // nulls.
    return QStringLiteral(
               "SELECT ELEVE_ID, DATE_FAIT, RESUMES, RESUME_FAIT, DETAILS, DETAIL_FAIT FROM %1 "
               "WHERE %2 AND DATE_FAIT >= :dPremier AND DATE_FAIT < :dApres ORDER BY ELEVE_ID, "
               "DATE_FAIT DESC, CASE WHEN HEURE IS NULL THEN 1 ELSE 0 END, HEURE DESC, FAIT_ID DESC")
        .arg(archive ? QStringLiteral("ARCHIVES_FAIT_DISCIPLINE") : QStringLiteral("FAIT_DISCIPLINE"),
             eleves);
}

// A fact's line: its summary, else its detail, each the edited text first.
QString TexteFaitSuivi(TQuery &q)
{
    // The fallback also covers a field holding only spaces, not just an empty one.
    const auto texte = [&q](int colonne, int defaut) -> QString {
        const QString t = q.Fields(colonne).AsString();
        return IsBlank(t) ? q.Fields(defaut).AsString() : t;
    };
    const QString resume = texte(2, 3);
    return IsBlank(resume) ? texte(4, 5) : resume;
}

} // namespace

QStringList TEleve::GetDisciplinePeriode(int periode)
{
    QStringList faits;
    TDateTime debut, fin;
    // Without the period the result is an empty list, and no statement is run.
    if (!BornesPeriodeSuivi(*this, periode, debut, fin))
        return faits;
    // The stored facts in the register's order, without loading the whole
    // register (its sanctions and every column) for two texts.
    TQueryInternal q;
    q.SetRequestLive(false);
    // A past year is read from the archive table; a pupil with no school attached reads the
    // current one.
    q.SQL().Add(FaitsSuiviSql(Ecole && Ecole->AnneePassee, QStringLiteral("ELEVE_ID = :iEleve")));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(ELEVE_ID);
    q.ParamByName(QStringLiteral("dPremier")).SetAsDateTime(debut);
    // The bound is the day after the last one, so a fact dated at any hour of the last day is
    // kept: a period ending on the 20th reads everything before the 21st.
    q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(fin + 1);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        faits << TexteFaitSuivi(q);
    return faits;
}

QStringList TEleve::GetAbsencesPeriode(int periode)
{
    TDateTime debut, fin;
    if (!BornesPeriodeSuivi(*this, periode, debut, fin))
        return {};
    TAbsences *absences = GetAbsences();
    // All three lines are returned even when the counts are zero, so the absences section appears
    // whenever the period exists.
    return {QStringLiteral("½ jour absences injustifiés : ") +
                QString::number(absences->CountHalfDaysUnjustified(debut, fin)),
            QStringLiteral("½ jour absences justifiés : ") +
                QString::number(absences->CountHalfDaysJustified(debut, fin)),
            QStringLiteral("Tot. retards injustifés : ") +
                QString::number(absences->CountUnjustifiedLateArrivals(debut, fin))};
}

int TEleve::GetResultatJuin(QStringList *ajournees)
{
    // A null pointer asks for the code alone. With code 0 the caller's list is left untouched;
    // otherwise names are appended to whatever it already holds.
    const int code = ResultatJuin(GetEtude());
    if (!ajournees || code == 0)
        return code;
    // The flag may sit on any period's line: each subject once, in the
    // card's order.
    TBulletinElevePeriodes *periodes = GetBulletin()->GetPeriodes();
    // Keyed by subject id rather than by label, so two subjects with the same wording are both
    // listed.
    QSet<int> vues;
    for (int p = 0; p < periodes->Count(); ++p) {
        TBulletinEleveMatieres *lignes = periodes->GetItem(p)->GetMatieres();
        for (int i = 0; i < lignes->Count(); ++i) {
            const TBulletinEleveMatiere *ligne = lignes->GetItem(i);
            if (ligne->AJOURNE && !vues.contains(ligne->MATIEREID)) {
                vues.insert(ligne->MATIEREID);
                *ajournees << ligne->GetLibelleMatiere();
            }
        }
    }
    return code;
}

namespace SuiviEleve {

namespace {

TNoeudDocument RubriqueSuivi(const QString &titre, const QString &nom, int periode)
{
    TNoeudDocument n(titre);
    n.Pose(QStringLiteral("NomRubrique"), nom);
    // Zero means the section belongs to no period, as for the specific needs, and the field is
    // then left out.
    if (periode > 0)
        n.Pose(QStringLiteral("NomPeriode"), QStringLiteral("Période ") + QString::number(periode));
    return n;
}

TNoeudDocument LigneSuivi(const QString &champ, const QString &texte)
{
    TNoeudDocument n(texte);
    n.Pose(champ, texte);
    // Only this field gets a bullet; the other kinds of line go out without one.
    if (champ == QLatin1String("DetailRubrique"))
        n.Pose(QStringLiteral("Puce"), QStringLiteral("•"));
    return n;
}

void AjouteListeSuivi(TNoeudDocument &eleve, const QString &titre, const QString &nom, int periode,
                      const QStringList &lignes)
{
    // Stopping here avoids a section heading with nothing under it.
    if (lignes.isEmpty())
        return;
    TNoeudDocument r = RubriqueSuivi(titre, nom, periode);
    for (const QString &l : lignes)
        r.Enfants << LigneSuivi(QStringLiteral("DetailRubrique"), l);
    eleve.Enfants << r;
}

} // namespace

TDonneesSuivi LitDonneesSuivi(TEleve &eleve, int periode)
{
    // The list version returns one page for each pupil given, so a one-pupil list always has a
    // first element.
    return LitDonneesSuivi(QList<TEleve *>{&eleve}, periode).constFirst();
}

QList<TDonneesSuivi> LitDonneesSuivi(const QList<TEleve *> &eleves, int periode)
{
    QList<TDonneesSuivi> pages;
    if (eleves.isEmpty())
        return pages;
    // Each pupil's own card gives his period; the reads cover them all. The
    // cards are read together too, with the lines of that period only.
    PrechargeBulletins(eleves, periode);
    // Holds only the pupils whose card has the period. The others still get a page, but play no
    // part in the date range or the read of facts.
    QList<TEleve *> dates;
    TDateTime premier, dernier;
    for (TEleve *e : eleves) {
        TDateTime debut, fin;
        if (!BornesPeriodeSuivi(*e, periode, debut, fin))
            continue;
        // The range grows to cover all the periods: 1 September to 20 December and 5 September to
        // 22 December give 1 September to 22 December. An empty list marks the first pupil, whose
        // dates seed both bounds, so the pupil must be appended after the two tests.
        if (dates.isEmpty() || debut < premier)
            premier = debut;
        if (dates.isEmpty() || fin > dernier)
            dernier = fin;
        dates << e;
    }
    // Done before the page loop, where GetAbsencesPeriode counts within each pupil's own dates.
    if (!dates.isEmpty())
        PrechargeAbsencesEleves(dates, premier, dernier);

    // Groups of one statement text: it stays prepared from one to the next.
    constexpr int kParGroupe = 1000;
    static const TListeEntiersSql liste(QStringLiteral("e"), kParGroupe);
    const QString dans = QStringLiteral("ELEVE_ID IN (") + liste.Places() + QLatin1Char(')');
    QHash<int, QString> besoins;
    QHash<int, QList<std::pair<TDateTime, QString>>> faits;
    {
        // The first record's needs only: the whole record is not loaded.
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, BESOINS_SPECIFIQUES FROM INFO_APPRENTISSAGE WHERE ") +
                    dans + QStringLiteral(" ORDER BY ELEVE_ID, INFO_APPRENTISSAGE_ID"));
        for (qsizetype debut = 0; debut < eleves.size(); debut += kParGroupe) {
            // The last group may be shorter: 2500 pupils are read as 1000, 1000 and 500, with the
            // same statement text.
            const qsizetype n = std::min<qsizetype>(kParGroupe, eleves.size() - debut);
            liste.Lie(q, n, [&](qsizetype i) { return eleves.at(debut + i)->ELEVE_ID; });
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                const int id = q.Fields(0).AsInteger();
                // Rows come sorted by record key within a pupil, so the first one met is the
                // oldest key and later ones are ignored, even if the first is blank.
                if (!besoins.contains(id))
                    besoins.insert(id, q.Fields(1).AsString());
            }
            q.Close();
        }
    }
    if (!dates.isEmpty()) {
        TQueryInternal q;
        q.SetRequestLive(false);
        // The first pupil decides the table for the whole call, so the list must not mix a past
        // year with the current one.
        q.SQL().Add(FaitsSuiviSql(dates.first()->Ecole && dates.first()->Ecole->AnneePassee, dans));
        for (qsizetype debut = 0; debut < dates.size(); debut += kParGroupe) {
            const qsizetype n = std::min<qsizetype>(kParGroupe, dates.size() - debut);
            liste.Lie(q, n, [&](qsizetype i) { return dates.at(debut + i)->ELEVE_ID; });
            q.ParamByName(QStringLiteral("dPremier")).SetAsDateTime(premier);
            q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(dernier + 1);
            q.Open();
            // Appending in reading order keeps the latest fact first for each pupil.
            for (q.First(); !q.Eof(); q.Next())
                faits[q.Fields(0).AsInteger()] << std::pair(q.Fields(1).AsDateTime(), TexteFaitSuivi(q));
            q.Close();
        }
    }

    // A pupil whose grid has no card model makes this call throw, and then no page is returned for
    // anyone.
    const QHash<int, QStringList> actions = LitActionsPeriode(eleves, periode);
    const QHash<int, QList<TLigneSuiviPeriode>> engagements = LitEngagementsPeriode(eleves, periode);
    // Pages follow the order of the input. A lookup that finds nothing gives an empty value, so a
    // pupil without stored data still has a page.
    for (TEleve *e : eleves) {
        TDonneesSuivi d;
        d.Nom = e->GetNomPrenom();
        d.Classe = e->Classe ? e->Classe->GetLibelle() : e->CLASSE_CODE;
        d.Besoins = besoins.value(e->ELEVE_ID);
        d.Actions = actions.value(e->ELEVE_ID);
        d.Engagements = engagements.value(e->ELEVE_ID);
        TDateTime debut, fin;
        // A fact of 21 December read because another pupil's period ends on the 22nd is dropped
        // here for a pupil whose own period ends on the 20th.
        if (BornesPeriodeSuivi(*e, periode, debut, fin)) {
            // The read covers every pupil's period: each keeps his own.
            for (const auto &[jour, texte] : faits.value(e->ELEVE_ID))
                if (jour >= debut && jour < fin + 1)
                    d.Discipline << texte;
        }
        d.Absences = e->GetAbsencesPeriode(periode);
        pages << d;
    }
    return pages;
}

TNoeudDocument NoeudSuivi(const TDonneesSuivi &d, int periode)
{
    // Children are appended in printing order: needs, actions, commitments, discipline, absences.
    TNoeudDocument eleve(d.Nom);
    eleve.Pose(QStringLiteral("Nom"), d.Nom);
    eleve.Pose(QStringLiteral("Classe"), d.Classe);
    if (!d.Besoins.trimmed().isEmpty()) {
        TNoeudDocument r =
            RubriqueSuivi(QStringLiteral("Indicateurs"), QStringLiteral("Besoins spécifiques"), 0);
        r.Enfants << LigneSuivi(QStringLiteral("DetailRubriqueSimple"), d.Besoins);
        eleve.Enfants << r;
    }
    AjouteListeSuivi(eleve, QStringLiteral("Actions"),
                     QStringLiteral("Actions à entreprendre suite au conseil de classe"), periode, d.Actions);
    if (!d.Engagements.isEmpty()) {
        TNoeudDocument r =
            RubriqueSuivi(QStringLiteral("Engagements"), QStringLiteral("Engagements de l'élève"), periode);
        // Compared with this section's previous item: the pupil's first
        // commitment always opens its subject.
        for (int i = 0; i < d.Engagements.size(); ++i) {
            // Titles depend on neighbours, so the list must arrive grouped by subject, as
            // LitEngagementsPeriode sorts it. For items (7, "A"), (7, "A"), (9, "B") the output is
            // title 7, A, the commitments of both items, then title 9, B and its commitments.
            const TLigneSuiviPeriode &e = d.Engagements[i];
            if (i == 0 || d.Engagements[i - 1].MatiereId != e.MatiereId)
                r.Enfants << LigneSuivi(QStringLiteral("TitreRubrique"), e.Matiere);
            if (i == 0 || d.Engagements[i - 1].Texte != e.Texte)
                r.Enfants << LigneSuivi(QStringLiteral("DetailRubriqueSimple"), e.Texte);
            // The query guarantees that at least one of the two is not null, but either may be
            // blank, so each is tested separately.
            for (const QString &engagement : {e.Texte2, e.Texte3})
                if (!engagement.trimmed().isEmpty())
                    r.Enfants << LigneSuivi(QStringLiteral("SousDetailRubrique"),
                                            QStringLiteral("- ") + engagement);
        }
        eleve.Enfants << r;
    }
    AjouteListeSuivi(eleve, QStringLiteral("Discipline"), QStringLiteral("Remarques disciplinaires"), periode,
                     d.Discipline);
    AjouteListeSuivi(eleve, QStringLiteral("Absences"), QStringLiteral("Absentéisme"), periode, d.Absences);
    return eleve;
}

} // namespace SuiviEleve
