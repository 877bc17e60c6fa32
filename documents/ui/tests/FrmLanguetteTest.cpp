#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/ReportFields.h"
#include "documents/ui/Frm_Languette.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QRadioButton>
#include <QToolBar>
#include <memory>

namespace languettetest {

// The preview for the time of a test; none afterwards, as the test main
// leaves it.
struct PreviewRecorder
{
    explicit PreviewRecorder(TReportOutputHandler handler) { SetReportPreviewHandler(std::move(handler)); }
    ~PreviewRecorder() { SetReportPreviewHandler(nullptr); }
};

struct DemoFirst
{
    DemoFirst() { RegisterDemoSchema(); }
};

// The demo school with enough pupils for full strips, its year loaded, and
// the window on it.
class Languettes : private DemoFirst, public ::testing::Test
{
protected:
    Languettes() : school(BuildSchoolFixture({120, 0, 0}))
    {
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        form.SetEcole(ecole.get());
    }

    // The year's classes with at least `count` pupils present.
    QList<TClasse *> ClassesOfAtLeast(int count) const
    {
        QList<TClasse *> classes;
        for (int i = 0; i < ecole->NbClasses(); ++i)
            if (Present(ecole->GetClasse(i)).size() >= count)
                classes << ecole->GetClasse(i);
        return classes;
    }

    static QList<TEleve *> Present(const TClasse *classe)
    {
        QList<TEleve *> eleves;
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (!classe->GetEleve(i)->FlgSortie)
                eleves << classe->GetEleve(i);
        return eleves;
    }

    static QStringList Names(const QList<TEleve *> &eleves)
    {
        QStringList names;
        for (const TEleve *e : eleves)
            names << e->GetNomPrenom();
        return names;
    }

    // Each strip as "slot:name" fields in order.
    static QList<QStringList> Slots(const QList<TLanguette> &strips)
    {
        QList<QStringList> result;
        for (const TLanguette &strip : strips) {
            QStringList fields;
            for (const QString &field : strip.Champs)
                fields << field.section(QLatin1Char('='), 0, 0).remove(QStringLiteral("NomPrenomEleve")) +
                              QLatin1Char(':') + field.section(QLatin1Char('='), 1);
            result << fields;
        }
        return result;
    }

    GlobalsSnapshot globals;
    ScriptedMessageResponder unexpectedBoxes;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TFrmLanguette form;
};

// A strip holds the format's names, slot 1 first; the next pupil of the
// same class goes on the next slot until the strip is full.
TEST_F(Languettes, StripsHoldTheFormatsNames)
{
    const QList<TClasse *> classes = ClassesOfAtLeast(6);
    ASSERT_FALSE(classes.isEmpty());
    const QList<TEleve *> six = Present(classes[0]).mid(0, 6);
    const QStringList n = Names(six);
    const struct
    {
        int perStrip;
        QList<QStringList> strips;
    } cases[] = {
        {4, {{"1:" + n[0], "2:" + n[1], "3:" + n[2], "4:" + n[3]}, {"1:" + n[4], "2:" + n[5]}}},
        {2, {{"1:" + n[0], "2:" + n[1]}, {"1:" + n[2], "2:" + n[3]}, {"1:" + n[4], "2:" + n[5]}}},
        {1, {{"1:" + n[0]}, {"1:" + n[1]}, {"1:" + n[2]}, {"1:" + n[3]}, {"1:" + n[4]}, {"1:" + n[5]}}},
    };
    for (const auto &c : cases) {
        const QList<TLanguette> strips = ConstruitLanguettes(six, c.perStrip);
        EXPECT_EQ(Slots(strips), c.strips) << c.perStrip;
        // A strip is named after its first pupil, in capitals.
        EXPECT_EQ(strips[0].Texte, six[0]->GetNomMajuscule());
        EXPECT_EQ(strips.last().Texte, six[c.perStrip == 1 ? 5 : 4]->GetNomMajuscule());
    }
}

// Another class always starts a strip at slot 1, the previous one left as
// full as it was.
TEST_F(Languettes, AnotherClassStartsItsOwnStrip)
{
    const QList<TClasse *> classes = ClassesOfAtLeast(3);
    ASSERT_GE(classes.size(), 2);
    const QList<TEleve *> a = Present(classes[0]).mid(0, 3), b = Present(classes[1]).mid(0, 3);
    const QStringList na = Names(a), nb = Names(b);
    const struct
    {
        int perStrip;
        QList<TEleve *> eleves;
        QList<QStringList> strips;
    } cases[] = {
        {4, a + b, {{"1:" + na[0], "2:" + na[1], "3:" + na[2]}, {"1:" + nb[0], "2:" + nb[1], "3:" + nb[2]}}},
        {2, a + b.mid(0, 1), {{"1:" + na[0], "2:" + na[1]}, {"1:" + na[2]}, {"1:" + nb[0]}}},
        // Back to the first class: a strip again.
        {4, a.mid(0, 1) + b.mid(0, 1) + a.mid(1, 1), {{"1:" + na[0]}, {"1:" + nb[0]}, {"1:" + na[1]}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Slots(ConstruitLanguettes(c.eleves, c.perStrip)), c.strips) << c.perStrip;
}

// The chosen classes' present pupils in class order, then the pupils chosen
// one by one, left or not, even when their class was chosen too; unknown
// keys and identifiers are skipped.
TEST_F(Languettes, PupilsComeFromTheClassesThenOneByOne)
{
    ASSERT_FALSE(school.leftIds.isEmpty());
    TEleve *left = ecole->GetEleveById(school.leftIds[0]);
    ASSERT_NE(left, nullptr);
    TClasse *withLeft = left->Classe;
    ASSERT_NE(withLeft, nullptr);
    TClasse *other = ClassesOfAtLeast(1).constFirst() == withLeft ? ClassesOfAtLeast(1).at(1)
                                                                  : ClassesOfAtLeast(1).constFirst();
    TEleve *again = Present(other).constFirst();
    const QList<TEleve *> expected = Present(other) + Present(withLeft) + QList<TEleve *>{again, left};
    EXPECT_FALSE(Present(withLeft).contains(left));
    EXPECT_EQ(Names(ElevesLanguettes(*ecole, {other->CleClasse, QStringLiteral("?"), withLeft->CleClasse},
                                     {QString::number(again->ELEVE_ID), QStringLiteral("999999"),
                                      QStringLiteral("x"), QString::number(left->ELEVE_ID)})),
              Names(expected));
}

// The window's choice (6028) is printed in the preview with the format's
// template: its strips' names, in order, each strip on its own line.
TEST_F(Languettes, TheChoiceIsPrintedWithTheChosenFormat)
{
    TClasse *classe = ClassesOfAtLeast(6).constFirst();
    TEleve *again = Present(classe).constFirst();
    const QStringList names = Names(Present(classe) + QList<TEleve *>{again});
    const struct
    {
        QRadioButton *format;
        int perStrip;
        QPageLayout::Orientation orientation;
    } cases[] = {
        {form.rbGrand, 4, QPageLayout::Landscape},
        {form.rbPetit, 2, QPageLayout::Portrait},
        {form.rbGrand1Eleve, 1, QPageLayout::Landscape},
    };
    for (const auto &c : cases) {
        c.format->setChecked(true);
        EXPECT_EQ(form.NomsParLanguette(), c.perStrip);
        QString title;
        std::vector<TReportPage> pages;
        const PreviewRecorder preview([&](TReportDocument &document) {
            title = document.JobTitle();
            pages = document.Pages();
            return false;
        });
        TPrintChoiceMessage choice;
        choice.Selection = {{classe->CleClasse, classe}};
        choice.Students = {QString::number(again->ELEVE_ID)};
        QCoreApplication::sendEvent(&form, &choice);

        EXPECT_EQ(title, "Languettes pour dossiers suspendus");
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].orientation, c.orientation);
        EXPECT_EQ(pages[0].Texts(), names);
        // A line a strip: the names of a strip share their top.
        QMap<double, int> perLine;
        for (const TPageItem &item : pages[0].items)
            if (item.kind == TPageItemKind::Text)
                ++perLine[item.rect.top()];
        EXPECT_EQ(perLine.size(), (names.size() + c.perStrip - 1) / c.perStrip);
        EXPECT_EQ(perLine.first(), c.perStrip);
    }
}

// The print request offers the class and pupil page only: no period,
// teacher or staff, no report list, no current pupil.
TEST_F(Languettes, ThePrintRequestOffersClassesAndPupilsOnly)
{
    struct Offer
    {
        bool classes, students, period, teachers, staff;
        int selected;
        QStringList reports;
        QObject *sender;
    };
    struct Receiver : QWidget
    {
        QList<Offer> offers;
        void customEvent(QEvent *event) override
        {
            if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event))
                offers << Offer{o->ChooseClasses, o->ChooseStudents, o->ChoosePeriod, o->ChooseTeachers,
                                o->ChooseStaff,   o->SelectedId,     o->Reports,      o->Sender};
        }
    } receiver;
    TWindowMessage request(MSG_IMPRESSION);
    QCoreApplication::sendEvent(&form, &request);
    ASSERT_EQ(receiver.offers.size(), 1);
    const Offer &o = receiver.offers[0];
    EXPECT_TRUE(o.classes);
    EXPECT_TRUE(o.students);
    EXPECT_FALSE(o.period || o.teachers || o.staff);
    EXPECT_EQ(o.selected, 0);
    EXPECT_TRUE(o.reports.isEmpty());
    EXPECT_EQ(o.sender, &form);
}

// The "Signalétique" tab's command docks the window once, with the main
// window's year, and the window follows a change of year.
TEST_F(Languettes, TheSignaletiqueTabDocksTheWindow)
{
    InsertUser(*DataModule1->DBItm,
               {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 0, QStringLiteral("1")});
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("SECRETAIRE");
    StartSession(login);
    RegisterLanguetteCommand();
    {
        TFrmMain frm(login);
        frm.show();
        for (int i = 0; i < frm.tabModules->count(); ++i)
            if (frm.tabModules->tabData(i).toInt() == kModuleSignaletique)
                frm.tabModules->setCurrentIndex(i);
        auto *command = frm.barModule->findChild<QAction *>(QStringLiteral("btnLanguettes"));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->text(), "Languettes pour dossiers suspendus");
        command->trigger();
        auto *docked = qobject_cast<TFrmLanguette *>(frm.DockedForm());
        ASSERT_NE(docked, nullptr);
        EXPECT_EQ(docked->Ecole(), frm.Ecole());
        EXPECT_TRUE(docked->isVisible());
        command->trigger();
        EXPECT_EQ(frm.DockedForm(), docked);
        frm.ChangeAnnee(school.year - 1);
        ASSERT_EQ(frm.DockedForm(), docked);
        EXPECT_EQ(docked->Ecole(), frm.Ecole());
        EXPECT_EQ(docked->Ecole()->AnneeScolaire, school.year - 1);
    }
    UnregisterModuleCommand(QStringLiteral("btnLanguettes"));
}

} // namespace languettetest
