#pragma once

#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"

// The second generation of the teacher workspace (OLDBULPROF 2).
class TFrmBulletinProfesseur : public TEspaceProfesseur
{
    Q_OBJECT

public:
    explicit TFrmBulletinProfesseur(QWidget *parent = nullptr);
};
