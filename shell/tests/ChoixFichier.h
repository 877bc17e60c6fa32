/*
 * Puts the dialog handler and the scripted answers in place before the click, then gathers what
 * was shown once the click returns.
 */
#pragma once

// A click whose file dialog comes answered with a file, and the texts of the
// boxes it shows.

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"

#include <QFileDialog>
#include <QPushButton>
#include <QStringList>

inline QStringList CliqueChoisissant(QPushButton *bouton, const QString &fichier,
                                     const QList<MessageAnswer> &reponses = {})
{
    int dialogues = 0;
    ScopedModalHandler choix([&](QDialog &dialog) {
        auto *fichiers = qobject_cast<QFileDialog *>(&dialog);
        // Another kind of dialog is rejected and not counted.
        if (!fichiers)
            return int(QDialog::Rejected);
        ++dialogues;
        fichiers->selectFile(fichier);
        // accept() is protected in QFileDialog but public in QDialog; being virtual, the file
        // dialog's own version still runs.
        static_cast<QDialog *>(fichiers)->accept();
        return fichiers->result();
    });
    ScriptedMessageResponder boites;
    for (MessageAnswer r : reponses)
        boites.Script(r);
    bouton->click();
    QStringList montrees;
    // Zero or two file dialogs both put this marker first.
    if (dialogues != 1)
        montrees << QStringLiteral("(aucun choix de fichier)");
    for (const MessageRequest &b : boites.Shown())
        montrees << b.text;
    return montrees;
}
