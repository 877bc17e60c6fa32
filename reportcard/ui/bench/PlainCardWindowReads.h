/*
 * Gives a window's walk over a school year a floor to be timed against, by reading the same rows
 * with plain Qt SQL and converting the values by hand. The constructor prepares the statements, so
 * that a repeated Read reuses them and pays just for binding, executing and collecting. Read
 * returns a fresh PlainCardWindowRows and throws an Exception when the transaction cannot be
 * opened or committed.
 */
#pragma once

#include "model/evaluation/bench/PlainCardReader.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <vector>

// What the report-card window shows of a year's pupils, read bare: their
// cards (three selects), their study rows with class and grid, the class
// subjects with their subjects' labels and, for the deliberation, the
// attestation catalogue; one prepared forward-only select each, in one
// transaction, each row put under its pupil or grid.
struct PlainCardWindowRows
{
    std::vector<PlainCard> cards;
    QHash<int, QStringList> studies;
    QHash<QString, QStringList> subjects;
    QStringList catalogue;
};

class TPlainCardWindowReader
{
public:
    TPlainCardWindowReader(QSqlDatabase &conn, bool catalogue)
        : m_conn(conn), m_cards(conn), m_studies(conn), m_subjects(conn), m_catalogue(conn),
          m_withCatalogue(catalogue)
    {
        for (QSqlQuery *q : {&m_studies, &m_subjects, &m_catalogue})
            q->setForwardOnly(true);
        m_studies.prepare(QStringLiteral(
            "SELECT e.ELEVE_ID, e.CLASSE_CODE, e.GRILLE_CODE, e.SOUS_CLASSE, e.TYPE_RESULTAT, e.RESULTAT, "
            "e.DATE_SORTIE, c.TYPE_ENSEIGNEMENT, c.NIVEAU, g.DESCRIPTIF FROM ETUDES e LEFT JOIN CLASSE c ON "
            "c.CLASSE_CODE = e.CLASSE_CODE LEFT JOIN GRILLE g ON g.CLASSE_CODE = e.CLASSE_CODE AND "
            "g.GRILLE_CODE = "
            "e.GRILLE_CODE WHERE e.ANNEE_SCOLAIRE = ?"));
        m_subjects.prepare(QStringLiteral(
            "SELECT mc.CODEETUDE, mc.CODEGRILLE, mc.MATIERESCLASSEID, mc.POS, m.LIBELLE_OFFICIEL FROM "
            "MATIERES_CLASSES mc JOIN MATIERES m ON m.MATIEREID = mc.MATIEREID WHERE mc.ANNEESCOLAIRE = ? "
            "ORDER BY mc.CODEETUDE, mc.CODEGRILLE, mc.POS"));
        m_catalogue.prepare(
            QStringLiteral("SELECT CODECLASSE, TYPE_RESULTAT, LIBELLE_COURT, SESSION FROM "
                           "ATTESTATIONS WHERE OBSOLETE = '0' ORDER BY CODECLASSE, TYPE_RESULTAT"));
    }

    PlainCardWindowRows Read(int year)
    {
        PlainCardWindowRows r;
        if (!m_conn.transaction())
            throw Exception(m_conn.lastError().text());
        r.cards = m_cards.Read(year, year);
        m_studies.bindValue(0, year);
        PlainCardExec(m_studies);
        while (m_studies.next()) {
            // operator[] makes an empty list at a pupil's first row and later rows append to it,
            // nine strings a row: two studies in the year give 18.
            QStringList &s = r.studies[m_studies.value(0).toInt()];
            for (int i = 1; i < 10; ++i)
                s << m_studies.value(i).toString();
        }
        // finish() ends the result set but leaves the statement prepared for the next Read.
        m_studies.finish();
        m_subjects.bindValue(0, year);
        PlainCardExec(m_subjects);
        // The unit separator keeps class and grid apart in the key: without it class "1" with grid
        // "12" and class "11" with grid "2" would both give "112".
        while (m_subjects.next())
            r.subjects[m_subjects.value(0).toString() + QChar(0x1f) + m_subjects.value(1).toString()]
                << m_subjects.value(4).toString();
        m_subjects.finish();
        if (m_withCatalogue) {
            PlainCardExec(m_catalogue);
            while (m_catalogue.next())
                r.catalogue << m_catalogue.value(0).toString() + m_catalogue.value(2).toString();
            m_catalogue.finish();
        }
        if (!m_conn.commit())
            throw Exception(m_conn.lastError().text());
        return r;
    }

private:
    // Borrowed, not copied: the connection has to outlive the reader.
    QSqlDatabase &m_conn;
    TPlainYearCardsReader m_cards;
    QSqlQuery m_studies, m_subjects, m_catalogue;
    bool m_withCatalogue;
};
