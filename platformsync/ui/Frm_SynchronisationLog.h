#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QTreeWidget;
class TSynchroLog;

// The history of the exchanges with the platform: the log's rows of the
// last 90 days, newest first. Docked by the main window; reads the log
// again on 6054.
class TFrmSynchronisationLog : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmSynchronisationLog(QWidget *parent = nullptr);
    ~TFrmSynchronisationLog() override;

    QLabel *Image1;
    QTreeWidget *lstLog;

    // The state image of a severity, and its text.
    static int ImageStatut(int statut);
    static QString TexteStatut(int statut);

    int ColonneTri() const { return m_colonneTri; }
    bool TriDescendant() const { return m_descendant; }

public Q_SLOTS:
    void lstLogColumnClick(int colonne);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void OuvreLog();
    void Remplit();

    std::unique_ptr<TSynchroLog> m_log;
    int m_colonneTri = 0;
    bool m_descendant = true;
};
