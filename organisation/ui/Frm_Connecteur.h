#pragma once

#include "organisation/AgentAnnuaire.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TProfesseur;
class TProfesseurs;
class TRapportListe;

// The teachers' Windows accounts on the school's server: the teachers without
// a user code get one when the server's agent created their account, those
// with one get their password re-sent and their access sheets printed (6026).
class TFrmConnecteur : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmConnecteur(QWidget *parent = nullptr);
    ~TFrmConnecteur() override;

    void SetEcole(TEcole *ecole);
    // Fills both lists from the teachers as stored now.
    void FormShow();

    // One teacher's new password to the agent, without showing the window.
    // False with the French reason (year, settings, refused value, server).
    bool ChangeMotDePasse(TProfesseur *teacher, QString *raison = nullptr);

    // The agent's address and the directory values; from the settings unless
    // a test gives its own.
    void SetReglages(const TAgentAnnuaireReglages &reglages) { m_reglages = reglages; }
    TAgentAnnuaireReglages Reglages() const;

    // The access sheets of the ticked teachers with access, ready to show;
    // null when there is nothing to print or the user declined.
    std::unique_ptr<TRapportListe> PrepareFiches();
    QTreeWidget *DonneesFiches() const { return m_donneesFiches; }

    QTabWidget *pageProfesseurs;
    QWidget *tsSansAcces;
    QWidget *tsAvecAcces;
    QTreeWidget *lstProfSansAcces;
    QTreeWidget *lstProfAvecAccess;
    QPushButton *btnCreerAccess;
    QPushButton *btnSynchoMotdePasse;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;
    QPushButton *btnAllCheckAcces;
    QPushButton *btnAllUnCheckAcces;
    QLabel *lblStatus;

    // The teacher an item carries.
    static int ProfesseurIdDe(const QTreeWidgetItem *item);

public Q_SLOTS:
    void btnCreerAccessClick();
    void btnSynchoMotdePasseClick();
    void pageProfesseursChange();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void btnAllCheckAccesClick();
    void btnAllUnCheckAccesClick();
    void lstProfSansAccesColumnClick(int column);
    void lstProfAvecAccessColumnClick(int column);

protected:
    void customEvent(QEvent *event) override;

private:
    bool PeutEchanger(QTreeWidget *liste, const QString &aucun);
    std::unique_ptr<TAgentSession> Connecte();
    void TraiteReponse(QTreeWidget *liste, const QList<TAgentReponseLigne> &lignes, bool creation);
    void SetOccupe(bool occupe);
    QTreeWidgetItem *AjouteAvecAcces(TProfesseur *teacher, bool coche);
    TProfesseurs *Professeurs() const;

    TEcole *m_ecole = nullptr;
    std::optional<TAgentAnnuaireReglages> m_reglages;
    bool m_occupe = false;
    QTreeWidget *m_donneesFiches;
};

// "Serveur Windows" of the main window.
void RegisterConnecteurCommand();
