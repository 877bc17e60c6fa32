#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The layouts of the class council's lists and of the recaps in the report
// engine's format. The official layouts are not shipped: one generic layout a
// family (list, register, recap) answers every name of the family, the
// fields of each name in its bands. The bands "MasterData1", "DetailData1"
// and "SubdetailData1" walk the three levels of the list builders' records.

// The template of that name; empty for a name of no family here.
QByteArray ModeleListeDeliberation(const QString &nom);
// Every name answered, by family: "liste", "registre", "recapitulatif".
const QStringList &NomsModelesListes();
QString FamilleModeleListe(const QString &nom);
