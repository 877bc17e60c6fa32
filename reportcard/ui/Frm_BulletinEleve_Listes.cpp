// The class council's lists and the recaps of the report-card window: the
// records come from the reportcard logic, each print shows its box or its
// preview.

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "reportcard/ListesDeliberation.h"
#include "reportcard/OffreImpression.h"
#include "reportcard/RecapitulatifsBulletin.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/ImpressionListes.h"
#include "reportcard/ui/ProgressionImpression.h"
#include "shell/WindowMessages.h"

#include <QDateEdit>

namespace {

// Prints the class council's lists and recaps. The print methods wrap a record builder in a
// lambda; ImprimeListeFenetre runs it and passes the result on for printing, while
// ContexteListesFenetre gives the builder the window's school, session, pupil and date as they are
// at that moment. ImprimeRecapitulatif is the way in from the print exchange and maps a chosen
// action to one of these methods.
TContexteListes ContexteListesFenetre(const TFrmBulletinEleve &f,
                                      void (*progression)(int, int, const QString &) = nullptr)
{
    TContexteListes c;
    c.Ecole = f.Ecole;
    c.Session = f.SessionCourante;
    c.EleveAffiche = f.EleveCourant;
    // isHidden concerns the picker itself: one that is off screen only because its parent is not
    // shown still counts as visible here, where isVisible would say no.
    c.DateVisible = f.DateTimePicker1 && !f.DateTimePicker1->isHidden();
    if (f.DateTimePicker1)
        c.Date = TDateTime::FromDate(f.DateTimePicker1->date());
    // Without a function the context keeps its own default, so null is not copied over it.
    if (progression)
        c.Progression = progression;
    return c;
}

// A failure while reading the cards ends the print with its message.
template <class F> void ImprimeListeFenetre(TFrmBulletinEleve *f, F &&construit)
{
    // Without a school the builder is not run at all, so it can rely on Ecole being set.
    if (!f->Ecole)
        return;
    // construit is called inside the try, which is why callers pass a lambda and not a finished
    // list: an exception raised while the records are built is caught here too.
    try {
        ImprimeListeDeliberation(f, construit());
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

} // namespace

void TFrmBulletinEleve::PrintListeEchecAnnuel(const QList<TClasse *> &classes, const QList<TEleve *> &eleves)
{
    // The lambda captures by reference and runs before this call returns, so the caller's lists
    // need to last no longer than that.
    ImprimeListeFenetre(this, [&] {
        return ListeEchecAnnuel(ContexteListesFenetre(*this, ProgressionEchecs), classes, eleves);
    });
}

void TFrmBulletinEleve::PrintListeEchec70PourcentHeures(const QList<TClasse *> &classes,
                                                        const QList<TEleve *> &eleves)
{
    ImprimeListeFenetre(this, [&] {
        return ListeEchec70PourcentHeures(ContexteListesFenetre(*this, ProgressionEchecs), classes, eleves);
    });
}

void TFrmBulletinEleve::PrintRegistrePreparatoire(const QList<TClasse *> &classes,
                                                  const QList<TEleve *> &eleves)
{
    // No progress function is given, so the context's default stays in place.
    ImprimeListeFenetre(this,
                        [&] { return RegistrePreparatoire(ContexteListesFenetre(*this), classes, eleves); });
}

void TFrmBulletinEleve::PrintPalmaresParClasse(const QList<TClasse *> &classes, const QList<TEleve *> &eleves)
{
    ImprimeListeFenetre(this,
                        [&] { return PalmaresParClasse(ContexteListesFenetre(*this), classes, eleves); });
}

void TFrmBulletinEleve::PrintPalmaresParNiveau(const QList<TClasse *> &classes, const QList<TEleve *> &eleves)
{
    ImprimeListeFenetre(this,
                        [&] { return PalmaresParNiveau(ContexteListesFenetre(*this), classes, eleves); });
}

void TFrmBulletinEleve::PrintRegistreOfficiel(const QList<TClasse *> &classes, const QList<TEleve *> &eleves)
{
    ImprimeListeFenetre(this,
                        [&] { return RegistreOfficiel(ContexteListesFenetre(*this), classes, eleves); });
}

void TFrmBulletinEleve::PrintListeResultatsCondensee(const QList<TClasse *> &classes,
                                                     const QList<TEleve *> &eleves)
{
    ImprimeListeFenetre(
        this, [&] { return ListeResultatsCondensee(ContexteListesFenetre(*this), classes, eleves); });
}

void TFrmBulletinEleve::ImprimeExamensSecondeSession(const QList<TEleve *> &eleves)
{
    ImprimeListeFenetre(this, [&] { return ExamensSecondeSession(ContexteListesFenetre(*this), eleves); });
}

void TFrmBulletinEleve::ImprimeCommentairesPeriode(const QStringList &eleves, int periode)
{
    ImprimeListeFenetre(this, [&] {
        // The active tab decides whether the previous report card is meant, by the same test that
        // ImpContexte uses for the offer.
        return CommentairesPeriode(ContexteListesFenetre(*this, ProgressionCommentairesPeriode), eleves,
                                   periode, BulletinPrecedentAffiche());
    });
}

void TFrmBulletinEleve::ImprimeCommentairesDernierePeriode(const QStringList &eleves)
{
    ImprimeListeFenetre(this, [&] {
        // No period is passed, unlike in ImprimeCommentairesPeriode: the builder has to find the
        // last one itself.
        return CommentairesDernierePeriode(ContexteListesFenetre(*this, ProgressionCommentairesPeriode),
                                           eleves);
    });
}

void TFrmBulletinEleve::ImprimeFeuilleDeRoute(const QStringList &eleves)
{
    ImprimeListeFenetre(this, [&] {
        return FeuilleDeRoute(ContexteListesFenetre(*this, ProgressionCommentairesPeriode), eleves);
    });
}

void TFrmBulletinEleve::ImprimeCommentairesComplementaires(const QStringList &classes)
{
    ImprimeListeFenetre(this, [&] {
        // The callback makes the class it is given the window's ClasseCourante, so the current
        // class may differ once the print is over.
        return CommentairesComplementaires(ContexteListesFenetre(*this, ProgressionListesCommentaires),
                                           classes, [this](TClasse *classe) { ClasseCourante = classe; });
    });
}

void TFrmBulletinEleve::ImprimeRecapitulatifAnnuel(const QStringList &classes)
{
    ImprimeListeFenetre(this, [&] {
        return RecapitulatifAnnuel(ContexteListesFenetre(*this, ProgressionListesCommentaires), classes,
                                   [this](TClasse *classe) { ClasseCourante = classe; });
    });
}

// From ImprimeRecapitulatif, genre is 1 for RecapitulatifCompetences and 2 for
// RecapitulatifCompetencesComplet.
void TFrmBulletinEleve::ImprimeRecapitulatifCompetences(const QStringList &eleves, int genre)
{
    ImprimeListeFenetre(this, [&] {
        return RecapitulatifCompetences(ContexteListesFenetre(*this, ProgressionCompetences), eleves, genre);
    });
}

void TFrmBulletinEleve::ImprimeCommentairesModulaires(const QList<TEleve *> &eleves)
{
    ImprimeListeFenetre(this, [&] { return CommentairesModulaires(ContexteListesFenetre(*this), eleves); });
}

// True means the action was dealt with, even if nothing was printed; false makes
// WMImpressionChoisie tell the user that the print is not available. action is a TActionImpression
// passed as an int and cast back here.
bool TFrmBulletinEleve::ImprimeRecapitulatif(int action, int periode, const TPrintChoiceMessage &choix)
{
    const QStringList eleves = choix.ClassStudents.isEmpty() ? choix.Students : choix.ClassStudents;
    switch (static_cast<TActionImpression>(action)) {
    case TActionImpression::CommentairesPeriode:
        ImprimeCommentairesPeriode(eleves, periode);
        return true;
    case TActionImpression::CommentairesDernierePeriode:
        ImprimeCommentairesDernierePeriode(eleves);
        return true;
    case TActionImpression::FeuilleDeRoute:
        ImprimeFeuilleDeRoute(eleves);
        return true;
    case TActionImpression::CommentairesComplementaires:
        // This print works by class, so it takes the selection's texts and not the pupils worked
        // out above.
        ImprimeCommentairesComplementaires(choix.SelectionTexts());
        return true;
    case TActionImpression::RecapitulatifCommentaires:
        ImprimeRecapitulatifAnnuel(choix.SelectionTexts());
        return true;
    case TActionImpression::RecapitulatifCompetences:
        ImprimeRecapitulatifCompetences(eleves, 1);
        return true;
    case TActionImpression::RecapitulatifCompetencesComplet:
        ImprimeRecapitulatifCompetences(eleves, 2);
        return true;
    case TActionImpression::CommentairesModulaires: {
        // Answers true so that a missing school ends quietly, without the message about an
        // unavailable print.
        if (!Ecole)
            return true;
        QList<TClasse *> classes;
        QList<TEleve *> selection;
        // Turns the chosen texts into objects and fills both lists; this print goes on with the
        // pupils and leaves classes aside.
        ListesDeliberation(*Ecole, choix.SelectionTexts(), choix.ClassStudents, choix.Students, classes,
                           selection);
        ImprimeCommentairesModulaires(selection);
        return true;
    }
    // WMImpressionChoisie handles these two before it calls this method, so here they simply lead
    // to false.
    case TActionImpression::Deliberation:
    case TActionImpression::Bulletins:
        break;
    }
    return false;
}
