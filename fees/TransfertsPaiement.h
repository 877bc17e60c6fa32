#pragma once

// Moving a payment to another account and spreading a bank payment over
// other fees, without their dialogs: what the transfer dialog offers and
// refuses, the remark it proposes, and the rows each operation writes in one
// transaction.

#include "core/base/Currency.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class TEcole;
class TEleve;
class TFrais;
class TPaiementEleve;

extern const QString kModuleTransfertFrais;    // "Frais scolaire"
extern const QString kModuleTransfertRepas;    // "Repas"
extern const QString kModuleTransfertGarderie; // "Garderie"

extern const QString kTransfertChoisirPaiement; // "Veuillez sélectionner un paiement."
extern const QString kTransfertMemeEleveFrais;
extern const QString kDistributionRefusSource;
// "Veuillez indiquer un montant supérieur à 0 euro", "Le montant du transfert
// est supérieur à la limite autorisée", "Le montant est trop grand par
// rapport au paiement.".
extern const QString kTransfertMontantNul;
extern const QString kTransfertMontantTropGrand;
extern const QString kDistributionMontantTropGrand;
// A transfer's or a distribution's source deleted by another workstation.
extern const QString kTransfertSourceSupprimee;

enum class TSourceTransfert { Frais, Repas, Garderie };

// The payment a transfer starts from: a fee payment, or a meal or childcare
// payment known by its identifier.
struct TSourcePaiementTransfert
{
    TSourceTransfert Type = TSourceTransfert::Frais;
    TPaiementEleve *PaiementFrais = nullptr; // a fee source
    int PaiementId = 0;                      // a meal or childcare source
    int EleveId = 0;                         // who owns it
    bool VersModule = false;                 // a fee source sent to another module
};

// What is left of the source after the transfers already taken out of it.
Currency MaximumTransfert(TEcole &ecole, const TSourcePaiementTransfert &source);
// "(Max: 70€)".
QString TexteMaximumTransfert(Currency maximum);
// The refusal of a transfer above what is left of its source as stored now
// (another workstation took from it since the window showed it).
QString RefusResteTransfert(Currency reste);

// The target modules offered, and which one is chosen first.
QStringList ModulesTransfert(const TSourcePaiementTransfert &source, bool garderieActive);
int ModuleTransfertInitial(const TSourcePaiementTransfert &source, const QStringList &modules);

// The pupils offered: a meal or childcare source every pupil of the year by
// display name; a fee source to another module only its own pupil; a fee
// source to another pupil every other pupil in class order.
QList<TEleve *> ElevesTransfert(TEcole &ecole, const TSourcePaiementTransfert &source);
// "DUPONT Jean".
QString NomAfficheTransfert(const TEleve &eleve);

// The pupil's fees that still ask money, in the year's fee order.
QList<TFrais *> FraisDusTransfert(TEcole &ecole, int eleveId);

// The remark proposed for the module and the chosen pupil (`texteChoisi` is
// the pupil's entry as shown).
QString RemarqueTransfert(TSourceTransfert source, const QString &module, const TEleve &eleveSource,
                          const TEleve *choisi, const QString &texteChoisi);

// What the dialog holds when it is closed with OK.
struct TSaisieTransfert
{
    TSourceTransfert Source = TSourceTransfert::Frais;
    int EleveSourceId = 0;
    const TEleve *Choisi = nullptr; // null: no pupil or an entry that is not one
    QString Module;
    QString TexteMontant;
    std::optional<Currency> Montant; // none when the text reads as no amount
    Currency Maximum;
};
// The first refusal, in the dialog's order; empty when it may close.
QString RefusTransfert(const TSaisieTransfert &saisie);

struct TCibleTransfert
{
    QString Module;
    const TEleve *Eleve = nullptr;
    const TFrais *Frais = nullptr; // the fee module's chosen fee; null for none
    Currency Montant;
    QString Remarque;
};
struct TResultatTransfert
{
    QString Refus; // a refusal: nothing written
    TPaiementEleve *Sortant = nullptr;
    int EntrantId = 0;
    bool MemeEleve = false;
};
// Writes the outgoing row on the source's account and the incoming row in
// the target module, each pointing at the other, in one money transaction;
// the meal and childcare rows go through that module's payments. An amount
// not above 0 or above the source's maximum as the year's list holds it is
// refused (Refus). Under the money lock, what is left of the source is read
// again: above it, or the source gone, EDatabaseError of kind RowChanged
// (another workstation took from it). On failure nothing is written, every
// list is as before and the error is raised.
TResultatTransfert TransferePaiement(TEcole &ecole, TPaiementEleve &source, const TEleve &eleveSource,
                                     const TCibleTransfert &cible);

// The refusal of a distribution's source; empty when it may be spread.
QString RefusSourceDistribution(const TPaiementEleve &source);
// The fees offered: every shown fee but refund fees and the source's own
// when it sits under a fee row (`fraisParent`); all of them for a payment
// on no fee; none for one whose fee has no row.
QList<TFrais *> FraisDistribution(const QList<QPair<QString, TFrais *>> &fraisAffiches, const TPaiementEleve &source,
                                  const TFrais *fraisParent);
// The refusal of the amount typed; empty when it is strictly between 0
// and the source's amount.
QString RefusMontantDistribution(const QString &texte, const std::optional<Currency> &montant,
                                 const TPaiementEleve &source);
// Takes the amount off the source and writes it on the fee (null: none)
// with the source's kind, date and bank line, both saved together in one
// money transaction; a carry-over's part remembers it in REPORT_ID. Under
// the money lock the source's amount is read again: gone, changed since the
// list read it, or not above the amount, EDatabaseError of kind RowChanged.
// On failure nothing changes and the error is raised.
TPaiementEleve *DistribuePaiement(TEcole &ecole, TPaiementEleve &source, const TFrais *cible, Currency montant);
