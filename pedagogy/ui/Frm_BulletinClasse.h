#pragma once

#include "pedagogy/BulletinClasse.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QRadioButton;
class QTableWidget;
class QTreeWidget;
class TClasse;
class TRapport2;
class TRapportListe;

// "Bulletin Classe": a class's marks of a period, or its annual percentages,
// in one grid with the summary rows; printed with the teachers' remarks.
// Row 0 of grdBullClasse holds the column titles, column 0 the pupils.
class TFrmBulletinClasse : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmBulletinClasse(QWidget *parent = nullptr);
    ~TFrmBulletinClasse() override;

    QLabel *lblClasse;
    QRadioButton *rbTotPeriode;
    QRadioButton *rbTotAn;
    QComboBox *cmbPeriode;
    QTableWidget *grdBullClasse;
    // The grid copied for printing.
    QTreeWidget *ListViewImpression;

    TClasse *Classe() const { return m_classe; }
    const BulletinClasse::TGrilleClasse &Grille() const { return m_grille; }
    const QString &LibellePeriode() const { return m_libellePeriode; }
    // How many times the grid was filled (tests).
    int NbAffichages() const { return m_affichages; }

    // The two printed reports (the grid, then the remarks).
    std::unique_ptr<TRapportListe> PrepareRapportGrille();
    std::unique_ptr<TRapport2> PrepareRapportRemarques();

public Q_SLOTS:
    void cmbPeriodeChange();
    void rbTotPeriodeClick();
    void Imprime();

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void SelectionneClasse(TClasse *classe);
    void RemplitPeriodes();
    void AfficheClasse();
    void CopieDansListView();
    bool AfficherSortis() const;

    TClasse *m_classe = nullptr;
    QString m_libellePeriode;
    QList<float> m_maxima;
    int m_affichages = 0;
    BulletinClasse::TGrilleClasse m_grille;
    std::unique_ptr<QTreeWidget> m_arbreImpression;
};

// "Bulletin Classe" (SpeedButton29Click).
void RegisterBulletinClasseCommand();
