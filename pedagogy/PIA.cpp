/*
 * Turns one pupil's report card into the rows of a competence tree and into an HTML list of the
 * competences coded "NA". Arbre and Historique take the subject lines of the card's first period
 * and reuse them for the other periods, since a code is looked up by period number, subject id and
 * competence. The layout value built by MiseEnPage sets how many columns a period takes, so
 * Colonne, Entetes, Cellules and Arbre have to receive the same one for captions, cells and clicks
 * to line up. LieCatalogue changes the catalogues the card's list points to; the other functions
 * build and return values.
 */
#include "pedagogy/PIA.h"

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

namespace PIA {

namespace {

// Only the first six periods' code columns can be edited in the old layout.
constexpr int kColonnesAncienneMax = 18;

// Gives null for a missing card or one without periods, which both callers turn into an empty
// result or a "none" message.
TBulletinEleveMatieres *LignesPremierePeriodePIA(TBulletinEleve *bulletin)
{
    if (!bulletin || bulletin->GetPeriodes()->Count() == 0)
        return nullptr;
    return bulletin->GetPeriodes()->GetItem(0)->GetMatieres();
}

// Null when the line, its class subject or the subject itself is missing, so callers must test the
// result before reading it.
const TMatiere *MatiereDeLignePIA(const TBulletinEleveMatiere *ligne)
{
    TMatiereClasse *c = ligne ? ligne->GetMatiereClasse() : nullptr;
    return c ? c->Matiere : nullptr;
}

// Competence rows name their heading; a heading no row names goes, and a
// heading whose only sub-heading just went follows it.
void ElagueTitresPIA(QList<TLignePIA> &lignes)
{
    // Going from the end keeps the indexes still to visit valid after removeAt, and it handles a
    // sub-heading before the heading above it. With heading 1 followed by an empty sub-heading
    // 1.1, 1.1 goes first, then no row names 1 and it goes too.
    for (int i = lignes.size() - 1; i >= 0; --i) {
        const TCompetencePIA *titre = lignes[i].Competence;
        // Subject rows have no competence and are skipped here, so they stay even when the filters
        // hid all their competences.
        if (!titre || !titre->Titre)
            continue;
        bool nomme = false;
        for (const TLignePIA &l : lignes)
            if (l.Competence && l.Competence->ParentId == titre->Id) {
                nomme = true;
                break;
            }
        if (!nomme)
            lignes.removeAt(i);
    }
}

} // namespace

// A line without a subject gives 0; otherwise this id is the key that Arbre and Historique pass to
// each evaluation lookup.
int MatiereId(const TBulletinEleveMatiere *ligne)
{
    const TMatiere *m = MatiereDeLignePIA(ligne);
    return m ? m->Id : 0;
}

bool TLignePIA::Titre() const { return Competence && Competence->Titre; }

TMiseEnPage MiseEnPage(int annee)
{
    TMiseEnPage m;
    // The year equal to AN_NEWPIA already uses the new layout.
    m.Nouvelle = annee >= GlobalParams.AN_NEWPIA;
    m.Periodes = GlobalParams.PERIOD_PIA > 0 ? GlobalParams.PERIOD_PIA : 3;
    return m;
}

const QStringList &Codes()
{
    // The order is relied on by position: Colonne turns a column's rank within its period into a
    // code, and Cellules turns a code's rank into an image index.
    static const QStringList codes{QStringLiteral("A"), QStringLiteral("CA"), QStringLiteral("NA")};
    return codes;
}

TColonnePIA Colonne(const TMiseEnPage &m, int colonne)
{
    TColonnePIA c;
    if (colonne < 1 || colonne > m.NombreColonnes())
        return c;
    if (m.Nouvelle) {
        c.Periode = colonne;
        c.Code = QStringLiteral("NA");
        return c;
    }
    // With 8 periods the old layout has 24 columns, but 19 to 24 come back with period 0, as
    // column 0 does.
    if (colonne > kColonnesAncienneMax)
        return c;
    // Column 5 gives period (5 - 1) / 3 + 1 = 2 and code index (5 - 1) % 3 = 1, so "CA" of period
    // 2.
    c.Periode = (colonne - 1) / 3 + 1;
    c.Code = Codes().at((colonne - 1) % 3);
    return c;
}

QStringList Entetes(const TMiseEnPage &m)
{
    QStringList e;
    for (int k = 0; k < m.Periodes; ++k) {
        if (m.Nouvelle)
            e << QStringLiteral("Á travailler");
        else
            e << Codes();
    }
    return e;
}

QStringList Cellules(const TMiseEnPage &m, const QString &code)
{
    // The new layout marks "NA" only; "A", "CA" and an empty code all give "0".
    if (m.Nouvelle)
        return {code == QLatin1String("NA") ? QStringLiteral("3") : QStringLiteral("0")};
    QStringList c;
    // The image index is the code's rank plus one, set in its own column: "CA" gives "0", "2",
    // "0", and an empty code gives three "0".
    for (int i = 0; i < 3; ++i)
        c << (code == Codes().at(i) ? QString::number(i + 1) : QStringLiteral("0"));
    return c;
}

bool MatiereListee(const TMatiere *professeur, const TMatiere *ligne)
{
    // No teacher subject means no restriction, so this test has to come before the one that
    // refuses a line without a subject.
    if (!professeur)
        return true;
    if (!ligne)
        return false;
    if (ligne == professeur || ligne->Id == professeur->Id)
        return true;
    if (professeur->TYPE_MATIERE == 2 && ligne->TYPE_MATIERE == 2 &&
        professeur->TYPE_SOUSMATIERE == ligne->TYPE_SOUSMATIERE)
        return true;
    return professeur->TYPE_MATIERE == 1 && ligne->TYPE_MATIERE == 1;
}

void LieCatalogue(TBulletinEleve *bulletin, TEcole *ecole)
{
    if (!bulletin || !bulletin->MatieresClasse || !ecole)
        return;
    TMatieresClasse *liste = bulletin->MatieresClasse;
    // When the card already points to this PIA catalogue nothing is released, so repeated calls
    // leave it as it is.
    if (liste->CompetencesPIA == ecole->GetCompetencesPIA())
        return;
    // The release runs while the list still holds its previous catalogues; both pointers are
    // replaced only afterwards.
    liste->ReleaseCompetences();
    liste->Competences = ecole->GetCompetences();
    liste->CompetencesPIA = ecole->GetCompetencesPIA();
}

QList<TLignePIA> Arbre(TBulletinEleve *bulletin, TEvaluationsCompetencesPIA *evaluations,
                       const TMiseEnPage &m, const TFiltresPIA &filtres, const TMatiere *professeur)
{
    QList<TLignePIA> arbre;
    TBulletinEleveMatieres *lignes = LignesPremierePeriodePIA(bulletin);
    if (!lignes || !evaluations)
        return arbre;
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        if (professeur && !MatiereListee(professeur, MatiereDeLignePIA(ligne)))
            continue;
        TMatiereClasseCompetencesPIA *competences = ligne->GetCompetencesPIA();
        if (!competences || competences->Count() == 0)
            continue;
        // The subject row is added before its competences are filtered, and its cell list stays
        // empty.
        arbre << TLignePIA{ligne, nullptr, ligne->GetLibelleMatiere(), {}};
        for (int j = 0; j < competences->Count(); ++j) {
            TCompetencePIA *c = competences->GetItem(j)->Competence;
            if (!c)
                continue;
            // Only the latest code is compared with the filters. A competence that has none
            // matches no case and is listed whatever buttons are down.
            const QString derniere = evaluations->GetDerniereEvaluation(MatiereId(ligne), c);
            if ((derniere == QLatin1String("A") && !filtres.Acquis) ||
                (derniere == QLatin1String("CA") && !filtres.EnCours) ||
                (derniere == QLatin1String("NA") && !filtres.NonAcquis))
                continue;
            TLignePIA l{ligne, c, c->Numero + QLatin1Char(' ') + c->Libelle, {}};
            // Cells are appended period by period, so the cell at index i belongs to column i + 1.
            for (int k = 1; k <= m.Periodes; ++k)
                l.Cellules << Cellules(m, evaluations->GetEvaluation(k, MatiereId(ligne), c));
            arbre << l;
        }
    }
    // Headings pass through the same filter as competences, so only an active filter can leave one
    // without rows below it.
    if (!filtres.Tous())
        ElagueTitresPIA(arbre);
    return arbre;
}

QStringList Historique(TBulletinEleve *bulletin, TEvaluationsCompetencesPIA *evaluations,
                       TEngagementsEleve *engagements, int periodes)
{
    QStringList items;
    TBulletinEleveMatieres *lignes = LignesPremierePeriodePIA(bulletin);
    // A missing card or evaluation list skips the loop and ends at the final message, so the
    // result holds at least one item.
    for (int i = 0; lignes && evaluations && i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        TMatiereClasseCompetencesPIA *competences = ligne->GetCompetencesPIA();
        if (!competences || competences->Count() == 0)
            continue;
        // The subject's lines are collected first, so that its title, and each period's caption,
        // is written only when something follows it.
        QStringList bloc;
        for (int k = 1; k <= periodes; ++k) {
            QStringList periode;
            for (int j = 0; j < competences->Count(); ++j) {
                TCompetencePIA *c = competences->GetItem(j)->Competence;
                if (!c || evaluations->GetEvaluation(k, MatiereId(ligne), c) != QLatin1String("NA"))
                    continue;
                periode << QStringLiteral("<IND x=\"65\"><IMG src=\"go\">") + c->Libelle.toHtmlEscaped();
                TEvaluationCompetencePIA *e = evaluations->Find(k, MatiereId(ligne), c);
                TEngagementEleve *eng = engagements ? engagements->FindByEvaluation(e) : nullptr;
                // A competence without a recorded commitment keeps its own line and merely gets no
                // sub-lines.
                if (!eng)
                    continue;
                for (const QString &t : {eng->ENGAGEMENT1, eng->ENGAGEMENT2})
                    if (!t.trimmed().isEmpty())
                        periode << QStringLiteral("<IND x=\"100\"><IMG src=\"Note\">") + t.toHtmlEscaped();
            }
            if (periode.isEmpty())
                continue;
            bloc << HtmlFontColor(QStringLiteral("Période ") + QString::number(k), QStringLiteral("0000C6"));
            bloc << periode;
        }
        if (bloc.isEmpty())
            continue;
        items << QStringLiteral("<BR>") + HtmlBold(ligne->GetLibelleMatiere().toHtmlEscaped()) +
                     QStringLiteral("<BR><IMG src=\"BlueBar\"><BR>");
        items << bloc;
    }
    if (items.isEmpty())
        items << QStringLiteral("<BR>") +
                     HtmlBold(HtmlFontColor(
                         QStringLiteral(" Aucune compétence non acquise n'a été indiquée pour cet élève."),
                         QStringLiteral("4040FF")));
    return items;
}

} // namespace PIA
