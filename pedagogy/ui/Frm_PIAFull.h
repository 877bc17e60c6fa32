#pragma once

#include "model/student/Class_Eleve.h"
#include "pedagogy/PIAFull.h"

#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <array>

class QToolButton;
class TEcole;
class TFrmMain;
class TMemoNotSroll;
class TPanneauPeriode;

// One pupil's whole learning plan for the three periods side by side; the
// three free texts of each period are typed in place.
class TFrmPIAFull : public QWidget
{
public:
    explicit TFrmPIAFull(QWidget *parent = nullptr);
    ~TFrmPIAFull() override;

    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    TEleve *Eleve() const { return m_eleve; }

    void CreatePanels();
    void ArrangePanels();
    void Refresh();
    void SaveMemo(TMemoNotSroll *memo);
    // Period 1 to 3 of those pupils in one preview; nothing without a current
    // pupil. Returns the number of pupils printed.
    int PrintPeriode(int periode, const QList<TEleve *> &eleves);
    // The printout's records, one per pupil.
    QList<TNoeudDocument> DonneesImpression(int periode, const QList<TEleve *> &eleves);

    // How many times each period's lists were read since the pupil changed
    // (observations, actions, competences, commitments).
    int Lectures(int periode) const { return m_caches[periode - 1].Lectures; }
    TPanneauPeriode *Panneau(int periode) const { return m_panneaux[periode - 1]; }

    std::array<QToolButton *, PIAFull::NbSections> BoutonsSections{};
    std::array<QToolButton *, 3> BoutonsPeriodes{};
    QWidget *TopBar;
    QWidget *PanGauche;
    QWidget *PanDroit;
    QWidget *PanBas;

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct TCachePeriode
    {
        std::array<bool, 4> Charge{};
        QList<TLigneSuiviPeriode> Observations;
        QStringList Actions;
        QList<TLigneSuiviPeriode> Competences;
        QList<TLigneSuiviPeriode> Engagements;
        int Lectures = 0;
    };
    void VideCaches();
    void RemplitSection(PIAFull::TSection section, int periode);
    void Imprime(QEvent *event);

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    std::array<TPanneauPeriode *, 3> m_panneaux{};
    std::array<TCachePeriode, 3> m_caches;
    std::array<QPixmap, PIAFull::NbSections> m_images;
    std::array<int, 3> m_largeurs{};
};

// "Afficher le PIA" of the staff and of the teachers' workspaces.
void RegisterPIAFullCommand();
void btnPIAFullProfClick(TFrmMain &main);
