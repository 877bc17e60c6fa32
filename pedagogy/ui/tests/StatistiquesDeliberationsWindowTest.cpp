// "Statistiques de délibérations" docked in a session: the criteria's
// fields enabled by their boxes, every change querying again, an empty
// field keeping the list, a bad value answered with an information box,
// the result line, the sort, the print with its subtitle and the year
// change.

#include "pedagogy/ui/Frm_StatistiquesDeliberations.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "pedagogy/tests/FixtureBulletinClasse.h"
#include "platform/report/ReportEngine.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace FixtureBc;

namespace {

// Every secondary mark at 15 (75 %) but three pupils: 45 % with two
// failures, 9,5 % with four, 100 %.
class FenetreStatistiques : public ::testing::Test
{
protected:
    // A class that cannot be found leaves ids empty, since a constructor cannot use the fatal
    // assertions; that is why both tests start with ASSERT_GE on ids before they open a window.
    FenetreStatistiques()
    {
        PrepareEcoleBc(env, school);
        // Copied after PrepareEcoleBc, so the destructor puts back the values as that call left
        // them and undoes the school name set by the print test.
        params = GlobalParams;
        Clock::SetFixed(JourBc(2025, 6, 25));
        RegisterStatistiquesDeliberationsCommand();
        ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '15' WHERE PERIODE_NUM IN (1, 2)"));
        TEcole e(QStringLiteral("0"), kAnneeBc, QString(), false, TDateTime(), std::nullopt, false);
        TClasse *c = ClasseSecondaireBc(e);
        if (!c)
            return;
        for (TEleve *p : PresentsBc(c))
            ids << p->ELEVE_ID;
        CotesPartoutBc(ids.at(0), QStringLiteral("13"));
        // These 5s must come after the 13s, which would otherwise overwrite them. Over four
        // courses of equal weight, (13 + 13 + 5 + 5) / 4 = 9 out of 20, which is the 45 % expected
        // in the list.
        for (int p = 1; p <= 2; ++p)
            for (int k = 0; k < 2; ++k)
                CoteBc(ids.at(0), p, k, QStringLiteral("5"));
        // 1,9 out of 20 is 9,5 %, written with a decimal comma. It gives the tests a percentage
        // that is not a whole number, beside the plain "45 %".
        CotesPartoutBc(ids.at(1), QStringLiteral("1,9"));
        CotesPartoutBc(ids.at(2), QStringLiteral("20"));
    }
    ~FenetreStatistiques() override
    {
        // The print test installs a handler that captures its local variables by reference. They
        // are gone by now, so the handler is cleared before anything else is taken down.
        SetReportPreviewHandler({});
        // The window goes before its command is unregistered and before GlobalParams is restored,
        // so it is never alive with either one changed under it.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnStatistiquesDeliberations"));
        GlobalParams = params;
        Clock::Reset();
    }

    TFrmStatistiquesDeliberations *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Bulletins")), QSize(1200, 800));
        auto *a = main->barModule->findChild<QAction *>(QStringLiteral("btnStatistiquesDeliberations"));
        EXPECT_NE(a, nullptr);
        // The function returns a value, so it cannot use a fatal assertion: it records the failure
        // and returns null, and the caller's ASSERT_NE stops the test.
        if (!a)
            return nullptr;
        EXPECT_EQ(a->text(), QStringLiteral("Statistiques de délibérations"));
        a->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TFrmStatistiquesDeliberations *>(main->DockedForm());
    }

    // Rows are read from top to bottom as they stand, so comparing with an expected list checks
    // the order as well as the contents.
    static QStringList Colonne(const TFrmStatistiquesDeliberations &f, int c)
    {
        QStringList t;
        for (int i = 0; i < f.ListView1->topLevelItemCount(); ++i)
            t << f.ListView1->topLevelItem(i)->text(c);
        return t;
    }

    TQuioGlobalParams params;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    ScriptedMessageResponder boxes;
    std::unique_ptr<TFrmMain> main;
    QList<int> ids;
};

TEST_F(FenetreStatistiques, CriteriaQueryAtEveryChangeAndABadValueIsRefused)
{
    ASSERT_GE(ids.size(), 3);
    TFrmStatistiquesDeliberations *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->edPourcentageStart->text(), QStringLiteral("0"));
    EXPECT_EQ(f->edPourcentageEnd->text(), QStringLiteral("50"));
    EXPECT_EQ(f->edNombreEchec->text(), QStringLiteral("0"));
    EXPECT_FALSE(f->edPourcentageStart->isEnabled());
    EXPECT_FALSE(f->edNombreEchec->isEnabled());
    EXPECT_TRUE(f->rbCours70Pourcent->isHidden());
    EXPECT_TRUE(f->ListView1->isHidden());
    EXPECT_EQ(f->NbRequetes(), 0); // showing runs none

    // With the default bounds 0 and 50, the pupils at 45 % and 9,5 % match, while those at 75 %
    // and 100 % do not: two rows.
    f->cbPourcentageTotalAnnuel->click();
    EXPECT_TRUE(f->edPourcentageStart->isEnabled());
    EXPECT_TRUE(f->edPourcentageEnd->isEnabled());
    EXPECT_FALSE(f->ListView1->isHidden());
    EXPECT_TRUE(f->PanProgression->isHidden());
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(f->lblResultat->text(), QStringLiteral("Résultat : 2 élèves concernés"));

    // Both criteria: four failures or more.
    f->cbTotEchec->click();
    EXPECT_TRUE(f->edNombreEchec->isEnabled());
    // The threshold is a minimum. At 4 the pupil with two failures drops out and the one with four
    // stays; at 5 neither is left. The result line has its own wording for none, one and several.
    f->edNombreEchec->setText(QStringLiteral("4"));
    ASSERT_EQ(f->ListView1->topLevelItemCount(), 1);
    TEleve *neuf = main->Ecole()->GetEleveById(ids.at(1));
    EXPECT_EQ(Colonne(*f, 0), QStringList{neuf->GetNomPrenom()});
    EXPECT_EQ(Colonne(*f, 1), QStringList{neuf->Classe->GetLibelle()});
    EXPECT_EQ(Colonne(*f, 2), QStringList{QStringLiteral("9,5 %")});
    EXPECT_EQ(Colonne(*f, 3), QStringList{QStringLiteral("4")});
    EXPECT_EQ(f->lblResultat->text(), QStringLiteral("Résultat : 1 élève concerné"));
    f->edNombreEchec->setText(QStringLiteral("5"));
    EXPECT_EQ(f->lblResultat->text(), QStringLiteral("Résultat : aucun élève concerné"));

    // An empty field: no query, the list as it was.
    f->edNombreEchec->setText(QStringLiteral("2"));
    ASSERT_EQ(f->ListView1->topLevelItemCount(), 2);
    f->edPourcentageEnd->setText(QString());
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 2);
    EXPECT_TRUE(boxes.Shown().isEmpty());

    // A value that is no whole number from 0 to 100: an information box,
    // the list as it was.
    boxes.Script(MessageAnswer::Ok);
    f->edPourcentageEnd->setText(QStringLiteral("2x"));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(
        boxes.Shown().last().text.contains(QStringLiteral("« 2x » n'est pas un nombre entier de 0 à 100.")))
        << boxes.Shown().last().text.toStdString();
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 2);
    f->edPourcentageEnd->setText(QStringLiteral("50"));
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 2);

    // Only the failures: 0 to 100 %, so the pupil at 100 % is not listed.
    f->cbPourcentageTotalAnnuel->click();
    EXPECT_FALSE(f->edPourcentageStart->isEnabled());
    // A minimum of 0 failures excludes nobody, so the absence of the pupil at 100 % comes from the
    // upper bound alone. The pupils still at 15 everywhere now appear, hence more than two names.
    f->edNombreEchec->setText(QStringLiteral("0"));
    const QStringList noms = Colonne(*f, 0);
    EXPECT_FALSE(noms.contains(main->Ecole()->GetEleveById(ids.at(2))->GetNomPrenom()));
    EXPECT_GT(noms.size(), 2);
    // Neither box: nothing.
    f->cbTotEchec->click();
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 0);
}

TEST_F(FenetreStatistiques, SortAndPrint)
{
    ASSERT_GE(ids.size(), 3);
    GlobalParams.NOM_ECOLE = QStringLiteral("Athénée Royal de Valdurix");
    GlobalParams.LOCA_ECOLE = QStringLiteral("Valdurix");
    TFrmStatistiquesDeliberations *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->cbTotEchec->click();
    f->edNombreEchec->setText(QStringLiteral("2"));
    ASSERT_EQ(f->ListView1->topLevelItemCount(), 2);
    // This click puts 45 % before 9,5 %. That is the order of the texts, "4" before "9", and the
    // reverse of ascending numbers, so a change to the comparison shows up here.
    f->ListView1ColumnClick(2);
    EXPECT_EQ(Colonne(*f, 2), (QStringList{QStringLiteral("45 %"), QStringLiteral("9,5 %")}));
    // Emitting the header's signal goes through the connection a real click would use, whereas the
    // call above runs the handler directly.
    f->ListView1->header()->sectionClicked(3);
    EXPECT_EQ(Colonne(*f, 3), (QStringList{QStringLiteral("2"), QStringLiteral("4")}));

    std::unique_ptr<TRapport2> r = f->PrepareRapport();
    for (const QString &attendu :
         QStringList{QStringLiteral(
                         "NomRapportSSTitre=Liste des élèves ayant un nombre d'échec supérieur ou égal à 2."),
                     QStringLiteral("NomEcole=Athénée Royal de Valdurix"),
                     QStringLiteral("LocaliteEcole=Valdurix"), QStringLiteral("DateJour=25 juin 2025"),
                     QStringLiteral("AnneeScolaire=") + main->Ecole()->GetLibelleAnneeScolaire()})
        EXPECT_TRUE(r->Variables().contains(attendu))
            << attendu.toStdString() << " in " << r->Variables().join('|').toStdString();
    QStringList textes;
    QString titre;
    // The handler receives the report in place of a preview. It calls Prepare before reading the
    // pages, then gathers their texts for the checks made after the event.
    SetReportPreviewHandler([&](TReportDocument &d) {
        titre = d.Title();
        EXPECT_TRUE(d.Prepare()) << d.ErrorText().toStdString();
        for (const TReportPage &p : d.Pages())
            textes << p.Texts();
        return true;
    });
    TWindowMessage imprime(MSG_IMPRESSION);
    // sendEvent returns once the event has been handled, so titre and textes are already filled on
    // the next line.
    QCoreApplication::sendEvent(f, &imprime);
    EXPECT_EQ(titre, QStringLiteral("Statistiques de délibérations"));
    EXPECT_TRUE(textes.contains(QStringLiteral("9,5 %"))) << textes.join('|').toStdString();
    EXPECT_TRUE(
        textes.contains(QStringLiteral("Liste des élèves ayant un nombre d'échec supérieur ou égal à 2.")));

    // A year change empties the list; the next query reads the main
    // window's year.
    TWindowMessage annee(MSG_ANNEE_CHANGEE, kAnneeBc);
    QCoreApplication::sendEvent(f, &annee);
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 0);
    EXPECT_TRUE(f->Lignes().isEmpty());
    // The failures box is still ticked, so this change alone runs a new query. The row must hold
    // the very pupil object of the main window's school, as the pointers are compared.
    f->edNombreEchec->setText(QStringLiteral("4"));
    ASSERT_EQ(f->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(f->Lignes().first().Eleve, main->Ecole()->GetEleveById(ids.at(1)));
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

} // namespace
