#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>

class TDatabase;
class TEcole;

// The counter sales of a period ("Gestionnaire des repas pris par des
// personnes extérieures"): the counter customer's meal rows grouped by meal
// type and unit price, optionally by cashier. The sums are made by the
// server in one grouped query with bound values; the window only lays the
// groups out. The period counts whole days, both ends included.

// What the window's toolbar chooses.
struct TFiltreAchatDirect
{
    TDateTime Debut;     // day; its time is ignored
    TDateTime Fin;       // day, included
    int TypeRepasId = 0; // 0: every meal type
    int CaissierId = 0;  // 0: every cashier
    bool Detail = false; // the cashier lines under each group
};

// "Ajouté par : NOM Prénom" under its group.
struct TLigneCaissierAchat
{
    int CaissierId = 0;
    QString Libelle;
    int Quantite = 0;
    Currency Total;
};

// One meal type at one unit price.
struct TGroupeAchatDirect
{
    int TypeRepasId = 0;
    QString Libelle; // the meal type's LIBELLE
    Currency PrixUnitaire;
    int Quantite = 0;
    Currency Total;
    // With the detail: one line per cashier still on the staff, in the order
    // of their first sale; a cashier no longer on the staff has none (his
    // sales still count in the group).
    QList<TLigneCaissierAchat> Caissiers;
};

struct TStatAchatDirect
{
    QList<TGroupeAchatDirect> Groupes; // in the order of their first sale
    Currency TotalGeneral;
};

// "Ajouté par : " + NOM + " " + PRENOM.
QString LibelleCaissierAchat(const QString &nom, const QString &prenom);

// The counter sales of one school year. Without a counter customer
// (`Actif()` false) every statistic is empty.
class TAchatsDirects
{
public:
    // Finds the counter customer in the year's staff.
    explicit TAchatsDirects(TEcole &ecole, TDatabase *db = nullptr);

    bool Actif() const { return m_clientId > 0; }
    int ClientId() const { return m_clientId; }
    int AnneeScolaire() const { return m_annee; }

    // Groups, cashier lines and the grand total of the filter, from the
    // rows stored now. Rows of a meal type the catalogue no longer has are
    // left out of the groups, as the grid cannot name them; the grand total
    // still counts them: they are money the account holds.
    TStatAchatDirect Calcule(const TFiltreAchatDirect &filtre) const;

private:
    TEcole &m_ecole;
    TDatabase *m_db;
    int m_clientId = 0;
    int m_annee = 0;
};
