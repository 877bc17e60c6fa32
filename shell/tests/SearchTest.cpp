/*
 * Drives the pupil search dialog as a user would, by keys, clicks and its check box, against a
 * generated school and the tree that shows it. Each test calls Build, which makes the school,
 * fills the tree and opens the dialog on both; a search then fills the result list, and choosing a
 * row moves the tree's current node. Expected results come from Pupils, which walks the school
 * itself and so does not depend on the dialog. Lists of pupils are compared as sorted ids.
 */
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Search.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString kAbsentDeLArbre = QStringLiteral("Cet élève n'apparaît pas dans l'arbre.");

class Search : public ::testing::Test
{
protected:
    // The order matters: the schema is registered before the data module is made, the school
    // exists before TEcole is built for its year, and the dialog comes last because it is handed
    // plain pointers to the school and the tree. Until this has run, ecole and dlg are null.
    void Build(const SchoolFixtureOptions &options = {60, 0, 2024})
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture(options);
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        FillTreeNTEcole(ecole.get(), &arbre, false, kTriParClasse, kCycleTous);
        dlg = std::make_unique<TFrmSearch>(ecole.get(), &arbre);
        dlg->show();
    }

    QList<TEleve *> Pupils(const std::function<bool(const TEleve *)> &test) const
    {
        QList<TEleve *> found;
        // Numbers start at 1 and the walk ends at the first null, so a gap in the numbering would
        // hide the pupils after it. Pupils who left are included unless the test excludes them
        // with FlgSortie.
        for (int n = 1; TEleve *e = ecole->GetEleveByNum(n); ++n)
            if (test(e))
                found << e;
        return found;
    }

    static QList<int> Ids(const QList<TEleve *> &pupils)
    {
        QList<int> ids;
        for (const TEleve *e : pupils)
            ids << e->ELEVE_ID;
        // Sorted here and in Listed, so the order of the rows does not matter, while a pupil
        // listed twice still makes the lists differ.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    void Type(const QString &nom, const QString &prenom)
    {
        TypeInto(dlg->edtNom, nom);
        TypeInto(dlg->edtPrenom, prenom);
    }

    // Key by key, as a user types: QTest's key clicks take no accented letter.
    static void TypeInto(QLineEdit *edit, const QString &text)
    {
        // What was typed before is removed first, so an empty text leaves the field empty.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    QList<int> Listed() const
    {
        QList<int> ids;
        for (int i = 0; i < dlg->lstResultats->topLevelItemCount(); ++i)
            ids << dlg->lstResultats->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QTreeWidgetItem *Row(int eleveId) const
    {
        for (int i = 0; i < dlg->lstResultats->topLevelItemCount(); ++i)
            if (dlg->lstResultats->topLevelItem(i)->data(0, Qt::UserRole).toInt() == eleveId)
                return dlg->lstResultats->topLevelItem(i);
        return nullptr;
    }

    int CurrentPupil() const
    {
        const TEleve *e = NodeEleve(arbre.currentItem());
        return e ? e->ELEVE_ID : 0;
    }

    // Members are destroyed in reverse order: the dialog goes first, then the tree and the school
    // it points to, then the data module. Moving dlg up would leave it holding pointers to
    // destroyed objects.
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QTreeWidget arbre;
    std::unique_ptr<TFrmSearch> dlg;
};

bool HasAccent(const QString &text)
{
    return RemoveAccents(text) != text;
}

// The typed start, from the pupil's name up to its first accented letter,
// without accents and in lower case.
QString StartWithoutAccent(const QString &nom)
{
    // With "Lefèvre" the loop stops at n = 3, left(4) gives "Lefè" and the result is "lefe", so
    // the accented letter is part of what gets typed. Without an accent n reaches the size and
    // left() returns the whole name.
    qsizetype n = 0;
    while (n < nom.size() && !HasAccent(nom.at(n)))
        ++n;
    return RemoveAccents(nom.left(n + 1)).toLower();
}

bool Starts(const QString &text, const QString &start)
{
    return RemoveAccents(text).toUpper().startsWith(RemoveAccents(start).toUpper());
}

TEST_F(Search, NameStartsFindThePresentPupilsWithoutRegardToAccentsOrCase)
{
    Build();
    const QList<TEleve *> accented =
        Pupils([](const TEleve *e) { return !e->FlgSortie && HasAccent(e->NOM); });
    ASSERT_FALSE(accented.isEmpty());
    const TEleve *cible = accented.first();
    const QString nom = StartWithoutAccent(cible->NOM);
    const QString prenom = RemoveAccents(cible->PRENOM.left(2)).toUpper();

    // The two leading spaces must change nothing: that case expects the same pupils as the first.
    // "zzz" expects none, which also covers the label's wording for an empty result.
    const struct
    {
        QString nom, prenom;
        QList<TEleve *> expected;
    } cases[] = {
        {nom, QString(), Pupils([&](const TEleve *e) { return !e->FlgSortie && Starts(e->NOM, nom); })},
        {nom, prenom, Pupils([&](const TEleve *e) {
             return !e->FlgSortie && Starts(e->NOM, nom) && Starts(e->PRENOM, prenom);
         })},
        {QStringLiteral("  ") + nom, QString(),
         Pupils([&](const TEleve *e) { return !e->FlgSortie && Starts(e->NOM, nom); })},
        {QStringLiteral("zzz"), QString(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.nom + u'/' + c.prenom).toStdString());
        Type(c.nom, c.prenom);
        QTest::keyClick(dlg->edtNom, Qt::Key_Return);
        EXPECT_EQ(Listed(), Ids(c.expected));
        EXPECT_EQ(dlg->lblResultat->text(),
                  c.expected.isEmpty()     ? QStringLiteral("Aucun élève trouvé.")
                  : c.expected.size() == 1 ? QStringLiteral("1 élève trouvé.")
                                           : QStringLiteral("%1 élèves trouvés.").arg(c.expected.size()));
    }

    Type(nom, prenom);
    dlg->btnRechercher->click();
    const QTreeWidgetItem *row = Row(cible->ELEVE_ID);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(0), cible->GetNomMajuscule());
    EXPECT_EQ(row->text(1), cible->PRENOM);
    EXPECT_EQ(row->text(2), cible->Classe->GetLibelle());
    EXPECT_TRUE(row->text(3).isEmpty());
}

TEST_F(Search, ChoosingAPupilSelectsItsNodeInTheTreeAndCloses)
{
    Build();
    const QList<TEleve *> present = Pupils([](const TEleve *e) { return !e->FlgSortie; });
    // Two pupils at least, so that the first and the last are different and the second choice
    // really has to move the current node.
    ASSERT_GE(present.size(), 2);
    const TEleve *premier = present.first();
    const TEleve *dernier = present.last();

    // Enter searches, a second Enter takes the only pupil found.
    Type(premier->NOM, premier->PRENOM);
    QTest::keyClick(dlg->edtNom, Qt::Key_Return);
    ASSERT_EQ(Listed(), QList<int>{premier->ELEVE_ID});
    QTest::keyClick(dlg->lstResultats, Qt::Key_Return);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(CurrentPupil(), premier->ELEVE_ID);

    // A double click on a row, the tree's current node elsewhere meanwhile.
    dlg->setResult(QDialog::Rejected);
    // The result was put back to Rejected, since the Accepted of the first choice would otherwise
    // satisfy the check below; the dialog, closed by that choice, must be visible again for its
    // rows to be clicked.
    dlg->show();
    Type(dernier->NOM, dernier->PRENOM);
    dlg->btnRechercher->click();
    QTreeWidgetItem *row = Row(dernier->ELEVE_ID);
    ASSERT_NE(row, nullptr);
    const QRect zone = dlg->lstResultats->visualItemRect(row);
    // QTest's double click on a widget sends no first press, which the view needs.
    QTest::mouseClick(dlg->lstResultats->viewport(), Qt::LeftButton, {}, zone.center());
    QTest::mouseDClick(dlg->lstResultats->viewport(), Qt::LeftButton, {}, zone.center());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(CurrentPupil(), dernier->ELEVE_ID);
    EXPECT_TRUE(arbre.currentItem()->isSelected());
}

TEST_F(Search, APupilWhoLeftIsFoundOnlyWithTheBoxAndSelectedOnlyWhereTheTreeShowsHim)
{
    Build();
    ASSERT_FALSE(school.leftIds.isEmpty());
    const TEleve *sorti = ecole->GetEleveById(school.leftIds.first());
    ASSERT_NE(sorti, nullptr);
    ASSERT_TRUE(sorti->FlgSortie);
    const QTreeWidgetItem *avant = arbre.currentItem();

    Type(sorti->NOM, sorti->PRENOM);
    dlg->btnRechercher->click();
    EXPECT_FALSE(Listed().contains(sorti->ELEVE_ID));
    // Ticking the box reruns the search shown.
    dlg->chkSortis->click();
    const QTreeWidgetItem *row = Row(sorti->ELEVE_ID);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->text(3).isEmpty());
    dlg->lstResultats->setCurrentItem(const_cast<QTreeWidgetItem *>(row));

    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        dlg->btnSelectionner->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().first().kind, MessageKind::Information);
        EXPECT_EQ(boxes.Shown().first().text, kAbsentDeLArbre);
    }
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(arbre.currentItem(), avant);

    // Once the tree has nodes for the pupils who left, the same row, still current in the list,
    // can be selected without searching again.
    AjouteElevesSortisArbre(ecole.get(), &arbre, kTriParClasse);
    dlg->btnSelectionner->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(CurrentPupil(), sorti->ELEVE_ID);
}

TEST_F(Search, BlankTextsAndTooManyPupilsWarnAndListNothing)
{
    Build({1000, 0, 2024});
    // The commonest initial of the school's names.
    QHash<QChar, int> parInitiale;
    // Accents are removed before counting, so É counts under E. A letter met for the first time
    // starts at 0.
    for (const TEleve *e : Pupils([](const TEleve *e) { return !e->FlgSortie; }))
        ++parInitiale[RemoveAccents(e->GetNomMajuscule()).at(0)];
    // Dereferencing a QHash iterator gives the value, so the largest count is found and key()
    // gives its letter.
    const auto commune = std::max_element(parInitiale.begin(), parInitiale.end());
    ASSERT_GT(*commune, 100);
    const QList<TEleve *> quelques =
        Pupils([&](const TEleve *e) { return e->GetNomMajuscule().at(0) != commune.key(); });
    ASSERT_FALSE(quelques.isEmpty());

    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
    // A search that lists pupils comes first, so that the empty list further down shows that the
    // rows were removed, not that none had been there.
    Type(quelques.first()->NOM, quelques.first()->PRENOM);
    dlg->btnRechercher->click();
    ASSERT_FALSE(Listed().isEmpty());

    Type(QString(commune.key()).toLower(), QString());
    dlg->btnRechercher->click();
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_TRUE(dlg->lblResultat->text().isEmpty());
    EXPECT_FALSE(dlg->btnSelectionner->isEnabled());

    // Spaces alone count as no text. The two scripted answers go to the two warnings, in this
    // order: too many pupils, then nothing typed.
    Type(QStringLiteral("   "), QStringLiteral(" "));
    dlg->btnRechercher->click();
    ASSERT_EQ(boxes.Shown().size(), 2);
    for (const MessageRequest &box : boxes.Shown())
        EXPECT_EQ(box.kind, MessageKind::Warning);
    EXPECT_EQ(boxes.Shown().at(0).text,
              QStringLiteral("Trop d'élèves correspondent à la recherche : précisez le nom."));
    EXPECT_TRUE(boxes.Shown().at(1).text.contains(QStringLiteral("début du nom")));
    EXPECT_TRUE(dlg->isVisible());
}

} // namespace
