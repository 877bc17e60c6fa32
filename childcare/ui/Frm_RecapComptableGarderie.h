#pragma once

#include "childcare/RecapComptableGarderie.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QTreeWidget;
class TEcole;
class TExtraits;

// "Récapitulatif comptable" of the childcare: the money of a period per pupil
// by way of payment, the bank lines nobody claims and the money booked on
// another year (childcare/RecapComptableGarderie.h). It owns its bank lines
// (the user's account's only under FLG_LIMITA) and writes nothing. 6039 takes
// the new year with its lines and computes again; 6026 offers the summary and
// the detailed recap, 6028 prints the one chosen.
class TFrmRecapComptableGarderie : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRecapComptableGarderie(QWidget *parent = nullptr);
    ~TFrmRecapComptableGarderie() override;

    // The year, its bank lines; called each time the tab's button is used.
    void Init(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    // Today's dates, the sites with "Toutes les implantations", then Refresh.
    void FormShow();
    void Refresh();
    const TRecapComptableGarderie &Recap() const { return m_recap; }
    // The site code of the filter; empty for every site.
    const QString &Implantation() const { return m_implantation; }

    QDateEdit *dtpDebut;
    QDateEdit *dtpFin;
    QComboBox *cmbImplantation;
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
    QString m_implantation;
    TRecapComptableGarderie m_recap;
};

// "Récapitulatif Comptable" on the childcare tab, docking the window.
void InstallRecapComptableGarderieCommand();
