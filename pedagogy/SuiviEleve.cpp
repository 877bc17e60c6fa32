// The pupil's in-year and year-end follow-up lists, read through the pupil's
// own register, absences and report card.

#include "pedagogy/SuiviEleve.h"

#include "absences/Class_Absences.h"
#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"
#include "core/base/TextRoutines.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {

// The first and last day of the card's period n; false when the card has
// no such period.
bool BornesPeriodeSuivi(TEleve &eleve, int periode, TDateTime &debut, TDateTime &fin)
{
    TBulletinEleve *bulletin = eleve.GetBulletin();
    TBulletinElevePeriode *p = bulletin ? bulletin->GetPeriodes()->FindPeriode(periode) : nullptr;
    if (!p)
        return false;
    debut = DateOnly(p->GetDateDebut());
    fin = DateOnly(p->GetDateFin());
    return true;
}

} // namespace

QStringList TEleve::GetDisciplinePeriode(int periode)
{
    QStringList faits;
    TDateTime debut, fin;
    if (!BornesPeriodeSuivi(*this, periode, debut, fin))
        return faits;
    // The stored facts in the register's order, without loading the whole
    // register (its sanctions and every column) for two texts.
    const bool archive = Ecole && Ecole->AnneePassee;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT RESUMES, RESUME_FAIT, DETAILS, DETAIL_FAIT FROM %1 WHERE ELEVE_ID = :iEleve "
                       "AND DATE_FAIT >= :dPremier AND DATE_FAIT < :dApres ORDER BY DATE_FAIT DESC, CASE "
                       "WHEN HEURE IS NULL THEN 1 ELSE 0 END, HEURE DESC, FAIT_ID DESC")
            .arg(archive ? QStringLiteral("ARCHIVES_FAIT_DISCIPLINE") : QStringLiteral("FAIT_DISCIPLINE")));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(ELEVE_ID);
    q.ParamByName(QStringLiteral("dPremier")).SetAsDateTime(debut);
    q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(fin + 1);
    q.Open();
    const auto texte = [&q](const char *colonne, const char *defaut) -> QString {
        const QString t = q.FieldByName(QLatin1String(colonne)).AsString();
        return IsBlank(t) ? q.FieldByName(QLatin1String(defaut)).AsString() : t;
    };
    for (q.First(); !q.Eof(); q.Next()) {
        const QString resume = texte("RESUMES", "RESUME_FAIT");
        faits << (IsBlank(resume) ? texte("DETAILS", "DETAIL_FAIT") : resume);
    }
    return faits;
}

QStringList TEleve::GetAbsencesPeriode(int periode)
{
    TDateTime debut, fin;
    if (!BornesPeriodeSuivi(*this, periode, debut, fin))
        return {};
    TAbsences *absences = GetAbsences();
    return {QStringLiteral("½ jour absences injustifiés : ") +
                QString::number(absences->CountHalfDaysUnjustified(debut, fin)),
            QStringLiteral("½ jour absences justifiés : ") +
                QString::number(absences->CountHalfDaysJustified(debut, fin)),
            QStringLiteral("Tot. retards injustifés : ") +
                QString::number(absences->CountUnjustifiedLateArrivals(debut, fin))};
}

int TEleve::GetResultatJuin(QStringList *ajournees)
{
    const tEtudeEleve etude = GetEtude();
    const int code = etude.RESULTAT == 2 ? 3 : etude.TYPE_RESULTAT;
    if (!ajournees || code == 0)
        return code;
    // The flag may sit on any period's line: each subject once, in the
    // card's order.
    TBulletinElevePeriodes *periodes = GetBulletin()->GetPeriodes();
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

int TEleve::GetResultatSeptembre()
{
    const tEtudeEleve etude = GetEtude();
    return etude.RESULTAT == 2 ? etude.TYPE_RESULTAT : 0;
}

namespace SuiviEleve {

namespace {

TNoeudDocument RubriqueSuivi(const QString &titre, const QString &nom, int periode)
{
    TNoeudDocument n(titre);
    n.Pose(QStringLiteral("NomRubrique"), nom);
    if (periode > 0)
        n.Pose(QStringLiteral("NomPeriode"), QStringLiteral("Période ") + QString::number(periode));
    return n;
}

TNoeudDocument LigneSuivi(const QString &champ, const QString &texte)
{
    TNoeudDocument n(texte);
    n.Pose(champ, texte);
    if (champ == QLatin1String("DetailRubrique"))
        n.Pose(QStringLiteral("Puce"), QStringLiteral("•"));
    return n;
}

void AjouteListeSuivi(TNoeudDocument &eleve, const QString &titre, const QString &nom, int periode,
                      const QStringList &lignes)
{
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
    TDonneesSuivi d;
    d.Nom = eleve.GetNomPrenom();
    d.Classe = eleve.Classe ? eleve.Classe->GetLibelle() : eleve.CLASSE_CODE;
    {
        // The first record's needs only: the whole record is not loaded.
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(
            QStringLiteral("SELECT BESOINS_SPECIFIQUES FROM INFO_APPRENTISSAGE WHERE ELEVE_ID = :iEleve "
                           "ORDER BY INFO_APPRENTISSAGE_ID"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve.ELEVE_ID);
        q.Open();
        q.First();
        if (!q.Eof())
            d.Besoins = q.FieldByName(QStringLiteral("BESOINS_SPECIFIQUES")).AsString();
    }
    d.Actions = eleve.GetActionsPeriode(periode);
    d.Engagements = eleve.GetEngagementsPeriode(periode);
    d.Discipline = eleve.GetDisciplinePeriode(periode);
    d.Absences = eleve.GetAbsencesPeriode(periode);
    return d;
}

TNoeudDocument NoeudSuivi(const TDonneesSuivi &d, int periode)
{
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
            const TLigneSuiviPeriode &e = d.Engagements[i];
            if (i == 0 || d.Engagements[i - 1].MatiereId != e.MatiereId)
                r.Enfants << LigneSuivi(QStringLiteral("TitreRubrique"), e.Matiere);
            if (i == 0 || d.Engagements[i - 1].Texte != e.Texte)
                r.Enfants << LigneSuivi(QStringLiteral("DetailRubriqueSimple"), e.Texte);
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
