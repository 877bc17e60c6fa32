#pragma once

#include "shell/CadrePhoto.h"

// The larger photo frame of the touch tablets: a finger needs a bigger
// target than a mouse, and the status band must stay readable at arm's
// length. Same use as TCadrePhoto; its signals hand the frame as a
// TCadrePhoto.
class TCadrePhoto2 : public TCadrePhoto
{
    Q_OBJECT

public:
    explicit TCadrePhoto2(QWidget *owner = nullptr);

    static constexpr int kLargeurImage = 114;
    static constexpr int kHauteurImage = 152;
    static constexpr int kLargeur = 119;
    static constexpr int kHauteur = 199;
};
