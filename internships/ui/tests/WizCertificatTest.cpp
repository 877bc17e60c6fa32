// The certificates wizard on the fixture school: the tree a type keeps, the
// copy of the year-end decisions, the result clicks, the CESS numbers, the
// profile choice and the pages after Finish.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "internships/AssistantCertificat.h"
#include "internships/Class_Diplomes.h"
#include "internships/InternshipsSchema.h"
#include "internships/ui/Wiz_Certificat.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/WizardPages.h"
#include "reportcard/ui/Frm_ChoixCertificat.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <memory>

namespace {

// Names the school year by the calendar year it starts in, so 2025 ends in June 2026. The clock,
// the free dates and the earlier study are derived from it, but the transmission test also holds
// literal dates (20250901, 20240901, 20260630) that must be changed by hand if this value moves.
constexpr int kAnnee = 2025;

// Holds what must happen before the test database exists. It is a base class and not a member
// because bases are constructed before members and destroyed after them: the schemas are
// registered before env is built, and the clock stays fixed until the fixture's members are gone.
struct Schemas
{
    Schemas()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        // Fixes the time at 25 June 2026, 10:00, near the end of the school year under test, so
        // that dates taken from Clock do not depend on the day the tests run.
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnnee + 1, 6, 25, 10, 0, 0));
    }
    ~Schemas() { Clock::Reset(); }
};

// Gives each test a school of 60 pupils, a user with all rights and helpers that work from both
// ends. A test prepares rows by SQL, opens a wizard on a newly built TEcole, drives its pages or
// its grid directly, then reads the DIPLOME rows back by SQL. The order matters: the rows are
// written first, then Ouvre is called. Schemas must stay the first base, since its constructor has
// to run before env.
class WizardCertificats : private Schemas, public ::testing::Test
{
protected:
    // CurrentUser is a global, so it is copied before the body replaces it and is put back by the
    // destructor; otherwise the full rights would leak into tests that run later in the same
    // process.
    WizardCertificats() : sauveUser(CurrentUser)
    {
        school = BuildSchoolFixture({.students = 60, .year = kAnnee});
        CurrentUser = UtilisateurTousDroits();
    }
    ~WizardCertificats() override { CurrentUser = sauveUser; }

    // The pupils of the fixture's class code whose study row is open, by id.
    QList<int> Eleves(const char *classe) const
    {
        QList<int> ids;
        // Builds a school of its own because the ecole member is null until Ouvre is called, and
        // tests need the ids before that. The ids keep the order in which the class holds its
        // pupils, with those who have left skipped, so sixieme[0] is the first present pupil.
        const auto ecole = NouvelleEcole();
        for (int i = 0; i < ecole->NbClasses(); ++i)
            if (TClasse *c = ecole->GetClasse(i); c->ClasseCode == QLatin1String(classe))
                for (int e = 0; e < c->NbEleves(); ++e)
                    if (!c->GetEleve(e)->FlgSortie)
                        ids.append(c->GetEleve(e)->ELEVE_ID);
        return ids;
    }

    // Returns a separate school object for kAnnee at each call, so changes made in memory through
    // one are not seen through another. What the tests share between schools goes through the
    // database.
    static std::unique_ptr<TEcole> NouvelleEcole()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt,
                                        false);
    }

    // Pastes affectation as it stands into the SET clause, so it must be valid SQL with its own
    // quotes and several assignments separated by commas. For pupil 12, "RESULTAT = 2" gives
    // UPDATE ETUDES SET RESULTAT = 2 WHERE ELEVE_ID = 12 AND ANNEE_SCOLAIRE = 2025. Its
    // placeholders must already be filled, as a %2 left in it would be taken by the next arg.
    // Studies of other years are left alone.
    static void EcritEtude(int eleveId, const QString &affectation)
    {
        ExecSql(QStringLiteral("UPDATE ETUDES SET %1 WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3")
                    .arg(affectation)
                    .arg(eleveId)
                    .arg(kAnnee));
    }

    // "result/session/number" of the pupil's certificate of that type; "" when none.
    static QString Diplome(int eleveId, int type)
    {
        // Counts first so that a missing certificate and a cleared one stay distinct: no row gives
        // an empty string, while a row whose result was removed gives "0/0/". Several tests rely
        // on that difference.
        const QVariant n = FirstValue(QStringLiteral("SELECT COUNT(*) FROM DIPLOME WHERE ELEVE_ID = %1 AND "
                                                     "TYPE_CERTIFICAT = %2")
                                          .arg(eleveId)
                                          .arg(type));
        if (n.toInt() == 0)
            return {};
        // The three reads share one condition and take the first row, so they describe the same
        // certificate only while a pupil has a single row per type. Result 1 in session 2 without
        // a number reads "1/2/"; the number is trimmed so that padding does not count.
        const QString ou = QStringLiteral(" FROM DIPLOME WHERE ELEVE_ID = %1 AND TYPE_CERTIFICAT = %2").arg(eleveId).arg(type);
        return FirstValue(QStringLiteral("SELECT TYPE_RESULTAT") + ou).toString() + QLatin1Char('/') +
               FirstValue(QStringLiteral("SELECT TYPE_SESSION") + ou).toString() + QLatin1Char('/') +
               FirstValue(QStringLiteral("SELECT NUMERO") + ou).toString().trimmed();
    }

    // Opens a wizard without showing its window: FormShow is called by hand once the school is
    // set, and the read-only flag is put on the school before the wizard receives it. The fixture
    // owns the school and the wizard gets a raw pointer. A second call destroys the former school,
    // so a wizard opened earlier must not be driven any more.
    std::unique_ptr<TWizCertificat> Ouvre(bool lectureSeule = false)
    {
        ecole = NouvelleEcole();
        ecole->LectureSeule = lectureSeule;
        auto wiz = std::make_unique<TWizCertificat>();
        wiz->SetEcole(ecole.get());
        wiz->FormShow();
        return wiz;
    }

    // Searches the class now in the grid, not the whole school, so AfficheClasseDe comes first.
    // Rows without a pupil are passed over, and -1 means that the pupil is not shown; callers
    // assert on it before using the row.
    static int Ligne(TWizCertificat &wiz, int eleveId)
    {
        for (int r = 0; r < wiz.grdCertificat->rowCount(); ++r)
            if (wiz.EleveLigne(r) && wiz.EleveLigne(r)->ELEVE_ID == eleveId)
                return r;
        return -1;
    }

    // Shows the grid of the class holding the pupil.
    static void AfficheClasseDe(TWizCertificat &wiz, int eleveId)
    {
        // Finds the class by trial: it selects a pupil node, lets the wizard fill the grid, and
        // stops as soon as the wanted pupil has a row. When the tree does not hold the pupil, the
        // loop ends with the last class tried still displayed and reports nothing, which is why
        // callers check Ligne afterwards.
        for (int i = 0; i < wiz.TreeView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem *classe = wiz.TreeView1->topLevelItem(i);
            for (int e = 0; e < classe->childCount(); ++e)
                if (classe->child(e)->text(0).isEmpty() == false) {
                    // The click handler is called directly after the current item is set, since
                    // changing the current item from code is not a mouse click.
                    wiz.TreeView1->setCurrentItem(classe->child(e));
                    wiz.TreeView1Click();
                    if (Ligne(wiz, eleveId) >= 0)
                        return;
                }
        }
    }

    static QStringList ClassesArbre(const TWizCertificat &wiz)
    {
        QStringList codes;
        for (int i = 0; i < wiz.TreeView1->topLevelItemCount(); ++i)
            codes << wiz.TreeView1->topLevelItem(i)->text(0);
        return codes;
    }

    static bool DansArbre(const TWizCertificat &wiz, int eleveId)
    {
        for (int i = 0; i < wiz.TreeView1->topLevelItemCount(); ++i)
            for (int e = 0; e < wiz.TreeView1->topLevelItem(i)->childCount(); ++e) {
                // The pupil nodes carry their TEleve as a void pointer in the user data of column
                // 0. The cast back is valid only for that exact type, so a change in what the tree
                // stores there must be followed here. A node without data yields null and is
                // skipped.
                auto *eleve = static_cast<TEleve *>(
                    wiz.TreeView1->topLevelItem(i)->child(e)->data(0, Qt::UserRole).value<void *>());
                if (eleve && eleve->ELEVE_ID == eleveId)
                    return true;
            }
        return false;
    }

    // Declared first so that the database is ready before the constructor body builds the school
    // in it, and is released after the school objects below.
    TestDataModule env;
    TUser sauveUser;
    SchoolFixtureResult school;
    // Owns the school lent to the wizard opened last. Wizards are locals of the tests, so they are
    // destroyed before this member.
    std::unique_ptr<TEcole> ecole;
};

// The tree keeps the classes of the type's levels and drops the pupils the
// type excludes: a free pupil unless a recovery was asked, a CESS pupil
// exempted from the general courses.
TEST_F(WizardCertificats, LArbreSuitLesParametresDuType)
{
    // Four pupils of one class cover the rules: the first is exempted from the general courses,
    // the second is free, the third is free but asked for a recovery, and the fourth is untouched
    // and serves as a control.
    const QList<int> sixieme = Eleves("6G");
    ASSERT_GE(sixieme.size(), 4);
    EcritEtude(sixieme[0], QStringLiteral("DISPENSE_CG = '1'"));
    EcritEtude(sixieme[1], QStringLiteral("DATE_LIBRE = '%1-03-01'").arg(kAnnee + 1));
    EcritEtude(sixieme[2], QStringLiteral("DATE_LIBRE = '%1-03-01', DEMANDE_RECOUVREMENT = '1'").arg(kAnnee + 1));

    struct Cas
    {
        int type;
        const char *niveau; // the only class codes' first characters kept
        bool dispenseGardee;
    } const cas[] = {{CertificatCESS, "6G", false}, {5, "6G", true}, {CertificatCE2D, "4G", true}};
    // Type 5 reads the same classes as the CESS but keeps the exempted pupil, which shows that the
    // exemption is a rule of the type and not of the tree. CertificatCE2D moves to another level,
    // so there only the class codes are checked.
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.type);
        auto wiz = Ouvre();
        wiz->ChoixType(c.type);
        const QStringList classes = ClassesArbre(*wiz);
        // Without this check an empty tree would pass, because the loop over the codes would have
        // nothing to compare.
        ASSERT_FALSE(classes.isEmpty());
        for (const QString &code : classes)
            EXPECT_TRUE(code.startsWith(QLatin1String(c.niveau))) << code.toStdString();
        // The class list of the later page must offer as many classes as the tree, since both
        // follow the type.
        EXPECT_EQ(wiz->lstClasse->topLevelItemCount(), classes.size());
        if (QLatin1String(c.niveau) == QLatin1String("6G")) {
            EXPECT_EQ(DansArbre(*wiz, sixieme[0]), c.dispenseGardee);
            EXPECT_FALSE(DansArbre(*wiz, sixieme[1]));
            EXPECT_TRUE(DansArbre(*wiz, sixieme[2]));
            EXPECT_TRUE(DansArbre(*wiz, sixieme[3]));
        }
    }
}

// Choosing the CESS copies each decision (result, session of the decision)
// once; an equal certificate is not written again; a read-only year writes
// nothing.
TEST_F(WizardCertificats, LeChoixDuCESSCopieLesDecisionsUneFois)
{
    // In ETUDES the column RESULTAT holds the session of the decision and TYPE_RESULTAT the result
    // itself. The first pupil therefore expects "1/2/" and the second "4/1/", while the third has
    // no decision and must get no row.
    const QList<int> sixieme = Eleves("6G");
    ASSERT_GE(sixieme.size(), 3);
    EcritEtude(sixieme[0], QStringLiteral("TYPE_RESULTAT = 1, RESULTAT = 2"));
    EcritEtude(sixieme[1], QStringLiteral("TYPE_RESULTAT = 4, RESULTAT = 1"));

    {
        // The read-only year is tried first, while no certificate exists yet. After a normal copy,
        // a count of 0 would prove nothing, as there would be nothing left to write.
        auto lecture = Ouvre(true);
        lecture->ChoixType(CertificatCESS);
        EXPECT_EQ(lecture->CopiesDelibe(), 0);
        EXPECT_EQ(Diplome(sixieme[0], CertificatCESS), QString());
    }

    auto wiz = Ouvre();
    wiz->ChoixType(CertificatCESS);
    EXPECT_EQ(wiz->CopiesDelibe(), 2);
    EXPECT_EQ(Diplome(sixieme[0], CertificatCESS), QStringLiteral("1/2/"));
    EXPECT_EQ(Diplome(sixieme[1], CertificatCESS), QStringLiteral("4/1/"));
    EXPECT_EQ(Diplome(sixieme[2], CertificatCESS), QString());

    // CopiesDelibe counts the copies of the latest choice and not a running total: 2 after the
    // first, 0 after the same choice again. The new wizard opened next also gives 0, so the
    // comparison is made with the stored certificates and not with something the first wizard
    // remembered.
    wiz->ChoixType(CertificatCESS);
    EXPECT_EQ(wiz->CopiesDelibe(), 0);
    auto autre = Ouvre();
    autre->ChoixType(CertificatCESS);
    EXPECT_EQ(autre->CopiesDelibe(), 0);

    // A decision changed in the deliberation is copied at the next choice.
    EcritEtude(sixieme[1], QStringLiteral("TYPE_RESULTAT = 1, RESULTAT = 2"));
    // Only the second pupil's decision differs from its certificate now, 4/1 becoming 1/2, so
    // exactly one copy is expected and the existing row is brought up to date.
    auto apres = Ouvre();
    apres->ChoixType(CertificatCESS);
    EXPECT_EQ(apres->CopiesDelibe(), 1);
    EXPECT_EQ(Diplome(sixieme[1], CertificatCESS), QStringLiteral("1/2/"));
}

// A click on an empty result cell records its result for the session and
// colours it; a click on a filled one clears the certificate.
TEST_F(WizardCertificats, UnClicEnregistreOuEffaceLeResultat)
{
    const QList<int> sixieme = Eleves("6G");
    ASSERT_FALSE(sixieme.isEmpty());
    const int id = sixieme[0];
    auto wiz = Ouvre();
    // Goes through the real pages, because the session chosen on the way must end up in the
    // header, in the cell texts and in the stored rows.
    wiz->ChoixType(5);
    wiz->Wizard1->Next();
    wiz->rbSession2->setChecked(true);
    wiz->Wizard1->Next();
    wiz->cbAttribuerResultat->click();
    ASSERT_TRUE(wiz->Wizard1->Next());
    ASSERT_EQ(wiz->Wizard1->CurrentName(), QStringLiteral("wpAttributionResultat"));
    EXPECT_EQ(wiz->grdCertificat->horizontalHeaderItem(0)->text(), QStringLiteral("2e Session"));
    AfficheClasseDe(*wiz, id);
    const int ligne = Ligne(*wiz, id);
    ASSERT_GE(ligne, 0);
    ASSERT_EQ(wiz->grdCertificat->columnCount(), 4); // Certificat, Ajourné, Refusé

    // The cases run in order on one row and each starts from the state left by the one before.
    // Column 1 is filled, then cleared by a second click, which leaves a "0/0/" row and not a
    // missing one. Column 2 then stores result 3, and the click on column 3 replaces it by 4
    // without a clearing click. The column index is thus not the result code: columns 1, 2 and 3
    // store 1, 3 and 4.
    struct Cas
    {
        int colonne;
        QString attendu;
        QString texte;
        QColor couleur;
    } const cas[] = {
        {1, QStringLiteral("1/2/"), QStringLiteral("Certificat(2)"), QColor(0x00, 0xFF, 0x40)},
        {1, QStringLiteral("0/0/"), QString(), QColor()},
        {2, QStringLiteral("3/2/"), QStringLiteral("Ajourné(2)"), QColor(0xFF, 0xFF, 0x80)},
        {3, QStringLiteral("4/2/"), QStringLiteral("Refusé(2)"), QColor(0xFF, 0x80, 0x80)},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.colonne);
        wiz->ClicCellule(ligne, c.colonne);
        EXPECT_EQ(Diplome(id, 5), c.attendu);
        EXPECT_EQ(wiz->grdCertificat->item(ligne, c.colonne)->text(), c.texte);
        const QBrush fond = wiz->grdCertificat->item(ligne, c.colonne)->background();
        // A default brush has no style but still reports black as its colour. An uncoloured cell
        // is therefore turned into an invalid QColor, which is what the cleared case expects.
        EXPECT_EQ(fond.style() == Qt::NoBrush ? QColor() : fond.color(), c.couleur);
        // A pupil has one result per type, so filling a column must empty the two others.
        for (int autre = 1; autre < 4; ++autre)
            if (autre != c.colonne)
                EXPECT_TRUE(wiz->grdCertificat->item(ligne, autre)->text().isEmpty());
    }

    // The CEB swaps the second and third colours.
    EXPECT_EQ(CouleurResultat(2, CertificatCEB), QColor(0xFF, 0x80, 0x80));
    EXPECT_EQ(CouleurResultat(3, CertificatCEB), QColor(0x00, 0xFF, 0x40));
}

// A right click acts as a left click on the cell under the mouse; an
// obtained qualification whose class offers several profiles draws a red
// corner and names the chosen profiles, one with a single profile none.
TEST_F(WizardCertificats, LeClicDroitEtLeCoinRougeDeLaQualification)
{
    const QList<int> sixieme = Eleves("6G");
    ASSERT_FALSE(sixieme.isEmpty());
    const int id = sixieme[0];
    // The qualification is a professional class's.
    ExecSql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 2 WHERE CLASSE_CODE = '6G'"));
    // The two rounds differ by the number of profiles offered: with two there is a choice to make
    // and to mark, with one there is nothing to choose.
    const struct
    {
        QStringList offerts;
        bool marque;
    } cas[] = {{{QStringLiteral("Cuisinier"), QStringLiteral("Commis")}, true}, {{QStringLiteral("Cuisinier")}, false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.offerts.size());
        // Removes what the previous round recorded. With a filled cell, the click below would
        // clear the certificate instead of granting it.
        ExecSql(QStringLiteral("DELETE FROM DIPLOME WHERE ELEVE_ID = %1").arg(id));
        auto wiz = Ouvre();
        wiz->ChoixType(CertificatQualification);
        // Supplies the offer in place of the lookup for the class. The lambda refers to c, which
        // is sound because the wizard ends with the same round of the loop.
        wiz->Assistant()->ProfilsOfferts = [&](TEleve &) { return c.offerts; };
        wiz->Wizard1->Next();
        wiz->Wizard1->Next();
        wiz->cbAttribuerResultat->click();
        ASSERT_TRUE(wiz->Wizard1->Next());
        ASSERT_EQ(wiz->Wizard1->CurrentName(), QStringLiteral("wpAttributionResultat"));
        AfficheClasseDe(*wiz, id);
        const int ligne = Ligne(*wiz, id);
        ASSERT_GE(ligne, 0);
        // The view has to be laid out with a real size before a cell has a usable rectangle and
        // the grid can be painted into an image.
        wiz->resize(900, 600);
        wiz->show();
        const QRect cellule = wiz->grdCertificat->visualRect(wiz->grdCertificat->model()->index(ligne, 1));
        ASSERT_TRUE(cellule.isValid());
        // Answers the profile dialog by ticking the first profile. Another dialog would be
        // rejected. The handler must be in place before the click, since the dialog is modal and
        // would otherwise wait for a user.
        ScopedModalHandler choix([&](QDialog &d) {
            auto *f = qobject_cast<TFrmChoixCertificat *>(&d);
            if (!f)
                return int(QDialog::Rejected);
            f->Cases[0]->setChecked(true);
            return int(QDialog::Accepted);
        });
        // Sends the position in viewport coordinates, the same system as visualRect, so the wizard
        // has to find the cell from the point alone. The two checks that follow prove that it made
        // that cell current before acting on it.
        Q_EMIT wiz->grdCertificat->customContextMenuRequested(cellule.center());
        EXPECT_EQ(wiz->grdCertificat->currentRow(), ligne);
        EXPECT_EQ(wiz->grdCertificat->currentColumn(), 1);
        EXPECT_EQ(Diplome(id, CertificatQualification), QStringLiteral("1/1/"));
        EXPECT_EQ(wiz->grdCertificat->item(ligne, 1)->toolTip(), c.marque ? QStringLiteral("Cuisinier") : QString());
        // Moves the current cell to the pupil column first, as a highlight on the result cell
        // could change the pixel read below.
        wiz->grdCertificat->setCurrentCell(ligne, 0);
        const QImage image = wiz->grdCertificat->viewport()->grab().toImage();
        // Reads a point just inside the top right corner. For a cell at x = 100 with a width of
        // 80, the last pixel column is 179 and the one read is 178, on the second pixel row, which
        // stays clear of the outer edge.
        const QColor coin = image.pixelColor(cellule.x() + cellule.width() - 2, cellule.y() + 1);
        EXPECT_EQ(coin == QColor(Qt::red), c.marque) << coin.name().toStdString();
        wiz->hide();
    }
}

// The deliberated types refuse a manual result once a decision exists, and a
// user without the change right changes nothing.
TEST_F(WizardCertificats, LesResultatsDelibeResRefusentLeClic)
{
    const QList<int> sixieme = Eleves("6G");
    ASSERT_GE(sixieme.size(), 2);
    // The first pupil has a decision, copied when the CESS is chosen; the second has none and is
    // used for the read-only case.
    EcritEtude(sixieme[0], QStringLiteral("TYPE_RESULTAT = 1, RESULTAT = 1"));
    auto wiz = Ouvre();
    wiz->ChoixType(CertificatCESS);
    AfficheClasseDe(*wiz, sixieme[0]);
    const int ligne = Ligne(*wiz, sixieme[0]);
    ASSERT_GE(ligne, 0);
    EXPECT_EQ(wiz->grdCertificat->item(ligne, 1)->text(), QStringLiteral("Certificat(1)"));
    {
        // The block ends this responder before the next one is created, so each refusal is counted
        // by itself. The click aims at an empty column, which on a type without deliberation would
        // have replaced the result.
        ScriptedMessageResponder messages({MessageAnswer::Ok});
        wiz->ClicCellule(ligne, 3);
        ASSERT_EQ(messages.Shown().size(), 1);
        EXPECT_EQ(messages.Shown()[0].text, kMessageResultatDelibe);
    }
    // Both the stored row and the displayed cell are checked, since a refusal that left either one
    // changed would put the grid and the database out of step.
    EXPECT_EQ(Diplome(sixieme[0], CertificatCESS), QStringLiteral("1/1/"));
    EXPECT_EQ(wiz->grdCertificat->item(ligne, 1)->text(), QStringLiteral("Certificat(1)"));

    // Without a decision, the read-only year refuses with the change-right message.
    auto lecture = Ouvre(true);
    // The current user keeps all rights here, so the refusal can come only from the school being
    // read-only. The click aims at an empty cell that would otherwise record a result, and no row
    // may appear.
    lecture->ChoixType(5);
    AfficheClasseDe(*lecture, sixieme[1]);
    const int l2 = Ligne(*lecture, sixieme[1]);
    ASSERT_GE(l2, 0);
    ScriptedMessageResponder messages({MessageAnswer::Ok});
    lecture->ClicCellule(l2, 1);
    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_TRUE(messages.Shown()[0].text.startsWith(QStringLiteral("Vous n'avez pas le droit")));
    EXPECT_EQ(Diplome(sixieme[1], 5), QString());
}

// A CESS number follows XXXX-YYYYY; anything else is refused with the
// message, the cell emptied and the stored number kept.
TEST_F(WizardCertificats, LeNumeroCESSSuitLaNomenclature)
{
    const QList<int> sixieme = Eleves("6G");
    ASSERT_FALSE(sixieme.isEmpty());
    const int id = sixieme[0];
    auto wiz = Ouvre();
    wiz->ChoixType(CertificatCESS);
    AfficheClasseDe(*wiz, id);
    const int ligne = Ligne(*wiz, id);
    ASSERT_GE(ligne, 0);
    // The number column follows the result columns, so it is taken from the end; the header check
    // guards against a change in that layout.
    const int colonne = wiz->grdCertificat->columnCount() - 1;
    ASSERT_EQ(wiz->grdCertificat->horizontalHeaderItem(colonne)->text(), QStringLiteral("N° CESS"));

    // The entries are typed one after the other into the same cell. The first accepted number
    // stays stored through the four refusals until the last entry replaces it; the "0/0/" before
    // it shows that a number may exist without a result. "12345-6789" has nine digits and a dash
    // but splits them 5 and 4, so it fails. The empty entry directly follows an accepted one on
    // purpose of effect: emptying an already empty cell would be no change and would not reach the
    // check.
    struct Cas
    {
        QString saisi;
        bool accepte;
        QString stocke;
    } const cas[] = {
        {QStringLiteral(" 1234-56789 "), true, QStringLiteral("0/0/1234-56789")},
        {QString(), false, QStringLiteral("0/0/1234-56789")},
        {QStringLiteral("123456789"), false, QStringLiteral("0/0/1234-56789")},
        {QStringLiteral("12345-6789"), false, QStringLiteral("0/0/1234-56789")},
        {QStringLiteral("abcd-efghi"), false, QStringLiteral("0/0/1234-56789")},
        {QStringLiteral("9876-54321"), true, QStringLiteral("0/0/9876-54321")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.saisi.toStdString());
        ScriptedMessageResponder messages({MessageAnswer::Ok});
        // Changing the item's text raises the grid's change signal, the way an edit by the user
        // does, and the wizard checks and stores the number in response.
        wiz->grdCertificat->item(ligne, colonne)->setText(c.saisi);
        EXPECT_EQ(Diplome(id, CertificatCESS), c.stocke);
        if (c.accepte) {
            EXPECT_TRUE(messages.Shown().isEmpty());
            EXPECT_EQ(wiz->grdCertificat->item(ligne, colonne)->text(), c.saisi.trimmed());
        } else {
            // Emptying the refused cell is itself a change of its text. Exactly one message means
            // that this second change is not checked as if it were a new entry.
            ASSERT_EQ(messages.Shown().size(), 1);
            EXPECT_EQ(messages.Shown()[0].text, kMessageNumeroCESS);
            EXPECT_TRUE(wiz->grdCertificat->item(ligne, colonne)->text().isEmpty());
        }
    }
}

// A qualification obtained from 2025 in a class offering several profiles
// asks which ones: cancelled, nothing is written and the grid is usable
// again; confirmed, the ticked profiles are stored.
TEST_F(WizardCertificats, LeChoixDesProfilsPeutEtreAnnule)
{
    const QList<int> sixieme = Eleves("6G");
    ASSERT_FALSE(sixieme.isEmpty());
    auto wiz = Ouvre();
    // The pupil must come from the wizard's own school, as the assistant works on those objects
    // and not on ids.
    TEleve *eleve = wiz->Ecole()->GetEleveById(sixieme[0]);
    ASSERT_NE(eleve, nullptr);
    TAssistantCertificat &a = *wiz->Assistant();
    // Sets the type on the assistant directly, without going through the pages, because the test
    // calls SetResultat itself and needs neither a displayed class nor a click.
    a.Type = CertificatQualification;
    // The offer of the class's option (its own module's data) is given here.
    const QStringList offerts{QStringLiteral("Cuisinier"), QStringLiteral("Commis"), QStringLiteral("Traiteur")};
    a.ProfilsOfferts = [&](TEleve &) { return offerts; };

    // Both are filled from inside the dialog's handler. The grid can only be seen blocked while
    // the dialog is open, so its state is noted there and compared after the call returns.
    int ouvertures = 0;
    bool grilleBloquee = false;
    {
        ScopedModalHandler annule([&](QDialog &d) {
            ++ouvertures;
            grilleBloquee = !wiz->grdCertificat->isEnabled();
            EXPECT_NE(qobject_cast<TFrmChoixCertificat *>(&d), nullptr);
            return int(QDialog::Rejected);
        });
        // A cancelled choice makes SetResultat return false before anything is stored: Diplome
        // gives an empty string, not the "0/0/" of a cleared certificate. The grid must be enabled
        // again on this path too, or the page could no longer be used.
        EXPECT_FALSE(a.SetResultat(*eleve, ResultatObtenu, 1));
    }
    EXPECT_EQ(ouvertures, 1);
    EXPECT_TRUE(grilleBloquee);
    EXPECT_TRUE(wiz->grdCertificat->isEnabled());
    EXPECT_EQ(Diplome(sixieme[0], CertificatQualification), QString());

    {
        ScopedModalHandler confirme([&](QDialog &d) {
            auto *choix = qobject_cast<TFrmChoixCertificat *>(&d);
            EXPECT_NE(choix, nullptr);
            if (!choix)
                return int(QDialog::Rejected);
            EXPECT_EQ(choix->Cases.size(), 3);
            // Ticks the first and third of the three profiles, leaving a gap. The second stored
            // name must then be "Traiteur", the second one ticked, and not "Commis", the second
            // one offered.
            choix->Cases[0]->setChecked(true);
            choix->Cases[2]->setChecked(true);
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(a.SetResultat(*eleve, ResultatObtenu, 1));
    }
    EXPECT_EQ(Diplome(sixieme[0], CertificatQualification), QStringLiteral("1/1/"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NOM_CQ2 FROM DIPLOME WHERE ELEVE_ID = %1 AND TYPE_CERTIFICAT = 4")
                             .arg(sixieme[0]))
                  .toString()
                  .trimmed(),
              QStringLiteral("Traiteur"));
}

// The route without results skips the grid; Finish with "print other
// documents" comes back to the documents with the same type and session;
// "back to the models" to the first page.
TEST_F(WizardCertificats, LesPagesApresTerminer)
{
    auto wiz = Ouvre();
    int impressions = 0;
    // Replaces the printing by a counter, so Finish can be followed through its page changes
    // without producing a report.
    wiz->Imprime = [&](TWizCertificat &) { ++impressions; };
    // Next stays disabled until a type is chosen, and the same holds further on for the document.
    EXPECT_FALSE(wiz->Wizard1->btnSuivant->isEnabled());
    // The buttons are indexed from 0 and the types start at 1, so index 4 selects type 5.
    wiz->BoutonsType[4]->click(); // type 5
    EXPECT_EQ(wiz->Type(), 5);
    ASSERT_TRUE(wiz->Wizard1->Next());
    ASSERT_TRUE(wiz->Wizard1->Next());
    EXPECT_EQ(wiz->Session(), 1);
    wiz->cbNePasAttribuerResultat->click();
    ASSERT_TRUE(wiz->Wizard1->Next());
    ASSERT_EQ(wiz->Wizard1->CurrentName(), QStringLiteral("wpChoixDocument"));
    ASSERT_FALSE(wiz->BoutonsDocument.isEmpty());
    EXPECT_FALSE(wiz->Wizard1->btnSuivant->isEnabled());
    QRadioButton *document = nullptr;
    // Keeps the first enabled document, because a disabled button ignores click() and would leave
    // Next disabled.
    for (QRadioButton *r : wiz->BoutonsDocument)
        if (r->isEnabled() && !document)
            document = r;
    ASSERT_NE(document, nullptr);
    document->click();
    // The button carries its document's number in the "tag" property, which links the radio button
    // to the document that the wizard holds.
    EXPECT_EQ(wiz->Document().Numero, document->property("tag").toInt());
    ASSERT_TRUE(wiz->Wizard1->Next());
    EXPECT_EQ(wiz->Wizard1->CurrentName(), QStringLiteral("wpSignature"));
    wiz->cbDocumentDateAu->setChecked(false);
    EXPECT_EQ(wiz->cbDocumentDateAu->text(), QStringLiteral("Les documents ne seront pas datés"));
    // The page after the signature depends on the document: one that is made per class asks for
    // the classes, another goes straight to the end. The test accepts both, since it took
    // whichever document came first.
    ASSERT_TRUE(wiz->Wizard1->Next());
    EXPECT_EQ(wiz->Wizard1->CurrentName(),
              wiz->Document().PageClasse ? QStringLiteral("wpChoixClasse") : QStringLiteral("wmPageDeFin"));
    wiz->Wizard1->ShowPage(QStringLiteral("wmPageDeFin"), true);

    // The two boxes exclude each other: ticking the second unticks the first. The first is then
    // ticked again, so this Finish must go back to the documents.
    wiz->cbPrintEncore->setChecked(true);
    wiz->cbCertificatEncore->setChecked(true);
    EXPECT_FALSE(wiz->cbPrintEncore->isChecked());
    wiz->cbPrintEncore->setChecked(true);
    wiz->wmWizard1Finish();
    EXPECT_EQ(impressions, 1);
    EXPECT_EQ(wiz->Wizard1->CurrentName(), QStringLiteral("wpChoixDocument"));
    EXPECT_EQ(wiz->Type(), 5);
    EXPECT_EQ(wiz->Session(), 1);
    // A result of 0 means that the dialog was not closed, so the wizard can print again with the
    // type and session it already has.
    EXPECT_EQ(wiz->result(), 0);

    wiz->cbPrintEncore->setChecked(false);
    wiz->cbCertificatEncore->setChecked(true);
    wiz->wmWizard1Finish();
    EXPECT_EQ(wiz->Wizard1->CurrentName(), QStringLiteral("wpChoixCertif"));
    // Finish clears the box after going back to the first page. That is why the next call, with
    // neither box ticked, closes the wizard with Accepted instead of looping.
    EXPECT_FALSE(wiz->cbCertificatEncore->isChecked());

    wiz->wmWizard1Finish();
    EXPECT_EQ(wiz->result(), int(QDialog::Accepted));
}

// Drives a CESS wizard of session 1 without the results page to the class
// page of `document`, with the class 6G checked.
void VersClasses(TWizCertificat &wiz, int document)
{
    // Expects a wizard just opened by Ouvre and walks type, session, route, document and signature
    // in that order. No session is chosen, so the default one applies. An ASSERT that fails here
    // leaves this helper but not the test that called it, so later failures in the caller may only
    // be consequences. The document must have a class page, otherwise the last page check fails.
    wiz.ChoixType(CertificatCESS);
    ASSERT_TRUE(wiz.Wizard1->Next());
    ASSERT_TRUE(wiz.Wizard1->Next());
    wiz.cbNePasAttribuerResultat->click();
    ASSERT_TRUE(wiz.Wizard1->Next());
    QRadioButton *choix = nullptr;
    for (QRadioButton *r : wiz.BoutonsDocument)
        if (r->property("tag").toInt() == document)
            choix = r;
    ASSERT_NE(choix, nullptr) << document;
    choix->click();
    ASSERT_TRUE(wiz.Wizard1->Next());
    ASSERT_TRUE(wiz.Wizard1->Next());
    ASSERT_EQ(wiz.Wizard1->CurrentName(), QStringLiteral("wpChoixClasse"));
    for (int i = 0; i < wiz.lstClasse->topLevelItemCount(); ++i)
        if (wiz.lstClasse->topLevelItem(i)->text(0) == QLatin1String("6G"))
            wiz.lstClasse->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

// Gives the surname, a space and the first name, the form searched for in the printed texts. An
// unknown id gives an empty string, and since contains() is true for an empty string, a positive
// check on such a name would pass without proving anything.
QString NomComplet(TWizCertificat &wiz, int eleveId)
{
    TEcole *e = wiz.Ecole();
    for (int i = 0; i < e->NbClasses(); ++i)
        for (int k = 0; k < e->GetClasse(i)->NbEleves(); ++k)
            if (TEleve *eleve = e->GetClasse(i)->GetEleve(k); eleve->ELEVE_ID == eleveId)
                return eleve->NOM + QLatin1Char(' ') + eleve->PRENOM;
    return {};
}

// Records what a report would show instead of displaying it. It must exist before Finish is called
// and stay alive until printing is over, because the handler keeps a pointer to it. There is a
// single global handler, so captures must not overlap: the end of one would remove the handler of
// the other.
struct ApercuCapture
{
    ApercuCapture()
    {
        SetReportPreviewHandler([this](TReportDocument &d) {
            ++Apercus;
            for (const TReportPage &p : d.Pages()) {
                // Joins the texts of a page with a bar, so a page holding "A" and "B" becomes
                // "A|B". A search therefore succeeds only when the wanted words lie in the same
                // printed text, not when they are spread over two.
                Pages.append(p.Texts().join(QLatin1Char('|')));
                Textes += Pages.constLast() + QLatin1Char('\n');
            }
            return true;
        });
    }
    ~ApercuCapture() { SetReportPreviewHandler(nullptr); }
    int Apercus = 0;
    QString Textes;
    QStringList Pages;
};

// Finish previews the chosen document of the checked class: the annex A's
// procès-verbal lists the granted and the refused pupil, not the one
// without a certificate; the list of pupils shows every present pupil.
TEST_F(WizardCertificats, TerminerMontreLeDocumentDeLaClasse)
{
    // One pupil is granted, one refused and one has no decision. The third tells the documents
    // apart: number 18 must leave the pupil out and number 2 must include the pupil.
    const QList<int> sixieme = Eleves("6G");
    ASSERT_GE(sixieme.size(), 3);
    EcritEtude(sixieme[0], QStringLiteral("TYPE_RESULTAT = 1, RESULTAT = 1"));
    EcritEtude(sixieme[1], QStringLiteral("TYPE_RESULTAT = 4, RESULTAT = 1"));
    const struct
    {
        int document;
        bool avecSansCertificat;
    } cas[] = {{18, false}, {2, true}};
    for (const auto &c : cas) {
        auto wiz = Ouvre();
        VersClasses(*wiz, c.document);
        ApercuCapture apercu;
        // Has no answer prepared because no message is expected; one that appeared would be
        // recorded and fail the check after Finish.
        ScriptedMessageResponder boites;
        wiz->Wizard1->ShowPage(QStringLiteral("wmPageDeFin"), true);
        wiz->wmWizard1Finish();
        EXPECT_EQ(apercu.Apercus, 1) << c.document;
        EXPECT_TRUE(boites.Shown().isEmpty()) << c.document;
        EXPECT_TRUE(apercu.Textes.contains(NomComplet(*wiz, sixieme[0]))) << c.document;
        EXPECT_TRUE(apercu.Textes.contains(NomComplet(*wiz, sixieme[1]))) << c.document;
        EXPECT_EQ(apercu.Textes.contains(NomComplet(*wiz, sixieme[2])), c.avecSansCertificat) << c.document;
        EXPECT_EQ(wiz->result(), int(QDialog::Accepted));
    }
}

// The provisional CESS is a page per pupil granted, each with its own name
// and study, none with a pupil who was not granted.
TEST_F(WizardCertificats, LeCertificatParEleveImprimeUnePageParEleve)
{
    // The first two pupils are granted and the third has no decision, so two pages are expected
    // from one preview.
    const QList<int> sixieme = Eleves("6G");
    ASSERT_GE(sixieme.size(), 3);
    EcritEtude(sixieme[0], QStringLiteral("TYPE_RESULTAT = 1, RESULTAT = 1"));
    EcritEtude(sixieme[1], QStringLiteral("TYPE_RESULTAT = 1, RESULTAT = 1"));
    auto wiz = Ouvre();
    VersClasses(*wiz, 12);
    ApercuCapture apercu;
    ScriptedMessageResponder boites;
    wiz->Wizard1->ShowPage(QStringLiteral("wmPageDeFin"), true);
    wiz->wmWizard1Finish();
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(apercu.Apercus, 1);
    ASSERT_EQ(apercu.Pages.size(), 2);
    const QString premier = NomComplet(*wiz, sixieme[0]);
    const QString second = NomComplet(*wiz, sixieme[1]);
    ASSERT_FALSE(premier.isEmpty());
    ASSERT_NE(premier, second);
    // Comparing two booleans for inequality means that exactly one of them is true. The first two
    // lines put each name on a single page, and the third says that the first page does not hold
    // both names. Together they prove one page per pupil without fixing the order of the pages.
    EXPECT_NE(apercu.Pages[0].contains(premier), apercu.Pages[1].contains(premier));
    EXPECT_NE(apercu.Pages[0].contains(second), apercu.Pages[1].contains(second));
    EXPECT_NE(apercu.Pages[0].contains(premier), apercu.Pages[0].contains(second));
    EXPECT_FALSE(apercu.Textes.contains(NomComplet(*wiz, sixieme[2])));
    // The printed title must be the readable wording; the same title in its identifier form must
    // not reach the page.
    EXPECT_TRUE(apercu.Textes.contains(QStringLiteral("CESS (Formule provisoire)")));
    EXPECT_FALSE(apercu.Textes.contains(QStringLiteral("CESS_FormuleProvisoire")));
}

// A seventh alternance year's CESS without a sixth-year label asks for one
// before printing: the typed label is printed; "Non" or a cancelled input
// prints the dots.
TEST_F(WizardCertificats, LeCESSEnAlternanceDemandeLaSixiemeAnnee)
{
    const QList<int> sixieme = Eleves("6G");
    ASSERT_GE(sixieme.size(), 1);
    EcritEtude(sixieme[0], QStringLiteral("TYPE_RESULTAT = 1, RESULTAT = 1"));
    // Turns the class into a seventh alternance year while keeping its code "6G", so that the
    // helpers, which look classes up by code, still find it. The change is made before any wizard
    // loads the school.
    ExecSql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 5, NIVEAU = '7' WHERE CLASSE_CODE = '6G'"));
    const QString libelle = QStringLiteral("Option fictive de sixième année");
    // Covers the three ways through the question: yes with a label typed, yes with the input
    // cancelled, and no. The second and third must print the same thing although only the second
    // opens the input.
    const struct
    {
        MessageAnswer reponse;
        bool valide;
    } cas[] = {{MessageAnswer::Yes, true}, {MessageAnswer::Yes, false}, {MessageAnswer::No, false}};
    for (const auto &c : cas) {
        // The answer alone would give the first two rounds the same trace, so the second flag is
        // added as the last digit.
        SCOPED_TRACE(int(c.reponse) * 10 + int(c.valide));
        auto wiz = Ouvre();
        VersClasses(*wiz, 12);
        ApercuCapture apercu;
        int saisies = 0;
        ScopedModalHandler saisie([&](QDialog &d) {
            auto *box = qobject_cast<QInputDialog *>(&d);
            if (!box)
                return int(QDialog::Rejected);
            ++saisies;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Libellé Officiel de la 6e année réussie"));
            EXPECT_EQ(box->labelText(), QStringLiteral("Entrez le nom de l'orientation en 6e année"));
            if (!c.valide)
                return int(QDialog::Rejected);
            // Fills in the label and accepts the dialog itself, then returns its result, so that
            // the code which opened it reads both the text and the acceptance as after a user's
            // entry.
            box->setTextValue(libelle);
            box->accept();
            return box->result();
        });
        ScriptedMessageResponder boites{c.reponse};
        wiz->Wizard1->ShowPage(QStringLiteral("wmPageDeFin"), true);
        wiz->wmWizard1Finish();
        const QString nom = NomComplet(*wiz, sixieme[0]);
        // The question comes back in each round, which shows that the label typed in the first one
        // is used for that printing and is not kept.
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral("Aucun libellé d'option n'a été trouvé pour la 6e année de l'élève ") + nom +
                      QStringLiteral(".\r\nVoulez-vous en introduire un temporairement ?."));
        EXPECT_EQ(saisies, c.reponse == MessageAnswer::Yes ? 1 : 0);
        EXPECT_EQ(apercu.Apercus, 1);
        ASSERT_EQ(apercu.Pages.size(), 1);
        EXPECT_TRUE(apercu.Pages[0].contains(nom));
        EXPECT_EQ(apercu.Pages[0].contains(libelle), c.valide);
        // The page holds either the label or a run of 60 dots to be filled in by hand, and never
        // both: the two checks use opposite values of the same flag.
        EXPECT_EQ(apercu.Pages[0].contains(QString(60, u'.')), !c.valide);
    }
}

// The annex A's transmission: the folder is asked (a cancel writes nothing),
// the file is written there in the administration's layout, and the count is
// told; a pupil whose first upper-cycle success is missing is skipped and
// reported, and then no file is written.
TEST_F(WizardCertificats, LaTransmissionEcritDansLeDossierChoisi)
{
    const QList<int> sixieme = Eleves("6G");
    ASSERT_GE(sixieme.size(), 2);
    EcritEtude(sixieme[0], QStringLiteral("TYPE_RESULTAT = 1, RESULTAT = 1"));
    // Adds document 25 to the choices of the type before the wizard is opened, because VersClasses
    // needs a radio button with that number.
    ExecSql(QStringLiteral("INSERT INTO PARAM_CERTIFICAT_DOCUMENT (TYPE_CERTIFICAT, RAPPORT_ID, ORDRE) VALUES "
                           "(2, 25, 9)"));
    {
        // Gives the pupil a successful study in the previous year, 2024, registered on 1 September
        // 2024. The export requires this earlier success, and its date is expected again in the
        // thirteenth field of the line.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, CLASSE_CODE, GRILLE_CODE, "
                                   "ANNEE_SCOLAIRE, TYPE_RESULTAT, INSCRIPTION_DATE) VALUES (:iEtude, :iEleve, "
                                   "'1 D3 5 G', 'SC', :iAnnee, 1, :dInscription)"));
        q.ParamByName(QStringLiteral("iEtude"))
            .SetAsInteger(FirstValue(QStringLiteral("SELECT MAX(ETUDE_ID) FROM ETUDES")).toInt() + 1);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(sixieme[0]);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnnee - 1);
        q.ParamByName(QStringLiteral("dInscription")).SetAsDateTime(TDateTime::EncodeDate(kAnnee - 1, 9, 1));
        q.ExecSQL();
    }
    auto wiz = Ouvre();
    VersClasses(*wiz, 25);
    wiz->Wizard1->ShowPage(QStringLiteral("wmPageDeFin"), true);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    // The handler reads this flag by reference, so one handler plays both the user who cancels the
    // folder dialog and, once the flag is true, the user who accepts it.
    bool accepte = false;
    ScopedModalHandler utilisateur([&](QDialog &d) {
        auto *fichiers = qobject_cast<QFileDialog *>(&d);
        if (!fichiers || !accepte)
            return int(QDialog::Rejected);
        fichiers->setDirectory(dossier.path());
        // accept() is protected in QFileDialog, so it is called by name through the meta-object
        // system. The folder is set just before, as it is what the caller reads after the
        // acceptance.
        QMetaObject::invokeMethod(fichiers, "accept");
        return fichiers->result();
    });

    {
        ScriptedMessageResponder boites;
        // Calls the printing step directly instead of Finish, which would close the wizard; the
        // same wizard can then be run three times. This first run is cancelled and must leave
        // neither a message nor a file.
        wiz->Imprime(*wiz);
        EXPECT_TRUE(boites.Shown().isEmpty());
        EXPECT_TRUE(QDir(dossier.path()).entryList(QDir::Files).isEmpty());
    }

    accepte = true;
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        wiz->Imprime(*wiz);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral("Les fichiers de données ont été créés avec succès (1 fichier)."));
    }
    const QStringList ecrits = QDir(dossier.path()).entryList(QDir::Files);
    ASSERT_EQ(ecrits.size(), 1);
    // The general group of the CESS, the first session of June 2026.
    EXPECT_EQ(ecrits[0], QStringLiteral("9_%1__CESS_1_20260630_1.txt").arg(GlobalParams.FASE.trimmed()));
    QFile f(QDir(dossier.path()).filePath(ecrits[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray contenu = f.readAll();
    const QList<QByteArray> lignes = contenu.split('\n');
    // Splitting on the line feed gives the line and the empty piece after it, hence 2 for a single
    // line. That first piece still ends with the carriage return, which falls after the last
    // separator and does not disturb the fields compared below.
    ASSERT_EQ(lignes.size(), 2); // one line, CRLF-terminated
    EXPECT_TRUE(contenu.endsWith("#$#\r\n"));
    const QStringList champs = QString::fromLatin1(lignes[0]).split(QStringLiteral("#$#"));
    // The fields are counted before being read by index, as the last one used is number 12, the
    // thirteenth.
    ASSERT_GE(champs.size(), 13);
    EXPECT_EQ(champs[2], QStringLiteral("20250901"));
    EXPECT_EQ(champs[6] + QLatin1Char(' ') + champs[7], NomComplet(*wiz, sixieme[0]));
    EXPECT_EQ(champs[12], QStringLiteral("20240901"));

    // Without the earlier success the pupil is skipped: told, and no file.
    ExecSql(QStringLiteral("DELETE FROM ETUDES WHERE CLASSE_CODE = '1 D3 5 G'"));
    // The file of the previous run is removed so that the final check on an empty folder can only
    // concern the new run. The wizard and its school are kept as they were, so the missing study
    // has to be noticed at printing time, in the database.
    QFile::remove(QDir(dossier.path()).filePath(ecrits[0]));
    {
        // Two answers are prepared because two messages are expected in this order: first the
        // pupil who was skipped, then the statement that no file was created.
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        wiz->Imprime(*wiz);
        ASSERT_EQ(boites.Shown().size(), 2);
        EXPECT_TRUE(boites.Shown()[0].text.contains(NomComplet(*wiz, sixieme[0])));
        EXPECT_TRUE(boites.Shown()[1].text.startsWith(QStringLiteral("Aucun fichier n'a été créé")));
    }
    EXPECT_TRUE(QDir(dossier.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(WizardCertificats, CaptureDeLaPageDesResultats)
{
    // Prepares a granted and an adjourned pupil, so that the picture of the results page shows
    // more than one kind of result.
    const QList<int> sixieme = Eleves("6G");
    ASSERT_GE(sixieme.size(), 2);
    EcritEtude(sixieme[0], QStringLiteral("TYPE_RESULTAT = 1, RESULTAT = 1"));
    EcritEtude(sixieme[1], QStringLiteral("TYPE_RESULTAT = 3, RESULTAT = 1"));
    auto wiz = Ouvre();
    wiz->ChoixType(CertificatCESS);
    wiz->Wizard1->Next();
    wiz->Wizard1->Next();
    wiz->cbAttribuerResultat->click();
    wiz->Wizard1->Next();
    ASSERT_EQ(wiz->Wizard1->CurrentName(), QStringLiteral("wpAttributionResultat"));
    AfficheClasseDe(*wiz, sixieme[0]);
    const int ligne = Ligne(*wiz, sixieme[0]);
    ASSERT_GE(ligne, 0);
    // Follows the four and five digit form, so the number is accepted without a message box, which
    // would stop the test as no responder is installed here.
    wiz->grdCertificat->item(ligne, wiz->grdCertificat->columnCount() - 1)->setText(QStringLiteral("2026-00042"));
    wiz->grdCertificat->setCurrentCell(4, 0);
    wiz->show();
    // QImage and QPixmap do not create folders when saving, so the path is made first; mkpath also
    // succeeds when it already exists. QUIO_SCREENSHOT_DIR must expand to a string literal, since
    // the file name is joined to it at compile time.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(wiz->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TWizCertificat.png")));
}

} // namespace
