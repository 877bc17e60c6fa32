#pragma once

#include <QList>
#include <QString>

class TGroupeProduit;
class TGroupesProduits;
class TGroupesRepas;
class TTypeRepas;
class TTypesRepas;

// The product groups by which the devices show the catalogue: the groups,
// the meal types linked to each, and the types still free for a group. A
// failed save gives the lists back as they were, nothing written.

extern const QString kSelectionneGroupe; // "Veuillez sélectionner un groupe de produits."

// "0 Produit", "1 Produit", "2 Produits".
QString NombreProduits(int n);
// The family's name in the product lists: "Indéfini" for 0.
QString LibelleFamille(int typeRepas);
// The families in their order, 0 to 8.
constexpr int kNombreFamilles = 9;

// A group with that label, saved; null (nothing done) for an empty label.
TGroupeProduit *AjouteGroupe(TGroupesProduits &groupes, const QString &libelle);
// The group takes the label and is saved; false (nothing done) when it is empty.
bool RenommeGroupe(TGroupesProduits &groupes, TGroupeProduit *groupe, const QString &libelle);
// The group and its links go in one transaction: no link is left naming a
// group that is gone.
void SupprimeGroupe(TGroupesProduits &groupes, TGroupesRepas &liens, TGroupeProduit *groupe);

// The types linked to the group, in the links' order, withdrawn ones
// included. A link whose type is gone is deleted and the links saved.
QList<TTypeRepas *> ProduitsDuGroupe(TGroupesRepas &liens, const TTypesRepas &types, int groupeId);
// For each family (its TYPE_REPAS, 0 to 8), the types not withdrawn and not
// linked to the group, in the catalogue's order.
QList<QList<TTypeRepas *>> ProduitsDisponibles(const TGroupesRepas &liens, const TTypesRepas &types,
                                               int groupeId);

// Links the types not linked yet to the group, then saves once: how many.
int AjouteProduits(TGroupesRepas &liens, int groupeId, const QList<int> &typeIds);
// Deletes the group's links to the types, then saves once: how many.
int RetireProduits(TGroupesRepas &liens, int groupeId, const QList<int> &typeIds);
