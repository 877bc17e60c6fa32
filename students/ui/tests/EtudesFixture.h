#pragma once

// The record window docked on a pupil of the demo school, its studies page
// shown, "today" fixed inside the school year.

#include "core/base/Clock.h"
#include "students/ui/Etudiant_Etudes.h"
#include "students/ui/tests/EtudiantFixture.h"

namespace etudianttest {

inline QString LitTexte(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0).AsString().trimmed();
}

inline TDateTime LitDate(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.Open();
    return q.IsEmpty() ? TDateTime() : q.Fields(0).AsDateTime();
}

class EtudesFixture : public EtudiantFixture
{
protected:
    EtudesFixture() { Clock::SetFixed(Aujourdhui()); }
    ~EtudesFixture() override { Clock::Reset(); }

    TDateTime Aujourdhui() const { return TDateTime::EncodeDate(school.year, 11, 15); }

    // A present pupil of that class code (his open row of the year).
    int PupilIn(const QString &classCode) const
    {
        return Lit(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE CLASSE_CODE = '%1' AND "
                                  "ANNEE_SCOLAIRE = %2 AND DATE_SORTIE IS NULL")
                       .arg(classCode)
                       .arg(school.year))
            .toInt();
    }

    // One column of the pupil's open row of the year.
    QString Etude(int id, const char *column) const
    {
        return LitTexte(QStringLiteral("SELECT %1 FROM ETUDES WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3 "
                                       "AND DATE_SORTIE IS NULL")
                            .arg(QLatin1String(column))
                            .arg(id)
                            .arg(school.year));
    }
    TDateTime EtudeDate(int id, const char *column) const
    {
        return LitDate(QStringLiteral("SELECT %1 FROM ETUDES WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3 "
                                      "AND DATE_SORTIE IS NULL")
                           .arg(QLatin1String(column))
                           .arg(id)
                           .arg(school.year));
    }

    // The pupil selected in the tree, the studies page active.
    TPageEtudes &Page(int id)
    {
        EXPECT_TRUE(SelectInTree(id));
        ShowPage(form->TabEtudes);
        return *form->TabEtudes;
    }

    int NodeImage(int id) const
    {
        QTreeWidgetItem *node = SelectionneEleveArbre(main->tvArbreItm, id, true);
        return node ? ImageEtat(node) : -99;
    }
};

} // namespace etudianttest
