/*
 * Sets up a test database with a small school, a fixed clock and a priced meal catalogue, and
 * gives tests the means to load the school and read stored meals back. The constructor saves the
 * global parameters, registers the schemas, creates the data module and only then fills it; the
 * destructor restores the parameters and the clock. Tests derive from the fixture, load the year
 * with LoadYear, pick pupils from it and compare what Stored reads with plain SQL, so the classes
 * under test do not vouch for themselves.
 */
#pragma once

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

// One stored meal row, read back with its own statement.
struct StoredMeal
{
    int id = 0, eleveId = 0, personnelId = 0, typeId = 0, borneId = 0, typeRepasPris = 0, annee = 0, idLmv = 0;
    Currency cout;
    bool pris = false, reservation = false, facturer = false;
    QString machine, codeUser, machineReservation, importePar, version;
    TDateTime dateRepas, dateRepasPris, dateReservation;
    // Slot i holds column TYPE_SUPPLEMENT_(i + 1).
    std::array<int, 10> supplements{};
};

// The small demo school of 2024 with the meal and absence tables, the clock
// on 15 January 2025 and a catalogue whose every price differs from the
// others, so that a row's cost tells which column priced it.
class RepasAnneeDb : public ::testing::Test
{
protected:
    // Names the school year by its first calendar year, so the dates of January 2025 belong to it.
    static constexpr int kYear = 2024;

    // With withTypes false no catalogue item is stored and the four type members keep identifier
    // 0.
    explicit RepasAnneeDb(bool withTypes = true)
    {
        // Must come before any parameter is changed, since the destructor puts this copy back.
        savedParams = GlobalParams;
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        // Created after the four registrations and before the school fixture, which needs a
        // database to write to.
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kYear});
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        GlobalParams.FLG_TARIF = false;
        GlobalParams.REGL_TARIF = 1;
        GlobalParams.MULTI_SCAN = false;
        GlobalParams.TABL_RESER = 0;
        GlobalParams.SCAN_REPA1 = 0;
        if (withTypes) {
            // Base prices lie far enough apart for the tariffs not to meet: 350 to 356, 280 to
            // 286, 40 to 46 and 20 to 26 cents.
            repas = AddType("Repas chaud", kTypeRepasRepas, 0, 350);
            sandwich = AddType("Sandwich", kTypeRepasSandwich, 0, 280);
            crudites = AddType("Crudités", kTypeRepasSandwich, 1, 40);
            sauce = AddType("Sauce", kTypeRepasSandwich, 2, 20);
        }
    }
    // Parameters and clock are global to the process, so without this they would leak into the
    // next test.
    ~RepasAnneeDb() override
    {
        GlobalParams = savedParams;
        Clock::Reset();
    }

    static TDateTime Day(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }

    // A catalogue item as the test knows it.
    struct TypeFixture
    {
        int id = 0;
        Currency montant;
        // Seven slots so that the index is the tariff number; slot 0 is not filled.
        Currency tarif[7]; // TARIF_1 to TARIF_6 at their number
    };

    // A catalogue item through the catalogue; its tariffs follow from its
    // base price in cents (TARIF_n = base + n cents), FLG_CPAS as asked.
    static TypeFixture AddType(const char *libelle, int typeRepas, int typeSupplement, int centimes,
                               bool cpas = false)
    {
        TTypesRepas types;
        auto *t = new TTypeRepas;
        t->LIBELLE = QString::fromUtf8(libelle);
        t->TYPE_REPAS = std::uint8_t(typeRepas);
        t->TYPE_SUPPLEMENT = std::uint8_t(typeSupplement);
        t->MONTANT = Cents(centimes);
        // Pointers let the loop below fill six separate fields. This array counts from 0 and the
        // fixture's from 1: for a base of 280 cents, n = 3 sets TARIF_3 and f.tarif[3] to 2.83.
        Currency *tarifs[] = {&t->TARIF_1, &t->TARIF_2, &t->TARIF_3, &t->TARIF_4, &t->TARIF_5, &t->TARIF_6};
        TypeFixture f;
        f.montant = t->MONTANT;
        for (int n = 1; n <= 6; ++n)
            *tarifs[n - 1] = f.tarif[n] = Cents(centimes + n);
        t->FLG_CPAS = cpas;
        types.Add(t);
        types.Save();
        // Taken after Save and before the local catalogue goes out of scope.
        f.id = t->Id;
        return f;
    }

    // Goes through a text with two decimals, so that the binary rounding of the division does not
    // reach the amount: 350 gives "3.50" and -5 gives "-0.05".
    static Currency Cents(int c) { return Currency::FromString(QString::number(c / 100.0, 'f', 2)); }

    static std::unique_ptr<TEcole> LoadYear()
    {
        auto e = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt,
                                          false);
        e->CodeUtilisateur = QStringLiteral("SECR");
        return e;
    }

    // A present pupil of the year, not the boarder, whose class code starts
    // with the letter ('M', 'P'), or with a digit (a secondary class) for '1'.
    TEleve *PupilOfClass(TEcole &ecole, char first) const
    {
        // Returns the first match in the order of studentIds, or null if there is none, which
        // callers have to check. The pupil belongs to the school passed in.
        for (int id : school.studentIds) {
            TEleve *e = ecole.GetEleveById(id);
            // The empty code is ruled out here because at(0) below needs at least one character.
            if (!e || e->FlgSortie || id == school.boarderId || e->CLASSE_CODE.isEmpty())
                continue;
            const QChar c = e->CLASSE_CODE.at(0);
            // '1' stands for any digit, so a class code starting with 3 matches too; other letters
            // must match exactly.
            if (first == '1' ? c.isDigit() : c == QLatin1Char(first))
                return e;
        }
        return nullptr;
    }

    // The person's rows of that day, by identifier.
    static QList<StoredMeal> Stored(bool staff, int personId, TDateTime day)
    {
        TQuery q(DataModule1->DBItm);
        // Only the column name is put into the text, chosen from two constants; the person and the
        // day are bound as parameters.
        q.SQL().Add(QStringLiteral("SELECT * FROM REPAS_ELEVE WHERE %1 = :iId AND DATE_REPAS = :dJour "
                                   "ORDER BY REPAS_ELEVE_ID")
                        .arg(staff ? QStringLiteral("PERSONNEL_ID") : QStringLiteral("ELEVE_ID")));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(personId);
        // The time is cut off, so a caller may pass any moment of the day.
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(day));
        q.Open();
        QList<StoredMeal> rows;
        for (; !q.Eof(); q.Next()) {
            auto f = [&q](const char *name) -> TField & { return q.FieldByName(QLatin1String(name)); };
            StoredMeal m;
            m.id = f("REPAS_ELEVE_ID").AsInteger();
            m.eleveId = f("ELEVE_ID").AsInteger();
            m.personnelId = f("PERSONNEL_ID").AsInteger();
            m.typeId = f("REPAS_TYPE_ID").AsInteger();
            m.borneId = f("BORNE_ID").AsInteger();
            m.typeRepasPris = f("TYPE_REPAS_PRIS").AsInteger();
            m.annee = f("ANNEE_SCOLAIRE").AsInteger();
            m.idLmv = f("ID_LMV").AsInteger();
            m.cout = f("COUT").AsCurrency();
            // A flag is true only for the value 1.
            m.pris = f("FLG_REPAS_PRIS").AsInteger() == 1;
            m.reservation = f("FLG_RESERVATION").AsInteger() == 1;
            m.facturer = f("FLG_FACTURER").AsInteger() == 1;
            m.machine = f("MACHINE_PRIS").AsString();
            m.codeUser = f("CODE_USER").AsString();
            m.machineReservation = f("MACHINE_RESERVATION").AsString();
            m.importePar = f("IMPORTER_PAR").AsString();
            m.version = f("VERSION_QUIO").AsString();
            m.dateRepas = f("DATE_REPAS").AsDateTime();
            m.dateRepasPris = f("DATE_REPAS_PRIS").AsDateTime();
            m.dateReservation = f("DATE_RESERVATION").AsDateTime();
            for (int i = 0; i < 10; ++i)
                m.supplements[size_t(i)] =
                    q.FieldByName(QStringLiteral("TYPE_SUPPLEMENT_%1").arg(i + 1)).AsInteger();
            rows << m;
        }
        return rows;
    }

    // Counts the whole table, pupils and staff, whatever the day or year.
    static int CountRows()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE"));
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Declared first, so destroyed last among these members.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    TdmComposant module;
    ScriptedMessageResponder boxes; // a box no test expects fails the test
    TypeFixture repas, sandwich, crudites, sauce;
};
