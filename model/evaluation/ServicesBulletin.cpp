/*
 * Moves report-card content between cards: from one pupil to another, and from a pupil's earlier
 * card to the current one. CopyBulletin first checks that both cards share a class definition,
 * then fills the destination period by period and line by line, and saves once at the end.
 * RecupereCompetencesAncienBulletin works across different grids, so it pairs lines by subject
 * instead of by position and saves line by line inside its own transaction. LibellesMatieresEntre
 * only reads. The cards belong to the pupils, which cache them, so a copy that fails halfway has
 * to release them.
 */
#include "model/evaluation/ServicesBulletin.h"

#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QList>

#include <utility>

namespace {

// A text of the source replaces the destination's only when it says something.
bool SbARecopier(const QString &source, const QString &destination)
{
    // An empty source never erases what the destination holds, and an equal text is skipped so
    // that no setter runs for nothing.
    return !source.isEmpty() && source != destination;
}

void SbRecopie(QString &destination, const QString &source)
{
    if (SbARecopier(source, destination))
        destination = source;
}

// Lines are paired by index, with no look at the subject. This holds only because CopyBulletin has
// already required the same class definition on both cards. Extra lines in the destination are
// left as they are.
void SbCopieLignes(TBulletinEleveMatieres *source, TBulletinEleveMatieres *destination)
{
    for (int i = 0; i < source->Count(); ++i) {
        if (i >= destination->Count())
            throw Exception(QStringLiteral("Le bulletin de l'élève de destination a moins de matières que "
                                           "celui de l'élève source."));
        const TBulletinEleveMatiere *de = source->GetItem(i);
        TBulletinEleveMatiere *vers = destination->GetItem(i);
        QString cote, coteVers;
        de->GetCoteFormatee(cote);
        vers->GetCoteFormatee(coteVers);
        // Grades are compared in their formatted form, and that same text is handed to the setter.
        if (SbARecopier(cote, coteVers))
            vers->SetCote(cote);
        if (SbARecopier(de->COTE_COMPORTEMENT, vers->COTE_COMPORTEMENT))
            vers->SetCoteComportement(de->COTE_COMPORTEMENT);
        if (SbARecopier(de->GetRemarques(), vers->GetRemarques()))
            vers->SetRemarques(de->GetRemarques());
        destination->Add(vers);
    }
}

// Changes only the destination's objects in memory until the closing SaveAll. An exception from a
// setter or from a missing period or line therefore leaves before anything is saved.
void SbCopiePeriodes(TBulletinEleve *source, TBulletinEleve *destination)
{
    TBulletinElevePeriodes *de = source->GetPeriodes();
    TBulletinElevePeriodes *vers = destination->GetPeriodes();
    // Everything is set (and checked by the setters) before the one save.
    for (int p = 0; p < de->Count(); ++p) {
        if (p >= vers->Count())
            throw Exception(QStringLiteral("Le bulletin de l'élève de destination a moins de périodes que "
                                           "celui de l'élève source."));
        TBulletinElevePeriode *s = de->GetItem(p);
        TBulletinElevePeriode *d = vers->GetItem(p);
        const QString cote = s->GetCoteEducateur();
        if (SbARecopier(cote, d->GetCoteEducateur()))
            d->SetCoteEducateur(cote);
        SbRecopie(d->REMARQUES_EDUCATEUR, s->REMARQUES_EDUCATEUR);
        SbRecopie(d->REMCOMPETDISCIPLINE, s->REMCOMPETDISCIPLINE);
        if (SbARecopier(s->GetCommentaireTitulaire(), d->GetCommentaireTitulaire()))
            d->SetCommentaireTitulaire(s->GetCommentaireTitulaire());
        SbRecopie(d->ENGAGEMENT, s->ENGAGEMENT);
        vers->Add(d);
        SbCopieLignes(s->GetMatieres(), d->GetMatieres());
    }
    // Must stay after the loop: saving period by period would leave the earlier periods written
    // when a later one is refused.
    vers->SaveAll();
}

} // namespace

QString MessageBulletinsDifferents()
{
    return QStringLiteral(
        "Le bulletin classe des 2 élèves est différents. La recopie bulletin est abandonnée.");
}

void CopyBulletin(TEcole &ecole, int sourceId, int destinationId)
{
    TEleve *source = ecole.GetEleveById(sourceId);
    TEleve *destination = ecole.GetEleveById(destinationId);
    // An id unknown to the school year ends the copy silently, with no message.
    if (!source || !destination)
        return;
    TBulletinEleve *de = nullptr;
    try {
        de = source->GetBulletin();
    } catch (const ENoModeleBulletinAssigned &) {
        return;
    } catch (const ENoBulletinEleve &) {
        return;
    }
    // The destination's card is fetched inside this block, so a destination without a model or a
    // card raises to the caller after the release. The same lack on the source side is simply a
    // return.
    try {
        TBulletinEleve *vers = destination->GetBulletin();
        // A card without a class definition counts as different, which also protects the Id
        // comparison from a null pointer. Nothing has been changed yet, so the cards need no
        // release here.
        if (!de->ClasseBulletin || !vers->ClasseBulletin ||
            de->ClasseBulletin->Id != vers->ClasseBulletin->Id) {
            ShowWarning(MessageBulletinsDifferents());
            return;
        }
        SbCopiePeriodes(de, vers);
    } catch (...) {
        // The cards in memory no longer match their rows.
        source->ReleaseBulletins();
        destination->ReleaseBulletins();
        throw;
    }
}

QStringList LibellesMatieresEntre(TEleve &eleve, double borneInf, double borneSup)
{
    QList<TBulletinEleveMatiere *> lignes;
    // The bounds are narrowed to float before the comparison. The list receives pointers to the
    // card's own lines, so the labels are taken while the card is still cached.
    eleve.GetBulletin()->ListeMatieresEntre(lignes, static_cast<float>(borneInf),
                                            static_cast<float>(borneSup));
    QStringList libelles;
    for (const TBulletinEleveMatiere *l : std::as_const(lignes))
        libelles << l->GetLibelleMatiere();
    return libelles;
}

void TEleve::RecupereCompetencesAncienBulletin()
{
    TBulletinEleve *courant = nullptr;
    try {
        courant = GetBulletin();
    } catch (const ENoModeleBulletinAssigned &) {
        return;
    } catch (const ENoBulletinEleve &) {
        return;
    }
    TBulletinEleve *ancien = GetAncienBulletin();
    if (!ancien)
        return;
    TBulletinElevePeriodes *periodes = courant->GetPeriodes();
    TBulletinElevePeriodes *anciennes = ancien->GetPeriodes();
    TSaveTransaction tx;
    // Periods are paired by position and the shorter card sets the limit: with four current
    // periods and three earlier ones, the fourth is not touched.
    for (int p = 0; p < periodes->Count() && p < anciennes->Count(); ++p) {
        TBulletinEleveMatieres *lignes = periodes->GetItem(p)->GetMatieres();
        TBulletinEleveMatieres *avant = anciennes->GetItem(p)->GetMatieres();
        for (int a = 0; a < avant->Count(); ++a) {
            TBulletinEleveMatiere *source = avant->GetItem(a);
            // The earlier card is of another grid: its class subjects are
            // other rows of the same subjects.
            const TMatiereClasse *mcSource = source->MatiereClasse;
            for (int l = 0; l < lignes->Count(); ++l) {
                TBulletinEleveMatiere *ligne = lignes->GetItem(l);
                const TMatiereClasse *mc = ligne->MatiereClasse;
                // The same class subject row matches at once; otherwise the two rows must point to
                // subjects with the same Id. A line without a class subject, or whose differing
                // row has no subject, matches nothing.
                const bool memeMatiere = mc && mcSource &&
                                         (mc == mcSource || (mc->Matiere && mcSource->Matiere &&
                                                             mc->Matiere->Id == mcSource->Matiere->Id));
                // The search does not stop at the first match, so each current line of the subject
                // receives the evaluations.
                if (!memeMatiere)
                    continue;
                TBulletinEleveMatiereCompetences *competences = ligne->GetCompetences();
                TBulletinEleveMatiereCompetences *evaluees = source->GetCompetences();
                // Evaluations are passed on by competence, not by position, since the two grids
                // may order them differently.
                for (int c = 0; c < evaluees->Count(); ++c)
                    competences->SetEvaluation(evaluees->GetItem(c)->Competence,
                                               evaluees->GetItem(c)->EVALUATION);
                competences->Save();
            }
        }
    }
    tx.Commit();
}
