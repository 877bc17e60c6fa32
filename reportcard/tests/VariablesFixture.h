/*
 * Builds, for one test at a time, a seeded database, a loaded school year and one pupil's report
 * card, then checks a list of name=value variables against a stored text file. A test writes its
 * extra rows first, calls Prepare, which ends in Charge, then fills grades on the loaded card and
 * compares the resulting list. The pupil, class code and grid found by Prepare are kept for later
 * calls to Charge. Global parameters and the clock are process-wide, so the constructor sets them
 * and the destructor puts them back.
 */
#pragma once

// A pupil of the small demo school of 2024 with one report card of a model
// the test chooses, its lines written in memory; the clock on 20 May 2025
// (the third period of three). The variable lists are compared with the
// files of golden/, sorted, a value's CR and LF written \r and \n.

#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <memory>
#include <vector>

class VariablesFixture : public ::testing::Test
{
protected:
    static constexpr int kAnnee = 2024;

    // The globals are copied in the initializer list, before the body changes any of them. In the
    // body, the schemas are registered before the data module is created, and the school is filled
    // only once that module exists.
    VariablesFixture() : sauve(GlobalParams)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterAbsencesSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 40, .year = kAnnee});
        // The stored parameter and the global field both get 8, so code reading either one sees
        // the same total.
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        GlobalParams.TOTPERIODE = 8;
        GlobalParams.ABS_AM_FIN = 5;
        GlobalParams.ABS_PM_DEB = 6;
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 5, 20, 10, 0, 0));
        GlobalParams.ANNEE = kAnnee;
        GlobalParams.SRCINFELEV = QStringLiteral("QUIO");
        GlobalParams.IMP_TITUL = false;
        GlobalParams.COTE_EDU = 0;
        GlobalParams.POURC_PRT = 0;
        GlobalParams.FORCE_PROF = false;
        GlobalParams.FaseParticulier = false;
        GlobalParams.NomOfficielParticulier2 = false;
        GlobalParams.MODUL_MAX = 4;
    }
    ~VariablesFixture() override
    {
        // The school year goes first, while the test's globals and fixed clock still hold; env,
        // declared before ecole, outlives it in any case.
        ecole.reset();
        GlobalParams = sauve;
        // QSettings can persist beyond the process, so a group left by one test would reach the
        // next. Removing the key removes its children too.
        QSettings().remove(QStringLiteral("Deploiement"));
        Clock::Reset();
    }

    // The first pupil present in that class code (sub-class A).
    int EleveDe(const QString &classe) const
    {
        // MIN makes the choice repeatable. With no matching row it yields NULL, which toInt turns
        // into 0, the value Prepare refuses.
        return FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                         "CLASSE_CODE = '%2' AND SOUS_CLASSE = 'A' AND DATE_SORTIE IS NULL")
                              .arg(kAnnee)
                              .arg(classe))
            .toInt();
    }
    QString GrilleDe(int eleveId) const
    {
        return FirstValue(QStringLiteral("SELECT GRILLE_CODE FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                              .arg(eleveId)
                              .arg(kAnnee))
            .toString();
    }

    // The model, the grid's class subjects and the pupil's card; the year is
    // read after everything the test wrote.
    void Prepare(const QString &classe, const BulletinsBuilder::Modele &modele,
                 const QList<BulletinsBuilder::Matiere> &matieres, const QList<int> &typesMatiereClasse,
                 bool dejaInseres = false)
    {
        eleveId = EleveDe(classe);
        ASSERT_GT(eleveId, 0);
        classeCode = classe;
        grille = GrilleDe(eleveId);
        QList<BulletinsBuilder::MatiereClasse> lignes;
        for (int i = 0; i < matieres.size(); ++i) {
            if (!dejaInseres)
                BulletinsBuilder::InsereMatiere(matieres.at(i));
            // The class subject reuses the subject's id, which lets Ligne and Cotes be called with
            // the subject id. Subjects 12 and 15, for example, give lines starting 12, 12, 1 and
            // 15, 15, 2.
            lignes.append({matieres.at(i).id, matieres.at(i).id, i + 1, typesMatiereClasse.at(i), 0, 0, false});
        }
        BulletinsBuilder::InsereMatieresClasse(classe, grille, kAnnee, lignes);
        if (!dejaInseres)
            BulletinsBuilder::InsereModele(modele);
        Charge(modele.id);
    }

    // Can be called again after Prepare to reload the year with another model, since it relies on
    // the eleveId, classeCode and grille already found. Pointers taken from the earlier load must
    // not be used afterwards.
    void Charge(int modeleId)
    {
        carte = nullptr;
        eleve = nullptr;
        // Without this reset, the assignment below would construct the new year while the old one
        // was still alive.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt,
                                         false);
        eleve = ecole->GetEleveById(eleveId);
        ASSERT_NE(eleve, nullptr);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        // The definitions for this class and grid are made from the model and saved before the
        // card is created.
        definitions->CreeDepuisModele(classeCode, grille, ecole->GetModelesBulletins()->FindById(modeleId));
        ASSERT_TRUE(definitions->Save());
        carte = eleve->CreeBulletin();
        ASSERT_NE(carte, nullptr);
    }

    TBulletinElevePeriode *Periode(int numero) const { return carte->GetPeriodes()->GetByNum(numero); }
    TBulletinEleveMatiere *Ligne(int periode, int matiere) const
    {
        return Periode(periode)->GetMatieres()->GetByMatiereClasseId(matiere);
    }
    // The subject's grades of periods 1, 2, 3... ("" none).
    void Cotes(int matiere, const QStringList &cotes) const
    {
        // Period numbers start at 1, so "12", "", "15" sets periods 1 and 3 and empties period 2.
        // Periods beyond the list keep their grade.
        for (int i = 0; i < cotes.size(); ++i)
            Ligne(i + 1, matiere)->COTE = cotes.at(i);
    }

    // The pupil's study row and grid, written before the year is read.
    void Sql(const QString &sql) const { ExecSql(sql); }

    // A justification model through its collection, and marks of one day.
    static int ModeleJustificatif(const QString &libelle, const QString &code, bool valide)
    {
        TModeleJustificatifs modeles;
        auto *m = new TModeleJustificatif;
        m->Libelle = libelle;
        m->Code = code;
        m->Valide = valide;
        modeles.Add(m);
        modeles.Save();
        // The id is read after Save and while the local collection still exists.
        return m->Id;
    }
    // The pupil is passed in, so marks can be written before Prepare has chosen one. One
    // justification row serves all the hours: hours 1, 2, 3 with a nonzero modele give one
    // JUSTIFICATIFS row and three ABSENCES rows. A modele of 0 gives unjustified marks.
    static void Absences(int eleveId, TDateTime jour, const std::vector<int> &heures, int type, int modele)
    {
        int justificatif = 0;
        if (modele) {
            justificatif = DataModule1->NextCounter(QStringLiteral("JUSTIFICATIFS"));
            TQueryInternal j;
            j.SQL().Add(QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, "
                                       "VALIDE) VALUES (:iId, :iModele, 0, 'SECR', 1)"));
            j.ParamByName(QStringLiteral("iId")).SetAsInteger(justificatif);
            j.ParamByName(QStringLiteral("iModele")).SetAsInteger(modele);
            j.ExecSQL();
        }
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID) "
                                   "VALUES (:iEleve, :dJour, :iHeure, :iType, :iJustif)"));
        for (int h : heures) {
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
            q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
            q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(h);
            q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
            if (justificatif)
                q.ParamByName(QStringLiteral("iJustif")).SetAsInteger(justificatif);
            else
                q.ParamByName(QStringLiteral("iJustif")).Clear();
            // The same query runs once per hour with its parameters bound again; Clear stores NULL
            // in JUSTIF_ID.
            q.ExecSQL();
        }
    }

    // The list as the golden files hold it: one sorted line a variable.
    static QStringList Rendu(const QStringList &variables, const QRegularExpression &filtre = {})
    {
        QStringList lignes;
        for (QString l : variables) {
            // The filter sees only the text before the first equals sign, so a value cannot make a
            // line match. It is a search, not a full match, unless the pattern has anchors; an
            // empty pattern keeps every line.
            const QString nom = l.section(QLatin1Char('='), 0, 0);
            if (!filtre.pattern().isEmpty() && !filtre.match(nom).hasMatch())
                continue;
            l.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            lignes << l;
        }
        lignes.sort();
        return lignes;
    }
    static QStringList Attendu(const char *fichier)
    {
        const QString dossier = QStringLiteral(QUIO_ROOT_DIR "/reportcard/tests") + QStringLiteral("/golden/");
        QFile f(dossier + QString::fromLatin1(fichier));
        // ASSERT_TRUE cannot be used in a function that returns a value. If the file does not
        // open, the test is marked failed and the expected list comes back empty.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << fichier;
        QStringList lignes;
        // The file is read without newline translation, so its lines must end in a bare LF. Empty
        // lines, such as the one after the final LF, are dropped.
        for (const QString &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!l.isEmpty())
                lignes << l;
        lignes.sort();
        return lignes;
    }
    // Both lists, with the lines that only one of them holds.
    static void CompareAuFichier(const QStringList &variables, const char *fichier,
                                 const QRegularExpression &filtre = {})
    {
        const QStringList obtenu = Rendu(variables, filtre);
        const QStringList attendu = Attendu(fichier);
        QStringList manquantes, enTrop;
        for (const QString &l : attendu)
            if (!obtenu.contains(l))
                manquantes << l;
        for (const QString &l : obtenu)
            if (!attendu.contains(l))
                enTrop << l;
        EXPECT_TRUE(manquantes.isEmpty() && enTrop.isEmpty())
            << fichier << "\nmissing:\n  " << manquantes.join(QStringLiteral("\n  ")).toStdString()
            << "\nunexpected:\n  " << enTrop.join(QStringLiteral("\n  ")).toStdString();
    }

    TQuioGlobalParams sauve;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // Both pointers are borrowed: the fixture never deletes them, and Charge clears them before it
    // drops the year they came from.
    TEleve *eleve = nullptr;
    TBulletinEleve *carte = nullptr;
    int eleveId = 0;
    QString classeCode, grille;
};
