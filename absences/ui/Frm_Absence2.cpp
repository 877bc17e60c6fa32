/*
 * Defines the Nouvelle variant of the shared grid form and connects both variants to the main
 * window. The office command posts a message whose handler picks the variant from the current
 * selection; the teachers' command docks TFrmAbsence directly. Both paths end in
 * DockeGrilleAbsences.
 */
#include "absences/ui/Frm_Absence2.h"

#include "absences/ui/Frm_Absence.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCoreApplication>

TFrmAbsence2::TFrmAbsence2(QWidget *parent) : TGrilleAbsencesForm(TGrilleAbsences::Nouvelle, parent)
{
    setObjectName(QStringLiteral("FrmAbsence2"));
}

namespace {

// The teachers' view has a tag of its own: switching between it and the
// office's grid makes a new window.
constexpr int kTagGrille = 0;
constexpr int kTagProfesseur = 1;

// The form gets its school and mode before FormShow runs, and the selection is replayed last, once
// the form is ready to receive it. The cast gives null when the docked window is not a Form, and
// nothing is initialised then.
template <class Form> void DockeGrilleAbsences(TFrmMain &main, int tag, bool teacherMode)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new Form(parent); }, tag))
        return;
    auto *form = qobject_cast<Form *>(main.DockedForm());
    if (!form)
        return;
    form->InitForSchool(main.Ecole(), teacherMode);
    form->FormShow();
    form->show();
    main.ReplaySelection();
}

void AncreGrilleAbsences(TFrmMain &main)
{
    if (GrilleSelection(GlobalParams.PRJ_ABS_FO, main.EleveSelectionne(), main.ClasseSelectionnee()) ==
        TGrilleAbsences::Nouvelle)
        DockeGrilleAbsences<TFrmAbsence2>(main, kTagGrille, false);
    else
        DockeGrilleAbsences<TFrmAbsence>(main, kTagGrille, false);
}

} // namespace

void InstallGrillesAbsences()
{
    TModuleCommand grille;
    grille.Module = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    grille.ObjectName = QStringLiteral("btnGrilleAbsences");
    grille.Caption = QStringLiteral("Grille des absences");
    grille.Action = [](TFrmMain &main) {
        // Posted, not called: the grid is chosen and docked from the event loop, after the command
        // has returned. postEvent takes ownership of the event, which must therefore be on the
        // heap.
        QCoreApplication::postEvent(&main, new TWindowMessage(MSG_ANCRER_GRILLE_ABSENCES, 0, 0));
    };
    RegisterModuleCommand(std::move(grille));

    TModuleCommand detail;
    detail.Module = kModuleProfesseur;
    detail.ObjectName = QStringLiteral("btnDetailAbsences");
    detail.Caption = QStringLiteral("Détail des absences");
    detail.Action = [](TFrmMain &main) { DockeGrilleAbsences<TFrmAbsence>(main, kTagProfesseur, true); };
    RegisterModuleCommand(std::move(detail));

    RegisterMainWindowHandler(MSG_ANCRER_GRILLE_ABSENCES,
                              [](TFrmMain &main, TWindowMessage &) { AncreGrilleAbsences(main); });
}
