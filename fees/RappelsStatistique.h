#pragma once

// What the payment statistics print from their first tab: reminder letters
// with a filled transfer form at one level, the recording of those
// reminders once the user confirms them, and the lists of the pupils not in
// order of payment, by class or by pupil. Logic only: each builder fills a
// TDocumentCompte from the year's collections; the window shows it
// (fees/ui/Frm_Statistique_Paiement.h).

#include "fees/DocumentsCompte.h"
#include "fees/StatistiquePaiement.h"

#include <functional>

struct TLettreApprovisionnement;

extern const QString kStatAucunElevePourImpression; // "Aucun élèves n'est sélectionné."
extern const QString kStatNiveauxDifferents;        // the level rule's refusal
extern const QString kStatConfirmerRappels;         // asked after the letters

// The print offer of the first tab: the letters, then in the per-fee and
// provision views the two lists.
QStringList OffreImpressionStatistique(TVueStatistique vue);

// The reminder level of an entry: per-fee view 1 without reminder, 2 with
// one, 3 with more (an attribution's letter dates and rows, a pupil of an
// adaptive fee his rows alone); provision view by its three dates; 1 in the
// other views.
int NiveauRappel(TVueStatistique vue, const TEntreeStatistique &entree, const TRappelsAnnee &rappels,
                 const QHash<int, TDatesProvision> &datesProvision);

// The stored letter of a view and level: DOCUMENTS code and DOCUMENT_USER id.
struct TLettreRappelStockee
{
    QString CodeDoc;
    int DocUserId = 0;
};
TLettreRappelStockee LettreRappelStockee(TVueStatistique vue, int niveau);

struct TDemandeRappels
{
    TEcole *Ecole = nullptr;
    TVueStatistique Vue = TVueStatistique::Frais;
    QList<TEntreeStatistique> Entrees;
    int Etalement = 0; // instalment view: CurrentInstalment
    TEnteteDocuments Entete;
    TDateTime Aujourdhui;
    int DelaiJours = 0; // PARAM RAP_LIMDAY
    // Reads the stored letter (ChargeLettreDocument in the program).
    std::function<TLettreApprovisionnement(const TLettreRappelStockee &)> ChargeLettre;
};

// "Document de rappel": DocFraisGlobal in the pupil view, else
// DocumentFraisVirement. Refused with kStatNiveauxDifferents when the
// per-fee or provision entries are not at one level, or the instalment
// entries do not share their reminder date of the instalment; with
// kStatAucunElevePourImpression when there is no entry.
TDocumentCompte ConstruitLettresRappel(const TDemandeRappels &demande, const TRappelsAnnee &rappels);

// Whether the view's letters are recorded as reminders (not the pupil view).
bool VueEnregistreRappels(TVueStatistique vue);

// The reminders of the letters printed, in one transaction: a FRAIS_RAPPEL
// row per entry (per-fee view), the instalment's reminder date (instalment
// view) or the next provision date (provision view); then the rows'
// reminder columns. On failure nothing is written and the error is raised.
void EnregistreRappels(TEcole &ecole, TVueStatistique vue, const QList<TEntreeStatistique> &entrees,
                       int etalement, TRappelsAnnee &rappels, TDateTime maintenant);

// "Liste des impayés" of the ticked rows: kind 1 by fee and class
// (DocListeImpayerParClasseFrais), 2 by fee (DocListeImpayerParEleveFrais).
TDocumentCompte ConstruitListeImpayes(TEcole &ecole, const TStatistiquePaiement &s, int kind,
                                      const TEnteteDocuments &entete, TDateTime maintenant);
