#pragma once

#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"

// The first generation of the teacher workspace (OLDBULPROF 1).
class TFrmBulletinProfesseurOld : public TEspaceProfesseur
{
    Q_OBJECT

public:
    explicit TFrmBulletinProfesseurOld(QWidget *parent = nullptr);
};
