// The staff registration wizard with a stand-in card reader: check digits,
// minimum age, required fields, card reading, diplomas, household, and a
// member written at "Terminer" only, all at once or not at all.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "demo/SchoolFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/ui/Frm_AssistantInscriptionPersonnel.h"
#include "platform/Schema.h"
#include "platform/ui/WizardPages.h"
#include "kiosks/KiosksSchema.h"
#include "organisation/ui/tests/PagesDocument.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "students/LecteurEid.h"
#include "students/PreInscriptionIdentite.h"
#include "tests/support/datamodule/TestDataModule.h"

#include "students/tests/LecteurEidDeTest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace {

QStringList Carte(const QString &nationalite, const QString &lieu, const QString &sexe)
{
    return {QStringLiteral("Dupont"), QStringLiteral("Marie Anne"), nationalite, QStringLiteral("75031412383"),
            lieu, QStringLiteral("14 MARS 1975"), sexe, QStringLiteral("Rue Haute 3"), QStringLiteral("4000"),
            QStringLiteral("Liège"), QStringLiteral("01.01.2030"), QString()};
}

// A base class is built before the members and the constructor body of the class that inherits it.
// The three schemas are therefore registered before the fixture creates its TestDataModule.
struct AsPersSchemaFirst
{
    AsPersSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterOrganisationSchema();
        RegisterKiosksSchema();
    }
};

// Gives each test a small school, its reference rows and a wizard already open on the first page.
// The tests then drive the wizard's own controls and compare them with the database.
class AssistantPersonnel : private AsPersSchemaFirst, public ::testing::Test
{
protected:
    AssistantPersonnel()
    {
        // The order matters from here on: the database comes first, then the school, the reference
        // rows, the year read from them and at last the wizard that works on that year.
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({10, 0, 2025});
        // Copied before the year is changed, so that the destructor can put the global values back
        // for the next test.
        saved = GlobalParams;
        GlobalParams.ANNEE = 2025;
        // The age rule depends on today's date. With the clock held at 10 March 2026, the birth
        // dates on either side of the limit give the same answer on any day the tests run.
        Clock::SetFixed(TDateTime::EncodeDate(2026, 3, 10));
        DataModule1->SetParameter(QStringLiteral("PRJ_PERSO"), QStringLiteral("1"));
        Schema::Ensure(*DataModule1->DBItm);
        // The id (4) and the code (20) differ on purpose of the check made after saving: the
        // member must hold 4, the id.
        ExecSql(QStringLiteral("INSERT INTO LISTE_CODE_ETAT_CIVIL (ETAT_CIVIL_ID, CODE_ETAT_CIVIL, LIBELLE) "
                               "VALUES (4, 20, 'Marié(e)')"));
        // The commune (Namur) and the locality (Jambes) have different names, so the health
        // centre's label shows which of the two it uses.
        ExecSql(QStringLiteral("INSERT INTO LISTE_LOCALITE (LOCALITE_ID, LIBELLE_COMMUNE, LIBELLE_LOCALITE, "
                               "CODE_POSTAL, TYPE_PROVINCE, TYPE_REGION) VALUES (31, 'Namur', 'Jambes', '5100', 11, 1)"));
        // Points to locality 31 above, from which the wizard takes the place shown for this
        // centre.
        ExecSql(QStringLiteral("INSERT INTO LISTE_CENTRE_SANTE (CENTRE_SANTE_ID, NOM, ADRESSE, LOCALITE_ID, EMAIL, "
                               "TELEPHONE) VALUES (7, 'Centre du Val', 'Rue Basse 3', 31, 'val@exemple.be', '081')"));
        // The birth place on the Belgian card. Lyon, used by the foreign card, is not inserted
        // here.
        ExecSql(QStringLiteral("INSERT INTO LISTE_COMMUNE (COMMUNE_ID, LIBELLE_COMMUNE1, LIBELLE_COMMUNE2) "
                               "VALUES (1, 'Liège', 'Luik')"));
        // The diploma references belong to a later module: their columns only.
        ExecSql(QStringLiteral("CREATE TABLE IF NOT EXISTS LISTE_DIPLOMES_REFERENCE (DIPLOME_ID INTEGER, "
                               "DIPLOME_TYPE INTEGER, LIBELLE VARCHAR(200), PAYS_ID INTEGER)"));
        ExecSql(QStringLiteral("CREATE TABLE IF NOT EXISTS LISTE_DIPLOMES_VARIANTES (DIPLOME_VARIANTE_ID INTEGER, "
                               "CODE_VARIANTE VARCHAR(20), LIBELLE_VARIANTE VARCHAR(200), DIPLOME_REFERENCE_ID "
                               "INTEGER, VARIANTE_NUMERO INTEGER, VARIANTE_DATE_DEBUT TIMESTAMP)"));
        ExecSql(QStringLiteral("CREATE TABLE IF NOT EXISTS LISTE_DIPLOMES_COMPLEMENTAIRES (DIPLOME_COMPLEMENTAIRE_ID "
                               "INTEGER, LIBELLE VARCHAR(200))"));
        // Two variants share the code V1 but have their own ids and labels. A search for
        // "sciences" finds those two and the complementary diploma below, and leaves out "Brevet
        // de secourisme".
        ExecSql(QStringLiteral("INSERT INTO LISTE_DIPLOMES_VARIANTES (DIPLOME_VARIANTE_ID, CODE_VARIANTE, "
                               "LIBELLE_VARIANTE) VALUES (10, 'V1', 'Master en sciences'), (13, 'V1', 'Agrégé sciences'), "
                               "(12, 'V2', 'Brevet de secourisme')"));
        ExecSql(QStringLiteral("INSERT INTO LISTE_DIPLOMES_COMPLEMENTAIRES (DIPLOME_COMPLEMENTAIRE_ID, LIBELLE) "
                               "VALUES (4, 'CAP sciences humaines')"));
        // Created after the reference rows above are in the database.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2025, QString(), false, TDateTime(), std::nullopt,
                                         false);
        // The fixture school may already have staff, so the tests compare with this count and not
        // with zero.
        personnelsAvant = Compte("PERSONNEL");
        // Replaces the pause of a blinking field. The hook notes the field, the length asked for
        // and whether the field is red at that moment, and returns at once, so no test waits. The
        // former hook is kept for the destructor.
        blinkAvant = SetBlinkPause([this](QWidget *c, int ms) {
            clignotes << c;
            pauses << ms;
            rougePendant << (ControlColour(c) == QColor(Qt::red));
        });
        wiz = std::make_unique<TFrmAssistantInscriptionPersonnel>();
        // The wizard gets a plain pointer to the fixture's reader, set before a test can press the
        // card button. The reader must outlive the wizard.
        wiz->Lecteur = &lecteur;
        wiz->Initialise(ecole.get());
        wiz->FormShow();
    }

    // Takes things down in the reverse order of their use: the wizard works on the year and the
    // reader, and the year was read from the database, so the database goes last. The blink hook
    // must be put back too, since it captures this fixture.
    ~AssistantPersonnel() override
    {
        wiz.reset();
        ecole.reset();
        SetBlinkPause(blinkAvant);
        Clock::Reset();
        GlobalParams = saved;
        env.reset();
    }

    // The table name is placed in the text of the statement because SQL parameters stand for
    // values, not for table names.
    static int Compte(const char *table)
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    }

    // Selects an entry by its exact text, case included. A missing entry fails the test with the
    // text looked for; the assertion leaves this helper, while the calling test goes on.
    void Choisit(QComboBox *combo, const QString &texte)
    {
        const int i = combo->findText(texte);
        ASSERT_GE(i, 0) << texte.toStdString();
        combo->setCurrentIndex(i);
    }

    // A valid first page: a woman born on 14 March 1975.
    void RemplitIdentite(TFrmAssistantInscriptionPersonnel *w = nullptr)
    {
        // Without an argument the fixture's wizard is filled. The command test passes the one
        // opened by the main window instead.
        if (!w)
            w = wiz.get();
        w->edNom->setText(QStringLiteral("Dupont"));
        w->edPrenom->setText(QStringLiteral("Marie"));
        Choisit(w->cmbSexe, QStringLiteral("F"));
        w->edLocaliteNais->setText(QStringLiteral("Liège"));
        Choisit(w->cmbPaysNais, QStringLiteral("BELGIQUE"));
        Choisit(w->cmbNationalite, QStringLiteral("BELGIQUE"));
        Choisit(w->cmbEtatCivil, QStringLiteral("Marié(e)"));
        w->dtpDate->setDate(QDate(1975, 3, 14));
        // With the sex and date above, 07 completes the matricule 2 750314 07 65, and 123 the
        // national number 750314 123 83.
        w->edMat3->setText(QStringLiteral("07"));
        w->edNumNational2->setText(QStringLiteral("123"));
    }

    // Presses Next until the page is reached, so every page on the way applies its own checks. The
    // assertion also ends the loop: a refused Next would otherwise repeat for ever. The page must
    // lie ahead on the route, as this never goes back.
    void VaJusquA(TWizardPage *page)
    {
        while (wiz->wmWizard->CurrentPage() != page)
            ASSERT_TRUE(wiz->wmWizard->Next()) << wiz->wmWizard->CurrentName().toStdString();
    }

    // Runs the household dialog: `type` is the list position.
    void AjouteParent(const QString &nom, int type, const QString &lien, bool aCharge, int allocation)
    {
        // The handler answers the dialog while the click at the end of this helper is still
        // running. It must therefore be in place before the click and stay until it returns.
        ScopedModalHandler repond([&](QDialog &d) {
            // A cast to a reference throws when another dialog opens, so the answers cannot go to
            // the wrong one.
            auto &f = dynamic_cast<TFrmMdpAjoutFamille &>(d);
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Situation familiale"));
            f.edNom->setText(nom);
            f.edPrenom->setText(QStringLiteral("Dupont"));
            // A relation typed for "Autre" goes when the kind changes.
            f.cmbTypeParente->setCurrentIndex(2);
            f.edLienParente->setText(QStringLiteral("Voisin"));
            f.cmbTypeParente->setCurrentIndex(type);
            // An empty text leaves the field as the change of kind left it. The "Voisin" typed
            // above must then be gone, which the saving test confirms in the database.
            if (!lien.isEmpty())
                f.edLienParente->setText(lien);
            f.dtpDateNaissance->setDate(QDate(2010, 5, 2));
            (aCharge ? f.rbAChargeOui : f.rbAChargeNon)->setChecked(true);
            // The position in this array is the `allocation` argument: 0 for no, 1 for yes, 2 for
            // the partner.
            QRadioButton *alloc[] = {f.rbAllocationNon, f.rbAllocationOui, f.rbAllocationConjoint};
            alloc[allocation]->setChecked(true);
            f.btnAjouter->click();
            return f.result();
        });
        // Opens the modal dialog; by the time the click returns, the handler has filled and closed
        // it.
        wiz->btnPositif->click();
    }

    // Runs the diploma dialog: searches `texte`, takes the line `ligne`.
    QStringList AjouteDiplome(const QString &texte, int ligne)
    {
        // Collects the labels found, in the order shown, before a line is chosen. The caller gets
        // them even when the dialog is cancelled.
        QStringList libelles;
        ScopedModalHandler repond([&](QDialog &d) {
            auto &f = dynamic_cast<TFrmMdpAjoutDiplome &>(d);
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Choix de diplômes"));
            f.edDiplome->setText(texte);
            f.btnRechercher->click();
            for (int i = 0; i < f.tvDiplome->topLevelItemCount(); ++i)
                libelles << f.tvDiplome->topLevelItem(i)->text(1);
            if (ligne < 0 || ligne >= f.tvDiplome->topLevelItemCount()) {
                EXPECT_FALSE(f.btnAjouter->isEnabled());
                f.btnAnnuler->click();
                return f.result();
            }
            f.tvDiplome->setCurrentItem(f.tvDiplome->topLevelItem(ligne));
            f.dtpDateObtention->setDate(QDate(2000, 6, 30));
            f.btnAjouter->click();
            return f.result();
        });
        // The search and the choice above run inside this click, so the labels are complete when
        // it returns.
        wiz->SpeedButton3->click();
        return libelles;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams saved;
    std::unique_ptr<TEcole> ecole;
    // Declared before the wizard that points to it, so it is also destroyed after it.
    TLecteurEidDeTest lecteur;
    std::unique_ptr<TFrmAssistantInscriptionPersonnel> wiz;
    int personnelsAvant = 0;
    BlinkPause blinkAvant;
    // This list and the two below grow together, one entry in each per pause: the same index
    // describes the same blink. A test clears all three at once.
    QList<QWidget *> clignotes;
    QList<int> pauses;
    QList<bool> rougePendant;
};

// Types the serial numbers for several births and compares the calculated parts. Both checks are
// 97 less the remainder of a division by 97. For the first case, 275031407 leaves 32, which gives
// 65 for the matricule.
TEST_F(AssistantPersonnel, MatriculeAndNationalNumberCheckDigits)
{
    const struct
    {
        // The first four columns are what is entered, the last five what the wizard must work out:
        // the matricule's sex digit, date and check, then the national number's date and check.
        // For the birth in 2003, 2030615123 leaves 51 and the check is 46; the matricule takes no
        // such prefix, and 103061512 leaves 79 for a check of 18.
        const char *sexe;
        QDate naissance;
        const char *mat3;
        const char *nn2;
        const char *mat1, *mat2, *mat4, *nn1, *nn3;
    } cases[] = {
        {"F", QDate(1975, 3, 14), "07", "123", "2", "750314", "65", "75.03.14", "83"},
        // From 2000 the national number's check is taken with a leading 2.
        {"M", QDate(2003, 6, 15), "12", "123", "1", "030615", "18", "03.06.15", "46"},
        {"M", QDate(2000, 1, 1), "00", "001", "1", "000101", "04", "00.01.01", "05"},
        // A remainder of 0 counts as 97: the check is 00.
        {"M", QDate(1975, 3, 14), "56", "123", "1", "750314", "00", "75.03.14", "83"},
        // A check below 10 keeps its leading zero.
        {"F", QDate(1999, 1, 1), "54", "001", "2", "990101", "09", "99.01.01", "18"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mat4);
        // One wizard serves all the cases, so the digits of the previous one are removed before
        // new ones are typed.
        wiz->edMat3->clear();
        wiz->edNumNational2->clear();
        Choisit(wiz->cmbSexe, QLatin1String(c.sexe));
        wiz->dtpDate->setDate(c.naissance);
        // Sent as key presses, the way a user enters them; the calculated fields are read straight
        // afterwards, with no change of page.
        QTest::keyClicks(wiz->edMat3, QLatin1String(c.mat3));
        QTest::keyClicks(wiz->edNumNational2, QLatin1String(c.nn2));
        EXPECT_EQ(wiz->edMat1->text(), QLatin1String(c.mat1));
        EXPECT_EQ(wiz->edMat2->text(), QLatin1String(c.mat2));
        EXPECT_EQ(wiz->edMat4->text(), QLatin1String(c.mat4));
        EXPECT_EQ(wiz->edNumNational1->text(), QLatin1String(c.nn1));
        EXPECT_EQ(wiz->edNumNational3->text(), QLatin1String(c.nn3));
    }
    // Only digits are typed in.
    wiz->edMat3->clear();
    // Key presses again, because setText does not pass through the filtering of typed characters.
    // Of these six characters the field must keep 4 and 2.
    QTest::keyClicks(wiz->edMat3, QStringLiteral("a-4,x2"));
    EXPECT_EQ(wiz->edMat3->text(), QStringLiteral("42"));
}

// Tries both sides of the limit: a person one day short of 17 is held on the first page with a
// warning, and one who turns 17 that day goes on.
TEST_F(AssistantPersonnel, MinimumAgeOfSeventeenOnLeavingTheFirstPage)
{
    const struct
    {
        QDate naissance;
        bool passe;
    } cases[] = {
        {QDate(2009, 3, 11), false}, // 16 years and 364 days on 10 March 2026
        {QDate(2009, 3, 10), true},  // 17 years that day
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.naissance.toString().toStdString());
        // Puts each case on the first page, whatever page the previous one ended on.
        wiz->wmWizard->ShowPage(wiz->wpInformationEleve->Name);
        RemplitIdentite();
        // Comes after RemplitIdentite, which sets 1975. The other fields are valid, so the age
        // alone decides.
        wiz->dtpDate->setDate(c.naissance);
        // Answers the message box and records it. A new one is made in each round, so the boxes
        // counted below belong to this case.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_EQ(wiz->wmWizard->Next(), c.passe);
        EXPECT_EQ(wiz->wmWizard->CurrentPage(), c.passe ? wiz->wpDomicile : wiz->wpInformationEleve);
        if (c.passe) {
            EXPECT_TRUE(boites.Shown().isEmpty());
        } else {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Warning);
            EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("L'age de la personne est en dessous de 17ans."));
        }
    }
    EXPECT_EQ(Compte("PERSONNEL"), personnelsAvant);
}

// Empties the required fields one after another and checks that Next stays on the page and blinks
// the right one.
TEST_F(AssistantPersonnel, FirstEmptyRequiredFieldBlinksAndKeepsThePage)
{
    RemplitIdentite();
    // The entry at an index empties the field at the same index in `champs`. The two lists must
    // keep the same order, which is also the order in which the page checks its fields.
    const std::function<void()> vide[] = {
        [this] { wiz->edNom->setText(QStringLiteral("  ")); },
        [this] { wiz->edPrenom->clear(); },
        [this] { wiz->cmbSexe->setCurrentIndex(-1); },
        [this] { wiz->edLocaliteNais->clear(); },
        [this] { wiz->cmbPaysNais->setCurrentIndex(0); },
        [this] { wiz->cmbNationalite->setCurrentIndex(0); },
        [this] { wiz->cmbEtatCivil->setCurrentIndex(-1); },
        [this] { wiz->edMat3->clear(); },
        [this] { wiz->edNumNational2->clear(); },
    };
    const QList<QWidget *> champs = {wiz->edNom,       wiz->edPrenom,       wiz->cmbSexe,
                                     wiz->edLocaliteNais, wiz->cmbPaysNais, wiz->cmbNationalite,
                                     wiz->cmbEtatCivil, wiz->edMat3,         wiz->edNumNational2};
    for (int i = 0; i < champs.size(); ++i) {
        SCOPED_TRACE(champs[i]->objectName().toStdString());
        // Fills everything again, so that the fields emptied in the previous round do not count.
        // In this round the field at i and the one after it are empty; the last field has none
        // after it.
        RemplitIdentite();
        vide[i]();
        // A later field empty too: the first in the page's order is shown.
        if (i + 1 < champs.size())
            vide[i + 1]();
        clignotes.clear();
        pauses.clear();
        rougePendant.clear();
        EXPECT_FALSE(wiz->wmWizard->Next());
        EXPECT_EQ(wiz->wmWizard->CurrentPage(), wiz->wpInformationEleve);
        // A single entry, although two fields are empty: the check stops at the first one.
        ASSERT_EQ(clignotes.size(), 1);
        EXPECT_EQ(clignotes[0], champs[i]);
        // The length the wizard asked of the hook, in milliseconds; no time passes here.
        EXPECT_EQ(pauses[0], 250);
        EXPECT_TRUE(rougePendant[0]);
        // Red lasts for the pause. Afterwards the field takes the colour of a required field, not
        // the one of an ordinary field.
        EXPECT_EQ(ControlColour(champs[i]), RequiredColour());
    }
    RemplitIdentite();
    EXPECT_TRUE(wiz->wmWizard->Next());
    EXPECT_EQ(Compte("PERSONNEL"), personnelsAvant);
}

// One reading fills two pages: the identity on the first and the address on the next. The fields
// of both can be compared without leaving the first page.
TEST_F(AssistantPersonnel, CardFillsTheIdentityAndTheDomicile)
{
    lecteur.Cartes << Carte(QStringLiteral("Belge"), QStringLiteral("Liège"), QStringLiteral("F"));
    wiz->btnCarteIdentiteEleve->click();
    EXPECT_EQ(wiz->edNom->text(), QStringLiteral("Dupont"));
    EXPECT_EQ(wiz->edPrenom->text(), QStringLiteral("Marie Anne"));
    EXPECT_EQ(wiz->edLocaliteNais->text(), QStringLiteral("Liège"));
    EXPECT_EQ(wiz->cmbSexe->currentText(), QStringLiteral("F"));
    // Choosing the sex from the card also updates the matricule, as a choice by hand does: F gives
    // 2. The date does the same for the next part, below.
    EXPECT_EQ(wiz->edMat1->text(), QStringLiteral("2"));
    EXPECT_EQ(wiz->cmbNationalite->currentText(), QStringLiteral("BELGIQUE"));
    EXPECT_EQ(wiz->cmbPaysNais->currentText(), QStringLiteral("BELGIQUE"));
    EXPECT_EQ(wiz->dtpDate->date(), QDate(1975, 3, 14));
    EXPECT_EQ(wiz->edMat2->text(), QStringLiteral("750314"));
    EXPECT_EQ(wiz->edRueResp1->text(), QStringLiteral("Rue Haute 3"));
    EXPECT_EQ(wiz->edCPResp1->text(), QStringLiteral("4000"));
    EXPECT_EQ(wiz->edLocaliteResp1->text(), QStringLiteral("Liège"));
    EXPECT_EQ(wiz->Photo().size(), QSize(105, 129));
    // No copy of the card's photo is left behind.
    EXPECT_FALSE(QFile::exists(lecteur.DernierePhoto));
    // The reading label is hidden again once the reading is over.
    EXPECT_TRUE(wiz->lblLecture->isHidden());
}

TEST_F(AssistantPersonnel, ForeignBirthPlaceAndNationalityKeepTheChosenCountries)
{
    // Chosen before the card is read: what is checked is that the reading leaves these two lists
    // alone, while the name and the sex are taken over.
    Choisit(wiz->cmbPaysNais, QStringLiteral("FRANCE"));
    Choisit(wiz->cmbNationalite, QStringLiteral("FRANCE"));
    lecteur.Cartes << Carte(QStringLiteral("Française"), QStringLiteral("Lyon"), QStringLiteral("M"));
    wiz->btnCarteIdentiteEleve->click();
    EXPECT_EQ(wiz->edNom->text(), QStringLiteral("Dupont"));
    EXPECT_EQ(wiz->cmbSexe->currentText(), QStringLiteral("M"));
    EXPECT_EQ(wiz->edMat1->text(), QStringLiteral("1"));
    EXPECT_EQ(wiz->cmbPaysNais->currentText(), QStringLiteral("FRANCE"));
    EXPECT_EQ(wiz->cmbNationalite->currentText(), QStringLiteral("FRANCE"));
}

// Each case lacks one thing: the software, the reader or the card. The reading must stop with the
// matching warning and leave the page as it was.
TEST_F(AssistantPersonnel, ReaderWarningsEndTheReadingWithoutChange)
{
    const struct
    {
        bool logiciel, lecteurBranche, carte;
        const char *debut;
    } cases[] = {
        {false, true, true, "Le logiciel eID d'identité électronique ne semble pas installé sur votre PC."},
        {true, false, true, "Veuillez connecter votre lecteur de carte à l'ordinateur."},
        {true, true, false, "Veuillez insérer la carte d'identité dans le lecteur."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.debut);
        lecteur.Logiciel = c.logiciel;
        lecteur.Lecteur = c.lecteurBranche;
        lecteur.Carte = c.carte;
        // Assigned, not appended, so exactly one card waits in each case. It must still be there
        // after the warning, which shows that the reading stopped before taking it.
        lecteur.Cartes = {Carte(QStringLiteral("Belge"), QStringLiteral("Liège"), QStringLiteral("F"))};
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        wiz->btnCarteIdentiteEleve->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Warning);
        // Compares the beginning alone, so the text may go on with further advice.
        EXPECT_TRUE(boites.Shown()[0].text.startsWith(QString::fromUtf8(c.debut)));
        EXPECT_EQ(lecteur.Cartes.size(), 1);
        EXPECT_TRUE(wiz->edNom->text().isEmpty());
        EXPECT_TRUE(wiz->lblLecture->isHidden());
    }
}

// Searches and adds diplomas. The wizard keeps the choice in its grid and in memory, and the table
// stays empty until the end.
TEST_F(AssistantPersonnel, DiplomaSearchAndAddWritesNothingYet)
{
    // Blanks alone find nothing, and neither does a word missing from every label. In both cases
    // the helper cancels and the grid stays empty.
    EXPECT_TRUE(AjouteDiplome(QStringLiteral("   "), 0).isEmpty());
    EXPECT_TRUE(AjouteDiplome(QStringLiteral("doctorat"), 0).isEmpty());
    EXPECT_EQ(wiz->hgDiplome->rowCount(), 0);
    const QStringList trouves = AjouteDiplome(QStringLiteral(" sciences"), 1);
    EXPECT_EQ(trouves, (QStringList{QStringLiteral("Agrégé sciences"), QStringLiteral("CAP sciences humaines"),
                                    QStringLiteral("Master en sciences")}));
    ASSERT_EQ(wiz->hgDiplome->rowCount(), 1);
    EXPECT_EQ(wiz->hgDiplome->item(0, 0)->text(), QStringLiteral("CAP sciences humaines"));
    // Formatted by the same routine as the wizard's dates, so the test does not depend on the
    // short date's layout.
    EXPECT_EQ(wiz->hgDiplome->item(0, 1)->text(), FormatDateShort(TDateTime::EncodeDate(2000, 6, 30)));
    EXPECT_EQ(wiz->hgDiplome->item(0, 2)->text(), QStringLiteral("Indisponible actuellement"));
    EXPECT_EQ(wiz->DiplomesEnAttente(), 1);
    EXPECT_EQ(Compte("MDP_DIPLOMES"), 0);
}

// Adds two relatives with different answers and removes the second; the grid and the number
// waiting follow, and nothing reaches the table.
TEST_F(AssistantPersonnel, HouseholdAddAndRemove)
{
    AjouteParent(QStringLiteral("Léa"), 1, QString(), true, 1);
    AjouteParent(QStringLiteral("Paul"), 2, QStringLiteral("Oncle"), false, 2);
    ASSERT_EQ(wiz->hgFamille->rowCount(), 2);
    // One row per relative: name, first name, birth date, dependent or not, allocation. Allocation
    // 1 reads "Oui" and 2 reads "Conjoint".
    const QStringList attendu[] = {
        {QStringLiteral("Léa"), QStringLiteral("Dupont"), FormatDateShort(TDateTime::EncodeDate(2010, 5, 2)),
         QStringLiteral("Oui"), QStringLiteral("Oui")},
        {QStringLiteral("Paul"), QStringLiteral("Dupont"), FormatDateShort(TDateTime::EncodeDate(2010, 5, 2)),
         QStringLiteral("Non"), QStringLiteral("Conjoint")},
    };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(wiz->hgFamille->item(r, c)->text(), attendu[r][c]) << r << c;
    // No row is selected by the test: Paul, the last one added, is the one that goes.
    wiz->btnNegatif->click();
    EXPECT_EQ(wiz->hgFamille->rowCount(), 1);
    EXPECT_EQ(wiz->hgFamille->item(0, 0)->text(), QStringLiteral("Léa"));
    EXPECT_EQ(wiz->FamilleEnAttente(), 1);
    EXPECT_EQ(Compte("MDP_INFO_FAMILLE"), 0);
}

TEST_F(AssistantPersonnel, NominationDatesOpenOnlyForAPermanentMember)
{
    EXPECT_TRUE(wiz->edDateNomination->isReadOnly());
    EXPECT_TRUE(wiz->edArreteRoyal->isReadOnly());
    const struct
    {
        QRadioButton *bouton;
        bool ouvert;
    } cases[] = {{wiz->rbDefinitf, true}, {wiz->rbTemporaire, false}, {wiz->rbDefinitf, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bouton->objectName().toStdString());
        // setText also writes to a read-only field, which stops the user's typing alone. Both
        // dates therefore hold a text before each click, and finding them empty afterwards proves
        // that the click cleared them.
        wiz->edDateNomination->setText(QStringLiteral("01/09/2020"));
        wiz->edArreteRoyal->setText(QStringLiteral("02/09/2020"));
        c.bouton->click();
        // Each choice starts the two dates again.
        EXPECT_TRUE(wiz->edDateNomination->text().isEmpty());
        EXPECT_TRUE(wiz->edArreteRoyal->text().isEmpty());
        EXPECT_EQ(wiz->edDateNomination->isReadOnly(), !c.ouvert);
        EXPECT_EQ(wiz->edArreteRoyal->isReadOnly(), !c.ouvert);
        EXPECT_EQ(wiz->lblDateNomination->isEnabled(), c.ouvert);
    }
}

// Follows the centre to its locality: centre 7 points to locality 31, shown as "Jambes 5100", the
// locality and its postcode without the commune.
TEST_F(AssistantPersonnel, HealthCentreLabelsFollowTheChoice)
{
    Choisit(wiz->cmbCentreSante, QStringLiteral("Centre du Val"));
    EXPECT_EQ(wiz->lblCentreAdresse->text(), QStringLiteral("Rue Basse 3"));
    EXPECT_EQ(wiz->lblCentreLocalite->text(), QStringLiteral("Jambes 5100"));
    EXPECT_EQ(wiz->lblCentreMail->text(), QStringLiteral("val@exemple.be"));
    EXPECT_EQ(wiz->lblCentreTelephone->text(), QStringLiteral("081"));
    // Taking the choice away must empty the four labels, so that no address of the former centre
    // remains.
    wiz->cmbCentreSante->setCurrentIndex(-1);
    for (QLabel *l : {wiz->lblCentreAdresse, wiz->lblCentreLocalite, wiz->lblCentreMail, wiz->lblCentreTelephone})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
}

// Adds to the fixture a complete walk through the wizard, shared by the test of a successful save
// and the test of one that fails.
class AssistantPersonnelTerminer : public AssistantPersonnel
{
protected:
    // Every page filled, a card read, one diploma and two relatives of which
    // the last is removed again; the wizard on its last page.
    void Parcourt()
    {
        lecteur.Cartes << Carte(QStringLiteral("Belge"), QStringLiteral("Liège"), QStringLiteral("F"));
        wiz->btnCarteIdentiteEleve->click();
        // The civil status and the matricule's serial are not among the card's texts, so they are
        // entered by hand before the first page can be left.
        Choisit(wiz->cmbEtatCivil, QStringLiteral("Marié(e)"));
        wiz->edMat3->setText(QStringLiteral("07"));
        wiz->edNumNational2->setText(QStringLiteral("123"));
        VaJusquA(wiz->wpFinancier);
        wiz->edIban->setText(QStringLiteral("BE68539007547034"));
        VaJusquA(wiz->wpDiplomes);
        AjouteDiplome(QStringLiteral("sciences"), 1);
        VaJusquA(wiz->wpFamille);
        AjouteParent(QStringLiteral("Léa"), 1, QString(), true, 1);
        AjouteParent(QStringLiteral("Paul"), 2, QStringLiteral("Oncle"), false, 0);
        // Removes Paul, so that the save must write Léa alone and leave no trace of a relative who
        // was taken back.
        wiz->btnNegatif->click();
        VaJusquA(wiz->wpCarriere);
        wiz->edNombreCandidatures->setText(QStringLiteral("3"));
        // Must come before the date: choosing the status clears both dates and opens them, so a
        // date written earlier would be lost.
        wiz->rbDefinitf->click();
        EXPECT_FALSE(wiz->edDateNomination->isReadOnly());
        wiz->edDateNomination->setText(QStringLiteral("01/09/2020"));
        VaJusquA(wiz->wpMedical);
        Choisit(wiz->cmbCentreSante, QStringLiteral("Centre du Val"));
        wiz->edNumeroMedical->setText(QStringLiteral("1234"));
        VaJusquA(wiz->wpFin);
    }
};

// Compares every part of the walk with what "Terminer" wrote: the member's columns, the photo, the
// diploma and the household. It also checks the year held in memory and the flag for the kiosks.
TEST_F(AssistantPersonnelTerminer, FinishWritesMemberDiplomasAndHouseholdTogether)
{
    // A kiosk whose flag starts at 0, so that the 1 found after the save can come from nothing but
    // the save.
    ExecSql(QStringLiteral("INSERT INTO REPAS_MACHINE (REPAS_MACHINE_ID, ADRESSE_MAC, FLG_NEW_PERSONNEL) "
                           "VALUES (1, 'AA', 0)"));
    Parcourt();
    // The whole walk is done and nothing is written yet.
    EXPECT_EQ(Compte("PERSONNEL"), personnelsAvant);
    wiz->wmWizard->Finish();
    // The kiosks read the staff again.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_NEW_PERSONNEL FROM REPAS_MACHINE")).toInt(), 1);
    EXPECT_EQ(wiz->result(), int(QDialog::Accepted));
    ASSERT_NE(wiz->Personnel(), nullptr);
    const int id = wiz->Personnel()->Id;
    // The same object, not an equal one: the new member has joined the staff list of the year the
    // wizard was given.
    EXPECT_EQ(ecole->GetPersonnels()->GetById(id), wiz->Personnel());
    EXPECT_EQ(Compte("PERSONNEL"), personnelsAvant + 1);
    auto colonne = [id](const char *nom) {
        return FirstValue(QStringLiteral("SELECT %1 FROM PERSONNEL WHERE PERSONNEL_ID = %2").arg(QLatin1String(nom)).arg(id));
    };
    EXPECT_EQ(colonne("TYPE_PERSONNEL").toInt(), 14);
    EXPECT_EQ(colonne("NOM").toString(), QStringLiteral("Dupont"));
    EXPECT_EQ(colonne("SEXE").toString(), QStringLiteral("F"));
    // The five parts joined: 2, 750314, 07 and 65. The national number below is joined the same
    // way, without its dots.
    EXPECT_EQ(colonne("MATRICULE").toString(), QStringLiteral("27503140765"));
    EXPECT_EQ(colonne("NISS").toString(), QStringLiteral("75031412383"));
    // The expected id is the position of BELGIQUE in the list: the country ids stored are the
    // positions chosen.
    const int belgique = wiz->cmbNationalite->findText(QStringLiteral("BELGIQUE"));
    EXPECT_EQ(colonne("NATIONALITE_ID").toInt(), belgique);
    EXPECT_EQ(colonne("PAYS_NAISSANCE_ID").toInt(), belgique);
    // The id of "Marié(e)" in the reference table, not its code 20.
    EXPECT_EQ(colonne("ETAT_CIVIL_ID").toInt(), 4);
    EXPECT_EQ(colonne("STATUT").toInt(), 2);
    EXPECT_EQ(colonne("NOMBRE_CANDIDATURES").toInt(), 3);
    EXPECT_EQ(colonne("CENTRE_SANTE_ID").toInt(), 7);
    EXPECT_EQ(colonne("NUMERO_MEDICAL").toInt(), 1234);
    EXPECT_EQ(colonne("IBAN").toString(), QStringLiteral("BE68539007547034"));
    EXPECT_TRUE(colonne("DATE_NOMINATION").isValid());
    QImage photo;
    // A second staff list, read from the database. The date and the photo checked on it are
    // therefore the stored ones and not those still held by the wizard's own object.
    TPersonnels relus(ecole.get());
    ASSERT_NE(relus.GetById(id), nullptr);
    EXPECT_EQ(relus.GetById(id)->DateNomination.ToDate(), QDate(2020, 9, 1));
    EXPECT_TRUE(relus.GetById(id)->GetPhoto(photo));
    EXPECT_EQ(photo.size(), QSize(105, 129));

    // The single row must refer to the complementary diploma 4, which shows that this kind is
    // saved under its own column.
    EXPECT_EQ(Compte("MDP_DIPLOMES"), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT DIPLOME_COMPLEMENTAIRE_ID FROM MDP_DIPLOMES WHERE PERSONNEL_ID = %1")
                             .arg(id))
                  .toInt(),
              4);
    // Two relatives were added and one was removed before the end, so one row remains.
    EXPECT_EQ(Compte("MDP_INFO_FAMILLE"), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NOM FROM MDP_INFO_FAMILLE WHERE PERSONNEL_ID = %1").arg(id)).toString(),
              QStringLiteral("Léa"));
    // A child has no relation text.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COALESCE(LIEN_PARENTE, '') FROM MDP_INFO_FAMILLE")).toString(),
              QString());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT TYPE_CATEGORIE_PARENTE FROM MDP_INFO_FAMILLE")).toInt(), 1);
}

// Makes the save fail part of the way and checks that the database, the year in memory and the
// wizard are all as they were before it.
TEST_F(AssistantPersonnelTerminer, FailureInsideTheSaveLeavesNothing)
{
    Parcourt();
    // Taken after the walk, to show that the failed save does not leave its member in the list in
    // memory.
    const int enMemoire = ecole->GetPersonnels()->Count();
    // The household can no longer be written, so the save fails inside. Anything it wrote before
    // that point has to be undone with it.
    ExecSql(QStringLiteral("DROP TABLE MDP_INFO_FAMILLE"));
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    wiz->wmWizard->Finish();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Error);
    // The wizard is neither accepted nor moved from its last page, so the user can press
    // "Terminer" again.
    EXPECT_NE(wiz->result(), int(QDialog::Accepted));
    EXPECT_EQ(wiz->wmWizard->CurrentPage(), wiz->wpFin);
    EXPECT_EQ(wiz->Personnel(), nullptr);
    EXPECT_EQ(Compte("PERSONNEL"), personnelsAvant);
    EXPECT_EQ(Compte("MDP_DIPLOMES"), 0);
    EXPECT_EQ(ecole->GetPersonnels()->Count(), enMemoire);
    // Kept for another try.
    EXPECT_EQ(wiz->DiplomesEnAttente(), 1);
    EXPECT_EQ(wiz->FamilleEnAttente(), 1);
}

// The documents page is off the route; boxes ticked there give, at
// "Terminer", one letter each in the order of their captions, all in one
// preview, and no preview without a document.
TEST_F(AssistantPersonnel, FinishPreviewsTheTickedEngagementDocuments)
{
    // Both values are put back by the fixture's destructor. The school's name is looked for in
    // every letter below.
    GlobalParams.NOM_ECOLE = QStringLiteral("Athénée des Deux Rives");
    GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
    struct Vu
    {
        QString titre;
        QStringList titresRapports;
        QList<QString> textes; // one a report, its pages joined
        std::vector<TReportPage> pages;
    };
    QList<Vu> vus;
    // Takes the place of the preview window: it copies what a test needs, since the document
    // belongs to the caller, and returns true. For a composite it also notes each report's title
    // and text apart, so that the letters can be checked one by one.
    SetReportPreviewHandler([&](TReportDocument &doc) {
        Vu vu{doc.Title(), {}, {}, doc.Pages()};
        if (auto *composite = dynamic_cast<TCompositeReport *>(&doc))
            for (TReport *r : composite->Reports()) {
                vu.titresRapports << r->Title();
                vu.textes << pagesdocument::TexteDocument(r->Pages());
            }
        vus << vu;
        return true;
    });
    // Even after a failed assertion: the handler refers to this test's locals.
    struct RetireApercu
    {
        // Declared after `vus`, so it is destroyed first: the handler is withdrawn while the list
        // it fills still exists.
        ~RetireApercu() { SetReportPreviewHandler(nullptr); }
    } retire;
    const struct
    {
        const char *nom;
        // The boxes are ticked in an order other than that of the expected documents, so the order
        // of the letters cannot come from the order of ticking. The medical certificate's box
        // gives no letter: nine boxes make eight documents.
        QStringList coches;
        QStringList documents;
    } cas[] = {
        {"nothing ticked", {}, {}},
        {"only the medical certificate", {QStringLiteral("cbCertimed")}, {}},
        {"four boxes",
         {QStringLiteral("cbPE51"), QStringLiteral("cbCF12"), QStringLiteral("cbPrestationSerment"),
          QStringLiteral("cbAllocationFoyer")},
         {QStringLiteral("Allocation Foyer-résidence"), QStringLiteral("CF12"), QStringLiteral("PE 51"),
          QStringLiteral("Prestation de serment")}},
        {"every box",
         {QStringLiteral("cbCF12"), QStringLiteral("cbDeclarationCumul"), QStringLiteral("cbPE50"),
          QStringLiteral("cbPE51"), QStringLiteral("cbAllocationFoyer"), QStringLiteral("cbPrestationSerment"),
          QStringLiteral("cbFicheSignaletique"), QStringLiteral("cbPeculeJeuneDiplome"),
          QStringLiteral("cbCertimed")},
         {QStringLiteral("Allocation Foyer-résidence"), QStringLiteral("CF12"),
          QStringLiteral("Déclatation de cumul"), QStringLiteral("Demande de pécule de vacances pour jeune diplômé"),
          QStringLiteral("Fiche signalétique"), QStringLiteral("PE 50"), QStringLiteral("PE 51"),
          QStringLiteral("Prestation de serment")}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        vus.clear();
        // A new wizard for each case, so no box stays ticked from the one before. The identity is
        // the same each time, and each case must still save its own member.
        wiz = std::make_unique<TFrmAssistantInscriptionPersonnel>();
        wiz->Lecteur = &lecteur;
        wiz->Initialise(ecole.get());
        wiz->FormShow();
        for (const QString &objet : c.coches) {
            // Looked up by object name, which works although the page is not shown on the route.
            auto *boite = wiz->findChild<QCheckBox *>(objet);
            ASSERT_NE(boite, nullptr) << objet.toStdString();
            boite->setChecked(true);
        }
        RemplitIdentite();
        VaJusquA(wiz->wpFin);
        // The walk has ended on the last page: Next is refused there, and saving is left to
        // Finish.
        EXPECT_FALSE(wiz->wmWizard->Next());
        wiz->wmWizard->Finish();
        // The member is saved whether or not there is a document to preview.
        ASSERT_NE(wiz->Personnel(), nullptr);
        if (c.documents.isEmpty()) {
            EXPECT_TRUE(vus.isEmpty());
            continue;
        }
        ASSERT_EQ(vus.size(), 1);
        const Vu &vu = vus.front();
        EXPECT_EQ(vu.titre, QStringLiteral("Documents d'engagement"));
        EXPECT_EQ(vu.titresRapports, QStringList(c.documents.size(), QStringLiteral("Documents d'engagement")));
        ASSERT_EQ(vu.textes.size(), c.documents.size());
        // One page per letter, over the whole preview.
        EXPECT_EQ(vu.pages.size(), size_t(c.documents.size()));
        for (qsizetype i = 0; i < c.documents.size(); ++i) {
            const QString &texte = vu.textes[i];
            for (const QString &attendu :
                 {c.documents[i], QStringLiteral("Athénée des Deux Rives"), QStringLiteral("Marie Dupont"),
                  QStringLiteral("14/03/1975"), QStringLiteral("Signature du membre du personnel")})
                EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();
            // A letter must not carry the caption of another one. A caption contained in the
            // letter's own would be found there rightly, so it is passed over.
            for (const QString &autre : c.documents)
                if (autre != c.documents[i] && !c.documents[i].contains(autre))
                    EXPECT_FALSE(texte.contains(autre)) << autre.toStdString() << "\n" << texte.toStdString();
            EXPECT_FALSE(texte.contains(QLatin1Char('['))) << texte.toStdString();
        }
        // The list must be empty; if it is not, its lines are printed with the failure.
        EXPECT_TRUE(pagesdocument::HorsMarges(vu.pages).isEmpty())
            << pagesdocument::HorsMarges(vu.pages).join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(AssistantPersonnel, CancelAndGoingBackAndForthWriteNothing)
{
    RemplitIdentite();
    VaJusquA(wiz->wpFinancier);
    // Two steps back from the financial page, through the domicile, lead to the identity page. Its
    // fields are still filled, since the walk forward below succeeds without filling them again.
    ASSERT_TRUE(wiz->wmWizard->Back());
    ASSERT_TRUE(wiz->wmWizard->Back());
    EXPECT_EQ(wiz->wmWizard->CurrentPage(), wiz->wpInformationEleve);
    VaJusquA(wiz->wpDiplomes);
    AjouteDiplome(QStringLiteral("Master"), 0);
    VaJusquA(wiz->wpFamille);
    AjouteParent(QStringLiteral("Léa"), 1, QString(), true, 0);
    EXPECT_EQ(Compte("PERSONNEL"), personnelsAvant);
    // Counts cannot be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(Compte("MDP_DIPLOMES") + Compte("MDP_INFO_FAMILLE"), 0);
    // Cancelled with a diploma and a relative still waiting: they are dropped with the wizard.
    wiz->wmWizard->Cancel();
    EXPECT_EQ(wiz->result(), int(QDialog::Rejected));
    EXPECT_EQ(wiz->Personnel(), nullptr);
    EXPECT_EQ(Compte("PERSONNEL"), personnelsAvant);
    EXPECT_EQ(Compte("MDP_DIPLOMES") + Compte("MDP_INFO_FAMILLE"), 0);
}

// "Nouveau personnel": the wizard, modal on the main window's year, then the
// staff tree rebuilt with the new member and nothing selected.
TEST_F(AssistantPersonnel, CommandRunsTheWizardThenRebuildsTheStaffTree)
{
    // Registered before the main window is opened, whose module bar must then offer the button.
    RegisterAssistantPersonnelCommand();
    const int module = ModuleIndex(QStringLiteral("Personnel"));
    // The mask has the bit of this one module set: for a module at position 3 it would be 8.
    auto main = OuvreSessionPrincipale(QStringLiteral("ENGAGE"), 1 << module, module);
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnNouveauPersonnel"));
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("Nouveau personnel"));
    // Counted on the main window's year, which is another object than the fixture's `ecole`.
    const int enMemoire = main->Ecole()->GetPersonnels()->Count();
    bool vu = false;
    {
        ScopedModalHandler repond([&](QDialog &d) {
            auto *w = dynamic_cast<TFrmAssistantInscriptionPersonnel *>(&d);
            // Another dialog is turned away. `vu` then stays false and the test fails after the
            // command.
            if (!w)
                return int(QDialog::Rejected);
            vu = true;
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Assistant d'engagement d'un membre du personnel"));
            EXPECT_EQ(w->wmWizard->CurrentPage(), w->wpInformationEleve);
            RemplitIdentite(w);
            // Written out here because VaJusquA drives the fixture's wizard. The break keeps a
            // refused page from looping for ever; an assertion could not be used, as it returns
            // nothing and this handler must return a result.
            while (w->wmWizard->CurrentPage() != w->wpFin)
                if (!w->wmWizard->Next())
                    break;
            w->wmWizard->Finish();
            return w->result();
        });
        // Returns once the modal wizard has closed and the command has finished, so the tree can
        // be checked at once.
        commande->trigger();
    }
    ASSERT_TRUE(vu);
    // The member joined the main window's own year.
    EXPECT_EQ(main->Ecole()->GetPersonnels()->Count(), enMemoire + 1);
    EXPECT_EQ(Compte("PERSONNEL"), personnelsAvant + 1);
    // The tree shows the family name first. The search goes through all levels, and exactly one
    // match means that the rebuild did not list the member twice.
    EXPECT_EQ(main->tvPersonnel->findItems(QStringLiteral("Dupont Marie"), Qt::MatchExactly | Qt::MatchRecursive).size(),
              1);
    EXPECT_EQ(main->tvPersonnel->currentItem(), nullptr);
    // Takes the command out again, so that main windows opened by later tests do not get it.
    UnregisterModuleCommand(QStringLiteral("btnNouveauPersonnel"));
}

} // namespace
