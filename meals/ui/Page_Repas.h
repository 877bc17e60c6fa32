#pragma once

#include "students/ui/PageEtudiant.h"

class QTableWidget;
class QToolButton;
class TEleve;
class TFraisEleve;

// The record's "Repas" page: month by month over the school year the meals
// taken, their price and the monthly payment, the pupil's free amounts, a
// total and a balance. Column 4 toggles a month or an amount paid.
class TPageRepas : public TPageEtudiant
{
public:
    explicit TPageRepas(TFrmEtudiant &fenetre);

    void Charge() override;
    void RemplitRepas(TEleve *eleve);

    // What the mouse and buttons do, callable from tests.
    void ClicPaiement(int ligne);          // a click in column 4
    void AjouteMontant();                  // SpeedButton2
    void ModifieMontant(int ligne);        // double click
    void SupprimeMontant(int ligne);       // SpeedButton3

    // The row's object: a month 1 to 12, or the amount row's legacy fee row.
    int MoisDeLigne(int ligne) const;
    TFraisEleve *FraisDeLigne(int ligne) const;

    QTableWidget *grdRepas;
    QToolButton *SpeedButton2;
    QToolButton *SpeedButton3;
};

// Registers the page's maker with the record window and its print offer
// ("Facture repas", "Liste des repas impayés").
void InstallPageRepas();
