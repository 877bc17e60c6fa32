// TEleve's follow-up lists of a report-card period, declared with the pupil.

#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

// The card's periods come from the grid's definition; a pupil without one
// raises the card's own exception.
bool SuiviPeriodeDefinie(TEleve &eleve, int periode)
{
    TGrille *grille = eleve.GetGrille();
    TClasseBulletin *definition = grille ? grille->GetClasseBulletin() : nullptr;
    if (!definition)
        throw ENoModeleBulletinAssigned(
            QStringLiteral("Aucun modèle de bulletin n'est assigné à la grille : ") + eleve.CLASSE_CODE +
            QStringLiteral(" - ") + eleve.GRILLE_CODE + QStringLiteral("\n") + AideAttributionModeles());
    TClasseBulletinPeriodes *periodes = definition->GetPeriodes();
    return periodes && periodes->FindByNum(periode);
}

TMatiere *SuiviMatiere(TEleve &eleve, int matiereId)
{
    TMatieres *matieres = eleve.Ecole ? eleve.Ecole->GetMatieres() : nullptr;
    return matieres ? matieres->FindById(matiereId) : nullptr;
}

void SuiviLieEvaluations(TQuery &q, const TEleve &eleve, int periode)
{
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve.ELEVE_ID);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(eleve.AnneeScolaire);
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
    q.ParamByName(QStringLiteral("sNA")).SetAsString(QStringLiteral("NA"));
}

QString SuiviLibelleMatiere(TEleve &eleve, int matiereId)
{
    const TMatiere *m = SuiviMatiere(eleve, matiereId);
    return m ? m->LIBELLE_OFFICIEL : QString();
}

} // namespace

QList<TLigneSuiviPeriode> TEleve::GetObservationsPeriode(int periode)
{
    QList<TLigneSuiviPeriode> lignes;
    if (!SuiviPeriodeDefinie(*this, periode))
        return lignes;
    // Ordered by key, not by date: the year-and-date index would then scan
    // every council of the year.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT S.MATIERE_ID, S.OBSERVATION FROM CONSEIL_CLASSE C, SUIVI_SCOLAIRE S "
                               "WHERE S.CONSEIL_CLASSE_ID = C.CONSEIL_CLASSE_ID AND C.ELEVE_ID = :iEleve "
                               "AND C.ANNEE_SCOLAIRE = :iAnnee AND C.PERIODE_BULLETIN = :iPeriode "
                               "ORDER BY C.CONSEIL_CLASSE_ID, S.SUIVI_SCOLAIRE_ID"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(ELEVE_ID);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const TMatiere *m = SuiviMatiere(*this, q.Fields(0).AsInteger());
        if (!m)
            continue;
        TLigneSuiviPeriode l;
        l.MatiereId = m->Id;
        l.Matiere = m->LIBELLE_OFFICIEL;
        l.Texte = q.Fields(1).AsString();
        lignes << l;
    }
    return lignes;
}

QStringList TEleve::GetActionsPeriode(int periode)
{
    QStringList actions;
    if (!SuiviPeriodeDefinie(*this, periode))
        return actions;
    TRemediationsTypes *types = Ecole ? Ecole->GetRemediationsTypes() : nullptr;
    if (!types)
        return actions;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT R.TYPE_REMEDIATION_ID, R.TEXTE, R.MATIERE_ID, R.PROFESSEUR_ID FROM "
                               "CONSEIL_CLASSE C, REMEDIATION R "
                               "WHERE R.CONSEIL_CLASSE_ID = C.CONSEIL_CLASSE_ID AND C.ELEVE_ID = :iEleve "
                               "AND C.ANNEE_SCOLAIRE = :iAnnee AND C.PERIODE_BULLETIN = :iPeriode "
                               "ORDER BY C.CONSEIL_CLASSE_ID, R.REMEDIATION_ID"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(ELEVE_ID);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
    q.Open();
    TProfesseurs *professeurs = Ecole->GetProfesseurs();
    for (; !q.Eof(); q.Next()) {
        const TRemediationType *type = types->FindByIdAvecRetires(q.Fields(0).AsInteger());
        if (!type)
            continue;
        QString texte = type->LIBELLE;
        switch (type->TYPE_CHAMPS) {
        case 1:
            texte += QLatin1Char(' ') + q.Fields(1).AsString();
            break;
        case 2:
            texte += QLatin1Char(' ') + SuiviLibelleMatiere(*this, q.Fields(2).AsInteger());
            break;
        case 3: {
            const TProfesseur *p = professeurs ? professeurs->FindById(q.Fields(3).AsInteger()) : nullptr;
            texte += QLatin1Char(' ') + (p ? p->GetDisplayName() : QString());
            break;
        }
        default:
            break;
        }
        if (!actions.contains(texte))
            actions << texte;
    }
    return actions;
}

QList<TLigneSuiviPeriode> TEleve::GetCompetencesATravailler(int periode)
{
    QList<TLigneSuiviPeriode> lignes;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT E.MATIERE_ID, C.LIBELLE FROM EVALUATION_COMPETENCE_PIA E, COMPETENCES_PIA C "
        "WHERE C.COMPETENCE_PIA_ID = E.COMPETENCE_ID AND E.ELEVE_ID = :iEleve AND E.ANNEE_SCOLAIRE = :iAnnee "
        "AND E.PERIODE_NUM = :iPeriode AND E.EVALUATION = :sNA "
        "ORDER BY E.MATIERE_ID"));
    SuiviLieEvaluations(q, *this, periode);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TLigneSuiviPeriode l;
        l.MatiereId = q.Fields(0).AsInteger();
        l.Matiere = SuiviLibelleMatiere(*this, l.MatiereId);
        l.Texte = q.Fields(1).AsString();
        lignes << l;
    }
    return lignes;
}

QList<TLigneSuiviPeriode> TEleve::GetEngagementsPeriode(int periode)
{
    QList<TLigneSuiviPeriode> lignes;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT E.MATIERE_ID, C.LIBELLE, G.ENGAGEMENT1, G.ENGAGEMENT2 "
                               "FROM EVALUATION_COMPETENCE_PIA E, COMPETENCES_PIA C, ENGAGEMENTS_ELEVE G "
                               "WHERE C.COMPETENCE_PIA_ID = E.COMPETENCE_ID "
                               "AND G.EVALUATION_COMPETENCE_PIA_ID = E.EVALUATION_COMPETENCE_PIA_ID "
                               "AND E.ELEVE_ID = :iEleve AND E.ANNEE_SCOLAIRE = :iAnnee "
                               "AND E.PERIODE_NUM = :iPeriode AND E.EVALUATION = :sNA "
                               "AND ((G.ENGAGEMENT1 IS NOT NULL) OR (G.ENGAGEMENT2 IS NOT NULL)) "
                               "ORDER BY E.MATIERE_ID"));
    SuiviLieEvaluations(q, *this, periode);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TLigneSuiviPeriode l;
        l.MatiereId = q.Fields(0).AsInteger();
        l.Matiere = SuiviLibelleMatiere(*this, l.MatiereId);
        l.Texte = q.Fields(1).AsString();
        l.Texte2 = q.Fields(2).AsString();
        l.Texte3 = q.Fields(3).AsString();
        lignes << l;
    }
    return lignes;
}
