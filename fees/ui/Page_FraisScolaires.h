#pragma once

#include "students/ui/PageEtudiant.h"

class QTableWidget;
class QToolButton;
class TEleve;

// The record's hidden "Frais scolaires" page: the pupil's list fees with
// their cost and the deposits, a total and a balance.
class TPageFraisScolaires : public TPageEtudiant
{
public:
    explicit TPageFraisScolaires(TFrmEtudiant &fenetre);

    void Charge() override;
    // Fills grdListeFrais2 from the pupil's legacy fee rows.
    void FraisScolaire(TEleve *eleve);
    // "Ajout d'un accompte": a typed amount added to the pupil's rows, then
    // the meals page refilled.
    void AjouteMontant();

    QTableWidget *grdListeFrais2;
    QToolButton *btnAjoutEtiquette;
};

// Registers the page's maker with the record window.
void InstallPageFraisScolaires();
