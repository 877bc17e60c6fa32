#pragma once

// The four documents of the childcare account as data trees
// (fees/DocumentsCompte.h): the top-up letter, the statement of presences,
// the invoice and the ONE's quarterly attendance. Logic only: the window
// shows them (childcare/ui/ImpressionGarderie.h).

#include "core/base/TDateTime.h"
#include "fees/DocumentsCompte.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

class TDocUsers;
class TEcole;
class TEleve;

// The documents offered, in the order of their indexes (message 6028).
enum TDocumentGarderie : int {
    kDocGarderieApprovisionnement = 0,
    kDocGarderieReleve = 1,
    kDocGarderieFacture = 2,
    kDocGarderieOne = 3,
};
QStringList RapportsCompteGarderie();

// The user document framing the top-up letter, and the code of the
// childcare account's structured communication.
inline constexpr int kDocUserApprovisionnementGarderie = 110;
inline constexpr int kCodeCommunicationGarderie = 5000;

inline const QString kAucuneInformationGarderie =
    QStringLiteral("Aucune information à imprimer pour cette période");
inline const QString kAucunEleveGarderie = QStringLiteral("Aucun élève n'est sélectionné.");

// "du <first day> au <last day>" ("d mmmm yyyy"), "du <first day>" for one day.
QString TextePeriodeGarderie(TDateTime debut, TDateTime fin);

// Choice 0: one letter a pupil with his balance and the transfer form of
// the childcare account. `docs`: the school's user documents (document 110
// read when PRJ_DOCUSE is on; its absence is a refusal then).
TDocumentCompte ConstruitApprovisionnementGarderie(TEcole &ecole, const QList<TEleve *> &eleves,
                                                   const TDocUsers &docs, TDateTime aujourdhui);

// Choice 1: a pupil node a pupil with presences in the period, a node a
// presence under it.
TDocumentCompte ConstruitReleveGarderie(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime debut,
                                        TDateTime fin, TDateTime aujourdhui);

// Choice 2: the presences of the period by kind and the account's
// situation, for the pupils with presences in the period or money paid in
// the year.
TDocumentCompte ConstruitFactureGarderie(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime debut,
                                         TDateTime fin, TDateTime aujourdhui);

// Choice 3: the calendar quarter holding `debut`, one document a site that
// has a fundamental section (the whole school on a single site), each a
// single node "ONE".
void TrimestreOne(TDateTime date, TDateTime &premier, TDateTime &dernier);
// The quarter's walk: Mois<m>, DATM<m>J<j>, TOTM<m>J<j>, TOTALM<m>,
// TOTALJ1..25, TOTALTRIMESTRE and TOTALMERCREDI from the pupils present a
// day (a day missing counts 0). `premier`: the quarter's first day.
void RemplitCalendrierOne(TNoeudDocumentCompte &noeud, TDateTime premier, const QMap<QDate, int> &presents);
std::vector<TDocumentCompte> ConstruitDocumentsOne(TEcole &ecole, TDateTime debut);

// The built-in layouts "DocRepasApprovisionement" (childcare wording),
// "DetailGarderie" and "ONE"; empty for any other name. The invoice prints
// with the fees' "FactureVirement2".
QByteArray ModeleDocumentGarderie(const QString &nom);
