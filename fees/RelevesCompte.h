#pragma once

// The statements of account: the fee-by-fee statement in its five variants
// (documents 2, 6, 7, 9 and 11 of the account's offer) and the provision
// statement with its request text. Each fills a TDocumentCompte from the
// year's collections already loaded: the pupil's rows come from the
// per-pupil indexes, so a class costs one walk of each pupil's rows.

#include "core/base/Currency.h"
#include "fees/DocumentsCompte.h"

#include <QList>
#include <QPair>
#include <QString>

class TEcole;
class TEleve;
class TFrais;
class TPaiementEleve;

// The sums of one pupil's fee movements, from his rows alone (the
// collection's own sums walk every pupil's).
class TMouvementsEleve
{
public:
    TMouvementsEleve(TEcole &ecole, int eleveId);

    // Every kind but the cancellation (TotalPaid).
    Currency Paye(int fraisId) const;
    // Kinds 3 and 6 left out (TotalPaidNoReductions).
    Currency PayeSansReductions(int fraisId) const;
    // Kinds 3 and 6 and refunds left out (TotalPaidNoReductionsNoRefunds).
    Currency PayeSansReductionsNiRemboursements(int fraisId) const;
    Currency Reductions(int fraisId) const;
    bool AUneAnnulation(int fraisId) const;
    const QList<TPaiementEleve *> &Lignes() const { return *m_lignes; }

private:
    const QList<TPaiementEleve *> *m_lignes;
};

// The pupil's payments on no fee and not refunds, any date, in collection
// order: the kind label for a year transfer (kind 5), else the kind label,
// " du " and the short date.
void ListOtherPayments(TEcole &ecole, int eleveId, QList<QPair<QString, TPaiementEleve *>> &list);

// A compulsory fee whose upper-cased label holds "IMPAY": last year's
// arrears, apart from the year's fees.
bool EstFraisArriere(const TFrais &f);
// The adaptive fees of the pupil's item rows, each once, in row order.
QList<TFrais *> FraisAItemsEleve(TEcole &ecole, int eleveId);
// NOM, PRENOM, CLASSE, PERIODE1 and PERIODE2 (long dates) on a pupil node.
void ValeursEleveReleve(TNoeudDocumentCompte &n, TEleve &e, const TDemandeDocument &d);

// The label of a fee of several years printed before its last year.
QString LibelleFraisEtale(const QString &libelle, Currency montant);

// The fee-by-fee statement (template DocRelever, or
// DocReleverSansBullVirement without the transfer form).
TDocumentCompte ConstruitReleve(const TDemandeDocument &demande, const TOptionsReleve &options);

// The provision statement (DocDecompte) with the request text of the
// demand's text type (1 or 2; none otherwise).
TDocumentCompte ConstruitReleveProvision(const TDemandeDocument &demande);

// The values our templates print in place of the tests a report designer
// would write: "Periode" ("du P1", or "du P1 au P2"), "SiNegatif" and
// "SiPositif" from IsNegatif, "SiCoordonnees" from COORDONNEE, the totals of
// the last line again on the pupil ("TotalGeneral..."), "LibelleLigne" (a
// filler line "!vide!" prints blank) and the line balance as
// "BalanceNormale", or "BalanceRouge"/"BalanceVerte" by IsBalanceNegative.
void PrepareMiseEnPageReleve(TDocumentCompte &document);

extern const QString kReleveAucunFrais;
