#pragma once

// The numbered sandwich list on paper (documents 7 and 8 of the kitchen):
// its layout built in code, "ListePreparationNumerotee" (a school's stored
// layout of that name wins), one row a sandwich, one column a type, the
// widths fitted to the page, the shelf letter in the heading.

#include "core/base/TDateTime.h"
#include "fees/DocumentsCompte.h"
#include "kiosks/mealkiosk/ListePreparation.h"

#include <QByteArray>
#include <QString>

class TEcole;
class TRepasEleves;

inline const QString kModeleListePreparation = QStringLiteral("ListePreparationNumerotee");

// The built-in layout for the list's columns (titles and widths), or the
// school's stored one.
QByteArray ModeleListePreparationNumerotee(const TListePreparation &liste);

// One record a row (C0 the number, C1 the name, C2... the crosses) and the
// variables Lettre, AnneeScolaire, Nom and NomEcole.
TDocumentCompte DocumentListePreparation(TEcole &ecole, const TListePreparation &liste);

// The day's sandwiches of the service numbered, then printed on the default
// printer (`apercu` false) or previewed. `repas` null: the year's meal rows
// of `jour` are loaded for the run; given ones stay the caller's. False when
// nothing was printed, `message` saying why in French (no printer, a refused
// or failed numbering, the report); the numbers already written stay.
bool PrintPreparationList(TEcole &ecole, TRepasEleves *repas, TDateTime jour,
                          const TOptionsListePreparation &options, bool apercu, QString *message = nullptr);
