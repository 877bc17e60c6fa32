#pragma once

#include "students/DonneesInscription.h"

#include <QWidget>

class TEtatPreInscription;

// A data page of the pre-enrolment wizard: it empties itself, is filled from
// the record, copies itself into it, and says whether it may be left.
class TPagePreInscription : public QWidget
{
public:
    TPagePreInscription(TEtatPreInscription &etat, QWidget *parent = nullptr) : QWidget(parent), m_etat(etat) {}

    // ClearPages: every field emptied, every choice back to its first entry.
    virtual void Efface() = 0;
    // LoadStudent.
    virtual void Charge(const TDonneesInscription &donnees) = 0;
    // StoreIntoStudent.
    virtual void Stocke(TDonneesInscription &donnees) const = 0;
    // Leaving the page by Next (forward) or Previous; false keeps it, the
    // user told why.
    virtual bool PeutQuitter(bool enAvant)
    {
        Q_UNUSED(enAvant);
        return true;
    }
    // Each time the page becomes the current one.
    virtual void Montre(bool enAvant) { Q_UNUSED(enAvant); }

protected:
    TEtatPreInscription &m_etat;
};
