#pragma once

#include "kiosks/tablets/SynchroTabletteRepas.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QWidget;
class TEcole;
class TFrmMain;

// "Synchronisation des tablettes destinées aux repas" of the remote meal
// tablets: one button sends each site's files, fetches the returned logs
// and records their meals; the result list keeps the rows of every run of
// the window. This first window uses the remote tablets' own drop box
// account (the workstation values the tablets read).
class TFrmSynchronisationTablette : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmSynchronisationTablette(QWidget *parent = nullptr);
    ~TFrmSynchronisationTablette() override;

    // ecole: the caller's, not owned. The work folders go under `dossier`
    // (DossierSynchroDistante() when empty).
    void Init(TEcole *ecole, const QString &dossier = QString());

    // The whole run: send, fetch, integration, then the result list.
    void BitBtn1Click();
    // The send alone (hidden button).
    void Button1Click();
    void FetchMealFiles();
    void IntegrateMealFiles();

    // Whether a run of these windows is going on in this program.
    static bool EnCours();

    const TListeDistante &Liste() const { return m_liste; }

    QWidget *panTitre;
    QLabel *lblTitre;
    QLabel *lblStatut;
    QPushButton *BitBtn1;
    QPushButton *Button1;       // "Send Eleves", hidden
    QPlainTextEdit *mmoJournal; // hidden
    QTreeWidget *lvResultat;

protected:
    virtual TCompteDepot Compte() const { return TCompteDepot::Tablettes; }
    virtual bool AvecIcones() const { return true; }

private:
    // The widgets; the second window colours its band afterwards.
    void Construit();
    bool Debute();
    void Termine();
    void Statut(const QString &texte);
    void AjouteLignes(std::size_t depuis);
    void MontreEtats(std::size_t depuis);
    TSuiviDistant Suivi();

    TEcole *m_ecole = nullptr;
    QString m_dossier;
    TListeDistante m_liste; // every run's rows, in the list's order
    QStringList m_messages;
};

// Docks the first window; true once shown.
bool DockeSynchronisationTablette(TFrmMain &main);
