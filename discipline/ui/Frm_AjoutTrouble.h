#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTreeWidget;

// The disorders to add to the special needs, ticked in a list.
class TFrmAjoutTrouble : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAjoutTrouble(QWidget *parent = nullptr);

    QTreeWidget *lvTroubles;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

    // After "Valider": the ticked labels in list order; empty otherwise.
    QStringList Troubles() const { return m_troubles; }

    void done(int result) override;

private:
    QStringList m_troubles;
};
