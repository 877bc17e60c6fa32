#include "documents/ui/ModelesDocumentsQuioSession.h"

#include "core/base/Messages.h"
#include "documents/ModelesDocumentsQuio.h"
#include "shell/Frm_Main.h"

namespace {

// Makes no window: the layouts are data the program keeps while the main
// window lives.
std::vector<std::unique_ptr<QWidget>> LoadModelesDocumentsQuio(TFrmMain &main)
{
    try {
        SetModelesDocumentsQuio(std::make_unique<TModelesDocumentsQuio>());
    } catch (const EDistributor &e) {
        // The session goes on: every print falls back on its built-in layout.
        SetModelesDocumentsQuio(nullptr);
        ShowError(e.Message());
    }
    QObject::connect(&main, &QObject::destroyed, [] { SetModelesDocumentsQuio(nullptr); });
    return {};
}

} // namespace

void InstallModelesDocumentsQuio()
{
    using Maker = std::vector<std::unique_ptr<QWidget>> (*)(TFrmMain &);
    std::vector<TSessionWindowsMaker> &makers = ShellHooks().FenetresSession;
    for (const TSessionWindowsMaker &m : makers)
        if (const Maker *target = m.target<Maker>(); target && *target == &LoadModelesDocumentsQuio)
            return;
    makers.push_back(&LoadModelesDocumentsQuio);
}
