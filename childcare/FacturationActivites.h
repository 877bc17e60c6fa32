#pragma once

#include <QList>
#include <QString>

class TEcole;

// A row of the fee window's list: an accepted outing with a price.
struct TLigneFraisActivite
{
    int ActiviteId = 0;
    bool Facturee = false; // FRAIS_ID above 0
    QString Libelle;
    QString Organisateur; // "Professeur supprimé" when no teacher of the year organises
    QString Date;         // "d mmm yyyy"
    int NombreEleves = 0; // participants
    QString Prix;         // "12,5 €"
};

// The year's billable outings (accepted, not refused, final cost above 0),
// in collection order: the unbilled ones when `aFacturer`, the billed ones
// when `dejaFacturees`; a negative FRAIS_ID is always listed.
QList<TLigneFraisActivite> ListeActivitesFacturables(TEcole &ecole, bool aFacturer, bool dejaFacturees);

struct TFraisActiviteCree
{
    int FraisId = 0;
    QList<int> EleveIds; // the participants found in the year, in participation order
};

// The outing billed once: the fee, one pupil row per participant found in
// the year and the outing's FRAIS_ID, all in one transaction that first
// reads FRAIS_ID again under the money lock. A refusal (outing gone, not
// billable, billed meanwhile) or a failed write raises with a French
// message and leaves the database and the year's lists as they were.
TFraisActiviteCree CreeFraisActivite(TEcole &ecole, int activiteId);

// The refusal when the outing already has its fee.
QString MessageActiviteDejaFacturee();
