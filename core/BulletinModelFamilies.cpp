/*
 * Decides by number alone which families a report-card model belongs to. The family functions hand
 * their own list of ranges to one shared search, and the widest family also combines three of the
 * others. No state is kept, so calls can come in any order. Families may overlap: 806 is in set A
 * and is also a modular model, so a true answer from one function does not rule out another.
 */
#include "core/BulletinModelFamilies.h"

#include <initializer_list>

namespace {

// A single number is written as a range with equal ends, as in {74, 74}.
struct PlageModeles
{
    int premier;
    int dernier;
};

// Stops at the first range that holds the number, so the order of the ranges does not affect the
// answer.
bool DansPlagesModeles(int modele, std::initializer_list<PlageModeles> plages)
{
    for (const PlageModeles &p : plages)
        if (modele >= p.premier && modele <= p.dernier)
            return true;
    return false;
}

} // namespace

bool IsBulletinModelSetA(int modele)
{
    return DansPlagesModeles(modele, {{67, 68},
                                      {74, 74},
                                      {320, 323},
                                      {330, 335},
                                      {340, 341},
                                      {350, 351},
                                      {504, 505},
                                      {804, 804},
                                      {806, 806}});
}

bool IsBulletinModelSetB(int modele)
{
    return DansPlagesModeles(modele,
                             {{352, 355}, {370, 378}, {506, 506}, {508, 509}, {606, 610}, {812, 812}});
}

bool IsBulletinModelSetC(int modele)
{
    return DansPlagesModeles(modele, {{11, 11}, {339, 339}, {1000, 1000}});
}

bool IsBulletinModelSetD(int modele)
{
    return DansPlagesModeles(modele, {{580, 585}});
}

bool IsModularModel(int modele)
{
    return DansPlagesModeles(modele, {{800, 812}});
}

bool IsQualifyingNonCpuModel(int modele)
{
    return DansPlagesModeles(modele,
                             {{306, 306}, {312, 312}, {327, 327}, {329, 329}, {361, 361}, {503, 503}});
}

bool IsModel500Range(int modele)
{
    return DansPlagesModeles(modele, {{500, 549}});
}

bool IsModel1000Range(int modele)
{
    return DansPlagesModeles(modele, {{1000, 1010}});
}

bool IsBulletinModelSetAny(int modele)
{
    return IsBulletinModelSetA(modele) || IsQualifyingNonCpuModel(modele) || IsBulletinModelSetB(modele) ||
           DansPlagesModeles(modele, {{11, 11}, {339, 339}, {370, 371}, {503, 505}});
}
