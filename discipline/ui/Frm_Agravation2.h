#pragma once

#include <QDialog>
#include <QList>
#include <memory>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TEcole;
class TEleve;
class TFaitDiscipline;
class THoraireSanction;
class TSanction;
class TStringGrid;
class TTypeSanction;

// "Agravation d'une Sanction": the reason, type, place, schedule and work
// of the sanction that replaces one not accomplished; or, given a fact, the
// sanction applied to it (recorded by the dialog itself).
class TFrmAgravation2 : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAgravation2(QWidget *parent = nullptr);
    ~TFrmAgravation2() override;

    void InitAggravation(const TTypeSanction &types, const QStringList &lieux, TSanction *sanction,
                         THoraireSanction *entree);
    void InitForFact(TEcole *ecole, TFaitDiscipline *fait);
    bool HasHoraireDate() const;
    // Valider: checks, then fills the new sanction (or records the fact's).
    void Valide();
    // After OK in aggravation mode the caller takes them.
    std::unique_ptr<TFaitDiscipline> PrendNouveauFait();
    std::unique_ptr<TSanction> PrendNouvelleSanction();

    QWidget *PanTop;
    QPlainTextEdit *memMotif;
    QComboBox *cmbTypeSanction;
    QComboBox *cmbLieuSanction;
    TStringGrid *HyperGrid2;
    QPlainTextEdit *memTravail;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CelluleModifiee(int ligne);
    void ChoisitDate(int ligne);
    void RemplitSanction(TSanction *s);

    bool m_peutFermer = false;
    std::unique_ptr<TSanction> m_nouvelleSanction;
    std::unique_ptr<TFaitDiscipline> m_nouveauFait;
    bool m_pourFait = false;
    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TFaitDiscipline *m_fait = nullptr;
    // Entries made in the grid and not yet given to a sanction.
    QList<THoraireSanction *> m_crees;
};
