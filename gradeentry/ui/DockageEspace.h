#pragma once

#include <QLayout>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// A window docked into a workspace's right panel, one at a time: false when
// one of that name is docked already; the previous one is closed and freed.
// The docked window hears the program's messages like any window.
bool DockeDansEspace(QWidget *panneau, QPointer<QWidget> &docke,
                     const std::function<QWidget *(QWidget *)> &fabrique, const QString &nom);
