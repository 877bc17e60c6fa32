#pragma once

#include "core/base/TDateTime.h"

#include <QImage>
#include <QList>
#include <QString>

class TDatabase;
class TTypesRepas;

// One reservation of today of the person at the counter (mode 2).
struct TReservationDuJour
{
    int RepasId = 0; // REPAS_ELEVE_ID
    int TypeId = 0;
    bool Prise = false;
    bool TypeConnu = true; // false: the meal type is no longer in the catalogue
    int TypeFamille = 0;   // picture "Repas<TypeFamille>.png"
    QString Texte;         // label and supplements
    QString Numero;        // CODE_RANGEE and NUMERO, without CODE_REPAS
};

// The label of a reservation whose type the catalogue lost.
extern const QString kReceptionTypeInconnu;

// Today's reservations of a pupil (`eleve`) or staff member, every one
// (taken ones included), in the order they were made: one bound statement.
// `codes`: the school's CODE_REPAS (the supplements' letters rather than
// their labels, and no number).
QList<TReservationDuJour> LitReservationsDuJour(int personId, bool eleve, TDateTime jour, bool codes,
                                                const TTypesRepas &types, TDatabase *db = nullptr);

// What marking a reservation as taken writes besides the flag.
struct TMarquePrise
{
    TDateTime Moment; // the server's date and time
    QString Machine;
    QString Version;
    int BorneId = 0;
};

// The rows marked taken in one transaction, each only while it is still not
// taken: a second kiosk marking the same rows at once marks none twice.
// Answers how many this call marked. A refusal raises and marks none.
int MarqueReservationsPrises(const QList<int> &repasIds, const TMarquePrise &marque, TDatabase *db = nullptr);

// The "Info commande" page.
struct TInfoCommande
{
    QString Nom;
    QString Prenom;
    QString Classe;
    QImage Photo;
    QString Libelle;           // the reservations, or why there is none to hand over
    bool LibelleRouge = false; // maroon: nothing to hand over
    QString Numero;            // empty: hidden
    QString CaptionValider;    // "Valider" or "Attribuer un repas"
    bool ValiderActif = false;
};

// A reserved meal's button of "Multi Réception".
struct TBoutonReservation
{
    int TypeId = 0;
    QString Texte;
    int TypeFamille = 0;
    bool Down = false;
};
