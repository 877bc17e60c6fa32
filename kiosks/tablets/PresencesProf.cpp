#include "kiosks/tablets/PresencesProf.h"

namespace {
TPresencesProfHook &PresencesProfHookSlot()
{
    static TPresencesProfHook hook;
    return hook;
}
} // namespace

void SetPresencesProfHook(TPresencesProfHook hook)
{
    PresencesProfHookSlot() = std::move(hook);
}

const TPresencesProfHook &PresencesProfHook()
{
    return PresencesProfHookSlot();
}

QStringList ChampsPresenceProf(const QString &ligne)
{
    constexpr int kColonnes = 7;
    // A file's first line may start with its byte-order mark.
    qsizetype debut = 0;
    while (debut < ligne.size() && (ligne.at(debut) == QChar(0xFEFF) || ligne.at(debut).isSpace()))
        ++debut;
    QStringView reste = QStringView(ligne).mid(debut);
    QStringList champs;
    // Cut no further than the seventh field: a hostile line of separators
    // costs no list of its size.
    while (champs.size() < kColonnes) {
        const qsizetype fin = reste.indexOf(QLatin1Char('|'));
        // Trimmed: a line end (CR of a CR LF line) would hide the status.
        champs << (fin < 0 ? reste : reste.left(fin)).trimmed().toString();
        if (fin < 0)
            break;
        reste = reste.mid(fin + 1);
    }
    while (champs.size() < kColonnes)
        champs << QString();
    return champs;
}
