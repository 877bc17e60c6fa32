/*
 * Switches the main window to an offline presence tablet and back, and runs the same tablet for a
 * program that starts offline. Going offline writes the school file and the period hours while the
 * database is open, docks and starts the tablet, records the mode, and only then locks the window
 * and disconnects. The way back reconnects, imports the presences, clears the recorded mode and
 * unlocks. Two states must be kept apart: a property on the main window says it is offline now,
 * while the workstation value outlasts the program and decides how the next start opens.
 */
#include "kiosks/tablets/ui/ModeHorsReseau.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/WorkstationSettings.h"
#include "core/base/Messages.h"
#include "kiosks/tablets/OffLineEcole.h"
#include "kiosks/tablets/OffLinePresences.h"
#include "kiosks/tablets/ui/Frm_DownloadPresenceProf.h"
#include "kiosks/tablets/ui/Frm_PresenceTab.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"
#include "shell/QuioStartup.h"
#include "shell/Frm_Splash.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int kTagPresenceTab = 6142;
// The manual form docks under this value plus one, so 6144 is taken as well.
constexpr int kTagDownloadPresenceProf = 6143;
const char *const kProprieteHorsReseau = "quioHorsReseau";

// The parts of the main window that reach the database, out of use while it
// is closed.
void HorsReseauVerrouille(TFrmMain &main, bool verrou)
{
    // The property is set together with the enabling, so EstHorsReseau and the lock agree. The
    // docked tablet is not in the list and stays usable.
    main.setProperty(kProprieteHorsReseau, verrou);
    for (QWidget *w : {static_cast<QWidget *>(main.tabModules), static_cast<QWidget *>(main.barModule),
                       static_cast<QWidget *>(main.barAdmin), main.panGauche, static_cast<QWidget *>(main.menuBar())})
        w->setEnabled(!verrou);
}

// The start times of the course periods of the school's day, or the French
// reason they cannot be taken offline.
QStringList HorsReseauHeures(QString &raison)
{
    // The caller judges by `raison`, not by the list: each refusal fills it and returns an empty
    // list, and an empty reason means success.
    const int n = GlobalParams.TOTPERIODE;
    if (n <= 0 || n > kPeriodesMax) {
        raison = QStringLiteral("Le nombre de périodes de cours des paramètres de l'école (%1) doit être compris entre 1 "
                                "et %2 : le mode tablette hors réseau ne peut pas démarrer.")
                     .arg(n)
                     .arg(kPeriodesMax);
        return {};
    }
    TPeriodeCours periodes;
    // mid() returns a shorter list when hours are missing, without failing. With 8 periods and 6
    // hours it gives 6 entries, and the size test below refuses the mode.
    const QStringList heures = periodes.Heures.mid(0, n);
    if (heures.size() < n) {
        raison = QStringLiteral("Les heures de début des %1 périodes de cours ne sont pas toutes définies : le mode "
                                "tablette hors réseau ne peut pas démarrer.")
                     .arg(n);
        return {};
    }
    return heures;
}

QString HorsReseauBilan(const TImportPresences &bilan)
{
    QString texte = bilan.enregistres == 0
                        ? QStringLiteral("Aucune nouvelle présence n'a été importée dans les absences.")
                        : QStringLiteral("%1 présence(s) importée(s) dans les absences.").arg(bilan.enregistres);
    // Rejects are added to either sentence, so an import where each presence was refused reads
    // "Aucune nouvelle présence" followed by the list.
    if (!bilan.rejets.isEmpty())
        texte += QStringLiteral("\r\n\r\nCes présences n'ont pas pu être importées ; elles restent dans le fichier "
                                "« %1 » de ce poste :\r\n")
                     .arg(kPresencesFichier) +
                 bilan.rejets.join(QStringLiteral("\r\n"));
    return texte;
}

} // namespace

bool EstHorsReseau(const TFrmMain &main)
{
    // A property that was not set reads as false, so a window that has not gone offline needs no
    // initial value.
    return main.property(kProprieteHorsReseau).toBool();
}

bool PasseHorsReseau(TFrmMain &main)
{
    // A second call would find the database closed and a tablet already docked.
    if (EstHorsReseau(main))
        return false;
    QString raison;
    const QStringList heures = HorsReseauHeures(raison);
    if (!raison.isEmpty()) {
        ShowWarning(raison);
        return false;
    }
    {
        // The inner block ends the progress window before the tablet is docked.
        TFrmInProgress progres;
        progres.SetTitle(QStringLiteral("Mode tablette hors réseau"), QStringLiteral("Veuillez patienter..."));
        progres.show();
        try {
            EcritFichierHorsLigne(main.Ecole(), FichierEcolePresenceTablette(), GlobalParams.TAB_IMPLAN,
                                  [&progres](int position, int maximum, const QString &message, const QString &detail) {
                                      progres.SetTexts(message, detail);
                                      progres.SetProgress(position, maximum);
                                      // The writing runs in this thread: without this the progress
                                      // window would neither repaint nor receive the press on
                                      // Cancel that the next line reports.
                                      QApplication::processEvents();
                                      return !progres.Cancelled();
                                  });
        } catch (const Exception &e) {
            ShowError(e.Message() + QStringLiteral("\r\nLe mode tablette hors réseau n'a pas démarré."));
            return false;
        }
    }
    // Nothing is docked or recorded yet, so a failure here has only to tell its reason.
    if (!EcritReglagesPeriodes(heures)) {
        ShowError(QStringLiteral("Les réglages des périodes n'ont pas pu être écrits sur ce poste : le mode tablette "
                                 "hors réseau n'a pas démarré."));
        return false;
    }
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmPresenceTab(parent); }, kTagPresenceTab, true))
        return false;
    auto *tablette = qobject_cast<TFrmPresenceTab *>(main.DockedForm());
    if (!tablette)
        return false;
    tablette->show();
    // From here on a failure must also undock the tablet, or the window would keep it while still
    // connected.
    if (!tablette->Start()) {
        main.UndockModuleForm();
        return false;
    }
    // Recorded before the database goes: a program ended from here on opens
    // the tablet again.
    if (!WriteRegistryString(kReglageCodeUser, main.CodeUtilisateur()) || !WriteRegistryBool(kReglageHorsLigne, true)) {
        // The user code is written first and || stops at its failure, so the mode is not set
        // without a code. Clearing it here keeps a failed switch from opening the tablet at the
        // next start.
        WriteRegistryBool(kReglageHorsLigne, false);
        main.UndockModuleForm();
        ShowError(QStringLiteral("Le mode hors réseau n'a pas pu être enregistré sur ce poste : le mode tablette hors "
                                 "réseau n'a pas démarré."));
        return false;
    }
    tablette->btnRetourReseau->show();
    QObject::connect(tablette, &TFrmPresenceTab::RetourReseauDemande, &main, [&main] { RetourEnReseau(main); });
    // Locked before the connection goes, so that no enabled menu or button can reach a closed
    // database.
    HorsReseauVerrouille(main, true);
    DataModule1->Disconnect();
    OfflineMode = true;
    return true;
}

bool ImporteRetourReseau(TFrmMain &main)
{
    // The code recorded when going offline comes first; the window's own user serves only when
    // none is stored.
    QString code = ReadRegistryString(kReglageCodeUser);
    if (code.isEmpty())
        code = main.CodeUtilisateur();
    TImportPresences bilan;
    try {
        bilan = ImportePresencesHorsLigne(main.Ecole(), FichierPresencesTablette(), code);
    } catch (const Exception &e) {
        ShowError(e.Message() + QStringLiteral("\r\nAucune présence n'a été importée : elles restent sur ce poste "
                                               "pour le prochain retour en mode réseau."));
        return false;
    }
    // Reached also when some presences were rejected: those stay in the file, yet the mode ends.
    // It is cleared before the box shows, so a program ended while the box is up starts online.
    WriteRegistryBool(kReglageHorsLigne, false);
    ShowMessage(HorsReseauBilan(bilan));
    return true;
}

bool RetourEnReseau(TFrmMain &main)
{
    if (!EstHorsReseau(main))
        return false;
    // After a failed import the connection is still open; the next press then skips Connect and
    // goes straight to the import.
    if (!DataModule1->DBItm->Connected() && !DataModule1->Connect()) {
        ShowError(QStringLiteral("La base de données ne répond pas : la tablette reste hors réseau et garde ses "
                                 "présences."));
        return false;
    }
    OfflineMode = false;
    // On failure the property and the docked tablet are left alone, so the button can be pressed
    // again.
    if (!ImporteRetourReseau(main))
        return false;
    HorsReseauVerrouille(main, false);
    main.UndockModuleForm();
    return true;
}

// ---- a program started offline

TFrmTabletteHorsLigne::TFrmTabletteHorsLigne(TDataModule1 *module, QWidget *parent)
    : QWidget(parent), Tablette(new TFrmPresenceTab(this)), m_module(module)
{
    setObjectName(QStringLiteral("FrmTabletteHorsLigne"));
    setWindowTitle(QStringLiteral("QUIO - Mode tablette hors réseau"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(Tablette);
    Tablette->btnRetourReseau->show();
    // The window closes only after a successful return; otherwise it stays for another try.
    connect(Tablette, &TFrmPresenceTab::RetourReseauDemande, this, [this] {
        if (RetourReseau())
            close();
    });
}

void TFrmTabletteHorsLigne::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Emitted for both ways of closing, by the user or after the return; Retourne() tells them
    // apart.
    Q_EMIT Fermee();
}

bool TFrmTabletteHorsLigne::Demarre()
{
    return Tablette->Start();
}

bool TFrmTabletteHorsLigne::RetourReseau()
{
    // Checked before connecting, so a missing code leaves the database closed. A value made only
    // of spaces counts as missing. No window has a user here to fall back on, unlike in
    // ImporteRetourReseau.
    const QString code = ReadRegistryString(kReglageCodeUser).trimmed();
    if (code.isEmpty()) {
        ShowError(QStringLiteral("Aucun utilisateur n'est enregistré sur ce poste pour le retour en mode réseau "
                                 "(valeur « %1 ») : la tablette reste hors réseau.")
                      .arg(kReglageCodeUser));
        return false;
    }
    if (!m_module->DBItm->Connected() && !m_module->Connect()) {
        ShowError(QStringLiteral("La base de données ne répond pas : la tablette reste hors réseau et garde ses "
                                 "présences."));
        return false;
    }
    OfflineMode = false;
    m_login = {};
    m_login.Kind = TLoginKind::Utilisateur;
    m_login.Code = code;
    StartSession(m_login);
    // Set last: Login() is of use only once this is true. Nothing is imported here, because the
    // import needs the year of a main window, which the routine creates afterwards.
    m_retourne = true;
    return true;
}

int RoutineTabletteHorsLigne(TStartupContext &context)
{
    if (context.Splash)
        context.Splash->hide();
    OfflineMode = true;
    TLoginResult login;
    {
        // The block destroys the tablet's window before the main window is built, hence the login
        // copied out of it.
        TFrmTabletteHorsLigne hote(context.Module);
        QEventLoop boucle;
        QObject::connect(&hote, &TFrmTabletteHorsLigne::Fermee, &boucle, &QEventLoop::quit);
        hote.showMaximized();
        hote.Demarre();
        boucle.exec();
        // Closed without going back: the program ends with the mode still recorded, and the next
        // start opens the tablet again.
        if (!hote.Retourne())
            return 0;
        login = hote.Login();
    }
    TFrmMain main(login);
    main.show();
    // The main window is shown first and supplies the year. If the import fails, the window stays
    // open and the mode stays recorded.
    ImporteRetourReseau(main);
    return QApplication::exec();
}

void DockeDownloadPresenceProf(TFrmMain &main, bool manuel)
{
    // Automatic docks under 6143 and manual under 6144, so the two forms have different tags.
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmDownloadPresenceProf(parent); },
                             kTagDownloadPresenceProf + (manuel ? 1 : 0)))
        return;
    auto *form = qobject_cast<TFrmDownloadPresenceProf *>(main.DockedForm());
    if (!form)
        return;
    // Init comes before show because an automatic download starts once the form has appeared, and
    // needs the year and the mode by then.
    form->Init(main.Ecole(), manuel);
    form->show();
}

void InstallPresenceTabletCommands()
{
    const int absences = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    TModuleCommand horsReseau;
    horsReseau.Module = absences;
    horsReseau.ObjectName = QStringLiteral("btnModeHorsReseau");
    horsReseau.Caption = QStringLiteral("Mode tablette hors réseau");
    horsReseau.Hint = QStringLiteral("Prendre les présences sur ce poste sans réseau ; elles sont importées dans les "
                                     "absences au retour en mode réseau.");
    // The result is dropped: a refusal for the periods, the files or the recording has already
    // been shown in a box.
    horsReseau.Action = [](TFrmMain &main) { PasseHorsReseau(main); };
    RegisterModuleCommand(std::move(horsReseau));

    TModuleCommand telecharge;
    telecharge.Module = absences;
    telecharge.ObjectName = QStringLiteral("btnDownloadPresenceProf");
    telecharge.Caption = QStringLiteral("Télécharger les présences des professeurs");
    telecharge.Action = [](TFrmMain &main) { DockeDownloadPresenceProf(main, false); };
    RegisterModuleCommand(std::move(telecharge));

    TModuleCommand manuel;
    manuel.ObjectName = QStringLiteral("mnuInjectionPresencesLmv");
    // No module is set, as this command goes to the menu and not to a module's bar.
    manuel.Caption = QStringLiteral("Injection manuelle des présences LMV");
    manuel.Action = [](TFrmMain &main) { DockeDownloadPresenceProf(main, true); };
    RegisterMenuCommand(std::move(manuel));
}
