/*
 * Makes the print wizard and the preview when the shell builds its session windows, and passes
 * print settings to the wizard. InstallPrintWindows registers MakePrintWindows for the first job
 * and TellWizard for the second; WizardInstance holds the wizard for WizPrint.
 */
#include "documents/ui/PrintWindows.h"

#include "documents/ui/Wiz_Print.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/Frm_Main.h"

#include <QPointer>

namespace {
QPointer<TWizPrint> &WizardInstance()
{
    // A QPointer turns null by itself when the wizard is destroyed, so WizPrint then returns null
    // and TellWizard does nothing.
    static QPointer<TWizPrint> wizard;
    return wizard;
}

std::vector<std::unique_ptr<QWidget>> MakePrintWindows(TFrmMain &main)
{
    std::vector<std::unique_ptr<QWidget>> windows;
    auto wizard = std::make_unique<TWizPrint>(&main);
    WizardInstance() = wizard.get();
    auto preview = std::make_unique<TFrmApercu>(&main);
    TFrmApercu *shared = preview.get();
    SetFrmApercu(shared);
    // Nobody may reach the preview through the program's pointer once freed.
    QObject::connect(shared, &QObject::destroyed, [shared] {
        // Only this preview's own registration is withdrawn; the captured pointer is compared, not
        // dereferenced.
        if (FrmApercu() == shared)
            SetFrmApercu(nullptr);
    });
    windows.push_back(std::move(wizard));
    windows.push_back(std::move(preview));
    return windows;
}

void TellWizard(const TPrintRequest &request)
{
    TWizPrint *wizard = WizPrint();
    if (!wizard)
        return;
    wizard->SetEcole(request.Ecole);
    // Without AvecReglages the wizard keeps its two earlier settings; only Ecole is passed.
    if (request.AvecReglages) {
        wizard->SetAfficherSortis(request.AfficherSortis);
        wizard->SetAfficherPersonnelArchive(request.AfficherPersonnelArchive);
    }
}
} // namespace

TWizPrint *WizPrint()
{
    return WizardInstance().data();
}

void InstallPrintWindows()
{
    using Maker = std::vector<std::unique_ptr<QWidget>> (*)(TFrmMain &);
    std::vector<TSessionWindowsMaker> &makers = ShellHooks().FenetresSession;
    // Twice would make two wizards, each answering every offer.
    for (const TSessionWindowsMaker &m : makers)
        if (const Maker *target = m.target<Maker>(); target && *target == &MakePrintWindows)
            return;
    makers.push_back(&MakePrintWindows);
    ShellHooks().AvantImpression = &TellWizard;
}
