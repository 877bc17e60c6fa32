#pragma once

#include "core/base/TDateTime.h"
#include "discipline/Classe_SuiviEleve.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TFrmMain;
class TInfoApprentissage;

// A panel of the profile tabs that folds under its caption.
class TPanneauSuivi : public QWidget
{
    Q_OBJECT

public:
    TPanneauSuivi(const QString &titre, QWidget *parent);
    QWidget *Corps() const { return m_corps; }
    bool Deplie() const { return m_deplie; }
    void SetDeplie(bool deplie);
    QLabel *imgToggle;
    QLabel *lblTitre;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_corps;
    bool m_deplie = true;
};

// One of the four PDF documents of the profile.
struct TDocumentPia
{
    int Kind = 0;
    int Id = 0; // 0: none stored
    TDateTime Date;
    TPanneauSuivi *Panneau = nullptr;
    QLabel *lnkAjouter = nullptr;
    QLabel *imgPdf = nullptr;
    QLabel *lblDate = nullptr;
    QLabel *lnkActions = nullptr;
};

// A pupil's follow-up: the history of contacts beside the documents sent,
// and the learning profile saved as it is typed.
class TFrmSuiviScolaire : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmSuiviScolaire(QWidget *parent = nullptr);
    ~TFrmSuiviScolaire() override;

    void Init(TEleve *eleve, TEcole *ecole, bool restreint, const QString &codeUtilisateur);
    void Setup();
    void EditSuivi(int mode);
    void LoadProfil();
    void ClearProfil();
    void SaveProfil();
    // Re-reads the pupil's document log and rebuilds the tree.
    void RafraichitHistorique();

    TEleve *Eleve() const { return m_eleve; }
    TEcole *Ecole() const { return m_ecole; }
    bool Restreint() const { return m_restreint; }
    TSuivisEleves *Suivis() const { return m_suivis.get(); }
    // The item behind a tree row, in the order of the tree.
    const QList<TElementHistorique> &Historique() const { return m_historique; }

    // Fetches the delivery states of the pupil's SMS (the refresh button),
    // before the history is rebuilt; empty: the button only rebuilds.
    static std::function<void(TFrmSuiviScolaire &)> &ActualisationSms();
    // The print exchange (6026 / 6028) of the follow-up reports; empty: none.
    static std::function<void(TFrmSuiviScolaire &, QEvent *)> &ImpressionSuivi();
    // Asks for a PDF file to store; tests answer it. Empty: the file dialog.
    static std::function<QString(QWidget *)> &ChoixFichierPdf();
    // Opens a stored document's copy; tests record it. Empty: the desktop.
    static std::function<bool(const QString &)> &OuvreurPdf();

    QList<QIcon> imgListIcone;
    QTabWidget *pgcSuivi;
    QWidget *tsSuivi;
    QWidget *tsInformations;
    QWidget *tsProfil;
    QWidget *tsOrganisation;
    QWidget *tsPartenaires;
    QToolButton *btnPms;
    QToolButton *btnTelephone;
    QToolButton *btnRendezVous;
    QToolButton *btnCourrier;
    QToolButton *btnNotes;
    QToolButton *btnReunion;
    QToolButton *btnCourriel;
    QToolButton *btnRefresh;
    QTreeWidget *tvSuivi;
    QMenu *popSuivi;
    QAction *mnuModifier;
    QAction *mnuSupprimer;
    QWidget *panDetails;
    QPushButton *btnDetails;

    TPanneauSuivi *panGeneral;
    QRadioButton *rbCebOui;
    QRadioButton *rbCebNon;
    QWidget *rowCeb;
    QDateEdit *dtCEB;
    QRadioButton *rbIntegrationOui;
    QRadioButton *rbIntegrationNon;
    QWidget *rowIntegration;
    QDateEdit *dtIntegration;
    QWidget *rowTypeIntegration;
    QComboBox *cmbTypeIntegration;
    QPlainTextEdit *memBesoinSpecifique;
    QLabel *lnkTroubles;
    QPlainTextEdit *memPriseEnCharge;
    QPlainTextEdit *memSituationFamiliale;
    TPanneauSuivi *panSituationFamiliale;
    QPlainTextEdit *memNotes;
    QLineEdit *edFluidite;
    QLineEdit *edComprehensionSensGlobal;
    QLineEdit *edComprehensionExplicite;
    QLineEdit *edComprehensionImplicite;
    QLineEdit *edQuestionFermee;
    QLineEdit *edQuestionBreve;
    QLineEdit *edQuestionDeveloppee;
    QPlainTextEdit *memAmenagementMateriel;
    QPlainTextEdit *memAmenagementOrganisationel;
    QPlainTextEdit *memAmenagementPedagogique;
    QToolButton *btnPmsCoordonnees;
    QMenu *popPdf;
    QAction *mnuVisualiser;
    QAction *mnuModifierPdf;
    QAction *mnuSupprimerPdf;
    TDocumentPia Documents[4];
    QList<TPanneauSuivi *> Panneaux;

    // The result label beside a test edit.
    QLabel *ResultatTest(QLineEdit *edit) const;
    // The partner edit of that column (MEDICAL_DENOMINATION...).
    QLineEdit *EditPartenaire(const QString &colonne) const;

    void StockePdf(int kind);
    void VisualisePdf(int kind);
    void SupprimePdf(int kind);
    void ChoisitTroubles();
    void InsereCoordonneesPms();

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreeHistorique();
    void CreeProfil();
    void SelectionneEleve(TEleve *eleve);
    void FamilleClick(int famille);
    void RebuildHistorique();
    void FillTree();
    void Supprime();
    void MetAJourTest(QLineEdit *edit);
    void AfficheDocument(TDocumentPia &d);
    void MarqueArbre(const TInfoApprentissage &info);
    bool DroitModification() const;

    TEleve *m_eleve = nullptr;
    TEcole *m_ecole = nullptr;
    bool m_restreint = false;
    bool m_demarre = false;
    bool m_chargement = false;
    QString m_codeUtilisateur;
    int m_famille = 1;
    int m_kindPdf = 0;
    int m_suiviCourantId = 0;
    TSuiviEleve *m_suiviCourant = nullptr;
    std::unique_ptr<TSuivisEleves> m_suivis;
    QList<TElementHistorique> m_historique;
    QList<QPair<QLineEdit *, QLabel *>> m_tests;
    QList<QPair<QString, QLineEdit *>> m_partenaires;
};

// Docks the window from the "Discipline" tab ("Afficher le suivi scolaire").
void InstallSuiviScolaireCommand();
