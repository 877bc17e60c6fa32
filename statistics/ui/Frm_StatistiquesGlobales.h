#pragma once

// "Statistiques Globales": the secondary pupils still there and gone, as bars,
// for every school year of the database. The figures are
// statistics/PopulationVerificateur.h's; the window only draws them.

#include <QWidget>

class QBarSet;
class QCategoryAxis;
class QChart;
class QChartView;
class QValueAxis;
class TEcole;

class TFrmStatistiquesGlobales : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmStatistiquesGlobales(QWidget *parent = nullptr);
    ~TFrmStatistiquesGlobales() override;

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    TEcole *Ecole() const { return m_ecole; }
    // The chart was built (after the deferred message that follows the show).
    bool Construit() const { return m_construit; }

    QChartView *chtStatistiques;
    QChart *chart;
    QBarSet *serieReguliers;
    QBarSet *serieRadies;
    QCategoryAxis *axeBas;
    QValueAxis *axeGauche;

    // The chart of every year, oldest first; once per window.
    void ConstruitGraphique();

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void AjusteAxeGauche();

    TEcole *m_ecole = nullptr;
    bool m_montre = false;
    bool m_enCours = false;
    bool m_construit = false;
    // Each series has its own hidden bottom axis, moved by its offset: Qt
    // draws the bars of one series side by side, never overlapping.
    QValueAxis *m_axeReguliers = nullptr;
    QValueAxis *m_axeRadies = nullptr;
};
