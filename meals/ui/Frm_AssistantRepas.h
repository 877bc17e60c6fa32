#pragma once

#include "meals/CatalogueRepas.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolButton;
class TAllRestaurant;
class TRepasImageDistributor;
class TWizardPages;

// "Assistant d'ajout de repas": the seven pages that create or change one
// meal type (general information, icon, consumers, modules, options, days,
// restaurants). The list fills it with Prepare, shows it modally and reads
// Saisie once it is accepted ("Terminer").
class TFrmAssistantRepas : public QDialog
{
public:
    explicit TFrmAssistantRepas(QWidget *parent = nullptr);
    ~TFrmAssistantRepas() override;

    // The values shown: a new type's defaults, a stored type's, or those of
    // a refused save.
    void Prepare(const TSaisieTypeRepas &saisie);
    TSaisieTypeRepas Saisie() const;

    TWizardPages *Pages;
    QLineEdit *edtLibelle;
    QComboBox *cmbFamille;
    QComboBox *cmbSupplement;
    QCheckBox *chkDefaut;
    QLabel *lblMontant;
    QLineEdit *edtMontant;
    std::array<QLabel *, 6> lblTarif{};
    std::array<QLineEdit *, 6> edtTarif{};
    std::array<QCheckBox *, 6> chkGratuit{};
    QScrollArea *sbIcones;
    QLabel *imgIconeActuelle;
    std::vector<QToolButton *> btnIcones;
    QPushButton *btnTelechargerIcones;
    QPushButton *btnDossierIcones;
    QCheckBox *chkPersonnel;
    QCheckBox *chkInterne;
    QCheckBox *chkExterne;
    QCheckBox *chkFacturer;
    QCheckBox *chkVisiteur;
    QCheckBox *chkReservation;
    QCheckBox *chkResto;
    QCheckBox *chkRepasClasse;
    QCheckBox *chkCpas;
    QCheckBox *chkLimitation;
    QLineEdit *edtCode;
    QRadioButton *rbTousJours;
    QRadioButton *rbCertainsJours;
    std::array<QComboBox *, 4> cmbJour{};
    QRadioButton *rbTouteEcole;
    QRadioButton *rbCertainsRestaurants;
    std::array<QComboBox *, 4> cmbResto{};

    // The icon chosen (NUMERO), -1 when none.
    int Icone() const { return m_icone; }
    void ChoisitIcone(int numero);
    // The server's archive again, or the "Repas<n>.png" of a folder the user
    // picks; the grid shows what is stored afterwards.
    void TelechargeIcones();
    void ImporteDossierIcones();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void ChargeIcones();
    void AfficheIcones();
    void PlaceIcones();
    void FamilleChange();
    void JoursChange();
    void RestaurantsChange();
    void AppliqueLimitation();
    bool PageGeneraleValide();

    std::unique_ptr<TAllRestaurant> m_restos;
    std::unique_ptr<TRepasImageDistributor> m_images;
    QGridLayout *m_grilleIcones = nullptr;
    TSaisieTypeRepas m_saisie;
    int m_icone = -1;
    bool m_charge = false;
};

// The folder the pictures are imported from; empty when the user cancels.
// Tests answer it in place of the folder dialog.
std::function<QString(QWidget *parent)> &ChoixDossierIconesRepas();
