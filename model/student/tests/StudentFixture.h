#pragma once

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "model/student/StudentSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>
#include <memory>

// A fresh database with the student tables, installed as DataModule1.
class StudentDb : public ::testing::Test
{
protected:
    StudentDb()
    {
        RegisterStudentSchema();
        env = std::make_unique<TestDataModule>();
    }
    ~StudentDb() override { Clock::Reset(); }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    // The single value of a one-row select; an invalid variant for NULL.
    static QVariant Scalar(const QString &sql)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.Open();
        EXPECT_EQ(q.RecordCount(), 1) << sql.toStdString();
        return q.Fields(0).IsNull() ? QVariant() : q.Fields(0).Value();
    }

    std::unique_ptr<TestDataModule> env;
};

inline TDateTime Day(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}
