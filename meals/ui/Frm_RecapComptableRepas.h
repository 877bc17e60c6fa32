#pragma once

#include "meals/RecapsRepas.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TEcole;
class TExtraits;

// "Récapitulatif comptable": the meal money of a period per pupil and staff
// member by way of payment, the bank lines booked to nobody and the money
// booked on another year (meals/RecapsRepas.h). It owns its bank lines (the
// user's account's only under FLG_LIMITA) and writes nothing. 6039 takes the
// new year and recomputes; 6026 offers the summary and the detailed recap,
// 6028 prints the one chosen.
class TFrmRecapComptableRepas : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRecapComptableRepas(QWidget *parent = nullptr);
    ~TFrmRecapComptableRepas() override;

    void Init(TEcole *ecole);
    // Today's dates, the sites, the kiosk column, then Refresh.
    void FormShow();
    void Refresh();
    const TRecapComptableRepas &Recap() const { return m_recap; }
    bool KioskPayments() const { return m_borne; }

    QDateEdit *dtpDebut;
    QDateEdit *dtpFin;
    QComboBox *cmbImplantation;
    QPushButton *btnRefresh;
    QTabWidget *pgRecap;
    QTreeWidget *tvRecap;
    QTreeWidget *tvTotaux;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void cmbImplantationChange(int index);
    void OffreImpression();
    void Imprime(int rapport);

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TExtraits> m_extraits;
    QString m_implantation; // empty: every site
    bool m_borne = false;
    TRecapComptableRepas m_recap;
};

// The meals tab's command, docking the window.
void InstallRecapComptableRepasCommand();
