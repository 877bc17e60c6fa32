/*
 * Appends a title and one label per due task to a panel's layout. The short form loads the stored
 * tasks and passes them with today's date to the longer one, which does the work on whatever list
 * and day it receives.
 */
#include "shell/PanneauTaches.h"

#include "core/Taches.h"
#include "core/base/Clock.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

void RemplitPanneauTaches(QWidget *panel, const TTaches &taches, TDateTime aujourdhui)
{
    QLayout *layout = panel->layout();
    auto *titre = new QLabel(QStringLiteral("Tâches à effectuer"), panel);
    titre->setObjectName(QStringLiteral("lblTitreTaches"));
    QFont police = titre->font();
    police.setBold(true);
    titre->setFont(police);
    layout->addWidget(titre);
    int lignes = 0;
    for (int i = 0; i < taches.Count(); ++i) {
        const TTache *t = taches.GetTache(i);
        // The time of DATE_MAX is dropped: a task dated the 10th at 15:00 is skipped on the 9th
        // and listed from the start of the 10th.
        if (t->FLG_EFFECTUE || (!t->DATE_MAX.IsZero() && aujourdhui < DateOnly(t->DATE_MAX)))
            continue;
        // The task's own text wins; the standard one for its TACHE_ID fills in when it is empty.
        auto *ligne = new QLabel(QStringLiteral("• ") + (t->LIBELLE.isEmpty() ? LibelleTache(t->TACHE_ID) : t->LIBELLE),
                                 panel);
        ligne->setObjectName(QStringLiteral("lblTache%1").arg(t->TACHE_ID));
        layout->addWidget(ligne);
        ++lignes;
    }
    if (lignes == 0) {
        auto *aucune = new QLabel(QStringLiteral("Aucune tâche à effectuer."), panel);
        aucune->setObjectName(QStringLiteral("lblAucuneTache"));
        layout->addWidget(aucune);
    }
    // The stretch takes the spare height and keeps the lines at the top; only box layouts offer
    // it.
    if (auto *vbox = qobject_cast<QBoxLayout *>(layout))
        vbox->addStretch(1);
}

void RemplitPanneauTaches(QWidget *panel)
{
    const TTaches taches;
    RemplitPanneauTaches(panel, taches, Clock::Today());
}
