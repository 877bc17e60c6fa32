#pragma once

#include "kiosks/tablets/ui/Frm_SynchronisationTablette.h"

// The second window of the remote meal tablets: the same run on the school's
// tablet account (TABL_FTP_*, the meal settings), no state pictures, its
// band under the title coloured RGB(128, 128, 255).
class TFrmSynchronisationTablette2 : public TFrmSynchronisationTablette
{
    Q_OBJECT

public:
    explicit TFrmSynchronisationTablette2(QWidget *parent = nullptr);

protected:
    TCompteDepot Compte() const override { return TCompteDepot::Ecole; }
    bool AvecIcones() const override { return false; }
};

bool DockeSynchronisationTablette2(TFrmMain &main);
