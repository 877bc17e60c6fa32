#pragma once

#include "core/base/TDateTime.h"
#include "pedagogy/ConseilsClasse.h"

#include <QDialog>
#include <QList>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class TClasse;
class TConseilClasse;
class TEcole;
class TEleve;
class TRemediationType;
class TSuiviScolaire;
class TWindowMessage;

// "Aperçu conseil de classe": what the class councils decided about one
// pupil. Docked, it follows the main window's selection; in titular mode it
// is a modal dialog for one pupil.
class TFrmConseildeClasse : public QDialog
{
public:
    explicit TFrmConseildeClasse(QWidget *parent = nullptr);
    ~TFrmConseildeClasse() override;

    void Init(TEcole *ecole, TEleve *eleve, TDateTime dateConseil, bool modeTitulaire);

    TEcole *Ecole() const { return m_ecole; }
    TEleve *Eleve() const { return m_eleve; }
    TConseilClasse *ConseilSelectionne() const { return m_conseil; }
    TDateTime DateMemorisee() const { return m_dateConseil; }
    bool ModeTitulaire() const { return m_titulaire; }

    void RefreshEleve();
    void cbConseilsChange();
    void btnNewConseilClick();
    void mnuSuppressionConseilClick();
    void Button1Click();
    void btnAddSuiviClick();
    void sbtnNextObservationClick();
    void sbtnPreviousObservationClick();
    // The menu of an observation panel.
    void RCM_updateClick(QWidget *panneau);
    void RCM_deleteClick(QWidget *panneau);
    void memoSyntheseExit();
    void memSyntheseClasseExit();
    // 6026: the offer of the two printouts; 6028: the chosen one printed.
    void Imprime(QEvent *event);

    // The observation panels, in order.
    QList<QFrame *> PanneauxSuivis() const { return m_panneauxSuivis; }
    // The remediation panels, in the offered types' order.
    QList<QFrame *> PanneauxRemediations() const { return m_panneauxRemediations; }
    int ObservationCourante() const { return m_observationCourante; }

    QFrame *PanInfoEleveDetail;
    QLabel *ImagePhoto;
    QLabel *lblNom;
    QLabel *lblClasse;
    QLabel *lblAge;
    QFrame *PanConseil;
    QToolButton *btnNewConseil;
    QComboBox *cbConseils;
    QMenu *popConseilClasse;
    QAction *mnuSuppressionConseil;
    QPushButton *Button1;
    QFrame *panSuiviScolaire;
    QToolButton *sbtnPreviousObservation;
    QToolButton *sbtnNextObservation;
    QToolButton *btnAddSuivi;
    QScrollArea *sbSuivisScolaires;
    QTabWidget *pcSyntheseCommunication;
    QPlainTextEdit *memoSynthese;
    QPlainTextEdit *memoCommunication;
    QPlainTextEdit *memSyntheseClasse;
    QScrollArea *sbRemediationsActives;
    QMenu *RightClickMenu;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Vide();
    void DisplayEleve();
    void RemplitConseils();
    void DisplaySuivisScolaires();
    QFrame *CreatePanelSuiviScolaire(TConseilClasse *conseilEducateur, TSuiviScolaire *suivi);
    void DisplayTypeRemediations();
    void CheckRemediation(QFrame *panneau, bool coche);
    void CheckDynamicRemediationActive(QFrame *panneau);
    void RecalculerPositionRemediationsActives(QFrame *depuis);
    void MemoRemediationExit(QPlainTextEdit *memo);
    void clbClickCheck(QListWidget *liste);
    // The subject of a deleted observation, and its teacher, leave the
    // subject and teacher lists of the remediations.
    void AddOrKickTheProfAndMatiere(int matiereId);
    void EnableBtnPreviousNextSuivi();
    void EnableAddBtn();
    void AfficheLectureSeule();
    void FaitDefilerVers(QWidget *panneau);
    // Writes what the memos hold that differs from what is stored.
    void EnregistreMemos();
    // Runs a write; a database error is shown and the pupil shown again.
    bool Ecrit(const std::function<void()> &ecriture);

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TClasse *m_classe = nullptr; // the last selection's
    TConseilClasse *m_conseil = nullptr;
    TDateTime m_dateConseil;
    bool m_titulaire = false;
    int m_observationCourante = 0;
    int m_hauteur = 0;
    QWidget *m_contenuSuivis = nullptr;
    QWidget *m_contenuRemediations = nullptr;
    QList<TLigneConseil> m_lignes; // the shown pupil's first period
    QList<QFrame *> m_panneauxSuivis;
    QList<QFrame *> m_panneauxRemediations;
    QWidget *m_panneauMenu = nullptr;
    bool m_construction = false;
};

// The main window's two commands: the docked window on the "Bulletins" tab
// and the tutor's modal view on the teacher's tab.
void InstallConseildeClasseCommands();
// The tutor's view of the pupil selected in the main window, shown modally.
class TFrmMain;
void btnConseilClasseTitulaireClick(TFrmMain &main);
// The council date the tutor's view showed last.
TDateTime DateConseilTitulaire();
void SetDateConseilTitulaire(TDateTime date);
