#pragma once

#include "gradeentry/VerificationBulletins.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QTreeWidget;
class TEcole;

// Put before the database's message when a check fails; the checks after it
// do not run.
extern const QString kVerificationEchouee;

// One folding panel of the set-up check: a title bar with its status picture,
// result text and details link, over a read-only list.
class TPanneauVerification : public QWidget
{
    Q_OBJECT

public:
    TPanneauVerification(const QString &nom, TVerificationBulletin verification, QWidget *parent);

    const TVerificationBulletin Verification;
    QWidget *Barre;
    QLabel *imgStatut;
    QLabel *lblResultat;
    QLabel *lblDetails; // "Afficher les détails ..."
    QTreeWidget *lvListe;

    bool Deplie() const;
    void Plie();
    void Deplie(bool deplie);
    // "Afficher les détails ..." and "Masquer les détails ..." alternate.
    void BasculeDetails();
    void Attente();
    void Affiche(const TResultatVerification &resultat);

Q_SIGNALS:
    void DetailsClicked();
};

// "Vérification du paramètrage des bulletins": what is still missing before
// the year's report cards can be encoded. It only reads.
class TFrmVerificationBulletin : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmVerificationBulletin(QWidget *parent = nullptr);

    // The displayed year (not owned).
    void Init(TEcole *ecole);

    QLabel *lblTitre;
    QToolButton *SpeedButton1; // refresh
    QScrollArea *AdvPanelGroup1;
    TPanneauVerification *PanTroncCommun;
    TPanneauVerification *PanMatProf;
    TPanneauVerification *PanEleveProf;
    TPanneauVerification *PanBulletin;
    QPushButton *btnAideTroncCommun;
    QTimer *Timer1;

    // The workstation's address of the common-core help page; the button is
    // hidden while none is set.
    static QString AdresseAideTroncCommun();

public Q_SLOTS:
    void FormShow();
    void Timer1Timer();
    void SpeedButton1Click();
    void Button1Click();
    void lblPanTroncCommunClick();
    void lblMatProfClick();
    void lblEleveProfClick();
    void lblPanBulletinClick();
    void btnAideTroncCommunClick();

private:
    TPanneauVerification *Panneau(TVerificationBulletin verification) const;

    TEcole *m_ecole = nullptr;
};

// Registers the "Bulletins" tab's command "Vérification du paramètrage des
// bulletins" (btnVerificationBulletinClick).
void RegisterVerificationBulletinCommand();
