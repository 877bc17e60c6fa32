#pragma once

#include "meals/NumerosServices.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QPushButton;

// "Veuillez sélectionner le numéro de service": the meal service a kitchen
// document is printed for. Beside the year's services the two staff
// services and "no service" are offered, so the index of an entry is not
// its number: the entries carry it (ChoixServicesDocument).
class TFrmNumService : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmNumService(QWidget *parent = nullptr);

    // The year's service numbers (texts, in the order to show); the service
    // rows, read now, take their place when the school defined some.
    void SetServices(const QStringList &services);
    void SetServiceNumbers(const QStringList &services) { SetServices(services); }
    // The number of the entry chosen; 0 until one is. The caller reads it
    // only when the dialog was accepted.
    int NumeroService() const { return m_numero; }
    // The number an entry index stands for; 0 out of range.
    int NumeroEntree(int index) const;

    QComboBox *cmbService;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

private:
    QList<TChoixServiceRepas> m_choix;
    int m_numero = 0;
};
