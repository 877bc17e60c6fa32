/*
 * Reuses the first window's whole run and changes only its docking tag, object name and title
 * band, while the overridden hooks select the account and drop the icons.
 */
#include "kiosks/tablets/ui/Frm_SynchronisationTablette2.h"

#include "shell/Frm_Main.h"

#include <QPalette>

namespace {
constexpr int kTagSynchronisationTablette2 = 12;
}

TFrmSynchronisationTablette2::TFrmSynchronisationTablette2(QWidget *parent)
    : TFrmSynchronisationTablette(parent)
{
    setObjectName(QStringLiteral("Frm_SynchronisationTablette2"));
    // The base constructor has already created panTitre; without auto fill its new window colour
    // would not be painted.
    panTitre->setAutoFillBackground(true);
    QPalette p = panTitre->palette();
    p.setColor(QPalette::Window, QColor(128, 128, 255));
    panTitre->setPalette(p);
}

bool DockeSynchronisationTablette2(TFrmMain &main)
{
    main.DockModuleForm([](QWidget *parent) { return new TFrmSynchronisationTablette2(parent); },
                        kTagSynchronisationTablette2);
    auto *form = qobject_cast<TFrmSynchronisationTablette2 *>(main.DockedForm());
    if (!form)
        return false;
    form->Init(main.Ecole());
    form->show();
    return true;
}
