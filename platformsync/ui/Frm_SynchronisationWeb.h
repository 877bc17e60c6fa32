#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TEcole;
class TEleve;
class TFrmMain;
class TFrmSynchronisationAutomatique;
class TSynchronisationWeb;
struct TLigneBulletinWeb;

// The first platform generation's synchronisation (WEB_VERS 0): the report
// cards both ways, or every table then the report cards. The work is
// TSynchronisationWeb's; the window shows its steps, the grades received and
// the counters. Requests run in the background so that it repaints.
class TFrmSynchronisationWeb : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmSynchronisationWeb(QWidget *parent = nullptr);
    ~TFrmSynchronisationWeb() override;

    QFrame *PanBouton;
    QPushButton *btnSynchroBulletin;
    QPushButton *btnSynchroParam;
    QMenu *PopupParam;
    QAction *Intgrerunfichierdepoints1;
    QTreeWidget *ListView1;
    QFrame *PanTraitement;
    QFrame *PanProgression;
    QLabel *lblOperationEnCours;
    QLabel *lblDetailProgression;
    QProgressBar *prgbarEleve;
    QLabel *lblProgression;
    QFrame *PanResultat;
    QLabel *lblTotCoteWebversQuio;
    QLabel *lblTotCoteQuioVersWeb;
    QToolButton *btnInfo;
    QFileDialog *OpenDialog1;

    // The engine the window's logic uses (tests give theirs); by default an
    // interactive one whose requests run in the background.
    std::function<std::unique_ptr<TFrmSynchronisationAutomatique>(QWidget *)> FabriqueMoteur;
    // The file chosen for a points import; empty: cancelled. By default the
    // window's file dialog.
    std::function<QString()> ChoixFichier;

    void Initialise(TEcole *ecole, TEleve *eleveConserve, bool parametresPermis);
    // 1: the report cards, 2: the parameters then the report cards.
    bool Run(int operation);
    bool SyncBulletinModels();
    bool EnCours() const { return m_enCours; }
    // The logic and its engine go, what they showed stays (a window that
    // outlives the year it was given).
    void LibereMoteur();
    TSynchronisationWeb *Web() const { return m_web.get(); }

public Q_SLOTS:
    void btnSynchroBulletinClick();
    void btnSynchroParamClick();
    void Intgrerunfichierdepoints1Click();
    void btnInfoClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void AjouteLigne(const TLigneBulletinWeb &ligne);

    QString m_titreDesign;
    std::unique_ptr<TFrmSynchronisationAutomatique> m_moteur;
    std::unique_ptr<TSynchronisationWeb> m_web;
    bool m_enCours = false;
};

// The main window's command: refused in a past year, else the window modal
// with the parameters button under the technician access.
void mnuSynchronisationWebClick(TFrmMain &main);
// The closing question's Yes under WEB_VERS 0: the window shown on its own,
// running the parameters operation at once; it frees itself once closed.
// Null, after the refusal's box, without the Lumeval right.
TFrmSynchronisationWeb *SynchroniseParametresWeb(TFrmMain &main);
