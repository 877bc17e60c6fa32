#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The layouts of the deliberation documents in the report engine's format.
// The official layouts are not shipped: one generic layout a family (list,
// minutes, council sheet, competence report) answers
// every name of the family.

// The deliberation templates of the report-card window's store ("ListeProf",
// "Resultat", "ResultatMatricule", "NewPVDelibe", "NewPV2", "Annexe0"); empty
// for any other name.
QByteArray ModeleDocumentDeliberation(const QString &nom);
const QStringList &NomsModelesDeliberation();
