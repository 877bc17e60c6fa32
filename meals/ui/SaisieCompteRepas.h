#pragma once

#include "meals/SaisieRepas.h"

#include <QList>
#include <QObject>

#include <memory>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TCheckedComboBox;
class TEchangeRepasLmv;
class TFrmCompteRepas;
class TRepasEleve;
class TTypeRepas;

// The meal entry panel of the pupil meal account ("Ajout d'un repas" /
// "Modification d'un repas") and the window's platform exchange. It lives
// as a child of the window and draws its controls into `panModeAjout`; the
// pricing, checks and writes are meals/SaisieRepas's.
class TSaisieCompteRepas : public QObject
{
    Q_OBJECT

public:
    // The window's entry, made with its controls the first time it is asked for.
    static TSaisieCompteRepas &De(TFrmCompteRepas &fenetre);

    explicit TSaisieCompteRepas(TFrmCompteRepas &fenetre);
    ~TSaisieCompteRepas() override;

    // Window shown: the lists filled, the "Réservation" box and the
    // restaurants shown by the settings, the exchange opened.
    void Demarre();
    // New year: its catalogue in the type list, an exchange on its queue.
    void ChangeAnnee();
    // A pupil selected: the supplements untouched and enabled by the type;
    // a modification under way is dropped.
    void NouvelEleve();
    // Window closed: the exchange ends (status text cleared, library freed).
    void Libere();

    // One per window; null once released or without a year.
    TEchangeRepasLmv *Echange();
    // The platform's reservations of the shown pupil into his meals.
    void ImporteReservations();

    // 0: adding, 1: modifying.
    int Mode() const { return m_mode; }
    void OuvreAjoutRepas();
    void OuvreModifRepas();
    void btnSauvegarderClick();
    void SupprimeRepas();
    void cmbTypeRepasChange();
    void SpeedButton3Click();

    // What the panel holds now.
    TSaisieRepas LitSaisie() const;

    QLabel *lblTitreModeAjout;
    QComboBox *cmbTypeRepas;
    QCalendarWidget *mcalenderAjoutRepas;
    TCheckedComboBox *cmbSupplement;
    QCheckBox *cbReservation;
    QLabel *lblRestaurant;
    QComboBox *cmbRestaurant;
    // The staff account's "Quantité :" (digits only); hidden for a pupil.
    QLineEdit *edQuantite;
    QPushButton *btnSauvegarder;
    QToolButton *SpeedButton3;

private:
    void RemplitTypes();
    void RemplitSupplements();
    void RemplitRestaurants();
    TTypeRepas *TypeCatalogue(int id) const;
    TTypeRepas *TypeChoisi() const;
    void ChoisitType(int typeId);
    TCompteSaisieRepas Compte();
    // The saved row in the tree under its month, selected; the balances.
    void Classe(TRepasEleve *repas);
    // "Sauvegarder" on a staff member's account: the quantity, his rules.
    void SauvegardePersonnel(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie);

    TFrmCompteRepas &m_fenetre;
    std::unique_ptr<TEchangeRepasLmv> m_echange;
    QList<int> m_supplements; // the supplement list's types, in list order
    int m_mode = 0;
    int m_repasModifie = 0; // the meal opened in mode 1
    bool m_libere = false;
};

// The account's entry and import commands on the window.
void InstallSaisieCompteRepas();
