#pragma once

// "Statistiques personnalisées": five results pages over fixed school years
// (diagnostic assessment, June CESS results, AOC decisions, free pupils,
// integrated tests of the CQ). The figures are the school year's own; the
// window chooses the years, the codes and the layout (TParametresMurv).

#include "statistics/ParametresMurv.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;
class TEcole;
class TListeOption;

class TFrmStatistiquesMurv : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmStatistiquesMurv(QWidget *parent = nullptr);
    ~TFrmStatistiquesMurv() override;

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    TEcole *Ecole() const { return m_ecole; }
    // Before the first computation only: the grids follow the years.
    void SetParametres(const TParametresMurv &parametres);
    const TParametresMurv &Parametres() const { return m_parametres; }

    void FormShow();
    void btnBilanDiagnostiqueClick();
    void btnCESSClick();
    void btnRedoublementClick();
    void btnContratsClick();
    void btnCQClick();
    bool CalculEnCours() const { return m_enCours; }

    QPushButton *btnBilanDiagnostique;
    QPushButton *btnCESS;
    QPushButton *btnRedoublement;
    QPushButton *btnContrats;
    QPushButton *btnCQ;
    QStackedWidget *pcStatistiques;
    QWidget *PageAccueil;
    QWidget *PageBilanDiagnostique;
    QWidget *PageCESS;
    QWidget *PageRedoublement;
    QWidget *PageContrats;
    QWidget *PageCQ;
    // One label and one grid per year of the settings.
    QList<QLabel *> lblDiagnostic;
    QList<QTableWidget *> grdDiagnostic;
    QList<QLabel *> lblCESS;
    QList<QTableWidget *> grdCESS;
    QTableWidget *grdRedoublement;
    QTableWidget *grdContrats;
    QList<QLabel *> lblCQ;
    QList<QTableWidget *> grdCQ;

    // Heading rows above the data of each kind of grid.
    static constexpr int kEntetesDiagnostic = 1;
    static constexpr int kEntetesCESS = 2;
    static constexpr int kEntetesCQ = 2;
    // The hidden column holding each CQ row's option group code.
    static constexpr int kColonneCodeCQ = 5;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ConstruitGrillesAnnees();
    // Shows the page; computes it unless done before. `calcul` answers false
    // when the user broke it off: the page may be asked again then.
    void Affiche(QPushButton *bouton, QWidget *page, int rang, const std::function<bool()> &calcul);
    bool CalculeDiagnostic();
    bool CalculeCESS();
    bool CalculeRedoublement();
    bool CalculeContrats();
    bool CalculeCQ();
    // False when the user cancelled the question.
    bool DemandeCodesManquants(TEcole &ecole, const QString &classeCode);
    void RemplitCQ(TEcole &ecole, QTableWidget *grille, const QString &classeCode, int colonne);
    // The year's object: the window's own when it is that year, else one
    // made for it and freed by the holder.
    TEcole *AnneeCalcul(int annee, std::unique_ptr<TEcole> &possede) const;

    TEcole *m_ecole = nullptr;
    TParametresMurv m_parametres;
    std::unique_ptr<TListeOption> m_options;
    QVBoxLayout *m_zoneDiagnostic = nullptr;
    QVBoxLayout *m_zoneCESS = nullptr;
    QVBoxLayout *m_zoneCQ = nullptr;
    bool m_calcule[6] = {};
    bool m_enCours = false;
};
