#pragma once

#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TConge;
class TConges;
class TEcole;
class TPeriodeCours;

inline const QString kTitrePagePeriodesConges = QStringLiteral("Périodes et congés");

// The page "Périodes et congés" of the school's settings: the start times
// of the course periods and the school holidays attendance counts, each
// change written at once (model/school/CalendrierScolaire). The holidays
// are the school's own list when a school is open, so that its registers
// count with them at once.
class TPagePeriodesConges : public QWidget
{
public:
    TPagePeriodesConges(TEcole *ecole, QWidget *parent);
    ~TPagePeriodesConges() override;

    QTreeWidget *lvPeriodes;
    QLineEdit *edHeurePeriode;
    QPushButton *btnModifierPeriode;
    QPushButton *btnAjouterPeriode;
    QPushButton *btnSupprimerPeriode;

    QTreeWidget *lvConges;
    QLineEdit *edIntituleConge;
    QDateEdit *dtpDebutConge;
    QDateEdit *dtpFinConge;
    QComboBox *cmbNiveauConge;
    QPushButton *btnAjouterConge;
    QPushButton *btnModifierConge;
    QPushButton *btnSupprimerConge;

private:
    void RemplitPeriodes(int selection);
    void RemplitConges(const TConge *selection);
    void lvPeriodesChange();
    void lvCongesChange();
    void ModifiePeriode();
    void AjoutePeriode();
    void SupprimePeriode();
    void EnregistreConge(bool nouveau);
    void SupprimeConge();
    TConge *CongeChoisi() const;

    std::unique_ptr<TPeriodeCours> m_periodes;
    std::unique_ptr<TConges> m_congesPropres; // without an open school
    TConges *m_conges = nullptr;
};

// Adds the page to the parameters window (ParamHooks).
void InstallPagePeriodesConges();
