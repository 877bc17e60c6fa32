/*
 * Turns the state of an absence grid into a print offer, and the answer to that offer into a
 * report. OffreImpressionGrille broadcasts what can be printed; ImprimeChoixGrille receives the
 * choice, reads it into a plain request, derives an action from grid and report index, and runs
 * it. Reports go either through the absence print routines or through the page printer, composed
 * on a preview and then shown modally. No state is stored between the two halves: the form and the
 * global parameters are read again on each call.
 */
#include "absences/ui/ImpressionGrillesAbsences.h"

#include "absences/ui/CartesAbsences.h"
#include "absences/ui/GrilleAbsencesForm.h"
#include "absences/ui/RegistresAbsences.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "documents/ui/ApercuRegisters.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QTreeWidget>
#include <memory>

TEleve *EleveImpressionGrille(const TGrilleAbsencesForm &form)
{
    const TStringGrid *grille = form.GrilleCourante();
    // A negative row means no current cell. Column 0 is refused as well, so the result is null
    // there even when the row belongs to a pupil.
    if (!grille || grille->currentRow() < 0 || grille->currentColumn() < 1)
        return nullptr;
    return form.EleveDeLigne(grille, grille->currentRow());
}

TContexteImpressionAbsences ContexteImpressionGrille(const TGrilleAbsencesForm &form)
{
    TContexteImpressionAbsences c;
    c.Ecole = form.Ecole();
    c.Grille = form.Grille();
    c.EleveGrille = form.EleveSelectionne();
    c.ClasseGrille = form.ClasseCourante();
    c.AfficherSortis = GlobalVar.AfficherSortis;
    return c;
}

void OffreImpressionGrille(TGrilleAbsencesForm &form)
{
    const TFrmMain *main = TFrmMain::Instance();
    // Either sign is enough: the form's own flag, or a main window whose teacher id differs from
    // -1. Without a main window the form alone decides.
    const bool professeur = form.TeacherMode() || (main && main->ProfesseurId() != -1);
    const TEleve *eleve = EleveImpressionGrille(form);
    // A missing pupil is passed as id 0. An empty optional means there is nothing to offer, and no
    // message is sent.
    const std::optional<TOffreImpressionAbsences> o = OffreImpressionAbsences(
        form.Grille(), professeur, eleve ? eleve->ELEVE_ID : 0, GlobalParams.OLD_REGIST);
    if (!o)
        return;
    TPrintOfferMessage offre;
    offre.ChooseStudents = o->ChooseStudents;
    offre.ChooseClasses = o->ChooseClasses;
    offre.ChoosePeriod = o->ChoosePeriod;
    offre.ChooseTeachers = o->ChooseTeachers;
    offre.ChooseStaff = o->ChooseStaff;
    offre.WholeYearToEnd = o->WholeYearToEnd;
    offre.SelectedId = o->SelectedId;
    offre.Reports = o->Reports;
    offre.Sender = &form;
    SendToAllWindows(offre);
}

TRequeteImpressionAbsences LitRequeteImpression(const TPrintChoiceMessage &choix)
{
    TRequeteImpressionAbsences r;
    r.ReportIndex = choix.ReportIndex;
    r.ClassKeys = choix.SelectionTexts();
    // Only the first listed pupil is kept: "412", "498" gives 412. An empty list, or a text toInt
    // cannot read, gives 0.
    r.EleveId = choix.Students.isEmpty() ? 0 : choix.Students.first().toInt();
    r.From = choix.From;
    r.To = choix.To;
    return r;
}

namespace {

// The page printer's reports are composed on the program's preview (one of
// their own when the program has none) and shown once composed.
template <class Compose> void IgPagePrinter(QWidget *parent, Compose compose)
{
    // Declared at function level so that a preview created here outlives both the composition and
    // the modal display. It is destroyed on return, while the program's own preview is left alone.
    std::unique_ptr<TFrmApercu> propre;
    TFrmApercu *apercu = FrmApercu();
    if (!apercu) {
        propre = std::make_unique<TFrmApercu>(parent);
        apercu = propre.get();
    }
    // Runs at once, before the preview is shown, so callers may capture their locals by reference.
    compose(*apercu);
    ShowModal(*apercu);
}

QStringList IgElevesResume(TEcole &ecole, const TRequeteImpressionAbsences &r)
{
    // A chosen pupil wins over the classes, whose keys are then ignored. Otherwise the ids follow
    // the order of the collected classes and of the pupils in each, null entries skipped.
    if (r.EleveId > 0)
        return {QString::number(r.EleveId)};
    QStringList ids;
    QList<TClasse *> classes;
    CollectSelectedClasses(ecole, classes, r.ClassKeys);
    for (const TClasse *classe : classes)
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (const TEleve *e = classe->GetEleve(i))
                ids << QString::number(e->ELEVE_ID);
    return ids;
}

void IgRegistre(const TContexteImpressionAbsences &contexte, QWidget *parent,
                const TRequeteImpressionAbsences &r)
{
    TEcole &ecole = *contexte.Ecole;
    // With OLD_REGIST off, the choice between register forms below is not reached. Registers take
    // the start date alone; r.To is not used in this method.
    if (!GlobalParams.OLD_REGIST) {
        const QString eleve = r.EleveId > 0 ? QString::number(r.EleveId) : QString();
        IgPagePrinter(parent, [&](TFrmApercu &apercu) {
            ::PrintAttendanceRegister(apercu, ecole, eleve, r.ClassKeys, r.From);
        });
        return;
    }
    QList<TClasse *> classes;
    CollectSelectedClasses(ecole, classes, r.ClassKeys);
    if (classes.isEmpty()) {
        ShowWarning(MessageRegistreSansClasse());
        return;
    }
    const bool variante =
        EstEcoleVarianteRegistre(ListeEcolesVarianteRegistre(), GlobalParams.FASE, GlobalParams.SRCINFELEV);
    // classes.first() relies on the empty check above. The first class decides for the whole
    // selection, so a mixed one follows whichever class comes first.
    const bool primaire = GlobalParams.PRJ_ABS_FO && classes.first()->IsFondamental();
    switch (ChoixRegistre(contexte.Grille, true, variante, primaire)) {
    case TRegistreChoisi::Variante:
        PrintRegisterVariant(contexte, classes, r.From);
        break;
    case TRegistreChoisi::Primaire:
        PrintPrimaryRegister(contexte, classes, r.From);
        break;
    default:
        PrintAttendanceRegister(contexte, classes, r.From);
        break;
    }
}

} // namespace

void ImprimeChoixGrille(TGrilleAbsencesForm &form, const TPrintChoiceMessage &choix)
{
    const TContexteImpressionAbsences contexte = ContexteImpressionGrille(form);
    if (!contexte.Ecole)
        return;
    TEcole &ecole = *contexte.Ecole;
    const TRequeteImpressionAbsences r = LitRequeteImpression(choix);
    const QString eleve = r.EleveId > 0 ? QString::number(r.EleveId) : QString();
    const TActionImpressionAbsences action = ActionImpressionAbsences(form.Grille(), r.ReportIndex);
    using A = TActionImpressionAbsences;
    switch (action) {
    case A::Cartes:
    case A::CartesRetards: {
        QList<TEleve *> eleves;
        CollectSelectedStudents(contexte, eleves, r.EleveId, r.ClassKeys);
        PrintAbsenceCards(contexte, &form, eleves, action == A::CartesRetards, r.From, r.To);
        break;
    }
    case A::CartePagePrinter:
        IgPagePrinter(&form, [&](TFrmApercu &apercu) {
            ::PrintAbsenceCard(apercu, ecole, eleve, r.ClassKeys, r.From, r.To);
        });
        break;
    case A::Registre:
        IgRegistre(contexte, &form, r);
        break;
    case A::DetailPagePrinter:
        IgPagePrinter(&form, [&](TFrmApercu &apercu) {
            ::PrintAbsenceDetail(apercu, ecole, eleve, r.ClassKeys, r.From, r.To);
        });
        break;
    case A::Recapitulatif: {
        QList<TEleve *> eleves;
        CollectSelectedStudents(contexte, eleves, r.EleveId, r.ClassKeys);
        PrintAbsenceRecap(contexte, &form, eleves, r.From, r.To);
        break;
    }
    case A::ResumePagePrinter: {
        const QStringList ids = IgElevesResume(ecole, r);
        IgPagePrinter(&form,
                      [&](TFrmApercu &apercu) { ::PrintAbsenceSummary(apercu, ecole, ids, r.From, r.To); });
        break;
    }
    case A::FicheIndividuelle:
        PrintAbsenceSheets(contexte, &form, r.EleveId, r.ClassKeys, r.From, r.To);
        break;
    case A::RegistreInscrits: {
        QList<TClasse *> classes;
        CollectSelectedClasses(ecole, classes, r.ClassKeys);
        PrintEnrolledRegister(ecole, classes);
        break;
    }
    case A::Aucune:
        break;
    }
    // Reached after every action, even Aucune or a register stopped for lack of classes, since the
    // cases break out of the switch instead of returning.
    if (!RafraichitApres(action, GlobalParams.OLD_REGIST))
        return;
    form.FillClass();
    // The handler is called directly because selecting the item that is already current would
    // raise no change signal. The main window, the tree and its current item may each be absent.
    if (TFrmMain *main = TFrmMain::Instance(); main && main->tvArbreItm && main->tvArbreItm->currentItem())
        main->tvArbreItmChange(main->tvArbreItm->currentItem());
}
