/*
 * Builds a small modal calendar, in French with weeks starting on Monday, and gives back the
 * selected day. The buttons and the calendar only end the dialog; the choice stays in the
 * calendar, where Date reads it.
 */
#include "shell/Frm_Calendar.h"

#include "core/base/Clock.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TFrmCalendar::TFrmCalendar(QWidget *owner, TDateTime start) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmCalendar"));
    setWindowTitle(QStringLiteral("Calendrier"));
    calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setLocale(QLocale(QLocale::French, QLocale::Belgium));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setSelectedDate((start.IsZero() ? Clock::Today() : start).ToDate());
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(btnOK);
    boutons->addWidget(btnAnnuler);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(calendar);
    layout->addLayout(boutons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // A double click or Enter on a day accepts at once, like OK.
    connect(calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

// Reads the current selection however the dialog ended, so the caller must check for Accepted
// first: after a cancel it still gives the day last selected.
TDateTime TFrmCalendar::Date() const
{
    return TDateTime::FromDate(calendar->selectedDate());
}
