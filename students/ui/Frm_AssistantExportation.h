#pragma once

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QRadioButton;
class QTreeWidget;
class TEcole;
class TEleve;
class TWizardPage;
class TWizardPages;

// Where the file goes: given the proposed name (with ".csv"), the chosen
// path, empty when the user gives up. Tests answer instead of the dialog.
using TDemandeFichierCpms = std::function<QString(QWidget *parent, const QString &nomPropose)>;
void SetDemandeFichierCpms(TDemandeFichierCpms demande);

// "Exportation des données vers le centre PMS": chooses the pupils (the
// whole school, chosen classes or chosen pupils) and writes the centre's
// semicolon file at "Terminer".
class TFrmAssistantExportation : public QDialog
{
public:
    explicit TFrmAssistantExportation(QWidget *parent = nullptr);
    ~TFrmAssistantExportation() override;

    void SetEcole(TEcole *ecole);
    // Goes to the first page, titles it with the year and fills the lists;
    // run once, when the window is first shown.
    void FormShow();
    void rbToutEcoleClick();
    void rbListeClasseClick();
    void rbListeEleveClick();
    // "Terminer".
    void wmWizard1Finish();

    // The pupils of the choice made, in the file's order.
    QList<TEleve *> ElevesChoisis() const;

    TWizardPages *wmWizard1;
    TWizardPage *wpBienvenue;
    TWizardPage *wpChoix;
    TWizardPage *wpFin;
    QRadioButton *rbToutEcole;
    QRadioButton *rbListeClasse;
    QRadioButton *rbListeEleve;
    QTreeWidget *lstClasse;
    QTreeWidget *LstEleve;
    QLabel *lblAdresseAdministrative;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillLists();

    TEcole *m_ecole = nullptr;
    bool m_montre = false;
};

// "Exportation CPMS": the wizard on the displayed year, modal.
void RegisterExportationCpmsCommand();
