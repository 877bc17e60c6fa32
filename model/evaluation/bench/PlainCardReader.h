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

struct PlainCard
{
    int id = 0;
    std::vector<PlainPeriod> periods;
    std::vector<PlainLine> lines;
};

inline void PlainCardExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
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
        for (QSqlQuery *q : {&m_card, &m_periods, &m_lines})
            q->setForwardOnly(true);
        m_card.prepare(byDefinition
                           ? QStringLiteral("SELECT * FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND "
                                            "ANNEESCOLAIRE = ? AND BULLETINCLASSEID = ? ORDER BY BULLETINID")
                           : QStringLiteral("SELECT * FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND "
                                            "ANNEESCOLAIRE = ? ORDER BY BULLETINID"));
        m_periods.prepare(
            QStringLiteral("SELECT * FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = ? ORDER BY PERIODE_NUM"));
        m_lines.prepare(
            QStringLiteral("SELECT ") + TBulletinEleveMatieres::Colonnes() +
            QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = ? ORDER BY PERIODE_NUM"));
    }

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
        m_card.finish();
        m_periods.bindValue(0, c.id);
        PlainCardExec(m_periods);
        while (m_periods.next()) {
            PlainPeriod p;
            p.numero = m_periods.value(QStringLiteral("PERIODE_NUM")).toInt();
            p.total = m_periods.value(QStringLiteral("COTETOTALE")).toDouble();
            p.educateur = m_periods.value(QStringLiteral("COTE_EDUCATEUR")).toString();
            p.educateur2 = m_periods.value(QStringLiteral("COTE_EDUCATEUR2")).toString();
            p.remarques = m_periods.value(QStringLiteral("REMARQUES_EDUCATEUR")).toString();
            p.discipline = m_periods.value(QStringLiteral("REMCOMPETDISCIPLINE")).toString();
            p.commentaire = m_periods.value(QStringLiteral("REMCOMPETTRANSVERS")).toString();
            p.engagement = m_periods.value(QStringLiteral("ENGAGEMENT")).toString();
            p.modif = BenchStoredDate(m_periods.value(QStringLiteral("DATE_MODIF")));
            p.relationnel = m_periods.value(QStringLiteral("COMPORTEMENT_RELATIONNEL")).toString();
            p.apprentissage = m_periods.value(QStringLiteral("COMPORTEMENT_APPRENTISSAGE")).toString();
            p.pve = m_periods.value(QStringLiteral("COMMENTAIRE_PVE")).toString();
            c.periods.push_back(std::move(p));
        }
        m_periods.finish();
        m_lines.bindValue(0, c.id);
        PlainCardExec(m_lines);
        while (m_lines.next()) {
            PlainLine l;
            l.periode = m_lines.value(1).toInt();
            l.matiere = m_lines.value(2).toInt();
            l.cote = m_lines.value(3).toString().trimmed();
            l.comportement = m_lines.value(4).toString().trimmed();
            l.at = m_lines.value(5).toString().trimmed();
            l.cote2 = m_lines.value(6).toString().trimmed();
            l.cote3 = m_lines.value(7).toString().trimmed();
            l.remarques = m_lines.value(8).toString();
            for (int i = 0; i < 4; ++i)
                l.remarque[i] = m_lines.value(9 + i).toString();
            l.ajourne = m_lines.value(13).toString() == QLatin1String("1");
            l.differe = m_lines.value(14).toString() == QLatin1String("1");
            l.reussites = m_lines.value(15).toString();
            l.recommandations = m_lines.value(16).toString();
            l.tendance = m_lines.value(17).toString();
            l.modif = BenchStoredDate(m_lines.value(18));
            c.lines.push_back(std::move(l));
        }
        m_lines.finish();
        return c;
    }

private:
    QSqlQuery m_card, m_periods, m_lines;
    bool m_byDefinition;
};

// The year's pupils that have a card definition, once each, their grids'
// class subjects loaded, as the printing has them before its first card;
// with `definitions` the definition of each.
inline QList<TEleve *> PupilsWithCards(TEcole &ecole, QList<int> *definitions = nullptr)
{
    QList<TEleve *> eleves;
    for (int c = 0; c < ecole.NbClasses(); ++c)
        for (int e = 0; e < ecole.GetClasse(c)->NbEleves(); ++e) {
            TEleve *eleve = ecole.GetClasse(c)->GetEleve(e);
            TGrille *grille = eleve->GetGrille();
            TClasseBulletin *d = grille ? grille->GetClasseBulletin() : nullptr;
            if (!d || eleves.contains(eleve))
                continue;
            grille->GetMatieresClasse();
            eleves << eleve;
            if (definitions)
                *definitions << d->Id;
        }
    return eleves;
}
