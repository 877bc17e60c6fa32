#pragma once

#include "core/base/TDateTime.h"

#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QWidget;
class TEcole;
class TFrmMain;
class TRapport2;

// "Planning des activités": the year's accepted outings from today on, in
// departure order, with the details, participants and pupils at study of
// the one chosen; prints the planning of a period. Rows hold activity
// identifiers: the year's lists may be released meanwhile.
class TFrmActiviePedagogiquePlanning : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmActiviePedagogiquePlanning(QWidget *parent = nullptr);
    ~TFrmActiviePedagogiquePlanning() override;

    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    void ChargerPlanning();
    // The details of the grid row's activity; a row without one changes nothing.
    void AfficherDetail(int row);
    // The planning's rows starting within [debut, fin] as the report
    // "Rapport1"; null when none.
    std::unique_ptr<TRapport2> PreparePlanning(TDateTime debut, TDateTime fin) const;
    void ImprimerPlanning(TDateTime debut, TDateTime fin);

    // The activity of a data row; 0 for none.
    int ActiviteDeLigne(int row) const;

    void lblEleveParticipantsClick();
    void lblEleveEtudeClick();
    void FPUrlLabel1Click();

    QTableWidget *grdEvaluation;
    QWidget *panDetail;
    QLabel *lblTitre;
    QLabel *lblDate;
    QLabel *lblLieuDepart;
    QLabel *lblHeureDepart;
    QLabel *lblLieuRetour;
    QLabel *lblHeureRetour;
    QLabel *lblEleveParticipants;
    QLabel *lblEleveEtude;
    QLabel *FPUrlLabel1;
    QTabWidget *pcDetail;
    QLabel *lblAdresse;
    QLabel *lblLocalite;
    QLabel *lblTelephone;
    QLabel *lblMail;
    QTreeWidget *lvParticipants;
    QTreeWidget *lvEtudes;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OffreImpression();

    TEcole *m_ecole = nullptr;
};

void DockeActiviePedagogiquePlanning(TFrmMain &main);
// "Planning des activités" on the "Activité" tab and in the teachers' tab,
// shown while activities are on (PRJ_ACTIVI).
void InstallActiviePedagogiquePlanningCommand();
