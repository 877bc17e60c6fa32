#pragma once

#include "core/base/TDateTime.h"

#include <QDialog>

class QCalendarWidget;
class QPushButton;

// The modal date picker: it opens on the start date (today for 0) and its
// result is Accepted when a date was chosen.
class TFrmCalendar : public QDialog
{
    Q_OBJECT

public:
    TFrmCalendar(QWidget *owner, TDateTime start);

    TDateTime Date() const;

    QCalendarWidget *calendar;
    QPushButton *btnOK;
    QPushButton *btnAnnuler;
};
