// The four-level attribution model (rows, teachers, parts, pupils; the
// incomplete rules of the year) and its export into the class subjects.
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_AttributionClasse.h"
#include "organisation/ExportAttributions.h"
#include "organisation/OrganisationSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Subjects of the fixture's catalogue, by position.
enum { kFR = 0, kMATH = 1, kHIST = 2, kINFO = 11, kPHILO = 12, kRELC = 13, kMOR = 14, kLM1 = 18, kNL = 19 };

// Listed as the first base of the fixture, so its constructor runs before ::testing::Test and
// before the fixture's own body. The three schemas are therefore registered by the time the
// fixture creates its TestDataModule.
struct AttribSchemaFirst
{
    AttribSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterOrganisationSchema();
    }
};

// Collects the first column of a query as integers and sorts them, so callers can compare lists
// without an ORDER BY. Duplicates are kept, which lets a pupil written twice show up as a
// difference.
QList<int> AttribIds(const QString &sql)
{
    QList<int> ids;
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    for (q.Open(); !q.Eof(); q.Next())
        ids << q.Fields(0).AsInteger();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Unlike AttribIds this keeps the order of the query, since PremiereGrille relies on its ORDER BY.
// Values are trimmed, so padded codes compare equal to plain ones.
QStringList AttribTextes(const QString &sql)
{
    QStringList t;
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    for (q.Open(); !q.Eof(); q.Next())
        t << q.Fields(0).AsString().trimmed();
    return t;
}

// Gives each test its own database module, demo school and opened TEcole. The tests build
// attribution models on the school's subject catalogue and check the tables behind them.
class AttributionClasse : private AttribSchemaFirst, public ::testing::Test
{
protected:
    // The order matters: the school is built once the data module exists, and both the global year
    // and Recharge take the year from the built school.
    AttributionClasse()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        GlobalParams.ANNEE = school.year;
        Recharge();
    }
    // The school object is released first, while the data module it was opened on still exists.
    ~AttributionClasse() override
    {
        ecole.reset();
        env.reset();
    }

    // Builds the new TEcole before the assignment destroys the previous one. It reads school.year,
    // so BuildSchoolFixture must have run.
    void Recharge()
    {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    // Takes a position of the enum above, not a database identifier: the position is looked up in
    // subjectIds, and the identifier found there is searched in the year's catalogue.
    TMatiere *M(int index) { return ecole->GetMatieres()->FindById(school.subjectIds.at(index)); }
    int T(int index) const { return school.teacherIds.at(index); }

    // Adds one attribution row and returns the pointer the model gives back, the model having
    // taken ownership. CATEGORIE follows the grid: 0 when it is blank, 1 otherwise. A negative
    // sousType takes the sub-type of the subject itself, so the subject must then be found in the
    // catalogue; 0 or more overrides it, as with the value 1 given for kNL further down.
    TAttributionClasse *Ajoute(TAttributionsClasses &model, const QString &classe, const QString &sc,
                               const QString &grille, int matiere, bool enfant = false, int sousType = -1)
    {
        auto a = std::make_unique<TAttributionClasse>();
        a->CLASSE_CODE = classe;
        a->SOUS_CLASSE = sc;
        a->GRILLE_CODE = grille;
        a->Matiere = M(matiere);
        a->FLG_ENFANT_MATIERE = enfant;
        a->CATEGORIE = grille.isEmpty() ? 0 : 1;
        a->TYPE_SOUS_MATIERE = sousType >= 0 ? sousType : a->Matiere->TYPE_SOUSMATIERE;
        return model.Add(std::move(a));
    }

    // Present pupils of a class code's sub-class with a grid, by the study rows.
    QList<int> Presents(const QString &classe, const QString &sc, const QString &grille)
    {
        // The year fills %1 first, then the three-argument call fills %2 to %4 in one pass. Pupils
        // who have left are excluded by DATE_SORTIE, and AttribIds returns the rest in ascending
        // order, which Liste needs for its expected texts.
        return AttribIds(QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND CLASSE_CODE = '%2' "
                                        "AND SOUS_CLASSE = '%3' AND RTRIM(GRILLE_CODE) = '%4' AND DATE_SORTIE IS NULL")
                             .arg(school.year)
                             .arg(classe, sc, grille));
    }
    // The grid of the present pupil with the lowest identifier among those who have one. The
    // result is empty when no such pupil exists, so tests assert on it before using it.
    QString PremiereGrille(const QString &classe, const QString &sc)
    {
        const QStringList g = AttribTextes(
            QStringLiteral("SELECT GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND CLASSE_CODE = '%2' AND "
                           "SOUS_CLASSE = '%3' AND DATE_SORTIE IS NULL AND RTRIM(GRILLE_CODE) <> '' ORDER BY ELEVE_ID")
                .arg(school.year)
                .arg(classe, sc));
        return g.isEmpty() ? QString() : g.first();
    }
    // Counts the whole table, whatever the year or class, so the expected numbers must include the
    // rows that a test inserts by SQL.
    int CompteTable(const char *table) { return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

// Builds a tree through one model, then loads a second model from the tables to show that what was
// accepted was stored and that refused duplicates left no row.
TEST_F(AttributionClasse, AddFindAndDuplicateSkips)
{
    {
        // The inner scope ends this model before the second one is loaded, so the later checks can
        // only see what reached the database.
        TAttributionsClasses model(school.year, ecole->GetMatieres());
        TAttributionClasse *a = Ajoute(model, "1G", "A", "", kFR);
        ASSERT_TRUE(a->AddTeacher(T(0)));
        EXPECT_FALSE(a->AddTeacher(T(0))) << "same teacher twice";
        ASSERT_TRUE(a->AddTeacher(T(1)));
        QList<TAttributionClasseProfesseur *> profs;
        a->GetTeachers(profs);
        TAttributionClasseProfesseurPartie *part = profs.first()->AddPart(QStringLiteral("Groupe 1"));
        ASSERT_TRUE(part);
        EXPECT_FALSE(profs.first()->AddPart(QStringLiteral("Groupe 1"))) << "same label twice";
        ASSERT_TRUE(part->AddPupil(school.studentIds.at(0)));
        EXPECT_FALSE(part->AddPupil(school.studentIds.at(0))) << "same pupil twice";
        // A subject the year's catalogue does not know loads without one.
        ExecSql(QStringLiteral("INSERT INTO ATTRIB_CLASSE (ATTRIB_CLASSE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, SOUS_CLASSE, "
                               "GRILLE_CODE, MATIERE_ID, TYPE_MATIERE, TYPE_SOUS_MATIERE, CATEGORIE) "
                               "VALUES (900001, %1, '1G', 'A', '', 987654, 0, 0, 0)")
                    .arg(school.year));
    }
    // Two teachers, one part and one pupil: the second T0, the second "Groupe 1" and the repeated
    // pupil added nothing.
    EXPECT_EQ(CompteTable("ATTRIB_CLASSE_PROF"), 2);
    EXPECT_EQ(CompteTable("ATTRIB_CLASSE_PROF_PART"), 1);
    EXPECT_EQ(CompteTable("ATTRIB_CLASSE_PROF_PART_ELEVE"), 1);

    TAttributionsClasses model(school.year, ecole->GetMatieres());
    // One row from Ajoute and one inserted by SQL. The second has no matching subject, yet it must
    // still load and be found by its identifier.
    ASSERT_EQ(model.Count(), 2);
    EXPECT_FALSE(model.FindById(900001)->Matiere);
    TAttributionClasse *a = model.Find("1G", "A", "", M(kFR), 0, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, model.GetItem(0)) << "key order";
    // Each entry changes a single element of the key of the stored row (1G, A, blank grid, French,
    // 0, 0), so a Find that ignored that element would wrongly return the row.
    const struct
    {
        const char *name;
        QString classe, sc, grille;
        int matiere, type, sousType;
    } absents[] = {
        {"other sub-class", "1G", "B", "", kFR, 0, 0},
        {"grid given", "1G", "A", "X", kFR, 0, 0},
        {"other subject", "1G", "A", "", kMATH, 0, 0},
        {"other type", "1G", "A", "", kFR, 1, 0},
        {"other sub-type", "1G", "A", "", kFR, 0, 1},
    };
    for (const auto &c : absents)
        EXPECT_FALSE(model.Find(c.classe, c.sc, c.grille, M(c.matiere), c.type, c.sousType)) << c.name;
    QList<TAttributionClasseProfesseur *> profs;
    ASSERT_EQ(a->GetTeachers(profs), 2);
    // T0 is the teacher who received the part, so the checks on parts and pupils below depend on
    // him being at position 0.
    EXPECT_EQ(profs.at(0)->PROFESSEUR_ID, T(0));
    QList<TAttributionClasseProfesseurPartie *> parts;
    ASSERT_EQ(profs.at(0)->GetParts(parts), 1);
    EXPECT_EQ(parts.at(0)->LIBELLE, QStringLiteral("Groupe 1"));
    QList<TAttributionClasseProfesseurPartieEleve *> eleves;
    ASSERT_EQ(parts.at(0)->GetPupils(eleves), 1);
    EXPECT_EQ(eleves.at(0)->ELEVE_ID, school.studentIds.at(0));
}

// Starts each case with two full trees, removes one object of the first at a given level, and
// counts the four tables.
TEST_F(AttributionClasse, DeletingARowDeletesItsLowerLevels)
{
    // The counts in attendu run from row to pupil and start at 2, 2, 2, 2. Removing a teacher
    // gives 2, 1, 1, 1: his row stays, while he, his part and its pupil go. A level above the
    // removed one must stay at 2.
    const struct
    {
        const char *name;
        int niveau; // 1 row, 2 teacher, 3 part, 4 pupil
        int attendu[4];
    } cases[] = {
        {"row", 1, {1, 1, 1, 1}},
        {"teacher", 2, {2, 1, 1, 1}},
        {"part", 3, {2, 2, 1, 1}},
        {"pupil", 4, {2, 2, 2, 1}},
    };
    for (const auto &c : cases) {
        // Empties the tables from the lowest level up, and does so before the model is built, so
        // that the model starts without the rows of the previous case.
        for (const char *t : {"ATTRIB_CLASSE_PROF_PART_ELEVE", "ATTRIB_CLASSE_PROF_PART", "ATTRIB_CLASSE_PROF",
                              "ATTRIB_CLASSE"})
            ExecSql(QStringLiteral("DELETE FROM ") + t);
        TAttributionsClasses model(school.year, ecole->GetMatieres());
        // Two alike trees: the second must stay whole.
        TAttributionClasse *rows[2] = {Ajoute(model, "1G", "A", "", kFR), Ajoute(model, "1G", "A", "", kMATH)};
        TAttributionClasseProfesseur *profs[2];
        TAttributionClasseProfesseurPartie *parts[2];
        for (int i = 0; i < 2; ++i) {
            // Both trees use the same teacher, part label and pupil. A deletion keyed on one of
            // those values instead of on the parent would also hit the second tree and lower the
            // counts too far.
            profs[i] = rows[i]->AddTeacher(T(0));
            parts[i] = profs[i]->AddPart(QStringLiteral("P"));
            parts[i]->AddPupil(school.studentIds.at(0));
        }
        // Each level is removed through its parent: rows and parts by pointer, teachers and pupils
        // by identifier.
        switch (c.niveau) {
        case 1: model.Remove(rows[0]); break;
        case 2: rows[0]->RemoveTeacher(T(0)); break;
        case 3: profs[0]->RemovePart(parts[0]); break;
        default: parts[0]->RemovePupil(school.studentIds.at(0)); break;
        }
        // Read while the model is still alive, so the removal must already be in the tables and
        // not wait for the model's destruction.
        const int vus[4] = {CompteTable("ATTRIB_CLASSE"), CompteTable("ATTRIB_CLASSE_PROF"),
                            CompteTable("ATTRIB_CLASSE_PROF_PART"), CompteTable("ATTRIB_CLASSE_PROF_PART_ELEVE")};
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ(vus[l], c.attendu[l]) << c.name << " level " << l + 1;
    }
}

// Checks the three lists of incomplete work (rows, sub-classes, grids) on the same data, first
// with gaps, then once they are filled, then with rows removed.
TEST_F(AttributionClasse, IncompleteRulesOfTheYear)
{
    const QString grille = PremiereGrille("1G", "A");
    ASSERT_FALSE(grille.isEmpty());
    TAttributionsClasses model(school.year, ecole->GetMatieres());
    TAttributionClasse *fr = Ajoute(model, "1G", "A", "", kFR);
    TAttributionClasse *math = Ajoute(model, "1G", "A", "", kMATH);
    math->AddTeacher(T(0));
    // Philosophy has a teacher of its own but is still expected as incomplete, because its child
    // row relC has none. The other child, mor, has one.
    TAttributionClasse *philo = Ajoute(model, "1G", "A", "", kPHILO);
    philo->AddTeacher(T(0));
    TAttributionClasse *relC = Ajoute(model, "1G", "A", "", kRELC, true);
    TAttributionClasse *mor = Ajoute(model, "1G", "A", "", kMOR, true);
    mor->AddTeacher(T(1));
    TAttributionClasse *lm1 = Ajoute(model, "1G", "A", "", kLM1);
    // Its only possible child is the teacherless kNL row added below for the year before. If the
    // year were not checked, lm1 would be reported in the way philo is.
    lm1->AddTeacher(T(1));
    // The grid's own row, complete.
    Ajoute(model, "1G", "A", grille, kINFO)->AddTeacher(T(2));
    // Sub-class B complete.
    Ajoute(model, "1G", "B", "", kFR)->AddTeacher(T(2));
    {
        // The year before: a teacherless child of the language parent, an
        // incomplete row of B and of the grid. None of them counts this year.
        TAttributionsClasses avant(school.year - 1, ecole->GetMatieres());
        Ajoute(avant, "1G", "A", "", kNL, true, 1);
        Ajoute(avant, "1G", "B", "", kMATH);
        Ajoute(avant, "1G", "A", grille, kMATH);
    }
    // A study row of the year before in a sub-class without attributions.
    ExecSql(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, SOUS_CLASSE, "
                           "GRILLE_CODE) VALUES (990001, %1, %2, '1G', 'Z', 'ZZ')")
                .arg(school.studentIds.at(0))
                .arg(school.year - 1));

    QList<TAttributionClasse *> incompletes;
    model.ListIncompleteAttributions(incompletes, "1G", "A");
    EXPECT_EQ(incompletes, (QList<TAttributionClasse *>{fr, philo, relC}))
        << "complete: math and mor with a teacher, lm1 with a teacher and no child of the year";
    // Only A has gaps. Z has a study row but no attribution, so it would appear here if study rows
    // of the year before were counted.
    EXPECT_EQ(model.ListIncompleteSubClasses("1G"), QStringList{"A"});
    // The grid has one row this year, kINFO with T2. The teacherless kMATH row on the same grid
    // belongs to the year before.
    EXPECT_TRUE(model.ListIncompleteGrids("1G", "A").isEmpty());

    // Two additions complete three rows: fr and relC directly, and philo because its last
    // teacherless child now has a teacher.
    fr->AddTeacher(T(0));
    relC->AddTeacher(T(0));
    // The list still holds the three rows of the first call, so the empty result also requires the
    // call to replace its content rather than append to it.
    model.ListIncompleteAttributions(incompletes, "1G", "A");
    EXPECT_TRUE(incompletes.isEmpty());
    EXPECT_TRUE(model.ListIncompleteSubClasses("1G").isEmpty());

    // B without any row of the year is listed; a grid without rows too.
    model.Remove(model.Find("1G", "B", "", M(kFR), 0, 0));
    model.Remove(model.Find("1G", "A", grille, M(kINFO), 0, 0));
    // B still has present pupils but no attribution row left, which counts as incomplete. A keeps
    // its rows with teachers and is absent.
    EXPECT_EQ(model.ListIncompleteSubClasses("1G"), QStringList{"B"});
    EXPECT_EQ(model.ListIncompleteGrids("1G", "A"), QStringList{grille});
    (void)lm1;
}

// Adds the target side of the export: it writes class subjects for the export to fill and reads
// back their main teacher and the pupils shared out per teacher.
class ExportAttributionsTest : public AttributionClasse
{
protected:
    // A class subject of the year; returns its identifier.
    int MatiereClasse(const QString &classe, const QString &grille, int matiere, bool commune, int prof)
    {
        // The counter belongs to the fixture object, which is new for each test, so the first
        // class subject of a test has identifier 800001.
        const int id = ++m_idMc;
        // The identifier fills %1 twice, as key and as POS, so positions rise with each call. A
        // prof of 0 is written as NULL, meaning no main teacher.
        ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
                               "MATIEREID, NB_HEURE_MATIERE, TYPE_MATIERE, POS, PROFID, FLG_FORMATION_COMMUNE) "
                               "VALUES (%1, '%2', '%3', %4, %5, 2, '0', %1, %6, %7)")
                    .arg(id)
                    .arg(classe, grille)
                    .arg(school.year)
                    .arg(school.subjectIds.at(matiere))
                    .arg(prof ? QString::number(prof) : QStringLiteral("NULL"))
                    .arg(commune ? 1 : 0));
        return id;
    }
    // Returns the raw value so that callers can tell NULL from a teacher and treat NULL and 0
    // alike.
    QVariant Prof(int mcId)
    {
        return FirstValue(QStringLiteral("SELECT PROFID FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = %1").arg(mcId));
    }
    // "teacher:pupil pupil ..." per teacher row of a class subject, in teacher order.
    QStringList Partage(int mcId)
    {
        // A teacher row without pupils still gives an entry, such as "12:". The final sort
        // compares text, so expected lists written by ascending teacher number match as long as
        // the identifiers have the same number of digits.
        QStringList r;
        for (int profRow : AttribIds(
                 QStringLiteral("SELECT MATIERESCLASSESPROF_ID FROM MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID = %1")
                     .arg(mcId))) {
            QStringList eleves;
            for (int e : AttribIds(QStringLiteral("SELECT ELEVE_ID FROM MATIERES_CLASSES_PROFS_ELEVES WHERE "
                                                  "MATIERESCLASSESPROF_ID = %1")
                                       .arg(profRow)))
                eleves << QString::number(e);
            r << FirstValue(QStringLiteral("SELECT PROFESSEUR_ID FROM MATIERES_CLASSES_PROFS WHERE "
                                           "MATIERESCLASSESPROF_ID = %1")
                                .arg(profRow))
                         .toString() +
                     QLatin1Char(':') + eleves.join(QLatin1Char(' '));
        }
        r.sort();
        return r;
    }
    // Builds the text that Partage returns for one teacher. It does not sort, so the pupils must
    // be given in ascending order, as Presents returns them.
    static QString Liste(int prof, const QList<int> &eleves)
    {
        QStringList e;
        for (int id : eleves)
            e << QString::number(id);
        return QString::number(prof) + QLatin1Char(':') + e.join(QLatin1Char(' '));
    }

    int m_idMc = 800000;
};

// Runs the export once over one class subject for each way teachers are chosen, then checks the
// main teacher, the shared pupils and the totals.
TEST_F(ExportAttributionsTest, CommonCoreGridSubjectsPartsAndFundamentalClasses)
{
    const QString g = PremiereGrille("1G", "A");
    // A class subject is held per class code and grid, without the sub-class, so A and B must
    // share the grid for their teachers to meet on the same subject.
    ASSERT_EQ(PremiereGrille("1G", "B"), g) << "the fixture's 1G A and B share a grid";
    const QList<int> elevesA = Presents("1G", "A", g);
    const QList<int> elevesB = Presents("1G", "B", g);
    ASSERT_GE(elevesA.size(), 1);
    // With two pupils in B, the single one placed in T3's part differs from the whole of B that T4
    // receives.
    ASSERT_GE(elevesB.size(), 2);

    const int fr = MatiereClasse("1G", g, kFR, true, 0);
    // These subjects start with T5, who has no attribution here. Finding him afterwards would mean
    // that the export did not touch the subject.
    const int math = MatiereClasse("1G", g, kMATH, false, T(5));
    const int hist = MatiereClasse("1G", g, kHIST, false, T(5));
    const int info = MatiereClasse("1G", g, kINFO, false, T(5));
    // A fundamental class with a grid: not exported, its teacher stays.
    QString fondCode, fondGrille;
    // Goes on until a class of type 10 or 11 yields a grid. Code and grid are set together, so
    // they end up describing the same class.
    for (const SchoolFixtureClass &c : school.classList)
        if ((c.typeEnseignement == 10 || c.typeEnseignement == 11) && fondGrille.isEmpty()) {
            fondCode = c.classCode;
            fondGrille = PremiereGrille(c.classCode, c.subClass);
        }
    ASSERT_FALSE(fondGrille.isEmpty());
    const int fond = MatiereClasse(fondCode, fondGrille, kFR, true, T(5));

    {
        TAttributionsClasses model(school.year, ecole->GetMatieres());
        // Common core, at class level: no row of the grid itself, so each
        // sub-class's teacher takes his sub-class's pupils of the grid.
        Ajoute(model, "1G", "A", "", kFR)->AddTeacher(T(1));
        Ajoute(model, "1G", "B", "", kFR)->AddTeacher(T(2));
        // Grid subject whose first row has a teacher: that teacher alone.
        Ajoute(model, "1G", "A", g, kMATH)->AddTeacher(T(3));
        Ajoute(model, "1G", "B", g, kMATH)->AddTeacher(T(4));
        // Grid subject whose first row has none: T3 takes A whole and, in B,
        // a part with one pupil of A (already his: skipped) and one of B;
        // T4 takes B whole.
        Ajoute(model, "1G", "Z", g, kHIST);
        // The teacherless Z row was added just before, and the sharing expected below needs it to
        // count as the first row, although A sorts before Z. With this row first, T3 would become
        // the sole teacher, as happens for mathematics.
        Ajoute(model, "1G", "A", g, kHIST)->AddTeacher(T(3));
        TAttributionClasse *histB = Ajoute(model, "1G", "B", g, kHIST);
        TAttributionClasseProfesseurPartie *part = histB->AddTeacher(T(3))->AddPart(QStringLiteral("Labo"));
        // A's first pupil already reaches T3 through the whole of A, so he must appear once in
        // T3's list.
        part->AddPupil(elevesA.first());
        part->AddPupil(elevesB.first());
        // Without a part, T4 takes all of B, including the pupil also placed in T3's part. A pupil
        // may thus stand under two teachers of the same subject.
        histB->AddTeacher(T(4));
        // Gives the fundamental class an attribution too, so the untouched T5 is not explained by
        // the absence of a row.
        Ajoute(model, fondCode, "A", "", kFR);
        // A row whose subject is unknown is not an error.
        ExecSql(QStringLiteral("INSERT INTO ATTRIB_CLASSE (ATTRIB_CLASSE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, SOUS_CLASSE, "
                               "GRILLE_CODE, MATIERE_ID, TYPE_MATIERE, TYPE_SOUS_MATIERE, CATEGORIE) "
                               "VALUES (900001, %1, '1G', 'A', '', 987654, 0, 0, 0)")
                    .arg(school.year));
    }
    // An orphan pupil row the purge removes.
    ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) VALUES (777777, %1)")
                .arg(elevesA.first()));

    const TResultatExportAttributions r = ExporteAttributions(*ecole);
    EXPECT_TRUE(r.echecs.isEmpty()) << r.echecs.join(QLatin1Char('\n')).toStdString();
    // French, mathematics, history and kINFO are counted; the fundamental subject is not.
    EXPECT_EQ(r.exportees, 4);
    // Only kINFO, which has no attribution. French and history have no main teacher either, but
    // they have teacher rows and so are not counted here.
    EXPECT_EQ(r.sansProfesseur, 1);
    EXPECT_TRUE(r.Message().contains(QStringLiteral("Matières exportées : 4, dont 1 sans professeur.")));

    const auto sansProf = [this](int mc) { return Prof(mc).isNull() || Prof(mc).toInt() == 0; };
    EXPECT_TRUE(sansProf(fr));
    EXPECT_EQ(Partage(fr), (QStringList{Liste(T(1), elevesA), Liste(T(2), elevesB)}));
    EXPECT_EQ(Prof(math).toInt(), T(3)) << "first row's teacher, B's ignored";
    // A single teacher is stored as the main teacher alone, with no teacher rows or pupil lists.
    EXPECT_EQ(Partage(math), QStringList{});
    EXPECT_TRUE(sansProf(hist));
    // All of A plus the first pupil of B, sorted again because Liste keeps the order it is given.
    QList<int> t3 = elevesA;
    t3 << elevesB.first();
    std::sort(t3.begin(), t3.end());
    EXPECT_EQ(Partage(hist), (QStringList{Liste(T(3), t3), Liste(T(4), elevesB)}));
    EXPECT_TRUE(sansProf(info)) << "no attribution: no main teacher";
    EXPECT_EQ(Prof(fond).toInt(), T(5)) << "fundamental class left alone";
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS_ELEVES WHERE "
                                        "MATIERESCLASSESPROF_ID = 777777"))
                  .toInt(),
              0);
}

// Two class codes with the same setup, one of which fails, show that each code is kept or undone
// separately.
TEST_F(ExportAttributionsTest, FailureRollsBackOnlyThatClassCode)
{
    const QString g1 = PremiereGrille("1G", "A");
    const QString g2 = PremiereGrille("2G", "A");
    ASSERT_FALSE(g1.isEmpty());
    ASSERT_FALSE(g2.isEmpty());
    // Both start with T5, so afterwards T5 means undone and T3 means exported.
    const int math1 = MatiereClasse("1G", g1, kMATH, false, T(5));
    const int math2 = MatiereClasse("2G", g2, kMATH, false, T(5));
    {
        TAttributionsClasses model(school.year, ecole->GetMatieres());
        for (const char *code : {"1G", "2G"}) {
            TAttributionClasse *a = Ajoute(model, code, "A", code == QLatin1String("1G") ? g1 : g2, kMATH);
            a->AddTeacher(T(3));
            a->AddTeacher(T(4));
        }
    }
    TOptionsExportAttributions options;
    // The export calls this hook with the class code and grid, and an Exception thrown from it
    // stands for a failure in that code's export.
    options.apresGrille = [](const QString &classe, const QString &) {
        if (classe == QLatin1String("1G"))
            throw Exception(QStringLiteral("panne simulée"));
    };
    const TResultatExportAttributions r = ExporteAttributions(*ecole, options);
    EXPECT_EQ(r.echecs, QStringList{QStringLiteral("1G : panne simulée")});
    EXPECT_EQ(r.exportees, 1);
    EXPECT_TRUE(r.Message().contains(QStringLiteral("1G : panne simulée")));
    EXPECT_EQ(Prof(math1).toInt(), T(5)) << "1G as it was";
    EXPECT_EQ(Partage(math1), QStringList{});
    // The row has two teachers and the first one added becomes the main teacher of a grid subject.
    EXPECT_EQ(Prof(math2).toInt(), T(3)) << "2G exported";
}

// A failure after a class code's first rows are written: that code's class
// subjects keep their main teacher, teacher rows and pupils (those the
// export had deleted come back), the others are exported; an error the
// export does not expect leaves the whole database as it was, purge and
// identifier counter included.
TEST_F(ExportAttributionsTest, FailureMidwayLeavesTheClassCodeAsBefore)
{
    struct Cas
    {
        const char *nom;
        const char *codeEnPanne;
        bool inattendue; // not the program's own exception
    };
    // The failing code comes once before and once after the other, so neither an earlier success
    // nor a later export may be lost. The third case throws a type that the export must let
    // through to its caller.
    const Cas cas[] = {
        {"first code fails", "1G", false},
        {"last code fails", "2G", false},
        {"unexpected error", "1G", true},
    };
    const QString g1 = PremiereGrille("1G", "A");
    const QString g2 = PremiereGrille("2G", "A");
    ASSERT_FALSE(g1.isEmpty());
    ASSERT_FALSE(g2.isEmpty());
    const QList<int> eleves1 = Presents("1G", "A", g1);
    ASSERT_GE(eleves1.size(), 1);
    // Common core with two teachers: the export deletes the teacher rows
    // and writes its own.
    const QHash<QString, int> mc{{QStringLiteral("1G"), MatiereClasse("1G", g1, kFR, true, T(5))},
                                 {QStringLiteral("2G"), MatiereClasse("2G", g2, kFR, true, T(5))}};
    {
        TAttributionsClasses model(school.year, ecole->GetMatieres());
        for (const char *code : {"1G", "2G"}) {
            TAttributionClasse *a = Ajoute(model, code, "A", "", kFR);
            a->AddTeacher(T(3));
            a->AddTeacher(T(4));
        }
    }
    // One subject's state as a single text: with main teacher 5 and teacher row 1 holding pupil 12
    // it reads "5|1:12".
    const auto etat = [this](int mcId) -> QString {
        return Prof(mcId).toString() + QLatin1Char('|') + Partage(mcId).join(QLatin1Char(','));
    };
    // Covers class subjects, teacher rows, pupil rows and the identifier counter. The ORDER BY
    // clauses make two texts of the same content equal.
    const auto toutLEtat = []() -> QString {
        QStringList t;
        for (const char *sql :
             {"SELECT MATIERESCLASSEID, PROFID FROM MATIERES_CLASSES ORDER BY 1",
              "SELECT MATIERESCLASSESPROF_ID, MATIERESCLASSEID, PROFESSEUR_ID FROM MATIERES_CLASSES_PROFS "
              "ORDER BY 1",
              "SELECT MATIERESCLASSESPROF_ID, ELEVE_ID FROM MATIERES_CLASSES_PROFS_ELEVES ORDER BY 1, 2",
              "SELECT TABLE_NAME, VALUE FROM COUNTERS WHERE TABLE_NAME = 'MATIERESCLASSESPROF'"}) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QString::fromLatin1(sql));
            // Only the query on MATIERES_CLASSES_PROFS has a third column; the others leave that
            // place empty.
            for (q.Open(); !q.Eof(); q.Next())
                t << q.Fields(0).AsString().trimmed() + QLatin1Char(':') + q.Fields(1).AsString().trimmed() +
                         QLatin1Char(':') + (q.FieldCount() > 2 ? q.Fields(2).AsString() : QString());
        }
        return t.join(QLatin1Char('\n'));
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        // Before each case: main teacher T5 and a teacher row of T1 with a
        // pupil on each class subject, and an orphan pupil row for the purge.
        ExecSql(QStringLiteral("DELETE FROM MATIERES_CLASSES_PROFS_ELEVES"));
        ExecSql(QStringLiteral("DELETE FROM MATIERES_CLASSES_PROFS"));
        int ligne = 700000;
        // The order of a QHash is not fixed, so either subject may get row 700001. This does not
        // matter, since states are compared only within one case.
        for (int id : mc) {
            ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = %1 WHERE MATIERESCLASSEID = %2")
                        .arg(T(5))
                        .arg(id));
            ExecSql(QStringLiteral(
                        "INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, "
                        "PROFESSEUR_ID) VALUES (%1, %2, %3)")
                        .arg(++ligne)
                        .arg(id)
                        .arg(T(1)));
            // Uses ligne as just incremented, which ties the pupil to the teacher row inserted
            // above.
            ExecSql(
                QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) "
                               "VALUES (%1, %2)")
                    .arg(ligne)
                    .arg(eleves1.first()));
        }
        ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) "
                               "VALUES (777777, %1)")
                    .arg(eleves1.first()));
        // Both snapshots are taken after the reset and before the export, so they hold the seeded
        // state.
        const QString avant = toutLEtat();
        const QString avantEnPanne = etat(mc.value(QLatin1String(c.codeEnPanne)));

        TOptionsExportAttributions options;
        int grillesEcrites = 0;
        // Counts before deciding whether to throw, so the call that fails is included in the
        // total.
        options.apresGrille = [&](const QString &classe, const QString &) {
            ++grillesEcrites;
            if (classe != QLatin1String(c.codeEnPanne))
                return;
            if (c.inattendue)
                throw std::runtime_error("panne inattendue");
            throw Exception(QStringLiteral("panne simulée"));
        };
        if (c.inattendue) {
            // The exception ends the call without a result, so the check is on the whole database,
            // not just on the failing code.
            EXPECT_THROW(ExporteAttributions(*ecole, options), std::runtime_error);
            EXPECT_EQ(toutLEtat(), avant);
            continue;
        }
        const TResultatExportAttributions r = ExporteAttributions(*ecole, options);
        EXPECT_EQ(grillesEcrites, 2) << "both class codes were written before the outcome";
        EXPECT_EQ(r.echecs, QStringList{QLatin1String(c.codeEnPanne) + QStringLiteral(" : panne simulée")});
        EXPECT_EQ(r.exportees, 1);
        EXPECT_EQ(etat(mc.value(QLatin1String(c.codeEnPanne))), avantEnPanne);
        // Confirms that the state compared above really held T5 and T1's pupil, so the equality
        // cannot come from two empty states.
        EXPECT_EQ(avantEnPanne, QString::number(T(5)) + QLatin1Char('|') + Liste(T(1), {eleves1.first()}));
        const QString autre =
            QLatin1String(c.codeEnPanne) == QLatin1String("1G") ? QStringLiteral("2G") : QStringLiteral("1G");
        // T5 must have been cleared. In common core, two teachers leave no main one, whereas the
        // grid subject of the previous test kept its first teacher.
        EXPECT_TRUE(Prof(mc.value(autre)).isNull() || Prof(mc.value(autre)).toInt() == 0)
            << "two teachers: none main";
        EXPECT_EQ(Partage(mc.value(autre)).size(), 2) << "T3 and T4 rows written";
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_PROFS_ELEVES WHERE "
                                            "MATIERESCLASSESPROF_ID = 777777"))
                      .toInt(),
                  0)
            << "the purge kept";
    }
}

} // namespace
