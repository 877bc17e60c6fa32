#pragma once

// The discipline windows opened as a user does: a session with every right
// on the "Discipline" tab, the tab's command triggered, the docked window.
#include "core/ConstantLists.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

template <class TFenetre>
TFenetre *OuvreFenetreDiscipline(std::unique_ptr<TFrmMain> &main, const QString &utilisateur,
                                 const char *commande, QSize taille,
                                 const QString &onglet = QStringLiteral("Discipline"))
{
    main = OuvreSessionPrincipale(utilisateur, (1 << 15) - 1, ModuleIndex(onglet), taille);
    QAction *a = main->barModule->findChild<QAction *>(QLatin1String(commande));
    EXPECT_NE(a, nullptr) << commande;
    if (!a)
        return nullptr;
    EXPECT_TRUE(a->isVisible()) << commande;
    a->trigger();
    QCoreApplication::processEvents();
    return qobject_cast<TFenetre *>(main->DockedForm());
}

// Selects the pupil in the main window's tree as a click does; false when
// the tree does not list it.
inline bool SelectionneEleveArbre(TFrmMain &main, int eleveId)
{
    TEleve *e = main.Ecole()->GetEleveById(eleveId);
    for (QTreeWidgetItemIterator it(main.tvArbreItm); *it; ++it)
        if (NodeEleve(*it) == e) {
            main.tvArbreItm->setCurrentItem(*it);
            main.tvArbreItmChange(*it);
            return true;
        }
    return false;
}

// A picture of the window for the documentation, when the build asks for one.
inline void CaptureFenetre(QWidget *w, const QString &nom)
{
#ifdef QUIO_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
#else
    (void)w;
    (void)nom;
#endif
}
