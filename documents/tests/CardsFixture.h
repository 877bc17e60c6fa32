/*
 * Gives each card test its own demo school: the constructor builds a database through
 * TestDataModule, fills it, points the global settings and the clock at the school year and loads
 * that year into a TEcole. Tests then change rows through Exec and its wrappers, or change pupils
 * in memory through Pupil and PresentPupil, and read the outcome back with Scalar, CardColumn and
 * LogCount. GlobalParams and Clock are shared by the whole program, so the destructor puts them
 * back. The last helpers search the items of a composed page, whose positions Tenths turns into
 * whole numbers that can be compared exactly.
 */
#pragma once

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/CardModel.h"
#include "documents/CardsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/report/PagePrinter.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <memory>

// The demo school of 2024-2025 with the card table and its default layout,
// the clock on 14 March 2025, the year loaded; readers of the composed
// pages in tenths of a millimetre.
class CardsDb : public ::testing::Test
{
protected:
    // A school year goes by the calendar year it starts in: 2024 is 2024-2025, so the clock set to
    // March 2025 falls within it.
    static constexpr int kYear = 2024;

    CardsDb()
    {
        // Saved before anything below can touch the settings, since the destructor writes this
        // copy back for the next test.
        savedParams = GlobalParams;
        RegisterDemoSchema();
        RegisterCardsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kYear});
        GlobalParams.ANNEE = school.year;
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 14, 10, 0, 0));
        // Loaded last, from the school just built; rows a test changes afterwards by SQL are not
        // expected in the objects loaded here.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt,
                                         false);
    }
    ~CardsDb() override
    {
        // The year goes first, while the data module, the settings and the clock it was loaded
        // under are still in place.
        ecole.reset();
        GlobalParams = savedParams;
        Clock::Reset();
    }

    static TDatabase &Db() { return *DataModule1->DBItm; }

    static void Exec(const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
    {
        TQuery q(&Db());
        q.SQL().Add(sql);
        // The variant's type picks the binding: an invalid one becomes NULL, an int and a byte
        // array keep their type, and the rest goes as text. So 33023 is bound as an integer but
        // "1" as a string.
        for (const auto &[name, value] : params) {
            if (!value.isValid())
                q.ParamByName(name).Clear();
            else if (value.typeId() == QMetaType::Int)
                q.ParamByName(name).SetAsInteger(value.toInt());
            else if (value.typeId() == QMetaType::QByteArray)
                q.ParamByName(name).SetAsBytes(value.toByteArray());
            else
                q.ParamByName(name).SetAsString(value.toString());
        }
        q.ExecSQL();
    }
    static QVariant Scalar(const QString &sql) { return FirstValue(sql); }
    static void SetParam(const char *code, const QString &value)
    {
        DataModule1->SetParameter(QLatin1String(code), value);
    }
    // One column of a CARTE row of the ordinary (0) or fundamental (1) layout.
    static QVariant CardColumn(const char *code, const char *column, int flag = 0)
    {
        // The two strings are filled in by one call and the number by a second, which takes the
        // remaining %3. They go into the SQL as they are, so pass plain literals.
        return Scalar(QStringLiteral("SELECT %1 FROM CARTE WHERE CODE = '%2' AND FLG_FONDAMENTAL = %3")
                          .arg(QLatin1String(column), QLatin1String(code))
                          .arg(flag));
    }
    static void SetCardColumn(const char *code, const char *column, const QVariant &value, int flag = 0)
    {
        // A parameter cannot stand for a column name, so that name is spliced into the text while
        // the values are bound.
        Exec(QStringLiteral("UPDATE CARTE SET %1 = :vValue WHERE CODE = :sCode AND FLG_FONDAMENTAL = :iFlg")
                 .arg(QLatin1String(column)),
             {{QStringLiteral("vValue"), value},
              {QStringLiteral("sCode"), QString::fromLatin1(code)},
              {QStringLiteral("iFlg"), flag}});
    }

    TEleve &Pupil(int id) const
    {
        // The TEleve belongs to ecole: what a test sets on it stays in memory for later calls and
        // is not written to the database here.
        TEleve *e = ecole->GetEleveById(id);
        if (!e)
            throw Exception(QStringLiteral("L'élève %1 manque à l'année.").arg(id));
        return *e;
    }
    // A present pupil with a matricule, of a secondary or fundamental class.
    TEleve &PresentPupil(bool fondamental, int skip = 0) const
    {
        // skip is tested last, so it counts down on matching pupils only: with skip 1 the first
        // match is passed over and the second returned.
        for (int id : school.studentIds) {
            TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && !e->MATRICULE.trimmed().isEmpty() && e->Classe &&
                e->Classe->IsFondamental() == fondamental && skip-- == 0)
                return *e;
        }
        throw Exception(QStringLiteral("Aucun élève présent de ce niveau."));
    }

    // The pupil's exit permission: its kind and the codes of SORTIE_ELEVE.
    void SetExit(int eleveId, int kind, const QStringList &codes = {})
    {
        Exec(QStringLiteral("UPDATE INFO_ELEVE SET TYPE_SORTIE_AUTO = :iKind WHERE ELEVE_ID = :iId"),
             {{QStringLiteral("iKind"), kind}, {QStringLiteral("iId"), eleveId}});
        for (const QString &code : codes) {
            // One number keys both new rows. The counter goes on over calls, so the first code of
            // a test gets 901 and a second pupil's codes cannot collide with it.
            const int type = ++exitTypes;
            Exec(QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) "
                                "VALUES (:iId, :sCode, :sCode, 2)"),
                 {{QStringLiteral("iId"), type}, {QStringLiteral("sCode"), code}});
            Exec(QStringLiteral("INSERT INTO SORTIE_ELEVE (SORTIE_ELEVE_ID, ELEVE_ID, TYPE_SORTIE_ID) "
                                "VALUES (:iId, :iEleve, :iType)"),
                 {{QStringLiteral("iId"), type}, {QStringLiteral("iEleve"), eleveId}, {QStringLiteral("iType"), type}});
        }
    }
    static QImage Plain(QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    static QByteArray Jpeg(const QImage &image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 100);
        return bytes;
    }
    static void SetPhoto(int eleveId, const QImage &photo)
    {
        Exec(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO) VALUES (:iId, :bPhoto)"),
             {{QStringLiteral("iId"), eleveId}, {QStringLiteral("bPhoto"), Jpeg(photo)}});
    }
    static int LogCount(int eleveId = 0)
    {
        // With no id the count covers all pupils; otherwise a second condition fills %1. The
        // doubled apostrophe is SQL's way to write one inside a literal.
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE NOM_DOCUMENT = 'Carte d''étudiant'%1")
                          .arg(eleveId ? QStringLiteral(" AND ELEVEID = %1").arg(eleveId) : QString()))
            .toInt();
    }

    // Page model units back to tenths of a millimetre.
    static int Tenths(double units) { return int(std::lround(units / (kReportUnitsPerMm / 10))); }
    static std::vector<const TPageItem *> Items(const TReportPage &page, TPageItemKind kind)
    {
        // The pointers lead into the page's own list, so use them before the page changes or is
        // composed again.
        std::vector<const TPageItem *> found;
        for (const TPageItem &item : page.items)
            if (item.kind == kind)
                found.push_back(&item);
        return found;
    }
    static const TPageItem *Text(const TReportPage &page, const QString &text)
    {
        // The whole text must match, and the first hit wins; a text broken over lines is not found
        // and gives nullptr.
        for (const TPageItem &item : page.items)
            if (item.kind == TPageItemKind::Text && item.text == text)
                return &item;
        return nullptr;
    }

    TQuioGlobalParams savedParams;
    // A box nobody expects fails the test instead of waiting.
    ScriptedMessageResponder unexpectedBoxes;
    // Declared before ecole, so that it is destroyed after it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    int exitTypes = 900; // clear of the fixture's kinds
};
