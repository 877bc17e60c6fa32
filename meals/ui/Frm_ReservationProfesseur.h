#pragma once

#include "meals/ReservationClasseRepas.h"

#include <QList>
#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TEchangeRepasLmv;
class TEcole;
class TPersonnel;
class TRepasDateDuJour;
class TTypeRepas;

// "Réservation des repas": a class's pupils, or a staff member, against
// the meal types offered in class on one day, one click a reservation. In a
// teacher's hands the day is the next one open and the deadlines apply.
class TFrmReservationProfesseur : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmReservationProfesseur(QWidget *parent = nullptr);
    ~TFrmReservationProfesseur() override;

    void Init(TEcole *ecole, bool modeProfesseur, int professeurId);

    TDateTime Jour() const;
    TPersonnel *Personnel() const { return m_personnel; }
    const QList<TTypeRepas *> &Colonnes() const { return m_colonnes; }
    // A click on a cell, as the grid gives it.
    void ClicCellule(QTreeWidgetItem *ligne, int colonne);

    QDateEdit *DateTimePicker1;
    QComboBox *cmbClasse;
    QComboBox *cmbPersonnel;
    QTreeWidget *tlRepas;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void Demarre();
    void ChargeJour(TDateTime jour);
    void Importe();
    void ClasseChangee();
    void PersonnelChange();
    void DateChangee();
    void AfficheClasse();
    void AffichePersonnel();
    void ConstruitColonnes(bool personnel);
    void RemplitLigne(QTreeWidgetItem *ligne);
    void Survole(QTreeWidgetItem *ligne);
    // Without the year when it may be freed already.
    void Libere(bool anneePresente);
    TContexteReservationRepas Contexte() const;

    TEcole *m_ecole = nullptr;
    bool m_modeProfesseur = false;
    int m_professeurId = 0;
    TPersonnel *m_personnel = nullptr;
    std::unique_ptr<TRepasDateDuJour> m_repas;
    std::unique_ptr<TEchangeRepasLmv> m_lmv;
    QList<TTypeRepas *> m_colonnes;
    bool m_demarre = false;
    bool m_majEnCours = false;
};

// "Réservation des repas" on the teacher's tab (his own reservations, the
// deadlines) and "Accès au mode de réservation des repas en classe pour les
// élèves du fondamental" on the meals tab (any day, no deadline), behind the
// meal module's version check.
void InstallReservationProfesseurCommands();
