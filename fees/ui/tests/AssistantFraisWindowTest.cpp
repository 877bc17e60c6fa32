// The fee wizard opened in a logged-in session: the pages each route walks
// with its buttons, the refusals of the pages, the pupils' ticks across the
// class and flat views with their counts, Terminer's rows, and the pupil's
// attachment to an existing fee from an account.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/EditeurCourrier.h"
#include "fees/AssistantFrais.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/ui/Frm_AssistantFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Calendar.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// Drives the fee wizard through its own buttons and fields inside a test session, then compares
// the wizard's state with the rows found in the database. The fixture builds a twelve-pupil
// school, opens the main window on it and puts the shared globals back afterwards. Tests open a
// wizard with Ouvre, which hands it the school and, where wanted, a fee to modify or the pupil of
// an account. Parcourt walks a route and Attendu derives what that walk should give from
// PagesRoute. Steps within a test build on one another: a page is reached by passing those before
// it.
constexpr int kAnneeAssistantFenetre = 2024;

// Holds the database, the school and the main window for one test. GlobalParams, GlobalVar,
// CurrentUser and the clock are shared by the whole process, so a value left changed here would
// reach the tests that follow.
class AssistantFraisFenetre : public ::testing::Test
{
protected:
    // The order counts: the globals are copied before the session opens, so whatever the session
    // or a test changes in them is undone. The clock is fixed at 15 October 2024, inside the
    // school year, and PagesRefuseAndStay relies on that very day.
    AssistantFraisFenetre()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({12, 0, kAnneeAssistantFenetre});
        savedParams = GlobalParams;
        savedVar = GlobalVar;
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeAssistantFenetre, 10, 15, 9, 0, 0));
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1200, 800));
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
    }
    ~AssistantFraisFenetre() override
    {
        // The window goes first, while the globals still hold the values it worked with. Left to
        // the member destructors, it would be destroyed after the globals had been put back.
        main.reset();
        GlobalParams = savedParams;
        GlobalVar = savedVar;
        CurrentUser = TUser();
        Clock::Reset();
    }

    // With no fee and no pupil this is a new fee. A fee opens its modification, and a pupil with
    // mode 0 opens the wizard as an account does. The caller owns the result, which must go before
    // the main window, its Qt parent; a local variable in the test ensures that.
    std::unique_ptr<TFrmAssistantFrais> Ouvre(TFrais *frais = nullptr, TEleve *eleve = nullptr, int mode = 1)
    {
        auto w = std::make_unique<TFrmAssistantFrais>(main.get());
        w->Init(main->Ecole(), frais, eleve, mode);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

    // Suivant pressed until the end, each page's name and buttons noted:
    // "page:PST" with P, S, T for Précédent, Suivant, Terminer enabled.
    static QStringList Parcourt(TFrmAssistantFrais &w, const std::function<void(const QString &)> &remplit)
    {
        // The page is filled before its buttons are noted, since an answer can change which of
        // them are enabled. A page that refuses to be left ends the walk, so a refusal shows up as
        // a list shorter than the expected one.
        QStringList out;
        // Fifteen turns at most, so that a route going round in circles fails the comparison
        // instead of hanging the test.
        for (int garde = 0; garde < 15; ++garde) {
            const QString page = w.wizard->CurrentName();
            if (remplit)
                remplit(page);
            out << page + QLatin1Char(':') + (w.wizard->btnPrecedent->isEnabled() ? u'P' : u'-') +
                       (w.wizard->btnSuivant->isEnabled() ? u'S' : u'-') +
                       (w.wizard->btnTerminer->isEnabled() ? u'T' : u'-');
            if (!w.wizard->btnSuivant->isEnabled())
                break;
            w.wizard->btnSuivant->click();
            if (w.wizard->CurrentName() == page)
                break;
        }
        return out;
    }

    // Turns a route into the strings Parcourt should return: Précédent off on the first page,
    // Suivant off and Terminer on at the last. Three pages A, B and C give "A:-S-", "B:PS-" and
    // "C:P-T".
    static QStringList Attendu(const QString &route)
    {
        const QStringList pages = PagesRoute(route);
        QStringList out;
        for (int i = 0; i < pages.size(); ++i) {
            const bool dernier = i + 1 == pages.size();
            out << pages[i] + QLatin1Char(':') + (i > 0 ? u'P' : u'-') + (dernier ? u'-' : u'S') +
                       (dernier ? u'T' : u'-');
        }
        return out;
    }

    static QTreeWidgetItem *Noeud(QTreeWidget *t, const QString &texte)
    {
        for (QTreeWidgetItemIterator it(t); *it; ++it)
            if ((*it)->text(0) == texte)
                return *it;
        return nullptr;
    }
    // Names of the ticked pupils. Class nodes have children and are passed over, so the same
    // pupils give the same set in the class view and in the flat one, whatever their order. Two
    // pupils with the same name would count once.
    static QSet<QString> Coches(QTreeWidget *t)
    {
        QSet<QString> out;
        for (QTreeWidgetItemIterator it(t); *it; ++it)
            if ((*it)->childCount() == 0 && (*it)->checkState(0) == Qt::Checked)
                out << (*it)->text(0);
        return out;
    }

    TQuioGlobalParams savedParams;
    TQuioGlobalVar savedVar;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
};

// Seven settings of the school parameters and of the wizard's choices, each with the route it
// should lead to. The cases share one database, so a row written by any cancelled wizard would
// also fail the cases after it.
TEST_F(AssistantFraisFenetre, EachRouteWalksItsPagesWithItsButtons)
{
    ASSERT_NE(main->Ecole(), nullptr);
    struct Cas
    {
        const char *nom;
        bool adaptes, quantite;
        // A pointer to member, because the table is built before any wizard exists; it is applied
        // to the new wizard of each turn.
        QRadioButton *TFrmAssistantFrais::*choix;
        bool catalogue;
        // Index into rbDocuments, used if the route comes to the letter choice: in these cases 0
        // leads to a route without a letter, 1 and 2 to one with it.
        int document;
        QString route;
    };
    const QList<Cas> cas{
        {"simple sans courrier", false, false, &TFrmAssistantFrais::rbSimple, false, 0, kRouteSansDoc},
        {"simple avec virement", false, false, &TFrmAssistantFrais::rbSimple, false, 2, kRouteAvecDoc},
        {"composé", false, false, &TFrmAssistantFrais::rbCompose, false, 0, kRouteComposeSansDoc},
        {"composé avec courrier", false, false, &TFrmAssistantFrais::rbCompose, false, 1,
         kRouteComposeAvecDoc},
        {"pointage", true, true, &TFrmAssistantFrais::rbAdaptatif, false, 0, kRouteAdaptatif},
        {"catalogue", true, true, &TFrmAssistantFrais::rbAdaptatif, true, 0, kRouteAdaptatifCatalogue},
        {"adaptatif sans quantités", true, false, &TFrmAssistantFrais::rbAdaptatif, false, 0,
         kRouteAdaptatifSimple},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        // Set before the wizard opens, because the choices it offers are checked straight after
        // opening.
        GlobalParams.FRAIS_ADAP = k.adaptes;
        GlobalParams.FRAI_QUANT = k.quantite;
        auto w = Ouvre();
        // The composed choice gives way to the adaptive one.
        EXPECT_EQ(w->rbCompose->isVisible(), !k.adaptes);
        EXPECT_EQ(w->rbAdaptatif->isVisible(), k.adaptes);
        EXPECT_FALSE(w->rbExistant->isVisible());
        // The pointer to member needs get(), as unique_ptr has no ->* operator.
        if (!(w.get()->*k.choix)->isVisible())
            (w.get()->*k.choix)->show();
        (w.get()->*k.choix)->setChecked(true);
        // Gives a page the least it needs to be left. The amount is typed only where its field
        // shows, since some fees have none: a catalogue fee hides it.
        const QStringList pages = Parcourt(*w, [&](const QString &page) {
            TFrmAssistantFrais &f = *w;
            if (page == kPageInfos) {
                f.edLibelle->setText(QStringLiteral("Excursion"));
                if (f.edMontant->isVisible())
                    f.edMontant->setText(QStringLiteral("12,50"));
            } else if (page == kPageCompose) {
                f.edLibelleCompose->setText(QStringLiteral("Rentrée"));
            } else if (page == kPageChoixAdapt) {
                (k.catalogue ? f.rbCatalogue : f.rbPointage)->click();
            } else if (page == kPageChoixDoc) {
                f.rbDocuments[k.document]->setChecked(true);
            }
        });
        EXPECT_EQ(pages, Attendu(k.route));
        EXPECT_EQ(w->wizard->btnPrecedent->text(), QStringLiteral("< Précédent"));
        // Back to the start, then Annuler writes nothing.
        while (w->wizard->Back()) {
        }
        // Back returned false here, so the whole walk can be undone down to the choice of the
        // fee's kind.
        EXPECT_EQ(w->wizard->CurrentName(), kPageChoixType);
        w->wizard->btnAnnuler->click();
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS")).toInt(), 0);
    }
}

// A catalogue fee modified keeps its catalogue, quantities off or not.
TEST_F(AssistantFraisFenetre, CatalogueFeeModifiedKeepsItsRoute)
{
    GlobalParams.FRAIS_ADAP = true;
    // With quantities off, a new adaptive fee takes the simple adaptive route. The fee below is
    // stored as a catalogue one, and that stored type must win over the parameter.
    GlobalParams.FRAI_QUANT = false;
    TEcole &ecole = *main->Ecole();
    auto *f = new TFrais;
    f->LIBELLE = QStringLiteral("Photos");
    f->TYPE_FRAIS = kFraisAdaptatif;
    f->TYPE_ADAPTATIF = kAdaptatifCatalogue;
    f->ANNEE_SCOLAIRE = kAnneeAssistantFenetre;
    f->DATE_FRAIS = TDateTime::EncodeDate(kAnneeAssistantFenetre, 10, 1);
    ecole.GetAllFrais()->Add(f);
    ASSERT_TRUE(ecole.GetAllFrais()->Save());
    auto w = Ouvre(f);
    EXPECT_EQ(w->wizard->Route(), kRouteAdaptatifCatalogue);
    EXPECT_EQ(w->wizard->CurrentName(), kPageInfos);
    EXPECT_FALSE(w->edMontant->isVisible());
    EXPECT_TRUE(w->rbCatalogue->isChecked());
    // The other adaptive kind is locked, so a modification cannot turn a catalogue fee into
    // another kind.
    EXPECT_FALSE(w->rbPointage->isEnabled());
}

// One wizard goes from the first page to the pupils, so the refusals come in page order and the
// values left by one step serve the next.
TEST_F(AssistantFraisFenetre, PagesRefuseAndStay)
{
    auto w = Ouvre();
    w->wizard->btnSuivant->click();
    ASSERT_EQ(w->wizard->CurrentName(), kPageInfos);
    struct Cas
    {
        const char *nom, *libelle, *montant;
        QDate date;
        QString message;
    };
    // An empty label or amount keeps the page without a word, while a malformed amount or a date
    // outside the year also shows a message. 2 September 2025 already belongs to the school year
    // after 2024.
    const QList<Cas> cas{
        {"libellé vide", "", "12", QDate(2024, 10, 1), {}},
        {"montant vide", "Voyage", "", QDate(2024, 10, 1), {}},
        {"trois décimales", "Voyage", "1,255", QDate(2024, 10, 1), kAssistantMontantInvalide},
        {"hors de l'année", "Voyage", "12", QDate(2025, 9, 2), kAssistantDateHorsAnnee},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        w->edLibelle->setText(QString::fromUtf8(k.libelle));
        w->edMontant->setText(QString::fromUtf8(k.montant));
        w->dtpDateFrais->setDate(k.date);
        // In place before the click, so that a box opened by the refusal is answered and its text
        // kept for the checks.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        w->wizard->btnSuivant->click();
        EXPECT_EQ(w->wizard->CurrentName(), kPageInfos);
        EXPECT_EQ(boxes.Shown().size(), k.message.isEmpty() ? 0 : 1);
        if (!boxes.Shown().isEmpty())
            EXPECT_EQ(boxes.Shown().first().text, k.message);
    }
    // The amount edit drops what is no digit or comma.
    w->edMontant->clear();
    w->edMontant->setFocus();
    for (const QString &c : {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("2"),
                             QStringLiteral("."), QStringLiteral(","), QStringLiteral("5")}) {
        // The key code is 0, so the field has just the event's text to judge by. The letter leaves
        // no trace, and the point and comma typed in a row leave a single comma.
        QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, c);
        QApplication::sendEvent(w->edMontant, &ev);
    }
    EXPECT_EQ(w->edMontant->text(), QStringLiteral("12,5"));
    w->edMontant->setText(QStringLiteral("100"));
    w->dtpDateFrais->setDate(QDate(2024, 10, 1));
    w->wizard->btnSuivant->click();
    w->rbAnnees[0]->setChecked(true);
    w->wizard->btnSuivant->click();
    ASSERT_EQ(w->wizard->CurrentName(), kPageEtalement);
    EXPECT_FALSE(w->sgPaiement->isVisible());
    w->cbEtaler->setChecked(true);
    EXPECT_TRUE(w->sgPaiement->isVisible());
    EXPECT_EQ(w->lblMontantDistribuer->text(), QStringLiteral("100 €"));
    // Three payments are proposed at first. Asking for one is raised to two, as a single payment
    // would spread nothing; the count then goes back to three for the rows filled below.
    EXPECT_EQ(w->sgPaiement->rowCount(), 3);
    w->edNbPaiements->setValue(1);
    EXPECT_EQ(w->edNbPaiements->value(), 2);
    w->edNbPaiements->setValue(3);
    // A typed date that is none is not kept.
    w->sgPaiement->item(0, 0)->setText(QStringLiteral("31/02/2024"));
    EXPECT_EQ(w->sgPaiement->item(0, 0)->text(), QString());
    // The date button opens the calendar on the cell's date (today when none).
    {
        QDate ouverte;
        // Stands in for the user while the calendar runs: it notes the day proposed, then picks 4
        // November. Any other dialog is rejected, which leaves the noted date invalid and fails
        // the check.
        ScopedModalHandler modal([&](QDialog &d) {
            auto *c = qobject_cast<TFrmCalendar *>(&d);
            if (!c)
                return int(QDialog::Rejected);
            ouverte = c->calendar->selectedDate();
            c->calendar->setSelectedDate(QDate(2024, 11, 4));
            return int(QDialog::Accepted);
        });
        // In this grid column 0 holds the date, column 1 its button and column 2 the amount.
        auto *bouton = qobject_cast<QPushButton *>(w->sgPaiement->cellWidget(1, 1));
        ASSERT_NE(bouton, nullptr);
        bouton->click();
        // Row 1 has no date yet, so the calendar opens on today, which the fixture's clock fixes
        // at 15 October 2024.
        EXPECT_EQ(ouverte, QDate(2024, 10, 15));
        EXPECT_EQ(w->sgPaiement->item(1, 0)->text(), QStringLiteral("04/11/2024"));
    }
    // Gives 01/10, 01/11 and 01/12/2024. Three times 33,33 makes 99,99, one cent short of the 100
    // to spread, so the page refuses; 33,34 in the last row makes the total exact.
    for (int i = 0; i < 3; ++i) {
        w->sgPaiement->item(i, 0)->setText(QStringLiteral("01/1%1/2024").arg(i));
        w->sgPaiement->item(i, 2)->setText(QStringLiteral("33,33"));
    }
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        w->wizard->btnSuivant->click();
        EXPECT_EQ(w->wizard->CurrentName(), kPageEtalement);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().first().text, kAssistantTotalEtalement);
    }
    w->sgPaiement->item(2, 2)->setText(QStringLiteral("33,34"));
    w->wizard->btnSuivant->click();
    EXPECT_EQ(w->wizard->CurrentName(), kPageEleves);
}

TEST_F(AssistantFraisFenetre, TicksSurviveTheViewsAndTerminerChargesThePupils)
{
    auto w = Ouvre();
    w->wizard->btnSuivant->click();
    w->edLibelle->setText(QStringLiteral("Théâtre"));
    w->edMontant->setText(QStringLiteral("8"));
    w->wizard->btnSuivant->click();
    w->wizard->btnSuivant->click();
    w->wizard->btnSuivant->click();
    ASSERT_EQ(w->wizard->CurrentName(), kPageEleves);
    QTreeWidget *t = w->tvEleve2;
    ASSERT_GE(t->topLevelItemCount(), 2);
    // The label is empty until a first tick; once everything has been unticked it reads "0 élève"
    // instead.
    EXPECT_EQ(w->lblNombreEleves->text(), QString());
    QTreeWidgetItem *classe = t->topLevelItem(0);
    QTreeWidgetItem *autre = t->topLevelItem(1);
    // The size and label of the class are copied now, because the nodes are replaced when the view
    // changes and the old pointers must not be used after that.
    const int n = classe->childCount();
    const QString libelleClasse = classe->text(0);
    classe->setCheckState(0, Qt::Checked);
    EXPECT_EQ(classe->text(1), TexteNombreEleves(n));
    autre->child(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(autre->text(1), QStringLiteral("1 élève"));
    // A class is ticked when all its pupils are. One pupil alone gives it a count but no tick.
    EXPECT_EQ(autre->checkState(0), Qt::Unchecked);
    EXPECT_EQ(w->lblNombreEleves->text(), TexteNombreEleves(n + 1));
    const QSet<QString> coches = Coches(t);
    // Saving the picture fails if its folder does not exist, so it is created first.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/assistant-eleves.png")));

    w->btnVueEleves->click();
    EXPECT_EQ(t->headerItem()->text(1), QStringLiteral("Classe"));
    EXPECT_EQ(t->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(Coches(t), coches);
    EXPECT_EQ(w->lblNombreEleves->text(), TexteNombreEleves(n + 1));
    w->btnVueEleves->click();
    EXPECT_EQ(Coches(t), coches);
    // The class nodes are new, so this tick has been worked out again from the pupils' ticks.
    EXPECT_EQ(t->topLevelItem(0)->checkState(0), Qt::Checked);
    w->btnRienSelectionner->click();
    EXPECT_EQ(w->lblNombreEleves->text(), QStringLiteral("0 élève"));
    EXPECT_EQ(t->topLevelItem(0)->text(1), QString());
    t->topLevelItem(0)->setCheckState(0, Qt::Checked);
    t->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(t->topLevelItem(0)->text(1), QString());
    // The views are built again: the first class is a new node.
    t->topLevelItem(0)->setCheckState(0, Qt::Checked);
    w->cbPaiement->setChecked(true);

    w->wizard->btnSuivant->click();
    w->wizard->btnSuivant->click();
    ASSERT_EQ(w->wizard->CurrentName(), kPageFin);
    EXPECT_TRUE(w->memoResume->toPlainText().startsWith(QStringLiteral("Le frais \"Théâtre\" concerne:")));
    // A class ticked as a whole is summed up by its name.
    EXPECT_TRUE(w->memoResume->toPlainText().contains(QStringLiteral("La classe ") + libelleClasse));
    w->wizard->btnTerminer->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    ASSERT_NE(w->FraisEnregistre(), nullptr);
    const int id = w->FraisEnregistre()->Id;
    // Exactly n rows: the pupil ticked earlier in the second class was cleared by
    // btnRienSelectionner and must not be charged. With the cash box ticked, each of the n pupils
    // also gets one payment of type 0.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1").arg(id)).toInt(),
        n);
    EXPECT_EQ(FirstValue(QStringLiteral(
                             "SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_ID = %1 AND TYPE_PAIEMENT = 0")
                             .arg(id))
                  .toInt(),
              n);
}

TEST_F(AssistantFraisFenetre, FromTheAccountThePupilJoinsAnExistingFee)
{
    TEcole &ecole = *main->Ecole();
    auto *f = new TFrais;
    f->LIBELLE = QStringLiteral("Piscine");
    f->MONTANT = Currency::FromInt(5);
    f->ANNEE_SCOLAIRE = kAnneeAssistantFenetre;
    ecole.GetAllFrais()->Add(f);
    ASSERT_TRUE(ecole.GetAllFrais()->Save());
    TEleve *eleve = ecole.GetEleveById(school.studentIds.at(0));
    ASSERT_NE(eleve, nullptr);
    auto w = Ouvre(nullptr, eleve, 0);
    EXPECT_TRUE(w->rbExistant->isVisible());
    EXPECT_FALSE(w->rbCompose->isVisible() || w->rbAdaptatif->isVisible());
    EXPECT_EQ(w->rbSimple->text(), QStringLiteral("Créer un nouveau frais"));
    // Opened from an account, the wizard has no choice made beforehand, so Suivant waits for one.
    EXPECT_FALSE(w->wizard->btnSuivant->isEnabled());
    w->rbExistant->setChecked(true);
    EXPECT_TRUE(w->cmbFraisExistants->isVisible());
    EXPECT_FALSE(w->wizard->btnTerminer->isEnabled());
    // Entry 0 is not a fee and keeps Terminer off; the fee saved above is entry 1.
    ASSERT_EQ(w->cmbFraisExistants->count(), 2);
    w->cmbFraisExistants->setCurrentIndex(1);
    EXPECT_TRUE(w->wizard->btnTerminer->isEnabled());
    w->wizard->btnTerminer->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1 AND ELEVE_ID = %2")
                       .arg(f->Id)
                       .arg(eleve->ELEVE_ID))
            .toInt(),
        1);
    // "Créer un nouveau frais" goes the whole way with the pupil ticked.
    auto n = Ouvre(nullptr, eleve, 0);
    n->rbSimple->setChecked(true);
    EXPECT_TRUE(n->wizard->btnSuivant->isEnabled());
    EXPECT_EQ(n->wizard->Route(), kRouteSansDoc);
    // The pupil of the account is ticked from the start, before the pupils' page has been shown.
    EXPECT_EQ(n->lblNombreEleves->text(), QStringLiteral("1 élève"));
    EXPECT_FALSE(n->wizard->btnPrecedent->isVisible());
    n->wizard->btnSuivant->click();
    EXPECT_EQ(n->wizard->CurrentName(), kPageInfos);
    EXPECT_TRUE(n->wizard->btnPrecedent->isVisible());
    n->wizard->btnPrecedent->click();
    EXPECT_FALSE(n->wizard->btnPrecedent->isVisible());
}

// A fee modified opens on its own page with no way back, its pupils ticked,
// its letter in the editor; already paid, it takes no cash for everyone. A
// fault inside Terminer is shown, writes nothing and leaves the wizard open.
TEST_F(AssistantFraisFenetre, ModificationOpensOnItsPageAndAFaultIsShown)
{
    TEcole &ecole = *main->Ecole();
    auto *f = new TFrais;
    f->LIBELLE = QStringLiteral("Voyage");
    f->MONTANT = Currency::FromInt(100);
    f->ANNEE_SCOLAIRE = kAnneeAssistantFenetre;
    f->DATE_FRAIS = TDateTime::EncodeDate(kAnneeAssistantFenetre, 10, 1);
    f->TYPE_DOCUMENT = kDocumentSimple;
    f->CONTENU = QStringLiteral("{\\rtf1\\ansi Bonjour [Prenom]\\par}");
    ecole.GetAllFrais()->Add(f);
    // The fee is saved before the rows that point to it, since they need its Id.
    ASSERT_TRUE(ecole.GetAllFrais()->Save());
    const int paye = school.studentIds.at(0);
    auto *r = new TFraisEleve2;
    r->ELEVE_ID = paye;
    r->FRAIS_ID = f->Id;
    ecole.GetFraisEleves()->Add(r);
    ASSERT_TRUE(ecole.GetFraisEleves()->Save());
    auto *p = new TPaiementEleve;
    p->ELEVE_ID = paye;
    p->FRAIS_ID = f->Id;
    p->MONTANT = Currency::FromInt(40);
    p->DATE_PAIEMENT = TDateTime::EncodeDate(kAnneeAssistantFenetre, 10, 2);
    ecole.GetPaiementsEleves()->AddWithoutGuard(p);
    ASSERT_TRUE(ecole.GetPaiementsEleves()->Save());

    auto w = Ouvre(f);
    EXPECT_EQ(w->wizard->CurrentName(), kPageInfos);
    EXPECT_EQ(w->wizard->Route(), kRouteAvecDoc);
    EXPECT_FALSE(w->wizard->btnPrecedent->isEnabled());
    EXPECT_FALSE(w->wizard->Back());
    EXPECT_EQ(w->edMontant->text(), QStringLiteral("100"));
    // The 40 already paid for this fee closes the choice of cash for everyone.
    EXPECT_FALSE(w->cbPaiement->isEnabled());
    EXPECT_EQ(w->editeur->reDocument->toPlainText(), QStringLiteral("Bonjour [Prenom]"));
    EXPECT_EQ(Coches(w->tvEleve2).size(), 1);
    w->edLibelle->setText(QStringLiteral("Voyage à Paris"));
    // At most eight clicks, so a page that refuses ends in the failed check below rather than in
    // an endless loop. The later walks are bounded the same way.
    for (int i = 0; i < 8 && w->wizard->CurrentName() != kPageFin; ++i)
        w->wizard->btnSuivant->click();
    ASSERT_EQ(w->wizard->CurrentName(), kPageFin);
    // A second pupil ticked, whose row cannot be written.
    const QString avant =
        FirstValue(QStringLiteral("SELECT LIBELLE FROM FRAIS WHERE FRAIS_ID = %1").arg(f->Id)).toString();
    const bool pg = DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL;
    // An ASSERT inside a lambda leaves just the lambda: a statement that fails marks the test as
    // failed, but the test goes on.
    auto exec = [](const QString &sql) {
        QSqlQuery q(DataModule1->DBItm->Connection());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    };
    // The trigger refuses any new row in FRAIS_ELEVE, so the fault strikes while the fee's pupils
    // are being written. PostgreSQL needs a function for this, where SQLite takes the RAISE inside
    // the trigger.
    if (pg) {
        exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION afw_panne() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
            "'panne'; END $$ LANGUAGE plpgsql"));
        exec(QStringLiteral(
            "CREATE TRIGGER afw_panne BEFORE INSERT ON FRAIS_ELEVE FOR EACH ROW EXECUTE FUNCTION "
            "afw_panne()"));
    } else {
        exec(QStringLiteral("CREATE TRIGGER afw_panne BEFORE INSERT ON FRAIS_ELEVE BEGIN SELECT RAISE(ABORT, "
                            "'panne'); END"));
    }
    for (int i = 0; i < 8 && w->wizard->CurrentName() != kPageEleves; ++i)
        w->wizard->btnPrecedent->click();
    ASSERT_EQ(w->wizard->CurrentName(), kPageEleves);
    // Ticks the pupils who do not have the fee yet; their new rows are what sets off the trigger.
    w->btnTousSelectionner->click();
    for (int i = 0; i < 8 && w->wizard->CurrentName() != kPageFin; ++i)
        w->wizard->btnSuivant->click();
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        w->wizard->btnTerminer->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().first().kind, MessageKind::Error);
    }
    // Removed before the second try, which would fail in the same way. PostgreSQL wants the table
    // named here, SQLite does not accept it.
    exec(pg ? QStringLiteral("DROP TRIGGER afw_panne ON FRAIS_ELEVE")
            : QStringLiteral("DROP TRIGGER afw_panne"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT LIBELLE FROM FRAIS WHERE FRAIS_ID = %1").arg(f->Id)).toString(),
        avant);
    // The fee in memory must be back to its old label as well as the row, or the open windows
    // would show a change that was not saved.
    EXPECT_EQ(f->LIBELLE, avant);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE")).toInt(), 1);
    // Put right, the same wizard saves, then previews a letter for each
    // pupil ticked when the letter page showed.
    w->cbImprimer->setChecked(true);
    QStringList textes;
    int apercus = 0;
    // The handler keeps references to the two locals above, so it is taken off again as soon as
    // Terminer has run.
    SetReportPreviewHandler([&](TReportDocument &document) {
        ++apercus;
        for (const TReportPage &page : document.Pages())
            textes << page.Texts();
        return true;
    });
    w->wizard->btnTerminer->click();
    SetReportPreviewHandler(nullptr);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(apercus, 1);
    // All the letters come in one preview, with one "Bonjour" for each pupil charged.
    EXPECT_EQ(textes.filter(QStringLiteral("Bonjour")).size(),
              FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE")).toInt());
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT LIBELLE FROM FRAIS WHERE FRAIS_ID = %1").arg(f->Id)).toString(),
        QStringLiteral("Voyage à Paris"));
    EXPECT_GT(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE")).toInt(), 1);
    // Still the single payment of 40: the modification adds pupils but no cash.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT")).toInt(), 1);
    // The letter is stored with its [Prenom] field, not with a pupil's name in it.
    EXPECT_TRUE(FirstValue(QStringLiteral("SELECT CONTENU FROM FRAIS WHERE FRAIS_ID = %1").arg(f->Id))
                    .toString()
                    .contains(QStringLiteral("Bonjour [Prenom]")));
}

// The letter saved as a model at once, found again in the list, and loaded
// back into the editor.
TEST_F(AssistantFraisFenetre, LetterSavedAsAModel)
{
    auto w = Ouvre();
    w->edLibelle->setText(QStringLiteral("Voyage"));
    w->editeur->reDocument->setPlainText(QStringLiteral("Cher parent de [Prenom]"));
    w->cbCoordonnees->setChecked(true);
    QString propose;
    {
        // Answers the question for the model's name, which runs inside the click below: the
        // proposed name is noted, then replaced so that the two can be told apart in the checks.
        ScopedModalHandler modal([&](QDialog &d) {
            auto *box = qobject_cast<QInputDialog *>(&d);
            if (!box)
                return int(QDialog::Rejected);
            propose = box->textValue();
            box->setTextValue(QStringLiteral("Modèle voyage"));
            return int(QDialog::Accepted);
        });
        w->cbEnregistrerModele->click();
    }
    EXPECT_EQ(propose, QStringLiteral("Voyage"));
    // The box acts as a button: it saves the model at once and unticks itself.
    EXPECT_FALSE(w->cbEnregistrerModele->isChecked());
    EXPECT_EQ(w->cmbDocumentType->currentText(), QStringLiteral("Modèle voyage"));
    // FLG_ADRESSE is 1 because cbCoordonnees was ticked before saving.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_USER WHERE LIBELLE = 'Modèle voyage' AND "
                                  "TYPE_DOC = 2 AND FLG_ADRESSE = 1"))
            .toInt(),
        1);
    w->cmbDocumentType->setCurrentIndex(0);
    // Qt emits activated when the user picks an entry, not on setCurrentIndex, so the signal is
    // sent by hand. Entry 0 empties the editor, which proves that the text found later comes from
    // the model.
    Q_EMIT w->cmbDocumentType->activated(0);
    EXPECT_TRUE(w->editeur->reDocument->toPlainText().isEmpty());
    EXPECT_TRUE(w->cbEnregistrerModele->isEnabled());
    const int i = w->cmbDocumentType->findText(QStringLiteral("Modèle voyage"));
    // findText gives -1 when the model is missing, and 0 is the blank entry; neither will do.
    ASSERT_GT(i, 0);
    w->cmbDocumentType->setCurrentIndex(i);
    Q_EMIT w->cmbDocumentType->activated(i);
    EXPECT_EQ(w->editeur->reDocument->toPlainText(), QStringLiteral("Cher parent de [Prenom]"));
    // With a stored model loaded, saving it as a model is closed; the blank entry opened it again
    // above.
    EXPECT_FALSE(w->cbEnregistrerModele->isEnabled());
    // Annulé, a model written stays; nothing else was.
    w->reject();
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS")).toInt(), 0);
}

} // namespace
