#pragma once

#include <QLineEdit>
#include <QString>

// A value shown in an edit. The same text, untouched and with nothing to
// undo, is left as it is: setting it again would lay the text out anew, and
// the pages show most of their values again at each page change.
inline void AfficheTexte(QLineEdit *box, const QString &texte)
{
    if (box->text() == texte && !box->isModified() && !box->isUndoAvailable() && !box->isRedoAvailable())
        return;
    box->setText(texte);
}
