#pragma once

// The pages a subsystem adds to the parameters window, installed for one
// test, and what its window tests look for in them.

#include "core/base/Messages.h"
#include "shell/Frm_Param.h"

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTreeWidget>

class PagesParamInstallees
{
public:
    explicit PagesParamInstallees(void (*installe)()) : m_avant(ParamHooks()) { installe(); }
    ~PagesParamInstallees() { ParamHooks() = m_avant; }
    PagesParamInstallees(const PagesParamInstallees &) = delete;
    PagesParamInstallees &operator=(const PagesParamInstallees &) = delete;

private:
    TParamHooks m_avant;
};

// Null when the window has no page of that title.
inline QWidget *PageParam(const TFrmParam &fenetre, const QString &titre)
{
    for (int i = 0; i < fenetre.pgcParametres->count(); ++i)
        if (fenetre.pgcParametres->tabText(i) == titre)
            return fenetre.pgcParametres->widget(i);
    return nullptr;
}

// Makes the first row whose first column reads `texte` current; false when none.
inline bool SelectionneLigne(QTreeWidget *liste, const QString &texte)
{
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        if (liste->topLevelItem(i)->text(0) == texte) {
            liste->setCurrentItem(liste->topLevelItem(i));
            return true;
        }
    return false;
}

// Clicks with the boxes that come answered in turn; the texts of the boxes shown.
inline QStringList CliqueRepondant(QPushButton *bouton, const QList<MessageAnswer> &reponses)
{
    ScriptedMessageResponder boites;
    for (MessageAnswer r : reponses)
        boites.Script(r);
    bouton->click();
    QStringList montrees;
    for (const MessageRequest &b : boites.Shown())
        montrees << b.text;
    return montrees;
}
