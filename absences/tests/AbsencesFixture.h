#pragma once

#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "absences/DemoAbsences.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <memory>
#include <vector>

// The small demo school of 2024 with the absence tables, eight periods a day
// (ABS_AM_FIN 5, ABS_PM_DEB 6, thresholds 3 and 2) and the clock on
// 15 January 2025; a few justification models of the school.
class AbsencesDb : public ::testing::Test
{
protected:
    static constexpr int kYear = 2024;

    explicit AbsencesDb(SchoolFixtureOptions options = {60, 0, kYear}, void (*moreSchema)() = nullptr)
    {
        savedParams = GlobalParams;
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        if (moreSchema)
            moreSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture(options);
        SetParam("TOTPERIODE", QStringLiteral("8"));
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        medical = AddModel(QStringLiteral("Certificat médical"), 0, QStringLiteral("M"), true);
        excuse = AddModel(QStringLiteral("Mot des parents"), 1, QStringLiteral("E"), true);
        refused = AddModel(QStringLiteral("Motif refusé"), 0, QStringLiteral("X"), false);
        info = AddModel(QStringLiteral("Sortie pédagogique"), 2, QStringLiteral("S"), true);
    }
    ~AbsencesDb() override
    {
        GlobalParams = savedParams;
        QSettings().remove(QStringLiteral("Deploiement"));
        Clock::Reset();
    }

    static TDateTime Day(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }

    static void SetParam(const char *code, const QString &value)
    {
        DataModule1->SetParameter(QLatin1String(code), value);
    }

    // A model through the collection, as the models' window saves it.
    static int AddModel(const QString &libelle, int type, const QString &code, bool valide)
    {
        TModeleJustificatifs models;
        auto *m = new TModeleJustificatif;
        m->Libelle = libelle;
        m->Type = type;
        m->Code = code;
        m->Valide = valide;
        models.Add(m);
        models.Save();
        return m->Id;
    }

    static int AddJustification(int modelId, int number = 0)
    {
        const int id = DataModule1->NextCounter(QStringLiteral("JUSTIFICATIFS"));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, "
                                   "VALIDE) VALUES (:iId, :iModele, :iNum, 'SECR', 1)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modelId);
        q.ParamByName(QStringLiteral("iNum")).SetAsInteger(number);
        q.ExecSQL();
        return id;
    }

    // The periods of one day, each with its kind and justification (0: none).
    static void AddPeriods(int eleveId, TDateTime day, const std::vector<int> &periods, int kind,
                           int justification = 0)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID) "
                                   "VALUES (:iEleve, :dJour, :iHeure, :iType, :iJustif)"));
        for (int p : periods) {
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
            q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(day);
            q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(p);
            q.ParamByName(QStringLiteral("iType")).SetAsInteger(kind);
            if (justification)
                q.ParamByName(QStringLiteral("iJustif")).SetAsInteger(justification);
            else
                q.ParamByName(QStringLiteral("iJustif")).Clear();
            q.ExecSQL();
        }
    }

    // The register's rules as the pupil's year gives them, without holidays.
    static TReglesAbsences Rules()
    {
        TReglesAbsences r;
        r.periodes = 8;
        r.finMatin = 5;
        r.debutApresMidi = 6;
        r.seuilMatin = 3;
        r.seuilApresMidi = 2;
        return r;
    }

    static std::unique_ptr<TEcole> LoadYear()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt,
                                        false);
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    TdmComposant module;
    ScriptedMessageResponder boxes; // a box no test expects fails the test
    int medical = 0, excuse = 0, refused = 0, info = 0;

    // The tables' shorthand for a justification model: 0 none, -1 medical,
    // -2 excuse, -3 refused, -4 information.
    int ModelOf(int code) const
    {
        switch (code) {
        case -1:
            return medical;
        case -2:
            return excuse;
        case -3:
            return refused;
        case -4:
            return info;
        }
        return 0;
    }
};

// The same school with the demo's month of absences (DemoAbsences.h) of its
// pupils: every kind of mark, entries, exits and lunch-time marks.
class AbsencesMoisDb : public AbsencesDb
{
protected:
    AbsencesMoisDb()
    {
        mois = BuildDemoAbsences(DebutMoisDemoAbsences(kYear), FinMoisDemoAbsences(kYear), school.studentIds);
    }
    TDemoAbsencesResult mois;
};
