// The report-card window's side of the print exchange, and its report-card
// print; the offer and the composition are reportcard logic.

#include "core/base/Messages.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "reportcard/ImpressionBulletins.h"
#include "reportcard/OffreImpression.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "reportcard/ui/ProgressionImpression.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QTabBar>

namespace {

// Answers a print request with the reports this window offers, then carries out the one chosen.
// WMDemandeImpression sends the list of names and WMImpressionChoisie receives a position in that
// list, so both must build it from the same ImpContexte. Report cards are printed through a
// preview opened here; deliberation annexes and recaps go to other methods of the window.
TContexteOffre ImpContexte(const TFrmBulletinEleve &f)
{
    TContexteOffre c = TContexteOffre::DepuisParametres();
    c.Deliberation = f.ModeDeliberation;
    c.Session = f.SessionCourante;
    c.BulletinPrecedent = f.BulletinPrecedentAffiche();
    return c;
}

} // namespace

bool TFrmBulletinEleve::BulletinPrecedentAffiche() const
{
    // The count is tested because the tab for the previous report card may be absent. In
    // deliberation mode the answer is false whatever tab is shown.
    return !ModeDeliberation && TabVue && TabVue->count() > OngletPrecedent &&
           TabVue->currentIndex() == OngletPrecedent;
}

void TFrmBulletinEleve::WMDemandeImpression()
{
    const TFrmMain *main = TFrmMain::Instance();
    // Without a main window the id is -1 and no teacher is looked up; RepondDemandeImpression then
    // decides with a null teacher.
    const int professeurId = main ? main->ProfesseurId() : -1;
    const TProfesseur *professeur =
        professeurId != -1 && Ecole && Ecole->GetProfesseurs() ? Ecole->GetProfesseurs()->FindById(professeurId)
                                                               : nullptr;
    if (!RepondDemandeImpression(professeurId, professeur))
        return;
    TPrintOfferMessage offre;
    offre.ChooseStudents = true;
    offre.ChooseClasses = true;
    offre.ChoosePeriod = false;
    offre.ChooseTeachers = false;
    offre.ChooseStaff = false;
    offre.SelectedId = EleveCourant ? EleveCourant->ELEVE_ID : 0;
    offre.Reports = NomsOffreImpression(OffreImpression(ImpContexte(*this)));
    offre.Sender = this;
    offre.WholeYearToEnd = false;
    SendToAllWindows(offre);
}

void TFrmBulletinEleve::WMImpressionChoisie(const TPrintChoiceMessage &choix)
{
    const QList<TEntreeImpression> offre = OffreImpression(ImpContexte(*this));
    if (choix.ReportIndex < 0 || choix.ReportIndex >= offre.size())
        return;
    const TEntreeImpression &entree = offre.at(choix.ReportIndex);
    // ClassStudents replaces Students when it is not empty; the two are not merged.
    const QStringList eleves = choix.ClassStudents.isEmpty() ? choix.Students : choix.ClassStudents;
    if (entree.Action == TActionImpression::Bulletins) {
        ImprimeBulletins(eleves, entree.Genre);
        return;
    }
    if (entree.Action == TActionImpression::Deliberation) {
        PrintAnnexes(choix, entree.Periode);
        return;
    }
    if (ImprimeRecapitulatif(int(entree.Action), entree.Periode, choix))
        return;
    // An entry whose print is not built.
    ShowInfo(QStringLiteral("L'impression « %1 » n'est pas encore disponible.").arg(entree.Nom));
}

void TFrmBulletinEleve::ImprimeBulletins(const QStringList &selection, int genre)
{
    TDemandeBulletins d;
    d.Ecole = Ecole;
    d.Selection = selection;
    d.Genre = genre;
    d.BulletinPrecedent = BulletinPrecedentAffiche();
    d.BulletinAffiche = BulletinAffiche;
    d.Progression = &ProgressionBulletins;
    TForm2 apercu(this);
    // The leading :: reaches the free function; without it the name would resolve to this method.
    // The preview is shown from the callback, and only for a composite that AfficheComposite
    // accepts.
    const TResultatBulletins resultat =
        ::ImprimeBulletins(d, apercu.Pages(), [&apercu](TCompositeReport &composite) {
            if (apercu.AfficheComposite(composite))
                apercu.Montre();
        });
    // This result means the selection calls for the competence report cards, which have their own
    // print.
    if (resultat == TResultatBulletins::Competences)
        ImprimeBulletinsCompetences(selection);
}
