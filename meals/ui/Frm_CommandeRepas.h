#pragma once

#include "meals/CommandeRepas.h"

#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAllRestaurant;
class TEchangeRepasLmv;
class TEcole;
class TFrmMain;
class TRepasEleveByDate;

// "Statistique des repas": the meals of a period by group and the
// reservations still to serve, docked in the main window's right panel.
class TFrmCommandeRepas : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmCommandeRepas(QWidget *parent = nullptr);
    ~TFrmCommandeRepas() override;

    // Keeps the year and loads the restaurants.
    void Init(TEcole *ecole);

    TEcole *Ecole() const { return m_ecole; }
    TRepasEleveByDate *Repas() const { return m_repas.get(); }
    TEchangeRepasLmv *Plateforme() const { return m_lmv.get(); }
    // Whether the deferred first refresh has run.
    bool Charge() const { return m_charge; }
    TFiltreCommandeRepas Filtre() const;
    TOptionsReservationsRepas OptionsReservations() const;

    // The deferred first refresh, queued by the show.
    void RefreshAfterLoad();
    // The refresh button (the collection read again and the platform's import).
    void btnRefreshClick();
    // A picker's drop-down closed: the collection read again, no import.
    void DatesChange();
    void cmbBorneChange(int index);
    void PageStatistiqueChange(int index);
    void btnSuppressionClick();
    void btnValidationClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void SpeedButton1Click();
    // The print exchange.
    void OffreImpression();
    void Imprime(int index);

    void ConstruitGroupes();
    void ConstruitReservations();
    void ConstruitClasses();

    QDateEdit *dtpDebut;
    QDateEdit *dtpFin;
    QToolButton *cmbFamille;
    QMenu *menuFamille;
    QList<QAction *> miFamilles; // the eight kinds, by TYPE_REPAS - 1
    QLabel *lblBorne;
    QComboBox *cmbBorne;
    QLabel *lblTypeRepas;
    QComboBox *cmbTypeRepas;
    QTabWidget *PageStatistique;
    QWidget *tabRepas;
    QWidget *tabReservation;
    QWidget *tabClasse;
    QTreeWidget *tvRepas;
    QTreeWidget *tvTotaux;
    QTreeWidget *tvReservation;
    QTreeWidget *tvClasse;
    QToolButton *btnRefresh;
    QToolButton *sbtnAll;
    QToolButton *btnSuppression;
    QToolButton *btnValidation;
    QToolButton *SpeedButton1;
    QToolButton *btnSelectAll;
    QToolButton *btnSelectNone;
    QToolButton *btnFiltre;
    QToolButton *SpeedButton2;
    QMenu *popMenuFiltre;
    QMenu *popMenuAffichage;
    QAction *miFondamental;
    QAction *miSecondaire;
    QAction *miPersonnel;
    QAction *miTrierNom;
    QAction *miTrierClasse;
    QLabel *lblTime;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void FormShow();
    void RecreeRepas();
    void Importe();
    void RemplitBornes();
    void MetAJourFamille();
    void BoutonsOnglet();
    QList<TRepasEleve *> RepasCoches() const;
    // The ticked meals once the user may write and confirms `question`; empty
    // otherwise (he was told why).
    QList<TRepasEleve *> RepasConfirmes(const QString &question) const;
    void CocheBranche(QTreeWidgetItem *item, Qt::CheckState etat);
    TContexteDocumentsRepas Contexte() const;
    void Libere();

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TAllRestaurant> m_restaurants;
    std::unique_ptr<TRepasEleveByDate> m_repas;
    std::unique_ptr<TEchangeRepasLmv> m_lmv;
    TGroupesCommandeRepas m_groupes;
    QList<TEntreeClasseRepas> m_classes;
    int m_restoId = 0;
    bool m_montre = false;
    bool m_arret = false;
    bool m_charge = false;
    bool m_remplit = false;
};

// Docks the window from the meals tab.
void DockeCommandeRepas(TFrmMain &main);
void InstallCommandeRepasCommand();
