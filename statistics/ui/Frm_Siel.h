#pragma once

// "Synchronisation des données élèves": the administration's student file
// (or the ProEco export, or the fundamental school's file) shown row by row
// with its errors and warnings, the anomaly report, and the transfer of the
// pupils. Reading and transfer are statistics/SielImport.h and
// statistics/SielTransfert.h; the window chooses the file, draws the rows and
// opens the dialogs the transfer asks for.

#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TEcole;
class TSiel;
struct TReferentielsSiel;

class TFrmSiel : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmSiel(QWidget *parent = nullptr);
    ~TFrmSiel() override;

    // The main window's sites and fundamental mode, before the window is shown.
    void SetStudentList(const QStringList &sites, bool fondamental);
    // The main window's site filter, for the window's own school year.
    QString CodeImplantationFiltre;

    QFrame *panHaut;
    QPushButton *btnOuvrir;
    QPushButton *btnTransfert;
    QFrame *panDeuxAnnees;
    QCheckBox *chkDeuxAnnees; // "Mode 2 années"
    QLabel *lblDeuxAnnees;    // "Activé" / "Désactivé"
    QPlainTextEdit *memMessages;
    QTabWidget *pgcPages;
    QWidget *tabFichier;
    QWidget *tabAnomalies;
    QTableWidget *grdSiel;
    QTableWidget *grdAnomalies;
    QFrame *panProgression;
    QLabel *lblEleve;
    QProgressBar *pbProgression;
    QLabel *lblPourcentage;

    // The window's school year, made when it is first shown.
    void Init();
    TEcole *Ecole() const { return m_ecole; }
    TSiel *Siel() const { return m_siel.get(); }

    // Asks for a file and reads it; false when none was read.
    bool OpenFile();
    // Reads that file as if the user had chosen it.
    bool OpenFile(const QString &chemin);
    // "Démarrer le transfert".
    void Transfer();
    // The "Mode 2 années" switch.
    void BasculeDeuxAnnees(bool actif);
    // The print request: the anomaly report, previewed.
    void ImprimeAnomalies();

    static const QColor &CouleurErreur();
    static const QColor &CouleurAnomalie();

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void AfficheFichier();
    void AfficheStatuts();
    void AfficheMessages(const QStringList &lignes);
    void MasqueFichier();
    TEcole *RechargeEcole();
    std::unique_ptr<TSiel> NouveauSiel();

    QStringList m_sites;
    bool m_fondamental = false;
    bool m_initialise = false;
    QString m_dossier;
    std::unique_ptr<TEcole> m_ecoleProprio;
    TEcole *m_ecole = nullptr;
    // The country and town tables of the current year, replaced when the
    // year is loaded again; the file reads them through the window.
    std::unique_ptr<TReferentielsSiel> m_referentiels;
    std::unique_ptr<TSiel> m_siel;
};

// The Direction tab's commands: "Transfert Infos CTI", "Statistiques
// globales" and "Statistiques vérificateur", each docked in the main window.
void InstallStatisticsCommands();
