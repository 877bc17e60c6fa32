#pragma once

// The offline meal tablet (-TAB): a supervisor presses, class by class, the
// meal each pupil takes today, with or without the database; the meals wait
// in the tablet folder until "SYNCHRONISER" writes them.

#include "kiosks/tablets/OffLineEcole.h"
#include "kiosks/tablets/TabletteRepas.h"

#include <QFrame>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class TCadrePhoto2;
class TEcole;
class TEchangeRepasLmv;
class TFrmInProgress;
struct TStartupContext;

// A touch panel of the tablets' columns: a caption, an optional picture on
// its left; a press anywhere on it is the panel's.
class TPanneauTablette : public QFrame
{
public:
    explicit TPanneauTablette(QWidget *parent);

    int Tag = 0;
    QLabel *lblCaption;
    QLabel *imgIcone;
    std::function<void(TPanneauTablette *)> OnPress;

    QString Caption() const;
    void SetCouleur(const QColor &couleur, const QColor &texte);
    QColor Couleur() const { return m_couleur; }
    void SetGras(bool gras);
    bool Gras() const;
    // The picture on the left part; the caption then starts after it.
    void SetIcone(const QPixmap &icone, int largeur);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QColor m_couleur;
};

// What the tablet sees of the network when it must reach the database.
enum class TConnexionTablette { Ok, PasDeReseau, ConnexionEchouee };

class TFrmTabletteRepas : public QWidget
{
public:
    using TTestConnexion = std::function<TConnexionTablette()>;

    // `dossier`: the tablets folder; empty takes GetTabletsFolder().
    explicit TFrmTabletteRepas(const QString &dossier = QString(), QWidget *parent = nullptr);
    ~TFrmTabletteRepas() override;

    // The database test of the start and of the synchronisation; by default
    // the server's ping, then the connection.
    void SetTestConnexion(TTestConnexion test) { m_testConnexion = std::move(test); }
    // The pause after "Synchronisation Terminée" (1000 ms; tests give 0).
    void SetPauseFinSynchro(int ms) { m_pauseFin = ms; }

    // ---- published handlers
    void FormShow();
    void btnRecapitulatifRetardClick();
    void btnSynchronisationClick();
    void Timer1Timer();
    void FormClose();

    // ---- own operations
    // Writes "horsligne.qio" from the tablet's school year; false when there
    // is none or the writing failed (said in a box).
    bool LoadOfflineData();
    bool SaveMealTypes();
    void StartTablet();
    void ShowMealTypePanels();
    void ShowSandwichPanels();
    void BackToMealTypesMouseDown();
    void MealTypeMouseDown(TPanneauTablette *panneau);
    void ShowMealStatus(TCadrePhoto2 *cadre);
    void PupilMouseDown(TCadrePhoto2 *cadre);
    void ShowWaitingCount();
    void TransferMeals();
    bool ShowOfflineProgress(int position, int maximum, const QString &message, const QString &detail);

    // ---- year and class navigation
    void ShowYearPanels();
    void YearPanelMouseDown(TPanneauTablette *panneau);
    void BackToYearsMouseDown();
    void ClassPanelMouseDown(TPanneauTablette *panneau);
    void ShowPupils(TOffLineClasse *classe);
    void ArrangePhotos();
    void DeletePanels(QWidget *colonne);

    // ---- state, for the tests and the screenshots
    TOffLineEcole *Ecole() const { return m_ecoleHorsLigne.get(); }
    const TOffLineTypeRepas &Types() const { return m_types; }
    TOffLineRepasEleves *Attente() const { return m_attente.get(); }
    int TypeChoisi() const { return m_typeChoisi; }
    int PageClasses() const { return m_pageClasses; }
    int PageSandwichs() const { return m_pageSandwichs; }
    QList<TPanneauTablette *> Panneaux(QWidget *colonne) const;
    QList<TCadrePhoto2 *> Cadres() const;
    const TRapportTransfertTablette &DernierTransfert() const { return m_dernierTransfert; }

    QWidget *panHaut;
    QPushButton *btnQuitter;
    QPushButton *btnSynchronisation;
    QLabel *lblStatut;
    QLabel *lblHeure;
    QLabel *lblDate;
    QLabel *lblAttente;
    QWidget *panGauche;
    QWidget *panAnnees;
    QWidget *panClasses;
    QWidget *panHautClasses;
    QWidget *panBasClasses;
    QPushButton *btnHautClasses;
    QPushButton *btnBasClasses;
    QWidget *panDroite;
    QWidget *panTypes;
    QWidget *panSandwichs;
    QWidget *panHautSandwichs;
    QWidget *panBasSandwichs;
    QPushButton *btnHautSandwichs;
    QPushButton *btnBasSandwichs;
    QScrollArea *zonePhotos;
    QWidget *panPhotos;
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString CheminFichier(const QString &nom) const;
    // The tablet's school year for a preparation or a transfer.
    bool CreeEcole();
    void LibereEcole();
    bool TesteConnexion();
    void Statut(const QString &texte);
    void OuvreAnnee();
    void ChangePageClasses(int delta);
    void ChangePageSandwichs(int delta);
    void Dispose();
    int ParPage(QWidget *colonne, QWidget *haut, QWidget *bas) const;
    TPanneauTablette *PanneauRetour(QWidget *colonne, const QString &caption, int top);
    void LitModeles();

    QString m_dossier;
    TTestConnexion m_testConnexion;
    int m_pauseFin = 1000;
    bool m_demarre = false;
    bool m_startFait = false;
    std::unique_ptr<TOffLineEcole> m_ecoleHorsLigne;
    TOffLineTypeRepas m_types;
    std::unique_ptr<TOffLineRepasEleves> m_attente;
    int m_typeChoisi = 0;
    TPanneauTablette *m_panneauChoisi = nullptr;
    int m_pageClasses = 1;
    int m_pageSandwichs = 1;
    int m_anneeOuverte = -1;
    TOffLineClasse *m_classeOuverte = nullptr;
    std::unique_ptr<TEcole> m_ecole;
    std::unique_ptr<TEchangeRepasLmv> m_lmv;
    std::unique_ptr<TFrmInProgress> m_progression;
    TRapportTransfertTablette m_dernierTransfert;
};

// The routine of "-TAB": the tablet is the program's window until it closes.
int LanceTabletteRepas(TStartupContext &context);
