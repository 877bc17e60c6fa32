/*
 * Works out the status shown for a pupil in one period and applies a click on it to the register.
 * StatutPresence derives text and colour from the stored period. ClicPresence reloads the
 * register, compares it with what the user saw, checks who may change the period, and only then
 * writes through TAbsences. Refusals, conflicts and errors show a box and come back in the result
 * instead of being thrown for the exceptions caught here.
 */
#include "absences/PresenceEleve.h"

#include "absences/Class_Absences.h"
#include "core/Droits.h"
#include "core/base/Messages.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

const QColor kRougeAbsent(215, 0, 0);
const QColor kRougeRetard(198, 0, 0);
const QColor kBleuPresent(146, 177, 237);
const QColor kVertJustifie(0, 185, 0);

const THeureAbsence *PeriodeDuJour(const TJourAbsence *jour, int periode)
{
    return jour ? jour->GetItem(periode) : nullptr;
}

// Marked: absent, late, or present under a justification (a note).
bool PeriodeMarquee(const THeureAbsence *h)
{
    return h && (h->Type == kAbsent || h->Type == kRetard || (h->Type == kPresent && h->Justificatif));
}

} // namespace

// A period of 0 or less, a missing day or a day without that period gives the default status.
TStatutPresence StatutPresence(const TJourAbsence *jour, int periode)
{
    TStatutPresence s;
    const THeureAbsence *h = periode > 0 ? PeriodeDuJour(jour, periode) : nullptr;
    if (!h)
        return s;
    // A later row overrides an earlier one.
    if (h->Type == kAbsent)
        s = {true, QStringLiteral("Absent"), kRougeAbsent};
    // A late arrival keeps this text even when it is justified; only an absence turns to
    // "Justifié".
    if (h->Type == kRetard)
        s = {true, QStringLiteral("Retard"), kRougeRetard};
    // Type 2 is the "Informations" type, whose label is shown as the status. Presence under
    // another type shows nothing, though PeriodeMarquee still counts it as marked.
    if (h->Type == kPresent && h->Justificatif && h->Justificatif->Modele &&
        h->Justificatif->Modele->Type == 2)
        s = {true, h->Justificatif->Modele->Libelle, kBleuPresent};
    if (h->Type == kAbsent && h->Justificatif && h->Justificatif->IsValide())
        s = {true, QStringLiteral("Justifié"), kVertJustifie};
    return s;
}

// Gives the status from the mark just written, without reading the register again.
TStatutPresence StatutApresClic(int kind)
{
    if (kind == kRetard)
        return {true, QStringLiteral("Retard"), kRougeAbsent};
    if (kind == kAbsent)
        return {true, QStringLiteral("Absent"), kRougeAbsent};
    return {true, QStringLiteral("Présent"), kBleuPresent};
}

TStatutPresence StatutPresenceRelu(TEleve &eleve, TDateTime jour, int periode)
{
    // The release forces GetAbsences to load the register afresh. Pointers to the pupil's absences
    // or days taken before this call must not be used after it.
    eleve.ReleaseAbsences();
    return StatutPresence(eleve.GetAbsences()->GetDay(jour), periode);
}

QString LibellePeriodePresence(int periode)
{
    return QString::number(periode) + (periode == 1 ? QStringLiteral("re") : QStringLiteral("e")) +
           QStringLiteral(" heure");
}

TResultatPresence ClicPresence(const TClicPresence &clic, TBoutonPresence bouton)
{
    TResultatPresence r;
    if (!clic.Eleve || !clic.Ecole || clic.Periode <= 0)
        return r;
    TEleve &eleve = *clic.Eleve;
    // 0 stands for the office, which has no teacher.
    const int profId = clic.Professeur ? clic.Professeur->Id : 0;

    // 1. A teacher takes his own lessons' attendance; the office needs the
    // change right.
    if (!clic.Professeur && !CheckDroitModification(clic.Ecole, &eleve, clic.CodeEnregistreur))
        return r;

    // 2. What the photo showed must still be what is stored.
    const TStatutPresence relu = StatutPresenceRelu(eleve, clic.Jour, clic.Periode);
    // A hidden status compares as an empty text. If the photo shows "Absent" and the register now
    // says "Retard", nothing is written and the user is told, so a click never overwrites a mark
    // he has not seen.
    if ((relu.Visible ? relu.Texte : QString()) != clic.StatutAffiche) {
        ShowInfo(kPresenceModifieeAilleurs);
        r.Issue = TIssuePresence::Relu;
        return r;
    }

    // Fetched only now, because the check above released the earlier register.
    TAbsences *absences = eleve.GetAbsences();
    TJourAbsence *jour = absences->GetDay(clic.Jour);
    const THeureAbsence *h = PeriodeDuJour(jour, clic.Periode);

    // 3. Who owns the period.
    if (clic.Professeur) {
        // The author stays null when the period has no teacher or his identifier is not found. The
        // comparison below is by address, so clic.Professeur must be the object held in the
        // school's own list.
        TProfesseur *auteur = h && h->ProfId ? clic.Ecole->GetProfesseurs()->FindById(h->ProfId) : nullptr;
        if (auteur && auteur != clic.Professeur) {
            ShowWarning(QStringLiteral("Cette information a été introduite par ") + auteur->GetDisplayName() +
                        QStringLiteral(".\r\nSeul le professeur concerné peut modifier l'encodage."));
            return r;
        }
        // A mark without a known teacher counts as the office's and is closed to teachers. An
        // unmarked period, such as a plain presence, stays open to them.
        if (!auteur && PeriodeMarquee(h)) {
            ShowWarning(QStringLiteral("Cette information a été introduite par la personne responsable des "
                                       "absences.\r\nSeule celle-ci peut modifier l'encodage."));
            return r;
        }
    }

    if (absences->IsNoSchoolDay(kSelPeriode, clic.Periode, clic.Jour)) {
        // Nothing is written on a day without school; the caller gets back the status just read.
        r.Issue = TIssuePresence::Inchange;
        r.Statut = relu;
        return r;
    }

    // 4. The button's mark.
    try {
        if (bouton == TBoutonPresence::Droit) {
            // Repeated right clicks alternate: an empty period becomes absent, then late, then
            // absent again. Anything but an absence leads to absent.
            const int kind = h && h->Type == kAbsent ? kRetard : kAbsent;
            absences->AddAbsence(kSelPeriode, clic.Periode, clic.Jour, clic.Jour, kind, nullptr, TDateTime(),
                                 profId, TConflitJour::Refuse);
            r.Statut = StatutApresClic(kind);
        } else if (!h || h->Type != kPresent || !h->Justificatif) {
            // The left button is a switch: it records a presence under the default justification,
            // and clears the period when such a presence is already there. An absence or a late
            // arrival is thus replaced by a presence first.
            TModeleJustificatif *modele = clic.Ecole->GetModeleJustificatifs()->GetDefault();
            if (!modele) {
                ShowError(kPresenceModeleAbsent);
                return r;
            }
            // The recorder's code is trimmed and cut to 10 characters before it goes into the
            // justification.
            TJustificatifAbsence *j =
                absences->NewJustificatif(modele, 0, QString(), clic.CodeEnregistreur.trimmed().left(10));
            absences->AddAbsence(kSelPeriode, clic.Periode, clic.Jour, clic.Jour, kPresent, j, TDateTime(),
                                 profId, TConflitJour::Refuse);
            r.Statut = StatutApresClic(kPresent);
        } else {
            absences->ClearPeriod(clic.Periode, true, clic.Jour, profId);
            r.Statut = {};
        }
        // Set once the write has returned, so an exception cannot leave the result marked as
        // recorded.
        r.Issue = TIssuePresence::Enregistre;
    } catch (const EAbsenceConcurrente &) {
        // 5. Another workstation wrote the period meanwhile.
        ShowInfo(kPresenceConflit);
        r.Issue = TIssuePresence::Relu;
    } catch (const Exception &e) {
        ShowWarning(e.Message());
        r.Issue = TIssuePresence::Erreur;
        // The day is fetched again instead of going through the earlier pointer, and the status
        // shows the register as it stands in memory after the failure, without a reload.
        r.Statut = StatutPresence(absences->GetDay(clic.Jour), clic.Periode);
    }
    return r;
}
