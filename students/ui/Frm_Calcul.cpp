/*
 * Shows a grid of pupil head counts, boys and girls by age bracket, for the school year handed
 * over through SetEcole. The constructor writes the fixed headings and labels; Calcule then fills
 * in the figures from CompteParAge when the widget is shown or its wizard page is entered going
 * forward. Setting another year does not refresh the grid by itself: that takes a new show or a
 * call to Calcule.
 */
#include "students/ui/Frm_Calcul.h"

#include "model/school/QUIOCLASSE.h"
#include "platform/ui/WizardPages.h"
#include "students/ComptageAges.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Reuses the cell's item when there is one, so a recount only replaces its text. A new item gets
// ItemIsEnabled alone, which leaves it neither editable nor selectable, and setItem gives the grid
// its ownership.
void CalculEcrit(QTableWidget *grille, int ligne, int colonne, const QString &texte)
{
    auto *item = grille->item(ligne, colonne);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        grille->setItem(ligne, colonne, item);
    }
    item->setText(texte);
    if (colonne > 0)
        item->setTextAlignment(Qt::AlignCenter);
}

} // namespace

TFrmCalcul::TFrmCalcul(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmCalcul"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    wzCalcul = new TWizardPages(this);
    wzCalcul->setObjectName(QStringLiteral("wzCalcul"));
    layout->addWidget(wzCalcul);
    // The dates page is kept out of the route: the count does not use it.
    wzCalcul->AddPage(QStringLiteral("wmInteriorWizardPage1"), QStringLiteral("Période"), QString());
    TWizardPage *page =
        wzCalcul->AddPage(QStringLiteral("wmInteriorWizardPage2"), QStringLiteral("Statistiques Globales"),
                          QStringLiteral("Répartition des élèves par catégorie d'âge."));
    auto *pageLayout = new QVBoxLayout(page);
    grdCalcul = new QTableWidget(6, 4, page);
    grdCalcul->setObjectName(QStringLiteral("grdCalcul"));
    grdCalcul->horizontalHeader()->hide();
    grdCalcul->verticalHeader()->hide();
    grdCalcul->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    pageLayout->addWidget(grdCalcul);
    lblRemarque = new QLabel(page);
    lblRemarque->setObjectName(QStringLiteral("lblRemarque"));
    pageLayout->addWidget(lblRemarque);
    pageLayout->addStretch();
    const QStringList entetes = {QStringLiteral("Catégories"), QStringLiteral("Garçons"),
                                 QStringLiteral("Filles"), QStringLiteral("TOTAL")};
    for (int c = 0; c < entetes.size(); ++c)
        CalculEcrit(grdCalcul, 0, c, entetes.at(c));
    // LibelleTrancheAge takes the row number, 1 to 5, whereas Calcule asks for the counts by a
    // bracket number starting at 0.
    for (int l = 1; l <= 5; ++l)
        CalculEcrit(grdCalcul, l, 0, LibelleTrancheAge(l));
    // m_ecole is still null during construction, so the ShowPage below cannot start a count.
    page->OnShow = [this](bool forward) {
        if (forward)
            Calcule();
    };
    wzCalcul->AddRoute(QStringLiteral("Statistiques"), {QStringLiteral("wmInteriorWizardPage2")});
    wzCalcul->SetRoute(QStringLiteral("Statistiques"));
    wzCalcul->ShowPage(QStringLiteral("wmInteriorWizardPage2"));
}

void TFrmCalcul::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Calcule();
}

void TFrmCalcul::Calcule()
{
    if (!m_ecole)
        return;
    lblRemarque->setText(QStringLiteral("(*) calculé au 31/12/") + QString::number(m_ecole->AnneeScolaire));
    const TComptageAges comptage = CompteParAge(*m_ecole);
    // Bracket t goes to row t + 1, under the headings of row 0. Row 5 is kept for the totals,
    // which would overwrite a fifth bracket.
    for (int t = 0; t < kNbTranchesAge; ++t) {
        CalculEcrit(grdCalcul, t + 1, 1, QString::number(comptage.Garcons(t)));
        CalculEcrit(grdCalcul, t + 1, 2, QString::number(comptage.Filles(t)));
        CalculEcrit(grdCalcul, t + 1, 3, QString::number(comptage.Total(t)));
    }
    CalculEcrit(grdCalcul, 5, 1, QString::number(comptage.TotalGarcons()));
    CalculEcrit(grdCalcul, 5, 2, QString::number(comptage.TotalFilles()));
    CalculEcrit(grdCalcul, 5, 3, QString::number(comptage.TotalGeneral()));
}
