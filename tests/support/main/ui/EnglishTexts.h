#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Qt's usual English words and phrases ("Cancel", "Look in", "Select All"...)
// that a French window must not show.
const QStringList &QtEnglishTexts();

// A text as the check compares it: without "&" marks, the shortcut after a
// tab, the trailing "...", "…" or ":", nor surrounding spaces.
QString PlainShownText(const QString &text);

// Every visible text of `window` and its shown children (title, labels,
// buttons, group boxes, tabs, headers, actions, placeholders) that is one of
// QtEnglishTexts(), as "objectName (class): text".
QStringList EnglishTextsOf(QWidget *window);

// From now on each window, when shown and when hidden, is scanned; each
// English text fails the running test, naming the widget.
void InstallEnglishTextCheck();
