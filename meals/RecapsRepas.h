#pragma once

// The meal money recaps of a period: the global recap (meals eaten by each
// kind of eater and the money in and out of the meal accounts) and the
// accounting recap (per pupil and staff member what was paid in cash, by
// transfer, at the kiosk and from another account, the bank lines booked to
// nobody and the money booked on another year), with the data and layouts
// of their prints. Reads only.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "fees/DocumentsCompte.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TEcole;
class TEleve;
class TExtrait;
class TExtraits;
class TPersonnel;

// ---------------------------------------------------------------------------
// Global recap

struct TLigneRecapGlobalRepas
{
    QString Libelle;
    int Nombre = 0;
    Currency Total;
};

struct TGroupeRecapGlobalRepas
{
    QString Libelle; // "Statistiques des repas", "Statistiques financières"
    QList<TLigneRecapGlobalRepas> Lignes;
};

// The two groups of the days `debut` to `fin` (both whole) from the year's
// meals and payments as held (TEcole::CalculeStatistiquesRepas): six rows
// of meals, twelve of money. An inverted period gives zeros.
QList<TGroupeRecapGlobalRepas> BuildRecapRepas(TEcole &ecole, TDateTime debut, TDateTime fin);

// "x 12".
QString QuantiteRecapRepas(int nombre);
// "Du lundi 6 janvier au jeudi 9 janvier", or "Du lundi 6 janvier" for one day.
QString PeriodeRecapRepas(TDateTime debut, TDateTime fin);
// The column report "docRecap" over the ticked rows of the grid (its
// columns imported), odd lines shaded; a school's stored layout wins. The
// period is the variable "Periode": names beginning "My" are the engine's.
QByteArray ModeleRecapGlobalRepas();

// ---------------------------------------------------------------------------
// Accounting recap

// Cash (type 0), bank transfer (1), kiosk (4), transfer from another account
// of the person (5) and their total.
struct TTotauxRecapRepas
{
    Currency Liquide;
    Currency Virement;
    Currency Borne;
    Currency Transfert;
    Currency Total;
    void Ajoute(int typePaiement, Currency montant);
    void Ajoute(const TTotauxRecapRepas &autre);
    bool operator==(const TTotauxRecapRepas &) const = default;
};

enum class TSectionRecapRepas {
    Eleves,      // "Élèves"
    Personnels,  // "Personnels"
    NonAttribue, // "Mouvements non attribués"
    AutreAnnee,  // "Paiements attribués a une autre année scolaire"
};

struct TLigneRecapComptableRepas
{
    QString Libelle;
    TTotauxRecapRepas Totaux;
    TEleve *Eleve = nullptr;
    TPersonnel *Personnel = nullptr;
    const TExtrait *Extrait = nullptr;
};

struct TSectionRecapComptableRepas
{
    TSectionRecapRepas Genre = TSectionRecapRepas::Eleves;
    QString Libelle;
    TTotauxRecapRepas Totaux;
    QList<TLigneRecapComptableRepas> Lignes;
    bool RougeSurBlanc = false;
};

struct TRecapComptableRepas
{
    TDateTime Debut, Fin;
    // Only the sections that have rows (the other-year one when its sum is
    // not 0), in the order of the enum.
    QList<TSectionRecapComptableRepas> Sections;
    // Pupils' and staff's columns; transfer and total with the two bank
    // sums added; the kiosk column only when it is shown.
    TTotauxRecapRepas Totaux;
    Currency NonAttribue; // the bank lines booked to nobody
    Currency AutreAnnee;  // the period's lines booked on meal payments of another year

    const TSectionRecapComptableRepas *Section(TSectionRecapRepas genre) const;
};

// The recap of the days `debut` to `fin`, both whole. Payers come from the
// period's payments of every year (pupils: cash, transfer, kiosk, transfer
// from another account; staff: cash, transfer, kiosk; never a refund), their
// sums from those of the displayed year: one read of the period's rows. A
// pupil is listed when the year holds him and, with a site code, when his
// study of the year is on that site (`implantation` empty: every site). The
// bank lines are the window's own (`lignes`). `kiosque`: the kiosk column is
// shown, so the grand total holds its figure.
TRecapComptableRepas RefreshRecapComptableRepas(TEcole &ecole, const TExtraits &lignes, TDateTime debut,
                                                TDateTime fin, const QString &implantation, bool kiosque);

// The summary (template "DocEcran") and the detailed recap ("DocRecap2");
// `implantation` is the text of the chosen line of the site list.
TDocumentCompte DocumentRecapComptableRepas(const TRecapComptableRepas &recap, const QString &anneeScolaire,
                                            const QString &implantation, TDateTime aujourdhui);
TDocumentCompte DocumentRecapComptableRepasDetaille(TEcole &ecole, const TRecapComptableRepas &recap,
                                                    const QString &anneeScolaire, const QString &implantation,
                                                    TDateTime aujourdhui);
// The two layouts, by the document's Modele; a school's stored layout wins.
QByteArray ModeleRecapComptableRepas(const QString &nom);
