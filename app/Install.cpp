#include "app/Install.h"

#include "core/CoreSchema.h"
#include "core/base/ui/MessageBoxes.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/SchoolSchema.h"
#include "model/student/StudentSchema.h"
#include "shell/Frm_Main.h"
#include "shell/QuioStartup.h"

void InstallCore()
{
    RegisterCoreSchema();
    InstallMessageBoxes();
}

void InstallStudent()
{
    RegisterStudentSchema();
}

void InstallSchoolYear()
{
    RegisterSchoolSchema();
}

void InstallShell()
{
    InstallMainWindow();
    SetFirstStartHook(&FillDemoSchoolOnFirstStart);
}

void InstallEvaluation()
{
    RegisterEvaluationSchema();
}

void InstallInternships()
{
    RegisterInternshipsSchema();
}

void InstallQuio()
{
    InstallCore();
    InstallSchoolYear();
    InstallStudent();
    InstallShell();
    InstallEvaluation();
    InstallInternships();
}
