/*
 * Fixes the shared workspace to kEspaceGeneration1's settings and adds only an object name.
 */
#include "gradeentry/ui/Frm_BulletinProfesseurOLD.h"

TFrmBulletinProfesseurOld::TFrmBulletinProfesseurOld(QWidget *parent)
    : TEspaceProfesseur(kEspaceGeneration1, parent)
{
    setObjectName(QStringLiteral("FrmBulletinProfesseurOld"));
}
