#pragma once

#include "kiosks/devicesync/SynchroTablettes.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QWidget;
class TEcole;
class TFrmMain;

// "Synchronisation des tablettes destinées aux repas": each site's files sent
// to the tablets' drop box, what they recorded fetched, listed and validated.
// Run 0 (meals, SCAN_FTP_*) or 1 (presences, TABL_FTP_*). The meal kiosk
// uses it hidden through ReceiveAndValidate.
class TFrmSynchronisationTablette3 : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmSynchronisationTablette3(QWidget *parent = nullptr);
    ~TFrmSynchronisationTablette3() override;

    // ecole: the caller's, not owned. The work folders go under
    // `dossierTablettes` (GetTabletsFolder() when empty).
    void Init(TEcole *ecole, int run, const QString &dossierTablettes = QString());
    int Run() const { return static_cast<int>(m_run); }

    void btnEnvoyerClick();
    void btnRecevoirClick();
    void btnValiderClick();
    // The receive then the validation; `messages` false: nothing shown.
    void ReceiveAndValidate(bool messages);

    // Whether a synchronisation of the tablets runs in this program now.
    static bool EnCours();

    const TListeTablettes &Liste() const { return m_liste; }

    QLabel *lblTitre;
    QLabel *lblEnvoi;
    QLabel *lblReception;
    QWidget *panProgression;
    QLabel *lblOperation;
    QLabel *lblDetail;
    QProgressBar *pbTraitement;
    QLabel *lblPourcent;
    QTreeWidget *lvResultat;
    QPushButton *btnEnvoyer;
    QPushButton *btnRecevoir;
    QPushButton *btnValider;

private:
    // False, with the message shown, when another one runs.
    bool Debute();
    void Termine();
    void Remplit();
    void MontreEtats();
    void Avertit(const QString &texte) const;
    TSuiviTablettes Suivi(QLabel *statut);

    TEcole *m_ecole = nullptr;
    TRunTablettes m_run = TRunTablettes::Repas;
    QString m_dossier;
    bool m_messages = true;
    TListeTablettes m_liste;
};

// Docks the window in its run (0 meals, 1 presences); true once shown.
bool DockeSynchronisationTablette3(TFrmMain &main, int run);

// "Télécharger les présences des tablettes" on the meals tab, behind the
// meal module's version check (presence run).
void InstallSynchronisationTablettesCommands();
