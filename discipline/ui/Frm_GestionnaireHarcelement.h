#pragma once

#include "discipline/HarcelementExemple.h"

#include <QWidget>

class QLabel;
class QToolButton;
class TStringGrid;

// "Gestion du Harcèlement": an example without data. It shows one
// fictitious student file and three fictitious reports, and opens the empty
// report-writing form; nothing is read from or written to the database.
class TFrmGestionnaireHarcelement : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmGestionnaireHarcelement(QWidget *parent = nullptr);

    void FormShow();
    // Row 0 is the title row, as the grid's first fixed row.
    TBorduresCellule grdEvaluationChangeCellBorders(int ligne, int colonne) const;
    void BtnValiderActiviteClick();

    TStringGrid *grdEvaluation;
    QToolButton *BtnValiderActivite;
    QLabel *lblSignalementsEnCours;
    QLabel *lblExempleFictif;
};

// "Gestion du harcèlement scolaire" of the "Discipline" tab.
void InstallGestionnaireHarcelementCommand();
