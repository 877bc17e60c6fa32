#pragma once

#include "pedagogy/GrillesEtAnnexes.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTreeWidget;
class TEcole;

// "Ecran de vérificaiton des annexes": prints one certificate annex for one
// pupil, so that the school can check its layout and data.
class TFrmVerificationAnnexe : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmVerificationAnnexe(QWidget *parent = nullptr);

    // Before the window is shown (not owned).
    void SetEcole(TEcole *ecole);

    QTreeWidget *lvAnnexes;
    QComboBox *cmbSession;
    QComboBox *cmbEleve;
    QPushButton *Button1; // "Imprimer"

public Q_SLOTS:
    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TEcole *m_ecole = nullptr;
    QList<TLigneAnnexe> m_annexes;
    bool m_rempli = false;
};

// The main window's menu entry "Verification Annexes" (VerificationAnnexes1Click).
void RegisterVerificationAnnexeCommand();
