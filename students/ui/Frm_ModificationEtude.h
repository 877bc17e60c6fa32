#pragma once

#include "core/base/TDateTime.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
struct tEtudeEleve;

// "Modification du parcours scolaire": the class entry and exit dates of a
// study row of the current year.
class TFrmModificationEtude : public QDialog
{
public:
    explicit TFrmModificationEtude(QWidget *parent = nullptr);

    // Fills the dialog from the row; no exit date hides the exit box.
    void ShowEtude(const tEtudeEleve &etude);

    // Kept by "Valider"; the exit date is 0 when its box is hidden.
    TDateTime DateEntree() const { return m_dateEntree; }
    TDateTime DateSortie() const { return m_dateSortie; }

    void btnValiderClick();
    void btnAnnulerClick();

    QLabel *lblTitre;
    QLineEdit *edClasseCode;
    QLineEdit *edSousClasse;
    QLineEdit *edGrilleCode;
    QDateEdit *dtpDateEntree;
    QLabel *lblDateSortie;
    QDateEdit *dtpDateSortie;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

private:
    TDateTime m_dateEntree;
    TDateTime m_dateSortie;
};
