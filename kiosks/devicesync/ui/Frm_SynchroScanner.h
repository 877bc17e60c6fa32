#pragma once

#include "kiosks/devicesync/SynchroScanner.h"

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QGroupBox;
class TEcole;
class TFrmMain;

// "Communication Scanners": the phone scan app synchronised by cable or
// through the drop box; its scans listed as processed rows and anomalies
// (printed on 6026); for the photos window, the photos taken with the phone.
class TFrmSynchroScanner : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kGenrePresences = 1;
    static constexpr int kGenrePhotos = 2;
    // The columns of both lists.
    enum Colonne { ColDate, ColType, ColHeure, ColMatricule, ColNom, ColClasse, ColImplantation, ColErreur };

    explicit TFrmSynchroScanner(QWidget *parent = nullptr);
    ~TFrmSynchroScanner() override;

    void Init(TEcole *ecole, int genre, bool wifi);
    // Another base for the exchange's folders (tests).
    void SetDossiers(const TDossiersScanner &dossiers) { m_dossiers = dossiers; }
    const TDossiersScanner &Dossiers() const { return m_dossiers; }

    bool Wifi() const { return m_wifi; }
    // False when a synchronisation is already going on.
    bool Synchronize(int genre);
    void ShowProgress(int etape, int nbEtapes, const QString &detail, const QString &action,
                      int sousTotal = 0, int sousPosition = 0);
    void PrintAnomalies();
    // The photos window's two calls.
    QString GetPhonePhotoFolder();
    void ArchivePhonePhotos();

    QLabel *lblTitre = nullptr;
    QPushButton *btnSynchro = nullptr;
    QSlider *SwitchTypeCommunication = nullptr;
    QWidget *pnlProgression = nullptr;
    QLabel *lblAction = nullptr;
    QLabel *lblDetail = nullptr;
    QProgressBar *pbTraitement = nullptr;
    QGroupBox *grpProgression = nullptr;
    QLabel *lblPourcent = nullptr;
    QTabWidget *pgResultats = nullptr;
    QTreeWidget *lvDonnees = nullptr;
    QTreeWidget *lvAnomalies = nullptr;

public Q_SLOTS:
    void btnSynchroClick();

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void SendByCable();
    void SendByWifi();
    int ReceiveByCable(int genre);
    void ReceiveByWifi(int genre);
    void ShowResults();
    void AjouteLigne(const TResultatScanTelephone &r);
    void AjouteErreur(const QString &fichier, const QString &message);
    int IndexAnomalies() const;

    TEcole *m_ecole = nullptr;
    int m_genre = kGenrePresences;
    bool m_wifi = false;
    bool m_enCours = false;
    int m_etape = 0;
    int m_nbEtapes = 1;
    TDossiersScanner m_dossiers;
};

// Docks the window for the main window's "Scanner" command; false when it
// could not be docked.
bool DockeSynchroScanner(TFrmMain &main);
// "Scanner" and "Transfert du scanner", behind the meal module's version
// check, and the photos window's transfer from the phone.
void InstallSynchroScannerCommands();
