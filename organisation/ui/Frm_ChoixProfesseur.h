#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TEcole;
class TProfesseur;

// Picks one of the year's teachers still in service, to be added as the
// effective teacher of a subject taught by a group of teachers.
class TFrmChoixProfesseur : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmChoixProfesseur(QWidget *parent = nullptr);

    void SetEcole(TEcole *ecole);
    int ShowModal();

    // Belongs to the school's teachers; nullptr until "Valider" accepted one.
    TProfesseur *GetProfesseur() const { return m_choisi; }

    QLabel *lblTitre;
    QLabel *lblNomProfesseur;
    QComboBox *cmbProfesseur;
    QGroupBox *pnlNote;
    QLabel *lblNote;
    QPushButton *bntValider;
    QPushButton *PNGButton1;

public Q_SLOTS:
    void bntValiderClick();
    void PNGButton1Click();

private:
    QList<TProfesseur *> m_professeurs;
    TProfesseur *m_choisi = nullptr;
};
