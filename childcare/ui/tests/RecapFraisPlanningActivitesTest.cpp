// The organiser's follow-up of his outings, the fees made from accepted
// outings and the planning of the coming ones, on a small school of 2024
// with the clock on Wednesday 15 January 2025.

#include "childcare/ChildcareSchema.h"
#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "childcare/ui/Frm_ActiviePedagogiquePlanning.h"
#include "childcare/ui/Frm_FraisActivite.h"
#include "childcare/ui/Frm_RecapitulatifActiviteProf.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/PrintWindows.h"
#include "documents/ui/TRapport.h"
#include "documents/ui/Wiz_Print.h"
#include "fees/FeesSchema.h"
#include "model/school/Class_User.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Being the first base of RfpDb, this runs its constructor ahead of the test class, of the
// fixture's members and of the fixture's constructor body. The tables are therefore registered by
// the time TestDataModule is created. The fixture is built anew for each test, so the four
// registrations are repeated for each test too.
struct RfpSchemas
{
    RfpSchemas()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        RegisterChildcareSchema();
    }
};

// The school year carries the number of its first calendar year, so the outings of January to
// March 2025 still belong to 2024.
constexpr int kYear = 2024;
// The year defaults to 2025 because the outings fall in the second half of the school year:
// Jour(3, 12) is 12 March 2025.
TDateTime Jour(int m, int d, int y = 2025)
{
    return TDateTime::EncodeDate(y, m, d);
}
TDateTime Heure(int h, int m)
{
    return TDateTime::EncodeTime(h, m, 0);
}
// Raw currency values count ten-thousandths, so Euros(10) is built from 100000. The amount is
// widened to 64 bits before the multiplication, which keeps large values from overflowing an int.
Currency Euros(int e)
{
    return Currency::FromRaw(std::int64_t(e) * 10000);
}

// An outing as the tests describe it.
struct RfpActivite
{
    // The tests fill this structure by position, so the order of the fields is part of its use:
    // inserting or moving one silently shifts the values of the calls below. An empty pair of
    // braces in a call leaves that date unset.
    QString nom;
    TDateTime demande, acceptation, impression;
    bool refus = false;
    // The default departure lies after the fixed clock date, so an accepted outing counts as a
    // coming one unless a test gives another day.
    TDateTime depart = Jour(3, 12);
    // Left unset for a one-day outing; a later day gives the two-day form in the planning.
    TDateTime retour;
    int organisateur = 0; // a teacher; 0 for a user
    int cout = 10;
    // Zero means not yet billed; a test gives another number to have the outing treated as billed
    // without creating a fee.
    int fraisId = 0;
    // Used when organisateur is 0. The default equals the code of the fixture's user, so a plain
    // outing appears in that user's follow-up.
    QString code = QStringLiteral("SECR");
};

// Each test starts with its own database, school and user, and with the clock stopped. The
// constructor changes globals that outlive the test, so whatever it or a test body sets there has
// to be undone in the destructor.
class RfpDb : private RfpSchemas, public ::testing::Test
{
protected:
    RfpDb()
    {
        // The globals are copied before anything below can change them; the destructor puts these
        // copies back.
        savedParams = GlobalParams;
        savedUser = CurrentUser;
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({12, 0, kYear});
        // The clock stops at 10:00 on 15 January 2025, which decides what the planning takes as
        // coming: an outing of the 15th is in, one of the 14th is out.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        GlobalParams.PRJ_ACTIVI = true;
        CurrentUser = UtilisateurTousDroits();
        y = NouvelleAnnee();
        // Not every pupil of the fixture need be known to the loaded year, so the ids are filtered
        // through it and the first three found are kept. The tests index eleves[0] and eleves[1]
        // without checking, so at least two must pass.
        for (int id : school.studentIds)
            if (y->GetEleveById(id) && eleves.size() < 3)
                eleves.append(id);
        prof = school.teacherIds.value(0);
        utilisateur.USER_CODE = QStringLiteral("SECR");
        utilisateur.NOM = QStringLiteral("Lambert");
        utilisateur.PRENOM = QStringLiteral("Anne");
        // The same user exists twice: in memory for the follow-up window, which receives a pointer
        // to it, and as a row for the planning, which has just the code and must find the name.
        // Both need the same code and names.
        DataModule1->DBItm->Execute(
            QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM) VALUES ('SECR', 'Lambert', 'Anne')"));
    }
    // The tests leave their wizard and preview hooks installed, and those lambdas capture locals
    // of the test body by reference. Clearing them here keeps a later test from calling into
    // variables that are gone. The year is released while the changed globals are still in force.
    ~RfpDb() override
    {
        TFrmRecapitulatifActiviteProf::SetLanceAssistant(nullptr);
        SetReportPreviewHandler(nullptr);
        y.reset();
        CurrentUser = savedUser;
        GlobalParams = savedParams;
        Clock::Reset();
    }

    // Builds a separate year object on each call. Tests that store outings and then want a year
    // created after them replace y with a new one before handing it to a window.
    static std::unique_ptr<TEcole> NouvelleAnnee()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }

    // Stores one outing through a list of its own and returns the id it has after saving. The
    // windows under test must load it from the database, since no object is shared with them.
    int Activite(const RfpActivite &d)
    {
        TAllActivite liste(kYear);
        auto *a = new TActivite;
        a->NOM_ACTIVITE = d.nom;
        a->ANNEE_ACTIVITE = kYear;
        a->DATE_DEPART = d.depart;
        // The hours are the same for all outings, which is why the planning tests expect 08:30 and
        // 16:00 everywhere.
        a->HEURE_DEPART = Heure(8, 30);
        a->DATE_RETOUR = d.retour;
        a->HEURE_RETOUR = Heure(16, 0);
        a->LIEU_DEPART = a->LIEU_RETOUR = QStringLiteral("L'école");
        a->DATE_DEMANDE = d.demande;
        a->DATE_ACCEPTATION = d.acceptation;
        a->IMPRESSION_DATE = d.impression;
        a->FLG_REFUS = d.refus;
        a->COUT_SANS_AMICALE = Euros(d.cout);
        a->FRAIS_ID = d.fraisId;
        a->ENCADREMENT[0] = QStringLiteral("M. Dubois");
        // The organiser is stored either as a teacher id or as a user code, not both. With
        // organisateur 0 and code SECR the id is left alone and the code is written.
        if (d.organisateur > 0)
            a->ORGANISATEUR_ID = d.organisateur;
        else
            a->ORGANISATEUR_CODE = d.code;
        liste.Add(a);
        // A fatal assertion cannot be used in a function that returns a value, so a failed save is
        // recorded and the test goes on.
        EXPECT_TRUE(liste.Save());
        // The id is read while the list that was given the outing is still alive.
        return a->Id;
    }
    // Links a pupil to an outing. With etude true the pupil stays at school in study: he is still
    // a row of ACTIVITE_ELEVE, but the planning lists him apart and leaves him out of the
    // participants.
    static void Participe(int activite, int eleve, bool etude = false)
    {
        TAllActiviteEleve liste(kYear);
        auto *p = new TActiviteEleve;
        p->ACTIVITE_ID = activite;
        p->ELEVE_ID = eleve;
        p->FLG_ETUDE = etude;
        liste.Add(p);
        EXPECT_TRUE(liste.Save());
    }
    // Takes the first value of the query's result as a number, so the statement should select a
    // single count or id.
    static int Nombre(const QString &sql) { return FirstValue(sql).toInt(); }

    // Declared first among the members, so it is destroyed last: the database outlives the year
    // and the other members.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    TUser savedUser;
    // The windows receive this as a bare pointer. A test that replaces it must do so before
    // creating the window that will use it.
    std::unique_ptr<TEcole> y;
    QList<int> eleves;
    int prof = 0;
    TQuioUser utilisateur;
};

// Joins the texts of a row from column debut to the last, so a comparison also fails when the tree
// gains or loses a column.
QStringList Ligne(const QTreeWidgetItem *item, int debut = 0)
{
    QStringList l;
    for (int c = debut; c < item->columnCount(); ++c)
        l << item->text(c);
    return l;
}

// ---- Follow-up --------------------------------------------------------------

const TDateTime kDemande = Jour(1, 6);
// Both dates precede the fixed clock date, with the acceptance two days after the request. The
// state of an outing follows from which of its dates are set and from the refusal flag.
const TDateTime kAcceptation = Jour(1, 8);

// Each state writes its request-date cell, status and picture; a teacher
// sees only his outings, a user only those with his code.
TEST_F(RfpDb, SuiviEtatsDesDemandes)
{
    // Without a request date the outing is still being created, and the date cell shows that text
    // instead of a date.
    Activite({QStringLiteral("Création")});
    Activite({QStringLiteral("Traitement"), kDemande});
    Activite({QStringLiteral("Acceptée"), kDemande, kAcceptation});
    Activite({QStringLiteral("Refusée"), kDemande, {}, {}, true});
    Activite({QStringLiteral("Imprimée"), kDemande, kAcceptation, Jour(1, 9)});
    // The last value makes the teacher the organiser, so this sixth outing must be missing from
    // the user's list and be the single row of the teacher's.
    Activite({QStringLiteral("Du professeur"), kDemande, {}, {}, false, Jour(3, 12), {}, prof});

    TFrmRecapitulatifActiviteProf f;
    // The window is opened either for a user, with teacher 0 and a pointer, or for a teacher, with
    // his id and a null user.
    f.InitActivites(y.get(), 0, &utilisateur);
    f.ChargerActivites();
    const QString dd = FormatDateShort(kDemande);
    const QList<QStringList> attendus = {
        {QStringLiteral("Création"), QStringLiteral("En création"), QString()},
        {QStringLiteral("Traitement"), dd, QStringLiteral("En traitement")},
        {QStringLiteral("Acceptée"), dd, QStringLiteral("Accepté")},
        {QStringLiteral("Refusée"), dd, QStringLiteral("Refusé")},
        {QStringLiteral("Imprimée"), dd, QStringLiteral("Imprimé")},
    };
    // Pictures in the order of the expected rows, which is not numeric: creation 0, waiting 3,
    // accepted 1, refused 2, printed 4.
    const QList<int> images = {0, 3, 1, 2, 4};
    // A fatal check, because the loop reads rows by index and a shorter list would give null
    // items.
    ASSERT_EQ(f.tvActivites->topLevelItemCount(), attendus.size());
    for (int i = 0; i < attendus.size(); ++i) {
        EXPECT_EQ(Ligne(f.tvActivites->topLevelItem(i)), attendus[i]);
        EXPECT_EQ(f.ImageDeLigne(i), images[i]) << i;
    }

    TFrmRecapitulatifActiviteProf g;
    g.InitActivites(y.get(), prof, nullptr);
    g.ChargerActivites();
    ASSERT_EQ(g.tvActivites->topLevelItemCount(), 1);
    EXPECT_EQ(g.tvActivites->topLevelItem(0)->text(0), QStringLiteral("Du professeur"));
}

// Waiting, accepted and printed outings can be neither modified nor
// deleted, with the first message; without a selection the user is asked to
// choose; nothing is written and the wizard is not opened.
TEST_F(RfpDb, SuiviRefusDeModifierEtSupprimer)
{
    const int traitement = Activite({QStringLiteral("Traitement"), kDemande});
    const int acceptee = Activite({QStringLiteral("Acceptée"), kDemande, kAcceptation});
    const int imprimee = Activite({QStringLiteral("Imprimée"), kDemande, kAcceptation, Jour(1, 9)});
    int lancements = 0;
    // Replaces the wizard by a counter. The comma expression raises the count and then returns 0,
    // so a launch made by mistake opens no dialog and still shows in the final check.
    TFrmRecapitulatifActiviteProf::SetLanceAssistant(
        [&](TEcole *, TActivite *, int, bool, TQuioUser *) { return ++lancements, 0; });
    TFrmRecapitulatifActiviteProf f;
    f.InitActivites(y.get(), 0, &utilisateur);
    f.ChargerActivites();

    struct Cas
    {
        // An id of 0 stands for the case without a selection.
        int activite;
        void (TFrmRecapitulatifActiviteProf::*action)();
        QString message;
    };
    const QString modifier =
        QStringLiteral("Vous ne pouvez plus modifier une demande en cours de validation.");
    const QString supprimer =
        QStringLiteral("Vous ne pouvez plus supprimer une activité en cours de validation.");
    const QList<Cas> cas = {
        {traitement, &TFrmRecapitulatifActiviteProf::btnModifierClick, modifier},
        {acceptee, &TFrmRecapitulatifActiviteProf::btnModifierClick, modifier},
        {imprimee, &TFrmRecapitulatifActiviteProf::btnModifierClick, modifier},
        {traitement, &TFrmRecapitulatifActiviteProf::btnSupprimerClick, supprimer},
        {acceptee, &TFrmRecapitulatifActiviteProf::btnSupprimerClick, supprimer},
        {imprimee, &TFrmRecapitulatifActiviteProf::btnSupprimerClick, supprimer},
        {0, &TFrmRecapitulatifActiviteProf::btnModifierClick,
         QStringLiteral("Veuillez sélectionner une activité dans la liste")},
        {0, &TFrmRecapitulatifActiviteProf::btnSupprimerClick,
         QStringLiteral("Veuillez sélectionner une activité dans la liste")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.message.toStdString());
        if (c.activite)
            ASSERT_TRUE(f.SelectionneActivite(c.activite));
        else
            f.tvActivites->setCurrentItem(nullptr);
        // A new responder for each case keeps the count of boxes at one per click; a responder
        // shared by the loop would add them up.
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        (f.*c.action)();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, c.message);
    }
    EXPECT_EQ(lancements, 0);
    // The three outings are still there after three refused deletions and one deletion without a
    // selection.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE")), 3);
}

// A refused outing is deleted with its pupils once the warning is answered
// yes; answered no, nothing goes.
TEST_F(RfpDb, SuiviSuppressionDUneRefusee)
{
    const int refusee = Activite({QStringLiteral("Refusée"), kDemande, {}, {}, true});
    const int autre = Activite({QStringLiteral("Création")});
    // Three links in all: two on the refused outing, one of them in study, and one on the other
    // outing. The same pupil is on both, so deleting by pupil instead of by outing would show in
    // the counts.
    Participe(refusee, eleves[0]);
    Participe(refusee, eleves[1], true);
    Participe(autre, eleves[0]);
    TFrmRecapitulatifActiviteProf f;
    f.InitActivites(y.get(), 0, &utilisateur);
    f.ChargerActivites();

    ASSERT_TRUE(f.SelectionneActivite(refusee));
    {
        ScriptedMessageResponder boites({MessageAnswer::No});
        f.btnSupprimerClick();
        EXPECT_EQ(boites.Shown().value(0).text,
                  QStringLiteral("Voulez-vous supprimer définitivement cette activité ?"));
    }
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE_ELEVE")), 3);
    // The selection is made again so that the second click does not depend on what the refusal
    // left selected.
    ASSERT_TRUE(f.SelectionneActivite(refusee));
    {
        ScriptedMessageResponder boites({MessageAnswer::Yes});
        f.btnSupprimerClick();
    }
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE")), 1);
    // Of the three links the two of the refused outing are gone, and the link of the other outing
    // remains.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE_ELEVE")), 1);
    ASSERT_EQ(f.tvActivites->topLevelItemCount(), 1);
    EXPECT_EQ(f.tvActivites->topLevelItem(0)->text(0), QStringLiteral("Création"));
}

// The wizard's new outing is listed and selected with its summary; a refused
// one opens the wizard on itself; 6060 rebuilds the list from the database.
TEST_F(RfpDb, SuiviAjoutModificationEt6060)
{
    const int refusee = Activite({QStringLiteral("Refusée"), kDemande, {}, {}, true});
    // One pair per launch: the id of the outing given to the wizard, or 0 for none, and the flag
    // that forces a new one.
    QList<std::tuple<int, bool>> appels;
    int nouvelle = 0;
    // Stands in for the wizard. Given no outing it stores one, as a completed wizard would, and
    // returns its id; given one it returns that id unchanged. The window has to find the returned
    // id in its reloaded list to select it.
    TFrmRecapitulatifActiviteProf::SetLanceAssistant(
        [&](TEcole *, TActivite *a, int, bool forceNouveau, TQuioUser *u) {
            EXPECT_EQ(u ? u->USER_CODE : QString(), QStringLiteral("SECR"));
            appels.append({a ? a->Id : 0, forceNouveau});
            if (!a)
                nouvelle = Activite({QStringLiteral("Nouvelle")});
            return a ? a->Id : nouvelle;
        });
    TFrmRecapitulatifActiviteProf f;
    f.InitActivites(y.get(), 0, &utilisateur);
    f.ChargerActivites();

    f.btnAjouterClick();
    EXPECT_EQ(f.ActiviteSelectionnee(), nouvelle);
    ASSERT_FALSE(f.Resume().isEmpty());
    EXPECT_TRUE(std::any_of(f.Resume().begin(), f.Resume().end(), [](const TLigneResume &l) {
        return l.Texte == QStringLiteral("Activité proposée : Nouvelle");
    }));
    ASSERT_TRUE(f.SelectionneActivite(refusee));
    f.btnModifierClick();
    // Adding launches with no outing and the flag set; modifying passes the selected outing with
    // the flag clear.
    EXPECT_EQ(appels, (QList<std::tuple<int, bool>>{{0, true}, {refusee, false}}));
    EXPECT_EQ(f.ActiviteSelectionnee(), refusee);

    // Stored behind the window's back, as another workstation would do. The list therefore stays
    // at two rows until the message arrives.
    Activite({QStringLiteral("Autre poste")});
    EXPECT_EQ(f.tvActivites->topLevelItemCount(), 2);
    TWindowMessage m(MSG_FENETRE_6060);
    // sendEvent delivers the message before returning, so the reloaded list can be checked on the
    // next line without running an event loop.
    QCoreApplication::sendEvent(&f, &m);
    EXPECT_EQ(f.tvActivites->topLevelItemCount(), 3);
}

// The request prints only while waiting, the notice and the attendance list
// only once accepted.
TEST_F(RfpDb, SuiviImpressionsRefusees)
{
    const int creation = Activite({QStringLiteral("Création")});
    const int traitement = Activite({QStringLiteral("Traitement"), kDemande});
    TFrmRecapitulatifActiviteProf f;
    f.InitActivites(y.get(), 0, &utilisateur);
    f.ChargerActivites();
    struct Cas
    {
        // The report number follows the order of the documents: 0 the request, 1 the notice to
        // parents, 2 the attendance list.
        int activite, rapport;
        // Just the start of the message is compared. The text holds accented letters, hence the
        // conversion from UTF-8 below.
        const char *debut;
    };
    const QList<Cas> cas = {
        {creation, 0, "Vous ne pouvez imprimer une demande que lorsque"},
        {traitement, 1, "Vous ne pouvez imprimer un avis aux parents que lorsque"},
        {traitement, 2, "Vous ne pouvez imprimer la liste des présences que lorsque"},
    };
    for (const Cas &c : cas) {
        ASSERT_TRUE(f.SelectionneActivite(c.activite));
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        f.Imprime(c.rapport);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown()[0].text.startsWith(QString::fromUtf8(c.debut))) << c.debut;
    }
}

// The print wizard offers the three documents of the selected outing and is
// closed once one has printed; a refused document leaves it open for
// another choice; without a selection nothing is offered.
TEST_F(RfpDb, SuiviFermeLAssistantDImpressionApresImpression)
{
    const int traitement = Activite({QStringLiteral("Traitement"), kDemande});
    const int creation = Activite({QStringLiteral("Création")});
    // Installing the print windows changes the global shell hooks, so a copy is kept and put back
    // at the end, once the inner block has destroyed the main window.
    const TShellHooks avant = ShellHooks();
    InstallPrintWindows();
    {
        std::unique_ptr<TFrmMain> main =
            OuvreSessionPrincipale(QStringLiteral("DIRE"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Activité")));
        // The wizard is shared and reached through WizPrint, so it must exist before the year is
        // given to it.
        ASSERT_NE(WizPrint(), nullptr);
        WizPrint()->SetEcole(y.get());
        int apercus = 0;
        // Counts the previews and returns true without showing anything.
        SetReportPreviewHandler([&](TReportDocument &) { return ++apercus, true; });
        TFrmRecapitulatifActiviteProf f;
        f.InitActivites(y.get(), 0, &utilisateur);
        f.show();
        f.ChargerActivites();

        struct Tour
        {
            QStringList rapports;
            bool ouvertApres = false;
        };
        QList<Tour> tours;
        // Called in place of the modal loop. It notes the choices offered, presses Next on the one
        // already selected, and records whether the dialog is still visible, which tells a
        // completed print from a refused one.
        ScopedModalHandler assistant([&](QDialog &d) {
            auto &w = static_cast<TWizPrint &>(d);
            Tour t;
            for (const QRadioButton *r : w.ScrollBox1->findChildren<QRadioButton *>())
                t.rapports << r->text();
            w.btnNext->click();
            t.ouvertApres = d.isVisible();
            tours << t;
            return d.result();
        });
        // Sends the print message straight to the follow-up window, which opens the wizard and
        // returns once the handler above has finished.
        auto demande = [&] {
            TWindowMessage m(MSG_IMPRESSION);
            QCoreApplication::sendEvent(&f, &m);
        };

        ASSERT_TRUE(f.SelectionneActivite(traitement));
        demande();
        ASSERT_EQ(tours.size(), 1);
        EXPECT_EQ(tours[0].rapports,
                  (QStringList{QStringLiteral("Demande d'organisation d'activité scolaire"),
                               QStringLiteral("Avis d’activité scolaire à destination des parents"),
                               QStringLiteral("Liste de présences à l'activité")}));
        // The waiting outing allows the request to be printed: one preview, and the wizard closes.
        EXPECT_EQ(apercus, 1);
        EXPECT_FALSE(tours[0].ouvertApres);

        ASSERT_TRUE(f.SelectionneActivite(creation));
        {
            ScriptedMessageResponder boites({MessageAnswer::Ok});
            demande();
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_TRUE(boites.Shown()[0].text.startsWith(
                QStringLiteral("Vous ne pouvez imprimer une demande que lorsque")));
        }
        // The wizard did open for the outing in creation, but the refusal leaves it visible and
        // the preview count stays at one.
        ASSERT_EQ(tours.size(), 2);
        EXPECT_TRUE(tours[1].ouvertApres);
        EXPECT_EQ(apercus, 1);

        f.tvActivites->setCurrentItem(nullptr);
        {
            ScriptedMessageResponder boites({MessageAnswer::Ok});
            demande();
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Veuillez sélectionner une activité."));
        }
        // Still two rounds: without a selection the message comes before the wizard is opened.
        EXPECT_EQ(tours.size(), 2);
    }
    ShellHooks() = avant;
}

// ---- Fees -------------------------------------------------------------------

// The two filter items choose the rows; a billed row shows the picture.
TEST_F(RfpDb, FraisFiltres)
{
    Activite({QStringLiteral("À facturer"), kDemande, kAcceptation});
    // A fee number of 55 is enough to mark the row as billed; no such fee is created.
    Activite({QStringLiteral("Facturée"), kDemande, kAcceptation, {}, false, Jour(3, 12), {}, 0, 10, 55});
    Activite({QStringLiteral("En attente"), kDemande});
    TFrmFraisActivite f;
    f.SetEcole(y.get());
    f.ChargerActivites();
    auto noms = [&] {
        QStringList l;
        for (int i = 0; i < f.tgDossiers->topLevelItemCount(); ++i)
            l << f.tgDossiers->topLevelItem(i)->text(2);
        return l;
    };
    // At opening the unbilled filter is on and the billed one off. Each click below flips one
    // filter: both on gives two rows, then billed alone gives one, then both off gives none. The
    // waiting outing is in none of them.
    EXPECT_EQ(noms(), QStringList{QStringLiteral("À facturer")});
    f.mnuDejaTraiteClick();
    EXPECT_EQ(noms(), (QStringList{QStringLiteral("À facturer"), QStringLiteral("Facturée")}));
    EXPECT_FALSE(f.LigneFacturee(0));
    EXPECT_TRUE(f.LigneFacturee(1));
    f.mnuATraiterClick();
    EXPECT_EQ(noms(), QStringList{QStringLiteral("Facturée")});
    f.mnuDejaTraiteClick();
    EXPECT_TRUE(noms().isEmpty());
}

// One row checked at a time by hand; with every row checked the creation
// asks once a row in order, bills, and stops at the first refusal; a billed
// row stops the walk with its message.
TEST_F(RfpDb, FraisUneLigneALaFois)
{
    const int a = Activite({QStringLiteral("Alpha"), kDemande, kAcceptation});
    const int b = Activite({QStringLiteral("Bêta"), kDemande, kAcceptation});
    Activite({QStringLiteral("Gamma"), kDemande, kAcceptation});
    Participe(a, eleves[0]);
    Participe(a, eleves[1]);
    TFrmFraisActivite f;
    f.SetEcole(y.get());
    f.ChargerActivites();
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        f.CreerFrais();
        EXPECT_EQ(boites.Shown().value(0).text, QStringLiteral("Veuillez cocher une activité."));
    }
    f.tgDossiers->topLevelItem(0)->setCheckState(0, Qt::Checked);
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        // Checking the item from code still triggers the window's handler, so the box must have
        // its answer ready before this line.
        f.tgDossiers->topLevelItem(1)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(boites.Shown().value(0).text,
                  QStringLiteral("Vous ne pouvez sélectionner qu'une seule activité à la fois"));
    }
    // The handler takes the second check back and leaves one row checked.
    EXPECT_EQ(f.tgDossiers->topLevelItem(1)->checkState(0), Qt::Unchecked);

    // Select-all gets past the one-at-a-time rule and is how several rows come to be checked
    // together.
    f.btnSelectAllClick();
    {
        // Alpha: yes, no print; Bêta: no, the walk stops before Gamma.
        ScriptedMessageResponder boites({MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::No});
        f.CreerFrais();
        ASSERT_EQ(boites.Shown().size(), 3);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral("Confirmez-vous la création d'un frais pour l'activité : Alpha ?"));
        EXPECT_EQ(
            boites.Shown()[1].text,
            QStringLiteral("Les frais ont été créés.\r\nVoulez-vous imprimer les documents de paiements ?"));
        EXPECT_EQ(boites.Shown()[2].text,
                  QStringLiteral("Confirmez-vous la création d'un frais pour l'activité : Bêta ?"));
    }
    EXPECT_TRUE(f.LigneFacturee(0));
    EXPECT_GT(Nombre(QStringLiteral("SELECT FRAIS_ID FROM ACTIVITE WHERE ACTIVITE_ID = %1").arg(a)), 0);
    // Answering no to Bêta leaves it unbilled, while the fee already made for Alpha stays.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT FRAIS_ID FROM ACTIVITE WHERE ACTIVITE_ID = %1").arg(b)), 0);
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        // The rows are still checked, so the second walk meets Alpha first, finds it billed and
        // stops there. One box is shown, and Bêta is not asked about again.
        f.CreerFrais();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral("L'activité cochée a déjà créée en tant que frais."));
    }
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE LIBELLE = 'Alpha'")), 1);
}

// Answered yes, the new fee's payment letters of its participants go to the
// preview.
TEST_F(RfpDb, FraisImpressionDesDocuments)
{
    const int a = Activite({QStringLiteral("Alpha"), kDemande, kAcceptation});
    Participe(a, eleves[0]);
    Participe(a, eleves[1]);
    int apercus = 0;
    // The handler lays out the report itself, so the test also covers its data: an error or an
    // empty result fails here and not merely in the count.
    SetReportPreviewHandler([&](TReportDocument &d) {
        ++apercus;
        EXPECT_TRUE(d.Prepare()) << d.ErrorText().toStdString();
        EXPECT_FALSE(d.Pages().empty());
        return true;
    });
    TFrmFraisActivite f;
    f.SetEcole(y.get());
    f.ChargerActivites();
    f.tgDossiers->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // The first yes confirms the fee, the second asks for the payment documents.
    ScriptedMessageResponder boites({MessageAnswer::Yes, MessageAnswer::Yes});
    f.CreerFrais();
    EXPECT_EQ(boites.Shown().size(), 2);
    // Two participants, yet a single preview: their letters form one report.
    EXPECT_EQ(apercus, 1);
}

// ---- Planning ---------------------------------------------------------------

// Accepted outings from today on, in departure order, one-day and two-day
// forms; the refused, the waiting and yesterday's are not planned.
TEST_F(RfpDb, PlanningLignes)
{
    // Stored before the museum outing although it leaves later, so the expected order can come
    // from the departure dates and not from the ids.
    const int deuxJours = Activite({QStringLiteral("Classes vertes"),
                                    kDemande,
                                    kAcceptation,
                                    {},
                                    false,
                                    Jour(3, 12),
                                    Jour(3, 13),
                                    prof});
    const int aujourdhui =
        Activite({QStringLiteral("Musée"), kDemande, kAcceptation, {}, false, Jour(1, 15)});
    // Accepted like the museum outing but one day earlier, this one checks the lower limit of the
    // planning.
    Activite({QStringLiteral("Hier"), kDemande, kAcceptation, {}, false, Jour(1, 14)});
    Activite({QStringLiteral("Refusée"), kDemande, {}, {}, true, Jour(2, 1)});
    Activite({QStringLiteral("En attente"), kDemande, {}, {}, false, Jour(2, 1)});
    Participe(deuxJours, eleves[0]);
    Participe(deuxJours, eleves[1], true);
    TFrmActiviePedagogiquePlanning f;
    f.SetEcole(y.get());
    f.ChargerPlanning();

    ASSERT_EQ(f.grdEvaluation->rowCount(), 2);
    EXPECT_EQ(f.ActiviteDeLigne(0), aujourdhui);
    EXPECT_EQ(f.ActiviteDeLigne(1), deuxJours);
    // A one-day outing shows its weekday and date on two lines; the two-day one below shows a
    // range without weekdays.
    EXPECT_EQ(f.grdEvaluation->item(0, 0)->text(), QStringLiteral("mercredi\n15 janvier"));
    EXPECT_EQ(f.grdEvaluation->item(0, 1)->text(), QStringLiteral("08:30 - 16:00"));
    // No pupil takes part in the museum outing, so its class cell is empty.
    EXPECT_EQ(f.grdEvaluation->item(0, 2)->text(), QString());
    EXPECT_EQ(f.grdEvaluation->item(1, 4)->text(), y->GetProfesseurs()->FindById(prof)->GetDisplayName());
    EXPECT_EQ(f.grdEvaluation->item(1, 0)->text(), QStringLiteral("Du 12 mars au 13 mars"));
    EXPECT_EQ(f.grdEvaluation->item(1, 1)->text(), QStringLiteral("Départ 08:30\nRetour 16:00"));
    EXPECT_EQ(f.grdEvaluation->item(1, 2)->text(), y->GetEleveById(eleves[0])->Classe->GetLibelle());
    EXPECT_EQ(f.grdEvaluation->item(1, 5)->text(), QStringLiteral("M. Dubois"));

    f.AfficherDetail(0);
    // Zero takes the singular in French, hence the same form for 0 and 1.
    EXPECT_EQ(f.lblEleveParticipants->text(), QStringLiteral("0 élève participant"));
    EXPECT_EQ(f.lblEleveEtude->text(), QStringLiteral("0 élève à l'étude"));
    f.AfficherDetail(1);
    EXPECT_EQ(f.lblTitre->text(), QStringLiteral("Classes vertes"));
    // Two pupils are linked, but the one in study is not counted here and appears in the study
    // list instead.
    EXPECT_EQ(f.lblEleveParticipants->text(), QStringLiteral("1 élève participant"));
    ASSERT_EQ(f.lvEtudes->topLevelItemCount(), 1);
    EXPECT_EQ(f.lvEtudes->topLevelItem(0)->text(2), y->GetEleveById(eleves[1])->GetNomPrenom());
}

// The organiser cell: a teacher's display name, a user's full name found by
// his code, nothing for an unknown code; a teacher gone from the year still
// gets a planned row.
TEST_F(RfpDb, PlanningOrganisateurs)
{
    struct Cas
    {
        int organisateur;
        QString code;
        QString attendu;
    };
    // The third case has small letters and a trailing space and must still find SECR. The last id
    // belongs to no teacher, so a fixed text takes the place of the name.
    const QList<Cas> cas = {
        {prof, QString(), y->GetProfesseurs()->FindById(prof)->GetDisplayName()},
        {0, QStringLiteral("SECR"), QStringLiteral("Lambert Anne")},
        {0, QStringLiteral("secr "), QStringLiteral("Lambert Anne")},
        {0, QStringLiteral("NONE"), QString()},
        {999999, QString(), QStringLiteral("Professeur supprimé")},
    };
    for (int i = 0; i < cas.size(); ++i) {
        RfpActivite d{QStringLiteral("Sortie %1").arg(i), kDemande, kAcceptation};
        // Departures run from 1 to 5 March, so the rows sorted by departure keep the order of the
        // cases and index i serves both.
        d.depart = Jour(3, 1 + i);
        d.organisateur = cas[i].organisateur;
        d.code = cas[i].code;
        Activite(d);
    }
    y = NouvelleAnnee();
    TFrmActiviePedagogiquePlanning f;
    f.SetEcole(y.get());
    f.ChargerPlanning();
    // An organiser who cannot be found empties or replaces the cell but does not remove the row.
    ASSERT_EQ(f.grdEvaluation->rowCount(), cas.size());
    for (int i = 0; i < cas.size(); ++i) {
        EXPECT_EQ(f.grdEvaluation->item(i, 3)->text(), QStringLiteral("Sortie %1").arg(i));
        EXPECT_EQ(f.grdEvaluation->item(i, 4)->text(), cas[i].attendu) << i;
    }
}

// Nothing planned: the single row says so; a period without outings prints
// nothing and says so; a period with one gives its node the cells shown.
TEST_F(RfpDb, PlanningVideEtImpression)
{
    {
        // Opened before any outing is stored; the notice row is not an outing, so its id is 0.
        TFrmActiviePedagogiquePlanning vide;
        vide.SetEcole(y.get());
        vide.ChargerPlanning();
        ASSERT_EQ(vide.grdEvaluation->rowCount(), 1);
        EXPECT_EQ(vide.grdEvaluation->item(0, 0)->text(), QStringLiteral("Aucune activité"));
        EXPECT_EQ(vide.grdEvaluation->item(0, 1)->text(), QStringLiteral("planifiée"));
        EXPECT_EQ(vide.ActiviteDeLigne(0), 0);
    }
    Activite({QStringLiteral("Musée"), kDemande, kAcceptation, {}, false, Jour(3, 12)});
    y = NouvelleAnnee();
    TFrmActiviePedagogiquePlanning f;
    f.SetEcole(y.get());
    f.ChargerPlanning();
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        // The period ends on 11 March, one day before the outing, which checks the upper limit.
        f.ImprimerPlanning(Jour(2, 1), Jour(3, 11));
        EXPECT_EQ(boites.Shown().value(0).text, QStringLiteral("Aucune information à imprimer"));
    }
    // Both limits are included: a period that starts and ends on 12 March still finds the outing
    // of that day. The report is prepared without a preview, so its tree can be examined.
    std::unique_ptr<TRapport2> r = f.PreparePlanning(Jour(3, 12), Jour(3, 12));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(r->Name(), QStringLiteral("Rapport1"));
    int apercus = 0;
    SetReportPreviewHandler([&](TReportDocument &d) {
        ++apercus;
        EXPECT_TRUE(d.Prepare()) << d.ErrorText().toStdString();
        return true;
    });
    // The same outing through the full print path, with all of March as the period: one preview,
    // whose report must also lay out without error.
    f.ImprimerPlanning(Jour(3, 1), Jour(3, 31));
    EXPECT_EQ(apercus, 1);
}

} // namespace
