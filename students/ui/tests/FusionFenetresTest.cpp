/*
 * Drives two merge windows from the main window's commands against the fixture's school database.
 * The first pairs a pupil of this year with a file of last year, the second a pupil with his
 * struck-off duplicate. The extra pupils are made in SQL by copying rows of an existing one, and
 * this happens before MakeMain so the forms find them. Message boxes are answered by
 * ScriptedMessageResponder and the modal dialog by ScopedModalHandler, so both must be in scope
 * before the click or trigger that needs them. Results are read back from the widgets and from the
 * tables.
 */
#include "students/ui/Frm_FusionDossierDoublon.h"
#include "students/ui/Frm_FusionDossierScolaire.h"
#include "students/ui/tests/EtudiantFixture.h"

#include "platform/Schema.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace fusionfenetrestest {

using namespace etudianttest;

// A copy of a pupil's row under another identifier, some columns replaced.
void CopieLigne(const QString &table, int deId, int versId, const QMap<QString, QString> &remplace = {})
{
    // The two lists stay parallel: a column either selects itself, the new identifier or its
    // replacement. Replacements are pasted in as SQL expressions, so a text needs its own quotes,
    // as in 'Ailleurs'. An entry for ELEVE_ID would be ignored, because that test comes first. The
    // table must be known to Schema, whose result is dereferenced directly.
    QStringList colonnes, valeurs;
    for (const ColumnDef &c : Schema::FindTable(table)->columns) {
        colonnes << c.name;
        if (c.name == QLatin1String("ELEVE_ID"))
            valeurs << QString::number(versId);
        else
            valeurs << remplace.value(c.name, c.name);
    }
    // The WHERE takes every row of the pupil, so a table with several rows for him yields as many
    // copies, all with the same replaced values.
    Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE ELEVE_ID = %4")
             .arg(table, colonnes.join(QStringLiteral(", ")), valeurs.join(QStringLiteral(", ")))
             .arg(deId));
}

// The demo school's first pupil A with a file of last year, C: the same
// identity but the birth place, and his own study row of last year.
class FusionFenetres : public EtudiantFixture
{
protected:
    FusionFenetres()
    {
        RegisterFusionDossierScolaireCommand();
        RegisterFusionDossierDoublonCommand();
    }
    // Takes the commands back out, so that tests run later in the same program don't find them
    // registered.
    ~FusionFenetres() override
    {
        UnregisterModuleCommand(QStringLiteral("mnuFusionnerlesdossiersscolaires"));
        UnregisterModuleCommand(QStringLiteral("FusionDossierEleveDoublon1"));
    }

    // `c` a copy of `a` with another birth place (or `a` himself) with a
    // study row of last year.
    void AjoutePrecedent(int a, int c)
    {
        // For the pupil himself only the study row is added; copying ELEVES or ADRESSE onto his
        // own identifier would double his file.
        if (c != a) {
            CopieLigne(QStringLiteral("ELEVES"), a, c,
                       {{QStringLiteral("LIEU_NAISSANCE"), QStringLiteral("'Ailleurs'")}});
            CopieLigne(QStringLiteral("ADRESSE"), a, c);
        }
        // The identifier keeps the two uses apart: 990001 gives 990000 + 1 = 990001, while a pupil
        // 12 copied onto himself gives 990000 + 12 + 500 = 990512. With a school year of 2024 the
        // row belongs to 2023 and ends on 2024-06-30.
        CopieLigne(QStringLiteral("ETUDES"), a, c,
                   {{QStringLiteral("ETUDE_ID"), QString::number(990000 + c % 1000 + (c == a ? 500 : 0))},
                    {QStringLiteral("ANNEE_SCOLAIRE"), QString::number(school.year - 1)},
                    {QStringLiteral("DATE_SORTIE"), QStringLiteral("'%1-06-30'").arg(school.year)}});
    }

    TFrmFusionDossierScolaire *Docke()
    {
        QAction *command = main->barModule->findChild<QAction *>(QStringLiteral("mnuFusionnerlesdossiersscolaires"));
        // EXPECT and a plain return, because ASSERT can't be used in a function that returns a
        // value. The caller has to check for null, which also comes back when another kind of form
        // is docked.
        EXPECT_NE(command, nullptr);
        if (!command)
            return nullptr;
        command->trigger();
        return qobject_cast<TFrmFusionDossierScolaire *>(main->DockedForm());
    }

    static void Choisit(QComboBox *combo, int eleveId)
    {
        // findData gives -1 for a pupil the list doesn't hold. The ASSERT then leaves only this
        // function, and the calling test goes on with the old selection.
        const int i = combo->findData(eleveId);
        ASSERT_GE(i, 0) << eleveId;
        combo->setCurrentIndex(i);
    }

    const int c = 990001;
};

TEST_F(FusionFenetres, CouleursDesDifferencesEtIdentiques)
{
    const int a = school.studentIds.value(0);
    // C has to be made before A's own second row: the copy takes all of A's study rows, and two of
    // them would reach C under the same ETUDE_ID.
    AjoutePrecedent(a, c); // C: another birth place
    AjoutePrecedent(a, a); // A himself last year
    MakeMain();
    TFrmFusionDossierScolaire *f = Docke();
    ASSERT_NE(f, nullptr);
    const QColor orange(255, 202, 149);
    struct Cas
    {
        // `orange` lists exactly the fields expected to be coloured; `identiques` tells which
        // message the merge button must bring.
        int precedent;
        QList<QWidget *> orange;
        bool identiques;
    };
    const Cas cas[] = {
        {a, {}, true},
        {c, {f->edLieuNaissancePrecedent}, false},
    };
    Choisit(f->cmbEleveEnCours, a);
    EXPECT_TRUE(f->btnValider->isEnabled());
    f->btnValider->click();
    EXPECT_TRUE(f->grpPrecedent->isVisibleTo(f));
    for (const Cas &k : cas) {
        Choisit(f->cmbElevePrecedent, k.precedent);
        for (QWidget *w : f->grpPrecedent->findChildren<QWidget *>()) {
            // Only the line edits and the pupil's combo box are compared. Each one is checked both
            // ways, so a field coloured without a difference fails as well.
            if (!qobject_cast<QLineEdit *>(w) && w != f->cmbElevePrecedent)
                continue;
            const bool attendu = k.orange.contains(w);
            EXPECT_EQ(w->palette().color(QPalette::Base) == orange, attendu) << w->objectName().toStdString();
        }
        // One box per case: a notice closed with OK when the files are identical, otherwise a
        // question, answered No here so the merge waits for later.
        ScriptedMessageResponder boxes{k.identiques ? MessageAnswer::Ok : MessageAnswer::No};
        f->btnFusioner->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().first().text.contains(QStringLiteral("identiques sur les 2 années")), k.identiques);
    }
    // The No above changed nothing.
    EXPECT_FALSE(Lit(QStringLiteral("SELECT NOM FROM ELEVES WHERE ELEVE_ID = %1").arg(a)).toString().contains(
        QStringLiteral("[FUSIONE]")));

    // The merge itself, and the picture of the window.
    ScriptedMessageResponder boxes{MessageAnswer::Yes, MessageAnswer::Ok};
    Choisit(f->cmbElevePrecedent, c);
    // Kept from before the merge, as the checks below compare the merged list and the renamed
    // entry with it.
    const QString nomA = f->cmbEleveEnCours->currentText();
    // Lets pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = dossier + QStringLiteral("/fusion-dossiers.png");
    ASSERT_TRUE(main->grab().save(fichier));
    EXPECT_GT(QFileInfo(fichier).size(), 0);

    f->btnFusioner->click();
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("La fusion s'est déroulée correctement"));
    EXPECT_TRUE(f->PanEleveFusionne->isVisibleTo(f));
    ASSERT_EQ(f->ListBox1->count(), 1);
    EXPECT_EQ(f->ListBox1->item(0)->text(), nomA);
    EXPECT_FALSE(f->grpPrecedent->isVisibleTo(f));
    EXPECT_TRUE(f->edLieuNaissancePrecedent->text().isEmpty());
    EXPECT_TRUE(Lit(QStringLiteral("SELECT NOM FROM ELEVES WHERE ELEVE_ID = %1").arg(a)).toString().endsWith(
        QStringLiteral("[FUSIONE]")));
    // C was only given a row of last year, so a row of the current year can only come from the
    // merge.
    EXPECT_EQ(Lit(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
                      .arg(c)
                      .arg(school.year))
                  .toInt(),
              1);
    // The previous year's list shows C under the current name.
    const int i = f->cmbElevePrecedent->findData(c);
    ASSERT_GE(i, 0);
    EXPECT_EQ(f->cmbElevePrecedent->itemText(i), nomA);
}

// Opens the duplicate window on A and D, swaps the lists back and forth, then merges and archives.
TEST_F(FusionFenetres, DoublonInverserFusionEtArchive)
{
    const int a = school.studentIds.value(0);
    const int d = c;
    // D: A's struck-off duplicate, same matricule, left this year.
    CopieLigne(QStringLiteral("ELEVES"), a, d);
    CopieLigne(QStringLiteral("ADRESSE"), a, d);
    CopieLigne(QStringLiteral("ETUDES"), a, d,
               {{QStringLiteral("ETUDE_ID"), QString::number(d)},
                {QStringLiteral("DATE_SORTIE"), QStringLiteral("'%1-09-10'").arg(school.year)}});
    // The single fee row of D: it explains the (1) expected in the memo and must belong to A at
    // the end.
    Exec(QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID) VALUES (1, %1)").arg(d));
    MakeMain();

    int resultat = -1;
    ScopedModalHandler user([&](QDialog &dialog) {
        auto *f = qobject_cast<TFrmFusionDossierDoublon *>(&dialog);
        EXPECT_NE(f, nullptr);
        if (!f)
            return 0;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Fusion Dossier Doublon"));
        // Each list holds its own group, also after "Inverser" twice.
        for (int fois = 0; fois < 3; ++fois) {
            EXPECT_EQ(f->cmbListeEleve->count(), 1) << fois;
            EXPECT_EQ(f->cmbListeEleveRadie->count(), 1) << fois;
            // A swap follows the first two rounds only, so the list holds A, then D, then A again,
            // and the choices below start from the original order.
            EXPECT_EQ(f->cmbListeEleve->itemData(0).toInt(), fois % 2 ? d : a) << fois;
            if (fois < 2)
                f->Button3->click();
        }
        Choisit(f->cmbListeEleve, a);
        Choisit(f->cmbListeEleveRadie, d);
        EXPECT_EQ(f->lblEleveID->text(), QString::number(a));
        EXPECT_EQ(f->lblEleveIDOld->text(), QString::number(d));
        // No answer is scripted, since neither button is expected to open a box.
        ScriptedMessageResponder boxes;
        f->Button1->click();
        EXPECT_TRUE(f->Memo1->toPlainText().contains(QStringLiteral("Frais Scolaires traités (1)")));
        f->Button2->click();
        EXPECT_TRUE(f->Memo1->toPlainText().contains(QStringLiteral("Eleve archivé")));
        EXPECT_TRUE(boxes.Shown().isEmpty());
        return dialog.result();
    });
    QAction *command = main->barModule->findChild<QAction *>(QStringLiteral("FusionDossierEleveDoublon1"));
    ASSERT_NE(command, nullptr);
    command->trigger();
    (void)resultat;
    // Archiving moves D's row from ELEVES to TECH_ELEVES, and the main window is left on A, the
    // pupil who was kept.
    EXPECT_EQ(Lit(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID = %1").arg(d)).toInt(), 0);
    EXPECT_EQ(Lit(QStringLiteral("SELECT COUNT(*) FROM TECH_ELEVES WHERE ELEVE_ID = %1").arg(d)).toInt(), 1);
    EXPECT_EQ(Lit(QStringLiteral("SELECT ELEVE_ID FROM FRAIS_ELEVE WHERE FRAIS_ELEVE_ID = 1")).toInt(), a);
    ASSERT_NE(main->EleveSelectionne(), nullptr);
    EXPECT_EQ(main->EleveSelectionne()->ELEVE_ID, a);
}

} // namespace fusionfenetrestest
