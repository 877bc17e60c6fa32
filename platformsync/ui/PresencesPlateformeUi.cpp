/*
 * Connects the attendance exchange to the user: it asks who wins an encoding conflict, resends the
 * year's absences and receives the teachers' presences for the tablets. The exchange itself is
 * done by functions that take an engine; the code here builds that engine, routes its progress to
 * a window and turns an Exception into an error box and false. InstallPresencesPlateforme must run
 * once for the conflict question and the menu command to be in place.
 */
#include "platformsync/ui/PresencesPlateformeUi.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "platformsync/AbsencesMensuelles.h"
#include "platformsync/AbsencesPlateforme.h"
#include "platformsync/ReceptionsResultats.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"
#include "students/ui/Frm_ConsolidationAbsence.h"

#include <QApplication>
#include <QCheckBox>

namespace {

TFrmMain *PresPlatMain(QWidget *parent)
{
    // The search starts with the given widget itself, so passing the main window finds it at once.
    // A null parent, or a chain without a main window, gives null.
    for (QWidget *w = parent; w; w = w->parentWidget())
        if (auto *m = qobject_cast<TFrmMain *>(w))
            return m;
    return nullptr;
}

// An engine for the tablets' window, its progress going to the window's.
std::unique_ptr<TFrmSynchronisationAutomatique> PresPlatMoteur(TEcole *ecole,
                                                              const TProgressionPresencesTablette &progression)
{
    auto moteur = CreeMoteurFenetre(QApplication::activeWindow());
    moteur->InitParam(ecole, 1);
    // The progress function is copied into the engine, so the caller's object need not outlive it.
    // It may be empty, and calling an empty std::function would throw, hence the test.
    moteur->OnProgression = [progression](int position, int maximum, const QString &detail, const QString &titre) {
        if (progression)
            progression(position, maximum, detail, titre);
    };
    return moteur;
}

} // namespace

bool DemandeRemplacementDialogue(const TDemandeRemplacement &demande, bool &toujoursUtilisateur, QWidget *parent)
{
    TFrmConsolidationAbsence dialogue(parent);
    // The pupil is dereferenced here, so a request must come with one.
    dialogue.Initialise(demande.Utilisateur, demande.Periode, demande.NouveauType, demande.Professeur,
                        demande.Justifie, demande.AncienType, *demande.Eleve, demande.Date);
    const int resultat = ShowModal(dialogue);
    // Read whatever the answer, so the caller receives the box's state for a refusal too.
    toujoursUtilisateur = dialogue.cbToujoursUtilisateur->isChecked();
    return resultat == QDialog::Accepted;
}

bool EnvoieAbsencesAnnee(QWidget *parent)
{
    TFrmMain *main = PresPlatMain(parent);
    TEcole *ecole = main ? main->Ecole() : nullptr;
    try {
        ExigeDroit({.Module = ModuleDroit::Lumeval});
        auto moteur = CreeMoteurFenetre(parent);
        moteur->InitParam(ecole, 1);
        TFrmInProgress progres(parent);
        progres.SetTitle(QStringLiteral("Envoi des absences vers Lumeval"), QStringLiteral("Veuillez patienter..."));
        progres.show();
        moteur->OnProgression = [&progres](int position, int maximum, const QString &detail, const QString &titre) {
            // The engine gives the detail before the title, while SetTexts takes the title first;
            // the swap is intended.
            progres.SetTexts(titre, detail);
            progres.SetProgress(position, maximum);
        };
        const bool ok = EnvoieAbsencesMensuelles(*moteur, ecole);
        progres.close();
        // A false result is passed on without a box here; only success and exceptions are told
        // from this function.
        if (ok)
            ShowInfo(QStringLiteral("Toutes les absences de l'année ont été envoyées vers Lumeval."));
        return ok;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
}

void InstallPresencesPlateforme()
{
    static bool installe = false;
    if (installe)
        return;
    installe = true;
    // The parent is looked up at the moment of the question, so the dialog belongs to the window
    // then in use.
    SetConfirmationRemplacement([](const TDemandeRemplacement &demande, bool &toujours) {
        return DemandeRemplacementDialogue(demande, toujours, QApplication::activeWindow());
    });

    TModuleCommand absences;
    absences.Module = ModuleDroit::Lumeval;
    absences.ObjectName = QStringLiteral("mnuEnvoiAbsencesLumeval");
    absences.Caption = QStringLiteral("Envoyer toutes les absences de l'année vers Lumeval");
    absences.Action = [](TFrmMain &main) { EnvoieAbsencesAnnee(&main); };
    absences.Visible = [](const TFrmMain &) { return !GlobalParams.WEB_URL.trimmed().isEmpty(); };
    RegisterMenuCommand(std::move(absences));
}

bool TelechargePresencesTablette(TEcole *ecole, const TProgressionPresencesTablette &progression,
                                 QStringList &lignes)
{
    // Without a school the function returns false with no message and leaves lignes untouched.
    if (!ecole)
        return false;
    try {
        auto moteur = PresPlatMoteur(ecole, progression);
        return RecoitPresences(*moteur, *ecole, lignes);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
}

bool IntegrePresencesTablette(TEcole *ecole, const QString &fichier, const TProgressionPresencesTablette &progression,
                              QStringList &lignes)
{
    if (!ecole)
        return false;
    try {
        auto moteur = PresPlatMoteur(ecole, progression);
        IntegrePresences(*moteur, *ecole, fichier, lignes);
        // True means that no Exception came out of the integration; what happened to the records
        // is to be read in lignes.
        return true;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
}
