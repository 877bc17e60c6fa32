/*
 * Keeps named values as "name=value" lines in a list owned by the caller; writing and reading both
 * look a line up by its prefix, and the first match wins.
 */
#include "core/base/ReportVariables.h"

namespace {

int IndexOfReportVariable(const QStringList &lignes, const QString &name)
{
    // The "=" belongs to the prefix, so a search for "Nom" does not stop at "Nom2=x".
    const QString prefix = name + QLatin1Char('=');
    for (int i = 0; i < lignes.size(); ++i)
        if (lignes[i].startsWith(prefix))
            return i;
    return -1;
}

} // namespace

void TLignesVariables::SetVariable(const QString &name, const QString &value)
{
    const int i = IndexOfReportVariable(m_lignes, name);
    if (value.isEmpty()) {
        if (i >= 0)
            m_lignes.removeAt(i);
    } else if (i >= 0) {
        m_lignes[i] = name + QLatin1Char('=') + value;
    } else {
        m_lignes.append(name + QLatin1Char('=') + value);
    }
}

QString TLignesVariables::Value(const QStringList &lignes, const QString &name)
{
    const int i = IndexOfReportVariable(lignes, name);
    // Skips the name and its "=" only: the line "A=b=c" gives "b=c" for "A".
    return i < 0 ? QString() : lignes[i].mid(name.size() + 1);
}
