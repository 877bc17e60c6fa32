#pragma once

#include <QWidget>

class QTreeWidget;
class TEcole;
class TEleve;

// "Récapitulatif des faits consignés et des sanctions attribuées": the facts
// a teacher reported this year and what became of them.
class TFrmRecapitulatifDisciplineProf : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRecapitulatifDisciplineProf(QWidget *parent = nullptr);
    ~TFrmRecapitulatifDisciplineProf() override;

    void Init(TEcole *ecole, int professeurId);
    void FormShow();
    void LoadRecap();
    void OnStudentSelected(TEleve *eleve);
    void OnRefresh();

    QTreeWidget *lvRappDisc;

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TEcole *m_ecole = nullptr;
    int m_professeurId = 0;
    TEleve *m_eleve = nullptr;
    bool m_montre = false;
};

// The teacher's "Suivi disciplinaire".
void InstallRecapitulatifDisciplineProfCommand();
