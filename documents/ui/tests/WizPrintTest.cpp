/*
 * Drives the print wizard through the message exchange that surrounds it and checks what comes
 * back. A test window broadcasts an offer saying which reports and which kinds of choice it has.
 * The wizard opens modally, a scripted handler clicks in place of the user, and the resulting
 * choice is recorded by the window named as sender. The demo school is built in a test database
 * and loaded as a year before the wizard is given it, with the clock fixed so that periods ending
 * today are predictable. The last test runs the same exchange from the main window's print button
 * instead of a hand-made offer.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "documents/ui/PrintWindows.h"
#include "documents/ui/Wiz_Print.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>

namespace wizprinttest {

TDateTime Day(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// Drops the mnemonic ampersand, so that a caption is compared as the user reads it. It works on a
// copy and leaves the button's own text alone.
QString Plain(const QAbstractButton *b)
{
    return b->text().remove(QLatin1Char('&'));
}

// A window that offered: what each choice brought back, copied during the
// dispatch as a real receiver must.
struct Choice
{
    // Outside the zero-based range of reports, so a choice never filled in can't pass for the
    // first report, which is 0.
    int report = -1;
    QStringList selection;
    QList<const TBaseObject *> objects; // the selection's
    // Pupil ids written as decimal text. These are pupils chosen themselves, by radio or by tick,
    // while classStudents holds those reached through a ticked class.
    QStringList students;
    QStringList classStudents;
    TDateTime from, to;
};

// Plays both ends of the exchange: it records each choice sent to it and, if given an offer
// function, answers a print request with an offer. Most tests leave that function empty and
// broadcast the offer themselves, which makes this window a pure recorder.
class Offering : public QWidget
{
public:
    QList<Choice> got;
    // When set, the window answers 6026 with this offer (itself the sender).
    std::function<void(TPrintOfferMessage &)> offer;

protected:
    void customEvent(QEvent *event) override
    {
        if (const TPrintChoiceMessage *c = TPrintChoiceMessage::FromEvent(event)) {
            // Filled by position, so this list must follow the order of the fields in Choice. The
            // objects start empty because the message pairs each with its text, and the loop below
            // takes the second half of each pair.
            Choice choice{c->ReportIndex, c->SelectionTexts(), {}, c->Students, c->ClassStudents, c->From,
                          c->To};
            for (const auto &line : c->Selection)
                choice.objects << line.second;
            got << choice;
        } else if (event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION) && offer) {
            TPrintOfferMessage o;
            // The choice is returned to the sender, so this must be set for the answer to reach
            // this window's own list.
            o.Sender = this;
            offer(o);
            // The wizard runs modally inside this call, so the choice arrives here in a nested
            // event while the print request is still being handled.
            SendToAllWindows(o);
        }
    }
};

// Exists for its constructor alone. As the first base of WizardSchool it is built before the test
// base and before all members, so the schema is registered by the time the data module and the
// fixture are made.
struct DemoFirst
{
    DemoFirst() { RegisterDemoSchema(); }
};

// The demo school of 2024-2025 on 14 March 2025, its year loaded.
class WizardSchool : private DemoFirst, public ::testing::Test
{
protected:
    WizardSchool() : school(BuildSchoolFixture({60, 0, 2024}))
    {
        // Set before LoadYear, so that the global year and the loaded one agree while the year is
        // read.
        GlobalParams.ANNEE = school.year;
        ecole = LoadYear();
        // This becomes today for the tests: a current school year is expected to end on 14 March
        // 2025 rather than on its last day.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 14, 10, 0, 0));
    }
    ~WizardSchool() override { Clock::Reset(); }

    static std::unique_ptr<TEcole> LoadYear()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }

    // Runs one statement with named parameters. An integer is bound as an integer and everything
    // else as text, so a date doesn't belong here; the test that needs one builds its own query.
    static void Exec(const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        for (const auto &[name, value] : params)
            if (value.typeId() == QMetaType::Int)
                q.ParamByName(name).SetAsInteger(value.toInt());
            else
                q.ParamByName(name).SetAsString(value.toString());
        q.ExecSQL();
    }

    // Finds the fixture's figures for a loaded class. Code and subclass are compared together, as
    // neither alone identifies a class. It returns a reference into school, so a failed search has
    // nothing to return and throws.
    const SchoolFixtureClass &ClassOf(const TClasse *c) const
    {
        for (const SchoolFixtureClass &f : school.classList)
            if (f.classCode == c->ClasseCode && f.subClass == c->SousClasse)
                return f;
        throw std::runtime_error("class not in the fixture");
    }

    // Member order matters from here on. Members are built downwards and destroyed upwards: the
    // snapshot is taken before anything changes the globals and goes last, while the data module
    // exists before the school is built and outlives the loaded year.
    GlobalsSnapshot globals;
    // A box nobody expects fails the test instead of waiting for a click.
    ScriptedMessageResponder unexpectedBoxes;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

class Wizard : public WizardSchool
{
protected:
    Wizard() { wizard.SetEcole(ecole.get()); }

    // The choices an offer asks for, in the order used by the short brace lists in the tests. {1,
    // true} is one report with classes; {1, false, false, false, true} is one report with
    // teachers.
    struct Kinds
    {
        int reports = 1;
        bool classes = false, students = false, period = false, teachers = false, staff = false;
        // The pupil, teacher or staff member current in the offering window. With 0 the tests
        // expect the page to open on its list; with an id, on the radio for that one person.
        int id = 0;
        bool wholeYear = false;
    };

    // Sends the offer to every window as the offering window would; `user`
    // plays the user while the wizard is shown.
    void Offer(const Kinds &k, const std::function<void(TWizPrint &)> &user)
    {
        TPrintOfferMessage o;
        // Captions count from 1 while the report index in the choice counts from 0. With no
        // reports the list stays empty and the wizard is expected to open without its report page.
        for (int i = 0; i < k.reports; ++i)
            o.Reports << QStringLiteral("Rapport %1").arg(i + 1);
        o.ChooseClasses = k.classes;
        o.ChooseStudents = k.students;
        o.ChoosePeriod = k.period;
        o.ChooseTeachers = k.teachers;
        o.ChooseStaff = k.staff;
        o.SelectedId = k.id;
        o.WholeYearToEnd = k.wholeYear;
        o.Sender = &receiver;
        int shown = 0;
        // Takes the place of the modal loop for as long as it is in scope. It returns the dialog's
        // own result, so the clicks made by `user` decide how the dialog ended.
        ScopedModalHandler handler([&](QDialog &d) {
            ++shown;
            EXPECT_EQ(&d, &wizard);
            user(wizard);
            return d.result();
        });
        SendToAllWindows(o);
        // Checked straight after the broadcast because the whole exchange happens inside it. It
        // catches a wizard that ignored the offer as well as one that opened twice.
        EXPECT_EQ(shown, 1);
    }

    static QStringList Names(const QList<QFrame *> &pages)
    {
        QStringList names;
        for (const QFrame *p : pages)
            names << p->objectName();
        return names;
    }

    // The pages on screen, which must be the current one alone.
    QStringList ShownPages() const
    {
        QStringList shown;
        // QLabel and other widgets derive from QFrame too, so the search finds more than pages and
        // the name prefix filters them. isHidden reads the page's own flag, whether or not the
        // wizard itself is on screen.
        for (const QFrame *p : wizard.findChildren<QFrame *>())
            if (p->objectName().startsWith(QLatin1String("PanChoix")) && !p->isHidden())
                shown << p->objectName();
        return shown;
    }

    static QStringList Captions(const QTreeWidget *list)
    {
        QStringList captions;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            captions << list->topLevelItem(i)->text(0);
        return captions;
    }

    // Ticks the first top-level row with this caption. Changing the check state raises the tree's
    // change signal as a click would, so the wizard's reactions to a tick run too. A missing
    // caption records a failure but lets the caller go on.
    static void Tick(QTreeWidget *list, const QString &caption)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == caption) {
                list->topLevelItem(i)->setCheckState(0, Qt::Checked);
                return;
            }
        ADD_FAILURE() << "not listed: " << caption.toStdString();
    }

    static void NextTo(TWizPrint &w, QFrame *page)
    {
        // The caption guards the loop: on the last page the button no longer says Suivant, so a
        // page that isn't in the sequence ends in a failed check instead of an endless loop or an
        // unwanted print.
        while (w.PageCourante() != page && w.btnNext->text().contains(QLatin1String("Suivant")))
            w.btnNext->click();
        ASSERT_EQ(w.PageCourante(), page);
    }

    // Must stay the same as the wizard's own captions for pupils, since the tests look rows up by
    // this text.
    static QString NameOf(const TEleve *e) { return e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM; }

    // Belongs to the derived fixture, so it is destroyed before `ecole`, to which it holds a plain
    // pointer.
    TWizPrint wizard;
    Offering receiver;
};

// Pins down the precedence between kinds of selection: classes or pupils win over teachers and
// staff, and teachers win over staff. The period is independent and comes after the class page but
// before the teachers. One wizard serves all the cases, so each offer must also clear what the
// last one left.
TEST_F(Wizard, OneKindOfSelectionAndThePagesInOrderWithTheirButtons)
{
    const QString R = QStringLiteral("PanChoixRapport"), C = QStringLiteral("PanChoixClasse"),
                  P = QStringLiteral("PanChoixPeriode"), T = QStringLiteral("PanChoixProfesseur"),
                  S = QStringLiteral("PanChoixPersonnel");
    const struct
    {
        const char *what;
        Kinds kinds;
        QStringList pages;
    } cases[] = {
        {"classes and teachers: the class page only", {2, true, false, false, true, false}, {R, C}},
        {"reports only: one page, printing at once", {1}, {R}},
        {"no report: the selection first", {0, false, true, true, false, false}, {C, P}},
        {"teachers over staff, after the period", {3, false, false, true, true, true}, {R, P, T}},
        {"pupils over staff", {1, false, true, false, false, true}, {R, C}},
        {"staff alone", {1, false, false, false, false, true}, {R, S}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Offer(c.kinds, [&](TWizPrint &w) {
            EXPECT_EQ(Names(w.Sequence()), c.pages);
            // Counts every widget in the scroll area, not just the radios, so one left from the
            // previous offer would show. After the two-report case, for instance, the next must
            // find exactly one.
            const QList<QWidget *> reports = w.ScrollBox1->widget()->findChildren<QWidget *>();
            ASSERT_EQ(reports.size(), c.kinds.reports);
            // The first report is preselected, which is why tests that don't touch this page
            // expect report 0.
            if (!reports.isEmpty())
                EXPECT_TRUE(static_cast<QRadioButton *>(reports.first())->isChecked());
            const int last = static_cast<int>(c.pages.size()) - 1;
            for (int i = 0; i <= last; ++i) {
                EXPECT_EQ(ShownPages(), QStringList{c.pages.at(i)}) << i;
                EXPECT_EQ(Plain(w.btnNext),
                          i == last ? QStringLiteral("Imprimer") : QStringLiteral("Suivant >"));
                // The last page closes rather than cancels, because printing doesn't end the
                // dialog.
                EXPECT_EQ(w.btnCancel->text(),
                          i == last ? QStringLiteral("Fermer") : QStringLiteral("Annuler"));
                EXPECT_EQ(w.btnBack->isEnabled(), i > 0);
                // Stops short of the last page, where the same button would print and leave a
                // choice in the receiver.
                if (i < last)
                    w.btnNext->click();
            }
            // Going back from the last page must restore both captions. A single-page sequence has
            // nowhere to go back to.
            if (last > 0) {
                w.btnBack->click();
                EXPECT_EQ(ShownPages(), QStringList{c.pages.at(last - 1)});
                EXPECT_EQ(Plain(w.btnNext), QStringLiteral("Suivant >"));
                EXPECT_EQ(w.btnCancel->text(), QStringLiteral("Annuler"));
            }
            w.btnCancel->click();
            EXPECT_FALSE(w.isVisible());
        });
    }
    EXPECT_TRUE(receiver.got.isEmpty());
}

// Checks the dates behind the period page. A month takes its calendar year from the school year:
// for 2024, August to December fall in 2024 and later months in 2025, so rbAout starts on 1 August
// 2024 and rbJuillet on 1 July 2025.
TEST_F(Wizard, ThePeriodOfEachRadioAndOfTheTypedDates)
{
    const struct
    {
        // An object name looked up in the wizard. The value dtPeriode isn't a radio; it selects
        // the branch that types dates.
        const char *radio;
        bool archived, wholeYear;
        TDateTime from, to;
    } cases[] = {
        {"rbFevrier", false, false, Day(2025, 2, 1), Day(2025, 2, 28)},
        {"rbOctobre", false, false, Day(2024, 10, 1), Day(2024, 10, 31)},
        {"rbDecembre", false, false, Day(2024, 12, 1), Day(2024, 12, 31)},
        {"rbAout", false, false, Day(2024, 8, 1), Day(2024, 8, 31)},
        {"rbJuillet", false, false, Day(2025, 7, 1), Day(2025, 7, 31)},
        // The year's first day is the Monday before September, its last the
        // Friday after 30 June; the current year ends today.
        {"rbAnneeScolaire", false, false, Day(2024, 8, 26), Day(2025, 3, 14)},
        {"rbAnneeScolaire", false, true, Day(2024, 8, 26), Day(2025, 7, 4)},
        {"rbAnneeScolaire", true, false, Day(2024, 8, 26), Day(2025, 7, 4)},
        // Typing a date chooses the period, whatever radio was on.
        {"dtPeriode", false, false, Day(2024, 11, 4), Day(2024, 11, 8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.radio) + (c.archived ? " archived" : "") + (c.wholeYear ? " whole" : ""));
        // Changes the year object the wizard already points to, so no new SetEcole is needed. It
        // is assigned for each case, which keeps the archived one from affecting the next.
        ecole->AnneePassee = c.archived;
        receiver.got.clear();
        Kinds k;
        k.period = true;
        k.wholeYear = c.wholeYear;
        Offer(k, [&](TWizPrint &w) {
            NextTo(w, w.PanChoixPeriode);
            if (QLatin1String(c.radio) == QLatin1String("dtPeriode")) {
                // Puts a month on first, so the check below proves that typing a date really moved
                // the choice to rbPeriode.
                w.rbMois[0]->setChecked(true);
                w.dtPeriode1->setDate(c.from.ToDate());
                w.dtPeriode2->setDate(c.to.ToDate());
                EXPECT_TRUE(w.rbPeriode->isChecked());
            } else {
                auto *radio = w.findChild<QRadioButton *>(QLatin1String(c.radio));
                // Inside a lambda this only leaves the lambda. The test goes on, and the count of
                // received choices then fails as well.
                ASSERT_NE(radio, nullptr);
                radio->click();
            }
            // With only reports and a period asked for, this is the last page, so the click sends
            // the choice.
            w.btnNext->click();
            // The wizard stays on its last page after sending.
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.PageCourante(), w.PanChoixPeriode);
        });
        ASSERT_EQ(receiver.got.size(), 1);
        EXPECT_EQ(receiver.got[0].report, 0);
        EXPECT_EQ(receiver.got[0].from, c.from);
        EXPECT_EQ(receiver.got[0].to, c.to);
    }
}

// For each kind of choice, checks the radio and name the page opens with, then what the choice
// carries back. Texts, objects and pupil ids are compared separately because each kind fills a
// different set of them.
TEST_F(Wizard, ClassPupilTeacherAndStaffChoicesReachTheOfferingWindow)
{
    TEleve *pupil = ecole->GetEleveById(school.studentIds.at(0));
    TEleve *other = ecole->GetEleveById(school.studentIds.at(1));
    TEleve *left = ecole->GetEleveById(school.leftIds.at(0));
    ASSERT_TRUE(pupil && other && left && !pupil->FlgSortie && !other->FlgSortie && left->FlgSortie);
    // The class of a pupil who left, so that its enrolled and present counts differ and the class
    // case can tell whether leavers were dropped.
    TClasse *classe = left->Classe;
    const SchoolFixtureClass &fixture = ClassOf(classe);
    ASSERT_LT(fixture.present, fixture.students); // someone left this class
    TProfesseurs *profs = ecole->GetProfesseurs();
    const TProfesseur *t1 = profs->FindById(school.teacherIds.at(0));
    const TProfesseur *t2 = profs->FindById(school.teacherIds.at(1));
    TPersonnels *staff = ecole->GetPersonnels();
    const TPersonnel *s1 = staff->GetById(school.staffIds.at(0));
    const TPersonnel *s2 = staff->GetById(school.staffIds.at(1));
    ASSERT_TRUE(t1 && t2 && s1 && s2);
    // Built as the staff list shows it: surname, space, first name. Both the unticking loop and
    // the expected selection depend on this form.
    const QString staffName1 = s1->Nom + QLatin1Char(' ') + s1->Prenom;
    const QString staffName2 = s2->Nom + QLatin1Char(' ') + s2->Prenom;

    const struct
    {
        const char *what;
        Kinds kinds;
        // The radio expected to be on as the page opens, before `act` touches anything.
        const char *defaultRadio;
        QString label;
        std::function<void(TWizPrint &)> act;
        // The text depends on how the choice was made. The current teacher or staff member comes
        // back as an id, one ticked in the list as the name shown, and a class as its CleClasse.
        // Pupils leave this empty and go into students.
        QStringList selection;
        QList<const TBaseObject *> objects;
        QStringList students;
    } cases[] = {
        {"the current pupil",
         {1, false, true, false, false, false, pupil->ELEVE_ID},
         "rbEleve",
         NameOf(pupil),
         [](TWizPrint &) {},
         {},
         {},
         {QString::number(pupil->ELEVE_ID)}},
        {"pupils one by one",
         {1, true, false, false, false, false, 0},
         "rbListeClasse",
         QString(),
         [&](TWizPrint &w) {
             // Classes and pupils share one page with two lists, and this radio swaps which of
             // them is on show.
             w.rbListeEleve->click();
             EXPECT_TRUE(w.lstClasse->isHidden());
             EXPECT_FALSE(w.LstEleve->isHidden());
             Tick(w.LstEleve, NameOf(other));
             Tick(w.LstEleve, NameOf(pupil));
         },
         {},
         {},
         {QString::number(pupil->ELEVE_ID), QString::number(other->ELEVE_ID)}},
        {"a ticked class",
         {1, true, false, false, false, false, 0},
         "rbListeClasse",
         QString(),
         [&](TWizPrint &w) { Tick(w.lstClasse, classe->GetLibelle()); },
         {classe->CleClasse},
         {classe},
         {}},
        {"the current teacher",
         {1, false, false, false, true, false, t1->Id},
         "rbProfesseur",
         t1->GetFullName(),
         [](TWizPrint &) {},
         {QString::number(t1->Id)},
         {t1},
         {}},
        {"ticking teachers chooses the list",
         {1, false, false, false, true, false, t1->Id},
         "rbProfesseur",
         t1->GetFullName(),
         [&](TWizPrint &w) {
             // The page opened on the current teacher t1. The tick must switch it to the list, and
             // only t2 may come back.
             Tick(w.lstProf, t2->GetFullName());
             EXPECT_TRUE(w.rbListeProf->isChecked());
         },
         {t2->GetFullName()},
         {t2},
         {}},
        {"the current staff member",
         {1, false, false, false, false, true, s1->Id},
         "rbPersonnel",
         staffName1,
         [](TWizPrint &) {},
         {QString::number(s1->Id)},
         {s1},
         {}},
        {"all the staff, then all but two unticked",
         {1, false, false, false, false, true, 0},
         "rbListePersonnel",
         QString(),
         [&](TWizPrint &w) {
             // Selecting all must also switch to the list. Unticking the rest then shows that the
             // choice follows the final ticks and not the button.
             w.btnSelectAllPersonnel->click();
             EXPECT_TRUE(w.rbListePersonnel->isChecked());
             for (int i = 0; i < w.lstPersonnel->topLevelItemCount(); ++i)
                 if (w.lstPersonnel->topLevelItem(i)->text(0) != staffName1 &&
                     w.lstPersonnel->topLevelItem(i)->text(0) != staffName2)
                     w.lstPersonnel->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
         },
         {staffName1, staffName2},
         {s1, s2},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        receiver.got.clear();
        Offer(c.kinds, [&](TWizPrint &w) {
            // Leaves the report page, which each of these cases has, for the selection page.
            w.btnNext->click();
            auto *radio = w.findChild<QRadioButton *>(QLatin1String(c.defaultRadio));
            ASSERT_NE(radio, nullptr);
            EXPECT_TRUE(radio->isChecked());
            EXPECT_FALSE(radio->isHidden());
            // Class and pupil offers share the pupil label. Without a current person the label is
            // expected to be empty.
            const QLabel *label = c.kinds.teachers ? w.lblNomProf
                                  : c.kinds.staff  ? w.lblNomPersonnel
                                                   : w.lblNomEleve;
            EXPECT_EQ(label->text(), c.label);
            c.act(w);
            w.btnNext->click();
        });
        ASSERT_EQ(receiver.got.size(), 1);
        const Choice &got = receiver.got[0];
        // Sorted copies, because the order of the rows isn't part of what is checked: the pupils
        // are ticked in the opposite order to the expected list.
        QStringList selection = got.selection, students = got.students;
        selection.sort();
        students.sort();
        QStringList expectedSelection = c.selection, expectedStudents = c.students;
        expectedSelection.sort();
        expectedStudents.sort();
        EXPECT_EQ(selection, expectedSelection);
        QList<const TBaseObject *> objects = got.objects, expectedObjects = c.objects;
        // Sorting by address gives no meaningful order, but the same one on both sides, which is
        // enough to compare the sets.
        std::sort(objects.begin(), objects.end());
        std::sort(expectedObjects.begin(), expectedObjects.end());
        EXPECT_EQ(objects, expectedObjects);
        EXPECT_EQ(students, expectedStudents);
        // Only a ticked class brings pupils through classStudents; every other case must leave it
        // empty.
        if (c.selection == QStringList{classe->CleClasse}) {
            // Those who left stay out while the exited pupils are not shown.
            EXPECT_EQ(got.classStudents.size(), fixture.present);
            EXPECT_FALSE(got.classStudents.contains(QString::number(left->ELEVE_ID)));
        } else {
            EXPECT_TRUE(got.classStudents.isEmpty());
        }
    }
}

TEST_F(Wizard, TheListsOfferOnlyWhatTheSettingsShow)
{
    const TProfesseur *obsolete = ecole->GetProfesseurs()->FindById(school.obsoleteTeacherId);
    const TPersonnel *archived = ecole->GetPersonnels()->GetById(school.archivedStaffId);
    const TEleve *left = ecole->GetEleveById(school.leftIds.at(0));
    ASSERT_TRUE(obsolete && archived && left);
    const QString archivedName = archived->Nom + QLatin1Char(' ') + archived->Prenom;

    // Both settings change together on one wizard, so the second round also proves that the lists
    // are filled afresh after a change.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "exited and archived shown" : "exited and archived hidden");
        wizard.SetAfficherSortis(shown);
        wizard.SetAfficherPersonnelArchive(shown);
        Offer({1, true}, [&](TWizPrint &w) {
            EXPECT_EQ(Captions(w.LstEleve).contains(NameOf(left)), shown);
            EXPECT_EQ(Captions(w.LstEleve).size(),
                      shown ? school.students : school.students - school.leftIds.size());
            w.btnCancel->click();
        });
        Offer({1, false, false, false, true}, [&](TWizPrint &w) {
            // An obsolete teacher stays out in both rounds: neither setting brings one back. The
            // next check keeps this one from passing on an empty list.
            EXPECT_FALSE(Captions(w.lstProf).contains(obsolete->GetFullName()));
            EXPECT_FALSE(Captions(w.lstProf).isEmpty());
            w.btnCancel->click();
        });
        Offer({1, false, false, false, false, true}, [&](TWizPrint &w) {
            EXPECT_EQ(Captions(w.lstPersonnel).contains(archivedName), shown);
            w.btnCancel->click();
        });
    }
}

// A class whose pupils all left: listed only with the exited pupils shown;
// ticked, it is chosen even when nobody of it is left to print.
TEST_F(Wizard, AClassWhosePupilsAllLeft)
{
    // Takes the class with the fewest pupils, leaving 1G and empty classes aside. A class without
    // pupils couldn't show the difference between everyone having left and nobody having been
    // enrolled.
    const SchoolFixtureClass *smallest = nullptr;
    for (const SchoolFixtureClass &c : school.classList)
        if (c.classCode != QLatin1String("1G") && c.students > 0 &&
            (!smallest || c.students < smallest->students))
            smallest = &c;
    ASSERT_NE(smallest, nullptr);
    // Queried directly because the exit date must be bound as a date, which Exec doesn't do.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dSortie WHERE ANNEE_SCOLAIRE = 2024 AND "
                               "CLASSE_CODE = :sClasse AND SOUS_CLASSE = :sSous"));
    q.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(Day(2024, 12, 20));
    q.ParamByName(QStringLiteral("sClasse")).SetAsString(smallest->classCode);
    q.ParamByName(QStringLiteral("sSous")).SetAsString(smallest->subClass);
    q.ExecSQL();
    // The fixture's year was loaded before the update and still has these pupils as present, so a
    // second one is read from the database.
    std::unique_ptr<TEcole> year = LoadYear();
    TClasse *empty = nullptr;
    for (int i = 0; i < year->NbClasses(); ++i)
        if (year->GetClasse(i)->ClasseCode == smallest->classCode &&
            year->GetClasse(i)->SousClasse == smallest->subClass)
            empty = year->GetClasse(i);
    ASSERT_TRUE(empty && empty->TousSortis());
    wizard.SetEcole(year.get());

    const struct
    {
        bool shown;
        bool hiddenAtTheEnd; // the setting turned off after the list was filled
        bool listed;
        // The pupils expected through the class. In the last case the class stays chosen but
        // brings 0, as the setting is read again when the choice is made.
        int classStudents;
    } cases[] = {
        {false, false, false, 0},
        {true, false, true, smallest->students},
        {true, true, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "shown " << c.shown << " hidden at the end " << c.hiddenAtTheEnd);
        receiver.got.clear();
        wizard.SetAfficherSortis(c.shown);
        Offer({1, true}, [&](TWizPrint &w) {
            ASSERT_EQ(Captions(w.lstClasse).contains(empty->GetLibelle()), c.listed);
            if (c.listed) {
                // The row can be ticked while the report page is still showing, since the lists
                // are filled by the time the wizard opens.
                Tick(w.lstClasse, empty->GetLibelle());
                // Changes the setting between filling and printing. When hiddenAtTheEnd is false
                // this repeats the value already set.
                w.SetAfficherSortis(!c.hiddenAtTheEnd);
                w.btnNext->click();
                // The first click moves to the class page and this one sends the choice.
                w.btnNext->click();
            }
            w.btnCancel->click();
        });
        ASSERT_EQ(receiver.got.size(), c.listed ? 1 : 0);
        if (c.listed) {
            EXPECT_EQ(receiver.got[0].selection, QStringList{empty->CleClasse});
            EXPECT_EQ(receiver.got[0].classStudents.size(), c.classStudents);
        }
    }
}

// An empty choice on the class page brings up an information box and sends nothing. The teacher
// page has no such check: its empty choice is sent.
TEST_F(Wizard, NobodyChosenOnTheClassPageIsSaidAndNothingIsSent)
{
    const struct
    {
        const char *what;
        Kinds kinds;
        std::function<void(TWizPrint &)> act;
        bool box;
    } cases[] = {
        {"no class ticked", {1, true}, [](TWizPrint &) {}, true},
        {"no pupil ticked", {1, true}, [](TWizPrint &w) { w.rbListeEleve->click(); }, true},
        {"every class ticked, then none",
         {1, true},
         [](TWizPrint &w) {
             // Ticking and then unticking all must count as nothing chosen, the same as never
             // having ticked.
             w.btnSelectAll->click();
             w.btnSelectNone->click();
         },
         true},
        {"every pupil ticked",
         {1, true},
         [](TWizPrint &w) {
             // The select-all button acts on the list in view, so after this radio it ticks pupils
             // and the choice is expected to carry their ids.
             w.rbListeEleve->click();
             w.btnSelectAll->click();
         },
         false},
        // Only the class page asks for somebody.
        {"no teacher ticked", {1, false, false, false, true}, [](TWizPrint &) {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        receiver.got.clear();
        // Answers one box with OK and records what was shown, in place of the fixture's responder,
        // for which any box is a failure.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        Offer(c.kinds, [&](TWizPrint &w) {
            w.btnNext->click();
            c.act(w);
            w.btnNext->click();
        });
        if (c.box) {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Information);
            EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Aucun élève n'a été sélectionné !"));
            EXPECT_TRUE(receiver.got.isEmpty());
        } else {
            EXPECT_TRUE(boxes.Shown().isEmpty());
            ASSERT_EQ(receiver.got.size(), 1);
            // Only pupils still present are listed, so ticking all of them brings the enrolled
            // count less the leavers.
            if (c.kinds.classes)
                EXPECT_EQ(receiver.got[0].students.size(), school.students - school.leftIds.size());
        }
    }
}

// The lists hold a year's names: 6039 empties them and the wizard forgets
// the freed year; a year loaded again without 6039 (the trees rebuilt) is
// another year too. Either way the next lists, teachers included, are the
// new year's.
TEST_F(Wizard, ANewYearEmptiesTheListsForItsOwn)
{
    // Ids outlast a reload, whereas pointers into the year die with it.
    const int pupilId = school.studentIds.at(0);
    const int teacherId = school.teacherIds.at(0);
    // Gives each round its own names, Renomme1 and then Renomme2, so the old and new captions
    // always differ.
    int renamed = 0;
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "6039 then the new year" : "the year loaded again");
        Offer({1, true}, [](TWizPrint &w) { w.btnCancel->click(); });
        // A separate offer, because classes take precedence over teachers and one offer would not
        // fill both lists. The rows stay in place after closing and are read below.
        Offer({1, false, false, false, true}, [](TWizPrint &w) { w.btnCancel->click(); });
        // Copied as text now, since the year that holds these names is freed later in the round.
        const QString oldPupil = NameOf(ecole->GetEleveById(pupilId));
        const QString oldTeacher = ecole->GetProfesseurs()->FindById(teacherId)->GetFullName();
        ASSERT_TRUE(Captions(wizard.LstEleve).contains(oldPupil));
        ASSERT_TRUE(Captions(wizard.lstProf).contains(oldTeacher));

        ++renamed;
        Exec(QStringLiteral("UPDATE ELEVES SET NOM = :sNom WHERE ELEVE_ID = :iId"),
             {{"sNom", QStringLiteral("Renomme%1").arg(renamed)}, {"iId", pupilId}});
        Exec(QStringLiteral("UPDATE PROFESSEUR SET NOM = :sNom WHERE PROFESSEUR_ID = :iId"),
             {{"sNom", QStringLiteral("Nouveau%1").arg(renamed)}, {"iId", teacherId}});
        // Loaded after the updates so that it carries the new names, while the old year is still
        // alive and in the wizard's hands.
        std::unique_ptr<TEcole> next = LoadYear();
        if (announced) {
            TWindowMessage change(MSG_ANNEE_CHANGEE, 2024);
            SendToAllWindows(change);
            EXPECT_EQ(wizard.Ecole(), nullptr);
            for (const QTreeWidget *list :
                 {wizard.lstClasse, wizard.LstEleve, wizard.lstProf, wizard.lstPersonnel})
                EXPECT_EQ(list->topLevelItemCount(), 0) << list->objectName().toStdString();
            // Nothing is listed from the freed year before a new one comes.
            Offer({1, true}, [](TWizPrint &w) {
                EXPECT_EQ(w.lstClasse->topLevelItemCount(), 0);
                w.btnCancel->click();
            });
        }
        // Frees the old year. In the unannounced round the wizard still points to it until the
        // next line, so nothing may use the wizard in between.
        ecole = std::move(next);
        wizard.SetEcole(ecole.get());
        Offer({1, true}, [&](TWizPrint &w) {
            EXPECT_TRUE(Captions(w.LstEleve).contains(NameOf(ecole->GetEleveById(pupilId))));
            // Finding the new name isn't enough: rows added to a list that was never emptied would
            // pass that check and fail this one.
            EXPECT_FALSE(Captions(w.LstEleve).contains(oldPupil));
            w.btnCancel->click();
        });
        Offer({1, false, false, false, true}, [&](TWizPrint &w) {
            EXPECT_TRUE(
                Captions(w.lstProf).contains(ecole->GetProfesseurs()->FindById(teacherId)->GetFullName()));
            EXPECT_FALSE(Captions(w.lstProf).contains(oldTeacher));
            w.btnCancel->click();
        });
    }
}

TEST_F(Wizard, ScreenshotOfTheClassPage)
{
    const TEleve *pupil = ecole->GetEleveById(school.studentIds.at(0));
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("wizprint-classes.png"));
    // Removes an earlier picture, so the final check can only be met by one saved in this run.
    QFile::remove(path);
    Kinds k{3, true, true, true, false, false, pupil->ELEVE_ID};
    Offer(k, [&](TWizPrint &w) {
        w.btnNext->click();
        // The offer names a current pupil, so the page opens on that pupil; the class list has to
        // be chosen for the picture.
        w.rbListeClasse->click();
        // Every class with somebody present, each once.
        int withPupils = 0;
        for (const SchoolFixtureClass &c : school.classList)
            withPupils += c.present > 0 ? 1 : 0;
        EXPECT_EQ(w.lstClasse->topLevelItemCount(), withPupils);
        w.lstClasse->topLevelItem(0)->setCheckState(0, Qt::Checked);
        // Needs at least three classes with somebody present in the fixture.
        w.lstClasse->topLevelItem(2)->setCheckState(0, Qt::Checked);
        // Lets pending layout and paint events run, so the picture shows the ticks and the current
        // list.
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(path, "PNG"));
        w.btnCancel->click();
    });
    EXPECT_TRUE(QFile::exists(path));
}

// The program's set-up: after the login the main window makes one wizard and
// one preview; its print button hands the wizard the year and the menus,
// the docked window offers, the wizard's choice comes back to it.
TEST_F(WizardSchool, AfterTheLoginTheMainWindowsPrintButtonDrivesTheExchange)
{
    // Installing the windows changes hooks shared by the whole program, so they are copied here
    // and put back at the end for later tests.
    const TShellHooks before = ShellHooks();
    InstallPrintWindows();
    // Installed twice on purpose: the count below must still find a single wizard.
    InstallPrintWindows();
    const int pupilId = school.studentIds.at(0);
    {
        TFrmMain frm;
        ASSERT_NE(WizPrint(), nullptr);
        ASSERT_NE(FrmApercu(), nullptr);
        int wizards = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            wizards += qobject_cast<TWizPrint *>(w) ? 1 : 0;
        EXPECT_EQ(wizards, 1);
        EXPECT_TRUE(WizPrint()->isHidden());
        EXPECT_TRUE(FrmApercu()->isHidden());

        ASSERT_TRUE(frm.DockModuleForm([](QWidget *) { return new Offering; }, 1));
        // The cast holds because the factory above makes an Offering and nothing else.
        auto *docked = static_cast<Offering *>(frm.DockedForm());
        docked->offer = [&](TPrintOfferMessage &o) {
            o.Reports = {QStringLiteral("Fiche de l'élève")};
            o.ChooseStudents = true;
            o.SelectedId = pupilId;
        };
        // What the wizard had been told at the moment it was shown, recorded once per request and
        // compared after both.
        struct Told
        {
            TEcole *ecole;
            bool sortis, archives;
        };
        QList<Told> told;
        ScopedModalHandler user([&](QDialog &d) {
            auto &w = static_cast<TWizPrint &>(d);
            told << Told{w.Ecole(), w.AfficherSortis(), w.AfficherPersonnelArchive()};
            // The first click leaves the report page. The second prints for the current pupil, who
            // is preselected through SelectedId.
            w.btnNext->click();
            w.btnNext->click();
            return d.result();
        });
        frm.mnuEleveSortis->setChecked(true);
        frm.mnuPersonnelArchive->setChecked(true);
        frm.btnImprimer->click();
        // Another request tells the year only: the menus' last values stay.
        frm.mnuEleveSortis->setChecked(false);
        frm.DemandeImpression();
        ASSERT_EQ(told.size(), 2);
        for (const Told &t : told) {
            EXPECT_EQ(t.ecole, frm.Ecole());
            EXPECT_TRUE(t.sortis);
            EXPECT_TRUE(t.archives);
        }
        ASSERT_EQ(docked->got.size(), 2);
        // The id given in the offer returns to the docked window, so the whole round trip worked:
        // button, request, offer, wizard and choice.
        EXPECT_EQ(docked->got[0].students, QStringList{QString::number(pupilId)});
    }
    // Both windows must go with the main window, and their accessors must return null instead of a
    // stale pointer.
    EXPECT_EQ(WizPrint(), nullptr);
    EXPECT_EQ(FrmApercu(), nullptr);
    ShellHooks() = before;
}

} // namespace wizprinttest
