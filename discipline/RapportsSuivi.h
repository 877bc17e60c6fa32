#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TDocumentEleve;
class TInfoApprentissage;
class TSuivisEleves;

// One line of the printed follow-up history.
struct TLigneHistoriqueSuivi
{
    QString Cle;  // the date's day count with its fraction, as text; empty when never sent
    QString Id;   // the entry's or the log row's identifier
    QString Date; // "dd/mm/yyyy"; empty for a log row never sent
    QString Action;
    QString Detail;
    bool operator==(const TLigneHistoriqueSuivi &) const = default;
};

// The pupil's entries, then the log's rows, sorted on the key text: every
// date of a school year has as many integer digits, so the text order is
// the chronological one, oldest first (same-day items as the text sort puts
// them). Log rows without a sending date come last, in log order.
QList<TLigneHistoriqueSuivi> GetHistoriqueImpression(const TSuivisEleves &suivis, int eleveId,
                                                     const QList<TDocumentEleve *> &documents);

// The log row's "Action" by its communication type; empty for others.
QString ActionDocumentSuivi(int typeCommunic);

// The protocol's "Modalite": each arrangement only when its text, trimmed,
// is not empty, in the order material, organisational, pedagogical.
QString ModaliteProtocole(const QString &materiel, const QString &organisationnel,
                          const QString &pedagogique);

// The protocol's partner values ("NomMedical=...", ... "DirectionPhare=...")
// and "Modalite=..." of the pupil's learning-support record; without a
// record, only an empty "Modalite=".
QStringList ValeursProtocole(const TInfoApprentissage *info);
