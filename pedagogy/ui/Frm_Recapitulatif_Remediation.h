#pragma once

#include "pedagogy/Remediations.h"

#include <QWidget>

class QDateEdit;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;

// "Récapitulatif des remédiations": the remediations of the councils held
// between two dates, by type, teacher or pupil; the ticked ones are printed
// on 6026.
class TFrmRecapitulatifRemediation : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRecapitulatifRemediation(QWidget *parent = nullptr);
    ~TFrmRecapitulatifRemediation() override;

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    void FormShow();
    void FormClose();
    // Builds the list for the two dates.
    void ConstruitListe();
    void dtpDateDebutCloseUp();
    void dtpDateFinCloseUp();
    void sbtnSelectAllClick();
    void sbtnSelectNoneClick();
    void tvRemediationCheckClick(QTreeWidgetItem *item);
    // 6026: false when nothing is ticked.
    bool Imprime();

    // The tree as shown, with the ticks of the visible tree.
    QList<TNoeudRecap> ArbreCoche() const;

    QTabWidget *pcRecap;
    QDateEdit *dtpDateDebut;
    QDateEdit *dtpDateFin;
    QToolButton *sbtnSelectAll;
    QToolButton *sbtnSelectNone;
    QTreeWidget *tvRemediation;
    QTreeWidget *tvPrint;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CopieVersImpression();

    TEcole *m_ecole = nullptr;
    // The remediation copies, owned here; freed at each rebuild and on close.
    QList<TNoeudRecap> m_arbre;
    bool m_cocheEnCours = false;
};
