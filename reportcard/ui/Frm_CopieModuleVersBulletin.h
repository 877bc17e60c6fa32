#pragma once

#include "reportcard/OutilsModules.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TEcole;
class TEleve;
class TFrmMain;

// The module conversion of every pupil of a report-card model for one of
// its periods; the NC window below is the same form with another title and
// operation.
class TFrmCopieModuleVersBulletin : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmCopieModuleVersBulletin(QWidget *parent = nullptr);
    ~TFrmCopieModuleVersBulletin() override;

    void InitCopie(TEcole *ecole, TEleve *eleve);

    QLabel *lblTitre;
    QComboBox *cmbModele;
    QComboBox *cmbPeriode;
    QLabel *lblDatePeriode;
    QCheckBox *cbConvertiNC;
    QLabel *lblProgression;
    QLabel *Caption1;
    QLabel *Caption3;
    QProgressBar *ProgressBar1;
    QPushButton *btnOk;
    QPushButton *btnNo;

    // Every percentage the run showed, in order (tests read it).
    const QStringList &PourcentagesAffiches() const { return m_pourcentages; }

public Q_SLOTS:
    void FormShow();
    void cmbModeleChange();
    void cmbPeriodeChange();
    void btnOkClick();

protected:
    TFrmCopieModuleVersBulletin(TOutilModules outil, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void Init(TEcole *ecole, TEleve *eleve);

private:
    void FormClose();
    void Progression(int i, int n, const QString &libelle);

    const TOutilModules m_outil;
    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    QList<QPair<QString, TModeleBulletin *>> m_modeles;
    QStringList m_pourcentages;
};

// "NC" in every blank grade of the period, for every pupil of the model.
class TfrmAjoutNCBulletin : public TFrmCopieModuleVersBulletin
{
    Q_OBJECT

public:
    explicit TfrmAjoutNCBulletin(QWidget *parent = nullptr);

    void InitAjoutNC(TEcole *ecole, TEleve *eleve);
};

// The main window's command "Conversion des évaluations modulaires" (6054
// after it, whatever happened) and its menu item "Insertion des codes NC".
void btnConversionModuleClick(TFrmMain &main);
void InsertiondescodesNC1Click(TFrmMain &main);
void RegisterOutilsModulesCommands();
void UnregisterOutilsModulesCommands();
