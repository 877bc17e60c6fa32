/*
 * Reads report cards with bare prepared selects into plain structs, the baseline that the object
 * loading is timed against. One reader fetches a single pupil's card per call, the other fetches
 * the cards of a range of years with three statements and deals the rows out to their cards. Both
 * convert rows through the same two functions, so their periods and lines are filled alike. Each
 * reader prepares its statements once in its constructor and reuses them at every Read, which
 * leaves preparation out of the repeated calls. The last function gathers the pupils for the
 * object side and warms up what their cards rely on.
 */
#pragma once

#include "core/base/Exception.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/main/BenchRounds.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <vector>

struct PlainLine
{
    int periode = 0;
    int matiere = 0;
    QString cote, comportement, at, cote2, cote3, remarques, reussites, recommandations, tendance;
    QString remarque[4];
    bool ajourne = false, differe = false;
    TDateTime modif;
};

struct PlainPeriod
{
    int numero = 0;
    double total = 0;
    QString educateur, educateur2, remarques, discipline, commentaire, engagement, relationnel, apprentissage,
        pve;
    TDateTime modif;
};

// In a card from TPlainCardReader, an id of 0 means that no row was found; pupil and year are then
// still those asked for.
struct PlainCard
{
    int id = 0;
    int pupil = 0;
    int year = 0;
    std::vector<PlainPeriod> periods;
    std::vector<PlainLine> lines;
};

inline void PlainCardExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// One period row and one line row of a card as a bare reader converts them:
// the periods by name (a `SELECT *`), the lines by the positions of
// TBulletinEleveMatieres::Colonnes().
inline PlainPeriod PlainPeriodRow(const QSqlQuery &q)
{
    // Columns are looked up by name, so their order in the table does not matter, but each lookup
    // costs a search of the record. A NULL becomes 0 or an empty string.
    PlainPeriod p;
    p.numero = q.value(QStringLiteral("PERIODE_NUM")).toInt();
    p.total = q.value(QStringLiteral("COTETOTALE")).toDouble();
    p.educateur = q.value(QStringLiteral("COTE_EDUCATEUR")).toString();
    p.educateur2 = q.value(QStringLiteral("COTE_EDUCATEUR2")).toString();
    p.remarques = q.value(QStringLiteral("REMARQUES_EDUCATEUR")).toString();
    p.discipline = q.value(QStringLiteral("REMCOMPETDISCIPLINE")).toString();
    p.commentaire = q.value(QStringLiteral("REMCOMPETTRANSVERS")).toString();
    p.engagement = q.value(QStringLiteral("ENGAGEMENT")).toString();
    p.modif = BenchStoredDate(q.value(QStringLiteral("DATE_MODIF")));
    p.relationnel = q.value(QStringLiteral("COMPORTEMENT_RELATIONNEL")).toString();
    p.apprentissage = q.value(QStringLiteral("COMPORTEMENT_APPRENTISSAGE")).toString();
    p.pve = q.value(QStringLiteral("COMMENTAIRE_PVE")).toString();
    return p;
}

// Positions 1 to 18 must follow the column list of Colonnes(): a column inserted or moved there
// shifts every later value here without an error. Position 0 is the card's id, which the year
// reader takes itself.
inline PlainLine PlainLineRow(const QSqlQuery &q)
{
    PlainLine l;
    l.periode = q.value(1).toInt();
    l.matiere = q.value(2).toInt();
    // The short grade texts are trimmed, while the remarks further down keep their spaces as
    // stored.
    l.cote = q.value(3).toString().trimmed();
    l.comportement = q.value(4).toString().trimmed();
    l.at = q.value(5).toString().trimmed();
    l.cote2 = q.value(6).toString().trimmed();
    l.cote3 = q.value(7).toString().trimmed();
    l.remarques = q.value(8).toString();
    for (int i = 0; i < 4; ++i)
        l.remarque[i] = q.value(9 + i).toString();
    // Only the exact text "1" counts as true; NULL, an empty text or "0" all give false.
    l.ajourne = q.value(13).toString() == QLatin1String("1");
    l.differe = q.value(14).toString() == QLatin1String("1");
    l.reussites = q.value(15).toString();
    l.recommandations = q.value(16).toString();
    l.tendance = q.value(17).toString();
    l.modif = BenchStoredDate(q.value(18));
    return l;
}

// The plain way of reading one pupil's card of a year: its row, its periods
// and its lines by three prepared forward-only selects, values converted by
// hand. With `byDefinition` the card row is looked up by its definition too.
class TPlainCardReader
{
public:
    TPlainCardReader(QSqlDatabase &conn, bool byDefinition)
        : m_card(conn), m_periods(conn), m_lines(conn), m_byDefinition(byDefinition)
    {
        // Set before the statements run, so that the driver need not keep rows already passed; the
        // loops in Read therefore only call next().
        for (QSqlQuery *q : {&m_card, &m_periods, &m_lines})
            q->setForwardOnly(true);
        // The two texts differ in their number of placeholders, three against two, so Read must
        // bind the definition under the same flag.
        m_card.prepare(byDefinition
                           ? QStringLiteral("SELECT * FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND "
                                            "ANNEESCOLAIRE = ? AND BULLETINCLASSEID = ? ORDER BY BULLETINID")
                           : QStringLiteral("SELECT * FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND "
                                            "ANNEESCOLAIRE = ? ORDER BY BULLETINID"));
        m_periods.prepare(
            QStringLiteral("SELECT * FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = ? ORDER BY PERIODE_NUM"));
        // Lines are ordered by period only; within one period their order is left to the database.
        m_lines.prepare(
            QStringLiteral("SELECT ") + TBulletinEleveMatieres::Colonnes() +
            QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = ? ORDER BY PERIODE_NUM"));
    }

    // `definition` is ignored unless the reader was built with `byDefinition`. When the pupil has
    // several matching cards, the one with the lowest BULLETINID is taken. When he has none, the
    // two other selects still run, for card 0.
    PlainCard Read(int pupil, int year, int definition = 0)
    {
        PlainCard c;
        m_card.bindValue(0, pupil);
        m_card.bindValue(1, year);
        if (m_byDefinition)
            m_card.bindValue(2, definition);
        PlainCardExec(m_card);
        if (m_card.next())
            c.id = m_card.value(QStringLiteral("BULLETINID")).toInt();
        // Frees the result set but keeps the statement prepared for the next call.
        m_card.finish();
        c.pupil = pupil;
        c.year = year;
        m_periods.bindValue(0, c.id);
        PlainCardExec(m_periods);
        while (m_periods.next())
            c.periods.push_back(PlainPeriodRow(m_periods));
        m_periods.finish();
        m_lines.bindValue(0, c.id);
        PlainCardExec(m_lines);
        while (m_lines.next())
            c.lines.push_back(PlainLineRow(m_lines));
        m_lines.finish();
        return c;
    }

private:
    QSqlQuery m_card, m_periods, m_lines;
    bool m_byDefinition;
};

// The plain way of reading every card of school years `first` to `last`
// together: the card rows, then all their periods, then all their lines, one
// prepared forward-only select each, every period and line put under its
// card as they come (all three in card order).
class TPlainYearCardsReader
{
public:
    explicit TPlainYearCardsReader(QSqlDatabase &conn) : m_cards(conn), m_periods(conn), m_lines(conn)
    {
        for (QSqlQuery *q : {&m_cards, &m_periods, &m_lines})
            q->setForwardOnly(true);
        // Repeated inside the two other selects, so that all three statements take the same two
        // placeholders in the same order and Read can bind them in one loop.
        const QString cards = QStringLiteral(
            "SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ANNEESCOLAIRE >= ? AND ANNEESCOLAIRE <= ?");
        m_cards.prepare(QStringLiteral("SELECT BULLETINID, ELEVEID, ANNEESCOLAIRE FROM BULLETIN_ELEVE WHERE "
                                       "ANNEESCOLAIRE >= ? AND ANNEESCOLAIRE <= ? ORDER BY BULLETINID"));
        // The order by BULLETINID is what the single forward pass in Read relies on; without it
        // rows would miss their card.
        m_periods.prepare(QStringLiteral("SELECT * FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID IN (") +
                          cards + QStringLiteral(") ORDER BY BULLETINID, PERIODE_NUM"));
        m_lines.prepare(QStringLiteral("SELECT ") + TBulletinEleveMatieres::Colonnes() +
                        QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID IN (") + cards +
                        QStringLiteral(") ORDER BY BULLETINID, PERIODE_NUM"));
    }

    // Both bounds are included, so passing the same year twice reads that year alone.
    std::vector<PlainCard> Read(int first, int last)
    {
        std::vector<PlainCard> cards;
        for (QSqlQuery *q : {&m_cards, &m_periods, &m_lines}) {
            q->bindValue(0, first);
            q->bindValue(1, last);
        }
        PlainCardExec(m_cards);
        while (m_cards.next()) {
            PlainCard c;
            c.id = m_cards.value(0).toInt();
            c.pupil = m_cards.value(1).toInt();
            c.year = m_cards.value(2).toInt();
            cards.push_back(std::move(c));
        }
        m_cards.finish();
        // Index of the current card, which only moves forward. With cards 3, 5, 8 and rows of 3,
        // 3, 8, it stays at 0 for two rows, then steps to 2, and card 5 keeps no periods.
        size_t at = 0;
        PlainCardExec(m_periods);
        while (m_periods.next()) {
            const int id = m_periods.value(QStringLiteral("BULLETINID")).toInt();
            while (at < cards.size() && cards[at].id < id)
                ++at;
            // A row whose card is not in the list is dropped, and the index stays on the next
            // higher card for the rows that follow.
            if (at < cards.size() && cards[at].id == id)
                cards[at].periods.push_back(PlainPeriodRow(m_periods));
        }
        m_periods.finish();
        // The lines start again from the lowest card, so the index must too.
        at = 0;
        PlainCardExec(m_lines);
        while (m_lines.next()) {
            const int id = m_lines.value(0).toInt();
            while (at < cards.size() && cards[at].id < id)
                ++at;
            if (at < cards.size() && cards[at].id == id)
                cards[at].lines.push_back(PlainLineRow(m_lines));
        }
        m_lines.finish();
        return cards;
    }

private:
    QSqlQuery m_cards, m_periods, m_lines;
};

// The year's pupils that have a card definition, once each, their grids'
// class subjects loaded, as the printing has them before its first card;
// with `definitions` the definition of each.
inline QList<TEleve *> PupilsWithCards(TEcole &ecole, QList<int> *definitions = nullptr)
{
    // The result follows the order of the classes, then of the pupils in each. `definitions` is
    // appended to in step with it, so a list passed in empty has at index i the definition of
    // pupil i.
    QList<TEleve *> eleves;
    for (int c = 0; c < ecole.NbClasses(); ++c)
        for (int e = 0; e < ecole.GetClasse(c)->NbEleves(); ++e) {
            TEleve *eleve = ecole.GetClasse(c)->GetEleve(e);
            TGrille *grille = eleve->GetGrille();
            TClasseBulletin *d = grille ? grille->GetClasseBulletin() : nullptr;
            // Skips a pupil without a grid or whose grid has no definition, and one already met in
            // an earlier class.
            if (!d || eleves.contains(eleve))
                continue;
            // Called for its loading alone, the result being dropped, so that this cost falls here
            // and not in the first card read.
            grille->GetMatieresClasse();
            eleves << eleve;
            if (definitions)
                *definitions << d->Id;
        }
    return eleves;
}
