#pragma once

// The print offer of the childcare account (6026) and its four documents
// (6028), previewed or their message shown.

#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QObject;
class TEcole;
class TEleve;
class TPrintChoiceMessage;
struct TEntreeDocument;

// 6026: offers the documents to the print wizard for `fenetre` (the choice
// comes back to it), pupils, classes and a period to choose, `eleveId` the
// pupil shown (0 for none).
void OffreDocumentsGarderie(QObject *fenetre, int eleveId);

// The print list of a choice: the pupils chosen one by one, then those of
// the chosen classes still at school, each with his upper-case name.
QList<TEntreeDocument> ListeImpressionGarderie(TEcole &ecole, const TPrintChoiceMessage &choix);

// 6028: the chosen document (0 to 3) for the print list and the period.
void ImprimeDocumentGarderie(TEcole &ecole, const TPrintChoiceMessage &choix);

void ImprimeApprovisionnementGarderie(TEcole &ecole, const QList<TEleve *> &eleves);
void ImprimeReleveGarderie(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin);
void ImprimeFactureGarderie(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin);
// One preview a site, in turn.
void ImprimeDocumentOne(TEcole &ecole, TDateTime debut);

// The template a document prints with: the school's stored layout of that
// name where one may be, else the built-in one.
QByteArray ModeleImpressionGarderie(const QString &nom);
