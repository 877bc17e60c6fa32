#pragma once

#include "pedagogy/StatistiquesDeliberations.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTreeWidget;
class TEcole;
class TRapport2;

// "Statistiques de délibérations": the pupils whose annual percentage lies in
// a range and/or whose failed subjects reach a number, listed and printed.
class TFrmStatistiquesDeliberations : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmStatistiquesDeliberations(QWidget *parent = nullptr);
    ~TFrmStatistiquesDeliberations() override;

    // The school year (not owned).
    void SetEcole(TEcole *ecole) { m_ecole = ecole; }

    QCheckBox *cbPourcentageTotalAnnuel;
    QRadioButton *rbTousLesCours;
    QLineEdit *edPourcentageStart;
    QLabel *lblEt;
    QLineEdit *edPourcentageEnd;
    QLabel *lblEnsemble;
    QRadioButton *rbCours70Pourcent;
    QLineEdit *edPourcentageStart2;
    QLineEdit *edPourcentageEnd2;
    QLabel *lblHeures;
    QCheckBox *cbTotEchec;
    QLineEdit *edNombreEchec;
    QWidget *PanProgression;
    QLabel *lblEleve;
    QProgressBar *ProgressBar1;
    QTreeWidget *ListView1;
    QLabel *lblResultat;

    StatistiquesDeliberations::TCriteres Criteres() const;
    const QList<StatistiquesDeliberations::TLigne> &Lignes() const { return m_lignes; }
    // How many queries reached the school year (tests).
    int NbRequetes() const { return m_requetes; }

    std::unique_ptr<TRapport2> PrepareRapport();

public Q_SLOTS:
    void FormShow();
    void Refresh();
    void cbPourcentageTotalAnnuelClick();
    void cbTotEchecClick();
    void rbTousLesCoursClick();
    void rbCours70PourcentClick();
    void edPourcentageStartChange();
    void ListView1ColumnClick(int colonne);

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void ActiveChamps();
    void AfficheLignes();

    TEcole *m_ecole = nullptr;
    bool m_montre = false;
    int m_requetes = 0;
    QList<StatistiquesDeliberations::TLigne> m_lignes;
};

// "Statistiques de délibérations" (btnStatistiquesDeliberationsClick).
void RegisterStatistiquesDeliberationsCommand();
