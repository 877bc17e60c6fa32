// The decision types the deliberation and the competence report card share.

#include "model/evaluation/TypesDecision.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Walks a table of decision codes and compares what TypeDecision() returns with the separate
// colour functions. The result text is not simply the label: code 1 has AOA and Obtenu, code 2
// repeats its label, and code 18 has no result text.
TEST(TypesDecision, LibellesCouleursEtResultats)
{
    struct Cas
    {
        int code;
        const char *libelle;
        TCouleurDecision couleur;
        int windows;
        const char *resultat;
    };
    // The codes -1 and 31 stand for unknown ones: they must give the same empty, white answer as
    // code 0.
    const Cas cas[] = {
        {0, "", TCouleurDecision::Blanc, 0xFFFFFF, ""},
        {1, "AOA", TCouleurDecision::Vert, 0x008000, "Obtenu"},
        {2, "AOB", TCouleurDecision::Orange, 0x0080FF, "AOB"},
        {3, "Ajournement", TCouleurDecision::Gris, 0x808080, "Ajourné"},
        {4, "AOC", TCouleurDecision::Rouge, 0x0000FF, "Pas obtenu"},
        {11, "Réussite du 1er degré", TCouleurDecision::Vert, 0x008000, "CE1D"},
        {17, "Obtient le CEB", TCouleurDecision::Vert, 0x008000, "Obtenu ap. analyse"},
        {18, "Orient° vers une 3e TQ ou P", TCouleurDecision::Orange, 0x0080FF, ""},
        {22, "Attestation de fréquentation", TCouleurDecision::Rouge, 0x0000FF,
         "Attestation de fréquentation"},
        {24, "ARéO", TCouleurDecision::Rouge, 0x0000FF, "Réorientation"},
        {28, "Progression normale", TCouleurDecision::Vert, 0x008000, "Progression normale"},
        {30, "Epreuve de remise à niveau", TCouleurDecision::Gris, 0x808080, "Epreuve de remise à niveau"},
        {31, "", TCouleurDecision::Blanc, 0xFFFFFF, ""},
        {-1, "", TCouleurDecision::Blanc, 0xFFFFFF, ""},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.code));
        const TTypeDecision t = TypeDecision(c.code);
        EXPECT_EQ(t.Libelle, QString::fromUtf8(c.libelle));
        EXPECT_EQ(t.Couleur, c.couleur);
        EXPECT_EQ(t.LibelleResultat, QString::fromUtf8(c.resultat));
        EXPECT_EQ(CouleurDecisionWindows(c.code), c.windows);
        // Windows colours are blue-green-red.
        const QColor q = CouleurDecisionQt(c.code);
        // Red is in the lowest byte: orange 0x0080FF gives red 0xFF and blue 0x00, the reverse of
        // the usual web order.
        EXPECT_EQ(q.red(), c.windows & 0xFF);
        EXPECT_EQ(q.blue(), (c.windows >> 16) & 0xFF);
    }
    // An unknown code is replaced by 0 in the result itself, while a known one such as 23 is kept.
    EXPECT_EQ(TypeDecision(31).Code, 0);
    EXPECT_EQ(TypeDecision(23).Code, 23);
    // The decisions 23 and 30 share their label, not their colour.
    EXPECT_EQ(LibelleDecision(23), LibelleDecision(30));
    EXPECT_NE(CouleurDecision(23), CouleurDecision(30));
}

TEST(TypesDecision, SeulesLesDeuxDecisionsDAjournementReportentDesMatieres)
{
    // Runs one step past both ends of the range, so unknown codes must answer false as well.
    for (int code = -1; code <= DecisionMax + 1; ++code) {
        SCOPED_TRACE(std::to_string(code));
        EXPECT_EQ(DecisionReporteMatieres(code), code == 3 || code == 30);
    }
}

} // namespace
