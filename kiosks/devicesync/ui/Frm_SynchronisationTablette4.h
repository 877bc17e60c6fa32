#pragma once

#include "kiosks/devicesync/SynchroGarderie.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QWidget;
class TEcole;
class TFrmMain;

// "Synchronisation des informations" of the childcare scans: each site's
// pupils and photos to the presence tablets through the drop box
// (SCAN_FTP_A set), or the handheld reader's file when there is no server;
// the scans listed, then recorded as childcare presences with their cost.
class TFrmSynchronisationTablette4 : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kAudienceTablettes = 1;
    static constexpr int kAudienceScanners = 2;
    // Result list columns.
    enum Colonne {
        ColImplantation,
        ColNom,
        ColDate,
        ColHeure,
        ColScanning,
        ColTypeRepasId,
        ColRestaurantId,
        ColPresenceCode,
        ColRemarques
    };
    // The state picture of a row, in the first column's user data.
    static constexpr int kRoleEtat = Qt::UserRole + 1;

    explicit TFrmSynchronisationTablette4(QWidget *parent = nullptr);
    ~TFrmSynchronisationTablette4() override;

    void Init(TEcole *ecole, int audience);
    // Another base for the waiting, processed and set-aside files (tests).
    void SetDossiers(const TDossiersGarderie &dossiers) { m_dossiers = dossiers; }

    bool ModeFtp() const { return m_modeFtp; }
    const QList<TLigneGarderie> &Lignes() const { return m_lignes; }

    QLabel *lblTitre = nullptr;
    QLabel *lblEnvoi = nullptr;
    QLabel *lblReception = nullptr;
    QWidget *pnlProgression = nullptr;
    QLabel *lblProcedure = nullptr;
    QLabel *lblDetail = nullptr;
    QProgressBar *pbTraitement = nullptr;
    QLabel *lblPourcent = nullptr;
    QTreeWidget *lvResultats = nullptr;
    QPushButton *btnEnvoyer = nullptr;
    QPushButton *btnRecevoir = nullptr;
    QPushButton *btnValider = nullptr;
    QMenu *mnuRecevoir = nullptr;

public Q_SLOTS:
    void btnEnvoyerClick();
    void btnRecevoirClick();
    void btnValiderClick();
    // The archive entry: the file copied into the waiting folder and listed
    // after the rows already there.
    void OuvreFichierArchive(const QString &fichier);

private:
    void Ouvrirunfichierarchive1Click();
    bool CheckFtpSettings();
    QStringList Sites() const;
    QString NomSite(const QString &code) const;
    void ListReturnedFiles();
    void AfficheLignes();
    void Statut(QLabel *label, const QString &texte);
    // A second run while one is going on is refused.
    bool Commence();

    TEcole *m_ecole = nullptr;
    int m_audience = kAudienceTablettes;
    bool m_modeFtp = false;
    bool m_enCours = false;
    QString m_texteEnvoi;
    TDossiersGarderie m_dossiers;
    QList<TLigneGarderie> m_lignes;
};

// Docks the window in the main window's right panel for the audience and
// initialises it; false when it could not be docked.
bool DockeSynchronisationTablette4(TFrmMain &main, int audience);
