/*
 * Provides the fixed content and cell borders of a sample table of harassment reports. Headings
 * and sample rows are separate lists matched by position, and the border colours depend only on a
 * cell's row and column.
 */
#include "discipline/HarcelementExemple.h"

namespace {

// $E2E2E4 and $8B8B8B as the original's colours: blue, green, red.
const QColor kHarcelementGrisClair(0xE4, 0xE2, 0xE2);
// All three channels are equal, so their order makes no difference here, unlike the light grey,
// where red is the 0xE4.
const QColor kHarcelementGrisTitre(0x8B, 0x8B, 0x8B);

} // namespace

QStringList ColonnesHarcelement()
{
    return {QStringLiteral("Signalement n°"),
            QStringLiteral("Type"),
            QStringLiteral("Moyen"),
            QStringLiteral("Déclarant"),
            QStringLiteral("Type de déclarant"),
            QStringLiteral("Date signalement"),
            QStringLiteral("Type d'atteinte"),
            QStringLiteral("Gestionnaire")};
}

// Each row holds eight texts in the order of ColonnesHarcelement; a column added or moved there
// must be changed in every row here.
QList<QStringList> SignalementsExemple()
{
    // Invented names and numbers: the window shows the layout, not a case.
    return {
        {QStringLiteral("1234-2024-0014"), QStringLiteral("Direct"), QStringLiteral("Rencontre"),
         QStringLiteral("Claire Exemple"), QStringLiteral("Professeur"), QStringLiteral("12/02/2024"),
         QStringLiteral("Atteinte physique"), QStringLiteral("DIRECTION")},
        {QStringLiteral("1234-2024-0015"), QStringLiteral("Indirect"), QStringLiteral("En ligne"),
         QStringLiteral("Luc Fictif"), QStringLiteral("Elève"), QStringLiteral("19/02/2024"),
         QStringLiteral("Atteinte psychologique"), QStringLiteral("DIR-ADJOINTE")},
        {QStringLiteral("1234-2024-0016"), QStringLiteral("Direct"), QStringLiteral("Téléphone"),
         QStringLiteral("Nadia Modèle"), QStringLiteral("Intervenant externe"), QStringLiteral("04/03/2024"),
         QStringLiteral("Atteinte psychologique"), QStringLiteral("DIRECTION")},
    };
}

// Row 0 gets the darker line beneath it. Only column 0 sets a left border, because the other cells
// already have their left neighbour's right border beside them; Haut-side colours are not set
// here.
TBorduresCellule BorduresCelluleHarcelement(int ligne, int colonne)
{
    TBorduresCellule b;
    b.Droite = kHarcelementGrisClair;
    b.Bas = ligne == 0 ? kHarcelementGrisTitre : kHarcelementGrisClair;
    if (colonne == 0)
        b.Gauche = kHarcelementGrisClair;
    return b;
}
