/*
 * Builds the texts and lists a pupil sees of his learning plan from evaluations coded "NA" and the
 * commitments attached to them. A commitment is reached in two steps: Find gives the evaluation
 * for a period, subject and competence, then FindByEvaluation gives its row, and either may be
 * missing. Matieres supplies the subjects whose identifiers Competences takes, and
 * DonneesImpression walks both levels at once for the printout. Historique starts instead from the
 * subject lines of the report card. EnregistreEngagements is the one function here that saves.
 */
#include "pedagogy/ModeEleve.h"

#include "core/GlobalRecords.h"
#include "core/base/MarkupRoutines.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/PIA.h"

#include <memory>

namespace ModeEleve {

// The comparison is strict: the year equal to AN_NEWPIA already takes the new wording.
bool AncienneDisposition(int anneeScolaire)
{
    return anneeScolaire < GlobalParams.AN_NEWPIA;
}

// A zero or negative setting also gives 3, so loops over 1..n run at least once.
int NombrePeriodesPIA()
{
    return GlobalParams.PERIOD_PIA > 0 ? GlobalParams.PERIOD_PIA : 3;
}

QString TitreListe(bool ancienne)
{
    return ancienne ? QStringLiteral("Compétences non maîtrisées")
                    : QStringLiteral("Compétences à travailler");
}

// Only 1 takes the ending "re". Out of range the text is empty, so LignePeriode(0) gives "(
// pér.)".
QString LibellePeriode(int periode)
{
    if (periode == 1)
        return QStringLiteral("1re");
    if (periode >= 2 && periode <= 7)
        return QString::number(periode) + QStringLiteral("e");
    return {};
}

QString LignePeriode(int periode)
{
    return QStringLiteral("(") + LibellePeriode(periode) + QStringLiteral(" pér.)");
}

// French keeps the singular for 0 as well as 1: "0 compétence", "1 compétence", "2 compétences".
QString CompteCompetences(int n)
{
    return QString::number(n) + (n < 2 ? QStringLiteral(" compétence") : QStringLiteral(" compétences"));
}

QString PhraseCompte(bool ancienne, int n)
{
    const QString debut = QStringLiteral("Tu as ") + QString::number(n);
    if (ancienne)
        return debut + (n < 2 ? QStringLiteral(" compétence non maîtrisée")
                              : QStringLiteral(" compétences non maîtrisées"));
    return debut +
           (n < 2 ? QStringLiteral(" compétence à travailler") : QStringLiteral(" compétences à travailler"));
}

QString PhraseHistoriqueVide(bool ancienne)
{
    return ancienne ? QStringLiteral(" Aucune compétence non acquise n'a été indiquée pour cet élève.")
                    : QStringLiteral(" Aucune compétence à travailler n'a été indiquée pour cet élève.");
}

// A negative count reads as none.
QString CompteEngagements(int n)
{
    if (n <= 0)
        return QStringLiteral("aucun engagement");
    if (n == 1)
        return QStringLiteral("1 engagement");
    return QString::number(n) + QStringLiteral(" engagements");
}

// The two forms ending in a colon introduce the commitments printed below them; zero gives a full
// sentence, as nothing follows.
QString PhraseComplement(int n)
{
    if (n <= 0)
        return QStringLiteral("aucun engagement n'a été defini.");
    if (n == 1)
        return QStringLiteral("tu as pris l'engagement suivant:");
    return QStringLiteral("tu as pris les engagements suivants:");
}

int DernierePeriode(TEleve *eleve)
{
    return eleve ? eleve->GetEvaluationsCompetencesPIA()->DernierePeriode() : 0;
}

// A null pupil or period 0, which DernierePeriode gives when nothing is evaluated, yields an empty
// list.
QList<TMatiereEleve> Matieres(TEcole *ecole, TEleve *eleve, int periode)
{
    QList<TMatiereEleve> res;
    if (!eleve || periode <= 0)
        return res;
    TEvaluationsCompetencesPIA *evaluations = eleve->GetEvaluationsCompetencesPIA();
    QStringList ids;
    evaluations->ListeMatieresNA(periode, ids);
    for (const QString &id : ids) {
        // The evaluations give identifiers as texts. One that the school's catalogue doesn't
        // resolve is skipped, so the result can be shorter than `ids`.
        TMatiere *m = ecole->GetMatieres()->FindById(id.toInt());
        if (!m)
            continue;
        res.append({m, m->LIBELLE_OFFICIEL, evaluations->CountNA(periode, m->Id)});
    }
    return res;
}

// Same guards and order as Matieres, one level down: `matiereId` is the Id of a subject that
// Matieres returned.
QList<TCompetenceEleve> Competences(TEcole *ecole, TEleve *eleve, int periode, int matiereId)
{
    QList<TCompetenceEleve> res;
    if (!eleve || periode <= 0)
        return res;
    TEvaluationsCompetencesPIA *evaluations = eleve->GetEvaluationsCompetencesPIA();
    TEngagementsEleve *engagements = eleve->GetEngagements();
    QStringList ids;
    evaluations->ListeCompetencesNA(periode, matiereId, ids);
    for (const QString &id : ids) {
        TCompetencePIA *c = ecole->GetCompetencesPIA()->FindById(id.toInt());
        if (!c)
            continue;
        // Both lookups can fail: no evaluation, or an evaluation without a commitment row. In
        // either case the count stays 0 and the competence is still listed.
        const TEvaluationCompetencePIA *e = evaluations->Find(periode, matiereId, c);
        const TEngagementEleve *row = e ? engagements->FindByEvaluation(e) : nullptr;
        // A commitment of blanks is none, as the history and the printout
        // see it.
        int n = 0;
        // Counts 0 to 2: texts "Lire" and "  " give 1, because blanks are trimmed away before the
        // test.
        if (row)
            n = int(!row->ENGAGEMENT1.trimmed().isEmpty()) + int(!row->ENGAGEMENT2.trimmed().isEmpty());
        // Only the link text is cut to 80 characters; the full label stays reachable through the
        // competence pointer.
        res.append({c, c->Libelle.left(80), n});
    }
    return res;
}

// The leading empty entry is there even when the competence has no proposals, so the list is never
// empty and a choice of no commitment is possible.
QStringList Propositions(TEcole *ecole, const TCompetencePIA *competence)
{
    QStringList res{QString()};
    TEngagementLines lignes;
    ecole->GetCompetenceEngagements()->ListeParCompetence(competence, lignes);
    for (const auto &l : lignes)
        res << l.first;
    return res;
}

// Texts come back exactly as stored, untrimmed. A commitment of blanks is therefore returned here
// although Competences doesn't count it.
QPair<QString, QString> Engagements(TEleve *eleve, int periode, int matiereId,
                                    const TCompetencePIA *competence)
{
    if (!eleve || !competence)
        return {};
    const TEvaluationCompetencePIA *e =
        eleve->GetEvaluationsCompetencesPIA()->Find(periode, matiereId, competence);
    const TEngagementEleve *row = e ? eleve->GetEngagements()->FindByEvaluation(e) : nullptr;
    if (!row)
        return {};
    return {row->ENGAGEMENT1, row->ENGAGEMENT2};
}

// The evaluation must exist first, since the commitment row refers to it by identifier; without
// one nothing is created or saved. Passing two empty texts doesn't delete the row, it empties it.
std::optional<TMarques> EnregistreEngagements(TEleve *eleve, int periode, int matiereId,
                                              const TCompetencePIA *competence, const QString &engagement1,
                                              const QString &engagement2)
{
    if (!eleve || !competence)
        return std::nullopt;
    const TEvaluationCompetencePIA *e =
        eleve->GetEvaluationsCompetencesPIA()->Find(periode, matiereId, competence);
    if (!e)
        return std::nullopt;
    TEngagementsEleve *engagements = eleve->GetEngagements();
    TEngagementEleve *row = engagements->FindByEvaluation(e);
    // Holds a new row until it is handed to the collection, so that an exception before then frees
    // it. For an existing row it stays null.
    std::unique_ptr<TEngagementEleve> nouveau;
    if (!row) {
        nouveau = std::make_unique<TEngagementEleve>();
        row = nouveau.get();
    }
    // Must be worked out before the row is overwritten below, or both marks would be false. With
    // "A" and "B" stored, typing "A" and "C" gives {false, true}. The comparison is exact, so an
    // added space counts as a change.
    TMarques marques{engagement1 != row->ENGAGEMENT1, engagement2 != row->ENGAGEMENT2};
    row->EVALUATION_COMPETENCE_PIA_ID = e->Id;
    row->ENGAGEMENT1 = engagement1;
    row->ENGAGEMENT2 = engagement2;
    // Ownership of a new row leaves the unique_ptr here. An existing row goes through Add too,
    // with its new texts already set.
    engagements->Add(nouveau ? nouveau.release() : row);
    engagements->Save();
    return marques;
}

namespace {

// Whether one of the periods 1..n marks the competence "NA" for the subject.
bool ModeEleveAUnNA(TEvaluationsCompetencesPIA *evaluations, int matiereId, const TCompetencePIA *c, int n)
{
    // Stops at the first period with the code; with `n` below 1 the answer is false.
    for (int k = 1; k <= n; ++k)
        if (evaluations->GetEvaluation(k, matiereId, c) == QLatin1String("NA"))
            return true;
    return false;
}

// A line without a competence list gives an empty result, and null entries are dropped, so callers
// can use each pointer unchecked.
QList<TCompetencePIA *> ModeEleveCompetencesLigne(TBulletinEleveMatiere *ligne)
{
    QList<TCompetencePIA *> res;
    TMatiereClasseCompetencesPIA *liste = ligne->GetCompetencesPIA();
    if (!liste)
        return res;
    for (int i = 0; i < liste->Count(); ++i)
        if (TCompetencePIA *c = liste->GetCompetence(i))
            res << c;
    return res;
}

// -1 stands for a line without a class subject or without its subject.
int ModeEleveMatiereId(TBulletinEleveMatiere *ligne)
{
    TMatiereClasse *mc = ligne->GetMatiereClasse();
    return mc && mc->Matiere ? mc->Matiere->Id : -1;
}

} // namespace

// Writes, for each subject retained, a heading, then its periods, then the competences of each
// with their commitments. Labels and typed texts are escaped because the items are mini-HTML: a
// "<" in a commitment would otherwise be taken for a tag.
QStringList Historique(TEcole *ecole, TEleve *eleve, bool ancienne, int nombrePeriodes)
{
    QStringList items;
    TBulletinEleve *bulletin = nullptr;
    if (eleve) {
        try {
            bulletin = eleve->GetBulletin();
        } catch (const Exception &) {
            // Without a report card there is no history to tell.
            bulletin = nullptr;
        }
    }
    // The card's class subjects resolve their competences in this year's
    // catalogue.
    PIA::LieCatalogue(bulletin, ecole);
    TBulletinElevePeriodes *periodes = bulletin ? bulletin->GetPeriodes() : nullptr;
    if (periodes && periodes->Count() > 0) {
        TEvaluationsCompetencesPIA *evaluations = eleve->GetEvaluationsCompetencesPIA();
        TEngagementsEleve *engagements = eleve->GetEngagements();
        // The lines of the card's first period serve as the subject list for all periods; the
        // codes themselves are read per period from the evaluations.
        TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
        for (int i = 0; i < lignes->Count(); ++i) {
            TBulletinEleveMatiere *ligne = lignes->GetItem(i);
            const QList<TCompetencePIA *> competences = ModeEleveCompetencesLigne(ligne);
            const int matiereId = ModeEleveMatiereId(ligne);
            // The subject heading comes before its periods, so whether any period has an "NA" must
            // be known first. Otherwise subjects with nothing to work on would show a bare
            // heading.
            bool retenue = false;
            for (TCompetencePIA *c : competences)
                retenue = retenue || ModeEleveAUnNA(evaluations, matiereId, c, nombrePeriodes);
            if (!retenue)
                continue;
            items << QStringLiteral("<BR>") + HtmlBold(ligne->GetLibelleMatiere().toHtmlEscaped()) +
                         QStringLiteral("<BR><IMG src=\"BlueBar\"><BR>");
            for (int k = 1; k <= nombrePeriodes; ++k) {
                QList<TCompetencePIA *> na;
                for (TCompetencePIA *c : competences)
                    if (evaluations->GetEvaluation(k, matiereId, c) == QLatin1String("NA"))
                        na << c;
                // A period without "NA" gets no title: with codes in periods 1 and 3 of 3, only
                // "Période 1" and "Période 3" appear.
                if (na.isEmpty())
                    continue;
                items << HtmlFontColor(QStringLiteral("Période ") + QString::number(k),
                                       QStringLiteral("0000C6"));
                for (TCompetencePIA *c : na) {
                    items << QStringLiteral("<IND x=\"65\"><IMG src=\"go\">") + c->Libelle.toHtmlEscaped();
                    const TEvaluationCompetencePIA *e = evaluations->Find(k, matiereId, c);
                    const TEngagementEleve *row = e ? engagements->FindByEvaluation(e) : nullptr;
                    if (!row)
                        continue;
                    for (const QString &t : {row->ENGAGEMENT1, row->ENGAGEMENT2})
                        if (!t.trimmed().isEmpty())
                            items << QStringLiteral("<IND x=\"100\"><IMG src=\"Note\">") + t.toHtmlEscaped();
                }
            }
        }
    }
    // Reached alike with no pupil, no report card, a card without periods or no "NA" at all, so
    // the list always has something to show.
    if (items.isEmpty())
        items << QStringLiteral("<BR>")
              << HtmlBold(HtmlFontColor(PhraseHistoriqueVide(ancienne), QStringLiteral("4040FF")));
    return items;
}

// A negative period gives a wholly empty result. Period 0 passes the guard and fills the heading
// fields, but its label is empty and Matieres returns no subject.
TImpressionEngagements DonneesImpression(TEcole *ecole, TEleve *eleve, int periode)
{
    TImpressionEngagements res;
    if (!eleve || periode < 0)
        return res;
    res.NomEcole = GlobalParams.NOM_OFFIC;
    res.AnneeScolaire = ecole->GetLibelleAnneeScolaire();
    res.NomEleve = eleve->GetNomPrenom();
    res.Classe = eleve->Classe ? eleve->Classe->GetLibelle() : QString();
    res.Periode = LibellePeriode(periode);
    TEvaluationsCompetencesPIA *evaluations = eleve->GetEvaluationsCompetencesPIA();
    TEngagementsEleve *engagements = eleve->GetEngagements();
    // Subjects come from Matieres, so the printout keeps the order and the filtering of the
    // screen.
    for (const TMatiereEleve &m : Matieres(ecole, eleve, periode)) {
        TNoeudMatiereImpression noeud{m.Libelle, {}};
        QStringList ids;
        evaluations->ListeCompetencesNA(periode, m.Matiere->Id, ids);
        for (const QString &id : ids) {
            TCompetencePIA *c = ecole->GetCompetencesPIA()->FindById(id.toInt());
            if (!c)
                continue;
            // The printout takes the whole label, not the 80 characters of the link.
            TNoeudCompetenceImpression nc{c->Libelle, {}, {}};
            if (const TEvaluationCompetencePIA *e = evaluations->Find(periode, m.Matiere->Id, c)) {
                if (const TEngagementEleve *row = engagements->FindByEvaluation(e))
                    for (const QString &t : {row->ENGAGEMENT1, row->ENGAGEMENT2})
                        if (!t.trimmed().isEmpty())
                            nc.Engagements << TNoeudEngagement{t};
                // Chosen after blank texts are left out, so the sentence agrees with the lines
                // printed. An evaluation without a row still gets the sentence for none.
                nc.PhraseCompl = PhraseComplement(int(nc.Engagements.size()));
            }
            noeud.Competences << nc;
        }
        res.Matieres << noeud;
    }
    return res;
}

} // namespace ModeEleve
