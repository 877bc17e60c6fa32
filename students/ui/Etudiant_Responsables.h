#pragma once

#include "students/ui/PageEtudiant.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class TPanneauLumeval;

// The page "1er responsable": address and how the first responsable is reached.
class TPageResponsable1 : public TPageEtudiant
{
public:
    explicit TPageResponsable1(TFrmEtudiant &fenetre);
    void Charge() override;
    void AuAffichage() override;

    // Shown only; changed in the parents window or at enrolment.
    QLineEdit *edNomResp;
    QLineEdit *edPrenomResp;
    QLineEdit *edAdresse;
    QLineEdit *edNumero;
    QLineEdit *edBoite;
    QLineEdit *edCodePostal;
    QLineEdit *edLocalite;
    QComboBox *cmbPays; // takes no input
    QLineEdit *edTelephone3;
    // Written on leave, click or choice.
    QLineEdit *edQualiteResp;
    QLineEdit *edTelDomicile;
    QLineEdit *edTelBureau;
    QCheckBox *cbSms;
    QComboBox *cmbSms;
    QCheckBox *cbEMail;
    QLineEdit *edMail;
    QLineEdit *edRegistreResponsable1;
    QLineEdit *edMailParent; // hidden
    QLineEdit *edGsmParent;  // hidden
    TPanneauLumeval *panLMVResp1; // the responsable's platform access

    void edQualiteRespExit();
    void edTelDomicileExit();
    void edTelBureauExit();
    void cbEMailMouseUp();
    void edMailExit();
    void edMailKeyDown();
    void cmbSmsClick(); // choice or Enter
    void cmbSmsExit();
    void cbSmsClick();
    void edGsmParentExit();
    void edRegistreResponsable1Exit();
    void edRegistreResponsable1KeyDown();
    void edRegistreResponsable1Change();

private:
    void EcritQualiteTelephones();
    // The family mail shown: its write is conditioned on it.
    QString m_mailAffiche;
};

// The page "2e responsable": the second responsable and his copies.
class TPageResponsable2 : public TPageEtudiant
{
public:
    explicit TPageResponsable2(TFrmEtudiant &fenetre);
    void Charge() override;
    void AuAffichage() override;

    // Shown only.
    QLineEdit *edNomResp2;
    QLineEdit *edPrenomResp2;
    QLineEdit *edQualiteResp2;
    QLineEdit *edMailResp2;
    QLineEdit *edAdresseResp2;
    QLineEdit *edNumeroResp2;
    QLineEdit *edBoiteResp2;
    QLineEdit *edCodePostalResp2;
    QLineEdit *edLocaliteResp2;
    QWidget *panPaysResp2; // disabled
    QComboBox *cmbPaysResp2;
    QLineEdit *edTel1Resp2;
    QLineEdit *edTel2Resp2;
    QLineEdit *edTel3Resp2;
    // Written on click or leave.
    QCheckBox *cbCourrierResp2;
    QCheckBox *cbMailResp2;
    QCheckBox *cbSms1;
    QCheckBox *cbSms2;
    QCheckBox *cbSms3;
    QLineEdit *edRegistreResponsable2;
    TPanneauLumeval *panLMVResp2;

    void cbCourrierResp2MouseUp();
    void cbMailResp2MouseUp();
    void cbSms1MouseUp() { cbSmsMouseUp(1); }
    void cbSms2MouseUp() { cbSmsMouseUp(2); }
    void cbSms3MouseUp() { cbSmsMouseUp(3); }
    void edRegistreResponsable2Exit();
    void edRegistreResponsable2KeyDown();
    void edRegistreResponsable2Change();

    // Every column of the second responsable from the page, at most one SMS
    // phone (the last checked of 1, 2, 3).
    void EnregistreResponsable2();

private:
    void cbSmsMouseUp(int telephone);
    void Avertit(const QString &texte);
};
