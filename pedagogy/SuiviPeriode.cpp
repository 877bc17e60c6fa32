// TEleve's follow-up lists of a report-card period, declared with the pupil.

#include "core/SqlValues.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/SuiviEleve.h"

#include <QHash>
#include <QMap>

#include <algorithm>

namespace {

// The card's periods come from the grid's definition; a pupil without one
// raises the card's own exception.
bool SuiviPeriodeDefinie(TEleve &eleve, int periode)
{
    // Two different failures: no card model throws, while a model that lacks this period returns
    // false. Callers can therefore treat false as nothing to show.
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
    // A pupil without a school, a school without subjects and an unknown id all end in a null
    // pointer, which callers must test.
    TMatieres *matieres = eleve.Ecole ? eleve.Ecole->GetMatieres() : nullptr;
    return matieres ? matieres->FindById(matiereId) : nullptr;
}

void SuiviLieEvaluations(TQuery &q, const TEleve &eleve, int periode)
{
    // The statement must contain all four parameters, sNA included; GetObservationsPeriode has no
    // sNA and so binds its own three.
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve.ELEVE_ID);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(eleve.AnneeScolaire);
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
    q.ParamByName(QStringLiteral("sNA")).SetAsString(QStringLiteral("NA"));
}

QString SuiviLibelleMatiere(TEleve &eleve, int matiereId)
{
    const TMatiere *m = SuiviMatiere(eleve, matiereId);
    // An unknown subject gives an empty label rather than dropping the row, so the competence or
    // commitment itself is still listed.
    return m ? m->LIBELLE_OFFICIEL : QString();
}

} // namespace

QList<TLigneSuiviPeriode> TEleve::GetObservationsPeriode(int periode)
{
    QList<TLigneSuiviPeriode> lignes;
    // Checked before any read: an undefined period costs no statement, and a missing card model
    // surfaces as an exception instead of an empty list.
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
        // An observation whose subject is not found in the school's list is skipped, unlike
        // competences and commitments, which stay with an empty label.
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
    // Going through the grouped read with one pupil keeps the screen and the print on the same
    // rules, period check and its exception included. No entry for the pupil means an empty list.
    return SuiviEleve::LitActionsPeriode({this}, periode).value(ELEVE_ID);
}

QList<TLigneSuiviPeriode> TEleve::GetCompetencesATravailler(int periode)
{
    QList<TLigneSuiviPeriode> lignes;
    TQueryInternal q;
    q.SetRequestLive(false);
    // Only evaluations marked NA are kept. Sorting by subject keeps each subject's competences
    // together. The card's definition is not consulted, so a pupil without a model gets his rows
    // here instead of an exception.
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
    // Like the competences, this read does not check that the card defines the period.
    return SuiviEleve::LitEngagementsPeriode({this}, periode).value(ELEVE_ID);
}

namespace SuiviEleve {

namespace {

// Groups of one statement text: it stays prepared from one to the next.
constexpr int kParGroupeSuivi = 1000;

const TListeEntiersSql &PlacesSuivi()
{
    // Built on first use and shared by both readers. The text from Places and the values set by
    // Lie must come from the same object, or the parameter names and their number could differ.
    static const TListeEntiersSql liste(QStringLiteral("e"), kParGroupeSuivi);
    return liste;
}

// The pupils by school year: each statement reads one year's rows.
QMap<int, QList<TEleve *>> ParAnnee(const QList<TEleve *> &eleves)
{
    // Null pupils are dropped here, so later code can dereference freely. Within a year the given
    // order is kept.
    QMap<int, QList<TEleve *>> annees;
    for (TEleve *e : eleves)
        if (e)
            annees[e->AnneeScolaire] << e;
    return annees;
}

// Runs the statement for the pupils group by group; `ligne` takes each row.
template <class Ligne>
void LitParGroupes(TQuery &q, const QList<TEleve *> &eleves, int annee, int periode, Ligne &&ligne)
{
    // With 2300 pupils the groups start at 0, 1000 and 2000, and the last one holds 300. An empty
    // list runs nothing. The statement must already contain the places, iAnnee and iPeriode.
    for (qsizetype debut = 0; debut < eleves.size(); debut += kParGroupeSuivi) {
        const qsizetype n = std::min<qsizetype>(kParGroupeSuivi, eleves.size() - debut);
        PlacesSuivi().Lie(q, n, [&](qsizetype i) { return eleves.at(debut + i)->ELEVE_ID; });
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
        // The commitments statement has this parameter and the actions statement does not; testing
        // for it lets one loop serve both.
        if (q.FindParam(QStringLiteral("sNA")))
            q.ParamByName(QStringLiteral("sNA")).SetAsString(QStringLiteral("NA"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            ligne(q);
        // Closed before the next pass binds new ids and opens the same statement again.
        q.Close();
    }
}

} // namespace

QHash<int, QStringList> LitActionsPeriode(const QList<TEleve *> &eleves, int periode)
{
    QHash<int, QStringList> actions;
    const QMap<int, QList<TEleve *>> annees = ParAnnee(eleves);
    for (auto it = annees.cbegin(); it != annees.cend(); ++it) {
        // Maps the id in each row back to its pupil, whose school supplies the labels. Every pupil
        // to be read must be registered here, because the row handler dereferences the result
        // without a test.
        QHash<int, TEleve *> lus;
        QList<TEleve *> aLire;
        // The period test comes first, so a missing card model throws even for a pupil who would
        // be left out for want of a school or remediation types. A pupil listed twice is bound
        // once; otherwise, falling in two groups, his rows would be read twice.
        for (TEleve *e : it.value())
            if (SuiviPeriodeDefinie(*e, periode) && e->Ecole && e->Ecole->GetRemediationsTypes() &&
                !lus.contains(e->ELEVE_ID)) {
                lus.insert(e->ELEVE_ID, e);
                aLire << e;
            }
        // Happens when no pupil of that year has the period or the types; other years are still
        // read.
        if (aLire.isEmpty())
            continue;
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT C.ELEVE_ID, R.TYPE_REMEDIATION_ID, R.TEXTE, R.MATIERE_ID, "
                                   "R.PROFESSEUR_ID FROM CONSEIL_CLASSE C, REMEDIATION R "
                                   "WHERE R.CONSEIL_CLASSE_ID = C.CONSEIL_CLASSE_ID AND C.ELEVE_ID IN (") +
                    PlacesSuivi().Places() +
                    QStringLiteral(") AND C.ANNEE_SCOLAIRE = :iAnnee AND C.PERIODE_BULLETIN = :iPeriode "
                                   "ORDER BY C.ELEVE_ID, C.CONSEIL_CLASSE_ID, R.REMEDIATION_ID"));
        LitParGroupes(q, aLire, it.key(), periode, [&](TQuery &l) {
            TEleve &eleve = *lus.value(l.Fields(0).AsInteger());
            const TRemediationType *type =
                eleve.Ecole->GetRemediationsTypes()->FindByIdAvecRetires(l.Fields(1).AsInteger());
            // A remediation whose type cannot be found has no label to show and is left out.
            if (!type)
                return;
            QString texte = type->LIBELLE;
            // The type tells which column completes its label: 1 the free text, 2 the subject, 3
            // the teacher. A type 2 labelled "Soutien" for the subject "Anglais" gives "Soutien
            // Anglais"; other values leave the label alone.
            switch (type->TYPE_CHAMPS) {
            case 1:
                texte += QLatin1Char(' ') + l.Fields(2).AsString();
                break;
            case 2:
                texte += QLatin1Char(' ') + SuiviLibelleMatiere(eleve, l.Fields(3).AsInteger());
                break;
            case 3: {
                TProfesseurs *professeurs = eleve.Ecole->GetProfesseurs();
                const TProfesseur *p = professeurs ? professeurs->FindById(l.Fields(4).AsInteger()) : nullptr;
                texte += QLatin1Char(' ') + (p ? p->GetDisplayName() : QString());
                break;
            }
            default:
                break;
            }
            // Compared on the finished text, so the same action decided at two councils appears
            // once, at its first place, while the same type for two subjects stays as two lines.
            QStringList &liste = actions[eleve.ELEVE_ID];
            if (!liste.contains(texte))
                liste << texte;
        });
    }
    return actions;
}

QHash<int, QList<TLigneSuiviPeriode>> LitEngagementsPeriode(const QList<TEleve *> &eleves, int periode)
{
    QHash<int, QList<TLigneSuiviPeriode>> engagements;
    const QMap<int, QList<TEleve *>> annees = ParAnnee(eleves);
    for (auto it = annees.cbegin(); it != annees.cend(); ++it) {
        QHash<int, TEleve *> lus;
        QList<TEleve *> aLire;
        // Only duplicates are removed: neither the period nor the school is required, so a pupil
        // can have commitments here and be absent from the actions.
        for (TEleve *e : it.value())
            if (!lus.contains(e->ELEVE_ID)) {
                lus.insert(e->ELEVE_ID, e);
                aLire << e;
            }
        // The joins keep an evaluation only if it is marked NA and has a commitment row with at
        // least one text. The sort by subject is what lets NoeudSuivi open each subject once.
        TQueryInternal q;
        q.SetRequestLive(false);
        // The key last: a subject's commitments keep one order from a print to the next.
        q.SQL().Add(QStringLiteral("SELECT E.ELEVE_ID, E.MATIERE_ID, C.LIBELLE, G.ENGAGEMENT1, G.ENGAGEMENT2 "
                                   "FROM EVALUATION_COMPETENCE_PIA E, COMPETENCES_PIA C, ENGAGEMENTS_ELEVE G "
                                   "WHERE C.COMPETENCE_PIA_ID = E.COMPETENCE_ID "
                                   "AND G.EVALUATION_COMPETENCE_PIA_ID = E.EVALUATION_COMPETENCE_PIA_ID "
                                   "AND E.ELEVE_ID IN (") +
                    PlacesSuivi().Places() +
                    QStringLiteral(") AND E.ANNEE_SCOLAIRE = :iAnnee "
                                   "AND E.PERIODE_NUM = :iPeriode AND E.EVALUATION = :sNA "
                                   "AND ((G.ENGAGEMENT1 IS NOT NULL) OR (G.ENGAGEMENT2 IS NOT NULL)) "
                                   "ORDER BY E.ELEVE_ID, E.MATIERE_ID, E.EVALUATION_COMPETENCE_PIA_ID"));
        LitParGroupes(q, aLire, it.key(), periode, [&](TQuery &l) {
            TEleve &eleve = *lus.value(l.Fields(0).AsInteger());
            TLigneSuiviPeriode ligne;
            ligne.MatiereId = l.Fields(1).AsInteger();
            ligne.Matiere = SuiviLibelleMatiere(eleve, ligne.MatiereId);
            // Texte carries the competence, Texte2 and Texte3 its two commitments; NoeudSuivi
            // relies on these positions.
            ligne.Texte = l.Fields(2).AsString();
            ligne.Texte2 = l.Fields(3).AsString();
            ligne.Texte3 = l.Fields(4).AsString();
            // An entry is created only when a row arrives, so pupils without commitments have no
            // key and callers must look up with value().
            engagements[eleve.ELEVE_ID] << ligne;
        });
    }
    return engagements;
}

} // namespace SuiviEleve
