#pragma once

// The meal catalogue's list and the rules of its wizard, apart from any
// window: the list's columns and cells, the checks and saving of one meal
// type, its withdrawal and restoration, and the platform send.

#include "core/base/Currency.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class TEcole;
class TTypeRepas;
class TTypesRepas;

// The weekday lists: "Tous les jours" 0, "Lundi" 2, "Mardi" 3, "Jeudi" 5,
// "Vendredi" 6 (Sunday = 1; Wednesday is not offered).
QStringList JoursCatalogueRepas();
int JourCatalogueRepas(int entree);
// The entry of a stored day; 0 for one the list does not hold.
int EntreeJourCatalogueRepas(int jour);

// The list's columns: "Libellé", then "Montant" with one price, else the
// tariff columns (TARIF_1 to TARIF_4, TARIF_6, and TARIF_5 with the visitor
// tariff shown). `categorie` is the price category of the column, -1 for
// the label.
struct TColonneCatalogueRepas
{
    QString Titre;
    int Categorie = -1;
};
std::vector<TColonneCatalogueRepas> ColonnesCatalogueRepas(bool modeTarif, bool tarifVisiteur);
// The row's texts for those columns: a tariff of 0 is "Gratuit", a staff
// tariff of a type staff may not take and a visitor tariff of a type
// visitors may not take "Non disponible".
QStringList CellulesCatalogueRepas(const TTypeRepas &type, const std::vector<TColonneCatalogueRepas> &colonnes);
// The types listed, in the collection's order; withdrawn ones only when
// asked for.
std::vector<TTypeRepas *> TypesCatalogueRepas(const TTypesRepas &types, bool avecSupprimes);

// What the wizard holds when "Terminer" is pressed.
struct TSaisieTypeRepas
{
    QString Libelle;
    int Famille = 1;    // TYPE_REPAS
    int Supplement = 0; // TYPE_SUPPLEMENT
    bool DefautSupplement = false;
    QString Montant;                 // single-price mode
    std::array<QString, 6> Tarifs;   // TARIF_1 to TARIF_6, tariff mode
    std::array<bool, 6> Gratuit{};   // a ticked box stores 0 whatever the text
    int Icone = -1;                  // NUMERO of the chosen picture; -1 none
    bool Personnel = true;
    bool Interne = true;
    bool Externe = true;
    bool Facturer = true;
    bool Visiteur = false;
    bool Reservation = false;
    bool Resto = false;
    bool RepasClasse = false;
    bool Cpas = false;
    bool Limitation = false;
    QString Code;
    bool CertainsJours = false;
    std::array<int, 4> Jours{};        // stored day numbers
    bool CertainsRestaurants = false;
    std::array<int, 4> Restaurants{};  // BORNE_ID, 0 when not set
};

// The wizard's values for a new type (whole school, every day, the four
// publics but visitors) or filled from a stored one.
TSaisieTypeRepas SaisieNouveauTypeRepas();
TSaisieTypeRepas SaisieDuTypeRepas(const TTypeRepas &type);

// The amount of a price typed: a number of at most two decimals, not
// negative (comma or full stop).
bool LitPrixRepas(const QString &texte, Currency &prix);

// Checks every value (rights, label, prices), then writes them into the type
// (a new one when `type` is null, added to the collection) and saves the
// collection, clearing the other default supplements of its kind when the
// type is one. A refused save raises: EDroitRefuse, ELibelleExist,
// EConvertError naming the field; the type and the collection are as they
// were. Reads FLG_TARIF.
TTypeRepas *EnregistreTypeRepas(TTypesRepas &types, TTypeRepas *type, const TSaisieTypeRepas &saisie);

// Withdraws (FLG_OBSOLETE 1) or restores a type and saves; its row stays.
void RetireTypeRepas(TTypesRepas &types, TTypeRepas *type);
void RestaureTypeRepas(TTypesRepas &types, TTypeRepas *type);

enum class TEnvoiCatalogue {
    NonDemande, // the platform's meal exchange is off (REPAS_LMV 0)
    Envoye,
    SansMoteur, // no synchronisation engine installed: nothing sent
    Refuse,     // the engine did not get it through
};
// Sends the whole meal type list through the platform's engine
// (TSynchronisationPlateforme::EnvoieTypesRepas) when the meal exchange is on.
// A list not sent stays to send (CatalogueRepasAEnvoyer) until a send goes
// through; every send carries the whole list, so the next one also carries
// the changes this one missed.
TEnvoiCatalogue EnvoieCatalogueRepas(TEcole *ecole);
// For this session only: REPAS_TYPE has no send flag, and the next send after
// a restart takes the whole list anyway.
bool CatalogueRepasAEnvoyer();
// What the list window says of a send that did not go through; empty otherwise.
QString MessageEnvoiCatalogue(TEnvoiCatalogue envoi);
