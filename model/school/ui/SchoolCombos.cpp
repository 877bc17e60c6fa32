/*
 * Fills combos from the country names or from queries on the class and grid tables, and builds
 * rows of toggle buttons inside scroll areas. The class and grid fillers each prepare a query and
 * hand it unopened to one shared loop, which replaces the combo's content with the first column.
 * The toggle rows keep no state here: the exclusive group is a named child of the box's inner
 * widget, so later calls on the same box find it again.
 */
#include "model/school/ui/SchoolCombos.h"

#include "core/SchoolServices.h"
#include "core/TBaseClasse.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QScrollArea>
#include <QToolButton>

namespace {

const char *const kToggleGroupName = "quio_toggle_group";

void FillComboFromQuery(QComboBox *combo, TQuery &q)
{
    combo->clear();
    q.Open();
    for (; !q.Eof(); q.Next())
        combo->addItem(q.Fields(0).AsString());
}

void FillGridsCombo(QComboBox *combo, const QString &classeCode, bool activeOnly)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    // A NULL code is dropped along with the empty ones, since NULL <> '' is not true in SQL.
    q.SQL().Add(QStringLiteral("SELECT GRILLE_CODE FROM GRILLE WHERE GRILLE_CODE <> '' "
                               "AND CLASSE_CODE = :sClasseCode"));
    if (activeOnly)
        q.SQL().Add(QStringLiteral("AND COALESCE(OBSOLETE, '') <> '1'"));
    q.SQL().Add(QStringLiteral("ORDER BY GRILLE_CODE"));
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(classeCode);
    FillComboFromQuery(combo, q);
}

} // namespace

void FillCountryCombo(QComboBox *combo)
{
    combo->clear();
    combo->addItems(CountryNames());
}

void FillClassCombo(QComboBox *combo)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    // Without COALESCE a NULL OBSOLETE would make the comparison NULL and the class would be
    // missing from the combo.
    q.SQL().Add(QStringLiteral("SELECT CLASSE_CODE FROM CLASSE WHERE COALESCE(OBSOLETE, '') <> '1' "
                               "ORDER BY CLASSE_CODE"));
    FillComboFromQuery(combo, q);
}

void FillClassGridsCombo(QComboBox *combo, const QString &classeCode)
{
    FillGridsCombo(combo, classeCode, false);
}

void FillClassActiveGridsCombo(QComboBox *combo, const QString &classeCode)
{
    FillGridsCombo(combo, classeCode, true);
}

QToolButton *AddToggleButton(QScrollArea *box, const QString &hint, const QString &caption, int tag,
                             bool down, const QColor &colour)
{
    QWidget *inner = box->widget();
    if (!inner) {
        box->setWidget(new QWidget);
        inner = box->widget();
    }
    auto *group =
        inner->findChild<QButtonGroup *>(QLatin1String(kToggleGroupName), Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QButtonGroup(inner);
        group->setObjectName(QLatin1String(kToggleGroupName));
        group->setExclusive(true);
    }
    // Counted before the new button exists, and without the group, which is no QWidget: with two
    // buttons there, the third lands at 10 + 23 x 2 = 56.
    const int before =
        static_cast<int>(inner->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size());
    auto *button = new QToolButton(inner);
    button->setGeometry(10 + 23 * before, 4, 20, 20);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setText(caption);
    button->setToolTip(hint);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, colour);
    button->setPalette(palette);
    button->setProperty("tag", tag);
    group->addButton(button);
    // Set once the button is in the group, so that pressing it releases the one pressed before.
    button->setChecked(down);
    // A child added to an already visible parent stays hidden until it is shown.
    button->show();
    // The row may be wider than the box: its widget grows with it.
    inner->resize(std::max(inner->width(), button->geometry().right() + 1),
                  std::max(inner->height(), button->geometry().bottom() + 1));
    return button;
}

bool ToggleButtonByCaption(QScrollArea *box, const QString &caption)
{
    if (!box->widget())
        return false;
    for (QToolButton *b : box->widget()->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (b->isCheckable() && b->text() == caption) {
            // setChecked emits toggled but not clicked, so slots connected to clicked do not run.
            b->setChecked(!b->isChecked());
            return true;
        }
    return false;
}
