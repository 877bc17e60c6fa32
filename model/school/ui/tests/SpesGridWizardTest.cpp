/*
 * Drives a grid-migration wizard through its real buttons and compares the database before and
 * after. The fixture seeds pupils, old grids, report-card definitions and class subjects, then
 * loads the school object that every wizard here receives as a raw pointer. Tests run the dialog
 * inside a modal handler that plays the user and returns the dialog result, while message boxes
 * get scripted answers. Table contents are flattened to text rows, so one string comparison covers
 * all four tables. Handlers and scripted answers must be in place before the action that opens a
 * dialog or box.
 */
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/tests/year/YearFixture.h"
#include "model/school/ui/Frm_ApercuImage.h"
#include "model/school/ui/Frm_NouvelleGrilleSpecialise.h"

#include <QAbstractButton>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWizardPage>

namespace {

using Wizard = TFrmNouvelleGrilleSpecialise;

// Pupils of form 3 phase 2 on old index codes: I1 carried by one pupil of
// 1G, I2 by one pupil of 1G and one of 2G; both classes have report-card
// definitions and class subjects on their codes, and old grids with trade data.
class SpesWizard : public YearDb
{
protected:
    SpesWizard()
    {
        // The hook is replaced by one that does nothing and is not tied to this object, so the
        // destructor has to put nullptr back or later tests would inherit it.
        SetBlinkPause([](QWidget *, int) {});
        // Adds a pupil and one study, and returns the pupil's id, which the route test later needs
        // to restore the index codes by hand.
        auto pupil = [&](const char *nom, const char *classe, const char *grille) {
            const int id = AddPupil(QStringLiteral("Spes"), QLatin1String(nom));
            Etude e;
            e.classe = QLatin1String(classe);
            e.grille = QLatin1String(grille);
            e.forme = QStringLiteral("3");
            e.phase = QStringLiteral("2");
            AddStudy(id, e);
            return id;
        };
        seul = pupil("Seul", "1G", "I1");
        premier = pupil("Premier", "1G", "I2");
        second = pupil("Second", "2G", "I2");
        int n = 0;
        // All four pairs get rows, though no pupil is in 2G with I1. That pair shows whether the
        // wizard filters on class and code together: moving I1 for 1G must leave the 2G rows
        // alone.
        for (const char *classe : {"1G", "2G"})
            for (const char *grille : {"I1", "I2"}) {
                // Numbers the pairs in loop order: 1G/I1 is 1, 1G/I2 is 2, 2G/I1 is 3 and 2G/I2 is
                // 4, giving report-card ids 801 to 804 and subject ids 900801 to 900804.
                ++n;
                // The trade depends on the class and the sector on the code, so 1G/I2 holds
                // "Métier 1G" and "Secteur I2". A copy taken from the wrong old grid would
                // therefore show up in the comparison.
                Exec(
                    QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF, METIER, "
                                   "SECTEUR_PROFESS, GROUPE_PROFESS, PHASE) VALUES ('%1', '%2', 'Ancien %2', "
                                   "'Métier %1', 'Secteur %2', 'Groupe', '2')")
                        .arg(QLatin1String(classe), QLatin1String(grille)));
                Exec(QStringLiteral("INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, "
                                    "MODELEID, ANNEESCOLAIRE) VALUES (%1, '%2', '%3', 1, %4)")
                         .arg(800 + n)
                         .arg(QLatin1String(classe), QLatin1String(grille))
                         .arg(kYear));
                Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, CODEETUDE, "
                                    "CODEGRILLE, ANNEESCOLAIRE) VALUES (%1, 1, '%2', '%3', %4)")
                         .arg(900800 + n)
                         .arg(QLatin1String(classe), QLatin1String(grille))
                         .arg(kYear));
            }
        // Loaded last, once the rows above exist.
        ecole = Load();
    }
    ~SpesWizard() override { SetBlinkPause(nullptr); }

    // The rows the finish may touch, one text each, in a fixed order.
    static QStringList Rows()
    {
        // Each query yields exactly four columns, led by a letter naming its table, because the
        // loop below reads four fields. The grid query packs its details into the fourth, for
        // example "G;1G;I1;Ancien I1|Métier 1G|Secteur I1|2". COALESCE keeps a NULL detail from
        // turning the whole concatenation into NULL.
        const char *const queries[] = {
            "SELECT 'E', ELEVE_ID, CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024 "
            "ORDER BY ELEVE_ID, ETUDE_ID",
            "SELECT 'B', BULLETINCLASSEID, CODEETUDE, CODEGRILLE FROM BULLETIN_CLASSE ORDER BY "
            "BULLETINCLASSEID",
            "SELECT 'M', MATIERESCLASSEID, CODEETUDE, CODEGRILLE FROM MATIERES_CLASSES ORDER BY "
            "MATIERESCLASSEID",
            "SELECT 'G', CLASSE_CODE, GRILLE_CODE, COALESCE(DESCRIPTIF, '') || '|' || COALESCE(METIER, '') "
            "|| '|' "
            "|| COALESCE(SECTEUR_PROFESS, '') || '|' || COALESCE(PHASE, '') FROM GRILLE "
            "ORDER BY CLASSE_CODE, GRILLE_CODE",
        };
        QStringList rows;
        for (const char *sql : queries) {
            TQueryInternal q;
            q.SQL().Add(QLatin1String(sql));
            q.Open();
            for (; !q.Eof(); q.Next())
                rows << QStringList{q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                                    q.Fields(3).AsString()}
                            .join(QLatin1Char(';'));
        }
        return rows;
    }

    // Saves under a fixed name per page, so when several cases pass through the same page the last
    // picture overwrites the earlier ones.
    static void Screenshot(QWidget &w, const QString &page)
    {
        const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/spes_wizard_") + page + QStringLiteral(".png")));
    }

    // Selects an entry as a user would, requiring exactly one match. The assertion returns from
    // this helper only: on failure the caller carries on with nothing newly selected.
    static void Choose(QListWidget *list, const QString &text)
    {
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->setCurrentItem(found.first());
    }

    // Must outlive any wizard initialised with its raw pointer. The route test replaces it only at
    // the top of its loop, when the previous wizard is already destroyed.
    std::unique_ptr<TEcole> ecole;
    int seul = 0, premier = 0, second = 0;
};

TEST_F(SpesWizard, CaptionsTitlesAndNames)
{
    Wizard w;
    // The arguments are the class, the new grid code, the form, the phase, the school and whether
    // to begin on the welcome page.
    w.Initialise(QStringLiteral("1G"), QStringLiteral("SP-1"), QStringLiteral("3"), QStringLiteral("2"),
                 ecole.get(), true);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liaison Grille Horaire SPES"));
    const std::pair<const char *, const char *> pages[] = {
        {"wpWelcomePage", "Migration des grilles horaires en provenance de SPES"},
        {"wpEtape1", "Ajout d'un nouvel identifiant de Grille Horaire"},
        {"wpEtape2", "Liaison de l'identifiant de grille horaire SPES à un Code Index existant"},
        {"wmEndPage", "Récapitulatif de la grille horaire SPES"},
    };
    for (const auto &[name, title] : pages) {
        // Pages are found by object name, so renaming one in the wizard breaks this lookup even if
        // the title is unchanged.
        const auto *page = w.findChild<QWizardPage *>(QLatin1String(name));
        ASSERT_NE(page, nullptr) << name;
        EXPECT_EQ(page->title(), QString::fromUtf8(title));
    }
    EXPECT_NE(w.findChild<QLineEdit *>(QStringLiteral("edLibelleGrille")), nullptr);
    EXPECT_NE(w.findChild<QListWidget *>(QStringLiteral("lstCodeIndex")), nullptr);
    ASSERT_NE(w.findChild<QLabel *>(QStringLiteral("lblGrille")), nullptr);
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("lblGrille"))->text(), QStringLiteral("SP-1"));
    const std::pair<QWizard::WizardButton, const char *> buttons[] = {{QWizard::BackButton, "< Précédent"},
                                                                      {QWizard::NextButton, "Suivant >"},
                                                                      {QWizard::FinishButton, "Terminer"},
                                                                      {QWizard::CancelButton, "Annuler"}};
    for (const auto &[button, caption] : buttons)
        EXPECT_EQ(w.buttonText(button), QString::fromUtf8(caption));
    // The old codes of the form and phase, after the entry that links none.
    QStringList entries;
    for (int i = 0; i < w.lstCodeIndex->count(); ++i)
        entries << w.lstCodeIndex->item(i)->text();
    // I2 is carried by two pupils but must be listed once, and the order counts.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Aucun index correspondant"), QStringLiteral("I1"),
                                    QStringLiteral("I2")}));
    // Form 3 phase 2 has old codes, which selects Route1, the path that includes the index page.
    EXPECT_EQ(w.Route, QStringLiteral("Route1"));
    EXPECT_EQ(w.startId(), Wizard::PageAccueil);
}

TEST_F(SpesWizard, ThePicturesOpenInThePreviewAndTheHelpPanelToggles)
{
    Wizard w;
    w.Initialise(QStringLiteral("1G"), QStringLiteral("SP-1"), QStringLiteral("3"), QStringLiteral("2"),
                 ecole.get(), true);
    QStringList titles;
    // Stays in force to the end of the test and answers each preview as it opens, recording its
    // title so that the number and order of openings can be checked.
    ScopedModalHandler preview([&](QDialog &d) {
        auto *apercu = qobject_cast<QDialog *>(&d);
        const auto *image = apercu->findChild<QLabel *>(QStringLiteral("imgApercu"));
        EXPECT_TRUE(image && !image->pixmap().isNull());
        if (image)
            EXPECT_GT(image->pixmap().width(), w.imgSiel->iconSize().width()); // the enlarged view
        titles << d.windowTitle();
        // The title was just appended, so sizes 1 and 2 are the first picture's two openings and 3
        // and 4 the second's.
        Screenshot(d, titles.size() <= 2 ? QStringLiteral("preview_siel") : QStringLiteral("preview_spes"));
        return int(QDialog::Accepted);
    });
    // Each picture can be opened by its button or by its link. The link signal is emitted
    // directly, which avoids having to aim a mouse click at the text.
    w.imgSiel->click();
    Q_EMIT w.lnkImageSiel->linkActivated(QStringLiteral("#"));
    w.imgSpes->click();
    Q_EMIT w.lnkImageSpes->linkActivated(QStringLiteral("#"));
    const QString siel = QStringLiteral("   Nouvelle zone \"Grille Horaire\" dans SIEL");
    const QString spes = QStringLiteral("   Détail des informations de l'application SPES");
    EXPECT_EQ(titles, (QStringList{siel, siel, spes, spes}));

    // isHidden() is used because this wizard is never shown: isVisible() would be false for the
    // panel whatever its own state.
    EXPECT_TRUE(w.pnlAide->isHidden());
    Q_EMIT w.lnkAide->linkActivated(QStringLiteral("#"));
    EXPECT_FALSE(w.pnlAide->isHidden());
    EXPECT_EQ(w.lblAide->text(), QStringLiteral("Indiquez ici un libellé décrivant la grille SPES SP-1\n\n"
                                                "Vous pouvez y indiquer le texte que vous souhaitez ou\n"
                                                "introduire le libellé identique à celui qui est affiché "
                                                "dans SIEL."));
    Q_EMIT w.lnkAide->linkActivated(QStringLiteral("#"));
    EXPECT_TRUE(w.pnlAide->isHidden());
    // Opens the panel a third time so that the close button has something to close.
    Q_EMIT w.lnkAide->linkActivated(QStringLiteral("#"));
    w.btnFermerAide->click();
    EXPECT_TRUE(w.pnlAide->isHidden());
}

// The wizard driven as the user would, through both routes, to its end.
TEST_F(SpesWizard, BothRoutesToTheirEnd)
{
    // One run of the wizard: its inputs, the texts and counts it should display, and the classes
    // whose rows should move. An empty class list means that only a new grid is created.
    struct Case
    {
        const char *what;
        const char *forme;
        bool accueil;
        const char *choix; // nullptr: no old code of that form and phase (Route2)
        int eleves;
        const char *compte;
        const char *compteFin;
        QStringList classes;
    };
    const Case cases[] = {
        {"no old index code", "4", false, nullptr, 0, "", "", {}},
        {"no index chosen",
         "3",
         true,
         "Aucun index correspondant",
         0,
         "0 élève est inscrit dans Quio avec ce code index",
         "0 élève",
         {}},
        {"a code carried by one pupil",
         "3",
         true,
         "I1",
         1,
         "1 élève est inscrit dans Quio avec ce code index",
         "1 élève",
         {QStringLiteral("1G")}},
        {"two classes carrying it",
         "3",
         false,
         "I2",
         2,
         "2 élèves sont inscrits dans Quio avec ce code index",
         "2 élèves",
         {QStringLiteral("1G"), QStringLiteral("2G")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case changed the tables and then restored them with plain SQL, behind the
        // back of the loaded object, so each case starts from a fresh load.
        ecole = Load();
        const QStringList before = Rows();
        const QString nom = QStringLiteral("Horeca %1").arg(QLatin1String(c.what));
        Wizard w;
        w.Initialise(QStringLiteral("1G"), QStringLiteral("SP-2"), QLatin1String(c.forme),
                     QStringLiteral("2"), ecole.get(), c.accueil);
        EXPECT_EQ(w.Route, c.choix ? QStringLiteral("Route1") : QStringLiteral("Route2"));
        // Answers the message raised by pressing Next with no index selected. Route2 skips that
        // page, so nothing is scripted for it.
        if (c.choix)
            boxes.Script(MessageAnswer::Ok);
        // Shows that the handler ran to its last step; otherwise its checks could be skipped
        // without notice.
        bool fin = false;
        ScopedModalHandler user([&](QDialog &d) {
            // The cast is unchecked, so this handler may only ever receive the wizard passed to
            // ShowModal.
            auto &wiz = static_cast<Wizard &>(d);
            auto next = [&] { wiz.button(QWizard::NextButton)->click(); };
            if (c.accueil) {
                EXPECT_EQ(wiz.currentId(), Wizard::PageAccueil);
                Screenshot(wiz, QStringLiteral("welcome"));
                next();
            }
            EXPECT_EQ(wiz.currentId(), Wizard::PageEtape1);
            // The name is required: refused while blank, the edit takes the focus.
            QTest::keyClicks(wiz.edLibelleGrille, QStringLiteral("   "));
            next();
            EXPECT_EQ(wiz.currentId(), Wizard::PageEtape1);
            EXPECT_EQ(wiz.focusWidget(), wiz.edLibelleGrille);
            // The leading spaces test trimming: the later labels and the stored description are
            // compared with the name without them.
            wiz.edLibelleGrille->setText(QStringLiteral("  ") + nom);
            Screenshot(wiz, QStringLiteral("step1"));
            next();
            if (c.choix) {
                EXPECT_EQ(wiz.currentId(), Wizard::PageEtape2);
                EXPECT_EQ(wiz.lblLibelle2->text(), QStringLiteral("(") + nom + QStringLiteral(")"));
                next(); // nothing chosen yet
                EXPECT_EQ(wiz.currentId(), Wizard::PageEtape2);
                Choose(wiz.lstCodeIndex, QLatin1String(c.choix));
                // Choosing an entry refreshes the count, the pupil list and the concerned classes
                // at once, before Next. For I2 that gives two pupils and the classes 1G and 2G;
                // for the entry that links none, zero, a hidden panel and no class.
                EXPECT_EQ(wiz.lblNbEleves->text(), QString::fromUtf8(c.compte));
                EXPECT_EQ(wiz.pnlEleves->isHidden(), c.eleves == 0);
                EXPECT_EQ(wiz.lstEleves->topLevelItemCount(), c.eleves);
                EXPECT_EQ(wiz.ClassesConcernees, c.classes);
                Screenshot(wiz, c.eleves ? QStringLiteral("step2") : QStringLiteral("step2_none"));
                next();
            }
            EXPECT_EQ(wiz.currentId(), Wizard::PageFin);
            EXPECT_EQ(wiz.lblLibelleFin->text(), nom);
            EXPECT_EQ(wiz.lblGrilleFin->text(), QStringLiteral("SP-2"));
            // The replacement and warning panels appear only when pupils will be moved.
            EXPECT_EQ(wiz.pnlRemplacement->isHidden(), c.eleves == 0);
            EXPECT_EQ(wiz.pnlAvertissement->isHidden(), c.eleves == 0);
            if (c.eleves) {
                EXPECT_EQ(wiz.lblNbElevesFin->text(), QString::fromUtf8(c.compteFin));
                EXPECT_EQ(wiz.lblIndexFin->text(), QLatin1String(c.choix));
            }
            Screenshot(wiz, c.eleves ? QStringLiteral("end") : QStringLiteral("end_grid_only"));
            // Finish saves and sets the result that the handler returns, which ShowModal then
            // passes back.
            wiz.button(QWizard::FinishButton)->click();
            fin = true;
            return wiz.result();
        });
        EXPECT_EQ(ShowModal(w), int(QDialog::Accepted));
        EXPECT_TRUE(fin);
        if (c.choix) {
            // Guards last() against an empty list. Only the latest box is examined, since the
            // recorder is shared by all the cases.
            ASSERT_FALSE(boxes.Shown().isEmpty());
            EXPECT_EQ(boxes.Shown().last().text,
                      QStringLiteral("Veuillez sélectionner un élément dans la liste des indexs"));
        }

        // Expected rows: the old code's rows of the concerned classes moved, the
        // new grid row in each (or only in the detected class), with the old
        // grid's trade data.
        QStringList expected;
        const QString code = c.eleves ? QLatin1String(c.choix) : QString();
        for (const QString &row : before) {
            QStringList f = row.split(QLatin1Char(';'));
            // Grid rows are left out because the old grids stay in place. With I1, "B;801;1G;I1"
            // becomes "B;801;1G;SP-2", while "B;803;2G;I1" keeps its code because 2G is not
            // concerned.
            if (f[0] != QLatin1String("G") && c.classes.contains(f[2]) && f[3] == code)
                f[3] = QStringLiteral("SP-2");
            expected << f.join(QLatin1Char(';'));
        }
        // With no class concerned, the class given to Initialise gets the only new grid. For I2
        // there are two, each with its own class's trade: "Métier 1G" in one, "Métier 2G" in the
        // other, and "Secteur I2" in both.
        const QStringList grids = c.classes.isEmpty() ? QStringList{QStringLiteral("1G")} : c.classes;
        for (const QString &classe : grids)
            expected << QStringLiteral("G;%1;SP-2;%2|%3|%4|2")
                            .arg(classe, nom, c.eleves ? QStringLiteral("Métier ") + classe : QString(),
                                 c.eleves ? QStringLiteral("Secteur ") + code : QString());
        QStringList after = Rows();
        // The expected grids were appended at the end while the queries return them in key order,
        // so both lists are sorted before comparing.
        std::sort(expected.begin(), expected.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after.join(QLatin1Char('\n')).toStdString(),
                  expected.join(QLatin1Char('\n')).toStdString());
        Exec(QStringLiteral("DELETE FROM GRILLE WHERE GRILLE_CODE = 'SP-2'"));
        // Both old codes may have become the same new one over the cases, so the pupil decides
        // which to restore: the sole carrier of I1 gets it back, the others get I2.
        Exec(QStringLiteral("UPDATE ETUDES SET GRILLE_CODE = CASE WHEN ELEVE_ID = %1 THEN 'I1' ELSE 'I2' END "
                            "WHERE GRILLE_CODE = 'SP-2'")
                 .arg(seul));
        // A case moves rows from a single old code, so that code can be put back on all of them.
        // When no class was concerned, nothing matches.
        for (const char *table : {"BULLETIN_CLASSE", "MATIERES_CLASSES"})
            Exec(QStringLiteral("UPDATE %1 SET CODEGRILLE = '%2' WHERE CODEGRILLE = 'SP-2'")
                     .arg(QLatin1String(table), code));
        // Stops the test if the restore was incomplete, so that the next case never starts from
        // altered rows.
        ASSERT_EQ(Rows().join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
    }
}

// A failure in the second class leaves every table as it was; the user is
// told, the wizard stays open on its last page.
TEST_F(SpesWizard, AFailureInTheSecondClassReplacesNothing)
{
    TDatabase *db = DataModule1->DBItm;
    // PostgreSQL needs a function behind the trigger, while the other branch puts the condition
    // and the error in the trigger itself. Both let 1G updates through and fail only when a 2G
    // study receives the new code.
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        Exec(QStringLiteral("CREATE FUNCTION panne_spes() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "IF NEW.CLASSE_CODE = '2G' AND NEW.GRILLE_CODE = 'SP-3' THEN "
                            "RAISE EXCEPTION 'panne simulée'; END IF; RETURN NEW; END $$"));
        Exec(QStringLiteral("CREATE TRIGGER panne_spes BEFORE UPDATE ON ETUDES "
                            "FOR EACH ROW EXECUTE FUNCTION panne_spes()"));
    } else {
        // ABORT undoes only the failing statement and leaves the transaction open, so work already
        // done for 1G disappears only if the wizard rolls back.
        Exec(QStringLiteral("CREATE TRIGGER panne_spes BEFORE UPDATE ON ETUDES WHEN NEW.CLASSE_CODE = '2G' "
                            "AND NEW.GRILLE_CODE = 'SP-3' BEGIN SELECT RAISE(ABORT, 'panne simulée'); END"));
    }
    const QStringList before = Rows();
    Wizard w;
    w.Initialise(QStringLiteral("1G"), QStringLiteral("SP-3"), QStringLiteral("3"), QStringLiteral("2"),
                 ecole.get(), false);
    // The single answer is for the error message. An index is chosen before Next is pressed, so
    // the selection message should not use it up.
    boxes.Script(MessageAnswer::Ok);
    bool ouvert = false;
    ScopedModalHandler user([&](QDialog &d) {
        auto &wiz = static_cast<Wizard &>(d);
        wiz.edLibelleGrille->setText(QStringLiteral("Panne"));
        wiz.button(QWizard::NextButton)->click();
        // I2 is the code carried in both classes, which is what brings the failing 2G update into
        // play.
        Choose(wiz.lstCodeIndex, QStringLiteral("I2"));
        wiz.button(QWizard::NextButton)->click();
        EXPECT_EQ(wiz.currentId(), Wizard::PageFin);
        wiz.button(QWizard::FinishButton)->click();
        // Read between Finish and Cancel, because Cancel closes the wizard and would hide whether
        // it had stayed open.
        ouvert = wiz.isVisible();
        EXPECT_EQ(wiz.currentId(), Wizard::PageFin);
        wiz.button(QWizard::CancelButton)->click();
        return wiz.result();
    });
    EXPECT_EQ(ShowModal(w), int(QDialog::Rejected));
    EXPECT_TRUE(ouvert);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    // Only the fixed opening is compared, leaving the text after it free to vary.
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(
        QStringLiteral("La grille horaire SPES n'a pas été enregistrée et aucun élève n'a été modifié.\r\n")))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_EQ(Rows().join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
    // Unchanged rows alone would not show that the transaction was ended, so this is checked
    // separately.
    EXPECT_FALSE(db->InTransaction());
}

} // namespace
