#pragma once

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/tests/TestCases.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QVariant>

namespace mealscatalogue {
struct SchemaFirst
{
    SchemaFirst() { RegisterMealsSchema(); }
};
} // namespace mealscatalogue

// The school year of the tests, and a Monday of it.
inline constexpr int kMealsAnnee = 2024;
inline const TDateTime kMealsJour = TDateTime::EncodeDate(2025, 1, 13);

// A fresh database with the meal tables, no school; the settings and the
// clock put back after.
class MealsCatalogueDb : private mealscatalogue::SchemaFirst, public ::testing::Test
{
protected:
    MealsCatalogueDb() { Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 30, 0)); }
    ~MealsCatalogueDb() override
    {
        GlobalParams = m_params;
        Clock::Reset();
    }

    static Currency Cents(int cents) { return Currency::FromRaw(std::int64_t(cents) * 100); }
    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    static QVariant Scalar(const QString &sql) { return FirstValue(sql); }
    static int Int(const QString &sql) { return FirstValue(sql).toInt(); }

    // A catalogue item added to `types` (not saved).
    static TTypeRepas *NewType(TTypesRepas &types, const char *libelle, int typeRepas, int centimes,
                               int typeSupplement = 0)
    {
        auto *t = new TTypeRepas;
        t->LIBELLE = QString::fromUtf8(libelle);
        t->TYPE_REPAS = std::uint8_t(typeRepas);
        t->TYPE_SUPPLEMENT = std::uint8_t(typeSupplement);
        t->MONTANT = Cents(centimes);
        types.Add(t);
        return t;
    }

    TestDataModule env;

private:
    TQuioGlobalParams m_params = GlobalParams;
};
