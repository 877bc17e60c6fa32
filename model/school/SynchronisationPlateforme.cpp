#include "model/school/SynchronisationPlateforme.h"

const QString kMessageSynchronisationAbsente =
    QStringLiteral("La synchronisation avec la plateforme n'est pas installée : rien n'a été envoyé.");

TSynchronisationPlateforme::~TSynchronisationPlateforme() = default;

namespace {
TFabriqueSynchronisationPlateforme &FabriqueInstallee()
{
    static TFabriqueSynchronisationPlateforme fabrique;
    return fabrique;
}
} // namespace

void InstallSynchronisationPlateforme(TFabriqueSynchronisationPlateforme fabrique)
{
    FabriqueInstallee() = std::move(fabrique);
}

std::unique_ptr<TSynchronisationPlateforme> CreeSynchronisationPlateforme()
{
    return FabriqueInstallee() ? FabriqueInstallee()() : nullptr;
}

bool SynchronisationPlateformeInstallee()
{
    return static_cast<bool>(FabriqueInstallee());
}
