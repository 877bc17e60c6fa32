/*
 * Builds the competence tree of a card and writes single marks back to it. LieCompetences has to
 * run before the tree is built, since competences without an object are skipped. Arbre walks the
 * first period's lines and hands each to NoeudMatiere, which joins the year results to the marks
 * of every period. PoseMarque goes the other way, from a tree column to a period's line, and saves
 * at once. Nodes are snapshots with borrowed pointers, so a subject's node must be built again
 * after a change.
 */
#include "reportcard/PanneauPIA.h"

#include "core/base/Messages.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"

namespace PanneauPIA {

namespace {

const QColor kFondTitrePIA(0xA6, 0xA6, 0xA6);
const QColor kFondSousTitrePIA(0xD9, 0xD9, 0xD9);

// The line of the same class subject in another period of the card.
TBulletinEleveMatiere *LigneDePeriodePIA(TBulletinElevePeriode *periode, const TBulletinEleveMatiere *ligne)
{
    if (!periode || !ligne)
        return nullptr;
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    // A sub-subject's marks go to its parent's line.
    if (ligne->MatiereClasse && ligne->MatiereClasse->Matiere)
        if (TBulletinEleveMatiere *l = lignes->GetByMatiereClasse(ligne->MatiereClasse->Matiere))
            return l;
    // Reached when the subject has no parent, or when the parent has no line in that period.
    return lignes->GetByMatiereClasseId(ligne->Id);
}

TBulletinElevePeriode *PeriodePIA(TBulletinEleve *bulletin, int index)
{
    if (!bulletin)
        return nullptr;
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    // An index out of range gives null, which Arbre uses to recognise a card without periods.
    return index >= 0 && index < periodes->Count() ? periodes->GetItem(index) : nullptr;
}

QString EvaluationPIA(TBulletinEleveMatiere *ligne, const TCompetence *competence)
{
    QString texte;
    if (ligne && competence)
        ligne->GetCompetences()->GetEvaluation(competence, texte);
    return texte;
}

} // namespace

const QStringList &Captions()
{
    static const QStringList captions{QStringLiteral("A"), QStringLiteral("CA"), QStringLiteral("NA")};
    return captions;
}

int Niveau(const QString &evaluation)
{
    // The match is exact. indexOf gives -1 for an unknown or empty text, hence 0, while "CA" at
    // index 1 gives 2.
    return int(Captions().indexOf(evaluation)) + 1;
}

QString Total(int n)
{
    return QStringLiteral("%1").arg(n, 3);
}

const QString &MessageDejaAcquise()
{
    static const QString message = QStringLiteral("Cette compétence est déjà acquise !");
    return message;
}

void LieCompetences(TBulletinEleve *bulletin, TEcole *ecole)
{
    if (!bulletin || !bulletin->MatieresClasse || !ecole)
        return;
    TMatieresClasse *liste = bulletin->MatieresClasse;
    TCompetences *catalogue = ecole->GetCompetences();
    // Already linked: the lists read so far are kept, and CompetencesPIA is left as it is too.
    if (liste->Competences == catalogue)
        return;
    // Lists read over no catalogue (or another) hold no competence objects.
    liste->ReleaseCompetences();
    liste->Competences = catalogue;
    liste->CompetencesPIA = ecole->GetCompetencesPIA();
}

int NombrePeriodes(TBulletinEleve *bulletin)
{
    // A null card counts as having no period, so loops bounded by this number can use PeriodePIA's
    // result without testing it.
    return bulletin ? bulletin->GetPeriodes()->Count() : 0;
}

QStringList LibellesPeriodes(TBulletinEleve *bulletin)
{
    QStringList libelles;
    for (int i = 0; i < NombrePeriodes(bulletin); ++i)
        libelles << PeriodePIA(bulletin, i)->GetLibelle();
    return libelles;
}

QString Resultat(TBulletinEleveMatiere *ligne, const TCompetence *competence)
{
    QString texte;
    if (ligne && competence)
        ligne->GetCompetences()->GetEvaluationFinale(competence, texte);
    return texte;
}

void CompteResultats(TBulletinEleveMatiere *ligne, int &acquis, int &enCours, int &nonAcquis)
{
    // Zeroed before the first return, so the caller gets valid totals even for a null line.
    acquis = enCours = nonAcquis = 0;
    TBulletinEleve *bulletin = ligne ? ligne->GetBulletin() : nullptr;
    if (!bulletin)
        return;
    // The ids are gathered once over all periods, then each is asked for its year result: a
    // competence marked in three periods adds one to the totals, not three.
    QList<int> competences;
    for (int i = 0; i < NombrePeriodes(bulletin); ++i) {
        TBulletinEleveMatiere *l = PeriodePIA(bulletin, i)->GetMatieres()->GetByMatiereClasseId(ligne->Id);
        if (!l)
            continue;
        TBulletinEleveMatiereCompetences *evaluees = l->GetCompetences();
        for (int j = 0; j < evaluees->Count(); ++j)
            if (!competences.contains(evaluees->GetItem(j)->Id))
                competences << evaluees->GetItem(j)->Id;
    }
    TBulletinEleveMatiereCompetences *liste = ligne->GetCompetences();
    // A result other than the three captions is counted nowhere, so the totals can add up to less
    // than the number of ids.
    for (int id : std::as_const(competences)) {
        QString r;
        liste->GetEvaluationFinale(id, r);
        if (r == QLatin1String("A"))
            ++acquis;
        else if (r == QLatin1String("CA"))
            ++enCours;
        else if (r == QLatin1String("NA"))
            ++nonAcquis;
    }
}

QList<int> Marques(TBulletinEleve *bulletin, TBulletinEleveMatiere *ligne, const TCompetence *competence)
{
    QList<int> marques;
    for (int i = 0; i < NombrePeriodes(bulletin); ++i) {
        // A period without a line for the subject still adds a 0, which keeps the list's index
        // equal to the period's: "A", no line, "NA" gives 1, 0, 3. `ligne` must not be null.
        TBulletinEleveMatiere *l = PeriodePIA(bulletin, i)->GetMatieres()->GetByMatiereClasseId(ligne->Id);
        marques << Niveau(EvaluationPIA(l, competence));
    }
    return marques;
}

TNoeudMatiere NoeudMatiere(TBulletinEleve *bulletin, TBulletinEleveMatiere *ligne, const TFiltres &filtres)
{
    TNoeudMatiere m;
    m.Ligne = ligne;
    m.Libelle = ligne->GetLibelleMatiere();
    // Counted apart from the filters, so hiding results doesn't change the totals.
    CompteResultats(ligne, m.Acquis, m.EnCours, m.NonAcquis);
    TMatiereClasseCompetences *competences = ligne->GetCompetencesMatiere();
    for (int k = 0; competences && k < competences->Count(); ++k) {
        TCompetence *c = competences->GetCompetence(k);
        if (!c)
            continue;
        const QString r = Resultat(ligne, c);
        // Only the three captions can be filtered out; a competence with an empty result stays in
        // the tree under any filter.
        if ((r == QLatin1String("A") && !filtres.Acquis) || (r == QLatin1String("CA") && !filtres.EnCours) ||
            (r == QLatin1String("NA") && !filtres.NonAcquis))
            continue;
        TNoeudCompetence n;
        n.Competence = c;
        n.Texte = c->Numero + QLatin1Char(' ') + c->Libelle;
        n.Resultat = r;
        if (c->Titre)
            n.Fond = c->ParentId > 0 ? kFondSousTitrePIA : kFondTitrePIA;
        n.Marques = Marques(bulletin, ligne, c);
        m.Competences << n;
    }
    // With nothing hidden, headings stay even when they have no competence under them.
    if (filtres.Tous())
        return m;
    // From the last node up, so that a heading whose sub-headings all went
    // goes too.
    for (qsizetype i = m.Competences.size() - 1; i >= 0; --i) {
        const TCompetence *titre = m.Competences.at(i).Competence;
        if (!titre->Titre)
            continue;
        // One pass is enough as long as sub-headings follow their heading in the list: once the
        // last competence of a sub-heading is filtered out, the sub-heading is removed first, and
        // its heading, met later, no longer finds it.
        bool nomme = false;
        for (const TNoeudCompetence &autre : std::as_const(m.Competences))
            if (autre.Competence->ParentId == titre->Id) {
                nomme = true;
                break;
            }
        if (!nomme)
            m.Competences.removeAt(i);
    }
    return m;
}

QList<TNoeudMatiere> Arbre(TBulletinEleve *bulletin, const TFiltres &filtres,
                           const TMatiere *matiereProfesseur)
{
    QList<TNoeudMatiere> arbre;
    TBulletinElevePeriode *premiere = PeriodePIA(bulletin, 0);
    if (!premiere)
        return arbre;
    TBulletinEleveMatieres *lignes = premiere->GetMatieres();
    // Null when the teacher's subject has no line in the first period; no line then matches and
    // the tree comes out empty.
    TBulletinEleveMatiere *ligneProfesseur =
        matiereProfesseur ? lignes->GetByMatiereClasse(matiereProfesseur) : nullptr;
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        if (matiereProfesseur && ligne != ligneProfesseur)
            continue;
        TMatiereClasseCompetences *competences = ligne->GetCompetencesMatiere();
        if (!competences || competences->Count() == 0)
            continue;
        arbre << NoeudMatiere(bulletin, ligne, filtres);
    }
    return arbre;
}

TDetail Detail(TBulletinEleveMatiere *ligne, TCompetence *competence)
{
    TDetail d;
    if (!ligne) {
        d.Titre = QStringLiteral("Détail des compétences");
        return d;
    }
    d.Titre = ligne->GetLibelleMatiere() + QStringLiteral(" (détail des compétences)");
    if (!competence)
        return d;
    d.Memo = competence->Numero + QLatin1Char(' ') + competence->Libelle;
    d.Memo.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    // A heading shows its text but no status.
    if (competence->Titre)
        return d;
    d.StatutVisible = true;
    const QString r = Resultat(ligne, competence);
    if (r == QLatin1String("A")) {
        d.Statut = QStringLiteral(" Acquis");
        d.CouleurStatut = QColor(0x6E, 0xFF, 0x60);
    } else if (r == QLatin1String("CA")) {
        d.Statut = QStringLiteral(" En cours d'acquisition");
        d.CouleurStatut = QColor(0xFF, 0x8B, 0x51);
    } else if (r == QLatin1String("NA")) {
        d.Statut = QStringLiteral(" Non acquis");
        d.CouleurStatut = QColor(0xFF, 0x42, 0x42);
    } else {
        d.Statut = QStringLiteral(" Non évalué");
        d.CouleurStatut = QColor(0xC0, 0xC0, 0xC0);
    }
    return d;
}

TIssue PoseMarque(TBulletinEleve *bulletin, TBulletinEleveMatiere *ligne, TCompetence *competence,
                  int colonne, TAction action, const std::function<bool()> &droit)
{
    if (!ligne || !competence)
        return TIssue::Inchangee;
    // A space on a heading ends here, before the rights check. A click on one goes on to the later
    // tests, so it can still return Refusee or SansLigne.
    if (action == TAction::Espace && competence->Titre)
        return TIssue::Inchangee;
    // An empty `droit` counts as permission.
    if (droit && !droit())
        return TIssue::Refusee;
    const int periodes = NombrePeriodes(bulletin);
    // A null card has no period, so every column is refused here.
    if (colonne < 1 || colonne > 3 * periodes)
        return TIssue::Inchangee;
    // Column 5 gives period index 4 / 3 = 1 and level 4 % 3 + 1 = 2, so "CA" in the second period.
    const int periode = (colonne - 1) / 3;
    const int niveau = (colonne - 1) % 3 + 1;
    TBulletinEleveMatiere *cible = LigneDePeriodePIA(PeriodePIA(bulletin, periode), ligne);
    if (!cible)
        return TIssue::SansLigne;
    if (competence->Titre)
        return TIssue::Inchangee;
    const QString stockee = EvaluationPIA(cible, competence);
    // Left empty for Effacer, which also skips the test on the year result: a mark can be erased
    // even when the competence is acquired.
    QString nouvelle;
    if (action != TAction::Effacer) {
        nouvelle = Captions().at(niveau - 1);
        // Tested before the year result, so a click on a cell already showing "A" returns without
        // the warning. Espace isn't stopped here and may store the same level again.
        if (action == TAction::Clic && Niveau(stockee) == niveau)
            return TIssue::Inchangee;
        if (Resultat(ligne, competence) == QLatin1String("A")) {
            ShowWarning(MessageDejaAcquise());
            return TIssue::DejaAcquise;
        }
    }
    TBulletinEleveMatiereCompetences *liste = cible->GetCompetences();
    // Looked up before SetEvaluation, which can add an entry or change its state. A null `avant`
    // later tells that the entry came from this edit.
    TBulletinEleveMatiereCompetence *avant = liste->FindByCompetence(competence);
    const TObjectState etatAvant = avant ? avant->State : osNoChange;
    liste->SetEvaluation(competence, nouvelle);
    try {
        liste->Save();
    } catch (...) {
        // The list keeps what the row holds, so that nothing refused is
        // written by a later save.
        if (TBulletinEleveMatiereCompetence *item = liste->FindByCompetence(competence)) {
            // An entry that was there gets its old text and state back; a new one is taken out of
            // Items before it is deleted, so the list keeps no dangling pointer.
            if (avant) {
                item->EVALUATION = stockee;
                item->State = etatAvant;
            } else {
                liste->Items.removeOne(item);
                delete item;
            }
        }
        // A failure of CancelEdits is swallowed so that the `throw` below passes on the error of
        // Save, not this one.
        try {
            liste->CancelEdits();
        } catch (...) {
            // The cursor is reopened at its next use anyway.
        }
        throw;
    }
    return TIssue::Posee;
}

} // namespace PanneauPIA
