#pragma once

#include "absences/ScanFichier.h"
#include "core/base/TDateTime.h"

#include <QWidget>
#include <memory>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class TAccesHandheld;
class TTelephoneScanner;
struct TSuiviScan;
class TEcole;
class TEleve;
class TEntreeSortie;
class TIntegrationScans;
class TModeleJustificatif;
class TPrintChoiceMessage;

// "Arrivées Tardives": the supervisors' desk where pupils' cards are scanned
// (late arrivals, entries, exits, lunch time), the memory scanners' review
// list and the recapitulations with their printing. A card reader is a
// keyboard: it types the code into the page's edit and ends it with Enter.
class TFrmScanner : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmScanner(QWidget *parent = nullptr);

    // The identification group of the entry, exit and lunch pages.
    struct TChampsIdentification
    {
        QFrame *groupe = nullptr;
        QLineEdit *matricule = nullptr, *nom = nullptr, *prenom = nullptr, *classe = nullptr;
    };
    ~TFrmScanner() override;

    // The main window's year (not owned) and user.
    void SetEcole(TEcole *ecole, const QString &codeUser);
    void FormShow();
    TEcole *Ecole() const { return m_ecole; }

    // Desk pages' lists.
    void RefreshRetards(QTreeWidget *liste);
    void LoadAttendusEntree(QTreeWidget *liste);
    void LoadSorties(QTreeWidget *liste);
    void ShowCompteursEntree();
    void LoadAttendusMidi(QTreeWidget *liste, TDateTime date);
    void RefreshMidi();
    // Recapitulations.
    void LoadRecapMidiAbsents();
    void LoadRecapMidiPresents();
    void LoadRecapMidiAttendus();
    void LoadRecapRepas();
    void LoadRecapEntrees();

    // The memory scanners' review list.
    bool LoadScanFile(const QString &fichier, bool append);
    bool IntegrateScans();
    void AfficheLignesScan();
    std::vector<TLigneScan> &LignesScan() { return m_lignes; }
    // Clears the unidentified-code warning's flag (each download).
    void NouveauTelechargement() { m_inconnuAverti = false; }

    int Attendus() const { return m_attendusEntree; }
    int Entres() const { return m_entres; }
    int PeriodeCourante() const { return m_periode; }

    QTabWidget *PageControl1;
    QWidget *TabRetards, *TabScanEntree, *TabScanSortie, *TabMidi, *TabScanner, *TabRecapitulatif, *TabRepas,
        *TabEntree;
    QTimer *Timer1;

    // Scanning Retards
    QLineEdit *edCode, *edCodeEleve, *edNom, *edPrenom, *edClasse;
    QLabel *imgEleveRetard;
    QFrame *shpEleveRetard;
    QCheckBox *cbPhotoEleveRetard, *cbRemarque;
    QLabel *lblHeure, *lblPeriode, *lblRetard, *lblTotEleveRetard;
    QTreeWidget *lstEleveRetard;
    QScrollArea *ScrollBox1;
    QToolButton *btnRetard;
    QButtonGroup *groupeJustificatifs;

    // Scanning Entrée
    QLineEdit *edScanZoneElevePresent;
    QFrame *grpInfoEleveScanPresence;
    QLabel *imgPhotoElevePresent;
    QFrame *shpElevePresent;
    QCheckBox *cbPhotoElevePresent;
    QTreeWidget *lstEleveAttenduScanEntree;
    QLabel *lblTotEleveAttendu, *lblTotElevePresent, *lblTotEleveAbsent, *lblEntreeEleve, *lblheure3;

    // Scanning Sortie
    QLineEdit *edScanZoneEleveSorti;
    QFrame *grpInfoEleveScanSortie;
    QLabel *imgPhotoEleveSortie;
    QFrame *shpEleveSorti;
    QCheckBox *cbPhotoEleveSorti;
    QTreeWidget *lstEleveScanSortie;
    QLabel *lblTotEleveSorti, *lblSortieEleve, *lblheure4;

    // Scanning Midi
    QLineEdit *edCode2;
    QFrame *PanIdentification2;
    QLabel *lblHeure2, *lblDate2, *lblPeriode2, *lblEleveAbsent, *lblElevePresent;
    QTreeWidget *ListView1;

    // Scanner à Mémoire
    QFrame *PanScannerMemoireTop, *PanScannerMemoireBottom, *PanScannerMemoireLeft, *PanDisabled;
    QFrame *bevStatus, *PanProgession;
    QPushButton *BitBtn1, *btnParam, *btnValider, *btnSynchro;
    QLabel *lblScanner1, *lblScanner2, *lblSynchroDateHeure, *lblStatus, *lblProgression, *lblModeStatut,
        *lblCable;
    QLabel *imgStatusHT630, *imgStatusSRD650, *imgStatusAndroid;
    QTreeWidget *ListView3;
    QSlider *TrackBar1;
    QMenu *PopupMenu1, *PopupMenu2, *PopupMenu3;

    // Récapitulatif Temps de Midi
    QComboBox *cmbAffichage;
    QDateEdit *dtDate;
    QTreeWidget *ListView4;
    QToolButton *btnMoins;
    QLabel *lblTotal;

    // Récapitulatif des Repas
    QDateEdit *dtDateRepas;
    QTreeWidget *ListView5;
    QMenu *PopupMenuRepas;
    QLabel *lblTotalEleveRepas;

    // Récapitulatif des entrées
    QDateEdit *dtEntree;
    QTreeWidget *ListView6, *ListView7;
    QLabel *lblTotalElevePresent, *lblTotalEleveAbsent;

public Q_SLOTS:
    void Timer1Timer();
    void PageControl1Change(int index);
    void cmbAffichageChange();
    void btnMoinsClick();
    void dtDateRepasChange();
    void MenuItem1Click();
    void dtEntreeChange();
    void Enleverllveslectionn1Click();
    void Ouvrirunearchive1Click();
    void btnValiderClick();
    // The devices (Frm_Scanner_Appareils.cpp).
    void BitBtn1Click();
    void btnParamClick();
    void Resynchroniserleprogramme1Click();
    void btnSynchroClick();

public:
    // The model of the pressed justification button; null for "R" or none.
    TModeleJustificatif *FindPushedButtonJustificatif() const;
    // The scan edits' Enter.
    void ScanRetard();
    void ScanEntree();
    void ScanSortie();
    void ScanMidi();
    // The archive to open (tests set it; empty: the file dialog asks).
    QString FichierArchive;
    // The pause after the terminal's beep (tests set 0).
    int AttenteSonnerieMs = 4000;

protected:
    bool eventFilter(QObject *objet, QEvent *event) override;
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreeControles();
    QWidget *CreePageRetards();
    QWidget *CreePageEntree();
    QWidget *CreePageSortie();
    QWidget *CreePageMidi();
    QWidget *CreePageScanner();
    QWidget *CreePageRecapMidi();
    QWidget *CreePageRepas();
    QWidget *CreePageEntrees();
    void AjouteBoutonsJustificatifs();
    void MiseEnPageScanner();
    void ChargeAnnee();
    // The common steps of a scan: rights, lookup, identification. Null when
    // the scan stops there.
    TEleve *EleveScanne(QLineEdit *edit, bool bip);
    void Identifie(TEleve *eleve, QLineEdit *matricule, QLineEdit *nom, QLineEdit *prenom, QLineEdit *classe,
                   QCheckBox *photo, QLabel *image, QFrame *cadre);
    void VideIdentification(QFrame *groupe, QLabel *image, QFrame *cadre);
    void OnPrintRequest();
    void OnPrintReport(const TPrintChoiceMessage &choix);
    void PrintNonPresentes();
    QList<TEleve *> ElevesListe(QTreeWidget *liste) const;
    TSuiviScan SuiviScan();
    void MontreStatut(QLabel *image);
    void CacheStatut();
    void ListePrete();
    void ConfigureTerminal(bool horloge, bool programme);
    bool SendStudentList();

    TEcole *m_ecole = nullptr;
    QString m_codeUser;
    bool m_capsLockEteint = false;
    bool m_distant = false;
    int m_attendusMidi = 0;
    int m_presentsMidi = 0;
    int m_attendusEntree = 0;
    int m_entres = 0;
    int m_entresRecap = 0;
    int m_periode = 0;
    bool m_inconnuAverti = false;
    bool m_ouvert = false;
    QString m_fichierLocal;
    std::unique_ptr<TIntegrationScans> m_integration;
    std::unique_ptr<TEntreeSortie> m_entreeSortieRecap;
    std::vector<TLigneScan> m_lignes;
    // Kept from a download to its validation (the device's connection, the
    // remote names to clean up).
    std::unique_ptr<TAccesHandheld> m_handheld;
    std::unique_ptr<TTelephoneScanner> m_telephone;
    QString m_nomDistantDepot;
    QString m_nomRacineFtp;
    TChampsIdentification m_identEntree, m_identSortie, m_identMidi;
};

// The "Scanning des cartes d'étudiant" command of the "Absences" tab.
void InstallScanner();
