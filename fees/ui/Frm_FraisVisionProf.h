#pragma once

#include <QWidget>

class QTreeWidget;
class TEcole;

// "Suivi du paiement des activités": for each fee that names the teacher,
// which of its pupils have paid (fees/VuesPaiement.h). Built when shown.
class TFrmFraisVisionProf : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmFraisVisionProf(QWidget *parent = nullptr);

    void Init(TEcole *ecole, int professeurId);
    void BuildTree();

    QTreeWidget *tvFrais;

protected:
    void showEvent(QShowEvent *event) override;
    // 6039: the main window's new year (the old one is freed).
    void customEvent(QEvent *event) override;

private:
    TEcole *m_ecole = nullptr;
    int m_professeurId = -1;
};
