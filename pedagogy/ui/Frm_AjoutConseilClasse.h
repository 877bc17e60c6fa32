#pragma once

#include "core/base/TDateTime.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TClasse;
class TEcole;
class TEleve;

// "Gestion des conseils de classe": creates the class councils of a date for
// a pupil, a class, a level or the whole school, or deletes them.
class TFrmAjoutConseilClasse : public QDialog
{
public:
    explicit TFrmAjoutConseilClasse(QWidget *parent = nullptr);

    void Init(TEcole *ecole, TEleve *eleve, TDateTime date, bool modeSuppression, TClasse *classe);
    // 0 in delete mode, else the chosen day.
    TDateTime GetDate() const;

    void btnOkClick();
    void btnEffaceClick();
    // The close check of an OK: false, after the warning, when a list has no
    // selection.
    bool FormCloseQuery();

    QLabel *lblTitreFenetre;
    QLabel *lblDateConseil;
    QDateEdit *DateTimePicker1;
    QLabel *Label1;
    QComboBox *cmbPeriode;
    QLabel *lblConcerne;
    QComboBox *cmbConcerne;
    QPushButton *btnOk;
    QPushButton *btnEfface;
    QPushButton *btnNo;

protected:
    void done(int r) override;

private:
    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TClasse *m_classe = nullptr;
    int m_niveau = 0;
    bool m_suppression = false;
};
