/*
 * Builds on YearDb, which supplies the school, its year and helpers such as AddPupil and AddStudy,
 * and adds helpers that write class subjects, catalogue subjects, shared teachers and pupils with
 * choices straight into the tables. The identifiers of subjects, class subjects and pupils are
 * returned, so a test can chain rows: a subject, a class subject that uses it, then a teacher
 * shared on that class subject. The rows bypass any object already loaded, so a test inserts first
 * and loads afterwards.
 */
#pragma once

#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/tests/year/YearFixture.h"
#include "organisation/OrganisationSchema.h"

// Passed by address to the YearDb constructor; inline, because several test sources may include
// this header.
inline void RegisterChecksSchemas()
{
    RegisterEvaluationSchema();
    RegisterOrganisationSchema();
}

// The fixture school with rows a test adds to make a check fail or pass.
class ChecksDb : public YearDb
{
protected:
    // The year goes both to the fixture and to the global, so code that reads GlobalParams.ANNEE
    // works on the same year as the rows inserted with kYear.
    ChecksDb() : YearDb({60, 0, kYear}, &RegisterChecksSchemas) { GlobalParams.ANNEE = kYear; }

    // The fixture's subjects, by their place in its catalogue.
    enum Sujet {
        // These are positions in school.subjectIds, not database identifiers; SubjectId turns one
        // into the other. A change in the order of that catalogue changes what each name selects.
        Mathematique = 1,
        CoursPhilosophiques = 12,
        ReligionCatholique = 13,
        Morale = 14,
        LangueModerneI = 18,
        Neerlandais = 19,
        Anglais = 20,
    };
    int SubjectId(Sujet s) const { return school.subjectIds.at(s); }
    int TeacherId() const { return school.teacherIds.at(0); }

    struct ClassSubject
    {
        // To be set by the caller: unlike parent and prof, 0 is written as it stands and not as
        // NULL.
        int matiere = 0;
        QString classe;
        QString grille;
        int parent = 0; // parent class subject; 0 for a root
        int prof = 0;   // 0 for none
        QString typeMatiere = QStringLiteral("0");
        int annee = kYear;
        bool formationCommune = false;
    };

    // The callers use 0 for no reference. The column must then be NULL, since 0 would be stored as
    // an identifier.
    static void IntOrNull(TQuery &q, const char *name, int v)
    {
        if (v)
            q.ParamByName(QLatin1String(name)).SetAsInteger(v);
        else
            q.ParamByName(QLatin1String(name)).Clear();
    }

    static int AddClassSubject(const ClassSubject &c)
    {
        const int id = DataModule1->NextCounter(QStringLiteral("MATIERES_CLASSES"));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, PROFID, TYPE_MATIERE, SEUIL, "
            "ROOT_MATIERECLASSE, TYPE_DIVISION, POS, FLG_FORMATION_COMMUNE, CODEETUDE, CODEGRILLE, "
            "ANNEESCOLAIRE) "
            "VALUES (:iId, :iMatiere, :iProf, :sType, 10, :iRoot, 0, :iPos, :iFc, :sClasse, :sGrille, "
            ":iAnnee)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(c.matiere);
        IntOrNull(q, "iProf", c.prof);
        q.ParamByName(QStringLiteral("sType")).SetAsString(c.typeMatiere);
        // A parent has to be added before its children, because the identifier returned for it
        // goes in here.
        IntOrNull(q, "iRoot", c.parent);
        // The new identifier doubles as the position, so class subjects are placed in the order
        // they were added.
        q.ParamByName(QStringLiteral("iPos")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iFc")).SetAsInteger(c.formationCommune ? 1 : 0);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(c.classe);
        q.ParamByName(QStringLiteral("sGrille")).SetAsString(c.grille);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(c.annee);
        q.ExecSQL();
        return id;
    }

    // A subject of the catalogue; returns its identifier.
    static int AddSubject(const QString &libelle, const QString &type, const QString &lien = QString(),
                          int codeOfficiel = 0)
    {
        const int id = DataModule1->NextCounter(QStringLiteral("MATIERES"));
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, LIBELLE_COURT, TYPE_MATIERE, "
                           "CODE_LIEN, TYPE_SOUSMATIERE, CODE_OFFICIEL) VALUES (:iId, :sLib, :sLib, :sType, "
                           ":sLien, '0', :iCode)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        // One named parameter fills both the official and the short label.
        q.ParamByName(QStringLiteral("sLib")).SetAsString(libelle);
        q.ParamByName(QStringLiteral("sType")).SetAsString(type);
        q.ParamByName(QStringLiteral("sLien")).SetAsString(lien);
        q.ParamByName(QStringLiteral("iCode")).SetAsInteger(codeOfficiel);
        q.ExecSQL();
        return id;
    }

    // A teacher entry of a class subject, restricted to the pupils given.
    static void AddSharedTeacher(int classSubject, int prof, const QList<int> &pupils)
    {
        // The counter has its own name, different from the table's.
        const int id = DataModule1->NextCounter(QStringLiteral("MATIERESCLASSESPROF"));
        Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, "
                            "PROFESSEUR_ID) VALUES (%1, %2, %3)")
                 .arg(id)
                 .arg(classSubject)
                 .arg(prof));
        // An empty list writes no pupil rows, only the teacher entry.
        for (int pupil : pupils)
            Exec(
                QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) "
                               "VALUES (%1, %2)")
                    .arg(id)
                    .arg(pupil));
    }

    // A pupil of the year in that class, with his optional choices.
    static int AddChoosingPupil(const QString &nom, const QString &classe, const QString &grille,
                                const QString &religion, const QString &langue,
                                const QString &sexe = QStringLiteral("M"), const QString &langue2 = QString())
    {
        const int id = AddPupil(nom, QStringLiteral("Jo"), QString(), sexe);
        Etude e;
        e.classe = classe;
        e.grille = grille;
        const int etude = AddStudy(id, e);
        // The study is created with its class and grid; the choices are then written on its row,
        // found by the study's identifier. The method returns the pupil's identifier, not the
        // study's.
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("UPDATE ETUDES SET CODE_RELIGION = :sR, CODE_LANGUE = :sL, CODE_LANGUE_2 = :sL2 "
                           "WHERE ETUDE_ID = :iId"));
        q.ParamByName(QStringLiteral("sR")).SetAsString(religion);
        q.ParamByName(QStringLiteral("sL")).SetAsString(langue);
        // No second language is stored as NULL rather than as empty text.
        if (langue2.isEmpty())
            q.ParamByName(QStringLiteral("sL2")).Clear();
        else
            q.ParamByName(QStringLiteral("sL2")).SetAsString(langue2);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(etude);
        q.ExecSQL();
        return id;
    }

    // Keeps the order of the lines. The comparison is case-sensitive, and an empty prefix keeps
    // them all.
    static QStringList Starting(const QStringList &lines, const QString &prefix)
    {
        QStringList out;
        for (const QString &l : lines)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }
};
