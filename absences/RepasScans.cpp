/*
 * Keeps the one installed meals implementation. SetRepasScans destroys the previous one, so a
 * pointer obtained from RepasScans must not be kept across it.
 */
#include "absences/RepasScans.h"

namespace {
std::unique_ptr<TRepasScans> &RepasScansInstalles()
{
    static std::unique_ptr<TRepasScans> repas;
    return repas;
}
} // namespace

TRepasScans::~TRepasScans() = default;

void TRepasScans::ElevesAvecPhoto(TEcole *, QList<QPair<QString, TEleve *>> &)
{
}

TRepasScans *RepasScans()
{
    return RepasScansInstalles().get();
}

void SetRepasScans(std::unique_ptr<TRepasScans> repas)
{
    RepasScansInstalles() = std::move(repas);
}
