// "Ajout d'une nouvelle évaluation" as a teacher uses it: the evaluation and
// its competences shown, the kind buttons sizing the dialog, the three
// refusals keeping it open, ticked competences moving, and "Valider" saving
// once, or keeping what was typed when the database refuses.

#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "gradeentry/AjoutEvaluation.h"
#include "gradeentry/tests/PanneEvaluation.h"
#include "gradeentry/ui/Frm_AjoutEvaluation.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/evaluation/EvaluationSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <memory>

namespace {

// The list is opened for this year and teacher, and subject 5 is also written as a literal in the
// rows the fixture inserts, so changing kDlgMatiere alone would leave the dialog without
// competences.
constexpr int kDlgAnnee = 2025;
constexpr int kDlgProf = 7;
constexpr int kDlgMatiere = 5;

// Each test starts from its own data module, a fixed clock and the same five competences. Stockee
// supplies an evaluation already saved, the dialog is then driven through its own widgets, and
// Ligne and Liens read the outcome back from the database rather than from the objects in memory.
class DialogueAjoutEvaluation : public ::testing::Test
{
protected:
    DialogueAjoutEvaluation()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        // A new evaluation takes its date from the clock, so the first test can expect exactly 3
        // November 2025 in the date field.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 11, 3, 10, 30, 0));
        // Subject 5 in "1C": three competences and a retired one; in "2C": one.
        ExecSql(QStringLiteral(
            "INSERT INTO COMPETENCE_MATIERE (COMPETENCE_MATIERE_ID, MATIERE_ID, CODE_ETUDE, NUMERO, LIBELLE, "
            "OBSOLETE) VALUES (101, 5, '1C', '02', 'Écrire', NULL), (102, 5, '1C', '01', "
            "'Lire un texte\r\net le résumer', NULL), (103, 5, '1C', '03', 'Compter', NULL), (104, 5, '2C', "
            "'01', 'Autre code', NULL), (105, 5, '1C', '04', 'Retirée', 1)"));
        // Built once the rows are in the table, so that the list finds them whenever it reads
        // them.
        competences = std::make_unique<TCompetencesMatieresReduite>(kDlgMatiere, false);
    }
    // The clock is set through a static call and outlives the fixture; without the reset the fixed
    // date would carry over into the tests that follow.
    ~DialogueAjoutEvaluation() override { Clock::Reset(); }

    // Keeps the order of the list, so comparing the result with a QStringList checks the sorting
    // as well as the content.
    static QStringList Textes(const QListWidget *l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    // Finds an entry by the start of its text, usually the competence number: "03" gives "03
    // Compter". Returns null when the competence is not in that list, so a caller using the result
    // directly relies on it being there.
    static QListWidgetItem *Item(const QListWidget *l, const QString &debut)
    {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->text().startsWith(debut))
                return l->item(i);
        return nullptr;
    }
    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }
    // Gives the number of links to 101, 102, 103, 104 and 109, in that order: "1 0 0 0 1" means
    // linked to 101 and 109. Counting rather than testing for presence makes a link stored twice
    // show up as 2.
    static QString Liens(int evaluationId)
    {
        QStringList ids;
        for (int id : {101, 102, 103, 104, 109})
            ids << QString::number(
                Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE WHERE "
                                      "EVALUATION_MATIERE_ID = %1 AND COMPETENCE_MATIERE_ID = %2")
                           .arg(evaluationId)
                           .arg(id)));
        return ids.join(QLatin1Char(' '));
    }
    // Joins title, kind, maximum and evaluation number as stored: "Dictée/3/20/1" is a mixed
    // evaluation out of 20, number 1. In the kinds, 1 is competences, 2 resources and 3 mixed. A
    // NULL column makes the whole concatenation NULL, hence an empty string that matches no
    // expectation.
    static QString Ligne(int evaluationId)
    {
        return FirstValue(
                   QStringLiteral("SELECT LIBELLE || '/' || CAST(TYPE_EVALUATION AS VARCHAR(5)) || '/' "
                                  "|| CAST(POINT_MAX AS VARCHAR(5)) || '/' || CAST(EVALUATION_NUM AS "
                                  "VARCHAR(5)) FROM EVALUATION_MATIERE WHERE EVALUATION_MATIERE_ID = %1")
                       .arg(evaluationId))
            .toString();
    }

    // A mixed evaluation out of 20 of class "1C", linked to 101 and to 109
    // (a competence the list does not offer).
    TEvaluationMatiere *Stockee(TEvaluationsMatiere &liste)
    {
        std::unique_ptr<TEvaluationMatiere> e(
            NouvelleEvaluation(2, kDlgMatiere, QStringLiteral("1C"), QStringLiteral("A"), kDlgProf));
        TSaisieEvaluation s;
        s.Libelle = QStringLiteral("Dictée");
        s.DateEvaluation = TDateTime::EncodeDate(2025, 10, 14);
        s.TypeEvaluation = kEvaluationMixte;
        s.CoteMaximale = QStringLiteral("20");
        // 109 has no row in COMPETENCE_MATIERE, so the dialog cannot show it. The later saves must
        // still leave this link alone, which is why the last figure of Liens stays 1 in the tests
        // that modify this evaluation.
        s.Concernees = {101, 109};
        EXPECT_TRUE(EnregistreSaisieEvaluation(liste, e.get(), s).Accepte());
        // The two labels are filled in by hand after the save, because the dialog shows them as
        // they stand in the object.
        e->LibelleClasse = QStringLiteral("1re C - A");
        e->LibelleMatiere = QStringLiteral("Français");
        // Ownership is given up here: the list counts the evaluation from now on, and the tests
        // use the pointer without deleting it.
        return e.release();
    }

    // Members are destroyed in reverse order, so being declared first keeps the data module alive
    // until the competence list and the responder are gone.
    std::unique_ptr<TestDataModule> env;
    ScriptedMessageResponder inattendues; // a box no step expects fails the test
    std::unique_ptr<TCompetencesMatieresReduite> competences;
};

} // namespace

// The dialog is filled through SetEvaluation without being run, and the same one is filled twice,
// so that anything left over from the first evaluation would show in the second.
TEST_F(DialogueAjoutEvaluation, ShowsTheEvaluationAndTheKindButtonsSizeIt)
{
    TEvaluationsMatiereProf liste(kDlgAnnee, kDlgProf);
    TEvaluationMatiere *e = Stockee(liste);
    ASSERT_TRUE(e);
    TFrmAjoutEvaluation d;
    d.SetEvaluation(competences.get(), e);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Ajout d'une nouvelle évaluation"));
    EXPECT_EQ(d.lblMatiere->text(), QStringLiteral("Français"));
    EXPECT_EQ(d.lblClasse->text(), QStringLiteral("1re C - A"));
    EXPECT_EQ(d.lblPeriode->text(), QStringLiteral("Période 2"));
    EXPECT_EQ(d.edtTitre->text(), QStringLiteral("Dictée"));
    EXPECT_EQ(d.dtpDate->date(), QDate(2025, 10, 14));
    EXPECT_EQ(d.edtCoteMax->text(), QStringLiteral("20"));
    EXPECT_TRUE(d.rbMixte->isChecked());
    EXPECT_EQ(d.btnValider->text(), QStringLiteral("Valider"));
    EXPECT_TRUE(d.btnValider->isDefault());
    EXPECT_EQ(d.btnAnnuler->text(), QStringLiteral("Annuler"));
    // Sorted, line breaks as blanks, the class code's competences only, the
    // retired one left out.
    EXPECT_EQ(Textes(d.lstCompetenceDisponible),
              (QStringList{QStringLiteral("01 Lire un texte et le résumer"), QStringLiteral("03 Compter")}));
    // 101 carries the number 02, so it is the one shown as assigned. The other link, 109, appears
    // in neither list.
    EXPECT_EQ(Textes(d.lstCompetenceAttribuee), QStringList{QStringLiteral("02 Écrire")});
    // Centred for the dialog with both panels.
    const QRect ecran = QGuiApplication::primaryScreen()->geometry();
    // The position counts both panels whatever is shown: 290 + 196 + 50 = 536 high. On a 1920 x
    // 1080 screen at the origin that gives x = (1920 - 774) / 2 = 573 and y = (1080 - 536) / 2 =
    // 272. Dividing by 2.0 keeps the half pixel for lround, which rounds it away from zero.
    EXPECT_EQ(d.x(), ecran.left() + static_cast<int>(std::lround((ecran.width() - 774) / 2.0)));
    EXPECT_EQ(d.y(), ecran.top() + static_cast<int>(std::lround((ecran.height() - 290 - 196 - 50) / 2.0)));

    // The base height is 290; the resource panel adds 50 and the competence panel 196, giving 486,
    // 340 and 536. The stored evaluation is mixed, so leaving rbMixte for last makes every click a
    // real change of kind.
    const struct
    {
        QRadioButton *bouton;
        bool ressource, competence;
        int hauteur;
    } types[] = {
        {d.rbCompetence, false, true, 290 + 196},
        {d.rbRessource, true, false, 290 + 50},
        {d.rbMixte, true, true, 290 + 50 + 196},
    };
    for (const auto &t : types) {
        SCOPED_TRACE(t.bouton->text().toStdString());
        t.bouton->click();
        EXPECT_TRUE(t.bouton->isChecked());
        // isHidden is asked rather than isVisible because the dialog itself has not been shown,
        // and isVisible would be false for every child of it.
        EXPECT_EQ(!d.PanRessource->isHidden(), t.ressource);
        EXPECT_EQ(!d.PanCompetence->isHidden(), t.competence);
        EXPECT_EQ(d.size(), QSize(774, t.hauteur));
    }

    // A new evaluation: no kind, no panel, 0 as maximum, dated today, every
    // competence offered.
    std::unique_ptr<TEvaluationMatiere> nouvelle(
        NouvelleEvaluation(1, kDlgMatiere, QStringLiteral("1C"), QString(), kDlgProf));
    // The loop above leaves rbMixte ticked and both panels open, so the checks below fail unless
    // SetEvaluation clears the previous state. This evaluation is not saved and stays owned by the
    // test.
    d.SetEvaluation(competences.get(), nouvelle.get());
    EXPECT_FALSE(d.rbCompetence->isChecked() || d.rbRessource->isChecked() || d.rbMixte->isChecked());
    EXPECT_TRUE(d.PanRessource->isHidden() && d.PanCompetence->isHidden());
    EXPECT_EQ(d.size(), QSize(774, 290));
    EXPECT_EQ(d.edtCoteMax->text(), QStringLiteral("0"));
    EXPECT_EQ(d.dtpDate->date(), QDate(2025, 11, 3));
    EXPECT_EQ(d.lblPeriode->text(), QStringLiteral("Période 1"));
    // These are 101, 102 and 103; 104 belongs to code "2C" and 105 is retired.
    EXPECT_EQ(d.lstCompetenceDisponible->count(), 3);
    EXPECT_EQ(d.lstCompetenceAttribuee->count(), 0);
}

// Each refusal keeps the dialog open with its box and the focus on the field;
// corrected, the same dialog saves the evaluation once.
TEST_F(DialogueAjoutEvaluation, TheThreeRefusalsKeepTheDialogOpenUntilCorrected)
{
    // Each row has one thing wrong, so the message can come from that alone. A title of blanks
    // counts as missing, and a maximum of 0 does no harm in the first row because an evaluation of
    // competences alone has none.
    const struct
    {
        const char *nom;
        const char *titre;
        const char *type; // object name of the button ticked, or none
        const char *cote;
        QString message;
        const char *focus;
    } cas[] = {
        {"no title", "  ", "rbCompetence", "0", kTitreEvaluationManquant, "edtTitre"},
        {"no kind", "Test", nullptr, "20", kTypeEvaluationManquant, "rbCompetence"},
        {"resources out of 0", "Test", "rbRessource", "0", kCoteMaximaleIncorrecte, "edtCoteMax"},
        {"mixed out of a word", "Test", "rbMixte", "vingt", kCoteMaximaleIncorrecte, "edtCoteMax"},
        {"mixed above 1000", "Test", "rbMixte", "1500", kCoteMaximaleIncorrecte, "edtCoteMax"},
    };
    TEvaluationsMatiereProf liste(kDlgAnnee, kDlgProf);
    // The list and the database are shared by the five cases, so case n saves evaluation number n
    // and leaves n rows. A second save, or a row written by the refused attempt, would break that
    // count.
    int numero = 0;
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        bool ouverteApresRefus = false;
        QString focus;
        // One answer is enough, for the box of the refusal; the corrected "Valider" must show
        // none.
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        // Plays the user while the dialog runs, and the result it returns is what the caller of
        // the dialog gets. What is seen after the refusal is copied into outer variables, since
        // the dialog is corrected and accepted before the checks are made.
        ScopedModalHandler joue([&](QDialog &dialogue) {
            auto &d = static_cast<TFrmAjoutEvaluation &>(dialogue);
            d.edtTitre->setText(QString::fromUtf8(c.titre));
            if (c.type)
                d.findChild<QRadioButton *>(QString::fromLatin1(c.type))->click();
            d.edtCoteMax->setText(QString::fromUtf8(c.cote));
            d.btnValider->click();
            ouverteApresRefus = d.isVisible() && d.result() != QDialog::Accepted;
            // focusWidget gives the child that last received setFocus inside the dialog, so the
            // check does not depend on the window being active on the desktop.
            focus = d.focusWidget() ? d.focusWidget()->objectName() : QString();
            // Corrected: a title, resources out of 20.
            d.edtTitre->setText(QStringLiteral("Interrogation"));
            d.rbRessource->click();
            d.edtCoteMax->setText(QStringLiteral("20"));
            d.btnValider->click();
            return d.result();
        });
        TEvaluationMatiere *e = TFrmAjoutEvaluation::Nouvelle(
            nullptr, competences.get(), liste, 1, kDlgMatiere, QStringLiteral("1C"), QStringLiteral("A"),
            kDlgProf, QStringLiteral("1re C - A"), QStringLiteral("Français"));
        EXPECT_TRUE(ouverteApresRefus);
        EXPECT_EQ(focus, QString::fromLatin1(c.focus));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, c.message);
        EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Information);
        ASSERT_TRUE(e);
        ++numero;
        EXPECT_EQ(Ligne(e->Id), QStringLiteral("Interrogation/2/20/%1").arg(numero));
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE")), numero);
    }
}

// The steps work on one stored evaluation, each starting from what the previous one saved, so
// their order matters. The texts show competence numbers while Liens shows ids, and the two cross:
// "02" is 101 and "01" is 102.
TEST_F(DialogueAjoutEvaluation, TickedCompetencesMoveAndAreLinkedOnceWhateverTheKind)
{
    TEvaluationsMatiereProf liste(kDlgAnnee, kDlgProf);
    TEvaluationMatiere *e = Stockee(liste);
    ASSERT_TRUE(e);
    const int id = e->Id;
    ASSERT_EQ(Liens(id), QStringLiteral("1 0 0 0 1"));
    const struct
    {
        const char *nom;
        QStringList aCocherDisponibles; // ticked together, the last by a click
        QStringList aCocherAttribuees;
        const char *type;
        const char *disponibles;
        const char *attribuees;
        const char *liens;
        const char *ligne;
    } etapes[] = {
        {"two ticked together move together",
         {"01", "03"},
         {},
         "rbMixte",
         "",
         "01|02|03",
         "1 1 1 0 1",
         "Dictée/3/20/1"},
        {"validated again: no second link", {}, {}, "rbMixte", "", "01|02|03", "1 1 1 0 1", "Dictée/3/20/1"},
        {"given back, switched to competences",
         {},
         {"02", "03"},
         "rbCompetence",
         "02|03",
         "01",
         "0 1 0 0 1",
         "Dictée/1/0/1"},
        {"resources keep the choice", {"02"}, {}, "rbRessource", "03", "01|02", "1 1 0 0 1", "Dictée/2/20/1"},
    };
    for (const auto &etape : etapes) {
        SCOPED_TRACE(etape.nom);
        QStringList disponibles, attribuees;
        ScopedModalHandler joue([&](QDialog &dialogue) {
            auto &d = static_cast<TFrmAjoutEvaluation &>(dialogue);
            // Ticks several entries but lets the list signal the last one alone: with "01" and
            // "03", the first tick is blocked and the second is heard. Both must then move, which
            // shows that the dialog gathers all ticked entries and not just the clicked one. An
            // empty list ticks nothing and succeeds.
            const auto coche = [](QListWidget *l, const QStringList &debuts) {
                for (qsizetype i = 0; i < debuts.size(); ++i) {
                    QListWidgetItem *item = Item(l, debuts.at(i));
                    if (!item)
                        return false;
                    // Only the last tick is the user's click.
                    const QSignalBlocker b(i + 1 < debuts.size() ? l : nullptr);
                    item->setCheckState(Qt::Checked);
                }
                // Lets anything the tick has posted run first, so that the lists are read after
                // the move.
                QCoreApplication::processEvents();
                return true;
            };
            EXPECT_TRUE(coche(d.lstCompetenceDisponible, etape.aCocherDisponibles));
            EXPECT_TRUE(coche(d.lstCompetenceAttribuee, etape.aCocherAttribuees));
            d.findChild<QRadioButton *>(QString::fromLatin1(etape.type))->click();
            d.edtCoteMax->setText(QStringLiteral("20"));
            // Entries must arrive unticked in their new list; one still ticked would travel back
            // with the next click there.
            for (QListWidget *l : {d.lstCompetenceDisponible, d.lstCompetenceAttribuee})
                for (int i = 0; i < l->count(); ++i)
                    EXPECT_EQ(l->item(i)->checkState(), Qt::Unchecked);
            // Read before "Valider", so these are the lists as the user sees them, while Liens
            // further down checks what was stored from them.
            for (const QString &t : Textes(d.lstCompetenceDisponible))
                disponibles << t.left(2);
            for (const QString &t : Textes(d.lstCompetenceAttribuee))
                attribuees << t.left(2);
            d.btnValider->click();
            return d.result();
        });
        EXPECT_TRUE(TFrmAjoutEvaluation::Modifie(nullptr, competences.get(), liste, e));
        EXPECT_EQ(disponibles.join(QLatin1Char('|')), QString::fromLatin1(etape.disponibles));
        EXPECT_EQ(attribuees.join(QLatin1Char('|')), QString::fromLatin1(etape.attribuees));
        EXPECT_EQ(Liens(id), QString::fromLatin1(etape.liens));
        EXPECT_EQ(Ligne(id), QString::fromUtf8(etape.ligne));
    }
}

// Three ways of not saving, on one stored evaluation: the user cancels, the caller's check says
// no, and the database fails. The last case then recovers within the same dialog.
TEST_F(DialogueAjoutEvaluation, CancelOrARefusedWriteChangesNothingAndKeepsTheInput)
{
    TEvaluationsMatiereProf liste(kDlgAnnee, kDlgProf);
    TEvaluationMatiere *e = Stockee(liste);
    ASSERT_TRUE(e);
    const int id = e->Id;

    // Annuler after changes: nothing moves, in memory or stored.
    {
        ScopedModalHandler joue([&](QDialog &dialogue) {
            auto &d = static_cast<TFrmAjoutEvaluation &>(dialogue);
            d.edtTitre->setText(QStringLiteral("Autre"));
            d.rbCompetence->click();
            Item(d.lstCompetenceDisponible, QStringLiteral("03"))->setCheckState(Qt::Checked);
            QCoreApplication::processEvents();
            // Competence 103 has joined 101 on screen, so cancelling really has something to
            // discard.
            EXPECT_EQ(Textes(d.lstCompetenceAttribuee).size(), 2);
            d.btnAnnuler->click();
            return d.result();
        });
        EXPECT_FALSE(TFrmAjoutEvaluation::Modifie(nullptr, competences.get(), liste, e));
        EXPECT_EQ(e->Libelle, QStringLiteral("Dictée"));
        EXPECT_EQ(e->TypeEvaluation, kEvaluationMixte);
        // An untouched state matters as much as the unchanged title: an object marked as modified
        // could be written by a later save of the list.
        EXPECT_EQ(e->State, osNoChange);
        EXPECT_EQ(Ligne(id), QStringLiteral("Dictée/3/20/1"));
        EXPECT_EQ(Liens(id), QStringLiteral("1 0 0 0 1"));
    }

    // The workspace's lock says no at "Valider": the dialog stays, nothing is written.
    {
        int controles = 0;
        ScopedModalHandler joue([&](QDialog &dialogue) {
            auto &d = static_cast<TFrmAjoutEvaluation &>(dialogue);
            d.edtTitre->setText(QStringLiteral("Verrouillée"));
            d.btnValider->click();
            EXPECT_TRUE(d.isVisible());
            d.btnAnnuler->click();
            return d.result();
        });
        EXPECT_FALSE(TFrmAjoutEvaluation::Modifie(nullptr, competences.get(), liste, e, [&] {
            ++controles;
            return false;
        }));
        // Asked once, at "Valider", and not again by "Annuler".
        EXPECT_EQ(controles, 1);
        EXPECT_EQ(Ligne(id), QStringLiteral("Dictée/3/20/1"));
    }

    // The database refuses the new evaluation: its message, the dialog open
    // with what was typed; once the fault is gone the same "Valider" saves.
    InstallePanneEvaluation("EVALUATION_MATIERE_COMPETENCE", "INSERT");
    // The handler may leave before it removes the fault, so this tells the code after the dialog
    // whether it still has to do so.
    bool panneRetiree = false;
    QString titreGarde;
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    ScopedModalHandler joue([&](QDialog &dialogue) {
        auto &d = static_cast<TFrmAjoutEvaluation &>(dialogue);
        d.edtTitre->setText(QStringLiteral("Problèmes"));
        d.rbMixte->click();
        d.edtCoteMax->setText(QStringLiteral("30"));
        Item(d.lstCompetenceDisponible, QStringLiteral("03"))->setCheckState(Qt::Checked);
        QCoreApplication::processEvents();
        d.btnValider->click();
        // Stops here if the failed save closed the dialog; the checks after the dialog then report
        // it.
        if (!d.isVisible() || d.result() == QDialog::Accepted)
            return d.result();
        // Taken before the second "Valider", to show that title, maximum and chosen competence
        // survived the failed write.
        titreGarde = d.edtTitre->text() + QLatin1Char('/') + d.edtCoteMax->text() + QLatin1Char('/') +
                     Textes(d.lstCompetenceAttribuee).join(QLatin1Char('|'));
        RetirePanneEvaluation("EVALUATION_MATIERE_COMPETENCE");
        panneRetiree = true;
        d.btnValider->click();
        return d.result();
    });
    TEvaluationMatiere *nouvelle = TFrmAjoutEvaluation::Nouvelle(
        nullptr, competences.get(), liste, 2, kDlgMatiere, QStringLiteral("1C"), QStringLiteral("A"),
        kDlgProf, QStringLiteral("1re C - A"), QStringLiteral("Français"));
    if (!panneRetiree)
        RetirePanneEvaluation("EVALUATION_MATIERE_COMPETENCE");
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Error);
    EXPECT_TRUE(boites.Shown().at(0).text.contains(QStringLiteral("panne simulée")))
        << boites.Shown().at(0).text.toStdString();
    EXPECT_EQ(titreGarde, QStringLiteral("Problèmes/30/03 Compter"));
    ASSERT_TRUE(nouvelle);
    // The stored evaluation and the new one: the failed attempt has left no extra entry in memory,
    // and the row count below says the same of the database.
    EXPECT_EQ(liste.Count(), 2);
    // The number is 2, so the failed attempt has not used one up.
    EXPECT_EQ(Ligne(nouvelle->Id), QStringLiteral("Problèmes/3/30/2"));
    EXPECT_EQ(Liens(nouvelle->Id), QStringLiteral("0 0 1 0 0"));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE")), 2);
}
