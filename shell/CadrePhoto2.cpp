/*
 * Builds the base photo frame with larger measures and a 22-pixel status band.
 */
#include "shell/CadrePhoto2.h"

TCadrePhoto2::TCadrePhoto2(QWidget *owner)
    : TCadrePhoto(owner, TGabarit{kLargeurImage, kHauteurImage, kLargeur, kHauteur, 22})
{
    setObjectName(QStringLiteral("CadrePhoto2"));
}
