#include "core/ConstantLists.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "statistics/ui/Frm_Siel.h"
#include "statistics/ui/Frm_StatistiquesGlobales.h"
#include "statistics/ui/Frm_StatistiquesVerificateur.h"

namespace {

constexpr int kTagSiel = 0;
constexpr int kTagStatistiquesGlobales = 0;
constexpr int kTagStatistiquesVerificateur = 0;

void ScDockeSiel(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmSiel(parent); }, kTagSiel))
        return;
    auto *form = qobject_cast<TFrmSiel *>(main.DockedForm());
    if (!form)
        return;
    TEcole *ecole = main.Ecole();
    form->SetStudentList(ecole && ecole->ListeImplantations ? *ecole->ListeImplantations : QStringList(),
                         main.ModeFondamental());
    form->CodeImplantationFiltre = ecole ? ecole->CodeImplantationFiltre : QString();
    form->show();
}

void ScDockeStatistiquesGlobales(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmStatistiquesGlobales(parent); },
                             kTagStatistiquesGlobales))
        return;
    auto *form = qobject_cast<TFrmStatistiquesGlobales *>(main.DockedForm());
    if (!form)
        return;
    form->SetEcole(main.Ecole());
    form->show();
}

void ScDockeStatistiquesVerificateur(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmStatistiquesVerificateur(parent); },
                             kTagStatistiquesVerificateur))
        return;
    auto *form = qobject_cast<TFrmStatistiquesVerificateur *>(main.DockedForm());
    if (!form)
        return;
    form->SetEcole(main.Ecole());
    form->show();
}

void ScEnregistre(const char *objet, const QString &titre, void (*action)(TFrmMain &))
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Direction")));
    c.ObjectName = QLatin1String(objet);
    c.Caption = titre;
    c.Hint = titre;
    c.Action = action;
    RegisterModuleCommand(std::move(c));
}

} // namespace

void InstallStatisticsCommands()
{
    ScEnregistre("btnTransfertSiel", QStringLiteral("Transfert Infos CTI"), ScDockeSiel);
    ScEnregistre("btnStatistiquesGlobales", QStringLiteral("Statistiques globales"), ScDockeStatistiquesGlobales);
    ScEnregistre("btnStatistiquesVerificateur", QStringLiteral("Statistiques vérificateur"),
                 ScDockeStatistiquesVerificateur);
}
