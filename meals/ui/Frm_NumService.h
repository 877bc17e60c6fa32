#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

// "Veuillez sélectionner le numéro de service": the meal service a kitchen
// document is printed for, chosen among the year's service numbers.
class TFrmNumService : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmNumService(QWidget *parent = nullptr);

    // The numbers offered, in the given order; the first one selected.
    void SetServices(const QStringList &services);
    // The number selected when the dialog was accepted; 0 otherwise.
    int NumeroService() const { return m_numero; }

    QListWidget *lstServices;

    void accept() override;

private:
    int m_numero = 0;
};
