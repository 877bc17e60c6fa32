/*
 * Turns a decision code into its label, result text and colour. Labels come from the shared
 * constant lists and colours from a table indexed by the code, both behind the same range check.
 * TypeDecision gathers the three in one record, and the Qt colour is derived from the Windows one,
 * so the actual shades are set in a single place.
 */
#include "model/evaluation/TypesDecision.h"

#include "core/ConstantLists.h"

namespace {
// By decision code.
constexpr TCouleurDecision kCouleursDecision[DecisionMax + 1] = {
    TCouleurDecision::Blanc,  TCouleurDecision::Vert,   TCouleurDecision::Orange, TCouleurDecision::Gris,
    TCouleurDecision::Rouge,  TCouleurDecision::Vert,   TCouleurDecision::Orange, TCouleurDecision::Orange,
    TCouleurDecision::Vert,   TCouleurDecision::Vert,   TCouleurDecision::Orange, TCouleurDecision::Vert,
    TCouleurDecision::Orange, TCouleurDecision::Orange, TCouleurDecision::Vert,   TCouleurDecision::Orange,
    TCouleurDecision::Orange, TCouleurDecision::Vert,   TCouleurDecision::Orange, TCouleurDecision::Orange,
    TCouleurDecision::Orange, TCouleurDecision::Orange, TCouleurDecision::Rouge,  TCouleurDecision::Orange,
    TCouleurDecision::Rouge,  TCouleurDecision::Orange, TCouleurDecision::Rouge,  TCouleurDecision::Rouge,
    TCouleurDecision::Vert,   TCouleurDecision::Rouge,  TCouleurDecision::Gris,
};

// Guards the colour table, which has one entry per code from 0 to DecisionMax. If DecisionMax
// grows without a new entry, the added code silently becomes Blanc, the enum's zero value.
bool DecisionConnue(int code)
{
    return code >= 0 && code <= DecisionMax;
}

QString DecisionListe(const QStringList &liste, int code)
{
    // The list's own size is tested too, so a list shorter than the code range gives an empty text
    // instead of an index out of bounds.
    return DecisionConnue(code) && code < liste.size() ? liste[code] : QString();
}
} // namespace

TTypeDecision TypeDecision(int code)
{
    // The code itself is replaced, so the returned record carries 0 and not the unknown value: 31
    // comes back as code 0.
    if (!DecisionConnue(code))
        code = 0;
    return {code, LibelleDecision(code), CouleurDecision(code), LibelleResultatDecision(code)};
}

QString LibelleDecision(int code)
{
    return DecisionListe(DecisionsCourtes, code);
}

QString LibelleResultatDecision(int code)
{
    return DecisionListe(DecisionsCertificat, code);
}

TCouleurDecision CouleurDecision(int code)
{
    return DecisionConnue(code) ? kCouleursDecision[code] : TCouleurDecision::Blanc;
}

int CouleurDecisionWindows(int code)
{
    // Values are written blue, green, red from the high byte down, so 0x0000FF is red.
    switch (CouleurDecision(code)) {
    case TCouleurDecision::Vert:
        return 0x008000;
    case TCouleurDecision::Orange:
        return 0x0080FF;
    case TCouleurDecision::Gris:
        return 0x808080;
    case TCouleurDecision::Rouge:
        return 0x0000FF;
    case TCouleurDecision::Blanc:
        break;
    }
    return 0xFFFFFF;
}

QColor CouleurDecisionQt(int code)
{
    const int bgr = CouleurDecisionWindows(code);
    // Takes the bytes from the low end: orange 0x0080FF gives red 255, green 128, blue 0.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

bool DecisionReporteMatieres(int code)
{
    return code == DecisionAjournement || code == DecisionEpreuveAjournement;
}
