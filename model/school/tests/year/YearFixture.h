/*
 * Gives the year tests a small school in a database, with helpers that write further rows and load
 * the outcome as a TEcole. The constructor registers the schema, creates the data module, builds
 * the school and then copies the global records; the destructor puts these copies back, so a test
 * may change them freely. Rows go in through bound queries, AddStudy taking its values from an
 * Etude whose unset members become NULL. Load builds the year from the database, and ClassOf and
 * AddStudySameClass read a pupil's class back from it. The helpers are static and several reach
 * the database through the global DataModule1, so they need a live fixture.
 */
#pragma once

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <memory>
#include <optional>

// The pupils' identifiers, 0 for a missing pupil.
inline QList<int> Ids(const QList<TEleve *> &eleves)
{
    // The result has the length and order of the input, so a null entry shows in its place: pupils
    // 12, null and 7 give 12, 0, 7.
    QList<int> ids;
    for (const TEleve *e : eleves)
        ids << (e ? e->ELEVE_ID : 0);
    return ids;
}

inline TDateTime Day(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// One study row written by a test, beside the fixture's.
struct Etude
{
    int year = 2024;
    QString classe;
    QString grille;
    QString sousClasse = QStringLiteral("A");
    QString site = QStringLiteral("CENTRE");
    // Does not follow year: a test that sets only year to 2023 still writes an enrolment of 26
    // August 2024.
    TDateTime inscription = Day(2024, 8, 26);
    // A date left at zero is written as NULL, so a default study has no exit date and counts as
    // open.
    TDateTime insClasse;
    TDateTime sortie;
    QString temporaire;
    QString forme;
    QString phase;
    TDateTime integration;
    QString classeDaspa, sousClasseDaspa, grilleDaspa, siteDaspa;
    // Optional so that a stored 0 stays distinct from NULL, which AddStudy writes when nothing is
    // set.
    std::optional<int> fondamental;
};

// The small school of the fixture, for the year 2024, in a fresh database.
class YearDb : public ::testing::Test
{
protected:
    static constexpr int kYear = 2024;

    // `moreSchema` registers the modules of later libraries that a test uses.
    explicit YearDb(SchoolFixtureOptions options = {60, 0, kYear}, void (*moreSchema)() = nullptr)
    {
        // Both registrations come before the data module is constructed, and the school is built
        // last because it needs the database in place.
        RegisterDemoSchema();
        if (moreSchema)
            moreSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture(options);
        // Copied after the school is built, so the destructor returns to the values that held at
        // that point, not to those before the fixture.
        savedParams = GlobalParams;
        savedVar = GlobalVar;
        savedUser = CurrentUser;
    }
    ~YearDb() override
    {
        // This runs while env is still alive, since members are destroyed only after the
        // destructor's body.
        GlobalParams = savedParams;
        GlobalVar = savedVar;
        CurrentUser = savedUser;
        // QSettings outlives the process, so a key left here would reach later tests and later
        // runs.
        QSettings().remove(QStringLiteral("Deploiement"));
        Clock::Reset();
    }

    // The text is executed as it stands: a value placed in it must have its apostrophes doubled by
    // the caller.
    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    static QVariant Scalar(const QString &sql) { return FirstValue(sql); }

    static void SetParam(const char *code, const QString &value)
    {
        DataModule1->SetParameter(QLatin1String(code), value);
    }

    // A new pupil of the ELEVES table; returns its identifier.
    static int AddPupil(const QString &nom, const QString &prenom, const QString &matricule = QString(),
                        const QString &sexe = QStringLiteral("M"), const QString &niss = QString(),
                        const QString &ctiId = QString())
    {
        // The counter supplies the identifier, so two pupils with the same name and number are
        // still two files.
        const int id = DataModule1->NextCounter(QStringLiteral("ELEVES"));
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM, MATRICULE, SEXE_TYPE, NISS, CTI_ID) "
                           "VALUES (:iId, :sNom, :sPrenom, :sMatricule, :sSexe, :sNiss, :sCti)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("sNom")).SetAsString(nom);
        q.ParamByName(QStringLiteral("sPrenom")).SetAsString(prenom);
        // Only a null string becomes NULL here; an empty but non-null one is passed on as text.
        // AddStudy differs: there both become NULL.
        auto textOrNull = [&q](const char *name, const QString &v) {
            if (v.isNull())
                q.ParamByName(QLatin1String(name)).Clear();
            else
                q.ParamByName(QLatin1String(name)).SetAsString(v);
        };
        textOrNull("sMatricule", matricule);
        textOrNull("sSexe", sexe);
        textOrNull("sNiss", niss);
        textOrNull("sCti", ctiId);
        q.ExecSQL();
        return id;
    }

    // Writes the row; returns its ETUDE_ID.
    static int AddStudy(int eleveId, const Etude &e)
    {
        // The class and grid codes are not looked up first, so a test can write a study for a code
        // that has no CLASSE row.
        const int id = DataModule1->NextCounter(QStringLiteral("ETUDES"));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
            "CODE_IMPLANTATION, INSCRIPTION_DATE, DATE_INS_CLASSE, DATE_SORTIE, TEMPORAIRE, FORME, PHASE_SP, "
            "DATE_INTEGRATION, CLASSE_CODE_DASPA, SOUS_CLASSE_DASPA, GRILLE_CODE_DASPA, "
            "CODE_IMPLANTATION_DASPA, "
            "FLG_FONDAMENTAL) VALUES (:iId, :iEleve, :iAnnee, :sClasse, :sGrille, :sSous, :sSite, :dIns, "
            ":dInsClasse, :dSortie, :sTemp, :sForme, :sPhase, :dInteg, :sCD, :sSD, :sGD, :sID, :iFond)"));
        auto text = [&q](const char *name, const QString &v) {
            if (v.isEmpty())
                q.ParamByName(QLatin1String(name)).Clear();
            else
                q.ParamByName(QLatin1String(name)).SetAsString(v);
        };
        // Same rule as for the texts: the zero date stands for no date and is cleared, not stored
        // as a real day.
        auto date = [&q](const char *name, TDateTime v) {
            if (v.IsZero())
                q.ParamByName(QLatin1String(name)).Clear();
            else
                q.ParamByName(QLatin1String(name)).SetAsDateTime(v);
        };
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(e.year);
        text("sClasse", e.classe);
        text("sGrille", e.grille);
        text("sSous", e.sousClasse);
        text("sSite", e.site);
        date("dIns", e.inscription);
        date("dInsClasse", e.insClasse);
        date("dSortie", e.sortie);
        text("sTemp", e.temporaire);
        text("sForme", e.forme);
        text("sPhase", e.phase);
        date("dInteg", e.integration);
        text("sCD", e.classeDaspa);
        text("sSD", e.sousClasseDaspa);
        text("sGD", e.grilleDaspa);
        text("sID", e.siteDaspa);
        if (e.fondamental)
            q.ParamByName(QStringLiteral("iFond")).SetAsInteger(*e.fondamental);
        else
            q.ParamByName(QStringLiteral("iFond")).Clear();
        q.ExecSQL();
        return id;
    }

    // A class code with one grid, for the rows a test adds.
    static void AddClassCode(const QString &classe, const QString &grille, int type, int niveau,
                             const QString &optionGrp = QString(), int dfpc = 0)
    {
        // The class is inserted only if its code is absent, the grid on every call. Calling with
        // 3G/A and then 3G/B leaves one class and two grids, and the second call's type and niveau
        // are ignored.
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) "
                           "SELECT :sCode, '-', :sAnnee, :sNiveau, :iType WHERE NOT EXISTS "
                           "(SELECT 1 FROM CLASSE WHERE CLASSE_CODE = :sCode)"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(classe);
        // A niveau of 3 is stored as the text "3" in NIVEAU and as "3e année" in ANNEE.
        q.ParamByName(QStringLiteral("sAnnee")).SetAsString(QStringLiteral("%1e année").arg(niveau));
        q.ParamByName(QStringLiteral("sNiveau")).SetAsString(QString::number(niveau));
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
        q.ExecSQL();
        TQueryInternal g;
        g.SQL().Add(
            QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF, LIBELLE_OFFICIEL, "
                           "CODE_OPTION_GRP, FLG_DFPC_6TQ) VALUES (:sCode, :sGrille, :sDesc, :sLib, "
                           ":sOption, :iDfpc)"));
        g.ParamByName(QStringLiteral("sCode")).SetAsString(classe);
        g.ParamByName(QStringLiteral("sGrille")).SetAsString(grille);
        g.ParamByName(QStringLiteral("sDesc")).SetAsString(QStringLiteral("Grille ") + grille);
        g.ParamByName(QStringLiteral("sLib")).SetAsString(QStringLiteral("Libellé ") + grille);
        if (optionGrp.isEmpty())
            g.ParamByName(QStringLiteral("sOption")).Clear();
        else
            g.ParamByName(QStringLiteral("sOption")).SetAsString(optionGrp);
        g.ParamByName(QStringLiteral("iDfpc")).SetAsInteger(dfpc);
        g.ExecSQL();
    }

    // The year as the main window builds it.
    static std::unique_ptr<TEcole> Load(int year = kYear, bool anneePassee = false, bool parGrille = false,
                                        const QString &niveau = QStringLiteral("0"))
    {
        // Each call builds a new TEcole, owned by the caller.
        return std::make_unique<TEcole>(niveau, year, QString(), parGrille, TDateTime(), std::nullopt,
                                        anneePassee);
    }

    static const TClasse *ClassOf(const TEcole &ecole, int eleveId)
    {
        // Null means either that the pupil is not in this year or that he has no class in it.
        const TEleve *e = ecole.GetEleveById(eleveId);
        return e ? e->Classe : nullptr;
    }

    // The pupil enrolled in `year` (on 26 August) in the class `ecole` shows
    // him in: the same class the next year.
    static int AddStudySameClass(const TEcole &ecole, int eleveId, int year)
    {
        // The pupil must have a class in ecole, as the pointer is used directly. Only the class,
        // grid, sub-class and site are copied; the DASPA codes, forme and phase stay empty in the
        // new row.
        const TClasse *classe = ClassOf(ecole, eleveId);
        Etude e;
        e.year = year;
        e.classe = classe->ClasseCode;
        e.grille = classe->GrilleCode;
        e.sousClasse = classe->SousClasse;
        e.site = classe->CodeImplantation;
        e.inscription = Day(year, 8, 26);
        return AddStudy(eleveId, e);
    }

    // Declared first, hence destroyed last: the members below go away while the data module still
    // exists.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    TQuioGlobalVar savedVar;
    TUser savedUser;
    TdmComposant module;
    ScriptedMessageResponder boxes; // a box no test expects fails the test
};
