#pragma once

#include <QWidget>
#include <memory>

class QTreeWidget;
class TEcole;
class TRepasSupprimer;

// "Historique des repas supprimé": the meals deleted since 15 August of the
// school year's first calendar year, newest deletion first, as logged.
class TFrmRepasSupprimer : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRepasSupprimer(QWidget *parent = nullptr);
    ~TFrmRepasSupprimer() override;

    // Reads the log afresh; a database error raises.
    void Init(TEcole *ecole);
    void AfficheLog();

    QTreeWidget *lstLog;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TEcole *m_ecole = nullptr;
    std::unique_ptr<TRepasSupprimer> m_log;
};

// The menu's "Log des suppressions repas".
void InstallRepasSupprimerCommand();
