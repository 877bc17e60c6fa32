// The first generation's synchronisation window on the fake platform, logged
// in on the Lumeval tab: its buttons by the parameters right, the fold
// button, the title; the report cards with the buttons held while the
// request waits, the received rows, the result panel and 6051; a points
// file chosen or not; the main window's command (past year refused, the
// technician's parameters button) and the closing question under WEB_VERS 0.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "internships/InternshipsSchema.h"
#include "meals/MealsSchema.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"
#include "platformsync/BulletinsWeb.h"
#include "platformsync/PlatformSyncSchema.h"
#include "platformsync/SynchronisationWeb.h"
#include "platformsync/tests/SynchroFixture.h"
#include "platformsync/tests/fakeplatform/FakePlatform.h"
#include "platformsync/ui/Frm_SynchronisationWeb.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using fakeplatform::Statut;
using synchrotest::Param;

// The platform's steps and the report cards they write into.
const int kSwfDroits = (1 << ModuleDroit::Lumeval) | (1 << ModuleDroit::Bulletins);

// Three grades for pupils whom the school does not have, so that each row ends as an unknown
// pupil. The second one has a decimal comma. record_count must agree with the number of rows, and
// PointsAvecEleveConnu changes both together.
const QByteArray kSwfPoints =
    "<points record_count=\"3\">\n"
    "<p eleve=\"990001\" periode=\"1\" matiere=\"1\" cote=\"12\" comport=\"\" rem=\"\" "
    "d_cote=\"2024-10-01 10:00:00\" cmt_cdc=\"\" />\n"
    "<p eleve=\"990002\" periode=\"1\" matiere=\"1\" cote=\"15,5\" comport=\"B\" "
    "rem=\"Bon travail\" d_cote=\"2024-10-01 10:00:00\" cmt_cdc=\"\" />\n"
    "<p eleve=\"990003\" periode=\"2\" matiere=\"1\" cote=\"9\" comport=\"\" "
    "rem=\"A revoir\" d_cote=\"2024-10-02 11:00:00\" cmt_cdc=\"\" />\n"
    "</points>\n";

// The model's number, shared by the rows inserted in SwfCarteUneMatiere and by the fixture, which
// looks the model up again to make the card.
constexpr int kSwfModele = 9311;

// The pupil who has a card, with the class and grid codes that together say which card it is.
struct SwfEleveCarte
{
    int eleveId = 0;
    QString classe, grille;
};

// Runs one statement on the test database. The optional callback binds the parameters, after the
// text is set and before execution; without it the statement goes as it stands.
void SwfSql(const QString &sql, const std::function<void(TQuery &)> &parametres = {})
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    if (parametres)
        parametres(q);
    q.ExecSQL();
}

// The first present pupil of a general class, his grid given a report card
// of three periods and one subject (9401).
SwfEleveCarte SwfCarteUneMatiere()
{
    SwfEleveCarte e;
    // MIN makes the choice the same on each run. Without a matching pupil the value would turn
    // into 0, and the class and grid read below would be empty.
    e.eleveId = FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024 AND "
                                          "DATE_SORTIE IS NULL AND CLASSE_CODE LIKE '%G'"))
                    .toInt();
    // The class and the grid are read with the same condition, so both belong to the same
    // enrolment of 2024.
    const QString etude =
        QStringLiteral(" FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = 2024").arg(e.eleveId);
    e.classe = FirstValue(QStringLiteral("SELECT CLASSE_CODE") + etude).toString();
    e.grille = FirstValue(QStringLiteral("SELECT GRILLE_CODE") + etude).toString();
    SwfSql(QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL, TYPE_ENSEIGNEMENT) "
                          "VALUES (%1, 'Modèle', 0, 1)")
               .arg(kSwfModele));
    const QList<std::pair<QDate, QDate>> periodes = {{QDate(2024, 9, 1), QDate(2024, 12, 20)},
                                                     {QDate(2025, 1, 6), QDate(2025, 3, 31)},
                                                     {QDate(2025, 4, 15), QDate(2025, 6, 30)}};
    // Periods are numbered from 1 and the list from 0, hence n - 1. arg replaces both places
    // marked %2: for n = 2 the row gets number 2 and the label P2, with the dates from 6 January
    // to 31 March 2025.
    for (int n = 1; n <= 3; ++n)
        SwfSql(
            QStringLiteral("INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, "
                           "COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, TYPE_PERIODE, "
                           "FLG_PARENT) VALUES (%1, %2, 'P%2', 20, 10, 1, :d, :f, '0', 1, 0)")
                .arg(kSwfModele)
                .arg(n),
            [&](TQuery &q) {
                // Dates are bound as parameters, which keeps the statement free of any date
                // format.
                q.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime::FromDate(periodes[n - 1].first));
                q.ParamByName(QStringLiteral("f")).SetAsDateTime(TDateTime::FromDate(periodes[n - 1].second));
            });
    SwfSql(
        QStringLiteral("INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, TYPE_SOUSMATIERE) "
                       "VALUES (9401, 'Mathématiques', '0', '0')"));
    // Ties subject 9401 to the pupil's own class and grid. It is the only subject given to them
    // here, which is why a row for 987654 finds no place on the card.
    SwfSql(QStringLiteral(
               "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
               "MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE) VALUES (5401, :c, :g, 2024, 9401, 1, "
               "'0', 2)"),
           [&](TQuery &q) {
               q.ParamByName(QStringLiteral("c")).SetAsString(e.classe);
               q.ParamByName(QStringLiteral("g")).SetAsString(e.grille);
           });
    return e;
}

// Counts the end-of-synchronisation messages from its creation to its destruction, so it must
// exist before the run under test.
class SwfCompteur6051 : public QObject
{
public:
    SwfCompteur6051() { RegisterMessageReceiver(this); }
    ~SwfCompteur6051() override { UnregisterMessageReceiver(this); }
    int n = 0;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == static_cast<QEvent::Type>(MSG_SYNCHRONISATION_TERMINEE))
            ++n;
    }
};

// Each test has a school on 2024 with one real report card, a fake platform that serves a points
// file, and a session opened on the platform's tab. The order counts: the card's rows need the
// pupils, the parameters need the platform's address, and the card itself is made through the
// session's school.
class SynchronisationWebFenetre : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_pki = new TestPki; }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }
    SynchronisationWebFenetre()
    {
        // The tests change the year, the version and the maintenance mode straight in this global;
        // the destructor brings the saved copy back.
        m_sauves = GlobalParams;
        RegisterDemoSchema();
        RegisterPlatformSyncSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        RegisterFeesSchema();
        RegisterDisciplineSchema();
        RegisterDocumentsSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        m_env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({12, 0, 2024});
        // Must follow BuildSchoolFixture, since it picks its pupil from the enrolments made there.
        m_premier = SwfCarteUneMatiere();
        // The school's key file is placed in the fixture's temporary folder, which is deleted with
        // the fixture; the destructor therefore clears the path first.
        Secrets::SetSchoolKeyFile(m_cles.filePath(QStringLiteral("quio-ecole.key")));
        Param(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        // Under version 0 the main window offers this command; the test of the command shows that
        // it disappears under version 1.
        Param(QStringLiteral("WEB_VERS"), QStringLiteral("0"));
        Param(QStringLiteral("SYNCH_PTS"), QStringLiteral("2024-09-01 08:00:00"));
        Param(QStringLiteral("SYNCH_COM"), QStringLiteral("0"));
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        m_plateforme = std::make_unique<fakeplatform::TFaussePlateforme>(*s_pki);
        m_plateforme->Annee(2024);
        m_plateforme->Chemin("/xml/import_url_handler.php", {200, Statut(200)});
        m_plateforme->Chemin("/api/private/statut-synchro.php", {200, Statut(200)});
        m_plateforme->Fichier(QStringLiteral("points.xml"), kSwfPoints);
        QSettings().setValue(QStringLiteral("Deploiement/AccesImportPlateforme"), QStringLiteral("k"));
        QSettings().setValue(QStringLiteral("Deploiement/UrlApiPlateforme"), m_plateforme->WebUrl());
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        DataModule1->LoadParameters();
        InstallPlatformSync();
        m_main = OuvreSessionPrincipale(QStringLiteral("DIRECTION"), kSwfDroits, ModuleDroit::Lumeval,
                                        QSize(1300, 700));
        TEcole *ecole = m_main->Ecole();
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        definitions->CreeDepuisModele(m_premier.classe, m_premier.grille,
                                      ecole->GetModelesBulletins()->FindById(kSwfModele));
        // EXPECT and not ASSERT, because the fatal form returns from the function and does not
        // compile in a constructor.
        EXPECT_TRUE(definitions->Save());
    }
    ~SynchronisationWebFenetre() override
    {
        // The window goes before the platform and the database it works with, and the settings and
        // key path are cleared so that the next test does not inherit them.
        m_main.reset();
        m_plateforme.reset();
        QSettings().remove(QStringLiteral("Deploiement"));
        Secrets::SetSchoolKeyFile(QString());
        GlobalParams = m_sauves;
        m_env.reset();
    }
    std::unique_ptr<TFrmSynchronisationWeb> Fenetre(bool parametresPermis)
    {
        // The flag decides which of the two main buttons is usable: true gives the parameters,
        // false the report cards.
        auto f = std::make_unique<TFrmSynchronisationWeb>(m_main.get());
        f->Initialise(m_main->Ecole(), nullptr, parametresPermis);
        f->show();
        return f;
    }
    QStringList TablesRecues() const
    {
        QStringList out;
        for (const auto &r : m_plateforme->Televersements()) {
            // The opening tag is 12 characters long. In "<table_name>points</table_name>" i is 0
            // and the closing tag starts at 18, so 18 - 0 - 12 = 6 characters give "points". A
            // body without the tag is listed as compressed.
            const int i = r.Corps.indexOf("<table_name>");
            out << (i < 0 ? QStringLiteral("(compressé)")
                          : QString::fromLatin1(
                                r.Corps.mid(i + 12, r.Corps.indexOf("</table_name>") - i - 12)));
        }
        return out;
    }

    // The platform's file with three more rows of a known pupil: a grade
    // taken, a period his card has not, a subject it has not.
    QByteArray PointsAvecEleveConnu() const
    {
        const QByteArray id = QByteArray::number(m_premier.eleveId);
        // The card is made during the run: only a grade dated after it is taken.
        const QByteArray demain = QDateTime::currentDateTime()
                                      .addDays(1)
                                      .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                      .toLatin1();
        // The return type is written out so that a finished QByteArray leaves the lambda; with
        // Qt's string builder switched on, an automatic type could keep references to values that
        // no longer exist.
        const auto ligne = [&](const char *periode, const char *matiere, const char *cote) -> QByteArray {
            return "<p eleve=\"" + id + "\" periode=\"" + periode + "\" matiere=\"" + matiere + "\" cote=\"" +
                   cote + "\" comport=\"\" rem=\"\" d_cote=\"" + demain + "\" cmt_cdc=\"\" />\n";
        };
        QByteArray p = kSwfPoints;
        // The announced count has to follow the three added rows: 3 + 3 = 6.
        p.replace("record_count=\"3\"", "record_count=\"6\"");
        // The order fixes the ranks in the window's list: the grade that is taken comes at 3, the
        // unknown period 9 at 4 and the unknown subject 987654 at 5.
        const QByteArray fin =
            ligne("1", "9401", "14") + ligne("9", "9401", "11") + ligne("1", "987654", "16") + "</points>";
        // The closing tag is replaced by the new rows followed by the same tag, so the text
        // remains well formed.
        p.replace(QByteArrayLiteral("</points>"), fin);
        return p;
    }

    static TestPki *s_pki;
    SwfEleveCarte m_premier;
    TQuioGlobalParams m_sauves;
    std::unique_ptr<TestDataModule> m_env;
    QTemporaryDir m_cles;
    std::unique_ptr<fakeplatform::TFaussePlateforme> m_plateforme;
    std::unique_ptr<TFrmMain> m_main;
};

TestPki *SynchronisationWebFenetre::s_pki = nullptr;

// The two main buttons exclude each other according to the flag. The second part checks the texts,
// the seven columns and the three heights on a window opened for the report cards.
TEST_F(SynchronisationWebFenetre, TheButtonsFollowTheParametersRightAndTheWindowFolds)
{
    for (const bool permis : {true, false}) {
        auto f = Fenetre(permis);
        EXPECT_EQ(f->btnSynchroParam->isEnabled(), permis);
        EXPECT_EQ(f->btnSynchroBulletin->isEnabled(), !permis);
        EXPECT_EQ(f->windowTitle(),
                  QStringLiteral("Synchronisation Quio <-> Lumeval (") + m_plateforme->WebUrl() + ")");
    }
    auto f = Fenetre(false);
    EXPECT_EQ(f->btnSynchroBulletin->text(),
              QStringLiteral("Synchroniser les bulletins entre Quio et  \"Lumeval\""));
    EXPECT_EQ(f->btnSynchroParam->text(), QStringLiteral("Envoyer les paramètres d'Quio vers \"Lumeval\""));
    EXPECT_EQ(f->Intgrerunfichierdepoints1->text(), QStringLiteral("Intégrer un fichier de points"));
    // Fatal, because the lines that follow read columns 5 and 6.
    ASSERT_EQ(f->ListView1->columnCount(), 7);
    EXPECT_EQ(f->ListView1->headerItem()->text(6), QStringLiteral("Conseil de classe"));
    EXPECT_EQ(f->ListView1->columnWidth(5), 310);
    EXPECT_FALSE(f->PanTraitement->isVisible());

    // The window opens folded, so three clicks give open, folded and open again.
    for (const int hauteur : {535, 247, 535}) {
        f->btnInfo->click();
        EXPECT_EQ(f->height(), hauteur);
    }
}

TEST_F(SynchronisationWebFenetre, TheReportCardsHoldTheButtonsThenShowTheRowsAndTheResult)
{
    SwfCompteur6051 messages;
    // Takes the place of the three-row file served by the fixture, before the run downloads it.
    m_plateforme->Fichier(QStringLiteral("points.xml"), PointsAvecEleveConnu());
    auto f = Fenetre(false);
    // The upload waits: the window repaints and its buttons are held.
    m_plateforme->Chemin("/xml/upload_handler.php", {200, {}, 400});
    // Both start at true, and only the timer below can make them false. If the window did not
    // process events during the request, they would still be true after the click and the checks
    // would fail.
    bool panneauPendant = true, infoPendant = true;
    // Fires at 150 ms, while the upload answer is held back by 400, so it sees the buttons in the
    // middle of the run. The window as context drops the timer if the window goes first.
    QTimer::singleShot(150, f.get(), [&] {
        panneauPendant = f->PanBouton->isEnabled();
        infoPendant = f->btnInfo->isEnabled();
    });
    ScriptedMessageResponder aucune;
    f->btnSynchroBulletin->click();
    EXPECT_TRUE(aucune.Shown().isEmpty());
    EXPECT_FALSE(panneauPendant);
    EXPECT_FALSE(infoPendant);
    EXPECT_TRUE(f->PanBouton->isEnabled());
    EXPECT_TRUE(f->btnInfo->isEnabled());

    // Three rows of unknown pupils and three of the known one. Fatal, since the rows are then read
    // by rank.
    ASSERT_EQ(f->ListView1->topLevelItemCount(), 6);
    struct Ligne
    {
        int rang, etat;
        QString remarque;
    };
    for (const Ligne &l :
         std::vector<Ligne>{{3, EtatBulletinWeb::Pris, QString()},
                            {4, EtatBulletinWeb::Inconnu, QStringLiteral("Periode inconnue: 9")},
                            {5, EtatBulletinWeb::SansLigne, QString()}}) {
        const QTreeWidgetItem *item = f->ListView1->topLevelItem(l.rang);
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), l.etat) << l.rang;
        EXPECT_EQ(item->text(5), l.remarque) << l.rang;
    }
    EXPECT_EQ(f->ListView1->topLevelItem(4)->text(1), QString::number(m_premier.eleveId));
    // The first row comes from the plain points file: its pupil is not in the school, and it gets
    // the same state as the unknown period but another remark.
    const QTreeWidgetItem *inconnu = f->ListView1->topLevelItem(0);
    EXPECT_EQ(inconnu->text(1), QStringLiteral("990001"));
    EXPECT_EQ(inconnu->text(5), QStringLiteral("Eleve Inconnu"));
    EXPECT_EQ(inconnu->data(0, Qt::UserRole).toInt(), EtatBulletinWeb::Inconnu);
    EXPECT_FALSE(inconnu->icon(0).isNull());
    EXPECT_TRUE(f->PanResultat->isVisible());
    EXPECT_FALSE(f->PanProgression->isVisible());
    EXPECT_FALSE(f->lblTotCoteQuioVersWeb->isVisible());
    // Only one of the six rows, the one at rank 3, was taken in, so the total received is 1 and
    // not the number of rows.
    EXPECT_EQ(f->lblTotCoteWebversQuio->text(), QStringLiteral("1"));
    EXPECT_EQ(f->lblOperationEnCours->text(), QStringLiteral("Opération de synchronisation terminée"));
    EXPECT_EQ(messages.n, 1);

    // Opens and widens the window for the picture; the events are then processed so that the new
    // size is laid out before the grab.
    f->btnInfoClick();
    f->resize(1000, f->height());
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(f->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/synchronisation-web.png")));
}

// Goes through the menu action with a replaced file choice, so no file dialog opens. The window is
// the one for the parameters, which shows that this action does not depend on the report cards
// button.
TEST_F(SynchronisationWebFenetre, APointsFileIsTakenInOnlyWhenOneWasChosen)
{
    SwfCompteur6051 messages;
    auto f = Fenetre(true);
    // An empty path is what a cancelled choice gives: no message and no row may follow.
    f->ChoixFichier = [] { return QString(); };
    {
        ScriptedMessageResponder aucune;
        f->Intgrerunfichierdepoints1->trigger();
        EXPECT_TRUE(aucune.Shown().isEmpty());
    }
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 0);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("points-choisis.xml"));
    QFile fichier(chemin);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(kSwfPoints);
    // Closed so that the content is written out before the import opens the file.
    fichier.close();
    f->ChoixFichier = [chemin] { return chemin; };
    ScriptedMessageResponder fin({MessageAnswer::Ok});
    f->Intgrerunfichierdepoints1->trigger();
    ASSERT_EQ(fin.Shown().size(), 1);
    EXPECT_EQ(fin.Shown().first().kind, MessageKind::Information);
    EXPECT_EQ(fin.Shown().first().text, MessageBulletinsWeb::Terminee);
    // One row for each entry of the file, even though none of the three pupils is known.
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 3);
    // A file taken in by hand is no synchronisation run.
    EXPECT_EQ(messages.n, 0);
    // The import stays local: not one request has reached the platform since the fixture was
    // built.
    EXPECT_TRUE(m_plateforme->Journal().empty());
}

TEST_F(SynchronisationWebFenetre, TheMainWindowCommandRefusesAPastYearAndGivesTheParametersToTheTechnician)
{
    // Refreshes the commands before looking, so the answer follows the present GlobalParams; null
    // means that the command is not offered.
    const auto commandeVue = [this] {
        m_main->RafraichitCommandes();
        return m_main->barModule->findChild<QAction *>(QStringLiteral("mnuSynchronisationWeb"));
    };
    QAction *commande = commandeVue();
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("Synchronisation Quio <-> Lumeval"));

    bool ouverte = false;
    {
        // The session stays on 2024 while the current year moves to 2025, which makes the
        // displayed year a past one. It is set back at the end of the block, before the command is
        // tried again.
        GlobalParams.ANNEE = 2025;
        ScriptedMessageResponder boite({MessageAnswer::Ok});
        ScopedModalHandler fenetre([&](QDialog &) {
            ouverte = true;
            return int(QDialog::Rejected);
        });
        commande->trigger();
        ASSERT_EQ(boite.Shown().size(), 1);
        EXPECT_EQ(
            boite.Shown().first().text,
            QStringLiteral("Vous êtes actuellement dans une année précédente.\nVeuillez afficher l'année "
                           "scolaire en cours avant de synchroniser."));
        EXPECT_FALSE(ouverte);
        GlobalParams.ANNEE = 2024;
    }
    for (const bool maintenance : {false, true}) {
        GlobalParams.ModeMaintenance = maintenance;
        // Each flag starts at the opposite of what is expected, so the checks can only pass if the
        // handler met the window and read its buttons.
        bool parametres = !maintenance, bulletins = maintenance, modale = false;
        ScopedModalHandler fenetre([&](QDialog &d) {
            // Another kind of dialog is turned down without setting modale, and the check below
            // then reports it.
            auto *f = qobject_cast<TFrmSynchronisationWeb *>(&d);
            if (!f)
                return int(QDialog::Rejected);
            modale = true;
            parametres = f->btnSynchroParam->isEnabled();
            bulletins = f->btnSynchroBulletin->isEnabled();
            return int(QDialog::Accepted);
        });
        commande->trigger();
        EXPECT_TRUE(modale) << maintenance;
        EXPECT_EQ(parametres, maintenance);
        EXPECT_EQ(bulletins, !maintenance);
    }

    // The automatic engine's schools do not see it.
    GlobalParams.WEB_VERS = 1;
    EXPECT_EQ(commandeVue(), nullptr);
}

// Calls the hook of the main window's close. It first refuses a user without the right, then
// leaves behind an independent window that has already sent its tables.
TEST_F(SynchronisationWebFenetre, TheClosingQuestionSendsTheParametersInAWindowOfItsOwn)
{
    SwfCompteur6051 messages;
    GlobalParams.WEB_VERS = 0;
    ASSERT_TRUE(ShellHooks().SynchroniserAttributions);
    {
        // A user without the platform's right: told once, nothing sent.
        const int droits = CurrentUser.Autorisation;
        // Keeps the report cards right and takes away the platform's one, so only the latter can
        // explain the refusal.
        CurrentUser.Autorisation = 1 << ModuleDroit::Bulletins;
        ScriptedMessageResponder refus({MessageAnswer::Ok});
        ShellHooks().SynchroniserAttributions(*m_main);
        // Put back before the checks: a failing ASSERT leaves the test at once, and the fixture
        // does not restore CurrentUser.
        CurrentUser.Autorisation = droits;
        ASSERT_EQ(refus.Shown().size(), 1);
        EXPECT_EQ(refus.Shown().first().kind, MessageKind::Error);
        EXPECT_TRUE(m_plateforme->Journal().empty());
    }
    // The hook does not hand back its window, so the windows present before the call are noted and
    // the new one is found by difference.
    const QWidgetList avant = QApplication::topLevelWidgets();
    ScriptedMessageResponder aucune;
    ShellHooks().SynchroniserAttributions(*m_main);
    EXPECT_TRUE(aucune.Shown().isEmpty());

    // A QPointer turns null when its window is deleted, which the last check relies on.
    QPointer<TFrmSynchronisationWeb> fenetre;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFrmSynchronisationWeb *>(w); f && f->isVisible() && !avant.contains(w))
            fenetre = f;
    ASSERT_FALSE(fenetre.isNull());
    // Unlike the window of the menu command, this one has no parent and is not modal, so it can
    // stay open when the main window goes.
    EXPECT_EQ(fenetre->parent(), nullptr);
    EXPECT_FALSE(fenetre->isModal());
    EXPECT_EQ(fenetre->lblOperationEnCours->text(), QStringLiteral("Opération de synchronisation terminée"));
    EXPECT_TRUE(fenetre->PanResultat->isVisible());
    const QStringList tables = TablesRecues();
    // Each of these tables was sent once. The filter matches part of a name, so a second table
    // containing the same word would also be counted.
    EXPECT_EQ(tables.filter(QStringLiteral("professeurs")).size(), 1) << tables.join(u' ').toStdString();
    EXPECT_EQ(tables.filter(QStringLiteral("modele_bulletin")).size(), 1);
    EXPECT_EQ(tables.filter(QStringLiteral("points")).size(), 1);
    EXPECT_EQ(messages.n, 1);
    // The main window's year goes: nothing more starts from there.
    EXPECT_FALSE(fenetre->PanBouton->isEnabled());
    EXPECT_EQ(fenetre->Web(), nullptr);

    // Closing only schedules the deletion. Ordinary event processing may leave deferred deletions
    // waiting, so they are sent by hand before the pointer is checked.
    fenetre->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fenetre.isNull());
}

} // namespace
