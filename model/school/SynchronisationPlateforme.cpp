#include "model/school/SynchronisationPlateforme.h"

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
