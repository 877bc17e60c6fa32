#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The report-card window's built-in templates, held by name in the report
// engine's format (docs/report-engine.md). It has no window: a print takes a
// copy of the template it needs. The official layouts are not shipped: the
// report-card names answer one generic layout, the lists, recaps,
// deliberation documents and competence cards a layout of their family.
class TFrmBulletinDocument
{
public:
    // Every name the store knows, in its order.
    static const QStringList &Noms();
    // The names that answer the generic report-card layout.
    static const QStringList &NomsDisponibles();
    // A copy of the template; empty for a name without one.
    static QByteArray Modele(const QString &nom);
};
