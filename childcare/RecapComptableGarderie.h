#pragma once

// The accountant's recap of the childcare money received between two days:
// per pupil the cash, bank-transfer and linked-transfer totals of the
// year's childcare payments, the period's bank lines that nobody claims and
// the period's bank money booked on a childcare payment of another school
// year; with the data and layouts of its two prints. Reads only.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "fees/DocumentsCompte.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TEcole;
class TEleve;
class TExtrait;
class TExtraits;

// Cash (type 0), bank transfer (1), transfer to or from another account
// linked both ways (5), and their total.
struct TTotauxRecapGarderie
{
    Currency Liquide;
    Currency Virement;
    Currency Transfert;
    Currency Total;
    void Ajoute(const TTotauxRecapGarderie &autre);
    bool operator==(const TTotauxRecapGarderie &) const = default;
};

enum class TSectionRecapGarderie {
    Eleves,      // "Élèves"
    NonAttribue, // "Mouvement non attribué", in red
    AutreAnnee,  // "Paiement attribué a une autre année scolaire"
};

struct TLigneRecapComptableGarderie
{
    QString Libelle;
    TTotauxRecapGarderie Totaux;
    TEleve *Eleve = nullptr;
    const TExtrait *Extrait = nullptr;
};

struct TSectionRecapComptableGarderie
{
    TSectionRecapGarderie Genre = TSectionRecapGarderie::Eleves;
    QString Libelle;
    TTotauxRecapGarderie Totaux;
    QList<TLigneRecapComptableGarderie> Lignes;
};

struct TRecapComptableGarderie
{
    TDateTime Debut, Fin;
    // Only the sections that have rows (the other-year one when its sum is
    // not 0), in the order of the enum.
    QList<TSectionRecapComptableGarderie> Sections;
    // The totals strip: the pupils' columns, bank transfer and total with
    // the two bank sums added.
    TTotauxRecapGarderie Totaux;
    Currency NonAttribue; // the bank lines nobody claims
    Currency AutreAnnee;  // the period's lines booked on a childcare payment of another year

    const TSectionRecapComptableGarderie *Section(TSectionRecapGarderie genre) const;
};

// The recap of the days `debut` to `fin`, both whole. The payers are the
// pupils who paid cash or by bank in the period, in any year; a payer gets a
// row when the year holds him and, with a site code, when his study of the
// year is on that site (`implantation` empty: every site); his figures are
// those of the year's payments (TGarderiesPaiements::TotalByType). The bank
// lines are the window's own (`lignes`): a line not ignored, of the period,
// that neither a pupil of the year nor a staff member claims
// (TEcole::GetEleveByExtrait, GetPersonnelByExtrait) and that is not booked
// on another year's childcare payment. The other-year money: the period's
// lines booked on a childcare payment of another year, each once; under
// FLG_LIMITA the user's account's only.
TRecapComptableGarderie CalculeRecapComptableGarderie(TEcole &ecole, const TExtraits &lignes, TDateTime debut,
                                                      TDateTime fin, const QString &implantation);

// The five cells of a row of the tree ("Libellé", "Total espèces", "Total
// virement", "Tot. tran. mod.", "Total"): a pupil's row and the "Élèves"
// group show every amount; the bank rows leave the transfer column empty,
// the other-year row shows "0 €" there.
QStringList CellulesRecapComptableGarderie(TSectionRecapGarderie genre, const QString &libelle,
                                           const TTotauxRecapGarderie &t);
// The totals strip's captions: "Total", then the totals, the transfer
// caption empty.
QStringList CellulesTotauxRecapComptableGarderie(const TTotauxRecapGarderie &t);

// The summary (template "DocEcran", "Récapitulatif comptable") and the
// detailed recap ("DocRecap2", "Récapitulatif comptable détaillé");
// `implantation` is the text of the site list.
TDocumentCompte DocumentRecapComptableGarderie(const TRecapComptableGarderie &recap, const QString &anneeScolaire,
                                               const QString &implantation, TDateTime aujourdhui);
TDocumentCompte DocumentRecapComptableGarderieDetaille(const TRecapComptableGarderie &recap,
                                                       const QString &anneeScolaire, const QString &implantation,
                                                       TDateTime aujourdhui);
// The two layouts, by the document's Modele; a school's stored layout of
// the same name wins.
QByteArray ModeleRecapComptableGarderie(const QString &nom);
