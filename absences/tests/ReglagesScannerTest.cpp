// The workstation's scanner settings as the scanning window reads them.
#include "absences/ReglagesScanner.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace {

// Writes one QVariant under both scanner keys of QSettings, then checks what the three readers
// make of it. Text counts when it is a whole number once trimmed: " 3 " gives 3, 3 and port 3,
// while "COM3" reads as missing.
TEST(ReglagesScanner, ValuesThatAreNotWholeNumbersCountAsMissing)
{
    struct Cas
    {
        QVariant valeur; // invalid: no value
        int type;        // ReadScannerType
        // The fallback 2 replaces a missing type and also -4, whereas 0 and 256 come back as
        // stored.
        int poste;       // TypeScannerPoste(2)
        std::optional<int> port;
    };
    const Cas cas[] = {
        {{}, -1, 2, std::nullopt},
        {1, 1, 1, 1},
        {QStringLiteral(" 3 "), 3, 3, 3},
        {0, 0, 0, std::nullopt},
        {QStringLiteral("COM3"), -1, 2, std::nullopt},
        {256, 256, 256, std::nullopt},
        {-4, -4, 2, std::nullopt},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.valeur.toString().toStdString());
        QSettings reglages;
        for (const char *nom : {"ScannerType", "ScannerPort"}) {
            if (c.valeur.isValid())
                reglages.setValue(QLatin1String(nom), c.valeur);
            else
                reglages.remove(QLatin1String(nom));
        }
        reglages.sync();
        EXPECT_EQ(ReadScannerType(), c.type);
        EXPECT_EQ(TypeScannerPoste(2), c.poste);
        EXPECT_EQ(ReadScannerPort(), c.port);
    }
    // Leaves no value behind for other tests that read the same settings.
    QSettings().remove(QStringLiteral("ScannerType"));
    QSettings().remove(QStringLiteral("ScannerPort"));
}

} // namespace
