/*
 * Lets the user tick disorders from the list given by ListeTroubles. The constructor fills the
 * tree with unticked rows, and done gathers the ticked labels when the dialog closes, so the
 * result is ready as soon as it returns.
 */
#include "discipline/ui/Frm_AjoutTrouble.h"

#include "discipline/Class_InfosApprentissage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrmAjoutTrouble::TFrmAjoutTrouble(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAjoutTrouble"));
    setWindowTitle(QStringLiteral("Ajout d'un trouble"));
    auto *racine = new QVBoxLayout(this);
    lvTroubles = new QTreeWidget(this);
    lvTroubles->setObjectName(QStringLiteral("lvTroubles"));
    lvTroubles->setRootIsDecorated(false);
    lvTroubles->setHeaderLabels({QStringLiteral("Liste de troubles")});
    for (const QString &t : ListeTroubles()) {
        // Passing the tree as parent appends the row to it and gives the tree ownership.
        auto *item = new QTreeWidgetItem(lvTroubles, {t});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting a state is what makes the check box appear; the flag alone would not draw one.
        item->setCheckState(0, Qt::Unchecked);
    }
    racine->addWidget(lvTroubles, 1);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    racine->addLayout(boutons);
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    resize(340, 480);
}

void TFrmAjoutTrouble::done(int result)
{
    // Cleared on each close, so cancelling after an earlier acceptance does not return the old
    // labels. With rows 0 and 2 ticked, "Valider" yields those two labels in that order.
    m_troubles.clear();
    if (result == QDialog::Accepted)
        for (int i = 0; i < lvTroubles->topLevelItemCount(); ++i)
            if (lvTroubles->topLevelItem(i)->checkState(0) == Qt::Checked)
                m_troubles << lvTroubles->topLevelItem(i)->text(0);
    QDialog::done(result);
}
