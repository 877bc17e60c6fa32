/*
 * Reads the scanner settings through QSettings, turning an absent or non-numeric value into "none"
 * so that each reader applies its own fallback.
 */
#include "absences/ReglagesScanner.h"

#include <QSettings>

namespace {

std::optional<int> ReglageEntier(const char *nom)
{
    const QVariant v = QSettings().value(QLatin1String(nom));
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace

int ReadScannerType()
{
    return ReglageEntier("ScannerType").value_or(-1);
}

int TypeScannerPoste(int typeScanEcole)
{
    // Model 0 counts as a choice: 0 here wins over the school's 3, while -1 yields 3.
    const int poste = ReadScannerType();
    return poste >= 0 ? poste : typeScanEcole;
}

std::optional<int> ReadScannerPort()
{
    const std::optional<int> port = ReglageEntier("ScannerPort");
    if (!port || *port < 1 || *port > 255)
        return std::nullopt;
    return port;
}
