#pragma once

// The request texts that end a provision statement and a closing document:
// what the family must still pay, why, on which account and with which
// reference. Pure functions of the pupil's figures.

#include "core/base/Currency.h"

#include <QString>

// The figures a request text is computed from.
struct TEntreeDemande
{
    Currency S;            // the fee balance (payments minus dues); the closing's B
    Currency P;            // the provisions paid (payments on no fee, refunds left out)
    Currency A;            // the arrears: the "IMPAY" fees' amounts
    bool Arrieres = false; // at least one such fee, whatever its amount
    int Niveau = 0;        // the class level (NIVEAU)
    QString Compte;        // PARAM VIR_COMPTE
    QString Communication; // the provision reference (code 20000)
    QString CommunicationAnnee; // the closing's reference (school year + 18000)
};

struct TTexteDemande
{
    bool TexteComp = false; // "1" on the pupil node; unset otherwise
    bool Complementaire = false; // TexteComplementaire set (even to a fixed text)
    QString TexteComplementaire;
    Currency Montant; // the amount asked; 0 when nothing is asked
    bool Rappel = false; // the reminder paragraph closes the text
};

// 20 € for class levels 3 to 7, else 10 €.
int ProvisionComplementaire(int niveau);

// TYPE_DECOM 1: provision of 60 €.
TTexteDemande TexteDemandeType1(const TEntreeDemande &e);
// TYPE_DECOM 2: provision of 75 €, with the reminder paragraph.
TTexteDemande TexteDemandeType2(const TEntreeDemande &e);
// The text type's request (none for a type other than 1 or 2).
TTexteDemande TexteDemande(int typeTexte, const TEntreeDemande &e);
// The closing document's text, S holding B (total paid - total due): the
// type 1 request when the text type is 1, then, B below 0, the payment of
// |B| with the year's reference, whatever the type.
TTexteDemande TexteCloture(int typeTexte, const TEntreeDemande &e);

// The refund notice of the closing document (TexteRemboursement).
QString TexteRemboursementCloture();
