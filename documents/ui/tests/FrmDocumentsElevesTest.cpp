/*
 * Drives the window that lists Word document models, from its flat and family views through
 * sorting and print offers to the merged files, then its refresh of SMS states against a local
 * HTTPS server. The tests speak to the window as the shell does, by sending it messages
 * synchronously, and check the result in its widgets, in the message boxes shown, in the database
 * and in what the server received. A shared fixture builds a demo school and loads its year, and a
 * derived one adds the relay and a pupil's log. Models have to be stored before a window is made,
 * and global settings are set before the step that depends on them. The last test goes through the
 * main window itself, from the tree's selection to the print wizard.
 */
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/tests/http/LocalServers.h"
#include "demo/SchoolFixture.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/DocumentsSchema.h"
#include "documents/tests/DocxFixture.h"
#include "documents/ui/Frm_DocumentsEleves.h"
#include "documents/ui/PrintWindows.h"
#include "documents/ui/Wiz_Print.h"
#include "documents/ui/WordMergeRun.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_State.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace docelevestest {

// A base class rather than a member: bases are constructed in the order they are listed and before
// any member. The fixture names it first, so both schemas are registered by the time its members
// build the test data module and the school.
struct DemoFirst
{
    DemoFirst()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
    }
};

// One model to store. The family is a plain int here for readable tables and is narrowed to 8 bits
// in AddModels; the values used run from 0 to 12, so nothing is lost.
struct ModelRow
{
    QString title;
    int family;
    bool obsolete = false;
};

// Goes through the global DataModule1, so it may be called only while a data module exists, which
// in these tests means from inside a fixture.
void Exec(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ExecSQL();
}

// The body's paragraphs of a result file.
QStringList DocxParagraphs(const QString &file)
{
    // A file that cannot be opened, or a package without the main document part, gives an empty
    // list. The merge test then fails on its count of attestations instead of dereferencing a null
    // part.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const TZipPackage result = DocxFixture::Read(f.readAll());
    const QByteArray *xml = result.Part(QStringLiteral("word/document.xml"));
    return xml ? DocxFixture::Text(*xml).split(u'\n') : QStringList();
}

// The demo school, its year loaded; models are added by each test before the
// window is made (the window loads them once).
class DocumentsEleves : private DemoFirst, public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration, so the data module already exists
    // when the school is built. The year object is made in the body because it needs the school
    // year that the fixture returned.
    DocumentsEleves() : school(BuildSchoolFixture())
    {
        // The global year and the year given to TEcole have to agree, otherwise code reading one
        // and code reading the other would look at different school years.
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }

    // Returns void because ASSERT_EQ leaves the function with a plain return. A refused model
    // therefore ends this helper before Save is reached, with the refusal in the failure text, but
    // the calling test carries on.
    static void AddModels(const QList<ModelRow> &rows)
    {
        TModelesDocuments models;
        for (const ModelRow &r : rows) {
            auto *m = new TModeleDocument;
            m->Libelle = r.title;
            m->Famille = std::uint8_t(r.family);
            m->SousFamille = -1;
            m->Obsolete = r.obsolete;
            // Every model gets the same single paragraph with one merge field. The merge test
            // relies on its fixed beginning, "Attestation pour ", to pick one line per pupil out
            // of the result.
            m->SetLayout(DocxFixture::Make({DocxFixture::Para(
                DocxFixture::TextRun(QStringLiteral("Attestation pour [NomPrenomEleve]")))}));
            QString refusal;
            // AddModele is expected to hand back the very pointer it was given; another value
            // means a refusal, whose reason is in the string.
            ASSERT_EQ(models.AddModele(m, &refusal), m) << refusal.toStdString();
        }
        models.Save();
    }

    // The window receives a bare pointer to the year, which the fixture keeps owning. Tests hold
    // the window in a local variable, so it is destroyed before the fixture and its year.
    std::unique_ptr<TFrmDocumentsEleves> MakeForm()
    {
        auto form = std::make_unique<TFrmDocumentsEleves>();
        form->SetEcole(ecole.get());
        return form;
    }

    // Reads top-level rows in their displayed order, so a comparison with a list checks the sort
    // as well as the content. Column 0 holds the title or folder name, column 1 the family of a
    // model.
    static QStringList Captions(const QTreeWidget *list, int column = 0)
    {
        QStringList captions;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            captions << list->topLevelItem(i)->text(column);
        return captions;
    }

    // Matches the exact text of column 0 and returns the first hit, or null when there is none.
    static QTreeWidgetItem *ItemNamed(const QTreeWidget *list, const QString &caption)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == caption)
                return list->topLevelItem(i);
        return nullptr;
    }

    // The year's classes holding at least two present pupils.
    QList<TClasse *> ClassesWithPupils() const
    {
        QList<TClasse *> classes;
        for (int i = 0; i < ecole->NbClasses(); ++i) {
            int present = 0;
            for (int k = 0; k < ecole->GetClasse(i)->NbEleves(); ++k)
                present += ecole->GetClasse(i)->GetEleve(k)->FlgSortie ? 0 : 1;
            // Two is the least the merge test can work with: it takes the first two present pupils
            // of a class, and their order within the class is part of what it checks.
            if (present >= 2)
                classes << ecole->GetClasse(i);
        }
        return classes;
    }

    // The pupil must not be null, since its class is read here. Both are sent because the window
    // ignores a pupil that comes without a class. sendEvent delivers before it returns, so the
    // current pupil can be checked on the next line.
    void SelectPupil(TFrmDocumentsEleves &form, TEleve *pupil)
    {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(pupil),
                         TWindowMessage::FromPointer(pupil->Classe));
        QCoreApplication::sendEvent(&form, &m);
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The year goes first, while the data module it was loaded through is still there,
    // and the snapshot of the globals goes last.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

// 15 listed models keep the flat view, 16 open the family view; the
// families of the other windows never appear, retired models do; a folder
// opens its family, "Dossier parent" and the view button go back.
TEST_F(DocumentsEleves, FlatOrFamilyViewByTheNumberOfListedModels)
{
    // Listed: families 0 to 6 and 9, one of them retired.
    QList<ModelRow> listed;
    // The position gives the title and the value its family. Family 1 stands at positions 0, 5 and
    // 10 and family 0 at 2 and 11, which are the titles expected below when those two folders are
    // opened.
    const int families[] = {1, 2, 0, 9, 3, 1, 4, 5, 6, 2, 1, 0, 9, 3, 2, 4};
    // The number is padded to two digits so that "Listé 02" sorts before "Listé 10". Title order
    // and insertion order are then the same, and the expected list can be taken straight from the
    // table. Position 3 is the retired model.
    for (int i = 0; i < 16; ++i)
        listed.append({QStringLiteral("Listé %1").arg(i, 2, 10, QLatin1Char('0')), families[i], i == 3});
    // These five go into the table in both cases, making 20 and 21 stored models. The first case
    // must still open flat, which shows that the limit applies to the 15 listed models and not to
    // the stored ones.
    const QList<ModelRow> others = {{"Convention de stage", 7},
                                    {"Rupture de stage", 8},
                                    {"Exclusion", 10},
                                    {"Absence niveau 1", 11},
                                    {"Frais impayés", 12}};
    const struct
    {
        int count;
        bool byFamily;
        QStringList shown; // the list's captions at creation
    } cases[] = {
        {15, false, {}},
        {16,
         true,
         {"Attestations", "Certificats", "Communications", "Convocations", "Courriers", "Divers",
          "Inscriptions", "Non classés"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        // Both cases run in one test on the same database, so the models of the previous case have
        // to go before the window loads its list.
        Exec(QStringLiteral("DELETE FROM MODELES_DOCUMENTS"));
        AddModels(listed.mid(0, c.count) + others);
        QStringList expectedTitles;
        for (const ModelRow &r : listed.mid(0, c.count))
            expectedTitles << r.title;
        const auto form = MakeForm();
        QStringList shownTitles;
        for (const auto &shown : form->ModelesAffiches())
            shownTitles << shown.first;
        EXPECT_EQ(shownTitles, expectedTitles);
        EXPECT_EQ(form->VueParFamille(), c.byFamily);
        EXPECT_EQ(form->btnDossier->isChecked(), c.byFamily);
        EXPECT_EQ(form->btnRemonte->isEnabled(), c.byFamily);
        // In the flat view the list must equal the titles kept from the table; in the family view
        // it shows one row per family present, sorted by name, and no model.
        EXPECT_EQ(Captions(form->lstDocuments), c.byFamily ? c.shown : expectedTitles);
        if (!c.byFamily)
            continue;

        // A folder lists its family's models only, the view staying by
        // family; the icon view shows the same items and opens them too.
        QTreeWidgetItem *attestations = ItemNamed(form->lstDocuments, QStringLiteral("Attestations"));
        ASSERT_NE(attestations, nullptr);
        EXPECT_EQ(TFrmDocumentsEleves::FamilleDe(attestations), 1);
        form->SpeedButton2->click();
        // The window is not shown in this test, so isVisible would be false for both views.
        // isVisibleTo tells whether a view would appear if the window did.
        EXPECT_TRUE(form->lstIcones->isVisibleTo(form.get()));
        EXPECT_FALSE(form->lstDocuments->isVisibleTo(form.get()));
        EXPECT_EQ(form->lstIcones->model()->rowCount(), c.shown.size());
        // The index is made from lstDocuments but sent through lstIcones, so this step holds only
        // while both views refer to the same items. The signal is emitted by hand because no real
        // double click takes place.
        Q_EMIT form->lstIcones->doubleClicked(form->lstDocuments->indexFromItem(attestations));
        form->SpeedButton4->click();
        EXPECT_TRUE(form->lstDocuments->isVisibleTo(form.get()));
        EXPECT_FALSE(form->lstIcones->isVisibleTo(form.get()));
        EXPECT_EQ(Captions(form->lstDocuments), QStringList({"Listé 00", "Listé 05", "Listé 10"}));
        EXPECT_EQ(Captions(form->lstDocuments, 1), QStringList(3, QStringLiteral("Attestations")));
        EXPECT_TRUE(form->VueParFamille());
        // A null item has to be harmless: the list must still be inside the family, so that the
        // next click goes up to the folders.
        form->OuvreElement(nullptr);
        form->btnRemonte->click();
        EXPECT_EQ(Captions(form->lstDocuments), c.shown);
        form->OuvreElement(ItemNamed(form->lstDocuments, QStringLiteral("Non classés")));
        EXPECT_EQ(Captions(form->lstDocuments), QStringList({"Listé 02", "Listé 11"}));
        // The first click leaves the family view, which also disables the way up; the second
        // returns to the folders. The view is thus switched by the user whatever the number of
        // models.
        form->btnDossier->click();
        EXPECT_FALSE(form->btnRemonte->isEnabled());
        EXPECT_EQ(Captions(form->lstDocuments), expectedTitles);
        form->btnDossier->click();
        EXPECT_EQ(Captions(form->lstDocuments), c.shown);
    }
}

// A title's first click sorts by character codes, larger first (small
// letters after capitals, accents last); the next by the locale; the family
// column alternates on its own, and not over the folders.
TEST_F(DocumentsEleves, ColumnSortsAlternateFromDescending)
{
    // A locale whose order is not the codes' (the test machine's may be C).
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Belgium));
    // A guard, because the ASSERT lines may leave the test early and the default locale is shared
    // by the whole process.
    const auto restore = qScopeGuard([previous] { QLocale::setDefault(previous); });
    // Checks that the two orders really differ here. By code "Z" (U+005A) comes before "a"
    // (U+0061), while this locale puts "abc" before "Zèbre". Without that difference the sorts
    // below could not be told apart.
    ASSERT_LT(QString::localeAwareCompare(QStringLiteral("abc"), QStringLiteral("Zèbre")), 0);
    AddModels({{"Zèbre", 1}, {"abc", 9}, {"été", 2}, {"Étude", 3}});
    const auto form = MakeForm();
    // Compares neighbours only and accepts equal ones, so it does not fix one exact order for
    // titles that differ by accent or case, which may depend on the platform's collation.
    const auto localeSorted = [](const QStringList &l) {
        for (int i = 1; i < l.size(); ++i)
            if (QString::localeAwareCompare(l[i - 1], l[i]) > 0)
                return false;
        return true;
    };
    form->TriColonne(0);
    // Descending codes of the first letters: é is U+00E9, É is U+00C9, a is U+0061 and Z is
    // U+005A.
    EXPECT_EQ(Captions(form->lstDocuments), QStringList({"été", "Étude", "abc", "Zèbre"}));
    form->TriColonne(0);
    EXPECT_TRUE(localeSorted(Captions(form->lstDocuments)))
        << Captions(form->lstDocuments).join(u',').toStdString();
    // The first click on this column, so descending by code although the title column has already
    // been clicked twice: "Divers", then "Convocations" before "Communications" because n is
    // greater than m, then "Attestations".
    form->TriColonne(1);
    EXPECT_EQ(Captions(form->lstDocuments, 1),
              QStringList({"Divers", "Convocations", "Communications", "Attestations"}));
    EXPECT_EQ(Captions(form->lstDocuments), QStringList({"abc", "été", "Étude", "Zèbre"}));
    // The title's third click. The family click in between must not have used up its turn, so the
    // order is descending again with "été" first.
    form->TriColonne(0);
    EXPECT_EQ(Captions(form->lstDocuments).constFirst(), "été") << "the title column is back to descending";
    form->TriColonne(1);
    EXPECT_TRUE(localeSorted(Captions(form->lstDocuments, 1)));

    // Over the folders the family column does nothing and keeps its turn.
    form->btnDossier->click();
    const QStringList folders = Captions(form->lstDocuments);
    // With folders listed this click must change neither the rows nor the column's alternation,
    // which the click after the return to the models verifies.
    form->TriColonne(1);
    EXPECT_EQ(Captions(form->lstDocuments), folders);
    form->btnDossier->click();
    // The third counted click on the family column, hence descending with "Divers" first. Had the
    // click over the folders been counted, this one would sort by the locale and put
    // "Attestations" first.
    form->TriColonne(1);
    EXPECT_EQ(Captions(form->lstDocuments, 1).constFirst(), "Divers");
    // The header's click is the same command: the title's fourth click.
    form->lstDocuments->header()->sectionClicked(0);
    EXPECT_TRUE(localeSorted(Captions(form->lstDocuments)));
    EXPECT_NE(Captions(form->lstDocuments), QStringList({"été", "Étude", "abc", "Zèbre"}));
}

// The print request offers the class page with the current pupil when a
// model is selected (also by a double click), and warns otherwise; the
// choice without a model warns too.
TEST_F(DocumentsEleves, PrintOfferNeedsASelectedModel)
{
    AddModels({{"Attestation", 1}, {"Convocation", 2}, {"Divers", 9}, {"Courrier", 4}});
    const auto form = MakeForm();
    // A copy of the offer's fields, because the event belongs to its sender and cannot be relied
    // on once the handler has returned.
    struct Offer
    {
        bool classes, students, period, teachers, staff;
        int selected;
        QStringList reports;
        QObject *sender;
    };
    // A widget without a parent that is never handed to the window, so the offer has to find it by
    // itself. Being a local class it cannot have Q_OBJECT; overriding customEvent needs none.
    struct Receiver : QWidget
    {
        QList<Offer> offers;
        void customEvent(QEvent *event) override
        {
            // FromEvent gives null for an event that is not an offer, and such events are ignored.
            if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event))
                offers << Offer{o->ChooseClasses, o->ChooseStudents, o->ChoosePeriod, o->ChooseTeachers,
                                o->ChooseStaff,   o->SelectedId,     o->Reports,      o->Sender};
        }
    } receiver;
    TEleve *pupil = ecole->GetEleveById(school.studentIds.constFirst());
    ASSERT_NE(pupil, nullptr);
    const QString warning = QStringLiteral("Veuillez sélectionner un document à imprimer.");
    enum Selection { Model, Folder, Nothing };
    const struct
    {
        const char *name;
        Selection selection;
        bool pupil;
        bool doubleClick;
        QString box; // empty: an offer
    } cases[] = {
        {"model, no pupil", Model, false, false, {}},       {"model, current pupil", Model, true, false, {}},
        {"double click on a model", Model, true, true, {}}, {"folder", Folder, true, false, warning},
        {"nothing", Nothing, true, false, warning},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        receiver.offers.clear();
        // The view is set before a row is picked, because row 1 is a folder or a model depending
        // on it. Four models open flat, so only the folder case switches to families, and the case
        // after it switches back.
        form->btnDossier->setChecked(c.selection == Folder);
        form->lstDocuments->clearSelection();
        if (c.pupil) {
            SelectPupil(*form, pupil);
        } else {
            // The window is shared by the cases, so a case without a pupil selects the class
            // instead: that message clears the current pupil.
            TWindowMessage classe(MSG_CLASSE_SELECTIONNEE, 0, TWindowMessage::FromPointer(pupil->Classe));
            QCoreApplication::sendEvent(form.get(), &classe);
        }
        EXPECT_EQ(form->EleveCourant(), c.pupil ? pupil : nullptr);
        QTreeWidgetItem *item = c.selection == Nothing ? nullptr : form->lstDocuments->topLevelItem(1);
        if (item)
            item->setSelected(true);
        // Made anew in each pass, so the boxes counted below belong to this case alone.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        if (c.doubleClick) {
            // The selection is removed so that the double click cannot profit from it: opening the
            // model must lead to an offer by itself.
            form->lstDocuments->clearSelection();
            form->OuvreElement(item);
        } else {
            TWindowMessage request(MSG_IMPRESSION);
            QCoreApplication::sendEvent(form.get(), &request);
        }
        if (!c.box.isEmpty()) {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].text, c.box);
            EXPECT_TRUE(receiver.offers.isEmpty());
            continue;
        }
        EXPECT_TRUE(boxes.Shown().isEmpty());
        ASSERT_EQ(receiver.offers.size(), 1);
        const Offer &o = receiver.offers[0];
        EXPECT_TRUE(o.classes);
        EXPECT_FALSE(o.students || o.period || o.teachers || o.staff);
        // Without a current pupil the offer is still made, with 0 as the selected identifier.
        EXPECT_EQ(o.selected, c.pupil ? pupil->ELEVE_ID : 0);
        EXPECT_TRUE(o.reports.isEmpty());
        EXPECT_EQ(o.sender, form.get());
    }

    // The choice without a selected model.
    form->lstDocuments->clearSelection();
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    TPrintChoiceMessage choice;
    // The choice names a pupil, so the missing model is the one thing left to complain about. The
    // warning text differs from the one for the print request.
    choice.Students = {QString::number(pupil->ELEVE_ID)};
    QCoreApplication::sendEvent(form.get(), &choice);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, "Veuillez sélectionner un document.");
}

// The current pupil follows the tree (6024 with a pupil and its class,
// 6025 for a class with a key) once the window has a year, and the SMS
// wizards' 6053.
TEST_F(DocumentsEleves, CurrentPupilFollowsTheMessages)
{
    TEleve *a = ecole->GetEleveById(school.studentIds.at(0));
    TEleve *b = ecole->GetEleveById(school.studentIds.at(1));
    ASSERT_TRUE(a && b);
    // Its address is not null, so the message that carries it must be ignored for the missing key
    // and not for a missing class. It is declared outside the loop and outlives each window that
    // hears of it.
    TClasse keyless(ecole.get());
    const auto p = [](auto *x) { return TWindowMessage::FromPointer(x); };
    const struct
    {
        const char *name;
        bool year;
        TMessageFenetre message;
        qintptr w, l;
        TEleve *expected; // the current pupil `a` before the message
    } cases[] = {
        {"pupil and class", true, MSG_ELEVE_SELECTIONNE, p(b), p(b->Classe), b},
        {"pupil without class", true, MSG_ELEVE_SELECTIONNE, p(b), 0, a},
        {"no year", false, MSG_ELEVE_SELECTIONNE, p(b), p(b->Classe), nullptr},
        {"class", true, MSG_CLASSE_SELECTIONNEE, 0, p(a->Classe), nullptr},
        {"class without key", true, MSG_CLASSE_SELECTIONNEE, 0, p(&keyless), a},
        {"no class", true, MSG_CLASSE_SELECTIONNEE, 0, 0, a},
        {"SMS sent", false, MSG_SMS_ENVOYE, p(b), 0, b},
        {"SMS sent without pupil", true, MSG_SMS_ENVOYE, 0, 0, a},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window per case, always starting from pupil a, so that "unchanged" and "cleared"
        // can be told apart in the expected value.
        const auto form = MakeForm();
        SelectPupil(*form, a);
        ASSERT_EQ(form->EleveCourant(), a);
        if (!c.year) {
            // Taking the year away already clears the pupil. After that a tree message leaves it
            // null, while the SMS message still sets pupil b: that one does not need a year.
            form->SetEcole(nullptr);
            EXPECT_EQ(form->EleveCourant(), nullptr) << "another year forgets the pupil";
        }
        TWindowMessage m(c.message, c.w, c.l);
        QCoreApplication::sendEvent(form.get(), &m);
        EXPECT_EQ(form->EleveCourant(), c.expected);
    }
}

// A choice naming classes merges their pupils, in class order, and not the
// pupils chosen one by one; without classes the chosen pupils are merged.
TEST_F(DocumentsEleves, ClassChoiceMergesTheClassesPupils)
{
    AddModels({{"Attestation de fréquentation", 1}});
    const auto form = MakeForm();
    ASSERT_EQ(form->lstDocuments->topLevelItemCount(), 1);
    form->lstDocuments->topLevelItem(0)->setSelected(true);
    const QList<TClasse *> classes = ClassesWithPupils();
    ASSERT_GE(classes.size(), 3);
    // Pupils who have left are skipped, as the merge is expected to do, and the list is cut to two
    // so that the expected result stays short.
    const auto pupilsOf = [](const TClasse *classe) {
        QList<TEleve *> pupils;
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (!classe->GetEleve(i)->FlgSortie)
                pupils << classe->GetEleve(i);
        return pupils.mid(0, 2);
    };
    // The classes are taken in reverse of the year's order. A merge that followed the year instead
    // of the choice would put the pupils of classes[0] first and fail the comparison by position.
    const QList<TEleve *> first = pupilsOf(classes[1]), second = pupilsOf(classes[0]);
    // Comes from a third class, so finding this pupil in the result of the two classes would prove
    // that the individual choice had been merged as well.
    TEleve *alone = pupilsOf(classes[2]).constFirst();

    QList<QStringList> merged;
    // Takes the place of opening the merged file: its paragraphs are read during the call and
    // kept, and true reports success. One entry per call lets the test check that exactly one file
    // was produced.
    TWordMergeRun::SetResultOpener([&](const QString &file) {
        merged << DocxParagraphs(file);
        return true;
    });
    // The opener is static and captures a local list by reference, so it must be reset when the
    // test ends. The guard is declared after the list and therefore runs before the list is
    // destroyed.
    const auto restore = qScopeGuard([] { TWordMergeRun::SetResultOpener({}); });
    const struct
    {
        const char *name;
        QList<TClasse *> classes;
        QList<TEleve *> classStudents;
        QList<TEleve *> expected;
    } cases[] = {
        {"two classes", {classes[1], classes[0]}, first + second, first + second},
        {"pupils only", {}, {}, {alone}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        merged.clear();
        ScriptedMessageResponder boxes;
        TPrintChoiceMessage choice;
        for (TClasse *classe : c.classes)
            choice.Selection.append({classe->CleClasse, classe});
        for (const TEleve *e : c.classStudents)
            choice.ClassStudents << QString::number(e->ELEVE_ID);
        // The single pupil is named in both cases. With classes the result must hold four
        // attestations without this pupil; without classes it must hold this one alone.
        choice.Students = {QString::number(alone->ELEVE_ID)};
        QCoreApplication::sendEvent(form.get(), &choice);
        ASSERT_EQ(merged.size(), 1);
        QStringList attestations;
        for (const QString &l : merged[0])
            if (l.startsWith(QLatin1String("Attestation pour ")))
                attestations << l;
        // Asserted before the loop, which indexes both lists with the same counter.
        ASSERT_EQ(attestations.size(), c.expected.size()) << merged[0].join(u'|').toStdString();
        for (int i = 0; i < attestations.size(); ++i)
            EXPECT_TRUE(attestations[i].contains(c.expected[i]->NOM, Qt::CaseInsensitive) &&
                        attestations[i].contains(c.expected[i]->PRENOM, Qt::CaseInsensitive))
                << attestations[i].toStdString() << " / " << c.expected[i]->GetNomPrenom().toStdString();
    }
}

// ---- the SMS delivery states

class SmsStates : public DocumentsEleves
{
protected:
    // Runs once for the suite: the certificates and the server are shared by its tests, which is
    // why each test or case clears the recorded requests before counting them.
    static void SetUpTestSuite()
    {
        s_pki = new localservers::TestPki;
        // The success mark stands in the middle of other text, after an unrelated "status_code"
        // with another value. The reply thus has to be searched for the quoted form and not
        // compared as a whole.
        const QByteArray ok = "  {\"status_code\" : 1}\nstatus_code = \"200\"\n";
        // The account's name is part of the file's path, so each account selects one prepared
        // answer. In "trois" the identifier " 503 " has blanks around it and must still match. In
        // "zero" a nested element carries its own StatusCode, which must not be read as a record.
        // The account "absent" has no entry here.
        s_server = new localservers::HttpsServer(
            *s_pki,
            {{"/sms/acknowledge.php", {200, ok}},
             {"/refus/sms/acknowledge.php", {200, "status_code = \"403\" (compte inconnu)"}},
             {"/approche/sms/acknowledge.php", {200, "  status_code = 200 \n"}},
             {"/sms/down/acknowledge_liste_sms_trois.xml",
              {200,
               R"(<liste record_count="3"><sms StatusCode="5" ClientSmsID="501"/>)"
               R"(<sms StatusCode="6" ClientSmsID="502"/><sms StatusCode="7" ClientSmsID=" 503 "/></liste>)"}},
             {"/sms/down/acknowledge_liste_sms_zero.xml",
              {200, R"(<liste record_count="2"><sms StatusCode="4" ClientSmsID="0"/>)"
                    R"(<sms StatusCode="8" ClientSmsID="501"><detail StatusCode="x"/></sms></liste>)"}},
             {"/sms/down/acknowledge_liste_sms_malforme.xml",
              {200, R"(<liste record_count="2"><sms StatusCode="5" ClientSmsID="501"/><sms StatusCode=)"}},
             {"/sms/down/acknowledge_liste_sms_manque.xml",
              {200,
               R"(<liste record_count="2"><sms StatusCode="5" ClientSmsID="501"/><sms ClientSmsID="502"/></liste>)"}},
             {"/sms/down/acknowledge_liste_sms_lettres.xml",
              {200,
               R"(<liste record_count="2"><sms StatusCode="5" ClientSmsID="501"/><sms StatusCode="6" ClientSmsID="50a"/></liste>)"}},
             {"/sms/down/acknowledge_liste_sms_compte.xml",
              {200, R"(<liste><sms StatusCode="5" ClientSmsID="501"/></liste>)"}},
             {"/sms/down/acknowledge_liste_sms_nombre.xml",
              {200, R"(<liste record_count="3"><sms StatusCode="5" ClientSmsID="501"/></liste>)"}},
             // Entities nested ten deep: minutes of expansion had they been read.
             {"/sms/down/acknowledge_liste_sms_bombe.xml",
              {200, R"(<!DOCTYPE liste [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
                    R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>)"
                    R"(<liste record_count="1"><sms StatusCode="&d;" ClientSmsID="501"/></liste>)"}}});
    }
    static void TearDownTestSuite()
    {
        // The server was built on the certificates, so it is deleted before them.
        delete s_server;
        delete s_pki;
    }

    // The base fixture is complete at this point, so the pupil can be looked up in the loaded
    // year. The relay's address and the CA file that vouches for its certificate are passed
    // through the application settings, as the window would find them in use.
    SmsStates()
    {
        GlobalParams.SMS_SENDER = 3;
        QSettings s;
        s.setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        s.setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_server->Url(""));
        s_server->ClearRequests();
        pupil = ecole->GetEleveById(school.studentIds.constFirst());
    }
    // The settings outlive the fixture, so the whole group is removed to keep the local relay out
    // of later tests.
    ~SmsStates() override { QSettings().remove(QStringLiteral("Deploiement")); }

    // (type, SMS_ID) rows of the pupil's log, all of state 0.
    void SeedLog()
    {
        Exec(QStringLiteral("DELETE FROM DOCUMENT_ELEVE"));
        // The first three rows, of type 2 with an identifier, are the ones that may change. The
        // fourth and sixth repeat 502 and 503 under other types, and the fifth has type 2 but
        // identifier 0; these three must stay at 0 even when a file has a record with their
        // identifier.
        const int rows[][2] = {{2, 501}, {2, 502}, {2, 503}, {3, 502}, {2, 0}, {1, 503}};
        int id = 1;
        for (const auto &r : rows) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral(
                "INSERT INTO DOCUMENT_ELEVE (DOCUMENT_ELEVE_ID, ELEVEID, ANNEE_SCOLAIRE, NOM_DOCUMENT, "
                "TYPE_COMMUNIC, SMS_ID, SMS_STATUS) VALUES (:iId, :iEleve, :iAnnee, :sNom, :iType, :iSms, "
                "0)"));
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(id++);
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(pupil->ELEVE_ID);
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year);
            q.ParamByName(QStringLiteral("sNom")).SetAsString(QStringLiteral("SMS"));
            q.ParamByName(QStringLiteral("iType")).SetAsInteger(r[0]);
            q.ParamByName(QStringLiteral("iSms")).SetAsInteger(r[1]);
            q.ExecSQL();
        }
        // The year reads the log again.
        pupil->ReleaseDocuments();
    }
    // The rows' states, by key.
    static QList<int> States()
    {
        // Reads the database, not the pupil's cached log. SeedLog numbers the keys from 1 in the
        // order of its table, so position n of the result is row n of that table.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT SMS_STATUS FROM DOCUMENT_ELEVE ORDER BY DOCUMENT_ELEVE_ID"));
        q.Open();
        QList<int> states;
        for (; !q.Eof(); q.Next())
            states << q.Fields(0).AsInteger();
        return states;
    }
    // The pupil's log as the window's year holds it, "SMS_ID:state" by key.
    QStringList CachedLog() const
    {
        // Sorted as text so that the comparison does not depend on the order in which the log was
        // loaded; repeated identifiers keep one entry each.
        QStringList log;
        TDocumentsEleve *docs = pupil->GetDocuments();
        for (int i = 0; i < docs->Count(); ++i)
            log << QStringLiteral("%1:%2").arg(docs->GetItem(i)->SMS_ID).arg(docs->GetItem(i)->SMS_STATUS);
        log.sort();
        return log;
    }

    static localservers::TestPki *s_pki;
    static localservers::HttpsServer *s_server;
    TEleve *pupil = nullptr;
};
localservers::TestPki *SmsStates::s_pki = nullptr;
localservers::HttpsServer *SmsStates::s_server = nullptr;

// The acknowledgement, then the file of the account: the whole file is read
// before anything is written; only SMS rows with an identifier above 0 take
// their record's state; a bad file or a refusing relay changes nothing and
// says what is wrong.
TEST_F(SmsStates, RefreshUpdatesOnlyTheSmsRowsOfAGoodFile)
{
    const QString prefix =
        QStringLiteral("Une erreur s'est produite durant la synchronisation des status de SMS.\n"
                       "Veuillez contacter votre support et lui communiquer le message suivant:\n");
    const QString notUpdated = QStringLiteral("Les statuts de SMS n'ont pas été mis à jour : ");
    const QList<int> untouched = {0, 0, 0, 0, 0, 0};
    // Two requests mean the acknowledgement and then the download, whether or not the file proves
    // usable. A relay that refuses the acknowledgement must stop the refresh there, hence one
    // request.
    const struct
    {
        const char *account;
        const char *relay; // the base URL's path
        QList<int> states;
        QString box; // empty: none
        int requests;
    } cases[] = {
        {"trois", "", {5, 6, 7, 0, 0, 0}, {}, 2},
        {"zero", "", {8, 0, 0, 0, 0, 0}, {}, 2},
        {"malforme", "", untouched, notUpdated + "le fichier n'est pas un XML valide", 2},
        {"manque", "", untouched, notUpdated + "l'attribut « StatusCode » manque à l'enregistrement 2.", 2},
        {"lettres", "", untouched,
         notUpdated + "l'attribut « ClientSmsID » à l'enregistrement 2 n'est pas un nombre entier (« 50a »).",
         2},
        {"compte", "", untouched, notUpdated + "l'attribut « record_count » manque sur l'élément racine.", 2},
        {"nombre", "", untouched, notUpdated + "le fichier annonce 3 enregistrements mais en contient 1.", 2},
        {"bombe", "", untouched,
         notUpdated + "le fichier des statuts de SMS contient une déclaration de type de document (DTD) : il est "
                      "refusé.",
         2},
        {"absent", "", untouched,
         "Une erreur s'est produite durant le téléchargement du fichier.\nVeuillez contacter votre support.",
         2},
        {"trois", "/refus", untouched, prefix + "status_code = \"403\" (compte inconnu)", 1},
        // The quotes are part of the success text; the reply is shown trimmed.
        {"trois", "/approche", untouched, prefix + "status_code = 200", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.account) + c.relay);
        SeedLog();
        GlobalParams.SMS_CPTCLI = QLatin1String(c.account);
        // The relay's path goes in front of the fixed addresses: "/refus" leads to
        // "/refus/sms/acknowledge.php", which answers with a refusal for the same account that
        // succeeds on the plain path.
        QSettings().setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_server->Url(c.relay));
        s_server->ClearRequests();
        const auto form = MakeForm();
        SelectPupil(*form, pupil);
        // Besides keeping the old values, this loads the log into the year's cache. A refresh that
        // wrote to the database but left the cache alone would then be noticed below.
        const QStringList before = CachedLog();
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        form->ActualiseStatutsSms();

        EXPECT_EQ(States(), c.states);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.Shown().isEmpty()) << boxes.Shown().value(0).text.toStdString();
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
            // Only the parser's own wording of an XML error follows the beginning given.
            const bool whole = c.account != std::string("malforme");
            EXPECT_TRUE(whole ? boxes.Shown()[0].text == c.box : boxes.Shown()[0].text.startsWith(c.box))
                << boxes.Shown()[0].text.toStdString();
        }
        EXPECT_EQ(SmsStatusWindow(), nullptr) << "the state window is freed";
        // The year's cached logs are read again after an update.
        QStringList expectedLog;
        // The identifiers of SeedLog's rows in the same order, to be changed together with that
        // table. For "trois" the entries are 501:5, 502:6, 503:7, 502:0, 0:0 and 503:0, before
        // sorting.
        const int ids[] = {501, 502, 503, 502, 0, 503};
        for (int i = 0; i < 6; ++i)
            expectedLog << QStringLiteral("%1:%2").arg(ids[i]).arg(c.states[i]);
        expectedLog.sort();
        // After a failed refresh the cache must hold what it held before, just as the database
        // rows stay at 0.
        EXPECT_EQ(CachedLog(), c.box.isEmpty() ? expectedLog : before);

        const std::vector<localservers::Request> requests = s_server->Requests();
        // Asserted because the lines below index the requests.
        ASSERT_EQ(int(requests.size()), c.requests);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target,
                  QByteArray(c.relay) +
                      "/sms/acknowledge.php?action=acknowledge_liste_sms&ClientSmsID=" + c.account);
        // The parameters travel in the address although the method is POST; the body is a single
        // blank.
        EXPECT_EQ(requests[0].body, " ");
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
        if (c.requests > 1)
            EXPECT_EQ(requests[1].target,
                      QByteArray("/sms/down/acknowledge_liste_sms_") + c.account + ".xml");
    }
}

// Another SMS route does nothing; without a current pupil, a warning; the
// button is there for route 3 only.
TEST_F(SmsStates, RefreshNeedsRouteThreeAndAPupil)
{
    SeedLog();
    // An account whose file is good, so a refresh that wrongly went ahead would show in the
    // requests and in the states.
    GlobalParams.SMS_CPTCLI = QStringLiteral("trois");
    const struct
    {
        int sender;
        bool pupil;
        QStringList boxes;
    } cases[] = {
        {1, true, {}},
        {4, true, {}},
        {3, false, {"Veuillez sélectionner un élève"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sender);
        // Set before the window is made, because the button's visibility is checked right after
        // its creation.
        GlobalParams.SMS_SENDER = c.sender;
        s_server->ClearRequests();
        const auto form = MakeForm();
        EXPECT_EQ(form->btnRefresh->isVisibleTo(form.get()), c.sender == 3);
        if (c.pupil)
            SelectPupil(*form, pupil);
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        form->ActualiseStatutsSms();
        QStringList shown;
        for (const MessageRequest &b : boxes.Shown())
            shown << b.text;
        EXPECT_EQ(shown, c.boxes);
        // The refresh must stop before any contact with the relay, for another route as well as
        // for a missing pupil.
        EXPECT_TRUE(s_server->Requests().empty());
        EXPECT_EQ(States(), QList<int>({0, 0, 0, 0, 0, 0}));
    }
}

// The state window: made at the first call over the main window, its texts
// and bar set, freed when the position reaches the maximum.
TEST(SmsStateWindow, ShownUntilThePositionReachesTheMaximum)
{
    // The maximum may change between calls, as in {3, 4}, and the same window must follow it. At
    // {2, 2} the position reaches the maximum and the window goes. At {0, 0} it is reached at once
    // with no window open, and none may remain.
    const struct
    {
        int position, maximum;
        bool open;
    } steps[] = {{0, 2, true}, {1, 2, true}, {3, 4, true}, {2, 2, false}, {0, 0, false}};
    // A QPointer turns null when its widget is destroyed, which is how the test sees that the
    // window was really freed and not merely hidden.
    QPointer<QWidget> previous;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.position);
        ShowSmsStatus(QStringLiteral("Mise à jour des statuts de SMS"),
                      QStringLiteral("Etape %1").arg(s.position), s.position, s.maximum);
        auto *state = qobject_cast<TFrmState *>(SmsStatusWindow());
        EXPECT_EQ(state != nullptr, s.open);
        if (!state) {
            EXPECT_TRUE(previous.isNull()) << "the window is freed";
            continue;
        }
        if (previous)
            EXPECT_EQ(state, previous.data()) << "one window reused";
        previous = state;
        EXPECT_TRUE(state->isVisible());
        EXPECT_EQ(state->lblCaption->text(), "Mise à jour des statuts de SMS");
        EXPECT_EQ(state->lblExplication->text(), QStringLiteral("Etape %1").arg(s.position));
        EXPECT_EQ(state->pbProgress->value(), s.position);
        EXPECT_EQ(state->pbProgress->maximum(), s.maximum);
    }
}

// The "Etablissement" tab's command docks the window with the main window's
// year and the tree's pupil; a screenshot of the family view.
TEST_F(DocumentsEleves, TheEtablissementTabDocksTheWindow)
{
    QList<ModelRow> rows;
    const char *titles[] = {"Attestation de fréquentation",
                            "Attestation de réussite",
                            "Convocation parents",
                            "Convocation conseil de classe",
                            "Communication sortie",
                            "Courrier rentrée",
                            "Certificat médical",
                            "Inscription cantine",
                            "Inscription étude",
                            "Fiche divers",
                            "Règlement d'ordre intérieur",
                            "Autorisation de sortie",
                            "Attestation fiscale",
                            "Convocation examen",
                            "Courrier fin d'année",
                            "Communication grève",
                            "Ancien courrier"};
    const int families[] = {1, 1, 2, 2, 3, 4, 5, 6, 6, 9, 0, 0, 1, 2, 4, 3, 4};
    // Seventeen listed models are above the limit of 15, so the window opens by family. The last
    // one is retired and counts too.
    for (int i = 0; i < 17; ++i)
        rows.append({QString::fromUtf8(titles[i]), families[i], i == 16});
    AddModels(rows);

    InsertUser(*DataModule1->DBItm,
               {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 1 << 5, QStringLiteral("1")});
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("SECRETAIRE");
    StartSession(login);
    RegisterDocumentsElevesCommand();
    // A copy of the hooks taken before InstallPrintWindows, so that the guard can put the earlier
    // ones back. The main window is declared after the guard and is therefore destroyed before the
    // hooks and the command are taken away.
    const TShellHooks hooks = ShellHooks();
    InstallPrintWindows();
    const auto unregister = qScopeGuard([hooks] {
        UnregisterModuleCommand(QStringLiteral("btnDocumentsEleves"));
        ShellHooks() = hooks;
    });
    TFrmMain main(login);
    main.resize(1100, 700);
    main.show();
    // Turned on so that the setting differs from the false given to the wizard further down; a
    // value of true seen there must have come from this window.
    main.mnuEleveSortis->setChecked(true);
    QTreeWidgetItem *pupilNode = nullptr;
    // Walks the tree in depth and stops at the first node that stands for a pupil. It becomes the
    // current node before the documents window exists, so the window can learn of it only when it
    // is docked.
    for (QTreeWidgetItemIterator it(main.tvArbreItm); *it && !pupilNode; ++it)
        if (NodeEleve(*it))
            pupilNode = *it;
    ASSERT_NE(pupilNode, nullptr);
    main.tvArbreItm->setCurrentItem(pupilNode);
    // The tab is found by the data it carries, the module's position in ModulesDroits, and not by
    // its place in the bar or its caption. The command is looked up afterwards, once the module's
    // bar is the current one.
    for (int i = 0; i < main.tabModules->count(); ++i)
        if (main.tabModules->tabData(i).toInt() ==
            int(ModulesDroits.indexOf(QStringLiteral("Etablissement"))))
            main.tabModules->setCurrentIndex(i);
    auto *command = main.barModule->findChild<QAction *>(QStringLiteral("btnDocumentsEleves"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), "Gestion des Documents Types Word");
    command->trigger();
    auto *form = qobject_cast<TFrmDocumentsEleves *>(main.DockedForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Ecole(), main.Ecole());
    EXPECT_EQ(form->EleveCourant(), NodeEleve(pupilNode)) << "the tree's selection is replayed";
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->lblTitre->text(), "Gestion des documents types Word");
    EXPECT_TRUE(form->VueParFamille());

    // A double click on a model hands the print wizard the year and the
    // main window's show-exited setting before the offer.
    ASSERT_NE(WizPrint(), nullptr);
    // The year and the setting are cleared first, so that the values noted in the handler must
    // have been handed over by the double click.
    WizPrint()->SetEcole(nullptr);
    WizPrint()->SetAfficherSortis(false);
    QList<QPair<TEcole *, bool>> told;
    {
        // The cast relies on the print wizard being the only dialog run in this block. Its state
        // is noted while it is open, and Rejected closes it without a choice, so no merge follows.
        ScopedModalHandler user([&](QDialog &d) {
            const auto &w = static_cast<const TWizPrint &>(d);
            told.append({w.Ecole(), w.AfficherSortis()});
            return int(QDialog::Rejected);
        });
        // Opening the folder must run no dialog; opening the first model inside it runs one. That
        // is why a single entry is expected.
        form->OuvreElement(ItemNamed(form->lstDocuments, QStringLiteral("Attestations")));
        form->OuvreElement(form->lstDocuments->topLevelItem(0));
    }
    EXPECT_EQ(told, (QList<QPair<TEcole *, bool>>{{main.Ecole(), true}}));
    form->btnRemonte->click();

    const QString dir = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // The folder is created beforehand because saving a picture does not create missing
    // directories.
    QDir().mkpath(dir);
    form->lstDocuments->topLevelItem(0)->setSelected(true);
    // Lets pending layout and paint events run, so that the picture shows the folders and the
    // selected row.
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/documents-eleves.png"), "PNG"));
}

} // namespace docelevestest
