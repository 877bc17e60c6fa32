#pragma once

#include "pedagogy/ModeEleve.h"

#include <QDialog>
#include <QFrame>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class TListeHtml;
class QVBoxLayout;
class TCompetencePIA;
class TEcole;
class TEleve;
class TMatiere;

// A subject panel of the pupil's list; tells when the mouse enters or
// leaves it, and when it is pressed (its labels included).
class TMyPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TMyPanel(QWidget *parent = nullptr);
    TMatiere *Matiere = nullptr;
    QLabel *lblLibelle = nullptr;
    QLabel *lblCompte = nullptr;

Q_SIGNALS:
    void Entree(TMyPanel *panel);
    void Sortie(TMyPanel *panel);
    void Choisi(TMyPanel *panel);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// The whole program as a pupil sees it: his competences to work on, his
// commitments on each, their history and their printout.
class TFrmEleves : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmEleves(QWidget *parent = nullptr);
    ~TFrmEleves() override;

    // False, after the error, when the pupil is not of the current year.
    bool SetEleve(int eleveId);
    void PrintEngagement();

    void Image4Click();
    void Image5Click();
    void imgQuitterClick();
    void imgPrintClick();
    void ChoisitMatiere(TMatiere *matiere);
    void OuvreCompetence(TCompetencePIA *competence);
    void EnregistreEngagements();

    TEcole *Ecole() const { return m_ecole.get(); }
    TEleve *Eleve() const { return m_eleve; }
    int EleveId() const { return m_eleveId; }
    int Periode() const { return m_periode; }
    bool Ancienne() const { return m_ancienne; }
    TMatiere *MatiereCourante() const { return m_matiere; }
    TCompetencePIA *CompetenceCourante() const { return m_competence; }
    QList<TMyPanel *> Panneaux() const { return m_panneaux; }
    // The history's items as built (before their rendering).
    const QStringList &ItemsHistorique() const { return m_historique; }
    // The printed list's data, as last built by PrintEngagement.
    const ModeEleve::TImpressionEngagements &DernierImprime() const { return m_imprime; }
    // Shows the built list; a test stands in for the preview.
    static std::function<void(const ModeEleve::TImpressionEngagements &)> &ApercuEngagements();

    QLabel *lblPrenom = nullptr;
    QLabel *lblNom = nullptr;
    QLabel *lblClasse = nullptr;
    QLabel *lblPhoto = nullptr;
    QLabel *lblQuitter = nullptr;
    QLabel *lblImprimer = nullptr;
    QFrame *barAccueil = nullptr;
    QFrame *barHistorique = nullptr;
    QFrame *panListe = nullptr;
    QLabel *lblTitreListe = nullptr;
    QLabel *lblPeriode = nullptr;
    QScrollArea *sbMatieres = nullptr;
    QFrame *panDetail = nullptr;
    QLabel *lblMatiere = nullptr;
    QLabel *lblCompte = nullptr;
    QWidget *panCompetences = nullptr;
    QFrame *panEngagement = nullptr;
    QLabel *lblCompetence = nullptr;
    QComboBox *cmbEngagement1 = nullptr;
    QComboBox *cmbEngagement2 = nullptr;
    QLabel *imgMarque1 = nullptr;
    QLabel *imgMarque2 = nullptr;
    QFrame *panHistorique = nullptr;
    TListeHtml *HtmLstDetail = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void RemplitMatieres();
    void RemplitDetail();
    void RemplitHistorique();
    void QuitteSaisie();
    void Survol(TMyPanel *panel);
    void MetEnGras(QLabel *label, bool gras);

    std::unique_ptr<TEcole> m_ecole;
    TEleve *m_eleve = nullptr;
    int m_eleveId = -1;
    int m_periode = -1;
    bool m_ancienne = false;
    TMatiere *m_matiere = nullptr;
    TCompetencePIA *m_competence = nullptr;
    bool m_frappe1 = false;
    bool m_frappe2 = false;
    bool m_enregistre = false;
    QList<TMyPanel *> m_panneaux;
    QVBoxLayout *m_layoutMatieres = nullptr;
    QStringList m_historique;
    ModeEleve::TImpressionEngagements m_imprime;
    QLabel *m_imgAccueil = nullptr;
    QLabel *m_lblAccueil = nullptr;
    QLabel *m_imgHistorique = nullptr;
    QLabel *m_lblHistorique = nullptr;
    QLabel *m_imgQuitter = nullptr;
    QLabel *m_imgPrint = nullptr;
};

// What the pupil-mode hook runs: the window for that pupil, modal; its
// closing ends the program (the returned exit code).
int ExecuteModeEleve(int eleveId);
