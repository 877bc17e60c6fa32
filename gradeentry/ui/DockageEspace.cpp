#include "gradeentry/ui/DockageEspace.h"

#include "shell/WindowMessages.h"

bool DockeDansEspace(QWidget *panneau, QPointer<QWidget> &docke,
                     const std::function<QWidget *(QWidget *)> &fabrique, const QString &nom)
{
    if (docke) {
        if (docke->objectName() == nom)
            return false;
        docke->close();
        delete docke.data();
    }
    QWidget *w = fabrique(panneau);
    // A dialog made with the panel as parent keeps its window flag unless it is dropped here.
    w->setParent(panneau, Qt::Widget);
    if (w->objectName().isEmpty())
        w->setObjectName(nom);
    panneau->layout()->addWidget(w);
    w->move(0, 0);
    w->show();
    docke = w;
    RegisterMessageReceiver(w);
    return true;
}
