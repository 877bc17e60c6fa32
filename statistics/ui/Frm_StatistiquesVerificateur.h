#pragma once

// "Statistiques vérificateurs": for the inspectors, the pupils expected and
// absent on the first and the last fifteen school days of the year. The
// figures are statistics/PopulationVerificateur.h's.

#include <QWidget>

class QLabel;
class QTabWidget;
class QTableWidget;
class QTimer;
class TEcole;

class TFrmStatistiquesVerificateur : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmStatistiquesVerificateur(QWidget *parent = nullptr);
    ~TFrmStatistiquesVerificateur() override;

    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }

    QLabel *lblAnnee;
    QTabWidget *pgcOnglets;
    QWidget *tabDebut;
    QWidget *tabFin;
    QTableWidget *grdDebut;
    QTableWidget *grdFin;
    QTimer *tmrChargement; // 500 ms, started when shown

    void RemplitDebut();
    void RemplitFin();

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void Remplit(bool fin);

    TEcole *m_ecole = nullptr;
    bool m_enCours = false;
    // A year changed while a tab was being filled: filled again after.
    bool m_aRefaire = false;
};
