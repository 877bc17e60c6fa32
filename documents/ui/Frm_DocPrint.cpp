/*
 * Makes the hidden holder of user documents as one of the session windows the shell creates, and
 * lets other code reach it. InstallDocPrintWindow registers the maker; when the shell runs it, the
 * widget goes to the caller and its address into a shared pointer, which FrmDocPrint reads.
 */
#include "documents/ui/Frm_DocPrint.h"

#include "core/GlobalRecords.h"
#include "documents/Class_DocUsers.h"
#include "shell/Frm_Main.h"

#include <QPointer>

namespace {

QPointer<TFrmDocPrint> &DocPrintInstance()
{
    static QPointer<TFrmDocPrint> holder;
    return holder;
}

std::vector<std::unique_ptr<QWidget>> MakeDocPrintWindow(TFrmMain &main)
{
    std::vector<std::unique_ptr<QWidget>> windows;
    if (!GlobalParams.PRJ_DOCUSE)
        return windows;
    auto holder = std::make_unique<TFrmDocPrint>(&main);
    // The pointer only watches: the vector owns the widget, and a QPointer turns null when its
    // widget is destroyed, so FrmDocPrint gives null afterwards.
    DocPrintInstance() = holder.get();
    windows.push_back(std::move(holder));
    return windows;
}

} // namespace

TFrmDocPrint::TFrmDocPrint(QWidget *parent, TDatabase *db)
    : QWidget(parent, Qt::Window), m_docUsers(std::make_unique<TDocUsers>(db))
{
    setObjectName(QStringLiteral("FrmDocPrint"));
    hide();
}

TFrmDocPrint::~TFrmDocPrint() = default;

TDocUser *TFrmDocPrint::FindDocUser(int id) const
{
    return m_docUsers->FindById(id);
}

TFrmDocPrint *FrmDocPrint()
{
    return DocPrintInstance().data();
}

void InstallDocPrintWindow()
{
    using Maker = std::vector<std::unique_ptr<QWidget>> (*)(TFrmMain &);
    std::vector<TSessionWindowsMaker> &makers = ShellHooks().FenetresSession;
    // Twice would make two holders, the program's pointer naming the last.
    for (const TSessionWindowsMaker &m : makers)
        if (const Maker *target = m.target<Maker>(); target && *target == &MakeDocPrintWindow)
            return;
    makers.push_back(&MakeDocPrintWindow);
}
