#pragma once

#include "fees/RecapComptable.h"

#include <QWidget>
#include <memory>

class QDateEdit;
class QPushButton;
class QTreeWidget;
class TEcole;
class TExtraits;
class TPrintChoiceMessage;

// "Récapitulatif comptable": the money received for school fees between two
// dates (fees/RecapComptable.h). It owns its bank lines (the user's account's
// only under FLG_LIMITA) and writes nothing. 6039 takes the new year; 6026
// offers the summary and the detailed recap, 6028 prints the one chosen.
class TFrmMouvementFrais : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmMouvementFrais(QWidget *parent = nullptr);
    ~TFrmMouvementFrais() override;

    void Init(TEcole *ecole);
    void btnRefreshClick();
    const TRecapComptable &Recap() const { return m_recap; }

    QDateEdit *dtpDebut;
    QDateEdit *dtpFin;
    QPushButton *btnRefresh;
    QTreeWidget *tvRecap;
    QTreeWidget *tvTotaux;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void FormShow();
    void Calcule();
    void OffreImpression();
    void Imprime(int rapport);

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TExtraits> m_extraits;
    TRecapComptable m_recap;
};
