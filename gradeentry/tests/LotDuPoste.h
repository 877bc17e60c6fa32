#pragma once

// The competence imports' question with or without a batch of the
// workstation's own: the batch file is written in a temporary folder, the
// setting names it or not, and the setting and the school year are put back
// at the end.

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TLotDuPoste
{
public:
    TLotDuPoste(const QString &reglage, const QByteArray &lot)
        : m_reglage(reglage), m_annee(GlobalParams.ANNEE)
    {
        m_chemin = m_dossier.filePath(QStringLiteral("lot.sql"));
        QFile f(m_chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lot);
    }
    ~TLotDuPoste()
    {
        QSettings().remove(m_reglage);
        GlobalParams.ANNEE = m_annee;
    }
    TLotDuPoste(const TLotDuPoste &) = delete;
    TLotDuPoste &operator=(const TLotDuPoste &) = delete;

    void Nomme(bool officiel)
    {
        if (officiel)
            QSettings().setValue(m_reglage, m_chemin);
        else
            QSettings().remove(m_reglage);
    }

    // The one question shown: the plain one, followed by the warning on the
    // fictitious batch when the workstation names none.
    static void AttendQuestion(const ScriptedMessageResponder &boites, const QString &simple, bool officiel)
    {
        ASSERT_EQ(boites.Shown().size(), 1);
        const QString question = boites.Shown().at(0).text;
        EXPECT_TRUE(question.startsWith(simple)) << question.toStdString();
        EXPECT_EQ(question.contains(QStringLiteral("fictif")), !officiel) << question.toStdString();
    }

private:
    QString m_reglage;
    int m_annee;
    QTemporaryDir m_dossier;
    QString m_chemin;
};
