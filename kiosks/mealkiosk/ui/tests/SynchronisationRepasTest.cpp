// The meal exchange with the phone scan app from the window "Synchronisation
// des informations" docked by the meals tab, and from the meal kiosk's three
// phone buttons; the phone is a device of folders.

#include "kiosks/mealkiosk/ui/Frm_SynchronisationRepas.h"

#include "kiosks/KiosksSchema.h"
#include "kiosks/devicesync/EchangeRepasTelephone.h"
#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/Frm_PresenceRepas.h"
#include "shell/ButtonEx.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "students/TelephoneScanner.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Puts a file on the simulated phone or replaces it. The folders are made first because opening a
// file does not create them. The file is closed on return, so its content is complete when a
// button is clicked next.
void SyncTestEcrit(const QString &chemin, const QByteArray &octets)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(octets);
}

// The phone's app folder under `racine`; a name is found anywhere in it.
class SyncTestTelephone : public TTelephoneScanner
{
public:
    // The connection is passed as a pointer to the test's flag, not as a value. Changing that flag
    // plugs or unplugs every instance at once, including those the factory makes during an
    // exchange. The flag must outlive them.
    SyncTestTelephone(QString racine, const bool *present) : m_racine(std::move(racine)), m_present(present)
    {
    }
    bool Disponible() override { return true; }
    bool EstConnecte() override { return *m_present; }
    void CopieNouvellesImages(const QString &) override {}
    // With the phone unplugged no file exists, whatever the folder holds.
    bool FichierExiste(const QString &nom) override { return *m_present && !Trouve(nom).isEmpty(); }
    void CopieVersPC(const QString &nom, const QString &local) override
    {
        const QString f = *m_present ? Trouve(nom) : QString();
        if (!f.isEmpty()) {
            // QFile::copy refuses to overwrite, so the old local file goes first. This happens
            // only when the phone has the file; otherwise the local one stays untouched.
            QFile::remove(local);
            QFile::copy(f, local);
        }
    }
    void CopieVersTelephone(const QString &local, const QString &dossier) override
    {
        // The parameters folder stands for the app folder itself, and another name becomes a
        // subfolder of it: "FichiersKestraScan" gives KestraScan/FichiersKestraScan under the
        // root.
        const QString cible =
            dossier == QLatin1String(kDossierParamsTelephone) ? App() : App() + QLatin1Char('/') + dossier;
        QDir().mkpath(cible);
        // Removed first for the same reason as in CopieVersPC: sending twice must replace the
        // file, and copy alone would keep the old one.
        QFile::remove(cible + QLatin1Char('/') + QFileInfo(local).fileName());
        QFile::copy(local, cible + QLatin1Char('/') + QFileInfo(local).fileName());
    }
    void Supprime(const QString &nom) override
    {
        const QString f = Trouve(nom);
        if (!f.isEmpty())
            QFile::remove(f);
    }
    void SupprimeDepuisDossier(const QString &, const QString &) override {}
    QString App() const { return m_racine + QStringLiteral("/KestraScan"); }
    // Walks the app folder and its subfolders and returns the path of the first file with exactly
    // this name. Empty when there is none, also when the folder has not been created yet. The
    // tests use it too, to see what a sending left on the phone.
    QString Trouve(const QString &nom) const
    {
        QDirIterator it(App(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName() == nom)
                return it.filePath();
        }
        return {};
    }

private:
    QString m_racine;
    // Not owned; it points to the fixture's present.
    const bool *m_present;
};

// First base of the fixture below, so the kiosk schema is registered before the database base is
// constructed.
struct SyncTestKiosquesDabord
{
    SyncTestKiosquesDabord() { RegisterKiosksSchema(); }
};

// Joins both ends of the exchange: a pupil with a known card on the database side and a phone made
// of a temporary folder. The docked window and the kiosk each have their own fixture on top of
// this one.
class SynchronisationRepas : private SyncTestKiosquesDabord, public RepasAnneeDb
{
protected:
    SynchronisationRepas()
    {
        // The old value is kept before it is replaced, so the destructor can put it back. In
        // between, files written under APPDATA land in a temporary folder and not in the user's
        // profile.
        ancienAppData = qgetenv("APPDATA");
        qputenv("APPDATA", appData.path().toUtf8());
        GlobalParams.V_REPAS.clear();
        GlobalParams.NEW_SCAN = true;
        GlobalParams.TABL_REPAS = 0;
        GlobalParams.REPA_FTP = false;
        // Each request gets a new device object, but all of them share one folder and one flag.
        // That is why the test's own telephone sees what the windows sent. The lambda holds this,
        // so it must not outlive the fixture.
        SetFabriqueTelephoneScanner(
            [this] { return std::make_unique<SyncTestTelephone>(phone.path(), &present); });
        auto ecole = LoadYear();
        eleve = PupilOfClass(*ecole, 'P')->ELEVE_ID;
        nomEleve = ecole->GetEleveById(eleve)->GetNomPrenom();
        // The card code written in the ListRepas.txt line of the receiving test, by which the
        // purchase finds its pupil.
        ExecSql(QStringLiteral("UPDATE ELEVES SET CODE_CARTE = 'CARTE7' WHERE ELEVE_ID = %1").arg(eleve));
        telephone = std::make_unique<SyncTestTelephone>(phone.path(), &present);
    }
    ~SynchronisationRepas() override
    {
        // The factory is global and its lambda points to this fixture, so it is cleared while the
        // members still exist.
        SetFabriqueTelephoneScanner({});
        qputenv("APPDATA", ancienAppData);
    }

    // Returns the id of the saved row. The tests write it at the start of a RepasPris.txt line, as
    // the phone names the meal it handed over by that id.
    int Reserve(TDateTime jour) const
    {
        TRepasElevesReduit liste(kYear, eleve, true, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleve;
        r->REPAS_TYPE_ID = repas.id;
        r->DATE_REPAS = r->HEURE_REPAS = jour;
        r->FLG_RESERVATION = true;
        r->ANNEE_SCOLAIRE = kYear;
        liste.Add(r);
        liste.Save();
        return r->Id;
    }

    QByteArray ancienAppData;
    QTemporaryDir appData, phone;
    bool present = true;
    std::unique_ptr<SyncTestTelephone> telephone;
    int eleve = 0;
    QString nomEleve;
};

// Opens the real main window, and reaches the exchange through the toolbar command as a user
// would.
class SynchronisationRepasFenetre : public SynchronisationRepas
{
protected:
    SynchronisationRepasFenetre()
    {
        InstallPresenceRepasCommand();
        // Docks the exchange window only when NEW_SCAN is set, which the base fixture does. The
        // result tells whether it was docked.
        SetPresenceRepasAppareils(
            [](TFrmMain &m) { return GlobalParams.NEW_SCAN && DockSynchronisationRepas(m); });
        // Opened after the command and its device hook are installed, so both are in place when
        // the main window is built. (1 << 15) - 1 is 32767, a value with its fifteen lowest bits
        // set.
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Repas")), QSize(1400, 900));
    }
    ~SynchronisationRepasFenetre() override
    {
        // The main window goes first, while its command is still registered. The base destructor
        // runs after this one, so the phone factory also stays in place until the window is gone.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnPresencesRepas2"));
        SetPresenceRepasAppareils(nullptr);
        // The session's user is global; without this the next test would start with it.
        CurrentUser = TUser();
    }

    TFrmSynchronisationRepas *Ouvre()
    {
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnPresencesRepas2"));
        EXPECT_NE(commande, nullptr);
        // Checked by hand because ASSERT cannot be used in a function that returns a pointer.
        if (!commande)
            return nullptr;
        commande->trigger();
        QCoreApplication::processEvents();
        // Null when another form is docked, or none, so the callers check the result before using
        // it.
        return qobject_cast<TFrmSynchronisationRepas *>(main->DockedForm());
    }

    std::unique_ptr<TFrmMain> main;
};

// Keeps only the texts, in the order the boxes were shown, so one comparison covers their number,
// order and wording.
QStringList SyncTestTextes(const ScriptedMessageResponder &boites)
{
    QStringList textes;
    for (const MessageRequest &b : boites.Shown())
        textes << b.text;
    return textes;
}

TEST_F(SynchronisationRepasFenetre, SendReceiveAndTheirRows)
{
    // Holds the id of the reservation, not a date; it goes into the RepasPris.txt line below.
    const int jour = Reserve(DateOnly(DataModule1->GetServerDateTime()));
    TFrmSynchronisationRepas *w = Ouvre();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Synchronisation des informations"));
    {
        // Each click has its own responder in its own block, so the texts compared are those of
        // that click alone.
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        w->btnEnvoyer->click();
        EXPECT_EQ(SyncTestTextes(boites), QStringList{QStringLiteral("Envoi du fichier terminé")});
    }
    EXPECT_FALSE(telephone->Trouve(QStringLiteral("ReceptionRepas.txt")).isEmpty());
    EXPECT_TRUE(QFileInfo(telephone->Trouve(QStringLiteral("Eleves.txt")))
                    .path()
                    .endsWith(QStringLiteral("/FichiersKestraScan")));

    // Begins with the reservation's id; 20250115 and 114512 are the day and the time, 11:45:12.
    SyncTestEcrit(telephone->App() + QStringLiteral("/RepasPris.txt"),
                  QStringLiteral("%1;1;20250115;114512;\r\n").arg(jour).toLatin1());
    // A purchase made at the phone has no reservation to name, so it begins with the meal type and
    // identifies the pupil by card. Its 093000 is the "09:30:00" read in the list below.
    SyncTestEcrit(telephone->App() + QStringLiteral("/ListRepas.txt"),
                  QStringLiteral("%1;20250114;CARTE7;093000;;;;;;;;;;0;\r\n").arg(sandwich.id).toLatin1());
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        w->btnRecevoir->click();
        EXPECT_EQ(SyncTestTextes(boites), QStringList{QStringLiteral("Réception du fichier terminé")});
    }
    ASSERT_EQ(w->lvValidation->topLevelItemCount(), 1);
    EXPECT_EQ(w->lvValidation->topLevelItem(0)->text(2), nomEleve);
    EXPECT_EQ(w->lvValidation->topLevelItem(0)->text(4), QStringLiteral("Repas chaud"));
    EXPECT_EQ(w->lvValidation->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 0);
    ASSERT_EQ(w->lvAchatDirect->topLevelItemCount(), 1);
    EXPECT_EQ(w->lvAchatDirect->topLevelItem(0)->text(2), QStringLiteral("09:30:00"));
    EXPECT_EQ(w->lvAchatDirect->topLevelItem(0)->text(5), QStringLiteral("Non"));
    // The purchase is dated the day before the reservation, so the meal found on the 14th can only
    // be the purchase.
    EXPECT_EQ(Stored(false, eleve, Day(2025, 1, 14)).size(), 1);

    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmSynchronisationRepas.png")));

    // Unplugged: the receiving says so; nothing is added to the lists.
    present = false;
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        w->btnRecevoir->click();
        EXPECT_EQ(SyncTestTextes(boites),
                  QStringList{QStringLiteral(
                      "Veuillez vérifier si votre scan est allumé et connecté à votre ordinateur.")});
    }
    // Still the one row of the first receiving: the failed one neither adds to the list nor
    // empties it.
    EXPECT_EQ(w->lvValidation->topLevelItemCount(), 1);
}

TEST_F(SynchronisationRepasFenetre, ASecondExchangeWaitsForTheFirst)
{
    TFrmSynchronisationRepas *w = Ouvre();
    ASSERT_NE(w, nullptr);
    // A local that holds the exchange until the test ends, so both clicks below meet one already
    // running.
    TEchangeRepasEnCours premier;
    ASSERT_TRUE(premier.Obtenu());
    ScriptedMessageResponder boites({MessageAnswer::Ok, MessageAnswer::Ok});
    w->btnEnvoyer->click();
    w->btnRecevoir->click();
    EXPECT_EQ(SyncTestTextes(boites), (QStringList{kEchangeRepasDejaEnCours, kEchangeRepasDejaEnCours}));
    // The refusal comes before anything is copied, so the phone has none of the files a sending
    // leaves.
    EXPECT_TRUE(telephone->Trouve(QStringLiteral("ReceptionRepas.txt")).isEmpty());
}

// ---------------------------------------------------------------- the kiosk's buttons

class SynchronisationRepasBorne : public SynchronisationRepas
{
protected:
    std::unique_ptr<TFrmBorneRepas> Ouvre(const char *scanAndroid)
    {
        QFile f(dir.path() + QStringLiteral("/ParametreRepas.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Mode=0\r\nTypeRepas=%1\r\nScanAndroid=%2\r\n")
                    .arg(repas.id)
                    .arg(QLatin1String(scanAndroid))
                    .toLatin1());
        // Closed explicitly because the window opens while f is still in scope; text left in its
        // buffer would not be on disk yet.
        f.close();
        auto w = std::make_unique<TFrmBorneRepas>(dir.path());
        w->resize(1280, 800);
        w->show();
        EXPECT_TRUE(w->StartKiosk(false)) << w->StartMessage().toStdString();
        return w;
    }
    QTemporaryDir dir;
};

TEST_F(SynchronisationRepasBorne, ThePhoneButtonsFollowTheSetting)
{
    const struct
    {
        const char *reglage;
        // The exchange buttons follow ScanAndroid alone, with or without FTP. The photo button
        // also needs FTP to be off, which is why the last row expects it hidden.
        bool ftp, envoi, photos;
    } cas[] = {{"0", false, false, false}, {"1", false, true, true}, {"1", true, true, false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.reglage);
        // Set before the window opens, since the buttons are checked right after the start.
        GlobalParams.REPA_FTP = c.ftp;
        auto w = Ouvre(c.reglage);
        EXPECT_EQ(w->btnEnvoyerScan->isVisible(), c.envoi);
        EXPECT_EQ(w->btnRecevoirScan->isVisible(), c.envoi);
        EXPECT_EQ(w->btnEnvoiPhoto->isVisible(), c.photos);
    }
}

// One window goes through a sending, a receiving, a second receiving with nothing new, and then a
// receiving by FTP. Each step relies on what the one before left on the phone.
TEST_F(SynchronisationRepasBorne, SendAndReceiveByCable)
{
    const int jour = Reserve(DateOnly(DataModule1->GetServerDateTime()));
    auto w = Ouvre("1");
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        w->btnEnvoyerScan->click();
        EXPECT_EQ(SyncTestTextes(boites), QStringList{QStringLiteral("Envoi du fichier terminé")});
    }
    EXPECT_FALSE(telephone->Trouve(QStringLiteral("TypeRepas.txt")).isEmpty());
    SyncTestEcrit(telephone->App() + QStringLiteral("/RepasPris.txt"),
                  QStringLiteral("%1;1;20250115;114512;\r\n").arg(jour).toLatin1());
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        w->btnRecevoirScan->click();
        EXPECT_EQ(SyncTestTextes(boites), QStringList{QStringLiteral("Réception du fichier terminé")});
    }
    const QList<StoredMeal> rangees = Stored(false, eleve, DateOnly(DataModule1->GetServerDateTime()));
    // A single row that is now marked as taken: the receiving updated the reservation and did not
    // add a meal.
    ASSERT_EQ(rangees.size(), 1);
    EXPECT_TRUE(rangees[0].pris);
    EXPECT_TRUE(QFileInfo::exists(DossierEchangeRepas() + QStringLiteral("/TraitementTablette")));
    {
        // Nothing more on the phone.
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        // No file was written since the first receiving, so this message also shows that the same
        // RepasPris.txt is not taken twice.
        w->btnRecevoirScan->click();
        EXPECT_EQ(SyncTestTextes(boites), QStringList{QStringLiteral("Aucune nouvelle donnée à traitée")});
    }
    // By FTP without the tablets' reception on this workstation.
    GlobalParams.REPA_FTP = true;
    // Both settings change while the window is open, so the click has to look at them itself. With
    // an empty reception there is nobody to hand the work to, and the user gets a message instead.
    SetReceptionTablettesRepas({});
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    w->btnRecevoirScan->click();
    EXPECT_EQ(SyncTestTextes(boites),
              QStringList{QStringLiteral("La réception des tablettes n'est pas disponible sur ce poste.")});
}

} // namespace
