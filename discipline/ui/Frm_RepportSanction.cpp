/*
 * Asks for the new date and the start and end times of a postponed sanction. The caller fills the
 * fields with SetDates, runs the dialog and reads the three getters after acceptance. Times are
 * typed in masked edits and pass through LitHeureHoraire and TexteHeureHoraire, which parse and
 * format them; an empty time is allowed and reads as a zero TDateTime.
 */
#include "discipline/ui/Frm_RepportSanction.h"

#include "core/base/Messages.h"
#include "discipline/SanctionSaisie.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

QLineEdit *EditHeureRepport(QWidget *parent, const char *nom)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nom));
    // Two digits, a colon and two digits, with "_" standing for a place not yet filled.
    e->setInputMask(QStringLiteral("99:99;_"));
    e->setText(QString());
    return e;
}

TDateTime HeureDe(const QLineEdit *e)
{
    // Text that does not parse gives a zero value and not an error, so the getters can be called
    // at any time.
    TDateTime h;
    return LitHeureHoraire(e->text().remove(QLatin1Char('_')), h) ? h : TDateTime();
}

} // namespace

TFrmRepportSanction::TFrmRepportSanction(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmRepportSanction"));
    setWindowTitle(QStringLiteral("Repport d'une Sanction"));
    auto *f = new QFormLayout(this);
    dtDateRepportSanction = new QDateEdit(this);
    dtDateRepportSanction->setObjectName(QStringLiteral("dtDateRepportSanction"));
    dtDateRepportSanction->setCalendarPopup(true);
    dtDateRepportSanction->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    MaskEdit1 = EditHeureRepport(this, "MaskEdit1");
    MaskEdit2 = EditHeureRepport(this, "MaskEdit2");
    f->addRow(QStringLiteral("Date du Repport:"), dtDateRepportSanction);
    f->addRow(QStringLiteral("Heure de début:"), MaskEdit1);
    f->addRow(QStringLiteral("Heure de fin:"), MaskEdit2);
    auto *boutons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Valider"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Annuler"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    boutons->addStretch();
    boutons->addWidget(BitBtn1);
    boutons->addWidget(BitBtn2);
    f->addRow(boutons);
    // Checks again what editingFinished checks, as Qt can withhold that signal when the input does
    // not fill the mask. The second time is not tested if the first fails, so one error is shown
    // at a time.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (ValideHeure(MaskEdit1) && ValideHeure(MaskEdit2))
            accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *e : {MaskEdit1, MaskEdit2})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { ValideHeure(e); });
}

void TFrmRepportSanction::SetDates(TDateTime date, TDateTime debut, TDateTime fin)
{
    dtDateRepportSanction->setDate(date.ToDate());
    // A zero time empties the field, the counterpart of HeureDe giving zero for an empty one.
    MaskEdit1->setText(debut.IsZero() ? QString() : TexteHeureHoraire(debut));
    MaskEdit2->setText(fin.IsZero() ? QString() : TexteHeureHoraire(fin));
}

TDateTime TFrmRepportSanction::DateRepport() const
{
    return TDateTime::FromDate(dtDateRepportSanction->date());
}

TDateTime TFrmRepportSanction::HeureDebut() const
{
    return HeureDe(MaskEdit1);
}

TDateTime TFrmRepportSanction::HeureFin() const
{
    return HeureDe(MaskEdit2);
}

bool TFrmRepportSanction::ValideHeure(QLineEdit *edit)
{
    const QString t = edit->text().remove(QLatin1Char('_')).trimmed();
    // The mask's colon remains in an untouched field, so ":" counts as empty too.
    if (t.isEmpty() || t == QLatin1String(":"))
        return true;
    TDateTime h;
    if (!LitHeureHoraire(t, h)) {
        ShowError(QStringLiteral("L'heure introduite est incorrecte."));
        // The focus is still moving when editingFinished arrives, so it is taken back once control
        // returns to the event loop. With the edit as context object, the call is dropped if the
        // edit is destroyed first.
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
        return false;
    }
    edit->setText(TexteHeureHoraire(h));
    return true;
}

void TFrmRepportSanction::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    dtDateRepportSanction->setFocus();
}
