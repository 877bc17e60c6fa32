#pragma once

#include "model/student/Class_Eleve.h"
#include "reportcard/DocumentsDeliberation.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QStringList>

#include <array>

class QToolButton;
class TEcole;
class TFrmMain;
class TPanneauIdentiteSuivi;
class TPanneauPeriode;

// What happened in the year for one pupil, the three periods side by side:
// the councils' actions, the commitments, the disciplinary facts and the
// absence counts, beside the pupil's identity card.
class TFrmSuiviEleveQVA1 : public QDialog
{
public:
    // The sections in display order.
    enum TSectionSuivi { Action, Engagements, Discipline, Absence, NbSectionsSuivi };

    explicit TFrmSuiviEleveQVA1(QWidget *parent = nullptr);
    ~TFrmSuiviEleveQVA1() override;

    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    TEleve *Eleve() const { return m_eleve; }

    void ShowPupilInfo(TEleve *eleve);
    void CreatePanels();
    void ArrangePanels();
    void Refresh();
    // Period 1 to 3 of those pupils in one preview; nothing without a current
    // pupil. Returns the number of pupils printed.
    int PrintPeriode(int periode, const QList<TEleve *> &eleves);
    // The printout's records, one per pupil, and each pupil's photo.
    QList<TNoeudDocument> DonneesImpression(int periode, const QList<TEleve *> &eleves,
                                            QList<QImage> *photos = nullptr);

    // How many lists of a period were read since the pupil changed.
    int Lectures(int periode) const { return m_caches[periode - 1].Lectures; }
    TPanneauPeriode *Panneau(int periode) const { return m_panneaux[periode - 1]; }

    std::array<QToolButton *, NbSectionsSuivi> BoutonsSections{};
    // The full view's other sections, hidden and raised.
    QList<QToolButton *> BoutonsCaches;
    std::array<QToolButton *, 3> BoutonsPeriodes{};
    QWidget *TopBar;
    QWidget *PanGauche;
    QWidget *PanBas;
    TPanneauIdentiteSuivi *PanRight;

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct TCacheSuivi
    {
        std::array<bool, NbSectionsSuivi> Charge{};
        QStringList Actions;
        QList<TLigneSuiviPeriode> Engagements;
        QStringList Discipline;
        QStringList Absences;
        int Lectures = 0;
    };
    void VideCaches();
    void RemplitSection(TSectionSuivi section, int periode);
    void Imprime(QEvent *event);

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    std::array<TPanneauPeriode *, 3> m_panneaux{};
    std::array<TCacheSuivi, 3> m_caches;
    std::array<QPixmap, NbSectionsSuivi> m_images;
    std::array<int, 3> m_largeurs{};
    std::array<bool, 3> m_visibles{};
};

// "Suivi dans l'année" of the staff and of the first-generation teachers'
// workspace.
void RegisterSuiviEleveQVA1Commands();
