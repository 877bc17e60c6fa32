#pragma once

#include "core/base/Currency.h"

#include <QString>
#include <memory>

class TDistributor;
class TEcole;
class TExtrait;

// Module of a bank line's payments (TEcole::GetTypeExtrait's numbers).
enum class TModulePaiement { Aucun = 0, Frais = 1, Repas = 2, Garderie = 3 };

// How a meal booking is made (the two flags of the older call).
enum TFlagReservation : unsigned {
    kReservationEleve = 0,
    kReservationPersonnel = 1u << 0, // the person is a staff member
    kReservationOrganisme = 1u << 1, // paid by the pupil's paying body (FLG_CPAS)
};

// A payment of another module carrying a bank line.
struct TPaiementLie
{
    int Id = 0; // 0: none
    int EleveId = 0;
    int PersonnelId = 0;
    Currency Montant;
};

// Payments of a module that fees/ cannot see (meals, childcare), kept by the
// school year `ecole`. Every writer checks the module's right itself and
// does nothing without it (FLG_LIMITA).
class IPaiementsModule
{
public:
    virtual ~IPaiementsModule() = default;
    // False when the module is off (childcare without PRJ_GARDERI).
    virtual bool Actif() const = 0;
    // The first payment of the year carrying the line; Id 0 when none.
    virtual TPaiementLie TrouveParExtrait(TEcole &ecole, int extraitId) = 0;
    // Books the line to the person in that year; false when nothing was
    // written (right missing, line already booked, person unknown).
    virtual bool ReserveExtrait(TEcole &ecole, int personId, const TExtrait &line, unsigned flags) = 0;
    // An incoming transfer of `montant` from a payment of another module.
    virtual int AjouteTransfertEntrant(TEcole &ecole, int personId, bool personnel, Currency montant,
                                       int paiementSourceId, int moduleSource, const QString &remarque) = 0;
    // Deletes the payment (and saves at once).
    virtual void SupprimePaiement(TEcole &ecole, int paiementId) = 0;
    // The other end of the transfer row `paiementId` of module `depuis`,
    // which names it `lierId`: that payment, only when its TRANSFERT_LIER_ID
    // names `paiementId` back and its MODULE_TYPE_TRANSFERT names `depuis`
    // (three tables, three counters: equal numbers are no link). Id 0 else.
    virtual TPaiementLie PaiementLie(TEcole &ecole, int lierId, TModulePaiement depuis, int paiementId) = 0;
    // What is left of the payment after what was taken from it.
    virtual Currency Reste(TEcole &ecole, int paiementId) = 0;
    // The year's payment list, for a transaction to give back on failure.
    virtual TDistributor *Paiements(TEcole &ecole) = 0;
    // Drops the year's cached payments (rows deleted behind them).
    virtual void Oublie(TEcole &ecole) = 0;
};

// Installed by the application at start-up; null when not installed.
void InstallePaiementsModule(TModulePaiement module, std::unique_ptr<IPaiementsModule> impl);
IPaiementsModule *PaiementsModule(TModulePaiement module);
