// The pupil's integrated tests window: the five grids of a pupil, result,
// level and comment entries, the certificate radios, the printed record
// and its refusal for the first degree.

#include "core/base/Messages.h"
#include "internships/Class_Diplomes.h"
#include "pedagogy/tests/FixtureEpreuves.h"
#include "pedagogy/ui/Frm_Epreuve.h"
#include "pedagogy/ui/Frm_EpreuveProfesseur.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>

using namespace FixtureEpreuves;

namespace {

// Collects the printed pages while it lives: the constructor installs a preview handler and the
// destructor replaces it with an empty one. The handler captures this object's address, so it must
// stay in place, uncopied and unmoved, from its construction until after the last print.
struct ApercusEpreuves
{
    ApercusEpreuves()
    {
        // Pages are copied out, so the checks do not need the document after the handler has
        // returned. They add up over several documents: Pages[0] is the first page seen since
        // construction, not the first of the latest print.
        SetReportPreviewHandler([this](TReportDocument &d) {
            for (const TReportPage &p : d.Pages())
                Pages.push_back(p);
            return true;
        });
    }
    ~ApercusEpreuves() { SetReportPreviewHandler({}); }
    std::vector<TReportPage> Pages;
};

// Opens a fresh window on the fixture's school for each test, with no pupil chosen yet, so each
// test starts with Selectionne. The window is a member of this class and the school one of the
// base, so the window is destroyed before the school it was given.
class FenetreEpreuve : public EpreuvesFixture
{
protected:
    FenetreEpreuve()
    {
        fenetre = std::make_unique<TFrmEpreuve>();
        fenetre->resize(1000, 700);
        fenetre->Initialise(ecole.get());
    }

    // Takes the same route as a choice made elsewhere in the program: a window message carrying
    // the pupil's pointer. sendEvent handles it before returning, so the message can live on the
    // stack and the grids can be checked on the next line.
    void Selectionne(TEleve *eleve)
    {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve));
        QCoreApplication::sendEvent(fenetre.get(), &m);
    }

    // Finds the row by the official label shown in column 0, and gives null when the pupil's tests
    // have no such subject.
    QTreeWidgetItem *LigneMatiere(int matiereId) const
    {
        for (int i = 0; i < fenetre->TreeMatiere->topLevelItemCount(); ++i)
            if (fenetre->TreeMatiere->topLevelItem(i)->text(0) == Matiere(matiereId)->LIBELLE_OFFICIEL)
                return fenetre->TreeMatiere->topLevelItem(i);
        return nullptr;
    }

    // Reads one column of the stored subject entry, for the pupil eleves[0] only. A missing row
    // and a NULL both come back as an empty string, so an empty answer does not tell them apart.
    // The test number is quoted because it is handled as text.
    QString Stocke(const char *colonne, int num, int matiereId) const
    {
        return FirstValue(QStringLiteral("SELECT m.%1 FROM EPREUVE_ELEVE_MATIERE m JOIN EPREUVE_ELEVE e ON "
                                         "e.EPREUVE_ELEVE_ID = m.EPREUVE_ELEVE_ID WHERE e.ELEVE_ID = %2 AND "
                                         "e.EPREUVE_NUM = '%3' AND m.MATIERE_ID = %4")
                              .arg(QLatin1String(colonne))
                              .arg(eleves[0]->ELEVE_ID)
                              .arg(num)
                              .arg(matiereId))
            .toString();
    }

    // Reads the result of the whole test, kept in EPREUVE_ELEVE, whereas Stocke reads the subject
    // level from EPREUVE_ELEVE_MATIERE.
    int ResultatStocke(int num) const
    {
        return Nombre(
            QStringLiteral("SELECT RESULTAT FROM EPREUVE_ELEVE WHERE ELEVE_ID = %1 AND EPREUVE_NUM = '%2'")
                .arg(eleves[0]->ELEVE_ID)
                .arg(num));
    }

    static QStringList Entetes(const QTreeWidget *t)
    {
        QStringList l;
        for (int c = 0; c < t->columnCount(); ++c)
            l << t->headerItem()->text(c);
        return l;
    }

    std::unique_ptr<TFrmEpreuve> fenetre;
};

} // namespace

// A pupil without tests sees the information page; a pupil with tests sees
// one column per test in each grid, one row per subject of the grid's
// tests, a picture only where the test covers the subject.
TEST_F(FenetreEpreuve, GridsPerTestsAndSubjects)
{
    // No answer is scripted here: the check of Shown at the end proves that neither the two
    // selections nor the edits opened a message box.
    ScriptedMessageResponder boites;
    Selectionne(ecole->GetEleveById(premierDegreId));
    EXPECT_EQ(fenetre->Pages->currentWidget(), fenetre->TabInfoVide);
    EXPECT_EQ(fenetre->TabInfoVide->findChild<QLabel *>(QStringLiteral("lblInfoVide"))->text(),
              QStringLiteral("Aucune épreuve n'est définie pour cet élève."));

    Selectionne(eleves[0]);
    ASSERT_EQ(fenetre->Pages->currentWidget(), fenetre->TabBulletinCompetenceAnnuel);
    // The tests fall in March of the school year's second calendar year. With kAnneeEp at 2023,
    // for example, 2024 is cut to "24" and the first heading must read "01-03-24".
    const QString an = QString::number(kAnneeEp + 1).right(2);
    EXPECT_EQ(Entetes(fenetre->TreePIA), (QStringList{QStringLiteral("Epreuve n°"), QStringLiteral("1"),
                                                      QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(Entetes(fenetre->TreeDateEpreuve),
              (QStringList{QStringLiteral("Date épreuve"), QStringLiteral("01-03-") + an,
                           QStringLiteral("02-03-") + an, QStringLiteral("03-03-") + an}));
    EXPECT_EQ(Entetes(fenetre->TreeTypeEpreuve),
              (QStringList{QStringLiteral("Type épreuve"), QStringLiteral("EAC Form."),
                           QStringLiteral("EAC Cert."), QStringLiteral("UAA")}));
    ASSERT_EQ(fenetre->TreeResultat->topLevelItemCount(), 1);
    // The leading spaces are part of the label, so the comparison fails if they are trimmed.
    EXPECT_EQ(fenetre->TreeResultat->topLevelItem(0)->text(0),
              QStringLiteral("            Résultat épreuve"));
    EXPECT_EQ(fenetre->TreePIA->columnWidth(0), 200);
    EXPECT_EQ(fenetre->TreePIA->columnWidth(1), 60);
    ASSERT_EQ(fenetre->TreeMatiere->topLevelItemCount(), 3);
    QTreeWidgetItem *a = LigneMatiere(matiereA);
    QTreeWidgetItem *c = LigneMatiere(matiereC);
    ASSERT_TRUE(a && c);
    EXPECT_EQ(TFrmEpreuve::ImageCellule(a, 1), QStringLiteral("5"));
    EXPECT_EQ(TFrmEpreuve::ImageCellule(c, 1), QString()); // test 1 does not cover C
    // Editing is allowed cell by cell: C is refused under test 1, which does not cover it, and
    // accepted under test 3. Column 0 holds the label and is refused even for A.
    EXPECT_FALSE(fenetre->TreeMatiereEditing(c, 1));
    EXPECT_TRUE(fenetre->TreeMatiereEditing(c, 3));
    EXPECT_FALSE(fenetre->TreeMatiereEditing(a, 0));
    EXPECT_EQ(fenetre->EpreuveColonne(2)->EpreuveNum, QStringLiteral("2"));

    // These entries give the saved picture some filled cells; they must also go through without a
    // message box.
    fenetre->TreeMatiereEdited(a, 1, QStringLiteral("1"));
    fenetre->TreeMatiereEdited(a, 2, QStringLiteral("3"));
    fenetre->TreeMatiereEdited(c, 3, QStringLiteral("4"));
    fenetre->TreeResultatEdited(2, QStringLiteral("r"));
    // QStringLiteral needs a literal, so the macro has to expand to a quoted string. mkpath also
    // creates missing parent folders and succeeds when the folder is already there.
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    QDir().mkpath(dossier);
    fenetre->show();
    // Lets the pending show and layout events run, so that the grabbed picture has its final
    // geometry.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fenetre->grab().save(dossier + QStringLiteral("/FrmEpreuve.png")));
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// Result typing ("R", "E", other), levels picked (0 and 5 store "0"), an
// unreadable level and a subject the test does not cover; comments of the
// focused subject cell only.
TEST_F(FenetreEpreuve, ResultsLevelsAndComments)
{
    Selectionne(eleves[0]);
    QTreeWidgetItem *a = LigneMatiere(matiereA);
    QTreeWidgetItem *c = LigneMatiere(matiereC);
    ASSERT_TRUE(a && c);
    {
        ScriptedMessageResponder boites;
        // The cases run in this order on the same cell, so each must replace the one before: "x"
        // has to wipe the "Réussite" left by "R", in the cell and in the database. The last case
        // enters the full label, as when a cell is confirmed with the text it already shows.
        const struct
        {
            const char *saisie;
            const char *cellule;
            int stocke;
        } cas[] = {{"e", "Echec", 4}, {"R", "Réussite", 1}, {"x", "", 0}, {"Echec", "Echec", 4}};
        for (const auto &k : cas) {
            SCOPED_TRACE(k.saisie);
            fenetre->TreeResultatEdited(2, QString::fromUtf8(k.saisie));
            EXPECT_EQ(fenetre->TreeResultat->topLevelItem(0)->text(2), QString::fromUtf8(k.cellule));
            EXPECT_EQ(ResultatStocke(2), k.stocke);
        }
        fenetre->TreeMatiereEdited(a, 1, QStringLiteral("2"));
        EXPECT_EQ(TFrmEpreuve::ImageCellule(a, 1), QStringLiteral("2"));
        EXPECT_EQ(Stocke("RESULTAT", 1, matiereA), QStringLiteral("2"));
        // The cell shows picture 5 while the database holds "0", so the two must not be compared
        // directly. Storing "2" just before proves that the "0" was written by this edit.
        fenetre->TreeMatiereEdited(a, 1, QStringLiteral("5"));
        EXPECT_EQ(TFrmEpreuve::ImageCellule(a, 1), QStringLiteral("5"));
        EXPECT_EQ(Stocke("RESULTAT", 1, matiereA), QStringLiteral("0"));
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    {
        // One answer for each refused entry. The unreadable level only gets an information box,
        // the subject outside the test an error box, and neither may touch the database or the
        // cell: A keeps the "0" of the block above.
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        fenetre->TreeMatiereEdited(a, 1, QStringLiteral("x"));
        fenetre->TreeMatiereEdited(c, 1, QStringLiteral("3"));
        ASSERT_EQ(boites.Shown().size(), 2);
        EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Information);
        EXPECT_EQ(boites.Shown()[1].kind, MessageKind::Error);
        EXPECT_EQ(boites.Shown()[1].text, QStringLiteral("Impossible de mémoriser le résultat"));
        EXPECT_EQ(Stocke("RESULTAT", 1, matiereA), QStringLiteral("0"));
        EXPECT_EQ(TFrmEpreuve::ImageCellule(c, 1), QString());
    }

    ScriptedMessageResponder boites;
    fenetre->TreeMatiereSelectionChanged(a, 2);
    EXPECT_EQ(fenetre->lblCommentaires->text(), Matiere(matiereA)->LIBELLE_OFFICIEL + QStringLiteral(":"));
    EXPECT_FALSE(fenetre->Memo1->isReadOnly());
    fenetre->Memo1->setPlainText(QStringLiteral("Très bien"));
    // The handler is called directly in place of a real loss of focus; this is the step after
    // which the comment is expected in the database.
    fenetre->Memo1Exit();
    EXPECT_EQ(Stocke("REMARQUES", 2, matiereA), QStringLiteral("Très bien"));
    // Passing through a cell without an entry must empty and lock the memo. Coming back to A
    // afterwards shows that its comment is loaded again and not just left over in the editor.
    fenetre->TreeMatiereSelectionChanged(c, 1);
    EXPECT_EQ(fenetre->lblCommentaires->text(), QStringLiteral("Commentaires:"));
    EXPECT_TRUE(fenetre->Memo1->isReadOnly());
    EXPECT_TRUE(fenetre->Memo1->toPlainText().isEmpty());
    fenetre->TreeMatiereSelectionChanged(a, 2);
    EXPECT_EQ(fenetre->Memo1->toPlainText(), QStringLiteral("Très bien"));
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// The radios follow the certificate settings; a click stores the result
// with session 1, Delete asks and erases only on Yes.
TEST_F(FenetreEpreuve, CertificateRadios)
{
    ScriptedMessageResponder boites;
    // With no certificate settings at all, the radios must be disabled. The table has to be
    // emptied before the pupil is selected, as the selection sets their state.
    ExecSql(QStringLiteral("DELETE FROM PARAM_CERTIFICAT"));
    Selectionne(eleves[0]);
    EXPECT_FALSE(fenetre->rbObtenu->isEnabled());
    EXPECT_FALSE(fenetre->lblCertificat->isEnabled());
    // The row matches the level and teaching type of the pupil's own class; the 4 is the
    // certificate type that the DIPLOME query below looks for.
    ExecSql(
        QStringLiteral(
            "INSERT INTO PARAM_CERTIFICAT (NIVEAU, TYPE_ENSEIGNEMENT, TYPE_CERTIFICAT) VALUES (%1, %2, 4)")
            .arg(eleves[0]->Classe->Niveau)
            .arg(eleves[0]->Classe->TypeEnseignement));
    // The row was inserted by SQL behind the school object's back, so its cached settings must be
    // dropped before the pupil is selected again.
    ecole->Cache(TCacheEcole::ParamDiplomes).Release();
    Selectionne(eleves[0]);
    ASSERT_TRUE(fenetre->rbNonObtenu->isEnabled());
    fenetre->rbNonObtenu->click();
    // The text goes straight into the SELECT, so callers may pass an expression such as COUNT(*)
    // as well as a column name.
    const auto valeur = [&](const char *colonne) -> int {
        return Nombre(QStringLiteral("SELECT %1 FROM DIPLOME WHERE ELEVE_ID = %2 AND TYPE_CERTIFICAT = 4")
                          .arg(QLatin1String(colonne))
                          .arg(eleves[0]->ELEVE_ID));
    };
    EXPECT_EQ(valeur("TYPE_RESULTAT"), 4);
    fenetre->rbObtenu->click();
    EXPECT_EQ(valeur("TYPE_RESULTAT"), 1);
    EXPECT_EQ(valeur("TYPE_SESSION"), 1);
    // Two clicks were made, 4 then 1, and there is still a single row: the second click updates
    // the first one's record.
    EXPECT_EQ(valeur("COUNT(*)"), 1);

    // The refusal is tried first, while there is a result to lose: both the stored 1 and the
    // checked radio must survive it.
    boites.Script(MessageAnswer::No);
    fenetre->rbObtenuKeyDown(Qt::Key_Delete);
    EXPECT_EQ(valeur("TYPE_RESULTAT"), 1);
    EXPECT_TRUE(fenetre->rbObtenu->isChecked());
    boites.Script(MessageAnswer::Yes);
    // This time a real key event is sent to the radio itself, so the path from the widget to the
    // handler is covered as well as the handler.
    QKeyEvent suppr(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(fenetre->rbObtenu, &suppr);
    // COALESCE turns NULL into 0, so the check accepts erased columns whether they hold NULL or 0.
    EXPECT_EQ(valeur("COALESCE(TYPE_RESULTAT, 0) + COALESCE(TYPE_SESSION, 0)"), 0);
    // Qt does not let setChecked(false) clear the checked button of an exclusive group, so the
    // window has to lift the exclusivity to reach this state. These two checks guard that step.
    EXPECT_FALSE(fenetre->rbObtenu->isChecked());
    EXPECT_FALSE(fenetre->rbNonObtenu->isChecked());
    ASSERT_EQ(boites.Shown().size(), 2);
    EXPECT_EQ(boites.Shown()[0].text,
              QStringLiteral("Voulez-vous effacer les résultats de cet élève pour l'année affichée ?"));
    // Another pupil's radios start unchecked.
    Selectionne(eleves[1]);
    EXPECT_FALSE(fenetre->rbObtenu->isChecked());
}

// The record prints one page per kept pupil with the level cells coloured;
// a first-degree class gives "Aucune information à imprimer".
TEST_F(FenetreEpreuve, PrintedRecord)
{
    // The entries are stored before printing, so that the record has a result and a coloured level
    // to show for test 2.
    Selectionne(eleves[0]);
    fenetre->TreeMatiereEdited(LigneMatiere(matiereA), 2, QStringLiteral("1"));
    fenetre->TreeResultatEdited(2, QStringLiteral("r"));
    ApercusEpreuves apercus;
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_EQ(fenetre->PrintRecords({ecole->GetEleveById(premierDegreId)}), 0);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Aucune information à imprimer"));
        // No page may be left here: the checks below read Pages[0] as the first page of eleves[0],
        // and a stray page would shift it.
        EXPECT_TRUE(apercus.Pages.empty());
    }
    ScriptedMessageResponder boites;
    EXPECT_EQ(fenetre->PrintRecords({eleves[0], eleves[1]}), 2);
    // An ASSERT, because the lines below index into Pages and must not run on an empty list.
    ASSERT_GE(apercus.Pages.size(), 2u);
    const QStringList textes = apercus.Pages[0].Texts();
    // The separator keeps a search from matching across the end of one text and the start of the
    // next.
    const QString tout = textes.join(QLatin1Char('|'));
    EXPECT_TRUE(tout.contains(QStringLiteral("Elève : ") + eleves[0]->GetNomPrenom())) << tout.toStdString();
    EXPECT_TRUE(tout.contains(QStringLiteral("Année scolaire %1 - %2").arg(kAnneeEp).arg(kAnneeEp + 1)));
    EXPECT_TRUE(tout.contains(
        QStringLiteral("Evaluations destinées à la délivrance du certificat de qualification")));
    EXPECT_TRUE(tout.contains(QStringLiteral("EAC Cert.")));
    EXPECT_TRUE(tout.contains(QStringLiteral("RÉUSSITE")));
    EXPECT_TRUE(tout.contains(Matiere(matiereA)->LIBELLE_OFFICIEL));
    // Subject A of test 2 is "Maîtrisé": the colour of level 1.
    bool couleur = false;
    // One matching item with the right fill is enough. If no item has this view name the flag
    // stays false, so a renamed cell fails the test too.
    for (const TPageItem &i : apercus.Pages[0].items)
        if (i.viewName == QStringLiteral("Niveau_EIMAT1P2"))
            couleur = couleur || i.fill == QColor(0x46, 0x7F, 0x00);
    EXPECT_TRUE(couleur);
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// The EAC button docks this window with the main window's year, or the
// UAA/EAC grid when the school's settings ask for it; the teachers' button
// docks their window, with every right for a user who is not a teacher.
TEST_F(FenetreEpreuve, MainWindowCommands)
{
    ScriptedMessageResponder boites;
    // The commands are registered before the main window is opened, since the test then looks for
    // the button in that window's toolbar.
    RegisterEpreuveCommands();
    const int bulletins = ModuleIndex(QStringLiteral("Bulletins"));
    {
        // The window lives in this inner block so that it is destroyed before its commands are
        // unregistered. 1 << bulletins sets only the bit of that module: an index of 3 would give
        // 8.
        std::unique_ptr<TFrmMain> main =
            OuvreSessionPrincipale(QStringLiteral("EPWIN"), 1 << bulletins, bulletins, QSize(1200, 800));
        auto *eac = main->barModule->findChild<QAction *>(QStringLiteral("btnEAC"));
        ASSERT_NE(eac, nullptr);
        eac->trigger();
        auto *f = qobject_cast<TFrmEpreuve *>(main->DockedForm());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Ecole(), main->Ecole());

        int grille = 0;
        // With the first hook returning true, the same button must call the second hook, once,
        // instead of docking the window.
        EpreuveHooks().GrilleQualification = [] { return true; };
        EpreuveHooks().OuvreEACDovuz = [&grille](TFrmMain &) { ++grille; };
        eac->trigger();
        EXPECT_EQ(grille, 1);
        // The hooks are shared by the whole program and one of them refers to the local counter,
        // so they are cleared before it goes out of scope. Only an EXPECT stands in between, so a
        // failed check does not skip this line.
        EpreuveHooks() = {};

        btnEACProfClick(*main);
        auto *p = qobject_cast<TFrmEpreuveProfesseur *>(main->DockedForm());
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->TousDroits());
    }
    UnregisterModuleCommand(QStringLiteral("btnEAC"));
    UnregisterModuleCommand(QStringLiteral("btnEACProf"));
    EXPECT_TRUE(boites.Shown().isEmpty());
}
